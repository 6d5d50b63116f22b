// Translation, argument markers, number and time formats and the clan-tag rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ddl/ddl_runtime.h"
#include "ddl/livestats_storage.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "support/csv_string_table.h"
#include "support/ddl_builder.h"
#include "support/rank_tables.h"
#include "support/files_test_support.h"
#include "support/loc_test_support.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_gameinfo.h"
#include "ui/ui_text.h"

namespace {

// The fixture sets up the file layer first, then the language, then clears the localized assets
// and turns both warning dvars off. Each test therefore links the strings it needs itself, and an
// unknown reference comes back as plain text unless the test turns a warning on.
class UiText : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilesTest_InitBase();
        // The warning dvars are the language start-up's, as in the program.
        SEH_InitLanguage();
        LocTest_SetFastFiles(true);
        LocTest_ForgetAssets();
        LocTest_SetWarnings(false, false);
    }
    void TearDown() override
    {
        LocTest_SetWarnings(false, false);
        LocTest_ForgetAssets();
    }
};

TEST_F(UiText, MarkersTakeTheirArguments)
{
    // Markers count from 1, so &&1 takes numbers[0] = 3 and &&2 takes numbers[1] = 10. An && with
    // no digit after it is ordinary text and is copied unchanged.
    const int numbers[] = {3, 10};
    EXPECT_STREQ("3 and 10", UI_SubstituteIntArgs("&&1 and &&2", 2, numbers));
    EXPECT_STREQ("a && b 3", UI_SubstituteIntArgs("a && b &&1", 1, numbers));
    {
        // A marker beyond the count ends the expansion with a warning, not an assertion.
        FilesPrintCapture prints;
        // The text before the bad marker is kept and everything after it is dropped, so " y" is
        // lost in both calls. &&0 fails like &&3 because there is no argument below 1.
        EXPECT_STREQ("x ", UI_SubstituteIntArgs("x &&3 y", 2, numbers));
        EXPECT_STREQ("x ", UI_SubstituteIntArgs("x &&0 y", 2, numbers));
        EXPECT_TRUE(prints.Saw("no argument &&3")) << prints.Text();
        const char *args[] = {nullptr};
        // Here the index is within the count but the argument itself is null, which ends the
        // expansion in the same way with its own message.
        EXPECT_STREQ("x ", UI_SubstituteStringArgs("x &&1", 1, args));
        EXPECT_TRUE(prints.Saw("is null")) << prints.Text();
    }
    // The result holds at most 1023 characters and the terminator, so 1100 characters without a
    // marker are cut. With a count of 0, the null argument array is acceptable.
    const std::string longText(1100, 'a');
    EXPECT_EQ(1023u, std::string(UI_SubstituteIntArgs(longText.c_str(), 0, nullptr)).size());
    FilesPrintCapture prints;
    UI_SubstituteIntArgs((longText + "&&1").c_str(), 1, numbers);
    EXPECT_TRUE(prints.Saw("larger than 1024 when expanded.\n")) << prints.Text().substr(0, 200);
    char small[8];
    UI_SubstitutionArgs record{};
    // The caller's buffer size limits this variant: 8 bytes hold seven of the nine digits and the
    // terminator.
    record.argCount = 1;
    record.args[0] = "123456789";
    UI_SubstituteArgsInto("&&1", &record, small, sizeof(small));
    EXPECT_STREQ("1234567", small);
}

TEST_F(UiText, TranslationFollowsTheWarningDvars)
{
    LocTest_LinkLocalize("UI_TEST_HELLO", "Hello");
    EXPECT_STREQ("Hello", UI_TranslateString("UI_TEST_HELLO"));
    EXPECT_STREQ("UI_TEST_MISSING", UI_TranslateString("UI_TEST_MISSING"));
    // A leading \x15 byte marks the text as a literal: the byte is removed and the rest is
    // returned without a lookup warning.
    EXPECT_STREQ("literal", UI_TranslateString("\x15literal"));
    LocTest_SetWarnings(true, false);
    EXPECT_STREQ("^1UNLOCALIZED(^7UI_TEST_MISSING^1)^7", UI_TranslateString("UI_TEST_MISSING"));
    const std::string longReference(1500, 'X');
    // The reference is shortened, not the wrapper, so the closing colour code survives. The
    // opening takes 16 characters and the close 5, which leaves 1002 of the 1500 X's in 1023
    // characters.
    const std::string wrapped = UI_TranslateString(longReference.c_str());
    EXPECT_EQ(1023u, wrapped.size());
    EXPECT_EQ("^1)^7", wrapped.substr(wrapped.size() - 5));
}

