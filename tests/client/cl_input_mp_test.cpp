// The user-command packet as it leaves the net channel: duplicated commands, the 32-command
// limit, the move opcode, a packet with nothing new, the vehicle block, the uncompressed
// header, the send rate and the overflow of long reliable commands.
#include "client/cl_input_mp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cgame/cg_local.h"
#include "client/cl_connection.h"
#include "client/cl_input.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "qcommon/huffman.h"
#include "qcommon/msg.h"
#include "qcommon/msg_usercmd.h"
#include "qcommon/net_chan.h"
#include "server/sv_client_msg.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "universal/com_filters.h"

namespace {

// The netchan header of a client packet: the sequence and the qport.
constexpr size_t NETCHAN_CLIENT_HEADER = 6;

// Commands are put in the client's ring, sent by `CL_WritePacket` over a loopback channel and
// decoded again by the test's own reader, which fills this record. The decoder follows the layout
// of the packet: plain header, compressed body, reliable commands, an optional move with its
// vehicle block, and the end opcode. It rebuilds the command key from the live connection, so a
// test sets sequences and server commands before it sends and leaves them alone until the packet
// is decoded. Opcodes stay at -1 when they were not read.
struct DecodedPacket {
    int serverId = -1;
    int messageAcknowledge = 0;
    int commandAcknowledge = 0;
    std::vector<std::string> reliable;
    int moveOp = -1;
    std::vector<user_cmd_t> cmds;
    int originTime = 0;
    bool vehicle = false;
    bool vehicleDetail = false;
    // The first of the nine detail floats, enough to show that the block starts where the decoder
    // expects it.
    float vehicleDetailFirst = 0.0f;
    int endOp = -1;
    // Stays false when decoding gives up early, and turns true only if the body was read without
    // running past its end.
    bool legible = false;
};

// Each test starts with local client 0 active on a fresh channel, with known sequences, no vehicle
// and one duplicate per packet.
class PacketWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitMessages();
        EngineEnv_InitNetProto();
        IN_InitInput();
        m_harness.AllocateLocalClients();
        // The local clients must be allocated before this, since it fills in the connection of
        // client 0.
        Connect();
        ClientConnection *clc = Clc();
        clc->checksumFeed = 0x1234;
        clc->serverMessageSequence = 40;
        clc->serverCommandSequence = 3;
        // The text of the newest server command goes into the key of the user commands. Its slot
        // is the sequence masked with 127, here 3.
        std::strcpy(clc->serverCommands[3], "cs 12 \"x\"");
        Cl()->serverId = 0x5A;
        // Entity 1023 stands for no vehicle, so the vehicle block shrinks to one bit.
        Cl()->cgamePredictedVehicle.entity = 1023;
        // Taking the datagrams empties the loopback, so a later count covers only what the test
        // itself sends.
        ClientHarness_LoopDatagrams(NS_SERVER);
        EngineEnv_SetInt("cl_packetdup", 1);
    }
    void TearDown() override
    {
        // Tests change these settings, and dvars outlive the fixture.
        EngineEnv_SetInt("cl_packetdup", 1);
        EngineEnv_SetBool("cl_nodelta", false);
        ClientHarness_LoopDatagrams(NS_SERVER);
    }

    static ClientActive *Cl() { return CL_GetLocalClientGlobals(0); }
    static ClientConnection *Clc() { return CL_GetLocalClientConnection(0); }

    // In the game with a channel to the server's loopback end.
    void Connect()
    {
        // Also called in the middle of the disconnect test, to bring the client back after it was
        // dropped.
        m_harness.ActivateLocalClient(0, CA_ACTIVE);
        ClientConnection *clc = Clc();
        Netchan_Setup(NS_CLIENT1, &clc->netchan, ClientHarness_LoopServerAddress(), 77, clc->netchanUnsentBuffer,
                      sizeof(clc->netchanUnsentBuffer), clc->netchanFragmentBuffer,
                      sizeof(clc->netchanFragmentBuffer));
        // The connection holds this address apart from the one in its channel; the rate test
        // changes only this one.
        clc->serverAddress = ClientHarness_LoopServerAddress();
    }

    // A new command at the time.
    static void AddCommand(int serverTime, uint32_t buttons0 = 0)
    {
        // The number goes up first, so `cmdNumber` is always that of the newest command, and
        // masking it gives the slot in the ring.
        ++Cl()->cmdNumber;
        user_cmd_t &cmd = Cl()->cmds[Cl()->cmdNumber & (CLIENT_CMD_BACKUP - 1)];
        cmd = {};
        cmd.serverTime = serverTime;
        cmd.buttons[0] = buttons0;
        // The same movement in every command, so that between neighbours only the time and perhaps
        // the buttons differ.
        cmd.forwardmove = 100;
    }

    // The one datagram the writer sent, read the way the server lays it out.
    static DecodedPacket SendAndDecode(std::vector<uint8_t> *raw = nullptr)
    {
        CL_WritePacket(0);
        DecodedPacket packet;
        std::vector<std::vector<uint8_t>> sent = ClientHarness_LoopDatagrams(NS_SERVER);
        EXPECT_EQ(1u, sent.size());
        // A fatal assertion cannot be used in a function that returns a value, so a bad count or a
        // short datagram returns the defaults, with `legible` false.
        if (sent.size() != 1 || sent[0].size() < NETCHAN_CLIENT_HEADER + CL_PACKET_HEADER_BYTES)
            return packet;
        std::vector<uint8_t> &datagram = sent[0];
        // The copy is the datagram as sent, channel header included and body still compressed, for
        // tests that compare sizes or bytes.
        if (raw)
            *raw = datagram;
        msg_t header;
        // These nine bytes, one for the server id and four for each acknowledgement, are read
        // directly; only what follows them is decompressed.
        MSG_InitReadOnly(&header, datagram.data() + NETCHAN_CLIENT_HEADER, CL_PACKET_HEADER_BYTES);
        MSG_BeginReading(&header);
        packet.serverId = MSG_ReadByte(&header);
        packet.messageAcknowledge = MSG_ReadLong(&header);
        packet.commandAcknowledge = MSG_ReadLong(&header);
        static uint8_t body[0x4000];
        const size_t at = NETCHAN_CLIENT_HEADER + CL_PACKET_HEADER_BYTES;
        const int size = MSG_DecompressBody(datagram.data() + at, static_cast<int>(datagram.size() - at), body,
                                            sizeof(body));
        msg_t msg;
        MSG_InitReadOnly(&msg, body, size);
        MSG_BeginReading(&msg);
        int op = MSG_ReadBits(&msg, CLC_OP_BITS);
        // The overflow check ends the loop on a damaged body, where the opcode alone might never
        // change.
        while (op == CLC_CLIENTCOMMAND && !msg.overflowed) {
            // Skips the 32 bits ahead of each text; the tests compare only the texts.
            MSG_ReadBits(&msg, 32);
            char text[1024];
            MSG_ReadString(&msg, text, sizeof(text));
            packet.reliable.emplace_back(text);
            op = MSG_ReadBits(&msg, CLC_OP_BITS);
        }
        if (op == CLC_MOVE || op == CLC_MOVE_NODELTA) {
            packet.moveOp = op;
            const int count = MSG_ReadByte(&msg);
            const ClientConnection *clc = Clc();
            // Must match the writer's key bit for bit, or the commands decode to garbage. With the
            // values of SetUp the first two terms give 40 ^ 0x1234 = 0x121C, which is then mixed
            // with the hash of the command text.
            const int key = clc->serverMessageSequence ^ clc->checksumFeed ^
                            Com_HashKey(clc->serverCommands[clc->serverCommandSequence & 127], 32);
            user_cmd_t from{};
            // The first command is a delta against one made from the snapshot's player state, and
            // each later one against the command before it. They can therefore be decoded only in
            // order.
            MSG_PlayerStateToUsercmd(&Cl()->snap.ps, &from);
            for (int i = 0; i < count; ++i) {
                user_cmd_t to;
                MSG_ReadDeltaUsercmdKey(&msg, key, &from, &to);
                packet.cmds.push_back(to);
                from = to;
            }
            // Three values ahead of the origin's time are skipped, but they must be read to keep
            // the position in the stream.
            for (int i = 0; i < 3; ++i)
                MSG_ReadLong(&msg);
            packet.originTime = MSG_ReadLong(&msg);
            packet.vehicle = MSG_ReadBit(&msg) != 0;
            if (packet.vehicle) {
                for (int i = 0; i < 3; ++i)
                    MSG_ReadLong(&msg);
                packet.vehicleDetail = MSG_ReadBit(&msg) != 0;
                // Without the detail bit the condition fails at once and no float is read.
                for (int i = 0; packet.vehicleDetail && i < 9; ++i) {
                    const float value = MSG_ReadFloat(&msg);
                    if (i == 0)
                        packet.vehicleDetailFirst = value;
                }
            }
            op = MSG_ReadBits(&msg, CLC_OP_BITS);
        }
        // With no move in the packet this is the opcode that ended the reliable commands,
        // otherwise the one after the vehicle block.
        packet.endOp = op;
        packet.legible = !msg.overflowed;
        return packet;
    }

    // Outlives TearDown, which still takes datagrams from the loopback.
    ClientHarness m_harness;
};

