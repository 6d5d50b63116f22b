// AI events on the zombies test map: the radius and its default, the bullet line's start, height
// and end, the team flags, and the teammate events that never reach their raiser.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/actor_dvars.h"
#include "game/actor_events.h"
#include "game/actor_test_support.h"
#include "bgame/bg_event_numbers.h"
#include "game/actor_senses.h"
#include "game/g_client_think_noise.h"
#include "game/g_utils.h"
#include "game/sentient.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"

namespace {

constexpr int kAxis = 1;
constexpr int kAllies = 2;

// Each event here has the player as its originator or target, yet hearing is judged by the event's
// own point: the player stands 3000 units away, while most shots are placed close to the actor.
class ActorEventsTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        m_actor = &g_actors[0];
        Sentient_SetTeam(m_actor->sentient, kAxis);
        const float *o = m_actor->ent->r.currentOrigin;
        const vec3_t far = {o[0] + 3000.0f, o[1], o[2]};
        m_player = AddPlayer(0, far, kAllies);
    }
    void TearDown() override
    {
        // Two tests point this dvar at an entity number. Resetting it here and not in their bodies
        // also covers a test that an ASSERT ends early.
        Dvar_SetInt(g_aiEventDump, -1);
        ZombieGameTest::TearDown();
    }
    // What the actor knows of the player: when it last located it.
    int KnownTime() const { return Actor_GetSentientInfo(m_actor, m_player->sentient)->lastKnownPosTime; }
    // Bullets are judged by this time and gunshots by KnownTime(), so a test must reset the field
    // that it reads.
    int ThreatTime() const { return Actor_GetSentientInfo(m_actor, m_player->sentient)->iLastAttackMeTime; }
    // Needed between shots because level.time stands still: without it, a time left by a heard
    // shot would make the next, unheard one look heard.
    void Forget() { Actor_ClearSentientInfo(m_actor, m_player->sentient); }
    // Places the shot on the x axis at the given distance from the actor's origin. The radius is
    // passed squared, and 0 selects the type's default; teams 0 means the enemies of the player.
    void Gunshot(float distance, float radiusSqrd, int teams = 0)
    {
        const float *o = m_actor->ent->r.currentOrigin;
        const vec3_t at = {o[0] + distance, o[1], o[2]};
        Actor_BroadcastPointEvent(m_player, AI_EV_GUNSHOT, teams, at, radiusSqrd);
    }
    // The final 0 selects the default radius, as it does for point events.
    void Bullet(const vec3_t start, const vec3_t end)
    {
        Actor_BroadcastLineEvent(m_player, AI_EV_BULLET, 0, start, end, 0.0f);
    }

    actor_t *m_actor = nullptr;
    game_entity_t *m_player = nullptr;
};

TEST_F(ActorEventsTest, APointExactlyOnTheRadiusIsHeardAndTheDefaultIsTheDvarSquared)
{
    // The squared distance, 10000, equals the squared radius, so the comparison must include
    // equality. At 100.5 units it is 10100.25 and the shot goes unheard.
    Gunshot(100.0f, 100.0f * 100.0f);
    EXPECT_EQ(level.time, KnownTime()) << "on the radius";
    Forget();
    Gunshot(100.5f, 100.0f * 100.0f);
    EXPECT_EQ(0, KnownTime());
    EXPECT_FLOAT_EQ(2048.0f * 2048.0f, Actor_EventDefaultRadiusSqrd(AI_EV_GUNSHOT));
    Gunshot(2048.0f, 0.0f);
    EXPECT_EQ(level.time, KnownTime()) << "radius 0: the default";
    Forget();
    // 2049 squared is 4198401, just over the default of 2048 squared, 4194304.
    Gunshot(2049.0f, 0.0f);
    EXPECT_EQ(0, KnownTime());
}

