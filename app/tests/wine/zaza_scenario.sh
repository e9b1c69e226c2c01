#!/usr/bin/env bash
# One scenario of Zaza.exe under Wine and Xvfb, in a prefix of its own that
# app/install.sh lays out, on the default simulated board shared through a
# state file with the helper (ZazaWineHelper.exe) that drives the window and
# reads the board from outside:
#   zaza_scenario.sh SCENARIO BUILD_DIR WORK_DIR
#   alt-f4       Zaza starts on settings in which every fan is calibrated and
#                held below full in Simple mode, shows its window (screenshot
#                kept as WORK_DIR/zaza-alt-f4.png), Alt+F4 is typed: Zaza
#                ends with every fan at full duty
#   endsession   the same, ended by a log-off (WM_ENDSESSION)
#   exit-button  the same, ended by a click on the exit title button
#   first-start  a first start on a new board: what the window shows and what
#                is written to the registry; settings changed through the
#                window, exit, and a second start that shows them all again
#   modes        a calibrated fan under control in the Simple, Smart and
#                Manual modes, each holding the fan where the mode says: each
#                mode saved and Zaza started on it
#   modes-tabs   the same in one run of Zaza, the modes chosen by clicking
#                the fan's mode tabs
#   fault, fault-thread, fault-terminate
#                Zaza runs in its test-fault mode (ZAZA_TEST_FAULT); with its
#                guardian ended and the fans held below full, the forced
#                fault (an access violation on the window thread or in a
#                thread of its own, an uncaught C++ exception) ends Zaza with
#                every fan at full duty
#   kill         Zaza, holding the fans below full, is ended at once from
#                outside: its guardian sets every
#                fan to full duty and ends; a second run ended by Alt+F4
#                leaves no guardian behind
#   resume       the chip's fan modes are reset from outside while Zaza holds
#                the fans in Simple mode, a resume from sleep reaches the
#                window: the fan modes and the Simple duties are back, and
#                Alt+F4 still ends Zaza cleanly
#   calibrate    the power fan is calibrated through the window: its Calibrate
#                button clicked on the fan-control page, the question answered
#                Yes; when the final message comes, the screen is kept as
#                WORK_DIR/zaza-calibration.png (graph and table window), the
#                message answered, the table and the fan's fields checked in
#                the registry; then ended as alt-f4; then the modes as in
#                "modes" on that fan and the table just measured, its control
#                switched on with a Simple target of 60 % of its full speed
#   library-missing
#                a start without one of the common libraries: the message box
#                is answered, Zaza ends before its window shows
#   screenshots  each page of the main window, cropped to the window, as
#                zaza-page-0.png ... zaza-page-4.png into ZAZA_SHOTS_DIR
#                (default WORK_DIR/zaza-screenshots)
#   options      Zaza ended by Alt+F4 after the options page: the
#                auto-start value is there from the start (the option's
#                default), goes when "Launch on Startup" is clicked and comes
#                back with the next click; the About window opened by the first
#                title button (screenshot kept as WORK_DIR/zaza-about.png) and
#                closed with Esc; the tab area expanded and collapsed
#                (WORK_DIR/zaza-expanded.png); the hide button and a click on the tray
#                icon take the window away and bring it back
#   overheat     the board's CPU is scripted to heat to 90 degrees, with the
#                fans held in Simple mode and the power fan's control
#                switched off in the settings: the final-protection notice
#                shows, the CPU fan runs at full duty as the board says while
#                the system fan keeps its Simple duty, the CPU temperature
#                blinks red and green, the warning sound plays (from Wine's
#                trace of the sound calls); screenshots of the
#                five pages (WORK_DIR/overheat/page<N>.png, the first page
#                again in each blink colour, page0-alarm.png, page0-normal.png);
#                then ended as alt-f4
# Each scenario's files stay in WORK_DIR/SCENARIO (registry dumps, board
# readings, screenshots); its Wine prefix is removed after a pass unless
# ZAZA_KEEP_PREFIX=1.
set -u
scenario=$1
build=$2
root=$3
here=$(cd "$(dirname "$0")" && pwd)
app=$(cd "$here/../.." && pwd)

# A screen of its own, even with a display: scenarios run side by side, and
# each one's window focus, mouse, keys and screenshots must be its own.
if [ -z "${ZAZA_OWN_SCREEN:-}" ]; then
    ZAZA_OWN_SCREEN=1 exec bash "$app/../cmake/own-screen.sh" bash "$0" "$@"
fi

# Checks of what the window cannot do yet, by the word their expect names
# ("interval", "position", "mode-tab" ...): one of these that does not hold is
# reported as pending instead of failing the scenario (and one that holds
# asks to be taken off the list). Empty: every check counts.
pending=" ${ZAZA_PENDING-} "

fail() {
    echo "FAIL [$scenario]: $*" >&2
    keep_prefix=1
    exit 1
}

# expect WHAT MESSAGE COMMAND...: the command must succeed.
pending_seen=" "
pending_failed=" "
expect() {
    local what=$1 message=$2
    shift 2
    case $pending$pending_seen in *" $what "*" $what "*) ;; *" $what "*) pending_seen="$pending_seen$what " ;; esac
    "$@" && return 0
    case $pending in
    *" $what "*)
        echo "PENDING [$scenario] $what: $message"
        pending_failed="$pending_failed$what "
        ;;
    *) fail "$message" ;;
    esac
}
# At the end: the pending checks that held every time.
pass() {
    for what in $pending_seen; do
        case $pending_failed in *" $what "*) ;; *)
            echo "NOTE [$scenario]: '$what' works now: take it off the pending list" ;;
        esac
    done
    echo "PASS [$scenario]"
}

export WINEDEBUG=-all
export WINEARCH=win32
export WINEDLLOVERRIDES="mscoree,mshtml="

