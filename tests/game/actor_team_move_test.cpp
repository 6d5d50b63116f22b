// Team movement on the zombies test map: two actors head-on, players ahead (and above), waiting
// for a standing actor and its time limit, no side step with "ai_noDodge", and what counts as the
// path's end.
#include <gtest/gtest.h>

#include <string>

#include "game/actor_dvars.h"
#include "game/actor_team_move.h"
#include "game/actor_test_support.h"
#include "game/g_utils.h"
#include "game/sentient.h"
#include "qcommon/dvar.h"
#include "support/cl_debug_capture.h"
#include "universal/com_vector.h"

namespace {

// Prepare puts actors on kAxis while Ahead defaults to kAllies, so a player is an opponent unless
// a test asks for the actor's own team.
constexpr int kAxis = 1;
constexpr int kAllies = 2;

// Sets up the map's actor as m_a with a hand-made path and places others relative to it.
// Actor_TeamMove is then called directly, without running frames, so positions and velocities stay
// exactly as each test wrote them.
class ActorTeamMoveTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        m_a = &g_actors[0];
        Prepare(m_a);
    }
    void TearDown() override
    {
        // Reset before the base is torn down, so a test that stopped early does not leave side
        // steps off for the next one.
        Dvar_SetBool(ai_noDodge, false);
        ZombieGameTest::TearDown();
    }

    // On axis, with a two-point path along +x whose look-ahead reaches 100 units.
    static void Prepare(actor_t *actor)
    {
        Sentient_SetTeam(actor->sentient, kAxis);
        path_t &path = actor->navigation.Path;
        path.wPathLen = path.wOrigPathLen = 2;
        // Path points run backwards: pts[0] is the goal and the highest index is the start. Here
        // the actor stands on pts[1] and the goal is 300 units further along x.
        Vec3Copy(actor->ent->r.currentOrigin, path.pts[1].vOrigPoint);
        Vec3Copy(actor->ent->r.currentOrigin, path.pts[0].vOrigPoint);
        path.pts[0].vOrigPoint[0] += 300.0f;
        Vec3Copy(path.pts[0].vOrigPoint, path.vFinalGoal);
        Vec3Set(path.lookaheadDir, 1.0f, 0.0f, 0.0f);
        path.fLookaheadDist = 100.0f;
        // Large enough that the look-ahead does not count as used up; near 0, actors behind would
        // be taken into account too.
        path.fLookaheadAmount = 1000.0f;
        path.lookaheadNextNode = 0;
        path.wNegotiationStartNode = 0;
    }
    static void Moving(actor_t *actor, float vx)
    {
        Vec3Set(actor->Physics.vVelocity, vx, 0.0f, 0.0f);
        // The animation delta is the distance covered in a twentieth of a second, to agree with
        // the velocity: 100 units a second gives 5 units.
        Vec3Set(actor->Physics.prevanimdelta, vx / 20.0f, 0.0f, 0.0f);
    }
    // Takes client slot 0 on each call, so a test that adds several players in turn has to detach
    // the previous one first.
    game_entity_t *Ahead(float dx, float dz = 0.0f, int team = kAllies)
    {
        const float *o = m_a->ent->r.currentOrigin;
        const vec3_t at = {o[0] + dx, o[1], o[2] + dz};
        return AddPlayer(0, at, team);
    }
    // Spawned 8 units up and then set to m_a's height, so the two differ only in x. A negative dx
    // puts the actor behind. It gets a path along +x as well; tests that need it to come closer
    // turn its direction round.
    actor_t *ActorAhead(float dx)
    {
        const float *o = m_a->ent->r.currentOrigin;
        const vec3_t at = {o[0] + dx, o[1], o[2] + 8.0f};
        game_entity_t *ent = SpawnActor(at, 0, false);
        EXPECT_NE(nullptr, ent);
        ent->r.currentOrigin[2] = o[2];
        Prepare(ent->actor);
        return ent->actor;
    }

    actor_t *m_a = nullptr;
};

