#!/usr/bin/env bash
# One scenario of the setup program: silent installs and uninstalls of the
# real TranqoV5-Setup.exe under Wine, in a prefix of its own.
#   setup_scenarios.sh SCENARIO SETUP_EXE BIN_DIR WORK_DIR WITH_ZAZA [PICS_DIR]
# BIN_DIR is the build's bin folder, whose files the installed ones must
# equal; WITH_ZAZA (ON/OFF) says whether the window program and its pictures
# (PICS_DIR) are part of the setup.
#
# The programs see Windows XP, but the driver installer alone sees Windows 98
# (a per-program version), so that it does only its Path step; the
# windows-xp and windows-7 scenarios let it see the NT line too, where its
# device step waits on Wine's device installer without a driver binary and
# the setup must stop it and finish all the same.
set -u
scenario=$1
setup=$2
bin=$3
root=$4
with_zaza=$5
pics=${6:-}

fail() {
    echo "FAIL [$scenario]: $*" >&2
    exit 1
}

# shellcheck source=/dev/null
. "$(dirname "$0")/../../cmake/wine-prefix.sh"

[ -f "$setup" ] || fail "no setup program at $setup"

# The programs see Windows XP; the driver installer sees Windows 98 unless a
# scenario says otherwise.
as_xp_drvsetup_98() {
    wine reg add 'HKCU\Software\Wine' /v Version /d winxp /f >/dev/null 2>&1 &&
        wine reg add 'HKCU\Software\Wine\AppDefaults\drvsetup.exe' /v Version /d win98 /f \
            >/dev/null 2>&1
}
template=$root/template
wine_template "$root" as_xp_drvsetup_98 || fail "cannot make the Wine prefix"

work=$root/$scenario
rm -rf "$work"
mkdir -p "$work"
wine_copy_prefix "$template" "$work/prefix" || fail "cannot copy the Wine prefix"
export WINEPREFIX=$work/prefix
trap 'wineserver -k >/dev/null 2>&1' EXIT

drive=$WINEPREFIX/drive_c
velto=$drive/Program\ Files/Velto
common=$velto/Common
program=$velto/Tranqo\ V5
startmenu=$drive/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Tranqo\ V5
entry=';C:\Program Files\Velto\Common\.'
env_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tranqo V5'

# --- what the setup must install, from the build's own files ----------------
# Lines "installed path|build file".
expected=()
need() { # folder name [build file]
    local src=${3:-$bin/$2}
    [ -f "$src" ] || fail "the build has no $src"
    expected+=("$1/$2|$src")
}
maybe() { # folder name [build file]: only what this build has
    local src=${3:-$bin/$2}
    [ -f "$src" ] && expected+=("$1/$2|$src")
}
# The files the window program checks before it starts, and the libraries.
for f in QuarnEnv.ini QuarnEnvA.dll QuarnA.dll QuarnHwA.dll; do need "$common" "$f"; done
for f in QuarnHwW.dll QuarnEnvW.dll QuarnW.dll; do maybe "$common" "$f"; done
maybe "$common/utf16" QuarnEnv.ini "$bin/utf16/QuarnEnv.ini"
need "$program" drvsetup.exe
need "$program" PortexII.inf
need "$program" tranqo.exe
if [ "$with_zaza" = ON ]; then
    need "$program" Zaza.exe
    need "$program" ZazaGuardian.exe
    [ -d "$pics" ] || fail "no picture folder $pics"
    n=0
    for p in "$pics"/*; do
        [ -f "$p" ] || continue
        expected+=("$program/Pics/${p##*/}|$p")
        n=$((n + 1))
    done
    [ $n -gt 0 ] || fail "no pictures in $pics"
fi

# --- helpers ------------------------------------------------------------------
reg_value() { # key value
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
        sed -n "s/^    $2    REG_[A-Z_]*    //p"
}
path_value() { reg_value "$env_key" Path; }
set_path() {
    wine reg add "$env_key" /v Path /t REG_EXPAND_SZ /d "$1" /f >/dev/null 2>&1 ||
        fail "cannot set Path"
}
has_key() { wine reg query "$1" >/dev/null 2>&1; }

expect_eq() { # what expected actual
    [ "$2" == "$3" ] ||
        fail "$1: expected [${2:0:300}] (${#2} characters), got [${3:0:300}] (${#3} characters)"
}

