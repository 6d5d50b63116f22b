// The public calls queue commands that the sound worker runs in order; notifies come back to the
// caller's side; playback records and the worker job's pacing.
#include "sound/snd_jobs_fixture.h"

#include "sound/sd_driver_local.h"
#include "sound/snd_queue.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <set>
#include <thread>
#include <vector>

#include "qcommon/com_error.h"
#include "universal/com_workercmds.h"
#include "win32/win_threads.h"
#include "zk/jobqueue/jobqueue.h"
#include "zk/zk_test_support.h"

namespace {

// Checks the path from the public SND_ calls to the sound worker and back. A public call takes a
// command record from a pool and puts it on a ring; SND_UpdateWait has the worker run what is
// queued, and SND_NotifyPump handles the notifies that come back, which also return playback
// records. The tests therefore look at the ring before the wait, at voices and g_snd after it, and
// at playback counts after the pump. Further tests cover job pacing, entity states, the lock-free
// pools under threads, the path of a passing shot, and calls made with sound off.
int QueuedCommands()
{
    const SndQueues &q = g_snd.queues;
    // Head and tail are wrapped indices, so head can be the smaller one; the mask corrects the
    // difference. In a ring of 8, head 1 and tail 6 give (1 - 6) & 7 = 3 queued.
    return static_cast<int>((q.command_q_head - q.command_q_tail) & (SND_COMMAND_RING - 1));
}

class SoundQueueTest : public SoundJobsTest {
protected:
    void SetUp() override
    {
        SoundJobsTest::SetUp();
        // The tests' common sound: a loaded, non-looping second of silence.
        AddBank({{"shot", {{"shot.wav", SND_STORAGE_LOADED}}}});
    }
};

TEST_F(SoundQueueTest, NothingIsQueuedForAliasZeroOrWhileOffButABadEntityIndexAlwaysRaises)
{
    SND_PlayAliasId(0, 0, 1.0f, SND_ENT_NONE, nullptr, nullptr, false);
    EXPECT_EQ(0, QueuedCommands());
    SND_Play("shot", 0, 1.0f, SND_ENT_RESERVED, nullptr, nullptr, false);
    EXPECT_EQ(1, QueuedCommands());

    struct Case {
        uint32_t entIndex;
        bool raises;
    };
    // The cases stand on both sides of each limit: 1791 is the last index accepted before the
    // refused range, and 1792 to 4093 raise, while 4094 and 4095 are accepted again.
    const Case cases[] = {{1791, false}, {1792, true}, {3000, true}, {4093, true}, {4094, false}, {4095, false}};
    // Running the cases with sound off as well shows that the index is checked before the init
    // flag: a bad one raises either way, but a good one is queued only while sound is on.
    for (bool on : {true, false}) {
        g_snd.init = on ? 1 : 0;
        for (const Case &c : cases) {
            const int before = QueuedCommands();
            const bool raised = EngineEnv_Raises([&] { SND_Play("shot", 0, 1.0f, c.entIndex, nullptr, nullptr, false); });
            EXPECT_EQ(c.raises, raised) << c.entIndex << " on " << on;
            if (raised) {
                EXPECT_STREQ("Invalid sound handle", com_errorMessage);
            }
            EXPECT_EQ(before + (on && !c.raises ? 1 : 0), QueuedCommands()) << c.entIndex;
        }
    }
    g_snd.init = 1;
    // The loop leaves a raised error behind, which is cleared before the calls below.
    EngineEnv_ClearPendingError();
    // Everything off: no public call queues anything.
    g_snd.init = 0;
    const int before = QueuedCommands();
    SND_StopSounds(0);
    SND_SetMusicState("calm");
    SND_FadeOut();
    // With sound off there is no playback to name, so the caller gets -1.
    EXPECT_EQ(-1, SND_Playback("shot", 0, 1.0f, SND_ENT_NONE, nullptr, nullptr, false, false));
    EXPECT_EQ(before, QueuedCommands());
    g_snd.init = 1;
}

TEST_F(SoundQueueTest, PossiblyUpdateSubmitsOneJobPerIntervalAndNoneWhileOneIsQueued)
{
    EngineEnv_SetNow(5000);
    SND_PossiblyUpdate(15);
    // Same time and a job already queued: this call must add nothing.
    SND_PossiblyUpdate(15);
    EXPECT_EQ(1, Com_QueuedWorkerCmdsOfType(&updatesound_workerCmd));
    // The fence is non-zero while an update job is outstanding and returns to 0 when the job has
    // finished.
    EXPECT_NE(0u, snd_update_fence.load());
    Com_FinishWorkerCmdsOfType(&updatesound_workerCmd);
    EXPECT_EQ(0u, snd_update_fence.load());

    // Within the interval, then at exactly 15 ms: nothing; past it: one more.
    const struct {
        // Each advance adds to the one before, so the steps fall 5, 15 and 16 ms after the first
        // submission at 5000. Only the last is past the interval of 15.
        int advance;
        int submitted;
    } steps[] = {{5, 0}, {10, 0}, {1, 1}};
    for (const auto &step : steps) {
        EngineEnv_SetNow(EngineEnv_Now() + step.advance);
        SND_PossiblyUpdate(15);
        EXPECT_EQ(step.submitted, Com_QueuedWorkerCmdsOfType(&updatesound_workerCmd)) << EngineEnv_Now();
        // Finishes whatever was submitted, so that a job still queued cannot be the reason for a
        // count.
        Com_FinishWorkerCmdsOfType(&updatesound_workerCmd);
    }
}

TEST_F(SoundQueueTest, PlaybacksRunOutWithAMessageAndTheSoundStillPlays)
{
    // Playback ids start at 1 and are handed out in order while the worker has not yet run.
    for (int i = 0; i < SND_PLAYBACK_COUNT; ++i)
        ASSERT_EQ(i + 1, SND_Playback("shot", 0, 1.0f, SND_ENT_NONE, nullptr, nullptr, false, false));
    const int queued = QueuedCommands();
    EnginePrintCapture print;
    EXPECT_EQ(-1, SND_Playback("shot", 0, 1.0f, SND_ENT_NONE, nullptr, nullptr, false, false));
    EXPECT_TRUE(print.Saw("SOUND: ran out of playbacks\n"));
    // Running out costs the caller the id, not the sound: the play is still queued, with a null
    // playback record.
    ASSERT_EQ(queued + 1, QueuedCommands());
    SndPlayCommand last;
    memcpy(&last, g_snd.queues.command_q[(g_snd.queues.command_q_head - 1) & (SND_COMMAND_RING - 1)].load()->payload,
           sizeof(last));
    EXPECT_EQ(nullptr, last.playback);
    EXPECT_EQ(SND_HashName("shot"), last.aliasId);

    // 58 voices start; the worker refuses the rest, whose records come back through the notifies.
    SND_UpdateWait();
    EXPECT_EQ(SND_MAX_RAM_VOICES, static_cast<int>(std::count_if(std::begin(g_sd.voices), std::end(g_sd.voices), [](const SdVoice *v) { return v; })));
    // Until the pump runs, the records of the refused plays still count as in use.
    SND_NotifyPump();
    EXPECT_EQ(SND_MAX_RAM_VOICES, g_snd.queues.playbacksInUse.load());
    // Plays run in order, so ids 1 to SND_MAX_RAM_VOICES got the voices, and the next id is the
    // first one refused.
    EXPECT_TRUE(SND_IsPlaying(1));
    int length = 0;
    EXPECT_TRUE(SND_GetKnownLength(1, &length));
    // 48000 frames at 48000 Hz last 1000 ms.
    EXPECT_EQ(1000, length);
    EXPECT_FALSE(SND_IsPlaying(SND_MAX_RAM_VOICES + 1));
    EXPECT_FALSE(SND_GetKnownLength(SND_MAX_RAM_VOICES + 1, &length));
    SND_StopSounds(0);
    // One pump after SND_StopSounds is enough to bring the remaining records back; no
    // SND_UpdateWait is needed between them.
    SND_NotifyPump();
    EXPECT_EQ(0, g_snd.queues.playbacksInUse.load());
}

TEST_F(SoundQueueTest, AFullRingKeepsEveryCommandInOrderAndEveryRecordComesBack)
{
    // Each play names its own alias, whose file is at a rate the driver refuses: its start fails
    // with a message naming the alias, and every voice stays free.
    constexpr int kPlays = SND_COMMAND_POOL + 40;
    std::vector<SndTestAliasList> lists;
    for (int i = 0; i < kPlays; ++i)
        lists.push_back({"refused" + std::to_string(i), {{"refused" + std::to_string(i) + ".wav", SND_STORAGE_LOADED}}});
    SndLoadedAssets &loaded = AddBank(lists)->Asset()->loadedAssets;
    // AddBank gave the entries a rate the driver accepts. They are sorted by id rather than by
    // name, so the rate is changed on the whole table.
    for (uint32_t i = 0; i < loaded.entryCount; ++i)
        loaded.entries[i].frameRateIndex = 5; // 44 100 Hz
    EnginePrintCapture print;
    // The modulo keeps the entity index under 1792, where SND_PlayAliasId would raise instead of
    // queueing.
    for (int i = 0; i < kPlays; ++i)
        SND_PlayAliasId(SND_HashName(("refused" + std::to_string(i)).c_str()), 0, 1.0f, static_cast<uint32_t>(i % 1700),
                        nullptr, nullptr, false);
    SND_UpdateWait();
    const std::string text = print.Text();
    size_t at = 0;
    for (int i = 0; i < kPlays; ++i) {
        // Each search starts where the last message was found, so a message out of order is missed
        // and the test fails. The space after the number keeps refused1 from matching refused10.
        at = text.find("invalid sample rate refused" + std::to_string(i) + " 44100\n", at);
        ASSERT_NE(std::string::npos, at) << i;
    }
    EXPECT_EQ(0, VoicesInUse());
    EXPECT_EQ(0u, g_sd.voicesInUse.load());
    EXPECT_EQ(0, g_snd.queues.commandsInUse.load());
    // The in-use counter could read 0 with a record lost, so the free list itself is counted too.
    int free = 0;
    for (SndCommand *c = g_snd.queues.commandFreeList.head.load().record; c; c = c->next)
        ++free;
    EXPECT_EQ(SND_COMMAND_POOL, free);
}

TEST_F(SoundQueueTest, EveryNotifyRecordFindsASlotAndAnEmptyPoolIsReported)
{
    // Nothing pumps during this loop, so each call holds on to its record until the pool is empty.
    for (int i = 0; i < SND_NOTIFY_POOL; ++i)
        SND_LengthNotify(i, 100);
    EXPECT_EQ(SND_NOTIFY_POOL, g_snd.queues.notifyInUse.load());
    {
        EnginePrintCapture print;
        // With no record left the notify is dropped with a message; the caller neither waits nor
        // fails.
        SND_LengthNotify(0, 100);
        EXPECT_TRUE(print.Saw("SOUND out of notifies 512\n"));
    }
    SND_NotifyPump();
    // Exactly the pool's worth was handled: the dropped notify was not queued behind the others.
    EXPECT_EQ(SND_NOTIFY_POOL, g_snd.queues.notifiesProcessed);
    EXPECT_EQ(0, g_snd.queues.notifyInUse.load());
    EXPECT_EQ(nullptr, SND_PeekNotify());
}

TEST_F(SoundQueueTest, EntityStatesAreCreatedFoundAndRecycledAfterThreeUnusedFrames)
{
    const float origin[3] = {1.0f, 2.0f, 3.0f};
    const float velocity[3] = {0.0f, 0.0f, 0.0f};
    const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Neither the "no entity" index nor a stationary handle has a state, even when creation is
    // asked for.
    EXPECT_EQ(nullptr, SND_GetEntState(SND_ENT_NONE, true));
    EXPECT_EQ(nullptr, SND_GetEntState(7 | SND_ENT_STATIONARY_BIT, true));
    g_snd.frame = 10;
    SNDL_SetEntState(7, origin, velocity, axis);
    SNDL_SetEntState(7 | (3u << 12), origin, velocity, axis); // same slot, newer sequence
    float out[3];
    float outVelocity[3];
    float outAxis[3][3];
    ASSERT_TRUE(SND_GetEntPosition(7, out, outVelocity, outAxis));
    EXPECT_EQ(2.0f, out[1]);
    // Without the create flag, an entity that was not set gives null and no state is made.
    EXPECT_EQ(nullptr, SND_GetEntState(8, false));
    // A miss asks the caller's side, which finds no client game and drops the request.
    EXPECT_FALSE(SND_GetEntPosition(8, out, outVelocity, outAxis));
    // The request is a notify, answered on the caller's side by the pump. With no client game, the
    // pump queues no state command in reply.
    EXPECT_EQ(1, g_snd.queues.notifyInUse.load());
    SND_NotifyPump();
    EXPECT_EQ(0, QueuedCommands());

    // The state was last set on frame 10. It is still there on 11 and 12 and goes on 13, when 13 -
    // 10 = 3. The lookups pass false for create and do not keep it alive.
    for (uint32_t frame = 11; frame <= 13; ++frame) {
        g_snd.frame = frame;
        SND_EntStateFrame();
        EXPECT_EQ(frame < 13, SND_GetEntState(7, false) != nullptr) << frame;
    }
    // The index entry must go together with the state, or a later lookup would reach a recycled
    // record.
    EXPECT_EQ(nullptr, g_snd.queues.entStateIndex[7]);
    SND_ResetEntState();
}

// Every record once in its free list, with no cycle.
template <class T> int FreeRecords(const SndFreeList<T> &list, int limit)
{
    std::set<const T *> seen;
    // The limit bounds the walk: a list that is too long stops at limit + 1 records, which cannot
    // equal the expected size.
    for (const T *record = list.head.load().record; record && static_cast<int>(seen.size()) <= limit;
         record = record->next) {
        // A record met twice means a cycle, which would otherwise be followed for ever; -1 matches
        // no expected count.
        if (!seen.insert(record).second)
            return -1;
    }
    return static_cast<int>(seen.size());
}

TEST_F(SoundQueueTest, FreeListsStayWholeUnderThreadsTakingAndReturningRecords)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            // Four threads make 80000 takes and returns on each list, so that they often meet at
            // the same list head.
            for (int i = 0; i < 20000; ++i) {
                SndPlayback *playback = SND_AllocatePlayback(static_cast<uint32_t>(t + 1), SND_ENT_NONE);
                SndCommand *command = SND_AllocCommand();
                if (playback)
                    SND_FreePlayback(playback);
                // The call returns a chain of records given by its first, last and length; here
                // one record is both ends.
                SND_FreeCommands(command, command, 1);
            }
        });
    }
    // FreeRecords reads plain next pointers, so the lists must be at rest before they are walked.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(0, g_snd.queues.playbacksInUse.load());
    EXPECT_EQ(0, g_snd.queues.commandsInUse.load());
    EXPECT_EQ(SND_PLAYBACK_COUNT, FreeRecords(g_snd.queues.playbackFreeList, SND_PLAYBACK_COUNT));
    EXPECT_EQ(SND_COMMAND_POOL, FreeRecords(g_snd.queues.commandFreeList, SND_COMMAND_POOL));
}

