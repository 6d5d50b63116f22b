/*
 * Builds the client's table of vehicle definitions from the server's config strings, keeps a heap
 * record on vehicle entities, and answers who rides which vehicle and where the seat is.
 * Registration has to run first, since the icon, remote-control and entity lookups read the table
 * it fills. An entity owns its record and the record owns its wheel cache, so both are freed
 * together. Riding tests go from the player entity to its client info, then check the vehicle
 * number, the rider's flags and the next snapshot before they say yes.
 */
#include "cgame/cg_vehicle.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_vehicle_move.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_main.h"
#include "cgame/cg_nitrous_vehicle.h"
#include "cgame/cg_pose.h"
#include "client/cl_debug.h"
#include "client/cl_gamestate.h"
#include "clientscript/scr_stringlist.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_matrix.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"

namespace {

constexpr float kTreadScale = 0.0056818184f;
constexpr const char *kAntennaTags[CG_VEHICLE_ANTENNAS] = {"tag_antenna1", "tag_antenna2"};
constexpr const char *kGunnerBarrelTags[CG_VEHICLE_GUNNERS] = {"tag_gunner_barrel1", "tag_gunner_barrel2",
                                                               "tag_gunner_barrel3", "tag_gunner_barrel4"};

// A range test, so it relies on the entity type enum keeping the vehicle types together, with the
// helicopter first and the corpse last.
bool IsVehicleType(int eType)
{
    return eType >= ET_HELICOPTER && eType <= ET_VEHICLE_CORPSE;
}

// The gunner weapons resolved by name; 0 for a seat without one.
void SetGunnerWeaponIndices(VehicleDef *def)
{
    for (int i = 0; i < VEH_GUNNERS; ++i) {
        const char *weapon = def->gunnerWeapon[i];
        // A null or empty name gives 0; for a found weapon only the low eight bits of its index
        // are kept.
        def->gunnerWeaponIndex[i] = static_cast<int16_t>(weapon && weapon[0] ? BG_FindWeaponIndexForName(weapon) & 0xFF : 0);
    }
}

// A point of the world in the vehicle's frame of this pose.
void WorldToVehicleLocal(const ClientEntityPose &pose, const vec3_t world, vec3_t local)
{
    // Each coordinate is the offset from the vehicle's origin projected on one of its axes. With a
    // yaw of 90 degrees, a point 10 units along world y comes out as 10 forward and 0 to the side.
    vec3_t axis[3], delta;
    AnglesToAxis(pose.angles, axis);
    Vec3Sub(world, pose.origin, delta);
    for (int i = 0; i < 3; ++i)
        local[i] = Vec3Dot(delta, axis[i]);
}

// The tag's position in the vehicle's frame; false without the tag.
bool TagLocalPosition(const centity_t *cent, DObj *obj, const char *tag, vec3_t local, vec3_t world)
{
    // The string is only looked up, and 0 counts as "no such tag". On failure local is left alone,
    // so the callers clear it themselves.
    const unsigned int name = SL_FindString(tag);
    vec3_t axis[3];
    if (!obj || !name || !CG_DObjGetWorldTagMatrix(&cent->pose, obj, name, axis, world))
        return false;
    WorldToVehicleLocal(cent->pose, world, local);
    return true;
}

// Sets each antenna at rest at its tag: the local base for later frames, and the world position as
// the spring's starting tip. A missing tag or model leaves a zero base, which is what the
// per-frame antenna update tests before it moves anything.
void InitAntennas(const centity_t *cent, ClientVehicle *veh, DObj *obj)
{
    for (int i = 0; i < CG_VEHICLE_ANTENNAS; ++i) {
        Vec3Clear(veh->antennaVel[i]);
        vec3_t world;
        if (TagLocalPosition(cent, obj, kAntennaTags[i], veh->antennaBase[i], world))
            Vec3Copy(world, veh->antennaPos[i]);
        else
            Vec3Clear(veh->antennaBase[i]);
    }
}

} // namespace

