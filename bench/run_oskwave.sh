#!/usr/bin/env bash
# oskwave's picture of a large trace: makes a VCD of about 1 GB with Icarus
# Verilog from the engine benchmark's design (the same dump bench/run_engine.sh
# makes), imports it with `oskwave import`, then times a 40-row, 2000-pixel
# picture of the whole time span.
# Usage: bench/run_oskwave.sh [BUILD_DIR] [SIZE_MB]   (SIZE_MB: 1000 by default)
# The dumps are made under BUILD_DIR/bench-data, not committed.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
# Absolute: the simulation runs in the data folder.
build=$(cd "${1:-$here/build}" && pwd)
mb=${2:-1000}
data="$build/bench-data"
mkdir -p "$data"
for tool in iverilog vvp; do
    command -v "$tool" >/dev/null 2>&1 || { echo "run_oskwave: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

cmake --build "$build" -j2 --target oskwave bench_oskwave_render >/dev/null

# About 1.8 MB of dump per 1000 cycles of the design.
vcd="$data/engine_${mb}mb.vcd"
if [ ! -s "$vcd" ]; then
    cycles=$(( mb * 1000 * 1000 / 1795 ))
    echo "run_oskwave: simulating $cycles cycles into $vcd" >&2
    iverilog -DVCD_FILE="\"$vcd\"" -o "$data/engine_bench.vvp" "$here/bench/engine_vcd_design.v"
    (cd "$data" && vvp -n engine_bench.vvp +cycles=$cycles >/dev/null)
fi
wdb="$data/oskwave_${mb}mb.wdb"
if [ ! -s "$wdb" ] || [ "$wdb" -ot "$vcd" ]; then
    "$build/tools/oskwave/oskwave" import "$vcd" -o "$wdb"
fi

echo "run_oskwave: $(stat -c %s "$vcd") bytes of VCD, $(stat -c %s "$wdb") bytes of result file" >&2
OSKWAVE_BENCH_WDB="$wdb" "$build/bench/bench_oskwave_render" --benchmark_min_time=2
# The whole command, opening the file included: 40 rows, fully zoomed out.
/usr/bin/time -f "run_oskwave: oskwave render: %e s wall, %U s user, %S s system, %M KB peak" \
    "$build/tools/oskwave/oskwave" render --db "$wdb" --width 2000 -o "$data/oskwave_${mb}mb.png" \
    --signals clk rst cycles '/engine_bench/u0/*' '/engine_bench/u1/l16/*' '/engine_bench/u1/l32/*' \
    '/engine_bench/u1/c*'
