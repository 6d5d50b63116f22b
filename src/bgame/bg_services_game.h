#pragma once
// What the server game asks of the shared game before it is built: the shared-game record of a
// side with its thread-local pointer, the event rings of the networked records, the entity type
// names and the weapon and movement queries of a player state. No weapon definition is loaded.
#include <cstdint>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_services_cmd.h"

struct game_entity_t;
struct XAnimTree_s;

// The slots of player_state_t::stats.
enum : int {
    PS_STAT_HEALTH = 0,
    PS_STAT_MAX_HEALTH = 2,
    PS_STAT_SPAWN_COUNT = 3,
};

enum : int {
    BG_MAX_CLIENTS = 18,
    BG_CLIENT_ATTACHMENTS = 6,
    BG_CLIENT_MODEL_NAME_SIZE = 64,
};

// What every side knows of one player's looks: its name, team, model and attachments.
struct clientInfo_t {
    int32_t infoValid;
    int32_t nextValid;
    int32_t clientNum;
    char name[32];
    int32_t team;
    char model[BG_CLIENT_MODEL_NAME_SIZE];
    char attachModelNames[BG_CLIENT_ATTACHMENTS][BG_CLIENT_MODEL_NAME_SIZE];
    char attachTagNames[BG_CLIENT_ATTACHMENTS][BG_CLIENT_MODEL_NAME_SIZE];
    XAnimTree_s *pXAnimTree; // made once per slot when the game starts
};

// The shared-game state of one side; the server's is level_bgs.
struct bgs_t {
    int32_t time;
    clientInfo_t clientinfo[BG_MAX_CLIENTS];
};

// The player state as an entity state; snap rounds the origin, generateEvents turns the
// predictable events into entity events. No movement state is kept beyond the identity and
// position until the shared movement code exists.
void BG_PlayerStateToEntityStateEx(player_state_t *ps, entity_state_t *s, bool snap, bool generateEvents);
// Whether a weapon carries two magazines; false while no weapon definition is loaded.
bool BG_WeaponHasDualMag(Weapon weapon);
// Whether a weapon is held in both hands; false while no weapon definition is loaded.
bool BG_WeaponIsDualWield(Weapon weapon);

// Set only while game code runs.
extern thread_local bgs_t *bgs;

// Stores the event in slot (sequence & 3) of the entity's event ring and advances the sequence.
void BG_AddEntityStateEvent(int event, unsigned int eventParm, entity_state_t *es);
// The same for the player state's predictable ring.
void BG_AddPredictableEventToPlayerstate(int event, unsigned int eventParm, player_state_t *ps);
// Forgets the mover position history of an entity.
void BG_MoverHistoryRemove(game_entity_t *ent);

// The weapon's internal name followed by its attachments.
void BG_GetWeaponName(Weapon weapon, char *buffer, int size);
bool BG_IsWeaponRaising(const player_state_t *ps);
bool BG_IsNightVisionOn(const player_state_t *ps);
bool PM_IsSprinting(const player_state_t *ps);

// The client-field registration's hash and highest version; no client field is registered.
uint32_t BG_GetClientFieldsHash();
uint32_t BG_GetClientFieldsHighestVersion();
