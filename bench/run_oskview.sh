#!/usr/bin/env bash
# oskview's repaint of a large trace: makes a VCD of about 1 GB with Icarus
# Verilog from the corpus's "wide" design (bench/corpus/make_corpus.sh),
# imports it with `oskwave import` into the result file beside it (the one
# oskview reuses when it opens that VCD), times the repaint of a 40-row,
# 2000-pixel wave area zoomed out and in, then the time from start until the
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
