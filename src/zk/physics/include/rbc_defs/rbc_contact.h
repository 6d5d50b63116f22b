#pragma once
// The contact constraint of one touching body pair, indexed by the pair in the system's tree.
#include <cstdint>

#include "zk/physics/include/phys_avl_tree.h"
#include "zk/physics/include/rbc_defs/rbc_base.h"

struct contact_point_info;

struct rbc_contact : rbc_base {
    contact_point_info *m_cpi_list = nullptr; // this sub-step's contact-point records
    contact_point_info *m_cpi_list_prev = nullptr; // the previous sub-step's, for warm starting
    uint32_t m_order_class = 0; // 3 bits set by the collision stage
    phys_avl_node<rbc_contact> m_avl_node;
    phys_avl_key m_key; // the body addresses, lower first
};

struct rbc_contact_avl_accessor {
    static phys_avl_node<rbc_contact> *get_avl_node(rbc_contact *c) { return &c->m_avl_node; }
    static phys_avl_key get_avl_key(const rbc_contact *c) { return c->m_key; }
    static void set_avl_key(rbc_contact *c, phys_avl_key key) { c->m_key = key; }
};
