// Nodes riding on a mover on the path test map: a node that may ride and names its mover rides on
// it from the floor drop, follows its moves and turns, and is found by the tree query through its
// parent; one whose mover is missing is taken out of use at map start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_local.h"
#include "game/g_utils.h"
#include "game/path_dynamic.h"
#include "game/path_query.h"
#include "game/path_test_support.h"
#include "game/pathnode_parented.h"
#include "physics/phys_world.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"
#include "universal/memfile.h"

namespace {

class PathParentedTest : public PathMapTest {
protected:
    // Moving paths are on (the physics settings' default), registered for the suite when the
    // physics settings are not.
    static void SetUpTestSuite()
    {
        PathMapTest::SetUpTestSuite();
        s_savedMovingPaths = enable_moving_paths;
        if (!enable_moving_paths)
            enable_moving_paths = Dvar_FindByName("enable_moving_paths")
                                      ? Dvar_FindByName("enable_moving_paths")
                                      : Dvar_RegisterInt("enable_moving_paths", 1, 0, 1, 0, "test");
    }
    static void TearDownTestSuite()
    {
        enable_moving_paths = s_savedMovingPaths;
        PathMapTest::TearDownTestSuite();
    }
    static inline const dvar_t *s_savedMovingPaths = nullptr;

    std::vector<PathTestNode> Nodes() const override
    {
        std::vector<PathTestNode> nodes = LaneNodes(4);
        nodes[0].keys = {{"target", "lift"}, {"spawnflags", "256"}};
        nodes[3].keys = {{"spawnflags", "256"}};
        return nodes;
    }
    std::vector<uint8_t> Lump() const override
    {
        PathLumpGraph graph = PathLump_Chain(4, 64.0f);
        graph.nodes[0].spawnflags = PNF_CAN_PARENT;
        graph.nodes[3].spawnflags = PNF_CAN_PARENT;
        return PathLump_Build(graph);
    }
    void TearDown() override
    {
        if (m_lift) {
            SL_RemoveRefToString(m_lift->targetname);
            m_lift->targetname = 0;
            G_FreeEntity(m_lift);
        }
        PathMapTest::TearDown();
        // The records outlive a game for its restart; the next map's start would drop them.
        Path_ClearDynamicLinkMaps(false);
    }
    game_entity_t *m_lift = nullptr;
};

TEST_F(PathParentedTest, ARidingNodeFollowsItsMoverAndIsFoundThroughIt)
{
    const std::string started = PrintMark_TextSince();
    EXPECT_NE(std::string::npos, started.find("ERROR: Failed to setup parented pathnode (192 0 8)"));
    EXPECT_EQ(NODE_BADNODE, Path_ConvertIndexToNode(3)->constant.type) << "no mover named";
    path_node_t *node = Path_ConvertIndexToNode(0);
    EXPECT_EQ(NODE_BADNODE, node->constant.type) << "its mover did not exist at the drop";

    m_lift = G_Spawn();
    m_lift->targetname = static_cast<uint16_t>(SL_GetString("lift", 0));
    m_lift->s.eType = ET_SCRIPTMOVER;
    m_lift->r.contents = 1;
    const vec3_t mins = {-8.0f, -8.0f, -8.0f};
    const vec3_t maxs = {8.0f, 8.0f, 8.0f};
    Vec3Copy(mins, m_lift->r.mins);
    Vec3Copy(maxs, m_lift->r.maxs);
    SV_LinkEntity(m_lift);
    node->constant.type = NODE_PATHNODE;
    node->constant.origin[0] = 16.0f;
    node->constant.origin[2] = 8.0f;
    Path_DropNodeToFloor(node);
    ASSERT_EQ(NODE_PATHNODE, node->constant.type);
    EXPECT_TRUE(node->constant.spawnflags & PNF_SUSPENDED) << "it stands on the world, not on the mover";
    EXPECT_EQ(m_lift->s.number, Path_GetNodeParentEntNum(0));
    Path_ClearDynamicLinkMaps(true);
    Path_BuildParentedListMap();

    // The mover goes 200 along x and turns 90 degrees: the node's offset (16, 0, 8) turns with it.
    const vec3_t angles = {0.0f, 90.0f, 0.0f};
    Vec3Copy(angles, m_lift->r.currentAngles);
    m_lift->r.currentOrigin[0] = 200.0f;
    SV_LinkEntity(m_lift);
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    Path_UpdateParentedNodes(m_lift->s.number, axis, m_lift->r.currentOrigin, 90.0f);
    EXPECT_NEAR(200.0f, node->constant.origin[0], 1e-3f);
    EXPECT_NEAR(16.0f, node->constant.origin[1], 1e-3f);
    EXPECT_NEAR(90.0f, node->constant.yaw, 1e-3f);

    path_query_result_t found[8];
    const vec3_t near = {200.0f, 10.0f, 0.0f};
    ASSERT_EQ(1, Path_NodesInRadius(near, 30.0f, found, 8, -2, 0));
    EXPECT_EQ(node, found[0].node);
    const vec3_t home = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(0, Path_NodesInRadius(home, 30.0f, found, 8, -2, 0)) << "the tree no longer answers for it";

    const int liftNum = m_lift->s.number;
    SL_RemoveRefToString(m_lift->targetname);
    m_lift->targetname = 0;
    G_FreeEntity(m_lift);
    m_lift = nullptr;
    EXPECT_EQ(nullptr, Path_ParentedNodesOf(liftNum)) << "a freed mover carries nothing";
}

// A saved state's riding nodes and script links read back; bad indices and counts are drop errors.
TEST_F(PathParentedTest, TheSavedRidingNodesAndScriptLinksComeBackAndBadRecordsAreRefused)
{
    struct Saved {
        std::vector<uint8_t> bytes = std::vector<uint8_t>(4, 0); // the segment's length word
        MemoryFile file;
        Saved &Int(int32_t v) { return Raw(&v); }
        Saved &Float(float v) { return Raw(&v); }
        Saved &Raw(const void *v)
        {
            const uint8_t *p = static_cast<const uint8_t *>(v);
            bytes.insert(bytes.end(), p, p + 4);
            return *this;
        }
        MemoryFile *Open()
        {
            MemFile_InitForReading(&file, static_cast<int>(bytes.size()), bytes.data(), false);
            return &file;
        }
    };
    Saved good;
    good.Int(1).Int(100).Int(3).Float(1).Float(2).Float(3).Float(90).Int(1).Int(0).Int(1).Int(2);
    EXPECT_EQ("", DropErrorOf([&] { Path_RestoreDynamicLinkState(good.Open()); }));
    EXPECT_EQ(90.0f, Path_ConvertIndexToNode(3)->constant.yaw);
    EXPECT_EQ(100, Path_GetNodeParentEntNum(3));
    EXPECT_TRUE(Path_NodesAreLinked(Path_ConvertIndexToNode(0), Path_ConvertIndexToNode(2)));

    const std::vector<std::vector<int32_t>> bad = {
        {100000},               // more riding nodes than nodes
        {1, 100, 1, 0, 0, 0, 0}, // node 1 cannot ride
        {1, 5000, 3, 0, 0, 0, 0}, // no such parent
        {0, 1, 9, 0},           // linked node out of range
        {0, 1, 0, 1, -2},       // link target out of range
    };
    for (const std::vector<int32_t> &record : bad) {
        Saved saved;
        for (const int32_t v : record)
            saved.Int(v);
        EXPECT_NE("", DropErrorOf([&] { Path_RestoreDynamicLinkState(saved.Open()); })) << record[0];
    }
    Path_ClearDynamicLinkMaps(true);
}

} // namespace
