/*
 * Settles what a missile does on an impact that does not explode it. G_MissileBounce turns the
 * trace into a new velocity, then rests the missile or restarts its trajectories;
 * G_MissileStickToEntity links it to the player, actor or vehicle it hit. The bounce reflects the
 * velocity first, then applies friction and rolling, and tests for rest after that, because the
 * test needs the slowed speed. The helpers pass state through the entity itself: its position and
 * angle trajectories, groundEntityNum, rollPhase and rollCurve.
 */
#include "game/g_missile_bounce.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_trajectory.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "DynEntity/dynent_client_damage.h"
#include "game/g_corpse.h"
#include "game/g_dobj.h"
#include "game/g_hitloc.h"
#include "game/g_missile.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "game/sentient.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"

namespace {

// Surfaces whose normal has a z above 0.7, slopes under about 45.6 degrees, count as floor.
constexpr float kFloor = 0.7f;
constexpr float kTwoPi = 6.28318f;

// G_MissileBounce and ApplyFriction both ask this and rely on the same answer: for a rolling
// weapon the first removes the normal part of the velocity and the second adds back a share of it.
bool RollingEnabled(const game_entity_t *ent, const WeaponDef *def)
{
    return Dvar_GetBool(grenadeRollingEnabled) && def->isRollingGrenade &&
           ent->s.lerp.pos.trType != TR_LOW_GRAVITY && !ent->s.lerp.u.missile.forcedDud;
}

int HitNumber(const TraceResults *trace)
{
    const game_entity_t *hit = G_MissileHitEntity(trace);
    return hit ? hit->s.number : ENTITYNUM_NONE;
}

bool CanRest(const game_entity_t *hit, const WeaponDef *def, const TraceResults *trace)
{
    const int stick = def->stickiness;
    const int number = hit ? hit->s.number : ENTITYNUM_NONE;
    // Missiles that stick to nothing or to everything pass this first test on any entity, the
    // others only on numbers past the client range. A null hit counts as ENTITYNUM_NONE.
    bool canRest = stick == STICK_NONE || stick == STICK_ALL || number >= MAX_GENTITY_CLIENTS;
    // STICK_GROUND_KEEP_YAW skips these refusals. For the other kinds, STICK_ALL included, another
    // missile or a flesh surface cannot carry a resting missile.
    if (stick != STICK_GROUND_KEEP_YAW && hit && number != ENTITYNUM_WORLD) {
        if (hit->s.eType == ET_MISSILE || (stick == STICK_GROUND && hit->s.eType == ET_VEHICLE) ||
            trace->sflags == SURF_FLAGS_FLESH)
            canRest = false;
    }
    return canRest;
}

// Friction of a bounce; true when the missile now rolls along the surface.
bool ApplyFriction(game_entity_t *ent, const WeaponDef *def, vec3_t velocity, float d, const vec3_t normal,
                   int surfType)
{
    const float speed = Vec3Length(velocity);
    // A positive d means the missile was already leaving the surface, so no contact slows it.
    if (speed <= 0.0f || d > 0.0f)
        return false;
    if (!RollingEnabled(ent, def)) {
        float parallel = def->parallelBounce ? def->parallelBounce[surfType] : 0.5f;
        const float perpendicular = def->perpendicularBounce ? def->perpendicularBounce[surfType] : 0.5f;
        if (def->keepRolling && !ent->s.lerp.u.missile.forcedDud && speed < 30.0f)
            parallel *= 1.5f;
        // Taken before the scaling below, which shrinks the whole vector by parallel; adding this
        // share leaves the normal part scaled by perpendicular. With a normal part of 100,
        // parallel 0.5 and perpendicular 0.25, scaling gives 50 and the added -25 makes it 25.
        const float normalPart = Vec3Dot(velocity, normal) * (perpendicular - parallel);
        Vec3Scale(velocity, parallel, velocity);
        Vec3Mad(velocity, normalPart, normal, velocity);
        return false;
    }
    const float friction =
        speed > Dvar_GetFloat(grenadeFrictionMaxThresh) ? Dvar_GetFloat(grenadeFrictionHigh) : Dvar_GetFloat(grenadeFrictionLow);
    Vec3Scale(velocity, 1.0f - friction, velocity);
    // The caller has already removed the normal part, so an impact slower than 25 into the surface
    // gets no rebound and goes on as a roll.
    if (std::fabs(d) < 25.0f)
        return true;
    const float p = def->perpendicularBounce ? def->perpendicularBounce[surfType] : 0.5f;
    // On level ground the first term equals p, so r is p; on a vertical wall it is 1, and the
    // larger of the dvar and p decides. With p 0.25 and d -200 on level ground, 50 units/s come
    // back along the normal.
    const float r = std::min(1.0f - (1.0f - p) * normal[2], std::max(Dvar_GetFloat(grenadeBounceRestitutionMax), p));
    Vec3Mad(velocity, -(r * d), normal, velocity);
    return false;
}

void Roll(game_entity_t *ent, vec3_t velocity, const vec3_t normal)
{
    float speed = Vec3Length(velocity);
    if (G_RandomFloat() < Dvar_GetFloat(grenadeBumpFreq)) {
        const float bump = std::min(Dvar_GetFloat(grenadeBumpMag) * speed, Dvar_GetFloat(grenadeBumpMax));
        // A bump must beat what gravity takes in a 0.05 second frame, 40 units/s at gravity 800,
        // or it is dropped.
        if (bump > 0.05f * Dvar_GetFloat(bg_gravity))
            Vec3Mad(velocity, bump, normal, velocity);
    }
    vec3_t direction;
    Vec3Copy(velocity, direction);
    Vec3Normalize(direction);
    vec3_t side;
    Vec3Cross(direction, normal, side);
    if (normal[2] > kFloor) {
        const float oldPhase = ent->missile.rollPhase;
        // The phase advances with the distance rolled: a frequency of 0.01 at 200 units/s gives
        // 0.1 cycle, about 0.63 radians, in a frame.
        float phase = oldPhase + Dvar_GetFloat(grenadeWobbleFreq) * speed * 0.05f * 2.0f * 3.14159f;
        while (phase > kTwoPi)
            phase -= kTwoPi;
        ent->missile.rollPhase = phase;
        // The change of the sine, not its value, so the swings of a full cycle cancel instead of
        // building up.
        const float w = std::sin(phase) - std::sin(oldPhase);
        if (speed > 0.01f)
            Vec3Scale(velocity, (Dvar_GetFloat(grenadeWobbleFwdMag) * w + speed) / speed, velocity);
        const float damp = 1.0f - Dvar_GetFloat(grenadeWobbleSideDamp) * speed;
        if (damp > 0.0f) {
            vec3_t end;
            Vec3Mad(ent->r.currentOrigin, Dvar_GetFloat(grenadeWobbleSideMag) * w * damp, side, end);
            TraceResults trace;
            // The sideways step moves the origin directly, so it is traced and cut short at
            // whatever it meets.
            G_MissileTrace(&trace, ent->r.currentOrigin, end, ent->s.number, ent->clipmask, ent->s.weapon);
            for (int i = 0; i < 3; ++i)
                ent->r.currentOrigin[i] += trace.fraction * (end[i] - ent->r.currentOrigin[i]);
        }
        // Zero means no curve has been drawn yet. The value, from -1 to 1, stays on the entity, so
        // the missile keeps curving to the same side.
        if (ent->missile.rollCurve == 0.0f)
            ent->missile.rollCurve = 2.0f * G_RandomFloat() - 1.0f;
        Vec3Mad(velocity, Dvar_GetFloat(grenadeCurveMax) * ent->missile.rollCurve, side, velocity);
    }
    speed = Vec3Length(velocity);
    trajectory_t &apos = ent->s.lerp.apos;
    vec3_t angles;
    Vec3ToAngles(velocity, angles);
    Vec3Set(apos.trBase, ent->r.currentAngles[0], angles[1], 90.0f);
    apos.trType = TR_LINEAR;
    apos.trTime = level.time;
    // The spin of a wheel of radius 5 that does not slip: 31.4 units/s is one turn, 360 degrees, a
    // second.
    Vec3Set(apos.trDelta, speed / (5.0f * 3.14159f * 2.0f) * 360.0f, 0.0f, 0.0f);
}

float Wrap180(float angle)
{
    return AngleNormalize180(angle);
}

float Wrap360(float angle)
{
    return AngleNormalize360(angle);
}

// The spin a bounce leaves; angles receives the orientation at the impact.
void SpinOnBounce(game_entity_t *ent, const WeaponDef *def, const vec3_t normal, int hitTime, vec3_t angles,
                  bool settle, bool keepSpin)
{
    trajectory_t &apos = ent->s.lerp.apos;
    BG_EvaluateTrajectoryFast(&apos, hitTime, angles);
    // angles is already filled, so the caller gets the impact orientation while the spin stays
    // untouched.
    if (Dvar_GetBool(grenadeRollingEnabled) && def->keepRolling && !ent->s.lerp.u.missile.forcedDud)
        return;
    if (normal[2] > 0.1f) {
        const float yaw = DegToRad(angles[1]);
        // The pitch of the surface along the missile's yaw: for yaw 0 and a normal of (0.5, 0,
        // 0.866) it is 30 degrees.
        const float p = normal[2] == 0.0f
                            ? 270.0f
                            : RadToDeg(std::atan2((normal[0] * std::cos(yaw) + normal[1] * std::sin(yaw)) / normal[2], 1.0f));
        const float delta = Wrap180(p - angles[0]);
        if (!settle || keepSpin) {
            Vec3Copy(angles, apos.trBase);
            apos.trTime = hitTime;
            const float scale = keepSpin ? 1.0f : 0.85f + 0.3f * G_RandomFloat();
            // The pitch spin reverses when the missile is within 80 degrees of the surface and
            // keeps its direction otherwise. At a delta of 30 and a scale of 1.1, 400 degrees/s
            // become -440.
            apos.trDelta[0] *= std::fabs(delta) >= 80.0f ? scale : -scale;
            angles[0] = Wrap180(angles[0]);
            if (!settle && std::fabs(delta) >= 45.0f) {
                // Between 45 and 80 degrees off, the missile tips a quarter of the way to the
                // surface, 15 degrees for a delta of 60, and tumbles on; from 80 its pitch stays.
                // Below 45 it is laid flat further down.
                angles[0] = std::fabs(delta) < 80.0f ? Wrap360(angles[0] + 0.25f * delta) : Wrap360(angles[0]);
                return;
            }
        }
        angles[0] = Wrap360(p + (std::fabs(angles[0]) > 90.0f ? 180.0f : 0.0f));
    } else if (!settle && !keepSpin) {
        apos.trDelta[0] = Wrap360(apos.trDelta[0] + static_cast<float>(G_RandomIntRange(-63, 65)));
        return;
    }
    if (settle && (def->rotateType == ROTATE_CYLINDER || (def->rotateType == ROTATE_BLADE && !keepSpin)))
        angles[2] = 90.0f;
}

// Orientation of a resting missile.
void AlignAtRest(game_entity_t *ent, const WeaponDef *def, const vec3_t normal, int hitTime)
{
    vec3_t angles;
    BG_EvaluateTrajectoryFast(&ent->s.lerp.apos, level.time, angles);
    if (def->stickiness == STICK_GROUND || def->stickiness == STICK_ALL_BUT_AI_AND_CLIENTS ||
        def->stickiness == STICK_GROUND_KEEP_YAW) {
        vec3_t aligned;
        AnglesOnNormal(angles, normal, aligned);
        // STICK_GROUND takes the yaw the alignment gives; the other two kinds keep the yaw they
        // flew with.
        if (def->stickiness != STICK_GROUND)
            aligned[1] = angles[1];
        Vec3Copy(aligned, angles);
    } else {
        SpinOnBounce(ent, def, normal, hitTime, angles, true, false);
    }
    G_SetEntityAngles(ent, angles);
}

void ComeToRest(game_entity_t *ent, const WeaponDef *def, const TraceResults *trace, int hitTime)
{
    ASSERT(std::isfinite(ent->r.currentOrigin[0]) && std::isfinite(ent->r.currentOrigin[1]) &&
           std::isfinite(ent->r.currentOrigin[2]));
    G_SetEntityOrigin(ent, ent->r.currentOrigin);
    AlignAtRest(ent, def, trace->normal, hitTime);
    Vec3Copy(trace->normal, ent->missile.stuckNormal);
    // Must stay ahead of the explodeWhenStationary step at the end, which sets the think time
    // again; in the other order this would wipe that 50 ms delay.
    if (!def->timedDetonation)
        ent->thinkTime = 0;
    G_MissileGrenadeDanger(ent, def);
    const int ground = ent->s.groundEntityNum;
    // G_MissileBounce set groundEntityNum before this call. The upper bound keeps the world out;
    // linking to a script mover lets the missile travel with it.
    if (ground >= 0 && ground < ENTITYNUM_WORLD && g_entities[ground].s.eType == ET_SCRIPTMOVER) {
        ent->flags |= FL_SUPPORTS_LINKTO;
        G_EntLinkToParent(ent, &g_entities[ground], 0);
    }
    GScr_Notify(ent, scr_const.stationary, 0);
    if (def->explodeWhenStationary)
        ent->thinkTime = level.time + 50;
}

// Off the surface, so the next trace does not start in it: a tenth along the normal, its height
// only when it points down, as far as a trace lets it.
void LiftOffSurface(game_entity_t *ent, const vec3_t normal)
{
    float *origin = ent->r.currentOrigin;
    const vec3_t lifted = {origin[0] + 0.1f * normal[0], origin[1] + 0.1f * normal[1],
                           origin[2] + (normal[2] <= 0.0f ? 0.1f * normal[2] : 0.0f)};
    TraceResults trace;
    G_MissileTrace(&trace, origin, lifted, ent->s.number, ent->clipmask, ent->s.weapon);
    for (int i = 0; i < 3; ++i)
        origin[i] += trace.fraction * (lifted[i] - origin[i]);
}

} // namespace

