#include "Nimbrel/bdSocket/bdQoSProbe.h"

#include <cstring>

#include "Nimbrel/bdPlatform/bdPlatformClock.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "Nimbrel/bdSocket/bdAddrHandle.h"

static constexpr const char *LOG_CHANNEL = "bdSocket/qos";

// The first 4 bytes of a session id, little-endian: what requests carry and listeners accept.
static uint32_t bdQoSProbe_IDPrefix(const bdSecurityID &id)
{
    return static_cast<uint32_t>(id.ab[0]) | static_cast<uint32_t>(id.ab[1]) << 8 |
           static_cast<uint32_t>(id.ab[2]) << 16 | static_cast<uint32_t>(id.ab[3]) << 24;
}

bdQoSProbe::~bdQoSProbe() = default;

void bdQoSProbe::refill()
{
    m_arbitrator->refill(static_cast<int32_t>(static_cast<float>(m_bandwidth / 8) * REFILL_SECONDS));
}

bool bdQoSProbe::init(bdSocket *socket, bdNATTravClient *natTrav, bdServiceBandwidthArbitrator *arbitrator)
{
    if (m_initialized) {
        bdLogError(LOG_CHANNEL, "Cannot call init multiple times.");
        return false;
    }
    if (!socket) {
        bdLogError(LOG_CHANNEL, "A valid socket pointer is required by this class");
        return false;
    }
    if (!natTrav) {
        bdLogError(LOG_CHANNEL, "A valid NAT trav pointer is required by this class");
        return false;
    }
    if (!arbitrator) {
        bdLogError(LOG_CHANNEL, "A valid service bandwidth arbitrator pointer is required by this class");
        return false;
    }
    m_bandwidth = BANDWIDTH_BITS_PER_SECOND;
    m_socket = socket;
    m_natTrav = natTrav;
    m_arbitrator = arbitrator;
    m_nextProbeID = 0;
    m_acceptedIDs.clear();
    m_refillTimer.start();
    m_arbitrator->reset();
    refill();
    m_initialized = true;
    return true;
}

bool bdQoSProbe::listen(const bdSecurityID &id, const void *data, uint32_t size)
{
    if (!m_reply.setData(data, size))
        return false;
    m_acceptedIDs.pushBack(bdQoSProbe_IDPrefix(id));
    m_listenState = BD_QOS_LISTENING;
    m_reply.setEnabled(true);
    bdLogInfo(LOG_CHANNEL, "Enabled QoS listener.");
    return true;
}

bool bdQoSProbe::setListenData(const void *data, uint32_t size)
{
    return m_reply.setData(data, size);
}

void bdQoSProbe::stopListening()
{
    m_listenState = BD_QOS_STOPPED;
    m_reply.setEnabled(false);
}

bool bdQoSProbe::probe(const bdReference<bdCommonAddr> &addr, const bdSecurityID &id, const bdSecurityKey &key,
                       bdQoSProbeListener *listener)
{
    if (!m_initialized || addr.isNull() || !listener)
        return false;
    bdQoSProbeEntryWrapper entry;
    entry.m_addr = addr;
    entry.m_secID = id;
    entry.m_secKey = key;
    entry.m_listener = listener;
    bdArray<bdQoSProbeEntryWrapper> entries;
    if (m_pending.remove(addr, entries))
        bdLogInfo(LOG_CHANNEL, "Got multiple probes for the same address.\n");
    entries.pushBack(entry);
    m_pending.put(addr, entries);
    if (m_natTrav->connect(addr, this))
        return true;
    // A probe that could not start waits for nothing: it must not be reported on later.
    if (m_pending.remove(addr, entries)) {
        entries.removeAt(entries.getSize() - 1);
        if (!entries.isEmpty())
            m_pending.put(addr, entries);
    }
    return false;
}

void bdQoSProbe::onNATAddrDiscovery(bdReference<bdCommonAddr> remote, const bdAddr &realAddr)
{
    bdArray<bdQoSProbeEntryWrapper> entries;
    if (!m_pending.remove(remote, entries)) {
        bdLogInfo(LOG_CHANNEL, "Received NAT Traversal success for unrecognized address.");
        return;
    }
    for (uint32_t i = 0; i < entries.getSize(); ++i) {
        entries[i].m_realAddr = realAddr;
        m_active.put(m_nextProbeID++, entries[i]);
    }
}

