// The actor think on the zombies test map: the AI settings it reads, g_ai 0, an actor without a
// model, repeated state thinks after state changes, and the "goal" notify of an actor in its goal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_movers.h"
#include "game/actor_dvars.h"
#include "game/actor_motion.h"
#include "game/actor_physics.h"
#include "game/actor_test_support.h"
#include "game/actor_think.h"
#include "game/g_animscripted.h"
#include "game/g_mover.h"
#include "game/g_utils.h"
#include "game/pathnode.h"
#include "game/sentient.h"
#include "game/g_dobj.h"
#include "game/g_scr_const.h"
#include "game/g_tagging.h"
#include "support/cl_debug_capture.h"
#include "game/g_dvars.h"
#include "game/g_scr_actor.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "server/sv_game.h"
#include "support/engine_test_env.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"

namespace {

class ActorThinkTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        m_saved = AIFuncTable[AI_SPECIES_ZOMBIE][AIS_EXPOSED];
        s_thinks = 0;
        s_stateChanges = 0;
    }
    void TearDown() override
    {
        AIFuncTable[AI_SPECIES_ZOMBIE][AIS_EXPOSED] = m_saved;
        ZombieGameTest::TearDown();
    }
    game_entity_t *MapActor()
    {
        game_entity_t *ent = g_actors[0].ent;
        m_type->SetModel(ent);
        return ent;
    }
    // The exposed think counts its runs and changes the state on its first s_stateChanges runs.
    static actor_think_result_t CountingThink(actor_t *self)
    {
        if (++s_thinks > s_stateChanges)
            return ACTOR_THINK_DONE;
        Actor_SetState(self, AIS_EXPOSED);
        return ACTOR_THINK_REPEAT;
    }
    void CountThinks(int stateChanges)
    {
        s_stateChanges = stateChanges;
        AIFuncTable[AI_SPECIES_ZOMBIE][AIS_EXPOSED].pfnThink = CountingThink;
    }

    static int s_thinks;
    static int s_stateChanges;
    AIStateFuncs m_saved = {};
};

int ActorThinkTest::s_thinks;
int ActorThinkTest::s_stateChanges;

struct SettingRow {
    const char *name;
    dvarType_t type;
    float value; // bool and int values as floats
    uint32_t flags;
};

TEST_F(ActorThinkTest, TheAISettingsExistWithTheirDefaultsAndFlags)
{
    const SettingRow rows[] = {
        {"g_ai", DVAR_TYPE_BOOL, 1, 0x2080},
        {"g_spawnai", DVAR_TYPE_BOOL, 1, 0x20a0},
        {"ai_turnRate", DVAR_TYPE_FLOAT, 0.3f, 0x4080},
        {"ai_corpseCount", DVAR_TYPE_INT, 8, 0x2001},
        {"ai_pathRandomPercent", DVAR_TYPE_INT, 50, 0x2080},
        {"ai_pathMomentum", DVAR_TYPE_FLOAT, 0.78f, 0x2080},
        {"ai_threatUpdateInterval", DVAR_TYPE_INT, 500, 0x2080},
        {"ai_eventDistFootstep", DVAR_TYPE_FLOAT, 512, 0x3080},
        {"ai_eventDistBadPlace", DVAR_TYPE_FLOAT, 256, 0x3080},
        {"g_aiEventDump", DVAR_TYPE_INT, -1, 0x80},
        {"ai_showPaths", DVAR_TYPE_INT, 0, 0x80},
        {"ai_debugEntIndex", DVAR_TYPE_INT, -1, 0x0},
        {"g_actorAndVehicleAntilagDebug", DVAR_TYPE_BOOL, 0, 0x2080},
        {"phys_ai_collision_mode", DVAR_TYPE_INT, 1, 0x84000},
    };
    for (const SettingRow &row : rows) {
        const dvar_t *dvar = Dvar_FindByName(row.name);
        ASSERT_NE(nullptr, dvar) << row.name;
        EXPECT_EQ(row.type, dvar->type) << row.name;
        EXPECT_EQ(row.flags, dvar->flags & row.flags) << row.name;
        const float reset = row.type == DVAR_TYPE_FLOAT ? dvar->reset.value
                            : row.type == DVAR_TYPE_BOOL ? (dvar->reset.enabled ? 1.0f : 0.0f)
                                                         : static_cast<float>(dvar->reset.integer);
        EXPECT_EQ(row.value, reset) << row.name;
    }
    const dvar_t *orient = Dvar_FindByName("ai_moveOrientMode");
    ASSERT_NE(nullptr, orient);
    ASSERT_EQ(7, orient->domain.enumeration.stringCount);
    EXPECT_STREQ("goal", orient->domain.enumeration.strings[6]);
    EXPECT_EQ(3, Dvar_FindByName("ai_showNodeDrawType")->domain.enumeration.stringCount);
}

