// The client side of the map's constraint entities: physics constraints made when a constrained
// dynent gets its rigid body, broken by damage or time-out, and lights that follow a dynent.
#include <cmath>
#include <utility>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client.h"
#include "DynEntity/dynent_client_local.h"
#include "DynEntity/dynent_constraints.h"
#include "DynEntity/dynent_dvars.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_entities.h"
#include "client/client.h"
#include "physics/phys_gjk_geoms.h"
#include "physics/phys_rope.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "zk/physics/include/physics_system.h"

namespace {

// Map angles are in degrees and the hinge setup is given radians: 90 becomes about 1.5708.
constexpr float DEG_TO_RAD = 0.017453292f;
constexpr uint32_t CONSTRAINT_COLLISION_FLAGS = 450;
// Contains all bits of 450 plus bits 0 and 2, so adding it to a freed body covers what
// RelaxConstraintCollision removes by default as well as bit 0, which a hinge removes.
constexpr uint32_t BROKEN_COLLISION_FLAGS = 455;
// The body's rest test while it hangs from a constraint (rest by time alone), and once it is free.
constexpr int32_t CONSTRAINED_REST_THRESHOLD = 0;
constexpr int32_t FREE_REST_THRESHOLD = 3;
constexpr int SHAPE_TYPE_CYLINDER = 5;

// One side of a constraint. It starts as the world body with a world-space anchor and a null obj;
// ResolveDynEntEnd replaces all three members together when the side is a dynent. A null obj is
// therefore how later steps recognise the world side.
struct ConstraintEnd {
    rigid_body *body;
    phys_vec3 anchor;
    physObjId obj;
};

phys_vec3 Vec(const float *v)
{
    return phys_vec3(v[0], v[1], v[2]);
}

// Health lost since the start: 100 defined and 70 left gives 30. A definition without positive
// health reports 0 however low the client's health has gone.
int DamageTaken(const DynEntityDef *def, const DynEntityClient *client)
{
    return def->health > 0 ? def->health - client->health : 0;
}

// A minHealth of 0 switches breaking by damage off. Despite its name the field is compared with
// the damage taken, and strictly: with 50, a loss of 50 still holds and a loss of 51 breaks.
bool ConstraintBrokenByDamage(const DynEntityConstraint *constraint, int damageTaken)
{
    return constraint->minHealth != 0 && constraint->minHealth < damageTaken;
}

// Lets go of the rope's first particle only; the rest of the rope stays as it is.
void DetachRopeStart(DynEntityConstraint *constraint)
{
    if (Rope_IsValid(constraint->ropeIndex))
        Rope_RemoveAnchors(constraint->ropeIndex, 0);
}

// End of kind dyn entity: its body (made when missing) and the anchor relative to its centre of
// mass in body space. False when the constraint is skipped.
bool ResolveDynEntEnd(DynEntityConstraint *constraint, int absId, const float *pos, ConstraintEnd *end)
{
    const DynEntityDef *def = DynEnt_GetEntityDefFromAbsId(absId);
    DynEntityClient *client = DynEnt_GetClientEntityFromAbsId(absId);
    // The mark must be set before the body is made. Making a body also makes its constraints, and
    // DynEntCl_CreateConstraints skips any with a non-null handle, so the mark stops this
    // constraint from being entered again from within its own creation. If the body can't be made,
    // the mark stays and the constraint is not retried.
    if (!client->physObjId) {
        constraint->handle = CONSTRAINT_IN_PROGRESS;
        if (!DynEntCl_CreatePhysObj(def, client, DynEnt_GetClientPoseFromAbsId(absId)))
            return false;
    }
    // A dynent that gets its body after heavy damage must not be tied up again, so the damage test
    // of the per-frame update is repeated here. A rope is let go at its start, since no distance
    // constraint will hold it.
    if (ConstraintBrokenByDamage(constraint, DamageTaken(def, client))) {
        if (constraint->type == CONSTRAINT_ROPE)
            DetachRopeStart(constraint);
        return false;
    }
    end->obj = static_cast<physObjId>(client->physObjId);
    end->body = end->obj->body;
    // The map gives the position relative to the dynent, while the anchor has to be relative to
    // the centre of mass, hence the added offset.
    end->anchor = Vec(pos) + end->obj->centerOfMassOffset.m_origin;
    return true;
}

// Starts the time-out clock on each dynent end. The time is kept per dynent and not per
// constraint, so making a second constraint on the same dynent restarts the clock for the first
// one too.
void SetConstraintTime(const DynEntityConstraint *constraint, int now)
{
    if (constraint->targetKind1 == DYNENT_CONSTRAINT_END_DYNENT && constraint->targetIndex1 >= 0)
        DynEnt_GetClientEntityFromAbsId(constraint->targetIndex1)->constraintTime = now;
    if (constraint->targetKind2 == DYNENT_CONSTRAINT_END_DYNENT && constraint->targetIndex2 >= 0)
        DynEnt_GetClientEntityFromAbsId(constraint->targetIndex2)->constraintTime = now;
}

// A world direction or point in a body's frame (the world body's frame is the world).
phys_vec3 DirInBody(const rigid_body *body, const phys_vec3 &dir)
{
    if (body == phys_get_world_rigid_body())
        return dir;
    return phys_mat33_apply(body->m_xform.m_axes, dir);
}

// Loosens the first body's collision with what it is tied to, as the settings ask.
void RelaxConstraintCollision(const DynEntityConstraint *constraint, const ConstraintEnd &a)
{
    // Only a dynent on the first end is relaxed, and only for point and hinge constraints;
    // distance and rope constraints keep their collision flags. A definition can opt out with its
    // keep flag.
    if (constraint->targetKind1 != DYNENT_CONSTRAINT_END_DYNENT || !a.obj)
        return;
    const DynEntityDef *def = DynEnt_GetEntityDefFromAbsId(constraint->targetIndex1);
    if ((def->flags & DYNENT_FLAG_KEEP_CONSTRAINT_COLLISION) ||
        (constraint->type != CONSTRAINT_POINT && constraint->type != CONSTRAINT_HINGE))
        return;
    Phys_ObjRemoveCollisionFlags(a.obj, CONSTRAINT_COLLISION_FLAGS);
    // This setting goes further than the default removal above and strips every collision flag
    // from the body.
    if (Dvar_GetBool(tu6_dynEnt_disable_rb_collision))
        Phys_ObjRemoveCollisionFlags(a.obj, ~0u);
    // Thin cylinders get a lower spin limit. Only the x and y extents count, and one below the
    // limit is enough: with a setting of 6, a shape 4 wide and 10 deep is capped. A setting of 0
    // or less turns this off, and only the first shape in the list is looked at.
    const float small = Dvar_GetFloat(tu6_dynEnt_small_cylinder_dimension);
    const gjk_base_t *shape = a.obj->m_gjk_geom_list.m_head;
    if (small > 0.0f && shape && shape->get_geom_type() == SHAPE_TYPE_CYLINDER &&
        (shape->m_aabb_max.x - shape->m_aabb_min.x < small || shape->m_aabb_max.y - shape->m_aabb_min.y < small))
        a.body->m_max_angular_speed = Dvar_GetFloat(tu6_dynEnt_small_cylinder_max_avel);
}

// Returns the physics constraint as an untyped pointer, so RemoveConstraint has to cast it back by
// the same constraint type; the two switches must stay in step. Null means that nothing was made,
// which is also the result for a light constraint.
void *MakeConstraint(DynEntityConstraint *constraint, const ConstraintEnd &a, const ConstraintEnd &b)
{
    switch (constraint->type) {
    case CONSTRAINT_POINT: {
        rbc_point *point = phys_create_rbc_point(a.body, b.body, true);
        if (point)
            rbc_point_set_anchors(point, a.anchor, b.anchor);
        return point;
    }
    // A rope is held by the same distance constraint as a plain distance type, with 0 and the
    // map's distance as its two lengths.
    case CONSTRAINT_DISTANCE:
    case CONSTRAINT_ROPE: {
        rbc_dist *dist = phys_create_rbc_dist(a.body, b.body, true);
        if (dist)
            rbc_dist_setup(dist, a.anchor, b.anchor, 0.0f, constraint->distance);
        return dist;
    }
    case CONSTRAINT_HINGE: {
        // Done here and not in RelaxConstraintCollision, so it applies to a hinged dynent even
        // when its definition carries the keep flag.
        if (constraint->targetKind1 == DYNENT_CONSTRAINT_END_DYNENT && a.obj)
            Phys_ObjRemoveCollisionFlags(a.obj, 1);
        // The first axis of the map's angles is the hinge line, and the second is the reference
        // direction the angle limits go with. Both are converted into each body's own frame,
        // because the two bodies may be turned differently.
        vec3_t axes[3];
        AnglesToAxis(constraint->dir, axes);
        const phys_vec3 axis = Vec(axes[0]);
        const phys_vec3 ref = Vec(axes[1]);
        rbc_hinge *hinge = phys_create_rbc_hinge(a.body, b.body, true);
        if (hinge &&
            !rbc_hinge_setup(hinge, a.anchor, b.anchor, DirInBody(a.body, axis), DirInBody(b.body, axis),
                             DirInBody(a.body, ref), DirInBody(b.body, ref), constraint->minAngle * DEG_TO_RAD,
                             constraint->maxAngle * DEG_TO_RAD, constraint->damp)) {
            // The constraint already exists when its setup fails, so it has to be destroyed before
            // null is returned; nobody else holds the pointer.
            phys_destroy_rbc_hinge(hinge);
            return nullptr;
        }
        return hinge;
    }
    default:
        return nullptr;
    }
}

// The map's numbers of a constraint reach the physics constraint; all of them must be finite.
bool ConstraintNumbersAreFinite(const DynEntityConstraint *constraint)
{
    // Lists the floats that CreateConstraint and MakeConstraint read from the map data. A new
    // float used there belongs in this list too, as one NaN or infinity would spread into the
    // solver.
    const float numbers[] = {constraint->pos[0],  constraint->pos[1],  constraint->pos[2],     constraint->pos2[0],
                             constraint->pos2[1], constraint->pos2[2], constraint->dir[0],     constraint->dir[1],
                             constraint->dir[2],  constraint->minAngle, constraint->maxAngle, constraint->damp,
                             constraint->distance};
    for (float n : numbers) {
        if (!std::isfinite(n))
            return false;
    }
    return true;
}

void CreateConstraint(DynEntityConstraint *constraint)
{
    // Such a constraint keeps the in-progress mark: it is not tried again on this map.
    if (!ConstraintNumbersAreFinite(constraint)) {
        constraint->handle = CONSTRAINT_IN_PROGRESS;
        Com_PrintWarning(CON_CHANNEL_PHYS,
                         "WARNING: Constraint %d has a position, angle or length that is not a number; it is not made.\n",
                         static_cast<int>(constraint - cm.constraints));
        return;
    }
    // Both sides start out tied to the world at the map's positions. They stay so when the end is
    // not a dynent or its index is negative.
    ConstraintEnd a = {phys_get_world_rigid_body(), Vec(constraint->pos), PHYS_OBJ_ID_NULL};
    ConstraintEnd b = {phys_get_world_rigid_body(), Vec(constraint->pos2), PHYS_OBJ_ID_NULL};
    if (constraint->targetKind1 == DYNENT_CONSTRAINT_END_DYNENT && constraint->targetIndex1 >= 0 &&
        !ResolveDynEntEnd(constraint, constraint->targetIndex1, constraint->pos, &a))
        return;
    if (constraint->targetKind2 == DYNENT_CONSTRAINT_END_DYNENT && constraint->targetIndex2 >= 0 &&
        !ResolveDynEntEnd(constraint, constraint->targetIndex2, constraint->pos2, &b))
        return;
    // Comes after both ends are resolved, so a constraint that is skipped does not restart the
    // clocks of its dynents.
    SetConstraintTime(constraint, CG_GetClientTime(DynEntCl_ClientGameOwner()));
    // The steps below work on the first side, so a constraint from the world to a dynent is turned
    // round to put the dynent there. The anchors move along with their bodies, while the target
    // fields of the constraint keep the map's order.
    if (a.body == phys_get_world_rigid_body())
        std::swap(a, b);
    if (a.obj)
        a.body->m_rest_contact_threshold = CONSTRAINED_REST_THRESHOLD;
    RelaxConstraintCollision(constraint, a);
    // Replaces the in-progress mark. If nothing could be made, the handle becomes null and the
    // constraint is tried again the next time one of its dynents gets a body.
    constraint->handle = MakeConstraint(constraint, a, b);
}

// Undoes a constraint according to its type and then clears the handle, so later updates pass it
// by. If the body is made anew, creation runs again and repeats the damage test.
void RemoveConstraint(DynEntityConstraint *constraint)
{
    // A constraint that was skipped keeps the in-progress mark and has no physics constraint.
    const bool made = constraint->handle != CONSTRAINT_IN_PROGRESS;
    switch (constraint->type) {
    case CONSTRAINT_POINT:
        if (made)
            phys_destroy_rbc_point(static_cast<rbc_point *>(constraint->handle));
        break;
    case CONSTRAINT_DISTANCE:
    case CONSTRAINT_ROPE:
        if (Rope_IsValid(constraint->ropeIndex)) {
            // The rope is released at the dynent's side. With only the second end a dynent, that
            // is the last particle, for example index 11 of 12; otherwise it is particle 0.
            const bool endAtLast = constraint->targetKind2 == DYNENT_CONSTRAINT_END_DYNENT &&
                                   constraint->targetKind1 != DYNENT_CONSTRAINT_END_DYNENT;
            Rope_RemoveAnchors(constraint->ropeIndex,
                               endAtLast ? Rope_GetNumParticles(constraint->ropeIndex) - 1 : 0);
        }
        // Forgets the rope, so that a later removal can't detach whatever rope uses that index by
        // then.
        constraint->ropeIndex = -1;
        if (made)
            phys_destroy_rbc_dist(static_cast<rbc_dist *>(constraint->handle));
        break;
    case CONSTRAINT_HINGE:
        if (made)
            phys_destroy_rbc_hinge(static_cast<rbc_hinge *>(constraint->handle));
        break;
    case CONSTRAINT_LIGHT:
        if (constraint->centityNum[0] >= 0 && CL_LocalClient_IsActive(0))
            CG_ClearEntityDynEntAttachment(0, constraint->centityNum[0]);
        break;
    default:
        break;
    }
    constraint->handle = nullptr;
}

// An entity number of -1 means that no light entity has been attached yet.
bool IsLightWithEntity(const DynEntityConstraint *constraint)
{
    return constraint->type == CONSTRAINT_LIGHT && constraint->centityNum[0] != -1;
}

} // namespace

