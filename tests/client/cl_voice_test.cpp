// Voice between session peers: hear masks from tests, the routes of an outgoing packet, the
// capture queue, received "v" packets played and relayed, and the send limits.
#include "client/cl_voice.h"

#include <gtest/gtest.h>

#include <climits>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "client/cl_dvars.h"
#include "client/cl_input.h"
#include "client/cl_net_profile.h"
#include "client/cl_packets.h"
#include "client/cl_snapshot.h"
#include "client/client.h"
#include "live/live_base.h"
#include "platform/dsound/dsound.h"
#include "platform/winmm/mmsystem.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar_table.h"
#include "qcommon/net_oob.h"
#include "qcommon/net_profile.h"
#include "qcommon/netproto_test_support.h"
#include "server/sv_stats.h"
#include "sound/snd_voice_chat.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "support/bd_peer_packets.h"
#include "support/nb_loopback_peers.h"
#include "nb/nb_net.h"
#include "win32/win_voice.h"

namespace {

// One packet as it reached a loopback peer. The peer field is the index the peer stack gave, not a
// session slot; peerOfSlot translates between the two.
struct SentPacket {
    int peer;
    std::vector<uint8_t> bytes;
    // Stops at the first zero byte, or takes the whole body when there is none. A voice packet
    // {'v', 0, 2, ...} therefore reads as "v", and a report sent without a terminator still reads
    // in full.
    std::string Text() const { return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0)); }
};

netadr_t Peer(uint8_t last)
{
    return ClientHarness_PeerAddress(last);
}

// A "v" packet body after its word: talker, relay list, count, then the frames.
std::vector<uint8_t> VoiceBody(int talker, uint32_t relayList, int count, const std::vector<std::vector<uint8_t>> &frames)
{
    // Once the word "v" and its terminator stand in front, every offset here grows by two: talker
    // at 2, relay list at 3 to 6, count at 7, first frame size at 8. The tests below index
    // received packets by those numbers.
    std::vector<uint8_t> body = {static_cast<uint8_t>(talker)};
    // Lowest byte first: a list for slots 3 and 4 is 0x18 and goes out as 18 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        body.push_back(static_cast<uint8_t>(relayList >> shift));
    // The count is written as given and not taken from the frames, so a test can announce more
    // frames than it supplies.
    body.push_back(static_cast<uint8_t>(count));
    for (const std::vector<uint8_t> &frame : frames) {
        // The size takes a single byte, so a frame handed in here must not be longer than 255
        // bytes or its announced size would wrap.
        body.push_back(static_cast<uint8_t>(frame.size()));
        body.insert(body.end(), frame.begin(), frame.end());
    }
    return body;
}

// Session peers are loopback peers of the running peer stack: what the client sends them is
// read where it arrives. The lobby's host is a peer of its own.
class ClientVoiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetProtoTest_Init();
        NetProtoTest_DrainQueues();
        // The login starts the peer stack online: the sessions' loopback stack replaces it.
        harness.SignIn(0, true);
        peers = std::make_unique<NbLoopbackPeers>();
        ASSERT_TRUE(peers->Running());
        harness.AllocateLocalClients();
        harness.ActivateLocalClient(0, CA_ACTIVE);
        // The session is a global that outlives a test, so the handle and our hear mask are set
        // afresh; a mask left by an earlier test would change the reports and routes expected
        // here.
        g_lobbyData.session = &g_serverSession;
        g_serverSession.dyn.sessionHandle = true;
        g_serverSession.hearMask = 0;
        // Saved before the next line overwrites it, because TearDown puts this address back.
        savedHost = g_lobbyData.hostAddress;
        g_lobbyData.hostAddress = NewPeer(&hostPeer);
        CL_VoiceReset();
    }
    void TearDown() override
    {
        CL_VoiceReset();
        g_lobbyData.hostAddress = savedHost;
        g_serverSession.dyn.sessionHandle = false;
        peers.reset();
        NetProtoTest_DrainQueues();
    }
    // Gives back the address the client sends to and, through the pointer, the index under which
    // arriving packets are filed. An address of another type than NA_IP means the peer did not
    // connect.
    netadr_t NewPeer(int *index)
    {
        const netadr_t adr = peers->AddPeer(index);
        EXPECT_EQ(NA_IP, adr.type) << "the peer connects";
        return adr;
    }
    // The address of a new peer for the slot, remembered so that what it gets is found by slot.
    netadr_t PeerFor(int slot)
    {
        int index = -1;
        const netadr_t adr = NewPeer(&index);
        // A second call for the same slot replaces the index, so SentTo then finds only what
        // reaches the newer peer.
        peerOfSlot[slot] = index;
        return adr;
    }
    // Our user in `us` (at an address no peer has), peers registered at peers of their own with the
    // given hear masks.
    void Peers(int us, const std::vector<int> &slots, uint32_t hearMask)
    {
        // Our user carries the signed-in XUID, which is how the client recognises its own slot. It
        // gets no entry in peerOfSlot, so SentTo must not be asked about it.
        harness.SetSessionUser(&g_serverSession, us, Live_GetXuid(0), true, Peer(static_cast<uint8_t>(us + 1)));
        for (int slot : slots)
            harness.SetSessionUser(&g_serverSession, slot, 0x1100000000000000ull + slot, true, PeerFor(slot),
                                   hearMask);
    }
    // Hands the client a packet as if it had come from the given address: four 0xFF bytes that
    // mark it out of band, the word with its terminator, then the body. The result is whether the
    // client took the packet as one of its own, which is also true for many packets it then drops.
    static bool Deliver(netadr_t from, const char *word, const std::vector<uint8_t> &body)
    {
        std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0xFF};
        // The extra one copies the terminator, which separates the word from the binary body.
        bytes.insert(bytes.end(), word, word + std::strlen(word) + 1);
        bytes.insert(bytes.end(), body.begin(), body.end());
        msg_t msg;
        MSG_Init(&msg, bytes.data(), static_cast<int>(bytes.size()));
        // The bytes are already in the buffer, so the length is set by hand; MSG_Init is given
        // only the buffer and its capacity.
        msg.cursize = static_cast<int>(bytes.size());
        return CL_PacketEvent(0, from, &msg, 0, true);
    }
    // Everything that reached the peers so far.
    const std::vector<SentPacket> &Sent()
    {
        // Take hands over what has arrived since the last call, and it is appended to the list.
        // Counts in the tests are therefore running totals until ClearSent, and the returned
        // reference shows later arrivals too.
        for (NbPeerPacket &p : peers->Take())
            arrived.push_back({p.peer, std::move(p.body)});
        return arrived;
    }
    void ClearSent()
    {
        // Collects first, then clears. Without this call, packets still waiting in the peer stack
        // would turn up after the clear and be counted for the next step.
        Sent();
        arrived.clear();
    }
    std::vector<SentPacket> SentTo(int slot)
    {
        std::vector<SentPacket> out;
        for (const SentPacket &p : Sent()) {
            // The at() lookup throws for a slot that never got a peer, so a mistyped slot ends the
            // test instead of passing as "nothing was sent".
            if (p.peer == peerOfSlot.at(slot))
                out.push_back(p);
        }
        return out;
    }
    std::vector<SentPacket> VoiceTo(int slot)
    {
        std::vector<SentPacket> out;
        for (const SentPacket &p : SentTo(slot)) {
            // Asks for more than the word and its terminator, so the bare two-byte {'v', 0}
            // messages that some tests send do not count here; those tests use SentTo.
            if (p.bytes.size() > 2 && p.Text() == "v")
                out.push_back(p);
        }
        return out;
    }
    std::vector<SentPacket> SentToHost()
    {
        std::vector<SentPacket> out;
        for (const SentPacket &p : Sent()) {
            if (p.peer == hostPeer)
                out.push_back(p);
        }
        return out;
    }
    static uint32_t RelayListOf(const SentPacket &p)
    {
        uint32_t list = 0;
        // Offset 3 skips 'v', its terminator and the talker byte. The list is not aligned there,
        // hence the copy instead of a cast.
        std::memcpy(&list, p.bytes.data() + 3, 4);
        return list;
    }

    ClientHarness harness;
    // Starts well above zero, so a slot whose last test time is still 0 is long past the test
    // interval and its first connectivity test is due at once.
    EngineTestClock clock{500000};
    std::unique_ptr<NbLoopbackPeers> peers;
    std::map<int, int> peerOfSlot;
    // All packets collected since the last ClearSent, for all peers together, in the order they
    // were taken from the stack.
    std::vector<SentPacket> arrived;
    // Stays -1 until SetUp adds the host's peer. The host has no slot, so its packets are found by
    // this index and not through peerOfSlot.
    int hostPeer = -1;
    netadr_t savedHost{};
};

