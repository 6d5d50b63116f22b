#include "physics/phys_collision_query.h"

#include <atomic>

#include "game/g_local.h"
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
#include "universal/com_vector.h"
#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/phys_avl_tree.h"
#include "zk/physics/include/phys_mutex.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rigid_body.h"

namespace {

enum : int {
    USER_BOX_QUERY_MAX = 128,
    ENTITY_QUERY_MAX = 128,
    ENTITY_GEOMS_MAX = 32,
    COLLISION_KIND_WORLD = 1,
    COLLISION_KIND_ENTITY = 2,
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
bpei_node_t *Bpei_FindOrMake(const void *piece)
{
    phys_rw_lock_shared(&s_bpeiMap.lock);
    bpei_node_t *node = s_bpeiMap.tree.m_tree.find(bpei_key(piece, nullptr));
    phys_rw_lock_shared_release(&s_bpeiMap.lock);
    if (node)
        return node;
    phys_rw_lock_exclusive(&s_bpeiMap.lock);
    node = bpei_tree_find_or_add(&s_bpeiMap.tree, piece, nullptr);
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

// Temporary geometries of the step, from the library's collision memory.
class gjk_physics_collision_visitor : public gjk_collision_visitor {
public:
    // Running out of the step's memory leaves the piece out (the allocator reports it) rather
    // than ending the process.
    void *alloc(uint32_t size, uint32_t alignment, bool) override
    {
        return G_BPM->g_collision_memory_buffer.allocate_concurrent(size, alignment, true,
                                                                    "gjk terrain query out of memory.");
    }
    bool is_temp_allocator() override { return true; }
    void get_query_bounds(phys_vec3 *mins, phys_vec3 *maxs) override
    {
        *mins = m_mins;
        *maxs = m_maxs;
    }
    bool begin_geom(const void *) override { return true; }
    void add_geom(gjk_base_t *) override {}
    bool test_bounds(const phys_vec3 &, const phys_vec3 &, const void *) override { return true; }
    void push_geom(gjk_base_t *) override {}

    phys_vec3 m_mins;
    phys_vec3 m_maxs;
};

// Where a record's geometry sits: its body, the body's world transform, the geometry frame's
// world transform and the geometry frame within the body.
struct query_placement_t {
    rigid_body *rb;
    const phys_transform *rbToWorld;
    phys_transform *geomToWorld;
    const phys_transform *geomToBody;
    uint32_t kind;
};

query_placement_t Query_World()
{
    return {phys_get_world_rigid_body(), &s_identity, &s_identity, &s_identity, COLLISION_KIND_WORLD};
}

// A record for a geometry; pushed on the step's record list.
broad_phase_info *Query_MakeRecord(gjk_base_t *geom, uint32_t id, int stype, const query_placement_t &place)
{
    auto *bpi = static_cast<broad_phase_info *>(G_BPM->g_collision_memory_buffer.allocate_concurrent(
        sizeof(broad_phase_info), alignof(broad_phase_info), true, "broad phase collision out of memory."));
    if (!bpi)
        return nullptr;
    *bpi = {};
    bpi->m_flags = broad_phase_base::FLAG_IS_BPI | broad_phase_base::FLAG_IS_BPI_ENV;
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
template <class Build> void Query_AddPiece(const void *piece, terrain_query_result *result, Build &&build)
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

void Query_WorldPieces(const terrain_query *q, const vec3_t mins, const vec3_t maxs, uint32_t mask,
                 terrain_query_result *result)
{
    static_colgeom_visitor_t world;
    world.intersect_box(mins, maxs, static_cast<int>(mask));
    gjk_physics_collision_visitor temp;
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
                                             &userData->centerOfMassOffset, COLLISION_KIND_ENTITY};
            return Query_MakeRecord(geom, geom->get_unique_id(), geom->stype, place);
        });
    }
}

// The step's geometries of one entity, in its own frame.
class entity_collision_visitor : public gjk_physics_collision_visitor {
public:
    void get_query_bounds(phys_vec3 *mins, phys_vec3 *maxs) override
    {
        *mins = phys_vec3(-ENTITY_QUERY_EXTENT, -ENTITY_QUERY_EXTENT, -ENTITY_QUERY_EXTENT);
        *maxs = phys_vec3(ENTITY_QUERY_EXTENT, ENTITY_QUERY_EXTENT, ENTITY_QUERY_EXTENT);
    }
    void push_geom(gjk_base_t *geom) override
    {
        if (geom && m_count < ENTITY_GEOMS_MAX)
            m_geoms[m_count++] = geom;
    }

    static constexpr float ENTITY_QUERY_EXTENT = 131072.0f;
    gjk_base_t *m_geoms[ENTITY_GEOMS_MAX];
    int m_count = 0;
};

// Entities that move by script or animation, met by a body's sweep, through their auto rigid
// bodies: players have their user bodies, physics objects and physics vehicles their own.
bool Query_EntityTakesAutoBody(const game_entity_t *ent)
{
    return ent->r.inuse && !ent->client && !ent->physObjId && !NitrousVehicle_ForEntity(ent->s.number);
}

void Query_Entities(const vec3_t mins, const vec3_t maxs, uint32_t mask, terrain_query_result *result)
{
    int list[ENTITY_QUERY_MAX];
    const int count = CM_AreaEntities(mins, maxs, list, ENTITY_QUERY_MAX, static_cast<int>(mask));
    for (int i = 0; i < count; ++i) {
        game_entity_t *ent = &g_entities[list[i]];
        if (!Query_EntityTakesAutoBody(ent))
            continue;
        rigid_body *rb = phys_auto_rigid_body_collide(ent);
        if (!rb)
            continue;
        entity_collision_visitor geoms;
        gjk_gentity_create(ent, &geoms, static_cast<int>(mask), true);
        const query_placement_t place = {rb, &rb->m_xform, &rb->m_xform, &s_identity, COLLISION_KIND_ENTITY};
        // One entry per geometry: the entity's address offset by the geometry's place keeps
        // the keys apart and the same from step to step.
        for (int g = 0; g < geoms.m_count; ++g) {
            gjk_base_t *geom = geoms.m_geoms[g];
            Query_AddPiece(reinterpret_cast<const char *>(ent) + g, result, [&](uint32_t id) -> broad_phase_info * {
                return Query_MakeRecord(geom, id, geom->stype, place);
            });
        }
    }
}

constexpr float BIG_QUERY_SWEEP = 500.0f;
constexpr float BIG_QUERY_SKY_LINE = 10000.0f;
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
    PhysDebug_Box(mins, maxs, kBigQueryBox);
    PhysDebug_Line(mins, swept, kBigQuerySweep);
    PhysDebug_Line(mins, sky, kBigQuerySky);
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
    if ((q->m_contents & PHYS_QUERY_WORLD) && cm.info.numBrushes)
        Query_WorldPieces(q, mins, maxs, mask, result);
    // Dynamic entities, client entities and glass pieces come through the client, which a
    // dedicated server does not run: they give no candidates here. Server entities that move
    // by script or animation meet bodies through their auto rigid bodies.
    if (!Dvar_GetBool(phys_entityCollision))
        return;
    Query_UserBoxes(q, result);
    if ((q->m_contents & PHYS_QUERY_ENTITIES) && !Dvar_GetBool(phys_disableEntsAndDynEntsCollision))
        Query_Entities(mins, maxs, mask, result);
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
