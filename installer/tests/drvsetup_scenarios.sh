#!/usr/bin/env bash
# One scenario of the driver installer, run as a real program under Wine in a
# prefix of its own.
#   drvsetup_scenarios.sh SCENARIO BIN_DIR WORK_DIR TEST_INF FAKE_NEWDEV
# BIN_DIR holds drvsetup.exe and the shipped PortexII.inf; TEST_INF is a
# description file of a root device with no service and no files; FAKE_NEWDEV
# a new-device library that records driver updates (and fails them on demand).
# Message boxes are recorded through QUARN_MSGBOX_LOG.
set -u
scenario=$1
bin=$2
root=$3
test_inf=$4
fake_newdev=$5

fail() {
    echo "FAIL [$scenario]: $*" >&2
    exit 1
}

# shellcheck source=/dev/null
. "$(dirname "$0")/../../cmake/wine-prefix.sh"

template=$root/template
wine_template "$root" || fail "cannot make the Wine prefix"

work=$root/$scenario
rm -rf "$work"
mkdir -p "$work/app"
wine_copy_prefix "$template" "$work/prefix" || fail "cannot copy the Wine prefix"
export WINEPREFIX=$work/prefix
trap 'wineserver -k >/dev/null 2>&1' EXIT

winpath() { echo "Z:${1//\//\\}"; }
messages=$work/messages.log
updates=$work/updates.log
export QUARN_MSGBOX_LOG=$(winpath "$messages")
export QUARN_NEWDEV_LOG=$(winpath "$updates")
: >"$messages"
: >"$updates"

env_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
folder='C:\Velto\Common'
entry=';C:\Velto\Common\.'

# Puts drvsetup.exe into the scenario's folder with the given companions:
# "inf" (the shipped description file), "test-inf" (the test's own, under the
# shipped name), "fake-newdev".
install_app() {
    cp "$bin/drvsetup.exe" "$work/app/"
    for part in "$@"; do
        case $part in
        inf) cp "$bin/PortexII.inf" "$work/app/PortexII.inf" ;;
        test-inf) cp "$test_inf" "$work/app/PortexII.inf" ;;
        fake-newdev)
            cp "$fake_newdev" "$work/app/newdev.dll"
            export WINEDLLOVERRIDES="mscoree,mshtml=;newdev=n"
            ;;
        esac
    done
}

run() {
    wine "$work/app/drvsetup.exe" "$@"
    local rc=$?
    [ "$rc" -eq 0 ] || fail "drvsetup ended with $rc"
}

path_value() {
    wine reg query "$env_key" /v Path 2>/dev/null | tr -d '\r' |
        sed -n 's/^    Path    REG_[A-Z_]*    //p'
}

path_type() {
    wine reg query "$env_key" /v Path 2>/dev/null | tr -d '\r' |
        sed -n 's/^    Path    \(REG_[A-Z_]*\)    .*/\1/p'
}

set_path() { # text [type]
    wine reg add "$env_key" /v Path /t "${2:-REG_EXPAND_SZ}" /d "$1" /f >/dev/null 2>&1 ||
        fail "cannot set Path"
}

devices() {
    wine reg query 'HKLM\System\CurrentControlSet\Enum' /s 2>/dev/null | tr -d '\r' |
        grep -c '^    HardwareId    REG_MULTI_SZ    root\\portexii$'
}

set_windows() {
    wine reg add 'HKCU\Software\Wine' /v Version /d "$1" /f >/dev/null 2>&1 ||
        fail "cannot set the Windows version"
    wineserver -w
}

expect_eq() { # what expected actual
    [ "$2" == "$3" ] ||
        fail "$1: expected [${2:0:300}] (${#2} characters), got [${3:0:300}] (${#3} characters)"
}

no_messages() { [ ! -s "$messages" ] || fail "unexpected message boxes: $(cat "$messages")"; }

before=$(path_value)
[ -n "$before" ] || fail "the new prefix has no Path"

case $scenario in
short-folder)
    # Folders of ten characters or fewer are never added.
    install_app
    run 'C:\Velto'
    run 'C:\Velto\C'
    expect_eq "Path after short folders" "$before" "$(path_value)"
    no_messages
    ;;
append-once)
    install_app
    run "$folder"
    expect_eq "Path after the first run" "$before$entry" "$(path_value)"
    expect_eq "type of Path" REG_EXPAND_SZ "$(path_type)"
    run "$folder"
    expect_eq "Path after the second run" "$before$entry" "$(path_value)"
    no_messages
    ;;
case-sensitive)
    # The search for the folder tells letters' cases apart.
    install_app
    set_path "$before;c:\\velto\\common\\."
    run "$folder"
    expect_eq "Path" "$before;c:\\velto\\common\\.$entry" "$(path_value)"
    ;;
