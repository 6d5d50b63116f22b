// The glass block of snapshots and the game state, read back bit by bit as a client reads it:
// nothing without panes, the full list for a first snapshot, the no-change block, and the
// smaller of the full and delta lists by their costs in bits.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_pmove.h"
#include "game/g_local.h"
#include "glass/glass_assets.h"
#include "glass/glass_client.h"
#include "glass/glass_server.h"
#include "qcommon/com_error.h"
#include "qcommon/msg.h"
#include "universal/com_vector.h"

namespace {

// Writes glass blocks with the server code and reads them back twice over: ReadBlock decodes the
// bits on its own, without the client's checks, and Parse feeds the same bytes to the client's
// reader. The server's panes are global, so Bind sets them up and TearDown shuts them down for
// each test. Write leaves its message in m_msg, which is how a later Parse gets at it. Times
// decide what a block holds: a pane is sent as changed if it changed after the base time.
struct PaneRead {
    int index;
    int state;
    // The hit position is in 0 to 2 and the direction in 3 to 5. They stay zero unless the pane is
    // shattered.
    float impact[6];
};

struct BlockRead {
    bool changed = false;
    bool full = false;
    std::vector<PaneRead> panes;
    int endMarker = 0;
    int bits = 0;
};

float ReadFloat(msg_t *msg)
{
    // The 32 bits are the float's own bit pattern, not a scaled integer, so values come back
    // exact.
    return std::bit_cast<float>(MSG_ReadBits(msg, 32));
}

// The order is a changed bit, a full bit, a 16-bit count, the entries and a 16-bit end marker; an
// unchanged block has only the first bit and the marker. Nothing is checked here, so tests must
// compare the marker themselves: a reading that slipped by some bits would show up there.
BlockRead ReadBlock(msg_t *msg)
{
    BlockRead block;
    block.changed = MSG_ReadBit(msg);
    if (block.changed) {
        block.full = MSG_ReadBit(msg);
        const int count = MSG_ReadBits(msg, GLASS_COUNT_BITS);
        for (int i = 0; i < count; ++i) {
            PaneRead pane = {};
            // A full list carries no indices, since an entry's place in it is the pane's index.
            pane.index = block.full ? i : MSG_ReadBits(msg, GLASS_INDEX_BITS);
            pane.state = MSG_ReadBits(msg, GLASS_STATE_BITS);
            if (pane.state == GLASS_SHATTERED) {
                for (float &v : pane.impact)
                    v = ReadFloat(msg);
            }
            block.panes.push_back(pane);
        }
    }
    block.endMarker = MSG_ReadBits(msg, GLASS_COUNT_BITS);
    return block;
}

class GlassServerTest : public ::testing::Test {
protected:
    void TearDown() override { GlassSv_Shutdown(); }

    void Bind(int count)
    {
        m_type.maxHealth = 100;
        m_panes.assign(count, GlassPane{});
        for (GlassPane &pane : m_panes)
            pane.type = &m_type;
        m_set.numGlasses = static_cast<uint32_t>(count);
        m_set.glasses = m_panes.data();
        GlassSv_BindPanes(&m_set);
    }

    // Reading works on a copy of the message, so m_msg keeps its state after writing and can be
    // parsed again.
    BlockRead Write(int baseTime, int *bits = nullptr)
    {
        MSG_Init(&m_msg, m_data, sizeof(m_data));
        GlassSv_WriteSnapshot(&m_msg, baseTime);
        // After writing, bit is the end of the data and so the block's length in bits.
        const int written = m_msg.bit;
        if (bits)
            *bits = written;
        msg_t read = m_msg;
        MSG_BeginReading(&read);
        return ReadBlock(&read);
    }