# --- The prefix --------------------------------------------------------------
# A bare prefix is made once, and the suite installed into a copy of it once
# per build (drvsetup's driver step waits for its limit under Wine); each
# scenario runs in a copy of that.
mkdir -p "$root"
template=$root/template
installed=$root/installed
(
    flock 9
    if [ ! -f "$template/.quarn-ready" ]; then
        rm -rf "$template"
        WINEPREFIX=$template wineboot -i >/dev/null 2>&1
        WINEPREFIX=$template wine reg add 'HKCU\Software\Wine' /v Version /d winxp /f \
            >/dev/null 2>&1
        WINEPREFIX=$template wineserver -w
        touch "$template/.quarn-ready"
    fi
    stamp=$(cd "$build/bin" && cat QuarnHwA.dll QuarnEnvA.dll QuarnA.dll QuarnEnv.ini Zaza.exe \
        ZazaGuardian.exe drvsetup.exe PortexII.inf ../app/assets/Pics/* 2>/dev/null |
        md5sum | cut -d' ' -f1)
    if [ "$(cat "$installed/.quarn-installed" 2>/dev/null)" != "$stamp" ]; then
        rm -rf "$installed"
        cp -a "$template" "$installed" || fail "cannot copy the Wine prefix"
        ZAZA_DRVSETUP_TIMEOUT=15 bash "$app/install.sh" "$installed" "$build" \
            >"$root/install.log" 2>&1 || fail "install: $(cat "$root/install.log")"
        echo "$stamp" >"$installed/.quarn-installed"
    fi
) 9>"$root/template.lock" || exit 1

work=$root/$scenario
rm -rf "$work"
mkdir -p "$work"
cp -a "$installed" "$work/prefix" || fail "cannot copy the Wine prefix"
export WINEPREFIX=$work/prefix
# A passed scenario leaves its screenshots and logs; its prefix (some
# 600 MB) is kept only after a failure, or with ZAZA_KEEP_PREFIX=1.
keep_prefix=${ZAZA_KEEP_PREFIX:-0}
trap 'wineserver -k >/dev/null 2>&1; [ "$keep_prefix" = 1 ] || rm -rf "$work/prefix"' EXIT

program="$WINEPREFIX/drive_c/Program Files/Velto/Zaza"
[ -f "$program/Zaza.exe" ] || fail "Zaza.exe not installed"
[ -f "$WINEPREFIX/drive_c/Program Files/Velto/Common/QuarnA.dll" ] || fail "QuarnA.dll not installed"

winpath() { echo "Z:${1//\//\\}"; }
board=default
if [ "$scenario" = overheat ]; then
    # The default board whose CPU (CPUTIN, the chip's temperature 2) heats
    # to 90 degrees from the board's 15th second on.
    sed 's/^temp2.lag_s = .*/temp2.lag_s = 4/' "$app/../sim/boards/default.board" >"$work/overheat.board"
    echo "temp2.events = 15:90:5" >>"$work/overheat.board"
    board=$(winpath "$work/overheat.board")
fi
export QUARN_SIM_BOARD=$board
export QUARN_SIM_STATE=$(winpath "$work/board.state")
messages=$work/messages.log
: >"$messages"
export QUARN_MSGBOX_LOG=$(winpath "$messages")
helper_exe="$build/bin/ZazaWineHelper.exe"
title="Tranqo V5"
# The default board's model as the program reads it (its settings are kept
# only for that model).
board_model=865PE-NEO
settings_key='HKCU\Software\VB and VBA Program Settings\Tranqo V5'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

# The helper's output without the line ends' carriage returns, and its status.
helper() {
    local out rc
    out=$(wine "$helper_exe" "$@")
    rc=$?
    [ -z "$out" ] || printf '%s\n' "${out//$'\r'/}"
    return $rc
}
drives() { helper board "$board"; }

# --- Steps shared by the scenarios -------------------------------------------
# Zaza starts with its guardian beside it and shows its window.
start_zaza() {
    if [ -n "${zaza_trace:-}" ]; then
        # Wine's trace of one of its parts, for what the program asked of
        # the system (the scenario names the part).
        (cd "$program" && WINEDEBUG="$zaza_trace" exec wine Zaza.exe 2>>"$work/zaza-trace.txt") &
    else
        (cd "$program" && exec wine Zaza.exe) &
    fi
    zaza=$!
    helper wait "$title" 90 || fail "the main window did not show; messages: $(cat "$messages")"
    helper process ZazaGuardian.exe 30 present || fail "no guardian runs beside Zaza"
    sleep 2
}

# The Windows programs still running in this scenario's prefix, for a
# report.
prefix_processes() {
    local pid
    for pid in $(pgrep -f '\.exe'); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
            ps -o pid=,stat=,etime=,args= -p "$pid"
    done
}

# Zaza.exe ends by itself within 30 s; its status in rc.
wait_zaza_end() {
    for _ in $(seq 1 300); do
        kill -0 "$zaza" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$zaza" 2>/dev/null; then
        prefix_processes >"$work/still-running.txt"
        fail "Zaza.exe did not end; still running: $(tr -s ' ' <"$work/still-running.txt" | tr '\n' ';')"
    fi
    wait "$zaza"
    rc=$?
}

# end_zaza HOW: alt-f4, endsession or exit-button, then the end. Every fan
# is at full within 0.5 s of the user's action.
end_zaza() {
    local out
    case $1 in
    alt-f4) out=$(ZAZA_FULL_WITHIN=500 helper alt-f4 "$title") ;;
    endsession) out=$(ZAZA_FULL_WITHIN=500 helper endsession "$title") ;;
    exit-button) out=$(ZAZA_FULL_WITHIN=500 helper click "imgBall#2") ;;
    esac
    case $? in
    0) echo "$1: fans $out" ;;
    3) fail "$1: the fans were not at full within 0.5 s: $out" ;;
    *) fail "$1: no window to end: $out" ;;
    esac
    wait_zaza_end
    [ "$rc" -eq 0 ] || fail "Zaza.exe ended with status $rc"
}

# calibration_table [TOP]: a calibration table for the seeded fans, sixteen
# steps of the chip's drive, standing below the third, reaching 1.05 x TOP
# rpm (default 3500) at full drive.
calibration_table() {
    awk -v top="${1:-3500}" 'BEGIN { for (d = 0; d < 256; ++d) { s = int(d / 16)
                 print d, (s >= 3 ? int(top * s / 15 * 1.05 + 0.5) : 0) } }' >"$work/table.txt"
}
# The highest duty whose calibrated speed does not pass RPM.
duty_for() { awk -v rpm="$1" '$2 <= rpm { best = $1 } END { print best + 0 }' "$work/table.txt"; }

# Zaza itself holds the fans below full: every fan seeded calibrated, under
# control in Simple mode at a target every fan reaches. Only the end (or
# what keeps the fans safe beyond it) brings them back to full; a fan that
# the program left alone would stay where the mode holds it.
# The settings of this board, kept by the program (no auto-start).
board_settings() {
    echo "General\\Model Name=$board_model"
    echo "General\\AutoRun=0"
}
# calibrated_fan N RPM: the settings in which fan N is calibrated on
# table.txt, under control, with the Simple target RPM.
calibrated_fan() {
    echo "FAN\\FAN${1}_Calibrated=1"
    echo "FAN\\FAN${1}_EnableControl=1"
    echo "FAN\\FAN${1}_MinPWM=48"
    echo "FAN\\FAN${1}_StartUpPWM=96"
    echo "FAN\\FAN${1}_SimpleSpeed=$2"
    awk -v n="$1" '{ printf "FAN%s PWM Table\\%03d=%s\n", n, $1, $2 }' "$work/table.txt"
}
# Within every fan's full speed (the slowest turns 2000 rpm at full): the
# window's hand sets no target above it.
held_rpm=1900
seed_held_fans() {
    # One table for all three fans: the slowest (2000 rpm at full) cannot
    # have measured more than 1.5 times that, or its table is no sweep of it.
    calibration_table 2800
    {
        board_settings
        for n in 1 2 3; do
            calibrated_fan "$n" "$held_rpm"
            echo "FAN\\FAN${n}_FanMode=1"
        done
    } >"$work/held.txt"
    seed_settings "$work/held.txt"
}
# The running Zaza holds every fan at the Simple duty of the seeded target.
expect_held() {
    local d
    d=$(duty_for "$held_rpm")
    for _ in $(seq 1 20); do
        helper outputs default >"$work/held-outputs.txt"
        drives >"$work/held-drives.txt"
        awk -v d="$d" '/^fan/ && $3 != d { bad = 1 } END { exit bad }' "$work/held-outputs.txt" &&
            ! grep -q "drive 1.0000" "$work/held-drives.txt" && return 0
        sleep 0.5
    done
    fail "Zaza does not hold the fans at duty $d: $(cat "$work/held-outputs.txt")"
}

