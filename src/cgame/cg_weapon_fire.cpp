/*
 * Turns a shot into what the player sees, choosing effect, offsets and model for first or third
 * person. The flash, barrel cooldown and brass functions read the weapon definition and end in
 * CG_PlayWeaponTagEffect, which finds the bone and starts the effect on it.
 * CG_GetWeaponTagOrientation and the debug axes look tags up through TagModel, which keeps a model
 * paired with its own pose. State kept between frames, such as the view model's pose and the turn
 * of the stacked-fire counter, lives in the client globals. CG_UpdateViewModelPose has to run
 * before tags are read off a view model that has moved.
 */
#include "cgame/cg_weapon_fire.h"

#include <cmath>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_draw_debug.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_event_tags.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_weapons.h"
#include "cgame/cg_vehicle.h"
#include "clientscript/scr_stringlist.h"
#include "EffectsCore/fx_lifecycle.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"

namespace {

constexpr int kFireTypeStacked = 6;
constexpr int kStackedTurnMs = 500;
constexpr float kStackedDegreesPerRound = 30.0f;
// Three quarters of pi. Being more than a quarter turn, it makes the sine in StackedEase pass its
// peak before the end, which gives the counter its overshoot.
constexpr float kEaseArc = 2.3561945f;
// An event entity carries its event in its type, as ET_EVENTS plus the event number, so this one
// value identifies an entity made for a plain fire event.
constexpr int kEventEntityFireWeapon = static_cast<int>(ET_EVENTS) + static_cast<int>(EV_FIRE_WEAPON);

bool IsVehicleType(int eType)
{
    return eType == ET_HELICOPTER || eType == ET_PLANE || eType == ET_VEHICLE || eType == ET_VEHICLE_CORPSE;
}

// Without a snapshot there is no player to compare with, so the answer is false and callers fall
// back to the world model and its effects.
bool IsFirstPersonEntity(const CgameGlobals *cgameGlob, const centity_t *cent)
{
    return cgameGlob->snap && cent->nextState.number == cgameGlob->snap->ps.clientNum &&
           !cgameGlob->renderingThirdPerson;
}

float StackedEase(int elapsed)
{
    const float t = static_cast<float>(elapsed - kStackedTurnMs / 2) * 0.004f * kEaseArc;
    return (std::sin(t) / std::sin(kEaseArc) + 1.0f) * 0.5f;
}

// The model a weapon tag is looked up on, and the pose it stands in.
DObj *TagModel(int localClientNum, const CgameGlobals *cgameGlob, const centity_t *cent, bool viewModel,
               const ClientEntityPose **pose)
{
    // The view model has a handle and a pose of its own, while an entity's model is found by
    // entity number. Mixing one's model with the other's pose would put the tag in the wrong
    // place.
    if (viewModel) {
        *pose = &cgameGlob->viewModelPose;
        return Com_GetClientDObj(CG_GetViewModelDObjHandle(localClientNum), localClientNum);
    }
    *pose = &cent->pose;
    return Com_GetClientDObj(cent->nextState.number, localClientNum);
}

void DrawTagAxis(int localClientNum, const centity_t *cent, bool viewModel, const char *tag)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const ClientEntityPose *pose = nullptr;
    DObj *obj = TagModel(localClientNum, cgameGlob, cent, viewModel, &pose);
    const unsigned int name = SL_FindString(tag);
    vec3_t axis[3];
    vec3_t origin;
    if (obj && name && CG_DObjGetWorldTagMatrix(pose, obj, name, axis, origin))
        CG_DrawWeaponTagAxis(origin, axis);
}

} // namespace