    GlassType m_type = {};
    std::vector<GlassPane> m_panes;
    Glasses m_set = {};
    uint8_t m_data[4096];
    msg_t m_msg;
};

TEST_F(GlassServerTest, AMapWithoutPanesWritesNoGlassBitsAtAll)
{
    // Tries a first snapshot and a later one. Not even the end marker is written, so the reading
    // side must skip the block altogether when the map has no panes.
    for (int baseTime : {0, 500}) {
        msg_t msg;
        MSG_Init(&msg, m_data, sizeof(m_data));
        GlassSv_WriteSnapshot(&msg, baseTime);
        GlassSv_WriteNoChange(&msg);
        GlassSv_WriteGamestate(&msg);
        EXPECT_EQ(0, msg.cursize);
        EXPECT_EQ(0, msg.bit);
    }
}

TEST_F(GlassServerTest, AFirstSnapshotCarriesEveryPaneAndAShatteredOneCarriesItsHit)
{
    Bind(3);
    const vec3_t pos = {1.0f, 2.0f, 3.0f};
    const vec3_t dir = {0.0f, 0.5f, -1.0f};
    GlassSv_SetState(GlassSv_GetPane(1), GLASS_SHATTERED, 700, pos, dir);
    // A base time of 0 asks for the full list, so untouched panes are in it as well.
    const BlockRead block = Write(0);
    EXPECT_TRUE(block.changed);
    EXPECT_TRUE(block.full);
    ASSERT_EQ(3u, block.panes.size());
    EXPECT_EQ(GLASS_PRISTINE, block.panes[0].state);
    EXPECT_EQ(GLASS_SHATTERED, block.panes[1].state);
    EXPECT_EQ(2.0f, block.panes[1].impact[1]);
    EXPECT_EQ(-1.0f, block.panes[1].impact[5]);
    EXPECT_EQ(GLASS_END_MARKER, block.endMarker);
}

TEST_F(GlassServerTest, NothingChangedSinceTheBaseIsTheSeventeenBitBlock)
{
    Bind(4);
    const vec3_t zero = {};
    GlassSv_SetState(GlassSv_GetPane(2), GLASS_CRACKED, 400, zero, zero);
    int bits = 0;
    // The crack at 400 is older than the base of 401, so it no longer counts as a change.
    const BlockRead block = Write(401, &bits);
    EXPECT_FALSE(block.changed);
    EXPECT_EQ(GLASS_END_MARKER, block.endMarker);
    // One changed bit and the 16-bit marker.
    EXPECT_EQ(17, bits);
    MSG_Init(&m_msg, m_data, sizeof(m_data));
    GlassSv_WriteNoChange(&m_msg);
    EXPECT_EQ(17, m_msg.bit);
}

// fullCost = 2 x panes + 192 x shattered; deltaCost = 12 x changed + 192 x changed shattered;
// a tie writes the full list.
TEST_F(GlassServerTest, TheSmallerListIsWrittenByItsCostInBits)
{
    struct Case {
        int panes;
        int shatteredBefore; // panes 0.. shattered at time 100
        int crackedAfter;    // the next panes cracked at time 600
        int shatteredAfter;  // the next panes shattered at time 600
        bool full;
        size_t entries;
        int entryBits; // the chosen list's cost: the block is these and 34 bits of framing
    };
    // A delta entry costs a 10-bit index and 2 bits of state, a full entry only the state; a hit
    // is six floats, 192 bits. In the last row the full list would cost 20 + 9 x 192 = 1748 bits,
    // because it repeats the old hits, against 12 for the one cracked pane.
    const Case cases[] = {
        // One cracked of 100: delta 12 against full 200.
        {100, 0, 1, 0, false, 1, 12},
        // Both of two shattered after the base: full 388 against delta 408.
        {2, 0, 0, 2, true, 2, 388},
        {10, 9, 1, 0, false, 1, 12},
    };
    const vec3_t hit = {5.0f, 6.0f, 7.0f};
    for (const Case &c : cases) {
        // Drops the panes of the row before, whose states would otherwise be left in the server.
        GlassSv_Shutdown();
        Bind(c.panes);
        int i = 0;
        for (int n = 0; n < c.shatteredBefore; ++n)
            GlassSv_SetState(GlassSv_GetPane(i++), GLASS_SHATTERED, 100, hit, hit);
        for (int n = 0; n < c.crackedAfter; ++n)
            GlassSv_SetState(GlassSv_GetPane(i++), GLASS_CRACKED, 600, hit, hit);
        for (int n = 0; n < c.shatteredAfter; ++n)
            GlassSv_SetState(GlassSv_GetPane(i++), GLASS_SHATTERED, 600, hit, hit);
        int bits = 0;
        // The base of 500 lies between the two times used above, so only changes made at 600 are
        // new to the client.
        const BlockRead block = Write(500, &bits);
        // The framing is the changed bit, the full bit, the count and the marker: 1 + 1 + 16 + 16
        // = 34.
        EXPECT_EQ(34 + c.entryBits, bits) << c.panes;
        EXPECT_TRUE(block.changed) << c.panes;
        EXPECT_EQ(c.full, block.full) << c.panes;
        EXPECT_EQ(c.entries, block.panes.size()) << c.panes;
        EXPECT_EQ(GLASS_END_MARKER, block.endMarker) << c.panes;
        if (!c.full) {
            // Panes are changed in index order, so the first new one comes right after those
            // shattered earlier: index 9 in the last row.
            EXPECT_EQ(c.shatteredBefore, block.panes[0].index) << c.panes;
        }
    }
}

TEST_F(GlassServerTest, APaneIndexPastThePanesAndASetOfAThousandPanesAreDropErrors)
{
    Bind(2);
    // With two panes the valid indices are 0 and 1, so 2 is the first one refused.
    EXPECT_THROW(GlassSv_GetPane(2), ComErrorUnwind);
    // The flag is cleared by hand after a caught error, before anything else here can raise
    // another.
    com_errorEntered = 0;
    EXPECT_EQ(ERR_DROP, Com_GetErrorCode());
    GlassSv_Shutdown();
    // MAX_GLASSES itself is already too many, so the largest set is one smaller. The refused set
    // must leave the server without panes.
    EXPECT_THROW(Bind(MAX_GLASSES), ComErrorUnwind);
    com_errorEntered = 0;
    EXPECT_EQ(0u, GlassSv_NumGlasses());
}

// The client's reader against the server's writer, and the blocks it refuses.
class GlassClientReadTest : public GlassServerTest {
protected:
    // Both vectors get their full size before addresses into them are taken, as a later resize
    // could move the panes. The state starts as GLASS_INVALID, so any other state found later was
    // put there by a parsed block.
    void Client(int count)
    {
        m_clientPanes.assign(count, GlassClient{});
        m_assetPanes.assign(count, GlassPane{});
        for (int i = 0; i < count; ++i) {
            m_assetPanes[i].type = &m_type;
            m_clientPanes[i].pane = &m_assetPanes[i];
            m_clientPanes[i].stateWord = GLASS_INVALID;
        }
        m_client.glasses = m_clientPanes.data();
        m_client.numGlasses = static_cast<uint32_t>(count);
    }
    // Parses what the writer left in m_msg; returns whether the message stayed sound.
    bool Parse()
    {
        msg_t read = m_msg;
        MSG_BeginReading(&read);
        GlassCl_ParseSnapshot(&m_client, &read, false);
        // The client's reader reports a block it refuses by marking the message as overflowed,
        // even when no bits ran out.
        return !read.overflowed;
    }
    // The word holds more than the state, so the other bits are masked off.
    uint32_t ClientState(int i) const { return m_clientPanes[i].stateWord & GLASS_STATE_MASK; }

