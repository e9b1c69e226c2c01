#!/usr/bin/env bash
# Watches the fans, temperatures and voltages of the embedded default board
# (or the board that QUARN_SIM_BOARD names), one line a second until Ctrl+C;
# builds the tool first when needed. Arguments go to "tranqo watch".
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -x build/native/bin/tranqo ]; then
    cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build/native -j "$(nproc)" --target tranqo >/dev/null
fi
exec build/native/bin/tranqo watch "$@"