TEST_F(PacketWriterTest, WithOneDuplicateEveryPacketCarriesTheCurrentAndThePreviousCommand)
{
    for (int frame = 1; frame <= 4; ++frame) {
        // Attack is down on odd frames only, so neighbouring commands differ in more than their
        // time. Frame 3 carries 1100 without the button, then 1150 with it.
        AddCommand(1000 + 50 * frame, frame % 2 ? static_cast<uint32_t>(BUTTON_ATTACK) : 0u);
        const DecodedPacket packet = SendAndDecode();
        ASSERT_TRUE(packet.legible);
        EXPECT_EQ(CLC_EOF, packet.endOp);
        // The first packet has nothing before it.
        ASSERT_EQ(frame == 1 ? 1u : 2u, packet.cmds.size()) << frame;
        EXPECT_EQ(1000 + 50 * frame, packet.cmds.back().serverTime);
        EXPECT_EQ(frame % 2 ? static_cast<uint32_t>(BUTTON_ATTACK) : 0u, packet.cmds.back().buttons[0]);
        EXPECT_EQ(100, packet.cmds.back().forwardmove);
        if (frame > 1) {
            EXPECT_EQ(1000 + 50 * (frame - 1), packet.cmds.front().serverTime);
        }
    }
    // The packet record keeps the last command's time, for the ping.
    const outPacket_t &record = Cl()->outPackets[(Clc()->netchan.outgoingSequence - 1) & Cl()->snapshotMask];
    // Sending has already advanced the sequence, so the last packet's record is one behind it. The
    // fourth command has the time 1000 + 50 * 4.
    EXPECT_EQ(1200, record.p_serverTime);
    EXPECT_EQ(4, record.p_cmdNumber);
}

