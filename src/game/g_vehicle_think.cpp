/*
 * Runs a script vehicle on the server from its first think to its release, with the damage it
 * deals and takes on the way. The first think plants it on the ground and hands the entity to the
 * regular handler; from then on Scr_Vehicle_think picks a mover, places the entity from the result
 * and updates touches, turrets and riders. The shared state is the vehicle record's phys block:
 * movers and the physics body write it, and G_VehicleSetPosition puts it on the entity. A vehicle
 * driven through its player's own movement leaves the think early. Death ejects the occupants and
 * marks the entity, while VEH_FreeVehicle gives back the record, body, curve and paths.
 */
#include "game/g_vehicle_think.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_avoid.h"
#include "game/g_client_endframe.h"
#include "game/g_combat.h"
#include "qcommon/com_sessionmode.h"
#include "game/actor.h"
#include "glass/glass_server.h"
#include "game/sentient.h"
#include "game/g_local.h"
#include "game/g_heli_flight.h"
#include "game/g_mover.h"
#include "game/g_scr_vehicle_path.h"
#include "game/g_means_of_death.h"
#include "game/g_plane_flight.h"
#include "game/g_riotshield.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "game/g_vehicle_air.h"
#include "game/g_vehicle_attitude.h"
#include "game/g_vehicle_defs.h"
#include "game/g_vehicle_drive.h"
#include "game/g_vehicle_motion.h"
#include "game/g_vehicle_occupants.h"
#include "game/g_vehicle_path_move.h"
#include "game/g_vehicle_path_pos.h"
#include "game/g_vehicle_plant.h"
#include "game/g_vehicle_seats.h"
#include "game/g_vehicle_spawn.h"
#include "game/g_vehicle_threat.h"
#include "game/g_vehicle_touch.h"
#include "game/g_vehicle_turret.h"
#include "game/g_vehicle_weapon.h"
#include "physics/phys_nitrous_driver.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "qcommon/dvar.h"
#include "universal/CurveManager.h"
#include "universal/blackbox_profilelog.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

extern const dvar_t *phys_vehicleDamageFroceScale;