void CG_DrawWeaponTagAxis(const vec3_t origin, const vec3_t axis[3])
{
    static const float kColors[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    vec3_t ends[3];
    for (int i = 0; i < 3; ++i) {
        Vec3Mad(origin, 5.0f, axis[i], ends[i]);
        CG_DebugLine(origin, ends[i], kColors[i], 0, 0);
    }
    CG_DebugLine(ends[0], ends[1], kColors[0], 0, 0);
    CG_DebugLine(ends[1], ends[2], kColors[0], 0, 0);
}

// A missing effect, tag or bone ends the call quietly, so weapons may leave effects undefined and
// callers need not test for them. The handle must name the model that has the tag: an entity
// number or the view model's handle.
void CG_PlayWeaponTagEffect(int localClientNum, int handle, const FxEffectDef *effect, const char *tag,
                            const vec3_t offset, const vec3_t angles)
{
    if (!effect)
        return;
    int bone = 254;
    if (!tag || !CG_GetDObjBoneIndex(localClientNum, handle, tag, &bone))
        return;
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    FX_PlayBoltedEffectWithOffset(localClientNum, effect, cgameGlob->time, handle, bone, offset, axis);
}

// The viewModel flag selects the effect and its offset together, but not the model. The caller has
// to pass a handle that agrees with it.
void CG_PlayMuzzleFlash(int localClientNum, int handle, Weapon weapon, bool viewModel, const char *tag)
{
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    if (!def)
        return;
    const FxEffectDef *effect = viewModel ? BG_GetWeaponViewFlashEffect(weapon) : BG_GetWeaponWorldFlashEffect(weapon);
    const vec3_t offset = {viewModel ? def->viewFlashOffsetF : def->worldFlashOffsetF,
                           viewModel ? def->viewFlashOffsetR : def->worldFlashOffsetR,
                           viewModel ? def->viewFlashOffsetU : def->worldFlashOffsetU};
    const vec3_t identity = {};
    CG_PlayWeaponTagEffect(localClientNum, handle, effect, tag, offset, identity);
}

void CG_PlayBarrelCooldownEffect(int localClientNum, int handle, Weapon weapon, const char *tag)
{
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    if (!def)
        return;
    // The offset is the view model's flash offset whatever handle is passed.
    const vec3_t offset = {def->viewFlashOffsetF, def->viewFlashOffsetR, def->viewFlashOffsetU};
    const vec3_t identity = {};
    CG_PlayWeaponTagEffect(localClientNum, handle, def->barrelCooldownEffect, tag, offset, identity);
}

void CG_EjectWeaponBrass(int localClientNum, const centity_t *cent, Weapon weapon, const char *tag, bool,
                         bool lastShot)
{
    ASSERT(cent);
    // An unregistered cg_brass counts as switched on. Event entities are left out because their
    // type holds an event number, and weapon index 0 means no weapon.
    if ((cg_brass && !Dvar_GetBool(cg_brass)) || cent->nextState.eType >= ET_EVENTS || !BG_GetWeaponIndex(weapon))
        return;
    if (!BG_IsValidWeaponIndex(BG_GetWeaponIndex(weapon))) {
        Com_Error(ERR_DROP, "\x15" "CG_EjectWeaponBrass: ent->weapon >= BG_GetNumWeapons()");
        return;
    }
    // Inside the table, "not given" (0xFF) and an emptied slot eject nothing.
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    if (!def)
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const bool view = IsFirstPersonEntity(cgameGlob, cent);
    const int handle = view ? CG_GetViewModelDObjHandle(localClientNum) : cent->nextState.number;
    const FxEffectDef *effect = view ? def->viewShellEjectEffect : def->worldShellEjectEffect;
    // The last-shot effect is used when both its view and world versions exist. A weapon that
    // defines just one of them keeps its ordinary shell in both views.
    if (lastShot && def->viewLastShotEjectEffect && def->worldLastShotEjectEffect)
        effect = view ? def->viewLastShotEjectEffect : def->worldLastShotEjectEffect;
    const vec3_t offset = {view ? def->viewShellEjectOffsetF : def->worldShellEjectOffsetF,
                           view ? def->viewShellEjectOffsetR : def->worldShellEjectOffsetR,
                           view ? def->viewShellEjectOffsetU : def->worldShellEjectOffsetU};
    const vec3_t angles = {view ? def->viewShellEjectRotationP : def->worldShellEjectRotationP,
                           view ? def->viewShellEjectRotationY : def->worldShellEjectRotationY,
                           view ? def->viewShellEjectRotationR : def->worldShellEjectRotationR};
    CG_PlayWeaponTagEffect(localClientNum, handle, effect, tag, offset, angles);
}

const char *CG_GetBrassTagForEvent(int event)
{
    switch (event) {
    case EV_FIRE_WEAPON_LEFT:
    case EV_FIRE_WEAPON_LASTSHOT_LEFT: return "tag_brass1";
    case EV_FIRE_WEAPON_MOUNTED_TURRETA: return "tag_brass_2";
    case EV_FIRE_GUNNER_1: return "tag_gunner_brass1";
    case EV_FIRE_GUNNER_2: return "tag_gunner_brass2";
    case EV_FIRE_GUNNER_1A: return "tag_gunner_brass1a";
    case EV_FIRE_GUNNER_2A: return "tag_gunner_brass2a";
    // Events without a case of their own, the vehicle barrels among them, use the plain brass tag.
    default: return "tag_brass";
    }
}

// Tells whether the event comes from a weapon the local player works from a vehicle seat. The
// event can arrive on the vehicle itself, where the seat decides, or on a separate event entity
// that names the vehicle in otherEntityNum.
bool CG_IsOwnVehicleWeaponEvent(const centity_t *cent, const player_state_t *ps, int event)
{
    ASSERT(cent && ps);
    const entity_state_t &es = cent->nextState;
    if (IsVehicleType(es.eType) && es.number == ps->viewlocked_entNum && BG_WeaponsDisabledInVehicle(ps->eFlags)) {
        if (event == EV_FIRE_WEAPON)
            return true;
        // The vehicle's turret and barrels belong to seat 0, the driver.
        if (event == EV_FIRE_VEHICLE_TURRET || (event >= EV_FIRE_BARREL_1 && event <= EV_FIRE_BARREL_4))
            return ps->vehiclePos == 0;
        if (event >= EV_FIRE_GUNNER_1 && event <= EV_FIRE_GUNNER_4A) {
            // The eight gunner events fold onto four guns, numbered from 0, while gunner seats
            // count from 1. An event five past EV_FIRE_GUNNER_1 gives 5 % 4 = 1, which belongs to
            // the player at vehiclePos 2.
            const int seat = (event - EV_FIRE_GUNNER_1) % 4;
            if (ps->vehiclePos == seat + 1)
                return true;
            if (ps->vehiclePos != 0)
                return false;
            const VehicleDef *def = CG_GetVehicleDef(cent);
            // The driver also owns EV_FIRE_GUNNER_2, plus whichever gun the vehicle definition
            // puts under the driver's control. Without a definition just the first rule applies.
            return event == EV_FIRE_GUNNER_2 || (def && def->driverControlledGunPos == seat);
        }
        return false;
    }
    // The test against ENTITYNUM_NONE keeps an event with no vehicle from matching a player whose
    // view is locked to nothing.
    return es.eType == kEventEntityFireWeapon && (ps->eFlags & EF_VEHICLE) &&
           es.otherEntityNum != ENTITYNUM_NONE && es.otherEntityNum == ps->viewlocked_entNum;
}

void CG_MarkEntityFiring(centity_t *cent, bool notBoltAction, bool leftHand, bool lastShot)
{
    ASSERT(cent);
    // The fired and brass bits are only added here and stay set until the weapon drawing consumes
    // them. The last-shot bit is rewritten for each shot, so it describes the latest one.
    cent->flags |= leftHand ? CENT_FLAG_FIRED_LEFT : CENT_FLAG_FIRED_RIGHT;
    if (notBoltAction)
        cent->flags |= leftHand ? CENT_FLAG_BRASS_LEFT : CENT_FLAG_BRASS_RIGHT;
    if (lastShot)
        cent->flags |= CENT_FLAG_LAST_SHOT;
    else
        cent->flags &= ~CENT_FLAG_LAST_SHOT;
}

// Splits off the fraction so the remainder can be taken on integers. For a = 725.5 and b = 360,
// 725 % 360 = 5 and the result is 5.5. For a = -30.25 the floor is -31 and the fraction 0.75,
// which gives -30.25 again.
float CG_WrapAngle(float a, float b)
{
    ASSERT(b >= 1.0f);
    const float fa = std::floor(a);
    const float fb = std::floor(b);
    // A period below 1 would divide by zero, and a huge or non-finite angle does not fit an int.
    // These cases return a minus its floor, which is NaN for an infinite angle.
    if (!(fb >= 1.0f) || !std::isfinite(fa) || std::fabs(fa) > 2.0e9f)
        return a - fa;
    const int whole = static_cast<int>(fa);
    const int period = static_cast<int>(fb);
    return (a - fa) + static_cast<float>(whole % period);
}

float CG_UpdateStackedFireCounter(int localClientNum, DObj *obj, const uint32_t *partBits, Weapon weapon,
                                  int clipAmmo)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    if (!BG_IsKnownWeapon(weapon) || BG_GetWeaponFireType(weapon) != kFireTypeStacked)
        return 0.0f;
    int elapsed = cgameGlob->time - cgameGlob->stackedFireStartTime;
    // A new target is taken once the running turn is over, or when the clock has jumped back.
    // Rounds fired during a turn therefore do not disturb it; the next turn covers them all at
    // once.
    if (elapsed >= kStackedTurnMs || elapsed < 0) {
        cgameGlob->stackedFirePrevAngle = cgameGlob->stackedFireTargetAngle;
        // The last round sits at angle 0 and each further one adds 30 degrees: five rounds give
        // 120, four give 90. Going from five to four, the counter passes 105 degrees after 250 ms.
        const float target = clipAmmo < 2 ? 0.0f : static_cast<float>(clipAmmo - 1) * kStackedDegreesPerRound;
        // With an unchanged target the start time stays as it is. Previous and target angle are
        // then equal, so the easing has no effect and the counter rests.
        if (target != cgameGlob->stackedFireTargetAngle) {
            cgameGlob->stackedFireTargetAngle = target;
            cgameGlob->stackedFireStartTime = cgameGlob->time;
        }
        elapsed = cgameGlob->time - cgameGlob->stackedFireStartTime;
    }
    const int clamped = elapsed > kStackedTurnMs ? kStackedTurnMs : elapsed;
    const float prev = cgameGlob->stackedFirePrevAngle;
    const float angle = prev + (cgameGlob->stackedFireTargetAngle - prev) * StackedEase(clamped);
    if (obj && partBits) {
        uint8_t bone = 254;
        if (const unsigned int name = SL_FindString("j_counter"); name && DObjGetBoneIndex(obj, name, &bone)) {
            const vec3_t angles = {angle, 0.0f, 0.0f};
            DObjSetControlTagAngles(obj, partBits, bone, angles);
        }
    }
    return angle;
}

