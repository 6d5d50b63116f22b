// The game's anim trees on the server thread with the sample map: every client slot below
// com_maxclients, every player corpse slot and every actor corpse slot gets one at the map start; a
// loopback player's model instance animates its slot's tree with the anim script's run, a corpse
// cloned from it animates its slot's own tree, a fast restart keeps the trees and the dog anims,
// and a full shutdown leaves none.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "bgame/bg_actor_animstate.h"
#include "bgame/bg_animscript.h"
#include "bgame/bg_state.h"
#include "bgame/bg_trajectory.h"
#include "game/g_animscript.h"
#include "game/g_corpse.h"
#include "game/g_client.h"
#include "game/g_csindex.h"
#include "game/g_player_model.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_scr_callbacks.h"
#include "game/g_utils.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_world.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/player_anim_files.h"
#include "support/sample_map.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "support/xmodel_writer.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

using testclient::TestClient;

void RunCommand(const char *text)
{
    Cmd_ExecuteLineNoItem(0, 0, text);
    Cbuf_Execute(0, 0);
}

// The index of a named animation in the player anim list.
unsigned int PlayerAnimIndex(const char *name)
{
    const XAnim_s *anims = BG_GetServerAnimData()->animList;
    for (unsigned int i = 0; i < anims->size; ++i) {
        const char *animName = XAnimGetAnimName(anims, i);
        if (animName && std::strcmp(animName, name) == 0)
            return i;
    }
    ADD_FAILURE() << name << " is not in the player anim list";
    return 0;
}

void ExpectTreesOfMapStart()
{
    const XAnim_s *playerAnims = BG_GetServerAnimData()->animList;
    ASSERT_NE(nullptr, playerAnims);
    const int maxClients = Dvar_GetInt(com_maxclients);
    for (int i = 0; i < BG_MAX_CLIENTS; ++i) {
        const XAnimTree_s *tree = level_bgs.clientinfo[i].pXAnimTree;
        if (i < maxClients) {
            ASSERT_NE(nullptr, tree) << "client " << i;
            EXPECT_EQ(playerAnims, XAnimGetAnims(tree)) << "client " << i;
        } else {
            EXPECT_EQ(nullptr, tree) << "client " << i;
        }
    }
    for (const player_corpse_info_t &corpse : g_playerCorpseInfo) {
        ASSERT_NE(nullptr, corpse.clientInfo.pXAnimTree);
        EXPECT_EQ(playerAnims, XAnimGetAnims(corpse.clientInfo.pXAnimTree));
    }
    ASSERT_NE(nullptr, BG_GetDogAnims());
    for (const actor_corpse_info_t &corpse : g_scr_data.actorCorpseInfo) {
        EXPECT_EQ(-1, corpse.entnum);
        ASSERT_NE(nullptr, corpse.tree);
        EXPECT_EQ(BG_GetDogAnims(), XAnimGetAnims(corpse.tree));
    }
}

void ExpectNoTrees()
{
    for (const clientinfo_t &info : level_bgs.clientinfo)
        EXPECT_EQ(nullptr, info.pXAnimTree);
    for (const player_corpse_info_t &corpse : g_playerCorpseInfo)
        EXPECT_EQ(nullptr, corpse.clientInfo.pXAnimTree);
    for (const actor_corpse_info_t &corpse : g_scr_data.actorCorpseInfo)
        EXPECT_EQ(nullptr, corpse.tree);
}

TEST(GameAnimTrees, TheMapStartGivesEverySlotATreeAFastRestartKeepsThemAndAShutdownLeavesNone)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        ASSERT_EQ(SS_GAME, sv.state);
        ExpectTreesOfMapStart();
        const XAnimTree_s *firstClientTree = level_bgs.clientinfo[0].pXAnimTree;
        const XAnim_s *dogs = BG_GetDogAnims();

        RunCommand("fast_restart");
        ASSERT_EQ(SS_GAME, sv.state);
        EXPECT_EQ(firstClientTree, level_bgs.clientinfo[0].pXAnimTree) << "a fast restart keeps the trees";
        EXPECT_EQ(dogs, BG_GetDogAnims()) << "a fast restart keeps the dog anims";
        ExpectTreesOfMapStart();

        RunCommand("map_restart");
        ASSERT_EQ(SS_GAME, sv.state);
        ExpectTreesOfMapStart();

        RunCommand("killserver");
        EXPECT_NE(SS_GAME, sv.state);
        ExpectNoTrees();
        EXPECT_EQ(nullptr, BG_GetDogAnims());
    });
}

