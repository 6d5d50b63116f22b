#pragma once
// Game entities: allocation over the slot map with the free list that delays reuse, the fixed
// rings, the ordered release of a freed entity, entity events, temporary event entities with
// their per-kind limits and the sound events.
#include <cstdint>

#include "bgame/bg_event_numbers.h"
#include "game/g_local.h"

struct SndAlias;
struct WeaponDef;

enum : int {
    // A freed ordinary slot waits this long before G_Spawn reuses it.
    ENTITY_REUSE_DELAY_MSEC = 500,
    ENTITY_USE_COUNT_MODULO = 63,
    FREE_LIST_FORCE_REUSE_COUNT = 1022,
    ENTITY_EVENT_END_MSEC = 300,
    SOUND_NOTIFY_DEFAULT_LENGTH_MSEC = 5000,
};

// God modes of `flags`, which the damage code and the cheats read and set.
enum : int32_t {
    FL_GODMODE = 0x1,
    FL_DEMI_GODMODE = 0x2,
};

// Flag bits of `flags` that the release of an entity reads.
enum : int32_t {
    FL_DYNAMIC_PATH_BLOCKER = 0x800,
    FL_GROUND_SUPPORT = 0x100000,
    FL_CURSOR_HINT_TARGET = 0x200000,
    FL_TURRET_OWNER = 0x400000,
    FL_MISSILE_TARGET = 0x800000,
    FL_TARGET_SYSTEM = 0x1000000,
};

// Whether the entity has a class name and it is this one.
bool G_IsClass(const game_entity_t *ent, const char *name);

void G_InitEntitySlot(game_entity_t *ent);
game_entity_t *G_Spawn();
game_entity_t *G_SpawnStaticEntity(int start, int count, const char *kind);
game_entity_t *G_SpawnActorEntity();
game_entity_t *G_SpawnVehicleEntity();
game_entity_t *G_SpawnTurretEntity();
game_entity_t *G_SpawnPlayerClone();
game_entity_t *G_SpawnActorCorpseEntity();
void G_FreeEntity(game_entity_t *ent);
void G_ScriptDeleteEntity(game_entity_t *ent);
void G_DropEntitiesStandingOn(game_entity_t *ent);
// What other entities keep of an entity that goes away, by its flags: the turret it owns, those
// standing on it, cursor hints, missile attractors and its target-system slot.
void G_FreeEntityRefs(game_entity_t *ent);
void G_SetFreeOnEventEnd(game_entity_t *ent);
void G_SetSvFlags8(game_entity_t *ent);
void G_AddEntityEvent(game_entity_t *ent, int event, unsigned int eventParm);
game_entity_t *G_SpawnTempEntity(const vec3_t origin, int event);
game_entity_t *G_PlaySoundAtPosition(const vec3_t origin, int alias);
game_entity_t *G_PlaySoundEvent(game_entity_t *ent, int alias, unsigned int notify, int extra);
game_entity_t *G_PlaySoundWithNotify(game_entity_t *ent, int alias, unsigned int notify, int extra);
void G_PlayClientSoundEvent(int entityNum, const SndAlias *alias);
// The entity stays where it stands: both trajectories become stationary at its current origin and
// angles.
void G_HoldCurrentPosition(game_entity_t *ent);
// After its fields changed in place (the level editor): G_HoldCurrentPosition, and a linked entity
// is linked again.
void G_UpdateEntity(game_entity_t *ent);
// A model entity's content flags take its model's, its bounds the model's bounds.
void G_RefreshEntityModelBounds(game_entity_t *ent);
void G_SetEntityOrigin(game_entity_t *ent, const vec3_t origin);
void G_SetEntityAngles(game_entity_t *ent, const vec3_t angles);
// Puts the player a unit above the point facing the angles, with the teleport bit toggled so that
// clients do not interpolate the jump; a linked player is linked again there. A teleported player
// without a tag link also stands level (its entity's pitch zeroed).
void G_TeleportPlayer(game_entity_t *player, const vec3_t origin, const vec3_t angles);
// Zombies mode and a weapon marked valuable (kept rather than lost out of the world).
bool G_IsZombiesWeaponFlag(const WeaponDef *def);
void G_PrintEntities();
const char *G_EntityTypeName(const game_entity_t *ent);

// The shared dummy entity that refused temporary entities return.
game_entity_t *G_GetDummyEntity();
// The first entity in use whose targetname is the given string; null when none is.
game_entity_t *G_FirstEntityWithTargetname(uint16_t name);
// The zombies-mode event clean-up lowers the live count of a limited temporary kind.
void G_ReleaseTempEntityCount(int event);
// The live counts of the limited temporary kinds; they outlast the game, as a process keeps them.
extern int g_liveBulletHits;
extern int g_liveDynentCreates;
extern int g_livePhysExplosionSpheres;
// Frees every entity in use and empties the free list (the game's shutdown); with targets also
// the target list.
void G_FreeEntities(bool freeTargets);
