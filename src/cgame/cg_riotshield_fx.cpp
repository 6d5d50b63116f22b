/*
 * Turns hits on the local player's shield and melee events into shakes, rumble, sounds and
 * effects, and remembers which spots of deployed shields already carry a mark. A hit code is
 * decoded to a view-space point and carried into the world through the current view axes. A bullet
 * hit shakes, rumbles and sounds at once, but its view-model effect waits in a per-client queue
 * until CG_ProcessDelayedShieldHits traces the code against the posed model and empties the queue.
 * The marks are a separate table per client and entity, independent of that queue.
 */
#include "cgame/cg_riotshield_fx.h"

#include <cmath>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_item_touch.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_bullet_impacts.h"
#include "cgame/cg_camera_shake.h"
#include "cgame/cg_draw_debug.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_event_handlers.h"
#include "cgame/cg_event_tags.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_physics_launch.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_weapons.h"
#include "EffectsCore/fx_lifecycle.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/dobj_utils.h"

namespace {

constexpr const char *kShieldRumble = "riotshield_impact";
// Slots of the client game's media effects.
constexpr int kMediaKnifeMature = 1;
constexpr int kMediaKnifeNoBlood = 2;
constexpr int kMediaDogBite = 3;
constexpr int kMediaBiteNoBlood = 4;
constexpr int kMediaShieldViewModel = 12;
constexpr int kBoneLimit = 256;
constexpr float kShakeRadius = 100.0f;
constexpr float kMolotovFloatRaise = 5.0f;
constexpr int kMolotovFloatLaunchKind = 17;
constexpr float kTraceHalfLength = 100.0f;
constexpr float kEffectOffset = 7.0f;
constexpr float kSoundOffset = 10.0f;
constexpr int kViewModelContents = 0x280e833;
constexpr int kSurfaceRiotshield = 31;
constexpr int kDebugMs = 500;

// Hit codes waiting for the view model's pose. The first count entries of hits are in use.
struct DelayedShieldHits {
    int count;
    int hits[CG_MAX_DELAYED_SHIELD_HITS];
};

DelayedShieldHits s_delayed[MAX_LOCAL_CLIENTS];
// Encoded hits per client and entity, packed from slot 0; a value of 0 means the slot is free.
uint8_t s_marks[MAX_LOCAL_CLIENTS][CG_MAX_ENTITIES][CG_SHIELD_MARKS];

// Strength and duration come from the named dvars, with the given defaults. The shake is centred
// on the viewer's own eye position.
void Shake(int localClientNum, const char *scale, float scaleDefault, const char *duration, int durationDefault)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    CG_ShakeCamera(localClientNum, CG_DvarFloat(scale, scaleDefault), CG_DvarInt(duration, durationDefault),
                   cgameGlob->refdef.vieworg, kShakeRadius);
}

// The rumble plays when the server registered it; a hit from the network never drops the client.
void Rumble(int localClientNum)
{
    if (CG_GetRumbleIndex(localClientNum, kShieldRumble) < 0)
        return;
    CG_PlayRumbleOnLocalPlayer(localClientNum, kShieldRumble);
}

// The view-space hit of an encoded shield hit in the world; false for a code out of range.
bool DecodeHit(int localClientNum, int encodedHit, vec3_t point, bool *side)
{
    if (encodedHit < 0 || encodedHit > 255)
        return false;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    vec3_t local;
    BG_DecodeShieldHit(static_cast<unsigned int>(encodedHit), local, side);
    const cg_refdef_t &refdef = cgameGlob->refdef;
    // Starts at the eye and adds each decoded component along its view axis: a local hit of {20,
    // 5, -10} ends 20 units along viewaxis[0], 5 along viewaxis[1] and 10 against viewaxis[2].
    Vec3Copy(refdef.vieworg, point);
    for (int i = 0; i < 3; ++i)
        Vec3Mad(point, local[i], refdef.viewaxis[i], point);
    return true;
}

void PlayOnViewModelTag(int localClientNum, const FxEffectDef *fx, const char *tag)
{
    if (!fx)
        return;
    CG_PlayBoltedEffect(localClientNum, fx, CG_GetViewModelDObjHandle(localClientNum), tag);
}

