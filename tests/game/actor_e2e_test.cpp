// End to end on the server thread: a loopback server on the zombies test map in the zombies mode
// makes the map's actor (actor 0, with a sentient, dropped onto the floor); a test client gets
// its actor state in the snapshots; a state think walks it up the 16-unit step on the server
// thread; "g_ai 0" on the console keeps it where it is while the server runs on.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "game/actor.h"
#include "game/actor_physics.h"
#include "game/g_local.h"
#include "game/sentient.h"
#include "qcommon/cmd.h"
#include "qcommon/com_sessionmode.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/files_test_support.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "support/zombie_test_map.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"

namespace {

using testclient::TestClient;

// The exposed think of the test: walks 8 units along +x a frame through the think's collision
// context.
actor_think_result_t WalkForward(actor_t *self)
{
    actor_physics_t *phys = &self->Physics;
    phys->ePhysicsType = AIPHYS_NORMAL;
    phys->fGravity = 800.0f;
    phys->prevanimdelta[0] = 8.0f;
    Actor_RunPhysics(phys);
    Vec3Copy(phys->vOrigin, self->ent->r.currentOrigin);
    return ACTOR_THINK_DONE;
}

void RunFrames(int count)
{
    for (int i = 0; i < count; ++i)
        RunServerFrame();
}

TEST(ActorEndToEnd, TheMapsActorIsSentInSnapshotsWalksUpTheStepAndStopsWithAIOff)
{
    InChild([] {
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
        FilesTestFileSystem fs;
        std::optional<ZombieTestType> type;
        StartServerWithMapAndFiles(fs, ZombieTestMap_Build(), {ZombieTestType::AnimStateDefFile()}, [&] {
            // The model instances' empty duplicate-parts string (the client's start-up makes it).
            DObj_InitStrings();
            type.emplace();
            AIFuncTable[AI_SPECIES_ZOMBIE][AIS_EXPOSED].pfnThink = WalkForward;
        }, true);
        ASSERT_EQ(1, Actor_CountActors());
        actor_t *actor = &g_actors[0];
        game_entity_t *ent = actor->ent;
        ASSERT_NE(nullptr, ent);
        ASSERT_NE(nullptr, actor->sentient);
        EXPECT_EQ(ent, actor->sentient->ent);
        EXPECT_NEAR(0.0f, ent->r.currentOrigin[2], 0.25f) << "dropped onto the floor";
        // What the type's main would do: the model.
        type->SetModel(ent);

        const std::unique_ptr<TestClient> client = testclient::NewPeerClient(0x2351);
        testclient::GameState state;
        JoinGame(*client, &state);
        bool sawActor = false;
        for (int i = 0; i < 10 && !sawActor; ++i) {
            ASSERT_TRUE(client->SendMoves({svs.time}));
            RunServerFrame();
            for (const testclient::Snapshot &snapshot : DrainSnapshots(*client)) {
                const auto found = snapshot.actorStates.find(0);
                if (found == snapshot.actorStates.end())
                    continue;
                sawActor = true;
                EXPECT_EQ(ent->s.number, found->second.entityNum);
                EXPECT_EQ(ent->model, found->second.modelindex);
            }
        }
        EXPECT_TRUE(sawActor) << "actor 0 in a snapshot";

        RunFrames(40);
        EXPECT_NEAR(kZombieStepHeight, ent->r.currentOrigin[2], 0.25f) << "up the step";
        EXPECT_GT(ent->r.currentOrigin[0], kZombieStepX);

        Cmd_ExecuteLineNoItem(0, 0, "set sv_cheats 1");
        Cmd_ExecuteLineNoItem(0, 0, "g_ai 0");
        Cbuf_Execute(0, 0);
        const float x = ent->r.currentOrigin[0];
        const int thinkTime = ent->thinkTime;
        RunFrames(5);
        EXPECT_EQ(x, ent->r.currentOrigin[0]) << "stays put";
        EXPECT_GT(ent->thinkTime, thinkTime) << "the server runs on";
        EXPECT_TRUE(ent->r.inuse);
    });
}

} // namespace
