/*
 * Sets friction and bounce for colliding pairs and turns touches into game events. For a pair,
 * phys_contact_setup picks the coefficients, reports vehicle collisions and records entity
 * contacts, which phys_take_entity_contact later hands to their owner. The activate callbacks wake
 * destructibles and dynamic entities: some dynamic entities get their physics object at once, the
 * rest wait in two queues. Phys_RunDeferredActivations empties those queues and applies crush
 * damage. A spin lock guards the entity contacts, but the queues have none, so filling and
 * draining them must not overlap.
 */
#include "physics/phys_auto_activate.h"

#include <atomic>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client.h"
#include "DynEntity/dynent_client_damage.h"
#include "cgame/cg_destructible_damage.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_main.h"
#include "game/g_local.h"
#include "game/g_means_of_death.h"
#include "physics/phys_collision_query.h"
#include "physics/phys_auto_rigid_body.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "qcommon/cm_local.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "vehicle/vehicle_def.h"
#include "zk/physics/include/collision/contact_point_info.h"
#include "zk/physics/include/collision/phys_gjk_geom.h"
#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/phys_warning.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rigid_body.h"

namespace {

// A fixed list in order of arrival. Repeated items are kept, and a drain reads the count, then
// sets it to zero.
struct deferred_queue_t {
    int items[PHYS_DEFERRED_ACTIVATIONS_MAX];
    int count;

