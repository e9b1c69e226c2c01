#!/usr/bin/env bash
# Installs what a fresh machine lacks, builds both flavours and runs every
# test: the native tests directly, the Windows tests under Wine.
set -uo pipefail
cd "$(dirname "$0")"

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

jobs=$(nproc)
status=0

cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
    cmake --build build/native -j "$jobs" || { echo "test.sh: native build failed" >&2; exit 1; }
cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    cmake --build build/win32 -j "$jobs" || { echo "test.sh: Windows build failed" >&2; exit 1; }

echo "== Native tests under the sanitizers"
tests/sanitize.sh || status=1
echo "== Fuzzing the parsers"
fuzz/run.sh || status=1

echo "== Native tests"
ctest --test-dir build/native --output-on-failure -j "$jobs" || status=1
echo "== Windows tests under Wine"
ctest --test-dir build/win32 --output-on-failure -j "$jobs" || status=1
exit $status
