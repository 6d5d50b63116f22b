// Rumble definitions and graphs load from the rumble config strings; active rumbles take slots,
// end and loop by time, and their strongest contribution sets the gamepad motors.
#include <gtest/gtest.h>

#include <string>

#include "cgame/cg_main.h"
#include "cgame/cg_rumble.h"
#include "demo/demo.h"
#include "qcommon/com_error.h"
#include "support/cg_harness.h"
#include "support/engine_env.h"
#include "support/gamepad_test_support.h"
#include "support/rumble_files.h"
#include "win32/win_gamepad.h"

namespace {

constexpr int kSelf = 3;
constexpr int kEnemy = 7;

// Gives each test a local player, kSelf, who views through his own eyes, and a second player,
// kEnemy, both valid in the next snapshot. A test adds definitions, registers them, plays rumbles
// and moves cgameGlob->time by hand; CG_UpdateRumble then brings slots and motors up to that time.
class CgRumbleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
        cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
        cgameGlob->nextSnap->ps.clientNum = kSelf;
        cgameGlob->clientNum = kSelf;
        // The clock must be above zero: ActiveCount takes a slot as used when its startTime is
        // greater than 0.
        cgameGlob->time = 5000;
        for (int number : {kSelf, kEnemy}) {
            centity_t *cent = CG_GetEntity(0, number);
            cent->nextState.number = number;
            cent->nextState.eType = ET_PLAYER;
            cent->flags |= CENT_FLAG_NEXT_VALID;
        }
        GPadTest_Reset();
        CG_StopAllRumbles(0);
        const float eye[3] = {0.0f, 0.0f, 0.0f};
        // With the eye at the origin, the x of a position such as (250, 0, 0) is also its distance
        // from the receiver.
        CG_SetRumbleReceiver(0, kSelf, eye);
    }
    void TearDown() override
    {
        CG_StopAllRumbles(0);
        GPadTest_Reset();
    }
    // Nothing is loaded here; the definition counts from the next RegisterError call.
    void AddRumble(int index, const std::string &name, const RumbleInfoSpec &spec = {})
    {
        RumbleFiles_Add(harness, index, name, spec);
    }
    // The drop error CG_RegisterRumbles raised, "" when it loaded.
    std::string RegisterError()
    {
        if (!EngineEnv_Raises([] { CG_RegisterRumbles(0); }))
            return "";
        return com_errorMessage;
    }
    int ActiveCount()
    {
        int count = 0;
        // A released slot has startTime -1, so the comparison adds 1 for each running rumble and 0
        // for the rest.
        for (int i = 0; i < CG_MAX_ACTIVE_RUMBLES; ++i)
            count += CG_GetActiveRumbles(0)[i].startTime > 0;
        return count;
    }
    float Motor(bool high) const
    {
        const GamePad *pad = &g_gamePads[0];
        return high ? pad->highRumble : pad->lowRumble;
    }

    CgHarness harness;
    // Borrowed from local client 0; the fixture does not free it.
    CgameGlobals *cgameGlob = nullptr;
};

