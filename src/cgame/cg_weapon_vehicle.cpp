/*
 * Works out a rider's eye and aim from the vehicle he is view-locked to, turns shots into
 * notifies, physics pushes, rumble and markers, and rolls the spinning bones of heavy weapons.
 * Lookups from a player state go through LockedEntity, whose null sends the caller to its fallback
 * or a false return. A vehicle shot runs from CG_VehicleWeaponFired through CG_ApplyVehicleJolt to
 * CG_VehicleJolt, each adding its own conditions. The bone functions only read the spin state kept
 * per client and write it to the model with SetRollBone, so the spin must be advanced elsewhere
 * before they run.
 */
#include "cgame/cg_weapon_vehicle.h"

#include <cmath>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_player_view.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_bullet_sim.h"
#include "cgame/cg_camera_extra.h"
#include "cgame/cg_camera_vehicle.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_weapon_fire.h"
#include "cgame/cg_weapon_minigun.h"
#include "cgame/cscr_entities.h"
#include "client/cl_debug.h"
#include "client/client.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_threads.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_objects.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_error.h"
#include "universal/assertive.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"

namespace {

constexpr int kLinkFlagsLockedToTurret = 4;
constexpr int kWeaponTypeProjectile = 2;
constexpr int kWeaponClassRocketLauncher = 6;
constexpr int kFireTypeMinigun = 7;
constexpr int kFireTypeJetgun = 9;
constexpr float kTankEyeHeight = 60.0f;
constexpr float kJoltForce = -50.0f;
// The bound checked before a client number may index clientinfo.
constexpr int kMaxClients = 18;

const char *const kGunnerBarrelTags[4] = {"tag_gunner_barrel1", "tag_gunner_barrel2", "tag_gunner_barrel3",
                                          "tag_gunner_barrel4"};

// The snapshot entity a player state is locked to; null for none or a number outside the
// snapshot entities (the number comes from the network).
const centity_t *LockedEntity(int localClientNum, const player_state_t *ps)
{
    const int number = ps->viewlocked_entNum;
    if (number < 0 || number >= CG_MAX_SNAPSHOT_ENTITIES || number == ENTITYNUM_NONE)
        return nullptr;
    return CG_GetEntity(localClientNum, number);
}

// Sets one bone's control angles to a pure roll. A name that is not in the string table, or a
// model without the bone, ends the call quietly, so callers may name bones that only some models
// have.
void SetRollBone(DObj *obj, const uint32_t *partBits, const char *bone, float roll)
{
    if (!obj || !partBits)
        return;
    uint8_t index = 254;
    const unsigned int name = SL_FindString(bone);
    if (!name || !DObjGetBoneIndex(obj, name, &index))
        return;
    const vec3_t angles = {0.0f, 0.0f, roll};
    DObjSetControlTagAngles(obj, partBits, index, angles);
}

// The callers here use this purely as a range check: they test the result for null and then read
// the spin state by client number.
const cg_client_info_t *ClientInfo(int localClientNum, int clientNum)
{
    if (clientNum < 0 || clientNum >= kMaxClients)
        return nullptr;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    return &cgameGlob->clientinfo[clientNum];
}

void DrawSphere(const vec3_t center, const float *color)
{
    CL_AddDebugSphere(center, 1.0f, color, 10, 0, 0);
}

// The barrel angle the shooter's minigun spin has reached (degrees); at rest for no client.
float BarrelAngle(int localClientNum, int clientNum)
{
    const CgWeaponSpin *spin = CG_GetWeaponSpin(localClientNum, clientNum);
    return spin ? spin->barrelAngle : 0.0f;
}

} // namespace

bool CG_GetVehicleViewOrigin(int localClientNum, const player_state_t *ps, vec3_t origin)
{
    ASSERT(ps && origin);
    const centity_t *vehicle = LockedEntity(localClientNum, ps);
    if (!vehicle)
        return false;
    const VehicleDef *def = CG_GetVehicleDef(vehicle);
    // A vehicle without a definition must take the tag path, because the camera path returns false
    // without one.
    if (!def || !def->cameraMode)
        return CG_GetVehicleTagPlayerViewOrigin(localClientNum, ps, origin);
    return CG_GetVehicleCameraViewOrigin(localClientNum, ps, origin);
}