namespace {

// The VEH_STATE bits live in the vehicle entity's vehicleState.flags, while VEH_DRIVER_MOVED lives
// in the player state's vehicleState.flags. Both words use the value 0x4, so the two names must
// not be swapped.
enum : int {
    VEH_STATE_DRIVER = 0x1,
    VEH_STATE_PHYSICS_MOVED = 0x4,
    // A mask of four bits, 0x20 to 0x100, which Scr_Vehicle_Die clears together.
    VEH_STATE_GUNNERS_FIRED = 0x1E0,
    VEH_DRIVER_MOVED = 0x4,
    FL_FREED_VEHICLE = 0x40000,
    // The step between thinks, twenty to the second. VEH_FollowParent's factor of 20 rests on it,
    // so the two must change together.
    VEH_FRAME_MS = 50,
    // The least damage an ejected player is killed with; a larger killing blow is passed on as it
    // is.
    VEH_DEATH_DAMAGE = 100000,
    VEH_CAMERA_VTOL = 7,
};

// At exactly this speed the scale in VEH_CollisionDamage is still zero, so damage begins just
// above it.
constexpr float kNoDamageSpeed = 88.0f;
// A cosine: 0.8 is about 37 degrees off the direction of travel, and anything further to the side
// is not a square hit.
constexpr float kSquareHitDot = 0.8f;

// Helicopters and planes a player flies move by the flight model of the think, not by his
// movement.
bool G_FlownByFlightModel(const VehicleDef *def)
{
    return def->type == VEH_TYPE_HELICOPTER || def->type == VEH_TYPE_PLANE || def->cameraMode == VEH_CAMERA_VTOL;
}

// A driver moving the vehicle through his own movement: the think only keeps its aids going.
bool G_DriverMovesVehicle(game_entity_t *ent)
{
    game_entity_t *owner = VEH_OwnerOf(ent);
    // The owner's player state must name this very vehicle; otherwise his flags are left
    // untouched, since they may speak of another one.
    if (!owner || !owner->client || owner->client->ps.vehicleState.entity != ent->s.number)
        return false;
    player_state_t *ps = &owner->client->ps;
    if (VEH_PlayerDrivesVehicle(owner) && !G_VehicleDefOf(ent)->isNitrous && !G_FlownByFlightModel(G_VehicleDefOf(ent))) {
        ps->vehicleState.flags |= VEH_DRIVER_MOVED;
        // The caller returns at once when this function reports true, so the next think has to be
        // scheduled here or the vehicle would stop thinking.
        ent->thinkTime = level.time + VEH_FRAME_MS;
        VEH_UpdatePlayerTurret(ent);
        VEH_UpdateTurret(ent);
        VEH_UpdateJolt(ent, G_VehicleDefOf(ent));
        GlassSv_PredictTouch(ent);
        if (!Com_SessionMode_IsZombiesGame())
            G_CheckEntityTouches(ent);
        if (Dvar_GetInt(g_vehicleDebug) >= 1)
            VEH_DrawBoundsCircles(ent->vehicle->phys);
        return true;
    }
    // The owner is on this vehicle but the think moves it: he is not driving, or it is a physics
    // or flight-model vehicle. A bit left from an earlier frame has to go.
    ps->vehicleState.flags &= ~VEH_DRIVER_MOVED;
    return false;
}

void G_RecreateNitrousVehicle(game_entity_t *ent)
{
    const VehicleDef *def = G_VehicleDefOf(ent);
    scr_vehicle_t *veh = ent->vehicle;
    // Does nothing while a body exists. The case it serves is a record whose body was removed, as
    // G_HideVehicle does, and which is thinking again.
    if (!def->isNitrous || veh->nitrousVehicle)
        return;
    Phys_Lock();
    veh->nitrousVehicle = NitrousVehicle::add_vehicle(ent->s.number);
    // A failed add leaves the pointer null, so the vehicle runs this frame without a body and the
    // next think tries again.
    if (veh->nitrousVehicle)
        veh->nitrousVehicle->setup(ent, &def->nitrousVehParams);
    Phys_Unlock();
}

void G_VehicleMove(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    const VehicleDef *def = G_VehicleDefOf(ent);
    // The cases run from the strongest hold to the weakest: a link parent overrides all else, then
    // a path, then a goal, and last come the controls.
    if (G_GetLinkParent(ent)) {
        VEH_FollowParent(ent);
        return;
    }
    if (def->type == VEH_TYPE_ARTILLERY)
        return;
    if (veh->flags & VEH_FLAG_ON_PATH) {
        VEH_UpdatePathMovement(ent);
        return;
    }
    if (veh->flags & VEH_FLAG_MOVING_TO_GOAL) {
        VEH_UpdateGoalMovement(ent);
        VEH_UpdateAvoidance(ent);
        return;
    }
    // Planes go to the plane model with or without a driver; other types without one fall to free
    // flight. The VTOL camera is tested before the helicopter type, so a driven helicopter with
    // that camera also flies by the plane model.
    const bool driven = (ent->s.un2.vehicleState.flags & VEH_STATE_DRIVER) != 0;
    if (def->type == VEH_TYPE_PLANE)
        PLANE_UpdatePlayerControl(ent);
    else if (!driven)
        VEH_UpdateFreeFlight(ent);
    else if (def->cameraMode == VEH_CAMERA_VTOL)
        PLANE_UpdatePlayerControl(ent);
    else if (def->type == VEH_TYPE_HELICOPTER)
        HELI_UpdatePlayerControl(ent);
    else
        VEH_DriveGroundVehicle(ent);
    VEH_UpdateAvoidance(ent);
}

void G_NotifyCollision(game_entity_t *ent, const nitrous_collision_report_t &hit)
{
    // The world and numbers out of range give no entity. Script then receives undefined in that
    // place, which keeps the argument count at five.
    const game_entity_t *other = hit.entityNum >= 0 && hit.entityNum < ENTITYNUM_WORLD ? &g_entities[hit.entityNum]
                                                                                       : nullptr;
    if (other && other->r.inuse)
        GScr_AddEntity(const_cast<game_entity_t *>(other));
    else
        Scr_AddUndefined(SCRIPTINSTANCE_SERVER);
    Scr_AddString(SCRIPTINSTANCE_SERVER, Com_SurfaceTypeToName(hit.surfaceType));
    Scr_AddInt(SCRIPTINSTANCE_SERVER, hit.value);
    Scr_AddVector(SCRIPTINSTANCE_SERVER, hit.normal);
    Scr_AddVector(SCRIPTINSTANCE_SERVER, hit.point);
    // The count must match the five values pushed above.
    GScr_Notify(ent, scr_const.veh_collision, 5);
}

void G_NotifyPhysicsEvents(game_entity_t *ent, uint32_t events, const nitrous_collision_report_t &hit)
{
    if (events & 0x1)
        G_NotifyCollision(ent, hit);
    // Leaving the ground and landing again within one report counts as a landing: events of 0x6
    // raise just veh_landed, while 0x2 alone raises veh_inair.
    if ((events & 0x2) && !(events & 0x4))
        GScr_Notify(ent, scr_const.veh_inair, 0);
    if (events & 0x4)
        GScr_Notify(ent, scr_const.veh_landed, 0);
    if (events & 0x8)
        GScr_Notify(ent, scr_const.veh_suspension_limit_activated, 0);
    if (events & 0x10)
        GScr_Notify(ent, scr_const.veh_engine_stutter, 0);
    // A single event bit stands for both notifies, so scripts waiting on either one wake.
    if (events & 0x20) {
        GScr_Notify(ent, scr_const.goal, 0);
        GScr_Notify(ent, scr_const.near_goal, 0);
    }
    if (events & 0x40)
        GScr_Notify(ent, scr_const.veh_stuck, 0);
}

// Takes the occupant out as a dying vehicle does: true when he was ejected.
bool G_EjectOnDeath(game_entity_t *occupant, game_entity_t *inflictor, game_entity_t *attacker, int damage,
                    const char *reason)
{
    if (!occupant || !occupant->client)
        return false;
    Scr_AddBool(SCRIPTINSTANCE_SERVER, 1);
    GScr_Notify(occupant, scr_const.vehicle_death, 1);
    // The player leaves the vehicle first and is killed afterwards, so player_die works on someone
    // already out of his seat.
    VEH_PlayerExitVehicle(occupant, VEH_UNLINK_NORMAL, reason);
    // Someone already dead is not killed twice, yet still counts as ejected for the caller.
    if (occupant->health > 0)
        player_die(occupant, inflictor, attacker, std::max(damage, static_cast<int>(VEH_DEATH_DAMAGE)), MOD_CRUSH,
                   Weapon{}, nullptr, 0, 0);
    return true;
}

// The driver's turret, then the aiming of the main and gunner turrets and the gunner weapons.
void VEH_UpdateTurretsAndGunners(game_entity_t *ent)
{
    VEH_UpdatePlayerTurret(ent);
    VEH_UpdateTurret(ent);
    for (int g = 0; g < VEH_NUM_GUNNERS; ++g)
        VEH_UpdateGunnerTurret(ent, g);
    // A second loop, so that all gunner turrets are aimed before the first gunner weapon is
    // updated.
    for (int g = 0; g < VEH_NUM_GUNNERS; ++g)
        VEH_UpdateGunnerWeapon(ent, g, VEH_FRAME_TIME_MS);
}

// Entities standing on the vehicle move with it; a vehicle keeping a position history is listed
// among the frame's movers.
void G_CarryVehicleRiders(game_entity_t *ent)
{
    if (!Dvar_GetBool(vehicle_riding))
        return;
    G_MoverAdvance(ent);
    if (ent->s.lerp.eFlags2 & EF2_POSITION_HISTORY)
        G_ListMover(ent);
}

// A physics vehicle held to its path constraint keeps its place and heading on the path; only
// its height, pitch and roll come from the body.
void G_TakeNitrousPose(game_entity_t *ent, const vec3_t origin, const vec3_t axis[3])
{
    vehicle_physic_t *phys = &ent->vehicle->phys;
    vec3_t angles;
    AxisToAngles(axis, angles);
    if (!(ent->vehicle->nitrousVehicle->m_flags & NVEH_FLAG_PATH_CONSTRAINT)) {
        Vec3Copy(origin, phys->origin);
        Vec3Copy(angles, phys->angles);
        return;
    }
    phys->origin[2] = origin[2];
    phys->angles[0] = angles[0];
    phys->angles[2] = angles[2];
}

// Explosive weapons jolt the vehicle along the damage.
void G_JoltByWeapon(game_entity_t *ent, Weapon weapon, const float *dir)
{
    // Damage without a direction or a known weapon gives no jolt; the weapon check also guards the
    // definition lookup below.
    if (!dir || !BG_IsKnownWeapon(weapon))
        return;
    const int type = BG_GetWeaponDef(weapon)->weaponType;
    if (type == WEAPTYPE_GRENADE || type == WEAPTYPE_PROJECTILE || type == WEAPTYPE_MINE)
        VEH_Jolt(ent, dir, G_VehicleDefOf(ent)->joltIntensity, 0.0f, 0.0f);
}

} // namespace

