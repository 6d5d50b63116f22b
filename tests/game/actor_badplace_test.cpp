// Bad places on the zombies test map with its lane graph: the full table's eviction, short and
// anonymous places, the segment and point queries, the script functions and an actor that flees.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "support/cl_debug_capture.h"
#include "clientscript/scr_stringlist.h"
#include "game/actor_badplace.h"
#include "game/actor_dvars.h"
#include "game/actor_goal.h"
#include "game/actor_test_support.h"
#include "game/g_builtin_test_support.h"
#include "game/g_local.h"
#include "game/g_utils.h"
#include "game/path_dynamic.h"
#include "game/path_graph.h"
#include "game/sentient.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "game/g_debug_draw.h"
#include "server/sv_game.h"
#include "support/zombie_path_lane.h"
#include "universal/com_vector.h"

namespace {

// Checks bad places through their C++ calls, their script functions and the actor's think, on a
// lane of path nodes whose links count, per team, the places lying across them. Making a place
// raises those counts and dropping it lowers them again, so many tests read the first link's count
// beside the number of records in use. Time stands still unless a test adds to level.time;
// NextFrame does that and then runs BadPlace_Frame, where pended places are made and ended or
// removed ones are freed. Claimed nodes, switches and the debug line buffer are shared state,
// which the tests put back themselves.
constexpr int kAxis = 2;
// The team number indexes per-team arrays, while its bit (1 << 2 = 4) goes into team masks; the
// two cannot be swapped.
constexpr int kAxisFlag = 1 << kAxis;

class BadPlaceTest : public BuiltinCalls<ZombieLaneGameTest> {
protected:
    void SetUp() override
    {
        BuiltinCalls<ZombieLaneGameTest>::SetUp();
        m_actor = &g_actors[0];
        m_type->SetModel(m_actor->ent);
        Sentient_SetTeam(m_actor->sentient, kAxis);
        m_actor->badplaceawareness = 1.0f;
    }
    void TearDown() override
    {
        // Some tests end with the actor still on a path over the lane, so it is dropped while the
        // actor still exists.
        Actor_ClearPath(m_actor);
        BuiltinCalls<ZombieLaneGameTest>::TearDown();
    }
    static path_node_t *Node(int i) { return &g_pathData.nodes[i]; }
    // The map's brush model 1 (a 200-unit square) turned by 45 degrees over the lane's corner;
    // null when the model cannot be set.
    static game_entity_t *TurnedBrush()
    {
        game_entity_t *brush = G_Spawn();
        brush->s.index = 1;
        Vec3Set(brush->r.currentOrigin, -28.0f, -180.0f, 0.0f);
        Vec3Set(brush->r.currentAngles, 0.0f, 45.0f, 0.0f);
        // Origin and angles are set before the model, so they are in place when the call works out
        // the entity's bounds. On success the caller owns the brush and has to free it.
        if (SV_SetBrushModel(brush))
            return brush;
        G_FreeEntity(brush);
        return nullptr;
    }
    // A full cylinder around the lane node.
    static badplace_shape_t CylinderAt(const float *origin, float radius)
    {
        // Zeroing leaves angle0 at 0, so with angle1 at 360 the arc closes into a full cylinder.
        // Its origin is mid-height: it reaches 64 units up and down.
        badplace_shape_t shape = {};
        Vec3Copy(origin, shape.arc.origin);
        shape.arc.radius = radius;
        shape.arc.halfHeight = 64.0f;
        shape.arc.angle1 = 360.0f;
        return shape;
    }
    static badplace_shape_t FarAway()
    {
        // Far off the lane, so such a place fills a record without changing any link count the
        // tests read.
        const vec3_t far = {5000.0f, 5000.0f, 0.0f};
        return CylinderAt(far, 10.0f);
    }
    // The count of the lane's first link (node 0 to node 1) for the axis.
    static int FirstLinkCount()
    {
        const path_node_t *from = Node(0);
        for (int l = 0; l < from->constant.totalLinkCount; ++l) {
            // Links are searched by their target because their order in the node is not fixed
            // here.
            if (from->constant.Links[l].nodeNum == 1)
                return from->constant.Links[l].ubBadPlaceCount[kAxis];
        }
        // A missing link gives -1, so it cannot pass for a link with a count of 0.
        return -1;
    }
    static int InUse()
    {
        int count = 0;
        // A place past its end or removed still counts until a later frame frees its record.
        for (const badplace_t &place : g_badplaces)
            count += place.type != BADPLACE_FREE;
        return count;
    }
    void NextFrame(int ms = 50)
    {
        // Time moves first, so the update already sees the new time when it decides what has
        // ended.
        level.time += ms;
        BadPlace_Frame();
    }

