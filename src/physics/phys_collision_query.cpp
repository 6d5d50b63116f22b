#include "physics/phys_collision_query.h"

#include <atomic>
#include <cmath>
#include <new>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_coll.h"
#include "bgame/bg_entity_state.h"
#include "cgame/cg_entity_record.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "glass/glass_assets.h"
#include "glass/glass_server.h"
#include "physics/phys_auto_activate.h"
#include "physics/phys_auto_rigid_body.h"
#include "physics/phys_bpei_tree.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_colgeom_visitor.h"
#include "physics/phys_geom_build.h"
#include "physics/phys_gjk_geoms.h"
#include "physics/phys_objects.h"
#include "physics/phys_debug_draw.h"
#include "physics/phys_world.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_world.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/phys_avl_tree.h"
#include "zk/physics/include/phys_mutex.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rigid_body.h"

namespace {

enum : int {
    USER_BOX_QUERY_MAX = 128,
    ENTITY_QUERY_MAX = 16,
    DYNENT_QUERY_MAX = 4096,
    GLASS_QUERY_MAX = 128,
};

enum : uint32_t {
    CONTENTS_QUERY_FULL = 0x281EE93,
    CONTENTS_QUERY_SMALL = 0x211,
    CONTENTS_QUERY_DEFAULT = 0x280EC93,
};

constexpr float RECORD_GROWTH = 0.51f;

// The process's entries: one per queried piece, read by the collision jobs at once.
struct bpei_map_t {
    bpei_tree_t tree;
    phys_rw_lock lock;
};

bpei_map_t s_bpeiMap;
phys_transform s_identity = {phys_mat33_identity(), phys_vec3(0.0f, 0.0f, 0.0f)};

// Readers share the map; a new entry is inserted under the writer lock after a second search.
bpei_node_t *Bpei_FindOrMake(const void *first, const void *second = nullptr)
{
    phys_rw_lock_shared(&s_bpeiMap.lock);
    bpei_node_t *node = s_bpeiMap.tree.m_tree.find(bpei_key(first, second));
    phys_rw_lock_shared_release(&s_bpeiMap.lock);
    if (node)
        return node;
    phys_rw_lock_exclusive(&s_bpeiMap.lock);
    node = bpei_tree_find_or_add(&s_bpeiMap.tree, first, second);
    phys_rw_lock_exclusive_release(&s_bpeiMap.lock);
    PHYS_ASSERT(node, "bpei");
    return node;
}

void Bpei_Take(bpei_node_t *node)
{
    std::atomic_ref<uint32_t> token(node->m_token);
    uint32_t expected = 0;
    while (!token.compare_exchange_weak(expected, 1, std::memory_order_acquire))
        expected = 0;
}

void Bpei_Release(bpei_node_t *node)
{
    std::atomic_ref<uint32_t> token(node->m_token);
    PHYS_ASSERT(token.load() == 1, "GetStuff32(&m_token) == 1");
    token.store(0, std::memory_order_release);
}

broad_phase_info *Bpei_Record(const bpei_node_t *node)
{
    return static_cast<broad_phase_info *>(node->m_data);
}

void *Query_Alloc(uint32_t size, uint32_t alignment, const char *text)
{
    // Running out of the step's memory leaves the piece out (the allocator reports it) rather
    // than ending the process.
    return G_BPM->g_collision_memory_buffer.allocate_concurrent(size, alignment, true, text);
}

// Where a record's geometry sits: its body, the body's world transform, the geometry frame's
// world transform and the geometry frame within the body.
struct query_placement_t {
    rigid_body *rb;
    const phys_transform *rbToWorld;
    phys_transform *geomToWorld;
    const phys_transform *geomToBody;
    uint32_t kind;
    phys_auto_activate_callback *autoActivate;
};

query_placement_t Query_World()
{
    return {phys_get_world_rigid_body(), &s_identity, &s_identity, &s_identity, COLLISION_KIND_WORLD, nullptr};
}

// A record for a geometry; pushed on the step's record list. One with a callback wakes what it
// stands for when a body is about to touch it.
broad_phase_info *Query_MakeRecord(gjk_base_t *geom, uint32_t id, int stype, const query_placement_t &place)
{
    auto *bpi = static_cast<broad_phase_info *>(
        Query_Alloc(sizeof(broad_phase_info), alignof(broad_phase_info), "broad phase collision out of memory."));
    if (!bpi)
        return nullptr;
    *bpi = {};
    bpi->m_flags = broad_phase_base::FLAG_IS_BPI | broad_phase_base::FLAG_IS_BPI_ENV;
    if (place.autoActivate) {
        bpi->m_flags |= broad_phase_base::FLAG_HAS_AUTO_ACTIVATE;
        bpi->m_auto_activate = place.autoActivate;
    }
    bpi->m_contents = place.kind;
    bpi->m_rb = place.rb;
    bpi->m_rb_xform = place.rbToWorld;
    bpi->m_geom_xform = place.geomToWorld;
    bpi->m_local_xform = place.geomToBody;
    bpi->m_geom = geom;
    bpi->m_geom_id = id;
    bpi->m_game_word = static_cast<uint32_t>(stype);
    geom->m_unique_id = id;
    geom->m_flags |= gjk_base_t::FLAG_GEOM_ID_VALID;
    geom->world_box(*place.geomToWorld, &bpi->m_box_min, &bpi->m_box_max);
    const phys_vec3 grow(RECORD_GROWTH, RECORD_GROWTH, RECORD_GROWTH);
    bpi->m_box_min = bpi->m_box_min - grow;
    bpi->m_box_max = bpi->m_box_max + grow;
    bpi->m_translation = place.rb ? place.rb->m_sweep : phys_vec3(0.0f, 0.0f, 0.0f);
    broad_phase_base *head = G_BPM->m_temp_env_head;
    do {
        bpi->m_list_bpb_next = head;
    } while (!__atomic_compare_exchange_n(reinterpret_cast<broad_phase_base **>(&G_BPM->m_temp_env_head), &head,
                                          static_cast<broad_phase_base *>(bpi), false, __ATOMIC_ACQ_REL,
                                          __ATOMIC_ACQUIRE));
    G_BPM->m_temp_env_count.fetch_add(1);
    return bpi;
}

// The piece's record of this step, built once by whichever query takes its entry first.
template <class Build>
void Query_AddPiece(const void *piece, terrain_query_result *result, Build &&build)
{
    bpei_node_t *node = Bpei_FindOrMake(piece);
    if (!node)
        return;
    if (!node->m_data) {
        Bpei_Take(node);
        if (!node->m_data)
            node->m_data = build(node->m_unique_id);
        Bpei_Release(node);
    }
    if (node->m_data)
        terrain_query_result_add(result, Bpei_Record(node));
}

// The step's header of one entity: its placement for the world body and its wake-up callback.
struct ebpih_t {
    phys_transform *m_mat;
    phys_auto_activate_callback *m_aa;
};

// Temporary geometries of the step, made in the library's collision memory; pointed at one
// entity, it builds or finds again the records of the entity's pieces that the query reaches.
class gjk_physics_collision_visitor : public gjk_collision_visitor {
public:
    gjk_physics_collision_visitor(const terrain_query *q, terrain_query_result *result) : m_query(q), m_result(result)
    {
    }