    // A full queue drops the wake-up: a later step makes a fresh callback.
    void add(int item)
    {
        if (count < PHYS_DEFERRED_ACTIVATIONS_MAX)
            items[count++] = item;
    }
};

// Holds entity numbers, while the queue below holds absolute dynamic entity ids that also carry
// the draw type.
deferred_queue_t s_deferredDestructibles;
deferred_queue_t s_deferredDynEnts;

constexpr float CRUSH_DAMAGE = 100.0f;
constexpr float MAX_RESTITUTION_VEL = 3400.0f;
constexpr int CAMERA_MODE_HOVER = 6;
// Compared with the height of the body's up axis, which is 1 when upright and 0 on its side. Below
// 0.2 the vehicle leans more than about 78 degrees.
constexpr float VEHICLE_ON_ROOF_UP_Z = 0.2f;

standard_query s_standardQuery;

// The body and surface type of a pair's record (a group by its first member).
const broad_phase_info *Contact_Info(const broad_phase_base *bpb)
{
    if (bpb->is_bpg())
        return static_cast<const broad_phase_group *>(bpb)->m_list_bpi_head;
    return static_cast<const broad_phase_info *>(bpb);
}

phys_user_data *Contact_UserData(const broad_phase_info *bpi)
{
    // Gives null for a missing record, a record without a body and a body without user data, so
    // callers need one test.
    return bpi && bpi->m_rb ? static_cast<phys_user_data *>(bpi->m_rb->m_user_data) : nullptr;
}

// Scales the object's own values by the factors of the surface pair: friction 0.8 with a pair
// factor of 0.5 gives 0.4. A missing second record counts as surface type 0.
float Contact_SurfaceFriction(const phys_user_data *a, const broad_phase_info *ai, const broad_phase_info *bi,
                              float *bounce)
{
    const int typeA = static_cast<int>(ai->m_game_word), typeB = bi ? static_cast<int>(bi->m_game_word) : 0;
    // The types are signed here, so a game word too large for an int turns negative and fails the
    // range test.
    const bool valid = typeA >= 0 && typeA < G_BPM->m_max_num_surface_types && typeB >= 0 &&
                       typeB < G_BPM->m_max_num_surface_types;
    PHYS_ASSERT(valid, "surface_type_1 >= 0 && surface_type_1 < G_BPM->m_max_num_surface_types");
    const phys_surface_type_pair *pair = valid ? Phys_GetSurfaceTypePair(typeA, typeB) : nullptr;
    PHYS_ASSERT(pair, "G_BPM->g_surface_type_info_database");
    if (!pair) {
        *bounce = a->bounce;
        // With no pair to scale by, the object's own friction and bounce are used as they are.
        return a->friction;
    }
    *bounce = a->bounce * pair->bounce;
    return a->friction * pair->friction;
}

float Contact_VehicleFriction(const NitrousVehicle *vehicle, const rigid_body *rb)
{
    // Tested first, so a hover vehicle gets no friction even when it lies on its roof.
    if (vehicle->m_def && vehicle->m_def->cameraMode == CAMERA_MODE_HOVER)
        return 0.0f;
    if (rb->m_xform.m_axes.z.z < VEHICLE_ON_ROOF_UP_Z)
        return 1.0f;
    return Dvar_GetFloat(phys_vehicleFriction);
}

// The entity a vehicle ran into: the world for the world's pieces, the entity an auto rigid body
// follows, another vehicle's, or the owner of an entity's physics object; none for the rest.
int Contact_PartnerEntity(const broad_phase_info *bi)
{
    const rigid_body *rb = bi ? bi->m_rb : nullptr;
    if (!rb)
        return ENTITYNUM_NONE;
    // Environment bodies are settled here. One that is not of the world kind gives none, without a
    // look at its user data.
    if (rb->get_flag(rigid_body::FLAG_ENVIRONMENT_RIGID_BODY))
        return bi->m_contents == COLLISION_KIND_WORLD ? ENTITYNUM_WORLD : ENTITYNUM_NONE;
    if (const game_entity_t *ent = phys_auto_rigid_body_entity(rb))
        return ent->s.number;
    const phys_user_data *userData = static_cast<const phys_user_data *>(rb->m_user_data);
    if (const NitrousVehicle *other = NitrousVehicle_FromUserData(userData))
        return other->m_ent_num;
    if (userData && (userData->objectType == PHYS_OBJ_TYPE_ENTITY || rb->is_user_rigid_body()))
        return userData->owner;
    return ENTITYNUM_NONE;
}

// The point's speed along the normal from the vehicle's body toward the partner.
float Contact_ApproachSpeed(const rigid_body *vehicle, const rigid_body *partner, const phys_vec3 &point,
                            const phys_vec3 &normal)
{
    // Speed of the touching point, not of the centre: linear velocity plus spin crossed with the
    // arm from the body's position.
    phys_vec3 relative = vehicle->t_vel + phys_cross(vehicle->a_vel, point - vehicle->position());
    // Environment bodies count as standing still. For others only the closing speed remains: 300
    // toward a partner that moves away at 200 gives 100.
    if (partner && !partner->get_flag(rigid_body::FLAG_ENVIRONMENT_RIGID_BODY))
        relative = relative - (partner->t_vel + phys_cross(partner->a_vel, point - partner->position()));
    return phys_dot(relative, normal);
}

// A vehicle's body that begins to touch something reports the collision: where, the surface's
// normal toward the vehicle, how fast it ran in (inches per second), the surface type and what
// it hit. A contact kept from the previous sub-step is no new collision.
void Contact_ReportVehicleCollision(const contact_point_info *cpi, const broad_phase_info *ai,
                                    const broad_phase_info *bi, NitrousVehicle *vehicle, bool vehicleIsFirst)
{
    const broad_phase_info *own = vehicleIsFirst ? ai : bi;
    const broad_phase_info *partner = vehicleIsFirst ? bi : ai;
    if (!own || !partner || !own->m_rb || !partner->m_rb || cpi->m_point_pair_count <= 0 ||
        phys_find_rbc_contact(ai->m_rb, bi->m_rb))
        return;
    // The local contact point belongs to the first body, so its transform is used whichever side
    // the vehicle is on.
    const phys_vec3 point = phys_xform_point(ai->m_rb->m_xform, cpi->m_list_b1_r_loc[0]);
    // The contact normal runs from the first body to the second, so it is flipped when the vehicle
    // is second.
    const phys_vec3 toPartner = vehicleIsFirst ? cpi->m_normal : cpi->m_normal * -1.0f;
    const float speed = Contact_ApproachSpeed(own->m_rb, partner->m_rb, point, toPartner);
    nitrous_collision_report_t hit = {};
    Vec3Set(hit.point, point.x, point.y, point.z);
    Vec3Set(hit.normal, -toPartner.x, -toPartner.y, -toPartner.z);
    // The speed is cut to a whole number, so 99.7 becomes 99, and bodies moving apart report 0.
    hit.value = speed > 0.0f ? static_cast<int32_t>(speed) : 0;
    const uint32_t surface = partner->m_game_word;
    // A surface outside the world's types is reported as 0.
    hit.surfaceType = surface < PHYS_SURFACE_TYPE_WORLD_COUNT ? static_cast<int32_t>(surface) : 0;
    hit.entityNum = Contact_PartnerEntity(partner);
    NitrousVehicle_ReportCollision(vehicle, hit);
}

// Contacts come from the collision jobs in parallel; the owner takes them between steps.
std::atomic_flag s_entityContactLock = ATOMIC_FLAG_INIT;

// Each side that is an entity's physics object keeps the first new contact with another entity
// (not the world) until its owner takes it. A contact kept from the previous sub-step is no new
// one.
void Contact_RecordEntityContacts(const contact_point_info *cpi, const broad_phase_info *ai, const broad_phase_info *bi)
{
    if (!ai || !bi || !ai->m_rb || !bi->m_rb || cpi->m_point_pair_count <= 0)
        return;
    // Both sides are worked out before the lock is taken, so the collision jobs hold it only for
    // the short store below.
    phys_user_data *keepers[2] = {};
    int partners[2] = {ENTITYNUM_NONE, ENTITYNUM_NONE};
    for (int side = 0; side < 2; ++side) {
        phys_user_data *own = Contact_UserData(side == 0 ? ai : bi);
        if (!own || own->objectType != PHYS_OBJ_TYPE_ENTITY || own->ownerVehicle)
            continue;
        const int entityNum = Contact_PartnerEntity(side == 0 ? bi : ai);
        // The last test drops contacts between two bodies that belong to the same entity.
        if (entityNum == ENTITYNUM_NONE || entityNum == ENTITYNUM_WORLD || entityNum == own->owner)
            continue;
        keepers[side] = own;
        partners[side] = entityNum;
    }
    if ((!keepers[0] && !keepers[1]) || phys_find_rbc_contact(ai->m_rb, bi->m_rb))
        return;
    // The acquire here pairs with the release in clear, so the holder sees the contact fields the
    // previous holder wrote.
    while (s_entityContactLock.test_and_set(std::memory_order_acquire)) {
    }
    for (int side = 0; side < 2; ++side) {
        phys_user_data *own = keepers[side];
        // An untaken contact is not overwritten, so later ones are dropped until the owner takes
        // it.
        if (!own || own->hasContact)
            continue;
        own->hasContact = true;
        own->contactEntity = partners[side];
        // Turned to point from the partner toward this side's own body.
        own->contactNormal = side == 0 ? cpi->m_normal * -1.0f : cpi->m_normal;
    }
    s_entityContactLock.clear(std::memory_order_release);
}

} // namespace

