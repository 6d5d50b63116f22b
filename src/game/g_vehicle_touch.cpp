/*
 * Gathers the entities around a vehicle's swept and predicted box, tests them one by one against
 * the vehicle, and reports a contact to both sides through script notifies and touch handlers. The
 * physics state must already hold this frame's origin and angles beside the previous ones, because
 * the sweep and the carrying of stuck missiles are both computed from that difference. The
 * collision-map helpers stand apart from this pass: one measures a box in model space, the other
 * clamps a world point into it. The driver switch changes the physics vehicle's flag and its
 * body's broad-phase bits under one physics lock.
 */
#include "game/g_vehicle_touch.h"

#include <algorithm>
#include <cfloat>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_local.h"
#include "game/g_missile.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "glass/glass_server.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_world.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "server/sv_game.h"
#include "universal/assertive.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_record.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"
#include "xanim/xmodel_utils.h"
#include "zk/physics/include/collision/broad_phase.h"

namespace {

// The riding mask is the normal mask without bit 0x2000000, so entities that match by that bit
// alone are not gathered while vehicle_riding is set.
enum : int {
    VEH_TOUCH_MAX_ENTITIES = 1024,
    VEH_TOUCH_CONTENTS = 0x280E091,
    VEH_TOUCH_CONTENTS_RIDING = 0x80E091,
};

enum : uint32_t {
    BPB_CONTENTS_DRIVER = 0x20,
    BPB_PAIR_FILTER_DRIVER = 0x80,
};

// Seconds of look-ahead, 0.15 when the dvar does not exist. At 400 units a second that puts the
// tested box 60 units ahead.
float VEH_PredictionTime()
{
    static DvarLookup s_predictionTime = {"vehicle_collision_prediction_time"};
    const dvar_t *dvar = Dvar_FindCached(&s_predictionTime);
    return dvar ? Dvar_GetFloat(dvar) : 0.15f;
}

bool VEH_TakesPartInTouches(int eType)
{
    return eType == ET_PLAYER || eType == ET_MISSILE || eType == ET_SCRIPTMOVER || eType == ET_VEHICLE ||
           eType == ET_ACTOR;
}

// The vehicle's box swept over this frame's move, then moved ahead by the predicted move.
void VEH_SweptTouchBox(const game_entity_t *vehicle, const vec3_t predicted, vec3_t mins, vec3_t maxs)
{
    // Only the side facing the move grows, while the predicted move shifts both sides. With a move
    // of 10 and a prediction of 30 on x, the minimum goes up by 30 and the maximum by 40.
    const vehicle_physic_t &phys = vehicle->vehicle->phys;
    for (int i = 0; i < 3; ++i) {
        const float moved = phys.origin[i] - phys.prevOrigin[i];
        mins[i] = vehicle->r.absmin[i] + std::min(moved, 0.0f) + predicted[i];
        maxs[i] = vehicle->r.absmax[i] + std::max(moved, 0.0f) + predicted[i];
    }
}

// The other entity's box for the test: a script model's model bounds at its origin; false for a
// script model without a model.
bool VEH_TouchedBox(const game_entity_t *other, vec3_t mins, vec3_t maxs)
{
    // The root model's bounds are relative to the entity, so its origin is added to bring them
    // into world space like the absmin and absmax of the other branch.
    if (other->classname == scr_const.script_model) {
        const DObj *obj = other->model ? Com_GetServerDObj(other->s.number) : nullptr;
        if (!obj)
            return false;
        DObjGetRootModelBounds(obj, mins, maxs);
        Vec3Add(mins, other->r.currentOrigin, mins);
        Vec3Add(maxs, other->r.currentOrigin, maxs);
    } else {
        Vec3Copy(other->r.absmin, mins);
        Vec3Copy(other->r.absmax, maxs);
    }
    // A flat box is tested as tall as it is wide, grown equally up and down.
    const float wide = std::max(maxs[0] - mins[0], maxs[1] - mins[1]);
    const float tall = maxs[2] - mins[2];
    // A box 40 wide and 10 tall grows by 15 at both ends and is tested 40 tall. A box already
    // taller than it is wide stays as it is.
    if (tall < wide) {
        const float grow = (wide - tall) * 0.5f;
        mins[2] -= grow;
        maxs[2] += grow;
    }
    return true;
}

void VEH_TouchBothWays(game_entity_t *vehicle, game_entity_t *other)
{
    // The argument is pushed before the notify that takes it, so either side receives the other
    // entity as its one parameter.
    if (Scr_IsSystemActive(SCRIPTINSTANCE_SERVER)) {
        GScr_AddEntity(vehicle);
        GScr_Notify(other, scr_const.touch, 1);
        GScr_AddEntity(other);
        GScr_Notify(vehicle, scr_const.touch, 1);
    }
    // The handlers run after the notifies and do not depend on the script system being active. A
    // handler entry may have no touch function, hence the tests.
    if (entityHandlers[other->handler].touch)
        entityHandlers[other->handler].touch(other, vehicle, 1);
    if (entityHandlers[vehicle->handler].touch)
        entityHandlers[vehicle->handler].touch(vehicle, other, 1);
}

void VEH_TouchListed(game_entity_t *vehicle, game_entity_t *other, const vec3_t predicted)
{
    // The vehicle lies in its own search area, so it can turn up in the list and has to be dropped
    // here.
    if (other == vehicle || !VEH_TakesPartInTouches(other->s.eType))
        return;
    // This comes before the box test, so something standing on the roof is dropped however much
    // its box overlaps the vehicle.
    if (other->s.groundEntityNum == vehicle->s.number) {
        // Resting on the vehicle: never touched by it, but a missile stuck there rides along.
        VEH_TouchMissile(other, vehicle);
        return;
    }
    vec3_t mins, maxs;
    if (!VEH_TouchedBox(other, mins, maxs))
        return;
    // Moving the other box back by the prediction equals moving the vehicle forward, and leaves
    // the vehicle's real placement alone. With a prediction of 30 on x, a box from 100 to 120 is
    // tested from 70 to 90.
    Vec3Sub(mins, predicted, mins);
    Vec3Sub(maxs, predicted, maxs);
    if (SV_EntityTouchesBox(mins, maxs, vehicle))
        VEH_TouchBothWays(vehicle, other);
}

// Sets or clears the bits on the node, or on every member of a group.
void VEH_SetBroadPhaseDriverBits(broad_phase_base *bpb, bool on)
{
    const auto apply = [on](broad_phase_base *node) {
        if (on) {
            node->m_contents |= BPB_CONTENTS_DRIVER;
            node->m_pair_filter_flags |= BPB_PAIR_FILTER_DRIVER;
        } else {
            node->m_contents &= ~BPB_CONTENTS_DRIVER;
            node->m_pair_filter_flags &= ~BPB_PAIR_FILTER_DRIVER;
        }
    };
    // For a group only the members in its list change; the group node keeps its own contents and
    // filter flags.
    if (!bpb->is_bpi()) {
        ASSERT(bpb->is_bpg());
        for (broad_phase_base *member = static_cast<broad_phase_group *>(bpb)->m_list_bpi_head; member;
             member = member->m_list_bpb_next)
            apply(member);
        return;
    }
    apply(bpb);
}

} // namespace

