/*
 * Replays grenade smoke at its proper age after the client clock has jumped. The entry point kills
 * the listed grenade effects, rewinds the effects system to the client time, then walks the next
 * snapshot's entities and hands those still burning to a helper, which checks the last event and
 * spawns the weapon's explosion effect with its old start time. The kill and the rewind come
 * before the spawning, so the new effects are not swept away with the old ones.
 */
#include "cgame/cg_smoke_restart.h"

// After a jump in time (a film jump, a snapshot reset, the restart command) the smoke of grenades
// still burning at the new time is played again from where each started.
#include <algorithm>
#include <cmath>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_snapshot.h"
#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_update.h"
#include "qcommon/com_print.h"
#include "universal/com_vector.h"

namespace {

// The first test takes a whole span of the event numbering, so an event inserted between its two
// ends counts as an explosion too.
bool IsExplosionEvent(int event)
{
    return (event >= EV_GRENADE_EXPLODE && event <= EV_CUSTOM_EXPLODE_NOMARKS) || event == EV_FIRE_EXPLODE ||
           event == EV_TIMED_FX;
}

// The explosion's direction, from the event's byte, and two axes square to it.
void ExplosionAxis(int directionByte, vec3_t axis[3])
{
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    // A byte outside the table of normals falls back to straight up instead of indexing past its
    // end.
    const float *dir = directionByte >= 0 && directionByte < NUMVERTEXNORMALS ? bytedirs[directionByte] : up;
    Vec3Copy(dir, axis[0]);
    Vec3Perpendicular(axis[0], axis[1]);
    Vec3Cross(axis[0], axis[1], axis[2]);
}

void RestartGrenade(int localClientNum, const CgameStatic *cgs, int fxCount, const entity_state_t &es)
{
    // The events lie in a ring of four and the last one written is at the sequence less one:
    // sequence 6 gives slot 1, and sequence 0 wraps to slot 3.
    const int slot = (es.eventSequence - 1) & 3;
    // The snapshot came from outside: an entity whose last event is no explosion is left alone.
    if (!IsExplosionEvent(es.events[slot]))
        return;
    const int startTime = es.lerp.u.anonymous.data[0];
    const float *origin = es.lerp.pos.trBase;
    if (!std::isfinite(origin[0]) || !std::isfinite(origin[1]) || !std::isfinite(origin[2]))
        return;
    vec3_t axis[3];
    ExplosionAxis(es.eventParms[slot], axis);
    Com_Printf(CON_CHANNEL_CLIENT, "Restarting smoke grenade at time %i at ( %f, %f, %f )\n", startTime,
               static_cast<double>(origin[0]), static_cast<double>(origin[1]), static_cast<double>(origin[2]));
    const WeaponDef *def = BG_GetKnownWeaponDef(es.weapon);
    const FxEffectDef *effect = def ? def->projExplosionEffect : nullptr;
    if (!effect)
        return;
    // Only an effect in the grenade list is replayed. The caller killed the effects of that same
    // list, so a replay does not double one still running.
    for (int i = 0; i < fxCount; ++i) {
        if (cgs->grenadeFx[i] == effect)
            FX_SpawnOrientedEffect(localClientNum, effect, startTime, origin, axis);
    }
}

} // namespace

void CG_RestartSmokeGrenades(int localClientNum)
{
    // The arrays are tested before they are indexed, so a call made before they exist does
    // nothing.
    CgameGlobals *cgameGlob = cgArray ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    const CgameStatic *cgs = cgsArray ? CG_GetLocalClientStatics(localClientNum) : nullptr;
    if (!cgameGlob || !cgs)
        return;
    const int time = cgameGlob->time;
    Com_Printf(CON_CHANNEL_CLIENT, "Playing smoke grenades at time %i\n", time);
    const int fxCount = std::clamp(cgs->grenadeFxCount, 0, static_cast<int>(CG_GRENADE_FX));
    for (int i = 0; i < fxCount; ++i) {
        if (cgs->grenadeFx[i])
            FX_KillEffectDef(localClientNum, cgs->grenadeFx[i]);
    }
    FX_RewindTo(localClientNum, time);
    const snapshot_t *snap = cgameGlob->nextSnap;
    if (!snap)
        return;
    const int count = std::clamp(snap->numEntities, 0, SNAPSHOT_MAX_ENTITIES);
    for (int i = 0; i < count; ++i) {
        const entity_state_t &es = snap->entities[i];
        // Burning means started at or before the clock and ending at or after it: for a start of
        // 1000 and a time2 of 9000, a clock of 5000 replays the smoke and one of 9500 does not.
        if (es.eType == ET_GENERAL && (es.lerp.eFlags & EF_TIMED) && es.time2 >= time &&
            es.lerp.u.anonymous.data[0] <= time)
            RestartGrenade(localClientNum, cgs, fxCount, es);
    }
}
