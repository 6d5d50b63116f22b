// What each voice hands the driver: faders, seeds, volume, pitch, futz distances and the
// spatial update without a listener.
#include "sound/snd_running_fixture.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "sound/sd_driver.h"

#include "sound/snd_voice_params.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "sound/snd_tables.h"
#include "sound/snd_util.h"

namespace {

// The tests reach the voice parameters in two ways. Pure calculations get a hand-built voice from
// PlainVoice, while the rest start an alias, change its SndAlias record or the voice in g_snd, and
// call SND_UpdateVoice with a chosen step in seconds. Both the alias records and g_snd are shared
// state, so a field that the start reads has to be set before the play and one that the update
// reads before the update.
class SoundVoiceParamsTest : public SoundRunningTest {
protected:
    // A voice of a plain alias with every factor but the ones under test at 1.
    SndVoice PlainVoice(const SndAlias *alias)
    {
        // Value-initialized, so the fields not set below are zero. The volume factors multiply,
        // and a forgotten one would silence the voice whatever the test sets.
        SndVoice voice{};
        voice.alias = alias;
        voice.volume = 1.0f;
        voice.groupScalar = 1.0f;
        voice.fade = SndFader{1.0f, 1.0f, 5.0f};
        voice.attenuation = SndFader{1.0f, 1.0f, 10.0f};
        voice.pitch = SndFader{1.0f, 1.0f, 4.0f};
        return voice;
    }
};

TEST_F(SoundVoiceParamsTest, AZeroFadeInStartsAtFullVolumeAndALongerOneRisesFromSilence)
{
    AddBank({{"door", {{"door.wav", SND_STORAGE_LOADED}}}});
    const int voice = SND_FindVoiceByPlaybackId(PlayNow("door"));
    ASSERT_GE(voice, 0);
    EXPECT_EQ(1.0f, g_snd.voice[voice].fade.value);
    EXPECT_EQ(1.0f, g_snd.voice[voice].fade.goal);
    EXPECT_EQ(5.0f, g_snd.voice[voice].fade.rate);
    EXPECT_EQ(1.0f, g_snd.voice[voice].dryLevel);

    // 250 ms gives a rate of 1000 / 250 = 4 per second, so the 0.125 s update below lifts the
    // fader from 0 to 0.5. The dry level is already 0 at the start, before any update has run.
    Variant("door")->fadeIn = 250;
    const int fading = SND_FindVoiceByPlaybackId(PlayNow("door", 6));
    EXPECT_EQ(0.0f, g_snd.voice[fading].fade.value);
    EXPECT_EQ(4.0f, g_snd.voice[fading].fade.rate);
    EXPECT_EQ(0.0f, g_snd.voice[fading].dryLevel);
    SND_UpdateVoice(fading, 0.125f);
    EXPECT_FLOAT_EQ(0.5f, g_snd.voice[fading].fade.value);
}

TEST_F(SoundVoiceParamsTest, FadersStepTowardTheirGoalAndAFadedOutVoiceStops)
{
    SndFader fader{0.0f, 0.0f, 0.0f};
    SND_FaderSetGoal(&fader, 0.5f); // rate 0: at once
    EXPECT_EQ(0.5f, fader.value);
    // The time is for a full swing of 1, not for the distance left: 2 s means a rate of 0.5 per
    // second, so half a second takes 0.5 down to 0.25.
    SND_FaderSetTime(&fader, 2.0f);
    SND_FaderSetGoal(&fader, 0.0f);
    SND_FaderUpdate(&fader, 0.5f);
    EXPECT_FLOAT_EQ(0.25f, fader.value);
    // Five seconds at that rate would move the fader by 2.5. It has to stop exactly on its goal
    // and not run below zero.
    SND_FaderUpdate(&fader, 5.0f);
    EXPECT_EQ(0.0f, fader.value);

    AddBank({{"hum", {{"hum.wav", SND_STORAGE_LOADED}}}});
    const int voice = SND_FindVoiceByPlaybackId(PlayNow("hum"));
    // Value and goal both 0 is what a finished fade-out looks like. The voice is freed by the
    // update only when the driver state allows it too, hence the two passes below that differ in
    // driverState alone.
    g_snd.voice[voice].fade = SndFader{0.0f, 0.0f, 1.0f};
    g_snd.voice[voice].driverState = 1; // file information pending: not yet
    SND_UpdateVoice(voice, 0.1f);
    EXPECT_FALSE(SND_IsVoiceFree(voice));
    g_snd.voice[voice].driverState = 2;
    SND_UpdateVoice(voice, 0.1f);
    EXPECT_TRUE(SND_IsVoiceFree(voice));
}

TEST_F(SoundVoiceParamsTest, VolumeBlendsItsBoundsBySeedAndPitchIsClamped)
{
    AddBank({{"amb", {{"amb.wav", SND_STORAGE_LOADED}}}});
    SndAlias *alias = Variant("amb");
    // The bounds are fractions of 65535, about 0.5 and 1.0, so a seed of 0.5 lands on 0.75. The
    // tolerance covers 32767 / 65535 falling just short of one half.
    alias->volMin = 32767;
    alias->volMax = 65535;
    SndVoice voice = PlainVoice(alias);
    voice.volModSeed = 0.5f;
    EXPECT_NEAR(0.75f, SND_GetVoiceVolume(&voice), 1e-4f);
    // The fade enters the volume as its square: 0.75 x 0.5 x 0.5 = 0.1875.
    voice.fade.value = 0.5f; // squared
    EXPECT_NEAR(0.1875f, SND_GetVoiceVolume(&voice), 1e-4f);

    // The ends show the clamp to 0.01 and 1.9, and 1.5 passes through unchanged. 1.000001 is about
    // eight float steps above 1, more than the four EXPECT_FLOAT_EQ forgives, so the last case
    // holds only if a pitch this near to 1 becomes 1.
    const struct {
        float fader;
        float pitch;
    } cases[] = {{2.5f, 1.9f}, {0.005f, 0.01f}, {1.5f, 1.5f}, {1.000001f, 1.0f}};
    for (const auto &c : cases) {
        SndVoice pitched = PlainVoice(alias);
        pitched.pitchModSeed = 0.5f;
        pitched.pitch.value = c.fader;
        EXPECT_FLOAT_EQ(c.pitch, SND_GetVoicePitch(&pitched)) << c.fader;
    }
}

TEST_F(SoundVoiceParamsTest, SeedsStayWithTheirKeySpreadOverTheTableAndExpireAfterThirtySeconds)
{
    // A seed is its slot number divided by 135, so slots 0 to 135 cover the range 0 to 1
    // inclusive. A new key goes to the middle of the longest run of free slots, which keeps the
    // seeds in use apart from each other.
    const float first = SND_Seed(0x10005, 1000);
    EXPECT_FLOAT_EQ(68.0f / 135.0f, first); // the middle of the whole free table
    // 19 s later the key still owns slot 68. With that slot taken the free runs are 0 to 67 and 69
    // to 135, 68 slots against 67, so the next key goes into the lower one.
    EXPECT_EQ(first, SND_Seed(0x10005, 20000));
    // Another key: the middle of the longest free run (slots 0 to 67).
    EXPECT_FLOAT_EQ(34.0f / 135.0f, SND_Seed(0x10006, 20000));
    // Unused for more than 30 s, both slots are free again.
    EXPECT_FLOAT_EQ(68.0f / 135.0f, SND_Seed(0x10007, 20000 + 30001));
    // A key of -1 marks a free slot. Slot 68 is taken again because the table was wholly free when
    // the third key came; had slot 34 still been held, the middle of the longest run would have
    // been elsewhere.
    EXPECT_EQ(-1, g_snd.seeds[34].key);
    EXPECT_EQ(0x10007, g_snd.seeds[68].key);
}

TEST_F(SoundVoiceParamsTest, AFutzMinimumBeyondTwiceDistMinIsReportedAndFarBecomesMinPlusOne)
{
    AddBank({{"radio", {{"radio.wav", SND_STORAGE_LOADED}}}});
    SndAlias *alias = Variant("radio");
    alias->distMin = 500;
    EnginePrintCapture print;
    // Twice distMin is 1000, but the blend only begins at 1400, so its end moves to 1401 to keep
    // the range from being empty or reversed. 1400.5 is then halfway, and the two checks below sit
    // at or outside the ends.
    EXPECT_FLOAT_EQ(0.5f, SND_FutzDistanceBlend(alias, 1400.5f));
    EXPECT_TRUE(print.Saw("SOUND: Alias radio had invalid dist min 1000.000000. needs to be > than 1400.000000\n"))
        << print.Text();
    EXPECT_EQ(0.0f, SND_FutzDistanceBlend(alias, 1000.0f));
    EXPECT_EQ(1.0f, SND_FutzDistanceBlend(alias, 1401.0f));
}

// A stereo asset with a futz setting carries the plain sound in its first channel and the futzed
// one in its second: both take the alias's one-channel pan, shared by an equal-power blend.
TEST_F(SoundVoiceParamsTest, AStereoFutzAssetSharesItsPanBetweenThePlainAndTheFutzChannel)
{
    AddBank({{"radio", {{"radio.wav", SND_STORAGE_LOADED}}}});
    SndPan *pan = SND_FindPanById(g_snd.defaultId);
    ASSERT_NE(pan, nullptr);
    // Unequal sides make a swapped output visible: every expected value below is a multiple of 0.8
    // on the left or 0.6 on the right.
    pan->front = 1.0f;
    pan->left = 0.8f;
    pan->right = 0.6f;
    SndAlias *alias = Variant("radio");
    alias->futzPatch = SND_HashName("radio_futz");
    // A full reverb send makes the wet level equal the dry one at futz 0, which the check on
    // wetLevel in the loop relies on.
    alias->reverbSend = 65535;
    const int voice = SND_FindVoiceByPlaybackId(PlayNow("radio"));
    ASSERT_GE(voice, 0);
    SndVoice &v = g_snd.voice[voice];
    // Two source channels together with a futz patch select the plain and futz table. Either one
    // alone does not, as the last part of the test shows by clearing the patch.
    v.srcChannelCount = 2;
    const struct {
        float futz;
        float plain; // share of the first channel; the second takes the rest of the power
    } cases[] = {{0.0f, 1.0f}, {0.5f, 0.70710677f}, {1.0f, 0.0f}};
    for (const auto &c : cases) {
        Dvar_SetFloat(snd_futz, c.futz);
        // A step of 0 s recomputes the pan and the levels without moving the faders, so the cases
        // differ only in snd_futz.
        SND_UpdateVoice(voice, 0.0f);
        // Equal power means that the squares of the two shares add up to 1. At futz 0.5 both are
        // 0.7071, and the left output gets 0.8 x 0.7071 = 0.566 from each channel.
        const float futzShare = std::sqrt(1.0f - c.plain * c.plain);
        ASSERT_EQ(2u, v.pan.inputChannelCount);
        EXPECT_NEAR(0.8f * c.plain, SND_GetSpeakerMapVolume(&v.pan, 0, 0), 1e-5f) << c.futz;
        EXPECT_NEAR(0.6f * c.plain, SND_GetSpeakerMapVolume(&v.pan, 0, 1), 1e-5f) << c.futz;
        EXPECT_NEAR(0.8f * futzShare, SND_GetSpeakerMapVolume(&v.pan, 1, 0), 1e-5f) << c.futz;
        EXPECT_NEAR(0.6f * futzShare, SND_GetSpeakerMapVolume(&v.pan, 1, 1), 1e-5f) << c.futz;
        EXPECT_NEAR(v.dryLevel * (1.0f - c.futz), v.wetLevel, 1e-5f) << "the wet level gives way to the futz";
    }
    Dvar_SetFloat(snd_futz, 0.0f);

    // A plain stereo asset keeps the stereo table: left channel left, right channel right.
    alias->futzPatch = 0;
    SND_UpdateVoice(voice, 0.0f);
    // Without the patch each channel feeds only its own side, at half the pan value: 0.8 / 2 on
    // the left and 0.6 / 2 on the right.
    EXPECT_NEAR(0.4f, SND_GetSpeakerMapVolume(&v.pan, 0, 0), 1e-5f);
    EXPECT_EQ(0.0f, SND_GetSpeakerMapVolume(&v.pan, 0, 1));
    EXPECT_NEAR(0.3f, SND_GetSpeakerMapVolume(&v.pan, 1, 1), 1e-5f);
}

TEST_F(SoundVoiceParamsTest, WithoutTheDspFutzADistantStereoFutzAssetPlaysItsFutzChannel)
{
    AddBank({{"walkie", {{"walkie.wav", SND_STORAGE_LOADED}}}});
    SndAlias *alias = Variant("walkie");
    alias->flags0 |= 1u << 1; // 3d
    alias->futzPatch = SND_HashName("walkie_futz");
    alias->distMin = 1000;     // the futz is whole from 2000 units on
    alias->distMaxWet = 10000; // in range
    alias->distMaxDry = 10000;
    g_snd.listeners[0].active = 1;
    g_snd.listenerCount = 1;
    // Switched off before the play, because futzLevel is checked straight after the start.
    Dvar_SetBool(snd_dsp_futz, false);
    const float origin[3] = {3000.0f, 0.0f, 0.0f};
    const int voice = SND_FindVoiceByPlaybackId(SNDL_PlayAliasList(List("walkie"), 1.0f, SND_WORLD_ENT_HANDLE, origin,
                                                                   0, nullptr, nullptr, nullptr, false, false, false,
                                                                   1.0f, 0.25f, 1.0f, 0.1f));
    ASSERT_GE(voice, 0);
    SndVoice &v = g_snd.voice[voice];
    EXPECT_EQ(0.0f, v.futzLevel) << "no DSP futz";
    v.srcChannelCount = 2;
    SND_UpdateVoice(voice, 0.0f);
    ASSERT_EQ(2u, v.pan.inputChannelCount);
    // Summed over the outputs, so the result does not depend on which speakers the pan picks for a
    // source at this position. 3000 units is past the 2000 where the futz is whole, so nothing may
    // be left of the first channel.
    float plain = 0.0f;
    float futz = 0.0f;
    for (uint32_t out = 0; out < v.pan.outputChannelCount; ++out) {
        plain += SND_GetSpeakerMapVolume(&v.pan, 0, out);
        futz += SND_GetSpeakerMapVolume(&v.pan, 1, out);
    }
    EXPECT_EQ(0.0f, plain);
    EXPECT_GT(futz, 0.5f);
    // At three times distMin the dry factor is still whole, while the wet one is gone.
    EXPECT_EQ(1.0f, v.dryDistanceFactor);
    EXPECT_EQ(0.0f, v.wetDistanceFactor);
    Dvar_SetBool(snd_dsp_futz, true);
    g_snd.listeners[0].active = 0;
    g_snd.listenerCount = 0;
}

TEST_F(SoundVoiceParamsTest, ASpatialVoiceWithoutAListenerKeepsItsLastDistance)
{
    AddBank({{"car", {{"car.wav", SND_STORAGE_LOADED}}}});
    SndAlias *alias = Variant("car");
    alias->flags0 |= 1u << 1; // 3d
    g_snd.listeners[0].active = 1;
    g_snd.listenerCount = 1;
    const float origin[3] = {300.0f, 400.0f, 0.0f};
    const int32_t id = SNDL_PlayAliasList(List("car"), 1.0f, SND_WORLD_ENT_HANDLE, origin, 0, nullptr, nullptr,
                                          nullptr, false, false, false, 1.0f, 0.25f, 1.0f, 0.1f);
    const int voice = SND_FindVoiceByPlaybackId(id);
    ASSERT_GE(voice, 0);
    // The listener is at the world origin, so the distance is the hypotenuse of 300 and 400.
    EXPECT_FLOAT_EQ(500.0f, g_snd.voice[voice].baseDistance);
    // Dropping the listener after the start leaves the update with nothing to measure from. It
    // must keep both the distance and the listener index, not reset them.
    g_snd.listeners[0].active = 0;
    g_snd.listenerCount = 0;
    SND_UpdateVoice(voice, 0.05f);
    EXPECT_FLOAT_EQ(500.0f, g_snd.voice[voice].baseDistance);
    EXPECT_EQ(0, g_snd.voice[voice].closestListenerIndex);
    // And without a listener a spatial alias does not start.
    EXPECT_EQ(-1, SNDL_PlayAliasList(List("car"), 1.0f, SND_WORLD_ENT_HANDLE, origin, 0, nullptr, nullptr, nullptr,
                                     false, false, false, 1.0f, 0.25f, 1.0f, 0.1f));
}

TEST_F(SoundVoiceParamsTest, AShotFluxWithoutADirectionIsReportedAndStaysAtItsOrigin)
{
    AddBank({{"bullet", {{"bullet.wav", SND_STORAGE_LOADED}}}});
    SndAlias *alias = Variant("bullet");
    alias->flags0 |= (1u << 1) | (6u << 22); // 3d, center_shot
    alias->fluxTime = 500;
    g_snd.listeners[0].active = 1;
    g_snd.listenerCount = 1;
    const float origin[3] = {100.0f, 0.0f, 0.0f};
    const float direction[3] = {0.0f, 1.0f, 0.0f};
    // The cast gives both list elements the type const float *, without which the loop's list type
    // could not be deduced. The capture inside the loop is new for each pass, so the report of the
    // first cannot satisfy the second.
    for (const float *given : {static_cast<const float *>(nullptr), direction}) {
        EnginePrintCapture print;
        const int voice = SND_FindVoiceByPlaybackId(SNDL_PlayAliasList(List("bullet"), 1.0f, SND_WORLD_ENT_HANDLE,
                                                                       origin, 0, given, nullptr, nullptr, false,
                                                                       false, false, 1.0f, 0.25f, 1.0f, 0.1f));
        ASSERT_GE(voice, 0);
        EXPECT_EQ(!given, print.Saw("SOUND: Alias bullet has move_type of shot but has no direction\n"));
        // Half a second is the whole fluxTime of 500 ms, so one update carries the voice to the
        // end of its path. The shot runs along y, which is why x stays at 100 in both passes.
        SND_UpdateVoice(voice, 0.5f);
        // 2 x distMaxWet over half a second: 20000 units a second along the shot.
        EXPECT_FLOAT_EQ(given ? 10000.0f : 0.0f, g_snd.voice[voice].position[1]);
        EXPECT_EQ(100.0f, g_snd.voice[voice].position[0]);
    }
}

// A spatial sound started without a direction faces the way its first orientation axis points
// from its next update on; one given a direction keeps it.
TEST_F(SoundVoiceParamsTest, ASpatialVoiceWithoutADirectionTakesItsFirstOrientationAxis)
{
    AddBank({{"horn", {{"horn.wav", SND_STORAGE_LOADED}}}});
    Variant("horn")->flags0 |= 1u << 1; // 3d
    g_snd.listeners[0].active = 1;
    g_snd.listenerCount = 1;
    const float origin[3] = {100.0f, 0.0f, 0.0f};
    const float given[3] = {0.0f, 1.0f, 0.0f};
    const struct {
        const float *direction;
        float expected[3];
    } cases[] = {{nullptr, {0.0f, 0.0f, 1.0f}}, {given, {0.0f, 1.0f, 0.0f}}};
    for (const auto &c : cases) {
        const int voice = SND_FindVoiceByPlaybackId(SNDL_PlayAliasList(List("horn"), 1.0f, SND_WORLD_ENT_HANDLE,
                                                                       origin, 0, c.direction, nullptr, nullptr, false,
                                                                       false, false, 1.0f, 0.25f, 1.0f, 0.1f));
        ASSERT_GE(voice, 0);
        const float up[3][3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
        // Written after the start, so the direction expected below can only come from the update.
        // The first row is the first axis, here pointing up.
        std::memcpy(g_snd.voice[voice].orientation, up, sizeof(up));
        SND_UpdateVoice(voice, 0.05f);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(c.expected[k], g_snd.voice[voice].direction[k]) << (c.direction ? "given" : "none") << " " << k;
    }
}

TEST_F(SoundVoiceParamsTest, TheMasterMixBlockTakesTheMasteringStateAndSwitchedBusVolumes)
{
    SndTestBank *bank = AddBank({{"amb", {{"amb.wav", SND_STORAGE_LOADED}}}});
    float bus[SND_BUS_COUNT];
    SdMixParam block{};
    {
        EnginePrintCapture print;
        // No master named for the mix exists yet: the build reports it and returns false, and the
        // caller must not use the block.
        EXPECT_FALSE(SND_BuildMixParam(&block, bus));
        EXPECT_TRUE(print.Saw("SD missing mastering state ")) << print.Text();
    }
    // The globals are taken out while their record gains entries and are added again once it is
    // complete.
    SNDL_RemoveGlobals(m_globals.Record());
    SndMaster &master = m_globals.AddMaster("default");
    master.settings[40 + 1] = 1; // BusFxE
    // The settings are 32-bit words, so a gain is stored as the bit pattern of its float while the
    // switches are plain integers. Bus n has its gain at 31 + n and its switch at 40 + n; word 42
    // stays unset, which leaves bus 2 off.
    master.settings[31 + 1] = std::bit_cast<uint32_t>(2.0f);
    master.settings[31 + 2] = std::bit_cast<uint32_t>(3.0f); // BusVoiceG, switched off
    master.settings[17] = 1;                                 // compE
    master.settings[18] = std::bit_cast<uint32_t>(0.5f);     // compPG
    SndSidechainDuck &duck = m_globals.AddVoiceDuck("default");
    duck.times[0] = 1.0f;
    duck.times[1] = 2.0f;
    duck.times[2] = 3.0f;
    m_globals.AddFutz("default").settings[12] = 0.8f; // Blend
    m_globals.AddFutz("no_gfutz").settings[0] = 100.0f; // BpfF
    SNDL_AddGlobals(m_globals.Record());
    bank->AddRadverb("default");
    g_snd.game.halveMasterGains = 1;
    g_snd.futzLevel = 0.5f;
    ASSERT_TRUE(SND_BuildMixParam(&block, bus));
    // The bus array holds what is to be applied: switched and halved gains, with 0 for a bus that
    // is off. block.busGain keeps the raw value, so bus 2 reads 0 in one and 3 in the other.
    EXPECT_EQ(1.0f, bus[1]); // 2.0, halved
    EXPECT_EQ(0.0f, bus[2]);
    EXPECT_EQ(1.0f, bus[SND_BUS_COUNT - 1]);
    EXPECT_EQ(3.0f, block.busGain[2]); // as the master holds it
    EXPECT_EQ(48000.0f, block.reverb.sampleRate);
    EXPECT_EQ(1u, block.compE);
    EXPECT_EQ(0.5f, block.comp[0]);
    // The block orders the duck times differently from the asset: the third one comes first,
    // followed by the first.
    EXPECT_EQ(3.0f, block.voiceDuckTimes[0]);
    EXPECT_EQ(1.0f, block.voiceDuckTimes[1]);
    // The master futz level scales the blend of the asset: 0.8 x 0.5 = 0.4.
    EXPECT_FLOAT_EQ(0.4f, block.voiceFutz.blend);
    EXPECT_EQ(100.0f, block.globalFutz.bpfF);
}

} // namespace
