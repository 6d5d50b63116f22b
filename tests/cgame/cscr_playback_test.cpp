// The client script builtins that hand on sounds, effects, moves, vehicle questions, lights and
// light mixers, in the client-script harness: the sounds read from the sound ring, the effects
// from the effect system.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client.h"
#include "EffectsCore/fx_system_test_support.h"
#include "bgame/bg_trajectory.h"
#include "qcommon/com_sessionmode.h"
#include "bgame/bg_animscript.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_ents_lights.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"
#include "cgame/cscr_anim.h"
#include "cgame/cscr_entities.h"
#include "cgame/cscr_harness_test_support.h"
#include "cgame/cscr_lights.h"
#include "cgame/cscr_mixers.h"
#include "cgame/cscr_movers.h"
#include "cgame/cg_vehicle.h"
#include "physics/phys_nitrous_vehicle.h"
#include "vehicle/vehicle_def.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_vm_threads.h"
#include "clientscript/scr_animtree.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_bsp.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "sound/snd_queue.h"
#include "sound/snd_running_fixture.h"
#include "xanim/xanim.h"
#include "support/cl_debug_capture.h"
#include "support/cscr_harness.h"
#include "support/cscr_animated_entity.h"
#include "support/cscr_queued_sounds.h"
#include "support/fx_live_effects.h"

using namespace cscr_harness_test;

namespace {

// ExploderLevel gives this name to the level script it builds. The mixer tests need that script
// because its main sets up the counters that the exploder callbacks add to.
constexpr char kLevelScript[] = "clientscripts/mp/mp_room.csc";

VariableValue Str(const char *text)
{
    return CScrHarness::Str(text);
}

// Tests name a builtin and its script values, and the base's helpers run it through the harness.
// ErrorOf and MethodErrorOf give back the error text, so an empty string means the call was
// accepted; IntOf and IntOfMethod give back the returned integer. What an accepted call did is
// then read from the entity, the sound ring or the live effects. The later fixtures derive from
// this one and add their own level, world or animated entity.
class CScrPlayback : public CScrHarnessTest {
protected:
    // A client-only entity at the origin, its number.
    int SpawnFake()
    {
        // The builtin returns an index among the client-only entities, which are numbered after
        // the snapshot ones. Adding CG_MAX_SNAPSHOT_ENTITIES turns it into the entity number that
        // method calls and Cent take. CG_FakeEntInUse wants the plain index, so a test must
        // subtract the same constant again.
        const int index = IntOf("spawnfakeent", {Int(0)});
        return CG_MAX_SNAPSHOT_ENTITIES + index;
    }
    // Gives the live record of local client 0, not a copy, so a field a test writes is what the
    // next builtin reads. The pointer is dereferenced unchecked; entnum must be a number the
    // client has an entity for.
    static centity_t &Cent(int entnum) { return *CG_GetEntity(0, entnum); }
    void TearDown() override
    {
        // Sound was started after the harness, so it is stopped before the harness goes down. For
        // a test that never called StartSound the optional is empty and this does nothing.
        m_sound.reset();
        CScrHarnessTest::TearDown();
    }
    // Sound running from here on, with an empty ring.
    void StartSound() { m_sound.emplace(); }
    // Reading the ring does not empty it: the count covers all commands of this type queued so
    // far, which is how later checks can show that an update added nothing.
    static int Queued(uint32_t type) { return static_cast<int>(CScrTest_QueuedSounds(type).size()); }

    // Stays empty until StartSound, so tests that need no sound run without a sound system.
    std::optional<SoundRunningScope> m_sound;
};

} // namespace

// Refused calls are made first and the ring is checked straight after them, so that a command
// queued before the argument check would be noticed.
TEST_F(CScrPlayback, SoundsCheckTheirFadesAndValues)
{
    StartSound();
    EXPECT_EQ(ErrorOf("playsound", {Int(0), Str("amb_wind"), Vec(1, 2, 3), Float(1.0f), Float(33.0f)}),
              "playsound: invalid fade value 33.000000. it must be between 0 and 32 seconds.");
    EXPECT_TRUE(CScrTest_QueuedSounds().empty());
    // 32 seconds is the inclusive upper bound of the fade, just as 33 above is outside it. The
    // ring holds milliseconds, so 32.0 arrives as 32000.
    const int handle = IntOf("playsound", {Int(0), Str("amb_wind"), Vec(1, 2, 3), Float(1.0f), Float(32.0f)});
    const std::vector<CScrQueuedSound> played = CScrTest_QueuedSounds();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].type, static_cast<uint32_t>(SND_COMMAND_PLAY));
    EXPECT_EQ(played[0].alias, "amb_wind");
    EXPECT_EQ(played[0].entHandle, CG_MakeSoundEntHandle(0, 1022)) << "the world";
    EXPECT_EQ(played[0].fade, 32000);
    EXPECT_FLOAT_EQ(played[0].position[2], 3.0f);
    EXPECT_EQ(played[0].playback, handle) << "the handle returned follows the sound";
    EXPECT_NE(handle, -1);

    // Infinity gets the NAN message too: the check refuses any value that is not finite. The
    // volume call below covers a real NaN.
    EXPECT_EQ(ErrorOf("setsoundpitch", {Int(5), Float(std::numeric_limits<float>::infinity())}),
              "setsoundpitch cannot be NAN.");
    EXPECT_EQ(ErrorOf("setsoundvolume", {Int(5), Float(std::numeric_limits<float>::quiet_NaN())}),
              "setsoundvolume cannot be NAN.");
    // Neither count can be negative, so a sum of zero proves that both are zero.
    EXPECT_EQ(Queued(SND_COMMAND_SET_PLAYBACK_PITCH) + Queued(SND_COMMAND_SET_PLAYBACK_ATTENUATION), 0)
        << "a refused value reaches no playback";
    // The accepted pitch goes into the ring with the playback number and the value just as the
    // script gave them.
    EXPECT_EQ(ErrorOf("setsoundpitch", {Int(5), Float(1.5f)}), "");
    const std::vector<CScrQueuedSound> pitches = CScrTest_QueuedSounds(SND_COMMAND_SET_PLAYBACK_PITCH);
    ASSERT_EQ(pitches.size(), 1u);
    EXPECT_EQ(pitches[0].playback, 5);
    EXPECT_FLOAT_EQ(pitches[0].value, 1.5f);
    // An unknown priority name is an error. The accepted call after it spells the level priority
    // in capitals, so the name is matched without regard to case.
    EXPECT_EQ(ErrorOf("setreverb", {Str("snd_enveffectsprio_other"), Str("room")}),
              "priority must be 'snd_enveffectsprio_level' or 'snd_enveffectsprio_shellshock'\n");
    EXPECT_EQ(ErrorOf("setreverb", {Str("SND_ENVEFFECTSPRIO_LEVEL"), Str("room")}), "");

    // scalespeed holds x within x0..x1 and maps it onto y0..y1.
    const struct {
        float x;
        float expected;
    } cases[] = {{-5.0f, 10.0f}, {0.0f, 10.0f}, {5.0f, 15.0f}, {10.0f, 20.0f}, {50.0f, 20.0f}};
    // The arguments are x0, x1, y0, y1 and then x. For x = 5 in 0..10 the fraction is 0.5, giving
    // 10 + 0.5 * (20 - 10) = 15. An x of -5 is held at 0 and gives 10; an x of 50 is held at 10
    // and gives 20.
    for (const auto &c : cases) {
        CScrHarness::CallResult result =
            H().Call("scalespeed", {Float(0.0f), Float(10.0f), Float(10.0f), Float(20.0f), Float(c.x)});
        ASSERT_EQ(result.returned.size(), 1u);
        EXPECT_FLOAT_EQ(result.returned[0].u.floatValue, c.expected) << c.x;
        Release(result);
    }
}

