// Physics events, ragdoll and gravity trajectories and the movement-state queries through the
// builtin tables.
#include <bit>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_trajectory.h"
#include "game/g_bot_test_support.h"
#include "game/g_builtin_test_support.h"
#include "game/g_scr_physics_events.h"
#include "game/g_utils.h"
#include "qcommon/com_sessionmode.h"

namespace {

// Runs physics, gravity and movement-state builtins on entities spawned in a started game with a
// human client in slot 1. Some results come back as script values through Text. Others are read
// from trajectories and player state, or from event entities that LastEvent finds by scanning the
// world. Zombies mode is a session-wide switch that tests turn on midway to compare both
// behaviours, and TearDown turns it off.
class ScrPhysicsEventsTest : public BuiltinCalls<BotGameTest> {
protected:
    static constexpr int kHuman = 1;
    void TearDown() override
    {
        // Switched off before the base teardown, so a test that enabled zombies can't pass the
        // mode on to the next one.
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
        BuiltinCalls<BotGameTest>::TearDown();
    }
    // The event entity of that kind; with a parameter, the one that carries it (refused calls
    // leave theirs in the world too).
    static const game_entity_t *LastEvent(int event, int parm = -1)
    {
        // Later matches overwrite earlier ones, so the result is the match in the highest entity
        // slot, not necessarily the newest event; null when none matches.
        const game_entity_t *found = nullptr;
        for (const game_entity_t &ent : g_entities)
            if (ent.r.inuse && ent.s.eType == ET_EVENTS + event && (parm < 0 || ent.s.eventParm == parm))
                found = &ent;
        return found;
    }
    // The event keeps floats as raw bits in integer words, so the bits are reinterpreted; a
    // numeric conversion would give a meaningless value.
    static float Word(const game_entity_t *ent, int i) { return std::bit_cast<float>(ent->s.lerp.u.anonymous.data[i]); }
    std::string Text(int entnum, const char *name, std::vector<Arg> args = {})
    {
        // Errors get a prefix so that a single string comparison tells a refused call from a
        // returned value.
        const Result r = Method(entnum, name, std::move(args));
        return r.error.empty() ? r.value : "error: " + r.error;
    }
};

TEST_F(ScrPhysicsEventsTest, ExplosionEventsCarryTheirRadiiAndRefuseABadInnerRadius)
{
    EXPECT_EQ("Radius is negative", Error("physicsexplosioncylinder", {V(0, 0, 0), I(5), F(-1), F(1)}));
    EXPECT_EQ("", Error("physicsexplosionsphere", {V(0, 0, 0), I(200), F(50), F(3), F(4), F(6)}));
    // Looks for radius 200 because the refused calls here use 5, and their events may still be in
    // the world.
    const game_entity_t *sphere = LastEvent(EV_PHYS_EXPLOSION_SPHERE, 200);
    ASSERT_NE(nullptr, sphere);
    EXPECT_EQ(200, sphere->s.eventParm);
    EXPECT_FLOAT_EQ(50.0f, Word(sphere, 0));
    EXPECT_FLOAT_EQ(3.0f, Word(sphere, 1));
    EXPECT_FLOAT_EQ(6.0f, Word(sphere, 2)) << "the sixth argument";
    // The arguments are not stored in script order: the fifth (4) lands in word 4, the sixth (6)
    // in word 2.
    EXPECT_FLOAT_EQ(4.0f, Word(sphere, 4));
    // Inner radius 10 exceeds outer radius 5.
    EXPECT_EQ("Inner radius is outside the outer radius", Error("physicsexplosionsphere", {V(0, 0, 0), I(5), F(10), F(1)}));
    EXPECT_EQ("", Error("physicsjolt", {V(0, 0, 0), I(100), F(0), V(0, 0, 0)}));
    // A zero strength is replaced by the smallest positive normal float, so the word is never
    // exactly 0 here.
    EXPECT_EQ(std::numeric_limits<float>::min(), Word(LastEvent(EV_PHYS_EXPLOSION_JOLT, 100), 1)) << "a zero jolt";
}

TEST_F(ScrPhysicsEventsTest, RagdollAndGravityTrajectories)
{
    game_entity_t *ent = G_Spawn();
    ent->s.lerp.pos.trType = TR_GRAVITY;
    ent->s.lerp.apos.trType = TR_STATIONARY;
    EXPECT_EQ("0", Text(ent->s.number, "isragdoll"));
    EXPECT_EQ("", Method(ent->s.number, "launchragdoll", {V(0, 0, 10)}).error);
    // Launching an entity that is not a ragdoll raises no script error; the missing event is the
    // only sign that it was ignored.
    EXPECT_EQ(nullptr, LastEvent(EV_PHYS_LAUNCH)) << "not a ragdoll yet";
    EXPECT_EQ("", Method(ent->s.number, "startragdoll", {}).error);
    EXPECT_EQ(13, ent->s.lerp.pos.trType);
    EXPECT_EQ(12, ent->s.lerp.apos.trType);
    EXPECT_EQ("1", Text(ent->s.number, "isragdoll"));
    EXPECT_EQ("", Method(ent->s.number, "launchragdoll", {V(0, 0, 10)}).error);
    ASSERT_NE(nullptr, LastEvent(EV_PHYS_LAUNCH));
    // The event is a separate entity and names the launched one in otherEntityNum.
    EXPECT_EQ(ent->s.number, LastEvent(EV_PHYS_LAUNCH)->s.otherEntityNum);

    game_entity_t *falling = G_Spawn();
    falling->s.lerp.pos.trType = TR_GRAVITY;
    EXPECT_EQ("", Method(falling->s.number, "setentgravitytrajectory", {I(1)}).error);
    EXPECT_EQ(TR_GRAVITY, falling->s.lerp.pos.trType) << "only in a zombies session";
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    EXPECT_EQ("", Method(falling->s.number, "setentgravitytrajectory", {I(1)}).error);
    EXPECT_EQ(TR_MOON_GRAVITY, falling->s.lerp.pos.trType);
    game_entity_t *still = G_Spawn();
    EXPECT_EQ("", Method(still->s.number, "setentgravitytrajectory", {I(1)}).error);
    // Only an entity already on TR_GRAVITY is moved to moon gravity; a stationary one stays put
    // even in zombies mode.
    EXPECT_EQ(TR_STATIONARY, still->s.lerp.pos.trType);
}

TEST_F(ScrPhysicsEventsTest, TheZombiesGravityOverrideReachesTheMovement)
{
    const game_client_t *client = &g_clients[kHuman];
    EXPECT_EQ("", Method(kHuman, "setplayergravity", {I(200)}).error);
    // G_ClientGravity hands back the passed 800 while the client has no override, which makes 800
    // the sign of "not set".
    EXPECT_EQ(800, G_ClientGravity(client, 800)) << "outside zombies nothing is set";
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    EXPECT_EQ("", Method(kHuman, "setplayergravity", {I(200)}).error);
    EXPECT_EQ(200, G_ClientGravity(client, 800));
    EXPECT_EQ("", Method(kHuman, "clearplayergravity", {}).error);
    EXPECT_EQ(800, G_ClientGravity(client, 800));
}

TEST_F(ScrPhysicsEventsTest, GroundAndMovementStateQueries)
{
    game_entity_t *crate = G_Spawn();
    game_entity_t *box = G_Spawn();
    box->s.groundEntityNum = static_cast<int16_t>(crate->s.number);
    // With 0 any ground entity counts, so standing on the crate is enough; with 1 the crate is
    // refused and the world accepted.
    EXPECT_EQ("1", Text(box->s.number, "isonground", {I(0)}));
    EXPECT_EQ("0", Text(box->s.number, "isonground", {I(1)}));
    box->s.groundEntityNum = ENTITYNUM_WORLD;
    EXPECT_EQ("1", Text(box->s.number, "isonground", {I(1)}));

    player_state_t &ps = g_clients[kHuman].ps;
    ps.groundEntityNum = crate->s.number;
    // Cleared first, so that the 0x4000 set below is the only flag that can turn the answer to 1.
    ps.eFlags &= ~(0x100 | 0x200 | 0x4000);
    EXPECT_EQ("1", Text(kHuman, "isonground"));
    EXPECT_EQ("0", Text(kHuman, "isonground", {I(1)}));
    ps.eFlags |= 0x4000;
    EXPECT_EQ("1", Text(kHuman, "isonground", {I(1)})) << "in a vehicle counts as on ground";
    ps.moverEntityNum = ENTITYNUM_NONE;
    EXPECT_EQ("undefined", Text(kHuman, "getmoverent"));
    EXPECT_EQ("error: GetMoverEnt can only be called on a player.", Text(box->s.number, "getmoverent"));
    // Plain assignment drops the other movement flags, so the ladder bit alone is set and mantling
    // must read 0.
    ps.pm_flags = 1 << 3;
    EXPECT_EQ("1", Text(kHuman, "isonladder"));
    EXPECT_EQ("0", Text(kHuman, "ismantling"));
    EXPECT_EQ("error: Not a player entity", Text(box->s.number, "startdoorbreach"));
    EXPECT_EQ("0", Text(box->s.number, "isinsideheightlock")) << "no height-lock volume";
}

} // namespace
