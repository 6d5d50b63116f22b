/*
 * Runs one connection over datagrams: a cookie handshake, reliable and unreliable messages,
 * heartbeats and an orderly shutdown, all steered by m_state. receive() hands each chunk to a
 * handler, which may change the state and queue a reply in m_controlQueue; nothing is sent from
 * there. getDataToSend() builds the next datagram from that queue and the send windows, and it
 * also drives resends, time-outs and the shutdown steps, so it has to be called regularly even
 * when there is no message to send.
 */
#include "Nimbrel/bdConnection/bdUnicastConnection.h"

#include <cmath>

#include "Nimbrel/bdConnection/bdPacket.h"
#include "Nimbrel/bdCore/bdUtilities.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static constexpr const char *LOG_CHANNEL = "bdConnection/unicastConnection";

void bdConnectionStatistics::addSent(uint32_t size)
{
    bytesSent += size + HEADER_BYTES;
    // The average gives the newest packet half the weight: sizes 100, 300 and 100 yield 100, 200
    // and 150. It is computed before packetsSent is raised, because a count of 0 marks the first
    // packet.
    averageSent = packetsSent == 0 ? size : (averageSent + size) / 2;
    ++packetsSent;
    largestSent = size > largestSent ? size : largestSent;
    smallestSent = size < smallestSent ? size : smallestSent;
}

// The byte total is not touched here. receive() adds it before parsing, so a malformed packet
// counts in the bytes but not in the packet figures.
void bdConnectionStatistics::addReceived(uint32_t size)
{
    averageReceived = packetsReceived == 0 ? size : (averageReceived + size) / 2;
    ++packetsReceived;
    largestReceived = size > largestReceived ? size : largestReceived;
    smallestReceived = size < smallestReceived ? size : smallestReceived;
}

void bdConnectionStatistics::addRoundTrip(float seconds)
{
    // The first value seeds both extremes, so the initial contents of the two fields cannot
    // distort them.
    if (!hasRoundTrip) {
        largestRoundTrip = smallestRoundTrip = seconds;
        hasRoundTrip = true;
    }
    largestRoundTrip = seconds > largestRoundTrip ? seconds : largestRoundTrip;
    smallestRoundTrip = seconds < smallestRoundTrip ? seconds : smallestRoundTrip;
    lastRoundTrip = seconds;
}

bdUnicastConnection::bdUnicastConnection(bdAddressMap *addressMap) : m_addressMap(addressMap)
{
    // Construction goes on without a map, so handleInit() and handleCookieEcho() test the pointer
    // again before they use it.
    if (!m_addressMap)
        bdLogError(LOG_CHANNEL, "Addr map pointer not initialised.");
    reset();
}

bdUnicastConnection::~bdUnicastConnection()
{
    delete m_reliableSendWindow;
    delete m_reliableReceiveWindow;
}

// Drops both reliable windows and every queued chunk, and draws a new local tag. m_state is left
// to the caller. Round-trip values of 0 tell updateRoundTrip() that no sample has been taken yet.
void bdUnicastConnection::reset()
{
    delete m_reliableSendWindow;
    m_reliableSendWindow = nullptr;
    delete m_reliableReceiveWindow;
    m_reliableReceiveWindow = nullptr;
    m_controlQueue.clear();
    m_unreliableSendWindow.clear();
    m_unreliableReceiveWindow.clear();
    m_lastSend.start();
    m_lastReceive.start();
    m_initTries = 0;
    m_cookieEchoTries = 0;
    m_shutdownTries = 0;
    m_localTag = bdRandomUInt32();
    m_peerTag = 0;
    m_smoothedRoundTrip = 0.0f;
    m_roundTripVariance = 0.0f;
}

bdConnectionStatus bdUnicastConnection::getStatus() const
{
    switch (m_state) {
    case BD_UC_CLOSED:
        return BD_CONNECTION_DISCONNECTED;
    case BD_UC_COOKIE_WAIT:
    case BD_UC_COOKIE_ECHOED:
        return BD_CONNECTION_CONNECTING;
    case BD_UC_ESTABLISHED:
        return BD_CONNECTION_CONNECTED;
    case BD_UC_SHUTDOWN_PENDING:
    case BD_UC_SHUTDOWN_SENT:
    case BD_UC_SHUTDOWN_RECEIVED:
    case BD_UC_SHUTDOWN_ACK_SENT:
        return BD_CONNECTION_DISCONNECTING;
    }
    bdLogWarn(LOG_CHANNEL, "Unknown state");
    return BD_CONNECTION_DISCONNECTED;
}

