/*
 * Runs one peer association as a state machine driven from three sides: connect() starts it,
 * receiveFrom() hands each datagram to the handler for its type, and pump() resends or times out.
 * The initiator goes from closed through init-sent and cookie-echoed to established, while a
 * responder jumps from closed to established when a valid cookie comes back. establish() and
 * handleCookieAck() are where calculateSharedKey() fills m_sharedKey, which sendData() and
 * handleData() then use. Tags tell one run of the handshake from another, and the address handle
 * can force a close through its status.
 */
#include "Nimbrel/bdSocket/bdDTLSAssociation.h"

#include <cstring>

#include "Nimbrel/bdCore/bdHMac.h"
#include "Nimbrel/bdCore/bdHash.h"
#include "Nimbrel/bdCore/bdUtilities.h"
#include "Nimbrel/bdPlatform/bdPlatformClock.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "Nimbrel/bdPlatform/bdPlatformRandom.h"

static constexpr const char *LOG_CHANNEL = "bdSocket/dtls";
static constexpr uint32_t COOKIE_KEY_SIZE = 16;
// Timestamp, the five tags and the endpoint's wire form.
static constexpr uint32_t COOKIE_SIGNED_SIZE = 4 + 5 * 2 + bdAddr::SERIALIZED_SIZE;
static constexpr uint32_t SHARED_SECRET_SIZE = bdECCKey::KEY_SIZE;
static constexpr uint32_t SHARED_KEY_BLOCK_SIZE = SHARED_SECRET_SIZE + sizeof(bdSecurityKey);

// The key that signs this process's cookies: drawn once, never written anywhere.
static uint8_t s_cookieKey[COOKIE_KEY_SIZE];
static bool s_cookieKeyReady;

static void bdDTLSAssociation_MakeCookieKey()
{
    // The key is static, so a cookie signed through one association verifies through another in
    // the same process. A failed draw leaves the flag false, and the next constructor tries again.
    if (s_cookieKeyReady)
        return;
    bdPlatformRandom *random = bdPlatformRandom::getInstance();
    s_cookieKeyReady = random && random->getRandomBytes(s_cookieKey, sizeof(s_cookieKey));
}

// The first 4 bytes of HMAC-SHA1 over the cookie's timestamp, tags and endpoint. Without a
// cookie key no cookie is signed, so none is accepted either.
static bool bdDTLSAssociation_SignCookie(const bdDTLSInitAck &cookie, uint8_t signature[bdDTLSInitAck::SIGNATURE_SIZE])
{
    if (!s_cookieKeyReady)
        return false;
    // COOKIE_SIGNED_SIZE must grow with any field added to this list, since the buffer has room
    // for just the fields written now: 4 bytes of timestamp, 10 of tags and the address.
    uint8_t fields[COOKIE_SIGNED_SIZE];
    bdPacketWriter writer(fields, sizeof(fields), 0);
    writer.value(cookie.getTimestamp());
    writer.value(cookie.getLocalTag());
    writer.value(cookie.getLocalTagCopy());
    writer.value(cookie.getPeerTag());
    writer.value(cookie.getLocalTieTag());
    writer.value(cookie.getPeerTieTag());
    writer.addr(cookie.getPeerAddr());
    uint8_t digest[bdHMacSHA1::HMAC_SIZE];
    uint32_t digestLength = sizeof(digest);
    bdHMacSHA1 hmac(s_cookieKey, sizeof(s_cookieKey));
    const bool signed_ = writer.ok() && hmac.process(fields, writer.offset()) && hmac.getData(digest, &digestLength) &&
                         digestLength >= bdDTLSInitAck::SIGNATURE_SIZE;
    if (signed_)
        std::memcpy(signature, digest, bdDTLSInitAck::SIGNATURE_SIZE);
    // Only the first bytes of the digest leave this function. explicit_bzero wipes the stack copy
    // because a plain memset just before the return could be optimised away.
    explicit_bzero(digest, sizeof(digest));
    return signed_;
}

static uint16_t bdDTLSAssociation_RandomTag()
{
    return static_cast<uint16_t>(bdRandomUInt32() & 0xFFFF);
}

