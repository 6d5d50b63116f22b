// End to end on the server thread: a loopback server in the zombies mode on the zombies test map
// with its lane graph; the test client spawns as a player hostile to the zombie 600 units away
// along the nodes. The zombie comes from the map's perfect-info spawner ("dospawn"), so it knows
// the player from its spawn on and keeps track of it by its own senses; the level script's
// "setgoalentity" call is made through the method's native. Its exposed think takes the player as
// its enemy, paths to it and closes in, walking by the state its move script (a fixture standing
// in for the species' scripts) chooses, then fights it; its origins and states are read from the
// client's snapshots. When the player moves it re-plans and follows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "bgame/bg_animstate_defs.h"
#include "game/actor.h"
#include "game/actor_test_support.h"
#include "game/actor_animscript.h"
#include "game/g_scr_callbacks.h"
#include "game/actor_exposed_zombie.h"
#include "game/actor_goal.h"
#include "game/actor_senses.h"
#include "game/actor_spawn.h"
#include "game/actor_spawner.h"
#include "game/g_scr_actor_methods.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "support/scr_bytecode_assembler.h"
#include "clientscript/scr_vm.h"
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
    std::vector<int> movingAnimModes; // each think that ends with a path
    std::vector<int> pathTimes;       // each new path's find time
    bool fought = false;
};
Watch s_watch;

// The species' animation scripts as far as this walk needs them: the move script chooses the
// "walk" state of the type's animation state definition, the combat and stop scripts "idle"; each
// then stays running.
class ZombieAnimScripts {
public:
    ZombieAnimScripts()
        : m_saved(g_scr_data.zombieAnimScripts), m_walk(SL_GetString("walk", 0)), m_idle(SL_GetString("idle", 0))
    {
        m_method.push_back({{.method = ActorCmd_SetAnimStateFromASD}, "setanimstatefromasd", 0, 0, 0, nullptr});
        const ScrAssembler::Label walk = AddStateScript(m_walk);
        const ScrAssembler::Label idle = AddStateScript(m_idle);
        m_code.Finish();
        scr_animscript_t &scripts = g_scr_data.zombieAnimScripts;
        scripts.move = {m_code.Pos(walk), 0};
        scripts.combat = {m_code.Pos(idle), 0};
        scripts.stop = {m_code.Pos(idle), 0};
    }
    ~ZombieAnimScripts()
    {
        g_scr_data.zombieAnimScripts = m_saved;
        SL_RemoveRefToString(m_walk);
        SL_RemoveRefToString(m_idle);
    }

private:
    // self setanimstatefromasd(state); wait 10;
    ScrAssembler::Label AddStateScript(unsigned int state)
    {
        const ScrAssembler::Label label = m_code.NewLabel();
        m_code.Function(label);
        m_code.Op(OP_CheckParams);
        m_code.Op(OP_PushCallMarker);
        m_code.Op(OP_PushString);
        m_code.U16(state);
        m_code.Op(OP_PushSelf);
        m_code.Op(OP_CallBuiltinMethod);
        m_code.U8(1);
        m_code.Ptr(&m_method.back());
        m_code.Op(OP_Pop);
        m_code.PushFloat(10.0f);
        m_code.Op(OP_Wait);
        m_code.Op(OP_End);
        return label;
    }

    scr_animscript_t m_saved;
    unsigned int m_walk;
    unsigned int m_idle;
    std::deque<BuiltinProfileInfo> m_method;
    ScrAssembler m_code;
};

// The zombie's exposed think, watched.
actor_think_result_t ExposedWatched(actor_t *self)
{
    const actor_think_result_t result = Actor_Exposed_Think(self);
    s_watch.subStates.push_back(self->state.eSubState[self->state.stateLevel]);
    s_watch.trail.emplace_back(self->ent->r.currentOrigin[0], self->ent->r.currentOrigin[1]);
    if (Actor_HasPath(self)) {
        s_watch.movingAnimModes.push_back(self->anim.eAnimMode);
        const int found = self->navigation.Path.iPathTime;
        if (s_watch.pathTimes.empty() || s_watch.pathTimes.back() != found)
            s_watch.pathTimes.push_back(found);
    }
    const game_entity_t *enemy = Actor_GetTargetEntity(self);
    if (enemy && !Actor_HasPath(self) && !std::strcmp(self->debugThinkName, "exposed_combat") &&
        Vec2DistanceSq(enemy->r.currentOrigin, self->ent->r.currentOrigin) <
            self->combat.pathenemyfightdist * self->combat.pathenemyfightdist)
        s_watch.fought = self->anim.pAnimScriptFunc == Actor_GetAnimSlot(self, &scr_animscript_t::combat);
    return result;
}

