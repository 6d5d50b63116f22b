// Close entities on the zombies test map: dropping one by distance and direction, friendly and
// enemy players walking into an actor, two actors at one point, and pile-up chains.
#include <gtest/gtest.h>

#include <cmath>

#include "game/actor_close.h"
#include "game/actor_test_support.h"
#include "game/sentient.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"

namespace {

// Calls the close-entity, push and pile-up code directly on actor 0, with no think in between, so
// each result comes from the one call before it. Neighbours are actors or players placed at small
// offsets from actor 0 and tied to it by links in its navigation data, which the tests mostly set
// by hand. Those links point at other entities, so tests clear what is left of them before the
// game is torn down. The two team numbers matter here only by being equal or different, which
// decides between friend and enemy.
constexpr int kAxis = 1;
constexpr int kAllies = 2;

class ActorCloseTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        m_a = &g_actors[0];
        Sentient_SetTeam(m_a->sentient, kAxis);
    }
    void TearDown() override
    {
        // The first test sets a length of 2 without filling in any points, so the length is
        // dropped before the teardown can meet such a path.
        m_a->navigation.Path.wPathLen = 0;
        ZombieGameTest::TearDown();
    }
    actor_t *ActorAt(float dx, float dy)
    {
        const float *o = m_a->ent->r.currentOrigin;
        // Spawned 8 units up and then lowered to the first actor's height, so that the two differ
        // only by dx and dy.
        const vec3_t at = {o[0] + dx, o[1] + dy, o[2] + 8.0f};
        game_entity_t *ent = SpawnActor(at, 0, false);
        EXPECT_NE(nullptr, ent);
        ent->r.currentOrigin[2] = o[2];
        Sentient_SetTeam(ent->sentient, kAxis);
        return ent->actor;
    }
    game_entity_t *Close() const
    {
        // The handle is asked whether it is defined before it is read; an undefined one comes back
        // as null.
        return m_a->navigation.pCloseEnt.isDefined() ? m_a->navigation.pCloseEnt.ent() : nullptr;
    }

    actor_t *m_a = nullptr;
};

TEST_F(ActorCloseTest, ACloseEntityIsDroppedAt37AndAHalfAndNearerOnlyWhenBehind)
{
    // The neighbour sits dx units along x while the motion points to -x, so a negative dx is
    // ahead. At 37.5 it is dropped whatever the motion; between 30 and 37.5 it is dropped only
    // when the actor moves and leaves it behind, as at 33; nearer than 30, as at 29, it stays.
    struct Case {
        float dx;
        bool moving;
        bool kept;
    };
    const Case cases[] = {
        {37.5f, false, false}, // dropped at once
        {37.0f, false, true},  // standing: kept
        {-33.0f, true, true},  // ahead of the motion (west) : kept
        {33.0f, true, false},  // behind the motion: dropped
        {29.0f, true, true},   // nearer than 30: kept
    };
    actor_t *b = ActorAt(37.5f, 0.0f);
    for (const Case &c : cases) {
        b->ent->r.currentOrigin[0] = m_a->ent->r.currentOrigin[0] + c.dx;
        // Both links are set anew in each round, because the case before may have cleared them.
        m_a->navigation.pCloseEnt.setEnt(b->ent);
        b->navigation.pCloseEnt.setEnt(m_a->ent);
        m_a->anim.eAnimMode = AI_ANIM_MOVE_CODE;
        path_t &path = m_a->navigation.Path;
        // A path length of 2 is what makes the actor count as moving; the direction is set for
        // standing cases too, where it must not matter.
        path.wPathLen = c.moving ? 2 : 0;
        Vec3Set(path.lookaheadDir, -1.0f, 0.0f, 0.0f);
        Actor_UpdateCloseEnt(m_a);
        EXPECT_EQ(c.kept, Close() == b->ent) << c.dx;
        if (!c.kept && c.dx >= 37.5f) {
            EXPECT_FALSE(b->navigation.pCloseEnt.isDefined()) << "its own link back is cleared too";
        }
    }
}

