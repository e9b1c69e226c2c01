#!/usr/bin/env bash
# The scrape benchmark: one `tranqo serve` on a simulated board shared
# through a state file (so its bus locks are the system-wide ones another
# program would also take): 1,000 scrapes as fast as they come with the
# default 5 s interval, then 1,000 scrapes 5 ms apart with a 0.1 s interval
# (about 60 intervals). Prints the figures; stops the server at the end.
# Usage: scrape_bench.sh TRANQO SCRAPE_BENCH [N]
set -u
. "$(dirname "$0")/../../tests/exporter_lib.sh"
tranqo=$1
bench=$2
n=${3:-1000}
dir=$(mktemp -d "${TMPDIR:-/tmp}/quarn-bench.XXXXXX")
pid=""
stop() {
    stop_pid "$pid"
    rm -rf "$dir"
}
trap stop EXIT
for run in "5 0" "0.1 5"; do
    set -- $run
    interval=$1 pace=$2
    QUARN_SIM_STATE="$dir/board.state" "$tranqo" serve --listen 127.0.0.1:0 \
        --interval "$interval" >"$dir/serve.out" 2>&1 &
    pid=$!
    target=$(serving_target "$dir/serve.out")
    [ -n "$target" ] || { echo "serve did not start: $(cat "$dir/serve.out")"; exit 1; }
    echo "--- interval $interval s, scrapes ${pace} ms apart"
    "$bench" "$target" "$n" "$pace"
    kill -TERM "$pid"
    wait "$pid"
    pid=""
done
