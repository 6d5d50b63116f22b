// The client game's sound handles, the questions the sound system asks about them and the
// subtitles it reports, on the local-client harness.
#include <gtest/gtest.h>

#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_sound.h"
#include "client/client.h"
#include "sound/snd_queue.h"
#include "sound/snd_running_fixture.h"
#include "support/cg_harness.h"
#include "support/key_catcher_scope.h"
#include "ui/ui_active.h"
#include "ui/ui_menus.h"

namespace {

// Checks how the client game packs an entity into a sound handle, answers questions about such
// handles, times subtitles and picks the duck for the in-game menu. The harness is a member, so
// the local client is up before SetUp fetches its globals. Tests write entities and globals
// directly, then call one function and compare its result or the queued commands. Globals that
// outlast a test, such as the in-use bits and the snapshot pointer, are put back at its end.
class CgSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
    }
    CgHarness harness;
    CgameGlobals *cgameGlob = nullptr;
};

TEST_F(CgSoundTest, HandlesNameTheEntityAndHowItSounds)
{
    CG_GetEntity(0, 300)->nextState.eType = ET_EVENTS + 2;
    CG_GetEntity(0, 301)->nextState.eType = ET_GENERAL;
    // 37 is 32 + 5, so the handle keeps 5 in the bits from 12 up.
    CG_GetEntity(0, 301)->nextState.lerp.useCount = 37;
    CG_GetEntity(0, 4)->nextState.eType = ET_PLAYER;
    // The team shows up in the handle only in the kill cam case, as 3 from bit 21 up.
    cgameGlob->clientinfo[4].team = 3;
    struct Case {
        int entnum;
        bool killCam;
        uint32_t expected;
    } cases[] = {
        {1022, false, 1022u | CG_SOUNDENT_STATIONARY},
        {300, false, 300u | CG_SOUNDENT_STATIONARY},
        {301, false, 301u | (5u << 12)}, // the low five bits of the use count
        {4, true, 4u | CG_SOUNDENT_KILLCAM | (3u << 21)},
    };
    for (const Case &c : cases) {
        cgameGlob->inKillCam = c.killCam;
        EXPECT_EQ(CG_MakeSoundEntHandle(0, c.entnum), c.expected) << c.entnum;
    }
    cgameGlob->inKillCam = 0;
    // The handle holds just 5 of the 37, so the full count has to be read from the entity it
    // names.
    EXPECT_EQ(CG_GetSoundEntUseCount(CG_MakeSoundEntHandle(0, 301)), 37);
}

TEST_F(CgSoundTest, ClientOnlyEntitiesSoundOnlyWhileInUse)
{
    EXPECT_TRUE(CG_IsSoundEntValid(1023));
    EXPECT_FALSE(CG_IsSoundEntValid(1024));
    // The top bit of the first word stands for the first client-only entity, number 1024.
    cg_fakeEntInUse[0][0] |= 0x80000000u;
    EXPECT_TRUE(CG_IsSoundEntValid(1024));
    // The in-use bit is still set here; the render flag alone makes the entity invalid for sound.
    CG_GetEntity(0, 1024)->renderFlags = 1;
    EXPECT_FALSE(CG_IsSoundEntValid(1024));
    // Another local client's handle, or one past the entities, names nothing.
    EXPECT_FALSE(CG_IsSoundEntityValid(1024u | (1u << 17)));
    // 4000 still fits below bit 12, so it is refused for its entity number and not for a client
    // index.
    EXPECT_FALSE(CG_IsSoundEntityValid(4000u));
    cg_fakeEntInUse[0][0] = 0;
}

TEST_F(CgSoundTest, NothingStartsWithoutAnAliasOrAFiniteOrigin)
{
    const float origin[3] = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(CG_StartSoundAliasPlayback(0, 1022, origin, false, 0, 1.0f, 0), -1);
    const float bad[3] = {1.0f, __builtin_nanf(""), 3.0f};
    // The alias is not zero here, so this is not the case above; one NaN component is enough to
    // refuse the start.
    EXPECT_EQ(CG_StartSoundAliasPlayback(0, 1022, bad, false, 0, 1.0f, 77), -1);
    EXPECT_EQ(CG_StopSoundAlias(0, 1022, 0), 0);
}

TEST_F(CgSoundTest, SubtitlesShowAtLeastTheMinimumTime)
{
    // The longer of the two times wins, with the minimum turned from seconds into whole
    // milliseconds: 0.1234 s gives 123, which beats a duration of 100.
    struct Case {
        int duration;
        float minSeconds;
        int shown;
    } cases[] = {{500, 1.5f, 1500}, {2000, 1.5f, 2000}, {500, 0.0f, 500}, {100, 0.1234f, 123}};
    for (const Case &c : cases)
        EXPECT_EQ(CG_SubtitleDisplayTime(c.duration, c.minSeconds), c.shown) << c.duration << " " << c.minSeconds;
    CG_ResetViewport(0);
    CG_SubtitleCallback(700, "a line");
    EXPECT_STREQ(CG_GetLastSubtitle()->text, "a line");
    EXPECT_EQ(CG_GetLastSubtitle()->displayMs, 700);
}

} // namespace

TEST_F(CgSoundTest, TheInGameMenuDucksTheMatch)
{
    SoundRunningScope sound;
    sound.AddBank({})->AddDuck("vrn_menu");
    snapshot_t snap{};
    // The snapshot is a local, so the pointer has to be cleared before the test returns.
    cgameGlob->nextSnap = &snap;
    KeyCatcherScope input;
    const struct {
        uint32_t catchers;
        uint32_t menu;
        const char *duck;
    } cases[] = {
        {8, UIMENU_INGAME, "vrn_menu"},
        {0, UIMENU_INGAME, "default"},  // the menu is not taking the keys
        {8, UIMENU_SCOREBOARD, "default"},
    };
    for (const auto &c : cases) {
        input.Set(c.catchers, c.menu);
        CG_UpdateListener(0);
        // Stays 0 if no command for category 6 is queued. The loop runs through them all, so the
        // last one set counts, even when commands of earlier cases are still queued.
        uint32_t duck = 0;
        for (const SndDuckCommand &set : SoundRunningScope::Queued<SndDuckCommand>(SND_COMMAND_SET_DUCK))
            if (set.category == 6)
                duck = set.id;
        EXPECT_EQ(duck, SND_HashName(c.duck)) << c.catchers << " " << c.menu;
    }
    cgameGlob->nextSnap = nullptr;
}
