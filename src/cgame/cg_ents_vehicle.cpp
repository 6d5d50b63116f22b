/*
 * Runs the per-frame work of turret and vehicle entities, from choosing the model to handing it to
 * the scene. CG_Turret fetches the DObj, refreshes the turret block of the entity's pose, then
 * runs the overheat cue, rotation sound and minigun spin before it decides whether to draw.
 * CG_Vehicle does the same with pose controllers, sounds and physics notifies, and ends with the
 * compass and the touch triggers. What must outlive a frame sits in the centity: the overheat
 * flag, the spin fraction and the bone slots. Hidden entities leave before a DObj is requested,
 * and the pose is brought up to date before the object is drawn.
 */
#include "cgame/cg_ents_vehicle.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_ents_general.h"
#include "cgame/cg_event_tags.h"
#include "cgame/cg_laser.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_main.h"
#include "cgame/cg_nitrous_vehicle.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_turret_sound.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_vehicle_pose.h"
#include "cgame/cg_vehicle_sound.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame/cg_weapon_sounds.h"
#include "cgame/cscr_entities.h"
#include "cgame/cscr_triggers.h"
#include "cgame_mp/cg_compass_icons.h"
#include "client/cl_cgame.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_threads.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_play.h"
#include "gfx_d3d/r_scene.h"
#include "physics/phys_nitrous_vehicle.h"
#include "qcommon/dvar.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_sessionmode.h"
#include "turret/turret_placement.h"
#include "universal/com_vector.h"
#include "win32/win_critsect_scope.h"
#include "xanim/dobj.h"
#include "bgame/bg_entity_state.h"

