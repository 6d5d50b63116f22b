#pragma once
// Targets: up to 32 entities that scripts mark for the clients' target-lock markers, published
// in config strings 360 to 391.
#include "game/g_local.h"

enum : int {
    MAX_TARGETS = 32,
    CS_TARGETS = 360,
    TARGET_FLAG_TOP_ATTACK = 1,
    TARGET_FLAG_JAVELIN_ONLY = 2,
    TARGET_FLAG_NO_TURRET = 4,
};

struct target_t {
    game_entity_t *ent;
    vec3_t offset;
    int32_t material;
    int32_t offscreenMaterial;
    int32_t flags;
};

void G_InitTargets();
// Rebuilds the slots from their config strings; a string naming no entity of the game refuses
// the saved state with the drop error "GAME_ERR_SAVEGAME_BAD".
void G_RestoreTargets();
void G_FreeAllTargets();
bool G_RemoveTarget(game_entity_t *ent);
bool G_GetTargetOffset(const game_entity_t *ent, vec3_t out);
bool G_IsJavelinOnlyTarget(const game_entity_t *ent);
int G_GetTargetIndex(const game_entity_t *ent);
// The slot of a target index (0 to 31); its entity is null while the slot is free.
const target_t *G_GetTargetSlot(int index);
// Makes the entity a target (first free slot) and sets its offset, the default one when null;
// false when all 32 slots are taken.
bool G_SetTarget(game_entity_t *ent, const float *offset);
int G_GetTargetCount();

// The script functions.
void GScr_Target_Set();
void GScr_Target_Remove();
void GScr_Target_IsTarget();
void GScr_Target_GetArray();
void GScr_Target_SetShader();
void GScr_Target_SetOffscreenShader();
void GScr_Target_SetAttackMode();
void GScr_Target_SetJavelinOnly();
void GScr_Target_SetTurretAquire();
void GScr_Target_GetOffset();
void GScr_Target_IsInCircle();
void GScr_Target_IsInRect();
void GScr_Target_StartReticleLockOn();
void GScr_Target_ClearReticleLockOn();
