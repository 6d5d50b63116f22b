// End to end on the run command's road: what the server writes as it starts its map and reloads it
// at the operator's "map" is true. The configuration files it runs from disk are not reported as
// missing assets (one found nowhere is), the profile's button layout runs once per map start, and
// the map's own assets coming back with its zone are no redundant copies.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <regex>
#include <set>
#include <string>

#include "support/e2e_wait.h"
#include "support/server_process.h"

namespace {

constexpr const char *kGameInit = "------- Game Initialization -------";
constexpr const char *kAbsentConfig = "vrn_absent_config";

// One run shared by the tests: the map's start, its reload and an exec of a file that exists
// nowhere, then the console log and the missing-asset log the server left.
class MapStartEndToEnd : public testing::Test {
protected:
    static void SetUpTestSuite() { s_run = new Run(RunServer()); }
    static void TearDownTestSuite()
    {
        delete s_run;
        s_run = nullptr;
    }

    struct Run {
        std::string failure;
        std::string console;
        std::string missing;
    };
    static const Run &Result() { return *s_run; }

private:
    static Run RunServer()
    {
        Run run;
        TempFolder folder("vrn_map_start_e2e");
        if (!CopyGameFiles(VRN_GAME_DIR, folder.Path()))
            return {"cannot copy the game folder", "", ""};
        ServerProcess server(VRN_SERVER_EXE, QuietRunScriptArguments(), folder.Path(), true);
        if (!server.WaitFor(kGameInit, E2E_STARTUP_TIMEOUT_MS))
            return {"no game start\n" + server.Output(), "", ""};
        const size_t first = server.Output().find(kGameInit) + 1;
        const std::string absent = std::string("couldn't exec ") + kAbsentConfig;
        if (!server.Type("map mp_room") || !server.WaitFor(kGameInit, E2E_STARTUP_TIMEOUT_MS, first) ||
            !server.Type(std::string("exec ") + kAbsentConfig) || !server.WaitFor(absent, E2E_STEP_TIMEOUT_MS) ||
            !server.Type("quit") || !server.WaitForExit(E2E_STEP_TIMEOUT_MS))
            return {"no reload, exec or quit\n" + server.Output(), "", ""};
        if (!WIFEXITED(server.Status()) || WEXITSTATUS(server.Status()) != 0)
            return {"the server did not quit cleanly\n" + server.Output(), "", ""};
        const std::string home = folder.Path() + "/identities/local/main/";
        run.console = ReadWholeFile(home + "console_mp.log");
        run.missing = ReadWholeFile(home + "missingasset.csv");
        if (CountOf(run.console, kGameInit) != 2)
            run.failure = "not two game starts in the console log\n" + run.console;
        return run;
    }

    static Run *s_run;
};

MapStartEndToEnd::Run *MapStartEndToEnd::s_run = nullptr;

TEST_F(MapStartEndToEnd, ConfigurationFilesRunFromDiskAreNoMissingAssets)
{
    const Run &run = Result();
    ASSERT_EQ("", run.failure);
    std::set<std::string> fromDisk;
    static const std::regex exec("execing (\\S+) from disk\n");
    for (std::sregex_iterator it(run.console.begin(), run.console.end(), exec), end; it != end; ++it)
        fromDisk.insert((*it)[1]);
    // default_dedicated.cfg, autoexec_dev_mp.cfg, the profile's layouts and loadouts...
    EXPECT_GE(fromDisk.size(), 5u) << run.console;
    for (const std::string &name : fromDisk)
        EXPECT_EQ(std::string::npos, run.missing.find("rawfile," + name + "\n")) << name << "\n" << run.missing;
    // The one found neither in the fast files nor on disk is missing.
    EXPECT_NE(std::string::npos, run.missing.find(std::string("rawfile,") + kAbsentConfig + ".cfg\n")) << run.missing;
}

TEST_F(MapStartEndToEnd, TheProfilesButtonLayoutRunsOncePerMapStart)
{
    const Run &run = Result();
    ASSERT_EQ("", run.failure);
    EXPECT_EQ(2, CountOf(run.console, "execing buttons_default.cfg from disk\n")) << run.console;
    EXPECT_EQ(2, CountOf(run.console, "execing thumbstick_default.cfg from disk\n")) << run.console;
}

TEST_F(MapStartEndToEnd, AReloadedMapZoneBringsNoRedundantAsset)
{
    const Run &run = Result();
    ASSERT_EQ("", run.failure);
    // The reload left stand-ins for the map's assets in use, which its zone then filled again.
    EXPECT_NE(std::string::npos,
              run.console.find("Unloading assets from fastfile 'mp_room' and creating default assets stubs\n"))
        << run.console;
    EXPECT_EQ(2, CountOf(run.console, "Loaded fastfile 'mp_room'")) << run.console;
    EXPECT_EQ(std::string::npos, run.console.find("Redundant asset")) << run.console;
}

} // namespace