TEST_F(ActorTeamMoveTest, HeadOnTheLowerEntityNumberKeepsMoving)
{
    actor_t *b = ActorAhead(25.0f);
    // The lower number wins the tie, so the two results below hold only while the map's actor has
    // it.
    ASSERT_LT(m_a->ent->s.number, b->ent->s.number);
    // Prepare pointed b away from m_a. The direction and the velocity are both reversed to make
    // the meeting head-on.
    Vec3Set(b->navigation.Path.lookaheadDir, -1.0f, 0.0f, 0.0f);
    Moving(m_a, 100.0f);
    Moving(b, -100.0f);
    // Any mode but 0 means the actor is already moving, so neither of them is treated as just
    // starting.
    m_a->anim.movemode = b->anim.movemode = 1;
    EXPECT_EQ(TEAM_MOVE_GO_ON, Actor_TeamMove(m_a, false, false, false));
    EXPECT_EQ(TEAM_MOVE_STOP, Actor_TeamMove(b, false, false, false));
    EXPECT_EQ(level.time + TEAM_MOVE_WAIT, b->navigation.teammovewaittime);
    EXPECT_TRUE(Actor_IsWaitingForTeam(b));
    EXPECT_FALSE(Actor_IsWaitingForTeam(m_a));
}

TEST_F(ActorTeamMoveTest, APlayerJustAheadBlocksUnlessPushedAndNeverFromEightyUnitsAbove)
{
    Moving(m_a, 100.0f);
    struct Case {
        float dx;
        float dz;
        bool pushPlayers;
        actor_team_move_result_t result;
        const char *what;
    };
    // The height limit lies between the rows: a player 70 units above still blocks, one 80 units
    // above or below does not.
    const Case cases[] = {
        {20.0f, 0.0f, false, TEAM_MOVE_STOP, "20 units ahead"},
        {20.0f, 0.0f, true, TEAM_MOVE_GO_ON, "pushed aside"},
        {20.0f, 80.0f, false, TEAM_MOVE_GO_ON, "80 units above"},
        {20.0f, -80.0f, false, TEAM_MOVE_GO_ON, "80 units below"},
        {20.0f, 70.0f, false, TEAM_MOVE_STOP, "70 units above"},
        {-20.0f, 0.0f, false, TEAM_MOVE_GO_ON, "behind"},
    };
    const uint32_t mask = m_a->Physics.iClipMask;
    for (const Case &c : cases) {
        game_entity_t *player = Ahead(c.dx, c.dz);
        // Whether players are pushed aside is read from the actor's clip mask: without this bit
        // they do not block. The mask is built from the saved value each time, so one case does
        // not affect the next.
        m_a->Physics.iClipMask = c.pushPlayers ? mask & ~0x2000000u : mask;
        // Each case fresh: after a block, a standing actor stands one more think.
        m_a->navigation.teammovewaittime = 0;
        m_a->navigation.dodgeEntNum = ENTITYNUM_NONE;
        EXPECT_EQ(c.result, Actor_TeamMove(m_a, false, false, false)) << c.what;
        // Takes the player out of the game, so the next case does not find two of them and client
        // 0 can be added again.
        Sentient_Free(player->sentient);
        player->sentient = nullptr;
        player->client = nullptr;
    }
    m_a->Physics.iClipMask = mask;
}

TEST_F(ActorTeamMoveTest, WaitingForAWaitingActorEndsAfterTenSecondsAndTheFirstOne)
{
    actor_t *b = ActorAhead(20.0f);
    Sentient_SetTeam(b->sentient, kAxis);
    Moving(m_a, 50.0f);
    const int start = level.time;
    // The wait counts from start + 1000, as checked below the loop, and lasts 10000 ms. At 11000
    // exactly ten seconds have passed and the actor still waits; at 11001 it gives up.
    for (const int t : {0, 999, 1000, 11000}) {
        level.time = start + t;
        // Renewed at each step, because b counts as waiting only while its own wait time lies
        // ahead of the clock.
        b->navigation.teammovewaittime = level.time + 1000;
        EXPECT_EQ(TEAM_MOVE_STOP, Actor_TeamMove(m_a, false, false, false)) << t;
        EXPECT_EQ(b->ent, m_a->navigation.waitEnt.isDefined() ? m_a->navigation.waitEnt.ent() : nullptr) << t;
        // Clears the wait the call has just set, so the next step judges the situation again
        // instead of sitting out the old wait.
        m_a->navigation.teammovewaittime = 0;
    }
    EXPECT_EQ(start + 1000, m_a->navigation.waitStartTime);
    level.time = start + 11001;
    b->navigation.teammovewaittime = level.time + 1000;
    Actor_TeamMove(m_a, false, false, false);
    EXPECT_FALSE(m_a->navigation.waitEnt.isDefined()) << "waited long enough";
    EXPECT_EQ(b->ent->s.number, m_a->navigation.dodgeEntNum) << "it goes round it instead";
}

