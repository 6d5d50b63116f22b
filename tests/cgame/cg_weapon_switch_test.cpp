// Weapon switching: cycling through the held primaries, action-slot presses and their spacing,
// and the prone refusal of a weapon that blocks prone.
#include <gtest/gtest.h>

#include "../cgame_mp/hud_fixture.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_weapon_select_alt.h"
#include "cgame/cg_view_queries.h"
#include "cgame/cg_weapon_switch.h"
#include "cgame_mp/cg_offhand_mp.h"
#include "client/client.h"
#include "support/client_harness.h"

namespace {

class CgWeaponSwitchTest : public HudTest {
protected:
    enum { kRifle, kSmg, kShotgun, kGrenade, kKillstreak, kMortar, kLauncher, kWeapons };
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
        m_defs[kGrenade].inventoryType = 1;
        m_defs[kKillstreak].isCarriedKillstreakWeapon = 1;
        m_defs[kMortar].blocksProne = 1;
        // The rifle's alternate mode is its grenade launcher.
        m_defs[kLauncher].inventoryType = WEAPINVENTORY_ALTMODE;
        m_variants[kRifle].altWeaponIndex = m_first + kLauncher;
        m_variants[kLauncher].altWeaponIndex = m_first + kRifle;
        CG_ClearWeaponSelectState();
        CG_ClearWeaponSwitchState();
        Ps() = player_state_t{};
        Snap().ps.otherFlags = 0x4;
        Cg().time = 10000;
        Cg().invalidCmdHintType = 0;
        Cg().invalidCmdHintTime = 0;
    }
    void TearDown() override
    {
        for (int index = m_first; index < BG_GetNumWeapons(); ++index)
            bg_weaponVariantDefs[index] = nullptr;
        bg_lastParsedWeaponIndex = m_first - 1;
        CG_ClearWeaponSelectState();
        CG_ClearWeaponSwitchState();
        HudTest::TearDown();
    }
    player_state_t &Ps() { return Cg().predictedPlayerState; }
    Weapon W(int i) const { return BG_MakeWeapon(m_first + i); }
    void Hold(int slot, int i) { Ps().heldWeapons[slot].weapon = W(i); }
    uint32_t Selected() { return Cg().weaponSelect.weaponData; }

    static constexpr const char *kNames[kWeapons] = {"sw_rifle_mp",      "sw_smg_mp",   "sw_shotgun_mp",
                                                      "sw_frag_mp",       "sw_ks_mp",    "sw_mortar_mp",
                                                      "sw_gl_mp"};
    int m_first = 0;
    WeaponVariantDef m_variants[kWeapons]{};
    WeaponDef m_defs[kWeapons]{};
};

TEST_F(CgWeaponSwitchTest, CyclingWalksTheHeldPrimariesInSlotOrderBothWays)
{
    Hold(2, kRifle);
    Hold(5, kSmg);
    Hold(9, kShotgun);
    // Neither an off-hand nor a carried killstreak is a stop of the cycle.
    Hold(7, kGrenade);
    Hold(12, kKillstreak);
    Ps().weapon = W(kSmg);
    CG_SelectWeapon(0, W(kSmg));
    ASSERT_EQ(W(kSmg).weaponData, Selected());

    CG_WeaponCycleCommand(0, true);
    EXPECT_EQ(W(kShotgun).weaponData, Selected()) << "forward from slot 5";
    CG_WeaponCycleCommand(0, true);
    EXPECT_EQ(W(kRifle).weaponData, Selected()) << "forward from slot 9 wraps to slot 2";
    CG_WeaponCycleCommand(0, false);
    EXPECT_EQ(W(kShotgun).weaponData, Selected()) << "backward from slot 2 wraps to slot 9";

    // While the server refuses switching (other-flags bit 2 clear) nothing cycles.
    Snap().ps.otherFlags = 0;
    CG_WeaponCycleCommand(0, true);
    EXPECT_EQ(W(kShotgun).weaponData, Selected());
}