# Before a start that fails: the fans slowed from outside, so that a start
# that touched them would show.
slow_fans() {
    helper slow "$board" || fail "cannot reach the shared board"
    drives >"$work/before.txt"
    grep -q "drive 1.0000" "$work/before.txt" && fail "fans not slowed: $(cat "$work/before.txt")"
}

# expect_full [WHEN]: every fan at full duty.
expect_full() {
    drives >"$work/after.txt"
    for n in 1 2 3; do
        grep -q "^fan$n drive 1.0000$" "$work/after.txt" ||
            fail "fan $n not at full duty ${1:-after the end}: $(cat "$work/after.txt")"
    done
}

expect_no_messages() {
    [ -s "$messages" ] && fail "messages shown: $(cat "$messages")"
    return 0
}

shot() { import -window root "$work/$1.png" 2>/dev/null; }

# The settings as "SECTION\KEY=VALUE" lines, from the registry of the prefix.
dump_settings() {
    wine reg query "$settings_key" /s 2>/dev/null | tr -d '\r' | awk '
        /^HKEY_/ { n = split($0, p, "\\"); section = p[n]; next }
        /REG_SZ/ { line = $0; sub(/^ +/, "", line)
                   i = index(line, "    REG_SZ"); key = substr(line, 1, i - 1)
                   value = substr(line, i + 10); sub(/^ +/, "", value)
                   print section "\\" key "=" value }' >"$work/$1"
}
setting() { KEY="$2=" awk 'index($0, ENVIRON["KEY"]) == 1 { print substr($0, length(ENVIRON["KEY"]) + 1) }' "$work/$1"; }
run_value() { wine reg query "$run_key" /v Tranqo 2>/dev/null | tr -d '\r' | sed -n 's/^ *Tranqo *REG_SZ *//p'; }

# Two texts of the same number ("2" and "2.0"); an empty one is none.
same_number() { [ -n "$1" ] && [ -n "$2" ] && awk -v a="$1" -v b="$2" 'BEGIN { exit !(a + 0 == b + 0) }'; }

# seed_settings FILE: "SECTION\KEY=VALUE" lines into the registry.
seed_settings() {
    local reg=$work/seed.reg
    {
        echo REGEDIT4
        awk -v root='HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Tranqo V5' '
            { i = index($0, "\\"); j = index($0, "=")
              section = substr($0, 1, i - 1); key = substr($0, i + 1, j - i - 1)
              if (section != last) { print ""; print "[" root "\\" section "]"; last = section }
              value = substr($0, j + 1); gsub(/\\/, "&&", value); gsub(/"/, "\\\"", value)
              printf "\"%s\"=\"%s\"\n", key, value }' "$1"
    } >"$reg"
    wine reg import "$(winpath "$reg")" >/dev/null 2>&1 || fail "cannot seed the settings"
}

# field CONTROL FIELD: one field of what the control shows ("checked", "text" ...).
field() {
    local line
    line=$(helper show "$1")
    case $2 in
    text) echo "${line#* text=}" ;;
    item) echo "$line" | sed -n 's/.* item=\(.*\) text=.*/\1/p' ;;
    *) echo "$line" | tr ' ' '\n' | sed -n "s/^$2=//p" ;;
    esac
}

# changed_field CONTROL FIELD OLD: the field once it is no longer OLD (or
# OLD after two seconds).
changed_field() {
    local got
    for _ in 1 2 3 4 5; do
        got=$(field "$1" "$2")
        [ "$got" != "$3" ] && break
        sleep 0.4
    done
    echo "$got"
}

# --- Exit paths ----------------------------------------------------------------
exit_scenario() {
    seed_held_fans
    start_zaza
    expect_held
    shot screen && cp "$work/screen.png" "$root/zaza-$scenario.png"
    end_zaza "$1"
    expect_full
    expect_no_messages
}

# --- A start that fails ----------------------------------------------------------
# A missing common library: the message box says so, OK ends the program
# before its window shows, with the fans untouched.
library_missing() {
    rm -f "$WINEPREFIX/drive_c/Program Files/Velto/Common/QuarnHwA.dll"
    slow_fans
    local before
    before=$(helper outputs default | awk '/^fan/ { print $1, $3 }')
    (cd "$program" && QUARN_MSGBOX_LOG='' exec wine Zaza.exe) &
    zaza=$!
    helper answer "$title" OK 60 >"$work/box.txt" || fail "no message box to answer"
    shot box
    [ "$(head -1 "$work/box.txt")" = "Library Files is corrupted and cannot be initialized correctly." ] ||
        fail "the box says: $(cat "$work/box.txt")"
    wait_zaza_end
    [ "$rc" -eq 1 ] || fail "Zaza.exe ended with status $rc, expected 1"
    [ "$(helper outputs default | awk '/^fan/ { print $1, $3 }')" = "$before" ] ||
        fail "the failed start touched the fans: $(helper outputs default)"
}

# --- The fans' safety beyond the program's life -------------------------------
safety_scenario() {
    case $scenario in
    fault*)
        case $scenario in
        fault) export ZAZA_TEST_FAULT=access-violation ;;
        fault-thread) export ZAZA_TEST_FAULT=thread ;;
        fault-terminate) export ZAZA_TEST_FAULT=terminate ;;
        esac
        seed_held_fans
        start_zaza
        # Only the fault handler may bring the fans back.
        helper kill-process ZazaGuardian.exe || fail "the guardian could not be ended"
        expect_held
        helper fault "$title" || fail "no window for the fault"
        wait_zaza_end
        [ "$rc" -ne 0 ] || fail "a faulting Zaza.exe ended with status 0"
        expect_full "after the fault"
        ;;
    kill)
        seed_held_fans
        start_zaza
        expect_held
        helper kill "$title" || fail "Zaza.exe could not be ended"
        wait_zaza_end
        helper process ZazaGuardian.exe 20 gone || fail "the guardian did not end"
        expect_full "after Zaza was killed"
        # A clean end: the guardian goes with Zaza.
        start_zaza
        expect_held
        end_zaza alt-f4
        helper process ZazaGuardian.exe 20 gone || fail "the guardian outlived a clean end"
        expect_full "after the clean end"
        ;;
    resume)
        seed_held_fans
        start_zaza
        expect_held
        helper firmware-reset default || fail "cannot reach the shared board"
        sleep 4
        drives >"$work/reset.txt"
        cmp -s "$work/held-drives.txt" "$work/reset.txt" &&
            fail "the reset chip left the fans as they were: $(cat "$work/reset.txt")"
        helper modes default >"$work/modes-reset.txt"
        grep -q "mode 1" "$work/modes-reset.txt" || fail "modes not reset: $(cat "$work/modes-reset.txt")"
        helper resume "$title" || fail "no window for the resume"
        sleep 3
        helper modes default >"$work/modes.txt"
        for n in 1 2 3; do
            grep -q "^fan$n mode 0$" "$work/modes.txt" ||
                fail "fan $n not back in manual mode after the resume: $(cat "$work/modes.txt")"
        done
        # Simple mode holds the fans at its duty again.
        expect_held
        end_zaza alt-f4
        expect_full "after the end"
        ;;
    esac
    expect_no_messages
}