TEST_F(CgRumbleTest, GraphKnotLimitsAndMalformedGraphs)
{
    std::vector<std::pair<float, float>> fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen.push_back({i / 14.0f, 0.5f});
    fifteen.back().first = 1.0f;
    std::vector<std::pair<float, float>> sixteen = fifteen;
    // The extra knot repeats x 0 and leaves the end at x 1, so the graph differs from the accepted
    // one by its count and not by a falling x.
    sixteen.insert(sixteen.begin(), {0.0f, 0.0f});
    // An empty error means the graph must load. In "count differs" the header says 3 over two
    // pairs. In "brace ends" the pair 5 5 would be out of range, so loading shows that reading
    // stops at the brace.
    struct Case {
        const char *what;
        std::string text;
        const char *error;
    } cases[] = {
        {"15 pairs", RumbleGraphFileText(fifteen), ""},
        {"16 pairs", RumbleGraphFileText(sixteen), "has too many graph knots"},
        {"count differs", RumbleGraphFileText({{0.0f, 0.0f}, {1.0f, 1.0f}}, 3), "Error in parsing a rumble graph file"},
        {"ends before 1", RumbleGraphFileText({{0.0f, 0.0f}, {0.5f, 1.0f}}), "Error in parsing"},
        {"value above 1", RumbleGraphFileText({{0.0f, 0.0f}, {1.0f, 2.0f}}), "Error in parsing"},
        {"x falls", RumbleGraphFileText({{0.0f, 0.0f}, {0.8f, 0.5f}, {0.2f, 0.5f}, {1.0f, 1.0f}}), "Error in parsing"},
        {"not a number", "RUMBLEGRAPHFILE\n2\nnan 0\n1 1\n", "Error in parsing"},
        {"one knot", RumbleGraphFileText({{1.0f, 1.0f}}), "Error in parsing"},
        {"brace ends", "RUMBLEGRAPHFILE\n2\n0 0\n1 1\n}\n5 5\n", ""},
    };
    for (const Case &c : cases) {
        // Each pass rewrites the same file and registers the same slot, so the result depends on
        // registration reading the graph again and not keeping the one from the pass before.
        harness.WriteFile("main_shared/rumble/graph.rmb", c.text);
        AddRumble(1, "probe", {1.0f, 0.0f, false, false, "graph.rmb", "graph.rmb"});
        const std::string error = RegisterError();
        // The empty case needs its own comparison: find("") matches at position 0 of any string
        // and would accept every error.
        if (!c.error[0])
            EXPECT_EQ(error, "") << c.what;
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(CgRumbleTest, DefinitionsLoadAndShareTheirGraphs)
{
    // The spec's fields run duration in seconds, range, fade with distance, broadcast, then the
    // high and low graph files.
    AddRumble(1, "damage_light", {0.5f, 0.0f, false, false, "high.rmb", "low.rmb"});
    AddRumble(2, "damage_heavy", {2.0f, 300.0f, true, true, "HIGH.rmb", "low.rmb"});
    ASSERT_EQ(RegisterError(), "");
    const RumbleInfo *light = CG_GetRumbleInfo(0, 1);
    const RumbleInfo *heavy = CG_GetRumbleInfo(0, 2);
    EXPECT_EQ(light->index, 1011);
    // Seconds in the file become milliseconds in the definition, 0.5 to 500; the range below stays
    // as written.
    EXPECT_FLOAT_EQ(light->duration, 500.0f);
    EXPECT_FLOAT_EQ(heavy->range, 300.0f);
    EXPECT_TRUE(heavy->broadcast && heavy->fadeWithDistance);
    EXPECT_EQ(light->highRumbleGraph, heavy->highRumbleGraph) << "graph names match without case";
    EXPECT_EQ(light->lowRumbleGraph, heavy->lowRumbleGraph);
    // A knotCount of 0 marks a free graph entry. The two definitions name four graphs, but only
    // two entries may be taken.
    int inUse = 0;
    for (int i = 0; i < CG_MAX_RUMBLE_GRAPHS; ++i)
        inUse += CG_GetRumbleGraphs(0)[i].knotCount != 0;
    EXPECT_EQ(inUse, 2);
    EXPECT_EQ(CG_GetRumbleIndex(0, "damage_heavy"), 2);
    // Unlike graph names, definition names are matched with case, and a miss gives -1.
    EXPECT_EQ(CG_GetRumbleIndex(0, "DAMAGE_HEAVY"), -1);
}

TEST_F(CgRumbleTest, UnsafeOrBadDefinitionsAreRefused)
{
    // Each case fills slot 1 and must end in a drop error. An empty name stands for a definition
    // that has a config string but no file.
    struct Case {
        const char *what;
        std::string name;
        RumbleInfoSpec spec;
        const char *error;
    } cases[] = {
        {"parent folder", "../escape", {}, "couldn't register rumble '../escape' -- see console"},
        {"absolute", "/etc/rumble", {}, "couldn't register rumble"},
        {"drive", "c:rumble", {}, "couldn't register rumble"},
        {"graph in a parent folder", "g1", {1.0f, 0.0f, false, false, "../high.rmb", "low.rmb"}, "couldn't register"},
        {"graph absolute", "g2", {1.0f, 0.0f, false, false, "high.rmb", "/low.rmb"}, "couldn't register"},
        {"no duration", "d0", {0.0f, 0.0f, false, false}, "couldn't register"},
        {"broadcast without range", "b0", {1.0f, 0.0f, false, true}, "cannot have broadcast set to true"},
        {"missing file", "", {}, "Could not load rumble info file"},
    };
    for (const Case &c : cases) {
        if (c.name.empty())
            harness.SetConfigString(CG_RUMBLE_FIRST_CONFIGSTRING + 1, "absent");
        else
            AddRumble(1, c.name, c.spec);
        const std::string error = RegisterError();
        // When registration succeeds the error is "", in which no expected text is found, so a
        // definition that loads by mistake fails here too.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(CgRumbleTest, PlayingNeedsALoadedDefinitionAndTheRightSource)
{
    AddRumble(1, "personal");
    AddRumble(2, "quake", {1.0f, 500.0f, false, true});
    ASSERT_EQ(RegisterError(), "");
    // A name that was not registered is a drop error, whereas the wrong source further down is
    // only printed and play goes on.
    EXPECT_TRUE(EngineEnv_Raises([] { CG_PlayRumbleOnEntity(0, "unknown", kSelf); }));
    EXPECT_NE(std::string(com_errorMessage).find("Make sure to \"precacheRumble\""), std::string::npos);
    EnginePrintCapture prints;
    // A personal rumble plays only on a player in the snapshot and never at a position.
    CG_GetEntity(0, kEnemy)->nextState.eType = ET_GENERAL;
    CG_PlayRumbleOnEntity(0, "personal", kEnemy);
    EXPECT_EQ(prints.Count("is trying to play non-broadcasting rumble \"personal\""), 1);
    const float pos[3] = {1.0f, 2.0f, 3.0f};
    CG_PlayRumbleOnPosition(0, "personal", pos);
    EXPECT_EQ(prints.Count("is being played on position (1, 2, 3), but is not a broadcast type"), 1);
    // An entity number of 5000 and an empty name both start nothing and raise no error.
    CG_PlayRumbleOnEntity(0, "personal", 5000);
    CG_PlayRumbleOnEntity(0, "", kSelf);
    EXPECT_EQ(ActiveCount(), 0);
    // The same rumble twice in a frame on one entity starts once; a new frame starts it again.
    CG_PlayRumbleOnEntity(0, "personal", kSelf);
    CG_PlayRumbleOnEntity(0, "personal", kSelf);
    EXPECT_EQ(ActiveCount(), 1);
    // The motors are already set by the play call; no CG_UpdateRumble has run yet.
    EXPECT_FLOAT_EQ(Motor(true), 1.0f);
    EXPECT_FLOAT_EQ(Motor(false), 0.5f);
    CG_PlayRumbleOnPosition(0, "quake", pos);
    CG_PlayRumbleOnPosition(0, "quake", pos);
    // One personal rumble and one quake: the repeated position in the same frame was dropped like
    // the repeated entity.
    EXPECT_EQ(ActiveCount(), 2);
    // One millisecond is enough to make the start time differ, so the same rumble takes another
    // slot beside the one still running.
    cgameGlob->time += 1;
    CG_PlayRumbleOnEntity(0, "personal", kSelf);
    EXPECT_EQ(ActiveCount(), 3);
    // A spectator, or another player's view, plays nothing.
    cgameGlob->nextSnap->ps.pm_type = 5;
    // The clock moves on again so that the refusal comes from pm_type 5 and not from the
    // same-frame rule.
    cgameGlob->time += 1;
    CG_PlayRumbleOnEntity(0, "personal", kSelf);
    EXPECT_EQ(ActiveCount(), 3);
    CG_StopAllRumbles(0);
    EXPECT_EQ(ActiveCount(), 0);
    EXPECT_FLOAT_EQ(Motor(true), 0.0f);
}

TEST_F(CgRumbleTest, BroadcastFadesWithDistance)
{
    // A flat graph at 0.8 takes time out of the result and leaves distance as the only factor.
    harness.WriteFile("main_shared/rumble/flat.rmb", RumbleRampGraphText(0.8f, 0.8f));
    AddRumble(1, "quake", {10.0f, 500.0f, true, true, "flat.rmb", "flat.rmb"});
    ASSERT_EQ(RegisterError(), "");
    struct Case {
        float distance;
        float motor;
    } cases[] = {{0.0f, 0.8f}, {250.0f, 0.4f}, {500.0f, 0.0f}, {501.0f, 0.0f}};
    // The fade is linear: at 250 of 500 units half is left, 0.8 * (1 - 250 / 500) = 0.4, and at
    // 500 nothing.
    for (const Case &c : cases) {
        // Since the strongest rumble sets the motors, one left over from a nearer pass would hide
        // the weaker one under test.
        CG_StopAllRumbles(0);
        const float pos[3] = {c.distance, 0.0f, 0.0f};
        CG_PlayRumbleOnPosition(0, "quake", pos);
        EXPECT_NEAR(Motor(true), c.motor, 1e-6f) << c.distance;
        EXPECT_NEAR(Motor(false), c.motor, 1e-6f) << c.distance;
    }
    // Beyond its range the rumble plays but does not count.
    float low = -2.0f, high = -2.0f;
    CG_GetLastRumbleValues(0, &low, &high);
    EXPECT_EQ(high, 0.0f);
}

TEST_F(CgRumbleTest, RumblesEndLoopAndFollowTheGraphOverTime)
{
    AddRumble(1, "shot", {1.0f, 0.0f, false, false});
    ASSERT_EQ(RegisterError(), "");
    CG_PlayRumbleOnEntity(0, "shot", kSelf);
    // The rumble started at 5000 and lasts 1000 ms, so 5500 is half way along the graph.
    cgameGlob->time += 500;
    CG_UpdateRumble(0);
    EXPECT_FLOAT_EQ(Motor(true), 0.5f) << "half way down the ramp";
    cgameGlob->time += 500;
    CG_UpdateRumble(0);
    // At 6000 the elapsed time equals the duration, and that already ends it.
    EXPECT_EQ(ActiveCount(), 0);
    EXPECT_FLOAT_EQ(Motor(true), 0.0f);
    // With nothing counted the motors stop, but the debug print keeps what the rumble last drove
    // until everything is stopped.
    float low = -2.0f, high = -2.0f;
    CG_GetLastRumbleValues(0, &low, &high);
    EXPECT_FLOAT_EQ(high, 0.5f);
    EXPECT_FLOAT_EQ(low, 0.5f);
    CG_StopAllRumbles(0);
    CG_GetLastRumbleValues(0, &low, &high);
    EXPECT_EQ(high, 0.0f);
    // A loop restarts while its entity keeps the loop flag and stops when the flag goes.
    CG_PlayRumbleLoopOnEntity(0, "shot", kSelf);
    // kSelf is the snapshot's own player, so the loop flag is set in the player state and not in
    // the entity's state.
    cgameGlob->nextSnap->ps.eFlags = 0x1000;
    cgameGlob->time += 1000;
    CG_UpdateRumble(0);
    ASSERT_EQ(ActiveCount(), 1);
    // The loop began at 6000 and has run its 1000 ms, so it starts over in the same slot with a
    // start time of 7000.
    EXPECT_EQ(CG_GetActiveRumbles(0)[0].startTime, cgameGlob->time);
    cgameGlob->nextSnap->ps.eFlags = 0;
    cgameGlob->time += 10;
    CG_UpdateRumble(0);
    // Without the flag the loop stops at once, 10 ms into a run of 1000.
    EXPECT_EQ(ActiveCount(), 0);
    // Stopping by name takes the entity's rumble of that config name only.
    CG_PlayRumbleOnEntity(0, "shot", kSelf);
    // Neither call may stop it: the first differs in case, the second names another entity.
    CG_StopRumble(0, "SHOT", kSelf);
    CG_StopRumble(0, "shot", kEnemy);
    EXPECT_EQ(ActiveCount(), 1);
    CG_StopRumble(0, "shot", kSelf);
    EXPECT_EQ(ActiveCount(), 0);
}

TEST_F(CgRumbleTest, AThirtyThirdRumbleReplacesTheOneNearestItsEnd)
{
    AddRumble(1, "quake", {1.0f, 500.0f, false, true});
    AddRumble(2, "hum", {1.0f, 500.0f, false, true});
    ASSERT_EQ(RegisterError(), "");
    const int start = cgameGlob->time;
    for (int i = 0; i < CG_MAX_ACTIVE_RUMBLES; ++i) {
        // A different x for each rumble keeps the same-frame rule from dropping them as repeats.
        const float pos[3] = {static_cast<float>(i), 0.0f, 0.0f};
        // Slot 9 started first, so it is nearest its end.
        cgameGlob->time = start + (i == 9 ? 0 : 100);
        CG_PlayRumbleOnPosition(0, "quake", pos);
    }
    ASSERT_EQ(ActiveCount(), CG_MAX_ACTIVE_RUMBLES);
    // At 5200 slot 9, started at 5000, has 800 ms left and the others, started at 5100, have 900.
    cgameGlob->time = start + 200;
    const float pos[3] = {99.0f, 0.0f, 0.0f};
    CG_PlayRumbleOnPosition(0, "hum", pos);
    // The x of 99 belongs to no earlier rumble, so it shows which slot the new one took.
    EXPECT_EQ(CG_GetActiveRumbles(0)[9].pos[0], 99.0f);
    // All looping: slot 0 gives way after the message.
    CG_StopAllRumbles(0);
    for (int i = 0; i < CG_MAX_ACTIVE_RUMBLES; ++i) {
        const float p[3] = {static_cast<float>(i), 0.0f, 0.0f};
        CG_PlayRumbleLoopOnPosition(0, "quake", p);
    }
    EnginePrintCapture prints;
    CG_PlayRumbleOnPosition(0, "hum", pos);
    EXPECT_EQ(prints.Count("Couldn't find a suitable rumble to stop, defaulting to index zero."), 1);
    EXPECT_EQ(CG_GetActiveRumbles(0)[0].pos[0], 99.0f);
}

// Each case changes one thing about the view: the movement type, the viewed client or the demo
// state. Any one of them must stop the motors at the next update.
TEST_F(CgRumbleTest, AViewNotThePlayersOwnSilencesTheControllerAndReleasesTheLeadingRun)
{
    AddRumble(1, "quake", {10.0f, 500.0f, false, true});
    ASSERT_EQ(RegisterError(), "");
    struct Case {
        const char *what;
        int pmType;
        int viewedClient;
        bool demoPlaying;
    } cases[] = {
        {"spectating", 5, kSelf, false},
        {"following another player", 0, kEnemy, false},
        {"watching a film", 0, kSelf, true},
    };
    for (const Case &c : cases) {
        CG_StopAllRumbles(0);
        // The player's own view has to be back before playing, since the view left by the pass
        // before would start nothing; the stop above also clears the slot 2 that pass left
        // running.
        cgameGlob->nextSnap->ps.pm_type = 0;
        cgameGlob->nextSnap->ps.clientNum = kSelf;
        for (int i = 0; i < 3; ++i) {
            const float pos[3] = {static_cast<float>(i), 0.0f, 0.0f};
            CG_PlayRumbleOnPosition(0, "quake", pos);
        }
        ASSERT_EQ(ActiveCount(), 3) << c.what;
        ASSERT_GT(Motor(true), 0.0f) << c.what;
        // Slot 1 is free: the release walk stops there and slot 2 stays.
        ActiveRumble *slots = CG_GetActiveRumbles(0);
        slots[1].startTime = -1;
        cgameGlob->nextSnap->ps.pm_type = c.pmType;
        cgameGlob->nextSnap->ps.clientNum = c.viewedClient;
        if (c.demoPlaying)
            Demo_SetState(DEMO_STATE_PLAYING);
        CG_UpdateRumble(0);
        // The demo state outlives the pass, so it goes back to idle for the next case.
        Demo_SetState(DEMO_STATE_IDLE);
        EXPECT_EQ(Motor(true), 0.0f) << c.what;
        EXPECT_EQ(Motor(false), 0.0f) << c.what;
        EXPECT_EQ(slots[0].rumbleInfo, nullptr) << c.what;
        EXPECT_EQ(slots[0].startTime, -1) << c.what;
        EXPECT_EQ(slots[0].sourceType, RUMBLESOURCE_INVALID) << c.what;
        // Slot 2 still runs while both motors read zero, so the silence does not depend on all
        // slots being empty.
        EXPECT_GT(slots[2].startTime, 0) << c.what;
        EXPECT_NE(slots[2].rumbleInfo, nullptr) << c.what;
    }
}

TEST_F(CgRumbleTest, RumblesAdvanceBeforeTheFirstSnapshot)
{
    AddRumble(1, "quake", {1.0f, 500.0f, false, true});
    ASSERT_EQ(RegisterError(), "");
    const float pos[3] = {0.0f, 0.0f, 0.0f};
    CG_PlayRumbleOnPosition(0, "quake", pos);
    ASSERT_EQ(ActiveCount(), 1);
    // The snapshot goes away only after the rumble has started, so it is the update that has to
    // manage without one.
    cgameGlob->nextSnap = nullptr;
    cgameGlob->time += 500;
    CG_UpdateRumble(0);
    EXPECT_FLOAT_EQ(Motor(true), 0.5f) << "the rumble keeps following its graph";
    cgameGlob->time += 500;
    CG_UpdateRumble(0);
    EXPECT_EQ(ActiveCount(), 0) << "and ends on time";
}

} // namespace
