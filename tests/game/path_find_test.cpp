// Path finding over generated graphs of the path test map: a search whose ends share a node, a
// chain too long for one path, no node near an end, bad-place and random costs, bad map links,
// the report of a slow failed search, the visible-goal search, and the bots' costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/actor.h"
#include "game/g_local.h"
#include "game/path_debug.h"
#include "game/path_find.h"
#include "game/path_search_test_support.h"
#include "game/path_query.h"
#include "game/pathnode.h"
#include "support/cl_debug_capture.h"
#include "zk/zk_system.h"

namespace {

// The count must exceed the 32 points a path can hold, or the truncation test below would have
// nothing to cut. Node i stands at x = -1000 + 24 * i, so node 12 is at -712 and node 39 at -64.
constexpr int kChainLength = 40;
constexpr float kChainX = -1000.0f;
constexpr float kChainSpacing = 24.0f;

class PathChainTest : public PathSearchTest {
protected:
    PathGraphSpec Graph() const override { return PathGraph_Chain(kChainLength, kChainX, kChainSpacing); }
};

// Path points are stored from the goal back to the start, so pts[0] is the goal end. A goal
// exactly on the node needs one point. A goal 10 units beside it adds a point of its own with node
// number -1, which makes two.
TEST_F(PathChainTest, StartAndGoalOnOneNodeSucceedAtOnce)
{
    const float *origin = Node(5)->constant.origin;
    PathFindInput onNode = Input(origin, origin, Node(5), Node(5));
    ASSERT_EQ(1, Path_FindPath(&onNode));
    EXPECT_EQ(1, m_path.wPathLen);
    EXPECT_EQ(5, m_path.pts[0].iNodeNum);

    const vec3_t off = {origin[0], origin[1] + 10.0f, origin[2]};
    PathFindInput offNode = Input(origin, off, Node(5), Node(5));
    ASSERT_EQ(1, Path_FindPath(&offNode));
    ASSERT_EQ(2, m_path.wPathLen);
    EXPECT_EQ(-1, m_path.pts[0].iNodeNum) << "the goal position itself";
    EXPECT_EQ(5, m_path.pts[1].iNodeNum);
    EXPECT_EQ(off[1], m_path.vFinalGoal[1]);
}

TEST_F(PathChainTest, ALongChainIsCutToThe32NodesNearestTheStart)
{
    // The goal lies 5 units off the last node's y. The whole way would need 40 nodes and a goal
    // point, 41 in all, so the goal end is what gets dropped.
    const vec3_t goal = {Node(kChainLength - 1)->constant.origin[0], 5.0f, 8.0f};
    PathFindInput input = Input(Node(0)->constant.origin, goal, Node(0), Node(kChainLength - 1));
    ASSERT_EQ(1, Path_FindPath(&input));
    EXPECT_TRUE(m_path.flags & PATH_TRUNCATED);
    ASSERT_EQ(PATH_MAX_POINTS, m_path.wPathLen);
    EXPECT_EQ(PATH_MAX_POINTS, m_path.wOrigPathLen);
    EXPECT_EQ(31, m_path.pts[0].iNodeNum) << "the 32nd node from the start";
    EXPECT_EQ(0, m_path.pts[31].iNodeNum);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(goal[i], m_path.vFinalGoal[i]) << "the final goal stays the one asked for";
    // After the cut pts[n] holds node 31 - n, so pts[30] is node 1 and its length is the one link
    // of 24 units to node 0.
    EXPECT_EQ(kChainSpacing, m_path.pts[30].fOrigLength);
    EXPECT_FALSE(Path_NeedsRepath(&m_path)) << "more than 8 points remain";
}

TEST_F(PathChainTest, NoNodeNearAnEndLeavesThePathAlone)
{
    const vec3_t start = {Node(3)->constant.origin[0], 0.0f, 8.0f};
    const vec3_t farGoal = {kChainX, 900.0f, 8.0f}; // far more than 192 units from every node
    PathFindInput ok = Input(start, Node(10)->constant.origin);
    ASSERT_EQ(1, Path_FindPath(&ok)) << "both ends found by the lookup";
    // The copy is taken after a successful search so that it holds a real path. Comparing against
    // an empty path could not tell "left alone" from "cleared".
    path_t before = m_path;
    PathFindInput input = Input(start, farGoal);
    EXPECT_EQ(0, Path_FindPath(&input));
    EXPECT_EQ(nullptr, input.pNodeTo);
    EXPECT_EQ(0, std::memcmp(&before, &m_path, sizeof(m_path)));
}

TEST_F(PathChainTest, RandomCostsOnlyForFarGoalsAndAPercent)
{
    // Costs along the chain are the link lengths exactly when no random cost is drawn.
    struct Case {
        // goalNode sets the distance as well as the goal: node 15 is 360 units from the start and
        // node 30 is 720. With 200 percent only the farther one draws random costs, and with 0
        // percent even node 30 draws none.
        int percent;
        int goalNode;
        bool exact;
    };
    const Case cases[] = {{0, 30, true}, {200, 15, true}, {200, 30, false}};
    for (const Case &c : cases) {
        m_path.iRandomPercent = c.percent;
        PathFindInput input = Input(Node(0)->constant.origin, Node(c.goalNode)->constant.origin, Node(0),
                                    Node(c.goalNode));
        ASSERT_EQ(1, Path_FindPath(&input));
        // Comparing floats with == is sound here, because multiples of 24 up to 720 are whole
        // numbers that a float holds exactly. One altered cost along the chain is enough to clear
        // the flag.
        bool exact = true;
        for (int i = 1; i <= c.goalNode; ++i)
            exact = exact && Node(i)->search.fCost == kChainSpacing * static_cast<float>(i);
        EXPECT_EQ(c.exact, exact) << c.percent << " " << c.goalNode;
    }
}

TEST_F(PathChainTest, BadMapLinksAreRefusedWithoutAnAssertion)
{
    // A node linked to itself: the link leads nowhere, the search goes on along the others.
    pathlink_t *link = Link(4, 5);
    ASSERT_NE(nullptr, link);
    // Pointing the link from 4 to 5 back at 4 takes away the only way forward, since the chain has
    // no branch. The saved pointer is what lets the link be restored before the second half, which
    // needs the chain whole.
    link->nodeNum = 4;
    PathFindInput around = Input(Node(0)->constant.origin, Node(8)->constant.origin, Node(0), Node(8));
    EXPECT_EQ(0, Path_FindPath(&around)) << "the chain is broken at node 4";
    link->nodeNum = 5;

    // Here the links are intact and only the goal node carries the flag, so a failure can come
    // from nothing but the flag. It is cleared again afterwards.
    Node(8)->constant.spawnflags |= PNF_DONTLINK;
    PathFindInput dontLink = Input(Node(0)->constant.origin, Node(8)->constant.origin, Node(0), Node(8));
    EXPECT_EQ(0, Path_FindPath(&dontLink));
    Node(8)->constant.spawnflags &= ~PNF_DONTLINK;
}

TEST_F(PathChainTest, AGoalBehindABlockingPlaneFailsWithoutASearch)
{
    BlockPlanes planes = {};
    planes.normal[0][0] = 1.0f;
    // The plane stands at x = -900. Node 3 at -928 is in front of it, and node 20 at -520 is
    // behind it.
    planes.offset[0] = kChainX + 100.0f; // everything beyond x = kChainX + 100 is blocked
    planes.count = 1;
    // A search stamps the nodes it sees with its frame number, so an unchanged stamp on the start
    // node shows that the goal was refused before any node was expanded.
    const int frame = Node(0)->search.iSearchFrame;
    PathFindInput behind = Input(Node(0)->constant.origin, Node(20)->constant.origin, Node(0), Node(20));
    EXPECT_EQ(0, Path_FindPathNotCrossingPlanes(&behind, &planes));
    EXPECT_EQ(frame, Node(0)->search.iSearchFrame) << "no search ran";
    EXPECT_EQ(0, m_path.wPathLen);

    PathFindInput before = Input(Node(0)->constant.origin, Node(3)->constant.origin, Node(0), Node(3));
    EXPECT_EQ(1, Path_FindPathNotCrossingPlanes(&before, &planes));
    // Nodes 0 to 3 make four points. The goal is exactly on node 3, so no separate goal point is
    // added.
    EXPECT_EQ(4, m_path.wPathLen);
}

TEST_F(PathChainTest, TheSearchVariantsOnTheChain)
{
    // Toward a point: greedy along the chain; a target on the start node expands nothing.
    EXPECT_EQ(Node(5), Path_NearestNodeTowardPoint(1, Node(5), Node(5)->constant.origin));
    // The start node carries the stamp of the search just made. Its two neighbours would carry the
    // same number if its links had been followed.
    const int frame = Node(5)->search.iSearchFrame;
    EXPECT_NE(frame, Node(4)->search.iSearchFrame) << "only the start node was seen";
    EXPECT_NE(frame, Node(6)->search.iSearchFrame);
    // The point is 5 units past node 12 and 30 to the side, so node 12 is nearer to it than node
    // 13, which is 19 units further along and equally far to the side.
    const vec3_t beyond = {Node(12)->constant.origin[0] + 5.0f, 30.0f, 8.0f};
    EXPECT_EQ(Node(12), Path_NearestNodeTowardPoint(1, Node(5), beyond));

    // As close as possible: the chain broken after node 6 gives a path to node 6.
    Node(6)->dynamic.wLinkCount = 0;
    // Setting the link count to zero removes only the links leading out of node 6. Node 5 still
    // links to it, so node 6 can be reached but not left. The call returns 1 although the goal
    // itself was not reached, and the path's first point tells where it ends.
    PathFindInput input = Input(Node(0)->constant.origin, Node(12)->constant.origin, Node(0), Node(12));
    EXPECT_EQ(1, Path_FindPathGetCloseAsPossible(&input));
    ASSERT_GT(m_path.wPathLen, 0);
    EXPECT_EQ(6, m_path.pts[0].iNodeNum);
    Node(6)->dynamic.wLinkCount = static_cast<int16_t>(Node(6)->constant.totalLinkCount);
}

// The visible-goal search ends at the first node near the goal that sees the goal node, without
// the goal itself, and never leaves the goal record it is given.
TEST_F(PathChainTest, AVisibleGoalSearchStopsAtTheFirstNearNodeSeeingTheGoal)
{
    // Nodes 3 (too far from the goal), 9 and 12 see node 20.
    const uint32_t m = g_pathData.originalNodeCount;
    // One bit for each pair of nodes, m * m bits rounded up to whole bytes. The bit for a pair is
    // at higher node + lower node * m, so each pair is set once, in the row of its lower node.
    // With m = 40, nodes 9 and 20 use bit 380, which is bit 4 of byte 47.
    std::vector<uint8_t> vis((m * m + 7) / 8, 0);
    for (uint32_t lo : {3u, 9u, 12u})
        vis[(20 + lo * m) >> 3] |= static_cast<uint8_t>(1u << ((20 + lo * m) & 7));
    uint8_t *mapVis = g_pathData.pathVis;
    // The global now points into a local vector, so it has to be put back before the test ends.
    // Only non-fatal checks stand between here and the restore, so none of them can return early
    // past it.
    g_pathData.pathVis = vis.data();
    EXPECT_TRUE(Path_NodesVisible(Node(9), Node(20)));
    // Node 9 is 11 * 24 = 264 units from node 20. The limit is passed as a squared distance, and
    // the 1 added to it keeps node 9 inside. Node 3 sees the goal too but is 408 units away, and
    // node 12 is nearer but comes later along the chain.
    const float reach = 11.0f * kChainSpacing;
    actor_goal_t wide = {};
    Vec3Copy(Node(0)->constant.origin, wide.pos);
    // The record is centred on node 0 and wide enough for the whole chain, so it does not limit
    // this first search.
    wide.radius = 2000.0f;
    wide.height = 100.0f;
    PathFindInput input = Input(Node(0)->constant.origin, Node(20)->constant.origin, Node(0), Node(20));
    Path_FindPathToVisibleNode(&input, &wide, reach * reach + 1.0f);
    EXPECT_EQ((std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}), PathNodes()) << "node 9 is 11 links from the goal";

