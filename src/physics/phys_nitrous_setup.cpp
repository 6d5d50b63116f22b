// Turning a vehicle entity and its definition into a simulated body: wheel tags, the body from
// the model's collision, mass properties from a box, the wheel constraints and their tuning.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "bgame/bg_vehicle_defs.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "physics/phys_assets.h"
#include "physics/phys_geom_build.h"
#include "physics/phys_gjk_geoms.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_objects.h"
#include "physics/phys_wheel_collision.h"
#include "physics/phys_world.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"
#include "win32/win_threads.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"
#include "xanim/xmodel_utils.h"
#include "zk/physics/include/phys_warning.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rigid_body.h"

namespace {

// The collision the vehicle body is built from (the physics display's mask).
constexpr int NVEH_BODY_CONTENTS = 0x0280EC93;
// One motorcycle tag becomes two wheels this far to either side. The shift also moves a tag on the
// centre line away from y = 0, which Nveh_SetupWheel reads as an absent wheel.
constexpr float NVEH_MOTORCYCLE_HALF_TRACK = 8.5f;
constexpr uint32_t NVEH_COLLISION_FLAG_REMOTE = 16;
constexpr uint32_t NVEH_COLLISION_FLAG_DRIVEN = 8;
constexpr uint32_t NVEH_COLLISION_FLAG_CLEARED = 128;

enum { TRACTION_FRONT = 0, TRACTION_BACK = 1, TRACTION_ALL = 2 };
enum { CAMERA_MODE_HORSE = 4, CAMERA_MODE_HOVER = 6 };

phys_vec3 Nveh_Vec(const float *v)
{
    return phys_vec3(v[0], v[1], v[2]);
}

// NaN is the only value that differs from itself; the size test alone would let it through.
bool Nveh_BadValue(float v)
{
    return v != v || std::fabs(v) > PHYS_MAX_SANE_VALUE;
}

// The base-pose matrix of a tag of the model; false when the model lacks it.
bool Nveh_TagBasePose(const XModel *model, uint16_t tag, nitrous_transform_t *out)
{
    uint8_t index;
    if (!tag || !XModelGetBoneIndex(model, tag, 0, &index))
        return false;
    const DObjAnimMat &mat = XModelGetBasePose(model)[index];
    QuatToAxis(mat.quat, out->axis);
    Vec3Copy(mat.trans, out->origin);
    return true;
}

// An all-zero transform is the mark of an absent wheel: Nveh_SetupWheel tests origin[1] and makes
// no constraint when it is 0.
void Nveh_ClearWheel(nitrous_transform_t *wheel)
{
    memset(wheel, 0, sizeof(*wheel));
}

// Model data that lacks a wheel: one printed line, and the wheel is absent.
void Nveh_MissingWheel(const NitrousVehicle *v, const char *tag)
{
    Com_PrintWarning(CON_CHANNEL_PHYS, "Failed to find bone %s for vehicle %s with model %s.\n", tag,
                     v->m_def ? v->m_def->name : "", XModelGetName(v->m_xmodel));
}

void Nveh_SetupMotorcycleWheels(NitrousVehicle *v)
{
    const uint16_t tags[2] = {scr_const.tag_wheel_front, scr_const.tag_wheel_back};
    const char *const names[2] = {"tag_wheel_front", "tag_wheel_back"};
    for (int pair = 0; pair < 2; ++pair) {
        nitrous_transform_t pose;
        // Wheels 0 and 1 are the front pair, 2 and 3 the back pair. Roles, axle midpoints and the
        // spring reference length all rely on this order.
        nitrous_transform_t *first = &v->m_wheel_local[2 * pair], *second = &v->m_wheel_local[2 * pair + 1];
        if (!Nveh_TagBasePose(v->m_xmodel, tags[pair], &pose)) {
            Com_PrintWarning(CON_CHANNEL_PHYS, "Failed to find %s for motorcycle.\n", names[pair]);
            Nveh_ClearWheel(first);
            Nveh_ClearWheel(second);
            continue;
        }
        *first = *second = pose;
        first->origin[1] -= NVEH_MOTORCYCLE_HALF_TRACK;
        second->origin[1] += NVEH_MOTORCYCLE_HALF_TRACK;
    }
    Nveh_ClearWheel(&v->m_wheel_local[4]);
    Nveh_ClearWheel(&v->m_wheel_local[5]);
}

void Nveh_SetupTaggedWheels(NitrousVehicle *v)
{
    // The order fixes each wheel's index for the rest of the set-up: front pair, back pair, then
    // middle pair.
    const uint16_t tags[NITROUS_WHEEL_COUNT] = {
        scr_const.tag_wheel_front_left, scr_const.tag_wheel_front_right, scr_const.tag_wheel_back_left,
        scr_const.tag_wheel_back_right, scr_const.tag_wheel_middle_left, scr_const.tag_wheel_middle_right,
    };
    const char *const names[NITROUS_WHEEL_COUNT] = {
        "tag_wheel_front_left", "tag_wheel_front_right", "tag_wheel_back_left",
        "tag_wheel_back_right", "tag_wheel_middle_left", "tag_wheel_middle_right",
    };
    const bool boat = v->m_def && v->m_def->type == VEH_TYPE_BOAT;
    for (int i = 0; i < NITROUS_WHEEL_COUNT; ++i) {
        nitrous_transform_t *wheel = &v->m_wheel_local[i];
        if (!Nveh_TagBasePose(v->m_xmodel, tags[i], wheel)) {
            // Middle wheels are optional on every vehicle, and a boat may have no wheel tags at
            // all, so neither case is worth a warning.
            if (i < 4 && !boat)
                Nveh_MissingWheel(v, names[i]);
            Nveh_ClearWheel(wheel);
            continue;
        }
        // A tag placed at no number in the model's data leaves its wheel out.
        if (wheel->origin[0] != wheel->origin[0] || wheel->origin[1] != wheel->origin[1] ||
            wheel->origin[2] != wheel->origin[2]) {
            Com_PrintWarning(CON_CHANNEL_PHYS,
                             "(!IS_NAN((mat34[3])[0]) && !IS_NAN((mat34[3])[1]) && !IS_NAN((mat34[3])[2]))\n");
            // Clearing is required, not just tidy: NaN does not compare equal to 0, so the wheel
            // would otherwise count as present and get a NaN anchor.
            Nveh_ClearWheel(wheel);
        }
    }
}

// Puts the body frame at the centre of mass, keeping the object where it is.
void Nveh_PlaceCentreOfMass(phys_user_data *userData, const phys_vec3 &centre)
{
    rigid_body *body = userData->body;
    phys_transform object, inverseOffset;
    // The object's pose has to be worked out with the old offset, before that is overwritten.
    // Unrotated, with the object at x = 100 and a centre at 10, the offset becomes -10 and the
    // body goes to 110, which still puts the object at 100. Running it again with another centre
    // therefore does not shift the vehicle.
    phys_transform_compose(&object, body->m_xform, userData->centerOfMassOffset);
    userData->centerOfMassOffset.m_origin = -centre;
    phys_transform_invert(&inverseOffset, userData->centerOfMassOffset);
    phys_transform_compose(&body->m_xform, object, inverseOffset);
    userData->objectTransform = object;
}

// The library scales a faster spin down to the body's largest angular speed, which must not be
// below this.
constexpr float NVEH_MIN_ANGULAR_SPEED = 0.00001f;

float Nveh_MaxAngularSpeed(const VehicleDef *def)
{
    if (def->cameraMode == CAMERA_MODE_HOVER)
        return 7.0f;
    if (def->type == VEH_TYPE_TANK || def->cameraMode == CAMERA_MODE_HORSE || def->isFourWheelSteering) {
        // rotRate is in degrees and the body's limit in radians: 90 becomes about 1.57.
        const float rate = def->rotRate * (static_cast<float>(M_PI) / 180.0f);
        // The rate comes from the vehicle file: one that is not a number is refused, and a rate
        // of 0 or less holds the body as still as the library can.
        if (rate == rate)
            return rate > NVEH_MIN_ANGULAR_SPEED ? rate : NVEH_MIN_ANGULAR_SPEED;
        Com_PrintWarning(CON_CHANNEL_PHYS, "vehicle %s: rotRate is not a number\n", def->name);
    }
    // Also reached by a tank, horse or four-wheel-steering vehicle whose rotRate was refused
    // above.
    return 10.0f;
}

void Nveh_SetRole(rbc_wheel *wheel, uint32_t bit, bool on)
{
    wheel->m_flags = on ? wheel->m_flags | bit : wheel->m_flags & ~bit;
}

void Nveh_SetRoles(const NitrousVehicle *v, int i, rbc_wheel *wheel)
{
    const VehicleDef *def = v->m_def;
    const bool everyWheelSteers = def->type == VEH_TYPE_TANK || def->isFourWheelSteering;
    // Without four-wheel steering the front and middle pairs steer and the back pair does not; the
    // hand brake below acts on the back pair alone.
    Nveh_SetRole(wheel, NVEH_WHEEL_STEERED, everyWheelSteers || i == 0 || i == 1 || i == 4 || i == 5);
    Nveh_SetRole(wheel, NVEH_WHEEL_HOVER, def->cameraMode == CAMERA_MODE_HOVER);
    Nveh_SetRole(wheel, NVEH_WHEEL_HAND_BRAKE, i == 2 || i == 3);
    Nveh_SetRole(wheel, NVEH_WHEEL_BRAKE, true);
    switch (v->m_params->tractionType) {
    case TRACTION_FRONT:
        Nveh_SetRole(wheel, NVEH_WHEEL_DRIVEN, i == 0 || i == 1);
        break;
    case TRACTION_BACK:
        Nveh_SetRole(wheel, NVEH_WHEEL_DRIVEN, i == 2 || i == 3);
        break;
    case TRACTION_ALL:
        Nveh_SetRole(wheel, NVEH_WHEEL_DRIVEN, true);
        break;
    // An unknown traction type leaves the driven bit as it was, which is why Nveh_SetupWheel
    // carries that bit over.
    default:
        break;
    }
}

// Serves both first set-up and retuning: with create false, the existing constraint gets new
// values and a wheel that never got one is skipped.
void Nveh_SetupWheel(NitrousVehicle *v, int i, bool create, const phys_vec3 &centre, float refLength, float mass)
{
    const nitrous_transform_t &tag = v->m_wheel_local[i];
    if (tag.origin[1] == 0.0f) {
        v->m_wheel_constraint[i] = nullptr;
        return;
    }
    rbc_wheel *wheel = v->m_wheel_constraint[i];
    if (create) {
        wheel = phys_create_rbc_wheel(v->m_phys_user_data->body, nullptr, true);
        if (!wheel)
            Com_PrintWarning(CON_CHANNEL_PHYS, "Ran out of wheel constraints.\n");
        v->m_wheel_constraint[i] = wheel;
    }
    if (!wheel)
        return;
    const VehiclePhysDef *p = v->m_params;
    // Wheel anchors are relative to the centre of mass, because Nveh_PlaceCentreOfMass has moved
    // the body frame there. The hub is then raised by the wheel radius less the suspension
    // adjustment.
    phys_vec3 anchor = Nveh_Vec(tag.origin) - centre;
    anchor.z += p->wheelRadius - p->suspAdj;
    // Shares the spring load by distance from the centre of mass. With a reference length of 120,
    // a wheel at x = 40 gets u = 1/3 and f = 1.33, one at x = -80 gets u = 2/3 and f = 0.67, so
    // the nearer axle is stiffer and the two sum to 2. A zero reference length gives f = 2, and a
    // wheel at or beyond the full length gets no spring force.
    float u = refLength > 0.0f ? std::fabs(anchor.x) / refLength : 0.0f;
    u = u < 0.0f ? 0.0f : u > 1.0f ? 1.0f : u;
    const float f = 2.0f * (1.0f - u);
    // The body's own gravity carries the same multiplier (see unpause). Springs and damping grow
    // with it to bear the extra weight, while friction is divided by it so that heavier wheel
    // loads do not add grip.
    const float g = Dvar_GetFloat(phys_vehicleGravityMultiplier);
    // Read before the setup call and put back after it, so the kept roles do not depend on what
    // that call leaves in m_flags.
    const uint32_t roles = wheel->m_flags;
    // Spring and damping constants are per unit of mass, so one tuning suits bodies of different
    // weight. A pitch stability of 0 or less falls back to the roll value, and a side friction
    // limit of 0 means no limit.
    rbc_wheel_setup(wheel, anchor, phys_vec3(0.0f, 0.0f, -1.0f), phys_vec3(0.0f, 1.0f, 0.0f), p->wheelRadius,
                    p->tireFricFwd / g, p->tireFricSide / g, p->suspSpringK * g * f * mass, p->suspDampK * g * f * mass,
                    p->suspHardLimit, p->rollStability, p->pitchStability > 0.0f ? p->pitchStability : p->rollStability,
                    p->tireFricSideMax != 0.0f ? p->tireFricSideMax : FLT_MAX);
    wheel->m_flags = roles & (NVEH_WHEEL_STEERED | NVEH_WHEEL_DRIVEN);
    Nveh_SetRoles(v, i, wheel);
}

void Nveh_SetupAxles(NitrousVehicle *v)
{
    // A boat without wheels has no hubs to measure, so it gets a fixed front point and wheelbase,
    // which the turn radius still needs.
    if (v->m_def->type == VEH_TYPE_BOAT && !v->m_wheel_constraint[0]) {
        Vec3Set(v->m_front_mid, 50.0f, 0.0f, 0.0f);
        v->m_wheelbase = 100.0f;
        return;
    }
    phys_vec3 front(0.0f, 0.0f, 0.0f), back(0.0f, 0.0f, 0.0f);
    // A midpoint needs both wheels of its pair; otherwise it stays at the centre of mass. Front
    // hubs at x = 60 and back hubs at x = -55 give a wheelbase of 115.
    if (v->m_wheel_constraint[0] && v->m_wheel_constraint[1])
        front = (v->m_wheel_constraint[0]->m_hub + v->m_wheel_constraint[1]->m_hub) * 0.5f;
    if (v->m_wheel_constraint[2] && v->m_wheel_constraint[3])
        back = (v->m_wheel_constraint[2]->m_hub + v->m_wheel_constraint[3]->m_hub) * 0.5f;
    Vec3Set(v->m_front_mid, front.x, front.y, front.z);
    v->m_wheelbase = front.x - back.x;
}

void Nveh_SetupDriveConstants(NitrousVehicle *v, float mass)
{
    const VehiclePhysDef *p = v->m_params;
    const VehicleDef *def = v->m_def;
    // The boost state is read at the moment of this call. Torques are scaled by mass so that the
    // tuning values act as accelerations.
    v->m_drive_speed = v->is_boosting() ? p->maxSpeed * def->boostSpeedIncrease : p->maxSpeed;
    v->m_drive_torque = mass * (v->is_boosting() ? p->accel * static_cast<float>(def->boostAccelMultiplier) : p->accel);
    v->m_wheel_radius = p->wheelRadius;
    v->m_steer_angle_max = p->steerAngleMax;
    v->m_steer_speed = p->steerSpeed;
    v->m_hand_brake_torque = p->tireDampHand * mass;
    v->m_brake_torque = p->tireDampBrake * mass;
    v->m_coast_torque = p->tireDampCoast * mass;
    v->m_drive_flags = 0;
    v->m_forward_vel = 0.0f;
    // Uses the wheelbase, so Nveh_SetupAxles must have run. The steering limit is in radians: a
    // wheelbase of 100 and a limit of 0.5 give 50 / 0.546, about 91.5. A negative result, or the
    // NaN of zero divided by zero, becomes 0 on the next line.
    const float radius = (v->m_wheelbase * 0.5f) / std::tan(v->m_steer_angle_max);
    v->m_turn_radius_min = radius > 0.0f ? radius : 0.0f;
}

// Builds the body at m_pose, so the pose must be current before this runs. m_phys_user_data may
// come out null, which unpause checks.
void Nveh_CreateBody(NitrousVehicle *v)
{
    const VehiclePhysDef *p = v->m_params;
    PhysObjState state = {};
    Vec3Copy(v->m_pose.origin, state.position);
    memcpy(state.axis, v->m_pose.axis, sizeof(state.axis));
    // A non-zero first component marks a buoyancy box as given. It decides whether the float rate
    // outweighs gravity: with phys_gravity at -800 the rate is 880 with a box and 720 without.
    const bool canFloat = p->buoyancyBoxMin[0] != 0.0f;
    state.mass = p->bodyMass;
    state.friction = v->m_def->type == VEH_TYPE_BOAT ? 1.0f : 0.4f;
    state.bounce = 0.3f;
    state.creationTime = Phys_GetTime();
    state.sharedId = -1;
    state.floatRate = static_cast<int32_t>(Dvar_GetFloat(phys_gravity) * (canFloat ? -1.1f : -0.9f));
    state.owner = v->m_ent_num;
    state.objectType = PHYS_OBJ_TYPE_ENTITY;
    gjk_geom_list list = {nullptr, 0};
    create_gjk_geom_collision_visitor builder(&list);
    create_gjk_geom(v->m_xmodel, &builder, -1, NVEH_BODY_CONTENTS, true, 0, nullptr);
    v->m_phys_user_data = Phys_ObjCreateFromState(&state, &list);
}

// What every set-up starts from: the block, no inputs, no smoothing, full speed, the boost budget.
void Nveh_ResetForSetup(NitrousVehicle *v, const VehiclePhysDef *params)
{
    // A null block selects the defaults, so the later steps can read m_params without a test.
    v->m_params = params ? params : NitrousVehicle_DefaultParams();
    v->m_steer = v->m_steer_scale = v->m_throttle = v->m_braking = v->m_hand_brake = v->m_script_brake = 0.0f;
    v->m_forward_vel = 0.0f;
    Vec3Set(v->m_ground_vel, 0.0f, 0.0f, 0.0f);
    v->m_steer_angle = 0.0f;
    v->m_stuck_time = 0.0f;
    Vec3Set(v->m_smooth_origin, 0.0f, 0.0f, 0.0f);
    Vec3Set(v->m_smooth_angles, 0.0f, 0.0f, 0.0f);
    v->m_time_ms = 0;
    v->m_boost_start_time = 0;
    // A starting value just under a quarter turn, in radians; Nveh_SetupDriveConstants replaces it
    // with the block's limit once there is a body.
    v->m_steer_angle_max = 1.57f;
    v->m_speed_scale = 1.0f;
    v->m_drive_path_physics_scale = 1.0f;
    v->m_boost_time_left = v->m_def ? v->m_def->boostDuration : 0.0f;
}

// The pose the body starts from (bad values reported), then the wheels, in the air.
void Nveh_SetupPoseAndWheels(NitrousVehicle *v, const vec3_t angles, const vec3_t origin, int localClientNum)
{
    AnglesToAxis(angles, v->m_pose.axis);
    Vec3Copy(origin, v->m_pose.origin);
    const float *o = v->m_pose.origin;
    // A bad position is reported but kept. The debug callback gets null because this runs on the
    // stored pose, not on a body.
    if (Nveh_BadValue(o[0]) || Nveh_BadValue(o[1]) || Nveh_BadValue(o[2]))
        phys_invoke_debug_callback(nullptr);
    // Comes after the pose is stored, since the warning in setup_wheels prints that position.
    v->setup_wheels(localClientNum);
    for (nitrous_wheel_sound_t &sound : v->m_wheel_sound)
        sound = {NVEH_WHEEL_IN_AIR, NVEH_WHEEL_IN_AIR, 0.0f, 0.0f};
}

} // namespace

