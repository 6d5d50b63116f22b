#!/usr/bin/env bash
# Asks the running server's query service (query_address, query_port of the configuration) and
# prints the reply:
#   scripts/query-server.sh [info|players|full] [host] [port]
# "info" (the default) gives the server's keys and values (map, game type, client count, ...) one
# pair a line, "full" the longer list, "players" one line a player: team, rank, score, kills,
# assists, 0, ping and name. The request carries the challenge the server expects
# (query_challenge, 7 characters), taken from VRN_QUERY_CHALLENGE or the server's default.
# Nothing is printed when no reply comes within 2 seconds (exit status 1).
set -euo pipefail
kind=${1:-info}
host=${2:-127.0.0.1}
port=${3:-4977}
challenge=${VRN_QUERY_CHALLENGE:-QWMRTXP}
case "$kind" in
    info) cmd='\x00' ;;
    full) cmd='\x01' ;;
    players) cmd='\x02' ;;
    *) echo "usage: $0 [info|players|full] [host] [port]" >&2; exit 2 ;;
esac
if [ ${#challenge} -ne 7 ]; then
    echo "the challenge must be 7 characters" >&2
    exit 2
fi

exec 3<>"/dev/udp/$host/$port"
printf "\xff\xff\xff\xff$cmd%s\x00" "$challenge" >&3
# One datagram: the 4-byte header and the reply's type byte, then its text.
reply=$(timeout 2 dd bs=65536 count=1 <&3 2>/dev/null | tail -c +6 | tr -d '\000') || true
exec 3<&-
[ -n "$reply" ] || exit 1
if [ "$kind" = players ]; then
    printf '%s\n' "$reply"
else
    # "\key\value\key\value": one "key value" line each.
    printf '%s' "${reply#\\}" | tr '\\' '\n' | paste -d ' ' - -
fi
