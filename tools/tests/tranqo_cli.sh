#!/usr/bin/env bash
# The command-line tool end to end: every built-in board read as the board
# it is, and one table of exit statuses for bad commands, bad paths and bad
# files, each with the line that explains it.
# Usage: tranqo_cli.sh TRANQO [RUNNER [PART]]   (RUNNER: e.g. the Wine
# wrapper, or "" for none; PART: boards, forms, statuses or habits, one part
# of the checks, so that the slow program starts under Wine run in parts side
# by side; every part by default)
set -u
tranqo=$1
runner=${2:-}
part=${3:-all}
case $part in
all | boards | forms | statuses | habits) ;;
*)
    echo "tranqo_cli.sh: no part $part" >&2
    exit 2
    ;;
esac
# in_part NAME: whether this run makes the checks of part NAME.
in_part() { [ "$part" = all ] || [ "$part" = "$1" ]; }
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tranqo-cli.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Checks also run inside command substitutions: a failure is a file.
bad() {
    echo "FAIL: $*" >&2
    touch "$work/failed"
}

# A path as the program sees it: Windows programs under Wine take Z:\...
path() {
    if [ -n "$runner" ] && [ "${1:0:1}" = / ]; then
        local p=${1//\//\\}
        printf 'Z:%s' "$p"
    else
        printf '%s' "$1"
    fi
}
# Every run is bounded: a path that would block must not hang the test.
run() { timeout 60 $runner "$tranqo" "$@"; }
# check DESCRIPTION STATUS COMMAND...: the status, and for a failure one line
# of tranqo's own on standard error (after any line of the library's).
check() {
    local what=$1 want=$2
    shift 2
    local out rc
    out=$(run "$@" 2>"$work/err")
    rc=$?
    # Windows programs end their lines with CR LF.
    out=${out//$'\r'/}
    if [ "$rc" != "$want" ]; then
        bad "$what: status $rc, wanted $want; stderr: $(cat "$work/err")"
    elif [ "$want" != 0 ] && [ "$(grep -c '^\(tranqo: \|usage: tranqo \)' "$work/err")" != 1 ]; then
        bad "$what: wanted one line of tranqo's on standard error, got: $(cat "$work/err")"
    fi
    printf '%s' "$out"
}
json_has() { # description, json text, python expression over d
    if ! printf '%s' "$2" | python3 -c "import json,sys; d=json.load(sys.stdin); sys.exit(0 if ($3) else 1)"; then
        bad "$1: $3"
        printf '%s\n' "$2" | head -c 600 >&2
        echo >&2
    fi
}
expect_in() { # description, text, expected substring
    case $2 in
    *"$3"*) ;;
    *)
        bad "$1: no \"$3\" in: $(printf '%s' "$2" | head -c 400)"
        ;;
    esac
}

# A board whose monitor chip is absent (the readings' forms, the exit statuses).
printf 'chip = none\n' >"$work/none.board"