TEST_F(ActorTeamMoveTest, WithNoDodgeTheActorNeverSideSteps)
{
    actor_t *b = ActorAhead(20.0f);
    Sentient_SetTeam(b->sentient, kAxis);
    Moving(m_a, 50.0f);
    // Dated back beyond the ten-second limit, so the actor has no waiting time left and a side
    // step is what remains.
    m_a->navigation.waitStartTime = level.time - 20000;
    Dvar_SetBool(ai_noDodge, true);
    MarkPrints();
    EXPECT_EQ(TEAM_MOVE_GO_ON, Actor_TeamMove(m_a, false, false, false));
    EXPECT_EQ(ENTITYNUM_NONE, m_a->navigation.dodgeEntNum);
    EXPECT_EQ(std::string::npos, PrintsSinceMark().find("dodge"));
    Dvar_SetBool(ai_noDodge, false);
    Dvar_SetBool(ai_showDodge, true);
    MarkPrints();
    // The same scene with the dvar off again. That b is dodged now shows that the dvar, and not
    // the positions, held the side step back before.
    Actor_TeamMove(m_a, false, false, false);
    Dvar_SetBool(ai_showDodge, false);
    EXPECT_EQ(b->ent->s.number, m_a->navigation.dodgeEntNum);
    EXPECT_NE(std::string::npos, PrintsSinceMark().find("dodge")) << "a side step tried";
}

TEST_F(ActorTeamMoveTest, AShortLookAheadJoinsTheOthersPileUpUnlessThePathRunsStraightToItsGoal)
{
    game_entity_t *front = Ahead(200.0f, 0.0f, kAxis);
    actor_t *b = ActorAhead(25.0f);
    Moving(b, 0.0f);
    // b stands at the head of a queue: it is its own pile-up actor and the player in front is what
    // it waits for. An actor joining the queue copies both.
    b->navigation.pPileUpActor = b;
    b->navigation.pPileUpEnt = front;
    Moving(m_a, 100.0f);
    m_a->anim.movemode = 1;
    m_a->navigation.Path.fLookaheadDist = 50.0f;
    // Turning within 60 units: no side step at once, the actor queues behind the other's head.
    EXPECT_EQ(TEAM_MOVE_STOP, Actor_TeamMove(m_a, false, false, true));
    EXPECT_EQ(b, m_a->navigation.pPileUpActor);
    EXPECT_EQ(front, m_a->navigation.pPileUpEnt);

    // The same look-ahead reaching the goal allows the side step first.
    m_a->navigation.pPileUpActor = nullptr;
    m_a->navigation.pPileUpEnt = nullptr;
    m_a->navigation.teammovewaittime = 0;
    m_a->navigation.dodgeEntNum = ENTITYNUM_NONE;
    m_a->navigation.Path.flags |= PATH_LOOKAHEAD_AT_END;
    Actor_TeamMove(m_a, false, false, true);
    EXPECT_NE(b, m_a->navigation.pPileUpActor);
    EXPECT_EQ(b->ent->s.number, m_a->navigation.dodgeEntNum);
}

TEST_F(ActorTeamMoveTest, ASideStepStartsBackFromAnActorFollowedTooClosely)
{
    // A follows B 20 units behind, both at 100 units a second; C stands just past B.
    actor_t *b = ActorAhead(20.0f);
    actor_t *c = ActorAhead(30.0f);
    ASSERT_LT(m_a->ent->s.number, b->ent->s.number);
    Moving(m_a, 100.0f);
    Moving(b, 100.0f);
    Moving(c, 0.0f);
    // B moves away as fast as A follows, so the gap to B stays at 20 units. A closes only on C,
    // which is why C is the one dodged.
    m_a->anim.movemode = b->anim.movemode = 1;
    const float startX = m_a->ent->r.currentOrigin[0];
    Dvar_SetBool(ai_showDodge, true);
    TestDebug_ClearLines();
    Actor_TeamMove(m_a, false, false, true);
    Dvar_SetBool(ai_showDodge, false);
    EXPECT_EQ(c->ent->s.number, m_a->navigation.dodgeEntNum);
    ASSERT_GT(TestDebug_LineCount(), 0) << "a side step was tried";
    // The first leg runs from where the step starts: 37.5 units short of B.
    EXPECT_NEAR(startX - 17.5f, TestDebug_Lines()[0].start[0], 0.5f);
}

} // namespace

