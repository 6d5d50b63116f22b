/*
 * Keeps one user rigid body per entity in a table that is reached two ways: an AVL tree keyed by
 * the entity's address for lookups, and a linked list for walks. A collide query searches under
 * the shared lock and, on a miss, builds the body under the exclusive one; a hit there or in the
 * find refills the entry's lifetime. The update counts lifetimes down, destroys entries that ran
 * out or whose entity became simulated, and hands the others their entity's current pose. Tree,
 * list and count must agree, so entries are added by Auto_Create and dropped by Auto_Destroy,
 * which take no lock themselves.
 */
#include "physics/phys_auto_rigid_body.h"

#include <new>

#include "bgame/bg_trajectory.h"
#include "game/g_local.h"
#include "physics/phys_avl_map.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"
#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/phys_mem.h"
#include "zk/physics/include/phys_mutex.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rigid_body.h"

namespace {

struct auto_rigid_body_t {
    user_rigid_body *rb;
    game_entity_t *ent;
    // Updates left before the entry is dropped; a collide or find hit sets it back to the full
    // lifetime.
    int32_t framesToLive;
    auto_rigid_body_t *next;
    phys_avl_node<auto_rigid_body_t> links;
};

struct auto_rigid_body_accessor {
    static phys_avl_node<auto_rigid_body_t> *get_avl_node(auto_rigid_body_t *e) { return &e->links; }
    static phys_avl_key get_avl_key(const auto_rigid_body_t *e) { return {phys_avl_map_key(e->ent), 0}; }
    // The key is computed from ent, so there is nothing to store; ent must not change while the
    // entry is in the tree.
    static void set_avl_key(auto_rigid_body_t *, phys_avl_key) {}
};

struct auto_rigid_body_table_t {
    auto_rigid_body_t *head;
    phys_avl_tree<auto_rigid_body_t, auto_rigid_body_accessor> tree;
    int count;
    phys_rw_lock lock;
};

auto_rigid_body_table_t s_autoBodies;

// Rounded up to a multiple of 4: a size of 42 gives 45, masked to 44. Allocation and free must
// pass this same size.
constexpr uint32_t AUTO_ENTRY_SLOT = (sizeof(auto_rigid_body_t) + 3u) & ~3u;
constexpr int SOLID_BRUSH_MODEL = 0xFFFFFF;

bool Auto_IsRagdoll(int trType)
{
    // With ragdoll_enable off, a ragdoll trajectory does not count as simulated, so such an entity
    // may still get an auto body.
    return trType >= TR_RAGDOLL && trType <= TR_RAGDOLL_INTERPOLATE && Dvar_GetBool(ragdoll_enable);
}

// Physics-driven and ragdoll entities are simulated already.
bool Auto_Simulated(const game_entity_t *ent)
{
    const int trType = ent->s.lerp.pos.trType;
    return trType == TR_PHYSICS || Auto_IsRagdoll(trType);
}

bool Auto_MayHaveBody(const game_entity_t *ent)
{
    if (Auto_Simulated(ent))
        return false;
    // A brush model qualifies without a DObj; a vehicle with the same solid value has to pass the
    // model test below.
    if (ent->s.solid == SOLID_BRUSH_MODEL && ent->s.eType != ET_VEHICLE)
        return true;
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
        return false;
    const XModel *model = DObjGetModel(obj, 0);
    // An actor needs only its DObj, while other entities need collision maps on their first model.
    return ent->s.eType == ET_ACTOR || (model && model->collmapCount > 0);
}

// The current pose, also for an entity that keeps a position history (eFlags2 bit 31): the
// blend of its two snapshot poses is the client's view of it, a snapshot behind; the world steps
// to the server's time, where the server entity stands now.
void Auto_EntityPose(const game_entity_t *ent, phys_transform *pose)
{
    vec3_t axis[3];
    AnglesToAxis(ent->r.currentAngles, axis);
    pose->m_axes = {phys_vec3(axis[0][0], axis[0][1], axis[0][2]), phys_vec3(axis[1][0], axis[1][1], axis[1][2]),
                    phys_vec3(axis[2][0], axis[2][1], axis[2][2])};
    pose->m_origin = phys_vec3(ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2]);
}

auto_rigid_body_t *Auto_Find(const game_entity_t *ent)
{
    return s_autoBodies.tree.find({phys_avl_map_key(ent), 0});
}

auto_rigid_body_t *Auto_Create(game_entity_t *ent)
{
    user_rigid_body *rb = phys_create_user_rigid_body(true);
    if (!rb)
        return nullptr;
    void *slot = phys_slot_alloc(AUTO_ENTRY_SLOT, 4);
    if (!slot) {
        phys_destroy_user_rigid_body(rb);
        return nullptr;
    }
    auto_rigid_body_t *entry = new (slot) auto_rigid_body_t{rb, ent, PHYS_AUTO_RIGID_BODY_LIFETIME, nullptr, {}};
    phys_transform pose;
    Auto_EntityPose(ent, &pose);
    rigid_body_init_user(rb, nullptr);
    rigid_body_set_user_pose(rb, pose);
    // Written directly as well as through the user pose, so the body already stands at the entity
    // before any step moves it.
    rb->m_xform = pose;
    rb->m_flags |= rigid_body::FLAG_KEEP_AWAKE;
    // The tree comes before the list: if it refuses the entry, head and count are still untouched
    // and only the body and the slot have to be undone.
    if (!s_autoBodies.tree.insert({phys_avl_map_key(ent), 0}, entry)) {
        phys_destroy_user_rigid_body(rb);
        phys_slot_free(entry, AUTO_ENTRY_SLOT, 4);
        return nullptr;
    }
    entry->next = s_autoBodies.head;
    s_autoBodies.head = entry;
    ++s_autoBodies.count;
    return entry;
}

