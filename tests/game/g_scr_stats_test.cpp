// The stat methods on a connected player with uploaded stats: paths, additions, settings and rank XP.
#include "server/sv_client_test_support.h"

#include "ddl/ddl_runtime.h"
#include "ddl/livestats_storage.h"
#include "qcommon/com_localclients.h"
#include "server/sv_reliable.h"
#include "game/g_builtin_test_support.h"
#include "game/g_scr_scoreinfo.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "support/ddl_builder.h"
#include "support/engine_env.h"
#include "support/loc_test_support.h"
#include "support/string_table_builder.h"
#include "support/rank_tables.h"
#include "support/challenge_tables.h"
#include "client/cl_challenges.h"
#include "support/game_test_weapons.h"
#include "bgame/bg_unlockables_fixture.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "universal/memfile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Drives the script stat methods against one connected client whose stats buffer is laid out by
// the stats definition, and reads the results back through getdstat. SetUp gives each test a fresh
// buffer in an online game, a test then restores score types or loads rank and challenge tables as
// it needs, and Stat makes the call on the client's entity. Dvars, session mode and score info are
// process-wide, so whatever a test changes must be put back by TearDown or by the test itself.
class StatMethodsTest : public BuiltinCalls<ServerClientTest> {
protected:
    static void SetUpTestSuite()
    {
        BuiltinCalls<ServerClientTest>::SetUpTestSuite();
        StatsDdlTest_Install();
        ZmStatsDdlTest_Install();
        EngineEnv_SetBool("fixNegativeLosses", true);
        // Emptied here, outside the tests' string pool; a test links its rank tables afresh.
        LocTest_SetFastFiles(false);
        StringTableTest_ForgetTables();
        // TearDown does not reset this scale or the challenge switch below. A test that changes
        // either puts it back itself, otherwise later tests in the suite would compute other XP.
        EngineEnv_SetFloat("scr_gunxpscale", 1.0f);
        EngineEnv_SetBool("scr_disableChallenges", false);
    }
    static void TearDownTestSuite()
    {
        // The suite's tests read without fast files; the process has them on.
        LocTest_SetFastFiles(true);
        BuiltinCalls<ServerClientTest>::TearDownTestSuite();
    }
    void SetUp() override
    {
        // The base fixture comes first because the client made on the next line lives in the
        // server state it prepares.
        BuiltinCalls<ServerClientTest>::SetUp();
        m_cl = ActivateClient(NewClient());
        ASSERT_TRUE(m_cl);
        // The slot in svs.clients doubles as the number of the player's entity, which is what
        // Method takes as the object of the call.
        m_num = static_cast<int>(m_cl - svs.clients);
        // The buffer is laid out anew for each test, so a stat that has not been written reads "0"
        // and totals can be checked as absolute numbers.
        DDL_InitBuffer(m_cl->statsBuffer, SV_STATS_BUFFER_SIZE, StatsDdlTest_Install());
        m_cl->statsBufferChecked = 0;
        // Stats are recorded in a public online game.
        Com_SessionMode_SetOnlineGame(true);
        ScoreInfo_Reset();
    }
    // Puts back the shared settings that tests change midway, so a test that stops at a failed
    // assertion does not hand its cap or its loss setting to the next. The rank tables are dropped
    // before the base fixture is torn down.
    void TearDown() override
    {
        Com_SessionMode_SetOnlineGame(false);
        EngineEnv_SetBool("fixNegativeLosses", true);
        // The largest int, so the cap does not limit the awards of tests that don't set one.
        EngineEnv_SetInt("scr_rankXpCap", 2147483647);
        ScoreInfo_Reset();
        m_ranks.reset();
        BuiltinCalls<ServerClientTest>::TearDown();
    }
    // Ranks are opt-in: tests that don't call this award XP with no rank rows of their own, so
    // their totals come from the awards, the cap and the challenges.
    void LoadRanks() { m_ranks = std::make_unique<RankTables>(kRanks, 10); }
    // Each row holds the rank, the XP where its band starts, the XP where it ends and the unlock
    // pools it pays into. A band starts where the previous one ends: 250 XP falls in 100 to 300
    // and so in rank 1. The last row ends at 600, which is also where rank XP stops.
    static inline const std::vector<RankRow> kRanks = {
        {0, 0, 100, ""}, {1, 100, 300, "pool_guns 2"}, {2, 300, 600, "pool_guns pool_perks 3"}};
    // A memory file read starts after its 4-byte length word.
    static constexpr size_t kLengthWord = 4;
    // A saved game's score-info section: its length word, the count and the records, stored
    // sorted by hash.
    static void RestoreScoreInfo(int32_t count, std::vector<score_info_t> records)
    {
        // Sorting here lets callers list score types in any order. The records are passed by
        // value, so the caller's list is left as it was.
        std::sort(records.begin(), records.end(),
                  [](const score_info_t &a, const score_info_t &b) { return a.hash < b.hash; });
        // The vector starts zero-filled and the length word is left at zero; the count is written
        // after it and the records after the count.
        std::vector<uint8_t> bytes(kLengthWord + 4 + records.size() * sizeof(score_info_t));
        // The count is separate from the number of records so that a test can claim more than it
        // supplies, as the one for bad saved state does.
        std::memcpy(bytes.data() + kLengthWord, &count, 4);
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!records.empty())
            std::memcpy(bytes.data() + kLengthWord + 4, records.data(), records.size() * sizeof(score_info_t));
        MemoryFile file;
        // The file reads straight from this local buffer, so the restore has to finish before the
        // function returns.
        MemFile_InitForReading(&file, static_cast<int>(bytes.size()), bytes.data(), false);
        ScoreInfo_Restore(&file);
    }
    // Calls a script method on the test's player. The arguments are the stat path followed by the
    // value, if there is one. The result carries the returned value as text and the script error,
    // empty on success, so an unchecked error shows up only in the values read afterwards.
    Result Stat(const char *name, std::vector<Arg> args) { return Method(m_num, name, std::move(args)); }

    // Null until LoadRanks is called; the tables stay loaded as long as this object lives.
    std::unique_ptr<RankTables> m_ranks;
    // Points into svs.clients and is not owned by the fixture.
    server_client_t *m_cl = nullptr;
    int m_num = 0;
};

TEST_F(StatMethodsTest, AddingBelowZeroStopsAtZeroUnlessLossesMayWrap)
{
    // 3 - 5 gives -2. With fixNegativeLosses on, the stat is held at 0; with it off, the same
    // addition from the same start stores -2.
    Stat("setdstat", {S("PlayerStatsList"), S("SCORE"), S("statValue"), I(3)});
    EXPECT_EQ(Stat("getdstat", {S("PlayerStatsList"), S("SCORE"), S("statValue")}).value, "3");
    EXPECT_EQ(Stat("adddstat", {S("PlayerStatsList"), S("SCORE"), S("statValue"), I(-5)}).error, "");
    EXPECT_EQ(Stat("getdstat", {S("PlayerStatsList"), S("SCORE"), S("statValue")}).value, "0");
    // Back to 3, so that the second addition differs from the first in the setting alone.
    Stat("setdstat", {S("PlayerStatsList"), S("SCORE"), S("statValue"), I(3)});
    EngineEnv_SetBool("fixNegativeLosses", false);
    Stat("adddstat", {S("PlayerStatsList"), S("SCORE"), S("statValue"), I(-5)});
    EXPECT_EQ(Stat("getdstat", {S("PlayerStatsList"), S("SCORE"), S("statValue")}).value, "-2");
}

