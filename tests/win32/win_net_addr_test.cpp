#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <string>
#include <vector>

#include "Nimbrel/bdNet/bdNetImpl.h"
#include "nb/nb_net.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_error.h"
#include "support/bd_test_support.h"
#include "support/engine_test_env.h"
#include "support/net_own_host.h"
#include "qcommon/netproto_test_support.h"
#include "win32/win_net_addr.h"

namespace {
class WinNetAddrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetProtoTest_Init();
        m_netIp = Dvar_RegisterString("net_ip", "localhost", DVAR_LATCH, "Network IP Address");
        m_netPort = Dvar_RegisterInt("net_port", 4976, 0, 65535, DVAR_LATCH, "Network port");
    }
    void TearDown() override
    {
        NetOwnHost_Restore();
        Dvar_SetString(m_netIp, "localhost");
        NetProtoTest_SetDvar(m_netPort, 4976);
        nbNetStop();
    }

    const dvar_t *m_netIp = nullptr;
    const dvar_t *m_netPort = nullptr;
};
} // namespace

TEST_F(WinNetAddrTest, TextToGameAddress)
{
    netadr_t adr;
    // Filled with a pattern first, so the port of 0 below must have been written by the call.
    std::memset(&adr, 0xCC, sizeof(adr));
    ASSERT_TRUE(NET_StringToIPAdr("192.168.0.1", &adr));
    EXPECT_EQ(NA_IP, adr.type);
    EXPECT_EQ(0, adr.port);
    const uint8_t expected[] = {192, 168, 0, 1};
    EXPECT_EQ(0, std::memcmp(expected, adr.ip, 4));
    ASSERT_TRUE(Sys_StringToAdr("localhost", &adr));
    const uint8_t loopback[] = {127, 0, 0, 1};
    EXPECT_EQ(0, std::memcmp(loopback, adr.ip, 4));
    // Names under .invalid are reserved and never resolve, so this holds on any network.
    EXPECT_FALSE(NET_StringToIPAdr("no-such-host.invalid", &adr));
}

TEST_F(WinNetAddrTest, GameAddressToSocketAddressAndBack)
{
    netadr_t broadcast = {};
    broadcast.type = NA_BROADCAST;
    // Both address forms keep the port in network byte order, so it is converted once here and
    // then copied as it is.
    broadcast.port = htons(4976);
    sockaddr_in sa;
    NetadrToSockadr(&broadcast, &sa);
    EXPECT_EQ(AF_INET, sa.sin_family);
    EXPECT_EQ(htonl(INADDR_BROADCAST), sa.sin_addr.s_addr);
    EXPECT_EQ(htons(4976), sa.sin_port);

    netadr_t loopback = {};
    loopback.type = NA_LOOPBACK;
    // Wipes the result of the broadcast case, so the family of 0 proves that the call clears the
    // structure.
    std::memset(&sa, 0xCC, sizeof(sa));
    NetadrToSockadr(&loopback, &sa);
    EXPECT_EQ(0, sa.sin_family); // other types stay zeroed

    sockaddr_in in = {};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = inet_addr("10.0.0.7");
    in.sin_port = htons(28960);
    netadr_t adr = {};
    SockadrToNetadr(&in, &adr);
    EXPECT_EQ(NA_IP, adr.type);
    EXPECT_EQ(htons(28960), adr.port);
    EXPECT_EQ(10, adr.ip[0]);
    EXPECT_EQ(7, adr.ip[3]);
    in.sin_family = AF_UNIX;
    // Marks the address, to show that a socket family other than AF_INET leaves the type as it
    // was.
    adr.type = NA_BAD;
    SockadrToNetadr(&in, &adr);
    EXPECT_EQ(NA_BAD, adr.type);
}

TEST_F(WinNetAddrTest, AtMostSixteenLocalAddresses)
{
    std::vector<std::string> texts;
    std::vector<const char *> addresses;
    for (int i = 1; i <= 20; ++i)
        texts.push_back("10.0.0." + std::to_string(i));
    // The pointers are taken only once texts is full. A later push_back could move the strings and
    // leave them dangling.
    for (const std::string &text : texts)
        addresses.push_back(text.c_str());
    // Twenty addresses are offered and sixteen are kept, in order: the one ending in 16 is the
    // last printed, and the one ending in 17 is dropped.
    NetOwnHost_Use("bighost", addresses.data(), 20);
    NetPrintCapture prints;
    NET_GetLocalAddress();
    EXPECT_TRUE(prints.Saw("Hostname: bighost\n"));
    EXPECT_EQ(16, prints.Count("IP: 10.0.0."));
    EXPECT_TRUE(prints.Saw("IP: 10.0.0.16\n"));
    EXPECT_FALSE(prints.Saw("IP: 10.0.0.17\n"));
    EXPECT_EQ(16, numIP);
    // A second capture counts the lines of NET_ShowIP apart from those printed above.
    NetPrintCapture shown;
    NET_ShowIP();
    EXPECT_EQ(16, shown.Count("IP: "));
}