TEST_F(CgWeaponSwitchTest, ActionSlotPressesWithin250MsOfAUseActOnce)
{
    Ps().actionSlotType[2] = 3;
    struct Case {
        int gap;
        int uses;
    };
    for (const Case &c : {Case{200, 1}, Case{249, 1}, Case{250, 2}, Case{400, 2}}) {
        CG_ClearWeaponSwitchState();
        int uses = 0;
        for (int press = 0; press < 2; ++press) {
            Cg().time = 20000 + press * c.gap;
            CG_ActionSlotDown(0, 2, 1.0f);
            uint32_t buttons[2];
            CG_TakeExtraButtons(0, buttons);
            if (buttons[0] & CG_EXTRA_BUTTON_NIGHT_VISION) {
                ++uses;
                EXPECT_EQ(CG_EXTRA_BUTTON_ACTION_SLOT_0 >> 2, buttons[1]) << "slot 2's press bit";
            }
            CG_TakeExtraButtons(0, buttons);
            EXPECT_EQ(0u, buttons[0] | buttons[1]) << "handed over once";
        }
        EXPECT_EQ(c.uses, uses) << c.gap << " ms apart";
    }
    // Every accepted press keeps the weapon info up from now, even one that does nothing.
    CG_ClearWeaponSwitchState();
    Ps().actionSlotType[1] = 0;
    Cg().menuNotifyTime[1] = 100;
    Cg().time = 30000;
    CG_ActionSlotDown(0, 1, 1.0f);
    EXPECT_EQ(30000, Cg().menuNotifyTime[1]);
    Cg().menuNotifyTime[1] = 0;

    // A slot number outside 0..3 from a binding does nothing.
    CG_ClearWeaponSwitchState();
    CG_ActionSlotDown(0, 4, 1.0f);
    CG_ActionSlotDown(0, -1, 1.0f);
    uint32_t buttons[2];
    CG_TakeExtraButtons(0, buttons);
    EXPECT_EQ(0u, buttons[0] | buttons[1]);
}

TEST_F(CgWeaponSwitchTest, AProneBlockingWeaponAskedForWhileProneShowsHint13OnceAndKeepsTheSelection)
{
    Hold(0, kRifle);
    Hold(1, kMortar);
    Ps().weapon = W(kRifle);
    CG_SelectWeapon(0, W(kRifle));
    Ps().pm_flags = 1;
    CG_SelectWeapon(0, W(kMortar));
    EXPECT_EQ(W(kRifle).weaponData, Selected());
    EXPECT_EQ(CG_HINT_CANT_EQUIP_WHILE_PRONE, Cg().invalidCmdHintType);
    EXPECT_EQ(10000, Cg().invalidCmdHintTime);
    Cg().time += 500;
    CG_SelectWeapon(0, W(kMortar));
    EXPECT_EQ(10000, Cg().invalidCmdHintTime) << "the hint already showing is not restarted";
    EXPECT_EQ(W(kRifle).weaponData, Selected());

    // Prone is the flag's bit: other movement flags beside it do not let the weapon through.
    for (const int other : {0x100, 0x10000, 0x40000, 0x8000000}) {
        Ps().pm_flags = 1 | other;
        CG_SelectWeapon(0, W(kMortar));
        EXPECT_EQ(W(kRifle).weaponData, Selected()) << std::hex << other;
    }

    // Standing, or a carried killstreak that blocks prone, is selected.
    Ps().pm_flags = 0;
    CG_SelectWeapon(0, W(kMortar));
    EXPECT_EQ(W(kMortar).weaponData, Selected());
    m_defs[kKillstreak].blocksProne = 1;
    Hold(2, kKillstreak);
    Ps().pm_flags = 1;
    CG_SelectWeapon(0, W(kKillstreak));
    EXPECT_EQ(W(kKillstreak).weaponData, Selected());
}

TEST_F(CgWeaponSwitchTest, AnEmptyWeaponSwitchesToTheNextPrimaryWithAmmo)
{
    Hold(2, kRifle);
    Hold(5, kSmg);
    Hold(9, kShotgun);
    m_defs[kShotgun].unlimitedAmmo = 1;
    Ps().weapon = W(kRifle);
    CG_SelectWeapon(0, W(kRifle));
    CG_SwitchFromEmptyWeapon(0);
    EXPECT_EQ(W(kShotgun).weaponData, Selected()) << "the empty smg in slot 5 is passed over";
    EXPECT_TRUE(CG_GetWeaponSwitchState(0)->weaponSwitchPending);
    CG_ClearWeaponSwitchPending(0);
    EXPECT_FALSE(CG_GetWeaponSwitchState(0)->weaponSwitchPending);
}

