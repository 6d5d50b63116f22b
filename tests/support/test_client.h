#pragma once
// A game client written in test code from the protocol alone: the datagram framing of the PC
// road and of the console road behind the shim relay, connectionless texts, the challenge and connect handshake, the stats upload, the client
// end of the net channel with fragment reassembly and acknowledgements, reliable client commands
// and the game state. Its datagrams take a road (a loopback socket of its own) to the server:
// the shim's road to a server process on the console platform, or the PC road through the peer
// stack's router (test_client_peer.h) of an in-process server. Message bodies are read and written with
// the protocol's own bit-message coder; nothing of the server is called.
#include <cstdint>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <map>

#include "game/actor_state.h"
#include <vector>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_user_cmd.h"

struct GlassesClient;
struct msg_t;

namespace testclient {

using Bytes = std::vector<uint8_t>;

enum : int {
    GAME_PROTOCOL = 2078,
    CONFIG_STRING_COUNT = 2806,
    NET_ID_CLIENT = 0,
    NET_ID_SERVER = 4,
};

// The framing of one game datagram on the PC road (inside the router's association): the 16-bit
// marker 1111, the byte of target and source network ids, the payload and its 16-bit checksum.
Bytes FrameDatagram(const Bytes &payload, int targetNetId = NET_ID_SERVER, int sourceNetId = NET_ID_CLIENT);
// The payload of a framed datagram; false when the framing or the checksum is wrong.
bool UnframeDatagram(const Bytes &datagram, Bytes *payload);
// The shim's framing toward the server: the peer's address and port, the length of what follows,
// the 16-bit handle field and the byte of network ids, then the payload (no checksum).
Bytes FrameShimDatagram(const std::array<uint8_t, 4> &peerIp, uint16_t peerPort, const Bytes &payload);
// The payload of a datagram the server sent to the shim for a peer; false when it is no such datagram.
bool UnframeShimDatagram(const Bytes &datagram, Bytes *payload);
uint16_t PayloadChecksum(const uint8_t *data, int length);
// -1 then the text (no terminator), or -1, a word, a zero byte and binary data.
Bytes OutOfBandText(const std::string &text);
Bytes OutOfBandData(const std::string &word, const Bytes &data);

// A UDP socket bound to 127.0.0.1 on a port of the system's choosing.
class LoopbackSocket {
public:
    // Bound to 127.0.0.lastAddressByte: a test may speak from several addresses.
    explicit LoopbackSocket(uint8_t lastAddressByte = 1);
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket &) = delete;
    LoopbackSocket &operator=(const LoopbackSocket &) = delete;
    bool Valid() const { return m_fd >= 0; }
    uint16_t Port() const { return m_port; }
    bool SendTo(uint16_t port, const Bytes &datagram);
    // The next datagram within the time (socket readiness, no sleeping); false when none came.
    bool Receive(Bytes *datagram, int timeoutMs);

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// The way a client's datagrams go to the server and back.
class Road {
public:
    virtual ~Road() = default;
    // Frames and sends one payload.
    virtual bool Send(const Bytes &payload) = 0;
    // The payload of the next datagram from the server within the time; false when none came.
    virtual bool Receive(Bytes *payload, int timeoutMs) = 0;
    // Whether sequenced packets and stats chunks carry the qport (the PC road's do).
    virtual bool CarriesQport() const = 0;
};

// The console road: the test is the shim relay in front of the server's socket on serverPort and
// speaks for one peer (peerIp:peerPort, the address the server knows the client by).
class ShimRoad : public Road {
public:
    ShimRoad(uint16_t serverPort, const std::array<uint8_t, 4> &peerIp, uint16_t peerPort);
    uint16_t ShimPort() const { return m_socket.Port(); }
    // A datagram of any shape to the server's socket.
    bool SendRaw(const Bytes &datagram) { return m_socket.SendTo(m_serverPort, datagram); }
    bool Send(const Bytes &payload) override;
    bool Receive(Bytes *payload, int timeoutMs) override;
    bool CarriesQport() const override { return false; }
    // From now on the road speaks for another peer.
    void SetPeer(const std::array<uint8_t, 4> &peerIp, uint16_t peerPort)
    {
        m_peerIp = peerIp;
        m_peerPort = peerPort;
    }

private:
    LoopbackSocket m_socket;
    uint16_t m_serverPort;
    std::array<uint8_t, 4> m_peerIp;
    uint16_t m_peerPort;
};

// The game state as the client reads it.
struct GameState {
    int lastClientCommand = 0;
    std::vector<std::pair<int, std::string>> serverCommands;
    int reliableSequence = 0;
    std::string mapName;
    std::string gameType;
    uint32_t scriptChecksums[3] = {};
    uint32_t assetChecksum = 0;
    uint32_t clientFieldWords[2] = {};
    int constantConfigStringsChecksum = 0;
    std::vector<std::string> configStrings;
    uint32_t matchFlags = 0;
    int clientNum = -1;
    int checksumFeed = 0;
    int gametypeSettingsSize = 0;
    bool glassRead = false; // a glass block after svc_glassstate was read into the client's panes
    bool complete = false; // every block was read and the end marker was found
};

// One snapshot as the client decodes it, against the base it names.
struct Snapshot {
    int lastClientCommand = 0;
    std::vector<std::pair<int, std::string>> serverCommands;
    bool hasSnapshot = false; // the message carried a snapshot block
    int serverTime = 0;
    int physicsTime = 0;
    int deltaNum = 0;
    int flags = 0;
    std::vector<int> entities; // entity numbers, ascending
    std::vector<int> clients;  // client numbers, ascending
    std::vector<int> actors;
    int playerClientNum = -1;
    int playerCommandTime = 0;
    float playerOrigin[3] = {};
    std::map<int, entity_state_t> entityStates; // the decoded states of `entities`
    std::map<int, actorState_t> actorStates;    // the decoded states of `actors`
    player_state_t playerState = {};              // the whole decoded player state
    // The glass block (read only with the client's panes set): whether it named changes, and as
    // the full list.
    bool glassChanged = false;
    bool glassFull = false;
    bool complete = false; // every block was read and svc_EOF was found
};

// The checksum of the net-field tables a connect carries.
uint32_t NetFieldChecksum();

// The rows of the constant config-string table the client holds; "" for a row it does not know.
using ConstantConfigStrings = std::function<std::string(int row)>;

// Decodes the config-string block of a game state (from a bit message at the block).
bool ReadConfigStrings(msg_t *msg, const ConstantConfigStrings &table, std::vector<std::string> *out);

class TestClient {
public:
    explicit TestClient(std::unique_ptr<Road> road, int qport = 0x2345);