// Under a guided missile's camera a command that changes nothing of the movement travels in its
// one-bit form; the client game's player state says so only while the client game runs.
TEST_F(PacketWriterTest, AnUnchangedCommandTakesItsShortFormUnderAMissileCameraWhileTheClientGameRuns)
{
    auto cgame = std::make_unique<CgameGlobals>();
    CgameGlobals *savedCgame = cgArray;
    // The writer looks at the client game's state through this global, so it points to a local
    // object here and must be put back before that object is destroyed.
    cgArray = cgame.get();
    const bool wasRunning = CL_LocalClient_IsCGameInitialized(0);
    // Without duplicates a packet holds just the eight commands of its own case, so the three
    // sizes can be compared.
    EngineEnv_SetInt("cl_packetdup", 0);
    const struct {
        const char *name;
        bool running;
        bool camera;
    } cases[] = {{"no camera", true, false}, {"camera", true, true}, {"camera, client game stopped", false, true}};
    size_t sizes[3] = {};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        cgame->predictedPlayerState.eFlags2 = cases[i].camera ? EF2_GUIDED_MISSILE_CAMERA : 0;
        if (cases[i].running)
            CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
        else
            CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
        for (int j = 0; j < 8; ++j)
            AddCommand(1000 * (i + 1) + 50 * j);
        std::vector<uint8_t> raw;
        const DecodedPacket packet = SendAndDecode(&raw);
        ASSERT_TRUE(packet.legible);
        ASSERT_EQ(8u, packet.cmds.size());
        EXPECT_EQ(100, packet.cmds.back().forwardmove);
        // Whole datagrams are measured; eight commands let the bits saved by each short form add
        // up to bytes.
        sizes[i] = raw.size();
    }
    EXPECT_LT(sizes[1], sizes[0]) << "the short form under the camera";
    EXPECT_EQ(sizes[0], sizes[2]) << "a stopped client game's stale camera flag";
    if (wasRunning)
        CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    else
        CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    cgArray = savedCgame;
}

TEST_F(PacketWriterTest, MoreThanThirtyTwoPendingSendTheLastThirtyTwo)
{
    for (int i = 1; i <= 40; ++i)
        AddCommand(i * 10);
    // The capture has to exist before the send, since the warning is printed while the packet is
    // written.
    EnginePrintCapture prints;
    const DecodedPacket packet = SendAndDecode();
    EXPECT_TRUE(prints.Saw("MAX_PACKET_USERCMDS\n"));
    ASSERT_EQ(32u, packet.cmds.size());
    // Of the commands 1 to 40 the oldest eight are dropped: the packet runs from number 9, at time
    // 90, to number 40, at time 400.
    EXPECT_EQ(90, packet.cmds.front().serverTime);
    EXPECT_EQ(400, packet.cmds.back().serverTime);
}

