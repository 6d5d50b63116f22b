// The actor's entity-info display on a zombies test map actor: the distance limit, which shapes
// each "g_entinfo" mode draws, the target line's colours by what the actor sees, the goal blink,
// the node markers of a goal volume (on the lane graph), and the frame's entity-info pass calling
// it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bgame/bg_animstate_defs.h"
#include "support/cl_debug_capture.h"
#include "clientscript/scr_stringlist.h"
#include "game/actor_badplace.h"
#include "game/actor_debug.h"
#include "game/actor_dvars.h"
#include "game/actor_test_support.h"
#include "game/g_dvars.h"
#include "game/g_entinfo.h"
#include "game/g_main.h"
#include "game/g_utils.h"
#include "game/pathnode.h"
#include "game/sentient.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {

// Checks an actor's debug display through the lines it draws, held in a capture buffer, and
// through the text it builds. Draw sets the mode, empties the capture, calls Actor_EntInfo and
// returns the line count, so each count belongs to a single call; LinesOfColor and the loops over
// TestDebug_Lines then pick shapes out of that same capture. The text tests bypass the capture and
// read the builder's output instead. The mode, distance limit and selected entity are settings
// shared by the tests, so whatever is changed has to be put back.
class ActorDebugTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        const float origin[3] = {64.0f, 0.0f, 0.0f};
        m_ent = SpawnActor(origin);
        // A fatal failure here keeps the test body from running, so the tests can use m_ent
        // unchecked. TearDown still runs, and it does not touch m_ent.
        ASSERT_NE(nullptr, m_ent);
        actor_t *a = m_ent->actor;
        // A script goal at the actor, the code goal the same: one goal marker.
        Vec3Copy(m_ent->r.currentOrigin, a->goal.scriptGoal.pos);
        a->goal.scriptGoal.radius = 64.0f;
        // The whole goal is copied so that the two compare equal. Tests that want a second marker
        // have to change the code goal afterwards.
        a->goal.codeGoal = a->goal.scriptGoal;
        a->goal.goalSource = 0;
        TestDebug_ClearLines();
    }
    void TearDown() override
    {
        SetMode(ENTINFO_OFF);
        Dvar_SetFloatFromSource(g_entinfo_maxdist, 2048.0f, DVAR_SOURCE_INTERNAL);
        TestDebug_ClearLines();
        ZombieGameTest::TearDown();
    }
    static void SetMode(int mode)
    {
        Dvar_SetFromStringByName("g_entinfo", std::to_string(mode).c_str());
        // The mode is written by name and read back through the pointer, which shows that both
        // reach the same setting and that the value was accepted.
        ASSERT_EQ(mode, Dvar_GetInt(g_entinfo));
    }
    int Draw(int mode, const float *viewer)
    {
        SetMode(mode);
        TestDebug_ClearLines();
        Actor_EntInfo(m_ent, viewer);
        return TestDebug_LineCount();
    }
    static int LinesOfColor(const float *color)
    {
        int n = 0;
        const TestDebugLine *lines = TestDebug_Lines();
        for (int i = 0; i < TestDebug_LineCount(); ++i) {
            const float *c = lines[i].color;
            // Each comparison adds 0 or 1. All four components must match exactly, so a white line
            // with alpha 0.75 is not counted as an opaque white one.
            n += c[0] == color[0] && c[1] == color[1] && c[2] == color[2] && c[3] == color[3];
        }
        return n;
    }

    game_entity_t *m_ent = nullptr;
    static constexpr float kNear[3] = {0.0f, 0.0f, 0.0f};
    static constexpr float kMagenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
};

// The goal marker: its line and a circle of 16 segments.
constexpr int kGoalMarkerLines = 17;