bool CG_GetVehicleTagPlayerViewOrigin(int localClientNum, const player_state_t *ps, vec3_t origin)
{
    ASSERT(ps && origin);
    const centity_t *vehicle = LockedEntity(localClientNum, ps);
    if (!vehicle)
        return false;
    vec3_t axis[3];
    if (!CG_GetEntityTagOrientation(localClientNum, vehicle, "tag_player", origin, axis)) {
        Com_Error(ERR_DROP, "\x15" "CG_GetPlayerViewOrigin: Couldn't find [tag_player] on vehicle\n");
        return false;
    }
    const VehicleDef *def = CG_GetVehicleDef(vehicle);
    // The height runs along the tag's up axis, not the world's, so the eye leans with a tilted
    // vehicle. A tank uses a fixed 60 units whatever the rider's stance; other types use his
    // current view height.
    const float height = def && def->type == VEH_TYPE_TANK ? kTankEyeHeight : ps->viewHeightCurrent;
    Vec3Mad(origin, height, axis[2], origin);
    // The weapon is the vehicle's, not the rider's, while the aim fraction is the rider's. The
    // offset is expressed in the tag's axes, so it is applied one axis at a time rather than added
    // to the world position.
    if (const WeaponDef *weaponDef = BG_GetKnownWeaponDef(vehicle->nextState.weapon)) {
        vec3_t offset;
        BG_CalcWeaponStanceOffset(ps->fWeaponPosFrac, weaponDef, offset);
        for (int i = 0; i < 3; ++i)
            Vec3Mad(origin, offset[i], axis[i], origin);
    }
    return true;
}

bool CG_GetVehicleCameraViewOrigin(int localClientNum, const player_state_t *ps, vec3_t origin)
{
    ASSERT(ps && origin);
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const centity_t *vehicle = LockedEntity(localClientNum, ps);
    const VehicleDef *def = vehicle ? CG_GetVehicleDef(vehicle) : nullptr;
    if (!def)
        return false;
    vec3_t pivot, angles, forward, wanted;
    CG_VehicleCameraPivot(vehicle, def, pivot);
    CG_VehicleChaseCameraAngles(cgameGlob, ps, vehicle, def, pivot, angles, false, false);
    AnglesToVectors(angles, forward, nullptr, nullptr);
    // The negative range steps back from the pivot against the view: with a range of 300 and a
    // forward of (1, 0, 0) the wanted point lies 300 units behind the pivot on x.
    Vec3Mad(pivot, -def->thirdPersonCameraRange, forward, wanted);
    const int mask = CG_VehicleCameraTraceMask(def->type);
    // A result this near zero means the camera could hardly leave the pivot. The second trace then
    // starts at the vehicle's origin and runs towards the pivot, replacing the origin found by the
    // first, so the camera ends on the vehicle's side of the obstacle.
    if (CG_CameraTrace(cgameGlob, pivot, wanted, mask, origin, false, false) < 0.001f)
        CG_CameraTrace(cgameGlob, vehicle->pose.origin, pivot, mask, origin, false, false);
    return true;
}