bool G_MissileBounce(game_entity_t *ent, const TraceResults *trace)
{
    const WeaponDef *def = G_MissileWeaponDef(ent);
    // Read before rolling or lifting can move the origin.
    const bool inWater = G_MissileInWater(ent->r.currentOrigin);
    const int surfType = Com_SurfaceTypeFromFlags(trace->sflags);
    // The impact time within the frame: from 1000 to 1050 ms with fraction 0.4 it is 1020. The
    // velocity is taken there, not at the frame's end.
    const int hitTime = level.previousTime + static_cast<int>(trace->fraction * (level.time - level.previousTime));
    vec3_t velocity;
    BG_EvaluateTrajectoryDelta(&ent->s.lerp.pos, hitTime, velocity);
    const float *normal = trace->normal;
    const float d = Vec3Dot(velocity, normal);
    vec3_t newVelocity;
    // Subtracting d once slides along the surface, twice mirrors: (100, 0, -50) on level ground
    // becomes (100, 0, 0) for a rolling weapon and (100, 0, 50) for others.
    Vec3Mad(velocity, RollingEnabled(ent, def) ? -d : -2.0f * d, normal, newVelocity);
    ASSERT(std::isfinite(newVelocity[0]) && std::isfinite(newVelocity[1]) && std::isfinite(newVelocity[2]));
    game_entity_t *hit = G_MissileHitEntity(trace);
    const bool canRest = CanRest(hit, def, trace);
    const int stick = def->stickiness;
    if (canRest && (stick == STICK_ALL || stick == STICK_ALL_BUT_AI_AND_CLIENTS || normal[2] > kFloor)) {
        ent->s.groundEntityNum = static_cast<int16_t>(HitNumber(trace));
        if (hit)
            hit->flags |= FL_CARRIES_GRENADE;
    }
    bool rolling = false;
    if (ent->s.lerp.eFlags & EF_MISSILE_BOUNCE) {
        rolling = ApplyFriction(ent, def, newVelocity, d, normal, surfType);
        if (rolling)
            Roll(ent, newVelocity, normal);
    }
    const float speed = Vec3Length(newVelocity);
    // STICK_ALL and STICK_ALL_BUT_AI_AND_CLIENTS rest at first contact. The ground kinds need a
    // floor or a speed below 1, and the rest must also be slower than grenadeRestThreshold.
    if (canRest && (stick == STICK_ALL || stick == STICK_ALL_BUT_AI_AND_CLIENTS ||
                    ((speed < 1.0f || normal[2] > kFloor) &&
                     (stick == STICK_GROUND || stick == STICK_GROUND_KEEP_YAW ||
                      speed < Dvar_GetFloat(grenadeRestThreshold))))) {
        ComeToRest(ent, def, trace, hitTime);
        return true;
    }
    // Has to precede the copy into trBase, or the new trajectory would start on the surface.
    LiftOffSurface(ent, normal);
    trajectory_t &pos = ent->s.lerp.pos;
    Vec3Copy(ent->r.currentOrigin, pos.trBase);
    pos.trTime = level.time;
    Vec3Copy(newVelocity, pos.trDelta);
    // A roll has already set its own spin, and a rebound of 25 or less along the normal leaves the
    // old spin running.
    if (!rolling && std::fabs(Vec3Dot(newVelocity, normal)) > 25.0f) {
        vec3_t angles;
        SpinOnBounce(ent, def, normal, hitTime, angles, def->rotateType == ROTATE_CYLINDER,
                     def->rotateType == ROTATE_BLADE);
        trajectory_t &apos = ent->s.lerp.apos;
        Vec3Copy(angles, apos.trBase);
        apos.trTime = level.time;
    }
    if (inWater)
        return false;
    vec3_t change;
    Vec3Sub(newVelocity, velocity, change);
    // A mirrored impact changes the velocity by twice its normal speed: 60 into the surface gives
    // 120 and counts, 50 gives exactly 100 and does not.
    return Vec3Length(change) > 100.0f;
}