TEST_F(StatMethodsTest, PathsAndValueTypes)
{
    // Nine members are refused for their number, before it matters that the path makes no sense.
    std::vector<Arg> nine(9, S("PlayerStatsList"));
    EXPECT_EQ(Stat("getdstat", nine).error, "get/setdstat: path is too deep.");
    EXPECT_EQ(Stat("getdstat", {S("PlayerStatsList"), S("NOSUCH")}).error, "MoveToStatPath could not build stat path.");
    EXPECT_EQ(Stat("getdstat", {S("PlayerStatsList"), F(1)}).error, "get/setdstat: Expected strings or integers only.");
    // The member holds a plain integer, so a quoted number is an error and is not converted.
    EXPECT_EQ(Stat("setdstat", {S("PlayerStatsList"), S("SCORE"), S("statValue"), S("12")}).error,
              "setdstat: member expects a string or 64 bit integer only. For regular integers, don't use quotes.");
    EXPECT_EQ(Stat("setdstat", {S("PlayerStatsList"), S("SCORE"), S("statValue"), F(1.5f)}).error,
              "setdstat: member does not accept float types.");
    // "unlocks" is an array, so a path that stops at it names no single value to write. Its count
    // can still be asked for, as the next check does.
    EXPECT_EQ(Stat("setdstat", {S("unlocks"), I(2)}).error, "setdstat: trying to set a non leaf member of the ddl");
    EXPECT_EQ(Stat("getdstatarraycount", {S("unlocks")}).value, "20");
    // With 20 elements, 19 is the last valid index.
    EXPECT_EQ(Stat("getdstat", {S("unlocks"), I(19)}).value, "0");
    // The world is an entity too, but it has no client and therefore no stats.
    EXPECT_EQ(Method(ENTITYNUM_WORLD, "getdstat", {S("unlocks")}).error, "getdstat: entity must be a player entity");
}

TEST_F(StatMethodsTest, RankXPStopsAtTheCapAndRatiosCountAZeroDenominatorAsOne)
{
    // The score types as a saved game holds them.
    RestoreScoreInfo(1, {{ScoreInfo_HashName("kill"), 100.0f, 0}});
    // Three awards of 100 would make 300, so the third is cut to 250. Reaching the cap is not an
    // error.
    EngineEnv_SetInt("scr_rankXpCap", 250);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Stat("addrankxp", {S("kill")}).error, "");
    EXPECT_EQ(Stat("getdstat", {S("PlayerStatsList"), S("RANKXP"), S("statValue")}).value, "250");
    EXPECT_EQ(Stat("addrankxp", {S("nosuch")}).error, "AddRankXP: score type nosuch not found");
    Stat("setdstat", {S("PlayerStatsList"), S("SCORE"), S("statValue"), I(7)});
    // The first name is the stat written, the second the numerator and the third the denominator.
    // Ratios are stored in thousandths: CURRENCYSPENT is 0 and counts as 1, so 7 / 1 becomes 7000.
    EXPECT_EQ(Stat("updatestatratio", {S("PLEVEL"), S("SCORE"), S("CURRENCYSPENT")}).error, "");
    EXPECT_EQ(Stat("getdstat", {S("PlayerStatsList"), S("PLEVEL"), S("statValue")}).value, "7000");
    EXPECT_EQ(Stat("updatestatratio", {S("PLEVEL"), S("SCORE"), S("NOSUCH")}).error, "GetStatValue: path not found.");
}

// The running game type's stats keep the same ratio, where its stats hold the three names.
TEST_F(StatMethodsTest, AStatRatioIsKeptForTheGameTypeToo)
{
    const dvar_t *gametype = Dvar_FindByName("g_gametype");
    ASSERT_TRUE(gametype);
    // Held as a string of its own, because the dvar's text is replaced on the next line and the
    // old value is needed at the end.
    const std::string before = Dvar_GetString(gametype);
    Dvar_SetString(gametype, "zclassic");
    // Builds the path of a stat in the zclassic block, the counterpart of the PlayerStatsList path
    // that the player's own stats use.
    auto gameType = [&](const char *stat) {
        return std::vector<Arg>{S("gametypeStats"), S("zclassic"), S("stats"), S(stat), S("statValue")};
    };
    // Takes the path by value because the number to write is appended to it as the last argument.
    auto set = [&](std::vector<Arg> path, int value) {
        path.push_back(I(value));
        Stat("setdstat", path);
    };
    set({S("PlayerStatsList"), S("kills"), S("statValue")}, 6);
    set(gameType("kills"), 3);
    set(gameType("challenges"), 2);
    // "challenges" is both the target and the denominator, so its old value must be read before
    // the ratio is written. The player has 6 kills over 0 challenges, counted as 1, giving 6000;
    // the game type has 3 over 2, giving 1500.
    EXPECT_EQ(Stat("updatestatratio", {S("challenges"), S("kills"), S("challenges")}).error, "");
    EXPECT_EQ(Stat("getdstat", {S("PlayerStatsList"), S("challenges"), S("statValue")}).value, "6000");
    EXPECT_EQ(Stat("getdstat", gameType("challenges")).value, "1500");
    // The game type holds no "SCORE": only the player's ratio changes.
    EXPECT_EQ(Stat("updatestatratio", {S("kills"), S("SCORE"), S("kills")}).error, "");
    // The player's SCORE is 0, so 0 over 6 kills overwrites the kills with 0. The game type keeps
    // its 3, and its lack of the numerator raises no error.
    EXPECT_EQ(Stat("getdstat", {S("PlayerStatsList"), S("kills"), S("statValue")}).value, "0");
    EXPECT_EQ(Stat("getdstat", gameType("kills")).value, "3");
    Dvar_SetString(gametype, before.c_str());
}

TEST_F(StatMethodsTest, AScoreTypesXPNoIntHoldsIsRefused)
{
    // 3e9 lies above 2147483647, the largest int. The award is refused with an error, not clamped,
    // and rank XP stays at 0.
    RestoreScoreInfo(1, {{ScoreInfo_HashName("kill"), 3e9f, 0}});
    EXPECT_EQ(Stat("addrankxp", {S("kill")}).error, "3e+09 is out of the range of an int");
    EXPECT_EQ(Stat("getdstat", {S("PlayerStatsList"), S("RANKXP"), S("statValue")}).value, "0");
}