// The refused calls come first, while the entity has no loop, so the ring must hold exactly the
// three commands of the accepted calls at the end.
TEST_F(CScrPlayback, LoopSoundMethodsStartAndFadeTheEntitysLoop)
{
    const int entnum = SpawnFake();
    const uint32_t entHandle = CG_MakeSoundEntHandle(0, entnum);
    StartSound();
    // No loop sound: nothing happens, even with a fade.
    EXPECT_EQ(MethodErrorOf("stoploopsound", entnum, {Float(1.0f)}), "");
    EXPECT_TRUE(CScrTest_QueuedSounds().empty());
    EXPECT_EQ(MethodErrorOf("playloopsound", entnum, {Str("amb_hum"), Float(40.0f)}),
              "playloopsound: invalid fade value 40.000000. it must be between 0 and 32 seconds.");
    // One bad coordinate is enough for a refusal. The message carries the entity number and the
    // alias, so a script author can find the entity.
    Cent(entnum).pose.origin[1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(MethodErrorOf("playloopsound", entnum, {Str("amb_hum")}),
              "playloopsound: entity " + std::to_string(entnum) + " had NaN position amb_hum");
    // The position is made finite again, otherwise the accepted call below would be refused as
    // well.
    Cent(entnum).pose.origin[1] = 0.0f;
    EXPECT_TRUE(CScrTest_QueuedSounds().empty()) << "the refused calls played nothing";

    EXPECT_EQ(MethodErrorOf("playloopsound", entnum, {Str("amb_hum"), Float(2.0f)}), "");
    EXPECT_EQ(IntOfMethod("isplayingloopsound", entnum, {}), 1);
    // With a fade the loop stays set and fades out (the alias played again with the fade
    // negated); without one it stops on its entity and is cleared.
    EXPECT_EQ(MethodErrorOf("stoploopsound", entnum, {Float(0.5f)}), "");
    // A fading loop still counts as playing because the entity keeps its loop alias; the stop
    // without a fade is what clears it.
    EXPECT_EQ(IntOfMethod("isplayingloopsound", entnum, {}), 1);
    EXPECT_EQ(MethodErrorOf("stoploopsound", entnum, {}), "");
    EXPECT_EQ(IntOfMethod("isplayingloopsound", entnum, {}), 0);
    const std::vector<CScrQueuedSound> sounds = CScrTest_QueuedSounds();
    ASSERT_EQ(sounds.size(), 3u);
    // One row for each accepted call, in call order. The 2 second fade in becomes 2000, the 0.5
    // second fade out becomes -500 on another play of the same alias, and the plain stop carries
    // no fade.
    const struct {
        uint32_t type;
        int fade;
    } expected[] = {{SND_COMMAND_PLAY, 2000}, {SND_COMMAND_PLAY, -500}, {SND_COMMAND_STOP_SOUND_ALIAS_ON_ENT, 0}};
    for (size_t i = 0; i < sounds.size(); ++i) {
        EXPECT_EQ(sounds[i].type, expected[i].type) << i;
        EXPECT_EQ(sounds[i].fade, expected[i].fade) << i;
        EXPECT_EQ(sounds[i].alias, "amb_hum") << i;
        EXPECT_EQ(sounds[i].entHandle, entHandle) << i;
    }
}

// Each refusal is followed by a look at the live effects. The id, the pair of directions and the
// forward direction must all be checked before an effect is spawned, or a rejected call would
// leave one behind.
TEST_F(CScrPlayback, EffectsAreRefusedBeforeAnythingSpawns)
{
    // Effect 4 is loaded, under no name of the game state.
    FxTestDef smoke("test/smoke");
    smoke.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 5000);
    // A reference to the table's entry, so assigning to it swaps the effect the client finds under
    // id 4. The old pointer must be put back, because the test's effect is a local that dies with
    // the test.
    FxEffectDef *&slot = CG_GetLocalClientStatics(0)->fxs[4];
    FxEffectDef *const saved = slot;
    slot = smoke.Def();
    // 0 and 196 lie just outside the usable ids, which therefore fall within 1..195; -1 covers a
    // negative number.
    for (int id : {0, 196, -1})
        EXPECT_EQ(ErrorOf("playfx", {Int(0), Int(id), Vec(0, 0, 0)}),
                  "CScr_PlayFX: invalid effect id " + std::to_string(id));
    EXPECT_TRUE(FxTest_LiveEffects().empty());
    // Forward (0 0 1) and up (0 0 3) differ in length but not in direction, so comparing the
    // vectors for equality would miss the case. No set of axes can be built from two parallel
    // vectors.
    EXPECT_EQ(ErrorOf("playfx", {Int(0), Int(4), Vec(0, 0, 0), Vec(0, 0, 1), Vec(0, 0, 3)}),
              "forward and up vectors are the same direction or exact opposite directions");
    // A zero vector has no direction to normalise, so it is refused with a text of its own rather
    // than the parallel-vector one.
    EXPECT_EQ(ErrorOf("playfx", {Int(0), Int(4), Vec(0, 0, 0), Vec(0, 0, 0)}),
              "playFx called with (0 0 0) forward direction (effect = not successfully loaded)\n");
    EXPECT_TRUE(FxTest_LiveEffects().empty());
    // Called with neither directions nor trailing values, so the checks below show the defaults:
    // no bolt entity, a lighting scale of 1 and a sample height of 64.
    const int handle = IntOf("playfx", {Int(0), Int(4), Vec(7, 8, 9)});
    const std::vector<FxLiveEffect> live = FxTest_LiveEffects();
    // The table is restored before the ASSERT, which leaves the test at once when it fails and
    // would otherwise keep the entry pointing at a dead local.
    slot = saved;
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].def, smoke.Def());
    EXPECT_EQ(live[0].origin[0], 7.0f);
    EXPECT_EQ(live[0].origin[2], 9.0f);
    EXPECT_EQ(live[0].boltEntity, -1);
    EXPECT_EQ(static_cast<FxUniqueHandle>(handle), live[0].handle) << "the handle returned names the effect";
    EXPECT_EQ(live[0].lightingSampleScale, 1.0f);
    EXPECT_EQ(live[0].lightingSampleHeight, 64);

    // The trailing values are the spawn's lighting sample, the scale kept within 0..1; the
    // seconds before them its start.
    slot = smoke.Def();
    // The start of 2.5 seconds is stored as 2500 ms. The scale 0.25 is within 0..1 and the height
    // 12 is an integer, so both are kept as given.
    IntOf("playfx", {Int(0), Int(4), Vec(1, 2, 3), Vec(1, 0, 0), Vec(0, 0, 1), Float(2.5f), Float(0.25f), Int(12)});
    // The scale 7 is held at 1, while the height is not limited: -3 reaches the effect unchanged.
    IntOf("playfx", {Int(0), Int(4), Vec(1, 2, 3), Vec(1, 0, 0), Vec(0, 0, 1), Float(2.5f), Float(7.0f), Int(-3)});
    const std::vector<FxLiveEffect> lit = FxTest_LiveEffects();
    slot = saved;
    // The first effect of this test is still alive, so the two new ones are entries 1 and 2.
    ASSERT_EQ(lit.size(), 3u);
    EXPECT_EQ(lit[1].lightingSampleScale, 0.25f);
    EXPECT_EQ(lit[1].lightingSampleHeight, 12);
    EXPECT_EQ(lit[1].msecBegin, 2500);
    EXPECT_EQ(lit[2].lightingSampleScale, 1.0f);
    EXPECT_EQ(lit[2].lightingSampleHeight, -3);

    // Names are relative to the fx folder; a leading "fx/" is refused before any lookup could
    // report the effect as missing.
    EXPECT_EQ(ErrorOf("loadfx", {Str("fx/env/smoke")}), "effect name should start after the 'fx' folder.");
    EXPECT_EQ(ErrorOf("loadfx", {Str("env/never")}),
              "loadedfx could not find effect env/never - ensure that effect is precached in the server script, "
              "and included in appropriate CSVs.\n");
    // Effect names are config strings counted from 1590, so the string at 1590 + 7 makes id 7. The
    // script asks in capitals and still finds it.
    H().Game().SetConfigString(1590 + 7, "env/smoke");
    EXPECT_EQ(IntOf("loadfx", {Str("ENV/SMOKE")}), 7);
    // Slot 0 of the rumbles is a rumble for precacherumble but not for playing.
    H().Game().SetConfigString(1010, "damage_heavy");
    // The string at 1010 is rumble number 0, and precacherumble returns that number. The play call
    // treats 0 as not found, so the same name is unknown to it.
    EXPECT_EQ(IntOf("precacherumble", {Str("damage_heavy")}), 0);
    EXPECT_EQ(ErrorOf("playrumbleonposition", {Int(0), Str("damage_heavy"), Vec(0, 0, 0)}),
              "unknown rumble name 'damage_heavy'");
}

// The entity update carries a move and a rotation through their accelerate, linear and
// decelerate stages; the notify (and the flag it clears) comes only when the last one ends, where
// the mover stops at its final point.
TEST_F(CScrPlayback, MoversRunEveryStageBeforeTheirDoneNotify)
{
    // The same entity serves all cases, so every pass of the loop resets its pose, its
    // trajectories and its flags first.
    const int entnum = SpawnFake();
    centity_t &cent = Cent(entnum);
    CgameGlobals &cg = H().Globals();
    // axis is the component the case drives and final its value at rest. lastStage is the
    // trajectory type the mover must pass through just before it stops, which shows that no stage
    // was skipped.
    const struct {
        const char *method;
        std::vector<VariableValue> args;
        int axis;
        float final;
        int lastStage;
    } cases[] = {
        // 300 units in 3 s: 75 while accelerating, 150 at 150 units/s, 75 while decelerating.
        {"moveto", {Vec(300, 0, 0), Float(3.0f), Float(1.0f), Float(1.0f)}, 0, 300.0f, TR_DECELERATE},
        {"rotateyaw", {Float(90.0f), Float(2.0f), Float(0.5f), Float(0.5f)}, 1, 90.0f, TR_DECELERATE},
        // Without a linear stage the acceleration runs into the deceleration.
        {"movey", {Float(100.0f), Float(2.0f), Float(1.0f), Float(1.0f)}, 1, 100.0f, TR_DECELERATE},
        // 90 degrees/s after a 1 s ramp: 45 + 90 degrees, no deceleration.
        {"rotatevelocity", {Vec(0, 90, 0), Float(2.0f), Float(1.0f)}, 1, 135.0f, TR_LINEAR_STOP},
    };
    for (const auto &c : cases) {
        // The first letter of the method's name tells turns from moves. It selects the flag, the
        // pose vector and the trajectory, which all have to belong to the same kind of motion.
        const bool rotate = c.method[0] == 'r';
        const uint32_t flag = rotate ? 0x80000000u : 0x40000000u;
        float *value = rotate ? cent.pose.angles : cent.pose.origin;
        const trajectory_t &tr = rotate ? cent.nextState.lerp.apos : cent.nextState.lerp.pos;
        cg.time = 5000;
        // Starting from zero lets the final values in the table be read as both distances and end
        // points.
        Vec3Set(cent.pose.origin, 0.0f, 0.0f, 0.0f);
        Vec3Set(cent.pose.angles, 0.0f, 0.0f, 0.0f);
        cent.nextState.lerp.pos.trType = cent.nextState.lerp.apos.trType = TR_STATIONARY;
        // The mask is both motion flags together, 0x80000000 for a rotation and 0x40000000 for a
        // move, so a case cannot see the flag of the one before.
        cent.flags &= ~0xC0000000u;
        ASSERT_EQ(MethodErrorOf(c.method, entnum, c.args), "") << c.method;
        bool sawLast = false;
        int endedAt = 0;
        // Time advances in 50 ms frames until the flag is cleared. The limit of 9000 leaves 4
        // seconds, more than the longest case of 3 seconds. A mover that never ends leaves endedAt
        // at 0 and fails the duration check below.
        for (cg.time = 5050; cg.time <= 9000 && !endedAt; cg.time += 50) {
            CG_InterpolateEntityPosition(&cg, &cent, 0);
            // The last stage counts only when it starts after the call at 5000; a trajectory put
            // straight into that type by the call would not. For rotatevelocity the linear part
            // follows the 1 second ramp and so begins around 6000.
            sawLast |= tr.trType == c.lastStage && tr.trTime > 5000;
            if (!(cent.flags & flag))
                endedAt = cg.time;
        }
        EXPECT_TRUE(sawLast) << c.method;
        // The end is noticed on a frame, so it may come later than the requested time but never
        // earlier: moveto must run at least 3000 ms.
        EXPECT_GE(endedAt - 5000, static_cast<int>(c.args[1].u.floatValue * 1000.0f)) << c.method;
        // The trajectory must be stationary at the end, or the entity would go on being moved
        // after its done notify.
        EXPECT_EQ(tr.trType, TR_STATIONARY) << c.method;
        EXPECT_NEAR(value[c.axis], c.final, 0.01f) << c.method;
    }
}

