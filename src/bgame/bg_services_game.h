#pragma once
// What the server game asks of the shared game before the shared-game state and the animation
// data are built: the shared-game record of a side with its thread-local pointer, and the weapon
// and movement queries of a player state. No weapon definition is loaded. The event rings and
// the entity type names are the shared game's own (bg_events.h).
#include <cstdint>

#include "bgame/bg_clientfields.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_events.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_services_cmd.h"

struct game_entity_t;

enum : int {
    BG_MAX_CLIENTS = 18,
};

// What the shared game keeps of one client of a side.
struct clientinfo_t {
    // The player state's moveType, copied by the player-state-to-entity-state copy.
    int64_t moveType;
};

// The shared-game state of one side; the server's is level_bgs.
struct bgs_t {
    int32_t time; // milliseconds
    // On a goal change: the caller's argument, the info and the time the blend ends; on freeing an
    // info: -1, the info and the state's time. The server sets neither hook.
    void (*animGoalHook)(int hookArg, unsigned int infoIndex, int endTimeMs);
    // On XAnimSetTime: the caller's argument and the info.
    void (*animTimeHook)(int hookArg, unsigned int infoIndex);
    clientinfo_t clientinfo[BG_MAX_CLIENTS] = {};
    ClientFieldRegistry clientFields = {};
    ClientFieldHooks clientFieldHooks = {};
};

// Set only while game code runs.
extern thread_local bgs_t *bgs;

// Whether the calling thread runs the server's shared-game state.
bool BG_IsServerState();

// Forgets the mover position history of an entity.
void BG_MoverHistoryRemove(game_entity_t *ent);

// The weapon's internal name followed by its attachments.
void BG_GetWeaponName(Weapon weapon, char *buffer, int size);
bool BG_IsWeaponRaising(const player_state_t *ps);
bool BG_IsNightVisionOn(const player_state_t *ps);
bool PM_IsSprinting(const player_state_t *ps);
