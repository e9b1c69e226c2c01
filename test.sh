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

# The rest runs in three lanes side by side, each printed whole when it
# ends: the Windows tests under Wine, which mostly wait on windows and on
# program starts, beside the processor-bound sanitizer builds and tests and
# the fuzz tree. Those two yield the processor to the Wine lane (nice), so
# that the window scenarios' timing checks see a machine as quiet as when
# they ran alone.
logs=build/test-logs
mkdir -p "$logs"
lanes=()
# lane NAME NICENESS COMMAND...: runs COMMAND (a program or a function) in
# the background at that niceness, its output in $logs/<NAME>.log, its
# status and time in $logs/<NAME>.status.
lane() {
    local name=$1 niceness=$2
    shift 2
    lanes+=("$name")
    rm -f "$logs/$name.status" "$logs/$name.status.done"
    (
        [ "$niceness" -eq 0 ] || renice -n "$niceness" -p "$BASHPID" >/dev/null
        begin=$SECONDS
        "$@" >"$logs/$name.log" 2>&1
        echo "$? $((SECONDS - begin))" >"$logs/$name.status"
    ) &
}
# The sanitizer builds and tests, then the native tests (each step timed).
native_lane() {
    local rc=0 t=$SECONDS
    tests/sanitize.sh || rc=1
    echo "== sanitizers: $((SECONDS - t)) s"
    t=$SECONDS
    echo "== Native tests"
    ctest --test-dir build/native --output-on-failure -j "$jobs" || rc=1
    echo "== native tests: $((SECONDS - t)) s"
    return $rc
}
phase "Tests in three lanes"
lane "Windows tests under Wine" 0 ctest --test-dir build/win32 --output-on-failure -j "$jobs"
lane "Sanitizers, native tests" 10 native_lane
lane "Fuzzing the parsers" 10 fuzz/run.sh
# Each lane's output as it ends, and its time in the summary.
lane_times=""
left=${#lanes[@]}
while [ "$left" -gt 0 ]; do
    wait -n
    [ $? -ne 127 ] || { echo "test.sh: a lane ended without its status" >&2; status=1; break; }
    for name in "${lanes[@]}"; do
        f=$logs/$name.status
        [ -f "$f" ] || continue
        read -r rc took <"$f"
        echo "== $name: status $rc, $took s"
        cat "$logs/$name.log"
        [ "$rc" -eq 0 ] || status=1
        lane_times+="$(printf '    %-30s %4d s' "$name" "$took")"$'\n'
        mv "$f" "$f.done"
        left=$((left - 1))
    done
done
summary
printf '  the lanes:\n%s' "$lane_times"
exit $status