bdDTLSAssociation::bdDTLSAssociation(bdSocket *socket, bdSecurityKeyMap *keyMap, bdECCKey *eccKey,
                                     const bdAddr &realAddr, const bdReference<bdAddrHandle> &addrHandle,
                                     const bdReference<bdCommonAddr> &localCommonAddr, bdAddressMap *addressMap,
                                     float receiveTimeout)
    : m_socket(socket), m_keyMap(keyMap), m_eccKey(eccKey), m_realAddr(realAddr), m_addrHandle(addrHandle),
      m_receiveWindow(bdSequenceNumber(-1)), m_peerSecID(bdDTLS_ZeroSecurityID()), m_localCommonAddr(localCommonAddr),
      m_addressMap(addressMap), m_receiveTimeout(receiveTimeout)
{
    // The state starts closed and reset() leaves it so, which lets a new association answer a
    // peer's Init without connect(). reset() also starts the receive timer, so the time-out runs
    // from construction.
    bdDTLSAssociation_MakeCookieKey();
    reset();
}

bdDTLSAssociation::~bdDTLSAssociation()
{
    // Keeps the derived key from lingering in freed memory; explicit_bzero is not dropped as a
    // dead store.
    explicit_bzero(m_sharedKey, sizeof(m_sharedKey));
}

// Prepares a fresh handshake: new local tag, retry counts at zero and the send and receive
// numbering back at their start. State, shared key, handle and stored cookie are left alone.
// establish() calls it for a restarted peer and must write the tags afterwards, because this draws
// a random local tag and zeroes the peer's.
void bdDTLSAssociation::reset()
{
    m_initTries = 0;
    m_cookieTries = 0;
    m_sendSeq = bdSequenceNumber(0);
    m_localTag = bdDTLSAssociation_RandomTag();
    m_receiveTimer.start();
    m_peerTag = 0;
    m_receiveWindow = bdSequenceNumberWindow(bdSequenceNumber(-1));
}

void bdDTLSAssociation::connect()
{
    m_state = BD_DTLS_INIT_SENT;
    sendInit();
}

int32_t bdDTLSAssociation::sendPacket(const bdAddr &to, const bdDTLSHeader &packet)
{
    uint8_t buffer[bdDTLSHeader::MAX_DATAGRAM_SIZE];
    uint32_t length = 0;
    if (!packet.serialize(buffer, sizeof(buffer), 0, &length))
        return BD_NET_ERROR;
    return m_socket->sendTo(to, buffer, length);
}

bdSecurityID bdDTLSAssociation::getHandleSecID() const
{
    return m_addrHandle.notNull() ? m_addrHandle->getEndpoint().getSecID() : bdDTLS_ZeroSecurityID();
}

void bdDTLSAssociation::sendInit()
{
    // The count is tested before it is raised, so with MAX_RETRIES at 5 the calls that see 0 to 5
    // send an Init, six in all, and the seventh closes. With pump() resending about a second
    // apart, a silent peer is given up after roughly six seconds, unless the receive time-out
    // comes first.
    if (m_initTries++ > MAX_RETRIES) {
        bdLogInfo(LOG_CHANNEL, "sending init: too many retries, closing");
        m_state = BD_DTLS_CLOSED;
        return;
    }
    sendPacket(m_realAddr, bdDTLSInit(m_localTag, getHandleSecID()));
    m_initTimer.start();
    bdLogInfo(LOG_CHANNEL, "sending init: m_localTag: %d", m_localTag);
}

int32_t bdDTLSAssociation::handleInit(const bdAddr &sender, const void *datagram, uint32_t length)
{
    bdDTLSInit init;
    uint32_t end = 0;
    if (!init.deserialize(datagram, length, 0, &end)) {
        bdLogWarn(LOG_CHANNEL, "bad init packet.");
        return BD_NET_WOULD_BLOCK;
    }
    bdLogInfo(LOG_CHANNEL, "handling init: m_localTag: %d, init->m_initTag: %d", m_localTag, init.getInitTag());
    sendInitAck(sender, init);
    m_receiveTimer.start();
    return BD_NET_WOULD_BLOCK;
}

