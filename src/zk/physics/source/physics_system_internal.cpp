/*
 * Advances the simulation by splitting a time span into equal sub-steps, and frees the world's
 * objects at the end. Each sub-step prepares the bodies, drops contacts without points, sorts the
 * rest, groups bodies joined by constraints into islands, and hands those islands to the solver.
 * The grouping works through fields on the bodies themselves: a head body carries its island's
 * weight, member chain and constraint chains. Working arrays come from an allocator local to the
 * sub-step, while two longer-lived allocators trade places so that one sub-step's collision
 * records outlast it by one more.
 */
#include "zk/physics/source/physics_system_internal.h"

#include <type_traits>
#include <utility>

#include "zk/physics/include/collision/contact_point_info.h"
#include "zk/physics/include/constraint_solver/pulse_sum_constraint_solver.h"
#include "zk/physics/include/phys_warning.h"

#define PHYS_TRANSIENT_OUT_OF_MEMORY "phys_transient_allocator out of memory."

// A per-sub-step array the local allocator could not supply, at most twice per physics run.
static phys_limited_warning s_step_arrays_out_of_memory(0, 2, true);

// ---------------------------------------------------------------------------------------------
// Run and sub-steps

void physics_system_internal::run(float delta_t)
{
    // Comes before the early return, so a run without sub-steps also restarts the warning counts.
    phys_limited_warning_reset_run_counts();
    // The count must be large enough that no sub-step exceeds m_max_delta_t: with a maximum of
    // 0.05, a delta_t of 0.12 needs at least 3, and 3 give h = 0.04.
    const int32_t sub_count = phys_sub_step_count(delta_t, m_max_delta_t);
    PHYS_ASSERT(delta_t <= m_max_delta_t * static_cast<float>(sub_count), "delta_t <= m_max_delta_t * sub_count");
    // Leaves before any prepare call, so prepare and finish calls for a run stay paired.
    if (sub_count <= 0)
        return;
    const float h = delta_t / static_cast<float>(sub_count);

    // The prepare calls here take the whole delta_t, once per run; those in sub_step take h.
    for (user_rigid_body *rb = m_list_user_rigid_body.first(); rb; rb = m_list_user_rigid_body.next(rb))
        user_rigid_body_prepare_run(rb, delta_t);
    for (rbc_dist *rbc = m_list_rbc_dist.first(); rbc; rbc = m_list_rbc_dist.next(rbc))
        rbc_dist_prepare_run(rbc, delta_t);
    for (rbc_angular_actuator *rbc = m_list_rbc_angular_actuator.first(); rbc;
         rbc = m_list_rbc_angular_actuator.next(rbc))
        rbc_angular_actuator_prepare_run(rbc, delta_t);

    // Counting from 1 makes the last pass the one where i equals sub_count;
    // user_rigid_body_finish_substep receives that as `last`.
    for (int32_t i = 1; i <= sub_count; ++i)
        sub_step(h, i == sub_count);

    for (rbc_dist *rbc = m_list_rbc_dist.first(); rbc; rbc = m_list_rbc_dist.next(rbc))
        rbc_dist_finish_run(rbc);
    for (rbc_angular_actuator *rbc = m_list_rbc_angular_actuator.first(); rbc;
         rbc = m_list_rbc_angular_actuator.next(rbc))
        rbc_angular_actuator_finish_run(rbc);
}

