#!/usr/bin/env bash
# tranqo serve and tranqo export on the command line: the exposition passes
# Prometheus's own checker, and bad listen addresses, bad intervals, a port
# in use and a board where every reading fails give their exit statuses.
# Usage: exporter_cli.sh TRANQO
set -u
. "$(dirname "$0")/exporter_lib.sh"
tranqo=$1
fail=0
dir=$(mktemp -d "${TMPDIR:-/tmp}/quarn-expcli.XXXXXX")
pid=""
trap 'stop_pid "$pid"; rm -rf "$dir"' EXIT
status() { # description, wanted status, command...
    local what=$1 want=$2 rc
    shift 2
    "$@" >"$dir/out" 2>"$dir/err"
    rc=$?
    [ "$rc" = "$want" ] || { echo "FAIL: $what: status $rc, wanted $want: $(cat "$dir/err")"; fail=1; }
}

status "export to standard output" 0 "$tranqo" --board it8705f export
if command -v promtool >/dev/null && ! promtool check metrics <"$dir/out" >"$dir/lint" 2>&1; then
    echo "FAIL: promtool: $(head -5 "$dir/lint")"; fail=1
fi
printf 'chip = none\n' >"$dir/nochip.board"
status "every reading failed" 1 "$tranqo" --board "$dir/nochip.board" export --textfile "$dir/t.prom"
grep -q '^tranqo_read_errors_total [1-9]' "$dir/t.prom" ||
    { echo "FAIL: the failed sweep's textfile does not count its errors"; fail=1; }
if grep -q ' -1$' "$dir/t.prom"; then echo "FAIL: -1 exported"; fail=1; fi

for bad in localhost:9754 127.0.0.1:99999 "::1:9754" "1.2.3.4:x"; do
    status "--listen $bad" 2 "$tranqo" serve --listen "$bad"
done
for bad in 0 -1 abc 4000; do
    status "--interval $bad" 2 "$tranqo" serve --interval "$bad"
done

# A port in use: status 1 with the reason.
"$tranqo" serve --listen 127.0.0.1:0 >"$dir/serve.out" 2>&1 &
pid=$!
target=$(serving_target "$dir/serve.out")
[ -n "$target" ] || { echo "FAIL: serve did not start: $(cat "$dir/serve.out")"; exit 1; }
status "port in use" 1 "$tranqo" serve --listen "$target"
grep -q "cannot listen on $target" "$dir/err" || { echo "FAIL: port in use said: $(cat "$dir/err")"; fail=1; }
# SIGTERM ends the server with status 0.
kill -TERM "$pid"
wait "$pid"
rc=$?
pid=""
[ "$rc" = 0 ] || { echo "FAIL: serve ended with status $rc on SIGTERM"; fail=1; }

if [ $fail = 0 ]; then echo "exporter command line: all checks passed"; fi
exit $fail