# --- Calibration through the window ---------------------------------------------
calibrate_scenario() {
    start_zaza
    shot screen && cp "$work/screen.png" "$root/zaza-$scenario.png"
    helper tab "$title" 2 || fail "cannot open the fan-control page"
    sleep 1
    # The third fan's panel, the power fan, lies clear of the table window.
    helper click "$title" Calibrate 2 || fail "no Calibrate button for the power fan"
    helper wait "Calibration Process..." 30 || fail "no question before the run"
    helper answer "Calibration Process..." 6 || fail "cannot answer the question"
    local started
    started=$(date +%s)
    helper wait "Power FAN Information" 300 ||
        fail "the run did not finish; messages: $(cat "$messages")"
    echo "calibration run: $(($(date +%s) - started)) s" | tee "$work/calibration.txt"
    helper front "Fan Calibration" || fail "no table window"
    helper corner "Power FAN Information"
    sleep 1
    shot calibration && cp "$work/calibration.png" "$root/zaza-calibration.png"
    helper answer "Power FAN Information" 1 || fail "cannot close the final message"
    sleep 1
    wine reg query "$settings_key\FAN3 PWM Table" 2>/dev/null | tr -d '\r' >"$work/stored-table.txt"
    local entries start
    entries=$(grep -cE '^ +[0-9]{3} +REG_SZ +[0-9]+$' "$work/stored-table.txt")
    [ "$entries" -eq 256 ] || fail "$entries table entries stored: $(head -5 "$work/stored-table.txt")"
    grep -qE '^ +255 +REG_SZ +[1-9][0-9]+$' "$work/stored-table.txt" || fail "no speed at full duty"
    grep -qE '^ +000 +REG_SZ +0$' "$work/stored-table.txt" || fail "the fan turned at duty 0"
    wine reg query "$settings_key\FAN" 2>/dev/null | tr -d '\r' >"$work/fan.txt"
    grep -qE '^ +FAN3_Calibrated +REG_SZ +1$' "$work/fan.txt" || fail "not marked calibrated"
    # The board's power fan needs 45 % drive to start; the chip's drive has
    # sixteen levels.
    start=$(sed -n 's/^ *FAN3_StartUpPWM *REG_SZ *\([0-9]*\)$/\1/p' "$work/fan.txt")
    [ -n "$start" ] && [ "$start" -ge 100 ] && [ "$start" -le 130 ] ||
        fail "start-up duty '$start' is not where the fan starts"
    end_zaza alt-f4
    expect_full
    # The modes on the table just measured: the power fan's control switched
    # on with a Simple target of 60 % of its full speed, each mode saved and
    # Zaza started on it. The power fan is the chip's fan 3 and follows the
    # power supply's temperature (the chip's third).
    awk '/^ +[0-9][0-9][0-9] +REG_SZ +[0-9]+$/ { print $1 + 0, $3 }' "$work/stored-table.txt" >"$work/table.txt"
    mode_fan=3 chip_fan=3 mode_temp=temp3
    full_rpm=$(awk '$1 == 255 { print $2 }' "$work/table.txt")
    [ -n "$full_rpm" ] || fail "no stored table to run the modes on"
    simple_rpm=$((full_rpm * 6 / 10))
    printf '%s\n' "FAN\\FAN3_EnableControl=1" "FAN\\FAN3_SimpleSpeed=$simple_rpm" >"$work/control.txt"
    seed_settings "$work/control.txt"
    mode_checks
}

# --- An overheating board ---------------------------------------------------------
overheat_scenario() {
    # The fans held below full in Simple mode, but the user switched the
    # power fan's control off: the protection notice then stays up.
    seed_held_fans
    zaza_trace=trace+winmm
    start_zaza
    # Through the window, as a user does (a mode of 0 is never stored).
    helper tab SSTab1 2 || fail "cannot select the fan-control page"
    helper click "chkEnableControl#2" || fail "cannot click the power fan's speed control"
    sleep 0.5
    [ "$(field "chkEnableControl#2" checked)" = 0 ] || fail "the power fan's control stayed on"
    helper tab SSTab1 0 || fail "cannot select the monitor page"
    helper wait Notice 120 || fail "no final-protection notice; messages: $(cat "$messages")"
    sleep 1
    shot notice
    # The CPU fan is the chip's fan 2.
    drives >"$work/hot.txt"
    grep -q "^fan2 drive 1.0000$" "$work/hot.txt" || fail "CPU fan not at full: $(cat "$work/hot.txt")"
    # The system fan (the chip's fan 1), its board still cool, stays where
    # Simple mode holds it: the protection, not a fallback, took the CPU fan
    # to full.
    helper outputs "$board" >"$work/hot-outputs.txt"
    grep -q "^fan1 output $(duty_for "$held_rpm") " "$work/hot-outputs.txt" ||
        fail "the system fan left its Simple duty: $(cat "$work/hot-outputs.txt")"
    # The CPU temperature's value label (the first row's, client point
    # 130, 96) alternates between the alarm and the normal colours. Sampled
    # in spans of 3 s until both showed, at most five: on a busy machine a
    # blink's tick may come late, but both colours must still show.
    : >"$work/blink.txt"
    for _ in 1 2 3 4 5; do
        helper colours "Tranqo V5" 130 96 3 >>"$work/blink.txt"
        grep -qx ff0000 "$work/blink.txt" && grep -qx 88ff88 "$work/blink.txt" && break
    done
    grep -qx ff0000 "$work/blink.txt" && grep -qx 88ff88 "$work/blink.txt" ||
        fail "the CPU temperature does not blink: $(tr '\n' ' ' <"$work/blink.txt")"
    [ "$(helper checked "Tranqo V5" " Warning Sound Effect")" = 1 ] ||
        fail "the warning sound option is off"
    # The warning sound: played from memory, looping, not restarted while it
    # plays (flags 0x1D), an image the system reads as a WAVE sound. (The
    # machine has no sound card: Wine finds no device to play it on.)
    grep -qE "MULTIMEDIA_PlaySound pszSound='0*[1-9A-F][0-9A-F]*' hmod=0+ fdwSound=0000001D" "$work/zaza-trace.txt" ||
        fail "no warning sound was played"
    grep -q "ParentChunk ckid=RIFF fccType=WAVE" "$work/zaza-trace.txt" ||
        fail "the warning sound is not a WAVE image"
    # The notice goes below the main window so that the pages show whole.
    helper corner Notice || fail "cannot move the notice"
    for page in 0 1 2 3 4; do
        helper tab "Tranqo V5" $page || fail "no page $page"
        sleep 1
        shot page$page
        if [ $page = 2 ]; then
            # The first visit of the fan-control page reminds of the
            # calibration; its OK closes it.
            helper click Notice OK 0 || fail "no calibration notice"
            sleep 1
        fi
    done
    # Back on the first page, shots until both colours of the blink are
    # caught (page0-alarm.png, page0-normal.png).
    helper tab "Tranqo V5" 0 || fail "no page 0"
    read -r x y < <(helper point "Tranqo V5" 172 96)
    for _ in $(seq 1 20); do
        shot page0-blink
        case $(convert "$work/page0-blink.png" -format "%[hex:p{$x,$y}]" info: 2>/dev/null) in
        FF0000*) mv "$work/page0-blink.png" "$work/page0-alarm.png" ;;
        88FF88*) mv "$work/page0-blink.png" "$work/page0-normal.png" ;;
        esac
        [ -f "$work/page0-alarm.png" ] && [ -f "$work/page0-normal.png" ] && break
        sleep 0.$((RANDOM % 4 + 1))
    done
    rm -f "$work/page0-blink.png"
    [ -f "$work/page0-alarm.png" ] && [ -f "$work/page0-normal.png" ] ||
        fail "no screenshot of each blink colour"
    cp "$work/page0-alarm.png" "$root/zaza-$scenario.png"
    # Protection holds the CPU fan at full; the others the end must bring
    # back.
    helper slow "$board" || fail "cannot reach the shared board"
    end_zaza alt-f4
    expect_full
    expect_no_messages
}