namespace {

enum : int {
    PM_TYPE_DEAD = 10,
};

} // namespace

void G_MissileNotifyStuckToShield(game_entity_t *ent, game_entity_t *shield)
{
    // Undefined is pushed for a missing owner so that the argument count of 2 still holds and the
    // shield keeps its place.
    if (ent->r.ownerNum.isDefined())
        GScr_AddEntity(ent->r.ownerNum.ent());
    else
        Scr_AddUndefined(SCRIPTINSTANCE_SERVER);
    GScr_AddEntity(shield);
    GScr_Notify(ent, scr_const.stuck_to_shield, 2);
}

game_entity_t *G_MissileStickTarget(game_entity_t *hitEnt)
{
    if (!hitEnt || !hitEnt->client || hitEnt->client->ps.pm_type != PM_TYPE_DEAD)
        return hitEnt;
    const int slot = hitEnt->client->ps.corpseIndex;
    if (slot < 0 || slot >= MAX_CLIENT_CORPSES)
        return hitEnt;
    const int entnum = g_playerCorpseInfo[slot].entnum;
    // A corpse slot or entity number out of range, or an entity not in use, leaves the missile
    // with the player himself.
    if (entnum < 0 || entnum >= ENTITYNUM_WORLD || !g_entities[entnum].r.inuse)
        return hitEnt;
    return &g_entities[entnum];
}

