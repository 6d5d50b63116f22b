// Listener, stopping and fades, game reset and the room effect priorities on the worker side.
#include "sound/snd_running_fixture.h"

#include "sound/snd_commands.h"
#include "sound/snd_voice_params.h"

namespace {

constexpr uint32_t kLooping = 1u << 0;
constexpr uint32_t kSpatial = 1u << 1;
// Marks a sound that ends with its entity even though it does not loop.
constexpr uint32_t kStopOnEntDeath = 1u << 7;

class SoundListenerTest : public SoundRunningTest {
protected:
    // Sets listener 0 level and facing +x, for client 3 on team 1, so that a test can tell later
    // values from these.
    void Listen(float x = 0.0f)
    {
        const float origin[3] = {x, 0.0f, 0.0f};
        const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        SNDL_SetListener(0, 3, 1, origin, axis);
    }
    // The clock has to move before the update, or the update would see no time pass and the fades
    // would stand still.
    void Advance(int ms)
    {
        EngineEnv_SetNow(EngineEnv_Now() + ms);
        SNDL_Update();
    }
};

TEST_F(SoundListenerTest, AViewStraightUpKeepsTheLastPoseButMarksTheListenerActive)
{
    Listen(10.0f);
    // Cleared by hand, so that the flag checked below can come from nothing but the second call.
    g_snd.listeners[0].active = 0;
    const float up[3] = {500.0f, 0.0f, 0.0f};
    // The forward row points along z and has no horizontal part to take a heading from. The old
    // origin and axis stay, while the client and team are taken over.
    const float axis[3][3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
    SNDL_SetListener(0, 7, 2, up, axis);
    const SndListener &listener = g_snd.listeners[0];
    EXPECT_EQ(10.0f, listener.origin[0]);
    EXPECT_EQ(1.0f, listener.axis[0][0]);
    EXPECT_EQ(1, listener.active);
    EXPECT_EQ(7, listener.clientNum);
    EXPECT_EQ(2, listener.team);
}

TEST_F(SoundListenerTest, AStoppedVoiceWithAFadeOutFadesOverItsTime)
{
    AddBank({{"door", {{"door.wav", SND_STORAGE_LOADED}}}, {"click", {{"click.wav", SND_STORAGE_LOADED}}}});
    // In milliseconds: 125 of 250 leaves the fade at 0.5, and the voice is freed when the full
    // time has passed.
    Variant("door")->fadeOut = 250;
    const int32_t door = PlayNow("door");
    const int32_t click = PlayNow("click");
    SNDL_StopPlayback(door);
    SNDL_StopPlayback(click);
    // Without a fade-out the voice is freed inside the stop call, with no update needed.
    EXPECT_LT(SND_FindVoiceByPlaybackId(click), 0);
    const int index = SND_FindVoiceByPlaybackId(door);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(g_snd.voice[index].stopping);
    Advance(125);
    EXPECT_NEAR(0.5f, g_snd.voice[index].fade.value, 1e-5f);
    Advance(125);
    EXPECT_LT(SND_FindVoiceByPlaybackId(door), 0);
}

TEST_F(SoundListenerTest, StoppingAnEntityEndsLoopsAndDeathSoundsWithTheirSecondaries)
{
    AddBank({{"hum", {{"hum.wav", SND_STORAGE_LOADED, true}}},
             {"scream", {{"scream.wav", SND_STORAGE_LOADED}}},
             {"echo", {{"echo.wav", SND_STORAGE_LOADED}}},
             {"step", {{"step.wav", SND_STORAGE_LOADED}}}});
    Variant("hum")->flags0 |= kLooping;
    Variant("scream")->flags0 |= kStopOnEntDeath;
    Variant("scream")->secondary = "echo";
    const int32_t hum = PlayNow("hum", 9);
    const int32_t scream = PlayNow("scream", 9);
    const int32_t step = PlayNow("step", 9);
    const int32_t otherHum = PlayNow("hum", 10);
    ASSERT_EQ(5, VoicesInUse()); // the scream's echo too
    // The hum ends because it loops and the scream because of its flag. The step has neither and
    // plays on, and the hum of entity 10 is not touched.
    SNDL_StopSoundsOnEnt(9);
    EXPECT_LT(SND_FindVoiceByPlaybackId(hum), 0);
    EXPECT_LT(SND_FindVoiceByPlaybackId(scream), 0);
    EXPECT_GE(SND_FindVoiceByPlaybackId(step), 0);
    EXPECT_GE(SND_FindVoiceByPlaybackId(otherHum), 0);
    // The echo has no id here to look up, so the count shows that it went with the scream: the
    // step and the other hum remain.
    EXPECT_EQ(2, VoicesInUse());
}

TEST_F(SoundListenerTest, AGameResetKeepsUiVoicesAndResetsDucksContextsAndEmitters)
{
    SndVolumeGroup &ui = m_globals.AddGroup("ui");
    ui.attenuationMp = 65535;
    ui.category = SND_CATEGORY_UI;
    SNDL_AddGlobals(m_globals.Record());
    AddBank({{"menu", {{"menu.wav", SND_STORAGE_LOADED}}}, {"shot", {{"shot.wav", SND_STORAGE_LOADED}}}});
    SndAlias *menu = Variant("menu");
    // Puts 2 into the five-bit volume group field, clearing the old number first because a plain
    // OR would mix the two. The 2 has to match the place of the "ui" group, whose category is what
    // keeps the voice through the reset.
    menu->flags0 = (menu->flags0 & ~(31u << SND_ALIAS_VOLUME_GROUP_SHIFT)) | (2u << SND_ALIAS_VOLUME_GROUP_SHIFT);
    const int32_t menuId = PlayNow("menu");
    const int32_t shotId = PlayNow("shot");
    const float origin[3] = {1.0f, 2.0f, 3.0f};
    SNDL_PlayLoopAt(SND_HashName("shot"), origin);
    // Moved off their reset values, or the checks below would pass without a reset.
    g_snd.contextValues[2] = 7;
    g_snd.timescaleAmount = 0.5f;
    SNDL_GameReset();
    EXPECT_GE(SND_FindVoiceByPlaybackId(menuId), 0);
    EXPECT_LT(SND_FindVoiceByPlaybackId(shotId), 0);
    EXPECT_EQ(0u, g_snd.loopEmitters[0].aliasId);
    EXPECT_EQ(0u, g_snd.contextValues[2]);
    EXPECT_EQ(1.0f, g_snd.timescaleAmount);
    EXPECT_EQ(&g_snd.roomEffects[0], g_snd.effect);
}

TEST_F(SoundListenerTest, ShellshockTakesTheRoomEffectAndHandsBackAtTheCurrentLevels)
{
    AddBank({});
    Listen();
    // The update is what makes the listener count 1. The room effect calls need that, as the end
    // of this test shows with a count of 2.
    SNDL_Update();
    ASSERT_EQ(1u, g_snd.listenerCount);
    const uint32_t level = SND_HashName("level_room");
    const uint32_t shock = SND_HashName("shock_room");
    SNDL_SetEnvironmentEffects(1, level, 0.8f, 0.6f, 0);
    SND_UpdateRoomEffects(1);
    EXPECT_EQ(level, g_snd.effect->id);
    EXPECT_NEAR(0.8f, g_snd.effect->dryValue, 1e-6f);
    SNDL_SetEnvironmentEffects(2, shock, 0.2f, 0.0f, 100);
    // The higher priority takes over at once, but its levels move over the 100 ms: half-way from
    // 0.8 to 0.2 is 0.5.
    EXPECT_EQ(shock, g_snd.effect->id);
    SND_UpdateRoomEffects(50); // half-way to the shellshock levels
    EXPECT_NEAR(0.5f, g_snd.effect->dryValue, 1e-5f);
    // A level change under shellshock only updates the level record.
    SNDL_SetEnvironmentEffects(1, level, 1.0f, 1.0f, 0);
    EXPECT_EQ(shock, g_snd.effect->id);
    SNDL_DeactivateEnvironmentEffects(2, 100);
    EXPECT_EQ(&g_snd.roomEffects[1], g_snd.effect);
    // The level record takes over at the 0.5 being heard, not at its own 1.0, so there is no jump.
    // It then climbs by 0.5 / 100 = 0.005 per millisecond.
    EXPECT_NEAR(0.5f, g_snd.effect->dryValue, 1e-5f);
    EXPECT_NEAR((1.0f - 0.5f) / 100.0f, g_snd.effect->dryRate, 1e-7f);
    SNDL_DeactivateEnvironmentEffects(1, 0);
    // Record 0 is the one in force when neither the level nor the shellshock effect is active.
    EXPECT_EQ(&g_snd.roomEffects[0], g_snd.effect);
    // Outside values and a split screen change nothing.
    SNDL_SetEnvironmentEffects(3, level, 0.5f, 0.5f, 0);
    SNDL_SetEnvironmentEffects(1, level, 1.5f, 0.5f, 0);
    EXPECT_EQ(&g_snd.roomEffects[0], g_snd.effect);
    g_snd.listenerCount = 2;
    SNDL_SetEnvironmentEffects(1, level, 0.5f, 0.5f, 0);
    EXPECT_EQ(&g_snd.roomEffects[0], g_snd.effect);
}

} // namespace
