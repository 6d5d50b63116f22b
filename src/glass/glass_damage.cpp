/*
 * Turns hits, blasts and bodies passing through into cracked or shattered panes on the server.
 * Health is the shared guard: direct damage and the at-once shatter both give up when it is at or
 * below zero, so a broken pane is not broken again. GlassSv_RadiusDamage finds panes near a blast
 * and sends each one it accepts through GlassSv_Damage. GlassSv_PredictTouch looks ahead along an
 * entity's velocity and calls GlassSv_EntityTouch, which decides by the kind of entity whether the
 * pane breaks.
 */
#include <cmath>

#include "bgame/bg_pmove.h"
#include "game/actor.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_means_of_death.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "glass/glass_assets.h"
#include "glass/glass_server_local.h"
#include "physics/phys_objects.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "clientscript/scr_vm_native.h"
#include "server/sv_client.h"
#include "server/sv_game.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_record.h"

// Damage below this many points (times the multiplier) only counts from the shattering kinds.
constexpr float GLASS_MIN_DAMAGE = 5.0f;
// A move across a pane at this speed or less along its normal is not predicted.
constexpr float GLASS_PREDICT_MIN_SPEED = 100.0f;

// How far ahead, in seconds, a moving entity's passage through panes is foreseen.
constexpr float GLASS_PREDICT_SECONDS = 0.15f;
// About the square root of two: a radius of 100 queries a box reaching 141.4 units each way, and
// the distance test in the loop drops panes that are too far.
constexpr float GLASS_RADIUS_BOX_SCALE = 1.41421f;

static bool Glass_IsShatteringKind(int mod)
{
    switch (mod) {
    case MOD_GRENADE:
    case MOD_PROJECTILE:
    case MOD_MELEE:
    case MOD_BAYONET:
    case MOD_IMPACT:
    case MOD_BURNED:
        return true;
    default:
        return false;
    }
}

static void Glass_Crack(GlassServer *glass)
{
    // A cracked pane keeps the damage rate drawn at its first crack; later hits must not draw a
    // new one.
    if (GlassSv_GetState(glass) == GLASS_CRACKED)
        return;
    GlassSv_SetState(glass, GLASS_CRACKED, level.time, nullptr, nullptr);
    float range[2];
    Dvar_GetVec2(glassCrackedDamageRateRange, range);
    glass->crackDamageRate = G_RandomFloatRange(range[0], range[1]);
}

void GlassSv_Damage(int glassId, int damage, int mod, const vec3_t hitPos, const vec3_t hitDir)
{
    ASSERT(glassId >= 0 && static_cast<uint32_t>(glassId) < g_glassesServer.numGlasses);
    GlassServer *glass = &g_glassesServer.glasses[glassId];
    const float multiplier = Glass_DamageMultiplier();
    if (glass->health <= 0.0f)
        return;
    const bool shatters = Glass_IsShatteringKind(mod);
    // With a multiplier of 0.5 the bar is 2.5 points: a hit of 2 is dropped, while a hit of 3
    // passes and takes off trunc(1.5), which is 1.
    if (static_cast<float>(damage) < GLASS_MIN_DAMAGE * multiplier && !shatters)
        return;
    if (shatters)
        glass->health = 0.0f;
    else
        glass->health -= std::trunc(static_cast<float>(damage) * multiplier);
    // Also true when the truncated loss is 0, so a hit that passed the bar cracks the pane even if
    // it cost no health.
    if (glass->health > 0.0f) {
        Glass_Crack(glass);
        return;
    }
    if (GlassSv_GetState(glass) != GLASS_SHATTERED)
        Glass_Shatter(glass, hitPos, hitDir);
}

