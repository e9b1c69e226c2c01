#!/usr/bin/env bash
# Installs what a fresh machine lacks, builds both flavours and runs every
# test: the native tests directly, the Windows tests under Wine.
set -uo pipefail
cd "$(dirname "$0")"

install_missing() {
    # The one list of packages, shared with run.sh.
    tools/install-packages.sh all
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
