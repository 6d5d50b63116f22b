// End to end on the server thread: a loopback server on the zombies test map in the zombies mode
// makes the map's actor (actor 0, with a sentient, dropped onto the floor); a test client gets
// its actor state in the snapshots; a state think walks it up the 16-unit step on the server
// thread; "g_ai 0" on the console keeps it where it is while the server runs on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/actor.h"
#include "game/actor_test_support.h"
#include "game/actor_animscript.h"
#include "game/actor_motion.h"
#include "game/actor_orient.h"
#include "game/actor_physics.h"
#include "game/actor_goal.h"
#include "game/actor_state.h"
#include "game/actor_team_move.h"
#include "game/actor_think.h"
#include "game/path_follow.h"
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
#include "support/zombie_path_lane.h"
#include "support/zombie_test_map.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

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

// Two zombies of the map beside a joined player: each sees it spending at most one sight trace
// a think, chooses it as its enemy and is alerted; a zombie killed into death keeps that state.
TEST(ActorEndToEnd, TwoZombiesSeeAndChooseTheJoinedPlayer)
{
    InChild([] {
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
        FilesTestFileSystem fs;
        std::optional<ZombieTestType> type;
        const float second[3] = {-128.0f, 64.0f, 8.0f};
        StartServerWithMapAndFiles(fs, ZombieTestMap_Build(ZombieTestMap_ActorEntity(kZombieTestClass, second)),
                                   {ZombieTestType::AnimStateDefFile()},
                                   [&] {
                                       DObj_InitStrings();
                                       type.emplace();
                                   },
                                   true);
        ASSERT_EQ(2, Actor_CountActors());
        actor_t *zombies[2] = {&g_actors[0], &g_actors[1]};
        for (actor_t *zombie : zombies) {
            type->SetModel(zombie->ent, kZombieEyedModel);
            Sentient_SetTeam(zombie->sentient, 1);
        }
        const std::unique_ptr<TestClient> client = testclient::NewPeerClient(0x2352);
        testclient::GameState state;
        JoinGame(*client, &state);
        game_entity_t *player = &g_entities[0];
        ASSERT_TRUE(player->client && player->sentient);
        // What the level's script does for a joined player: its team, and it plays.
        Sentient_SetTeam(player->sentient, 2);
        player->client->sess.sessionState = SESS_STATE_PLAYING;
        Vec3Set(player->client->ps.origin, 0.0f, 32.0f, 0.0f);
        for (int frame = 0; frame < 20; ++frame) {
            int before[2];
            for (int i = 0; i < 2; ++i)
                before[i] = zombies[i]->sight.sightTraceCount;
            ASSERT_TRUE(client->SendMoves({svs.time}));
            RunServerFrame();
            for (int i = 0; i < 2; ++i)
                EXPECT_LE(zombies[i]->sight.sightTraceCount - before[i], 1) << "zombie " << i << ", frame " << frame;
        }
        for (actor_t *zombie : zombies) {
            EXPECT_EQ(player, Actor_GetTargetEntity(zombie));
            EXPECT_GE(zombie->combat.alertlevel, 2);
            EXPECT_TRUE(zombie->sentientInfo[player->sentient - level.sentients].VisCache.bVisible);
        }
        zombies[1]->ent->health = 0;
        Actor_KillState(zombies[1], AIS_DEATH);
        zombies[1]->Physics.bIsAlive = 0;
        Actor_SetState(zombies[1], AIS_EXPOSED);
        RunFrames(1);
        EXPECT_EQ(AIS_DEATH, zombies[1]->state.eState[zombies[1]->state.stateLevel]);
        RunFrames(2);
        EXPECT_FALSE(g_actors[1].flags & ACTOR_FLAG_INUSE) << "without a death script it is a corpse at once";
    });
}

// The think of the lane test: the real pre-think (sight, threat), a path to the enemy, team
// movement choosing the walk, run or stop script, and the post-think's motion. It stands in for
// the move script only in playing the walk animation while the move mode walks or runs.
actor_think_result_t WalkToEnemyWithTeam(actor_t *self)
{
    Actor_PreThink(self);
    game_entity_t *enemy = Actor_GetTargetEntity(self);
    if (enemy && !Actor_HasPath(self) && Vec3DistanceSq(enemy->r.currentOrigin, self->ent->r.currentOrigin) > 64.0f * 64.0f)
        Actor_FindPathToSentient(self, enemy->sentient);
    if (Actor_HasPath(self)) {
        Actor_SetOrientMode(self, AI_ORIENT_TO_MOTION);
        Actor_MoveAlongPathWithTeam(self, 0, false, false);
    } else {
        Actor_AnimStop(self, Actor_GetStopSlot(self));
    }
    self->ent->s.un2.animState.state = self->anim.movemode >= AI_MOVE_WALK ? 1 : 0;
    Actor_PostThink(self);
    return ACTOR_THINK_DONE;
}

