// The driver's synchronisation with the mixer, the external source and the pool hand-offs.
#include <gtest/gtest.h>

#include <vector>

#include "qcommon/com_error.h"
#include "sound/sd_driver_local.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"

namespace {

// Drives both sides of the driver's hand-off from one thread: the tests publish parameter blocks
// as the game would and then take them with the SD_Mixer calls in the mixer's place. This works
// because no audio device exists and so no mixer thread competes for the blocks. SetUp records the
// mixer words and the pool counts. TearDown writes the words back but only compares the counts, so
// a test must free whatever it allocates.
class SdDriverTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_passCount = g_sd.mixPassCount.load();
        m_stopped = g_sd.mixerStopped.load();
        m_voicesInUse = g_sd.voicesInUse.load();
        m_paramsInUse = g_sd.voiceParamsInUse.load();
        m_mixInUse = g_sd.mixParamsInUse.load();
    }
    void TearDown() override
    {
        g_sd.mixPassCount.store(m_passCount);
        g_sd.mixerStopped.store(m_stopped);
        EXPECT_EQ(m_voicesInUse, g_sd.voicesInUse.load());
        EXPECT_EQ(m_paramsInUse, g_sd.voiceParamsInUse.load());
        EXPECT_EQ(m_mixInUse, g_sd.mixParamsInUse.load());
        EngineTest::TearDown();
    }

    uint32_t m_passCount = 0;
    uint32_t m_stopped = 0;
    uint32_t m_voicesInUse = 0;
    uint32_t m_paramsInUse = 0;
    uint32_t m_mixInUse = 0;
};

// The pass counter and stopped flag that SD_Sync finds, and whether it should report a stall.
struct SyncCase {
    uint32_t passCount;
    uint32_t stopped;
    bool failed;
};

TEST_F(SdDriverTest, SyncReturnsAtOnceAtTheWrapOrWithAStoppedMixerAndGivesUpOnAStall)
{
    EXPECT_NE(0u, g_sd.mixerStopped.load()); // no device: no mixer runs
    EngineTestClock clock(1000);             // sleeps return at once
    // The counter never moves here, so a real wait can only end in the stall report. That happens
    // for 7 with a running mixer; the two values next to the 32-bit wrap must return without
    // waiting, as must a stopped mixer.
    const SyncCase cases[] = {
        {0xFFFFFFFEu, 0, false},
        {0xFFFFFFFFu, 0, false},
        {7, 1, false},
        {7, 0, true}, // a mixer that never advances
    };
    for (const SyncCase &c : cases) {
        g_sd.mixPassCount.store(c.passCount);
        g_sd.mixerStopped.store(c.stopped);
        // Made anew for each case, so the count covers one call only.
        EnginePrintCapture prints;
        SD_Sync();
        EXPECT_EQ(c.failed ? 1 : 0, prints.Count("SD_Sync failed after 50ms\n")) << c.passCount << " " << c.stopped;
    }
}

// Only its address matters: the test compares the stored pointer with it.
bool TestSource(float *, int, int, bool *)
{
    return false;
}

TEST_F(SdDriverTest, ExternalSourceCallsStoreTheirValueForTheMixer)
{
    EnginePrintCapture prints;
    SD_SetExternalSourceCallback(TestSource);
    SD_SetExternalSourceState(0);
    EXPECT_EQ(&TestSource, g_sd.externalSourceCallback.load());
    EXPECT_EQ(0u, g_sd.externalSourceWord.load());
    SD_SetExternalSourceState(3);
    EXPECT_EQ(3u, g_sd.externalSourceWord.load());
    // The callback and word are global and TearDown does not restore them, so the test clears both
    // itself.
    SD_SetExternalSourceState(0);
    SD_SetExternalSourceCallback(nullptr);
    EXPECT_EQ(nullptr, g_sd.externalSourceCallback.load());
    EXPECT_FALSE(prints.Saw("SD_Sync failed"));
}

