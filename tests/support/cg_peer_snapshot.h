#pragma once
// A loopback peer's decoded snapshot as the client game takes it from its store, for end to ends
// that record on the in-process server and play the recording to the client game.
#include <functional>

#include "cgame/cg_snapshot.h"
#include "support/test_client.h"

// The header, the player state and the entities (those keep accepts, all without it).
void CgPeerSnapshot_Convert(const testclient::Snapshot &from, snapshot_t &to,
                            const std::function<bool(const entity_state_t &)> &keep = {});
// The client states of the server frame as its snapshots carry them, and the match state.
void CgPeerSnapshot_AddServerClients(snapshot_t &to);