bool CG_IsVehicleDefNameSafe(const char *name)
{
    if (!name || !name[0] || name[0] == '/' || name[0] == '\\')
        return false;
    // The cast matters: isalpha is undefined for a negative char, which a byte above 127 can be.
    if (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return false;
    // Both tests look at the whole name, so "a..b" and "cars:jeep" are refused as well as names
    // that begin with a drive or a parent folder.
    return !std::strstr(name, "..") && !std::strchr(name, ':');
}

void CG_RegisterVehicleDefs()
{
    // Emptied first, so that registering again does not add to the definitions of the previous
    // map.
    BG_ClearVehicleDefs();
    // Two limits apply: the number of config strings to read, and the room left in the table. An
    // empty, refused or unloadable name is passed over and the loop goes on with the next string.
    for (int i = 0; i < MAX_VEHICLE_DEFS && bg_numVehicleDefs < MAX_VEHICLE_DEFS; ++i) {
        char name[64];
        CL_GetConfigString(CG_CS_VEHICLE_DEFS + i, name, sizeof(name));
        if (!name[0])
            continue;
        // The name comes from the server: it may only name a file under "vehicles/".
        if (!CG_IsVehicleDefNameSafe(name)) {
            Com_PrintError(CON_CHANNEL_PHYS, "ERROR: vehicle file '%s' not found\n", name);
            continue;
        }
        VehicleDef *def = BG_LoadVehicleDef(name);
        if (!def)
            continue;
        BG_AddVehicleDef(def);
        // These two fill in the fields of the definition that are looked up by name, so they need
        // a loaded definition; the minigun code later reads gunnerWeaponIndex without looking the
        // weapon up again.
        BG_SetupVehicleDefHandles(def);
        SetGunnerWeaponIndices(def);
    }
}

void CG_RegisterVehicleMaterials()
{
    // Walks the table as it stands, so it has to come after CG_RegisterVehicleDefs. A definition
    // without an icon name keeps its material as it was.
    for (int i = 0; i < bg_numVehicleDefs; ++i) {
        VehicleDef *def = bg_vehicleDefs[i];
        if (def && def->compassIcon && def->compassIcon[0])
            def->compassIconMaterial = Material_RegisterHandle(def->compassIcon, 7, false, -1);
    }
}

int CG_GetVehicleDefIndex(const centity_t *cent)
{
    // The entity type is not checked here, unlike in CG_GetVehicleDef, so the caller must already
    // know that this is a vehicle.
    return cent->nextState.un2.vehicleState.vehicleDefIndex;
}

bool CG_VehicleDefIsRemoteControl(int defIndex)
{
    // The index is checked before the table is read; one out of range or without a definition
    // counts as not remote controlled.
    const VehicleDef *def = defIndex >= 0 && defIndex < MAX_VEHICLE_DEFS ? BG_GetVehicleDef(defIndex) : nullptr;
    return def && def->remoteControl;
}

bool CG_VehicleIsRemoteControl(const centity_t *cent)
{
    return CG_VehicleDefIsRemoteControl(CG_GetVehicleDefIndex(cent));
}

bool CG_VehicleSeatFlag(const centity_t *cent, int seat)
{
    // Seat 0 is bit 5 and seat 10 is bit 15, the last of the 16 flag bits, hence the upper limit.
    if (seat < 0 || seat > 10)
        return false;
    return (static_cast<uint16_t>(cent->nextState.un2.vehicleState.flags) >> (5 + seat)) & 1u;
}

bool CG_VehicleSeatIsFiring(const centity_t *cent, int seat)
{
    // The driver's fire state is in the entity's own eFlags; the gunners' are in the vehicle
    // flags, seat 1 at bit 5 up to seat 4 at bit 8.
    if (seat == 0)
        return (static_cast<uint32_t>(cent->nextState.lerp.eFlags) & EF_FIRING) != 0;
    if (seat < 1 || seat > CG_VEHICLE_GUNNERS)
        return false;
    return (static_cast<uint16_t>(cent->nextState.un2.vehicleState.flags) >> (4 + seat)) & 1u;
}

ClientVehicle *CG_AllocClientVehicle(int, centity_t *cent, DObj *obj)
{
    const PixNamedEventScope event("CG_AllocClientVehicle");
    // Drops any earlier record first, because the pointer is overwritten below and the old memory
    // would be lost.
    CG_FreeClientVehicle(cent);
    // The braces zero the whole record; the lines after it set just the fields whose resting value
    // is not zero.
    auto *veh = new ClientVehicle{};
    veh->driveBy[0].pending = -1;
    veh->driveBy[1].pending = -1;
    // Asks CG_VehicleInitBarrelTags to read the barrel tags the next time it runs.
    veh->flags = CG_VEH_FLAG_READ_TAGS;
    for (int32_t &surface : veh->groundSurface)
        surface = -1; // no tyre loop playing yet
    cent->vehicle = veh;
    InitAntennas(cent, veh, obj);
    CG_NitrousVehicleMarkMoved(cent);
    return veh;
}

void CG_FreeClientVehicle(centity_t *cent)
{
    // Freeing twice, or freeing an entity without a record, does nothing, which lets
    // CG_FreeAllClientVehicles visit the whole array.
    if (!cent->vehicle)
        return;
    // The cache goes first, as its only pointer is inside the record. Deleting a null cache is
    // allowed.
    delete cent->vehicle->vehicle_cache;
    delete cent->vehicle;
    cent->vehicle = nullptr;
}

void CG_FreeAllClientVehicles()
{
    if (!cg_entitiesArray)
        return;
    // The fake entities follow the snapshot entities in the same array and may hold records too.
    for (int i = 0; i < CG_MAX_SNAPSHOT_ENTITIES + CG_MAX_FAKE_ENTITIES; ++i)
        CG_FreeClientVehicle(&cg_entitiesArray[i]);
}

void CG_ResetVehiclePose(centity_t *cent)
{
    if (!IsVehicleType(cent->nextState.eType))
        return;
    // A byte fill works because each bone index is one byte and CG_BONE_NONE (254) fits in it.
    std::memset(cent->pose.u.vehicle.bones, CG_BONE_NONE, sizeof(cent->pose.u.vehicle.bones));
    // Only the bone is reset, so a rotor keeps its speed and angle.
    for (CgPoseRotor &rotor : cent->pose.u.vehicle.rotors)
        rotor.bone = CG_BONE_NONE;
    if (cent->vehicle)
        cent->vehicle->flags |= CG_VEH_FLAG_READ_TAGS;
}

void CG_VehicleInitCollisionCache(centity_t *cent, bool wanted)
{
    ClientVehicle *veh = cent->vehicle;
    // Made once per record, and only when the caller has wheels to trace; later calls return here.
    if (!veh || veh->vehicle_cache || !wanted)
        return;
    auto *cache = new CgVehicleWheelCache{};
    const float big = std::numeric_limits<float>::max();
    // No real pose is near these values, so the first CG_VehicleTraceWheels call finds the pose
    // changed and does trace. With zeros, a vehicle resting at the world origin could be taken as
    // already traced.
    Vec3Set(cache->origin, big, big, big);
    Vec3Set(cache->angles, big, big, big);
    Vec3Set(cache->mins, 1e38f, 1e38f, 1e38f);
    Vec3Set(cache->maxs, -1e38f, -1e38f, -1e38f);
    for (int &surface : cache->surface)
        surface = -1;
    veh->vehicle_cache = cache;
}

void CG_VehicleUpdateTreadDistance(centity_t *cent, int frametime, float speed)
{
    ClientVehicle *veh = cent->vehicle;
    const VehicleDef *def = CG_GetVehicleDef(cent);
    if (!veh)
        return;
    // Anything but a tank is held at zero, so no old distance stays behind if the entity's
    // definition changes.
    if (!def || def->type != VEH_TYPE_TANK) {
        veh->treadDistance[0] = veh->treadDistance[1] = 0.0f;
        return;
    }
    // frametime is in milliseconds, hence the 0.001. At speed 176, a scroll scale of 1 and a 50 ms
    // frame, the step is 176 / 176 * 0.05 = 0.05. Both treads get the same step, and a negative
    // speed runs them backwards.
    const float step = speed * kTreadScale * static_cast<float>(frametime) * def->texureScrollScale * 0.001f;
    veh->treadDistance[0] += step;
    veh->treadDistance[1] += step;
}

bool CG_VehicleTurretFollowsView(const player_state_t *ps, const centity_t *cent, const VehicleDef *def)
{
    // Only the driver (position 0) of the vehicle his view is locked to can steer the turret by
    // looking.
    if (!def || !(static_cast<uint32_t>(ps->eFlags) & EF_VEHICLE) || ps->viewlocked_entNum != cent->nextState.number ||
        ps->vehiclePos != 0)
        return false;
    // Any one of the three is enough: the definition, the dvar, or being a helicopter.
    return def->turretLockTurretToPlayerView || CG_DvarBool("vehLockTurretToPlayerView", false) ||
           def->type == VEH_TYPE_HELICOPTER;
}

void CG_VehicleDebugInfo(const centity_t *cent, DObj *obj)
{
    if (!CG_DvarInt("g_vehicleDebug", 0))
        return;
    const VehicleDef *def = CG_GetVehicleDef(cent);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    char text[256];
    I_snprintf(text, sizeof(text), "%i %s %s", cent->nextState.number, def && def->name ? def->name : "",
               cent->nextState.eType == ET_VEHICLE_CORPSE ? "Corpse" : "");
    vec3_t at;
    Vec3Copy(cent->pose.origin, at);
    // Two lines of text: the number and name 80 units above the origin, the model 20 below that,
    // at 60.
    at[2] += 80.0f;
    CL_AddDebugString(at, white, 1.2f, text, 0);
    const char *model = obj ? DObjGetRootModelName(obj) : nullptr;
    at[2] -= 20.0f;
    CL_AddDebugString(at, white, 1.2f, model ? model : "", 0);
}

bool CG_GetEntityVelocity(int localClientNum, int entnum, vec3_t velocity)
{
    // The fake entities are allowed here. On false, velocity is left as it was.
    if (entnum < 0 || entnum >= CG_MAX_SNAPSHOT_ENTITIES + CG_MAX_FAKE_ENTITIES || !cg_entitiesArray)
        return false;
    // This is the rate in the next snapshot's position trajectory, not one measured from the
    // entity's movement between frames.
    Vec3Copy(CG_GetEntity(localClientNum, entnum)->nextState.lerp.pos.trDelta, velocity);
    return true;
}

void CG_VehicleInitBarrelTags(int, centity_t *cent, DObj *obj)
{
    ClientVehicle *veh = cent->vehicle;
    if (!veh || !(veh->flags & CG_VEH_FLAG_READ_TAGS))
        return;
    // Cleared before the tags are read, so a model without them is asked once and not every frame.
    // CG_ResetVehiclePose sets the flag again.
    veh->flags &= ~CG_VEH_FLAG_READ_TAGS;
    vec3_t world;
    if (!TagLocalPosition(cent, obj, "tag_barrel", veh->barrelPos, world))
        Vec3Clear(veh->barrelPos);
    for (int i = 0; i < CG_VEHICLE_GUNNERS; ++i) {
        if (!TagLocalPosition(cent, obj, kGunnerBarrelTags[i], veh->gunnerBarrelPos[i], world))
            Vec3Clear(veh->gunnerBarrelPos[i]);
    }
}

cg_client_info_t *CG_GetClientInfoForPlayerEnt(int localClientNum, int entnum)
{
    // Players are snapshot entities, so the fake entity numbers are refused here.
    if (entnum < 0 || entnum >= CG_MAX_SNAPSHOT_ENTITIES)
        return nullptr;
    const centity_t *cent = CG_GetEntity(localClientNum, entnum);
    // The client number indexes clientinfo, so it is checked as well as the type.
    if (cent->nextState.eType != ET_PLAYER || cent->nextState.clientNum >= CG_MAX_CLIENTS)
        return nullptr;
    return &CG_GetLocalClientGlobals(localClientNum)->clientinfo[cent->nextState.clientNum];
}

bool CG_IsRiddenVehicleNumber(int entnum)
{
    // The two ranges leave a gap: 62 and 77 pass, 78 to 110 fail, and 111 passes again.
    if (entnum >= CG_FIRST_STATIC_VEHICLE_ENTITY && entnum <= CG_LAST_STATIC_VEHICLE_ENTITY)
        return true;
    return entnum >= CG_FIRST_VEHICLE_ENTITY && entnum < CG_MAX_SNAPSHOT_ENTITIES && entnum != ENTITYNUM_NONE;
}

namespace {

// The vehicle a player entity rides, of a type the test accepts; null when it rides none.
const centity_t *RiddenVehicle(int localClientNum, int entnum, bool anyVehicleType)
{
    const cg_client_info_t *ci = CG_GetClientInfoForPlayerEnt(localClientNum, entnum);
    if (!ci)
        return nullptr;
    const int vehicle = ci->attachedVehEntNum;
    if (!CG_IsRiddenVehicleNumber(vehicle))
        return nullptr;
    // The client info can name a vehicle while the player entity is not flagged as riding; both
    // have to agree.
    if (!(static_cast<uint32_t>(CG_GetEntity(localClientNum, entnum)->nextState.lerp.eFlags) & EF_VEHICLE))
        return nullptr;
    const centity_t *veh = CG_GetEntity(localClientNum, vehicle);
    // An entity that is not in the next snapshot holds old state, so its type is not to be relied
    // on.
    if (!(veh->flags & CENT_FLAG_NEXT_VALID))
        return nullptr;
    const int eType = veh->nextState.eType;
    return (anyVehicleType ? IsVehicleType(eType) : eType == ET_VEHICLE) ? veh : nullptr;
}

} // namespace

bool CG_IsPlayerInVehicle(int localClientNum, int entnum)
{
    // Accepts ET_VEHICLE alone: a player in a helicopter or plane gets false here, while the
    // remote-control test below takes every vehicle type.
    return RiddenVehicle(localClientNum, entnum, false) != nullptr;
}

bool CG_IsPlayerInRemoteControlVehicle(int localClientNum, int entnum)
{
    const centity_t *veh = RiddenVehicle(localClientNum, entnum, true);
    return veh && CG_VehicleIsRemoteControl(veh);
}

int CG_GetPlayerVehicleSeat(int localClientNum, int entnum)
{
    const cg_client_info_t *ci = CG_GetClientInfoForPlayerEnt(localClientNum, entnum);
    // The seat comes straight from the client info; neither the vehicle's presence in the snapshot
    // nor the rider's flag is checked.
    if (!ci || ci->attachedVehEntNum == ENTITYNUM_NONE)
        return -1;
    return ci->attachedVehSeat;
}

void GetTagMatrix(int vehicleEntnum, vec3_t origin, int localClientNum, unsigned int tagName, vec3_t axis[3])
{
    const centity_t *veh = vehicleEntnum >= 0 && vehicleEntnum < CG_MAX_SNAPSHOT_ENTITIES
                               ? CG_GetEntity(localClientNum, vehicleEntnum)
                               : nullptr;
    if (!veh || !(veh->flags & CENT_FLAG_NEXT_VALID)) {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "Vehicle being used by a player was not included in latest snapshot.\n");
    } else if (DObj *obj = CG_GetEntityDObj(localClientNum, vehicleEntnum); !obj) {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "GetTagMatrix() unable to get vehicle DObj.\n");
    } else if (tagName && CG_DObjGetWorldTagMatrix(&veh->pose, obj, tagName, axis, origin)) {
        return;
    }
    // All failures end here. A missing tag, unlike a missing vehicle or model, gets here without a
    // warning.
    AxisClear(axis);
    Vec3Clear(origin);
}

