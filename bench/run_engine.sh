#!/usr/bin/env bash
# Engine benchmarks in one table: VCD import against vcd2fst on the same dumps
# (throughput, peak memory, output size), open time and window, value and
# edge queries on a signal of 10^8 transitions. Then, for each dump of the
# corpus (bench/corpus: several design styles, each simulated by Icarus
# Verilog, Verilator and GHDL), import time and peak memory against vcd2fst,
# result size against its FST, and open and 40-row window queries; then the
# import of that FST against fst2vcd writing it back as VCD; last, the first
# screen of each dump: `oskwave render --to 10us` reading it only that far.
# Usage: bench/run_engine.sh [BUILD_DIR]
#   ENGINE_RUNS=N           runs of each import (best of N; default 3, 1 for 1 GB)
#   ENGINE_BENCH_1GB=1      adds the 1 GB dump of the project's design
#   ENGINE_CORPUS_MB="100"  corpus sizes in MB ("100 1000"; "" skips the corpus)
#   ENGINE_CORPUS_DIR=DIR   where the corpus dumps are made (default BUILD_DIR/bench-data/corpus)
# The dumps are made under BUILD_DIR/bench-data, not committed.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-"$here/build"}" && pwd)
data="$build/bench-data"
mkdir -p "$data"

if ! command -v vcd2fst >/dev/null 2>&1; then
    echo "run_engine: installing gtkwave for vcd2fst" >&2
    apt-get update -qq && apt-get install -y -qq gtkwave >/dev/null
