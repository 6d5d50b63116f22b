#pragma once
// What the server game asks of the shared game before it is built: the shared-game record of a
// side with its thread-local pointer, the event rings of the networked records, the entity type
// names, the solid test of an entity state and the weapon and movement queries of a player
// state. No weapon definition is loaded.
#include <cstdint>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_services_cmd.h"

struct game_entity_t;

// The shared-game state of one side; the server's is level_bgs.
struct bgs_t {
    int32_t time;
};

// Set only while game code runs.
extern thread_local bgs_t *bgs;

// Stores the event in slot (sequence & 3) of the entity's event ring and advances the sequence.
void BG_AddEntityStateEvent(int event, unsigned int eventParm, entity_state_t *es);
// The same for the player state's predictable ring.
void BG_AddPredictableEventToPlayerstate(int event, unsigned int eventParm, player_state_t *ps);
// Forgets the mover position history of an entity.
void BG_MoverHistoryRemove(game_entity_t *ent);
// An entity that is solid and no brush model: traces use its model's physics collision map.
bool BG_IsEntityNonBrushSolid(const entity_state_t *es);

// The weapon's internal name followed by its attachments.
void BG_GetWeaponName(Weapon weapon, char *buffer, int size);
bool BG_IsWeaponRaising(const player_state_t *ps);
bool BG_IsNightVisionOn(const player_state_t *ps);
bool PM_IsSprinting(const player_state_t *ps);
