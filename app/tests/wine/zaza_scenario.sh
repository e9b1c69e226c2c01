#!/usr/bin/env bash
# One scenario of Zaza.exe under Wine and Xvfb, in a prefix of its own that
# app/install.sh lays out, on the default simulated board shared through a
# state file with the helper that reads the board from outside:
#   zaza_scenario.sh SCENARIO BUILD_DIR WORK_DIR
#   alt-f4      Zaza starts, shows its window (screenshot kept as
#               WORK_DIR/zaza-alt-f4.png), the fans are slowed from outside,
#               Alt+F4 is typed: Zaza ends with every fan at full duty
#   endsession  the same, ended by a log-off (WM_ENDSESSION)
#   fault, fault-thread, fault-terminate
#               Zaza runs in its test-fault mode (ZAZA_TEST_FAULT); with its
#               guardian ended and the fans slowed from outside, the forced
#               fault (an access violation on the window thread or in a thread
#               of its own, an uncaught C++ exception) ends Zaza with every
#               fan at full duty
#   kill        Zaza is ended at once from outside: its guardian sets every
#               fan to full duty and ends; a second run ended by Alt+F4 leaves
#               no guardian behind
#   resume      the chip's fan modes are reset from outside (the fans slow
#               down), a resume from sleep reaches the window: the fan modes
#               and the duties are back, and Alt+F4 still ends Zaza cleanly
#   calibrate   the power fan is calibrated through the window: its Calibrate
#               button clicked on the fan-control page, the question answered
#               Yes; when the final message comes, the screen is kept as
#               WORK_DIR/zaza-calibration.png (graph and table window), the
#               message answered, the table and the fan's fields checked in
#               the registry; then ended as alt-f4
#   options     the same, ended by Alt+F4 after the options page: the
#               auto-start value is there from the start (the option's
#               default), goes when "Launch on Startup" is clicked and comes
#               back with the next click; the About window opened by the first
#               title button (screenshot kept as WORK_DIR/zaza-about.png) and
#               closed with Esc; the tab area expanded and collapsed
#               (WORK_DIR/zaza-expanded.png); the hide button and a click on the tray
#               icon take the window away and bring it back
#   overheat    the board's CPU is scripted to heat to 90 degrees, with the
#               power fan's control switched off in the settings: the
#               final-protection notice shows, the CPU fan runs at full
#               duty as the board says, the CPU temperature blinks red and
#               green, the warning sound option is on; screenshots of the
#               five pages (WORK_DIR/overheat/page<N>.png, the first page
#               again in each blink colour, page0-alarm.png, page0-normal.png);
#               then ended as alt-f4
set -u
scenario=$1
build=$2
root=$3
here=$(cd "$(dirname "$0")" && pwd)
app=$(cd "$here/../.." && pwd)

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi

fail() {
    echo "FAIL [$scenario]: $*" >&2
    keep_prefix=1
    exit 1
}

export WINEDEBUG=-all
export WINEARCH=win32
export WINEDLLOVERRIDES="mscoree,mshtml="

# A bare prefix is made once; each scenario installs into a copy of it.
mkdir -p "$root"
template=$root/template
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
) 9>"$root/template.lock"

work=$root/$scenario
rm -rf "$work"
mkdir -p "$work"
cp -a "$template" "$work/prefix" || fail "cannot copy the Wine prefix"
export WINEPREFIX=$work/prefix
# A passed scenario leaves its screenshots and logs; its prefix (some
# 600 MB) is kept only after a failure.
keep_prefix=0
trap 'wineserver -k >/dev/null 2>&1; [ "$keep_prefix" = 1 ] || rm -rf "$work/prefix"' EXIT

ZAZA_DRVSETUP_TIMEOUT=15 bash "$app/install.sh" "$WINEPREFIX" "$build" >"$work/install.log" 2>&1 ||
    fail "install: $(cat "$work/install.log")"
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
    # Settings of this board in which the user switched the power fan's
    # control off: the protection notice then stays up.
    settings='HKCU\Software\VB and VBA Program Settings\Tranqo V5'
    wine reg add "$settings\General" /v "Model Name" /d 865PE-NEO /f >/dev/null 2>&1 &&
        wine reg add "$settings\FAN" /v FAN3_FanMode /d 0 /f >/dev/null 2>&1 ||
        fail "cannot preset the settings"
