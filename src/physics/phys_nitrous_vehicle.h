#pragma once
// The physics model of one wheeled, tracked or floating vehicle: a physics object carried by up
// to six wheel constraints, kept upright by an orientation constraint and driven by throttle,
// brakes, steering and boost. Every record lives in one registry keyed by entity number; the
// physics frame steps them all. Off the main thread, everything here runs under Phys_Lock.
#include <cstdint>

#include "bgame/bg_user_cmd.h"
#include "universal/q_shared.h"

struct VehicleDef;
struct VehiclePhysDef;
struct XModel;
struct DObj;
struct game_entity_t;
struct phys_user_data;
struct rbc_wheel;
struct rbc_custom_orientation;
struct rbc_custom_path;
struct phys_vec3;

enum : int {
    NITROUS_WHEEL_COUNT = 6,
    NITROUS_WHEEL_SOUND_COUNT = 4,
};

// m_flags.
enum : uint32_t {
    NVEH_FLAG_PHYSICS_PAUSED = 0x1,
    NVEH_FLAG_BODY_CREATED = 0x2,
    NVEH_FLAG_AI_GOAL = 0x4,
    NVEH_FLAG_DEBUG_DRAW = 0x8,
    NVEH_FLAG_DRIVER = 0x40,
    NVEH_FLAG_PATH_CONSTRAINT = 0x80,
    NVEH_FLAG_AI_PATH = 0x100,
    NVEH_FLAG_NO_STABILISER = 0x200,
    NVEH_FLAG_BOAT_RPM_BY_SPEED = 0x400,
    NVEH_FLAG_DISABLED = 0x800,
    NVEH_FLAG_ERRATIC = 0x1000,
    NVEH_FLAG_POSE_CHANGED = 0x2000,
    NVEH_FLAG_INVALID_MODEL = 0x8000,
    NVEH_FLAG_BOOST = 0x10000,
};

// m_drive_flags.
enum : uint32_t {
    NVEH_DRIVE_HAND_BRAKE = 0x1,
    NVEH_DRIVE_BRAKE = 0x2,
    NVEH_DRIVE_ACCELERATE = 0x4,
    NVEH_DRIVE_REVERSE = 0x8,
    NVEH_DRIVE_COAST = 0x10,
};

// m_step_events and m_events.
enum : uint32_t {
    NVEH_EVENT_COLLISION = 0x1,
    NVEH_EVENT_AIRBORNE = 0x2,
    NVEH_EVENT_LANDED = 0x4,
    NVEH_EVENT_BOTTOMED_OUT = 0x8,
    NVEH_EVENT_ERRATIC_PICK = 0x10,
    NVEH_EVENT_AI_GOAL_REACHED = 0x20,
    NVEH_EVENT_AI_STUCK = 0x40,
};

// Role bits of the wheel constraints the vehicle sets.
enum : uint32_t {
    NVEH_WHEEL_STEERED = 0x8,
    NVEH_WHEEL_DRIVEN = 0x10,
    NVEH_WHEEL_HAND_BRAKE = 0x20,
    NVEH_WHEEL_BRAKE = 0x40,
    NVEH_WHEEL_HOVER = 0x80,
};

// m_wheel_sound states.
enum : int32_t {
    NVEH_WHEEL_ROLLING = 0,
    NVEH_WHEEL_IN_AIR = 1,
    NVEH_WHEEL_SKIDDING = 2,
};

struct nitrous_wheel_sound_t {
    int32_t state;
    int32_t timedState;
    float time;
    float intensity;
};

struct nitrous_transform_t {
    vec3_t axis[3];
    vec3_t origin;
};

// The driver controls: what the control schemes and the AI driving keep between steps.
struct nitrous_vehicle_controls_t {
    vec3_t goal;
    float goal_radius;
    float goal_speed;
    float horse_speed;
    int32_t horse_state;
    float reverse_time;
    float stuck_time;
    vec3_t last_pos;
    user_cmd_t cmd;
    vec3_t view_angles;
    uint8_t has_cmd;
    uint8_t stop_at_goal;
    float jump_charge;
    float jump_aim[2];
    uint8_t erratic_new;
    float erratic_timer;
    float erratic_throttle;
    float erratic_brake;
};

struct nitrous_collision_report_t {
    vec3_t point;
    vec3_t normal;
    int32_t value;
    int32_t surfaceType;
    int32_t entityNum;
};

// What a client vehicle is set up from: its client entity's number, definition, first model and
// current pose.
struct nitrous_client_entity_t {
    int entityNum;
    const VehicleDef *def;
    const XModel *model;
    vec3_t origin;
    vec3_t angles;
};

