#!/usr/bin/env bash
# `tranqo export --textfile` into the folder of the node exporter's textfile
# collector: the metrics appear in its output with no textfile scrape
# error, and a second export replaces the first whole. Loopback only,
# bounded in time; the node exporter is stopped at the end.
# Usage: node_exporter_textfile.sh TRANQO
set -u
. "$(dirname "$0")/exporter_lib.sh"
tranqo=$1
fail=0
exporter=$(command -v prometheus-node-exporter) ||
    { echo "node_exporter_textfile: no prometheus-node-exporter (Debian package)"; exit 1; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/quarn-node.XXXXXX")
pid=""
stop() {
    stop_pid "$pid"
    rm -rf "$dir"
}
trap stop EXIT
mkdir "$dir/textfile"
"$tranqo" --board it8712f export --textfile "$dir/textfile/tranqo.prom" ||
    { echo "FAIL: export: status $?"; fail=1; }
port=$(free_port)
"$exporter" --web.listen-address="127.0.0.1:$port" --collector.disable-defaults \
    --collector.textfile --collector.textfile.directory="$dir/textfile" >"$dir/node.out" 2>&1 &
pid=$!
out=""
for _ in $(seq 100); do
    out=$(curl -sf -m 2 "http://127.0.0.1:$port/metrics") && break
    sleep 0.1
done
has "no textfile scrape error" '^node_textfile_scrape_error 0$'
has "board info" '^tranqo_board_info\{.*chip="IT8712F".*simulated="true".*\} 1$'
has "fan speeds" '^tranqo_fan_rpm\{index="1",label="[^"]+"\} [1-9][0-9]+$'
has "temperatures" '^tranqo_temperature_celsius\{index="1",label="[^"]+"\} [0-9.]+$'
has "voltages with limits" '^tranqo_voltage_high_volts\{index="1",label="[^"]+"\} [0-9.]+$'
has "read errors" '^tranqo_read_errors_total 0$'
has "the file's time" 'node_textfile_mtime_seconds\{file="[^"]*tranqo.prom"\}'

# Again on another board: the collector sees the new file, never a part.
"$tranqo" --board w83627hf export --textfile "$dir/textfile/tranqo.prom" ||
    { echo "FAIL: second export: status $?"; fail=1; }
out=$(curl -sf -m 2 "http://127.0.0.1:$port/metrics")
has "replaced" '^tranqo_board_info\{.*chip="W83627HF".*\} 1$'
has "still no error" '^node_textfile_scrape_error 0$'
if ls "$dir/textfile" | grep -qv '^tranqo.prom$'; then
    echo "FAIL: left behind: $(ls "$dir/textfile")"; fail=1
fi
# A folder that is not there: status 1 and the reason.
err=$("$tranqo" export --textfile "$dir/none/tranqo.prom" 2>&1 >/dev/null)
rc=$?
if [ "$rc" != 1 ] || ! grep -q "the textfile was not written" <<<"$err"; then
    echo "FAIL: unwritable textfile: status $rc: $err"; fail=1
fi

if [ $fail = 0 ]; then echo "node exporter: all checks passed"; else cat "$dir/node.out"; fi
exit $fail