// The cases are a failed lookup, one that fails with a code of its own, and one that succeeds for
// a host that is not AF_INET. A failure code is passed on unchanged (104 stays 104), and the wrong
// family gives -1.
TEST_F(WinNetAddrTest, AnUnknownOrNonInetHostGivesNoAddresses)
{
    struct Case {
        int lookup;
        bool isInet;
        int expected;
    } cases[] = {{-1, true, -1}, {104, true, 104}, {0, false, -1}};
    const int32_t savedCount = numIP;
    for (const Case &c : cases) {
        const char *addresses[] = {"10.0.0.5"};
        NetOwnHost_Use("testhost", addresses, 1);
        netOwnHost.lookup = c.lookup;
        netOwnHost.isInet = c.isInet;
        // An arbitrary count that must survive: a failed lookup neither clears the number of known
        // addresses nor adds to it.
        numIP = 3;
        NetPrintCapture prints;
        NET_GetLocalAddress();
        EXPECT_EQ(3, numIP) << c.lookup;
        EXPECT_EQ(0, prints.Count("IP: ")) << c.lookup;
        bdNetStartParams params;
        EXPECT_EQ(c.expected, NET_SetPeerBindAddress(&params));
        EXPECT_TRUE(params.m_localAddresses.isEmpty()) << c.lookup;
        EXPECT_EQ(0, prints.Count("Binding to")) << c.lookup;
    }
    numIP = savedCount;
}

TEST_F(WinNetAddrTest, PeerBindsToTheDottedNetIp)
{
    const char *addresses[] = {"10.0.0.5", "10.0.0.6"};
    NetOwnHost_Use("testhost", addresses, 2);
    // A dotted net_ip takes the place of the host's own list, so one address is expected although
    // the host has two.
    Dvar_SetString(m_netIp, "192.168.1.20");
    NetProtoTest_SetDvar(m_netPort, 28960);
    bdNetStartParams params;
    NetPrintCapture prints;
    ASSERT_EQ(0, NET_SetPeerBindAddress(&params));
    EXPECT_FALSE(params.m_bindToAnyAddr);
    EXPECT_EQ(28960, params.m_port);
    ASSERT_EQ(1u, params.m_localAddresses.getSize());
    // Both sides hold the address in network byte order, so no conversion is needed.
    EXPECT_EQ(inet_addr("192.168.1.20"), params.m_localAddresses[0].toUInt());
    EXPECT_TRUE(prints.Saw("Binding to 192.168.1.20:28960\n"));
}

TEST_F(WinNetAddrTest, PeerBindsToAnyAddressForLocalhost)
{
    const char *addresses[] = {"10.0.0.5", "10.0.0.6"};
    NetOwnHost_Use("testhost", addresses, 2);
    // A port of 0 means that none is chosen, which leaves the value the parameters were
    // constructed with.
    NetProtoTest_SetDvar(m_netPort, 0);
    bdNetStartParams params;
    NetPrintCapture prints;
    ASSERT_EQ(0, NET_SetPeerBindAddress(&params));
    EXPECT_TRUE(params.m_bindToAnyAddr);
    EXPECT_EQ(3074, params.m_port); // the peer stack's own default stays
    ASSERT_EQ(1u, params.m_localAddresses.getSize());
    EXPECT_EQ(inet_addr("10.0.0.5"), params.m_localAddresses[0].toUInt());
    // The line names the address that stands for "any": the host's first.
    EXPECT_TRUE(prints.Saw("Binding to 10.0.0.5:3074\n")) << prints.Text();

    // A specific address with an empty list cannot be bound.
    bdNetImpl impl;
    bdNetStartParams empty;
    // The list is still empty, so turning the flag off leaves nothing to bind to, and start
    // reports that as a failed bind.
    empty.m_bindToAnyAddr = false;
    bdLogCapture log;
    EXPECT_FALSE(impl.start(empty));
    EXPECT_EQ(bdNetImpl::BD_NET_STATUS_BIND_ADDR_FAILED, impl.getStatus());
    EXPECT_TRUE(log.contains("When binding to a specific IP, m_localAddresses should not be empty"));
}

