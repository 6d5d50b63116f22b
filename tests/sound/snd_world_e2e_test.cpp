// End to end through the public calls: an entity loop and a line emitter kept alive each frame
// while the listener walks past a wall of the test world, a duck set and cleared by the game, and
// the stop a demo jump makes.
#include "sound/snd_jobs_fixture.h"

#include <cstring>

#include "sound/snd_banks.h"
#include "support/snd_test_world.h"

namespace {

constexpr uint32_t kSpatial = 1u << 1;
constexpr uint32_t kEngineEnt = 40 | SND_ENT_STATIONARY_BIT;

class SoundWorldEndToEnd : public SoundJobsTest {
protected:
    void SetUp() override
    {
        SoundJobsTest::SetUp();
        for (int i = 0; i < 4; ++i)
            m_globals.AddDuckGroup("group" + std::to_string(i));
        SNDL_AddGlobals(m_globals.Record());
        SndTestBank *bank = AddBank({{"engine", {{"engine.wav", SND_STORAGE_LOADED, true}}},
                                     {"river", {{"river.wav", SND_STORAGE_LOADED, true}}}});
        bank->AddDuck("calm");
        SndDuck *calm = SND_FindDuck(SND_HashName("calm"));
        for (int j = 0; j < SND_DUCK_GROUPS; ++j)
            calm->attenuation[j] = calm->lpf[j] = 1.0f;
        calm->attenuation[0] = 0.5f;
        for (const char *name : {"engine", "river"}) {
            Variant(name)->flags0 |= kSpatial;
            Variant(name)->fadeOut = 300;
        }
        Variant("engine")->occlusionLevel = 255;
        SndTestWorld world;
        world.floorZ = -10.0f;
        const float mins[3] = {90.0f, -50.0f, -10.0f};
        const float maxs[3] = {110.0f, 50.0f, 200.0f};
        memcpy(world.wallMins, mins, sizeof(mins));
        memcpy(world.wallMaxs, maxs, sizeof(maxs));
        SndWorld_Install(world);
    }
    void TearDown() override
    {
        SndWorld_Remove();
        SoundJobsTest::TearDown();
    }
    // One client frame 20 ms after the last: listener, the entity's loop, the frame's end, then
    // the worker job (and the occlusion batch it queued) run to completion.
    void Frame(float x, float y, bool loops = true)
    {
        const float origin[3] = {x, y, 50.0f};
        const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        SND_SetListener(0, 0, 0, origin, axis);
        if (loops) {
            const SndLoop loop{SND_HashName("engine"), kEngineEnt, {200.0f, 0.0f, 50.0f}, 0, {}};
            SND_PlayLoops(1, &loop);
        }
        SND_EndFrame();
        EngineEnv_SetNow(EngineEnv_Now() + 20);
        SND_UpdateWait();
        Com_FinishWorkerCmdsOfType(&snd_occlusionCmd);
        SND_NotifyPump();
    }
    static int VoiceOf(const char *alias)
    {
        for (int i = 0; i < SND_MAX_VOICES; ++i) {
            if (g_snd.voiceAliasId[i] == SND_HashName(alias))
                return i;
        }
        return -1;
    }
};

TEST_F(SoundWorldEndToEnd, LoopsFollowTheListenerPastAWallDucksComeAndGoAndAJumpStopsEverything)
{
    const float a[3] = {-1000.0f, 300.0f, 0.0f};
    const float b[3] = {1000.0f, 300.0f, 0.0f};
    SND_PlayLineAt(SND_HashName("river"), a, b);
    for (int i = 0; i < 5; ++i)
        Frame(0.0f, -300.0f); // beside the wall: a clear path
    const int engine = VoiceOf("engine");
    const int river = VoiceOf("river");
    ASSERT_GE(engine, 0);
    ASSERT_GE(river, 0);
    EXPECT_EQ(0.0f, g_snd.voice[engine].losOcclusion.value);
    EXPECT_FLOAT_EQ(0.0f, g_snd.voice[river].position[0]);
    for (int i = 0; i < 20; ++i)
        Frame(0.0f, 0.0f); // the wall between
    EXPECT_EQ(engine, VoiceOf("engine"));
    EXPECT_GT(g_snd.voice[engine].losOcclusion.value, 0.9f);
    for (int i = 0; i < 20; ++i)
        Frame(150.0f, 0.0f); // past it
    EXPECT_LT(g_snd.voice[engine].losOcclusion.value, 0.1f);
    EXPECT_FLOAT_EQ(150.0f, g_snd.voice[river].position[0]);

    SND_SetDuck(1, "calm", 1.0f);
    for (int i = 0; i < 10; ++i)
        Frame(150.0f, 0.0f);
    EXPECT_NEAR(0.5f, g_snd.duckAttenuationValue[0], 1e-5f);
    EXPECT_EQ(1.0f, g_snd.duckAttenuationValue[1]);
    SND_SetDuck(1, "default", 1.0f);
    for (int i = 0; i < 10; ++i)
        Frame(150.0f, 0.0f);
    EXPECT_EQ(1.0f, g_snd.duckAttenuationValue[0]);

    // Nobody asks for the loops any more: both fade out over their FadeOut.
    SND_StopLineAt(SND_HashName("river"), a, b);
    Frame(150.0f, 0.0f, false);
    ASSERT_EQ(engine, VoiceOf("engine"));
    EXPECT_TRUE(g_snd.voice[engine].stopping);
    for (int i = 0; i < 30; ++i)
        Frame(150.0f, 0.0f, false);
    EXPECT_LT(VoiceOf("engine"), 0);
    EXPECT_LT(VoiceOf("river"), 0);

    Frame(150.0f, 0.0f);
    ASSERT_GE(VoiceOf("engine"), 0);
    SND_StopSounds(0);
    EXPECT_EQ(0, VoicesInUse());
}

} // namespace