long-path)
    # A Path far longer than the first read buffer is read and kept whole
    # (and, as every Path written, stored as an expandable text).
    install_app
    long="$before"
    for i in $(seq 1 150); do long="$long;C:\\Tools\\Package$i\\bin"; done
    [ ${#long} -gt 3000 ] || fail "test Path too short"
    set_path "$long" REG_SZ
    run "$folder"
    expect_eq "long Path" "$long$entry" "$(path_value)"
    expect_eq "type of Path" REG_EXPAND_SZ "$(path_type)"
    no_messages
    ;;
exact-buffer)
    # A Path of 1022 characters fills the first buffer with its NUL.
    install_app
    text="$before;C:\\"
    while [ ${#text} -lt 1022 ]; do text="${text}x"; done
    set_path "$text"
    run "$folder"
    expect_eq "Path" "$text$entry" "$(path_value)"
    no_messages
    ;;
missing-path)
    # Without a Path value the failed read is reported and the folder becomes
    # the whole new value.
    install_app
    wine reg delete "$env_key" /v Path /f >/dev/null 2>&1 || fail "cannot delete Path"
    run "$folder"
    expect_eq "new Path" 'C:\Velto\Common\.' "$(path_value)"
    expect_eq "messages" ": Query Value failed" "$(cat "$messages")"
    ;;
windows-98)
    # On the 9x line only the Path step runs.
    install_app test-inf fake-newdev
    set_windows win98
    run "$folder"
    expect_eq "Path" "$before$entry" "$(path_value)"
    expect_eq "devices" 0 "$(devices)"
    expect_eq "driver updates" "" "$(cat "$updates")"
    no_messages
    ;;
no-inf)
    # Without the description file nothing is installed.
    install_app fake-newdev
    run "$folder"
    expect_eq "Path" "$before$entry" "$(path_value)"
    expect_eq "devices" 0 "$(devices)"
    expect_eq "driver updates" "" "$(cat "$updates")"
    no_messages
    ;;
create-then-update)
    # The first run creates the root device and installs its driver; the
    # second finds it and only updates the driver.
    install_app test-inf fake-newdev
    set_windows winxp
    run "$folder"
    expect_eq "devices after the first run" 1 "$(devices)"
    expect_eq "driver updates" 'root\portexii|PortexII.inf|1' "$(cat "$updates")"
    run "$folder"
    expect_eq "devices after the second run" 1 "$(devices)"
    expect_eq "driver updates" 'root\portexii|PortexII.inf|1
root\portexii|PortexII.inf|1' "$(cat "$updates")"
    no_messages
    ;;
shipped-inf)
    # The shipped description file names the class the device is made in.
    install_app inf fake-newdev
    run "$folder"
    expect_eq "devices" 1 "$(devices)"
    class=$(wine reg query 'HKLM\System\CurrentControlSet\Enum\ROOT\SYSTEM' /s 2>/dev/null |
        tr -d '\r' | sed -n 's/^    ClassGUID    REG_SZ    //p' | sort -u)
    expect_eq "class of the device" '{4D36E97D-E325-11CE-BFC1-08002BE10318}' "$class"
    expect_eq "driver updates" 'root\portexii|PortexII.inf|1' "$(cat "$updates")"
    ;;
long-id-list)
    # A device whose hardware-id list is far longer than the first buffer,
    # with the id as its last string, is found: only its driver is updated.
    install_app test-inf fake-newdev
    ids=""
    for i in $(seq 1 40); do ids="${ids}ACPI\\VEN_VELTO&DEV_$i&SUBSYS_00000000|"; done
    ids="${ids}root\\portexii"
    device='HKLM\System\CurrentControlSet\Enum\ROOT\SYSTEM\0042'
    wine reg add "$device" /v ClassGUID /d '{4D36E97D-E325-11CE-BFC1-08002BE10318}' /f \
        >/dev/null 2>&1 || fail "cannot add the device"
    wine reg add "$device" /v HardwareId /t REG_MULTI_SZ /s '|' /d "$ids" /f >/dev/null 2>&1 ||
        fail "cannot add the device's hardware ids"
    run "$folder"
    expect_eq "devices created" 0 "$(devices)"
    expect_eq "driver updates" 'root\portexii|PortexII.inf|1' "$(cat "$updates")"
    no_messages
    ;;
failed-update)
    # A device whose driver cannot be installed is removed again, and the
    # next run tries afresh.
    install_app test-inf fake-newdev
    export QUARN_NEWDEV_FAIL=0x2
    run "$folder"
    expect_eq "devices" 0 "$(devices)"
    run "$folder"
    expect_eq "devices" 0 "$(devices)"
    expect_eq "driver updates" 'root\portexii|PortexII.inf|1
root\portexii|PortexII.inf|1' "$(cat "$updates")"
    unset QUARN_NEWDEV_FAIL
    run "$folder"
    expect_eq "devices once the update succeeds" 1 "$(devices)"
    ;;
wine-installer)
    # The same two runs with Wine's own device installer.
    install_app test-inf
    set_windows win2k
    run "$folder"
    expect_eq "devices after the first run" 1 "$(devices)"
    run "$folder"
    expect_eq "devices after the second run" 1 "$(devices)"
    no_messages
    ;;
*)
    fail "unknown scenario"
    ;;
esac

rm -rf "$work/prefix"
echo "PASS [$scenario]"
