// Path finding over generated graphs of the path test map: a search whose ends share a node, a
// chain too long for one path, no node near an end, bad-place and random costs, bad map links,
// and the bots' costs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/actor.h"
#include "game/g_local.h"
#include "game/path_find.h"
#include "game/path_search_test_support.h"

namespace {

constexpr int kChainLength = 40;
constexpr float kChainX = -1000.0f;
constexpr float kChainSpacing = 24.0f;

class PathChainTest : public PathSearchTest {
protected:
    PathGraphSpec Graph() const override { return PathGraph_Chain(kChainLength, kChainX, kChainSpacing); }
};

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
    EXPECT_EQ(kChainSpacing, m_path.pts[30].fOrigLength);
    EXPECT_FALSE(Path_NeedsRepath(&m_path)) << "more than 8 points remain";
}

TEST_F(PathChainTest, NoNodeNearAnEndLeavesThePathAlone)
{
    const vec3_t start = {Node(3)->constant.origin[0], 0.0f, 8.0f};
    const vec3_t farGoal = {kChainX, 900.0f, 8.0f}; // far more than 192 units from every node
    PathFindInput ok = Input(start, Node(10)->constant.origin);
    ASSERT_EQ(1, Path_FindPath(&ok)) << "both ends found by the lookup";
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
    link->nodeNum = 4;
    PathFindInput around = Input(Node(0)->constant.origin, Node(8)->constant.origin, Node(0), Node(8));
    EXPECT_EQ(0, Path_FindPath(&around)) << "the chain is broken at node 4";
    link->nodeNum = 5;

    Node(8)->constant.spawnflags |= PNF_DONTLINK;
    PathFindInput dontLink = Input(Node(0)->constant.origin, Node(8)->constant.origin, Node(0), Node(8));
    EXPECT_EQ(0, Path_FindPath(&dontLink));
    Node(8)->constant.spawnflags &= ~PNF_DONTLINK;
}

TEST_F(PathChainTest, AGoalBehindABlockingPlaneFailsWithoutASearch)
{
    BlockPlanes planes = {};
    planes.normal[0][0] = 1.0f;
    planes.offset[0] = kChainX + 100.0f; // everything beyond x = kChainX + 100 is blocked
    planes.count = 1;
    const int frame = Node(0)->search.iSearchFrame;
    PathFindInput behind = Input(Node(0)->constant.origin, Node(20)->constant.origin, Node(0), Node(20));
    EXPECT_EQ(0, Path_FindPathNotCrossingPlanes(&behind, &planes));
    EXPECT_EQ(frame, Node(0)->search.iSearchFrame) << "no search ran";
    EXPECT_EQ(0, m_path.wPathLen);

    PathFindInput before = Input(Node(0)->constant.origin, Node(3)->constant.origin, Node(0), Node(3));
    EXPECT_EQ(1, Path_FindPathNotCrossingPlanes(&before, &planes));
    EXPECT_EQ(4, m_path.wPathLen);
}

TEST_F(PathChainTest, TheSearchVariantsOnTheChain)
{
    // Toward a point: greedy along the chain; a target on the start node expands nothing.
    EXPECT_EQ(Node(5), Path_NearestNodeTowardPoint(1, Node(5), Node(5)->constant.origin));
    const int frame = Node(5)->search.iSearchFrame;
    EXPECT_NE(frame, Node(4)->search.iSearchFrame) << "only the start node was seen";
    EXPECT_NE(frame, Node(6)->search.iSearchFrame);
    const vec3_t beyond = {Node(12)->constant.origin[0] + 5.0f, 30.0f, 8.0f};
    EXPECT_EQ(Node(12), Path_NearestNodeTowardPoint(1, Node(5), beyond));

    // As close as possible: the chain broken after node 6 gives a path to node 6.
    Node(6)->dynamic.wLinkCount = 0;
    PathFindInput input = Input(Node(0)->constant.origin, Node(12)->constant.origin, Node(0), Node(12));
    EXPECT_EQ(1, Path_FindPathGetCloseAsPossible(&input));
    ASSERT_GT(m_path.wPathLen, 0);
    EXPECT_EQ(6, m_path.pts[0].iNodeNum);
    Node(6)->dynamic.wLinkCount = static_cast<int16_t>(Node(6)->constant.totalLinkCount);
}

