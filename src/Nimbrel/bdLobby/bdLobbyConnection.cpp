#include "Nimbrel/bdLobby/bdLobbyConnection.h"

#include <cstring>
#include <mutex>

#include "Nimbrel/bdCore/bdHMac.h"
#include "Nimbrel/bdCore/bdHash.h"
#include "Nimbrel/bdCore/bdMutex.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static constexpr const char *LOG_CHANNEL = "bdLobby/bdLobbyConnection";

static constexpr uint8_t FLAG_PLAIN = 0;
static constexpr uint8_t FLAG_ENCIPHERED = 1;
static constexpr uint32_t LENGTH_SIZE = 4;
static constexpr uint32_t PLAIN_HEADER_SIZE = 5;
// Length, flag and counter; the integrity field follows inside the enciphered block.
static constexpr uint32_t ENCIPHERED_HEADER_SIZE = 9;
static constexpr uint32_t INTEGRITY_SIZE = 4;
static constexpr uint32_t CIPHER_BLOCK = 8;
// Bytes of a received frame's body in front of the payload: the type byte, or counter,
// integrity field and type byte.
static constexpr uint32_t RECEIVED_PLAIN_HEADER = 1;
static constexpr uint32_t RECEIVED_ENCIPHERED_HEADER = 9;
static constexpr uint32_t DISCARD_CHUNK = 256;

static uint32_t s_serverFrameMarker;

// One lock for every lobby connection: an enciphered frame takes its counter and its place in
// the queue together, so counters leave in order.
static bdMutex &bdLobbyConnection_SendLock()
{
    static bdMutex lock;
    return lock;
}

static void bdLobbyConnection_WriteUInt32(uint8_t *out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

static uint32_t bdLobbyConnection_ReadUInt32(const uint8_t *in)
{
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
           static_cast<uint32_t>(in[3]) << 24;
}

// The enciphered block of an n-byte payload: integrity field, payload, padding to 8.
static uint32_t bdLobbyConnection_BlockSize(uint32_t payloadSize)
{
    return (payloadSize + 11) & ~7u;
}

// A length whose body cannot hold its own header is refused (a correct server never sends
// one), as is an enciphered body that is not whole cipher blocks.
static bool bdLobbyConnection_FrameLengthFits(uint32_t length, uint8_t flag)
{
    if (flag != FLAG_ENCIPHERED)
        return length >= 2;
    return length >= 5 + CIPHER_BLOCK && (length - 5) % CIPHER_BLOCK == 0;
}

bdPendingBufferTransfer::bdPendingBufferTransfer(bdReference<bdTaskByteBuffer> buffer, uint32_t size)
    : m_buffer(buffer), m_position(buffer.notNull() ? buffer->getHeaderStart() : nullptr),
      m_remaining(m_position ? size : 0)
{
}

bdPendingBufferTransfer::bdPendingBufferTransfer(bdReference<bdByteBuffer> buffer, uint32_t size)
    : m_buffer(buffer), m_position(buffer.notNull() ? buffer->getData() : nullptr), m_remaining(m_position ? size : 0)
{
}

uint32_t bdPendingBufferTransfer::updateTransfer(uint32_t n)
{
    const uint32_t moved = n < m_remaining ? n : m_remaining;
    m_position += moved;
    m_remaining -= moved;
    return m_remaining;
}

bdLobbyConnection::bdLobbyConnection(bdReference<bdCommonAddr> serverAddr, uint32_t maxSendSize,
                                     uint32_t maxReceiveSize, bdLobbyConnectionListener *listener)
    : m_serverAddr(serverAddr), m_maxSendSize(maxSendSize), m_maxReceiveSize(maxReceiveSize), m_listener(listener)
{
    m_socket.create(false);
}

bdLobbyConnection::bdLobbyConnection(bdReference<bdCommonAddr> serverAddr, bdLobbyConnectionListener *listener)
    : bdLobbyConnection(serverAddr, DEFAULT_MAX_MESSAGE_SIZE, DEFAULT_MAX_MESSAGE_SIZE, listener)
{
}

bdLobbyConnection::~bdLobbyConnection()
{
    m_socket.close();
    m_sendQueue.clear();
    explicit_bzero(m_sessionKey, sizeof(m_sessionKey));
}

void bdLobbyConnection::setServerFrameMarker(uint32_t marker)
{
    s_serverFrameMarker = marker;
}

uint32_t bdLobbyConnection::getServerFrameMarker()
{
    return s_serverFrameMarker;
}

void bdLobbyConnection::setSessionKey(const uint8_t key[bdLobbyCredentials::SESSION_KEY_SIZE])
{
    std::memcpy(m_sessionKey, key, sizeof(m_sessionKey));
    m_cypher.init(m_sessionKey, sizeof(m_sessionKey));
}

bool bdLobbyConnection::connect(const bdLobbyCredentials &credentials)
{
    if (m_status != BD_UNINITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "A connection is connected only once.");
        return false;
    }
    const bdReference<bdLobbyConnection> self(this);
    setSessionKey(credentials.m_sessionKey);
    m_status = BD_CONNECTING;
    const bdAddr server = m_serverAddr.notNull() ? m_serverAddr->getPublicAddr() : bdAddr();
    const int32_t result = m_socket.connect(server);
    if (result == BD_NET_WOULD_BLOCK) {
        m_connectTimer.start();
        return true;
    }
    if (result == BD_NET_SUCCESS) {
        m_status = BD_CONNECTED;
        notifyConnect(true);
        return true;
    }
    close();
    return false;
}