// The body's box: the block's, or the union of its geometries' local bounds.
void NitrousVehicle_BodyBox(const NitrousVehicle *v, phys_vec3 *mins, phys_vec3 *maxs)
{
    const VehiclePhysDef *p = v->m_params;
    // A non-zero bboxMin[0] marks the block's box as given, so a box whose minimum x is exactly 0
    // is ignored in favour of the geometry.
    if (p->bboxMin[0] != 0.0f) {
        *mins = Nveh_Vec(p->bboxMin);
        *maxs = Nveh_Vec(p->bboxMax);
        return;
    }
    bool first = true;
    *mins = *maxs = phys_vec3(0.0f, 0.0f, 0.0f);
    if (!v->m_phys_user_data)
        return;
    // The first geometry replaces the zero box instead of joining it. Spans of 5 to 10 and 8 to 30
    // thus give 5 to 30, where a union with the zero box would start at 0. With no body or no
    // geometry the box stays zero.
    for (gjk_base_t *geom = v->m_phys_user_data->m_gjk_geom_list.m_head; geom; geom = geom->m_next) {
        geom->update_local_aabb();
        *mins = first ? geom->get_aabb_min() : phys_vec_min(*mins, geom->get_aabb_min());
        *maxs = first ? geom->get_aabb_max() : phys_vec_max(*maxs, geom->get_aabb_max());
        first = false;
    }
}