TEST_F(ClientVoiceTest, ReceivedTestWidensOurMaskByEveryPeerAtThatAddressAndIsReported)
{
    Peers(0, {}, 0);
    // Slots 3, 5 and 7 sit behind one address; slot 9 elsewhere.
    const netadr_t shared = PeerFor(3);
    // Slot 3 is registered with the very address that slots 5 and 7 get, so the sender's address
    // alone cannot tell the three apart.
    for (int slot : {3, 5, 7})
        harness.SetSessionUser(&g_serverSession, slot, 0x2200 + slot, true, shared);
    const netadr_t other = PeerFor(9);
    harness.SetSessionUser(&g_serverSession, 9, 0x2209, true, other);
    // The body names slot 5 only, yet bits 3, 5 and 7 are all expected: 8 + 32 + 128 = 168.
    EXPECT_TRUE(Deliver(shared, "vt", {5}));
    // Our own slot 0 is masked out, so the test does not settle whether that bit is set.
    EXPECT_EQ((1u << 3) | (1u << 5) | (1u << 7), g_serverSession.hearMask & ~1u);
    const std::vector<SentPacket> reports = SentToHost();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ("0ihear " + std::to_string(g_serverSession.hearMask), reports.back().Text());
    EXPECT_EQ(reports.back().Text().size(), reports.back().bytes.size()) << "a text, without its terminator";

    // A test naming a slot from another machine, and a talker beyond the peers, change nothing.
    const uint32_t before = g_serverSession.hearMask;
    // Slot 9 is registered at the other address, so a packet from the shared one cannot vouch for
    // it. The packet still counts as handled, as does the one with talker 18 below.
    EXPECT_TRUE(Deliver(shared, "vt", {9}));
    NetPrintCapture prints;
    EXPECT_TRUE(Deliver(other, "vt", {18}));
    EXPECT_TRUE(prints.Saw("Invalid voice packet - talker was 18\n"));
    EXPECT_EQ(before, g_serverSession.hearMask);
}

// The client states of a snapshot carry each slot's voice connectivity as the server knows it:
// in an online game our own wrong bits are corrected with the lobby host, another slot's new
// bits become its hear mask.
TEST_F(ClientVoiceTest, SnapshotClientStatesCorrectOurBitsAndTeachThePeersMasks)
{
    Peers(1, {2, 3}, 0);
    // Bits 1 and 2: we hear ourselves in slot 1, and slot 2. This is the value the server's idea
    // of us is compared with.
    g_serverSession.hearMask = 0x6;
    std::vector<uint8_t> buffer(65536);
    int messageNum = 0;
    // Writes a snapshot with three client states and parses it as if it had come from the server.
    // The arguments are the voice bits the server claims for slots 1 (us), 2 and 3.
    auto parse = [&](uint32_t ourBits, uint32_t twoBits, uint32_t threeBits) {
        ClientSnapshotSpec spec;
        spec.flags = SNAPFLAG_BASELINE_SNAP;
        for (const auto &[slot, bits] : {std::pair{1, ourBits}, {2, twoBits}, {3, threeBits}}) {
            client_state_t state = ClientHarness_ClientState(slot, 1);
            state.voiceConnectivityBits = bits;
            // The names matter: the prints checked below contain "player3", so the slot a line
            // speaks of can be recognised.
            std::snprintf(state.name, sizeof(state.name), "player%d", slot);
            spec.clients.push_back(state);
        }
        msg_t msg;
        MSG_Init(&msg, buffer.data(), static_cast<int>(buffer.size()));
        ClientHarness_WriteSnapshot(&msg, spec);
        // Each snapshot gets a higher message number than the one before, so repeated calls look
        // like successive server messages.
        CL_GetLocalClientConnection(0)->serverMessageSequence = ++messageNum;
        MSG_BeginReading(&msg);
        // The leading byte is read here because CL_ParseSnapshot expects the message to stand just
        // after it.
        EXPECT_EQ(12, MSG_ReadByte(&msg));
        CL_ParseSnapshot(0, &msg);
        EXPECT_FALSE(msg.overflowed);
    };
    const int32_t sessionModes = sSessionModeState;

    // Outside an online game the bits are not looked at.
    Com_SessionMode_SetMode(SESSIONMODE_ONLINE, false);
    // Starts from an empty list, so that an empty result after the parse speaks for this parse
    // alone.
    ClearSent();
    parse(0x2, 0xA, 0);
    EXPECT_TRUE(SentToHost().empty());
    EXPECT_EQ(0u, g_serverSession.users[2].hearMask);

    // The primary controller's user is signed in.
    // (One local client: a primary one is local client 0.)
    const bool hadPrimary = Com_LocalClients_GetPrimaryControllerIndex() != -1;
    // Remembered above and put back at the end, like the session mode and the client flag, since
    // all three are global and would leak into later tests.
    Com_LocalClients_SetPrimary(0, true);
    Com_SessionMode_SetMode(SESSIONMODE_ONLINE, true);
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    {
        EnginePrintCapture prints;
        // The server claims 2 for us while we hold 6, so one correction goes to the host. Slot 2's
        // bits go from 0 to 0xA, binary 1010, which is printed as slots 1 and 3.
        parse(0x2, 0xA, 0);
        EXPECT_TRUE(prints.Saw("Correcting server to tell it that our voiceConnectivityBits are 6 instead of 2\n"))
            << prints.Text();
        const std::vector<SentPacket> reports = SentToHost();
        ASSERT_EQ(1u, reports.size());
        EXPECT_EQ("0ihear 6", reports.back().Text());
        EXPECT_EQ(0xAu, g_serverSession.users[2].hearMask);
        EXPECT_TRUE(prints.Saw("2 can get packets from 1, 3, \n")) << prints.Text();
        // Slot 3's bits did not change (0): nothing is said of it.
        EXPECT_FALSE(prints.Saw("player3")) << prints.Text();
    }
    {
        // Right bits are not reported again; a slot that hears only the host (slot 0 here) is
        // named.
        ClearSent();
        EnginePrintCapture prints;
        // Our 6 now matches and slot 2's 0xA is unchanged, so neither gives a report or a print.
        // Only slot 3 changes, to bit 0 alone.
        parse(0x6, 0xA, 0x1);
        EXPECT_TRUE(SentToHost().empty());
        EXPECT_EQ(0x1u, g_serverSession.users[3].hearMask);
        EXPECT_EQ(0, prints.Count("2 can get packets")) << prints.Text();
        EXPECT_TRUE(prints.Saw("player3 cannot talk to anyone but the server\n")) << prints.Text();
        // 0x11 has bits 0 and 4. With a second slot in the mask the print becomes a list again,
        // and slot 0 is named in it.
        parse(0x6, 0xA, 0x11);
        EXPECT_TRUE(prints.Saw("3 can get packets from 0, 4, \n")) << prints.Text();
    }
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    Com_LocalClients_SetPrimary(0, hadPrimary);
    sSessionModeState = sessionModes;
}

