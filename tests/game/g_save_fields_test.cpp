// The save-field conversion of raw records from a migrated game state and the path-node section:
// every stored number is bounded by its pool, and saved link orders must name the node's links.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_factions.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_enthandle.h"
#include "game/g_local.h"
#include "game/g_save_fields.h"
#include "game/g_save_image.h"
#include "game/g_test_support.h"
#include "qcommon/com_sessionmode.h"
#include "game/path_claims.h"
#include "game/pathnode.h"
#include "game/pathnode_parented.h"
#include "game/sentient.h"
#include "qcommon/cm_traceresults.h"
#include "universal/assertive.h"
#include "universal/memfile.h"

namespace {

// A record as it lies in the stream, with numbers where the live structure has pointers.
// ReadStruct writes each pointer over the four bytes of its number, so the layout relies on 32-bit
// pointers. The 32-bit members come first and in this order because a test below reaches them by
// index.
struct SavedRecord {
    int32_t entity;
    int32_t sentient;
    int32_t client;
    int32_t destructible;
    uint16_t name;
    uint16_t pad;
    EntHandle owner;
};

// ReadStruct is given no field count; the SF_NONE entry ends the table.
const saveField_t kSavedRecordFields[] = {
    {offsetof(SavedRecord, entity), SF_ENTITY},
    {offsetof(SavedRecord, sentient), SF_SENTIENT},
    {offsetof(SavedRecord, client), SF_CLIENT},
    {offsetof(SavedRecord, destructible), SF_DESTRUCTIBLE},
    {offsetof(SavedRecord, name), SF_STRING},
    {offsetof(SavedRecord, owner), SF_ENTHANDLE},
    {0, SF_NONE},
};

// Tests append bytes to stream with Put and PutInt, call Open to get a reader over them, and use
// ReadAll to check that the loader consumed exactly what was written. A test that loads more than
// once has to clear stream in between, as Open wraps all that has been gathered.
class SaveFieldsTest : public GameTest {
protected:
    std::vector<uint8_t> stream;

    void Put(const void *data, size_t size)
    {
        const auto *p = static_cast<const uint8_t *>(data);
        stream.insert(stream.end(), p, p + size);
    }
    void PutInt(int32_t value) { Put(&value, sizeof(value)); }

