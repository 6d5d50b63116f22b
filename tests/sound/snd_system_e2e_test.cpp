// End to end: sound started over the driver with banks loaded from their asset bank files on the
// stream layer's thread, the worker job on the job queue's worker threads, and a stream of plays
// and stops from the caller's thread. The mixer thread is stopped: the test runs a pass after each
// round, which returns the released voices to the driver's pool.
#include "sound/snd_running_fixture.h"

#include "sound/sd_driver_local.h"
#include "sound/snd_queue.h"

#include <thread>

#include "support/e2e_wait.h"
#include "support/files_test_support.h"
#include "support/processors_test_support.h"
#include "universal/com_stream.h"
#include "win32/win_threads.h"
#include "win32/win_workers.h"
#include "zk/jobqueue/jobqueue.h"
#include "zk/zk_test_support.h"

namespace {

class SoundSystemEndToEnd : public SoundRunningTest {
protected:
    void SetUp() override
    {
        SoundRunningTest::SetUp();
        m_fs.Begin();
        EngineEnv_SetBool("fs_usedevdir", true);
        Stream_Init();
        Sys_InitMainThread();
        m_capture.Install();
        ProcessorsTest_Use(4);
        Sys_InitWorkerThreads();
    }
    void TearDown() override
    {
        Sys_ShutdownWorkerThreads();
        Sys_InitProcessors();
        EXPECT_TRUE(m_capture.fatals.empty());
        SoundRunningTest::TearDown();
        EngineEnv_SetBool("fs_usedevdir", false);
        m_fs.Stop();
    }

    SndTestBank *AddFileBank(const std::string &zone, const std::vector<SndTestAliasList> &lists,
                             const std::vector<SndTestAsset> &streamed, const std::vector<SndTestAsset> &loaded)
    {
        m_banks.push_back(std::make_unique<SndTestBank>(zone, lists));
        SndTestBank *bank = m_banks.back().get();
        bank->SetFiles(zone, "all", true);
        bank->AddDuck("default");
        for (const SndTestAliasList &list : lists) {
            SndAliasList *added = bank->List(list.name);
            for (int i = 0; i < added->count; ++i)
                Playable(&added->head[i]);
        }
        SndTestBankFile streamedFile;
        streamedFile.assets = streamed;
        SndTestBankFile loadedFile;
        loadedFile.assets = loaded;
        m_fs.Write("main/sound/bank/q7/" + zone + ".all.sabs", SndTestBankFile_Build(streamedFile));
        m_fs.Write("main/sound/bank/q7/" + zone + ".all.sabl", SndTestBankFile_Build(loadedFile));
        SND_AddBank(bank->Asset());
        return bank;
    }

    FilesTestFileSystem m_fs;
    ZkCapture m_capture;
};

TEST_F(SoundSystemEndToEnd, PlaysAndStopsRunInOrderOnTheWorkerAndEveryPoolComesBack)
{
    SndTestBank *bank = AddFileBank("e2e", {{"shot", {{"shot.wav", SND_STORAGE_LOADED}}}, {"music", {{"music.wav", SND_STORAGE_STREAMED}}}},
                                    {{"music.wav", std::string(2000, 'm')}}, {{"shot.wav", std::string(9600, '\0')}});
    EXPECT_EQ(1, g_snd.queues.pendingBankCount.load());
    // The reads complete on the stream layer's thread; each sound frame steps the bank. The
    // loader's wait does the same between its naps.
    for (int i = 0; i < 20000 && !g_snd.bankUpdateDone; ++i) {
        g_sb.bankAdded = 0;
        SND_UpdateWait();
        std::this_thread::yield();
    }
    ASSERT_TRUE(g_snd.bankUpdateDone) << bank->Asset()->state;
    EXPECT_EQ(SND_BANK_LOADED, bank->Asset()->state);
    SND_NotifyPump();
    EXPECT_EQ(0, g_snd.queues.pendingBankCount.load());

    constexpr int kRounds = 40;
    constexpr int kPlaysPerRound = 49;
    std::vector<int32_t> ids;
    int calls = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < kPlaysPerRound; ++k, ++calls) {
            const char *name = k % 7 == 0 ? "music" : "shot";
            if (k % 7 == 0)
                SND_Play(name, 0, 1.0f, static_cast<uint32_t>(k + 1), nullptr, nullptr, false);
            else
                ids.push_back(SND_Playback(name, 0, 1.0f, static_cast<uint32_t>(k + 1), nullptr, nullptr, false, false));
            if (k == kPlaysPerRound / 2) {
                // The frame's paced update: a worker takes the job while this thread does not help.
                EngineEnv_SetNow(EngineEnv_Now() + 16);
                SND_UpdateIfDue();
                while (snd_update_fence.load())
                    std::this_thread::yield();
                // Only the worker ran sound updates: the driver plays a voice for every play so far,
                // on the voices taken in the order of the calls.
                size_t playback = ids.size() - (k - k / 7);
                int lastVoice[2] = {-1, -1};
                for (int j = 0; j <= k; ++j) {
                    const bool music = j % 7 == 0;
                    int voice = -1;
                    for (int i = 0; i < SND_MAX_VOICES && voice < 0; ++i)
                        voice = !SND_IsVoiceFree(i) && g_snd.voice[i].sndEnt == static_cast<uint32_t>(j + 1) ? i : -1;
                    ASSERT_NE(-1, voice) << round << " " << j;
                    ASSERT_NE(nullptr, g_sd.voices[voice]) << round << " " << j;
                    ASSERT_EQ(SND_HashName(music ? "music" : "shot"), g_snd.voiceAliasId[voice]) << round << " " << j;
                    if (!music) {
                        ASSERT_EQ(ids[playback++], g_snd.voice[voice].playbackId) << round << " " << j;
                    }
                    ASSERT_LT(lastVoice[music], voice) << round << " " << j;
                    lastVoice[music] = voice;
                }
            }
        }
        SND_StopSounds(0);
        ++calls;
        EXPECT_EQ(0, VoicesInUse()) << round;
        SND_NotifyPump();
        // A streamed voice waits for its read in flight (on the stream layer's thread) before the
        // mixer frees it: mix until the streams are back, as the mixer's own passes would.
        std::vector<float> mix(SD_MIX_MAX_FRAMES * SD_OUTPUT_CHANNELS);
        SD_MixPass(mix.data(), SD_MIX_MAX_FRAMES);
        const E2eDeadline deadline(E2E_REPLY_TIMEOUT_MS);
        while (g_sd.streamsInUse.load() && !deadline.Passed()) {
            std::this_thread::yield();
            SD_MixPass(mix.data(), SD_MIX_MAX_FRAMES);
        }
        ASSERT_EQ(0u, g_sd.streamsInUse.load()) << round;
    }
    EXPECT_EQ(2000, calls);

    for (int32_t id : ids)
        EXPECT_FALSE(SND_IsPlaying(id));
    EXPECT_EQ(0, g_snd.queues.commandsInUse.load());
    EXPECT_EQ(0, g_snd.queues.notifyInUse.load());
    EXPECT_EQ(0, g_snd.queues.playbacksInUse.load());

    // Shutting down stops everything and leaves every public call inert.
    SND_Shutdown();
    EXPECT_FALSE(SND_Active());
    EXPECT_EQ(nullptr, g_sd.output.bufferReadyEvent); // the driver's output is shut
    EXPECT_EQ(0u, g_sd.voicesInUse.load());
    EXPECT_EQ(-1, SND_Playback("shot", 0, 1.0f, SND_ENT_NONE, nullptr, nullptr, false, false));
}

} // namespace