TEST_F(StatMethodsTest, RankingUpGrantsEveryPassedRanksTokensAndItsBand)
{
    LoadRanks();
    RestoreScoreInfo(2, {{ScoreInfo_HashName("kill"), 250.0f, 0}, {ScoreInfo_HashName("assault"), 500.0f, 0}});
    auto stat = [&](const char *name) { return Stat("getdstat", {S("PlayerStatsList"), S(name), S("statValue")}).value; };
    // 250 XP lies between 100 and 300, so the player reaches rank 1. MINXP and MAXXP take that
    // rank's band, and its 2 tokens go to the first pool.
    EXPECT_EQ(Stat("addrankxp", {S("kill")}).error, "");
    EXPECT_EQ(stat("RANK"), "1");
    EXPECT_EQ(stat("MINXP"), "100");
    EXPECT_EQ(stat("MAXXP"), "300");
    EXPECT_EQ(Stat("getdstat", {S("unlocks"), I(0)}).value, "2");
    // The rank is held on the game client as well as in the stats, and both must move together.
    EXPECT_EQ(m_cl->gentity->client->rank, 1);
    // Past the last rank's band the XP stops at its top; no rank is passed twice.
    EXPECT_EQ(Stat("addrankxp", {S("assault")}).error, "");
    // 250 + 500 would be 750, but the last band ends at 600.
    EXPECT_EQ(stat("RANKXP"), "600");
    EXPECT_EQ(stat("RANK"), "2");
    EXPECT_EQ(Stat("getdstat", {S("unlocks"), I(0)}).value, "3");
    EXPECT_EQ(Stat("getdstat", {S("unlocks"), I(1)}).value, "3");
    // The XP is already at the top and the rank stays 2, so a repeated award must not pay that
    // rank's tokens again.
    Stat("addrankxp", {S("assault")});
    EXPECT_EQ(Stat("getdstat", {S("unlocks"), I(1)}).value, "3");
}

TEST_F(StatMethodsTest, OneAwardPassingTwoRanksGrantsBoth)
{
    LoadRanks();
    RestoreScoreInfo(1, {{ScoreInfo_HashName("assault"), 500.0f, 0}});
    // From 0 to 500 XP the player skips over rank 1 and lands in rank 2, whose band starts at 300.
    // The pools must end with the same 3 and 3 as when the ranks are reached one at a time.
    Stat("addrankxp", {S("assault")});
    EXPECT_EQ(Stat("getdstat", {S("PlayerStatsList"), S("RANK"), S("statValue")}).value, "2");
    EXPECT_EQ(Stat("getdstat", {S("unlocks"), I(0)}).value, "3");
    EXPECT_EQ(Stat("getdstat", {S("unlocks"), I(1)}).value, "3");
}

// A flagged score type counts the player stat of its own name; a medal counts the one its row of
// the score-info table names in column 2.
TEST_F(StatMethodsTest, AFlaggedScoreTypeCountsItsOwnStatAndAMedalTheStatOfItsRow)
{
    // The score table is linked like fast file data, so fast files are on until the awards are
    // done.
    LocTest_SetFastFiles(true);
    // Row 0 is filler; row 1 names VRNPOINTS in its third cell, which is column 2.
    StringTableBuilder scoreTable("mp/scoreinfo.csv", {{"0"}, {"1", "", "VRNPOINTS"}});
    scoreTable.Link();
    // The row number is packed into the flags above SCORE_INFO_ROW_SHIFT. "score" carries both
    // flags and row 1, which shows that the medal's row wins over the type's own name. "rowless"
    // points at row 511 of a two-row table, so it pays its XP and has no stat to count.
    RestoreScoreInfo(3, {{ScoreInfo_HashName("kills"), 10.0f, SCORE_INFO_FLAG_A},
                         {ScoreInfo_HashName("score"), 10.0f, SCORE_INFO_FLAG_A | SCORE_INFO_MEDAL |
                                                                   1u << SCORE_INFO_ROW_SHIFT},
                         {ScoreInfo_HashName("rowless"), 10.0f, SCORE_INFO_MEDAL | 511u << SCORE_INFO_ROW_SHIFT}});
    auto stat = [&](const char *name) { return Stat("getdstat", {S("PlayerStatsList"), S(name), S("statValue")}).value; };
    Stat("addrankxp", {S("kills")});
    Stat("addrankxp", {S("kills"), S("smg_mp"), I(1)});
    Stat("addrankxp", {S("score")});
    Stat("addrankxp", {S("rowless")});
    // The awards are finished, so the tables can go before the stats are read back; the setting
    // returns to what the rest of the suite expects.
    StringTableTest_ForgetTables();
    LocTest_SetFastFiles(false);
    EXPECT_EQ(stat("kills"), "2");
    EXPECT_EQ(stat("SCORE"), "0");
    EXPECT_EQ(stat("VRNPOINTS"), "1");
    // Four awards of 10 each, including the one for "rowless".
    EXPECT_EQ(stat("RANKXP"), "40");
    // With the switch set no XP and no stat is counted.
    EngineEnv_SetBool("scr_disableSetDStat", true);
    Stat("addrankxp", {S("kills")});
    // TearDown does not clear this switch, so it is turned off here.
    EngineEnv_SetBool("scr_disableSetDStat", false);
    EXPECT_EQ(stat("kills"), "2");
}

// An SMG item of the SMG group with a gun level at 50 XP paying 25 and one at 120 paying 40.
class WeaponStatsTest : public StatMethodsTest {
protected:
    // The order matters: the weapon set-up turns fast files off, so they are turned on after it,
    // and the tables must all be in place before BG_UnlockablesLoadTables reads them into the item
    // data.
    void SetUp() override
    {
        StatMethodsTest::SetUp();
        m_weapons = std::make_unique<GameTestWeapons>(false);
        LocTest_SetFastFiles(true); // the weapons' set-up turns them off
        ASSERT_GT(m_weapons->Register("smg_mp", {{"weaponType", "bullet"}}), 0);
        m_tables.Attachments(kUnlockablesTestAttachments);
        // Item 1 is the gun under test: its reference "smg" is what the weapon name smg_mp leads
        // to, its group is weapon_smg and the grip is its single attachment.
        m_tables.Stats({{0, "weapon_null", "weapon_null", "weapon_smg", "primary", "", ""},
                        {1, "SMG", "smg", "weapon_smg", "primary", "grip", ""}});
        // The cells used are the XP needed, the item, the attachment unlocked and the rank XP
        // paid. Level 1 unlocks no attachment, while level 2 unlocks the grip.
        m_tables.GunLevels({{"1", "50", "smg", "", "25"}, {"2", "120", "smg", "grip", "40"}});
        BG_UnlockablesLoadTables();
    }
    // Undoes SetUp before the base class runs. The item data are global and hold what was loaded
    // from the tables, along with any change a test made to them, so they are zeroed before the
    // tables are dropped.
    void TearDown() override
    {
        std::memset(&s_unlockableItems, 0, sizeof(s_unlockableItems));
        StringTableTest_ForgetTables();
        LocTest_SetFastFiles(false);
        m_weapons.reset();
        StatMethodsTest::TearDown();
    }
    // Reads one stat by its path. Declaring it here hides the base fixture's Value, so tests of
    // this class can't call that one by its bare name.
    std::string Value(std::vector<Arg> path) { return Stat("getdstat", std::move(path)).value; }
    // The grip unlocks at 120 weapon XP: the stats say so, and the unlock data the stats upload
    // derives from them hold the grip for the item.
    void UnlockGrip()
    {
        // Written directly, so passing 50 and 120 this way pays no gun level XP and the rank XP
        // totals of the tests stay free of it.
        Stat("setdstat", {S("ItemStats"), I(1), S("xp"), I(120)});
        // The other bits are kept; just the grip's is added.
        const uint32_t set = ItemAttachments() | 1u << BG_GetAttachmentIndexFromName("grip");
        // Each item has four bytes in the array, so item 1 starts at byte 4. memcpy is used
        // because the array is bytes, not words.
        std::memcpy(m_cl->itemAttachments + 4, &set, sizeof(set));
    }
    // Item 1's attachment set in the client's unlock data.
    uint32_t ItemAttachments() const
    {
        uint32_t set;
        std::memcpy(&set, m_cl->itemAttachments + 4, sizeof(set));
        return set;
    }