    actor_t *m_actor = nullptr;
};

TEST_F(BadPlaceTest, AFullTableEvictsTheReallyBadPlaceNearestExpiryOrRecordZeroAndDropsItsCounts)
{
    // Lies across the link from node 0 to node 1, so its creation shows as a count of 1.
    const float between[3] = {-128.0f, -50.0f, Node(0)->constant.origin[2]};
    const badplace_shape_t overLink = CylinderAt(between, 30.0f);
    ASSERT_EQ(&g_badplaces[0], BadPlace_Create(&overLink, 0, 60000, kAxisFlag, BADPLACE_ARC));
    ASSERT_EQ(1, FirstLinkCount());
    const badplace_shape_t far = FarAway();
    // Starts at 1 because record 0 holds the place over the link; the rest are filled with places
    // off the lane.
    for (int i = 1; i < MAX_BADPLACES; ++i)
        BadPlace_Create(&far, 0, 60000, kAxisFlag, BADPLACE_ARC);
    ASSERT_EQ(MAX_BADPLACES, InUse());

    // All records are plain and end together, so record 0 is taken. The new place is far away, so
    // the link's count can only fall to 0 if the old shape is taken off first.
    EXPECT_EQ(&g_badplaces[0], BadPlace_Create(&far, 0, 1000, kAxisFlag, BADPLACE_ARC)) << "no really bad place";
    EXPECT_EQ(0, FirstLinkCount()) << "the evicted shape's counts go before the record is reused";

    // Records are patched by hand to set up the choice: 20 ends in 3000 ms and goes before 10,
    // which ends in 5000 ms. Record 20 then holds a plain place ending in 1000 ms, yet 10 goes
    // next, because a really bad place is preferred over a plain one that ends sooner.
    g_badplaces[10].type = BADPLACE_REALLY_BAD;
    g_badplaces[10].endtime = level.time + 5000;
    g_badplaces[20].type = BADPLACE_REALLY_BAD;
    g_badplaces[20].endtime = level.time + 3000;
    EXPECT_EQ(&g_badplaces[20], BadPlace_Create(&far, 0, 1000, kAxisFlag, BADPLACE_ARC));
    EXPECT_EQ(BADPLACE_ARC, g_badplaces[20].type);
    EXPECT_EQ(&g_badplaces[10], BadPlace_Create(&far, 0, 1000, kAxisFlag, BADPLACE_ARC));
    EXPECT_EQ(MAX_BADPLACES, InUse());
}

TEST_F(BadPlaceTest, AShortPlaceWarnsAndExpiresInTheFrameAfterItsEnd)
{
    const badplace_shape_t far = FarAway();
    MarkPrints();
    // 100 ms is below the 250 ms limit, which brings the warning but does not stop the place from
    // being made.
    badplace_t *place = BadPlace_Create(&far, 0, 100, kAxisFlag, BADPLACE_ARC);
    ASSERT_TRUE(place);
    EXPECT_NE(std::string::npos, PrintsSinceMark().find("WARNING: A badplace was created with duration [0.10 second], "
                                                        "which is less than the ping time [0.25 second]\n"));
    // With the place made at T and ending at T + 100, the frame at T + 100 leaves it alone, the
    // one at T + 150 only flags it and the one at T + 200 frees the record. Code holding a place
    // must expect it to outlive its end time by these frames.
    NextFrame(100);
    EXPECT_EQ(BADPLACE_ARC, place->type) << "at its end time";
    NextFrame();
    EXPECT_EQ(BADPLACE_ARC, place->type) << "flagged after its end";
    NextFrame();
    EXPECT_EQ(BADPLACE_FREE, place->type);

    MarkPrints();
    // Exactly 250 ms gives no warning: the limit itself is long enough.
    BadPlace_Create(&far, 0, 250, kAxisFlag, BADPLACE_ARC);
    EXPECT_EQ("", PrintsSinceMark());
}

TEST_F(BadPlaceTest, ScriptPlacesNeedADurationOrANameAndABrushMayNotTilt)
{
    // Starts 20 units below the node, so a cylinder 100 high spans from 20 below to 80 above it
    // and takes in the link at node height.
    const Arg origin = V(-128.0f, -50.0f, Node(0)->constant.origin[2] - 20.0f);
    EXPECT_EQ("anonymous bad places must have a duration",
              Error("badplace_cylinder", {S(""), F(0.0f), origin, F(50.0f), F(100.0f), S("axis")}));
    EXPECT_EQ(0, InUse());
    EXPECT_EQ("", Error("badplace_cylinder", {S("fire"), F(0.0f), origin, F(50.0f), F(100.0f), S("axis")}));
    ASSERT_EQ(1, InUse());
    // A duration of 0 is stored as the largest int, so a named place does not run out and has to
    // be deleted by name.
    EXPECT_EQ(INT_MAX, g_badplaces[0].endtime);
    EXPECT_EQ(kAxisFlag, g_badplaces[0].teamflags);
    // The script gives the full height of 100, while the record keeps half of it.
    EXPECT_EQ(50.0f, g_badplaces[0].shape.arc.halfHeight) << "the cylinder rises from its origin";
    EXPECT_EQ(1, FirstLinkCount());

    // Deleting does not free the record by itself here; the frame that follows frees it and takes
    // its count off the link.
    EXPECT_EQ("", Error("badplace_delete", {S("fire")}));
    NextFrame();
    EXPECT_EQ(0, InUse());
    EXPECT_EQ(0, FirstLinkCount());

    game_entity_t *brush = G_Spawn();
    // Index 2 is the roll. Turning about the vertical axis is index 1, which the turned brush of
    // other tests uses.
    brush->r.currentAngles[2] = 10.0f;
    EXPECT_EQ("a bad place brush may not be pitched or rolled",
              Error("badplace_brush", {S(""), F(5.0f), E(brush->s.number), S("axis")}));
    EXPECT_EQ(0, InUse());
    G_FreeEntity(brush);
    EXPECT_EQ("bad places apply to the teams neutral, allies, axis, team3 and team4 only",
              Error("badplace_cylinder", {S(""), F(5.0f), origin, F(50.0f), F(100.0f), S("team5")}));
}

// The turned brush over the lane's corner: node 1 lies inside its bounds but outside the turned
// square, so only links entering the square count.
TEST_F(BadPlaceTest, ATurnedBrushCountsTheLinksEnteringItsBrushes)
{
    game_entity_t *brush = TurnedBrush();
    ASSERT_NE(nullptr, brush);
    const float *a = Node(1)->constant.origin;
    // Without this the test would prove little: a node outside the bounds would be left out by a
    // plain box check too, and the 0 for node 1 would say nothing about the turned square.
    ASSERT_TRUE(a[0] >= brush->r.absmin[0] && a[0] <= brush->r.absmax[0] && a[1] >= brush->r.absmin[1] &&
                a[1] <= brush->r.absmax[1])
        << "node 1 is inside the bounds";
    // Each direction is a link of its own with its own count, so (1, 2) and (2, 1) are looked up
    // separately.
    const auto count = [](int from, int to) {
        const path_node_t *node = Node(from);
        for (int l = 0; l < node->constant.totalLinkCount; ++l) {
            if (node->constant.Links[l].nodeNum == to)
                return static_cast<int>(node->constant.Links[l].ubBadPlaceCount[kAxis]);
        }
        return -1;
    };
    // Goes straight to the link counts and makes no record, so no frame will undo it; the same
    // call with -1 has to follow before the brush is freed.
    Path_BadPlaceBrush(brush, 1 << kAxis, 1);
    EXPECT_EQ(1, count(1, 2)) << "node 2 is inside the turned square";
    EXPECT_EQ(0, count(0, 1)) << "node 1 is not";
    EXPECT_EQ(0, count(2, 1)) << "a link leaving the brush";
    Path_BadPlaceBrush(brush, 1 << kAxis, -1);
    EXPECT_EQ(0, count(1, 2));
    G_FreeEntity(brush);
}

TEST_F(BadPlaceTest, RemovingAPlaceClearsTheMarkOfFleeingActorsNoLongerInside)
{
    const float *at = m_actor->ent->r.currentOrigin;
    // The actor stands 10 units from the centre of a place with radius 60, so it is well inside.
    const float centre[3] = {at[0], at[1] + 10.0f, at[2]};
    const badplace_shape_t shape = CylinderAt(centre, 60.0f);
    // The test holds its own reference until the removal is done, because the place is looked up
    // by this string's id.
    const unsigned int name = SL_GetString("smoke", 0);
    ASSERT_TRUE(BadPlace_Create(&shape, name, 0, kAxisFlag, BADPLACE_ARC));
    EXPECT_EQ(INT_MAX, g_badplaces[0].endtime) << "a named place without duration stays";
    ASSERT_EQ(ACTOR_BADPLACE_NORMAL, m_actor->inBadPlace);
    // The re-check on removal concerns actors in the flee state, so the actor has to be in it
    // before the place goes.
    Actor_SetState(m_actor, AIS_BADPLACE);
    Think(m_actor->ent);
    ASSERT_EQ(AIS_BADPLACE, m_actor->state.eState[0]);
    NextFrame();
    EXPECT_EQ(ACTOR_BADPLACE_NORMAL, m_actor->inBadPlace) << "nothing removed, nothing re-checked";
    // The actor counts as outside because the place is gone, not because it has walked out. The
    // mark is dropped in the next frame, together with the record.
    EXPECT_TRUE(BadPlace_Remove(name));
    SL_RemoveRefToString(name);
    NextFrame();
    EXPECT_EQ(0, InUse());
    EXPECT_EQ(ACTOR_BADPLACE_NONE, m_actor->inBadPlace);
    // Fleeing claims a node as refuge; the claim is released so that it does not outlast the test.
    Sentient_ClaimNode(m_actor->sentient, nullptr);
}

TEST_F(BadPlaceTest, SwitchedOffNoPlaceIsMade)
{
    // The switch is global. The check after it is an EXPECT, which does not leave the test on
    // failure, so the switch is always turned back on.
    Dvar_SetBool(ai_enableBadPlaces, false);
    const badplace_shape_t far = FarAway();
    EXPECT_EQ(nullptr, BadPlace_Create(&far, 0, 1000, kAxisFlag, BADPLACE_ARC));
    Dvar_SetBool(ai_enableBadPlaces, true);
    EXPECT_EQ(0, InUse());
}

TEST_F(BadPlaceTest, SegmentsCrossOnlyFullCylindersOfTheirTeams)
{
    const vec3_t centre = {0.0f, 0.0f, 0.0f};
    badplace_shape_t cylinder = CylinderAt(centre, 50.0f);
    BadPlace_Create(&cylinder, 0, 10000, kAxisFlag, BADPLACE_ARC);
    // Each row is a segment against a cylinder of radius 50 and half height 64 at the origin. The
    // radius is widened by 30 to 80, so a line passing at y = 70 crosses and one at y = 90 does
    // not. The slanting segment is at height 0 over the centre, while the one above runs from 100
    // to 120, over the top at 64.
    struct Row {
        vec3_t start, end;
        int teams;
        bool crosses;
    } rows[] = {
        {{-200, 70, 0}, {200, 70, 0}, kAxisFlag, true},    // within radius + 30
        {{-200, 90, 0}, {200, 90, 0}, kAxisFlag, false},   // beyond it
        {{-200, 0, 0}, {200, 0, 0}, 1 << 1, false},        // another team
        {{-200, 0, 100}, {200, 0, 120}, kAxisFlag, false}, // above
        {{-200, 0, -100}, {200, 0, 100}, kAxisFlag, true}, // slanting through
        {{0, 0, -500}, {0, 0, 500}, kAxisFlag, false},     // vertical: never
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.crosses, BadPlace_SegmentCrossesCylinder(row.start, row.end, row.teams)) << row.start[1];
    // About 20.6 units from the centre, inside the radius of 50; the other point, at 100, lies
    // beyond even the widened 80.
    const vec3_t inside = {20.0f, 5.0f, 0.0f};
    const vec3_t outside = {100.0f, 0.0f, 0.0f};
    EXPECT_TRUE(BadPlace_PointInAny(inside));
    EXPECT_FALSE(BadPlace_PointInAny(outside));
    // The plain radius is reported, without the 30 units that the segment query adds.
    EXPECT_EQ(50.0f, BadPlace_LargestRadius());
}

TEST_F(BadPlaceTest, APendedPlaceIsMadeAtTheNextFrameAndCutsPathsAcrossIt)
{
    const vec3_t end = {kZombieLane[4][0], kZombieLane[4][1], Node(4)->constant.origin[2]};
    ASSERT_TRUE(Actor_FindPathToPoint(m_actor, end, nullptr, true));
    // Copied out, as is the point count, because the place changes the actor's path where it
    // stands.
    const vec3_t goal = {m_actor->navigation.Path.vFinalGoal[0], m_actor->navigation.Path.vFinalGoal[1],
                         m_actor->navigation.Path.vFinalGoal[2]};
    const int points = m_actor->navigation.Path.wPathLen;
    const float between[3] = {-128.0f, -150.0f, Node(2)->constant.origin[2]};
    const badplace_shape_t shape = CylinderAt(between, 30.0f);
    const unsigned int name = SL_GetString("grenade", 0);
    BadPlace_Pend(&shape, name, 2000, kAxisFlag, BADPLACE_REALLY_BAD);
    // Dropped before the place exists, so the pended entry has to keep the name alive until the
    // next frame; the name check after that frame relies on it.
    SL_RemoveRefToString(name);
    // A pended place takes no record yet, so it cannot evict one before the frame.
    EXPECT_EQ(0, InUse());
    NextFrame();
    ASSERT_EQ(1, InUse());
    EXPECT_EQ(BADPLACE_REALLY_BAD, g_badplaces[0].type);
    EXPECT_STREQ("grenade", SL_ConvertToString(g_badplaces[0].name));
    EXPECT_LT(m_actor->navigation.Path.wPathLen, points) << "the path ends before the place";
    EXPECT_EQ(goal[0], m_actor->navigation.Path.vFinalGoal[0]) << "the goal is kept for the re-plan";
    EXPECT_EQ(goal[1], m_actor->navigation.Path.vFinalGoal[1]);
}

TEST_F(BadPlaceTest, ShownPlacesDrawCylindersAsThreeCirclesAndArcsWithTheirEdges)
{
    const vec3_t centre = {0.0f, 0.0f, 0.0f};
    badplace_shape_t cylinder = CylinderAt(centre, 50.0f);
    BadPlace_Create(&cylinder, 0, 10000, kAxisFlag, BADPLACE_ARC);
    // The buffer collects lines across draws, so it is emptied before each draw that is counted.
    TestDebug_ClearLines();
    BadPlace_DebugDraw();
    const int cylinderLines = TestDebug_LineCount();
    ASSERT_GT(cylinderLines, 0);
    int red = 0;
    // Red has no green part and orange does, so a zero green tells them apart. The three circles
    // have equally many lines, which makes red exactly a third.
    for (int i = 0; i < cylinderLines; ++i)
        red += TestDebug_Lines()[i].color[1] == 0.0f;
    EXPECT_EQ(cylinderLines / 3, red) << "one red circle at the origin, two orange at the ends";

    // The cylinder would otherwise be drawn along with the arc and spoil the count of edges.
    BadPlace_Clear();
    badplace_shape_t arc = cylinder;
    arc.arc.angle0 = 0.0f;
    arc.arc.angle1 = 90.0f;
    BadPlace_Create(&arc, 0, 10000, kAxisFlag, BADPLACE_ARC);
    TestDebug_ClearLines();
    BadPlace_DebugDraw();
    const TestDebugLine *lines = TestDebug_Lines();
    int edges = 0;
    for (int i = 0; i < TestDebug_LineCount(); ++i) {
        EXPECT_EQ(1.0f, lines[i].color[0]);
        // Circle pieces start a radius away from the centre, so a line starting at x = 0, y = 0
        // must be an edge. Two edges at two heights make 4.
        edges += lines[i].start[0] == 0.0f && lines[i].start[1] == 0.0f;
    }
    EXPECT_EQ(4, edges) << "start and end radius lines at the bottom and the top";

    // Without a radius of its own an arc takes the arc event's default radius (256).
    BadPlace_Clear();
    arc.arc.radius = 0.0f;
    BadPlace_Create(&arc, 0, 10000, kAxisFlag, BADPLACE_ARC);
    TestDebug_ClearLines();
    BadPlace_DebugDraw();
    int edgesOf256 = 0;
    for (int i = 0; i < TestDebug_LineCount(); ++i) {
        const TestDebugLine &l = TestDebug_Lines()[i];
        // Only the flat length is measured, and the slack of 0.01 takes up rounding in the
        // computed end points.
        edgesOf256 += l.start[0] == 0.0f && l.start[1] == 0.0f &&
                      std::fabs(std::hypot(l.end[0] - l.start[0], l.end[1] - l.start[1]) - 256.0f) < 0.01f;
    }
    EXPECT_EQ(4, edgesOf256);
    TestDebug_ClearLines();
}

// A brush place is its brush entity's outline in red, turned as the brush is.
TEST_F(BadPlaceTest, ShownBrushPlacesDrawTheBrushOutline)
{
    game_entity_t *brush = TurnedBrush();
    ASSERT_NE(nullptr, brush);
    badplace_shape_t shape = {};
    shape.brush.ent = brush;
    BadPlace_Create(&shape, 0, 10000, kAxisFlag, BADPLACE_BRUSH);
    ASSERT_EQ(1, InUse());
    // Turns the buffered lines into plain arrays that compare with ==, checks that each is red,
    // and empties the buffer so that the next draw is collected on its own.
    const auto drawn = [] {
        std::vector<std::array<float, 6>> lines;
        for (int i = 0; i < TestDebug_LineCount(); ++i) {
            const TestDebugLine &l = TestDebug_Lines()[i];
            EXPECT_EQ(1.0f, l.color[0]);
            EXPECT_EQ(0.0f, l.color[1]);
            lines.push_back({l.start[0], l.start[1], l.start[2], l.end[0], l.end[1], l.end[2]});
        }
        TestDebug_ClearLines();
        return lines;
    };
    TestDebug_ClearLines();
    BadPlace_DebugDraw();
    const auto place = drawn();
    const vec4_t red = {1.0f, 0.0f, 0.0f, 1.0f};
    // The brush drawn directly serves as the expected result. The comparison is exact and in
    // order, so both ways of drawing must give the same lines in the same sequence.
    G_DebugBrush(brush, red, 0, 1);
    EXPECT_EQ(drawn(), place);
    // The turned square's corners lie inside its bounds' corners.
    float farthest = 0.0f;
    for (const auto &l : place)
        farthest = std::max(farthest, std::fabs(l[0] - brush->r.currentOrigin[0]));
    EXPECT_LT(farthest, brush->r.absmax[0] - brush->r.currentOrigin[0] + 0.01f);
    // The place refers to the brush entity, so it has to go before the entity is freed.
    BadPlace_Clear();
    G_FreeEntity(brush);
}

TEST_F(BadPlaceTest, AnActorInsideFleesToASafeNodeAndReturnsToExposed)
{
    const float *at = m_actor->ent->r.currentOrigin;
    const float centre[3] = {at[0], at[1] + 10.0f, at[2]};
    // The script's origin is the cylinder's bottom: 20 below the actor and 100 high, it reaches 80
    // above the actor's origin.
    EXPECT_EQ("", Error("badplace_cylinder", {S(""), F(30.0f), V(centre[0], centre[1], centre[2] - 20.0f), F(60.0f),
                                              F(100.0f), S("axis")}));
    EXPECT_EQ(ACTOR_BADPLACE_NORMAL, m_actor->inBadPlace);
    Actor_SetState(m_actor, AIS_BADPLACE);
    Think(m_actor->ent);
    EXPECT_EQ(AIS_BADPLACE, m_actor->state.eState[0]);
    EXPECT_STREQ("badplace_flee", m_actor->debugThinkName);
    ASSERT_TRUE(m_actor->sentient->pClaimedNode);
    EXPECT_FALSE(BadPlace_NodeInAny(m_actor->sentient->pClaimedNode));
    EXPECT_TRUE(Actor_HasPath(m_actor));
    // Kept for the later steps: the second search has to find this node again, and the actor is
    // then put on it.
    path_node_t *refuge = m_actor->sentient->pClaimedNode;

    // Still inside without a path: the node it stands at is bad for its team, another is sought.
    Actor_ClearPath(m_actor);
    // Claiming node 0 makes it the node the actor is taken to stand at, so this think has to
    // reject it and look for another.
    Sentient_ClaimNode(m_actor->sentient, Node(0));
    level.time += ACTOR_THINK_INTERVAL;
    Think(m_actor->ent);
    // The node is closed to the team for 5000 ms. This array is indexed by team number less one,
    // so team 2 uses entry 1, unlike the links' counts, which use the team number itself.
    EXPECT_EQ(level.time + 5000, Node(0)->dynamic.iValidTime[kAxis - 1]);
    EXPECT_EQ(refuge, m_actor->sentient->pClaimedNode);
    EXPECT_EQ(AIS_BADPLACE, m_actor->state.eState[0]);

    // Arrived: out of the place, the mark goes and the actor is exposed again.
    Actor_ClearPath(m_actor);
    // The walk is skipped: with no path left and its origin 1 unit above the refuge, the actor
    // counts as arrived at the next think.
    Vec3Copy(refuge->constant.origin, m_actor->ent->r.currentOrigin);
    m_actor->ent->r.currentOrigin[2] += 1.0f;
    level.time += ACTOR_THINK_INTERVAL;
    Think(m_actor->ent);
    EXPECT_EQ(AIS_EXPOSED, m_actor->state.eState[0]);
    EXPECT_EQ(ACTOR_BADPLACE_NONE, m_actor->inBadPlace);
    Sentient_ClaimNode(m_actor->sentient, nullptr);
}

} // namespace

