#include "support/bd_lobby_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <tomcrypt.h>
#include <unistd.h>

namespace {
constexpr uint8_t TAG_NOTYPE = 0;
constexpr uint8_t TAG_BOOL = 1;
constexpr uint8_t TAG_UINT8 = 3;
constexpr uint8_t TAG_UINT16 = 6;
constexpr uint8_t TAG_UINT32 = 8;
constexpr uint8_t TAG_INT64 = 9;
constexpr uint8_t TAG_UINT64 = 10;
constexpr uint8_t TAG_STRING = 16;
constexpr uint8_t TAG_BLOB = 19;
constexpr uint8_t TAG_NAN = 20;
constexpr uint8_t ARRAY_TAG_OFFSET = 100;
constexpr uint32_t TICKET_SIZE = 128;
constexpr uint32_t USER_TICKET_SESSION_KEY_OFFSET = 97;
constexpr uint32_t USER_TICKET_TITLE_OFFSET = 5;
constexpr uint32_t USER_TICKET_NAME_OFFSET = 33;
constexpr uint32_t USER_TICKET_NAME_SIZE = 64;

void PutUInt32(bdTestBytes &out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetUInt32(const uint8_t *in)
{
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
           static_cast<uint32_t>(in[3]) << 24;
}

uint64_t GetLE(const uint8_t *in, size_t size)
{
    uint64_t value = 0;
    for (size_t i = size; i > 0; --i)
        value = value << 8 | in[i - 1];
    return value;
}

bdTestBytes LE32(uint32_t value)
{
    bdTestBytes out(4);
    PutUInt32(out, 0, value);
    return out;
}

void SetNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}
} // namespace

bdTestBytes bdTestKeys::SessionKey()
{
    bdTestBytes key(24);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(0xA0 + i * 7);
    return key;
}

bdTestBytes bdTestKeys::LsgTicket()
{
    bdTestBytes ticket(TICKET_SIZE);
    for (size_t i = 0; i < ticket.size(); ++i)
        ticket[i] = static_cast<uint8_t>(0x30 + i * 13);
    return ticket;
}

bdTestBytes bdTest_Tiger(const void *data, size_t size)
{
    register_hash(&tiger_desc);
    bdTestBytes digest(24);
    unsigned long length = digest.size();
    static const uint8_t EMPTY = 0;
    hash_memory(find_hash("tiger"), size ? static_cast<const unsigned char *>(data) : &EMPTY, size, digest.data(),
                &length);
    return digest;
}

bdTestBytes bdTest_IV(uint32_t value)
{
    const bdTestBytes bytes = LE32(value);
    bdTestBytes digest = bdTest_Tiger(bytes.data(), bytes.size());
    digest.resize(8);
    return digest;
}

bdTestBytes bdTest_Des3(bool encrypt, const bdTestBytes &key, const uint8_t iv[8], const bdTestBytes &data)
{
    register_cipher(&des3_desc);
    symmetric_CBC cbc;
    bdTestBytes out(data.size());
    if (cbc_start(find_cipher("3des"), iv, key.data(), static_cast<int>(key.size()), 0, &cbc) != CRYPT_OK)
        return {};
    const int result = encrypt ? cbc_encrypt(data.data(), out.data(), data.size(), &cbc)
                               : cbc_decrypt(data.data(), out.data(), data.size(), &cbc);
    cbc_done(&cbc);
    return result == CRYPT_OK ? out : bdTestBytes{};
}

bdTestBytes bdTest_HmacSha1(const bdTestBytes &key, const uint8_t *data, size_t size)
{
    register_hash(&sha1_desc);
    bdTestBytes mac(20);
    unsigned long length = mac.size();
    static const uint8_t EMPTY = 0;
    hmac_memory(find_hash("sha1"), key.data(), key.size(), size ? data : &EMPTY, size, mac.data(), &length);
    return mac;
}

bdTestTypedWriter &bdTestTypedWriter::raw(const void *data, size_t size)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    return *this;
}