namespace {

// A teammate of the thrower refuses the missile unless it is a timed charge.
bool RefusedByTeam(const game_entity_t *ent, const WeaponDef *def, int team)
{
    // Team 0 refuses nothing, so without teams everyone can be stuck.
    return team && team == ent->missile.ownerTeam && !def->timedDetonation;
}

bool IsBladeStyle(const game_entity_t *ent)
{
    return G_MissileWeaponDef(ent)->rotateType == ROTATE_BLADE;
}

// A blade faces along its horizontal flight: (0, yaw of the velocity, 0), its direction in flat.
void FaceAlongFlight(game_entity_t *ent, const vec3_t velocity, vec3_t flat)
{
    Vec3Set(flat, velocity[0], velocity[1], 0.0f);
    Vec3Normalize(flat);
    const vec3_t angles = {0.0f, Vec3ToYaw(flat), 0.0f};
    G_SetEntityAngles(ent, angles);
}

// How far behind the bone a blade sits: the head's bones, the limbs' and the rest's.
float BoneStandOff(int hitLoc)
{
    if (hitLoc >= HITLOC_HELMET && hitLoc <= HITLOC_NECK)
        return 5.0f;
    if (hitLoc >= HITLOC_R_ARM_UPR && hitLoc <= HITLOC_L_FOOT)
        return 2.0f;
    return 7.5f;
}

} // namespace