    Road &GetRoad() { return *m_road; }
    int Qport() const { return m_qport; }

    // Connectionless packets.
    bool SendPayload(const Bytes &payload);
    bool SendText(const std::string &text) { return SendPayload(OutOfBandText(text)); }
    // The text of the next connectionless reply within the time (sequenced packets are kept for
    // the channel).
    std::optional<std::string> ReceiveText(int timeoutMs);
    // Waits for a reply that begins with the prefix; other replies are skipped.
    std::optional<std::string> ReceiveTextStartingWith(const std::string &prefix, int timeoutMs);

    // The handshake.
    std::optional<int> GetChallenge(int timeoutMs);
    std::string ConnectUserinfo(int challenge, const std::string &name = "tester") const;
    // "connectResponse" or the error reply.
    std::string Connect(const std::string &userinfo, int timeoutMs);
    // Sends a zero stats blob in its compressed chunks; true once "statresponse 0" came.
    bool UploadStats(int timeoutMs);
    // The whole join: challenge, connect, the stats upload, the first message and the game state;
    // false at the first step that failed.
    bool JoinGame(GameState *state, int timeoutMs);

    // The sequenced channel.
    // One message: the server id byte, the acknowledgements, the reliable commands (each sent
    // once) and an end or a move op.
    bool SendMessage(const std::vector<std::string> &commands = {}, bool move = false);
    // Reassembles the next complete server message (acknowledging fragments when asked); the
    // message body after its 4-byte command acknowledgement is decompressed.
    bool ReceiveMessage(Bytes *message, int timeoutMs);
    bool ReceiveGameState(GameState *state, int timeoutMs, const ConstantConfigStrings &table = nullptr);
    // The client command "disconnect".
    bool Disconnect();
    // One move packet: the commands keyed for the server, each against the one before (the first
    // against an empty command), and an empty prediction block. delta asks for delta snapshots;
    // forwardmove is each command's forward key (127 full forward).
    bool SendMoves(const std::vector<int> &serverTimes, bool delta = true, int count = -1, int forwardmove = 0);
    // The same with whole commands (keys, moves and view angles of each).
    bool SendCommands(const std::vector<user_cmd_t> &cmds, bool delta = true, int count = -1);
    // Decodes the next message with a snapshot against its base (kept from earlier snapshots);
    // false when none came or it cannot be decoded.
    bool ReceiveSnapshot(Snapshot *snapshot, int timeoutMs);
    // Decodes one message; false when it is not readable or names a base this client lacks.
    bool DecodeSnapshot(const Bytes &message, int sequence, Snapshot *snapshot);
    // Why the last decode failed ("" after a success).
    const std::string &DecodeError() const { return m_decodeError; }

