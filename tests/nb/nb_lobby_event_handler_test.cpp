// The game's handler of the lobby server's pushes, installed on a lobby service connected to the
// stand-in lobby server.
#include <gtest/gtest.h>

#include <string>

#include "live/live_base.h"
#include "nb/nb_lobby_event_handler.h"
#include "support/bd_lobby_client_support.h"
#include "support/bd_test_support.h"
#include "support/engine_env.h"

namespace {

class nbLobbyEventHandlerTest : public bdLibraryTest {
protected:
    void SetUp() override
    {
        bdLibraryTest::SetUp();
        EngineEnv_InitCore();
        Live_Base_Init();
    }
    void TearDown() override
    {
        Live_Base_Shutdown();
        bdLibraryTest::TearDown();
    }

    // Sends the push and pumps until the handler had it.
    void Push(bdTestConnectedLobby &lobby, uint32_t type, const bdTestBytes &payload)
    {
        // The handler gives no sign of completion that could be waited for, so the condition is
        // always false and the pump runs its full bound of 20.
        lobby.server.sendPush(type, payload);
        lobby.pumpUntil([] { return false; }, 20);
    }
};

} // namespace

TEST_F(nbLobbyEventHandlerTest, AnUnhandledInstantMessageIsPrintedWithItsBytesMadePrintable)
{
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    nbLobbyEventHandler handler(0);
    lobby.service.setEventHandler(&handler);
    EnginePrintCapture prints;
    // Line breaks, the escape byte, zero and 0xFF each become a dot, so a sender can't break lines
    // or send control sequences to the console: 'h' 'i' '\n' 0x1B "[2J" 0 0xFF '!' prints as
    // "hi..[2J..!". The blob carries its size, so the zero byte doesn't cut the message short. The
    // sender's name gets the same treatment, "sen\nder" becoming "sen.der".
    const uint8_t data[] = {'h', 'i', '\n', 0x1B, '[', '2', 'J', 0, 0xFF, '!'};
    Push(lobby, 21, bdTestTypedWriter().u64(1234).string("sen\nder").blob(data, sizeof(data)).bytes());
    EXPECT_TRUE(prints.Saw("Controllerindex 0 received unhandled message from sen.der(1234)\nhi..[2J..!\n"))
        << prints.Text();
    // The service holds a pointer to a local handler that is destroyed before the lobby, so it is
    // detached first.
    lobby.service.setEventHandler(nullptr);
}

TEST_F(nbLobbyEventHandlerTest, NotificationsAndASecondLogonReachTheLogin)
{
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    nbLobbyEventHandler handler(0);
    lobby.service.setEventHandler(&handler);
    // Shows that no request was pending beforehand, so the one read after the push comes from the
    // push.
    EXPECT_FALSE(Live_TakeNotificationRequest(0));
    Push(lobby, 1, {});
    EXPECT_TRUE(Live_TakeNotificationRequest(0));
    EXPECT_FALSE(Live_TakeNotificationRequest(0)) << "the request is cleared as it is read";

    // Pushes the dedicated server has no use for leave it running.
    EnginePrintCapture prints;
    // These types must neither drop the lobby connection nor stop the server; the status is
    // checked after all three.
    Push(lobby, 3, {});
    Push(lobby, 37, bdTestTypedWriter().u32(5).bytes());
    Push(lobby, 29, bdTestTypedWriter().u64(99).bytes());
    EXPECT_EQ(bdLobbyConnection::BD_CONNECTED, lobby.service.getStatus());
    lobby.service.setEventHandler(nullptr);
}
