#!/usr/bin/env bash
# Live runs on Icarus Verilog in one table: a run of 10^7 value changes, and
# a SystemVerilog test bench with automatic functions and tasks, each
# recorded live through our VPI module against the same vvp run writing its
# VCD with $dumpvars (wall time), the live data's memory per
# transition, and value queries of the growing data against the finished file.
# Usage: bench/run_live_vpi.sh [BUILD_DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
for tool in iverilog vvp; do
    command -v "$tool" >/dev/null 2>&1 || { echo "run_live_vpi: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
cmake --build "$build" -j2 --target bench_live_vpi >/dev/null

json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$build/bench/bench_live_vpi" --benchmark_format=json --benchmark_out="$json" \
    --benchmark_out_format=json >/dev/null

python3 - "$json" <<'PY'
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
vcd = runs["BM_VvpWritingVcd"]; live = runs["BM_LiveRunOnIcarus"]
print("%-34s %12s" % ("measure", "value"))
print("%-34s %12.0f" % ("value changes", live["changes"]))
print("%-34s %10.0f ms" % ("vvp writing its VCD", vcd["real_time"]))
print("%-34s %10.0f ms" % ("live run through the VPI module", live["real_time"]))
print("%-34s %11.2fx" % ("live / VCD (target <= 2x)", live["real_time"] / vcd["real_time"]))
print("%-34s %12.2f" % ("live bytes per transition", live["bytes_per_transition"]))
svVcd = runs.get("BM_SvVvpWritingVcd"); svLive = runs.get("BM_SvLiveRunOnIcarus")
if svVcd and svLive:
    print("%-34s %12.0f" % ("SV test bench: value changes", svLive["changes"]))
    print("%-34s %10.0f ms" % ("SV test bench: vvp writing VCD", svVcd["real_time"]))
    print("%-34s %10.0f ms" % ("SV test bench: live run", svLive["real_time"]))
    print("%-34s %11.2fx" % ("SV test bench: live / VCD", svLive["real_time"] / svVcd["real_time"]))
q1 = runs.get("BM_QueryWhileRunning"); q2 = runs.get("BM_QueryStaticResult")
if q1 and q2:
    print("%-34s %10.2f us" % ("value query while running", q1["real_time"]))
    print("%-34s %10.2f us" % ("value query on the result file", q2["real_time"]))
PY