# --- Every built-in board as the board it is --------------------------------
if in_part boards; then
    # board | monitor chip | the record's chip id | chipset | board model
    boards=(
        "default|W83627THF|144|Intel ICH5 Desktop|865PE-NEO"
        "w83627hf|W83627HF|33|Intel ICH4 Desktop|845PE-MAX"
        "w83697hf|W83697HF|96|VIA VT8235|KT400-V"
        "w83637hf|W83637HF|128|Intel ICH4 Desktop|845GE-PRO"
        "w83627thf|W83627THF|144|Intel ICH5 Desktop|865G-ULTRA"
        "w83687thf|W83687THF|34113|Intel ICH6 Desktop|915P-PLAT"
        "it8705f|IT8705F|34565|SiS 961/962/963|SIS648-FX"
        "it8712f|IT8712F|34578|nVidia MCP2/MCP2a|NF2-ULTRA"
    )
    for row in "${boards[@]}"; do
        IFS='|' read -r board chip id chipset model <<<"$row"
        s=$(check "sensors $board" 0 --board "$board" sensors --json)
        json_has "sensors $board" "$s" \
            "d['simulated'] is True and d['board'] == '$board' and d['chip'] == '$chip' and len(d['fans']) >= 2 and all(f['rpm'] > 500 and not f['stopped'] and f['low'] == 1500 and not f['alarm'] for f in d['fans']) and len(d['temperatures']) >= 2 and all(10 < t['celsius'] < 90 and t['high'] == 70 for t in d['temperatures']) and len(d['voltages']) >= 6 and all(v['volts'] is not None and (v['low'] is None or v['low'] < v['volts'] < v['high']) and not v['alarm'] for v in d['voltages'])"
        i=$(check "info $board" 0 --board "$board" info --json)
        json_has "info $board" "$i" \
            "d['board'] == '$board' and d['monitor_chip'] == '$chip' and d['chipset'] == '$chipset' and d['board_model'] == '$model' and d['bios_version'].startswith('R') and d['login_user'] != '' and d['os_platform'] != ''"
        r=$(check "record $board" 0 --board "$board" record --json)
        json_has "record $board" "$r" \
            "d['FanChip'] == d['TempChip'] == d['VinChip'] == $id and len(d['FanLabel']) == 5 and len(d['VinPin']) == 9 and d['FanLabel'][0] != ''"
        t=$(check "sensors text $board" 0 --board "$board" sensors)
        expect_in "sensors text $board" "$t" "simulated board $board"
        expect_in "sensors text $board" "$t" "Monitor chip: $chip"
        expect_in "sensors text $board" "$t" "(high = +70.0°C)"
        w=$(check "watch $board" 0 --board "$board" watch --count 2 --interval 0.1)
        [ "$(printf '%s\n' "$w" | grep -c '  rpm ')" = 2 ] || { bad "watch $board printed: $w"; }
        long=$(printf '%s\n' "$w" | awk 'length($0) > 100')
        [ -z "$long" ] || { bad "watch $board: lines over 100 columns: $long"; }
    done

    # Natively the operating-system fields name the host, unless a test
    # installs another answer.
    if [ -z "$runner" ]; then
        i=$(check "info on the host" 0 info --json)
        json_has "info on the host" "$i" "d['os_platform'] == '$(uname -s)'"
        i=$(QUARN_OS_VERSION=win2k check "info with an installed answer" 0 info --json)
        json_has "info with an installed answer" "$i" "'2000' in d['os_platform']"
    fi

    # The window program's stored limits, where its settings are (natively a
    # registry file): a high limit of 40 °C for sensor 1, a low limit of 5000
    # rpm for fan 1, and 1.60 V to 1.70 V for the first voltage.
    if [ -z "$runner" ]; then
        root='HKCU\\Software\\VB and VBA Program Settings\\Tranqo V5'
        printf 'K %s\\\\TEMP\nV TEMP1_HiLimit\t1\t40\nK %s\\\\FAN\nV FAN1_LoLimit\t1\t5000\nK %s\\\\VOLTAGE\nV VOLTAGE1_HiLimit\t1\t1.7\nV VOLTAGE1_LoLimit\t1\t1.6\n' \
            "$root" "$root" "$root" >"$work/settings.reg"
        l=$(QUARN_REGISTRY_FILE=$work/settings.reg check "stored limits" 0 --board default sensors --json)
        json_has "stored limits" "$l" "d['temperatures'][0]['high'] == 40 and d['temperatures'][0]['alarm'] and d['temperatures'][1]['high'] == 70 and d['fans'][0]['low'] == 5000 and d['fans'][0]['alarm'] and not d['fans'][1]['alarm'] and d['voltages'][0]['low'] == 1.6 and d['voltages'][0]['high'] == 1.7 and d['voltages'][0]['alarm']"
    fi
fi