    void *alloc(uint32_t size, uint32_t alignment, bool) override
    {
        return Query_Alloc(size, alignment, "gjk terrain query out of memory.");
    }
    bool is_temp_allocator() override { return true; }
    void get_query_bounds(phys_vec3 *mins, phys_vec3 *maxs) override
    {
        *mins = phys_vec_min(m_local_min, m_local_min + m_local_sweep);
        *maxs = phys_vec_max(m_local_max, m_local_max + m_local_sweep);
    }
    // True with the piece's entry held when its record must still be built.
    bool begin_geom(const void *piece) override
    {
        PHYS_ASSERT(piece, "(geom)");
        m_local_database_id = bpei_key(m_entity_key, piece);
        m_local_bpei = Bpei_FindOrMake(m_entity_key, piece);
        if (!m_local_bpei)
            return false;
        if (m_local_bpei->m_data) {
            terrain_query_result_add(m_result, Bpei_Record(m_local_bpei));
            return false;
        }
        Bpei_Take(m_local_bpei);
        if (m_local_bpei->m_data) {
            Bpei_Release(m_local_bpei);
            terrain_query_result_add(m_result, Bpei_Record(m_local_bpei));
            return false;
        }
        return true;
    }
    void add_geom(gjk_base_t *geom) override
    {
        const phys_check checks[] = {
            {geom != nullptr, "(gjk_geom)"},
            {geom && geom->stype >= 0 && geom->stype < PHYS_SURFACE_TYPE_COUNT,
             "(gjk_geom->stype >= 0 && gjk_geom->stype < MAX_NUM_SURFACE_TYPES)"},
            {m_local_bpei != nullptr, "(m_local_bpei)"},
            {m_local_bpei && !m_local_bpei->m_data, "(m_local_bpei->m_data == 0)"},
            {m_local_bpei && m_local_bpei->m_database_id == m_local_database_id,
             "(m_local_bpei->m_database_id == m_local_database_id)"},
        };
        if (!PHYS_CHECKS(checks))
            return;
        const query_placement_t place = {m_rb, m_rb_to_world, m_cg_to_world, m_cg_to_rb, m_kind, m_aa};
        m_local_bpei->m_data = Query_MakeRecord(geom, m_local_bpei->m_unique_id, geom->stype, place);
        Bpei_Release(m_local_bpei);
        if (m_local_bpei->m_data)
            terrain_query_result_add(m_result, Bpei_Record(m_local_bpei));
    }
    bool test_bounds(const phys_vec3 &mins, const phys_vec3 &maxs, const void *piece) override
    {
        float hitTime;
        return phys_swept_box_test(m_local_min, m_local_max, m_local_sweep, mins, maxs, &hitTime) &&
               begin_geom(piece);
    }
    void push_geom(gjk_base_t *geom) override { add_geom(geom); }

