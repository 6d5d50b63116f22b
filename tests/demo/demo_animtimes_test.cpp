// The animation-time block of film snapshots: a player body written from the scene is posed at the
// same torso and legs times when read, the zombies actor and corpse slots reach the playback
// record and take the corpse over, and a block cut short or naming what the tree lacks refuses
// the film.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bgame/bg_animscript.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "demo/demo_animtimes.h"
#include "demo/demo_dvars.h"
#include "demo/demo_keyframe.h"
#include "demo/demo_playback.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_quit.h"
#include "qcommon/com_sessionmode.h"
#include "support/demo_playback_fixture.h"
#include "support/xanim_writer.h"
#include "support/xmodel_in_memory.h"
#include "xanim/xanim.h"
#include "xanim/xanim_test_support.h"

namespace {

constexpr unsigned kTorso = 1;
constexpr unsigned kLegs = 2;
constexpr float kStep = 1.0f / 65535.0f;
constexpr int kDestructiblesEnd = 1023;

class DemoAnimTimesTest : public DemoPlaybackFixture {
protected:
    void SetUp() override
    {
        DemoPlaybackFixture::SetUp();
        // A film's end shuts the game down and restarts the common layer, releasing strings that
        // earlier tests left; the cases below end films, so the string count starts after one.
        Com_ShutdownServerAndGame("EXE_DEMOFINISHED");
        DemoTestEnv_Reset();
        m_client.AllocateLocalClients();
        m_xanim.Begin();
        CG_AllocLocalClientRecords();
        Com_InitDObj();
        m_xanim.Load("torso", XAnimFileWriter().Frames(11));
        m_xanim.Load("legs", XAnimFileWriter().Frames(11).Looping());
        m_anims = m_xanim.FlatList({"torso", "legs"});
        m_models.assign(1, {});
        m_models[0].model = m_model.Get();
    }
    void TearDown() override
    {
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
        // The film's end shuts the model instances down and restarts the common layer, which
        // releases strings earlier tests left: the body, its trees and the animation checks go first.
        Com_SafeClientDObjFree(0, 0);
        for (XAnimTree *tree : m_trees)
            XAnimFreeTree(tree, XAnimTestTreeFree);
        m_xanim.End();
        Demo_Stop(0);
        Com_ShutdownDObj();
        CG_FreeLocalClientRecords();
        DemoPlaybackFixture::TearDown();
    }
    XAnimTree *Tree()
    {
        m_trees.push_back(XAnimCreateTree(m_anims, XAnimTestTreeAlloc));
        return m_trees.back();
    }
    // Client 0's body playing the torso and legs animations at the given times.
    DObj *Body(float torsoTime, float legsTime)
    {
        DObj *obj = Com_ClientDObjCreate(m_models.data(), 1, Tree(), 0, 0);
        clientinfo_t &ci = CG_GetLocalClientGlobals(0)->bgs.clientinfo[0];
        ci.torso.animationNumber = kTorso | ANIM_TOGGLEBIT;
        ci.legs.animationNumber = kLegs;
        XAnimSetGoalWeightNoParents(obj, kTorso, 1.0f, 0.0f, 1.0f, 0, 0, false, -1);
        XAnimSetGoalWeightNoParents(obj, kLegs, 1.0f, 0.0f, 1.0f, 0, 0, false, -1);
        XAnimSetTime(obj->tree, kTorso, torsoTime, -1);
        XAnimSetTime(obj->tree, kLegs, legsTime, -1);
        return obj;
    }
    static float GoalWeight(const XAnimTree *tree, unsigned anim)
    {
        const unsigned info = XAnimFindInfo(tree, anim);
        return info ? XAnimGetInfo(info)->state.goalWeight : -1.0f;
    }
    // A film of one snapshot whose animation-time block the function writes.
    std::vector<uint8_t> FilmWithBlock(std::function<void(msg_t *)> block)
    {
        DemoFilmBuilder film(4);
        DemoFilmSnapshot s;
        s.deltaByte = 0;
        s.animTimes = std::move(block);
        return Film(film, 1, [&](int) { film.Snapshot(s); });
    }
    // No bodies for the film's four clients and no destructibles.
    static void NoBodies(msg_t *msg)
    {
        MSG_WriteBits(msg, 0, 4);
        MSG_WriteShort(msg, kDestructiblesEnd);
    }

