/*
 * Computes where a player's eye is and which way the player looks, by the state the player is in.
 * G_GetPlayerViewOrigin tests the states in a fixed order and the first match wins: a nonzero
 * deltaTime, a weapon view link, a turret, a vehicle, a steered missile, then the plain eye.
 * Vehicles split into a traced third-person camera for the driver and a seat view read from model
 * tags. The camera's spring lives in the vehicle record, so asking for a driver's eye also changes
 * state. The rest edits held-weapon flags and perk bits and measures directions.
 */
#include "game/g_client_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_player_view.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_dobj.h"
#include "game/g_missile_guidance.h"
#include "game/g_weapon.h"
#include "physics/phys_nitrous_vehicle.h"
#include "qcommon/com_print.h"
#include "server/sv_world.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"
#include "universal/q_shared.h"
#include "qcommon/com_error.h"
#include "server/sv_game.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

enum : int {
    LINK_WEAPON_VIEW = 1 << 2,
};

// The standing eye: the origin raised by the current view height.
void StandingViewOrigin(const player_state_t *ps, vec3_t out)
{
    Vec3Copy(ps->origin, out);
    out[2] += ps->viewHeightCurrent;
}

// The world position of "tag_player" on an entity; false when the entity lacks the tag.
bool TagPlayerOrigin(game_entity_t *ent, vec3_t out)
{
    const unsigned int tag = SL_FindString("tag_player");
    // A zero from the string lookup counts as a missing tag, so the model is not asked.
    return tag && G_DObjGetWorldTagPos(ent, tag, out);
}

// The caller must already know, from the player's flags, that the number names an entity in use;
// there is no null result to test.
game_entity_t *InUseEntity(int number)
{
    ASSERT(number >= 0 && number < ENTITYNUM_NONE);
    game_entity_t *ent = &level.gentities[number];
    ASSERT(ent->r.inuse);
    return ent;
}

enum : int {
    DRIVER_SEAT = 0,
    LAST_GUNNER_SEAT = 4,
    CAMERA_MASK = 0x280ea33,
    CAMERA_MASK_HELICOPTER = 0x280ecb3,
};

constexpr float kLockedDriverEyeHeight = 60.0f;
// The camera trace moves a shape 12 units wide, not a point, so the camera stops short of a
// surface instead of touching it.
constexpr vec3_t kCameraMins = {-6.0f, -6.0f, -6.0f};
constexpr vec3_t kCameraMaxs = {6.0f, 6.0f, 6.0f};

const VehicleDef *VehicleDefOf(const game_entity_t *vehicle)
{
    // Null for an entity without a vehicle record, so callers test the definition before they read
    // it. A definition that is not null also proves that the record exists.
    return vehicle->vehicle ? BG_GetVehicleDef(vehicle->vehicle->defIndex) : nullptr;
}

// The seat's tag on the vehicle: "tag_player" for the driver, the gunner barrels for seats 1 to
// 4, "tag_barrel" for any other seat; "tag_player" when the model lacks it.
bool SeatTagMatrix(game_entity_t *vehicle, int seat, mat4x3_t out)
{
    const char *name = seat == DRIVER_SEAT                                ? "tag_player"
                       : seat >= 1 && seat <= LAST_GUNNER_SEAT ? va("tag_gunner_barrel%d", seat)
                                                                           : "tag_barrel";
    const unsigned int tag = SL_FindString(name);
    if (tag && G_DObjGetWorldTagMatrix(vehicle, tag, out))
        return true;
    const unsigned int player = SL_FindString("tag_player");
    return player && G_DObjGetWorldTagMatrix(vehicle, player, out);
}

// A map's vehicle model without the seat's tags is named once per vehicle in a row, not every
// frame the eye is asked for.
void WarnMissingSeatTag(const game_entity_t *vehicle)
{
    static int s_lastWarned = ENTITYNUM_NONE;
    // Just the last number is remembered: vehicles 70, 70, 71 and 70 in turn print three warnings.
    if (s_lastWarned == vehicle->s.number)
        return;
    s_lastWarned = vehicle->s.number;
    Com_PrintWarning(CON_CHANNEL_SERVER, "G_GetPlayerViewOrigin: Couldn't find [tag_player] on %s\n", "vehicle");
}

