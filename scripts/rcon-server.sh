#!/usr/bin/env bash
# Runs one console command on a server started for a relay (see the README's remote console) and
# prints what the command printed:
#   VRN_RCON_PASSWORD=... scripts/rcon-server.sh <command words...>
# The words make one command line, as typed at the server's console: `map mp_yard` and
# `"map mp_yard"` are the same command.
# The server's address and game port come from VRN_RCON_HOST and VRN_RCON_PORT (127.0.0.1 and
# 4976 by default), the relay port the server expects its traffic from (shim_port) from
# VRN_RCON_RELAY_PORT (4980 by default). Nothing is printed when no reply comes within 5 seconds
# (exit status 1).
set -euo pipefail
if [ $# -lt 1 ]; then
    echo "usage: VRN_RCON_PASSWORD=... $0 <command words...>" >&2
    exit 2
fi
tool=${VRN_RCON_RELAY_EXE:-"$(dirname "$0")/../build/vrn_rcon_relay"}
exec "$tool" "${VRN_RCON_HOST:-127.0.0.1}" "${VRN_RCON_PORT:-4976}" "${VRN_RCON_RELAY_PORT:-4980}" "$@"
