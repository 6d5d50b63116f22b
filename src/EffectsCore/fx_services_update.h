#pragma once
// The least of the effect update that spawning needs before the update itself exists: the first
// elements of a new effect, spawn positions, the spawn-request template and the sight-blocker
// buffers. Looping elements after the first, element motion and bounding boxes come with it.
#include "EffectsCore/fx_lifecycle.h"

// One element of every looping non-trail definition and the first trail element of every
// looping trail, then the one-shot elements, all at msecBegin from frameNow.
void FX_StartEffect(FxSystem *system, FxEffect *effect);
void FX_SpawnOneShotElems(FxSystem *system, FxEffect *effect, const FxSpatialFrame *frame, int msecWhenPlayed);

// The frame origin plus the definition's random spawn offset (along the frame's axes with
// FX_ELEM_SPAWN_RELATIVE_TO_EFFECT, else along world axes).
void FX_GetSpawnOrigin(const FxSpatialFrame *frame, const FxElemDef *elemDef, int seed, float out[3]);
// The spawn position with the frame's left and up axes, for trails.
void FX_GetSpawnPointWorld(const FxSpatialFrame *frame, const FxElemDef *elemDef, int seed, float outPos[3],
                           float outBasis[2][3]);

FxSpawnRequest *FX_InitSpawnParams(FxSpawnRequest *params, int localClientNum, const FxEffectDef *def, int msecBegin);

// Sight blockers of the frame being built; swapped in by the toggle.
void FX_AddVisBlocker(FxSystem *system, const float position[3], float radius, float opacity);
void FX_ToggleVisBlockerFrame(FxSystem *system);
