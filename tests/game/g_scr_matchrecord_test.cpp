// The match-record methods off an online session: nothing is recorded and none of the gated
// methods reads its arguments; the down reason's hash ignores letter case.
#include "game/g_bot_test_support.h"

#include "game/g_scr_matchrecord.h"
#include "qcommon/com_sessionmode.h"

namespace {

class ScrMatchRecordTest : public BotGameTest {
protected:
    static constexpr scr_entref_t kHuman = {1, 0, 0};
};

TEST_F(ScrMatchRecordTest, OffAnOnlineSessionNothingIsRecordedAndMissingArgumentsRaiseNothing)
{
    ASSERT_FALSE(Com_SessionMode_IsOnlineGame());
    EXPECT_FALSE(G_MatchRecordOnline());
    for (void (*method)(scr_entref_t) :
         {PlayerCmd_RecordKillstreakEvent, PlayerCmd_RecordKillstreakEndEvent, PlayerCmd_RecordGameEvent,
          PlayerCmd_RecordKillModifier, PlayerCmd_RecordMedal, PlayerCmd_RecordMultikill, PlayerCmd_IncrementPlayerStat,
          PlayerCmd_RecordZombieZone, PlayerCmd_RecordPlayerDeathZombies, PlayerCmd_RecordPlayerDownZombies})
        EXPECT_EQ("", Call({}, [&] { method(kHuman); }).error);
    // The loadout's names are read in every session.
    EXPECT_NE("", Call({}, [] { PlayerCmd_RecordLoadoutPerksAndKillstreaks(kHuman); }).error);
    EXPECT_EQ("", Call({Str("a_mp"), Str("b_mp"), Str("c_mp"), Str("d_mp"), Int(1), Int(2), Int(3)},
                       [] { PlayerCmd_RecordLoadoutPerksAndKillstreaks(kHuman); })
                      .error);
}

TEST_F(ScrMatchRecordTest, TheDownReasonHashIgnoresCase)
{
    EXPECT_EQ(0u, G_MatchRecordReasonHash(nullptr));
    EXPECT_EQ(5381u, G_MatchRecordReasonHash(""));
    EXPECT_EQ(5381u * 33 + 'a', G_MatchRecordReasonHash("A"));
    EXPECT_EQ(G_MatchRecordReasonHash("bled out"), G_MatchRecordReasonHash("BLED Out"));
}

} // namespace