fi
export QUARN_SIM_BOARD=$board
export QUARN_SIM_STATE=$(winpath "$work/board.state")
messages=$work/messages.log
: >"$messages"
export QUARN_MSGBOX_LOG=$(winpath "$messages")
helper="$build/bin/ZazaWineHelper.exe"

drives() { wine "$helper" board "$board" | tr -d '\r'; }

cd "$program" || fail "no program folder"

# --- The fans' safety beyond the program's life -------------------------------
start_zaza() {
    wine Zaza.exe &
    zaza=$!
    wine "$helper" wait "Tranqo V5" 90 || fail "the main window did not show; messages: $(cat "$messages")"
    wine "$helper" process ZazaGuardian.exe 30 present || fail "no guardian runs beside Zaza"
    sleep 3
}
wait_zaza_end() {
    for _ in $(seq 1 300); do
        kill -0 "$zaza" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$zaza" 2>/dev/null && fail "Zaza.exe did not end"
    wait "$zaza"
    rc=$?
}
expect_full() { # what
    drives >"$work/after.txt"
    for n in 1 2 3; do
        grep -q "^fan$n drive 1.0000$" "$work/after.txt" ||
            fail "fan $n not at full duty $1: $(cat "$work/after.txt")"
    done
}
slow_fans() {
    wine "$helper" slow default || fail "cannot reach the shared board"
    drives >"$work/before.txt"
    grep -q "drive 1.0000" "$work/before.txt" && fail "fans not slowed: $(cat "$work/before.txt")"
}
safety_scenario() {
    case $scenario in
    fault*)
        case $scenario in
        fault) export ZAZA_TEST_FAULT=access-violation ;;
        fault-thread) export ZAZA_TEST_FAULT=thread ;;
        fault-terminate) export ZAZA_TEST_FAULT=terminate ;;
        esac
        start_zaza
        # Only the fault handler may bring the fans back.
        wine "$helper" kill-process ZazaGuardian.exe || fail "the guardian could not be ended"
        slow_fans
        wine "$helper" fault "Tranqo V5" || fail "no window for the fault"
        wait_zaza_end
        [ "$rc" -ne 0 ] || fail "a faulting Zaza.exe ended with status 0"
        expect_full "after the fault"
        ;;
    kill)
        start_zaza
        slow_fans
        wine "$helper" kill "Tranqo V5" || fail "Zaza.exe could not be ended"
        wait_zaza_end
        wine "$helper" process ZazaGuardian.exe 20 gone || fail "the guardian did not end"
        expect_full "after Zaza was killed"
        # A clean end: the guardian goes with Zaza.
        start_zaza
        slow_fans
        wine "$helper" alt-f4 "Tranqo V5" || fail "no window for Alt+F4"
        wait_zaza_end
        [ "$rc" -eq 0 ] || fail "Zaza.exe ended with status $rc"
        wine "$helper" process ZazaGuardian.exe 20 gone || fail "the guardian outlived a clean end"
        expect_full "after the clean end"
        ;;
    resume)
        start_zaza
        wine "$helper" firmware-reset default || fail "cannot reach the shared board"
        sleep 4
        drives >"$work/reset.txt"
        grep -q "drive 1.0000" "$work/reset.txt" &&
            fail "the reset chip did not slow the fans: $(cat "$work/reset.txt")"
        wine "$helper" modes default | tr -d '\r' >"$work/modes-reset.txt"
        grep -q "mode 1" "$work/modes-reset.txt" || fail "modes not reset: $(cat "$work/modes-reset.txt")"
        wine "$helper" resume "Tranqo V5" || fail "no window for the resume"
        sleep 3
        wine "$helper" modes default | tr -d '\r' >"$work/modes.txt"
        for n in 1 2 3; do
            grep -q "^fan$n mode 0$" "$work/modes.txt" ||
                fail "fan $n not back in manual mode after the resume: $(cat "$work/modes.txt")"
        done
        # Uncalibrated fans: their mode holds them at full duty.
        expect_full "after the resume"
        wine "$helper" alt-f4 "Tranqo V5" || fail "no window for Alt+F4"
        wait_zaza_end
        [ "$rc" -eq 0 ] || fail "Zaza.exe ended with status $rc"
        expect_full "after the end"
        ;;
    esac
    [ -s "$messages" ] && fail "messages shown: $(cat "$messages")"
    echo "PASS [$scenario]"
    exit 0
}
case $scenario in
fault | fault-thread | fault-terminate | kill | resume) safety_scenario ;;
esac