template <class T> bdTestTypedWriter &bdTestTypedWriter::value(uint8_t tag, T v)
{
    rawByte(tag);
    for (size_t i = 0; i < sizeof(T); ++i)
        rawByte(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    return *this;
}

bdTestTypedWriter &bdTestTypedWriter::boolean(bool v)
{
    return value<uint8_t>(TAG_BOOL, v ? 1 : 0);
}
bdTestTypedWriter &bdTestTypedWriter::u8(uint8_t v)
{
    return value(TAG_UINT8, v);
}
bdTestTypedWriter &bdTestTypedWriter::u16(uint16_t v)
{
    return value(TAG_UINT16, v);
}
bdTestTypedWriter &bdTestTypedWriter::u32(uint32_t v)
{
    return value(TAG_UINT32, v);
}
bdTestTypedWriter &bdTestTypedWriter::i64(int64_t v)
{
    return value(TAG_INT64, v);
}
bdTestTypedWriter &bdTestTypedWriter::u64(uint64_t v)
{
    return value(TAG_UINT64, v);
}

bdTestTypedWriter &bdTestTypedWriter::string(const std::string &text)
{
    rawByte(TAG_STRING);
    return raw(text.c_str(), text.size() + 1);
}

bdTestTypedWriter &bdTestTypedWriter::blob(const void *data, uint32_t size)
{
    rawByte(TAG_BLOB);
    u32(size);
    return raw(data, size);
}

// An array: its element tag plus 100, a tagged UInt32 byte size, an untagged UInt32 count, then
// the untagged elements (strings up to their NUL). The elements are kept as text, comma-separated.
static bool ReadArray(const bdTestBytes &bytes, size_t &offset, bdTestTypedValue &value)
{
    if (offset + 9 > bytes.size() || bytes[offset] != TAG_UINT32)
        return false;
    const uint32_t count = GetUInt32(&bytes[offset + 5]);
    offset += 9;
    value.number = count;
    const uint8_t element = static_cast<uint8_t>(value.tag - ARRAY_TAG_OFFSET);
    const size_t size = element == TAG_UINT64 ? 8 : element == TAG_UINT32 ? 4 : element == TAG_UINT16 ? 2 : 0;
    for (uint32_t i = 0; i < count; ++i) {
        std::string item;
        if (element == TAG_STRING) {
            const size_t nul = std::find(bytes.begin() + offset, bytes.end(), 0) - bytes.begin();
            if (nul >= bytes.size())
                return false;
            item.assign(reinterpret_cast<const char *>(&bytes[offset]), nul - offset);
            offset = nul + 1;
        } else {
            if (size == 0 || offset + size > bytes.size())
                return false;
            item = std::to_string(GetLE(&bytes[offset], size));
            offset += size;
        }
        value.text += (i ? "," : "") + item;
    }
    return true;
}

bool bdTest_ReadTypedValues(const bdTestBytes &bytes, size_t offset, std::vector<bdTestTypedValue> &values,
                            size_t *end)
{
    const auto fixed = [&](bdTestTypedValue &value, size_t size) {
        if (offset + size > bytes.size())
            return false;
        value.number = GetLE(&bytes[offset], size);
        offset += size;
        return true;
    };
    while (offset < bytes.size()) {
        bdTestTypedValue value;
        value.tag = bytes[offset++];
        bool ok = true;
        switch (value.tag) {
        case TAG_NOTYPE:
            values.push_back(value);
            *end = offset;
            return true;
        case TAG_BOOL:
        case TAG_UINT8:
            ok = fixed(value, 1);
            break;
        case TAG_UINT16:
            ok = fixed(value, 2);
            break;
        case TAG_UINT32:
            ok = fixed(value, 4);
            break;
        case TAG_INT64:
        case TAG_UINT64:
            ok = fixed(value, 8);
            break;
        case TAG_NAN:
            break;
        case TAG_STRING: {
            const size_t nul = std::find(bytes.begin() + offset, bytes.end(), 0) - bytes.begin();
            ok = nul < bytes.size();
            if (ok) {
                value.text.assign(reinterpret_cast<const char *>(&bytes[offset]), nul - offset);
                offset = nul + 1;
            }
            break;
        }
        case TAG_BLOB: {
            ok = offset + 5 <= bytes.size() && bytes[offset] == TAG_UINT32;
            const uint32_t size = ok ? GetUInt32(&bytes[offset + 1]) : 0;
            ok = ok && offset + 5 + size <= bytes.size();
            if (ok) {
                value.blob.assign(bytes.begin() + offset + 5, bytes.begin() + offset + 5 + size);
                value.number = size;
                offset += 5 + size;
            }
            break;
        }
        default:
            ok = value.tag > ARRAY_TAG_OFFSET && ReadArray(bytes, offset, value);
            break;
        }
        if (!ok)
            return false;
        values.push_back(value);
    }
    *end = offset;
    return false;
}

void bdTestBitWriter::bits(uint64_t value, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, ++m_bits) {
        if (m_bits % 8 == 0)
            m_data.push_back(0);
        if ((value >> i) & 1)
            m_data.back() |= static_cast<uint8_t>(1u << (m_bits % 8));
    }
}

