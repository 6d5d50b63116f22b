// End to end: the sound system started over the real driver on the platform stand-ins (no audio
// device), its mixer thread rendering a loaded PCM tone into the null sink until the voice ends
// and is reclaimed.
#include "sound/sd_driver_fixture.h"

#include <thread>

namespace {

class SdSystemEndToEnd : public SdDriverRunningTest {
protected:
    void SetUp() override
    {
        SdDriverRunningTest::SetUp();
        // Started again, this time over the driver: output start, then the mixer thread.
        SNDL_Shutdown();
        SND_Init();
    }

    // Waits (yielding) for the mixer thread to make the condition true; false if it never does.
    template <class Fn> static bool MixerReaches(Fn condition)
    {
        for (int i = 0; i < 2000000 && !condition(); ++i)
            std::this_thread::yield();
        return condition();
    }
};

TEST_F(SdSystemEndToEnd, AToneReachesTheNullSinkAndItsVoiceEndsAndIsReclaimed)
{
    EXPECT_TRUE(SD_MixerRunning());
    EXPECT_EQ(-1, g_sd.output.outputStatus); // no device: the null sink takes the passes
    SdTestAsset tone{"tone.wav"};
    tone.frameCount = 2400;
    SetLoaded(AddBank({{"tone", {{"tone.wav", SND_STORAGE_LOADED}}}}), {tone});
    const uint32_t loudBefore = g_sdNullSink.loudFrames.load();

    const int32_t id = PlayNow("tone");
    ASSERT_NE(-1, id);
    const int index = SND_FindVoiceByPlaybackId(id);
    ASSERT_GE(index, SND_MAX_STREAM_VOICES);
    SdVoice *voice = g_sd.voices[index];
    ASSERT_NE(nullptr, voice);
    Frame(); // the core's levels reach the voice's next block

    ASSERT_TRUE(MixerReaches([&] { return SD_VoiceIsDone(voice); }));
    EXPECT_GT(g_sdNullSink.loudFrames.load(), loudBefore);
    EXPECT_EQ(2400u, voice->framesPlayed.load());
    Frame(); // done: the core stops the voice and the driver lets it go
    EXPECT_EQ(0, VoicesInUse());
    EXPECT_EQ(nullptr, g_sd.voices[index]);
    EXPECT_TRUE(MixerReaches([] { return g_sd.voicesInUse.load() == 0; }));
    EXPECT_GT(g_sd.mixPassCount.load(), 0u);
}

} // namespace
