#!/usr/bin/env bash
# Runs a Windows test program under Wine in the build folder's own prefix.
# The prefix is created on first use; concurrent CTest jobs wait for it.
set -u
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
wine "$@"
rc=$?
exit $rc