bool CG_IsDrawnThirdPerson(const CgameGlobals *cgameGlob, const centity_t *cent, bool force)
{
    ASSERT(cgameGlob && cent);
    return force || !IsFirstPersonEntity(cgameGlob, cent);
}

void CG_UpdateViewModelPose(int localClientNum, DObj *obj)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    // The pose below is updated even without a model. Zeroing the time stamp makes the cached
    // bones stale, so later tag lookups do not reuse a skeleton from before the move.
    if (obj) {
        DObjLock(obj);
        obj->skel.timeStamp = 0;
        DObjUnlock(obj);
    }
    AxisToAngles(cgameGlob->viewWeaponAxis, cgameGlob->viewModelPose.angles);
    Vec3Copy(cgameGlob->viewWeaponOrigin, cgameGlob->viewModelPose.origin);
}

void CG_GetWeaponTagOrientation(int localClientNum, const centity_t *cent, const char *tag, bool viewModel,
                                vec3_t origin, vec3_t forward)
{
    ASSERT(cent && tag && origin && forward);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const ClientEntityPose *pose = nullptr;
    DObj *obj = TagModel(localClientNum, cgameGlob, cent, viewModel, &pose);
    const unsigned int name = SL_FindString(tag);
    vec3_t axis[3];
    // The fallback evaluates the entity's position and angle trajectories at the current client
    // time, so origin and forward are filled in either case.
    if (!obj || !name || !CG_DObjGetWorldTagMatrix(pose, obj, name, axis, origin)) {
        vec3_t angles;
        BG_EvaluateTrajectoryFast(&cent->nextState.lerp.pos, cgameGlob->time, origin);
        BG_EvaluateTrajectoryFast(&cent->nextState.lerp.apos, cgameGlob->time, angles);
        AnglesToAxis(angles, axis);
    }
    Vec3Copy(axis[0], forward);
}

bool CG_GetPlayerFlashTagOrigin(int localClientNum, const CgameGlobals *cgameGlob, const centity_t *cent,
                                vec3_t origin)
{
    ASSERT(cgameGlob && cent && origin);
    if (!IsFirstPersonEntity(cgameGlob, cent))
        return false;
    // Reads the player's world model and pose, not the view model, even though the player is seen
    // in first person. When the result is false, origin may be unset.
    DObj *obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    const unsigned int name = SL_FindString("tag_flash");
    return obj && name && CG_DObjGetWorldTagPos(&cent->pose, obj, name, origin);
}

void CG_DrawWeaponTags(int localClientNum, const centity_t *cent, Weapon weapon, bool viewModel)
{
    ASSERT(cent);
    if (!CG_DvarBool("fx_draw_weapon_tags", false))
        return;
    DrawTagAxis(localClientNum, cent, viewModel, "tag_brass");
    DrawTagAxis(localClientNum, cent, viewModel, "tag_flash");
    if (BG_IsKnownWeapon(weapon) && BG_IsDualWieldWeapon(weapon)) {
        DrawTagAxis(localClientNum, cent, viewModel, "tag_brass1");
        DrawTagAxis(localClientNum, cent, viewModel, "tag_flash1");
    }
}