namespace {
// Added to a turret's render flags when its eFlags2 carries EF2_FORCE_NO_CULL.
constexpr uint32_t kRenderFlag26 = 0x4000000;
constexpr uint32_t kRenderEntity = 4;
// Lifts the point where a turret's light is sampled above its origin.
constexpr float kTurretLightingHeight = 32.0f;
// The renderer's secondary model of a vehicle: what the tread lookup of "left_tread" gives.
constexpr int kVehicleTreadModelIndex = 5;
constexpr int kFireTypeMinigun = 7;
constexpr int kPerkShowEnemyEquipment = 54;
constexpr uint32_t kOtherFlagsHideEquipment = 1u << 6;
constexpr uint32_t kButtonPlace = 1u << 31;
constexpr int kHintCantPlaceTurret = 12;
// The position in this table is the slot number TurretBoneSlot takes, so a reordering here moves
// the bones to other slots.
constexpr const char *kTurretBones[6] = {"tag_aim", "tag_aim_animated", "tag_flash", "tag_spin", "tag_aim_pitch",
                                         "tag_weapon"};

// The six slots lie in two arrays: 3 is bones[3], 4 is bones2[0] and 5 is bones2[1]. The index is
// not checked, so callers must keep it in 0 .. 5.
uint8_t *TurretBoneSlot(ClientEntityPoseTurret &turret, int i)
{
    return i < 4 ? &turret.bones[i] : &turret.bones2[i - 4];
}

// Index 0 and an index outside the table both give null, which callers pass on as "no model".
XModel *GameModel(const CgameStatic *cgs, int index)
{
    return cgs && index > 0 && index < CG_GAME_MODELS ? cgs->gameModels[index] : nullptr;
}

// The local player's team owns the turret: same team and (a team at all, or the player owns it).
bool TurretIsFriendly(const CgameGlobals *cgameGlob, const centity_t *cent)
{
    // The low four bits hold the team and the bits above them the owner: 0x52 is team 2.
    const int team = cent->nextState.lerp.faction.teamAndOwnerIndex & 0xF;
    const int myTeam = cgameGlob->clientinfo[cgameGlob->clientNum % CG_MAX_CLIENTS].team;
    return team == myTeam && (team != 0 || cent->nextState.otherEntityNum == cgameGlob->clientNum);
}

DObj *TurretDObj(int localClientNum, const CgameGlobals *cgameGlob, const CgameStatic *cgs, const centity_t *cent,
                 const WeaponDef *weapDef)
{
    // The enemy view, the second world model, replaces the normal one when the viewer has the
    // perk, his hide flag is clear, the turret is not being carried and it belongs to the other
    // side. The normal model then goes along as the last argument.
    XModel *model = GameModel(cgs, cent->nextState.index);
    XModel *enemyView = weapDef->worldModel ? weapDef->worldModel[1] : nullptr;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    const bool placing = cent->nextState.lerp.u.turret.flags & TURRET_FLAG_CARRIED;
    if (enemyView && PM_PlayerOrWeaponHasPerk(&ps, kPerkShowEnemyEquipment) &&
        !(static_cast<uint32_t>(ps.otherFlags) & kOtherFlagsHideEquipment) && !placing &&
        !TurretIsFriendly(cgameGlob, cent))
        return CG_UpdateEntityDObj(localClientNum, cent->nextState.number, ET_TURRET, enemyView, model);
    return CG_UpdateEntityDObj(localClientNum, cent->nextState.number, ET_TURRET, model, nullptr);
}

// A carried sentry stands where its carrier would set it down; its own carrier is told when he
// cannot.
void TurretPlacementFeedback(int localClientNum, CgameGlobals *cgameGlob, centity_t *cent, const DObj *obj)
{
    // Without the client's trace handler the placement cannot be tested, so the turret stays where
    // the snapshot put it.
    if (!turretPlacementTraces[TURRET_HANDLER_CLIENT])
        return;
    const bool placed =
        CG_TurretPlacementForCarrier(localClientNum, &cent->nextState, cent->pose.origin, cent->pose.angles);
    // The test may have moved the turret onto the ground it would stand on.
    R_LinkDObjEntity(localClientNum, cent->nextState.number, cent->pose.origin, DObjGetRadius(obj) + 16.0f);
    // The hint needs a refused spot, the local player as the carrier and a readable current
    // command; failing one of them, the function ends here.
    user_cmd_t cmd{};
    if (placed || !CG_IsLocalPlayerPlacingTurret(localClientNum, cent) ||
        !CL_GetUserCmd(localClientNum, CL_GetCurrentCmdNumber(localClientNum), &cmd))
        return;
    // A hint already showing is left alone, so holding the button down does not restart its time
    // every frame.
    if ((cmd.buttons[0] & kButtonPlace) && !Com_SessionMode_IsZombiesGame() &&
        cgameGlob->invalidCmdHintType != kHintCantPlaceTurret) {
        cgameGlob->invalidCmdHintType = kHintCantPlaceTurret;
        cgameGlob->invalidCmdHintTime = cgameGlob->time;
    }
}

void RemovePhysicsVehicle(centity_t *cent)
{
    CG_ReleaseNitrousVehicle(cent);
}

// Sends the client scripts a "hidden" notify without arguments; does nothing while the client
// script system is not running.
void NotifyHidden(int localClientNum, const centity_t *cent)
{
    if (!Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        return;
    const unsigned int hidden = SL_GetString("hidden", 0);
    CScr_NotifyEntity(localClientNum, cent, hidden, 0);
    // Gives back the reference SL_GetString took, once the notify has used the string.
    SL_RemoveRefToString(hidden);
}

// The vehicle's model by its team (its driver's, else its own): the enemy model for a vehicle the
// local player's team does not own.
XModel *VehicleModel(int localClientNum, const CgameGlobals *cgameGlob, const CgameStatic *cgs, const centity_t *cent)
{
    // The vehicle's own team is the fallback when the driver number lies outside the client table.
    int team = cent->nextState.lerp.faction.teamAndOwnerIndex & 0xF;
    const int driver = CG_GetVehicleDriverClient(localClientNum, cent);
    if (driver >= 0 && driver < CG_MAX_CLIENTS)
        team = cgameGlob->clientinfo[driver].team;
    return GameModel(cgs, CG_GetTeamModelIndex(localClientNum, cgameGlob, cent, team, cent->nextState.un3,
                                               cent->nextState.enemyModel));
}

// Lasers are drawn for entities that carry one, or for all while "laserForceOn" is set.
void QueueLaserIfShown(const centity_t *cent)
{
    static DvarLookup s_laserForceOn{"laserForceOn"};
    // The dvar may not exist, hence the null test before it is read.
    const dvar_t *laserForceOn = Dvar_FindCached(&s_laserForceOn);
    if ((laserForceOn && Dvar_GetBool(laserForceOn)) ||
        (static_cast<uint32_t>(cent->nextState.lerp.eFlags2) & EF2_LASER))
        CG_QueueLaser(cent->nextState.number);
}

// Gives 0 for an entity without the infrared bit, so the result can be or-ed into the render flags
// without a test.
uint32_t InfraredFlags(int localClientNum, centity_t *cent)
{
    return (static_cast<uint32_t>(cent->nextState.lerp.eFlags2) & EF2_DRAW_INFRARED)
               ? CG_SetInfraredShaderParams(localClientNum, cent)
               : 0;
}

} // namespace

// CG_Turret asks this after its updates: the user's turret keeps its sounds, spin and overheat cue
// while it is not drawn.
bool CG_IsTurretHiddenFromItsUser(int localClientNum, const centity_t *cent)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob && CG_TurretHasAdsOverlay(localClientNum) && cgameGlob->renderingThirdPerson == 0 &&
           cgameGlob->predictedPlayerState.viewlocked_entNum == cent->nextState.number;
}