// The command clears only the bit of the slot it names: the mask starts as bits 4 and 6, 0x50, and
// "voicefail 4" leaves bit 6.
TEST_F(ClientVoiceTest, VoiceFailNarrowsTheReportedMask)
{
    Peers(0, {4}, 0);
    g_serverSession.hearMask = (1u << 4) | (1u << 6);
    NetPrintCapture prints;
    CmdArgs *args = Cmd_GetThreadArgs();
    ASSERT_TRUE(Cmd_HasFreeLevel(args));
    // The handler reads its argument from the thread's command arguments, so they are pushed for
    // the call and popped after it; an unpopped level would stay for whatever command runs next.
    Cmd_PushArgs("voicefail 4");
    CL_VoiceFail_f();
    Cmd_PopArgs();
    EXPECT_TRUE(prints.Saw("Apparently we can't get packets from client 4 anymore\n"));
    EXPECT_EQ(0u, g_serverSession.hearMask & (1u << 4));
    EXPECT_NE(0u, g_serverSession.hearMask & (1u << 6));
}

// Three peers are set up and only slot 2 qualifies for a test: slot 4 has a loop address and slot
// 5 no established connection. The second half checks the exact moment of the repeat.
TEST_F(ClientVoiceTest, ConnectivityTestsWaitForOurSlotSkipLoopAndUnconnectedPeersAndRepeatEvery15Seconds)
{
    harness.SetSessionUser(&g_serverSession, 2, 0x3302, true, PeerFor(2));
    harness.SetSessionUser(&g_serverSession, 4, 0x3304, true, NetProtoTest_ClientLoopAddress());
    // A peer whose secure connection is not established gets no test.
    harness.SetSessionUser(&g_serverSession, 5, 0x3305, true, NbLoopbackPeers::UnknownPeer());
    // Builds an address of the form 127.x.x.1 that is still an IP address by type, so it has to be
    // recognised by its bytes. It replaces the one slot 4 was registered with.
    netadr_t loopIp = Peer(0);
    loopIp.ip[0] = 127;
    loopIp.ip[3] = 1;
    g_serverSession.users[4].address = loopIp;
    CL_SendVoiceConnectivityTests(0);
    // The packet has to name its sender's slot, so nothing can go out before our user is in the
    // session.
    EXPECT_TRUE(Sent().empty()) << "our own slot is not known yet";

    harness.SetSessionUser(&g_serverSession, 0, Live_GetXuid(0), true, Peer(1));
    CL_SendVoiceConnectivityTests(0);
    ASSERT_EQ(1u, Sent().size());
    EXPECT_EQ(peerOfSlot[2], Sent()[0].peer);
    // The first zero ends the word; the second is the body, our slot number 0.
    EXPECT_EQ((std::vector<uint8_t>{'v', 't', 0, 0}), Sent()[0].bytes);
    // The time stays unset for a peer that was skipped, so its first test does not have to wait
    // out the interval once it connects.
    EXPECT_EQ(g_serverSession.users[5].lastVoiceTestTime[0], 0) << "no test went to the unconnected peer";

    // Exactly the interval is not enough and one millisecond more is: the elapsed time must exceed
    // it.
    clock.Advance(VOICE_TEST_INTERVAL_MSEC);
    CL_SendVoiceConnectivityTests(0);
    EXPECT_EQ(1u, Sent().size());
    clock.Advance(1);
    CL_SendVoiceConnectivityTests(0);
    EXPECT_EQ(2u, SentTo(2).size());
}

// Twelve peers who all hear everybody are too many for direct copies, so some must be served
// through others. The test fixes the properties of a valid plan and not which slot relays for
// which.
TEST_F(ClientVoiceTest, TwelveDirectDestinationsComeDownToEightWithSlotZeroKept)
{
    // A list of slots that hides the fixture's peer stack of the same name within this test.
    std::vector<int> peers;
    for (int slot = 0; slot <= 12; ++slot) {
        // Slot 5 is ours. Leaving it out of 0 to 12 gives the twelve destinations.
        if (slot != 5)
            peers.push_back(slot);
    }
    Peers(5, peers, VOICE_ALL_PEERS_MASK);
    VoiceRoutes routes{};
    CL_PlanVoiceRoutes(&g_serverSession, 0, 5, &routes);
    EXPECT_LE(routes.count, VOICE_MAX_DESTINATIONS);
    uint32_t covered = 0;
    int nonEmpty = 0;
    for (int slot = 0; slot < VOICE_PEER_SLOTS; ++slot) {
        // An entry routes[n] is the set of slots served by the packet sent to slot n, with n's own
        // bit in it when n is a destination. The union of the entries is thus everyone who gets
        // the voice.
        covered |= routes.routes[slot];
        nonEmpty += routes.routes[slot] != 0;
        // Three bits at most: the destination itself and up to two slots it relays to, which
        // spreads the relaying over the peers.
        EXPECT_LE(std::popcount(routes.routes[slot]), 3) << slot;
    }
    EXPECT_EQ(routes.count, nonEmpty);
    uint32_t wanted = 0;
    for (int slot : peers)
        wanted |= 1u << slot;
    // Equality also shows that our own slot 5 is in no route.
    EXPECT_EQ(wanted, covered) << "every peer still gets the voice";
    EXPECT_EQ(1u, routes.routes[0] & 1u) << "slot 0 keeps its own copy";
}

