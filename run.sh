#!/usr/bin/env bash
# Runs the suite on the embedded default simulated board (or the board that
# QUARN_SIM_BOARD names). With a display, the window program Zaza.exe starts
# under Wine, installed into a Wine prefix of its own (build/win32/zaza-prefix);
# without one, "tranqo watch" prints one line of readings a second until
# Ctrl+C. Builds what it needs first. Arguments go to "tranqo watch".
set -euo pipefail
cd "$(dirname "$0")"

if [ -n "${DISPLAY:-}" ] && command -v wine >/dev/null; then
    if [ ! -f build/win32/bin/Zaza.exe ]; then
        cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake \
            -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build build/win32 -j "$(nproc)" >/dev/null
    fi
    exec app/run_zaza.sh "$PWD/build/win32"
fi

if [ ! -x build/native/bin/tranqo ]; then
    cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build/native -j "$(nproc)" --target tranqo >/dev/null
fi
exec build/native/bin/tranqo watch "$@"