TEST_F(ActorDebugTest, NothingIsDrawnBeyondTheMaximumDistanceUnlessItIsZero)
{
    // The viewer stands 3000 units from the actor, beyond the 2048 limit, while kNear is 64 away.
    // A limit of 0 means no limit, so the same far viewer then gets lines.
    const float far[3] = {64.0f + 3000.0f, 0.0f, 0.0f};
    EXPECT_EQ(0, Draw(ENTINFO_ALL_LINES, far));
    EXPECT_GT(Draw(ENTINFO_ALL_LINES, kNear), 0);
    Dvar_SetFloatFromSource(g_entinfo_maxdist, 0.0f, DVAR_SOURCE_INTERNAL);
    EXPECT_GT(Draw(ENTINFO_ALL_LINES, far), 0);
}

TEST_F(ActorDebugTest, EachModeDrawsItsShapes)
{
    EXPECT_EQ(0, Draw(ENTINFO_SELECTED_INFO, kNear)) << "mode 3: no box, no lines";
    EXPECT_EQ(0, Draw(ENTINFO_SELECTED_ANIMTREE, kNear));
    // The count must stay 0 with the actor selected too, not only while nothing is selected.
    Dvar_SetIntFromSource(ai_debugEntIndex, m_ent->s.number, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(0, Draw(ENTINFO_SELECTED_ANIMTREE, kNear)) << "mode 7: animation text only";
    Dvar_SetIntFromSource(ai_debugEntIndex, -1, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(kGoalMarkerLines, Draw(ENTINFO_ALL_GOALS, kNear)) << "a code goal equal to the script goal: one circle";
    EXPECT_EQ(0, LinesOfColor(kMagenta));
    EXPECT_EQ(kGoalMarkerLines, Draw(ENTINFO_SELECTED_GOALS, kNear));

    // A code goal of its own (the enemy's): a magenta line and circle besides.
    actor_t *a = m_ent->actor;
    // Only the code goal moves, so the goals now differ and each gets its own marker: 2 * 17 = 34
    // lines, of which the code goal's 17 are magenta.
    a->goal.codeGoal.pos[0] += 128.0f;
    a->goal.goalSource = 2;
    EXPECT_EQ(2 * kGoalMarkerLines, Draw(ENTINFO_ALL_GOALS, kNear));
    EXPECT_EQ(kGoalMarkerLines, LinesOfColor(kMagenta));

    // The line modes add the bounds box (12 magenta edges) and the look-forward line.
    const int lines = Draw(ENTINFO_ALL_LINES, kNear);
    // The lower bound is 34 + 12 + 1 = 47 lines, with at least 17 + 12 = 29 of them magenta. These
    // are minimums because the line modes may draw further shapes.
    EXPECT_GE(lines, 2 * kGoalMarkerLines + 12 + 1);
    EXPECT_GE(LinesOfColor(kMagenta), kGoalMarkerLines + 12);
    EXPECT_EQ(lines, Draw(ENTINFO_SCRIPT_MODELS, kNear));
}

// The head's look-at: a line to the target, the head's yaw and the two limits opening to either
// side of the body's yaw, and the arc between the limits.
TEST_F(ActorDebugTest, TheHeadLookAtShowsItsLimitsToEitherSideOfTheBody)
{
    actor_lookat_t &look = m_ent->actor->lookAt;
    look.active = 1;
    // Both limits are stored as positive angles. The first opens to the negative side of the
    // body's yaw, so 30 and 60 are expected back as -30 and +60.
    look.yawLimit[0] = 30.0f;
    look.yawLimit[1] = 60.0f;
    look.yawOffset = 10.0f;
    Vec3Set(look.target, 500.0f, 0.0f, 64.0f);
    const float body = m_ent->r.currentAngles[1];
    vec3_t anchor;
    Sentient_GetAimPoint(m_ent->sentient, anchor);
    // A point is on the arc when it lies 16 units from the aim point horizontally and at exactly
    // its height.
    const auto onArc = [&](const float *p) {
        return std::fabs(std::hypot(p[0] - anchor[0], p[1] - anchor[1]) - 16.0f) < 1e-3f && p[2] == anchor[2];
    };
    Draw(ENTINFO_ALL_LINES, kNear);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<float> limitYaws;
    float arcStart[3] = {};
    float arcEnd[3] = {};
    int arcLines = 0;
    const TestDebugLine *lines = TestDebug_Lines();
    for (int i = 0; i < TestDebug_LineCount(); ++i) {
        const TestDebugLine &l = lines[i];
        if (std::memcmp(l.color, white, sizeof(white)))
            continue;
        const float dx = l.end[0] - l.start[0];
        const float dy = l.end[1] - l.start[1];
        if (std::fabs(std::sqrt(dx * dx + dy * dy) - 20.0f) < 1e-3f) {
            // Taking off the body's yaw and normalizing makes the result independent of the way
            // the actor faces and of wrapping at 180.
            limitYaws.push_back(AngleNormalize180(RadToDeg(std::atan2(dy, dx)) - body));
        } else if (onArc(l.start) && onArc(l.end)) {
            // The first segment gives the start and each later one overwrites the end, so after
            // the loop the two hold the ends of the whole arc. This relies on the segments being
            // drawn in order from the first limit to the second.
            if (!arcLines++)
                Vec3Copy(l.start, arcStart);
            Vec3Copy(l.end, arcEnd);
        }
    }
    ASSERT_EQ(2u, limitYaws.size());
    EXPECT_NEAR(-30.0f, limitYaws[0], 1e-3f);
    EXPECT_NEAR(60.0f, limitYaws[1], 1e-3f);
    EXPECT_EQ(15, arcLines);
    EXPECT_NEAR(-30.0f, AngleNormalize180(RadToDeg(std::atan2(arcStart[1] - anchor[1], arcStart[0] - anchor[0])) - body),
                1e-2f);
    EXPECT_NEAR(60.0f, AngleNormalize180(RadToDeg(std::atan2(arcEnd[1] - anchor[1], arcEnd[0] - anchor[0])) - body),
                1e-2f);
    look.active = 0;
    look.yawOffset = 0.0f;
}

TEST_F(ActorDebugTest, GoalVolumesAreOutlinedForTheEntityThatShowsThem)
{
    // The map's goal volume: its box brush outlined is six faces of four edges.
    game_entity_t *volume = G_Spawn();
    volume->s.index = 1;
    m_ent->actor->goal.codeGoal.volume = volume;
    m_ent->actor->goal.scriptGoal.volume = volume;
    const float outline[4] = {1.0f, 1.0f, 1.0f, 0.75f};

    Draw(ENTINFO_ALL_GOALS, kNear);
    EXPECT_EQ(0, LinesOfColor(outline));
    Dvar_SetIntFromSource(ai_showVolume, m_ent->s.number, DVAR_SOURCE_INTERNAL);
    Draw(ENTINFO_ALL_GOALS, kNear);
    // Both goals point at the same volume, yet it is outlined once: 6 * 4 = 24 lines, not 48.
    EXPECT_EQ(24, LinesOfColor(outline));
    // A positive setting shows the volumes of the debugged entity.
    Dvar_SetIntFromSource(ai_showVolume, 1, DVAR_SOURCE_INTERNAL);
    Dvar_SetIntFromSource(ai_debugEntIndex, m_ent->s.number, DVAR_SOURCE_INTERNAL);
    Draw(ENTINFO_ALL_GOALS, kNear);
    EXPECT_EQ(24, LinesOfColor(outline));

    Dvar_SetIntFromSource(ai_showVolume, -1, DVAR_SOURCE_INTERNAL);
    Dvar_SetIntFromSource(ai_debugEntIndex, -1, DVAR_SOURCE_INTERNAL);
    // The goals must let go of the volume before it is freed, or the actor would keep pointers to
    // a freed entity.
    m_ent->actor->goal.codeGoal.volume = nullptr;
    m_ent->actor->goal.scriptGoal.volume = nullptr;
    G_FreeEntity(volume);
}

TEST_F(ActorDebugTest, TheTargetLineShowsWhatTheActorSees)
{
    const float at[3] = {400.0f, 0.0f, 0.0f};
    game_entity_t *player = AddPlayer(0, at, 2);
    actor_t *a = m_ent->actor;
    a->sentient->targetEnt.setEnt(player);
    // The cache is held by reference, so the writes below change the very entry the display reads
    // for this player.
    vis_cache_t &cache = Actor_GetSentientInfo(a, player->sentient)->VisCache;
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};

    cache.bVisible = 0;
    Draw(ENTINFO_ALL_LINES, kNear);
    EXPECT_EQ(1, LinesOfColor(red));
    cache.bVisible = 1;
    // The age limit is inclusive: a sighting 250 ms old still draws green, and one of 251 ms turns
    // yellow. An entry that is not visible draws red.
    cache.iLastUpdateTime = level.time - 250;
    Draw(ENTINFO_ALL_LINES, kNear);
    EXPECT_EQ(1, LinesOfColor(green));
    cache.iLastUpdateTime = level.time - 251;
    Draw(ENTINFO_ALL_LINES, kNear);
    EXPECT_EQ(1, LinesOfColor(yellow));
    EXPECT_EQ(0, LinesOfColor(green));
    // The line ends at the player's eyes.
    vec3_t eye;
    Sentient_GetEyePosition(player->sentient, eye);
    const TestDebugLine *lines = TestDebug_Lines();
    int toEye = 0;
    for (int i = 0; i < TestDebug_LineCount(); ++i) {
        const TestDebugLine &l = lines[i];
        // The capture still holds the last draw, the yellow one. The end point is compared
        // exactly, so it must be the eye position itself and not merely close to it.
        toEye += l.color[0] == yellow[0] && l.color[1] == yellow[1] && l.color[2] == yellow[2] && l.end[0] == eye[0] &&
                 l.end[1] == eye[1] && l.end[2] == eye[2];
    }
    EXPECT_EQ(1, toEye) << "eye height " << eye[2];
    a->sentient->targetEnt.setEnt(nullptr);
}

// "minDistForceFaceEnemy" shows while what the path has left beyond its lookahead is 128 or
// less, however long the current leg.
TEST_F(ActorDebugTest, TheMovementTextTellsWhenThePathEndsWithinReach)
{
    ActorEntInfoText text;
    // Matches a whole line, not a part of one, so extra text on a line makes the check fail.
    const auto has = [&](const std::string &line) {
        for (int i = 0; i < text.count; ++i) {
            if (line == text.lines[i])
                return true;
        }
        return false;
    };
    struct Case {
        const char *name;
        int lookaheadNextNode;
        bool shown;
    };
    path_t &path = m_ent->actor->navigation.Path;
    for (const Case c : {Case{"the lookahead at the end of a long leg", 0, true},
                         Case{"the lookahead at the start of a short leg before a long one", 2, false}}) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty path, so no field of the previous case can affect it.
        path = path_t{};
        path.wPathLen = path.wOrigPathLen = 3;
        path.pts[0].fOrigLength = 300.0f;
        path.pts[1].fOrigLength = 400.0f;
        // With next node 0 no leg is left after it, so the text shows although the current length
        // is 400. With next node 2 the lengths 400 and 300 of points 1 and 0 are still ahead, far
        // over 128, so a current length of only 100 does not bring the text up.
        path.fCurrLength = c.lookaheadNextNode == 0 ? 400.0f : 100.0f;
        path.fLookaheadDist = c.lookaheadNextNode == 0 ? 50.0f : 10.0f;
        path.lookaheadNextNode = static_cast<int16_t>(c.lookaheadNextNode);
        path.fLookaheadAmount = 1.0f;
        Actor_BuildEntInfoText(m_ent->actor, ENTINFO_SELECTED_LINES, 1, &text);
        EXPECT_TRUE(has("has path"));
        EXPECT_EQ(c.shown, has("minDistForceFaceEnemy"));
    }
    path = path_t{};
}