bool bdUnicastConnection::connect()
{
    if (m_state != BD_UC_CLOSED) {
        bdLogWarn(LOG_CHANNEL, "failed to connect!");
        return false;
    }
    // The INIT is queued while the state is still BD_UC_CLOSED, which is why sendInit() accepts
    // that state besides BD_UC_COOKIE_WAIT. If queueing fails, the state stays closed.
    bdConnection::connect();
    if (!sendInit()) {
        bdLogWarn(LOG_CHANNEL, "failed to connect!");
        return false;
    }
    setState(BD_UC_COOKIE_WAIT);
    return true;
}

// During the handshake the connection closes at once. An established one is only marked here:
// send() refuses new messages from now on, and advanceShutdown() sends the SHUTDOWN when the
// reliable chunks are acknowledged. The guard limits how long this may take. In other states the
// call does nothing.
void bdUnicastConnection::disconnect()
{
    if (m_state == BD_UC_COOKIE_WAIT || m_state == BD_UC_COOKIE_ECHOED) {
        close();
    } else if (m_state == BD_UC_ESTABLISHED) {
        setState(BD_UC_SHUTDOWN_PENDING);
        m_shutdownGuard.start();
    }
}

void bdUnicastConnection::close()
{
    // The event depends on the state being left, so it is chosen before setState(). The range test
    // relies on the enumerators from BD_UC_ESTABLISHED to BD_UC_SHUTDOWN_ACK_SENT being
    // consecutive. Closing a closed connection notifies nobody.
    if (m_state >= BD_UC_ESTABLISHED && m_state <= BD_UC_SHUTDOWN_ACK_SENT)
        notifyListeners(BD_ON_DISCONNECT);
    else if (m_state == BD_UC_COOKIE_WAIT || m_state == BD_UC_COOKIE_ECHOED)
        notifyListeners(BD_ON_CONNECT_FAILED);
    setState(BD_UC_CLOSED);
    bdConnection::close();
    // Nothing is resent once closed; the chunks already queued (a SHUTDOWN-COMPLETE) still go.
    m_initTimer.stop();
    m_cookieEchoTimer.stop();
    m_shutdownTimer.stop();
    m_shutdownGuard.stop();
}

// True means that the message is queued, not that it was sent or received. A reliable message is
// refused while the send window has no free entry, and the caller may try again after more
// acknowledgements.
bool bdUnicastConnection::send(bdReference<bdMessage> message, bool reliable)
{
    if (m_state != BD_UC_ESTABLISHED) {
        bdLogWarn(LOG_CHANNEL, "connection not established.");
        return false;
    }
    if (message.isNull())
        return false;
    if (message->getSize() > BD_MAX_MESSAGE_SIZE) {
        bdLogWarn(LOG_CHANNEL, "Message size > BD_MAX_MESSAGE_SIZE (%u > %u).", message->getSize(),
                  BD_MAX_MESSAGE_SIZE);
        return false;
    }
    const bdReference<bdDataChunk> chunk(new bdDataChunk(message, !reliable));
    if (chunk.isNull())
        return false;
    if (!reliable) {
        m_unreliableSendWindow.add(chunk);
        return true;
    }
    // Created with the first reliable message. While it is absent, handleSAck() rejects any SACK,
    // and the shutdown checks treat everything as acknowledged.
    if (!m_reliableSendWindow)
        m_reliableSendWindow = new bdReliableSendWindow();
    if (!m_reliableSendWindow || !m_reliableSendWindow->add(chunk)) {
        bdLogWarn(LOG_CHANNEL, "Failed to add message to reliable send window.");
        return false;
    }
    return true;
}

// Unreliable messages are looked at only when the reliable stream has nothing ready in order. The
// state is not checked, so messages that have arrived can be read outside BD_UC_ESTABLISHED too.
bool bdUnicastConnection::getMessageToDispatch(bdReference<bdMessage> &message)
{
    bdReference<bdDataChunk> chunk;
    if ((m_reliableReceiveWindow && m_reliableReceiveWindow->getNextToRead(chunk)) ||
        m_unreliableReceiveWindow.getNext(chunk)) {
        message = chunk->getMessage();
        return true;
    }
    return false;
}

// Appends to the tail and refuses a null chunk. Set ownPacket for an INIT-ACK only, because
// addControlChunks() casts such a chunk to that type to find its tag.
bool bdUnicastConnection::queueControl(const bdReference<bdChunk> &chunk, bool ownPacket)
{
    return chunk.notNull() && m_controlQueue.insertAfter(m_controlQueue.getTail(), ControlEntry{chunk, ownPacket});
}

// One more send of a control chunk; false once all sends are used.
bool bdUnicastConnection::countTry(uint8_t &tries)
{
    // Held at 255, since a wrap to 0 would grant a new round of sends.
    if (tries < UINT8_MAX)
        ++tries;
    return tries <= MAX_CONTROL_SENDS;
}