void G_MissilePlaceOnBone(game_entity_t *ent, game_entity_t *hitEnt, unsigned int bone, int hitLoc,
                          const vec3_t velocity)
{
    // The facing below is applied even when the location or bone position is unknown; then just
    // the origin stays as it was.
    if (!IsBladeStyle(ent) || !bone || hitEnt->s.number == ENTITYNUM_WORLD)
        return;
    vec3_t flat;
    FaceAlongFlight(ent, velocity, flat);
    vec3_t at;
    if (hitLoc == HITLOC_NONE || !G_DObjGetWorldTagPos(hitEnt, bone, at))
        return;
    Vec3Mad(at, -BoneStandOff(hitLoc), flat, at);
    G_SetEntityOrigin(ent, at);
}

unsigned int G_MissileLocationBone(int hitLoc)
{
    unsigned int bone = 0;
    HitLoc_GetBoneTag(hitLoc, &bone);
    return bone;
}

namespace {

bool StickToPlayer(game_entity_t *ent, game_entity_t *player, int hitLoc, const vec3_t velocity)
{
    game_entity_t *carrier = G_MissileStickTarget(player);
    ent->flags |= FL_SUPPORTS_LINKTO;
    const unsigned int bone = G_MissileLocationBone(hitLoc);
    G_MissilePlaceOnBone(ent, carrier, bone, hitLoc, velocity);
    // The bone is tried first, then the entity as a whole with bone 0.
    if (!(bone && G_EntLinkToParent(ent, carrier, bone)) && !G_EntLinkToParent(ent, carrier, 0))
        return false;
    ent->s.lerp.pos.trType = TR_STATIONARY;
    // The script hears of the player who was hit, even when his corpse carries the missile.
    GScr_AddEntity(player);
    GScr_Notify(ent, scr_const.stuck_to_player, 1);
    return true;
}

// An actor carries the missile at the part the trace hit, else at the location's bone, else at
// its right knee.
bool StickToActor(game_entity_t *ent, game_entity_t *actorEnt, const TraceResults *trace, int hitLoc,
                  const vec3_t velocity)
{
    ent->flags |= FL_SUPPORTS_LINKTO;
    const unsigned int bone = G_MissileLocationBone(hitLoc);
    G_MissilePlaceOnBone(ent, actorEnt, bone, hitLoc, velocity);
    bool linked = trace->partName && G_EntLinkToParent(ent, actorEnt, trace->partName);
    if (!linked && bone)
        linked = G_EntLinkToParent(ent, actorEnt, bone);
    // A model's bone names are interned with the model: a name never seen is no bone of it.
    const unsigned int knee = SL_FindString("j_knee_ri");
    if (!linked && knee) {
        vec3_t at;
        // The blade was placed for another bone, so it is moved again, 2 units behind the knee.
        if (IsBladeStyle(ent) && G_DObjGetWorldTagPos(actorEnt, knee, at)) {
            vec3_t flat;
            FaceAlongFlight(ent, velocity, flat);
            Vec3Mad(at, -2.0f, flat, at);
            G_SetEntityOrigin(ent, at);
        }
        linked = G_EntLinkToParent(ent, actorEnt, knee);
    }
    if (!linked)
        return false;
    ent->s.lerp.pos.trType = TR_STATIONARY;
    return true;
}

} // namespace