uint32_t CG_VehicleRenderFlags(int localClientNum, centity_t *cent)
{
    uint32_t flags = kRenderEntity;
    if (Demo_IsPlaying())
        flags |= Demo_GetLockHighlightFlags(cent);
    return flags | InfraredFlags(localClientNum, cent);
}

// The phase turns 360 degrees in 150 ms, shifted by half a turn so the cycle starts at rest. At 0
// ms theta is -180, the cosine -1 and the offset 0; at 75 ms theta is 0 and the offset -1; at 150
// ms it is back at 0.
float CG_TurretBarrelOffset(int time)
{
    // Worked in double because theta grows by 2400 degrees a second: after an hour it is 8.64
    // million, where a float moves in whole degrees and the recoil would stutter.
    const double theta = static_cast<double>(time) * 0.001 * 360.0 / 0.15 - 180.0;
    return static_cast<float>(-0.5 * (std::cos(theta * 3.14159265358979323846 / 180.0) + 1.0));
}

// CG_BONE_NONE means "not looked up yet", unlike CG_BONE_MISSING, which CG_UpdateTurretPose skips.
// Without this reset a bone once missing would stay missing after a change of model.
void CG_ResetTurretPose(centity_t *cent)
{
    for (int i = 0; i < 6; ++i)
        *TurretBoneSlot(cent->pose.u.turret, i) = CG_BONE_NONE;
}

// Fills the pose's turret block for this frame. Entities of another type are left untouched.
void CG_UpdateTurretPose(DObj *obj, centity_t *cent)
{
    if (cent->nextState.eType != ET_TURRET)
        return;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(cent->pose.localClientNum);
    ClientEntityPoseTurret &turret = cent->pose.u.turret;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    // Being on some turret is not enough: the view must also be locked to this entity.
    turret.playerUsing = (static_cast<uint32_t>(ps.eFlags) & EF_TURRET) && ps.viewlocked_entNum == cent->nextState.number;
    turret.barrelOffset =
        (static_cast<uint32_t>(cent->nextState.lerp.eFlags) & EF_FIRING) ? CG_TurretBarrelOffset(cgameGlob->time) : 0.0f;
    // The local user's gun follows his predicted view angles, so it turns with his view; other
    // guns are blended between the two snapshots.
    if (turret.playerUsing) {
        turret.aimPitch = ps.viewangles[0];
        turret.aimYaw = ps.viewangles[1];
        turret.viewRoll = ps.viewangles[2];
        cent->pose.skinRequest = 0;
        turret.barrelRoll = 0.0f;
    } else {
        const float f = cgameGlob->frameInterpolation;
        const float *from = cent->prevState.u.turret.gunAngles;
        const float *to = cent->nextState.lerp.u.turret.gunAngles;
        turret.aimPitch = LerpAngle(from[0], to[0], f);
        turret.aimYaw = LerpAngle(from[1], to[1], f);
        turret.barrelRoll = LerpAngle(from[2], to[2], f);
    }
    for (int i = 0; i < 6; ++i) {
        uint8_t *slot = TurretBoneSlot(turret, i);
        // A slot marked missing is not searched again, which saves a lookup per frame for models
        // without that bone. Without a DObj the slot keeps its value, so a later frame can still
        // find the bone.
        if (*slot == CG_BONE_MISSING || !obj)
            continue;
        // A name absent from the string table counts as a missing bone, the same as a failed
        // search in the model.
        const unsigned int name = SL_FindString(kTurretBones[i]);
        if (!name || !DObjGetBoneIndex(obj, name, slot))
            *slot = CG_BONE_MISSING;
    }
    turret.pivotOffset = cent->nextState.lerp.u.turret.pivotOffset;
}

