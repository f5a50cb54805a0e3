#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, then configures and builds.
# Usage: scripts/setup.sh [BUILD_DIR] [extra cmake args...]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
shift || true

packages=(
    build-essential cmake pkg-config ccache
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libxerces-c-dev libboost-filesystem-dev
    tcl8.6-dev libzstd-dev
    libcairo2-dev libpango1.0-dev libcli11-dev libisal-dev
    iverilog verilator ghdl gtkwave
    zlib1g-dev liblz4-dev libxxhash-dev
    qt6-base-dev libgl-dev xvfb xauth fonts-dejavu-core
    clang clang-format python3 doxygen dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then
        sudo=()
    elif command -v sudo >/dev/null 2>&1; then
        sudo=(sudo)
    else
        echo "setup: these Debian packages are missing and neither root nor sudo is available:" >&2
        echo "  ${missing[*]}" >&2
        echo "setup: install them as root (apt-get install ...) and run this script again." >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

launcher=()
# Compiles are cached across clones of the tree: paths are taken relative to it.
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
