#include "Nimbrel/bdSocket/bdNATTravClient.h"

#include <cstring>
#include <mutex>

#include "Nimbrel/bdCore/bdHMac.h"
#include "Nimbrel/bdCore/bdMutex.h"
#include "Nimbrel/bdCore/bdUtilities.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "Nimbrel/bdPlatform/bdPlatformRandom.h"
#include "Nimbrel/bdSocket/bdAddrHandle.h"
#include "Nimbrel/bdSocket/bdPacketCodec.h"

static constexpr const char *LOG_CHANNEL = "bdSocket/nat";
// Id and both endpoints.
static constexpr uint32_t SIGNED_SIZE = 4 + 2 * bdAddr::SERIALIZED_SIZE;

bool bdNATTravPacket::serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const
{
    bdPacketWriter writer(buffer, size, offset);
    writer.value(m_type);
    writer.value(m_version);
    writer.bytes(m_hmac, sizeof(m_hmac));
    writer.value(m_id);
    writer.addr(m_addr1);
    writer.addr(m_addr2);
    *newOffset = writer.ok() ? writer.offset() : offset;
    return writer.ok();
}

bool bdNATTravPacket::deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset)
{
    bdPacketReader reader(buffer, size, offset);
    reader.value(m_type);
    reader.value(m_version);
    reader.bytes(m_hmac, sizeof(m_hmac));
    reader.value(m_id);
    reader.addr(m_addr1);
    reader.addr(m_addr2);
    const bool ok = reader.ok() && m_version >= VERSION;
    *newOffset = ok ? reader.offset() : offset;
    return ok;
}

bool bdNATTravPacket::calculateHMac(const uint8_t key[HMAC_KEY_SIZE], uint8_t hmac[HMAC_SIZE]) const
{
    uint8_t fields[SIGNED_SIZE];
    bdPacketWriter writer(fields, sizeof(fields), 0);
    writer.value(m_id);
    writer.addr(m_addr1);
    writer.addr(m_addr2);
    uint8_t digest[bdHMacSHA1::HMAC_SIZE];
    uint32_t digestLength = sizeof(digest);
    bdHMacSHA1 mac(key, HMAC_KEY_SIZE);
    const bool ok = writer.ok() && mac.process(fields, writer.offset()) && mac.getData(digest, &digestLength) &&
                    digestLength >= HMAC_SIZE;
    if (ok)
        std::memcpy(hmac, digest, HMAC_SIZE);
    return ok;
}

bool bdNATTravPacket::setHMac(const uint8_t key[HMAC_KEY_SIZE])
{
    return calculateHMac(key, m_hmac);
}

bool bdNATTravPacket::verifyHMac(const uint8_t key[HMAC_KEY_SIZE]) const
{
    uint8_t expected[HMAC_SIZE];
    return calculateHMac(key, expected) && bdMemCompare(expected, m_hmac, HMAC_SIZE) == 0;
}

bdNATTravSuccessCache &bdNATTrav_Cache()
{
    static bdNATTravSuccessCache s_cache;
    return s_cache;
}

static bool bdNATTrav_CacheLookup(uint32_t hash, bdAddr &addr)
{
    bdNATTravSuccessCache &cache = bdNATTrav_Cache();
    std::lock_guard<bdMutex> guard(cache.lock);
    const uint32_t used = cache.wrapped ? bdNATTravClient::SUCCESS_CACHE_SIZE : cache.next;
    for (uint32_t i = 0; i < used; ++i) {
        if (cache.entries[i].hash == hash) {
            addr = cache.entries[i].addr;
            return true;
        }
    }
    return false;
}

static void bdNATTrav_CacheStore(uint32_t hash, const bdAddr &addr)
{
    bdNATTravSuccessCache &cache = bdNATTrav_Cache();
    std::lock_guard<bdMutex> guard(cache.lock);
    cache.entries[cache.next] = {hash, addr};
    cache.next = (cache.next + 1) % bdNATTravClient::SUCCESS_CACHE_SIZE;
    if (cache.next == 0)
        cache.wrapped = true;
}

bdNATTravClient::~bdNATTravClient()
{
    for (auto it = m_requests.getIterator(); it; m_requests.next(it)) {
        const bdNATTravClientData &request = m_requests.getValue(it);
        bdLogInfo(LOG_CHANNEL, "NAT traversal to %s failed.", bdCommonAddrText(request.remote).text);
        reportFailure(request);
    }
    explicit_bzero(m_hmacKey, sizeof(m_hmacKey));
}