void GlassSv_RadiusDamage(const vec3_t origin, float radius, float coneAngleCos, const vec3_t coneDirection,
                          float maxDamage, float minDamage, int mod)
{
    if (!g_glassesServer.numGlasses)
        return;
    const float reach = radius * GLASS_RADIUS_BOX_SCALE;
    const vec3_t mins = {origin[0] - reach, origin[1] - reach, origin[2] - reach};
    const vec3_t maxs = {origin[0] + reach, origin[1] + reach, origin[2] + reach};
    const GlassPane *panes[GLASS_RADIUS_QUERY_MAX];
    const int count = GlassSv_BoxQuery(mins, maxs, panes, GLASS_RADIUS_QUERY_MAX);
    Prof_SetMarker(0, PIXEventName("num=%d", count));
    for (int i = 0; i < count; ++i) {
        const GlassPane *pane = panes[i];
        vec3_t dir;
        Vec3Sub(pane->origin, origin, dir);
        // A zero radius ends here for every pane, so the falloff below does not divide by zero.
        if (Vec3LengthSq(dir) >= radius * radius)
            continue;
        const float dist = Vec3Length(dir);
        if (dist < 0.01f)
            Vec3Set(dir, 0.0f, 0.0f, 1.0f);
        else
            Vec3Scale(dir, 1.0f / dist, dir);
        // A pane right at the centre has a made-up upward direction, so the cone is not applied to
        // it.
        if (coneDirection && dist > 0.01f && Vec3Dot(coneDirection, dir) < coneAngleCos)
            continue;
        // Linear from maxDamage at the centre to minDamage at the rim: radius 200, distance 50 and
        // damages 100 and 20 give 0.75 * 80 + 20 = 80. The direction's length then carries the
        // strength too: a maxHealth of 40 makes it 80 / 40 + 1 = 3.
        const float damage = (1.0f - dist / radius) * (maxDamage - minDamage) + minDamage;
        Vec3Scale(dir, damage / static_cast<float>(pane->type->maxHealth) + 1.0f, dir);
        GlassSv_Damage(static_cast<int>(pane->index & 0xFFFF), static_cast<int>(damage), mod, origin, dir);
    }
}

// Touches

// A pane broken in one go by something passing through it.
static void Glass_ShatterAtOnce(GlassServer *glass, const vec3_t hitPos, const vec3_t moveVelocity)
{
    const PixNamedEventScope event("GlassSv_Damage");
    if (glass->health <= 0.0f)
        return;
    glass->health = 0.0f;
    if (GlassSv_GetState(glass) == GLASS_SHATTERED)
        return;
    vec3_t dir;
    Vec3NormalizeTo(moveVelocity, dir);
    Glass_Shatter(glass, hitPos, dir);
}

static bool Glass_IsVehicle(const game_entity_t *ent)
{
    // A range test, so it depends on the order of the entity types in their enum.
    return ent->s.eType >= ET_HELICOPTER && ent->s.eType <= ET_VEHICLE_CORPSE;
}

static bool Glass_IsDog(const game_entity_t *ent)
{
    return ent->actor && Actor_IsDogSpecies(ent->actor->species);
}

// A body whose creation failed (-1) has no velocity to read.
static bool Glass_HasLivePhysObj(const game_entity_t *ent)
{
    return ent->physObjId && ent->physObjId != -1;
}

static bool Glass_HasPhysicsObject(const game_entity_t *ent)
{
    return ent->s.eType == ET_SCRIPTMOVER && Glass_HasLivePhysObj(ent);
}

static void Glass_PhysicsVelocity(const game_entity_t *ent, vec3_t velocity)
{
    vec3_t angular;
    Phys_ObjGetVelocity(reinterpret_cast<physObjId>(static_cast<intptr_t>(ent->physObjId)), velocity, angular);
}

// Vehicles with a vehicle record, diving players, dogs and script movers with a live physics
// object break the pane; a touch by anything else leaves it whole.
void GlassSv_EntityTouch(uint32_t glassId, game_entity_t *ent)
{
    GlassServer *glass = GlassSv_GetPane(glassId);
    if (Glass_IsVehicle(ent)) {
        if (ent->vehicle)
            Glass_ShatterAtOnce(glass, ent->r.currentOrigin, ent->vehicle->velocity);
        return;
    }
    if (ent->s.eType == ET_PLAYER && ent->client) {
        const player_state_t *ps = &ent->client->ps;
        if (ps->pm_flags & PMF_DIVING) {
            Glass_ShatterAtOnce(glass, ps->origin, ps->velocity);
            GScr_Notify(ent, scr_const.dtp_through_glass, 0);
        } else if (SV_IsTestClient(ent->s.number)) {
            // The vector must be pushed before the notify, which is told to expect one parameter.
            Scr_AddVector(SCRIPTINSTANCE_SERVER, glass->pane->origin);
            GScr_Notify(ent, scr_const.glass, 1);
        }
        return;
    }
    if (Glass_IsDog(ent)) {
        Glass_ShatterAtOnce(glass, ent->actor->Physics.vOrigin, ent->actor->Physics.vVelocity);
        return;
    }
    if (Glass_HasPhysicsObject(ent)) {
        vec3_t velocity;
        Glass_PhysicsVelocity(ent, velocity);
        Glass_ShatterAtOnce(glass, ent->r.currentOrigin, velocity);
    }
}