void bdQoSProbe::onNATAddrDiscoveryFailed(bdReference<bdCommonAddr> remote)
{
    bdArray<bdQoSProbeEntryWrapper> entries;
    if (!m_pending.remove(remote, entries)) {
        bdLogInfo(LOG_CHANNEL, "Received NAT Traversal failure for unrecognized address.");
        return;
    }
    bdLogInfo(LOG_CHANNEL, " NAT addr discovery failed to %s . QoS has therefore failed",
              bdCommonAddrText(remote).text);
    for (uint32_t i = 0; i < entries.getSize(); ++i)
        entries[i].m_listener->onQoSProbeFail(remote);
}

bool bdQoSProbe::sendProbe(uint32_t probeID, bdQoSProbeEntryWrapper &entry)
{
    const bdQoSRequestPacket request(bdPlatformClock::ticks(), probeID, bdQoSProbe_IDPrefix(entry.m_secID));
    uint8_t buffer[bdQoSRequestPacket::SIZE];
    uint32_t length = 0;
    if (!request.serialize(buffer, sizeof(buffer), 0, &length)) {
        bdLogWarn(LOG_CHANNEL, "Failed to put the probe packet into a buffer.");
        return false;
    }
    if (!m_arbitrator->canSend()) {
        bdLogInfo(LOG_CHANNEL, " bandwidth arbitration prevents the sending of anymore data right now");
        return false;
    }
    bdLogInfo(LOG_CHANNEL, " Sending QOS packet to %s", bdAddrText(entry.m_realAddr).text);
    if (m_socket->sendTo(entry.m_realAddr, buffer, length) < 0)
        bdLogWarn(LOG_CHANNEL, " Failed to send QOS packet");
    ++entry.m_sends;
    entry.m_lastSend.start();
    m_arbitrator->send(static_cast<int32_t>(length) + DATAGRAM_OVERHEAD);
    return true;
}

void bdQoSProbe::pump()
{
    if (!m_initialized) {
        bdLogWarn(LOG_CHANNEL, "Cannot pump class before it has been initialized.");
        return;
    }
    if (m_refillTimer.getElapsedSeconds() > REFILL_SECONDS) {
        refill();
        m_refillTimer.start();
    }
    if (m_active.getSize() == 0 || !m_arbitrator->canSend())
        return;
    bdArray<uint32_t> failed;
    for (auto it = m_active.getIterator(); it && m_arbitrator->canSend(); m_active.next(it)) {
        bdQoSProbeEntryWrapper &entry = m_active.getValue(it);
        if (entry.m_sends != 0 && entry.m_lastSend.getElapsedSeconds() <= RETRY_SECONDS)
            continue;
        if (entry.m_sends >= MAX_SENDS) {
            bdLogWarn(LOG_CHANNEL, " QOS retries exceeded: QoS failed to %s ", bdCommonAddrText(entry.m_addr).text);
            failed.pushBack(m_active.getKey(it));
        } else if (!sendProbe(m_active.getKey(it), entry)) {
            break;
        }
    }
    // Each failed probe leaves the table before its listener hears of it.
    for (uint32_t i = 0; i < failed.getSize(); ++i) {
        bdQoSProbeEntryWrapper entry;
        if (m_active.remove(failed[i], entry))
            entry.m_listener->onQoSProbeFail(entry.m_addr);
    }
}

bool bdQoSProbe::isAcceptedID(uint32_t idPrefix) const
{
    for (uint32_t i = 0; i < m_acceptedIDs.getSize(); ++i) {
        if (m_acceptedIDs[i] == idPrefix)
            return true;
    }
    return false;
}