void CG_GetPlayerAimVectors(int localClientNum, const player_state_t *ps, vec3_t angles, vec3_t forward,
                            vec3_t right, vec3_t up)
{
    ASSERT(ps);
    vec3_t aim;
    Vec3Copy(ps->viewangles, aim);
    // The vehicle stays null on foot, for a rider whose own weapons are not disabled, and for a
    // lock number that is out of range. All three aim by the player's own view.
    const centity_t *vehicle = (ps->eFlags & EF_VEHICLE) && BG_PlayerWeaponsDisabledInVehicle(ps)
                                   ? LockedEntity(localClientNum, ps)
                                   : nullptr;
    if (!vehicle) {
        if (angles)
            Vec3Copy(aim, angles);
        // Locals receive the full set of vectors, so a caller's null output is never passed on to
        // BG_GetPlayerViewDirection.
        vec3_t f, r, u;
        BG_GetPlayerViewDirection(ps, f, r, u);
        if (forward)
            Vec3Copy(f, forward);
        if (right)
            Vec3Copy(r, right);
        if (up)
            Vec3Copy(u, up);
        return;
    }
    vec3_t axis[3], origin;
    // Seats count from 1 and the tag table from 0: seat 1 reads index 0, "tag_gunner_barrel1".
    // CG_VEHICLE_GUNNERS must therefore not exceed the four names in the table. If the model lacks
    // the tag, aim keeps the view angles.
    if (ps->vehiclePos >= 1 && ps->vehiclePos <= CG_VEHICLE_GUNNERS) {
        if (CG_GetEntityTagOrientation(localClientNum, vehicle, kGunnerBarrelTags[ps->vehiclePos - 1], origin, axis))
            Vec3ToAngles(axis[0], aim);
    } else if (ps->vehiclePos == 0 && !CG_VehicleTurretFollowsView(ps, vehicle, CG_GetVehicleDef(vehicle))) {
        // The gun points along the body: the body's heading pitched by the view.
        const vec3_t pitch = {ps->viewangles[0], 0.0f, 0.0f};
        vec3_t pitchAxis[3], bodyAxis[3];
        AnglesToAxis(pitch, pitchAxis);
        AnglesToAxis(vehicle->pose.angles, bodyAxis);
        // The pitch comes first in the product, so it is applied in the body's own frame. With a
        // view pitch of 0 the result is the body's axes, and on a slope the gun points along the
        // slope.
        AxisMultiply(pitchAxis, bodyAxis, axis);
        if (angles)
            AxisToAngles(axis, angles);
        if (forward)
            Vec3Copy(axis[0], forward);
        // The second row points left.
        if (right)
            Vec3Scale(axis[1], -1.0f, right);
        if (up)
            Vec3Copy(axis[2], up);
        return;
    }
    // A gunner arrives here with his barrel's direction. A driver whose gun follows the view, or a
    // rider in another seat, arrives with aim still holding his view angles.
    if (angles)
        Vec3Copy(aim, angles);
    AnglesToVectors(aim, forward, right, up);
}

void CG_VehicleWeaponFired(int localClientNum, centity_t *cent, const player_state_t *, int event, const char *tag)
{
    ASSERT(cent);
    // A scripted shot is raised on a different entity, which names the vehicle in otherEntityNum.
    // The swap has to come before the type check below, which would otherwise test the wrong
    // entity. The flag is tested first because the number is read from nextState.
    if (event == EV_FIRE_WEAPON_SCRIPTED) {
        if (!(cent->flags & CENT_FLAG_NEXT_VALID))
            return;
        const int other = cent->nextState.otherEntityNum;
        if (other < 0 || other >= CG_MAX_SNAPSHOT_ENTITIES || other == ENTITYNUM_NONE)
            return;
        cent = CG_GetEntity(localClientNum, other);
    }
    if (cent->nextState.eType != ET_VEHICLE)
        return;
    // The event decides which effects follow. A plain weapon shot notifies and jolts but leaves no
    // stamp, a turret shot does all three, and scripted and barrel shots only stamp the time.
    if (event == EV_FIRE_WEAPON || event == EV_FIRE_VEHICLE_TURRET) {
        if (Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT)) {
            // SL_GetString takes a reference on the string, so it is released once the notify has
            // used it; dropping the release would leak one reference per shot.
            const unsigned int fired = SL_GetString("weapon_fired", 0);
            CScr_NotifyEntity(localClientNum, cent, fired, 0);
            SL_RemoveRefToString(fired);
        }
        // With several local clients in split screen, this keeps one shot from pushing the vehicle
        // once for each of them.
        if (CL_IsPrimaryLocalClient(localClientNum))
            CG_ApplyVehicleJolt(localClientNum, cent, tag);
    }
    const bool stamps = event == EV_FIRE_VEHICLE_TURRET || event == EV_FIRE_WEAPON_SCRIPTED ||
                        (event >= EV_FIRE_BARREL_1 && event <= EV_FIRE_BARREL_4);
    // An entity without vehicle data has nowhere to keep the stamp and is skipped.
    if (stamps && cent->vehicle) {
        const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
        ASSERT(cgameGlob);
        cent->vehicle->joltStartTime = cgameGlob->time;
    }
}