// Needs a non-null m_addressMap, which the callers check. An address the map does not know leaves
// the common address as it was.
void bdUnicastConnection::recordCommonAddr()
{
    bdReference<bdCommonAddr> commonAddr;
    bdSecurityID secID;
    if (m_addressMap->addrToCommonAddr(getAddrHandle(), commonAddr, secID))
        setCommonAddr(commonAddr);
}

// The try is counted before anything is queued. Once the tries are used up, the false result makes
// resendByTimer() close the connection.
bool bdUnicastConnection::sendInit()
{
    if (!countTry(m_initTries))
        return false;
    m_initTimer.start();
    if (!queueControl(new bdInitChunk(m_localTag)))
        return false;
    bdLogInfo(LOG_CHANNEL, "uc::sending init: m_localTag: %d", static_cast<int32_t>(m_localTag));
    // False in a later state, where an INIT has no place; resendByTimer() would then close the
    // connection.
    return m_state == BD_UC_CLOSED || m_state == BD_UC_COOKIE_WAIT;
}

// Answers an INIT without changing m_state. The tags the connection would run under travel in the
// cookie and come back in the COOKIE-ECHO, where handleCookieEcho() decides by them.
bool bdUnicastConnection::sendInitAck(const bdInitChunk &init)
{
    const uint32_t initTag = init.getInitTag();
    bdCookie cookie;
    switch (m_state) {
    case BD_UC_CLOSED:
    case BD_UC_SHUTDOWN_ACK_SENT:
        // There is no running association to protect here, so the peer's tag is taken at once and
        // the tie tags stay 0.
        m_peerTag = initTag;
        cookie = bdCookie(m_localTag, initTag, 0, 0);
        break;
    // Both sides are connecting at the same time. Keeping m_localTag in the cookie lets
    // handleCookieEcho() recognise the echo as belonging to this attempt.
    case BD_UC_COOKIE_WAIT:
        cookie = bdCookie(m_localTag, initTag, 0, 0);
        break;
    case BD_UC_COOKIE_ECHOED:
        // The tie tags record the tags in use, as the peer's tag is already known from its
        // INIT-ACK.
        cookie = bdCookie(m_localTag, initTag, m_localTag, m_peerTag);
        break;
    case BD_UC_ESTABLISHED:
    case BD_UC_SHUTDOWN_PENDING:
    case BD_UC_SHUTDOWN_SENT:
    case BD_UC_SHUTDOWN_RECEIVED:
        // Open already: a restarted peer gets a tag of its own, and the tie tags let its echo
        // be recognised.
        cookie = bdCookie(bdRandomUInt32(), initTag, m_localTag, m_peerTag);
        break;
    default:
        bdLogError(LOG_CHANNEL, "bdUnicastConnection::sendInitAck(): Failed to send init ack.");
        return false;
    }
    // The tag is taken from the cookie, not from m_localTag, because the two differ when an open
    // connection answers with a random one.
    const bdReference<bdInitAckChunk> initAck(new bdInitAckChunk(cookie.getLocalTag(), cookie, initTag));
    if (initAck.isNull() || initAck->getCookieData().isNull()) {
        bdLogError(LOG_CHANNEL, "bdUnicastConnection::sendInitAck(): Failed to send init ack.");
        return false;
    }
    bdLogInfo(LOG_CHANNEL, "uc::sending init ack: m_localTag/localTag/m_peerTag: %d/%d/%d",
              static_cast<int32_t>(m_localTag), static_cast<int32_t>(cookie.getLocalTag()),
              static_cast<int32_t>(m_peerTag));
    // It needs its own packet because it goes out under the tag from the INIT, which may differ
    // from m_peerTag.
    return queueControl(initAck, true);
}

bool bdUnicastConnection::sendCookieEcho(const bdReference<bdInitAckChunk> &initAck)
{
    if (initAck.isNull())
        return false;
    // Kept so that resendByTimer() can repeat the echo with the same cookie.
    m_lastInitAck = initAck;
    if (!countTry(m_cookieEchoTries))
        return false;
    m_cookieEchoTimer.start();
    if (!queueControl(new bdCookieEchoChunk(initAck->getCookieData())))
        return false;
    bdLogInfo(LOG_CHANNEL, "uc::sending cookie echo: m_localTag/m_peerTag: %d/%d", static_cast<int32_t>(m_localTag),
              static_cast<int32_t>(m_peerTag));
    return true;
}

bool bdUnicastConnection::sendCookieAck()
{
    if (!queueControl(new bdCookieAckChunk()))
        return false;
    bdLogInfo(LOG_CHANNEL, "uc::sending cookie ack: m_localTag/m_peerTag: %d/%d", static_cast<int32_t>(m_localTag),
              static_cast<int32_t>(m_peerTag));
    return true;
}

