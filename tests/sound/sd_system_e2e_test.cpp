// End to end: the sound system started over the real driver on the platform stand-ins (no audio
// device), its bank read from asset bank files on the stream layer's thread, the sound updates
// run by the worker job, and the mixer thread rendering a loaded PCM tone into the null sink
// until the voice ends and is reclaimed.
#include "sound/sd_driver_fixture.h"

#include "sound/snd_queue.h"

#include <algorithm>
#include <iterator>
#include <thread>

#include "support/files_test_support.h"
#include "support/processors_test_support.h"
#include "universal/com_stream.h"
#include "win32/win_threads.h"
#include "win32/win_workers.h"
#include "zk/zk_test_support.h"

namespace {

class SdSystemEndToEnd : public SdDriverRunningTest {
protected:
    void SetUp() override
    {
        SdDriverRunningTest::SetUp();
        m_fs.Begin();
        EngineEnv_SetBool("fs_usedevdir", true);
        Stream_Init();
        Sys_InitMainThread();
        m_capture.Install();
        ProcessorsTest_Use(4);
        Sys_InitWorkerThreads();
        // Started again, this time with the mixer thread running: output start, then the mixer.
        SNDL_Shutdown();
        SND_Init();
    }
    void TearDown() override
    {
        Sys_ShutdownWorkerThreads();
        Sys_InitProcessors();
        EXPECT_TRUE(m_capture.fatals.empty());
        SdDriverRunningTest::TearDown();
        EngineEnv_SetBool("fs_usedevdir", false);
        m_fs.Stop();
    }

    // A bank whose loaded (or streamed) file holds a 1 kHz tone of 16-bit samples at 48 000 Hz.
    SndTestBank *AddToneBank(uint32_t frames, uint32_t storage = SND_STORAGE_LOADED)
    {
        m_banks.push_back(std::make_unique<SndTestBank>("e2e", std::vector<SndTestAliasList>{{"tone", {{"tone.wav", storage}}}}));
        SndTestBank *bank = m_banks.back().get();
        bank->SetFiles("e2e", "all", true);
        bank->AddDuck("default");
        Playable(&bank->List("tone")->head[0]);
        SdTestAsset tone{"tone.wav"};
        tone.frameCount = frames;
        const std::vector<uint8_t> pcm = Tone(tone);
        SndTestAsset asset;
        asset.fileName = "tone.wav";
        asset.data.assign(pcm.begin(), pcm.end());
        asset.frameCount = frames;
        SndTestBankFile withTone;
        withTone.assets = {asset};
        const bool streamed = storage == SND_STORAGE_STREAMED;
        m_fs.Write("main/sound/bank/q7/e2e.all.sabs", SndTestBankFile_Build(streamed ? withTone : SndTestBankFile{}));
        m_fs.Write("main/sound/bank/q7/e2e.all.sabl", SndTestBankFile_Build(streamed ? SndTestBankFile{} : withTone));
        SND_AddBank(bank->Asset());
        for (int i = 0; i < 20000 && !g_snd.bankUpdateDone; ++i) {
            g_sb.bankAdded = 0;
            SND_UpdateWait();
            std::this_thread::yield();
        }
        EXPECT_EQ(SND_BANK_LOADED, bank->Asset()->state);
        SND_NotifyPump();
        return bank;
    }
    // Waits (yielding) for the other threads to make the condition true; false if they never do.
    template <class Fn> static bool Reaches(Fn condition)
    {
        for (int i = 0; i < 2000000 && !condition(); ++i)
            std::this_thread::yield();
        return condition();
    }
    // A sound update run by the worker job.
    void WorkerFrame()
    {
        EngineEnv_SetNow(EngineEnv_Now() + 16);
        SND_UpdateWait();
        SND_UpdateWait(); // the first has finished once the second is submitted
    }

