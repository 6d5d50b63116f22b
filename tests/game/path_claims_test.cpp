// Node claims in a zombies game on the zombies test map's graph: holding and reserving, the
// per-team invalid-until time (teams past 3 have none), a second claim releasing the first, the
// danger mark, the sentient layer's claim and give-up, and the sentient pool's limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/actor_test_support.h"
#include "game/g_utils.h"
#include "game/path_claims.h"
#include "game/sentient.h"
#include "support/engine_env.h"

namespace {

// Claims are driven through the Path_ and Sentient_ calls, then checked from both sides: the
// sentient's pClaimedNode, and the owner and times in the node's dynamic part. The nodes come from
// m_nodes, built anew for each test, and the sentients from NewSentient, which lists their
// entities in m_ents for TearDown to free. The tests move time by writing level.time and compare
// it with deadlines counted from its earlier value.
class PathClaimTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        m_nodes.emplace();
        Path_InitDynamicState();
    }
    void TearDown() override
    {
        // Freed while the graph still exists, since a node may still name one of their sentients
        // as its owner.
        for (game_entity_t *ent : m_ents)
            G_FreeEntity(ent);
        m_nodes.reset();
        ZombieGameTest::TearDown();
    }
    sentient_t *NewSentient(int team)
    {
        game_entity_t *ent = G_Spawn();
        // Listed before the sentient is allocated, so the entity is freed even when the pool
        // refuses it, as in the last test.
        m_ents.push_back(ent);
        sentient_t *s = Sentient_Alloc(ent);
        if (s)
            Sentient_SetTeam(s, team);
        return s;
    }
    path_node_t *Node(int i) { return m_nodes->Node(i); }

    std::vector<game_entity_t *> m_ents;
};

TEST_F(PathClaimTest, ARelinquishedNodeStaysReservedForItsDelay)
{
    sentient_t *a = NewSentient(1);
    sentient_t *b = NewSentient(1);
    path_node_t *node = Node(0);
    ASSERT_TRUE(Path_CanClaimNode(node, a));
    Path_ClaimNode(node, a);
    EXPECT_EQ(node, a->pClaimedNode);
    EXPECT_EQ(PATH_CLAIM_HELD, node->dynamic.iFreeTime);
    EXPECT_FALSE(Path_CanClaimNode(node, b)) << "held, and b is no actor that could take it over";

    const int t = level.time;
    Path_RelinquishNode(a, 5000);
    EXPECT_EQ(nullptr, a->pClaimedNode);
    // The two sides part here: the sentient no longer names the node, but the node names the
    // sentient until the delay has run out.
    EXPECT_EQ(a, Path_GetNodeOwner(node));
    level.time = t + 5000;
    EXPECT_FALSE(Path_CanClaimNode(node, b)) << "occupied up to T + 5000";
    EXPECT_TRUE(Path_CanClaimNode(node, a)) << "the reserving sentient may come back";
    level.time = t + 5001;
    EXPECT_TRUE(Path_CanClaimNode(node, b));
    Path_ClaimNode(node, b);
    EXPECT_EQ(b, node->dynamic.pOwner);
    // Without a delay there is no reservation, so the owner and the free time are both cleared at
    // once.
    Path_RelinquishNodeNow(b);
    EXPECT_EQ(nullptr, node->dynamic.pOwner);
    EXPECT_EQ(0, node->dynamic.iFreeTime);
}

TEST_F(PathClaimTest, ANodeInvalidForOneTeamIsFreeForAnother)
{
    sentient_t *axis = NewSentient(1);
    sentient_t *allies = NewSentient(2);
    sentient_t *team5 = NewSentient(5);
    path_node_t *node = Node(1);
    Path_ClaimNode(node, axis);
    const int t = level.time;
    Path_MarkNodeInvalidForTeam(node, 1, 5000);
    EXPECT_EQ(nullptr, node->dynamic.pOwner) << "the holder of that team lets go";
    EXPECT_EQ(nullptr, axis->pClaimedNode);
    EXPECT_FALSE(Path_CanClaimNode(node, axis));
    EXPECT_TRUE(Path_CanClaimNode(node, allies));
    level.time = t + 5001;
    EXPECT_TRUE(Path_CanClaimNode(node, axis));

    // Teams past 3 claim, and marking the node for them touches no time of teams 1 to 3.
    const int validTimes[3] = {node->dynamic.iValidTime[0], node->dynamic.iValidTime[1], node->dynamic.iValidTime[2]};
    Path_ClaimNode(node, team5);
    EXPECT_EQ(team5, node->dynamic.pOwner);
    // Team 1 keeps its time in slot 0, but team 5 has no slot. The call only makes the holder let
    // go, and team5 can claim again below without any time passing.
    Path_MarkNodeInvalidForTeam(node, 5, 5000);
    EXPECT_EQ(nullptr, node->dynamic.pOwner);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(validTimes[i], node->dynamic.iValidTime[i]);
    EXPECT_TRUE(Path_CanClaimNode(node, team5));
}