bool bdQoSProbe::acceptPacket(bdSocket *, const bdAddr &sender, const void *data, uint32_t length, uint8_t type)
{
    if (!m_initialized || type < BD_QOS_REQUEST_PACKET || type > BD_QOS_REQUEST_PACKET + 9)
        return false;
    bdLogInfo(LOG_CHANNEL, "Received QoS packet from %s with type %u", bdAddrText(sender).text,
              static_cast<uint32_t>(type));
    uint32_t end = 0;
    if (type == BD_QOS_REQUEST_PACKET) {
        bdQoSRequestPacket request;
        return request.deserialize(data, length, 0, &end) && end == length && handleRequest(request, sender);
    }
    if (type == BD_QOS_REPLY_PACKET) {
        bdQoSReplyPacket reply;
        return reply.deserialize(data, length, 0, &end) && end == length && handleReply(reply, sender);
    }
    bdLogWarn(LOG_CHANNEL, "Got packet with invalid type.");
    return false;
}

bool bdQoSProbe::handleRequest(const bdQoSRequestPacket &request, const bdAddr &sender)
{
    if (m_listenState == BD_QOS_NEVER_LISTENED)
        return true;
    if (!m_initialized) {
        bdLogWarn(LOG_CHANNEL, "Cannot handle request when in uninitialized state");
        return false;
    }
    if (!isAcceptedID(request.getSessionKey())) {
        bdLogWarn(LOG_CHANNEL, "Received a packet with invalid security ID. Dropping.");
        return false;
    }
    if (!m_arbitrator->canSend() || !m_arbitrator->canSend())
        return false;
    m_reply.setProbeID(request.getProbeID());
    m_reply.setTimestamp(request.getTimestamp());
    uint8_t buffer[bdQoSReplyPacket::MAX_SIZE];
    uint32_t length = 0;
    if (!m_reply.serialize(buffer, sizeof(buffer), 0, &length)) {
        bdLogWarn(LOG_CHANNEL, "Failed to put the reply packet into a buffer.");
        return false;
    }
    if (!m_arbitrator->canSend())
        return false;
    if (m_socket->sendTo(sender, buffer, length) <= 0) {
        bdLogWarn(LOG_CHANNEL, "Failed to send reply.");
        return false;
    }
    m_arbitrator->send(static_cast<int32_t>(length) + DATAGRAM_OVERHEAD);
    return true;
}

bool bdQoSProbe::handleReply(const bdQoSReplyPacket &reply, const bdAddr &sender)
{
    if (!m_initialized) {
        bdLogWarn(LOG_CHANNEL, "Cannot handle request when in uninitialized state");
        return false;
    }
    bdQoSProbeEntryWrapper entry;
    if (!m_active.get(reply.getProbeID(), entry)) {
        bdLogWarn(LOG_CHANNEL, "Received probe reply with invalid id.");
        return false;
    }
    if (!(entry.m_realAddr == sender)) {
        bdLogWarn(LOG_CHANNEL, "Received probe reply with spoofed id?");
        return false;
    }
    m_active.remove(reply.getProbeID());
    bdQoSProbeInfo info;
    info.m_addr = entry.m_addr;
    info.m_realAddr = entry.m_realAddr;
    info.m_latency = reply.getElapsedSeconds();
    info.m_data = reply.getData();
    info.m_dataSize = reply.getDataSize();
    info.m_disabled = !reply.getEnabled();
    entry.m_listener->onQoSProbeSuccess(info);
    return true;
}

void bdQoSProbe::cancelProbes()
{
    if (m_initialized) {
        // Each cancellation comes back as a failure report that removes its pending entry.
        bdArray<bdReference<bdCommonAddr>> pending;
        for (auto it = m_pending.getIterator(); it; m_pending.next(it))
            pending.pushBack(m_pending.getKey(it));
        for (uint32_t i = 0; i < pending.getSize(); ++i)
            m_natTrav->cancelConnect(pending[i]);
    } else {
        bdLogWarn(LOG_CHANNEL, "Cannot cancel probes when class is uninitialized.");
    }
    m_active.clear();
    m_pending.clear();
}

bool bdQoSProbe::quit()
{
    if (!m_initialized)
        return false;
    cancelProbes();
    m_initialized = false;
    m_socket = nullptr;
    m_natTrav = nullptr;
    m_arbitrator = nullptr;
    return true;
}
