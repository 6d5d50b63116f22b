// Sounds, rumbles and client effects as scripts start them: the loop sound's fades, who hears a
// team sound, the effect commands sent to a player and the checks on their selves.
#include "game/g_scr_player_test_support.h"

#include "bgame/bg_event_numbers.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_main.h"
#include "qcommon/com_sessionmode.h"
#include "sound/snd_banks.h"

namespace {

// Adds one plain entity without a client to the two players, as the self for sounds and for the
// refusals of client-only methods. Player 0 is on the allies and player 1 on the axis, which the
// team sounds depend on.
class SoundBuiltinTest : public PlayerBuiltinTest {
protected:
    void SetUp() override
    {
        PlayerBuiltinTest::SetUp();
        // The prop is marked in use by hand and never goes through G_Spawn. TearDown therefore
        // resets the whole struct itself instead of freeing the entity.
        g_entities[kProp].r.inuse = 1;
        g_entities[kProp].s.number = kProp;
        Client(0)->sess.cs.team = TEAM_ALLIES;
        Client(1)->sess.cs.team = TEAM_AXIS;
    }
    void TearDown() override
    {
        g_entities[kProp] = game_entity_t{};
        PlayerBuiltinTest::TearDown();
    }
    static constexpr int kProp = 40;
};

TEST_F(SoundBuiltinTest, LoopSoundFades)
{
    game_entity_t *prop = &g_entities[kProp];
    // Set beforehand so that the check below can see playloopsound clear this bit.
    prop->r.svFlags = 0x01;
    // The fade is given in seconds and must lie within 0 to 32; 33 is refused with the value in
    // the message, while 0 is accepted and starts the sound with no fade.
    EXPECT_EQ(Method(kProp, "playloopsound", {S("amb_hum"), F(33)}).error,
              "playloopsound: invalid fade value 33.000000. it must be between 0 and 32 seconds.");
    EXPECT_EQ(Method(kProp, "playloopsound", {S("amb_hum"), F(0)}).error, "");
    EXPECT_EQ(prop->s.loopSoundId, static_cast<int>(SND_GetAliasId("amb_hum")));
    EXPECT_EQ(prop->s.loopSoundFade, 0);
    EXPECT_EQ(prop->r.svFlags & 0x01, 0);
    Method(kProp, "playloopsound", {S("amb_hum"), F(1.5f)});
    // The fade is stored in whole milliseconds: 1.5 seconds becomes 1500.
    EXPECT_EQ(prop->s.loopSoundFade, 1500);
    Method(kProp, "stoploopsound", {F(2)});
    // A fade out is stored as a negative time, so 2 seconds becomes -2000. The sound id stays set
    // meanwhile, because there must still be a sound to fade.
    EXPECT_EQ(prop->s.loopSoundFade, -2000);
    EXPECT_NE(prop->s.loopSoundId, 0);
    EXPECT_EQ(Method(kProp, "stoploopsound", {F(-1)}).error,
              "stoploopsound: invalid fade value -1.000000. it must be between 0 and 32 seconds.");
    // Without a fade the stop is immediate: both the id and the fade time go to 0.
    Method(kProp, "stoploopsound", {});
    EXPECT_EQ(prop->s.loopSoundId, 0);
    EXPECT_EQ(prop->s.loopSoundFade, 0);
}

TEST_F(SoundBuiltinTest, TeamSoundsReachTheirListeners)
{
    // In multiplayer every player hears a team sound but the left-out one.
    Method(kProp, "playsoundtoteam", {S("mus_win"), S("axis"), E(0)});
    const game_entity_t *sound = TempEvent(EV_SOUND_ALIAS);
    ASSERT_NE(sound, nullptr);
    // ~2u has every bit set except bit 1, which is the bit of player 1, the axis player.
    EXPECT_EQ(sound->s.clientMask[0], ~2u);
    Method(kProp, "playbattlechattertoteam", {S("bc_a"), S("bc_b"), S("axis")});
    const game_entity_t *chatter = TempEvent(EV_SOUND_BATTLECHAT_ALIAS);
    ASSERT_NE(chatter, nullptr);
    EXPECT_EQ(chatter->s.clientMask[0], ~2u);
    // Of the two aliases it is the second, bc_b, whose id travels in un3.
    EXPECT_EQ(chatter->s.un3, static_cast<int>(SND_GetAliasId("bc_b")));
    EXPECT_EQ(Method(kProp, "playbattlechattertoteam", {S("bc_a"), S("bc_b"), S("axis"), E(kProp)}).error,
              "entity 40 is not a player");
}

TEST_F(SoundBuiltinTest, ClientEffectsAreSentToTheirPlayer)
{
    // Seconds again become milliseconds in the command: 2.5 gives 2500.
    Method(1, "setburn", {F(2.5f)});
    EXPECT_TRUE(SentToClient(1, "W 2500"));
    // The bank number is passed on with its sign, unlike the burn time and the drop count below,
    // which refuse negative values.
    Method(1, "setworldfogactivebank", {I(-7)});
    EXPECT_TRUE(SentToClient(1, "r -7"));
    EXPECT_EQ(Method(1, "setburn", {F(-1)}).error, "Time must be positive");
    EXPECT_EQ(Method(1, "setwaterdrops", {I(-1)}).error, "Count must be either zero, or a positive number");
    EXPECT_EQ(Method(kProp, "setelectrified", {F(1)}).error, "setelectrified() called on an invalid client entity.\n");
    EXPECT_EQ(Method(kProp, "setworldfogactivebank", {I(1)}).error,
              "setworldfogactivebank() called on an invalid client entity.\n");
    // A ratio above 1 is not an error but is cut to 1, so 3 is stored as 1.0.
    Method(1, "visionsetlerpratio", {F(3)});
    EXPECT_EQ(Ps(1).visionSetLerpRatio, 1.0f);
    EXPECT_EQ(Method(1, "isflared", {}).value, "1");
    Method(1, "startpoisoning", {});
    EXPECT_EQ(Method(1, "ispoisoned", {}).value, "1");
    EXPECT_EQ(Method(kProp, "ispoisoned", {}).error, "USAGE: Must be called on a client\n");
    Method(1, "setcameraspikeactive", {I(1)});
    EXPECT_EQ(Ps(1).weapFlags & 0x800000, 0x800000u);
}

TEST_F(SoundBuiltinTest, SoundsOnTheEntityAndItsTags)
{
    Method(kProp, "playsoundwithnotify", {S("vo_go"), S("sounddone")});
    const game_entity_t *notified = TempEvent(EV_SOUND_ALIAS_NOTIFY);
    ASSERT_NE(notified, nullptr);
    EXPECT_EQ(notified->s.loopSoundId, static_cast<int>(SND_GetAliasId("vo_go")));
    EXPECT_EQ(notified->s.otherEntityNum, kProp);
    // The name to raise is kept on the entity itself, not in the event. It is asserted to be
    // non-zero first, since the next line turns it into text.
    ASSERT_NE(g_entities[kProp].soundNotifyString, 0);
    EXPECT_STREQ(SL_ConvertToString(g_entities[kProp].soundNotifyString), "sounddone");
    // The notify is the entity's until the sound ends; the test ends first.
    SL_RemoveRefToString(g_entities[kProp].soundNotifyString);
    // The reference has just been released, so the field is cleared as well; a stale value would
    // let later code release the same string a second time.
    g_entities[kProp].soundNotifyString = 0;
    EXPECT_EQ(Method(kProp, "playsoundontag", {S("vo_go"), S("tag_flash")}).error,
              "tag 'tag_flash' does not exist on entity with model ''");
    // The origin tag works even on an entity with no model, where any named bone such as tag_flash
    // is refused.
    EXPECT_EQ(Method(kProp, "playsoundontag", {S("vo_go"), S("TAG_ORIGIN")}).error, "");
    // An empty alias plays nothing.
    EXPECT_EQ(Method(kProp, "playsoundontag", {}).error, "");
    Method(kProp, "stopsounds", {});
    EXPECT_EQ(g_entities[kProp].r.svFlags & 0x01, 0);
}

// The listener is registered as a plain function and cannot carry state, so the names it sees go
// into a static list. They are copied as text, because the script strings may be released
// afterwards.
struct SoundNotifyNames {
    static inline std::vector<std::string> seen;
    static void Listen(unsigned int, unsigned int stringValue) { seen.emplace_back(SL_ConvertToString(stringValue)); }
};

// One notify can be pending per entity. The first call leaves done0 pending, the second raises
// done0 and holds done1, and the third raises done1 and holds done2.
TEST_F(SoundBuiltinTest, ANewSoundNotifyRaisesThePendingOneAndKeepsItsOwnName)
{
    // The names live only in the arguments, as "done" + i makes them: raising the pending notify
    // releases the arguments, and the new name must stay held.
    GetEntityId(kInst, kProp, 0, 0);
    // The list is static and would keep names from an earlier run, so it is emptied before the
    // listener is attached.
    SoundNotifyNames::seen.clear();
    Scr_RegisterNotifyListener(kInst, SoundNotifyNames::Listen);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Method(kProp, "playsoundwithnotify", {S("x"), S("done" + std::to_string(i))}).error, "");
    EXPECT_EQ(SoundNotifyNames::seen, (std::vector<std::string>{"done0", "done1"}));
    ASSERT_NE(g_entities[kProp].soundNotifyString, 0);
    EXPECT_STREQ(SL_ConvertToString(g_entities[kProp].soundNotifyString), "done2");
    // The last one comes when its sound has ended (its length is unknown: 5,000 ms).
    svs.time = 5000;
    bgs = nullptr; // the frame sets it itself
    G_RunFrame(kStartTime + 50);
    // Points bgs back at the level's data after the frame, for whatever runs next and relies on
    // it.
    bgs = &level_bgs;
    EXPECT_EQ(SoundNotifyNames::seen, (std::vector<std::string>{"done0", "done1", "done2"}));
    EXPECT_EQ(g_entities[kProp].soundNotifyString, 0);
    // Detaches the listener so that notifies of later tests do not land in the static list. The
    // script id taken for the prop at the start is then freed too.
    gScrVmPub[kInst].notifyCallback = nullptr;
    Scr_FreeEntityNum(kInst, kProp, 0);
}

TEST_F(SoundBuiltinTest, RumblesNeedAKnownName)
{
    EXPECT_EQ(Method(kProp, "playrumbleonentity", {S("")}).error, "unknown rumble name ''");
    // No bank here has this alias: its existence is answered with 0 and its length with -1,
    // neither of them as an error.
    EXPECT_EQ(Value("soundexists", {S("amb_hum")}), "0");
    EXPECT_EQ(Value("soundgetplaybacktime", {S("amb_hum")}), "-1");
}

} // namespace
