#!/usr/bin/env bash
# FST and GHW import against the peers that read or write the same files:
# importing an FST against fst2vcd writing it out as VCD, importing a GHW
# against GHDL's own run writing it (CPU seconds, wall seconds and peak memory,
# best of N runs, with the ratio).
# Usage: bench/run_fst_ghw.sh [BUILD_DIR]   (FST_GHW_RUNS=N runs, default 3)
# The dumps are made under BUILD_DIR/bench-data with Icarus Verilog and vcd2fst,
# and with GHDL; they are not committed.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-"$here/build"}" && pwd)
data="$build/bench-data"
runs=${FST_GHW_RUNS:-3}
mkdir -p "$data"
for tool in iverilog vvp vcd2fst fst2vcd ghdl; do
    command -v "$tool" >/dev/null 2>&1 || { echo "run_fst_ghw: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

cmake --build "$build" -j2 --target bench_engine_fst_ghw >/dev/null

# An FST of about 100 MB of VCD: the engine benchmark's design, through vcd2fst.
fst="$data/engine_100mb.fst"
if [ ! -s "$fst" ]; then
    vcd="$data/engine_100mb.vcd"
    iverilog -DVCD_FILE="\"$vcd\"" -o "$data/engine_bench.vvp" "$here/bench/engine_vcd_design.v"
    (cd "$data" && vvp -n engine_bench.vvp +cycles=55000 >/dev/null)
    vcd2fst "$vcd" "$fst" >/dev/null
fi

# GHDL elaborates the GHW design once; each measured run simulates 1 ms of it.
ghw="$data/engine_ghw.ghw"
ghdl_dir="$data/ghdl"
mkdir -p "$ghdl_dir"
(cd "$ghdl_dir" && ghdl -a --std=08 "$here/bench/engine_ghw_design.vhd" && ghdl -e --std=08 ghw_bench)
ghdl_run=(ghdl -r --std=08 --workdir="$ghdl_dir" ghw_bench --stop-time=1ms --wave="$ghw")

# Best (least CPU) of N runs: prints "wall cpu peakKB".
measure() {
    local out="$data/time.txt" best=""
    for ((i = 0; i < runs; i++)); do
        (cd "$ghdl_dir" && /usr/bin/time -o "$out" -f "%e %U %S %M" "$@" >/dev/null 2>&1)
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

ghdl_row=$(measure "${ghdl_run[@]}")
fst_ours=$(measure env ENGINE_FST="$fst" "$build/bench/bench_engine_fst_ghw" --benchmark_filter=Fst)
fst_peer=$(measure fst2vcd -f "$fst" -o "$data/engine_back.vcd")
ghw_ours=$(measure env ENGINE_GHW="$ghw" "$build/bench/bench_engine_fst_ghw" --benchmark_filter=Ghw)

python3 - "$(stat -c %s "$fst")" "$(stat -c %s "$ghw")" "$fst_ours" "$fst_peer" "$ghw_ours" "$ghdl_row" <<'PY'
import sys
fst_mb, ghw_mb = int(sys.argv[1]) / 1e6, int(sys.argv[2]) / 1e6
rows = [("import %.1f MB FST" % fst_mb, sys.argv[3], "fst2vcd to VCD", sys.argv[4]),
        ("import %.1f MB GHW" % ghw_mb, sys.argv[5], "GHDL writing it", sys.argv[6])]
print("%-24s %10s %10s %10s   %-16s %10s %10s %10s   %9s %9s" %
      ("ours", "cpu s", "wall s", "peak MB", "peer", "cpu s", "wall s", "peak MB", "cpu ratio",
       "wall ratio"))
for name, ours, peer_name, peer in rows:
    ow, oc, om = map(float, ours.split())
    pw, pc, pm = map(float, peer.split())
    print("%-24s %10.3f %10.3f %10.1f   %-16s %10.3f %10.3f %10.1f   %9.2f %9.2f" %
          (name, oc, ow, om / 1024, peer_name, pc, pw, pm / 1024, oc / pc, ow / pw))
PY