// Two dynents can name the same constraint in their slots. Whichever gets its body first makes it,
// and the non-null handle keeps the second from making it twice. Empty and out-of-range slots are
// passed over.
void DynEntCl_CreateConstraints(const DynEntityDef *def)
{
    for (int16_t slot : def->physConstraints) {
        if (slot == DYNENT_CONSTRAINT_EMPTY || slot < 0 || slot >= static_cast<int>(cm.numConstraints))
            continue;
        ASSERT(cm.constraints);
        DynEntityConstraint *constraint = &cm.constraints[slot];
        if (!constraint->handle)
            CreateConstraint(constraint);
    }
}

void DynEntCl_UpdateConstraints(const DynEntityDef *def, int localClientNum, DynEntityClient *client)
{
    (void)localClientNum;
    // An undamaged dynent leaves here, so its constraints do not time out either; the clock
    // matters only once some health is gone.
    if (def->health <= 0 || def->health == client->health)
        return;
    const int now = CG_GetClientTime(DynEntCl_ClientGameOwner());
    for (int16_t slot : def->physConstraints) {
        if (slot == DYNENT_CONSTRAINT_EMPTY || slot < 0 || slot >= static_cast<int>(cm.numConstraints))
            continue;
        DynEntityConstraint *constraint = &cm.constraints[slot];
        if (!constraint->handle)
            continue;
        const bool broken = ConstraintBrokenByDamage(constraint, DamageTaken(def, client));
        // A timeout of 0 means none. The sum is done in 64 bits so that a large timeout can't
        // overflow. With a start of 10000 and a timeout of 3000, the constraint expires at 13001,
        // not at 13000.
        const bool expired = constraint->timeout &&
                             static_cast<int64_t>(client->constraintTime) + constraint->timeout < now;
        if (!broken && !expired)
            continue;
        // The body gets its normal rest test and its collision back as it comes loose. A dynent
        // without a body still has its constraint removed.
        if (const physObjId body = static_cast<physObjId>(client->physObjId)) {
            body->body->m_rest_contact_threshold = FREE_REST_THRESHOLD;
            Phys_ObjAddCollisionFlags(body, BROKEN_COLLISION_FLAGS);
        }
        RemoveConstraint(constraint);
    }
}