bool CG_GetPlayerVehicleSeatTag(const cg_client_info_t *ci, int localClientNum, vec3_t origin, vec3_t angles)
{
    if (!ci || ci->attachedVehEntNum == ENTITYNUM_NONE)
        return false;
    // A seat number outside the table falls back to seat 0, as it is used to look up the tag.
    const int seat = ci->attachedVehSeat >= 0 && ci->attachedVehSeat < VEHICLE_SEAT_COUNT ? ci->attachedVehSeat : 0;
    vec3_t axis[3], tagOrigin;
    GetTagMatrix(ci->attachedVehEntNum, tagOrigin, localClientNum, BG_GetVehicleSeatTag(seat), axis);
    if (angles)
        AxisToAngles(axis, angles);
    if (origin)
        Vec3Copy(tagOrigin, origin);
    // True means the record names a vehicle; the position may still be GetTagMatrix's identity and
    // zero origin.
    return true;
}

bool CG_GetPlayerVehicleSeatTagForEnt(int localClientNum, int entnum, vec3_t origin, vec3_t angles)
{
    const cg_client_info_t *ci = CG_GetClientInfoForPlayerEnt(localClientNum, entnum);
    // Entity 0 is refused here too, and the call below refuses ENTITYNUM_NONE.
    if (!ci || ci->attachedVehEntNum == 0)
        return false;
    return CG_GetPlayerVehicleSeatTag(ci, localClientNum, origin, angles);
}

