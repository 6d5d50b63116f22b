// The client-game interface: user commands by number, their angle adjustment, config-string
// keys, the colour codes and the pictures it draws.
#include "client/cl_cgame.h"

#include <gtest/gtest.h>

#include <memory>

#include "cgame/cg_snapshot.h"
#include "client/cl_cgame_mp.h"
#include "client/cl_draw.h"

#include "client/cl_scrplace.h"
#include "client/client.h"
#include "gfx_d3d/r_dvars.h"
#include "qcommon/dvar.h"
#include "qcommon/com_error.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "support/ui_draw_recorder.h"

namespace {

// Fixture with local client 0 active and a full ring of user commands, each carrying its own
// number as serverTime, so a test can tell which command it was given.
class ClientGameInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness.AllocateLocalClients();
        harness.ActivateLocalClient(0, CA_ACTIVE);
        cl = CL_GetLocalClientGlobals(0);
        cl->cmdNumber = 1000;
        // Fills every slot once, with commands 873 to 1000 for a ring of 128. The newest lands in
        // slot 1000 & 127 = 104 and the oldest in the next one, 873 & 127 = 105.
        for (int n = cl->cmdNumber - CLIENT_CMD_BACKUP + 1; n <= cl->cmdNumber; ++n)
            cl->cmds[n & (CLIENT_CMD_BACKUP - 1)].serverTime = n;
    }
    void TearDown() override { EngineEnv_ClearPendingError(); }

    ClientHarness harness;
    ClientActive *cl = nullptr;
};