void VEH_FirstThink(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    // Planting adjusts the phys block, so it comes before the entity is placed from it.
    VEH_GroundPlant(ent, phys, VEH_WHEELS_SNAP);
    G_VehicleSetPosition(ent, phys->origin, phys->vel, phys->angles);
    // Saved after planting, so the drop to the ground does not show up as movement in the next
    // frame.
    VEH_SavePrevPhysics(ent);
    VEH_TouchEntities(ent);
    G_CheckEntityTouches(ent);
    ASSERT(ent->handler == ENT_HANDLER_VEHICLE_INIT);
    // Hands over to the regular think; the assertion above holds this function to a single run per
    // set-up.
    ent->handler = ENT_HANDLER_VEHICLE;
    ent->thinkTime = level.time + VEH_FRAME_MS;
}

void Scr_Vehicle_think(game_entity_t *ent)
{
    ProfileLogScope think(PROFILELOG_VEHICLE_THINK);
    // Until zombies are enabled the vehicle stands still but keeps its think alive, ready to start
    // later.
    if (Com_SessionMode_IsZombiesGame() && !g_zombiesEnabled) {
        ent->thinkTime = level.time + VEH_FRAME_MS;
        return;
    }
    if (G_DriverMovesVehicle(ent))
        return;
    G_RecreateNitrousVehicle(ent);
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    // Has to come before the move: VEH_FollowParent derives velocity from the difference between
    // the new pose and this saved one.
    VEH_SavePrevPhysics(ent);
    VEH_ClearGroundState();
    game_entity_t *owner = VEH_OwnerOf(ent);
    if (owner && owner->client && owner->health < 1)
        VEH_PlayerExitVehicle(owner, VEH_UNLINK_NORMAL, "player_die");
    G_VehicleMove(ent);
    // The returned value goes back to VEH_RemoveDefaultPitch at the end. A return added in between
    // would leave the pair unbalanced and carry the pitch into the next frame.
    const float defaultPitch = VEH_AddDefaultPitch(veh, G_VehicleDefOf(ent));
    if (veh->nitrousVehicle) {
        // The lock covers the whole update, since it reads and steers the body;
        // VEH_UpdateNitrousPosition does not take it itself.
        Phys_Lock();
        VEH_UpdateNitrousPosition(ent);
        Phys_Unlock();
        ent->s.un2.vehicleState.flags |= VEH_STATE_PHYSICS_MOVED;
    } else {
        G_VehicleSetPosition(ent, phys->origin, phys->vel, phys->angles);
    }
    if (ent->s.un2.vehicleState.flags & VEH_STATE_DRIVER)
        VEH_CheckWorldCollision(ent);
    if (veh->flags & VEH_FLAG_MOVING_TO_GOAL)
        VEH_TouchEntities(ent);
    G_CheckEntityTouches(ent);
    const game_entity_t *driver = VEH_GetOccupant(veh, VEH_POS_DRIVER);
    // Sight and threat are worked out for a vehicle with a sentient unless a player drives it; a
    // driver who is no client does not stop them.
    if (veh->sentient && !(driver && driver->client)) {
        Vehicle_UpdateSight(veh);
        Vehicle_UpdateThreat(veh);
    }
    // Cleared ahead of the turret updates so that the bit does not carry over from the last frame.
    veh->turret.turretFlags &= ~1u;
    VEH_UpdateTurretsAndGunners(ent);
    VEH_UpdateJolt(ent, G_VehicleDefOf(ent));
    VEH_UpdateSteerYaw(ent);
    VEH_UpdateQuadRotor(ent);
    ent->thinkTime = level.time + VEH_FRAME_MS;
    VEH_DebugAndNoclipDrive(ent);
    G_CarryVehicleRiders(ent);
    VEH_RemoveDefaultPitch(veh, G_VehicleDefOf(ent), defaultPitch);
}

