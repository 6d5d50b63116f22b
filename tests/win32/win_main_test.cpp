// The switches the process entry reads from the command line before the engine starts.
#include <gtest/gtest.h>

#include "clientscript/scr_stringlist.h"
#include "support/engine_test_env.h"
#include "qcommon/dvar.h"
#include "win32/win_main.h"
#include "win32/win_minidump.h"

TEST(WinMainSwitches, CrashDumpModeFollowsTheDumpSwitches)
{
    struct Case {
        const char *commandLine;
        SysCrashHandler handler;
        bool askUser;
    };
    // Either autodump or minidump wins over a nodump beside it, and case does not matter. Only
    // autodump and a lone nodump turn the question to the user off.
    const Case cases[] = {
        {"", SYS_CRASH_HANDLER_MINIDUMP, true},
        {"AutoDump +set a 1", SYS_CRASH_HANDLER_MINIDUMP, false},
        {"autodump nodump", SYS_CRASH_HANDLER_MINIDUMP, false},
        {"minidump nodump", SYS_CRASH_HANDLER_MINIDUMP, true},
        {"NODUMP", SYS_CRASH_HANDLER_REPORTING_FILTER, false},
    };
    // The choice only: installing the handler would take the test process's fatal signals.
    for (const Case &c : cases) {
        // Starts at the opposite of the expected value, so a call that leaves askUser unwritten
        // fails.
        bool askUser = !c.askUser;
        EXPECT_EQ(c.handler, Sys_ChooseCrashHandler(c.commandLine, &askUser)) << c.commandLine;
        EXPECT_EQ(c.askUser, askUser) << c.commandLine;
    }
}

TEST(WinMainSwitches, ZombiesAndSoundSwitchesIgnoreCase)
{
    // The test binary's own name is not "q7zm".
    EXPECT_FALSE(Sys_IsZombiesExecutable("license:KEY +set zm 1"));
    // Only the word "+zm" counts, in either case; a dvar named zm, as in the line before, does
    // not.
    EXPECT_TRUE(Sys_IsZombiesExecutable("license:KEY +zm"));
    EXPECT_TRUE(Sys_IsZombiesExecutable("+ZM +set a 1"));
    EXPECT_FALSE(Sys_ComputeNoSound("+set a 1"));
    EXPECT_TRUE(Sys_ComputeNoSound("NoSnd +set a 1"));
}

TEST(WinMainSwitches, LiveEnvTakesOnlyZeroToTwo)
{
    CmdTest_Init();
    // The string list lasts as long as the process, so it is set up only if nothing has done so
    // yet.
    if (!gScrStringGlob.inited)
        SL_Init();
    struct Case {
        const char *commandLine;
        const char *expected; // null: the dvar keeps its value
    };
    // The value is judged by how it begins but stored whole: "1tail" passes and is kept as
    // "1tail", while "-1" and "3" are refused.
    const Case cases[] = {
        {"live_env 3", nullptr},
        {"live_env -1", nullptr},
        {"live_env", nullptr},
        {"+set live_env", nullptr},
        {"LIVE_ENV    2 +set a 1", "2"},
        {"live_env 0", "0"},
        {"x live_env 1tail", "1tail"},
    };
    for (const Case &c : cases) {
        // The dvar may not exist until a case sets it. Once it does, each case starts from a text
        // that no switch gives.
        if (const dvar_t *dvar = Dvar_FindByName("live_env"))
            Dvar_SetString(dvar, "unchanged");
        Sys_ApplyLiveEnvArgument(c.commandLine);
        const dvar_t *dvar = Dvar_FindByName("live_env");
        if (c.expected) {
            ASSERT_NE(nullptr, dvar) << c.commandLine;
            EXPECT_STREQ(c.expected, Dvar_GetValueString(dvar)) << c.commandLine;
        } else if (dvar) {
            // After a refused switch a missing dvar is fine too; only an existing one must have
            // kept its text.
            EXPECT_STREQ("unchanged", Dvar_GetValueString(dvar)) << c.commandLine;
        }
    }
}
