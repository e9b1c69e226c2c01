#!/usr/bin/env bash
# The install rules: "cmake --install" lays out tranqo, its database, the
# built-in boards and the man page, and the installed tranqo finds its
# database in the install's data folder.
# Usage: tranqo_install.sh BUILD_DIR
set -u
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tranqo-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
status=0
bad() {
    echo "FAIL: $*"
    status=1
}

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
for f in bin/tranqo share/tranqo/QuarnEnv.ini share/man/man1/tranqo.1; do
    [ -f "$prefix/$f" ] || bad "not installed: $f"
done
[ -x "$prefix/bin/tranqo" ] || bad "bin/tranqo is not executable"
boards=$(find "$prefix/share/tranqo/boards" -name '*.board' | wc -l)
[ "$boards" = 8 ] || bad "$boards built-in boards installed, wanted 8"
grep -q 'Exit status' "$prefix/share/man/man1/tranqo.1" || bad "the man page has no exit statuses"
grep -q 'every fan back to the board' "$prefix/share/man/man1/tranqo.1" || bad "the man page lacks the commands"

# The installed program, run from elsewhere, finds the installed database.
out=$(cd / && env -u QUARN_ENV_DATABASE "$prefix/bin/tranqo" record --json) ||
    bad "the installed tranqo failed: $out"
printf '%s' "$out" | python3 -c "
import json, sys, os
d = json.load(sys.stdin)
assert os.path.realpath(d['database']) == os.path.realpath('$prefix/share/tranqo/QuarnEnv.ini'), d['database']
" || bad "the installed tranqo read another database"
out=$("$prefix/bin/tranqo" --board "$prefix/share/tranqo/boards/it8712f.board" sensors --json) ||
    bad "an installed board profile does not run"
printf '%s' "$out" | python3 -c "import json,sys; sys.exit(json.load(sys.stdin)['chip'] != 'IT8712F')" ||
    bad "the installed it8712f profile is not that board: $out"

[ $status = 0 ] && echo "tranqo install: all checks passed"
exit $status