// Ties a light entity to the constraint that names its primary light, storing the light's place
// and direction in the dynent's own frame. DynEntCl_UpdateLightConstraints later turns them back
// into world space from the current pose.
void DynEntCl_AttachLightConstraint(int localClientNum, int entityNum, int primaryLightIndex)
{
    for (uint32_t i = 0; i < cm.numConstraints; ++i) {
        DynEntityConstraint *constraint = &cm.constraints[i];
        if (constraint->type != CONSTRAINT_LIGHT || constraint->targetIndex2 != primaryLightIndex)
            continue;
        constraint->centityNum[localClientNum] = entityNum;
        vec3_t lightOrigin;
        vec3_t lightAngles;
        if (!CG_GetEntityOriginAndAngles(localClientNum, entityNum, lightOrigin, lightAngles)) {
            Vec3Set(lightOrigin, 0.0f, 0.0f, 0.0f);
            Vec3Set(lightAngles, 0.0f, 0.0f, 0.0f);
        }
        if (constraint->targetIndex1 < 0) {
            Com_Error(ERR_DROP, "Bad Light constraint at (%g %g %g) linked to entity at (%g %g %g)", constraint->pos[0],
                      constraint->pos[1], constraint->pos[2], lightOrigin[0], lightOrigin[1], lightOrigin[2]);
            return;
        }
        const DynEntityPose *pose = DynEnt_GetClientPoseFromAbsId(constraint->targetIndex1);
        vec3_t axis[3];
        QuatToAxis(pose->quat, axis);
        vec3_t delta;
        Vec3Sub(lightOrigin, pose->origin, delta);
        vec3_t forward;
        AnglesToVectors(lightAngles, forward, nullptr, nullptr);
        // Dot products with the dynent's axes give local coordinates. An unrotated dynent at (100,
        // 0, 0) with a light at (110, 0, 50) stores the offset (10, 0, 50). For a light
        // constraint, dir is overwritten with this local direction.
        for (int k = 0; k < 3; ++k) {
            constraint->offset[k] = Vec3Dot(delta, axis[k]);
            constraint->dir[k] = Vec3Dot(forward, axis[k]);
        }
        // There is no physics constraint for a light, but the handle must not be null:
        // DynEntCl_UpdateConstraints skips null handles, and the light would then not be released
        // when the constraint breaks.
        constraint->handle = CONSTRAINT_IN_PROGRESS;
    }
}