// The projection uses the refdef of the local client, so the test writes a simple view into it and
// puts the old one back when it is done.
TEST_F(CScrPlayback, ScreenPointsProjectIntoTheView)
{
    cg_refdef_t &view = H().Globals().refdef;
    const cg_refdef_t saved = view;
    // A zeroed refdef has no size and no field of view, which the builtin has to report as having
    // no view instead of dividing by them.
    view = cg_refdef_t{};
    EXPECT_EQ(ErrorOf("project2dto3d", {Int(0), Float(320.0f), Float(240.0f), Float(100.0f)}),
              "project2dto3d: the local client has no view");
    // A view from the origin along x, 90 degrees each way, over a 640 x 480 viewport.
    view.tanHalfFovX = view.tanHalfFovY = 1.0f;
    view.width = 640;
    view.height = 480;
    // The identity axes make forward +x, left +y and up +z, so expected points can be worked out
    // by hand.
    view.viewaxis[0][0] = view.viewaxis[1][1] = view.viewaxis[2][2] = 1.0f;
    const struct {
        float x, y, depth;
        float expected[3];
    } cases[] = {
        {320.0f, 240.0f, 100.0f, {100.0f, 0.0f, 0.0f}},
        {640.0f, 0.0f, 100.0f, {100.0f, -100.0f, 100.0f}}, // top right: right is -left
        {0.0f, 480.0f, 0.5f, {0.5f, 0.5f, -0.5f}},        // nearer than the renderer's near plane
    };
    // For (640, 0) the point is one half-width right and one half-height up: (640 - 320) / 320 =
    // 1, and with a tangent of 1 at depth 100 that is 100 units each way. Depth is measured along
    // the forward axis, not along the ray, so x stays 100 in the corner too.
    for (const auto &c : cases) {
        CScrHarness::CallResult point = H().Call("project2dto3d", {Int(0), Float(c.x), Float(c.y), Float(c.depth)});
        ASSERT_EQ(point.returned.size(), 1u) << point.error;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(point.returned[0].u.vectorValue[i], c.expected[i], 1e-3f) << c.x << " " << c.y << " " << i;
        Release(point);
    }
    // Zero is already refused; the smallest depth used above, 0.5, is accepted.
    EXPECT_EQ(ErrorOf("project2dto3d", {Int(0), Float(320.0f), Float(240.0f), Float(0.0f)}), "depth must be positive");
    view = saved;
}

// Looks at the trajectory and the mover record right after the call, with no entity update in
// between, so what is seen is the first stage alone.
TEST_F(CScrPlayback, MoversSetUpTheirFirstStage)
{
    const int entnum = SpawnFake();
    centity_t &cent = Cent(entnum);
    H().Globals().time = 5000;
    // The move takes 2 seconds with a ramp of 1 second at each end, so the first stage is the
    // acceleration, lasting 1000 ms from the current time of 5000.
    EXPECT_EQ(MethodErrorOf("moveto", entnum, {Vec(100, 0, 0), Float(2.0f), Float(1.0f), Float(1.0f)}), "");
    EXPECT_EQ(cent.nextState.lerp.pos.trType, TR_ACCELERATE);
    EXPECT_EQ(cent.nextState.lerp.pos.trDuration, 1000);
    EXPECT_EQ(cent.nextState.lerp.pos.trTime, 5000);
    // A ramp covers half of what full speed would, so 100 units = v * (0.5 + 0 + 0.5) and v is
    // 100. The linear part is 2 - 1 - 1 = 0 seconds.
    const CScrMover &mover = CScr_GetMover(0, entnum);
    EXPECT_FLOAT_EQ(mover.moves.speed, 100.0f); // the distance over 2 s with a 1 s ramp each way
    EXPECT_FLOAT_EQ(mover.moves.linearTime, 0.0f);
    EXPECT_FLOAT_EQ(mover.moves.final[0], 100.0f);
    EXPECT_NE(cent.flags & 0x40000000u, 0u);

    // From a yaw of 350 to 10 the short way is +20 degrees, not -340. The final angle is therefore
    // kept as 370, unwrapped, so that the turn does not run backwards.
    cent.pose.angles[1] = 350.0f;
    // With no ramp times given, the rotation starts directly in its linear stage.
    EXPECT_EQ(MethodErrorOf("rotateto", entnum, {Vec(0, 10, 0), Float(1.0f)}), "");
    EXPECT_EQ(cent.nextState.lerp.apos.trType, TR_LINEAR_STOP);
    EXPECT_FLOAT_EQ(cent.nextState.lerp.apos.trDelta[1], 20.0f); // +20 degrees over 1 s
    EXPECT_FLOAT_EQ(CScr_GetMover(0, entnum).rotations.final[1], 370.0f);

    EXPECT_EQ(MethodErrorOf("rotateyaw", entnum, {Float(90.0f), Float(0.0f)}), "total time must be positive");
    // The ramps must fit into the total: 0.6 + 0.6 = 1.2 is more than 1 second and is refused,
    // while 0.5 + 0.5 below fills it exactly and is accepted.
    EXPECT_EQ(MethodErrorOf("movez", entnum, {Float(5.0f), Float(1.0f), Float(0.6f), Float(0.6f)}),
              "accel time plus decel time is greater than total time");
    EXPECT_EQ(MethodErrorOf("movez", entnum, {Float(5.0f), Float(1.0f), Float(0.5f), Float(0.5f)}), "");
    EXPECT_EQ(MethodErrorOf("movex", entnum, {Float(5.0f), Float(1.0f), Float(-1.0f)}),
              "accel time must be nonnegative");
    EXPECT_EQ(MethodErrorOf("movegravity", entnum, {Vec(0, 0, 100), Float(2.0f)}), "");
    // A gravity move has a trajectory type of its own and no accelerate or decelerate stages. The
    // 2 seconds passed in are not its trDuration, which reads 20000.
    EXPECT_EQ(cent.nextState.lerp.pos.trType, TR_GRAVITY);
    EXPECT_EQ(cent.nextState.lerp.pos.trDuration, 20000);

    // A trajectory whose numbers are not finite is not evaluated: the move starts where the
    // entity is (found by the fuzz target, it reached the trajectory's assertion).
    // A trajectory of a type, numbers or duration the evaluator cannot take is not evaluated
    // either, by any mover.
    const struct {
        int type;
        int duration;
        float delta;
        const char *method;
    } unusable[] = {
        {TR_ACCELERATE, 0, 1.0f, "moveto"},
        {NUM_TRTYPES + 3, 1000, 1.0f, "moveto"},
        {TR_LINEAR_STOP, 1000, std::numeric_limits<float>::infinity(), "movegravity"},
        {TR_DECELERATE, 0, 1.0f, "movegravity"},
    };
    // Each case spoils the trajectory and sets the pose to 7. A trBase of 7 afterwards proves that
    // the start came from the pose and not from evaluating the spoiled trajectory.
    for (const auto &c : unusable) {
        cent.nextState.lerp.pos.trType = static_cast<uint8_t>(c.type);
        cent.nextState.lerp.pos.trDuration = c.duration;
        cent.nextState.lerp.pos.trDelta[0] = c.delta;
        cent.pose.origin[0] = 7.0f;
        // The two methods take different arguments: movegravity a velocity and a time, moveto a
        // point, a time and its ramps.
        const bool gravity = !strcmp(c.method, "movegravity");
        EXPECT_EQ(MethodErrorOf(c.method, entnum,
                                gravity ? std::vector<VariableValue>{Vec(0, 0, 0), Float(1.0f)}
                                        : std::vector<VariableValue>{Vec(100, 0, 0), Float(2.0f), Float(1.0f), Float(1.0f)}),
                  "")
            << c.method << " " << c.type;
        EXPECT_FLOAT_EQ(cent.nextState.lerp.pos.trBase[0], 7.0f) << c.method << " " << c.type;
    }

    // A move too large for a float is refused before the entity is marked as moving.
    cent.flags &= ~0x40000000u;
    cent.nextState.lerp.pos.trType = TR_STATIONARY;
    // The speed would be 3e38 / (0.001 - 0.00025), about 4e41, beyond the float maximum of about
    // 3.4e38. The distance alone still fits, so the speed has to be checked as well.
    EXPECT_EQ(MethodErrorOf("moveto", entnum, {Vec(3.0e38f, 0, 0), Float(0.001f), Float(0.0005f)}),
              "the move is too large");
    EXPECT_EQ(cent.flags & 0x40000000u, 0u);
    // The refusal leaves the trajectory untouched as well; an entity with a changed trajectory but
    // no flag would move without ever reporting that it is done.
    EXPECT_EQ(cent.nextState.lerp.pos.trType, TR_STATIONARY);
}

