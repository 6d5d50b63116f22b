// Actor corpses on the zombies test map: which corpse slot is recycled, the corpse count and its
// zero, a death script that ends early, the slope of blocked ground, and the whole turn of a dead
// actor into an ET_ACTOR_CORPSE that frees its actor and sentient slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "game/actor_corpse.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_trajectory.h"
#include "clientscript/scr_stringlist.h"
#include "game/actor_animscript.h"
#include "game/actor_state.h"
#include "game/actor_test_support.h"
#include "game/g_dvars.h"
#include "game/g_main.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_const.h"
#include "game/g_utils.h"
#include "game/sentient.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"
#include "xanim/xanim.h"

namespace {

class ActorCorpseTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        m_actor = &g_actors[0];
        Sentient_SetTeam(m_actor->sentient, 1);
    }
    void TearDown() override
    {
        for (int i = 0; i < ACTOR_CORPSE_COUNT; ++i) {
            const int entnum = g_scr_data.actorCorpseInfo[i].entnum;
            if (entnum >= 0)
                G_FreeEntity(&g_entities[entnum]);
            g_scr_data.actorCorpseInfo[i].entnum = -1;
        }
        Dvar_SetInt(ai_corpseCount, 8);
        ActorCorpse_Frame();
        ZombieGameTest::TearDown();
    }
    // A stand-in corpse in the slot at the point.
    game_entity_t *CorpseAt(int slot, float x, float y)
    {
        game_entity_t *ent = G_Spawn();
        ent->s.eType = ET_ACTOR_CORPSE;
        Vec3Set(ent->r.currentOrigin, x, y, 0.0f);
        g_scr_data.actorCorpseInfo[slot].entnum = ent->s.number;
        return ent;
    }
    // The only player, at the origin looking along +x.
    void PlayerLookingEast()
    {
        const vec3_t at = {0.0f, 0.0f, 0.0f};
        game_entity_t *player = AddPlayer(0, at, 2);
        Scr_SetString(&player->classname, scr_const.player);
    }

    actor_t *m_actor = nullptr;
};

TEST_F(ActorCorpseTest, TheFarthestCorpseInViewIsRecycledAndOneBehindThePlayerFirst)
{
    PlayerLookingEast();
    for (int i = 0; i < 8; ++i)
        CorpseAt(i, 100.0f + 50.0f * static_cast<float>(i), 0.0f);
    const int farthest = g_scr_data.actorCorpseInfo[7].entnum;
    EXPECT_EQ(7, Actor_TakeCorpseSlot());
    EXPECT_FALSE(g_entities[farthest].r.inuse);
    const game_entity_t *behind = CorpseAt(7, -30.0f, 0.0f);
    const int behindNum = behind->s.number;
    EXPECT_EQ(7, Actor_TakeCorpseSlot()) << "behind the player, though near";
    EXPECT_FALSE(g_entities[behindNum].r.inuse);
    CorpseAt(7, 120.0f, 200.0f); // outside the view cone
    EXPECT_EQ(7, Actor_TakeCorpseSlot());
}

TEST_F(ActorCorpseTest, AZeroCorpseCountKeepsOneSlotAndFreesTheRest)
{
    for (int i = 0; i < 3; ++i)
        CorpseAt(i, 100.0f, 10.0f * static_cast<float>(i));
    const int second = g_scr_data.actorCorpseInfo[1].entnum;
    Dvar_SetInt(ai_corpseCount, 0);
    ActorCorpse_Frame();
    EXPECT_EQ(1, level.actorCorpseCount);
    EXPECT_LE(0, g_scr_data.actorCorpseInfo[0].entnum);
    EXPECT_EQ(-1, g_scr_data.actorCorpseInfo[1].entnum);
    EXPECT_FALSE(g_entities[second].r.inuse);
}

TEST_F(ActorCorpseTest, ADeathScriptEndingBefore800MsFinishesTheDeathInTheSameThink)
{
    m_actor->ent->health = 0;
    m_actor->Physics.bIsAlive = 0;
    Actor_KillState(m_actor, AIS_DEATH);
    Actor_ThinkStateTransitions(m_actor);
    ASSERT_EQ(DEATH_SUBSTATE_DYING, m_actor->state.eSubState[m_actor->state.stateLevel]);
    m_actor->anim.pAnimScriptFunc = Actor_GetAnimSlot(m_actor, &scr_animscript_t::death);
    level.time += 100;
    actor_think_result_t result = ACTOR_THINK_DONE;
    Actor_RunInCollisionContext(m_actor, [&] { result = Actor_Death_Think(m_actor); });
    EXPECT_EQ(ACTOR_THINK_MOVE_TO_BODY_QUEUE, result);
    EXPECT_EQ(9, m_actor->sentient->eTeam) << "the death was finished: the sentient left every view";
}