TEST_F(ActorThinkTest, WithAIOffOnlyTheNextThinkAdvances)
{
    game_entity_t *ent = MapActor();
    CountThinks(0);
    Dvar_SetBoolFromSource(g_ai, false, DVAR_SOURCE_INTERNAL);
    const float x = ent->r.currentOrigin[0];
    Think(ent);
    EXPECT_EQ(0, s_thinks);
    EXPECT_EQ(level.time + 50, ent->thinkTime);
    EXPECT_EQ(x, ent->r.currentOrigin[0]);
    Dvar_SetBoolFromSource(g_ai, true, DVAR_SOURCE_INTERNAL);
    Think(ent);
    EXPECT_EQ(1, s_thinks);
}

TEST_F(ActorThinkTest, DisabledZombiesStopThinkingUntilEnabled)
{
    game_entity_t *ent = MapActor();
    CountThinks(0);
    GScr_DisableZombies();
    Think(ent);
    EXPECT_EQ(0, s_thinks);
    GScr_EnableZombies();
    Think(ent);
    EXPECT_EQ(1, s_thinks);
}

TEST_F(ActorThinkTest, AnActorWithoutAModelIsDeleted)
{
    game_entity_t *ent = g_actors[0].ent;
    MarkPrints();
    Think(ent);
    EXPECT_NE(std::string::npos, PrintsSinceMark().find("^3Deleting AI without a model.\n"));
    EXPECT_FALSE(ent->r.inuse);
    EXPECT_EQ(0, Actor_CountActors());
}

TEST_F(ActorThinkTest, ThreeStateChangesInAFrameGiveFourThinks)
{
    game_entity_t *ent = MapActor();
    CountThinks(3);
    Think(ent);
    EXPECT_EQ(4, s_thinks);
    EXPECT_EQ(level.time + 50, ent->thinkTime);
    EXPECT_EQ(0, ent->actor->state.transitionCount);
}

TEST_F(ActorThinkTest, GoalIsNotifiedOnEveryThinkInsideTheGoal)
{
    game_entity_t *ent = MapActor();
    WatchNotifies(ent);
    Think(ent);
    Think(ent);
    EXPECT_EQ(2, NotifyCount("goal"));
    ent->actor->goal.scriptGoal.pos[0] += 100.0f;
    Think(ent);
    EXPECT_EQ(2, NotifyCount("goal")) << "outside its goal";
}

TEST_F(ActorThinkTest, TheThinkPublishesTheActorStateAndItsTrajectories)
{
    game_entity_t *ent = MapActor();
    Think(ent);
    const actorState_t &state = ent->actor->actorState;
    EXPECT_EQ(0, state.actorIndex);
    EXPECT_EQ(ent->s.number, state.entityNum);
    EXPECT_EQ(ent->model, state.modelindex);
    EXPECT_STREQ("test_twotag", g_actorInfo[0].modelName);
    EXPECT_EQ(1, ent->s.lerp.pos.trType);
    EXPECT_EQ(ent->r.currentOrigin[0], ent->s.lerp.pos.trBase[0]);
}

