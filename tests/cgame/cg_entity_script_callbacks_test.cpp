// The client scripts hear of the bodies players leave and see off the entities they were told of
// when those are released.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgame/cg_entity_reset.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_players.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "support/cg_harness.h"
#include "support/game_script_tree.h"
#include "support/scr_gscobj_writer.h"

namespace {

// entityshutdown_callback(localclientnum) keeps the number of the entity it runs on in
// level.shutdown; CodeCallback_CreatingCorpse(localclientnum, player) the player's in
// level.corpseof.
GameScriptFile NumberingCallbacks()
{
    // The lambda is asked about one function name at a time. It builds a body for the two
    // callbacks named above and turns down every other name with false.
    return CgHarness_CallbacksScript([](GscObjWriter &w, const std::string &function) {
        const bool shutdown = function == "entityshutdown_callback";
        if (!shutdown && function != "CodeCallback_CreatingCorpse")
            return false;
        // One list feeds both the exported parameter count and the bound names, so the two cannot
        // disagree.
        const std::vector<std::string> params =
            shutdown ? std::vector<std::string>{"localclientnum"} : std::vector<std::string>{"localclientnum", "player"};
        w.Export(function, static_cast<int>(params.size()));
        w.BindParams(params);
        // The marker goes down before the object the method runs on: self for the shutdown
        // callback, the player argument for the corpse one. The call takes no arguments, and its
        // result goes straight into the level field.
        w.Code().Op(OP_PushCallMarker);
        if (shutdown)
            w.Code().Op(OP_PushSelf);
        else
            gsc_fixture::PushParam(w, params, "player");
        w.Import(GSC_IMPORT_METHOD_CALL, "getentitynumber", "", 0);
        gsc_fixture::AssignToLevel(w, shutdown ? "shutdown" : "corpseof");
        w.Code().Op(OP_End);
        return true;
    });
}

TEST(CgEntityScriptCallbacks, ACorpseBeingMadeIsAnnouncedAndAnAnnouncedEntityIsSeenOff)
{
    CgHarness::Options options;
    options.scripts = {NumberingCallbacks()};
    CgHarness harness(options);
    harness.Init(0);

    centity_t *general = CG_GetEntity(0, 40);
    general->nextState.number = 40;
    general->nextState.eType = ET_GENERAL;
    // With the flag cleared, a release must run no callback, so level.shutdown still reads 0.
    general->flags &= ~CENT_FLAG_SPAWN_NOTIFIED;
    CG_ReleaseEntity(0, general, true);
    EXPECT_EQ(0, harness.ClientLevelInt("shutdown")) << "never announced";
    general->flags |= CENT_FLAG_SPAWN_NOTIFIED;
    // The release both runs the callback and clears the flag, so a further release of this entity
    // has nothing to announce.
    CG_ReleaseEntity(0, general, true);
    EXPECT_EQ(40, harness.ClientLevelInt("shutdown"));
    EXPECT_FALSE(general->flags & CENT_FLAG_SPAWN_NOTIFIED);

    centity_t *player = CG_GetEntity(0, 3);
    player->nextState.number = 3;
    player->nextState.eType = ET_PLAYER;
    player->flags |= CENT_FLAG_NEXT_VALID;
    // The number CG_MAX_CLIENTS is the first one past the players' own entities.
    centity_t *corpse = CG_GetEntity(0, CG_MAX_CLIENTS);
    corpse->nextState.number = CG_MAX_CLIENTS;
    corpse->nextState.eType = ET_PLAYER_CORPSE;
    corpse->nextState.clientNum = 3;
    corpse->nextState.lerp.eFlags = 0x10; // being made
    CG_ResetCorpseInfo(0, corpse);
    EXPECT_EQ(3, harness.ClientLevelInt("corpseof")) << "the player who left it";
    CG_ReleaseEntity(0, general, true);
    EXPECT_EQ(40, harness.ClientLevelInt("shutdown"));
    // The test never sets CENT_FLAG_SPAWN_NOTIFIED on the corpse itself; this release relies on
    // the announcement CG_ResetCorpseInfo made. The field held 40 until now, so the new number can
    // only come from the corpse.
    CG_ReleaseEntity(0, corpse, true);
    EXPECT_EQ(CG_MAX_CLIENTS, harness.ClientLevelInt("shutdown")) << "the announced corpse is seen off";

    harness.Shutdown();
}

} // namespace
