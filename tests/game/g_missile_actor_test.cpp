// Missiles and actors on the zombies test map: a flying rocket pings the actors every frame, a
// warning grenade at most every 250 ms and a plain grenade never; an impact tells the shooter's
// enemies along the line from the shooter to the impact where he is; sticky grenades stay on the
// actor they hit (at the part the trace names) unless they spare the AI.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapons.h"
#include "game/actor_dvars.h"
#include "game/actor_test_support.h"
#include "game/g_missile.h"
#include "game/g_missile_impact.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_tagging.h"
#include "game/actor_events.h"
#include "game/g_scr_const.h"
#include "game/g_utils.h"
#include "game/sentient.h"
#include "qcommon/dvar.h"
#include "support/game_test_weapons.h"
#include "universal/com_vector.h"

namespace {

constexpr int kAxis = 1;
constexpr int kAllies = 2;

// Sets one actor against one enemy player and observes the actor through its event dump: a test
// fires a missile, marks the print log, runs frames or an impact, and counts the event names
// printed since the mark. Some tests also read what the actor knows about the player.
class MissileAiEventsTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        m_weapons.emplace(false);
        m_actor = &g_actors[0];
        Sentient_SetTeam(m_actor->sentient, kAxis);
        const float *o = m_actor->ent->r.currentOrigin;
        // The player stands 300 units from the actor along negative x and on the other team, so
        // missiles fired along positive x come from an enemy's side.
        const vec3_t away = {o[0] - 300.0f, o[1], o[2]};
        m_player = AddPlayer(0, away, kAllies);
        // Zero would be a valid entity number, so "no owner" has to be set explicitly.
        m_player->client->ps.throwBackGrenadeOwner = ENTITYNUM_NONE;
        // The dvar holds the entity number whose AI events are printed. Heard depends on it, and
        // TearDown sets it back to -1, which matches no entity.
        Dvar_SetInt(g_aiEventDump, m_actor->ent->s.number);
    }
    void TearDown() override
    {
        Dvar_SetInt(g_aiEventDump, -1);
        ZombieGameTest::TearDown();
    }
    void ReleaseTestData() override
    {
        // The weapons go before the base fixture releases its own data, the reverse of the order
        // in SetUp.
        m_weapons.reset();
        ZombieGameTest::ReleaseTestData();
    }
    Weapon Make(const std::string &name, WeaponFields fields)
    {
        return BG_MakeWeapon(m_weapons->Register(name, fields));
    }
    // A point above the actor, inside every ping's reach.
    void Near(vec3_t out, float dx) const
    {
        const float *o = m_actor->ent->r.currentOrigin;
        Vec3Set(out, o[0] + dx, o[1], o[2] + 40.0f);
    }
    // Counts the event name together with its colour codes, as in "^3 grenade_ping^7", so a longer
    // name that merely contains this one does not match.
    int Heard(const char *event, const std::string &prints) const
    {
        const std::string needle = std::string("^3 ") + event + "^7";
        int count = 0;
        for (size_t at = prints.find(needle); at != std::string::npos; at = prints.find(needle, at + 1))
            ++count;
        return count;
    }
    // Runs one 50 ms step for this missile alone. The old time must be saved before level.time
    // advances, or the step would have no length.
    void Frame(game_entity_t *missile)
    {
        level.previousTime = level.time;
        level.time += 50;
        G_MissileThink(missile);
    }

    // Optional, so that the weapons can be created after the base set-up and destroyed in
    // ReleaseTestData instead of with the fixture.
    std::optional<GameTestWeapons> m_weapons;
    actor_t *m_actor = nullptr;
    game_entity_t *m_player = nullptr;
};