// The hit-location debug of every entity, or of this one by its number, computes the whole
// skeleton at each think.
TEST_F(ActorThinkTest, TheHitLocationDebugComputesTheWholeSkeleton)
{
    game_entity_t *ent = MapActor();
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    ASSERT_TRUE(obj && g_debugLocDamage && g_debugLocDamageEntity);
    uint32_t all[DOBJ_PART_BITS_WORDS] = {};
    for (int bone = 0; bone < DObjGetNumBones(obj); ++bone)
        DObjPartBitsSet(all, bone);
    SV_ResetSkelCache();
    Think(ent);
    EXPECT_FALSE(DObjSkelAreBonesUpToDate(obj, all)) << "off by default";
    EngineEnv_SetDvar(g_debugLocDamageEntity, ent->s.number + 1);
    SV_ResetSkelCache();
    Think(ent);
    EXPECT_FALSE(DObjSkelAreBonesUpToDate(obj, all)) << "another entity";
    EngineEnv_SetDvar(g_debugLocDamageEntity, ent->s.number);
    SV_ResetSkelCache();
    Think(ent);
    EXPECT_TRUE(DObjSkelAreBonesUpToDate(obj, all)) << "this entity";
    EngineEnv_SetDvar(g_debugLocDamageEntity, -1);
    EngineEnv_SetDvar(g_debugLocDamage, true);
    SV_ResetSkelCache();
    Think(ent);
    EXPECT_TRUE(DObjSkelAreBonesUpToDate(obj, all)) << "every entity";
    EngineEnv_SetDvar(g_debugLocDamage, false);
}

// In the code move the motion draws the path, in the others the post-think: once a frame either way.
TEST_F(ActorThinkTest, ThePostThinkDrawsThePathOnceWhenAsked)
{
    actor_t *actor = &g_actors[0];
    path_t &path = actor->navigation.Path;
    path.wPathLen = path.wOrigPathLen = 3;
    for (int i = 0; i < 3; ++i) {
        path.pts[i].vOrigPoint[0] = -16.0f * static_cast<float>(i);
        path.pts[i].iNodeNum = -1;
    }
    Dvar_SetIntFromSource(ai_showPaths, 1, DVAR_SOURCE_INTERNAL);
    TestDebug_ClearLines();
    actor->anim.eAnimMode = AI_ANIM_MOVE_CODE;
    Actor_RunInCollisionContext(actor, [&] { Actor_PostThink(actor); });
    EXPECT_EQ(2, TestDebug_LineCount());
    TestDebug_ClearLines();
    actor->anim.eAnimMode = AI_ANIM_USE_BOTH_DELTAS;
    Actor_RunInCollisionContext(actor, [&] { Actor_PostThink(actor); });
    EXPECT_EQ(2, TestDebug_LineCount());
    TestDebug_ClearLines();
    Dvar_SetIntFromSource(ai_showPaths, 0, DVAR_SOURCE_INTERNAL);
    Path_Clear(&path);
}

// The handler's bone controller turns the model's origin tag about the vertical by the turn
// interpolation's fraction of its scale: a quarter into a blend-in, three quarters into a blend-out
// (the turn going back), nothing once the interpolation is off. The small step goes with it.
TEST_F(ActorThinkTest, WhileTheTurnLerpRunsTheOriginTagTurnsByItsFractionOfTheScale)
{
    game_entity_t *ent = MapActor();
    actor_t *actor = ent->actor;
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    uint8_t bone = 0;
    ASSERT_TRUE(DObjGetBoneIndex(obj, scr_const.tag_origin, &bone));
    const auto originQuat = [&] {
        SV_ResetSkelCache();
        G_DObjCalcBone(ent, bone);
        const float *q = SV_DObjGetMatrixArray(ent)[bone].quat;
        return std::vector<float>(q, q + 4);
    };
    struct Case {
        int duration;
        float degrees;
    };
    for (const Case c : {Case{1000, 20.0f}, Case{-1000, 60.0f}}) {
        actor->turnLerp = {level.time - 250, c.duration, 80.0f, 1};
        const std::vector<float> q = originQuat();
        const float half = DegToRad(c.degrees) * 0.5f;
        EXPECT_NEAR(0.0f, q[0], 1e-5f) << c.duration;
        EXPECT_NEAR(0.0f, q[1], 1e-5f);
        EXPECT_NEAR(std::sin(half), q[2], 1e-5f);
        EXPECT_NEAR(std::cos(half), q[3], 1e-5f);
    }
    actor->turnLerp.blend = 0;
    EXPECT_NEAR(1.0f, originQuat()[3], 1e-6f) << "no turn without the interpolation";

    // A blend-in whose time ran out stays on (at its whole turn) and keeps the small step.
    actor->turnLerp = {level.time - 2000, 1000, 80.0f, 1};
    actor->Physics.bSmallStep = 1;
    Think(ent);
    EXPECT_EQ(1, actor->Physics.bSmallStep);
    EXPECT_NEAR(std::sin(DegToRad(40.0f)), originQuat()[2], 1e-5f);
    actor->turnLerp = {level.time - 2000, -1000, 80.0f, 1};
    Think(ent);
    EXPECT_EQ(0, actor->Physics.bSmallStep) << "a blend-out that ran out ends the interpolation";
    EXPECT_EQ(0, actor->turnLerp.blend);
}

