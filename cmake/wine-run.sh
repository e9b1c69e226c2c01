#!/usr/bin/env bash
# Runs a Windows program under Wine: the test programs and the build's own
# generators.
#
# Programs in one Wine prefix share its wineserver and with it every named
# object, the bus mutexes among them, as programs on one Windows machine do;
# some tests hold a bus on purpose. So each run takes a prefix that no other
# run holds: the first free one of the build folder's pool (wineprefix-0,
# wineprefix-1, ...), made on first use from a bare Windows XP prefix. As many
# programs run side by side as CTest starts, each with a wineserver of its
# own. QUARN_WINEPREFIX names a prefix of the caller's own instead (a test
# that keeps its programs out of the pool, such as the command-line tool's);
# that one is not held, and its programs run one after another.
#
# Each run gets a virtual screen of its own (cmake/own-screen.sh) when Xvfb
# is there, even with a display: window tests side by side on one screen
# would take each other's focus and input.
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${QUARN_OWN_SCREEN:-}" ] && command -v Xvfb >/dev/null; then
    QUARN_OWN_SCREEN=1 exec bash "$here/own-screen.sh" bash "$0" "$@"
fi
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32

# make_prefix DIR: DIR becomes a copy of the bare prefix (made once).
make_prefix() {
    local dir=$1 bare=$here/wineprefix-bare
    (
        flock 8
        if [ ! -f "$bare/.quarn-xp" ]; then
            rm -rf "$bare"
            WINEPREFIX=$bare wineboot -i >/dev/null 2>&1
            # The suite's home platform: the programs see Windows XP.
            WINEPREFIX=$bare wine reg add 'HKCU\Software\Wine' /v Version /d winxp /f >/dev/null 2>&1
            WINEPREFIX=$bare wineserver -w
            touch "$bare/.quarn-xp"
        fi
    ) 8>"$here/.wineprefix-bare.lock"
    rm -rf "$dir.new"
    cp -a "$here/wineprefix-bare" "$dir.new" && rm -rf "$dir" && mv "$dir.new" "$dir"
}

if [ -n "${QUARN_WINEPREFIX:-}" ]; then
    export WINEPREFIX="$QUARN_WINEPREFIX"
    (
        flock 8
        [ -f "$WINEPREFIX/.quarn-xp" ] || make_prefix "$WINEPREFIX"
    ) 8>"$WINEPREFIX.lock"
else
    # The first pool prefix no other run holds. The lock stays held by this
    # script and by the Wine processes it starts (the wineserver among them)
    # until the last of them is gone.
    slot=0
    while :; do
        exec 9>"$here/.wineprefix-$slot.lock"
        flock -n 9 && break
        exec 9>&-
        slot=$((slot + 1))
    done
    export WINEPREFIX="$here/wineprefix-$slot"
    [ -f "$WINEPREFIX/.quarn-xp" ] || make_prefix "$WINEPREFIX"
fi
[ -f "$WINEPREFIX/.quarn-xp" ] || {
    echo "wine-run.sh: cannot make the Wine prefix $WINEPREFIX" >&2
    exit 1
}

# A test program never waits for a click: the message boxes the libraries
# show go to a file of this run's and are printed after it.
boxes=""
if [ -z "${QUARN_MSGBOX_LOG:-}" ]; then
    boxes=$(mktemp "${TMPDIR:-/tmp}/quarn-boxes.XXXXXX")
    export QUARN_MSGBOX_LOG="Z:${boxes//\//\\}"
fi
wine "$@"
rc=$?
if [ -n "$boxes" ]; then
    [ -s "$boxes" ] && { echo "Message boxes of this run:"; cat "$boxes"; }
    rm -f "$boxes"
fi
# The prefix's Wine processes end with this run (its screen ends too), so
# the prefix is free for the next program at once.
wineserver -k >/dev/null 2>&1
exit $rc