TEST_F(MissileAiEventsTest, RocketsPingEveryFrameWarningGrenadesEvery250MsPlainGrenadesNever)
{
    struct Case {
        const char *name;
        WeaponFields fields;
        bool rocket;
        const char *event;
        // The first and sixth frames are exactly 250 ms apart, so a limit of one ping per 250 ms
        // leaves room for two.
        int expected; // heard in 6 frames (300 ms)
    };
    // The last two cases share weapon type and explosion type. Only the offhand inventory type and
    // class set the frag apart, so the difference between 2 pings and 0 comes from those.
    const Case cases[] = {
        {"aiev_rocket_mp",
         {{"weaponType", "projectile"}, {"projExplosionType", "rocket"}, {"projectileSpeed", "20"},
          {"projectileLifetime", "10"}},
         true, "projectile_ping", 6},
        {"aiev_frag_mp",
         {{"weaponType", "grenade"}, {"inventoryType", "offhand"}, {"offhandClass", "Frag Grenade"},
          {"projExplosionType", "grenade"}},
         false, "grenade_ping", 2},
        {"aiev_rock_mp", {{"weaponType", "grenade"}, {"projExplosionType", "grenade"}}, false, "grenade_ping", 0},
    };
    for (const Case &c : cases) {
        const Weapon weapon = Make(c.name, c.fields);
        vec3_t start;
        Near(start, -40.0f);
        const vec3_t dir = {1.0f, 0.0f, 0.0f};
        const vec3_t still = {0.0f, 0.0f, 0.0f};
        // At 20 units per second a missile covers 6 units along x in 300 ms, so it stays near the
        // actor for all six frames.
        const vec3_t slow = {20.0f, 0.0f, 0.0f};
        game_entity_t *missile = c.rocket ? G_FireRocket(m_player, weapon, start, dir, still, nullptr, nullptr)
                                          : G_FireGrenade(m_player, start, slow, weapon, 0, false, 5000);
        ASSERT_TRUE(missile) << c.name;
        // Marked after firing, so only prints from the frames are counted.
        MarkPrints();
        for (int i = 0; i < 6 && missile->r.inuse; ++i)
            Frame(missile);
        EXPECT_EQ(c.expected, Heard(c.event, PrintsSinceMark())) << c.name;
        // A missile that ended during the frames has already been freed and must not be freed
        // again.
        if (missile->r.inuse)
            G_FreeEntity(missile);
    }
}

TEST_F(MissileAiEventsTest, AnActorIsNotStartledByItsOwnProjectile)
{
    const Weapon weapon = Make("aiev_own_rocket_mp", {{"weaponType", "projectile"}, {"projExplosionType", "rocket"},
                                                      {"projectileSpeed", "20"}, {"projectileLifetime", "10"}});
    vec3_t start;
    Near(start, -40.0f);
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    // Fired by the actor's own entity, with the same settings as the rocket that pings every frame
    // for the player. One frame is therefore enough to show the ping is missing.
    game_entity_t *missile = G_FireRocket(m_actor->ent, weapon, start, dir, still, nullptr, nullptr);
    ASSERT_TRUE(missile);
    MarkPrints();
    Frame(missile);
    EXPECT_EQ(0, Heard("projectile_ping", PrintsSinceMark()));
    G_FreeEntity(missile);
}

TEST_F(MissileAiEventsTest, AnImpactTellsTheShootersEnemiesAlongItsLineWhereHeIs)
{
    const Weapon rocket = Make("aiev_impact_mp", {{"weaponType", "projectile"}, {"projExplosionType", "rocket"},
                                                  {"projImpactExplode", "1"}, {"projectileSpeed", "1000"},
                                                  {"projectileLifetime", "10"}});
    const float *o = m_actor->ent->r.currentOrigin;
    const vec3_t start = {o[0] - 200.0f, o[1], o[2]};
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    game_entity_t *missile = G_FireRocket(m_player, rocket, start, dir, still, nullptr, nullptr);
    ASSERT_TRUE(missile);
    // The line from the shooter passes the actor at its own height; the impact lies beyond.
    const vec3_t impact = {o[0] + 200.0f, o[1], o[2]};
    // The trace is built by hand and MissileImpact called directly, so no flight is simulated. It
    // names the world as the thing hit: the actor is not struck and can only learn of the shooter
    // from the line.
    TraceResults trace{};
    trace.fraction = 0.5f;
    trace.hitType = TRACE_HITTYPE_ENTITY;
    trace.hitId = ENTITYNUM_WORLD;
    Vec3Set(trace.normal, -1.0f, 0.0f, 0.0f);
    MarkPrints();
    // The player is at -300, the actor at 0 and the impact at +200 along x, so the segment from
    // shooter to impact runs through the actor.
    MissileImpact(missile, &trace, impact, dir);
    EXPECT_EQ(1, Heard("projectile_impact", PrintsSinceMark()));
    // A knowledge time equal to the current time shows that the actor learned the shooter's
    // position in this very impact.
    EXPECT_EQ(level.time, Actor_GetSentientInfo(m_actor, m_player->sentient)->lastKnownPosTime);
}