// Head is the next slot to be written, so the newest command is one behind it; the mask takes
// index 0 back to the ring's last slot. Something must be queued, or the slot holds no current
// command.
SndCommand *LastQueued()
{
    return g_snd.queues.command_q[(g_snd.queues.command_q_head - 1) & (SND_COMMAND_RING - 1)].load();
}

TEST_F(SoundQueueTest, DucksAndContextsFallBackOrRefuseWithTheirMessages)
{
    // The globals are taken out while the context is added, then registered again with it in
    // place.
    SNDL_RemoveGlobals(m_globals.Record());
    m_globals.AddContext("weather", {"rain", "snow"});
    SNDL_AddGlobals(m_globals.Record());
    struct Case {
        const char *duck;
        const char *message; // null: none
    };
    // An empty, null or "default" name selects the default duck without a word. An unknown name
    // prints one message and still queues a command, with the default duck's id.
    const Case ducks[] = {{"", nullptr}, {nullptr, nullptr}, {"default", nullptr}, {"nope", "SOUND: Could not find duck nope\n"}};
    for (const Case &c : ducks) {
        EnginePrintCapture print;
        SND_SetDuck(2, c.duck, 0.5f);
        EXPECT_EQ(c.message ? 1 : 0, c.message ? print.Count(c.message) : print.Count("SOUND: Could not find duck"));
        // The payload begins with the call's first argument, here 2, followed by the duck's id.
        uint32_t words[3];
        memcpy(words, LastQueued()->payload, sizeof(words));
        EXPECT_EQ(2u, words[0]);
        EXPECT_EQ(g_snd.defaultId, words[1]);
    }

    const struct {
        const char *type;
        const char *value;
        bool queued;
    } contexts[] = {{"weather", "", true}, {"weather", "snow", true}, {"weather", "fog", false}, {"season", "", false}};
    for (const auto &c : contexts) {
        const int before = QueuedCommands();
        EnginePrintCapture print;
        SND_SetContext(c.type, c.value);
        EXPECT_EQ(before + (c.queued ? 1 : 0), QueuedCommands()) << c.type << " " << c.value;
        EXPECT_EQ(!c.queued, print.Saw("SOUND: Unknown sound context ")) << c.type << " " << c.value;
    }
    SND_UpdateWait();
    // The empty value and "snow" were queued in that order, so the later one stands; "fog" did not
    // reach the worker.
    EXPECT_EQ(SND_HashName("snow"), g_snd.contextValues[0]);
}

