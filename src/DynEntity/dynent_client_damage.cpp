/*
 * Applies bullets, melee swings, explosions and impulses to the client's dynamic entities, and
 * keeps the list of those on fire. A hit is traced, shown with its impact effect, turned into a
 * push on the rigid body, which is made on demand, and then passed to DynEntCl_Damage. That
 * function alone lowers health and handles death. Area effects first collect candidates by box,
 * cut them to the nearest few, and then test and push each one. The burn list is shared by the
 * functions at the end and needs DynEntCl_UpdateBurning to run regularly.
 */
#include "DynEntity/dynent_client_damage.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client.h"
#include "DynEntity/dynent_client_local.h"
#include "DynEntity/dynent_coll.h"
#include "DynEntity/dynent_dvars.h"
#include "DynEntity/dynent_pieces.h"
#include "EffectsCore/fx_load.h"
#include "database/db_assettypes.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bg_dvars.h"
#include "cgame/cg_bullet_impacts.h"
#include "cgame/cg_attacker.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_physics_entity.h"
#include "cgame/cg_ragdoll_queries.h"
#include "cgame/cg_bullet_aim.h"
#include "cgame/cg_view_queries.h"
#include "cgame/cg_sound.h"
#include "EffectsCore/fx_lifecycle.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_threads.h"
#include "physics/phys_assets.h"
#include "physics/phys_rope.h"
#include "ragdoll/ragdoll.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_quat.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"