    std::unique_ptr<GameTestWeapons> m_weapons;
    // A member and not a local of SetUp, so that the linked tables last through the test.
    UnlockablesTables m_tables;
};

TEST_F(WeaponStatsTest, WeaponXPLevelsTheGunAndPaysEachGunLevelReached)
{
    // Both types are worth 100, but only "kill" carries the weapon XP flag.
    RestoreScoreInfo(2, {{ScoreInfo_HashName("kill"), 100.0f, SCORE_INFO_WEAPON_XP},
                         {ScoreInfo_HashName("assist"), 100.0f, 0}});
    // 100 weapon XP passes the level at 50 but not the one at 120, so rank XP becomes 100 + 25.
    EXPECT_EQ(Stat("addrankxp", {S("kill"), S("smg_mp")}).error, "");
    EXPECT_EQ(Value({S("ItemStats"), I(1), S("xp")}), "100");
    EXPECT_EQ(Value({S("PlayerStatsList"), S("RANKXP"), S("statValue")}), "125");
    // The scale applies to the gun's XP and not to the player's. The gun gains 50 and stands at
    // 150, past 120, while rank XP rises by the full 100 plus 40, from 125 to 265.
    EngineEnv_SetFloat("scr_gunxpscale", 0.5f);
    Stat("addrankxp", {S("kill"), S("smg_mp")});
    EngineEnv_SetFloat("scr_gunxpscale", 1.0f);
    EXPECT_EQ(Value({S("ItemStats"), I(1), S("xp")}), "150");
    EXPECT_EQ(Value({S("PlayerStatsList"), S("RANKXP"), S("statValue")}), "265");
    // A score type without weapon XP and an unknown weapon level no gun.
    Stat("addrankxp", {S("assist"), S("smg_mp")});
    Stat("addrankxp", {S("kill"), S("nosuch_mp")});
    EXPECT_EQ(Value({S("ItemStats"), I(1), S("xp")}), "150");
}

TEST_F(WeaponStatsTest, WeaponStatsCountForTheItemOutsidePrivateMatches)
{
    EXPECT_EQ(Stat("addweaponstat", {S("smg_mp"), S("kills"), I(2)}).error, "");
    EXPECT_EQ(Value({S("ItemStats"), I(1), S("stats"), S("kills"), S("statValue")}), "2");
    // The item group counts them too, and as kills without attachments for a gun that takes some.
    EXPECT_EQ(Value({S("GroupStats"), S("weapon_smg"), S("stats"), S("kills"), S("statValue")}), "2");
    EXPECT_EQ(Value({S("GroupStats"), S("weapon_smg"), S("stats"), S("noAttkills"), S("statValue")}), "0")
        << "no challenge names the stat, so no slot stores it";
    EngineEnv_SetBool("scr_disableChallenges", true);
    // With challenges off, the item's own stat still counts, going from 2 to 3, but the group's
    // total stays at 2.
    Stat("addweaponstat", {S("smg_mp"), S("kills"), I(1)});
    EngineEnv_SetBool("scr_disableChallenges", false);
    EXPECT_EQ(Value({S("ItemStats"), I(1), S("stats"), S("kills"), S("statValue")}), "3");
    EXPECT_EQ(Value({S("GroupStats"), S("weapon_smg"), S("stats"), S("kills"), S("statValue")}), "2");
    EXPECT_EQ(Stat("addweaponstat", {S("smg_mp"), S("kills"), S("x")}).error,
              "addweaponstat: Expected floats or integers only.");
    Com_SessionMode_SetMode(SESSIONMODE_PRIVATE, true);
    // In a private match the call changes nothing, so the item keeps its 3.
    Stat("addweaponstat", {S("smg_mp"), S("kills"), I(2)});
    Com_SessionMode_SetMode(SESSIONMODE_PRIVATE, false);
    EXPECT_EQ(Value({S("ItemStats"), I(1), S("stats"), S("kills"), S("statValue")}), "3");
}

TEST_F(StatMethodsTest, ZombiesGameTypeStatsCountForTheRunningGameType)
{
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    const dvar_t *gametype = Dvar_FindByName("g_gametype");
    ASSERT_TRUE(gametype);
    const std::string before = Dvar_GetString(gametype);
    Dvar_SetString(gametype, "zclassic");
    auto gameTypeKills = [&] {
        return Stat("getdstat", {S("gametypeStats"), S("zclassic"), S("stats"), S("kills"), S("statValue")}).value;
    };
    // This call adds 2 to the player's stat and to the game type's. The next one adds 3 to the
    // game type's alone, which leaves 5 there and 2 for the player.
    EXPECT_EQ(Stat("addplayerstatwithgametype", {S("kills"), I(2)}).error, "");
    EXPECT_EQ(Stat("addgametypestat", {S("kills"), I(3)}).error, "");
    EXPECT_EQ(gameTypeKills(), "5");
    EXPECT_EQ(Stat("getdstat", {S("PlayerStatsList"), S("kills"), S("statValue")}).value, "2");
    // The zclassic block has no SCORE, so in zombies the name itself must be a member of the game
    // type's stats.
    EXPECT_EQ(Stat("addgametypestat", {S("SCORE"), I(1)}).error, "AddPlayerStatWithGameType: path not found.");
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    // Outside zombies the game type's stat is stored under the name the challenge table gives it:
    // none names this one.
    EXPECT_EQ(Stat("addgametypestat", {S("kills"), I(3)}).error, "AddPlayerStatWithGameType: path not found.");
    EXPECT_EQ(gameTypeKills(), "5");
    EXPECT_EQ(Stat("addgametypestat", {F(1), I(3)}).error, "AddPlayerStatWithGameType: Expected strings or integers only.");
    Dvar_SetString(gametype, before.c_str());
}


