#pragma once
// The slide move and the step slide move of one movement step. Collision mode 1 hands the slide to
// the convex-shape collision and probes the ground through it; any other mode sweeps the box.
#include "universal/q_shared.h"

struct pmove_t;
struct pml_t;

// 1 when the move was clipped or stopped, 0 when the whole step was travelled freely.
int PM_SlideMove(pmove_t *pm, pml_t *pml, int gravity);
// The box sweep's slide move, whatever the collision mode.
int PM_SlideMoveTraced(pmove_t *pm, pml_t *pml, int gravity);
void PM_StepSlideMove(pmove_t *pm, pml_t *pml, int gravity);
// 0 when a prone player was put back to the start of the step.
int PM_ProneStepCheck(pmove_t *pm, const vec3_t startOrigin, const vec3_t startVelocity);
// Plane indices in ascending order of dot(velocity, plane), ties keep the earlier plane; returns
// the smallest dot product. 1 to 8 planes.
float PM_SortClipPlanes(const vec3_t velocity, int planeCount, const vec3_t *planes, int *permutation);
