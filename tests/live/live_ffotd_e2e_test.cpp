// End to end: the built PC server on its fast-file road, signed in to the stand-in online
// services of this test with "live_storageHost" naming them, fetches the fast file of the day
// from their storage, checks it against the operator's "live_ffotdDigest" and loads it: a
// console script that only that file carries runs from it. A file that does not match the
// digest is refused with a message and the match goes on without it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/bd_online_services.h"
#include "support/e2e_wait.h"
#include "support/engine_env.h"
#include "support/fastfile_writer.h"
#include "support/live_test_support.h"
#include "support/sample_map.h"
#include "support/server_process.h"

namespace {

constexpr const char *SERVER_KEY = "e2e-ffotd-server-key-5c21";
// The storage hands the file out under this whole name; the server's queue message names it
// without the extension.
constexpr const char *FFOTD_FILE = "sv_ffotd_tu8_mp_147.ff";

// Two lower-case digits a byte, the leading zero kept: 0x0a gives "0a", so the 32 bytes of a
// SHA-256 become 64 characters. The buffer holds the two digits and the closing null.
std::string Hex(const std::vector<uint8_t> &bytes)
{
    std::string text;
    char digit[3];
    for (uint8_t byte : bytes) {
        std::snprintf(digit, sizeof(digit), "%02x", byte);
        text += digit;
    }
    return text;
}

// Built anew at each call, and the tests rely on equal bytes each time: one call fills the
// storage, another gives the digest, a third the size expected in the message.
std::vector<uint8_t> FileOfTheDay()
{
    FastFileWriter writer;
    return writer.Write(ZoneStream_Build({}, {}, {ZoneAsset_RawFile("ffotd_probe.cfg", "set ffotd_probe 147\n")}));
}

bdTestOnlineServices::Config ServicesConfig()
{
    bdTestOnlineServices::Config config = LiveTest_ServicesConfig(SERVER_KEY);
    config.userName = "ffotd-e2e-server";
    config.acceptBandwidthTest = false;
    config.publisherFiles[FFOTD_FILE] = FileOfTheDay();
    return config;
}

class FFOTDEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitMessages();
        EngineEnv_InitNetProto();
        // A fatal failure here makes gtest skip the test's body, so no server is started in a
        // folder without the game's files.
        ASSERT_FALSE(m_folder.Path().empty());
        ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, m_folder.Path()));
    }

    // The run command's road (fast files, the sample map) with the identity naming the
    // stand-ins and the storage settings.
    std::vector<std::string> ServerArguments(const std::string &digest)
    {
        return {"license:" + std::string(SERVER_KEY),
                "env:dev",
                "clientPlatform:pc",
                "serverid:ffotde2e",
                "authAddr:" + m_services.authAddress(),
                "lsgAddr:" + m_services.lobbyAddress(),
                "+set net_ip 127.0.0.1",
                "+set net_port " + std::to_string(FreeLoopbackUdpPort()),
                "+set query_port 0",
                "+set scr_bots 0",
                "+set live_storageHost " + m_services.lobbyAddress(),
                "+set live_ffotdDigest " + digest,
                "+map",
                kSampleMapName};
    }

    bool RunUntilSeen(ServerProcess &server, const std::string &text, int timeoutMs, size_t from = 0)
    {
        const E2eDeadline deadline(timeoutMs);
        while (server.Output().find(text, from) == std::string::npos) {
            if (deadline.Passed())
                return false;
            m_services.pump();
            server.Pump(5);
        }
        return true;
    }

    // Types a line and runs the stand-ins until its answer is printed.
    bool TypeAndSee(ServerProcess &server, const std::string &line, const std::string &answer)
    {
        // Measured before the line is typed, so an equal text printed earlier cannot pass for the
        // answer.
        const size_t from = server.Output().size();
        return server.Type(line) && RunUntilSeen(server, answer, E2E_STEP_TIMEOUT_MS, from);
    }

    bool QuitCleanly(ServerProcess &server)
    {
        if (!server.Type("quit"))
            return false;
        const E2eDeadline deadline(E2E_STEP_TIMEOUT_MS);
        while (!deadline.Passed()) {
            m_services.pump();
            // A false Pump is taken as the end of the server's run; then a normal exit with code 0
            // is required, so death by a signal counts as a failure.
            if (!server.Pump(5))
                return server.WaitForExit(E2E_STEP_TIMEOUT_MS) && WIFEXITED(server.Status()) &&
                       WEXITSTATUS(server.Status()) == 0;
        }
        return false;
    }

    TempFolder m_folder{"vrn_ffotd_e2e"};
    bdTestOnlineServices m_services{ServicesConfig()};
};

} // namespace

TEST_F(FFOTDEndToEnd, TheServerFetchesTheFileOfTheDayFromItsStorageAndRunsWhatItCarries)
{
    ServerProcess server(VRN_SERVER_PC_EXE, ServerArguments(Hex(FastFile_Sha256(FileOfTheDay()))), m_folder.Path(),
                         true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(RunUntilSeen(server, "Adding fastfile 'sv_ffotd_tu8_mp_147' to queue\n", E2E_STARTUP_TIMEOUT_MS))
        << server.Output();
    // Not waited for: the fetch has to be reported already when the queue message is seen.
    EXPECT_NE(std::string::npos, server.Output().find(std::string("Fetched the fast file of the day '") +
                                                      FFOTD_FILE + "' (" +
                                                      std::to_string(FileOfTheDay().size()) + " bytes)\n"))
        << server.Output();
    EXPECT_EQ(1, m_services.count("10/7"));
    ASSERT_TRUE(RunUntilSeen(server, "------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS))
        << server.Output();

    ASSERT_TRUE(TypeAndSee(server, "exec ffotd_probe.cfg", "execing ffotd_probe.cfg from fastfile\n"))
        << server.Output();
    ASSERT_TRUE(TypeAndSee(server, "ffotd_probe", "\"ffotd_probe\" is: \"147^7\"")) << server.Output();
    EXPECT_TRUE(QuitCleanly(server)) << server.Output();
    EXPECT_EQ(std::string::npos, server.Output().find("ASSERTION FAILURE")) << server.Output();
}

TEST_F(FFOTDEndToEnd, AFileNotMatchingTheOperatorsDigestIsRefusedAndTheMatchGoesOn)
{
    std::vector<uint8_t> other = FileOfTheDay();
    // Flipping one bit of the copy changes its digest, while the storage still hands out the
    // unchanged file; the mismatch is thus in the operator's setting.
    other.back() ^= 1;
    ServerProcess server(VRN_SERVER_PC_EXE, ServerArguments(Hex(FastFile_Sha256(other))), m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(RunUntilSeen(server, "its integrity check failed\n", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    ASSERT_TRUE(RunUntilSeen(server, "------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS))
        << server.Output();
    // Looked for after the game has started, since an absence proves nothing before the point
    // where the file would have been queued.
    EXPECT_EQ(std::string::npos, server.Output().find("Adding fastfile 'sv_ffotd")) << server.Output();
    ASSERT_TRUE(TypeAndSee(server, "status", "map: mp_room\n")) << server.Output();
    ASSERT_TRUE(TypeAndSee(server, "exec ffotd_probe.cfg", "couldn't exec ffotd_probe.cfg")) << server.Output();
    EXPECT_TRUE(QuitCleanly(server)) << server.Output();
}