constexpr float kFightDist = 64.0f;

// The map's perfect-info spawner on the lane's first node; the map's own actor is freed.
constexpr int kPerfectInfoSpawner = ACTOR_SPAWNFLAG_SPAWNER | 8;

game_entity_t *FindSpawner(int spawnflags)
{
    for (int i = 0; i < level.num_entities; ++i) {
        game_entity_t *ent = &g_entities[i];
        if (ent->r.inuse && !ent->actor && ent->spawnflags == spawnflags)
            return ent;
    }
    return nullptr;
}

struct NativeCall : GameTest {
    using GameTest::AsNative;
};

// The level script's "self setgoalentity(player)", through the method's native.
void ScriptSetGoalEntity(game_entity_t *self, game_entity_t *goal)
{
    const unsigned int id = GetEntityId(SCRIPTINSTANCE_SERVER, goal->s.number, 0, 0);
    Scr_AddRefToObject(SCRIPTINSTANCE_SERVER, id);
    VariableValue arg;
    arg.type = VAR_POINTER;
    arg.u.pointerValue = id;
    const scr_entref_t ref = {static_cast<uint16_t>(self->s.number), 0, 0};
    EXPECT_EQ("", NativeCall::AsNative({arg}, [&] { ActorCmd_SetGoalEntity(ref); }));
}

// What the client's snapshots showed of the zombie: its origin (x, y) and its animation state.
struct Seen {
    std::vector<std::pair<float, float>> origins;
    std::vector<int> animStates;
};

// One frame: the client's moves, the server frame, and the zombie in every snapshot the client
// decoded.
void RunFrameReadingSnapshots(TestClient &client, int zombieNum, Seen *seen)
{
    ASSERT_TRUE(client.SendMoves({svs.time}));
    RunServerFrame();
    for (const testclient::Snapshot &snapshot : DrainSnapshots(client)) {
        const auto it = snapshot.entityStates.find(zombieNum);
        if (it == snapshot.entityStates.end())
            continue;
        seen->origins.emplace_back(it->second.lerp.pos.trBase[0], it->second.lerp.pos.trBase[1]);
        seen->animStates.push_back(it->second.un2.animState.state & ~ANIM_STATE_TOGGLEBIT);
    }
}

// The index of the named state in the type's animation state definition.
int AnimStateIndex(const game_entity_t *ent, const char *name)
{
    const unsigned int string = SL_GetString(name, 0);
    const int state = BG_AnimStateDef_FindState(&ent->s, string);
    SL_RemoveRefToString(string);
    return state;
}