wine Zaza.exe &
zaza=$!
wine "$helper" wait "Tranqo V5" 90 || fail "the main window did not show; messages: $(cat "$messages")"
sleep 3
import -window root "$work/screen.png" 2>/dev/null && cp "$work/screen.png" "$root/zaza-$scenario.png"

if [ "$scenario" = calibrate ]; then
    wine "$helper" tab "Tranqo V5" 2 || fail "cannot open the fan-control page"
    sleep 1
    # The third fan's panel, the power fan, lies clear of the table window.
    wine "$helper" click "Tranqo V5" Calibrate 2 || fail "no Calibrate button for the power fan"
    wine "$helper" wait "Calibration Process..." 30 || fail "no question before the run"
    wine "$helper" answer "Calibration Process..." 6 || fail "cannot answer the question"
    started=$(date +%s)
    wine "$helper" wait "Power FAN Information" 300 ||
        fail "the run did not finish; messages: $(cat "$messages")"
    echo "calibration run: $(($(date +%s) - started)) s" | tee "$work/calibration.txt"
    wine "$helper" front "Fan Calibration" || fail "no table window"
    wine "$helper" corner "Power FAN Information"
    sleep 1
    import -window root "$work/calibration.png" 2>/dev/null &&
        cp "$work/calibration.png" "$root/zaza-calibration.png"
    wine "$helper" answer "Power FAN Information" 1 || fail "cannot close the final message"
    sleep 1
    key='HKCU\Software\VB and VBA Program Settings\Tranqo V5'
    wine reg query "$key\FAN3 PWM Table" 2>/dev/null | tr -d '\r' >"$work/table.txt"
    entries=$(grep -cE '^ +[0-9]{3} +REG_SZ +[0-9]+$' "$work/table.txt")
    [ "$entries" -eq 256 ] || fail "$entries table entries stored: $(head -5 "$work/table.txt")"
    grep -qE '^ +255 +REG_SZ +[1-9][0-9]+$' "$work/table.txt" || fail "no speed at full duty"
    grep -qE '^ +000 +REG_SZ +0$' "$work/table.txt" || fail "the fan turned at duty 0"
    wine reg query "$key\FAN" 2>/dev/null | tr -d '\r' >"$work/fan.txt"
    grep -qE '^ +FAN3_Calibrated +REG_SZ +1$' "$work/fan.txt" || fail "not marked calibrated"
    # The board's power fan needs 45 % drive to start; the chip's drive has
    # sixteen levels.
    start=$(sed -n 's/^ *FAN3_StartUpPWM *REG_SZ *\([0-9]*\)$/\1/p' "$work/fan.txt")
    [ -n "$start" ] && [ "$start" -ge 100 ] && [ "$start" -le 130 ] ||
        fail "start-up duty '$start' is not where the fan starts"
fi

shot() { import -window root "$work/$1.png" 2>/dev/null || fail "no screenshot $1"; }

if [ "$scenario" = overheat ]; then
    wine "$helper" wait Notice 120 || fail "no final-protection notice; messages: $(cat "$messages")"
    sleep 1
    shot notice
    # The CPU fan is the chip's fan 2.
    drives >"$work/hot.txt"
    grep -q "^fan2 drive 1.0000$" "$work/hot.txt" || fail "CPU fan not at full: $(cat "$work/hot.txt")"
    # The CPU temperature's value label (the first row's, client point
    # 130, 96) alternates between the alarm and the normal colours.
    wine "$helper" colours "Tranqo V5" 130 96 3 | tr -d '\r' >"$work/blink.txt"
    grep -qx ff0000 "$work/blink.txt" && grep -qx 88ff88 "$work/blink.txt" ||
        fail "the CPU temperature does not blink: $(tr '\n' ' ' <"$work/blink.txt")"
    [ "$(wine "$helper" checked "Tranqo V5" " Warning Sound Effect" | tr -d '\r')" = 1 ] ||
        fail "the warning sound option is off"
    # The notice goes below the main window so that the pages show whole.
    wine "$helper" corner Notice || fail "cannot move the notice"
    for page in 0 1 2 3 4; do
        wine "$helper" tab "Tranqo V5" $page || fail "no page $page"
        sleep 1
        shot page$page
        if [ $page = 2 ]; then
            # The first visit of the fan-control page reminds of the
            # calibration; its OK closes it.
            wine "$helper" click Notice OK 0 || fail "no calibration notice"
            sleep 1
        fi
    done
    # Back on the first page, shots until both colours of the blink are
    # caught (page0-alarm.png, page0-normal.png).
    wine "$helper" tab "Tranqo V5" 0 || fail "no page 0"
    read -r x y < <(wine "$helper" point "Tranqo V5" 172 96 | tr -d '\r')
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
fi