void physics_system_internal::sub_step(float h, bool last)
{
    // The flag spans the body preparation and the callback, and is cleared before contacts are
    // purged or islands built.
    m_flags |= FLAG_PRE_STEP_IN_PROGRESS;
    m_delta_t = h;
    for (rigid_body *rb = m_list_rigid_body.first(); rb; rb = m_list_rigid_body.next(rb))
        rigid_body_prepare_substep(rb, h);
    for (user_rigid_body *rb = m_list_user_rigid_body.first(); rb; rb = m_list_user_rigid_body.next(rb))
        user_rigid_body_prepare_substep(rb, h);
    if (m_pre_step_callback)
        m_pre_step_callback();
    m_flags &= ~FLAG_PRE_STEP_IN_PROGRESS;

    // Purging precedes sorting and island building, so no island chain can hold a contact that is
    // then destroyed.
    purge_contacts();
    phys_transient_allocator local;
    order_contacts(&local);
    // Declared here rather than in build_islands because m_list_island ends up pointing at one of
    // the two, and the solver reads it after build_islands has returned.
    phys_island_array islands[2];
    build_islands(&local, islands);

    PHYS_ASSERT_MSG(!zkScratchpadLocked, "!zkScratchpadLocked", "Scratchpad is already locked!");
    zkScratchpadLocked = true;
    phys_solve_islands(&local, this, h);
    PHYS_ASSERT_MSG(zkScratchpadLocked, "zkScratchpadLocked", "Scratchpad is already unlocked!");
    zkScratchpadLocked = false;

    // The island arrays' entries live in `local`, so this must follow the solve, and the island
    // list is cleared with it.
    local.reset();
    m_list_island = nullptr;
    m_list_island_count = 0;
    for (user_rigid_body *rb = m_list_user_rigid_body.first(); rb; rb = m_list_user_rigid_body.next(rb))
        user_rigid_body_finish_substep(rb, h, last);
    // The reset must come before the swap. It frees the records of the sub-step before this one,
    // and the emptied allocator then becomes current; the other way round, the records just
    // produced would be lost.
    m_previous_transient_allocator->reset();
    std::swap(m_current_transient_allocator, m_previous_transient_allocator);
}

void physics_system_internal::purge_contacts()
{
    // Looks only at m_cpi_list: a contact with 3 points in the last sub-step and none in this one
    // is destroyed.
    for (rbc_contact *rbc = m_list_rbc_contact.first(); rbc;) {
        // The successor is read first, because destroying the contact takes it out of the list
        // being walked.
        rbc_contact *next = m_list_rbc_contact.next(rbc);
        if (contact_point_info_chain_points(rbc->m_cpi_list) == 0)
            destroy_rbc_contact(rbc);
        rbc = next;
    }
}

// A stable merge sort: an item moves before another only when `before` says so, so equal keys
// keep their order. Returns the array that holds the result.
template <class T, class Before>
static const phys_transient_ptr_array<T> &phys_stable_sort(const phys_transient_ptr_array<T> &items,
                                                           const phys_transient_ptr_array<T> &scratch, int32_t count,
                                                           Before before)
{
    // Each pass merges runs of `width` from src into dst, then the two swap roles. The result
    // therefore sits in either array: 5 items take passes of width 1, 2 and 4, and an odd number
    // of passes ends in scratch. With 0 or 1 items no pass runs and items is returned.
    const phys_transient_ptr_array<T> *src = &items;
    const phys_transient_ptr_array<T> *dst = &scratch;
    for (int32_t width = 1; width < count; width *= 2) {
        for (int32_t lo = 0; lo < count; lo += 2 * width) {
            // Both bounds are clamped to count. For 5 items at width 2, the run at lo = 4 gets mid
            // = hi = 5, so its right half is empty and the single item is just copied across.
            const int32_t mid = lo + width < count ? lo + width : count;
            const int32_t hi = lo + 2 * width < count ? lo + 2 * width : count;
            int32_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                (*dst)[k++] = before((*src)[j], (*src)[i]) ? (*src)[j++] : (*src)[i++];
            while (i < mid)
                (*dst)[k++] = (*src)[i++];
            while (j < hi)
                (*dst)[k++] = (*src)[j++];
        }
        std::swap(src, dst);
    }
    return *src;
}

// Both arrays of count entries, or a report.
template <class T>
static bool phys_step_arrays(phys_transient_allocator *local, int32_t count, phys_transient_ptr_array<T> *items,
                             phys_transient_ptr_array<T> *scratch)
{
    // The second array is not attempted if the first fails. Whatever was obtained stays in `local`
    // until its owner resets it.
    const bool ok = items->allocate(local, count, PHYS_TRANSIENT_OUT_OF_MEMORY) &&
                    scratch->allocate(local, count, PHYS_TRANSIENT_OUT_OF_MEMORY);
    // Contact sorting and island listing share this one warning, and so its limit.
    PHYS_LIMITED_WARNING(s_step_arrays_out_of_memory, "source/physics_system_internal.cpp", ok, "ptr || no_error",
                         PHYS_TRANSIENT_OUT_OF_MEMORY);
    return ok;
}

