/*
 * Steps a copy of a missile's trajectory forward from level.time until it lands, fails or runs out
 * of duration. G_PredictMissile fills a Prediction, whose point and trajectory PredictStep then
 * changes from step to step: it traces to the next point, may pass through glass, and settles
 * sticky or floor contacts with a second short trace. A bouncing missile gets a new trajectory
 * from PredictedBounce and flies on until that one is stationary. The steps must run in time
 * order, because a trace starts at the point the previous one reached.
 */
#include "game/g_missile_predict.h"

#include <cmath>
#include <cstring>

#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_draw_debug.h"
#include "game/g_dvars.h"
#include "game/g_missile.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"

namespace {

enum : int {
    STEP_MSEC = 50,
    SURF_SKY = 0x4,
};

// The second traces start 0.135 out from the first hit, so that they do not begin in the surface,
// and end 1.5 past it: 1.635 units in all.
constexpr float kSnapOut = 0.135f;
constexpr float kSnapIn = 1.5f;

struct Prediction {
    game_entity_t *ent;
    const WeaponDef *def;
    trajectory_t tr;
    vec3_t point;
    int passEnt;
    bool bouncing;
};

void Trace(const Prediction &p, TraceResults *trace, const vec3_t from, const vec3_t to)
{
    G_MissileTrace(trace, from, to, p.passEnt, p.ent->clipmask, p.ent->s.weapon);
}

void PointOnTrace(const vec3_t from, const vec3_t to, float fraction, vec3_t out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = from[i] + fraction * (to[i] - from[i]);
}

// Glass lets a damaging missile through: the step is traced again without the pane.
void PassGlass(const Prediction &p, TraceResults *trace, const vec3_t from, const vec3_t to)
{
    if (trace->fraction >= 1.0f || Com_SurfaceTypeFromFlags(trace->sflags) != MISSILE_SURF_GLASS)
        return;
    game_entity_t *hit = G_MissileHitEntity(trace);
    vec3_t velocity;
    BG_EvaluateTrajectoryDelta(&p.ent->s.lerp.pos, level.time, velocity);
    if (!hit || hit->s.number == ENTITYNUM_WORLD || !hit->takedamage || !p.def->damage || Vec3Length(velocity) < 1.0f)
        return;
    // With contents 0 the pane matches no clip mask. The old value has to return straight after
    // the trace, or the glass would stay open to everything else.
    const int contents = hit->r.contents;
    hit->r.contents = 0;
    Trace(p, trace, from, to);
    hit->r.contents = contents;
}

// A sticky missile's contact: false when it touches nothing after all.
bool StickyContact(Prediction &p, TraceResults *trace, const vec3_t hit)
{
    vec3_t start;
    vec3_t end;
    Vec3Mad(hit, kSnapOut, trace->normal, start);
    Vec3Mad(hit, -kSnapIn, trace->normal, end);
    TraceResults contact;
    Trace(p, &contact, start, end);
    if (contact.fraction >= 1.0f)
        return false;
    vec3_t reached;
    PointOnTrace(start, end, contact.fraction, reached);
    if (G_MissileHitEntity(&contact) == &g_entities[ENTITYNUM_WORLD]) {
        // Mirrors the trace's end through the contact, which on a flat wall leaves the point 1.5
        // units off it. On other entities the point stays at the first hit.
        for (int i = 0; i < 3; ++i)
            p.point[i] = reached[i] + (reached[i] - end[i]);
    }
    *trace = contact;
    return true;
}

// A missile passing just above a floor is put on it: false when there is no floor below.
bool GroundSnap(Prediction &p, TraceResults *trace, const vec3_t hit)
{
    const vec3_t start = {hit[0], hit[1], hit[2] + kSnapOut};
    const vec3_t end = {hit[0], hit[1], hit[2] - kSnapIn};
    TraceResults snap;
    Trace(p, &snap, start, end);
    if (snap.fraction >= 1.0f)
        return false;
    vec3_t ground;
    PointOnTrace(start, end, snap.fraction, ground);
    const float z = ground[2] + kSnapIn;
    // The rest of the flight shifts by the same height as the point. With hit z 10 and ground z 9,
    // z becomes 10.5 and both rise by 0.5.
    p.tr.trBase[2] += z - p.point[2];
    Vec3Set(p.point, ground[0], ground[1], z);
    *trace = snap;
    return true;
}

float BounceFactor(const WeaponDef *def, const TraceResults &trace, float d, float speed)
{
    int surfType = Com_SurfaceTypeFromFlags(trace.sflags);
    // A map may name a surface type past the weapon's tables.
    if (surfType >= WEAPON_SURFACE_TYPES)
        surfType = 0;
    const float parallel = def->parallelBounce ? def->parallelBounce[surfType] : 0.5f;
    const float perpendicular = def->perpendicularBounce ? def->perpendicularBounce[surfType] : 0.5f;
    // -d / speed is 0 for a grazing hit and 1 for a head-on one, and blends the two factors.
    // Parallel 0.5, perpendicular 0.25, speed 100 and d -50 give 0.375.
    return parallel + (perpendicular - parallel) * (-d / speed);
}

void PredictedBounce(Prediction &p, const TraceResults &trace, int t, int impactTime, const vec3_t hit)
{
    vec3_t v;
    BG_EvaluateTrajectoryDelta(&p.tr, impactTime, v);
    const float d = Vec3Dot(v, trace.normal);
    Vec3Mad(v, -2.0f * d, trace.normal, p.tr.trDelta);
    const float speed = Vec3Length(v);
    if (speed > 0.0f && d <= 0.0f)
        Vec3Scale(p.tr.trDelta, BounceFactor(p.def, trace, d, speed), p.tr.trDelta);
    const int stick = p.def->stickiness;
    const bool floor = trace.normal[2] > 0.7f;
    // A bounce slower than 20 units per second ends in rest on a floor; off a wall the missile
    // flies on.
    if (stick == STICK_ALL || stick == STICK_ALL_BUT_AI_AND_CLIENTS ||
        (floor && (stick == STICK_GROUND || stick == STICK_GROUND_KEEP_YAW || Vec3Length(p.tr.trDelta) < 20.0f))) {
        p.tr.trType = TR_STATIONARY;
        p.tr.trTime = 0;
        p.tr.trDuration = 0;
        Vec3Copy(hit, p.tr.trBase);
        Vec3Clear(p.tr.trDelta);
        return;
    }
    // Starting 0.1 off the surface keeps the next trace from beginning in solid. Floors get no
    // added height, since GroundSnap has already set theirs.
    p.tr.trBase[0] = p.point[0] + trace.normal[0] * 0.1f;
    p.tr.trBase[1] = p.point[1] + trace.normal[1] * 0.1f;
    p.tr.trBase[2] = p.point[2] + (trace.normal[2] <= 0.0f ? trace.normal[2] * 0.1f : 0.0f);
    p.tr.trTime = t;
}

enum class Step { Flying, Landed, Failed };

Step PredictStep(Prediction &p, int t, bool first)
{
    vec3_t end;
    BG_EvaluateTrajectory(&p.tr, t, end);
    vec3_t from;
    Vec3Copy(p.point, from);
    TraceResults trace;
    Trace(p, &trace, from, end);
    // A missile may start out inside something, so the first step jumps to its end untested. From
    // the second step on, solid ends the prediction.
    if (trace.startsolid) {
        if (!first)
            return Step::Failed;
        Vec3Copy(end, p.point);
        return Step::Flying;
    }
    PassGlass(p, &trace, from, end);
    vec3_t hit;
    PointOnTrace(from, end, trace.fraction, hit);
    if (g_debugBullets && Dvar_GetInt(g_debugBullets) > 4) {
        const vec4_t purple = {0.5f, 0.0f, 1.0f, 1.0f};
        CG_DebugLine(from, hit, purple, 1, 1000);
    }
    Vec3Copy(hit, p.point);
    const int stick = p.def->stickiness;
    if (stick == STICK_ALL || stick == STICK_ALL_BUT_AI_AND_CLIENTS) {
        if (trace.fraction < 1.0f && !StickyContact(p, &trace, hit))
            return Step::Flying;
    } else if (trace.fraction >= 1.0f || trace.normal[2] > 0.7f) {
        // Tried without a hit as well: a missile that skims less than 1.5 units above a floor
        // counts as touching it.
        if (!GroundSnap(p, &trace, hit))
            return Step::Flying;
    }
    if (trace.fraction >= 1.0f)
        return Step::Flying;
    if (trace.sflags & SURF_SKY)
        return Step::Failed;
    if (p.bouncing) {
        // When a non-sticky missile hits a wall at fraction 0.5 of the step ending at 1000, the
        // impact time is 950 + 25 = 975.
        PredictedBounce(p, trace, t, t - STEP_MSEC + static_cast<int>(std::floor(static_cast<float>(STEP_MSEC) * trace.fraction)), hit);
        p.tr.trTime = t;
        if (p.tr.trType != TR_STATIONARY)
            return Step::Flying;
    }
    return Step::Landed;
}

} // namespace