// Works on a client-only entity whose type is changed by hand. It has no physics vehicle, so these
// are the answers the methods give from the entity state alone.
TEST_F(CScrPlayback, VehicleMethodsCheckTheirTargets)
{
    const int entnum = SpawnFake();
    EXPECT_EQ(MethodErrorOf("getwheelsurface", entnum, {Str("front_left")}), "GetWheelSurface not called on a vehicle.");
    // This type is what the vehicle check looks at: the same call now gets as far as the wheel
    // name.
    Cent(entnum).nextState.eType = ET_VEHICLE;
    EXPECT_EQ(MethodErrorOf("getwheelsurface", entnum, {Str("front_middle")}),
              "Bad wheel name. Valid wheel names are: [front_left, front_right, back_left, back_right, "
              "middle_left, middle_right]\n");
    // A valid wheel that touches nothing gives the string "none", not an error or an undefined
    // value.
    CScrHarness::CallResult surface = H().CallMethod("getwheelsurface", Self(entnum), {Str("back_right")});
    ASSERT_EQ(surface.returned.size(), 1u);
    EXPECT_STREQ(SL_ConvertToString(surface.returned[0].u.stringValue), "none");
    Release(surface);

    // Without a physics vehicle the brake reads the state's throttle.
    Cent(entnum).nextState.lerp.u.vehicle.throttle = 16384;
    CScrHarness::CallResult throttle = H().CallMethod("getthrottle", Self(entnum), {});
    CScrHarness::CallResult brake = H().CallMethod("getbrake", Self(entnum), {});
    ASSERT_EQ(throttle.returned.size(), 1u);
    ASSERT_EQ(brake.returned.size(), 1u);
    EXPECT_FLOAT_EQ(brake.returned[0].u.floatValue, throttle.returned[0].u.floatValue);
    Release(throttle);
    Release(brake);

    // The local client rides in no vehicle, so there is no driver to return. The method then
    // succeeds with no return value at all, which scripts see differently from an error.
    H().Globals().clientinfo[H().Globals().clientNum].attachedVehEntNum = ENTITYNUM_NONE;
    CScrHarness::CallResult driver = H().CallMethod("getlocalclientdriver", Self(entnum), {});
    EXPECT_EQ(driver.error, "");
    EXPECT_TRUE(driver.returned.empty());
    Release(driver);
    // -1 and 4 are the neighbours of the accepted range; 3 is still accepted below.
    for (int gunner : {-1, 4})
        EXPECT_EQ(MethodErrorOf("getlocalgunnerangles", entnum, {Int(gunner)}),
                  "Invalid gunner index specified in GetLocalGunnerAngles");
    EXPECT_EQ(MethodErrorOf("getlocalgunnerangles", entnum, {Int(3)}), "");
}

// The wheel methods read what moves the wheels: the physics vehicle's wheel states and peel-out,
// and the contact bits of the client's vehicle record.
TEST_F(CScrPlayback, WheelMethodsReportThePhysicsVehiclesWheels)
{
    const int entnum = SpawnFake();
    centity_t &cent = Cent(entnum);
    cent.nextState.eType = ET_VEHICLE;
    // With neither a physics vehicle nor a vehicle record on the entity, the wheel methods must
    // answer 0 instead of following a null pointer.
    for (const char *method : {"iswheelsliding", "iswheelcolliding"})
        EXPECT_EQ(IntOfMethod(method, entnum, {Str("front_left")}), 0) << method << " without a record";
    EXPECT_EQ(IntOfMethod("ispeelingout", entnum, {}), 0);

    // The peel-out speed of 100 is the limit that the forward speeds 20 and 150 further down are
    // chosen around.
    VehiclePhysDef params{};
    params.peelOutMaxSpeed = 100.0f;
    NitrousVehicle physics{};
    physics.m_params = &params;
    // Entries 1 and 2 are front_right and back_left. A skidding wheel counts as sliding, a wheel
    // in the air does not, which is why back_left is expected to be 0.
    physics.m_wheel_sound[1].state = NVEH_WHEEL_SKIDDING;
    physics.m_wheel_sound[2].state = NVEH_WHEEL_IN_AIR;
    ClientVehicle record{};
    // Contact is a flag for each wheel, in the order of the wheel names: entry 0 is front_left and
    // entry 5 is middle_right. It is independent of the sliding state, which comes from the
    // physics vehicle.
    record.wheels.contactFlags[0] = 1;
    record.wheels.contactFlags[5] = 1;
    // Both pointers refer to locals of this test; the entity does not get a copy.
    cent.nitrousVeh = &physics;
    cent.vehicle = &record;
    const struct {
        const char *wheel;
        int sliding, colliding;
    } cases[] = {{"front_left", 0, 1}, {"front_right", 1, 0},  {"back_left", 0, 0},
                 {"back_right", 0, 0}, {"middle_left", 0, 0}, {"middle_right", 0, 1}};
    for (const auto &c : cases) {
        EXPECT_EQ(IntOfMethod("iswheelsliding", entnum, {Str(c.wheel)}), c.sliding) << c.wheel;
        EXPECT_EQ(IntOfMethod("iswheelcolliding", entnum, {Str(c.wheel)}), c.colliding) << c.wheel;
    }
    EXPECT_EQ(IntOfMethod("ispeelingout", entnum, {}), 0) << "no throttle";
    // Peeling out needs throttle and a speed below the limit: with full throttle, 20 is under 100
    // and gives 1, while 150 is over it and gives 0.
    physics.m_throttle = 1.0f;
    physics.m_forward_vel = 20.0f;
    EXPECT_EQ(IntOfMethod("ispeelingout", entnum, {}), 1) << "full throttle below the peel-out speed";
    physics.m_forward_vel = 150.0f;
    EXPECT_EQ(IntOfMethod("ispeelingout", entnum, {}), 0);
    // The entity outlives these locals, so its pointers are cleared before the harness is torn
    // down and could follow them.
    cent.nitrousVeh = nullptr;
    cent.vehicle = nullptr;
}

namespace {

// The world's primary lights while a test lives: light 1 is a spot of 90 degrees, radius 200.
class WorldLights {
public:
    // The copy of the whole world is taken in the initialiser, before the body redirects the
    // global to this object's lights.
    WorldLights() : m_saved(comWorld)
    {
        m_lights[1].exponent = 4;
        // The colour (2, 1, 0) is brighter than 1 on purpose: a script light has to split it into
        // an intensity and a colour that fits into bytes.
        m_lights[1].vecC[0] = 2.0f;
        m_lights[1].vecC[1] = 1.0f;
        m_lights[1].vecA[2] = -1.0f;
        m_lights[1].radius = 200.0f;
        // Cones are stored as cosines of half angles, so the outer cone of 90 degrees is cos(45)
        // and the inner one of 40 degrees is cos(20).
        m_lights[1].coneCosOuter = std::cos(45.0f * 3.14159265f / 180.0f);
        m_lights[1].coneCosInner = std::cos(20.0f * 3.14159265f / 180.0f);
        comWorld.isInUse = 1;
        // The count includes light 0, which is left zeroed; the tests use light 1.
        comWorld.primaryLightCount = 2;
        comWorld.primaryLights = m_lights;
    }
    // Puts back the saved world, so the global does not keep pointing at the lights of a dead
    // object.
    ~WorldLights() { comWorld = m_saved; }
    // Copying is forbidden because the global points into this object's own array, and a second
    // destructor would restore the world a second time.
    WorldLights(const WorldLights &) = delete;
    WorldLights &operator=(const WorldLights &) = delete;

private:
    ComWorld m_saved;
    ComPrimaryLight m_lights[2] = {};
};

} // namespace

// Limits of two kinds are checked: fixed ranges, and the radius and cone of the map's own light. A
// script may shrink a light below what the map was compiled with but not enlarge it.
TEST_F(CScrPlayback, ScriptLightsRefuseValuesTheMapCannotHold)
{
    WorldLights world;
    const int entnum = SpawnFake();
    // The entity is valid but not yet a light. The light methods need makelight to have filled in
    // the light state first.
    EXPECT_EQ(MethodErrorOf("setlightradius", entnum, {Float(10.0f)}),
              "Function can only be called on a 'light' entity");
    ASSERT_EQ(MethodErrorOf("makelight", entnum, {Int(1)}), "");
    // A reference into the entity's state, so the checks below see each later change without
    // fetching it again.
    const CScrLightState &state = CScr_LightState(Cent(entnum).nextState.lerp);
    // The largest component, 2, becomes the intensity and the rest is divided by it: 2/2 gives
    // 255, and 1/2 gives 127.5, stored as 128. The fourth colour byte carries the exponent, 4.
    EXPECT_FLOAT_EQ(state.intensity, 2.0f);
    EXPECT_EQ(state.color[0], 255);
    EXPECT_EQ(state.color[1], 128);
    EXPECT_EQ(state.color[3], 4);

    EXPECT_EQ(MethodErrorOf("setlightradius", entnum, {Float(250.0f)}),
              "radius must be less than the bsp radius (200)");
    EXPECT_FLOAT_EQ(state.radius, 200.0f); // nothing changed
    EXPECT_EQ(MethodErrorOf("setlightradius", entnum, {Float(150.0f)}), "");
    EXPECT_FLOAT_EQ(state.radius, 150.0f);

    // 136 degrees is wider than any compiled cone; 137 is outside the range.
    const float outerBefore = state.cosHalfFovOuter;
    // 136 passes the range check but is wider than the 90 degrees of the map light, so the second
    // limit refuses it. The two limits have different messages.
    EXPECT_EQ(MethodErrorOf("setlightfovrange", entnum, {Float(136.0f)}),
              "outer fov cannot be larger than the fov when the map was compiled");
    EXPECT_FLOAT_EQ(state.cosHalfFovOuter, outerBefore);
    EXPECT_EQ(MethodErrorOf("setlightfovrange", entnum, {Float(137.0f)}), "outer fov must be in the range of 1 to 136");
    EXPECT_EQ(MethodErrorOf("setlightfovrange", entnum, {Float(0.5f)}), "outer fov must be in the range of 1 to 136");
    // The state holds the cosine of half the angle, here cos(30), and the getter turns it back
    // into 60 degrees; the comparison allows for the rounding on the way.
    EXPECT_EQ(MethodErrorOf("setlightfovrange", entnum, {Float(60.0f)}), "");
    CScrHarness::CallResult outer = H().CallMethod("getlightfovouter", Self(entnum), {});
    ASSERT_EQ(outer.returned.size(), 1u);
    EXPECT_NEAR(outer.returned[0].u.floatValue, 60.0f, 1e-3f);
    Release(outer);

    EXPECT_EQ(MethodErrorOf("setlightexponent", entnum, {Int(101)}), "exponent must be in the range from 0 to 100");
    EXPECT_EQ(MethodErrorOf("setlightexponent", entnum, {Int(9)}), "");
    // The colour and the exponent share one four-byte field, so setting the colour must leave the
    // fourth byte alone.
    EXPECT_EQ(MethodErrorOf("setlightcolor", entnum, {Vec(0, 1, 0)}), "");
    EXPECT_EQ(state.color[3], 9); // the exponent stays
    EXPECT_EQ(state.color[1], 255);
}