    FilesTestFileSystem m_fs;
    ZkCapture m_capture;
};

TEST_F(SdSystemEndToEnd, AToneReachesTheNullSinkAndItsVoiceEndsAndIsReclaimed)
{
    EXPECT_TRUE(SD_MixerRunning());
    EXPECT_EQ(-1, g_sd.output.outputStatus); // no device: the null sink takes the passes
    ASSERT_EQ(SND_BANK_LOADED, AddToneBank(2400)->Asset()->state);
    const uint32_t loudBefore = g_sdNullSink.loudFrames.load();

    const int32_t id = SND_Playback("tone", 0, 1.0f, 5, nullptr, nullptr, false, false);
    ASSERT_NE(-1, id);
    WorkerFrame(); // the play command runs: the voice reaches the driver
    const int index = SND_FindVoiceByPlaybackId(id);
    ASSERT_GE(index, SND_MAX_STREAM_VOICES);
    SdVoice *voice = g_sd.voices[index];
    ASSERT_NE(nullptr, voice);
    WorkerFrame(); // the core's levels reach the voice's next block

    ASSERT_TRUE(Reaches([&] { return SD_VoiceIsDone(voice); }));
    EXPECT_GT(g_sdNullSink.loudFrames.load(), loudBefore);
    EXPECT_EQ(2400u, voice->framesPlayed.load());
    WorkerFrame(); // done: the core stops the voice and the driver lets it go
    EXPECT_EQ(0, VoicesInUse());
    EXPECT_EQ(nullptr, g_sd.voices[index]);
    EXPECT_TRUE(Reaches([] { return g_sd.voicesInUse.load() == 0; }));
    EXPECT_GT(g_sd.mixPassCount.load(), 0u);
    SND_NotifyPump();
    EXPECT_FALSE(SND_IsPlaying(id));
}

TEST_F(SdSystemEndToEnd, AStreamedToneIsReadInTurnsPlayedToItsEndAndReclaimed)
{
    // 40 000 frames: 80 000 bytes, five buffers' worth.
    ASSERT_EQ(SND_BANK_LOADED, AddToneBank(12000, SND_STORAGE_STREAMED)->Asset()->state);
    const uint32_t loudBefore = g_sdNullSink.loudFrames.load();
    const int32_t id = SND_Playback("tone", 0, 1.0f, 5, nullptr, nullptr, false, false);
    ASSERT_NE(-1, id);
    WorkerFrame();
    const int index = SND_FindVoiceByPlaybackId(id);
    ASSERT_GE(index, 0);
    ASSERT_LT(index, SND_MAX_STREAM_VOICES);
    SdVoice *voice = g_sd.voices[index];
    ASSERT_NE(nullptr, voice);
    ASSERT_NE(nullptr, voice->source.stream);
    // The updates ask for the buffers as the mixer empties them; the voice starts once data came.
    ASSERT_TRUE(Reaches([&] {
        WorkerFrame();
        return SD_VoiceIsDone(voice);
    }));
    EXPECT_EQ(12000u, voice->framesPlayed.load());
    EXPECT_GT(g_sdNullSink.loudFrames.load(), loudBefore);
    WorkerFrame();
    EXPECT_EQ(0, VoicesInUse());
    EXPECT_TRUE(Reaches([] { return g_sd.voicesInUse.load() == 0 && g_sd.streamsInUse.load() == 0; }));
}

// Priming reads the start of a streamed asset ahead of its sound on the stream layer's thread; a
// request's slot is free again once its read has ended, so priming never runs out of slots.
TEST_F(SdSystemEndToEnd, PrimeRequestsAreReadAndTheirSlotsFreed)
{
    ASSERT_EQ(SND_BANK_LOADED, AddToneBank(12000, SND_STORAGE_STREAMED)->Asset()->state);
    const auto recorded = [] {
        return std::count_if(std::begin(g_sd.primeRequests), std::end(g_sd.primeRequests),
                             [](const SdPrimeRequest &r) { return r.fileName != nullptr; });
    };
    for (int i = 0; i < SD_PRIME_REQUEST_COUNT; ++i)
        SD_PrimeAliasList(SND_HashName("tone"), 0);
    ASSERT_EQ(SD_PRIME_REQUEST_COUNT, recorded());
    ASSERT_TRUE(Reaches([&] {
        WorkerFrame();
        return recorded() == 0;
    }));
    SD_PrimeAliasList(SND_HashName("tone"), 0);
    EXPECT_EQ(1, recorded()) << "a new request finds a slot";
    ASSERT_TRUE(Reaches([&] {
        WorkerFrame();
        return recorded() == 0;
    }));
}

} // namespace
