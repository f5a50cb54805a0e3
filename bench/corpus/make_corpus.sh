#!/usr/bin/env bash
# Simulates each corpus design with each simulator (Icarus Verilog, Verilator,
# GHDL) and writes VCDs of about SIZE_MB megabytes each into OUT_DIR as
# DESIGN_SIMULATOR_SIZEmb.vcd. A short run of each design measures its bytes
# per cycle; the run length is scaled from it. Files already there are kept.
# Usage: bench/corpus/make_corpus.sh OUT_DIR SIZE_MB [DESIGN ...] (default: all)
# Set CORPUS_SIMULATORS to a subset of "icarus verilator ghdl" to skip some.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 OUT_DIR SIZE_MB [DESIGN ...]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
mb=$2
shift 2
designs=("$@")
[ ${#designs[@]} -eq 0 ] && designs=(wide mesh mixed)
read -r -a sims <<<"${CORPUS_SIMULATORS:-icarus verilator ghdl}"
work="$out/.build"
mkdir -p "$work"

for tool in iverilog vvp verilator ghdl; do
    command -v "$tool" >/dev/null 2>&1 || { echo "make_corpus: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

# Builds DESIGN for SIM once; prints nothing.
build() {
    local sim=$1 d=$2 dir="$work/$1-$2"
    mkdir -p "$dir"
    case $sim in
    icarus)
        [ -s "$dir/$d.vvp" ] || iverilog -o "$dir/$d.vvp" "$here/$d.v"
        ;;
    verilator)
        [ -x "$dir/obj_dir/V$d" ] || (cd "$dir" && verilator --binary --timing --trace -j 2 -Wno-fatal \
            --top-module "$d" "$here/$d.v" >build.log 2>&1) || { cat "$dir/build.log" >&2; exit 1; }
        ;;
    ghdl)
        [ -e "$dir/.done" ] || { ghdl -a --std=08 --workdir="$dir" "$here/$d.vhd" &&
            ghdl -e --std=08 --workdir="$dir" -o "$dir/$d" "$d" && touch "$dir/.done"; }
        ;;
    esac
}

# Runs DESIGN under SIM for CYCLES cycles, leaving the dump at VCD.
simulate() {
    local sim=$1 d=$2 cycles=$3 vcd=$4 dir="$work/$1-$2"
    case $sim in
    icarus) (cd "$dir" && vvp -n "$d.vvp" +cycles="$cycles" +vcd >/dev/null && mv "$d.vcd" "$vcd") ;;
    verilator) (cd "$dir" && "./obj_dir/V$d" +cycles="$cycles" +vcd >/dev/null && mv "$d.vcd" "$vcd") ;;
    ghdl) (cd "$dir" && ghdl -r --std=08 --workdir="$dir" "$d" -gCYCLES="$cycles" --vcd="$vcd" >/dev/null) ;;
    esac
}

for d in "${designs[@]}"; do
    for sim in "${sims[@]}"; do
        vcd="$out/${d}_${sim}_${mb}mb.vcd"
        [ -s "$vcd" ] && continue
        build "$sim" "$d"
        probe="$work/$sim-$d/probe.vcd"
        simulate "$sim" "$d" 400 "$probe"
        small=$(stat -c %s "$probe")
        simulate "$sim" "$d" 800 "$probe"
        large=$(stat -c %s "$probe")
        rm -f "$probe"
        per=$(( (large - small) / 400 ))
        [ "$per" -gt 0 ] || per=1
        cycles=$(( (mb * 1000000 - small) / per + 400 ))
        [ "$cycles" -gt 1 ] || cycles=1
        start=$(date +%s)
        simulate "$sim" "$d" "$cycles" "$vcd.part"
        mv "$vcd.part" "$vcd"
        echo "make_corpus: $(basename "$vcd"): $cycles cycles, $(( $(stat -c %s "$vcd") / 1000000 )) MB in $(( $(date +%s) - start )) s" >&2
    done
done
