#!/usr/bin/env bash
# Several programs on one board: writer loops setting fan duties and reader
# loops reading every sensor, all on one state file, for a bounded time.
# Passes when no chip sequence was entered by another program (the
# simulated chip's own detector, read from the state file), no reading was
# wrong, no command failed silently, and every duty register holds what its
# writer last set.
#
# Usage: shared_board.sh TRANQO [SECONDS]
#        shared_board.sh --mixed TRANQO_EXE WINE_RUN NATIVE_TRANQO [SECONDS]
# The mixed form runs the writers as the Windows tranqo.exe under Wine and
# the readers natively, on one file (skipped, status 77, without a native
# build beside it).
set -u
mixed=0
if [ "${1:-}" = "--mixed" ]; then
    mixed=1
    shift
    writer_tool=$1 wine_run=$2 reader_tool=$3
    seconds=${4:-20}
    if [ ! -x "$reader_tool" ]; then
        echo "SKIP: no native tranqo at $reader_tool"
        exit 77
    fi
else
    writer_tool=$1 wine_run="" reader_tool=$1
    seconds=${2:-10}
fi

work=$(mktemp -d /tmp/shared-board-XXXXXX)
trap 'rm -rf "$work"' EXIT
state=$work/board.state
export QUARN_SIM_STATE=$state
# The Windows programs name the same file by its Wine path.
wine_state="Z:${state//\//\\}"

writer() { # fan number, output register
    local fan=$1 n=0 rc d last=none
    local duties=(144 176 208 240)
    local end=$(($(date +%s) + seconds))
    while [ "$(date +%s)" -lt "$end" ]; do
        d=${duties[$((n % 4))]}
        if [ "$mixed" = 1 ]; then
            QUARN_SIM_STATE=$wine_state QUARN_SIM_BOARD=default wine "$writer_tool" \
                fan "$fan" --duty "$d" >/dev/null 2>>"$work/writer$fan.err"
        else
            "$writer_tool" fan "$fan" --duty "$d" >/dev/null 2>>"$work/writer$fan.err"
        fi
        rc=$?
        # A command that failed says so (status 1, a line on standard
        # error) and leaves the duty as it was.
        if [ "$rc" = 0 ]; then last=$d; else echo "$d $rc" >>"$work/writer$fan.failed"; fi
        n=$((n + 1))
    done
    echo "$last $n" >"$work/writer$fan.last"
}

reader() { # number
    local end=$(($(date +%s) + seconds)) n=0 out
    while [ "$(date +%s)" -lt "$end" ]; do
        out=$("$reader_tool" sensors --json 2>>"$work/reader$1.err")
        printf '%s\n' "$out" >>"$work/reader$1.json"
        n=$((n + 1))
    done
    echo "$n" >"$work/reader$1.count"
}

# --board and the state file: the board a file holds is used as it is, by
# name or without a name; another board is refused (status 2, one line),
# and a library user finds no hardware, with one line saying why.
board_option() {
    local f=$work/option.state rc err=$work/option.err
    reg5a() { od -An -t x1 -j $((80 + 0x5A)) -N 1 "$f" | tr -d ' '; }
    QUARN_SIM_STATE=$f "$reader_tool" --board w83627hf fan 1 --duty 100 >/dev/null ||
        { echo "FAIL: --board on a new state file"; return 1; }
    [ "$(reg5a)" = 64 ] || { echo "FAIL: the duty did not land: $(reg5a)"; return 1; }
    QUARN_SIM_STATE=$f "$reader_tool" --board w83627hf sensors >/dev/null ||
        { echo "FAIL: --board naming the file's board"; return 1; }
    [ "$(reg5a)" = 64 ] || { echo "FAIL: --board wiped the shared board: 0x5A is $(reg5a)"; return 1; }
    QUARN_SIM_STATE=$f "$reader_tool" sensors | grep -q W83627HF ||
        { echo "FAIL: without --board the file's board is not used"; return 1; }
    QUARN_SIM_STATE=$f "$reader_tool" --board it8712f sensors >/dev/null 2>"$err"
    rc=$?
    [ "$rc" = 2 ] || { echo "FAIL: another board: status $rc, wanted 2"; return 1; }
    [ "$(wc -l <"$err")" = 1 ] && grep -q 'holds the board "w83627hf"' "$err" ||
        { echo "FAIL: another board: $(cat "$err")"; return 1; }
    QUARN_SIM_STATE=$f QUARN_SIM_BOARD=it8712f "$reader_tool" sensors >/dev/null 2>"$err"
    [ $? != 0 ] && grep -q 'holds the board "w83627hf"' "$err" ||
        { echo "FAIL: a library user on another board: $(cat "$err")"; return 1; }
    [ "$(reg5a)" = 64 ] || { echo "FAIL: a refused board changed the file: $(reg5a)"; return 1; }
    echo "--board: the shared board kept, another board refused"
}
if [ "$mixed" = 0 ]; then
    board_option || exit 1
fi