# --- The readings' forms --------------------------------------------------------
if in_part forms; then
    d=$(check "smbus dump" 0 --board default smbus dump 0xA0)
    [ "$(printf '%s\n' "$d" | grep -c '^[0-9A-F]0:\( [0-9A-F][0-9A-F]\)\{16\}$')" = 16 ] ||
        { bad "smbus dump is not 16 rows of bytes read: $d"; }
    # The module's SPD: memory type DDR (byte 2 = 0x07).
    expect_in "smbus dump" "$(printf '%s\n' "$d" | grep '^00:')" "00: 80 08 07"
    f=$(check "fahrenheit" 0 --board default -f sensors --json)
    json_has "fahrenheit" "$f" "all(50 < t['fahrenheit'] < 194 and t['high'] == 158 for t in d['temperatures'])"
    f=$(check "fahrenheit text" 0 --board default sensors --fahrenheit)
    expect_in "fahrenheit text" "$f" "(high = +158.0°F)"
    # A sensor at 85 °C from the start: over its high limit of 70 °C.
    printf 'chip = W83627THF\ntemp1.c = 85\n' >"$work/hot.board"
    h=$(check "alarm" 0 --board "$(path "$work/hot.board")" sensors --json)
    json_has "alarm" "$h" "[t['celsius'] for t in d['temperatures'] if t['alarm']] == [85.0]"
    h=$(check "alarm text" 0 --board "$(path "$work/hot.board")" sensors)
    expect_in "alarm text" "$h" "(high = +70.0°C)  ALARM"
    # A board whose monitor chip is absent: every reading failed, none shown as a value.
    n=$(check "no monitor chip" 1 --board "$(path "$work/none.board")" sensors)
    expect_in "no monitor chip" "$n" "n/a"
    case $n in *"-1."*) bad "no monitor chip: a failed reading shown as a value: $n" ;; esac
    n=$(check "no monitor chip, JSON" 1 --board "$(path "$work/none.board")" sensors --json)
    json_has "no monitor chip, JSON" "$n" "all(v['volts'] is None for v in d['voltages']) and all(t['celsius'] is None for t in d['temperatures']) and all(f['rpm'] == 0 and f['stopped'] for f in d['fans'])"
    check "no monitor chip, watch" 1 --board "$(path "$work/none.board")" watch --count 1 >/dev/null
    c=$(check "watch --csv" 0 --board default watch --csv --count 2 --interval 0.1)
    printf '%s\n' "$c" | python3 -c "
import csv, sys, re
rows = list(csv.reader(sys.stdin))
assert len(rows) == 3 and rows[0][0] == 'time' and rows[0][1] == 'CPUFan rpm', rows
assert all(len(r) == len(rows[0]) and re.match(r'\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$', r[0]) for r in rows[1:]), rows
    " || { bad "watch --csv printed: $c"; }
    j=$(check "watch --json" 0 --board default watch --json --count 2 --interval 0.1)
    printf '%s\n' "$j" | python3 -c "
import json, sys, re
lines = sys.stdin.read().splitlines()
assert len(lines) == 2, lines
for l in lines:
    d = json.loads(l)
    assert re.match(r'\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$', d['time']) and d['board'] == 'default' and d['fans'], d
    " || { bad "watch --json printed: $j"; }
fi