// Returns true at most once for a recorded contact. When there is none, entityNum and normal are
// left untouched.
bool phys_take_entity_contact(phys_user_data *userData, int *entityNum, float normal[3])
{
    while (s_entityContactLock.test_and_set(std::memory_order_acquire)) {
    }
    const bool had = userData->hasContact;
    if (had) {
        *entityNum = userData->contactEntity;
        normal[0] = userData->contactNormal.x;
        normal[1] = userData->contactNormal.y;
        normal[2] = userData->contactNormal.z;
        // Clearing the flag under the lock lets the next new contact be recorded.
        userData->hasContact = false;
    }
    s_entityContactLock.clear(std::memory_order_release);
    return had;
}

// Marks the entity as activated and queues its number. The crush damage follows in
// phys_run_deferred_destructibles.
void destructible_ent_aa::activate(broad_phase_base *)
{
    PHYS_ASSERT(m_has_auto_activated == 0, "(m_has_auto_activated == 0)");
    m_has_auto_activated = true;
    PHYS_ASSERT(m_cent, "(cent->destructible)");
    s_deferredDestructibles.add(m_entity_num);
}

// An entity whose type uses physics gets its physics object right here. Others are queued for
// crush damage, and one that already has an object is left alone.
void dynamic_ent_aa::activate(broad_phase_base *)
{
    PHYS_ASSERT(m_has_auto_activated == 0, "(m_has_auto_activated == 0)");
    m_has_auto_activated = true;
    const int drawType = m_def->xModel ? DYNENT_DRAW_MODEL : DYNENT_DRAW_BRUSH;
    const int id = DynEnt_GetEntityId(m_def, drawType);
    PHYS_ASSERT(id >= 0, "(unsigned)(dynEntId) < (unsigned)(cm.dynEntCount[DynEntGetClientCollType( drawType )])");
    if (id < 0)
        return;
    DynEntityClient *client = DynEnt_GetClientEntity(id, drawType);
    if (client->physObjId)
        return;
    const DynEntityProps *props = DynEnt_GetEntityProps(m_def->type);
    if (props && props->usePhysics) {
        DynEntCl_CreatePhysObj(m_def, client, DynEnt_GetClientPose(id, drawType));
        return;
    }
    // One number carries both id and draw type, and phys_run_deferred_dynents splits it again.
    s_deferredDynEnts.add(DynEnt_GetAbsIdFromIdAndDrawType(id, drawType));
}

void phys_run_deferred_destructibles()
{
    const int count = s_deferredDestructibles.count;
    // Reset before the early return, so entries queued without a local client are dropped instead
    // of piling up.
    s_deferredDestructibles.count = 0;
    // Only a local client's entities are queued; without its records (the dedicated server) none
    // can be looked up.
    if (!CG_GetLocalClientGlobals(0))
        return;
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    for (int i = 0; i < count; ++i) {
        centity_t *cent = CG_GetEntity(0, s_deferredDestructibles.items[i]);
        CG_DestructibleDamage(cent, nullptr, up, cent->pose.origin, static_cast<int>(CRUSH_DAMAGE), MOD_CRUSH, 0, 0,
                              true);
    }
}

