/*
 * Turns a pose (origin, angles and the block for its entity type) into final world-space bone
 * matrices, and answers bone and tag queries from them. CG_DObjCalcPose serves a set of bones,
 * CG_DObjCalcBone one bone with the chain it hangs on. Both hold the instance's lock and, where
 * bones are still missing, run CG_DoControllers, then DObjCalcSkel, then the antenna cache. Type
 * controllers write local transforms first, BaseOriginController then carries the root bones into
 * the world, and ragdolls and destructible dolls come last. The instance's part bits are the
 * shared state: a failed claim on a requested bone means that it is already set.
 */
#include "cgame/cg_pose.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>

#include "client/cl_skel.h"
#include "cgame/cg_destructible_break.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_ragdoll_queries.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame/cg_weapon_vehicle.h"
#include "physics/xdoll.h"
#include "ragdoll/ragdoll.h"
#include "vehicle/vehicle_def.h"
#include "universal/com_filters.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "xanim/dobj_utils.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Both markers lie above the usable indices, so IsBone rejects 254 and 255 alike. The turret code
// tells them apart: 255 in its pitch slot selects the single-bone aiming path.
constexpr uint8_t kBoneNone = 254;
constexpr uint8_t kBoneAbsent = 255;
// The wheel hangs from 40 units above its base pose and can drop 55 from there, so it ends between
// +40 and -15.
constexpr float kWheelRaise = 40.0f;
constexpr float kWheelDrop = 55.0f;
constexpr float kRotorArmYaw[CG_POSE_ROTORS] = {45.0f, -45.0f, 135.0f, 225.0f};

bool IsBone(uint8_t bone)
{
    return bone < kBoneNone;
}

// The entity a pose belongs to; null for a pose outside the entity records (the view model's).
const centity_t *PoseEntity(const ClientEntityPose *pose)
{
    // The cast at the end is valid only while the pose is the first member of centity_t; moving it
    // must fail the build.
    static_assert(offsetof(centity_t, pose) == 0);
    if (!cg_entitiesArray || pose->localClientNum >= MAX_LOCAL_CLIENTS)
        return nullptr;
    const centity_t *first = cg_entitiesArray + pose->localClientNum * CG_MAX_ENTITIES;
    const auto address = reinterpret_cast<uintptr_t>(pose);
    const auto begin = reinterpret_cast<uintptr_t>(first);
    // The addresses are compared as integers because the pose may lie outside the array. The
    // remainder test also refuses an address inside the array that is not the start of a record.
    if (address < begin || address >= begin + CG_MAX_ENTITIES * sizeof(centity_t) ||
        (address - begin) % sizeof(centity_t) != 0)
        return nullptr;
    return reinterpret_cast<const centity_t *>(pose);
}

// A control bone's local transform (its rotation about the axes of bone 0).
void SetControlTag(DObj *obj, const uint32_t *partBits, int bone, const float *trans, const float *angles)
{
    // The claim comes before the write, so a bone outside the requested set, or one already set,
    // keeps what it has.
    if (bone >= kBoneNone || !DObjClaimControlBone(obj, partBits, bone))
        return;
    DObjSetLocalBoneMatrix(obj, trans, angles, bone);
}

void PlayerControllers(const ClientEntityPose *pose, DObj *obj, const uint32_t *partBits)
{
    const clientControl_t *control = pose->u.player.control;
    if (!control)
        return;
    // A minigun in the player's hands: its barrel turns with the player's spin.
    const centity_t *cent = PoseEntity(pose);
    // -1 stands for no entity, so a pose outside the records skips the minigun but still gets its
    // control transform below.
    const int clientNum = cent ? cent->nextState.clientNum : -1;
    if (clientNum >= 0 && clientNum < CG_MAX_CLIENTS)
        CG_UpdateMinigunBarrel(pose->localClientNum, obj, partBits,
                               CG_GetClientWeapon(clientNum, pose->localClientNum), clientNum);
    // With no turn and no offset, bone 0 stays unclaimed and BaseOriginController can write the
    // pose straight into it instead of composing two transforms.
    const bool turned = control->angles[0] != 0.0f || control->angles[1] != 0.0f || control->angles[2] != 0.0f;
    const bool moved = control->offset[0] != 0.0f || control->offset[1] != 0.0f || control->offset[2] != 0.0f;
    if (turned || moved)
        SetControlTag(obj, partBits, 0, control->offset, control->angles);
}

