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

# The sample map's zone and the start-up zones were written beside the executable by the build
# (build/zone): the map starts once start-up is complete. VRN_ZM=1 starts the zombies session
# mode on the zombies sample map instead.
sample_map=(+map mp_room)
[ "${VRN_ZM:-0}" = 1 ] && sample_map=(+zm +map zm_room)

cd game
exec "../$exe" "${identity[@]}" "${sample_map[@]}" "$@"