// An actor standing on a mover that keeps a position history is listed among the frame's movers
// and carries the history bit itself, so that its own history is kept; one standing on the world
// is neither. The bit is the entity state's, never the game flag of the same value, which makes
// a mover slide.
TEST_F(ActorThinkTest, AnActorOnAMoverIsListedAmongTheFramesMovers)
{
    game_entity_t *ent = MapActor();
    game_entity_t *mover = G_Spawn();
    mover->s.lerp.eFlags2 |= EF2_POSITION_HISTORY;
    G_ClearMovers();
    const int *list = nullptr;
    ent->s.groundEntityNum = static_cast<uint16_t>(mover->s.number);
    Actor_RegisterMover(ent);
    ASSERT_EQ(1, G_GetMovers(&list));
    EXPECT_EQ(ent->s.number, list[0]);
    EXPECT_NE(0, ent->s.lerp.eFlags2 & EF2_POSITION_HISTORY);
    EXPECT_EQ(0, ent->flags & FL_MOVER_SLIDE);
    EXPECT_NE(nullptr, BG_FindServerPositionHistory(ent)) << "the ride is recorded";
    EXPECT_TRUE(G_EntNumHasEFlag2Bit31(ent->s.number, level.num_entities));
    ent->s.groundEntityNum = ENTITYNUM_WORLD;
    Actor_RegisterMover(ent);
    EXPECT_EQ(0, ent->s.lerp.eFlags2 & EF2_POSITION_HISTORY);
    EXPECT_EQ(1, G_GetMovers(&list)) << "not listed again";
    // Linked to the mover instead of standing on it, the actor rides it too.
    G_ClearMovers();
    mover->flags |= FL_SUPPORTS_LINKTO;
    ASSERT_TRUE(G_EntLinkToParent(ent, mover, 0));
    Actor_RegisterMover(ent);
    EXPECT_NE(0, ent->s.lerp.eFlags2 & EF2_POSITION_HISTORY);
    ASSERT_EQ(1, G_GetMovers(&list));
    EXPECT_EQ(ent->s.number, list[0]);
    G_DetachEntity(ent);
    G_ClearMovers();
    BG_FreeEntityPositionHistory(ent);
    G_FreeEntity(mover);
}

// What a state's think leaves of the path is checked after it: the lookahead on the path (and
// short of its end while it has a distance left), a negotiation between two nodes, and the
// follower on the point where the path ends or its negotiation begins.
TEST_F(ActorThinkTest, APathAStateThinkBreaksIsCaughtAfterTheThink)
{
    struct Case {
        const char *name;
        void (*breakIt)(path_t *path);
        const char *expression;
    };
    static const Case cases[] = {
        {"lookahead past the path", [](path_t *p) { p->lookaheadNextNode = p->wPathLen; }, "lookaheadNextNode < len"},
        {"lookahead distance on the last point",
         [](path_t *p) {
             p->lookaheadNextNode = static_cast<int16_t>(p->wPathLen - 1);
             p->fLookaheadDistToNextNode = 4.0f;
         },
         "lookaheadNextNode < len - 1"},
        {"negotiation from no node",
         [](path_t *p) {
             p->wNegotiationStartNode = 1;
             p->pts[1].iNodeNum = -1;
         },
         "pts[neg].iNodeNum >= 0"},
        {"follower off the path's end",
         [](path_t *p) {
             p->wPathLen = 1;
             p->vCurrPoint[0] = p->pts[0].vOrigPoint[0] + 8.0f;
         },
         "path.vCurrPoint[0] == begin[0]"},
    };
    static const Case *s_case;
    AIFuncTable[AI_SPECIES_ZOMBIE][AIS_EXPOSED].pfnThink = [](actor_t *self) {
        path_t *path = &self->navigation.Path;
        *path = path_t{};
        path->wPathLen = path->wOrigPathLen = 2;
        path->pts[0].iNodeNum = path->pts[1].iNodeNum = -1;
        path->pts[0].fOrigLength = 16.0f;
        path->pts[1].vOrigPoint[0] = 16.0f;
        Vec3Copy(path->pts[1].vOrigPoint, path->vCurrPoint);
        if (s_case)
            s_case->breakIt(path);
        return ACTOR_THINK_DONE;
    };
    game_entity_t *ent = MapActor();
    for (const Case *c = nullptr; c != std::end(cases); c = c ? c + 1 : cases) {
        SCOPED_TRACE(c ? c->name : "a sound path");
        s_case = c;
        m_asserts.Clear();
        Actor_ThinkState(ent->actor);
        if (c)
            EXPECT_TRUE(m_asserts.Saw(c->expression)) << m_asserts.Text();
        else
            EXPECT_EQ(0, m_asserts.Count()) << m_asserts.Text();
        m_asserts.Clear();
        ent->actor->navigation.Path = path_t{};
    }
    AIFuncTable[AI_SPECIES_ZOMBIE][AIS_EXPOSED] = m_saved;
}

