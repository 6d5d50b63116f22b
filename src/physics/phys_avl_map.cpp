/*
 * Stores pointer values under 32-bit keys in AVL nodes that it takes from and returns to the
 * physics slot pool. Insert and remove go through the tree, while clear and count recurse over the
 * node links directly.
 */
#include "physics/phys_avl_map.h"

#include <new>

#include "zk/physics/include/phys_mem.h"

static constexpr uint32_t AVL_MAP_NODE_ALIGNMENT = 4;
static constexpr uint32_t AVL_MAP_NODE_SIZE = (sizeof(phys_avl_map_node) + 3u) & ~3u;

phys_avl_map_node *phys_avl_map_insert(phys_avl_map *gam, void *value, uint32_t key)
{
    // A duplicate key is refused with null and the stored value stays as it was.
    PHYS_ASSERT(gam->find(key) == 0, "(gam->find(avl_key) == 0)");
    if (gam->find(key))
        return nullptr;
    void *slot = phys_slot_alloc(AVL_MAP_NODE_SIZE, AVL_MAP_NODE_ALIGNMENT);
    PHYS_ASSERT(slot, "(gamn)");
    if (!slot)
        return nullptr;
    phys_avl_map_node *node = new (slot) phys_avl_map_node{value, key, {}};
    if (!gam->tree.insert({key, 0}, node)) {
        phys_slot_free(node, AVL_MAP_NODE_SIZE, AVL_MAP_NODE_ALIGNMENT);
        return nullptr;
    }
    return node;
}

void *phys_avl_map_remove(phys_avl_map *gam, uint32_t key)
{
    if (!gam->find(key))
        return nullptr;
    phys_avl_map_node *node = gam->tree.remove({key, 0});
    if (!node)
        return nullptr;
    // Read before the free, since the value lives in the node's slot.
    void *value = node->value;
    phys_slot_free(node, AVL_MAP_NODE_SIZE, AVL_MAP_NODE_ALIGNMENT);
    return value;
}

static void phys_avl_map_clear_r(phys_avl_map_node *node, void (*callback)(void *value))
{
    if (!node)
        return;
    // Both subtrees go first because their links are inside this node, which is freed last.
    phys_avl_map_clear_r(node->links.m_left, callback);
    phys_avl_map_clear_r(node->links.m_right, callback);
    if (callback)
        callback(node->value);
    phys_slot_free(node, AVL_MAP_NODE_SIZE, AVL_MAP_NODE_ALIGNMENT);
}

void phys_avl_map_clear(phys_avl_map *gam, void (*callback)(void *value))
{
    // The root still points at freed nodes during this walk, so the callback must not search or
    // change the map.
    phys_avl_map_clear_r(gam->tree.m_root, callback);
    gam->tree.m_root = nullptr;
}

static int phys_avl_map_count_r(const phys_avl_map_node *node)
{
    // No count is stored, so each call visits the whole tree; a root with two leaves gives 1 + 1 +
    // 1 = 3.
    return node ? 1 + phys_avl_map_count_r(node->links.m_left) + phys_avl_map_count_r(node->links.m_right) : 0;
}

int phys_avl_map_count(const phys_avl_map *gam)
{
    return phys_avl_map_count_r(gam->tree.m_root);
}
