/*
 * Works out, each frame, the pose of a vehicle's moving parts: turret, gunners, body, antennas,
 * and rotors or wheels. CG_Vehicle_PreControllers drives it all: it makes sure the entity has a
 * client record, stores the vehicle's axes and origin there, and then runs one step after another
 * on the entity's pose. The steps share that record and pose, so the axes must be set before the
 * turret and antennas read them, and the hidden bones gathered before they are handed to the
 * model. Wheels come from the physics vehicle when there is one, otherwise from ground traces that
 * are cached until the vehicle moves.
 */
#include "cgame/cg_vehicle_pose.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_main.h"
#include "cgame/cg_nitrous_vehicle.h"
#include "cgame/cg_vehicle_sound.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_weapon_minigun.h"
#include "client/cl_debug.h"
#include "clientscript/scr_stringlist.h"
#include "demo/demo.h"
#include "demo/demo_play.h"
#include "qcommon/cm_raycast.h"
#include "qcommon/cm_trace.h"
#include "qcommon/com_print.h"
#include "universal/com_filters.h"
#include "universal/com_quat.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"

namespace {

constexpr int kFireTypeMinigun = 7;
// Used both to gather the geometry near the wheels and to trace against it. The two must match, or
// the trace would look for surfaces that were never gathered.
constexpr int kWheelTraceContents = 529;
constexpr uint8_t kNoBone = CG_BONE_NONE;
constexpr float kPi = 3.14159265f;

// The position in this table is the wheel's slot everywhere else. The middle pair has to stay
// last, because a four-wheeled vehicle uses just the first four entries.
constexpr const char *kWheelTags[CG_VEHICLE_WHEELS] = {
    "tag_wheel_front_left", "tag_wheel_front_right", "tag_wheel_back_left",
    "tag_wheel_back_right", "tag_wheel_middle_left", "tag_wheel_middle_right",
};
constexpr const char *kGunnerBarrelTags[CG_VEHICLE_GUNNERS] = {"tag_gunner_barrel1", "tag_gunner_barrel2",
                                                               "tag_gunner_barrel3", "tag_gunner_barrel4"};
constexpr const char *kGunnerTurretTags[CG_VEHICLE_GUNNERS] = {"tag_gunner_turret1", "tag_gunner_turret2",
                                                               "tag_gunner_turret3", "tag_gunner_turret4"};
// Same order as pose.rotors; the index of one is the index of the other.
constexpr const char *kQuadRotorTags[CG_POSE_ROTORS] = {"tag_rotor_fl_arm", "tag_rotor_fr_arm", "tag_rotor_rl_arm",
                                                        "tag_rotor_rr_arm"};

// A wheel's segment against the geometry the cache's visitor gathered; against the whole world
// when the gathering overflowed.
void WheelTrace(const cg_colgeom_visitor_t &visitor, TraceResults *results, const vec3_t start, const vec3_t end,
                int contentMask)
{
    // An overflowed visitor holds only part of the geometry, and a wheel could fall through what
    // is missing. A box of zero size makes this a plain line trace.
    if (visitor.overflowed) {
        const vec3_t zero = {0.0f, 0.0f, 0.0f};
        CM_BoxTrace(results, start, end, zero, zero, contentMask, nullptr);
        return;
    }
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    params.contentmask = static_cast<uint32_t>(contentMask);
    // The list is borrowed from the visitor, not copied, so the visitor must stay as it is until
    // the cast is done.
    params.prims = visitor.entries;
    params.primCount = visitor.count;
    int hint = 0;
    CM_RayCastPrimsInMap(results, start, end, &params, &hint, CM_GetClipMap());
}

// The bone of a named tag, CG_BONE_NONE without an instance, a name or the bone.
uint8_t LookupBone(DObj *obj, const char *tag)
{
    // A null or empty tag becomes name 0, which the next test treats as not found.
    const unsigned int name = tag && tag[0] ? SL_FindString(tag) : 0;
    uint8_t index = CG_BONE_NONE;
    if (!obj || !name || !DObjGetBoneIndex(obj, name, &index))
        return CG_BONE_NONE;
    return index;
}

uint8_t LookupBoneById(DObj *obj, unsigned int name)
{
    // Name 0 stands for a bone the definition does not set, as with unused extra wheels.
    if (!name)
        return CG_BONE_NONE;
    return LookupBone(obj, SL_ConvertToString(name));
}

void HideBone(ClientEntityPoseVehicle &pose, uint8_t bone)
{
    // Bits count from the top of each word. Bone 37 is in word 1 (37 >> 5) at place 5 (37 & 31),
    // so the mask is 0x80000000 >> 5 = 0x04000000. The test above keeps an index past the last
    // word from writing outside the array.
    if (bone < CG_POSE_HIDDEN_WORDS * 32)
        pose.hidden[bone >> 5] |= 0x80000000u >> (bone & 31);
}

int16_t LerpShortAngle(int16_t from, int16_t to, float f)
{
    // Goes through degrees so that LerpAngle can take the short way round: halfway from 350 to 10
    // is 0, where averaging the raw numbers would give 180.
    return CG_AngleToShort(LerpAngle(CG_ShortToAngle(from), CG_ShortToAngle(to), f));
}

bool LocalPlayerViewsFrom(const CgameGlobals *cgameGlob, const centity_t *cent)
{
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    // True for any seat, not only the driver's; callers that need the driver check vehiclePos too.
    return (static_cast<uint32_t>(ps.eFlags) & EF_VEHICLE) && ps.viewlocked_entNum == cent->nextState.number;
}

// The turret's yaw between the snapshots, relative to the body's present yaw.
float InterpolatedTurretYaw(const CgameGlobals *cgameGlob, const centity_t *cent, const VehicleDef *def)
{
    // A vehicle that can drive on walls keeps its turret straight ahead.
    if (def->nitrousVehParams.driveOnWalls)
        return 0.0f;
    const float f = cgameGlob->frameInterpolation;
    // gunYaw is relative to the body, so the body's yaw in the same snapshot is added and the
    // blend is done in world yaw. With a gun yaw of 10 on a body turning from 90 to 100, the
    // halfway world yaw is 105; less the present body yaw of 95, the turret stays at 10.
    const float from = CG_ShortToAngle(cent->prevState.u.vehicle.gunYaw) + cent->prevState.apos.trBase[1];
    const float to = CG_ShortToAngle(cent->nextState.lerp.u.vehicle.gunYaw) + cent->nextState.lerp.apos.trBase[1];
    return AngleNormalize180(LerpAngle(from, to, f) - cent->pose.angles[1]);
}

// The view angles as the vehicle's frame sees them.
void ViewInVehicleFrame(const ClientVehicle *veh, const vec3_t viewAngles, vec3_t out)
{
    // Only the forward direction is carried over, so the roll of the view is lost; the caller uses
    // just pitch and yaw.
    vec3_t forward, local;
    AnglesToVectors(viewAngles, forward, nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
        local[i] = Vec3Dot(forward, veh->axis[i]);
    Vec3ToAngles(local, out);
}

// Step 4: the turret and gunners of the vehicle the local player rides; true when the turret
// follows the view.
bool UpdateTurretAndGunners(int localClientNum, const CgameGlobals *cgameGlob, centity_t *cent, const VehicleDef *def,
                            DObj *obj, int *localGunner)
{
    ClientEntityPoseVehicle &pose = cent->pose.u.vehicle;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    *localGunner = -1;
    // Nobody local is aboard, so the snapshots decide. Only the yaw is set here; returning false
    // tells CG_Vehicle_PreControllers to blend the pitch.
    if (!LocalPlayerViewsFrom(cgameGlob, cent)) {
        pose.turretYaw = CG_AngleToShort(InterpolatedTurretYaw(cgameGlob, cent, def));
        return false;
    }
    vec3_t local;
    ViewInVehicleFrame(cent->vehicle, ps.viewangles, local);
    // A seat past the definition's gunners has no turret of its own here.
    if (ps.vehiclePos >= 1 && ps.vehiclePos <= CG_VEHICLE_GUNNERS && ps.vehiclePos <= def->numberOfGunners) {
        // Position 0 is the driver, so position 1 is gunner 0.
        const int gunner = ps.vehiclePos - 1;
        const uint8_t turret = LookupBone(obj, kGunnerTurretTags[gunner]);
        if (turret != CG_BONE_NONE) {
            // The turret bone's own angles in the model, turned by the gunner's view (which a
            // seat keeps relative to it), as the server aims it.
            DObjAnimMat base;
            DObjGetBasePoseMatrix(obj, turret, &base);
            vec3_t axis[3], rest;
            UnnormalizedQuatToAxis(base.quat, axis);
            AxisToAngles(axis, rest);
            const int16_t pitch = CG_AngleToShort(rest[0] + ps.viewangles[0]);
            const int16_t yaw = CG_AngleToShort(rest[1] + ps.viewangles[1]);
            // Both the present and the previous angles are set, so the player's own gun does not
            // trail behind his view.
            pose.gunnerAngles[gunner][0] = pose.prevGunnerAngles[gunner][0] = pitch;
            pose.gunnerAngles[gunner][1] = pose.prevGunnerAngles[gunner][1] = yaw;
            *localGunner = gunner;
        } else {
            Com_Printf(CON_CHANNEL_CLIENT, "Could not find barrel for gunner: %d\n", gunner);
        }
        // The driver's turret still turns under a gunner, and it is not his to aim.
        pose.turretYaw = CG_AngleToShort(InterpolatedTurretYaw(cgameGlob, cent, def));
        return false;
    }
    if (CG_VehicleTurretFollowsView(&ps, cent, def)) {
        // Taken from the view itself and not the snapshots, so the turret answers in the same
        // frame.
        pose.turretPitch = CG_AngleToShort(local[0]);
        pose.turretYaw = CG_AngleToShort(local[1]);
        // The turret moved with the view after this frame's bones may have been worked out.
        if (obj) {
            // Throws away the bones already computed, so that they are worked out again with the
            // new angles. The lock is held while this is done.
            DObjLock(obj);
            DObjSkelClear(obj);
            DObjUnlock(obj);
        }
        return true;
    }
    pose.turretYaw = CG_AngleToShort(InterpolatedTurretYaw(cgameGlob, cent, def));
    (void)localClientNum;
    return false;
}

// Step 5: throttle, body roll, steering and the wheels' spin.
void UpdateBody(const CgameGlobals *cgameGlob, centity_t *cent, const VehicleDef *def, float speed)
{
    ClientEntityPoseVehicle &pose = cent->pose.u.vehicle;
    // With a physics vehicle the body and wheel motion is not taken from the entity state, so
    // these four are zeroed.
    if (cent->nitrousVeh) {
        pose.throttle = pose.bodyRoll = pose.steerYaw = pose.wheelSpin = 0;
        return;
    }
    const float f = cgameGlob->frameInterpolation;
    const LerpEntityStateVehicle &from = cent->prevState.u.vehicle;
    const LerpEntityStateVehicle &to = cent->nextState.lerp.u.vehicle;
    // Applies only while the local player rides this vehicle; other viewers still get the throttle
    // from the snapshots.
    const bool jolted = def->joltVehicle && !def->joltVehicleDriver && LocalPlayerViewsFrom(cgameGlob, cent);
    if (def->isNitrous || jolted)
        pose.throttle = 0;
    else
        pose.throttle = LerpShortAngle(from.throttle, to.throttle, f);
    pose.bodyRoll = CG_AngleToShort(Lerp(from.bodyRoll, to.bodyRoll, f));
    // The state's steering is a fraction that 45 turns into degrees: halfway between 0 and 1 gives
    // 22.5.
    pose.steerYaw = CG_AngleToShort(((1.0f - f) * from.steerYaw + f * to.steerYaw) * 45.0f);
    if (def->wheelRotRate != 0.0f) {
        // Spin is added up from frame to frame. At 50 ms, a rate of 2 and a speed of 100, the
        // wheel turns 0.05 * 2 * 100 = 10 degrees; driving backwards makes the step negative.
        const float step = static_cast<float>(cgameGlob->frametime) * 0.001f * def->wheelRotRate * speed;
        pose.wheelSpin = CG_AngleToShort(CG_ShortToAngle(pose.wheelSpin) + step);
    } else {
        pose.wheelSpin = 0;
    }
}

void UpdateOtherGunners(const CgameGlobals *cgameGlob, centity_t *cent, int localGunner)
{
    ClientEntityPoseVehicle &pose = cent->pose.u.vehicle;
    const float f = cgameGlob->frameInterpolation;
    for (int gunner = 0; gunner < CG_VEHICLE_GUNNERS; ++gunner) {
        // The local gunner's angles were already set from his view, and snapshot values would
        // overwrite them. With localGunner at -1 no gunner is skipped.
        if (gunner == localGunner)
            continue;
        const LerpEntityStateVehicleGunnerAngles &from = cent->prevState.u.vehicle.gunnerAngles[gunner];
        const LerpEntityStateVehicleGunnerAngles &to = cent->nextState.lerp.u.vehicle.gunnerAngles[gunner];
        // The old angles must be saved before the next lines replace them.
        pose.prevGunnerAngles[gunner][0] = pose.gunnerAngles[gunner][0];
        pose.prevGunnerAngles[gunner][1] = pose.gunnerAngles[gunner][1];
        pose.gunnerAngles[gunner][0] = LerpShortAngle(from.pitch, to.pitch, f);
        pose.gunnerAngles[gunner][1] = LerpShortAngle(from.yaw, to.yaw, f);
    }
}

void LookupFixedBones(DObj *obj, ClientEntityPoseVehicle &pose, const VehicleDef *def)
{
    pose.bones[CG_VB_BARREL_RECOIL] = CG_BONE_NONE;
    pose.bones[CG_VB_BODY] = LookupBone(obj, "tag_body");
    pose.bones[CG_VB_TURRET] = LookupBone(obj, "tag_turret");
    pose.bones[CG_VB_BARREL] = LookupBone(obj, "tag_barrel");
    // Helicopters get no player bone here.
    pose.bones[CG_VB_PLAYER] = def->type != VEH_TYPE_HELICOPTER ? LookupBone(obj, "tag_player") : kNoBone;
    // The count comes from the vehicle file, so it is held between 0 and 4. With two gunners,
    // slots 2 and 3 get no bone even if the model has the tags.
    const int gunners = std::clamp(static_cast<int>(def->numberOfGunners), 0, static_cast<int>(CG_VEHICLE_GUNNERS));
    for (int i = 0; i < CG_VEHICLE_GUNNERS; ++i) {
        pose.bones[CG_VB_GUNNER_BARREL0 + i] = i < gunners ? LookupBone(obj, kGunnerBarrelTags[i]) : kNoBone;
        pose.bones[CG_VB_GUNNER_TURRET0 + i] = i < gunners ? LookupBone(obj, kGunnerTurretTags[i]) : kNoBone;
    }
}

void UpdateMinigun(const CgameGlobals *cgameGlob, const centity_t *cent, const VehicleDef *def, DObj *obj,
                   ClientEntityPoseVehicle &pose)
{
    // Cleared up front, so the slot stays empty when demo time is paused or nobody mans a minigun.
    pose.bones[CG_VB_MINIGUN] = CG_BONE_NONE;
    if (Demo_IsTimePaused())
        return;
    for (int client = 0; client < CG_MAX_CLIENTS; ++client) {
        const cg_client_info_t &ci = cgameGlob->clientinfo[client];
        const int seat = ci.attachedVehSeat;
        // Seat 0 is the driver, so only seats 1 to 4 can hold a gunner's weapon.
        if (!ci.infoValid || ci.attachedVehEntNum != cent->nextState.number || seat < 1 || seat > CG_VEHICLE_GUNNERS)
            continue;
        // Seat 1 uses gunner weapon 0. An empty seat has index 0, and the check after this drops
        // it unless that index names a minigun.
        const WeaponDef *weapon = BG_GetKnownWeaponDef(BG_MakeWeapon(def->gunnerWeaponIndex[seat - 1]));
        if (!weapon || weapon->fireType != kFireTypeMinigun)
            continue;
        pose.bones[CG_VB_MINIGUN] = LookupBone(obj, "tag_minigun_right_barrel");
        // The spin belongs to the client who mans the gun, not to the vehicle; without a spin
        // record the barrel rests at 0.
        const CgWeaponSpin *spin = CG_GetWeaponSpin(cgameGlob->localClientNum, client);
        pose.minigunAngle = CG_AngleToShort(spin ? spin->barrelAngle : 0.0f);
        // There is one minigun slot in the pose, so the first matching gunner, in client order, is
        // the one used.
        return;
    }
}

void UpdateAntennas(const CgameGlobals *cgameGlob, centity_t *cent, const VehicleDef *def, DObj *obj,
                    ClientEntityPoseVehicle &pose)
{
    ClientVehicle *veh = cent->vehicle;
    pose.bones[CG_VB_ANTENNA0] = pose.bones[CG_VB_ANTENNA0 + 1] = CG_BONE_NONE;
    // InitAntennas leaves zeros when the first antenna's tag is missing. This one test covers both
    // antennas, so the second does not move without the first.
    if (veh->antennaBase[0][0] == 0.0f)
        return;
    // A long frame is cut to a tenth of a second: a 500 ms hitch steps the spring by 0.1, which
    // keeps it from being flung far out.
    const float dt = std::min(static_cast<float>(cgameGlob->frametime) * 0.001f, 0.1f);
    for (int i = 0; i < CG_VEHICLE_ANTENNAS; ++i) {
        const uint8_t bone = LookupBone(obj, i == 0 ? "tag_antenna1" : "tag_antenna2");
        if (bone == CG_BONE_NONE)
            continue;
        pose.bones[CG_VB_ANTENNA0 + i] = bone;
        vec3_t base;
        // Carries the base from the vehicle's frame to the world: the origin plus each local
        // coordinate along its axis.
        Vec3Copy(veh->origin, base);
        for (int k = 0; k < 3; ++k)
            Vec3Mad(base, veh->antennaBase[i][k], veh->axis[k], base);
        // At rest the antenna stands along the vehicle's up axis.
        CG_VehicleAntennaStep(base, veh->axis[2], def->antenna[i], dt, veh->antennaPos[i], veh->antennaVel[i]);
        vec3_t dir, local, angles;
        Vec3Sub(veh->antennaPos[i], base, dir);
        // The tip's direction is turned back into the vehicle's frame, since the bone is turned
        // relative to the body.
        for (int k = 0; k < 3; ++k)
            local[k] = Vec3Dot(dir, veh->axis[k]);
        Vec3ToAngles(local, angles);
        const float pitch = -AngleNormalize180(angles[0]);
        float roll = AngleNormalize180(angles[2]) - 180.0f;
        // When angles[2] is 0 the line above gives a roll of -180. That is kept if the antenna
        // leans straight back, with a yaw near 180; otherwise it is brought back to 0.
        if (angles[1] < 179.0f || angles[1] > 181.0f)
            roll = roll < 0.0f ? roll + 180.0f : 180.0f - roll;
        pose.antennaAngles[i][0] = CG_AngleToShort(pitch);
        pose.antennaAngles[i][1] = CG_AngleToShort(roll);
        if (CG_DvarInt("g_vehicleDebug", 0)) {
            const float color[4] = {1.0f, 1.0f, 0.0f, 1.0f};
            CL_AddDebugStar(base, color, 0);
            CL_AddDebugStar(veh->antennaPos[i], color, 0);
            CL_AddDebugLine(base, veh->antennaPos[i], color, 0, 0);
        }
    }
}

void UpdateRotors(const CgameGlobals *cgameGlob, centity_t *cent, const VehicleDef *def, DObj *obj,
                  ClientEntityPoseVehicle &pose)
{
    ClientVehicle *veh = cent->vehicle;
    const float target = CG_VehicleTargetRotorSpeed(cent->nextState.lerp.u.vehicle.targetRotorSpeed);
    // The flag marks the first update of this record, when each rotor in use starts at its target
    // speed. Without it, a helicopter that comes into view in mid-air would spin up from a
    // standstill.
    const bool first = !(veh->flags & CG_VEH_FLAG_ROTORS_SET);
    veh->flags |= CG_VEH_FLAG_ROTORS_SET;
    // A quad rotor uses all the slots, other helicopters just two: main and tail.
    const int count = def->vehHelicopterQuadRotor ? CG_POSE_ROTORS : 2;
    for (int i = 0; i < CG_POSE_ROTORS; ++i) {
        CgPoseRotor &rotor = pose.rotors[i];
        if (i >= count) {
            rotor.bone = CG_BONE_NONE;
            continue;
        }
        if (first)
            rotor.speed = target;
        CG_VehicleRotorStep(&rotor, target, cgameGlob->frametime);
        rotor.bone = LookupBone(obj, def->vehHelicopterQuadRotor ? kQuadRotorTags[i]
                                                                 : (i == 0 ? "tag_main_rotor" : "tag_tail_rotor"));
    }
    // Only the main and tail rotors have a blurred and a still version to swap between.
    if (!def->vehHelicopterQuadRotor) {
        const char *blur[2] = {"tag_main_rotor_blur", "tag_tail_rotor_blur"};
        const char *still[2] = {"tag_main_rotor_static", "tag_tail_rotor_static"};
        for (int i = 0; i < 2; ++i) {
            const float speed = pose.rotors[i].speed;
            const uint8_t blurBone = LookupBone(obj, blur[i]);
            const uint8_t staticBone = LookupBone(obj, still[i]);
            pose.rotors[i].blur = speed >= 0.5f * CG_ROTOR_MAX_SPEED;
            // The blurred blades are hidden below half the top speed and the still ones above 55
            // percent, so both show in the band between. Speed has to be stepped before this test.
            if (blurBone != CG_BONE_NONE && speed < 0.5f * CG_ROTOR_MAX_SPEED)
                HideBone(pose, blurBone);
            if (staticBone != CG_BONE_NONE && speed > 0.55f * CG_ROTOR_MAX_SPEED)
                HideBone(pose, staticBone);
        }
    }
    // A helicopter skips UpdateWheels, so its wheel slots are emptied here.
    for (int i = 0; i < CG_VEHICLE_WHEELS; ++i)
        pose.bones[CG_VB_WHEEL0 + i] = CG_BONE_NONE;
}

// Says how many slots, from 0 up, the wheel code fills. A type that gives 0 has no wheel cache
// made and no wheel traced.
int WheelCount(int type)
{
    switch (type) {
    case VEH_TYPE_4_WHEEL:
    case VEH_TYPE_BOAT: return 4;
    case VEH_TYPE_MOTORCYCLE: return 2;
    case VEH_TYPE_TANK: return 6;
    default: return 0;
    }
}

// The wheel bones of a physics vehicle follow its physics wheels: each wheel's height its
// suspension (a motorcycle's front and back wheels the mean of their pair's), smoothed unless the
// vehicle is simulated here and never below the definition's minimum, its steering and, for the
// front wheels of all but boats, its spin.
void PhysicsWheels(int localClientNum, centity_t *cent, const VehicleDef *def, DObj *obj, ClientEntityPoseVehicle &pose,
                   int count)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ClientVehicle *veh = cent->vehicle;
    const bool motorcycle = def->type == VEH_TYPE_MOTORCYCLE;
    const bool local = CG_NitrousVehicleLocalControl(cgameGlob, cent);
    // The share of the gap closed this frame: a 16 ms frame gives 0.48, and from about 34 ms on it
    // is 1, so the wheel reaches its target without passing it.
    const float blend = std::clamp(static_cast<float>(cgameGlob->frametime) * 0.001f * 30.0f, 0.0f, 1.0f);
    const float lowest = def->nitrousVehParams.suspMinHeight;
    for (int i = 0; i < count; ++i) {
        const char *tag = motorcycle ? (i == 0 ? "tag_wheel_front" : "tag_wheel_back") : kWheelTags[i];
        const uint8_t bone = LookupBone(obj, tag);
        CgNitrousWheel wheel{};
        // A motorcycle has two wheel bones but four physics wheels: bone 0 reads wheels 0 and 1,
        // bone 1 reads wheels 2 and 3. If either lookup fails, the slot keeps the CG_BONE_NONE
        // that UpdateWheels gave it.
        if (bone == CG_BONE_NONE || !CG_NitrousVehicleWheel(cent, motorcycle ? 2 * i : i, &wheel))
            continue;
        float target = wheel.suspension;
        CgNitrousWheel pair{};
        // Without the second wheel of the pair, the first one's height stands alone.
        if (motorcycle && CG_NitrousVehicleWheel(cent, 2 * i + 1, &pair))
            target = (target + pair.suspension) * 0.5f;
        float height = local ? target : pose.wheelHeight[i] + (target - pose.wheelHeight[i]) * blend;
        // The smoothing starts from last frame's height, so a single bad value would otherwise
        // stay in the pose for good.
        if (!std::isfinite(height))
            height = target;
        pose.bones[CG_VB_WHEEL0 + i] = bone;
        pose.wheelHeight[i] = std::isfinite(lowest) ? std::max(height, lowest) : height;
        veh->physicsWheelSteer[i] = wheel.steer;
        veh->physicsWheelSpin[i] = i < 2 && def->type != VEH_TYPE_BOAT ? wheel.spin : 0.0f;
    }
    if (motorcycle) {
        pose.bones[CG_VB_STEERING_WHEEL] = LookupBone(obj, "tag_steering_wheel");
        // The handlebars turn only on the motorcycle that the local player drives.
        if (!CG_IsLocalPlayerDrivingVehicle(cent))
            pose.steerYaw = 0;
    }
}

void UpdateWheels(int localClientNum, centity_t *cent, const VehicleDef *def, DObj *obj, ClientEntityPoseVehicle &pose)
{
    const int count = WheelCount(def->type);
    // Has to come before the trace below, which works in this cache.
    CG_VehicleInitCollisionCache(cent, count > 0);
    const uint16_t extra[4] = {def->extraWheelLeft1, def->extraWheelRight1, def->extraWheelLeft2, def->extraWheelRight2};
    for (int i = 0; i < 4; ++i)
        pose.bones[CG_VB_EXTRA_WHEEL0 + i] = LookupBoneById(obj, extra[i]);
    // Emptied before the early returns below, so a vehicle that is not traced this frame keeps no
    // old wheel bones.
    for (int i = 0; i < CG_VEHICLE_WHEELS; ++i)
        pose.bones[CG_VB_WHEEL0 + i] = CG_BONE_NONE;
    ClientVehicle *veh = cent->vehicle;
    // The physics wheels are tried first. The traces further down are for vehicles without a
    // physics vehicle; when neither applies, the wheel bones stay empty.
    if (cent->pose.skinRequest == 2 && CG_NitrousVehicleWheelSurfaces(cent)) {
        PhysicsWheels(localClientNum, cent, def, obj, pose, count);
        return;
    }
    if (cent->pose.skinRequest != 2 || !veh->vehicle_cache || cent->nitrousVeh)
        return;
    vec3_t tagPos[CG_VEHICLE_WHEELS] = {};
    // Starts all false, so slots past the vehicle's wheel count are treated like missing wheels.
    bool present[CG_VEHICLE_WHEELS] = {};
    for (int i = 0; i < count; ++i) {
        const char *tag = def->type == VEH_TYPE_MOTORCYCLE ? (i == 0 ? "tag_wheel_front" : "tag_wheel_back") : kWheelTags[i];
        const uint8_t bone = LookupBone(obj, tag);
        if (bone == CG_BONE_NONE)
            continue;
        pose.bones[CG_VB_WHEEL0 + i] = bone;
        vec3_t axis[3];
        const unsigned int name = SL_FindString(tag);
        // A wheel is traced only if its tag has a world position; the bone slot above stays set
        // either way.
        present[i] = name && CG_DObjGetWorldTagMatrix(&cent->pose, obj, name, axis, tagPos[i]);
    }
    // May return without tracing when the vehicle has not moved. The cache then still holds the
    // last results, so the copy below is right in both cases.
    CG_VehicleTraceWheels(veh->vehicle_cache, cent->pose, tagPos, present, cent->nextState.number);
    for (int i = 0; i < CG_VEHICLE_WHEELS; ++i) {
        pose.wheelHeight[i] = veh->vehicle_cache->height[i];
        veh->wheelSurface[i] = veh->vehicle_cache->surface[i];
        const int surface = veh->wheelSurface[i];
        // An unknown surface, including the -1 of a new cache, becomes type 0, because the field
        // is an unsigned byte.
        veh->wheels.surfaceType[i] = static_cast<uint8_t>(surface > 0 && surface < SURF_TYPE_COUNT ? surface : 0);
        // Without a physics vehicle a wheel touches the ground its trace reached.
        veh->wheels.contactFlags[i] = veh->vehicle_cache->height[i] < 1.0f ? 1 : 0;
    }
    (void)localClientNum;
}

} // namespace

