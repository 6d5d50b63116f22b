/*
 * Checks what Com_InitDvars registers, and how the session mode, the client platform and values
 * set beforehand change it. The cases run in a child process over an emptied dvar store, prepare
 * their state there, and then register and compare. Results are gathered in one bool that becomes
 * the child's exit code, while the label of a failed check goes to stderr.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "qcommon/cmd.h"
#include "support/engine_test_env.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "win32/win_identity.h"

namespace {

// Each case runs in a child over a fresh dvar store: the common dvars carry defaults that other
// tests of the process register with their own.
template <class Fn> void InFreshStore(Fn &&fn)
{
    // The parent learns nothing from the child but its exit code and stderr, so a case reports
    // through its return value: true gives 0, false gives 1. std::_Exit ends the child without
    // running static destructors or exit handlers.
    EXPECT_EXIT(
        {
            CmdTest_Init();
            Dvar_Shutdown();
            Dvar_Init();
            std::_Exit(fn() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Returns ok unchanged. Since &= does not short-circuit, the checks after a failed one still run,
// and one run names all the failures.
bool Check(bool ok, const char *what)
{
    if (!ok)
        std::fprintf(stderr, "failed: %s\n", what);
    return ok;
}

// A missing dvar gives -12345, which no case expects, so the comparison fails instead of reading
// through a null pointer.
int IntOf(const char *name)
{
    const dvar_t *dvar = Dvar_FindByName(name);
    return dvar ? Dvar_GetInt(dvar) : -12345;
}

} // namespace

TEST(ComDvars, DefaultsDomainsAndFlags)
{
    InFreshStore([] {
        Com_SessionMode_ResetModes();
        Com_InitDvars();
        bool ok = true;
        ok &= Check(IntOf("com_maxclients") == 18, "com_maxclients 18");
        // The flags are compared as a whole, so an extra bit fails as well as a missing one. The
        // ui_mapname check below tests a single bit.
        ok &= Check(Dvar_GetFlags(com_maxclients) == DVAR_SERVERINFO, "com_maxclients server info");
        ok &= Check(Dvar_GetDomainIntMax(com_maxclients) == 18, "com_maxclients domain");
        ok &= Check(IntOf("band_2players") == 64000 && IntOf("band_8players") == 256000, "band defaults");
        ok &= Check(Com_GetDedicatedBandwidth() == 2048000, "band_dedicated");
        ok &= Check(Dvar_GetFlags(com_timescale) == 0x11c0, "com_timescale flags");
        ok &= Check(Dvar_GetFlags(timescale) == 0x180, "timescale flags");
        // Development options are switched on right after registration.
        ok &= Check(Dvar_GetInt(developer) == 1 && Dvar_GetBool(developer_script), "developer switches");
        ok &= Check(IntOf("debug_show_viewpos") == 1, "debug_show_viewpos");
        ok &= Check(Dvar_FindByName("ui_zm_mapstartlocation") == nullptr, "no zombies-only rows");
        ok &= Check(Dvar_FindByName("xenonGame") == nullptr, "no console platform rows on the PC");
        ok &= Check(Dvar_GetString(masterServerName)[0] == 0, "no built-in master server");
        ok &= Check(Dvar_GetFlags(Dvar_FindByName("ui_mapname")) & DVAR_EXTERNAL, "ui_mapname external");
        ok &= Check(Dvar_FindByName("missingCommandWillError") != nullptr, "last row");
        return ok;
    });
}

TEST(ComDvars, ZombiesModeHasItsOwnDefaults)
{
    InFreshStore([] {
        Com_SessionMode_ResetModes();
        // The mode has to be set before Com_InitDvars, which picks the defaults as it registers.
        // Two players then get 128000 instead of 64000, and com_maxclients is 8 instead of 18.
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
        Com_InitDvars();
        bool ok = true;
        ok &= Check(IntOf("com_maxclients") == 8, "com_maxclients 8");
        ok &= Check(IntOf("band_2players") == 128000, "band_2players");
        ok &= Check(IntOf("band_4players") == 256000 && IntOf("band_6players") == 384000 &&
                        IntOf("band_8players") == 512000,
                    "zombies bandwidths");
        ok &= Check(IntOf("band_12players") == 384000, "band_12players shared");
        ok &= Check(Dvar_FindByName("ui_zm_mapstartlocation") != nullptr, "zombies start location");
        ok &= Check(Dvar_GetBool(Dvar_FindByName("tu6_startMovieEarly")), "tu6_startMovieEarly");
        return ok;
    });
}

TEST(ComDvars, LogfileCannotStartOffAndASecondPassKeepsValues)
{
    InFreshStore([] {
        Com_SessionMode_ResetModes();
        // A command-line "set" line creates the dvar before the common layer registers it.
        Dvar_SetCommand("logfile", "0");
        Dvar_SetCommand("com_maxfps", "125");
        Com_InitDvars();
        bool ok = true;
        ok &= Check(Dvar_GetInt(logfile) == 1, "logfile forced to 1");
        ok &= Check(Dvar_GetInt(com_maxfps) == 125, "command-line value kept");
        Dvar_SetCommand("com_maxfps", "90");
        // The value 2 differs from the forced 1, so a second pass that forced the dvar again would
        // show.
        Dvar_SetCommand("logfile", "2");
        Com_InitDvars();
        ok &= Check(Dvar_GetInt(com_maxfps) == 90 && Dvar_GetInt(logfile) == 2, "second pass keeps values");
        return ok;
    });
}

TEST(ComDvars, APrintBeforeTheRegistrationOfASetLogfileEnds)
{
    InFreshStore([] {
        // The print reads "logfile", still the string of the "set" line: the cast warns once.
        Dvar_SetCommand("logfile", "0");
        // Coming back from this print is the whole test: the child exits with 0 only if the return
        // below is reached.
        Com_Printf(CON_CHANNEL_SYSTEM, "a print before the common dvars\n");
        return true;
    });
}

TEST(ComDvars, ConsolePlatformRowsFollowTheIdentity)
{
    InFreshStore([] {
        Com_SessionMode_ResetModes();
        // The platform is read during registration, so the global is changed just around
        // Com_InitDvars. The checks afterwards look only at which dvars exist.
        const int saved = sys_clientPlatform;
        sys_clientPlatform = 2;
        Com_InitDvars();
        sys_clientPlatform = saved;
        bool ok = true;
        ok &= Check(Dvar_FindByName("xenonGame") != nullptr, "xenonGame");
        ok &= Check(Dvar_FindByName("consoleGame") != nullptr, "consoleGame");
        ok &= Check(Dvar_FindByName("ps3Game") == nullptr && Dvar_FindByName("wiiuGame") == nullptr, "others");
        return ok;
    });
}
