// The client's start-up starts the renderer's command list with the program's configuration.
#include <gtest/gtest.h>

#include "client/cl_services_startup.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "server/sv_thread_test_support.h"
#include "support/child_process.h"
#include "support/files_test_support.h"

namespace {

TEST(ClientStartup, TheServersStartUpLeavesTheRendererItsConfigurationAndCommandList)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        EXPECT_EQ(gfxCfg.maxClientViews, GFX_DEDICATED_CONFIG.maxClientViews);
        EXPECT_EQ(gfxCfg.critSectCount, GFX_DEDICATED_CONFIG.critSectCount);
        ASSERT_NE(s_frontEndCmds.cmds, nullptr);
        EXPECT_EQ(s_frontEndCmds.usedTotal, 0);
    });
}

} // namespace
