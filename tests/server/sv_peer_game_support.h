#pragma once
// Loopback clients in a game run on the server thread (sv_thread_test_support): through the
// handshake into the game, their snapshots so far, and the script's spawn of a player.
#include <vector>

#include "support/test_client.h"
#include "universal/q_shared.h"

// Through the handshake and the game state to the first move, which enters the game.
void JoinGame(testclient::TestClient &client, testclient::GameState *state);
// The snapshots that came so far.
std::vector<testclient::Snapshot> DrainSnapshots(testclient::TestClient &client);
// What a game-type script's spawn does: the player plays at origin facing +x.
void SpawnPlayer(int clientNum, const vec3_t origin);
