// Creation and destruction of physics objects: the body from the library's pool, the record of
// the object list, the geometries the object owns and its broad-phase node.
#include <cmath>
#include <cstring>

#include "physics/phys_assets.h"
#include "physics/phys_gjk_geoms.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"
#include "win32/win_critsect.h"
#include "win32/win_critsect_scope.h"
#include "zk/physics/include/collision/broad_phase.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rigid_body.h"

// The default mask 0x1C7 with the entity bit 0x02 and the dynamic-entity bit 0x04 taken out leaves
// 0x1C1 for objects that must pass through both.
enum : uint32_t {
    PHYS_BPI_FLAGS = broad_phase_base::FLAG_IS_BPI | broad_phase_base::FLAG_COMPOSE_XFORM,
    PHYS_COLLISION_MASK_NO_ENTS = PHYS_COLLISION_MASK_DEFAULT & ~(PHYS_COLLISION_MASK_ENTITIES |
                                                                  PHYS_COLLISION_MASK_DYN_ENTS),
    PHYS_SURFACE_TYPE_FLESH = 7,
};

static constexpr float PHYS_PROVISIONAL_EDGE = 3.0f;
// A model's geometries across more than this, or with bounds that are not numbers, make no body.
static constexpr float PHYS_MAX_OBJECT_SIZE = 10000.0f;
// Written into each body that PhysCreate_InitBody sets up; kinematic bodies take another path and
// are not given this cap here.
static constexpr float PHYS_BODY_MAX_ANGULAR_SPEED = 16.0f;

static phys_vec3 PhysCreate_Vec(const float *v)
{
    return phys_vec3(v[0], v[1], v[2]);
}

static bool PhysCreate_HasNaN(const float *v)
{
    // Catches NaN alone; an infinite component passes this test.
    return std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2]);
}

// Every creation and destruction holds the section of the object list and the bodies itself
// (callers may already hold it through Phys_Lock).
struct PhysObjSection : CriticalSectionScope {
    PhysObjSection() : CriticalSectionScope(CRITSECT_PHYSICS) {}
};

// Linear walk that returns the first record with the id, so the caller must hold the object
// section. Dynamic and kinematic objects share one id space, because both creation paths search
// this same list.
static phys_user_data *PhysCreate_FindShared(int32_t sharedId)
{
    // -1 stands for no sharing; without this exit, two unrelated unshared objects would be taken
    // for the same one.
    if (sharedId == -1)
        return nullptr;
    for (phys_user_data *userData = Phys_ObjListFirst(); userData; userData = Phys_ObjListNext(userData)) {
        if (userData->sharedId == sharedId)
            return userData;
    }
    return nullptr;
}