    // Hides the base's member of the same name: the client's panes use this one, while Bind gives
    // the server's panes the base's.
    GlassType m_type = {};
    std::vector<GlassPane> m_assetPanes;
    std::vector<GlassClient> m_clientPanes;
    GlassesClient m_client = {};
};

TEST_F(GlassClientReadTest, TheClientTakesFullAndDeltaListsAndTheNoChangeBlock)
{
    Bind(3);
    Client(3);
    const vec3_t hit = {1.0f, 2.0f, 3.0f};
    GlassSv_SetState(GlassSv_GetPane(1), GLASS_SHATTERED, 700, hit, hit);
    Write(0);
    EXPECT_TRUE(Parse());
    EXPECT_EQ(GLASS_PRISTINE, ClientState(0));
    EXPECT_EQ(GLASS_SHATTERED, ClientState(1));
    EXPECT_EQ(1, m_clientPanes[1].shatteredFrame);
    GlassSv_SetState(GlassSv_GetPane(2), GLASS_CRACKED, 900, hit, hit);
    // One cracked pane costs 12 bits as a delta, against 3 x 2 + 192 = 198 for the full list,
    // which would repeat the hit on pane 1.
    EXPECT_FALSE(Write(800).full);
    EXPECT_TRUE(Parse());
    EXPECT_EQ(GLASS_CRACKED, ClientState(2));
    // The base is later than both changes, so this is the block without entries.
    Write(1000);
    EXPECT_TRUE(Parse());
    // A demo snapshot of the client's own states: a full list with no hit data.
    MSG_Init(&m_msg, m_data, sizeof(m_data));
    GlassCl_WriteDemoSnapshot(&m_client, &m_msg);
    msg_t read = m_msg;
    MSG_BeginReading(&read);
    const BlockRead demo = ReadBlock(&read);
    EXPECT_TRUE(demo.full);
    ASSERT_EQ(3u, demo.panes.size());
    EXPECT_EQ(GLASS_SHATTERED, demo.panes[1].state);
    EXPECT_EQ(0.0f, demo.panes[1].impact[0]);
    EXPECT_EQ(GLASS_END_MARKER, demo.endMarker);
}

TEST_F(GlassClientReadTest, ABlockThatDoesNotFitTheClientsPanesEndsTheMessage)
{
    struct Case {
        const char *what;
        int clientPanes;
        std::vector<std::pair<int, int>> bits; // value, width
    };
    // The fields are written by hand in the order ReadBlock reads them. The first four rows are
    // complete blocks with one wrong value, such as index 2 for a client whose panes are 0 and 1;
    // the last two stop before the block is complete.
    const Case cases[] = {
        {"count mismatch", 2, {{1, 1}, {1, 1}, {3, 16}, {0, 2}, {0, 2}, {0, 2}, {GLASS_END_MARKER, 16}}},
        {"index out of range", 2, {{1, 1}, {0, 1}, {1, 16}, {2, 10}, {1, 2}, {GLASS_END_MARKER, 16}}},
        {"state 3", 2, {{1, 1}, {0, 1}, {1, 16}, {1, 10}, {3, 2}, {GLASS_END_MARKER, 16}}},
        {"wrong end marker", 2, {{0, 1}, {0x1234, 16}}},
        {"message runs out", 2, {{1, 1}, {0, 1}}},
        // The reader's end-of-data value (-1) is no pane index either.
        {"message runs out at an index", 2, {{1, 1}, {0, 1}, {1, 16}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // New panes for each row put the states back to GLASS_INVALID, so the check at the end
        // shows that the refused block left pane 0 alone.
        Client(c.clientPanes);
        MSG_Init(&m_msg, m_data, sizeof(m_data));
        for (const auto &[value, width] : c.bits)
            MSG_WriteBits(&m_msg, value, width);
        EXPECT_FALSE(Parse());
        EXPECT_EQ(GLASS_INVALID, ClientState(0));
    }
}

} // namespace