// The held weapon is used when it can melee, otherwise the separate melee weapon of the player
// state. Callers accept null and fall back or play nothing.
const WeaponDef *MeleeWeaponDef(const centity_t *cent)
{
    Weapon weapon = cent->nextState.weapon;
    if (!BG_WeaponIsMeleeCapable(weapon))
        weapon = Weapon{static_cast<uint32_t>(cent->nextState.lerp.u.player.meleeWeapon)};
    return BG_GetKnownWeaponDef(weapon);
}

// Gives the grid cell used to compare marks. The side is dropped, so hits on either side of a cell
// count as the same, and the width is coarsened: widths 4 to 7 all become 1.
void SplitMark(uint8_t code, int *width, int *height)
{
    bool side = false;
    BG_SplitShieldHit(code, width, height, &side);
    *width /= 4;
}

} // namespace

void CG_RiotShieldDeployShake(int localClientNum)
{
    Shake(localClientNum, "shieldDeployShakeScale", 0.35f, "shieldDeployShakeDuration", 500);
}

void CG_BulletHitClientShield(int localClientNum, int shooter, Weapon weapon, int surfType, int event, int encodedHit)
{
    (void)event;
    if (shooter < 0 || shooter >= CG_MAX_ENTITIES || shooter == ENTITYNUM_NONE)
        return;
    if (surfType < 0 || surfType >= CG_SHIELD_SURFACE_TYPES)
        return;
    vec3_t position;
    bool side = false;
    if (!DecodeHit(localClientNum, encodedHit, position, &side))
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // The sound is placed 10 units further along the view direction than the decoded hit.
    Vec3Mad(position, kSoundOffset, cgameGlob->refdef.viewaxis[0], position);
    Rumble(localClientNum);
    Shake(localClientNum, "shieldImpactBulletShakeScale", 0.25f, "shieldImpactBulletShakeDuration", 500);
    const FxEffectDef *fx = nullptr;
    const char *sound = nullptr;
    // Just the sound of the pair is played here; the visible effect comes from the hit queued
    // below.
    CG_GetImpactEffectAndSound(weapon, surfType, 0, &fx, &sound);
    if (sound && sound[0])
        CG_PlaySoundAliasByName(localClientNum, ENTITYNUM_WORLD, position, false, 0, 1.0f, sound);
    CG_QueueDelayedShieldHit(localClientNum, encodedHit);
}

// A full queue drops the new hit: with two codes waiting, a third leaves both as they are.
void CG_QueueDelayedShieldHit(int localClientNum, int encodedHit)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    DelayedShieldHits &delayed = s_delayed[localClientNum];
    if (delayed.count < CG_MAX_DELAYED_SHIELD_HITS)
        delayed.hits[delayed.count++] = encodedHit;
}

void CG_ProcessDelayedShieldHits(int localClientNum)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    DelayedShieldHits &delayed = s_delayed[localClientNum];
    ASSERT(delayed.count >= 0 && delayed.count <= CG_MAX_DELAYED_SHIELD_HITS);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    for (int i = 0; i < delayed.count && cgameGlob; ++i) {
        vec3_t position;
        vec3_t normal;
        if (!CG_TraceViewModelShield(localClientNum, delayed.hits[i], position, normal))
            continue;
        if (CG_DvarBool("riotshield_debug", false)) {
            static const float kRed[4] = {1, 0, 0, 1};
            CG_DebugStar(position, kRed, kDebugMs);
        }
        const FxEffectDef *fx = cgMedia.effects[kMediaShieldViewModel];
        if (!fx)
            continue;
        // Builds axes around the normal for the effect. The perpendicular is turned by a random
        // angle, so two impacts on the same spot are rolled differently.
        vec3_t axis[3];
        Vec3Copy(normal, axis[0]);
        vec3_t right;
        Vec3Perpendicular(axis[0], right);
        const float angle = CG_RandomFloatRange(0.0f, 360.0f);
        RotatePointAroundVector(axis[1], axis[0], right, angle);
        Vec3Cross(axis[0], axis[1], axis[2]);
        FX_PlayEffectWithMarkOption(localClientNum, fx, cgameGlob->time, position, axis);
    }
    // Emptied even when the client game is absent or a trace missed, so a hit is tried once and
    // not carried into a later frame.
    delayed.count = 0;
}