// The velocity prediction follows: a physics object's, a vehicle's or a dog's.
static bool Glass_PredictVelocity(const game_entity_t *ent, vec3_t velocity)
{
    // The order decides for an entity with several sources: the physics object's velocity wins
    // over the vehicle's. On false the output is left unset.
    if (Glass_HasLivePhysObj(ent)) {
        Glass_PhysicsVelocity(ent, velocity);
        return true;
    }
    if (ent->vehicle) {
        Vec3Copy(ent->vehicle->velocity, velocity);
        return true;
    }
    if (Glass_IsDog(ent)) {
        Vec3Copy(ent->actor->Physics.vVelocity, velocity);
        return true;
    }
    return false;
}

// The pane's bounds made as tall as they are wide or deep, back where the entity is now.
static void Glass_PredictBox(const GlassPane *pane, const vec3_t delta, vec3_t mins, vec3_t maxs)
{
    const float width = pane->absmax[0] - pane->absmin[0];
    const float depth = pane->absmax[1] - pane->absmin[1];
    const float height = pane->absmax[2] - pane->absmin[2];
    // A pane 100 wide, 4 deep and 60 high grows by (100 - 60) * 0.5 = 20 at the top and bottom;
    // one taller than it is wide and deep grows by 0.
    const float grow = (std::fmax(std::fmax(width, depth), height) - height) * 0.5f;
    for (int i = 0; i < 3; ++i) {
        // Shifting the pane back by delta gives the same answer as moving the entity forward, and
        // lets the entity be tested where it stands.
        mins[i] = pane->absmin[i] - delta[i];
        maxs[i] = pane->absmax[i] - delta[i];
    }
    mins[2] -= grow;
    maxs[2] += grow;
}

void GlassSv_PredictTouch(game_entity_t *ent)
{
    ASSERT(ent);
    if (!g_glassesServer.numGlasses)
        return;
    vec3_t velocity;
    if (!Glass_PredictVelocity(ent, velocity))
        return;
    vec3_t delta;
    // At 400 units a second this looks 60 units ahead. The query takes the entity's bounds at that
    // end point, not the path swept on the way.
    Vec3Scale(velocity, GLASS_PREDICT_SECONDS, delta);
    vec3_t mins;
    vec3_t maxs;
    Vec3Add(ent->r.absmin, delta, mins);
    Vec3Add(ent->r.absmax, delta, maxs);
    const GlassPane *panes[GLASS_PREDICT_QUERY_MAX];
    const int count = GlassSv_BoxQuery(mins, maxs, panes, GLASS_PREDICT_QUERY_MAX);
    for (int i = 0; i < count; ++i) {
        const GlassPane *pane = panes[i];
        vec3_t boxMins;
        vec3_t boxMaxs;
        Glass_PredictBox(pane, delta, boxMins, boxMaxs);
        if (!SV_EntityTouchesBox(boxMins, boxMaxs, ent))
            continue;
        const float *normal = pane->frame[2];
        vec3_t offset;
        Vec3Sub(ent->r.currentOrigin, pane->frame[3], offset);
        const float vz = Vec3Dot(velocity, normal);
        const float pz = Vec3Dot(offset, normal);
        // Opposite signs mean the entity is still heading for the pane's plane: 30 units in front
        // and moving at -400 along the normal gives -12000. Once its origin has crossed, the signs
        // agree and the pane is skipped.
        if (pz * vz < 0.0f && std::fabs(vz) > GLASS_PREDICT_MIN_SPEED)
            GlassSv_EntityTouch(pane->index & 0xFFFF, ent);
    }
}
