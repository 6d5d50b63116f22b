/*
 * Drives the network profiler with a test clock, both through a real channel and by adding samples
 * directly. The net_profile dvar selects the mode, but a change takes effect only when profiling
 * is next prepared, which a transmit does as well. Samples go into a ring of 60 entries, from
 * which the statistics are computed on request. The mode is global, so the fixture turns it off
 * before and after each test.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "qcommon/net_profile.h"
#include "qcommon/netproto_test_support.h"

namespace {

netadr_t LoopTo(netsrc_t id)
{
    netadr_t adr{};
    NET_SetLoopbackAddress(&adr);
    adr.port = static_cast<uint16_t>(id);
    adr.localNetID = id;
    return adr;
}

class NetProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetProtoTest_Init();
        NetProtoTest_DrainQueues();
        // The dvar must be 0 before the reset, because the reset only applies the mode that the
        // dvar holds at that moment.
        NetProtoTest_SetDvar(net_profile, 0);
        NetProfileInfo_Reset();
    }
    void TearDown() override
    {
        NetProtoTest_SetDvar(net_profile, 0);
        NetProtoTest_SetDvar(net_showprofile, 0);
        NetProfileInfo_Reset();
        NetProtoTest_DrainQueues();
    }
    // Turns profiling off again so that the next use starts from mode 0.
    void NetProfileInfo_Reset()
    {
        // Swallows the "turned off" message, so that it does not reach the test output.
        NetPrintCapture quiet;
        netProfileInfo_t scratch;
        NetProf_PrepProfiling(&scratch);
    }
    void Open()
    {
        // A channel from the server to the first client. It uses the fixture's buffers, which live
        // as long as the channel.
        Netchan_Setup(NS_SERVER, &chan, LoopTo(NS_CLIENT1), 1, unsent, sizeof(unsent), fragments, sizeof(fragments));
    }
    netchan_t chan;
    uint8_t unsent[8192];
    uint8_t fragments[2048];
};

TEST_F(NetProfileTest, OffRecordsNothing)
{
    NetTestClock clock(5000);
    Open();
    uint8_t data[10] = {};
    Netchan_Transmit(&chan, 10, data, false);
    EXPECT_EQ(net_iProfilingOn, 0);
    // The clock stands at 5000, so a recorded packet would have a time other than 0.
    for (const netProfilePacket_t &p : chan.profile.send.packets)
        EXPECT_EQ(p.iTime, 0);
}

TEST_F(NetProfileTest, SwitchingOnAndOffClearsTheProfileOnce)
{
    NetTestClock clock(5000);
    Open();
    uint8_t data[20] = {};
    NetProtoTest_SetDvar(net_profile, 1);
    {
        NetPrintCapture print;
        Netchan_Transmit(&chan, 10, data, false);
        EXPECT_TRUE(print.Saw("Net Profiling turned on: client1\n"));
    }
    EXPECT_EQ(net_iProfilingOn, 1); // no server is running
    Netchan_Transmit(&chan, 20, data, false);
    // The index moves on before a sample is stored, so the first one lands in entry 1. The sizes
    // are those on the wire: 10 and 20 bytes of data, each with 4 more.
    EXPECT_EQ(chan.profile.send.packets[1].iSize, 14);
    EXPECT_EQ(chan.profile.send.packets[2].iSize, 24);
    EXPECT_EQ(chan.profile.send.iCurrPacket, 2);

    NetProtoTest_SetDvar(net_profile, 0);
    NetPrintCapture print;
    // Setting the dvar alone clears nothing; this transmit notices the change, empties the profile
    // and records no sample of its own.
    Netchan_Transmit(&chan, 10, data, false);
    EXPECT_TRUE(print.Saw("Net Profiling turned off\n"));
    EXPECT_EQ(chan.profile.send.packets[2].iSize, 0);
    EXPECT_EQ(chan.profile.send.iCurrPacket, 0);
}

TEST_F(NetProfileTest, ShowProfilePrintsEveryPacket)
{
    NetTestClock clock(5000);
    Open();
    NetProtoTest_SetDvar(net_profile, 1);
    NetProtoTest_SetDvar(net_showprofile, 2);
    uint8_t data[1300] = {};
    NetPrintCapture print;
    // 1300 bytes do not fit one packet, so the channel splits them and the first fragment is
    // reported with its size on the wire.
    Netchan_Transmit(&chan, 1300, data, false);
    EXPECT_TRUE(print.Saw("[server] send fragment: 1242\n")) << print.Text();
    netchan_t receiver;
    Netchan_Setup(NS_CLIENT1, &receiver, LoopTo(NS_SERVER), 1, unsent, sizeof(unsent), fragments, sizeof(fragments));
    uint8_t buffer[2048];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    netadr_t from;
    // Takes just the first fragment from the queue, which is enough for the receiving side to
    // print its line.
    ASSERT_TRUE(NET_GetLoopPacket(NS_CLIENT1, &from, &msg));
    Netchan_Process(&receiver, &msg);
    EXPECT_TRUE(print.Saw("[client1] recieve fragment: 1242\n")) << print.Text();
}

TEST_F(NetProfileTest, SixtyOneSamplesKeepTheNewestSixty)
{
    NetTestClock clock(5000);
    NetProtoTest_SetDvar(net_profile, 1);
    netProfileInfo_t info;
    NetProf_PrepProfiling(&info);
    for (int i = 0; i < 61; ++i) {
        clock.Advance(10);
        NetProf_AddPacket(&info.send, 100 + i, i & 1);
    }
    int smallest = 1000;
    for (const netProfilePacket_t &p : info.send.packets)
        smallest = std::min(smallest, p.iSize);
    // The sizes run from 100 to 160; the 61st sample overwrites the oldest, 100.
    EXPECT_EQ(smallest, 101);
    NetProf_UpdateStatistics(&info.send);
    // The oldest sample only marks the start of the interval and leaves the count, 60 - 1 = 59. It
    // still takes part in the smallest size and in the percentage: 30 fragments of 60 are 50.
    EXPECT_EQ(info.send.iCountedPackets, 59);
    EXPECT_EQ(info.send.iLargestPacket, 160);
    EXPECT_EQ(info.send.iSmallestPacket, 101);
    EXPECT_EQ(info.send.iFragmentPercentage, 50);
}

TEST_F(NetProfileTest, RatesOverTheLastSecond)
{
    NetTestClock clock(1000);
    NetProtoTest_SetDvar(net_profile, 1);
    netProfileInfo_t info;
    NetProf_PrepProfiling(&info);
    for (int i = 0; i < 10; ++i) {
        NetProf_AddPacket(&info.send, 100, i < 3);
        // No step after the last packet: the samples lie at 1000, 1100 and so on up to 1900.
        if (i < 9)
            clock.Advance(100);
    }
    clock.Advance(50);
    NetProf_UpdateStatistics(&info.send);
    EXPECT_EQ(info.send.iCountedPackets, 9);
    // The packet at 1000 starts the interval, so nine packets of 100 bytes count over the 950 ms
    // up to 1950: 900 / 0.95 = 947. It was also one of the three fragments, which leaves 2, but
    // the percentage is taken before that, 3 of 10.
    EXPECT_EQ(info.send.iBytesPerSecond, 947);
    EXPECT_EQ(info.send.iCountedFragments, 2);
    EXPECT_EQ(info.send.iFragmentPercentage, 30);
    EXPECT_EQ(info.send.iLastBPSCalcTime, 1950);

    // Within 100 ms of the last calculation the rate stays and the counts are not reduced.
    clock.Advance(50);
    NetProf_UpdateStatistics(&info.send);
    EXPECT_EQ(info.send.iBytesPerSecond, 947);
    // The time is now 2000, and the packet at 1000, exactly one second old, still counts.
    EXPECT_EQ(info.send.iCountedPackets, 10);

    // A second later nothing is left.
    clock.Advance(2000);
    NetProf_UpdateStatistics(&info.send);
    EXPECT_EQ(info.send.iCountedPackets, 0);
    EXPECT_EQ(info.send.iBytesPerSecond, 0);
    EXPECT_EQ(info.send.iSmallestPacket, 0);
}

TEST_F(NetProfileTest, DumpCommand)
{
    NetPrintCapture print;
    // The fixture has left net_profile at 0, so the command prints only this hint.
    NetProtoTest_Command("net_dumpprofile");
    EXPECT_TRUE(print.Saw("Network profiling is not on. Set net_profile to turn on network profiling\n"));
}

} // namespace