void ActorProneController(const ClientEntityPose *pose, DObj *obj, const uint32_t *partBits)
{
    ASSERT_MSG(obj, "(obj)");
    const ClientEntityPoseActor &actor = pose->u.actor;
    if (actor.proneType == CENT_ACTOR_PRONE_NONE)
        return;
    DObjAnimMat *mat = DObjGetSkelMat(obj);
    // Claiming bone 0 here is what makes BaseOriginController compose this lean with the pose
    // instead of overwriting it.
    if (!mat || !DObjClaimLocalBone(obj, partBits, 0))
        return;
    // Quaternions take half the angle, hence the 0.5. A pitch of 90 degrees gives sin and cos of
    // 45, so p is about (0, 0.707, 0, 0.707), a turn about the y axis.
    const float pitch = actor.pronePitch * (kPi / 180.0f) * 0.5f;
    const float p[4] = {0.0f, std::sin(pitch), 0.0f, std::cos(pitch)};
    if (actor.proneType == CENT_ACTOR_PRONE_SLOPE) {
        const float roll = actor.proneRoll * (kPi / 180.0f) * 0.5f;
        const float r[4] = {std::sin(roll), 0.0f, 0.0f, std::cos(roll)};
        DObjQuatMul(r, p, mat[0].quat);
    } else {
        ASSERT_MSG(actor.proneType == CENT_ACTOR_PRONE_NORMAL, "((pose->actor.proneType == CENT_ACTOR_PRONE_NORMAL))");
        for (int i = 0; i < 4; ++i)
            mat[0].quat[i] = p[i];
    }
    // The height is local to the entity: BaseOriginController later turns it with the pose and
    // adds the origin, so it must not hold a world position.
    const float trans[3] = {0.0f, 0.0f, actor.proneHeight};
    DObjSetBoneTrans(&mat[0], trans);
}

void TurretController(const ClientEntityPose *pose, DObj *obj, const uint32_t *partBits)
{
    const ClientEntityPoseTurret &turret = pose->u.turret;
    float pitch = turret.aimPitch;
    float yaw = turret.aimYaw;
    // With a player on the turret the aim is in world angles, and the bones need it relative to
    // the turret. Aim yaw 350 on a turret facing 10 gives 340, normalized to -20. Without a player
    // the stored angles are used as they are.
    if (turret.playerUsing) {
        pitch = AngleNormalize180(pitch - pose->angles[0]);
        yaw = AngleNormalize180(yaw - pose->angles[1]);
    }
    const uint8_t aim = turret.bones[0];
    const uint8_t aimAnimated = turret.bones[1];
    const uint8_t flash = turret.bones[2];
    const uint8_t spin = turret.bones[3];
    const uint8_t aimPitch = turret.bones2[0];
    const uint8_t weapon = turret.bones2[1];
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    // Without a pitch bone, the aim bones take both angles and must also be moved, so that the
    // turn happens about a point pivotOffset away from the bone.
    if (aimPitch == kBoneAbsent) {
        const float rp = pitch * (kPi / 180.0f);
        const float ry = yaw * (kPi / 180.0f);
        const float sp = std::sin(rp), cp = std::cos(rp), sy = std::sin(ry), cy = std::cos(ry);
        const float r = turret.pivotOffset;
        // With either angle at zero this is the aim direction times r: yaw 90 alone gives (0, r,
        // 0), pitch 90 alone (0, 0, -r). With both turned, the 1.3 makes x longer than the plain
        // product cp * cy * r: at 60 and 60 degrees it is 0.325r, not 0.25r.
        float trans[3] = {cp * r + (cy - 1.0f) * r + (1.0f - cp) * r * -1.3f * (cy - 1.0f),
                          (cp - 1.0f) * r * sy + sy * r, -sp * r};
        // The aim bones slide along the aim direction by barrelOffset and the weapon bone gets the
        // same vector negated. At zero offset the weapon bone is left alone.
        if (turret.barrelOffset != 0.0f) {
            const float aimAngles[3] = {pitch, yaw, 0.0f};
            vec3_t forward;
            vec3_t right, up;
            AnglesToVectors(aimAngles, forward, right, up);
            vec3_t back;
            for (int i = 0; i < 3; ++i) {
                trans[i] += forward[i] * turret.barrelOffset;
                back[i] = -forward[i] * turret.barrelOffset;
            }
            DObjSetLocalTag(obj, partBits, weapon, back, zero);
        }
        const float angles[3] = {pitch, yaw, 0.0f};
        DObjSetLocalTag(obj, partBits, aim, trans, angles);
        DObjSetLocalTag(obj, partBits, aimAnimated, trans, angles);
    } else {
        // With a pitch bone, the pitch goes to that bone only and the two aim bones just yaw. The
        // pivot and barrel offsets play no part in this branch.
        const float pitchAngles[3] = {pitch, yaw, 0.0f};
        const float yawAngles[3] = {0.0f, yaw, 0.0f};
        DObjSetLocalTag(obj, partBits, aimPitch, zero, pitchAngles);
        DObjSetLocalTag(obj, partBits, aim, zero, yawAngles);
        DObjSetLocalTag(obj, partBits, aimAnimated, zero, yawAngles);
    }
    const float roll[3] = {turret.barrelRoll, 0.0f, 0.0f};
    DObjSetControlTagAngles(obj, partBits, flash, roll);
    // The spin tag is optional, and 254 marks a turret without one.
    if (spin != kBoneNone) {
        const float spinAngles[3] = {0.0f, 0.0f, turret.spinAngle};
        DObjSetLocalTag(obj, partBits, spin, zero, spinAngles);
    }
}

