#!/usr/bin/env bash
# Runs a Windows test program under Wine in the build folder's own prefix.
# The prefix is created on first use; concurrent CTest jobs wait for it.
set -u
# Window tests need a display: without one, each program gets a virtual
# screen of its own for its run.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    QUARN_OWN_SCREEN=1 exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
: "${QUARN_WINEPREFIX:=$here/wineprefix}"
export WINEPREFIX="$QUARN_WINEPREFIX"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32
(
    flock 9
    if [ ! -f "$WINEPREFIX/.quarn-xp" ]; then
        wineboot -i >/dev/null 2>&1
        # The suite's home platform: the programs see Windows XP.
        wine reg add 'HKCU\Software\Wine' /v Version /d winxp /f >/dev/null 2>&1
        wineserver -w
        touch "$WINEPREFIX/.quarn-xp"
    fi
) 9>"$here/.wineprefix.lock"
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
# A virtual screen ends with this run: the prefix's Wine processes end with
# it, before the next program starts on another screen.
[ -n "${QUARN_OWN_SCREEN:-}" ] && wineserver -k >/dev/null 2>&1
exit $rc