namespace {

// Pairs a burning dynent with the effect playing on it. The absId covers models and brushes alike,
// so one list serves both.
struct DynEntBurn {
    uint16_t absId;
    FxUniqueHandle handle;
};

// Entries 0 to s_burnCount - 1 are in use, without gaps and in no fixed order, because removal
// moves the last entry into the hole.
DynEntBurn s_burnList[DYNENT_BURN_LIST_SIZE];
int s_burnCount;
// Registered when the first dynent catches fire, and null until then.
const FxEffectDef *s_burnEffect;

// Used both for the bullet trace and for the area queries, so the two select by the same contents.
constexpr int DYNENT_IMPACT_MASK = 0x802013;
constexpr int DYNENT_SCRIPT_CLASS = 4;
// Widens the query box beyond the blast radius: a radius of 100 searches 141.4 units each way. The
// box only preselects; the exact distance is tested for each entity afterwards.
constexpr float DYNENT_BOX_DIAGONAL = 1.4142135f;
// As large as the highest number of dynents, so a query that returns all of them still fits.
constexpr int DYNENT_QUERY_CAPACITY = DYNENT_MAX_COUNT;
constexpr int BURN_WAKE_HEALTH = -50;
// Keeps the stored effect time within its 16-bit field.
constexpr int BURN_MAX_EFFECT_TIME = 30000;

void NotifyScripts(int localClientNum, int absId, const char *name)
{
    if (!gScrVarPub[SCRIPTINSTANCE_CLIENT].bInited)
        return;
    // SL_GetString takes a reference to the name, so it must be released after the notify, not
    // before.
    const unsigned int notifyName = SL_GetString(name, 0);
    Scr_NotifyNumClient(localClientNum, absId, DYNENT_SCRIPT_CLASS, notifyName, 0);
    SL_RemoveRefToString(notifyName);
}

int ClientTime(int localClientNum)
{
    return CG_GetClientTime(localClientNum);
}

void PlayDestruction(int localClientNum, const DynEntityDef *def, const DynEntityPose *pose)
{
    vec3_t axis[3];
    QuatToAxis(pose->quat, axis);
    if (def->destroyFx)
        FX_SpawnOrientedEffect(localClientNum, def->destroyFx, ClientTime(localClientNum), pose->origin, axis);
    if (def->destroySound)
        CG_PlaySoundAlias(localClientNum, ENTITYNUM_WORLD, pose->origin, false, 0, 1.0f, def->destroySound);
}

// Shifts each coordinate by a random amount of up to the setting either way. A push that misses
// the centre of mass also turns the body, which is where the tumbling comes from.
void RandomSpinOffset(vec3_t point)
{
    const float spin = Dvar_GetFloat(dynEnt_explodeSpinScale);
    for (int i = 0; i < 3; ++i)
        point[i] += RandomFloatSigned() * spin;
}

// Pushes along dir at the centre of mass moved by the random spin offset; point gets that place.
void SpinPush(physObjId body, const vec3_t dir, float force, vec3_t point)
{
    Phys_ObjGetCenterOfMass(body, point);
    RandomSpinOffset(point);
    vec3_t push;
    Vec3Scale(dir, force, push);
    Phys_ObjAddForce(body, point, push, false);
}

// The explosion's push of one dynent; returns the damage point.
void ExplodePush(const DynEntityDef *def, DynEntityClient *client, const DynEntityPose *pose, const vec3_t dir,
                 float s, vec3_t damagePoint)
{
    // Set first, so the caller has a valid damage point on each early return; it is replaced by
    // the actual push point only when a push happens.
    Vec3Copy(pose->origin, damagePoint);
    if (!DynEnt_GetEntityProps(def->type)->usePhysics)
        return;
    // The body is made before the force is known, so even a blast too weak to push wakes a
    // sleeping dynent.
    const physObjId body = DynEntCl_EnsurePhysObj(def, client, pose);
    if (!body)
        return;
    // A preset scale of 1, a falloff of 0.5 and a force setting of 12000 give 6000. At or below
    // the minimum there is no push, but the caller still deals the damage.
    const float force = def->physPreset->explosiveForceScale * s * Dvar_GetFloat(dynEnt_explodeForce);
    if (force <= Dvar_GetFloat(dynEnt_explodeMinForce))
        return;
    SpinPush(body, dir, force, damagePoint);
}

void ExplodeOne(int localClientNum, int id, int drawType, bool is2D, const vec3_t origin, float innerRadius,
                float outerRadius, const vec3_t direction, float scale, int innerDamage, int outerDamage,
                bool respectNoDamage)
{
    const DynEntityDef *def = DynEnt_GetEntityDef(id, drawType);
    // The first flag exempts a dynent from each blast; the second does so only when the caller
    // asks for it to be respected.
    if ((def->flags & DYNENT_FLAG_NO_RADIUS_DAMAGE) || (respectNoDamage && (def->flags & DYNENT_FLAG_NO_DAMAGE)))
        return;
    DynEntityClient *client = DynEnt_GetClientEntity(id, drawType);
    ASSERT_MSG(client->flags & DYNENT_CL_SOLID, "(dynEntClient->flags & (1 << 0))");
    const DynEntityColl *coll = DynEnt_GetEntityColl(DynEntGetClientCollType(drawType), id);
    const float distSq = is2D ? DynEnt_EntityDistSq2D(coll, origin) : DynEnt_EntityDistSq(coll, origin);
    if (distSq >= outerRadius * outerRadius)
        return;
    float s = scale;
    // Full strength inside the inner radius, then a linear drop to zero at the outer one. With
    // radii 50 and 250 and a distance of 150, s is half the scale. The division can't be by zero:
    // a distance above the inner and below the outer radius means that they differ.
    if (distSq > innerRadius * innerRadius) {
        ASSERT(outerRadius * outerRadius > innerRadius * innerRadius);
        s = (outerRadius - std::sqrt(distSq)) / (outerRadius - innerRadius) * scale;
    }
    ASSERT(s >= 0);
    const DynEntityPose *pose = DynEnt_GetClientPose(id, drawType);
    vec3_t dir;
    // A given direction is used as it is, without normalising, so its length scales the push and
    // the upward bias is not added.
    if (direction && (direction[0] != 0.0f || direction[1] != 0.0f || direction[2] != 0.0f)) {
        Vec3Copy(direction, dir);
    } else {
        Vec3Sub(pose->origin, origin, dir);
        if (is2D)
            dir[2] = 0.0f;
        Vec3Normalize(dir);
        // Lifts the push so that things fly up instead of sliding. With a bias of 0.5, (1, 0, 0)
        // becomes about (0.89, 0, 0.45) after the second normalising, which keeps the force
        // independent of the bias.
        dir[2] += Dvar_GetFloat(dynEnt_explodeUpbias);
        Vec3Normalize(dir);
    }
    vec3_t damagePoint;
    ExplodePush(def, client, pose, dir, s, damagePoint);
    // Blends between the two damages: 100 inside, 20 outside and s at 0.5 give 60. The scale is
    // part of s, so a scale above 1 can exceed the inner damage. DynEntCl_Damage demands a
    // positive amount, hence the test that follows.
    const int damage = static_cast<int>(static_cast<float>(innerDamage - outerDamage) * s + static_cast<float>(outerDamage));
    if (damage > 0)
        DynEntCl_Damage(localClientNum, id, drawType, damagePoint, dir, damage);
}

// Pushes a dynent along the line from the origin to it, if that line lies close enough to the
// direction's axis, on either side. Unlike a blast, this deals no damage.
void ImpulseOne(int id, int drawType, const vec3_t origin, const vec3_t direction, float radius, float minAbsCos)
{
    const DynEntityDef *def = DynEnt_GetEntityDef(id, drawType);
    if (def->flags & DYNENT_FLAG_NO_RADIUS_DAMAGE)
        return;
    DynEntityClient *client = DynEnt_GetClientEntity(id, drawType);
    ASSERT_MSG(client->flags & DYNENT_CL_SOLID, "(dynEntClient->flags & (1 << 0))");
    if (DynEnt_EntityDistSq(DynEnt_GetEntityColl(DynEntGetClientCollType(drawType), id), origin) >= radius * radius)
        return;
    const DynEntityPose *pose = DynEnt_GetClientPose(id, drawType);
    vec3_t u;
    vec3_t v;
    Vec3Copy(direction, u);
    // The normalising call returns the old length, which serves as the strength of the impulse
    // below.
    const float length = Vec3Normalize(u);
    Vec3Sub(pose->origin, origin, v);
    Vec3Normalize(v);
    const float c = Vec3Dot(u, v);
    if (std::fabs(c) < minAbsCos || !DynEnt_GetEntityProps(def->type)->usePhysics)
        return;
    const physObjId body = DynEntCl_EnsurePhysObj(def, client, pose);
    if (!body)
        return;
    // The sign depends on the side. A dynent ahead, with c positive, gets a negative force and is
    // pulled towards the origin; one behind is pushed away from it. With a length of 2 and c at
    // 0.5, the factor is -1. The minimum is therefore compared with the absolute value.
    const float force = def->physPreset->explosiveForceScale * (-length * c) * Dvar_GetFloat(dynEnt_explodeForce);
    if (std::fabs(force) <= Dvar_GetFloat(dynEnt_explodeMinForce))
        return;
    vec3_t point;
    SpinPush(body, v, force, point);
}

void RemoveBurnAt(int index)
{
    int id;
    int drawType;
    DynEnt_GetIdAndDrawType(s_burnList[index].absId, &id, &drawType);
    DynEnt_GetClientEntity(id, drawType)->flags &= ~DYNENT_CL_BURNING;
    // The last entry takes the freed place, so a caller walking the list must look at the same
    // index again.
    s_burnList[index] = s_burnList[--s_burnCount];
}

// Keeps the entry while its effect lives; false once it is gone or stopped.
bool UpdateBurn(int localClientNum, DynEntBurn *burn)
{
    if (FX_IsEffectGone(localClientNum, burn->handle))
        return false;
    const int age = FX_GetEffectElapsedTime(localClientNum, burn->handle);
    int id;
    int drawType;
    DynEnt_GetIdAndDrawType(burn->absId, &id, &drawType);
    const DynEntityDef *def = DynEnt_GetEntityDef(id, drawType);
    DynEntityClient *client = DynEnt_GetClientEntity(id, drawType);
    // Wakes the burning body once, at a moment that differs per dynent so they don't all stir
    // together. For absId 5, 271605 % 5000 is 1605, so the window is age 3606 to 4104. It is
    // almost half a second wide so that a slow frame doesn't step over it.
    const int wake = age - (burn->absId * 54321 % 5000) - 2001;
    if (wake >= 0 && wake <= 498 && !client->physObjId)
        DynEntCl_EnsurePhysObj(def, client, DynEnt_GetClientPose(id, drawType));
    // The stored time only grows, even when a new fire starts again from age 0.
    client->effectTime = static_cast<uint16_t>(std::min(std::max<int>(client->effectTime, age), BURN_MAX_EFFECT_TIME));
    // Each fire may burn for 5 seconds. It may go on to 20 seconds only while at most four are
    // burning, which keeps the number of long fires small.
    if (age <= 5000 || (age <= 20000 && s_burnCount <= 4))
        return true;
    // The effect is ended here, and returning false makes the caller drop the entry.
    FX_ThroughWithEffectHandle(localClientNum, burn->handle, false);
    return false;
}

} // namespace

