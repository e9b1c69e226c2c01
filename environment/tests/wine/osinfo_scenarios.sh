#!/usr/bin/env bash
# COSInformation on one Windows version under Wine, in a prefix of its own.
#   osinfo_scenarios.sh VERSION PROBE_EXE WORK_DIR
# VERSION is a Wine version name (win95, win98, winme, win2k, winxp); the probe prints
# "key=value" lines that are compared with what that Windows reports.
set -u
version=$1
probe=$2
root=$3

fail() {
    echo "FAIL [$version]: $*" >&2
    exit 1
}

# shellcheck source=/dev/null
. "$(dirname "$0")/../../../cmake/wine-prefix.sh"

template=$root/template
wine_template "$root" || fail "cannot make the Wine prefix"

work=$root/$version
rm -rf "$work"
mkdir -p "$work"
wine_copy_prefix "$template" "$work/prefix" || fail "cannot copy the Wine prefix"
export WINEPREFIX=$work/prefix
trap 'wineserver -k >/dev/null 2>&1' EXIT

wine reg add 'HKCU\Software\Wine' /v Version /d "$version" /f >/dev/null 2>&1 ||
    fail "cannot set the Windows version"
wineserver -w

# The system language follows the locale Wine starts in.
out=$(env LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 wine "$probe" | tr -d '\r') || fail "the probe failed"
echo "$out"

expect() { # key value
    local got
    got=$(sed -n "s/^$1=//p" <<<"$out")
    [ "$got" == "$2" ] || fail "$1: expected [$2], got [$got]"
}

# Wine's Windows user is the Unix user.
expect user "$(id -un)"
expect language 31
expect languagestr "English (US)"

case $version in
win95)
    expect platform 2
    expect platformstr "Microsoft Windows 95"
    expect verstr "4.0.950 "
    expect isnt 0
    ;;
win98)
    # Wine's Windows 98 is the second edition. The 9x line carries the
    # version in the build number's high word until the platform query cuts
    # it to the build.
    expect verstr-before "4.10.$((4 << 24 | 10 << 16 | 2222))  A "
    expect platform 4
    expect platformstr "Microsoft Windows 98 SE"
    expect verstr "4.10.2222  A "
    expect ver "4|10|2222| A "
    expect isnt 0
    ;;
winme)
    expect platform 5
    expect platformstr "Microsoft Windows ME"
    expect verstr "4.90.3000  "
    expect isnt 0
    ;;
win2k)
    expect verstr-before "5.0.2195 Service Pack 4"
    expect platform 8
    expect platformstr "Microsoft Windows 2000"
    expect verstr "5.0.2195 Service Pack 4"
    expect ver "5|0|2195|Service Pack 4"
    expect isnt 1
    ;;
winxp)
    expect platform 9
    expect platformstr "Microsoft Windows XP"
    expect verstr "5.1.2600 Service Pack 3"
    expect ver "5|1|2600|Service Pack 3"
    expect isnt 1
    ;;
*)
    fail "unknown version"
    ;;
esac

rm -rf "$work/prefix"
echo "PASS [$version]"