bool bdNATTravClient::init(bdSocket *socket, bdServiceBandwidthArbitrator *arbitrator,
                           const bdReference<bdCommonAddr> &localAddr)
{
    if (m_state != BD_NAT_TRAV_UNINITIALIZED) {
        bdLogError(LOG_CHANNEL, "Cannot call init multiple times.");
        return false;
    }
    if (!socket) {
        bdLogError(LOG_CHANNEL, "A valid socket pointer is required by this class");
        return false;
    }
    if (!arbitrator) {
        bdLogError(LOG_CHANNEL, "A valid service bandwidth arbitrator pointer is required by this class");
        return false;
    }
    if (localAddr.isNull()) {
        bdLogError(LOG_CHANNEL, "A valid local common addr ref is required by this class");
        return false;
    }
    m_socket = socket;
    m_arbitrator = arbitrator;
    m_localAddr = localAddr;
    const bool sent = sendKeepAlives();
    // Replies are checked against this key: without one no reply could be trusted.
    bdPlatformRandom *random = bdPlatformRandom::getInstance();
    if (!random || !random->getRandomBytes(m_hmacKey, sizeof(m_hmacKey))) {
        bdLogError(LOG_CHANNEL, "Unable to draw random bytes for the HMAC key.");
        m_socket = nullptr;
        m_arbitrator = nullptr;
        m_localAddr.release();
        return false;
    }
    m_state = BD_NAT_TRAV_IDLE;
    return sent;
}

void bdNATTravClient::setupIntroducers(const bdArray<bdAddr> &introducers)
{
    if (!m_introducers.isEmpty())
        bdLogWarn(LOG_CHANNEL, "Overwriting existing introducer entries.");
    m_introducers = introducers;
}

bool bdNATTravClient::connect(const bdReference<bdCommonAddr> &remote, bdNATTravListener *listener)
{
    if (remote.isNull() || !listener) {
        bdLogWarn(LOG_CHANNEL, "Cannot connect to a null common addr ref or without a listener.");
        return false;
    }
    bdAddr cached;
    if (bdNATTrav_CacheLookup(remote->getHash(), cached)) {
        bdLogInfo(LOG_CHANNEL, "Cached Nat traversal - skipping 2nd attempt (1st attempt worked)");
        listener->onNATAddrDiscovery(remote, cached);
        return true;
    }
    if (m_state == BD_NAT_TRAV_UNINITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "Cannot call connect until this class has been initialized.");
        return false;
    }
    for (auto it = m_requests.getIterator(); it; m_requests.next(it)) {
        if (m_requests.getKey(it) != remote->getHash())
            continue;
        bdNATTravClientData &request = m_requests.getValue(it);
        if (request.secondListener) {
            bdLogWarn(LOG_CHANNEL, "Third connect request to %s. Ignoring.", bdCommonAddrText(remote).text);
            return false;
        }
        request.secondListener = listener;
        return true;
    }
    bdNATTravClientData request;
    request.local = m_localAddr;
    request.remote = remote;
    request.listener = listener;
    bdLogInfo(LOG_CHANNEL, "Starting NAT trav to %s", bdCommonAddrText(remote).text);
    if (!sendStage1Or3(request))
        bdLogWarn(LOG_CHANNEL, "Initial stage 1 send failed. Continuing anyway");
    if (!m_requests.put(remote->getHash(), request)) {
        bdLogError(LOG_CHANNEL, "Failed to put address in map.");
        bdLogInfo(LOG_CHANNEL, "%s", bdCommonAddrText(remote).text);
        return false;
    }
    m_state = BD_NAT_TRAV_RUNNING;
    return true;
}

bool bdNATTravClient::connectionAllowed(const bdReference<bdCommonAddr> &local,
                                        const bdReference<bdCommonAddr> &remote) const
{
    bdLogWarn(LOG_CHANNEL, "Using NAT simulation to determine connectivity.");
    const bdNATType localType = local.notNull() ? local->getNATType() : BD_NAT_UNKNOWN;
    const bdNATType remoteType = remote.notNull() ? remote->getNATType() : BD_NAT_UNKNOWN;
    if (localType == BD_NAT_OPEN || remoteType == BD_NAT_OPEN)
        return true;
    return localType == BD_NAT_MODERATE && remoteType == BD_NAT_MODERATE;
}

