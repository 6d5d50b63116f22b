// The gate at the client game's intake of networked records: entity states that fail it are
// dropped, player-state values clamped, each with one developer line naming the field; and the
// snapshot values that once ended the process in the code that uses them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_main.h"
#include "cgame/cg_snapshot.h"
#include "cgame/cg_snapshot_gate.h"
#include "cgame/cg_fov.h"
#include "cgame/cg_view.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"
#include "support/engine_env.h"
#include "support/phys_memory_scope.h"
#include "support/sample_game_scripts.h"
#include "universal/com_vector.h"

namespace {

// Members are built in the order they are declared and destroyed in reverse, so the physics memory
// stands before the harness and outlives it, and the feed goes first of the three. The tests
// either call the gate directly on a record or put the record in a fed snapshot and run frames
// over it.
class CgSnapshotGateTest : public ::testing::Test {
protected:
    // The gate's lines are developer prints, so the tests that look for them need this setting. A
    // failed assertion here also keeps the test body from running with a null cgameGlob.
    void SetUp() override
    {
        EngineEnv_SetInt("developer", 1);
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
    }
    // Runs before the members are destroyed, so the setting is lowered while the harness still
    // stands, and the next test does not inherit it.
    void TearDown() override { EngineEnv_SetInt("developer", 0); }
    int Frame(int serverTime) { return CG_DrawActiveFrame(0, serverTime, 0, 0, 0, 1); }
    // Frames every 17 ms from `from` to `to`.
    void Frames(int from, int to)
    {
        // The end is reached only when the span is a multiple of 17. Frames(1000, 1100) draws at
        // 1000, 1017, 1034, 1051, 1068 and 1085, then stops because 1102 is past the end.
        for (int t = from; t <= to; t += 17)
            Frame(t);
    }
    void RegisterSampleWeapons() { harness.RegisterWeapons(SampleGame_WeaponFiles()); }
    // The local player's command ring full of copies of cmd, one every 16 ms up to newest.
    static void FillCommands(int newest, user_cmd_t cmd)
    {
        // The ring is indexed by masking the command number, which needs CLIENT_CMD_BACKUP to be a
        // power of two. With newest 1100 the command number is 1300: that slot gets time 1100,
        // number 1299 gets 1084, and so on back through every slot. cmd is a copy, so the caller's
        // command keeps its own time.
        ClientActive *cl = CL_GetLocalClientGlobals(0);
        cl->cmdNumber = 200 + newest;
        for (int i = 0; i < CLIENT_CMD_BACKUP; ++i) {
            cmd.serverTime = newest - 16 * i;
            cl->cmds[(cl->cmdNumber - i) & (CLIENT_CMD_BACKUP - 1)] = cmd;
        }
    }