namespace {

TEST_F(ActorTeamMoveTest, AnActorBehindCountsOnlyOnceTheLookAheadIsUsedUp)
{
    // A negative distance: the standing actor is 20 units behind, on the side the path leads away
    // from.
    actor_t *b = ActorAhead(-20.0f);
    Moving(b, 0.0f);
    Moving(m_a, 100.0f);
    m_a->anim.movemode = 1;
    struct Case {
        uint32_t flags;
        float amount;
        bool counted;
        const char *what;
    };
    const Case cases[] = {
        {0, 1000.0f, false, "on its way"},
        {PATH_LOOKAHEAD_AT_END, 1000.0f, false, "look-ahead on the goal, amount left"},
        {0, 0.001f, true, "look-ahead amount used up"},
    };
    for (const Case &c : cases) {
        m_a->navigation.Path.flags = c.flags;
        // Only the last case brings the amount close to 0. The second case has the end flag with
        // amount left, which shows that the flag alone is not enough.
        m_a->navigation.Path.fLookaheadAmount = c.amount;
        m_a->navigation.teammovewaittime = 0;
        m_a->navigation.dodgeEntNum = ENTITYNUM_NONE;
        m_a->navigation.dodgeState = 0;
        const actor_team_move_result_t result = Actor_TeamMove(m_a, false, false, true);
        EXPECT_EQ(c.counted ? b->ent->s.number : ENTITYNUM_NONE, m_a->navigation.dodgeEntNum) << c.what;
        // When the actor behind does count, only the side step's target is fixed; the result of
        // the move is left open.
        if (!c.counted) {
            EXPECT_EQ(TEAM_MOVE_GO_ON, result) << c.what;
        }
    }
}

TEST_F(ActorTeamMoveTest, AStandingActorWithNoWayToLookGoesOnOnlyWhereItsPathEnds)
{
    path_t &path = m_a->navigation.Path;
    Moving(m_a, 0.0f);
    struct Case {
        bool onGoal;
        uint32_t flags;
        actor_team_move_result_t result;
        const char *what;
    };
    const Case cases[] = {
        {true, 0, TEAM_MOVE_GO_ON, "standing on the goal"},
        {false, PATH_LOOKAHEAD_AT_END, TEAM_MOVE_STOP, "look-ahead flagged at the end, 300 units to go"},
    };
    for (const Case &c : cases) {
        // Rebuilt for each case, since a stopped actor has its path cleared and would leave the
        // next case with a length of 0. It has to come before the changes below, which it would
        // overwrite.
        Prepare(m_a);
        Vec3Clear(path.lookaheadDir);
        path.fLookaheadDist = 0.0f;
        path.flags = c.flags;
        // Points the look-ahead at the start of the path, so 300 units are left. The goal case
        // moves pts[0] onto the actor and aims at node 0 instead.
        path.lookaheadNextNode = 1;
        path.fCurrLength = 300.0f;
        path.pts[0].fOrigLength = 300.0f;
        if (c.onGoal) {
            Vec3Copy(m_a->ent->r.currentOrigin, path.pts[0].vOrigPoint);
            path.lookaheadNextNode = 0;
        }
        m_a->navigation.teammovewaittime = 0;
        EXPECT_EQ(c.result, Actor_TeamMove(m_a, false, false, false)) << c.what;
        EXPECT_EQ(c.onGoal ? 2 : 0, path.wPathLen) << c.what << ": the path is cleared only when not done";
    }
}

TEST_F(ActorTeamMoveTest, EveryMoveAlongThePathEndsTheArrivalNotifyRequest)
{
    Moving(m_a, 100.0f);
    struct Case {
        bool blocked;
        int movemode;
        const char *what;
    };
    const Case cases[] = {
        {false, 3, "running on"},
        {false, 0, "starting"},
        {true, 3, "running into a player"},
    };
    for (const Case &c : cases) {
        // In the blocked case the actor gets nowhere, yet the request has to be dropped all the
        // same.
        game_entity_t *player = c.blocked ? Ahead(20.0f) : nullptr;
        Prepare(m_a);
        m_a->anim.movemode = static_cast<uint8_t>(c.movemode);
        m_a->anim.eAnimMode = AI_ANIM_MOVE_CODE;
        m_a->navigation.teammovewaittime = 0;
        m_a->navigation.dodgeEntNum = ENTITYNUM_NONE;
        // Set again for each case, because the call before has cleared it.
        m_a->requestarrivalnotify = 1;
        Actor_MoveAlongPathWithTeam(m_a, 3, false, false);
        EXPECT_EQ(0, m_a->requestarrivalnotify) << c.what;
        if (player) {
            Sentient_Free(player->sentient);
            player->sentient = nullptr;
            player->client = nullptr;
        }
    }
}

} // namespace

