// User commands: the costs of the short forms, the key, the full form's conditional values, the
// platform values on every client platform and the base command of a packet.
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "bgame/bg_player_state.h"
#include "bgame/bg_user_cmd.h"
#include "qcommon/msg_usercmd.h"
#include "qcommon/netfields_test_support.h"
#include "win32/win_identity.h"

namespace {

class UserCmdDelta : public ::testing::Test {
protected:
    void SetUp() override { NetProtoTest_Init(); }

    static user_cmd_t Cmd(int serverTime)
    {
        user_cmd_t c;
        memset(&c, 0, sizeof(c));
        c.serverTime = serverTime;
        c.angles[0] = 1000;
        c.angles[1] = 40000;
        c.weapon.weaponData = 12;
        c.forwardmove = 127;
        return c;
    }
    void Write(int key, const user_cmd_t &from, const user_cmd_t &to, bool allowNoChange = true)
    {
        m.Restart();
        MSG_WriteDeltaUsercmdKey(&m.out, key, &from, &to, allowNoChange);
        ASSERT_FALSE(m.out.overflowed);
    }
    user_cmd_t Read(int key, const user_cmd_t &from)
    {
        user_cmd_t out;
        MSG_ReadDeltaUsercmdKey(m.StartReading(), key, &from, &out);
        EXPECT_FALSE(m.in.overflowed);
        return out;
    }
    static bool Same(const user_cmd_t &a, const user_cmd_t &b) { return memcmp(&a, &b, sizeof(a)) == 0; }