namespace {

// A level whose _fx script counts the exploder callbacks in level fields.
CScrHarness::Options ExploderLevel()
{
    // Builds two scripts: _fx with the two exploder callbacks, and the level script that includes
    // it. C++ code cannot see a script call directly, so each callback leaves its id and a running
    // count in level fields for the tests to read.
    CScrHarness::Options options;
    GscObjWriter fx("clientscripts/mp/_fx.csc");
    for (const char *name : {"playLightLoopExploder", "stopLightLoopExploder"}) {
        GscFunction f(fx, name, {"id"});
        // The first letter tells the two names apart, so the fields are played_id and played_count
        // for one callback and stopped_id and stopped_count for the other.
        const std::string prefix = name[0] == 'p' ? "played" : "stopped";
        f.SetLevel(prefix + "_id", f.Local("id"));
        // Adds 1 to the level field on each call. The sum needs a number to start from, which main
        // provides by setting both counts to 0.
        f.SetLevel(prefix + "_count", f.Binary(OP_Add, f.LevelField(prefix + "_count"), f.Int(1)));
        f.End();
    }
    options.scripts.push_back({"clientscripts/mp/_fx.csc", fx.Build()});
    GscObjWriter level(kLevelScript);
    level.Include("clientscripts/mp/_fx");
    {
        GscFunction f(level, "main");
        f.SetLevel("played_count", f.Int(0));
        f.SetLevel("stopped_count", f.Int(0));
        f.End();
    }
    options.scripts.push_back({kLevelScript, level.Build()});
    return options;
}

class CScrMixers : public CScrPlayback {
protected:
    // Replaces the default level, so that a mixer that starts or stops an exploder finds the
    // callbacks it calls.
    CScrHarness::Options HarnessOptions() override { return ExploderLevel(); }
    // A mixer light over light 1 of the world; its entity number.
    int MixerLight()
    {
        // The test must have called allocatemixerlights before this, as makemixerlight takes a
        // mixer from that allocation. The order here matters as well: the entity is made a light
        // before it is made a mixer light. "lights_on" is the level notify that later starts this
        // mixer's ramp.
        const int entnum = SpawnFake();
        EXPECT_EQ(MethodErrorOf("makelight", entnum, {Int(1)}), "");
        EXPECT_EQ(MethodErrorOf("makemixerlight", entnum, {Str("lights_on")}), "");
        return entnum;
    }
    // Built with the fixture, before SetUp, and destroyed after TearDown, so the map lights are
    // there for as long as the mixer lights exist.
    WorldLights m_world;
};

} // namespace

// No ramp time is set here, so the change from one side to the other has no duration and must be
// finished within a single update.
TEST_F(CScrMixers, AZeroRampFlipsTheSideInOneFrame)
{
    EXPECT_EQ(ErrorOf("allocatemixerlights", {Int(1)}), "");
    const int entnum = MixerLight();
    // The light's state names its mixer by index. With a single mixer allocated this is the one
    // that the other tests fetch as number 1.
    CScrMixer *mixer = CScr_GetMixer(CScr_LightState(Cent(entnum).nextState.lerp).mixerIndex);
    ASSERT_TRUE(mixer);
    // The sides can be given as 0 and 1, or as "left" and "right" as in the calls further down.
    for (int side : {0, 1})
        EXPECT_EQ(MethodErrorOf("setmixerlightintensity", entnum, {Int(side), Float(1.0f)}), "");
    EXPECT_EQ(MethodErrorOf("activatemixer", entnum, {}), "");
    CScr_UpdateLightMixers(0);
    // After one update the mixer is on its other side and the ramp is already over, so nothing is
    // left running for the next frame.
    EXPECT_EQ(mixer->side, 1);
    EXPECT_EQ(mixer->rampRunning, 0);

    // One mixer was allocated: a second is refused.
    const int second = SpawnFake();
    ASSERT_EQ(MethodErrorOf("makelight", second, {Int(1)}), "");
    EXPECT_EQ(MethodErrorOf("makemixerlight", second, {Str("other")}), "makemixerlight: all 1 mixer lights are in use");

    EXPECT_EQ(MethodErrorOf("setmixerlightparam", entnum, {Int(0), Int(17), Float(1.0f)}),
              "Please ensure light logic param number specified is in range 0 - 16\n");
    EXPECT_EQ(MethodErrorOf("setmixerparam", entnum, {Int(5), Float(1.0f)}),
              "Please ensure light logic param number specified is in range 0 - 4\n");
    // Parameter 16 is the last valid number, so this call gets past the range check and is refused
    // for its vector value instead.
    EXPECT_EQ(MethodErrorOf("setmixerlightparam", entnum, {Int(0), Int(16), Vec(1, 1, 1)}),
              "Light logic parameter specified is of an invalid type.");
    EXPECT_EQ(MethodErrorOf("setmixerlightbehavior", entnum, {Str("left"), Str("disco")}),
              "Light behavior 'disco' unknown.");
    EXPECT_EQ(MethodErrorOf("setmixerlightbehavior", entnum, {Str("left"), Str("fire_flicker")}), "");
}

// Covers how a mixer drives what hangs on its light: the spin, the light handed to the renderer,
// the lamp model and the spin model.
TEST_F(CScrMixers, SpinsAndLampModelsStayInRange)
{
    EXPECT_EQ(ErrorOf("allocatemixerlights", {Int(1)}), "");
    const int entnum = MixerLight();
    const int lamp = SpawnFake();
    // A spin period shorter than a millisecond turns once a millisecond.
    EXPECT_EQ(MethodErrorOf("setmixerlightrotatetime", entnum, {Float(1.0e-30f)}), "");
    H().Globals().time = 2000;
    CScr_UpdateLightMixers(0);
    const trajectory_t &spin = Cent(entnum).nextState.lerp.apos;
    // 1.0e-30 seconds would round to a duration of 0 ms, so it is raised to 1 ms. The rate in
    // degrees per second follows from that: 360 / 0.001 = 360000.
    EXPECT_EQ(spin.trDuration, 1);
    EXPECT_FLOAT_EQ(spin.trDelta[1], 360000.0f);

    // A turn every 4 s of a light aimed along the level: a second in, the renderer's light points
    // a quarter turn on.
    EXPECT_EQ(MethodErrorOf("setmixerlightrotatetime", entnum, {Float(4.0f)}), "");
    Vec3Set(Cent(entnum).pose.angles, 10.0f, 30.0f, 0.0f);
    // Far more than 1 ms has passed, so the short turn is over and this update starts a new one
    // with the 4 second period.
    H().Globals().time = 2010;
    CScr_UpdateLightMixers(0);
    vec3_t turned;
    // The expected direction is built from where the turn really started. After 1000 of 4000 ms it
    // has turned 360 * 1000 / 4000 = 90 degrees.
    Vec3Copy(spin.trBase, turned);
    turned[1] += 90.0f;
    H().Globals().time = 3010;
    CScr_UpdateLightMixers(0);
    vec3_t forward;
    AnglesToVectors(turned, forward, nullptr, nullptr);
    // This is the light as the renderer gets it. Its dir points back towards the source, hence the
    // negated forward vector in the comparison.
    const CgDynamicPrimaryLight *rendered = CG_GetDynamicPrimaryLight(0, 1);
    ASSERT_TRUE(rendered);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(rendered->dir[k], -forward[k], 1e-3f) << k;

    // A name with a star must be a whole number in range: 512 is too large, -1 is negative and 2x
    // has a trailing character. An empty name is accepted and means no model. Other names must be
    // precached.
    const struct {
        const char *model;
        const char *error;
    } models[] = {
        {"*3", ""},
        {"", ""},
        {"*512", "model '*512' is not a brush model number"},
        {"*-1", "model '*-1' is not a brush model number"},
        {"*2x", "model '*2x' is not a brush model number"},
        {"lamp_on", "Light model 'lamp_on' not precached\n"},
    };
    for (const auto &c : models)
        EXPECT_EQ(MethodErrorOf("setmixerlightmodels", entnum, {Ent(lamp), Str(c.model), Str("")}), c.error) << c.model;
    // The light is lit (the map light's intensity, 2): the lamp shows its "on" model.
    EXPECT_EQ(MethodErrorOf("setmixerlightmodels", entnum, {Ent(lamp), Str("*3"), Str("*4")}), "");
    EXPECT_EQ(Cent(lamp).nextState.index, 3);

    // Spin models with none for the dark side: lit, the "on" model shows; dark, nothing does.
    EXPECT_EQ(MethodErrorOf("setmixerspinmodels", entnum, {Ent(lamp), Str("*5"), Str("")}), "");
    const CScrMixer *mixer = CScr_GetMixer(1);
    ASSERT_TRUE(mixer);
    for (int frame = 0; frame < 2; ++frame)
        CScr_UpdateLightMixers(0);
    ASSERT_NE(mixer->spinEnt, 0);
    EXPECT_EQ(Cent(mixer->spinEnt).nextState.index, 5);
    // The entity pass told the scripts of it; the swap frees it without the shutdown callback.
    const int spun = mixer->spinEnt;
    Cent(spun).flags |= CENT_FLAG_SPAWN_NOTIFIED;
    // Directs the entity shutdown callback to a script function that counts its calls, so a count
    // still at 0 at the end proves that the callback did not run.
    CScrCallbackOverride shutdown(CG_SCRIPT_ENTITY_SHUTDOWN, "clientscripts/mp/_fx", "stopLightLoopExploder");
    // The intensity is written directly, which makes the light dark without running a ramp or a
    // behaviour.
    CScr_LightState(Cent(entnum).nextState.lerp).intensity = 0.0f;
    for (int frame = 0; frame < 2; ++frame)
        CScr_UpdateLightMixers(0);
    EXPECT_EQ(mixer->spinEnt, 0);
    // The entity is only marked for freeing by the swap; this pass does the freeing, so the check
    // has to come after it.
    CScr_FreePendingFakeEnts(0);
    EXPECT_FALSE(CG_FakeEntInUse(0, spun - CG_MAX_SNAPSHOT_ENTITIES));
    EXPECT_EQ(H().LevelInt("stopped_count"), 0);
}