    // Points the visitor at one entity, placed by its body (null: the world's).
    void point_at(const game_entity_t *ent, const DynEntityDef *def, GlassServer *glass, rigid_body *rb,
                  uint32_t kind)
    {
        m_ent = ent;
        m_def = def;
        m_glass = glass;
        m_kind = kind;
        m_aa = nullptr;
        if (rb) {
            m_rb = rb;
            m_rb_to_world = &rb->m_xform;
            m_cg_to_world = &rb->m_xform;
            m_cg_to_rb = &s_identity;
        } else {
            m_rb = phys_get_world_rigid_body();
            m_rb_to_world = &s_identity;
            m_cg_to_world = nullptr;
            m_cg_to_rb = nullptr;
        }
    }

    phys_avl_key m_local_database_id = {};
    bpei_node_t *m_local_bpei = nullptr;
    const void *m_entity_key = nullptr;
    phys_vec3 m_local_min;
    phys_vec3 m_local_max;
    phys_vec3 m_local_sweep;
    const game_entity_t *m_ent = nullptr;
    const DynEntityDef *m_def = nullptr;
    GlassServer *m_glass = nullptr;
    rigid_body *m_rb = nullptr;
    const phys_transform *m_rb_to_world = nullptr;
    phys_transform *m_cg_to_world = nullptr;
    const phys_transform *m_cg_to_rb = nullptr;
    uint32_t m_kind = COLLISION_KIND_WORLD;
    const terrain_query *m_query;
    terrain_query_result *m_result;
    phys_auto_activate_callback *m_aa = nullptr;
};

phys_transform Placement(const vec3_t axis[3], const vec3_t origin)
{
    phys_transform xform;
    gjk_xform_from_axis(origin, axis, &xform);
    return xform;
}

// The entity where the world body sees it this step.
phys_transform Entity_Placement(const gjk_physics_collision_visitor &v)
{
    vec3_t axis[3];
    if (v.m_ent) {
        AnglesToAxis(v.m_ent->r.currentAngles, axis);
        return Placement(axis, v.m_ent->r.currentOrigin);
    }
    if (v.m_glass) {
        AnglesToAxis(v.m_glass->pane->angles, axis);
        return Placement(axis, v.m_glass->pane->origin);
    }
    const int drawType = v.m_def->xModel ? DYNENT_DRAW_MODEL : DYNENT_DRAW_BRUSH;
    const DynEntityPose *pose = DynEnt_GetClientPose(DynEnt_GetEntityId(v.m_def, drawType), drawType);
    QuatToAxis(pose->quat, axis);
    return Placement(axis, pose->origin);
}

// A query for every dynamic entity also crushes the destructibles it touches: those of the local
// client's entities (the dedicated server has none).
phys_auto_activate_callback *Entity_MakeDestructibleCallback(const gjk_physics_collision_visitor &v)
{
    if (!(v.m_query->m_contents & PHYS_QUERY_ALL_DYNENTS))
        return nullptr;
    centity_t *cent = CG_GetDestructibleEntity(0, v.m_ent->s.number);
    if (!cent)
        return nullptr;
    void *mem = Query_Alloc(sizeof(destructible_ent_aa), alignof(destructible_ent_aa), "broad phase collision out of memory.");
    return mem ? new (mem) destructible_ent_aa(cent, v.m_ent->s.number) : nullptr;
}

// The entity's header of the step: its placement when it stands against the world body, and
// the callback that wakes a sleeping dynamic entity or crushes a destructible one.
ebpih_t *Entity_MakeHeader(const gjk_physics_collision_visitor &v)
{
    auto *header = static_cast<ebpih_t *>(Query_Alloc(sizeof(ebpih_t), alignof(ebpih_t),
                                                      "broad phase collision out of memory."));
    if (!header)
        return nullptr;
    *header = {};
    if (v.m_rb->get_flag(rigid_body::FLAG_ENVIRONMENT_RIGID_BODY)) {
        void *mem = Query_Alloc(sizeof(phys_transform), alignof(phys_transform), "broad phase collision out of memory.");
        if (!mem)
            return nullptr;
        header->m_mat = new (mem) phys_transform(Entity_Placement(v));
    }
    if (v.m_def) {
        if (void *mem = Query_Alloc(sizeof(dynamic_ent_aa), alignof(dynamic_ent_aa), "broad phase collision out of memory."))
            header->m_aa = new (mem) dynamic_ent_aa(v.m_def);
    } else if (v.m_ent) {
        header->m_aa = Entity_MakeDestructibleCallback(v);
    }
    return header;
}

// The query box and sweep in the entity's frame (the sweep relative to the entity's body).
void Entity_LocalQuery(gjk_physics_collision_visitor *v)
{
    const terrain_query *q = v->m_query;
    const phys_transform &xform = *v->m_cg_to_world;
    const phys_vec3 centre = (q->m_box_min + q->m_box_max) * 0.5f;
    const phys_vec3 half = (q->m_box_max - q->m_box_min) * 0.5f;
    const phys_vec3 offset = centre - xform.m_origin;
    const phys_vec3 sweep = q->m_translation - v->m_rb->m_sweep;
    const phys_vec3 *rows[3] = {&xform.m_axes.x, &xform.m_axes.y, &xform.m_axes.z};
    float c[3], h[3], d[3];
    for (int k = 0; k < 3; ++k) {
        const phys_vec3 &row = *rows[k];
        c[k] = phys_dot(row, offset);
        h[k] = std::fabs(row.x) * half.x + std::fabs(row.y) * half.y + std::fabs(row.z) * half.z;
        d[k] = phys_dot(row, sweep);
    }
    v->m_local_min = phys_vec3(c[0] - h[0], c[1] - h[1], c[2] - h[2]);
    v->m_local_max = phys_vec3(c[0] + h[0], c[1] + h[1], c[2] + h[2]);
    v->m_local_sweep = phys_vec3(d[0], d[1], d[2]);
}

// One entity's pieces of the step: built once per step, found again by every later query.
void phys_collision_entity(gjk_physics_collision_visitor *v, int mask)
{
    v->m_entity_key = v->m_ent ? static_cast<const void *>(v->m_ent)
                               : v->m_glass ? static_cast<const void *>(v->m_glass) : v->m_def;
    PHYS_ASSERT(v->m_entity_key, "(collision_visitor->dynEntDef)");
    bpei_node_t *node = Bpei_FindOrMake(v->m_entity_key);
    if (!node)
        return;
    if (!node->m_data) {
        Bpei_Take(node);
        if (!node->m_data)
            node->m_data = Entity_MakeHeader(*v);
        Bpei_Release(node);
    }
    PHYS_ASSERT(node->m_data, "(bpei->m_data)");
    const ebpih_t *header = static_cast<const ebpih_t *>(node->m_data);
    if (!header)
        return;
    if (v->m_rb->get_flag(rigid_body::FLAG_ENVIRONMENT_RIGID_BODY)) {
        PHYS_ASSERT(!v->m_cg_to_world, "(collision_visitor->cg_to_world_xform == 0)");
        PHYS_ASSERT(!v->m_cg_to_rb, "(collision_visitor->cg_to_rb_xform == 0)");
        PHYS_ASSERT(header->m_mat, "(ebpih->m_mat)");
        v->m_cg_to_world = header->m_mat;
        v->m_cg_to_rb = header->m_mat;
    }
    v->m_aa = header->m_aa;
    const phys_check checks[] = {
        {v->m_rb_to_world != nullptr, "(collision_visitor->rb_to_world_xform)"},
        {v->m_cg_to_world != nullptr, "(collision_visitor->cg_to_world_xform)"},
        {v->m_cg_to_rb != nullptr, "(collision_visitor->cg_to_rb_xform)"},
    };
    if (!PHYS_CHECKS(checks))
        return;
    Entity_LocalQuery(v);
    // Server entities stand in for the client entities of the query: built as the client builds
    // its own, without a bounds box for a model whose map has no piece for the mask and with
    // characters off the ground.
    if (v->m_ent)
        gjk_gentity_create(v->m_ent, v, mask, false, true);
    else if (v->m_glass)
        gjk_glass_create(v->m_glass->pane, v, mask);
    else
        gjk_dynent_create(v->m_def, v, mask);
}

void Query_WorldPieces(const terrain_query *q, const vec3_t mins, const vec3_t maxs, uint32_t mask,
                       terrain_query_result *result)
{
    const PixNamedEventScope event("World Collision");
    static_colgeom_visitor_t world;
    world.intersect_box(mins, maxs, static_cast<int>(mask));
    gjk_physics_collision_visitor temp(q, result);
    float hitTime;
    for (int i = 0; i < world.m_brush_count; ++i) {
        const CollisionBrush *brush = world.m_brushes[i];
        const phys_vec3 bmin(brush->mins[0], brush->mins[1], brush->mins[2]);
        const phys_vec3 bmax(brush->maxs[0], brush->maxs[1], brush->maxs[2]);
        if (!phys_swept_box_test(q->m_box_min, q->m_box_max, q->m_translation, bmin, bmax, &hitTime))
            continue;
        const int stype = (brush->axialSurfaceFlags[0][0] >> 20) & 0x3F;
        Query_AddPiece(brush, result, [&](uint32_t id) -> broad_phase_info * {
            gjk_base_t *geom = gjk_brush_create(brush, stype, &temp);
            return geom ? Query_MakeRecord(geom, id, stype, Query_World()) : nullptr;
        });
    }
    for (int i = 0; i < world.m_partition_leaf_count; ++i) {
        const CollisionAabbTree *leaf = world.m_partition_leaves[i];
        const phys_vec3 mid(leaf->midPoint[0], leaf->midPoint[1], leaf->midPoint[2]);
        const phys_vec3 half(leaf->halfSize[0], leaf->halfSize[1], leaf->halfSize[2]);
        if (!phys_swept_box_test(q->m_box_min, q->m_box_max, q->m_translation, mid - half, mid + half, &hitTime))
            continue;
        Query_AddPiece(leaf, result, [&](uint32_t id) -> broad_phase_info * {
            gjk_partition_t *geom = gjk_partition_create(leaf, &temp);
            return geom ? Query_MakeRecord(geom, id, geom->stype, Query_World()) : nullptr;
        });
    }
}

// Dynamic entities that are not simulated yet stand as world pieces that wake when touched:
// every one with the all-dynamic-entities flag, else those that collide while asleep.
void Query_DynEnts(const terrain_query *q, const vec3_t mins, const vec3_t maxs, uint32_t mask,
                   terrain_query_result *result)
{
    const PixNamedEventScope event("DynEnt Collision");
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType) {
        const int collType = DynEntGetClientCollType(drawType);
        uint16_t ids[DYNENT_QUERY_MAX];
        const int count = DynEntCl_AreaEntities(collType, mins, maxs, -1, DYNENT_QUERY_MAX, ids);
        for (int i = 0; i < count; ++i) {
            PHYS_ASSERT(ids[i] < cm.dynEntCount[collType],
                        "(unsigned)(dynEntId) < (unsigned)(cm.dynEntCount[DynEntGetClientCollType( drawType )])");
            if (ids[i] >= cm.dynEntCount[collType])
                continue;
            const DynEntityDef *def = DynEnt_GetEntityDef(ids[i], drawType);
            const bool wanted = (q->m_contents & PHYS_QUERY_ALL_DYNENTS) ||
                                (def->flags & DYNENT_FLAG_KEEP_CONSTRAINT_COLLISION);
            if (!wanted || DynEnt_GetClientEntity(ids[i], drawType)->physObjId)
                continue;
            gjk_physics_collision_visitor visitor(q, result);
            visitor.point_at(nullptr, def, nullptr, nullptr, COLLISION_KIND_DYNENT);
            phys_collision_entity(&visitor, static_cast<int>(mask));
        }
    }
}

