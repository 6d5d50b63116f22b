// Script movers: the phases a move is planned into, the rotations' short way, vibration, and the
// argument checks that leave the mover as it was.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "bgame/bg_trajectory.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_mover.h"
#include "game/g_scr_const.h"
#include "game/g_scr_mover.h"
#include "game/g_test_support.h"
#include "game/g_spawn.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "support/engine_env.h"
#include "universal/assertive.h"
#include "support/entity_text.h"

namespace {

constexpr vec3_t kOrigin = {0.0f, 0.0f, 0.0f};

// The notifies entity objects receive, in order.
struct EntityNotifies {
    // The listener is a plain function pointer without a context argument, so the record has to be
    // static. SetUp empties it for each test.
    static inline std::vector<std::pair<unsigned int, unsigned int>> seen;
    static void Listen(unsigned int objectId, unsigned int stringValue) { seen.emplace_back(objectId, stringValue); }
    static int Count(const game_entity_t *ent, unsigned int name)
    {
        // Notifies carry script object ids, not entity numbers, so the entity is translated to its
        // id before comparing.
        const unsigned int id = GetEntityId(SCRIPTINSTANCE_SERVER, ent->s.number, 0, 0);
        int count = 0;
        for (const auto &[object, string] : seen)
            count += object == id && string == name;
        return count;
    }
};

// Holds one spawned script_origin and drives it by hand: Call runs a method on it and returns the
// error text, empty on success, and Frames moves time on.
class ScriptMoverTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        EntityNotifies::seen.clear();
        Scr_RegisterNotifyListener(SCRIPTINSTANCE_SERVER, EntityNotifies::Listen);
        m_ent = G_Spawn();
        // The mover methods accept an entity by its classname, so it is set before the spawn
        // function runs. Tests change it later to be treated as another class.
        Scr_SetString(&m_ent->classname, scr_const.script_origin);
        SP_script_origin(m_ent, nullptr);
        // Notifies reach only entities that have a script object.
        GetEntityId(SCRIPTINSTANCE_SERVER, m_ent->s.number, 0, 0);
    }
    void TearDown() override
    {
        // Removes the listener, so notifies of later tests don't end up in this record.
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
        GameTest::TearDown();
    }

    std::string Call(void (*method)(scr_entref_t), const std::vector<VariableValue> &args)
    {
        // The reference is built from m_ent at each call, so a test may point m_ent at another
        // entity and go on using Call and Frames.
        const scr_entref_t ref{static_cast<uint16_t>(m_ent->s.number), 0, 0};
        return AsNative(args, [&] { method(ref); });
    }
    VariableValue V(float x, float y, float z) { return Vec(kServer, x, y, z); }

    void Frames(int count)
    {
        // A frame is 50 ms, so 10 frames are half a second. previousTime takes the old time before
        // level.time advances, and only m_ent is run, not the other entities.
        for (int i = 0; i < count; ++i) {
            level.previousTime = level.time;
            level.time += 50;
            G_MoverRunFrame(m_ent);
        }
    }

    game_entity_t *m_ent = nullptr;
};

TEST_F(ScriptMoverTest, AMoveWithAccelAndDecelAcceleratesThenDeceleratesAtTwiceTheAverageSpeed)
{
    // A second with half speeding up and half slowing down has no constant phase. The average
    // speed is 100, so the peak is 200, and each phase lasts 500 ms.
    ASSERT_EQ("", Call(ScrCmd_MoveTo, {V(100, 0, 0), Float(1.0f), Float(0.5f), Float(0.5f)}));
    const trajectory_t &pos = m_ent->s.lerp.pos;
    EXPECT_EQ(TR_ACCELERATE, pos.trType);
    EXPECT_EQ(500, pos.trDuration);
    EXPECT_FLOAT_EQ(200.0f, Vec3Length(pos.trDelta));
    Frames(10);
    EXPECT_EQ(TR_DECELERATE, pos.trType);
    EXPECT_EQ(500, pos.trDuration);
    EXPECT_FLOAT_EQ(200.0f, Vec3Length(pos.trDelta));
    // Halfway through, the mover has covered the area under the speed ramp: 0.5 * 200 * 0.5 = 50.
    // The move isn't done, so no movedone has been sent.
    EXPECT_NEAR(50.0f, m_ent->r.currentOrigin[0], 0.01f);
    EXPECT_EQ(0, EntityNotifies::Count(m_ent, scr_const.movedone));
    Frames(10);
    EXPECT_EQ(TR_STATIONARY, pos.trType);
    // The comparison is exact: a finished move rests on the target itself, not on a sum of phases
    // with rounding in it. movedone comes once, at this point.
    EXPECT_EQ(100.0f, m_ent->r.currentOrigin[0]);
    EXPECT_EQ(1, EntityNotifies::Count(m_ent, scr_const.movedone));
}

