#pragma once
// What the collision stage finds for one touching pair in one sub-step: a contact normal and 1
// to 5 point pairs with the impulses carried over from the previous sub-step. The records of a
// sub-step live in the physics system's transient memory and are chained on their contact.
#include <cstdint>

#include "zk/physics/include/phys_math.h"

struct phys_collision_pair;
struct rbc_contact;

struct alignas(16) contact_point_info {
    enum : uint32_t {
        FLAG_ORDER_CLASS_MASK = 0x7, // the contact's ordering class
        FLAG_NO_OVERFLOW_ERROR = 0x8,
    };

    phys_vec3 m_normal; // from body 1 towards body 2, world space
    float m_fric_coef;
    float m_bounce_coef;
    float m_max_restitution_vel;
    uint32_t m_flags;
    int32_t m_point_pair_count;
    phys_vec3 *m_list_b1_r_loc; // points on body 1, its frame
    phys_vec3 *m_list_b2_r_loc; // the matching points on body 2, its frame
    float *m_list_pulse_sum_cache_info; // three impulse words per point
    contact_point_info *m_next;
    int32_t m_game_word;
    float m_hit_fraction;
    phys_collision_pair *m_pcp;
    rbc_contact *m_prev_rbc;
};

// Sum of the point counts of a chain of records.
inline int32_t contact_point_info_chain_points(const contact_point_info *cpi)
{
    int32_t points = 0;
    for (; cpi; cpi = cpi->m_next)
        points += cpi->m_point_pair_count;
    return points;
}

// The game's check of the coefficients its contact callback set.
void contact_point_info_check(const contact_point_info *cpi);
