/*
 * Re-expresses one rigid placement in another's axes.
 */
#include "ik/ik_services_physics.h"

void phys_relative_placement(phys_transform *out, const phys_transform &P, const phys_transform &Q)
{
    // The copy keeps P's axes readable once out is overwritten.
    const phys_transform frame = P;
    const phys_vec3 offset = Q.m_origin - frame.m_origin;
    phys_mat33_mul(&out->m_axes, frame.m_axes, Q.m_axes);
    out->m_origin = phys_mat33_apply(frame.m_axes, offset);
}