float CG_VehicleTargetRotorSpeed(uint8_t target)
{
    // Spreads the byte over the speed range: 0 is a stopped rotor, 51 a fifth of the top speed and
    // 255 the full speed.
    return static_cast<float>(target) / 255.0f * CG_ROTOR_MAX_SPEED;
}

void CG_VehicleRotorStep(CgPoseRotor *rotor, float target, int frametime)
{
    const float seconds = static_cast<float>(frametime) * 0.001f;
    // The present speed picks the rate, for speeding up and slowing down alike. In 100 ms a rotor
    // at 400 changes by 5, one at 600 by 20.
    const float rate = seconds * (rotor->speed < 500.0f ? 50.0f : 200.0f);
    if (rotor->speed < target)
        rotor->speed = std::min(rotor->speed + rate, target);
    else
        rotor->speed = std::max(rotor->speed - rate, target);
    rotor->speed = std::clamp(rotor->speed, 0.0f, CG_ROTOR_MAX_SPEED);
    // Uses the speed just stepped, and wraps the angle so that it does not grow without end.
    rotor->angle = AngleNormalize360(rotor->angle + seconds * rotor->speed);
}

float CG_VehicleJoltBounce(int t)
{
    // The bounce lasts 1500 ms; before and after that the offset is 0.
    if (t < 0 || t >= 1500)
        return 0.0f;
    // A quick rise for 250 ms, then an even fall. The fourth root makes the start steep: after 16
    // ms u is already about 0.5.
    const float u = t < 250 ? std::pow(static_cast<float>(t) / 250.0f, 0.25f)
                            : 1.0f - static_cast<float>(t - 250) / (1500.0f - 250.0f);
    // Eases u into a height from 0 to 24. At 0 ms the sine is -1 and the height 0; at 250 ms u is
    // 1 and the height 24; at 875 ms u is 0.5 and the height 12.
    return (std::sin(std::clamp(u, 0.0f, 1.0f) * kPi - kPi * 0.5f) + 1.0f) * 0.5f * 24.0f;
}