// Maps a hit location to the bone that should take the push. Several locations share a bone: 1 and
// 2 both give the head. Locations without a bone, such as 0, 5 and 19, and those outside the table
// return false with a zero tag.
bool HitLoc_GetBoneTag(int hitLoc, unsigned int *tag)
{
    static const char *const kBoneTags[] = {
        nullptr,        "j_head",        "j_head",       "j_neck",       "j_spineupper", nullptr,
        "j_spinelower", "j_elbow_ri",    "j_elbow_le",   "j_wrist_ri",   "j_wrist_le",   "j_wrist_ri",
        "j_wrist_le",   "j_knee_ri",     "j_knee_le",    "j_ankle_ri",   "j_ankle_le",   "j_ankle_ri",
        "j_ankle_le",   nullptr,         "tag_weapon_left",
    };
    if (hitLoc < 0 || hitLoc >= static_cast<int>(sizeof(kBoneTags) / sizeof(kBoneTags[0])) || !kBoneTags[hitLoc]) {
        *tag = 0;
        return false;
    }
    *tag = SL_FindLowercaseString(kBoneTags[hitLoc]);
    return true;
}

// With several local players, the same event may arrive once for each of them. Only the primary
// client handles it, unless the entity counts as that client's own player in play.
bool DynEntCl_ShouldProcess(int localClientNum, int entityNum)
{
    return localClientNum == DynEntCl_PrimaryLocalClient() || CG_IsLocalPlayerInPlay(localClientNum, entityNum);
}

