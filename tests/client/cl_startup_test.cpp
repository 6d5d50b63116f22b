// The client's start-up starts the renderer's command list with the program's configuration.
#include <gtest/gtest.h>

#include "client/cl_main.h"
#include "client/cl_voice.h"
#include "client/client.h"
#include "clientscript/scr_variable.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "server/sv_thread_test_support.h"
#include "support/child_process.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"

namespace {

TEST(ClientStartup, TheServersStartUpLeavesTheRendererItsConfigurationAndCommandList)
{
    InChild([] {
        FilesTestFileSystem fs;
        EnginePrintCapture prints;
        cl_voiceCapture.voicePacketCount = 3;
        StartServerWithSampleMap(fs);
        EXPECT_EQ(0, cl_voiceCapture.voicePacketCount) << "the capture queue starts empty";
        EXPECT_EQ(1, prints.Count("----- Initializing Renderer ----\n"));
        EXPECT_EQ(gfxCfg.maxClientViews, 1);
        EXPECT_EQ(gfxCfg.entCount, 1792);
        EXPECT_EQ(gfxCfg.entnumNone, 1023);
        EXPECT_EQ(gfxCfg.entnumWorld, 1022);
        EXPECT_EQ(gfxCfg.threadContextCount, 17);
        EXPECT_EQ(gfxCfg.critSectCount, 78);
        ASSERT_NE(s_frontEndCmds.cmds, nullptr);
        EXPECT_EQ(s_frontEndCmds.usedTotal, 0);
        // The client scripts' variable store and machine are set up; no client game runs yet.
        EXPECT_TRUE(gScrVarPub[SCRIPTINSTANCE_CLIENT].bInited);
        EXPECT_NE(0u, gScrVarPub[SCRIPTINSTANCE_CLIENT].tempVariable);
        EXPECT_FALSE(CL_LocalClient_IsCGameInitialized(0));
        // The menus' console commands exist from the client's start, with no menu loaded.
        for (const char *name : {"setlocalvarbool", "setlocalvarstring", "openmenu", "kickplayer"})
            EXPECT_NE(nullptr, Cmd_FindCommand(name)) << name;
    });
}

// The engine's start registers the server game's variables with the client's, before any
// configuration runs: a configuration line then sets them as the game's own types.
TEST(ClientStartup, TheServerGamesVariablesAreRegisteredWithTheClients)
{
    InChild([] {
        EngineEnv_InitCore();
        CL_RegisterDvars();
        for (const char *name : {"g_gametype", "g_erroronpathsnotconnected", "g_connectpaths"}) {
            const dvar_t *dvar = Dvar_FindByName(name);
            ASSERT_NE(nullptr, dvar) << name;
            EXPECT_EQ(0u, Dvar_GetFlags(dvar) & DVAR_EXTERNAL) << name;
        }
        EXPECT_EQ(DVAR_TYPE_BOOL, Dvar_FindByName("g_erroronpathsnotconnected")->type);
        Dvar_SetFromStringByName("g_connectpaths", "7");
        EXPECT_NE(7, Dvar_GetInt(Dvar_FindByName("g_connectpaths"))) << "the game's range holds";
    });
}

} // namespace
