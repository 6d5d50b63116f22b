// Line-of-sight occlusion against the test world, its batches, and the sound log.
#include "sound/snd_jobs_fixture.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "sound/snd_commands.h"
#include "sound/snd_log.h"
#include "sound/snd_occlusion.h"
#include "support/snd_test_world.h"

namespace {

constexpr uint32_t kSpatial = 1u << 1;

class SoundOcclusionTest : public SoundJobsTest {
protected:
    void TearDown() override
    {
        SndWorld_Remove();
        SoundJobsTest::TearDown();
    }
    // A wall across x = 90..110, from y = wallLeft to y = wallRight, 200 high.
    static SndTestWorld Wall(float wallLeft, float wallRight)
    {
        SndTestWorld world;
        world.floorZ = -10.0f;
        const float mins[3] = {90.0f, wallLeft, -10.0f};
        const float maxs[3] = {110.0f, wallRight, 200.0f};
        memcpy(world.wallMins, mins, sizeof(mins));
        memcpy(world.wallMaxs, maxs, sizeof(maxs));
        return world;
    }
    // Eight occluded radios 200 units ahead of the listener, behind a wall across the world.
    void PlayRadiosBehindAWall()
    {
        AddBank({{"radio", {{"radio.wav", SND_STORAGE_LOADED}}}});
        SndAlias *radio = Variant("radio");
        radio->flags0 |= kSpatial;
        radio->occlusionLevel = 255;
        const float origin[3] = {0.0f, 0.0f, 50.0f};
        const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        SNDL_SetListener(0, 0, 0, origin, axis);
        SNDL_Update();
        const float source[3] = {200.0f, 0.0f, 50.0f};
        for (int i = 0; i < 8; ++i)
            ASSERT_NE(-1, SNDL_PlayAliasList(List("radio"), 1.0f, 5, source, 0, nullptr, nullptr, nullptr, false,
                                             false, false, 1.0f, 0.25f, 1.0f, 0.1f));
        SndWorld_Install(Wall(-5000.0f, 5000.0f));
    }
    static float Occlusion(const float listener[3], const float position[3], uint32_t *traces = nullptr)
    {
        uint32_t hints[SND_OCCLUSION_HINTS] = {};
        uint32_t count = 0;
        const float result = SND_LosOcclusionTrace(hints, listener, position, &count);
        if (traces)
            *traces = count;
        return result;
    }
};

TEST_F(SoundOcclusionTest, TracesGiveClearNearBlockedAndTheLessOccludedSide)
{
    const float listener[3] = {0.0f, 0.0f, 50.0f};
    const struct {
        const char *what;
        float left, right; // wall extent in y
        float sourceX;
        float expected;
    } cases[] = {
        {"clear path", 500.0f, 600.0f, 200.0f, 0.0f},
        {"wall everywhere", -5000.0f, 5000.0f, 200.0f, 1.0f},
        // The wall ends 30 units to one side: that side's samples from 0.8 on are clear.
        {"short wall", -5000.0f, 30.0f, 200.0f, 1.0f - 2.0f / 6.0f},
    };
    for (const auto &c : cases) {
        SndWorld_Install(Wall(c.left, c.right));
        const float source[3] = {c.sourceX, 0.0f, 50.0f};
        EXPECT_NEAR(c.expected, Occlusion(listener, source), 1e-5f) << c.what;
    }
    // A clear path costs the direct trace only: no side is traced.
    SndWorld_Install(Wall(500.0f, 600.0f));
    const float source[3] = {200.0f, 0.0f, 50.0f};
    uint32_t sideTraces = 0;
    Occlusion(listener, source, &sideTraces);
    EXPECT_EQ(0u, sideTraces);
    // A source within a unit is heard even through a wall.
    SndTestWorld thin = Wall(-5000.0f, 5000.0f);
    thin.wallMins[0] = 100.2f;
    thin.wallMaxs[0] = 100.4f;
    SndWorld_Install(thin);
    const float near[3] = {100.0f, 0.0f, 50.0f};
    const float beyond[3] = {100.6f, 0.0f, 50.0f};
    EXPECT_EQ(0.0f, Occlusion(near, beyond));
}

// m = 1 with the sample at 0.2 blocked and the one at 0.4 clear: 6 samples, 4 clear.
TEST_F(SoundOcclusionTest, ASideCountsEverySampleAfterTheFirstClearOne)
{
    SndTestWorld world = Wall(-5000.0f, 15.0f);
    SndWorld_Install(world);
    const float listener[3] = {0.0f, 0.0f, 50.0f};
    const float source[3] = {200.0f, 0.0f, 50.0f};
    const float side[3] = {0.0f, 100.0f, 0.0f};
    uint32_t trim = 0;
    uint32_t sample = 0;
    uint32_t traces = 0;
    EXPECT_NEAR(1.0f / 3.0f, SND_Trace("left", &trim, &sample, 0.2f, listener, source, side, &traces), 1e-6f);
    EXPECT_EQ(2u, traces);
    // A wall beside the listener leaves no room on that side.
    SndTestWorld beside = Wall(-5000.0f, 5000.0f);
    beside.wallMins[0] = -10.0f;
    beside.wallMaxs[0] = 10.0f;
    beside.wallMins[1] = 10.0f;
    SndWorld_Install(beside);
    EXPECT_EQ(1.0f, SND_Trace("left", &trim, &sample, 0.2f, listener, source, side, &traces));
}

TEST_F(SoundOcclusionTest, BatchesTraceAQuarterOfTheVoicesAndDropResultsOfRestartedVoices)
{
    PlayRadiosBehindAWall();
    g_snd.frame = 3; // the next frame (4) traces voices 0, 4, 8, ...
    SND_UpdateOcclusion();
    EXPECT_EQ(1u, g_snd.occlusion.submitted);
    EXPECT_EQ(2u, g_snd.occlusion.batchCount); // voices 13 and 17 of the RAM voices 10..17
    SND_WaitOcclusion();
    ASSERT_EQ(1u, g_snd.occlusion.completed.load());
    const int restarted = g_snd.occlusion.traces[1].voiceIndex;
    const int kept = g_snd.occlusion.traces[0].voiceIndex;
    g_snd.voice[restarted].startPlaybackId += 1000;
    SND_UpdateOcclusion();
    EXPECT_EQ(1.0f, g_snd.voice[kept].losOcclusion.goal);
    EXPECT_EQ(0.0f, g_snd.voice[restarted].losOcclusion.goal);
    SND_WaitOcclusion();
}

// A wait for the sound update also waits for the occlusion batches queued before it returns.
TEST_F(SoundOcclusionTest, AnUpdateWaitReturnsWithEveryOcclusionBatchDone)
{
    PlayRadiosBehindAWall();
    g_snd.frame = 3;
    SND_UpdateOcclusion();
    ASSERT_EQ(1u, g_snd.occlusion.submitted);
    ASSERT_EQ(0u, g_snd.occlusion.completed.load()) << "the batch waits for a thread that runs jobs";
    SND_UpdateWait();
    EXPECT_EQ(g_snd.occlusion.submitted, g_snd.occlusion.completed.load());
}

TEST_F(SoundOcclusionTest, TheLogAnnouncesAMissingAliasOnceAndKeepsTheRecentNames)
{
    SND_LogAliasName("ghost_alias", SND_HashName("ghost_alias"));
    EXPECT_TRUE(SND_LogMissingAlias(SND_HashName("ghost_alias")));
    EXPECT_FALSE(SND_LogMissingAlias(SND_HashName("ghost_alias")));
    EXPECT_FALSE(SND_LogMissingAlias(SND_HashName("unnamed"))); // no name known: nothing to say
    char name[SND_LOG_NAME_SIZE];
    for (int i = 0; i < SND_LOG_NAME_COUNT; ++i) {
        const std::string alias = "alias_" + std::to_string(i);
        SND_LogAliasName(alias.c_str(), SND_HashName(alias.c_str()));
    }
    // The 129th name replaced the least recently used: the ghost was used before every alias_.
    SND_LookupAliasName(SND_HashName("ghost_alias"), name);
    EXPECT_STREQ("", name);
    SND_LookupAliasName(SND_HashName("alias_0"), name);
    EXPECT_STREQ("alias_0", name);
    const std::string longName(80, 'x');
    SND_LogAliasName(longName.c_str(), 99);
    SND_LookupAliasName(99, name);
    EXPECT_EQ(std::string(SND_LOG_NAME_SIZE - 1, 'x'), name);
    // The play command logs the ids it cannot find.
    EXPECT_EQ(-1, SNDL_Play(SND_HashName("nowhere"), 0, 1.0f, 5, nullptr, nullptr, false, nullptr, false, false, 1.0f,
                            0.25f, 1.0f, 0.1f));
    EXPECT_EQ(1, std::count(std::begin(g_snd.log.missingIds), std::end(g_snd.log.missingIds), SND_HashName("nowhere")));
}

} // namespace