    // The stream as the one segment of an uncompressed memory file.
    MemoryFile *Open()
    {
        // The segment starts with a four-byte length that counts itself: a stream of 8 bytes gets
        // the length 12.
        m_buffer.assign(4, 0);
        const int32_t length = static_cast<int32_t>(4 + stream.size());
        std::memcpy(m_buffer.data(), &length, sizeof(length));
        m_buffer.insert(m_buffer.end(), stream.begin(), stream.end());
        // The reader is given a pointer into m_buffer, which is a member so that it outlives this
        // call. Another Open refills the buffer and starts again from its beginning.
        MemFile_InitForReading(&m_memFile, static_cast<int>(m_buffer.size()), m_buffer.data(), false);
        return &m_memFile;
    }
    // The buffer size includes the length word, so bytesUsed has to count it too for the two to
    // match.
    bool ReadAll() const { return m_memFile.bytesUsed == static_cast<int>(m_buffer.size()); }

private:
    std::vector<uint8_t> m_buffer;
    MemoryFile m_memFile{};
};

TEST_F(SaveFieldsTest, MembersBecomeThisServersObjects)
{
    // Pool numbers are stored one higher than the index, which leaves 0 for null: entity 3 becomes
    // &g_entities[2], sentient 2 &g_sentients[1], client 1 &level.clients[0], and destructible 0
    // stays null. The name's 1 is not a string number to keep; the text itself follows the record.
    const SavedRecord saved{3, 2, 1, 0, 1, 0, {5, 0}};
    Put(&saved, sizeof(saved));
    // Ten characters and the terminating zero make 11 bytes.
    Put("saved_name", 11);
    SavedRecord record;
    ReadStruct(kSavedRecordFields, &record, sizeof(record), Open());
    game_entity_t *entity;
    // The members are declared as integers but now hold pointers, so their bytes are copied out
    // instead of being read through a cast.
    std::memcpy(&entity, &record.entity, sizeof(entity));
    sentient_t *sentient;
    std::memcpy(&sentient, &record.sentient, sizeof(sentient));
    game_client_t *client;
    std::memcpy(&client, &record.client, sizeof(client));
    EXPECT_EQ(&g_entities[2], entity);
    EXPECT_EQ(&g_sentients[1], sentient);
    EXPECT_EQ(&level.clients[0], client);
    EXPECT_EQ(0, record.destructible);
    EXPECT_STREQ("saved_name", SL_ConvertToString(record.name));
    // The handle keeps its stored number, 5, and loading also registers it in the list of entity
    // index 4.
    EXPECT_EQ(5, record.owner.number);
    EXPECT_NE(0, g_entitiesHandleList[4]);
    // Loading took a place in the entity's handle list and a reference to the string; both are
    // given back so that nothing of this local record stays in the global tables.
    record.owner.setEnt(nullptr);
    SL_RemoveRefToString(record.name);
}

TEST_F(SaveFieldsTest, NumbersOutsideTheirPoolsAreRefused)
{
    // member counts in steps of four bytes from the start of SavedRecord, so 0 to 3 are the
    // integers and 5, at byte 20, is the owner handle. Step 4 holds the name and its padding and
    // is not used.
    struct Case {
        int member;
        int32_t value;
        std::string error;
    };
    // Apart from -1, the values are the first ones refused. As numbers are one above the index,
    // client maxclients + 1 would be level.clients[maxclients], just past the end.
    const std::vector<Case> cases = {
        {0, 1025, "\x15ReadField: entity out of range (1025)"},
        {0, -1, "\x15ReadField: entity out of range (-1)"},
        {1, 73, "\x15ReadField: sentient out of range (73)"},
        {2, level.maxclients + 1, "\x15ReadField: client out of range (" + std::to_string(level.maxclients + 1) + ")"},
        {3, 65, "\x15ReadField: destructible out of range (65)"},
        {5, 1024, "\x15ReadField: entity handle out of range (1024)"},
    };
    for (const Case &c : cases) {
        stream.clear();
        // The other members stay zero, which reads as null, so only the member under test can
        // raise the error.
        SavedRecord saved{};
        (&saved.entity)[c.member] = c.value;
        Put(&saved, sizeof(saved));
        SavedRecord record;
        EXPECT_EQ(c.error, DropErrorOf([&] { ReadStruct(kSavedRecordFields, &record, sizeof(record), Open()); }))
            << c.member;
    }
    // The data is all zero and long enough for the record, which leaves the unlisted type 17 as
    // the only reason to fail.
    stream.assign(8, 0);
    const saveField_t unknown[] = {{0, 17}, {0, SF_NONE}};
    uint8_t record[8];
    EXPECT_EQ("\x15ReadField: unknown field type", DropErrorOf([&] { ReadStruct(unknown, record, 8, Open()); }));
}

// Three nodes: node 0 links to 1 and 2.
class SavePathNodesTest : public SaveFieldsTest {
protected:
    void SetUp() override
    {
        SaveFieldsTest::SetUp();
        // Saved records are outside input: a failed assertion ends the test binary.
        Assert_SetHandler(nullptr);
        // The path globals are about to point into this fixture, so their old values are kept for
        // TearDown.
        m_pathData = g_pathData;
        m_nodeCount = g_path.actualNodeCount;
        // m_nodes has no initialiser, so it is cleared here before single members are set.
        std::memset(m_nodes, 0, sizeof(m_nodes));
        m_links[0].nodeNum = 1;
        m_links[1].nodeNum = 2;
        m_nodes[0].constant.Links = m_links;
        // totalLinkCount covers all links of the node, while wLinkCount covers the connected ones
        // at the front of the array. Both are 2 at the start, so nothing is cut.
        m_nodes[0].constant.totalLinkCount = 2;
        m_nodes[0].dynamic.wLinkCount = 2;
        g_pathData.nodes = m_nodes;
        g_pathData.nodeCount = 3;
        g_path.actualNodeCount = 3;
    }
    void TearDown() override
    {
        // The globals must stop pointing at m_nodes and m_links before the fixture is destroyed,
        // and they are put back before the base class tears down.
        g_pathData = m_pathData;
        g_path.actualNodeCount = m_nodeCount;
        SaveFieldsTest::TearDown();
    }