// Moves the attached light along with the dynent. Only the light entity of local client 0 is
// moved.
void DynEntCl_UpdateLightConstraints(const DynEntityPose *pose, const DynEntityDef *def)
{
    for (int16_t slot : def->physConstraints) {
        if (slot == DYNENT_CONSTRAINT_EMPTY || slot < 0 || slot >= static_cast<int>(cm.numConstraints))
            continue;
        const DynEntityConstraint *constraint = &cm.constraints[slot];
        if (constraint->type != CONSTRAINT_LIGHT || constraint->centityNum[0] <= 0)
            continue;
        vec3_t axis[3];
        QuatToAxis(pose->quat, axis);
        vec3_t origin;
        vec3_t dir = {0.0f, 0.0f, 0.0f};
        Vec3Copy(pose->origin, origin);
        // Rebuilds world values as sums along the axes. With the offset (10, 0, 50), a dynent at
        // (100, 0, 0) yawed by 90 degrees puts the light at (100, 10, 50). The direction starts
        // from zero because it is only rotated, not moved.
        for (int k = 0; k < 3; ++k) {
            Vec3Mad(origin, constraint->offset[k], axis[k], origin);
            Vec3Mad(dir, constraint->dir[k], axis[k], dir);
        }
        vec3_t angles;
        Vec3ToAngles(dir, angles);
        CG_SetEntityOriginAndAngles(0, constraint->centityNum[0], origin, angles);
    }
}

// Cuts the lights loose from a destroyed dynent. The constraint's own handle and entity number are
// left as they were.
void DynEntCl_ReleaseLights(const DynEntityDef *def)
{
    if (!CL_LocalClient_IsActive(0))
        return;
    for (int16_t slot : def->physConstraints) {
        if (slot == DYNENT_CONSTRAINT_EMPTY || slot < 0 || slot >= static_cast<int>(cm.numConstraints))
            continue;
        const DynEntityConstraint *constraint = &cm.constraints[slot];
        if (IsLightWithEntity(constraint))
            CG_ClearEntityDynEntAttachment(0, constraint->centityNum[0]);
    }
}
