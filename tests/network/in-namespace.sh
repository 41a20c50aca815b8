#!/bin/sh
# Runs a command in a network namespace of its own, so that what it sends never leaves the
# machine: only the loopback interface, up, with a route for the limited broadcast address, and
# ICMP echo sockets open to every group. Exits with 77 (a skipped test) where no namespace can be
# made: without root and without unprivileged user namespaces.
set -eu
if [ "$(id -u)" -eq 0 ]; then
    enter="unshare --net"
else
    enter="unshare --net --map-root-user"
fi
if ! $enter true 2>/dev/null; then
    echo "no network namespace can be made here; skipped" >&2
    exit 77
fi
exec $enter sh -c '
    set -e
    ip link set lo up
    ip route add 255.255.255.255/32 dev lo src 127.0.0.1
    # The documentation ranges 198.51.100.0/24 and 203.0.113.0/24 stand for servers on the
    # Internet: every address of them belongs to this namespace.
    ip route add local 198.51.100.0/24 dev lo
    ip route add local 203.0.113.0/24 dev lo
    # The range set aside for benchmarks stands for many more of them.
    ip route add local 198.18.0.0/15 dev lo
    echo "0 2147483647" > /proc/sys/net/ipv4/ping_group_range 2>/dev/null ||
        echo "0 0" > /proc/sys/net/ipv4/ping_group_range
    exec "$@"' sh "$@"
