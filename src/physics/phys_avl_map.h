#pragma once
// A small map from 32-bit keys (pointers on this target) to pointers, as an AVL tree whose nodes
// come from the physics slot pool. It has no lock of its own: its users serialise access.
#include <cstdint>

#include "zk/physics/include/phys_avl_tree.h"

struct phys_avl_map_node {
    void *value;
    uint32_t key;
    phys_avl_node<phys_avl_map_node> links;
};

struct phys_avl_map_accessor {
    static phys_avl_node<phys_avl_map_node> *get_avl_node(phys_avl_map_node *n) { return &n->links; }
    static phys_avl_key get_avl_key(const phys_avl_map_node *n) { return {n->key, 0}; }
    static void set_avl_key(phys_avl_map_node *n, phys_avl_key key) { n->key = key.m_a; }
};

struct phys_avl_map {
    phys_avl_tree<phys_avl_map_node, phys_avl_map_accessor> tree;

    phys_avl_map_node *find(uint32_t key) const { return tree.find({key, 0}); }
};

// The key must be absent; null when the slot pool has no node left.
phys_avl_map_node *phys_avl_map_insert(phys_avl_map *gam, void *value, uint32_t key);
// The value of the key, which leaves the map; null (and nothing changed) when it is absent.
void *phys_avl_map_remove(phys_avl_map *gam, uint32_t key);
// Calls the callback on every value, children before their parent, frees every node and
// empties the map.
void phys_avl_map_clear(phys_avl_map *gam, void (*callback)(void *value));
int phys_avl_map_count(const phys_avl_map *gam);

inline uint32_t phys_avl_map_key(const void *pointer)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}
