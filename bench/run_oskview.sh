#!/usr/bin/env bash
# oskview's repaint of a large trace: makes a VCD of about 1 GB with Icarus
# Verilog from the corpus's "wide" design (bench/corpus/make_corpus.sh),
# imports it with `oskwave import` into the result file beside it (the one
# oskview reuses when it opens that VCD), times the repaint of a 40-row,
# 2000-pixel wave area zoomed out, at 1 ns a pixel, zoomed in and at every
# rung of the zoom ladder between, then the time from start until the
# window of that file is on screen (offscreen platform), opened as the result
# file and as the VCD whose import is reused.
# Usage: bench/run_oskview.sh [BUILD_DIR] [SIZE_MB]   (SIZE_MB: 1000 by default)
# The dumps are made under BUILD_DIR/bench-data/corpus, not committed.
#   ENGINE_CORPUS_DIR=DIR   a corpus made already (make_corpus.sh): its dump is
#                           linked, not made again; the import stays in BUILD_DIR
#   OSKVIEW_BENCH_PICTURES=DIR   the repaint's pictures are written there
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
mb=${2:-1000}
data="$build/bench-data"
mkdir -p "$data"

cmake --build "$build" -j2 --target oskwave oskview bench_oskview_repaint >/dev/null

vcd="$data/corpus/wide_icarus_${mb}mb.vcd"
shared="${ENGINE_CORPUS_DIR:-}/wide_icarus_${mb}mb.vcd"
if [ ! -s "$vcd" ] && [ -n "${ENGINE_CORPUS_DIR:-}" ] && [ -s "$shared" ]; then
    mkdir -p "$data/corpus"
    ln -sf "$(cd "$(dirname "$shared")" && pwd)/$(basename "$shared")" "$vcd"
fi
[ -s "$vcd" ] || CORPUS_SIMULATORS=icarus "$here/bench/corpus/make_corpus.sh" "$data/corpus" "$mb" wide
wdb="${vcd%.vcd}.wdb"
if [ ! -s "$wdb" ] || [ "$wdb" -ot "$vcd" ]; then
    /usr/bin/time -f "run_oskview: oskwave import: %e s wall, %M KB peak" \
        "$build/tools/oskwave/oskwave" import "$vcd" -o "$wdb"
fi

echo "run_oskview: $(stat -c %s "$vcd") bytes of VCD, $(stat -c %s "$wdb") bytes of result file" >&2
export QT_QPA_PLATFORM=offscreen
OSKVIEW_BENCH_WDB="$wdb" "$build/tools/oskview/bench_oskview_repaint" --benchmark_min_time=1
# Start-up: from the program's start to the first paint of the wave area.
for file in "$wdb" "$vcd"; do
    for i in 1 2 3; do
        echo -n "run_oskview: $(basename "$file"): "
        "$build/tools/oskview/oskview" --timing --screenshot "$data/oskview_${mb}mb.png" "$file"
    done
done

