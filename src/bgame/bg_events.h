#pragma once
// Events and the player-state-to-entity-state copy. Events travel in rings of four slots inside
// the player state (a predictable and an unpredictable ring) and the entity state; a ring's
// counter counts modulo 256 and the slot of an event is its number modulo 4. The event numbers
// are in bg_event_numbers.h.
#include <cstdint>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"

enum : int {
    EVENT_RING_SIZE = 4,
    MAX_EVENT_PARM = (1 << (8 + 6 * 3)) - 1,
    // The side argument of the copy.
    BG_SIDE_CLIENT = 0,
    BG_SIDE_SERVER = 1,
};

// The event's name in the shared table; "unknown" outside 0 .. 238.
const char *BG_GetEventName(int event);
// Display name of an entity type; an event entity reads "Event <name> (<event>)".
const char *BG_GetEntityTypeName(int eType);

// Each adds an event with its parameter to one ring (an event of 0 adds nothing). The time is
// only printed (showevents).
void BG_AddPredictableEventToPlayerstate(int newEvent, unsigned int eventParm, player_state_t *ps);
void BG_AddUnpredictableEventToPlayerstate(int newEvent, unsigned int eventParm, player_state_t *ps);
void BG_AddEntityStateEvent(int newEvent, unsigned int eventParm, entity_state_t *es, int time);
// EV_ENT_SPAWNED_SENTINEL with parameter 0, added when the server game spawns an entity.
void BG_AddEntitySpawnedEvent(entity_state_t *es, int time);

// Folds a player state into the entity that represents the player to the others: trajectories,
// flags, animation, weapons and the events others must see. snap rounds origin and angles to
// whole numbers; side is BG_SIDE_SERVER or BG_SIDE_CLIENT.
void BG_PlayerStateToEntityStateEx(player_state_t *ps, entity_state_t *es, int snap, int side);
// Whether both event rings of a player state count forward from what was copied and hold
// events and parameters the entity ring can take (a state from the network may not).
bool BG_PlayerEventsValid(const player_state_t *ps);

bool BG_IsEntityNonBrushSolid(const entity_state_t *es);
