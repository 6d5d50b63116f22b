#pragma once
// Client triggers: the touch test of a box against a cylinder, oriented-box or brush trigger, the
// per-frame pass that sends "touch" for moving entities, and the istouching method.
#include "cgame/cg_local.h"
#include "cgame/cg_spawn.h"
#include "clientscript/scr_entity.h"

// The shapes: CG_CENT_FLAG_CYLINDER_TRIGGER, CENT_FLAG_TRIGGER_BOX (an oriented box); neither is a
// brush trigger.

// True when the box (world mins and maxs) touches the trigger entity.
bool CG_TriggerTouchesBox(int localClientNum, const vec3_t mins, const vec3_t maxs, const centity_t *trigger);
// Tests a moving entity against the triggers near it and sends "touch" both ways for each it
// touches; nothing before the client game has a snapshot.
void CG_DoTouchTriggers(centity_t *cent, int localClientNum);

// Runs a client script function with the entity as self and the count of arguments the caller
// pushed; the thread id for the caller to free.
unsigned short CScr_ExecEntThreadOnCent(const centity_t *cent, const char *handle, unsigned int paramcount);
// The delete script's main on a trigger that deletes itself; nothing when it is not loaded.
void CScr_RunDeleteScript(const centity_t *cent);
// The ambient sound system's state change: two texts (null as ""), two entities (null as
// undefined) and a flag; nothing when the callback is not loaded.
void CScr_SoundSetAmbientState(const char *first, const char *second, const centity_t *a, const centity_t *b,
                               int flag);
void CScr_SoundPlayUiDecodeLoop(const char *text, int value);

// The world axis and origin of an entity's tag, kept for the rest of the client time they were
// found at.
struct CScrTagCache {
    int32_t time;
    int32_t entnum;
    uint32_t tagName;
    vec3_t axis[3];
    vec3_t origin;
};
// 1 when the cache holds the tag's matrix (found now or already this client time), else 0; with
// error set a missing model or tag is a script error.
int CScr_GetCachedTagMatrix(const centity_t *cent, unsigned int tagName, CScrTagCache *cache, bool error);

// Method handler.
void CScr_IsTouching(scr_entref_t entref);