TEST_F(ActorCloseTest, AFriendlyPlayerWalkingInReplacesTheCloseEntityAnEnemyNever)
{
    actor_t *b = ActorAt(20.0f, 0.0f);
    m_a->navigation.pCloseEnt.setEnt(b->ent);
    SV_LinkEntity(m_a->ent);
    const float *o = m_a->ent->r.currentOrigin;
    // Both players get this same point, 20 units to the actor's -x side, so only their team can
    // explain the different outcome.
    const vec3_t at = {o[0] - 20.0f, o[1], o[2]};
    game_entity_t *enemy = AddPlayer(0, at, kAllies);
    Actor_CheckPlayerPush(m_a, enemy);
    EXPECT_EQ(b->ent, Close()) << "an enemy is never a close entity";
    game_entity_t *friendPlayer = AddPlayer(1, at, kAxis);
    Actor_CheckPlayerPush(m_a, friendPlayer);
    EXPECT_EQ(friendPlayer, Close());
    // Pushed: the step away goes across the player's line of motion, away from it.
    friendPlayer->client->ps.velocity[1] = 100.0f;
    float dir[2];
    const float speed = Actor_GetPushDirFromPlayer(friendPlayer, m_a, dir);
    // 100 units a second over 0.05 seconds gives a step of 5 units. The player moves along +y from
    // the actor's -x side, so the step away is straight along +x and dir[0] is 1.
    EXPECT_FLOAT_EQ(100.0f * 0.05f, speed);
    EXPECT_FLOAT_EQ(1.0f, dir[0]);
    m_a->navigation.pCloseEnt.setEnt(nullptr);
}

TEST_F(ActorCloseTest, TwoActorsAtOnePointStepApartInSomeDirection)
{
    // With no offset there is no direction from one actor to the other, and normalising a zero
    // vector could give NaN; the code under test has to pick a direction itself.
    actor_t *b = ActorAt(0.0f, 0.0f);
    m_a->navigation.pCloseEnt.setEnt(b->ent);
    m_a->anim.eAnimMode = AI_ANIM_USE_BOTH_DELTAS;
    ASSERT_TRUE(Actor_ShouldMoveAwayFromCloseEnt(m_a));
    const vec3_t before = {m_a->ent->r.currentOrigin[0], m_a->ent->r.currentOrigin[1], m_a->ent->r.currentOrigin[2]};
    // The physics type is set inside the callback, so that it is in force for the move made in the
    // same collision context.
    Actor_RunInCollisionContext(m_a, [&] {
        m_a->Physics.ePhysicsType = AIPHYS_NORMAL;
        EXPECT_TRUE(Actor_MoveAwayFromCloseEnt(m_a));
    });
    // The move is worked out in the physics state, so the new position is read there and not from
    // the entity.
    const float *after = m_a->Physics.vOrigin;
    EXPECT_FALSE(std::isnan(after[0]) || std::isnan(after[1]));
    EXPECT_GT(std::hypot(after[0] - before[0], after[1] - before[1]), 0.0f) << "moved at least its 1.5 units";
    m_a->navigation.pCloseEnt.setEnt(nullptr);
}

TEST_F(ActorCloseTest, APileUpFollowsItsHeadUntilTheHeadStopsWaiting)
{
    actor_t *head = ActorAt(40.0f, 0.0f);
    actor_t *middle = ActorAt(20.0f, 0.0f);
    game_entity_t *blocker = AddPlayer(0, head->ent->r.currentOrigin, kAllies);
    for (actor_t *actor : {m_a, middle, head})
        actor->anim.eAnimMode = AI_ANIM_MOVE_CODE;
    // A head names itself as its pile-up actor, which ends the chain, and it alone holds the
    // entity that blocks the way.
    head->navigation.pPileUpActor = head;
    head->navigation.pPileUpEnt = blocker;
    head->navigation.teammovewaittime = level.time + 500;
    head->ent->thinkTime = level.time + 50;
    middle->navigation.pPileUpActor = head;
    m_a->navigation.pPileUpActor = middle;
    // The links run from actor 0 to the middle one to the head. One update skips the middle one
    // and takes over both the head and its blocker.
    Actor_UpdatePileUp(m_a);
    EXPECT_EQ(head, m_a->navigation.pPileUpActor) << "the chain's head is adopted";
    EXPECT_EQ(blocker, m_a->navigation.pPileUpEnt);
    // A wait time equal to the current time already counts as over, so the limit is not inclusive.
    head->navigation.teammovewaittime = level.time;
    Actor_UpdatePileUp(m_a);
    EXPECT_EQ(nullptr, m_a->navigation.pPileUpActor) << "the head's wait is over";
    m_a->navigation.pPileUpActor = head;
    m_a->anim.eAnimMode = AI_ANIM_USE_BOTH_DELTAS;
    Actor_UpdatePileUp(m_a);
    EXPECT_EQ(nullptr, m_a->navigation.pPileUpActor) << "only a code move piles up";
    // The first actor's link is already null, so only the other two still have pile-up links to
    // drop.
    for (actor_t *actor : {middle, head})
        Actor_ClearPileUp(actor);
}

} // namespace