// Plays the overheat cue once per overheating. The entity flag remembers that it has played, and
// cooling down clears the flag so the next overheating is heard again.
void CG_TurretOverheat(int localClientNum, DObj *obj, centity_t *cent)
{
    if (!cent->nextState.lerp.u.turret.overheating) {
        cent->flags &= ~CENT_FLAG_TURRET_OVERHEAT;
        return;
    }
    if (cent->flags & CENT_FLAG_TURRET_OVERHEAT)
        return;
    const WeaponDef *weapDef = BG_GetWeaponDef(cent->nextState.weapon);
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (weapDef && cgameGlob) {
        // The player locked to the turret gets the player sound and the view effect, others the
        // world versions.
        const bool user = cgameGlob->predictedPlayerState.viewlocked_entNum == cent->nextState.number;
        const char *sound = user ? weapDef->overheatSoundPlayer : weapDef->overheatSound;
        if (sound && sound[0])
            CG_PlaySoundAliasByName(localClientNum, cent->nextState.number, cent->pose.origin, false, 0, 1.0f, sound);
        const FxEffectDef *fx = user ? weapDef->viewLastShotEjectEffect : weapDef->worldLastShotEjectEffect;
        uint8_t bone = CG_BONE_NONE;
        const unsigned int flash = SL_FindString("tag_flash");
        // A model without the muzzle bone loses the effect but keeps the sound.
        if (fx && obj && flash && DObjGetBoneIndex(obj, flash, &bone))
            CG_PlayBoltedEffectOnBone(localClientNum, fx, cent->nextState.number, bone, cgameGlob->time);
    }
    // Set even when the weapon or the sound was missing, so the cue is not tried again each frame.
    cent->flags |= CENT_FLAG_TURRET_OVERHEAT;
}

// A carried turret names its carrier in otherEntityNum.
bool CG_IsLocalPlayerPlacingTurret(int localClientNum, const centity_t *cent)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob && cent->nextState.eType == ET_TURRET && cent->nextState.otherEntityNum == cgameGlob->clientNum &&
           (cent->nextState.lerp.u.turret.flags & TURRET_FLAG_CARRIED);
}

// The step is the frame's share of the spin time: 50 ms of a 1000 ms spin-up adds 0.05, so a full
// spin-up takes 20 such frames. The clamp catches the last step, where 0.98 would become 1.03.
float CG_MinigunSpinStep(float fraction, bool up, int frametime, int spinUpTime, int spinDownTime)
{
    const float ms = static_cast<float>(frametime);
    // A weapon file's spin time of 0 or less spins up or down at once.
    if (up)
        fraction = spinUpTime > 0 ? fraction + ms / static_cast<float>(spinUpTime) : 1.0f;
    else
        fraction = spinDownTime > 0 ? fraction - ms / static_cast<float>(spinDownTime) : 0.0f;
    return std::clamp(fraction, 0.0f, 1.0f);
}

void CG_UpdateMinigunSpin(centity_t *cent, int localClientNum)
{
    ClientEntityPoseTurret &turret = cent->pose.u.turret;
    // A paused film zeroes the angle but keeps the spin fraction, so the spin goes on from the
    // same speed afterwards.
    if (Demo_IsTimePaused()) {
        turret.spinAngle = 0.0f;
        return;
    }
    const WeaponDef *weapDef = BG_GetWeaponDef(cent->nextState.weapon);
    if (!weapDef || weapDef->fireType != kFireTypeMinigun) {
        turret.spinAngle = 0.0f;
        return;
    }
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const bool up = (static_cast<uint32_t>(cent->nextState.lerp.eFlags2) & EF2_SPINNING) ||
                    (static_cast<uint32_t>(cent->nextState.lerp.eFlags) & EF_FIRING);
    // The sound code gets the fraction from before and after the step, so the old value is saved
    // first.
    const float previous = turret.spinFraction;
    turret.spinFraction = CG_MinigunSpinStep(turret.spinFraction, up, cgameGlob->frametime, weapDef->spinUpTime,
                                             weapDef->spinDownTime);
    turret.spinAngle += weapDef->spinRate * turret.spinFraction;
    CG_UpdateMinigunTurretSounds(localClientNum, cgameGlob, cent, weapDef, previous, turret.spinFraction);
}