// What clients see of the physics vehicle's driving: with client-side vehicles its throttle and
// steering (and a route point kept on the vehicle), else only the steering of wheeled types.
static void VEH_PublishNitrousInputs(game_entity_t *ent)
{
    static DvarLookup s_clientSideVehicles = {"sv_clientSideVehicles"};
    scr_vehicle_t *veh = ent->vehicle;
    const NitrousVehicle *nv = veh->nitrousVehicle;
    const dvar_t *clientSide = Dvar_FindCached(&s_clientSideVehicles);
    // A missing dvar counts as switched on.
    if (!clientSide || Dvar_GetBool(clientSide)) {
        // Packs the throttle into a signed 16-bit number: 1.0 becomes 32767 and -0.5 becomes
        // -16384. The cast counts on a throttle between -1 and 1.
        ent->s.lerp.u.vehicle.throttle = static_cast<int16_t>(std::lround(nv->m_throttle * 32767.0f));
        ent->s.lerp.u.vehicle.steerYaw = nv->m_steer;
        if ((veh->flags & VEH_FLAG_GOAL_ON_PATH) && !(nv->m_flags & NVEH_FLAG_PATH_CONSTRAINT))
            Vec3Copy(veh->phys.origin, veh->pathPos.origin);
        return;
    }
    const int type = G_VehicleDefOf(ent)->type;
    ent->s.lerp.u.vehicle.steerYaw = type == VEH_TYPE_4_WHEEL || type == VEH_TYPE_MOTORCYCLE ? nv->m_steer : 0.0f;
}