    // Without this the ten points of the first search could remain, and the length of 0 expected
    // below would say nothing about the second one.
    Path_Clear(&m_path);
    actor_goal_t narrow = wide;
    // The radius is 120 units, which ends at node 5, so node 9 can no longer be reached.
    narrow.radius = 5.0f * kChainSpacing;
    PathFindInput inside = Input(Node(0)->constant.origin, Node(20)->constant.origin, Node(0), Node(20));
    Path_FindPathToVisibleNode(&inside, &narrow, reach * reach + 1.0f);
    g_pathData.pathVis = mapVis;
    EXPECT_EQ(0, m_path.wPathLen) << "the goal record ends the chain at node 5";
}

// A cost that is no number never improves one: the search settles and finds the chain.
TEST_F(PathChainTest, ASearchWhoseCostsAreNoNumberEnds)
{
    const float normal[2] = {1.0f, 0.0f};
    PathFindInput input = Input(Node(0)->constant.origin, Node(6)->constant.origin, Node(0), Node(6));
    // The plane distance is what makes the costs NaN. Every ordering comparison with NaN is false,
    // so the result rests on the links alone, and the chain offers a single way.
    EXPECT_EQ(1, Path_FindPathNearPlane(&input, normal, std::nanf("")));
    EXPECT_EQ((std::vector<int>{6, 5, 4, 3, 2, 1, 0}), PathNodes());
}

