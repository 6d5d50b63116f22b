// End to end on the server thread with the sample map: the level script switches an occluder
// off while the level starts; without a render world that changes nothing, and the script and
// the server go on.
#include <gtest/gtest.h>

#include <memory>

#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_vm_threads.h"
#include "gfx_d3d/r_init.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/scr_gscobj_writer.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"

namespace {

// main(): enableoccluder("wall", 0); setdvar("occluder_switched", "1");
GameScriptFile LevelScript()
{
    GscObjWriter w("maps/mp/mp_room.gsc");
    ScrAssembler &a = w.Code();
    w.Export("main");
    a.Op(OP_CheckParams);
    a.Op(OP_PushCallMarker);
    a.PushInt(0);
    w.PushString("wall");
    w.Import(GSC_IMPORT_FUNCTION_CALL, "enableoccluder", "", 2);
    a.Op(OP_Pop);
    a.Op(OP_PushCallMarker);
    w.PushString("1");
    w.PushString("occluder_switched");
    w.Import(GSC_IMPORT_FUNCTION_CALL, "setdvar", "", 2);
    a.Op(OP_Pop);
    a.Op(OP_End);
    return {"maps/mp/mp_room.gsc", w.Build()};
}

TEST(OccluderEndToEnd, ALevelScriptSwitchesAnOccluderWithoutARenderWorld)
{
    InChild([] {
        GameScriptTree_Override(LevelScript());
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs, true);
        EXPECT_EQ(rgp.world, nullptr);
        const std::unique_ptr<testclient::TestClient> player = testclient::NewPeerClient(0x2372);
        testclient::GameState state;
        JoinGame(*player, &state);
        Scr_RunCurrentThreads(SCRIPTINSTANCE_SERVER);
        const dvar_t *switched = Dvar_FindByName("occluder_switched");
        ASSERT_NE(switched, nullptr) << "the script went on past the switch";
        EXPECT_STREQ(Dvar_GetString(switched), "1");
        // The server goes on: its game keeps running frames and the player stays connected.
        const int before = svs.time;
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_TRUE(player->SendMoves({svs.time + SV_FRAME_MSEC}));
            RunServerFrame();
        }
        EXPECT_EQ(SS_GAME, sv.state);
        EXPECT_EQ(before + 2 * SV_FRAME_MSEC, svs.time);
        EXPECT_GE(svs.clients[0].header.state, CS_CONNECTED);
    });
}

} // namespace
