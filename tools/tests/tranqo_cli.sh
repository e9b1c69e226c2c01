#!/usr/bin/env bash
# The command-line tool end to end on every built-in board: JSON that
# parses and carries the documented keys, and clear failures with status 2.
# Usage: tranqo_cli.sh TRANQO [RUNNER]   (RUNNER: e.g. the Wine wrapper)
set -u
tranqo=$1
runner=${2:-}
fail=0
run() { $runner "$tranqo" "$@"; }
check() { # description, expected status, command...
    local what=$1 want=$2
    shift 2
    local out err rc
    err=$(mktemp)
    out=$(run "$@" 2>"$err")
    rc=$?
    if [ "$rc" != "$want" ]; then
        echo "FAIL: $what: status $rc, wanted $want; stderr: $(cat "$err")"
        fail=1
    fi
    if [ "$want" = 2 ] && [ "$(wc -l <"$err")" != 1 ]; then
        echo "FAIL: $what: wanted one line on standard error, got: $(cat "$err")"
        fail=1
    fi
    rm -f "$err"
    printf '%s' "$out"
}
json_has() { # description, json text, python expression over d
    if ! printf '%s' "$2" | python3 -c "import json,sys; d=json.load(sys.stdin); sys.exit(0 if ($3) else 1)"; then
        echo "FAIL: $1: $3"
        printf '%s\n' "$2" | head -c 600
        echo
        fail=1
    fi
}

for board in default w83627hf w83697hf w83637hf w83627thf w83687thf it8705f it8712f; do
    s=$(check "sensors $board" 0 --board "$board" sensors --json)
    json_has "sensors $board" "$s" \
        "d['chip'] != 'Unknown' and len(d['fans']) >= 2 and all(f['rpm'] > 500 for f in d['fans']) and len(d['temperatures']) >= 2 and all(10 < t['celsius'] < 90 for t in d['temperatures']) and len(d['voltages']) >= 3 and all(set(v) >= {'index','label','volts'} for v in d['voltages'])"
    i=$(check "info $board" 0 --board "$board" info --json)
    json_has "info $board" "$i" \
        "all(k in d for k in ['login_user','cpu_type','cpu_codename','cpu_mhz','cpu_core_voltage','board_model','bios_version','bios_date','monitor_chip','os_platform','os_version','chipset']) and d['board_model'] != '' and d['bios_version'].startswith('R')"
    r=$(check "record $board" 0 --board "$board" record --json)
    json_has "record $board" "$r" \
        "len(d['FanLabel']) == 5 and len(d['FanPin']) == 5 and len(d['VinPin']) == 9 and d['FanChip'] != 0"
done

check "unknown command" 2 bogus >/dev/null
check "bad board" 2 --board no-such-board sensors >/dev/null
check "missing database" 2 --database /no/such/QuarnEnv.ini sensors >/dev/null
check "bad duty" 2 --board default fan 1 --duty ten >/dev/null
check "duty above full scale" 2 --board it8712f fan 1 --duty 200 >/dev/null
check "fan out of range" 2 --board default fan 9 --duty 10 >/dev/null
check "bad interval" 2 watch --interval 0 >/dev/null
check "duty accepted" 0 --board it8712f fan 1 --duty 100 >/dev/null
w=$(check "watch" 0 --board default watch --count 2 --interval 0.1)
[ "$(printf '%s\n' "$w" | grep -c rpm)" = 2 ] || { echo "FAIL: watch printed: $w"; fail=1; }
d=$(check "smbus dump" 0 --board default smbus dump 0xA0)
[ "$(printf '%s\n' "$d" | wc -l)" = 16 ] || { echo "FAIL: smbus dump printed: $d"; fail=1; }

if [ $fail = 0 ]; then echo "tranqo: all checks passed"; fi
exit $fail