// Builds the cookie that brings back what the responder needs to finish later: both tags, the
// peer's address and, where this side has already echoed a cookie or is open, its current tags as
// tie tags. m_state does not change here.
void bdDTLSAssociation::sendInitAck(const bdAddr &to, const bdDTLSInit &init)
{
    uint16_t offeredTag = m_localTag;
    uint16_t localTieTag = 0;
    uint16_t peerTieTag = 0;
    switch (m_state) {
    case BD_DTLS_CLOSED:
        m_peerTag = init.getInitTag();
        break;
    // Both sides sent an Init at once. The tag from our own Init is offered again and the tie tags
    // stay zero, which leads the echo to case B in handleCookieEchoCases().
    case BD_DTLS_INIT_SENT:
        break;
    case BD_DTLS_COOKIE_ECHOED:
        localTieTag = m_localTag;
        peerTieTag = m_peerTag;
        break;
    default:
        // Open already: a restarted peer gets a tag of its own, and the tie tags let its echo
        // be recognised.
        offeredTag = bdDTLSAssociation_RandomTag();
        localTieTag = m_localTag;
        peerTieTag = m_peerTag;
        break;
    }
    bdDTLSInitAck ack(init.getInitTag(), bdPlatformClock::getTickCount(), offeredTag, init.getInitTag(), localTieTag,
                      peerTieTag, to, init.getSecID());
    uint8_t signature[bdDTLSInitAck::SIGNATURE_SIZE];
    if (!bdDTLSAssociation_SignCookie(ack, signature)) {
        bdLogWarn(LOG_CHANNEL, "Cannot sign a cookie. Ignoring init.");
        return;
    }
    ack.setSignature(signature);
    if (sendPacket(to, ack) < static_cast<int32_t>(bdDTLSInitAck::SIZE))
        bdLogWarn(LOG_CHANNEL, "problem with socket?");
    bdLogInfo(LOG_CHANNEL, "sending init ack: m_localTag/localTag/m_peerTag: %d/%d/%d", m_localTag, offeredTag,
              m_peerTag);
}

int32_t bdDTLSAssociation::handleInitAck(const bdAddr &sender, const void *datagram, uint32_t length)
{
    // Once the echo is out, later acks are dropped, so a duplicate cannot replace m_cookie or
    // m_peerTag in mid-handshake.
    if (m_state != BD_DTLS_INIT_SENT)
        return BD_NET_WOULD_BLOCK;
    bdDTLSInitAck ack;
    uint32_t end = 0;
    if (!ack.deserialize(datagram, length, 0, &end)) {
        bdLogWarn(LOG_CHANNEL, "Failed to deserialize init ack .Ignoring");
        return BD_NET_WOULD_BLOCK;
    }
    if (ack.getVtag() != m_localTag) {
        bdLogWarn(LOG_CHANNEL, "Received init ack with invalid vtag. Ignoring");
        return BD_NET_WOULD_BLOCK;
    }
    // Kept because pump() resends the echo from it after this datagram is gone.
    m_cookie = ack;
    m_peerTag = ack.getLocalTag();
    bdLogInfo(LOG_CHANNEL, "handling init ack: m_localTag/m_peerTag: %d/%d", m_localTag, m_peerTag);
    sendCookieEcho(sender);
    m_receiveTimer.start();
    // sendCookieEcho() closes the association when its tries are used up, and that must stand.
    // After a mere send failure the state still moves on, so pump() retries the echo.
    if (m_state != BD_DTLS_CLOSED)
        m_state = BD_DTLS_COOKIE_ECHOED;
    return BD_NET_WOULD_BLOCK;
}

void bdDTLSAssociation::sendCookieEcho(const bdAddr &to)
{
    // Counts as sendInit() does: six echoes, then the next call closes. The counter is separate,
    // so Init resends do not use up echo tries.
    if (m_cookieTries++ > MAX_RETRIES) {
        bdLogInfo(LOG_CHANNEL, "sending cookie echo: too many retries, closing");
        m_state = BD_DTLS_CLOSED;
        return;
    }
    const bdDTLSCookieEcho echo(m_peerTag, m_cookie, m_localCommonAddr, *m_eccKey);
    if (sendPacket(to, echo) < 0) {
        bdLogError(LOG_CHANNEL, "Failed to send cookie echo");
    } else {
        bdLogInfo(LOG_CHANNEL, "sending cookie echo: m_localTag/m_peerTag: %d/%d", m_localTag, m_peerTag);
        m_state = BD_DTLS_COOKIE_ECHOED;
    }
    m_cookieTimer.start();
}