TEST_F(StatMethodsTest, PlayerStatChallengesCompleteEachTierOnceAndPayItsXP)
{
    // A row gives the category, the stat, the target and the rewards. Kills have tiers at 2, 5 and
    // 9, and the last also needs prestige 1; the lifetime tier at 3 is a separate challenge on the
    // same stat.
    ChallengeTables challenges({
        {1, 1, "global", "kills", 2, {{MILESTONE_COLUMN_XP_REWARD, "10"}}},
        {1, 2, "global", "kills", 5, {{MILESTONE_COLUMN_XP_REWARD, "20"}}},
        {1, 3, "global", "kills", 9, {{MILESTONE_COLUMN_XP_REWARD, "40"}, {MILESTONE_COLUMN_TIER, "1"}}},
        {2, 4, "global", "lifetime_kills", 3, {{MILESTONE_COLUMN_XP_REWARD, "100"}}},
        {2, 5, "global", "SCORE", 1, {{MILESTONE_COLUMN_XP_REWARD, "1000"}, {MILESTONE_COLUMN_PREREQUISITE, "1"}}},
    });
    // statValue is the plain total, while challengeValue is the progress that the tiers are
    // measured by; the two can part, as the checks below show.
    auto value = [&](const char *stat, const char *member) {
        return Stat("getdstat", {S("PlayerStatsList"), S(stat), S(member)}).value;
    };
    EXPECT_EQ(Stat("addplayerstat", {S("SCORE"), I(1)}).error, "");
    EXPECT_EQ(value("SCORE", "challengeValue"), "0") << "its prerequisite is not met yet";
    EXPECT_EQ(Stat("addplayerstat", {S("kills"), I(1)}).error, "");
    EXPECT_EQ(value("kills", "challengeValue"), "1");
    EXPECT_EQ(value("RANKXP", "statValue"), "0");
    // One addition crossing two tiers and the lifetime tier completes all three, each once.
    Stat("addplayerstat", {S("kills"), I(5)});
    EXPECT_EQ(value("kills", "statValue"), "6");
    EXPECT_EQ(value("kills", "challengeValue"), "6");
    EXPECT_EQ(value("RANKXP", "statValue"), "130");
    EXPECT_EQ(value("challenges", "statValue"), "3");
    // The next tier needs prestige 1: without an open tier ahead the counter stays.
    Stat("addplayerstat", {S("kills"), I(10)});
    EXPECT_EQ(value("kills", "challengeValue"), "6");
    EXPECT_EQ(value("RANKXP", "statValue"), "130");
    // With prestige 1 the tier at 9 opens. The 10 kills added while it was closed are not made up
    // for: progress goes on from 6, so 3 more reach 9 and pay 40.
    Stat("setdstat", {S("PlayerStatsList"), S("PLEVEL"), S("statValue"), I(1)});
    Stat("addplayerstat", {S("kills"), I(3)});
    EXPECT_EQ(value("kills", "challengeValue"), "9");
    EXPECT_EQ(value("RANKXP", "statValue"), "170");
    Stat("addplayerstat", {S("SCORE"), I(1)});
    EXPECT_EQ(value("RANKXP", "statValue"), "1170") << "the prerequisite is met now";
    EXPECT_EQ(value("challenges", "statValue"), "5");

    EngineEnv_SetBool("scr_disableChallenges", true);
    // Progress is set back below the target of 1, so the addition would complete the challenge and
    // pay 1000 again if challenges still ran.
    Stat("setdstat", {S("PlayerStatsList"), S("SCORE"), S("challengeValue"), I(0)});
    Stat("addplayerstat", {S("SCORE"), I(1)});
    EngineEnv_SetBool("scr_disableChallenges", false);
    EXPECT_EQ(value("SCORE", "challengeValue"), "0");
    EXPECT_EQ(value("RANKXP", "statValue"), "1170");
}

TEST_F(StatMethodsTest, GameTypeStatsOutsideZombiesUseTheGameTypesChallengeSlot)
{
    const dvar_t *gametype = Dvar_FindByName("g_gametype");
    ASSERT_TRUE(gametype);
    const std::string before = Dvar_GetString(gametype);
    Dvar_SetString(gametype, "zclassic");
    // "captures" is no member of the game type's stats. The challenge table ties it to a numbered
    // slot, and outside zombies that slot is where the stat is stored.
    ChallengeTables challenges({{1, 1, "gamemode", "captures", 2, {{MILESTONE_COLUMN_XP_REWARD, "30"}}}});
    // Two captures reach the target at once, so the slot holds both the total and the progress,
    // and the 30 XP is paid.
    EXPECT_EQ(Stat("addgametypestat", {S("captures"), I(2)}).error, "");
    auto slot = [&](const char *member) {
        return Stat("getdstat", {S("gametypeStats"), S("zclassic"), S("stats"), S("challenge1"), S(member)}).value;
    };
    EXPECT_EQ(slot("statValue"), "2");
    EXPECT_EQ(slot("challengeValue"), "2");
    EXPECT_EQ(Stat("getdstat", {S("PlayerStatsList"), S("RANKXP"), S("statValue")}).value, "30");
    // No challenge of the game type names "kills", so its half of the call has nowhere to write.
    // The player's half comes first and is not rolled back.
    EXPECT_EQ(Stat("addplayerstatwithgametype", {S("kills"), I(1)}).error, "AddPlayerStatWithGameType: path not found.");
    EXPECT_EQ(Stat("getdstat", {S("PlayerStatsList"), S("kills"), S("statValue")}).value, "1")
        << "the player stat is written before the game type's fails";
    Dvar_SetString(gametype, before.c_str());
}

TEST_F(StatMethodsTest, AMultiplayerGameTypeIsNumberedByItsPlaceInTheStatsDefinition)
{
    // The name matches whatever its letter case, and zclassic has place 0. A name missing from the
    // definition is an error and not a number.
    EXPECT_EQ(Value("getgametypeenumfromname", {S("ZClassic"), I(0)}), "0");
    EXPECT_EQ(Error("getgametypeenumfromname", {S("dm"), I(0)}),
              "GetGameTypeEnumFromName: Invalid gametype parameter: 'dm' supplied to GetGameTypeEnumFromName");
}

