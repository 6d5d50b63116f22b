// Ending the match as a host quit: the reason depends on the session mode and the lobby, and only
// active players hand a score to the lobby.
#include <gtest/gtest.h>

#include <cstring>

#include "qcommon/com_dvars.h"
#include "qcommon/com_sessionmode.h"
#include "server/server.h"
#include "server/sv_hostquit.h"
#include "server/sv_init.h"
#include "support/engine_test_env.h"

namespace {

class HostQuitTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (!com_maxclients)
            com_maxclients = Dvar_RegisterInt("com_maxclients", 18, 1, 18, DVAR_SERVERINFO, "test");
        SV_AllocClientArrays(MAX_CLIENTS);
    }
    void TearDown() override
    {
        Com_SessionMode_SetOnlineGame(false);
        sv.killServer = false;
        sv.killReason = nullptr;
        SV_FreeClientArrays();
        std::memset(&svs, 0, sizeof(svs));
        EngineTest::TearDown();
    }
};

TEST_F(HostQuitTest, OfflineTheMatchEndsWithoutTheLobbyOnlineOutsideAPartyItIsAHostQuit)
{
    svs.clients[1].header.state = CS_ACTIVE;
    svs.clients[2].header.state = CS_CLIENTLOADING;
    EnginePrintCapture offline;
    SV_HostQuitMatch();
    EXPECT_TRUE(sv.killServer);
    EXPECT_STREQ("EXE_MATCHENDED", sv.killReason);
    EXPECT_FALSE(offline.Saw("Unable to set last round results"));

    sv.killServer = false;
    Com_SessionMode_SetOnlineGame(true);
    EnginePrintCapture online;
    SV_HostQuitMatch();
    EXPECT_TRUE(sv.killServer);
    EXPECT_STREQ("hostquit", sv.killReason);
    // No lobby member answers for the active player; the loading one is not asked.
    EXPECT_EQ(1, online.Count("Unable to set last round results for client num: "));
    EXPECT_TRUE(online.Saw("Unable to set last round results for client num: 1\n"));
}

} // namespace