# shows_now CONTROL FIELD VALUE: the control shows that within two seconds.
shows_now() {
    local got
    for _ in 1 2 3 4 5; do
        got=$(field "$1" "$2")
        [ "$got" = "$3" ] && return 0
        sleep 0.4
    done
    fail "$1 shows $2 '$got', expected '$3'"
}

# The window's own controls, one click at a time: the fan-control tab right
# after the start (its calibration notice then shows, and is closed), ten
# clicks on a voltage limit's up arrow are ten steps and stay ten, either
# arrow of the voltage page switch shows the other page, and after the
# arrows one click on the information tab selects it.
interface_steps() {
    local before after
    helper tab SSTab1 2 || fail "cannot click the fan-control tab"
    shows_now SSTab1 selected 2
    if helper wait Notice 10; then
        helper click Notice OK 0 || fail "cannot close the calibration notice"
        helper gone Notice 10 || fail "the calibration notice stayed"
    fi
    helper tab SSTab1 1 || fail "cannot click the voltage tab"
    shows_now SSTab1 selected 1
    before=$(field "lblVoltHiLimit#3" text)
    helper spin "updVoltHiLimit#3" up 10 together || fail "cannot step the voltage limit"
    # Long enough for an arrow left repeating to run away.
    sleep 2
    after=$(field "lblVoltHiLimit#3" text)
    awk -v a="$before" -v b="$after" 'BEGIN { d = b - a; exit !(a != "" && d > 0.095 && d < 0.105) }' ||
        fail "ten clicks moved the voltage limit from $before to $after"
    dump_settings interface.txt
    same_number "$(setting interface.txt 'VOLTAGE\VOLTAGE4_HiLimit')" "$after" ||
        fail "VOLTAGE4_HiLimit is '$(setting interface.txt 'VOLTAGE\VOLTAGE4_HiLimit')', the window shows $after"
    if [ "$(field updVoltSwap enabled)" = 1 ]; then
        shows_now "fraVoltage#0" visible 1
        for page in 1 0 1 0; do
            helper spin updVoltSwap "$([ "$page" = 1 ] && echo down || echo up)" ||
                fail "cannot click the voltage page switch"
            shows_now "fraVoltage#$page" visible 1
        done
        helper spin updVoltSwap down || fail "cannot click the voltage page switch"
        shows_now "fraVoltage#1" visible 1
    fi
    helper tab SSTab1 4 || fail "cannot click the information tab"
    shows_now SSTab1 selected 4
}

options_steps() {
    local expected='REG_SZ C:\Program Files\Velto\Zaza\Zaza.EXE'
    local value
    value=$(helper runvalue Tranqo)
    [ "$value" = "$expected" ] || fail "auto-start value at start: '$value'"
    helper tab "Tranqo V5" 3 || fail "no options tab"
    sleep 1
    helper press "Tranqo V5" " Launch on Startup" || fail "no Launch on Startup box"
    sleep 1
    helper runvalue Tranqo >/dev/null && fail "the auto-start value stayed after unchecking"
    import -window root "$work/options.png" 2>/dev/null && cp "$work/options.png" "$root/zaza-options.png"
    helper press "Tranqo V5" " Launch on Startup" || fail "no Launch on Startup box"
    sleep 1
    value=$(helper runvalue Tranqo)
    [ "$value" = "$expected" ] || fail "auto-start value after checking again: '$value'"

    # The expanded tab area on the fan-control page (screenshot kept as
    # WORK_DIR/zaza-expanded.png), and back.
    helper tab "Tranqo V5" 2 || fail "no fan-control tab"
    sleep 1
    helper press "Tranqo V5" " Expand" || fail "no Expand box"
    helper height "Tranqo V5" $((369 + 85)) 60 || fail "the window did not grow"
    sleep 2
    import -window root "$work/expanded.png" 2>/dev/null && cp "$work/expanded.png" "$root/zaza-expanded.png"
    helper press "Tranqo V5" " Expand" || fail "no Expand box"
    helper height "Tranqo V5" $((322 + 85)) 60 || fail "the window did not shrink"
    sleep 2

    # The first round title button: the About window over the main window.
    helper click-at "Tranqo V5" 520 18 || fail "no main window for the About button"
    helper wait "About Tranqo V5" 20 || fail "the About window did not show"
    sleep 2
    import -window root "$work/about.png" 2>/dev/null && cp "$work/about.png" "$root/zaza-about.png"
    helper key "About Tranqo V5" 27 || fail "no About window for Esc"
    helper gone "About Tranqo V5" 10 || fail "Esc did not close the About window"
    sleep 1

    # The second title button hides the window to the tray; a click on the
    # tray icon brings it back.
    helper click-at "Tranqo V5" 538 18 || fail "no main window for the hide button"
    helper gone "Tranqo V5" 10 || fail "the hide button left the window on the screen"
    helper click-tray || fail "no tray icon to click"
    helper wait "Tranqo V5" 10 || fail "the tray click did not bring the window back"
    sleep 1
}

case $scenario in
alt-f4 | endsession | exit-button)
    exit_scenario "$scenario"
    pass
    exit 0
    ;;
fault | fault-thread | fault-terminate | kill | resume)
    safety_scenario
    pass
    exit 0
    ;;