TEST_F(UiText, FixedFormats)
{
    struct NumberCase {
        uint64_t value;
        const char *text;
    };
    // The cases sit on both sides of the first comma and at the largest value, whose 20 digits and
    // 6 commas need 27 bytes with the terminator.
    for (const NumberCase &c : {NumberCase{0, "0"}, NumberCase{999, "999"}, NumberCase{1000, "1,000"},
                                NumberCase{1234567, "1,234,567"},
                                NumberCase{UINT64_MAX, "18,446,744,073,709,551,615"}}) {
        char out[32];
        UI_FormatNumberWithCommas(out, sizeof(out), c.value);
        EXPECT_STREQ(c.text, out);
    }
    LocTest_LinkLocalize("MPUI_TIMEDISPLAY_HOURS", "&&1h");
    LocTest_LinkLocalize("MPUI_TIMEDISPLAY_MINUTES", "&&1m");
    LocTest_LinkLocalize("MPUI_TIMEDISPLAY_SECONDS", "&&1s");
    char time[128];
    // 3725 seconds are 1 * 3600 + 2 * 60 + 5. Each part is followed by a space, so the result ends
    // in one. Zero gives "< 1s " instead of an empty text.
    UI_FormatTimeDisplay(3725, time, sizeof(time));
    EXPECT_STREQ("1h 2m 5s ", time);
    UI_FormatTimeDisplay(0, time, sizeof(time));
    EXPECT_STREQ("< 1s ", time);
    // Months count from 0, so 5 is June and 12 is already out of range. The result is a string
    // reference, not translated text.
    EXPECT_STREQ("EXE_MONTH_ABV_JUN", UI_GetMonthAbbrevReference(5));
    FilesPrintCapture prints;
    EXPECT_STREQ("", UI_GetMonthAbbrevReference(12));
    EXPECT_STREQ("", UI_GetMonthAbbrevReference(-1));
    EXPECT_TRUE(prints.Saw("month doesn't index")) << prints.Text();
    // The two-byte letter changes only its second byte, A9 to 89, so the text keeps its length.
    EXPECT_STREQ("\xC3\x89T\xC3\x89", UI_ToUpperUtf8("\xC3\xA9t\xC3\xA9"));
}

TEST_F(UiText, ReservedClanTags)
{
    struct TagCase {
        const char *tag;
        bool reserved;
    };
    // Two rules show here, both ignoring case. "vqz3" is reserved only as the whole tag, so
    // "vqz3x" passes, while "vrn" is reserved as a beginning, so "vRNx" is caught. A backslash in
    // place of the v counts as well.
    for (const TagCase &c : {TagCase{"vqz3", true}, TagCase{"VQZ3", true}, TagCase{"vQz3", true},
                             TagCase{"vqz3x", false}, TagCase{"Vr", false}, TagCase{"vn", false},
                             TagCase{"Vrn", true}, TagCase{"vRNx", true}, TagCase{"\\rn", true},
                             TagCase{"Van", false}, TagCase{"", false}}) {
        EXPECT_EQ(c.reserved, UI_IsReservedClanTag(c.tag)) << c.tag;
    }
    EXPECT_TRUE(UI_IsClanTagAllowed(0, "abc"));
    EXPECT_FALSE(UI_IsClanTagAllowed(0, "vqz3"));
}

TEST_F(UiText, PlaylistLockTextsByState)
{
    // No playlists are loaded: no description, party sizes 0, requirements INT_MAX.
    // The client's rank data gives the rank's names.
    RankTables ranks({{0, 0, 100, "", {{5, "RANK_PVT"}, {14, "PVTXX"}}}}, 0);
    LocTest_LinkLocalize("MPUI_UNLOCKXP", "Unlock at &&1 (&&2)");
    LocTest_LinkLocalize("CLASS_PRESTIGE_UNLOCK_DESC", "Prestige &&1");
    LocTest_LinkLocalize("MPUI_MAXPARTYSIZE", "At most &&1");
    LocTest_LinkLocalize("MPUI_MINPARTYSIZE", "At least &&1");
    struct LockCase {
        int state;
        const char *text;
    };
    // State 2 takes both names from the rank table, and PVTXX comes out as its first four
    // characters. State 3 shows the INT_MAX requirement. States 6 and 13 show bare references
    // because no text is linked for them.
    for (const LockCase &c : {LockCase{0, ""}, LockCase{1, ""}, LockCase{2, "Unlock at RANK_PVT (PVTX)"},
                              LockCase{3, "Prestige 2147483647"}, LockCase{4, "At most 0"}, LockCase{5, "At least 0"},
                              LockCase{6, "MPUI_GAMETYPE_BAN"}, LockCase{13, "MPUI_PLAYLIST_NOGUESTS_DESC"}}) {
        EXPECT_STREQ(c.text, UI_GetPlaylistLockText(0, 7, c.state)) << c.state;
    }
    FilesPrintCapture prints;
    EXPECT_STREQ("", UI_GetPlaylistLockText(0, 7, 7));
    EXPECT_TRUE(prints.Saw("Unknown playlist lock state: 7\n")) << prints.Text();
    // The playlist number is checked as well: states 4 and 3 gave a text for playlist 7, but 200
    // and -1 give an empty one.
    EXPECT_STREQ("", UI_GetPlaylistLockText(0, 200, 4));
    EXPECT_STREQ("", UI_GetPlaylistLockText(-1, 7, 3));
}