TEST_F(SdDriverTest, TheMixerSeesOnlyTheNewestOfTheBlocksPublishedBeforeItsPass)
{
    EngineAssertCapture asserts;
    SdVoice *voice = SD_VoiceAllocate();
    ASSERT_NE(nullptr, voice);
    const int index = SD_VoicePoolIndex(voice);
    // Nothing loads data for this voice, so it is marked ready by hand before it can be started.
    voice->state.store(SD_VOICE_READY);
    EXPECT_FALSE(SD_VoiceIsPlaying(voice));

    SdVoiceParam *first = SD_VoiceParamAllocate();
    SD_VoiceStart(voice, first);
    EXPECT_TRUE(SD_VoiceIsPlaying(voice));
    SdVoiceParam *second = SD_VoiceParamAllocate();
    SdVoiceParam *third = SD_VoiceParamAllocate();
    second->pitch = 0.5f;
    third->pitch = 1.5f;
    SD_VoiceSetParam(voice, second);
    SD_VoiceSetParam(voice, third);
    EXPECT_EQ(SD_VOICE_PARAM_FREE, second->state.load()); // never taken, so freed
    // Three blocks were allocated and the second is already free. The first is still held as the
    // voice's current block and the third waits for the mixer.
    EXPECT_EQ(m_paramsInUse + 2, g_sd.voiceParamsInUse.load());

    SdVoiceParam *current = SD_MixerTakeVoiceParam(index);
    EXPECT_EQ(third, current);
    // Taking a newer block is what releases the old one, so the mixer never loses the block it was
    // reading.
    EXPECT_EQ(SD_VOICE_PARAM_FREE, first->state.load());
    EXPECT_EQ(third, SD_MixerTakeVoiceParam(index)); // nothing newer: the current block stays
    EXPECT_EQ(m_paramsInUse + 1, g_sd.voiceParamsInUse.load());

    // Also gives back the third block, which is still current; otherwise TearDown would find one
    // block too many in use.
    SD_MixerFreeVoice(index);
    EXPECT_EQ(SD_VOICE_FREE, voice->state.load());
    EXPECT_EQ(0, asserts.Count());
}

TEST_F(SdDriverTest, ExhaustedPoolsFailWithoutAnAssertion)
{
    EngineAssertCapture asserts;
    std::vector<SdVoice *> voices;
    for (int i = 0; i < SD_VOICE_POOL_SIZE; ++i) {
        if (SdVoice *voice = SD_VoiceAllocate())
            voices.push_back(voice);
    }
    ASSERT_EQ(static_cast<size_t>(SD_VOICE_POOL_SIZE), voices.size());
    {
        EnginePrintCapture prints;
        EXPECT_EQ(nullptr, SD_VoiceAllocate());
        EXPECT_EQ(1, prints.Count("ran out of voices for playing sounds\n"));
        // The allocation still fails, but the message count stays at 1. The flag is global, so it
        // is cleared right after the call.
        com_errorEntered = 1; // not repeated while an error is handled
        EXPECT_EQ(nullptr, SD_VoiceAllocate());
        com_errorEntered = 0;
        EXPECT_EQ(1, prints.Count("ran out of voices for playing sounds\n"));
    }
    for (SdVoice *voice : voices)
        SD_MixerFreeVoice(SD_VoicePoolIndex(voice));

    // An empty block list gives none: the caller keeps the voice's current block.
    std::vector<SdVoiceParam *> params;
    while (SdVoiceParam *param = SD_VoiceParamAllocate())
        params.push_back(param);
    // Blocks that were in use before the test cannot be drained, so they are subtracted from the
    // pool size.
    EXPECT_EQ(static_cast<size_t>(SD_VOICE_PARAM_POOL_SIZE) - m_paramsInUse, params.size());
    for (SdVoiceParam *param : params)
        SD_VoiceParamFree(param);
    EXPECT_EQ(0, asserts.Count());
}

TEST_F(SdDriverTest, MixBlocksReplaceTheUntakenOneAndRunOutWithAReport)
{
    EngineAssertCapture asserts;
    SdMixParam *first = SD_MixParamAllocate();
    SdMixParam *second = SD_MixParamAllocate();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // A null block is accepted without an assertion, as the count checked further down shows.
    SD_MixSetParam(nullptr);
    SD_MixSetParam(first);
    SD_MixSetParam(second);
    EXPECT_EQ(SD_MIX_PARAM_FREE, first->state);
    EXPECT_EQ(m_mixInUse + 1, g_sd.mixParamsInUse.load());

    std::vector<SdMixParam *> held;
    // One block is still held by the published second one, so this many allocations use up the
    // rest of the pool.
    for (int i = 0; i < SD_MIX_PARAM_POOL_SIZE - 1; ++i)
        held.push_back(SD_MixParamAllocate());
    EXPECT_EQ(0, asserts.Count());
    EXPECT_EQ(nullptr, SD_MixParamAllocate());
    // Unlike the voice and voice-block pools, an empty mix pool does raise an assertion.
    EXPECT_EQ(1, asserts.Count());
    for (SdMixParam *param : held)
        SD_MixParamFree(param);

    SdMixParam *taken = SD_MixerTakeMixParam();
    EXPECT_EQ(second, taken);
    // Whoever takes a mix block owns it and must free it. The next take gives null, whereas a
    // voice keeps returning its current block.
    SD_MixParamFree(taken);
    EXPECT_EQ(nullptr, SD_MixerTakeMixParam());
}

} // namespace
