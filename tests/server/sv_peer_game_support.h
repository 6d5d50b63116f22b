#pragma once
// Loopback clients in a game run on the server thread (sv_thread_test_support): through the
// handshake into the game, their snapshots so far, and the script's spawn of a player.
#include <cstdint>
#include <vector>

#include "support/test_client.h"
#include "universal/q_shared.h"

// Through the handshake and the game state to the first move, which enters the game.
void JoinGame(testclient::TestClient &client, testclient::GameState *state);
// The snapshots that came so far.
std::vector<testclient::Snapshot> DrainSnapshots(testclient::TestClient &client);
// Joins as the first client and spawns at origin with the health the game-type scripts give.
void JoinAsPlayingClient0(testclient::TestClient &client, const vec3_t origin);
// A user command's angle (1/65536 of a turn).
int32_t PeerCommandAngle(float degrees);
// A command for the next server frame with the first button word.
user_cmd_t PeerCommand(uint32_t buttons);
// Runs frames of idle commands; the snapshots among them that show the cursor hint on the entity.
int RunFramesCountingHint(testclient::TestClient &client, int frames, int hint, int entnum);
// What a game-type script's spawn does: the player plays at origin facing +x.
void SpawnPlayer(int clientNum, const vec3_t origin);