void bdLobbyConnection::close()
{
    const bdReference<bdLobbyConnection> self(this);
    if (m_status == BD_CONNECTING)
        notifyConnect(false);
    else if (m_status == BD_CONNECTED)
        notifyDisconnect();
    m_status = BD_DISCONNECTED;
    m_socket.close();
}

void bdLobbyConnection::notifyConnect(bool connected)
{
    if (connected) {
        m_lastSendTimer.start();
        m_lastReceiveTimer.start();
    }
    if (!m_listener)
        return;
    if (connected)
        m_listener->onConnect(bdReference<bdLobbyConnection>(this));
    else
        m_listener->onConnectFailed(bdReference<bdLobbyConnection>(this));
}

void bdLobbyConnection::notifyDisconnect()
{
    if (m_listener)
        m_listener->onDisconnect(bdReference<bdLobbyConnection>(this));
}

bool bdLobbyConnection::pump()
{
    const bdReference<bdLobbyConnection> self(this);
    if (m_status == BD_CONNECTING && !pumpConnect())
        return false;
    if (m_status == BD_CONNECTING)
        return true;
    if (!pumpSendQueue())
        return false;
    pumpKeepAlive();
    return true;
}

// False when the connect failed and the connection was closed.
bool bdLobbyConnection::pumpConnect()
{
    int32_t socketStatus = BD_NET_SUCCESS;
    const bool finished = m_socket.checkStatus(socketStatus);
    if (!finished && socketStatus == BD_NET_SUCCESS) {
        if (m_connectTimer.getElapsedSeconds() <= CONNECT_TIMEOUT_SECONDS)
            return true;
        bdLogWarn(LOG_CHANNEL, "Failed to establish connection due to timeout");
        close();
        return false;
    }
    if (socketStatus != BD_NET_SUCCESS) {
        bdLogWarn(LOG_CHANNEL, "Failed to establish connection due to socket error %d", socketStatus);
        close();
        return false;
    }
    m_status = BD_CONNECTED;
    notifyConnect(true);
    return true;
}

