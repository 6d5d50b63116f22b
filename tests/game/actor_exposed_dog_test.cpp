// Dogs' exposed state on the zombies test map: two dogs sharing a player's attack spots, the bite
// refused to a dog looking away, the re-plan distance by mode (measured from the path's goal, so
// a path cut short by a bad place is kept) and the zombie dog's knowledge of every enemy.
#include <gtest/gtest.h>

#include "game/actor_animscript.h"
#include "game/actor_badplace.h"
#include "game/actor_exposed_dog.h"
#include "game/actor_senses.h"
#include "game/actor_exposed_zombie.h"
#include "game/actor_test_support.h"
#include "game/g_local.h"
#include "game/g_utils.h"
#include "game/actor_goal.h"
#include "game/g_scr_callbacks.h"
#include "game/sentient.h"
#include "qcommon/com_sessionmode.h"
#include "support/zombie_path_lane.h"
#include "universal/com_vector.h"

namespace {

constexpr int kAxis = 2;
constexpr int kAllies = 1;

// The dog is the map's zombie actor, given a dog's melee reach and, where a test runs its think, a
// dog species. Those tests set the species back to zombie at their end.
class DogExposedTest : public ZombieLaneGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        m_dog = &g_actors[0];
        m_type->SetModel(m_dog->ent, kZombieEyedModel);
        Sentient_SetTeam(m_dog->sentient, kAxis);
        m_dog->combat.meleeattackdist = 50.0f;
    }
    void TearDown() override
    {
        Actor_ClearPath(m_dog);
        ZombieGameTest::TearDown();
    }
    // A spot on the lane's open floor south of the step.
    static void Floor(float dx, float dy, vec3_t out)
    {
        // The height comes from g_actors[0] when this is called, so moving the dog up or down
        // would also shift each spot computed afterwards.
        Vec3Set(out, kZombieLane[3][0] + dx, kZombieLane[3][1] + dy, g_actors[0].ent->r.currentOrigin[2]);
    }
    // The entity and the physics state each hold a position. Both are written so that range checks
    // and movement start from the same place.
    static void Place(actor_t *actor, const vec3_t at)
    {
        Vec3Copy(at, actor->ent->r.currentOrigin);
        Vec3Copy(at, actor->Physics.vOrigin);
    }

    actor_t *m_dog = nullptr;
};

TEST_F(DogExposedTest, OfTwoDogsTheCloserKeepsItsSpotAndTheOtherTakesTheNextDirection)
{
    vec3_t target;
    Floor(0.0f, 0.0f, target);
    game_entity_t *player = AddPlayer(0, target, kAllies);
    game_entity_t *second = SpawnActor(target);
    ASSERT_TRUE(second);
    actor_t *other = second->actor;
    other->combat.meleeattackdist = 50.0f;
    vec3_t nearEast, farEast;
    Floor(60.0f, 0.0f, nearEast);
    // The offset of 10 in y matters: with east taken, it makes north face this dog slightly better
    // than south, so the second choice is not a tie.
    Floor(120.0f, 10.0f, farEast);
    Place(m_dog, nearEast);
    Place(other, farEast);
    sentient_t *enemy = player->sentient;

    vec3_t spot;
    // The spot lies meleeattackdist from the target, 50 units along x, and slot 0 of the enemy's
    // table then holds the dog's entity number.
    ASSERT_TRUE(Actor_Dog_ChooseAttackSpot(m_dog, enemy, target, spot));
    EXPECT_NEAR(target[0] + 50.0f, spot[0], 0.01f);
    EXPECT_NEAR(target[1], spot[1], 0.01f);
    EXPECT_EQ(m_dog->ent->s.number, enemy->meleeAttackSpots[0]);

    // This dog is about 120 units out against the other's 60, so it cannot push the closer one
    // from slot 0 and gets slot 1, 50 units along y.
    ASSERT_TRUE(Actor_Dog_ChooseAttackSpot(other, enemy, target, spot));
    EXPECT_EQ(m_dog->ent->s.number, enemy->meleeAttackSpots[0]) << "the closer dog keeps the east spot";
    EXPECT_EQ(second->s.number, enemy->meleeAttackSpots[1]) << "north faces the farther dog next best";
    EXPECT_NEAR(target[1] + 50.0f, spot[1], 0.01f);

    // Asking again must not treat the dog's own number in slot 0 as another dog's claim, or it
    // would change sides at each call.
    ASSERT_TRUE(Actor_Dog_ChooseAttackSpot(m_dog, enemy, target, spot));
    EXPECT_EQ(m_dog->ent->s.number, enemy->meleeAttackSpots[0]) << "its own spot is freed and taken again";
    G_FreeEntity(second);
}