static phys_user_data *PhysCreate_AddRecord()
{
    phys_user_data *userData = Phys_ObjListAdd();
    if (userData) {
        // Later code leans on the zeroed record: a null m_bpb means no node to remove, and the
        // impulse count and contact flag start clear. The kinematic path also leaves mass,
        // friction, owner and object type at zero.
        std::memset(static_cast<void *>(userData), 0, sizeof(*userData));
        Phys_Print("Create user data 0x%X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(userData)));
    }
    return userData;
}

// Bounds of the geometries in the object's own frame.
static void PhysCreate_GeomBounds(gjk_geom_list *list, phys_vec3 *mins, phys_vec3 *maxs)
{
    // Keeps the zero start values out of the union: one geometry spanning 10 to 20 gives 10 to 20,
    // not 0 to 20. An empty list leaves both corners at zero.
    bool first = true;
    *mins = *maxs = phys_vec3(0.0f, 0.0f, 0.0f);
    for (gjk_base_t *geom = list->m_head; geom; geom = geom->m_next) {
        // The box is refreshed before the getters below read it.
        geom->update_local_aabb();
        *mins = first ? geom->get_aabb_min() : phys_vec_min(*mins, geom->get_aabb_min());
        *maxs = first ? geom->get_aabb_max() : phys_vec_max(*maxs, geom->get_aabb_max());
        first = false;
    }
}

// Identity transforms and the offset that puts the body at the geometries' centre (plus the
// mass offset).
static void PhysCreate_TakeGeoms(phys_user_data *userData, gjk_geom_list *list, const phys_vec3 &massOffset,
                                 phys_vec3 *mins, phys_vec3 *maxs)
{
    // Ownership moves here. The caller's list is emptied right after the copy, so clearing it
    // later cannot free geometries the record now holds.
    userData->m_gjk_geom_list = *list;
    *list = {nullptr, 0};
    // Measured from the record's list, since the caller's is already empty; the bounds also go
    // back to the caller, which derives the final inertia from them.
    PhysCreate_GeomBounds(&userData->m_gjk_geom_list, mins, maxs);
    phys_transform_identity(&userData->centerOfMassOffset);
    // PhysCreate_FillRecord overwrites this for dynamic bodies, while a kinematic object keeps the
    // identity axes and only gets its origin set.
    phys_transform_identity(&userData->objectTransform);
    // Bounds (0,0,0) to (10,20,30) with a mass offset of (0,0,2) have their centre at (5,10,17),
    // so the stored origin is (-5,-10,-17). Subtracting the centre is what brings the body's own
    // origin onto it.
    userData->centerOfMassOffset.m_origin = -((*mins + *maxs) * 0.5f + massOffset);
}

static void PhysCreate_StartTimers(phys_user_data *userData)
{
    // Both timers start a hundredth of a second above their dvar's value.
    userData->impactSilenceTimer = Dvar_GetFloat(phys_impact_silence_window) + 0.01f;
    userData->reevalTimer = Dvar_GetFloat(phys_reeval_frequency) + 0.01f;
}

// ---------------------------------------------------------------------------------------------
// Broad-phase nodes

static broad_phase_info *PhysCreate_Node(phys_user_data *userData, gjk_base_t *geom, uint32_t mask)
{
    ASSERT(geom);
    ASSERT(geom->get_flag(gjk_base_t::FLAG_GEOM_ID_VALID));
    // Null when no node is to be had; the callers pass that on instead of failing the creation.
    broad_phase_info *bpi = broad_phase_alloc_info();
    if (!bpi)
        return nullptr;
    bpi->m_box_min = bpi->m_box_max = bpi->m_translation = phys_vec3(0.0f, 0.0f, 0.0f);
    bpi->m_flags = PHYS_BPI_FLAGS;
    bpi->m_list_bpb_next = nullptr;
    bpi->m_bpb_cluster_next = nullptr;
    bpi->m_sap_node = nullptr;
    bpi->m_pair_filter_flags = 0;
    bpi->m_contents = mask;
    bpi->m_second_mask = 0;
    bpi->m_rb = userData->body;
    // The node keeps addresses inside the body and the record, not copies. Hence userData->body
    // must be set before a node is made, and the node must be gone before the body or the record
    // is.
    bpi->m_rb_xform = &userData->body->m_xform;
    bpi->m_geom_xform = &userData->objectTransform;
    bpi->m_local_xform = &userData->centerOfMassOffset;
    // Borrowed from the record's geometry list, which Phys_ObjDestroy clears only after the node
    // is freed.
    bpi->m_geom = geom;
    bpi->m_geom_id = geom->get_unique_id();
    bpi->m_game_word = PHYS_SURFACE_TYPE_OBJECT;
    return bpi;
}

static broad_phase_base *PhysCreate_Group(phys_user_data *userData, uint32_t mask)
{
    broad_phase_group *bpg = broad_phase_alloc_group();
    if (!bpg)
        return nullptr;
    std::memset(static_cast<void *>(bpg), 0, sizeof(*bpg));
    bpg->m_flags = broad_phase_base::FLAG_IS_BPG;
    // When a member cannot be allocated the loop ends and the group keeps those linked so far.
    // Members are pushed at the head, so they end up in the reverse of the geometry order.
    for (gjk_base_t *geom = userData->m_gjk_geom_list.m_head; geom; geom = geom->m_next) {
        broad_phase_info *member = PhysCreate_Node(userData, geom, mask);
        if (!member)
            break;
        member->m_flags |= broad_phase_base::FLAG_ON_BPG_LIST;
        member->m_list_bpb_next = bpg->m_list_bpi_head;
        bpg->m_list_bpi_head = member;
        ++bpg->m_count;
        // The group carries the union of its members' masks and filter flags.
        bpg->m_contents |= member->m_contents;
        bpg->m_pair_filter_flags |= member->m_pair_filter_flags;
    }
    return bpg;
}

static uint32_t PhysCreate_CollisionMask(int32_t objectType)
{
    // With the dvar on, entities and ragdolls keep 0x1C7, while pieces, effects and xdolls drop to
    // 0x1C1.
    if (Dvar_GetBool(phys_disableEntsAndDynEntsCollision) && objectType != PHYS_OBJ_TYPE_ENTITY &&
        objectType != PHYS_OBJ_TYPE_RAGDOLL)
        return PHYS_COLLISION_MASK_NO_ENTS;
    return PHYS_COLLISION_MASK_DEFAULT;
}

// Needs the body, the object type and the geometries already in the record, so it runs last in a
// creation. One geometry gets a plain node; two or more are gathered under a group.
static void PhysCreate_AddNode(phys_user_data *userData)
{
    const int32_t count = userData->m_gjk_geom_list.get_geom_count();
    ASSERT(count >= 1);
    const uint32_t mask = PhysCreate_CollisionMask(userData->objectType);
    broad_phase_base *bpb = count < 2 ? PhysCreate_Node(userData, userData->m_gjk_geom_list.m_head, mask)
                                      : PhysCreate_Group(userData, mask);
    // Stored even when null: the object then lives without a node, and PhysCreate_RemoveNode
    // returns early for it.
    userData->m_bpb = bpb;
    if (!bpb)
        return;
    phys_bpb_add_pending(bpb);
    broad_phase_add_to_sap(bpb);
}

static void PhysCreate_RemoveNode(phys_user_data *userData)
{
    broad_phase_base *bpb = userData->m_bpb;
    if (!bpb)
        return;
    // Only a node still flagged as listed is taken off the pending list that PhysCreate_AddNode
    // put it on.
    if (bpb->get_flag(broad_phase_base::FLAG_ON_ENV_LIST))
        phys_bpb_remove_pending(bpb);
    if (bpb->is_bpg()) {
        broad_phase_group *bpg = static_cast<broad_phase_group *>(bpb);
        broad_phase_remove_from_sap(bpg);
        for (broad_phase_info *member = bpg->m_list_bpi_head; member;) {
            // Read before the member is freed, because its link cannot be relied on afterwards.
            broad_phase_info *next = static_cast<broad_phase_info *>(member->m_list_bpb_next);
            member->m_flags &= ~broad_phase_base::FLAG_ON_BPG_LIST;
            broad_phase_free_info(member);
            member = next;
        }
        broad_phase_free_group(bpg);
    } else {
        broad_phase_free_info(static_cast<broad_phase_info *>(bpb));
    }
    userData->m_bpb = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Creation

static void PhysCreate_BoxInertia(float mass, const phys_vec3 &edges, phys_vec3 *inertia)
{
    float volume;
    phys_vec3 unit;
    // The box's moments are scaled by mass over volume, its density: a 3-unit cube has volume 27,
    // so a mass of 54 gives a factor of 2. A box with no volume uses the mass itself as the
    // factor, which avoids dividing by zero.
    phys_box_mass_properties(edges, &volume, &unit);
    *inertia = unit * (volume > 0.0f ? mass / volume : mass);
}

// The record's fields from the creation state.
static void PhysCreate_FillRecord(phys_user_data *userData, rigid_body *body, const PhysObjState *state)
{
    // Leaves the geometry list and the centre-of-mass offset alone, as PhysCreate_TakeGeoms has
    // filled them by now. The body pointer set here is what the broad-phase nodes read next.
    userData->body = body;
    userData->objectTransform.m_axes = {PhysCreate_Vec(state->axis[0]), PhysCreate_Vec(state->axis[1]),
                                        PhysCreate_Vec(state->axis[2])};
    userData->objectTransform.m_origin = PhysCreate_Vec(state->position);
    userData->bounce = state->bounce;
    userData->floatRate = state->floatRate;
    userData->friction = state->friction;
    userData->reserved = state->reserved;
    userData->mass = state->mass;
    userData->sharedId = state->sharedId;
    // The creator's own reference, dropped by its call to Phys_ObjDestroy.
    userData->refCount = 1;
    userData->unused[0] = userData->unused[1] = -1;
    userData->owner = state->owner;
    userData->objectType = state->objectType;
    PhysCreate_StartTimers(userData);
    // No PHYS_USER_DATA_FLAG_FULL_DRAG at the start; an owner that wants the undoubled drags adds
    // the bit through Phys_ObjAddFlags.
    userData->flags = 0;
    userData->buoyancyMin = PhysCreate_Vec(state->buoyancyMin);
    userData->buoyancyMax = PhysCreate_Vec(state->buoyancyMax);
    userData->massOffset = PhysCreate_Vec(state->centerOfMassOffset);
}

static void PhysCreate_InitBody(phys_user_data *userData, rigid_body *body, const PhysObjState *state,
                                const phys_vec3 &mins, const phys_vec3 &maxs)
{
    const phys_vec3 provisional(PHYS_PROVISIONAL_EDGE, PHYS_PROVISIONAL_EDGE, PHYS_PROVISIONAL_EDGE);
    phys_vec3 inertia;
    PhysCreate_BoxInertia(state->mass, provisional, &inertia);
    phys_transform objectXform;
    objectXform.m_axes = {PhysCreate_Vec(state->axis[0]), PhysCreate_Vec(state->axis[1]),
                          PhysCreate_Vec(state->axis[2])};
    objectXform.m_origin = PhysCreate_Vec(state->position);
    phys_transform inverseOffset, pose;
    // The offset leads from the object's frame to the body's centre, so its inverse is composed
    // after the object's transform. With identity axes, position (100,0,0) and offset origin
    // (-5,-10,-17), the body starts at (105,10,17).
    phys_transform_invert(&inverseOffset, userData->centerOfMassOffset);
    phys_transform_compose(&pose, objectXform, inverseOffset);
    const phys_vec3 t_vel = PhysCreate_Vec(state->velocity);
    const phys_vec3 a_vel = PhysCreate_Vec(state->angVelocity);
    ASSERT(Vec3Length(t_vel) < 100000.0f);
    ASSERT(Vec3Length(a_vel) < 1000.0f);
    const int32_t restParameter = state->objectType == PHYS_OBJ_TYPE_RAGDOLL ? 1 : 3;
    rigid_body_init(body, state->mass, inertia, pose, t_vel, a_vel, restParameter);
    body->m_user_data = userData;
    float dir[3];
    Dvar_GetVec3(phys_gravity_dir, dir);
    const float g = Dvar_GetFloat(phys_gravity);
    // Each body holds its own gravity vector, direction times strength as the dvars stand at
    // creation: (0,0,-1) with 800 gives (0,0,-800).
    body->m_gravity = phys_vec3(dir[0] * g, dir[1] * g, dir[2] * g);
    body->m_max_angular_speed = PHYS_BODY_MAX_ANGULAR_SPEED;
    body->m_linear_damping = Dvar_GetFloat(phys_dragLinear);
    body->m_angular_damping = Dvar_GetFloat(phys_dragAngular);
    PhysCreate_FillRecord(userData, body, state);
    // The final inertia: the geometries' box with the body's mass.
    const float mass = body->get_inv_mass() > 0.0f ? 1.0f / body->get_inv_mass() : state->mass;
    // The same bounds passed PhysCreate_GeomsFit before the body was made, so the assert below
    // restates that limit.
    const phys_vec3 dim = maxs - mins;
    ASSERT(Vec3Length(dim) < PHYS_MAX_OBJECT_SIZE);
    PhysCreate_BoxInertia(mass, dim, &inertia);
    // The geometries come from a model: flat ones give a body that takes no turn.
    rigid_body_set_input_inertia(body, inertia);
}

static bool PhysCreate_GeomsFit(gjk_geom_list *list)
{
    phys_vec3 mins, maxs;
    PhysCreate_GeomBounds(list, &mins, &maxs);
    const float size = Vec3Length(maxs - mins);
    // Written as "less than" so that a NaN size fails the comparison and is refused; exactly 10000
    // is refused too. It runs on the caller's list before anything is allocated, so a refusal has
    // only the geometries to free.
    if (size < PHYS_MAX_OBJECT_SIZE)
        return true;
    Com_PrintWarning(CON_CHANNEL_PHYS, "Physics object %g units across is too large\n", size);
    return false;
}

physObjId Phys_ObjCreateFromState(const PhysObjState *state, gjk_geom_list *list)
{
    ASSERT(state);
    ASSERT(list);
    ASSERT(!PhysCreate_HasNaN(state->position) && !PhysCreate_HasNaN(state->velocity) &&
           !PhysCreate_HasNaN(state->angVelocity) && !PhysCreate_HasNaN(state->centerOfMassOffset));
    // Held until return, so the search for a shared object and the creation after it are one step:
    // two threads cannot both miss the same id and create it twice.
    PhysObjSection section;
    // A hit ignores the rest of the state: the existing object keeps its position, mass and
    // geometries. The added reference needs its own Phys_ObjDestroy.
    if (phys_user_data *shared = PhysCreate_FindShared(state->sharedId)) {
        gjk_geom_list_clear(list);
        ++shared->refCount;
        Phys_Print("Inc user data ref count 0x%X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(shared)));
        return shared;
    }
    if (!PhysCreate_GeomsFit(list)) {
        gjk_geom_list_clear(list);
        return PHYS_OBJ_ID_NULL;
    }
    rigid_body *body = phys_create_rigid_body(true);
    if (!body) {
        gjk_geom_list_clear(list);
        Com_PrintWarning(CON_CHANNEL_PHYS, "Maximum number of physics bodies exceeded\n");
        return PHYS_OBJ_ID_NULL;
    }
    Phys_Print("Create rb 0x%X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(body)));
    phys_user_data *userData = PhysCreate_AddRecord();
    if (!userData) {
        gjk_geom_list_clear(list);
        // The record is claimed after the body, so this failure has to hand the body back.
        phys_destroy_rigid_body(body);
        Phys_Print("Destroy rb 0x%X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(body)));
        Com_PrintWarning(CON_CHANNEL_PHYS, "Maximum number of Phys User Data exceeded\n");
        return PHYS_OBJ_ID_NULL;
    }
    phys_vec3 mins, maxs;
    // The order of these three calls is fixed: the first sets the offset and bounds that
    // PhysCreate_InitBody uses, and that one sets the body pointer and object type that
    // PhysCreate_AddNode reads.
    PhysCreate_TakeGeoms(userData, list, PhysCreate_Vec(state->centerOfMassOffset), &mins, &maxs);
    PhysCreate_InitBody(userData, body, state, mins, maxs);
    PhysCreate_AddNode(userData);
    return userData;
}

physObjId Phys_ObjCreate(const vec3_t position, const vec4_t quat, const vec3_t velocity, const PhysPreset *physPreset,
                         gjk_geom_list *list, int sharedId, int owner, int objectType)
{
    ASSERT(Phys_IsInited());
    ASSERT(physPreset);
    ASSERT(list);
    ASSERT(!PhysCreate_HasNaN(position) && !PhysCreate_HasNaN(quat) && !PhysCreate_HasNaN(velocity));
    // Zeroed so that the fields not set below, such as the angular velocity, start at zero.
    PhysObjState state = {};
    Vec3Copy(position, state.position);
    UnnormalizedQuatToAxis(quat, state.axis);
    Vec3Copy(velocity, state.velocity);
    Vec3Copy(physPreset->massOffset, state.centerOfMassOffset);
    Vec3Copy(physPreset->buoyancyMin, state.buoyancyMin);
    Vec3Copy(physPreset->buoyancyMax, state.buoyancyMax);
    state.mass = physPreset->mass;
    state.friction = physPreset->friction;
    state.bounce = physPreset->bounce;
    state.creationTime = Phys_GetTime();
    state.sharedId = sharedId;
    const float floatScale = physPreset->canFloat ? -1.1f : -0.9f;
    // Truncated to a whole number: with a gravity of 800, a preset that floats gets -880 and one
    // that doesn't gets -720.
    state.floatRate = static_cast<int32_t>(Dvar_GetFloat(phys_gravity) * floatScale);
    state.owner = owner;
    state.objectType = objectType;
    return Phys_ObjCreateFromState(&state, list);
}

// The kinematic shape of a player or actor, relative to its origin.
static gjk_base_t *PhysCreate_UserShape(int kind, gjk_collision_visitor *builder)
{
    // The rows are world z, x and y, so the cylinders' first axis points up.
    static const vec3_t s_up[3] = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    switch (kind) {
    // The centre's height equals the last size here (35) and in the next case (20). Taken as half
    // the height, that stands the cylinders on the origin, from 0 to 70 and from 0 to 40.
    case 3: {
        const vec3_t centre = {0.0f, 0.0f, 35.0f};
        return gjk_cylinder_create_from_axis(s_up, centre, 15.0f, 35.0f, PHYS_SURFACE_TYPE_FLESH, builder);
    }
    case 4: {
        const vec3_t centre = {0.0f, 0.0f, 20.0f};
        return gjk_cylinder_create_from_axis(s_up, centre, 35.0f, 20.0f, PHYS_SURFACE_TYPE_FLESH, builder);
    }
    case 5: {
        const vec3_t centre = {0.0f, 0.0f, 45.0f};
        return gjk_capsule_create(centre, 15.0f, 5.0f, 2, PHYS_SURFACE_TYPE_FLESH, builder);
    }
    case 6: {
        const vec3_t mins = {-1.0f, -1.0f, -1.0f};
        const vec3_t maxs = {1.0f, 1.0f, 1.0f};
        return gjk_aabb_create_from_bounds(mins, maxs, PHYS_SURFACE_TYPE_FLESH, builder);
    }
    // Any other kind gets a box 30 wide and 60 high with its base at the origin.
    default: {
        const vec3_t mins = {-15.0f, -15.0f, 0.0f};
        const vec3_t maxs = {15.0f, 15.0f, 60.0f};
        return gjk_aabb_create_from_bounds(mins, maxs, PHYS_SURFACE_TYPE_FLESH, builder);
    }
    }
}

physObjId Phys_ObjCreateUserRigidBody(const vec3_t position, int ownerId, int kind)
{
    PhysObjSection section;
    // On a hit, position and kind are ignored; only the reference count changes.
    if (phys_user_data *shared = PhysCreate_FindShared(ownerId)) {
        ASSERT(shared->body->is_user_rigid_body());
        ++shared->refCount;
        Phys_Print("Inc user data ref count 0x%X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(shared)));
        return shared;
    }
    user_rigid_body *body = phys_create_user_rigid_body(true);
    if (!body) {
        Com_PrintWarning(CON_CHANNEL_PHYS, "Maximum number of physics bodies exceeded \n");
        return PHYS_OBJ_ID_NULL;
    }
    Phys_Print("Create user rb 0x%X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(body)));
    phys_user_data *userData = PhysCreate_AddRecord();
    if (!userData) {
        phys_destroy_user_rigid_body(body);
        Phys_Print("Destroy user rb 0x%X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(body)));
        return PHYS_OBJ_ID_NULL;
    }
    gjk_geom_list shape = {nullptr, 0};
    create_gjk_geom_collision_visitor builder(&shape);
    if (gjk_base_t *geom = PhysCreate_UserShape(kind, &builder))
        builder.push_geom(geom);
    ASSERT(userData->m_gjk_geom_list.get_geom_count() == 0);
    phys_vec3 mins, maxs;
    // For the default box the centre is (0,0,30) and the stored offset (0,0,-30), so the body is
    // placed 30 above the given position.
    PhysCreate_TakeGeoms(userData, &shape, phys_vec3(0.0f, 0.0f, 0.0f), &mins, &maxs);
    PhysCreate_StartTimers(userData);
    userData->flags = 0;
    phys_transform pose;
    phys_transform_identity(&pose);
    // Subtracting the offset's origin equals composing with its inverse, because its axes are
    // identity.
    pose.m_origin = PhysCreate_Vec(position) - userData->centerOfMassOffset.m_origin;
    rigid_body_init_user(body, nullptr);
    rigid_body_set_user_pose(body, pose);
    // The current transform is assigned directly as well, so the body already stands at its place
    // when it is listed.
    body->m_xform = pose;
    body->m_flags |= rigid_body::FLAG_KEEP_AWAKE;
    body->m_user_data = userData;
    userData->body = body;
    userData->objectTransform.m_origin = PhysCreate_Vec(position);
    userData->refCount = 1;
    userData->sharedId = ownerId;
    // Comes last, once the record is complete. This path doesn't call PhysCreate_AddNode.
    Phys_UserRigidBodyListAdd(userData);
    return userData;
}

// ---------------------------------------------------------------------------------------------
// Destruction

void Phys_ObjDestroy(physObjId id)
{
    PhysObjSection section;
    ASSERT(Phys_IsInited());
    ASSERT(id && id != PHYS_OBJ_ID_DEAD);
    if (!id || id == PHYS_OBJ_ID_DEAD)
        return;
    // Earlier calls only give up a reference; the teardown below runs for the call that brings the
    // count to zero.
    if (--id->refCount != 0)
        return;
    rigid_body *body = id->body;
    // Done first, while the body still exists. The node goes next because it points at the body,
    // the record and the geometries, which are released after it.
    phys_clear_wheel_ground_contacts(body);
    PhysCreate_RemoveNode(id);
    if (body->is_user_rigid_body()) {
        Phys_UserRigidBodyListRemove(id);
        phys_destroy_user_rigid_body(static_cast<user_rigid_body *>(body));
        Phys_Print("Destroy user rb 0x%X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(body)));
    } else {
        phys_destroy_rigid_body(body);
        Phys_Print("Destroy rb 0x%X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(body)));
    }
    id->body = nullptr;
    gjk_geom_list_clear(&id->m_gjk_geom_list);
    Phys_Print("Destroy user data 0x%X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(id)));
    // The record goes last, since every step above still reads it.
    Phys_ObjListRemove(id);
}
