// The server's online session: a member who leaves takes what was still pending for his address
// in the reliable out-of-band store with him; the other members keep theirs.
#include "live/live_session.h"

#include <gtest/gtest.h>

#include "qcommon/net_oob_reliable.h"
#include "qcommon/netproto_test_support.h"

namespace {

class ServerSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetProtoTest_Init();
        RMsg_Init();
        ASSERT_TRUE(Session_CreateHostSession(0, 0, 18));
    }
    void TearDown() override
    {
        Session_Delete();
        RMsg_Init();
        NetProtoTest_DrainQueues();
    }
    static int Pending(netadr_t to) { return RMsg_CountOutstandingMessages(RMsg_GetClientSlot(to)); }
};

TEST_F(ServerSessionTest, AMemberWhoLeavesDropsHisPendingReliableMessages)
{
    const netadr_t leaving = NetProtoTest_IpAddress(5);
    const netadr_t staying = NetProtoTest_IpAddress(6);
    Session_RegisterUser(2, 0x1111, false, 1, leaving);
    Session_RegisterUser(3, 0x2222, false, 1, staying);
    ASSERT_TRUE(RMsg_SendReliableText(NS_SERVER, leaving, "0finishedloadingdemo"));
    ASSERT_TRUE(RMsg_SendReliableText(NS_SERVER, leaving, "hostquit"));
    ASSERT_TRUE(RMsg_SendReliableText(NS_SERVER, staying, "hostquit"));

    // A slot nobody holds leaves nothing.
    Session_UnregisterUser(4);
    EXPECT_EQ(2, Pending(leaving));

    Session_UnregisterUser(2);
    EXPECT_EQ(-1, Session_FindRegisteredUser(0x1111));
    EXPECT_EQ(0, Pending(leaving));
    EXPECT_EQ(1, Pending(staying));
}

} // namespace