TEST_F(CgWeaponSwitchTest, ARifleLeftInItsLauncherModeComesBackInThatMode)
{
    Hold(2, kRifle);
    Hold(3, kLauncher);
    Hold(5, kSmg);
    Ps().weapon = W(kRifle);
    CG_SelectWeapon(0, W(kRifle));
    CG_SelectWeapon(0, W(kLauncher));
    ASSERT_EQ(W(kLauncher).weaponData, Selected());
    CG_SelectWeapon(0, W(kSmg));
    ASSERT_EQ(W(kSmg).weaponData, Selected());
    CG_WeaponCycleCommand(0, true);
    EXPECT_EQ(W(kLauncher).weaponData, Selected()) << "slot 2's rifle is taken up in the mode last used";

    // From the alternate mode the cycle goes back to the base weapon, which forgets the mode.
    CG_WeaponCycleCommand(0, true);
    EXPECT_EQ(W(kRifle).weaponData, Selected());
    CG_WeaponCycleCommand(0, true);
    EXPECT_EQ(W(kSmg).weaponData, Selected());
    CG_WeaponCycleCommand(0, true);
    EXPECT_EQ(W(kRifle).weaponData, Selected());
}

TEST_F(CgWeaponSwitchTest, ACycleDuringACancelableOffhandHoldCancelsTheHoldInstead)
{
    Hold(2, kRifle);
    Hold(5, kSmg);
    Ps().weapon = W(kRifle);
    CG_SelectWeapon(0, W(kRifle));
    Ps().offHandWeapon = W(kGrenade);
    Ps().weaponstate = 24;
    for (const bool cancelable : {false, true}) {
        m_defs[kGrenade].offhandHoldIsCancelable = cancelable ? 1 : 0;
        CG_WeaponCycleCommand(0, true);
        uint32_t buttons[2];
        CG_TakeExtraButtons(0, buttons);
        EXPECT_EQ(cancelable ? CG_EXTRA_BUTTON_CANCEL_OFFHAND : 0u, buttons[1]) << cancelable;
        EXPECT_EQ((cancelable ? W(kRifle) : W(kSmg)).weaponData, Selected()) << cancelable;
        CG_SelectWeapon(0, W(kRifle));
    }
}

// The frame's check replaces a selection the player no longer holds; the switch code works from
// that same selection, so the next cycle starts at the weapon now in hand.
TEST_F(CgWeaponSwitchTest, ASelectionTheViewReplacedIsTheOneTheNextCycleStartsFrom)
{
    Hold(0, kRifle);
    Hold(1, kSmg);
    Ps().weapon = W(kSmg);
    CG_SelectWeapon(0, W(kSmg));
    // The server takes the smg away.
    Ps().heldWeapons[1] = PlayerHeldWeapon{};
    Ps().weapon = W(kRifle);
    CG_ValidateWeaponSelect(&Cg());
    ASSERT_EQ(W(kRifle).weaponData, Selected());

    CG_NextWeapon_f();
    EXPECT_EQ(W(kRifle).weaponData, Selected()) << "the only primary stays selected";
    // The smg given back is taken up again.
    Hold(1, kSmg);
    m_defs[kSmg].unlimitedAmmo = 1;
    CG_SelectWeaponDirect(0, W(kSmg));
    EXPECT_EQ(W(kSmg).weaponData, Selected());
}

// Each frame the view's selection goes to the client for the user commands; an alternate mode
// goes with the primary it belongs to, which the server requires to keep it.
TEST_F(CgWeaponSwitchTest, TheSelectionIsHandedToTheUserCommandWithTheAlternatesPrimary)
{
    ClientHarness client;
    client.AllocateLocalClients();
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    ASSERT_NE(cl, nullptr);
    Hold(2, kRifle);
    Hold(3, kLauncher);
    Hold(5, kSmg);
    Ps().weapon = W(kRifle);
    CG_SelectWeapon(0, W(kRifle));
    CG_HandOverWeaponSelection(0);
    EXPECT_EQ(W(kRifle).weaponData, cl->cmdWeapon.weaponData);
    EXPECT_EQ(0u, cl->cmdAltPrimaryWeapon.weaponData);
    EXPECT_EQ(CG_GetOffhandSelection(0).weaponData, cl->cmdOffHandWeapon.weaponData);

    CG_SelectWeapon(0, W(kLauncher));
    ASSERT_EQ(W(kLauncher).weaponData, Cg().weaponSelect.weaponData);
    CG_HandOverWeaponSelection(0);
    EXPECT_EQ(W(kLauncher).weaponData, cl->cmdWeapon.weaponData);
    EXPECT_EQ(W(kRifle).weaponData, cl->cmdAltPrimaryWeapon.weaponData);

    CG_SelectWeapon(0, W(kSmg));
    CG_HandOverWeaponSelection(0);
    EXPECT_EQ(W(kSmg).weaponData, cl->cmdWeapon.weaponData);
    EXPECT_EQ(0u, cl->cmdAltPrimaryWeapon.weaponData);
}

} // namespace