// The worker runs each queued command on its own state: the fader setters on the playback's
// voice (pitch and level clamped to their ranges), the script timescale, the music state, and a
// stop last.
TEST_F(SoundQueueTest, EachQueuedCommandReachesItsTarget)
{
    const int32_t playback = SND_Playback("shot", 0, 1.0f, SND_ENT_NONE, nullptr, nullptr, false, false);
    ASSERT_NE(-1, playback);
    // The voice exists only after the worker has run the play, and it is needed here to read the
    // setters' results.
    SND_UpdateWait();
    const int voice = SND_FindVoiceByPlaybackId(playback);
    ASSERT_GE(voice, 0);
    // Out of range on purpose: a pitch of 5 ends as a goal of 2, and the attenuation rate of -1
    // below leaves 0 on the voice.
    SND_SetPlaybackPitch(playback, 5.0f);
    SND_SetPlaybackPitchRate(playback, 2.0f);
    SND_SetPlaybackAttenuation(playback, 0.25f);
    SND_SetPlaybackAttenuationRate(playback, -1.0f);
    SND_SetScriptTimescale(0.5f);
    SND_SetMusicState("calm");
    SND_UpdateWait();
    const SndVoice &v = g_snd.voice[voice];
    EXPECT_EQ(2.0f, v.pitch.goal);
    EXPECT_EQ(2.0f, v.pitch.rate);
    EXPECT_EQ(0.25f, v.attenuation.goal);
    EXPECT_EQ(0.0f, v.attenuation.rate);
    EXPECT_EQ(0.5f, g_snd.timescaleAmount);
    EXPECT_EQ(SND_HashName("calm"), g_snd.musicState);
    SND_StopPlayback(playback);
    SND_UpdateWait();
    // Once the stop has run, the id no longer leads to a voice.
    EXPECT_EQ(-1, SND_FindVoiceByPlaybackId(playback));
}

