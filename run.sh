#!/usr/bin/env bash
# Runs the suite on the embedded default simulated board (or the board that
# QUARN_SIM_BOARD names). With a display, the window program Zaza.exe starts
# under Wine, installed once into a Wine prefix of its own
# (build/win32/zaza-prefix); without one, "tranqo watch" prints one line of
# readings a second until Ctrl+C. Installs the packages its path needs
# (tools/install-packages.sh) and builds what it needs first, showing the
# build's progress (JOBS sets the parallel build jobs). Arguments go to
# "tranqo watch".
set -euo pipefail
cd "$(dirname "$0")"
board=${QUARN_SIM_BOARD:-default}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

if [ -n "${DISPLAY:-}" ]; then
    tools/install-packages.sh windows
    echo "run.sh: building the Windows programs (build/win32)"
    cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build/win32 -j "$jobs" --target Zaza ZazaGuardian drvsetup QuarnA QuarnHwA \
        QuarnEnvA
    echo "run.sh: starting Zaza.exe under Wine on the simulated board $board"
    exec app/run_zaza.sh "$PWD/build/win32"
fi

tools/install-packages.sh native
echo "run.sh: building tranqo (build/native)"
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j "$jobs" --target tranqo
echo "run.sh: no display: tranqo watch on the simulated board $board (Ctrl+C ends)"
exec build/native/bin/tranqo watch "$@"
