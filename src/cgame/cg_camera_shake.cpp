/*
 * Keeps a static set of running shakes for the local client and turns the strongest into an offset
 * of the view angles. CG_ShakeCamera rates a new shake with CG_UpdateCameraShake before storing
 * it, so that its size can be weighed against the slots. CG_ApplyCameraShake rates every slot
 * again on each call, because both the clock and the view origin move.
 */
#include "cgame/cg_camera_shake.h"

#include <cmath>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "demo/demo_play.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"

namespace {

constexpr int kCameraChannel = 25;
constexpr float kPi = 3.14159265358979323846f;

CameraShakeSet s_cameraShakeSet[MAX_LOCAL_CLIENTS];

CameraShakeSet *ShakeSet(int localClientNum)
{
    ASSERT(localClientNum == 0);
    return &s_cameraShakeSet[localClientNum];
}

bool SlotFree(const CameraShake &shake, int now)
{
    // A slot stamped later than now counts as free, so a clock that went back doesn't leave it
    // occupied. A shake of time 1000 and length 500 is free from 1500 on, and a zeroed slot at
    // once.
    return shake.time > now || static_cast<float>(now) >= static_cast<float>(shake.time) + shake.length;
}

} // namespace

bool CG_UpdateCameraShake(CameraShake *shake, const CgameGlobals *cgameGlob)
{
    if (Demo_IsTimePaused())
        return false;
    const int elapsed = cgameGlob->time - shake->time;
    // Past this test length is above 0, so the division by it below can't be by zero. A false
    // return here leaves size and fade as they were.
    if (elapsed < 0 || shake->length <= static_cast<float>(elapsed))
        return false;
    float distanceFactor = 1.0f;
    if (shake->radius > 0.0f) {
        vec3_t delta;
        Vec3Sub(cgameGlob->refdef.vieworg, shake->origin, delta);
        // With radius 400, a view 100 units away gets 0.75 and one 600 units away gets -0.5. A
        // radius of 0 or less skips this and gives full strength at any distance.
        distanceFactor = 1.0f - Vec3Length(delta) / shake->radius;
    }
    const float timePercent = static_cast<float>(elapsed) / shake->length;
    shake->fade = (1.0f - timePercent) * shake->scale;
    if (shake->fade <= 0.0f)
        return false;
    // Outside the radius the size sinks further the more the shake has faded.
    shake->size = distanceFactor >= 0.0f ? shake->fade * distanceFactor : distanceFactor / shake->fade;
    return true;
}

void CG_ShakeCamera(int localClientNum, float scale, int duration, const vec3_t origin, float radius)
{
    const float length = static_cast<float>(duration);
    // The negated comparison also rejects a NaN scale, which scale <= 0 would let through.
    if (!(scale > 0.0f) || duration <= 0 || !std::isfinite(scale) || std::isnan(radius) ||
        !std::isfinite(origin[0]) || !std::isfinite(origin[1]) || !std::isfinite(origin[2])) {
        Com_Printf(kCameraChannel, "CG_ShakeCamera: ignored a shake of scale %g, duration %i, radius %g\n", scale,
                   duration, radius);
        return;
    }
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    CameraShakeSet *set = ShakeSet(localClientNum);
    CameraShake shake{};
    shake.time = cgameGlob->time;
    shake.scale = scale;
    shake.length = length;
    shake.radius = radius;
    Vec3Copy(origin, shake.origin);
    CG_UpdateCameraShake(&shake, cgameGlob);

    for (CameraShake &slot : set->shakes) {
        if (SlotFree(slot, cgameGlob->time)) {
            slot = shake;
            return;
        }
    }
    // Slot sizes date from the last rating. With sizes 0.9, 0.2, 0.5 and 0.7, a new shake of 0.4
    // replaces the 0.2.
    CameraShake *weakest = &shake;
    for (CameraShake &slot : set->shakes) {
        if (slot.size < weakest->size)
            weakest = &slot;
    }
    // The new shake, when weakest or tied with the weakest, is dropped.
    if (weakest != &shake)
        *weakest = shake;
}

void CG_ApplyCameraShake(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    CameraShakeSet *set = ShakeSet(localClientNum);
    // One unit of t is 600 ms, so the waves below repeat about every 150 ms (pitch), 80 ms (yaw)
    // and 100 ms (roll).
    const float t = static_cast<float>(cgameGlob->time) * 0.0016666667f;
    float size = 0.0f;
    float fade = 0.0f;
    for (CameraShake &shake : set->shakes) {
        if (CG_UpdateCameraShake(&shake, cgameGlob) && shake.size > size) {
            size = shake.size;
            fade = shake.fade;
        }
    }
    // The phase is drawn anew while nothing shakes and then stays fixed, so a running shake moves
    // smoothly. A negative size, from outside the radius, never gets past the comparison above.
    if (size <= 0.0f) {
        set->phase = RandomFloatSigned() * kPi;
        return;
    }
    // This caps size but not fade: a fresh shake of scale 3 at its origin still swings the pitch
    // by up to 54 degrees.
    if (size > 1.0f)
        size = 1.0f;
    float *angles = cgameGlob->refdefViewAngles;
    angles[0] += std::sin(t * 25.132742f + set->phase) * fade * 18.0f * size;
    angles[1] += std::sin(t * 47.12389f + set->phase) * fade * 16.0f * size;
    angles[2] += std::sin(t * 37.699112f + set->phase) * fade * 10.0f * size;
}

void CG_ClearCameraShakes(int localClientNum)
{
    CameraShakeSet *set = ShakeSet(localClientNum);
    for (CameraShake &shake : set->shakes)
        shake = CameraShake{};
}

void CG_TrackCameraShakeMemory()
{
    track_static_alloc(s_cameraShakeSet, sizeof(s_cameraShakeSet), "s_cameraShakeSet", 11);
}

const CameraShakeSet *CG_GetCameraShakeSet(int localClientNum)
{
    return ShakeSet(localClientNum);
}
