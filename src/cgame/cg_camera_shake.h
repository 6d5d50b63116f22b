#pragma once
// Camera shake: explosions, events and client scripts start shakes; each frame the strongest one
// adds three sine waves of fixed frequencies to the view angles. A local client holds at most
// four; a new one takes a free slot or replaces the weakest.
#include <cstdint>

#include "universal/q_shared.h"

struct CgameGlobals;

enum : int {
    CG_MAX_CAMERA_SHAKES = 4,
};

struct CameraShake {
    int32_t time;
    float scale;
    float length;
    float radius;
    vec3_t origin;
    float size;
    float fade;
};

struct CameraShakeSet {
    CameraShake shakes[CG_MAX_CAMERA_SHAKES];
    float phase;
};

// A scale or duration of 0 or less, or a value that is not a number, is printed and ignored:
// events and client scripts hand their values on unchecked.
void CG_ShakeCamera(int localClientNum, float scale, int duration, const vec3_t origin, float radius);
void CG_ApplyCameraShake(int localClientNum);
void CG_ClearCameraShakes(int localClientNum);
// Whether the shake is active now; refreshes its size and fade.
bool CG_UpdateCameraShake(CameraShake *shake, const CgameGlobals *cgameGlob);
void CG_TrackCameraShakeMemory();
const CameraShakeSet *CG_GetCameraShakeSet(int localClientNum);
