/*
 * Runs peer-stack traffic on loopback under a test's control. The discovery server drains its two
 * listening sockets when asked, counts what it recognises and replies according to switches the
 * test can flip between calls. The lossy path and its sockets hold pointers to each other: a send
 * goes to the path first, which drops it, holds it or puts it in the destination's inbox, and a
 * receive empties that inbox before reading the real socket. Held datagrams advance only when the
 * test calls tick(), so no clock is involved.
 */
#include "support/bd_net_support.h"

#include <cstring>

#include "support/bd_test_support.h"

static constexpr uint8_t IP_REQUEST_TYPE = 30;
static constexpr uint8_t IP_REPLY_TYPE = 31;
static constexpr uint8_t NAT_REQUEST_TYPE = 20;
static constexpr uint8_t NAT_REPLY_TYPE = 21;
// The selector does not follow the test number: 0 asks for test 1, 3 for test 2 and 2 for test 3.
static constexpr uint8_t SELECTOR_TEST_1 = 0;
static constexpr uint8_t SELECTOR_TEST_3 = 2;
static constexpr uint8_t SELECTOR_TEST_2 = 3;

// Binds a created socket to the address at a free port; the port, or 0.
static uint16_t bdTest_BindAt(bdSocket &socket, const char *address)
{
    // The port is picked before the bind, so another socket may take it in between; each failed
    // bind tries again with a new port, ten times at most. A failed create gives up at once.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const uint16_t port = bdTest_FreeUdpPort();
        if (!socket.create(false, true, true))
            return 0;
        if (socket.bind(bdAddr(bdInAddr(address), port)) == BD_NET_SUCCESS)
            return port;
    }
    return 0;
}

bdTestDiscoveryServer::bdTestDiscoveryServer()
{
    m_port = bdTest_BindAt(m_primary, "127.0.0.1");
    m_secondaryPort = bdTest_BindAt(m_secondary, "127.0.0.2");
    m_changedPort = bdTest_BindAt(m_changedPortSocket, "127.0.0.2");
    // Port 0 marks a failed bind, so one failure among the three leaves the server not started.
    m_started = m_port != 0 && m_secondaryPort != 0 && m_changedPort != 0;
}

void bdTestDiscoveryServer::answer(bdSocket &from, const bdAddr &to, const bdTestBytes &reply)
{
    from.sendTo(to, reply.data(), static_cast<uint32_t>(reply.size()));
}

void bdTestDiscoveryServer::handlePrimary(const bdAddr &sender, const bdTestBytes &request)
{
    if (request.size() == 3 && request[0] == IP_REQUEST_TYPE) {
        ++ipRequests;
        if (answers.ip)
            answer(m_primary, sender, bdTestPacket::IPDiscoveryReply(IP_REPLY_TYPE, sender));
        return;
    }
    // A well-formed test 3 request that arrives here passes this check but matches neither
    // selector below, so it is neither counted nor kept in otherDatagrams.
    if (request.size() != 4 || request[0] != NAT_REQUEST_TYPE) {
        otherDatagrams.push_back(request);
        return;
    }
    const bdTestBytes reply = bdTestPacket::NATTypeReply(NAT_REPLY_TYPE, sender, secondaryAddr());
    if (request[3] == SELECTOR_TEST_1) {
        // Counted before the switch is checked, so a test can see requests that were deliberately
        // left unanswered. The index is the test number; element 0 stays unused.
        ++testRequests[1];
        if (answers.test1)
            answer(m_primary, sender, reply);
    } else if (request[3] == SELECTOR_TEST_2) {
        ++testRequests[2];
        if (answers.test2)
            answer(m_changedPortSocket, sender, reply);
    }
}

void bdTestDiscoveryServer::handleSecondary(const bdAddr &sender, const bdTestBytes &request)
{
    if (request.size() != 4 || request[0] != NAT_REQUEST_TYPE || request[3] != SELECTOR_TEST_3)
        return;
    ++testRequests[3];
    // Strict mode reports the sender's port plus one, for example 5001 for a sender at 5000, while
    // the reply still goes to the real port.
    const bdAddr mapped(sender.getAddress(), static_cast<uint16_t>(sender.getPort() + (answers.strict ? 1 : 0)));
    if (answers.test3)
        answer(m_secondary, sender, bdTestPacket::NATTypeReply(NAT_REPLY_TYPE, mapped, secondaryAddr()));
}

int bdTestDiscoveryServer::serve()
{
    int served = 0;
    for (const auto &[sender, request] : bdTest_Drain(m_primary)) {
        handlePrimary(sender, request);
        ++served;
    }
    for (const auto &[sender, request] : bdTest_Drain(m_secondary)) {
        handleSecondary(sender, request);
        ++served;
    }
    return served;
}

int bdTestDiscoveryServer::serveWaiting()
{
    // The changed-port socket only sends, so it is not waited on here or drained in serve().
    bdTest_WaitReadable({&m_primary, &m_secondary});
    return serve();
}

bdTestSilentServer::bdTestSilentServer(const char *address, uint16_t port)
{
    m_started = m_socket.create(false, true, true) && m_socket.bind(bdAddr(bdInAddr(address), port)) == BD_NET_SUCCESS;
}

int bdTestSilentServer::drain()
{
    return static_cast<int>(bdTest_Drain(m_socket).size());
}

