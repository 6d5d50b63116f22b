// End to end on the server thread with the sample map: the level script loads an effect while the
// level starts and, when told, plays it with no direction; the loopback client's next snapshot
// carries the effect event pointing straight down.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "bgame/bg_event_numbers.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_local.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/scr_gscobj_writer.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"

namespace {

using testclient::TestClient;

// Both loads in the level script use this one name: the first while the level starts, the second
// to get the id that playfx needs.
constexpr char kEffect[] = "e2e/spark";

// loadfx(kEffect), its id left on the stack.
void LoadFx(GscObjWriter &w)
{
    // The marker opens the call's argument list and has to precede the argument. LoadFx can
    // therefore be nested inside another call's arguments, as main does for playfx.
    w.Code().Op(OP_PushCallMarker);
    w.PushString(kEffect);
    w.Import(GSC_IMPORT_FUNCTION_CALL, "loadfx", "", 1);
}

// main(): loadfx(kEffect); level waittill("play_fx"); playfx(loadfx(kEffect), (10, 20, 30));
GameScriptFile LevelScript()
{
    GscObjWriter w("maps/mp/mp_room.gsc");
    ScrAssembler &a = w.Code();
    w.Export("main");
    a.Op(OP_CheckParams);
    LoadFx(w);
    // The first load's id is dropped; the script keeps no variable and asks for the id again
    // later.
    a.Op(OP_Pop);
    // waittill takes the notify name from beneath the object, so the string is pushed before
    // level.
    w.PushString("play_fx");
    a.Op(OP_PushLevel);
    a.Op(OP_WaitTill);
    a.Op(OP_ClearParams);
    a.Op(OP_PushCallMarker);
    // Arguments go on the stack last to first. The position is built before the effect id, and its
    // components are pushed as z, y, x, so 30, 20, 10 becomes (10, 20, 30).
    a.PushFloat(30.0f);
    a.PushFloat(20.0f);
    a.PushFloat(10.0f);
    a.Op(OP_MakeVector);
    LoadFx(w);
    w.Import(GSC_IMPORT_FUNCTION_CALL, "playfx", "", 2);
    a.Op(OP_Pop);
    a.Op(OP_End);
    return {"maps/mp/mp_room.gsc", w.Build()};
}

TEST(FxEndToEnd, TheLevelScriptsEffectReachesTheClientPointingDown)
{
    InChild([] {
        // The override has to be in place before the server starts, since starting the map runs
        // the level script up to its waittill.
        GameScriptTree_Override(LevelScript());
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs, true);
        const std::unique_ptr<TestClient> player = testclient::NewPeerClient(0x2371);
        testclient::GameState state;
        JoinGame(*player, &state);
        // Snapshots from joining are thrown away, so the loop below looks only at those that
        // arrive after the notify.
        DrainSnapshots(*player);

        Scr_NotifyLevelString("play_fx");
        // Running the woken thread here makes playfx happen before the first frame below, so that
        // frame can already send the event.
        Scr_RunCurrentThreads(SCRIPTINSTANCE_SERVER);
        bool seen = false;
        // Up to three frames are allowed for delivery, and the loop ends after the first one that
        // brings the event.
        for (int frame = 0; frame < 3 && !seen; ++frame) {
            EXPECT_TRUE(player->SendMoves({svs.time + SV_FRAME_MSEC}));
            RunServerFrame();
            for (const testclient::Snapshot &snap : DrainSnapshots(*player)) {
                for (const auto &[num, es] : snap.entityStates) {
                    // An event entity carries its event number in its type, added to ET_EVENTS.
                    if (es.eType != static_cast<int>(ET_EVENTS) + static_cast<int>(EV_PLAY_FX))
                        continue;
                    seen = true;
                    EXPECT_GT(es.eventParm, 0) << "the loaded effect's id";
                    // The wire carries angles as signed: 270 arrives as -90.
                    EXPECT_FLOAT_EQ(270.0f, std::fmod(es.lerp.apos.trBase[0] + 360.0f, 360.0f));
                    EXPECT_FLOAT_EQ(0.0f, es.lerp.apos.trBase[1]);
                    EXPECT_FLOAT_EQ(0.0f, es.lerp.apos.trBase[2]);
                    // An x of 10 also confirms the order in which the script pushed the vector.
                    EXPECT_FLOAT_EQ(10.0f, es.lerp.pos.trBase[0]);
                }
            }
        }
        EXPECT_TRUE(seen) << "the effect event in a snapshot";
        bool onServer = false;
        // The server's own entity never went through the wire encoding, so its angle is compared
        // with 270 exactly, without the wrap used above.
        for (const game_entity_t &ent : g_entities)
            if (ent.r.inuse && ent.s.eType == static_cast<int>(ET_EVENTS) + static_cast<int>(EV_PLAY_FX))
                onServer = ent.s.lerp.apos.trBase[0] == 270.0f;
        EXPECT_TRUE(onServer) << "the server's event holds (270, 0, 0)";
    });
}

} // namespace