void physics_system_internal::order_contacts(phys_transient_allocator *local)
{
    // Required because the reset at the end frees everything in the allocator, including anything
    // a caller had put there.
    PHYS_ASSERT(local->is_empty(), "transient_buffer->is_empty()");
    const int32_t count = m_list_rbc_contact.get_count();
    if (count < 4)
        return;
    phys_transient_ptr_array<rbc_contact> order, scratch;
    // If the arrays cannot be had, the contacts keep their present order and the step goes on.
    if (phys_step_arrays(local, count, &order, &scratch)) {
        m_list_rbc_contact.copy_to_array(order, count);
        // Classes 2, 0, 2, 1 become 0, 1, 2, 2, with the two contacts of class 2 in their earlier
        // order.
        const auto &sorted = phys_stable_sort(order, scratch, count, [](const rbc_contact *a, const rbc_contact *b) {
            return a->m_order_class < b->m_order_class;
        });
        // The relink has to finish before `local` is reset, since the sorted array lives there.
        m_list_rbc_contact.relink_from_array(sorted, count);
    }
    local->reset();
}

// ---------------------------------------------------------------------------------------------
// Islands

// A body that takes no part in islands (the environment body, a user body) or, with `island`,
// a one-member island.
static void phys_reset_island_body(rigid_body *rb, bool island)
{
    rb->m_flags &= ~rigid_body::FLAG_HAS_CONTACT;
    rb->m_attached_constraint_count = 0;
    rb->m_contact_work = 0;
    // A null head marks a body that never joins islands; merge_islands and distribute_constraints
    // both test for it.
    rb->m_partition_head = island ? rb : nullptr;
    rb->m_island_last = island ? rb : nullptr;
    rb->m_island_next = nullptr;
    // The weight counts bodies, starting at 1 for a lone member. Zero means "not a head", which
    // later walks use to skip a body.
    rb->m_island_weight = island ? 1 : 0;
}

static void phys_count_joint_body(rigid_body *rb, bool ground_contact)
{
    if (!rb)
        return;
    // Joints raise the constraint count, contacts do not. A wheel touching the ground raises both
    // this and the contact work by one.
    ++rb->m_attached_constraint_count;
    if (ground_contact)
        ++rb->m_contact_work;
}

static void phys_count_contact_body(rigid_body *rb, int32_t points)
{
    if (!rb)
        return;
    rb->m_contact_work += points;
    rb->m_flags |= rigid_body::FLAG_HAS_CONTACT;
}

template <class T> static void phys_count_constraint(T *rbc)
{
    // The branch not taken is discarded at compile time, so a constraint kind needs only the
    // fields its own branch uses.
    if constexpr (std::is_same_v<T, rbc_contact>) {
        const int32_t now = contact_point_info_chain_points(rbc->m_cpi_list);
        const int32_t before = contact_point_info_chain_points(rbc->m_cpi_list_prev);
        // The larger of the two counts is charged to both bodies: 1 point now and 3 before adds 3
        // to each.
        const int32_t points = now > before ? now : before;
        phys_count_contact_body(rbc->m_rb1, points);
        phys_count_contact_body(rbc->m_rb2, points);
    } else {
        bool ground_contact = false;
        if constexpr (std::is_same_v<T, rbc_wheel>)
            ground_contact = (rbc->m_flags & rbc_wheel::FLAG_GROUND_CONTACT) != 0;
        phys_count_joint_body(rbc->m_rb1, ground_contact);
        phys_count_joint_body(rbc->m_rb2, ground_contact);
    }
}