void CG_ApplyVehicleJolt(int localClientNum, const centity_t *cent, const char *tag)
{
    ASSERT(cent);
    const VehicleDef *def = CG_GetVehicleDef(cent);
    if (!def || !def->isNitrous || def->type != VEH_TYPE_TANK || !tag)
        return;
    vec3_t axis[3], origin;
    // The tag supplies both the point of the push and its direction, so a model without it gets no
    // jolt.
    if (CG_GetEntityTagOrientation(localClientNum, cent, tag, origin, axis))
        CG_VehicleJolt(cent, origin, axis);
}

// Checks the definition again because it can be called directly, without the tank condition of
// CG_ApplyVehicleJolt. It adds a condition of its own: only a vehicle whose weapon is of the
// projectile type is pushed.
void CG_VehicleJolt(const centity_t *cent, const vec3_t point, const vec3_t axis[3])
{
    ASSERT(cent);
    const VehicleDef *def = CG_GetVehicleDef(cent);
    const NitrousVehicle *veh = cent->nitrousVeh;
    if (!def || !def->isNitrous || !veh)
        return;
    const WeaponDef *weaponDef = BG_GetKnownWeaponDef(cent->nextState.weapon);
    if (!weaponDef || weaponDef->weaponType != kWeaponTypeProjectile)
        return;
    ASSERT_MSG(veh->m_phys_user_data, "CG_VehicleJolt:  Vehicle did not have valid physics user data.");
    vec3_t force;
    // Row 0 is the tag's forward direction and the factor is negative, so the push is a recoil: a
    // barrel along (1, 0, 0) gives a force of (-50, 0, 0). It acts at the given point, so it can
    // turn the body as well as move it.
    Vec3Scale(axis[0], kJoltForce, force);
    Phys_ObjAddForce(veh->m_phys_user_data, point, force, false);
}

void CG_PlayFireRumble(const centity_t *ent, int localClientNum, Weapon weapon, bool isLocalShooter, bool force)
{
    ASSERT(ent);
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    // A null name and an empty one both mean that the weapon has no fire rumble.
    if (!def || !def->fireRumble || !def->fireRumble[0])
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    // Without a next snapshot nothing plays, not even a forced rumble.
    if (!cgameGlob->nextSnap)
        return;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    // The entity numbers are compared only when the link flag says the player is locked to a
    // turret, so a matching view lock is not enough by itself.
    const bool lockedTurret = ent->nextState.eType == ET_TURRET && (ps.linkFlags & kLinkFlagsLockedToTurret) &&
                              ps.viewlocked_entNum == ent->nextState.number;
    if (isLocalShooter || force || lockedTurret)
        CG_PlayRumbleOnLocalPlayer(localClientNum, def->fireRumble);
}

void CG_MarkRocketFired(const centity_t *cent, int localClientNum)
{
    ASSERT(cent);
    if (cent->nextState.eType != ET_PLAYER)
        return;
    const WeaponDef *def = BG_GetKnownWeaponDef(cent->nextState.weapon);
    if (!def || def->weaponClass != kWeaponClassRocketLauncher)
        return;
    // The number is taken from the entity state, so it is checked before it indexes clientinfo.
    const int clientNum = cent->nextState.clientNum;
    if (clientNum < 0 || clientNum >= kMaxClients)
        return;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    cg_client_info_t &ci = cgameGlob->clientinfo[clientNum];
    ci.rocketFired[0] = 1;
    ci.rocketFired[1] = 1;
}

float CG_UpdateMinigunBarrel(int localClientNum, DObj *obj, const uint32_t *partBits, Weapon weapon, int clientNum)
{
    if (!BG_IsKnownWeapon(weapon) || BG_GetWeaponFireType(weapon) != kFireTypeMinigun ||
        !ClientInfo(localClientNum, clientNum))
        return 0.0f;
    // The angle is returned even when no bone could be set, so a caller without a model can still
    // use it.
    const float angle = BarrelAngle(localClientNum, clientNum);
    SetRollBone(obj, partBits, "j_barrel", angle);
    return angle;
}