// Records what a body is built from: entity, definition, model, block, pose and wheel tags. The
// body itself is made by unpause from these fields.
void NitrousVehicle::setup(game_entity_t *ent, const VehiclePhysDef *params)
{
    pause(false);
    m_flags = (m_flags & ~(NVEH_FLAG_DISABLED | NVEH_FLAG_DRIVER)) | NVEH_FLAG_POSE_CHANGED;
    m_ent = ent;
    m_ent_num = ent->s.number;
    // An entity without vehicle data leaves the definition null; setup_wheels then flags the model
    // as invalid and unpause builds nothing.
    m_def = ent->vehicle ? BG_GetVehicleDef(ent->vehicle->defIndex) : nullptr;
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    m_xmodel = obj ? DObjGetModel(obj, 0) : nullptr;
    Nveh_ResetForSetup(this, params);
    m_flags &= ~(NVEH_FLAG_AI_GOAL | NVEH_FLAG_PATH_CONSTRAINT | NVEH_FLAG_AI_PATH | NVEH_FLAG_BOOST);
    Nveh_SetupPoseAndWheels(this, ent->r.currentAngles, ent->r.currentOrigin, 0);
}

void NitrousVehicle::setup_client(int localClientNum, const nitrous_client_entity_t *ent, const VehiclePhysDef *params)
{
    // A record shared with the server game of this process is that game's to set up.
    if (refcount >= 2) {
        m_flags |= NVEH_FLAG_POSE_CHANGED;
        return;
    }
    if (localClientNum != 0) {
        Com_PrintWarning(CON_CHANNEL_PHYS, "NitrousVehicle: client vehicles are set up for local client 0 only\n");
        return;
    }
    m_flags = (m_flags & ~(NVEH_FLAG_DISABLED | NVEH_FLAG_BOOST)) | NVEH_FLAG_POSE_CHANGED;
    // A null entity is how the rest of the code knows a client vehicle: unpause tests it before
    // the first wheel collision, and the boost and pose come from the client's own data.
    m_ent = nullptr;
    m_ent_num = ent->entityNum;
    m_def = ent->def;
    m_xmodel = ent->model;
    Nveh_ResetForSetup(this, params);
    m_client_snap_time = 0;
    Nveh_SetupPoseAndWheels(this, ent->angles, ent->origin, localClientNum);
}