TEST_F(ScriptMoverTest, TimesPickThePhases)
{
    struct Case {
        float total, accel, decel;
        int type, duration;
        float speed; // of the first phase
    };
    // The full speed is distance / (total - (accel + decel) / 2). For 100 units in 1 s with a
    // deceleration of 1 s that is 100 / 0.5 = 200. In the last case the 0.001 still counts in the
    // speed, 200 / 1.499, about 133.4, though it gets no phase.
    const Case cases[] = {
        {0.0001f, 0.0f, 0.0f, TR_LINEAR_STOP, 1, 100000.0f}, // raised to 1 ms
        {0.5f, 0.0f, 0.0f, TR_LINEAR_STOP, 500, 200.0f},
        {1.0f, 0.0f, 1.0f, TR_DECELERATE, 1000, 200.0f},
        // Accel under 0.002 s has no phase: full speed from the start, 500 ms deceleration after.
        {1.0f, 0.001f, 0.5f, TR_LINEAR_STOP, 499, 200.0f / (2.0f - 0.501f)},
    };
    for (const Case &c : cases) {
        // Stops the move of the case before and puts the mover back at zero, so each case covers
        // the same 100 units.
        G_SetEntityOrigin(m_ent, kOrigin);
        ASSERT_EQ("", Call(ScrCmd_MoveTo, {V(100, 0, 0), Float(c.total), Float(c.accel), Float(c.decel)}));
        const trajectory_t &pos = m_ent->s.lerp.pos;
        EXPECT_EQ(c.type, pos.trType) << c.total << " " << c.accel;
        // Durations are whole milliseconds made from float seconds, so one millisecond of rounding
        // is allowed.
        EXPECT_NEAR(c.duration, pos.trDuration, 1) << c.total << " " << c.accel;
        EXPECT_NEAR(c.speed, Vec3Length(pos.trDelta), c.speed * 1e-3f) << c.total << " " << c.accel;
    }
    // The 0.001-accel move decelerates for 500 ms after its constant phase.
    Frames(10);
    EXPECT_EQ(TR_DECELERATE, m_ent->s.lerp.pos.trType);
    EXPECT_EQ(500, m_ent->s.lerp.pos.trDuration);
}

TEST_F(ScriptMoverTest, BadTimesAndVelocitiesAreRefusedAndChangeNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ("total time must be positive", Call(ScrCmd_MoveTo, {V(1, 0, 0), Float(0.0f)}));
    EXPECT_EQ("accel time must be nonnegative", Call(ScrCmd_MoveTo, {V(1, 0, 0), Float(1.0f), Float(-1.0f)}));
    EXPECT_EQ("decel time must be nonnegative",
              Call(ScrCmd_MoveTo, {V(1, 0, 0), Float(1.0f), Float(0.0f), Float(-1.0f)}));
    EXPECT_EQ("accel time plus decel time is greater than total time",
              Call(ScrCmd_MoveTo, {V(1, 0, 0), Float(1.0f), Float(0.6f), Float(0.5f)}));
    // The two times add up to slightly more than the total, by a rounding error, and that much is
    // tolerated. The 1.1 of the call before is not.
    EXPECT_EQ("", Call(ScrCmd_MoveTo, {V(1, 0, 0), Float(1.0f), Float(0.6f), Float(0.4000002f)}));
    // The call above was accepted and started a move. It is stopped here, so that the stationary
    // checks below speak for the refused calls.
    G_SetEntityOrigin(m_ent, kOrigin);
    for (float bad : {nan, inf}) {
        const std::string error = Call(ScrCmd_MoveGravity, {V(bad, 0, 0), Float(1.0f)});
        // A find result of 0 means that the error starts with this text; what follows it is left
        // open.
        EXPECT_EQ(0u, error.find("invalid velocity parameter in movegravity command: ")) << error;
        EXPECT_EQ(TR_STATIONARY, m_ent->s.lerp.pos.trType);
    }
    EXPECT_EQ(0u, Call(ScrCmd_MoveSlide, {V(0, 0, 0), Float(8.0f), V(0, nan, 0)})
                      .find("invalid velocity parameter in moveslide command: "));
    // The slide flag must not be set when the velocity is refused, or the mover would be left half
    // changed.
    EXPECT_FALSE(m_ent->flags & FL_MOVER_SLIDE);
    // The class check comes last because the entity is no longer a mover after this. The arguments
    // are valid, so only the classname can cause the error.
    Scr_SetString(&m_ent->classname, scr_const.grenade);
    EXPECT_EQ(
        "entity " + std::to_string(m_ent->s.number) + " is not a script_brushmodel, script_model, script_origin, or light",
        Call(ScrCmd_MoveTo, {V(1, 0, 0), Float(1.0f)}));
}