int bdTest_ReceiveForConnection(bdSocketRouter &router, bdConnection &connection)
{
    int handed = 0;
    // Only an empty router ends the loop early; other results without data or a sender use up one
    // of the 200 reads and are not counted.
    for (int read = 0; read < 200; ++read) {
        uint8_t buffer[bdSocketRouter::MAX_DATAGRAM_SIZE];
        bdReference<bdAddrHandle> from;
        const int32_t received = router.receiveFrom(from, buffer, sizeof(buffer));
        if (received == BD_NET_WOULD_BLOCK)
            break;
        if (received > 0 && from.notNull()) {
            connection.receive(buffer, static_cast<uint32_t>(received));
            ++handed;
        }
    }
    return handed;
}

int bdTest_FlushConnection(bdSocketRouter &router, bdConnection &connection, int maxDatagrams)
{
    int sent = 0;
    for (; sent < maxDatagrams; ++sent) {
        uint8_t buffer[1264];
        const uint32_t length = connection.getDataToSend(buffer, sizeof(buffer));
        if (length == 0)
            break;
        // The send result is not checked, so the count covers datagrams the connection produced,
        // whether or not they left.
        router.sendTo(connection.getAddrHandle(), buffer, length);
    }
    return sent;
}

bdTestLossyPath::bdTestLossyPath(uint32_t seed, uint32_t dropPercent, uint32_t holdPercent)
    : m_random(seed), m_dropPercent(dropPercent), m_holdPercent(holdPercent)
{
}

bdTestLossyPath::~bdTestLossyPath()
{
    // Sockets may outlive the path; clearing their pointer sends them back to plain socket traffic
    // and keeps their destructors from calling a destroyed path.
    for (bdTestLossySocket *socket : m_sockets)
        socket->m_path = nullptr;
}

bdSocket *bdTestLossyPath::createSocket()
{
    bdTestLossySocket *socket = new bdTestLossySocket(this);
    if (!socket || !socket->create(false, true, true)) {
        delete socket;
        return nullptr;
    }
    m_sockets.push_back(socket);
    return socket;
}

void bdTestLossyPath::forget(bdTestLossySocket *socket)
{
    std::erase(m_sockets, socket);
    // Datagrams held for this socket must go too, or tick() would write into a destroyed inbox.
    // Those it sent stay, since they carry its address by value.
    std::erase_if(m_heldDatagrams, [socket](const Datagram &datagram) { return datagram.to == socket; });
}

bool bdTestLossyPath::send(const bdTestLossySocket *from, const bdAddr &to, const void *data, uint32_t length)
{
    bdTestLossySocket *destination = nullptr;
    for (bdTestLossySocket *socket : m_sockets) {
        if (socket != from && socket->m_bound == to)
            destination = socket;
    }
    // Checked before any random draw, so traffic to outside addresses does not shift the seeded
    // sequence of decisions.
    if (!destination)
        return false;
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    // One roll from 0 to 99 decides: with 20 percent drop and 30 percent hold, 0 to 19 drops, 20
    // to 49 holds and 50 to 99 delivers.
    const uint32_t roll = m_random() % 100;
    if (roll < m_dropPercent) {
        ++m_dropped;
    } else if (roll < m_dropPercent + m_holdPercent) {
        ++m_held;
        m_heldDatagrams.push_back({destination, from->m_bound, bdTestBytes(bytes, bytes + length),
                                   1 + static_cast<int>(m_random() % 3)});
    } else {
        ++m_delivered;
        destination->m_inbox.push_back({from->m_bound, bdTestBytes(bytes, bytes + length)});
    }
    // Dropped datagrams also return true; false would make the sender fall back to the real socket
    // and deliver them after all.
    return true;
}

void bdTestLossyPath::tick()
{
    std::vector<Datagram> stillHeld;
    for (Datagram &datagram : m_heldDatagrams) {
        // A datagram held with 1 round arrives at the next tick, one with 3 at the third.
        if (--datagram.rounds > 0) {
            stillHeld.push_back(std::move(datagram));
            continue;
        }
        ++m_delivered;
        datagram.to->m_inbox.push_back({datagram.from, std::move(datagram.bytes)});
    }
    m_heldDatagrams = std::move(stillHeld);
}

bdTestLossySocket::~bdTestLossySocket()
{
    if (m_path)
        m_path->forget(this);
}

int32_t bdTestLossySocket::bind(const bdAddr &address)
{
    const int32_t result = bdSocket::bind(address);
    // Peers reach this socket through the path only by the exact address recorded here, so a
    // failed bind leaves it unchanged.
    if (result == BD_NET_SUCCESS)
        m_bound = address;
    return result;
}

int32_t bdTestLossySocket::sendTo(const bdAddr &address, const void *data, uint32_t length)
{
    if (m_path && m_path->send(this, address, data, length))
        return static_cast<int32_t>(length);
    return bdSocket::sendTo(address, data, length);
}

int32_t bdTestLossySocket::receiveFrom(bdAddr &address, void *buffer, uint32_t capacity)
{
    if (m_inbox.empty())
        return bdSocket::receiveFrom(address, buffer, capacity);
    const Arrival arrival = std::move(m_inbox.front());
    m_inbox.pop_front();
    address = arrival.from;
    // The datagram has already left the inbox, so one too large for the buffer is lost rather than
    // returned again on the next call.
    if (arrival.bytes.size() > capacity)
        return BD_NET_MSG_SIZE;
    std::memcpy(buffer, arrival.bytes.data(), arrival.bytes.size());
    return static_cast<int32_t>(arrival.bytes.size());
}
