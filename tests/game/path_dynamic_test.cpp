// The graph's run-time state on a chain of four nodes (0, 64, 128, 192 along x): doors cutting
// and restoring links with the pool that remembers them, bad-place link counts, script link
// arrays, run-time node deletion, and the save-game readers refusing bad records.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/g_utils.h"
#include "game/g_scr_actor.h"
#include "game/path_dynamic.h"
#include "game/pathnode_script.h"
#include "game/path_search_test_support.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/cl_debug_capture.h"
#include "support/print_mark.h"
#include "universal/memfile.h"

namespace {

// Links are cut, restored, counted, replaced and read back here, and the results are checked in
// the link counts, the node's connected range and the number of free pool entries. The first
// wLinkCount links of a node are the connected ones, so cutting a link can move it within the
// array, and a pointer taken before the cut may then name another link. A blocker's
// disconnectedLinks is the index of its first pool entry. Disconnecting, reconnecting and the save
// reader all work on that list, and a test that shortens or fills the pool has to leave it whole.
class PathDynamicTest : public PathSearchTest {
protected:
    PathGraphSpec Graph() const override { return PathGraph_Chain(4, 0.0f, 64.0f); }
    // A dynamic path blocker standing between nodes 1 and 2.
    game_entity_t *Door(float half = 8.0f)
    {
        // With the default half size the box spans x 88 to 104. That is between node 1 at 64 and
        // node 2 at 128, so only the links 1 to 2 and 2 to 1 cross it.
        game_entity_t *door = SolidBox(96.0f, 0.0f, half);
        door->flags |= FL_DYNAMIC_PATH_BLOCKER;
        return door;
    }
    void TearDown() override
    {
        // Whatever a test left cut is reconnected before the base tear-down, which gives the pool
        // entries back. Entities already freed and boxes that are no blockers are skipped.
        for (game_entity_t *ent : m_boxes) {
            if (ent->r.inuse && Path_IsDynamicBlockingEntity(ent))
                Path_EntityConnectPaths(ent);
        }
        PathSearchTest::TearDown();
    }
    // The link's index is in the connected range exactly when its count is 0.
    static bool Partitioned(const path_node_t *node)
    {
        for (int l = 0; l < node->constant.totalLinkCount; ++l) {
            // Compares the side the index is on with the side the count asks for. With two links
            // and wLinkCount 1, link 0 must have count 0 and link 1 a count above 0.
            if ((l < node->dynamic.wLinkCount) != (node->constant.Links[l].disconnectCount == 0))
                return false;
        }
        return true;
    }
};

TEST_F(PathDynamicTest, TwoDoorsOnOneLinkReconnectOnlyAfterBoth)
{
    game_entity_t *first = Door();
    game_entity_t *second = Door();
    Path_EntityDisconnectPaths(first);
    EXPECT_EQ(1, Link(1, 2)->disconnectCount);
    EXPECT_EQ(0, first->flags & FL_PATHS_CONNECTED);
    Path_EntityDisconnectPaths(second);
    EXPECT_EQ(2, Link(1, 2)->disconnectCount);
    EXPECT_EQ(2, Link(2, 1)->disconnectCount);
    EXPECT_EQ(0, Link(0, 1)->disconnectCount) << "links away from the door stay";
    // Node 1 has links to nodes 0 and 2. The second door raised the count of a link that was
    // already cut, so the connected range shrank once, not twice.
    EXPECT_EQ(1, Node(1)->dynamic.wLinkCount);
    EXPECT_TRUE(Partitioned(Node(1)) && Partitioned(Node(2)));

    Path_EntityDisconnectPaths(first);
    EXPECT_EQ(2, Link(1, 2)->disconnectCount) << "a second disconnection of one door first reconnects its first";

    Path_EntityConnectPaths(first);
    EXPECT_EQ(1, Link(1, 2)->disconnectCount);
    EXPECT_EQ(1, Node(1)->dynamic.wLinkCount);
    Path_EntityConnectPaths(second);
    EXPECT_EQ(0, Link(1, 2)->disconnectCount);
    EXPECT_EQ(2, Node(1)->dynamic.wLinkCount);
    EXPECT_NE(0, second->flags & FL_PATHS_CONNECTED);
    // Entry 0 is the sentinel of the free list and is never handed out, hence one less than the
    // pool's size.
    EXPECT_EQ(PATH_MAX_DISCONNECTED - 1, Path_FreeDisconnectEntries()) << "every entry went back";

    Path_EntityDisconnectPaths(first);
    G_FreeEntity(first);
    EXPECT_EQ(0, Link(1, 2)->disconnectCount) << "freeing a door reconnects what it cut";
    // The first door was the first box made, so it is at the front. It leaves the list because its
    // entity has been freed already.
    m_boxes.erase(m_boxes.begin());
}

TEST_F(PathDynamicTest, ThePoolHolds2559AndTheNextIsADropError)
{
    EXPECT_EQ(PATH_MAX_DISCONNECTED - 1, Path_FreeDisconnectEntries());
    // Leave one free entry: the door cuts two links.
    path_disconnect_entry_t *pool = g_path.disconnects;
    // Joins the sentinel directly to the last entry, which leaves a ring of one. The door takes
    // that entry for its first link and finds the ring empty for its second.
    pool[0].next = PATH_MAX_DISCONNECTED - 1;
    pool[PATH_MAX_DISCONNECTED - 1].prev = 0;
    game_entity_t *door = Door();
    EXPECT_EQ("\x15Max number of disconnected paths exceeded", DropErrorOf([&] { Path_EntityDisconnectPaths(door); }));
    // Gives back the one entry the door took before the error.
    Path_EntityConnectPaths(door);
    // The bypassed entries 1 to 2558 are on no list now, so only a rebuild makes them free again.
    Path_InitDisconnectPool();
}

TEST_F(PathDynamicTest, TheDisconnectCountStopsAt255WithAScriptError)
{
    pathlink_t *link = Link(1, 2);
    Path_DisconnectPath(link, Node(1));
    // Looked up again because the cut moved the link into the disconnected range, where its index
    // may differ.
    link = Link(1, 2);
    link->disconnectCount = 255;
    EXPECT_EQ("too many disconnects on a single path link (overflow on disconnect count)",
              AsNative({}, [&] { Path_DisconnectPath(link, Node(1)); }));
    EXPECT_EQ(255, link->disconnectCount) << "never a wrapped 0 in the disconnected range";
    EXPECT_TRUE(Partitioned(Node(1)));
    // Back to the single cut made above, so that one reconnection brings the count to 0 and the
    // link into the connected range.
    link->disconnectCount = 1;
    Path_ConnectPath(Node(1), link);
}

TEST_F(PathDynamicTest, BadPlaceCountsClampAndWarn)
{
    pathlink_t *link = Link(1, 2);
    // Each bit of the mask selects one slot: 0x3 counts in slots 0 and 1 and leaves slot 2 alone.
    // The three calls add up to 1 + 1 - 1 = 1.
    Path_UpdateBadPlaceCount(link, 0x3, 1);
    Path_UpdateBadPlaceCount(link, 0x3, 1);
    Path_UpdateBadPlaceCount(link, 0x3, -1);
    EXPECT_EQ(1, link->ubBadPlaceCount[0]);
    EXPECT_EQ(1, link->ubBadPlaceCount[1]);
    EXPECT_EQ(0, link->ubBadPlaceCount[2]);
    EXPECT_TRUE(Path_IsLinkBadForTeam(1, 2, 1));
    // Each direction is a link of its own with its own counts, so the way back from node 2 is not
    // bad.
    EXPECT_FALSE(Path_IsLinkBadForTeam(2, 1, 1));
    PrintMark_Set();
    // 1 - 2 gives the -1 named in the warning, and the stored count is held at 0 instead of
    // wrapping in its byte.
    Path_UpdateBadPlaceCount(link, 0x1, -2);
    EXPECT_TRUE(PrintMark_TextSince().find("Bad place underflow -- negative count in slot (0) val (-1)\n") != std::string::npos);
    EXPECT_EQ(0, link->ubBadPlaceCount[0]);
    link->ubBadPlaceCount[0] = 255;
    Path_UpdateBadPlaceCount(link, 0x1, 1);
    EXPECT_TRUE(PrintMark_TextSince().find("Bad place overflow -- count exceeds 255\n") != std::string::npos);
    EXPECT_EQ(255, link->ubBadPlaceCount[0]);
}

TEST_F(PathDynamicTest, ArcAndBrushBadPlacesSelectTheirLinks)
{
    // A full circle around node 2: every link approaching it or leaving through it.
    const path_badplace_arc_t arc = {{128.0f, 0.0f, 0.0f}, 40.0f, 64.0f, 0.0f, 360.0f};
    // Nodes 1 and 3 are 64 from the centre and so outside the radius of 40, while node 2 is at the
    // centre. The links into node 2 are counted, but 0 to 1 stays 64 away from it.
    Path_BadPlaceArcSweep(&arc, 0x1, 1);
    EXPECT_EQ(1, Link(1, 2)->ubBadPlaceCount[0]);
    EXPECT_EQ(1, Link(3, 2)->ubBadPlaceCount[0]);
    EXPECT_EQ(0, Link(0, 1)->ubBadPlaceCount[0]) << "a link far from the arc";
    EXPECT_EQ(1, Node(1)->dynamic.hasBadPlaceLink);
    // The counts carry no record of which arc raised them, so removal passes the same arc and mask
    // with -1. The node's flag falls once none of its links is bad.
    Path_BadPlaceArcSweep(&arc, 0x1, -1);
    EXPECT_EQ(0, Link(1, 2)->ubBadPlaceCount[0]);
    EXPECT_EQ(0, Node(1)->dynamic.hasBadPlaceLink);

    // Emptied first, so that the two lines counted below can only be the flood's.
    TestDebug_ClearLines();
    Path_BadPlaceArcFlood(&arc, 0x2, 1, 4);
    EXPECT_EQ(1, Link(1, 2)->ubBadPlaceCount[1]);
    // The flood shows the normals of its boundaries, here of the yaws 0 and 360.
    ASSERT_EQ(2, TestDebug_LineCount());
    for (int i = 0; i < 2; ++i) {
        const TestDebugLine &line = TestDebug_Lines()[i];
        EXPECT_EQ(128.0f, line.start[0]);
        EXPECT_NEAR(128.0f, line.end[0], 1e-3f);
        // Yaws 0 and 360 both point along x, so their normals lie along y, one to each side. They
        // are drawn from the centre with the radius as length, which gives 40 and -40.
        EXPECT_NEAR(i == 0 ? 40.0f : -40.0f, line.end[1], 1e-3f) << i;
    }
    Path_BadPlaceArcFlood(&arc, 0x2, -1, 4);
    EXPECT_EQ(0, Link(1, 2)->ubBadPlaceCount[1]);

    // A brush around node 2 counts links entering it from outside only.
    game_entity_t *brush = SolidBox(128.0f, 0.0f, 20.0f);
    // Without contents the box no longer stands in the way as a solid, and linking it again makes
    // the change known to the world. It spans x 108 to 148, which holds node 2 only.
    brush->r.contents = 0;
    SV_LinkEntity(brush);
    Path_BadPlaceBrush(brush, 0x4, 1);
    EXPECT_EQ(1, Link(1, 2)->ubBadPlaceCount[2]);
    EXPECT_EQ(1, Link(3, 2)->ubBadPlaceCount[2]);
    EXPECT_EQ(0, Link(2, 1)->ubBadPlaceCount[2]) << "links leaving the brush are not counted";
}

TEST_F(PathDynamicTest, ScriptLinksReplaceTheArrayAndDeletionCutsLinksIn)
{
    EXPECT_TRUE(pathnode_resized_links_add(Node(0), Node(3), false));
    EXPECT_FALSE(pathnode_resized_links_add(Node(0), Node(3), false)) << "twice adds one link";
    EXPECT_EQ(2, Node(0)->constant.totalLinkCount);
    EXPECT_EQ(2, Node(0)->dynamic.wLinkCount);
    // The new link is put at the front of the array, inside the connected range, which is why
    // wLinkCount rose along with the total.
    EXPECT_EQ(PLF_SCRIPT_LINK, Node(0)->constant.Links[0].flags);
    EXPECT_FLOAT_EQ(192.0f, Node(0)->constant.Links[0].fDist);
    EXPECT_TRUE(Path_NodesAreLinked(Node(0), Node(3)));
    EXPECT_FALSE(Path_NodesAreLinked(Node(3), Node(0))) << "one way only";
    EXPECT_FALSE(pathnode_resized_links_remove(Node(3), Node(1))) << "an absent link is left alone";
    EXPECT_TRUE(pathnode_resized_links_remove(Node(0), Node(3)));
    EXPECT_EQ(1, Node(0)->constant.totalLinkCount);

    // A door cuts 1 -> 2, a script removes that link, the door's reconnection cannot restore it.
    game_entity_t *door = Door();
    // The pool entry made here names the nodes 1 and 2. Once the script has removed that link,
    // reconnecting finds nothing for the entry and can only warn.
    Path_EntityDisconnectPaths(door);
    EXPECT_TRUE(pathnode_resized_links_remove(Node(1), Node(2)));
    PrintMark_Set();
    Path_EntityConnectPaths(door);
    EXPECT_TRUE(PrintMark_TextSince().find("Dynamic Linking/Unlinking may not be restored properly by ConnectPaths()\n") != std::string::npos);

    G_DeleteRunTimePathnode(Node(3));
    EXPECT_EQ(NODE_BADNODE, Node(3)->constant.type);
    EXPECT_EQ(0, Node(3)->constant.totalLinkCount);
    EXPECT_EQ(1, Link(2, 3)->disconnectCount) << "links into a deleted node stay disconnected";

    // Switched on around this one call, which then prints the arrays it sets.
    Dvar_SetBool(ai_debug_dynamic_nodes, true);
    PrintMark_Set();
    Path_ClearResizedLinks(true);
    Dvar_SetBool(ai_debug_dynamic_nodes, false);
    EXPECT_EQ(0, Path_ResizedLinkRecordCount());
    // Node 1 had lost its link to node 2 above, so a total of 2 shows that the original array is
    // back.
    EXPECT_EQ(2, Node(1)->constant.totalLinkCount) << "restoring puts the map's array back";
    EXPECT_NE(std::string::npos, PrintMark_TextSince().find("destroy_pathnode_resized_links: set links 0x"));
}

// A memory file over the bytes for the readers.
struct SavedBytes {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(4, 0); // the segment's length word
    MemoryFile file;
    SavedBytes &Int(int32_t v)
    {
        const uint8_t *p = reinterpret_cast<const uint8_t *>(&v);
        bytes.insert(bytes.end(), p, p + 4);
        return *this;
    }
    // Appends one pool entry as eight bytes, in the order the reader takes them: node, target,
    // previous, next.
    SavedBytes &Entry(uint16_t node, uint16_t target, uint16_t prev, uint16_t next)
    {
        const uint16_t e[4] = {node, target, prev, next};
        const uint8_t *p = reinterpret_cast<const uint8_t *>(e);
        bytes.insert(bytes.end(), p, p + 8);
        return *this;
    }
    // To be called after the last append, since the size is taken here and bytes added later would
    // not be counted.
    MemoryFile *Open()
    {
        MemFile_InitForReading(&file, static_cast<int>(bytes.size()), bytes.data(), false);
        return &file;
    }
};

TEST_F(PathDynamicTest, SaveGameReadersRefuseBadIndices)
{
    // Saved node numbers are one higher than the index, with 0 for no node. In a graph of four, 4
    // is therefore the last node and 5 the first refused.
    EXPECT_EQ(nullptr, Path_LoadNode(0));
    EXPECT_EQ(Node(3), Path_LoadNode(4));
    EXPECT_EQ("\x15Path_LoadNode: node out of range (5)", DropErrorOf([] { Path_LoadNode(5); }));
    EXPECT_NE("", DropErrorOf([] { Path_LoadNode(0xFFFFFFFFu); })) << "a huge index is out of range too";

    // A door's list of two entries read back: the counts return and the pool stays whole.
    game_entity_t *door = Door();
    Path_EntityDisconnectPaths(door);
    Path_EntityConnectPaths(door);
    // Sets up what the reader expects to find: both links already in the disconnected range, but
    // with a count of 0. The reader then adds 1 for each entry it restores.
    Path_DisconnectPath(Link(1, 2), Node(1));
    Path_DisconnectPath(Link(2, 1), Node(2));
    Link(1, 2)->disconnectCount = 0;
    Link(2, 1)->disconnectCount = 0;
    door->disconnectedLinks = 7;
    SavedBytes good;
    // The door's first entry is 7, so the first record fills entry 7 and points to 9 both ways,
    // and the second fills entry 9 and points back to 7: a ring of two. Node numbers here are
    // plain indices, unlike those of Path_LoadNode.
    good.Entry(1, 2, 9, 9).Entry(2, 1, 7, 7);
    EXPECT_EQ("", DropErrorOf([&] { Path_RestoreEntityDisconnects(door, good.Open()); }));
    EXPECT_EQ(1, Link(1, 2)->disconnectCount);
    // Of the 2559 entries that can be handed out, the two restored ones are taken.
    EXPECT_EQ(PATH_MAX_DISCONNECTED - 3, Path_FreeDisconnectEntries());
    Path_EntityConnectPaths(door);
    EXPECT_EQ(PATH_MAX_DISCONNECTED - 1, Path_FreeDisconnectEntries());
    EXPECT_EQ(0, Link(1, 2)->disconnectCount);

    struct Case {
        const char *what;
        uint16_t first;
        std::vector<uint16_t> entry;
    };
    // Each case gives the door's first entry and one record of node, target, previous and next. A
    // record 5 that names 5 twice is a proper ring of one, so there the fault lies in the nodes:
    // node 9 does not exist, and the link 0 to 1 is connected and has nothing to restore.
    const Case cases[] = {
        {"node out of range", 5, {9, 2, 5, 5}},
        {"neighbour outside the pool", 5, {1, 2, 5, 4000}},
        {"neighbour is the sentinel", 5, {1, 2, 0, 0}},
        {"no disconnected link", 5, {0, 1, 5, 5}},
        {"first entry outside the pool", 3000, {1, 2, 3000, 3000}},
    };
    for (const Case &c : cases) {
        SavedBytes bad;
        bad.Entry(c.entry[0], c.entry[1], c.entry[2], c.entry[3]);
        door->disconnectedLinks = c.first;
        EXPECT_NE("", DropErrorOf([&] { Path_RestoreEntityDisconnects(door, bad.Open()); })) << c.what;
        // The refused list must not stay on the door, or the reconnection in TearDown would walk
        // entries that were never taken.
        door->disconnectedLinks = 0;
        EXPECT_EQ(PATH_MAX_DISCONNECTED - 1, Path_FreeDisconnectEntries()) << c.what << ": the pool is untouched";
    }
}

TEST_F(PathDynamicTest, FindPathThroughADoorwayFollowsTheDoorsMethods)
{
    game_entity_t *door = Door();
    // Runs the script function from node 0's position to node 3's and returns its integer result.
    // The -1 for a value of another type keeps that apart from 0, which means no path.
    const auto findPath = [&] {
        int found = -1;
        EXPECT_EQ("", AsNative({Vec(kServer, 0, 0, 0), Vec(kServer, 192, 0, 0)}, [&] {
            const VariableValue value = Pushed([] { GScr_FindPath(); });
            found = value.type == VAR_INTEGER ? value.u.intValue : -1;
        }));
        return found;
    };
    const scr_entref_t ref = {static_cast<uint16_t>(door->s.number), 0, 0};
    EXPECT_EQ(1, findPath());
    EXPECT_EQ("", AsNative({}, [&] { ScrCmd_DisconnectPaths(ref); }));
    EXPECT_EQ(0, findPath()) << "the door cut the only way";
    EXPECT_EQ("", AsNative({}, [&] { ScrCmd_ConnectPaths(ref); }));
    EXPECT_EQ(1, findPath());
    EXPECT_NE("", AsNative({Int(3), Vec(kServer, 192, 0, 0)}, [] { GScr_FindPath(); }))
        << "a bad argument is a script error of the call";
    const scr_entref_t world = {ENTITYNUM_WORLD, 0, 0};
    // Asking for position 0 requires the error to begin with these words; an empty error would not
    // match either.
    EXPECT_EQ(0u, AsNative({}, [&] { ScrCmd_DisconnectPaths(world); }).find("entity of type"))
        << "only a dynamic path blocker disconnects paths";
}

TEST_F(PathDynamicTest, ADoorMarkedForTheLevelStartIsDisconnectedThen)
{
    game_entity_t *door = Door();
    // Both doors stand in the same place and would cut the same link, so a count of 1 below proves
    // that one of them did and the other did not.
    game_entity_t *open = Door();
    door->flags |= FL_DISCONNECT_AT_LEVEL_START;
    Path_DisconnectLinksAtLevelStart();
    EXPECT_EQ(1, Link(1, 2)->disconnectCount) << "only the marked door";
    EXPECT_EQ(0, door->flags & FL_PATHS_CONNECTED);
    // 0 is the sentinel's index and so stands for an empty list.
    EXPECT_EQ(0, open->disconnectedLinks);
}

} // namespace
