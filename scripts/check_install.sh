#!/usr/bin/env bash
# Checks what the project gives to other projects, from a configured and built
# tree: the API reference builds without warnings; `cmake --install` fills a
# temporary prefix; examples/wave_summary, copied to a fresh folder outside
# the tree, builds against that prefix once through find_package and once
# through pkg-config, and runs on a simulation made with Icarus Verilog and
# the installed oskwave; every installed header compiles alone; the shared
# libraries export none of the private classes; the Debian package builds,
# holds what it should, and the example builds against its contents.
# With --install-deb (CI, as root) the package is also installed with apt-get,
# the example built against /usr, and the package removed again.
#
# Usage: scripts/check_install.sh [BUILD_DIR] [--install-deb]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
install_deb=0
for arg in "$@"; do
    case "$arg" in
    --install-deb) install_deb=1 ;;
    *) build=$(cd "$arg" && pwd) ;;
    esac
done

work=$(mktemp -d /tmp/osk_check_install.XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
jobs=$(nproc)
step() { echo "check_install: $*"; }
fail() {
    echo "check_install: FAILED: $*" >&2
    exit 1
}

step "API reference"
cmake --build "$build" --target docs
[ -f "$build/docs/html/index.html" ] || fail "no build/docs/html/index.html"

step "install into $prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
version=$(sed -n 's/^#define OSK_MODEL_VERSION_STRING "\(.*\)"$/\1/p' \
    "$prefix/include/Osk_Model/Version.h")
major=${version%%.*}
[ -n "$version" ] || fail "no version in the installed Version.h"
for lib in Osk_Model tolvan osk_common kiv; do
    [ -f "$prefix/lib/lib$lib.so.$version" ] || fail "lib$lib.so.$version missing"
    [ -L "$prefix/lib/lib$lib.so.$major" ] || fail "lib$lib.so.$major missing"
    [ -L "$prefix/lib/lib$lib.so" ] || fail "lib$lib.so missing"
    soname=$(objdump -p "$prefix/lib/lib$lib.so.$version" | awk '$1 == "SONAME" {print $2}')
    [ "$soname" = "lib$lib.so.$major" ] || fail "lib$lib has SONAME '$soname'"
done
for f in bin/oskwave lib/cmake/Osk_Model/Osk_ModelConfig.cmake \
    lib/cmake/Osk_Model/Osk_ModelConfigVersion.cmake lib/pkgconfig/osk_model.pc \
    share/doc/Osk_Model/README.md share/doc/Osk_Model/LICENSE \
    share/doc/Osk_Model/wdb-format.md share/doc/Osk_Model/wcfg-format.md \
    share/doc/Osk_Model/api/index.html; do
    [ -e "$prefix/$f" ] || fail "$f not installed"
done
[ "$("$prefix/bin/oskwave" --version)" = "oskwave $version" ] || fail "oskwave --version"
# Nothing of the build tree, the tests or their data.
if find "$prefix" \( -name '*Test*' -o -name '*_tests' -o -name '*.o' -o -name '*.vcd' \
    -o -name 'CMakeCache.txt' -o -name '*Imp.h' -o -name '*Impl.h' \) | grep .; then
    fail "build or test files installed"
fi

step "a result file from Icarus Verilog, imported by the installed oskwave"
data="$work/data"
mkdir -p "$data"
(cd "$data" && iverilog -o counter.vvp "$here/examples/wave_summary/counter.v" &&
    vvp -n counter.vvp >/dev/null)
"$prefix/bin/oskwave" import "$data/counter.vcd" -o "$data/counter.wdb" >/dev/null

# Runs a built wave_summary and checks what it printed and wrote.
run_example() {
    local program=$1 out=$2
    "$program" "$data/counter.wdb" "0 ns" "60 ns" "$out" /top/clk /top/rst /top/count >"$out.txt" ||
        fail "$program failed"
    grep -q '^/top/count: ' "$out.txt" || fail "$program printed no count row"
    # count is 0 until the first edge after reset (15 ns), then counts up.
    grep -q '^  15 ns  1$' "$out.txt" || fail "$program printed no edge at 15 ns: $(cat "$out.txt")"
    grep -q '<wave_config' "$out" || fail "$program wrote no .wcfg"
    grep -q 'count' "$out" || fail "$out lacks the count row"
}

step "the example through find_package, outside the tree"
consumer="$work/consumer"
cp -r "$here/examples/wave_summary" "$consumer"
cmake -S "$consumer" -B "$consumer/build-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_BUILD_RPATH="$prefix/lib" >/dev/null
cmake --build "$consumer/build-cmake" -j"$jobs" >/dev/null
run_example "$consumer/build-cmake/wave_summary" "$work/cmake.wcfg"
cat "$work/cmake.wcfg.txt"

step "the example through pkg-config"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
[ "$(pkg-config --modversion osk_model)" = "$version" ] || fail "pkg-config version"
libdir=$(pkg-config --variable=libdir osk_model)
# shellcheck disable=SC2046
c++ -std=c++17 -O1 "$consumer/wave_summary.cpp" -o "$consumer/wave_summary_pc" \
    $(pkg-config --cflags --libs osk_model) -Wl,-rpath,"$libdir"
run_example "$consumer/wave_summary_pc" "$work/pc.wcfg"
unset PKG_CONFIG_PATH

step "each installed header compiles alone"
headers=$(cd "$prefix/include" && ls Osk_Model/*.h Kiv/*.h Osk_Common/*.h Tolvan/*.h)
xerces_cflags=$(pkg-config --cflags xerces-c)
export prefix xerces_cflags
# shellcheck disable=SC2016
printf '%s\n' $headers | xargs -P "$jobs" -I{} sh -c \
    'printf "#include <%s>\n" "{}" | c++ -std=c++17 -fsyntax-only -Wall -Wextra -Werror \
        -I"$prefix/include" $xerces_cflags -x c++ - || { echo "header {} does not compile alone"; exit 255; }'
step "$(echo "$headers" | wc -l) headers compile alone"

step "the libraries export no private class"
# Classes defined outside the installed headers (private headers and sources),
# by name.
private=$(cd "$here" && find s platform -path platform/include -prune -o \( -name '*.h' -o -name '*.cpp' \) -print |
    xargs sed -n 's/^\(class\|struct\) \([A-Za-z_][A-Za-z0-9_]*\)\( final\)\?\( [:{].*\)\?$/\2/p' |
    sort -u | paste -sd'|')
for lib in Osk_Model tolvan osk_common kiv; do
    # The class or namespace each exported symbol belongs to: its qualified
    # name, without "vtable for" and the like, and without argument lists.
    symbols=$(nm -D -C --defined-only "$prefix/lib/lib$lib.so" | cut -d' ' -f3- |
        sed -e 's/^\(typeinfo name\|typeinfo\|vtable\|VTT\|construction vtable\|guard variable\|non-virtual thunk to\|virtual thunk to\) for //' \
            -e 's/[(<].*//')
    # Tolvan's format, engine and sample-data namespaces are private as a
    # whole, as are the pimpls nested in exported classes.
    leaked=$(echo "$symbols" | grep -E "^((Osk_Model|Osk_Common|Kiv|Tolvan|Orvo)::)+($private)::|^Tolvan::(Wdb|Engine|Sample)::|::(Impl|State|Compiled)::" ||
        true)
    if [ -n "$leaked" ]; then
        echo "$leaked" | sort -u | head -20
        fail "lib$lib exports private classes"
    fi
    echo "  lib$lib: $(echo "$symbols" | wc -l) symbols exported, none private"
done

step "Debian package"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >/dev/null
deb=$(ls "$work"/deb/*.deb)
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\|Architecture\): /  &/p'
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "package version"
grep -q 'libxerces-c' <<<"$(dpkg-deb --field "$deb" Depends)" || fail "package lacks its dependencies"
contents=$(dpkg-deb --contents "$deb")
for f in ./usr/lib/libOsk_Model.so.$version ./usr/include/Osk_Model/Model.h \
    ./usr/include/Tolvan/IReader.h ./usr/lib/cmake/Osk_Model/Osk_ModelConfig.cmake \
    ./usr/lib/pkgconfig/osk_model.pc ./usr/bin/oskwave; do
    grep -q " $f\( \|$\)" <<<"$contents" || fail "$f not in the package"
done
# The package's files, unpacked into a folder, serve the example as well.
dpkg-deb -x "$deb" "$work/unpacked"
cmake -S "$consumer" -B "$consumer/build-deb" -DCMAKE_PREFIX_PATH="$work/unpacked/usr" \
    -DCMAKE_BUILD_RPATH="$work/unpacked/usr/lib" >/dev/null
cmake --build "$consumer/build-deb" -j"$jobs" >/dev/null
run_example "$consumer/build-deb/wave_summary" "$work/deb.wcfg"

if [ "$install_deb" = 1 ]; then
    step "install the package with apt-get, build the example against /usr, remove it"
    if dpkg-query -W -f='${Status}' osk-model 2>/dev/null | grep -q 'install ok installed'; then
        fail "osk-model is installed already; not touching it"
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -qq "$deb" >/dev/null
    remove() { apt-get purge -y -qq osk-model >/dev/null; }
    trap 'remove; rm -rf "$work"' EXIT
    cmake -S "$consumer" -B "$consumer/build-usr" >/dev/null
    cmake --build "$consumer/build-usr" -j"$jobs" >/dev/null
    run_example "$consumer/build-usr/wave_summary" "$work/usr.wcfg"
    c++ -std=c++17 "$consumer/wave_summary.cpp" -o "$consumer/wave_summary_usr" \
        $(pkg-config --cflags --libs osk_model)
    run_example "$consumer/wave_summary_usr" "$work/usr_pc.wcfg"
    remove
    trap 'rm -rf "$work"' EXIT
fi

step "all good"
