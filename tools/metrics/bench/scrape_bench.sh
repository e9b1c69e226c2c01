#!/usr/bin/env bash
# The scrape benchmark: one `tranqo serve` on a simulated board shared
# through a state file (so its bus locks are the system-wide ones another
# program would also take): 1,000 scrapes as fast as they come with the
# default 5 s interval, then 1,000 scrapes 5 ms apart with a 0.1 s interval
# (about 60 intervals). Prints the figures; stops the server at the end.
# Usage: scrape_bench.sh TRANQO SCRAPE_BENCH [N]
set -u
tranqo=$1
bench=$2
n=${3:-1000}
dir=$(mktemp -d "${TMPDIR:-/tmp}/quarn-bench.XXXXXX")
pid=""
stop() {
    [ -n "$pid" ] && { kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
    rm -rf "$dir"
}
trap stop EXIT
for run in "5 0" "0.1 5"; do
    set -- $run
    interval=$1 pace=$2
    QUARN_SIM_STATE="$dir/board.state" "$tranqo" serve --listen 127.0.0.1:0 \
        --interval "$interval" >"$dir/serve.out" 2>&1 &
    pid=$!
    target=""
    for _ in $(seq 100); do
        target=$(sed -n 's|.*serving http://\([^/]*\)/metrics.*|\1|p' "$dir/serve.out")
        [ -n "$target" ] && break
        sleep 0.1
    done
    [ -n "$target" ] || { echo "serve did not start: $(cat "$dir/serve.out")"; exit 1; }
    echo "--- interval $interval s, scrapes ${pace} ms apart"
    "$bench" "$target" "$n" "$pace"
    kill -TERM "$pid"
    wait "$pid"
    pid=""
done
