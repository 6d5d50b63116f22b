/*
 * Chooses the weapon that an alternate-mode toggle should switch to and answers menu questions
 * about aiming and target lock. A small state per local client remembers, for each held-weapon
 * slot, the weapon to return to from an alternate mode. CG_GetAltWeaponToggleTarget tries the
 * selected weapon's direct counterpart first, then searches the held primaries for one that has an
 * alternate mode. Weapon{0} means there is nothing to switch to. These functions only name a
 * target; they change neither the selection nor the remembered weapons.
 */
#include "cgame/cg_weapon_select_alt.h"

#include <cstring>

#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapon_queries.h"
#include "demo/demo.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"

namespace {

cg_weapon_select_t s_weaponSelect[MAX_LOCAL_CLIENTS];

constexpr uint32_t kOtherFlagsAltModeLocked = 1u << 1;
constexpr int kPmFlagsNoAltToggle = 4;
constexpr int kWeapLockOn = 1;
constexpr int kWeapLockSolid = 2;
constexpr int kWeapLockTop = 4;
constexpr int kWeapLockDirect = 8;

bool SameWeapon(Weapon a, Weapon b)
{
    // Compares the whole value, which is stricter than comparing weapon indexes.
    return a.weaponData == b.weaponData;
}

bool IsAltMode(Weapon weapon)
{
    return BG_GetWeaponInventoryType(weapon) == WEAPINVENTORY_ALTMODE;
}

// The empty slot is tested first, so the later property and definition lookups run on a real
// weapon. Carried killstreak weapons are skipped even when they meet the other conditions.
bool SkipHeldWeapon(const player_state_t *ps, Weapon weapon, int inventoryType, bool needAmmo, bool needAltWeapon)
{
    if (!BG_GetWeaponIndex(weapon))
        return true;
    if (BG_GetWeaponInventoryType(weapon) != inventoryType)
        return true;
    if (needAmmo && !BG_GetTotalAmmo(ps, weapon))
        return true;
    if (needAltWeapon && !BG_GetWeaponIndex(BG_GetAltWeapon(weapon)))
        return true;
    return BG_GetWeaponDef(weapon)->isCarriedKillstreakWeapon != 0;
}

// The predicted player state of local client 0, the only one the menus ask about.
const player_state_t *MenuPlayerState(int localClientNum)
{
    ASSERT(localClientNum == 0);
    return CG_GetPredictedPlayerState(localClientNum);
}

} // namespace

// Null for a client number out of range or a client without globals, so callers must check. The
// pointer leads to the live state, and writes through it last until the state is cleared.
cg_weapon_select_t *CG_GetWeaponSelectState(int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS || !CG_GetLocalClientGlobals(localClientNum))
        return nullptr;
    return &s_weaponSelect[localClientNum];
}

void CG_ClearWeaponSelectState()
{
    std::memset(s_weaponSelect, 0, sizeof(s_weaponSelect));
}

// Walks the held slots in a circle from the current weapon's slot and returns the first that fits.
// The starting slot is where the walk ends and is not tested itself, so a lone weapon finds no
// successor.
Weapon CG_FindNextHeldWeapon(const player_state_t *ps, int inventoryType, Weapon current, bool forward,
                             bool needAmmo, bool needAltWeapon)
{
    ASSERT(ps);
    if (BG_GetNumWeapons() <= 1)
        return Weapon{0};
    int start = BG_GetHeldWeaponSlot(ps, current);
    if (start < 0)
        start = 0;
    // Stepping back is done by adding one less than the slot count, which keeps the remainder from
    // going negative: with 15 slots, slot 0 leads to (0 + 14) % 15 = 14.
    const int step = forward ? 1 : MAX_HELD_WEAPONS - 1;
    for (int slot = (start + step) % MAX_HELD_WEAPONS; slot != start; slot = (slot + step) % MAX_HELD_WEAPONS) {
        const Weapon weapon = ps->heldWeapons[slot].weapon;
        if (!SkipHeldWeapon(ps, weapon, inventoryType, needAmmo, needAltWeapon))
            return weapon;
    }
    return Weapon{0};
}

Weapon CG_GetAltModeReturnWeapon(const CgameGlobals *cgameGlob, const player_state_t *ps, Weapon altWeapon)
{
    const int slot = BG_GetHeldWeaponSlot(ps, altWeapon);
    if (slot < 0) {
        // The player state comes from the server: a weapon it does not hold is reported, not asserted.
        char name[1024];
        BG_GetWeaponName(altWeapon, name, sizeof(name));
        Com_PrintWarning(CON_CHANNEL_CLIENT,
                         "Not holding alt weapon %s, but trying to get the primary weapon to switch back to.\n", name);
        return Weapon{0};
    }
    const cg_weapon_select_t *select = CG_GetWeaponSelectState(cgameGlob->localClientNum);
    if (!select)
        return Weapon{0};
    const Weapon remembered = select->altReturnWeapon[slot];
    // A weapon that is not itself an alternate mode accepts the remembered weapon only if it is
    // its own counterpart; an entry left by another weapon in that slot is refused.
    if (!IsAltMode(altWeapon) && !SameWeapon(remembered, BG_GetAltWeapon(altWeapon)))
        return Weapon{0};
    return remembered;
}