void SetBoneAngles(DObj *obj, const uint32_t *partBits, uint8_t bone, float pitch, float yaw, float roll)
{
    // Absent bones are dropped here, so callers can pass slots straight from the pose without
    // testing them.
    if (!IsBone(bone))
        return;
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    const float angles[3] = {pitch, yaw, roll};
    DObjSetLocalTag(obj, partBits, bone, zero, angles);
}

// The wheel's children take the spin; with the steering on the child, the grandchildren do.
void WheelChildren(DObj *obj, const uint32_t *partBits, uint8_t bone, const VehicleDef *def, float steer, float spin)
{
    // At most four children, and four grandchildren of each, are turned; the arrays and the limits
    // passed with them must change together.
    uint8_t children[4];
    const int count = DObjGetChildBones(obj, bone, children, 4);
    for (int c = 0; c < count; ++c) {
        if (!def->wheelChildTakesSteerYaw) {
            // Camera mode 6 leaves the children without a spin of their own; the wheel bone's
            // transform, set by the caller, still applies.
            if (def->cameraMode != 6)
                SetBoneAngles(obj, partBits, children[c], spin, 0.0f, 0.0f);
            continue;
        }
        SetBoneAngles(obj, partBits, children[c], 0.0f, steer, 0.0f);
        uint8_t grand[4];
        const int grandCount = DObjGetChildBones(obj, children[c], grand, 4);
        for (int g = 0; g < grandCount; ++g)
            SetBoneAngles(obj, partBits, grand[g], spin, 0.0f, 0.0f);
    }
}

