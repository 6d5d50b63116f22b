// The time-out sweep: silent clients are dropped on the sixth over-limit check, and a slot that
// carries the server's own identity is skipped without ending the sweep for the later slots.
#include <gtest/gtest.h>

#include <cstring>

#include "qcommon/com_dvars.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_main.h"
#include "support/engine_test_env.h"

namespace {

// Gives each test three active slots that are all over the time limit, so a slot survives a sweep
// only through the rule under test.
class ServerTimeoutTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (!com_maxclients)
            com_maxclients = Dvar_RegisterInt("com_maxclients", 18, 1, 18, DVAR_SERVERINFO, "test");
        Dvar_SetInt(com_maxclients, 3);
        sv_timeout = EngineEnv_SetInt("sv_timeout", 60);
        sv_connectTimeout = EngineEnv_SetInt("sv_connectTimeout", 90);
        sv_zombietime = EngineEnv_SetInt("sv_zombietime", 2);
        SV_AllocClientArrays(MAX_CLIENTS);
        svs.time = 200000;
        for (int i = 0; i < 3; ++i) {
            server_client_t *cl = &svs.clients[i];
            cl->header.state = CS_ACTIVE;
            // The last packet is at 139000, 61 s ago: past the 60 s limit of sv_timeout but within
            // the 90 s of sv_connectTimeout.
            cl->lastPacketTime = svs.time - 61000;
            // The ids are 100, 101 and 102, so identity 101 is slot 1.
            cl->xuid = 100 + i;
            cl->netchan.remoteAddress.type = NA_IP;
        }
    }
    void TearDown() override
    {
        // Freed before the memset, which would wipe the pointers to the arrays.
        SV_FreeClientArrays();
        std::memset(&svs, 0, sizeof(svs));
        Dvar_SetInt(com_maxclients, 18);
        EngineTest::TearDown();
    }
};

TEST_F(ServerTimeoutTest, OwnIdentityIsSkippedAndLaterSlotsStillTimeOut)
{
    const ServerIdentity own = {true, 101};
    // Five sweeps only raise the counters; the sixth, below, drops the client.
    for (int sweep = 0; sweep < 5; ++sweep)
        SV_SweepTimeouts(own);
    EXPECT_EQ(CS_ACTIVE, svs.clients[0].header.state);
    EXPECT_EQ(5, svs.clients[2].timeoutCount);
    EnginePrintCapture prints;
    SV_SweepTimeouts(own);
    EXPECT_EQ(CS_ZOMBIE, svs.clients[0].header.state);
    EXPECT_TRUE(prints.Saw("0: EXE_TIMEDOUT\n")) << prints.Text();
    EXPECT_EQ(CS_ACTIVE, svs.clients[1].header.state);
    // The count is still 0, so the skipped slot was never counted at all.
    EXPECT_EQ(0, svs.clients[1].timeoutCount);
    EXPECT_EQ(CS_ZOMBIE, svs.clients[2].header.state);
}

TEST_F(ServerTimeoutTest, WithoutASignedInServerEverySlotCountsAndFutureTimesAreClamped)
{
    // Slot 1 is at 205000, ahead of the clock. Clamped to 200000 its silence is 0, so here it
    // survives by its time and not by its identity.
    svs.clients[1].lastPacketTime = svs.time + 5000;
    for (int sweep = 0; sweep < 6; ++sweep)
        SV_SweepTimeouts({false, 0});
    EXPECT_EQ(CS_ZOMBIE, svs.clients[0].header.state);
    EXPECT_EQ(CS_ACTIVE, svs.clients[1].header.state);
    EXPECT_EQ(svs.time, svs.clients[1].lastPacketTime);
    EXPECT_EQ(0, svs.clients[1].timeoutCount);
    EXPECT_EQ(CS_ZOMBIE, svs.clients[2].header.state);
}

} // namespace