TEST_F(ActorDebugTest, TheTextShowsTheChosenSet)
{
    ActorEntInfoText text;
    const std::string n = std::to_string(m_ent->s.number);
    const auto has = [&](const std::string &line) {
        for (int i = 0; i < text.count; ++i) {
            if (line == text.lines[i])
                return true;
        }
        return false;
    };
    // The third argument picks the set of text; 1 is the brief one. In this mode the text is the
    // bare entity number alone, whatever else the set would hold.
    Actor_BuildEntInfoText(m_ent->actor, ENTINFO_ALL_GOALS, 1, &text);
    ASSERT_EQ(1, text.count);
    EXPECT_EQ(n, text.lines[0]);

    m_ent->actor->combat.pacifist = 1;
    Actor_BuildEntInfoText(m_ent->actor, ENTINFO_ALL_LINES, 1, &text);
    EXPECT_EQ(n + " : <noname> (brief)", text.lines[0]);
    EXPECT_TRUE(has("no target"));
    // The brief set leaves health out. The selected-entity mode further down is given the same
    // argument of 1 and still has to show it.
    EXPECT_FALSE(has("health: " + std::to_string(m_ent->health)));
    EXPECT_TRUE(has("PACIFIST FLAG: ON"));
    EXPECT_TRUE(has("IN BADPLACE: NONE AWARENESS:" + std::string(va("%3.2f", m_ent->actor->badplaceawareness))));
    m_ent->actor->inBadPlace = ACTOR_BADPLACE_REALLY_BAD;
    m_ent->actor->badplaceawareness = 0.5f;
    Actor_BuildEntInfoText(m_ent->actor, ENTINFO_ALL_LINES, 1, &text);
    EXPECT_TRUE(has("IN BADPLACE: Yes-ReallyBad AWARENESS:0.50"));
    m_ent->actor->inBadPlace = ACTOR_BADPLACE_NONE;
    // This reads the text built before the flag was reset, which the reset does not alter. The
    // brief set ends with the goal radius, 64 from SetUp.
    EXPECT_EQ(std::string("GoalRadius: 64"), text.lines[text.count - 1]);

    // The selected-entity line mode shows every set.
    Actor_BuildEntInfoText(m_ent->actor, ENTINFO_SELECTED_LINES, 1, &text);
    EXPECT_EQ(n + " : <noname>", text.lines[0]);
    EXPECT_TRUE(has("health: " + std::to_string(m_ent->health)));
    EXPECT_TRUE(has("physics " + std::to_string(m_ent->actor->Physics.ePhysicsType)));
    Actor_BuildEntInfoText(m_ent->actor, ENTINFO_ALL_LINES, 0, &text);
    EXPECT_EQ(n + " : <noname>", text.lines[0]);
}