// A physics vehicle's wheel bones: raised by the wheel's height along the body's up axis, turned
// by its physics wheel's steering and spin.
void PhysicsVehicleWheels(const ClientEntityPose *pose, DObj *obj, const uint32_t *partBits, const VehicleDef *def,
                          const ClientVehicle *veh)
{
    const ClientEntityPoseVehicle &v = pose->u.vehicle;
    for (int i = 0; i < CG_VEHICLE_WHEELS; ++i) {
        const uint8_t bone = v.bones[CG_VB_WHEEL0 + i];
        // The slot is checked against the instance's bone count as well, since the index is used
        // directly and the model may have fewer bones.
        if (!IsBone(bone) || bone >= DObjGetNumBones(obj) || !DObjClaimLocalBone(obj, partBits, bone))
            continue;
        const float spin = veh->physicsWheelSpin[i];
        const float steer = veh->physicsWheelSteer[i];
        // Here the height is used directly as an offset, unlike in VehicleWheels, where it is a
        // fraction of the drop. A value that is not finite leaves the wheel at its base pose.
        const float height = std::isfinite(v.wheelHeight[i]) ? v.wheelHeight[i] : 0.0f;
        const float trans[3] = {0.0f, 0.0f, height};
        const float angles[3] = {spin, steer, 0.0f};
        // When the child bone takes the steering, the wheel bone gets only the height.
        // WheelChildren then puts the steer on the child and the spin on the grandchild.
        DObjSetLocalBoneMatrix(obj, trans, def->wheelChildTakesSteerYaw ? nullptr : angles, bone);
        WheelChildren(obj, partBits, bone, def, steer, spin);
    }
}

void VehicleWheels(const ClientEntityPose *pose, DObj *obj, const uint32_t *partBits,
                   const VehicleDef *def)
{
    const ClientEntityPoseVehicle &v = pose->u.vehicle;
    const centity_t *cent = PoseEntity(pose);
    // Both the physics vehicle and the client record are needed, since the per-wheel spin and
    // steer are read from the record. Otherwise the wheels share the single spin and steer of the
    // pose.
    const bool physics = cent && cent->nitrousVeh && cent->vehicle;
    if (physics)
        PhysicsVehicleWheels(pose, obj, partBits, def, cent->vehicle);
    const float spin = CG_ShortToAngle(v.wheelSpin);
    const float steer = CG_ShortToAngle(v.steerYaw);
    for (int i = 0; i < CG_VEHICLE_WHEELS && !physics; ++i) {
        const uint8_t bone = v.bones[CG_VB_WHEEL0 + i];
        if (!IsBone(bone) || bone >= DObjGetNumBones(obj) || !DObjClaimLocalBone(obj, partBits, bone))
            continue;
        // Only the first two wheel slots steer, so the order of the slots in the pose matters.
        const float wheelSteer = i < 2 ? steer : 0.0f;
        // From its base pose the wheel hangs from a point above it along the body's up axis, by the
        // height its trace found.
        const float height = std::isfinite(v.wheelHeight[i]) ? v.wheelHeight[i] : 1.0f;
        // A height of 0 gives +40, 1 gives 40 - 55 = -15, and about 0.727 leaves the wheel at its
        // base pose. The clamp holds values outside 0 to 1 at those ends, and one that is not
        // finite counts as 1, fully dropped.
        const float trans[3] = {0.0f, 0.0f, kWheelRaise - std::clamp(height * kWheelDrop, 0.0f, kWheelDrop)};
        const float angles[3] = {def->wheelChildTakesSteerYaw ? 0.0f : spin, wheelSteer, 0.0f};
        DObjSetLocalBoneMatrix(obj, trans, def->wheelChildTakesSteerYaw ? nullptr : angles, bone);
        WheelChildren(obj, partBits, bone, def, wheelSteer, spin);
    }
    // Extra wheels turn for physics vehicles too, always from the pose's shared spin, with their
    // own scale.
    for (int i = 0; i < 4; ++i)
        SetBoneAngles(obj, partBits, v.bones[CG_VB_EXTRA_WHEEL0 + i], spin * def->extraWheelRotScale, 0.0f, 0.0f);
}

void VehicleRotors(const ClientEntityPose *pose, DObj *obj, const uint32_t *partBits)
{
    for (int i = 0; i < CG_POSE_ROTORS; ++i) {
        const CgPoseRotor &rotor = pose->u.vehicle.rotors[i];
        // The yaw fixes each rotor arm in its own direction, by slot, while the changing angle is
        // the roll about that arm.
        SetBoneAngles(obj, partBits, rotor.bone, 0.0f, kRotorArmYaw[i], rotor.angle);
    }
}

