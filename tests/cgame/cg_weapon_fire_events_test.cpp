// Fire events: the charge-shot chain and its stored level, the last-round flag, the drop of an
// unknown weapon index, and the switch away from an emptied clip-only weapon.
#include <gtest/gtest.h>

#include <string>

#include "../cgame_mp/hud_fixture.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_autosims.h"
#include "cgame/cg_event.h"
#include "cgame/cg_main.h"
#include "cgame/cg_bullet_sim.h"
#include "cgame/cg_weapon_fire.h"
#include "cgame/cg_weapon_fire_events.h"
#include "cgame/cg_weapon_select_alt.h"
#include "cgame/cg_weapon_switch.h"
#include "support/cg_autosims_counts.h"

namespace {

// The shots the fire events hand to the client bullet simulation.
struct BulletFireShots {
    int count;
    int shooter;
    Weapon weapon;
    bool local;
};
BulletFireShots s_shots;

void RecordShot(const centity_t *shooter, Weapon weapon, int, bool local)
{
    ++s_shots.count;
    s_shots.shooter = shooter ? shooter->nextState.number : -1;
    s_shots.weapon = weapon;
    s_shots.local = local;
}

void ResetShots()
{
    s_shots = BulletFireShots{};
}

const BulletFireShots &Shots()
{
    return s_shots;
}

class CgWeaponFireEventsTest : public HudTest {
protected:
    // Four charge levels of one gun chained by their alternates, a rifle and a clip-only launcher.
    enum { kCharge1, kCharge2, kCharge3, kCharge4, kRifle, kLauncher, kWeapons };
    static constexpr int kShooter = 7;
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
        for (int i = kCharge1; i <= kCharge4; ++i) {
            m_defs[i].fireType = FIRETYPE_CHARGESHOT;
            m_variants[i].altWeapon = kNames[(i + 1) % 4];
            m_variants[i].altWeaponIndex = m_first + (i + 1) % 4;
        }
        // An item weapon: selecting it keeps the primary to go back to.
        m_defs[kLauncher].clipOnly = 1;
        m_defs[kLauncher].inventoryType = 2;
        m_defs[kLauncher].weaponType = WEAPTYPE_PROJECTILE;
        CG_ClearEntityChargeShotLevels();
        CG_ClearWeaponSelectState();
        CG_ClearWeaponSwitchState();
        ResetShots();
        CG_SetBulletFireObserverForTest(RecordShot);
        Cg().predictedPlayerState = player_state_t{};
        Snap().ps.otherFlags = 0x4;
        Snap().ps.clientNum = 0;
        Snap().ps.viewlocked_entNum = 1023;
    }
    void TearDown() override
    {
        CG_SetBulletFireObserverForTest(nullptr);
        CG_ClearAutoSims();
        *CG_GetEntity(0, kShooter) = centity_t{};
        *CG_GetEntity(0, 0) = centity_t{};
        for (int index = m_first; index < BG_GetNumWeapons(); ++index)
            bg_weaponVariantDefs[index] = nullptr;
        bg_lastParsedWeaponIndex = m_first - 1;
        CG_ClearEntityChargeShotLevels();
        CG_ClearWeaponSwitchState();
        HudTest::TearDown();
    }
    Weapon W(int i) const { return BG_MakeWeapon(m_first + i); }
    centity_t *Shooter(int number, Weapon weapon)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        cent->nextState.eType = ET_PLAYER;
        cent->nextState.weapon = weapon;
        return cent;
    }
    void Fire(centity_t *cent, int event, int parm)
    {
        CG_FireWeapon(0, cent, event, parm, "tag_flash", Weapon{0}, &Cg().predictedPlayerState, false);
    }

    static constexpr const char *kNames[kWeapons] = {"fe_charge1_mp", "fe_charge2_mp", "fe_charge3_mp",
                                                      "fe_charge4_mp", "fe_rifle_mp",   "fe_launcher_mp"};
    int m_first = 0;
    WeaponVariantDef m_variants[kWeapons]{};
    WeaponDef m_defs[kWeapons]{};
};