// A spin turn is a script rotation of the light: the entity update ends each turn with its
// "rotatedone".
TEST_F(CScrMixers, ASpinTurnIsARotationTheEntityUpdateEnds)
{
    EXPECT_EQ(ErrorOf("allocatemixerlights", {Int(1)}), "");
    const int entnum = MixerLight();
    centity_t &light = Cent(entnum);
    // The yaw starts at 30, so one full turn ends at 30 + 360 = 390. The angle is kept unwrapped,
    // as 30 would mean no turn at all.
    Vec3Set(light.pose.angles, 10.0f, 30.0f, 0.0f);
    EXPECT_EQ(MethodErrorOf("setmixerlightrotatetime", entnum, {Float(2.0f)}), "");
    CgameGlobals &cg = H().Globals();
    cg.time = 1000;
    CScr_UpdateLightMixers(0);
    EXPECT_TRUE(light.flags & 0x80000000u) << "a rotation is under way";
    const CScrMoverStages &stages = CScr_GetMover(0, entnum).rotations;
    EXPECT_FLOAT_EQ(stages.final[1], 390.0f);
    EXPECT_FLOAT_EQ(stages.linearTime, 2.0f);
    EXPECT_EQ(light.nextState.lerp.apos.trDuration, 2000);

    // The turn began at 1000 and lasts 2000 ms, so 3001 is the first millisecond after its end.
    cg.time = 3001;
    CG_UpdateFakeEntityAngles(&cg, &light, 0);
    EXPECT_FALSE(light.flags & 0x80000000u) << "the turn ended";
    EXPECT_EQ(light.nextState.lerp.apos.trType, TR_STATIONARY);
    EXPECT_FLOAT_EQ(light.pose.angles[1], 390.0f);
}

// A lamp or spin model that is not precached ends the scripts, as a missing asset of theirs does.
TEST_F(CScrMixers, ModelsNotPrecachedAreTerminal)
{
    EXPECT_EQ(ErrorOf("allocatemixerlights", {Int(1)}), "");
    const int entnum = MixerLight();
    const int lamp = SpawnFake();
    const struct {
        const char *method;
        const char *error;
    } cases[] = {
        {"setmixerlightmodels", "Light model 'lamp_on' not precached\n"},
        {"setmixerspinmodels", "Spin model 'lamp_on' not precached\n"},
    };
    for (const auto &c : cases) {
        // Called through the harness directly, because the test needs the dropped flag besides the
        // error text.
        CScrHarness::CallResult r = H().CallMethod(c.method, Self(entnum), {Ent(lamp), Str("lamp_on"), Str("")});
        EXPECT_EQ(r.error, c.error) << c.method;
        EXPECT_TRUE(r.dropped) << c.method;
        Release(r);
    }
}

// The light fades from 1 to 0 and crosses the exploder threshold once on the way. Later frames
// stay below it and must not call the stop callback again.
TEST_F(CScrMixers, ARampThroughThresholdStopsTheExploderOnceWithThePositiveId)
{
    EXPECT_EQ(ErrorOf("allocatemixerlights", {Int(2)}), "");
    const int entnum = MixerLight();
    EXPECT_EQ(MethodErrorOf("setmixerlightintensity", entnum, {Str("left"), Float(1.0f)}), "");
    EXPECT_EQ(MethodErrorOf("setmixerlightintensity", entnum, {Str("right"), Float(0.0f)}), "");
    // A negative id is stored by the script but the callback receives its absolute value, 7.
    EXPECT_EQ(MethodErrorOf("setmixerexploderid", entnum, {Int(-7)}), "");
    EXPECT_EQ(MethodErrorOf("setmixerl2rrampspeed", entnum, {Float(1.0f)}), "");
    CScrMixer *mixer = CScr_GetMixer(1);
    ASSERT_TRUE(mixer);
    // Set by hand, since no earlier update has started the exploder; the mixer stops an exploder
    // only if it believes that it is running.
    mixer->exploderFlags = 1; // lit: its exploder runs

    CgameGlobals &cg = H().Globals();
    cg.time = 1000;
    // The level notify of the mixer's name starts its ramp.
    Scr_NotifyLevelStringClient(0, "lights_on");
    ASSERT_EQ(mixer->rampRunning, 1);
    // Eleven frames from 1000 to 2000, the first at the moment the ramp starts and the last when
    // its one second is over.
    for (int frame = 0; frame <= 10; ++frame) {
        cg.time = 1000 + frame * 100;
        CScr_UpdateLightMixers(0);
        // The callbacks are script threads, so they are run each frame to bring the level counts
        // up to date.
        Scr_RunCurrentThreads(kInst);
    }
    EXPECT_EQ(H().LevelInt("stopped_count"), 1);
    EXPECT_EQ(H().LevelInt("stopped_id"), 7);
    EXPECT_EQ(H().LevelInt("played_count"), 0);
    EXPECT_EQ(mixer->side, 1);
    EXPECT_FLOAT_EQ(CScr_LightState(Cent(entnum).nextState.lerp).intensity, 0.0f);
}

// The test walks through the schedule: due now, already played in this frame, and too late.
TEST_F(CScrMixers, SoundRandomsStayWithinTheirAllocation)
{
    // Running before the randoms take their aliases, so that the ring tells their names.
    StartSound();
    EXPECT_EQ(ErrorOf("allocatesoundrandoms", {Int(2)}), "");
    H().Globals().time = 100;
    // Both times are 1 second, so there is no random spread: created at 100, the sounds are due at
    // exactly 1100.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(ErrorOf("createsoundrandom", {Vec(0, 0, 0), Str("amb_bird"), Float(1.0f), Float(1.0f)}), "");
    EXPECT_EQ(ErrorOf("createsoundrandom", {Vec(0, 0, 0), Str("amb_bird"), Float(1.0f), Float(1.0f)}),
              "createsoundrandom: all 2 sound randoms are in use");
    // Both due in the same frame: both play and are scheduled again.
    H().Globals().time = 1100;
    CScr_UpdateSoundRandoms(0);
    const std::vector<CScrQueuedSound> birds = CScrTest_QueuedSounds(SND_COMMAND_PLAY);
    ASSERT_EQ(birds.size(), 2u);
    for (const CScrQueuedSound &bird : birds)
        EXPECT_EQ(bird.alias, "amb_bird");
    // A second update at the same time adds nothing, because playing has moved both sounds on to
    // 2100.
    CScr_UpdateSoundRandoms(0);
    EXPECT_EQ(Queued(SND_COMMAND_PLAY), 2);
    // Due more than 250 ms ago: rescheduled without playing.
    H().Globals().time = 2500;
    // At 2500 the sounds are 400 ms past their time of 2100, more than the 250 ms allowed.
    // Skipping them avoids a burst of stale sounds after a long pause.
    CScr_UpdateSoundRandoms(0);
    EXPECT_EQ(Queued(SND_COMMAND_PLAY), 2);
    EXPECT_EQ(TestDebug_StringCount(), 0);

    // With the audio debug on, each one played names its alias where it plays.
    const bool debugWas = Dvar_GetBool(debug_audio);
    Dvar_SetBool(debug_audio, true);
    TestDebug_ClearStrings();
    ASSERT_EQ(ErrorOf("allocatesoundrandoms", {Int(1)}), "");
    H().Globals().time = 3000;
    ASSERT_EQ(ErrorOf("createsoundrandom", {Vec(4, 5, 6), Str("amb_frog"), Float(1.0f), Float(1.0f)}), "");
    H().Globals().time = 4000;
    // Created at 3000 with a wait of 1 second, the frog is due exactly now, so one debug string is
    // expected at its position.
    CScr_UpdateSoundRandoms(0);
    // Restored before the next ASSERT, which would leave the test on failure and keep the dvar on
    // for the tests that follow.
    Dvar_SetBool(debug_audio, debugWas);
    ASSERT_EQ(TestDebug_StringCount(), 1);
    EXPECT_STREQ(TestDebug_Strings()[0].text, "amb_frog");
    EXPECT_EQ(TestDebug_Strings()[0].origin[1], 5.0f);
    TestDebug_ClearStrings();
}