struct NitrousVehicle {
    phys_user_data *m_phys_user_data;
    nitrous_wheel_sound_t m_wheel_sound[NITROUS_WHEEL_SOUND_COUNT];
    nitrous_transform_t m_wheel_local[NITROUS_WHEEL_COUNT];
    float m_wheel_value[NITROUS_WHEEL_COUNT];
    int32_t m_wheel_surface[NITROUS_WHEEL_COUNT];
    float m_wheel_yaw[NITROUS_WHEEL_COUNT];
    float m_steer;
    float m_steer_scale;
    const VehiclePhysDef *m_params;
    float m_throttle;
    float m_braking;
    float m_hand_brake;
    float m_script_brake;
    int32_t m_boost_start_time;
    float m_boost_time_left;
    float m_forward_vel;
    vec3_t m_ground_vel;
    float m_hand_brake_timer;
    game_entity_t *m_ent;
    int32_t m_ent_num;
    const VehicleDef *m_def;
    const XModel *m_xmodel;
    rbc_custom_orientation *m_orientation_constraint;
    rbc_custom_path *m_path_constraint;
    uint32_t m_flags;
    uint32_t m_step_events;
    uint32_t m_events;
    nitrous_collision_report_t m_collision;
    nitrous_transform_t m_pose;
    nitrous_vehicle_controls_t m_controls;
    float m_rpm;
    int32_t m_wheels_in_contact;
    float m_side_fric;
    float m_fwd_fric;
    float m_stuck_time;
    int32_t m_time_ms;
    vec3_t m_smooth_origin;
    vec3_t m_smooth_angles;
    float m_speed_scale;
    float m_drive_path_physics_scale;
    int32_t m_token;
    int32_t m_key;
    int32_t refcount;
    rbc_wheel *m_wheel_constraint[NITROUS_WHEEL_COUNT];
    float m_drive_speed;
    float m_drive_torque;
    float m_hand_brake_torque;
    float m_brake_torque;
    float m_coast_torque;
    float m_wheel_radius;
    float m_steer_angle;
    float m_steer_angle_max;
    float m_steer_speed;
    vec3_t m_front_mid;
    float m_wheelbase;
    float m_turn_radius_min;
    uint32_t m_drive_flags;
    int32_t m_ptr_list_index;
    // Steps since the body was made: contact events wait for the second.
    int32_t m_body_steps;
    // Client: the server time of the last snapshot handed to the local driver's vehicle.
    int32_t m_client_snap_time;

    // The registry. A key other than -1 shares the record of that key; null when no slot is left.
    static NitrousVehicle *add_vehicle(int key);
    static void remove_vehicle(NitrousVehicle *vehicle);
    static int live_count();
    static NitrousVehicle *first();
    static NitrousVehicle *next(const NitrousVehicle *vehicle);
    // Every vehicle removed (the physics memory is going away).
    static void remove_all();

    // Inputs out of range are clamped to it.
    void set_steering(float steer, float scale);
    void set_throttle(float throttle);
    void set_braking(float braking);
    void set_hand_brake(float handBrake);

    bool is_physics_paused() const { return (m_flags & NVEH_FLAG_PHYSICS_PAUSED) != 0; }
    bool is_boosting() const { return (m_flags & NVEH_FLAG_BOOST) != 0; }
    float get_max_speed() const;
    bool is_peeling_out() const;
    void get_ground_relative_velocity(vec3_t out) const;

    void pause(bool destroy);
    void unpause();
    void lock();
    void unlock();

    // Set-up from a server entity (block null: the default block).
    void setup(game_entity_t *ent, const VehiclePhysDef *params);
    // Set-up from a client entity (local client 0 only); a record the server game shares is
    // only marked as moved.
    void setup_client(int localClientNum, const nitrous_client_entity_t *ent, const VehiclePhysDef *params);
    void setup_wheels(int localClientNum);
    void setup_body_and_wheels(const VehiclePhysDef *params, bool createConstraints);
    static void reapply_parameters_to_all();
    static void reset_all_bodies();
    void tread_destroyed(const char *pieceName);

    // The physics frame's walks before and after the library's step.
    static void frame_prolog(float dt);
    static void frame_epilog(float dt);
    void step(float dt);
    void update_wheel_sounds(float dt);
};

// The body's box in the object's frame: the block's, or the union of its geometries' local
// bounds (zero without a body).
void NitrousVehicle_BodyBox(const NitrousVehicle *vehicle, phys_vec3 *mins, phys_vec3 *maxs);
// The block a vehicle without one of its own reads.
const VehiclePhysDef *NitrousVehicle_DefaultParams();
// The orientation constraint's strengths from the block, by the body's mass.
void NitrousVehicle_SetOrientationStrengths(NitrousVehicle *vehicle);
// The strengths, then the switches the vehicle's state and contacts give the constraint.
void NitrousVehicle_RefreshOrientation(NitrousVehicle *vehicle);
// Zeroes the command block of every physics vehicle with a server entity and no driver.
void G_ClearVehicleInputs();
// The vehicle of an entity number, null when it has none.
NitrousVehicle *NitrousVehicle_ForEntity(int entityNum);
// The vehicle whose physics object this is, null for others.
NitrousVehicle *NitrousVehicle_FromUserData(const phys_user_data *userData);
// A collision of the vehicle's body in the running step: the strongest of the step fills the
// report and sets event 0x1 in the step's and the game's events. Safe on the collision jobs.
void NitrousVehicle_ReportCollision(NitrousVehicle *vehicle, const nitrous_collision_report_t &hit);