# First screen of a dump never imported before: oskview shows the rows of a
# growing import. For each dump of the corpus named (OSKVIEW_FIRST_SCREEN,
# default the wide style of the three simulators at SIZE_MB in
# ENGINE_CORPUS_DIR or the corpus above), a link to it in a folder of our own
# so that its result is new and ours: the time from start to the first screen
# with rows, to the whole import, the CPU time and peak memory of the window
# over the whole import, against `oskwave import` alone; then
# `oskwave render --to 10us` of the dump, of its default rows (every traced
# signal, up to 1000) and of clk alone (the cost of reading the dump up to
# 10 us: only the values drawn are kept). The results made are removed.
# Peak memory is given twice: the peak resident set, which counts the pages
# of shared libraries read (Qt's alone are about 15 MB), and the peak of the
# process's private memory (its anonymous pages: what it allocated), sampled
# every 10 ms.
# private_peak PARENT: the private peak of PARENT's child, in KB, once it ends.
private_peak() {
    local parent=$1 pid="" peak=0 kb
    while [ -z "$pid" ] && kill -0 "$parent" 2>/dev/null; do
        pid=$(pgrep -P "$parent" | head -1 || true)
    done
    while [ -n "$pid" ]; do
        kb=$(awk '/^RssAnon:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
        [ -n "$kb" ] || break
        [ "$kb" -gt "$peak" ] && peak=$kb
        sleep 0.01
    done
    echo "$peak"
}
first_corpus=${ENGINE_CORPUS_DIR:-"$data/corpus"}
fresh="$data/first-screen"
mkdir -p "$fresh"
for name in ${OSKVIEW_FIRST_SCREEN:-wide_icarus wide_verilator wide_ghdl}; do
    dump="$first_corpus/${name}_${mb}mb.vcd"
    [ -s "$dump" ] || { echo "run_oskview: no $dump" >&2; continue; }
    link="$fresh/${name}_${mb}mb.vcd"
    ln -sf "$dump" "$link"
    rm -f "${link%.vcd}.wdb" "$fresh/alone.wdb"
    log="$fresh/oskview.log"
    /usr/bin/time -f "%U %S %M" -o "$fresh/time.txt" \
        "$build/tools/oskview/oskview" --timing "$link" >"$log" 2>/dev/null &
    pid=$!
    private_peak "$pid" >"$fresh/private.txt" &
    sampler=$!
    until grep -q "opened after" "$log" 2>/dev/null; do
        sleep 0.2
        kill -0 "$pid" 2>/dev/null || break
    done
    # The window's process is the child of time; ending it lets time report.
    pkill -TERM -P "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    wait "$sampler"
    wp=$(cat "$fresh/private.txt")
    first=$(sed -n 's/.*on screen after \([0-9]*\) ms.*/\1/p' "$log")
    whole=$(sed -n 's/.*opened after \([0-9]*\) ms.*/\1/p' "$log")
    read -r wu ws wm < <(tail -1 "$fresh/time.txt")
    /usr/bin/time -f "%U %S %M" -o "$fresh/time.txt" "$build/tools/oskwave/oskwave" import \
        "$link" -o "$fresh/alone.wdb" >/dev/null &
    pid=$!
    ap=$(private_peak "$pid")
    wait "$pid"
    read -r au as am < <(tail -1 "$fresh/time.txt")
    same=$(cmp -s "${link%.vcd}.wdb" "$fresh/alone.wdb" && echo "the same" || echo "DIFFERENT")
    /usr/bin/time -f "%e s wall, %U+%S s CPU, %M KB" -o "$fresh/render.txt" \
        "$build/tools/oskwave/oskwave" render --vcd "$link" --from 0ns --to 10us \
        -o "$fresh/early.png" >"$fresh/render.out"
    render=$(tail -1 "$fresh/render.txt")
    rows=$(sed -n 's/.*pixels): \([0-9]*\) rows.*/\1/p' "$fresh/render.out")
    /usr/bin/time -f "%e s wall, %U+%S s CPU, %M KB" -o "$fresh/render.txt" \
        "$build/tools/oskwave/oskwave" render --vcd "$link" --from 0ns --to 10us -s clk \
        -o "$fresh/early.png" >/dev/null
    one=$(tail -1 "$fresh/render.txt")
    echo "run_oskview: $name: first screen after $first ms, whole import after $whole ms" \
        "($(uptime | sed 's/.*load average: //') load)"
    echo "run_oskview: $name: window over the import $(echo "$wu + $ws" | bc) s CPU," \
        "$wm KB peak, $wp KB private; oskwave import alone $(echo "$au + $as" | bc) s CPU," \
        "$am KB peak, $ap KB private ($(echo "scale=2; $wp / $ap" | bc)x); results $same"
    echo "run_oskview: $name: oskwave render --to 10us: $rows rows (every traced signal, up to" \
        "1000): $render; clk alone: $one"
    rm -f "${link%.vcd}.wdb" "$fresh/alone.wdb" "$link"
done