void VehicleControllers(const ClientEntityPose *pose, DObj *obj, const uint32_t *partBits)
{
    const centity_t *cent = PoseEntity(pose);
    const VehicleDef *def = cent ? CG_GetVehicleDef(cent) : nullptr;
    // Without a definition no vehicle bone is posed, but CG_DoControllers still goes on to place
    // the roots at the pose.
    if (!def)
        return;
    const ClientEntityPoseVehicle &v = pose->u.vehicle;
    SetBoneAngles(obj, partBits, v.bones[CG_VB_BODY], CG_ShortToAngle(v.throttle), 0.0f, CG_ShortToAngle(v.bodyRoll));
    SetBoneAngles(obj, partBits, v.bones[CG_VB_TURRET], 0.0f, CG_ShortToAngle(v.turretYaw), 0.0f);
    SetBoneAngles(obj, partBits, v.bones[CG_VB_BARREL], CG_ShortToAngle(v.turretPitch), 0.0f, 0.0f);
    // Recoil only moves the barrel back along its x axis; the null angles leave its rotation out
    // of this call.
    if (v.bounce > 0.0f && IsBone(v.bones[CG_VB_BARREL_RECOIL])) {
        const float recoil[3] = {-v.bounce, 0.0f, 0.0f};
        DObjSetLocalTag(obj, partBits, v.bones[CG_VB_BARREL_RECOIL], recoil, nullptr);
    }
    // The definition's count is clamped because it indexes the pose: a fifth gunner's turret would
    // read slot 19 + 4 = 23, the first antenna's.
    const int gunners = std::clamp(static_cast<int>(def->numberOfGunners), 0, static_cast<int>(CG_VEHICLE_GUNNERS));
    for (int i = 0; i < gunners; ++i) {
        // A gunner's pair is stored as pitch, then yaw: the turret bone takes element 1 and the
        // barrel bone element 0.
        SetBoneAngles(obj, partBits, v.bones[CG_VB_GUNNER_TURRET0 + i], 0.0f, CG_ShortToAngle(v.gunnerAngles[i][1]), 0.0f);
        SetBoneAngles(obj, partBits, v.bones[CG_VB_GUNNER_BARREL0 + i], CG_ShortToAngle(v.gunnerAngles[i][0]), 0.0f, 0.0f);
    }
    SetBoneAngles(obj, partBits, v.bones[CG_VB_STEERING_WHEEL], 0.0f, 0.0f, CG_ShortToAngle(v.steerYaw));
    for (int i = 0; i < CG_VEHICLE_ANTENNAS; ++i)
        SetBoneAngles(obj, partBits, v.bones[CG_VB_ANTENNA0 + i], CG_ShortToAngle(v.antennaAngles[i][0]), 0.0f,
                      CG_ShortToAngle(v.antennaAngles[i][1]));
    if (IsBone(v.bones[CG_VB_PLAYER]))
        DObjSetLocalTag(obj, partBits, v.bones[CG_VB_PLAYER], def->tagPlayerOffset, nullptr);
    if (def->type == VEH_TYPE_PLANE || def->type == VEH_TYPE_HELICOPTER)
        VehicleRotors(pose, obj, partBits);
    else
        VehicleWheels(pose, obj, partBits, def);
}