namespace {

TEST_F(ActorTeamMoveTest, AStandingActorIsSideSteppedOnlyWhereItStandsInTheLaneOfThePath)
{
    Moving(m_a, 100.0f);
    m_a->anim.movemode = 1;
    // The offset from the path decides the turning cases. The direction (0.6, 0.8) has length 1,
    // so an actor 40 units along x lies 40 * 0.6 = 24 units along it, past the look-ahead of 20,
    // and 40 * 0.8 = 32 units to the side.
    struct Case {
        float dx;
        float dirX;
        float dirY;
        float lookahead;
        uint32_t flags;
        bool dodged;
        const char *what;
    };
    const Case cases[] = {
        {25.0f, 1.0f, 0.0f, 100.0f, 0, true, "head-on in a corridor"},
        {40.0f, 1.0f, 0.0f, 20.0f, 0, true, "past a short look-ahead, the path going on straight"},
        {40.0f, 0.6f, 0.8f, 20.0f, 0, false, "past a short look-ahead, the path turning away from it"},
        {40.0f, 0.6f, 0.8f, 20.0f, PATH_LOOKAHEAD_AT_END, true, "the same on a path running straight to its goal"},
    };
    for (const Case &c : cases) {
        // A new actor for each case, freed at the end of the loop; one left standing would be in
        // the way in the next case.
        actor_t *b = ActorAhead(c.dx);
        Moving(b, 0.0f);
        path_t &path = m_a->navigation.Path;
        Vec3Set(path.lookaheadDir, c.dirX, c.dirY, 0.0f);
        path.fLookaheadDist = c.lookahead;
        path.flags = c.flags;
        m_a->navigation.teammovewaittime = 0;
        m_a->navigation.dodgeEntNum = ENTITYNUM_NONE;
        // The side step in progress is cleared along with its target, so a case that dodged does
        // not carry on into the next.
        m_a->navigation.dodgeState = 0;
        Actor_TeamMove(m_a, false, false, true);
        EXPECT_EQ(c.dodged ? b->ent->s.number : ENTITYNUM_NONE, m_a->navigation.dodgeEntNum) << c.what;
        G_FreeEntity(b->ent);
    }
}

TEST_F(ActorTeamMoveTest, StartingToMoveWithTheMovementAnimationsResetsTheStopTime)
{
    Moving(m_a, 100.0f);
    struct Case {
        int movemode;
        bool reset;
        const char *what;
    };
    const Case cases[] = {
        {0, true, "starting"},
        {3, false, "running on"},
    };
    for (const Case &c : cases) {
        Prepare(m_a);
        m_a->anim.movemode = static_cast<uint8_t>(c.movemode);
        m_a->anim.eAnimMode = AI_ANIM_MOVE_CODE;
        m_a->navigation.teammovewaittime = 0;
        m_a->navigation.dodgeEntNum = ENTITYNUM_NONE;
        // Different from 0 and still to come, so a reset to 0 can be told from a value left alone.
        const int stop = level.time + 500;
        m_a->navigation.Path.iPathEndTime = stop;
        Actor_MoveAlongPathWithTeam(m_a, 3, false, false);
        // Makes sure the actor really moves. Had it stopped, an unchanged stop time would prove
        // nothing about running on.
        ASSERT_GT(m_a->anim.movemode, 1) << c.what;
        EXPECT_EQ(c.reset ? 0 : stop, m_a->navigation.Path.iPathEndTime) << c.what;
    }
}

} // namespace