// SHUTDOWN and SHUTDOWN-ACK share their try count and resend timer.
bool bdUnicastConnection::sendShutdownChunk(bool ack)
{
    if (!countTry(m_shutdownTries))
        return false;
    const uint32_t tries = m_shutdownTries;
    const uint32_t maxTries = MAX_CONTROL_SENDS;
    if (ack)
        bdLogInfo(LOG_CHANNEL, "uc::sending shutdown ack (%u/%u)", tries, maxTries);
    else
        bdLogInfo(LOG_CHANNEL, "uc::sending shutdown (%u/%u)", tries, maxTries);
    const bdReference<bdChunk> chunk(ack ? static_cast<bdChunk *>(new bdShutdownAckChunk())
                                         : static_cast<bdChunk *>(new bdShutdownChunk()));
    if (!queueControl(chunk))
        return false;
    // Started after queueing, so it measures from the latest SHUTDOWN or SHUTDOWN-ACK that was
    // really queued.
    m_shutdownTimer.start();
    return true;
}

bool bdUnicastConnection::sendShutdownComplete()
{
    bdLogInfo(LOG_CHANNEL, "uc::sending shutdown complete");
    return queueControl(new bdShutdownCompleteChunk());
}

bool bdUnicastConnection::answerHeartbeat()
{
    m_lastReceive.start();
    // The answer is left out when a control chunk is waiting or reliable data is unacknowledged,
    // since that traffic already shows the peer that this side is alive.
    if (m_controlQueue.isEmpty() && (!m_reliableSendWindow || m_reliableSendWindow->isAllAcked()))
        queueControl(new bdHeartbeatAckChunk());
    return true;
}

bool bdUnicastConnection::receive(const uint8_t *data, uint32_t length)
{
    // Checked here and in getDataToSend(), so a stalled shutdown ends whichever of the two is
    // called first.
    if (m_shutdownGuard.getElapsedSeconds() > SHUTDOWN_GUARD_SECONDS) {
        close();
        return false;
    }
    m_statistics.addReceivedBytes(length);
    if (length == 0) {
        bdLogWarn(LOG_CHANNEL, "Received zero size packet passed.");
        return false;
    }
    bdPacket packet;
    if (!packet.deserialize(data, length)) {
        bdLogWarn(LOG_CHANNEL, "bdUnicastConnection::receive(): Invalid packet received.");
        return false;
    }
    m_statistics.addReceived(length);

    // Only the first chunk can be a handshake chunk, and it is offered before the packet's tag is
    // compared: an INIT or COOKIE-ECHO may come from a peer that does not share the current tags.
    // The INIT-ACK and COOKIE-ACK handlers compare the tag themselves. A chunk that was handled
    // with success is released so that the loop below does not see it again.
    bool result = false;
    bdReference<bdChunk> current;
    packet.removeChunk(current);
    if (current.notNull() && handleHandshakeChunk(current, packet.getVerificationTag(), result) && result)
        current.release();
    // Compared after the handshake step, because a COOKIE-ECHO may just have set m_localTag. Data
    // bundled behind the echo is then accepted from the same packet.
    if (packet.getVerificationTag() == m_localTag) {
        if (current.isNull())
            packet.removeChunk(current);
        while (current.notNull()) {
            bool handled = false;
            const bool chunkResult = handleChunk(current, handled);
            // The last handled chunk decides: a refused DATA chunk followed by a good SACK yields
            // true. Types that handleChunk() does not know leave the result alone.
            if (handled)
                result = chunkResult;
            current.release();
            packet.removeChunk(current);
        }
    }
    if (result)
        m_lastReceive.start();
    // A packet that leaves the state at SHUTDOWN_SENT is answered with another SHUTDOWN. Each one
    // uses up a try, and the connection closes when none is left.
    if (m_state == BD_UC_SHUTDOWN_SENT && !sendShutdownChunk(false))
        close();
    return result;
}

// The return value says whether the type belongs to the handshake, while result says whether
// handling it succeeded. A type with false is left for handleChunk().
bool bdUnicastConnection::handleHandshakeChunk(const bdReference<bdChunk> &chunk, uint32_t tag, bool &result)
{
    switch (chunk->getType()) {
    case BD_CT_INIT:
        result = handleInit(static_cast<const bdInitChunk &>(*chunk));
        return true;
    case BD_CT_INIT_ACK:
        result = handleInitAck(bdReference<bdInitAckChunk>(static_cast<bdInitAckChunk *>(chunk.get())), tag);
        return true;
    case BD_CT_COOKIE_ECHO:
        result = handleCookieEcho(static_cast<const bdCookieEchoChunk &>(*chunk));
        return true;
    case BD_CT_COOKIE_ACK:
        result = handleCookieAck(tag);
        return true;
    default:
        return false;
    }
}