TEST_F(WinNetAddrTest, PlatformAddressesMapToGameAddresses)
{
    const char *addresses[] = {"127.0.0.1"};
    NetOwnHost_Use("testhost", addresses, 1);
    NetProtoTest_SetDvar(m_netPort, 0);
    nbNetStart(false);
    // One pump after the start is enough to reach the offline running state that the address calls
    // below rely on.
    nbNetPump();
    ASSERT_EQ(NB_NET_RUNNING_OFFLINE, nbGetNetStartState());

    // Our own address maps to the loopback.
    SessionInfo info;
    std::memset(&info, 0, sizeof(info));
    std::memcpy(&info.hostAddress, NET_GetLocalXNAddr(true), sizeof(XNADDR));
    // Any nonzero byte will do: an all-zero session id trips the assertion checked further down.
    info.sessionID.ab[0] = 1;
    netadr_t adr;
    ASSERT_TRUE(NET_XNAddrToNetAdr(&info, &adr));
    EXPECT_EQ(NA_LOOPBACK, adr.type);

    // A peer's address gets an address handle of the session, and the router starts reaching it.
    bdArray<bdAddr> peerAddrs;
    // Only the address part of info is replaced by this peer; the session id stays, and the lookup
    // below uses the pair.
    peerAddrs.pushBack(bdAddr(bdInAddr("127.0.0.1"), 40000));
    bdReference<bdCommonAddr> peer(new bdCommonAddr(peerAddrs, bdAddr(), BD_NAT_OPEN));
    peer->serialize(info.hostAddress.addrBuff);
    ASSERT_TRUE(NET_XNAddrToNetAdr(&info, &adr));
    EXPECT_EQ(NA_IP, adr.type);
    // The game address does not repeat the peer's endpoint. Its port is 4976 rather than 40000,
    // and its four ip bytes hold a nonzero index.
    EXPECT_EQ(htons(4976), adr.port);
    uint32_t index;
    std::memcpy(&index, adr.ip, sizeof(index));
    EXPECT_NE(0u, index);
    bdSocketRouter *router = nbGetNetImpl()->getSocketRouter();
    bdReference<bdCommonAddr> peerView(new bdCommonAddr());
    // Rebuilds the peer's address from the same bytes, seen from the router's own address, because
    // the map is searched by that address and the session id together.
    peerView->deserialize(router->getLocalCommonAddr(), info.hostAddress.addrBuff);
    bdSecurityID sessionID;
    std::memcpy(sessionID.ab, info.sessionID.ab, sizeof(sessionID.ab));
    bdReference<bdAddrHandle> handle;
    ASSERT_TRUE(router->getAddressMap()->findAddrHandle(peerView, sessionID, handle));
    EXPECT_EQ(BD_SOCKET_PENDING, router->getStatus(handle));
    // The same session and address keep their game address, and the search goes on undisturbed.
    bdLogCapture log;
    netadr_t again;
    ASSERT_TRUE(NET_XNAddrToNetAdr(&info, &again));
    EXPECT_EQ(0, std::memcmp(adr.ip, again.ip, sizeof(adr.ip)));
    // The second call must find the existing entry; adding the peer again would log this line.
    EXPECT_EQ(0, log.count("Remote addr already exists in map"));
    EXPECT_EQ(BD_SOCKET_PENDING, router->getStatus(handle));

    // Outside system link the session id must be set.
    NetAssertCapture asserts;
    std::memset(&info.sessionID, 0, sizeof(info.sessionID));
    // The return value is left unchecked, since only the assertion matters here.
    NET_XNAddrToNetAdr(&info, &adr);
    EXPECT_TRUE(asserts.Saw("zeroedSessionId"));

    // An address that names no endpoint cannot be reached.
    NetPrintCapture prints;
    bdReference<bdCommonAddr> nowhere(new bdCommonAddr());
    nowhere->serialize(info.hostAddress.addrBuff);
    // A nonzero id again, so that the missing endpoint is the only thing wrong, and a different
    // one from the earlier session.
    info.sessionID.ab[0] = 2;
    EXPECT_FALSE(NET_XNAddrToNetAdr(&info, &adr));
    EXPECT_TRUE(prints.Saw("Failed to retrieve the remote IP address from XNADDR - error.\n"));
}

TEST_F(WinNetAddrTest, OnlineSessionNeedsARunningPeerStack)
{
    const int32_t saved = sSessionModeState;
    // Nothing in this test starts the peer stack, so asking for the address of an online game must
    // raise the engine's error, which arrives here as an exception.
    Com_SessionMode_SetOnlineGame(true);
    bool raised = false;
    try {
        NET_GetLocalXNAddr(true);
    } catch (const ComErrorUnwind &) {
        raised = true;
    }
    // The error stays pending after the catch, and the session mode is shared, so both are put
    // right before the check.
    CoreTest_ClearPendingError();
    sSessionModeState = saved;
    EXPECT_TRUE(raised);
}