void NitrousVehicle::setup_wheels(int localClientNum)
{
    (void)localClientNum; // server vehicles read their own model
    if (!m_xmodel || !m_def || XModelBad(m_xmodel)) {
        if (!m_xmodel || !m_def)
            Com_PrintWarning(CON_CHANNEL_PHYS,
                             "NitrousVehicle:  Trying to setup wheels on vehicle with invalid model.  Vehicle %s at (%g %g %g).\n",
                             m_def ? m_def->name : "", m_pose.origin[0], m_pose.origin[1], m_pose.origin[2]);
        // The flag is not final: unpause runs this method again while it is set, so a model that
        // becomes usable later still gets its wheels.
        m_flags |= NVEH_FLAG_INVALID_MODEL;
        return;
    }
    m_flags &= ~NVEH_FLAG_INVALID_MODEL;
    if (m_def->type == VEH_TYPE_MOTORCYCLE)
        Nveh_SetupMotorcycleWheels(this);
    else
        Nveh_SetupTaggedWheels(this);
    memset(m_wheel_value, 0, sizeof(m_wheel_value));
    memset(m_wheel_yaw, 0, sizeof(m_wheel_yaw));
}

void NitrousVehicle::unpause()
{
    lock();
    // A vehicle the game has not set up yet has nothing to build a body from.
    if (!m_def || !m_xmodel || !m_params)
        m_flags |= NVEH_FLAG_INVALID_MODEL;
    else if (is_physics_paused()) {
        if (m_flags & NVEH_FLAG_INVALID_MODEL)
            setup_wheels(0);
        if (!(m_flags & NVEH_FLAG_INVALID_MODEL)) {
            Nveh_CreateBody(this);
            // When no body could be made the vehicle stays paused, and a later call can try again.
            if (m_phys_user_data) {
                // Must be cleared before setup_body_and_wheels runs below, because that method
                // calls unpause on a paused vehicle and the two would call each other without end.
                m_flags &= ~(NVEH_FLAG_PHYSICS_PAUSED | NVEH_FLAG_POSE_CHANGED);
                m_phys_user_data->ownerVehicle = this;
                Com_DPrintf(CON_CHANNEL_PHYS, "Unpause vehicle 0x%X user data 0x%X\n",
                            static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)),
                            static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_phys_user_data)));
                Phys_ObjAddCollisionFlags(m_phys_user_data,
                                          m_def->remoteControl ? NVEH_COLLISION_FLAG_REMOTE : NVEH_COLLISION_FLAG_DRIVEN);
                Phys_ObjRemoveCollisionFlags(m_phys_user_data, NVEH_COLLISION_FLAG_CLEARED);
                float dir[3];
                Dvar_GetVec3(phys_gravity_dir, dir);
                // Vehicles get gravity of their own here, scaled by the multiplier that
                // Nveh_SetupWheel allows for in springs and friction.
                const float g = Dvar_GetFloat(phys_gravity) * Dvar_GetFloat(phys_vehicleGravityMultiplier);
                m_phys_user_data->body->m_gravity = phys_vec3(dir[0] * g, dir[1] * g, dir[2] * g);
                setup_body_and_wheels(m_params, true);
                m_flags |= NVEH_FLAG_BODY_CREATED;
                m_body_steps = 0;
                nitrous_vehicle_controls_t &c = m_controls;
                c.reverse_time = c.stuck_time = c.jump_charge = c.horse_speed = 0.0f;
                Vec3Set(c.view_angles, 0.0f, 0.0f, 0.0f);
                // The command is zeroed yet marked as present, so the controls start from neutral
                // input instead of stale input or none.
                memset(&c.cmd, 0, sizeof(c.cmd));
                c.has_cmd = 1;
                c.stop_at_goal = 0;
                c.horse_state = 1;
                // A client vehicle starts with its wheels on the ground it stands on.
                if (!m_ent && !Sys_IsServerThread())
                    phys_wheel_collision(this);
            }
        }
    }
    unlock();
}

