// Alias playback on the voices: limits, stealing, variants, looping voices, secondary aliases,
// pause and length notifications.
#include "sound/snd_running_fixture.h"

#include "sound/sd_driver_local.h"

#include <algorithm>
#include <string>

#include "support/files_test_support.h"
#include "universal/com_random.h"

namespace {

// The tests set the alias fields and the frame and time in g_snd by hand, start sounds with
// PlayNow, and then look up which playback ids still have a voice. A refused play returns -1, and
// a stopped voice's id is no longer found, so the two together tell a refusal from a steal.
class SoundVoiceTest : public SoundRunningTest {};

// Both limit types are two-bit fields in flags0, so a test clears 3u at the shift before it sets a
// new type. Or-ing alone would mix the new type with the old one.
constexpr uint32_t kLimitShift = 25;
constexpr uint32_t kEntityLimitShift = 27;

TEST_F(SoundVoiceTest, AnEntityLimitRefusesASecondPlayInOneFrameEvenBelowTheCount)
{
    AddBank({{"step", {{"step.wav", SND_STORAGE_LOADED}}}});
    SndAlias *alias = Variant("step");
    // Four is more than the voices this test ever starts on one entity, so the count itself can
    // never be the reason for a refusal.
    alias->entityLimitCount = 4;
    for (uint32_t type : {SND_LIMIT_OLDEST, SND_LIMIT_REJECT, SND_LIMIT_PRIORITY}) {
        SND_StopAllVoices();
        alias->flags0 = (alias->flags0 & ~(3u << kEntityLimitShift)) | (type << kEntityLimitShift);
        // Each type gets two frame numbers of its own, this one and the next. A frame shared with
        // the previous type could carry a start over and refuse the first play.
        g_snd.frame = 20 + type * 2;
        EXPECT_NE(-1, PlayNow("step", 5)) << type;
        EXPECT_EQ(-1, PlayNow("step", 5)) << type;
        EXPECT_NE(-1, PlayNow("step", 6)) << type; // another entity
        // In the next frame the same entity may start again, although its earlier voice is still
        // there: two voices are below the limit of four.
        ++g_snd.frame;
        EXPECT_NE(-1, PlayNow("step", 5)) << type;
    }
    // Without an entity limit one frame may start several.
    alias->flags0 &= ~(3u << kEntityLimitShift);
    SND_StopAllVoices();
    EXPECT_NE(-1, PlayNow("step", 5));
    EXPECT_NE(-1, PlayNow("step", 5));
}

TEST_F(SoundVoiceTest, AliasLimitsStopTheOldestRejectOrStealBySofterPriority)
{
    AddBank({{"gun", {{"gun.wav", SND_STORAGE_LOADED}}}});
    SndAlias *alias = Variant("gun");
    alias->limitCount = 2;
    // Each case fills the limit of two with a voice of priority 50 and a later one of priority 40,
    // then plays a third. OLDEST goes by start time and stops the first, while PRIORITY goes by
    // priority and can only take the second.
    const struct {
        uint32_t type;
        uint8_t priority; // of the third play
        bool plays;
        bool firstStopped;
    } cases[] = {
        {SND_LIMIT_OLDEST, 50, true, true},
        {SND_LIMIT_REJECT, 50, false, false},
        {SND_LIMIT_PRIORITY, 43, false, false}, // not above the softest's 40 + 3
        {SND_LIMIT_PRIORITY, 44, true, false},  // the softest, the second, stops
    };
    for (const auto &c : cases) {
        SND_StopAllVoices();
        alias->flags0 = (alias->flags0 & ~(3u << kLimitShift)) | (c.type << kLimitShift);
        // Equal bounds pin the priority to one number, whatever else would choose a value between
        // them.
        alias->minPriority = alias->maxPriority = 50;
        EngineEnv_SetNow(2000);
        g_snd.time = 2000;
        const int32_t first = PlayNow("gun");
        alias->minPriority = alias->maxPriority = 40;
        // The 100 ms between the plays make the first voice the older one; with equal times the
        // oldest would not be defined by this test.
        g_snd.time = 2100;
        const int32_t second = PlayNow("gun");
        alias->minPriority = alias->maxPriority = c.priority;
        const int32_t third = PlayNow("gun");
        EXPECT_EQ(c.plays, third != -1) << c.type << " " << int(c.priority);
        EXPECT_EQ(c.firstStopped, SND_FindVoiceByPlaybackId(first) < 0) << c.type;
        // Under PRIORITY the second voice is lost exactly when the third plays, so a refused play
        // must leave both earlier voices alone.
        if (c.type == SND_LIMIT_PRIORITY) {
            EXPECT_EQ(c.plays, SND_FindVoiceByPlaybackId(second) < 0);
        }
    }
}

TEST_F(SoundVoiceTest, StreamVoicesAreStolenOnlyAboveThePriorityBoostAndRamAliasesNeverTakeThem)
{
    AddBank({{"music", {{"music.wav", SND_STORAGE_STREAMED}}}, {"ram", {{"ram.wav", SND_STORAGE_LOADED}}}});
    // One entity per play fills every stream voice. The streams occupy the lowest voice indices,
    // which the loops over g_snd.voiceAliasId depend on.
    for (int i = 0; i < SND_MAX_STREAM_VOICES; ++i)
        ASSERT_NE(-1, PlayNow("music", static_cast<uint32_t>(100 + i)));
    for (int i = 0; i < SND_MAX_STREAM_VOICES; ++i)
        EXPECT_EQ(SND_HashName("music"), g_snd.voiceAliasId[i]);
    SndAlias *music = Variant("music");
    // The same boost of 3 as for alias limits: 53 is refused and 54 gets through, against voices
    // playing at 50. All of them are equally soft, so the first index gives way.
    music->minPriority = music->maxPriority = 53;
    EXPECT_EQ(-1, PlayNow("music", 200));
    music->minPriority = music->maxPriority = 54;
    EXPECT_NE(-1, PlayNow("music", 201));
    EXPECT_EQ(201u, g_snd.voice[0].sndEnt); // the first of the softest
    // The loaded sounds have to find room above the stream range. The loop after it checks that
    // none of the stream slots changed its alias.
    for (int i = 0; i < 20; ++i)
        ASSERT_NE(-1, PlayNow("ram", static_cast<uint32_t>(300 + i)));
    for (int i = 0; i < SND_MAX_STREAM_VOICES; ++i)
        EXPECT_EQ(SND_HashName("music"), g_snd.voiceAliasId[i]) << i;
}

TEST_F(SoundVoiceTest, ThreeUnseededVariantsNeverRepeatTheLastOne)
{
    AddBank({{"rico", {{"a.wav", SND_STORAGE_LOADED}, {"b.wav", SND_STORAGE_LOADED}, {"c.wav", SND_STORAGE_LOADED}}}});
    // A fixed random seed makes the 300 picks the same on every run, so the counts below cannot
    // fail by chance.
    I_srand(7);
    SndAliasList *list = List("rico");
    const SndAlias *last = nullptr;
    int seen[3] = {};
    for (int i = 0; i < 300; ++i) {
        const SndAlias *picked = SND_PickVariant(list, 5);
        ASSERT_NE(nullptr, picked);
        ASSERT_NE(last, picked) << i;
        ++seen[picked - list->head];
        last = picked;
    }
    // An even spread would give each variant about 100 picks. Requiring more than 50 catches a
    // choice that merely alternates between two of them.
    for (int count : seen)
        EXPECT_GT(count, 50);
    // A seed makes the choice repeatable.
    g_snd.game.variantSeed = 1234;
    // The seed is set again before the second pick, so both picks start from the same state.
    const SndAlias *seeded = SND_PickVariant(list, 5);
    g_snd.game.variantSeed = 1234;
    EXPECT_EQ(seeded, SND_PickVariant(list, 5));
}

TEST_F(SoundVoiceTest, ALoopingAliasPlayedAgainOnItsEntityKeepsItsVoiceAndPlaybackId)
{
    AddBank({{"engine", {{"engine.wav", SND_STORAGE_LOADED, true}}}});
    const int32_t first = PlayNow("engine", 9);
    ASSERT_NE(-1, first);
    const int voice = SND_FindVoiceByPlaybackId(first);
    // The second play only refreshes the voice: loopFrame takes the current value, here 33, to
    // show that the loop was asked for again, and the driver is not given another start.
    g_snd.loopFrame = 33;
    EXPECT_EQ(first, PlayNow("engine", 9));
    EXPECT_EQ(voice, SND_FindVoiceByPlaybackId(first));
    EXPECT_EQ(33u, g_snd.voice[voice].loopFrame);
    EXPECT_EQ(1u, g_sd.voicesInUse.load()); // the driver started one voice
    ASSERT_NE(nullptr, g_sd.voices[voice]);
    EXPECT_EQ(SND_HashName("engine.wav"), g_sd.voices[voice]->source.assetId);
    EXPECT_EQ(1, VoicesInUse());
    // Another entity gets its own voice.
    EXPECT_NE(first, PlayNow("engine", 10));
    EXPECT_EQ(2, VoicesInUse());
}

TEST_F(SoundVoiceTest, SecondaryChainsOfTenPlayAndALoopBackIsRefusedWhileTheMainAliasPlays)
{
    std::vector<SndTestAliasList> lists;
    for (int i = 0; i < 10; ++i)
        lists.push_back({"chain" + std::to_string(i), {{"chain.wav", SND_STORAGE_LOADED}}});
    lists.push_back({"loop_a", {{"a.wav", SND_STORAGE_LOADED}}});
    lists.push_back({"loop_b", {{"b.wav", SND_STORAGE_LOADED}}});
    AddBank(lists);
    // Nine links join ten aliases, and the last has no secondary, so the chain ends by itself. Ten
    // voices without the recursion report show that a chain this long is still accepted.
    for (int i = 0; i + 1 < 10; ++i)
        Variant(("chain" + std::to_string(i)).c_str())->secondary = Text("chain" + std::to_string(i + 1));
    {
        EnginePrintCapture print;
        const int32_t id = PlayNow("chain0");
        ASSERT_NE(-1, id);
        EXPECT_EQ(10, VoicesInUse());
        EXPECT_FALSE(print.Saw("SOUND: Infinite recursion"));
        // The main alias's voice knows the voice started with it.
        const int voice = SND_FindVoiceByPlaybackId(id);
        EXPECT_EQ(SND_HashName("chain1"), g_snd.voiceAliasId[SND_FindVoiceByPlaybackId(g_snd.voice[voice].secondaryPlaybackId)]);
    }
    SND_StopAllVoices();
    Variant("loop_a")->secondary = Text("loop_b");
    // The different case shows that the loop is recognized by alias, not by the spelling of its
    // name.
    Variant("loop_b")->secondary = Text("LOOP_A");
    EnginePrintCapture print;
    EXPECT_NE(-1, PlayNow("loop_a"));
    EXPECT_TRUE(print.Saw("SOUND: Infinite recursion in secondary aliases sequenced together.\nAlias sequence start: "
                          "'loop_a'->'loop_b'\n"))
        << print.Text();
    // The whole secondary sequence is dropped, loop_b included, and only the main alias keeps a
    // voice.
    EXPECT_EQ(1, VoicesInUse());
    // The driver's one voice plays loop_a's file for it.
    const auto playing = std::find_if(std::begin(g_sd.voices), std::end(g_sd.voices), [](const SdVoice *v) { return v; });
    // A driver slot without a voice is null, so the first non-null entry is the one playing. Its
    // index is also the index of the voice in g_snd, which the last check uses.
    ASSERT_NE(std::end(g_sd.voices), playing);
    EXPECT_EQ(SND_HashName("a.wav"), (*playing)->source.assetId);
    EXPECT_EQ(SND_HashName("loop_a"), g_snd.voiceAliasId[playing - std::begin(g_sd.voices)]);
}

TEST_F(SoundVoiceTest, UnpausingMovesPausedVoicesStartTimesByThePause)
{
    AddBank({{"radio", {{"radio.wav", SND_STORAGE_LOADED}}}, {"menu", {{"menu.wav", SND_STORAGE_LOADED}}}});
    Variant("radio")->flags0 |= 1u << 5; // pauseable
    Variant("radio")->startDelay = 500;
    const int radio = SND_FindVoiceByPlaybackId(PlayNow("radio"));
    const int menu = SND_FindVoiceByPlaybackId(PlayNow("menu"));
    const int32_t radioStart = g_snd.voice[radio].startTime;
    const int32_t menuStart = g_snd.voice[menu].startTime;
    g_snd.game.pausedByGame = 1;
    // The pause takes effect in the update, not when the flag is set, and it reaches only voices
    // whose alias is pauseable.
    SNDL_Update();
    EXPECT_EQ(1, g_snd.voice[radio].paused);
    EXPECT_EQ(0, g_snd.voice[menu].paused);
    EngineEnv_SetNow(EngineEnv_Now() + 2000);
    // An update in the middle of the pause must not move the start time by itself; the whole 2000
    // ms are added once, on the update that ends the pause.
    SNDL_Update();
    g_snd.game.pausedByGame = 0;
    SNDL_Update();
    EXPECT_EQ(radioStart + 2000, g_snd.voice[radio].startTime);
    EXPECT_EQ(menuStart, g_snd.voice[menu].startTime);
    EXPECT_EQ(0, g_snd.voice[radio].paused);
    EXPECT_EQ(0, g_snd.pauseTime);
}

TEST_F(SoundVoiceTest, LengthNotificationsWaitForTheFileLengthOrGoAtOnce)
{
    AddBank({{"line", {{"line.wav", SND_STORAGE_STREAMED}}}});
    const int32_t id = PlayNow("line"); // a stream's file information comes with its data
    const int voice = SND_FindVoiceByPlaybackId(id);
    SND_AddLengthNotify(id, 42, SND_LENGTHNOTIFY_LENGTH);
    SND_AddLengthNotify(id, 42, SND_LENGTHNOTIFY_LENGTH); // the same one once
    EXPECT_EQ(1, g_snd.voice[voice].lengthNotifyCount);
    EXPECT_EQ(0, g_snd.queues.notifyInUse.load());
    // The length of 2500 ms is what the notification carries, but the voice starts 500 ms into the
    // file, so its end lies 2500 - 500 = 2000 ms from now.
    SND_SetSoundFileVoiceInfo(voice, 2, 44100, 2500, 500, 2);
    EXPECT_EQ(0, g_snd.voice[voice].lengthNotifyCount);
    EXPECT_EQ(1, g_snd.queues.notifyInUse.load());
    const SndNotify *notify = SND_PeekNotify();
    ASSERT_NE(nullptr, notify);
    EXPECT_EQ(uint32_t{SND_NOTIFY_LENGTH}, notify->type);
    EXPECT_EQ(2500u, notify->payload[0]);
    EXPECT_EQ(42u, notify->payload[1]);
    EXPECT_EQ(g_snd.time + 2000, g_snd.voice[voice].endTime);
    // No playback: sent at once with length 0.
    SND_AddLengthNotify(-1, 43, SND_LENGTHNOTIFY_LENGTH);
    // Peeking left the first notification in the queue, so the immediate one makes two.
    EXPECT_EQ(2, g_snd.queues.notifyInUse.load());
    SND_NotifyPump();
}

TEST_F(SoundVoiceTest, TheAliasTrapsReportTheirAliasQueuedPlayedOrStoppedAndTheSoundGoesOn)
{
    AddBank({{"Shot", {{"shot.wav", SND_STORAGE_LOADED}}}, {"step", {{"step.wav", SND_STORAGE_LOADED}}}});
    // The three names differ from the alias in case only, and each still has to match it.
    FilesTest_SetDvarText("snd_assert_on_enqueue", "shot");
    FilesTest_SetDvarText("snd_assert_on_play", "SHOT");
    FilesTest_SetDvarText("snd_assert_on_stop", "shot");
    EnginePrintCapture print;
    SND_PlayAliasId(SND_HashName("step"), 0, 1.0f, SND_ENT_NONE, nullptr, nullptr, false);
    PlayNow("step");
    SND_StopAllVoices();
    EXPECT_EQ(0, print.Count("SOUND: snd_assert_on")) << "another alias trips nothing";

    SND_PlayAliasId(SND_HashName("shot"), 0, 1.0f, SND_ENT_NONE, nullptr, nullptr, false);
    // The report prints the text of the dvar, not the name of the alias, which is why the one for
    // play below reads SHOT.
    EXPECT_EQ(1, print.Count("SOUND: snd_assert_on_enqueue: shot\n"));
    EXPECT_NE(-1, PlayNow("shot")) << "the traps stop nothing";
    // Exactly one, because the play queued before has not been carried out yet; only the direct
    // PlayNow has started a voice.
    EXPECT_EQ(1, print.Count("SOUND: snd_assert_on_play: SHOT\n"));
    SND_StopAllVoices();
    EXPECT_EQ(1, print.Count("SOUND: snd_assert_on_stop: shot\n"));
    FilesTest_SetDvarText("snd_assert_on_enqueue", "");
    FilesTest_SetDvarText("snd_assert_on_play", "");
    FilesTest_SetDvarText("snd_assert_on_stop", " ");
}

} // namespace
