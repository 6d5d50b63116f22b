/*
 * Applies explosions to entities: a box query finds candidates, a distance test narrows them, and
 * the damage is scaled by distance and by how much of each entity sight traces from the blast can
 * reach. G_RadiusDamage drives this, handing vehicles to their own routine and taking the rest
 * through visibility, shield protection and damage, before it passes the blast on to dynamic
 * entities and glass. Flashbangs share the box query but notify scripts instead of dealing damage.
 * The script builtins read their arguments and end in the same functions, with a flag raised
 * around a scripted blast when players are to be left out.
 */
#include "game/g_radius_damage.h"

#include <algorithm>
#include <cmath>

#include "DynEntity/dynent_server.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_draw_debug.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_client.h"
#include "game/g_client_view.h"
#include "game/g_combat.h"
#include "game/g_csindex.h"
#include "game/g_debug_draw.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_items.h"
#include "game/g_means_of_death.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_const.h"
#include "game/g_vehicle_player.h"
#include "game/g_spawn.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "glass/glass_server.h"
#include "game/g_destructible_damage.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/cm_world.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "xanim/xmodel_utils.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
// Square root of two. The query box is wider than the blast, with a half width of 141.4 for a
// radius of 100, and the distance test that follows drops the excess.
constexpr float kQueryScale = 1.4142135f;
// Both the size of the callers' stack arrays and the limit given to the query, so the two must
// stay equal.
constexpr int kMaxCandidates = 1024;
constexpr int kFlashbangSightContents = 0x807823;
constexpr int kDebugDuration = 300;
constexpr int PROJEXP_SHRAPNELSPAN = 10;
constexpr int OTHERFLAG_SHIELD_RAISED = 0x80;
constexpr float kPlayerPointSpread = 15.0f;
constexpr float kThirdOfFull = 0.33333334f;
constexpr int kRadiusFlags = DAMAGE_RADIUS | DAMAGE_RADIUS_PASSED;

// Set by the script: players ignored while a scripted radius damage runs.
int s_playerIgnoreSetting;
// Copied from the setting above for the length of one scripted blast and then cleared, so a blast
// started outside of one still hits players.
bool s_ignorePlayers;

const float kColorGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
const float kColorOrange[4] = {1.0f, 0.7f, 0.0f, 1.0f};
const float kColorWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kColorRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};

// A dvar pointer that is still null counts as debugging switched off.
bool DebugOn()
{
    return radius_damage_debug && Dvar_GetBool(radius_damage_debug);
}

bool IsShrapnelSpan(Weapon weapon)
{
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    return def && def->weaponType == WEAPTYPE_GRENADE && def->projExplosionType == PROJEXP_SHRAPNELSPAN;
}

// The entities whose world bounds touch the cube of the blast.
int ListEntitiesAround(const vec3_t origin, float halfXY, float halfZ, int *list)
{
    const vec3_t mins = {origin[0] - halfXY, origin[1] - halfXY, origin[2] - halfZ};
    const vec3_t maxs = {origin[0] + halfXY, origin[1] + halfXY, origin[2] + halfZ};
    return CM_AreaEntities(mins, maxs, list, kMaxCandidates, -1);
}

// The debug box takes its bounds relative to origin, while the query above builds them in world
// space.
void DrawQueryBox(const vec3_t origin, float halfXY, float halfZ)
{
    const vec3_t mins = {-halfXY, -halfXY, -halfZ};
    const vec3_t maxs = {halfXY, halfXY, halfZ};
    G_DebugBox(origin, mins, maxs, 0.0f, kColorGreen, 1, kDebugDuration);
}

// Sums the squared overshoot on each axis. An axis on which the point lies between the bounds adds
// nothing, so a point inside the box gives 0; the point (5, 0, 0) against a box from -2 to 2 on
// each axis gives 9.
float DistanceSqToBox(const vec3_t point, const vec3_t mins, const vec3_t maxs)
{
    float distSq = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float d = point[i] < mins[i] ? mins[i] - point[i] : point[i] > maxs[i] ? point[i] - maxs[i] : 0.0f;
        distSq += d * d;
    }
    return distSq;
}

