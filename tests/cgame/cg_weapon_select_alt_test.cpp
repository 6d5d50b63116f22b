// Alternate weapon modes: the next held weapon of a kind in held-slot order, the toggle's target
// and when it may run, and the weapon-lock state the menus read.
#include <gtest/gtest.h>

#include <cmath>

#include "../cgame_mp/hud_fixture.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_weapon_select_alt.h"

namespace {

// Five linked weapon definitions are registered, put into the held slots of the predicted player
// state and passed to the queries about alternate modes. The rifle, the sniper and the killstreak
// weapon all point to the launcher as their alternate mode, and the pistol has none, so each rule
// for passing over a weapon can be told from the others. The toggle target starts from the
// selected weapon in Cg().weaponSelect, while the permission and Javelin checks go by the weapon
// in the player state, so a test has to set the one its query reads. Changes to slots and
// definitions last until the test ends, and later steps build on them.
class CgWeaponSelectAltTest : public HudTest {
protected:
    // The values serve as positions in the name, variant and definition arrays and as offsets from
    // m_first, so kNames has to keep the same order.
    enum { kRifle, kLauncher, kPistol, kKillstreak, kSniper, kWeapons };
    void SetUp() override
    {
        HudTest::SetUp();
        BG_RegisterDvars();
        m_first = BG_GetNumWeapons();
        for (int i = 0; i < kWeapons; ++i) {
            m_variants[i].szInternalName = kNames[i];
            m_variants[i].weapDef = &m_defs[i];
            ASSERT_EQ(m_first + i, BG_RegisterWeaponVariantDef(&m_variants[i]));
        }
        // The rifle's alternate mode is the launcher; the sniper's exists only at full ADS.
        m_variants[kRifle].altWeaponIndex = m_first + kLauncher;
        m_variants[kSniper].altWeaponIndex = m_first + kLauncher;
        m_defs[kSniper].altWeaponAdsOnly = 1;
        // Only the launcher gets an inventory type. The others stay zeroed, and the slot search
        // finds the rifle, the pistol and the sniper as primaries.
        m_defs[kLauncher].inventoryType = WEAPINVENTORY_ALTMODE;
        m_defs[kKillstreak].isCarriedKillstreakWeapon = 1;
        // The killstreak weapon does have an alternate mode, so a search that needs one can pass
        // it over only because it is a carried killstreak.
        m_variants[kKillstreak].altWeaponIndex = m_first + kLauncher;
        Ps() = player_state_t{};
        Ps().viewlocked_entNum = 1023;
    }
    void TearDown() override
    {
        // The table points at members of this object, so its slots are emptied before the object
        // goes away and before the count shrinks.
        for (int index = m_first; index < BG_GetNumWeapons(); ++index)
            bg_weaponVariantDefs[index] = nullptr;
        bg_lastParsedWeaponIndex = m_first - 1;
        HudTest::TearDown();
    }
    player_state_t &Ps() { return Cg().predictedPlayerState; }
    Weapon W(int i) const { return BG_MakeWeapon(m_first + i); }
    void Hold(int slot, int i) { Ps().heldWeapons[slot].weapon = W(i); }