    // Prediction's collision queries take physics slots.
    PhysMemoryScope physMemory;
    CgHarness harness;
    CgSnapshotFeed feed;
    // Borrowed from the client game and fetched in SetUp, once the harness has been built.
    CgameGlobals *cgameGlob = nullptr;
};

// ---- the gate's table: for each field a value just inside passes, one just outside fails ----

float Above(float value)
{
    // Gives the next float towards plus infinity, the closest value that can lie outside a limit.
    // For a lower limit the callers negate the result, as in -Above(reach); Above(-reach) would
    // step towards zero and still be inside. Both arguments are floats on purpose: a double
    // argument would take a double step, which rounds back to the same float.
    return std::nextafter(value, __builtin_inff());
}

void SetWord(entity_state_t *es, int word, float value)
{
    // Copies the bits of the float into the word instead of converting its value, so 0.5 arrives
    // as the pattern of 0.5f and NaN or infinity arrive unchanged.
    std::memcpy(&es->lerp.u.anonymous.data[word], &value, sizeof(value));
}

// Builds a whole event entity from zero. Table rows that assign it over their entity lose whatever
// was set before, which is why it writes number 40 again. The outer radius travels in eventParm
// and the inner one as a float in word 0, so the pair (100, 100.0f) is a blast whose radii are
// equal.
entity_state_t Explosion(int event, int outer, float inner)
{
    entity_state_t es = {};
    es.number = 40;
    es.eType = static_cast<int16_t>(int(ET_EVENTS) + event);
    es.eventParm = outer;
    SetWord(&es, 0, inner);
    return es;
}

// A jet thrust of radius 100 pushing up at 500 on the bodies within 60 degrees of it.
void JetThrust(entity_state_t *es)
{
    es->eType = static_cast<int16_t>(int(ET_EVENTS) + EV_PHYS_JET_THRUST);
    es->eventParm = 100;
    // Words 0 to 2 hold the push as one vector, so setting word 2 alone gives (0, 0, 500). Word 4
    // is the least cosine, and the cosine of 60 degrees is 0.5.
    SetWord(es, 2, 500.0f);
    SetWord(es, 4, 0.5f);
}

// Each row changes one thing in two otherwise equal entities. The inside one must pass and come
// back byte for byte the same; the outside one must fail with exactly one line that names the
// row's field. A row therefore pins the limit from both sides, and a limit moved by one step
// breaks it.
TEST_F(CgSnapshotGateTest, EachEntityFieldPassesJustInsideAndDropsJustOutside)
{
    // The field text must match the gate's wording exactly, since the test searches the printed
    // line for it. A row may leave out common, which then stays null and is skipped.
    struct Case {
        const char *field;
        std::function<void(entity_state_t &)> inside;
        std::function<void(entity_state_t &)> outside;
        // Applied to both before their own change.
        std::function<void(entity_state_t &)> common = nullptr;
    };
    // The lambdas that use the limit capture this copy by value. The limit itself is allowed at
    // both signs, and the next float beyond it is not.
    const float reach = CG_TRAJECTORY_REACH;
    // Some limits come from arithmetic. A linear rate of 5.3e11 a second over 2^31 ms, about
    // 2147484 seconds, travels some 1.138e18 and passes, while 5.4e11 travels some 1.160e18 and
    // fails. 2147483520 is the largest float below 2^31, so it still converts to a 32-bit int, and
    // 2147483648 does not. NaN has rows of its own because it compares false with any limit. The
    // last jet thrust row puts the event in the ring instead of the entity type, and its words are
    // checked there too.
    const Case cases[] = {
        {"number", [](auto &es) { es.number = CG_MAX_SNAPSHOT_ENTITIES - 1; },
         [](auto &es) { es.number = CG_MAX_SNAPSHOT_ENTITIES; }},
        {"number", [](auto &es) { es.number = 0; }, [](auto &es) { es.number = -1; }},
        {"eType", [](auto &es) { es.eType = int(ET_EVENTS) + int(EV_MAX_EVENTS) - 1; },
         [](auto &es) { es.eType = int(ET_EVENTS) + int(EV_MAX_EVENTS); }},
        {"eType", [](auto &es) { es.eType = 0; }, [](auto &es) { es.eType = -1; }},
        {"lerp.pos.trType", [](auto &es) { es.lerp.pos.trType = NUM_TRTYPES - 1; },
         [](auto &es) { es.lerp.pos.trType = NUM_TRTYPES; }},
        {"lerp.apos.trType", [](auto &es) { es.lerp.apos.trType = TR_LINEAR; },
         [](auto &es) { es.lerp.apos.trType = TR_MOVER_PUSH; }},
        {"lerp.pos.trBase", [=](auto &es) { es.lerp.pos.trBase[1] = -reach; },
         [=](auto &es) { es.lerp.pos.trBase[1] = -Above(reach); }},
        {"lerp.apos.trBase", [](auto &es) { es.lerp.apos.trBase[2] = 1e18f; },
         [](auto &es) { es.lerp.apos.trBase[2] = __builtin_nanf(""); }},
        {"lerp.pos.trDelta", [=](auto &es) { es.lerp.pos.trDelta[0] = reach; },
         [=](auto &es) { es.lerp.pos.trDelta[0] = Above(reach); }},
        // Rows with a common part: the type or event their value belongs to.
        {"lerp.pos.trDuration", [](auto &es) { es.lerp.pos.trDuration = 1; },
         [](auto &es) { es.lerp.pos.trDuration = 0; }, [](auto &es) { es.lerp.pos.trType = TR_SINE; }},
        {"lerp.apos.trDuration", [](auto &es) { es.lerp.apos.trDuration = 1; },
         [](auto &es) { es.lerp.apos.trDuration = -1; }, [](auto &es) { es.lerp.apos.trType = TR_DECELERATE; }},
        // A linear rate reaches the limit after the clock's widest difference, 2^31 ms.
        {"lerp.pos.trDelta", [](auto &es) { es.lerp.pos.trDelta[2] = 5.3e11f; },
         [](auto &es) { es.lerp.pos.trDelta[2] = 5.4e11f; }, [](auto &es) { es.lerp.pos.trType = TR_LINEAR; }},
        {"eventParm", [](auto &es) { es.eventParm = NUMVERTEXNORMALS - 1; },
         [](auto &es) { es.eventParm = NUMVERTEXNORMALS; },
         [](auto &es) { es.eType = int(ET_EVENTS) + int(EV_ROCKET_EXPLODE); }},
        {"eventParms[3]", [](auto &es) { es.eventParms[3] = 0; }, [](auto &es) { es.eventParms[3] = -1; },
         [](auto &es) { es.events[3] = EV_BOLT_IMPACT; }},
        {"lerp.u.anonymous.data[0]", [](auto &es) { es = Explosion(EV_PHYS_EXPLOSION_CYLINDER, 100, 100.0f); },
         [](auto &es) { es = Explosion(EV_PHYS_EXPLOSION_CYLINDER, 100, Above(100.0f)); }},
        {"lerp.u.anonymous.data[0]", [](auto &es) { es = Explosion(EV_PHYS_EXPLOSION_JOLT, 100, 0.0f); },
         [](auto &es) { es = Explosion(EV_PHYS_EXPLOSION_JOLT, 100, -0.5f); }},
        {"lerp.u.anonymous.data[2]", [](auto &es) { SetWord(&es, 2, 0.0f); }, [](auto &es) { SetWord(&es, 2, -1.0f); },
         [](auto &es) { es = Explosion(EV_PHYS_EXPLOSION_SPHERE, 100, 50.0f); }},
        {"lerp.u.anonymous.data[4]", [](auto &es) { SetWord(&es, 4, 2147483520.0f); },
         [](auto &es) { SetWord(&es, 4, 2147483648.0f); },
         [](auto &es) { es = Explosion(EV_PHYS_EXPLOSION_SPHERE, 100, 50.0f); }},
        // A jet thrust's velocity is its direction times its strength, of any length the bodies
        // can square; its least cosine is a cosine.
        {"lerp.u.anonymous.data[0]", [=](auto &es) { SetWord(&es, 1, -reach); },
         [=](auto &es) { SetWord(&es, 1, -Above(reach)); }, [](auto &es) { JetThrust(&es); }},
        {"lerp.u.anonymous.data[0]", [](auto &es) { SetWord(&es, 0, 0.0f); },
         [](auto &es) { SetWord(&es, 0, __builtin_nanf("")); }, [](auto &es) { JetThrust(&es); }},
        {"lerp.u.anonymous.data[4]", [](auto &es) { SetWord(&es, 4, 1.0f); },
         [](auto &es) { SetWord(&es, 4, Above(1.0f)); }, [](auto &es) { JetThrust(&es); }},
        {"lerp.u.anonymous.data[4]", [](auto &es) { SetWord(&es, 4, -1.0f); },
         [](auto &es) { SetWord(&es, 4, __builtin_nanf("")); }, [](auto &es) { JetThrust(&es); }},
        {"lerp.u.anonymous.data[4]", [](auto &es) { SetWord(&es, 4, 0.0f); },
         [](auto &es) { SetWord(&es, 4, __builtin_inff()); },
         [](auto &es) { es.events[1] = EV_PHYS_JET_THRUST; }},
    };
    EngineEnv_SetInt("developer", 1);
    for (const Case &c : cases) {
        entity_state_t inside = {};
        // Set before common and the row's change, so that the number rows can overwrite it and the
        // other rows have a valid number.
        inside.number = 40;
        if (c.common)
            c.common(inside);
        c.inside(inside);
        // Kept to show that a passing entity is not altered. Comparing bytes also catches a change
        // that compares equal as a float, such as 0 turned into -0.
        const entity_state_t before = inside;
        EnginePrintCapture prints;
        EXPECT_TRUE(CG_GateEntityState(inside)) << c.field << ": " << prints.Text();
        EXPECT_EQ(0, std::memcmp(&before, &inside, sizeof(before))) << c.field;
        // A fresh entity, so that nothing the inside change wrote can be what makes the gate
        // refuse this one.
        entity_state_t outside = {};
        outside.number = 40;
        if (c.common)
            c.common(outside);
        c.outside(outside);
        // Drops whatever the passing half printed, so the count below belongs to the refused
        // entity alone.
        prints.Clear();
        EXPECT_FALSE(CG_GateEntityState(outside)) << c.field;
        // The newline is part of the searched text, which makes the name match to its end: a line
        // for eventParms[3] cannot count as one for eventParm.
        EXPECT_EQ(1, prints.Count(std::string("dropped: ") + c.field + "\n")) << c.field << ": " << prints.Text();
    }
    EngineEnv_SetInt("developer", 0);
}

// The same two-sided table for the player state, with a second outcome. A value that can be
// brought into range is changed and the state still passes; one that cannot makes the gate refuse
// the whole state, and the snapshot with it.
TEST_F(CgSnapshotGateTest, EachPlayerStateFieldPassesJustInsideAndIsClampedOrRefusedJustOutside)
{
    struct Case {
        const char *field;
        std::function<void(player_state_t &)> inside;
        std::function<void(player_state_t &)> outside;
        // The clamped value's check; null where the gate refuses the state.
        std::function<bool(const player_state_t &)> clamped;
    };
    // Each change starts from a zeroed state. The clamps take away as little as they can: a fade
    // of 32768 becomes 32767 and one of -100000 becomes -32768, an event with a bad parameter
    // becomes EV_NONE while the rest of the state stays, and an offhand weapon state without its
    // weapon falls back to WEAPON_READY.
    const Case cases[] = {
        {"leanf", [](auto &ps) { ps.leanf = 1.0f; }, [](auto &ps) { ps.leanf = Above(1.0f); },
         [](const auto &ps) { return ps.leanf == 1.0f; }},
        {"leanf", [](auto &ps) { ps.leanf = -1.0f; }, [](auto &ps) { ps.leanf = -1e30f; },
         [](const auto &ps) { return ps.leanf == -1.0f; }},
        {"fWeaponPosFrac", [](auto &ps) { ps.fWeaponPosFrac = 0.0f; }, [](auto &ps) { ps.fWeaponPosFrac = -0.01f; },
         [](const auto &ps) { return ps.fWeaponPosFrac == 0.0f; }},
        {"fWeaponPosFrac", [](auto &ps) { ps.fWeaponPosFrac = 1.0f; }, [](auto &ps) { ps.fWeaponPosFrac = 1.01f; },
         [](const auto &ps) { return ps.fWeaponPosFrac == 1.0f; }},
        {"eFlags",
         [](auto &ps) {
             ps.eFlags = 0x100;
             ps.viewlocked = 1;
             // The last number an entity in a snapshot can have, so this lock is just valid. The
             // second eFlags row does the same at the low end with entity 0.
             ps.viewlocked_entNum = CG_MAX_SNAPSHOT_ENTITIES - 1;
         },
         [](auto &ps) {
             // With viewlocked at 0 the flag 0x100 has nothing to stand on and is cleared, while
             // the unrelated bit stays: 0x104 becomes 4.
             ps.eFlags = 0x104;
             ps.viewlocked = 0;
             ps.viewlocked_entNum = 30;
         },
         [](const auto &ps) { return ps.eFlags == 4; }},
        {"eFlags",
         [](auto &ps) {
             ps.eFlags = 0x200;
             ps.viewlocked = 2;
             ps.viewlocked_entNum = 0;
         },
         [](auto &ps) {
             ps.eFlags = 0x200;
             ps.viewlocked = 2;
             // One past the last entity number: the lock is set but names no possible entity, so
             // the flag goes.
             ps.viewlocked_entNum = CG_MAX_SNAPSHOT_ENTITIES;
         },
         [](const auto &ps) { return ps.eFlags == 0; }},
        {"weaponstate",
         [](auto &ps) {
             ps.weaponstate = WEAPON_OFFHAND_END;
             ps.offHandWeapon = BG_MakeWeapon(3);
         },
         [](auto &ps) { ps.weaponstate = WEAPON_OFFHAND_INIT; },
         [](const auto &ps) { return ps.weaponstate == WEAPON_READY; }},
        {"weapFlags",
         [](auto &ps) {
             ps.weapFlags = PWF_USING_OFFHAND;
             // The using flag needs both an offhand weapon and an offhand state that goes with it.
             // Below, the weapon is there but WEAPON_OFFHAND_END does not go with the flag, so
             // only that bit is removed and bit 1 survives.
             ps.weaponstate = WEAPON_OFFHAND_PREPARE;
             ps.offHandWeapon = BG_MakeWeapon(3);
         },
         [](auto &ps) {
             ps.weapFlags = PWF_USING_OFFHAND | 1;
             ps.weaponstate = WEAPON_OFFHAND_END;
             ps.offHandWeapon = BG_MakeWeapon(3);
         },
         [](const auto &ps) { return ps.weapFlags == 1; }},
        {"loopSoundFade", [](auto &ps) { ps.loopSoundFade = INT16_MAX; }, [](auto &ps) { ps.loopSoundFade = INT16_MAX + 1; },
         [](const auto &ps) { return ps.loopSoundFade == INT16_MAX; }},
        {"loopSoundFade", [](auto &ps) { ps.loopSoundFade = INT16_MIN; }, [](auto &ps) { ps.loopSoundFade = -100000; },
         [](const auto &ps) { return ps.loopSoundFade == INT16_MIN; }},
        {"predictableEventParms",
         [](auto &ps) {
             ps.predictableEvents[2] = EV_GRENADE_BOUNCE;
             ps.predictableEventParms[2] = NUMVERTEXNORMALS - 1;
         },
         [](auto &ps) {
             ps.predictableEvents[2] = EV_GRENADE_BOUNCE;
             // The parameter indexes a table of NUMVERTEXNORMALS directions, so this is the first
             // index past its end.
             ps.predictableEventParms[2] = NUMVERTEXNORMALS;
         },
         [](const auto &ps) { return ps.predictableEvents[2] == EV_NONE; }},
        {"unpredictableEventParms", [](auto &ps) { ps.unpredictableEvents[0] = EV_PHYS_LAUNCH; },
         [](auto &ps) { ps.unpredictableEvents[0] = EV_PHYS_EXPLOSION_SPHERE; },
         [](const auto &ps) { return ps.unpredictableEvents[0] == EV_NONE; }},
        {"unpredictableEventParms", [](auto &ps) { ps.unpredictableEvents[3] = EV_PHYS_LAUNCH; },
         [](auto &ps) { ps.unpredictableEvents[3] = EV_PHYS_JET_THRUST; },
         [](const auto &ps) { return ps.unpredictableEvents[3] == EV_NONE; }},
        {"clientNum", [](auto &ps) { ps.clientNum = CG_MAX_CLIENTS - 1; },
         [](auto &ps) { ps.clientNum = CG_MAX_CLIENTS; }, nullptr},
        {"movementDir", [](auto &ps) { ps.movementDir = -128; }, [](auto &ps) { ps.movementDir = -129; }, nullptr},
        {"origin", [](auto &ps) { ps.origin[2] = -CG_TRAJECTORY_REACH; },
         [](auto &ps) { ps.origin[2] = -Above(CG_TRAJECTORY_REACH); }, nullptr},
        {"velocity", [](auto &ps) { ps.velocity[0] = CG_TRAJECTORY_REACH; },
         [](auto &ps) { ps.velocity[0] = 2.6e33f; }, nullptr},
        {"viewangles", [](auto &ps) { ps.viewangles[0] = 1e30f; },
         [](auto &ps) { ps.viewangles[0] = __builtin_inff(); }, nullptr},
    };
    EngineEnv_SetInt("developer", 1);
    for (const Case &c : cases) {
        player_state_t inside = {};
        c.inside(inside);
        const player_state_t before = inside;
        EnginePrintCapture prints;
        EXPECT_TRUE(CG_GatePlayerState(&inside)) << c.field << ": " << prints.Text();
        EXPECT_EQ(0, std::memcmp(&before, &inside, sizeof(before))) << c.field;
        // A state within its limits must not print at all, or every snapshot would fill the
        // developer log.
        EXPECT_EQ("", prints.Text()) << c.field;
        player_state_t outside = {};
        c.outside(outside);
        prints.Clear();
        // The presence of a check decides which outcome is expected. The two outcomes also print
        // different lines, so a clamp reported as a refusal would fail here.
        if (c.clamped) {
            EXPECT_TRUE(CG_GatePlayerState(&outside)) << c.field;
            EXPECT_TRUE(c.clamped(outside)) << c.field;
            EXPECT_EQ(1, prints.Count(std::string("Snapshot player state clamped: ") + c.field + "\n")) << c.field;
        } else {
            EXPECT_FALSE(CG_GatePlayerState(&outside)) << c.field;
            EXPECT_EQ(1, prints.Count(std::string("Snapshot with a bad player state dropped: ") + c.field + "\n"))
                << c.field << ": " << prints.Text();
        }
    }
    EngineEnv_SetInt("developer", 0);
}

// ---- the faults, each through the snapshot pipeline and the frames after it ----------------

TEST_F(CgSnapshotGateTest, AFirstSnapshotBeforeTimeZeroGivesAFieldOfView)
{
    // Server times may be negative. The frames run at -500, -483 and on to -415, so the view is
    // worked out without the clock ever reaching zero.
    feed.Add(-500);
    Frames(-500, -400);
    // Infinity is greater than zero, so the comparison on the next line would accept it; this
    // check rules it out.
    EXPECT_TRUE(std::isfinite(cgameGlob->refdef.tanHalfFovX));
    EXPECT_GT(cgameGlob->refdef.tanHalfFovX, 0.0f);
    EXPECT_GT(cgameGlob->refdef.tanHalfFovY, 0.0f);
}

TEST_F(CgSnapshotGateTest, FieldsOfViewOutsideWhatATangentTakesAreClamped)
{
    // A snapshot and a frame come first, so the field of view is worked out for a client game that
    // has a current state.
    feed.Add(1000);
    Frame(1000);
    // Half of 180 degrees is 90, where the tangent has no finite value, and 400 is far beyond it.
    // Zero and negative angles give a tangent that is zero or negative. NaN fails both a test for
    // too small and a test for too large, so it needs handling of its own.
    for (const float asked : {180.0f, 400.0f, -0.0f, -30.0f, __builtin_nanf("")}) {
        // A copy, because the call writes the clamped angle back through the pointer.
        float fov = asked;
        float tanHalf = 0.0f, tanHalfX = 0.0f, tanHalfY = 0.0f;
        CG_CalcFovTangents(0, false, &fov, &tanHalf, &tanHalfX, &tanHalfY);
        EXPECT_TRUE(fov > 0.0f && fov < 180.0f) << asked << " gave " << fov;
        EXPECT_GT(tanHalfX, 0.0f) << asked;
        EXPECT_TRUE(std::isfinite(tanHalfX)) << asked;
    }
}

// Sine, accelerating and decelerating trajectories divide by their duration.
TEST_F(CgSnapshotGateTest, TrajectoriesThatDivideByAZeroDurationAreDropped)
{
    // The server time is worked out from the type's number, which gives each round a snapshot time
    // of its own.
    for (const int type : {TR_SINE, TR_ACCELERATE, TR_DECELERATE}) {
        CgFedSnapshot &s = feed.Add(1000 + 100 * type);
        entity_state_t &mover = feed.AddEntity(s, 40, ET_SCRIPTMOVER, 10.0f);
        mover.lerp.pos.trType = static_cast<uint8_t>(type);
        mover.lerp.pos.trDelta[2] = 8.0f;
        // The same zero duration in the angles instead of the position. The gate must look at both
        // trajectories and name the right one.
        entity_state_t &turning = feed.AddEntity(s, 41, ET_SCRIPTMOVER, 20.0f);
        turning.lerp.apos.trType = static_cast<uint8_t>(type);
        turning.lerp.apos.trDelta[1] = 90.0f;
        // An ordinary entity in the same snapshot, to show that its neighbours are dropped one by
        // one and the snapshot itself is kept.
        feed.AddEntity(s, 42, ET_SCRIPTMOVER, 30.0f);
        EnginePrintCapture prints;
        Frames(1000 + 100 * type, 1050 + 100 * type);
        EXPECT_FALSE(CG_IsEntityInNextSnap(0, 40)) << type;
        EXPECT_FALSE(CG_IsEntityInNextSnap(0, 41)) << type;
        EXPECT_TRUE(CG_IsEntityInNextSnap(0, 42)) << type;
        EXPECT_TRUE(prints.Saw("Snapshot entity 40 dropped: lerp.pos.trDuration\n")) << prints.Text();
        EXPECT_TRUE(prints.Saw("Snapshot entity 41 dropped: lerp.apos.trDuration\n")) << prints.Text();
    }
}

// Values this large evaluate past what a float holds, and the touch boxes of the client
// scripts' triggers become NaN.
TEST_F(CgSnapshotGateTest, TrajectoriesThatEvaluateOutOfRangeAreDropped)
{
    CgFedSnapshot &s = feed.Add(1000);
    // Both the base and the rate are close to the largest float, about 3.4e38, and the start time
    // lies two million seconds back. Only trBase is expected in the line.
    entity_state_t &far = feed.AddEntity(s, 40, ET_GENERAL, 3e38f);
    far.lerp.pos.trType = TR_LINEAR;
    far.lerp.pos.trDelta[0] = 3e38f;
    far.lerp.pos.trTime = -2000000000;
    entity_state_t &fast = feed.AddEntity(s, 41, ET_SCRIPTMOVER);
    fast.lerp.pos.trType = TR_ACCELERATE;
    fast.lerp.pos.trDuration = 1;
    // A delta of 1e6 is small by itself: the table above lets far larger ones through for a plain
    // trajectory. Accelerating to it within 1 ms, seen from a start time two billion ms away, is
    // what takes the position out of range.
    fast.lerp.pos.trDelta[0] = 1e6f;
    fast.lerp.pos.trTime = 2000000000;
    EnginePrintCapture prints;
    Frames(1000, 1100);
    EXPECT_FALSE(CG_IsEntityInNextSnap(0, 40));
    EXPECT_FALSE(CG_IsEntityInNextSnap(0, 41));
    EXPECT_TRUE(prints.Saw("Snapshot entity 40 dropped: lerp.pos.trBase\n")) << prints.Text();
    EXPECT_TRUE(prints.Saw("Snapshot entity 41 dropped: lerp.pos.trDelta\n")) << prints.Text();
}

// A byte direction outside the table is a zero vector: the explosion and impact handlers build
// an axis from it.
TEST_F(CgSnapshotGateTest, EventsWithAByteDirectionOutsideTheTableAreDropped)
{
    // The event entities below carry weapon index 2, so the weapons are registered before a frame
    // can meet them.
    RegisterSampleWeapons();
    const int events[] = {EV_FIRE_RICOCHET, EV_GRENADE_BOUNCE, EV_ROCKET_EXPLODE, EV_ROCKET_EXPLODE_NOMARKS,
                          EV_FLASHBANG_EXPLODE, EV_CUSTOM_EXPLODE, EV_CUSTOM_EXPLODE_NOMARKS, EV_CHANGE_TO_DUD,
                          EV_DUD_EXPLODE, EV_DUD_IMPACT, EV_FIRE_EXPLODE, EV_TIMED_FX, EV_BOLT_IMPACT,
                          EV_BOLT_IMPALE};
    // Moves on by 100 for each pair of event and parameter, because the pipeline raises an error
    // when server time goes back.
    int time = 1000;
    for (const int event : events) {
        // Both ends of the table: the first index past it, and one below zero.
        for (const int parm : {NUMVERTEXNORMALS, -1}) {
            CgFedSnapshot &s = feed.Add(time);
            // An event entity, and the same event in an entity's ring.
            entity_state_t &once = feed.AddEntity(s, 50, int(ET_EVENTS) + event, 5.0f);
            once.eventParm = parm;
            once.weapon = BG_MakeWeapon(2);
            entity_state_t &ring = feed.AddEntity(s, 51, ET_GENERAL, 6.0f);
            ring.events[0] = static_cast<uint8_t>(event);
            ring.eventParms[0] = parm;
            // One event has been put in the ring, in slot 0, whose parameter is the one the gate
            // has to name.
            ring.eventSequence = 1;
            ring.weapon = BG_MakeWeapon(2);
            EnginePrintCapture prints;
            Frames(time, time + 40);
            EXPECT_FALSE(CG_IsEntityInNextSnap(0, 50)) << event << " " << parm;
            EXPECT_FALSE(CG_IsEntityInNextSnap(0, 51)) << event << " " << parm;
            EXPECT_TRUE(prints.Saw("Snapshot entity 50 dropped: eventParm\n")) << event << prints.Text();
            EXPECT_TRUE(prints.Saw("Snapshot entity 51 dropped: eventParms[0]\n")) << event << prints.Text();
            time += 100;
        }
    }
}

TEST_F(CgSnapshotGateTest, PhysicsExplosionsWithTheInnerRadiusPastTheOuterAreDropped)
{
    int time = 1000;
    for (const int event : {EV_PHYS_EXPLOSION_SPHERE, EV_PHYS_EXPLOSION_CYLINDER, EV_PHYS_EXPLOSION_JOLT}) {
        CgFedSnapshot &s = feed.Add(time);
        entity_state_t &blast = feed.AddEntity(s, 50, int(ET_EVENTS) + event, 5.0f);
        blast.eventParm = 100; // the outer radius
        // The inner radius of 150 is larger than the outer one of 100. Equal radii are allowed, as
        // the table above shows.
        const float inner = 150.0f;
        std::memcpy(&blast.lerp.u.anonymous.data[0], &inner, sizeof(inner));
        EnginePrintCapture prints;
        Frames(time, time + 40);
        EXPECT_FALSE(CG_IsEntityInNextSnap(0, 50)) << event;
        EXPECT_TRUE(prints.Saw("Snapshot entity 50 dropped: lerp.u.anonymous.data[0]\n")) << prints.Text();
        time += 100;
    }
}

TEST_F(CgSnapshotGateTest, ATurretViewWithoutItsLockIsClearedFromThePlayerState)
{
    CgFedSnapshot &s = feed.Add(1000);
    s.ps.eFlags = 0x300;
    s.ps.viewlocked = 0;
    s.ps.viewlocked_entNum = 30;
    // The turret itself is in the snapshot, so the flags are not cleared for want of an entity but
    // because viewlocked is 0.
    feed.AddEntity(s, 30, ET_TURRET);
    EnginePrintCapture prints;
    Frames(1000, 1100);
    // The current snapshot holds the clamped state, so whatever reads the snapshot in a frame sees
    // the flags already gone.
    EXPECT_EQ(0, cgameGlob->snap->ps.eFlags & 0x300);
    EXPECT_TRUE(prints.Saw("Snapshot player state clamped: eFlags\n")) << prints.Text();
}

// A linked player given his weapons aims down the sights with the local commands only while he
// is in play: prediction of a state that says otherwise leaves the sights down.
TEST_F(CgSnapshotGateTest, PredictionAimsALinkedPlayersSightsOnlyWhileHeIsInPlay)
{
    user_cmd_t aiming = {};
    PM_SetButton(&aiming, WEAP_BUTTON_ADS);
    // The commands run up to 1100, past the snapshot's command time, so prediction has commands to
    // replay in each of the frames.
    FillCommands(1100, aiming);
    for (const int otherFlags : {0, 4}) {
        SCOPED_TRACE(otherFlags);
        // The second round comes 4 ms later than the first, which keeps the server time rising.
        CgFedSnapshot &s = feed.Add(1000 + otherFlags);
        s.ps.commandTime = 1000 + otherFlags;
        s.ps.pm_type = PM_NORMAL_LINKED;
        s.ps.linkFlags = 4;
        s.ps.otherFlags = otherFlags;
        Frames(1000 + otherFlags, 1100);
        EXPECT_EQ(otherFlags ? PMF_SIGHT_AIMING : 0, cgameGlob->predictedPlayerState.pm_flags & PMF_SIGHT_AIMING);
    }
}

// The local player's commands replayed over a snapshot's player state holding the offhand flags
// or an offhand weapon state without the offhand weapon, or the offhand in the hands in a weapon
// state that is no offhand one.
TEST_F(CgSnapshotGateTest, PredictionRunsOverOffhandFlagsWithoutTheirWeaponOrState)
{
    RegisterSampleWeapons();
    harness.Init(0);
    user_cmd_t forward = {};
    forward.forwardmove = 100;
    // The first and last rows have an offhand flag but no offhand weapon; the two between have the
    // weapon in a state that is not an offhand one. In each row the flag has to go before
    // prediction runs.
    struct Case {
        int weaponstate;
        uint64_t weapFlags;
        int offHand;
    } const cases[] = {{WEAPON_OFFHAND_INIT, PWF_USING_OFFHAND, 0},
                       {WEAPON_READY, PWF_USING_OFFHAND, 3},
                       {WEAPON_RAISING, PWF_USING_OFFHAND, 3},
                       {WEAPON_READY, PWF_OFFHAND_PENDING, 0}};
    int time = 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.weaponstate);
        FillCommands(time + 100, forward);
        CgFedSnapshot &s = feed.Add(time);
        s.ps.commandTime = time;
        s.ps.otherFlags = 4;
        s.ps.weapon = BG_MakeWeapon(2);
        s.ps.groundEntityNum = 1022;
        s.ps.weapFlags = c.weapFlags;
        s.ps.weaponstate = c.weaponstate;
        s.ps.offHandWeapon = BG_MakeWeapon(c.offHand);
        EnginePrintCapture prints;
        Frames(time, time + 100);
        // Only the row's own flag is checked. Zero here means prediction started from a state
        // without it.
        EXPECT_EQ(0u, cgameGlob->snap->ps.weapFlags & c.weapFlags);
        EXPECT_TRUE(prints.Saw("Snapshot player state clamped: weapFlags\n")) << prints.Text();
        time += 200;
    }
    harness.Shutdown();
}