const VehicleDef *CG_GetVehicleDef(const centity_t *cent)
{
    switch (cent->nextState.eType) {
    case ET_HELICOPTER:
    case ET_PLANE:
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE:
        return BG_GetVehicleDef(cent->nextState.un2.vehicleState.vehicleDefIndex);
    default:
        return nullptr;
    }
}

const CgVehicleWheels *CG_GetVehicleWheels(int, const centity_t *cent)
{
    // Points into the entity's record, so it must not be kept after CG_FreeClientVehicle.
    return cent->vehicle ? &cent->vehicle->wheels : nullptr;
}

bool CG_GetGunnerBarrelAngles(int localClientNum, const centity_t *cent, int gunnerIndex, float angles[3])
{
    static const char *const barrels[4] = {"tag_gunner_barrel1", "tag_gunner_barrel2", "tag_gunner_barrel3",
                                           "tag_gunner_barrel4"};
    if (gunnerIndex < 0 || gunnerIndex >= 4)
        return false;
    DObj *obj = CG_GetEntityDObj(localClientNum, cent->nextState.number);
    const unsigned int name = SL_FindString(barrels[gunnerIndex]);
    uint8_t bone = 254;
    // The index is checked against the model's bone count before the matrix is read. On false,
    // angles is left as it was.
    if (!obj || !name || !DObjGetBoneIndex(obj, name, &bone) || bone >= obj->numBones)
        return false;
    DObjAnimMat mat;
    // The base pose is the model at rest, so the gunner's present aim does not show in these
    // angles.
    DObjGetBasePoseMatrix(obj, bone, &mat);
    QuatToAngles(mat.quat, angles);
    return true;
}