// Places the first model's root bones at the pose in world space; a root another controller
// of this pass set is carried there from its own local transform.
void BaseOriginController(const ClientEntityPose *pose, DObj *obj, const uint32_t *partBits,
                          const uint32_t *savedCalculated)
{
    const int rootBoneCount = DObjGetRootBoneCount(obj);
    ASSERT_MSG(rootBoneCount, "(rootBoneCount)");
    DObjAnimMat *mat = DObjGetSkelMat(obj);
    if (!mat)
        return;
    float q[4];
    AnglesToQuat(pose->angles, q);
    float weight;
    const float lengthSq = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    // A near-zero quaternion has no usable direction and would make the division blow up, so w
    // becomes 1 and the weight 2, that is 2 / 1, no rotation. Otherwise 2 / lengthSq lets the axis
    // be built without normalizing q.
    if (lengthSq <= 0.001f) {
        q[3] = 1.0f;
        weight = 2.0f;
    } else {
        weight = 2.0f / lengthSq;
    }
    for (int bone = 0; bone < rootBoneCount; ++bone) {
        // Roots finished before this pass are already in world space; applying the pose again
        // would move them twice.
        if (DObjPartBitsTest(savedCalculated, bone) || !DObjPartBitsTest(partBits, bone))
            continue;
        DObjAnimMat *root = &mat[bone];
        // A successful claim means that no controller touched this root, so its world transform is
        // simply the pose.
        if (DObjClaimLocalBone(obj, partBits, bone)) {
            for (int i = 0; i < 4; ++i)
                root->quat[i] = q[i];
            DObjSetBoneTrans(root, pose->origin);
            continue;
        }
        float rotated[4];
        // The claim failed, so the root holds a controller's local transform, which is rotated by
        // the pose and then offset by its origin. With the pose at (100, 0, 0) and yaw 90, a local
        // offset of (10, 0, 0) ends at (100, 10, 0).
        DObjQuatMul(q, root->quat, rotated);
        vec3_t axis[3];
        QuatToAxisScaled(q, weight, axis);
        vec3_t trans;
        for (int j = 0; j < 3; ++j)
            trans[j] = pose->origin[j] + root->trans[0] * axis[0][j] + root->trans[1] * axis[1][j] +
                       root->trans[2] * axis[2][j];
        for (int i = 0; i < 4; ++i)
            root->quat[i] = rotated[i];
        DObjSetBoneTrans(root, trans);
    }
}

// After a vehicle's skeleton: each antenna bone of the bone set (up to the first that is not)
// leaves its position in the vehicle's frame in the client vehicle record, where the antenna
// spring starts from. (Its rotation is not kept: it holds the sway the spring gave the bone, so a
// rest direction taken from it would follow the antenna and never pull it back.)
void CacheVehicleAntennas(const ClientEntityPose *pose, DObj *obj, const uint32_t *partBits)
{
    if (pose->eType != ET_HELICOPTER && pose->eType != ET_VEHICLE && pose->eType != ET_VEHICLE_CORPSE)
        return;
    const PixNamedEventScope event("CG_PostDObjCalcSkel");
    const ClientEntityPoseVehicle &v = pose->u.vehicle;
    // The first antenna slot decides for both: a vehicle without a first antenna caches nothing.
    if (!IsBone(v.bones[CG_VB_ANTENNA0]))
        return;
    const centity_t *cent = PoseEntity(pose);
    ClientVehicle *veh = cent ? cent->vehicle : nullptr;
    const DObjAnimMat *mat = DObjGetSkelMat(obj);
    if (!veh || !mat)
        return;
    vec3_t axis[3];
    AnglesToAxis(pose->angles, axis);
    for (int i = 0; i < CG_VEHICLE_ANTENNAS; ++i) {
        const uint8_t bone = v.bones[CG_VB_ANTENNA0 + i];
        if (!IsBone(bone))
            continue;
        if (bone >= DObjGetNumBones(obj) || !DObjPartBitsTest(partBits, bone))
            break;
        // A bad position is passed over, so the spring keeps the base stored earlier for that
        // antenna.
        if (!Vec3IsFinite(mat[bone].trans))
            continue;
        vec3_t delta;
        Vec3Sub(mat[bone].trans, pose->origin, delta);
        // The dot products with the vehicle's axes undo its rotation. With the vehicle at (100, 0,
        // 0) and yaw 90, a bone at (100, 10, 0) is stored as (10, 0, 0).
        for (int k = 0; k < 3; ++k)
            veh->antennaBase[i][k] = Vec3Dot(delta, axis[k]);
    }
}

} // namespace

const DObjAnimMat *CG_DObjCalcPose(const ClientEntityPose *pose, DObj *obj, const uint32_t *partBits)
{
    ASSERT_MSG(obj, "(obj)");
    ASSERT_MSG(pose, "(remote_pose)");
    const PixNamedEventScope event("CG_DObjCalcPose");
    // The lock covers the test and the work together, so a second thread asking for the same
    // instance waits and then finds the bones done.
    DObjLock(obj);
    DObjAnimMat *mat = nullptr;
    if (!CL_GetDObjSkeleton(obj, partBits, &mat)) {
        // This order is fixed: the controllers supply local transforms that DObjCalcSkel builds
        // on, and the antenna cache reads the world positions it leaves.
        CG_DoControllers(pose, obj, partBits);
        DObjCalcSkel(obj, partBits);
        CacheVehicleAntennas(pose, obj, partBits);
        ASSERT(DObjSkelAreBonesUpToDate(obj, partBits));
    }
    DObjUnlock(obj);
    return mat;
}