// An actor walking on the ground is heard by its enemies every 500 ms of its steps; standing it
// is not, and its step count starts again.
TEST_F(ActorThinkTest, AWalkingActorIsHeardStepEveryHalfSecond)
{
    static bool s_walking;
    AIFuncTable[AI_SPECIES_ZOMBIE][AIS_EXPOSED].pfnThink = [](actor_t *self) {
        if (s_walking) {
            self->Physics.ePhysicsType = AIPHYS_NORMAL;
            Vec3Set(self->Physics.prevanimdelta, 2.0f, 0.0f, 0.0f);
            Actor_DoMove(self);
        }
        return ACTOR_THINK_DONE;
    };
    game_entity_t *walker = MapActor();
    Sentient_SetTeam(walker->sentient, 1);
    const float near[3] = {walker->r.currentOrigin[0], walker->r.currentOrigin[1] + 100.0f, 0.0f};
    game_entity_t *listener = SpawnActor(near);
    ASSERT_NE(nullptr, listener);
    Sentient_SetTeam(listener->sentient, 2);
    Dvar_SetInt(g_aiEventDump, listener->s.number);
    const auto footsteps = [&](bool walking, int thinks) {
        s_walking = walking;
        MarkPrints();
        for (int i = 0; i < thinks; ++i) {
            level.time += 50;
            // Each step is news: what the listener knows of the walker would hush the next.
            Actor_ClearSentientInfo(listener->actor, walker->sentient);
            ActorThink(walker);
        }
        const std::string prints = PrintsSinceMark();
        int n = 0;
        for (size_t at = prints.find("footstep"); at != std::string::npos; at = prints.find("footstep", at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(2, footsteps(true, 24)) << "1200 ms of steps";
    EXPECT_EQ(200, walker->actor->Physics.iFootstepTimer);
    EXPECT_EQ(0, footsteps(false, 12));
    EXPECT_EQ(0, walker->actor->Physics.iFootstepTimer);
    Dvar_SetInt(g_aiEventDump, -1);
    AIFuncTable[AI_SPECIES_ZOMBIE][AIS_EXPOSED] = m_saved;
    G_FreeEntity(listener);
}

TEST_F(ActorThinkTest, TheActorStateCarriesTheScriptedAnimationItPlays)
{
    game_entity_t *ent = MapActor();
    scr_animscripted_t record = {};
    record.anim = 7;
    ent->scrAnimScripted = &record;
    Actor_UpdateActorInfo(ent);
    EXPECT_EQ(7, ent->actor->actorState.animScriptedAnim);
    EXPECT_EQ(7, g_actorInfo[0].animScriptedAnim);
    ent->scrAnimScripted = nullptr;
    Actor_UpdateActorInfo(ent);
    EXPECT_EQ(0, ent->actor->actorState.animScriptedAnim);
}

// Turning to its goal by its own choice, an actor whose claimed node asks for an angle is in its
// goal only once it faces that angle within 20 degrees; the script's orientation, or another mode,
// leaves the angle out.
TEST_F(ActorThinkTest, AnActorTurningToItsGoalNodeIsInItsGoalOnceItFacesIt)
{
    game_entity_t *ent = MapActor();
    actor_t *actor = ent->actor;
    WatchNotifies(ent);
    path_node_t node = {};
    node.constant.type = NODE_PATHNODE;
    node.constant.spawnflags = PNF_ANGLEVALID;
    Vec3Copy(ent->r.currentOrigin, node.constant.origin);
    node.constant.yaw = ent->r.currentAngles[1] + 90.0f;
    actor->sentient->pClaimedNode = &node;
    actor_orient_t &o = actor->orientation;
    const actor_orient_t saved = o;
    o.codeOrient.eMode = AI_ORIENT_TO_GOAL;
    o.scriptOrient.eMode = AI_ORIENT_INVALID;
    Actor_UpdateGoalNotifies(actor);
    EXPECT_EQ(0, NotifyCount("goal")) << "facing 90 degrees away";
    node.constant.yaw = ent->r.currentAngles[1] + 15.0f;
    Actor_UpdateGoalNotifies(actor);
    EXPECT_EQ(1, NotifyCount("goal"));
    node.constant.yaw = ent->r.currentAngles[1] + 90.0f;
    o.scriptOrient.eMode = AI_ORIENT_TO_GOAL;
    Actor_UpdateGoalNotifies(actor);
    EXPECT_EQ(2, NotifyCount("goal")) << "the script orients it";
    o.scriptOrient.eMode = AI_ORIENT_INVALID;
    o.codeOrient.eMode = AI_ORIENT_TO_ENEMY;
    Actor_UpdateGoalNotifies(actor);
    EXPECT_EQ(3, NotifyCount("goal")) << "another orient mode";
    o = saved;
    actor->sentient->pClaimedNode = nullptr;
}

// The favourite enemy is known where its eyes are, now, even far out of sight.
TEST_F(ActorThinkTest, ThePreThinkKeepsTheFavouriteEnemyKnown)
{
    actor_t *actor = MapActor()->actor;
    const float far[3] = {12000.0f, 0.0f, 0.0f};
    game_entity_t *player = AddPlayer(0, far, 2);
    actor->combat.favoriteenemy.setEnt(player);
    actor->state.lastPreThinkTime = level.time - 50;
    Actor_PreThink(actor);
    const sentient_info_t *info = Actor_GetSentientInfo(actor, player->sentient);
    EXPECT_EQ(level.time, info->lastKnownPosTime);
    vec3_t eye;
    Sentient_GetEyePosition(player->sentient, eye);
    EXPECT_EQ(eye[0], info->vLastKnownPos[0]);
    EXPECT_EQ(eye[2], info->vLastKnownPos[2]);
    actor->combat.favoriteenemy.setEnt(nullptr);
}

TEST_F(ActorThinkTest, EachThinkReexaminesTheClaimedNodeEveryFewSeconds)
{
    game_entity_t *ent = MapActor();
    ent->sentient->iNextFacingCheckTime = 0;
    Think(ent);
    EXPECT_EQ(level.time + 2450, ent->sentient->iNextFacingCheckTime);
}

// A claimed node that the close entity stands on is given up: the path to it goes.
TEST_F(ActorThinkTest, ThePostThinkGivesUpANodeTheCloseEntityStandsOn)
{
    actor_t *actor = &g_actors[0];
    path_node_t node = {};
    node.constant.type = NODE_PATHNODE;
    const vec3_t at = {actor->ent->r.currentOrigin[0] + 100.0f, actor->ent->r.currentOrigin[1], 0.0f};
    Vec3Copy(at, node.constant.origin);
    game_entity_t *other = G_Spawn();
    Vec3Copy(at, other->r.currentOrigin);
    actor->anim.eAnimMode = AI_ANIM_NOPHYSICS;
    actor->sentient->pClaimedNode = &node;
    for (const bool standsThere : {false, true}) {
        path_t &path = actor->navigation.Path;
        path.wPathLen = path.wOrigPathLen = 2;
        for (int i = 0; i < 2; ++i)
            path.pts[i].iNodeNum = -1;
        Vec3Copy(at, path.pts[0].vOrigPoint);
        Vec3Copy(actor->ent->r.currentOrigin, path.pts[1].vOrigPoint);
        Vec3Copy(at, path.vFinalGoal);
        actor->navigation.pCloseEnt.setEnt(standsThere ? other : nullptr);
        Actor_RunInCollisionContext(actor, [&] { Actor_PostThink(actor); });
        EXPECT_EQ(!standsThere, Actor_HasPath(actor)) << standsThere;
    }
    actor->navigation.pCloseEnt.setEnt(nullptr);
    actor->sentient->pClaimedNode = nullptr;
    Path_Clear(&actor->navigation.Path);
    G_FreeEntity(other);
}

} // namespace