// A node that moved out of the world (as a riding node can) is passed by and starts nothing, and
// no path leads to a goal outside it: a follower would trace the path's points.
TEST_F(PathChainTest, NoPathLeadsThroughFromOrToOutsideTheWorld)
{
    const float z = Node(5)->constant.origin[2];
    // Only z is spoiled, while x and y still look valid, so a check of the first two coordinates
    // alone would let this node through.
    Node(5)->constant.origin[2] = std::nanf("");
    PathFindInput across = Input(Node(0)->constant.origin, Node(8)->constant.origin, Node(0), Node(8));
    EXPECT_EQ(0, Path_FindPath(&across));
    PathFindInput fromIt = Input(Node(5)->constant.origin, Node(3)->constant.origin, Node(5), Node(3));
    EXPECT_EQ(0, Path_FindPath(&fromIt));
    Node(5)->constant.origin[2] = z;
    // This value is finite, unlike the NaN above, so refusing it takes a range check and not just
    // a test for a number. The goal node itself is a good one.
    const vec3_t nowhere = {Node(3)->constant.origin[0], 1e30f, 8.0f};
    PathFindInput toNowhere = Input(Node(0)->constant.origin, nowhere, Node(0), Node(3));
    EXPECT_EQ(0, Path_FindPath(&toNowhere));
    // The input holds pointers to the positions and not copies, so it can be used again once node
    // 5 is restored. Its success shows that the failures came from the moved node.
    EXPECT_EQ(1, Path_FindPath(&across));
}

