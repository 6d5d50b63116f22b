/*
 * Registers the riot shield's settings and decides whether a player's shield can be planted on the
 * ground ahead. The placement test starts from a standing eye position, moves a point forward and
 * traces down from it, first as a point and then as a box. The surface the box meets becomes an
 * origin and angles, which are held against limits for pitch, roll and height. Those limits are
 * read through pointers that registration fills, so it must run before the first test. The
 * held-model and entity-state helpers use no traces and work from the records passed to them.
 */
#include "riotshield/bg_riotshield.h"

#include <cfloat>
#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_draw_debug.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_gameutils.h"
#include "universal/com_vector.h"

// These eight pointers are null until BG_RegisterRiotShieldDvars has run.
const dvar_t *shieldBlastDamageProtection_30;
const dvar_t *shieldBlastDamageProtection_60;
const dvar_t *shieldBlastDamageProtection_120;
const dvar_t *shieldBlastDamageProtection_180;
const dvar_t *riotshield_deployed_health;
const dvar_t *riotshield_deploy_pitch_max;
const dvar_t *riotshield_deploy_roll_max;
const dvar_t *riotshield_deploy_zdiff_max;

namespace {

constexpr int kPlacementContentMask = 0x2818091;
constexpr float kLeanRoll = 16.0f;
constexpr float kLeanDistance = 20.0f;
// A positive pitch points below the horizon, so the forward offset also lowers the start point.
constexpr float kPlacementPitch = 20.0f;
// A box that moves less than this share of its path is treated as having had no room to drop.
constexpr float kMinFraction = 0.0001f;
// The upward part of a unit normal: 0.7 is a slope of about 45.6 degrees. This is a first, coarse
// limit; the pitch and roll settings are tighter by default.
constexpr float kMinNormalZ = 0.7f;
constexpr int kEntityTypeScriptMover = 6;
constexpr int kScriptMoverDeployedShield = 0x1;
constexpr uint8_t kModelBlocked = 1;
constexpr uint8_t kModelNormal = 0;
constexpr uint32_t kFlags = 0x80;
constexpr uint32_t kFlagsScripted = 0x2080;
constexpr int kIntMax = 2147483647;
constexpr float kDebugTraceColor[4] = {1.0f, 1.0f, 0.0f, 1.0f};

// Traces through the movement handler's own function, so the same test serves client and server.
// The player's entity is put in the ignore list, or the trace could end on the player who is
// placing the shield.
void Trace(int handler, TraceResults *trace, const player_state_t *ps, const vec3_t start, const vec3_t mins,
           const vec3_t maxs, const vec3_t end)
{
    ASSERT((pmoveHandlers[handler].trace));
    IgnoreEntParams params{};
    IgnoreEntParams_SetEntity(&params, ps->clientNum);
    pmoveHandlers[handler].trace(trace, start, mins, maxs, end, ps->clientNum, kPlacementContentMask, &params);
}

// Gives the eye as if the player stood, so crouching does not move the planting spot. With a
// current height of 40 and a standing height of 60, it adds 40, applies the lean, then adds the
// missing 20.
void PlacementEye(const player_state_t *ps, vec3_t eye)
{
    Vec3Copy(ps->origin, eye);
    eye[2] += ps->viewHeightCurrent;
    // Lean is left out for a player in a vehicle.
    if (!(ps->eFlags & EF_VEHICLE))
        Com_OffsetPositionByLean(eye, ps->viewangles[1], ps->leanf, kLeanRoll, kLeanDistance);
    eye[2] += static_cast<float>(Dvar_GetInt(player_standingViewHeight)) - ps->viewHeightCurrent;
}

// Accepts a box that began outside solid matter, moved some way and came to rest on ground that is
// not too steep.
bool SurfaceAllows(const TraceResults &box, bool debug)
{
    if (!box.allsolid && !box.startsolid && box.fraction >= kMinFraction && box.normal[2] >= kMinNormalZ)
        return true;
    if (debug)
        Com_Printf(CON_CHANNEL_NETWORK,
                   "Shield trace failed: startsolid:%d, allsolid:%d, trace.fraction %f, trace.normal (%f,%f,%f)\n",
                   box.startsolid, box.allsolid, box.fraction, box.normal[0], box.normal[1], box.normal[2]);
    return false;
}

// Builds a frame standing on the surface: up is the normal, the second axis is normal x dir, and
// the first is dir laid flat onto the surface. On level ground with dir (0.94, 0, -0.34), the
// second is (0, 0.94, 0) and the first (0.94, 0, 0), so the downward part is gone.
void SurfaceAngles(const vec3_t normal, const vec3_t dir, vec3_t angles)
{
    vec3_t axis[3];
    Vec3Copy(normal, axis[2]);
    Vec3Cross(axis[2], dir, axis[1]);
    Vec3Cross(axis[1], axis[2], axis[0]);
    AxisToAngles(axis, angles);
    // Brings the angles into the half-turn range around zero, because the caller compares absolute
    // values: a pitch of 350 becomes -10 and passes a limit of 20.
    angles[0] = AngleNormalize180(angles[0]);
    angles[2] = AngleNormalize180(angles[2]);
}

} // namespace

