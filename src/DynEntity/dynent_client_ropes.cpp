/*
 * Builds the client's simulated ropes from the rope constraints of the map. The rope system is
 * reset first, then the constraint list of cm is walked and rope numbers are handed out from 0
 * upward. A rope with usable numbers is created, anchored, given its material and collision flag
 * and settled, in that order, and its number is then written back into the constraint.
 */
#include "DynEntity/dynent_client_ropes.h"

#include <cmath>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_constraints.h"
#include "physics/phys_rope.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_print.h"

#define ROPE_MAP_SLACK 0.9f
#define ROPE_MAP_WIDTH 1.8f
#define ROPE_MAP_FORCE_SCALE 1.0f
#define ROPE_MAP_USER_VALUE 1

static bool DynEnt_RopeNumbersAreFinite(const DynEntityConstraint &constraint)
{
    const float numbers[] = {constraint.pos[0],  constraint.pos[1],  constraint.pos[2], constraint.pos2[0],
                             constraint.pos2[1], constraint.pos2[2], constraint.distance, constraint.minAngle,
                             constraint.power};
    for (float n : numbers) {
        if (!std::isfinite(n))
            return false;
    }
    return true;
}

// One end of the rope at the particle: a game entity the server named, a dynent, or the world.
static void DynEnt_AnchorRopeEnd(int rope, int particle, int32_t kind, int32_t id, const vec3_t pos)
{
    // A negative id leaves this end without an anchor; it does not fall back to the world.
    if (kind == DYNENT_CONSTRAINT_END_SCRIPT) {
        if (id >= 0)
            Rope_AddEntityAnchor(rope, particle, pos, id, 0);
    } else if (kind == DYNENT_CONSTRAINT_END_DYNENT) {
        if (id >= 0)
            Rope_AddDynEntAnchor(rope, particle, pos, id);
    } else {
        Rope_AddConstraint(rope, particle, pos, 0, 0, ROPE_CONSTRAINT_WORLD);
    }
}

static bool DynEnt_SamePoint(const vec3_t a, const vec3_t b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

static void DynEnt_MakeRope(DynEntityConstraint *constraint, int rope)
{
    // Map numbers that are no numbers would spread through every particle.
    if (!DynEnt_RopeNumbersAreFinite(*constraint)) {
        Com_PrintWarning(CON_CHANNEL_PHYS, "WARNING: Rope %d has a position, length, width or force scale that is not a number; it is not made.\n",
                         rope);
        return;
    }
    // For a rope, minAngle holds the width and power the force scale. Zero or less selects the map
    // default, so a minAngle of 0 gives a width of 1.8.
    const float width = constraint->minAngle > 0.0f ? constraint->minAngle : ROPE_MAP_WIDTH;
    const float forceScale = constraint->power > 0.0f ? constraint->power : ROPE_MAP_FORCE_SCALE;
    Rope_Create(rope, constraint->pos, constraint->pos2, constraint->distance, ROPE_MAP_SLACK, width, forceScale,
                ROPE_MAP_USER_VALUE);
    if (!Rope_Get(rope)->inUse)
        return;
    DynEnt_AnchorRopeEnd(rope, 0, constraint->targetKind1, constraint->targetIndex1, constraint->pos);
    const int last = Rope_GetNumParticles(rope) - 1;
    // A world end exactly on the first point is no second end: the last particle gets no anchor
    // and can hang.
    if (constraint->targetKind2 != DYNENT_CONSTRAINT_END_WORLD || !DynEnt_SamePoint(constraint->pos, constraint->pos2))
        DynEnt_AnchorRopeEnd(rope, last, constraint->targetKind2, constraint->targetIndex2, constraint->pos2);
    if (constraint->material)
        Rope_SetMaterial(rope, constraint->material);
    Rope_SetFlags(rope, ROPE_FLAG_COLLIDE, (constraint->flags & 1) != 0);
    // Settling comes after the anchors and the collision flag, since they shape how the rope comes
    // to rest.
    Rope_Settle(rope);
    constraint->ropeIndex = rope;
}

void DynEntCl_InitRopes(int localClientNum)
{
    if (localClientNum != 0)
        return;
    Rope_InitAll();
    int rope = 0;
    for (uint32_t i = 0; i < cm.numConstraints; ++i) {
        DynEntityConstraint *constraint = &cm.constraints[i];
        // The number is used up even when DynEnt_MakeRope returns early: if rope 0 is refused, the
        // next constraint still gets rope 1.
        if (constraint->type == CONSTRAINT_ROPE && Rope_IsValid(rope))
            DynEnt_MakeRope(constraint, rope++);
    }
}