// Half a second into its death a dying actor takes the contents it keeps for dying (corpse
// contents), so that the living walk through it while it falls.
TEST_F(ActorCorpseTest, HalfASecondIntoItsDeathTheActorTakesItsDeathContents)
{
    m_actor->ent->health = 0;
    m_actor->Physics.bIsAlive = 0;
    Actor_KillState(m_actor, AIS_DEATH);
    Actor_ThinkStateTransitions(m_actor);
    ASSERT_EQ(0x4002000u, m_actor->damage.deathContents);
    // The death script keeps playing: the think starts it again each time.
    const auto think = [&] {
        Actor_KillAnimScript(m_actor);
        Actor_RunInCollisionContext(m_actor, [&] { Actor_Death_Think(m_actor); });
    };
    think();
    EXPECT_EQ(0x8000, m_actor->ent->r.contents) << "at first the actor's own";
    level.time += 500;
    think();
    EXPECT_EQ(0x4002000, m_actor->ent->r.contents);
}

TEST_F(ActorCorpseTest, ASlopeTraceBlockedAtOnceGivesPitchZero)
{
    const vec3_t inside = {kZombieWallX + 8.0f, 0.0f, 0.0f};
    float pitch = 1.0f;
    float height = 1.0f;
    Corpse_GetGroundSlope(m_actor->ent, 0x2810011, inside, 0.0f, &pitch, nullptr, &height);
    EXPECT_EQ(0.0f, pitch);
    EXPECT_EQ(0.0f, height) << "the origin's own height";
}

// An actor dying on the edge of the step is tilted to it at once, on the network too; each later
// alignment turns it at most 12 degrees, and its corpse keeps the tilt it died with.
TEST_F(ActorCorpseTest, ADyingActorIsTiltedToTheGroundAndItsCorpseKeepsIt)
{
    game_entity_t *ent = m_actor->ent;
    const auto netPitch = [](const game_entity_t *e) { return e->s.lerp.u.actor.proneInfo.fBodyPitch; };
    const auto shortAngle = [](float degrees) {
        return static_cast<int16_t>(std::lround(degrees * 65536.0f / 360.0f));
    };
    Vec3Set(ent->r.currentOrigin, kZombieStepX - 4.0f, 0.0f, 0.0f);
    Vec3Set(ent->r.currentAngles, 0.0f, 0.0f, 0.0f);
    ent->health = 0;
    m_actor->Physics.bIsAlive = 0;
    Actor_KillState(m_actor, AIS_DEATH);
    Actor_ThinkStateTransitions(m_actor);
    ASSERT_EQ(AIS_DEATH, m_actor->state.eState[m_actor->state.stateLevel]);
    const float tilt = m_actor->groundAlign.pitch;
    EXPECT_GT(std::fabs(tilt), 20.0f) << "front on the step, back on the floor";
    EXPECT_LT(std::fabs(tilt), 60.0f);
    EXPECT_EQ(shortAngle(tilt), netPitch(ent));

    // Back on flat ground the tilt eases off by the step.
    Vec3Set(ent->r.currentOrigin, kZombieActorOrigin[0], 0.0f, 0.0f);
    Actor_UpdatePitchAndRoll(ent, true);
    const float eased = tilt - std::copysign(12.0f, tilt);
    EXPECT_FLOAT_EQ(eased, m_actor->groundAlign.pitch);
    EXPECT_EQ(shortAngle(eased), netPitch(ent));

    ASSERT_EQ(0, Actor_BecomeCorpse(ent));
    game_entity_t *body = &g_entities[g_scr_data.actorCorpseInfo[0].entnum];
    G_FreeEntity(ent);
    EXPECT_EQ(shortAngle(eased), netPitch(body));
    Actor_UpdatePitchAndRoll(body, true);
    EXPECT_EQ(shortAngle(eased), netPitch(body)) << "a corpse has no alignment of its own to change";
}

TEST_F(ActorCorpseTest, ADeadActorBecomesACorpseAndFreesItsSlots)
{
    game_entity_t *ent = m_actor->ent;
    sentient_t *sentient = m_actor->sentient;
    ent->health = 0;
    m_actor->Physics.bIsAlive = 0;
    level.time += 150; // the slot keeps the time the corpse was made
    EXPECT_EQ(0, Actor_BecomeCorpse(ent));
    EXPECT_EQ(nullptr, ent->actor);
    EXPECT_EQ(nullptr, ent->sentient);
    EXPECT_FALSE(g_actors[0].flags & ACTOR_FLAG_INUSE);
    EXPECT_FALSE(sentient->inuse);
    const int entnum = g_scr_data.actorCorpseInfo[0].entnum;
    ASSERT_GE(entnum, BODY_QUEUE_FIRST);
    ASSERT_LT(entnum, BODY_QUEUE_FIRST + BODY_QUEUE_COUNT);
    EXPECT_EQ(level.time, g_scr_data.actorCorpseInfo[0].time);
    EXPECT_EQ(1, g_scr_data.actorCorpseInfo[0].filled);
    const game_entity_t *body = &g_entities[entnum];
    EXPECT_EQ(ET_ACTOR_CORPSE, body->s.eType);
    EXPECT_EQ(0x4004000, body->r.contents);
    EXPECT_EQ(TR_STATIONARY, body->s.lerp.pos.trType);
    EXPECT_EQ(TR_STATIONARY, body->s.lerp.apos.trType);
    EXPECT_FLOAT_EQ(ent->r.currentOrigin[0], body->r.currentOrigin[0]);
    EXPECT_EQ(0, G_GetActorCorpseIndex(body));
    G_FreeEntity(ent);
}