void VEH_UpdateNitrousPosition(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    NitrousVehicle *nv = veh->nitrousVehicle;
    vec3_t axis[3];
    vec3_t origin;
    // Events and collision are copied and the events cleared up front, so they are reported once.
    // The notifies wait until the end, when the entity stands at its new place.
    const uint32_t events = nv->m_events;
    const nitrous_collision_report_t hit = nv->m_collision;
    nv->m_events = 0;
    // With a running body, pose and velocities come from physics. A paused or absent body falls
    // back to the pose kept in the vehicle, at rest.
    if (nv->m_phys_user_data && !nv->is_physics_paused()) {
        Phys_ObjGetTransform(nv->m_phys_user_data, origin, axis);
        Phys_ObjGetVelocity(nv->m_phys_user_data, phys->vel, phys->rotVel);
        // Signed: backing up reads as a negative speed; the touch takes its size itself.
        if (!(nv->m_flags & NVEH_FLAG_PATH_CONSTRAINT))
            veh->speed = nv->m_forward_vel;
        const game_entity_t *driver = VEH_GetOccupant(veh, VEH_POS_DRIVER);
        if (driver && driver->client)
            VEH_SetNitrousCollision(ent, true);
    } else {
        Vec3Copy(nv->m_pose.origin, origin);
        for (int i = 0; i < 3; ++i)
            Vec3Copy(nv->m_pose.axis[i], axis[i]);
        Vec3Clear(phys->vel);
        Vec3Clear(phys->rotVel);
        veh->speed = 0.0f;
    }
    VEH_SteerNitrousVehicle(ent);
    VEH_UpdateAvoidance(ent);
    G_TakeNitrousPose(ent, origin, axis);
    // Follows G_TakeNitrousPose because it may copy phys.origin into the path position, which
    // would otherwise be a frame old.
    VEH_PublishNitrousInputs(ent);
    G_VehicleSetPosition(ent, phys->origin, phys->vel, phys->angles);
    // Velocity is cut towards zero to whole units: 12.7 becomes 12 and -12.7 becomes -12.
    for (int i = 0; i < 3; ++i)
        ent->s.lerp.pos.trDelta[i] = std::trunc(phys->vel[i]);
    // The limit applies to the squared length, so spins slower than about 0.03 are sent as none.
    if (Vec3LengthSq(phys->rotVel) < 0.001f)
        Vec3Clear(ent->s.lerp.apos.trDelta);
    else
        Vec3Copy(phys->rotVel, ent->s.lerp.apos.trDelta);
    // The trajectory starts at the physics vehicle's own time, not at level.time.
    ent->s.lerp.pos.trTime = nv->m_time_ms;
    G_NotifyPhysicsEvents(ent, events, hit);
}