// A cost that is no number never improves one: the search settles and finds the chain.
TEST_F(PathChainTest, ASearchWhoseCostsAreNoNumberEnds)
{
    const float normal[2] = {1.0f, 0.0f};
    PathFindInput input = Input(Node(0)->constant.origin, Node(6)->constant.origin, Node(0), Node(6));
    EXPECT_EQ(1, Path_FindPathNearPlane(&input, normal, std::nanf("")));
    EXPECT_EQ((std::vector<int>{6, 5, 4, 3, 2, 1, 0}), PathNodes());
}

// A node that moved out of the world (as a riding node can) is passed by and starts nothing, and
// no path leads to a goal outside it: a follower would trace the path's points.
TEST_F(PathChainTest, NoPathLeadsThroughFromOrToOutsideTheWorld)
{
    const float z = Node(5)->constant.origin[2];
    Node(5)->constant.origin[2] = std::nanf("");
    PathFindInput across = Input(Node(0)->constant.origin, Node(8)->constant.origin, Node(0), Node(8));
    EXPECT_EQ(0, Path_FindPath(&across));
    PathFindInput fromIt = Input(Node(5)->constant.origin, Node(3)->constant.origin, Node(5), Node(3));
    EXPECT_EQ(0, Path_FindPath(&fromIt));
    Node(5)->constant.origin[2] = z;
    const vec3_t nowhere = {Node(3)->constant.origin[0], 1e30f, 8.0f};
    PathFindInput toNowhere = Input(Node(0)->constant.origin, nowhere, Node(0), Node(3));
    EXPECT_EQ(0, Path_FindPath(&toNowhere));
    EXPECT_EQ(1, Path_FindPath(&across));
}

// Smoothing walks the parent chain only when it reaches the start: a cycle is left for
// generation to refuse.
TEST_F(PathChainTest, SmoothingAParentCycleEnds)
{
    Node(5)->search.pParent = Node(4);
    Node(4)->search.pParent = Node(3);
    Node(3)->search.pParent = Node(5);
    Path_SmoothPath(Node(5), Node(0), 1);
    EXPECT_EQ(Node(4), Node(5)->search.pParent);
    EXPECT_EQ(Node(5), Node(3)->search.pParent);
}

// Two ways from node 0 to node 3: over node 1 (shorter) or node 2.
class PathDiamondTest : public PathSearchTest {
protected:
    PathGraphSpec Graph() const override
    {
        PathGraphSpec spec;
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
    Link(0, 1)->ubBadPlaceCount[1] = 1;
    EXPECT_EQ((std::vector<int>{3, 2, 0}), Search());
    EXPECT_FLOAT_EQ(Link(0, 1)->fDist * 100.0f, Node(1)->search.fCost);

    // The path's owner a big dog: the link costs its length.
    actor_t bigDog = {};
    bigDog.species = AI_SPECIES_BIGDOG;
    game_entity_t *owner = &g_entities[5];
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
    const auto botSearch = [&](int team) {
        PathFindInput input = Input(Node(0)->constant.origin, Node(3)->constant.origin);
        input.eTeam = team;
        EXPECT_EQ(1, Bot_FindPath(&input));
        return PathNodes();
    };
    EXPECT_EQ((std::vector<int>{3, 1, 0}), botSearch(1));
    Node(1)->dynamic.dangerousNodeTime[0] = 1 << 4; // danger count 1 for team 2
    EXPECT_EQ((std::vector<int>{3, 2, 0}), botSearch(2));
    EXPECT_FLOAT_EQ(Link(0, 1)->fDist + 655360.0f, Node(1)->search.fCost);
    EXPECT_EQ((std::vector<int>{3, 1, 0}), botSearch(1)) << "another team's danger halves the claim cost";

    Node(1)->dynamic.dangerousNodeTime[0] = 0;
    Path_ChangeBotClaimCount(Node(1), 1, true);
    EXPECT_EQ(1, Path_GetBotClaimCount(Node(1), 1));
    EXPECT_EQ((std::vector<int>{3, 2, 0}), botSearch(1)) << "a claim of the own team costs 6553.6";
    EXPECT_EQ((std::vector<int>{3, 1, 0}), botSearch(2));
    Path_ChangeBotClaimCount(Node(1), 1, false);
}

} // namespace
