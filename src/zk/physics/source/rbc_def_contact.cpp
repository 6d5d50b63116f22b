#include "zk/physics/include/constraint_solver/pulse_sum_constraint_solver.h"
#include "zk/physics/include/rbc_defs/rbc_contact.h"

// This sub-step's records become the previous ones, for the next sub-step's warm start.
void rbc_contact_after_step(pulse_sum_constraint_solver *, rbc_base *base)
{
    rbc_contact *rbc = static_cast<rbc_contact *>(base);
    rbc->m_cpi_list_prev = rbc->m_cpi_list;
    rbc->m_cpi_list = nullptr;
}
