// Movement is deterministic: one recorded stretch of commands (buttons, view angles, uneven
// times, plain, slick and water ground) run from one player state through the client's and the
// server's rows over the same world gives the bytes recorded in tests/data/bgame/pmove_golden.txt
// on every run. Off slick ground both sides give the same bytes; on it the server alone adds the
// slide announcements. VRN_UPDATE_GOLDEN=1 rewrites the file after a deliberate change of
// movement.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "bgame/bg_pmove.h"
#include "bgame/bg_test_support.h"
#include "qcommon/crc.h"
#include "support/pmove_fake_world.h"
#include "universal/com_vector.h"

namespace {

struct RecordedCommand {
    int msecAfterPrevious;
    int buttons; // button numbers 0 to 31 as bits, most significant first
    int pitch;
    int yaw;
    int forward;
    int right;
    int ground; // 0 plain, 1 slick, 2 water surface
};

enum : int {
    GROUND_PLAIN = 0,
    GROUND_SLICK = 1,
    GROUND_WATER = 2,
    B_SPRINT = 1 << 30,
    B_CROUCH = 1 << 22,
    B_JUMP = 1 << 21,
    B_ADS = 1 << 20,
    B_ATTACK = 1 << 31,
};

// One row a command, in the order they run.
const RecordedCommand kCommands[] = {
    {16, 0, 0, 0, 127, 0, GROUND_PLAIN},
    {34, B_SPRINT, 120, 4000, 127, 0, GROUND_PLAIN},
    {50, B_SPRINT, -300, 9000, 127, 64, GROUND_PLAIN},
    {7, 0, -300, 9000, 0, -127, GROUND_PLAIN},
    {66, B_ADS, 500, 16384, -90, 0, GROUND_SLICK},
    {120, B_ADS, 500, 20000, 0, 0, GROUND_SLICK},
    {250, B_CROUCH, 0, 32768, 127, 127, GROUND_SLICK},
    {1, B_CROUCH, 10, 32768, 127, 127, GROUND_WATER},
    {33, B_JUMP, -2000, 60000, 127, 0, GROUND_WATER},
    {45, B_ATTACK, -2000, 65000, 0, 0, GROUND_WATER},
    {67, 0, 0, 100, 60, -60, GROUND_PLAIN},
    {18, 0, 0, 100, 0, 0, GROUND_PLAIN},
};

class PmoveGoldenTest : public BgTest {
protected:
    void SetUp() override
    {
        BgTest::SetUp();
        m_floor = m_world.AddFloor(0.0f);
        m_world.AddWallAtX(400.0f);
        m_world.LoadCollision();
    }

    void TearDown() override
    {
        m_world.UnloadCollision();
        BgTest::TearDown();
    }

    static int GroundFlags(int ground)
    {
        if (ground == GROUND_SLICK)
            return FAKE_SURF_SLICK;
        if (ground == GROUND_WATER)
            return FakeSurfaceType(FAKE_SURF_TYPE_WATER);
        return 0;
    }

    static void AppendHex(std::ostringstream &out, const void *data, size_t size)
    {
        const auto *bytes = static_cast<const uint8_t *>(data);
        char text[4];
        for (size_t i = 0; i < size; ++i) {
            snprintf(text, sizeof(text), "%02x", bytes[i]);
            out << text;
            if (i % 64 == 63 || i + 1 == size)
                out << "\n";
        }
    }

    // The run of every recorded command through one side's row: a line a command with the
    // player state's CRC-32 and its predictable event ring, then the last player state in full.
    std::string Run(int handler, bool slick = true)
    {
        const vec3_t origin = {0.0f, 0.0f, 0.0f};
        pmove_t pm;
        player_state_t ps;
        PmoveFakeWorld::InitPlayer(&pm, &ps, handler, origin, 10000);
        Vec3Set(ps.velocity, 180.0f, 40.0f, 0.0f);
        std::ostringstream out;
        int time = ps.commandTime;
        for (const RecordedCommand &recorded : kCommands) {
            const int ground = !slick && recorded.ground == GROUND_SLICK ? GROUND_PLAIN : recorded.ground;
            m_world.SetSurfaceFlags(m_floor, GroundFlags(ground));
            pm.oldcmd = pm.cmd;
            time += recorded.msecAfterPrevious;
            pm.cmd.serverTime = time;
            pm.cmd.buttons[0] = static_cast<uint32_t>(recorded.buttons);
            pm.cmd.angles[0] = recorded.pitch;
            pm.cmd.angles[1] = recorded.yaw;
            pm.cmd.forwardmove = static_cast<int8_t>(recorded.forward);
            pm.cmd.rightmove = static_cast<int8_t>(recorded.right);
            BG_PlayerMove(&pm);
            char line[160];
            snprintf(line, sizeof(line), "step %d crc %08" PRIx32 " seq %d events", time,
                     CRC32_Update(&ps, sizeof(ps), 0), ps.predictableEventSequence);
            out << line;
            for (int i = 0; i < MAX_PS_EVENTS; ++i)
                out << " " << ps.predictableEvents[i] << ":" << ps.predictableEventParms[i];
            out << "\n";
        }
        out << "final\n";
        AppendHex(out, &ps, sizeof(ps));
        return out.str();
    }

    PmoveFakeWorld m_world;
    int m_floor = 0;
};

// The first line where two runs part, or "" when they agree.
std::string FirstDifference(const std::string &a, const std::string &b)
{
    std::istringstream left(a);
    std::istringstream right(b);
    std::string lineA;
    std::string lineB;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(left, lineA));
        const bool moreB = static_cast<bool>(std::getline(right, lineB));
        if (!moreA && !moreB)
            return "";
        if (moreA != moreB || lineA != lineB)
            return "line " + std::to_string(line) + ": " + lineA + " | " + lineB;
    }
}

TEST_F(PmoveGoldenTest, BothSidesAgreeOffSlickGround)
{
    EXPECT_EQ("", FirstDifference(Run(PMOVE_HANDLER_CLIENT, false), Run(PMOVE_HANDLER_SERVER, false)));
}

TEST_F(PmoveGoldenTest, BothSidesGiveTheRecordedBytesOnEveryRun)
{
    const std::string runs = "client\n" + Run(PMOVE_HANDLER_CLIENT) + "server\n" + Run(PMOVE_HANDLER_SERVER);
    EXPECT_EQ("", FirstDifference(runs, "client\n" + Run(PMOVE_HANDLER_CLIENT) + "server\n" + Run(PMOVE_HANDLER_SERVER)));

    const std::string path = std::string(VRN_TEST_DATA_DIR) + "/bgame/pmove_golden.txt";
    const char *update = getenv("VRN_UPDATE_GOLDEN");
    if (update && !strcmp(update, "1")) {
        std::ofstream(path, std::ios::binary) << runs;
        GTEST_SKIP() << "rewrote " << path;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << path;
    std::ostringstream golden;
    golden << file.rdbuf();
    EXPECT_EQ("", FirstDifference(golden.str(), runs));
}

} // namespace
