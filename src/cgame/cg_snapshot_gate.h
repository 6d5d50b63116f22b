#pragma once
// The gate every networked record passes before the client game uses it: the snapshots of a
// server and of a film (CG_ReadNextSnapshot) and the player state a paused film shows at once.
// Each record kind has one table of checks, a row a field, written from what the code that uses
// the field divides by, indexes with and asserts on. An entity that fails a row is dropped, a
// player-state value out of its range is clamped; either prints one developer line naming the
// field. A player state no clamp can repair (a value that is not a number, a client number
// outside the table) refuses the snapshot.
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"

struct snapshot_t;

// Every component of a trajectory's values, and what it evaluates to at any time the 32-bit
// clock reaches, stays within this: the squares of distances between such points stay finite.
constexpr float CG_TRAJECTORY_REACH = 1152921504606846976.0f; // 2^60

// Whether the client can evaluate a trajectory at every time without a division by zero and
// without leaving CG_TRAJECTORY_REACH; field names the row that refuses it ("trBase", ...).
bool CG_ValidTrajectory(const trajectory_t &tr, const char **field = nullptr);
// False when the entity is to be dropped.
bool CG_GateEntityState(const entity_state_t &es);
// Clamps what it can; false when the state cannot be taken.
bool CG_GatePlayerState(player_state_t *ps);
// The counts, the entities and the player state of a snapshot made safe for every later step:
// entities that fail are left out of the list; false refuses the whole snapshot.
bool CG_SanitizeSnapshot(snapshot_t *snapshot);