void phys_run_deferred_dynents()
{
    const int count = s_deferredDynEnts.count;
    s_deferredDynEnts.count = 0;
    for (int i = 0; i < count; ++i) {
        int id;
        int drawType;
        DynEnt_GetIdAndDrawType(s_deferredDynEnts.items[i], &id, &drawType);
        const vec3_t up = {0.0f, 0.0f, 1.0f};
        // The damage is applied at the entity's own origin with an upward direction, as for
        // destructibles.
        DynEntCl_Damage(0, id, drawType, DynEnt_GetClientPose(id, drawType)->origin, up, static_cast<int>(CRUSH_DAMAGE));
    }
}

void Phys_RunDeferredActivations()
{
    phys_run_deferred_destructibles();
    phys_run_deferred_dynents();
}

// Wake-ups waiting for the next drain. Those dropped by a full queue are not counted.
int phys_deferred_destructible_count()
{
    return s_deferredDestructibles.count;
}

int phys_deferred_dynent_count()
{
    return s_deferredDynEnts.count;
}

// Picks the coefficients by what the first body is. A vehicle uses its own bounce and the vehicle
// friction rule, two objects use their averages (0.6 and 0.4 give 0.5), and an object against
// anything without user data uses the surface pair.
void phys_contact_setup(contact_point_info *cpi, phys_collision_pair *pcp)
{
    float friction = 1.0f, bounce = 0.25f;
    uint32_t priority = 0;
    const broad_phase_info *ai = Contact_Info(pcp->m_bpb1);
    const broad_phase_info *bi = Contact_Info(pcp->m_bpb2);
    phys_user_data *a = Contact_UserData(ai);
    phys_user_data *b = Contact_UserData(bi);
    NitrousVehicle *va = NitrousVehicle_FromUserData(a), *vb = NitrousVehicle_FromUserData(b);
    // A paused vehicle on either side, or a first body without user data, keeps friction 1.0 and
    // bounce 0.25.
    if ((va && va->is_physics_paused()) || (vb && vb->is_physics_paused()) || !a) {
        // defaults
    } else if (va) {
        priority = 1;
        bounce = a->bounce;
        friction = Contact_VehicleFriction(va, ai->m_rb);
    } else if (b) {
        friction = (a->friction + b->friction) * 0.5f;
        bounce = (a->bounce + b->bounce) * 0.5f;
    } else {
        friction = Contact_SurfaceFriction(a, ai, bi, &bounce);
    }
    cpi->m_fric_coef = friction;
    cpi->m_bounce_coef = bounce;
    cpi->m_max_restitution_vel = MAX_RESTITUTION_VEL;
    contact_point_info_check(cpi);
    PHYS_ASSERT((priority & contact_point_info::FLAG_ORDER_CLASS_MASK) == priority,
                "(priority & FLAG_SOLVER_PRIORITY_MASK) == priority");
    // Old order class bits are cleared before the new priority goes in, so a stale value cannot
    // mix with it. Flags outside the bits named here are kept.
    cpi->m_flags = (cpi->m_flags & ~(contact_point_info::FLAG_ORDER_CLASS_MASK | 0x8u)) | priority | 0x10u;
    // Keeps just the low 32 bits of the second record's address, so on a 64-bit build it cannot be
    // turned back into a pointer.
    cpi->m_game_word = static_cast<int32_t>(reinterpret_cast<uintptr_t>(pcp->m_bpb2));
    // When two vehicles meet, each gets its own report, with the normal turned toward it. Paused
    // ones report nothing.
    for (NitrousVehicle *vehicle : {va, vb}) {
        if (vehicle && !vehicle->is_physics_paused())
            Contact_ReportVehicleCollision(cpi, ai, bi, vehicle, vehicle == va);
    }
    // Runs whichever branch chose the coefficients, so pairs left on the defaults are recorded
    // too.
    Contact_RecordEntityContacts(cpi, ai, bi);
}

// The dvar is read at each callback, so the assertion can be switched on or off without installing
// the callback again.
void Phys_DebugCallback(rigid_body *)
{
    if (Dvar_GetBool(phys_debugCallback))
        ASSERT_MSG(0, "0");
}

// Does nothing until G_BPM exists, so it has to be called after that is set up. The query object
// is static, so the stored pointer stays valid.
void phys_install_terrain_query()
{
    if (G_BPM)
        G_BPM->m_terrain_query = &s_standardQuery;
}

void phys_install_debug_callback()
{
    phys_set_debug_callback(Phys_DebugCallback);
}