// Accepts a cookie only if it is recent, came back from the address it was issued to and carries
// our signature. The age and address tests read fields the signature covers, so they mean nothing
// until the last check passes. An age of 59 is accepted and 60 is refused.
bool bdDTLSAssociation::checkCookieValidity(const bdDTLSInitAck &cookie, const bdAddr &sender) const
{
    const uint32_t age = bdPlatformClock::elapsedThousandths(cookie.getTimestamp(), bdPlatformClock::getTickCount());
    if (age >= COOKIE_LIFETIME_SECONDS) {
        bdLogWarn(LOG_CHANNEL, "Cookie expired. Age: %us", age);
        return false;
    }
    if (!(cookie.getPeerAddr() == sender)) {
        bdLogWarn(LOG_CHANNEL, "Wrong peer address");
        return false;
    }
    uint8_t expected[bdDTLSInitAck::SIGNATURE_SIZE];
    if (!bdDTLSAssociation_SignCookie(cookie, expected) ||
        bdMemCompare(expected, cookie.getSignature(), sizeof(expected)) != 0) {
        bdLogWarn(LOG_CHANNEL, "HMac Verification failed.");
        return false;
    }
    return true;
}

int32_t bdDTLSAssociation::handleCookieEcho(const bdAddr &sender, const void *datagram, uint32_t length)
{
    bdDTLSCookieEcho echo;
    uint32_t end = 0;
    if (!echo.deserialize(datagram, length, 0, &end))
        return BD_NET_WOULD_BLOCK;
    if (!checkCookieValidity(echo.getCookie(), sender)) {
        bdLogWarn(LOG_CHANNEL, "Received bad cookie. Ignoring.");
        return BD_NET_WOULD_BLOCK;
    }
    bdReference<bdCommonAddr> peerAddr(new bdCommonAddr());
    if (peerAddr.isNull() || !peerAddr->deserialize(m_localCommonAddr, echo.getLocalCommonAddr()))
        return BD_NET_WOULD_BLOCK;
    EstablishResult result;
    if (m_state == BD_DTLS_CLOSED) {
        // The tags come from the checked cookie, not from the members, because another Init may
        // have changed m_peerTag since it was issued. Both must be in place before establish(),
        // which sends its ack under m_peerTag.
        m_localTag = echo.getCookie().getLocalTagCopy();
        m_peerTag = echo.getCookie().getPeerTag();
        result = establish(BD_COOKIE_ECHO_EXPECTED, sender, echo, peerAddr);
    } else {
        result = handleCookieEchoCases(sender, echo, peerAddr);
    }
    // A security id without a key still restarts the timer; only a failed key derivation or
    // registration lets it run on.
    if (result != BD_ESTABLISH_FAILED)
        m_receiveTimer.start();
    return BD_NET_WOULD_BLOCK;
}

// A CookieEcho for an association that is not closed: the cookie's tags tell a restarted peer
// (A), a collision (B), a stale echo (C, E) and a repeated echo (D) apart.
bdDTLSAssociation::EstablishResult bdDTLSAssociation::handleCookieEchoCases(const bdAddr &sender,
                                                                           const bdDTLSCookieEcho &echo,
                                                                           const bdReference<bdCommonAddr> &peerAddr)
{
    const bdDTLSInitAck &cookie = echo.getCookie();
    const uint16_t own = cookie.getLocalTagCopy();
    const uint16_t peer = cookie.getPeerTag();
    // Example for A: with local tag 100 and peer tag 200, a restarted peer sends Init 300 and is
    // offered a random 400 with tie tags 100 and 200. Its echo holds 400 and 300, so neither tag
    // matches but both ties do.
    const bool ownEqual = m_localTag == own;
    const bool peerEqual = m_peerTag == peer;
    if (!ownEqual && !peerEqual && cookie.getLocalTieTag() == m_localTag && cookie.getPeerTieTag() == m_peerTag)
        return establish(BD_COOKIE_ECHO_A, sender, echo, peerAddr);
    // In C our tag differs and the peer's matches; in E below neither matches and the ties fail.
    // Both leave the association as it is and send no ack: BD_ESTABLISHED just makes the caller
    // restart the receive timer.
    if (!ownEqual && peerEqual) {
        bdLogInfo(LOG_CHANNEL, "handling cookie echo (C): m_localTag/m_peerTag: %d/%d", m_localTag, m_peerTag);
        return BD_ESTABLISHED;
    }
    if (!ownEqual) {
        bdLogInfo(LOG_CHANNEL, "handling cookie echo (E): m_localTag/m_peerTag: %d/%d", m_localTag, m_peerTag);
        return BD_ESTABLISHED;
    }
    // Our own tag matches from here on. Besides a collision, this takes a repeat of an ordinary
    // echo, whose cookie was signed while closed and so has zero tie tags: the key is derived
    // again and the ack sent again.
    if (!peerEqual || cookie.getPeerTieTag() == 0) {
        if (m_addrHandle.isNull() || m_addrHandle->getStatus() != BD_ADDR_RESOLVED)
            bdLogWarn(LOG_CHANNEL, "Invalid addr handle!");
        m_peerTag = peer;
        bdLogInfo(LOG_CHANNEL, "handling cookie echo (B): m_localTag/m_peerTag: %d/%d", m_localTag, m_peerTag);
        return establish(BD_COOKIE_ECHO_B, sender, echo, peerAddr);
    }
    if (!(m_peerSecID == echo.getSecID()))
        bdLogWarn(LOG_CHANNEL, "Received cookie echo in state D, but local secID doesn't match the cookie one. This "
                               "connection is unlikely to work.");
    m_state = BD_DTLS_ESTABLISHED;
    bdLogInfo(LOG_CHANNEL, "handling cookie echo (D): m_localTag/m_peerTag: %d/%d", m_localTag, m_peerTag);
    sendCookieAck(sender);
    m_peerSecID = echo.getSecID();
    return BD_ESTABLISHED;
}

