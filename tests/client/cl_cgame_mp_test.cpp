// The client game's start from the game state: loading, the client game's start-up with the
// connection's numbers, primed.
#include "client/cl_cgame_mp.h"

#include <gtest/gtest.h>

#include "cgame/cg_init.h"
#include "cgame/cg_main.h"
#include "client/cl_parse.h"
#include "client/client.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/cg_harness.h"
#include "support/engine_env.h"

namespace {

TEST(ClientCGameStartTest, TheGameStateStartsTheClientGameOnce)
{
    CgHarness harness;
    ClientConnection *clc = CL_GetLocalClientConnection(0);
    ASSERT_NE(nullptr, clc);
    clc->serverMessageSequence = 9;
    clc->lastExecutedServerCommand = 4;
    clc->clientNum = 3;
    CL_GetLocalClientState(0)->connectionState = CA_CONNECTED;
    EnginePrintCapture prints;
    CL_DownloadsComplete(0);
    EXPECT_EQ(CA_PRIMED, CL_GetLocalClientConnectionState(0));
    EXPECT_TRUE(CL_LocalClient_IsCGameInitialized(0));
    EXPECT_TRUE(prints.Saw("Setting state to CA_LOADING in CL_InitCGame\n")) << prints.Text();
    EXPECT_TRUE(prints.Saw("CL_InitCGame: ")) << prints.Text();
    EXPECT_EQ(3, CG_GetClientNum(0));
    if (cl_paused) {
        EXPECT_TRUE(Dvar_GetBool(cl_paused));
    }

    // A second game state while it runs does not start it again (the restart after a host
    // migration is not built).
    CL_DownloadsComplete(0);
    EXPECT_EQ(1, prints.Count("CL_InitCGame: "));
    EXPECT_EQ(CA_LOADING, CL_GetLocalClientConnectionState(0));
    CG_Shutdown(0);
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INIT_CALLED | LCF_CGAME_INITIALIZED);
}

} // namespace
