#!/usr/bin/env bash
# parts_cover.sh PROGRAM PARTS [RUNNER]: the PARTS parts of a test program
# (QUARN_TEST_SHARD=I/PARTS) list every case of the whole program exactly
# once between them; a bad part is refused; a filter of the command line
# runs whole within a part, as a program that a test starts again does.
set -u
program=$1
parts=$2
runner=${3:-}
fail=0
cases() { tr -d '\r' | awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }'; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

$runner "$program" --gtest_list_tests | cases | sort >"$work/whole"
[ -s "$work/whole" ] || { echo "FAIL: $program lists no case"; exit 1; }
: >"$work/parts"
for i in $(seq 0 $((parts - 1))); do
    QUARN_TEST_SHARD=$i/$parts $runner "$program" --gtest_list_tests | cases >>"$work/parts"
done
sort "$work/parts" -o "$work/parts"
if ! cmp -s "$work/whole" "$work/parts"; then
    echo "FAIL: the parts do not list each case once:"
    diff "$work/whole" "$work/parts" | head -20
    fail=1
fi

for bad in "$parts/$parts" "1/0" "x" "1/2/3"; do
    QUARN_TEST_SHARD=$bad $runner "$program" --gtest_list_tests >/dev/null 2>&1
    [ $? = 2 ] || { echo "FAIL: QUARN_TEST_SHARD=$bad not refused with status 2"; fail=1; }
done

first=$(head -1 "$work/whole")
got=$(QUARN_TEST_SHARD=$((parts - 1))/$parts $runner "$program" --gtest_list_tests \
    "--gtest_filter=$first" | cases)
[ "$got" = "$first" ] || { echo "FAIL: a filter within a part lists '$got', wanted '$first'"; fail=1; }

[ $fail = 0 ] && echo "parts_cover: $(wc -l <"$work/whole") cases of $program in $parts parts, each once"
exit $fail