// One test point of the visibility walk: inside the cone (when one is given) and in sight.
bool PointUsable(const vec3_t origin, const vec3_t point, float coneAngleCos, const vec3_t coneDirection,
                 const IgnoreEntParams *params)
{
    bool inCone = true;
    // A cosine of -1 would admit every direction, so the test is skipped. A null direction skips
    // it too, whatever the cosine is. The comparison expects coneDirection to have unit length, as
    // toPoint has.
    if (coneAngleCos != -1.0f && coneDirection) {
        vec3_t toPoint;
        Vec3Sub(point, origin, toPoint);
        Vec3Normalize(toPoint);
        inCone = Vec3Dot(toPoint, coneDirection) >= coneAngleCos;
    }
    if (!inCone) {
        if (DebugOn())
            CG_DebugLine(origin, point, kColorOrange, 1, kDebugDuration);
        return false;
    }
    int hit = 0;
    const bool clear = SV_SightTracePoint(&hit, origin, point, params);
    if (DebugOn())
        CG_DebugLine(origin, point, clear ? kColorRed : kColorWhite, 1, kDebugDuration);
    return clear;
}

void EntityVisibilityBounds(const game_entity_t *ent, vec3_t mins, vec3_t maxs)
{
    // Model bounds are local to the model, so they are shifted by the entity's origin; its
    // rotation is not applied. A script model whose model is not found uses the linked world
    // bounds below, like other entities.
    if (ent->classname == scr_const.script_model && ent->model) {
        if (const XModel *model = G_GetModel(ent->model)) {
            XModelGetBounds(model, mins, maxs);
            Vec3Add(mins, ent->r.currentOrigin, mins);
            Vec3Add(maxs, ent->r.currentOrigin, maxs);
            return;
        }
    }
    Vec3Copy(ent->r.absmin, mins);
    Vec3Copy(ent->r.absmax, maxs);
}

