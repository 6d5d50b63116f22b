// Actor damage on the zombies test map: the recorded hit, the pain threshold, a second death,
// the damage yaw, flash-bang strength and the bad-place arc.
#include <gtest/gtest.h>

#include <string>

#include "clientscript/scr_stringlist.h"
#include "game/actor_damage.h"
#include "game/actor_state.h"
#include "game/actor_test_support.h"
#include "game/g_means_of_death.h"
#include "game/sentient.h"
#include "universal/com_vector.h"

namespace {

// Drives the actor's damage, death, flash-bang and arc functions directly on actor 0 and checks
// the fields they leave behind. SetUp puts that actor on team 1 and adds a player as attacker; Hit
// then feeds Actor_Pain a torso hit at the actor's own origin. Recording a hit and switching state
// are separate effects, so the tests read the damage record and the state counters apart.
constexpr int kHitTorso = 3;

class ActorDamageTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        m_actor = &g_actors[0];
        m_ent = m_actor->ent;
        Sentient_SetTeam(m_actor->sentient, 1);
        const vec3_t near = {0.0f, 0.0f, 0.0f};
        m_attacker = AddPlayer(0, near, 2);
    }
    void Hit(int damage, const float *dir, game_entity_t *attacker, int mod = MOD_RIFLE_BULLET)
    {
        Actor_Pain(m_ent, attacker, damage, m_ent->r.currentOrigin, mod, Weapon{0}, dir, kHitTorso, 0);
    }
    int Pushed() const { return m_actor->state.simulatedStateLevel; }
    std::string Name(uint16_t s) const { return s ? SL_ConvertToString(s) : ""; }

    actor_t *m_actor = nullptr;
    game_entity_t *m_ent = nullptr;
    game_entity_t *m_attacker = nullptr;
};

TEST_F(ActorDamageTest, DamageAtTheMinimumIsRecordedWithoutPainOneMorePushesPain)
{
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    // The threshold is strict: with a minimum of 20, a hit of 20 is recorded but leaves the level
    // at 0, while 21 pushes AIS_PAIN into slot 1.
    m_actor->damage.minpaindamage = 20;
    Hit(20, dir, m_attacker);
    EXPECT_EQ(20, m_actor->damage.damagetaken);
    EXPECT_EQ("MOD_RIFLE_BULLET", Name(m_actor->damage.damagemod));
    EXPECT_EQ(0, Pushed());
    EXPECT_EQ(m_attacker, m_actor->sentient->lastAttacker.ent());
    Hit(21, dir, m_attacker);
    EXPECT_EQ(1, Pushed());
    EXPECT_EQ(AIS_PAIN, m_actor->state.eSimulatedState[1]);
    Hit(5, dir, nullptr);
    EXPECT_FALSE(m_actor->sentient->lastAttacker.isDefined()) << "no attacker clears it";
}

TEST_F(ActorDamageTest, TheDamageYawIsZeroAlongTheFacingAndMinus180Against)
{
    m_ent->r.currentAngles[1] = 90.0f;
    struct Case {
        vec3_t dir;
        int yaw;
    };
    // The yaw is the direction's yaw less the facing's 90: +x gives 0 - 90 = -90. Straight against
    // the facing comes out as -180, not 180.
    const Case cases[] = {{{0.0f, 1.0f, 0.0f}, 0}, {{0.0f, -1.0f, 0.0f}, -180}, {{1.0f, 0.0f, 0.0f}, -90}};
    // The yaw must be recorded even when allowpain is 0.
    m_actor->damage.allowpain = 0;
    for (const Case &c : cases) {
        Hit(1, c.dir, nullptr);
        EXPECT_EQ(c.yaw, m_actor->damage.damageyaw) << c.dir[0] << " " << c.dir[1];
    }
}

TEST_F(ActorDamageTest, ASecondDeathRefreshesTheRecordOnly)
{
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    m_ent->health = 0;
    Actor_Die(m_ent, nullptr, m_attacker, 150, MOD_MELEE, Weapon{0}, dir, kHitTorso, 0);
    ASSERT_EQ(1, m_actor->state.transitionCount);
    EXPECT_EQ(0u, m_actor->Physics.bIsAlive);
    EXPECT_TRUE(m_ent->s.lerp.eFlags & EF_DEAD);
    // This think consumes the pending switch to death. Without it the count would still be 1 from
    // the first death and could not show that the second one queues nothing.
    Actor_ThinkStateTransitions(m_actor);
    ASSERT_EQ(AIS_DEATH, m_actor->state.eState[m_actor->state.stateLevel]);
    Actor_Die(m_ent, nullptr, nullptr, 7, 25, Weapon{0}, dir, kHitTorso, 0);
    EXPECT_EQ(7, m_actor->damage.damagetaken);
    EXPECT_EQ("badMOD", Name(m_actor->damage.damagemod)) << "a means beyond the table";
    EXPECT_EQ(0, m_actor->state.transitionCount) << "no second switch to death";
    EXPECT_EQ(m_attacker, m_actor->sentient->lastAttacker.ent()) << "the first killer stays";
}

TEST_F(ActorDamageTest, FlashBangStrengthOnlyRisesAndImmunityKeepsItOff)
{
    Actor_SetFlashBanged(m_actor, true, 0.5f);
    Actor_SetFlashBanged(m_actor, true, 0.3f);
    EXPECT_FLOAT_EQ(0.5f, m_actor->combat.flashBangStrength);
    EXPECT_EQ(1, m_actor->combat.flashBanged);
    // Switching off clears the strength to 0, whatever strength is passed along.
    Actor_SetFlashBanged(m_actor, false, 1.0f);
    EXPECT_EQ(0.0f, m_actor->combat.flashBangStrength);
    m_actor->combat.flashbangimmunity = 1;
    Actor_SetFlashBanged(m_actor, true, 1.0f);
    EXPECT_EQ(0, m_actor->combat.flashBanged);
}

TEST_F(ActorDamageTest, TheArcThroughZeroHoldsTenDegreesButNotTheOppositeSide)
{
    const float *o = m_ent->r.currentOrigin;
    struct Case {
        float yaw;
        bool inside;
    };
    // The arc runs from 300 up through 0 to 60, so 10 and 330 lie inside and 180 outside. The
    // starting yaw of 300 itself counts as outside.
    for (const Case c : {Case{10.0f, true}, Case{180.0f, false}, Case{330.0f, true}, Case{300.0f, false}}) {
        const float rad = DegToRad(c.yaw);
        // The arc's origin lies 100 units from the actor, opposite the yaw.
        const vec3_t origin = {o[0] - 100.0f * std::cos(rad), o[1] - 100.0f * std::sin(rad), o[2]};
        EXPECT_EQ(c.inside, Actor_IsPointInArc(m_actor, origin, 200.0f, 300.0f, 60.0f, 50.0f)) << c.yaw;
    }
}

} // namespace
