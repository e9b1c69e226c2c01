#!/usr/bin/env bash
# Lays the suite out in a Wine prefix, as its setup does on Windows:
#   C:\Program Files\Velto\Common  QuarnHwA.dll, QuarnEnvA.dll, QuarnA.dll, QuarnEnv.ini
#   C:\Program Files\Velto\Zaza    Zaza.exe, ZazaGuardian.exe, its Pics folder, drvsetup.exe,
#                                  PortexII.inf
# then runs drvsetup.exe with the common folder (it puts the folder on the
# system Path and installs the driver). The prefix is created when missing
# (32-bit, reporting Windows XP).
#
#   app/install.sh PREFIX [BUILD_DIR]     BUILD_DIR: a Windows build (default build/win32)
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 PREFIX [BUILD_DIR]" >&2; exit 2; }
prefix=$1
build=${2:-$repo/build/win32}
bin=$build/bin
pics=$build/app/assets/Pics

for f in QuarnHwA.dll QuarnEnvA.dll QuarnA.dll QuarnEnv.ini Zaza.exe ZazaGuardian.exe drvsetup.exe \
    PortexII.inf; do
    [ -f "$bin/$f" ] || { echo "install: $bin/$f is missing (build the Windows flavour first)" >&2; exit 1; }
done
[ -d "$pics" ] || { echo "install: $pics is missing" >&2; exit 1; }

export WINEPREFIX=$prefix
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$prefix" || exit 1
    wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine' /v Version /d winxp /f >/dev/null 2>&1
    wineserver -w
fi

program_files="$prefix/drive_c/Program Files"
common="$program_files/Velto/Common"
program="$program_files/Velto/Zaza"
mkdir -p "$common" "$program/Pics" || exit 1
for f in QuarnHwA.dll QuarnEnvA.dll QuarnA.dll QuarnEnv.ini; do
    cp -f "$bin/$f" "$common/" || exit 1
done
for f in Zaza.exe ZazaGuardian.exe drvsetup.exe PortexII.inf; do
    cp -f "$bin/$f" "$program/" || exit 1
done
cp -f "$pics"/* "$program/Pics/" || exit 1

# drvsetup takes its whole command line as the folder: the words are passed
# one by one so that Wine joins them without quotes. Its messages are kept
# (a driver that cannot be installed under Wine is not an error here: the
# simulated board stands for it).
messages=$prefix/drvsetup-messages.log
: >"$messages"
# The driver step is bounded: under Wine the system's device installer may
# never return for the shipped description file (the Path entry is written
# before it).
limit=${ZAZA_DRVSETUP_TIMEOUT:-30}
QUARN_MSGBOX_LOG="Z:${messages//\//\\}" timeout "$limit" \
    wine "$program/drvsetup.exe" 'C:\Program' 'Files\Velto\Common'
rc=$?
if [ "$rc" -eq 124 ]; then
    echo "install: drvsetup did not end within $limit s and was stopped" >&2
elif [ "$rc" -ne 0 ]; then
    echo "install: drvsetup ended with status $rc" >&2
fi
wineserver -w
if [ -s "$messages" ]; then
    sed 's/^/install: drvsetup: /' "$messages" >&2
fi
echo "installed into $prefix"