# The setup's status: 3 (installed, the hardware driver still to be
# installed) wherever the setup sees the NT line, since this build ships no
# driver binary; 0 on the Windows 9x line, which needs none.
want_status=3
install() {
    local start=$SECONDS
    timeout 180 wine "$setup" /S
    local rc=$?
    [ $rc -eq $want_status ] || fail "the setup program ended with $rc, wanted $want_status"
    timeout 60 wineserver -w || fail "Wine did not settle after the setup"
    setup_seconds=$((SECONDS - start))
    if [ $want_status = 3 ]; then
        grep -q "The hardware driver still has to be installed" "$program/Setup.log" ||
            fail "Setup.log does not say that the driver is missing: $(cat "$program/Setup.log")"
    else
        grep -q "^Installed" "$program/Setup.log" || fail "Setup.log: $(cat "$program/Setup.log")"
    fi
}

# The uninstaller copies itself away and runs from there; it is done when
# every program of the prefix has ended.
uninstall() {
    [ -f "$program/Uninstall.exe" ] || fail "no uninstaller in the program folder"
    timeout 180 wine 'C:\Program Files\Velto\Tranqo V5\Uninstall.exe' /S ||
        fail "the uninstaller did not start"
    timeout 180 wineserver -w || fail "the uninstaller did not end"
}

