// Actor senses on the zombies test map: the cone, range and fog tests, the eye from "tag_eye" (and
// without it), foliage seen through only near the eye, which results may change the sight cache,
// mutual sighting, and the per-think sight update that spends at most one trace.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "game/actor_senses.h"
#include "game/actor_test_support.h"
#include "game/sentient.h"
#include "qcommon/dvar.h"
#include "game/actor_dvars.h"
#include "universal/com_vector.h"

namespace {

constexpr int kAxis = 1;
constexpr int kAllies = 2;

// Gives the tests g_actors[0], facing +x at x = -128, as the looker. Many distances below are
// measured from there: a player at x = 0 is 128 units ahead, one at x = -300 is 172 behind.
class ActorSensesTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        m_actor = &g_actors[0];
        m_ent = m_actor->ent;
        ASSERT_NE(nullptr, m_ent);
        Sentient_SetTeam(m_actor->sentient, kAxis);
        // Looking along +x from 64 units above the origin.
        Vec3Set(m_actor->orientation.vLookForward, 1.0f, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        // The fog distance belongs to the level and some tests shorten it. FLT_MAX puts it out of
        // reach again, so that a later test does not inherit the short view.
        level.fogOpaqueDistSqrd = FLT_MAX;
        ZombieGameTest::TearDown();
    }

    game_entity_t *m_ent = nullptr;
    actor_t *m_actor = nullptr;
};