// Plain geometry with a radius of 250. A shot 100 to the side enters where x = -sqrt(250² - 100²)
// = -229.13. At 250 to the side it just touches, which does not count as crossing.
TEST(SoundWhizby, TheShotCrossesTheListenersSphereOnlyInsideItsRadius)
{
    const float listener[3] = {0.0f, 0.0f, 0.0f};
    const struct {
        float start[3];
        float end[3];
        bool crosses;
        float entryX;
    } cases[] = {
        {{-500, 100, 0}, {500, 100, 0}, true, -229.12881f},  // passes 100 from the listener
        {{-500, 250, 0}, {500, 250, 0}, false, 0.0f},         // touches the sphere: d = 0
        {{-500, 400, 0}, {500, 400, 0}, false, 0.0f},         // misses
        {{-100, 0, 0}, {500, 0, 0}, true, -100.0f},           // starts inside: enters at the start
        {{-500, 0, 0}, {-300, 0, 0}, false, 0.0f},            // ends before the sphere
    };
    for (const auto &c : cases) {
        float entry[3];
        float exit[3];
        // The end point comes before the start point in this call.
        EXPECT_EQ(c.crosses, SND_WhizbyPath(c.end, c.start, listener, 250.0f, entry, exit)) << c.start[1];
        if (c.crosses) {
            EXPECT_NEAR(c.entryX, entry[0], 1e-2f);
            // The shots run parallel to the x axis, so the entry point keeps the start's y.
            EXPECT_NEAR(c.start[1], entry[1], 1e-3f);
        }
    }
}

