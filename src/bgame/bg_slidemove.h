#pragma once
// The slide move and the step slide move of one movement step. Collision mode 1 hands the slide to
// the convex-shape collision and probes the ground through it; any other mode sweeps the box.
#include "qcommon/cm_traceresults.h"
#include "universal/q_shared.h"

struct pmove_t;
struct pml_t;
struct gjk_collision_client_t;
class gjk_polygon_cylinder_t;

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

// The convex-shape collision context of a moving character, found or made for its key and
// locked from the beginning of its command to the end; its shape follows the character's box.
void GjkCollision_Begin(gjk_collision_client_t *client, const vec3_t origin);
void GjkCollision_End(gjk_collision_client_t *client, const vec3_t origin);
// Removes the local client's context (client map), or every context of the server map.
void GjkCollision_ClearLocalClient(int localClientNum);
void GjkCollision_ClearServer();
// The first contact of the character's shape swept from start to end against the geometry
// gathered at the beginning of its command (cleared when nothing is hit, or outside a command).
void GjkCollision_Trace(gjk_collision_client_t *context, TraceResults *result, const vec3_t start, const vec3_t end,
                        const vec3_t mins, const vec3_t maxs, int passEntityNum, int contentMask);
// The downward probe of the step slide move; hitFraction is the first hit's time.
void GjkCollision_GroundTrace(gjk_collision_client_t *context, TraceResults *result, const vec3_t start,
                              const vec3_t end, const vec3_t mins, const vec3_t maxs, int passEntityNum,
                              int contentMask, float *hitFraction);
// Moves the origin out of the gathered geometry the shape penetrates (beyond its skin), by the
// smallest move that satisfies every contact plane; contacts past the plane set's 128 are
// ignored. 1 when it moved the origin.
int GjkCollision_PushOut(gjk_collision_client_t *context, vec3_t origin, const vec3_t mins, const vec3_t maxs,
                         int contentMask);
// The character's shape while its context is locked; null outside its command.
const gjk_polygon_cylinder_t *GjkCollision_GetShape(const gjk_collision_client_t *client);
int GjkCollision_GetContextCount(int isServer);
