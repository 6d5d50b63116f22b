#pragma once
// The broad-phase entity info tree: one node per key (a world piece, an entity record, or an
// entity record and a geometry key within it) with the key's geometry id and what was built for
// it in the current frame or step. The slide moves' collision queries keep one per mover, the
// rigid bodies' world query one for the process; both purge it at the end of each frame or step,
// so a key keeps its id while it is used in every one.
#include <cstdint>

#include "zk/physics/include/phys_avl_tree.h"

// One key: a world piece or an entity record, and a geometry key within the entity (null for the
// entity itself and for world pieces).
struct bpei_node_t {
    void *m_data; // the entity info or geometry info built for the key this frame
    uint32_t m_token; // 0 here; the broad phase's entry lock
    uint32_t m_unique_id;
    bpei_node_t *m_next;
    phys_avl_node<bpei_node_t> m_avl;
    phys_avl_key m_database_id;
};

struct bpei_accessor_t {
    static phys_avl_node<bpei_node_t> *get_avl_node(bpei_node_t *node) { return &node->m_avl; }
    static phys_avl_key get_avl_key(const bpei_node_t *node) { return node->m_database_id; }
    static void set_avl_key(bpei_node_t *node, phys_avl_key key) { node->m_database_id = key; }
};

struct bpei_tree_t {
    phys_avl_tree<bpei_node_t, bpei_accessor_t> m_tree;
    uint32_t m_count = 0;
    bpei_node_t *m_head = nullptr;
};

// The node of a key, made (from the physics slot pool, with a new id) when the key is new; null
// when no node can be had.
bpei_node_t *bpei_tree_find_or_add(bpei_tree_t *tree, const void *first, const void *second);
// Forgets the frame's data of every node; a node no one used this frame is removed and freed.
void purge_bpei_tree(bpei_tree_t *tree);

// The tree's key of a pair, compared as two unsigned words.
phys_avl_key bpei_key(const void *first, const void *second);