void VEH_TouchEntities(game_entity_t *vehicle)
{
    ASSERT(vehicle);
    ASSERT(vehicle->vehicle);
    // The same predicted move serves the gathering box and the exact test; if the two differed,
    // entities could pass one and be missed by the other.
    vec3_t predicted;
    Vec3Scale(vehicle->vehicle->phys.vel, VEH_PredictionTime(), predicted);
    vec3_t mins, maxs;
    VEH_SweptTouchBox(vehicle, predicted, mins, maxs);
    const int contents = Dvar_GetBool(vehicle_riding) ? VEH_TOUCH_CONTENTS_RIDING : VEH_TOUCH_CONTENTS;
    int list[VEH_TOUCH_MAX_ENTITIES];
    // A coarse gathering by box and contents, capped at the size of the list; VEH_TouchListed
    // makes the finer decision.
    const int count = CM_AreaEntities(mins, maxs, list, VEH_TOUCH_MAX_ENTITIES, contents);
    for (int i = 0; i < count; ++i)
        VEH_TouchListed(vehicle, &g_entities[list[i]], predicted);
    GlassSv_PredictTouch(vehicle);
}

void VEH_TouchMissile(game_entity_t *target, game_entity_t *vehicle)
{
    ASSERT(target);
    ASSERT(vehicle);
    // A target linked to a tag is left to that link and not carried here.
    if (target->tagInfo)
        return;
    if (VEH_IsMissileStuckToVehicle(target, vehicle))
        VEH_MoveStuckMissile(vehicle, target);
}