// Smoothing walks the parent chain only when it reaches the start: a cycle is left for
// generation to refuse.
TEST_F(PathChainTest, SmoothingAParentCycleEnds)
{
    // The parents run 5, 4, 3, 5 and never arrive at node 0. A walk that waits for the start node
    // would not end, and the links checked below must come out unchanged.
    Node(5)->search.pParent = Node(4);
    Node(4)->search.pParent = Node(3);
    Node(3)->search.pParent = Node(5);
    Path_SmoothPath(Node(5), Node(0), 1);
    EXPECT_EQ(Node(4), Node(5)->search.pParent);
    EXPECT_EQ(Node(5), Node(3)->search.pParent);
}

// Fake clock in nanoseconds, shared by both tick functions and never reset, so time does not run
// backwards when one replaces the other.
uint64_t g_failTicks;
// Each read of the clock is 2.5 ms after the one before.
uint64_t SlowTicks()
{
    return g_failTicks += 2500000;
}

uint64_t StillTicks()
{
    // Two reads give the same value, so a search timed with this clock took 0 ms.
    return g_failTicks;
}

// A search that fails after longer than "ai_showFailedPaths" is printed and drawn for 200: the
// boxes at both ends, the line between them and the time at the start.
TEST_F(PathChainTest, ASlowFailedSearchIsReportedAndDrawnForAWhile)
{
    Node(6)->dynamic.wLinkCount = 0;
    const vec3_t start = {Node(0)->constant.origin[0], 0.0f, 8.0f};
    const vec3_t goal = {Node(12)->constant.origin[0], 0.0f, 8.0f};
    PathFindInput input = Input(start, goal, Node(0), Node(12));
    TestDebug_ClearLines();
    TestDebug_ClearStrings();
    PrintMark_Set();
    // The fake clock is installed for this one call only, and nullptr takes it out again. The
    // expected 2.50 ms is a single step of 2500000, so exactly one step lies between the start and
    // end readings.
    zkSetTestTicks(SlowTicks);
    const int found = Path_FindPath(&input);
    zkSetTestTicks(nullptr);
    Node(6)->dynamic.wLinkCount = static_cast<int16_t>(Node(6)->constant.totalLinkCount);
    EXPECT_EQ(0, found);
    EXPECT_NE(std::string::npos, PrintMark_TextSince().find("Wasted 2.50 ms failing to find path to goal! Entity 1023 "
                                                            "Start (-1000.0 0.0 8.0) End (-712.0 0.0 8.0)\n"));
    int timed = 0;
    bool between = false;
    const TestDebugLine *lines = TestDebug_Lines();
    for (int i = 0; i < TestDebug_LineCount(); ++i) {
        // The comparison adds 1 for a line with the wanted duration and 0 otherwise.
        timed += lines[i].duration == 200;
        // The ends are compared byte for byte, so the line must carry the very positions passed in
        // and not those of the nodes. A green part of zero stands for red.
        between = between || (std::memcmp(lines[i].start, start, sizeof(vec3_t)) == 0 &&
                               std::memcmp(lines[i].end, goal, sizeof(vec3_t)) == 0 && lines[i].color[1] == 0.0f);
    }
    EXPECT_EQ(25, timed) << "two boxes of 12 edges and the line";
    EXPECT_TRUE(between) << "a red line from the start to the goal";
    // This check is fatal because the next ones read element 0.
    ASSERT_EQ(1, TestDebug_StringCount());
    EXPECT_STREQ("Wasted 2.5 ms", TestDebug_Strings()[0].text);
    EXPECT_EQ(200, TestDebug_Strings()[0].duration);
    EXPECT_EQ(2.0f, TestDebug_Strings()[0].scale);

    // Within the setting's time nothing is reported.
    TestDebug_ClearLines();
    // The chain is cut again so that this search fails as well. The lack of lines then comes from
    // the short time and not from a path having been found.
    Node(6)->dynamic.wLinkCount = 0;
    zkSetTestTicks(StillTicks);
    EXPECT_EQ(0, Path_FindPath(&input));
    zkSetTestTicks(nullptr);
    Node(6)->dynamic.wLinkCount = static_cast<int16_t>(Node(6)->constant.totalLinkCount);
    EXPECT_EQ(0, TestDebug_LineCount());
}

