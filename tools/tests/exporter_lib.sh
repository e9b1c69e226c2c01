# Shared pieces of the exporter's scripts (sourced, never run).

# A TCP port of the loopback that is free now.
free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# The ADDR:PORT a `tranqo serve` started with output to FILE says it serves
# on, once it does (at most 10 s); empty when it never did.
serving_target() {
    local target=""
    for _ in $(seq 100); do
        target=$(sed -n 's|.*serving http://\([^/]*\)/metrics.*|\1|p' "$1")
        [ -n "$target" ] && break
        sleep 0.1
    done
    printf '%s' "$target"
}

# Ends the process PID that this script started: SIGTERM, at most 5 s to go,
# then SIGKILL.
stop_pid() {
    local p=$1
    [ -n "$p" ] || return 0
    kill -TERM "$p" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$p" 2>/dev/null
    wait "$p" 2>/dev/null
}

# has DESCRIPTION REGEX: a line of $out matches, or the check fails.
has() {
    if ! grep -Eq -- "$2" <<<"$out"; then echo "FAIL: $1: no line matching $2"; fail=1; fi
}
