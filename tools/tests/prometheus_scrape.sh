#!/usr/bin/env bash
# A real Prometheus scrapes `tranqo serve` on a simulated board whose CPU
# heats from its eighth second on, with a fan that stands still and a
# temperature input that fails: the series carry the board's labels, the
# temperature climbs as scripted, the stopped fan reads 0, the failed
# reading is absent and counted. Loopback only, bounded in time; both
# servers are stopped at the end.
# Usage: prometheus_scrape.sh TRANQO SOURCE_DIR
set -u
. "$(dirname "$0")/exporter_lib.sh"
tranqo=$1
src=$2
fail=0
prometheus=$(command -v prometheus) || { echo "prometheus_scrape: no prometheus (Debian package prometheus)"; exit 1; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/quarn-prom.XXXXXX")
pids=()
stop() {
    for p in "${pids[@]}"; do stop_pid "$p"; done
    rm -rf "$dir"
}
trap stop EXIT

# The board: the default one, CPU (temperature 2) climbing to 85 °C from
# 8 s on, the fan on input 1 (labelled SYSFan) absent.
cp "$src/sim/boards/default.board" "$dir/climb.board"
printf 'temp2.events = 8:85:10\nfan1.present = 0\n' >>"$dir/climb.board"
# The database: PWRTemp read from an input this chip does not have.
python3 - "$src/environment/QuarnEnv.ini" "$dir/QuarnEnv.ini" <<'PY'
import sys
s = open(sys.argv[1], newline='').read()
i = s.index('[865PE-NEO]'); j = s.index('Temp3Pin = VTIN', i)
s = s[:j] + 'Temp3Pin = VTIN3' + s[j + len('Temp3Pin = VTIN'):]
open(sys.argv[2], 'w', newline='').write(s)
PY

"$tranqo" --board "$dir/climb.board" --database "$dir/QuarnEnv.ini" serve \
    --listen 127.0.0.1:0 --interval 1 >"$dir/serve.out" 2>&1 &
pids+=($!)
target=$(serving_target "$dir/serve.out")
[ -n "$target" ] || { echo "FAIL: tranqo serve did not start: $(cat "$dir/serve.out")"; exit 1; }

pport=$(free_port)
cat >"$dir/prometheus.yml" <<YML
global:
  scrape_interval: 1s
  evaluation_interval: 1s
scrape_configs:
  - job_name: tranqo
    static_configs:
      - targets: ['$target']
YML
"$prometheus" --config.file="$dir/prometheus.yml" --storage.tsdb.path="$dir/data" \
    --web.listen-address="127.0.0.1:$pport" --log.level=warn >"$dir/prometheus.out" 2>&1 &
pids+=($!)
api="http://127.0.0.1:$pport/api/v1"
for _ in $(seq 150); do
    curl -sf -m 2 "http://127.0.0.1:$pport/-/ready" >/dev/null && break
    sleep 0.2
done

query() { # PromQL -> the JSON result list
    curl -sf -m 5 --data-urlencode "query=$1" "$api/query" |
        python3 -c 'import json,sys; print(json.dumps(json.load(sys.stdin)["data"]["result"]))'
}
check() { # description, PromQL, python expression over r (the result list)
    local r
    r=$(query "$2")
    if ! python3 -c "import json,sys; r=json.loads(sys.argv[1]); sys.exit(0 if ($3) else 1)" "${r:-null}" 2>/dev/null; then
        echo "FAIL: $1: $2 gave ${r:-nothing}"
        fail=1
    fi
}

# Wait (at most 40 s) for the climb to show, sampling the CPU temperature.
first=""
for _ in $(seq 80); do
    v=$(query 'tranqo_temperature_celsius{label="CPUTemp"}' |
        python3 -c 'import json,sys; r=json.load(sys.stdin); print(r[0]["value"][1] if r else "")')
    [ -z "$first" ] && first=$v
    if [ -n "$v" ] && python3 -c "import sys; sys.exit(0 if float('$v') >= 75 else 1)"; then break; fi
    sleep 0.5
done
echo "CPU temperature: first scraped $first, then $v"

check "the target is up" 'up{job="tranqo"}' 'len(r) == 1 and r[0]["value"][1] == "1"'
check "board labels" 'tranqo_board_info' \
    'len(r) == 1 and r[0]["metric"]["board"] == "865PE-NEO" and r[0]["metric"]["chip"] == "W83627THF" and r[0]["metric"]["bios_version"] == "R1.05" and r[0]["metric"]["simulated"] == "true"'
check "the temperature climbed as scripted" 'max_over_time(tranqo_temperature_celsius{label="CPUTemp"}[5m]) - min_over_time(tranqo_temperature_celsius{label="CPUTemp"}[5m])' \
    'len(r) == 1 and float(r[0]["value"][1]) >= 15'
check "it climbed to the scripted heat" 'tranqo_temperature_celsius{label="CPUTemp"}' \
    'len(r) == 1 and 75 <= float(r[0]["value"][1]) <= 95'
check "a stopped fan reads 0" 'tranqo_fan_rpm{label="SYSFan"}' \
    'len(r) == 1 and r[0]["value"][1] == "0"'
check "a turning fan reads its speed" 'tranqo_fan_rpm{label="CPUFan"}' \
    'len(r) == 1 and float(r[0]["value"][1]) > 1000'
check "the failed reading is absent" 'tranqo_temperature_celsius{label="PWRTemp"}' 'r == []'
check "its limit is not" 'tranqo_temperature_high_celsius{label="PWRTemp"}' 'len(r) == 1'
check "the failed reading is counted" 'tranqo_read_errors_total' \
    'len(r) == 1 and float(r[0]["value"][1]) >= 2'
check "no -1 anywhere" '{job="tranqo"} == -1' 'r == []'
check "the voltages with their limits" 'count(tranqo_voltage_volts) + count(tranqo_voltage_high_volts)' \
    'len(r) == 1 and float(r[0]["value"][1]) >= 12'
check "sweeps bounded by the interval" 'increase(tranqo_sweeps_total[10s])' \
    'len(r) == 1 and float(r[0]["value"][1]) <= 12'

if [ $fail = 0 ]; then echo "prometheus: all checks passed"; else
    echo "--- tranqo serve:"; cat "$dir/serve.out"; echo "--- prometheus:"; tail -20 "$dir/prometheus.out"
fi
exit $fail
