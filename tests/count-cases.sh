#!/usr/bin/env bash
# Counts the gtest cases that the last CTest run of each build folder ran,
# by program, from CTest's log: every case that started ("[ RUN      ]")
# counts once, whichever part or process of its program ran it. Shows that a
# change of how the programs are split keeps every case.
#
#   tests/count-cases.sh [BUILD_DIR...]     (default: build/native build/win32)
set -uo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || set -- build/native build/win32
status=0
for dir in "$@"; do
    log=$dir/Testing/Temporary/LastTest.log
    if [ ! -f "$log" ]; then
        echo "count-cases.sh: $dir: no CTest log ($log)" >&2
        status=1
        continue
    fi
    echo "== $dir"
    # "N/M Testing: <program>[.<part or case>]" opens each test's output.
    tr -d '\r' <"$log" | awk '
        /^[0-9]+\/[0-9]+ Testing: / { program = $3; sub(/\..*/, "", program); next }
        /^\[ RUN      \] / && program != "" { seen[program SUBSEP $4] = 1 }
        END {
            for (key in seen) { split(key, p, SUBSEP); count[p[1]]++; total++ }
            for (name in count) printf "%-28s %5d\n", name, count[name] | "sort"
            close("sort")
            printf "%-28s %5d\n", "cases in all", total
        }'
done
exit $status