// Sends from the front of the queue until it is empty or the socket takes no more; false when
// a socket error closed the connection.
bool bdLobbyConnection::pumpSendQueue()
{
    const std::lock_guard<bdMutex> lock(bdLobbyConnection_SendLock());
    while (m_status == BD_CONNECTED && !m_sendQueue.isEmpty()) {
        const bdReference<bdPendingBufferTransfer> transfer = m_sendQueue.getHead()->value;
        const int32_t result = m_socket.send(transfer->getPosition(), transfer->getRemaining());
        if (result > 0) {
            m_lastSendTimer.start();
            if (transfer->updateTransfer(static_cast<uint32_t>(result)) == 0)
                m_sendQueue.removeHead();
            continue;
        }
        switch (result) {
        case BD_NET_WOULD_BLOCK:
        case BD_NET_ADDRESS_IN_USE:
            return true;
        case BD_NET_CONNECTION_RESET:
        case BD_NET_MSG_SIZE:
            break;
        case BD_NET_NOT_CONNECTED:
            bdLogWarn(LOG_CHANNEL, "not connected to host!");
            break;
        case BD_NET_INVALID_HANDLE:
            bdLogWarn(LOG_CHANNEL, "invalid handle.");
            break;
        case BD_NET_SUBSYSTEM_ERROR:
            bdLogWarn(LOG_CHANNEL, "net subsystem error!");
            break;
        case BD_NET_ADDRESS_INVALID:
            bdLogInfo(LOG_CHANNEL, "Invalid address. Closing connection.");
            break;
        default:
            bdLogWarn(LOG_CHANNEL, "unknown error.");
            break;
        }
        close();
        return false;
    }
    return true;
}

void bdLobbyConnection::pumpKeepAlive()
{
    if (m_status != BD_CONNECTED)
        return;
    // While a frame waits in the queue, a keep-alive written past it could land inside that
    // frame's bytes; the frame itself keeps the connection busy.
    if (m_lastSendTimer.getElapsedSeconds() > KEEP_ALIVE_SECONDS && m_sendQueue.isEmpty()) {
        static const uint8_t KEEP_ALIVE[LENGTH_SIZE] = {};
        const int32_t sent = m_socket.send(KEEP_ALIVE, sizeof(KEEP_ALIVE));
        // A keep-alive the socket took only in part is finished through the queue, so the
        // stream stays in step.
        if (sent > 0 && static_cast<uint32_t>(sent) < sizeof(KEEP_ALIVE)) {
            bdReference<bdByteBuffer> rest(new bdByteBuffer(KEEP_ALIVE + sent, sizeof(KEEP_ALIVE) - sent, false));
            if (rest.notNull())
                queueTransfer(bdReference<bdPendingBufferTransfer>(
                    new bdPendingBufferTransfer(rest, sizeof(KEEP_ALIVE) - static_cast<uint32_t>(sent))));
        }
        m_lastSendTimer.start();
    }
    if (m_lastReceiveTimer.getElapsedSeconds() > RECEIVE_TIMEOUT_SECONDS) {
        bdLogWarn(LOG_CHANNEL, "Connection timed out\n");
        close();
    }
}

bool bdLobbyConnection::queueTransfer(const bdReference<bdPendingBufferTransfer> &transfer)
{
    if (transfer.isNull() || !transfer->getPosition())
        return false;
    const std::lock_guard<bdMutex> lock(bdLobbyConnection_SendLock());
    return m_sendQueue.insertAfter(m_sendQueue.getTail(), transfer);
}

bool bdLobbyConnection::sendTask(bdReference<bdTaskByteBuffer> buffer, uint32_t payloadSize, bool encrypt)
{
    const bdReference<bdLobbyConnection> self(this);
    bool queued = false;
    if (payloadSize > m_maxSendSize) {
        bdLogError(LOG_CHANNEL, "Message too big for outgoing buffer");
    } else if ((m_status == BD_CONNECTED || m_status == BD_CONNECTING) && buffer.notNull() && buffer->getData() &&
               payloadSize <= buffer->getSize()) {
        queued = encrypt ? frameEnciphered(buffer, payloadSize) : framePlain(buffer, payloadSize);
    }
    pump();
    buffer.release();
    return queued;
}

bool bdLobbyConnection::sendTask(const void *data, uint32_t size, bool encrypt)
{
    bdReference<bdTaskByteBuffer> buffer(new bdTaskByteBuffer(size, false));
    if (buffer.notNull() && size == 0)
        buffer->allocateBuffer();
    if (buffer.isNull() || !buffer->getData() || !buffer->write(data, size))
        return false;
    return sendTask(buffer, size, encrypt);
}