// A delta move needs all three: `cl_nodelta` off, a valid snapshot, and a snapshot number equal to
// the newest server message, 40 from SetUp. The last three cases each break one of them, 39 being
// a single message behind.
TEST_F(PacketWriterTest, TheMoveOpcodeDeltasOnlyAgainstTheNewestValidSnapshot)
{
    const struct {
        bool nodelta;
        bool valid;
        int snapMessage;
        int op;
    } cases[] = {
        {false, true, 40, CLC_MOVE},
        {true, true, 40, CLC_MOVE_NODELTA},
        {false, true, 39, CLC_MOVE_NODELTA},
        {false, false, 40, CLC_MOVE_NODELTA},
    };
    int time = 100;
    for (const auto &c : cases) {
        EngineEnv_SetBool("cl_nodelta", c.nodelta);
        Cl()->snap.valid = c.valid;
        Cl()->snap.messageNum = c.snapMessage;
        // Each case needs a command of its own; with nothing new to send the packet could have no
        // move opcode to compare.
        AddCommand(time += 50);
        EXPECT_EQ(c.op, SendAndDecode().moveOp) << c.nodelta << c.valid << c.snapMessage;
    }
}

TEST_F(PacketWriterTest, NoNewCommandSendsAcknowledgementsReliableCommandsAndTheEndOnly)
{
    AddCommand(500);
    // With one duplicate the command travels twice, first as new and then as the repeat in the
    // second packet. Only the third packet has no command left.
    SendAndDecode();
    SendAndDecode();
    CL_QueueReliableCommand(0, "say hello");
    const DecodedPacket packet = SendAndDecode();
    EXPECT_TRUE(packet.legible);
    EXPECT_EQ(0x5A, packet.serverId);
    EXPECT_EQ(40, packet.messageAcknowledge);
    EXPECT_EQ(3, packet.commandAcknowledge);
    ASSERT_EQ(1u, packet.reliable.size());
    EXPECT_EQ("say hello", packet.reliable[0]);
    // The default is untouched, so the opcode after the reliable command was already the end.
    EXPECT_EQ(-1, packet.moveOp);
    EXPECT_EQ(CLC_EOF, packet.endOp);
}

TEST_F(PacketWriterTest, TheVehicleBlockIsOneBitWithoutAVehicle)
{
    const struct {
        int entity;
        bool full;
        bool vehicle;
        bool detail;
    } cases[] = {{1023, true, false, false}, {12, false, true, false}, {12, true, true, true}};
    int time = 100;
    for (const auto &c : cases) {
        Cl()->cgamePredictedVehicle.entity = c.entity;
        Cl()->cgamePredictedVehicle.angles[0] = 33.0f;
        Cl()->cgamePredictedVehicleFull = c.full;
        // Set before the time moves on, so the origin is 50 behind the command: 100 against 150 in
        // the first case.
        Cl()->cgameOriginServerTime = time;
        AddCommand(time += 50);
        const DecodedPacket packet = SendAndDecode();
        EXPECT_TRUE(packet.legible) << c.entity;
        EXPECT_EQ(CLC_EOF, packet.endOp) << c.entity;
        EXPECT_EQ(c.vehicle, packet.vehicle) << c.entity;
        EXPECT_EQ(c.detail, packet.vehicleDetail) << c.entity;
        EXPECT_EQ(time - 50, packet.originTime);
        if (c.detail) {
            // The first detail float is the vehicle's first angle, set to 33 above.
            EXPECT_EQ(33.0f, packet.vehicleDetailFirst);
        }
    }
}

TEST_F(PacketWriterTest, TheFirstNineBytesStayUncompressed)
{
    // Every byte of the two sequences is different, so a swapped byte order or a swapped field
    // would show.
    Clc()->serverMessageSequence = 0x01020304;
    Clc()->serverCommandSequence = 0x0A0B0C0D;
    AddCommand(100);
    std::vector<uint8_t> raw;
    SendAndDecode(&raw);
    // The server id, then both sequences with the low byte first: 0x01020304 travels as 4, 3, 2,
    // 1.
    const uint8_t header[CL_PACKET_HEADER_BYTES] = {0x5A, 4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A};
    // Stops here on a short datagram, before the comparison could read past its end.
    ASSERT_GE(raw.size(), NETCHAN_CLIENT_HEADER + sizeof(header));
    EXPECT_EQ(0, std::memcmp(raw.data() + NETCHAN_CLIENT_HEADER, header, sizeof(header)));
}