TEST_F(PathClaimTest, ClaimingASecondNodeReservesTheFirst)
{
    sentient_t *a = NewSentient(1);
    Path_ClaimNode(Node(0), a);
    Path_ClaimNode(Node(1), a);
    EXPECT_EQ(Node(1), a->pClaimedNode);
    EXPECT_EQ(a, Node(0)->dynamic.pOwner);
    // Path_ClaimNode gives up the earlier node with a delay of 5000, so its owner stays set
    // although pClaimedNode has moved on.
    EXPECT_EQ(level.time + 5000, Node(0)->dynamic.iFreeTime);

    // The sentient layer: a new claim remembers the old node and lets it go at once.
    Sentient_ClaimNode(a, Node(2));
    EXPECT_EQ(Node(1), a->pPrevClaimedNode);
    EXPECT_EQ(nullptr, Node(1)->dynamic.pOwner);
    EXPECT_EQ(a, Node(2)->dynamic.pOwner);
    Sentient_GiveUpNode(a, Node(2));
    EXPECT_FALSE(Path_IsNodeClaimedBy(Node(2), a));
    // Giving up a node also bars it to the sentient's own team for 5000; team 1 is slot 0.
    EXPECT_EQ(level.time + 5000, Node(2)->dynamic.iValidTime[0]);
}

TEST_F(PathClaimTest, OverlapNodesAreCoveredWhileTheirSpotIsHeld)
{
    sentient_t *a = NewSentient(1);
    sentient_t *b = NewSentient(1);
    // The overlap is entered on both nodes by index. Claiming node 0 then raises the count of node
    // 1, whose owner is looked up through node 0.
    Node(0)->constant.wOverlapNode[0] = 1;
    Node(1)->constant.wOverlapNode[0] = 0;
    Path_ClaimNode(Node(0), a);
    EXPECT_EQ(1, Node(1)->dynamic.wOverlapCount);
    EXPECT_EQ(a, Path_GetNodeOwner(Node(1)));
    EXPECT_FALSE(Path_CanClaimNode(Node(1), b));
    Path_RelinquishNodeNow(a);
    EXPECT_EQ(0, Node(1)->dynamic.wOverlapCount);
    EXPECT_TRUE(Path_CanClaimNode(Node(1), b));
}

TEST_F(PathClaimTest, ANodeMarkedTwiceIsDangerous)
{
    path_node_t *node = Node(1);
    Path_MarkNodeDangerous(node, 1);
    EXPECT_FALSE(Path_IsNodeDangerous(node, 1));
    EXPECT_EQ(level.time + 15000, Node(0)->dynamic.dangerousNodeTime[0]) << "its linked nodes are marked too";
    // Now T + 10000, still short of the T + 15000 written by the first mark. The check after the
    // next step is at T + 55000.
    level.time += 10000;
    Path_MarkNodeDangerous(node, 1);
    EXPECT_TRUE(Path_IsNodeDangerous(node, 1));
    EXPECT_FALSE(Path_IsNodeDangerous(node, 2));
    level.time += 45000;
    EXPECT_FALSE(Path_IsNodeDangerous(node, 1));
}

TEST_F(PathClaimTest, TheSeventyThirdSentientIsRefused)
{
    std::vector<sentient_t *> taken;
    int inUse = 0;
    // Sentients already in use are counted first, so the loop below fills the pool exactly and the
    // next request is the first one refused.
    for (const sentient_t &s : g_sentients)
        inUse += s.inuse ? 1 : 0;
    for (int i = inUse; i < MAX_SENTIENTS; ++i)
        ASSERT_NE(nullptr, NewSentient(1));
    EngineEnv_SetInt("developer", 1);
    MarkPrints();
    EXPECT_EQ(nullptr, NewSentient(1));
    const std::string printed = PrintsSinceMark();
    EngineEnv_SetInt("developer", 0);
    EXPECT_NE(std::string::npos, printed.find("Sentient allocation failed\n"));
}

} // namespace
