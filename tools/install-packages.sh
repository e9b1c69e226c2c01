#!/usr/bin/env bash
# Installs the Debian packages that a path through the repository needs and
# the machine lacks, and nothing when everything is there.
#   tools/install-packages.sh native    the native build: cmake, g++, the test
#                                       libraries, tranqo's header libraries
#   tools/install-packages.sh windows   native, and the MinGW-w64 cross
#                                       compilers, Wine (32-bit), Xvfb, NSIS
#   tools/install-packages.sh all       windows, and what the whole test run
#                                       uses besides (clang for the fuzzers,
#                                       ImageMagick for screenshots, Prometheus
#                                       and the node exporter)
# Runs apt-get as root, through sudo when not root. Exits 0 when everything
# is there, 1 when it cannot be installed.
set -uo pipefail
level=${1:-all}
case $level in
native | windows | all) ;;
*)
    echo "usage: $0 native|windows|all" >&2
    exit 2
    ;;
esac

need=()
arch=0
missing_cmd() { command -v "$1" >/dev/null || need+=("${@:2}"); }
missing_file() { [ -e "$1" ] || need+=("${@:2}"); }

missing_cmd cmake cmake
missing_cmd make make
missing_cmd g++ g++
missing_cmd python3 python3
missing_file /usr/src/googletest/CMakeLists.txt googletest
missing_file /usr/include/gtest/gtest.h libgtest-dev libgmock-dev
missing_file /usr/include/benchmark/benchmark.h libbenchmark-dev
missing_file /usr/include/nlohmann/json.hpp nlohmann-json3-dev
missing_file /usr/include/CLI/CLI.hpp libcli11-dev
missing_cmd help2man help2man
# tranqo serve's HTTP server (header-only Boost.Beast, both flavours).
missing_file /usr/include/boost/beast.hpp libboost-dev
if [ "$level" != native ]; then
    missing_cmd i686-w64-mingw32-g++-posix g++-mingw-w64-i686-posix
    missing_cmd wine wine
    if ! dpkg -s wine32:i386 >/dev/null 2>&1; then
        need+=(wine32:i386)
        arch=1
    fi
    missing_cmd Xvfb xvfb
    missing_cmd xauth xauth
    missing_cmd xvfb-run xvfb
    missing_cmd flock util-linux
    missing_cmd makensis nsis
fi
if [ "$level" = all ]; then
    # Screenshots of the window scenarios, kept as test artefacts.
    missing_cmd import imagemagick
    missing_cmd clang++ clang
    ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
        need+=(libclang-rt-14-dev)
    # The exporter's tests scrape with the real servers.
    missing_cmd prometheus prometheus
    missing_cmd promtool prometheus
    missing_cmd prometheus-node-exporter prometheus-node-exporter
    missing_cmd curl curl
fi
[ ${#need[@]} -eq 0 ] && exit 0

# One name once, in order.
mapfile -t need < <(printf '%s\n' "${need[@]}" | awk '!seen[$0]++')
as_root=()
if [ "$(id -u)" != 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "install-packages: these packages are missing and this user cannot install them:" >&2
        echo "  ${need[*]}" >&2
        exit 1
    fi
    as_root=(sudo)
fi
echo "install-packages: installing ${need[*]}"
export DEBIAN_FRONTEND=noninteractive
if [ $arch -eq 1 ]; then
    "${as_root[@]}" dpkg --add-architecture i386 || exit 1
fi
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq || exit 1
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${need[@]}" >/dev/null || exit 1
