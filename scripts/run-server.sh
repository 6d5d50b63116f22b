#!/usr/bin/env bash
# Builds the server and runs it in the foreground with its console on standard input.
# Extra arguments are passed on as the server's command line.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
exe=build/VrnMPServer
[ "${VRN_PC:-0}" = 1 ] && exe=build/VrnMPServer_PC
cd game
exec "../$exe" "$@"