// Traces a shot or a swing against the dynents, shows the impact and pushes what was hit. It
// returns true only for a dynent that accepts damage; dir and dynEntId are valid only then.
bool DynEntCl_DynEntImpactEvent(const vec3_t end, vec3_t hitPos, int localClientNum, int attackerEntityNum,
                                const vec3_t start, bool isMelee, vec3_t dir, uint16_t *dynEntId, int *drawType)
{
    if (!DynEntCl_ShouldProcess(localClientNum, attackerEntityNum))
        return false;
    PIXBeginNamedEvent(0xFFFFFFFF, "DynEntCl_DynEntImpactEvent");
    // The trace starts as a miss, with a fraction of 1, and is shortened by the nearest dynent.
    TraceResults trace = {};
    trace.fraction = 1.0f;
    DynEntityClip clip = {};
    Vec3Copy(start, clip.extents.start);
    Vec3Copy(end, clip.extents.end);
    CM_CalcTraceExtents(&clip.extents);
    clip.contentmask = DYNENT_IMPACT_MASK;
    clip.traceModels = true;
    DynEntCl_PointTrace(&clip, &trace);
    const uint16_t id = Trace_GetDynEntHitId(&trace, drawType);
    bool hit = false;
    if (id != DYNENT_ID_INVALID) {
        for (int i = 0; i < 3; ++i)
            hitPos[i] = start[i] + (end[i] - start[i]) * trace.fraction;
        // Comes before the damage flag is looked at, so a dynent that can't be damaged still gives
        // a sound or an effect. The surface type passed on is the six bits from bit 20 of the
        // trace's flags: 0x00700000 gives 7.
        if (isMelee)
            CG_PlaySoundAliasByName(localClientNum, ENTITYNUM_WORLD, hitPos, false, 0, 1.0f, "wpn_melee_hit");
        else
            DynEntCl_PlayImpactEffects(attackerEntityNum, (trace.sflags >> 20) & 0x3F, localClientNum, hitPos, &trace);
        const DynEntityDef *def = DynEnt_GetEntityDef(id, *drawType);
        DynEntityClient *client = DynEnt_GetClientEntity(id, *drawType);
        ASSERT_MSG(client->flags & DYNENT_CL_SOLID, "(dynEntClient->flags & (1 << 0))");
        if (!(def->flags & DYNENT_FLAG_NO_DAMAGE)) {
            Vec3Sub(end, start, dir);
            Vec3Normalize(dir);
            // Wakes a sleeping dynent so that it can be pushed. Without a body the push is
            // skipped, but the hit still counts and the caller may deal damage.
            if (const physObjId body = DynEntCl_EnsurePhysObj(def, client, DynEnt_GetClientPose(id, *drawType)))
                Phys_ObjBulletImpact(body, hitPos, dir, Dvar_GetFloat(dynEnt_bulletForce),
                                     def->physPreset->bulletForceScale);
            *dynEntId = id;
            hit = true;
        }
    }
    PIXEndNamedEvent();
    return hit;
}

// The counterpart for ordinary entities hit by a trace made elsewhere. It only pushes ragdolls and
// entities with a physics body, and deals no damage.
void DynEntCl_EntityImpactEvent(const TraceResults *trace, int localClientNum, int attackerEntityNum,
                                const vec3_t start, const vec3_t hitPos, bool isMelee)
{
    if (trace->hitType != TRACE_HITTYPE_ENTITY || !DynEntCl_ShouldProcess(localClientNum, attackerEntityNum))
        return;
    PIXBeginNamedEvent(0xFFFFFFFF, "DynEntCl_EntityImpactEvent");
    const int entityNum = Trace_GetEntityHitId(trace);
    const float bulletForce = Dvar_GetFloat(dynEnt_bulletForce);
    const cpose_t *pose = CG_GetPose(localClientNum, entityNum);
    unsigned int tag;
    // A ragdoll is pushed at the bone that was hit, with three times the bullet force. A hit
    // location without a bone gives no push.
    if (pose && pose->isRagdoll && HitLoc_GetBoneTag(trace->partGroup, &tag)) {
        if (const physObjId bone = Ragdoll_GetBoneObj(entityNum, tag)) {
            vec3_t push;
            Vec3Sub(hitPos, start, push);
            Vec3Normalize(push);
            Vec3Scale(push, bulletForce * 3.0f, push);
            Phys_ObjAddForce(bone, hitPos, push, false);
        }
    }
    if (const physObjId body = CG_GetEntityPhysObj(localClientNum, entityNum)) {
        if (isMelee)
            CG_PlaySoundAliasByName(localClientNum, ENTITYNUM_WORLD, hitPos, false, 0, 1.0f,
                                    "wpn_melee_knife_hit_other");
        else
            DynEntCl_PlayImpactEffects(attackerEntityNum, (trace->sflags >> 20) & 0x3F, localClientNum, hitPos, trace);
        vec3_t dir;
        Vec3Sub(hitPos, start, dir);
        Vec3Normalize(dir);
        const PhysPreset *preset = CG_GetEntityModelPreset(localClientNum, entityNum);
        // An entity whose model has no preset takes the bullet force unscaled.
        Phys_ObjBulletImpact(body, hitPos, dir, bulletForce, preset ? preset->bulletForceScale : 1.0f);
    }
    PIXEndNamedEvent();
}