# --- Exit statuses: one row a case -----------------------------------------------
if in_part statuses; then
    mkdir -p "$work/dir" "$work/copy/bin"
    : >"$work/empty.ini"
    head -c 3000 "$tranqo" >"$work/binary.ini"
    head -n 26 "$src/environment/QuarnEnv.ini" >"$work/truncated.ini"
    sed -n '26,65p' "$src/environment/QuarnEnv.ini" | sed 's/^\[865PE-NEO\]/[OTHER-BOARD]/' >"$work/other.ini"
    truncate -s 17M "$work/big.board"
    printf 'chip = W83627HF\nconfig_port = 0x3F0\n' >"$work/bad.board"
    cp "$tranqo" "$work/copy/bin/"
    copied=$work/copy/bin/${tranqo##*/}
    native_only=()
    if [ -z "$runner" ]; then
        mkfifo "$work/fifo"
        native_only=(
            "board is a FIFO|2|not a regular file|--board $work/fifo sensors"
            "board is a device|2|not a regular file|--board /dev/zero sensors"
            "database is a FIFO|2|not a regular file|--database $work/fifo sensors"
            "database is a device|2|not a regular file|--database /dev/zero sensors"
        )
    fi
    W=$(path "$work")
    # description | status | text on standard error | arguments (split at spaces)
    cases=(
        "no command|2|usage: tranqo|"
        "unknown command|2||bogus"
        "unknown option|2||sensors --bogus"
        "help for no command|2|no command|help bogus"
        "board not found|2|no such built-in board|--board no-such-board sensors"
        "board is a directory|2|not a regular file|--board $W/dir sensors"
        "board over 16 MiB|2|larger than 16 MiB|--board $W/big.board sensors"
        "bad board profile|2|bad.board:2: config_port|--board $W/bad.board sensors"
        "database missing|2|cannot be opened|--database $W/no-such.ini sensors"
        "database is a directory|2|not a regular file|--database $W/dir sensors"
        "database over 16 MiB|2|larger than 16 MiB|--database $W/big.board sensors"
        "database empty|1|empty.ini: damaged|--board default --database $W/empty.ini sensors"
        "database binary|1|binary.ini: damaged|--board default --database $W/binary.ini sensors"
        "database truncated|1|truncated.ini: damaged|--board default --database $W/truncated.ini sensors"
        "database without the board|1|other.ini: damaged, or no section for the board 865PE-NEO|--board default --database $W/other.ini record"
        "smbus dump of an absent device|1|no SMBus device answered|--board default smbus dump 0x50"
        "smbus read of an absent device|1|SMBus read failed|--board default smbus read 0x50 0"
        "no Super I/O chip|1|no Super I/O chip|--board $W/none.board detect"
        "duty not a number|2|not a number|--board default fan 1 --duty ten"
        "duty above full scale|2|above the fan chip's full scale|--board it8712f fan 1 --duty 0x100"
        "fan out of range|2|not a number from 1 to 5|--board default fan 9 --duty 10"
        "fan without duty|2|--duty|--board default fan 1"
        "restore with a duty|2||--board default fan --restore --duty 3"
        "interval zero|2|not a number|watch --interval 0"
        "json and csv|2||watch --json --csv"
        "count not a number|2|not a number|watch --count 1e3"
        "${native_only[@]}"
    )
    for row in "${cases[@]}"; do
        IFS='|' read -r what want msg args <<<"$row"
        # shellcheck disable=SC2086
        check "$what" "$want" $args >/dev/null
        [ -z "$msg" ] || grep -qF -- "$msg" "$work/err" ||
            { bad "$what: no \"$msg\" on standard error: $(cat "$work/err")"; }
    done

    # The same bad profile, named by the environment.
    QUARN_SIM_BOARD=$(path "$work/bad.board") check "bad profile in QUARN_SIM_BOARD" 2 sensors >/dev/null
    QUARN_SIM_BOARD=$(path "$work/dir") check "directory in QUARN_SIM_BOARD" 2 sensors >/dev/null
    # An empty board name never falls back to the default board.
    check "empty board name" 2 --board "" sensors >/dev/null
    check "empty database name" 2 --database "" sensors >/dev/null
    # A copied program that finds no database.
    out=$(timeout 60 $runner "$copied" sensors 2>"$work/err")
    rc=$?
    [ $rc = 1 ] && grep -q "^tranqo: no board database" "$work/err" ||
        { bad "copied program: status $rc: $out $(cat "$work/err")"; }
fi

# --- The numbers and the field's habits -----------------------------------------
if in_part habits; then
    # Numbers are decimal or 0x hexadecimal, never octal.
    for row in "010|10" "080|80" "0x1F|31" "7|7"; do
        o=$(check "duty ${row%|*}" 0 --board it8712f fan 1 --duty "${row%|*}")
        expect_in "duty ${row%|*}" "$o" "fan 1: duty ${row#*|} of"
    done
    o=$(check "restore" 0 --board it8712f fan --restore)
    expect_in "restore" "$o" "initial modes"

    # The field's habits.
    version=$(sed -n 's/^#define ZAZA_VERSION_\(MAJOR\|MINOR\|REVISION\) //p' "$src/app/model/Version.h" | tr '\n' ' ')
    read -r major minor revision <<<"$version"
    for flag in --version -V; do
        v=$(check "$flag" 0 "$flag")
        [ "$(printf '%s' "$v" | tr -d '\r')" = "tranqo $major.$minor.0.$revision" ] ||
            { bad "$flag printed: $v"; }
    done
    for args in "--help" "help" "help watch" "watch --help" "help smbus dump" "smbus dump --help"; do
        # shellcheck disable=SC2086
        h=$(check "$args" 0 $args)
        expect_in "$args" "$h" "Usage:"
    done
    expect_in "help" "$(run --help)" "2  a usage error"
    expect_in "help watch" "$(run help watch)" "--csv"
fi

[ -e "$work/failed" ] && exit 1
if [ "$part" = all ]; then echo "tranqo: all checks passed"; else echo "tranqo: all checks of part $part passed"; fi