    XAnimTestEnv m_xanim;
    InMemoryModel m_model;
    std::vector<DObjModel> m_models;
    std::vector<XAnimTree *> m_trees;
    XAnim_s *m_anims = nullptr;
};

TEST_F(DemoAnimTimesTest, ABodyWrittenFromTheSceneIsPosedAtTheSameTimesWithTheTorsoOverTheLegs)
{
    ASSERT_TRUE(StartStillFilm(4)) << m_prints;
    DObj *obj = Body(0.3f, 0.71f);
    uint8_t bytes[256];
    msg_t msg;
    MSG_Init(&msg, bytes, sizeof(bytes));
    Demo_WriteAnimTimes(&msg, 0);
    ASSERT_FALSE(msg.overflowed);
    // The scene moves on before the block is read back.
    XAnimSetTime(obj->tree, kTorso, 0.9f, -1);
    XAnimSetTime(obj->tree, kLegs, 0.05f, -1);
    XAnimSetGoalWeightNoParents(obj, kLegs, 0.5f, 0.0f, 1.0f, 0, 0, false, -1);
    MSG_InitReadOnly(&msg, bytes, msg.cursize);
    ASSERT_TRUE(Demo_ReadAnimTimes(&msg, 0));
    EXPECT_NEAR(0.3f, XAnimGetTime(obj->tree, kTorso), kStep);
    EXPECT_NEAR(0.71f, XAnimGetTime(obj->tree, kLegs), kStep);
    EXPECT_FLOAT_EQ(1.0f, GoalWeight(obj->tree, kTorso));
    EXPECT_FLOAT_EQ(0.01f, GoalWeight(obj->tree, kLegs)) << "the legs play under the torso";
    EXPECT_FALSE(msg.overflowed);
}

TEST_F(DemoAnimTimesTest, AJumpToAKeyframePutsTheBodyBackAtTheTimesItHadWhenTheKeyframeWasTaken)
{
    DemoTestEnv_SetInt(demo_keyframerate, 1);
    // Client 0 is connected from 500 on: a keyframe is there to jump back to.
    m_footer.players = {{0, 0, 0x11, 500, 0}};
    DemoFilmBuilder film(4);
    player_state_t ps = {};
    const std::vector<uint8_t> bytes = Film(film, 4, [&](int i) {
        DemoFilmSnapshot s;
        s.serverTime = 1000 + 1000 * i;
        s.deltaByte = i == 0 ? 0 : 1;
        s.playerStates[0] = ps;
        film.Snapshot(s);
    });
    ASSERT_TRUE(Start(bytes)) << m_prints;
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    DObj *obj = Body(0.3f, 0.71f);
    int read = 0;
    while (Read())
        ++read;
    ASSERT_EQ(4, read) << com_errorMessage << m_prints;
    XAnimSetTime(obj->tree, kTorso, 0.9f, -1);
    XAnimSetTime(obj->tree, kLegs, 0.05f, -1);
    EnginePrintCapture quiet;
    Demo_JumpToStart();
    ASSERT_EQ(1000, Cl().snap.serverTime) << quiet.Text();
    EXPECT_NEAR(0.3f, XAnimGetTime(obj->tree, kTorso), kStep) << quiet.Text();
    EXPECT_NEAR(0.71f, XAnimGetTime(obj->tree, kLegs), kStep);
}

TEST_F(DemoAnimTimesTest, AZombiesFilmsActorAndCorpseSlotsReachTheRecordAndTakeTheCorpseOver)
{
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    ASSERT_TRUE(Start(FilmWithBlock([](msg_t *msg) {
        NoBodies(msg);
        for (int i = 0; i < DEMO_MAX_ACTOR_ANIM_TIMES; ++i) {
            MSG_WriteBits(msg, i == 3 ? 1 : 0, 1);
            if (i == 3)
                MSG_WriteBits(msg, 32768, DEMO_ANIM_TIME_BITS);
        }
        for (int i = 0; i < DEMO_MAX_ACTOR_CORPSES; ++i) {
            MSG_WriteBits(msg, i == 2 || i == 5 ? 1 : 0, 1);
            if (i == 2) {
                MSG_WriteBits(msg, 0, 1);
                MSG_WriteBits(msg, 7, DEMO_CORPSE_ANIM_INDEX_BITS);
            } else if (i == 5) {
                MSG_WriteBits(msg, 1, 1);
                MSG_WriteBits(msg, 65535, DEMO_ANIM_TIME_BITS);
            }
        }
    })));
    CgameStatic &cgs = *CG_GetLocalClientStatics(0);
    cgs.actorCorpseInfo[2].animApplied = {1, 5};
    cgs.actorCorpseInfo[5].animApplied = {1, 5};
    ASSERT_TRUE(Read()) << com_errorMessage << m_prints;
    const DemoPlayback &p = *Demo_GetPlayback();
    EXPECT_NEAR(32768.0f / 65535.0f, p.actorAnimTime[3], 1e-6f);
    EXPECT_FLOAT_EQ(-1.0f, p.actorAnimTime[4]);
    EXPECT_EQ(7, p.corpseAnimIndex[2]);
    EXPECT_FLOAT_EQ(1.0f, p.corpseAnimTime[5]);
    EXPECT_EQ(-1, p.corpseAnimIndex[5]);
    EXPECT_TRUE(Demo_IsActorCorpseOwned(2));
    EXPECT_FALSE(Demo_IsActorCorpseOwned(5)) << "a corpse given a time keeps its own body";
    EXPECT_FALSE(Demo_IsActorCorpseOwned(0));
    EXPECT_EQ(-1, cgs.actorCorpseInfo[2].animApplied.stateWord) << "the client game replays the corpse's state";
    EXPECT_EQ(-1, cgs.actorCorpseInfo[5].animApplied.stateWord);
    EXPECT_NEAR(32768.0f / 65535.0f, Demo_TakeAnimTime(DEMO_ACTOR_ANIM_FIRST_INDEX + 3), 1e-6f);
    EXPECT_FLOAT_EQ(1.0f, Demo_TakeAnimTime(DEMO_CORPSE_ANIM_FIRST_INDEX + 5));
}

TEST_F(DemoAnimTimesTest, ABlockCutShortOrNamingAnAnimationTheCorpseLacksRefusesTheFilm)
{
    struct Case {
        const char *name;
        bool zombies;
        std::function<void(msg_t *)> block;
    };
    const auto noActors = [](msg_t *msg) {
        MSG_WriteBits(msg, 0, DEMO_MAX_ACTOR_ANIM_TIMES);
    };
    const Case cases[] = {
        {"a corpse animation past the corpse's tree", true,
         [&](msg_t *msg) {
             NoBodies(msg);
             noActors(msg);
             MSG_WriteBits(msg, 1, 1);
             MSG_WriteBits(msg, 0, 1);
             MSG_WriteBits(msg, 3, DEMO_CORPSE_ANIM_INDEX_BITS);
             MSG_WriteBits(msg, 0, DEMO_MAX_ACTOR_CORPSES - 1);
         }},
        {"a body's times cut short", false,
         [](msg_t *msg) {
             MSG_WriteBits(msg, 3, 2);
             MSG_WriteBits(msg, 100, 8);
         }},
        {"the destructibles cut short", false,
         [](msg_t *msg) {
             MSG_WriteBits(msg, 0, 4);
             MSG_WriteShort(msg, 40);
         }},
        {"the corpse slots cut short", true,
         [&](msg_t *msg) {
             NoBodies(msg);
             noActors(msg);
             MSG_WriteBits(msg, 1, 1);
         }},
    };
    bool first = true;
    for (const Case &c : cases) {
        if (!first) {
            DemoTestEnv_Reset();
            m_client.AllocateLocalClients();
        }
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, c.zombies);
        ASSERT_TRUE(Start(FilmWithBlock(c.block))) << c.name;
        // Corpse 0's tree, of the root and two animations, for the first case (the resets between
        // the cases take the animations away).
        cg_actor_info_t &corpse = CG_GetLocalClientStatics(0)->actorCorpseInfo[0];
        corpse.pAnimTree = first ? Tree() : nullptr;
        bool raised = false;
        EXPECT_FALSE(Read(&raised)) << c.name;
        EXPECT_TRUE(raised) << c.name;
        EXPECT_STREQ("EXE_ERR_INVALID_DEMO_FILE", com_errorMessage) << c.name;
        EXPECT_FALSE(Demo_IsActorCorpseOwned(0)) << c.name;
        if (first) {
            XAnimFreeTree(corpse.pAnimTree, XAnimTestTreeFree);
            m_trees.clear();
        }
        corpse.pAnimTree = nullptr;
        Demo_Stop(0);
        first = false;
    }
}

} // namespace
