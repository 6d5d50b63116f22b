#pragma once
// What a shot shows: muzzle flashes, ejected brass, the firing markers of the entity and the
// vehicle-seat events of the local player, and the bones weapons turn: the stacked-fire counter,
// and the view model's pose.
#include <cstdint>

#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_value.h"
#include "universal/q_shared.h"

struct CgameGlobals;
struct DObj;
struct FxEffectDef;
struct centity_t;

// Firing markers of a client entity's flags, consumed by the weapon drawing.
enum : uint32_t {
    CENT_FLAG_FIRED_RIGHT = 0x4,
    CENT_FLAG_FIRED_LEFT = 0x8,
    CENT_FLAG_LAST_SHOT = 0x10,
    CENT_FLAG_BRASS_RIGHT = 0x20,
    CENT_FLAG_BRASS_LEFT = 0x40,
};

void CG_PlayWeaponTagEffect(int localClientNum, int handle, const FxEffectDef *effect, const char *tag,
                            const vec3_t offset, const vec3_t angles);
void CG_PlayMuzzleFlash(int localClientNum, int handle, Weapon weapon, bool viewModel, const char *tag);
void CG_PlayBarrelCooldownEffect(int localClientNum, int handle, Weapon weapon, const char *tag);
void CG_EjectWeaponBrass(int localClientNum, const centity_t *cent, Weapon weapon, const char *tag, bool dualWield,
                         bool lastShot);
const char *CG_GetBrassTagForEvent(int event);
bool CG_IsOwnVehicleWeaponEvent(const centity_t *cent, const player_state_t *ps, int event);
void CG_MarkEntityFiring(centity_t *cent, bool notBoltAction, bool leftHand, bool lastShot);
// (a - floor a) + floor a mod floor b, the remainder with the sign of a; b at least 1.
float CG_WrapAngle(float a, float b);
// The stacked-fire counter's pitch for the rounds in the clip, eased over 500 ms after each change;
// set on "j_counter" when the model has it. Returns the angle.
float CG_UpdateStackedFireCounter(int localClientNum, DObj *obj, const uint32_t *partBits, Weapon weapon,
                                  int clipAmmo);
bool CG_IsDrawnThirdPerson(const CgameGlobals *cgameGlob, const centity_t *cent, bool force);
// The world origin and forward axis of a weapon tag on the view model or the entity's model; the
// entity's own position and angles when the model or the tag is missing.
void CG_GetWeaponTagOrientation(int localClientNum, const centity_t *cent, const char *tag, bool viewModel,
                                vec3_t origin, vec3_t forward);
// The world position of "tag_flash" on the first-person snapshot player's model; false otherwise.
bool CG_GetPlayerFlashTagOrigin(int localClientNum, const CgameGlobals *cgameGlob, const centity_t *cent,
                                vec3_t origin);
// The axis of the weapon developer drawings: lines of length 5 along the rows in red, green and
// blue, and two red lines joining their ends.
void CG_DrawWeaponTagAxis(const vec3_t origin, const vec3_t axis[3]);
// Developer drawing (fx_draw_weapon_tags): axes at the weapon's brass and flash tags.
void CG_DrawWeaponTags(int localClientNum, const centity_t *cent, Weapon weapon, bool viewModel);
// The view model's pose: its cached skeleton dropped under its lock, the pose taken from the
// view-weapon matrix.
void CG_UpdateViewModelPose(int localClientNum, DObj *obj);
