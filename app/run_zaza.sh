#!/usr/bin/env bash
# Installs the suite into a Wine prefix of its own and starts Zaza.exe on
# the default simulated board (or the board QUARN_SIM_BOARD names).
#   app/run_zaza.sh [BUILD_DIR]     BUILD_DIR: a Windows build (default build/win32)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=${1:-$repo/build/win32}
prefix=$build/zaza-prefix
bash "$here/install.sh" "$prefix" "$build"

export WINEPREFIX=$prefix
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
export QUARN_SIM_BOARD=${QUARN_SIM_BOARD:-default}
cd "$prefix/drive_c/Program Files/Velto/Zaza"
exec wine Zaza.exe
