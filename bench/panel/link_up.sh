#!/usr/bin/env bash
# Joins this network namespace to the panel server's through a link with a
# delay and a bandwidth limit both ways: this side's tap kbc is a hub's port,
# and a wire filter carries the hub's frames to the tap kbs, which is bridged
# with a veth pair whose other end is in the server's namespace.
# Usage: link_up.sh <pid in the server's namespace> <work dir> <one-way delay ms> <bytes per second>
# Addresses are from the benchmarking range 198.18.0.0/15: this side .1, the server .2.
set -euo pipefail
server_pid=$1 dir=$2 delay_ms=$3 bytes_per_s=$4

ip tuntap add dev kbc mode tap
ip tuntap add dev kbs mode tap
ip link add kbv0 type veth peer name kbv1
ip link add kbr type bridge
ip link set kbs master kbr
ip link set kbv0 master kbr
ip link set kbv1 netns "$server_pid"
for device in kbc kbs kbv0 kbr; do ip link set "$device" up; done
ip addr add 198.18.0.1/24 dev kbc
nsenter --net="/proc/$server_pid/ns/net" sh -c \
  'ip link set lo up && ip link set kbv1 up && ip addr add 198.18.0.2/24 dev kbv1'

mkdir -p "$dir"
vde_switch --daemon --hub --tap kbc --sock "$dir/hub" --pidfile "$dir/hub.pid" </dev/null >"$dir/hub.log" 2>&1
for _ in $(seq 100); do [ -e "$dir/hub/ctl" ] && break; sleep 0.05; done
# No dpipe: it damages frames. wirefilter runs in the foreground under setsid,
# fed by a sleep so that its standard input stays open.
setsid -f sh -c "echo \$\$ > '$dir/filter.pid'; sleep infinity | exec wirefilter -v '$dir/hub:tap://kbs' -d $delay_ms -b $bytes_per_s" \
  </dev/null >"$dir/filter.log" 2>&1