TEST_F(DogExposedTest, ADogLookingAwayNeverBites)
{
    vec3_t target, close;
    Floor(0.0f, 0.0f, target);
    Floor(40.0f, 5.0f, close);
    game_entity_t *player = AddPlayer(0, target, kAllies);
    // The dog is about 40.3 units from the player, within its reach of 50, so the first two checks
    // differ only in where it looks.
    Place(m_dog, close);
    Vec3Set(m_dog->orientation.vLookForward, -1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(Actor_Dog_CanBite(m_dog, player)) << "facing the player";
    Vec3Set(m_dog->orientation.vLookForward, 1.0f, 0.0f, 0.0f);
    EXPECT_FALSE(Actor_Dog_CanBite(m_dog, player)) << "looking away at point-blank range";
    vec3_t far;
    Floor(200.0f, 0.0f, far);
    Place(m_dog, far);
    // Facing the player again leaves the distance of 200 as the only reason for refusal.
    Vec3Set(m_dog->orientation.vLookForward, -1.0f, 0.0f, 0.0f);
    EXPECT_FALSE(Actor_Dog_CanBite(m_dog, player)) << "out of range";
}

TEST_F(DogExposedTest, ThePathIsReplannedAfter15UnitsInTheZombiesModeAnd64Elsewhere)
{
    vec3_t end;
    Floor(0.0f, 0.0f, end);
    ASSERT_TRUE(Actor_FindPathToPoint(m_dog, end, nullptr, true));
    // Path points are stored from the goal backwards, so index 0 is the end of the path.
    const float *pathEnd = m_dog->navigation.Path.pts[0].vOrigPoint;
    // 16 units appears in both modes with opposite results, which shows that the mode picks the
    // limit. 63 and 65 then bracket 64 outside the zombies mode.
    struct Row {
        float moved;
        bool zombies;
        bool replans;
    } rows[] = {{14.0f, true, false}, {16.0f, true, true}, {16.0f, false, false}, {63.0f, false, false},
                {65.0f, false, true}};
    for (const Row &row : rows) {
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, row.zombies);
        const vec3_t moved = {pathEnd[0] + row.moved, pathEnd[1], pathEnd[2]};
        EXPECT_EQ(row.replans, Actor_Dog_DestinationLeftPath(m_dog, moved)) << row.moved << " " << row.zombies;
    }
    // The last row leaves the zombies mode off, so it is switched on again for whatever runs next.
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
}

