// The connection log: a random share of the ping offers is kept per client entry, a full entry
// table keeps nothing more, and the block is emptied at every flush whether uploaded or not.
#include <gtest/gtest.h>

#include <cstring>

#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "server/sv_connlog.h"
#include "server/sv_game.h"
#include "support/engine_test_env.h"
#include "universal/com_random.h"

namespace {

uint32_t BlockWord(int offset)
{
    const uint8_t *block = SV_ConnectionLogBlock();
    return block[offset] | block[offset + 1] << 8 | block[offset + 2] << 16 | static_cast<uint32_t>(block[offset + 3]) << 24;
}

class ConnectionLogTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SV_ConnectionLogInit();
        m_rate = Dvar_FindVar("sv_connectionLogSamplesPerSecond");
    }
    void TearDown() override
    {
        Dvar_SetFloat(m_rate, 0.05f);
        SV_SetMatchRecordId(0);
        SV_ConnectionLogFlush();
        EngineTest::TearDown();
    }
    const dvar_t *m_rate = nullptr;
};

TEST_F(ConnectionLogTest, AboutOneOfFourHundredOffersIsKeptAtTheDefaultRate)
{
    EXPECT_EQ(0x00010001u, BlockWord(0));
    EXPECT_EQ(0xC0DEF00Du, BlockWord(4));
    I_srand(7);
    int kept = 0;
    for (int i = 0; i < 32768; ++i)
        kept += SV_ConnectionLogSample(i % 4, 0, 50, 40, 60, 1) >= 0 ? 1 : 0;
    // The keep threshold is 32,768 / 400 = 81 of 32,768 values of the generator.
    EXPECT_GT(kept, 40);
    EXPECT_LT(kept, 130);
    EXPECT_EQ(static_cast<uint32_t>(kept), BlockWord(20));
    // One entry per slot: its lobby member's id (none here) matches the offers'.
    EXPECT_EQ(4u, BlockWord(16));
    Dvar_SetFloat(m_rate, 0.0f);
    EXPECT_EQ(-1, SV_ConnectionLogSample(0, 100, 50, 40, 60, 1));
}

TEST_F(ConnectionLogTest, ANewIdentityTakesAnEntryUntilAllAreUsedAndAFlushEmptiesTheBlock)
{
    Dvar_SetFloat(m_rate, 10.0f);
    for (int i = 0; i < CONNLOG_MAX_CLIENTS; ++i)
        EXPECT_GE(SV_ConnectionLogAddClient(i % 18), 0);
    EXPECT_EQ(-1, SV_ConnectionLogAddClient(3));
    int kept = 0;
    for (int i = 0; i < 200; ++i)
        kept += SV_ConnectionLogSample(5, 0xABC, 50, 40, 60, 1) >= 0 ? 1 : 0;
    EXPECT_EQ(0, kept);
    EXPECT_EQ(0u, BlockWord(20));
    // Probability 0 and no match record: nothing is uploaded, the block is still emptied.
    SV_ConnectionLogFlush();
    EXPECT_EQ(0u, BlockWord(16));
    EXPECT_EQ(0xC0DEF00Du, BlockWord(4));
}

} // namespace
