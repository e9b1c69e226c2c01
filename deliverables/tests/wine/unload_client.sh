#!/usr/bin/env bash
# QuarnA.dll unloaded, or its process ended, by a program of its own while
# smart fan workers run, under Wine on the default simulated board shared
# through a state file. One case per run:
#   unload_client.sh CASE CLIENT_EXE WORK_DIR
# CASE is free-0, free-100, free-1000, free-3000, free-after-log,
# free-then-exit (the process ends right after FreeLibrary),
# free-then-exit-busy (the same while the program holds the bus's named
# mutex, so that the workers cannot write their top steps first), free-then-hwa
# (smart mode left, FreeLibrary, then QuarnHwA.dll loaded again at once on
# other boards) or exit.
# Each case must end within 5 s of its FreeLibrary (or of the process's
# end) and leave fans 1 and 2 at their top steps, as a second process reads
# them from the board.
set -u
case_name=$1
client=$2
root=$3

if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi

fail() {
    echo "FAIL [$case_name]: $*" >&2
    exit 1
}

# shellcheck source=/dev/null
. "$(dirname "$0")/../../../cmake/wine-prefix.sh"

# The programs see Windows XP, the suite's home platform.
as_xp() { wine reg add 'HKCU\Software\Wine' /v Version /d winxp /f >/dev/null 2>&1; }
template=$root/template
wine_template "$root" as_xp || fail "cannot make the Wine prefix"

work=$root/$case_name
rm -rf "$work"
mkdir -p "$work"
wine_copy_prefix "$template" "$work/prefix" || fail "cannot copy the Wine prefix"
export WINEPREFIX=$work/prefix
trap 'wineserver -k >/dev/null 2>&1; rm -rf "$work/prefix"' EXIT

winpath() { echo "Z:${1//\//\\}"; }
export QUARN_SIM_BOARD=default
export QUARN_SIM_STATE=$(winpath "$work/board.state")
export QUARN_MSGBOX_LOG=$(winpath "$work/messages.log")

client() { # the client's output without carriage returns, and its status
    local out rc
    out=$(timeout 60 wine "$client" "$@")
    rc=$?
    [ -z "$out" ] || printf '%s\n' "${out//$'\r'/}"
    return $rc
}

# The registers that the top steps (0xE0 and 0xC0) give on this chip.
client set 224 192 || fail "cannot set the fans"
top=$(client read) || fail "cannot read the board"
client set 16 16 || fail "cannot set the fans"
low=$(client read)
[ "$top" != "$low" ] || fail "the top steps and a low duty read alike: $top"
echo "top steps: $(echo $top)"

started=$(date +%s%3N)
case $case_name in
free-after-log | free-then-exit | free-then-exit-busy | free-then-hwa) client "$case_name" ;;
free-*) client free "${case_name#free-}" ;;
exit) client exit "$(winpath "$work/exit-at")" ;;
*) fail "no such case" ;;
esac
rc=$?
ended=$(date +%s%3N)
[ $rc -eq 0 ] || fail "the client ended with $rc after $((ended - started)) ms"
case $case_name in
free-then-exit*)
    # The client's own start and its 500 ms in smart mode, then an end
    # within 5 s.
    [ $((ended - started)) -lt 8000 ] || fail "the process took $((ended - started)) ms in all"
    ;;
esac
if [ "$case_name" = exit ]; then
    [ -s "$work/exit-at" ] || fail "the client did not reach its end"
    at=$(tr -d '\r\n' <"$work/exit-at")
    echo "the process took $((ended - at)) ms to end"
    [ $((ended - at)) -lt 5000 ] || fail "the process took $((ended - at)) ms to end"
fi

now=$(client read) || fail "cannot read the board"
[ "$now" == "$top" ] || fail "fans not at their top steps: [$(echo $now)], expected [$(echo $top)]"
echo "PASS [$case_name]: fans at their top steps ($(echo $now))"