namespace {

// The frame's display shows the places the frame began with: one pended now appears a frame later.
TEST_F(BadPlaceTest, TheFramesDisplayRunsBeforeTheBadPlaceUpdate)
{
    // Entity 0 is made an in-use client for the two path frames; its former client and flag are
    // saved here and put back at the end.
    game_entity_t *const first = &g_entities[0];
    game_client_t *const client = first->client;
    const bool inuse = first->r.inuse;
    first->client = &g_clients[0];
    first->r.inuse = true;
    Dvar_SetBool(ai_showBadPlaces, true);
    const badplace_shape_t far = FarAway();
    // Pended rather than created, so the table is still empty when the display runs. The first
    // frame therefore ends with 1 record and 0 lines, and the second draws the place.
    BadPlace_Pend(&far, 0, 2000, kAxisFlag, BADPLACE_REALLY_BAD);
    TestDebug_ClearLines();
    Path_RunFrame();
    EXPECT_EQ(1, InUse()) << "made by this frame's update";
    EXPECT_EQ(0, TestDebug_LineCount()) << "after the display";
    Path_RunFrame();
    EXPECT_GT(TestDebug_LineCount(), 0) << "shown the frame after";
    Dvar_SetBool(ai_showBadPlaces, false);
    first->client = client;
    first->r.inuse = inuse;
}

} // namespace
