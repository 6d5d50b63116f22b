/*
 * Exercises the dvar store through its own calls: registration, lookup by name and hash, text
 * parsing, limits, protection, latching, callbacks and console output. The tests share one store
 * for the whole process, so they register names of their own and put back the shared settings they
 * change, such as sv_cheats and the callback time budget. Tests that must empty or fill the store
 * run in a child process and report through its exit code. Printed messages and failed checks are
 * collected by capture objects, which have to exist before the call that is expected to print or
 * fail.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qcommon/cmd.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_local.h"
#include "win32/win_critsect.h"

namespace {

class DvarFixture : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so this runs many times in one process and has to
    // cope with an engine that is already set up.
    void SetUp() override { CmdTest_Init(); }

    // Sets a dvar the way the console and configuration files do.
    static void ConsoleSet(const dvar_t *dvar, const char *text)
    {
        // The external source is what makes protection flags and latching apply; plain setters
        // such as Dvar_SetInt get past both.
        Dvar_SetFromStringFromSource(dvar, text, DVAR_SOURCE_EXTERNAL);
    }

    // Gives the same dvar whether or not sv_cheats was registered before, so the protection test
    // does not depend on which tests ran first.
    static const dvar_t *Cheats()
    {
        const dvar_t *cheats = Dvar_FindByName("sv_cheats");
        return cheats ? cheats : Dvar_RegisterBool("sv_cheats", false, 0, "test");
    }
};

// The position is the enum's value: "alpha" is 0 and so counts as off, and "3d" sits at 3 so that
// the texts "3" and "3d" lead to the same value by different routes. Dvar_RegisterEnum gets no
// count, so the null entry has to stay last.
const char *const kEnumValues[] = {"alpha", "xray", "zulu", "3d", nullptr};

} // namespace

TEST_F(DvarFixture, NamesMatchIgnoringCase)
{
    const dvar_t *dvar = Dvar_RegisterInt("dvartest_Case", 4, 0, 9, 0, "test");
    EXPECT_EQ(Dvar_FindByName("DVARTEST_CASE"), dvar);
    // Type, default and limits repeat the first registration, so only the case of the name differs
    // and the same handle must come back.
    EXPECT_EQ(Dvar_RegisterInt("dvartest_case", 4, 0, 9, 0, "test"), dvar);
    EXPECT_EQ(Dvar_FindByName(""), nullptr);
    EXPECT_EQ(Dvar_FindByName("dvartest_none"), nullptr);
    EXPECT_EQ(Dvar_FindByHash(Dvar_GenerateHash("dvartest_CASE")), dvar);
    EXPECT_EQ(Dvar_GetIntByHash(Dvar_GenerateHash("dvartest_case")), 4);
    // Reads through a null handle give a neutral answer instead of failing: a type value that no
    // dvar has, zero, or an empty text.
    EXPECT_EQ(Dvar_GetType(nullptr), DVAR_TYPE_COUNT);
    EXPECT_EQ(Dvar_GetInt(nullptr), 0);
    EXPECT_STREQ(Dvar_GetString(nullptr), "");
    // A missing colour reads its red part as 1, not as the 0 that a missing integer gives.
    EXPECT_EQ(Dvar_GetColorRedByHash(Dvar_GenerateHash("dvartest_nothing")), 1.0f);
}

// A setting asked for by name may be any kind that counts on and off, or not registered at all.
TEST_F(DvarFixture, OnByNameReadsBoolsAndNumbersAndFallsBackWhenMissing)
{
    // Counts failed checks over the whole test: reading an integer or an enum as on or off must
    // not be reported as a type mismatch.
    EngineAssertCapture asserts;
    const dvar_t *flag = Dvar_RegisterBool("dvartest_on_bool", true, 0, "test");
    const dvar_t *level = Dvar_RegisterInt("dvartest_on_int", 2, 0, 9, 0, "test");
    const dvar_t *mode = Dvar_RegisterEnum("dvartest_on_enum", const_cast<const char **>(kEnumValues), 1, 0, "test");
    // "missing" is the fallback handed to the lookup. The last two rows ask for the same
    // unregistered name with both fallbacks, so the answer there must equal the fallback; the rows
    // above pass false and still expect true, so theirs must come from the value.
    const struct {
        const char *name;
        bool missing;
        bool on;
    } cases[] = {
        {"dvartest_on_bool", false, true},  {"DVARTEST_ON_INT", false, true}, {"dvartest_on_enum", false, true},
        {"dvartest_on_none", false, false}, {"dvartest_on_none", true, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.on, Dvar_IsOnByName(c.name, c.missing)) << c.name << " " << c.missing;
    // Turns all three off, the enum by way of "alpha" at index 0. The fallback is now true, so a
    // false answer can only come from the registered value.
    Dvar_SetBool(flag, false);
    Dvar_SetInt(level, 0);
    Dvar_SetFromString(mode, "alpha");
    for (const char *name : {"dvartest_on_bool", "dvartest_on_int", "dvartest_on_enum"})
        EXPECT_FALSE(Dvar_IsOnByName(name, true)) << name;
    EXPECT_EQ(0, asserts.Count());
}

TEST_F(DvarFixture, ReadsByNameAndThroughNullHandlesFallBackOnlyWhenMissing)
{
    // The defaults are all zero, false or empty and the fallbacks passed below are not, so a
    // getter that took zero for "missing" would be caught.
    const dvar_t *count = Dvar_RegisterInt("dvartest_or_int", 0, 0, 9, 0, "test");
    const dvar_t *scale = Dvar_RegisterFloat("dvartest_or_float", 0.0f, -5.0f, 5.0f, 0, "test");
    const dvar_t *flag = Dvar_RegisterBool("dvartest_or_bool", false, 0, "test");
    const dvar_t *text = Dvar_RegisterString("dvartest_or_string", "", 0, "test");
    // A registered value of zero is the value, not the fallback.
    EXPECT_EQ(0, Dvar_GetIntByName("DVARTEST_OR_INT", 7));
    EXPECT_EQ(0.0f, Dvar_GetFloatByName("dvartest_or_float", 7.0f));
    EXPECT_STREQ("", Dvar_GetStringByName("dvartest_or_string", "x"));
    EXPECT_EQ(0, Dvar_GetIntOr(count, 7));
    EXPECT_EQ(0.0f, Dvar_GetFloatOr(scale, 7.0f));
    EXPECT_FALSE(Dvar_GetBoolOr(flag, true));
    Dvar_SetInt(count, 3);
    // -2.5 has an exact binary form, so it can be compared for equality after the round trip.
    Dvar_SetFloat(scale, -2.5f);
    Dvar_SetString(text, "set");
    EXPECT_EQ(3, Dvar_GetIntByName("dvartest_or_int", 7));
    EXPECT_EQ(-2.5f, Dvar_GetFloatByName("dvartest_or_float", 7.0f));
    EXPECT_STREQ("set", Dvar_GetStringByName("dvartest_or_string"));
    // Missing names and null handles.
    EXPECT_EQ(7, Dvar_GetIntByName("dvartest_or_none", 7));
    // With no second argument the fallback is 0.
    EXPECT_EQ(0, Dvar_GetIntByName("dvartest_or_none"));
    EXPECT_EQ(7.0f, Dvar_GetFloatByName("dvartest_or_none", 7.0f));
    EXPECT_STREQ("x", Dvar_GetStringByName("dvartest_or_none", "x"));
    EXPECT_EQ(7, Dvar_GetIntOr(nullptr, 7));
    EXPECT_EQ(7.0f, Dvar_GetFloatOr(nullptr, 7.0f));
    EXPECT_TRUE(Dvar_GetBoolOr(nullptr, true));
}

// A hash alone does not identify a dvar: a lookup has to compare the name too. The test depends on
// two names with equal hashes, so it stops at the assertion if the hash function changes and the
// pair no longer collides.
TEST_F(DvarFixture, HashCollisionsNeverAliasAnotherDvar)
{
    // The two names share their hash.
    ASSERT_EQ(Dvar_GenerateHash("dvartest_caar"), Dvar_GenerateHash("dvartest_cac0"));
    const dvar_t *first = Dvar_RegisterInt("dvartest_caar", 1, 0, 9, 0, "test");
    EXPECT_EQ(Dvar_FindByName("dvartest_cac0"), nullptr);
    CmdPrintCapture prints;
    // Setting an unknown name from text would normally create an external dvar. Here the slot's
    // hash is taken, so the call prints the clash, creates nothing and leaves the first dvar at 1.
    Dvar_SetFromStringByNameFromSource("dvartest_cac0", "5", DVAR_SOURCE_EXTERNAL, 0);
    EXPECT_TRUE(prints.Saw("dvar name hash collision between 'dvartest_caar' and 'dvartest_cac0'"));
    EXPECT_EQ(Dvar_GetInt(first), 1);
    EXPECT_EQ(Dvar_FindByName("dvartest_cac0"), nullptr);
    // From code the collision is a developer error.
    EXPECT_FALSE(Com_RunWithRecovery([] { Dvar_RegisterInt("dvartest_cac0", 1, 0, 9, 0, "test"); }));
    // The error above was raised on purpose; recovery has to come before other tests use the
    // engine in this process.
    CmdTest_RecoverFromError();
}

// A DvarLookup keeps the handle it found, and must neither remember a miss nor outlive a shutdown.
// The steps are: not found, registered and found twice (the second time from the cache), store
// emptied and refilled by another dvar, not found, registered again and found with the new value
// 5. Each step is kept in a bool because a failed expectation inside the child would not reach the
// parent; only the exit code does, and it is 0 when all four held.
TEST_F(DvarFixture, ACachedLookupFollowsTheDvarAcrossAShutdown)
{
    // Run in a child: the shutdown empties the store the other tests share.
    EXPECT_EXIT(
        {
            DvarLookup lookup{"dvartest_cached"};
            const bool missing = Dvar_FindCached(&lookup) == nullptr;
            const dvar_t *first = Dvar_RegisterInt("dvartest_cached", 3, 0, 9, 0, "test");
            const bool found = Dvar_FindCached(&lookup) == first && Dvar_FindCached(&lookup) == first;
            Dvar_Shutdown();
            Dvar_Init();
            // The emptied pool refills in another order: the old pointer would read another dvar.
            Dvar_RegisterInt("dvartest_other", 7, 0, 9, 0, "test");
            const bool goneAfterShutdown = Dvar_FindCached(&lookup) == nullptr;
            const dvar_t *second = Dvar_RegisterInt("dvartest_cached", 5, 0, 9, 0, "test");
            const bool refound = Dvar_FindCached(&lookup) == second && Dvar_GetInt(Dvar_FindCached(&lookup)) == 5;
            std::_Exit(missing && found && goneAfterShutdown && refound ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A thread that changes the store may still read it (a print or a failed check made meanwhile
// reads dvars); other threads wait until it is done.
TEST_F(DvarFixture, TheWritingThreadReadsTheStoreWithoutWaitingOnItself)
{
    // The write lock is taken twice by one thread and must be released twice. The lookups run at
    // depth two and at depth one, so a lock that did not know its owner would hang here.
    const dvar_t *dvar = Dvar_RegisterInt("test_lockRead", 7, 0, 10, 0, "test");
    Dvar_LockWrite();
    Dvar_LockWrite();
    EXPECT_EQ(dvar, Dvar_FindByName("test_lockRead"));
    Dvar_UnlockWrite();
    EXPECT_EQ(dvar, Dvar_FindByName("test_lockRead"));
    Dvar_UnlockWrite();
    const dvar_t *seen = nullptr;
    // Starts after both unlocks. If one level were still held, this thread would wait for ever and
    // the join would not return.
    std::thread reader([&seen] { seen = Dvar_FindByName("test_lockRead"); });
    reader.join();
    EXPECT_EQ(dvar, seen);
}

// The same full store gives two results depending on who asks: text input gets a printed refusal
// and carries on, while registration from code raises ERR_FATAL. The child exits with 0 only if
// both happened and the count still equals DVAR_COUNT, so no refused dvar took a slot.
TEST_F(DvarFixture, FullPoolRefusesTextAndIsFatalFromCode)
{
    // Run in a child: filling the pool would leave no room for the other tests.
    EXPECT_EXIT(
        {
            Dvar_Shutdown();
            Dvar_Init();
            static char names[DVAR_COUNT + 1][24];
            // The store opens with the engine dvar table registered.
            for (int i = Dvar_GetCount(); i < DVAR_COUNT; ++i) {
                // The loop starts at the current count, so it adds exactly as many dvars as there
                // are free slots. Each index has a row of its own in the static array, so the
                // names stay distinct and valid until the child exits.
                std::snprintf(names[i], sizeof(names[i]), "dvfill_%d", i);
                Dvar_RegisterBool(names[i], false, 0, "fill");
            }
            CmdPrintCapture prints;
            // Console, configuration and command-line text: refused, and the process goes on.
            const bool textDone = Com_RunWithRecovery([] {
                // Six attempts in all: three single lines, two commands in one buffer and one
                // direct call. Each must print its own refusal, hence the count of 6 below, and
                // none may raise an error, or the run would end early and return false.
                Cmd_ExecuteLine(0, 0, nullptr, "set dvfill_text 1", false);
                Cmd_ExecuteLine(0, 0, nullptr, "seta dvfill_texta 1", false);
                Cmd_ExecuteLine(0, 0, nullptr, "dvar_int dvfill_int 1 0 4", false);
                Cbuf_ExecuteBuffer("dvar_bool dvfill_bool 1\ndvar_float dvfill_float 1 0 2\n", 0, 0, nullptr);
                Dvar_SetFromStringByName("dvfill_byname", "1");
            });
            const bool refused = prints.Count("dvars already exist\n") == 6 &&
                                 prints.Saw("Can't create dvar 'dvfill_text': 4200 dvars already exist\n") &&
                                 !Dvar_FindByName("dvfill_text");
            // From code it is a developer error.
            const bool codeDone = Com_RunWithRecovery([] { Dvar_RegisterBool("dvfill_last", false, 0, "fill"); });
            const bool fatal = !codeDone && Com_GetErrorCode() == ERR_FATAL &&
                               std::strstr(Com_GetErrorMessage(),
                                           "Can't create dvar 'dvfill_last': 4200 dvars already exist");
            std::_Exit(textDone && refused && fatal && Dvar_GetCount() == DVAR_COUNT ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DvarFixture, ExternalDvarTakesTheRegisteredType)
{
    // These names are not registered yet, so each call creates a string dvar that holds the text
    // as given. Checking against a type and limits waits until code registers the name.
    Dvar_SetFromStringByName("dvartest_ext_keep", "2");
    Dvar_SetFromStringByName("dvartest_ext_clamp", "25");
    Dvar_SetFromStringByName("dvartest_ext_enum", "ZULU");
    Dvar_SetFromStringByName("dvartest_ext_badenum", "nothing");
    const dvar_t *ext = Dvar_FindByName("dvartest_ext_keep");
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(Dvar_GetType(ext), DVAR_TYPE_STRING);
    EXPECT_TRUE(Dvar_GetFlags(ext) & DVAR_EXTERNAL);
    EXPECT_STREQ(Dvar_GetDescription(ext), "External Dvar");

    const dvar_t *keep = Dvar_RegisterInt("dvartest_ext_keep", 0, 0, 3, 0, "test");
    // The dvar is converted in place, so a handle taken while it was still external stays good.
    EXPECT_EQ(keep, ext);
    EXPECT_EQ(Dvar_GetType(keep), DVAR_TYPE_INT);
    EXPECT_EQ(Dvar_GetInt(keep), 2);
    // The registered default becomes the reset value although the waiting text won as current
    // value: 0 against 2.
    EXPECT_EQ(Dvar_GetResetInt(keep), 0);
    // The flag marks a dvar that no code has claimed yet, so registration has to clear it.
    EXPECT_FALSE(Dvar_GetFlags(keep) & DVAR_EXTERNAL);
    EXPECT_STREQ(Dvar_GetName(keep), "dvartest_ext_keep");

    // A whole number beyond the limits is clamped, not dropped: 25 with limits 0 to 3 becomes 3.
    EXPECT_EQ(Dvar_GetInt(Dvar_RegisterInt("dvartest_ext_clamp", 0, 0, 3, 0, "test")), 3);
    // "ZULU" matches "zulu" without regard to case and gives index 2, not the default 1. The next
    // registration has a text that matches no name and so falls back to the default.
    EXPECT_EQ(Dvar_GetInt(Dvar_RegisterEnum("dvartest_ext_enum", const_cast<const char **>(kEnumValues), 1, 0,
                                            "test")),
              2);
    EXPECT_EQ(Dvar_GetInt(Dvar_RegisterEnum("dvartest_ext_badenum", const_cast<const char **>(kEnumValues), 1, 0,
                                            "test")),
              1);
}

TEST_F(DvarFixture, ExternalStringReadsCastWithWarning)
{
    // Nothing registers this name, so it stays a string and every numeric read below has to parse
    // the text "7".
    Dvar_SetFromStringByName("dvartest_cast", "7");
    const dvar_t *dvar = Dvar_FindByName("dvartest_cast");
    CmdPrintCapture prints;
    EXPECT_EQ(Dvar_GetInt(dvar), 7);
    EXPECT_TRUE(Dvar_GetBool(dvar));
    EXPECT_EQ(Dvar_GetInt64(dvar), 7);
    EXPECT_EQ(Dvar_GetFloat(dvar), 7.0f);
    EXPECT_TRUE(prints.Saw("Dvar 'dvartest_cast' silently casting to a different type (string -> int)\n"));
    EXPECT_TRUE(prints.Saw("(string -> float)"));
    // The warning is not limited to strings: a registered bool read as an integer gives 1 and
    // prints its own pair of types.
    const dvar_t *b = Dvar_RegisterBool("dvartest_castbool", true, 0, "test");
    EXPECT_EQ(Dvar_GetInt(b), 1);
    EXPECT_TRUE(prints.Saw("(bool -> int)"));
}

// A script's dvar of one type set through another type's setter takes the value's text, never its
// bytes read as its own type.
TEST_F(DvarFixture, ExternalDvarsTakeOtherTypesValuesAsText)
{
    // Registered with DVAR_EXTERNAL, these keep their number or bool type and yet accept values of
    // other types.
    const dvar_t *number = Dvar_RegisterInt("dvartest_ext_number", 0, 0, 100, DVAR_EXTERNAL, "External Dvar");
    const dvar_t *flag = Dvar_RegisterBool("dvartest_ext_flag", false, DVAR_EXTERNAL, "External Dvar");
    const dvar_t *real = Dvar_RegisterFloat("dvartest_ext_real", 0.0f, -10.0f, 10.0f, DVAR_EXTERNAL, "External Dvar");
    Dvar_SetString(number, "12");
    EXPECT_EQ(Dvar_GetInt(number), 12);
    Dvar_SetInt(flag, 1);
    EXPECT_TRUE(Dvar_GetBool(flag));
    // The integer 3 travels as the text "3" and arrives as 3.0; its bytes read as a float would be
    // a tiny number near zero.
    Dvar_SetInt(real, 3);
    EXPECT_EQ(Dvar_GetFloat(real), 3.0f);
    // The same the other way round: the bytes of 7.0f read as an integer would give 1088421888,
    // not 7.
    Dvar_SetFloat(number, 7.0f);
    EXPECT_EQ(Dvar_GetInt(number), 7);
}

TEST_F(DvarFixture, ReregisteringALatchedDvarAppliesTheWaitingValue)
{
    const dvar_t *dvar = Dvar_RegisterInt("dvartest_latched", 1, 0, 10, DVAR_LATCHED, "test");
    CmdPrintCapture prints;
    // From the console a latched dvar only stores the value as waiting: current stays 1 while
    // latched becomes 5.
    ConsoleSet(dvar, "5");
    EXPECT_TRUE(prints.Saw("dvartest_latched will be changed upon restarting.\n"));
    EXPECT_EQ(Dvar_GetInt(dvar), 1);
    EXPECT_EQ(Dvar_GetLatchedInt(dvar), 5);
    EXPECT_TRUE(Dvar_HasLatchedValue(dvar));
    // Registering again is the restart that the message speaks of: the waiting 5 becomes current
    // and nothing is left waiting.
    Dvar_RegisterInt("dvartest_latched", 1, 0, 10, DVAR_LATCHED, "test");
    EXPECT_EQ(Dvar_GetInt(dvar), 5);
    EXPECT_FALSE(Dvar_HasLatchedValue(dvar));

    // Setting the current value again prints nothing and drops a waiting value.
    ConsoleSet(dvar, "8");
    // Setting "8" has just printed the same message, which would spoil the check for its absence.
    prints.Clear();
    // 5 is the current value, so this is no change, yet the waiting 8 must go or it would take
    // effect at the next registration.
    ConsoleSet(dvar, "5");
    EXPECT_FALSE(prints.Saw("will be changed"));
    EXPECT_FALSE(Dvar_HasLatchedValue(dvar));
}

// Registered again with another default (the session mode picks some defaults): the new default
// is taken and a value nobody changed follows it; a value set since stays, and a reset value moved
// on purpose (a changeable reset, a configuration's "set") is kept.
TEST_F(DvarFixture, ReregisteringWithAnotherDefaultTakesItUnlessTheResetWasMovedOnPurpose)
{
    // Every row is registered first with default 1 and then with 2; the last two columns are what
    // must hold afterwards. The plain rows move to 2 and 2. A console "5" survives as current
    // while the reset value still becomes 2, and in the latched row it is applied by the second
    // registration. The configuration flag keeps 1 and 1, and the changeable reset keeps its moved
    // 7 with the current value still at 1.
    const struct {
        const char *name;
        uint32_t flags;
        const char *consoleValue; // null: left alone
        int reset;
        int current;
    } cases[] = {
        {"dvartest_redef_plain", 0, nullptr, 2, 2},
        {"dvartest_redef_info", DVAR_SERVERINFO, nullptr, 2, 2},
        {"dvartest_redef_gameinit", DVAR_GAME_INIT_RESET, nullptr, 2, 2},
        {"dvartest_redef_set", 0, "5", 2, 5},
        {"dvartest_redef_latched", DVAR_LATCHED, "5", 2, 5},
        {"dvartest_redef_config", DVAR_SET_BY_CONFIG, nullptr, 1, 1},
        {"dvartest_redef_changeable", DVAR_CHANGEABLE_RESET, nullptr, 7, 1},
    };
    // A changed default must not count as a failed check in any of the rows.
    EngineAssertCapture asserts;
    for (const auto &c : cases) {
        const dvar_t *dvar = Dvar_RegisterInt(c.name, 1, 0, 10, c.flags, "test");
        // Has to come before the second registration, which is what must respect the moved value.
        // It changes only the reset value, not the current one.
        if (c.flags & DVAR_CHANGEABLE_RESET)
            Dvar_ChangeResetValue(dvar, DvarValue{.integer = 7});
        if (c.consoleValue)
            ConsoleSet(dvar, c.consoleValue);
        EXPECT_EQ(dvar, Dvar_RegisterInt(c.name, 2, 0, 10, c.flags, "test")) << c.name;
        EXPECT_EQ(c.reset, Dvar_GetResetInt(dvar)) << c.name;
        EXPECT_EQ(c.current, Dvar_GetInt(dvar)) << c.name;
        EXPECT_FALSE(Dvar_HasLatchedValue(dvar)) << c.name;
    }
    // Strings follow the same rule: untouched since the first registration, both the reset and the
    // current text move to the new default.
    const dvar_t *text = Dvar_RegisterString("dvartest_redef_text", "first", 0, "test");
    Dvar_RegisterString("dvartest_redef_text", "second", 0, "test");
    EXPECT_STREQ("second", Dvar_GetResetString(text));
    EXPECT_STREQ("second", Dvar_GetString(text));
    EXPECT_EQ(0, asserts.Count());
}

TEST_F(DvarFixture, ProtectionFlags)
{
    const dvar_t *readOnly = Dvar_RegisterInt("dvartest_ro", 1, 0, 10, DVAR_READ_ONLY, "test");
    const dvar_t *writeProtected = Dvar_RegisterInt("dvartest_wp", 1, 0, 10, DVAR_WRITE_PROTECTED, "test");
    const dvar_t *cheat = Dvar_RegisterInt("dvartest_cheat", 1, 0, 10, DVAR_CHEAT, "test");
    const dvar_t *cheats = Cheats();
    // sv_cheats belongs to the whole store, so its value is kept here and put back at the end.
    const bool cheatsBefore = Dvar_GetBool(cheats);
    CmdPrintCapture prints;

    ConsoleSet(readOnly, "3");
    EXPECT_TRUE(prints.Saw("dvartest_ro is read only.\n"));
    EXPECT_EQ(Dvar_GetInt(readOnly), 1);
    prints.Clear();
    // The dvar already holds 1, so this is no change and must not be reported as a refused one.
    ConsoleSet(readOnly, "1");
    EXPECT_FALSE(prints.Saw("read only"));
    // Scripts are held back like the console. The plain Dvar_SetInt below counts as engine code
    // and gets through, which is why the value then becomes 4.
    Dvar_SetIntFromSource(readOnly, 4, DVAR_SOURCE_SCRIPT);
    EXPECT_EQ(Dvar_GetInt(readOnly), 1);
    Dvar_SetInt(readOnly, 4);
    EXPECT_EQ(Dvar_GetInt(readOnly), 4);
    // Back to the reset value is allowed even from the console.
    ConsoleSet(readOnly, "1");
    EXPECT_EQ(Dvar_GetInt(readOnly), 1);

    ConsoleSet(writeProtected, "3");
    EXPECT_TRUE(prints.Saw("dvartest_wp is write protected.\n"));
    EXPECT_EQ(Dvar_GetInt(writeProtected), 1);

    // Switched off explicitly, since sv_cheats may already have been on when the test began.
    Dvar_SetBool(cheats, false);
    ConsoleSet(cheat, "3");
    EXPECT_TRUE(prints.Saw("dvartest_cheat is cheat protected.\n"));
    EXPECT_EQ(Dvar_GetInt(cheat), 1);
    // The cheat flag limits outside sources only: code may set the value with cheats off, and the
    // console may once cheats are on.
    Dvar_SetInt(cheat, 3);
    EXPECT_EQ(Dvar_GetInt(cheat), 3);
    Dvar_SetBool(cheats, true);
    ConsoleSet(cheat, "6");
    EXPECT_EQ(Dvar_GetInt(cheat), 6);
    // Has to come before the registration below: the forced reset from 6 to 1 depends on cheats
    // being off at that moment.
    Dvar_SetBool(cheats, false);
    // Registering again with cheats off forces the reset value.
    Dvar_RegisterInt("dvartest_cheat", 1, 0, 10, DVAR_CHEAT, "test");
    EXPECT_EQ(Dvar_GetInt(cheat), 1);
    Dvar_SetBool(cheats, cheatsBefore);
}

TEST_F(DvarFixture, EnumFromText)
{
    // The default is index 2, which no accepted text below selects, so a value of 2 later on shows
    // that the reset value was set.
    const dvar_t *dvar = Dvar_RegisterEnum("dvartest_enum", const_cast<const char **>(kEnumValues), 2, 0, "test");
    CmdPrintCapture prints;
    ConsoleSet(dvar, "1");
    EXPECT_EQ(Dvar_GetInt(dvar), 1);
    EXPECT_STREQ(Dvar_GetString(dvar), "xray");
    ConsoleSet(dvar, "ALPHA");
    EXPECT_EQ(Dvar_GetInt(dvar), 0);
    // "3" is an index; "3d" is the name; a digit text out of range matches a name prefix.
    ConsoleSet(dvar, "3");
    EXPECT_EQ(Dvar_GetInt(dvar), 3);
    ConsoleSet(dvar, "0");
    // The value was moved to 0 just before, so the 3 can only come from matching the name "3d",
    // here in another case.
    ConsoleSet(dvar, "3D");
    EXPECT_EQ(Dvar_GetInt(dvar), 3);
    // An unknown text is refused: the listing is printed and the reset value set.
    ConsoleSet(dvar, "x");
    // The prefix match does not extend to this text: "x" begins "xray" and is still refused.
    EXPECT_TRUE(prints.Saw("'x' is not a valid value for dvar 'dvartest_enum'\n"));
    EXPECT_TRUE(prints.Saw("Domain is one of the following:\n   0: alpha\n   1: xray"));
    EXPECT_EQ(Dvar_GetInt(dvar), 2);
    // 99 is beyond the last index and no name begins with it, so it too ends at the reset value.
    ConsoleSet(dvar, "99");
    EXPECT_EQ(Dvar_GetInt(dvar), 2);
    // This conversion is stricter than setting by text: the whole text must be a number within
    // range. "1a" has a letter behind it and 7 is past the four values, so both give an empty
    // text.
    EXPECT_STREQ(Dvar_IndexStringToEnumString(dvar, "1"), "xray");
    EXPECT_STREQ(Dvar_IndexStringToEnumString(dvar, "1a"), "");
    EXPECT_STREQ(Dvar_IndexStringToEnumString(dvar, "7"), "");

    DvarLimits domain = Dvar_GetDomain(dvar);
    // An empty text selects index 0 and is not treated as invalid, whereas a negative number is.
    EXPECT_EQ(Dvar_StringToEnum(&domain, ""), 0);
    EXPECT_EQ(Dvar_StringToEnum(&domain, "-1"), DVAR_INVALID_ENUM_INDEX);
}

TEST_F(DvarFixture, ColorsAndVectorsFromText)
{
    const dvar_t *color = Dvar_RegisterColor("dvartest_color", 1.0f, 0.5f, 0.0f, 1.0f, 0, "test");
    uint8_t bytes[4];
    // Components from 0 to 1 are scaled to 255 and rounded: 0.5 gives 127.5 and so 128.
    Dvar_GetColorBytes(color, bytes);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 128);
    EXPECT_EQ(bytes[3], 255);
    // Three numbers: the missing alpha is 0.
    Dvar_SetFromString(color, "0 1 0.5");
    Dvar_GetColorBytes(color, bytes);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 255);
    EXPECT_EQ(bytes[2], 128);
    EXPECT_EQ(bytes[3], 0);
    // Colour components out of range are clamped one by one: 2 becomes 1 and -1 becomes 0. The
    // vector further down is refused instead.
    Dvar_SetFromString(color, "2 -1 0 1");
    Dvar_GetColorBytes(color, bytes);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_STREQ(Dvar_DisplayableValue(color), "1 0 0 1");

    const dvar_t *vec = Dvar_RegisterVec3("dvartest_vec3", 1, 2, 3, -10, 10, 0, "test");
    // Brackets and commas around the components are accepted as well as plain spaces.
    Dvar_SetFromString(vec, "( 4, 5, 6 )");
    float v[3];
    Dvar_GetVec3(vec, v);
    EXPECT_EQ(v[0], 4.0f);
    EXPECT_EQ(v[2], 6.0f);
    // Components missing from the text become 0; they keep neither their old values nor the
    // defaults 2 and 3.
    Dvar_SetFromString(vec, "7");
    Dvar_GetVec3(vec, v);
    EXPECT_EQ(v[0], 7.0f);
    EXPECT_EQ(v[1], 0.0f);
    CmdPrintCapture prints;
    // One component beyond the limit of 10 refuses the whole vector. The old 7 0 0 stays, unlike a
    // refused enum text, which sets the reset value.
    Dvar_SetFromString(vec, "1 2 30");
    EXPECT_TRUE(prints.Saw("'1 2 30' is not a valid value for dvar 'dvartest_vec3'\n"));
    EXPECT_TRUE(prints.Saw("Domain is any 3D vector with components from -10 to 10"));
    Dvar_GetVec3(vec, v);
    EXPECT_EQ(v[0], 7.0f);
    EXPECT_STREQ(Dvar_DisplayableValue(vec), "7 0 0");
}

// A number text the dvar's type cannot hold whole is refused with the domain and changes
// nothing, rather than being read as the number its first characters make.
TEST_F(DvarFixture, NumberTextsThatAreNoValueOfTheTypeAreRefusedWhole)
{
    const dvar_t *fps = Dvar_RegisterInt("dvartest_fps", 60, 0, 1000, 0, "test");
    const dvar_t *big = Dvar_RegisterInt64("dvartest_big", 5, INT64_MIN, INT64_MAX, 0, "test");
    const dvar_t *scale = Dvar_RegisterFloat("dvartest_scale", 1.0f, 0.001f, 10.0f, 0, "test");
    // The texts fail for different reasons: not written as an integer ("1e30", "2.5"), followed by
    // letters ("12abc", "2x"), empty, too large for 32 bits, for 64 bits or for a float ("1e39"),
    // or not a number at all. Reading only the leading characters would have turned "12abc" into
    // 12 and "1e30" into 1.
    const struct {
        const dvar_t *dvar;
        const char *text;
        const char *domain;
    } refused[] = {
        {fps, "1e30", "Domain is any integer from 0 to 1000"},
        {fps, "12abc", "Domain is any integer from 0 to 1000"},
        {fps, "2.5", "Domain is any integer from 0 to 1000"},
        {fps, "99999999999", "Domain is any integer from 0 to 1000"},
        {fps, "", "Domain is any integer from 0 to 1000"},
        {big, "99999999999999999999", "Domain is any integer"},
        {scale, "1e39", "Domain is any number from 0.001 to 10"},
        {scale, "2x", "Domain is any number from 0.001 to 10"},
        {scale, "nan", "Domain is any number from 0.001 to 10"},
    };
    for (const auto &c : refused) {
        // Held in a std::string, so the text is a copy that the later call for the same dvar
        // cannot change.
        const std::string before = Dvar_DisplayableValue(c.dvar);
        // A new capture for each row, so a message from one row cannot satisfy the next.
        CmdPrintCapture prints;
        ConsoleSet(c.dvar, c.text);
        EXPECT_TRUE(prints.Saw(std::string("'") + c.text + "' is not a valid value for dvar '" + Dvar_GetName(c.dvar) +
                               "'\n"))
            << c.text << prints.Text();
        EXPECT_TRUE(prints.Saw(c.domain)) << c.text;
        EXPECT_EQ(before, Dvar_DisplayableValue(c.dvar)) << c.text;
    }
    // Blanks on either side of a number are allowed.
    ConsoleSet(fps, " 250 ");
    EXPECT_EQ(250, Dvar_GetInt(fps));
    // Words after the number (a switch behind "+set" on the command line) are no part of it.
    ConsoleSet(fps, "125 autodump");
    EXPECT_EQ(125, Dvar_GetInt(fps));
    ConsoleSet(fps, "-0");
    EXPECT_EQ(0, Dvar_GetInt(fps));
    // An exponent is fine for a float as long as the result fits: 2.5e-1 is 0.25.
    ConsoleSet(scale, "2.5e-1");
    EXPECT_EQ(0.25f, Dvar_GetFloat(scale));

    // Set before its registration: a text that is no integer gives the default, with the refusal.
    Dvar_SetFromStringByName("dvartest_late", "1e30");
    // The capture can start after the text was set, because an external string accepts anything;
    // the refusal is printed when the registration below tries to read it as an integer.
    CmdPrintCapture prints;
    const dvar_t *late = Dvar_RegisterInt("dvartest_late", 60, 0, 1000, 0, "test");
    EXPECT_EQ(60, Dvar_GetInt(late));
    EXPECT_TRUE(prints.Saw("'1e30' is not a valid value for dvar 'dvartest_late'\n")) << prints.Text();
}

TEST_F(DvarFixture, TextForms)
{
    const dvar_t *i64 = Dvar_RegisterInt64("dvartest_i64", 5, INT64_MIN, INT64_MAX, 0, "test");
    // Needs more than 32 bits, so a conversion that went through int would change it.
    Dvar_SetFromString(i64, "-9000000000");
    EXPECT_EQ(Dvar_GetInt64(i64), -9000000000LL);
    EXPECT_STREQ(Dvar_DisplayableValue(i64), "-9000000000");
    const dvar_t *f = Dvar_RegisterFloat("dvartest_float", 0.25f, -FLT_MAX, FLT_MAX, 0, "test");
    EXPECT_STREQ(Dvar_DisplayableValue(f), "0.25");
    const dvar_t *b = Dvar_RegisterBool("dvartest_bool", false, 0, "test");
    // Any number other than zero counts as true, and the value is then shown as 1, not as the text
    // given.
    Dvar_SetFromString(b, "12");
    EXPECT_TRUE(Dvar_GetBool(b));
    EXPECT_STREQ(Dvar_DisplayableValue(b), "1");

    // One expected text for a type and its limits. The type decides which member of the limits is
    // read, so a row has to fill in the matching one.
    struct DomainCase {
        dvarType_t type;
        DvarLimits domain;
        const char *text;
    };
    // A limit at the far end of its type counts as no limit and is left out of the text. With both
    // ends open only "any number" remains; with one end open the text says "or smaller" or "or
    // bigger".
    DvarLimits anyFloat{};
    anyFloat.value = {-FLT_MAX, FLT_MAX};
    DvarLimits below{};
    below.value = {-FLT_MAX, 2.5f};
    DvarLimits above{};
    above.integer = {3, INT_MAX};
    DvarLimits range{};
    range.integer = {-1, 4};
    DvarLimits anyInt64{};
    anyInt64.integer64 = {INT64_MIN, INT64_MAX};
    DvarLimits vec{};
    vec.vector = {-FLT_MAX, FLT_MAX};
    const DomainCase cases[] = {
        {DVAR_TYPE_BOOL, {}, "Domain is 0 or 1"},
        {DVAR_TYPE_STRING, {}, "Domain is any text"},
        {DVAR_TYPE_COLOR, {}, "Domain is any 4-component color, in RGBA format"},
        {DVAR_TYPE_FLOAT, anyFloat, "Domain is any number"},
        {DVAR_TYPE_FLOAT, below, "Domain is any number 2.5 or smaller"},
        {DVAR_TYPE_INT, above, "Domain is any integer 3 or bigger"},
        {DVAR_TYPE_INT, range, "Domain is any integer from -1 to 4"},
        {DVAR_TYPE_INT64, anyInt64, "Domain is any integer"},
        {DVAR_TYPE_FLOAT_2, vec, "Domain is any 2D vector"},
        {DVAR_TYPE_LINEAR_COLOR_RGB, vec, "Domain is any 3D vector"},
    };
    for (const DomainCase &c : cases) {
        char text[256];
        EXPECT_STREQ(Dvar_DomainToString(c.type, c.domain, text, sizeof(text)), c.text);
    }
    // An enumeration listing stops when the buffer is full.
    DvarLimits enumDomain{};
    // The count covers the four names without the null entry at the end.
    enumDomain.enumeration = {4, const_cast<const char **>(kEnumValues)};
    // Heading and first entry take 31 + 12 = 43 characters and fit into 48 bytes with the
    // terminator. The second entry would need 11 more, so only one line may be counted.
    char small[48];
    // Starts at a value the call cannot leave behind unnoticed: 1 is expected, so the count must
    // really be written.
    int lines = -1;
    Dvar_DomainToStringLines(DVAR_TYPE_ENUM, enumDomain, small, sizeof(small), &lines);
    EXPECT_EQ(std::strlen(small) < sizeof(small), true);
    EXPECT_EQ(lines, 1);
}

TEST_F(DvarFixture, StringValuesShareOneCopy)
{
    const dvar_t *dvar = Dvar_RegisterString("dvartest_str", "default", 0, "test");
    // The pointers are compared, not the texts: equal values of one dvar are to use the same
    // stored string.
    EXPECT_EQ(dvar->current.string, dvar->reset.string);
    Dvar_SetString(dvar, "other");
    EXPECT_STREQ(Dvar_GetString(dvar), "other");
    EXPECT_STREQ(Dvar_GetResetString(dvar), "default");
    // An immediate change moves the latched value along with the current one, so nothing is left
    // waiting.
    EXPECT_EQ(dvar->current.string, dvar->latched.string);
    // A local buffer with the same text as the default. The dvar must find the copy it already
    // holds as reset value and must not keep a pointer to the buffer, which is gone when the test
    // ends.
    char text[16] = "default";
    Dvar_SetString(dvar, text);
    EXPECT_EQ(dvar->current.string, dvar->reset.string);
    EXPECT_NE(dvar->current.string, text);
    // Setting from a value's own text keeps it valid.
    Dvar_SetString(dvar, "third");
    // The new value here is the dvar's own reset text, so it must not be freed when "third" is
    // replaced.
    Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
    EXPECT_STREQ(Dvar_GetString(dvar), "default");
    // With a null handle the name is used, and a dvar is created if there is none.
    Dvar_SetStringOrCreate(nullptr, "dvartest_created", "made");
    EXPECT_STREQ(Dvar_GetString(Dvar_FindByName("dvartest_created")), "made");
}

TEST_F(DvarFixture, ModifiedFlagsAndCallbacks)
{
    const dvar_t *a = Dvar_RegisterInt("dvartest_cb_a", 0, 0, 100, DVAR_SERVERINFO, "test");
    const dvar_t *b = Dvar_RegisterInt("dvartest_cb_b", 0, 0, 100, 0, "test");
    // Static, because the callbacks are lambdas without captures and can reach only static data.
    // It is cleared as it outlives the test body.
    static std::vector<const dvar_t *> calls;
    calls.clear();
    CmdPrintCapture prints;
    Dvar_RegisterModifiedCallback(a, [](const dvar_t *d) { calls.push_back(d); });
    Dvar_RegisterModifiedCallback(b, [](const dvar_t *d) { calls.push_back(d); });
    // A second callback for the same dvar replaces the first and prints a notice.
    Dvar_RegisterModifiedCallback(b, [](const dvar_t *d) { calls.push_back(d); });
    EXPECT_TRUE(prints.Saw("Updating callback for dvar dvartest_cb_b, check if this is really necessary\n"));
    EXPECT_TRUE(Dvar_GetFlags(a) & DVAR_HAS_CALLBACK);

    // Cleared first, so the server info bit can come only from the changes below; of the two
    // dvars, a alone carries that flag.
    g_dvar_modifiedFlags = 0;
    Dvar_SetInt(a, 5);
    Dvar_SetInt(b, 5);
    EXPECT_TRUE(g_dvar_modifiedFlags & DVAR_SERVERINFO);
    EXPECT_TRUE(Dvar_GetModified(a));
    Dvar_ClearModified(a);
    EXPECT_FALSE(Dvar_GetModified(a));
    // Same value again: nothing changes, nothing is pending.
    Dvar_DoModifiedCallbacks();
    Dvar_SetInt(a, 5);
    EXPECT_FALSE(Dvar_GetModified(a));

    // The time budget may already be registered by the engine; its old value is put back later,
    // since other tests share it.
    const dvar_t *budget = Dvar_FindByName("dvar_maxCallbackTimeMS");
    if (!budget)
        budget = Dvar_RegisterInt("dvar_maxCallbackTimeMS", 10, 0, INT_MAX, 0, "test");
    const int oldBudget = Dvar_GetInt(budget);
    // The earlier changes have been delivered by now, so this pass must call nothing.
    calls.clear();
    Dvar_DoModifiedCallbacks();
    EXPECT_TRUE(calls.empty());
    Dvar_SetInt(a, 6);
    Dvar_SetInt(b, 6);
    // With a budget of 0 and a clock that stands still at 0, the first pass runs out of time at
    // once and says so. Whatever it leaves over must stay pending until the pass with a budget of
    // 10.
    Dvar_SetInt(budget, 0);
    static int now;
    Sys_SetTestClock([] { return now; });
    prints.Clear();
    Dvar_DoModifiedCallbacks();
    EXPECT_TRUE(prints.Saw("Earlying out of Dvar_DoModifiedCallbacks - out of time after 0ms\n"));
    Dvar_SetInt(budget, 10);
    Dvar_DoModifiedCallbacks();
    // Ends the use of the fixed clock before other tests run.
    Sys_SetTestClock(nullptr);
    Dvar_SetInt(budget, oldBudget);
    ASSERT_GE(calls.size(), 2u);
    // The last callback is for b, so the dvar that was left over has been delivered too, after a.
    EXPECT_EQ(calls[calls.size() - 1], b);
}

TEST_F(DvarFixture, AddFlagsRefusesProtections)
{
    const dvar_t *dvar = Dvar_RegisterInt("dvartest_flags", 0, 0, 1, 0, "test");
    // Counts the failed checks, so each refused call below can be told from an accepted one.
    CmdAssertCapture asserts;
    // Read-only protection cannot be added after registration: the check fails and the flag is not
    // set.
    Dvar_AddFlags(dvar, DVAR_READ_ONLY);
    EXPECT_EQ(asserts.Count(), 1);
    EXPECT_FALSE(Dvar_GetFlags(dvar) & DVAR_READ_ONLY);
    Dvar_AddFlags(dvar, DVAR_CONFIG);
    EXPECT_EQ(asserts.Count(), 2);
    // DVAR_CONFIG is accepted only while a configuration block is open, so the same kind of call
    // that failed above now passes and the count stays at 2. The block is closed again straight
    // after, as the next checks need it closed.
    Dvar_SetConfigBlockOpen(true);
    Dvar_AddFlags(dvar, DVAR_CONFIG | DVAR_ARCHIVE);
    Dvar_SetConfigBlockOpen(false);
    EXPECT_EQ(asserts.Count(), 2);
    EXPECT_EQ(Dvar_GetFlags(dvar) & (DVAR_CONFIG | DVAR_ARCHIVE), DVAR_CONFIG | DVAR_ARCHIVE);
    CmdPrintCapture prints;
    EXPECT_FALSE(Dvar_CanSetConfigDvar(dvar));
    // Outside the block this is only a warning; the value still changes to 1.
    Dvar_SetInt(dvar, 1);
    EXPECT_TRUE(prints.Saw("Setting config Dvar dvartest_flags outside of config block"));
    EXPECT_EQ(Dvar_GetInt(dvar), 1);
}

TEST_F(DvarFixture, SetCommandMarksConfigValues)
{
    const dvar_t *dvar = Dvar_RegisterInt("dvartest_marked", 1, 0, 10, 0, "test");
    // While marking is on, a set command moves the reset value along with the current one and adds
    // DVAR_SET_BY_CONFIG. It is a global switch, so it has to be turned off again before anything
    // else sets a dvar.
    Dvar_SetCommandMarking(true);
    Dvar_SetCommand("dvartest_marked", "4");
    Dvar_SetCommand("dvartest_marked_new", "x");
    Dvar_SetCommandMarking(false);
    EXPECT_EQ(Dvar_GetInt(dvar), 4);
    EXPECT_EQ(Dvar_GetResetInt(dvar), 4);
    EXPECT_TRUE(Dvar_GetFlags(dvar) & DVAR_SET_BY_CONFIG);
    // A different default on re-registration is then allowed.
    CmdAssertCapture asserts;
    Dvar_RegisterInt("dvartest_marked", 2, 0, 10, 0, "test");
    EXPECT_EQ(asserts.Count(), 0);
}

TEST_F(DvarFixture, ResetsByFlag)
{
    const dvar_t *a = Dvar_RegisterInt("dvartest_reset_a", 1, 0, 10, DVAR_SERVER_RESET, "test");
    const dvar_t *b = Dvar_RegisterInt("dvartest_reset_b", 1, 0, 10, 0, "test");
    // Both values are moved off their defaults, so the reset shows on the flagged dvar while the
    // other keeps its 5.
    Dvar_SetInt(a, 5);
    Dvar_SetInt(b, 5);
    Dvar_ResetDvarsWithFlags(DVAR_SERVER_RESET, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(Dvar_GetInt(a), 1);
    EXPECT_EQ(Dvar_GetInt(b), 5);
}

TEST_F(DvarFixture, IterationIsInNameOrder)
{
    // Registered in the reverse of the expected order, so the sorted result cannot come from the
    // order of registration.
    Dvar_RegisterBool("dvartest_order_b", false, 0, "test");
    Dvar_RegisterBool("DVARTEST_ORDER_A", false, 0, "test");
    static std::vector<std::string> names;
    names.clear();
    Dvar_ForEachName([](const char *name) {
        // Names are handed over in the case they were registered with, so both spellings of the
        // 14-character prefix are tested; dvars of other tests are skipped.
        if (std::strncmp(name, "dvartest_order", 14) == 0 || std::strncmp(name, "DVARTEST_ORDER", 14) == 0)
            names.push_back(name);
    });
    // Stops the test on a wrong count, because the lines below index into the list.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "DVARTEST_ORDER_A");
    EXPECT_EQ(names[1], "dvartest_order_b");
}

TEST_F(DvarFixture, DeferredChangesOnlyLatch)
{
    const dvar_t *dvar = Dvar_RegisterInt("dvartest_deferred", 1, 0, 10, DVAR_DEFERRED_LATCH, "test");
    // The flag and the source work together: only a deferred change to a dvar with
    // DVAR_DEFERRED_LATCH waits, here with 4 latched and 1 current.
    Dvar_SetIntFromSource(dvar, 4, DVAR_SOURCE_DEFERRED);
    EXPECT_EQ(Dvar_GetInt(dvar), 1);
    EXPECT_EQ(Dvar_GetLatchedInt(dvar), 4);
    // Nothing applies the waiting value by itself in this test; this call moves it to current.
    Dvar_MakeLatchedValueCurrent(dvar);
    EXPECT_EQ(Dvar_GetInt(dvar), 4);
    // Without the flag a deferred change takes effect at once.
    const dvar_t *plain = Dvar_RegisterInt("dvartest_deferred_plain", 1, 0, 10, 0, "test");
    Dvar_SetIntFromSource(plain, 4, DVAR_SOURCE_DEFERRED);
    EXPECT_EQ(Dvar_GetInt(plain), 4);
}

TEST_F(DvarFixture, ConsoleShowsLatchedValue)
{
    const dvar_t *dvar = Dvar_RegisterInt("dvartest_show", 1, 0, 10, DVAR_LATCHED, "test");
    // Leaves 3 waiting, so the printout has a latched value that differs from the current 1.
    Dvar_SetFromStringFromSource(dvar, "3", DVAR_SOURCE_EXTERNAL);
    CmdPrintCapture prints;
    // The name alone on a line prints the dvar and does not change it.
    Cmd_ExecuteLine(0, 0, nullptr, "dvartest_show", false);
    EXPECT_TRUE(prints.Saw("\"dvartest_show\" is: \"1^7\" default: \"1^7\"\n"));
    EXPECT_TRUE(prints.Saw("latched: \"3\"\n"));
    // Setting through the console joins the rest of the line.
    const dvar_t *text = Dvar_RegisterString("dvartest_show_text", "", 0, "test");
    // The words are joined with single spaces, so the double space in the line does not survive.
    Cmd_ExecuteLine(0, 0, nullptr, "dvartest_show_text several words  here", false);
    EXPECT_STREQ(Dvar_GetString(text), "several words here");
}