TEST_F(DogExposedTest, AZombieDogKnowsEveryEnemyUnseen)
{
    // The dog species reads its own script table, so it borrows the zombie's for this test. The
    // saved table goes back at the end, since g_scr_data is global.
    const scr_animscript_t savedScripts = g_scr_data.zombieDogAnimScripts;
    g_scr_data.zombieDogAnimScripts = g_scr_data.zombieAnimScripts;
    m_dog->species = AI_SPECIES_ZOMBIE_DOG;
    // Sight now ends at one unit, so the position checked below cannot come from seeing the
    // player. The zero iLastVisTime confirms that.
    m_dog->sight.maxsightdistsqrd = 1.0f;
    vec3_t far;
    Floor(0.0f, -150.0f, far);
    game_entity_t *player = AddPlayer(0, far, kAllies);
    level.time += ACTOR_THINK_INTERVAL;
    Think(m_dog->ent);
    const sentient_info_t *info = Actor_GetSentientInfo(m_dog, player->sentient);
    EXPECT_EQ(level.time, info->lastKnownPosTime);
    EXPECT_EQ(far[0], info->vLastKnownPos[0]);
    EXPECT_EQ(far[1], info->vLastKnownPos[1]);
    EXPECT_STREQ("exposed", m_dog->debugThinkName);
    EXPECT_EQ(0, info->VisCache.iLastVisTime) << "never seen";
    m_dog->species = AI_SPECIES_ZOMBIE;
    g_scr_data.zombieDogAnimScripts = savedScripts;
}

TEST_F(DogExposedTest, ADogCloseAndFacingItsEnemyTakesAnAttackSpotAndBites)
{
    const scr_animscript_t savedScripts = g_scr_data.dogAnimScripts;
    g_scr_data.dogAnimScripts = g_scr_data.zombieAnimScripts;
    m_dog->species = AI_SPECIES_DOG;
    m_dog->combat.pathenemyfightdist = 30.0f;
    vec3_t target, close;
    Floor(0.0f, 0.0f, target);
    // The attack spot is 50 units from the player, so at 70 the dog is 20 from it, already inside
    // the goal radius of 30 that pathenemyfightdist sets.
    Floor(70.0f, 0.0f, close);
    game_entity_t *player = AddPlayer(0, target, kAllies);
    Sentient_SetEnemy(m_dog->sentient, player);
    // Gives the dog the player's position before it thinks, so its knowledge does not depend on
    // having seen the player.
    Actor_GetPerfectInfo(m_dog, player->sentient);
    Place(m_dog, close);
    Vec3Set(m_dog->orientation.vLookForward, -1.0f, 0.0f, 0.0f);
    level.time += ACTOR_THINK_INTERVAL;
    Think(m_dog->ent);
    EXPECT_STREQ("exposed", m_dog->debugThinkName);
    EXPECT_EQ(2, m_dog->goal.goalSource) << "the attack spot is the code goal";
    EXPECT_NEAR(target[0] + 50.0f, m_dog->goal.codeGoal.pos[0], 0.01f);
    EXPECT_EQ(30.0f, m_dog->goal.codeGoal.radius);
    EXPECT_EQ(m_dog->ent->s.number, player->sentient->meleeAttackSpots[0]);
    // The slot is looked up through the actor, so this check has to come before the species is set
    // back.
    EXPECT_EQ(Actor_GetAnimSlot(m_dog, &scr_animscript_t::combat), m_dog->anim.pAnimScriptFunc) << "it bites";
    EXPECT_EQ(AI_MOVE_STOP, m_dog->anim.movemode);
    EXPECT_GE(0.0f, m_dog->Physics.vVelocity[2]);
    // The running script is ended while the dog's species and borrowed table are still in place;
    // both are restored only afterwards.
    Actor_KillAnimScript(m_dog);
    m_dog->species = AI_SPECIES_ZOMBIE;
    g_scr_data.dogAnimScripts = savedScripts;
}