TEST(GameAnimTrees, ARunningPlayerAndItsCorpseAnimateTheirSlotsTrees)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithMapAndFiles(fs, SampleMap_Build(), {}, [&] {
            // As the engine's start-up leaves them for model instances.
            XAnim_Init();
            XAnim_InitStrings();
            XModelFixture::WriteTwoBoneModel(fs, "main_shared/");
        },
                                   true);
        const std::unique_ptr<TestClient> runner = testclient::NewPeerClient(0x2355);
        testclient::GameState state;
        JoinGame(*runner, &state);
        ASSERT_EQ(0, state.clientNum);
        const vec3_t start = {-96.0f, -96.0f, 0.0f};
        SpawnPlayer(0, start);
        for (int frame = 0; frame < 12; ++frame) {
            ASSERT_TRUE(runner->SendMoves({svs.time + SV_FRAME_MSEC}, true, -1, 127));
            RunServerFrame();
            DrainSnapshots(*runner);
        }
        // The body a game-type script precaches at the map start and gives the player. Loose model
        // files are looked up on the main thread only, so the first build runs here, as the
        // frame's end would; the frames after it find the model list unchanged.
        game_entity_t *player = &g_entities[0];
        level.initializing = 1;
        player->model = static_cast<uint16_t>(G_ModelIndex(XModelFixture::kModel));
        level.initializing = 0;
        ASSERT_NE(0, player->model);
        bgs = &level_bgs;
        G_UpdateClientInfo(player);
        G_UpdatePlayerModel(player);
        bgs = nullptr;
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_TRUE(runner->SendMoves({svs.time + SV_FRAME_MSEC}, true, -1, 127));
            RunServerFrame();
            DrainSnapshots(*runner);
        }

        // The player's model instance animates the slot's tree, its legs in the script's run.
        const DObj *playerObj = Com_GetServerDObj(0);
        ASSERT_NE(nullptr, playerObj);
        XAnimTree_s *playerTree = level_bgs.clientinfo[0].pXAnimTree;
        EXPECT_EQ(playerTree, DObjGetTree(playerObj));
        const unsigned int run = PlayerAnimIndex(kPlayerRunAnim);
        EXPECT_GT(XAnimGetWeight(playerTree, run), 0.0f);

        // A clone of the player, as a death makes one, takes a corpse slot and plays on in the
        // slot's own tree.
        game_entity_t *body = G_SpawnPlayerClone();
        body->s = player->s;
        body->s.number = body - g_entities;
        body->s.eType = ET_PLAYER_CORPSE;
        Vec3Copy(player->r.currentOrigin, body->r.currentOrigin);
        const vec3_t mins = {-15, -15, 0}, maxs = {15, 15, 30};
        Vec3Copy(mins, body->r.mins);
        Vec3Copy(maxs, body->r.maxs);
        body->clipmask = 1;
        body->s.lerp.pos.trType = TR_GRAVITY;
        body->s.lerp.pos.trTime = level.time;
        Vec3Copy(player->r.currentOrigin, body->s.lerp.pos.trBase);
        SV_LinkEntity(body);
        bgs = &level_bgs;
        const int slot = PlayerCorpse_TakeSlot(body, player);
        bgs = nullptr;
        ASSERT_GE(slot, 0);
        XAnimTree_s *corpseTree = g_playerCorpseInfo[slot].clientInfo.pXAnimTree;
        ASSERT_NE(nullptr, corpseTree);
        EXPECT_NE(playerTree, corpseTree);
        const DObj *corpseObj = Com_GetServerDObj(body->s.number);
        ASSERT_NE(nullptr, corpseObj);
        EXPECT_EQ(corpseTree, DObjGetTree(corpseObj));
        EXPECT_GT(XAnimGetWeight(corpseTree, run), 0.0f);
        const float before = XAnimGetTime(corpseTree, run);
        for (int frame = 0; frame < 3; ++frame) {
            RunServerFrame();
            DrainSnapshots(*runner);
        }
        ASSERT_TRUE(body->r.inuse);
        EXPECT_EQ(corpseTree, DObjGetTree(Com_GetServerDObj(body->s.number)));
        EXPECT_NE(before, XAnimGetTime(corpseTree, run)) << "the corpse's animation advances";
    });
}

// The actor corpse trees of a multiplayer level came from its hunk: the operator's switch to the
// zombies mode while the level runs does not send them to the script memory at the shutdown.
TEST(GameAnimTrees, TheZombiesModeSetWhileTheLevelRunsFreesTheTreesTheLevelMade)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        ASSERT_EQ(SS_GAME, sv.state);
        ExpectTreesOfMapStart();
        RunCommand("zm");
        ASSERT_TRUE(Com_SessionMode_IsZombiesGame());
        RunCommand("killserver");
        EXPECT_NE(SS_GAME, sv.state);
        ExpectNoTrees();
    });
}

TEST(GameAnimTrees, AMapWithoutTheDefaultActorDefinitionIsRefusedBeforeAnyTreeIsMade)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        ASSERT_EQ(SS_GAME, sv.state);
        G_FreeAnimTrees();
        // The multiplayer actors' anims, as a map's data without them leaves it.
        BG_ShutdownEntityAnimStates();
        ASSERT_TRUE(EngineEnv_Raises([] { G_CreateAnimTrees(); }));
        EXPECT_NE(nullptr, std::strstr(com_errorMessage, "no default animation state definition")) << com_errorMessage;
        ExpectNoTrees();
    });
}

} // namespace
