/*
 * Works out where a bullet goes on the client, what it strikes and whether it needs simulating.
 * CG_CalcBulletEnd turns a spread angle and a seed into an end point; CG_BulletTrace follows a
 * start and end pair to a hit position and surface type, and CG_ShouldSimulateBullet tests such a
 * pair against the local player's view. The seed belongs to the caller and moves on with each
 * pellet, so the order of calls decides each pellet's direction. The stance queries read an
 * entity's next state and select the hip spread bounds.
 */
#include "cgame/cg_weapon_bullets.h"

#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_random.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_trace.h"
#include "cgame/cg_weapons.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

namespace {

constexpr int kMaxClients = 18;
// The surface type sits from bit 20 upward, so this value is type 7 (0x700000 >> 20).
constexpr int32_t kCharacterSurfaceFlags = 0x700000;
constexpr int32_t kSurfaceTypeOverride = 0x100;
// The zombies shotguns' deterministic pellet fan.
constexpr int kPerkPelletFan = 3;
constexpr float kDegToRad = 0.017453292f;

// Flesh for a bullet: players, actors, their corpses, and script movers that stand for characters
// (flesh as their entity surface type).
bool IsFleshEntity(const entity_state_t &es)
{
    switch (es.eType) {
    case ET_PLAYER:
    case ET_PLAYER_CORPSE:
    case ET_ACTOR:
    case ET_ACTOR_CORPSE: return true;
    case ET_SCRIPTMOVER: return es.surfType == (kCharacterSurfaceFlags >> 20);
    default: return false;
    }
}

// Squared distance from the origin to the segment from s to e.
float SegmentDistanceSquared(const vec3_t s, const vec3_t e)
{
    vec3_t d;
    Vec3Sub(e, s, d);
    const float lengthSq = Vec3Dot(d, d);
    // Projects the origin onto the line, then clamps to the segment's ends. With s (-10,5,0) and e
    // (30,5,0), t is 400/1600 = 0.25, the nearest point (0,5,0) and the result 25. A zero-length
    // segment takes t = 0 and so measures to s.
    float t = lengthSq > 0.0f ? -Vec3Dot(s, d) / lengthSq : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    vec3_t p;
    Vec3Mad(s, t, d, p);
    return Vec3Dot(p, p);
}

void BulletListener(const player_state_t &ps, vec3_t listener)
{
    if (ps.vehicleState.entity != ENTITYNUM_NONE)
        Vec3Copy(ps.vehicleState.origin, listener);
    else
        Vec3Copy(ps.origin, listener);
}

// Checks the valid flag before the type, so an entity without a valid next state counts as no
// player.
bool IsPlayerEntity(const centity_t *cent)
{
    return (cent->flags & CENT_FLAG_NEXT_VALID) && cent->nextState.eType == ET_PLAYER;
}

} // namespace

// Narrower than IsFleshEntity: corpses and script movers give false.
bool CG_IsCharacterEntity(int entityNum, int localClientNum)
{
    const centity_t *cent = CG_GetEntity(localClientNum, entityNum);
    ASSERT_MSG(cent, "(cent)");
    return cent->nextState.eType == ET_PLAYER || cent->nextState.eType == ET_ACTOR;
}