void VEH_FollowParent(game_entity_t *ent)
{
    vehicle_physic_t *phys = &ent->vehicle->phys;
    G_GeneralLink(ent);
    Vec3Copy(ent->r.currentOrigin, phys->origin);
    Vec3Copy(ent->r.currentAngles, phys->angles);
    for (int i = 0; i < 3; ++i) {
        // The change over one 50 ms frame times 20 gives a rate per second: 10 units moved reads
        // as 200.
        phys->vel[i] = (phys->origin[i] - phys->prevOrigin[i]) * 20.0f;
        phys->rotVel[i] = (phys->angles[i] - phys->prevAngles[i]) * 20.0f;
    }
}

int VEH_CollisionDamage(game_entity_t *vehicle, game_entity_t *other)
{
    const int type = other->s.eType;
    // Limited to players, script movers, vehicles and actors that take damage and are not linked
    // to something else.
    if ((type != ET_PLAYER && type != ET_SCRIPTMOVER && type != ET_VEHICLE && type != ET_ACTOR) || !other->takedamage ||
        other->tagInfo)
        return 0;
    const VehicleDef *def = G_VehicleDefOf(vehicle);
    // Riders must not be crushed by what carries them: whoever stands on this vehicle is spared,
    // and so are all clients while vehicle_riding is on. Remote-controlled vehicles do no
    // collision damage.
    if ((other->client && Dvar_GetBool(vehicle_riding)) || other->s.groundEntityNum == vehicle->s.number ||
        def->remoteControl)
        return 0;
    const game_entity_t *driver = VEH_GetOccupant(vehicle->vehicle, VEH_POS_DRIVER);
    // Team 0 does not count as a shared team, so two players both on 0 can still hurt each other.
    if (driver && driver->client && other->client && driver->client->sess.cs.team != 0 &&
        driver->client->sess.cs.team == other->client->sess.cs.team)
        return 0;
    const vehicle_physic_t &phys = vehicle->vehicle->phys;
    if (def->collisionDamage <= 0.0f || Vec3Length(phys.vel) < 0.001f)
        return 0;
    // This and the prone case come before the angle and speed tests, so a moving vehicle triggers
    // them from any side, however slowly it rolls.
    if (G_EntityIsDeployedRiotshield(other))
        return 1;
    if (other->client && (other->client->ps.pm_flags & PMF_PRONE))
        return 999999;
    vec2_t d = {other->r.currentOrigin[0] - vehicle->r.currentOrigin[0],
                other->r.currentOrigin[1] - vehicle->r.currentOrigin[1]};
    vec2_t v = {phys.vel[0], phys.vel[1]};
    const float dl = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    const float vl = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    // Purely vertical movement or matching horizontal positions leave no direction to compare, and
    // the division below would be by zero.
    if (dl <= 0.0f || vl <= 0.0f)
        return 0;
    // The cosine between the direction of travel and the direction to the other entity, seen from
    // above: 1 is dead ahead, 0 is beside.
    const float dot = (d[0] * v[0] + d[1] * v[1]) / (dl * vl);
    const float speed = std::fabs(vehicle->vehicle->speed);
    if (dot < kSquareHitDot || speed < kNoDamageSpeed || !(def->collisionSpeed > 0.0f))
        return 0;
    // Grows from 0 at 88 to 1 at 88 plus collisionSpeed, and stays at 1 beyond that.
    const float scale = std::min((speed - kNoDamageSpeed) / def->collisionSpeed, 1.0f);
    // Stretches the cosine from 0.8..1 to 0..1. With collisionSpeed 100 and collisionDamage 200, a
    // speed of 138 gives a scale of 0.5: dead ahead deals 100, a cosine of 0.9 about 50. The
    // factor sits slightly above 5 because 0.8 rounds up as a float, and a full hit would
    // otherwise be truncated one point short.
    const int damage = static_cast<int>((dot - kSquareHitDot) * 5.0000005f * scale * def->collisionDamage);
    return damage < 1 ? 0 : damage;
}

