#include "zk/physics/include/collision/contact_point_info.h"
#include "zk/physics/include/constraint_solver/pulse_sum_constraint_solver.h"
#include "zk/physics/include/rbc_defs/rbc_contact.h"

// One block per record of this step; the previous step's records have served the collision
// stage's warm-start matching.
void rbc_contact_build_rows(pulse_sum_constraint_solver *solver, rbc_base *base, float h)
{
    rbc_contact *rbc = static_cast<rbc_contact *>(base);
    rbc->m_cpi_list_prev = nullptr;
    for (const contact_point_info *cpi = rbc->m_cpi_list; cpi; cpi = cpi->m_next) {
        contact_point_info_check(cpi);
        solver->add_contact(cpi, rbc->m_rb1, rbc->m_rb2, h);
    }
}

// A body's step ends where its first environment contact began; this step's records become the
// previous ones.
void rbc_contact_post_step(pulse_sum_constraint_solver *, rbc_base *base)
{
    rbc_contact *rbc = static_cast<rbc_contact *>(base);
    rigid_body *b1 = rbc->m_rb1;
    PHYS_ASSERT(!b1->get_flag(rigid_body::FLAG_ENVIRONMENT_RIGID_BODY), "b1->is_environment_rigid_body() == false");
    if (rbc->m_rb2 && rbc->m_rb2->get_flag(rigid_body::FLAG_ENVIRONMENT_RIGID_BODY)) {
        for (const contact_point_info *cpi = rbc->m_cpi_list; cpi; cpi = cpi->m_next) {
            if (cpi->m_hit_fraction < b1->m_motion_fraction)
                b1->m_motion_fraction = cpi->m_hit_fraction;
        }
    }
    rbc_contact_shift_chains(rbc);
}

void rbc_contact_shift_chains(rbc_contact *rbc)
{
    rbc->m_cpi_list_prev = rbc->m_cpi_list;
    rbc->m_cpi_list = nullptr;
}
