#!/usr/bin/env bash
# oskview's repaint of a large trace: makes a VCD with Icarus Verilog from the
# engine benchmark's design (as bench/run_oskwave.sh does; about 1 GB by
# default), imports it with `oskwave import`, times the repaint of a 40-row,
# 2000-pixel wave area zoomed out and in, then the time from start until
# the window of that file is on screen (offscreen platform).
# Usage: bench/run_oskview.sh [BUILD_DIR] [SIZE_MB]   (SIZE_MB: 1000 by default)
# The dumps are made under BUILD_DIR/bench-data, not committed.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
mb=${2:-1000}
data="$build/bench-data"
mkdir -p "$data"
for tool in iverilog vvp; do
    command -v "$tool" >/dev/null 2>&1 || { echo "run_oskview: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

cmake --build "$build" -j2 --target oskwave oskview bench_oskview_repaint >/dev/null

# About 1.8 MB of dump per 1000 cycles of the design.
vcd="$data/engine_${mb}mb.vcd"
if [ ! -s "$vcd" ]; then
    cycles=$(( mb * 1000 * 1000 / 1795 ))
    echo "run_oskview: simulating $cycles cycles into $vcd" >&2
    iverilog -DVCD_FILE="\"$vcd\"" -o "$data/engine_bench.vvp" "$here/bench/engine_vcd_design.v"
    (cd "$data" && vvp -n engine_bench.vvp +cycles=$cycles >/dev/null)
fi
wdb="$data/oskwave_${mb}mb.wdb"
if [ ! -s "$wdb" ] || [ "$wdb" -ot "$vcd" ]; then
    "$build/tools/oskwave/oskwave" import "$vcd" -o "$wdb"
fi

echo "run_oskview: $(stat -c %s "$vcd") bytes of VCD, $(stat -c %s "$wdb") bytes of result file" >&2
export QT_QPA_PLATFORM=offscreen
OSKVIEW_BENCH_WDB="$wdb" "$build/tools/oskview/bench_oskview_repaint" --benchmark_min_time=1
# Start-up: from the program's start to the first paint of the wave area.
for i in 1 2 3; do
    "$build/tools/oskview/oskview" --timing --screenshot "$data/oskview_${mb}mb.png" "$wdb"
done
