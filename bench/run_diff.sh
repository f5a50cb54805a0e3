#!/usr/bin/env bash
# Comparing two runs (oskwave diff on their result files) against importing
# one of them and against cmp of the two VCD texts (from their value changes
# on: the headers hold the date), then oskview's repaint of the rows compared
# against the same rows plain (bench/oskview_compare_repaint.cpp). Two pairs of runs of the corpus's mixed
# design by Icarus Verilog: one that differs only in its last tenth (the
# 16-bit LFSR's feedback inverted from 90% of the cycles on) and one that
# differs from the start. Prints wall and CPU seconds and peak memory, best
# (least CPU) of N runs, with the ratios.
# Usage: bench/run_diff.sh [BUILD_DIR]
#   DIFF_BENCH_MB=N    size of each VCD in MB (default 1000)
#   DIFF_BENCH_RUNS=N  runs of each measure (default 3)
# The dumps and their imports are made under BUILD_DIR/bench-data/diff and
# kept for the next call; they are not committed.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-"$here/build"}" && pwd)
mb=${DIFF_BENCH_MB:-1000}
runs=${DIFF_BENCH_RUNS:-3}
data="$build/bench-data/diff"
mkdir -p "$data"
for tool in iverilog vvp cmp /usr/bin/time; do
    command -v "$tool" >/dev/null 2>&1 || { echo "run_diff: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
cmake --build "$build" -j2 --target oskwave bench_oskview_compare_repaint >/dev/null
oskwave="$build/tools/oskwave/oskwave"

# Run A: the corpus's own dump of the mixed design; its length in cycles
# (10 ns each, times in ps) from its last time.
CORPUS_SIMULATORS=icarus "$here/bench/corpus/make_corpus.sh" "$data" "$mb" mixed
base="$data/mixed_icarus_${mb}mb.vcd"
last=$(tail -c 4096 "$base" | grep '^#' | tail -1 | tr -d '#')
cycles=$((last / 10000))

# Runs B: the same length, perturbed from a cycle on.
perturbed() {
    local name=$1 from=$2 vcd="$data/mixed_${1}_${mb}mb.vcd"
    if [ ! -s "$vcd" ]; then
        iverilog -Pmixed.PERTURB="$from" -o "$data/$name.vvp" "$here/bench/corpus/mixed.v"
        (cd "$data" && vvp -n "$name.vvp" +cycles="$cycles" +vcd >/dev/null && mv mixed.vcd "$vcd")
    fi
    echo "$vcd"
}
late=$(perturbed late $((cycles * 9 / 10)))
early=$(perturbed early 0)
for vcd in "$base" "$late" "$early"; do
    [ "${vcd%.vcd}.wdb" -nt "$vcd" ] || "$oskwave" import "$vcd" -o "${vcd%.vcd}.wdb" >/dev/null
done

# Best (least CPU) of N runs: prints "wall cpu peakMB".
measure() {
    local out="$data/time.txt" best=""
    for ((i = 0; i < runs; i++)); do
        /usr/bin/time -o "$out" -f "%e %U %S %M" "$@" >/dev/null 2>&1 || true
        best=$(python3 - "$out" "$best" <<'PY'
import sys
wall, user, sys_, mem = open(sys.argv[1]).read().split()[-4:]
cur = (float(wall), float(user) + float(sys_), int(mem) / 1024)
best = sys.argv[2].split()
if best and float(best[1]) <= cur[1]:
    print(sys.argv[2])
else:
    print("%.3f %.3f %.1f" % cur)
PY
)
    done
    echo "$best"
}

# cmp of the value changes only: the texts from $enddefinitions on, read up
# to the first byte that differs (not -s: cmp -s of files of two sizes answers
# without reading them).
values_at() {
    grep -b -m1 -a '\$enddefinitions' "$1" | cut -d: -f1
}
cmp_values() {
    cmp -i "$(values_at "$1"):$(values_at "$2")" "$1" "$2" >/dev/null
}

import_row=$(measure "$oskwave" import "$base" -o "$data/measured.wdb")
rm -f "$data/measured.wdb"
printf "%-44s %9s %9s %9s %12s %12s\n" "measure" "wall s" "CPU s" "peak MB" "/import CPU" "/cmp CPU"
row() {
    local name=$1 r=$2 peer=${3:-}
    read -r wall cpu peak <<<"$r"
    read -r _ icpu _ <<<"$import_row"
    local vsimport vscmp="-"
    vsimport=$(python3 -c "print('%.3f' % ($cpu / $icpu))" 2>/dev/null || echo "-")
    if [ -n "$peer" ]; then
        read -r _ pcpu _ <<<"$peer"
        vscmp=$(python3 -c "print('%.3f' % ($cpu / max($pcpu, 0.001)))")
    fi
    printf "%-44s %9s %9s %9s %12s %12s\n" "$name" "$wall" "$cpu" "$peak" "$vsimport" "$vscmp"
}
row "import A ($mb MB VCD)" "$import_row"
export -f cmp_values values_at
for pair in late early; do
    vcd=$([ $pair = late ] && echo "$late" || echo "$early")
    cmp_row=$(measure bash -c 'cmp_values "$0" "$1"' "$base" "$vcd")
    diff_row=$(measure "$oskwave" diff "${base%.vcd}.wdb" "${vcd%.vcd}.wdb")
    row "cmp of the VCD texts, B differs $pair" "$cmp_row"
    row "oskwave diff of the results, B differs $pair" "$diff_row" "$cmp_row"
done
echo
echo "first differences, B differing late:"
"$oskwave" diff "${base%.vcd}.wdb" "${late%.vcd}.wdb" | tail -4 || true

# oskview's repaint of 40 rows zoomed out to the whole run: plain, compared
# (stretches kept from the last repaint), fresh (worked out at every repaint)
# and showing both runs' waves. CPU of the repaints alone, 100 each.
echo
repaint="$build/tools/oskview/bench_oskview_compare_repaint"
for pair in late early; do
    vcd=$([ $pair = late ] && echo "$late" || echo "$early")
    for mode in plain compared fresh both; do
        echo -n "repaint, B differs $pair, "
        QT_QPA_PLATFORM=offscreen "$repaint" "${base%.vcd}.wdb" "${vcd%.vcd}.wdb" $mode 100 2>/dev/null
    done
done