bool bdLobbyConnection::framePlain(const bdReference<bdTaskByteBuffer> &buffer, uint32_t payloadSize)
{
    buffer->setHeaderSize(PLAIN_HEADER_SIZE);
    uint8_t *header = buffer->getHeaderStart();
    bdLobbyConnection_WriteUInt32(header, payloadSize + 1);
    header[LENGTH_SIZE] = FLAG_PLAIN;
    return queueTransfer(
        bdReference<bdPendingBufferTransfer>(new bdPendingBufferTransfer(buffer, payloadSize + PLAIN_HEADER_SIZE)));
}

bool bdLobbyConnection::frameEnciphered(const bdReference<bdTaskByteBuffer> &buffer, uint32_t payloadSize)
{
    const std::lock_guard<bdMutex> lock(bdLobbyConnection_SendLock());
    const uint32_t blockSize = bdLobbyConnection_BlockSize(payloadSize);
    const uint32_t counter = m_sendCounter++;
    buffer->setHeaderSize(ENCIPHERED_HEADER_SIZE + INTEGRITY_SIZE);
    uint8_t *header = buffer->getHeaderStart();
    bdLobbyConnection_WriteUInt32(header, blockSize + 5);
    header[LENGTH_SIZE] = FLAG_ENCIPHERED;
    bdLobbyConnection_WriteUInt32(header + LENGTH_SIZE + 1, counter);
    if (!encipherBlock(header + ENCIPHERED_HEADER_SIZE, payloadSize, blockSize, counter))
        return false;
    return queueTransfer(bdReference<bdPendingBufferTransfer>(
        new bdPendingBufferTransfer(buffer, blockSize + ENCIPHERED_HEADER_SIZE)));
}

// Pads the block, writes the integrity field and enciphers it in place. The HMAC covers the
// payload after its type byte and the padding.
bool bdLobbyConnection::encipherBlock(uint8_t *block, uint32_t payloadSize, uint32_t blockSize, uint32_t counter)
{
    std::memset(block + INTEGRITY_SIZE + payloadSize, static_cast<uint8_t>(counter),
                blockSize - payloadSize - INTEGRITY_SIZE);
    uint8_t iv[bdHashTiger192::HASH_SIZE];
    if (!bdDeriveIV(counter, iv))
        return false;
    bdHMacSHA1 hmac(m_sessionKey, sizeof(m_sessionKey));
    uint8_t digest[bdHMacSHA1::HMAC_SIZE];
    uint32_t digestSize = sizeof(digest);
    if (!hmac.process(block + INTEGRITY_SIZE + 1, blockSize - INTEGRITY_SIZE - 1) ||
        !hmac.getData(digest, &digestSize) || digestSize < INTEGRITY_SIZE)
        return false;
    std::memcpy(block, digest, INTEGRITY_SIZE);
    return m_cypher.encrypt(iv, block, block, blockSize);
}

bool bdLobbyConnection::sendRaw(bdReference<bdByteBuffer> buffer, uint32_t size)
{
    const bdReference<bdLobbyConnection> self(this);
    bool queued = false;
    if ((m_status == BD_CONNECTED || m_status == BD_CONNECTING) && buffer.notNull() && buffer->getData() &&
        size <= buffer->getSize())
        queued = queueTransfer(bdReference<bdPendingBufferTransfer>(new bdPendingBufferTransfer(buffer, size)));
    pump();
    return queued;
}

bool bdLobbyConnection::sendRaw(const void *data, uint32_t size)
{
    bdReference<bdByteBuffer> buffer(new bdByteBuffer(data, size, false));
    if (buffer.isNull() || (size > 0 && !buffer->getData()))
        return false;
    return sendRaw(buffer, size);
}

void bdLobbyConnection::resetReceive()
{
    m_sizeBytesReceived = 0;
    m_frameFlag = 0;
    m_messageSize = 0;
    m_discardRemaining = 0;
    m_discarding = false;
    m_receiveBuffer.release();
    m_receiveTransfer.release();
}