TEST_F(ActorDebugTest, TheStateTextNamesTheAnimStateTheEntityPlays)
{
    ActorEntInfoText text;
    const auto prefixed = [&](const std::string &start) {
        for (int i = 0; i < text.count; ++i) {
            // Searching backwards from position 0 can only match at the very start, so this tests
            // for a prefix.
            if (std::string(text.lines[i]).rfind(start, 0) == 0)
                return true;
        }
        return false;
    };
    // Scripts are off, so the game start left the precached definitions unread.
    Actor_BuildEntInfoText(m_ent->actor, ENTINFO_ALL_LINES, 4 /* state */, &text);
    // The baseline has to be taken before the definitions are loaded; afterwards the same request
    // must give exactly one line more.
    const int without = text.count;
    BG_LoadAnimStateDefs(Hunk_AllocAnimStateDefServer);
    ASSERT_TRUE(BG_AnimStateDef_IsValidState(&m_ent->s));
    unsigned int aiType = 0, state = 0, alias = 0;
    BG_AnimStateDef_GetNames(&m_ent->s, &aiType, &state, &alias);
    // The expected text stops at the closing bracket and is compared as a prefix, so whatever
    // follows the state name is left open.
    const std::string line = std::string(SL_ConvertToString(aiType)) + ": [" + SL_ConvertToString(state) + "]";
    Actor_BuildEntInfoText(m_ent->actor, ENTINFO_ALL_LINES, 4, &text);
    EXPECT_EQ(without + 1, text.count);
    EXPECT_TRUE(prefixed(line)) << line;
    Actor_BuildEntInfoText(m_ent->actor, ENTINFO_ALL_LINES, 3 /* movement */, &text);
    EXPECT_FALSE(prefixed(line)) << "the movement set leaves it out";
}

