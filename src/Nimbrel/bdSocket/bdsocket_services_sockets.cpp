/*
 * Carries application datagrams over one UDP socket and names each peer by a small integer handle
 * instead of its address. Receiving an application datagram registers its sender, and sendTo later
 * turns the handle from that call back into an address. Both directions share one handle table,
 * which init and quit both empty.
 */
#include "Nimbrel/bdSocket/bdsocket_services_sockets.h"

#include <cstring>

#include "qcommon/com_print.h"
#include "win32/win_critsect.h"

static constexpr int MAX_CONNECTION_RESETS = 10;

bool bdSocketRouter::init(bdSocket *socket, bdReference<bdCommonAddr> localAddr, float receiveTimeout)
{
    // A second init without a quit in between is refused, which keeps handles already given out
    // from being wiped.
    if (m_state != 0 || !socket || localAddr.isNull())
        return false;
    m_socket = socket;
    m_localAddr = localAddr;
    m_receiveTimeoutMsec = static_cast<int32_t>(receiveTimeout * 1000.0f);
    for (AddrHandle &handle : m_handles)
        handle = AddrHandle{};
    m_state = 1;
    return true;
}

bool bdSocketRouter::quit()
{
    if (m_state == 0)
        return false;
    // The socket is borrowed from init's caller: it is forgotten here, not closed.
    m_socket = nullptr;
    m_localAddr.release();
    for (AddrHandle &handle : m_handles)
        handle = AddrHandle{};
    m_state = 0;
    return true;
}

// Handles are the table index plus one, so index 0 is handle 1 and the value 0 stays free to mean
// none.
uint32_t bdSocketRouter::findAddr(const bdAddr &realAddr) const
{
    for (int i = 0; i < MAX_ADDR_HANDLES; ++i) {
        if (m_handles[i].used && m_handles[i].realAddr == realAddr)
            return static_cast<uint32_t>(i + 1);
    }
    return INVALID_ADDR_HANDLE;
}

uint32_t bdSocketRouter::registerAddr(const bdAddr &realAddr)
{
    if (m_state != 1)
        return INVALID_ADDR_HANDLE;
    const int now = Sys_Milliseconds();
    if (const uint32_t handle = findAddr(realAddr)) {
        m_handles[handle - 1].lastUsedTime = now;
        return handle;
    }
    // A free handle, else the one of the peer heard from least recently: a full table must not
    // lock new peers out.
    int chosen = -1;
    for (int i = 0; i < MAX_ADDR_HANDLES && chosen < 0; ++i) {
        if (!m_handles[i].used)
            chosen = i;
    }
    if (chosen < 0) {
        chosen = 0;
        for (int i = 1; i < MAX_ADDR_HANDLES; ++i) {
            // Ages are compared, not times: at 5000, last uses of 4000 and 1000 give ages of 1000
            // and 4000, so the second handle is taken over.
            if (now - m_handles[i].lastUsedTime > now - m_handles[chosen].lastUsedTime)
                chosen = i;
        }
        char oldName[64];
        char newName[64];
        m_handles[chosen].realAddr.toString(oldName, sizeof(oldName));
        realAddr.toString(newName, sizeof(newName));
        Com_DPrintf(CON_CHANNEL_NETWORK, "bdSocketRouter: all %d address handles in use; handle %d of %s (silent for %d ms) now names %s\n",
                    MAX_ADDR_HANDLES, chosen + 1, oldName, now - m_handles[chosen].lastUsedTime, newName);
    }
    m_handles[chosen].realAddr = realAddr;
    m_handles[chosen].lastUsedTime = now;
    m_handles[chosen].used = true;
    return static_cast<uint32_t>(chosen + 1);
}

bool bdSocketRouter::getRealAddr(uint32_t handle, bdAddr &realAddr) const
{
    // Zero is rejected before the subtraction, which would otherwise index in front of the table.
    if (handle == INVALID_ADDR_HANDLE || handle > static_cast<uint32_t>(MAX_ADDR_HANDLES) || !m_handles[handle - 1].used)
        return false;
    realAddr = m_handles[handle - 1].realAddr;
    return true;
}

int32_t bdSocketRouter::sendTo(uint32_t handle, const void *data, uint32_t length)
{
    if (m_state != 1)
        return BD_NET_ERROR;
    bdAddr realAddr;
    if (!getRealAddr(handle, realAddr))
        return BD_NET_ERROR;
    if (length > static_cast<uint32_t>(MAX_PAYLOAD))
        return BD_NET_MSG_SIZE;
    uint8_t datagram[HEADER_SIZE + MAX_PAYLOAD];
    datagram[0] = BD_ROUTER_DATA_TYPE;
    datagram[1] = BD_ROUTER_VERSION;
    std::memcpy(datagram + HEADER_SIZE, data, length);
    const int32_t sent = m_socket->sendTo(realAddr, datagram, HEADER_SIZE + length);
    // The caller counts payload bytes only: 100 bytes go out as 102 and are reported as 100.
    return sent < 0 ? sent : sent - HEADER_SIZE;
}

int32_t bdSocketRouter::receiveFrom(uint32_t &handleOut, void *buffer, uint32_t size)
{
    handleOut = INVALID_ADDR_HANDLE;
    if (m_state != 1)
        return BD_NET_WOULD_BLOCK;
    int connectionResets = 0;
    for (;;) {
        bdAddr sender;
        const int32_t received = m_socket->receiveFrom(sender, m_receiveBuffer, sizeof(m_receiveBuffer));
        if (received == BD_NET_CONNECTION_RESET) {
            // Ten resets in one call are skipped and the eleventh is returned, so a run of them
            // cannot hold the caller here.
            if (connectionResets++ < MAX_CONNECTION_RESETS)
                continue;
            return received;
        }
        // Datagrams no peer of ours sends (too long for any association) are dropped.
        if (received == BD_NET_MSG_SIZE)
            continue;
        if (received < 0)
            return received;
        // Anything but an application datagram with its header is unclaimed and dropped.
        if (received < HEADER_SIZE || m_receiveBuffer[0] != BD_ROUTER_DATA_TYPE)
            continue;
        // Registered only after the header test, so stray traffic takes no handle. This also
        // refreshes the peer's last-used time, which sendTo does not.
        const uint32_t handle = registerAddr(sender);
        if (handle == INVALID_ADDR_HANDLE)
            continue;
        const uint32_t payloadLength = static_cast<uint32_t>(received - HEADER_SIZE);
        // With a 300-byte payload and a size of 256, 256 bytes are copied and 300 is returned; the
        // caller must compare the two.
        std::memcpy(buffer, m_receiveBuffer + HEADER_SIZE, payloadLength < size ? payloadLength : size);
        handleOut = handle;
        return static_cast<int32_t>(payloadLength);
    }
}