bool VEH_IsMissileStuckToVehicle(const game_entity_t *missile, const game_entity_t *vehicle)
{
    ASSERT(missile);
    ASSERT(vehicle);
    // The type is tested before the weapon lookup, so the weapon of a resting player or script
    // mover is not looked up.
    if (missile->s.groundEntityNum != vehicle->s.number || missile->s.eType != ET_MISSILE)
        return false;
    const WeaponDef *weapDef = BG_GetWeaponDef(missile->s.weapon);
    ASSERT(weapDef);
    return weapDef->stickiness == STICK_ALL || weapDef->stickiness == STICK_ALL_BUT_AI_AND_CLIENTS;
}

void VEH_MoveStuckMissile(game_entity_t *vehicle, game_entity_t *missile)
{
    ASSERT(vehicle && vehicle->vehicle);
    ASSERT(missile);
    const vehicle_physic_t &phys = vehicle->vehicle->phys;
    vec3_t now[3], before[3], beforeT[3], turn[3];
    AnglesToAxis(phys.angles, now);
    AnglesToAxis(phys.prevAngles, before);
    // The transpose of an orthonormal axis is its inverse. Multiplied by the new axis it gives the
    // turn from the previous pose to the present one, which is the identity when the angles did
    // not change.
    AxisTranspose(before, beforeT);
    AxisMultiply(beforeT, now, turn);
    vec3_t offset, origin;
    // The missile still stands where the last frame left it, so its offset is taken from the
    // previous origin. If the vehicle goes from (0,0,0) to (10,0,0) while yawing 90 degrees left,
    // a missile at (20,0,0) gets the turned offset (0,20,0) and ends at (10,20,0).
    Vec3Sub(missile->r.currentOrigin, phys.prevOrigin, offset);
    AxisTransformVector(turn, offset, origin);
    Vec3Add(origin, phys.origin, origin);
    Vec3Copy(origin, missile->r.currentOrigin);
    // The trajectory base is kept equal to the current origin, as is done for the angles below;
    // otherwise the entity state would still start from the old place.
    Vec3Copy(origin, missile->s.lerp.pos.trBase);
    vec3_t axis[3], turned[3];
    AnglesToAxis(missile->r.currentAngles, axis);
    AxisMultiply(axis, turn, turned);
    AxisToAngles(turned, missile->r.currentAngles);
    Vec3Copy(missile->r.currentAngles, missile->s.lerp.apos.trBase);
}