int G_PredictMissile(game_entity_t *ent, int duration, vec3_t landPos, bool allowBounce, int *landTime)
{
    PIXBeginNamedEvent(0, "G_PredictMissile");
    // Traces may touch the entity's links; it is put back whole.
    game_entity_t saved;
    std::memcpy(&saved, ent, sizeof(saved));
    Prediction p = {};
    p.ent = ent;
    p.def = G_MissileWeaponDef(ent);
    p.tr = ent->s.lerp.pos;
    p.passEnt = ent->r.ownerNum.isDefined() ? ent->r.ownerNum.entnum() : ENTITYNUM_NONE;
    p.bouncing = allowBounce && (ent->s.lerp.eFlags & EF_MISSILE_BOUNCE);
    // The flight starts one step back, so that the first trace covers the 50 ms up to level.time.
    // With duration 0 no step runs and this point is the result.
    BG_EvaluateTrajectory(&p.tr, level.time - STEP_MSEC, p.point);
    Vec3Clear(landPos);
    *landTime = ent->thinkTime;
    int lastTime = level.time;
    Step step = Step::Flying;
    for (int t = level.time; t < level.time + duration && step == Step::Flying; t += STEP_MSEC) {
        lastTime = t;
        step = PredictStep(p, t, t == level.time);
        if (step == Step::Landed)
            *landTime = t;
    }
    int result = 0;
    if (step != Step::Failed) {
        ASSERT_MSG(!std::isnan(p.point[0]) && !std::isnan(p.point[1]) && !std::isnan(p.point[2]),
                   "(!IS_NAN((vLandPos)[0]) && !IS_NAN((vLandPos)[1]) && !IS_NAN((vLandPos)[2]))");
        Vec3Copy(p.point, landPos);
        result = p.bouncing ? ent->thinkTime : lastTime;
    }
    std::memcpy(static_cast<void *>(ent), &saved, sizeof(saved));
    PIXEndNamedEvent();
    return result;
}