# Spin-up left the fans at full; slow them from outside so the end must
# bring them back.
wine "$helper" slow "$board" || fail "cannot reach the shared board"
drives >"$work/before.txt"
grep -q "drive 1.0000" "$work/before.txt" && fail "fans not slowed: $(cat "$work/before.txt")"

options_steps() {
    local expected='REG_SZ C:\Program Files\Velto\Zaza\Zaza.EXE'
    local value
    value=$(wine "$helper" runvalue Tranqo | tr -d '\r')
    [ "$value" = "$expected" ] || fail "auto-start value at start: '$value'"
    wine "$helper" tab "Tranqo V5" 3 || fail "no options tab"
    sleep 1
    wine "$helper" press "Tranqo V5" " Launch on Startup" || fail "no Launch on Startup box"
    sleep 1
    wine "$helper" runvalue Tranqo >/dev/null && fail "the auto-start value stayed after unchecking"
    import -window root "$work/options.png" 2>/dev/null && cp "$work/options.png" "$root/zaza-options.png"
    wine "$helper" press "Tranqo V5" " Launch on Startup" || fail "no Launch on Startup box"
    sleep 1
    value=$(wine "$helper" runvalue Tranqo | tr -d '\r')
    [ "$value" = "$expected" ] || fail "auto-start value after checking again: '$value'"

    # The expanded tab area on the fan-control page (screenshot kept as
    # WORK_DIR/zaza-expanded.png), and back.
    wine "$helper" tab "Tranqo V5" 2 || fail "no fan-control tab"
    sleep 1
    wine "$helper" press "Tranqo V5" " Expand" || fail "no Expand box"
    wine "$helper" height "Tranqo V5" $((369 + 85)) 60 || fail "the window did not grow"
    sleep 2
    import -window root "$work/expanded.png" 2>/dev/null && cp "$work/expanded.png" "$root/zaza-expanded.png"
    wine "$helper" press "Tranqo V5" " Expand" || fail "no Expand box"
    wine "$helper" height "Tranqo V5" $((322 + 85)) 60 || fail "the window did not shrink"
    sleep 2

    # The first round title button: the About window over the main window.
    wine "$helper" click-at "Tranqo V5" 520 18 || fail "no main window for the About button"
    wine "$helper" wait "About Tranqo V5" 20 || fail "the About window did not show"
    sleep 2
    import -window root "$work/about.png" 2>/dev/null && cp "$work/about.png" "$root/zaza-about.png"
    wine "$helper" key "About Tranqo V5" 27 || fail "no About window for Esc"
    wine "$helper" gone "About Tranqo V5" 10 || fail "Esc did not close the About window"
    sleep 1

    # The second title button hides the window to the tray; a click on the
    # tray icon brings it back.
    wine "$helper" click-at "Tranqo V5" 538 18 || fail "no main window for the hide button"
    wine "$helper" gone "Tranqo V5" 10 || fail "the hide button left the window on the screen"
    wine "$helper" click-tray || fail "no tray icon to click"
    wine "$helper" wait "Tranqo V5" 10 || fail "the tray click did not bring the window back"
    sleep 1
}

case $scenario in
alt-f4 | calibrate | overheat) wine "$helper" alt-f4 "Tranqo V5" || fail "no window for Alt+F4" ;;
options)
    options_steps
    wine "$helper" alt-f4 "Tranqo V5" || fail "no window for Alt+F4"
    ;;
endsession) wine "$helper" endsession "Tranqo V5" || fail "no window for the log-off" ;;
*) fail "unknown scenario" ;;
esac

for _ in $(seq 1 300); do
    kill -0 "$zaza" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$zaza" 2>/dev/null && fail "Zaza.exe did not end"
wait "$zaza"
rc=$?
[ "$rc" -eq 0 ] || fail "Zaza.exe ended with status $rc"

drives >"$work/after.txt"
for n in 1 2 3; do
    grep -q "^fan$n drive 1.0000$" "$work/after.txt" ||
        fail "fan $n not at full duty after the end: $(cat "$work/after.txt")"
done
[ -s "$messages" ] && fail "messages shown: $(cat "$messages")"
echo "PASS [$scenario]"
