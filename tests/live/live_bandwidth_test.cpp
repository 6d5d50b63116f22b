// The upload measurement after a login, against the stand-in lobby server's bandwidth test.
#include <gtest/gtest.h>

#include <functional>

#include "live/live_bandwidth.h"
#include "live/live_base.h"
#include "nb/nb_net.h"
#include "support/bd_online_services.h"
#include "support/bd_test_support.h"
#include "support/engine_env.h"
#include "support/live_test_support.h"

namespace {

constexpr const char *SERVER_KEY = "bandwidth-test-key";

class LiveBandwidthTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        Live_Base_Init();
        Live_CreateMatchmakingObjects();
    }
    // The services of a test are local to its body, so they are already gone when this runs; the
    // upload test then goes before the login layer, and the network last.
    void TearDown() override
    {
        Live_Bandwidth_Shutdown();
        Live_Base_Shutdown();
        nbNetStop();
    }

    // Logs in and runs the login, the test and the stand-ins until done holds; the library's clock
    // moves 10 ms a round so that the paced upload goes out.
    bool RunUntil(bdTestOnlineServices &services, const std::function<bool()> &done)
    {
        LiveTest_StartLogin(SERVER_KEY, "bandwidth", services.authAddress(), services.lobbyAddress());
        // The wait is bounded by rounds, not by real time: 4000 rounds of 10 ms give the library
        // 40 seconds of its own clock, after which a test that has not finished makes this return
        // false.
        for (int round = 0; round < 4000; ++round) {
            Live_Base_PumpForController(0);
            Live_Bandwidth_Frame();
            services.pump();
            m_libraryClock.advanceMilliseconds(10);
            if (done())
                return true;
        }
        return false;
    }

    LiveTestDeploymentGuard m_deployment;
    bdTestClock m_libraryClock;
    // Nothing here moves the engine's clock on; RunUntil advances the library's alone.
    EngineTestClock m_clock{70000};
};

} // namespace

TEST_F(LiveBandwidthTest, TheUploadTheTestServerMeasuredBecomesTheFigure)
{
    bdTestOnlineServices::Config config = LiveTest_ServicesConfig(SERVER_KEY);
    // 64000 bytes in 1000 ms are 64000 bytes a second, the figure expected below; the print shows
    // the same rate as 64000 * 8 / 1024 = 500.00 Kbits.
    config.measuredUploadBytes = 64000;
    config.measuredUploadMs = 1000;
    bdTestOnlineServices services(config);
    EnginePrintCapture prints;
    EXPECT_EQ(0, Live_GetUploadBandwidth());
    // Zero means no result yet, so any other figure, a failure's too, ends the wait.
    ASSERT_TRUE(RunUntil(services, [] { return Live_GetUploadBandwidth() != 0; })) << prints.Text();
    EXPECT_EQ(64000, Live_GetUploadBandwidth());
    EXPECT_EQ(static_cast<int>(config.bandwidthPackets), services.bandwidthPacketsReceived());
    EXPECT_EQ(1, services.count("18/0"));
    EXPECT_EQ(1, services.count("18/1"));
    EXPECT_TRUE(prints.Saw("LIVE[0]: Upload Bandwidth: 500.00 Kbits/s\n")) << prints.Text();
    EXPECT_TRUE(prints.Saw("LIVE[0]: Download Bandwidth: 0.00 Kbits/s\n"));

    // One test a login.
    for (int round = 0; round < 50; ++round) {
        Live_Base_PumpForController(0);
        Live_Bandwidth_Frame();
        services.pump();
    }
    EXPECT_EQ(1, services.count("18/0"));
}

TEST_F(LiveBandwidthTest, ARefusedTestLeavesTheFailedFigure)
{
    bdTestOnlineServices::Config config = LiveTest_ServicesConfig(SERVER_KEY);
    config.acceptBandwidthTest = false;
    bdTestOnlineServices services(config);
    EnginePrintCapture prints;
    // The failed figure is -1, not 0, so the same wait ends on a refusal; had it stayed 0, all
    // 4000 rounds would run out and the assertion would fail.
    ASSERT_TRUE(RunUntil(services, [] { return Live_GetUploadBandwidth() != 0; })) << prints.Text();
    EXPECT_EQ(-1, Live_GetUploadBandwidth());
    EXPECT_TRUE(prints.Saw("LIVE[0]: The bandwidth test failed (2)\n")) << prints.Text();
    EXPECT_EQ(0, services.bandwidthPacketsReceived());
}
