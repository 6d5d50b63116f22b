#pragma once
// Where an element is: the orientation of its run mode, its spawn position and offset, its
// velocity and axis at a time, its life span; the frustum tests, the sight blockers and the wind
// the effect update, drawing and spawning share.
#include <cstdint>

#include "EffectsCore/fx_system.h"

void FX_FrameToOrientation(const FxSpatialFrame *frame, FxOrientation *orient);
void FX_OrientationToFrame(const FxOrientation *orient, FxSpatialFrame *frame);
// origin + axis[0] * x + axis[1] * y + axis[2] * z
void FX_OrientationPosToWorld(const FxOrientation *orient, const float pos[3], float out[3]);
// ((p - origin) . axis[0], . axis[1], . axis[2])
void FX_OrientationPosFromWorld(const FxOrientation *orient, const float pos[3], float out[3]);

// The orientation of the element's run mode.
void FX_GetOrientation(const FxElemDef *elemDef, const FxSpatialFrame *frameAtSpawn, const FxSpatialFrame *frameNow,
                       int seed, FxOrientation *orient);
// The two offset run modes: the spawn position plus its offset, facing along the offset.
void FX_GetOrientationRelativeToOffset(const FxElemDef *elemDef, const FxSpatialFrame *frame, int seed,
                                       FxOrientation *orient);
// The quaternion an element's run mode moves with.
void FX_GetEffectQuatForRunMode(const FxEffect *effect, const FxSpatialFrame *frame, const FxElemDef *elemDef,
                                const FxOrientation *orient, float quat[4]);

// The frame origin plus the definition's random spawn offset (along the frame's axes with
// FX_ELEM_SPAWN_RELATIVE_TO_EFFECT, else along world axes).
void FX_GetSpawnOrigin(const FxSpatialFrame *frame, const FxElemDef *elemDef, int seed, float out[3]);
// pos plus the sphere or cylinder offset of the definition.
void FX_OffsetSpawnOrigin(const FxSpatialFrame *frame, const FxElemDef *elemDef, int seed, float pos[3]);
// The spawn position with its offset and the frame's left and up axes, for trails.
void FX_GetSpawnPointWorld(const FxSpatialFrame *frame, const FxElemDef *elemDef, int seed, float outPos[3],
                           float outBasis[2][3]);

// World velocity in units per second msecElapsed into the element's life.
void FX_GetVelocityAtTime(const FxElemDef *elemDef, int seed, float msecLifeSpan, float msecElapsed,
                          const FxOrientation *orient, const float baseVel[3], float velocity[3]);
void FX_GetElemAxis(const FxElemDef *elemDef, int seed, const FxOrientation *orient, float msecElapsed,
                    float axis[3][3]);
// The axis matrix of a definition's packed rotation axis quaternion.
void FX_UnpackRotationAxis(uint32_t packed, float axis[3][3]);
void FX_AnglesToOrientedAxis(const float angles[3], const FxOrientation *orient, float axis[3][3]);
// windFraction in [0, 1].
int FX_GetElemLifeSpan(int seed, float windFraction, const FxElemDef *elemDef);

bool FX_CullSphere(const FxCamera *camera, int planeCount, const float centre[3], float radius);
bool FX_CullBox(const float (*planes)[4], int planeCount, const float mins[3], const float maxs[3]);

// Sight blockers of the frame being built; swapped in by the toggle.
void FX_AddVisBlocker(FxSystem *system, const float position[3], float radius, float opacity);
void FX_ToggleVisBlockerFrame(FxSystem *system);

// The wind the game's wind update hands the effects; the strength is the vector's length.
struct FxWind {
    float vector[3];
    float lowAltitude;
    float highAltitude;
    float lowStrengthPercent;
    float strength;
};
void FX_SetWind(const FxWind *wind);
const FxWind *FX_GetWind();
// clamp(strength / maxWindStrength, 0, 1); 0 when the definition ignores the wind.
float FX_WindFraction(const FxElemDef *elemDef);

// The wind the game's wind update hands the effects system.
void FX_SetWindParams(const vec3_t globalWind, float lowAltitude, float highAltitude, float lowStrengthPercent);