int32_t bdLobbyConnection::recvMessageSize()
{
    const int32_t result = m_socket.receive(m_sizeBuffer + m_sizeBytesReceived, LENGTH_SIZE - m_sizeBytesReceived);
    if (result <= 0)
        return result;
    m_lastReceiveTimer.start();
    m_sizeBytesReceived += static_cast<uint32_t>(result);
    if (m_sizeBytesReceived < LENGTH_SIZE)
        return result;
    m_messageSize = bdLobbyConnection_ReadUInt32(m_sizeBuffer);
    if (m_messageSize > m_maxReceiveSize) {
        bdLogWarn(LOG_CHANNEL, "Message received is too large to fit in the receive buffer.");
        close();
        return BD_NET_NOT_CONNECTED;
    }
    m_receiveState = m_messageSize == 0 ? BD_RECV_RESET : BD_RECV_HEADER;
    return result;
}

int32_t bdLobbyConnection::recvMessageHeader()
{
    const int32_t result = m_socket.receive(&m_frameFlag, 1);
    if (result <= 0)
        return result;
    m_lastReceiveTimer.start();
    m_receiveState = BD_RECV_DATA;
    const uint32_t headerSize = m_frameFlag == FLAG_ENCIPHERED ? RECEIVED_ENCIPHERED_HEADER : RECEIVED_PLAIN_HEADER;
    if (bdLobbyConnection_FrameLengthFits(m_messageSize, m_frameFlag)) {
        m_receiveBuffer = bdReference<bdTaskByteBuffer>(new bdTaskByteBuffer(m_messageSize - headerSize - 1, true));
        if (m_receiveBuffer.notNull() && !m_receiveBuffer->getData())
            m_receiveBuffer->allocateBuffer();
        if (m_receiveBuffer.notNull() && m_receiveBuffer->setHeaderSize(headerSize)) {
            m_receiveTransfer = bdReference<bdPendingBufferTransfer>(
                new bdPendingBufferTransfer(m_receiveBuffer, m_messageSize - 1));
            if (m_receiveTransfer.notNull())
                return result;
        }
        bdLogWarn(LOG_CHANNEL, "No memory for a message of %u bytes; dropping it.", m_messageSize);
    } else {
        bdLogWarn(LOG_CHANNEL, "Message of %u bytes cannot hold its header; dropping it.", m_messageSize);
    }
    // The body is skipped so that the next frame is read from its length.
    m_receiveBuffer.release();
    m_receiveTransfer.release();
    m_discarding = true;
    m_discardRemaining = m_messageSize - 1;
    if (m_discardRemaining == 0)
        m_receiveState = BD_RECV_RESET;
    return result;
}

int32_t bdLobbyConnection::recvMessageBody()
{
    if (m_discarding) {
        uint8_t scratch[DISCARD_CHUNK];
        const uint32_t wanted = m_discardRemaining < DISCARD_CHUNK ? m_discardRemaining : DISCARD_CHUNK;
        const int32_t result = m_socket.receive(scratch, wanted);
        if (result <= 0)
            return result;
        m_lastReceiveTimer.start();
        m_discardRemaining -= static_cast<uint32_t>(result);
        if (m_discardRemaining == 0)
            m_receiveState = BD_RECV_RESET;
        return result;
    }
    const int32_t result = m_socket.receive(m_receiveTransfer->getPosition(), m_receiveTransfer->getRemaining());
    if (result <= 0)
        return result;
    m_lastReceiveTimer.start();
    if (m_receiveTransfer->updateTransfer(static_cast<uint32_t>(result)) == 0)
        m_receiveState = BD_RECV_COMPLETE;
    return result;
}