bool bdNATTravClient::sendStage1Or3(bdNATTravClientData &request)
{
    request.lastSend.start();
    ++request.tries;
    bdArray<bdAddr> candidates = request.remote->getLocalAddrs();
    if (request.remote->getPublicAddr().getAddress().isValid())
        candidates.pushBack(request.remote->getPublicAddr());
    const bdArray<bdAddr> &ownAddrs = request.local->getLocalAddrs();
    const bdAddr ownAddr = ownAddrs.isEmpty() ? bdAddr() : ownAddrs[0];
    bool ok = true;
    for (uint32_t i = 0; i < candidates.getSize(); ++i) {
        bdNATTravPacket packet(BD_NAT_TRAV_INTRO_REQUEST, request.remote->getHash(), ownAddr, candidates[i]);
        if (!packet.setHMac(m_hmacKey)) {
            bdLogWarn(LOG_CHANNEL, "Failed to do hmac.");
            continue;
        }
        uint8_t buffer[bdNATTravPacket::SIZE];
        uint32_t length = 0;
        packet.serialize(buffer, sizeof(buffer), 0, &length);
        const bdAddrText target(candidates[i]);
        if (m_useNATSimulation && !connectionAllowed(request.local, request.remote)) {
            bdLogInfo(LOG_CHANNEL, "SIMULATED set INTRO REQ to %s", target.text);
            continue;
        }
        if (m_socket->sendTo(candidates[i], buffer, length) == static_cast<int32_t>(length)) {
            bdLogInfo(LOG_CHANNEL, "sent INTRO REQ to %s", target.text);
        } else {
            bdLogWarn(LOG_CHANNEL, "Failed to send. Invalid socket?");
            ok = false;
        }
    }
    return ok;
}

bool bdNATTravClient::sendStage2(bdNATTravClientData &request)
{
    request.lastSend.start();
    ++request.tries;
    if (m_introducers.isEmpty())
        return false;
    bdNATTravPacket packet(BD_NAT_TRAV_INTRO_NAT_REQUEST, request.remote->getHash(), request.local->getPublicAddr(),
                           request.remote->getPublicAddr());
    if (!packet.setHMac(m_hmacKey))
        return false;
    uint8_t buffer[bdNATTravPacket::SIZE];
    uint32_t length = 0;
    packet.serialize(buffer, sizeof(buffer), 0, &length);
    const bdAddrText introducer(m_introducers[0]);
    const bdAddrText remotePublic(request.remote->getPublicAddr());
    const bdAddrText localPublic(request.local->getPublicAddr());
    if (m_useNATSimulation && !connectionAllowed(request.local, request.remote)) {
        bdLogInfo(LOG_CHANNEL, "SIMULATED sent INTRO NAT req to %s for %s from %s", introducer.text, remotePublic.text,
                  localPublic.text);
        return true;
    }
    if (m_socket->sendTo(m_introducers[0], buffer, length) != static_cast<int32_t>(length)) {
        bdLogWarn(LOG_CHANNEL, "Failed to send. Invalid socket?");
        return false;
    }
    bdLogInfo(LOG_CHANNEL, "sent INTRO NAT req to %s for %s from %s", introducer.text, remotePublic.text,
              localPublic.text);
    return true;
}

bool bdNATTravClient::sendKeepAlives()
{
    m_keepAliveTimer.start();
    if (m_introducers.isEmpty())
        return true;
    const bdNATTravPacket packet(BD_NAT_TRAV_KEEP_ALIVE, 0, bdAddr(), bdAddr());
    uint8_t buffer[bdNATTravPacket::SIZE];
    uint32_t length = 0;
    packet.serialize(buffer, sizeof(buffer), 0, &length);
    bool ok = true;
    for (uint32_t i = 0; i < m_introducers.getSize(); ++i) {
        if (m_socket->sendTo(m_introducers[i], buffer, length) != static_cast<int32_t>(length)) {
            bdLogWarn(LOG_CHANNEL, "Failed to send. Invalid socket?");
            ok = false;
        }
    }
    return ok;
}

void bdNATTravClient::reportFailure(const bdNATTravClientData &request)
{
    if (request.listener)
        request.listener->onNATAddrDiscoveryFailed(request.remote);
    if (request.secondListener)
        request.secondListener->onNATAddrDiscoveryFailed(request.remote);
}

