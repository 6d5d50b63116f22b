/*
 * Runs the dvar console commands as typed lines and checks both what they print and what they
 * leave in the dvar store. Further tests call the functions behind the commands directly: joining
 * arguments, dumping to a channel, masking secrets and building info strings. The store is shared
 * by the whole process, so names carry a prefix for their test, and a setting that other code
 * reads is put back afterwards. Steps that would wipe the secrets of the whole process run in a
 * child.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>

#include "qcommon/cmd.h"
#include "support/child_process.h"
#include "support/engine_test_env.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_cmds.h"
#include "win32/win_minidump.h"
#include "universal/info_string.h"

namespace {

class DvarCmds : public ::testing::Test {
protected:
    void SetUp() override { CmdTest_Init(); }

    // The capture lives only as long as this call, so the returned text belongs to this one line.
    // It is static so that lambdas without a capture can call it too.
    static std::string Run(const char *line)
    {
        CmdPrintCapture prints;
        Cmd_ExecuteLine(0, 0, nullptr, line, false);
        return prints.Text();
    }

    // Sets the value again after registering, so the test starts from it even when the name
    // already had another value in the store.
    static const dvar_t *Int(const char *name, int value, int min, int max, uint32_t flags = 0)
    {
        const dvar_t *dvar = Dvar_RegisterInt(name, value, min, max, flags, "test");
        Dvar_SetInt(dvar, value);
        return dvar;
    }
};

// The closing nullptr ends the list, since registration is given no count. Index 0 is low, 1 is
// mid and 2 is high. The calls cast away the const because the parameter is a plain const char **.
const char *const kEnumNames[] = {"low", "mid", "high", nullptr};

} // namespace

TEST_F(DvarCmds, SetJoinsTheValueWordsAndChecksItsArguments)
{
    Run("set dvcmd_words a b c");
    const dvar_t *words = Dvar_FindByName("dvcmd_words");
    ASSERT_NE(words, nullptr);
    EXPECT_STREQ(Dvar_GetString(words), "a b c");
    EXPECT_TRUE(Dvar_GetFlags(words) & DVAR_EXTERNAL);

    EXPECT_NE(Run("set dvcmd_words").find("USAGE: set <variable> <value>\n"), std::string::npos);
    // A dot is not allowed in a name. The check comes before creation, so no dvar is left behind.
    EXPECT_NE(Run("set dvcmd.dot 1").find("invalid variable name: dvcmd.dot\n"), std::string::npos);
    EXPECT_EQ(Dvar_FindByName("dvcmd.dot"), nullptr);
    EXPECT_NE(Run("seta dvcmd_words").find("USAGE: seta <variable> <value>\n"), std::string::npos);
    EXPECT_NE(Run("reset").find("USAGE: reset <variable>\n"), std::string::npos);
    EXPECT_NE(Run("setdvartotime").find("USAGE: set <variable>\n"), std::string::npos);

    // A line that starts with the dvar's name sets it the same way and shows it without a value.
    Run("dvcmd_words x y");
    EXPECT_STREQ(Dvar_GetString(words), "x y");
    // The value from the set that created the dvar is also its default, so "a b c" is still shown
    // after the value became "x y". The ^7 after each text is part of the expected output.
    EXPECT_NE(Run("dvcmd_words").find("\"dvcmd_words\" is: \"x y^7\" default: \"a b c^7\"\n"), std::string::npos);
}

TEST_F(DvarCmds, JoinStopsBeforeTheArgumentThatWouldPassTheLimit)
{
    // Each word counts with its blank: 2,101 + 2,101 reaches 4,093, so the second word and all
    // after it are dropped.
    const std::string big(2100, 'q');
    const std::string line = "set name " + big + " " + big + " tail";
    Cmd_PushArgs(line.c_str());
    char joined[4096];
    // Start index 2 skips "set" and the name, leaving only the value words. The function reads the
    // arguments pushed just before, so the push and the pop must enclose it.
    Dvar_JoinArgs(joined, sizeof(joined), 2);
    Cmd_PopArgs();
    // The blank stays because it was written with the first word, before the second was refused.
    // "tail" would still fit but is dropped as well, so the result is a leading part of the input
    // and not a selection from it. When nothing is dropped, as in the short case below, there is
    // no blank at the end.
    EXPECT_EQ(std::string(joined), big + " ");

    Cmd_PushArgs("set name a b");
    Dvar_JoinArgs(joined, sizeof(joined), 2);
    Cmd_PopArgs();
    EXPECT_STREQ(joined, "a b");
}

TEST_F(DvarCmds, SetaArchivesAndResetGoesBackToTheDefault)
{
    Run("seta dvcmd_archived 17");
    const dvar_t *archived = Dvar_FindByName("dvcmd_archived");
    ASSERT_NE(archived, nullptr);
    EXPECT_TRUE(Dvar_GetFlags(archived) & DVAR_ARCHIVE);

    const dvar_t *value = Int("dvcmd_reset", 3, 0, 9);
    Run("set dvcmd_reset 8");
    EXPECT_EQ(Dvar_GetInt(value), 8);
    Run("reset dvcmd_reset");
    EXPECT_EQ(Dvar_GetInt(value), 3);
    // Resetting an unknown name is silent, unlike toggle, which reports that the dvar was not
    // found.
    EXPECT_EQ(Run("reset dvcmd_nobody"), "");
}

TEST_F(DvarCmds, ToggleWithoutValuesFollowsTheType)
{
    const dvar_t *flag = Dvar_RegisterBool("dvcmd_tbool", false, 0, "test");
    Run("toggle dvcmd_tbool");
    EXPECT_TRUE(Dvar_GetBool(flag));
    Run("toggle dvcmd_tbool");
    EXPECT_FALSE(Dvar_GetBool(flag));

    // A domain without 0 and 1 swings between its ends.
    const dvar_t *ranged = Int("dvcmd_trange", 7, 5, 10);
    // The domain is 5 to 10. The value 7 is neither end, so the first toggle goes to 5, and the
    // second goes from there to 10.
    Run("toggle dvcmd_trange");
    EXPECT_EQ(Dvar_GetInt(ranged), 5);
    Run("toggle dvcmd_trange");
    EXPECT_EQ(Dvar_GetInt(ranged), 10);

    const dvar_t *zeroOne = Int("dvcmd_tzero", 4, 0, 9);
    // The domain 0 to 9 contains both 0 and 1, so its upper end plays no part: 4 goes to 0, and
    // then 0 goes to 1.
    Run("toggle dvcmd_tzero");
    EXPECT_EQ(Dvar_GetInt(zeroOne), 0);
    Run("toggle dvcmd_tzero");
    EXPECT_EQ(Dvar_GetInt(zeroOne), 1);

    const dvar_t *scale = Dvar_RegisterFloat("dvcmd_tfloat", 2.0f, 2.0f, 8.0f, 0, "test");
    // Floats follow the same rule. The domain 2 to 8 has no 0 or 1, and the value already sits at
    // the lower end, so it goes to 8.
    Run("toggle dvcmd_tfloat");
    EXPECT_EQ(Dvar_GetFloat(scale), 8.0f);

    const dvar_t *level = Dvar_RegisterEnum("dvcmd_tenum", const_cast<const char **>(kEnumNames), 2, 0, "test");
    // Index 2 is the last of the three names, so the toggle comes round to index 0.
    Run("toggle dvcmd_tenum");
    EXPECT_EQ(Dvar_GetInt(level), 0);

    const dvar_t *text = Dvar_RegisterString("dvcmd_tstring", "x", 0, "test");
    // A string has no domain to choose a next value from, so the command explains itself and
    // leaves the value alone.
    EXPECT_NE(Run("toggle dvcmd_tstring").find("'toggle' with no arguments makes no sense for dvar 'dvcmd_tstring'\n"),
              std::string::npos);
    EXPECT_STREQ(Dvar_GetString(text), "x");

    EXPECT_NE(Run("toggle").find("USAGE: toggle <variable> <optional value sequence>\n"), std::string::npos);
    EXPECT_NE(Run("toggle dvcmd_tnone").find("toggle failed: dvar 'dvcmd_tnone' not found.\n"), std::string::npos);
}

TEST_F(DvarCmds, ToggleThroughValuesMovesToTheNextOrTheFirst)
{
    const dvar_t *text = Dvar_RegisterString("dvcmd_tlist", "y", 0, "test");
    // The comparison ignores case: the current "y" matches "Y", so the next value is "z".
    Run("toggle dvcmd_tlist x Y z");
    EXPECT_STREQ(Dvar_GetString(text), "z");
    // "z" is the last value in the list, so the toggle returns to the first one, "x".
    Run("toggle dvcmd_tlist x y z");
    EXPECT_STREQ(Dvar_GetString(text), "x");
    // "x" is not in this list at all, which also selects the first value.
    Run("toggle dvcmd_tlist q r");
    EXPECT_STREQ(Dvar_GetString(text), "q");

    // Vectors read their values in groups of components.
    const dvar_t *pair = Dvar_RegisterVec2("dvcmd_tvec", 1.0f, 2.0f, -10.0f, 10.0f, 0, "test");
    // The four numbers form two groups, (1, 2) and (3, 4). The current value equals the first
    // group, so the second is set.
    Run("toggle dvcmd_tvec 1 2 3 4");
    float v[2];
    Dvar_GetVec2(pair, v);
    EXPECT_EQ(v[0], 3.0f);
    EXPECT_EQ(v[1], 4.0f);

    // An index stands for the name of that value.
    const dvar_t *level = Dvar_RegisterEnum("dvcmd_tlevel", const_cast<const char **>(kEnumNames), 0, 0, "test");
    // The current value is index 0, which the first word matches, so the dvar moves on to index 2.
    Run("toggle dvcmd_tlevel 0 2");
    EXPECT_EQ(Dvar_GetInt(level), 2);

    // togglep takes the same step as toggle, here from q to r, and also prints the new value.
    const std::string printed = Run("togglep dvcmd_tlist q r");
    EXPECT_NE(printed.find("dvcmd_tlist toggled to r\n"), std::string::npos);
}

TEST_F(DvarCmds, ListShowsFlagColumnsAndHonoursThePattern)
{
    Dvar_RegisterInt("dvlist_al", 1, 0, 9, DVAR_ARCHIVE | DVAR_LATCHED, "test");
    Dvar_RegisterBool("dvlist_plain", true, DVAR_SERVERINFO | DVAR_EXTERNAL | DVAR_GAME_INIT_RESET, "test");
    const std::string all = Run("dvarlist dvlist_*");
    // Each flag has a fixed column, and a flag that is not set leaves a blank there. A stands
    // fifth and L sixth in this row; in the next, S stands first and E and V last.
    EXPECT_NE(all.find(" , , , ,A,L, , , , , , , ,dvlist_al,\"1\"\n"), std::string::npos) << all;
    EXPECT_NE(all.find("S, , , , , , , , , , ,E,V,dvlist_plain,\"1\"\n"), std::string::npos) << all;
    // The total is that of the whole store, not the number of rows that matched the pattern.
    EXPECT_NE(all.find("\n" + std::to_string(Dvar_GetCount()) + " total dvars\n"), std::string::npos);

    // Without a star the pattern still matches the beginning of a name: dvlist_a finds dvlist_al.
    const std::string one = Run("dvarlist dvlist_a");
    EXPECT_NE(one.find("dvlist_al"), std::string::npos);
    EXPECT_EQ(one.find("dvlist_plain"), std::string::npos);
}

TEST_F(DvarCmds, DumpCountsEveryDvarAndShowsLatchedValues)
{
    const dvar_t *latched = Dvar_RegisterInt("dvdump_latched", 1, 0, 9, DVAR_LATCHED, "test");
    // The external source matters: a change from outside to a latched dvar waits beside the
    // current value. The value therefore stays 1, and the 4 is printed as latched.
    Dvar_SetIntFromSource(latched, 4, DVAR_SOURCE_EXTERNAL);
    const std::string dump = Run("dvardump dvdump_*");
    EXPECT_EQ(dump.find("=============================== DVAR DUMP ========================================\n"), 0u);
    EXPECT_NE(dump.find("      dvdump_latched \"1\" -- latched \"4\"\n"), std::string::npos) << dump;
    // Both totals come from the full store even though the pattern limits the printed rows;
    // sv_cheats, checked below, is not among them.
    const std::string counts = "\n" + std::to_string(Dvar_GetCount()) + " total dvars\n" +
                               std::to_string(Dvar_GetCount()) + " dvar indexes\n";
    EXPECT_NE(dump.find(counts), std::string::npos) << dump;
    EXPECT_NE(dump.find("=============================== END DVAR DUMP =====================================\n"),
              std::string::npos);
    EXPECT_EQ(dump.find("sv_cheats"), std::string::npos);

    // The log-only dump is skipped while the console log is off.
    const dvar_t *logfile = Dvar_FindByName("logfile");
    // logfile may already be registered by the engine. Its existing dvar is then used, and its
    // value is saved so that it can be put back.
    const dvar_t *own = logfile ? logfile : Dvar_RegisterInt("logfile", 1, 0, 2, 0, "test");
    const int saved = Dvar_GetInt(own);
    Dvar_SetInt(own, 0);
    {
        CmdPrintCapture prints;
        // The null pattern filters nothing out, so a missing heading can only come from the log
        // setting.
        Dvar_DumpToChannel(CON_CHANNEL_LOGFILEONLY, nullptr);
        EXPECT_EQ(prints.Text().find("DVAR DUMP"), std::string::npos);
    }
    Dvar_SetInt(own, saved);
}

TEST_F(DvarCmds, SecretsAreMaskedWhereverDvarsArePrinted)
{
    Run("set dvsecret_password hunter2");
    Run("seta rcon_password swordfish");
    // Registered as latched before the set, so "opensesame" lands in the latched value. Both the
    // current and the latched value are printed, and both have to be masked.
    Dvar_RegisterString("net_socksPassword", "", DVAR_LATCHED | DVAR_ARCHIVE, "Network socket password");
    Run("set net_socksPassword opensesame");
    const dvar_t *secret = Dvar_FindByName("dvsecret_password");
    ASSERT_NE(secret, nullptr);
    EXPECT_STREQ(Dvar_GetString(secret), "hunter2");
    EXPECT_TRUE(Dvar_IsSecret(secret));
    // The end of the name is not enough by itself: this float dvar also ends in "key" and does not
    // count as secret.
    EXPECT_FALSE(Dvar_IsSecret(Dvar_RegisterFloat("dvsecret_anglespeedkey", 1.5f, 0.0f, 9.0f, 0, "test")));

    // The output of five commands is gathered in one string, so a value shown by one of them fails
    // the loop below. A new command that prints values belongs here too.
    std::string shown = Run("dvarlist");
    shown += Run("dvardump");
    shown += Run("dvsecret_password");
    // "swordfish" is neither a nor b, so the toggle picks the first value. That is why
    // rcon_password is expected to hold "a" further down.
    shown += Run("togglep rcon_password a b");
    shown += Run("net_socksPassword");
    for (const char *clear : {"hunter2", "swordfish", "opensesame"})
        EXPECT_EQ(shown.find(clear), std::string::npos) << clear;
    EXPECT_NE(shown.find("dvsecret_password,\"********\""), std::string::npos);
    EXPECT_NE(shown.find("      rcon_password \"********\""), std::string::npos);
    EXPECT_NE(shown.find("rcon_password toggled to ********"), std::string::npos);
    EXPECT_NE(shown.find("net_socksPassword \"********\" -- latched \"********\""), std::string::npos);
    // The value itself is untouched: the user info still carries a password that clients send.
    EXPECT_STREQ(Dvar_GetString(Dvar_FindByName("rcon_password")), "a");

    // At quit the values go before the string list reports what is left. Quit ends the process,
    // and every secret of it goes: the wipe runs in a child process.
    InChild([&] {
        // A dvar can hold its text in three places: the current, the reset and the latched value.
        // The checks look at one of each, since a copy left in one place would still be a readable
        // secret.
        Dvar_WipeSecretValues();
        EXPECT_STREQ(Dvar_GetString(Dvar_FindByName("rcon_password")), "");
        EXPECT_STREQ(Dvar_GetResetString(secret), "");
        EXPECT_STREQ(Dvar_DisplayableLatchedValue(Dvar_FindByName("net_socksPassword")), "");
    });
    // The passwords set here are emptied for the tests after.
    for (const char *name : {"dvsecret_password", "rcon_password", "net_socksPassword"})
        Dvar_SetString(Dvar_FindByName(name), "");
}

TEST_F(DvarCmds, KeysAndTokensAreSecretsAndNoSecretGoesIntoAnInfoString)
{
    // The second entry is the first in capitals: the name check ignores case.
    for (const char *name : {"sv_leagueHashKey", "SV_LEAGUEHASHKEY", "gamerprofile_cipherKey", "sys_dumpUploadToken"})
        EXPECT_TRUE(Dvar_IsSecretName(name)) << name;
    char masked[64];
    // Works on the text of a command line: the command and the name stay readable, and only the
    // value is replaced.
    Dvar_MaskSecretInCommand("seta gamerprofile_cipherKey abcdef", masked, sizeof(masked));
    EXPECT_STREQ(masked, "seta gamerprofile_cipherKey ********");

    // This call registers the token dvar, so it must come before the lookup.
    Sys_RegisterMinidumpDvars();
    const dvar_t *token = Dvar_FindByName("sys_dumpUploadToken");
    ASSERT_NE(token, nullptr);
    Dvar_SetString(token, "tokentok");
    std::string shown = Run("dvarlist");
    shown += Run("dvardump");
    shown += Run("sys_dumpUploadToken");
    // The order matters. The output was collected while the dvar held "tokentok"; after the reset,
    // Dvar_GetString gives the built-in default, which is then searched for in that same output.
    Dvar_Reset(token, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(shown.find("tokentok"), std::string::npos);
    EXPECT_EQ(shown.find(Dvar_GetString(token)), std::string::npos) << "nor the built-in default";
    EXPECT_NE(shown.find("sys_dumpUploadToken,\"********\""), std::string::npos);

    // Emptied at quit, a key with a built-in default is registered again by the next start-up;
    // the wipe takes every secret of the process, so it runs in a child process.
    InChild([&] {
        Dvar_WipeSecretValues();
        Sys_RegisterMinidumpDvars();
        // Registering again brings the reset value back, but the current value stays emptied, so
        // registration does not undo the wipe.
        EXPECT_STRNE(Dvar_GetResetString(token), "");
        EXPECT_STREQ(Dvar_GetString(token), "");
    });

    // A secret given an info flag is left out of the info strings clients and browsers receive;
    // only a player's user info carries its join password.
    Dvar_RegisterString("dvsecret_info_password", "hunter3", DVAR_SERVERINFO | DVAR_USERINFO, "test");
    EXPECT_EQ(std::string(Dvar_InfoString(0, DVAR_SERVERINFO)).find("hunter3"), std::string::npos);
    EXPECT_EQ(std::string(Dvar_InfoString_Big(DVAR_SERVERINFO)).find("hunter3"), std::string::npos);
    EXPECT_NE(std::string(Dvar_InfoString(0, DVAR_USERINFO)).find("\\dvsecret_info_password\\hunter3"),
              std::string::npos);
}

TEST_F(DvarCmds, ConsoleRegistrationKeepsExistingDvarsOfTheRightType)
{
    Run("dvar_bool dvreg_bool 1");
    const dvar_t *b = Dvar_FindByName("dvreg_bool");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Dvar_GetType(b), DVAR_TYPE_BOOL);
    EXPECT_TRUE(Dvar_GetBool(b));
    EXPECT_STREQ(Dvar_GetDescription(b), "External Dvar");
    // The name exists with the right type, so the new default of 0 is ignored and the value stays
    // true.
    Run("dvar_bool dvreg_bool 0");
    EXPECT_TRUE(Dvar_GetBool(b));

    Run("dvar_int dvreg_int 4 0 8");
    const dvar_t *i = Dvar_FindByName("dvreg_int");
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(Dvar_GetType(i), DVAR_TYPE_INT);
    EXPECT_EQ(Dvar_GetInt(i), 4);
    // Bounds in the wrong order are refused before registration, so no dvar comes into being.
    EXPECT_NE(Run("dvar_int dvreg_int2 1 9 2").find("dvar dvreg_int2: min 9 should not be greater than max 2\n"),
              std::string::npos);
    EXPECT_EQ(Dvar_FindByName("dvreg_int2"), nullptr);
    EXPECT_NE(Run("dvar_int dvreg_bool 1 0 2").find("dvar 'dvreg_bool' is not an integer dvar\n"), std::string::npos);
    EXPECT_NE(Run("dvar_bool dvreg_int 1").find("dvar 'dvreg_int' is not a boolean dvar\n"), std::string::npos);
    EXPECT_NE(Run("dvar_int dvreg_x 1").find("USAGE: dvar_int <name> <default> <min> <max>\n"), std::string::npos);

    // A string set before the registration becomes the value of the registered type.
    Run("set dvreg_float 2.5");
    Run("dvar_float dvreg_float 1 0 4");
    const dvar_t *f = Dvar_FindByName("dvreg_float");
    EXPECT_EQ(Dvar_GetType(f), DVAR_TYPE_FLOAT);
    // The earlier text "2.5" lies within 0 to 4 and wins over the default of 1 given in the
    // command.
    EXPECT_EQ(Dvar_GetFloat(f), 2.5f);
    EXPECT_NE(Run("dvar_float dvreg_f2 1 5 4").find("dvar dvreg_f2: min 5 should not be greater than max 4\n"),
              std::string::npos);

    Run("dvar_color dvreg_color 1 0 0");
    const dvar_t *c = Dvar_FindByName("dvreg_color");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Dvar_GetType(c), DVAR_TYPE_COLOR);
    // The alpha argument was left out and counts as 1.
    EXPECT_EQ(Dvar_GetColorAlpha(c), 1.0f);
    EXPECT_NE(Run("dvar_color dvreg_c2 1").find("USAGE: dvar_color <name> <r> <g> <b> [a]\n"), std::string::npos);
}

TEST_F(DvarCmds, ConsoleTextNeverReachesAnAssertion)
{
    // No assertion handler: an assertion here would end the test binary.
    EXPECT_EQ(Run("dvarAddConfigFlag dvreg_nobody"), "dvarAddConfigFlag: no dvar named dvreg_nobody\n");
    // The configuration flag goes on only inside the configuration block.
    const dvar_t *known = Dvar_RegisterInt("dvreg_configflag", 1, 0, 9, 0, "test");
    Run("dvarAddConfigFlag dvreg_configflag");
    EXPECT_FALSE(Dvar_GetFlags(known) & DVAR_CONFIG);
    // The open block is a state of the process, not of the dvar. It is closed right after the one
    // command so that it does not carry over into later lines.
    Dvar_SetConfigBlockOpen(true);
    Run("dvarAddConfigFlag dvreg_configflag");
    Dvar_SetConfigBlockOpen(false);
    EXPECT_TRUE(Dvar_GetFlags(known) & DVAR_CONFIG);
    // The quotes let an empty name or one with a blank arrive as a single argument. A backslash
    // cannot be part of a name because it separates names and values in info strings.
    for (const char *line : {"dvar_bool \"\" 1", "dvar_int \"dvreg bad\" 1 0 2", "dvar_float dvreg\\x 1 0 2",
                             "dvar_color \"\" 1 1 1"}) {
        const int count = Dvar_GetCount();
        EXPECT_NE(Run(line).find("invalid variable name: "), std::string::npos) << line;
        EXPECT_EQ(count, Dvar_GetCount()) << line;
    }
}

TEST_F(DvarCmds, InfoStringsHoldTheFlaggedDvarsInNameOrder)
{
    // b is registered before a on purpose: were the string in registration order, the position
    // check below would fail.
    Dvar_RegisterString("dvinfo_b", "two", DVAR_SERVERINFO, "test");
    Dvar_RegisterString("dvinfo_a", "one", DVAR_SERVERINFO, "test");
    Dvar_RegisterString("dvinfo_user", "me", DVAR_USERINFO, "test");
    const std::string info = Dvar_InfoString(0, DVAR_SERVERINFO);
    const size_t a = info.find("\\dvinfo_a\\one");
    const size_t b = info.find("\\dvinfo_b\\two");
    // These must be ASSERTs. npos is the largest size_t, so a missing dvinfo_b would otherwise
    // satisfy the a < b comparison.
    ASSERT_NE(a, std::string::npos) << info;
    ASSERT_NE(b, std::string::npos) << info;
    EXPECT_LT(a, b);
    EXPECT_EQ(info.find("dvinfo_user"), std::string::npos);
    EXPECT_NE(std::string(Dvar_InfoString(0, DVAR_USERINFO)).find("\\dvinfo_user\\me"), std::string::npos);
    EXPECT_NE(std::string(Dvar_InfoString_Big(DVAR_SERVERINFO)).find("\\dvinfo_a\\one"), std::string::npos);
}

// The server-info string is kept between changes: each change that alters it shows in the next
// one, whatever road it took.
TEST_F(DvarCmds, TheKeptServerInfoFollowsEveryChangeThatAltersIt)
{
    // Static storage lets the lambda below use second without a capture and keeps both lists alive
    // while the enum dvar refers to them.
    static const char *first[] = {"red", "blue", nullptr};
    static const char *second[] = {"green", "gold", nullptr};
    const dvar_t *text = Dvar_RegisterString("dvkt", "one", DVAR_SERVERINFO, "test");
    const dvar_t *plain = Dvar_RegisterInt("dvkp", 1, 0, 9, 0, "test");
    // The info string shows the name at the index, not the index: 1 gives "blue". After the list
    // is exchanged, the same index gives "gold".
    const dvar_t *colour = Dvar_RegisterEnum("dvkc", first, 1, DVAR_SERVERINFO, "test");
    const std::string before = Dvar_InfoString(0, DVAR_SERVERINFO);
    ASSERT_NE(before.find("\\dvkt\\one"), std::string::npos) << before;
    ASSERT_NE(before.find("\\dvkc\\blue"), std::string::npos) << before;
    EXPECT_EQ(before, Dvar_InfoString(0, DVAR_SERVERINFO));

    struct Case {
        const char *what;
        // A plain function pointer accepts only lambdas without captures, so the dvars are passed
        // in as arguments.
        void (*change)(const dvar_t *text, const dvar_t *plain, const dvar_t *colour);
        const char *shows;
    };
    // The order is part of the test. The text goes from "one" to "two" to "three" and back to
    // "one" by the reset, so each expected entry is absent until its own change has run.
    const Case cases[] = {
        {"a set", [](const dvar_t *t, const dvar_t *, const dvar_t *) { Dvar_SetString(t, "two"); },
         "\\dvkt\\two"},
        {"the console", [](const dvar_t *, const dvar_t *, const dvar_t *) { Run("set dvkt three"); },
         "\\dvkt\\three"},
        {"a reset", [](const dvar_t *t, const dvar_t *, const dvar_t *) { Dvar_Reset(t, DVAR_SOURCE_INTERNAL); },
         "\\dvkt\\one"},
        {"a flag added", [](const dvar_t *, const dvar_t *p, const dvar_t *) { Dvar_AddFlags(p, DVAR_SERVERINFO); },
         "\\dvkp\\1"},
        {"a registration",
         [](const dvar_t *, const dvar_t *, const dvar_t *) {
             Dvar_RegisterString("dvkn", "fresh", DVAR_SERVERINFO, "test");
         },
         "\\dvkn\\fresh"},
        {"an enumeration's list", [](const dvar_t *, const dvar_t *, const dvar_t *c) { Dvar_UpdateEnumDomain(c, second); },
         "\\dvkc\\gold"},
    };
    for (const Case &c : cases) {
        c.change(text, plain, colour);
        // Reading the string on each pass builds it anew for the next case. If it were read only
        // after the loop, a single noticed change could hide others that went unnoticed.
        EXPECT_NE(std::string(Dvar_InfoString(0, DVAR_SERVERINFO)).find(c.shows), std::string::npos) << c.what;
    }
    // Another flag's string is built at each call and leaves the kept one alone.
    const std::string kept = Dvar_InfoString(0, DVAR_SERVERINFO);
    Dvar_InfoString(0, DVAR_USERINFO);
    EXPECT_EQ(kept, Dvar_InfoString(0, DVAR_SERVERINFO));
}