TEST_F(ActorSensesTest, ConeAndRangeZeroDropTheirTestsButNeverTheFog)
{
    level.fogOpaqueDistSqrd = 100.0f * 100.0f;
    const vec3_t from = {0.0f, 0.0f, 0.0f};
    struct Case {
        vec3_t to;
        float fovDot;
        float maxDistSqrd;
        bool inside;
        const char *what;
    };
    // fovDot is the cosine of the angle from the look direction: 45 degrees gives 0.707, inside
    // 0.5 and outside 0.9. Zero switches the cone off, for a point straight behind, at cosine -1,
    // still passes. Distances compare squared, and the limit itself is inside: 100 units give
    // 10000 against 10000, 100.5 give 10100.25.
    const Case cases[] = {
        {{-50.0f, 0.0f, 0.0f}, 0.0f, 0.0f, true, "behind, no cone"},
        {{-50.0f, 0.0f, 0.0f}, 0.5f, 0.0f, false, "behind, with a cone"},
        {{50.0f, 50.0f, 0.0f}, 0.5f, 0.0f, true, "45 degrees inside a 60 degree cone"},
        {{50.0f, 50.0f, 0.0f}, 0.9f, 0.0f, false, "45 degrees outside a 25 degree cone"},
        {{60.0f, 0.0f, 0.0f}, 0.0f, 50.0f * 50.0f, false, "beyond the range"},
        {{100.0f, 0.0f, 0.0f}, 0.0f, 0.0f, true, "exactly at the fog distance"},
        {{100.5f, 0.0f, 0.0f}, 0.0f, 0.0f, false, "beyond the fog, no range"},
        {{100.5f, 0.0f, 0.0f}, 0.0f, 1e9f, false, "beyond the fog, a longer range"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.inside, Actor_PointInFovAndRange(m_actor, from, c.to, c.fovDot, c.maxDistSqrd)) << c.what;
}

TEST_F(ActorSensesTest, TheEyeComesFromTagEyeOrFromTheOriginWithOneWarningATime)
{
    MarkPrints();
    vec3_t eye;
    Actor_GetEyePosition(m_actor, eye);
    Actor_GetEyePosition(m_actor, eye);
    EXPECT_FLOAT_EQ(m_ent->r.currentOrigin[2] + 64.0f, eye[2]) << "no model: the origin raised by 64";
    EXPECT_EQ(std::string::npos, PrintsSinceMark().find("TAG_EYE")) << "no model, no warning";

    m_type->SetModel(m_ent);
    // The warning is limited to one per level time, so the clock moves on before the model without
    // the eye tag is asked about, and the two calls that follow share one time.
    ++level.time;
    MarkPrints();
    Actor_GetEyePosition(m_actor, eye);
    Actor_GetEyePosition(m_actor, eye);
    const std::string prints = PrintsSinceMark();
    const std::string warning = "Actor_UpdateEyeInformation: Actor dobj doesn't have TAG_EYE.(test_twotag)\n";
    // An ASSERT, because the next check searches from the found place plus one; if nothing were
    // found, npos + 1 would wrap to 0 and search from the start.
    ASSERT_NE(std::string::npos, prints.find(warning));
    EXPECT_EQ(std::string::npos, prints.find(warning, prints.find(warning) + 1)) << "once per level time";

    m_type->SetModel(m_ent, kZombieEyedModel);
    ++level.time;
    Actor_GetEyePosition(m_actor, eye);
    EXPECT_NEAR(m_ent->r.currentOrigin[2] + 32.0f, eye[2], 0.01f) << "the tag, 32 units up";
    vec3_t muzzle;
    EXPECT_TRUE(Actor_GetMuzzleInfo(m_actor, muzzle, nullptr));
    EXPECT_NEAR(m_ent->r.currentOrigin[2], muzzle[2], 0.01f);
}

TEST_F(ActorSensesTest, FoliageIsSeenThroughOnlyWithinTheSeeThroughDistance)
{
    // Along y = -384 through the foliage patch (x from -448 to -320), 32 units above the floor.
    const vec3_t eye = {-316.0f, -384.0f, 32.0f};
    const vec3_t inside = {-436.0f, -384.0f, 32.0f};  // 120 units: in the patch
    const vec3_t beyond = {-452.0f, -384.0f, 32.0f};  // 136 units: past it
    EXPECT_TRUE(Actor_SightTrace(m_actor, eye, inside, ENTITYNUM_NONE));
    EXPECT_FALSE(Actor_SightTrace(m_actor, eye, beyond, ENTITYNUM_NONE));
    const vec3_t open = {-300.0f, 0.0f, 32.0f};
    EXPECT_TRUE(Actor_SightTrace(m_actor, eye, open, ENTITYNUM_NONE)) << "no foliage on the way";
    // From inside the patch to 240 units away: blocked, unless the actor ignores the foliage of
    // the first 128 units.
    const vec3_t deepEye = {-440.0f, -384.0f, 32.0f};
    const vec3_t far = {-200.0f, -384.0f, 32.0f};
    EXPECT_FALSE(Actor_SightTrace(m_actor, deepEye, far, ENTITYNUM_NONE));
    m_actor->sight.ignoreclosefoliage = 1;
    // The foliage on this line runs from the eye at -440 to the patch's edge at -320, 120 units,
    // so all of it falls within the ignored 128.
    EXPECT_TRUE(Actor_SightTrace(m_actor, deepEye, far, ENTITYNUM_NONE));
    // From x = -316 the patch spans 4 to 132 units from the eye, so its last 4 units lie past the
    // ignored stretch and still block.
    EXPECT_FALSE(Actor_SightTrace(m_actor, eye, beyond, ENTITYNUM_NONE)) << "foliage past the first stretch";
    EXPECT_EQ(6, m_actor->sight.sightTraceCount) << "one count a sight trace, however many traces";
}

TEST_F(ActorSensesTest, OnlyAChecksAsDemandingAsTheActorsOwnChangesTheCache)
{
    const vec3_t at = {0.0f, 0.0f, 0.0f};
    game_entity_t *player = AddPlayer(0, at, kAllies);
    sentient_info_t *info = Actor_GetSentientInfo(m_actor, player->sentient);
    const float own = m_actor->sight.fovcosine;
    ASSERT_TRUE(Actor_CanSeeEntity(m_actor, player));
    EXPECT_TRUE(info->VisCache.bVisible);
    EXPECT_EQ(level.time, info->lastKnownPosTime) << "seeing gives perfect information";

    // Behind the actor now: a narrower cone fails, yet the positive cache stays.
    Vec3Set(player->r.currentOrigin, -400.0f, 0.0f, 0.0f);
    Vec3Copy(player->r.currentOrigin, player->client->ps.origin);
    ++level.time;
    // Failing a stricter cone says nothing about the actor's own, so the cached sighting and its
    // time stay. The min keeps the limit a valid cosine.
    EXPECT_FALSE(Actor_CheckSight(m_actor, player, std::min(own + 0.1f, 1.0f), m_actor->sight.maxsightdistsqrd));
    EXPECT_TRUE(info->VisCache.bVisible);
    EXPECT_EQ(level.time - 1, info->VisCache.iLastUpdateTime);
    // The actor's own cone fails and is written.
    EXPECT_FALSE(Actor_CanSeeEntity(m_actor, player));
    EXPECT_FALSE(info->VisCache.bVisible);
    // In front again: a narrower cone that succeeds updates it.
    Vec3Set(player->r.currentOrigin, 0.0f, 0.0f, 0.0f);
    Vec3Copy(player->r.currentOrigin, player->client->ps.origin);
    ++level.time;
    // Passing a stricter cone implies passing the actor's own, so this result may be stored.
    EXPECT_TRUE(Actor_CheckSight(m_actor, player, 0.99f, m_actor->sight.maxsightdistsqrd));
    EXPECT_TRUE(info->VisCache.bVisible);
    EXPECT_EQ(level.time, info->VisCache.iLastVisTime);
}

TEST_F(ActorSensesTest, AnActorSeenSeesTheLookerWhenItFacesIt)
{
    const vec3_t facing = {0.0f, 64.0f, 8.0f};
    game_entity_t *other = SpawnActor(facing, 0, false);
    ASSERT_NE(nullptr, other);
    Sentient_SetTeam(other->actor->sentient, kAllies);
    Vec3Set(other->actor->orientation.vLookForward, -1.0f, 0.0f, 0.0f);
    // From (-128, 0) to (0, 64) the unit direction is (0.894, 0.447), so the actor looks straight
    // at the other. The other looks along -x and has the actor at cosine 0.894, about 27 degrees
    // off its axis.
    Vec3Set(m_actor->orientation.vLookForward, 0.894f, 0.447f, 0.0f);
    ASSERT_TRUE(Actor_CanSeeEntity(m_actor, other));
    EXPECT_EQ(1, m_actor->sight.sightTraceCount);
    EXPECT_EQ(0, other->actor->sight.sightTraceCount) << "the line of sight is shared";
    const sentient_info_t *back = Actor_GetSentientInfo(other->actor, m_actor->sentient);
    EXPECT_TRUE(back->VisCache.bVisible);
    EXPECT_EQ(level.time, back->lastKnownPosTime);
}

TEST_F(ActorSensesTest, TheSightUpdateSpendsOneTraceAThinkNearestUntestedFirst)
{
    // Distances from the actor are about 328, 228, 281 and 231 units, so the order of testing is
    // expected to be players 1, 3, 2, 0; the checks below pin the first and the last.
    const float spots[][3] = {{200.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f}, {150.0f, 40.0f, 0.0f}, {100.0f, -40.0f, 0.0f}};
    game_entity_t *players[4];
    for (int i = 0; i < 4; ++i)
        players[i] = AddPlayer(i, spots[i], kAllies);
    const vec3_t friendSpot = {50.0f, 0.0f, 0.0f};
    // A friend 178 units away is closer than all four enemies. Were it tested too, it would use up
    // one of the four traces and an enemy would be left out.
    AddPlayer(4, friendSpot, kAxis);
    // Every one tested long ago: the nearest goes first.
    for (int think = 0; think < 4; ++think) {
        level.time += 50;
        const int before = m_actor->sight.sightTraceCount;
        Actor_UpdateSight(m_actor);
        EXPECT_EQ(before + 1, m_actor->sight.sightTraceCount) << "think " << think;
    }
    EXPECT_EQ(level.time - 150, Actor_GetSentientInfo(m_actor, players[1]->sentient)->VisCache.iLastUpdateTime)
        << "the nearest was tested first";
    EXPECT_EQ(level.time, Actor_GetSentientInfo(m_actor, players[0]->sentient)->VisCache.iLastUpdateTime)
        << "the farthest last";
    for (game_entity_t *player : players)
        EXPECT_TRUE(Actor_GetSentientInfo(m_actor, player->sentient)->VisCache.bVisible);
}

TEST_F(ActorSensesTest, TheSightOrderWeighsDistanceByTheFastInverseSquareRoot)
{
    // Exactly, the one at 100 units goes first (10 against 9.992); the fast root reads 100 units
    // 0.16% farther and 120 units only 0.02%, so the one at 120 goes first.
    const float *o = m_ent->r.currentOrigin;
    const vec3_t nearSpot = {o[0] + 100.0f, o[1], o[2]};
    const vec3_t farSpot = {o[0] + 72.0f, o[1] + 96.0f, o[2]};
    game_entity_t *nearer = AddPlayer(0, nearSpot, kAllies);
    game_entity_t *farther = AddPlayer(1, farSpot, kAllies);
    level.time += 2000;
    // The scores quoted above fit (age - 100) / distance: 1000 / 100 = 10 and 1199 / 120 = 9.992.
    // With the root's error they become about 9.984 and 9.990, which swaps the order.
    Actor_GetSentientInfo(m_actor, nearer->sentient)->VisCache.iLastUpdateTime = level.time - 1100;
    Actor_GetSentientInfo(m_actor, farther->sentient)->VisCache.iLastUpdateTime = level.time - 1299;
    Actor_UpdateSight(m_actor);
    EXPECT_EQ(level.time, Actor_GetSentientInfo(m_actor, farther->sentient)->VisCache.iLastUpdateTime);
    EXPECT_EQ(level.time - 1100, Actor_GetSentientInfo(m_actor, nearer->sentient)->VisCache.iLastUpdateTime);
}

TEST_F(ActorSensesTest, HighlyAwareActorsKnowWhereNearSentientsAreWithoutLooking)
{
    const vec3_t behind = {-300.0f, 0.0f, 0.0f};
    game_entity_t *player = AddPlayer(0, behind, kAllies);
    m_actor->combat.highlyawareradius = 100.0f;
    Actor_UpdateSight(m_actor);
    EXPECT_EQ(0, Actor_GetSentientInfo(m_actor, player->sentient)->lastKnownPosTime) << "172 units away";
    m_actor->combat.highlyawareradius = 200.0f;
    ++level.time;
    Actor_UpdateSight(m_actor);
    const sentient_info_t *info = Actor_GetSentientInfo(m_actor, player->sentient);
    EXPECT_FALSE(info->VisCache.bVisible) << "behind the actor";
    EXPECT_EQ(level.time, info->lastKnownPosTime);
    // It moves unseen: the actor believes it where it knew it.
    level.time += 10;
    player->r.currentOrigin[0] = -310.0f;
    vec3_t believed;
    // The third argument is how old the knowledge may be, in ms. It is 10 old here: with 0 the
    // believed place is the last known -300; with 10, the bound included, it is the real -310.
    Actor_GetBelievedPos(m_actor, player, 0, believed);
    EXPECT_FLOAT_EQ(behind[0], believed[0]);
    Actor_GetBelievedPos(m_actor, player, 10, believed);
    EXPECT_FLOAT_EQ(-310.0f, believed[0]) << "known recently enough: where it is";
}

TEST_F(ActorSensesTest, CanShootTheEnemyFromTheMuzzleUnlessPastTheFogAndKeepsTheAnswer)
{
    const vec3_t ahead = {0.0f, 0.0f, 0.0f};
    game_entity_t *player = AddPlayer(0, ahead, kAllies);
    Sentient_SetEnemy(m_actor->sentient, player);
    EXPECT_FALSE(Actor_CanShootEnemy(m_actor, 0)) << "no \"tag_flash\"";
    m_type->SetModel(m_ent, kZombieEyedModel);
    ++level.time;
    EXPECT_TRUE(Actor_CanShootEnemy(m_actor, 0));
    level.fogOpaqueDistSqrd = 64.0f * 64.0f;
    // The fog at 64 units now hides the enemy at 128, yet no time has passed since the last
    // answer, so within 500 ms that answer is returned again. At 501 ms it is worked out anew.
    EXPECT_TRUE(Actor_CanShootEnemy(m_actor, 500)) << "kept for the interval";
    level.time += 501;
    EXPECT_FALSE(Actor_CanShootEnemy(m_actor, 500)) << "the enemy lies past the fog";
    Sentient_SetEnemy(m_actor->sentient, nullptr);
}

TEST_F(ActorSensesTest, ANewEnemyNearbyAndUnexpectedSurprisesTheActorOnce)
{
    // The actor stands at its origin looking along +x; the reaction range is 750 units.
    const vec3_t origin = {m_ent->r.currentOrigin[0], m_ent->r.currentOrigin[1], m_ent->r.currentOrigin[2]};
    struct Case {
        float dx, dy, dz;
        int team;
        int alertlevel;
        float surprisedByMeDistSq;
        bool surprised;
        const char *what;
    };
    // 800 units exceed the 750 of reaction range, but the enemy's own surprise range of 1e6
    // squared units, or 1000, takes in 800 * 800 = 640000. At alert level 2 an enemy in front is
    // no surprise, while one behind still is.
    const Case cases[] = {
        {300.0f, 0.0f, 0.0f, kAllies, 0, 0.0f, true, "near, unaware"},
        {300.0f, 0.0f, 0.0f, kAxis, 0, 0.0f, false, "a friend"},
        {800.0f, 0.0f, 0.0f, kAllies, 0, 0.0f, false, "beyond the reaction range"},
        {800.0f, 0.0f, 0.0f, kAllies, 0, 1e6f, true, "beyond it, but it surprises within 1000"},
        {300.0f, 0.0f, 90.0f, kAllies, 0, 0.0f, false, "too far above"},
        {300.0f, 0.0f, 0.0f, kAllies, 2, 0.0f, false, "alert, and in front of it"},
        {-300.0f, 0.0f, 0.0f, kAllies, 2, 0.0f, true, "alert, but behind it"},
    };
    // Nothing surprises the actor in the level's first 2000 ms, so the clock has to be past that
    // before the cases start.
    level.time += 2000;
    int clientNum = 0;
    for (const Case &c : cases) {
        const vec3_t at = {origin[0] + c.dx, origin[1] + c.dy, origin[2] + c.dz};
        game_entity_t *player = AddPlayer(clientNum++, at, c.team);
        player->sentient->surprisedByMeDistSq = c.surprisedByMeDistSq;
        m_actor->combat.alertlevel = c.alertlevel;
        // The actor must know nothing of the player yet, since an enemy found where it was already
        // known does not surprise.
        Actor_ClearSentientInfo(m_actor, player->sentient);
        const sentient_info_t *info = Actor_GetSentientInfo(m_actor, player->sentient);
        Actor_GetPerfectInfo(m_actor, player->sentient);
        EXPECT_EQ(c.surprised, info->reactionPending != 0) << c.what;
        if (c.surprised) {
            EXPECT_FLOAT_EQ(at[0], m_actor->combat.newenemyreactionpos[0]) << c.what;
            // Known where it stands now: a second look is no surprise, pending or not.
            Actor_ClearSentientInfo(m_actor, player->sentient);
            Actor_GetPerfectInfo(m_actor, player->sentient);
            m_actor->combat.alertlevel = 2;
            // Cleared by hand so that a new surprise would show. The last case surprised at this
            // same alert level 2, so there it is the known position that keeps the flag down.
            Actor_GetSentientInfo(m_actor, player->sentient)->reactionPending = 0;
            Actor_GetPerfectInfo(m_actor, player->sentient);
            EXPECT_FALSE(info->reactionPending) << c.what << ": seen where it was known";
        }
    }
}

TEST_F(ActorSensesTest, NoEnemySurprisesTheActorInTheLevelsFirstTwoSeconds)
{
    // One millisecond short of the limit; 2000 itself already counts as past it.
    level.time = 1999;
    const vec3_t near = {m_ent->r.currentOrigin[0] + 200.0f, m_ent->r.currentOrigin[1], m_ent->r.currentOrigin[2]};
    game_entity_t *player = AddPlayer(0, near, kAllies);
    Actor_GetPerfectInfo(m_actor, player->sentient);
    EXPECT_FALSE(Actor_GetSentientInfo(m_actor, player->sentient)->reactionPending);
    level.time = 2000;
    // Without this the player would be known where it stands from the first look, and that alone
    // would prevent the surprise.
    Actor_ClearSentientInfo(m_actor, player->sentient);
    Actor_GetPerfectInfo(m_actor, player->sentient);
    EXPECT_TRUE(Actor_GetSentientInfo(m_actor, player->sentient)->reactionPending);
}

} // namespace