bool bdUnicastConnection::handleChunk(const bdReference<bdChunk> &chunk, bool &handled)
{
    handled = true;
    switch (chunk->getType()) {
    case BD_CT_DATA:
        return handleData(bdReference<bdDataChunk>(static_cast<bdDataChunk *>(chunk.get())));
    case BD_CT_SACK:
        return handleSAck(static_cast<const bdSAckChunk &>(*chunk));
    case BD_CT_HEARTBEAT:
        return answerHeartbeat();
    case BD_CT_HEARTBEAT_ACK:
        m_lastReceive.start();
        return true;
    case BD_CT_SHUTDOWN:
        return handleShutdown();
    case BD_CT_SHUTDOWN_ACK:
        return handleShutdownAck();
    case BD_CT_SHUTDOWN_COMPLETE:
        return handleShutdownComplete();
    default:
        handled = false;
        return false;
    }
}

bool bdUnicastConnection::handleInit(const bdInitChunk &init)
{
    if (!m_addressMap) {
        bdLogError(LOG_CHANNEL, "Addr map pointer not initialised.");
        return false;
    }
    recordCommonAddr();
    // 0 stands for an unknown peer tag, as reset() sets it, so it cannot serve as a real one.
    if (init.getInitTag() == 0) {
        bdLogWarn(LOG_CHANNEL, "handleInit: invalid init tag (%u)", init.getInitTag());
        return false;
    }
    bdLogInfo(LOG_CHANNEL, "uc::handling init: m_localTag: %d", static_cast<int32_t>(m_localTag));
    return sendInitAck(init);
}

bool bdUnicastConnection::handleInitAck(const bdReference<bdInitAckChunk> &initAck, uint32_t tag)
{
    // Once the echo is queued the state is BD_UC_COOKIE_ECHOED, so a repeated INIT-ACK ends here.
    if (m_state != BD_UC_COOKIE_WAIT)
        return false;
    if (tag != m_localTag) {
        bdLogWarn(LOG_CHANNEL, "Invalid verification tag on init ack.");
        return false;
    }
    m_peerTag = initAck->getInitTag();
    if (m_peerTag == 0) {
        bdLogWarn(LOG_CHANNEL, "handleInitAck: invalid init tag (%u)", m_peerTag);
        return false;
    }
    bdLogInfo(LOG_CHANNEL, "uc::handling init ack: m_localTag/m_peerTag: %d/%d", static_cast<int32_t>(m_localTag),
              static_cast<int32_t>(m_peerTag));
    if (!sendCookieEcho(initAck))
        return false;
    // If this timer kept running, it would fire in BD_UC_COOKIE_ECHOED, where sendInit() returns
    // false and resendByTimer() closes the connection.
    m_initTimer.stop();
    setState(BD_UC_COOKIE_ECHOED);
    return true;
}

// Compares the cookie's tags with the current ones to tell four cases apart: a new connection, a
// restarted peer, an echo for this very association, and anything else. The COOKIE-ACK is merely
// queued here; getDataToSend() stamps it with the m_peerTag that holds by then.
bool bdUnicastConnection::handleCookieEcho(const bdCookieEchoChunk &echo)
{
    const bdCookie &cookie = echo.getCookie();
    const uint32_t local = cookie.getLocalTag();
    const uint32_t peer = cookie.getPeerTag();
    if (m_state == BD_UC_CLOSED) {
        if (!m_addressMap) {
            bdLogError(LOG_CHANNEL, "Addr map pointer not initialised.");
            return false;
        }
        recordCommonAddr();
        // Both tags come from the cookie, so the connection opens under the values the INIT-ACK
        // announced even if m_localTag has changed since.
        m_localTag = local;
        m_peerTag = peer;
        bdLogInfo(LOG_CHANNEL, "uc::handling cookie echo: m_localTag/m_peerTag: %d/%d",
                  static_cast<int32_t>(m_localTag), static_cast<int32_t>(m_peerTag));
        if (!sendCookieAck())
            return false;
        setState(BD_UC_ESTABLISHED);
        notifyListeners(BD_ON_CONNECT);
        return true;
    }
    // Both tags are new, yet the tie tags name the current association. Example: with tags 5 and
    // 9, an INIT with tag 7 gets a cookie of local 21, peer 7 and ties 5 and 9. Its echo passes,
    // as 21 differs from 5, 7 differs from 9, and both ties match.
    if (m_localTag != local && m_peerTag != peer && m_localTag == cookie.getLocalTieTag() &&
        m_peerTag == cookie.getPeerTieTag()) {
        // The peer restarted: start over under the cookie's tags.
        reset();
        if (!sendCookieAck())
            return false;
        bdLogInfo(LOG_CHANNEL, "uc::handling cookie echo: m_localTag/m_peerTag: %d/%d",
                  static_cast<int32_t>(local), static_cast<int32_t>(peer));
        if (!m_addressMap) {
            bdLogError(LOG_CHANNEL, "Addr map pointer not initialised.");
            return false;
        }
        recordCommonAddr();
        m_localTag = local;
        m_peerTag = peer;
        setState(BD_UC_ESTABLISHED);
        notifyListeners(BD_ON_RECONNECT);
        return true;
    }
    // The echo matches this association, as when both sides connect at once or a COOKIE-ACK was
    // lost. In BD_UC_ESTABLISHED it is acknowledged again without a second BD_ON_CONNECT.
    if (m_localTag == local) {
        if (m_state != BD_UC_ESTABLISHED) {
            setState(BD_UC_ESTABLISHED);
            notifyListeners(BD_ON_CONNECT);
        }
        m_peerTag = peer;
        // The handshake is complete by this route, so neither the INIT nor the COOKIE-ECHO may be
        // resent.
        m_initTimer.stop();
        m_cookieEchoTimer.stop();
        return sendCookieAck();
    }
    return m_peerTag != peer;
}