// Returns true once a dynent that can be damaged was hit, even if the weapon is unknown or deals
// no damage.
bool DynEntCl_BulletHit(int localClientNum, int attackerEntityNum, const vec3_t start, const vec3_t end,
                        const WeaponDef *weaponDef)
{
    vec3_t hitPos;
    vec3_t dir;
    uint16_t id;
    int drawType;
    if (!DynEntCl_DynEntImpactEvent(end, hitPos, localClientNum, attackerEntityNum, start, false, dir, &id, &drawType))
        return false;
    // A weapon file's damage may be negative: only real damage counts down health.
    if (weaponDef && weaponDef->damage > 0)
        DynEntCl_Damage(localClientNum, id, drawType, hitPos, dir, weaponDef->damage);
    return true;
}

// Sweeps a melee attack as five separate traces from the attacker's eye and stops at the first one
// that hits a dynent it can damage.
void DynEntCl_MeleeHit(int localClientNum, int attackerEntityNum)
{
    const WeaponDef *weapon = CG_GetAttackerMeleeWeapon(localClientNum, attackerEntityNum);
    if (!weapon)
        return;
    const dvar_t *reach = weapon->bayonet ? player_bayonetRange : player_meleeRange;
    ASSERT_MSG(reach, weapon->bayonet ? "(player_bayonetRange)" : "(player_meleeRange)");
    if (!reach)
        return;
    const float range = Dvar_GetFloat(reach);
    const float width = Dvar_GetFloat(player_meleeWidth);
    const float height = Dvar_GetFloat(player_meleeHeight);
    vec3_t eye;
    vec3_t axes[3];
    CG_GetAttackerEyePosition(localClientNum, attackerEntityNum, eye);
    CG_GetAttackerViewAxes(localClientNum, attackerEntityNum, axes);
    // The centre comes first, so what the attacker looks at wins over things at the edges. Each
    // further pair picks a corner of the swing: (1, -1) moves the end point by one width along the
    // second view axis and back by one height along the third.
    static const float kCorners[5][2] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
    for (const float(&corner)[2] : kCorners) {
        vec3_t end;
        for (int i = 0; i < 3; ++i)
            end[i] = eye[i] + axes[0][i] * range + axes[1][i] * width * corner[0] + axes[2][i] * height * corner[1];
        vec3_t hitPos;
        vec3_t dir;
        uint16_t id;
        int drawType;
        // A dynent that can't be damaged also returns false, so the next corner is tried and may
        // find another one.
        if (!DynEntCl_DynEntImpactEvent(end, hitPos, localClientNum, attackerEntityNum, eye, true, dir, &id,
                                        &drawType))
            continue;
        if (weapon->meleeDamage > 0)
            DynEntCl_Damage(localClientNum, id, drawType, hitPos, dir, weapon->meleeDamage);
        // One swing strikes one dynent; without this return, a large one could be damaged up to
        // five times.
        return;
    }
}

