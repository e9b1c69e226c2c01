#!/usr/bin/env bash
# One scenario of Zaza.exe under Wine and Xvfb, in a prefix of its own that
# app/install.sh lays out, on the default simulated board shared through a
# state file with the helper that reads the board from outside:
#   zaza_scenario.sh SCENARIO BUILD_DIR WORK_DIR
#   alt-f4      Zaza starts, shows its window (screenshot kept as
#               WORK_DIR/zaza-alt-f4.png), the fans are slowed from outside,
#               Alt+F4 is typed: Zaza ends with every fan at full duty
#   endsession  the same, ended by a log-off (WM_ENDSESSION)
#   overheat    the board's CPU is scripted to heat to 90 degrees, with the
#               power fan's control switched off in the settings: the
#               final-protection notice shows, the CPU fan runs at full
#               duty as the board says, the CPU temperature blinks red and
#               green, the warning sound option is on; screenshots of the
#               five pages (WORK_DIR/overheat/page<N>.png, the first page
#               again in each blink colour, page0-alarm.png, page0-normal.png);
#               Alt+F4 then ends Zaza with every fan at full duty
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
trap 'wineserver -k >/dev/null 2>&1' EXIT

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
wine Zaza.exe &
zaza=$!
wine "$helper" wait "Tranqo V5" 90 || fail "the main window did not show; messages: $(cat "$messages")"
sleep 3
import -window root "$work/screen.png" 2>/dev/null && cp "$work/screen.png" "$root/zaza-$scenario.png"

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
    wine "$helper" move Notice 297 598 || fail "cannot move the notice"
    for page in 0 1 2 3 4; do
        wine "$helper" page "Tranqo V5" $page || fail "no page $page"
        sleep 1
        shot page$page
    done
    # Back on the first page, shots until both colours of the blink are
    # caught (page0-alarm.png, page0-normal.png).
    wine "$helper" page "Tranqo V5" 0 || fail "no page 0"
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
    cp "$work/page0.png" "$root/zaza-$scenario.png"
    wine "$helper" alt-f4 "Tranqo V5" || fail "no window for Alt+F4"
else
    # Spin-up left the fans at full; slow them from outside so the end must
    # bring them back.
    wine "$helper" slow "$board" || fail "cannot reach the shared board"
    drives >"$work/before.txt"
    grep -q "drive 1.0000" "$work/before.txt" && fail "fans not slowed: $(cat "$work/before.txt")"
fi

case $scenario in
overheat) ;;
alt-f4) wine "$helper" alt-f4 "Tranqo V5" || fail "no window for Alt+F4" ;;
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