// Two ways from node 0 to node 3: over node 1 (shorter) or node 2.
class PathDiamondTest : public PathSearchTest {
protected:
    PathGraphSpec Graph() const override
    {
        PathGraphSpec spec;
        // Each link over node 1 is about 116.6 long, 233.2 for the way. Over node 2 they are about
        // 141.4 each, 282.8 in all. The gap of about 50 is small, so a penalty on node 1 easily
        // turns the path.
        spec.points = {{-600.0f, 0.0f}, {-500.0f, 60.0f}, {-500.0f, -100.0f}, {-400.0f, 0.0f}};
        spec.links = {{0, 1}, {1, 3}, {0, 2}, {2, 3}};
        return spec;
    }
    std::vector<int> Search()
    {
        PathFindInput input = Input(Node(0)->constant.origin, Node(3)->constant.origin, Node(0), Node(3));
        EXPECT_EQ(1, Path_FindPath(&input));
        return PathNodes();
    }
};

TEST_F(PathDiamondTest, ABadPlaceLinkCostsAHundredTimesItsLengthButNotForABigDog)
{
    EXPECT_EQ((std::vector<int>{3, 1, 0}), Search());
    // The link's cost rises from about 116.6 to 11662, far above the 282.8 of the other way. Node
    // 1 is still given its cost when the start's links are followed, so that cost can be read
    // although the path avoids it.
    Link(0, 1)->ubBadPlaceCount[1] = 1;
    EXPECT_EQ((std::vector<int>{3, 2, 0}), Search());
    EXPECT_FLOAT_EQ(Link(0, 1)->fDist * 100.0f, Node(1)->search.fCost);

    // The path's owner a big dog: the link costs its length.
    actor_t bigDog = {};
    bigDog.species = AI_SPECIES_BIGDOG;
    game_entity_t *owner = &g_entities[5];
    // The entity is lent an actor that lives on the stack, so its old pointer must be back before
    // the test returns. The bad-place count stays set, which leaves the species as the only
    // change.
    actor_t *saved = owner->actor;
    owner->actor = &bigDog;
    m_path.owner = 5;
    EXPECT_EQ((std::vector<int>{3, 1, 0}), Search());
    EXPECT_FLOAT_EQ(Link(0, 1)->fDist, Node(1)->search.fCost);
    owner->actor = saved;
}

