#pragma once
// Stand-in authentication and lobby servers of the online services on loopback, written from
// the wire formats alone (none of the client's buffers, frames or ciphers): they check the
// login and the greeting, answer with a ticket under a test key, announce the connection id,
// read plain and enciphered task frames (checking counter, HMAC and padding), send replies,
// pushes and enciphered frames, and can stall, close or send garbage.
#include <cstdint>
#include <string>
#include <vector>

#include "Nimbrel/bdCore/bdAddr.h"

using bdTestBytes = std::vector<uint8_t>;

// Test values: nothing of the program's is built in.
namespace bdTestKeys {
constexpr const char *SERVER_KEY_TEXT = "test-dedicated-server-key";
constexpr uint32_t TICKET_MAGIC = 0x54455354;
constexpr uint32_t FRAME_MARKER = 0x4D41524B;
constexpr uint32_t TITLE_ID = 1;
constexpr uint32_t IV_SEED = 0x1234ABCD;
constexpr uint64_t CONNECTION_ID = 0x0102030405060708ull;
// The session key the stand-in puts into its tickets, and the opaque LSG ticket.
bdTestBytes SessionKey();
bdTestBytes LsgTicket();
} // namespace bdTestKeys

// Primitives over libtomcrypt, independent of the library's wrappers.
bdTestBytes bdTest_Tiger(const void *data, size_t size);
bdTestBytes bdTest_Des3(bool encrypt, const bdTestBytes &key, const uint8_t iv[8], const bdTestBytes &data);
bdTestBytes bdTest_HmacSha1(const bdTestBytes &key, const uint8_t *data, size_t size);
// The IV of a counter or seed: the first 8 bytes of Tiger-192 of its 4 little-endian bytes.
bdTestBytes bdTest_IV(uint32_t value);

// Typed values as the lobby protocol lays them out: a tag byte, then the value's bytes.
class bdTestTypedWriter {
public:
    bdTestTypedWriter &raw(const void *data, size_t size);
    bdTestTypedWriter &rawByte(uint8_t value) { return raw(&value, 1); }
    bdTestTypedWriter &boolean(bool value);
    bdTestTypedWriter &u8(uint8_t value);
    bdTestTypedWriter &u16(uint16_t value);
    bdTestTypedWriter &u32(uint32_t value);
    bdTestTypedWriter &i64(int64_t value);
    bdTestTypedWriter &u64(uint64_t value);
    bdTestTypedWriter &string(const std::string &text);
    bdTestTypedWriter &blob(const void *data, uint32_t size);
    bdTestTypedWriter &blob(const bdTestBytes &data) { return blob(data.data(), static_cast<uint32_t>(data.size())); }
    const bdTestBytes &bytes() const { return m_bytes; }

private:
    template <class T> bdTestTypedWriter &value(uint8_t tag, T v);
    bdTestBytes m_bytes;
};

// One typed value read back; tag 0 is the terminator, 20 a null value.
struct bdTestTypedValue {
    uint8_t tag = 0;
    uint64_t number = 0;
    std::string text;
    bdTestBytes blob;
};

// Walks typed values from offset; false when a value runs past the end or a tag is unknown.
bool bdTest_ReadTypedValues(const bdTestBytes &bytes, size_t offset, std::vector<bdTestTypedValue> &values,
                            size_t *end);

// Bits as the bit buffers lay them out: bit i is bit i % 8 of byte i / 8.
class bdTestBitWriter {
public:
    void bits(uint64_t value, uint32_t count);
    void bytes(const bdTestBytes &data);
    // A 5-bit tag 8 and 32 bits.
    void taggedUInt32(uint32_t value);
    const bdTestBytes &data() const { return m_data; }
    uint32_t bitCount() const { return m_bits; }

private:
    bdTestBytes m_data;
    uint32_t m_bits = 0;
};