// The numbers after each name are the default, the minimum and the maximum. Most results are
// dropped, which leaves those settings to be found by name; the eight used through pointers are
// kept.
void BG_RegisterRiotShieldDvars()
{
    Dvar_RegisterFloat("shieldImpactBulletShakeScale", 0.25f, 0.0f, FLT_MAX, kFlags, "Viewmodel shake scale for bullet impacts.");
    Dvar_RegisterInt("shieldImpactBulletShakeDuration", 500, 0, kIntMax, kFlags, "Viewmodel shake duration for bullet impacts.");
    Dvar_RegisterFloat("shieldImpactMissileShakeScale", 0.5f, 0.0f, FLT_MAX, kFlags, "Viewmodel shake scale for direct missile impacts.");
    Dvar_RegisterInt("shieldImpactMissileShakeDuration", 1500, 0, kIntMax, kFlags, "Viewmodel shake duration for direct missile impacts.");
    Dvar_RegisterFloat("shieldImpactExplosionLowShakeScale", 0.4f, 0.0f, FLT_MAX, kFlags, "Viewmodel shake scale for weak splash damage.");
    Dvar_RegisterInt("shieldImpactExplosionLowShakeDuration", 800, 0, kIntMax, kFlags, "Viewmodel shake duration for weak splash damage.");
    Dvar_RegisterFloat("shieldImpactExplosionHighShakeScale", 0.5f, 0.0f, FLT_MAX, kFlags, "Viewmodel shake scale for strong splash damage.");
    Dvar_RegisterInt("shieldImpactExplosionHighShakeDuration", 1250, 0, kIntMax, kFlags, "Viewmodel shake duration for strong splash damage.");
    Dvar_RegisterInt("shieldImpactExplosionThreshold", 85, 0, kIntMax, kFlags, "Pre-shield splash damage that is above this will be 'strong'.");
    Dvar_RegisterFloat("shieldDeployShakeScale", 0.35f, 0.0f, FLT_MAX, kFlags, "Viewmodel shake scale for riotshield deploy.");
    Dvar_RegisterInt("shieldDeployShakeDuration", 500, 0, kIntMax, kFlags, "Viewmodel shake duration for riotshield deploy.");
    Dvar_RegisterFloat("riotshield_deploy_limit_radius", 100.0f, 0.0f, FLT_MAX, kFlags, "Min distance deployed riotshields must be from each other.");
    Dvar_RegisterFloat("riotshield_bullet_damage_scale", 0.025f, 0.0f, 1.0f, kFlags, "Value to scale bullet damage to deployed riotshield.");
    Dvar_RegisterFloat("riotshield_explosive_damage_scale", 1.0f, 0.0f, 1.0f, kFlags, "Value to scale explosive damage to deployed riotshield..");
    Dvar_RegisterFloat("riotshield_melee_damage_scale", 1.0f, 0.0f, 1.0f, kFlags, "Value to scale melee damage to deployed riotshield.");
    Dvar_RegisterFloat("riotshield_projectile_damage_scale", 0.01f, 0.0f, 1.0f, kFlags, "Value to scale projectile damage to deployed riotshield.");
    riotshield_deployed_health = Dvar_RegisterInt("riotshield_deployed_health", 300, 0, kIntMax, kFlags, "Deployed riotshield health.");
    Dvar_RegisterFloat("riotshield_destroyed_cleanup_time", 10.0f, 0.0f, FLT_MAX, kFlags, "Time (in seconds) destroyed riotshield model persists before disappearing");
    // This limit and the two after it are what BG_RiotShieldPlacementTest checks last.
    riotshield_deploy_pitch_max = Dvar_RegisterFloat("riotshield_deploy_pitch_max", 20.0f, 0.0f, FLT_MAX, kFlags, "Max surface pitch angle to allow riotshield deployment");
    riotshield_deploy_roll_max = Dvar_RegisterFloat("riotshield_deploy_roll_max", 25.0f, 0.0f, FLT_MAX, kFlags, "Max surface roll angle to allow riotshield deployment");
    riotshield_deploy_zdiff_max = Dvar_RegisterFloat("riotshield_deploy_zdiff_max", 30.0f, 0.0f, FLT_MAX, kFlags, "Max height difference allowed between plant surface and player origin");
    Dvar_RegisterFloat("riotshield_assist_time", 4.0f, 0.0f, FLT_MAX, kFlags, "Time in seconds to receive assist points from the death of a player who's damage has been blocked by a riotshield");
    Dvar_RegisterInt("riotshield_damage_score_threshold", 400, 0, kIntMax, kFlags, "The amount of damage blocked with the riotshield to receive a score bonus.");
    Dvar_RegisterInt("riotshield_damage_score_max", 2000, 0, kIntMax, kFlags, "The amount of damage blocked before score awarded is nerfed.");
    // The four blast settings cover widening arcs, and their defaults fall from 0.4 to 0 as the
    // arc grows. kFlagsScripted is kFlags with the bit 0x2000 added.
    shieldBlastDamageProtection_30 = Dvar_RegisterFloat("shieldBlastDamageProtection_30", 0.4f, 0.0f, 1.0f, kFlagsScripted, "How much protection a shield has against an explosion.  0.0 is none, 1.0 is full.  For explosions within a 30-degree arc of the shield.");
    shieldBlastDamageProtection_60 = Dvar_RegisterFloat("shieldBlastDamageProtection_60", 0.2f, 0.0f, 1.0f, kFlagsScripted, "How much protection a shield has against an explosion.  0.0 is none, 1.0 is full.  For explosions within a 60-degree arc of the shield.");
    shieldBlastDamageProtection_120 = Dvar_RegisterFloat("shieldBlastDamageProtection_120", 0.1f, 0.0f, 1.0f, kFlagsScripted, "How much protection a shield has against an explosion.  0.0 is none, 1.0 is full.  For explosions within a 120-degree arc of the shield.");
    shieldBlastDamageProtection_180 = Dvar_RegisterFloat("shieldBlastDamageProtection_180", 0.0f, 0.0f, 1.0f, kFlagsScripted, "How much protection a shield has against an explosion.  0.0 is none, 1.0 is full.  For explosions within a 180-degree arc of the shield.");
    Dvar_RegisterFloat("shieldPlayerBulletProtectionDegrees", 60.0f, 0.0f, 180.0f, kFlagsScripted, "Bullets fired at a riotshield-bearing player will be blocked if they are within this many degrees of the player's forward direction.  Higher value means wider protection.");
}