options)
    start_zaza
    shot screen && cp "$work/screen.png" "$root/zaza-$scenario.png"
    interface_steps
    options_steps
    end_zaza alt-f4
    expect_full
    expect_no_messages
    pass
    exit 0
    ;;
overheat)
    overheat_scenario
    pass
    exit 0
    ;;
esac

# --- First start and second start ----------------------------------------------
# expect_shows CONTROL FIELD VALUE [WHAT]: within two seconds (the window
# answers a click in its own time).
expect_shows() {
    local got
    for _ in 1 2 3 4 5; do
        got=$(field "$1" "$2")
        [ "$got" = "$3" ] && break
        sleep 0.4
    done
    expect "${4:-window}" "$1 shows $2 '$got', expected '$3'" [ "$got" = "$3" ]
}

# expect_options BOX=0|1...: each option box is (un)checked, and of the two
# pictures on its square the matching one shows.
expect_options() {
    local box pic on
    for box in "$@"; do
        on=${box#*=}
        box=${box%=*}
        pic=picCheck${box#chk}
        expect_shows "$box" checked "$on"
        expect_shows "$pic#$on" visible 1
        expect_shows "$pic#$((1 - on))" visible 0
    done
}

# The monitor page shows the board's readings: the program's rows 0-2 are the
# CPU, system and power-supply sensors, the chip's fans 2, 1, 3 and
# temperatures 2, 1, 3.
expect_readings() {
    local board row chip shown actual
    board=$(helper outputs default | tr '\n' ' ')
    for row in 0:2:CPU 1:1:System 2:3:Power; do
        IFS=: read -r row chip name <<<"$row"
        expect_shows "lblTempLabel#$row" text "$name$([ "$name" = Power ] && echo " Supply")"
        shown=$(field "lblCurTemp#$row" text)
        actual=$(echo "$board" | awk -v k="temp$chip" '{ for (i = 1; i < NF; ++i) if ($i == k) print $(i + 1) }')
        awk -v a="$shown" -v b="$actual" 'BEGIN { d = a - b; exit !(a != "" && d < 1 && d > -1) }' ||
            fail "the $name temperature shows '$shown', the board has $actual"
        expect_shows "lblFanLabel#$row" text "$name FAN"
        shown=$(field "lblCurFanSpeed#$row" text)
        actual=$(echo "$board" | awk -v k="fan$chip" '{ for (i = 1; i < NF; ++i) if ($i == k) print $(i + 4) }')
        awk -v a="$shown" -v b="$actual" 'BEGIN { exit !(a != "" && a > b * 0.97 && a < b * 1.03) }' ||
            fail "the $name fan shows '$shown' rpm, the board has $actual"
    done
}

first_start() {
    wine reg query "$settings_key" >/dev/null 2>&1 && fail "the new prefix has settings already"
    start_zaza
    shot first-monitor
    # The window in the middle of the screen, on the first page, every fan
    # under the program's control possible but not enabled and not calibrated.
    read -r x y w h < <(helper rect form)
    read -r sw sh < <(helper screen)
    [ "$x" -eq $(((sw - w) / 2)) ] && [ "$y" -eq $(((sh - h) / 2)) ] ||
        fail "the window is not centred on the $sw x $sh screen: $x $y $w $h"
    expect_shows SSTab1 selected 0
    expect_readings
    for n in 0 1 2; do
        expect_shows "chkEnableControl#$n" checked 0
        expect_shows "lblCalibrated#$n" text "Not Calibrd"
    done
    helper tab SSTab1 3 || fail "cannot select the options page"
    sleep 0.5
    expect_shows SSTab1 selected 3
    shot first-options
    expect_options chkAutoRun=1 chkTopMost=0 chkStartMinimized=0 chkShowTempInF=0 chkWarningSound=1
    expect_shows "lblInterval#0" text 0.5
    expect_shows "lblInterval#1" text 1.0
    expect_shows "lblInterval#2" text 1.0
    expect_shows imgcboTray selected 0

    # What the first start wrote: the board's model, the options it loaded
    # as on, each fan's mode and control switch, and the auto-start entry.
    dump_settings first.txt
    for kv in 'General\Model Name'="$board_model" 'General\AutoRun=1' 'General\WarningSound=1' \
        'FAN\FAN1_FanMode=1' 'FAN\FAN2_FanMode=1' 'FAN\FAN3_FanMode=1' \
        'FAN\FAN1_EnableControl=0' 'FAN\FAN2_EnableControl=0' 'FAN\FAN3_EnableControl=0'; do
        [ "$(setting first.txt "${kv%%=*}")" = "${kv#*=}" ] ||
            fail "after the first start ${kv%%=*} is '$(setting first.txt "${kv%%=*}")', expected '${kv#*=}'"
    done
    [ "$(run_value)" = 'C:\Program Files\Velto\Zaza\Zaza.EXE' ] ||
        fail "the auto-start entry is '$(run_value)'"

    # Changes through the window: two options, an interval, a temperature
    # limit, the tray entry, the window's place.
    helper click chkAutoRun || fail "cannot click chkAutoRun"
    helper click chkWarningSound || fail "cannot click chkWarningSound"
    helper spin "updInterval#1" up || fail "cannot step the interval"
    helper choose imgcboTray 2 || fail "cannot choose the tray entry"
    sleep 0.5
    interval=$(changed_field "lblInterval#1" text 1.0)
    expect interval "the temperature interval still shows $interval after a step up" [ "$interval" != 1.0 ]
    tray=$(field imgcboTray item)
    expect_shows imgcboTray selected 2
    shot first-options-changed
    helper tab SSTab1 0 || fail "cannot select the monitor page"
    sleep 0.5
    helper spin "updTempHiLimit#0" up 2 || fail "cannot step the temperature limit"
    sleep 0.5
    limit=$(changed_field "lblTempHiLimit#0" text 70)
    expect limit "the CPU limit still shows $limit after two steps up" [ "$limit" = 72 ]
    # On the window's own background, between the title and the buttons.
    helper drag form 300 14 340 44 || fail "cannot drag the window"
    sleep 0.5
    read -r x2 y2 _ _ < <(helper rect form)
    expect position "the window did not follow the drag: $x $y -> $x2 $y2" \
        [ "$x2" -eq $((x + 40)) -a "$y2" -eq $((y + 30)) ]
    shot first-changed
    [ -z "$(run_value)" ] || fail "unchecking Launch on Startup left the auto-start entry"
    end_zaza exit-button
    expect_full

    dump_settings changed.txt
    [ "$(setting changed.txt 'General\AutoRun')" = 0 ] || fail "AutoRun not saved as 0"
    [ "$(setting changed.txt 'General\WarningSound')" = 0 ] || fail "WarningSound not saved as 0"
    expect interval "Interval_TEMP is '$(setting changed.txt 'General\Interval_TEMP')', the window showed $interval" \
        same_number "$(setting changed.txt 'General\Interval_TEMP')" "$interval"
    expect limit "TEMP1_HiLimit is '$(setting changed.txt 'TEMP\TEMP1_HiLimit')', the window showed $limit" \
        same_number "$(setting changed.txt 'TEMP\TEMP1_HiLimit')" "$limit"
    expect tray "TrayItem is '$(setting changed.txt 'General\TrayItem')', expected 3" \
        [ "$(setting changed.txt 'General\TrayItem')" = 3 ]
    # Saved in twips (15 to the pixel here), as the window's own place.
    expect position "frmMain.X/Y are '$(setting changed.txt 'General\frmMain.X')' '$(setting changed.txt 'General\frmMain.Y')', the window was at $x2 $y2" \
        awk -v x="$(setting changed.txt 'General\frmMain.X')" -v y="$(setting changed.txt 'General\frmMain.Y')" \
        -v px="$x2" -v py="$y2" 'BEGIN { exit !(x != "" && y != "" && int(x / 15) == px && int(y / 15) == py) }'

    # The second start shows every change again, and changes nothing more.
    start_zaza
    read -r x3 y3 _ _ < <(helper rect form)
    expect position "the second start put the window at $x3 $y3, not $x2 $y2" \
        [ "$x3" -eq "$x2" -a "$y3" -eq "$y2" ]
    expect_shows "lblTempHiLimit#0" text "$limit" limit
    helper tab SSTab1 3 || fail "cannot select the options page"
    sleep 0.5
    shot second-options
    expect_options chkAutoRun=0 chkTopMost=0 chkStartMinimized=0 chkShowTempInF=0 chkWarningSound=0
    expect_shows "lblInterval#1" text "$interval" interval
    expect_shows imgcboTray item "$tray" tray
    [ -z "$(run_value)" ] || fail "the second start wrote the auto-start entry again"
    end_zaza exit-button
    expect_full
    dump_settings second.txt
    diff "$work/changed.txt" "$work/second.txt" >"$work/second.diff" ||
        fail "the second start changed the settings: $(cat "$work/second.diff")"
    expect_no_messages
}

# --- Fan modes -------------------------------------------------------------------
# The program's FAN1 is the board's CPU fan: chip fan 2, 3500 rpm at full
# drive, stopping below a drive of 0.20; the chip takes the top four bits of
# the duty (0-255). Its calibration table, a little faster than the fan
# really is (as a calibration on a warm day may measure): the speed at each
# duty on the falling sweep.
mode_fan=1
chip_fan=2
simple_rpm=1700
# The Manual thresholds, highest first.
manual_temps="65 55 45 35"

seed_calibration() {
    calibration_table
    {
        board_settings
        calibrated_fan "$mode_fan" "$simple_rpm"
        echo "FAN\\FAN${mode_fan}_SmartLevel=2"
        k=1
        for t in $manual_temps; do
            echo "FAN\\FAN${mode_fan}_ManualTemp$k=$t"
            k=$((k + 1))
        done
    } >"$work/calibration.txt"
    seed_settings "$work/calibration.txt"
}

# select_mode INDEX (0 Simple, 1 Smart, 2 Manual): how the fan comes into a
# mode. "restart" (scenario modes) saves the mode while Zaza is not running
# and starts Zaza on it; "tab" (scenario modes-tabs) starts Zaza once and
# clicks the fan's mode tab, as a user does.
mode_switch=restart
select_mode() {
    if [ "$mode_switch" = tab ]; then
        if [ -z "${mode_running:-}" ]; then
            start_zaza
            helper tab SSTab1 2 || fail "cannot select the fan-control page"
            mode_running=1
        fi
        helper tab "tabFanMode#$((mode_fan - 1))" "$1" || fail "cannot click mode tab $1"
    else
        echo "FAN\\FAN${mode_fan}_FanMode=$(($1 + 1))" >"$work/mode.txt"
        seed_settings "$work/mode.txt"
        start_zaza
        helper tab SSTab1 2 || fail "cannot select the fan-control page"
    fi
    sleep 0.5
}
# The mode's run ends (for a restart, through the exit button).
leave_mode() {
    [ "$mode_switch" = tab ] && [ "$1" != last ] && return 0
    end_zaza exit-button
    expect_full
}

# sample_outputs FILE COUNT: the board's duty registers, speeds and
# temperatures, one reading a second.
sample_outputs() {
    : >"$work/$1"
    for _ in $(seq 1 "$2"); do
        helper outputs default | tr '\n' ' ' >>"$work/$1"
        echo >>"$work/$1"
        sleep 1
    done
}
# column FILE NAME: the value after NAME on each line ("fan2" -> output).
outputs_of() { awk -v f="fan$chip_fan" '{ for (i = 1; i <= NF; ++i) if ($i == f) print $(i + 2) }' "$work/$1"; }
others_full() {
    awk -v f="fan$chip_fan" '{ for (i = 1; i <= NF; ++i) if ($i ~ /^fan/ && $i != f && $(i + 2) != 255) bad = 1 }
        END { exit bad }' "$work/$1"
}

# The Simple hand dragged up the bar by a quarter of it: the new target is
# saved and the fan held at its calibrated duty.
drag_hand() {
    local n=$((mode_fan - 1)) target d
    helper drag "picHand#$n" 6 4 6 -21 || fail "cannot drag the Simple hand"
    sleep 3
    dump_settings hand-settings.txt
    target=$(setting hand-settings.txt "FAN\\FAN${mode_fan}_SimpleSpeed")
    awk -v t="$target" -v old="$simple_rpm" 'BEGIN { exit !(t != "" && t > old + 500 && t < old + 1500) }' ||
        fail "the dragged hand saved the target '$target' (it was $simple_rpm)"
    sample_outputs hand.txt 3
    d=$(duty_for "$target")
    for got in $(outputs_of hand.txt); do
        sent_as "$got" "$d" || fail "after the drag to $target rpm the fan runs at $got, not $d"
    done
    shot hand
}

# step_sets FULL: the duties of the five steps of Smart and Manual mode (0,
# 40, 60 and 80 % of the full speed on the table, full duty), each step as
# every duty a full speed within 1.5 % of FULL gives: the program takes the
# full speed from its own spin-up reading ("0 97,98 131 170,171 255").
step_sets() {
    local k f d set out
    out=$(duty_forms 0)
    for k in 4 6 8; do
        set=""
        for f in $(awk -v f="$1" 'BEGIN { for (i = -15; i <= 15; i += 3) print int(f * (1000 + i) / 1000 + 0.5) }'); do
            for d in $(duty_forms "$(duty_for $((f * k / 10)))" | tr , ' '); do
                case ",$set," in *",$d,"*) ;; *) set="${set:+$set,}$d" ;; esac
            done
        done
        out="$out $set"
    done
    echo "$out 255"
}
# duty_forms D: what the chip's duty register may read after duty D was
# sent ("D" or "D,L"): a fan output of sixteen levels keeps the level (the
# top four bits) with the low four bits set.
duty_forms() {
    local level=$(($1 / 16 * 16 + 15))
    [ "$level" -eq "$1" ] && echo "$1" || echo "$1,$level"
}
# sent_as GOT D: the register reads GOT after duty D was sent.
sent_as() { case ",$(duty_forms "$2")," in *",$1,"*) return 0 ;; esac; return 1; }