// Runs the receive states while they advance; false when the connection is no longer up.
bool bdLobbyConnection::recvMessageData()
{
    int32_t lastResult = BD_NET_WOULD_BLOCK;
    while (m_status == BD_CONNECTED) {
        const ReceiveState before = m_receiveState;
        switch (m_receiveState) {
        case BD_RECV_RESET:
            resetReceive();
            m_receiveState = BD_RECV_SIZE;
            break;
        case BD_RECV_SIZE:
            lastResult = recvMessageSize();
            break;
        case BD_RECV_HEADER:
            lastResult = recvMessageHeader();
            break;
        case BD_RECV_DATA:
            lastResult = recvMessageBody();
            break;
        case BD_RECV_COMPLETE:
            break;
        }
        if (m_receiveState == before)
            break;
    }
    if (m_status == BD_CONNECTED && m_receiveState != BD_RECV_COMPLETE && lastResult <= 0)
        reportReceiveResult(lastResult);
    return m_status == BD_CONNECTED;
}

void bdLobbyConnection::reportReceiveResult(int32_t result)
{
    switch (result) {
    case 0:
        // The server closed the connection.
        m_status = BD_DISCONNECTING;
        notifyDisconnect();
        m_status = BD_DISCONNECTED;
        m_socket.close();
        break;
    case BD_NET_CONNECTION_RESET:
        bdLogInfo(LOG_CHANNEL, "Received 'connection reset'. Closing connection.");
        close();
        break;
    case BD_NET_MSG_SIZE:
        bdLogWarn(LOG_CHANNEL, "Couldn't receive message. Buffer too small?");
        break;
    case BD_NET_WOULD_BLOCK:
    case BD_NET_INTERRUPTED:
    case BD_NET_INVALID_ARGUMENT:
    case BD_NET_NOT_CONNECTED:
        break;
    default:
        bdLogWarn(LOG_CHANNEL, "net error. status : %i", result);
        break;
    }
}

// Deciphers an enciphered frame in place and checks the server's marker.
bool bdLobbyConnection::decipherFrame()
{
    uint8_t *header = m_receiveBuffer->getHeaderStart();
    const uint32_t counter = bdLobbyConnection_ReadUInt32(header);
    uint8_t iv[bdHashTiger192::HASH_SIZE];
    uint8_t *block = header + LENGTH_SIZE;
    const uint32_t blockSize = m_messageSize - 5;
    if (!bdDeriveIV(counter, iv) || !m_cypher.decrypt(iv, block, block, blockSize) ||
        bdLobbyConnection_ReadUInt32(block) != s_serverFrameMarker) {
        bdLogWarn(LOG_CHANNEL, "Decryption failed.");
        return false;
    }
    return true;
}

bool bdLobbyConnection::readCompleteFrame(uint8_t *type)
{
    if (m_frameFlag == FLAG_ENCIPHERED) {
        if (!decipherFrame())
            return false;
        *type = m_receiveBuffer->getHeaderStart()[RECEIVED_ENCIPHERED_HEADER - 1];
        return true;
    }
    *type = m_receiveBuffer->getHeaderStart()[0];
    return true;
}

// Pumps and receives; with a complete frame examined the next call starts a new one.
bool bdLobbyConnection::receiveFrame(uint8_t *type)
{
    if (m_status == BD_DISCONNECTED)
        return false;
    pump();
    if (m_status != BD_CONNECTED || !recvMessageData() || !isMessageComplete())
        return false;
    m_receiveState = BD_RECV_RESET;
    if (readCompleteFrame(type))
        return true;
    // Nothing of a frame that did not decipher is handed on.
    m_receiveBuffer.release();
    m_receiveTransfer.release();
    return false;
}

bool bdLobbyConnection::getMessageToDispatch(uint8_t *type, bdReference<bdByteBuffer> &message)
{
    const bdReference<bdLobbyConnection> self(this);
    if (!receiveFrame(type))
        return false;
    message = bdReference<bdByteBuffer>(m_receiveBuffer.get());
    return true;
}

bool bdLobbyConnection::getMessageToDispatch(uint8_t *type, bdReference<bdBitBuffer> &message)
{
    const bdReference<bdLobbyConnection> self(this);
    if (!receiveFrame(type))
        return false;
    const uint32_t size = m_receiveBuffer->getSize();
    message = bdReference<bdBitBuffer>(new bdBitBuffer(m_receiveBuffer->getData(), size * 8, true));
    return message.notNull();
}