// The animation text's head names the entity, its modes and, once its definition has the state
// it plays, the definition, the state and the sub-state.
TEST_F(ActorDebugTest, TheAnimationTextHeadNamesTheStateTheDefinitionPlays)
{
    char header[ENTINFO_TEXT_MAX_LINES * ENTINFO_TEXT_LINE_SIZE];
    Actor_BuildAnimTreeHeader(m_ent->actor, header, sizeof(header));
    const std::string n = std::to_string(m_ent->s.number);
    // The line break after the number is part of the match. Without it, entity 1 would also be
    // satisfied by a header for entity 12.
    EXPECT_EQ(0u, std::string(header).rfind("Entity " + n + "\n", 0)) << header;
    EXPECT_EQ(std::string::npos, std::string(header).find("ASD")) << "no definitions read yet";
    BG_LoadAnimStateDefs(Hunk_AllocAnimStateDefServer);
    ASSERT_TRUE(BG_AnimStateDef_IsValidState(&m_ent->s));
    unsigned int aiType = 0, state = 0, alias = 0;
    BG_AnimStateDef_GetNames(&m_ent->s, &aiType, &state, &alias);
    // The header is text copied into the buffer, so it has to be built again before it can show
    // the loaded definitions.
    Actor_BuildAnimTreeHeader(m_ent->actor, header, sizeof(header));
    // An id of 0 stands for no string and becomes an empty name, without being passed to the
    // string table.
    const auto name = [](unsigned int s) { return std::string(s ? SL_ConvertToString(s) : ""); };
    const std::string asd =
        "\nASD " + name(aiType) + ":\nstate - " + name(state) + " : subState - " + name(alias) + "\n";
    EXPECT_NE(std::string::npos, std::string(header).find(asd)) << header;
}

