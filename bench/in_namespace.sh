#!/usr/bin/env bash
# Runs a command in private network, mount and pid namespaces made for the
# bench: loopback up, panel.kelva.io resolved through a hosts file that the
# driver may rewrite (KELVA_BENCH_HOSTS), a test CA trusted by the engine (the
# system bundle, seen only here) and by Chromium (an NSS database under
# KELVA_BENCH_HOME, which is HOME for the contenders); the certificates are in
# KELVA_BENCH_CERT_DIR. The pid namespace ends whatever the command leaves behind.
# Usage: in_namespace.sh <command> [argument...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if [[ "${KELVA_BENCH_INSIDE:-}" != 1 ]]; then
  sudo=()
  if [[ "$(id -u)" != 0 ]]; then sudo=(sudo --preserve-env); fi
  KELVA_BENCH_INSIDE=1 exec "${sudo[@]}" unshare --net --mount --propagation private --pid --fork --mount-proc \
    --kill-child=SIGTERM "$0" "$@"
fi
unset KELVA_BENCH_INSIDE

work="$(mktemp -d /tmp/kelva-bench-ns.XXXXXX)"
trap 'rm -rf "$work"' EXIT

ip link set lo up
# Name look-ups in the web engine fail while lo holds nothing but 127.0.0.1.
ip addr add 127.0.0.2/8 dev lo

# X servers in other pid namespaces take a display whose lock names a pid they
# cannot see, and replace its socket: the bench's own socket directory keeps ours.
mkdir -p /tmp/.X11-unix
mount -t tmpfs -o mode=1777,size=1m tmpfs /tmp/.X11-unix

printf '127.0.0.1 localhost\n::1 localhost\n127.0.0.1 panel.kelva.io\n' >"$work/hosts"
mount --bind "$work/hosts" /etc/hosts

certs="$work/certs"
"$here/../scripts/make-test-certs" "$certs" panel.kelva.io
cat /etc/ssl/certs/ca-certificates.crt "$certs/ca.crt" >"$work/ca-bundle.crt"
mount --bind "$work/ca-bundle.crt" /etc/ssl/certs/ca-certificates.crt

home="$work/home"
mkdir -p "$home/.pki/nssdb"
certutil -d "sql:$home/.pki/nssdb" -N --empty-password
certutil -d "sql:$home/.pki/nssdb" -A -t "C,," -n "Kelva bench test CA" -i "$certs/ca.crt"

export KELVA_BENCH_HOSTS="$work/hosts" KELVA_BENCH_CERT_DIR="$certs" KELVA_BENCH_HOME="$home"
status=0
"$@" || status=$?
exit "$status"
