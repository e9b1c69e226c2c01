#!/usr/bin/env bash
# Builds the native flavour twice more and runs every native test in each:
# once with AddressSanitizer and UndefinedBehaviorSanitizer (leaks included),
# once with ThreadSanitizer. Any sanitizer report fails the run: the
# sanitizers stop the program at the first report, and the complete test
# output is searched for reports as well, so a report from a child process
# whose status a test does not look at still counts.
#
# Needs what the native build needs (cmake, g++, GoogleTest); the sanitizer
# runtimes come with Debian's g++ (libasan, libubsan, libtsan).
#
#   tests/sanitize.sh            both builds
#   tests/sanitize.sh asan       only the AddressSanitizer build
#   tests/sanitize.sh tsan       only the ThreadSanitizer build
#
# Build folders: build/asan and build/tsan, or ASAN_BUILD_DIR and
# TSAN_BUILD_DIR. JOBS sets the parallel build and test jobs.
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
asan_dir=${ASAN_BUILD_DIR:-build/asan}
tsan_dir=${TSAN_BUILD_DIR:-build/tsan}
which=${1:-all}

# Stop at the first report; the non-zero status fails the test in CTest.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# Lines by which each sanitizer starts a report.
report_pattern='ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|WARNING: ThreadSanitizer|ThreadSanitizer: reported'

# run_flavour <name> <build dir> <cmake option>
run_flavour() {
    local name=$1 dir=$2 option=$3 log
    echo "== $name: building $dir"
    if ! cmake -S . -B "$dir" "$option" -DCMAKE_BUILD_TYPE=Debug >/dev/null; then
        echo "sanitize.sh: configuring $dir failed" >&2
        return 1
    fi
    if ! cmake --build "$dir" -j "$jobs" >"$dir/sanitize-build.log" 2>&1; then
        tail -40 "$dir/sanitize-build.log" >&2
        echo "sanitize.sh: building $dir failed" >&2
        return 1
    fi
    echo "== $name: running the native tests"
    # CTest keeps every test's whole output here, passed tests' included.
    log="$dir/Testing/Temporary/LastTest.log"
    local status=0
    rm -f "$log"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" || status=1
    if grep -Eq "$report_pattern" "$log"; then
        echo "sanitize.sh: $name reports in $log:" >&2
        grep -E "$report_pattern" "$log" | sort | uniq -c >&2
        status=1
    fi
    [ $status -eq 0 ] && echo "== $name: clean"
    return $status
}

case "$which" in
all | asan | tsan) ;;
*)
    echo "usage: tests/sanitize.sh [asan|tsan]" >&2
    exit 2
    ;;
esac

status=0
if [ "$which" != tsan ]; then
    run_flavour "AddressSanitizer + UndefinedBehaviorSanitizer" "$asan_dir" -DSANITIZE=ON || status=1
fi
if [ "$which" != asan ]; then
    run_flavour "ThreadSanitizer" "$tsan_dir" -DTSAN=ON || status=1
fi
exit $status