// The auto body of an entity the query may meet, or null: script movers and vehicles without a
// body of their own, and actors while they may push. A paused physics vehicle wakes instead.
rigid_body *Query_EntityAutoBody(game_entity_t *ent)
{
    if (!ent->r.inuse || ent->client || (static_cast<uint32_t>(ent->s.lerp.eFlags) & EF_NONSOLID))
        return nullptr;
    switch (ent->s.eType) {
    case ET_SCRIPTMOVER:
        return ent->physObjId ? nullptr : phys_auto_rigid_body_collide(ent);
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE:
        if (NitrousVehicle *vehicle = NitrousVehicle_ForEntity(ent->s.number)) {
            if (vehicle->is_physics_paused())
                vehicle->unpause();
            return nullptr;
        }
        return phys_auto_rigid_body_collide(ent);
    case ET_ACTOR:
        return Dvar_GetBool(dynEnt_sentientAutoActivate) ? phys_auto_rigid_body_collide(ent) : nullptr;
    default:
        return nullptr;
    }
}

// Entities that move by script or animation meet the bodies through their auto rigid bodies:
// players have their user bodies, physics objects and physics vehicles their own. The list is
// taken by the query's contents so that triggers and pickups do not use up its slots; actors
// push whatever their contents, and take what slots are left.
void Query_Entities(const terrain_query *q, const vec3_t mins, const vec3_t maxs, uint32_t mask,
                    terrain_query_result *result)
{
    const PixNamedEventScope event("Entity Collision");
    int list[ENTITY_QUERY_MAX];
    int count = CM_AreaEntities(mins, maxs, list, ENTITY_QUERY_MAX, static_cast<int>(mask));
    if (count < ENTITY_QUERY_MAX) {
        int others[ENTITY_QUERY_MAX];
        const int more = CM_AreaEntities(mins, maxs, others, ENTITY_QUERY_MAX - count, static_cast<int>(~mask));
        for (int i = 0; i < more; ++i) {
            const game_entity_t *ent = &g_entities[others[i]];
            if (ent->s.eType == ET_ACTOR && !(static_cast<uint32_t>(ent->r.contents) & mask))
                list[count++] = others[i];
        }
    }
    for (int i = 0; i < count; ++i) {
        game_entity_t *ent = &g_entities[list[i]];
        rigid_body *rb = Query_EntityAutoBody(ent);
        if (!rb)
            continue;
        const uint32_t kind =
            ent->s.eType == ET_ACTOR && !G_IsDogEntity(ent) ? COLLISION_KIND_ACTOR : COLLISION_KIND_ENTITY;
        gjk_physics_collision_visitor visitor(q, result);
        visitor.point_at(ent, nullptr, nullptr, rb, kind);
        phys_collision_entity(&visitor, static_cast<int>(mask));
    }
}

