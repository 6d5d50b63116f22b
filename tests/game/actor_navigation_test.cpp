// The path record over the zombies test map's path nodes: a new record, trims of the goal end
// (through the negotiation begin point, down to the follower's own point), the backup and its
// negotiation user, the repath test of a truncated path, goal clipping and segment maths.
#include <gtest/gtest.h>

#include <cstring>

#include "game/actor_navigation.h"
#include "game/actor_test_support.h"
#include "clientscript/scr_stringlist.h"
#include "game/pathnode.h"
#include "game/sentient.h"
#include "universal/com_vector.h"

namespace {

// Builds small path records by hand and checks how trimming, backup, clipping and lookahead calls
// change them. Points are stored from the goal backwards: pts[0] is the goal end and the last
// point is where the follower starts, so a trim of the goal end removes low indices and moves the
// rest down. Paths built with node numbers refer to the map's shared nodes, whose user counts
// change with a negotiation; a test that still holds a user must clear its path. The last tests
// cover the actor pool and the state table.
class PathRecordTest : public ZombieGameTest {
protected:
    // A path of `count` points along -x from the goal at x = 0, node numbers from `nodes` (or -1),
    // the follower at its start point.
    void Build(int count, const int *nodes = nullptr)
    {
        // Sets the fields that Build does not write, such as the lookahead amount, so it has to
        // come first.
        Path_Init(&m_path);
        m_path.wPathLen = static_cast<int16_t>(count);
        m_path.wOrigPathLen = m_path.wPathLen;
        for (int i = 0; i < count; ++i) {
            pathpoint_t &pt = m_path.pts[i];
            // Four points lie at x = 0, -16, -32 and -48, with the follower at -48.
            pt.vOrigPoint[0] = -16.0f * static_cast<float>(i);
            pt.iNodeNum = nodes ? nodes[i] : -1;
        }
        // Each point keeps the direction and length of the segment that arrives from the next
        // higher index. The last point has none, so the loop stops one short.
        for (int i = 0; i + 1 < count; ++i)
            m_path.pts[i].fOrigLength = Path_CalcSegment(&m_path.pts[i], m_path.pts[i + 1].vOrigPoint);
        Vec3Copy(m_path.pts[count - 1].vOrigPoint, m_path.vCurrPoint);
        // The follower is on the segment from the last point to the one before it, whose length is
        // stored in the latter. A single point has no segment and gets 0.
        m_path.fCurrLength = count > 1 ? m_path.pts[count - 2].fOrigLength : 0.0f;
        m_path.lookaheadNextNode = static_cast<int16_t>(count - 1);
    }
    // Marks point `index` as the negotiation begin point, taking its node's user.
    void AddNegotiation(int index)
    {
        // Set before the call below, which is given only the path and has to find the begin point
        // in it. Index 0 means no negotiation.
        m_path.wNegotiationStartNode = static_cast<int16_t>(index);
        Path_IncrementNegotiationUsers(&m_path);
    }