TEST_F(DogExposedTest, ABigDogAttacksWithinItsFightDistanceOrFromAfarWithGrenades)
{
    m_dog->species = AI_SPECIES_BIGDOG;
    m_dog->combat.pathenemyfightdist = 100.0f;
    vec3_t spot, close, far;
    Floor(0.0f, 0.0f, spot);
    Floor(60.0f, 0.0f, close);
    Floor(250.0f, 0.0f, far);
    game_entity_t *player = AddPlayer(0, spot, kAllies);
    Sentient_SetEnemy(m_dog->sentient, player);
    Actor_GetPerfectInfo(m_dog, player->sentient);
    // At 60 units the dog is within its fight distance of 100 and needs no grenades. At 250 it is
    // outside, so the two far rows differ only in ammunition: with none it runs, with two it stops
    // to attack.
    struct Row {
        const float *at;
        int grenades;
        bool attacks;
    } rows[] = {{close, 0, true}, {far, 0, false}, {far, 2, true}};
    for (const Row &row : rows) {
        // Ends the script and path of the row before, so the move mode checked below comes from
        // this row's think.
        Actor_KillAnimScript(m_dog);
        Actor_ClearPath(m_dog);
        Place(m_dog, row.at);
        Vec3Set(m_dog->orientation.vLookForward, -1.0f, 0.0f, 0.0f);
        m_dog->combat.grenadeammo = row.grenades;
        level.time += ACTOR_THINK_INTERVAL;
        VisCache_Update(&Actor_GetSentientInfo(m_dog, player->sentient)->VisCache, true); // seen this think
        Think(m_dog->ent);
        EXPECT_STREQ("exposed", m_dog->debugThinkName);
        EXPECT_EQ(row.attacks ? AI_MOVE_STOP : AI_MOVE_RUN, m_dog->anim.movemode)
            << row.at[0] << " " << row.grenades;
    }
    Actor_KillAnimScript(m_dog);
    m_dog->species = AI_SPECIES_ZOMBIE;
}

TEST_F(DogExposedTest, APathCutShortByABadPlaceIsKeptWhileItsEnemyStandsStill)
{
    const scr_animscript_t savedScripts = g_scr_data.zombieDogAnimScripts;
    g_scr_data.zombieDogAnimScripts = g_scr_data.zombieAnimScripts;
    m_dog->species = AI_SPECIES_ZOMBIE_DOG;
    const vec3_t far = {kZombieLane[6][0], kZombieLane[6][1], m_dog->ent->r.currentOrigin[2]};
    AddPlayer(0, far, kAllies);
    level.time += ACTOR_THINK_INTERVAL;
    Think(m_dog->ent);
    // A reference to the live path, while the find time and length below are copies to compare it
    // with later.
    path_t &path = m_dog->navigation.Path;
    ASSERT_TRUE(Actor_HasPath(m_dog));
    const int found = path.iPathTime;
    const int points = path.wPathLen;

    badplace_shape_t shape = {};
    // The place is centred midway between lane nodes 4 and 5, on the way to the player at node 6.
    // Its 360 degree arc makes it a full circle.
    Vec3Set(shape.arc.origin, kZombieLane[4][0], (kZombieLane[4][1] + kZombieLane[5][1]) * 0.5f, far[2]);
    shape.arc.radius = 30.0f;
    shape.arc.halfHeight = 64.0f;
    shape.arc.angle1 = 360.0f;
    // The team argument is a bit mask: 1 << 2 is 4, the bit of the dog's team.
    ASSERT_TRUE(BadPlace_Create(&shape, 0, 10000, 1 << kAxis, BADPLACE_ARC));
    // No think has run since the place was created, so creating it is what shortens the existing
    // path.
    ASSERT_LT(path.wPathLen, points) << "the path ends before the place";
    // Makes the test tell: the shortened path ends more than 15 units from the enemy, so measuring
    // from that end would force a new search, while measuring from the path's goal does not.
    ASSERT_GT(Vec3DistanceSq(far, path.pts[0].vOrigPoint), 15.0f * 15.0f);

    level.time += ACTOR_THINK_INTERVAL;
    Think(m_dog->ent);
    EXPECT_TRUE(Actor_HasPath(m_dog));
    // level.time has moved on by one think, so a new search would have left a different find time.
    EXPECT_EQ(found, path.iPathTime) << "no search while the enemy stands at the path's goal";
    Actor_KillAnimScript(m_dog);
    m_dog->species = AI_SPECIES_ZOMBIE;
    g_scr_data.zombieDogAnimScripts = savedScripts;
}

} // namespace
