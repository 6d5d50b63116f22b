/*
 * Decides whether a simulated bullet is heard passing the view, then hands its path to the sound
 * system. Missing weapon data, a bad client number or a non-finite vector ends the call before a
 * sound is asked for.
 */
#include "cgame/cg_bullet_whizby.h"

#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"
#include "qcommon/cm_tracequery.h"
#include "sound/snd_queue.h"
#include "universal/com_vector.h"

namespace {

// How far above and below the view the water surface is looked for.
constexpr float kWaterSearch = 200.0f;

} // namespace

void CG_BulletWhizby(int localClientNum, const WeaponDef *weaponDef, const vec3_t dir, const vec3_t point,
                     const vec3_t end)
{
    if (!weaponDef || localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !Vec3IsFinite(dir) || !Vec3IsFinite(point) || !Vec3IsFinite(end))
        return;
    const float *listener = cgameGlob->refdef.vieworg;
    if (!Vec3IsFinite(listener))
        return;
    // The vector runs from the listener to the bullet's start, so an approaching bullet points
    // against it: a start at +x with direction -x gives a dot product of -1.
    vec3_t toPoint;
    Vec3Sub(point, listener, toPoint);
    float length = Vec3Length(toPoint);
    // A bullet starting exactly at the listener would divide by zero. With length 1 the vector
    // stays zero, its dot product is 0, and the test below drops the bullet.
    if (!(length > 0.0f))
        length = 1.0f;
    Vec3Scale(toPoint, 1.0f / length, toPoint);
    // Only a bullet moving toward the listener passes him.
    if (!(Vec3Dot(dir, toPoint) < 0.0f))
        return;
    const bool underwater = CM_GetWaterHeight(listener, kWaterSearch, -kWaterSearch) > listener[2];
    SND_Whizby(CG_MakeSoundEntHandle(localClientNum, ENTITYNUM_WORLD), point, dir, end, listener,
               weaponDef->whizbySound, underwater, weaponDef->crackSound);
}
