// End to end on the run command's road: what the server writes as it starts its map and reloads it
// at the operator's "map" is true. The configuration files it runs from disk are not reported as
// missing assets (one found nowhere is), the profile's button layout runs once per map start, and
// the map's own assets coming back with its zone are no redundant copies; the pure-server lists of
// the loaded fast files are set for the clients.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <iterator>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <vector>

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
        // The values of sv_referencedFFNames and sv_referencedFFCheckSums after the reload.
        std::string ffNames;
        std::string ffSums;
    };
    static const Run &Result() { return *s_run; }

private:
    static Run Failed(const std::string &why)
    {
        Run run;
        run.failure = why;
        return run;
    }

    static Run RunServer()
    {
        Run run;
        TempFolder folder("vrn_map_start_e2e");
        if (!CopyGameFiles(VRN_GAME_DIR, folder.Path()))
            return Failed("cannot copy the game folder");
        ServerProcess server(VRN_SERVER_EXE, QuietRunScriptArguments(), folder.Path(), true);
        if (!server.WaitFor(kGameInit, E2E_STARTUP_TIMEOUT_MS))
            return Failed("no game start\n" + server.Output());
        const size_t first = server.Output().find(kGameInit) + 1;
        const std::string absent = std::string("couldn't exec ") + kAbsentConfig;
        if (!server.Type("map mp_room") || !server.WaitFor(kGameInit, E2E_STARTUP_TIMEOUT_MS, first) ||
            !server.Type(std::string("exec ") + kAbsentConfig) || !server.WaitFor(absent, E2E_STEP_TIMEOUT_MS))
            return Failed("no reload or exec\n" + server.Output());
        run.ffNames = DvarValue(server, "sv_referencedFFNames");
        run.ffSums = DvarValue(server, "sv_referencedFFCheckSums");
        if (!server.Type("quit") || !server.WaitForExit(E2E_STEP_TIMEOUT_MS))
            return Failed("no quit\n" + server.Output());
        if (!WIFEXITED(server.Status()) || WEXITSTATUS(server.Status()) != 0)
            return Failed("the server did not quit cleanly\n" + server.Output());
        const std::string home = folder.Path() + "/identities/local/main/";
        run.console = ReadWholeFile(home + "console_mp.log");
        run.missing = ReadWholeFile(home + "missingasset.csv");
        if (CountOf(run.console, kGameInit) != 2)
            run.failure = "not two game starts in the console log\n" + run.console;
        return run;
    }

    // The value the console shows for the dvar, "<none>" when it answers nothing.
    static std::string DvarValue(ServerProcess &server, const char *name)
    {
        const std::string answer = std::string("\"") + name + "\" is: \"";
        const size_t from = server.Output().size();
        if (!server.Type(name) || !server.WaitFor(answer, E2E_STEP_TIMEOUT_MS, from))
            return "<none>";
        const size_t start = server.Output().find(answer, from) + answer.size();
        const size_t end = server.Output().find("^7\"", start);
        return end == std::string::npos ? "<none>" : server.Output().substr(start, end - start);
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

// The pure-server lists clients read from the system info: the loaded fast files by name, with
// their sizes in the same order.
TEST_F(MapStartEndToEnd, TheReferencedFastFileListsNameTheLoadedZonesWithTheirSizes)
{
    const Run &run = Result();
    ASSERT_EQ("", run.failure);
    std::istringstream names(run.ffNames);
    std::istringstream sums(run.ffSums);
    std::vector<std::string> nameList{std::istream_iterator<std::string>(names), {}};
    std::vector<std::string> sumList{std::istream_iterator<std::string>(sums), {}};
    EXPECT_NE(nameList.end(), std::find(nameList.begin(), nameList.end(), "mp_room")) << run.ffNames;
    EXPECT_EQ(nameList.size(), sumList.size()) << run.ffNames << " / " << run.ffSums;
    for (const std::string &sum : sumList)
        EXPECT_GT(std::stoll(sum), 0) << run.ffSums;
}

} // namespace
