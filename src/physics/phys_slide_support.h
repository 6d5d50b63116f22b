#pragma once
// What the slide moves of characters and vehicles share once their sweeps have hit something:
// the plane solver that finds the move nearest a wanted one keeping clear of every touched plane,
// and the fitting of the moving shapes to the mover's box.
#include "physics/phys_gjk_geoms.h"
#include "physics/phys_query_records.h"
#include "qcommon/cm_traceresults.h"

// The vector nearest to w that keeps dot(normal, v) >= gap for the active planes, grown greedily
// over at most four planes with closed-form one-, two- and three-plane solutions. w itself when no
// plane is violated; the last accepted vector when the correction stops growing.
void gjk_slide_solve_planes(const vec3_t w, const gjk_contact_plane_set_t *planes, vec3_t out);

// Fit an existing shape to a mover's box with the given margin.
void gjk_double_sphere_fit_box(const vec3_t mins, const vec3_t maxs, float margin, gjk_double_sphere_t *shape);
void gjk_cylinder_fit_box(const vec3_t mins, const vec3_t maxs, float margin, gjk_cylinder_t *shape);

struct CollisionBrush;

// The surface flags a hit on the brush reports: its top face unless that is caulk, else its most
// upward non-caulk extra side, else its first non-caulk axial face (-x, -y, -z, +x, +y, +z).
// The caulk material's flags are looked up once for each clip map.
int gjk_brush_pick_sflags(const CollisionBrush *brush);

// The no-hit result: fraction 1, no part, everything else 0.
void gjk_trace_clear(TraceResults *result);
// The trace result of a sweep's hit; entities other than game and client entities, and
// geometry of unexpected owners, report the world.
void gjk_trace_from_hit(const gjk_trace_output_t *hit, uint8_t walkable, TraceResults *result);
// Only the hit type and id of the hit's owner; glass reports as a glass hit here.
void gjk_trace_set_hit_ent(const gjk_trace_output_t *hit, TraceResults *result);
// A contact on the bottom of the moving shape against a face steep enough to stand on.
bool gjk_hit_is_walkable(const gjk_trace_output_t *hit);
