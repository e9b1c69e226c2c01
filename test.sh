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
    # The one list of packages, shared with run.sh.
    tools/install-packages.sh all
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

phase "Rooms of app/"
# Before any build: an include from a room above fails at once.
tools/check-rooms.sh || status=1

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