bool G_MissileStickToEntity(game_entity_t *ent, game_entity_t *hitEnt, const WeaponDef *def,
                            const TraceResults *trace, int hitLoc, const vec3_t velocity)
{
    if (!hitEnt || hitEnt->s.number == ENTITYNUM_WORLD)
        return false;
    bool stuck = false;
    // A hit on a player's riot shield sticks only for STICK_ALL; other kinds pass through the
    // branches below and return false.
    if (hitEnt->client && (hitLoc != HITLOC_RIOTSHIELD_INDEX || def->stickiness == STICK_ALL)) {
        if (RefusedByTeam(ent, def, hitEnt->client->sess.cs.team))
            return false;
        stuck = StickToPlayer(ent, hitEnt, hitLoc, velocity);
    } else if (hitEnt->actor && hitEnt->sentient) {
        if (RefusedByTeam(ent, def, hitEnt->sentient->eTeam))
            return false;
        stuck = StickToActor(ent, hitEnt, trace, hitLoc, velocity);
    } else if (hitEnt->s.eType == ET_VEHICLE && def->stickiness != STICK_FLESH) {
        ent->flags |= FL_SUPPORTS_LINKTO;
        stuck = G_EntLinkToParent(ent, hitEnt, trace->partName);
        if (!stuck)
            stuck = G_EntLinkToParent(ent, hitEnt, 0);
        if (stuck)
            ent->s.lerp.pos.trType = TR_STATIONARY;
    }
    if (stuck && hitLoc == HITLOC_RIOTSHIELD_INDEX)
        G_MissileNotifyStuckToShield(ent, hitEnt);
    return stuck;
}