# A native program that holds the Super I/O bus lock of the file (its tag in
# the lock word, its byte-range lock on the file): a Windows program sees it
# running and fails its command (never taking the lock over); once the
# native program is gone, the next Windows program takes the lock over.
held_by_native() {
    local f=$work/held.state rc
    "$reader_tool" sensors >/dev/null 2>&1 # builds the board in $state
    cp "$state" "$f"
    python3 - "$f" 60 >"$work/holder.out" <<'PY' &
import fcntl, mmap, os, struct, sys, time
fd = os.open(sys.argv[1], os.O_RDWR)
m = mmap.mmap(fd, 4096)
tag = 0x13572468
fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, (1 << 32) + tag)
m[2512:2516] = struct.pack("<I", tag)
m.flush()
print("holding", flush=True)
time.sleep(float(sys.argv[2]))
PY
    local holder=$!
    for _ in $(seq 50); do grep -q holding "$work/holder.out" && break; sleep 0.1; done
    QUARN_SIM_STATE="Z:${f//\//\\}" QUARN_SIM_BOARD=default timeout 60 wine "$writer_tool" \
        fan 1 --duty 144 >/dev/null 2>&1
    rc=$?
    [ "$rc" != 0 ] || { echo "FAIL: a Windows program took the bus of a running native program"; return 1; }
    [ "$(od -An -t u4 -j 2524 -N 4 "$f" | tr -d ' ')" = 0 ] ||
        { echo "FAIL: the lock of a running native program was taken over"; return 1; }
    kill "$holder"
    wait "$holder" 2>/dev/null
    QUARN_SIM_STATE="Z:${f//\//\\}" QUARN_SIM_BOARD=default timeout 60 wine "$writer_tool" \
        fan 1 --duty 144 >/dev/null 2>&1 ||
        { echo "FAIL: the lock of a native program that is gone was not taken over"; return 1; }
    [ "$(od -An -t u4 -j 2524 -N 4 "$f" | tr -d ' ')" = 1 ] ||
        { echo "FAIL: no take-over counted"; return 1; }
    echo "a running native holder kept, a gone one taken over"
}

# The board is built once before the loops start, by a reader.
"$reader_tool" sensors >/dev/null || { echo "FAIL: the first reading"; exit 1; }
if [ "$mixed" = 1 ]; then
    # The wrapper makes the build's Wine prefix; the writers then run in it
    # straight under wine, side by side (the wrapper's own screen would end
    # the prefix's other programs with each run). Its wineserver is this
    # test's own and ends with it.
    QUARN_SIM_STATE=$wine_state QUARN_SIM_BOARD=default "$wine_run" "$writer_tool" sensors \
        >/dev/null || { echo "FAIL: the first Windows reading"; exit 1; }
    export WINEPREFIX=${QUARN_WINEPREFIX:-$(cd "$(dirname "$wine_run")" && pwd)/wineprefix}
    export WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml="
    held_by_native || exit 1
fi
for fan in 1 2 3; do writer "$fan" & done
for r in 1 2 3 4 5; do reader "$r" & done
wait

fail=0
field() { # offset, type (u4, u8, x1)
    od -An -t "$2" -j "$1" -N "${2#?}" "$state" | tr -d ' '
}
interleaves=$(field 64 u8)
takeovers=$(( $(field 20 u4) + $(field $((2512 + 12)) u4) ))
echo "interleaved sequences: $interleaves, locks taken over: $takeovers"
[ "$interleaves" = 0 ] || { echo "FAIL: $interleaves chip sequences were entered by another program"; fail=1; }
[ "$takeovers" = 0 ] || { echo "FAIL: $takeovers locks were taken over from running programs"; fail=1; }

# Logical fan 1 drives output 0x03, fan 2 output 0x01, fan 3 output 0x11;
# the chip keeps the duty's top four bits.
regs=(0 3 1 17)
for fan in 1 2 3; do
    read -r last runs <"$work/writer$fan.last"
    failed=0
    [ -f "$work/writer$fan.failed" ] && failed=$(wc -l <"$work/writer$fan.failed")
    reg=$((16#$(field $((80 + regs[fan])) x1)))
    echo "fan $fan: $runs commands, $failed failed (each said so), last set $last, register 0x$(printf %02X "$reg")"
    if [ "$last" = none ]; then
        echo "FAIL: fan $fan: no duty command succeeded"
        fail=1
    elif [ $((reg >> 4)) != $((last >> 4)) ]; then
        echo "FAIL: fan $fan: the duty register holds 0x$(printf %02X "$reg"), its writer last set $last"
        fail=1
    fi
    if [ "$failed" -gt 0 ] && [ "$(wc -l <"$work/writer$fan.err")" -lt "$failed" ]; then
        echo "FAIL: fan $fan: a command failed without a line on standard error"
        fail=1
    fi
done

# Every reading of every sensor: turning fans above 500 rpm, temperatures
# and voltages where the board keeps them.
total=0
for r in 1 2 3 4 5; do total=$((total + $(cat "$work/reader$r.count"))); done
if ! cat "$work/reader"*.json | python3 -c '
import json, sys
bad = 0
n = 0
for line in sys.stdin:
    line = line.strip()
    if not line:
        continue
    n += 1
    try:
        d = json.loads(line)
    except ValueError:
        bad += 1
        print("not JSON:", line[:200])
        continue
    wrong = [f for f in d["fans"] if not f["rpm"] > 500]
    wrong += [t for t in d["temperatures"] if not 20 < t["celsius"] < 90]
    wrong += [v for v in d["voltages"] if not v["volts"] > 1.0]
    if wrong:
        bad += 1
        if bad <= 5:
            print("wrong reading:", wrong)
print("readings: %d sensor sweeps, %d with a wrong reading" % (n, bad))
sys.exit(1 if bad or n == 0 else 0)
'; then
    fail=1
fi
echo "reader runs: $total"
for r in 1 2 3 4 5; do
    if [ -s "$work/reader$r.err" ]; then
        echo "FAIL: reader $r wrote to standard error:"
        head -5 "$work/reader$r.err"
        fail=1
    fi
done
exit $fail