// Finishes the responder's side for all three kinds: checks the session key, derives the shared
// key, registers the peer's endpoint, then sends the ack. The handle has to be stored before
// sendCookieAck(), which reads the security id from it.
bdDTLSAssociation::EstablishResult bdDTLSAssociation::establish(CookieEchoCase kind, const bdAddr &sender,
                                                               const bdDTLSCookieEcho &echo,
                                                               const bdReference<bdCommonAddr> &peerAddr)
{
    const bdSecurityID &secID = echo.getSecID();
    const uint16_t own = echo.getCookie().getLocalTagCopy();
    const uint16_t peer = echo.getCookie().getPeerTag();
    if (!m_keyMap->contains(secID)) {
        bdLogWarn(LOG_CHANNEL, "secID not in keymap.");
        // sendError() writes m_peerTag into the packet, and a restarted peer accepts an error only
        // under its new tag, so the cookie's tags are adopted first.
        if (kind == BD_COOKIE_ECHO_A) {
            m_localTag = own;
            m_peerTag = peer;
        }
        sendError(sender, secID, bdDTLSError::BD_DTLS_ERROR_BAD_SECID);
        m_state = BD_DTLS_CLOSED;
        return BD_ESTABLISH_NO_KEY;
    }
    if (!calculateSharedKey(echo.getPublicKey(), secID)) {
        if (kind == BD_COOKIE_ECHO_B)
            bdLogWarn(LOG_CHANNEL, "Failed to generate shared secret.");
        else
            bdLogWarn(LOG_CHANNEL, "Failed to generate shared secret");
        return BD_ESTABLISH_FAILED;
    }
    // The reset waits until the key is derived, so a failed derivation leaves the old run's tags
    // and counters in place. The tags are written after reset(), which overwrites both.
    if (kind == BD_COOKIE_ECHO_A) {
        reset();
        m_localTag = own;
        m_peerTag = peer;
    }
    bdReference<bdAddrHandle> handle;
    if (!m_addressMap->registerAddr(peerAddr, secID, handle))
        return BD_ESTABLISH_FAILED;
    m_addrHandle = handle;
    // The peer may come back from a new address. Handle and association both follow the sender,
    // which the cookie check has matched to the signed address.
    m_addrHandle->setRealAddr(sender);
    m_realAddr = sender;
    if (kind == BD_COOKIE_ECHO_EXPECTED)
        bdLogInfo(LOG_CHANNEL, "handling cookie echo (expected): m_localTag/m_peerTag: %d/%d", m_localTag, m_peerTag);
    sendCookieAck(sender);
    if (kind == BD_COOKIE_ECHO_A)
        bdLogInfo(LOG_CHANNEL, "handling cookie echo (A): m_localTag/m_peerTag: %d/%d", m_localTag, m_peerTag);
    bdLogInfo(LOG_CHANNEL, "DTLS established.");
    m_state = BD_DTLS_ESTABLISHED;
    m_peerSecID = secID;
    return BD_ESTABLISHED;
}