TEST_F(ClientGameInterfaceTest, UserCommandsAreReadWhileInTheRing)
{
    user_cmd_t cmd{};
    EXPECT_EQ(1, CL_GetUserCmd(0, 1000, &cmd));
    EXPECT_EQ(1000, cmd.serverTime);
    // Command 873 is the oldest one still held; one further back has been overwritten.
    EXPECT_EQ(1, CL_GetUserCmd(0, 1000 - 127, &cmd));
    EXPECT_EQ(1000 - 127, cmd.serverTime);
    // A marker that no stored command has. Number 872 maps to slot 104, which now holds command
    // 1000, so a read without the age check would return 1000 here.
    cmd.serverTime = -1;
    EXPECT_EQ(0, CL_GetUserCmd(0, 1000 - 128, &cmd));
    EXPECT_EQ(-1, cmd.serverTime) << "an unavailable command is not copied";
    EXPECT_EQ(1000, CL_GetCurrentCmdNumber(0));

    EXPECT_TRUE(EngineEnv_Raises([&] { CL_GetUserCmd(0, 1001, &cmd); }));
    EXPECT_STREQ("\x15"
                 "CL_GetUserCmd: 1001 >= 1000",
                 com_errorMessage);
    EngineEnv_ClearPendingError();
    // A zero turn leaves the command number as the only cause of the error.
    const float delta[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(EngineEnv_Raises([&] { CL_AdjustUserCmdAngles(0, 1001, delta); }));
    EXPECT_STREQ("\x15"
                 "CL_AdjustUserCmdAngles: 1001 >= 1000",
                 com_errorMessage);
}

TEST_F(ClientGameInterfaceTest, AnglesOfAStoredCommandTurnInSixteenBitUnits)
{
    // A reference into the ring itself, so the adjustment can be read back without fetching the
    // command again.
    user_cmd_t &cmd = cl->cmds[990 & (CLIENT_CMD_BACKUP - 1)];
    cmd.angles[0] = 0;
    cmd.angles[1] = 0x4000; // 90 degrees
    cmd.angles[2] = 0xFFFF;
    // A full turn is 65536 units, so 90 degrees is 0x4000. The second angle goes from 90 to -90
    // degrees, which is -0x4000, or 0xC000 in 16 bits. The third checks that a zero turn keeps
    // even the highest value.
    const float delta[3] = {90.0f, -180.0f, 0.0f};
    CL_AdjustUserCmdAngles(0, 990, delta);
    EXPECT_EQ(0x4000, cmd.angles[0]);
    EXPECT_EQ(0xC000, cmd.angles[1]) << "-90 degrees wraps into 16 bits";
    EXPECT_EQ(0xFFFF, cmd.angles[2]);
    // Out of the ring, or not finite: nothing changes.
    user_cmd_t &old = cl->cmds[(1000 - 128) & (CLIENT_CMD_BACKUP - 1)];
    const user_cmd_t before = old;
    CL_AdjustUserCmdAngles(0, 1000 - 128, delta);
    EXPECT_EQ(before.angles[0], old.angles[0]);
    const float bad[3] = {__builtin_nanf(""), 0.0f, 0.0f};
    CL_AdjustUserCmdAngles(0, 990, bad);
    EXPECT_EQ(0x4000, cmd.angles[0]);
}

TEST_F(ClientGameInterfaceTest, ConfigStringKeysCarryTheChangeStamp)
{
    // The key is the stamp shifted left with the offset added. Base 100 plus offset 5 picks entry
    // 105, giving (7 << 4) + 5 = 117.
    cls.gameState.stringChanged[105] = 7;
    EXPECT_EQ((7 << 4) + 5, CL_GetConfigStringKey(100, 5, 4));
    EXPECT_EQ(5, CL_GetConfigStringKey(CLIENT_GAMESTATE_STRINGS, 5, 4)) << "past the table reads stamp 0";
}

TEST_F(ClientGameInterfaceTest, SnapshotEntitiesOutOfRangeOrTwiceAreLeftOut)
{
    // The snapshot must sit in the slot its message number maps to, since CL_GetSnapshot is asked
    // for it by that number.
    clSnapshot_t &stored = cl->snapshots[5 & cl->snapshotMask];
    stored = {};
    stored.valid = 1;
    stored.messageNum = 5;
    stored.numEntities = 4;
    cl->snap = stored;
    cl->parseEntitiesNum = 4;
    cl->parseMatchStatesNum = 1;
    // The second 3 is a repeat and CLIENT_MAX_ENTITIES is one past the last valid number. The 7
    // after them shows that copying goes on after a skipped entity and leaves no gaps in the
    // result.
    const int numbers[4] = {3, 3, CLIENT_MAX_ENTITIES, 7};
    for (int i = 0; i < 4; ++i)
        cl->parseEntities[i].number = numbers[i];
    const std::unique_ptr<snapshot_t> snapshot = std::make_unique<snapshot_t>();
    ASSERT_EQ(1, CL_GetSnapshot(0, 5, snapshot.get()));
    ASSERT_EQ(2, snapshot->numEntities);
    EXPECT_EQ(3, snapshot->entities[0].number);
    EXPECT_EQ(7, snapshot->entities[1].number);
}

// The entries for 8 and 9 are fully transparent, unlike the opaque white for characters outside
// the table. The colon directly follows 9 in ASCII, so it tests the upper bound.
TEST(ClientGameColoursTest, DigitsPickTheTableAndOthersWhite)
{
    struct Case {
        char c;
        float colour[4];
    } cases[] = {
        {'0', {0, 0, 0, 1}},    {'1', {1, 0.2f, 0.2f, 1}}, {'2', {0, 1, 0, 1}},    {'3', {1, 1, 0.5f, 1}},
        {'4', {0, 0, 1, 1}},    {'5', {0, 1, 1, 1}},       {'6', {1, 0.36f, 1, 1}}, {'7', {1, 1, 1, 1}},
        {'8', {0, 0, 0, 0}},    {'9', {0, 0, 0, 0}},       {'x', {1, 1, 1, 1}},     {':', {1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        // Filled with -1, which no expected colour contains, so a component left unwritten fails.
        float colour[4] = {-1, -1, -1, -1};
        CL_ColorFromChar(c.c, colour);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.colour[i], colour[i]) << c.c << " component " << i;
    }
}

TEST(ClientGameDrawTest, APictureWithAlphaZeroQueuesNothing)
{
    EngineEnv_InitCore();
    UiDrawRecorder draws;
    // The two colours differ only in alpha, so alpha alone decides whether a picture is queued.
    const float clear[4] = {1, 1, 1, 0};
    const float seen[4] = {1, 1, 1, 0.5f};
    CL_DrawStretchPic(ScrPlace_GetView(0), 10, 20, 30, 40, 0, 0, 0, 0, 1, 1, clear, UiDrawRecorder::White());
    CL_DrawStretchPicPhysical(10, 20, 30, 40, 0, 0, 1, 1, clear, UiDrawRecorder::White());
    EXPECT_TRUE(draws.Draws().empty());
    CL_DrawStretchPic(ScrPlace_GetView(0), 10, 20, 30, 40, 0, 0, 0, 0, 1, 1, seen, UiDrawRecorder::White());
    ASSERT_EQ(1u, draws.Draws().size());
    EXPECT_EQ(10.0f, draws.Draws()[0].x);

    // Two players on one screen: squashed to half height about the centre, unless full height.
    draws.Clear();
    // Registers the renderer's dvars only when no earlier test has; the pointer must be set before
    // Dvar_SetBool uses it.
    if (!r_dualPlayActive)
        R_RegisterDvars();
    ASSERT_NE(nullptr, r_dualPlayActive);
    Dvar_SetBool(r_dualPlayActive, true);
    CL_DrawStretchPicDualPlay(ScrPlace_GetView(0), 10, 20, 30, 40, 0, 0, 0, 0, 1, 1, seen, UiDrawRecorder::White());
    CL_DrawStretchPicDualPlay(ScrPlace_GetView(0), 10, 20, 30, 40, 0, 4, 0, 0, 1, 1, seen, UiDrawRecorder::White());
    CL_DrawStretchPicDualPlay(ScrPlace_GetView(0), 10, 20, 30, 40, 0, 0, 0, 0, 1, 1, clear, UiDrawRecorder::White());
    // Switched off before the ASSERT below, which would leave the test on failure and keep dual
    // play on for later tests.
    Dvar_SetBool(r_dualPlayActive, false);
    ASSERT_EQ(2u, draws.Draws().size());
    // The picture spans 20 to 60, so its centre is 40. Half the height is 20, which puts the top
    // at 40 - 10 = 30. The second picture keeps its 20 and 40, and the transparent third adds no
    // entry.
    EXPECT_EQ(30.0f, draws.Draws()[0].y);
    EXPECT_EQ(20.0f, draws.Draws()[0].h);
    EXPECT_EQ(20.0f, draws.Draws()[1].y);
    EXPECT_EQ(40.0f, draws.Draws()[1].h);
}

} // namespace