// The server's panes still standing along the path, as the world body sees them.
void Query_Glass(const terrain_query *q, const vec3_t mins, const vec3_t maxs, uint32_t mask,
                 terrain_query_result *result)
{
    const PixNamedEventScope event("Glass Collision");
    GlassServer *panes[GLASS_QUERY_MAX];
    const int count = GlassSv_AreaQuery(mins, maxs, panes, GLASS_QUERY_MAX);
    for (int i = 0; i < count; ++i) {
        gjk_physics_collision_visitor visitor(q, result);
        visitor.point_at(nullptr, nullptr, panes[i], nullptr, COLLISION_KIND_GLASS);
        phys_collision_entity(&visitor, static_cast<int>(mask));
    }
}

void Query_UserBoxes(const terrain_query *q, terrain_query_result *result)
{
    gjk_user_obb_query_t boxes;
    Vec3Set(boxes.mins, q->m_box_min.x, q->m_box_min.y, q->m_box_min.z);
    Vec3Set(boxes.maxs, q->m_box_max.x, q->m_box_max.y, q->m_box_max.z);
    Vec3Set(boxes.sweep, q->m_translation.x, q->m_translation.y, q->m_translation.z);
    gjk_base_t *found[USER_BOX_QUERY_MAX];
    const int count = gjk_user_obbs_query(&boxes, found, USER_BOX_QUERY_MAX);
    for (int i = 0; i < count; ++i) {
        gjk_base_t *box = found[i];
        Query_AddPiece(box, result, [&](uint32_t) -> broad_phase_info * {
            return Query_MakeRecord(box, box->m_unique_id, box->stype, Query_World());
        });
    }
}

