#!/usr/bin/env bash
# Engine benchmarks in one table: VCD import against vcd2fst on the same dumps
# (throughput, peak memory, output size), open time and window, value and
# edge queries on a signal of 10^8 transitions.
# Usage: bench/run_engine.sh [BUILD_DIR]   (ENGINE_BENCH_1GB=1 adds the 1 GB dump)
# The dumps are made with Icarus Verilog under BUILD_DIR/bench-data, not committed.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
data="$build/bench-data"
mkdir -p "$data"

if ! command -v vcd2fst >/dev/null 2>&1; then
    echo "run_engine: installing gtkwave for vcd2fst" >&2
    apt-get install -y -qq gtkwave >/dev/null
fi
for tool in iverilog vvp; do
    command -v "$tool" >/dev/null 2>&1 || { echo "run_engine: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

cmake --build "$build" -j2 --target bench_engine_import bench_engine_query >/dev/null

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

sizes=(100)
if [ "${ENGINE_BENCH_1GB:-0}" = 1 ]; then sizes+=(1000); fi

rows=()
for mb in "${sizes[@]}"; do
    vcd=$(make_vcd "$mb")
    runs=3; [ "$mb" -ge 1000 ] && runs=1
    bytes=$(stat -c %s "$vcd")
    ours=$(ENGINE_VCD="$vcd" measure $runs "$build/bench/bench_engine_import")
    peer=$(measure $runs vcd2fst "$vcd" "$vcd.fst")
    wdb=$(stat -c %s "$vcd.wdb"); fst=$(stat -c %s "$vcd.fst")
    rows+=("$mb $bytes $ours $peer $wdb $fst")
done

ENGINE_DATA_DIR="$data" "$build/bench/bench_engine_query" --benchmark_format=json \
    --benchmark_min_time=0.5 >"$data/query.json" 2>/dev/null

python3 - "$data/query.json" "${rows[@]}" <<'PY'
import json, sys
q = json.load(open(sys.argv[1]))["benchmarks"]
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
PY