void CG_VehicleAntennaStep(const vec3_t base, const vec3_t restDir, const VehicleAntenna &antenna, float dt,
                           float *tip, float *velocity)
{
    vec3_t rest, old, accel;
    // The starting tip is kept because tip is overwritten below, while the velocity at the end
    // needs both.
    Vec3Copy(tip, old);
    Vec3Mad(base, antenna.length, restDir, rest);
    for (int i = 0; i < 3; ++i)
        accel[i] = (rest[i] - old[i]) * antenna.springK * dt + velocity[i];
    // Gravity pulls along the world's z, not the vehicle's up axis, so an antenna sags on a tilted
    // vehicle.
    accel[2] -= antenna.gravity * dt;
    for (int i = 0; i < 3; ++i)
        tip[i] = old[i] + accel[i] * (1.0f - antenna.damp) * dt;
    vec3_t dir;
    Vec3Sub(tip, base, dir);
    // The antenna bends but does not stretch, so the tip is put back at its fixed length from the
    // base. A tip right on the base has no direction and goes to the rest point.
    if (Vec3Normalize(dir) > 0.0f)
        Vec3Mad(base, antenna.length, dir, tip);
    else
        Vec3Copy(rest, tip);
    // Measured from the movement really made, after the length was corrected. For a step of a
    // millisecond or less the old velocity stays, which avoids dividing by almost zero.
    if (dt > 0.001f) {
        for (int i = 0; i < 3; ++i)
            velocity[i] = (tip[i] - old[i]) / dt;
    }
    // Values from a vehicle file that blow the spring up leave the antenna at rest.
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(tip[i]) || !std::isfinite(velocity[i])) {
            Vec3Copy(rest, tip);
            Vec3Clear(velocity);
            return;
        }
    }
}

