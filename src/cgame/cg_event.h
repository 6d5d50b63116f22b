#pragma once
// Entity events on the client: the events of event entities and of entity event rings found in
// a new snapshot, and the dispatcher that turns one event into its sounds, effects, shakes,
// rumbles, hints and notifies.
#include <cstdint>

#include "cgame/cg_local.h"

enum : int {
    CG_EVENT_CHARGE_LEVELS = 5,
    CG_EVENT_RUMBLE_STRINGS = 47,
    CG_SURFACE_TYPES = 32,
    CG_BONE_LIMIT = 256,
};

// Runs one event (1 .. 238) with cent->nextState.eventParm as its parameter.
void CG_EntityEvent(int localClientNum, centity_t *cent, int event);
// The one event of an event entity, once.
void CG_HandleEventEntity(int localClientNum, centity_t *cent);
// The new events of an entity's ring, at most the last four.
void CG_CheckEvents(int localClientNum, centity_t *cent);
// The events of every entity of the next snapshot; the entity pass runs it when the snapshot is
// new. The entity placed after the player is left to the frame.
void CG_ProcessSnapshotEvents(int localClientNum);
// Event state of the local client back to none (a session's first snapshot). The handled event
// sequences are the entity reset's (cg_entity_reset).
void CG_ClearEventState(int localClientNum);

bool CG_IsEntityInNextSnapshot(const CgameGlobals *cgameGlob, int entnum);
// Whether the entity is the player whose view is shown (the next snapshot's followed player).
bool CG_IsLocalViewEntity(const CgameGlobals *cgameGlob, const centity_t *cent);
// Whether the client's game input reaches the game: in film playback the theater's test, else
// no key catcher active or the active menu is menu 8.
bool CG_ShouldProcessGameInput(int localClientNum);
