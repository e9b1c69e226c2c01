#!/usr/bin/env bash
# Runs the monitor on the embedded default board (or the board that
# QUARN_SIM_BOARD names), building it first when needed.
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -x build/native/bin/tranqo ]; then
    cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build/native -j "$(nproc)" --target tranqo >/dev/null
fi
exec build/native/bin/tranqo detect "$@"