// Fills the cache with a height and surface for each wheel slot, and returns false if the cached
// ones still hold. A height is the fraction of the wheel's segment above the ground that was hit.
bool CG_VehicleTraceWheels(CgVehicleWheelCache *cache, const ClientEntityPose &pose, const vec3_t tagPos[6],
                           const bool present[6], int)
{
    // Looks at the vehicle's pose alone, so a parked vehicle does no traces, and a change in the
    // ground beneath it is not noticed until it moves.
    if (VecNCompareEpsilon(cache->origin, pose.origin, 0.001f, 3) && VecNCompareEpsilon(cache->angles, pose.angles, 0.001f, 3))
        return false;
    vec3_t axis[3];
    AnglesToAxis(pose.angles, axis);
    cache->count = 0;
    // Each present wheel's segment, from above the tag to below it; the visitor gathers what lies
    // around all of them once, and keeps it while the vehicle stays inside that box.
    vec3_t starts[CG_VEHICLE_WHEELS], ends[CG_VEHICLE_WHEELS];
    // An inside-out box: the first point added replaces both ends.
    Vec3Set(cache->mins, 1e38f, 1e38f, 1e38f);
    Vec3Set(cache->maxs, -1e38f, -1e38f, -1e38f);
    for (int i = 0; i < CG_VEHICLE_WHEELS; ++i) {
        if (!present[i])
            continue;
        // The segment follows the vehicle's own up axis and is 55 units long, 40 above the tag and
        // 15 below. Ground level with the tag is hit at 40 / 55, a height of about 0.73.
        Vec3Mad(tagPos[i], 40.0f, axis[2], starts[i]);
        Vec3Mad(tagPos[i], -15.0f, axis[2], ends[i]);
        for (int k = 0; k < 3; ++k) {
            cache->mins[k] = std::min({cache->mins[k], starts[i][k], ends[i][k]});
            cache->maxs[k] = std::max({cache->maxs[k], starts[i][k], ends[i][k]});
        }
    }
    // With no wheel present the box is still inside out, and nothing is gathered.
    if (cache->mins[0] <= cache->maxs[0]) {
        const vec3_t margin = {30.0f, 30.0f, 30.0f};
        cache->visitor.update_box(cache->mins, cache->maxs, kWheelTraceContents, margin);
    }
    for (int i = 0; i < CG_VEHICLE_WHEELS; ++i) {
        if (!present[i]) {
            // A missing wheel reads as one that hit nothing, so UpdateWheels gives it no ground
            // contact.
            cache->height[i] = 1.0f;
            cache->surface[i] = 0;
            continue;
        }
        const float *start = starts[i];
        const float *end = ends[i];
        TraceResults trace{};
        // Set before the trace, so a result that is left untouched counts as a miss.
        trace.fraction = 1.0f;
        WheelTrace(cache->visitor, &trace, start, end, kWheelTraceContents);
        if (trace.fraction < 1.0f) {
            cache->height[i] = trace.fraction;
            // The surface type is six bits wide, from bit 20 of the flags: 0x00500000 gives 5.
            cache->surface[i] = (trace.sflags >> 20) & 0x3F;
        } else {
            cache->height[i] = 1.0f;
            cache->surface[i] = 0;
        }
        // Counts the wheels traced, whether or not they hit ground.
        ++cache->count;
    }
    // Remembered last, as the pose these results belong to; the next call compares against it.
    Vec3Copy(pose.origin, cache->origin);
    Vec3Copy(pose.angles, cache->angles);
    return true;
}