TEST_F(MissileAiEventsTest, ASticksToAllGrenadeStaysOnTheActorAtThePartHitAndTheOneSparingAiBounces)
{
    // The actor needs a model before a grenade can be attached to one of its parts. The part name
    // must also be in the string table already, since SL_FindString gives 0 for an unknown string.
    m_type->SetModel(m_actor->ent);
    const unsigned int part = SL_FindString("tag_upper");
    ASSERT_NE(0u, part);
    struct Case {
        const char *name;
        const char *stickiness;
        bool stuck;
    };
    const Case cases[] = {
        {"aiev_sticky_mp", "Stick to all", true},
        {"aiev_spare_ai_mp", "Stick to all, except ai and clients", false},
    };
    for (const Case &c : cases) {
        const Weapon weapon = Make(c.name, {{"weaponType", "grenade"}, {"projExplosionType", "grenade"},
                                            {"stickiness", c.stickiness}, {"parallelDefaultBounce", "0.6"},
                                            {"perpendicularDefaultBounce", "0.4"}});
        vec3_t start;
        Near(start, -30.0f);
        const vec3_t velocity = {600.0f, 0.0f, 0.0f};
        game_entity_t *grenade = G_FireGrenade(m_player, start, velocity, weapon, 0, false, 5000);
        ASSERT_TRUE(grenade) << c.name;
        TraceResults trace{};
        trace.fraction = 0.5f;
        trace.hitType = TRACE_HITTYPE_ENTITY;
        // Both grenades get the same hit on the actor's part, so only their stickiness setting can
        // make the outcome differ.
        trace.hitId = static_cast<uint16_t>(m_actor->ent->s.number);
        trace.partName = static_cast<uint16_t>(part);
        Vec3Set(trace.normal, -1.0f, 0.0f, 0.0f);
        const vec3_t dir = {1.0f, 0.0f, 0.0f};
        MissileImpact(grenade, &trace, grenade->r.currentOrigin, dir);
        ASSERT_TRUE(grenade->r.inuse) << c.name;
        // A grenade that bounced may have no tagInfo at all, so the pointer is tested before its
        // parent is read.
        EXPECT_EQ(c.stuck, grenade->tagInfo && grenade->tagInfo->parent == m_actor->ent) << c.name;
        if (c.stuck) {
            // A stuck grenade no longer moves by its own trajectory, and its tag must carry the
            // part name from the trace.
            EXPECT_EQ(TR_STATIONARY, grenade->s.lerp.pos.trType);
            EXPECT_EQ(part, grenade->tagInfo->name);
        }
        G_FreeEntity(grenade);
    }
}

TEST_F(MissileAiEventsTest, APlayerMarkedForMoonGravityThrowsMoonGrenades)
{
    const Weapon frag = Make("aiev_moon_frag_mp", {{"weaponType", "grenade"}, {"projExplosionType", "grenade"}});
    vec3_t start;
    Near(start, -30.0f);
    const vec3_t velocity = {100.0f, 0.0f, 100.0f};
    for (const bool marked : {false, true}) {
        // The mark has to be in place before firing, because the trajectory type is checked
        // straight after the grenade is created. The unmarked pass runs first as the control.
        Scr_SetString(&m_player->script_noteworthy, marked ? scr_const.moon_gravity : 0);
        game_entity_t *grenade = G_FireGrenade(m_player, start, velocity, frag, 0, false, 5000);
        ASSERT_TRUE(grenade);
        EXPECT_EQ(marked ? TR_MOON_GRAVITY : TR_GRAVITY, grenade->s.lerp.pos.trType) << marked;
        G_FreeEntity(grenade);
    }
    // Removes the mark that the last pass left on the player.
    Scr_SetString(&m_player->script_noteworthy, 0);
}

TEST_F(MissileAiEventsTest, AFootstepOfASentientNeverLocatedIsNotedAtOnce)
{
    // Early in the level a sentient the actor never located has no knowledge time at all.
    ASSERT_LT(level.time, 10000);
    // A stored time of 0 is less than 10000 ms old by plain subtraction, so it could pass for
    // recent knowledge. The footstep must still update it.
    ASSERT_EQ(0, Actor_GetSentientInfo(m_actor, m_player->sentient)->lastKnownPosTime);
    vec3_t at;
    Near(at, 10.0f);
    Actor_BroadcastPointEvent(m_player, AI_EV_FOOTSTEP, 0, at, 0.0f);
    const sentient_info_t *info = Actor_GetSentientInfo(m_actor, m_player->sentient);
    EXPECT_EQ(level.time, info->lastKnownPosTime);
    EXPECT_EQ(at[0], info->vLastKnownPos[0]);
    EXPECT_EQ(0, info->pLastKnownNode) << "at no node";
}

} // namespace
