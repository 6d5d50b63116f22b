// End to end: the dedicated server started as the run script starts it registers the demo dvars
// at its client start-up, records each game into "demos" when it keeps demos on disk, and the
// demo system stops with the game at map restart and quit.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/demo_format.h"
#include "qcommon/msg.h"
#include "support/demo_file_writer.h"
#include "support/e2e_wait.h"
#include "support/server_process.h"

namespace {

const char *const GAME_START = "------- Game Initialization -------";

std::vector<std::filesystem::path> DemoFilesBelow(const std::string &folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().extension() == ".demo")
            files.push_back(entry.path());
    }
    return files;
}

bool AnyDemoFileBelow(const std::string &folder)
{
    return !DemoFilesBelow(folder).empty();
}

std::vector<uint8_t> FileBytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DemoEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.Path().empty());
        ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, m_folder.Path()));
    }

    TempFolder m_folder{"vrn_demo_e2e"};
};

TEST_F(DemoEndToEnd, TheServerRegistersTheDemoDvarsStaysIdleWhenDisabledAndStopsTheDemoAtQuit)
{
    std::vector<std::string> args = RunScriptArguments();
    args.insert(args.end(), {"+set", "net_port", std::to_string(FreeLoopbackUdpPort()), "+set", "demo_enabled", "0",
                             "+set", "demo_usefilesystem", "1"});
    ServerProcess server(VRN_SERVER_EXE, args, m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor(GAME_START, E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    size_t at = server.Output().find(GAME_START);

    ASSERT_TRUE(server.Type("demo_recordingrate"));
    ASSERT_TRUE(server.WaitFor("\"demo_recordingrate\" is: \"100^7\"", E2E_STEP_TIMEOUT_MS, at)) << server.Output();
    ASSERT_TRUE(server.Type("demoRenderSizeX"));
    ASSERT_TRUE(server.WaitFor("\"demoRenderSizeX\" is: \"1280^7\"", E2E_STEP_TIMEOUT_MS, at)) << server.Output();
    ASSERT_TRUE(server.Type("demo_enabled"));
    ASSERT_TRUE(server.WaitFor("\"demo_enabled\" is: \"0^7\" default: \"1^7\"", E2E_STEP_TIMEOUT_MS, at))
        << server.Output();

    // A map restart starts the game again without starting a recording.
    ASSERT_TRUE(server.Type("set demo_debug 2"));
    ASSERT_TRUE(server.Type("map_restart"));
    ASSERT_TRUE(server.WaitFor("------ Server Initialization ------", E2E_STEP_TIMEOUT_MS, at)) << server.Output();
    at = server.Output().find("------ Server Initialization ------", at);
    ASSERT_TRUE(server.WaitFor(GAME_START, E2E_STEP_TIMEOUT_MS, at)) << server.Output();

    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    const std::string &out = server.Output();
    // The server's shutdown stops the demo system, which prints its (empty) profile.
    const size_t profile = out.find("Total Demo Filesize: 0 bytes\n", at);
    EXPECT_NE(std::string::npos, profile) << out;
    EXPECT_NE(std::string::npos, out.find("-----------------End of Demo Profile-----------------\n", profile)) << out;
    EXPECT_LT(profile, out.find("----- Server Shutdown -----", at)) << out;
    EXPECT_EQ(std::string::npos, out.find("ASSERTION FAILURE")) << out;
    EXPECT_FALSE(AnyDemoFileBelow(m_folder.Path()));
}

// With demo_usefilesystem the match is recorded from the game's start: the header waits in the
// message buffer, so a game no client joined is one data block (the header and the end of the
// demo), the footer and the trailer, written when the map restarts and again at quit.
TEST_F(DemoEndToEnd, EachGameIsRecordedIntoTheDemosFolderAndClosedAtRestartAndQuit)
{
    std::vector<std::string> args = RunScriptArguments();
    args.insert(args.end(),
                {"+set", "net_port", std::to_string(FreeLoopbackUdpPort()), "+set", "demo_usefilesystem", "1"});
    ServerProcess server(VRN_SERVER_EXE, args, m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor(GAME_START, E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    size_t at = server.Output().find(GAME_START);
    ASSERT_TRUE(server.Type("set demo_debug 2"));
    ASSERT_TRUE(server.Type("map_restart"));
    ASSERT_TRUE(server.WaitFor("-----------------End of Demo Profile-----------------\n", E2E_STEP_TIMEOUT_MS, at))
        << server.Output();
    at = server.Output().find("-----------------End of Demo Profile-----------------\n", at);
    ASSERT_TRUE(server.WaitFor(GAME_START, E2E_STEP_TIMEOUT_MS, at)) << server.Output();
    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    EXPECT_EQ(std::string::npos, server.Output().find("ASSERTION FAILURE")) << server.Output();

    const std::vector<std::filesystem::path> files = DemoFilesBelow(m_folder.Path());
    ASSERT_FALSE(files.empty()) << server.Output();
    for (const std::filesystem::path &path : files) {
        EXPECT_EQ("demos", path.parent_path().filename()) << path;
        const DemoTestParsedFile file = DemoTest_SplitFile(FileBytes(path), false);
        ASSERT_TRUE(file.complete) << path;
        ASSERT_EQ(2u, file.blocks.size()) << path;
        EXPECT_EQ(static_cast<uint32_t>(DEMO_VERSION), file.trailerVersion);
        EXPECT_EQ(8 + file.blocks[1].compressedSize, file.trailerLength);
        ASSERT_FALSE(file.blocks[0].inflated.empty());
        EXPECT_EQ(DEMO_VERSION, file.blocks[0].inflated[0]) << "the header's version";

        std::vector<uint8_t> footerBytes = file.blocks[1].inflated;
        msg_t msg;
        MSG_InitReadOnly(&msg, footerBytes.data(), static_cast<int>(footerBytes.size()));
        static DemoFooter footer;
        ASSERT_TRUE(Demo_ReadFooterFields(&msg, &footer));
        EXPECT_EQ(DEMO_VERSION, footer.version);
        EXPECT_NE('\0', footer.gametype[0]);
        EXPECT_NE('\0', footer.mapname[0]);
        EXPECT_EQ(0, path.stem().string().rfind(std::string(footer.gametype) + "_" + footer.mapname + "_", 0))
            << path;
    }
}

} // namespace
