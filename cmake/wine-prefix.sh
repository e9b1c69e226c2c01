# Sourced by the Wine scenario scripts that give each case a prefix of its
# own: a bare prefix is made once under a folder of the script's and copied
# for every case, without paying for a Wine start-up each.

# Every such run: a 32-bit prefix, Wine's own messages off, and no offer to
# install the .NET or browser add-ons when a prefix is made.
export WINEDEBUG=-all
export WINEARCH=win32
export WINEDLLOVERRIDES="mscoree,mshtml="

# wine_template ROOT [SETUP]: makes ROOT/template once (concurrent callers
# wait for it); SETUP, a shell function, runs with WINEPREFIX set to the
# template before it is sealed. Fails when the template cannot be made.
wine_template() {
    local root=$1 setup=${2:-}
    mkdir -p "$root" || return 1
    (
        flock 9
        local t=$root/template
        if [ ! -f "$t/.quarn-ready" ]; then
            rm -rf "$t"
            export WINEPREFIX=$t
            timeout 240 wineboot -i >/dev/null 2>&1
            if [ -n "$setup" ]; then "$setup" || exit 1; fi
            timeout 60 wineserver -w
            touch "$t/.quarn-ready"
        fi
    ) 9>"$root/template.lock"
}

# wine_copy_prefix TEMPLATE DIR: DIR becomes a prefix of its own. Its files
# are shared with the template through hard links; the registry files, the
# only ones a run changes in place, are copied.
wine_copy_prefix() {
    local template=$1 dir=$2 reg
    cp -al "$template" "$dir" || return 1
    for reg in "$dir"/*.reg; do
        rm -f "$reg" && cp "$template/${reg##*/}" "$reg" || return 1
    done
}