TEST_F(ScriptMoverTest, HugeTargetsAnglesVelocitiesAndTimesAreRefusedAndChangeNothing)
{
    Assert_SetHandler(nullptr); // an assertion ends the test
    const float huge = 1e30f;
    using Method = void (*)(scr_entref_t);
    struct Case {
        Method method;
        std::vector<VariableValue> args;
        const char *error;
    };
    // Times whose milliseconds end past the last int; moves whose speed overflows.
    const std::vector<Case> cases = {
        {ScrCmd_MoveTo, {V(1, 0, 0), Float(1e9f)}, "1e+09 seconds is out of range"},
        {ScrCmd_MoveX, {Float(1.0f), Float(3e6f)}, "3e+06 seconds is out of range"},
        {ScrCmd_RotateTo, {V(0, 90, 0), Float(1e9f)}, "1e+09 seconds is out of range"},
        {ScrCmd_MoveGravity, {V(0, 0, 100), Float(1e9f)}, "1e+09 seconds is out of range"},
        {ScrCmd_Vibrate, {V(0, 1, 0), Float(1.0f), Float(1e9f), Float(1.0f)}, "1e+09 seconds is out of range"},
        {ScrCmd_Vibrate, {V(0, 1, 0), Float(1.0f), Float(1.0f), Float(1e9f)}, "1e+09 seconds is out of range"},
        {ScrCmd_RotateVelocity, {V(0, 90, 0), Float(1e9f)}, "1e+09 seconds is out of range"},
        {ScrCmd_MoveTo, {V(huge, huge, huge), Float(1.0f), Float(0.5f), Float(0.5f)}, "the move is too far"},
        {ScrCmd_MoveTo, {V(3e38f, 0, 0), Float(0.001f)}, "the move is too far"},
        {ScrCmd_MoveX, {Float(huge), Float(1.0f), Float(0.2f), Float(0.2f)}, "the move is too far"},
        {ScrCmd_MoveZ, {Float(-huge), Float(1.0f), Float(0.0f), Float(0.5f)}, "the move is too far"},
        {ScrCmd_RotatePitch, {Float(huge), Float(1.0f), Float(0.5f), Float(0.5f)}, "the rotation is too large"},
        {ScrCmd_RotateRoll, {Float(huge), Float(1.0f), Float(0.5f)}, "the rotation is too large"},
        {ScrCmd_RotateVelocity, {V(huge, huge, huge), Float(1.0f), Float(0.5f), Float(0.5f)},
         "the angular velocity is too large"},
        // What is not a number at all the shared readers refuse.
        {ScrCmd_MoveTo, {V(std::numeric_limits<float>::quiet_NaN(), 0, 0), Float(1.0f)},
         "vector (nan, 0, 0) is not a finite number"},
        {ScrCmd_RotateYaw, {Float(std::numeric_limits<float>::infinity()), Float(1.0f)},
         "float inf is not a finite number"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.error, Call(c.method, c.args));
        // Nothing is reset between the cases: each refusal has to leave both trajectories at rest,
        // so a leftover from one case would also fail the next ones.
        EXPECT_EQ(TR_STATIONARY, m_ent->s.lerp.pos.trType) << c.error;
        EXPECT_EQ(TR_STATIONARY, m_ent->s.lerp.apos.trType) << c.error;
        EXPECT_EQ(0.0f, m_ent->r.currentOrigin[0]) << c.error;
        EXPECT_EQ(0.0f, m_ent->r.currentAngles[0]) << c.error;
    }
    // The longest time that still ends inside an int.
    EXPECT_EQ("", Call(ScrCmd_MoveTo, {V(1, 0, 0), Float(2e6f)}));
    Frames(2);
}