void VEH_Touch(game_entity_t *self, game_entity_t *other, int)
{
    const int damage = VEH_CollisionDamage(self, other);
    if (!damage)
        return;
    game_entity_t *driver = VEH_GetOccupant(self->vehicle, VEH_POS_DRIVER);
    vec3_t dir;
    // Damage other than zero implies a speed of at least 0.001, so there is a direction to
    // normalise.
    Vec3Copy(self->vehicle->phys.vel, dir);
    Vec3Normalize(dir);
    G_DamageEntity(other, self, driver ? driver : self, dir, other->r.currentOrigin, damage, 0, MOD_CRUSH, Weapon{},
                   0);
}

void VEH_Pain(game_entity_t *self, game_entity_t *, int damage, const float *point, int mod, Weapon weapon,
              const float *dir, int, int)
{
    // VEH_FreeVehicle leaves the entity without a record, and pain can't be applied then.
    if (!self->vehicle)
        return;
    G_JoltByWeapon(self, weapon, dir);
    if (self->vehicle->nitrousVehicle)
        VEH_PhysicsDamageImpulse(self, damage, point, dir, mod);
}

void VEH_PhysicsDamageImpulse(game_entity_t *ent, int damage, const float *point, const float *dir, int mod)
{
    if (mod != MOD_GRENADE && mod != MOD_GRENADE_SPLASH && mod != MOD_PROJECTILE && mod != MOD_PROJECTILE_SPLASH &&
        mod != MOD_EXPLOSIVE)
        return;
    vec3_t impulse = {0.0f, 0.0f, 0.0f};
    // Without a direction the impulse stays zero, but the event is still sent.
    if (dir) {
        Vec3Copy(dir, impulse);
        Vec3Normalize(impulse);
    }
    // Damage is held between 50 and 250 before scaling: 10 pushes like 50, and 400 like 250.
    const float amount = Dvar_GetFloat(phys_vehicleDamageFroceScale) * std::clamp(static_cast<float>(damage), 50.0f,
                                                                                   250.0f);
    Vec3Scale(impulse, amount, impulse);
    // The impulse travels in the temp entity's origin argument, so it is no place in the world.
    // The entity number names the vehicle, and trDelta holds the hit point relative to it.
    game_entity_t *event = G_SpawnTempEntity(impulse, EV_PHYS_LAUNCH);
    event->s.otherEntityNum = static_cast<int16_t>(ent->s.number);
    if (point)
        Vec3Sub(point, ent->r.currentOrigin, event->s.lerp.pos.trDelta);
}

void Scr_Vehicle_Die(game_entity_t *self, game_entity_t *inflictor, game_entity_t *attacker, int damage, int,
                     Weapon weapon, const float *dir, int, int)
{
    const VehicleDef *def = G_VehicleDefOf(self);
    scr_vehicle_t *veh = self->vehicle;
    if (def->type == VEH_TYPE_HELICOPTER || def->type == VEH_TYPE_PLANE)
        self->clipmask = 1;
    game_entity_t *lastEjected = nullptr;
    // Occupants stay in when the record's flag says so or the vehicle is remote controlled;
    // lastEjected is then null and the attacker gets no notify.
    if (!(veh->flags & VEH_FLAG_DONT_EJECT_OCCUPANTS_ON_DEATH) && !(self->s.lerp.eFlags2 & EF2_REMOTE_CONTROL)) {
        game_entity_t *owner = VEH_OwnerOf(self);
        if (G_EjectOnDeath(owner && owner->client ? owner : nullptr, inflictor, attacker, damage,
                           "Scr_Vehicle_Die A"))
            lastEjected = owner;
        // Runs after the owner's exit. Later ejections overwrite lastEjected, so the notify names
        // the last player taken out, not necessarily the driver.
        for (int seat = 0; seat < VEH_MAX_SEATS; ++seat) {
            game_entity_t *occupant = VEH_GetOccupant(veh, seat);
            if (G_EjectOnDeath(occupant, inflictor, attacker, damage, "Scr_Vehicle_Die B"))
                lastEjected = occupant;
        }
    }
    if (attacker)
        G_JoltByWeapon(self, weapon, dir);
    if (lastEjected && attacker && attacker->client) {
        // The name stays "none" for an unknown weapon. An attacker who sits in a vehicle himself
        // is reported as tankGun whatever the weapon.
        char name[64] = "none";
        if (attacker->client->ps.eFlags & EF_VEHICLE)
            std::snprintf(name, sizeof(name), "tankGun");
        else if (BG_IsKnownWeapon(weapon))
            BG_GetWeaponName(weapon, name, sizeof(name));
        GScr_AddEntity(lastEjected);
        Scr_AddString(SCRIPTINSTANCE_SERVER, name);
        GScr_Notify(attacker, scr_const.destroyed_vehicle, 2);
    }
    self->s.un2.vehicleState.flags &= ~VEH_STATE_GUNNERS_FIRED;
    // Death just marks the entity; the record and the physics body stay in use until
    // VEH_FreeVehicle.
    self->flags |= FL_FREED_VEHICLE;
}