fi
for tool in iverilog vvp; do
    command -v "$tool" >/dev/null 2>&1 || { echo "run_engine: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

cmake --build "$build" -j2 --target bench_engine_import bench_engine_query bench_engine_fst_ghw >/dev/null
corpus_sizes=${ENGINE_CORPUS_MB-100}
corpus=${ENGINE_CORPUS_DIR:-"$data/corpus"}

# A dump of about the given size in MB: about 1.8 MB per 1000 cycles of the design.
make_vcd() {
    local mb=$1 vcd="$data/engine_${1}mb.vcd"
    if [ ! -s "$vcd" ]; then
        local cycles=$(( mb * 1000 * 1000 / 1795 ))
        iverilog -DVCD_FILE="\"$vcd\"" -o "$data/engine_bench.vvp" "$here/bench/engine_vcd_design.v"
        (cd "$data" && vvp -n engine_bench.vvp +cycles=$cycles >/dev/null)
    fi
    echo "$vcd"
}

# Best (least CPU) of N runs: prints "wall cpu peakKB".
measure() {
    local runs=$1; shift
    local out="$data/time.txt" best=""
    for ((i = 0; i < runs; i++)); do
        /usr/bin/time -o "$out" -f "%e %U %S %M" "$@" >/dev/null 2>&1
        best=$(python3 - "$out" "$best" <<'PY'
import sys
wall, user, sys_, mem = open(sys.argv[1]).read().split()[-4:]
cur = (float(wall), float(user) + float(sys_), int(mem))
best = sys.argv[2].split()
if best and float(best[1]) <= cur[1]:
    print(sys.argv[2])
else:
    print("%.3f %.3f %d" % cur)
PY
)
    done
    echo "$best"
}

# Runs of each import: best of N.
runs_for() {
    if [ -n "${ENGINE_RUNS:-}" ]; then echo "$ENGINE_RUNS"; elif [ "$1" -ge 1000 ]; then echo 1; else echo 3; fi
}

sizes=(100)
if [ "${ENGINE_BENCH_1GB:-0}" = 1 ]; then sizes+=(1000); fi

rows=()
for mb in "${sizes[@]}"; do
    vcd=$(make_vcd "$mb")
    runs=$(runs_for "$mb")
    bytes=$(stat -L -c %s "$vcd")
    ours=$(ENGINE_VCD="$vcd" measure $runs "$build/bench/bench_engine_import" --benchmark_filter=BM_ImportVcd)
    peer=$(measure $runs vcd2fst "$vcd" "$vcd.fst")
    wdb=$(stat -c %s "$vcd.wdb"); fst=$(stat -c %s "$vcd.fst")
    rows+=("$mb $bytes $ours $peer $wdb $fst")
done

# The corpus: one row of figures per dump.
corpus_rows=()
for mb in $corpus_sizes; do
    "$here/bench/corpus/make_corpus.sh" "$corpus" "$mb"
    runs=$(runs_for "$mb")
    for vcd in "$corpus"/*_"${mb}"mb.vcd; do
        bytes=$(stat -L -c %s "$vcd")
        rm -f "$vcd.wdb" "$vcd.fst"
        ours=$(ENGINE_VCD="$vcd" measure $runs "$build/bench/bench_engine_import" --benchmark_filter=BM_ImportVcd)
        peer=$(measure $runs vcd2fst "$vcd" "$vcd.fst")
        # A failed run leaves a row that says so, and the table goes on.
        if [ ! -s "$vcd.wdb" ] || [ ! -s "$vcd.fst" ]; then
            echo "run_engine: no result for $(basename "$vcd") (import or vcd2fst failed)" >&2
            corpus_rows+=("$(basename "$vcd" .vcd) failed")
            continue
        fi
        wdb=$(stat -c %s "$vcd.wdb"); fst=$(stat -c %s "$vcd.fst")
        fst_ours=$(ENGINE_FST="$vcd.fst" measure $runs "$build/bench/bench_engine_fst_ghw" --benchmark_filter=Fst)
        fst_peer=$(measure $runs fst2vcd -f "$vcd.fst" -o "$vcd.back.vcd")
        rm -f "$vcd.back.vcd" "$vcd.fst.wdb"
        ENGINE_WDB="$vcd.wdb" "$build/bench/bench_engine_import" --benchmark_filter=BM_Query \
            --benchmark_format=json --benchmark_min_time=0.2 >"$vcd.query.json" 2>/dev/null
        corpus_rows+=("$(basename "$vcd" .vcd) $bytes $ours $peer $wdb $fst $vcd.query.json $fst_ours $fst_peer")
    done
done

ENGINE_DATA_DIR="$data" "$build/bench/bench_engine_query" --benchmark_format=json \
    --benchmark_min_time=0.5 >"$data/query.json" 2>/dev/null

python3 - "$data/query.json" "${#rows[@]}" "${rows[@]}" "${corpus_rows[@]}" <<'PY'
import json, sys
q = json.load(open(sys.argv[1]))["benchmarks"]
count = int(sys.argv[2])
corpus = sys.argv[3 + count:]
sys.argv = sys.argv[:3 + count]
del sys.argv[2]
print("%-44s %14s %14s %10s" % ("measure", "wdb", "vcd2fst", "ratio"))
for row in sys.argv[2:]:
    mb, size, w, c, m, pw, pc, pm, wdb, fst = row.split()
    size = float(size) / 1e6
    w, c, m, pw, pc, pm = map(float, (w, c, m, pw, pc, pm))
    print("%-44s %14.1f %14.1f %9.2fx" % ("import %s MB VCD, MB/s (wall)" % mb, size / w, size / pw, pw / w))
    print("%-44s %14.1f %14.1f %9.2fx" % ("import %s MB VCD, MB/s (cpu)" % mb, size / c, size / pc, pc / c))
    print("%-44s %14.1f %14.1f %9.2fx" % ("import %s MB VCD, peak memory MB" % mb, m / 1024, pm / 1024, m / pm))
    print("%-44s %14.1f %14.1f %9.2fx" % ("import %s MB VCD, output MB" % mb, float(wdb) / 1e6, float(fst) / 1e6, float(wdb) / float(fst)))
names = {
    "BM_Open": "open 10^8-transition file (ms)",
    "BM_WindowZoomedOut/0": "clock, whole range at 2000 px (us)",
    "BM_WindowZoomedOut/1": "counter, whole range at 2000 px (us)",
    "BM_WindowZoomedIn/0": "clock, zoomed-in 2000 px window (us)",
    "BM_WindowZoomedIn/1": "counter, zoomed-in 2000 px window (us)",
    "BM_Value": "value at a random time (us)",
    "BM_NextEdge": "next edge from a random time (us)",
}
for b in q:
    name = b["name"]
    if name in names:
        print("%-44s %14.3f %14s %10s" % (names[name] + " wall", b["real_time"], "", ""))
        print("%-44s %14.3f %14s %10s" % (names[name] + " cpu", b["cpu_time"], "", ""))
if corpus:
    print()
    print("corpus: import time and peak memory against vcd2fst (ratio ours/vcd2fst), result against its FST,")
    print("open and 40 rows at 2000 px over the whole range (out) and a thousandth of it (in);")
    print("wall seconds (cpu seconds in the second table)")
    print("%-24s %6s %8s %8s %6s %7s %7s %6s %7s %7s %6s %7s %7s %7s" % (
        "dump", "MB", "ours s", "fst s", "time", "ours MB", "fst MB", "mem", "wdb MB", "fst MB", "size",
        "open ms", "out ms", "in ms"))
    fst_rows = []
    for row in corpus:
        if row.split()[1] == "failed":
            print("%-24s failed" % row.split()[0])
            continue
        name, size, w, c, m, pw, pc, pm, wdb, fst, qfile = row.split()[:11]
        fst_rows.append([name] + row.split()[11:])
        w, c, m, pw, pc, pm = map(float, (w, c, m, pw, pc, pm))
        times = {}
        for b in json.load(open(qfile))["benchmarks"]:
            times[b["name"]] = b["real_time"]
        print("%-24s %6.0f %8.2f %8.2f %5.2fx %7.1f %7.1f %5.2fx %7.1f %7.1f %5.2fx %7.3f %7.3f %7.3f" % (
            name, float(size) / 1e6, w, pw, w / pw, m / 1024, pm / 1024, m / pm,
            float(wdb) / 1e6, float(fst) / 1e6, float(wdb) / float(fst),
            times.get("BM_QueryOpen", float("nan")), times.get("BM_QueryRows/0", float("nan")),
            times.get("BM_QueryRows/1", float("nan"))))
    print()
    print("corpus: CPU seconds of the VCD import against vcd2fst")
    print("%-24s %8s %8s %6s" % ("dump", "ours s", "fst s", "cpu"))
    for row in corpus:
        if row.split()[1] == "failed":
            continue
        name, size, w, c, m, pw, pc, pm = row.split()[:8]
        print("%-24s %8.2f %8.2f %5.2fx" % (name, float(c), float(pc), float(c) / float(pc)))
    print()
    print("corpus: importing the FST against fst2vcd writing it back as VCD (ratio ours/fst2vcd)")
    print("%-24s %8s %8s %6s %8s %8s %6s %7s %7s %6s" % (
        "dump", "ours s", "peer s", "wall", "ours cpu", "peer cpu", "cpu", "ours MB", "peer MB", "mem"))
    for name, w, c, m, pw, pc, pm in fst_rows:
        w, c, m, pw, pc, pm = map(float, (w, c, m, pw, pc, pm))
        print("%-24s %8.2f %8.2f %5.2fx %8.2f %8.2f %5.2fx %7.1f %7.1f %5.2fx" % (
            name, w, pw, w / pw, c, pc, c / pc, m / 1024, pm / 1024, m / pm))
PY

# The first screen straight from each dump of the corpus: `oskwave render` of
# its first 10 us reads the dump only that far (its result is a temporary
# file, made afresh each time).
if [ -n "$corpus_sizes" ]; then
    cmake --build "$build" -j2 --target oskwave >/dev/null
    echo
    echo "corpus: oskwave render --to 10us of the dump itself (load $(uptime | sed 's/.*load average: //'))"
    printf "%-24s %8s %8s %8s\n" "dump" "wall s" "cpu s" "peak MB"
    for mb in $corpus_sizes; do
        for vcd in "$corpus"/*_"${mb}"mb.vcd; do
            /usr/bin/time -f "%e %U %S %M" -o "$data/first.txt" "$build/tools/oskwave/oskwave" \
                render --vcd "$vcd" --from 0ns --to 10us -o "$data/first.png" >/dev/null
            read -r w u s m <"$data/first.txt"
            printf "%-24s %8.2f %8.2f %8.1f\n" "$(basename "$vcd" .vcd)" "$w" \
                "$(echo "$u + $s" | bc)" "$(echo "$m / 1024" | bc -l)"
        done
    done
fi