TEST_F(WeaponStatsTest, ItemAndGroupChallengesFollowTheWeaponsKills)
{
    // noAttkills and noPerkkills are stored in the item's numbered slots, taken here in the order
    // of their rows: challenge1 and challenge2.
    ChallengeTables challenges({
        {1, 1, "weapon_smg", "kills", 3, {{MILESTONE_COLUMN_XP_REWARD, "50"}}},
        {1, 2, "group", "kills", 4, {{MILESTONE_COLUMN_XP_REWARD, "5"}}},
        {1, 3, "group", "lifetime_kills", 2, {{MILESTONE_COLUMN_XP_REWARD, "7"}}},
        {1, 4, "weapon_smg", "noAttkills", 1, {{MILESTONE_COLUMN_XP_REWARD, "1"}}},
        {1, 6, "weapon_smg", "noPerkkills", 1, {{MILESTONE_COLUMN_XP_REWARD, "300"}}},
    });
    auto item = [&](const char *stat, const char *member) {
        return Value({S("ItemStats"), I(1), S("stats"), S(stat), S(member)});
    };
    auto group = [&](const char *stat, const char *member) {
        return Value({S("GroupStats"), S("weapon_smg"), S("stats"), S(stat), S(member)});
    };
    m_cl->gentity->client->ps.perks[0] = 1u << 1; // perk 1 does not count as holding a perk
    EXPECT_EQ(Stat("addweaponstat", {S("smg_mp"), S("kills"), I(3)}).error, "");
    EXPECT_EQ(item("kills", "statValue"), "3");
    EXPECT_EQ(item("kills", "challengeValue"), "3");
    EXPECT_EQ(group("kills", "statValue"), "3");
    EXPECT_EQ(group("kills", "challengeValue"), "3");
    EXPECT_EQ(item("challenge1", "statValue"), "3") << "noAttkills: the gun carries no attachment";
    EXPECT_EQ(item("challenge2", "statValue"), "3") << "noPerkkills";
    // Item tier 3 (50), the group's lifetime tier 2 (7), noAttkills (1) and noPerkkills (300).
    EXPECT_EQ(Value({S("PlayerStatsList"), S("RANKXP"), S("statValue")}), "358");
    // The item counts its kills tier, noAttkills and noPerkkills; the group counts its lifetime
    // tier alone, as its tier at 4 is one kill short.
    EXPECT_EQ(item("challenges", "statValue"), "3");
    EXPECT_EQ(group("challenges", "statValue"), "1");

    // Perk 3, unlike perk 1, does count as holding a perk, so noPerkkills must stand still on the
    // next kill.
    m_cl->gentity->client->ps.perks[0] = 1u << 3;
    Stat("addweaponstat", {S("smg_mp"), S("kills"), I(1)});
    EXPECT_EQ(item("kills", "challengeValue"), "3") << "no item tier is left above 3";
    EXPECT_EQ(group("kills", "challengeValue"), "4");
    EXPECT_EQ(item("challenge2", "statValue"), "3") << "a player holding a perk counts no noPerkkills";
    // The fourth kill completes the group's tier at 4 for 5 XP, and 358 becomes 363.
    EXPECT_EQ(Value({S("PlayerStatsList"), S("RANKXP"), S("statValue")}), "363");
}

// The item's mastery counts its completed challenge tiers once every attachment of the item is
// unlocked (the grip at 120 weapon XP), and pays as the count reaches its tiers.
TEST_F(WeaponStatsTest, TheMasteryCountsTheItemsCompletedTiersOnceItsAttachmentsAreUnlocked)
{
    ChallengeTables challenges({
        {1, 1, "weapon_smg", "kills", 1, {{MILESTONE_COLUMN_XP_REWARD, "10"}}},
        {1, 2, "weapon_smg", "kills", 2, {{MILESTONE_COLUMN_XP_REWARD, "20"}}},
        {1, 3, "weapon_smg", "kills", 3, {{MILESTONE_COLUMN_XP_REWARD, "40"}}},
        {1, 4, "weapon_smg", "mastery", 2, {{MILESTONE_COLUMN_XP_REWARD, "1000"}}},
    });
    auto rankXP = [&] { return Value({S("PlayerStatsList"), S("RANKXP"), S("statValue")}); };
    // The mastery has no member of its own name and is kept in the item's first numbered slot.
    auto mastery = [&] { return Value({S("ItemStats"), I(1), S("stats"), S("challenge1"), S("challengeValue")}); };
    Stat("addweaponstat", {S("smg_mp"), S("kills"), I(1)});
    EXPECT_EQ(rankXP(), "10");
    EXPECT_EQ(mastery(), "0") << "the grip is still locked";
    UnlockGrip();
    Stat("addweaponstat", {S("smg_mp"), S("kills"), I(1)});
    // The count is 1 and not 2: the tier completed while the grip was locked is not added later.
    EXPECT_EQ(mastery(), "1");
    EXPECT_EQ(rankXP(), "30");
    Stat("addweaponstat", {S("smg_mp"), S("kills"), I(1)});
    EXPECT_EQ(mastery(), "2");
    // 30 + 40 for the third tier + 1000 for the mastery, whose target of 2 is reached by the same
    // kill.
    EXPECT_EQ(rankXP(), "1070") << "the third kills tier and the mastery";
    // A stat change that completes no item tier leaves the mastery alone.
    Stat("addweaponstat", {S("smg_mp"), S("kills"), I(1)});
    EXPECT_EQ(mastery(), "2");
    EXPECT_EQ(rankXP(), "1070");
}

// Reaching the last gun level completes the item's next "maxLevel" tier, whatever its target, and
// counts towards the mastery; the next award past the last level completes nothing more.
TEST_F(WeaponStatsTest, TheLastGunLevelCompletesTheMaxLevelChallenge)
{
    ChallengeTables challenges({
        {1, 1, "weapon_smg", "maxLevel", 5, {{MILESTONE_COLUMN_XP_REWARD, "300"}}},
        {1, 2, "weapon_smg", "mastery", 1, {{MILESTONE_COLUMN_XP_REWARD, "1000"}}},
    });
    RestoreScoreInfo(1, {{ScoreInfo_HashName("kill"), 100.0f, SCORE_INFO_WEAPON_XP}});
    auto slot = [&](const char *name) {
        return Value({S("ItemStats"), I(1), S("stats"), S(name), S("challengeValue")});
    };
    auto rankXP = [&] { return Value({S("PlayerStatsList"), S("RANKXP"), S("statValue")}); };
    // Cleared so that a set bit can come from nothing but the gun levels reached below.
    std::memset(m_cl->itemAttachments, 0, sizeof(m_cl->itemAttachments));
    Stat("addrankxp", {S("kill"), S("smg_mp")});
    EXPECT_EQ(slot("challenge1"), "0") << "one gun level of two";
    EXPECT_EQ(rankXP(), "125");
    EXPECT_EQ(ItemAttachments(), 0u) << "the first gun level unlocks no attachment";
    Stat("addrankxp", {S("kill"), S("smg_mp")});
    EXPECT_EQ(ItemAttachments(), 1u << BG_GetAttachmentIndexFromName("grip"))
        << "the second gun level marks the grip unlocked, so the mastery may count";
    // The progress jumps from 0 to the target of 5 in one step, since the last gun level completes
    // the tier outright.
    EXPECT_EQ(slot("challenge1"), "5");
    EXPECT_EQ(slot("challenge2"), "1");
    // 100 twice, the two gun levels (25, 40), maxLevel (300) and the mastery (1000).
    EXPECT_EQ(rankXP(), "1565");
    // The gun is already past its last level, so this award adds just its own 100.
    Stat("addrankxp", {S("kill"), S("smg_mp")});
    EXPECT_EQ(slot("challenge1"), "5");
    EXPECT_EQ(rankXP(), "1665");
}

