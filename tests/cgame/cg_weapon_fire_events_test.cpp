// Fire events: the charge-shot chain and its stored level, the last-round flag, the drop of an
// unknown weapon index, and the switch away from an emptied clip-only weapon.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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
#include "cgame/cg_colltree.h"
#include "cgame/cg_weapon_fire.h"
#include "cgame/cg_weapon_fire_events.h"
#include "cgame/cg_weapon_select_alt.h"
#include "cgame/cg_weapon_switch.h"
#include "sound/snd_queue.h"
#include "sound/snd_running_fixture.h"
#include "sound/snd_banks.h"
#include "sound/snd_util.h"
#include "support/bsp_writer.h"
#include "support/cg_autosims_counts.h"
#include "universal/com_vector.h"

namespace {

// A weapon's fire sounds: a third party's and the shooter's own.
std::string FireSound(const char *weapon)
{
    // Built from the weapon's name so that a queued sound tells which weapon fired and for whom:
    // fe_rifle_mp gives fe_rifle_mp_fire for others and fe_rifle_mp_fire_plr for the shooter.
    return std::string(weapon) + "_fire";
}
std::string OwnFireSound(const char *weapon)
{
    return std::string(weapon) + "_fire_plr";
}

// Tests set up an entity with Shooter(), send it through CG_FireWeapon with Fire(), and judge the
// result from what the shot leaves behind: the queued sounds, the entity's flags, the stored
// charge level and the player's weapons.
class CgWeaponFireEventsTest : public HudTest {
protected:
    // Four charge levels of one gun chained by their alternates, a rifle and a clip-only launcher.
    enum { kCharge1, kCharge2, kCharge3, kCharge4, kRifle, kLauncher, kWeapons };
    // Differs from the snapshot's client 0, so shots from this entity count as a remote player's.
    static constexpr int kShooter = 7;
    void SetUp() override
    {
        HudTest::SetUp();
        BG_RegisterDvars();
        m_first = BG_GetNumWeapons();
        for (int i = 0; i < kWeapons; ++i) {
            m_variants[i].szInternalName = kNames[i];
            m_variants[i].weapDef = &m_defs[i];
            // W() computes a weapon from m_first plus its enum value, so the indices must come out
            // consecutive and in enum order.
            ASSERT_EQ(m_first + i, BG_RegisterWeaponVariantDef(&m_variants[i]));
        }
        // The alternates form a ring: each level points to the next and the fourth back to the
        // first. From the first gun, level n is reached after n - 1 steps.
        for (int i = kCharge1; i <= kCharge4; ++i) {
            m_defs[i].fireType = FIRETYPE_CHARGESHOT;
            m_variants[i].altWeapon = kNames[(i + 1) % 4];
            m_variants[i].altWeaponIndex = m_first + (i + 1) % 4;
        }
        // An item weapon: selecting it keeps the primary to go back to.
        m_defs[kLauncher].clipOnly = 1;
        m_defs[kLauncher].inventoryType = 2;
        m_defs[kLauncher].weaponType = WEAPTYPE_PROJECTILE;
        // Charge levels, selection and switch state live outside the fixture and would otherwise
        // carry over from an earlier test.
        CG_ClearEntityChargeShotLevels();
        CG_ClearWeaponSelectState();
        CG_ClearWeaponSwitchState();
        for (int i = 0; i < kWeapons; ++i) {
            // The strings are members because the weapon definitions keep only their character
            // pointers.
            m_fireSounds[i] = FireSound(kNames[i]);
            m_ownFireSounds[i] = OwnFireSound(kNames[i]);
            m_defs[i].fireSound = m_fireSounds[i].c_str();
            m_defs[i].fireSoundPlayer = m_ownFireSounds[i].c_str();
        }
        m_sound.emplace();
        Cg().predictedPlayerState = player_state_t{};
        Snap().ps.otherFlags = 0x4;
        Snap().ps.clientNum = 0;
        Snap().ps.viewlocked_entNum = 1023;
    }
    void TearDown() override
    {
        m_sound.reset();
        CG_ClearAutoSims();
        *CG_GetEntity(0, kShooter) = centity_t{};
        *CG_GetEntity(0, 0) = centity_t{};
        // Walks up to the current count rather than kWeapons, so it also clears correctly after a
        // setup that stopped halfway. The count is put back last because it bounds this loop.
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

    // The fire sounds queued since the last call, by name, in order.
    std::vector<std::string> TakeFireSounds()
    {
        std::vector<std::string> heard;
        // Taking the plays also empties the queue, so a call whose result is ignored serves to
        // discard earlier sounds.
        for (const SndPlayCommand &play : SoundRunningScope::TakeQueuedPlays()) {
            for (int i = 0; i < kWeapons; ++i) {
                // A queued play carries only an alias id, so it is matched against both sounds of
                // every test weapon; whizbys, impacts and the like match none and are left out.
                if (play.aliasId == SND_GetAliasId(m_fireSounds[i].c_str()))
                    heard.push_back(m_fireSounds[i]);
                if (play.aliasId == SND_GetAliasId(m_ownFireSounds[i].c_str()))
                    heard.push_back(m_ownFireSounds[i]);
            }
        }
        return heard;
    }

    // Must stay in the order of the enum, whose values index this array.
    static constexpr const char *kNames[kWeapons] = {"fe_charge1_mp", "fe_charge2_mp", "fe_charge3_mp",
                                                      "fe_charge4_mp", "fe_rifle_mp",   "fe_launcher_mp"};
    int m_first = 0;
    WeaponVariantDef m_variants[kWeapons]{};
    WeaponDef m_defs[kWeapons]{};
    std::string m_fireSounds[kWeapons];
    std::string m_ownFireSounds[kWeapons];
    std::optional<SoundRunningScope> m_sound;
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
    // Level 3 follows two alternates from the first gun to fe_charge3_mp and stores 3; level 1
    // follows none.
    const Case cases[] = {
        {EV_FIRE_WEAPON, 3, kCharge3, 3},
        {EV_FIRE_WEAPON, 1, kCharge1, 1},
        {EV_FIRE_WEAPON, 4, kCharge4, 4},
        // Only EV_FIRE_WEAPON carries a charge level; the last round fires the weapon itself.
        {EV_FIRE_WEAPON_LASTSHOT, 3, kCharge1, 0},
    };
    // A remote player's shot sounds as a third party's, of the weapon the level chose.
    for (const Case &c : cases) {
        CG_ClearEntityChargeShotLevels();
        TakeFireSounds();
        Fire(cent, c.event, c.parm);
        EXPECT_EQ(std::vector<std::string>{FireSound(kNames[c.fired])}, TakeFireSounds()) << "level " << c.parm;
        EXPECT_EQ(c.level, CG_GetEntityChargeShotLevel(0, kShooter)) << "level " << c.parm;
    }
    // The view model's flash takes the stored level once.
    Fire(cent, EV_FIRE_WEAPON, 2);
    // Taking returns the level and resets it to 0, so the second call finds nothing.
    EXPECT_EQ(2, CG_TakeEntityChargeShotLevel(0, kShooter));
    EXPECT_EQ(0, CG_TakeEntityChargeShotLevel(0, kShooter));
    // One past the last entity number: it has to yield 0 instead of reading beyond the stored
    // levels.
    EXPECT_EQ(0, CG_TakeEntityChargeShotLevel(0, CG_MAX_ENTITIES));
}

TEST_F(CgWeaponFireEventsTest, TheLastRoundSetsTheEntitysFlagAndTheNextShotClearsIt)
{
    centity_t *cent = Shooter(kShooter, W(kRifle));
    Fire(cent, EV_FIRE_WEAPON_LASTSHOT, 0);
    EXPECT_EQ(CENT_FLAG_LAST_SHOT, cent->flags & CENT_FLAG_LAST_SHOT);
    Fire(cent, EV_FIRE_WEAPON, 0);
    EXPECT_EQ(0u, cent->flags & CENT_FLAG_LAST_SHOT);
    // The plain shot has just cleared the flag, so this shows that the left hand's event sets it
    // by itself.
    Fire(cent, EV_FIRE_WEAPON_LASTSHOT_LEFT, 0);
    EXPECT_EQ(CENT_FLAG_LAST_SHOT, cent->flags & CENT_FLAG_LAST_SHOT);
}

TEST_F(CgWeaponFireEventsTest, AnUnknownWeaponIndexIsADropAndWeaponZeroIsNothing)
{
    centity_t *cent = Shooter(kShooter, Weapon{0});
    EXPECT_EQ("", DropError([&] { Fire(cent, EV_FIRE_WEAPON, 0); }));
    EXPECT_TRUE(TakeFireSounds().empty());
    // The count is the first index with no weapon behind it, the smallest value the check has to
    // refuse.
    cent->nextState.weapon = BG_MakeWeapon(BG_GetNumWeapons());
    const std::string error = DropError([&] { Fire(cent, EV_FIRE_WEAPON, 0); });
    // The literal is split because C is a hexadecimal digit: written in one piece, the escape
    // would swallow it and become another character.
    EXPECT_NE(std::string::npos, error.find("\x15" "CG_FireWeapon: weapon >= BG_GetNumWeapons()")) << error;
    EXPECT_NE(std::string::npos, DropError([&] { CG_EntityEvent(0, cent, EV_FIRE_WEAPON); })
                                     .find("CG_FireWeapon: weapon >= BG_GetNumWeapons()"))
        << "the event from the network reaches the check";
    // The faked fire has a check of its own, with its own name in the message, and does not rely
    // on the one in CG_FireWeapon.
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
    // Lets the rifle count as usable although the player state holds no ammunition for it; the
    // switch must find a primary it can fire.
    m_defs[kRifle].unlimitedAmmo = 1;
    ps.weapon = W(kRifle);
    // The order matters: the rifle is selected first, so that selecting the launcher, an item
    // weapon, remembers it as the primary to return to.
    CG_SelectWeapon(0, W(kRifle));
    ps.weapon = W(kLauncher);
    CG_SelectWeapon(0, W(kLauncher));
    // Entity 0 is the snapshot's client, which makes this the viewed player's own shot.
    centity_t *cent = Shooter(0, W(kLauncher));
    Fire(cent, EV_FIRE_WEAPON_LASTSHOT, 0);
    EXPECT_EQ(0u, ps.heldWeapons[0].weapon.weaponData) << "the emptied launcher is gone";
    EXPECT_EQ(W(kRifle).weaponData, CG_GetLocalClientGlobals(0)->weaponSelect.weaponData);

    // A shooter who is not the viewed player takes nothing from the player state.
    ps.heldWeapons[0].weapon = W(kLauncher);
    ps.weapon = W(kLauncher);
    // The same entity fires the same weapon again, but the view now belongs to client 5, so the
    // launcher given back above must stay in its slot.
    Snap().ps.clientNum = 5;
    Fire(cent, EV_FIRE_WEAPON_LASTSHOT, 0);
    EXPECT_EQ(W(kLauncher).weaponData, ps.heldWeapons[0].weapon.weaponData);
}

// A script mover's shots along a room past the view: the rifle's bullet is simulated, passing the
// view with a near miss and striking the east wall; the launcher's projectile is left to its own
// entity.
TEST_F(CgWeaponFireEventsTest, OnlyABulletWeaponsShotIsSimulatedOnTheClient)
{
    BspLoadScope scope;
    scope.LoadMap(BspMapBuilder::Room().Write());
    CG_ClearEntityCollWorld(0);
    CG_SetCollTreeLocalClient(0);
    // Exactly on the bullet's line, which runs east from x = -100 at y = 50 and z = 16, so the
    // shot passes the view before it reaches the wall.
    Vec3Set(Cg().refdef.vieworg, 60.0f, 50.0f, 16.0f);
    m_defs[kRifle].impactType = 1;
    m_defs[kLauncher].impactType = 1;
    struct Case {
        int weapon;
        int whizbys;
        int impacts;
    };
    for (const Case &c : {Case{kRifle, 1, 1}, Case{kLauncher, 0, 0}}) {
        centity_t *cent = Shooter(30, W(c.weapon));
        // Replaces the player type that Shooter() sets.
        cent->nextState.eType = ET_SCRIPTMOVER;
        Vec3Set(cent->pose.origin, -100.0f, 50.0f, 16.0f);
        SoundRunningScope::TakeQueuedPlays();
        Fire(cent, EV_FIRE_WEAPON, 0);
        int whizbys = 0;
        std::vector<SndPlayCommand> impacts;
        for (const SndPlayCommand &play : SoundRunningScope::TakeQueuedPlays()) {
            whizbys += play.aliasId == SND_HashName("prj_whizby");
            // Compares only the beginning of the name, because the rest may differ with the
            // surface that was hit.
            if (SoundRunningScope::AliasName(play.aliasId).rfind("prj_bullet_impact_", 0) == 0)
                impacts.push_back(play);
        }
        EXPECT_EQ(c.whizbys, whizbys) << kNames[c.weapon];
        // An assertion rather than an expectation, since the position check below reads the first
        // element.
        ASSERT_EQ(c.impacts, static_cast<int>(impacts.size())) << kNames[c.weapon];
        if (c.impacts) {
            EXPECT_NEAR(128.0f, impacts[0].position[0], 0.5f) << "at the room's east wall";
        }
    }
    Vec3Clear(Cg().refdef.vieworg);
}

} // namespace