void CG_ApplyVehicleAnimDelta(const entity_state_t *es, const XAnimTree_s *tree, vec3_t origin, vec3_t angles)
{
    // Without the side's animation data (outside its frame) the seat plays nothing, as movement does.
    if (!vehanim_enable || !Dvar_GetBool(vehanim_enable) || !tree || !bgs || !bgs->animData)
        return;
    float quat[4];
    vec3_t translation;
    // Bit 10 of legsAnim is masked off, so two values that differ only in that bit give the same
    // animation.
    BG_GetVehicleAnimDelta(static_cast<unsigned int>(es->un2.anim.legsAnim) & ~0x400u, tree, quat, translation);
    vec3_t axis[3];
    // Taken from the angles before they are turned, because the movement below is in the rider's
    // old frame.
    AnglesToAxis(angles, axis);
    vec3_t moved;
    AxisTransformVector(axis, translation, moved);
    Vec3Add(origin, moved, origin);
    // Only the turn about the vertical of the seat's motion, in the rider's own frame.
    vec3_t rotation[3];
    QuatToAxis(quat, rotation);
    // The yaw is the heading of the turned forward axis. A forward of (0, 1, 0) gives atan2(1, 0),
    // or 90 degrees; any pitch or roll in the motion is dropped.
    const vec3_t yawOnly = {0.0f, RadToDeg(std::atan2(rotation[0][1], rotation[0][0])), 0.0f};
    vec3_t turn[3];
    AnglesToAxis(yawOnly, turn);
    vec3_t turned[3];
    // The order matters: the turn comes first and the rider's axes second, so the yaw is about the
    // rider's own up axis even when the vehicle is tilted.
    AxisMultiply(turn, axis, turned);
    AxisToAngles(turned, angles);
}
