#!/usr/bin/env bash
# End-to-end tests of the shell against real https origins. Re-runs itself in
# private network, mount and pid namespaces, where test host names resolve to
# the loopback and a test CA is trusted, then runs the node tests there. The
# pid namespace ends every process left behind when this script ends.
# Usage: run.sh <build-dir> [test file...]   (or KELVA_BUILD_DIR=<build-dir> run.sh)
# Without test files, every *.test.mjs here runs. `run.sh --preflight` only checks
# what a run needs (tools, node's version, root), for scripts that build first.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

preflight() {
  local missing=() tool
  for tool in unshare ip mount openssl node Xvfb WebKitWebDriver xprop xwininfo xdotool setxkbmap xev convert dbus-daemon; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  if ((${#missing[@]})); then
    echo "missing tools: ${missing[*]}" >&2
    return 2
  fi
  # --test-concurrency, which keeps the files from sharing the namespace's ports, came in node 20.10.
  if ! node -e 'const [major, minor] = process.versions.node.split(".").map(Number);
                process.exit(major > 20 || (major === 20 && minor >= 10) ? 0 : 1)'; then
    echo "the end-to-end tests need node 20.10 or later; this is node $(node --version)" >&2
    return 2
  fi
  if [[ "$(id -u)" != 0 ]]; then
    echo "the end-to-end tests need root for their network and mount namespaces: run this as root or through sudo" >&2
    return 2
  fi
}

if [[ "${1:-}" == --preflight ]]; then
  preflight
  exit
fi

build_dir="${1:-${KELVA_BUILD_DIR:-}}"
if [[ -z "$build_dir" ]]; then
  echo "usage: $0 <build-dir>  (or set KELVA_BUILD_DIR)" >&2
  exit 2
fi
build_dir="$(cd "$build_dir" && pwd)"
test_files=("${@:2}")
((${#test_files[@]})) || test_files=("$here/")

if [[ "${KELVA_E2E_INSIDE:-}" != 1 ]]; then
  preflight || exit
  KELVA_E2E_INSIDE=1 unshare --net --mount --propagation private --pid --fork --mount-proc \
    --kill-child=SIGTERM "$0" "$build_dir" "${test_files[@]}" &
  inner=$!
  # unshare ignores TERM and INT while it waits; its death sends the inner run a TERM.
  trap 'kill -KILL "$inner" 2>/dev/null; exit 143' TERM
  trap 'kill -KILL "$inner" 2>/dev/null; exit 130' INT
  status=0
  wait "$inner" || status=$?
  exit "$status"
fi
unset KELVA_E2E_INSIDE

work="$(mktemp -d /tmp/kelva-e2e.XXXXXX)"
tests_pid=""

# shellcheck disable=SC2317 # reached through the EXIT trap
cleanup() {
  if [[ -n "$tests_pid" ]] && kill -0 "$tests_pid" 2>/dev/null; then
    # The tests run in their own process group: everything they started goes with them.
    kill -TERM -- "-$tests_pid" 2>/dev/null || true
    sleep 2
    kill -KILL -- "-$tests_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

ip link set lo up
# Name lookups in the web engine fail while lo holds nothing but 127.0.0.1.
ip addr add 127.0.0.2/8 dev lo

hosts=(panel.kelva.io a.b.kelva.io x.kelva.io kelva.io evilkelva.io kelva.io.evil.test foreign.test)
{
  echo "127.0.0.1 localhost"
  echo "::1 localhost"
  echo "127.0.0.1 ${hosts[*]}"
} >"$work/hosts"
mount --bind "$work/hosts" /etc/hosts
# X servers of other runs, in pid namespaces of their own, take a lock of ours
# for stale and reuse its display number: their sockets must not replace ours.
mkdir -p /tmp/.X11-unix
mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix

certs="$work/certs"
"$here/../../scripts/make-test-certs" "$certs" "${hosts[@]}"
# Only this mount namespace sees the test CA as trusted.
cat /etc/ssl/certs/ca-certificates.crt "$certs/ca.crt" >"$work/ca-bundle.crt"
mount --bind "$work/ca-bundle.crt" /etc/ssl/certs/ca-certificates.crt

export KELVA_BUILD_DIR="$build_dir" KELVA_E2E_CERT_DIR="$certs" NO_AT_BRIDGE=1

set -m # a process group of their own, for cleanup
node --test --test-concurrency=1 "${test_files[@]}" &
tests_pid=$!
set +m
status=0
wait "$tests_pid" || status=$?
exit "$status"
