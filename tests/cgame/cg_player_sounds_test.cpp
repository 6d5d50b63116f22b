// A player's automatic fire sounds its start once, its loop while firing and its end once; the
// local player's sights sound as they start to rise or to lower, once per snapshot pair.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_main.h"
#include "cgame/cg_player_sounds.h"
#include "support/cg_harness.h"

namespace {

std::vector<std::string> s_played;

void Hear(int entnum, const char *alias)
{
    s_played.push_back(std::to_string(entnum) + " " + alias);
}

class CgPlayerSoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
        cgameGlob->snap = &cgameGlob->activeSnapshots[0];
        cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
        m_first = BG_GetNumWeapons();
        m_def.fireType = FIRETYPE_FULLAUTO;
        m_def.startFireSound = "start";
        m_def.startFireSoundPlayer = "start_plr";
        m_def.loopFireSound = "loop";
        m_def.loopFireSoundPlayer = "loop_plr";
        m_def.loopFireEndSound = "end";
        m_def.loopFireEndSoundPlayer = "end_plr";
        m_def.adsRaiseSoundPlayer = "ads_up";
        m_def.adsLowerSoundPlayer = "ads_down";
        m_variant.szInternalName = "cgsnd_auto_mp";
        m_variant.weapDef = &m_def;
        ASSERT_EQ(m_first, BG_RegisterWeaponVariantDef(&m_variant));
        CG_ResetPlayerSounds();
        CG_SetPlayerSoundSinkForTest(Hear);
        s_played.clear();
    }
    void TearDown() override
    {
        CG_SetPlayerSoundSinkForTest(nullptr);
        CG_ResetPlayerSounds();
        for (int index = m_first; index < BG_GetNumWeapons(); ++index)
            bg_weaponVariantDefs[index] = nullptr;
        bg_lastParsedWeaponIndex = m_first - 1;
        s_played.clear();
    }
    centity_t *Player(int number)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        cent->nextState.eType = ET_PLAYER;
        cent->nextState.weapon = BG_MakeWeapon(m_first);
        cgameGlob->clientinfo[number].infoValid = 1;
        return cent;
    }
    static void Fire(centity_t *cent, bool firing)
    {
        if (firing)
            cent->nextState.lerp.eFlags |= 0x40;
        else
            cent->nextState.lerp.eFlags &= ~0x40;
    }

    CgHarness harness;
    CgameGlobals *cgameGlob = nullptr;
    WeaponDef m_def{};
    WeaponVariantDef m_variant{};
    int m_first = 0;
};

} // namespace

TEST_F(CgPlayerSoundsTest, AutomaticFireStartsLoopsAndEndsOnceAndTheLocalViewHearsThePlayerSounds)
{
    centity_t *other = Player(3);
    centity_t *self = Player(1);
    cgameGlob->nextSnap->ps.clientNum = 1;
    cgameGlob->nextSnap->ps.otherFlags |= 2;
    for (const bool firing : {true, true, false, false}) {
        Fire(other, firing);
        Fire(self, firing);
        CG_UpdateLoopingFireSounds(0, other);
        CG_UpdateLoopingFireSounds(0, self);
    }
    const std::vector<std::string> expected = {"3 start", "3 loop",     "1 start_plr", "1 loop_plr", "3 loop",
                                               "1 loop_plr", "3 end", "1 end_plr"};
    EXPECT_EQ(s_played, expected);
    // A weapon of another fire type sounds nothing here.
    s_played.clear();
    m_def.fireType = FIRETYPE_MINIGUN;
    Fire(other, true);
    CG_UpdateLoopingFireSounds(0, other);
    m_def.fireType = FIRETYPE_FULLAUTO;
    EXPECT_TRUE(s_played.empty());
}

TEST_F(CgPlayerSoundsTest, TheSightsSoundAsTheyStartToRiseOrLowerOncePerSnapshotPair)
{
    centity_t *self = Player(1);
    centity_t *other = Player(3);
    cgameGlob->nextSnap->ps.clientNum = 1;
    struct Case {
        float from;
        float to;
        int nextTime;
        const char *heard;
    };
    const Case cases[] = {
        {0.0f, 0.4f, 100, "1 ads_up"},
        {0.0f, 0.4f, 100, ""}, // the next frame between the same snapshots
        {0.4f, 1.0f, 150, ""},
        {1.0f, 0.6f, 200, "1 ads_down"},
        {1.0f, 1.0f, 250, ""},
        {0.0f, 0.0f, 300, ""},
    };
    for (const Case &c : cases) {
        s_played.clear();
        cgameGlob->snap->ps.fWeaponPosFrac = c.from;
        cgameGlob->nextSnap->ps.fWeaponPosFrac = c.to;
        cgameGlob->nextSnap->serverTime = c.nextTime;
        CG_CheckAdsSounds(0, other);
        CG_CheckAdsSounds(0, self);
        EXPECT_EQ(s_played.empty() ? std::string() : s_played[0], std::string(c.heard)) << c.nextTime;
        EXPECT_LE(s_played.size(), 1u) << "only the local player's sights";
    }
}