void DynEntCl_PlayImpactEffects(int attackerEntityNum, int surfaceType, int localClientNum, const vec3_t hitPos,
                                const TraceResults *trace)
{
    // The surface type comes from map data: bound it to the tables rather than trusting it.
    if (surfaceType < 0 || surfaceType >= DYNENT_SURFACE_TYPE_COUNT)
        return;
    const WeaponDef *weaponDef = CG_GetAttackerWeapon(localClientNum, attackerEntityNum);
    // The client game knows no weapon of the attacker (none at all on a dedicated server).
    if (!weaponDef)
        return;
    const FxEffectDef *effect = nullptr;
    unsigned int sound = 0;
    CG_GetWeaponImpactEffects(weaponDef->impactType, surfaceType, &effect, &sound);
    // A zero normal gives no direction to build the effect's axes from, so only the sound is
    // played.
    const bool hasNormal = trace->normal[0] != 0.0f || trace->normal[1] != 0.0f || trace->normal[2] != 0.0f;
    if (effect && hasNormal && localClientNum == DynEntCl_PrimaryLocalClient()) {
        vec3_t axis[3];
        Vec3Copy(trace->normal, axis[0]);
        Vec3MakeOrthoBasis(axis[0], axis[1], axis[2]);
        // Turns the effect by a random angle around the surface normal, so repeated hits don't
        // look alike. The remaining axis is then rebuilt by a cross product to keep the three at
        // right angles.
        RotatePointAroundVector(axis[2], axis[0], axis[2], RandomFloat() * 360.0f);
        Vec3Cross(axis[2], axis[0], axis[1]);
        FX_SpawnOrientedEffect(localClientNum, effect, ClientTime(localClientNum), hitPos, axis);
    }
    CG_PlaySoundAlias(localClientNum, ENTITYNUM_WORLD, hitPos, false, 0, 1.0f, sound);
}

// Lowers the health, takes a destroyed entity out of the world and announces its death once.
void DynEntCl_Damage(int localClientNum, int dynEntId, int drawType, const vec3_t hitPos, const vec3_t hitDir,
                     int damage)
{
    (void)hitPos;
    (void)hitDir;
    ASSERT(dynEntId != DYNENT_ID_INVALID);
    ASSERT_MSG(damage > 0, "(((damage > 0)))\n\t(damage) = %i", damage);
    // The dynents are shared by the local clients, so health is counted down for one client only;
    // otherwise a hit seen by two would count twice.
    if (localClientNum != DynEntCl_PrimaryLocalClient())
        return;
    const DynEntityDef *def = DynEnt_GetEntityDef(dynEntId, drawType);
    DynEntityClient *client = DynEnt_GetClientEntity(dynEntId, drawType);
    // A dynent that is neither visible nor solid has already been removed and takes no more
    // damage.
    if (!(client->flags & (DYNENT_CL_VISIBLE | DYNENT_CL_SOLID)))
        return;
    // The health before the hit decides whether this hit was the fatal one. From 30, a damage of
    // 50 leaves -20 and reports the death; the next hit starts at -20 and reports nothing.
    const int before = client->health;
    client->health -= damage;
    // Only a destructible type without a destroyed model vanishes here: hidden, stripped of its
    // body and unlinked from the collision world. One with such a model stays in place and can
    // still be hit.
    if (DynEnt_GetEntityProps(def->type)->isDestructible && client->health <= 0 && !def->destroyedModel) {
        client->flags &= ~(DYNENT_CL_VISIBLE | DYNENT_CL_SOLID);
        DynEntCl_DestroyPhysObj(def, client);
        DynEntCl_Unlink(dynEntId, drawType);
    }
    // Runs for each type that reaches zero, not only for destructible ones.
    if (before > 0 && client->health <= 0) {
        NotifyScripts(localClientNum, DynEnt_GetAbsIdFromIdAndDrawType(dynEntId, drawType), "death");
        PlayDestruction(localClientNum, def, DynEnt_GetClientPose(dynEntId, drawType));
        DynEntCl_ReleaseLights(def);
    }
}

void DynEntCl_BreakIntoPieces(int localClientNum, int dynEntId, int drawType, const vec3_t hitPos,
                              const vec3_t hitDir)
{
    // The id comes with the server's command: one naming no dynent, or a dynent the client still
    // holds solid or no longer shows, breaks nothing.
    if (drawType < 0 || drawType >= DYNENT_DRAW_COUNT || dynEntId < 0 ||
        dynEntId >= DynEnt_GetEntityCount(DynEntGetClientCollType(drawType)))
        return;
    if (!DynEntCl_ShouldProcess(localClientNum, ENTITYNUM_NONE))
        return;
    const DynEntityDef *def = DynEnt_GetEntityDef(dynEntId, drawType);
    DynEntityClient *client = DynEnt_GetClientEntity(dynEntId, drawType);
    // Breaking needs a dynent that is no longer solid but still shown.
    if ((client->flags & DYNENT_CL_SOLID) || !(client->flags & DYNENT_CL_VISIBLE))
        return;
    ASSERT(dynEntId != DYNENT_ID_INVALID);
    ASSERT_MSG(!(client->flags & DYNENT_CL_SOLID), "(!(dynEntClient->flags & (1 << 0)))");
    ASSERT_MSG(client->flags & DYNENT_CL_VISIBLE, "(dynEntClient->flags & (1 << 1))");
    // Clearing the flag first means that a repeated command for the same dynent stops at the test
    // above.
    client->flags &= ~DYNENT_CL_VISIBLE;
    DynEntCl_Unlink(dynEntId, drawType);
    const DynEntityPose *pose = DynEnt_GetClientPose(dynEntId, drawType);
    vec3_t axis[3];
    QuatToAxis(pose->quat, axis);
    if (def->destroyFx)
        FX_SpawnOrientedEffect(localClientNum, def->destroyFx, ClientTime(localClientNum), pose->origin, axis);
    // The pieces start from the dynent's last place and rotation, which the pose still holds after
    // unlinking.
    if (def->destroyPieces)
        DynEntPieces_Spawn(localClientNum, def->destroyPieces, pose->origin, axis, hitPos, hitDir);
    if (def->destroySound)
        CG_PlaySoundAlias(localClientNum, ENTITYNUM_WORLD, pose->origin, false, 0, 1.0f, def->destroySound);
    DynEntCl_ReleaseLights(def);
}

