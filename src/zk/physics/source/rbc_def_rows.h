#pragma once
// Row patterns the joint definitions share.
#include "zk/physics/include/constraint_solver/pulse_sum_constraint_solver.h"

// sin 2.5 degrees: a limit row exists while its reference is that close to, or beyond, the limit.
#define RBC_LIMIT_NEAR 0.043619f

// v turned about the unit axis by angle.
phys_vec3 rbc_rotated_about(const phys_vec3 &axis, float angle, const phys_vec3 &v);
// Two locked rows that keep body 2's axis a2 on body 1's axis a1, about u and about w.
void rbc_alignment_pair(pulse_sum_constraint_solver *solver, rigid_body *b1, rigid_body *b2, const phys_vec3 &a1,
                        const phys_vec3 &a2, const phys_vec3 &u, const phys_vec3 &w, float *cache_u, float *cache_w,
                        float h);
// A one-sided limit row about `axis` between the references u (body 1) and w (body 2).
void rbc_limit_row(pulse_sum_constraint_solver *solver, rigid_body *b1, const phys_vec3 &u, rigid_body *b2,
                   const phys_vec3 &w, const phys_vec3 &axis, float *cache, float h);