    // Node 0's saved members besides its link count and owner.
    struct SavedExtras {
        // The defaults describe an unclaimed node without users. The turret needs -1 for none,
        // because 0 is a valid entity number.
        int16_t overlapCount = 0;
        int16_t turretEntNum = -1;
        int16_t userCount = 0;
    };

    // The section with node 0's saved link count, owner and, unless empty, its link order.
    void PutSection(int32_t flags, int16_t linkCount, int32_t owner, const std::vector<int32_t> &order)
    {
        PutSection(flags, linkCount, owner, order, SavedExtras());
    }
    void PutSection(int32_t flags, int16_t linkCount, int32_t owner, const std::vector<int32_t> &order,
                    const SavedExtras &extras)
    {
        // With moving paths enabled the loader expects two words ahead of the nodes; without them
        // it would read each later value from the wrong place.
        if (Path_MovingPathsEnabled()) {
            PutInt(0);
            PutInt(0);
        }
        // Each node is written as flags, then its dynamic record, then possibly a link order.
        // Nodes 1 and 2 keep their links and have all-zero records, so a refusal can be traced to
        // node 0.
        for (int n = 0; n < 3; ++n) {
            uint8_t dynamic[SAVE_PATHNODE_DYNAMIC_SIZE] = {};
            PutInt(n == 0 ? flags : SAVE_PATHNODE_KEEP_LINKS);
            if (n == 0) {
                // The owner is written as a number in the pointer's place, one above the index: 2
                // loads as &g_sentients[1], and 0 as no owner.
                std::memcpy(dynamic + offsetof(pathnode_dynamic_t, pOwner), &owner, sizeof(owner));
                std::memcpy(dynamic + offsetof(pathnode_dynamic_t, wLinkCount), &linkCount, sizeof(linkCount));
                std::memcpy(dynamic + offsetof(pathnode_dynamic_t, wOverlapCount), &extras.overlapCount,
                            sizeof(extras.overlapCount));
                std::memcpy(dynamic + offsetof(pathnode_dynamic_t, turretEntNum), &extras.turretEntNum,
                            sizeof(extras.turretEntNum));
                std::memcpy(dynamic + offsetof(pathnode_dynamic_t, userCount), &extras.userCount,
                            sizeof(extras.userCount));
            }
            Put(dynamic, sizeof(dynamic));
            // The order is written without a count. The loader decides from the flags and the link
            // count whether one follows, and takes its length from the node's links, so callers
            // must pass an order that fits.
            if (n == 0)
                for (int32_t target : order)
                    PutInt(target);
        }
    }

