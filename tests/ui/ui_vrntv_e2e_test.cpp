// End to end: the server of the run command reads the video browser's folder text that the
// online storage hands it at start-up; the game folder's own text reads without a message, a
// hostile one prints the folder reader's messages and the server runs on.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <string>

#include "support/e2e_wait.h"
#include "support/sample_map.h"
#include "support/server_process.h"

namespace {

std::string RunWithFolderText(const char *text)
{
    TempFolder folder("vrn_vrntv_e2e");
    EXPECT_FALSE(folder.Path().empty());
    EXPECT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    if (text)
        std::ofstream(folder.Path() + "/" + kSampleVrntvPath, std::ios::binary | std::ios::trunc) << text;
    ServerProcess server(VRN_SERVER_EXE, QuietRunScriptArguments(), folder.Path(), true);
    EXPECT_TRUE(server.Started());
    EXPECT_TRUE(server.WaitFor("--- Common Initialization Complete ---", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    // It runs on: the console still answers.
    EXPECT_EQ("", TypeAndAwaitAnswers(server, {{"sv_hostname", "\"sv_hostname\" is:"}}));
    EXPECT_TRUE(server.Type("quit"));
    EXPECT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    EXPECT_EQ(std::string::npos, server.Output().find("ASSERTION FAILURE")) << server.Output();
    return server.Output();
}

} // namespace

TEST(VrntvEndToEnd, TheRunCommandsServerReadsTheFolderTextAndRunsOnPastAHostileOne)
{
    EXPECT_EQ(std::string::npos, RunWithFolderText(nullptr).find("VRNTV:"));

    const std::string hostile = RunWithFolderText(
        "{\"version\": 7, \"menus\": [{\"name\": {\"noloc\": \"x\"}, \"type\": \"nbfolder\", \"filters\": "
        "[\"self\", \"films\"]}]}");
    EXPECT_NE(std::string::npos, hostile.find("VRNTV: Not all compulsory filters were present")) << hostile;
    EXPECT_NE(std::string::npos, hostile.find("VRNTV: Error in ReadFolderContentNB")) << hostile;
}