    // Runs before every wait for a reply: a test that drives the server's frames itself hands them
    // over here.
    void SetBeforeReceive(std::function<void()> step) { m_beforeReceive = std::move(step); }
    void SetReliableAcknowledge(int acknowledge) { m_reliableAcknowledge = acknowledge; }

    int ServerId() const { return m_serverId; }
    void SetServerId(int serverId) { m_serverId = serverId; }
    int IncomingSequence() const { return m_incomingSequence; }
    // The panes of a map with glass: the game state and every snapshot then carry a glass block,
    // read into them. None (the default) for a map without glass.
    void SetGlasses(GlassesClient *glasses) { m_glasses = glasses; }

private:
    bool ReceivePayload(Bytes *payload, int timeoutMs);
    // The sequence, qport, server id and acknowledgements that begin a sequenced packet.
    Bytes SequencedHeader();
    bool HandleFragment(const uint8_t *data, int size, uint32_t header, Bytes *message);
    void PutQport(Bytes &out) const;

    std::unique_ptr<Road> m_road;
    int m_qport;
    std::vector<Bytes> m_pendingSequenced;
    int m_outgoingSequence = 1;
    int m_incomingSequence = 0;
    int m_serverId = 0;
    int m_reliableAcknowledge = 0;
    int m_commandSequence = 0;
    int m_checksumFeed = 0;
    std::string m_decodeError;
    GlassesClient *m_glasses = nullptr;
    std::string m_serverCommandTexts[128];
    // The last snapshots decoded, by incoming sequence modulo 16, for later deltas.
    struct DecodedFrame;
    std::vector<std::shared_ptr<DecodedFrame>> m_frames = std::vector<std::shared_ptr<DecodedFrame>>(16);
    // The newest player state received: the first command of a packet is coded against the
    // command it makes, as the server decodes it.
    std::shared_ptr<DecodedFrame> m_newest;
    int m_fragmentSequence = -1;
    int m_fragmentLastIndex = -1;
    uint32_t m_fragmentBits[4] = {};
    Bytes m_fragments;
    std::function<void()> m_beforeReceive;
};

// While it lives, this process codes its messages as the console platform's client does (that
// platform's byte order and net-field checksum), as a client behind the relay must; the PC
// coding comes back at its end.
class ConsoleClientCoding {
public:
    ConsoleClientCoding();
    ~ConsoleClientCoding();
    ConsoleClientCoding(const ConsoleClientCoding &) = delete;
    ConsoleClientCoding &operator=(const ConsoleClientCoding &) = delete;

private:
    int m_platform;
};

} // namespace testclient
