#pragma once
// The weapon side of vehicles and heavy weapons: where a rider's eye is and where he aims, what a
// vehicle's shot does (the script notify, the nitrous jolt, the fire stamp the body bounce reads),
// the fire rumble and rocket markers of a shot, the barrel and dial bones of Minigun and Jetgun
// weapons, and the developer display of a player's attach tags.
#include <cstdint>

#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_value.h"
#include "cgame/cg_camera_vehicle.h"
#include "universal/q_shared.h"

struct DObj;
struct centity_t;

// The eye of a player view-locked to a vehicle: at the vehicle's "tag_player", or where the
// vehicle's camera stands when its definition has a camera mode. False when the locked entity is
// not a snapshot entity (or none). A vehicle model without "tag_player" is a drop error.
bool CG_GetVehicleViewOrigin(int localClientNum, const player_state_t *ps, vec3_t origin);
bool CG_GetVehicleTagPlayerViewOrigin(int localClientNum, const player_state_t *ps, vec3_t origin);
bool CG_GetVehicleCameraViewOrigin(int localClientNum, const player_state_t *ps, vec3_t origin);
// Where the player aims: his view, or in a vehicle whose guns he fires the barrel of his seat, or
// for the driver of a vehicle whose gun does not follow the view, the vehicle's heading pitched by
// his view. Any output may be null.
void CG_GetPlayerAimVectors(int localClientNum, const player_state_t *ps, vec3_t angles, vec3_t forward,
                            vec3_t right, vec3_t up);

// A vehicle's weapon event: "weapon_fired" to its script object, the jolt of the primary local
// client's shot, and the fire time of turret, scripted and barrel shots.
void CG_VehicleWeaponFired(int localClientNum, centity_t *cent, const player_state_t *ps, int event,
                           const char *tag);
// A tank's shot pushes its physics vehicle back at the tag.
void CG_ApplyVehicleJolt(int localClientNum, const centity_t *cent, const char *tag);
void CG_VehicleJolt(const centity_t *cent, const vec3_t point, const vec3_t axis[3]);

// The weapon's fire rumble for the local shooter, when forced, or for the turret the local player
// is locked to.
void CG_PlayFireRumble(const centity_t *ent, int localClientNum, Weapon weapon, bool isLocalShooter, bool force);
// A rocket launcher's shot marks its player's client info.
void CG_MarkRocketFired(const centity_t *cent, int localClientNum);

// The barrel bone of a Minigun at the shooter's barrel angle; returns the angle set (0 for
// another fire type). obj and partBits may be null.
float CG_UpdateMinigunBarrel(int localClientNum, DObj *obj, const uint32_t *partBits, Weapon weapon, int clientNum);
// A Jetgun's barrel and its two dials: the left one shows the held weapon's gauge (ps may be
// null: no gauge), the right one the spin. Returns false for another fire type.
struct CgJetgunAngles {
    float barrel;
    float dialLeft;
    float dialRight;
};
bool CG_UpdateJetgunBones(int localClientNum, DObj *obj, const uint32_t *partBits, const player_state_t *ps,
                          Weapon weapon, int clientNum, CgJetgunAngles *out);
// The view model's barrel and dials for the local player's weapon.
void CG_UpdateViewModelSpinBones(int localClientNum, DObj *obj, const uint32_t *partBits);

// Developer drawing (cg_drawAnimAttachTags): axes and spheres at a player's weapon attach tags
// and a sphere at its eye, in the colours of this table (the debug column lists them).
struct CgAnimAttachTag {
    const char *name;
    float color[4];
};
inline constexpr CgAnimAttachTag kAnimAttachTags[] = {
    {"tag_weapon_left", {0.9f, 0.2f, 0.2f, 1.0f}},  {"tag_weapon_right", {0.2f, 0.2f, 0.9f, 1.0f}},
    {"tag_inhand", {0.2f, 0.9f, 0.2f, 1.0f}},       {"tag_stowed_back", {0.9f, 0.2f, 0.9f, 1.0f}},
    {"tag_weapon_chest", {0.2f, 0.9f, 0.9f, 1.0f}},
};
inline constexpr float CG_ANIM_ATTACH_EYE_COLOR[4] = {0.9f, 0.9f, 0.2f, 1.0f};
void CG_DrawAnimAttachTags(int localClientNum, int entity, const centity_t *cent, int flags);