TEST_F(ScriptMoverTest, PhasesShorterThanAMillisecondLastOne)
{
    Assert_SetHandler(nullptr); // an assertion ends the test
    // Exact zero tests: an accel or decel of 1e-30 s is a phase of its own, and the decel comes
    // after the frames of a plain move's speed-up.
    EXPECT_EQ("", Call(ScrCmd_RotateVelocity, {V(10, 20, 30), Float(1.0f), Float(1e-30f), Float(1.0f)}));
    EXPECT_EQ(1, m_ent->s.lerp.apos.trDuration);
    EXPECT_EQ("", Call(ScrCmd_RotateVelocity, {V(10, 20, 30), Float(1.0f), Float(1.0f), Float(1e-30f)}));
    EXPECT_EQ("", Call(ScrCmd_MoveTo, {V(100, 0, 0), Float(1.0f), Float(0.5f), Float(1e-30f)}));
    // 25 frames are 1250 ms, enough to pass the whole second of the move and the extra millisecond
    // of the tiny deceleration.
    Frames(25);
    EXPECT_EQ(TR_STATIONARY, m_ent->s.lerp.pos.trType);
    EXPECT_EQ(100.0f, m_ent->r.currentOrigin[0]);
}

TEST_F(ScriptMoverTest, GravityMoveFallsAndEndsWhereItIs)
{
    // The vector is a starting velocity, not a target. Over half a second 100 units per second
    // give x = 50, while z falls; its bound is loose, so it doesn't depend on an exact gravity.
    ASSERT_EQ("", Call(ScrCmd_MoveGravity, {V(100, 0, 0), Float(0.5f)}));
    EXPECT_EQ(TR_GRAVITY, m_ent->s.lerp.pos.trType);
    EXPECT_EQ(500, m_ent->s.lerp.pos.trDuration);
    Frames(10);
    EXPECT_EQ(TR_STATIONARY, m_ent->s.lerp.pos.trType);
    // Once at rest, trBase is the resting place. It has to hold the point reached, as there is no
    // target to snap to.
    EXPECT_NEAR(50.0f, m_ent->s.lerp.pos.trBase[0], 0.01f);
    EXPECT_LT(m_ent->s.lerp.pos.trBase[2], -50.0f);
    EXPECT_EQ(1, EntityNotifies::Count(m_ent, scr_const.movedone));
}

TEST_F(ScriptMoverTest, RotateToTakesTheShortWayAndRotateYawTurnsWhole)
{
    const vec3_t start = {0.0f, 350.0f, 0.0f};
    G_SetEntityAngles(m_ent, start);
    ASSERT_EQ("", Call(ScrCmd_RotateTo, {V(0, 10, 0), Float(1.0f)}));
    // From 350 to 10 the short way is +20, turned within one second, so the yaw speed is 20 and
    // not -340.
    EXPECT_FLOAT_EQ(20.0f, m_ent->s.lerp.apos.trDelta[1]);
    Frames(20);
    EXPECT_EQ(TR_STATIONARY, m_ent->s.lerp.apos.trType);
    EXPECT_NEAR(10.0f, m_ent->s.lerp.apos.trBase[1], 1e-4f); // yaw rests in 0..360
    EXPECT_EQ(1, EntityNotifies::Count(m_ent, scr_const.rotatedone));

    // This local hides the global level for the rest of the test. Frames is a member function
    // defined outside this scope and still uses the global.
    const vec3_t level = {0.0f, 10.0f, 0.0f};
    G_SetEntityAngles(m_ent, level);

    // rotateyaw takes a relative angle and keeps whole turns: 720 degrees in 2 s are 360 per
    // second, and the end angle is 10 + 720 = 730, not wrapped to 10.
    ASSERT_EQ("", Call(ScrCmd_RotateYaw, {Float(720.0f), Float(2.0f)}));
    EXPECT_FLOAT_EQ(360.0f, m_ent->s.lerp.apos.trDelta[1]);
    EXPECT_FLOAT_EQ(730.0f, m_ent->mover.angle.pos3[1]);
}

