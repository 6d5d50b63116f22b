#pragma once
// One frame of an element's life over [msecUpdateBegin, msecUpdateEnd]: birth and death, motion
// along its velocity graphs with base velocity and gravity, world collision with bounce and rest,
// effects emitted along its path, its attached and death effects and its spawn sound. Positions
// come from closed forms over the definition's samples, never from stepping.
#include <cstdint>

#include "EffectsCore/fx_system.h"

bool FX_UpdateElement(FxSystem *system, FxEffect *effect, const FxEffectDef *effectDef, FxElem *elem,
                      int msecUpdateBegin, int msecUpdateEnd);
// For effects culled from every view: ages the element, nothing moves or spawns.
bool FX_UpdateElementCulled(FxEffect *effect, FxElem *elem, const FxEffectDef *effectDef, int msecUpdateBegin,
                            int msecUpdateEnd);
// Runs one element list from firstHandle up to stopHandle and frees the dead; the number kept.
int FX_UpdateEffectElems(FxSystem *system, FxEffect *effect, const FxEffectDef *effectDef, int msecUpdateBegin,
                         int msecUpdateEnd, uint16_t firstHandle, uint16_t stopHandle, int elemClass, bool culled);
// startHandle FX_HANDLE_NONE walks from the trail's oldest element; true when some element was freed.
bool FX_UpdateTrail(uint16_t startHandle, FxEffect *effect, FxSystem *system, const FxEffectDef *effectDef,
                    FxTrail *trail, int msecUpdateBegin, int msecUpdateEnd, uint16_t stopHandle,
                    const FxSpatialFrame *frameNow);
bool FX_UpdateTrailElement(FxSystem *system, FxEffect *effect, const FxEffectDef *effectDef, FxTrail *trail,
                           FxTrailElem *trailElem, int msecUpdateBegin, int msecUpdateEnd);

// ceil((msec - msecElemBegin) * 255 / msecLifeSpan - 0.25)
int FX_AtRestFraction(int msec, int msecElemBegin, float msecLifeSpan);
