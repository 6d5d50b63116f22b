#pragma once
// The small rules both sides answer alike: whether a player touches an item and may take it (or a
// live grenade to throw back), room for a weapon's ammunition, the one-byte shield-hit code, the
// delta-range test of positions and a few forwarding helpers. The HUD element fades are
// bg_hudelem's.
#include <cstdint>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"

struct WeaponDef;
struct XAnim_s;
struct clientinfo_t;

enum : int {
    SHIELD_SEGCOUNT_Y = 16,
    SHIELD_SEGCOUNT_Z = 8,
};

// The scavenger perk from the player's perks or the weapon in view.
bool BG_PlayerHasScavengerPerk(const player_state_t *ps);
// In last stand only grenades; a flash or smoke grenade only into its secondary off-hand class.
bool BG_CanTakeOffhandClass(const WeaponDef *weapDef, const player_state_t *ps);
bool BG_PlayerHasRoomForAmmo(const player_state_t *ps, Weapon weapon);
// touched 1: the player walks over the item; 0: the player only looks at it.
bool BG_CanPickUpWeapon(const player_state_t *ps, const entity_state_t *item, int touched, Weapon weapon);
bool BG_CanItemBeGrabbed(const entity_state_t *item, const player_state_t *ps, int touched);
// The player's origin within -36..36 of the item's position at atTime on x and y, -88..18 on z.
bool BG_PlayerTouchesItem(const player_state_t *ps, const entity_state_t *item, int atTime);
bool BG_CanTakeItemAmmo(const entity_state_t *item, const player_state_t *ps);

// Bit 0 the side, bits 1-3 the height segment, bits 4-7 the width segment.
uint8_t BG_EncodeShieldHit(const vec3_t localHitPos, bool sideFlag);
void BG_DecodeShieldHit(unsigned int code, vec3_t outPos, bool *outSideFlag);
void BG_SplitShieldHit(unsigned int code, int *outWidthSegment, int *outHeightSegment, bool *outSideFlag);

// Whether pos can be sent relative to ref: the whole parts of x and y within those of ref +- 2^15,
// of z within ref.z +- 2^16.
bool BG_IsWithinDeltaRange(const vec3_t pos, const vec3_t ref);
bool BG_IsWithinDeltaRange1(float value, float ref);

void BG_SetXAnimByName(XAnim_s *anims, unsigned int index, const char *name);
void BG_AssertServerOrMainThread();
// mode 1 the name, 2 the clan tag in brackets, 3 both; another mode gives "". The text is in the
// calling thread's va buffers.
const char *BG_FormatClientName(const clientinfo_t *ci, int mode);
int BG_GetGameWeaponIndexForName(const char *name);