bool bdUnicastConnection::handleCookieAck(uint32_t tag)
{
    if (tag != m_localTag) {
        bdLogWarn(LOG_CHANNEL, "Invalid verification tag on cookie ack. (%u)", tag);
        return false;
    }
    // A repeated COOKIE-ACK finds the state already at BD_UC_ESTABLISHED and is refused, so the
    // listeners hear of the connection once.
    if (m_state != BD_UC_COOKIE_ECHOED) {
        bdLogWarn(LOG_CHANNEL, "Cookie ack received in invalid state: %u", static_cast<uint32_t>(m_state));
        return false;
    }
    bdLogInfo(LOG_CHANNEL, "uc::handling cookie ack: m_localTag/m_peerTag: %d/%d", static_cast<int32_t>(m_localTag),
              static_cast<int32_t>(m_peerTag));
    setState(BD_UC_ESTABLISHED);
    notifyListeners(BD_ON_CONNECT);
    m_cookieEchoTimer.stop();
    return true;
}

bool bdUnicastConnection::handleData(const bdReference<bdDataChunk> &chunk)
{
    if (chunk->isUnreliable())
        return m_unreliableReceiveWindow.add(chunk);
    if (!m_reliableReceiveWindow)
        m_reliableReceiveWindow = new bdReliableReceiveWindow();
    // A refused chunk is dropped here and depends on the peer sending it again. A repeat is not
    // refused, as the window accepts and ignores it.
    if (!m_reliableReceiveWindow || !m_reliableReceiveWindow->add(chunk)) {
        bdLogWarn(LOG_CHANNEL, "receive window full.");
        return false;
    }
    return true;
}

bool bdUnicastConnection::handleSAck(const bdSAckChunk &sack)
{
    if (!m_reliableSendWindow) {
        bdLogWarn(LOG_CHANNEL, "invalid stream id.");
        return false;
    }
    float sample = 0.0f;
    // The send window and the peer disagree about what was sent, so the stream cannot go on.
    // disconnect() starts a shutdown instead of closing at once when the connection is
    // established.
    if (!m_reliableSendWindow->handleAck(sack, sample)) {
        bdLogWarn(LOG_CHANNEL, "Unable to handle ack. disconnecting connection.");
        disconnect();
        return false;
    }
    if (sample > 0.0f)
        updateRoundTrip(sample);
    return true;
}

// Derives the retransmission time-out from smoothed samples. A first sample of 0.1 gives a mean of
// 0.1, a variance of 0.05 and a time-out of 0.2 before the limits; a second of 0.2 gives 0.1125,
// 0.0625 and 0.2375. The result replaces a time-out that detectLosses() has doubled.
// m_reliableSendWindow must exist.
void bdUnicastConnection::updateRoundTrip(float sample)
{
    if (m_smoothedRoundTrip == 0.0f && m_roundTripVariance == 0.0f) {
        m_smoothedRoundTrip = sample;
        m_roundTripVariance = sample / 2.0f;
    } else {
        // The variance goes first because it needs the mean from before this sample.
        m_roundTripVariance = 0.75f * m_roundTripVariance + 0.25f * std::fabs(m_smoothedRoundTrip - sample);
        m_smoothedRoundTrip = 0.875f * m_smoothedRoundTrip + 0.125f * sample;
    }
    // A variance of 0 becomes 100, which drives the time-out to its upper limit.
    if (m_roundTripVariance == 0.0f)
        m_roundTripVariance = 100.0f;
    float timeout = m_smoothedRoundTrip + 2.0f * m_roundTripVariance;
    timeout = timeout < MIN_RETRANSMIT_TIMEOUT ? MIN_RETRANSMIT_TIMEOUT : timeout;
    timeout = timeout > bdReliableSendWindow::MAX_RETRANSMIT_TIMEOUT ? bdReliableSendWindow::MAX_RETRANSMIT_TIMEOUT
                                                                     : timeout;
    m_reliableSendWindow->setRetransmitTimeout(timeout);
    m_statistics.addRoundTrip(m_smoothedRoundTrip);
}