TEST_F(PacketWriterTest, LongReliableCommandsRaiseTheOverflowErrorAndNothingIsSent)
{
    const std::string text(900, 'a');
    for (int i = 0; i < 3; ++i)
        CL_QueueReliableCommand(0, text.c_str());
    AddCommand(100);
    // Kept to show that the error comes before the channel takes the message: neither the sequence
    // nor the loopback may change.
    const int sequence = Clc()->netchan.outgoingSequence;
    EXPECT_TRUE(EngineEnv_Raises([] { CL_WritePacket(0); }));
    EXPECT_NE(nullptr, std::strstr(com_errorMessage, "Overflow compressed msg buf in CL_WritePacket()"));
    EXPECT_EQ(sequence, Clc()->netchan.outgoingSequence);
    EXPECT_TRUE(ClientHarness_LoopDatagrams(NS_SERVER).empty());
    // Two of them fit (the channel sends the message in fragments).
    Clc()->reliableAcknowledge = 1;
    // Acknowledging command 1 leaves numbers 2 and 3 pending, 1800 characters of text.
    EXPECT_FALSE(EngineEnv_Raises([] { CL_WritePacket(0); }));
    EXPECT_FALSE(ClientHarness_LoopDatagrams(NS_SERVER).empty());
    // The message uses one sequence number, however many fragments carry it.
    EXPECT_EQ(sequence + 1, Clc()->netchan.outgoingSequence);
}

TEST_F(PacketWriterTest, ADisconnectSendsThreePacketsWithTheCommandAndNeverRaises)
{
    // The lobby's game on a dedicated host: its host is told.
    g_lobbyData.connectingToDedicated = true;
    CL_LocalClient_SetFlags(0, LCF_RUNNING);
    AddCommand(100);
    CL_Disconnect(0, false);
    const std::vector<std::vector<uint8_t>> sent = ClientHarness_LoopDatagrams(NS_SERVER);
    EXPECT_EQ(3u, sent.size());
    EXPECT_EQ(CA_DISCONNECTED, CL_GetLocalClientConnectionState(0));

    // Commands too long for a packet: the server learns of it from the time-out.
    Connect();
    // The flag is set again for the second connection, as it was before the first disconnect.
    CL_LocalClient_SetFlags(0, LCF_RUNNING);
    const std::string text(900, 'b');
    for (int i = 0; i < 3; ++i)
        CL_QueueReliableCommand(0, text.c_str());
    // The same load makes a direct `CL_WritePacket` raise; a disconnect has to finish all the
    // same, with nothing sent.
    EXPECT_FALSE(EngineEnv_Raises([] { CL_Disconnect(0, false); }));
    EXPECT_TRUE(ClientHarness_LoopDatagrams(NS_SERVER).empty());
    EXPECT_EQ(CA_DISCONNECTED, CL_GetLocalClientConnectionState(0));
    // A global that TearDown does not reset. The checks above are all non-fatal, so this line is
    // reached even when one fails.
    g_lobbyData.connectingToDedicated = false;
}

// The interval is 1000 / 30 = 33 ms in whole numbers. After a packet at 9970, time 10000 is 30 ms
// later and too early, while 10003 is exactly 33 ms later and enough.
TEST_F(PacketWriterTest, PacketsLeaveAtTheRateOfMaxPacketsUnlessTheServerIsLocal)
{
    EngineEnv_SetInt("cl_maxpackets", 30); // one each 33 ms
    cls.realtime = 10000;
    Clc()->serverAddress.type = NA_IP;
    // Stamps the record of the last packet sent, the one the rate is measured from.
    Cl()->outPackets[(Clc()->netchan.outgoingSequence - 1) & Cl()->snapshotMask].p_realtime = 9970;
    EXPECT_FALSE(CL_ReadyToSendPacket(0));
    cls.realtime = 10003;
    EXPECT_TRUE(CL_ReadyToSendPacket(0));
    Clc()->serverAddress = ClientHarness_LoopServerAddress();
    // Only 1 ms after the last packet, yet the loopback server is exempt from the rate.
    cls.realtime = 9971;
    EXPECT_TRUE(CL_ReadyToSendPacket(0));
    // Migration state 2 holds packets back even where the rate does not apply.
    CL_SetLocalClientMigrationState(0, 2);
    EXPECT_FALSE(CL_ReadyToSendPacket(0));
    CL_SetLocalClientMigrationState(0, 0);
    // The clock is shared by the whole process, so it goes back to zero for the tests that follow.
    cls.realtime = 0;
}

} // namespace