# The fan the modes are checked on: its number in the program and on the
# chip, the chip temperature its Manual bands follow, its full speed.
mode_temp=temp2
full_rpm=3500

modes() {
    seed_calibration
    mode_checks
}

# Simple, Smart and Manual on fan mode_fan with its calibration in place.
mode_checks() {
    # What a mode that does not hold waits for: on a restart, the saved mode
    # must reach the tab; on a click, the Manual mode after the Smart one
    # must end the Smart worker.
    local tab_shown=mode-tab smart_hold=mode-tab manual_hold=mode-tab
    [ "$mode_switch" = tab ] && tab_shown=window smart_hold=window manual_hold=smart-exit
    local steps
    steps=$(step_sets "$full_rpm")
    local simple mode_panels=(fraSimple fraSmart fraManual)
    simple=$(duty_for "$simple_rpm")
    for mode in 0 1 2; do
        select_mode "$mode"
        shot "mode-$mode"
        expect_shows "chkEnableControl#$((mode_fan - 1))" checked 1
        expect_shows "lblCalibrated#$((mode_fan - 1))" text Calibrated
        expect_shows "tabFanMode#$((mode_fan - 1))" selected "$mode" "$tab_shown"
        for k in 0 1 2; do
            expect_shows "${mode_panels[$k]}#$((mode_fan - 1))" visible "$([ "$k" -eq "$mode" ] && echo 1 || echo 0)" mode-panel
        done
        # The mode's timer sends every second; the fan follows in under one.
        sleep 4
        sample_outputs "mode-$mode.txt" 5
        others_full "mode-$mode.txt" || fail "a fan without calibration left full duty: $(cat "$work/mode-$mode.txt")"
        case $mode in
        0) # Simple: the calibrated duty for the target speed, steadily.
            for d in $(outputs_of "mode-$mode.txt"); do
                sent_as "$d" "$simple" ||
                    fail "Simple mode drives the fan at $d, not $simple: $(cat "$work/mode-$mode.txt")"
            done
            [ "$mode_switch" = tab ] && drag_hand
            ;;
        1) # Smart: always on one of the five steps of the mode's table, not
           # on the Simple duty.
            local off=""
            for d in $(outputs_of "mode-$mode.txt"); do
                case " ${steps//,/ } " in *" $d "*) ;; *) off="$off $d" ;; esac
            done
            expect "$smart_hold" "Smart mode drives the fan at$off, off its steps ($steps)" [ -z "$off" ]
            ;;
        2) # Manual: the band of the fan's temperature the program read (a
           # reading may lag the board by a second: near a threshold either
           # neighbouring band holds).
            awk -v f="fan$chip_fan" -v temp="$mode_temp" -v steps="$steps" -v temps="$manual_temps" '
                BEGIN { split(steps, s, " "); split(temps, th, " ") }
                function band(t) { return t < th[4] ? 1 : t < th[3] ? 2 : t < th[2] ? 3 : t < th[1] ? 4 : 5 }
                function in_step(b, d,   n, k, e) { n = split(s[b], e, ","); for (k = 1; k <= n; ++k) if (e[k] == d) return 1; return 0 }
                { for (i = 1; i <= NF; ++i) { if ($i == f) d = $(i + 2); if ($i == temp) t = $(i + 1) }
                  lo = band(t - 1.5); hi = band(t + 1.5); ok = 0
                  for (b = lo; b <= hi; ++b) if (in_step(b, d)) ok = 1
                  if (!ok) { print "duty " d " at " t " C"; bad = 1 } }
                END { exit bad }' "$work/mode-$mode.txt" >"$work/mode-$mode.bad"
            expect "$manual_hold" "Manual mode off its band: $(tr '\n' ';' <"$work/mode-$mode.bad")" \
                [ ! -s "$work/mode-$mode.bad" ]
            ;;
        esac
        leave_mode "$([ "$mode" -eq 2 ] && echo last)"
    done
    expect_no_messages
}