void SeatViewOrigin(const player_state_t *ps, game_entity_t *vehicle, vec3_t out)
{
    // A vehicle model without the seat's tags (a map's model) keeps the standing eye rather than
    // ending the map, which the eye's many callers could not recover from.
    mat4x3_t tag;
    if (!SeatTagMatrix(vehicle, ps->vehiclePos, tag)) {
        WarnMissingSeatTag(vehicle);
        StandingViewOrigin(ps, out);
        return;
    }
    // Row 3 of the tag matrix is its position and rows 0 to 2 are its axes, so the offsets below
    // tilt with the vehicle instead of following the world's up.
    Vec3Copy(tag[3], out);
    if (ps->vehiclePos == DRIVER_SEAT) {
        // A driver under EF2_REMOTE_CONTROL gets a fixed 60 units, whatever the view height;
        // gunners stay at their barrel tag.
        const float raise = (ps->eFlags2 & EF2_REMOTE_CONTROL) ? kLockedDriverEyeHeight : ps->viewHeightCurrent;
        Vec3Mad(out, raise, tag[2], out);
    }
    const Weapon weapon = G_GetPlayerWeapon(ps);
    // Weapon index 0 means no weapon in hand, which has no stance offset to add.
    if (BG_GetWeaponIndex(weapon)) {
        vec3_t offset;
        BG_CalcWeaponStanceOffset(ps->fWeaponPosFrac, BG_GetWeaponDef(weapon), offset);
        for (int axis = 0; axis < 3; ++axis)
            Vec3Mad(out, offset[axis], tag[axis], out);
    }
    const VehicleDef *def = VehicleDefOf(vehicle);
    // A driver of such a vehicle was sent to DriverCameraOrigin by VehicleViewOrigin, so this
    // pulls back the other seats.
    if (def && def->thirdPersonDriver) {
        vec3_t forward;
        AnglesToVectors(ps->viewangles, forward, nullptr, nullptr);
        Vec3Mad(out, -def->thirdPersonCameraRange, forward, out);
    }
}

// The forward speed and the top speed the camera spring goes by: a vehicle the physics model
// drives has its own, others their trajectory's and the definition's.
void CameraSpringSpeeds(const game_entity_t *vehicle, const VehicleDef *def, float *speed, float *maxSpeed)
{
    // The record is read without a test because def was found through it.
    if (const NitrousVehicle *driven = vehicle->vehicle->nitrousVehicle) {
        *speed = driven->m_forward_vel;
        *maxSpeed = driven->get_max_speed();
        return;
    }
    vec3_t forward;
    AnglesToVectors(vehicle->r.currentAngles, forward, nullptr, nullptr);
    *speed = Vec3Dot(vehicle->s.lerp.pos.trDelta, forward);
    *maxSpeed = def->maxSpeed;
}

// The spring of the driver camera's distance: it follows the vehicle's forward speed.
void UpdateCameraSpring(game_entity_t *vehicle, const VehicleDef *def)
{
    const float a = def->thirdPersonCameraSpringDistance;
    const float absA = std::fabs(a);
    const float springTime = def->thirdPersonCameraSpringTime;
    // springTime and the frame time are divisors below, and a spring with no length has nothing to
    // follow. The stored spring stays as it was.
    if (absA < 0.001f || springTime <= 0.0f || level.frametime <= 0)
        return;
    float speed = 0.0f;
    float maxSpeed = 0.0f;
    CameraSpringSpeeds(vehicle, def, &speed, &maxSpeed);
    if (maxSpeed <= 0.0f)
        return;
    // Reversing gives a negative ratio, clamped to 0, so the spring then settles toward no
    // stretch.
    const float t = std::clamp(speed / maxSpeed, 0.0f, 1.0f);
    // The lower bound of 0.1 keeps the spring moving when t is 0; without it a stopped vehicle
    // would never bring its camera back.
    const float blend = std::clamp(absA / (springTime * 1000.0f) / (static_cast<float>(level.frametime) * 0.001f) * t,
                                   0.1f, 1.0f);
    // The sign of a picks the direction: positive moves the camera away with speed, negative draws
    // it in. With a = 50 at half the top speed the target is 25; a spring at 0 and a blend of 0.5
    // then give 12.5.
    const float target = std::clamp(t * a, -absA, absA);
    float &spring = vehicle->vehicle->cameraSpring;
    spring = spring * (1.0f - blend) + target * blend;
}

// The point a trace from start toward end reaches: 1 unit along it when it starts in solid.
bool CameraTrace(const vec3_t start, const vec3_t end, int passEntityNum, int mask, vec3_t out)
{
    TraceResults trace;
    std::memset(&trace, 0, sizeof(trace));
    trace.fraction = 1.0f;
    IgnoreEntParams ignore;
    IgnoreEntParams_Init(&ignore);
    G_TraceCapsule(&trace, start, kCameraMins, kCameraMaxs, end, passEntityNum, mask, &ignore);
    if (trace.startsolid) {
        vec3_t dir;
        Vec3Sub(end, start, dir);
        Vec3Normalize(dir);
        Vec3Mad(start, 1.0f, dir, out);
        return true;
    }
    if (trace.fraction >= 1.0f) {
        Vec3Copy(end, out);
    } else if (trace.fraction > 0.001f) {
        for (int i = 0; i < 3; ++i)
            out[i] = start[i] + (end[i] - start[i]) * trace.fraction;
    } else {
        Vec3Copy(start, out);
    }
    // True tells the caller that the way was blocked at its start; out holds a point in either
    // case.
    return trace.fraction < 0.001f;
}