    path_node_t m_nodes[3];
    pathlink_t m_links[2]{};

private:
    path_data_t m_pathData;
    uint32_t m_nodeCount = 0;
};

TEST_F(SavePathNodesTest, AChangedLinkCountTakesTheSavedLinkOrder)
{
    // The saved count of 1 differs from the node's 2, so an order is read. It names both links,
    // not just the connected one: the link to node 2 moves to the front and stays connected, and
    // the link to node 1 falls behind the count as cut.
    PutSection(0, 1, 2, {2, 1});
    G_LoadPathNodes(Open());
    EXPECT_EQ(1, m_nodes[0].dynamic.wLinkCount);
    EXPECT_EQ(&g_sentients[1], m_nodes[0].dynamic.pOwner);
    EXPECT_EQ(2, m_links[0].nodeNum);
    EXPECT_EQ(1, m_links[1].nodeNum);
    EXPECT_TRUE(ReadAll());
}

TEST_F(SavePathNodesTest, KeptOrUnchangedLinkCountsReadNoOrder)
{
    // The saved count of 1 differs from the node's 2, but the flag makes the loader ignore it: the
    // count stays 2, the links stay in place and no order is expected in the stream.
    PutSection(SAVE_PATHNODE_KEEP_LINKS, 1, 0, {});
    G_LoadPathNodes(Open());
    EXPECT_EQ(2, m_nodes[0].dynamic.wLinkCount);
    EXPECT_EQ(1, m_links[0].nodeNum);
    EXPECT_TRUE(ReadAll());
}

// Claims counted on overlap nodes, negotiation users and turrets as this server's code leaves
// them: at most one claim per overlap node and no owner while covered, users not below zero nor
// more than there are sentients, no turret or an entity's number.
TEST_F(SavePathNodesTest, SavedClaimUserAndTurretCountsAreBounded)
{
    // Node 0 overlaps one node and -1 fills the next entry, so one claim is the most it can carry:
    // an overlap count of 1 passes and 2 is refused.
    m_nodes[0].constant.wOverlapNode[0] = 1;
    m_nodes[0].constant.wOverlapNode[1] = -1;
    // The extras read as overlap count, turret, users. Each refused row breaks one rule and keeps
    // the rest valid; owner 2, for instance, is a good sentient number and fails only together
    // with an overlap count of 1. MAX_SENTIENTS passes and one more does not, which pins the
    // limit.
    const struct {
        const char *what;
        int32_t owner;
        SavedExtras extras;
        bool sound;
    } cases[] = {
        {"one claim covering it, a turret and users", 0, {1, 5, 3}, true},
        {"as many users as sentients", 0, {0, -1, MAX_SENTIENTS}, true},
        {"a claim count below zero", 0, {-1, -1, 0}, false},
        {"more claims than overlap nodes", 0, {2, -1, 0}, false},
        {"an owner while covered", 2, {1, -1, 0}, false},
        {"users below zero", 0, {0, -1, -1}, false},
        {"more users than sentients", 0, {0, -1, MAX_SENTIENTS + 1}, false},
        {"a turret number below -1", 0, {0, -2, 0}, false},
        {"the world as turret", 0, {0, ENTITYNUM_WORLD, 0}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        stream.clear();
        // Keeping the links takes the link count and order out of play, so only the owner and the
        // extras decide the outcome.
        PutSection(SAVE_PATHNODE_KEEP_LINKS, 2, c.owner, {}, c.extras);
        if (c.sound) {
            G_LoadPathNodes(Open());
            EXPECT_EQ(c.extras.overlapCount, m_nodes[0].dynamic.wOverlapCount);
            EXPECT_EQ(c.extras.turretEntNum, m_nodes[0].dynamic.turretEntNum);
            EXPECT_EQ(c.extras.userCount, m_nodes[0].dynamic.userCount);
        } else {
            EXPECT_EQ("GAME_ERR_SAVEGAME_BAD", DropErrorOf([&] { G_LoadPathNodes(Open()); }));
        }
    }
}

// Once the history is back, the nodes' cut links and claims must be those its entities and
// sentients hold: a claim is its claimer's, held by a playing team, counted once on each node it
// covers.
TEST_F(SavePathNodesTest, LoadedLinksAndClaimsMustMatchTheHistory)
{
    sentient_t &claimer = g_sentients[0];
    // The cases write to a global sentient, so it is copied here and put back after the last one.
    const sentient_t savedSentient = claimer;
    // Returns to a state that passes: both links of node 0 connected, nodes 1 and 2 overlapping
    // each other, and no claims. The turret number and the overlap entries are set to -1 because
    // zero would name entity 0 and node 0.
    const auto reset = [&] {
        for (path_node_t &node : m_nodes) {
            node.dynamic = {};
            node.dynamic.turretEntNum = -1;
            node.constant.wOverlapNode[0] = node.constant.wOverlapNode[1] = -1;
        }
        m_nodes[0].dynamic.wLinkCount = 2;
        m_links[0].disconnectCount = m_links[1].disconnectCount = 0;
        m_nodes[1].constant.wOverlapNode[0] = 2;
        m_nodes[2].constant.wOverlapNode[0] = 1;
        claimer = {};
    };
    // Builds one complete claim. Sentient 0 claims node 1, which names it as owner, and node 2,
    // overlapped by node 1, counts the claim once; both nodes are marked held. Several failing
    // cases start from this and undo a single part.
    const auto claim = [&] {
        claimer.inuse = 1;
        claimer.eTeam = 1;
        claimer.pClaimedNode = &m_nodes[1];
        m_nodes[1].dynamic.pOwner = &claimer;
        m_nodes[1].dynamic.iFreeTime = PATH_CLAIM_HELD;
        m_nodes[2].dynamic.wOverlapCount = 1;
        m_nodes[2].dynamic.iFreeTime = PATH_CLAIM_HELD;
    };
    // Links before wLinkCount must have a disconnectCount of zero and those behind it must not.
    // With a count of 1, link 1 therefore needs its disconnectCount raised: the valid cut sets
    // both, and each of the two failing link cases sets only one.
    const struct {
        const char *what;
        std::function<void()> change;
        bool sound;
    } cases[] = {
        {"nothing cut or claimed", [] {}, true},
        {"a claim counted on the node it covers", claim, true},
        {"a cut link", [&] { m_nodes[0].dynamic.wLinkCount = 1; m_links[1].disconnectCount = 1; }, true},
        {"a link kept cut that no entity cut", [&] { m_nodes[0].dynamic.wLinkCount = 1; }, false},
        {"a connected link counted as cut", [&] { m_links[0].disconnectCount = 1; }, false},
        {"a claimer not the node's owner", [&] { claim(); m_nodes[1].dynamic.pOwner = nullptr; }, false},
        {"a claimer of no playing team", [&] { claim(); claimer.eTeam = 0; }, false},
        {"a held node whose owner claims none", [&] { claim(); claimer.pClaimedNode = nullptr; }, false},
        {"a count without its claim", [&] { m_nodes[2].dynamic.wOverlapCount = 1; }, false},
        {"a claim without its count", [&] { claim(); m_nodes[2].dynamic.wOverlapCount = 0; }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each change edits the shared nodes and sentient in place, so without the reset a case
        // would inherit the damage of the one before.
        reset();
        c.change();
        if (c.sound)
            G_CheckLoadedPathNodes();
        else
            EXPECT_EQ("GAME_ERR_SAVEGAME_BAD", DropErrorOf([] { G_CheckLoadedPathNodes(); }));
    }
    claimer = savedSentient;
}

TEST_F(SavePathNodesTest, ABadLinkCountOrOrderIsRefused)
{
    // Three connected links are more than the two the node has in all, so the count is refused
    // whatever order might follow.
    PutSection(0, 3, 0, {});
    EXPECT_EQ("GAME_ERR_SAVEGAME_BAD", DropErrorOf([&] { G_LoadPathNodes(Open()); }));
    stream.clear();
    // The count of 1 is valid here, but the order names node 0, to which node 0 has no link.
    PutSection(0, 1, 0, {2, 0});
    EXPECT_EQ("GAME_ERR_SAVEGAME_BAD", DropErrorOf([&] { G_LoadPathNodes(Open()); }));
    stream.clear();
    // The refused load may already have stored the saved count of 1. Another saved 1 would then
    // count as unchanged and the bad order would not be read, so the count is put back to 2.
    m_nodes[0].dynamic.wLinkCount = 2;
    PutSection(0, 1, 0, {7, 1});
    EXPECT_EQ("GAME_ERR_SAVEGAME_BAD", DropErrorOf([&] { G_LoadPathNodes(Open()); }));
}

} // namespace

namespace {

// The trees script movers play from come back as animation lists of this server's scripts, in
// their order; in zombies mode they are the trees the movers' numbers name.
class SaveMoverAnimsTest : public SaveFieldsTest {
protected:
    void SetUp() override
    {
        SaveFieldsTest::SetUp();
        Assert_SetHandler(nullptr);
        scrAnimPub_t &pub = gScrAnimPub[SCRIPTINSTANCE_SERVER];
        // The server's list table is global; its count and entries are kept here and restored in
        // TearDown.
        m_savedNum = pub.xanim_num[SCR_XANIM_SERVER];
        std::memcpy(m_savedLookup, pub.xanim_lookup[SCR_XANIM_SERVER], sizeof(m_savedLookup));
        m_lists[0].debugName = "mover_doors";
        m_lists[1].debugName = "mover_lifts";
        pub.xanim_num[SCR_XANIM_SERVER] = 2;
        // Lists are numbered from 1, so the doors are list 1 and the lifts list 2. Entry 0 is left
        // alone, as 0 in a saved section means an empty entry.
        pub.xanim_lookup[SCR_XANIM_SERVER][1] = &m_lists[0];
        pub.xanim_lookup[SCR_XANIM_SERVER][2] = &m_lists[1];
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    }
    void TearDown() override
    {
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
        // The loaded trees refer to m_lists, which is destroyed with the fixture, so they are
        // cleared here, and the table is restored for the same reason.
        BG_ClearScriptMoverAnimTrees(SCRIPTMOVER_SIDE_SERVER);
        scrAnimPub_t &pub = gScrAnimPub[SCRIPTINSTANCE_SERVER];
        pub.xanim_num[SCR_XANIM_SERVER] = m_savedNum;
        std::memcpy(pub.xanim_lookup[SCR_XANIM_SERVER], m_savedLookup, sizeof(m_savedLookup));
        SaveFieldsTest::TearDown();
    }
    // Starts a new stream by itself, so tests can call it repeatedly. The mover records come first
    // as zero bytes, followed by the number of trees and one list number for each.
    void PutSection(const std::vector<int32_t> &lists)
    {
        stream.clear();
        stream.resize(SAVE_MOVER_ANIM_RECORDS * SAVE_MOVER_ANIM_RECORD_SIZE);
        PutInt(static_cast<int32_t>(lists.size()));
        for (int32_t list : lists)
            PutInt(list);
    }

    XAnim_s m_lists[2]{};

private:
    unsigned int m_savedNum = 0;
    XAnim_s *m_savedLookup[MAX_XANIMTREE_NUM];
};

TEST_F(SaveMoverAnimsTest, TheTreesComeBackInTheirOrderAndAListThisServerLacksIsRefused)
{
    // The saved order is the reverse of the table's, so the test can tell whether the trees follow
    // the section or the script lists.
    PutSection({2, 1});
    G_LoadScriptMoverAnims(Open());
    EXPECT_TRUE(ReadAll());
    ASSERT_EQ(2, BG_GetScriptMoverAnimTreeCount(SCRIPTMOVER_SIDE_SERVER));
    // A mover naming its tree by its place in the list gets the lifts' tree first.
    entity_state_t mover{};
    mover.eType = ET_SCRIPTMOVER;
    // treeId is the tree's place in the loaded order, counted from 1: the lifts are list 2 but
    // were saved first and get 1, and the doors get 2.
    BG_SetScriptMoverAnim(SCRIPTMOVER_SIDE_SERVER, &mover, &m_lists[1], 3, 1);
    EXPECT_EQ(1, mover.un2.moverState.treeId);
    BG_SetScriptMoverAnim(SCRIPTMOVER_SIDE_SERVER, &mover, &m_lists[0], 3, 1);
    EXPECT_EQ(2, mover.un2.moverState.treeId);

    // Empty entries load nothing.
    PutSection({0, 0});
    // The two trees of the first load are gone as well, which shows that a load replaces the trees
    // instead of adding to them.
    G_LoadScriptMoverAnims(Open());
    EXPECT_EQ(0, BG_GetScriptMoverAnimTreeCount(SCRIPTMOVER_SIDE_SERVER));

    // A list past the scripts', the old host's default list, a tree after an empty entry (it would
    // take another's number) and more trees than the movers can name.
    for (const std::vector<int32_t> &lists : {std::vector<int32_t>{3}, std::vector<int32_t>{-1},
             std::vector<int32_t>{0, 1}, std::vector<int32_t>(MAX_SCRIPTMOVER_ANIMTREES + 1, 1)}) {
        // The last set repeats list 1, which is valid by itself, so only the number of entries can
        // cause the refusal.
        PutSection(lists);
        EXPECT_EQ("GAME_ERR_SAVEGAME_BAD", DropErrorOf([&] { G_LoadScriptMoverAnims(Open()); })) << lists.size();
    }
}

} // namespace