TEST_F(WeaponStatsTest, AnUnlockedAttachmentCountsWhenItHelpsTheShot)
{
    ChallengeTables challenges({{1, 1, "attachment", "kills", 2, {{MILESTONE_COLUMN_XP_REWARD, "9"}}}});
    WeaponVariantDef *variant = bg_weaponVariantDefs[BG_FindWeaponIndexForName("smg_mp")];
    // Stand-alone records with just the fields this test needs. The grip's record sits in the list
    // at the index equal to its attachmentType, and index 0 holds the empty attachment.
    WeaponAttachment none = {}, grip = {};
    grip.attachmentType = 12;
    grip.attachPoint = 2;
    WeaponAttachment *records[64] = {&none};
    records[12] = &grip;
    // The list put in its place is a local array, so the weapon must get its own back before the
    // test returns or it would point at dead stack memory.
    WeaponAttachment **saved = variant->attachments;
    variant->attachments = records;
    auto gripKills = [&](const char *member) {
        return Value({S("Attachments"), S("grip"), S("stats"), S("kills"), S(member)});
    };
    player_state_t &ps = m_cl->gentity->client->ps;
    // 1 is fully aimed down the sights; the 0.5 set further down counts as firing from the hip.
    ps.fWeaponPosFrac = 1.0f;
    // The weapon name carries the grip, but the player has not unlocked it, so the attachment gets
    // no kill.
    Stat("addweaponstat", {S("smg_mp+grip"), S("kills"), I(1)});
    EXPECT_EQ(gripKills("statValue"), "0") << "the grip unlocks at 120 weapon XP";
    UnlockGrip();
    EXPECT_EQ(Stat("addweaponstat", {S("smg_mp+grip"), S("kills"), I(1)}).error, "");
    EXPECT_EQ(gripKills("statValue"), "1") << "aimed";
    ps.fWeaponPosFrac = 0.5f;
    Stat("addweaponstat", {S("smg_mp+grip"), S("kills"), I(1)});
    EXPECT_EQ(gripKills("statValue"), "1") << "from the hip a grip does not help";
    // The last argument states that the player aimed and overrides the position of 0.5 still set
    // on the player.
    Stat("addweaponstat", {S("smg_mp+grip"), S("kills"), I(1), I(-1), I(1)});
    EXPECT_EQ(gripKills("statValue"), "2") << "unless the script says the player aimed";
    // The two kills that counted reach the target of 2 and pay its 9 XP; the locked one and the
    // one from the hip added no progress.
    EXPECT_EQ(gripKills("challengeValue"), "2");
    EXPECT_EQ(Value({S("PlayerStatsList"), S("RANKXP"), S("statValue")}), "9");
    EXPECT_EQ(Value({S("GroupStats"), S("weapon_smg"), S("stats"), S("noAttkills"), S("statValue")}), "0");
    variant->attachments = saved;
}

TEST_F(WeaponStatsTest, FireCountsTheWeaponsShotsAndHits)
{
    // The arguments after the weapon are shots, hits and whether to count them in the player's
    // totals. With 0, the item's stats alone change.
    EXPECT_EQ(Stat("trackweaponfirenative", {S("smg_mp"), I(10), I(4), I(0)}).error, "");
    EXPECT_EQ(Value({S("ItemStats"), I(1), S("stats"), S("shots"), S("statValue")}), "10");
    EXPECT_EQ(Value({S("ItemStats"), I(1), S("stats"), S("hits"), S("statValue")}), "4");
    // The call needs all four arguments; without the last it changes nothing.
    Stat("trackweaponfirenative", {S("smg_mp"), I(2), I(1)});
    EXPECT_EQ(Value({S("ItemStats"), I(1), S("stats"), S("shots"), S("statValue")}), "10") << "three arguments count nothing";
    // Counted in the totals, the player stats add with their challenges.
    ChallengeTables challenges({{1, 1, "global", "misses", 5, {{MILESTONE_COLUMN_XP_REWARD, "50"}}}});
    auto total = [&](const char *stat) { return Value({S("PlayerStatsList"), S(stat), S("statValue")}); };
    EXPECT_EQ(Stat("trackweaponfirenative", {S("smg_mp"), I(10), I(4), I(1)}).error, "");
    // Misses are shots less hits but not below zero. The first call gives 10 - 4 = 6 and this one
    // 1 - 3, taken as 0, so the total stays at 6 and does not drop to 4.
    Stat("trackweaponfirenative", {S("smg_mp"), I(1), I(3), I(1)});
    EXPECT_EQ(total("total_shots"), "11");
    EXPECT_EQ(total("hits"), "7");
    EXPECT_EQ(total("misses"), "6") << "more hits than shots miss nothing";
    EXPECT_EQ(Value({S("PlayerStatsList"), S("misses"), S("challengeValue")}), "6");
    // 6 misses pass the target of 5 and pay 50.
    EXPECT_EQ(total("RANKXP"), "50");
}

// Shots and hits count for the unlocked attachments the weapon carries as any weapon stat does;
// an item still locked for the player counts its fire all the same on this platform.
TEST_F(WeaponStatsTest, FireCountsForTheAttachmentsAndForALockedItem)
{
    WeaponVariantDef *variant = bg_weaponVariantDefs[BG_FindWeaponIndexForName("smg_mp")];
    WeaponAttachment none = {}, grip = {};
    grip.attachmentType = 12;
    grip.attachPoint = 2;
    WeaponAttachment *records[64] = {&none};
    records[12] = &grip;
    WeaponAttachment **saved = variant->attachments;
    variant->attachments = records;
    // Aimed, because a grip's stats count only when it helped the shot.
    m_cl->gentity->client->ps.fWeaponPosFrac = 1.0f;
    UnlockGrip();
    auto grips = [&](const char *stat) { return Value({S("Attachments"), S("grip"), S("stats"), S(stat), S("statValue")}); };
    EXPECT_EQ(Stat("trackweaponfirenative", {S("smg_mp+grip"), I(6), I(2), I(0)}).error, "");
    EXPECT_EQ(grips("shots"), "6");
    EXPECT_EQ(grips("hits"), "2");
    EXPECT_EQ(Value({S("ItemStats"), I(1), S("stats"), S("shots"), S("statValue")}), "6");

    // A level far above the player's rank locks the gun. A weapon stat is then dropped, while fire
    // still adds up: 6 + 3 shots for the item and 2 + 1 hits for the grip. TearDown zeroes the
    // item data, so the level does not carry over.
    s_unlockableItems.itemTable[1].unlockLevel = 40;
    Stat("addweaponstat", {S("smg_mp+grip"), S("kills"), I(1)});
    EXPECT_EQ(Value({S("ItemStats"), I(1), S("stats"), S("kills"), S("statValue")}), "0") << "locked for the rank";
    Stat("trackweaponfirenative", {S("smg_mp+grip"), I(3), I(1), I(0)});
    EXPECT_EQ(Value({S("ItemStats"), I(1), S("stats"), S("shots"), S("statValue")}), "9");
    EXPECT_EQ(grips("hits"), "3");
    // The records are locals of this test, so the weapon's own list goes back before they end.
    variant->attachments = saved;
}