TEST_F(ActorCorpseTest, ACorpseStopsBeingMadeWithItsFirstThink)
{
    game_entity_t *ent = m_actor->ent;
    ent->health = 0;
    m_actor->Physics.bIsAlive = 0;
    ASSERT_EQ(0, Actor_BecomeCorpse(ent));
    G_FreeEntity(ent);
    game_entity_t *body = &g_entities[g_scr_data.actorCorpseInfo[0].entnum];
    EXPECT_EQ(EF_CORPSE_CREATING | EF_DEAD, body->s.lerp.eFlags & (EF_CORPSE_CREATING | EF_DEAD));
    const int before = level.time;
    level.time = body->thinkTime;
    G_RunThink(body);
    level.time = before;
    EXPECT_EQ(0x4000000, body->r.contents);
    EXPECT_EQ(EF_DEAD, body->s.lerp.eFlags & (EF_CORPSE_CREATING | EF_DEAD)) << "still dead, no longer being made";
}

TEST_F(ActorCorpseTest, TheCorpseGoesOnFromTheAnimationTheActorDiedIn)
{
    // As the engine's start-up leaves it for model instances that animate.
    const bool hadAnimStrings = XAnimGetEndNoteName() != 0;
    XAnim_Init();
    XAnim_InitStrings();
    game_entity_t *ent = m_actor->ent;
    m_type->SetModel(ent);
    DObj *obj = Com_GetServerDObj(ent->s.number);
    ASSERT_TRUE(obj && ent->pAnimTree);
    ASSERT_GT(XAnimGetAnims(ent->pAnimTree)->size, 1u);
    const unsigned int anim = 1;
    // A note name the tree holds a reference to: the copy must hold its own.
    const unsigned int note = SL_GetString("corpse_copy_note", 0);
    XAnimSetGoalWeight(obj, anim, 1.0f, 0.0f, 1.0f, note, 1, false, 0);
    SL_RemoveRefToString(note);
    ASSERT_NE(0u, XAnimFindInfo(ent->pAnimTree, anim));

    ent->health = 0;
    m_actor->Physics.bIsAlive = 0;
    ASSERT_EQ(0, Actor_BecomeCorpse(ent));
    const game_entity_t *body = &g_entities[g_scr_data.actorCorpseInfo[0].entnum];
    ASSERT_TRUE(body->pAnimTree);
    EXPECT_EQ(nullptr, ent->pAnimTree) << "the actor's own tree went with the actor";
    const unsigned int copied = XAnimFindInfo(body->pAnimTree, anim);
    ASSERT_NE(0u, copied);
    EXPECT_EQ(1.0f, XAnimGetInfo(copied)->state.goalWeight);
    EXPECT_STREQ("corpse_copy_note", SL_ConvertToString(XAnimGetInfo(copied)->notifyName));
    G_FreeEntity(ent);

    // A second corpse in the same slot replaces the first copy; the name lives on only in it.
    Dvar_SetInt(ai_corpseCount, 1);
    ActorCorpse_Frame();
    const vec3_t origin = {64.0f, 0.0f, 0.0f};
    game_entity_t *second = SpawnActor(origin);
    ASSERT_TRUE(second && second->actor);
    ASSERT_TRUE(second->pAnimTree);
    ASSERT_EQ(0u, XAnimFindInfo(second->pAnimTree, anim)) << "a new actor plays nothing yet";
    second->health = 0;
    second->actor->Physics.bIsAlive = 0;
    ASSERT_EQ(0, Actor_BecomeCorpse(second));
    const game_entity_t *secondBody = &g_entities[g_scr_data.actorCorpseInfo[0].entnum];
    EXPECT_EQ(0u, XAnimFindInfo(secondBody->pAnimTree, anim)) << "nothing of the first pose is left";
    G_FreeEntity(second);
    // The slots' trees go before the animation system does.
    for (actor_corpse_info_t &info : g_scr_data.actorCorpseInfo) {
        if (info.entnum >= 0)
            G_FreeEntity(&g_entities[info.entnum]);
        if (info.tree)
            Com_XAnimFreeTree(info.tree);
        info.tree = nullptr;
    }
    if (!hadAnimStrings)
        XAnim_Shutdown();
}

} // namespace