// The pose comes first because the later steps and the scene use it. Leaving early for a hidden
// turret also skips the sounds and the spin.
void CG_Turret(int localClientNum, centity_t *cent)
{
    if (CG_IsEntityHidden(cent))
        return;
    const WeaponDef *weapDef = BG_GetWeaponDef(cent->nextState.weapon);
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!weapDef || !cgameGlob)
        return;
    DObj *obj = TurretDObj(localClientNum, cgameGlob, CG_GetLocalClientStatics(localClientNum), cent, weapDef);
    if (!obj)
        return;
    CG_UpdateTurretPose(obj, cent);
    CG_TurretOverheat(localClientNum, obj, cent);
    CG_TurretRotateSound(localClientNum, cent);
    CG_UpdateMinigunSpin(cent, localClientNum);
    // The user who looks through the turret's sight sees the sight, not the turret.
    const bool hidden = CG_IsTurretHiddenFromItsUser(localClientNum, cent);
    if (cent->nextState.lerp.u.turret.flags & TURRET_FLAG_CARRIED)
        TurretPlacementFeedback(localClientNum, cgameGlob, cent, obj);
    // Comes after the updates and the placement test on purpose; past this point are just the
    // drawing and the laser.
    if (hidden)
        return;
    vec3_t lighting;
    // Copied after the placement test, so a turret moved by it is lit where it now stands, and the
    // lift does not alter the pose.
    Vec3Copy(cent->pose.origin, lighting);
    lighting[2] += kTurretLightingHeight;
    uint32_t renderFlags = kRenderEntity;
    if (static_cast<uint32_t>(cent->nextState.lerp.eFlags2) & EF2_FORCE_NO_CULL)
        renderFlags |= kRenderFlag26;
    renderFlags |= InfraredFlags(localClientNum, cent);
    CG_AddEntityDObjToScene(localClientNum, cent, obj, renderFlags, lighting, 0.0f, -1,
                            &cent->scriptLooks.shaderConstants);
    QueueLaserIfShown(cent);
}

// CG_Vehicle asks this when the vehicle is already hidden. Once the earlier snapshot carries
// EF_NODRAW too, the answer turns false and the notify stops.
bool CG_VehicleHiddenNotifyDue(const centity_t *cent)
{
    return !(static_cast<uint32_t>(cent->prevState.eFlags) & EF_NODRAW);
}

void CG_VehicleNotifyPhysicsEvents(int localClientNum, centity_t *cent)
{
    CG_NotifyNitrousVehicleEvents(localClientNum, cent);
}

void CG_Vehicle(int localClientNum, centity_t *cent)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    if (CG_IsEntityHidden(cent)) {
        // The physics vehicle is released before the scripts hear that the vehicle is hidden.
        RemovePhysicsVehicle(cent);
        if (CG_VehicleHiddenNotifyDue(cent))
            NotifyHidden(localClientNum, cent);
        return;
    }
    XModel *model = VehicleModel(localClientNum, cgameGlob, CG_GetLocalClientStatics(localClientNum), cent);
    DObj *obj = CG_UpdateEntityDObj(localClientNum, cent->nextState.number, cent->nextState.eType, model, nullptr);
    if (!obj || !CG_GetVehicleDef(cent))
        return;
    // Runs before the lighting origin is read and the object is added to the scene, which both
    // take the same DObj.
    CG_Vehicle_PreControllers(localClientNum, obj, cent);
    // Other entity types that come through here are drawn but have no vehicle sounds or physics
    // notifies.
    if (cent->nextState.eType == ET_VEHICLE || cent->nextState.eType == ET_HELICOPTER) {
        CG_UpdateVehicleSounds(localClientNum, cent);
        CG_VehicleNotifyPhysicsEvents(localClientNum, cent);
    }
    vec3_t lighting;
    CG_GetLightingOrigin(cent, lighting, obj);
    const float base = cent->vehicle ? cent->vehicle->materialTimeBase : 0.0f;
    // Seconds since the vehicle's own time base: at 5000 ms with a base of 2 the material time is
    // 3.
    const float materialTime = static_cast<float>(cgameGlob->time) * 0.001f - base;
    CG_AddEntityDObjToScene(localClientNum, cent, obj, CG_VehicleRenderFlags(localClientNum, cent), lighting,
                            materialTime, kVehicleTreadModelIndex,
                            &cent->scriptLooks.shaderConstants);
    CG_CompassAddEntity(localClientNum, cent);
    // With several local clients just the primary one runs the triggers, so a split screen does
    // not touch them twice.
    if (Com_LocalClient_IsPrimary(localClientNum)) {
        for (int pass = CG_VehicleTouchTriggerPasses(localClientNum, cent); pass > 0; --pass)
            CG_DoTouchTriggers(cent, localClientNum);
    }
    QueueLaserIfShown(cent);
}

// Gives 0 without client globals, which ends CG_Vehicle's loop before its first pass.
int CG_VehicleTouchTriggerPasses(int localClientNum, const centity_t *cent)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return 0;
    // A rider whose own weapons are off in the vehicle touches nothing himself: the vehicle
    // touches the triggers once more for him.
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    const bool lockedRider =
        ps.viewlocked_entNum == cent->nextState.number && BG_PlayerWeaponsDisabledInVehicle(&ps);
    return lockedRider ? 2 : 1;
}