class bdTestBitReader {
public:
    bdTestBitReader(const bdTestBytes &data, uint32_t bitCount) : m_data(data), m_bitCount(bitCount) {}
    uint64_t bits(uint32_t count);
    bool taggedUInt32(uint32_t &value);
    bool ok() const { return m_ok; }
    uint32_t position() const { return m_position; }

private:
    const bdTestBytes &m_data;
    uint32_t m_bitCount;
    uint32_t m_position = 0;
    bool m_ok = true;
};

// A frame as the server sends or receives it: the body after the length field.
struct bdTestFrame {
    uint32_t length = 0;
    uint8_t flag = 0;
    bdTestBytes body;
};

bdTestBytes bdTest_PlainFrame(const bdTestBytes &payload);
// The server's enciphered frame: counter, then the block of marker, payload and padding equal
// to the counter's low byte, under the session key.
bdTestBytes bdTest_ServerEncipheredFrame(const bdTestBytes &payload, const bdTestBytes &sessionKey, uint32_t counter,
                                         uint32_t marker);

// The opening message of either server, in a plain frame: the type byte read as 8 bits (its
// first bit is the type-check flag), an untagged bit 1, two tagged UInt32s, untagged bytes.
struct bdTestOpening {
    size_t size = 0;
    uint8_t firstByte = 0;
    bool typeCheckFlag = false;
    bool loginBit = false;
    uint32_t first = 0;
    uint32_t second = 0;
    bdTestBytes tail;
};
// True when the body holds exactly that, with tailBytes bytes at its end.
bool bdTest_ParseOpening(const bdTestBytes &body, uint32_t tailBytes, bdTestOpening &opening);

// One accepted TCP client on a loopback listener; everything is non-blocking.
class bdTestServerPeer {
public:
    bdTestServerPeer();
    virtual ~bdTestServerPeer();
    bdTestServerPeer(const bdTestServerPeer &) = delete;
    bdTestServerPeer &operator=(const bdTestServerPeer &) = delete;

    uint16_t port() const { return m_port; }
    bdAddr address() const;
    // Accepts a waiting client and reads what it sent.
    void pump();
    bool hasClient() const { return m_client >= 0; }
    // Clients accepted so far; each new one starts its session afresh.
    uint32_t clientCount() const { return m_clientCount; }
    bool clientClosed() const { return m_clientClosed; }
    void closeClient();
    void send(const bdTestBytes &bytes);

    // Takes n raw bytes when they arrived.
    bool takeRaw(size_t n, bdTestBytes &out);
    // Takes the next frame; zero lengths (keep-alives) are counted and skipped.
    bool takeFrame(bdTestFrame &frame);
    size_t pendingBytes() const { return m_inbound.size(); }
    uint32_t keepAlives() const { return m_keepAlives; }

protected:
    virtual void resetSession() {}

private:
    int m_listener = -1;
    int m_client = -1;
    uint32_t m_clientCount = 0;
    uint16_t m_port = 0;
    bool m_clientClosed = false;
    bdTestBytes m_inbound;
    uint32_t m_keepAlives = 0;
};

// The authentication server: reads the 4-byte preamble and the key login, answers it.
class bdTestAuthServer : public bdTestServerPeer {
public:
    // first: the random value, second: the title id, tail: the key hash.
    using Login = bdTestOpening;
    struct Reply {
        uint8_t type = 13;
        uint32_t errorCode = 700;
        uint32_t ticketMagic = bdTestKeys::TICKET_MAGIC;
        uint32_t ivSeed = bdTestKeys::IV_SEED;
        // Cut the body after the user ticket's first bytes.
        bool truncateTicket = false;
        bdTestBytes sessionKey = bdTestKeys::SessionKey();
        bdTestBytes lsgTicket = bdTestKeys::LsgTicket();
        // The account name the ticket carries (at most 64 bytes).
        std::string userName;
        // The key of the user ticket (types 11, 13, 29) or of the one ticket (type 15); empty:
        // the digest of the key text. Type 17 sends the user ticket in the clear.
        bdTestBytes ticketKey;
        // Type 21: the names sent (64 bytes each) and the count announced (-1: as many as sent).
        std::vector<std::string> userNames;
        int64_t announcedNames = -1;
    };

