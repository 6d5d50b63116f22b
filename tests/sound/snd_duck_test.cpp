// Ducks: category ducks and their fades, group targets, the rate limit and alias ducks.
#include "sound/snd_running_fixture.h"

#include "sound/snd_banks.h"
#include "sound/snd_duck.h"

namespace {

// Four duck groups and three ducks with the clock at 10000, so that the tests can count
// milliseconds from a round start. The ducks are changed through Duck before they are started.
class SoundDuckTest : public SoundRunningTest {
protected:
    void SetUp() override
    {
        SoundRunningTest::SetUp();
        for (int i = 0; i < 4; ++i)
            m_globals.AddDuckGroup("group" + std::to_string(i));
        SNDL_AddGlobals(m_globals.Record());
        m_bank = AddBank({{"boom", {{"boom.wav", SND_STORAGE_LOADED}}}});
        for (const char *name : {"blast", "soft", "hard"})
            m_bank->AddDuck(name);
        g_snd.time = 10000;
    }
    SndDuck *Duck(const char *name) { return SND_FindDuck(SND_HashName(name)); }
    // Sets the duck of a category. "default" ends the category's present duck and takes no slot of
    // its own.
    void Set(int category, const char *name, float amount = 1.0f)
    {
        SND_SetDuckByCategory(category, SND_HashName(name), Duck(name), amount);
    }
    // The duck a category holds at present, or null. A duck that is fading out, or one with a
    // length of its own, is not held, though its slot is still in use.
    const SndDuckActive *Active(int category)
    {
        const uint32_t index = g_snd.duckCategoryIndex[category];
        return index == SND_DUCK_NO_INDEX ? nullptr : &g_snd.duckActive[index];
    }
    // Counts occupied slots, including ducks that no category holds any more.
    static int InUse()
    {
        int count = 0;
        for (const SndDuckActive &active : g_snd.duckActive)
            count += active.inUse ? 1 : 0;
        return count;
    }
    // The time and dt are independent: the ducks' own fades follow the absolute time, while the
    // step of the group values follows dt in seconds.
    void UpdateAt(int time, float dt = 0.016f)
    {
        g_snd.time = time;
        SND_DuckUpdate(dt);
    }
    SndTestBank *m_bank = nullptr;
};

TEST_F(SoundDuckTest, AStoppedDuckFadesFromWhereItsFadeInHadReached)
{
    SndDuck *blast = Duck("blast");
    blast->fadeIn = 1.0f;
    blast->fadeOut = 2.0f;
    Set(1, "blast");
    // The pointer goes to a slot of the fixed array, so it can still be read after the category
    // has let the duck go.
    const SndDuckActive *active = Active(1);
    ASSERT_NE(nullptr, active);
    UpdateAt(10500);
    EXPECT_NEAR(0.5f, active->effect, 1e-5f);
    Set(1, "default"); // the category goes back to the default duck: the blast fades out
    EXPECT_EQ(nullptr, Active(1));
    EXPECT_EQ(10500, active->stopTime);
    const struct {
        int time;
        float effect;
    } steps[] = {{10501, 0.5f}, {11000, 0.75f}, {12500, 0.0f}};
    // The 2000 ms fade-out runs from the stop at 10500, so 11000 gives 1 - 500 / 2000 = 0.75. The
    // effect is thus not capped at the 0.5 it had when stopped, because the 1000 ms fade-in has
    // run to its end by then.
    for (const auto &step : steps) {
        UpdateAt(step.time);
        ASSERT_TRUE(active->inUse) << step.time;
        EXPECT_NEAR(step.effect, active->effect, 1e-3f) << step.time;
    }
    // At 12500 the effect is already 0 but the slot is still taken; it is freed once the time is
    // past the end.
    UpdateAt(12501);
    EXPECT_EQ(0, InUse());
}

TEST_F(SoundDuckTest, TheDeepestDuckOfAGroupWinsAndTheSameDuckOnlyChangesItsAmount)
{
    for (const char *name : {"soft", "hard"}) {
        // A value of 1 means no ducking. The ducks start out fully attenuating, so the unused
        // groups must be opened first or they would hide the values set below.
        for (int j = 0; j < SND_DUCK_GROUPS; ++j)
            Duck(name)->attenuation[j] = Duck(name)->lpf[j] = 1.0f;
    }
    Duck("soft")->attenuation[0] = 0.5f;
    Duck("hard")->attenuation[0] = 0.2f;
    Duck("hard")->lpf[1] = 0.4f;
    Set(1, "soft");
    Set(2, "hard");
    UpdateAt(10016);
    // The targets take the lower value of the two ducks at once: 0.2 from 0.5 and 0.2, and 0.4
    // from 1 and 0.4. The step limit applies to the values, not to these.
    EXPECT_NEAR(0.2f, g_snd.duckAttenuationTarget[0], 1e-6f);
    EXPECT_NEAR(1.0f, g_snd.duckAttenuationTarget[1], 1e-6f);
    EXPECT_NEAR(0.4f, g_snd.duckFilterTarget[1], 1e-6f);
    // No second slot is taken. At half amount the hard duck gives 1 - 0.5 * (1 - 0.2) = 0.6, so
    // the soft duck's 0.5 becomes the lower one.
    Set(2, "hard", 0.5f);
    EXPECT_EQ(2, InUse());
    EXPECT_EQ(0.5f, Active(2)->amount);
    UpdateAt(10032);
    EXPECT_NEAR(0.5f, g_snd.duckAttenuationTarget[0], 1e-6f); // the half hard duck (0.6) is now the shallower
    EXPECT_NEAR(0.7f, g_snd.duckFilterTarget[1], 1e-6f);       // 1 - 0.5 * 0.6
}

TEST_F(SoundDuckTest, GroupValuesMoveAtMostATenthPerUpdateAndTheLinearValueIsTheCube)
{
    Set(1, "blast"); // attenuation 0 in every group
    UpdateAt(10010, 0.01f);
    // With a dt of 0.01 the value moves by 0.1, from 1 to 0.9, and 0.9 cubed is 0.729.
    EXPECT_NEAR(0.9f, g_snd.duckAttenuationValue[0], 1e-6f);
    EXPECT_NEAR(0.729f, g_snd.duckAttenuationValueLinear[0], 1e-6f);
    // These eight updates bring the value to about 0.1. The tenth must land on exactly 0, without
    // a rounding remainder or an overshoot.
    for (int i = 2; i <= 9; ++i)
        UpdateAt(10000 + 10 * i, 0.01f);
    EXPECT_GT(g_snd.duckAttenuationValue[0], 0.0f);
    UpdateAt(10100, 0.01f);
    EXPECT_EQ(0.0f, g_snd.duckAttenuationValue[0]);
    // A short frame moves the values less.
    Set(1, "default");
    UpdateAt(10101, 0.005f);
    // Half the dt gives half the step, now upwards because the target is 1 again.
    EXPECT_NEAR(0.05f, g_snd.duckAttenuationValue[0], 1e-6f);
}

TEST_F(SoundDuckTest, WithTwoListenersEveryDuckValueIsOne)
{
    Set(1, "blast");
    g_snd.listenerCount = 2;
    for (int i = 1; i <= 3; ++i) {
        UpdateAt(10000 + 16 * i);
        // Covers every group slot and not just the four named groups. The values are 1 from the
        // first update on, with no gradual move, though a full duck is set.
        for (int j = 0; j < SND_DUCK_GROUP_SLOTS; ++j) {
            ASSERT_EQ(1.0f, g_snd.duckAttenuationValue[j]);
            ASSERT_EQ(1.0f, g_snd.duckAttenuationValueLinear[j]);
            ASSERT_EQ(1.0f, g_snd.duckFilterValue[j]);
        }
    }
}

TEST_F(SoundDuckTest, APauseHoldsDucksThatDoNotUpdateWhilePaused)
{
    // The lengths are set before the ducks start, because the stop time is worked out at the
    // start: 10000 + 1000 = 11000.
    Duck("soft")->length = 1.0f;
    Duck("hard")->length = 1.0f;
    Duck("hard")->updateWhilePaused = 1;
    Set(1, "soft");
    Set(2, "hard");
    EXPECT_EQ(nullptr, Active(1)); // a duck with a length is not the category's
    // The slots are taken in order from the first, so the duck started first is in slot 0.
    const SndDuckActive &soft = g_snd.duckActive[0];
    const SndDuckActive &hard = g_snd.duckActive[1];
    ASSERT_EQ(11000, soft.stopTime);
    g_snd.paused = 1;
    UpdateAt(10200);
    EXPECT_EQ(0.0f, soft.effect);
    EXPECT_EQ(1.0f, hard.effect);
    // Moves the held duck's start and stop together, so it still has its full length after the
    // pause. The duck that ran through the pause keeps its times.
    SND_ShiftDuckTimes(500);
    EXPECT_EQ(10500, soft.startTime);
    EXPECT_EQ(11500, soft.stopTime);
    EXPECT_EQ(11000, hard.stopTime);
    // The sound state is shared, so the pause is taken back before the teardown.
    g_snd.paused = 0;
}

TEST_F(SoundDuckTest, RefusedDucksStartNothing)
{
    Duck("blast")->distance = 100.0f;
    // Three refusals: a duck with a distance, an amount of 0, and a category one past the last.
    Set(1, "blast");
    Set(1, "soft", 0.0f);
    SND_SetDuckByCategory(SND_DUCK_CATEGORY_COUNT, SND_HashName("soft"), Duck("soft"), 1.0f);
    EXPECT_EQ(0, InUse());
    // Marks all slots as taken by hand, so that the next start finds none.
    for (int i = 0; i < SND_DUCK_ACTIVE_COUNT; ++i)
        g_snd.duckActive[i].inUse = 1;
    EnginePrintCapture prints;
    Set(3, "soft");
    EXPECT_TRUE(prints.Saw("SOUND: no free sound ducks.\n"));
    EXPECT_EQ(nullptr, Active(3));
    // The marked slots have no real duck behind them, so they are reset before the fixture is torn
    // down.
    SND_ResetDucks();
}

TEST_F(SoundDuckTest, AnAliasDuckFollowsItsVoiceAndGoesWithItsBank)
{
    Duck("blast")->fadeOut = 1.0f;
    Variant("boom")->duck = SND_HashName("blast");
    const int32_t id = PlayNow("boom");
    const int index = SND_FindVoiceByPlaybackId(id);
    ASSERT_GE(index, 0);
    // One update with the clock moved on, after which the voice is expected to have its duck.
    EngineEnv_SetNow(EngineEnv_Now() + 16);
    SNDL_Update();
    SndDuckActive *active = g_snd.voice[index].activeDuck;
    ASSERT_NE(nullptr, active);
    EXPECT_EQ(static_cast<uint32_t>(SND_DUCK_CATEGORY_ALIAS), active->category);
    EXPECT_EQ(&g_snd.voice[index], active->voice);
    // A one-shot's duck has faded out when the sound ends: length 1000 ms less the fade-out.
    EXPECT_EQ(active->startTime + g_snd.voice[index].knownLength - 1000, active->stopTime);
    // The bank owns both the sound and the duck. The active duck must go at once and without its
    // one-second fade, since its definition leaves with the bank.
    SNDL_RemoveBank(m_bank->Asset());
    EXPECT_EQ(0, InUse());
    EXPECT_TRUE(SND_IsVoiceFree(index));
}

} // namespace
