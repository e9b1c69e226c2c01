#!/usr/bin/env bash
# Checks that the window program's rooms depend downwards only: no file in a
# room of app/ (its tests included) includes a header of a room above it.
# From the top: startup, win32, window, fans, readings, board, model, shell,
# ui. The guardian is a program of its own over the rooms below it. The
# program-level folders of app/ (tools, demo, bench, tests) may include any
# room and are not checked; a room that includes one of them, or a file
# straight in app/, fails as well.
#
#   tools/check-rooms.sh [APP_DIR]     (default: the repository's app/)
#
# Prints each offending include as FILE:LINE: message and exits 1 when there
# is one; 0 when every include points down or stays in its room.
set -uo pipefail
app=${1:-$(cd "$(dirname "$0")/.." && pwd)/app}
app=${app%/}
if [ ! -d "$app" ]; then
    echo "check-rooms.sh: $app: no such folder" >&2
    exit 2
fi

# The rooms, lowest first: a room may include its own and those before it.
rooms=(ui shell model board readings fans window win32 startup guardian)
rank_of() {
    local i
    for i in "${!rooms[@]}"; do
        [ "${rooms[$i]}" = "$1" ] && { echo "$i"; return; }
    done
    echo ""
}

status=0
checked=0
for room in "${rooms[@]}"; do
    [ -d "$app/$room" ] || continue
    own=$(rank_of "$room")
    while IFS= read -r -d '' file; do
        checked=$((checked + 1))
        # "N:target" for every include of a header below app/.
        while IFS= read -r hit; do
            line=${hit%%:*}
            target=${hit#*:}
            rel=${file#"$app"/}
            case $target in
            */*) other=${target%%/*} ;;
            *)
                echo "app/$rel:$line: includes app/$target, which lies in no room"
                status=1
                continue
                ;;
            esac
            theirs=$(rank_of "$other")
            if [ -z "$theirs" ]; then
                echo "app/$rel:$line: includes app/$target, from app/$other/ (above every room)"
                status=1
            elif [ "$theirs" -gt "$own" ]; then
                echo "app/$rel:$line: includes app/$target, from the room $other above $room"
                status=1
            fi
        done < <(awk 'match($0, /^[[:space:]]*#[[:space:]]*include[[:space:]]*"app\/[^"]*"/) {
                          t = substr($0, RSTART, RLENGTH); sub(/^[^"]*"app\//, "", t); sub(/"$/, "", t)
                          print FNR ":" t }' "$file")
    done < <(find "$app/$room" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.rc' \) -print0)
done
if [ $status -ne 0 ]; then
    echo "check-rooms.sh: an include points up: move the piece it needs down, or hand it in through a narrow interface" >&2
elif [ $checked -eq 0 ]; then
    echo "check-rooms.sh: $app: no room holds a source file" >&2
    exit 2
fi
exit $status
