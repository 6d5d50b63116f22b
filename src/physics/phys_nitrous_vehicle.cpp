/*
 * Keeps the pool of vehicle records and handles what happens to them outside the step: sharing and
 * releasing, driver inputs, teardown of the body and collision reports. A record is found by key
 * or entity number by walking the list, and is released when its last reference goes, after pause
 * has destroyed its constraints and physics object. A new record starts paused without a physics
 * object, so code here tests that pointer before using the body. A token in each record guards
 * pause, while one flag shared by all vehicles guards collision reports.
 */
#include "physics/phys_nitrous_vehicle.h"

#include "physics/phys_nitrous_path.h"

#include <atomic>
#include <cstring>
#include <new>

#include "bgame/bg_vehicle_defs.h"
#include "game/g_local.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "qcommon/com_print.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_record.h"
#include "vehicle/vehicle_def.h"
#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/phys_mem.h"
#include "zk/physics/include/physics_system.h"

namespace {

phys_free_list<NitrousVehicle> s_vehicles;

// The wheels of the tread a destroyed piece names, by wheel tag slot (0..5), or null.
const int *Nveh_TreadWheels(const char *pieceName, int *count)
{
    // Left treads use the even slots and right treads the odd ones. The name must match exactly,
    // case included, and must not be null; tread_destroyed checks that before calling.
    static const int left[] = {0, 4, 2};
    static const int right[] = {1, 5, 3};
    *count = 3;
    if (!strcmp(pieceName, "left_tread_destroyed"))
        return left;
    if (!strcmp(pieceName, "right_tread_destroyed"))
        return right;
    *count = 0;
    return nullptr;
}

} // namespace

// The defaults a vehicle file starts from: a body can be built from them.
const VehiclePhysDef *NitrousVehicle_DefaultParams()
{
    static const VehiclePhysDef params = [] {
        VehiclePhysDef defaults;
        BG_InitVehiclePhysDefDefaults(&defaults);
        return defaults;
    }();
    return &params;
}

NitrousVehicle *NitrousVehicle_FromUserData(const phys_user_data *userData)
{
    return userData ? userData->ownerVehicle : nullptr;
}

// The collision jobs of a step report at once; the reports are few.
static std::atomic_flag s_collisionReportLock = ATOMIC_FLAG_INIT;

void NitrousVehicle_ReportCollision(NitrousVehicle *vehicle, const nitrous_collision_report_t &hit)
{
    while (s_collisionReportLock.test_and_set(std::memory_order_acquire)) {
    }
    // While the step's event bit is clear the first hit is taken whatever its value, so an older
    // m_collision cannot win. After that only a larger value replaces it: hits of 30, 80 and 50
    // leave 80, and a tie keeps the earlier one.
    if (!(vehicle->m_step_events & NVEH_EVENT_COLLISION) || hit.value > vehicle->m_collision.value) {
        vehicle->m_collision = hit;
        vehicle->m_step_events |= NVEH_EVENT_COLLISION;
        vehicle->m_events |= NVEH_EVENT_COLLISION;
    }
    s_collisionReportLock.clear(std::memory_order_release);
}

NitrousVehicle *NitrousVehicle_ForEntity(int entityNum)
{
    for (NitrousVehicle *v = s_vehicles.first(); v; v = s_vehicles.next(v)) {
        // A freshly zeroed record has entity number 0, so the m_ent test keeps a record without an
        // entity from answering for entity 0.
        if (v->m_ent && v->m_ent_num == entityNum)
            return v;
    }
    return nullptr;
}