bool CG_BulletTrace(BulletTraceResults *results, int localClientNum, const BulletFireParams *params,
                    const WeaponDef *weaponDef, const centity_t *attacker, int lastSurfaceType, bool noSelfIgnore)
{
    const PixNamedEventScope profile("BulletTrace");
    ASSERT(params && weaponDef && attacker && results);
    ASSERT_MSG(lastSurfaceType >= 0 && lastSurfaceType < CG_SURF_TYPECOUNT,
               "lastSurfaceType doesn't index SURF_TYPECOUNT");
    // On a miss only the trace is filled in; hit position and surface type keep these zeros.
    std::memset(results, 0, sizeof(*results));
    IgnoreEntity ignore{};
    ignore.baseEntity = params->ignoreEntIndex;
    ignore.parentEntity = -1;
    ignore.ignoreSelf = attacker->nextState.eType == ET_PLAYER && !noSelfIgnore;
    IgnoreEntParams ignoreParams;
    IgnoreEntParams_InitWithBase(&ignoreParams, CG_BULLET_CONTENTS);
    // Holds a pointer to the local above, which must stay alive until the trace returns.
    ignoreParams.ignoreEntity = &ignore;
    CG_TracePointDefaultFilter(&results->trace, params->start, params->end, params->ignoreEntIndex,
                               CG_BULLET_CONTENTS, true, &ignoreParams);
    if (results->trace.fraction >= 1.0f)
        return false;
    const int hitEnt = Trace_GetEntityHitId(&results->trace);
    vec3_t path;
    Vec3Sub(params->end, params->start, path);
    Vec3Mad(params->start, results->trace.fraction, path, results->hitPos);
    if (hitEnt != ENTITYNUM_WORLD) {
        const centity_t *hit = CG_GetEntity(localClientNum, hitEnt);
        // Only a hit without surface flags of its own becomes flesh. This has to precede the type
        // extraction below, which then reads 7.
        if (hit && !results->trace.sflags && IsFleshEntity(hit->nextState))
            results->trace.sflags = kCharacterSurfaceFlags;
        results->ignoreHitEnt = hitEnt == attacker->nextState.number;
    }
    // With sflags 0 and lastSurfaceType 5 the result is 5; with the override bit set it is 0,
    // whatever the last type was.
    int surfaceType = (results->trace.sflags >> 20) & 0x3F;
    // The map's surface flags hold six bits: a type past the table counts as the default surface.
    if ((results->trace.sflags & kSurfaceTypeOverride) || surfaceType >= CG_SURF_TYPECOUNT)
        surfaceType = 0;
    else if (!surfaceType && lastSurfaceType)
        surfaceType = lastSurfaceType;
    results->depthSurfaceType = surfaceType;
    return true;
}

bool CG_ShouldSimulateBullet(int localClientNum, const BulletFireParams *params)
{
    ASSERT(params);
    // Without the dvar, or with it off, every bullet is simulated.
    if (!cg_cullBullets || !Dvar_GetBool(cg_cullBullets))
        return true;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    if ((static_cast<uint32_t>(ps.eFlags2) & EF2_REMOTE_CONTROL) || (ps.linkFlags & 4) || (ps.otherFlags & 0x2000))
        return true;
    vec3_t listener;
    BulletListener(ps, listener);
    vec3_t forward;
    vec3_t up;
    AnglesToVectors(cgameGlob->refdefViewAngles, forward, nullptr, up);
    vec3_t normalA;
    // Two planes through the listener bound a wedge around the view direction. At the fallback of
    // 50 degrees this normal is forward turned 40 degrees about up, and the next two lines mirror
    // it across forward. A point is inside when both dot products are positive, which means within
    // 50 degrees to either side.
    RotatePointAroundVector(normalA, up, forward, 90.0f - CG_DvarFloatOr(cg_cullBulletAngle, 50.0f));
    vec3_t normalB;
    Vec3Scale(forward, 2.0f * Vec3Dot(normalA, forward), normalB);
    Vec3Sub(normalB, normalA, normalB);

    vec3_t s;
    vec3_t e;
    Vec3Sub(params->start, listener, s);
    Vec3Sub(params->end, listener, e);
    // A bullet of no length is dropped here, before the distance test and before its direction is
    // normalized.
    if (s[0] == e[0] && s[1] == e[1] && s[2] == e[2])
        return false;
    const float minDist = CG_DvarFloatOr(cg_minCullBulletDist, 128.0f);
    // Passing close to the listener is enough, even behind the view. Both sides are squared, so
    // 128 units compares as 16384.
    if (SegmentDistanceSquared(s, e) <= minDist * minDist)
        return true;
    vec3_t d;
    Vec3Sub(e, s, d);
    const float length = Vec3Normalize(d);
    const float sa = Vec3Dot(s, normalA);
    const float sb = Vec3Dot(s, normalB);
    if (sa > 0.0f && sb > 0.0f)
        return true;
    // The start lies behind this plane, so the bullet has to cross it to enter the wedge.
    const float *normal = sa <= 0.0f ? normalA : normalB;
    const float r = Vec3Dot(normal, d);
    // Nearly parallel to the plane: there is no usable crossing, and the division below would blow
    // up.
    if (std::fabs(r) < 0.001f)
        return false;
    // d has unit length, so t is a distance along the path and is compared with length, not with
    // 1.
    const float t = -Vec3Dot(s, normal) / r;
    if (t < 0.0f || t > length)
        return false;
    vec3_t crossing;
    Vec3Mad(s, t, d, crossing);
    // The plane also extends behind the listener; only a crossing on the forward side borders the
    // wedge.
    return Vec3Dot(crossing, forward) > 0.0f;
}