Weapon CG_GetAltModeSwitchTarget(const CgameGlobals *cgameGlob, const player_state_t *ps, Weapon weapon)
{
    if (!IsAltMode(weapon))
        return BG_GetAltWeapon(weapon);
    // Demos, a locked alternate mode and a killcam with a time offset use the weapon stored in the
    // player state instead of this client's own memory.
    if (Demo_IsPlaying())
        return ps->lastWeaponAltModeSwitch;
    if ((ps->otherFlags & kOtherFlagsAltModeLocked) || (cgameGlob->inKillCam && ps->deltaTime))
        return ps->lastWeaponAltModeSwitch;
    const Weapon back = CG_GetAltModeReturnWeapon(cgameGlob, ps, weapon);
    // The memory decides if it has an answer. The player state's last switch is used only when its
    // alternate mode has the same index as this weapon; otherwise the empty answer stands.
    if (BG_GetWeaponIndex(back) ||
        BG_GetWeaponIndex(weapon) != BG_GetWeaponIndex(BG_GetAltWeapon(ps->lastWeaponAltModeSwitch)))
        return back;
    return ps->lastWeaponAltModeSwitch;
}

// Returns the weapon to switch to. primaryOut is written only when another primary had to be
// found, so the caller must set it beforehand to tell the cases apart; null is accepted.
Weapon CG_GetAltWeaponToggleTarget(int, const CgameGlobals *cgameGlob, Weapon *primaryOut)
{
    ASSERT((cgameGlob));
    const player_state_t *ps = &cgameGlob->predictedPlayerState;
    const cg_weapon_select_t *select = CG_GetWeaponSelectState(cgameGlob->localClientNum);
    if (!select)
        return Weapon{0};
    const Weapon selected = cgameGlob->weaponSelect;
    // Alternate modes that exist only at full ADS.
    if (BG_WeaponAltIsAdsOnly(selected) && ps->fWeaponPosFrac != 1.0f)
        return Weapon{0};
    const Weapon direct =
        IsAltMode(selected) ? CG_GetAltModeSwitchTarget(cgameGlob, ps, selected) : BG_GetAltWeapon(selected);
    if (BG_GetWeaponIndex(direct))
        return direct;
    // Primaries with ammunition are preferred; the second pass also takes an empty one. Both
    // passes require an alternate mode, so the lookup at the end has a result.
    Weapon next = CG_FindNextHeldWeapon(ps, WEAPINVENTORY_PRIMARY, selected, true, true, true);
    if (!BG_GetWeaponIndex(next))
        next = CG_FindNextHeldWeapon(ps, WEAPINVENTORY_PRIMARY, selected, true, false, true);
    if (!BG_GetWeaponIndex(next) || BG_WeaponAltDisablesSwitching(next))
        return Weapon{0};
    if (primaryOut)
        *primaryOut = next;
    return BG_GetAltWeapon(next);
}

bool CG_CanToggleAltWeapon(const player_state_t *ps)
{
    // Raising, dropping or switching modes (2..5), melee and off-hand states (19..29).
    if ((ps->weaponstate >= 2 && ps->weaponstate <= 5) || (ps->weaponstate >= 19 && ps->weaponstate <= 29))
        return false;
    if (BG_GetWeaponFireType(ps->weapon) == FIRETYPE_CHARGESHOT)
        return false;
    return !(ps->pm_flags & kPmFlagsNoAltToggle);
}

bool CG_IsAdsJavelin(int localClientNum)
{
    const player_state_t *ps = MenuPlayerState(localClientNum);
    if (!ps)
        return false;
    const Weapon weapon = CG_GetPlayerViewWeapon(ps, localClientNum);
    // The index is tested before the definition is read, and the exact 1.0 means fully aimed, not
    // merely on the way there.
    return BG_GetWeaponIndex(weapon) && ps->fWeaponPosFrac == 1.0f &&
           BG_GetWeaponDef(weapon)->adsOverlayInterface == 1;
}

bool CG_WeapLockBlink(int localClientNum, float rate)
{
    const player_state_t *ps = MenuPlayerState(localClientNum);
    if (!ps)
        return false;
    // A solid lock stays lit and takes precedence over the blinking one.
    if (ps->weapLockFlags & kWeapLockSolid)
        return true;
    if (!(ps->weapLockFlags & kWeapLockOn))
        return false;
    // The rate comes from menu text: anything that is not a positive number of hertz keeps it on.
    if (!(rate > 0.0f))
        return true;
    const float periodF = 1000.0f / rate;
    // The light changes state after each period: at rate 2 that is 500 ms, so time 1200 gives 2
    // (off) and 1700 gives 3 (on). The minimum of 1 prevents a division by zero for rates above
    // 1000.
    const int period = periodF >= 1.0f ? static_cast<int>(periodF) : 1;
    return (CG_GetLocalClientTime(localClientNum) / period) & 1;
}

bool CG_WeapAttackTop(int localClientNum)
{
    const player_state_t *ps = MenuPlayerState(localClientNum);
    // A missing player state reads as no lock, so menus can ask before the client has one.
    return ps && (ps->weapLockFlags & kWeapLockTop);
}

bool CG_WeapAttackDirect(int localClientNum)
{
    const player_state_t *ps = MenuPlayerState(localClientNum);
    return ps && (ps->weapLockFlags & kWeapLockDirect);
}