bool bdNATTravClient::retry(bdNATTravClientData &request)
{
    const bdCommonAddrText remote(request.remote);
    switch (request.stage) {
    case 1:
        if (request.tries <= STAGE_1_RETRIES) {
            bdLogInfo(LOG_CHANNEL, "Request timed out. Retrying. (stage 1)");
            bdLogInfo(LOG_CHANNEL, "%s", remote.text);
            sendStage1Or3(request);
        } else if (request.remote->getPublicAddr().getAddress().isValid() && !m_introducers.isEmpty()) {
            bdLogInfo(LOG_CHANNEL, "Stage 1 failed. Starting stage 2.");
            bdLogInfo(LOG_CHANNEL, "%s", remote.text);
            request.tries = 0;
            request.stage = 2;
            sendStage2(request);
        } else {
            bdLogWarn(LOG_CHANNEL, "Address lookup failed. (Stage 1 failed. No public address so finished.)");
            bdLogInfo(LOG_CHANNEL, "%s", remote.text);
            return false;
        }
        return true;
    case 2:
        if (request.tries++ <= STAGE_2_RETRIES) {
            bdLogInfo(LOG_CHANNEL, "Request timed out. Retrying. (stage 2)");
            bdLogInfo(LOG_CHANNEL, "%s", remote.text);
            sendStage2(request);
        } else {
            bdLogInfo(LOG_CHANNEL, "Stage 2 failed. Starting stage 3.");
            bdLogInfo(LOG_CHANNEL, "%s", remote.text);
            request.tries = 0;
            request.stage = 3;
            sendStage1Or3(request);
        }
        return true;
    default:
        if (request.tries <= STAGE_3_RETRIES) {
            bdLogInfo(LOG_CHANNEL, "Request timed out. Retrying. (stage 3)");
            bdLogInfo(LOG_CHANNEL, "%s", remote.text);
            sendStage1Or3(request);
            return true;
        }
        bdLogInfo(LOG_CHANNEL, "NAT traversal failed. (Stage 3 failed)");
        bdLogInfo(LOG_CHANNEL, "%s", remote.text);
        return false;
    }
}

void bdNATTravClient::pump()
{
    if (m_state == BD_NAT_TRAV_UNINITIALIZED)
        return;
    if (m_keepAliveTimer.getElapsedSeconds() > KEEP_ALIVE_SECONDS)
        sendKeepAlives();
    // Failed requests leave the table before their listeners hear of it, so a listener may
    // start a new traversal from its callback.
    bdArray<bdNATTravClientData> failed;
    for (auto it = m_requests.getIterator(); it;) {
        bdNATTravClientData &request = m_requests.getValue(it);
        const float elapsed = request.lastSend.getElapsedSeconds();
        if (elapsed > RETRY_SECONDS) {
            bdLogInfo(LOG_CHANNEL, "%f seconds since last send, retrying..", static_cast<double>(elapsed));
            if (!retry(request)) {
                failed.pushBack(request);
                m_requests.erase(it);
                continue;
            }
        }
        m_requests.next(it);
    }
    for (uint32_t i = 0; i < failed.getSize(); ++i)
        reportFailure(failed[i]);
    if (m_requests.getSize() == 0 && m_state == BD_NAT_TRAV_RUNNING)
        m_state = BD_NAT_TRAV_IDLE;
}

void bdNATTravClient::cancelConnect(const bdReference<bdCommonAddr> &remote)
{
    if (remote.isNull()) {
        bdLogWarn(LOG_CHANNEL, "Connect canceled to null common addr ref.");
        return;
    }
    bdNATTravClientData request;
    if (!m_requests.remove(remote->getHash(), request)) {
        bdLogWarn(LOG_CHANNEL, "Connect canceled to unknown remote host %s. Ignoring.", bdCommonAddrText(remote).text);
        return;
    }
    reportFailure(request);
}

bool bdNATTravClient::isConnecting(const bdReference<bdCommonAddr> &remote) const
{
    bdNATTravClientData request;
    return remote.notNull() && m_requests.get(remote->getHash(), request);
}

