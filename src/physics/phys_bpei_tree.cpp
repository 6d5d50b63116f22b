/*
 * Maps a pair of pointers to a node that keeps its unique id from frame to frame. Nodes sit in an
 * AVL tree for lookup and in a list for the purge, which uses m_data as the sign that a node was
 * used.
 */
#include "physics/phys_bpei_tree.h"

#include "physics/phys_geom_ids.h"
#include "zk/physics/include/phys_mem.h"

phys_avl_key bpei_key(const void *first, const void *second)
{
    // The order of the pair matters: (a, b) and (b, a) are different keys unless a equals b.
    return {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(first)),
            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(second))};
}

bpei_node_t *bpei_tree_find_or_add(bpei_tree_t *tree, const void *first, const void *second)
{
    const phys_avl_key key = bpei_key(first, second);
    if (bpei_node_t *node = tree->m_tree.find(key))
        return node;
    auto *node = static_cast<bpei_node_t *>(phys_slot_alloc(sizeof(bpei_node_t), alignof(bpei_node_t)));
    if (!node)
        return nullptr;
    *node = {};
    if (!tree->m_tree.insert(key, node)) {
        phys_slot_free(node, sizeof(bpei_node_t), alignof(bpei_node_t));
        return nullptr;
    }
    ++tree->m_count;
    // Taken only after the insert succeeded, so a failed add uses up no id. m_data is still null
    // here: unless the caller sets it, the next purge removes the node.
    node->m_unique_id = gjk_alloc_unique_id();
    node->m_next = tree->m_head;
    tree->m_head = node;
    return node;
}

void purge_bpei_tree(bpei_tree_t *tree)
{
    bpei_node_t **link = &tree->m_head;
    while (bpei_node_t *node = *link) {
        // Data present means used since the last purge: the node stays but loses its data, so it
        // goes at the next purge unless it is filled again.
        if (node->m_data) {
            node->m_data = nullptr;
            link = &node->m_next;
            continue;
        }
        *link = node->m_next;
        tree->m_tree.remove(node->m_database_id);
        --tree->m_count;
        if (phys_slot_validate(node, sizeof(bpei_node_t), alignof(bpei_node_t)))
            phys_slot_free(node, sizeof(bpei_node_t), alignof(bpei_node_t));
    }
}