// Centre and four corners of the box's face toward the blast: the first one seen is enough.
float NonPlayerVisibility(const game_entity_t *ent, const vec3_t origin, float coneAngleCos,
                          const vec3_t coneDirection, const IgnoreEntParams *params)
{
    vec3_t mins, maxs, center;
    EntityVisibilityBounds(ent, mins, maxs);
    for (int i = 0; i < 3; ++i)
        center[i] = (mins[i] + maxs[i]) * 0.5f;
    vec3_t dir;
    Vec3Sub(origin, center, dir);
    Vec3Normalize(dir);
    // With the blast within about 1.8 degrees of straight above or below, the horizontal part of
    // dir is too short to give a steady sideways axis. The x axis stands in for it, which makes
    // right point along y and up along z.
    if (dir[0] * dir[0] + dir[1] * dir[1] < 0.001f)
        Vec3Set(dir, 1.0f, 0.0f, 0.0f);
    vec3_t right = {-dir[1], dir[0], 0.0f}, up;
    Vec3Normalize(right);
    // Has to come before right is scaled, so that up is still a unit vector when the extents are
    // projected on it.
    Vec3Cross(dir, right, up);
    const vec3_t half = {maxs[0] - center[0], maxs[1] - center[1], maxs[2] - center[2]};
    // The absolute products add up to how far the box reaches along the axis. Half extents of 10
    // and 20 with right along y give 20. The same is done for up with all three extents.
    Vec3Scale(right, std::fabs(half[0] * right[0]) + std::fabs(half[1] * right[1]), right);
    Vec3Scale(up, std::fabs(up[0] * half[0]) + std::fabs(up[1] * half[1]) + std::fabs(up[2] * half[2]), up);
    const float signs[5][2] = {{0, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    // The offsets start from the centre of the box. The centre itself is tried first, so an entity
    // in plain view costs a single trace, while a hidden one costs up to five.
    for (const auto &sign : signs) {
        vec3_t point;
        for (int i = 0; i < 3; ++i)
            point[i] = center[i] + sign[0] * right[i] + sign[1] * up[i];
        if (PointUsable(origin, point, coneAngleCos, coneDirection, params))
            return 1.0f;
    }
    return 0.0f;
}

// Five points down the middle of the body and to its sides: each seen one is a third.
float PlayerVisibility(game_entity_t *ent, const vec3_t origin, float coneAngleCos, const vec3_t coneDirection,
                       const IgnoreEntParams *params)
{
    const player_state_t &ps = ent->client->ps;
    vec3_t top;
    // For a player in a vehicle top and bottom are the same point, so the half height is 0 and the
    // five test points all lie at the height of the origin.
    if (ps.eFlags & EF_VEHICLE)
        Vec3Copy(ent->r.currentOrigin, top);
    else
        G_GetPlayerEyeOrigin(&ps, top);
    const float *bottom = ent->r.currentOrigin;
    vec3_t middle;
    for (int i = 0; i < 3; ++i)
        middle[i] = (top[i] + bottom[i]) * 0.5f;
    const float halfHeight = (top[2] - bottom[2]) * 0.5f;
    // Horizontal and at right angles to the line from the blast to the player, so the side points
    // spread across the body as the blast sees it.
    vec3_t side = {ent->r.currentOrigin[1] - origin[1], origin[0] - ent->r.currentOrigin[0], 0.0f};
    const float length = Vec3Length(side);
    // A blast directly above or below gives a zero vector. Dividing by 1 then keeps it zero, and
    // the test points fall on one vertical line.
    Vec3Scale(side, kPlayerPointSpread / (length > 0.0f ? length : 1.0f), side);
    const float signs[5][2] = {{0, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    int seen = 0;
    for (const auto &sign : signs) {
        const vec3_t point = {middle[0] + sign[0] * side[0], middle[1] + sign[0] * side[1],
                              middle[2] + sign[1] * halfHeight};
        seen += PointUsable(origin, point, coneAngleCos, coneDirection, params);
    }
    // Three seen points already add up to full exposure, so four or five are held at 1. Two seen
    // points give about 0.67.
    if (seen >= 4)
        return 1.0f;
    return static_cast<float>(seen) * kThirdOfFull;
}

void VehicleRadiusDamage(game_entity_t *vehicle, const vec3_t origin, game_entity_t *inflictor,
                         game_entity_t *attacker, float points, float innerDamage, float outerDamage, float radius,
                         float coneAngleCos, const vec3_t coneDirection, int mod, Weapon weapon)
{
    GScr_VehicleRadiusDamage(vehicle, GScrVehicleRadiusDamage{inflictor, attacker, static_cast<int>(points),
                                                              innerDamage, outerDamage, kRadiusFlags, mod,
                                                              weapon, origin, radius, coneAngleCos, coneDirection,
                                                              0});
}

// The arguments of one G_RadiusDamage call, bundled for DamageCandidate. The pointers are borrowed
// from the caller, so a Blast must not outlive the call, and it is filled by position, so the
// order of the fields has to match the initializer.
struct Blast {
    const float *origin;
    game_entity_t *inflictor;
    game_entity_t *attacker;
    float innerDamage;
    float outerDamage;
    float radius;
    float coneAngleCos;
    const float *coneDirection;
    int mod;
    Weapon weapon;
};

// One candidate of the blast; true when it was a living enemy of the attacker.
bool DamageCandidate(const Blast &b, game_entity_t *ent, float points)
{
    float fraction = G_RadiusDamageVisibility(ent, b.inflictor, b.origin, b.coneAngleCos, b.coneDirection,
                                              RADIUS_DAMAGE_CONTENTS);
    const float protection = G_RiotShieldBlastProtection(ent, b.origin);
    ASSERT(protection >= 0.0f && protection <= 1.0f);
    if (protection > 0.0f) {
        // Sent with the fraction from before the reduction, and even when that fraction is 0. With
        // 100 points, a fraction of 0.67 from two seen points and a protection of 0.75, the event
        // reports 66 and the damage below comes to 16.
        G_RiotShieldSplashEvent(ent, points, fraction, protection);
        fraction *= 1.0f - protection;
    }
    // Reached both by an entity the blast cannot see and by a shield that stops everything.
    // Neither counts as an enemy hit.
    if (fraction <= 0.0f)
        return false;
    // Decided before the damage is dealt, because the test asks for a living target and a player
    // killed by this blast must still count.
    const bool enemy = G_IsDamageableEnemy(ent, b.attacker);
    vec3_t dir;
    Vec3Sub(ent->r.currentOrigin, b.origin, dir);
    // Tilts the direction given to the damage functions upward. A target level with the blast and
    // 24 units away gets a direction of 45 degrees.
    dir[2] += 24.0f;
    const int damage = static_cast<int>(fraction * points);
    // Destructibles receive the unscaled inner and outer damage with the blast's origin and
    // radius, in addition to the scaled damage of the common path below.
    if (ent->destructible)
        Destructible_RadiusDamage(ent, b.origin, b.innerDamage, b.outerDamage, b.radius, b.mod, b.attacker,
                                  b.weapon);
    // The damage passed on is what is left after the shield's share, flagged as partly absorbed.
    if (ent->client && protection > 0.0f)
        G_DamageRiotShield(ent, b.inflictor, b.attacker, dir, b.origin, damage, kRadiusFlags | DAMAGE_RIOTSHIELD_ABSORBED, b.mod, b.weapon, 0);
    else
        G_DamageEntity(ent, b.inflictor, b.attacker, dir, b.origin, damage, kRadiusFlags, b.mod, b.weapon,
                       HITLOC_NONE);
    return enemy;
}

} // namespace

bool G_RadiusDamage(const vec3_t origin, game_entity_t *inflictor, game_entity_t *attacker, float innerDamage,
                    float outerDamage, float radius, float coneAngleCos, const vec3_t coneDirection,
                    game_entity_t *ignoreEnt, int mod, Weapon weapon)
{
    if (!attacker)
        return false;
    // Keeps the division in the falloff below away from zero and from negative radii.
    if (radius < 1.0f)
        radius = 1.0f;
    const float halfXY = radius * kQueryScale;
    // Only the height of the query box changes for a shrapnel-span grenade. The distance test
    // below is the same for each weapon.
    const float halfZ = IsShrapnelSpan(weapon) ? Dvar_GetFloat(shrapnelSpanCylinderHeight) : halfXY;
    if (DebugOn())
        DrawQueryBox(origin, halfXY, halfZ);
    int list[kMaxCandidates];
    const int count = ListEntitiesAround(origin, halfXY, halfZ, list);
    const Blast blast{origin, inflictor, attacker, innerDamage, outerDamage, radius, coneAngleCos, coneDirection,
                      mod, weapon};
    bool hitEnemy = false;
    for (int i = 0; i < count; ++i) {
        game_entity_t *ent = &g_entities[list[i]];
        // With a null ignoreEnt the first test never matches, so no entity is exempt.
        if (ent == ignoreEnt || !ent->takedamage || (s_ignorePlayers && ent->client))
            continue;
        const float distSq = G_EntityDistanceSqToPoint(ent, origin);
        // Written as a negated less-than so that a distance that is not a number is rejected as
        // well. An entity at exactly the radius takes nothing.
        if (!(distSq < radius * radius))
            continue;
        // Falls off in a straight line from innerDamage at the centre to outerDamage at the edge.
        // With 200 inside, 50 outside and a radius of 100, a distance of 25 gives 50 + 150 * 0.75
        // = 162.5.
        const float points = outerDamage + (innerDamage - outerDamage) * (1.0f - std::sqrt(distSq) / radius);
        // Vehicles bypass the visibility and shield steps here, and they do not set the result: a
        // blast that hits nothing but vehicles returns false.
        if (ent->vehicle) {
            VehicleRadiusDamage(ent, origin, inflictor, attacker, points, innerDamage, outerDamage, radius,
                                coneAngleCos, coneDirection, mod, weapon);
            continue;
        }
        hitEnemy |= DamageCandidate(blast, ent, points);
    }
    // Run once per blast, after the entities and even when none was in range. Neither call affects
    // the result.
    DynEntSv_RadiusDamage(origin, radius, coneAngleCos, coneDirection, innerDamage, outerDamage);
    GlassSv_RadiusDamage(origin, radius, coneAngleCos, coneDirection, innerDamage, outerDamage, mod);
    return hitEnemy;
}

float G_RadiusDamageVisibility(game_entity_t *ent, game_entity_t *inflictor, const vec3_t origin,
                               float coneAngleCos, const vec3_t coneDirection, int contentMask)
{
    // A missile attached to this very entity counts as fully seen. This comes before the cone
    // test, so the direction of the cone does not matter either.
    if (inflictor && inflictor->s.eType == ET_MISSILE && inflictor->tagInfo && inflictor->tagInfo->parent == ent)
        return 1.0f;
    IgnoreEntParams params;
    IgnoreEntParams_InitWithBase(&params, contentMask);
    // Both the entity and the inflictor go into the ignore parameters, so that neither blocks the
    // traces between the blast and the test points.
    IgnoreEntParams_SetParentAndChild(&params, ent->s.number,
                                      inflictor ? inflictor->s.number : static_cast<int>(ENTITYNUM_NONE));
    if (ent->client)
        return PlayerVisibility(ent, origin, coneAngleCos, coneDirection, &params);
    return NonPlayerVisibility(ent, origin, coneAngleCos, coneDirection, &params);
}

// Projects the offset on the entity's own axes, clamps it to the local bounds and turns it back
// into world space. For an unrotated entity at the world origin with bounds of -10 to 10, the
// point (30, 5, 0) gives (10, 5, 0). A point inside the box comes back as itself.
void G_EntityClosestBoundsPoint(const game_entity_t *ent, const vec3_t point, vec3_t out)
{
    vec3_t axis[3], local, delta;
    AnglesToAxis(ent->r.currentAngles, axis);
    Vec3Sub(point, ent->r.currentOrigin, delta);
    for (int i = 0; i < 3; ++i)
        local[i] = std::clamp(Vec3Dot(delta, axis[i]), ent->r.mins[i], ent->r.maxs[i]);
    Vec3Copy(ent->r.currentOrigin, out);
    for (int i = 0; i < 3; ++i)
        Vec3Mad(out, local[i], axis[i], out);
}

// Large shapes are measured to their surface, since their origin may be far from the part nearest
// the blast: destructibles by their rotated box, brush models by their world box. The rest are
// measured to their origin. The destructible test comes first and wins for an entity that is both.
float G_EntityDistanceSqToPoint(const game_entity_t *ent, const vec3_t point)
{
    if (ent->destructible) {
        vec3_t closest;
        G_EntityClosestBoundsPoint(ent, point, closest);
        return Vec3DistanceSq(closest, point);
    }
    if (ent->r.isBrushModel)
        return DistanceSqToBox(point, ent->r.absmin, ent->r.absmax);
    return Vec3DistanceSq(ent->r.currentOrigin, point);
}

bool G_EntityWithinRadiusSq(const vec3_t point, float radiusSq, const game_entity_t *ent)
{
    return G_EntityDistanceSqToPoint(ent, point) < radiusSq;
}

// Only players count, on both sides. A null attacker, the attacker himself, a team mate and a
// player whose pm_type is PM_DEAD or above all give false.
bool G_IsDamageableEnemy(const game_entity_t *target, const game_entity_t *attacker)
{
    return target->takedamage && target != attacker && target->client && attacker && attacker->client &&
           target->client->ps.pm_type < PM_DEAD && !OnSameTeam(target, attacker);
}

unsigned int G_GetRiotShieldTagName(const game_entity_t *ent)
{
    if (ent->client)
        return ent->client->riotShieldTagName;
    return scr_const.tag_weapon;
}

// On false, out must not be read. A tag name of 0 fails without a lookup and is printed as an
// empty string.
bool G_GetRiotShieldTagMatrix(game_entity_t *ent, mat4x3_t out)
{
    const unsigned int tag = G_GetRiotShieldTagName(ent);
    if (tag && G_DObjGetWorldTagMatrix(ent, tag, out))
        return true;
    Com_Printf(CON_CHANNEL_SERVER, "Couldn't get matrix for tag \"%s\" on ent %d.\n",
               tag ? SL_ConvertToString(tag) : "", ent->s.number);
    return false;
}

void G_GetRiotShieldForward(game_entity_t *ent, vec3_t out)
{
    mat4x3_t tagMatrix;
    if (!G_GetRiotShieldTagMatrix(ent, tagMatrix)) {
        // Without a tag the result is straight up, so callers still get a unit vector.
        Vec3Set(out, 0.0f, 0.0f, 1.0f);
        return;
    }
    if (G_GetRiotShieldTagName(ent) == scr_const.tag_stowed_back)
        Vec3Negate(tagMatrix[0], out);
    else
        Vec3Copy(tagMatrix[0], out);
}

float G_RiotShieldFacing(game_entity_t *ent, const vec3_t point)
{
    mat4x3_t tagMatrix;
    // The lowest possible cosine, as if the point were directly behind the shield, so the blast
    // protection comes out as 0.
    if (!G_GetRiotShieldTagMatrix(ent, tagMatrix))
        return -1.0f;
    vec3_t toPoint;
    Vec3Sub(point, tagMatrix[3], toPoint);
    Vec3Normalize(toPoint);
    return Vec3Dot(tagMatrix[0], toPoint);
}

// Each threshold is the cosine of half the arc named in the dvar: 0.966 for 15 degrees, 0.866 for
// 30, 0.5 for 60 and 0 for 90. A blast 20 degrees off the shield's axis has a cosine of 0.94 and
// so uses the 60 degree value. The tests must run from the narrowest arc to the widest.
float G_RiotShieldBlastProtection(game_entity_t *ent, const vec3_t point)
{
    if (Com_SessionMode_IsZombiesGame() || !ent->client)
        return 0.0f;
    const player_state_t &ps = ent->client->ps;
    // The perk switches the shield's protection off here, and so does a shield that is not raised.
    if (PM_PlayerOrWeaponHasPerk(&ps, BG_GetPerkIndexForName("specialty_flakjacket")) ||
        !(ps.otherFlags & OTHERFLAG_SHIELD_RAISED))
        return 0.0f;
    const float facing = G_RiotShieldFacing(ent, point);
    if (facing > 0.966f)
        return Dvar_GetFloat(shieldBlastDamageProtection_30);
    if (facing > 0.866f)
        return Dvar_GetFloat(shieldBlastDamageProtection_60);
    if (facing > 0.5f)
        return Dvar_GetFloat(shieldBlastDamageProtection_120);
    if (facing > 0.0f)
        return Dvar_GetFloat(shieldBlastDamageProtection_180);
    return 0.0f;
}

void G_RiotShieldSplashEvent(game_entity_t *ent, float points, float fraction, float protection)
{
    const int damage = static_cast<int>(points * fraction);
    if (riotshield_debug && Dvar_GetBool(riotshield_debug))
        Com_Printf(CON_CHANNEL_SERVER,
                   "Splash damage on front of shield, damage would have been: %i  -  shield protection: %.0f\n",
                   damage, protection * 100.0f);
    // The event parameter is capped at 26 bits, that is 67,108,863.
    G_AddEntityEvent(ent, EV_EXPLOSIVE_SPLASH_ON_SHIELD, static_cast<unsigned int>(std::min(damage, 0x3ffffff)));
}

// Each path pushes exactly one value, the unknown team included, because G_FlashbangEntities
// notifies with a fixed count of values.
void AddScrTeamName(int team)
{
    switch (team) {
    case TEAM_FREE:
        Scr_AddConstString(kInst, scr_const.free);
        return;
    case TEAM_ALLIES:
        Scr_AddConstString(kInst, scr_const.allies);
        return;
    case TEAM_AXIS:
        Scr_AddConstString(kInst, scr_const.axis);
        return;
    case TEAM_SPECTATOR:
        Scr_AddConstString(kInst, scr_const.spectator);
        return;
    default:
        Com_Printf(CON_CHANNEL_SERVER, "AddScrTeamName(): Unhandled team name %i.\n", team);
        Scr_AddUndefined(kInst);
        return;
    }
}

namespace {

bool FlashbangCounts(const game_entity_t *ent)
{
    const bool kind = ent->client || (ent->s.eType == ET_VEHICLE && G_VehicleFlashbangable(ent));
    return kind && ent->takedamage;
}

void FlashbangEyePoint(const game_entity_t *ent, vec3_t out)
{
    Vec3Copy(ent->client ? ent->client->ps.origin : ent->r.currentOrigin, out);
    if (ent->client)
        out[2] += ent->client->ps.viewHeightCurrent;
}

void FlashbangViewForward(const game_entity_t *ent, vec3_t forward)
{
    vec3_t angles;
    if (ent->client)
        Vec3Copy(ent->client->ps.viewangles, angles);
    else if (ent->s.eType == ET_VEHICLE)
        G_VehicleDriverViewAngles(ent, angles);
    else
        Vec3Copy(ent->r.currentAngles, angles);
    AnglesToVectors(angles, forward, nullptr, nullptr);
}

// Unlike G_EntityDistanceSqToPoint this has no case for destructibles; one that is not a brush
// model is measured to its origin.
float FlashbangDistance(const game_entity_t *ent, const vec3_t origin)
{
    if (ent->r.isBrushModel)
        return std::sqrt(DistanceSqToBox(origin, ent->r.absmin, ent->r.absmax));
    return Vec3Distance(ent->r.currentOrigin, origin);
}

} // namespace

void G_FlashbangEntities(const vec3_t origin, float radius, float innerRadius, game_entity_t *attacker, int team)
{
    // Afterwards 1 <= innerRadius <= radius holds. When the two are equal, each entity in range
    // falls in the inner part below, so the division by their difference is not reached.
    innerRadius = std::max(innerRadius, 1.0f);
    radius = std::max(radius, innerRadius);
    int list[kMaxCandidates];
    const float half = radius * kQueryScale;
    const int count = ListEntitiesAround(origin, half, half, list);
    for (int i = 0; i < count; ++i) {
        game_entity_t *ent = &g_entities[list[i]];
        if (!FlashbangCounts(ent))
            continue;
        const float distance = FlashbangDistance(ent, origin);
        if (distance > radius)
            continue;
        vec3_t eye;
        FlashbangEyePoint(ent, eye);
        IgnoreEntParams params;
        IgnoreEntParams_InitWithBase(&params, kFlashbangSightContents);
        IgnoreEntParams_SetEntity(&params, ent->s.number);
        int hit = 0;
        // Traced from the eye to the blast with the entity itself ignored, so its own body does
        // not block its view. One blocked trace spares it entirely.
        if (!SV_SightTracePoint(&hit, eye, origin, &params))
            continue;
        // Full inside the inner radius, then falling in a straight line to 0 at the outer one.
        // With radii of 100 and 500, a distance of 200 gives 1 - 100 / 400 = 0.75.
        const float amount =
            distance <= innerRadius ? 1.0f : 1.0f - (distance - innerRadius) / (radius - innerRadius);
        vec3_t toBlast, forward;
        Vec3Sub(origin, eye, toBlast);
        Vec3Normalize(toBlast);
        FlashbangViewForward(ent, forward);
        // Maps the cosine from -1..1 to 0..1: looking straight at the blast gives 1, side-on 0.5
        // and facing away 0.
        const float facing = (Vec3Dot(toBlast, forward) + 1.0f) * 0.5f;
        AddScrTeamName(team);
        GScr_AddEntityOrUndefined(attacker);
        Scr_AddFloat(kInst, facing);
        Scr_AddFloat(kInst, amount);
        // The count must match the four values pushed just above, and their order is part of what
        // the scripts receive.
        GScr_Notify(ent, scr_const.flashbang, 4);
    }
}

void G_SensorGrenadeDetonate(game_entity_t *grenade, const WeaponDef *, game_entity_t *owner)
{
    if (!owner) {
        // The operator-visible error text, word for word as the server prints it; nothing is left
        // to do here.
        Com_PrintError(CON_CHANNEL_SERVER,
                       "%s: FIXME: Early out because grenadeOwnerEnt is NULL. This used to be a crash!\n",
                       "G_SensorGrenadeDetonate");
        return;
    }
    if (owner->s.number == ENTITYNUM_WORLD || owner->s.number == ENTITYNUM_NONE || !owner->client)
        return;
    game_entity_t *event = G_SpawnTempEntity(grenade->r.currentOrigin, EV_SENSOR_GRENADE_EXPLODE);
    event->s.weapon = grenade->s.weapon;
    event->r.contents = grenade->r.contents;
    event->s.eventParm &= ~0xff;
    event->s.clientNum = static_cast<uint8_t>(owner->s.number);
    // Sets every bit but the owner's; for owner 3 the mask is 0xfffffff7. The shift needs an owner
    // number below 32.
    event->r.clientMask = ~(1u << owner->s.number);
}

namespace {

// The attacker, means of death and weapon of a scripted radius damage from argument 4 on.
struct ScriptBlastSource {
    // The world rather than null, because G_RadiusDamage does nothing at all without an attacker.
    game_entity_t *attacker = &g_entities[ENTITYNUM_WORLD];
    int mod = MOD_EXPLOSIVE;
    Weapon weapon = Weapon{WEAPON_NOT_GIVEN};
};

// The count is checked before the type, so an argument that was not passed is never looked at. An
// undefined argument keeps its default, which lets a script skip one and still give the next.
bool DefinedArg(unsigned int index)
{
    return Scr_GetNumParam(kInst) > index && Scr_GetType(kInst, index) != VAR_UNDEFINED;
}

ScriptBlastSource ReadBlastSource()
{
    ScriptBlastSource source;
    if (DefinedArg(4))
        source.attacker = GScr_GetEntity(4);
    if (DefinedArg(5))
        source.mod = G_MeansOfDeathFromScriptParam(5);
    if (DefinedArg(6))
        source.weapon = BG_GetWeaponForName(Scr_GetString(kInst, 6), G_GetWeaponIndexForName);
    return source;
}

void ScriptRadiusDamage(game_entity_t *inflictor)
{
    vec3_t origin;
    Scr_GetVector(kInst, 0, origin);
    const float range = Scr_GetFloat(kInst, 1);
    const float inner = Scr_GetFloat(kInst, 2);
    const float outer = Scr_GetFloat(kInst, 3);
    // Each target takes a share of the damage as an int.
    Scr_FloatToInt(kInst, 2, inner);
    Scr_FloatToInt(kInst, 3, outer);
    const ScriptBlastSource source = ReadBlastSource();
    s_ignorePlayers = s_playerIgnoreSetting != 0;
    // The null direction turns the cone test off, so the cosine of 1 has no effect. The inflictor
    // is also the ignored entity and takes no damage from its own blast.
    G_RadiusDamage(origin, inflictor, source.attacker, inner, outer, range, 1.0f, nullptr, inflictor, source.mod,
                   source.weapon);
    s_ignorePlayers = false;
}

void ConeTrace(scr_entref_t entref, int contentMask)
{
    game_entity_t *self = GScr_GetEntityForMethod(entref);
    vec3_t point;
    Scr_GetVector(kInst, 0, point);
    const unsigned int argc = Scr_GetNumParam(kInst);
    // Handed on as the inflictor, which puts it among the entities the traces ignore.
    game_entity_t *ignore = argc >= 2 ? GScr_GetEntity(1) : nullptr;
    float coneAngleCos = 1.0f;
    // Declared outside the block below because direction points to it until the final call.
    vec3_t coneDirection;
    const float *direction = nullptr;
    if (argc >= 3) {
        Scr_GetVector(kInst, 2, coneDirection);
        direction = coneDirection;
        // Measured from the cone's axis to its edge, in degrees. The default of 65 gives a cosine
        // of about 0.42.
        const float angle = Scr_GetOptionalFloat(kInst, 3, 65.0f);
        coneAngleCos = std::cos(angle * 0.0174532924f);
    }
    Scr_AddFloat(kInst, G_RadiusDamageVisibility(self, ignore, point, coneAngleCos, direction, contentMask));
}

} // namespace

void GScr_RadiusDamage()
{
    ScriptRadiusDamage(nullptr);
}

void ScrCmd_RadiusDamage(scr_entref_t entref)
{
    ScriptRadiusDamage(GScr_GetEntityForMethod(entref));
}

// Stays in force for later scripted blasts until a script sets it again.
void GScr_SetPlayerIgnoreRadiusDamage()
{
    s_playerIgnoreSetting = Scr_GetInt(kInst, 0);
}

void ScrCmd_DamageConeTrace(scr_entref_t entref)
{
    ConeTrace(entref, RADIUS_DAMAGE_CONTENTS);
}

void ScrCmd_SightConeTrace(scr_entref_t entref)
{
    ConeTrace(entref, RADIUS_SIGHT_CONTENTS);
}