void VEH_GetCollmapBounds(const game_entity_t *vehicle, vec3_t mins, vec3_t maxs)
{
    ASSERT(vehicle);
    const DObj *obj = Com_GetServerDObj(vehicle->s.number);
    ASSERT(obj);
    ASSERT(DObjGetNumModels(obj) > 0);
    const XModel *model = DObjGetModel(obj, 0);
    if (!XModelHasPhysCollmap(model)) {
        XModelGetBounds(model, mins, maxs);
        return;
    }
    const CollmapGeomList *collmap = XModelGetPhysCollmap(model, 0);
    // The box starts inside out, so the first brush sets all its sides.
    Vec3Set(mins, FLT_MAX, FLT_MAX, FLT_MAX);
    Vec3Set(maxs, -FLT_MAX, -FLT_MAX, -FLT_MAX);
    bool found = false;
    for (uint32_t i = 0; collmap && collmap->geoms && i < collmap->count; ++i) {
        const CollisionBrush *brush = collmap->geoms[i].brush;
        if (!brush)
            continue;
        found = true;
        for (int axis = 0; axis < 3; ++axis) {
            mins[axis] = std::min(mins[axis], brush->mins[axis]);
            maxs[axis] = std::max(maxs[axis], brush->maxs[axis]);
        }
    }
    // A collision map of other shapes only leaves the box empty: clamping into it would throw
    // the point to the float limit, so the model's own bounds serve instead.
    if (!found)
        XModelGetBounds(model, mins, maxs);
}

// Inside horizontally: onto the nearest vertical face, the minimum face on a tie, x on a tie.
static void VEH_MoveToNearestFace(vec3_t local, const vec3_t mins, const vec3_t maxs)
{
    float dist[2];
    bool toMin[2];
    // Height is left alone. In a box of x -100 to 100 and y -40 to 40, the point (60, 10) is 40
    // from the x face and 30 from the y face, so it moves to (60, 40).
    for (int axis = 0; axis < 2; ++axis) {
        const float below = local[axis] - mins[axis];
        const float above = maxs[axis] - local[axis];
        toMin[axis] = below <= above;
        dist[axis] = toMin[axis] ? below : above;
    }
    const int axis = dist[1] < dist[0] ? 1 : 0;
    local[axis] = toMin[axis] ? mins[axis] : maxs[axis];
}

bool VEH_ClampPointToCollmapBounds(const game_entity_t *vehicle, const vec3_t point, vec3_t out)
{
    ASSERT(vehicle);
    vec3_t axis[3], rel, local;
    AnglesToAxis(vehicle->r.currentAngles, axis);
    Vec3Sub(point, vehicle->r.currentOrigin, rel);
    AxisTransformVec3(axis, rel, local);
    vec3_t mins, maxs;
    VEH_GetCollmapBounds(vehicle, mins, maxs);
    // Kept from before the clamp, so that a changed x or y shows the point lay outside. Height is
    // clamped too but does not count: a point above the roof and within the outline returns false
    // and ends on a side face at roof height.
    const float x = local[0];
    const float y = local[1];
    for (int i = 0; i < 3; ++i)
        local[i] = local[i] <= mins[i] ? mins[i] : std::min(local[i], maxs[i]);
    const bool outside = local[0] != x || local[1] != y;
    if (!outside)
        VEH_MoveToNearestFace(local, mins, maxs);
    AxisTransformVector(axis, local, out);
    Vec3Add(out, vehicle->r.currentOrigin, out);
    return outside;
}

void VEH_SetNitrousCollision(game_entity_t *vehicle, bool on)
{
    ASSERT(vehicle && vehicle->vehicle && vehicle->vehicle->nitrousVehicle);
    NitrousVehicle *nv = vehicle->vehicle->nitrousVehicle;
    // The lock spans both changes, so code holding the same lock never sees the flag and the node
    // bits disagree halfway through.
    Phys_Lock();
    if (on)
        nv->m_flags |= NVEH_FLAG_DRIVER;
    else
        nv->m_flags &= ~static_cast<uint32_t>(NVEH_FLAG_DRIVER);
    // Without a physics body there are no nodes to mark, and only the vehicle's flag changes.
    if (nv->m_phys_user_data && nv->m_phys_user_data->m_bpb)
        VEH_SetBroadPhaseDriverBits(nv->m_phys_user_data->m_bpb, on);
    Phys_Unlock();
}