namespace {

constexpr uint8_t kViewModelPoseType = 21;

// The client entity whose record holds the pose; null for a pose outside the entity array (the
// view model's, the predicted player's) or while the client game keeps no entities.
const centity_t *EntityOfPose(const ClientEntityPose *pose)
{
    // The globals are checked before CG_GetEntity is asked for the array, and a view model pose is
    // turned away before its address is looked at.
    if (pose->eType == kViewModelPoseType || !CG_GetLocalClientGlobals(pose->localClientNum))
        return nullptr;
    static_assert(offsetof(centity_t, pose) == 0);
    const centity_t *first = CG_GetEntity(pose->localClientNum, 0);
    const auto *cent = reinterpret_cast<const centity_t *>(static_cast<const cpose_t *>(pose));
    return cent >= first && cent < first + CG_MAX_ENTITIES ? cent : nullptr;
}

// The physics dolls of a destructible's broken-off pieces move those pieces' bones.
void DestructibleDollController(const ClientEntityPose *pose, const uint32_t *partBits)
{
    const centity_t *cent = EntityOfPose(pose);
    if (!cent || !CG_DestructibleHasPhysicsPieces(cent->destructible))
        return;
    const int count = CG_DestructibleGetPieceCount(cent->destructible);
    for (int piece = 0; piece < count; ++piece) {
        // A piece without a doll has a zero handle and keeps the bones the earlier steps gave it.
        if (const xdollHandle doll = CG_DestructibleGetPieceXDoll(cent->destructible, piece))
            XDoll_UpdateDObjSkel(doll, partBits, pose->localClientNum);
    }
}

} // namespace

void CG_DoControllers(const ClientEntityPose *pose, DObj *obj, const uint32_t *partBits)
{
    const PixNamedEventScope event("CG_DoControllers");
    // This copy must be taken before any controller runs, so that BaseOriginController can tell
    // roots finished in an earlier pass from roots set in this one.
    uint32_t savedCalculated[DOBJ_PART_BITS_WORDS];
    for (int i = 0; i < DOBJ_PART_BITS_WORDS; ++i)
        savedCalculated[i] = obj->skel.partBits.skel[i];
    switch (pose->eType) {
    case ET_PLAYER: PlayerControllers(pose, obj, partBits); break;
    case ET_TURRET: TurretController(pose, obj, partBits); break;
    case ET_HELICOPTER:
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE: VehicleControllers(pose, obj, partBits); break;
    case ET_ACTOR:
    case ET_ACTOR_CORPSE: ActorProneController(pose, obj, partBits); break;
    default: break;
    }
    // This has to follow the type controllers: run first, it would claim the roots, and the
    // player's or the prone actor's transform of bone 0 would then be refused.
    BaseOriginController(pose, obj, partBits, savedCalculated);
    // Either handle valid lets the ragdoll drive the skeleton.
    const auto valid = [](int32_t handle) { return handle != 0 && handle != -1; };
    // Handles 0 and -1 both mean none, so a pose flagged as a ragdoll but without a handle keeps
    // its animated skeleton.
    if (pose->isRagdoll && (valid(pose->ragdollHandle) || valid(pose->killcamRagdollHandle)))
        Ragdoll_ApplyToSkeleton(static_cast<const cpose_t *>(pose), obj, partBits);
    DestructibleDollController(pose, partBits);
}

int CG_PoseRequestSkin(ClientEntityPose *pose)
{
    ASSERT_MSG(pose, "(pose)");
    std::atomic_ref<int32_t> request(pose->skinRequest);
    int32_t expected = 0;
    // On failure the exchange loads the current value into expected, and on success expected stays
    // 0, so the return is the old state either way. Of two threads racing on 0, one gets 0 and the
    // other 1; a pose at 2 stays at 2.
    request.compare_exchange_strong(expected, 1);
    return expected;
}