// Places the camera behind a pivot above the vehicle, at the camera range plus the spring, along
// the player's own view direction. Needs a definition that is not null, which VehicleViewOrigin
// checks.
void DriverCameraOrigin(const player_state_t *ps, game_entity_t *vehicle, const VehicleDef *def, vec3_t out)
{
    vec3_t pivot;
    Vec3Copy(vehicle->r.currentOrigin, pivot);
    vec3_t up = {0.0f, 0.0f, 1.0f};
    // Unless the height is world relative, the pivot follows the vehicle's own up axis and leans
    // with it on a slope.
    if (!def->thirdPersonCameraHeightWorldRelative)
        AnglesToVectors(vehicle->r.currentAngles, nullptr, nullptr, up);
    Vec3Mad(pivot, def->thirdPersonCameraHeight, up, pivot);
    vec3_t forward;
    AnglesToVectors(ps->viewangles, forward, nullptr, nullptr);
    vec3_t angles;
    Vec3ToAngles(forward, angles);
    const float low = -def->thirdPersonCameraMinPitchClamp;
    const float high = def->thirdPersonCameraMaxPitchClamp;
    // Pitch is brought into -180 to 180 before the clamp, so 350 is judged as -10. Clamp settings
    // of 30 and 60 allow -30 to 60. When both ends meet, the pitch is fixed there.
    angles[0] = std::fabs(high - low) <= 0.001f ? low : std::clamp(AngleNormalize180(angles[0]), low, high);
    angles[2] = 0.0f;
    // Must come before the distance is computed, which reads the spring this updates.
    UpdateCameraSpring(vehicle, def);
    const float distance = def->thirdPersonCameraRange + vehicle->vehicle->cameraSpring;
    AnglesToVectors(angles, forward, nullptr, nullptr);
    vec3_t camera;
    Vec3Mad(pivot, -distance, forward, camera);
    const int mask = def->type == VEH_TYPE_HELICOPTER ? CAMERA_MASK_HELICOPTER : CAMERA_MASK;
    // When the pivot is in solid or blocked at once, the point is replaced by one on the way from
    // the vehicle's origin to the pivot.
    if (!CameraTrace(pivot, camera, vehicle->s.number, mask, out))
        return;
    CameraTrace(vehicle->r.currentOrigin, pivot, vehicle->s.number, mask, out);
}

void VehicleViewOrigin(const player_state_t *ps, vec3_t out)
{
    const int number = ps->viewlocked_entNum;
    // The number must be checked before it indexes the entities. A player whose vehicle is gone
    // keeps the standing eye.
    if (number < 0 || number >= ENTITYNUM_WORLD || !level.gentities[number].r.inuse) {
        StandingViewOrigin(ps, out);
        return;
    }
    game_entity_t *vehicle = &level.gentities[number];
    const VehicleDef *def = VehicleDefOf(vehicle);
    if (ps->vehiclePos == DRIVER_SEAT && def && def->thirdPersonDriver)
        DriverCameraOrigin(ps, vehicle, def, out);
    else
        SeatViewOrigin(ps, vehicle, out);
}

} // namespace

// ignoreLinkTag passes over the weapon view link and a steered missile, and over a vehicle under
// EF2_REMOTE_CONTROL, which leads to the player's own eye. A turret or an ordinary vehicle still
// decides the view.
void G_GetPlayerViewOrigin(const player_state_t *ps, vec3_t out, bool ignoreLinkTag)
{
    ASSERT(ps);
    if (ps->deltaTime) {
        BG_GetPlayerEyePosition(ps, out, level.time);
        return;
    }
    if ((ps->linkFlags & LINK_WEAPON_VIEW) && !ignoreLinkTag) {
        game_entity_t *parent = InUseEntity(ps->viewlocked_entNum);
        if (!TagPlayerOrigin(parent, out)) {
            // Com_Error does not come back from a drop, so the parent's model has to be dumped
            // first.
            SV_DObjDumpInfo(parent);
            Com_Error(ERR_DROP, "\x15G_GetPlayerViewOrigin(): Couldn't find \"tag_player\" on player's view-link "
                                "parent.\n");
        }
        return;
    }
    if (ps->eFlags & EF_TURRET) {
        ASSERT(ps->viewlocked);
        game_entity_t *turret = InUseEntity(ps->viewlocked_entNum);
        if (!TagPlayerOrigin(turret, out)) {
            StandingViewOrigin(ps, out);
            Com_Error(ERR_DROP, "\x15G_GetPlayerViewOrigin: Couldn't find [tag_player] on %s\n", "turret");
        }
        return;
    }
    if ((ps->eFlags & EF_VEHICLE) && !(ignoreLinkTag && (ps->eFlags2 & EF2_REMOTE_CONTROL))) {
        VehicleViewOrigin(ps, out);
        return;
    }
    if (!ignoreLinkTag && G_IsClientControlledMissile(ps)) {
        Vec3Copy(InUseEntity(ps->viewlocked_entNum)->r.currentOrigin, out);
        return;
    }
    BG_GetPlayerEyePosition(ps, out, level.time);
}

