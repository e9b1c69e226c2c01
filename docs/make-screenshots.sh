#!/usr/bin/env bash
# Screenshots of Zaza's main window, one per page (monitor, voltages, fan
# control, options, information), cropped to the window, taken under Wine
# and Xvfb on the default simulated board:
#   docs/make-screenshots.sh [FOLDER [BUILD_DIR]]
# FOLDER: where the pictures zaza-page-0.png ... zaza-page-4.png go (default
# docs/, the pictures the README shows); BUILD_DIR: a Windows build with Zaza
# and the scenario helper (default build/win32).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
folder=${1:-$here}
build=$(cd "${2:-$repo/build/win32}" && pwd)
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
[ -f "$build/bin/ZazaWineHelper.exe" ] ||
    { echo "make-screenshots: build the Windows flavour first ($build)" >&2; exit 1; }
ZAZA_SHOTS_DIR=$folder bash "$repo/app/tests/wine/zaza_scenario.sh" screenshots "$build" \
    "$build/app/zaza-scenarios"