TEST_F(ScriptMoverTest, VibrationEndsAfterItsTimeAndPeriodAtTheStartAngles)
{
    const vec3_t start = {10.0f, 20.0f, 0.0f};
    G_SetEntityAngles(m_ent, start);
    // The arguments after the direction are amplitude, period and time. The vibration runs for the
    // time plus one period, 2.0 + 0.5 = 2.5 s, which is 50 frames.
    ASSERT_EQ("", Call(ScrCmd_Vibrate, {V(1, 0, 0), Float(3.0f), Float(0.5f), Float(2.0f)}));
    EXPECT_EQ(TR_SINE, m_ent->s.lerp.apos.trType);
    // 2450 ms, one frame short of the end, so the sine still has to be running.
    Frames(49);
    EXPECT_EQ(TR_SINE, m_ent->s.lerp.apos.trType);
    Frames(1); // 2.5 s
    EXPECT_EQ(TR_STATIONARY, m_ent->s.lerp.apos.trType);
    // The swing leaves no offset behind: the mover ends at the angles it had before the call.
    EXPECT_FLOAT_EQ(10.0f, m_ent->r.currentAngles[0]);
    EXPECT_FLOAT_EQ(20.0f, m_ent->r.currentAngles[1]);
    EXPECT_EQ(1, EntityNotifies::Count(m_ent, scr_const.rotatedone));
    // A period under a millisecond has no sine to run.
    EXPECT_NE("", Call(ScrCmd_Vibrate, {V(1, 0, 0), Float(3.0f), Float(0.0001f), Float(2.0f)}));
    EXPECT_EQ(TR_STATIONARY, m_ent->s.lerp.apos.trType);
}

TEST_F(ScriptMoverTest, RotateVelocityEndsAfterItsPhases)
{
    // Of the 2 s, 0.5 s go to each ramp and 1 s is left at full speed, hence the 10, 20 and 10
    // frames below.
    ASSERT_EQ("", Call(ScrCmd_RotateVelocity, {V(0, 90, 0), Float(2.0f), Float(0.5f), Float(0.5f)}));
    EXPECT_EQ(TR_ACCELERATE, m_ent->s.lerp.apos.trType);
    Frames(10);
    EXPECT_EQ(TR_LINEAR_STOP, m_ent->s.lerp.apos.trType);
    Frames(20);
    EXPECT_EQ(TR_DECELERATE, m_ent->s.lerp.apos.trType);
    Frames(10);
    EXPECT_EQ(TR_STATIONARY, m_ent->s.lerp.apos.trType);
    // 22.5 degrees each in the accel and decel phases, 90 in the middle second.
    EXPECT_NEAR(135.0f, m_ent->r.currentAngles[1], 0.01f);
}

TEST_F(ScriptMoverTest, SolidityAndFlags)
{
    CmdPrintCapture quiet;
    // On a script_origin the call raises no error but leaves the flag bit alone. Once the
    // classname is script_model, the same call sets it.
    EXPECT_EQ("", Call(ScrCmd_NotSolid, {}));
    EXPECT_FALSE(m_ent->s.lerp.eFlags & 0x1); // script origins keep theirs
    Scr_SetString(&m_ent->classname, scr_const.script_model);
    EXPECT_EQ("", Call(ScrCmd_NotSolid, {}));
    EXPECT_TRUE(m_ent->s.lerp.eFlags & 0x1);
    // notsolid empties the contents, and solid puts the solid bits back, not only the flag.
    EXPECT_EQ(0, m_ent->r.contents);
    EXPECT_EQ("", Call(ScrCmd_Solid, {}));
    EXPECT_EQ(0x2080, m_ent->r.contents);
    EXPECT_EQ("", Call(ScrCmd_SetCheapFlag, {Int(1)}));
    EXPECT_TRUE(m_ent->s.lerp.eFlags & 0x2000);
    EXPECT_EQ("Can't put an entity with out a model into physics", Call(ScrCmd_PhysicsLaunch, {}));
    EXPECT_NE(TR_PHYSICS, m_ent->s.lerp.pos.trType);
}