TEST_F(ActorEventsTest, ABulletLineReachesNoneBehindItsStartNorAtItsHeightTolerance)
{
    const float *o = m_actor->ent->r.currentOrigin;
    struct Case {
        float startX;
        float endX;
        float dz;
        bool heard;
    };
    // Lines run 10 units to the actor's side. One ending 60 units short of it is therefore about
    // 60.8 away on the ground, inside 96, and one ending 100 short is about 100.5 away, outside.
    // The actor's middle is 24 up, so a dz of 68 gives 44 and 69 gives 45, which is already
    // refused.
    const Case cases[] = {
        {-100.0f, 100.0f, 24.0f, true},  // passing at mid-height
        {-100.0f, 100.0f, 68.0f, true},  // 44 units above the actor's middle
        {-100.0f, 100.0f, 69.0f, false}, // 45 above: strict
        {10.0f, 200.0f, 24.0f, false},   // the actor behind the start
        {-200.0f, -60.0f, 24.0f, true},  // beyond the end, 60 units from it (96 is the radius)
        {-300.0f, -100.0f, 24.0f, false}, // 100 units from the end
        {-50.0f, -50.0f, 24.0f, true},   // no length: measured from the end
    };
    for (const Case &c : cases) {
        // All cases run at the same level.time, so a hit from the row before would otherwise pass
        // for a hit in this one.
        Actor_GetSentientInfo(m_actor, m_player->sentient)->iLastAttackMeTime = 0;
        const vec3_t start = {o[0] + c.startX, o[1] + 10.0f, o[2] + c.dz};
        const vec3_t end = {o[0] + c.endX, o[1] + 10.0f, o[2] + c.dz};
        Bullet(start, end);
        EXPECT_EQ(c.heard ? level.time : 0, ThreatTime()) << c.startX << " to " << c.endX << ", " << c.dz << " up";
    }
}

TEST_F(ActorEventsTest, TeamFlagsAllReachEveryTeamAndNoneFromAnOriginatorWithoutSentientNobody)
{
    // The actor joins the shooter's team, so only the flags decide whether it hears: 0 leaves it
    // out and AI_EV_ALL_TEAMS brings it in.
    Sentient_SetTeam(m_actor->sentient, kAllies);
    Gunshot(10.0f, 0.0f);
    EXPECT_EQ(0, KnownTime()) << "0: the shooter's enemies, not its own team";
    Gunshot(10.0f, 0.0f, AI_EV_ALL_TEAMS);
    EXPECT_EQ(level.time, KnownTime()) << "-1: every team";
    // The dump prints the events that reach the entity with this number, which shows reception
    // without relying on what the actor remembers.
    Dvar_SetInt(g_aiEventDump, m_actor->ent->s.number);
    MarkPrints();
    // A bare entity has no sentient and so no team whose enemies could be picked. The explosion is
    // raised at the actor's own origin, so distance cannot be why nothing is printed.
    game_entity_t *thing = G_Spawn();
    Actor_BroadcastPointEvent(thing, AI_EV_EXPLOSION, 0, m_actor->ent->r.currentOrigin, 0.0f);
    EXPECT_EQ(std::string::npos, PrintsSinceMark().find("explosion"));
    G_FreeEntity(thing);
}

TEST_F(ActorEventsTest, TeammateEventsNeverReachTheirRaiser)
{
    const float *o = m_actor->ent->r.currentOrigin;
    const vec3_t beside = {o[0] + 40.0f, o[1], o[2] + 8.0f};
    game_entity_t *mate = SpawnActor(beside, 0, false);
    ASSERT_NE(nullptr, mate);
    Sentient_SetTeam(mate->sentient, kAxis);
    Sentient_SetEnemy(m_actor->sentient, m_player);
    for (const int type : {AI_EV_NEW_ENEMY, AI_EV_PAIN, AI_EV_DEATH}) {
        const std::string name = g_ai_event_info[type].name;
        // The dump follows one entity at a time, so each event is raised twice, once with the
        // raiser watched and once with the teammate.
        for (const game_entity_t *listener : {m_actor->ent, mate}) {
            Dvar_SetInt(g_aiEventDump, listener->s.number);
            MarkPrints();
            Actor_BroadcastTeamEvent(m_actor->sentient, type);
            // The colour code is part of the search, so the event's name elsewhere in the output
            // does not count.
            const bool heard = PrintsSinceMark().find("^3 " + name) != std::string::npos;
            EXPECT_EQ(listener == mate, heard) << name << (listener == mate ? " by the teammate" : " by the raiser");
        }
    }
}