// Three cases in one plan, for a peer that hears us, one reachable through it, and one that no
// known path reaches.
TEST_F(ClientVoiceTest, PeersThatDoNotHearUsGoThroughARelayOrBlindly)
{
    // We are slot 1 and no host is registered. Slot 2 hears us; slot 3 hears only slot 2; slot 4
    // hears nobody.
    Peers(1, {}, 0);
    // A hear mask says whom that slot can receive from, so bit 1 here means that slot 2 gets our
    // packets.
    harness.SetSessionUser(&g_serverSession, 2, 0x4402, true, PeerFor(2), 1u << 1);
    harness.SetSessionUser(&g_serverSession, 3, 0x4403, true, PeerFor(3), 1u << 2);
    harness.SetSessionUser(&g_serverSession, 4, 0x4404, true, PeerFor(4), 0);
    NetPrintCapture prints;
    VoiceRoutes routes{};
    CL_PlanVoiceRoutes(&g_serverSession, 0, 1, &routes);
    // 4 + 8 = 12: slot 2's packet also carries slot 3's share, so slot 3 has no entry of its own
    // and the count is 2, not 3.
    EXPECT_EQ((1u << 2) | (1u << 3), routes.routes[2]);
    EXPECT_EQ(0u, routes.routes[3]);
    // Slot 4 is tried directly all the same, since its mask may simply not be known yet.
    EXPECT_EQ(1u << 4, routes.routes[4]);
    EXPECT_EQ(2, routes.count);
    EXPECT_TRUE(prints.Saw("We have no route to client 4.  We'll try to blindly fire off the packet\n"));
}

// The capture queue empties for two reasons: the tenth frame sends at once from CL_VoiceAddPacket,
// while a shorter queue waits for CL_VoiceFrame to find it old enough.
TEST_F(ClientVoiceTest, QueueLeavesAtTenFramesOrAfter200Milliseconds)
{
    Peers(0, {3}, VOICE_ALL_PEERS_MASK);
    const uint8_t frame[4] = {1, 0, 2, 3};
    for (int i = 0; i < 9; ++i)
        CL_VoiceAddPacket(sizeof(frame), frame);
    EXPECT_TRUE(VoiceTo(3).empty());
    CL_VoiceAddPacket(sizeof(frame), frame);
    std::vector<SentPacket> sent = VoiceTo(3);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(10, sent[0].bytes[7]) << "all ten frames in one packet";
    // Eight bytes of header (word with terminator, talker, relay list, count), then ten frames of
    // four bytes, each with its size byte: 8 + 50 = 58.
    EXPECT_EQ(8u + 10u * 5u, sent[0].bytes.size());
    EXPECT_EQ((std::vector<uint8_t>{4, 1, 0, 2, 3}), std::vector<uint8_t>(sent[0].bytes.begin() + 8, sent[0].bytes.begin() + 13))
        << "a voice packet: its frames, each after its size";

    CL_VoiceAddPacket(sizeof(frame), frame);
    // One millisecond short of the limit the frame must still be queued. Reaching the limit is
    // enough here, unlike the connectivity tests, which must pass theirs.
    clock.Advance(VOICE_FLUSH_MSEC - 1);
    CL_VoiceFrame(0);
    EXPECT_EQ(1u, VoiceTo(3).size());
    EXPECT_EQ(1, cl_voiceCapture.voicePacketCount);
    clock.Advance(1);
    CL_VoiceFrame(0);
    ASSERT_EQ(2u, VoiceTo(3).size());
    // The list is a running total, so entry 1 is the second packet, with the single frame that was
    // waiting.
    EXPECT_EQ(1, VoiceTo(3)[1].bytes[7]);
}

// A size goes over the wire in one byte and 255 is refused on the receiving side too, so 254 is
// the largest frame that may enter the queue.
TEST_F(ClientVoiceTest, FramesOutside1To254AreRefused)
{
    std::vector<uint8_t> big(256, 7);
    for (int size : {0, 255, 256}) {
        NetPrintCapture prints;
        // A refused frame returns its size, so the return value does not tell a caller that
        // nothing was queued; the count below does.
        EXPECT_EQ(size, CL_VoiceAddPacket(size, big.data()));
        EXPECT_TRUE(prints.Saw("Compressed voice buffer is invalid size. " + std::to_string(size) + "\n.")) << size;
        EXPECT_EQ(0, cl_voiceCapture.voicePacketCount);
    }
}

// Ten frames of the greatest size do not fit one message. The packet must stay within the buffer
// and announce only the frames it really holds, here four, or the receiver would read past the
// end.
TEST_F(ClientVoiceTest, TenLargestFramesStayInsideTheBuffer)
{
    Peers(0, {3}, VOICE_ALL_PEERS_MASK);
    std::vector<uint8_t> frame(VOICE_MAX_WIRE_FRAME, 9);
    for (int i = 0; i < VOICE_QUEUE_FRAMES; ++i)
        CL_VoiceAddPacket(static_cast<int>(frame.size()), frame.data());
    std::vector<SentPacket> sent = VoiceTo(3);
    ASSERT_EQ(1u, sent.size());
    EXPECT_LE(sent[0].bytes.size(), static_cast<size_t>(VOICE_MSG_BUFFER_SIZE));
    EXPECT_EQ(4, sent[0].bytes[7]) << "the frames that fit";
}