namespace {

// A client-only entity with its own tree over client script anim tree 1 (a root blending two leaves).
class CScrAnim : public CScrPlayback {
protected:
    void SetUp() override
    {
        // The base comes first: spawning the entity and giving it a tree both need the running
        // harness.
        CScrPlayback::SetUp();
        m_ent = SpawnFake();
        m_animated = std::make_unique<CScrAnimatedEntity>(m_ent);
    }
    void TearDown() override
    {
        // The tree is released while the script system that owns its strings and entities is still
        // up.
        m_animated.reset();
        CScrPlayback::TearDown();
    }
    // ASSERT in a helper returns from the helper only; a test that calls this goes on even when
    // the model could not be given.
    void GiveModel() { ASSERT_TRUE(m_animated->GiveModel()); }
    // Null when the tree holds no record for the anim, so callers check the result before reading
    // it. They also fetch it again after each blend rather than keep the old pointer.
    const XAnimInfo *Info(unsigned int anim) const { return m_animated->Info(anim); }
    static VariableValue Anim(unsigned int index) { return CScrAnimatedEntity::Anim(index); }

    int m_ent = 0;
    std::unique_ptr<CScrAnimatedEntity> m_animated;
};

} // namespace

// The entity has a tree but no model. The argument errors are reported all the same, so the
// arguments are checked before the model; only a call with good arguments gets as far as "No model
// exists."
TEST_F(CScrAnim, BlendFormsCheckTheirArguments)
{
    CScrHarness::CallResult has = H().CallMethod("hasanimtree", Self(m_ent), {});
    ASSERT_EQ(has.returned.size(), 1u);
    EXPECT_EQ(has.returned[0].u.intValue, 1);
    Release(has);
    EXPECT_EQ(MethodErrorOf("setanimknob", m_ent, {Anim(1)}), "Not enough parameters.");
    EXPECT_EQ(MethodErrorOf("setflaggedanim", m_ent, {}), "Not enough parameters.");
    EXPECT_EQ(MethodErrorOf("setanim", m_ent, {Anim(1), Float(-1.0f)}), "must set nonnegative weight");
    EXPECT_EQ(MethodErrorOf("setanim", m_ent, {Anim(1), Float(1.0f), Float(0.2f), Float(1.0f), Float(1.0f)}),
              "too many parameters");
    // The tree has a root and two leaves, anims 0 to 2, so 7 belongs to none of them.
    EXPECT_EQ(MethodErrorOf("setanim", m_ent, {Anim(7)}), "animation is not in the entity's animation tree");
    // Without an animated model nothing can blend.
    EXPECT_EQ(MethodErrorOf("setanim", m_ent, {Anim(1)}), "No model exists.");
    // The second anim is the root to blend under. An anim is not its own ancestor, so naming it
    // twice is refused.
    EXPECT_EQ(MethodErrorOf("setanimknoball", m_ent, {Anim(1), Anim(1)}), "root anim is not an ancestor of the anim");
    EXPECT_EQ(MethodErrorOf("setentityanimrate", m_ent, {Float(2.0f)}), "must be < 1");
}