void CG_PoseSetSkinDone(ClientEntityPose *pose)
{
    ASSERT_MSG(pose, "(pose)");
    // This overwrites any state, so a request still pending at 1 becomes 2 as well.
    pose->skinRequest = 2;
}

void CG_DObjCalcBone(const ClientEntityPose *pose, DObj *obj, int boneIndex)
{
    ASSERT(obj && pose);
    ASSERT(boneIndex >= 0 && boneIndex < DObjGetNumBones(obj));
    // The frame's skeleton answers for the one bone: nothing to do when it is computed already, or
    // when the frame's skeleton memory ran out. Else the bone's chain is computed.
    DObjLock(obj);
    DObjAnimMat *mat = nullptr;
    if (!CL_AllocSkeleton(obj, boneIndex, &mat)) {
        const PixNamedEventScope event("CG_DObjCalcBone");
        // The set holds the bone and the bones above it up to its root, because the bone's world
        // matrix depends on each of them. It starts out all zero, so no other bone is asked for.
        uint32_t partBits[DOBJ_PART_BITS_WORDS] = {};
        DObjGetHierarchyBits(obj, boneIndex, partBits);
        CG_DoControllers(pose, obj, partBits);
        DObjCalcSkel(obj, partBits);
        CacheVehicleAntennas(pose, obj, partBits);
        ASSERT(DObjSkelIsBoneUpToDate(obj, boneIndex));
    }
    DObjUnlock(obj);
}

int CG_DObjGetWorldBoneMatrix(const ClientEntityPose *pose, DObj *obj, int boneIndex, vec3_t axis[3], vec3_t origin)
{
    // The range is tested here because CG_DObjCalcBone only asserts it. On this and the other
    // failing return, axis and origin are left unwritten.
    if (boneIndex < 0 || boneIndex >= DObjGetNumBones(obj))
        return 0;
    CG_DObjCalcBone(pose, obj, boneIndex);
    const DObjAnimMat *mat = DObjGetSkelMat(obj);
    // The calculation may have done nothing because the frame's skeleton memory ran out, so the
    // bone is tested again before it is read.
    if (!mat || !DObjSkelIsBoneUpToDate(obj, boneIndex))
        return 0;
    mat += boneIndex;
    ASSERT(!std::isnan(mat->quat[0]) && !std::isnan(mat->quat[1]) && !std::isnan(mat->quat[2]) &&
           !std::isnan(mat->quat[3]) && !std::isnan(mat->transWeight));
    // transWeight plays the part of the 2 / lengthSq in BaseOriginController, so the quaternion
    // need not have unit length.
    QuatToAxisScaled(mat->quat, mat->transWeight, axis);
    for (int i = 0; i < 3; ++i)
        origin[i] = mat->trans[i];
    return 1;
}

int CG_DObjGetWorldTagMatrix(const ClientEntityPose *pose, DObj *obj, unsigned int tagName, vec3_t axis[3],
                             vec3_t origin)
{
    uint8_t boneIndex = 254;
    // A zero name is refused before the lookup, and a tag the model lacks ends here too, with no
    // skeleton work done.
    if (!tagName || !DObjGetBoneIndex(obj, tagName, &boneIndex))
        return 0;
    return CG_DObjGetWorldBoneMatrix(pose, obj, boneIndex, axis, origin);
}

int CG_DObjGetWorldTagPos(const ClientEntityPose *pose, DObj *obj, unsigned int tagName, vec3_t origin)
{
    // The axis is needed only to call the full query and is thrown away; origin is written only
    // when the result is 1.
    vec3_t axis[3];
    return CG_DObjGetWorldTagMatrix(pose, obj, tagName, axis, origin);
}

void CG_SetPoseCulled(cpose_t *pose)
{
    // The old state is not needed here. A pose already marked visible stays at 2, since the
    // request replaces only 0.
    CG_PoseRequestSkin(pose);
}

void CG_SetPoseVisible(cpose_t *pose)
{
    // Visible wins over culled: whichever mark comes first, the pose ends at 2.
    CG_PoseSetSkinDone(pose);
}