void bdTestBitWriter::bytes(const bdTestBytes &data)
{
    for (uint8_t byte : data)
        bits(byte, 8);
}

void bdTestBitWriter::taggedUInt32(uint32_t value)
{
    bits(TAG_UINT32, 5);
    bits(value, 32);
}

uint64_t bdTestBitReader::bits(uint32_t count)
{
    uint64_t value = 0;
    if (m_position + count > m_bitCount) {
        m_ok = false;
        return 0;
    }
    for (uint32_t i = 0; i < count; ++i, ++m_position)
        value |= static_cast<uint64_t>((m_data[m_position / 8] >> (m_position % 8)) & 1) << i;
    return value;
}

bool bdTestBitReader::taggedUInt32(uint32_t &value)
{
    const bool tagged = bits(5) == TAG_UINT32;
    value = static_cast<uint32_t>(bits(32));
    return tagged && m_ok;
}

bdTestBytes bdTest_PlainFrame(const bdTestBytes &payload)
{
    bdTestBytes frame = LE32(static_cast<uint32_t>(payload.size() + 1));
    frame.push_back(0);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

bdTestBytes bdTest_ServerEncipheredFrame(const bdTestBytes &payload, const bdTestBytes &sessionKey, uint32_t counter,
                                         uint32_t marker)
{
    const size_t blockSize = (payload.size() + 11) & ~size_t(7);
    bdTestBytes block = LE32(marker);
    block.insert(block.end(), payload.begin(), payload.end());
    block.resize(blockSize, static_cast<uint8_t>(counter));
    const bdTestBytes iv = bdTest_IV(counter);
    const bdTestBytes cipher = bdTest_Des3(true, sessionKey, iv.data(), block);
    bdTestBytes frame = LE32(static_cast<uint32_t>(blockSize + 5));
    frame.push_back(1);
    const bdTestBytes counterBytes = LE32(counter);
    frame.insert(frame.end(), counterBytes.begin(), counterBytes.end());
    frame.insert(frame.end(), cipher.begin(), cipher.end());
    return frame;
}

bdTestBytes bdTest_ResultSection(uint32_t count, uint32_t total, const bdTestBytes &records)
{
    bdTestTypedWriter writer;
    writer.u32(count);
    if (count != 0)
        writer.u32(total);
    writer.raw(records.data(), records.size());
    return writer.bytes();
}

bdTestServerPeer::bdTestServerPeer()
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(sa);
    if (m_listener >= 0 && bind(m_listener, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) == 0 &&
        listen(m_listener, 4) == 0 && getsockname(m_listener, reinterpret_cast<sockaddr *>(&sa), &length) == 0)
        m_port = ntohs(sa.sin_port);
    if (m_listener >= 0)
        SetNonBlocking(m_listener);
}

bdTestServerPeer::~bdTestServerPeer()
{
    closeClient();
    if (m_listener >= 0)
        close(m_listener);
}

