/*
 * Lets a player rest the held weapon on cover by spawning a turret there and putting him on it.
 * The event handler checks the player's state, fits the mount point, picks the weapon variant and
 * stance from its height, then sets up the turret and hands it over. The fitting starts from the
 * player state's mountOrigin and mountYaw: a horizontal search finds the front and thickness of
 * the cover, then downward probes at that front find its height. Failed traces fall back to others
 * and finally to values derived from mountOrigin, so a point comes out even when nothing is hit.
 */
#include "game/g_weapon_mount.h"

#include <cmath>
#include <initializer_list>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_debug.h"
#include "game/g_debug_draw.h"
#include "game/g_scr_const.h"
#include "game/g_scr_spawn.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "turret/turret.h"
#include "turret/turret_use.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"

namespace {

enum : int {
    THIN_RAY_MASK = 0x280e833,
    FACE_SWEEP_MASK = 1,
    FACE_SWEEP_MASK_2 = 0x40,
    HEIGHT_PROBE_MASK = 0x41,
    DEBUG_DURATION = 1000,
};

constexpr float kBand = 12.0f;
constexpr float kBackReach = 8.0f;
constexpr float kNoFaceStep = 4.0f;
constexpr float kOffset = 8.0f;
constexpr float kOffsetEnd = 1.0f;
constexpr float kThinRayLift = 18.0f;
constexpr float kStandAbove = 40.0f;
constexpr float kCrouchAbove = 20.0f;

const vec3_t kThinMins = {-0.1f, -0.1f, 0.0f};
const vec3_t kThinMaxs = {0.1f, 0.1f, 24.0f};
const vec3_t kProbeMins = {-4.0f, -4.0f, 0.0f};
const vec3_t kProbeMaxs = {4.0f, 4.0f, 8.0f};
const vec3_t kWideMins = {-12.0f, -12.0f, 0.0f};
const vec3_t kWideMaxs = {12.0f, 12.0f, 24.0f};

const float kRed[4] = {1, 0, 0, 1};
const float kGreen[4] = {0, 1, 0, 1};
const float kBlue[4] = {0, 0, 1, 1};
const float kYellow[4] = {1, 1, 0, 1};

bool Hit(const TraceResults &trace)
{
    // A trace that starts in solid (0) and one that meets nothing (1) both count as misses. The
    // tracer turns them into -1, so its callers test for a negative fraction.
    return trace.fraction > 0.0f && trace.fraction < 1.0f;
}

// One probe of the fitting: a thin ray without a box, else a box sweep.
struct MountTracer {
    // Set to the player's own number, since the search line begins behind him and could otherwise
    // stop at his body.
    int passEntityNum;