// The local player's commands replayed over a snapshot's player state as far out and as fast as
// the gate lets through: the movement's sums of squares stay numbers.
TEST_F(CgSnapshotGateTest, PredictionRunsOverTheFarthestAndFastestPlayerState)
{
    RegisterSampleWeapons();
    harness.Init(0);
    user_cmd_t forward = {};
    forward.forwardmove = 100;
    FillCommands(1100, forward);
    CgFedSnapshot &s = feed.Add(1000);
    s.ps.commandTime = 1000;
    s.ps.otherFlags = 4;
    // Position and speed sit exactly on the limit, which the gate lets through. Speeds of the
    // order of 1e18 square to about 1e36 and still fit a float, while 2.6e33 squared is near 7e66
    // and overflows.
    s.ps.origin[0] = -CG_TRAJECTORY_REACH;
    s.ps.velocity[1] = CG_TRAJECTORY_REACH;
    s.ps.velocity[2] = -CG_TRAJECTORY_REACH;
    Frames(1000, 1100);
    ASSERT_TRUE(cgameGlob->snap);
    for (const float v : cgameGlob->predictedPlayerState.velocity)
        EXPECT_TRUE(std::isfinite(v));
    // Faster than that, the state is refused before prediction squares it.
    CgFedSnapshot &faster = feed.Add(1100);
    // Starts from the state in use, so apart from the command time the velocity is the only
    // difference that could have it refused.
    faster.ps = cgameGlob->snap->ps;
    faster.ps.commandTime = 1100;
    faster.ps.velocity[1] = 2.6e33f;
    EnginePrintCapture prints;
    Frames(1100, 1200);
    EXPECT_TRUE(prints.Saw("Snapshot with a bad player state dropped: velocity\n")) << prints.Text();
    // The refused snapshot is never taken, so prediction goes on from the earlier state and its
    // velocity stays finite.
    for (const float v : cgameGlob->predictedPlayerState.velocity)
        EXPECT_TRUE(std::isfinite(v));
    harness.Shutdown();
}

TEST_F(CgSnapshotGateTest, AHugeLeanWhileAimingIsClamped)
{
    RegisterSampleWeapons();
    CgFedSnapshot &s = feed.Add(1000);
    s.ps.leanf = 1e30f;
    s.ps.weapon = BG_MakeWeapon(2);
    // The sights are fully raised, so the lean is applied while the view is the aiming one.
    s.ps.fWeaponPosFrac = 1.0f;
    EnginePrintCapture prints;
    Frames(1000, 1100);
    EXPECT_EQ(1.0f, cgameGlob->snap->ps.leanf);
    // The lean moves the view sideways, so the origin shows whether the clamp came before the view
    // was worked out.
    EXPECT_TRUE(std::isfinite(cgameGlob->refdef.vieworg[0]));
    EXPECT_TRUE(prints.Saw("Snapshot player state clamped: leanf\n")) << prints.Text();
}

} // namespace