TEST_F(ClientVoiceTest, BadVoicePacketsAreDroppedWhole)
{
    Peers(0, {2, 3, 4}, VOICE_ALL_PEERS_MASK);
    // Each bad packet asks for a relay to slots 3 and 4, so if any of it were acted on, something
    // would arrive at those peers.
    const uint32_t relayTo34 = (1u << 3) | (1u << 4);
    std::vector<std::vector<uint8_t>> frames40(40, std::vector<uint8_t>{1});
    std::vector<std::vector<uint8_t>> frames41(41, std::vector<uint8_t>{1});
    struct Case {
        const char *what;
        std::vector<uint8_t> body;
        const char *print;
    };
    // Announces two frames and supplies one good one, then a size byte of 5 with nothing behind
    // it. The good frame in front must not be passed on either.
    std::vector<uint8_t> truncated = VoiceBody(2, relayTo34, 2, {{1, 2}});
    truncated.push_back(5);
    std::vector<uint8_t> size255 = VoiceBody(2, relayTo34, 2, {{1, 2}});
    size255.push_back(255);
    // The 255 bytes are really there, so the packet is refused for its size value and not for
    // running past the end.
    size255.insert(size255.end(), 255, 0);
    const Case cases[] = {
        {"count 41", VoiceBody(2, relayTo34, 41, frames41), "numPackets is 41\n"},
        {"count 0", VoiceBody(2, relayTo34, 0, {}), "numPackets is 0\n"},
        {"size 255", size255, "Corrupt voice packet, packet size was 255\n"},
        {"past the end", truncated, "Corrupt voice packet, packet size was 5\n"},
        {"talker 18", VoiceBody(18, relayTo34, 1, {{1}}), "Invalid voice packet - talker was 18\n"},
    };
    const netadr_t talker = g_serverSession.users[2].address;
    for (const Case &c : cases) {
        ClearSent();
        NetPrintCapture prints;
        // True even for a corrupt packet: it was recognised as voice and dropped, so nobody else
        // needs to look at it.
        EXPECT_TRUE(Deliver(talker, "v", c.body)) << c.what;
        EXPECT_TRUE(prints.Saw(c.print)) << c.what;
        EXPECT_TRUE(Sent().empty()) << c.what;
    }
    ClearSent();
    // The boundary from the other side: 41 frames were refused above, 40 are relayed.
    EXPECT_TRUE(Deliver(talker, "v", VoiceBody(2, relayTo34, 40, frames40)));
    EXPECT_EQ(1u, VoiceTo(3).size()) << "40 frames is the most a packet holds";
}

TEST_F(ClientVoiceTest, RelayListIsPlayedAndPassedOnWithAnEmptyList)
{
    Peers(0, {2, 3, 4}, VOICE_ALL_PEERS_MASK);
    // The print about a packet that is not played is a debug message, and it is the only sign of
    // playback this test has.
    EngineEnv_SetDvar(xenon_voiceDebug, 1);
    struct Case {
        uint32_t relayList;
        bool played;
    };
    // The first list, 1 + 8 + 16 = 25, holds our slot 0, so we play and relay. The second, 24,
    // leaves us out, so we only relay.
    const Case cases[] = {{(1u << 0) | (1u << 3) | (1u << 4), true}, {(1u << 3) | (1u << 4), false}};
    for (const Case &c : cases) {
        ClearSent();
        NetPrintCapture prints;
        const std::vector<uint8_t> body = VoiceBody(2, c.relayList, 2, {{1, 2, 3}, {4}});
        EXPECT_TRUE(Deliver(g_serverSession.users[2].address, "v", body));
        EXPECT_EQ(!c.played, prints.Saw("Not playing voice packet because the relay list is")) << c.relayList;
        for (int slot : {3, 4}) {
            std::vector<SentPacket> sent = VoiceTo(slot);
            ASSERT_EQ(1u, sent.size()) << slot;
            // An empty list tells the receiver to play the packet and send it no further, which
            // keeps a relayed packet from travelling in circles.
            EXPECT_EQ(0u, RelayListOf(sent[0]));
            EXPECT_EQ(2, sent[0].bytes[2]) << "the talker stays";
            // From the count on, the packet is copied unchanged. The body has its count at offset
            // 5, the arrived packet at 7 because of the word and its terminator.
            EXPECT_EQ(std::vector<uint8_t>(body.begin() + 5, body.end()),
                      std::vector<uint8_t>(sent[0].bytes.begin() + 7, sent[0].bytes.end()));
        }
    }
    EngineEnv_SetDvar(xenon_voiceDebug, 0);
}

// The body names slot 2 as talker and asks for a relay to slot 4. Neither another registered peer
// nor an unknown address may make us send on slot 2's behalf, though both packets count as
// handled.
TEST_F(ClientVoiceTest, OnlyTheTalkersOwnMachineMakesUsRelay)
{
    Peers(0, {2, 3, 4}, VOICE_ALL_PEERS_MASK);
    const std::vector<uint8_t> body = VoiceBody(2, (1u << 4), 1, {{1}});
    EXPECT_TRUE(Deliver(g_serverSession.users[3].address, "v", body)) << "slot 3 speaking for slot 2";
    EXPECT_TRUE(Deliver(Peer(99), "v", body)) << "a stranger";
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ClientVoiceTest, SendLimitsCountPerSecondAndTheBandwidthBlockSendsNothing)
{
    Peers(0, {3}, VOICE_ALL_PEERS_MASK);
    const dvar_t *limit = xenon_maxVoicePacketsPerSec;
    const int oldLimit = Dvar_GetInt(limit);
    EngineEnv_SetDvar(limit, 2);
    // Just the word and its terminator. CL_SendVoiceToClient takes a finished message, so a whole
    // voice body is not needed to count packets.
    uint8_t buffer[8] = {'v', 0};
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    msg.cursize = 2;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(CL_SendVoiceToClient(&g_serverSession, 0, NS_CLIENT1, 3, &msg, false));
    // With a limit of 2, three of the five packets go out: one is dropped only once the count is
    // already above the limit. A dropped one still returns true, so it is not mistaken for an
    // unreachable peer.
    EXPECT_EQ(3u, SentTo(3).size()) << "packets beyond the limit are dropped";
    clock.Advance(1000);
    EXPECT_TRUE(CL_SendVoiceToClient(&g_serverSession, 0, NS_CLIENT1, 3, &msg, false));
    EXPECT_EQ(4u, SentTo(3).size()) << "a new second starts the count again";
    EngineEnv_SetDvar(limit, oldLimit);

    EXPECT_EQ(4u, Sent().size());
    ClearSent();
    // Found, else registered as the engine's start-up registers them, so a later start-up takes them as
    // they are.
    if (!sv_running)
        sv_running = Dvar_FindVar("sv_running");
    if (!sv_running)
        sv_running = Dvar_RegisterBool("sv_running", false, DVAR_READ_ONLY, "Server is running");
    const dvar_t *resume = Dvar_FindVar("com_voip_resume_time");
    if (!resume)
        resume = Dvar_RegisterInt("com_voip_resume_time", 0, 0, INT_MAX, 0, "Time at which voip can resume");
    const int wasRunning = Dvar_GetBool(sv_running);
    EngineEnv_SetDvar(sv_running, 1);
    // The block holds while the server runs and the resume time lies ahead, here by one second.
    EngineEnv_SetDvar(resume, EngineEnv_Now() + 1000);
    NetPrintCapture prints;
    EXPECT_TRUE(CL_SendVoiceToClient(&g_serverSession, 0, NS_CLIENT1, 3, &msg, false));
    // Slot 7 has no user in this session. It still returns true without a report, because the
    // bandwidth block is checked before the address is looked at.
    EXPECT_TRUE(CL_SendVoiceToClient(&g_serverSession, 0, NS_CLIENT1, 7, &msg, false));
    EXPECT_TRUE(prints.Saw("VOIP blocked due to high bandwidth\n"));
    EXPECT_TRUE(Sent().empty()) << "no packet and no report";
    EngineEnv_SetDvar(resume, 0);
    EngineEnv_SetDvar(sv_running, wasRunning);
}