void CG_RandomSpreadOffset(int32_t *seed, float *x, float *y)
{
    ASSERT_MSG(x, "(x)");
    ASSERT_MSG(y, "(y)");
    const float angle = BG_RandomFloatFromSeed(seed) * 360.0f * kDegToRad;
    // The server's pellet step advances the seed four times here: the client follows it, or its
    // pellets would leave in other directions than the ones that did the damage.
    BG_AdvanceSeed4(seed);
    // Used without a square root, so evenly distributed draws put pellets more densely near the
    // centre.
    const float radius = BG_RandomFloatFromSeed(seed);
    *x = std::cos(angle) * radius;
    *y = std::sin(angle) * radius;
}

void CG_CalcBulletEnd(int32_t *seed, float spread, const vec3_t start, vec3_t end, vec3_t dir, const vec3_t forward,
                      const vec3_t right, const vec3_t up, float range, Weapon weapon, int pelletIndex,
                      int pelletCount)
{
    ASSERT_MSG(!std::isnan(spread), "(!IS_NAN(spread))");
    // Spread is an angle in degrees, turned into a sideways radius at full range: 2 degrees over
    // 1000 units gives about 34.9.
    const float aimOffset = std::tan(spread * kDegToRad) * range;
    float x;
    float y;
    // Drawn even when the fan below replaces both values, so the seed advances equally either way.
    CG_RandomSpreadOffset(seed, &x, &y);
    // The weapon comes with the shot from the network: an unknown index has no perks.
    if (Com_SessionMode_IsZombiesGame() && BG_IsKnownWeapon(weapon) && BG_WeaponHasPerk(weapon, kPerkPelletFan)) {
        x = 0.0f;
        y = 0.0f;
        // Pellet 0 stays in the centre. A count of 1 must not get through, since pelletCount / 2
        // would be a zero divisor.
        if (pelletIndex > 0 && pelletCount > 1) {
            // Integer division pairs the pellets: with spread 4 and 8 pellets the step is 0.5, so
            // pellets 1 and 2 get -0.5 and 0.5, pellets 3 and 4 get -1 and 1, and pellet 7 gets
            // -2.
            x = spread * 0.5f / static_cast<float>(pelletCount / 2) * static_cast<float>((pelletIndex - 1) / 2 + 1);
            if (pelletIndex & 1)
                x = -x;
        }
    }
    x *= aimOffset;
    y *= aimOffset;
    Vec3Mad(start, range, forward, end);
    Vec3Mad(end, x, right, end);
    Vec3Mad(end, y, up, end);
    Vec3Sub(end, start, dir);
    // If end coincides with start, the caller receives a zero direction.
    if (Vec3Normalize(dir) == 0.0f)
        Vec3Set(dir, 0.0f, 0.0f, 0.0f);
}

bool CG_IsEntityCrouched(const centity_t *cent)
{
    ASSERT(cent);
    ASSERT_MSG(!(cent->flags & CENT_FLAG_NEXT_VALID) || cent->nextState.eType == ET_PLAYER,
               "(!cent->nextValid || cent->nextState.eType == ET_PLAYER)");
    return IsPlayerEntity(cent) && (static_cast<uint32_t>(cent->nextState.lerp.eFlags) & EF_CROUCHING);
}

bool CG_IsEntityFlagged(const centity_t *cent)
{
    ASSERT(cent);
    ASSERT_MSG(!(cent->flags & CENT_FLAG_NEXT_VALID) || cent->nextState.eType == ET_PLAYER,
               "(!cent->nextValid || cent->nextState.eType == ET_PLAYER)");
    return IsPlayerEntity(cent) && (static_cast<uint32_t>(cent->nextState.lerp.eFlags) & EF_ADS);
}

void CG_GetHipSpreadRange(int, const centity_t *cent, const WeaponDef *weaponDef, float *min, float *max)
{
    ASSERT(cent && weaponDef && min && max);
    ASSERT(cent->nextState.number >= 0 && cent->nextState.number < kMaxClients);
    const bool player = IsPlayerEntity(cent);
    // Prone is tested before crouching and wins if both bits are set. An entity without a valid
    // next state falls through to the standing values.
    if (player && (static_cast<uint32_t>(cent->nextState.lerp.eFlags) & EF_PRONE)) {
        *min = weaponDef->hipSpreadProneMin;
        *max = weaponDef->hipSpreadProneMax;
    } else if (player && CG_IsEntityCrouched(cent)) {
        *min = weaponDef->hipSpreadDuckedMin;
        *max = weaponDef->hipSpreadDuckedMax;
    } else {
        *min = weaponDef->hipSpreadStandMin;
        *max = weaponDef->hipSpreadMax;
    }
}