bool bdUnicastConnection::handleShutdown()
{
    // Only the state changes here. The SHUTDOWN-ACK waits until advanceShutdown() finds the
    // reliable data of this side acknowledged.
    if (m_state == BD_UC_ESTABLISHED) {
        bdLogInfo(LOG_CHANNEL, "uc::handling shutdown (a)");
        setState(BD_UC_SHUTDOWN_RECEIVED);
    } else if (m_state == BD_UC_SHUTDOWN_SENT) {
        bdLogInfo(LOG_CHANNEL, "uc::handling shutdown (b)");
        setState(BD_UC_SHUTDOWN_RECEIVED);
        // Both sides sent a SHUTDOWN. This side had no reliable data outstanding when it sent its
        // own, so it can acknowledge at once.
        if (!sendShutdownChunk(true))
            return true;
    } else {
        bdLogWarn(LOG_CHANNEL, "uc::handling shutdown (c) - unexpected (%u)!", static_cast<uint32_t>(m_state));
        return true;
    }
    bdLogInfo(LOG_CHANNEL, "uc::handling shutdown.");
    m_shutdownGuard.start();
    return true;
}

bool bdUnicastConnection::handleShutdownAck()
{
    // Both states are valid, since a side that has sent a SHUTDOWN-ACK receives one too when the
    // two shutdowns cross.
    if (m_state == BD_UC_SHUTDOWN_SENT) {
        bdLogInfo(LOG_CHANNEL, "uc::handling shutdown ack (a)");
    } else if (m_state == BD_UC_SHUTDOWN_ACK_SENT) {
        bdLogInfo(LOG_CHANNEL, "uc::handling shutdown ack (b)");
    } else {
        bdLogInfo(LOG_CHANNEL, "uc::handling shutdown ack (c) - unexpected (%u).", static_cast<uint32_t>(m_state));
        return false;
    }
    // Queued before close(), which leaves the control queue alone; getDataToSend() still drains it
    // in BD_UC_CLOSED.
    sendShutdownComplete();
    close();
    m_shutdownTimer.stop();
    return true;
}

bool bdUnicastConnection::handleShutdownComplete()
{
    if (m_state != BD_UC_SHUTDOWN_ACK_SENT) {
        bdLogWarn(LOG_CHANNEL, "uc::handling shutdown complete (b) - unexpected!");
        return false;
    }
    bdLogInfo(LOG_CHANNEL, "uc::handling shutdown complete (a)");
    m_shutdownTimer.stop();
    close();
    return true;
}

// Builds at most one datagram and returns its length, or 0 when there is nothing to send. Control
// chunks come first, then data, then a shutdown step, and a heartbeat only if the packet is still
// empty.
uint32_t bdUnicastConnection::getDataToSend(uint8_t *buffer, uint32_t capacity)
{
    bdPacket packet(m_peerTag, capacity);
    if (m_shutdownGuard.getElapsedSeconds() > SHUTDOWN_GUARD_SECONDS) {
        close();
        return 0;
    }
    // While control chunks still wait in the queue, a resend would just add a second copy.
    if (m_controlQueue.isEmpty())
        resendByTimer();
    bool ownPacket = false;
    const uint32_t ownLength = addControlChunks(packet, buffer, capacity, ownPacket);
    if (ownPacket)
        return ownLength;
    // Data keeps flowing during the first shutdown states, because the shutdown advances only
    // after the outstanding reliable chunks have been acknowledged.
    if (m_state >= BD_UC_ESTABLISHED && m_state <= BD_UC_SHUTDOWN_RECEIVED) {
        if (m_lastReceive.getElapsedSeconds() > TIMEOUT_SECONDS) {
            bdLogInfo(LOG_CHANNEL, "bdUnicastConnection: Connection timed out.");
            close();
        } else {
            addData(packet);
        }
    }
    // The chunk queued by this step leaves with the next call, as the control queue has already
    // been drained for this packet.
    if (packet.isEmpty() && (!m_reliableSendWindow || m_reliableSendWindow->isAllAcked()))
        advanceShutdown();
    if (m_state == BD_UC_ESTABLISHED && packet.isEmpty() && m_lastSend.getElapsedSeconds() > HEARTBEAT_SECONDS) {
        bdLogInfo(LOG_CHANNEL, "Sending Heartbeat. Last send %.2fs ago.",
                  static_cast<double>(m_lastSend.getElapsedSeconds()));
        packet.addChunk(bdReference<bdChunk>(new bdHeartbeatChunk()));
    }
    if (packet.isEmpty())
        return 0;
    return finishPacket(packet, buffer, capacity);
}

