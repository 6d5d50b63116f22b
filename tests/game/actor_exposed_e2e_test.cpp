// End to end on the server thread: a loopback server in the zombies mode on the zombies test map
// with its lane graph; the test client spawns as a player hostile to the zombie 600 units away
// along the nodes. The zombie's own exposed think takes the player as its enemy, paths to it and
// closes in (the test's walk animation stands in for the move script's), then fights it; when the
// player moves it re-plans and follows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "game/actor.h"
#include "game/actor_test_support.h"
#include "game/actor_exposed_zombie.h"
#include "game/actor_goal.h"
#include "game/actor_senses.h"
#include "game/g_local.h"
#include "game/sentient.h"
#include "qcommon/com_sessionmode.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/files_test_support.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "support/zombie_path_lane.h"
#include "support/zombie_test_map.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

using testclient::TestClient;

struct Watch {
    std::vector<int> subStates;
    std::vector<std::pair<float, float>> trail;
    bool fought = false;
};
Watch s_watch;

// The zombie's exposed think, with the walk animation playing while it has a path (its move
// script would choose it).
actor_think_result_t ExposedWithWalk(actor_t *self)
{
    const actor_think_result_t result = Actor_Exposed_Think(self);
    self->ent->s.un2.animState.state = Actor_HasPath(self) ? 1 : 0;
    s_watch.subStates.push_back(self->state.eSubState[self->state.stateLevel]);
    s_watch.trail.emplace_back(self->ent->r.currentOrigin[0], self->ent->r.currentOrigin[1]);
    const game_entity_t *enemy = Actor_GetTargetEntity(self);
    if (enemy && !Actor_HasPath(self) && !std::strcmp(self->debugThinkName, "exposed_combat") &&
        Vec2DistanceSq(enemy->r.currentOrigin, self->ent->r.currentOrigin) < 100.0f * 100.0f)
        s_watch.fought = true;
    return result;
}

TEST(ActorExposedEndToEnd, TheZombieTakesThePlayerAsEnemyWalksTheLaneToItAndFollowsItsMove)
{
    InChild([] {
        FilesTestFileSystem fs;
        std::optional<ZombieTestType> type;
        ZombieLane_StartServer(fs, &type, ExposedWithWalk);
        ASSERT_EQ(1, Actor_CountActors());
        actor_t *actor = &g_actors[0];
        game_entity_t *zombie = actor->ent;
        type->SetModel(zombie, kZombieEyedModel);
        Sentient_SetTeam(actor->sentient, 2);
        actor->combat.pathenemyfightdist = 64.0f;

        const std::unique_ptr<TestClient> client = testclient::NewPeerClient(0x2353);
        testclient::GameState state;
        JoinGame(*client, &state);
        const vec3_t playerSpot = {kZombieLane[kZombieLaneNodes - 1][0], kZombieLane[kZombieLaneNodes - 1][1], 0.0f};
        SpawnPlayer(0, playerSpot);
        game_entity_t *player = &g_entities[0];
        ASSERT_NE(nullptr, player->sentient);
        Sentient_SetTeam(player->sentient, 1);
        // What the level's script would do: tell where the player is and make it the goal.
        Actor_GetPerfectInfo(actor, player->sentient);
        actor->goal.scriptGoalEnt.setEnt(player);
        Actor_SetGoalRadius(&actor->goal.scriptGoal, 48.0f);

        for (int i = 0; i < 200 && !s_watch.fought; ++i) {
            ASSERT_TRUE(client->SendMoves({svs.time}));
            RunServerFrame();
            Actor_GetPerfectInfo(actor, player->sentient);
        }
        ASSERT_TRUE(Actor_GetTargetEntity(actor)) << "the player became its enemy";
        EXPECT_EQ(player, Actor_GetTargetEntity(actor));
        ASSERT_FALSE(s_watch.subStates.empty());
        EXPECT_EQ(EXPOSED_COMBAT, s_watch.subStates.back());
        EXPECT_TRUE(s_watch.fought) << "it stood and fought at the end";
        EXPECT_LT(Vec2DistanceSq(zombie->r.currentOrigin, playerSpot), 100.0f * 100.0f);
        // It went by the lane's corners in order (the smoothed path cuts them a little).
        const std::vector<float> misses = ZombiePathLane_CornerMisses(s_watch.trail, kZombieLaneNodes - 2);
        ASSERT_EQ(static_cast<size_t>(kZombieLaneNodes - 2), misses.size());
        for (size_t corner = 0; corner < misses.size(); ++corner)
            EXPECT_LT(misses[corner], 100.0f) << corner + 1;

        // The player moves 200 units back up the lane: the zombie re-plans and follows.
        const vec3_t moved = {kZombieLane[4][0], kZombieLane[4][1], 0.0f};
        SpawnPlayer(0, moved);
        s_watch.fought = false;
        const size_t before = s_watch.trail.size();
        for (int i = 0; i < 200 && !s_watch.fought; ++i) {
            ASSERT_TRUE(client->SendMoves({svs.time}));
            RunServerFrame();
            Actor_GetPerfectInfo(actor, player->sentient);
        }
        EXPECT_GT(s_watch.trail.size(), before + 10) << "it walked there";
        EXPECT_TRUE(s_watch.fought);
        EXPECT_LT(Vec2DistanceSq(zombie->r.currentOrigin, moved), 100.0f * 100.0f);
        EXPECT_TRUE(zombie->r.inuse) << "the server runs on";
    });
}

} // namespace