void DynEntCl_ExplosionEvent(int localClientNum, bool is2D, const vec3_t origin, float innerRadius, float outerRadius,
                             const vec3_t direction, float scale, int innerDamage, int outerDamage,
                             bool respectNoDamage)
{
    // The radii and damages come with the server's explosion event: a blast they cannot describe
    // does nothing.
    if (!(innerRadius >= 0.0f) || !(outerRadius >= innerRadius) || innerDamage < 0 || outerDamage < 0)
        return;
    // The negated comparisons above also turn away NaN radii, which would pass a plain test such
    // as innerRadius < 0, so these assertions hold from here on.
    ASSERT(innerRadius >= 0.0f);
    ASSERT(outerRadius >= innerRadius);
    ASSERT(innerDamage >= 0);
    ASSERT(outerDamage >= 0);
    if (!DynEntCl_ShouldProcess(localClientNum, ENTITYNUM_NONE) || outerRadius == 0.0f)
        return;
    // Ropes are not dynents and get their impulse straight away, whether or not any dynent is in
    // reach.
    Rope_RadiusImpulse(origin, innerRadius, outerRadius, static_cast<float>(innerDamage),
                       static_cast<float>(outerDamage));
    vec3_t mins;
    vec3_t maxs;
    for (int i = 0; i < 3; ++i) {
        mins[i] = origin[i] - outerRadius * DYNENT_BOX_DIAGONAL;
        maxs[i] = origin[i] + outerRadius * DYNENT_BOX_DIAGONAL;
    }
    // A flat blast reaches any height, so the box becomes an endless column; ExplodeOne then
    // leaves height out of the distance as well.
    if (is2D) {
        mins[2] = -INFINITY;
        maxs[2] = INFINITY;
    }
    // Static to keep a large array off the stack, which means that this function must not be
    // entered again while it runs.
    static uint16_t s_list[DYNENT_QUERY_CAPACITY];
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType) {
        // The ids are collected before any is damaged, because damage can unlink an entity from
        // the structure being queried. The limit on the number of entities applies to each draw
        // type separately.
        const int count = DynEntCl_GetExplosionEntities(origin, mins, drawType, maxs, s_list, is2D);
        for (int i = 0; i < count; ++i)
            ExplodeOne(localClientNum, s_list[i], drawType, is2D, origin, innerRadius, outerRadius, direction, scale,
                       innerDamage, outerDamage, respectNoDamage);
    }
}

void DynEntCl_DirectionalImpulse(int localClientNum, const vec3_t origin, const vec3_t direction, float radius,
                                 float minAbsCos)
{
    if (!DynEntCl_ShouldProcess(localClientNum, ENTITYNUM_NONE) || radius == 0.0f)
        return;
    // The column has no limit in height, but ImpulseOne measures the full distance, so entities
    // far above or below still drop out.
    const vec3_t mins = {origin[0] - radius * DYNENT_BOX_DIAGONAL, origin[1] - radius * DYNENT_BOX_DIAGONAL, -INFINITY};
    const vec3_t maxs = {origin[0] + radius * DYNENT_BOX_DIAGONAL, origin[1] + radius * DYNENT_BOX_DIAGONAL, INFINITY};
    static uint16_t s_list[DYNENT_QUERY_CAPACITY];
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType) {
        const int count = DynEntCl_GetExplosionEntities(origin, mins, drawType, maxs, s_list, false);
        for (int i = 0; i < count; ++i)
            ImpulseOne(s_list[i], drawType, origin, direction, radius, minAbsCos);
    }
}

