#!/usr/bin/env bash
# The rooms check on small app/ trees: downward and same-room includes pass,
# an include from a room above fails with its file and line, whether in a
# room's sources or its tests, and so does one of a header in no room.
#
#   tools/tests/check_rooms.sh CHECK_SCRIPT
set -uo pipefail
check=${1:?usage: check_rooms.sh CHECK_SCRIPT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# tree NAME: a fresh app/ whose files are given as "path|include" lines.
tree() {
    local dir=$work/$1/app line path include
    mkdir -p "$dir"
    while IFS='|' read -r path include; do
        [ -n "$path" ] || continue
        mkdir -p "$(dirname "$dir/$path")"
        { [ -n "$include" ] && echo "#include \"$include\""; echo "int x;"; } >>"$dir/$path"
    done
    echo "$dir"
}

# expect NAME STATUS [TEXT]: the check of tree NAME exits STATUS and, when
# TEXT is given, says it.
expect() {
    local name=$1 want=$2 text=${3:-} out got
    out=$(bash "$check" "$work/$name/app" 2>&1)
    got=$?
    if [ "$got" -ne "$want" ]; then
        echo "FAIL $name: exit $got, expected $want"$'\n'"$out"
        fail=1
    elif [ -n "$text" ] && ! grep -qF -- "$text" <<<"$out"; then
        echo "FAIL $name: no \"$text\" in"$'\n'"$out"
        fail=1
    else
        echo "ok   $name"
    fi
}

base='ui/Controls.h|
model/Settings.h|app/ui/Controls.h
fans/FanControl.h|app/model/Settings.h
fans/FanControl.cpp|app/fans/FanControl.h
startup/modMain.cpp|app/fans/FanControl.h
tools/Show.cpp|app/startup/modMain.h'

tree down <<<"$base" >/dev/null
expect down 0

tree up <<<"$base
model/Settings.cpp|app/model/Settings.h
model/Settings.cpp|app/fans/FanControl.h" >/dev/null
expect up 1 "app/model/Settings.cpp:3: includes app/fans/FanControl.h, from the room fans above model"

tree up-test <<<"$base
fans/tests/FanControlTests.cpp|app/startup/modMain.h" >/dev/null
expect up-test 1 "app/fans/tests/FanControlTests.cpp:1: includes app/startup/modMain.h, from the room startup above fans"

tree roomless <<<"$base
window/frmMain.cpp|app/modMain.h" >/dev/null
expect roomless 1 "app/window/frmMain.cpp:1: includes app/modMain.h, which lies in no room"

tree program <<<"$base
board/FlatBinding.cpp|app/tests/safety/SafetyRig.h" >/dev/null
expect program 1 "from app/tests/ (above every room)"

exit $fail
