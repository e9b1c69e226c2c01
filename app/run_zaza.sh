#!/usr/bin/env bash
# Installs the suite into a Wine prefix of its own and starts Zaza.exe on
# the default simulated board (or the board QUARN_SIM_BOARD names).
#   app/run_zaza.sh [BUILD_DIR]     BUILD_DIR: a Windows build (default build/win32)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=$(cd "${1:-$repo/build/win32}" && pwd)
prefix=$build/zaza-prefix
# Installed once: a later start reuses the prefix until the build changed
# one of the files it lays out.
marker=$prefix/.quarn-installed
if [ ! -f "$marker" ] ||
    [ -n "$(find "$build/bin" "$build/app/assets/Pics" -maxdepth 1 -type f -newer "$marker" \
        \( -name '*.exe' -o -name '*.dll' -o -name '*.ini' -o -name '*.inf' -o -path '*/Pics/*' \) \
        -print -quit)" ]; then
    # The simulated board needs no driver: do not wait long for its installer.
    ZAZA_DRVSETUP_TIMEOUT=${ZAZA_DRVSETUP_TIMEOUT:-10} bash "$here/install.sh" "$prefix" "$build"
    touch "$marker"
fi

export WINEPREFIX=$prefix
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
export QUARN_SIM_BOARD=${QUARN_SIM_BOARD:-default}
cd "$prefix/drive_c/Program Files/Velto/Zaza"
exec wine Zaza.exe