    NetFieldsMessage m;
};

TEST_F(UserCmdDelta, AnUnchangedCommandCostsTheTimeAndOneBit)
{
    const user_cmd_t a = Cmd(1000);
    const user_cmd_t b = Cmd(1016);
    Write(0x1234567, a, b);
    EXPECT_EQ(m.Bits(), 1 + 8 + 1);
    EXPECT_TRUE(Same(Read(0x1234567, a), b));

    // Without allowNoChange the short form carries the common block.
    Write(0x1234567, a, b, false);
    EXPECT_GT(m.Bits(), 10);
    EXPECT_TRUE(Same(Read(0x1234567, a), b));
}

TEST_F(UserCmdDelta, TimeStepsOfAByteOrTheFullTime)
{
    const user_cmd_t a = Cmd(1000);
    for (int step : {0, 255, 256, -1}) {
        const user_cmd_t b = Cmd(1000 + step);
        Write(0, a, b);
        EXPECT_EQ(m.Bits(), step >= 0 && step <= 255 ? 10 : 1 + 32 + 1) << step;
        EXPECT_EQ(Read(0, a).serverTime, b.serverTime) << step;
    }
}

TEST_F(UserCmdDelta, TurningTheViewTakesTheShortForm)
{
    const user_cmd_t a = Cmd(1000);
    user_cmd_t b = Cmd(1050);
    b.angles[0] = 1200;
    b.angles[1] = 100;
    Write(77, a, b);
    // The time, two keyed bits, the top button, two changed angles, four unchanged moves, the
    // PC's input word and the two kick angles.
    EXPECT_EQ(m.Bits(), 9 + 2 + 1 + 17 + 17 + 4 + 1 + 2);
    EXPECT_TRUE(Same(Read(77, a), b));

    // The top button toggling alone stays in the short form.
    user_cmd_t c = Cmd(1050);
    c.buttons[0] = BUTTON_ATTACK;
    Write(77, a, c);
    EXPECT_EQ(m.Bits(), 9 + 2 + 1 + 1 + 1 + 4 + 1 + 2);
    EXPECT_TRUE(Same(Read(77, a), c));
    Write(77, c, a);
    EXPECT_TRUE(Same(Read(77, c), a));
}

TEST_F(UserCmdDelta, TheKeyChangesTheWireButNotTheCommand)
{
    const user_cmd_t a = Cmd(1000);
    user_cmd_t b = Cmd(1033);
    b.buttons[0] = BUTTON_MELEE | BUTTON_LOCATION_SELECTION | 0x30u;
    b.buttons[1] = BUTTON_AIRBURST_MARK | 0x10000u;
    b.angles[2] = 300;
    b.weapon.weaponData = 0x3ABCDEF;
    b.offHandWeapon.weaponData = 99;
    b.altPrimaryWeapon.weaponData = 17;
    b.rightmove = -90;
    b.pitchmove = 5;
    b.selectedLocation[0] = -100;
    b.selectedLocation[1] = 64;
    b.selectedYaw = 45;
    b.meleeChargeEnt = 612;
    b.meleeChargeDist = 200;
    b.airburstMarkDistance = 40000;
    b.damageKickAngles[1] = -7;
    b.localClientIndex = 1;

    Write(0, a, b);
    const std::string plain(reinterpret_cast<const char *>(m.buffer), m.out.cursize);
    EXPECT_TRUE(Same(Read(0, a), b));
    Write(0x5EED2400, a, b);
    const std::string keyed(reinterpret_cast<const char *>(m.buffer), m.out.cursize);
    EXPECT_TRUE(Same(Read(0x5EED2400, a), b));
    EXPECT_NE(plain, keyed);
    EXPECT_EQ(plain.size(), keyed.size());

    // Read with another key, the command comes out wrong.
    EXPECT_FALSE(Same(Read(0x5EED2401, a), b));
}

TEST_F(UserCmdDelta, ConditionalValuesTravelOnlyWithTheirButtons)
{
    const user_cmd_t a = Cmd(1000);
    user_cmd_t b = Cmd(1016);
    b.buttons[1] = 0x4u; // forces the full form
    b.selectedYaw = 9;
    b.airburstMarkDistance = 300;
    b.meleeChargeDist = 50; // differs, so the full form; not a melee press, so not sent
    Write(5, a, b);
    const user_cmd_t out = Read(5, a);
    EXPECT_EQ(out.buttons[1], 0x4u);
    EXPECT_EQ(out.selectedYaw, 0);
    EXPECT_EQ(out.airburstMarkDistance, 0);
    EXPECT_EQ(out.meleeChargeDist, 0);
}

// The platform values follow the reader's rule: the input word on the PC only, the four wiiu
// values and its controller byte on the wiiu only. Every platform round-trips.
TEST_F(UserCmdDelta, RandomCommandsRoundTripOnEveryPlatform)
{
    std::mt19937 rng(0x24u);
    for (int platform : {CLIENT_PLATFORM_PC, CLIENT_PLATFORM_PS3, CLIENT_PLATFORM_XENON, CLIENT_PLATFORM_WIIU}) {
        NetClientPlatform serve(platform);
        user_cmd_t base = Cmd(5000);
        for (int round = 0; round < 100; ++round) {
            user_cmd_t next;
            for (uint8_t &byte : reinterpret_cast<uint8_t(&)[sizeof(next)]>(next))
                byte = static_cast<uint8_t>(rng());
            next.serverTime = base.serverTime + static_cast<int>(rng() % 300);
            for (int32_t &angle : next.angles)
                angle &= 0xFFFF;
            next.weapon.weaponData &= 0x3FFFFFFu;
            next.offHandWeapon.weaponData &= 0x3FFFFFFu;
            next.altPrimaryWeapon.weaponData &= 0x3FFFFFFu;
            next.meleeChargeEnt &= 0x3FF;
            // Everything conditional is sent: a melee press, a location and an airburst mark.
            next.buttons[0] |= BUTTON_MELEE | BUTTON_LOCATION_SELECTION;
            next.buttons[1] |= BUTTON_AIRBURST_MARK;

            user_cmd_t want = next;
            want.unusedMove = base.unusedMove;
            memcpy(want.unusedTail, base.unusedTail, sizeof(want.unusedTail));
            if (platform != CLIENT_PLATFORM_PC)
                want.localClientIndex = base.localClientIndex;
            if (platform != CLIENT_PLATFORM_WIIU) {
                want.wiiuControllerType = base.wiiuControllerType;
                want.wiiumoteAimX = base.wiiumoteAimX;
                want.wiiumoteAimY = base.wiiumoteAimY;
                memcpy(want.wiiuPlatformValues, base.wiiuPlatformValues, sizeof(want.wiiuPlatformValues));
            }
            const int key = static_cast<int>(rng());
            Write(key, base, next, rng() % 2);
            ASSERT_TRUE(Same(Read(key, base), want)) << "platform " << platform << " round " << round;
            base = want;
        }
    }
}

TEST_F(UserCmdDelta, PlayerStateGivesTheFirstCommandsBase)
{
    player_state_t *ps = new player_state_t;
    memset(ps, 0, sizeof(*ps));
    ps->weapon.weaponData = 21;
    ps->offHandWeapon.weaponData = 5;
    ps->meleeChargeEnt = 1023;
    ps->viewangles[0] = 10.0f;
    ps->delta_angles[0] = 40.0f;
    ps->viewangles[1] = 90.0f;
    user_cmd_t cmd;
    memset(&cmd, 0xCD, sizeof(cmd));
    MSG_PlayerStateToUsercmd(ps, &cmd);
    EXPECT_EQ(cmd.weapon.weaponData, 21u);
    EXPECT_EQ(cmd.offHandWeapon.weaponData, 5u);
    EXPECT_EQ(cmd.meleeChargeEnt, 1023);
    EXPECT_EQ(cmd.angles[0], static_cast<int32_t>(-30.0f * 182.04445f) & 0xFFFF);
    EXPECT_EQ(cmd.angles[1], static_cast<int32_t>(90.0f * 182.04445f));
    EXPECT_EQ(cmd.angles[2], 0);
    EXPECT_EQ(cmd.buttons[0], 0u);
    EXPECT_EQ(cmd.serverTime, 0);

    // With the stance bits asked for: prone, lean, aim and sprint follow the state.
    ps->otherFlags = 0x4;
    ps->eFlags = 0x8 | 0x4;
    ps->leanf = -0.25f;
    ps->fWeaponPosFrac = 0.5f;
    ps->pm_flags = 0x8000;
    MSG_PlayerStateToUsercmd(ps, &cmd);
    EXPECT_EQ(cmd.buttons[0], 0x800000u | 0x2000000u | 0x100000u | 0x40000000u);
    ps->eFlags = 0x4;
    ps->leanf = 0.25f;
    ps->fWeaponPosFrac = 0.0f;
    ps->pm_flags = 0;
    MSG_PlayerStateToUsercmd(ps, &cmd);
    EXPECT_EQ(cmd.buttons[0], 0x400000u | 0x1000000u);
    delete ps;
}

} // namespace