void physics_system_internal::count_constraints(bool merge)
{
    // All bodies must be reset before the constraint walk below, which adds to their counters and
    // follows their heads.
    if (merge) {
        phys_reset_island_body(&m_environment_rigid_body, false);
        for (user_rigid_body *rb = m_list_user_rigid_body.first(); rb; rb = m_list_user_rigid_body.next(rb))
            phys_reset_island_body(rb, false);
        for (rigid_body *rb = m_list_rigid_body.first(); rb; rb = m_list_rigid_body.next(rb))
            phys_reset_island_body(rb, true);
        // Starts at one island per rigid body, and each merge takes one off: 5 bodies and 3 merges
        // leave 2 islands.
        m_list_island_count = m_list_rigid_body.get_count();
    } else {
        // Only the counters: the bodies' islands stay as the last build left them.
        auto clear_counts = [](rigid_body *rb) {
            rb->m_flags &= ~rigid_body::FLAG_HAS_CONTACT;
            rb->m_attached_constraint_count = 0;
            rb->m_contact_work = 0;
        };
        clear_counts(&m_environment_rigid_body);
        for (user_rigid_body *rb = m_list_user_rigid_body.first(); rb; rb = m_list_user_rigid_body.next(rb))
            clear_counts(rb);
        for (rigid_body *rb = m_list_rigid_body.first(); rb; rb = m_list_rigid_body.next(rb))
            clear_counts(rb);
    }
    phys_for_each_constraint_list(this, [&](auto &list, int) {
        for (auto *rbc = list.first(); rbc; rbc = list.next(rbc)) {
            phys_count_constraint(rbc);
            if (merge)
                merge_islands(rbc->m_rb1, rbc->m_rb2);
        }
    });
}

// The lighter island joins the heavier; on equal weights the first body's island absorbs the
// second's. Members keep their chain order.
void physics_system_internal::merge_islands(rigid_body *b1, rigid_body *b2)
{
    if (!b1 || !b2)
        return;
    rigid_body *h1 = b1->m_partition_head;
    rigid_body *h2 = b2->m_partition_head;
    // Bodies without a head do not link islands, so two stacks resting on the environment body
    // stay separate. Equal heads mean an earlier constraint already joined the pair.
    if (!h1 || !h2 || h1 == h2)
        return;
    --m_list_island_count;
    // N bodies allow at most N - 1 merges, so at least one island must remain.
    PHYS_ASSERT(m_list_island_count > 0, "*island_count > 0");
    // Relabelling below walks only src, so picking the lighter island keeps that walk short. With
    // weights 2 and 3, the second head wins, two members are relabelled and the weight becomes 5.
    rigid_body *dest = h2->m_island_weight > h1->m_island_weight ? h2 : h1;
    rigid_body *src = dest == h1 ? h2 : h1;
    PHYS_ASSERT(dest->m_partition_head == dest, "GIPN(rb_partition_head)->m_partition_head == rb_partition_head");
    PHYS_ASSERT(src->m_partition_head == src, "GIPN(rb_partition_head)->m_partition_head == rb_partition_head");
    dest->m_island_last->m_island_next = src;
    dest->m_island_last = src->m_island_last;
    dest->m_island_weight += src->m_island_weight;
    // The src chain was appended at the tail of dest, so walking from src to the end visits
    // exactly the absorbed members.
    for (rigid_body *member = src; member; member = member->m_island_next)
        member->m_partition_head = dest;
    // Zero weight retires src as a head. Its m_island_next stays, as it is now a link in the dest
    // chain.
    src->m_island_last = nullptr;
    src->m_island_weight = 0;
}

// A constraint no island solves. A contact still hands its records of this sub-step on as the
// previous ones, as the solve would, so that it never keeps records whose memory has gone back.
template <class T> static void phys_unsolved_constraint(T *rbc)
{
    if constexpr (std::is_same_v<T, rbc_contact>)
        rbc_contact_shift_chains(rbc);
}

// Each constraint goes to the front of its island's chain of its kind: the first body's island,
// else the second's. A constraint with no ordinary body joins no island.
void physics_system_internal::distribute_constraints()
{
    // Heads are final only once count_constraints has merged over every list, so chains are
    // cleared and filled afterwards, on heads alone.
    for (rigid_body *rb = m_list_rigid_body.first(); rb; rb = m_list_rigid_body.next(rb)) {
        if (rb->m_island_weight <= 0)
            continue;
        PHYS_ASSERT(rb->m_partition_head == rb, "GIPN(rb_partition_head)->m_partition_head == rb_partition_head");
        for (rbc_base *&chain : rb->m_island_chains)
            chain = nullptr;
    }
    phys_for_each_constraint_list(this, [&](auto &list, int kind) {
        for (auto *rbc = list.first(); rbc; rbc = list.next(rbc)) {
            rigid_body *b1 = rbc->m_rb1;
            rigid_body *b2 = rbc->m_rb2;
            // After merging, two bodies that both have heads share the same one. The choice
            // matters only when the first body is null or has no head, such as a user body tied to
            // a rigid body.
            rigid_body *island = b1 && b1->m_partition_head ? b1->m_partition_head : b2 ? b2->m_partition_head : nullptr;
            if (!island) {
                phys_unsolved_constraint(rbc);
                continue;
            }
            // Pushing to the front makes each chain run in the reverse of list order, contacts
            // included.
            rbc->m_next_in_island = island->m_island_chains[kind];
            island->m_island_chains[kind] = rbc;
        }
    });
}