TEST_F(ActorDebugTest, TheGoalColourRampsOverEachSecondAlternately)
{
    // The blink function remembers its switch time between calls, so the samples depend on each
    // other and must be taken in rising time order.
    const int t0 = 100000;
    const float first = Actor_DebugBlinkValue(t0);
    const float quarter = Actor_DebugBlinkValue(t0 + 250);
    const float half = Actor_DebugBlinkValue(t0 + 500);
    // Which way the ramp starts is not assumed. The first two samples settle it, and the later
    // ones are checked against that: the same way at 500 ms, the opposite way past 1000.
    const bool falling = quarter < first;
    EXPECT_EQ(falling, half < quarter);
    // A full ramp takes one second, so 250 ms moves the value by 0.25 in either direction.
    EXPECT_NEAR(0.25f, std::abs(quarter - first), 1e-5f);
    // Past the switch the ramp turns the other way.
    const float next = Actor_DebugBlinkValue(t0 + 1001);
    const float nextQuarter = Actor_DebugBlinkValue(t0 + 1251);
    EXPECT_EQ(!falling, nextQuarter < next);
    // A switch time far ahead (a new level's clock) starts over.
    const float restarted = Actor_DebugBlinkValue(50);
    EXPECT_GE(restarted, 0.0f);
    EXPECT_LE(restarted, 1.0f);
}

