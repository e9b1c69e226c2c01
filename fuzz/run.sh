#!/usr/bin/env bash
# Builds the libFuzzer targets in build/fuzz (clang -O2, the whole tree
# instrumented for coverage, AddressSanitizer and UndefinedBehaviorSanitizer;
# comparison tracing outside the parsers and the simulated board, whose
# keywords come from dictionaries instead, and the C++ standard library's
# own functions left out of the coverage, fuzz/coverage-ignore.txt)
# and runs each target for a bounded time from its seed corpus, after
# replaying its seeds and regression inputs. Any crash, hang (an input that
# runs longer than the timeout), leak or sanitizer report fails the run; the
# executions of each target, and their number a second, are printed.
#
# Needs the Debian packages clang and libclang-rt-14-dev (the fuzzer and
# sanitizer runtimes), besides what the native build needs.
#
#   fuzz/run.sh                  every target, FUZZ_SECONDS each (15)
#   fuzz/run.sh perfdata         one target
#
# FUZZ_BUILD_DIR sets the build folder, JOBS the parallel build jobs and
# how many targets fuzz at once, FUZZ_TIMEOUT the seconds an input may take
# (10), FUZZ_TIMEOUT_FANSAFETY the same for the fan-safety target, which runs
# the whole window program per input (60). New
# inputs the fuzzer finds go to a scratch folder in the build folder, never
# into the committed corpora; a failing input is saved as
# build/fuzz/findings/<target>/crash-..., to be fixed and then kept in
# fuzz/regressions/<target>/.
set -uo pipefail
cd "$(dirname "$0")/.."

build=${FUZZ_BUILD_DIR:-build/fuzz}
seconds=${FUZZ_SECONDS:-15}
timeout_s=${FUZZ_TIMEOUT:-10}
jobs=${JOBS:-$(nproc)}
all_targets=(envparser envparserw boardprofile perfdata hwstate fansafety)
targets=("${@:-${all_targets[@]}}")

# Options of each target. The database parsers take inputs of up to 16 KiB
# (8-bit) and 32 KiB (UTF-16, 16 Ki characters): room for a few hundred
# lines and for lines of 256 characters and more; files far larger than that
# (thousands of long lines, 100,000 lines) are unit cases of the parser.
# The parsers' keywords come from dictionaries (fuzz/dict/).
target_options() {
    case $1 in
        envparser) echo "-max_len=16384 -dict=fuzz/dict/envparser.dict" ;;
        envparserw) echo "-max_len=32768 -dict=fuzz/dict/envparserw.dict" ;;
        boardprofile) echo "-dict=fuzz/dict/boardprofile.dict" ;;
    esac
}

command -v clang++ >/dev/null || {
    echo "fuzz/run.sh: clang++ is missing (Debian: clang, libclang-rt-14-dev)" >&2
    exit 1
}

# -O2 rather than -O1: the instrumented code runs faster, and the
# sanitizers check it the same. Each function in a section of its own, and
# the linker drops what no code of the program calls (with the coverage
# counters of that code): libFuzzer reads and clears every counter of the
# program after each input, so a database fuzzer carried the counters of
# the motherboard and Super I/O code it never runs.
flags="-fsanitize=fuzzer-no-link,address,undefined -fsanitize-coverage-ignorelist=$PWD/fuzz/coverage-ignore.txt -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O2 -ffunction-sections -fdata-sections"
if ! cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug -DQUARN_FUZZ=ON "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined -Wl,--gc-sections -Wl,-z,start-stop-gc" >/dev/null; then
    echo "fuzz/run.sh: configuring $build failed" >&2
    exit 1
fi
build_targets=()
for t in "${targets[@]}"; do build_targets+=(--target "fuzz_$t"); done
if ! cmake --build "$build" -j "$jobs" "${build_targets[@]}" >"$build/fuzz-build.log" 2>&1; then
    tail -40 "$build/fuzz-build.log" >&2
    echo "fuzz/run.sh: building the fuzz targets failed (is libclang-rt-14-dev installed?)" >&2
    exit 1
fi

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
unset QUARN_SIM_STATE

# fuzz_one TARGET: replays the kept inputs, then fuzzes for the set time.
# Prints its result; the last line of $build/fuzz-TARGET.result is the
# count of executions, its status says whether anything was found.
fuzz_one() {
    local t=$1 bin="$build/bin/fuzz_$1" seeds="fuzz/corpus/$1" regressions="fuzz/regressions/$1"
    local scratch="$build/corpus/$1" findings="$build/findings/$1" log="$build/fuzz-$1.log"
    local result="$build/fuzz-$1.result" rc runs
    mkdir -p "$scratch" "$findings"
    echo 0 >"$result"
    local kept=("$seeds")
    [ -d "$regressions" ] && kept+=("$regressions")
    # The fan-safety target runs the whole window program per input: it
    # gets longer than the parsers.
    local t_timeout=$timeout_s
    [ "$t" = fansafety ] && t_timeout=${FUZZ_TIMEOUT_FANSAFETY:-60}
    # The kept inputs first, each once.
    if ! "$bin" -runs=0 -timeout="$t_timeout" -artifact_prefix="$findings/" "${kept[@]}" \
        >"$log.replay" 2>&1; then
        tail -30 "$log.replay" >&2
        echo "fuzz/run.sh: $t: a kept input fails" >&2
        return 1
    fi
    # Then the bounded run; new inputs go to the scratch corpus only. Its
    # reports keep two frames of where a block was allocated and freed
    # instead of thirty (the fault's own stack stays whole): unwinding at
    # every allocation was a tenth to a sixth of an execution. A finding
    # replayed with `$bin FILE` shows the whole allocation stacks.
    # shellcheck disable=SC2046 # the options are words
    ASAN_OPTIONS="$ASAN_OPTIONS:malloc_context_size=2" "$bin" $(target_options "$t") -max_total_time="$seconds" -timeout="$t_timeout" -rss_limit_mb=2048 \
        -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$findings/" \
        "$scratch" "${kept[@]}" >"$log" 2>&1
    rc=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    runs=${runs:-0}
    echo "$runs" >"$result"
    if [ $rc -ne 0 ] || grep -Eq 'ERROR: (Address|Leak)Sanitizer|runtime error:|ERROR: libFuzzer' "$log"; then
        grep -E 'ERROR|runtime error|SUMMARY|fuzz check failed|Test unit written' "$log" | head -20 >&2
        echo "fuzz/run.sh: $t: FAILED after $runs executions (log: $log)" >&2
        return 1
    fi
    echo "fuzz/run.sh: $t: $runs executions in ${seconds} s ($((runs / (seconds > 0 ? seconds : 1))) a second), nothing found"
}

# The targets run side by side, at most JOBS at once (each fuzzer is one
# process on one core); each one's messages are printed when it ends.
status=0
total=0
running=0
for t in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
    fuzz_one "$t" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
for t in "${targets[@]}"; do
    runs=$(tail -1 "$build/fuzz-$t.result" 2>/dev/null)
    total=$((total + ${runs:-0}))
done
echo "fuzz/run.sh: $total executions in all"
exit $status
