#!/usr/bin/env bash
# `tranqo.exe serve` under Wine answers a native scrape as the native one
# does (Winsock under Wine, curl on the host), and Ctrl+C (SIGINT, which
# Wine hands to the program as a console Ctrl+C) ends it cleanly. Loopback
# only, bounded in time; the server is stopped at the end.
# Usage: serve_wine.sh TRANQO_EXE WINE_RUN
set -u
. "$(dirname "$0")/exporter_lib.sh"
exe=$1
wine_run=$2
fail=0
dir=$(mktemp -d "${TMPDIR:-/tmp}/quarn-wserve.XXXXXX")
pid=""
stop() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    rm -rf "$dir"
}
trap stop EXIT
# The build folder's prefix, made ready by its runner.
"$wine_run" "$exe" --version >/dev/null 2>&1
export WINEPREFIX="${QUARN_WINEPREFIX:-$(cd "$(dirname "$wine_run")" && pwd)/wineprefix}"
export WINEDEBUG=-all WINEARCH=win32
port=$(free_port)
wine "$exe" --board it8712f serve --listen "127.0.0.1:$port" --interval 1 >"$dir/serve.out" 2>&1 &
pid=$!
out=""
for _ in $(seq 300); do
    out=$(curl -sf -m 2 "http://127.0.0.1:$port/metrics") && break
    sleep 0.1
done
has "board info" '^tranqo_board_info\{.*chip="IT8712F".*simulated="true".*\} 1$'
has "fan speeds" '^tranqo_fan_rpm\{index="1",label="[^"]+"\} [1-9][0-9]+$'
has "temperatures" '^tranqo_temperature_celsius\{index="1",label="[^"]+"\} [0-9.]+$'
has "voltages" '^tranqo_voltage_volts\{index="1",label="[^"]+"\} [0-9.]+$'
has "read errors" '^tranqo_read_errors_total 0$'
if command -v promtool >/dev/null && ! promtool check metrics <<<"$out" >/dev/null 2>&1; then
    echo "FAIL: promtool: $(promtool check metrics <<<"$out" 2>&1 | head -5)"; fail=1
fi
code=$(curl -s -o /dev/null -w '%{http_code}' -m 2 "http://127.0.0.1:$port/")
[ "$code" = 404 ] || { echo "FAIL: / answered $code, wanted 404"; fail=1; }

# Ctrl+C: the program ends by itself, with status 0.
kill -INT "$pid"
ended=""
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || { ended=1; break; }
    sleep 0.1
done
if [ -z "$ended" ]; then
    echo "FAIL: Ctrl+C did not end tranqo.exe serve within 10 s"; fail=1
else
    wait "$pid"
    rc=$?
    pid=""
    [ "$rc" = 0 ] || { echo "FAIL: tranqo.exe serve ended with status $rc after Ctrl+C"; fail=1; }
fi

if [ $fail = 0 ]; then echo "Wine serve: all checks passed"; else cat "$dir/serve.out"; fi
exit $fail