bdAddr bdTestServerPeer::address() const
{
    return bdAddr(bdInAddr("127.0.0.1"), m_port);
}

void bdTestServerPeer::pump()
{
    if (m_client < 0) {
        m_client = accept(m_listener, nullptr, nullptr);
        if (m_client >= 0) {
            SetNonBlocking(m_client);
            ++m_clientCount;
            m_clientClosed = false;
            m_inbound.clear();
            resetSession();
        }
    }
    if (m_client < 0)
        return;
    // A short readiness wait keeps the rounds few; data on loopback is there at once.
    pollfd ready{m_client, POLLIN, 0};
    poll(&ready, 1, 1);
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t received = recv(m_client, buffer, sizeof(buffer), 0);
        if (received > 0) {
            m_inbound.insert(m_inbound.end(), buffer, buffer + received);
            continue;
        }
        if (received == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            close(m_client);
            m_client = -1;
            m_clientClosed = true;
        }
        return;
    }
}

void bdTestServerPeer::closeClient()
{
    if (m_client >= 0)
        close(m_client);
    m_client = -1;
    m_clientClosed = true;
}

void bdTestServerPeer::send(const bdTestBytes &bytes)
{
    size_t sent = 0;
    while (m_client >= 0 && sent < bytes.size()) {
        const ssize_t result = ::send(m_client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (result <= 0)
            return;
        sent += static_cast<size_t>(result);
    }
}

bool bdTestServerPeer::takeRaw(size_t n, bdTestBytes &out)
{
    if (m_inbound.size() < n)
        return false;
    out.assign(m_inbound.begin(), m_inbound.begin() + n);
    m_inbound.erase(m_inbound.begin(), m_inbound.begin() + n);
    return true;
}

bool bdTestServerPeer::takeFrame(bdTestFrame &frame)
{
    while (m_inbound.size() >= 4) {
        const uint32_t length = GetUInt32(m_inbound.data());
        if (length == 0) {
            ++m_keepAlives;
            m_inbound.erase(m_inbound.begin(), m_inbound.begin() + 4);
            continue;
        }
        if (m_inbound.size() < 4 + size_t(length))
            return false;
        frame.length = length;
        frame.flag = m_inbound[4];
        frame.body.assign(m_inbound.begin() + 5, m_inbound.begin() + 4 + length);
        m_inbound.erase(m_inbound.begin(), m_inbound.begin() + 4 + length);
        return true;
    }
    return false;
}

bool bdTest_ParseOpening(const bdTestBytes &body, uint32_t tailBytes, bdTestOpening &opening)
{
    opening.size = body.size();
    opening.firstByte = body.empty() ? 0 : body[0];
    const uint32_t bitCount = static_cast<uint32_t>(body.size() * 8);
    bdTestBitReader reader(body, bitCount);
    opening.typeCheckFlag = reader.bits(1) == 1;
    reader.bits(7);
    opening.loginBit = reader.bits(1) == 1;
    const bool tagged = reader.taggedUInt32(opening.first) && reader.taggedUInt32(opening.second);
    opening.tail.clear();
    for (uint32_t i = 0; i < tailBytes; ++i)
        opening.tail.push_back(static_cast<uint8_t>(reader.bits(8)));
    // The last byte holds at most 7 bits of padding.
    return tagged && reader.ok() && bitCount - reader.position() < 8;
}

bool bdTestAuthServer::readLogin(Login &login)
{
    bdTestBytes preamble;
    if (!m_preambleRead && !takeRaw(4, preamble))
        return false;
    m_preambleRead = true;
    bdTestFrame frame;
    return takeFrame(frame) && frame.flag == 0 && bdTest_ParseOpening(frame.body, 8, login);
}

bool bdTestAuthServer::keyHashMatches(const Login &login, const char *keyText)
{
    bdTestBytes digest = bdTest_Tiger(keyText, std::strlen(keyText));
    digest.resize(8);
    return digest == login.tail;
}

void bdTestAuthServer::sendReply(const Reply &reply, const char *keyText)
{
    bdTestBytes ticket(TICKET_SIZE, 0);
    PutUInt32(ticket, 0, reply.ticketMagic);
    PutUInt32(ticket, USER_TICKET_TITLE_OFFSET, bdTestKeys::TITLE_ID);
    std::copy(reply.sessionKey.begin(), reply.sessionKey.end(), ticket.begin() + USER_TICKET_SESSION_KEY_OFFSET);
    std::copy_n(reply.userName.begin(), std::min<size_t>(reply.userName.size(), USER_TICKET_NAME_SIZE),
                ticket.begin() + USER_TICKET_NAME_OFFSET);
    const bdTestBytes key = reply.ticketKey.empty() ? bdTest_Tiger(keyText, std::strlen(keyText)) : reply.ticketKey;
    const bdTestBytes iv = bdTest_IV(reply.ivSeed);

    bdTestBitWriter body;
    body.bits(1, 1);
    body.taggedUInt32(reply.errorCode);
    if (reply.errorCode == 700 && reply.type == 21) {
        body.taggedUInt32(reply.announcedNames < 0 ? static_cast<uint32_t>(reply.userNames.size())
                                                   : static_cast<uint32_t>(reply.announcedNames));
        for (const std::string &name : reply.userNames) {
            bdTestBytes record(USER_TICKET_NAME_SIZE, 0);
            std::copy_n(name.begin(), std::min<size_t>(name.size(), record.size()), record.begin());
            body.bytes(record);
        }
    } else if (reply.errorCode == 700) {
        body.taggedUInt32(reply.ivSeed);
        // Type 15 carries one ticket, the LSG ticket under the key; the others the user ticket
        // and the LSG ticket as it is.
        bdTestBytes first = reply.type == 15   ? bdTest_Des3(true, key, iv.data(), reply.lsgTicket)
                            : reply.type == 17 ? ticket
                                               : bdTest_Des3(true, key, iv.data(), ticket);
        if (reply.truncateTicket)
            first.resize(16);
        body.bytes(first);
        if (!reply.truncateTicket && reply.type != 15)
            body.bytes(reply.lsgTicket);
    }
    bdTestBytes payload{reply.type};
    payload.insert(payload.end(), body.data().begin(), body.data().end());
    send(bdTest_PlainFrame(payload));
}

bool bdTestLobbyServer::readGreeting(Greeting &greeting)
{
    bdTestBytes preamble;
    if (!m_preambleRead) {
        if (!takeRaw(8, preamble))
            return false;
        greeting.preambleValue = GetUInt32(preamble.data());
        greeting.maxReceiveSize = GetUInt32(preamble.data() + 4);
        m_preambleRead = true;
    }
    bdTestFrame frame;
    return takeFrame(frame) && frame.flag == 0 && bdTest_ParseOpening(frame.body, TICKET_SIZE, greeting);
}

bool bdTestLobbyServer::readRequest(Request &request)
{
    return readAnyRequest(request) && request.typed;
}

// Deciphers a client frame and checks it: counter, HMAC of the payload after its type byte.
bool bdTestLobbyServer::takeRequestFrame(Request &request, bdTestBytes &block, size_t &payloadStart)
{
    bdTestFrame frame;
    if (!takeFrame(frame))
        return false;
    request = Request();
    request.frameLength = frame.length;
    request.enciphered = frame.flag == 1;
    if (!request.enciphered) {
        block = frame.body;
        payloadStart = 0;
        return !block.empty();
    }
    if (frame.body.size() < 12 || (frame.body.size() - 4) % 8 != 0)
        return false;
    request.counter = GetUInt32(frame.body.data());
    m_clientCounters.push_back(request.counter);
    const bdTestBytes iv = bdTest_IV(request.counter);
    block = bdTest_Des3(false, m_sessionKey, iv.data(), bdTestBytes(frame.body.begin() + 4, frame.body.end()));
    if (block.size() < 5)
        return false;
    const bdTestBytes mac = bdTest_HmacSha1(m_sessionKey, block.data() + 5, block.size() - 5);
    request.integrityOk = std::equal(mac.begin(), mac.begin() + 4, block.begin());
    payloadStart = 4;
    return true;
}

// Padding bytes equal the counter's low byte and fill the block to a multiple of 8.
bool bdTestLobbyServer::readAnyRequest(Request &request)
{
    bdTestBytes block;
    size_t start = 0;
    if (!takeRequestFrame(request, block, start))
        return false;
    request.serviceID = block[start];
    size_t end = 0;
    request.typed = bdTest_ReadTypedValues(block, start + 1, request.values, &end);
    const uint8_t pad = static_cast<uint8_t>(request.counter);
    size_t payloadEnd = block.size();
    if (!request.enciphered) {
        request.typed = request.typed && end == block.size();
    } else if (request.typed) {
        payloadEnd = end;
        request.paddingOk = block.size() - end <= 7 && ((end + 7) & ~size_t(7)) == block.size() &&
                            std::all_of(block.begin() + end, block.end(), [&](uint8_t b) { return b == pad; });
    } else {
        // A raw payload ends where the padding begins.
        while (payloadEnd > start + 1 && block.size() - payloadEnd < 7 && block[payloadEnd - 1] == pad)
            --payloadEnd;
        request.paddingOk = true;
    }
    request.raw.assign(block.begin() + start + 1, block.begin() + payloadEnd);
    return true;
}

bool bdTestLobbyServer::readRawRequest(bdTestBytes &body)
{
    bdTestFrame frame;
    if (!takeFrame(frame) || frame.flag == 1)
        return false;
    body = frame.body;
    return true;
}

void bdTestLobbyServer::sendMessage(const bdTestBytes &payload, bool encipher)
{
    if (encipher)
        send(bdTest_ServerEncipheredFrame(payload, m_sessionKey, m_serverCounter++, m_frameMarker));
    else
        send(bdTest_PlainFrame(payload));
}

void bdTestLobbyServer::sendConnectionID(uint64_t id, bool encipher)
{
    bdTestTypedWriter writer;
    writer.rawByte(4).u64(id);
    sendMessage(writer.bytes(), encipher);
}

void bdTestLobbyServer::sendTaskReply(uint64_t transactionID, uint32_t errorCode, const bdTestBytes &results,
                                      bool encipher)
{
    bdTestTypedWriter writer;
    writer.rawByte(1).u64(transactionID).u32(errorCode);
    if (errorCode == 0)
        writer.u8(0).raw(results.data(), results.size());
    sendMessage(writer.bytes(), encipher);
}

void bdTestLobbyServer::sendPush(uint32_t pushType, const bdTestBytes &payload, bool encipher)
{
    bdTestTypedWriter writer;
    writer.rawByte(2).u32(pushType).raw(payload.data(), payload.size());
    sendMessage(writer.bytes(), encipher);
}

std::string bdTest_DescribeRequest(const bdTestLobbyServer::Request &request)
{
    std::string text = std::to_string(request.serviceID) + ":";
    for (const bdTestTypedValue &value : request.values) {
        switch (value.tag) {
        case TAG_NOTYPE:
            text += " end";
            break;
        case TAG_BOOL:
            text += " bool=" + std::to_string(value.number);
            break;
        case TAG_UINT8:
            text += " u8=" + std::to_string(value.number);
            break;
        case TAG_UINT16:
            text += " u16=" + std::to_string(value.number);
            break;
        case TAG_UINT32:
            text += " u32=" + std::to_string(value.number);
            break;
        case TAG_INT64:
            text += " i64=" + std::to_string(static_cast<int64_t>(value.number));
            break;
        case TAG_UINT64:
            text += " u64=" + std::to_string(value.number);
            break;
        case TAG_STRING:
            text += " str=" + value.text;
            break;
        case TAG_BLOB:
            text += " blob" + std::to_string(value.number);
            break;
        default:
            if (value.tag > ARRAY_TAG_OFFSET)
                text += " arr" + std::to_string(value.tag - ARRAY_TAG_OFFSET) + "[" + value.text + "]";
            else
                text += " tag" + std::to_string(value.tag);
            break;
        }
    }
    return text;
}