// Key -1 skips the search, so each such call makes its own record. For other keys a match gains
// one reference, and each successful call needs its own remove_vehicle before the slot is
// released.
NitrousVehicle *NitrousVehicle::add_vehicle(int key)
{
    if (key != -1) {
        for (NitrousVehicle *v = s_vehicles.first(); v; v = s_vehicles.next(v)) {
            if (v->m_key == key) {
                ++v->refcount;
                Com_DPrintf(CON_CHANNEL_PHYS, "NitrousVehicle::add_vehicle 0x%X: 2\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(v)));
                return v;
            }
        }
    }
    NitrousVehicle *vehicle = s_vehicles.create(true, "Failed to add a new NitrousVehicle.");
    if (!vehicle)
        return nullptr;
    // Wipes the whole record, so every value that must not start at zero is set below. The paused
    // flag matters to pause, which takes it to mean that there is no body or constraint to
    // destroy.
    memset(vehicle, 0, sizeof(*vehicle));
    vehicle->m_flags = NVEH_FLAG_POSE_CHANGED | NVEH_FLAG_PHYSICS_PAUSED;
    vehicle->m_steer_angle_max = 1.57f;
    vehicle->m_ptr_list_index = phys_free_list<NitrousVehicle>::ptr_list_index(vehicle);
    Com_DPrintf(CON_CHANNEL_PHYS, "NitrousVehicle::add_vehicle 0x%X: 1\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(vehicle)));
    PHYS_ASSERT(vehicle->is_physics_paused(), "(vehicle->is_physics_paused())");
    vehicle->m_key = key;
    vehicle->refcount = 1;
    return vehicle;
}

void NitrousVehicle::remove_vehicle(NitrousVehicle *vehicle)
{
    if (!vehicle)
        return;
    // A record already destroyed must not be destroyed again: its slot may serve another one.
    PHYS_ASSERT(vehicle->refcount > 0, "(vehicle->refcount > 0)");
    if (vehicle->refcount <= 0)
        return;
    --vehicle->refcount;
    Com_DPrintf(CON_CHANNEL_PHYS, "NitrousVehicle::remove_vehicle 0x%X: %d\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(vehicle)), vehicle->refcount);
    if (vehicle->refcount > 0)
        return;
    // Comes before the slot is destroyed, because pause needs the record's pointers to free the
    // constraints and the physics object. The pose is not saved, as the record is going away.
    vehicle->pause(true);
    s_vehicles.destroy(vehicle);
    // The pointer table stays dense: the last listed vehicle may have moved into the gap.
    for (NitrousVehicle *v = s_vehicles.first(); v; v = s_vehicles.next(v))
        v->m_ptr_list_index = phys_free_list<NitrousVehicle>::ptr_list_index(v);
}

int NitrousVehicle::live_count()
{
    return s_vehicles.get_count();
}

NitrousVehicle *NitrousVehicle::first()
{
    return s_vehicles.first();
}

NitrousVehicle *NitrousVehicle::next(const NitrousVehicle *vehicle)
{
    return s_vehicles.next(vehicle);
}

void NitrousVehicle::remove_all()
{
    s_vehicles.teardown([](NitrousVehicle *v) { v->pause(true); });
}

void NitrousVehicle::set_steering(float steer, float scale)
{
    m_steer = Clamp(steer, -1.0f, 1.0f);
    m_steer_scale = scale;
}

// Inputs come from scripts and commands: a value out of range is clamped, never stored.
void NitrousVehicle::set_throttle(float throttle)
{
    // NaN is the one value that differs from itself, so the self-comparison turns it into 0 before
    // Clamp sees it. A throttle of 1.7 becomes 1 and -3 becomes -1.
    m_throttle = throttle == throttle ? Clamp(throttle, -1.0f, 1.0f) : 0.0f;
}

void NitrousVehicle::set_braking(float braking)
{
    m_braking = braking == braking ? Clamp(braking, 0.0f, 1.0f) : 0.0f;
}

void NitrousVehicle::set_hand_brake(float handBrake)
{
    m_hand_brake = handBrake == handBrake ? Clamp(handBrake, 0.0f, 1.0f) : 0.0f;
}

float NitrousVehicle::get_max_speed() const
{
    const float speed = m_params ? m_params->maxSpeed : 0.0f;
    return is_boosting() && m_def ? speed * m_def->boostSpeedIncrease : speed;
}

bool NitrousVehicle::is_peeling_out() const
{
    return m_throttle > 0.9f && m_params && m_params->peelOutMaxSpeed > m_forward_vel;
}

void NitrousVehicle::get_ground_relative_velocity(vec3_t out) const
{
    if (!m_phys_user_data || !m_phys_user_data->body) {
        Vec3Set(out, 0.0f, 0.0f, 0.0f);
        return;
    }
    const phys_vec3 &v = m_phys_user_data->body->t_vel;
    Vec3Set(out, v.x - m_ground_vel[0], v.y - m_ground_vel[1], v.z - m_ground_vel[2]);
}

void NitrousVehicle::lock()
{
    // A spin lock on a plain integer, 0 when free and 1 when held. It is not recursive: pause
    // takes it, so a thread already holding it must not call pause or it would spin forever.
    std::atomic_ref<int32_t> token(m_token);
    int32_t expected = 0;
    // A failed exchange writes the value it saw into expected. Without the reset to 0 the next try
    // would compare 1 with 1 and succeed while another thread holds the lock.
    while (!token.compare_exchange_weak(expected, 1, std::memory_order_acquire))
        expected = 0;
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void NitrousVehicle::unlock()
{
    std::atomic_ref<int32_t> token(m_token);
    PHYS_ASSERT(token.load() == 1, "GetStuff32(&m_token) == 1");
    int32_t expected = 1;
    const bool retv = token.compare_exchange_strong(expected, 0, std::memory_order_release);
    PHYS_ASSERT(retv, "retv");
}

void NitrousVehicle::pause(bool destroy)
{
    lock();
    if (!is_physics_paused()) {
        Com_DPrintf(CON_CHANNEL_PHYS, "Pause vehicle 0x%X, user data 0x%X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)),
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_phys_user_data)));
        if (!destroy && m_phys_user_data) {
            vec3_t matrix[4];
            Phys_ObjGetMatrix(m_phys_user_data, matrix);
            // Rows 0 to 2 of the matrix are the axes and row 3 is the origin, so a copy the size
            // of axis takes just the first three rows.
            memcpy(m_pose.axis, matrix, sizeof(m_pose.axis));
            Vec3Copy(matrix[3], m_pose.origin);
        }
        // The body's constraints go with it.
        if (m_orientation_constraint)
            phys_destroy_rbc_custom_orientation(m_orientation_constraint);
        if (m_path_constraint)
            NitrousVehicle_DestroyPathConstraint(m_path_constraint);
        m_orientation_constraint = nullptr;
        m_path_constraint = nullptr;
        // tread_destroyed tests these pointers before writing a radius, so clearing them keeps it
        // away from the wheels of a body that is gone.
        memset(m_wheel_constraint, 0, sizeof(m_wheel_constraint));
        m_flags |= NVEH_FLAG_PHYSICS_PAUSED;
        if (m_phys_user_data)
            Phys_ObjDestroy(m_phys_user_data);
        m_phys_user_data = nullptr;
        m_forward_vel = 0.0f;
    }
    unlock();
}

void NitrousVehicle::reapply_parameters_to_all()
{
    for (NitrousVehicle *v = first(); v; v = next(v))
        v->setup_body_and_wheels(v->m_params, false);
}

void NitrousVehicle::reset_all_bodies()
{
    for (NitrousVehicle *v = first(); v; v = next(v)) {
        // Passing false saves the current pose in m_pose before the body is destroyed. A vehicle
        // that was already paused is unpaused here as well.
        v->pause(false);
        v->unpause();
    }
}

void NitrousVehicle::tread_destroyed(const char *pieceName)
{
    // Runs before the name is looked at, so even a null or unknown piece turns a negative scale
    // into 1.
    if (m_speed_scale < 0.0f)
        m_speed_scale = 1.0f;
    if (!pieceName)
        return;
    int count;
    const int *wheels = Nveh_TreadWheels(pieceName, &count);
    if (!wheels)
        return;
    // A known tread drops the scale to 0 and halves the radius of its three wheels, for example
    // from 20 to 10. The half is taken from the parameters and not from the current radius, so a
    // second call does not shrink them further.
    m_speed_scale = 0.0f;
    const float radius = m_params ? m_params->wheelRadius * 0.5f : 0.0f;
    for (int i = 0; i < count; ++i) {
        if (rbc_wheel *wheel = m_wheel_constraint[wheels[i]])
            wheel->m_radius = radius;
    }
}

void G_ClearVehicleInputs()
{
    if (!NitrousVehicle::live_count())
        return;
    Phys_Lock();
    for (NitrousVehicle *v = NitrousVehicle::first(); v; v = NitrousVehicle::next(v)) {
        // A driverless vehicle keeps no stale command.
        if (v->m_ent && v->m_ent->vehicle && v->m_ent->vehicle->seats[0]._occupantEntNum == ENTITYNUM_NONE)
            memset(&v->m_controls.cmd, 0, sizeof(v->m_controls.cmd));
    }
    Phys_Unlock();
}