void CG_ClearDelayedShieldHits(int localClientNum)
{
    if (localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS)
        s_delayed[localClientNum].count = 0;
}

// Finds where an encoded hit meets the shield geometry of the view model. On false, position and
// normal are left untouched.
bool CG_TraceViewModelShield(int localClientNum, int encodedHit, vec3_t position, vec3_t normal)
{
    DObj *obj = Com_GetClientDObj(CG_GetViewModelDObjHandle(localClientNum), localClientNum);
    if (!obj || !DObjHasContents(obj, kViewModelContents))
        return false;
    vec3_t point;
    bool side = false;
    if (!DecodeHit(localClientNum, encodedHit, point, &side))
        return false;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const float *forward = cgameGlob->refdef.viewaxis[0];
    // The segment reaches 100 units to each side of the decoded point. With side set it starts
    // ahead of the point and runs back towards the viewer; otherwise it starts behind the point
    // and runs away from him.
    const float along = side ? kTraceHalfLength : -kTraceHalfLength;
    vec3_t start;
    vec3_t end;
    Vec3Mad(point, along, forward, start);
    Vec3Mad(point, -along, forward, end);
    if (CG_DvarBool("riotshield_debug", false)) {
        static const float kGreen[4] = {0, 1, 0, 1};
        CG_DebugLine(start, end, kGreen, 0, kDebugMs);
    }
    // The shield's bones as the view model stands this frame.
    uint32_t partBits[DOBJ_PART_BITS_WORDS] = {};
    DObjGeomTracelinePartBits(obj, kViewModelContents, partBits);
    if (!CG_DObjCalcPose(&cgameGlob->viewModelPose, obj, partBits))
        return false;
    DObjTrace trace{};
    trace.fraction = 1.0f;
    DObjGeomTraceline(obj, start, end, kViewModelContents, &trace);
    // The fraction was preset to 1, which stands for no hit. The negated comparison makes a NaN
    // count as a miss too.
    if (!(trace.fraction < 1.0f))
        return false;
    // At a fraction of 0.25 the hit lies 50 units along the 200-unit segment; the effect then
    // moves 7 units further in the view direction.
    for (int i = 0; i < 3; ++i)
        position[i] = start[i] + (end[i] - start[i]) * trace.fraction + forward[i] * kEffectOffset;
    // The reported normal is the view's forward direction, whatever angle the shield is held at.
    Vec3Copy(forward, normal);
    return true;
}

void CG_ExplosiveImpactOnShield(int localClientNum)
{
    Shake(localClientNum, "shieldImpactMissileShakeScale", 0.5f, "shieldImpactMissileShakeDuration", 1500);
    Rumble(localClientNum);
}

void CG_ExplosiveSplashOnShield(int localClientNum, int damage)
{
    // Damage equal to the threshold is still the low case: at the default of 85, a damage of 85
    // shakes with 0.4 and 800, and 86 with 0.5 and 1250.
    if (damage > CG_DvarInt("shieldImpactExplosionThreshold", 85))
        Shake(localClientNum, "shieldImpactExplosionHighShakeScale", 0.5f, "shieldImpactExplosionHighShakeDuration",
              1250);
    else
        Shake(localClientNum, "shieldImpactExplosionLowShakeScale", 0.4f, "shieldImpactExplosionLowShakeDuration", 800);
    Rumble(localClientNum);
}

void CG_MeleeBiteEffect(int localClientNum, int entnum, const vec3_t position, int bone)
{
    (void)position;
    if (entnum < 0 || entnum >= CG_MAX_ENTITIES || bone < 0 || bone >= kBoneLimit)
        return;
    const FxEffectDef *fx = cgMedia.effects[CG_IsMatureContentShown() ? kMediaDogBite : kMediaBiteNoBlood];
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!fx || !cgameGlob)
        return;
    CG_PlayBoltedEffectOnBone(localClientNum, fx, entnum, bone, cgameGlob->time);
}

void CG_MeleeSwipeEffect(int localClientNum, const centity_t *cent)
{
    ASSERT(cent);
    const WeaponDef *def = MeleeWeaponDef(cent);
    if (def && def->meleeSwipeEffect)
        PlayOnViewModelTag(localClientNum, def->meleeSwipeEffect, "tag_knife_fx");
}