    float Ray(const vec3_t start, const vec3_t end) const
    {
        TraceResults trace;
        G_TracePriority(&trace, start, end, passEntityNum, THIN_RAY_MASK, nullptr);
        return Hit(trace) ? trace.fraction : -1.0f;
    }
    float Sweep(const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs, int mask) const
    {
        TraceResults trace;
        IgnoreEntParams params;
        IgnoreEntParams_Init(&params);
        G_TraceCapsule(&trace, start, mins, maxs, end, passEntityNum, mask, &params);
        return Hit(trace) ? trace.fraction : -1.0f;
    }
};

// Reads ent->client unchecked, so the caller must make sure it exists. A true result also means
// the weapon has a definition, which G_MountWeaponOnEvent relies on.
bool MayMount(const game_entity_t *ent)
{
    const player_state_t *ps = &ent->client->ps;
    if ((ps->eFlags & EF_TURRET) || ent->client->lastStandFlag || ps->groundEntityNum == ENTITYNUM_NONE ||
        ps->velocity[2] < 0.0f)
        return false;
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    return def && def->mountableWeapon;
}

// The face search: the front point, the forward offset behind it and whether a thin ray found it.
struct Face {
    vec3_t front;
    float offset = kOffset;
    bool thin = false;
};

// The direction has to be the unit vector from a to b, as the hit is rebuilt from a: 0.5 of a 66
// unit line lands 33 units along it.
float Along(const vec3_t a, const vec3_t b, float fraction, const vec3_t dir, vec3_t out)
{
    const float length = Vec3Distance(a, b) * fraction;
    Vec3Mad(a, length, dir, out);
    return length;
}

void FindBackFace(const MountTracer &tracer, const vec3_t a, vec3_t b, const vec3_t p, const vec3_t dir, float reach,
                  int sweepMask, Face *face, bool debug)
{
    float fraction;
    if (face->thin) {
        fraction = tracer.Ray(b, a);
        if (fraction < 0.0f) {
            // A far end inside the cover counts as a miss, so the second try starts 8 units
            // farther out.
            Vec3Mad(p, reach + kBackReach, dir, b);
            b[2] = p[2];
            fraction = tracer.Ray(b, a);
        }
    } else {
        fraction = tracer.Sweep(b, a, kThinMins, kThinMaxs, sweepMask);
    }
    if (fraction < 0.0f)
        return;
    vec3_t back;
    // The trace ran from b, so the complement of its fraction gives the share measured from a.
    Along(a, b, 1.0f - fraction, dir, back);
    const float dx = back[0] - face->front[0], dy = back[1] - face->front[1];
    const float thickness = std::sqrt(dx * dx + dy * dy);
    // Thin cover pulls the mount point towards its front: 8 units or more keep the offset of 8,
    // 4.5 give 8 * (1 - 3.5 / 7) = 4, and 1 or less gives 0.
    if (thickness < kOffset)
        face->offset = kOffset * (1.0f - std::fmin(1.0f, (kOffset - thickness) / (kOffset - kOffsetEnd)));
    if (debug) {
        vec3_t from, to;
        Vec3Copy(face->front, from);
        Vec3Copy(back, to);
        from[2] += 0.5f;
        to[2] += 0.5f;
        CG_DebugLine(from, to, kRed, 0, DEBUG_DURATION);
    }
}

Face SearchFace(const MountTracer &tracer, const vec3_t p, const vec3_t dir, float reach, bool debug)
{
    Face face;
    vec3_t a, b;
    Vec3Mad(p, -reach, dir, a);
    Vec3Mad(p, reach, dir, b);
    int sweepMask = 0;
    float fraction = tracer.Ray(a, b);
    face.thin = fraction >= 0.0f;
    if (!face.thin) {
        if (debug) {
            vec3_t from = {a[0], a[1], a[2] + 0.8f}, to = {b[0], b[1], b[2] + 0.8f};
            const float color[4] = {1, 0.3f, 0.6f, 1};
            CG_DebugLine(from, to, color, 0, DEBUG_DURATION);
        }
        // Lowering the line by 12 centres the 24 unit tall box on the height of p.
        a[2] -= kBand;
        b[2] -= kBand;
        sweepMask = FACE_SWEEP_MASK;
        fraction = tracer.Sweep(a, b, kThinMins, kThinMaxs, sweepMask);
        if (fraction < 0.0f) {
            sweepMask = FACE_SWEEP_MASK_2;
            fraction = tracer.Sweep(a, b, kThinMins, kThinMaxs, sweepMask);
        }
    }
    if (debug) {
        CG_DebugLine(a, b, fraction >= 0.0f ? kGreen : kRed, 0, DEBUG_DURATION);
        G_DebugBox(b, kThinMins, kThinMaxs, 0.0f, fraction >= 0.0f ? kGreen : kRed, 0, DEBUG_DURATION);
    }
    if (fraction < 0.0f) {
        Vec3Mad(p, kNoFaceStep, dir, face.front);
        face.front[2] = p[2];
        return face;
    }
    Along(a, b, fraction, dir, face.front);
    // The sweep ran 12 units lower, so the height goes back to that of p, around which ProbeHeight
    // lays its range.
    face.front[2] = p[2];
    FindBackFace(tracer, a, b, p, dir, reach, sweepMask, &face, debug);
    return face;
}

// The mount point: behind the face by its offset, at the height the probes find.
void ProbeHeight(const MountTracer &tracer, const Face &face, const vec3_t p, const vec3_t dir, bool debug, vec3_t out)
{
    vec3_t start, end;
    Vec3Copy(face.front, start);
    Vec3Copy(face.front, end);
    start[2] += kBand + (face.thin ? kThinRayLift : 0.0f);
    end[2] -= kBand;
    Vec3Mad(face.front, face.offset, dir, out);
    float fraction = -1.0f;
    if (face.thin) {
        fraction = tracer.Ray(start, end);
        if (debug) {
            const float color[4] = {1, 0.5f, 0.5f, 1};
            CG_DebugLine(start, end, color, 0, DEBUG_DURATION);
        }
        if (fraction < 0.0f) {
            // The box probes start 12 above the face point, not 30 as the ray did.
            start[2] -= kThinRayLift;
            fraction = tracer.Sweep(start, end, kProbeMins, kProbeMaxs, HEIGHT_PROBE_MASK);
        }
    } else {
        fraction = tracer.Sweep(start, end, kProbeMins, kProbeMaxs, HEIGHT_PROBE_MASK);
    }
    if (fraction < 0.0f) {
        // With no hit so far the offset is given up, and the point stays on the face even if the
        // wide box misses too.
        Vec3Copy(face.front, out);
        fraction = tracer.Sweep(start, end, kWideMins, kWideMaxs, HEIGHT_PROBE_MASK);
    }
    // The boxes have their bottom at 0, so the traced point is itself the surface height. From 12
    // above to 12 below, a fraction of 0.25 gives 6 above p.
    out[2] = fraction >= 0.0f ? start[2] + (end[2] - start[2]) * fraction : p[2];
}

void DrawPlayerMarks(const game_entity_t *ent, const vec3_t p)
{
    const float starColor[4] = {0, 1, 0.5f, 1};
    CG_DebugStar(p, starColor, DEBUG_DURATION);
    for (const float *at : {static_cast<const float *>(ent->client->ps.origin), p}) {
        const vec3_t top = {at[0], at[1], at[2] + 20.0f};
        CG_DebugLine(at, top, kBlue, 0, DEBUG_DURATION);
    }
}

} // namespace