void bdDTLSAssociation::sendCookieAck(const bdAddr &to)
{
    uint8_t publicKey[bdECCKey::EXPORTED_KEY_SIZE] = {};
    uint32_t keyLength = sizeof(publicKey);
    if (!m_eccKey->exportKey(publicKey, &keyLength) || keyLength != sizeof(publicKey)) {
        bdLogWarn(LOG_CHANNEL, "problem with dh key");
        // Whatever a failed export left behind stays off the wire.
        std::memset(publicKey, 0, sizeof(publicKey));
    }
    sendPacket(to, bdDTLSCookieAck(m_peerTag, publicKey, getHandleSecID()));
    bdLogInfo(LOG_CHANNEL, "sending cookie ack: m_localTag/m_peerTag: %d/%d", m_localTag, m_peerTag);
}

int32_t bdDTLSAssociation::handleCookieAck(const void *datagram, uint32_t length)
{
    bdDTLSCookieAck ack;
    uint32_t end = 0;
    if (!ack.deserialize(datagram, length, 0, &end)) {
        bdLogWarn(LOG_CHANNEL, "Failed to deserialize cookie ack. Ignoring");
        return BD_NET_WOULD_BLOCK;
    }
    if (ack.getVtag() != m_localTag) {
        bdLogWarn(LOG_CHANNEL, "Received cookie ack with invalid vtag. Ignoring");
        return BD_NET_WOULD_BLOCK;
    }
    switch (m_state) {
    case BD_DTLS_COOKIE_ECHOED:
        // On failure the state stays cookie-echoed, so pump() resends the echo until its tries run
        // out or a later ack works.
        if (calculateSharedKey(ack.getPublicKey(), ack.getSecID())) {
            m_receiveTimer.start();
            m_state = BD_DTLS_ESTABLISHED;
            bdLogInfo(LOG_CHANNEL, "handled cookie ack. DTLS established.");
            m_peerSecID = ack.getSecID();
        } else {
            bdLogWarn(LOG_CHANNEL, "Failed to calculate shared key for %s ", bdAddrText(m_realAddr).text);
        }
        break;
    case BD_DTLS_ESTABLISHED:
        bdLogInfo(LOG_CHANNEL, "Received cookie ack for already established DTLS, ignoring.");
        break;
    default:
        bdLogInfo(LOG_CHANNEL, "Received cookie ack when in unexpected state %u. ", static_cast<uint32_t>(m_state));
        break;
    }
    return BD_NET_WOULD_BLOCK;
}

// Derives the key as the Tiger-192 hash of the ECC secret followed by the session key, so both
// ends need the same session key as well as each other's public key. m_sharedKey is written only
// on full success; until then the previous key stays.
bool bdDTLSAssociation::calculateSharedKey(const uint8_t *peerPublicKey, const bdSecurityID &secID)
{
    bdSecurityKey key;
    if (!m_keyMap->get(secID, key)) {
        bdLogWarn(LOG_CHANNEL, "secid not in keymap.");
        return false;
    }
    uint8_t block[SHARED_KEY_BLOCK_SIZE] = {};
    bool ok = m_eccKey->generateSharedSecret(peerPublicKey, bdECCKey::EXPORTED_KEY_SIZE, block, SHARED_SECRET_SIZE);
    if (!ok) {
        bdLogWarn(LOG_CHANNEL, "couldn't generate shared key.");
    } else {
        std::memcpy(block + SHARED_SECRET_SIZE, key.ab, sizeof(key.ab));
        uint8_t digest[bdHashTiger192::HASH_SIZE];
        uint32_t digestLength = sizeof(digest);
        bdHashTiger192 tiger;
        ok = tiger.hash(block, sizeof(block), digest, &digestLength) && digestLength == SHARED_KEY_SIZE;
        if (ok)
            std::memcpy(m_sharedKey, digest, SHARED_KEY_SIZE);
        else
            bdLogWarn(LOG_CHANNEL, "unable to create hash.");
        explicit_bzero(digest, sizeof(digest));
    }
    // The block holds the raw secret and the session key, so it is wiped whether or not the hash
    // succeeded.
    explicit_bzero(block, sizeof(block));
    explicit_bzero(key.ab, sizeof(key.ab));
    return ok;
}

int32_t bdDTLSAssociation::sendTo(const bdAddr &realAddr, const void *data, uint32_t length, const bdSecurityID &secID)
{
    if (m_state != BD_DTLS_ESTABLISHED) {
        bdLogWarn(LOG_CHANNEL, "not connected. Cannot send.");
        return BD_NET_ERROR;
    }
    return sendData(realAddr, data, length, secID);
}

