#pragma once
// Turning one element definition into one live thing (an element in one of the effect's lists,
// a trail element, the spot light, a sound action, a child effect), and giving elements back.
#include <cstdint>

#include "EffectsCore/fx_system.h"
#include "physics/phys_objects.h"

enum : int {
    FX_ELEM_CLASS_SPRITE = 0, // sprites, tails and lines
    FX_ELEM_CLASS_NONSPRITE = 1, // models and omni lights
    FX_ELEM_CLASS_CLOUD = 2,
    FX_ELEM_CLASS_COUNT = 3,
};

// Spawn cull bits: visible for cameraPrev, visible for the extra camera.
enum : uint8_t {
    FX_CULL_VISIBLE_PREV = 0x1,
    FX_CULL_VISIBLE_EXTRA = 0x2,
};

uint32_t FX_ElemRandomSeed(uint32_t randomSeed, uint32_t msecBegin, uint32_t sequence);
int FX_ElemClass(uint8_t elemType);
uint8_t FX_CullElemForSpawn(FxSystem *system, const FxElemDef *elemDef, const float origin[3]);
// True when every looping and one-shot element of def is out of range or outside the view.
bool FX_EffectOutOfViewForCamera(const FxCamera *camera, const FxEffectDef *def, const float origin[3]);
bool FX_IsInMarksRange(FxSystem *system, const float origin[3]);
bool FX_MatureContentHidden();
bool FX_ElemDefHasChildEffects(const FxElemDef *elemDef);
// Null when the definition has no visuals.
const FxElemVisuals *FX_GetElemVisuals(const FxElemDef *elemDef, int seed);
// Visual number index; null when the definition does not hold it.
const FxElemVisuals *FX_ElemVisualAt(const FxElemDef *elemDef, int index);
int FX_EffectElemDefCount(const FxEffectDef *def);
// Definitions come from fast files and effect files: their element lists must be whole.
bool FX_IsSpawnableDef(const FxEffectDef *def);

void FX_SpawnElem(FxSystem *system, FxEffect *effect, const FxEffectDef *def, const FxElemDef *elemDef,
                  int elemDefIndex, const FxSpatialFrame *frame, int msecWhenPlayed, float spawnDist, int sequence);
void FX_SpawnTrailElemIfVisible(FxSystem *system, FxEffect *effect, const FxEffectDef *def, FxTrail *trail,
                                const FxElemDef *elemDef, const FxSpatialFrame *frame, int msecWhenPlayed,
                                float spawnDist);
void FX_SpawnTrailElem(FxSystem *system, FxEffect *effect, const FxEffectDef *def, FxTrail *trail,
                       const FxElemDef *elemDef, const FxSpatialFrame *frame, int msecWhenPlayed, float spawnDist);

// A model element that uses physics: its body, made from the model's collision geometry at the
// element's spawn pose, is kept in place of its position. False when no body was made.
bool FX_SpawnModelPhysics(FxElem *elem, int seed, FxSystem *system, FxEffect *effect, const FxElemDef *elemDef,
                          int sequence);
bool FX_IsPhysicsModelElem(const FxElemDef *elemDef);
// The body of such an element from its stored position (null when none).
physObjId FX_GetElemPhysObj(const float storedOrigin[3]);
// Its body's interpolated position and orientation (the origin and identity without a body).
void FX_GetElemPhysicsPose(const float storedOrigin[3], float origin[3], float quat[4]);

void FX_FreeElem(FxSystem *system, uint16_t elemHandle, FxEffect *effect, const FxEffectDef *def, int elemClass);
void FX_FreeTrailElem(FxSystem *system, uint16_t trailElemHandle, FxEffect *effect, FxTrail *trail);
void FX_FreeSpotLightElem(FxSystem *system, uint16_t elemHandle, FxEffect *effect);
void FX_GetTrailLastElemHandles(FxEffect *effect, FxSystem *system, uint16_t outHandles[FX_TRAIL_LIMIT],
                                int *outCount);