// The players' and actors' kinematic bodies, each by its first geometry.
void Query_UserRigidBodies(terrain_query_result *result)
{
    const PixNamedEventScope event("User RB Collision");
    for (int slot = 0; slot < PHYS_USER_RIGID_BODY_SLOTS; ++slot) {
        phys_user_data *userData = Phys_UserRigidBodyListGet(slot);
        if (!userData || !userData->body)
            continue;
        PHYS_ASSERT(userData->m_gjk_geom_list.m_geom_count >= 0, "m_geom_count >= 0");
        gjk_base_t *geom = userData->m_gjk_geom_list.m_head;
        if (!geom)
            continue;
        Query_AddPiece(userData, result, [&](uint32_t) -> broad_phase_info * {
            const query_placement_t place = {userData->body, &userData->body->m_xform, &userData->objectTransform,
                                             &userData->centerOfMassOffset, COLLISION_KIND_ENTITY, nullptr};
            return Query_MakeRecord(geom, geom->get_unique_id(), geom->stype, place);
        });
    }
}

constexpr float BIG_QUERY_SWEEP = 500.0f;
constexpr float BIG_QUERY_SKY_LINE = 10000.0f;
constexpr int BIG_QUERY_DRAW_DURATION = 1000;
const vec4_t kBigQueryBox = {0.0f, 0.0f, 1.0f, 1.0f};
const vec4_t kBigQuerySweep = {1.0f, 0.0f, 0.0f, 1.0f};
const vec4_t kBigQuerySky = {1.0f, 1.0f, 1.0f, 1.0f};
std::atomic_flag s_bigQueryDrawing = ATOMIC_FLAG_INIT;