# --- Screenshots of the main pages ----------------------------------------------
screenshots() {
    local dir=${ZAZA_SHOTS_DIR:-$root/zaza-screenshots}
    mkdir -p "$dir" || fail "cannot make $dir"
    start_zaza
    read -r x y w h < <(helper rect form)
    for page in 0 1 2 3 4; do
        helper tab SSTab1 "$page" || fail "cannot select page $page"
        # A reading or two on the new page.
        sleep 2
        if [ "$page" = 2 ]; then
            # The first visit of the fan-control page reminds of the
            # calibration; its OK closes it, as a user does.
            helper wait Notice 10 || fail "no calibration notice"
            helper click Notice OK 0 || fail "cannot close the calibration notice"
            helper gone Notice 10 || fail "the calibration notice stayed"
            sleep 1
        fi
        expect_shows SSTab1 selected "$page"
        shot "page-$page"
        convert "$work/page-$page.png" -crop "${w}x${h}+${x}+${y}" +repage \
            "$dir/zaza-page-$page.png" || fail "cannot crop page $page"
        if [ "$page" = 1 ] && [ "$(field updVoltSwap enabled)" = 1 ]; then
            # The second voltage page: its graphs were drawn out of sight and
            # show whole once it comes into sight (dark, not the frame's grey).
            helper spin updVoltSwap down || fail "cannot click the voltage page switch"
            sleep 2
            shot page-1-more
            convert "$work/page-1-more.png" -crop "${w}x${h}+${x}+${y}" +repage \
                "$dir/zaza-page-1-more.png" || fail "cannot crop the second voltage page"
            drawn=0
            for k in 4 5 6 7; do
                [ "$(field "picVoltWaveForm#$k" visible)" = 1 ] || continue
                drawn=$((drawn + 1))
                read -r gx gy gw gh < <(helper rect "picVoltWaveForm#$k") ||
                    fail "no graph $k"
                for spot in "$((gx + gw / 3)) $((gy + gh / 3))" "$((gx + gw * 2 / 3)) $((gy + gh * 2 / 3))"; do
                    set -- $spot
                    rgb=$(convert "$work/page-1-more.png" -format "%[fx:int(255*(r+g+b))]" \
                        -crop "1x1+$1+$2" +repage info: 2>/dev/null)
                    [ -n "$rgb" ] && [ "$rgb" -lt 384 ] ||
                        fail "graph $k is not drawn at ($1, $2) on the second voltage page (brightness '$rgb')"
                done
            done
            [ "$drawn" -gt 0 ] || fail "no graph on the second voltage page"
            helper spin updVoltSwap up || fail "cannot click the voltage page switch"
        fi
    done
    end_zaza exit-button
    expect_full
    expect_no_messages
    echo "screenshots in $dir"
}

case $scenario in
calibrate) calibrate_scenario ;;
first-start) first_start ;;
library-missing) library_missing ;;
modes) modes ;;
modes-tabs)
    mode_switch=tab
    modes
    ;;
screenshots) screenshots ;;
*) fail "unknown scenario" ;;
esac
pass