TEST_F(CgWeaponFireEventsTest, AChargeShotFiresAlongTheAlternateChainAndStoresItsLevel)
{
    centity_t *cent = Shooter(kShooter, W(kCharge1));
    struct Case {
        int event;
        int parm;
        int fired;
        int level;
    };
    const Case cases[] = {
        {EV_FIRE_WEAPON, 3, kCharge3, 3},
        {EV_FIRE_WEAPON, 1, kCharge1, 1},
        {EV_FIRE_WEAPON, 4, kCharge4, 4},
        // Only EV_FIRE_WEAPON carries a charge level; the last round fires the weapon itself.
        {EV_FIRE_WEAPON_LASTSHOT, 3, kCharge1, 0},
    };
    for (const Case &c : cases) {
        CG_ClearEntityChargeShotLevels();
        ResetShots();
        Fire(cent, c.event, c.parm);
        ASSERT_EQ(1, Shots().count) << c.parm;
        EXPECT_EQ(W(c.fired).weaponData, Shots().weapon.weaponData) << "level " << c.parm;
        EXPECT_EQ(c.level, CG_GetEntityChargeShotLevel(0, kShooter)) << "level " << c.parm;
    }
    EXPECT_FALSE(Shots().local) << "a remote player's shot is simulated as a third party's";
    // The view model's flash takes the stored level once.
    Fire(cent, EV_FIRE_WEAPON, 2);
    EXPECT_EQ(2, CG_TakeEntityChargeShotLevel(0, kShooter));
    EXPECT_EQ(0, CG_TakeEntityChargeShotLevel(0, kShooter));
    EXPECT_EQ(0, CG_TakeEntityChargeShotLevel(0, CG_MAX_ENTITIES));
}

TEST_F(CgWeaponFireEventsTest, TheLastRoundSetsTheEntitysFlagAndTheNextShotClearsIt)
{
    centity_t *cent = Shooter(kShooter, W(kRifle));
    Fire(cent, EV_FIRE_WEAPON_LASTSHOT, 0);
    EXPECT_EQ(CENT_FLAG_LAST_SHOT, cent->flags & CENT_FLAG_LAST_SHOT);
    Fire(cent, EV_FIRE_WEAPON, 0);
    EXPECT_EQ(0u, cent->flags & CENT_FLAG_LAST_SHOT);
    Fire(cent, EV_FIRE_WEAPON_LASTSHOT_LEFT, 0);
    EXPECT_EQ(CENT_FLAG_LAST_SHOT, cent->flags & CENT_FLAG_LAST_SHOT);
}

TEST_F(CgWeaponFireEventsTest, AnUnknownWeaponIndexIsADropAndWeaponZeroIsNothing)
{
    centity_t *cent = Shooter(kShooter, Weapon{0});
    EXPECT_EQ("", DropError([&] { Fire(cent, EV_FIRE_WEAPON, 0); }));
    EXPECT_EQ(0, Shots().count);
    cent->nextState.weapon = BG_MakeWeapon(BG_GetNumWeapons());
    const std::string error = DropError([&] { Fire(cent, EV_FIRE_WEAPON, 0); });
    EXPECT_NE(std::string::npos, error.find("\x15" "CG_FireWeapon: weapon >= BG_GetNumWeapons()")) << error;
    EXPECT_NE(std::string::npos, DropError([&] { CG_EntityEvent(0, cent, EV_FIRE_WEAPON); })
                                     .find("CG_FireWeapon: weapon >= BG_GetNumWeapons()"))
        << "the event from the network reaches the check";
    EXPECT_NE(std::string::npos,
              DropError([&] { CG_FakeFireWeapon(0, cent, 0, cent->pose.origin, 3); })
                  .find("CG_FakeFireWeapon: weapon >= BG_GetNumWeapons()"));
    cent->nextState.weapon = Weapon{0};
    EXPECT_EQ("", DropError([&] { CG_FakeFireWeapon(0, cent, 0, cent->pose.origin, 3); }));
    EXPECT_EQ(0, CgTest_CountActiveAutoSims()) << "no weapon fakes no fire";
}

TEST_F(CgWeaponFireEventsTest, TheOwnLastClipOnlyRoundTakesTheWeaponAndSwitchesToTheNextPrimary)
{
    player_state_t &ps = Cg().predictedPlayerState;
    ps.heldWeapons[0].weapon = W(kLauncher);
    ps.heldWeapons[3].weapon = W(kRifle);
    m_defs[kRifle].unlimitedAmmo = 1;
    ps.weapon = W(kRifle);
    CG_SelectWeapon(0, W(kRifle));
    ps.weapon = W(kLauncher);
    CG_SelectWeapon(0, W(kLauncher));
    centity_t *cent = Shooter(0, W(kLauncher));
    Fire(cent, EV_FIRE_WEAPON_LASTSHOT, 0);
    EXPECT_EQ(0u, ps.heldWeapons[0].weapon.weaponData) << "the emptied launcher is gone";
    EXPECT_EQ(W(kRifle).weaponData, CG_GetWeaponSelectState(0)->weaponSelect.weaponData);
    EXPECT_EQ(0, Shots().count) << "a projectile weapon fires no client bullets";

    // A shooter who is not the viewed player takes nothing from the player state.
    ps.heldWeapons[0].weapon = W(kLauncher);
    ps.weapon = W(kLauncher);
    Snap().ps.clientNum = 5;
    Fire(cent, EV_FIRE_WEAPON_LASTSHOT, 0);
    EXPECT_EQ(W(kLauncher).weaponData, ps.heldWeapons[0].weapon.weaponData);
}

} // namespace