// A query sweeping more than 500 units: its box, its sweep and a line to the sky, one query at a
// time (the collision jobs query at once).
void Query_DrawIfBig(const terrain_query *q)
{
    if (phys_dot(q->m_translation, q->m_translation) <= BIG_QUERY_SWEEP * BIG_QUERY_SWEEP)
        return;
    while (s_bigQueryDrawing.test_and_set(std::memory_order_acquire)) {
    }
    vec3_t mins, maxs, swept, sky;
    Vec3Set(mins, q->m_box_min.x, q->m_box_min.y, q->m_box_min.z);
    Vec3Set(maxs, q->m_box_max.x, q->m_box_max.y, q->m_box_max.z);
    Vec3Set(swept, mins[0] + q->m_translation.x, mins[1] + q->m_translation.y, mins[2] + q->m_translation.z);
    Vec3Set(sky, mins[0], mins[1], mins[2] + BIG_QUERY_SKY_LINE);
    phys_debug_draw_aabb(mins, maxs, kBigQueryBox, BIG_QUERY_DRAW_DURATION);
    phys_debug_draw_line(mins, swept, kBigQuerySweep, BIG_QUERY_DRAW_DURATION, false);
    phys_debug_draw_line(mins, sky, kBigQuerySky, BIG_QUERY_DRAW_DURATION, false);
    s_bigQueryDrawing.clear(std::memory_order_release);
}

} // namespace