// Adds the console commands and a blank stats buffer for controller 0, so a test can type a
// command and read the clan tag back from the stats.
class UiTextCommands : public UiText {
protected:
    void SetUp() override
    {
        UiText::SetUp();
        UI_AddCommands();
        const ddlDef_t *ddl = StatsDdlTest_Install();
        // The buffer takes its size from the stats definition and is initialised against it before
        // being handed to the storage.
        std::vector<uint8_t> stats(static_cast<size_t>(DDL_GetBufferSize(ddl)), 0);
        DDL_InitBuffer(stats.data(), static_cast<int>(stats.size()), ddl);
        ASSERT_TRUE(LiveStorage_SetStats(0, stats.data(), static_cast<int>(stats.size())));
        ddlState_t root;
        ASSERT_TRUE(LiveStats_GetStatsDDLState(&root));
        // The field's position is looked up once here. StatsTag then applies it to whatever buffer
        // the storage holds at that moment.
        ASSERT_TRUE(DDL_MoveToPath(&root, &m_clanName, 2, "clanTagStats", "clanName"));
    }
    void TearDown() override
    {
        LiveStorage_ClearStats(0);
        UI_RemoveCommands();
        UI_ClearGameInfo();
        UiText::TearDown();
    }
    static void Run(const char *line)
    {
        // The newline ends the command, and executing the buffer at once makes its effects visible
        // when Run returns.
        Cbuf_AddText(0, line);
        Cbuf_AddText(0, "\n");
        Cbuf_Execute(0, 0);
    }
    std::string StatsTag() const
    {
        return DDL_GetString(&m_clanName, LiveStorage_GetStatsBuffer(0, STATS_LOCATION_NORMAL));
    }

    ddlState_t m_clanName{};
};

TEST_F(UiTextCommands, ClanNameCommandsEndWithTheOnlineClanName)
{
    ASSERT_TRUE(LiveStats_SetClanTagText(0, "OLDTAG"));
    EXPECT_EQ("OLDT", StatsTag()) << "the stats keep 4 characters";
    {
        FilesPrintCapture prints;
        // The command takes exactly one argument, so none and two are both syntax errors.
        Run("setClanName");
        Run("setClanName a b");
        EXPECT_TRUE(prints.Saw("^1Error: Syntax - SetClanName <ClanTag>\n")) << "an error: " << prints.Text();
    }
    // An empty tag and the empty online clan name change nothing.
    Run("setClanName \"\"");
    Run("checkClanName");
    EXPECT_EQ("OLDT", StatsTag());
    // A written tag is replaced by the online clan name, which this program never has.
    const int version = g_statsVersion;
    // "ABC" is written first and the empty online name then replaces it, so the tag ends empty
    // instead of returning to "OLDT". The changed version number shows that the stats were
    // written.
    Run("setClanName ABC");
    EXPECT_EQ("", StatsTag());
    EXPECT_NE(version, g_statsVersion);
}

TEST_F(UiTextCommands, LoadMapsReloadsTheMapList)
{
    // The dvar is registered only when nothing has done so yet, so the test runs alone or after
    // others.
    if (!Dvar_FindByName("ui_mapCount"))
        Dvar_RegisterInt("ui_mapCount", 0, 0, 2147483647, 0, "Number of maps the player has");
    // The maxnum_map row gives the number of maps, and each map row starts with its load name. The
    // second map row therefore becomes maps[1].
    CsvStringTable table("mp/mapsTable.csv", "maxnum_map,2\nmp_one,x,x,MPUI_ONE,x,0\nmp_two,x,x,MPUI_TWO,x,1");
    Run("loadMaps");
    EXPECT_EQ(2, g_uiGameInfo.mapCount);
    EXPECT_EQ(2, Dvar_GetInt(Dvar_FindByName("ui_mapCount")));
    EXPECT_STREQ("mp_two", g_uiGameInfo.maps[1].loadName);
}

} // namespace