    static constexpr const char *kNames[kWeapons] = {"alt_rifle_mp", "alt_gl_mp", "alt_pistol_mp", "alt_ks_mp",
                                                      "alt_sniper_mp"};
    int m_first = 0;
    WeaponVariantDef m_variants[kWeapons]{};
    WeaponDef m_defs[kWeapons]{};
};

TEST_F(CgWeaponSelectAltTest, NextHeldWeaponStepsThroughTheSlotsAndWraps)
{
    Hold(0, kRifle);
    Hold(3, kPistol);
    Hold(14, kSniper);
    Hold(7, kLauncher);
    Hold(9, kKillstreak);
    struct Case {
        int current;
        bool forward;
        bool needAlt;
        int expected; // -1: none
        const char *why;
    };
    // In the fourth case the search starts after slot 3, passes slots 7 and 9 and takes the sniper
    // in slot 14, which has an alternate mode. In the last it wraps and stops at the rifle in slot
    // 0, ahead of the pistol, which has none.
    const Case cases[] = {
        {kRifle, false, false, kSniper, "backward from slot 0 wraps to slot 14"},
        {kRifle, true, false, kPistol, "forward from slot 0 meets slot 3 first"},
        {kSniper, true, false, kRifle, "forward from slot 14 wraps to slot 0"},
        {kPistol, true, true, kSniper, "the altmode in slot 7 and the killstreak in slot 9 are passed over"},
        {kSniper, true, true, kRifle, "wrapping past the empty slots to slot 0"},
    };
    for (const Case &c : cases) {
        const Weapon found = CG_FindNextHeldWeapon(&Ps(), WEAPINVENTORY_PRIMARY, W(c.current), c.forward, false,
                                                   c.needAlt);
        EXPECT_EQ(c.expected < 0 ? 0u : W(c.expected).weaponData, found.weaponData) << c.why;
    }
    // Slots 7 and 9 stay filled, so the 0 also shows that the launcher and the killstreak weapon
    // are passed over when no alternate mode is asked for.
    Ps().heldWeapons[3].weapon = Weapon{0};
    Ps().heldWeapons[14].weapon = Weapon{0};
    EXPECT_EQ(0u, CG_FindNextHeldWeapon(&Ps(), WEAPINVENTORY_PRIMARY, W(kRifle), true, false, false).weaponData)
        << "the only primary is the current one";
    EXPECT_EQ(W(kLauncher).weaponData,
              CG_FindNextHeldWeapon(&Ps(), WEAPINVENTORY_ALTMODE, Weapon{0}, true, false, false).weaponData)
        << "no current weapon starts at slot 0";
}

TEST_F(CgWeaponSelectAltTest, ToggleTargetsTheAlternateModeAndAnAdsOnlyModeWaitsForFullAds)
{
    Hold(0, kRifle);
    Hold(1, kLauncher);
    Hold(2, kSniper);
    cg_weapon_select_t *select = CG_GetWeaponSelectState(0);
    ASSERT_NE(nullptr, select);
    Cg().weaponSelect = W(kRifle);
    EXPECT_EQ(W(kLauncher).weaponData, CG_GetAltWeaponToggleTarget(0, &Cg(), nullptr).weaponData);

    Cg().weaponSelect = W(kSniper);
    // 0.99 is the edge case: nearly full ADS must still give no target, and only 1.0 below opens
    // the mode.
    for (const float frac : {0.0f, 0.5f, 0.99f})
        EXPECT_EQ(0u, CG_GetAltWeaponToggleTarget(0, &Cg(), nullptr).weaponData) << "ADS " << frac;
    Ps().fWeaponPosFrac = 1.0f;
    EXPECT_EQ(W(kLauncher).weaponData, CG_GetAltWeaponToggleTarget(0, &Cg(), nullptr).weaponData);

    // In the alternate mode the toggle leads back to the primary the slot remembers.
    Cg().weaponSelect = W(kLauncher);
    Ps().lastWeaponAltModeSwitch = W(kRifle);
    // Index 1 is the held slot the launcher was put in above, not the weapon's number.
    select->altReturnWeapon[1] = W(kRifle);
    EXPECT_EQ(W(kRifle).weaponData, CG_GetAltWeaponToggleTarget(0, &Cg(), nullptr).weaponData);

    // A pistol without a mode of its own toggles into the next primary's alternate mode.
    Ps().fWeaponPosFrac = 0.0f;
    Hold(3, kPistol);
    Cg().weaponSelect = W(kPistol);
    Weapon primary{};
    EXPECT_EQ(W(kLauncher).weaponData, CG_GetAltWeaponToggleTarget(0, &Cg(), &primary).weaponData);
    EXPECT_EQ(W(kRifle).weaponData, primary.weaponData);
}

TEST_F(CgWeaponSelectAltTest, ToggleIsRefusedWhileSwitchingMeleeOrChargingAndByTheMovementFlag)
{
    Ps().weapon = W(kRifle);
    struct Case {
        int weaponState;
        int pmFlags;
        bool chargeShot;
        bool allowed;
    };
    // Each refused case has a single cause: the weapon state, flag 4 or the charge shot. Flag 2 is
    // allowed, so it is not enough for the flags to be nonzero, and states 29 and 30 mark an edge
    // between refused and allowed.
    const Case cases[] = {
        {0, 0, false, true},  {1, 0, false, true},  {2, 0, false, false}, {5, 0, false, false},
        {6, 0, false, true},  {19, 0, false, false}, {29, 0, false, false}, {30, 0, false, true},
        {0, 4, false, false}, {0, 2, false, true},  {0, 0, true, false},
    };
    for (const Case &c : cases) {
        Ps().weaponstate = c.weaponState;
        Ps().pm_flags = c.pmFlags;
        // Written in both directions, because the definition would otherwise carry a charge shot
        // over into the next case.
        m_defs[kRifle].fireType = c.chargeShot ? FIRETYPE_CHARGESHOT : 0;
        EXPECT_EQ(c.allowed, CG_CanToggleAltWeapon(&Ps())) << "state " << c.weaponState << " flags " << c.pmFlags;
    }
}

TEST_F(CgWeaponSelectAltTest, LockBlinkAlternatesAtTheRateAndTheLockBitsAnswer)
{
    // Bit 1 is the lock that blinks; bit 2, set further down, is the solid one.
    Ps().weapLockFlags = 1;
    struct Case {
        int time;
        bool on;
    };
    // Rate 2: a 500 ms period, on while time / 500 is odd.
    for (const Case c : {Case{0, false}, Case{499, false}, Case{500, true}, Case{999, true}, Case{1000, false},
                         Case{1500, true}}) {
        // At 999 ms, 999 / 500 is 1, odd and on; at 1000 ms it is 2, even and off.
        Cg().time = c.time;
        EXPECT_EQ(c.on, CG_WeapLockBlink(0, 2.0f)) << c.time;
    }
    // At time 0 a blinking lock is in its off half, so a true answer below must come from a rate
    // that does not blink.
    Cg().time = 0;
    EXPECT_TRUE(CG_WeapLockBlink(0, 0.0f)) << "rate 0 stays on";
    EXPECT_TRUE(CG_WeapLockBlink(0, -3.0f));
    EXPECT_TRUE(CG_WeapLockBlink(0, std::nanf(""))) << "a rate that is no number from a menu stays on";
    // 1000 / 1e30 comes to zero whole milliseconds, which could not be divided by. Counted as 1
    // ms, time 0 gives 0 / 1 = 0, which is even and so off.
    EXPECT_FALSE(CG_WeapLockBlink(0, 1e30f)) << "a tiny period counts as one millisecond";
    // Rate 0 was on a moment ago; without a lock bit the rate no longer matters.
    Ps().weapLockFlags = 0;
    EXPECT_FALSE(CG_WeapLockBlink(0, 0.0f)) << "nothing locked";
    Ps().weapLockFlags = 2;
    EXPECT_TRUE(CG_WeapLockBlink(0, 2.0f)) << "a solid lock does not blink";
    EXPECT_FALSE(CG_WeapAttackTop(0));
    // Both bits are set together, so these two checks show that each query answers, but not which
    // bit belongs to which.
    Ps().weapLockFlags = 4 | 8;
    EXPECT_TRUE(CG_WeapAttackTop(0));
    EXPECT_TRUE(CG_WeapAttackDirect(0));
}

TEST_F(CgWeaponSelectAltTest, JavelinNeedsFullAdsAndTheOverlayInterface)
{
    Ps().weapon = W(kLauncher);
    m_defs[kLauncher].adsOverlayInterface = 1;
    Ps().fWeaponPosFrac = 0.9f;
    EXPECT_FALSE(CG_IsAdsJavelin(0));
    Ps().fWeaponPosFrac = 1.0f;
    EXPECT_TRUE(CG_IsAdsJavelin(0));
    // ADS stays at 1.0, so the refusal comes from the interface number alone: 2 is not accepted in
    // place of 1.
    m_defs[kLauncher].adsOverlayInterface = 2;
    EXPECT_FALSE(CG_IsAdsJavelin(0));
}

} // namespace
