// Driver voices started for the core: loaded and streamed starts and their refusals, blocks
// published each update, priming, and the mixer's passes returning every voice to the pools.
#include "sound/sd_driver_fixture.h"

#include "qcommon/com_error.h"

namespace {

// Adds nothing to the driver fixture and only gives these tests their name. They work on the
// global g_snd and g_sd, so a test that takes pool voices or changes a bus volume by hand has to
// put it back itself.
class SdVoicesTest : public SdDriverRunningTest {};

// One asset the driver must refuse. The alias is named after the part of the asset's file name
// before its first dot, so two cases must not share that part.
struct LoadedRefusal {
    const char *what;
    SdTestAsset asset;
    // The loop flag on the alias. A start is refused when it differs from the flag in the asset,
    // as in the "loop flag" case: 0 on the alias, 1 in the file.
    bool aliasLooping;
    const char *message; // null: nothing printed
};

TEST_F(SdVoicesTest, LoadedStartsThatCannotPlayFailAndStopTheirCoreVoice)
{
    // The values after the file name are rate index, channel count, loop flag and format. Index 5
    // is 44100 Hz and 6 is 48000 Hz, so each row is wrong in one value only.
    const LoadedRefusal cases[] = {
        {"44100 Hz", {"rate.wav", 5}, false, "invalid sample rate rate 44100\n"},
        {"format 5", {"format.wav", 6, 1, 0, 5}, false, "sound no decoder for asset type 5\n"},
        {"loop flag", {"loop.wav", 6, 1, 1}, false, "ERROR: sound mismatched loop loop 0 loop.wav 1\n"},
        {"three channels", {"wide.wav", 6, 3}, false, nullptr},
    };
    std::vector<SndTestAliasList> lists;
    std::vector<SdTestAsset> assets;
    for (const LoadedRefusal &c : cases) {
        std::string name = c.asset.fileName.substr(0, c.asset.fileName.find('.'));
        lists.push_back({name, {{c.asset.fileName, SND_STORAGE_LOADED, c.aliasLooping}}});
        assets.push_back(c.asset);
    }
    // Listed in the bank but given no entry in assets, so the alias is found and its sound data is
    // not.
    lists.push_back({"missing", {{"missing.wav", SND_STORAGE_LOADED}}});
    SetLoaded(AddBank(lists), assets);

    EngineAssertCapture asserts;
    for (const LoadedRefusal &c : cases) {
        EnginePrintCapture prints;
        const std::string name = c.asset.fileName.substr(0, c.asset.fileName.find('.'));
        EXPECT_EQ(-1, PlayNow(name.c_str())) << c.what;
        if (c.message) {
            EXPECT_EQ(1, prints.Count(c.message)) << c.what << ": " << prints.Text();
        }
        // The core's voice and the driver's are counted apart: a refusal by the driver must also
        // give up the voice the core had picked, or the core would hold a voice that never ends.
        EXPECT_EQ(0, VoicesInUse()) << c.what;
        EXPECT_EQ(0, DriverVoices()) << c.what;
    }
    {
        EnginePrintCapture prints;
        EXPECT_EQ(-1, PlayNow("missing"));
        // A missing loaded asset fails silently, while a missing streamed one prints an error.
        EXPECT_EQ("", prints.Text());
    }
    // The voice without a decoder stays taken (failed) until the mixer's pass frees it.
    EXPECT_EQ(1u, g_sd.voicesInUse.load());
    // A count of one after five refusals also shows that the other four keep no pool voice.
    Pass();
    EXPECT_EQ(0u, g_sd.voicesInUse.load());
    EXPECT_EQ(0, asserts.Count());
}

TEST_F(SdVoicesTest, StreamedStartsWaitForDataAndRefuseMissingOrMismatchedAssets)
{
    SndTestBank *bank = AddBank({{"music", {{"music.wav", SND_STORAGE_STREAMED}}},
                                 {"loopy", {{"loopy.wav", SND_STORAGE_STREAMED, false}}},
                                 {"gone", {{"gone.wav", SND_STORAGE_STREAMED}}}});
    SdTestAsset music{"music.wav"};
    music.size = 9600;
    SdTestAsset loopy{"loopy.wav", 6, 1, 1};
    loopy.size = 100;
    SetStreamed(bank, {music, loopy});

    EngineAssertCapture asserts;
    {
        EnginePrintCapture prints;
        // The alias says not looping and the file says looping. For a streamed sound this is
        // already refused at the start, before data is waited for.
        EXPECT_EQ(-1, PlayNow("loopy"));
        EXPECT_EQ(1, prints.Count("ERROR: sound mismatched loop loopy 0 loopy.wav 1\n"));
        EXPECT_EQ(-1, PlayNow("gone"));
        EXPECT_EQ(1, prints.Count("ERROR: Missing streamed asset gone.wav\n"));
        EXPECT_EQ(0, VoicesInUse());
    }
    const int32_t id = PlayNow("music");
    ASSERT_NE(-1, id);
    const int index = SND_FindVoiceByPlaybackId(id);
    ASSERT_GE(index, 0);
    // Streamed sounds take their core voices from the indices below SND_MAX_STREAM_VOICES.
    ASSERT_LT(index, SND_MAX_STREAM_VOICES);
    SdVoice *voice = g_sd.voices[index];
    ASSERT_NE(nullptr, voice);
    ASSERT_NE(nullptr, voice->source.stream);
    // SetStreamed was given no handle here, so this is the one it uses by default; the stream must
    // carry the handle of the bank file it reads from.
    EXPECT_EQ(7, voice->source.stream->streamHandle);
    EXPECT_EQ(1, g_snd.voice[index].driverState); // file information pending
    EXPECT_EQ(1u, g_sd.streamsInUse.load());
    // No data has come: no block, however many updates run.
    Frame();
    Frame();
    EXPECT_FALSE(SD_VoiceIsPlaying(voice));
    // Blocks are kept by the voice's place in the driver's pool, not by its core index. The slot
    // stays null until the voice has started.
    EXPECT_EQ(nullptr, g_sd.voiceParam[SD_VoicePoolIndex(voice)].load());
    // Data arrives: the next update learns the file and starts the voice.
    voice->hasData.store(1);
    // The test sets hasData by hand in place of the reader, so the start depends on this one
    // update and not on the timing of a read.
    Frame();
    EXPECT_TRUE(SD_VoiceIsPlaying(voice));
    EXPECT_EQ(2, g_snd.voice[index].driverState);
    EXPECT_EQ(10, g_snd.voice[index].fileLength);

    SND_StopVoice(index);
    EXPECT_EQ(nullptr, g_sd.voices[index]);
    // Stopping clears the core's link to the voice at once, but the voice and its stream go back
    // to their pools in a mixer pass, so the counts are read after one.
    Pass();
    EXPECT_EQ(0u, g_sd.streamsInUse.load());
    EXPECT_EQ(0u, g_sd.voicesInUse.load());
    EXPECT_EQ(0, asserts.Count());
}

TEST_F(SdVoicesTest, AStreamWhoseFileIsNotOpenEndsItsVoice)
{
    SndTestBank *bank = AddBank({{"music", {{"music.wav", SND_STORAGE_STREAMED}}}});
    SdTestAsset music{"music.wav"};
    music.size = 9600;
    // A handle of -1 stands for a bank file that is not open.
    SetStreamed(bank, {music}, -1);
    const int32_t id = PlayNow("music");
    // The start itself still succeeds, because the handle is not looked at until the reader tries
    // to use it; the failure shows only in later updates.
    ASSERT_NE(-1, id);
    EXPECT_EQ(1, VoicesInUse());
    Frame(); // the reader finds no file: the voice can never have data
    Frame();
    EXPECT_EQ(0, VoicesInUse());
    Pass();
    EXPECT_EQ(0u, g_sd.streamsInUse.load());
}

TEST_F(SdVoicesTest, ALoadedToneIsMixedUntilItEndsAndIsReclaimed)
{
    SdTestAsset tone{"tone.wav"};
    tone.frameCount = 600; // three passes of 256 frames, the last partly
    SetLoaded(AddBank({{"tone", {{"tone.wav", SND_STORAGE_LOADED}}}}), {tone});
    EngineAssertCapture asserts;
    const int32_t id = PlayNow("tone");
    ASSERT_NE(-1, id);
    const int index = SND_FindVoiceByPlaybackId(id);
    SdVoice *voice = g_sd.voices[index];
    ASSERT_NE(nullptr, voice);
    EXPECT_TRUE(SD_VoiceIsPlaying(voice)); // no start delay: started at once
    EXPECT_EQ(2, g_snd.voice[index].driverState);
    Frame(); // levels and pans computed, a new block published
    // The update's statistics, in their fixed order.
    EXPECT_STREQ("SD Starvation Stream", g_sd.stats[0].name);
    EXPECT_STREQ("SD Voice", g_sd.stats[7].name);
    EXPECT_EQ(1, g_sd.stats[7].value);
    EXPECT_STREQ("SD Voice Param %", g_sd.stats[10].name);
    EXPECT_STREQ("SD decoder process usec", g_sd.stats[SD_STAT_COUNT - 1].name);

    bool loud = false;
    // Pass() stands on the left of the || so that it runs in each of the three rounds. With loud
    // first, the first audible pass would skip the rest and the tone would never reach its end.
    for (int pass = 0; pass < 3; ++pass)
        loud = Loud(Pass()) || loud;
    EXPECT_TRUE(loud);
    EXPECT_TRUE(SD_VoiceIsDone(voice));
    // Two full passes give 512 frames and the third the remaining 88, so the count stops at the
    // length of the tone and is not rounded up to 768.
    EXPECT_EQ(600u, voice->framesPlayed.load());
    Frame(); // the driver sees it done and the core stops it
    EXPECT_EQ(0, VoicesInUse());
    Pass();
    EXPECT_EQ(0u, g_sd.voicesInUse.load());
    // With the voice back in the pool, one more pass must mix nothing left over from it.
    EXPECT_FALSE(Loud(Pass()));
    EXPECT_EQ(0, asserts.Count());
}

TEST_F(SdVoicesTest, AStartFailsOnceEveryPoolVoiceIsTaken)
{
    SetLoaded(AddBank({{"tone", {{"tone.wav", SND_STORAGE_LOADED}}}}), {{"tone.wav"}});
    std::vector<SdVoice *> held;
    // Takes voices straight from the pool until it returns null, past the core, so the core still
    // has free voices and only the driver's pool is empty.
    while (SdVoice *voice = SD_VoiceAllocate())
        held.push_back(voice);
    ASSERT_EQ(static_cast<size_t>(SD_VOICE_POOL_SIZE), held.size());
    {
        EnginePrintCapture prints;
        EXPECT_EQ(-1, PlayNow("tone"));
        EXPECT_EQ(1, prints.Count("ran out of voices for playing sounds\n"));
        // The core must not keep the voice it had chosen for the refused start.
        EXPECT_EQ(0, VoicesInUse());
    }
    // These voices were never tied to a core voice, so no stop or update would release them; they
    // go back by pool index.
    for (SdVoice *voice : held)
        SD_MixerFreeVoice(SD_VoicePoolIndex(voice));
}

TEST_F(SdVoicesTest, APrimeRecordsTheStreamedVariantsOfTheListAndItsSecondaries)
{
    SndTestBank *bank = AddBank({{"intro", {{"big.wav", SND_STORAGE_STREAMED}, {"shot.wav", SND_STORAGE_LOADED}}},
                                 {"outro", {{"small.wav", SND_STORAGE_STREAMED}}}});
    // The secondary hangs on the loaded variant. That variant is not primed itself, but its
    // secondary list is still followed.
    bank->List("intro")->head[1].secondary = Text("outro");
    bank->List("outro")->head[0].secondary = Text("intro"); // a loop in the bank data ends at the depth limit
    SdTestAsset big{"big.wav"};
    // Larger than the 131072 bytes a single prime asks for, while small.wav lies below that and is
    // asked for whole.
    big.size = 200000;
    SdTestAsset small{"small.wav"};
    small.size = 5000;
    SetStreamed(bank, {big, small}, 3);

    SD_PrimeAliasList(SND_HashName("intro"), 250);
    const SdPrimeRequest &first = g_sd.primeRequests[0];
    ASSERT_NE(nullptr, first.fileName);
    EXPECT_STREQ("big.wav", first.fileName);
    EXPECT_EQ(131072u, first.size);
    EXPECT_EQ(3, first.streamHandle);
    EXPECT_EQ(250, first.delayMs);
    EXPECT_STREQ("small.wav", g_sd.primeRequests[1].fileName);
    EXPECT_EQ(5000u, g_sd.primeRequests[1].size);
    // A slot is free when its file name is null, so counting the names counts the requests.
    auto recorded = [] {
        return std::count_if(std::begin(g_sd.primeRequests), std::end(g_sd.primeRequests),
                             [](const SdPrimeRequest &r) { return r.fileName != nullptr; });
    };
    // The lists alternate intro, outro, intro and so on, each adding one streamed file: ten lists
    // give ten requests, five per file. Repeats are not merged.
    EXPECT_EQ(10, recorded()); // the loop ends at ten lists deep
    SD_PrimeAliasList(SND_HashName("intro"), 0);
    EXPECT_EQ(SD_PRIME_REQUEST_COUNT, recorded()); // the slots are full; the rest are dropped
    // An id no bank holds must simply be ignored.
    SD_PrimeAliasList(SND_HashName("nothing"), 0);
}

// A request the stream layer cannot read (its file is not open) is done with at the next update:
// its slot takes the next request.
TEST_F(SdVoicesTest, APrimeRequestThatCannotBeReadFreesItsSlotAtTheNextUpdate)
{
    SndTestBank *bank = AddBank({{"intro", {{"big.wav", SND_STORAGE_STREAMED}}}});
    SdTestAsset big{"big.wav"};
    big.size = 200000;
    SetStreamed(bank, {big}, -1);
    // The list has one streamed variant and no secondary, so each call records one request and the
    // loop fills the slots exactly.
    for (int i = 0; i < SD_PRIME_REQUEST_COUNT; ++i)
        SD_PrimeAliasList(SND_HashName("intro"), 0);
    ASSERT_NE(nullptr, g_sd.primeRequests[SD_PRIME_REQUEST_COUNT - 1].fileName);
    Frame();
    for (const SdPrimeRequest &request : g_sd.primeRequests)
        EXPECT_EQ(nullptr, request.fileName);
    // The first slot is taken again, which shows that requests are placed in the lowest free slot.
    SD_PrimeAliasList(SND_HashName("intro"), 0);
    EXPECT_STREQ("big.wav", g_sd.primeRequests[0].fileName);
}

struct PanCase {
    int channels;
    float centreGain; // gain of input 0 to the centre
    // The second value sits in a different place for stereo because each input has six outputs in
    // a row: input 1's right front is 1 * 6 + 1 = 7.
    float expectedWetFront[2]; // wetPan[0], and wetPan[1] (mono) or wetPan[7] (stereo)
};

TEST_F(SdVoicesTest, BlocksScaleByTheBusAndSendTheWetCentreToTheFront)
{
    SdTestAsset mono{"mono.wav"};
    SdTestAsset stereo{"stereo.wav", 6, 2};
    SetLoaded(AddBank({{"mono", {{"mono.wav", SND_STORAGE_LOADED}}}, {"stereo", {{"stereo.wav", SND_STORAGE_LOADED}}}}),
              {mono, stereo});
    // The wet level 0.5 times the bus volume 0.8 gives 0.4. Input 0's left gain 0.5 then gives
    // 0.2, and its centre gain 0.5 also gives 0.2, of which 0.70710677 goes to each front side.
    // The left therefore gets 0.2 + 0.1414 = 0.3414 and the right 0.1414.
    const PanCase cases[] = {{1, 0.5f, {0.2f + 0.5f * 0.4f * 0.70710677f, 0.5f * 0.4f * 0.70710677f}},
                             {2, 0.5f, {0.2f + 0.5f * 0.4f * 0.70710677f, 0.5f * 0.4f * 0.70710677f}}};
    g_sd.busVolume[0] = 0.8f;
    for (const PanCase &c : cases) {
        const int32_t id = PlayNow(c.channels == 1 ? "mono" : "stereo");
        const int index = SND_FindVoiceByPlaybackId(id);
        ASSERT_GE(index, 0);
        SndVoice &voice = g_snd.voice[index];
        // Levels and pan are written by hand and the block is built directly; a Frame() in between
        // would compute them anew and overwrite these values.
        voice.dryLevel = 1.0f;
        voice.wetLevel = 0.5f;
        SND_ClearSpeakerMap(&voice.pan);
        voice.pan.inputChannelCount = static_cast<uint32_t>(c.channels);
        voice.pan.outputChannelCount = 6;
        // SND_SpeakerMapIndex is handed the map, so the channel counts are set before the first
        // index is asked for.
        voice.pan.volumes[SND_SpeakerMapIndex(&voice.pan, 0, 0)] = 0.5f;
        voice.pan.volumes[SND_SpeakerMapIndex(&voice.pan, 0, 2)] = c.centreGain;
        SdVoiceParam *param = SD_BuildVoiceParam(index);
        ASSERT_NE(nullptr, param);
        EXPECT_EQ(48000.0f, param->sampleRate);
        EXPECT_EQ(0.25f, param->dspParams.lpfRatio);
        EXPECT_FLOAT_EQ(0.5f * 0.8f, param->dryPan[0]); // bus 0's volume
        EXPECT_FLOAT_EQ(c.expectedWetFront[0], param->wetPan[0]) << c.channels;
        EXPECT_FLOAT_EQ(c.expectedWetFront[1], param->wetPan[c.channels == 1 ? 1 : 7]) << c.channels;
        // The centre keeps its own wet gain: the share for the front is added there, not taken
        // away from the centre.
        EXPECT_FLOAT_EQ(0.5f * 0.4f, param->wetPan[2]);
        // The block was built outside the update and never published, so the test has to free it.
        SD_VoiceParamFree(param);
        SND_StopVoice(index);
    }
    // The volume is global state, so it goes back to full for whatever runs next.
    g_sd.busVolume[0] = 1.0f;
    Pass();
}

} // namespace
