/*
 * Plays a game client over UDP for tests. It frames payloads for the road in use, connects with
 * out-of-band text, uploads stats, then trades sequenced messages and decodes game states and
 * snapshots. Payloads led by four 0xFF bytes are text; the rest are sequenced and are queued when
 * they arrive during a wait for text. What is received feeds what is sent: sequence numbers,
 * acknowledged commands and the checksum feed go into later headers and the key of the move
 * commands. A delta snapshot can be decoded only while the earlier frame it names is still held.
 */
#include "support/test_client.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include <algorithm>
#include <map>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_user_cmd.h"
#include "game/actor_state.h"
#include "game/g_client_state.h"
#include "game/g_match_state.h"
#include "DynEntity/dynent_client.h"
#include "glass/glass_client.h"
#include "qcommon/huffman.h"
#include "qcommon/msg_netfields.h"
#include "qcommon/msg_usercmd.h"
#include "universal/com_filters.h"
#include "qcommon/msg.h"
#include "qcommon/net_fields.h"
#include "support/e2e_wait.h"
#include "support/engine_env.h"
#include "support/stats_upload_writer.h"
#include "universal/com_endian.h"
#include "win32/win_identity.h"

namespace testclient {

namespace {

constexpr uint16_t DATAGRAM_MARKER = 1111;
constexpr size_t SHIM_OUT_HEADER = 10;
// The top three bits of a sequenced header are flags, which leaves 29 bits for the sequence number
// of a fragment.
constexpr uint32_t FRAGMENT_BIT = 0x80000000u;
constexpr uint32_t ACK_REQUEST_BIT = 0x40000000u;
constexpr uint32_t FRAGMENT_ACK_BIT = 0x20000000u;
constexpr uint32_t SEQUENCE_MASK = 0x1FFFFFFFu;
constexpr int FRAGMENT_SIZE = 1232;
constexpr int MAX_FRAGMENTS = 128;
constexpr int MESSAGE_BUFFER = 0x10000;
constexpr int STATS_SIZE = 50176;
constexpr int STATS_CHUNK = 1224;
constexpr int STATS_LAST_CHUNK = 1216;
// 40 chunks of 1,224 bytes and a last one of 1,216 make up the 50,176 bytes of an uncompressed
// blob.
constexpr int STATS_CHUNK_COUNT = 41;
constexpr int CLC_CLIENTCOMMAND = 2;
constexpr int CLC_EOF = 3;
constexpr int CLC_MOVE = 0;
constexpr int SVC_SERVERCOMMAND = 10;
constexpr int SVC_EOF_OP = 14;
constexpr int GAMESTATE_END_MARKER = 3188211;

// Framing fields are little-endian on every road.
void PutRawShort(Bytes &out, int value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

int GetRawShort(const uint8_t *data)
{
    return data[0] | data[1] << 8;
}

// Message fields are in the byte order of the client platform, as the message coder writes them.
void PutShort(Bytes &out, int value)
{
    // The value is reordered first and then written low byte first. If the client order swaps
    // bytes, 0x1234 becomes 0x3412 and goes out as 12 34.
    PutRawShort(out, static_cast<uint16_t>(Endian_ClientShort(static_cast<int16_t>(value))));
}

void PutLong(Bytes &out, uint32_t value)
{
    const uint32_t ordered = static_cast<uint32_t>(Endian_ClientLong(static_cast<int32_t>(value)));
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(ordered >> (8 * i)));
}

uint32_t GetLong(const uint8_t *data)
{
    const uint32_t raw = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                         static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    return static_cast<uint32_t>(Endian_ClientLong(static_cast<int32_t>(raw)));
}

int GetShort(const uint8_t *data)
{
    return static_cast<uint16_t>(Endian_ClientShort(static_cast<int16_t>(GetRawShort(data))));
}

bool IsConnectionless(const Bytes &payload)
{
    // All ones read the same in either byte order, so this test does not depend on the client
    // platform. A payload under four bytes counts as sequenced here, and ReceiveMessage drops it.
    return payload.size() >= 4 && GetLong(payload.data()) == 0xFFFFFFFFu;
}

// A zero stats blob as the client uploads it.
Bytes CompressedZeroStats()
{
    return StatsUpload_Deflate(Bytes(STATS_SIZE, 0));
}

} // namespace

// Adds the data as 16-bit words, high byte first, folds the carries back in and inverts the
// result. An odd last byte is added as a low byte: 01 02 03 gives 0x0102 + 0x03 = 0x0105, so the
// checksum is 0xFEFA. Empty data gives 0xFFFF.
uint16_t PayloadChecksum(const uint8_t *data, int length)
{
    uint32_t sum = 0;
    int i = 0;
    for (; i + 1 < length; i += 2)
        sum += static_cast<uint32_t>(data[i]) << 8 | data[i + 1];
    if (i < length)
        sum += data[i];
    // One fold may not be enough, because adding the carry can carry again: 0x1FFFF becomes
    // 0x10000 and then 1.
    while (sum > 0xFFFF)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

// The target takes the high four bits and the source the low four, so target 2 and source 1 give
// 0x21. Larger ids lose their upper bits.
static uint8_t NetIds(int targetNetId, int sourceNetId)
{
    return static_cast<uint8_t>((targetNetId & 15) << 4 | (sourceNetId & 15));
}

// Adds five bytes around the payload: a two-byte marker, the id byte in front and a two-byte
// checksum behind. The checksum covers the payload alone, not the marker or the ids.
Bytes FrameDatagram(const Bytes &payload, int targetNetId, int sourceNetId)
{
    Bytes out;
    PutRawShort(out, DATAGRAM_MARKER);
    out.push_back(NetIds(targetNetId, sourceNetId));
    out.insert(out.end(), payload.begin(), payload.end());
    PutRawShort(out, PayloadChecksum(payload.data(), static_cast<int>(payload.size())));
    return out;
}

// Reverses FrameDatagram. Five bytes is the shortest valid datagram and yields an empty payload.
// The id byte is not compared with anything, and *payload is left as it was when the marker or
// checksum does not match.
bool UnframeDatagram(const Bytes &datagram, Bytes *payload)
{
    if (datagram.size() < 5 || GetRawShort(&datagram[0]) != DATAGRAM_MARKER)
        return false;
    const int length = static_cast<int>(datagram.size()) - 5;
    const uint8_t *body = datagram.data() + 3;
    if (GetRawShort(body + length) != PayloadChecksum(body, length))
        return false;
    payload->assign(body, body + length);
    return true;
}

// Puts 11 bytes before the payload: peer address, peer port, length, two zero bytes and the id
// byte. No checksum is added on this road.
Bytes FrameShimDatagram(const std::array<uint8_t, 4> &peerIp, uint16_t peerPort, const Bytes &payload)
{
    Bytes out(peerIp.begin(), peerIp.end());
    // The port as it stands in an address: network order.
    out.push_back(static_cast<uint8_t>(peerPort >> 8));
    out.push_back(static_cast<uint8_t>(peerPort));
    // The length counts what follows it: the two zero bytes, the id byte and the payload. A
    // 20-byte payload gives 23 in a datagram of 31 bytes.
    PutRawShort(out, static_cast<int>(payload.size()) + 3);
    PutRawShort(out, 0);
    out.push_back(NetIds(NET_ID_SERVER, NET_ID_CLIENT));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

bool UnframeShimDatagram(const Bytes &datagram, Bytes *payload)
{
    // The same count seen from the receiving side: 31 bytes in all give 31 - 10 + 2 = 23. The size
    // test comes first because the length is read at offset 6. The address, port and id bytes are
    // ignored.
    if (datagram.size() < SHIM_OUT_HEADER + 1 ||
        GetRawShort(&datagram[6]) != static_cast<int>(datagram.size() - SHIM_OUT_HEADER + 2))
        return false;
    payload->assign(datagram.begin() + SHIM_OUT_HEADER + 1, datagram.end());
    return true;
}

Bytes OutOfBandText(const std::string &text)
{
    Bytes out;
    PutLong(out, 0xFFFFFFFFu);
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// The zero byte ends the word for a text reader, so the data behind it may hold bytes of any
// value, including more zeros.
Bytes OutOfBandData(const std::string &word, const Bytes &data)
{
    Bytes out = OutOfBandText(word);
    out.push_back(0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The socket

LoopbackSocket::LoopbackSocket(uint8_t lastAddressByte)
{
    // On any failure the descriptor stays or becomes -1. Sending then fails, and receiving waits
    // out its time, since poll ignores a negative descriptor.
    m_fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (m_fd < 0)
        return;
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    // Only the last byte of 127.0.0.x is chosen by the caller, so sockets in one process can have
    // different source addresses. The port stays zero, which asks the system for a free one.
    addr.sin_addr.s_addr = htonl((INADDR_LOOPBACK & ~0xFFu) | lastAddressByte);
    socklen_t length = sizeof(addr);
    // After the bind, getsockname writes the port the system picked into the same structure, from
    // which m_port is taken.
    if (bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) < 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &length) < 0) {
        close(m_fd);
        m_fd = -1;
        return;
    }
    m_port = ntohs(addr.sin_port);
}

LoopbackSocket::~LoopbackSocket()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool LoopbackSocket::SendTo(uint16_t port, const Bytes &datagram)
{
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    return sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) ==
           static_cast<ssize_t>(datagram.size());
}

bool LoopbackSocket::Receive(Bytes *datagram, int timeoutMs)
{
    pollfd pfd = {m_fd, POLLIN, 0};
    if (poll(&pfd, 1, timeoutMs) != 1)
        return false;
    // A UDP datagram over IPv4 is smaller than this buffer, so none is cut off. The vector is then
    // shrunk to the received length, which may be zero and still counts as success.
    datagram->resize(MESSAGE_BUFFER);
    const ssize_t got = recv(m_fd, datagram->data(), datagram->size(), 0);
    if (got < 0)
        return false;
    datagram->resize(static_cast<size_t>(got));
    return true;
}

// The shim's road

ShimRoad::ShimRoad(uint16_t serverPort, const std::array<uint8_t, 4> &peerIp, uint16_t peerPort)
    : m_serverPort(serverPort), m_peerIp(peerIp), m_peerPort(peerPort)
{
}

bool ShimRoad::Send(const Bytes &payload)
{
    return m_socket.SendTo(m_serverPort, FrameShimDatagram(m_peerIp, m_peerPort, payload));
}

bool ShimRoad::Receive(Bytes *payload, int timeoutMs)
{
    Bytes datagram;
    // Datagrams that fail the length check are dropped and the wait begins again with the full
    // timeout, so the time limit applies to each datagram and not to the whole call.
    while (m_socket.Receive(&datagram, timeoutMs)) {
        if (UnframeShimDatagram(datagram, payload))
            return true;
    }
    return false;
}

// The client

TestClient::TestClient(std::unique_ptr<Road> road, int qport) : m_road(std::move(road)), m_qport(qport)
{
}

// The road decides whether payloads carry the two-byte qport. The header, the stats chunks and the
// fragment acknowledgements all go through here so that they agree.
void TestClient::PutQport(Bytes &out) const
{
    if (m_road->CarriesQport())
        PutShort(out, m_qport);
}

bool TestClient::SendPayload(const Bytes &payload)
{
    return m_road->Send(payload);
}

bool TestClient::ReceivePayload(Bytes *payload, int timeoutMs)
{
    // The hook runs before each wait, so a caller that loops over unwanted payloads triggers it
    // once per payload.
    if (m_beforeReceive)
        m_beforeReceive();
    return m_road->Receive(payload, timeoutMs);
}

// Returns the next text payload without its four marker bytes, cut at the first zero byte.
// Sequenced payloads met on the way are kept in order for ReceiveMessage, because a game message
// may arrive before the text reply.
std::optional<std::string> TestClient::ReceiveText(int timeoutMs)
{
    Bytes payload;
    while (ReceivePayload(&payload, timeoutMs)) {
        if (!IsConnectionless(payload)) {
            m_pendingSequenced.push_back(payload);
            continue;
        }
        std::string text(payload.begin() + 4, payload.end());
        const size_t end = text.find('\0');
        return end == std::string::npos ? text : text.substr(0, end);
    }
    return std::nullopt;
}

// Texts with another beginning are discarded, not queued, so a reply that a later step needs must
// not be skipped over here.
std::optional<std::string> TestClient::ReceiveTextStartingWith(const std::string &prefix, int timeoutMs)
{
    while (std::optional<std::string> text = ReceiveText(timeoutMs)) {
        if (text->compare(0, prefix.size(), prefix) == 0)
            return text;
    }
    return std::nullopt;
}

std::optional<int> TestClient::GetChallenge(int timeoutMs)
{
    if (!SendText("getchallenge"))
        return std::nullopt;
    const std::optional<std::string> reply = ReceiveTextStartingWith("challengeResponse ", timeoutMs);
    if (!reply)
        return std::nullopt;
    // atoi stops at the first character that is not a digit, so anything after the number is
    // ignored.
    return std::atoi(reply->c_str() + std::strlen("challengeResponse "));
}

// A checksum of zero is taken to mean that it has not been computed yet.
uint32_t NetFieldChecksum()
{
    // Both ends compute it from the protocol's net-field tables.
    if (!MSG_GetNetFieldChecksum())
        MSG_InitNetFieldChecksum();
    return MSG_GetNetFieldChecksum();
}

// Builds the backslash-separated key and value pairs. The challenge has to be the one the server
// just gave out, and the qport is the same number that PutQport writes into later packets.
std::string TestClient::ConnectUserinfo(int challenge, const std::string &name) const
{
    return "\\name\\" + name + "\\protocol\\" + std::to_string(GAME_PROTOCOL) + "\\netfieldchk\\" +
           std::to_string(NetFieldChecksum()) + "\\challenge\\" + std::to_string(challenge) + "\\qport\\" +
           std::to_string(m_qport) + "\\rate\\25000\\cg_predictItems\\1";
}

// Returns the server's verdict, either exactly "connectResponse" or a text starting with "error"
// and a newline. Other texts are passed over. An empty string means that the send failed or that
// no verdict came in time.
std::string TestClient::Connect(const std::string &userinfo, int timeoutMs)
{
    if (!SendText("connect \"" + userinfo + "\""))
        return "";
    while (std::optional<std::string> reply = ReceiveText(timeoutMs)) {
        if (*reply == "connectResponse" || reply->compare(0, 6, "error\n") == 0)
            return *reply;
    }
    return "";
}

// The steps depend on each other in this order, and the short-circuit stops at the first that
// fails. Each step gets the full timeout, so the whole join can take several times as long.
bool TestClient::JoinGame(GameState *state, int timeoutMs)
{
    const std::optional<int> challenge = GetChallenge(timeoutMs);
    return challenge && Connect(ConnectUserinfo(*challenge), timeoutMs) == "connectResponse" &&
           UploadStats(timeoutMs) && SendMessage() && ReceiveGameState(state, timeoutMs);
}

// Sends one chunk at a time and waits for its reply before the next. Replies to earlier chunks
// only need the right prefix; the reply to the last must be exactly "statresponse 0".
bool TestClient::UploadStats(int timeoutMs)
{
    const Bytes compressed = CompressedZeroStats();
    // Rounds up: 2,000 bytes need two chunks, the second with 776 bytes of data and 448 zeros. A
    // blob of zeros shrinks to far less than one chunk, so here a single round is enough.
    const int count = static_cast<int>((compressed.size() + STATS_CHUNK - 1) / STATS_CHUNK);
    for (int index = 0; index < count; ++index) {
        Bytes chunk;
        PutQport(chunk);
        chunk.push_back(static_cast<uint8_t>(index));
        chunk.push_back(static_cast<uint8_t>(count));
        const size_t begin = static_cast<size_t>(index) * STATS_CHUNK;
        // Chunks have a fixed size whatever data is left, and the short size belongs to the 41st
        // chunk alone.
        const size_t size = index == STATS_CHUNK_COUNT - 1 ? STATS_LAST_CHUNK : STATS_CHUNK;
        Bytes data(size, 0);
        for (size_t i = 0; i < size && begin + i < compressed.size(); ++i)
            data[i] = compressed[begin + i];
        chunk.insert(chunk.end(), data.begin(), data.end());
        if (!SendPayload(OutOfBandData("stats", chunk)))
            return false;
        const std::optional<std::string> reply = ReceiveTextStartingWith("statresponse ", timeoutMs);
        if (!reply)
            return false;
        if (index == count - 1)
            return *reply == "statresponse 0";
    }
    return false;
}

// Each call uses up an outgoing sequence number, so call it once per packet. The fields are the
// sequence, the qport if the road carries one, the low byte of the server id, the last message
// received and the last server command received.
Bytes TestClient::SequencedHeader()
{
    Bytes packet;
    PutLong(packet, static_cast<uint32_t>(m_outgoingSequence++));
    PutQport(packet);
    packet.push_back(static_cast<uint8_t>(m_serverId));
    PutLong(packet, static_cast<uint32_t>(m_incomingSequence));
    PutLong(packet, static_cast<uint32_t>(m_reliableAcknowledge));
    return packet;
}

bool TestClient::SendMessage(const std::vector<std::string> &commands, bool move)
{
    Bytes packet = SequencedHeader();
    static uint8_t s_body[MESSAGE_BUFFER];
    msg_t body;
    MSG_Init(&body, s_body, sizeof(s_body));
    // Each command takes the next number, which goes on counting across messages, so a repeated
    // text is still a new command.
    for (const std::string &command : commands) {
        MSG_WriteBits(&body, CLC_CLIENTCOMMAND, 3);
        MSG_WriteBits(&body, ++m_commandSequence, 32);
        MSG_WriteString(&body, command.c_str());
    }
    // The move flag writes only the operation code in place of the end code, with no user commands
    // behind it.
    MSG_WriteBits(&body, move ? CLC_MOVE : CLC_EOF, 3);
    packet.push_back(0); // stored, not compressed
    packet.insert(packet.end(), body.data, body.data + body.cursize);
    return SendPayload(packet);
}

// Adds one fragment to the message being assembled and returns true only when the last gap is
// filled. The ten bytes before the data are the header, the index, the last index, the fragment
// size and the length of this piece.
bool TestClient::HandleFragment(const uint8_t *data, int size, uint32_t header, Bytes *message)
{
    if (size < 10)
        return false;
    const int sequence = static_cast<int>(header & SEQUENCE_MASK);
    const int index = data[4];
    const int lastIndex = data[5];
    const int fragmentSize = GetShort(data + 6);
    const int length = GetShort(data + 8);
    // A fragment of a message that was already delivered is refused here, before the
    // acknowledgement below, so it gets no answer.
    if (fragmentSize != FRAGMENT_SIZE || index > lastIndex || lastIndex >= MAX_FRAGMENTS || length > size - 10 ||
        sequence <= m_incomingSequence)
        return false;
    // Only one message is assembled at a time. A fragment with a different sequence number throws
    // away whatever was collected for the previous one.
    if (sequence != m_fragmentSequence) {
        m_fragmentSequence = sequence;
        m_fragmentLastIndex = lastIndex;
        std::memset(m_fragmentBits, 0, sizeof(m_fragmentBits));
        m_fragments.assign(static_cast<size_t>(lastIndex + 1) * FRAGMENT_SIZE, 0);
    }
    // One bit per fragment in 32-bit words: index 37 is bit 5 of word 1. Setting it again for a
    // duplicate changes nothing.
    m_fragmentBits[index >> 5] |= 1u << (index & 31);
    std::memcpy(m_fragments.data() + index * FRAGMENT_SIZE, data + 10, length);
    // The buffer was sized for full fragments, and only the last piece tells the true length. With
    // three fragments and a last piece of 100 bytes, 3,696 shrinks to 2,564. Fragments may come in
    // any order, since only the tail is cut.
    if (index == lastIndex)
        m_fragments.resize(static_cast<size_t>(index) * FRAGMENT_SIZE + length);
    // This comes after the bit is set, so the acknowledgement's bit words already include this
    // fragment.
    if (header & ACK_REQUEST_BIT) {
        Bytes ack;
        PutLong(ack, static_cast<uint32_t>(sequence) | FRAGMENT_BIT | FRAGMENT_ACK_BIT);
        PutQport(ack);
        ack.push_back(static_cast<uint8_t>(index));
        ack.push_back(static_cast<uint8_t>(lastIndex));
        PutShort(ack, FRAGMENT_SIZE);
        PutShort(ack, length);
        for (uint32_t word : m_fragmentBits)
            PutLong(ack, word);
        SendPayload(ack);
    }
    for (int i = 0; i <= m_fragmentLastIndex; ++i) {
        if (!(m_fragmentBits[i >> 5] & (1u << (i & 31))))
            return false;
    }
    // The sequence moves forward only now. Doing it at the first fragment would make the check
    // above refuse the others.
    m_incomingSequence = sequence;
    *message = m_fragments;
    return true;
}

// Returns the next new sequenced message, with payloads queued by ReceiveText taken before any
// from the road. The result is the four leading bytes as they came, followed by the decompressed
// body. The timeout applies to each payload waited for.
bool TestClient::ReceiveMessage(Bytes *message, int timeoutMs)
{
    for (;;) {
        Bytes payload;
        if (!m_pendingSequenced.empty()) {
            payload = m_pendingSequenced.front();
            m_pendingSequenced.erase(m_pendingSequenced.begin());
        } else if (!ReceivePayload(&payload, timeoutMs)) {
            return false;
        }
        if (IsConnectionless(payload) || payload.size() < 4)
            continue;
        const uint32_t header = GetLong(payload.data());
        Bytes raw;
        if (header & FRAGMENT_BIT) {
            if (!HandleFragment(payload.data(), static_cast<int>(payload.size()), header, &raw))
                continue;
        } else {
            // Duplicates and messages that arrive after a newer one are dropped, so
            // m_incomingSequence only grows.
            if (static_cast<int>(header) <= m_incomingSequence)
                continue;
            m_incomingSequence = static_cast<int>(header);
            raw.assign(payload.begin() + 4, payload.end());
        }
        if (raw.size() < 4)
            continue;
        static uint8_t s_body[MESSAGE_BUFFER];
        // The first four bytes travel uncompressed, so decompression starts behind them. Both
        // decoders read them as the last client command the server has received.
        const int size = MSG_DecompressBody(raw.data() + 4, static_cast<int>(raw.size()) - 4, s_body, sizeof(s_body));
        message->assign(raw.begin(), raw.begin() + 4);
        message->insert(message->end(), s_body, s_body + size);
        return true;
    }
}

// Fills the strings from a prefix code: 1 is a single table row, 01 a stretch of empty strings,
// 001 a literal text and 000 a run of consecutive rows. Without a table the rows become empty
// strings, but the same bits are consumed. An overflow gives false.
bool ReadConfigStrings(msg_t *msg, const ConstantConfigStrings &table, std::vector<std::string> *out)
{
    out->assign(CONFIG_STRING_COUNT, "");
    int previousRow = 0;
    const auto row = [&](int r) { return table ? table(r) : std::string(); };
    for (int index = 0; index < CONFIG_STRING_COUNT && !msg->overflowed;) {
        if (MSG_ReadBit(msg) == 1) {
            // Rows are coded as signed steps from the last row used, so after row 13 a step of -2
            // means row 11. Skips and literal texts leave that row unchanged.
            previousRow += MSG_ReadSignedGamma(msg);
            (*out)[index++] = row(previousRow);
        } else if (MSG_ReadBit(msg) == 1) {
            index += static_cast<int>(MSG_ReadGamma(msg)) + 1;
        } else if (MSG_ReadBit(msg) == 1) {
            char text[20480];
            MSG_ReadString(msg, text, sizeof(text));
            (*out)[index++] = text;
        } else {
            // The count is stored less one: a coded 2 after row 10 takes rows 11, 12 and 13. The
            // index test stops a run that would go past the last string.
            for (int n = static_cast<int>(MSG_ReadGamma(msg)) + 1; n > 0 && index < CONFIG_STRING_COUNT; --n)
                (*out)[index++] = row(++previousRow);
        }
    }
    return !msg->overflowed;
}

// The blocks after the config strings, up to the end marker.
static bool ReadGameStateWorld(msg_t *msg, GameState *state, GlassesClient *glasses)
{
    // Each block opens with its number, and the numbers must come in this exact order. A mismatch
    // means the reader has lost its place, so it gives up at once.
    if (MSG_ReadByte(msg) != 3)
        return false;
    state->matchFlags = static_cast<uint32_t>(MSG_ReadLong(msg));
    if (MSG_ReadByte(msg) != 14)
        return false;
    state->clientNum = MSG_ReadLong(msg);
    state->checksumFeed = MSG_ReadLong(msg);
    // The dynamic-entity block through the client's reader (a server moves none: the end marker
    // alone), the damaged destructibles up to their end marker, the block of a map without
    // ropes, and the glass block when the client has panes.
    if (MSG_ReadByte(msg) != 6)
        return false;
    DynEntCl_ParseGameState(msg, 0);
    if (MSG_ReadByte(msg) != 7)
        return false;
    // Entity number 1023 ends the list. The pieces are read only to move past them, and the
    // overflow test ends the loop when the marker does not come.
    for (int entNum = MSG_ReadShort(msg); entNum != 1023 && !msg->overflowed; entNum = MSG_ReadShort(msg)) {
        const int pieces = MSG_ReadByte(msg);
        for (int i = 0; i < pieces; ++i)
            MSG_ReadShort(msg);
    }
    // Block 8 is nothing but its number, so 9 follows directly. The pane data comes behind 9 and
    // is read only when there are panes to receive it.
    for (int block : {8, 9}) {
        if (MSG_ReadByte(msg) != block)
            return false;
    }
    if (glasses) {
        GlassCl_ParseSnapshot(glasses, msg, true);
        state->glassRead = !msg->overflowed;
    }
    MSG_ReadInt64(msg);
    state->gametypeSettingsSize = MSG_ReadShort(msg);
    static uint8_t s_settings[MESSAGE_BUFFER];
    // The size comes from the message, so it is checked before that many bytes are copied into the
    // buffer.
    if (state->gametypeSettingsSize < 0 || state->gametypeSettingsSize > 3072)
        return false;
    MSG_ReadData(msg, s_settings, state->gametypeSettingsSize);
    return MSG_ReadLong(msg) == GAMESTATE_END_MARKER && MSG_ReadByte(msg) == 14 && !msg->overflowed;
}

bool TestClient::ReceiveGameState(GameState *state, int timeoutMs, const ConstantConfigStrings &table)
{
    // Messages before the game state (a connected client's empty ones) are skipped.
    Bytes message;
    msg_t msg;
    int op = 0;
    // Each message may begin with server commands, which are collected across all the tries. One
    // that holds nothing else ends with the end operation and leads to another try, while any
    // other operation leaves the loop and must be 1, the game state.
    for (int tries = 0; tries < 32; ++tries) {
        if (!ReceiveMessage(&message, timeoutMs))
            return false;
        MSG_InitReadOnly(&msg, message.data(), static_cast<int>(message.size()));
        MSG_BeginReading(&msg);
        state->lastClientCommand = MSG_ReadLong(&msg);
        op = MSG_ReadByte(&msg);
        char text[1024];
        while (op == SVC_SERVERCOMMAND && !msg.overflowed) {
            const int sequence = MSG_ReadLong(&msg);
            MSG_ReadString(&msg, text, sizeof(text));
            state->serverCommands.emplace_back(sequence, text);
            op = MSG_ReadByte(&msg);
        }
        if (op != SVC_EOF_OP)
            break;
    }
    if (op != 1)
        return false;
    char text[1024];
    state->reliableSequence = MSG_ReadLong(&msg);
    MSG_ReadString(&msg, text, sizeof(text));
    state->mapName = text;
    MSG_ReadString(&msg, text, sizeof(text));
    state->gameType = text;
    for (uint32_t &checksum : state->scriptChecksums)
        checksum = static_cast<uint32_t>(MSG_ReadLong(&msg));
    state->assetChecksum = static_cast<uint32_t>(MSG_ReadLong(&msg));
    for (uint32_t &word : state->clientFieldWords)
        word = static_cast<uint32_t>(MSG_ReadLong(&msg));
    state->constantConfigStringsChecksum = MSG_ReadLong(&msg);
    if (MSG_ReadByte(&msg) != 2 || !ReadConfigStrings(&msg, table, &state->configStrings))
        return false;
    state->complete = ReadGameStateWorld(&msg, state, m_glasses);
    // From here on these values go into outgoing headers and the command key, so moves sent before
    // this would be coded with stale ones.
    m_reliableAcknowledge = state->reliableSequence;
    m_checksumFeed = state->checksumFeed;
    // Texts are kept by number modulo 128, so command 130 replaces command 2. SendCommands looks
    // up the acknowledged one the same way.
    for (const auto &command : state->serverCommands)
        m_serverCommandTexts[command.first & 127] = command.second;
    // Config string 3 is read as the decimal server id, whose low byte goes into each sequenced
    // header.
    m_serverId = std::atoi(state->configStrings[3].c_str());
    return state->complete;
}

bool TestClient::Disconnect()
{
    return SendMessage({"disconnect"});
}

} // namespace testclient

namespace testclient {

// What a decoded snapshot leaves for the snapshots coded against it.
struct TestClient::DecodedFrame {
    int sequence = -1;
    // Taken from bit 16 of the snapshot flags. Such a frame can supply the starting entities of a
    // later snapshot that names no base.
    bool baseline = false;
    match_state_t matchState = {};
    player_state_t ps = {};
    std::map<int, entity_state_t> entities;
    std::map<int, client_state_t> clients;
    std::map<int, actorState_t> actors;
};

// Builds one command per server time, all with the same forward move, which is narrowed to eight
// signed bits.
bool TestClient::SendMoves(const std::vector<int> &serverTimes, bool delta, int count, int forwardmove)
{
    std::vector<user_cmd_t> cmds;
    for (int serverTime : serverTimes) {
        user_cmd_t cmd = {};
        cmd.serverTime = serverTime;
        cmd.forwardmove = static_cast<int8_t>(forwardmove);
        cmds.push_back(cmd);
    }
    return SendCommands(cmds, delta, count);
}

bool TestClient::SendCommands(const std::vector<user_cmd_t> &cmds, bool delta, int count)
{
    Bytes packet = SequencedHeader();
    static uint8_t s_body[MESSAGE_BUFFER];
    msg_t body;
    MSG_Init(&body, s_body, sizeof(s_body));
    MSG_WriteBits(&body, delta ? CLC_MOVE : CLC_MOVE + 1, 3);
    // A count of zero or more is written as given, so a test can announce a number that differs
    // from the commands that follow. A negative count means the real number.
    MSG_WriteByte(&body, count >= 0 ? count : static_cast<int>(cmds.size()));
    const std::string &acknowledged = m_serverCommandTexts[m_reliableAcknowledge & 127];
    // The server has to arrive at the same key, so it is built from values both ends know: the
    // checksum feed, the last message received and the text of the acknowledged server command.
    // The header above carries the same two numbers.
    const int key = m_checksumFeed ^ m_incomingSequence ^ Com_HashKey(acknowledged.c_str(), 32);
    user_cmd_t previous = {};
    // The first command is coded against one derived from the newest decoded player state, or
    // against an empty command when there is none. Each later one is coded against the command
    // before it.
    if (m_newest)
        MSG_PlayerStateToUsercmd(&m_newest->ps, &previous);
    for (const user_cmd_t &cmd : cmds) {
        MSG_WriteDeltaUsercmdKey(&body, key, &previous, &cmd, false);
        previous = cmd;
    }
    for (int i = 0; i < 3; ++i)
        MSG_WriteLong(&body, 0);
    // The test for an empty list is needed because back() requires an element.
    MSG_WriteLong(&body, cmds.empty() ? 0 : cmds.back().serverTime);
    MSG_WriteBit0(&body);
    packet.push_back(0); // stored, not compressed
    packet.insert(packet.end(), body.data, body.data + body.cursize);
    return SendPayload(packet);
}

// A list of numbered records, each led by a 1 bit, ended by a 0 bit; the new set replaces *records.
template <class Record, class Read>
static bool ReadNumberedList(msg_t *msg, int time, std::map<int, Record> *records, Read read, std::vector<int> *numbers)
{
    MSG_ClearLastReferencedEntity(msg);
    // Changes go into a copy while lookups use the old set. Records the message does not mention
    // are carried over unchanged.
    std::map<int, Record> result = *records;
    // The count is tested before the bit is read, so a list of 32 records has no closing 0 bit.
    for (int i = 0; i < 32 && MSG_ReadBit(msg) == 1 && !msg->overflowed; ++i) {
        const int number = MSG_ReadEntityIndex(msg, 5);
        if (msg->overflowed)
            return false;
        const auto found = records->find(number);
        Record from = found != records->end() ? found->second : Record{};
        Record to = from;
        // The reader gets a null base for a number not seen before. A result of 1 means that the
        // record was removed.
        if (read(msg, time, found != records->end() ? &from : nullptr, &to, number) == 1)
            result.erase(number);
        else
            result[number] = to;
    }
    *records = result;
    numbers->clear();
    for (const auto &entry : result)
        numbers->push_back(entry.first);
    return !msg->overflowed;
}

// Updates the entities in place until the end number comes; running out of rounds or data before
// that gives false. An entity not held yet is decoded from a zeroed state with only its number
// set. A result of 1 from the delta reader removes it.
static bool ReadEntityList(msg_t *msg, int time, std::map<int, entity_state_t> *entities)
{
    for (int i = 0; i < MAX_GENTITIES; ++i) {
        const int number = MSG_ReadEntityIndex(msg, GENTITYNUM_INDEX_BITS);
        if (msg->overflowed)
            return false;
        if (number == ENTITYNUM_NONE)
            return true;
        entity_state_t from = {};
        from.number = number;
        const auto found = entities->find(number);
        if (found != entities->end())
            from = found->second;
        entity_state_t to = from;
        if (MSG_ReadDeltaEntity(msg, time, &from, &to, number, MAX_ENTITY_DELTA_FIELDS) == 1)
            entities->erase(number);
        else
            (*entities)[number] = to;
    }
    return false;
}

// The values are not kept. They are read at their exact widths so that the operation after them is
// found at the right bit.
static bool ReadServerInfo(msg_t *msg)
{
    if (MSG_ReadBit(msg) != 1)
        return false;
    MSG_ReadBits(msg, 6);
    MSG_ReadByte(msg);
    MSG_ReadBits(msg, 10);
    MSG_ReadBits(msg, 10);
    MSG_ReadLong(msg);
    MSG_ReadBit(msg);
    MSG_ReadByte(msg);
    MSG_ReadByte(msg);
    return !msg->overflowed;
}

// The glass block into the client's panes, when it has any.
static bool ReadGlassBlock(msg_t *msg, GlassesClient *glasses, Snapshot *snapshot)
{
    if (!glasses)
        return true;
    // The flags are read from a copy, which leaves the position of the real message untouched for
    // the parser below. The second bit is looked at only when the first is 1.
    msg_t peek = *msg;
    snapshot->glassChanged = MSG_ReadBit(&peek) == 1;
    snapshot->glassFull = snapshot->glassChanged && MSG_ReadBit(&peek) == 1;
    GlassCl_ParseSnapshot(glasses, msg, false);
    return !msg->overflowed;
}

// Decodes one message: server commands first, then either the end, which is a success without a
// snapshot, or operation 12 with a snapshot. The frame is stored only when everything was read,
// and m_decodeError says where a failed decode stopped.
bool TestClient::DecodeSnapshot(const Bytes &message, int sequence, Snapshot *snapshot)
{
    msg_t msg;
    MSG_InitReadOnly(&msg, const_cast<uint8_t *>(message.data()), static_cast<int>(message.size()));
    MSG_BeginReading(&msg);
    snapshot->lastClientCommand = MSG_ReadLong(&msg);
    int op = MSG_ReadByte(&msg);
    char text[1024];
    while (op == SVC_SERVERCOMMAND && !msg.overflowed) {
        const int commandSequence = MSG_ReadLong(&msg);
        MSG_ReadString(&msg, text, sizeof(text));
        snapshot->serverCommands.emplace_back(commandSequence, text);
        // Commands are recorded and acknowledged as soon as they are read, even if the snapshot
        // behind them cannot be decoded. Older numbers do not lower the acknowledgement.
        m_serverCommandTexts[commandSequence & 127] = text;
        if (commandSequence > m_reliableAcknowledge)
            m_reliableAcknowledge = commandSequence;
        op = MSG_ReadByte(&msg);
    }
    m_decodeError.clear();
    if (op == SVC_EOF_OP) {
        snapshot->complete = !msg.overflowed;
        if (!snapshot->complete)
            m_decodeError = "overflowed in the commands";
        return snapshot->complete;
    }
    if (op != 12) {
        m_decodeError = "operation " + std::to_string(op);
        return false;
    }
    snapshot->hasSnapshot = true;
    snapshot->serverTime = MSG_ReadLong(&msg);
    snapshot->physicsTime = MSG_ReadLong(&msg);
    snapshot->deltaNum = MSG_ReadByte(&msg);
    snapshot->flags = MSG_ReadByte(&msg);
    std::shared_ptr<DecodedFrame> base;
    if (snapshot->deltaNum) {
        // The delta number counts back from this message: sequence 40 with 3 needs frame 37, in
        // slot 5. Frames 21 and 53 share that slot, hence the comparison of the sequence below.
        base = m_frames[(sequence - snapshot->deltaNum) & 15];
        if (!base || base->sequence != sequence - snapshot->deltaNum) {
            m_decodeError = "no base " + std::to_string(sequence - snapshot->deltaNum) + " for " +
                            std::to_string(sequence);
            return false;
        }
    }
    auto frame = std::make_shared<DecodedFrame>();
    frame->sequence = sequence;
    frame->baseline = (snapshot->flags & 16) != 0;
    if (base) {
        frame->entities = base->entities;
        frame->clients = base->clients;
        frame->actors = base->actors;
    } else if (!frame->baseline) {
        // A snapshot without a base that is not a baseline itself starts from the entities of the
        // newest baseline held. Only the entities are taken: base is cleared again so that the
        // match and player states are decoded from nothing and the client and actor lists start
        // empty.
        for (const auto &kept : m_frames) {
            if (kept && kept->baseline && (!base || kept->sequence > base->sequence))
                base = kept;
        }
        if (base)
            frame->entities = base->entities;
        base = nullptr;
    }
    const int time = snapshot->serverTime;
    MSG_ClearLastReferencedEntity(&msg);
    const bool matchDelta = MSG_ReadBit(&msg) == 1;
    // The delta bit counts only when a base frame exists; otherwise the reader is given none.
    MSG_ReadDeltaMatchState(&msg, time, matchDelta && base ? &base->matchState : nullptr, &frame->matchState);
    MSG_ClearLastReferencedEntity(&msg);
    const bool psDelta = MSG_ReadBit(&msg) == 1;
    MSG_ReadDeltaPlayerstate(0, &msg, time, psDelta && base ? &base->ps : nullptr, &frame->ps, true);
    MSG_ClearLastReferencedEntity(&msg);
    if (msg.overflowed || !ReadEntityList(&msg, time, &frame->entities)) {
        m_decodeError = "entity list";
        return false;
    }
    // The order of these calls is the order in the message, and the short-circuit keeps a later
    // reader from starting at a wrong position.
    if (!ReadNumberedList(&msg, time, &frame->clients, MSG_ReadDeltaClient, &snapshot->clients) ||
        !ReadNumberedList(&msg, time, &frame->actors, MSG_ReadDeltaActorState, &snapshot->actors) ||
        !ReadGlassBlock(&msg, m_glasses, snapshot) || !ReadServerInfo(&msg)) {
        m_decodeError = "client, actor or server information";
        return false;
    }
    for (const auto &entry : frame->entities)
        snapshot->entities.push_back(entry.first);
    snapshot->entityStates = frame->entities;
    snapshot->actorStates = frame->actors;
    snapshot->playerClientNum = frame->ps.clientNum;
    snapshot->playerCommandTime = frame->ps.commandTime;
    std::copy(frame->ps.origin, frame->ps.origin + 3, snapshot->playerOrigin);
    snapshot->playerState = frame->ps;
    // Zero operations before the end are skipped. Any other value stops the loop and must be the
    // end operation.
    while (!msg.overflowed && (op = MSG_ReadByte(&msg)) == 0) {
    }
    snapshot->complete = !msg.overflowed && op == SVC_EOF_OP;
    if (!snapshot->complete)
        m_decodeError = "no end after the snapshot";
    if (snapshot->complete) {
        // Storing the frame makes it available to the deltas of later snapshots and as the source
        // for the next move command. A failed frame is left out, so a snapshot based on it reports
        // a missing base.
        m_frames[sequence & 15] = frame;
        m_newest = frame;
    }
    return snapshot->complete;
}

bool TestClient::ReceiveSnapshot(Snapshot *snapshot, int timeoutMs)
{
    // Messages without a snapshot (those of a loading client) are decoded and passed over.
    const E2eDeadline deadline(timeoutMs);
    for (;;) {
        Bytes message;
        // The deadline covers the whole call, so each message passed over leaves less time for the
        // next.
        if (!ReceiveMessage(&message, deadline.Left())) {
            m_decodeError = "no message";
            return false;
        }
        *snapshot = Snapshot{};
        // ReceiveMessage has just set m_incomingSequence to this message's number, which is what
        // the delta number counts back from. Commands in skipped messages are gone from *snapshot,
        // but the client still holds their texts.
        if (!DecodeSnapshot(message, m_incomingSequence, snapshot))
            return false;
        if (snapshot->hasSnapshot)
            return true;
    }
}

// Switches message coding to the console client for the lifetime of the object. The current
// platform is saved before anything changes.
ConsoleClientCoding::ConsoleClientCoding() : m_platform(sys_clientPlatform)
{
    EngineEnv_InitMessages();
    sys_clientPlatform = CLIENT_PLATFORM_XENON;
    // The byte order and the net-field checksum are set up again after the platform is changed,
    // not before, so that they are made with the new setting.
    Endian_Init();
    MSG_InitNetFieldChecksum();
}

ConsoleClientCoding::~ConsoleClientCoding()
{
    // Restores the platform first and then repeats the same two steps. Nested objects must be
    // destroyed in reverse order to end at the first platform.
    sys_clientPlatform = m_platform;
    Endian_Init();
    MSG_InitNetFieldChecksum();
}

} // namespace testclient