void VEH_FreeVehicle(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    // The record must come from the pool and belong to this entity, or another vehicle's state
    // would be torn down.
    ASSERT(veh >= g_vehicles && veh < g_vehicles + MAX_VEHICLES && veh->entNum == ent->s.number);
    ent->health = 0;
    // Unlike death, freeing lets the players out alive. It needs the record, so it comes before
    // the links are cut.
    for (int seat = 0; seat < VEH_MAX_SEATS; ++seat) {
        game_entity_t *occupant = VEH_GetOccupant(veh, seat);
        if (occupant && occupant->client)
            VEH_PlayerExitVehicle(occupant, VEH_UNLINK_NORMAL, "Scr_Vehicle_Die B");
    }
    if (veh->nitrousVehicle) {
        Phys_Lock();
        NitrousVehicle::remove_vehicle(veh->nitrousVehicle);
        Phys_Unlock();
        veh->nitrousVehicle = nullptr;
    }
    // The record goes back to the pool, so it must not keep hold of script strings.
    Scr_SetString(&veh->lookAtText[0], 0);
    Scr_SetString(&veh->lookAtText[1], 0);
    veh->lookAtEnt = ENTITYNUM_NONE;
    ent->handler = ENT_HANDLER_VEHICLE_CORPSE;
    ent->thinkTime = 0;
    ent->takedamage = 0;
    ent->active = 0;
    ent->s.lerp.pos.trType = 0;
    ent->s.lerp.apos.trType = 0;
    if (ent->sentient) {
        Sentient_Free(ent->sentient);
        ent->sentient = nullptr;
    }
    // A curve left behind by a mode change is given back too.
    if (veh->phys.curveIndex >= 0)
        CurveManager_FreeCurve(veh->phys.curveIndex);
    veh->phys.curveIndex = -1;
    if (veh->moveMode == VEH_MOVE_PLANE_CURVE) {
        veh->phys.curveLength = 0.0f;
        veh->phys.curveTime = 0.0f;
        veh->moveMode = VEH_MOVE_STRAIGHT;
    }
    VP_ReleasePathPosPaths(&veh->pathPos);
    veh->entNum = ENTITYNUM_NONE;
    veh->sentient = nullptr;
    // Cut last, after all that is reached through the record has been released.
    ent->vehicle = nullptr;
}

void G_HideVehicle(game_entity_t *ent)
{
    // Unlike VEH_FreeVehicle, hiding keeps the record and its occupants. The body is removed, and
    // G_RecreateNitrousVehicle builds a new one if the entity thinks again.
    scr_vehicle_t *veh = ent->vehicle;
    ent->thinkTime = 0;
    ent->takedamage = 0;
    ent->active = 0;
    veh->lookAtEnt = ENTITYNUM_NONE;
    ent->r.contents = 0;
    if (veh->nitrousVehicle) {
        Phys_Lock();
        NitrousVehicle::remove_vehicle(veh->nitrousVehicle);
        Phys_Unlock();
        veh->nitrousVehicle = nullptr;
    }
    for (int seat = 0; seat < VEH_MAX_SEATS; ++seat) {
        const int entNum = VEH_GetOccupantEntNum(veh, seat);
        // The number is checked before it is used as a shift, so non-client occupants are skipped.
        // An occupant with entity number 3 has bit 0x8 cleared.
        if (VEH_IsSeatValid(ent, seat, nullptr) && entNum < MAX_GENTITY_CLIENTS)
            ent->s.clientMask[0] &= ~(1u << entNum);
    }
}
