#pragma once
// The list of collision geometries an owner hands to a physics object: chained through each
// geometry's link, newest first.
#include <cstdint>

class gjk_base_t;

struct gjk_geom_list {
    gjk_base_t *m_head;
    int32_t m_geom_count; // never negative

    int32_t get_geom_count() const { return m_geom_count; }
};
static_assert(sizeof(gjk_geom_list) == 8);