TEST_F(StatMethodsTest, ARestoredCountAboveTheTableIsBadSavedState)
{
    // One above the limit with no records behind it, so the count alone has to cause the drop. The
    // table must be left empty, not half filled.
    EXPECT_EQ(DropErrorOf([&] { RestoreScoreInfo(MAX_SCORE_INFO + 1, {}); }), "GAME_ERR_SAVEGAME_BAD");
    EXPECT_EQ(ScoreInfo_GetCount(), 0);
}

TEST_F(StatMethodsTest, WeaponStatsNameARealWeapon)
{
    EXPECT_EQ(Stat("addweaponstat", {S("nosuchgun_mp"), S("kills"), I(1)}).error,
              "addweaponstat: invalid weapon nosuchgun_mp passed.");
    // A number can't stand for a weapon: the type is refused before any lookup by name.
    EXPECT_EQ(Stat("addweaponstat", {I(3), S("kills"), I(1)}).error, "addweaponstat: Expected strings or integers only.");
}

TEST_F(StatMethodsTest, NothingIsRecordedOffline)
{
    Com_SessionMode_SetOnlineGame(false);
    Stat("setdstat", {S("PlayerStatsList"), S("SCORE"), S("statValue"), I(9)});
    // Online again before reading, so the "0" shows that the write was dropped and not that the
    // read was refused.
    Com_SessionMode_SetOnlineGame(true);
    EXPECT_EQ(Stat("getdstat", {S("PlayerStatsList"), S("SCORE"), S("statValue")}).value, "0");
}

// The campaign questions read the level stats of the primary local controller's stats.
TEST_F(StatMethodsTest, CampaignQuestionsReadThePrimaryControllersLevelStats)
{
    EnginePrintCapture prints;
    // The lookup fails softly: script gets undefined and a line is printed, but no script error is
    // raised.
    EXPECT_EQ(Stat("getnumchallengescomplete", {S("karma")}).value, "undefined") << "no stats handed over";
    EXPECT_NE(prints.Text().find("DDL: Could not find challengesComplete for level karma\n"), std::string::npos);
    const ddlDef_t *ddl = StatsDdlTest_Install();
    // The size comes from the definition, so the buffer fits whatever the stats layout needs.
    std::vector<uint8_t> stats(DDL_GetBufferSize(ddl));
    DDL_InitBuffer(stats.data(), static_cast<int>(stats.size()), ddl);
    ddlState_t root, levels;
    DDL_GetRootState(&root, ddl);
    ASSERT_TRUE(DDL_MoveToName(&root, "PlayerLevelStats", &levels));
    // Writes one member of a level's stats into the local buffer, with inner naming a member one
    // step deeper. The number passed to DDL_MoveToPath must match the count of names after it. A
    // failed assertion leaves the lambda, not the test.
    auto set = [&](const char *level, const char *member, uint32_t value, const char *inner = nullptr) {
        ddlState_t at;
        ASSERT_TRUE(inner ? DDL_MoveToPath(&levels, &at, 3, level, member, inner)
                          : DDL_MoveToPath(&levels, &at, 2, level, member));
        DDL_SetUInt(&at, value, stats.data());
    };
    // Gives each level the values that satisfy both questions; the two changes after the loop then
    // spoil one level for each.
    for (const char *level : {"angola", "myanmar", "afghanistan", "nicaragua", "pakistan", "karma", "panama", "yemen",
                              "blackout", "la", "haiti"}) {
        set(level, "HighestDifficulty", 2);
        set(level, "challengesComplete", 10);
        set(level, "bestPlaythrough", 500, "levelScore");
    }
    set("karma", "challengesComplete", 7);
    set("la", "bestPlaythrough", 300, "levelScore");
    // The methods read the stats handed over here, so a later change to the buffer is handed over
    // again before the next question.
    ASSERT_TRUE(LiveStorage_SetStats(0, stats.data(), static_cast<int>(stats.size())));
    // Kept so that the controller's state can be put back at the end; the process shares it with
    // other tests.
    const bool hadPrimary = Com_LocalClient_IsPrimary(0);
    Com_LocalClients_SetPrimary(0, true);
    EXPECT_EQ(Stat("getnumchallengescomplete", {S("karma")}).value, "7");
    EXPECT_EQ(Stat("getnumchallengescomplete", {S("karma"), I(1)}).error,
              "getnumchallengescomplete: takes one parameter.");
    // The reliable command count shows whether a call sent the client anything.
    const int sequence = m_cl->reliableSequence;
    // The answer and the command are decided apart. Karma's 7 makes the answer 0, yet the carrier
    // command is sent because the highest difficulty is 2 on all the levels.
    EXPECT_EQ(Stat("hascompletedallgamechallenges", {}).value, "0") << "karma has 7 of 10";
    EXPECT_EQ(SV_GetReliableCommandText(m_cl, m_cl->reliableSequence), std::string("# SP_RTS_CARRIER"));
    EXPECT_EQ(m_cl->reliableSequence, sequence + 1);
    // The lowest level score is 300, so asking for 300 passes and 301 fails: the limit itself
    // counts as reached.
    EXPECT_EQ(Stat("areallmissionsatscore", {I(300)}).value, "1");
    EXPECT_EQ(Stat("areallmissionsatscore", {I(301)}).value, "0") << "la scored 300";
    EXPECT_EQ(Stat("areallmissionsatscore", {I(1), I(2)}).error, "AreAllMissionsAtScore: takes one parameter.");
    // One level below the hardest difficulties: no carrier mission is sent.
    set("yemen", "HighestDifficulty", 1);
    set("karma", "challengesComplete", 10);
    ASSERT_TRUE(LiveStorage_SetStats(0, stats.data(), static_cast<int>(stats.size())));
    // The reverse case: all challenges are complete, so the answer is 1, but yemen's difficulty of
    // 1 holds the command back and the sequence stays where it was.
    EXPECT_EQ(Stat("hascompletedallgamechallenges", {}).value, "1");
    EXPECT_EQ(m_cl->reliableSequence, sequence + 1);
    Com_LocalClients_SetPrimary(0, hadPrimary);
    // The handed-over stats are process-wide, so they are dropped here to keep later tests from
    // reading them.
    LiveStorage_ClearStats(0);
}

} // namespace
