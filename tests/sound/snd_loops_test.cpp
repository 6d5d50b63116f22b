// Looping sounds: the emitter tables, the client game's loops, the looping pass, loop state and
// the front-end music.
#include "sound/snd_running_fixture.h"

#include <cmath>

#include "sound/snd_commands.h"
#include "sound/snd_loops.h"
#include "sound/snd_voice_params.h"

namespace {

// Drives loop emitters, line emitters, entity loops and front-end music, then reads g_snd to see
// what became of their voices. For emitters and entity loops a play call records what is wanted,
// and the looping pass, SNDL_UpdateLoopingSounds, starts, moves or stops voices to match.
// SNDL_Update then carries fades forward by the clock the test has moved. A voice is tied to its
// source by the handle in sndEnt, so the tests find voices by handle, while table slots are
// checked by index and are expected to fill from slot 0.
constexpr uint32_t kSpatial = 1u << 1;

class SoundLoopsTest : public SoundRunningTest {
protected:
    void SetUp() override
    {
        SoundRunningTest::SetUp();
        m_bank = AddBank({{"hum", {{"hum.wav", SND_STORAGE_LOADED, true}}},
                          {"river", {{"river.wav", SND_STORAGE_LOADED, true}}}});
        // Playable sets a range of 5000 units but not the spatial flag, so it is added here for
        // the tests that depend on distance. A fadeOut of 200 ms gives a fade rate of 1000 / 200 =
        // 5 per second.
        for (const char *name : {"hum", "river"}) {
            Variant(name)->flags0 |= kSpatial;
            Variant(name)->fadeOut = 200;
        }
        Listen(0.0f);
        SNDL_Update(); // counts the listener
    }
    // The axes stay the identity, so a test changes nothing but the listener's place along x.
    void Listen(float x)
    {
        const float origin[3] = {x, 0.0f, 0.0f};
        const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        SNDL_SetListener(0, 0, 0, origin, axis);
    }
    // One client frame: the looping pass, then a sound frame 16 ms later.
    void Frame()
    {
        SNDL_UpdateLoopingSounds();
        EngineEnv_SetNow(EngineEnv_Now() + 16);
        SNDL_Update();
    }
    // Free voices are skipped, so whatever handle a finished slot still holds cannot match. Gives
    // the first match, or -1 when no voice in use carries the handle.
    int VoiceOn(uint32_t handle)
    {
        for (int i = 0; i < SND_MAX_VOICES; ++i) {
            if (!SND_IsVoiceFree(i) && g_snd.voice[i].sndEnt == handle)
                return i;
        }
        return -1;
    }
    SndTestBank *m_bank = nullptr;
};

TEST_F(SoundLoopsTest, LoopEmittersAreOnePerAliasAndOriginUpToTheTableSize)
{
    const uint32_t hum = SND_HashName("hum");
    const float origin[3] = {10.0f, 0.0f, 0.0f};
    const float aside[3] = {11.0f, 0.0f, 0.0f};
    SNDL_PlayLoopAt(hum, origin);
    SNDL_PlayLoopAt(hum, origin);
    // The repeated call found the emitter in slot 0 and took no second slot. Moving the origin by
    // one unit, as below, is enough to make a new emitter.
    EXPECT_EQ(0u, g_snd.loopEmitters[1].aliasId);
    SNDL_PlayLoopAt(hum, aside);
    EXPECT_EQ(hum, g_snd.loopEmitters[1].aliasId);
    // Slots 0 and 1 are taken, so distinct origins from here on fill the table exactly.
    for (int i = 2; i < SND_LOOP_EMITTER_COUNT; ++i) {
        const float at[3] = {static_cast<float>(100 + i), 0.0f, 0.0f};
        SNDL_PlayLoopAt(hum, at);
    }
    EnginePrintCapture prints;
    const float last[3] = {-5.0f, 0.0f, 0.0f};
    SNDL_PlayLoopAt(hum, last);
    EXPECT_EQ(1, prints.Count("ERROR: Sound ran out of loop emitters\n"));
    // Values no caller can mean are refused quietly.
    const float bad[3] = {std::nanf(""), 0.0f, 0.0f};
    // Frees slot 0 first: with the table full, the two bad calls would find no room anyway, and
    // the empty slot afterwards would prove nothing.
    SNDL_StopLoopAt(hum, origin);
    SNDL_PlayLoopAt(hum, bad);
    SNDL_PlayLoopAt(0, last);
    EXPECT_EQ(0u, g_snd.loopEmitters[0].aliasId);
    EXPECT_EQ(3582u | SND_ENT_STATIONARY_BIT, SND_LoopEmitterHandle(0));
    EXPECT_EQ(3966u | SND_ENT_STATIONARY_BIT, SND_LineEmitterHandle(0));
}

TEST_F(SoundLoopsTest, ALoopEmitterFadesInOnlyOnItsFirstPassAndFadesOutOutOfRange)
{
    const float origin[3] = {100.0f, 0.0f, 0.0f};
    SNDL_PlayLoopAt(SND_HashName("hum"), origin);
    const uint32_t handle = SND_LoopEmitterHandle(0);
    SNDL_UpdateLoopingSounds();
    int index = VoiceOn(handle);
    ASSERT_GE(index, 0);
    EXPECT_EQ(0.0f, g_snd.voice[index].fade.value);
    EXPECT_FLOAT_EQ(2.0f, g_snd.voice[index].fade.rate); // 500 ms
    // 40 frames of 16 ms are 640 ms, past the 500 ms fade-in, so the value has reached 1 and
    // stopped there.
    for (int i = 0; i < 40; ++i)
        Frame();
    EXPECT_EQ(index, VoiceOn(handle));
    EXPECT_EQ(1.0f, g_snd.voice[index].fade.value);
    Listen(20000.0f); // out of range: not asked for again, it fades over its FadeOut
    Frame();
    // One frame is 16 ms of the 200 ms fade, so the same voice is still sounding, but marked as
    // stopping.
    ASSERT_EQ(index, VoiceOn(handle));
    EXPECT_TRUE(g_snd.voice[index].stopping);
    EXPECT_FLOAT_EQ(5.0f, g_snd.voice[index].fade.rate);
    // Another 320 ms outlasts the fade, and the voice is freed.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_LT(VoiceOn(handle), 0);
    Listen(0.0f);
    SNDL_UpdateLoopingSounds();
    index = VoiceOn(handle);
    ASSERT_GE(index, 0);
    // The emitter kept its slot while out of range, so this start is not its first and begins at
    // full level instead of fading in again.
    EXPECT_EQ(1.0f, g_snd.voice[index].fade.value);
    EXPECT_EQ(1u, g_snd.loopersStarted);
}

TEST_F(SoundLoopsTest, EntityLoopsLiveWhileAskedForExceptWhilePaused)
{
    const SndLoop loop{SND_HashName("hum"), 77, {50.0f, 0.0f, 0.0f}, 0, {}};
    SNDL_PlayLoops(1, &loop);
    Frame();
    const int index = VoiceOn(77);
    ASSERT_GE(index, 0);
    // An entity loop has to be asked for again before each pass; this second request is what keeps
    // the voice going.
    SNDL_PlayLoops(1, &loop);
    Frame();
    EXPECT_FALSE(g_snd.voice[index].stopping);
    g_snd.paused = 1;
    // While paused, the pass must leave loopFrame alone. No request was made since the last pass,
    // so a pass that counted would stop the voice, as the one after unpausing does.
    const uint32_t frame = g_snd.loopFrame;
    SNDL_UpdateLoopingSounds();
    EXPECT_EQ(frame, g_snd.loopFrame);
    EXPECT_FALSE(g_snd.voice[index].stopping);
    g_snd.paused = 0;
    SNDL_UpdateLoopingSounds();
    EXPECT_TRUE(g_snd.voice[index].stopping);
    // Loop state: goals clamped, a negative rate keeps the rate.
    g_snd.voice[index].stopping = 0;
    const float rate = g_snd.voice[index].pitch.rate;
    // The attenuation goal 3 is cut to 1 and the pitch goal 0.01 raised to 0.1. The attenuation
    // rate 2 is taken as given, while the pitch rate of -1 leaves the one read above.
    SNDL_SetLoopState(77, SND_HashName("hum"), 3.0f, 2.0f, 0.01f, -1.0f);
    EXPECT_EQ(1.0f, g_snd.voice[index].attenuation.goal);
    EXPECT_EQ(2.0f, g_snd.voice[index].attenuation.rate);
    EXPECT_FLOAT_EQ(0.1f, g_snd.voice[index].pitch.goal);
    EXPECT_EQ(rate, g_snd.voice[index].pitch.rate);
}

TEST_F(SoundLoopsTest, ALineEmitterPlaysAtTheNearestPointOfItsLine)
{
    const float a[3] = {-1000.0f, 300.0f, 0.0f};
    const float b[3] = {1000.0f, 300.0f, 0.0f};
    SNDL_PlayLineAt(SND_HashName("river"), a, b);
    SNDL_PlayLineAt(SND_HashName("nothing"), a, b); // no such alias: no line
    EXPECT_EQ(0u, g_snd.lineEmitters[1].aliasId);
    const uint32_t handle = SND_LineEmitterHandle(0);
    // The line runs from x = -1000 to 1000 at y = 300. Listeners at 0 and 400 have the nearest
    // point straight across from them; the one at 2000 is past the end, so the point is held at
    // 1000.
    const float xs[] = {0.0f, 400.0f, 2000.0f};
    for (float x : xs) {
        Listen(x);
        SNDL_UpdateLoopingSounds();
        const int index = VoiceOn(handle);
        ASSERT_GE(index, 0) << x;
        EXPECT_FLOAT_EQ(x < 1000.0f ? x : 1000.0f, g_snd.voice[index].position[0]) << x;
        EXPECT_FLOAT_EQ(300.0f, g_snd.voice[index].position[1]) << x;
    }
    SNDL_StopLineAt(SND_HashName("river"), a, b);
    EXPECT_EQ(0u, g_snd.lineEmitters[0].aliasId);
    // Stopping the line marks its voice at once, with no looping pass in between.
    EXPECT_TRUE(g_snd.voice[VoiceOn(handle)].stopping);
}

TEST_F(SoundLoopsTest, RemovingABankForgetsTheEmittersResolvedLists)
{
    const float origin[3] = {100.0f, 0.0f, 0.0f};
    SNDL_PlayLoopAt(SND_HashName("hum"), origin);
    // Both ends are the same point: a line without length is still accepted and resolved.
    SNDL_PlayLineAt(SND_HashName("river"), origin, origin);
    SNDL_UpdateLoopingSounds();
    ASSERT_NE(nullptr, g_snd.loopEmitters[0].aliasList);
    ASSERT_NE(nullptr, g_snd.lineEmitters[0].aliasList);
    // The emitters hold pointers to the bank's alias lists, which must not outlive the bank. The
    // alias ids stay, so the next pass can look them up again.
    SNDL_RemoveBank(m_bank->Asset());
    EXPECT_EQ(nullptr, g_snd.loopEmitters[0].aliasList);
    EXPECT_EQ(nullptr, g_snd.lineEmitters[0].aliasList);
    // The next pass finds the alias missing: the loop and the line go.
    SNDL_UpdateLoopingSounds();
    EXPECT_EQ(0u, g_snd.loopEmitters[0].aliasId);
    EXPECT_EQ(0u, g_snd.lineEmitters[0].aliasId);
}

TEST_F(SoundLoopsTest, FrontEndMusicSurvivesTheLoopingPassAndChangesWithAFade)
{
    // The music starts within this call, under a handle of its own, without waiting for a looping
    // pass.
    SNDL_SetFrontendMusic(SND_HashName("hum"));
    const int index = VoiceOn(SND_FRONTEND_MUSIC_HANDLE);
    ASSERT_GE(index, 0);
    for (int i = 0; i < 3; ++i)
        Frame();
    // No emitter or entity loop asks for this handle, yet three passes leave the voice alone.
    EXPECT_FALSE(g_snd.voice[index].stopping);
    SNDL_SetFrontendMusic(SND_HashName("river"));
    EXPECT_TRUE(g_snd.voice[index].stopping);
    EXPECT_EQ(SND_HashName("river"), g_snd.frontendMusic);
    EXPECT_EQ(SND_HashName("hum"), g_snd.frontendMusicPrevious);
}

} // namespace