check_installed() {
    local line dst src
    for line in "${expected[@]}"; do
        dst=${line%%|*}
        src=${line#*|}
        [ -f "$dst" ] || fail "not installed: ${dst#"$drive"/}"
        cmp -s "$dst" "$src" || fail "installed ${dst#"$drive"/} differs from $src"
    done
    [ -f "$program/Uninstall.exe" ] || fail "no uninstaller"
    [ -f "$program/Setup.log" ] || fail "no Setup.log"
    # Nothing else lands in the two folders.
    local count
    count=$(find "$velto" -type f | wc -l)
    expect_eq "files under Program Files\\Velto" $((${#expected[@]} + 2)) "$count"
    [ -f "$startmenu/tranqo sensors.lnk" ] || fail "no Start-menu entry for tranqo"
    # The shortcut's arguments are UTF-16 text.
    strings -a -el "$startmenu/tranqo sensors.lnk" | grep -qF '\tranqo.exe" --database' ||
        fail "the Start-menu entry does not start tranqo.exe"
    strings -a -el "$startmenu/tranqo sensors.lnk" | grep -q ' sensors"$' ||
        fail "the Start-menu entry does not show tranqo sensors"

    [ -f "$startmenu/Uninstall Tranqo V5.lnk" ] || fail "no Start-menu entry for the uninstaller"
    if [ "$with_zaza" = ON ]; then
        [ -f "$startmenu/Tranqo V5.lnk" ] || fail "no Start-menu entry for the program"
        grep -qa 'Zaza.exe' "$startmenu/Tranqo V5.lnk" ||
            fail "the Start-menu entry does not lead to Zaza.exe"
    else
        [ ! -e "$startmenu/Tranqo V5.lnk" ] || fail "a Start-menu entry for a program not built"
    fi
    expect_eq "registered uninstaller" '"C:\Program Files\Velto\Tranqo V5\Uninstall.exe"' \
        "$(reg_value "$uninstall_key" UninstallString)"
}

check_removed() {
    local line dst
    for line in "${expected[@]}"; do
        dst=${line%%|*}
        [ ! -e "$dst" ] || fail "left behind: ${dst#"$drive"/}"
    done
    [ ! -e "$program/Uninstall.exe" ] || fail "the uninstaller is left behind"
    [ ! -e "$program/Setup.log" ] || fail "Setup.log is left behind"
    [ ! -e "$startmenu" ] || fail "the Start-menu folder is left behind"
    has_key "$uninstall_key" && fail "the uninstall key is left behind"
    expect_eq "the auto-start value" "" "$(reg_value "$run_key" Tranqo)"
    return 0
}

# Writes the window program's auto-start value and another program's.
write_run_values() {
    wine reg add "$run_key" /v Tranqo /d 'C:\Program Files\Velto\Tranqo V5\ZAZA.EXE' /f \
        >/dev/null 2>&1 || fail "cannot write the Run value"
    wine reg add "$run_key" /v Other /d 'C:\Other\other.exe' /f >/dev/null 2>&1 ||
        fail "cannot write the Run value"
}

before=$(path_value)
[ -n "$before" ] || fail "the new prefix has no Path"

case $scenario in
full-cycle | windows-98)
    # The whole cycle; windows-98 runs it with every program of the prefix
    # seeing Windows 98, the oldest line the suite serves.
    if [ "$scenario" = windows-98 ]; then
        wine reg add 'HKCU\Software\Wine' /v Version /d win98 /f >/dev/null 2>&1 ||
            fail "cannot set the Windows version"
        timeout 60 wineserver -w
        want_status=0
    fi
    install
    check_installed
    expect_eq "Path after the setup" "$before$entry" "$(path_value)"
    write_run_values
    uninstall
    check_removed
    [ ! -e "$velto" ] || fail "Program Files\\Velto is left behind: $(find "$velto")"
    expect_eq "the other program's Run value" 'C:\Other\other.exe' "$(reg_value "$run_key" Other)"
    expect_eq "Path after the uninstall" "$before" "$(path_value)"
    ;;
windows-xp | windows-7)
    # Every program, the driver installer too, sees the NT line: the setup
    # stops the driver step at its bound, finishes, and says what is left.
    version=${scenario#windows-}
    [ "$version" = xp ] && version=winxp || version=win7
    wine reg delete 'HKCU\Software\Wine\AppDefaults\drvsetup.exe' /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine' /v Version /d "$version" /f >/dev/null 2>&1 ||
        fail "cannot set the Windows version"
    timeout 60 wineserver -w
    install
    [ "$setup_seconds" -le 60 ] || fail "the setup took $setup_seconds s, over 60 s"
    echo "[$scenario] the setup finished in $setup_seconds s"
    check_installed
    expect_eq "Path after the setup" "$before$entry" "$(path_value)"
    uninstall
    check_removed
    [ ! -e "$velto" ] || fail "Program Files\\Velto is left behind: $(find "$velto")"
    expect_eq "Path after the uninstall" "$before" "$(path_value)"
    ;;
reinstall)
    # A second setup over the first adds nothing twice; one uninstall takes
    # everything away.
    install
    install
    check_installed
    expect_eq "Path after two setups" "$before$entry" "$(path_value)"
    write_run_values
    uninstall
    check_removed
    [ ! -e "$velto" ] || fail "Program Files\\Velto is left behind: $(find "$velto")"
    expect_eq "Path after the uninstall" "$before" "$(path_value)"
    ;;
path-entries)
    # Whatever else happened to Path since the setup, the uninstaller takes
    # out its own entry only. Each row: Path at the uninstall | Path after.
    own='C:\Program Files\Velto\Common\.'
    rows=(
        "$before$entry;C:\\Tools\\bin|$before;C:\\Tools\\bin"
        "$before$entry;$own""old;C:\\Tools\\bin|$before;$own""old;C:\\Tools\\bin"
        "$own;$before|$before"
        "$before;c:\\program files\\velto\\common\\.$entry|$before;c:\\program files\\velto\\common\\."
        "$before;;$entry;|$before;;;"
        "$own|"
    )
    for row in "${rows[@]}"; do
        set_path "$before"
        install
        set_path "${row%%|*}"
        uninstall
        check_removed
        expect_eq "Path after the uninstall from [${row%%|*}]" "${row#*|}" "$(path_value)"
    done
    ;;
long-path)
    # A Path too long for the uninstaller to read whole is left untouched,
    # never written back cut short.
    long=$before
    for i in $(seq 1 80); do long="$long;C:\\Tools\\Package$i\\bin"; done
    [ ${#long} -gt 1100 ] || fail "test Path too short"
    set_path "$long"
    install
    check_installed
    expect_eq "Path after the setup" "$long$entry" "$(path_value)"
    uninstall
    check_removed
    expect_eq "Path after the uninstall" "$long$entry" "$(path_value)"
    ;;
user-files)
    # Files the user put into the setup's folders stay, and so do their
    # folders; everything the setup brought goes.
    install
    marker="$program/keep the trace running.TXT"
    echo trace >"$marker"
    echo mine >"$common/notes.txt"
    uninstall
    check_removed
    [ -f "$marker" ] || fail "the user's file in the program folder was removed"
    [ -f "$common/notes.txt" ] || fail "the user's file in the common folder was removed"
    expect_eq "files left" 2 "$(find "$velto" -type f | wc -l)"
    ;;
*)
    fail "unknown scenario"
    ;;
esac

rm -rf "$work/prefix"
echo "PASS [$scenario]"