bool CG_UpdateJetgunBones(int localClientNum, DObj *obj, const uint32_t *partBits, const player_state_t *ps,
                          Weapon weapon, int clientNum, CgJetgunAngles *out)
{
    if (!BG_IsKnownWeapon(weapon) || BG_GetWeaponFireType(weapon) != kFireTypeJetgun ||
        !ClientInfo(localClientNum, clientNum))
        return false;
    CgJetgunAngles angles{};
    angles.barrel = BarrelAngle(localClientNum, clientNum);
    float gauge = 0.0f;
    if (ps) {
        // The cast is there only because BG_GetHeldWeapon takes a non-const player state; the held
        // weapon it returns is only read here.
        const PlayerHeldWeapon *held = BG_GetHeldWeapon(const_cast<player_state_t *>(ps), weapon);
        // The gauge comes from the network; a bone angle that is not a number would spoil the pose.
        if (held && std::isfinite(held->heat))
            gauge = held->heat;
    }
    // An empty gauge rests the dial at 90 degrees; a gauge of 50 turns it to 50 * 1.6 + 90 = 170.
    angles.dialLeft = gauge * 1.6f + 90.0f;
    const CgWeaponSpin *spin = CG_GetWeaponSpin(localClientNum, clientNum);
    // No spin state counts as a spin of 0, which rests the dial at 75 degrees; a spin of 0.5 gives
    // 127.5 + 75 = 202.5.
    angles.dialRight = (spin ? spin->spin : 0.0f) * 255.0f + 75.0f;
    SetRollBone(obj, partBits, "j_barrel", angles.barrel);
    SetRollBone(obj, partBits, "j_dial_left", angles.dialLeft);
    SetRollBone(obj, partBits, "j_dial_right", angles.dialRight);
    // The output is written only on success; after a false return it still holds what the caller
    // had in it.
    if (out)
        *out = angles;
    return true;
}

void CG_UpdateViewModelSpinBones(int localClientNum, DObj *obj, const uint32_t *partBits)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const player_state_t *ps = &cgameGlob->predictedPlayerState;
    const Weapon weapon = BG_GetViewmodelWeapon(ps);
    if (!BG_IsKnownWeapon(weapon))
        return;
    // The other branch takes every remaining fire type. That works because CG_UpdateJetgunBones
    // rejects anything but a Jetgun before it touches a bone.
    if (BG_GetWeaponFireType(weapon) == kFireTypeMinigun)
        CG_UpdateMinigunBarrel(localClientNum, obj, partBits, weapon, ps->clientNum);
    else
        CG_UpdateJetgunBones(localClientNum, obj, partBits, ps, weapon, ps->clientNum, nullptr);
}

void CG_DrawAnimAttachTags(int localClientNum, int entity, const centity_t *cent, int flags)
{
    ASSERT(cent);
    if (!CG_DvarBool("cg_drawAnimAttachTags", false))
        return;
    DObj *obj = Com_GetClientDObj(entity, localClientNum);
    for (const CgAnimAttachTag &tag : kAnimAttachTags) {
        const unsigned int name = SL_FindString(tag.name);
        vec3_t axis[3], origin;
        // Tags are skipped when the object, the string or the bone is missing, but the eye sphere
        // below is still drawn.
        if (obj && name && CG_DObjGetWorldTagMatrix(&cent->pose, obj, name, axis, origin)) {
            CG_DrawWeaponTagAxis(origin, axis);
            DrawSphere(origin, tag.color);
        }
    }
    const float *kEyeColor = CG_ANIM_ATTACH_EYE_COLOR;
    // Bit 4 is tested before bit 8, so with both set the height is 39. With neither it is 60.
    const float height = (flags & 4) ? 39.0f : (flags & 8) ? 11.0f : 60.0f;
    vec3_t eye;
    Vec3Copy(cent->pose.origin, eye);
    eye[2] += height;
    DrawSphere(eye, kEyeColor);
}
