#pragma once
// Mantling: a standing player who presses jump facing a ledge marked for it climbs onto or over
// it along the root motion of one of seven climb animations chosen by the ledge height. The same
// detection finds weapon-mount spots, prone bipod spots and, in the zombies mode, hatches above.
#include <cstdint>

#include "universal/q_shared.h"

struct dvar_t;
struct pmove_t;
struct pml_t;
struct player_state_t;
struct XAnim_s;

enum : int {
    MANTLE_UP_COUNT = 7,
    MANTLE_ANIM_COUNT = 11,
    // mantleState.flags.
    MANTLE_FLAG_OVER = 0x1,
    MANTLE_FLAG_ON = 0x2,
    MANTLE_FLAG_CROUCH = 0x4,
    MANTLE_FLAG_STAND = 0x8,
    MANTLE_FLAG_AVAILABLE = 0x10,
    MANTLE_FLAG_MOUNT = 0x20,
    MANTLE_FLAG_KEEP_WEAPON = 0x40,
    MANTLE_FLAG_MOUNT_AVAILABLE = 0x80,
    MANTLE_FLAG_DONE = 0x100,
    MANTLE_FLAG_MOUNTED = 0x200,
    MANTLE_FLAG_BIPOD = 0x400,
    MANTLE_FLAG_HATCH_READY = 0x800,
    MANTLE_FLAG_HATCH = 0x1000,
    MANTLE_FLAG_FAST = 0x2000,
    // Surface flags of mantle brushes.
    SURF_MANTLE_ON = 0x4000000,
    SURF_MANTLE_OVER = 0x8000000,
    SURF_MOUNT = 0x10000000,
    CONTENTS_MANTLE = 0x1000000,
};

struct MantleResults {
    vec3_t dir;
    vec3_t startPos;
    vec3_t ledgePos;
    vec3_t overPos;
    int32_t flags;
    int32_t entityNum;
};

extern const dvar_t *mantle_enable;
extern const dvar_t *mantle_debug;
extern const dvar_t *mantle_check_range;
extern const dvar_t *mantle_adjustment_tu;
extern const dvar_t *mantle_check_range_mp;
extern const dvar_t *mantle_check_radius;
extern const dvar_t *mantle_check_angle;
extern const dvar_t *mantle_check_glass_extra_range;
extern const dvar_t *mantle_view_yawcap;
extern const dvar_t *mantle_weapon_height;
extern const dvar_t *mantle_weapon_anim_height;
extern const dvar_t *vehicle_push_during_mantle;
extern const dvar_t *prone_bipod_enable;
extern const dvar_t *hatch_mantle_up;
extern const dvar_t *hatch_mantle_fwd;

void Mantle_RegisterDvars();
// Builds the climb animation list once; the list lives until Mantle_ClearAnims.
void Mantle_RegisterAnims(void *(*allocator)(int size));
// Forgets the list and hands it back (null when none), for the owner of its allocator to free.
XAnim_s *Mantle_ClearAnims();
// The climb animation list, null before registration.
const XAnim_s *Mantle_GetAnims();
void Mantle_Check(pmove_t *pm, pml_t *pml);
void Mantle_Move(pmove_t *pm, player_state_t *ps, pml_t *pml);
void Mantle_CapViewYaw(player_state_t *ps);
void Mantle_ClearHintFlags(player_state_t *ps);
bool Mantle_IsWeaponLowered(const player_state_t *ps);
bool Mantle_IsWeaponUsable(const player_state_t *ps);
bool Mantle_PlaysWeaponAnim(const player_state_t *ps);
int Mantle_GetDuration(const player_state_t *ps);
float Mantle_GetFraction(const player_state_t *ps);
bool Mantle_CanMountWeapon(const player_state_t *ps);
// The row of the transition table whose height is closest to the climb height.
int Mantle_FindTransition(float height);