void CG_Vehicle_PreControllers(int localClientNum, DObj *obj, centity_t *cent)
{
    const PixNamedEventScope event("CG_Vehicle_PreControllers");
    const VehicleDef *def = CG_GetVehicleDef(cent);
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!def || !cgameGlob)
        return;
    // The record is made on first use. The steps below read it without a check, so this has to
    // come before them.
    ClientVehicle *veh = cent->vehicle ? cent->vehicle : CG_AllocClientVehicle(localClientNum, cent, obj);
    // Refreshed first each frame: the forward speed, the view in the vehicle's frame and the
    // antennas all work from these axes.
    AnglesToAxis(cent->pose.angles, veh->axis);
    Vec3Copy(cent->pose.origin, veh->origin);
    const float speed = CG_NitrousVehicleForwardSpeed(cent, veh->axis[0]);
    CG_VehicleUpdateTreadDistance(cent, cgameGlob->frametime, speed);
    CG_VehicleTurretSounds(cent, localClientNum);

    ClientEntityPoseVehicle &pose = cent->pose.u.vehicle;
    // Cleared before the rotor step and the driver's tag add this frame's bones, or a bone once
    // hidden would stay in the list.
    std::memset(pose.hidden, 0, sizeof(pose.hidden));
    int localGunner = -1;
    const bool turretDone = UpdateTurretAndGunners(localClientNum, cgameGlob, cent, def, obj, &localGunner);
    UpdateBody(cgameGlob, cent, def, speed);
    // When the turret follows the view its pitch is already set, and the snapshot's value would
    // pull it back.
    if (!turretDone)
        pose.turretPitch = LerpShortAngle(cent->prevState.u.vehicle.gunPitch, cent->nextState.lerp.u.vehicle.gunPitch,
                                          cgameGlob->frameInterpolation);
    // A start time of 0 means never jolted. Without the test, each vehicle would bounce during the
    // first 1500 ms of game time.
    pose.bounce = veh->joltStartTime ? CG_VehicleJoltBounce(cgameGlob->time - veh->joltStartTime) : 0.0f;
    UpdateOtherGunners(cgameGlob, cent, localGunner);
    LookupFixedBones(obj, pose, def);
    UpdateMinigun(cgameGlob, cent, def, obj, pose);
    {
        const PixNamedEventScope antennaEvent("CG_Vehicle_UpdateAntennas");
        UpdateAntennas(cgameGlob, cent, def, obj, pose);
    }
    // The two steps exclude each other: rotors for helicopters, wheels for the rest. Each empties
    // the wheel slots it does not fill.
    if (def->type == VEH_TYPE_HELICOPTER)
        UpdateRotors(cgameGlob, cent, def, obj, pose);
    else
        UpdateWheels(localClientNum, cent, def, obj, pose);
    const cg_client_info_t &self = cgameGlob->clientinfo[cgameGlob->clientNum % CG_MAX_CLIENTS];
    // Hides a part of the vehicle from its own driver only, for instance one that would block his
    // view. In a demo it stays visible.
    if (def->driverHideTag1 && self.attachedVehEntNum == cent->nextState.number && self.attachedVehSeat == 0 &&
        !Demo_IsPlaying())
        HideBone(pose, LookupBoneById(obj, def->driverHideTag1));
    if (obj) {
        uint32_t bits[DOBJ_PART_BITS_WORDS];
        DObjGetHidePartBits(obj, bits);
        // Added to the bits the model already has, so parts hidden elsewhere stay hidden. This has
        // to follow the rotor step and the driver's tag, which fill pose.hidden.
        for (int i = 0; i < CG_POSE_HIDDEN_WORDS && i < DOBJ_PART_BITS_WORDS; ++i)
            bits[i] |= pose.hidden[i];
        DObjSetHidePartBits(obj, bits);
    }
    CG_VehicleDebugInfo(cent, obj);
    // Does its work only when the record asks for it, usually once after the record is made or the
    // pose reset.
    CG_VehicleInitBarrelTags(localClientNum, cent, obj);
}

