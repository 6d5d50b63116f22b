// End to end on the server thread: a loopback server on the zombies test map; a test client's
// player, given the IK test skeleton, stands astride the side of the 16-unit step and gets its
// client slot's IK state; its ankles, read through the server's skeleton evaluation, follow the
// step with "ik_enable" 1 and stay as animated with 0; the map's actor never gets a state.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

#include "bgame/bg_state.h"
#include "clientscript/scr_stringlist.h"
#include "game/actor.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_player_model.h"
#include "ik/ik_system.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_sessionmode.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/files_test_support.h"
#include "support/ik_player_model.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "support/zombie_test_map.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

using testclient::TestClient;

// The player stands on the step's side edge (y = 64): its left foot hangs over the floor.
constexpr float kPlayerOrigin[3] = {kZombieStepX + 64.0f, 64.0f, kZombieStepHeight};

void Frames(TestClient &client, int count)
{
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(client.SendMoves({svs.time}));
        RunServerFrame();
        DrainSnapshots(client);
    }
}

void Ankles(game_entity_t *ent, vec3_t left, vec3_t right)
{
    ASSERT_TRUE(G_DObjGetWorldTagPos(ent, SL_FindString("j_ankle_le"), left));
    ASSERT_TRUE(G_DObjGetWorldTagPos(ent, SL_FindString("j_ankle_ri"), right));
}

TEST(IKEndToEnd, APlayerAstrideTheStepGetsItsStateAndItsFeetFollowTheStep)
{
    InChild([] {
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
        FilesTestFileSystem fs;
        std::optional<ZombieTestType> type;
        std::optional<IKPlayerModel> model;
        StartServerWithMapAndFiles(fs, ZombieTestMap_Build(), {ZombieTestType::AnimStateDefFile()}, [&] {
            // The animation system as the start-up leaves it: players play their animations.
            XAnim_Init();
            DObj_InitStrings();
            type.emplace();
            model.emplace();
            model->RegisterForLookup();
        }, true);
        ASSERT_EQ(1, Actor_CountActors());
        game_entity_t *actor = g_actors[0].ent;
        type->SetModel(actor);

        const std::unique_ptr<TestClient> client = testclient::NewPeerClient(0x2361);
        testclient::GameState state;
        JoinGame(*client, &state);
        game_entity_t *player = &g_entities[0];
        ASSERT_TRUE(player->client);
        player->client->sess.sessionState = SESS_STATE_PLAYING;
        // What the level's script does for a spawned player: its body model.
        const int initializing = level.initializing;
        level.initializing = 1;
        player->model = static_cast<uint16_t>(G_ModelIndex(IKPlayerModel::kName));
        level.initializing = initializing;
        // Models load on the main thread: the player's instance is built here once, and the
        // frames find its model list unchanged.
        clientinfo_t *ci = &level_bgs.clientinfo[0];
        std::strncpy(ci->model, IKPlayerModel::kName, sizeof(ci->model) - 1);
        bgs_t *const savedBgs = bgs;
        bgs = &level_bgs;
        G_UpdatePlayerModel(player);
        bgs = savedBgs;
        Vec3Copy(kPlayerOrigin, player->client->ps.origin);
        Frames(*client, 10);
        ASSERT_EQ(ET_PLAYER, player->s.eType);
        DObj *obj = Com_GetServerDObj(0);
        ASSERT_NE(nullptr, obj) << "the player's model instance";
        EXPECT_NEAR(kZombieStepHeight, player->r.currentOrigin[2], 0.25f) << "on the step";

        vec3_t left, right;
        Ankles(player, left, right);
        IKState *pool = IK_GetStatePool(-1);
        ASSERT_NE(nullptr, pool);
        EXPECT_TRUE(pool[0].inUse);
        EXPECT_EQ(0, pool[0].entityNum);
        EXPECT_EQ(&pool[0], obj->ikState);
        Frames(*client, 10);
        Ankles(player, left, right);

        Cmd_ExecuteLineNoItem(0, 0, "ik_enable 0");
        Cbuf_Execute(0, 0);
        Frames(*client, 2);
        vec3_t animatedLeft, animatedRight;
        Ankles(player, animatedLeft, animatedRight);
        // As animated both ankles stand 4 above the step; with IK the left one hangs over the
        // floor, lowered as far as a standing foot may drop (12), the right one on the step.
        EXPECT_NEAR(kZombieStepHeight + 4.0f, animatedLeft[2], 0.01f);
        EXPECT_NEAR(kZombieStepHeight + 4.0f, animatedRight[2], 0.01f);
        EXPECT_LT(left[2], animatedLeft[2] - 10.0f) << "the left foot reaches down towards the floor";
        EXPECT_NEAR(right[2], animatedRight[2], 0.25f) << "the right foot stays on the step";

        DObj *actorObj = Com_GetServerDObj(actor->s.number);
        ASSERT_NE(nullptr, actorObj);
        vec3_t tag;
        G_DObjGetWorldTagPos(actor, SL_FindString("tag_origin"), tag);
        EXPECT_EQ(nullptr, actorObj->ikState);
        EXPECT_TRUE(DObjTestFlags(actorObj, DOBJ_FLAG_NOT_IK_ENTITY));
        for (int i = 1; i < IK_STATE_POOL_SIZE; ++i)
            EXPECT_FALSE(pool[i].inUse) << i;
    });
}

} // namespace
