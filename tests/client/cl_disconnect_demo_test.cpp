// Leaving a game while a film plays ends the playback with it, which shuts the game down.
#include <gtest/gtest.h>

#include "client/client.h"
#include "demo/demo.h"
#include "support/demo_playback_fixture.h"
#include "support/engine_env.h"

namespace {

class ClientDisconnectDemoTest : public DemoPlaybackFixture {};

TEST_F(ClientDisconnectDemoTest, LeavingWhileAFilmPlaysEndsThePlayback)
{
    ASSERT_TRUE(StartStillFilm());
    ASSERT_TRUE(Demo_IsPlaying());
    CL_LocalClient_SetFlags(0, LCF_RUNNING);
    CL_GetLocalClientState(0)->connectionState = CA_ACTIVE;
    CL_Disconnect(0, false);
    EXPECT_TRUE(Demo_IsIdle());
    EXPECT_FALSE(Demo_IsPlaybackInited());
    EXPECT_EQ(CA_DISCONNECTED, CL_GetLocalClientConnectionState(0));
    // A second disconnect finds nothing left to stop.
    CL_Disconnect(0, false);
    EXPECT_TRUE(Demo_IsIdle());
    CL_LocalClient_ClearFlags(0, LCF_RUNNING);
}

} // namespace