void CG_MeleeImpactEffect(int localClientNum, const centity_t *cent, int kind)
{
    ASSERT(cent);
    // Kind 1 plays at the knife tag and kind 2 at the bayonet tag; other kinds have no tag and
    // play nothing.
    const char *tag = kind == 1 ? "tag_knife_fx" : kind == 2 ? "tag_bayonet" : nullptr;
    if (!tag)
        return;
    const WeaponDef *def = MeleeWeaponDef(cent);
    const bool mature = CG_IsMatureContentShown();
    const FxEffectDef *fx = nullptr;
    // Falls through in order: the weapon's own effect when mature content is shown, then its
    // no-blood effect, then the shared media effect. A weapon with only a no-blood effect
    // therefore uses that one even when mature content is shown.
    if (def && mature && def->meleeImpactEffect)
        fx = def->meleeImpactEffect;
    else if (def && def->meleeImpactNoBloodEffect)
        fx = def->meleeImpactNoBloodEffect;
    else
        fx = cgMedia.effects[mature ? kMediaKnifeMature : kMediaKnifeNoBlood];
    PlayOnViewModelTag(localClientNum, fx, tag);
}

void CG_MolotovFloat(int localClientNum, const centity_t *cent, const entity_state_t *es)
{
    if (localClientNum != 0 || !cent || !es)
        return;
    const Weapon weapon = es->weapon;
    // The weapon comes with the event: one without a projectile model floats nothing.
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    if (!def || !def->projectileModel)
        return;
    // Works on a copy, so raising the start point leaves the entity's pose as it is.
    vec3_t origin;
    Vec3Copy(cent->pose.origin, origin);
    origin[2] += kMolotovFloatRaise;
    CG_LaunchPhysicsModel(localClientNum, def->projectileModel, origin, cent->pose.angles, es->lerp.pos.trBase,
                          es->lerp.pos.trDelta, kMolotovFloatLaunchKind);
}

bool CG_AddShieldImpactMark(const vec3_t position, int hitEntity, int localClientNum, int surfType)
{
    // Other surfaces keep no marks, so their impacts are accepted without touching the table.
    if (surfType != kSurfaceRiotshield)
        return true;
    if (hitEntity < 0 || hitEntity >= CG_MAX_ENTITIES || localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return false;
    const centity_t *cent = CG_GetEntity(localClientNum, hitEntity);
    vec3_t axis[3];
    AnglesToAxis(cent->pose.angles, axis);
    vec3_t delta;
    Vec3Sub(position, cent->pose.origin, delta);
    // Carries the hit into the shield's own axes, so a spot keeps its code when the shield stands
    // elsewhere or is turned. A hit 10 units ahead of the origin along axis[0] gives local[0] = 10
    // and sets the side flag.
    const vec3_t local = {Vec3Dot(delta, axis[0]), Vec3Dot(delta, axis[1]), Vec3Dot(delta, axis[2])};
    if (!std::isfinite(local[0]) || !std::isfinite(local[1]) || !std::isfinite(local[2]))
        return false;
    const uint8_t code = BG_EncodeShieldHit(local, local[0] >= 0.0f);
    int width = 0;
    int height = 0;
    SplitMark(code, &width, &height);
    uint8_t *marks = s_marks[localClientNum][hitEntity];
    for (int i = 0; i < CG_SHIELD_MARKS; ++i) {
        // Slots fill from the front and are cleared together, so the first free one proves that no
        // later slot can hold a duplicate.
        if (!marks[i]) {
            // Code 0 is stored as 1, since a stored 0 would leave the slot looking free.
            marks[i] = code ? code : 1;
            return true;
        }
        int markWidth = 0;
        int markHeight = 0;
        SplitMark(marks[i], &markWidth, &markHeight);
        if (markWidth == width && markHeight == height)
            return false;
    }
    return false;
}

// Frees the entity's whole row. Until this runs, a full row refuses further hits, so an entity
// number that comes to stand for another shield needs it first.
void CG_ClearShieldImpactMarks(int localClientNum, int entnum)
{
    if (localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS && entnum >= 0 && entnum < CG_MAX_ENTITIES)
        for (uint8_t &mark : s_marks[localClientNum][entnum])
            mark = 0;
}