    path_t m_path = {};
};

TEST_F(PathRecordTest, ANewPathIsEmptyWithTheFullLookaheadAndNoDodgeOrOwner)
{
    // Fills the record with junk, so a field that Path_Init failed to set would not pass as zero.
    std::memset(&m_path, 0x55, sizeof(m_path));
    Path_Init(&m_path);
    EXPECT_FALSE(Path_Exists(&m_path));
    EXPECT_EQ(32768.0f, m_path.fLookaheadAmount);
    EXPECT_EQ(1023, m_path.wDodgeEntity);
    EXPECT_EQ(1023, m_path.owner);
    EXPECT_EQ(0u, m_path.flags);
}

TEST_F(PathRecordTest, TrimmingThroughTheNegotiationBeginPointReleasesItsUser)
{
    const int nodes[] = {3, 2, 1, 0};
    Build(4, nodes);
    path_node_t *begin = m_nodes->Node(2);
    AddNegotiation(1);
    ASSERT_EQ(1, begin->dynamic.userCount);
    // Dropping the goal moves node 2 from index 1 to index 0. The begin point is then the path's
    // end, so the negotiation is dropped and its user count goes from 1 to 0.
    Path_TrimGoalEnd(&m_path, 1, false);
    EXPECT_EQ(0, m_path.wNegotiationStartNode);
    EXPECT_EQ(0, begin->dynamic.userCount);
    EXPECT_EQ(3, m_path.wPathLen);
    EXPECT_EQ(2, m_path.pts[0].iNodeNum);
    EXPECT_EQ(m_path.pts[0].vOrigPoint[0], m_path.vFinalGoal[0]);
}

TEST_F(PathRecordTest, TrimmingAllButOnePointLeavesTheFollowersPoint)
{
    const int nodes[] = {3, 2, 1, 0};
    Build(4, nodes);
    // Between the points at -48 and -32, so the result shows that the remaining point takes the
    // follower's position and not that of pts[3].
    m_path.vCurrPoint[0] = -40.0f;
    m_path.flags = PATH_TRUNCATED;
    Path_TrimGoalEnd(&m_path, 3, true);
    EXPECT_EQ(1, m_path.wPathLen);
    EXPECT_EQ(1, m_path.wOrigPathLen);
    EXPECT_EQ(-40.0f, m_path.pts[0].vOrigPoint[0]);
    EXPECT_EQ(-1, m_path.pts[0].iNodeNum);
    EXPECT_EQ(0.0f, m_path.fCurrLength);
    EXPECT_EQ(0u, m_path.flags & PATH_TRUNCATED);
}

TEST_F(PathRecordTest, RestoringABackedUpNegotiationTakesItsUserOnce)
{
    const int nodes[] = {3, 2, 1, 0};
    Build(4, nodes);
    AddNegotiation(1);
    Path_Backup(&m_path);
    // The backup holds no user of its own: clearing the path brings the count to 0, and the
    // restore takes it back to 1.
    Path_Clear(&m_path);
    EXPECT_EQ(0, m_nodes->Node(2)->dynamic.userCount);
    EXPECT_EQ(level.time, m_path.iPathEndTime);
    Path_Restore(&m_path);
    EXPECT_EQ(4, m_path.wPathLen);
    EXPECT_EQ(1, m_nodes->Node(2)->dynamic.userCount);
    // The user is counted on the map's node, not in m_path, so it has to be given back explicitly.
    Path_Clear(&m_path);
}

TEST_F(PathRecordTest, ATruncatedPathNeedsARepathAtEightPoints)
{
    Build(9);
    m_path.flags = PATH_TRUNCATED;
    EXPECT_FALSE(Path_NeedsRepath(&m_path));
    // Nine points left are still enough. At eight the truncated path asks for a new search, but
    // only while the flag is set.
    m_path.wPathLen = 8;
    EXPECT_TRUE(Path_NeedsRepath(&m_path));
    m_path.flags = 0;
    EXPECT_FALSE(Path_NeedsRepath(&m_path));
}

TEST_F(PathRecordTest, ADisconnectedCurrentLinkNeedsARepath)
{
    const int nodes[] = {1, 0};
    Build(2, nodes);
    EXPECT_FALSE(Path_NeedsRepath(&m_path));
    path_node_t *start = m_nodes->Node(0);
    // The path runs from node 0 to node 1, and the test relies on link 0 of node 0 being the one
    // between them.
    start->constant.Links[0].disconnectCount = 1;
    start->dynamic.wLinkCount = 0;
    EXPECT_TRUE(Path_CurrentLinkDisconnected(&m_path));
    EXPECT_TRUE(Path_NeedsRepath(&m_path));
}

TEST_F(PathRecordTest, ClippingToAGoalEndsThePathAtItsLastPointInside)
{
    Build(5);
    actor_goal_t goal = {};
    // The goal reaches from x = -104 to -24. The points at -64, -48 and -32 are 0, 16 and 32 away
    // and stay, while those at 48 and 64 are cut, so five points become three.
    goal.pos[0] = -64.0f;
    goal.radius = 40.0f;
    goal.height = 80.0f;
    EXPECT_TRUE(Path_ClipToGoal(&m_path, &goal));
    EXPECT_EQ(3, m_path.wPathLen) << "the points at x = -32 and 0 lie outside";
    EXPECT_EQ(-32.0f, m_path.pts[0].vOrigPoint[0]);
    goal.pos[0] = 200.0f;
    EXPECT_FALSE(Path_ClipToGoal(&m_path, &goal)) << "the follower is outside the goal";
}

TEST_F(PathRecordTest, SegmentsHaveUnitDirectionsAndLineDistances)
{
    pathpoint_t pt = {};
    pt.vOrigPoint[0] = 3.0f;
    pt.vOrigPoint[1] = 4.0f;
    const vec3_t from = {0.0f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(5.0f, Path_CalcSegment(&pt, from));
    EXPECT_FLOAT_EQ(0.6f, pt.fDir2D[0]);
    EXPECT_FLOAT_EQ(0.8f, pt.fDir2D[1]);
    // At right angles to the direction (3 * 4 - 4 * 3 = 0), so the distance to the line is the
    // full length of this vector, 5.
    const vec3_t aside = {4.0f, -3.0f, 0.0f};
    EXPECT_NEAR(5.0f, Path_DistToPointLine(&pt, aside), 1e-5f);
}

TEST_F(PathRecordTest, GrowingTheLookaheadIsCappedAndTheCurrentSegmentMovesTheDodgeCount)
{
    Build(6);
    m_path.wDodgeCount = 2;
    // Segment 2 runs from pts[3] to pts[2], so four points remain. The two dropped from the
    // follower's end also come off the dodge count, 2 - 2 = 0.
    Path_SetCurrentSegment(&m_path, 2);
    EXPECT_EQ(4, m_path.wPathLen);
    EXPECT_EQ(0, m_path.wDodgeCount);
    // A growth of 1000 adds 750 here, giving 33518; the much larger one below stops at the cap of
    // 65536.
    Path_SetLengthAndGrowLookahead(&m_path, 4, 1000.0f);
    EXPECT_EQ(32768.0f + 750.0f, m_path.fLookaheadAmount);
    EXPECT_TRUE(m_path.flags & PATH_PROGRESS_MOVED_BACK);
    Path_SetLengthAndGrowLookahead(&m_path, 4, 100000.0f);
    EXPECT_EQ(65536.0f, m_path.fLookaheadAmount);
}

TEST_F(PathRecordTest, ABadPlaceOnALinkTrimsThePathBeforeItAndKeepsTheGoal)
{
    const int nodes[] = {3, 2, 1, 0};
    Build(4, nodes);
    // A value that no point has, so finding it unchanged shows the trim left the final goal alone,
    // unlike Path_TrimGoalEnd above.
    const float goal = m_path.vFinalGoal[0] = 500.0f;
    // The link from node 1 to node 2 (points 2 to 1) is a bad place for team 3.
    path_node_t *from = m_nodes->Node(1);
    // The link is looked up by its target node, as its place in the list is not known here.
    for (int i = 0; i < from->constant.totalLinkCount; ++i) {
        if (from->constant.Links[i].nodeNum == 2)
            from->constant.Links[i].ubBadPlaceCount[3] = 1;
    }
    Path_TrimAtBadPlace(&m_path, 2);
    EXPECT_EQ(4, m_path.wPathLen) << "team 2 does not mind";
    // Team 5 reads the count of team 3. The points of nodes 3 and 2 go, and node 1, where the bad
    // link begins, becomes the path's end.
    Path_TrimAtBadPlace(&m_path, 5);
    EXPECT_EQ(2, m_path.wPathLen) << "teams above 3 count as team 3";
    EXPECT_EQ(1, m_path.pts[0].iNodeNum);
    EXPECT_EQ(goal, m_path.vFinalGoal[0]);
}

TEST_F(PathRecordTest, TheNextStanceNodeAndTheNegotiationScriptComeFromTheNodes)
{
    const int nodes[] = {3, 2, 1, 0};
    Build(4, nodes);
    // The result is a bit mask with all three stances set. Forbidding standing takes away 1 (7 to
    // 6), forbidding prone takes away 4 (7 to 3).
    EXPECT_EQ(7, Path_GetAllowedStances(&m_path));
    m_nodes->Node(0)->constant.spawnflags = 0x4; // no stand, at the follower's start point
    EXPECT_EQ(6, Path_GetAllowedStances(&m_path));
    m_nodes->Node(1)->constant.spawnflags = 0x10; // no prone, the next node
    // Moves the follower from -48 to -44. Node 1 now decides instead of node 0, so standing is
    // allowed again.
    m_path.vCurrPoint[0] += 4.0f;
    EXPECT_EQ(3, Path_GetAllowedStances(&m_path)) << "past its start point the follower looks ahead";

    path_node_t *begin = m_nodes->Node(2);
    // Takes a reference that the test owns. The node stores only the number, so its field is
    // zeroed before the reference is released below.
    const unsigned int name = SL_GetString("jump_across", 0);
    begin->constant.animscript = static_cast<uint16_t>(name);
    begin->constant.animscriptHandle = "code";
    AddNegotiation(1);
    // The parameter starts at 5 to show that the call writes the 0 expected below.
    ai_animscript_t script = {nullptr, 5, 0};
    Path_GetNegotiationAnimScript(&m_path, &script);
    EXPECT_STREQ("code", script.func);
    EXPECT_EQ(0, script.param);
    EXPECT_STREQ("jump_across", SL_ConvertToString(script.name));
    // Releases the reference held by script.name, separately from the test's own.
    Scr_SetString(&script.name, 0);
    begin->constant.animscript = 0;
    SL_RemoveRefToString(name);
    Path_Clear(&m_path);
}

TEST_F(PathRecordTest, TheTrimToVisibleStopsAtTheFirstPointThatSeesTheTarget)
{
    // The target behind the wall at x = 256 is seen from no point: the actor's path is cleared.
    actor_t *actor = &g_actors[0];
    path_t *path = &actor->navigation.Path;
    // Built once and copied into the actor's path for each target. It has no negotiation, so
    // copying the record does not duplicate a node user.
    Build(5);
    *path = m_path;
    PathTrim trim = {};
    Path_BeginTrimToVisible(path, &trim);
    const vec3_t hidden = {400.0f, 0.0f, 32.0f};
    int steps = 0;
    // Each call does one step and returns true while there is more to do. The limit of 10 keeps a
    // trim that never ends from hanging the test; the path has only five points.
    while (Path_TrimToVisibleStep(path, &trim, actor, hidden, 0.0f, 0) && steps < 10)
        ++steps;
    EXPECT_FALSE(Path_Exists(path));

    // A target in the open is seen from the start point already: the path ends there.
    *path = m_path;
    Path_BeginTrimToVisible(path, &trim);
    const vec3_t open = {-64.0f, -200.0f, 32.0f};
    steps = 0;
    while (Path_TrimToVisibleStep(path, &trim, actor, open, 0.0f, 0) && steps < 10)
        ++steps;
    EXPECT_EQ(1, path->wPathLen);
    Path_Clear(path);
}

TEST_F(PathRecordTest, TheLookaheadExtendsOnlyOverATouchedNodeSegment)
{
    const int nodes[] = {3, 2, 1, 0};
    Build(4, nodes);
    EXPECT_FALSE(Path_CanExtendLookahead(&m_path)) << "untouched";
    // Four units off the start point are enough to count the segment as touched.
    m_path.vCurrPoint[0] += 4.0f;
    EXPECT_TRUE(Path_CanExtendLookahead(&m_path));
    // Above zero, yet already treated as spent and out of range, so the checks use a small
    // threshold and not zero itself.
    m_path.fLookaheadAmount = 0.0005f;
    EXPECT_TRUE(Path_IsLookaheadAmountSpent(&m_path));
    EXPECT_FALSE(Path_CanExtendLookahead(&m_path));
    EXPECT_TRUE(Path_LookaheadAmountOutOfRange(&m_path));
}

class ActorPoolTest : public ZombieGameTest {};

TEST_F(ActorPoolTest, TheWalkSkipsOtherTeamsAndCountsByTeam)
{
    const float a[3] = {0.0f, -200.0f, 0.0f};
    const float b[3] = {0.0f, 200.0f, 0.0f};
    game_entity_t *second = SpawnActor(a);
    game_entity_t *third = SpawnActor(b);
    ASSERT_TRUE(second && third);
    Sentient_SetTeam(g_actors[0].sentient, 3);
    Sentient_SetTeam(second->sentient, 4);
    Sentient_SetTeam(third->sentient, 3);
    // Teams are given as a mask with one bit each: 1 << 3 passes over the second actor on team 4,
    // and -1 takes in every team.
    EXPECT_EQ(third->actor, Actor_NextActor(&g_actors[0], 1 << 3)) << "continues after the first";
    EXPECT_EQ(nullptr, Actor_NextActor(third->actor, 1 << 3));
    EXPECT_EQ(2, Actor_CountActorsOnTeams(1 << 3));
    EXPECT_EQ(3, Actor_CountActorsOnTeams(-1));
    EXPECT_EQ(3, Actor_CountActors());
    EXPECT_TRUE(Actor_IsTargetInAllowedDirection(&g_actors[0])) << "no target";
    // The pool pointer is shared, so it is put back before TearDown. Only EXPECT is used in
    // between, as a failed ASSERT would return and skip the restore.
    actor_t *saved = level.actors;
    level.actors = nullptr;
    EXPECT_EQ(0, Actor_CountActorsOnTeams(-1)) << "before the pool exists";
    level.actors = saved;
}

TEST_F(ActorPoolTest, OnlyTheStatesWithBehaviourHaveCallbacks)
{
    // Covers every species up to MAX_AI_SPECIES, so a new row has to meet the same rules. The
    // scripted and custom animation states start only for the zombie.
    for (int species = 0; species < MAX_AI_SPECIES; ++species) {
        for (const int state : {2, 3, 5, 8})
            EXPECT_EQ(nullptr, AIFuncTable[species][state].pfnStart) << species << " " << state;
        for (const int state : {AIS_EXPOSED, AIS_BADPLACE, AIS_DEATH, AIS_PAIN, AIS_NEGOTIATION})
            EXPECT_NE(nullptr, AIFuncTable[species][state].pfnThink) << species << " " << state;
        const bool zombie = species == AI_SPECIES_ZOMBIE;
        EXPECT_EQ(zombie, AIFuncTable[species][AIS_SCRIPTEDANIM].pfnStart != nullptr) << species;
        EXPECT_EQ(zombie, AIFuncTable[species][AIS_CUSTOMANIM].pfnStart != nullptr) << species;
    }
    EXPECT_STREQ("zombie_dog", Actor_SpeciesName(AI_SPECIES_ZOMBIE_DOG));
    EXPECT_TRUE(Actor_IsDogSpecies(AI_SPECIES_ZOMBIE_DOG));
    EXPECT_FALSE(Actor_IsDogSpecies(AI_SPECIES_BIGDOG));
    EXPECT_EQ(190.0f, Actor_AssumedSpeed(AI_SPECIES_ZOMBIE));
}

} // namespace