bool CG_GetVehicleWheelBoneIndex(int localClientNum, centity_t *cent, int wheelIndex, int *boneIndex)
{
    if (wheelIndex < 0 || wheelIndex >= CG_VEHICLE_WHEELS)
        return false;
    DObj *obj = CG_GetEntityDObj(localClientNum, cent->nextState.number);
    const uint8_t bone = LookupBone(obj, kWheelTags[wheelIndex]);
    // The lookup also refreshes the wheel's slot in the pose, even with CG_BONE_NONE. In that case
    // boneIndex is left as it was.
    cent->pose.u.vehicle.bones[CG_VB_WHEEL0 + wheelIndex] = bone;
    if (bone == CG_BONE_NONE)
        return false;
    *boneIndex = bone;
    return true;
}

bool CG_GetVehicleBoneBasePosition(int localClientNum, const centity_t *cent, int boneIndex, vec3_t pos)
{
    // Cleared first, so a caller that ignores the result gets the model's origin and not garbage.
    Vec3Clear(pos);
    DObj *obj = CG_GetEntityDObj(localClientNum, cent->nextState.number);
    if (!obj || boneIndex < 0 || boneIndex >= obj->numBones)
        return false;
    DObjAnimMat mat;
    DObjGetBasePoseMatrix(obj, boneIndex, &mat);
    // The position is in the model's own space at rest; the entity's origin, angles and present
    // animation are not applied.
    Vec3Copy(mat.trans, pos);
    return true;
}
