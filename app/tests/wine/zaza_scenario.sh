#!/usr/bin/env bash
# One scenario of Zaza.exe under Wine and Xvfb, in a prefix of its own that
# app/install.sh lays out, on the default simulated board shared through a
# state file with the helper that reads the board from outside:
#   zaza_scenario.sh SCENARIO BUILD_DIR WORK_DIR
#   alt-f4      Zaza starts, shows its window (screenshot kept as
#               WORK_DIR/zaza-alt-f4.png), the fans are slowed from outside,
#               Alt+F4 is typed: Zaza ends with every fan at full duty
#   endsession  the same, ended by a log-off (WM_ENDSESSION)
#   options     the same, ended by Alt+F4 after the options page: the
#               auto-start value is there from the start (the option's
#               default), goes when "Launch on Startup" is clicked and comes
#               back with the next click; the About window opened by the first
#               title button (screenshot kept as WORK_DIR/zaza-about.png) and
#               closed with Esc; the tab area expanded and collapsed
#               (WORK_DIR/zaza-expanded.png); the hide button and a click on the tray
#               icon take the window away and bring it back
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
export QUARN_SIM_BOARD=default
export QUARN_SIM_STATE=$(winpath "$work/board.state")
messages=$work/messages.log
: >"$messages"
export QUARN_MSGBOX_LOG=$(winpath "$messages")
helper="$build/bin/ZazaWineHelper.exe"

drives() { wine "$helper" board default | tr -d '\r'; }

cd "$program" || fail "no program folder"
wine Zaza.exe &
zaza=$!
wine "$helper" wait "Tranqo V5" 90 || fail "the main window did not show; messages: $(cat "$messages")"
sleep 3
import -window root "$work/screen.png" 2>/dev/null && cp "$work/screen.png" "$root/zaza-$scenario.png"

# Spin-up left the fans at full; slow them from outside so the end must
# bring them back.
wine "$helper" slow default || fail "cannot reach the shared board"
drives >"$work/before.txt"
grep -q "drive 1.0000" "$work/before.txt" && fail "fans not slowed: $(cat "$work/before.txt")"

options_steps() {
    local expected='REG_SZ C:\Program Files\Velto\Zaza\Zaza.EXE'
    local value
    value=$(wine "$helper" runvalue Tranqo | tr -d '\r')
    [ "$value" = "$expected" ] || fail "auto-start value at start: '$value'"
    wine "$helper" click-tab "Tranqo V5" 3 || fail "no options tab"
    sleep 1
    wine "$helper" click "Tranqo V5" " Launch on Startup" || fail "no Launch on Startup box"
    sleep 1
    wine "$helper" runvalue Tranqo >/dev/null && fail "the auto-start value stayed after unchecking"
    import -window root "$work/options.png" 2>/dev/null && cp "$work/options.png" "$root/zaza-options.png"
    wine "$helper" click "Tranqo V5" " Launch on Startup" || fail "no Launch on Startup box"
    sleep 1
    value=$(wine "$helper" runvalue Tranqo | tr -d '\r')
    [ "$value" = "$expected" ] || fail "auto-start value after checking again: '$value'"

    # The expanded tab area on the fan-control page (screenshot kept as
    # WORK_DIR/zaza-expanded.png), and back.
    wine "$helper" click-tab "Tranqo V5" 2 || fail "no fan-control tab"
    sleep 1
    wine "$helper" click "Tranqo V5" " Expand" || fail "no Expand box"
    wine "$helper" height "Tranqo V5" $((369 + 85)) 60 || fail "the window did not grow"
    sleep 2
    import -window root "$work/expanded.png" 2>/dev/null && cp "$work/expanded.png" "$root/zaza-expanded.png"
    wine "$helper" click "Tranqo V5" " Expand" || fail "no Expand box"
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
alt-f4) wine "$helper" alt-f4 "Tranqo V5" || fail "no window for Alt+F4" ;;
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