// Every constraint of the island names bodies of this system.
static void phys_validate_island(const physics_system_internal *system, const rigid_body *head)
{
    for (const rbc_base *chain : head->m_island_chains) {
        for (const rbc_base *rbc = chain; rbc; rbc = rbc->m_next_in_island) {
            system->validate_rigid_body(rbc->m_rb1);
            system->validate_rigid_body(rbc->m_rb2);
        }
    }
}

void physics_system_internal::collect_islands(phys_transient_allocator *local, phys_island_array *arrays)
{
    m_list_island = nullptr;
    if (m_list_island_count <= 0)
        return;
    // Both arrays are sized by the merged island count. On failure the count drops to 0 to match
    // the null list.
    if (!phys_step_arrays(local, m_list_island_count, &arrays[0], &arrays[1])) {
        m_list_island_count = 0;
        return;
    }
    int32_t list_island_cur = 0;
    for (rigid_body *rb = m_list_rigid_body.first(); rb; rb = m_list_rigid_body.next(rb)) {
        if (rb->m_island_weight <= 0)
            continue;
        // Stops the walk before it writes past the end of the array.
        const bool room = list_island_cur < m_list_island_count;
        PHYS_ASSERT(room, "list_island_cur < m_list_island_count");
        if (!room)
            break;
        phys_validate_island(this, rb);
        arrays[0][list_island_cur++] = rb;
    }
    PHYS_ASSERT(list_island_cur == m_list_island_count, "list_island_cur == m_list_island_count");
    m_list_island_count = list_island_cur;
    // The heaviest islands first, so that the biggest jobs start first.
    const phys_island_array &sorted = phys_stable_sort(arrays[0], arrays[1], m_list_island_count,
                                                       [](const rigid_body *a, const rigid_body *b) {
                                                           return a->m_island_weight > b->m_island_weight;
                                                       });
    // Which array holds the result depends on the number of sort passes: 2 islands take one pass
    // and end in arrays[1], 3 take two and end in arrays[0].
    m_list_island = const_cast<phys_island_array *>(&sorted);
}

void physics_system_internal::build_islands(phys_transient_allocator *local, phys_island_array *arrays)
{
    // The order is fixed: merging settles the heads, distribution hangs constraints on them, and
    // collection checks those chains while listing the heads.
    count_constraints(true);
    distribute_constraints();
    collect_islands(local, arrays);
}

// ---------------------------------------------------------------------------------------------
// Teardown

void physics_system_internal::teardown()
{
    // Constraints go before bodies, since they hold pointers to them.
    m_list_rbc_upright.teardown();
    m_list_rbc_angular_actuator.teardown();
    m_list_rbc_custom_path.teardown();
    m_list_rbc_custom_orientation.teardown();
    m_list_rbc_wheel.teardown();
    m_list_rbc_ragdoll.teardown();
    m_list_rbc_dist.teardown();
    m_list_rbc_hinge.teardown();
    m_list_rbc_point.teardown();
    // Contacts are destroyed through their own routine first, and only then is their list torn
    // down.
    destroy_all_rbc_contact();
    m_list_rbc_contact.teardown();
    m_list_rigid_body.teardown();
    m_list_user_rigid_body.teardown();
    // The last sub-step's collision records are kept for a next sub-step that will not come.
    for (phys_transient_allocator &allocator : m_transient_allocators) {
        allocator.reset();
        PHYS_ASSERT(allocator.m_first_block == NULL, "m_first_block == NULL");
    }
}