// What the dedicated server's start-up, fast-file loads and quit ask of sound: only the globals
// are set up, and every other call returns at once.
class SoundOffTest : public SoundTest {};

// SND_Init is not called, so init stays 0 throughout. The calls follow a server's life in order:
// globals, bank and patch loads, frames, reset, removal and shutdown, the last two for things that
// were never registered or started.
TEST_F(SoundOffTest, TheDedicatedServersRoadNeverStartsSoundAndEveryCallReturnsAtOnce)
{
    SndTestBank bank("zone", {{"shot", {{"shot.wav", SND_STORAGE_LOADED}}}});
    SndTestGlobals globals;
    SndTestPatch patch("zone");
    SND_AddGlobals(globals.Record());
    SND_AddBank(bank.Asset());
    SND_AddPatch(patch.Asset());
    SND_WaitForZoneBankLoads();
    SND_PossiblyUpdate(15);
    SND_UpdateIfDue();
    SND_Play("shot", 0, 1.0f, SND_ENT_NONE, nullptr, nullptr, false);
    SND_BeginFrame(false, false, 1.0f, 0, 0, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, false);
    SND_EndFrame();
    SND_GameReset();
    SND_RemoveBank(bank.Asset());
    SND_Shutdown();
    EXPECT_EQ(0u, g_snd.init);
    EXPECT_EQ(SND_GLOBALS_MAGIC, g_snd.magic);
    EXPECT_EQ(0u, g_snd.queues.command_init);
    // The bank and patch were offered but not registered, and the globals record was not kept
    // either, as global_constants shows.
    EXPECT_EQ(0u, g_sb.bankCount);
    EXPECT_EQ(0u, g_sb.patchCount);
    EXPECT_EQ(nullptr, g_snd.global_constants);
    EXPECT_EQ(0u, snd_update_fence.load());
    EXPECT_FALSE(SND_IsPlaying(1));
}

} // namespace
