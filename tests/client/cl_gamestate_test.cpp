// The client's config-string store: strings fill it to its last byte and one more is refused;
// the config vector is read from string 13.
#include "client/cl_gamestate.h"

#include <gtest/gtest.h>

#include <string>

#include "qcommon/com_error.h"
#include "qcommon/msg.h"
#include "support/client_harness.h"
#include "support/engine_env.h"

namespace {

// Drives the client's config-string store in `cls.gameState` both directly, through
// `CL_StoreConfigString`, and from a written message, through `CL_ReadConfigStrings`. The tests
// read strings back by index with `Get`. The config vector is a separate copy taken from string 13
// when `CL_ReadConfigVector` runs, so a test stores first, reads the vector next and looks at it
// last.
class ClientGameStateTest : public ::testing::Test {
protected:
    void SetUp() override { CL_ClearConfigStrings(); }
    // The vector is reread after the clear; in the reverse order the numbers of the last test
    // would stay in it for the next one.
    void TearDown() override
    {
        CL_ClearConfigStrings();
        CL_ReadConfigVector();
    }
    static std::string Get(int index) { return ClientHarness_ConfigString(index); }

    ClientHarness harness;
};

TEST_F(ClientGameStateTest, TheStoreTakesStringsToItsLastByteAndNoMore)
{
    // 64 strings of 1022 characters (1023 bytes each) and the reserved byte leave 63 bytes.
    const std::string text(1022, 'a');
    for (int i = 0; i < 64; ++i)
        CL_StoreConfigString(100 + i, text.c_str());
    // 62 characters and their terminator take the 63 bytes left: 1 + 64 * 1023 + 63 = 65536.
    const std::string tail(62, 'b');
    CL_StoreConfigString(20, tail.c_str());
    EXPECT_EQ(CLIENT_GAMESTATE_DATA_SIZE, cls.gameState.dataCount);
    EXPECT_EQ(tail, Get(20));
    // The last of the long strings, 100 + 63, is still whole after the tail was stored behind it.
    EXPECT_EQ(text, Get(163));
    EXPECT_EQ("", Get(21));
    // Indices just outside the table, below and above, read as empty through the harness.
    EXPECT_EQ("", Get(-1));
    EXPECT_EQ("", Get(CLIENT_GAMESTATE_STRINGS));

    EXPECT_TRUE(EngineEnv_Raises([] { CL_StoreConfigString(21, ""); }));
    EXPECT_STREQ("\x15MAX_GAMESTATE_CHARS exceeded", com_errorMessage);
    EngineEnv_ClearPendingError();
}

TEST_F(ClientGameStateTest, ConfigStringsReadAsLiteralsAndRunsOfEmptyStrings)
{
    static uint8_t buffer[4096];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    const auto literal = [&](const char *text) {
        MSG_WriteBit0(&msg);
        MSG_WriteBit0(&msg);
        MSG_WriteBit1(&msg);
        MSG_WriteBigString(&msg, text);
    };
    // The second bit tells a run from a literal. The run travels as its length less one, so a
    // count must be at least 1.
    const auto empties = [&](uint32_t count) {
        MSG_WriteBit0(&msg);
        MSG_WriteBit1(&msg);
        MSG_WriteGamma(&msg, count - 1);
    };
    literal("\\sv_hostname\\room");
    literal("sys");
    empties(11);
    literal("1 2 3");
    // Strings 0 and 1, the run 2 to 12, string 13 and this run from 14 fill the table exactly.
    empties(CLIENT_GAMESTATE_STRINGS - 14);
    // A marker behind the strings: reading 14 back shows that the reader consumed neither too
    // little nor too much.
    MSG_WriteByte(&msg, 14);

    MSG_BeginReading(&msg);
    CL_ReadConfigStrings(&msg);
    EXPECT_FALSE(msg.overflowed);
    EXPECT_EQ(14, MSG_ReadByte(&msg));
    EXPECT_EQ("\\sv_hostname\\room", Get(0));
    EXPECT_EQ("sys", Get(1));
    EXPECT_EQ("", Get(2));
    EXPECT_EQ("1 2 3", Get(13));
    EXPECT_EQ("", Get(CLIENT_GAMESTATE_STRINGS - 1));

    // A message that ends early stops the reading.
    MSG_Init(&msg, buffer, 1);
    msg.cursize = 1;
    buffer[0] = 0;
    CL_ReadConfigStrings(&msg);
    EXPECT_TRUE(msg.overflowed);
}

TEST_F(ClientGameStateTest, TheConfigVectorComesFromStringThirteen)
{
    const struct {
        const char *text;
        float x, y, z;
    } cases[] = {
        {"1.5 -2 3", 1.5f, -2.0f, 3.0f},
        {"4", 4.0f, 0.0f, 0.0f},
        {"nan inf 2", 0.0f, 0.0f, 2.0f},
        {"", 0.0f, 0.0f, 0.0f},
    };
    // Missing numbers become 0, and so do nan and inf, while the 2 after them still lands in z.
    for (const auto &c : cases) {
        CL_StoreConfigString(13, c.text);
        CL_ReadConfigVector();
        float v[3];
        CL_GetConfigVector(v);
        EXPECT_EQ(c.x, v[0]) << c.text;
        EXPECT_EQ(c.y, v[1]) << c.text;
        EXPECT_EQ(c.z, v[2]) << c.text;
    }
}

} // namespace
