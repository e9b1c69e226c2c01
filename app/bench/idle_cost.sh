#!/usr/bin/env bash
# What Zaza costs at idle under Wine, against an idle Wine program in the
# same prefix: the CPU time (user + system, from /proc/<pid>/stat) of the
# program and of the prefix's wineserver over a span after a settling time,
# with a baseline and a Zaza run in every round, and the difference per
# round. A measurement, not a test: it prints the figures and exits 0.
#
#   app/bench/idle_cost.sh [BUILD_DIR [ROUNDS [SETTLE_S [SPAN_S]]]]
#
# BUILD_DIR: a Windows build (default build/win32), installed into a prefix
# of the script's own (BUILD_DIR/idle-cost/prefix, kept between runs).
# ZAZA_EXE=<file> runs that Zaza.exe instead of the installed one (an older
# build, for a before/after figure). ZAZA_IDLE_BASELINE names the idle
# program (default: Wine's notepad). Defaults: 3 rounds, 30 s settling, 60 s
# measured. Without a display the runs get a virtual screen of their own.
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$repo/build/win32}" && pwd)
rounds=${2:-3}
settle=${3:-30}
span=${4:-60}

if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$build" "$rounds" "$settle" "$span"
fi

work=$build/idle-cost
prefix=$work/prefix
mkdir -p "$work"
export WINEPREFIX=$prefix
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/.idle-cost-installed" ]; then
    ZAZA_DRVSETUP_TIMEOUT=10 bash "$repo/app/install.sh" "$prefix" "$build" >"$work/install.log" 2>&1 ||
        { echo "idle_cost: install failed: $(tail -5 "$work/install.log")" >&2; exit 1; }
    touch "$prefix/.idle-cost-installed"
fi
program="$prefix/drive_c/Program Files/Velto/Zaza"
if [ -n "${ZAZA_EXE:-}" ]; then
    cp "$ZAZA_EXE" "$program/Zaza.exe" || exit 1
else
    cp "$build/bin/Zaza.exe" "$program/Zaza.exe" || exit 1
fi
# Settings of the default board without auto-start, so that nothing but
# the program's idle work runs.
wine reg add 'HKCU\Software\VB and VBA Program Settings\Tranqo V5\General' /v AutoRun /d 0 /f \
    >/dev/null 2>&1
export QUARN_SIM_BOARD=default
export QUARN_SIM_STATE="Z:${work//\//\\}\\board.state"

hz=$(getconf CLK_TCK)
# Ticks (user + system) of a process; 0 when it is gone.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
# The processes of this prefix whose command line holds PATTERN.
prefix_pids() {
    local pid
    for pid in $(pgrep -f "$1"); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$prefix" && echo "$pid"
    done
}
server_pid() {
    local pid
    for pid in $(pgrep wineserver); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$prefix" && echo "$pid" && return
    done
}
sum_ticks() {
    local total=0 pid
    for pid in "$@"; do total=$((total + $(ticks "$pid"))); done
    echo "$total"
}

# measure NAME PATTERN COMMAND...: starts the command, lets it settle, and
# prints "program_percent server_percent" of a core over the span.
measure() {
    local name=$1 pattern=$2
    shift 2
    wineserver -k >/dev/null 2>&1
    wineserver -w
    ("$@" >/dev/null 2>&1 &)
    sleep "$settle"
    local pids server p0 s0 p1 s1
    pids=$(prefix_pids "$pattern")
    server=$(server_pid)
    [ -n "$pids" ] && [ -n "$server" ] || { echo "idle_cost: $name did not start" >&2; echo "nan nan"; return; }
    p0=$(sum_ticks $pids)
    s0=$(ticks "$server")
    sleep "$span"
    p1=$(sum_ticks $pids)
    s1=$(ticks "$server")
    wineserver -k >/dev/null 2>&1
    awk -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v hz="$hz" -v t="$span" \
        'BEGIN { printf "%.2f %.2f\n", 100 * p / hz / t, 100 * s / hz / t }'
}

baseline=${ZAZA_IDLE_BASELINE:-notepad}
echo "idle cost: $rounds rounds, $settle s settling, $span s measured; % of one core"
echo "round  baseline(program server)  zaza(program server)  difference"
diffs=""
for r in $(seq 1 "$rounds"); do
    read -r bp bs < <(measure baseline "$baseline" wine "$baseline")
    read -r zp zs < <(measure zaza 'Zaza(Guardian)?\.exe' bash -c "cd '$program' && exec wine Zaza.exe")
    d=$(awk -v a="$bp" -v b="$bs" -v c="$zp" -v e="$zs" 'BEGIN { printf "%.2f", (c + e) - (a + b) }')
    diffs="$diffs $d"
    printf '%5d  %8s %8s         %8s %8s        %8s\n' "$r" "$bp" "$bs" "$zp" "$zs" "$d"
done
printf '%s\n' $diffs | sort -g | awk '{ v[++n] = $1; s += $1 }
    END { printf "difference per round: median %.2f, mean %.2f, min %.2f, max %.2f (%% of a core)\n",
          (n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2), s / n, v[1], v[n] }'