int32_t bdDTLSAssociation::sendData(const bdAddr &realAddr, const void *data, uint32_t length,
                                    const bdSecurityID &secID)
{
    if (length >= MAX_PLAINTEXT_SIZE)
        return BD_NET_MSG_SIZE;
    // Raised before use, so the first packet after a reset carries 1, and not lowered when
    // serialising fails, which just leaves a gap. Only the low 16 bits travel: number 65,537 goes
    // out as 1.
    m_sendSeq++;
    bdDTLSData packet(m_peerTag, static_cast<uint16_t>(m_sendSeq.getValue() & 0xFFFF));
    uint8_t buffer[bdDTLSHeader::MAX_DATAGRAM_SIZE];
    uint32_t end = 0;
    if (!packet.serialize(buffer, sizeof(buffer), 0, &end, m_sharedKey, data, length, secID.ab)) {
        bdLogWarn(LOG_CHANNEL, "Packet creation failed.");
        return BD_NET_ERROR;
    }
    return m_socket->sendTo(realAddr, buffer, end);
}

int32_t bdDTLSAssociation::handleData(const void *datagram, uint32_t length, bdReference<bdAddrHandle> &handleOut,
                                      void *out, uint32_t outSize)
{
    if (m_state != BD_DTLS_ESTABLISHED)
        return BD_NET_WOULD_BLOCK;
    if (m_addrHandle.isNull() || m_addrHandle->getEndpoint().getCommonAddr().isNull()) {
        bdLogWarn(LOG_CHANNEL, "Receiving data before m_addrHandle is set!!");
        return BD_NET_WOULD_BLOCK;
    }
    bdDTLSData packet;
    uint32_t end = 0;
    uint32_t plaintextLength = 0;
    // out is handed over before the tag and replay checks, so its contents count only when a
    // length is returned.
    if (!packet.deserialize(datagram, length, 0, &end, m_sharedKey, out, outSize, &plaintextLength,
                            m_addrHandle->getEndpoint().getSecID().ab)) {
        bdLogWarn(LOG_CHANNEL, "Received data but deserialization failed!!");
        return BD_NET_WOULD_BLOCK;
    }
    if (packet.getVtag() != m_localTag) {
        bdLogWarn(LOG_CHANNEL, "vtag not the same as local tag.");
        return BD_NET_WOULD_BLOCK;
    }
    const bdSequenceNumber last = m_receiveWindow.getLast();
    // The packet carries 16 bits of the number. The full one is rebuilt from the last accepted
    // number, so counting can go on past 65,535.
    const bdSequenceNumber number(last, packet.getCounter(), 16);
    // The window is updated only after deserialize() and the tag check have passed: marking a
    // number as seen for a refused packet could shut out the real one. A jump is logged but
    // accepted, like next and late numbers; any other result drops the packet.
    switch (m_receiveWindow.add(number)) {
    case bdSequenceNumberWindow::BD_SEQ_JUMP:
        bdLogInfo(LOG_CHANNEL, "New sequence number (%u) much larger than last (%u).",
                  static_cast<uint32_t>(number.getValue()), static_cast<uint32_t>(last.getValue()));
        break;
    case bdSequenceNumberWindow::BD_SEQ_NEXT:
    case bdSequenceNumberWindow::BD_SEQ_LATE:
        break;
    default:
        bdLogWarn(LOG_CHANNEL, "invalid seq num.");
        return BD_NET_WOULD_BLOCK;
    }
    handleOut = m_addrHandle;
    m_receiveTimer.start();
    return static_cast<int32_t>(plaintextLength);
}

void bdDTLSAssociation::sendError(const bdAddr &to, const bdSecurityID &secID, uint8_t errorType)
{
    sendPacket(to, bdDTLSError(m_peerTag, errorType, secID));
    bdLogInfo(LOG_CHANNEL, "sending error: etype: %d", errorType);
}

int32_t bdDTLSAssociation::handleError(const bdAddr &sender, const void *datagram, uint32_t length)
{
    bdDTLSError error;
    uint32_t end = 0;
    // An error with the wrong tag is dropped without a log line, so one meant for an earlier run
    // does not close this one.
    if (!error.deserialize(datagram, length, 0, &end) || error.getVtag() != m_localTag)
        return BD_NET_WOULD_BLOCK;
    if (error.getErrorType() == bdDTLSError::BD_DTLS_ERROR_BAD_SECID) {
        bdLogInfo(LOG_CHANNEL, "Received bad_security_id error reset from %s. Closing the association.",
                  bdAddrText(sender).text);
        m_state = BD_DTLS_CLOSED;
    } else {
        bdLogWarn(LOG_CHANNEL, "Received unrecognized error message from %s. Ignoring.", bdAddrText(sender).text);
    }
    return BD_NET_WOULD_BLOCK;
}

