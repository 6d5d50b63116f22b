// The client game's world load: the map file, its collision map and, without a local server,
// the linked world and the world data the server would have read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/cl_cgame_mp.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_bsp.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/dvar.h"
#include "support/bsp_writer.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"

namespace {

TEST(ClientCGameWorldTest, WithoutALocalServerTheClientLoadsTheMapsWorldToo)
{
    FilesTestFileSystem fs;
    fs.Begin({.looseFiles = true});
    {
        BspLoadScope scope;
        const std::vector<uint8_t> image = BspMapBuilder::Room().Write();
        fs.Write("main_shared/maps/mp/mp_clworld.d3dbsp", std::string(image.begin(), image.end()));
        const dvar_t *running = EngineEnv_SetBool("sv_running", false);
        Com_ShutdownWorld();
        CL_CGameLoadWorld("maps/mp/mp_clworld.d3dbsp");
        EXPECT_TRUE(Com_IsBspLoaded());
        EXPECT_STREQ("maps/mp/mp_clworld.d3dbsp", cm.name);
        EXPECT_EQ(1, comWorld.isInUse);
        CL_CGameUnloadWorld("maps/mp/mp_clworld.d3dbsp");
        EngineEnv_SetDvar(running, 0);
    }
    fs.Stop();
}

} // namespace