TEST_F(PathDiamondTest, ABotPathAvoidsNodesDangerousForItsTeam)
{
    m_path.owner = 0;
    // No nodes are passed, so the search has to look up both ends from the positions. The team is
    // the only thing that differs between calls.
    const auto botSearch = [&](int team) {
        PathFindInput input = Input(Node(0)->constant.origin, Node(3)->constant.origin);
        input.eTeam = team;
        EXPECT_EQ(1, Bot_FindPath(&input));
        return PathNodes();
    };
    EXPECT_EQ((std::vector<int>{3, 1, 0}), botSearch(1));
    Node(1)->dynamic.dangerousNodeTime[0] = 1 << 4; // danger count 1 for team 2
    EXPECT_EQ((std::vector<int>{3, 2, 0}), botSearch(2));
    // This reads the cost left by team 2's search, so it must come before the next search, which
    // writes node 1's cost anew.
    EXPECT_FLOAT_EQ(Link(0, 1)->fDist + 655360.0f, Node(1)->search.fCost);
    EXPECT_EQ((std::vector<int>{3, 1, 0}), botSearch(1)) << "another team's danger halves the claim cost";

    Node(1)->dynamic.dangerousNodeTime[0] = 0;
    // Even one claim at 6553.6 outweighs the gap of about 50 between the two ways. It counts for
    // team 1 alone, so team 2 keeps the shorter way. The claim is taken back at the end.
    Path_ChangeBotClaimCount(Node(1), 1, true);
    EXPECT_EQ(1, Path_GetBotClaimCount(Node(1), 1));
    EXPECT_EQ((std::vector<int>{3, 2, 0}), botSearch(1)) << "a claim of the own team costs 6553.6";
    EXPECT_EQ((std::vector<int>{3, 1, 0}), botSearch(2));
    Path_ChangeBotClaimCount(Node(1), 1, false);
}