int32_t bdDTLSAssociation::receiveFrom(const bdAddr &sender, const void *datagram, uint32_t length,
                                       bdReference<bdAddrHandle> &handleOut, void *out, uint32_t outSize)
{
    // Only the type is used here; each handler parses the datagram again from offset 0. Just the
    // Data case can yield a length or touch handleOut and out.
    bdDTLSHeader header;
    uint32_t end = 0;
    if (!header.deserialize(datagram, length, 0, &end))
        return BD_NET_WOULD_BLOCK;
    switch (header.getType()) {
    case BD_DTLS_INIT:
        return handleInit(sender, datagram, length);
    case BD_DTLS_INIT_ACK:
        return handleInitAck(sender, datagram, length);
    case BD_DTLS_COOKIE_ECHO:
        return handleCookieEcho(sender, datagram, length);
    case BD_DTLS_COOKIE_ACK:
        return handleCookieAck(datagram, length);
    case BD_DTLS_ERROR:
        return handleError(sender, datagram, length);
    case BD_DTLS_DATA:
        return handleData(datagram, length, handleOut, out, outSize);
    default:
        return BD_NET_WOULD_BLOCK;
    }
}

// Needs regular calls, since resends and time-outs are driven from here. A handle that is not
// resolved closes the association whatever its state, which is how unregistering a peer in
// bdAddressMap ends its connection.
void bdDTLSAssociation::pump()
{
    const bdAddrHandleStatus status = m_addrHandle.notNull() ? m_addrHandle->getStatus() : BD_ADDR_NOT_CONSTRUCTED;
    switch (status) {
    case BD_ADDR_NOT_CONSTRUCTED:
        bdLogWarn(LOG_CHANNEL, "Address not constructed (%s). Shouldn't be here. Closing.",
                  bdAddrHandleText(m_addrHandle).text);
        m_state = BD_DTLS_CLOSED;
        return;
    case BD_ADDR_NOT_RESOLVED:
        bdLogWarn(LOG_CHANNEL, "Address not resolved (%s). Shouldn't be here. Closing.",
                  bdAddrHandleText(m_addrHandle).text);
        m_state = BD_DTLS_CLOSED;
        return;
    case BD_ADDR_ERROR:
        bdLogWarn(LOG_CHANNEL, "Address error.");
        m_state = BD_DTLS_CLOSED;
        return;
    case BD_ADDR_UNREGISTERED:
        bdLogInfo(LOG_CHANNEL, "Address unregistered. Closing DTLS.");
        m_state = BD_DTLS_CLOSED;
        return;
    case BD_ADDR_RESOLVED:
        break;
    }
    // At most one action is taken per call, and the time-out wins over a resend. Elapsed time must
    // exceed the limit, so exactly 1.0 second does not yet resend.
    if (m_receiveTimer.getElapsedSeconds() > m_receiveTimeout) {
        bdLogInfo(LOG_CHANNEL, "DTLS receive timeout. Closing connection to %s", bdAddrText(m_realAddr).text);
        m_state = BD_DTLS_CLOSED;
    } else if (m_state == BD_DTLS_INIT_SENT && m_initTimer.getElapsedSeconds() > RETRY_SECONDS) {
        sendInit();
    } else if (m_state == BD_DTLS_COOKIE_ECHOED && m_cookieTimer.getElapsedSeconds() > RETRY_SECONDS) {
        sendCookieEcho(m_realAddr);
    }
}

bdSocketStatusCode bdDTLSAssociation::getStatus() const
{
    switch (m_state) {
    case BD_DTLS_INIT_SENT:
    case BD_DTLS_COOKIE_ECHOED:
        return BD_SOCKET_PENDING;
    case BD_DTLS_ESTABLISHED:
        return BD_SOCKET_CONNECTED;
    // An association that has not begun a handshake also reports lost, since closed is the
    // starting state.
    case BD_DTLS_CLOSED:
        return BD_SOCKET_LOST;
    default:
        bdLogError(LOG_CHANNEL, "Bad state!");
        return BD_SOCKET_LOST;
    }
}
