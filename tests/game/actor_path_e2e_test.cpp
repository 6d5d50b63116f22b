// End to end on the server thread: a loopback server on the zombies test map with its lane graph;
// the test client spawns as a player 600 units away along the nodes; the zombie's think asks for
// a path to the player's sentient and steps along its lookahead each frame until it stands at
// the player; a goal no path reaches then gives "bad_path" while the server runs on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "game/actor.h"
#include "game/actor_test_support.h"
#include "game/actor_goal.h"
#include "game/actor_physics.h"
#include "game/g_local.h"
#include "game/path_follow.h"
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

namespace {

using testclient::TestClient;

constexpr float kStepPerFrame = 8.0f;

// What the zombie's think does this frame, set by the test between frames.
enum class Order { Wait, PathToPlayer, Follow, PathToIsolated };

struct Walk {
    Order order = Order::Wait;
    sentient_t *target = nullptr;
    bool gotPath = false;
    std::vector<int> pathLengths; // the path's points left, each frame
    std::vector<std::pair<float, float>> trail;
    int badPaths = 0;
};
Walk s_walk;

void StepAlongLookahead(actor_t *self)
{
    path_t *path = &self->navigation.Path;
    actor_physics_t *phys = &self->Physics;
    const float *origin = self->ent->r.currentOrigin;
    Path_UpdateLookahead(path, origin, false, true, true, false);
    const float step = std::fmin(kStepPerFrame, path->fLookaheadDist);
    phys->ePhysicsType = AIPHYS_NORMAL;
    phys->fGravity = 800.0f;
    phys->prevanimdelta[0] = path->lookaheadDir[0] * step;
    phys->prevanimdelta[1] = path->lookaheadDir[1] * step;
    phys->prevanimdelta[2] = 0.0f;
    Vec3Copy(origin, phys->vOrigin);
    Actor_RunPhysics(phys); // through the think's collision context
    Vec3Copy(phys->vOrigin, self->ent->r.currentOrigin);
    s_walk.pathLengths.push_back(path->wPathLen);
    s_walk.trail.emplace_back(origin[0], origin[1]);
    // At the end: close enough to the goal the path ends at.
    if ((path->flags & PATH_LOOKAHEAD_AT_END) && path->fLookaheadDist < 40.0f)
        Actor_ClearPath(self);
}

actor_think_result_t TestThink(actor_t *self)
{
    switch (s_walk.order) {
    case Order::PathToPlayer:
        s_walk.gotPath = Actor_FindPathToSentient(self, s_walk.target);
        s_walk.order = Order::Follow;
        break;
    case Order::Follow:
        if (Actor_HasPath(self))
            StepAlongLookahead(self);
        break;
    case Order::PathToIsolated:
        Actor_FindPathToGoal(self);
        break;
    case Order::Wait:
        break;
    }
    return ACTOR_THINK_DONE;
}

void CountBadPath(unsigned int, unsigned int stringValue)
{
    if (!std::strcmp(SL_ConvertToString(stringValue), "bad_path"))
        ++s_walk.badPaths;
}

void RunFrames(int count)
{
    for (int i = 0; i < count; ++i)
        RunServerFrame();
}

float Dist2D(const float *a, float x, float y)
{
    return std::hypot(a[0] - x, a[1] - y);
}

TEST(ActorPathEndToEnd, TheZombieWalksItsPathToThePlayerAndAnUnreachableGoalGivesBadPath)
{
    InChild([] {
        FilesTestFileSystem fs;
        std::optional<ZombieTestType> type;
        ZombieLane_StartServer(fs, &type, TestThink, "", false);
        ASSERT_EQ(1, Actor_CountActors());
        actor_t *actor = &g_actors[0];
        game_entity_t *zombie = actor->ent;
        type->SetModel(zombie);
        ASSERT_EQ(static_cast<uint32_t>(kZombieLaneNodes + 1), g_pathData.nodeCount);

        const std::unique_ptr<TestClient> client = testclient::NewPeerClient(0x2352);
        testclient::GameState state;
        JoinGame(*client, &state);
        const vec3_t playerSpot = {kZombieLane[kZombieLaneNodes - 1][0], kZombieLane[kZombieLaneNodes - 1][1], 0.0f};
        SpawnPlayer(0, playerSpot);
        game_entity_t *player = &g_entities[0];
        ASSERT_NE(nullptr, player->sentient);

        s_walk.target = player->sentient;
        s_walk.order = Order::PathToPlayer;
        RunServerFrame();
        ASSERT_TRUE(s_walk.gotPath);
        const path_t &path = actor->navigation.Path;
        EXPECT_EQ(kZombieLaneNodes, path.wPathLen) << "every node of the lane, the last at the player";
        EXPECT_EQ(playerSpot[0], path.vFinalGoal[0]);
        EXPECT_EQ(playerSpot[1], path.vFinalGoal[1]);
        // The loopback player's sentient found the node it stands on.
        const path_node_t *under = Sentient_NearestNode(player->sentient);
        ASSERT_NE(nullptr, under);
        EXPECT_EQ(kZombieLane[kZombieLaneNodes - 1][0], under->constant.origin[0]);
        EXPECT_EQ(kZombieLane[kZombieLaneNodes - 1][1], under->constant.origin[1]);

        const int frames = static_cast<int>(kZombieLaneLength / kStepPerFrame) + 40;
        for (int i = 0; i < frames && Actor_HasPath(actor); ++i) {
            ASSERT_TRUE(client->SendMoves({svs.time}));
            RunServerFrame();
        }
        EXPECT_FALSE(Actor_HasPath(actor)) << "it reached the end";
        EXPECT_LE(s_walk.pathLengths.back(), 2) << "on the last segment at the end";
        // It went by each point of the lane before the next.
        const std::vector<float> misses = ZombiePathLane_CornerMisses(s_walk.trail, kZombieLaneNodes - 1);
        ASSERT_EQ(static_cast<size_t>(kZombieLaneNodes - 1), misses.size());
        for (size_t corner = 0; corner < misses.size(); ++corner)
            EXPECT_LT(misses[corner], 80.0f) << corner + 1;
        EXPECT_LT(Dist2D(zombie->r.currentOrigin, playerSpot[0], playerSpot[1]), 64.0f) << "stopped at the player";

        // A goal by the node no link reaches.
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = CountBadPath;
        const unsigned int id = GetEntityId(SCRIPTINSTANCE_SERVER, zombie->s.number, 0, 0);
        Scr_AddRefToObject(SCRIPTINSTANCE_SERVER, id);
        const vec3_t isolated = {kZombieIsolated[0], kZombieIsolated[1], 0.0f};
        Vec3Copy(isolated, actor->goal.scriptGoal.pos);
        Actor_SetGoalRadius(&actor->goal.scriptGoal, 10.0f);
        s_walk.order = Order::PathToIsolated;
        const int thinkTime = zombie->thinkTime;
        RunFrames(3);
        EXPECT_GE(s_walk.badPaths, 1);
        EXPECT_FALSE(Actor_HasPath(actor));
        EXPECT_GT(zombie->thinkTime, thinkTime) << "the server runs on";
        EXPECT_TRUE(zombie->r.inuse);
        s_walk.order = Order::Wait;
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
        Scr_RemoveRefToObject(SCRIPTINSTANCE_SERVER, id);
    });
}

} // namespace