// Fills the list with the entities in the box and returns how many to use. Above the limit set by
// dynEnt_explodeMaxEnts only the nearest remain, sorted by distance; at or below it the list keeps
// the query's order.
int DynEntCl_GetExplosionEntities(const vec3_t origin, const vec3_t mins, int drawType, const vec3_t maxs,
                                  uint16_t *list, bool is2D)
{
    ASSERT(list);
    const int count = DynEntCl_AreaEntities(DynEntGetClientCollType(drawType), mins, maxs, DYNENT_IMPACT_MASK,
                                            DYNENT_QUERY_CAPACITY, list);
    const int maxEnts = Dvar_GetInt(dynEnt_explodeMaxEnts);
    if (count <= maxEnts)
        return count;
    static std::pair<float, uint16_t> s_sorted[DYNENT_QUERY_CAPACITY];
    for (int i = 0; i < count; ++i) {
        ASSERT_MSG(DynEnt_GetClientEntity(list[i], drawType)->flags & DYNENT_CL_SOLID,
                   "(dynEntClient->flags & (1 << 0))");
        const float *at = DynEnt_GetClientPose(list[i], drawType)->origin;
        const float dx = at[0] - origin[0];
        const float dy = at[1] - origin[1];
        // For a flat blast, height doesn't decide who is nearest either. Squared distances are
        // enough for sorting and save the root.
        const float dz = is2D ? 0.0f : at[2] - origin[2];
        s_sorted[i] = {dx * dx + dy * dy + dz * dz, list[i]};
    }
    // A stable sort keeps the query's order among equal distances, so the same input selects the
    // same entities.
    std::stable_sort(s_sorted, s_sorted + count,
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (int i = 0; i < maxEnts; ++i)
        list[i] = s_sorted[i].second;
    return maxEnts;
}

// Returns 0 when no local client is active. DynEntCl_SetBurning takes a zero handle as failure and
// leaves the dynent unlit.
uint32_t DynEntCl_PlayFxOnDynEnt(const FxEffectDef *effect, int absId)
{
    const int client = DynEntCl_PrimaryLocalClient();
    if (client < 0)
        return 0;
    return FX_PlayDynEntEffect(client, effect, ClientTime(client), absId);
}

// Starts or stops the fire on one dynent. Calling it again for one already burning adds no second
// effect, but may wake the body.
void DynEntCl_SetBurning(int dynEntId, int drawType, bool burning)
{
    const int absId = DynEnt_GetAbsIdFromIdAndDrawType(dynEntId, drawType);
    DynEntityClient *client = DynEnt_GetClientEntity(dynEntId, drawType);
    const int localClientNum = DynEntCl_ClientGameOwner();
    if (!burning) {
        // Walks backwards so that the entry moved into a hole comes from the part already checked,
        // and none is missed.
        for (int i = s_burnCount - 1; i >= 0; --i) {
            if (s_burnList[i].absId != absId)
                continue;
            FX_ThroughWithEffectHandle(localClientNum, s_burnList[i].handle, true);
            s_burnList[i] = s_burnList[--s_burnCount];
        }
        client->flags &= ~DYNENT_CL_BURNING;
        return;
    }
    const DynEntityDef *def = DynEnt_GetEntityDef(dynEntId, drawType);
    // A burning dynent still asleep is woken once its health has dropped below -50, that is, when
    // it keeps taking damage well after its death.
    if (client->flags & DYNENT_CL_BURNING) {
        if (!client->physObjId && client->health < BURN_WAKE_HEALTH)
            DynEntCl_EnsurePhysObj(def, client, DynEnt_GetClientPose(dynEntId, drawType));
        return;
    }
    if (!s_burnEffect)
        s_burnEffect = FX_Register("destructibles/fx_dest_fire_trail_sm");
    const FxUniqueHandle handle = DynEntCl_PlayFxOnDynEnt(s_burnEffect, absId);
    // The flag is set only after the effect has started, so a failed start can be tried again.
    if (!handle)
        return;
    client->flags |= DYNENT_CL_BURNING;
    int slot = s_burnCount;
    if (s_burnCount == DYNENT_BURN_LIST_SIZE) {
        FX_ThroughWithEffectHandle(localClientNum, s_burnList[0].handle, false);
        slot = 0;
    } else {
        ++s_burnCount;
    }
    s_burnList[slot] = {static_cast<uint16_t>(absId), handle};
}

void DynEntCl_UpdateBurning()
{
    const int localClientNum = DynEntCl_ClientGameOwner();
    // The index stays put after a removal, since the last entry now stands there. With A, B, C and
    // B finished, the list becomes A, C and index 1 is looked at again for C.
    for (int i = 0; i < s_burnCount;) {
        if (UpdateBurn(localClientNum, &s_burnList[i]))
            ++i;
        else
            RemoveBurnAt(i);
    }
}

void DynEntCl_ClearBurnList()
{
    // Only the records are dropped; the effects and the burning flags of the dynents are not
    // touched.
    s_burnCount = 0;
    // The effect goes with the level's assets; the next level registers it anew.
    s_burnEffect = nullptr;
}

int DynEntCl_BurnListCount()
{
    return s_burnCount;
}