// A slot without an address is the one failure that returns false, and it makes the client tell
// the lobby's host whom it cannot reach. The host's packet is the only one sent.
TEST_F(ClientVoiceTest, UnreachablePeerIsReportedToTheHost)
{
    Peers(0, {}, 0);
    harness.SetSessionUser(&g_serverSession, 6, 0x5506, true, netadr_t{}, 0);
    uint8_t buffer[8] = {'v', 0};
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    msg.cursize = 2;
    NetPrintCapture prints;
    EXPECT_FALSE(CL_SendVoiceToClient(&g_serverSession, 0, NS_CLIENT1, 6, &msg, false));
    EXPECT_TRUE(prints.Saw("Send voice: Client 6 had a zero inaddr!\n"));
    ASSERT_EQ(1u, Sent().size());
    ASSERT_EQ(1u, SentToHost().size());
    EXPECT_EQ("0canthear 6", SentToHost()[0].Text());
}

TEST_F(ClientVoiceTest, RelayedTextGoesDirectlyOrThroughAPeer)
{
    // Slot 2 hears us; slot 3 hears only slot 2.
    Peers(0, {}, 0);
    harness.SetSessionUser(&g_serverSession, 2, 0x6602, true, PeerFor(2), 1u << 0);
    harness.SetSessionUser(&g_serverSession, 3, 0x6603, true, PeerFor(3), 1u << 2);
    CL_ForwardRelayedText(0, NS_CLIENT1, 2, "hello");
    ASSERT_EQ(1u, Sent().size());
    ASSERT_EQ(1u, SentTo(2).size());
    // The terminator counts: five letters and a zero, six bytes.
    EXPECT_EQ((std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', 0}), SentTo(2)[0].bytes)
        << "a data packet: the text with its terminator";

    ClearSent();
    CL_ForwardRelayedText(0, NS_CLIENT1, 3, "hello");
    ASSERT_EQ(1u, Sent().size());
    ASSERT_EQ(1u, SentTo(2).size()) << "through slot 2";
    EXPECT_EQ("relay 3", SentTo(2)[0].Text());
    // "relay 3" with its terminator takes eight bytes, so the carried text starts at offset 8.
    EXPECT_EQ("hello", std::string(reinterpret_cast<const char *>(SentTo(2)[0].bytes.data()) + 8));

    ClearSent();
    // One bad value per call: first the network id with a good slot, then a good id with slot 18.
    CL_ForwardRelayedText(0, 7, 2, "hello");
    CL_ForwardRelayedText(0, NS_CLIENT1, 18, "hello");
    EXPECT_TRUE(Sent().empty()) << "a bad network id or slot sends nothing";
}

// The machine's voice devices for the life of the scope: a playback device and a mixer with a
// recording line, voice started over them.
class VoiceDevices {
public:
    // The device flags are set before Voice_Init, which looks for the devices when it starts.
    VoiceDevices()
    {
        g_directSoundPlaybackPresent = true;
        g_mixerDevice = MixerDevice{};
        g_mixerDevice.present = true;
        Voice_Init();
    }
    ~VoiceDevices()
    {
        // Voice is shut down while the devices still exist; only then are they taken away.
        Voice_Shutdown();
        g_mixerDevice = MixerDevice{};
        g_directSoundPlaybackPresent = false;
    }
    // The destructor resets global devices, so a copy would take them from under the original.
    VoiceDevices(const VoiceDevices &) = delete;
    VoiceDevices &operator=(const VoiceDevices &) = delete;
    // The frames played to the talker so far.
    static int Played(int talker) { return g_voicePlayers[talker] ? g_voicePlayers[talker]->writes : -1; }
};

TEST_F(ClientVoiceTest, LoopbackEchoesOurSentFramesAndTheMicLevelIsAppliedWhenItChanges)
{
    const dvar_t *loopback = Dvar_RegisterBool("winvoice_loopback", false, 0, "Echo microphone input locally");
    const dvar_t *level = Dvar_RegisterInt("winvoice_mic_reclevel", 65535, 0, 65535, 0, "Microphone recording level");
    VoiceDevices devices;
    ASSERT_TRUE(Voice_IsInitialised());
    Peers(0, {3}, VOICE_ALL_PEERS_MASK);
    // One codec frame: the player takes whole frames only.
    const std::vector<uint8_t> frame(static_cast<size_t>(VoiceDecoderFrameSize()), 9);
    // CL_VoiceAddPacket refuses frames of 255 bytes and more, which would leave the echo counts at
    // zero for the wrong reason.
    ASSERT_LT(frame.size(), 255u);
    for (const bool echo : {false, true}) {
        // Writes add up over the passes, so the difference is compared and not the total.
        const int before = VoiceDevices::Played(0);
        EngineEnv_SetDvar(loopback, echo);
        // Filling the queue makes the packet leave without a call to CL_VoiceFrame, and the echo
        // belongs to the sending.
        for (int i = 0; i < VOICE_QUEUE_FRAMES; ++i)
            CL_VoiceAddPacket(static_cast<int>(frame.size()), frame.data());
        EXPECT_EQ(echo ? VOICE_QUEUE_FRAMES : 0, VoiceDevices::Played(0) - before) << "played as our own slot; " << echo;
    }
    EngineEnv_SetDvar(loopback, 0);

    CL_VoiceFrame(0);
    EXPECT_EQ(65535u, g_mixerDevice.volume);
    // Moves the mixer without the client's knowledge: if the next frame applied the level again, 7
    // would become 65535.
    g_mixerDevice.volume = 7;
    CL_VoiceFrame(0);
    EXPECT_EQ(7u, g_mixerDevice.volume) << "an unchanged level is not applied again";
    EngineEnv_SetDvar(level, 1000);
    CL_VoiceFrame(0);
    EXPECT_EQ(1000u, g_mixerDevice.volume) << "a changed one is";

    // Received voice goes to the same device, as its talker.
    const int before = VoiceDevices::Played(3);
    EXPECT_TRUE(Deliver(g_serverSession.users[3].address, "v", VoiceBody(3, 0, 1, {frame})));
    EXPECT_EQ(1, VoiceDevices::Played(3) - before);
    EngineEnv_SetDvar(level, 65535);
}

// Voice chat's start binds the microphone to the client: a captured block while the talk key is
// held is cut into codec frames that go out as the client's voice, the rest carried to the next
// block; with the key up nothing is encoded.
TEST_F(ClientVoiceTest, CapturedBlocksGoOutAsTheClientsVoiceWhileTheTalkKeyIsHeld)
{
    // Set before the devices are created and cleared after the inner block has destroyed them, so
    // voice starts and stops with the capture device present.
    g_directSoundCapturePresent = true;
    {
        VoiceDevices devices;
        ASSERT_TRUE(Voice_IsInitialised());
        Peers(0, {3}, VOICE_ALL_PEERS_MASK);
        const int frameSize = VoiceEncoderFrameSize();
        ASSERT_GT(frameSize, 0);
        // Ten whole codec frames and 50 samples more, so the block does not end on a frame
        // boundary.
        std::vector<int16_t> samples(static_cast<size_t>(frameSize * VOICE_QUEUE_FRAMES + 50));
        // A sawtooth with a period of 32 samples, from -12800 up to 31 * 800 - 12800 = 12000,
        // which fits 16 bits and is not silence.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>((i % 32) * 800 - 12800);
        const VoiceCaptureBlock block = {samples.data(), static_cast<int>(samples.size()), 2};
        // Zero means nothing was encoded. The same block is fed again below, so only the key makes
        // the difference.
        EXPECT_EQ(0, Voice_FeedCapture(&block)) << "the talk key is up";
        EXPECT_TRUE(VoiceTo(3).empty());
        IN_ExecBinding(0, BIND_TALK_DOWN, 'v', 1.0f);
        EXPECT_GT(Voice_FeedCapture(&block), 0);
        const std::vector<SentPacket> sent = VoiceTo(3);
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(VOICE_QUEUE_FRAMES, sent[0].bytes[7]) << "ten frames of the block in one packet";
        // The binding after the talk key's press is its release; without it the key would stay
        // held for later tests.
        IN_ExecBinding(0, BIND_TALK_DOWN + 1, 'v', 0.0f);
    }
    g_directSoundCapturePresent = false;
}

TEST_F(ClientVoiceTest, OutOfBandSendsCountInTheConnectionsProfileWhileProfiling)
{
    ClientConnection *clc = CL_GetLocalClientConnection(0);
    ASSERT_NE(nullptr, clc);
    netadr_t to{};
    NET_SetLoopbackAddress(&to);
    to.port = NS_SERVER;
    to.localNetID = NS_SERVER;
    // Sent while profiling is off, so the packet index must still be 0 afterwards.
    NET_OutOfBandPrint(NS_CLIENT1, to, "nothing profiled");
    EXPECT_EQ(0, clc->oobProfile.send.iCurrPacket);
    {
        NetPrintCapture quiet;
        EngineEnv_SetDvar(net_profile, 1);
        // Counts a made-up packet of 40 bytes directly, and the real send after it must land in
        // the next entry. The index moves before an entry is written, so the first packet is in
        // entry 1.
        CL_ProfileOutOfBand(0, 40);
        NET_OutOfBandPrint(NS_CLIENT1, to, "hello");
    }
    ASSERT_EQ(1, net_iProfilingOn);
    EXPECT_EQ(40, clc->oobProfile.send.packets[1].iSize);
    // More than the five letters of "hello", since the bytes of the out-of-band header are counted
    // as well.
    EXPECT_GT(clc->oobProfile.send.packets[2].iSize, 5) << "the network layer's send is counted too";
    EXPECT_EQ(2, clc->oobProfile.send.iCurrPacket);
    {
        NetPrintCapture prints;
        CL_ShowNetProfile(0, true);
        EXPECT_TRUE(prints.Saw("\n\n====================\nClient Network Profile:\n\n"
                               "      Source    bps   max   min frag%\n"))
            << prints.Text();
        // The four streams: the sent out-of-band packets of 40 and more bytes, nothing else.
        EXPECT_TRUE(prints.Saw("    OOB Sent: ")) << prints.Text();
        EXPECT_TRUE(prints.Saw("OOB Recieved:     0     0     0    -\n")) << prints.Text();
        EXPECT_TRUE(prints.Saw("        Sent:     0     0     0    0%\n")) << prints.Text();
        EXPECT_TRUE(prints.Saw("    Recieved:     0     0     0    0%\n")) << prints.Text();
        EXPECT_TRUE(prints.Saw("       Total: ")) << prints.Text();
    }
    {
        NetPrintCapture quiet;
        EngineEnv_SetDvar(net_profile, 0);
        CL_ProfileOutOfBand(0, 40);
        EXPECT_EQ(2, clc->oobProfile.send.iCurrPacket) << "nothing counted once it is off";
        netProfileInfo_t scratch;
        // Lets the profiler look at the switched-off dvar once, before net_iProfilingOn is read
        // below. A scratch record keeps the connection's own counts out of it.
        NetProf_PrepProfiling(&scratch);
    }
    EXPECT_EQ(0, net_iProfilingOn);
}

TEST_F(ClientVoiceTest, TrafficTotalsCountSentPacketsAndTheBytesOfWholeReceivedOnes)
{
    Peers(0, {3, 4}, VOICE_ALL_PEERS_MASK);
    SV_ResetVoiceByteTotals();
    const uint8_t frame[4] = {1, 0, 2, 3};
    for (int i = 0; i < VOICE_QUEUE_FRAMES; ++i)
        CL_VoiceAddPacket(sizeof(frame), frame);
    // Sums over every destination, because the sent total counts each copy of a packet and not the
    // voice once.
    int sentBytes = 0;
    for (const SentPacket &p : Sent())
        sentBytes += static_cast<int>(p.bytes.size());
    ASSERT_GT(sentBytes, 0);
    EXPECT_EQ(SV_GetVoiceBytesSent(), sentBytes);

    const netadr_t talker = g_serverSession.users[3].address;
    EXPECT_TRUE(Deliver(talker, "v", VoiceBody(3, 0, 1, {{5, 6}})));
    // 4 + 1 + 1 + 2 = 8. The word and the talker byte are not part of the received total.
    EXPECT_EQ(SV_GetVoiceBytesReceived(), 4 + 1 + 1 + 2) << "relay list, count, size and frame";
    // Has a good first frame, then a size of 255. The total must stay at 8, so bytes are added
    // only after the whole packet has been checked.
    std::vector<uint8_t> corrupt = VoiceBody(3, 0, 2, {{5, 6}});
    corrupt.push_back(255);
    EXPECT_TRUE(Deliver(talker, "v", corrupt));
    EXPECT_EQ(SV_GetVoiceBytesReceived(), 8) << "a dropped packet adds nothing";
    SV_ResetVoiceByteTotals();
    EXPECT_EQ(SV_GetVoiceBytesSent(), 0);
    EXPECT_EQ(SV_GetVoiceBytesReceived(), 0);
}

} // namespace

// A peer the stack has no association with: the secure connection is rebuilt from the slot's
// platform address in the lobby's member table and the packet goes out on the new address. Without
// a platform address the slot leaves our hear mask and the packet counts as handled (no report).
TEST_F(ClientVoiceTest, AFailedSendRebuildsTheSecureConnectionFromThePlatformAddress)
{
    Peers(0, {3}, 0x1);
    const netadr_t real = g_serverSession.users[3].address;
    XNADDR xnaddr{};
    int natType = 0;
    // Asks the stack for the platform address of a peer that is really connected, so the rebuild
    // below has a true one to start from.
    ASSERT_TRUE(nbGetPeerCommonAddr(real, &xnaddr, &natType));
    const bdSecurityID id = bdTest_SecurityID(0x63);
    const XNKID savedId = g_serverSession.dyn.sessionID;
    std::memcpy(g_serverSession.dyn.sessionID.ab, id.ab, sizeof(id.ab));
    const XNADDR savedPlatform = g_lobbyData.members[3].platformAddress;
    uint8_t buffer[8] = {'v', 0};
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    msg.cursize = 2;
    const connstate_t savedState = CL_GetLocalClientConnectionState(0);
    for (bool known : {true, false}) {
        SCOPED_TRACE(known ? "platform address known" : "no platform address");
        g_lobbyData.members[3].platformAddress = known ? xnaddr : XNADDR{};
        // Empties the server's list as well, so in this loop only the lobby's member table can
        // supply an address.
        cls.xnaddrs[3] = XNADDR{};
        const netadr_t unknown = NbLoopbackPeers::UnknownPeer();
        g_serverSession.users[3].address = unknown;
        // Bit 3 alone, so the mask shows directly whether the slot was dropped: 8 stays 8 after a
        // rebuild and becomes 0 without one.
        g_serverSession.hearMask = 0x8;
        ClearSent();
        NetPrintCapture prints;
        EXPECT_TRUE(CL_SendVoiceToClient(&g_serverSession, 0, NS_CLIENT1, 3, &msg, false));
        EXPECT_TRUE(prints.Saw("Got WSAEHOSTUNREACH while trying to talk to client 3"));
        EXPECT_EQ(prints.Saw("XNetXnAddrToInAddr failed\n"), !known);
        EXPECT_EQ(SentTo(3).size(), known ? 1u : 0u);
        EXPECT_TRUE(SentToHost().empty()) << "a handled packet is not reported";
        EXPECT_EQ(g_serverSession.hearMask, known ? 0x8u : 0u);
        // After a rebuild the session user holds the working address again, so later packets do
        // not repeat the failure. Without one the old address is left in place.
        EXPECT_TRUE(NET_CompareAdr(g_serverSession.users[3].address, known ? real : unknown));
    }
    // In the game the address is the one the server listed for the client; the lobby's is the
    // fallback while the server lists none.
    struct Case {
        connstate_t state;
        bool listed;
        bool rebuilt;
    } cases[] = {{CA_ACTIVE, true, true}, {CA_ACTIVE, false, false}, {CA_PRIMED, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << (c.listed ? ", listed" : ", not listed"));
        // With the lobby's address gone, a rebuild can succeed only from the server's list. That
        // is why the primed state fails even though the client is listed: outside the active state
        // the list is not consulted.
        g_lobbyData.members[3].platformAddress = XNADDR{};
        cls.xnaddrs[3] = c.listed ? xnaddr : XNADDR{};
        CL_SetLocalClientConnectionState(0, c.state);
        g_serverSession.users[3].address = NbLoopbackPeers::UnknownPeer();
        g_serverSession.hearMask = 0x8;
        ClearSent();
        EXPECT_TRUE(CL_SendVoiceToClient(&g_serverSession, 0, NS_CLIENT1, 3, &msg, false));
        EXPECT_EQ(SentTo(3).size(), c.rebuilt ? 1u : 0u);
    }
    CL_SetLocalClientConnectionState(0, savedState);
    cls.xnaddrs[3] = XNADDR{};
    g_lobbyData.members[3].platformAddress = savedPlatform;
    g_serverSession.dyn.sessionID = savedId;
}

// A shoutcaster hears the other shoutcasters whether it listens in to them or not, and of the
// players only those it listens in to.
TEST_F(ClientVoiceTest, AShoutcasterHearsShoutcastersAndThePlayersItListensInTo)
{
    Peers(0, {2}, VOICE_ALL_PEERS_MASK);
    const bool hadRecords = CG_GetLocalClientGlobals(0) != nullptr;
    // Records that already exist are borrowed and put back field by field; only those allocated
    // here are freed at the end.
    if (!hadRecords)
        CG_AllocLocalClientRecords();
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    snapshot_t *const savedNextSnap = cgameGlob->nextSnap;
    const int savedClientNum = cgameGlob->clientNum;
    const int savedTeams[2] = {cgameGlob->clientinfo[0].team, cgameGlob->clientinfo[2].team};
    const auto savedListen = cgameGlob->shoutcasterListenMask;
    // The client needs a current snapshot before it takes its own client and team from the game
    // state, so one of the record's own snapshots stands in.
    cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
    cgameGlob->clientNum = 0;
    // Team 9 makes us a shoutcaster. The cases below give the talker the same team or team 1, a
    // player's.
    cgameGlob->clientinfo[0].team = 9;
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    EngineEnv_SetDvar(xenon_voiceDebug, 1);
    struct Case {
        int talkerTeam;
        bool listening;
        bool played;
    };
    // The listen mask decides only for the talker on team 1: of the four cases, just a player we
    // do not listen in to is kept silent.
    const Case cases[] = {{9, false, true}, {9, true, true}, {1, true, true}, {1, false, false}};
    for (const Case &c : cases) {
        cgameGlob->clientinfo[2].team = c.talkerTeam;
        cgameGlob->shoutcasterListenMask = c.listening ? 1u << 2 : 0u;
        NetPrintCapture prints;
        EXPECT_TRUE(Deliver(g_serverSession.users[2].address, "v", VoiceBody(2, 0, 1, {{1, 2}})));
        // The message appears exactly when the packet is not played, hence the comparison with the
        // negated flag; it needs the debug dvar set above.
        EXPECT_EQ(!c.played, prints.Saw("as a shoutcaster, we're not listening-in to client 2"))
            << "team " << c.talkerTeam << " listening " << c.listening;
    }
    EngineEnv_SetDvar(xenon_voiceDebug, 0);
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    cgameGlob->nextSnap = savedNextSnap;
    cgameGlob->clientNum = savedClientNum;
    cgameGlob->clientinfo[0].team = savedTeams[0];
    cgameGlob->clientinfo[2].team = savedTeams[1];
    cgameGlob->shoutcasterListenMask = savedListen;
    if (!hadRecords)
        CG_FreeLocalClientRecords();
}