    // True once the preamble and a whole login frame arrived.
    bool readLogin(Login &login);
    // Whether the login's key hash is that of the key text.
    static bool keyHashMatches(const Login &login, const char *keyText);
    void sendReply(const Reply &reply, const char *keyText = bdTestKeys::SERVER_KEY_TEXT);

private:
    void resetSession() override { m_preambleRead = false; }

    bool m_preambleRead = false;
};

// The lobby server: reads the preamble and greeting, announces the connection id, reads
// requests and sends replies and pushes, plain or enciphered.
class bdTestLobbyServer : public bdTestServerPeer {
public:
    // first: the title id, second: the IV seed, tail: the ticket.
    struct Greeting : bdTestOpening {
        uint32_t preambleValue = 0;
        uint32_t maxReceiveSize = 0;
    };
    // A task request with what the frame checks found.
    struct Request {
        bool enciphered = false;
        uint32_t counter = 0;
        uint32_t frameLength = 0;
        bool integrityOk = false;
        bool paddingOk = false;
        uint8_t serviceID = 0;
        std::vector<bdTestTypedValue> values;
        // The bytes after the service id, and whether they read as typed values to their end.
        bdTestBytes raw;
        bool typed = false;
    };

    explicit bdTestLobbyServer(bdTestBytes sessionKey = bdTestKeys::SessionKey()) : m_sessionKey(sessionKey) {}
    // The marker of the enciphered frames this server sends (the test value by default).
    void setFrameMarker(uint32_t marker) { m_frameMarker = marker; }

    bool readGreeting(Greeting &greeting);
    bool readRequest(Request &request);
    // Any request frame, plain or enciphered, typed or raw: false only when none is complete or
    // it cannot be deciphered.
    bool readAnyRequest(Request &request);
    // An untyped request's frame body: service id, task id and the payload.
    bool readRawRequest(bdTestBytes &body);
    // Counters of the client's enciphered frames in arrival order.
    const std::vector<uint32_t> &clientCounters() const { return m_clientCounters; }

    // Sends one message whose payload starts with its type byte.
    void sendMessage(const bdTestBytes &payload, bool encipher);
    void sendConnectionID(uint64_t id = bdTestKeys::CONNECTION_ID, bool encipher = false);
    // Message type 1: transaction id, error code and, with code 0, the unused byte and the
    // result section given.
    void sendTaskReply(uint64_t transactionID, uint32_t errorCode, const bdTestBytes &results, bool encipher);
    // Message type 2 with the push type first.
    void sendPush(uint32_t pushType, const bdTestBytes &payload, bool encipher = false);

private:
    // Takes the next frame into the request's framing fields and raw bytes; the raw bytes are
    // deciphered when the frame is.
    bool takeRequestFrame(Request &request, bdTestBytes &block, size_t &payloadStart);
    void resetSession() override
    {
        m_preambleRead = false;
        m_serverCounter = 0;
        m_clientCounters.clear();
    }

    bdTestBytes m_sessionKey;
    uint32_t m_frameMarker = bdTestKeys::FRAME_MARKER;
    bool m_preambleRead = false;
    uint32_t m_serverCounter = 0;
    std::vector<uint32_t> m_clientCounters;
};

// The request as text: the service id, then each value's type and number ("end" for the
// terminator), as in "21: u8=3 blob8 end".
std::string bdTest_DescribeRequest(const bdTestLobbyServer::Request &request);

// Result section: count, total, then the records' bytes.
bdTestBytes bdTest_ResultSection(uint32_t count, uint32_t total, const bdTestBytes &records);

// Steps the client and the servers until done() holds; false after a bounded number of rounds.
// It never waits for time: between rounds it only polls the sockets.
template <class Step, class Done> bool bdTest_PumpUntil(Step step, Done done, int rounds = 2000)
{
    for (int i = 0; i < rounds; ++i) {
        step();
        if (done())
            return true;
    }
    return false;
}