// A body put into physics in the middle of a move and a turn starts where the mover is then, not
// where the current phase began; a second launch only counts.
TEST_F(ScriptMoverTest, APhysicsLaunchMidMoveStartsTheBodyWhereTheMoverIs)
{
    const std::string text = EntityText().Entity("worldspawn").Entity("script_brushmodel").Key("model", "*1").Text();
    G_SetEntityParsePoint(text.c_str());
    // Entities from this index on are the ones the spawn adds, so the search skips the
    // script_origin made in SetUp.
    const int first = level.num_entities;
    ASSERT_FALSE(EngineEnv_Raises([] { G_SpawnEntitiesFromString(); }));
    // Cleared first, so that a failed spawn is caught by the assertion below and the old
    // script_origin isn't tested by mistake.
    m_ent = nullptr;
    for (int i = first; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].classname == scr_const.script_brushmodel)
            m_ent = &g_entities[i];
    }
    ASSERT_NE(nullptr, m_ent);
    const vec3_t start = {m_ent->r.currentOrigin[0], m_ent->r.currentOrigin[1], m_ent->r.currentOrigin[2]};
    ASSERT_EQ("", Call(ScrCmd_MoveTo, {V(start[0] + 1000.0f, start[1], start[2]), Float(10.0f)}));
    ASSERT_EQ("", Call(ScrCmd_RotateTo, {V(0, 90, 0), Float(10.0f)}));
    // 100 frames are 5 of the 10 seconds. At constant speed that is half of each path: 500 units
    // and 45 degrees.
    Frames(100);
    ASSERT_NEAR(start[0] + 500.0f, m_ent->r.currentOrigin[0], 0.5f);
    ASSERT_NEAR(45.0f, m_ent->r.currentAngles[1], 0.1f);

    // The second vector ends up as the position's delta and the first as the angles' delta, as the
    // checks on 400 and 2 show.
    ASSERT_EQ("", Call(ScrCmd_PhysicsLaunch, {V(1, 2, 3), V(0, 0, 400)}));
    const trajectory_t &pos = m_ent->s.lerp.pos;
    const trajectory_t &apos = m_ent->s.lerp.apos;
    EXPECT_EQ(TR_PHYSICS, pos.trType);
    EXPECT_EQ(TR_PHYSICS, apos.trType);
    EXPECT_EQ(level.time, pos.trTime);
    // In physics trDuration is no time but a count of further launches, so it has to start at 0
    // and not keep the 10 s of the move.
    EXPECT_EQ(0, pos.trDuration);
    EXPECT_NEAR(m_ent->r.currentOrigin[0], pos.trBase[0], 0.5f) << "not back at the start of the move";
    EXPECT_NEAR(m_ent->r.currentAngles[1], apos.trBase[1], 0.1f);
    EXPECT_EQ(400.0f, pos.trDelta[2]);
    EXPECT_EQ(2.0f, apos.trDelta[1]);

    const float base = pos.trBase[0];
    ASSERT_EQ("", Call(ScrCmd_PhysicsLaunch, {}));
    EXPECT_EQ(1, pos.trDuration) << "the launches of a body already in physics are counted";
    // A repeated launch must not restart the body, so the base stays where the first one put it.
    EXPECT_EQ(base, pos.trBase[0]);
}

TEST_F(ScriptMoverTest, MoverClassesSpawnAsScriptMoversAndABadBrushModelIsKilled)
{
    // Model *9 does not exist in the test's world, unlike *1, so that one entity has to be removed
    // while its neighbours still spawn.
    const std::string text = EntityText()
                                 .Entity("worldspawn")
                                 .Entity("script_brushmodel")
                                 .Key("model", "*1")
                                 .Entity("script_brushmodel")
                                 .Key("model", "*9")
                                 .Entity("script_origin")
                                 .Text();
    G_SetEntityParsePoint(text.c_str());
    const int first = level.num_entities;
    CmdPrintCapture printed;
    ASSERT_FALSE(EngineEnv_Raises([] { G_SpawnEntitiesFromString(); }));
    EXPECT_TRUE(printed.Saw("because the brush model is invalid.\n"));
    std::vector<game_entity_t *> movers;
    for (int i = first; i < level.num_entities; ++i) {
        // The slot of the removed brush model lies within the scanned range, so entities not in
        // use are skipped.
        if (g_entities[i].r.inuse)
            movers.push_back(&g_entities[i]);
    }
    ASSERT_EQ(2u, movers.size()); // the bad brush model is gone
    for (const game_entity_t *ent : movers) {
        EXPECT_EQ(ET_SCRIPTMOVER, ent->s.eType);
        EXPECT_EQ(ENT_HANDLER_SCRIPT_MOVER, ent->handler);
        EXPECT_TRUE(ent->flags & FL_SUPPORTS_LINKTO);
        EXPECT_TRUE(ent->s.lerp.eFlags & 0x10);
    }
    // The list follows the entity numbers and so the order in the text: the valid brush model is
    // first and the script_origin second.
    EXPECT_TRUE(movers[0]->r.isBrushModel);
    EXPECT_EQ(0, movers[1]->r.contents);
    EXPECT_TRUE(movers[1]->r.svFlags & 0x1); // script origins are not sent
}

} // namespace