TEST_F(ActorEventsTest, AGunshotGivesPerfectInformationOnlyWhenTheShooterIsNotFreshlyKnown)
{
    Gunshot(10.0f, 0.0f);
    ASSERT_EQ(level.time, KnownTime());
    const int first = level.time;
    level.time += 1000;
    Gunshot(10.0f, 0.0f);
    EXPECT_EQ(first, KnownTime()) << "known for less than two seconds";
    // The shooter is now 2500 old in the actor's memory, not 1500, because the second shot left
    // the first time in place. That is past the two seconds, so this shot refreshes it.
    level.time += 1500;
    Gunshot(10.0f, 0.0f);
    EXPECT_EQ(level.time, KnownTime());
}

// A player's footsteps are heard where others aim at it: 0.7 of its view height above its feet.
TEST_F(ActorEventsTest, APlayersFootstepIsHeardAtItsAimPoint)
{
    const float *o = m_actor->ent->r.currentOrigin;
    const vec3_t near = {o[0] + 100.0f, o[1], o[2]};
    G_SetEntityOrigin(m_player, near);
    G_BroadcastClientEventNoise(m_player, EV_FOOTSTEP_RUN);
    ASSERT_EQ(level.time, KnownTime());
    vec3_t aim;
    Sentient_GetAimPoint(m_player->sentient, aim);
    EXPECT_FLOAT_EQ(near[2] + 0.7f * m_player->client->ps.viewHeightCurrent, aim[2]);
    // The remembered position must match the aim point exactly, height included, and not the
    // player's origin at its feet.
    const float *heard = Actor_GetSentientInfo(m_actor, m_player->sentient)->vLastKnownPos;
    EXPECT_EQ(aim[0], heard[0]);
    EXPECT_EQ(aim[2], heard[2]);
}

// A teammate that dies quietly 80 degrees off the actor's view is seen only while the actor keeps
// its wide field of view; busy with a good enemy it looks too narrowly to notice.
TEST_F(ActorEventsTest, AQuietDeathOffToTheSideIsMissedWhileTheActorIsBusy)
{
    Vec3Set(m_actor->orientation.vLookForward, 1.0f, 0.0f, 0.0f);
    m_actor->sight.eyeInfoTime = level.time - 50;
    vec3_t eye;
    vec3_t dir;
    Actor_GetEyePosition(m_actor, eye);
    Actor_GetEyeDirection(m_actor, dir);
    const float c = std::cos(DegToRad(80.0f));
    const float sn = std::sin(DegToRad(80.0f));
    // Turns the horizontal eye direction by 80 degrees and goes 100 units along it. For a
    // direction of (1, 0) the offset is about (17.4, 98.5). The height is the actor's own, so the
    // teammate stands at its level.
    const vec3_t at = {eye[0] + 100.0f * (c * dir[0] - sn * dir[1]), eye[1] + 100.0f * (sn * dir[0] + c * dir[1]),
                       m_actor->ent->r.currentOrigin[2]};
    game_entity_t *mate = SpawnActor(at, 0, false);
    ASSERT_NE(nullptr, mate);
    Sentient_SetTeam(mate->sentient, kAxis);
    mate->actor->damage.diequietly = 1;
    // The test reads what the actor knows of the player, so the player has to be the dead
    // teammate's last attacker: noticing the death is what reveals it.
    mate->sentient->lastAttacker.setEnt(m_player);
    for (const bool busy : {false, true}) {
        // The first pass is noticed and stamps level.time; without clearing it, the busy pass
        // would read that same time and fail.
        Forget();
        m_actor->threat.hasGoodEnemy = busy ? 1 : 0;
        Actor_BroadcastTeamEvent(mate->sentient, AI_EV_DEATH);
        EXPECT_EQ(busy ? 0 : level.time, KnownTime()) << busy;
    }
    m_actor->threat.hasGoodEnemy = 0;
}

} // namespace
