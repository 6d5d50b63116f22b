#pragma once
// The narrow phase: each candidate pair of the broad phase becomes at most one contact-point
// record (a normal and 1 to 5 point pairs warm-started from the previous step), made on the
// task manager's workers and then attached to the contact constraint of its body pair.
#include <cstdint>

#include "zk/physics/include/collision/broad_phase.h"
#include "zk/physics/include/collision/contact_point_info.h"
#include "zk/physics/include/collision/phys_gjk.h"

class phys_transient_allocator;

// The game's contact callback: surface coefficients and flags of each new record.
typedef void (*phys_contact_info_callback)(contact_point_info *cpi, phys_collision_pair *pcp);
void phys_set_contact_info_callback(phys_contact_info_callback callback);

void phys_collide_pairs(phys_collision_pair *pairs, int32_t count);
contact_point_info *contact_point_info_alloc(int32_t point_pair_count, bool no_error,
                                             phys_transient_allocator *allocator);
void phys_merge_contact_infos(contact_point_info *list);
// The query of a candidate pair: each margin + 0.34, extra separation 1.02, swept from the pair's
// hit time to the end of the sub-step.
void phys_collision_pair_query(const phys_collision_pair *pcp, phys_gjk_query *query);