// Handles at most one timer per call, the handshake ones first. The state tests pick SHUTDOWN or
// SHUTDOWN-ACK for the shared timer. A failed resend, such as one past the last try, closes the
// connection.
void bdUnicastConnection::resendByTimer()
{
    bool resent = true;
    if (m_initTimer.getElapsedSeconds() > CONTROL_RESEND_SECONDS)
        resent = sendInit();
    else if (m_cookieEchoTimer.getElapsedSeconds() > CONTROL_RESEND_SECONDS)
        resent = sendCookieEcho(m_lastInitAck);
    else if (m_shutdownTimer.getElapsedSeconds() > CONTROL_RESEND_SECONDS && m_state == BD_UC_SHUTDOWN_SENT)
        resent = sendShutdownChunk(false);
    else if (m_shutdownTimer.getElapsedSeconds() > CONTROL_RESEND_SECONDS &&
             (m_state == BD_UC_SHUTDOWN_RECEIVED || m_state == BD_UC_SHUTDOWN_ACK_SENT))
        resent = sendShutdownChunk(true);
    if (!resent)
        close();
}

uint32_t bdUnicastConnection::addControlChunks(bdPacket &packet, uint8_t *buffer, uint32_t capacity, bool &ownPacket)
{
    while (!m_controlQueue.isEmpty()) {
        const ControlEntry head = m_controlQueue.getHead()->value;
        if (!head.ownPacket) {
            // When the packet is full, this chunk stays at the head and goes into the next one.
            if (!packet.addChunk(head.chunk))
                return 0;
            m_controlQueue.removeHead();
            continue;
        }
        // The chunks placed so far wait for the next packet.
        bdReference<bdChunk> placed;
        // They return to the tail, behind what is still waiting: a queue of A, INIT-ACK, B becomes
        // B, A. The INIT-ACK remains at the head meanwhile, so removeHead() below takes the right
        // entry.
        while (packet.removeChunk(placed))
            m_controlQueue.insertAfter(m_controlQueue.getTail(), ControlEntry{placed, false});
        m_controlQueue.removeHead();
        // Set before serializing, so that getDataToSend() returns this result even if it is 0 and
        // does not write a second packet over the buffer.
        ownPacket = true;
        const bdInitAckChunk &initAck = static_cast<const bdInitAckChunk &>(*head.chunk);
        bdPacket own(initAck.getAnsweredTag(), capacity);
        if (!own.addChunk(head.chunk))
            return 0;
        const uint32_t length = own.serialize(buffer, capacity);
        if (length > 0)
            m_statistics.addSent(length);
        return length;
    }
    return 0;
}

// The SACK goes in first so that data cannot crowd it out, and unreliable chunks get the room that
// is left.
void bdUnicastConnection::addData(bdPacket &packet)
{
    if (m_reliableReceiveWindow)
        m_reliableReceiveWindow->getDataToSend(packet);
    if (m_reliableSendWindow)
        m_reliableSendWindow->getDataToSend(packet);
    m_unreliableSendWindow.getDataToSend(packet);
}

// The caller makes sure that the packet is empty and the reliable data acknowledged. The state
// moves on only when the chunk was queued; with no try left the connection closes without waiting
// for the peer.
void bdUnicastConnection::advanceShutdown()
{
    if (m_state == BD_UC_SHUTDOWN_PENDING) {
        if (sendShutdownChunk(false))
            setState(BD_UC_SHUTDOWN_SENT);
        else
            close();
    } else if (m_state == BD_UC_SHUTDOWN_RECEIVED) {
        if (sendShutdownChunk(true))
            setState(BD_UC_SHUTDOWN_ACK_SENT);
        else
            close();
    }
}

uint32_t bdUnicastConnection::finishPacket(const bdPacket &packet, uint8_t *buffer, uint32_t capacity)
{
    const uint32_t length = packet.serialize(buffer, capacity);
    if (length > capacity)
        bdLogError(LOG_CHANNEL, "buffer overflow!");
    if (length == 0)
        return 0;
    // Restarted only for a packet that was really written, so the heartbeat interval counts from
    // the last one finished here.
    m_lastSend.start();
    m_statistics.addSent(length);
    return length;
}
