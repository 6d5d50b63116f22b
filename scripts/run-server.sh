#!/usr/bin/env bash
# Builds the server and runs it in the foreground with its console on standard input.
# Extra arguments are passed on as the server's command line. Without any identity word
# (license:, id:, serverid:, env:, clientPlatform:) the server runs under the local identity
# "local" of game/identities.csv.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
exe=build/VrnMPServer
[ "${VRN_PC:-0}" = 1 ] && exe=build/VrnMPServer_PC

identity=(id:local)
for arg in "$@"; do
    case "${arg,,}" in
        license:* | id:* | serverid:* | env:* | clientplatform:*) identity=() ;;
    esac
done

# The sample map is a loose BSP file in game/main_shared (no zone loader reads maps yet): the
# server runs without fast files and starts the map once start-up is complete. Compiled game
# scripts come only from fast files, so the sample runs with its scripts off.
sample_map=(+set useFastFile 0 +set g_loadScripts 0 +map mp_room)

cd game
exec "../$exe" "${identity[@]}" "${sample_map[@]}" "$@"
