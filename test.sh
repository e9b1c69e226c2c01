#!/usr/bin/env bash
# Installs what a fresh machine lacks, builds both flavours and runs every
# test: the native tests directly, the Windows tests under Wine.
#
#   ./test.sh           everything (what CI runs)
#   ./test.sh --quick   the native build and its tests only: no sanitizers,
#                       no fuzzing, no Wine
#
# JOBS sets the parallel build and test jobs (default: the cores this
# process may use).
set -uo pipefail
cd "$(dirname "$0")"

quick=0
case "${1:-}" in
"") ;;
--quick) quick=1 ;;
*)
    echo "usage: ./test.sh [--quick]" >&2
    exit 2
    ;;
esac

install_missing() {
    local need=() arch=0
    command -v cmake >/dev/null || need+=(cmake)
    command -v g++ >/dev/null || need+=(g++)
    [ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
    [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev libgmock-dev)
    [ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
    command -v i686-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-i686-posix)
    command -v wine >/dev/null || need+=(wine)
    if ! dpkg -s wine32:i386 >/dev/null 2>&1; then
        need+=(wine32:i386)
        arch=1
    fi
    command -v Xvfb >/dev/null || need+=(xvfb xauth)
    command -v flock >/dev/null || need+=(util-linux)
    # Screenshots of the window scenarios, kept as test artefacts.
    command -v import >/dev/null || need+=(imagemagick)
    command -v makensis >/dev/null || need+=(nsis)
    command -v clang++ >/dev/null || need+=(clang)
    ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
        need+=(libclang-rt-14-dev)
    command -v python3 >/dev/null || need+=(python3)
    [ ${#need[@]} -eq 0 ] && return 0
    echo "Installing: ${need[*]}"
    [ $arch -eq 1 ] && dpkg --add-architecture i386
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq "${need[@]}" >/dev/null
}

install_missing || { echo "test.sh: installing the build tools failed" >&2; exit 1; }

jobs=${JOBS:-$(nproc)}
export JOBS=$jobs
status=0
started=$SECONDS
# phase NAME: notes when a phase began; the summary at the end lists them.
phases=""
phase_name=""
phase_start=$SECONDS
phase() {
    [ -n "$phase_name" ] && phases+="$(printf '  %-32s %4d s' "$phase_name" $((SECONDS - phase_start)))"$'\n'
    phase_name=$1
    phase_start=$SECONDS
    [ -n "$1" ] && echo "== $1"
}
summary() {
    phase ""
    printf 'test.sh: %d s in all, %d jobs:\n%s' $((SECONDS - started)) "$jobs" "$phases"
}

phase "Native build"
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
    cmake --build build/native -j "$jobs" || { echo "test.sh: native build failed" >&2; exit 1; }
if [ $quick -eq 1 ]; then
    phase "Native tests"
    ctest --test-dir build/native --output-on-failure -j "$jobs" || status=1
    summary
    exit $status
fi
phase "Windows build"
cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    cmake --build build/win32 -j "$jobs" || { echo "test.sh: Windows build failed" >&2; exit 1; }

phase "Native tests under the sanitizers"
tests/sanitize.sh || status=1
phase "Fuzzing the parsers"
fuzz/run.sh || status=1

phase "Native tests"
ctest --test-dir build/native --output-on-failure -j "$jobs" || status=1
phase "Windows tests under Wine"
ctest --test-dir build/win32 --output-on-failure -j "$jobs" || status=1
summary
exit $status