void G_GetPlayerEyeOrigin(const player_state_t *ps, vec3_t out)
{
    G_GetPlayerViewOrigin(ps, out, false);
}

void G_GetPlayerViewOriginIgnoringLink(const player_state_t *ps, vec3_t out)
{
    G_GetPlayerViewOrigin(ps, out, true);
}

// A player steering a missile looks and aims along the missile.
static bool SteeredMissileAxes(const player_state_t *ps, vec3_t forward, vec3_t right, vec3_t up)
{
    if (!G_IsClientControlledMissile(ps))
        return false;
    AnglesToVectors(InUseEntity(ps->viewlocked_entNum)->r.currentAngles, forward, right, up);
    return true;
}

void G_GetPlayerViewDirection(const game_entity_t *ent, vec3_t forward, vec3_t right, vec3_t up)
{
    ASSERT(ent->client);
    const player_state_t *ps = &ent->client->ps;
    if (!SteeredMissileAxes(ps, forward, right, up))
        BG_GetPlayerViewDirection(ps, forward, right, up);
}

void G_GetPlayerGunDirection(const game_entity_t *ent, vec3_t forward, vec3_t right, vec3_t up)
{
    ASSERT(ent->client);
    if (SteeredMissileAxes(&ent->client->ps, forward, right, up))
        return;
    // Pitch and yaw come from the aim angles and roll from the view, so the gun may point
    // elsewhere than G_GetPlayerViewDirection says.
    const vec3_t angles = {ent->client->aimAngles[0], ent->client->aimAngles[1], ent->client->ps.viewangles[2]};
    AnglesToVectors(angles, forward, right, up);
}

bool G_IsBulletMeansOfDeath(int meansOfDeath)
{
    ASSERT(meansOfDeath >= 0 && meansOfDeath < MOD_NUM);
    return meansOfDeath == MOD_PISTOL_BULLET || meansOfDeath == MOD_RIFLE_BULLET || meansOfDeath == MOD_HEAD_SHOT;
}

int G_GetWeaponClipCount(int weaponIndex)
{
    return BG_GetClipSize(BG_MakeWeapon(weaponIndex));
}

int G_GetWeaponMaxAmmoCount(int weaponIndex)
{
    return BG_GetMaxAmmo(BG_MakeWeapon(weaponIndex));
}

void G_SetHeldWeaponDualMagFlag(player_state_t *ps, Weapon weapon, bool value)
{
    if (PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, weapon))
        held->dualMagSide = value && BG_WeaponHasDualMag(weapon) ? 1 : 0;
}

void G_SetEverHadWeapon(player_state_t *ps, Weapon weapon, bool value)
{
    if (PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, weapon))
        held->raisedBefore = value ? 1 : 0;
}

void G_SetEverHadWeaponAll(player_state_t *ps, bool value)
{
    for (PlayerHeldWeapon &held : ps->heldWeapons) {
        // Slots with weapon index 0 are empty and keep their flag.
        if (BG_GetWeaponIndex(held.weapon))
            held.raisedBefore = value ? 1 : 0;
    }
}

void BG_SetPerk(uint32_t *perks, int perkIndex)
{
    ASSERT(perkIndex >= 0 && perkIndex < PERK_COUNT);
    // The high bits of the index pick the 32-bit word and the low five the bit: index 37 is bit 5
    // of word 1.
    perks[perkIndex >> 5] |= 1u << (perkIndex & 31);
}

void BG_UnsetPerk(uint32_t *perks, int perkIndex)
{
    ASSERT(perkIndex >= 0 && perkIndex < PERK_COUNT);
    perks[perkIndex >> 5] &= ~(1u << (perkIndex & 31));
}

float Vec3DirectionAndDistance(const vec3_t a, const vec3_t b, vec3_t out)
{
    Vec3Sub(a, b, out);
    const float d = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    // A length is never negative, so this holds just for d = 0, where dividing by 1 leaves out at
    // zero. A difference of (3, 4, 0) returns 5 with out (0.6, 0.8, 0).
    const float divisor = -d >= 0.0f ? 1.0f : d;
    Vec3Scale(out, 1.0f / divisor, out);
    return d;
}