// Without an own tree and without a model the tree lookup itself refuses; a model without a tree
// gets each method's own text.
TEST_F(CScrAnim, TheTreeLookupRefusesAnEntityWithNeitherTreeNorModel)
{
    const int bare = SpawnFake();
    // withModelOnly is the message expected in the second pass, when a model is present but no
    // tree is. It differs between methods and is empty where the call simply does nothing.
    const struct {
        const char *method;
        std::vector<VariableValue> args;
        const char *withModelOnly;
    } cases[] = {
        {"setanim", {Anim(1)}, "SetAnim*: Entity does not have an animtree."},
        {"setanimknob", {Anim(1), Float(1.0f), Float(0.2f), Float(1.0f)},
         "CScr_SetAnimKnobInternal called on an entity that doesn't have an anim tree"},
        {"setanimknoball", {Anim(1), Anim(0)},
         "CScr_SetAnimKnobInternal called on an entity that doesn't have an anim tree"},
        {"clearanimlimited", {Anim(0), Float(0.0f)},
         "ClearAnimLimited called on an entity that doesn't have an anim tree"},
        {"getanimtime", {Anim(1)}, "Client entity has no model or animtree."},
        {"setanimtime", {Anim(1), Float(0.5f)}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MethodErrorOf(c.method, bare, c.args), "Client entity has no model or animtree.") << c.method;
    // Kept out of the table because with a model and no tree this method returns 0 instead of
    // raising an error.
    EXPECT_EQ(MethodErrorOf("getanimcurrframecount", bare, {Anim(1)}), "Client entity has no model or animtree.");

    GiveModel();
    // Removing the entity's own tree after giving it a model leaves the lookup with a model that
    // has no tree; the ASSERT confirms this before the second pass.
    CScr_SetEntityOwnAnimTree(0, m_ent, nullptr);
    ASSERT_EQ(CScr_GetEntityAnimTree(0, m_ent), nullptr);
    for (const auto &c : cases)
        EXPECT_EQ(MethodErrorOf(c.method, m_ent, c.args), c.withModelOnly) << c.method;
    EXPECT_EQ(IntOfMethod("getanimcurrframecount", m_ent, {Anim(1)}), 0);
}

// The client script's rate of an entity is the client side's: the players' and anim states'
// animations read it, and the server's entity rates stay as they are.
TEST_F(CScrAnim, AnEntityRateOfTheClientScriptIsTheClientSidesRate)
{
    // A number in the snapshot range, unlike the client-only entities of the other tests, so that
    // it is a valid index into both rate tables.
    enum : int { ENT = 20 };
    CG_GetEntity(0, ENT)->nextState.number = ENT;
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    EXPECT_EQ(MethodErrorOf("setentityanimrate", ENT, {Float(0.5f)}), "");
    EXPECT_EQ(0.5f, BG_GetClientAnimRate(ENT));
    EXPECT_EQ(1.0f, BG_GetEntityAnimRate(ENT)) << "the server's table";
    CScrHarness::CallResult rate = H().CallMethod("getentityanimrate", Self(ENT), {});
    ASSERT_EQ(rate.returned.size(), 1u);
    EXPECT_EQ(rate.returned[0].u.floatValue, 0.5f);
    Release(rate);
    // The rates are global and outlast the test, as the session mode does, so both are set back
    // here.
    BG_ResetAnimSpeeds();
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
}

TEST_F(CScrAnim, BlendsReachTheModelsTree)
{
    GiveModel();
    // An anim alone blends in to weight 1 at rate 1.
    EXPECT_EQ(MethodErrorOf("setanim", m_ent, {Anim(1)}), "");
    const XAnimInfo *info = Info(1);
    ASSERT_TRUE(info);
    EXPECT_FLOAT_EQ(info->state.goalWeight, 1.0f);
    EXPECT_FLOAT_EQ(info->state.rate, 1.0f);
    EXPECT_EQ(info->notifyName, 0u);

    // A flagged blend towards no weight blends the anim out and has nothing to flag.
    EXPECT_EQ(MethodErrorOf("setflaggedanim", m_ent, {Str("done"), Anim(1), Float(0.0f)}),
              "cannot flag anim since it has 0 effective goal weight");
    info = Info(1);
    ASSERT_TRUE(info);
    EXPECT_FLOAT_EQ(info->state.goalWeight, 0.0f);
    EXPECT_EQ(info->notifyName, 0u);
    // The weight need not be exactly zero: 0.0001 is so small that it counts as none.
    EXPECT_EQ(MethodErrorOf("setflaggedanimknob", m_ent, {Str("done"), Anim(2), Float(0.0001f), Float(0.2f), Float(1.0f)}),
              "cannot flag anim since it has 0 effective goal weight");

    // A flagged blend with weight keeps its notify name.
    EXPECT_EQ(MethodErrorOf("setflaggedanim", m_ent, {Str("done"), Anim(2), Float(0.5f)}), "");
    info = Info(2);
    ASSERT_TRUE(info);
    EXPECT_FLOAT_EQ(info->state.goalWeight, 0.5f);
    EXPECT_STREQ(SL_ConvertToString(info->notifyName), "done");

    EXPECT_EQ(MethodErrorOf("clearanim", m_ent, {Anim(0), Float(-1.0f)}), "must set nonnegative goal time");
    EXPECT_EQ(MethodErrorOf("clearanim", m_ent, {Anim(0), Float(0.0f)}), "");
    const XAnimInfo *cleared = Info(2); // cleared at once, the record may be gone
    EXPECT_TRUE(!cleared || cleared->state.goalWeight == 0.0f);
}

// The queries need the tree alone, so no model is given here.
TEST_F(CScrAnim, ChildQueriesStayInsideTheTree)
{
    EXPECT_EQ(IntOfMethod("animgetnumchildren", m_ent, {Anim(0)}), 2);
    // The root has two children, so 2 is the first index past the end; -1 must not pass as a large
    // unsigned number either.
    EXPECT_EQ(MethodErrorOf("animgetchildat", m_ent, {Anim(0), Int(2)}), "must be a valid child index");
    EXPECT_EQ(MethodErrorOf("animgetchildat", m_ent, {Anim(0), Int(-1)}), "must be a valid child index");
    CScrHarness::CallResult child = H().CallMethod("animgetchildat", Self(m_ent), {Anim(0), Int(1)});
    ASSERT_EQ(child.returned.size(), 1u);
    EXPECT_EQ(child.returned[0].type, VAR_ANIMATION);
    // An anim value packs the tree number into the upper 16 bits and the anim's index into the
    // lower ones: tree 1, anim 2.
    EXPECT_EQ(child.returned[0].u.animValue, (1u << 16) | 2u);
    Release(child);
    Cent(m_ent).nextState.eType = ET_ACTOR;
    EXPECT_EQ(MethodErrorOf("animgetnumchildren", m_ent, {Anim(0)}),
              "SetAnim*: Can not be called on a player or an actor.");
}

TEST_F(CScrMixers, BehavioursTakeTheirDefaultsAndRunPerFrame)
{
    EXPECT_EQ(ErrorOf("allocatemixerlights", {Int(1)}), "");
    const int entnum = MixerLight();
    CScrMixer *mixer = CScr_GetMixer(1);
    ASSERT_TRUE(mixer);
    CgameGlobals &cg = H().Globals();
    cg.time = 1000;
    EXPECT_EQ(MethodErrorOf("setmixerlightintensity", entnum, {Str("left"), Float(0.8f)}), "");
    EXPECT_EQ(MethodErrorOf("setmixerlightintensity", entnum, {Str("right"), Float(0.6f)}), "");

    // light_solid leaves its side as it is; fire_flicker swaps shortest and longest steps.
    EXPECT_EQ(MethodErrorOf("setmixerlightbehavior", entnum, {Str("right"), Str("light_solid")}), "");
    EXPECT_EQ(MethodErrorOf("setmixerlightbehavior", entnum, {Str("left"), Str("fire_flicker")}), "");
    // The two step times are passed in the wrong order, 0.3 as the shortest and 0.1 as the
    // longest. The update swaps them in the parameters, and the step it then picks lies within 100
    // to 300 ms.
    EXPECT_EQ(MethodErrorOf("setmixerlightparam", entnum, {Str("left"), Int(0), Float(0.3f)}), "");
    EXPECT_EQ(MethodErrorOf("setmixerlightparam", entnum, {Str("left"), Int(1), Float(0.1f)}), "");
    CScr_UpdateLightMixers(0);
    EXPECT_FLOAT_EQ(mixer->sides[0].params[0].u.f, 0.1f);
    EXPECT_FLOAT_EQ(mixer->sides[0].params[1].u.f, 0.3f);
    EXPECT_GE(mixer->sides[0].duration, 100);
    EXPECT_LE(mixer->sides[0].duration, 300);
    EXPECT_FLOAT_EQ(mixer->sides[1].intensity, 0.6f);

    // generic_strobe with a start delay of 1 s keeps its intensity for that second.
    EXPECT_EQ(MethodErrorOf("setmixerlightbehavior", entnum, {Str("left"), Str("generic_strobe")}), "");
    // Parameter 11 is the start delay in seconds for this behaviour.
    EXPECT_EQ(MethodErrorOf("setmixerlightparam", entnum, {Str("left"), Int(11), Int(1)}), "");
    // The flicker has changed the side's intensity meanwhile, so it is set back to a known value
    // that the delay must preserve.
    mixer->sides[0].intensity = 0.8f;
    // The delay starts with the update at 2000, and the frame at exactly 3000 still belongs to it.
    for (cg.time = 2000; cg.time <= 3000; cg.time += 100) {
        CScr_UpdateLightMixers(0);
        EXPECT_FLOAT_EQ(mixer->sides[0].intensity, 0.8f) << cg.time;
    }
    cg.time = 3100;
    CScr_UpdateLightMixers(0); // the delay has passed
    CScr_UpdateLightMixers(0); // the first dark phase
    EXPECT_FLOAT_EQ(mixer->sides[0].intensity, 0.0f);
    EXPECT_FLOAT_EQ(mixer->sides[1].intensity, 0.6f);
}

// A behaviour on the current side while no ramp runs drives the light itself: its intensity,
// the exploder and the lamp model follow the flicker through 0.3; the other side only keeps
// its own value.
TEST_F(CScrMixers, TheCurrentSidesBehaviourReachesTheLightAndItsExploder)
{
    EXPECT_EQ(ErrorOf("allocatemixerlights", {Int(1)}), "");
    const int entnum = MixerLight();
    const int lamp = SpawnFake();
    CScrMixer *mixer = CScr_GetMixer(1);
    ASSERT_TRUE(mixer);
    CgameGlobals &cg = H().Globals();
    cg.time = 1000;
    const CScrLightState &light = CScr_LightState(Cent(entnum).nextState.lerp);
    // Both sides start at 0.1, below the threshold of 0.3, so the first bright flicker is a
    // crossing upwards.
    EXPECT_EQ(MethodErrorOf("setmixerlightintensity", entnum, {Str("left"), Float(0.1f)}), "");
    EXPECT_EQ(MethodErrorOf("setmixerlightintensity", entnum, {Str("right"), Float(0.1f)}), "");
    EXPECT_EQ(MethodErrorOf("setmixerexploderid", entnum, {Int(-5)}), "");
    EXPECT_EQ(MethodErrorOf("setmixerlightmodels", entnum, {Ent(lamp), Str("*3"), Str("*4")}), "");
    // The two ranges lie on either side of 0.3: 0.9 to 1.0 must start the exploder, and 0.0 to 0.1
    // must stop it again.
    const struct {
        const char *behaviour;
        float low, high;
        const char *counted;
    } cases[] = {
        {"fire_flicker", 0.9f, 1.0f, "played_count"},
        {"electrical_flicker", 0.0f, 0.1f, "stopped_count"},
    };
    // The left side is the current one as no ramp ever runs. The right side then goes through the
    // same ranges and must add nothing to the counts.
    for (const char *side : {"left", "right"}) {
        for (const auto &c : cases) {
            EXPECT_EQ(MethodErrorOf("setmixerlightbehavior", entnum, {Str(side), Str(c.behaviour)}), "");
            // Parameters 2 and 3 are the lower and upper bound of the flicker's intensity.
            EXPECT_EQ(MethodErrorOf("setmixerlightparam", entnum, {Str(side), Int(2), Float(c.low)}), "");
            EXPECT_EQ(MethodErrorOf("setmixerlightparam", entnum, {Str(side), Int(3), Float(c.high)}), "");
            // Each step lasts at most 0.2 s: after a second the side has reached its range.
            for (int frame = 0; frame < 10; ++frame) {
                cg.time += 100;
                CScr_UpdateLightMixers(0);
                Scr_RunCurrentThreads(kInst);
            }
            // strcmp gives 0 for "left", which picks side 0; anything else picks side 1.
            const CScrMixerSide &driven = mixer->sides[strcmp(side, "left") ? 1 : 0];
            EXPECT_GE(driven.intensity, c.low) << side << " " << c.behaviour;
            EXPECT_LE(driven.intensity, c.high) << side << " " << c.behaviour;
        }
        // Back to a steady light, so this side's flicker cannot add crossings while the other side
        // is being tested.
        EXPECT_EQ(MethodErrorOf("setmixerlightbehavior", entnum, {Str(side), Str("light_solid")}), "");
    }
    // Only the left side, the current one, reached the light: once up through 0.3, once down.
    EXPECT_LE(light.intensity, 0.1f);
    EXPECT_EQ(H().LevelInt("played_count"), 1);
    EXPECT_EQ(H().LevelInt("played_id"), 5);
    EXPECT_EQ(H().LevelInt("stopped_count"), 1);
    EXPECT_EQ(H().LevelInt("stopped_id"), 5);
    // The light ended dark, so the lamp shows its second model, "*4".
    EXPECT_EQ(Cent(lamp).nextState.index, 4);
}

namespace {

// The room with a lamp post (a dynent) that the map ties to its primary light 1.
class CScrLightOnDynEnt : public CScrPlayback {
protected:
    // The map text defines the post and a light constraint. The constraint finds the post by its
    // target name and the light by its primary light number, "1".
    CScrHarness::Options HarnessOptions() override
    {
        CScrHarness::Options options;
        options.mapEntities = "{\n\"classname\" \"dyn_brushmodel\"\n\"model\" \"*1\"\n\"type\" \"clutter\"\n"
                              "\"origin\" \"64 0 0\"\n\"targetname\" \"lamp_post\"\n}\n"
                              "{\n\"classname\" \"dyn_lightconstraint\"\n\"target\" \"lamp_post\"\n"
                              "\"target2\" \"1\"\n}\n";
        return options;
    }
};

} // namespace

TEST_F(CScrLightOnDynEnt, MakingTheLightOfAPrimaryLightTiedToADynentLetsTheDynentCarryIt)
{
    // The constraint comes from the map and exists before any script light does; makelight later
    // supplies the entity for it to hold.
    ASSERT_EQ(cm.numConstraints, 1u);
    WorldLights world;
    const int entnum = SpawnFake();
    ASSERT_EQ(MethodErrorOf("makelight", entnum, {Int(1)}), "");
    const DynEntityConstraint &constraint = cm.constraints[0];
    // Making the light of primary light 1 enters its entity into the constraint and creates the
    // physics constraint, which had no light to hold until then.
    EXPECT_EQ(constraint.centityNum[0], entnum);
    EXPECT_NE(constraint.handle, nullptr);

    // The light is held where it stands, in the lamp post's frame: the post stands unturned.
    vec3_t lightOrigin, angles;
    ASSERT_TRUE(CG_GetEntityOriginAndAngles(0, entnum, lightOrigin, angles));
    // The post is the map's first brush dynent, so its pose is entry 0 of the brush list.
    const DynEntityPose *pose = DynEnt_GetClientPose(0, DYNENT_DRAW_BRUSH);
    EXPECT_FLOAT_EQ(pose->origin[0], 64.0f);
    // With the post unturned its frame differs from the world by its origin alone. A light at x =
    // 0 held by the post at x = 64 has an offset of -64.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(constraint.offset[k], lightOrigin[k] - pose->origin[k], 0.001f) << k;
}
