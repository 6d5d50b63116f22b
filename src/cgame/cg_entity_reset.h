#pragma once
// Bringing a client entity to a clean state when it enters, reappears, jumps or leaves the
// snapshots: its previous state and pose from the new state, its event sequence aligned so that
// old events are not replayed, and what it holds (ragdolls, physics objects, its collision-tree
// entry, its model instance, its script object) given back.
#include <cstdint>

struct centity_t;

// The event sequence up to which the entity's events have been handled.
int16_t CG_GetPreviousEventSequence(const centity_t *cent);
void CG_SetPreviousEventSequenceValue(centity_t *cent, int16_t sequence);
// Forgets every entity's handled sequence, with the entity records.
void CG_ClearPreviousEventSequences();
// The newest spawn sentinel among the entity's last four events marks where its new events
// start; without one everything pending stays pending.
void CG_SetPreviousEventSequence(centity_t *cent);
// With freeModel, entities from number 110 on lose their model instance (the ones below keep
// theirs: players, corpses and actors are rebuilt in place).
void CG_ResetEntity(int localClientNum, centity_t *cent, bool freeModel, bool keepTypeState = false);
void CG_ReleaseEntity(int localClientNum, centity_t *cent, bool force);
void CG_ReleaseAllEntities(int localClientNum);
void CG_CopyNextTrajectories(centity_t *cent);
