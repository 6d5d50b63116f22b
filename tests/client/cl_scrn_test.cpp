// The screen refresh: throttled by connection state before the game is active, never nested;
// and "cubemapShot", which checks its arguments before anything is rendered.
#include "client/cl_scrn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/cl_commands.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "win32/win_critsect.h"

namespace {

int g_now;

class ClScreenRefreshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sys_SetTestClock([] { return g_now; });
        g_now = 100000;
        CL_SetScreenRefreshEnabledForTest(true);
        m_state = CL_GetLocalClientConnectionState(0);
    }
    void TearDown() override
    {
        CL_SetLocalClientConnectionState(0, m_state);
        CL_SetScreenRefreshEnabledForTest(false);
        Sys_SetTestClock(nullptr);
    }
    // Frames run by a refresh at each of the times.
    static int FramesAt(std::initializer_list<int> times)
    {
        const int before = CL_GetScreenFrameCountForTest();
        for (int t : times) {
            g_now = t;
            CL_UpdateScreen();
        }
        return CL_GetScreenFrameCountForTest() - before;
    }

    ClientHarness harness;
    connstate_t m_state = CA_DISCONNECTED;
};

} // namespace

TEST_F(ClScreenRefreshTest, RefreshesBeforeTheGameAreThrottledByState)
{
    struct Case {
        connstate_t state;
        std::initializer_list<int> times;
        int frames;
    } cases[] = {
        {CA_CONNECTING, {200000, 200010}, 1},
        {CA_CONNECTING, {200000, 200016}, 2},
        {CA_LOADING, {200000, 200020}, 1},
        {CA_PRIMED, {200000, 200032, 200033}, 2},
        {CA_ACTIVE, {200000, 200010}, 2},
        // A clock that went backwards does not throttle.
        {CA_CONNECTING, {200000, 199990}, 2},
    };
    for (const Case &c : cases) {
        CL_SetScreenRefreshEnabledForTest(true);
        CL_SetLocalClientConnectionState(0, c.state);
        EXPECT_EQ(FramesAt(c.times), c.frames) << connstateNames[c.state] << " " << *c.times.begin();
    }
    // Not enabled: no frame, though the throttle passes.
    CL_SetScreenRefreshEnabledForTest(false);
    CL_SetLocalClientConnectionState(0, CA_ACTIVE);
    EXPECT_EQ(FramesAt({300000}), 0);
}

class ClCubemapShotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CL_InitCommands();
        m_flags = CL_GetLocalClientState(0)->flags;
    }
    void TearDown() override
    {
        CL_GetLocalClientState(0)->flags = m_flags;
        CL_RemoveCommands();
    }
    static std::string Run(const std::string &line)
    {
        EnginePrintCapture prints;
        Cmd_ExecuteLineNoItem(0, 0, line.c_str());
        return prints.Stop();
    }

    ClientHarness harness;
    uint32_t m_flags = 0;
};

TEST_F(ClCubemapShotTest, BadArgumentsPrintTheUsageAndGoodOnesDoNot)
{
    CL_GetLocalClientState(0)->flags |= LCF_CGAME_INITIALIZED;
    const std::string name40(40, 'n'), name41(41, 'n');
    struct Case {
        std::string args;
        bool usage;
    } cases[] = {
        {"48 sky", true},
        {"2048 sky", true},
        {"2 sky", true},
        {"0x10 sky", true},
        {"64 " + name41, true},
        {"64 sky fresnel 0.5 1.333", true},
        {"64 sky fresnel 1 nan", true},
        {"64 sky glass 1 1.333", true},
        {"64 sky lighting 1 1", true},
        {"64", true},
        {"4 sky", false},
        {"1024 " + name40, false},
        {"64 sky fresnel 1 1.333", false},
        {"64 sky FRESNEL 1 1.333", false},
        {"16 sky lighting 0.5 0.25 1", false},
    };
    for (const Case &c : cases) {
        const std::string out = Run("cubemapShot " + c.args);
        EXPECT_EQ(out.find("Syntax: cubemapShot size basefilename [lighting r g b | fresnel n0 n1]\n") !=
                      std::string::npos,
                  c.usage)
            << c.args;
        if (c.usage) {
            EXPECT_NE(out.find("* basefilename must not exceed 40 chars\n"), std::string::npos);
        }
    }
}

TEST_F(ClCubemapShotTest, WithoutAClientGameItAsksForAMap)
{
    CL_GetLocalClientState(0)->flags &= ~LCF_CGAME_INITIALIZED;
    const std::string out = Run("cubemapShot 48 sky");
    EXPECT_NE(out.find("must be in a map to use this command\n"), std::string::npos);
    EXPECT_EQ(out.find("Syntax"), std::string::npos);
}

TEST_F(ClScreenRefreshTest, OnlyAnActiveConnectionIsALiveGameAndKeyNamesAreBounded)
{
    for (connstate_t state : {CA_DISCONNECTED, CA_CONNECTING, CA_LOADING, CA_PRIMED, CA_ACTIVE}) {
        CL_SetLocalClientConnectionState(0, state);
        EXPECT_EQ(CL_IsLiveGameActive(0), state == CA_ACTIVE) << connstateNames[state];
    }
    char buffer[4] = {'x', 'x', 'x', 'x'};
    CL_KeynumToStringBuf(' ', 0, buffer, 3);
    EXPECT_EQ(std::strlen(buffer), 2u);
    EXPECT_EQ(buffer[3], 'x');
}