// Writes both outputs on failure too, so a caller can still show where the shield would have been.
// Until a surface is accepted, the angles hold just the player's yaw.
bool BG_RiotShieldPlacementTest(const player_state_t *ps, vec3_t outOrigin, vec3_t outAngles, int handler,
                                bool debug)
{
    // Debug output needs both the caller's request and the setting.
    const bool showDebug = debug && Dvar_GetBool(riotshield_debug);
    vec3_t eye, dir, start, end;
    PlacementEye(ps, eye);
    const float yaw = ps->viewangles[1];
    Vec3Set(outAngles, 0.0f, yaw, 0.0f);
    // Uses the player's yaw but a fixed pitch, so looking up or down does not shift the spot.
    const vec3_t down = {kPlacementPitch, yaw, 0.0f};
    vec3_t right, up;
    AnglesToVectors(down, dir, right, up);
    Vec3Mad(eye, Dvar_GetFloat(riotshield_placement_foffset), dir, start);
    Vec3Copy(start, end);
    // Drops by the full eye height. As the start is already below the eye, the path ends below the
    // player's feet: an offset of 40 lowers the start by about 13.7, and the end lies that far
    // under the origin. This lets it reach ground a little lower than the player.
    end[2] -= eye[2] - ps->origin[2];
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    // The point trace asks whether there is ground right under the spot. Without it, a box
    // catching a ledge with one edge could pass while its middle hangs over nothing.
    TraceResults point{};
    Trace(handler, &point, ps, start, zero, zero, end);
    Vec3Lerp(start, end, point.fraction, outOrigin);
    // A full fraction means nothing was hit on the way down.
    if (point.fraction >= 1.0f)
        return false;
    // Half the side of a cube centred on the traced point.
    const float extent = Dvar_GetFloat(riotshield_placement_maxs);
    const vec3_t mins = {-extent, -extent, -extent};
    const vec3_t maxs = {extent, extent, extent};
    if (showDebug)
        CG_DebugSweptBox(start, end, mins, maxs, kDebugTraceColor, 1, 0);
    TraceResults box{};
    Trace(handler, &box, ps, start, mins, maxs, end);
    // Replaces the point's result with the place where the box came to rest, which is the one
    // judged from here on.
    Vec3Lerp(start, end, box.fraction, outOrigin);
    if (!SurfaceAllows(box, showDebug))
        return false;
    // The traced origin is the centre of the box, so half its side is taken off to reach its
    // underside: extent 10 and centre height 74 give 64.
    outOrigin[2] -= extent;
    // The shield may stand on the world alone; a box resting on another entity is refused.
    if (Trace_GetEntityHitId(&box) != ENTITYNUM_WORLD)
        return false;
    SurfaceAngles(box.normal, dir, outAngles);
    // Positive when the spot is lower than the player's origin. The limit works on the absolute
    // value, so steps up and down count alike.
    const float heightDiff = ps->origin[2] - outOrigin[2];
    // Limits are inclusive. With the defaults, a roll of -22 passes its 25, while a pitch of 22
    // fails its 20.
    const bool allowed = std::fabs(outAngles[0]) <= Dvar_GetFloat(riotshield_deploy_pitch_max) &&
                         std::fabs(outAngles[2]) <= Dvar_GetFloat(riotshield_deploy_roll_max) &&
                         std::fabs(heightDiff) <= Dvar_GetFloat(riotshield_deploy_zdiff_max);
    if (showDebug)
        Com_Printf(CON_CHANNEL_NETWORK, "Shield placement %s! Pitch: %f, Roll: %f, Height Diff: %f\n",
                   allowed ? "allowed" : "denied", outAngles[0], outAngles[2], heightDiff);
    return allowed;
}

// Does nothing unless the current weapon is a riot shield with a held record, so it can be called
// whatever the player carries.
void BG_SetRiotShieldBlockedModel(player_state_t *ps, bool blocked)
{
    if (!BG_GetWeaponIndex(ps->weapon) || BG_GetWeaponType(ps->weapon) != WEAPTYPE_RIOTSHIELD)
        return;
    PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, ps->weapon);
    if (!held)
        return;
    // Outside zombies the variant follows the flag both ways. In zombies a blocked shield is
    // shown, but false leaves the variant as it is, so a model set elsewhere is not overwritten
    // here.
    if (!Com_SessionMode_IsZombiesGame())
        held->modelVariant = blocked ? kModelBlocked : kModelNormal;
    else if (blocked)
        held->modelVariant = kModelBlocked;
}

bool BG_EntityStateIsDeployedRiotshield(const entity_state_t *es)
{
    // The type is tested first because the flags are read from the script mover's part of the
    // state.
    return es->eType == kEntityTypeScriptMover && (es->lerp.u.scriptMover.flags & kScriptMoverDeployedShield);
}
