#!/usr/bin/env bash
# tranqo --device real end to end against stand-in device files: each
# refusal says why with status 1, and a clean stand-in folder is reached
# through the same commands. The real device files are never opened: the
# stand-in folder is set for every command here (as CTest sets it for
# every test).
# Usage: real_device.sh TRANQO
set -u
tranqo=$1
fail=0
dir=$(mktemp -d "${TMPDIR:-/tmp}/quarn-real.XXXXXX")
trap 'rm -rf "$dir"' EXIT

standin() { # a fresh folder of stand-in files
    rm -rf "$dir/root"
    mkdir -p "$dir/root/dev/cpu/0" "$dir/root/proc" "$dir/root/run/lock"
    head -c 65536 /dev/zero >"$dir/root/dev/port"
    head -c 1048576 /dev/zero >"$dir/root/dev/mem"
    : >"$dir/root/dev/cpu/0/msr"
    printf '0000-001f : dma1\n0cf8-0cff : PCI conf1\n' >"$dir/root/proc/ioports"
}
expect() { # description, status, text on stderr (or ""), command...
    local what=$1 want=$2 says=$3
    shift 3
    local err rc
    err=$("$@" 2>&1 >/dev/null)
    rc=$?
    if [ "$rc" != "$want" ]; then
        echo "FAIL: $what: status $rc, wanted $want: $err"
        fail=1
    elif [ -n "$says" ] && ! grep -qF -- "$says" <<<"$err"; then
        echo "FAIL: $what: wanted \"$says\" in: $err"
        fail=1
    fi
}
real() { QUARN_DEVICE_ROOT="$dir/root" "$tranqo" --device real "$@"; }

standin
printf '0000-001f : dma1\n0290-0297 : it87\n' >"$dir/root/proc/ioports"
expect "it87 holds the monitor" 1 "unload it first (sudo modprobe -r it87)" real sensors
printf '0a00-0a7f : pnp 00:0b\n  0a10-0a17 : w83627ehf\n' >"$dir/root/proc/ioports"
expect "w83627ehf holds the monitor" 1 "sudo modprobe -r w83627ehf" real detect

standin
rm "$dir/root/dev/cpu/0/msr"
expect "no MSR device" 1 "msr is missing: load the MSR driver first (sudo modprobe msr)" real detect
standin
rm "$dir/root/dev/port"
expect "no port device" 1 "/dev/port is missing" real detect

# A stand-in setting that leads to the real files is refused, whoever runs.
expect "stand-in empty" 1 "names the real device files" \
    env QUARN_DEVICE_ROOT= "$tranqo" --device real detect
expect "stand-in /" 1 "names the real device files" \
    env QUARN_DEVICE_ROOT=/ "$tranqo" --device real detect
expect "selected by the environment" 1 "names the real device files" \
    env QUARN_DEVICE=real QUARN_DEVICE_ROOT=/ "$tranqo" detect

# Not root: refused before anything is opened.
standin
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    chmod -R a+rX "$dir"
    expect "not root" 1 "the real device needs root" \
        setpriv --reuid=65534 --regid=65534 --clear-groups \
        env QUARN_DEVICE_ROOT="$dir/root" "$tranqo" --device real detect
fi

# A clean stand-in folder: the device opens, and a port file of zeros
# holds no Super I/O chip.
expect "clean stand-in" 1 "no Super I/O chip found" real detect

expect "unknown device" 2 "neither sim nor real" "$tranqo" --device bogus detect
expect "real with a board" 2 "does not go with --device real" real --board default detect

if [ $fail = 0 ]; then echo "real device: all checks passed"; fi
exit $fail