TEST_F(ActorDebugTest, TheFramesEntityInfoPassDrawsTheActorsItSelects)
{
    SetMode(ENTINFO_OFF);
    G_DrawEntityInfo();
    EXPECT_EQ(0, TestDebug_LineCount());
    SetMode(ENTINFO_ALL_GOALS);
    G_DrawEntityInfo();
    // At least one marker is expected here because this mode draws every actor, and the map may
    // hold others besides the spawned one. The selected mode below must give exactly 17 lines.
    EXPECT_GE(TestDebug_LineCount(), kGoalMarkerLines);

    TestDebug_ClearLines();
    SetMode(ENTINFO_SELECTED_GOALS);
    Dvar_SetIntFromSource(ai_debugEntIndex, m_ent->s.number, DVAR_SOURCE_INTERNAL);
    G_DrawEntityInfo();
    EXPECT_EQ(kGoalMarkerLines, TestDebug_LineCount());
    Dvar_SetIntFromSource(ai_debugEntIndex, -1, DVAR_SOURCE_INTERNAL);
    TestDebug_ClearLines();
    // With nothing selected the pass draws nothing, whereas calling Actor_EntInfo directly in the
    // same mode draws the goal. Choosing the entity is therefore the work of the pass, not of the
    // actor's display.
    G_DrawEntityInfo();
    EXPECT_EQ(0, TestDebug_LineCount());
}

// On the lane graph, with lane nodes 0 and 1 made cover nodes inside the actor's goal radius and
// a goal volume round node 0 only: "ai_showGoalVolumeNodes" marks node 0 with the node display's
// box, in its type's colour, and leaves node 1 out.
using ActorDebugLaneTest = ZombieLaneGameTest;

TEST_F(ActorDebugLaneTest, TheNodesInsideTheGoalVolumeAreMarked)
{
    actor_t *a = &g_actors[0];
    m_type->SetModel(a->ent);
    game_entity_t *volume = G_Spawn();
    Vec3Copy(g_pathData.nodes[0].constant.origin, volume->r.currentOrigin);
    // The bounds are relative to the volume's origin, which is node 0's position, so the box
    // reaches 50 units to each side of that node.
    Vec3Set(volume->r.mins, -50.0f, -50.0f, -10.0f);
    Vec3Set(volume->r.maxs, 50.0f, 50.0f, 60.0f);
    Vec3Copy(a->ent->r.currentOrigin, a->goal.codeGoal.pos);
    a->goal.codeGoal.radius = 150.0f;
    a->goal.codeGoal.height = 80.0f;
    a->goal.codeGoal.volume = volume;
    for (int i = 0; i < 2; ++i)
        g_pathData.nodes[i].constant.type = NODE_COVER_STAND;
    const float coverStand[4] = {0.0f, 0.54f, 0.66f, 1.0f};
    // Only red, green and blue are compared, so the alpha of a node's box does not matter. The
    // goal marker's lines are captured as well but have other colours and are not counted.
    const auto markerLines = [&] {
        Dvar_SetFromStringByName("g_entinfo", "4");
        TestDebug_ClearLines();
        const float viewer[3] = {0.0f, 0.0f, 0.0f};
        Actor_EntInfo(a->ent, viewer);
        int n = 0;
        for (int i = 0; i < TestDebug_LineCount(); ++i) {
            const float *c = TestDebug_Lines()[i].color;
            n += c[0] == coverStand[0] && c[1] == coverStand[1] && c[2] == coverStand[2];
        }
        return n;
    };
    EXPECT_EQ(0, markerLines()) << "the setting is off by default";
    Dvar_SetBool(ai_showGoalVolumeNodes, true);
    // A box has 12 edges; 24 lines would mean that node 1 was marked too.
    EXPECT_EQ(12, markerLines()) << "one node box";
    Dvar_SetBool(ai_showGoalVolumeNodes, false);
    // The nodes belong to the global path graph, so their type is changed back after the test.
    for (int i = 0; i < 2; ++i)
        g_pathData.nodes[i].constant.type = NODE_PATHNODE;
    Dvar_SetFromStringByName("g_entinfo", "0");
    // The goal drops its pointer first, so the actor is not left with a freed volume.
    a->goal.codeGoal.volume = nullptr;
    G_FreeEntity(volume);
    TestDebug_ClearLines();
}

} // namespace