TEST(ActorEndToEnd, TwoZombiesWalkTheLaneToThePlayerAndStandAtIt)
{
    InChild([] {
        FilesTestFileSystem fs;
        std::optional<ZombieTestType> type;
        const float second[3] = {-128.0f, 60.0f, 8.0f};
        ZombieLane_StartServer(fs, &type, WalkToEnemyWithTeam, ZombieTestMap_ActorEntity(kZombieTestClass, second));
        ASSERT_EQ(2, Actor_CountActors());
        actor_t *zombies[2] = {&g_actors[0], &g_actors[1]};
        for (actor_t *zombie : zombies) {
            type->SetModel(zombie->ent, kZombieEyedModel);
            Sentient_SetTeam(zombie->sentient, 1);
        }
        const std::unique_ptr<TestClient> client = testclient::NewPeerClient(0x2353);
        testclient::GameState state;
        JoinGame(*client, &state);
        const vec3_t spot = {kZombieLane[2][0], kZombieLane[2][1], 0.0f};
        SpawnPlayer(0, spot);
        game_entity_t *player = &g_entities[0];
        ASSERT_NE(nullptr, player->sentient);
        Sentient_SetTeam(player->sentient, 2);
        // Which of the two reaches the player first depends on when each chose it (the join takes
        // more frames on a loaded machine); neither may walk through the other on the way.
        const float apart = zombies[0]->ent->r.maxs[0] + zombies[1]->ent->r.maxs[0];
        float closest = std::numeric_limits<float>::max();
        for (int frame = 0; frame < 160; ++frame) {
            ASSERT_TRUE(client->SendMoves({svs.time}));
            RunServerFrame();
            const float *a = zombies[0]->ent->r.currentOrigin;
            const float *b = zombies[1]->ent->r.currentOrigin;
            closest = std::min(closest, std::hypot(b[0] - a[0], b[1] - a[1]));
        }
        // Crowding lets bodies touch and press a little; walking through would bring them together.
        EXPECT_GT(closest, 0.5f * apart) << "neither walked through the other";
        for (actor_t *zombie : zombies) {
            EXPECT_EQ(player, Actor_GetTargetEntity(zombie));
            EXPECT_GE(zombie->combat.alertlevel, 2);
        }
        float dist[2];
        for (int i = 0; i < 2; ++i)
            dist[i] = std::hypot(zombies[i]->ent->r.currentOrigin[0] - spot[0], zombies[i]->ent->r.currentOrigin[1] - spot[1]);
        EXPECT_LT(std::min(dist[0], dist[1]), 64.0f) << "one walked to the player";
        EXPECT_LT(std::max(dist[0], dist[1]), 96.0f) << "the other followed along the lane";

    });
}

} // namespace

namespace {

// The think of the path test: one path down the lane, walked as the move script would have it
// (the walk move mode, the code anim mode and the walk animation), and the post-think's motion.
bool s_pathFound;

actor_think_result_t WalkThePath(actor_t *self)
{
    Actor_PreThink(self);
    if (!s_pathFound) {
        const vec3_t end = {kZombieLane[2][0], kZombieLane[2][1], 0.0f};
        s_pathFound = Actor_FindPathToPoint(self, end, nullptr, true);
    }
    self->anim.eAnimMode = AI_ANIM_MOVE_CODE;
    self->anim.movemode = Actor_HasPath(self) ? AI_MOVE_WALK : AI_MOVE_STOP;
    self->ent->s.un2.animState.state = Actor_HasPath(self) ? 1 : 0;
    Actor_PostThink(self);
    return ACTOR_THINK_DONE;
}

TEST(ActorEndToEnd, TheCodeMoveWalksAZombieAlongItsPathOntoItsEndPoint)
{
    InChild([] {
        FilesTestFileSystem fs;
        std::optional<ZombieTestType> type;
        ZombieLane_StartServer(fs, &type, WalkThePath);
        ASSERT_EQ(1, Actor_CountActors());
        actor_t *zombie = &g_actors[0];
        type->SetModel(zombie->ent, kZombieEyedModel);
        int frames = 0;
        while ((!s_pathFound || Actor_HasPath(zombie)) && frames < 200) {
            RunServerFrame();
            ++frames;
        }
        ASSERT_TRUE(s_pathFound);
        EXPECT_LT(frames, 200);
        EXPECT_GT(frames, 40) << "200 units at the walk's 64 a second";
        const float *at = zombie->ent->r.currentOrigin;
        EXPECT_NEAR(kZombieLane[2][0], at[0], 0.01f);
        EXPECT_NEAR(kZombieLane[2][1], at[1], 0.01f) << "on the end point";
    });
}

} // namespace
