#!/usr/bin/env bash
# own-screen.sh COMMAND [ARG...]: runs COMMAND on a virtual screen of its own
# (Xvfb, 1024x768, 24 bits), whatever DISPLAY says, and ends the screen with
# it. The X server picks a free display number itself and reports it once it
# accepts clients, so any number of these may start at the same moment.
# Exits with COMMAND's status; 125 when no screen could be had.
set -u
command -v Xvfb >/dev/null || {
    echo "own-screen.sh: Xvfb is missing (Debian: xvfb)" >&2
    exit 125
}
[ $# -gt 0 ] || {
    echo "usage: own-screen.sh COMMAND [ARG...]" >&2
    exit 2
}
ready=$(mktemp "${TMPDIR:-/tmp}/quarn-screen.XXXXXX") || exit 125
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 3>"$ready" >/dev/null 2>&1 &
server=$!
cleanup() {
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    rm -f "$ready"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
# The number comes with a line end once the server listens.
number=""
for _ in $(seq 1 300); do
    kill -0 "$server" 2>/dev/null || break
    if grep -q '^[0-9][0-9]*$' "$ready" 2>/dev/null; then
        number=$(head -1 "$ready")
        break
    fi
    sleep 0.1
done
if [ -z "$number" ]; then
    echo "own-screen.sh: the virtual screen did not start" >&2
    exit 125
fi
export DISPLAY=":$number"
unset XAUTHORITY
"$@"
