// The print channel table: the free numbers scripts take, lookups by name and number, and names
// longer than a slot holds.
#include "client/con_channels.h"

#include <gtest/gtest.h>

#include <string>

#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "support/engine_test_env.h"

namespace {

class ConChannelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CmdTest_Init();
        ResetChannels();
    }
    void TearDown() override { ResetChannels(); }

    // The start-up's table: the built-in channels and nothing else.
    static void ResetChannels()
    {
        for (const char *command : {"con_channellist", "con_showchannel", "con_hidechannel", "con_visiblechannellist"})
            Cmd_RemoveCommand(command);
        Con_ShutdownChannels();
        Con_InitChannels();
    }
};

TEST_F(ConChannelsTest, ScriptsTakeTheFreeNumbersUntilTheTableIsFull)
{
    for (int channel = CON_BUILTIN_CHANNEL_COUNT; channel < CON_MAX_CHANNELS; ++channel) {
        const std::string name = "script_channel_" + std::to_string(channel);
        ASSERT_TRUE(Con_OpenChannel(name.c_str(), true)) << channel;
        conChannel_t found = -1;
        ASSERT_TRUE(Con_FindChannel(name.c_str(), &found));
        EXPECT_EQ(channel, found);
    }
    EXPECT_FALSE(Con_OpenChannel("one_too_many", true));
    // An open name is still found in a full table, and keeps what it had.
    EXPECT_TRUE(Con_OpenChannel("Script", false));
    EXPECT_TRUE(Con_ScriptHasPermission(21));
    EXPECT_TRUE(Con_OpenChannel("client", true));
    EXPECT_FALSE(Con_ScriptHasPermission(CON_CHANNEL_CLIENT));
}

// An empty name names no channel: opening it succeeds while a slot is free, the slot stays free
// and the next new name takes it with its own permission; in a full table it fails.
TEST_F(ConChannelsTest, AnEmptyNameOpensNothing)
{
    EXPECT_TRUE(Con_OpenChannel("", true));
    EXPECT_FALSE(Con_IsChannelOpen(CON_BUILTIN_CHANNEL_COUNT));
    EXPECT_TRUE(Con_OpenChannel("after_empty", false));
    conChannel_t found = -1;
    ASSERT_TRUE(Con_FindChannel("after_empty", &found));
    EXPECT_EQ(CON_BUILTIN_CHANNEL_COUNT, found);
    EXPECT_FALSE(Con_ScriptHasPermission(found));
    for (int channel = CON_BUILTIN_CHANNEL_COUNT + 1; channel < CON_MAX_CHANNELS; ++channel)
        ASSERT_TRUE(Con_OpenChannel(("fill_" + std::to_string(channel)).c_str(), false));
    EXPECT_FALSE(Con_OpenChannel("", true));
}

TEST_F(ConChannelsTest, LookupsByNameAndNumber)
{
    conChannel_t found = -1;
    EXPECT_TRUE(Con_FindChannel("MIGRATE", &found));
    EXPECT_EQ(51, found);
    found = -1;
    EXPECT_FALSE(Con_FindChannel("migr", &found));
    EXPECT_EQ(-1, found);
    const struct {
        conChannel_t channel;
        bool open;
        bool scriptCanPrint;
    } cases[] = {
        {-1, false, false}, {0, true, false}, {20, true, false}, {21, true, true},
        {22, true, false},  {51, true, false}, {52, false, false}, {256, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.open, Con_IsChannelOpen(c.channel)) << c.channel;
        EXPECT_EQ(c.scriptCanPrint, Con_ScriptHasPermission(c.channel)) << c.channel;
    }
}

TEST_F(ConChannelsTest, ALongNameKeepsOneSlotUnderItsStoredPart)
{
    const std::string longName = "a_channel_name_of_forty_characters_long_";
    ASSERT_EQ(40u, longName.size());
    ASSERT_TRUE(Con_OpenChannel(longName.c_str(), true));
    ASSERT_TRUE(Con_OpenChannel(longName.c_str(), true));
    EXPECT_STREQ(longName.substr(0, CON_CHANNEL_NAME_SIZE - 1).c_str(), Con_GetChannelName(CON_BUILTIN_CHANNEL_COUNT));
    EXPECT_FALSE(Con_IsChannelOpen(CON_BUILTIN_CHANNEL_COUNT + 1));
    conChannel_t found = -1;
    EXPECT_TRUE(Con_FindChannel(longName.substr(0, CON_CHANNEL_NAME_SIZE - 1).c_str(), &found));
    EXPECT_EQ(CON_BUILTIN_CHANNEL_COUNT, found);
}

} // namespace