void G_FitMountPoint(game_entity_t *ent, vec3_t out)
{
    const player_state_t *ps = &ent->client->ps;
    const float *p = ps->mountOrigin;
    const vec3_t mountAngles = {0.0f, ps->mountYaw, 0.0f};
    vec3_t dir;
    AnglesToVectors(mountAngles, dir, nullptr, nullptr);
    const float dx = p[0] - ps->origin[0], dy = p[1] - ps->origin[1];
    // With the player 20 units straight behind p the reach is 33, so the search line starts 13
    // units behind him.
    const float reach = std::sqrt(dx * dx + dy * dy) + kBand + 1.0f;
    const bool debug = Dvar_GetInt(cg_debugMounting) > 0;
    const MountTracer tracer{ent->s.number};
    if (debug)
        DrawPlayerMarks(ent, p);
    const Face face = SearchFace(tracer, p, dir, reach, debug);
    ProbeHeight(tracer, face, p, dir, debug, out);
    if (debug)
        CG_DebugStar(out, kYellow, DEBUG_DURATION);
}

// A height equal to a limit takes the lower stance: 41 stands, 40 crouches, 20 or less goes prone,
// negative heights included. Standing reports -1, which makes the caller leave the turret's stance
// as spawned.
const char *G_MountedVariant(const WeaponDef *def, float heightAbovePlayer, int *stance)
{
    if (heightAbovePlayer > kStandAbove) {
        *stance = -1;
        return def->standMountedWeapdef;
    }
    if (heightAbovePlayer > kCrouchAbove) {
        *stance = TURRET_STANCE_CROUCH;
        return def->crouchMountedWeapdef;
    }
    *stance = TURRET_STANCE_PRONE;
    return def->proneMountedWeapdef;
}

void G_MountWeaponOnEvent(game_entity_t *ent)
{
    ASSERT(ent->client);
    if (!MayMount(ent))
        return;
    const player_state_t *ps = &ent->client->ps;
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    vec3_t mount;
    G_FitMountPoint(ent, mount);
    int stance;
    const char *variant = G_MountedVariant(def, mount[2] - ent->s.lerp.pos.trBase[2], &stance);
    game_entity_t *turret = G_SpawnTurretEntity(scr_const.deployed_turret, mount, variant);
    // A spawn that yields no turret leaves the player as he was.
    if (!turret)
        return;
    if (stance >= 0)
        turret->pTurretInfo->stance = stance;
    G_SetEntityModel(turret, def->mountedModel ? def->mountedModel->name : "");
    const vec3_t angles = {0.0f, ps->mountYaw, 0.0f};
    Vec3Copy(angles, turret->r.currentAngles);
    Vec3Copy(angles, turret->s.lerp.apos.trBase);
    // Comes last, so the player takes over a turret whose stance, model and angles are already
    // set.
    Turret_Use(turret, ent, ent);
}