TEST_F(PathDiamondTest, DangerCountsAreFourBitsATeamClampedAtBothEnds)
{
    path_node_t *node = Node(1);
    node->dynamic.dangerousNodeTime[0] = 0;
    EXPECT_FALSE(Path_IsDangerousForOthersOnly(node, 1)) << "nobody marked it";
    // The count reaches 15 on the fifteenth raise and must hold on the sixteenth. Adding once more
    // without a clamp would turn 0xF0 into 0x100 and carry into the next team's four bits.
    for (int i = 0; i < 16; ++i)
        Path_ChangeDangerCount(node, 2, true);
    EXPECT_EQ(15, Path_GetDangerCount(node, 2)) << "raised past 15";
    Path_ChangeDangerCount(node, 3, false);
    EXPECT_EQ(0, Path_GetDangerCount(node, 3)) << "lowered below 0";
    EXPECT_EQ(0xF0, node->dynamic.dangerousNodeTime[0]) << "no other team's counter touched";
    // Four bits per team start at bit 4 * (team - 1), so team 0 would have a negative shift. Such
    // teams must change nothing and read as 0.
    Path_ChangeDangerCount(node, 0, true);
    Path_ChangeDangerCount(node, 9, true);
    EXPECT_EQ(0xF0, node->dynamic.dangerousNodeTime[0]) << "teams outside 1 to 8";
    EXPECT_EQ(0, Path_GetDangerCount(node, 9));
    EXPECT_TRUE(Path_IsDangerous(node, 2));
    EXPECT_FALSE(Path_IsDangerous(node, 1));
    EXPECT_TRUE(Path_IsDangerousForOthersOnly(node, 1));
    EXPECT_FALSE(Path_IsDangerousForOthersOnly(node, 2));
    node->dynamic.dangerousNodeTime[0] = 0;

    // The call takes the target before the fraction and the origin last. At 0.5 the second part is
    // halfway from 0.5 to 1, which is 0.75. At 2.0 an unclamped blend would give 2 for the first
    // part and -1 for the third.
    const float from[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    const float to[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    float out[4];
    ColorLerpClamped(out, to, 0.5f, from);
    EXPECT_FLOAT_EQ(0.5f, out[0]);
    EXPECT_FLOAT_EQ(0.75f, out[1]);
    EXPECT_FLOAT_EQ(0.5f, out[2]);
    ColorLerpClamped(out, to, 2.0f, from);
    EXPECT_FLOAT_EQ(1.0f, out[0]) << "clamped to 1";
    EXPECT_FLOAT_EQ(0.0f, out[2]) << "clamped to 0";
}

// Random graphs held in memory: each node linked to a few random others with small whole
// lengths, small whole node costs and heuristics, so that many nodes tie on f. The A* core must
// take the nodes in the order of a list kept sorted by f where a new node goes before the
// entries equal to it, and leave the same parents.
class PathOpenOrderTest : public testing::Test {
protected:
    static constexpr int kNodes = 300;
    static constexpr int kMaxLinks = 6;

    // Build points the global path data at vectors owned by this object, so the real data is saved
    // here and put back in TearDown, before those vectors are destroyed.
    void SetUp() override
    {
        m_savedData = g_pathData;
        m_savedActual = g_path.actualNodeCount;
    }
    void TearDown() override
    {
        g_pathData = m_savedData;
        g_path.actualNodeCount = m_savedActual;
    }

    void Build(uint32_t seed)
    {
        // The generator's sequence is fixed by the standard and is reduced with % instead of a
        // library distribution, so a seed gives the same graph on every platform and a reported
        // seed can be run again.
        std::mt19937 rng(seed);
        m_nodes.assign(kNodes, path_node_t{});
        // One block with six slots per node. Nodes keep raw pointers into it, so it must not be
        // resized once they are filled in.
        m_links.assign(kNodes * kMaxLinks, pathlink_t{});
        m_cost.assign(kNodes, 0.0f);
        m_heuristic.assign(kNodes, 0.0f);
        // For every third seed f is just the cost so far, which gives still more ties. For the
        // others the random heuristic may overestimate, so a node already taken can be found again
        // at a lower cost and must be reopened.
        const bool zeroHeuristic = seed % 3 == 0;
        for (int i = 0; i < kNodes; ++i) {
            path_node_t &node = m_nodes[static_cast<size_t>(i)];
            node.constant.type = NODE_PATHNODE;
            node.constant.origin[0] = static_cast<float>(i % 20) * 32.0f;
            node.constant.origin[1] = static_cast<float>(i / 20) * 32.0f;
            node.constant.wOverlapNode[0] = node.constant.wOverlapNode[1] = -1;
            node.constant.Links = &m_links[static_cast<size_t>(i) * kMaxLinks];
            const int count = 1 + static_cast<int>(rng() % kMaxLinks);
            for (int l = 0; l < count; ++l) {
                pathlink_t &link = node.constant.Links[node.constant.totalLinkCount++];
                // The target may be the node itself or one already linked. Both are kept on
                // purpose as cases the two searches must treat alike.
                link.nodeNum = static_cast<uint16_t>(rng() % kNodes);
                // Lengths are 1 to 4 and costs and heuristics are small whole numbers too, so
                // float sums are exact and equal f values are true ties, not products of rounding.
                link.fDist = static_cast<float>(1 + rng() % 4);
            }
            node.dynamic.wLinkCount = static_cast<int16_t>(node.constant.totalLinkCount);
            m_cost[static_cast<size_t>(i)] = static_cast<float>(rng() % 3);
            m_heuristic[static_cast<size_t>(i)] = zeroHeuristic ? 0.0f : static_cast<float>(rng() % 5);
        }
        Path_SetNodes(m_nodes.data(), kNodes);
    }

    int Index(const path_node_t *node) const { return static_cast<int>(node - m_nodes.data()); }

    // The search through the A* core; the taken nodes in order.
    std::vector<int> CoreSearch(int from, int to, bool *found)
    {
        // The callbacks are lambdas without captures, as plain function pointers require, so
        // everything they need travels through the void pointer to this struct.
        struct Context {
            PathOpenOrderTest *test;
            path_node_t *goal;
            std::vector<int> taken;
        } ctx{this, &m_nodes[static_cast<size_t>(to)], {}};
        static const PathSearchFuncs funcs = {
            [](void *c, path_node_t *node) { return node == static_cast<Context *>(c)->goal; },
            [](void *c, path_node_t *node) {
                auto *context = static_cast<Context *>(c);
                return context->test->m_cost[static_cast<size_t>(context->test->Index(node))];
            },
            [](void *c, const PathFindInput *, const path_node_t *node) {
                auto *context = static_cast<Context *>(c);
                return context->test->m_heuristic[static_cast<size_t>(context->test->Index(node))];
            },
            nullptr,
            nullptr,
            [](void *c, path_node_t *node) {
                auto *context = static_cast<Context *>(c);
                context->taken.push_back(context->test->Index(node));
            },
        };
        PathFindInput input = {};
        input.vStartPos = m_nodes[static_cast<size_t>(from)].constant.origin;
        input.vGoalPos = m_nodes[static_cast<size_t>(to)].constant.origin;
        input.pNodeFrom = &m_nodes[static_cast<size_t>(from)];
        input.pNodeTo = &m_nodes[static_cast<size_t>(to)];
        input.searchEntNum = ENTITYNUM_NONE;
        input.eTeam = 1;
        PathSearch search = {&funcs, &ctx, nullptr};
        *found = Path_AStarAlgorithm(&input, false, &search) == 1;
        return ctx.taken;
    }

    // The same search over a plain sorted list; parents[i] is -1 for the start, -2 when unseen.
    std::vector<int> ListSearch(int from, int to, bool *found, std::vector<int> *parents) const
    {
        struct Entry {
            float g = 0.0f, h = 0.0f, cost = 0.0f;
            bool seen = false, open = false;
        };
        std::vector<Entry> e(kNodes);
        parents->assign(kNodes, -2);
        std::vector<int> open;
        const auto f = [&](int i) { return e[static_cast<size_t>(i)].g + e[static_cast<size_t>(i)].h; };
        // Puts the node before the first entry whose f is not smaller. With open values 3, 5, 5, 8
        // a new 5 goes to index 1, ahead of both older fives.
        const auto insert = [&](int i) {
            size_t at = 0;
            while (at < open.size() && !(f(open[at]) >= f(i)))
                ++at;
            open.insert(open.begin() + static_cast<long>(at), i);
            e[static_cast<size_t>(i)].open = true;
        };
        // The start's cost and heuristic stay 0. Links are at least 1 long, so no way back to the
        // start can beat its g of 0, and it is never reinserted or given a parent.
        e[static_cast<size_t>(from)].seen = true;
        (*parents)[static_cast<size_t>(from)] = -1;
        insert(from);
        std::vector<int> taken;
        *found = false;
        while (!open.empty()) {
            const int current = open.front();
            taken.push_back(current);
            // The search ends when the goal is taken from the list, not when it is first seen,
            // since a cheaper way to it may still turn up. The goal is recorded as taken first.
            if (current == to) {
                *found = true;
                break;
            }
            open.erase(open.begin());
            e[static_cast<size_t>(current)].open = false;
            const path_node_t &node = m_nodes[static_cast<size_t>(current)];
            for (int l = 0; l < node.dynamic.wLinkCount; ++l) {
                const int next = node.constant.Links[l].nodeNum;
                if (next == current)
                    continue;
                Entry &n = e[static_cast<size_t>(next)];
                float g;
                if (n.seen) {
                    g = e[static_cast<size_t>(current)].g + node.constant.Links[l].fDist + n.cost;
                    // Only a strictly lower cost replaces the parent, so of two equally long ways
                    // the one found first stays.
                    if (!(g < n.g))
                        continue;
                    // A node still in the list has to come out before it goes in again, or it
                    // would be there twice. One already taken is simply reopened.
                    if (n.open)
                        open.erase(std::find(open.begin(), open.end(), next));
                } else {
                    n.seen = true;
                    n.cost = m_cost[static_cast<size_t>(next)];
                    n.h = m_heuristic[static_cast<size_t>(next)];
                    g = e[static_cast<size_t>(current)].g + node.constant.Links[l].fDist + n.cost;
                }
                (*parents)[static_cast<size_t>(next)] = current;
                // The new cost must be stored before the insert, which reads it through f to find
                // the position.
                n.g = g;
                insert(next);
            }
        }
        return taken;
    }

    std::vector<path_node_t> m_nodes;
    std::vector<pathlink_t> m_links;
    std::vector<float> m_cost;
    std::vector<float> m_heuristic;
    path_data_t m_savedData = {};
    uint32_t m_savedActual = 0;
};

TEST_F(PathOpenOrderTest, NodesAreTakenInTheSortedListsOrderWithNewTiesFirst)
{
    int searches = 0;
    int reached = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        Build(seed);
        std::mt19937 pick(seed * 7919u);
        // Five searches run on one graph without rebuilding it, so later rounds meet nodes that
        // still hold the search data of earlier ones and must not be misled by it.
        for (int round = 0; round < 5; ++round, ++searches) {
            const int from = static_cast<int>(pick() % kNodes);
            const int to = static_cast<int>(pick() % kNodes);
            bool coreFound = false;
            bool listFound = false;
            std::vector<int> parents;
            const std::vector<int> taken = CoreSearch(from, to, &coreFound);
            ASSERT_EQ(ListSearch(from, to, &listFound, &parents), taken) << "seed " << seed << " round " << round;
            ASSERT_EQ(listFound, coreFound);
            reached += coreFound;
            for (const int i : taken) {
                const path_node_t *parent = m_nodes[static_cast<size_t>(i)].search.pParent;
                const int expected = parents[static_cast<size_t>(i)];
                // The start has -1 here and is skipped, as no parent is expected for it.
                if (expected >= 0) {
                    ASSERT_EQ(expected, Index(parent)) << "seed " << seed << " node " << i;
                }
            }
        }
    }
    // Guards the test's own worth: of the 300 searches more than 150 must arrive, or the matching
    // orders would mostly come from searches that ran dry.
    EXPECT_GT(reached, searches / 2) << "most searches should find their goal";
}

} // namespace