uint32_t phys_query_contents_mask(uint32_t flags)
{
    if ((flags & PHYS_QUERY_FULL_MASK) && !(flags & PHYS_QUERY_NO_DYNENTS))
        return CONTENTS_QUERY_FULL;
    if (flags & (PHYS_QUERY_ALL_DYNENTS | PHYS_QUERY_NO_DYNENTS))
        return CONTENTS_QUERY_SMALL;
    return CONTENTS_QUERY_DEFAULT;
}

void standard_query::query(const terrain_query *q, terrain_query_result *result)
{
    const PixNamedEventScope event("Physics Collision Query");
    vec3_t mins, maxs;
    const phys_vec3 moved_min = q->m_box_min + q->m_translation;
    const phys_vec3 moved_max = q->m_box_max + q->m_translation;
    Vec3Set(mins, std::fmin(q->m_box_min.x, moved_min.x), std::fmin(q->m_box_min.y, moved_min.y),
            std::fmin(q->m_box_min.z, moved_min.z));
    Vec3Set(maxs, std::fmax(q->m_box_max.x, moved_max.x), std::fmax(q->m_box_max.y, moved_max.y),
            std::fmax(q->m_box_max.z, moved_max.z));
    if (Dvar_GetBool(phys_debugBigQueries))
        Query_DrawIfBig(q);
    const uint32_t mask = phys_query_contents_mask(q->m_contents);
    // Without a clip map there is no tree to walk; a map of partitions alone still has its world.
    if ((q->m_contents & PHYS_QUERY_WORLD) && cm.nodes)
        Query_WorldPieces(q, mins, maxs, mask, result);
    if (!Dvar_GetBool(phys_entityCollision))
        return;
    if ((q->m_contents & PHYS_QUERY_DYNENTS) && !(q->m_contents & PHYS_QUERY_NO_DYNENTS))
        Query_DynEnts(q, mins, maxs, mask, result);
    if (q->m_contents & PHYS_QUERY_ENTITIES)
        Query_Entities(q, mins, maxs, mask, result);
    if (q->m_contents & PHYS_QUERY_GLASS)
        Query_Glass(q, mins, maxs, mask, result);
    Query_UserBoxes(q, result);
    const uint32_t userBodies = PHYS_QUERY_NO_DYNENTS | PHYS_QUERY_USER_BODIES;
    if ((q->m_contents & userBodies) == userBodies && !(q->m_contents & PHYS_QUERY_ALL_DYNENTS))
        Query_UserRigidBodies(result);
}

// End of step: entries used in the step keep their ids and lose their records; the others go.
void phys_geom_cache_purge(phys_geom_cache *cache)
{
    phys_rw_lock_exclusive(&s_bpeiMap.lock);
    purge_bpei_tree(&s_bpeiMap.tree);
    cache->m_root = s_bpeiMap.tree.m_head;
    cache->m_count = static_cast<int32_t>(s_bpeiMap.tree.m_count);
    phys_rw_lock_exclusive_release(&s_bpeiMap.lock);
}

uint32_t phys_collision_entry_id(const void *piece)
{
    const bpei_node_t *node = s_bpeiMap.tree.m_tree.find(bpei_key(piece, nullptr));
    return node ? node->m_unique_id : 0;
}

void phys_collision_entries_release()
{
    // The first purge forgets the step's records, the second frees every entry.
    phys_rw_lock_exclusive(&s_bpeiMap.lock);
    purge_bpei_tree(&s_bpeiMap.tree);
    purge_bpei_tree(&s_bpeiMap.tree);
    phys_rw_lock_exclusive_release(&s_bpeiMap.lock);
    if (G_BPM) {
        G_BPM->m_geom_cache.m_root = nullptr;
        G_BPM->m_geom_cache.m_count = 0;
    }
}