bool bdNATTravClient::quit()
{
    if (m_state == BD_NAT_TRAV_UNINITIALIZED)
        return false;
    // The listeners are not told; the requests go now, so none outlives its listeners or is
    // retried after a later init.
    for (auto it = m_requests.getIterator(); it; m_requests.next(it))
        bdLogInfo(LOG_CHANNEL, "NAT traversal to %s failed.", bdCommonAddrText(m_requests.getValue(it).remote).text);
    m_requests.clear();
    m_socket = nullptr;
    m_arbitrator = nullptr;
    m_introducers.clear();
    m_state = BD_NAT_TRAV_UNINITIALIZED;
    return true;
}

bool bdNATTravClient::isIntroducer(const bdAddr &addr) const
{
    for (uint32_t i = 0; i < m_introducers.getSize(); ++i) {
        if (m_introducers[i] == addr)
            return true;
    }
    return false;
}

bool bdNATTravClient::acceptPacket(bdSocket *, const bdAddr &sender, const void *data, uint32_t length, uint8_t type)
{
    if (m_state == BD_NAT_TRAV_UNINITIALIZED || type < BD_NAT_TRAV_FIRST_TYPE || type > BD_NAT_TRAV_LAST_TYPE)
        return false;
    bdNATTravPacket packet;
    uint32_t end = 0;
    if (!packet.deserialize(data, length, 0, &end))
        return false;
    switch (packet.getType()) {
    case BD_NAT_TRAV_INTRO_NAT_REQUEST:
        bdLogWarn(LOG_CHANNEL, "Received server packet in client code.");
        break;
    case BD_NAT_TRAV_INTRO_FORWARDED:
        handleIntroducedRequest(packet, sender);
        break;
    case BD_NAT_TRAV_INTRO_REPLY:
        handleReply(packet, sender);
        break;
    case BD_NAT_TRAV_INTRO_REQUEST:
        handleRequest(packet, sender);
        break;
    default:
        break;
    }
    return true;
}

void bdNATTravClient::sendReply(bdNATTravPacket &packet, const bdAddr &to, const char *serializeError)
{
    packet.setType(BD_NAT_TRAV_INTRO_REPLY);
    uint8_t buffer[bdNATTravPacket::SIZE];
    uint32_t length = 0;
    if (!packet.serialize(buffer, sizeof(buffer), 0, &length)) {
        bdLogError(LOG_CHANNEL, "%s", serializeError);
        return;
    }
    const int32_t sent = m_socket->sendTo(to, buffer, length);
    if (sent < 1)
        bdLogError(LOG_CHANNEL, "Failed to send INTRO REPLY to %s. Socket error %i", bdAddrText(to).text, sent);
    else
        bdLogInfo(LOG_CHANNEL, "sent INTRO REPLY to %s", bdAddrText(to).text);
}

void bdNATTravClient::handleIntroducedRequest(bdNATTravPacket &packet, const bdAddr &sender)
{
    // Only an introducer forwards requests; anyone else could make this host send to any address.
    if (!isIntroducer(sender)) {
        bdLogWarn(LOG_CHANNEL, "Received forwarded request from %s, which is not an introducer. Dropping.",
                  bdAddrText(sender).text);
        return;
    }
    sendReply(packet, packet.getAddr1(), "Cannot serialize the packet.");
}

void bdNATTravClient::handleRequest(bdNATTravPacket &packet, const bdAddr &sender)
{
    if (packet.getID() != m_localAddr->getHash()) {
        bdLogInfo(LOG_CHANNEL, "ignored request from %s", bdAddrText(sender).text);
        return;
    }
    sendReply(packet, sender, "Cannot serialze the packet.");
}

void bdNATTravClient::handleReply(const bdNATTravPacket &packet, const bdAddr &sender)
{
    bdLogInfo(LOG_CHANNEL, "Received NAT Trav reply.");
    if (!packet.verifyHMac(m_hmacKey)) {
        bdLogWarn(LOG_CHANNEL, "Packet was tampered with, discarding.");
        return;
    }
    bdLogInfo(LOG_CHANNEL, "discovered addr for %s: %s", bdAddrText(packet.getAddr2()).text, bdAddrText(sender).text);
    bdNATTravClientData request;
    if (!m_requests.remove(packet.getID(), request)) {
        bdLogInfo(LOG_CHANNEL, "Failed to find identifier in callback table. This is ok if we have already received a "
                               "reply for this search.");
        return;
    }
    if (request.listener)
        request.listener->onNATAddrDiscovery(request.remote, sender);
    if (request.secondListener)
        request.secondListener->onNATAddrDiscovery(request.remote, sender);
    bdNATTrav_CacheStore(request.remote->getHash(), sender);
}