TEST(ActorExposedEndToEnd, TheZombieTakesThePlayerAsEnemyWalksTheLaneToItAndFollowsItsMove)
{
    InChild([] {
        FilesTestFileSystem fs;
        std::optional<ZombieTestType> type;
        const float spawnerOrigin[3] = {kZombieLane[0][0], kZombieLane[0][1], kZombieActorOrigin[2]};
        ZombieLane_StartServer(fs, &type, ExposedWatched,
                               ZombieTestMap_ActorEntity(kZombieTestClass, spawnerOrigin, kPerfectInfoSpawner));
        ASSERT_EQ(1, Actor_CountActors());
        G_FreeEntity(g_actors[0].ent);
        ZombieAnimScripts animScripts;

        const std::unique_ptr<TestClient> client = testclient::NewPeerClient(0x2353);
        testclient::GameState state;
        JoinGame(*client, &state);
        const vec3_t playerSpot = {kZombieLane[kZombieLaneNodes - 1][0], kZombieLane[kZombieLaneNodes - 1][1], 0.0f};
        SpawnPlayer(0, playerSpot);
        game_entity_t *player = &g_entities[0];
        ASSERT_NE(nullptr, player->sentient);
        Sentient_SetTeam(player->sentient, 1);

        game_entity_t *spawner = FindSpawner(kPerfectInfoSpawner);
        ASSERT_NE(nullptr, spawner);
        game_entity_t *zombie = Actor_SpawnFromSpawner(spawner, 0, false, true);
        ASSERT_NE(nullptr, zombie) << "dospawn";
        ASSERT_EQ(1, Actor_CountActors());
        actor_t *actor = zombie->actor;
        type->SetModel(zombie, kZombieEyedModel);
        Sentient_SetTeam(actor->sentient, 2);
        actor->combat.pathenemyfightdist = kFightDist;
        ScriptSetGoalEntity(zombie, player);
        const int spawnTime = level.time;
        Seen seen;

        for (int i = 0; i < 200 && !s_watch.fought; ++i)
            RunFrameReadingSnapshots(*client, zombie->s.number, &seen);
        ASSERT_TRUE(Actor_GetTargetEntity(actor)) << "the player became its enemy";
        EXPECT_EQ(player, Actor_GetTargetEntity(actor));
        ASSERT_FALSE(s_watch.subStates.empty());
        EXPECT_EQ(EXPOSED_COMBAT, s_watch.subStates.back());
        EXPECT_TRUE(s_watch.fought) << "it stood and started its combat script at the end";
        ASSERT_FALSE(s_watch.movingAnimModes.empty());
        for (const int mode : s_watch.movingAnimModes)
            EXPECT_EQ(AI_ANIM_MOVE_CODE, mode) << "moved by code";
        const size_t pathsBefore = s_watch.pathTimes.size();
        // The client saw it walk (its move script's state) and stand (its combat script's).
        const int walk = AnimStateIndex(zombie, "walk");
        const int idle = AnimStateIndex(zombie, "idle");
        ASSERT_GE(walk, 0);
        ASSERT_NE(walk, idle);
        ASSERT_EQ(seen.origins.size(), seen.animStates.size());
        // Once standing it only settles on its goal (a few units).
        float settled = 0.0f;
        bool walked = false;
        bool standing = false;
        for (size_t i = 1; i < seen.origins.size(); ++i) {
            const float step = std::hypot(seen.origins[i].first - seen.origins[i - 1].first,
                                          seen.origins[i].second - seen.origins[i - 1].second);
            walked = walked || seen.animStates[i] == walk;
            standing = standing || (walked && seen.animStates[i] == idle);
            if (standing) {
                settled += step;
            } else if (step > 1.0f) {
                EXPECT_EQ(walk, seen.animStates[i]) << "snapshot " << i << " moved " << step;
            }
        }
        EXPECT_TRUE(standing);
        EXPECT_LT(settled, 16.0f);
        EXPECT_EQ(idle, seen.animStates.back());
        EXPECT_LT(Vec2DistanceSq(zombie->r.currentOrigin, playerSpot), kFightDist * kFightDist);
        // It went by the lane's corners in order (the smoothed path cuts them a little).
        const std::vector<float> misses = ZombiePathLane_CornerMisses(seen.origins, kZombieLaneNodes - 2);
        ASSERT_EQ(static_cast<size_t>(kZombieLaneNodes - 2), misses.size());
        for (size_t corner = 0; corner < misses.size(); ++corner)
            EXPECT_LT(misses[corner], 100.0f) << corner + 1;

        // The player moves 200 units back up the lane: the zombie re-plans and follows.
        const vec3_t moved = {kZombieLane[4][0], kZombieLane[4][1], 0.0f};
        SpawnPlayer(0, moved);
        s_watch.fought = false;
        const size_t before = seen.origins.size();
        for (int i = 0; i < 200 && !s_watch.fought; ++i)
            RunFrameReadingSnapshots(*client, zombie->s.number, &seen);
        EXPECT_GT(s_watch.pathTimes.size(), pathsBefore) << "it re-planned";
        EXPECT_GT(seen.origins.size(), before + 10) << "the client saw it walk there";
        const float lastSeen[2] = {seen.origins.back().first, seen.origins.back().second};
        EXPECT_LT(Vec2DistanceSq(lastSeen, moved), kFightDist * kFightDist) << "as the client saw it last";
        EXPECT_TRUE(s_watch.fought);
        EXPECT_LT(Vec2DistanceSq(zombie->r.currentOrigin, moved), kFightDist * kFightDist);
        for (int i = 0; i < 10; ++i)
            RunFrameReadingSnapshots(*client, zombie->s.number, &seen);
        EXPECT_TRUE(zombie->r.inuse) << "the server runs on";
        EXPECT_GT(Actor_GetSentientInfo(actor, player->sentient)->VisCache.iLastVisTime, spawnTime)
            << "its own sight kept track of the player";
        EXPECT_EQ(player, Actor_GetTargetEntity(actor));
    });
}

} // namespace