// Applies a tuning block to the vehicle and can be called again on a live body. A null block keeps
// the current one.
void NitrousVehicle::setup_body_and_wheels(const VehiclePhysDef *params, bool createConstraints)
{
    if (params)
        m_params = params;
    // There is no body to tune while paused. unpause creates one from the m_params just stored and
    // calls back here with createConstraints true, so the work is already done on return.
    if (is_physics_paused()) {
        unpause();
        return;
    }
    const VehiclePhysDef *p = m_params;
    rigid_body *body = m_phys_user_data->body;
    phys_vec3 mins, maxs;
    NitrousVehicle_BodyBox(this, &mins, &maxs);
    // The block's offset is measured from the middle of the box: a box from -50 to 70 with an
    // offset of -5 puts the centre at 10 - 5 = 5.
    const phys_vec3 centre = (mins + maxs) * 0.5f + Nveh_Vec(p->massCenterOffset);
    const phys_vec3 size = maxs - mins;
    float volume;
    phys_vec3 inertia;
    phys_box_mass_properties(size, &volume, &inertia);
    const float mass = p->bodyMass;
    // Scales the inertia from the box's volume to the real mass. The test avoids a division by
    // zero for a flat box.
    if (volume > 0.0f)
        inertia = inertia * (mass / volume);
    // Goes before the wheels, whose anchors are taken relative to this centre.
    Nveh_PlaceCentreOfMass(m_phys_user_data, centre);
    body->m_max_angular_speed = Nveh_MaxAngularSpeed(m_def);
    rigid_body_set_mass(body, mass);
    // A box from the model's bounds may be flat: the body then takes no turn.
    rigid_body_set_input_inertia(body, inertia);
    // The distance between the first front and first back wheel, used to share out the springs. If
    // one of them is absent its origin is zero, and the length runs to the model's origin.
    const float refLength = Vec3Distance(m_wheel_local[0].origin, m_wheel_local[2].origin);
    for (int i = 0; i < NITROUS_WHEEL_COUNT; ++i)
        Nveh_SetupWheel(this, i, createConstraints, centre, refLength, mass);
    // The order matters: axles read the hubs of the wheels set up above, and the drive constants
    // read the wheelbase found by the axles.
    Nveh_SetupAxles(this);
    Nveh_SetupDriveConstants(this, mass);
    if (m_orientation_constraint)
        NitrousVehicle_RefreshOrientation(this);
    // A scale of 0 or less leaves the body's damping as it is rather than turning it off; the same
    // holds for the angular one.
    if (p->linearDragScale > 0.0f)
        body->m_linear_damping = Dvar_GetFloat(phys_dragLinear) * p->linearDragScale;
    if (p->angularDragScale > 0.0f)
        body->m_angular_damping = Dvar_GetFloat(phys_dragAngular) * p->angularDragScale;
}