// Unlinks the entry found at *link; the wheels standing on its body lose their ground.
void Auto_Destroy(auto_rigid_body_t **link)
{
    auto_rigid_body_t *entry = *link;
    *link = entry->next;
    // The key is read from the entry, so this must happen before its slot is freed.
    s_autoBodies.tree.remove({phys_avl_map_key(entry->ent), 0});
    --s_autoBodies.count;
    // Must precede the destruction, or wheels would keep contacts that point to a body that is
    // gone.
    phys_clear_wheel_ground_contacts(entry->rb);
    phys_destroy_user_rigid_body(entry->rb);
    phys_slot_free(entry, AUTO_ENTRY_SLOT, 4);
}

} // namespace

rigid_body *phys_auto_rigid_body_collide(game_entity_t *ent)
{
    PHYS_ASSERT(ent != 0, "(cent != 0)");
    if (!ent || !Auto_MayHaveBody(ent))
        return nullptr;
    phys_rw_lock_shared(&s_autoBodies.lock);
    auto_rigid_body_t *entry = Auto_Find(ent);
    phys_rw_lock_shared_release(&s_autoBodies.lock);
    if (!entry) {
        phys_rw_lock_exclusive(&s_autoBodies.lock);
        // Another thread may have added the entry between the two locks; without this second
        // search a second body would be built for the same entity.
        entry = Auto_Find(ent);
        if (!entry)
            entry = Auto_Create(ent);
        phys_rw_lock_exclusive_release(&s_autoBodies.lock);
    }
    if (!entry)
        return nullptr;
    entry->framesToLive = PHYS_AUTO_RIGID_BODY_LIFETIME;
    return entry->rb;
}

rigid_body *phys_auto_rigid_body_find(game_entity_t *ent)
{
    phys_rw_lock_shared(&s_autoBodies.lock);
    auto_rigid_body_t *entry = Auto_Find(ent);
    if (entry)
        entry->framesToLive = PHYS_AUTO_RIGID_BODY_LIFETIME;
    phys_rw_lock_shared_release(&s_autoBodies.lock);
    return entry ? entry->rb : nullptr;
}

game_entity_t *phys_auto_rigid_body_entity(const rigid_body *rb)
{
    phys_rw_lock_shared(&s_autoBodies.lock);
    game_entity_t *ent = nullptr;
    // The tree is ordered by entity, not by body, so this direction needs a walk of the list,
    // linear in the number of entries.
    for (const auto_rigid_body_t *entry = s_autoBodies.head; entry && !ent; entry = entry->next) {
        if (entry->rb == rb)
            ent = entry->ent;
    }
    phys_rw_lock_shared_release(&s_autoBodies.lock);
    return ent;
}

void phys_auto_rigid_body_remove(game_entity_t *ent)
{
    if (!Auto_Find(ent))
        return;
    phys_rw_lock_exclusive(&s_autoBodies.lock);
    // Walking by the address of the link lets Auto_Destroy unlink the head and a later entry in
    // the same way.
    auto_rigid_body_t **link = &s_autoBodies.head;
    while (*link && (*link)->ent != ent) {
        PHYS_ASSERT(*link, "(*prev_next)");
        link = &(*link)->next;
    }
    if (*link)
        Auto_Destroy(link);
    phys_rw_lock_exclusive_release(&s_autoBodies.lock);
}

void phys_auto_rigid_bodies_update()
{
    phys_rw_lock_exclusive(&s_autoBodies.lock);
    for (auto_rigid_body_t **link = &s_autoBodies.head; *link;) {
        auto_rigid_body_t *entry = *link;
        // An entry last touched at lifetime 3 drops to 2, then 1, and goes at the third update,
        // when it reaches 0. One whose entity became simulated goes at once, whatever its
        // lifetime.
        if (--entry->framesToLive < 1 || Auto_Simulated(entry->ent)) {
            // Auto_Destroy has already stored the next entry in *link, so link stays put;
            // advancing it here would skip an entry.
            Auto_Destroy(link);
            continue;
        }
        phys_transform pose;
        Auto_EntityPose(entry->ent, &pose);
        rigid_body_set_user_pose(entry->rb, pose);
        link = &entry->next;
    }
    phys_rw_lock_exclusive_release(&s_autoBodies.lock);
}

void phys_auto_rigid_bodies_clear()
{
    phys_rw_lock_exclusive(&s_autoBodies.lock);
    while (s_autoBodies.head)
        Auto_Destroy(&s_autoBodies.head);
    phys_rw_lock_exclusive_release(&s_autoBodies.lock);
}

int phys_auto_rigid_body_count()
{
    return s_autoBodies.count;
}
