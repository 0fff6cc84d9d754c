#!/usr/bin/env bash
# Installs the Debian package on a fresh Debian 12 base system (debootstrap,
# minbase) with `apt-get install ./file.deb`, as an administrator would on a new
# machine, then starts the installed program there under Xvfb (fresh_machine.test.mjs).
# The mounts live in a private mount namespace and end with it.
# Usage: fresh_machine.sh <package.deb> <work-dir>   (root; debootstrap, unshare, node, Xvfb)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [[ $# -ne 2 ]]; then
  echo "usage: $0 <package.deb> <work-dir>" >&2
  exit 2
fi
deb="$(realpath "$1")"
work="$2"
mirror="${KELVA_DEBIAN_MIRROR:-http://deb.debian.org/debian}"

if [[ "${KELVA_FRESH_INSIDE:-}" != 1 ]]; then
  if [[ "$(id -u)" != 0 ]]; then
    echo "$0 needs root for debootstrap, chroot and mounts" >&2
    exit 2
  fi
  rm -rf "$work"
  mkdir -p "$work"
  debootstrap --variant=minbase bookworm "$work/root" "$mirror"
  status=0
  KELVA_FRESH_INSIDE=1 unshare --mount --propagation private "$0" "$deb" "$work" || status=$?
  rm -rf "$work"
  exit "$status"
fi

root="$(realpath "$work/root")"
# The web process's sandbox (bwrap) needs the root to be a mount point and /proc, /sys, /dev.
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/run"
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"

chroot "$root" apt-get update -q
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")"

KELVA_FRESH_ROOT="$root" NO_AT_BRIDGE=1 node --test "$here/fresh_machine.test.mjs"
