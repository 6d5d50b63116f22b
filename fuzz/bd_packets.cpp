// Datagrams of the online library's peer socket as the peer stack reads them: the connection
// store asks the socket router for each, the router hands association packets to its
// associations (or answers a handshake statelessly) and offers the other types to NAT traversal
// and the QoS probe, and what an open association decrypts goes to the store's connections.
// The host under test (A) and a second host (B) share an in-memory network; B holds an open
// association and an established connection with A. Each part of an input is one datagram,
// its first byte saying how it arrives: raw from a stranger or an introducer, raw from B's
// address, as plaintext B sends through its association, or as a connection packet B sends
// there under the tag of A's connection.
#include "fuzz_harness.h"

#include <cstring>
#include <deque>
#include <utility>

#include "Nimbrel/bdConnection/bdConnectionStore.h"
#include "Nimbrel/bdConnection/bdUnicastConnection.h"
#include "Nimbrel/bdCore/bdCore.h"
#include "Nimbrel/bdCore/bdMemory.h"
#include "Nimbrel/bdSocket/bdNATTravClient.h"
#include "Nimbrel/bdSocket/bdSocketRouter.h"
#include "support/bd_peer_packets.h"

namespace {
// One host's socket on the in-memory network: a send lands in the queue of the socket bound to
// the destination (or is lost), a receive takes the oldest datagram of its own queue.
class FuzzSocket : public bdSocket {
public:
    explicit FuzzSocket(const bdAddr &addr) : m_addr(addr) { s_sockets.push_back(this); }
    int32_t sendTo(const bdAddr &to, const void *data, uint32_t length) override
    {
        for (FuzzSocket *socket : s_sockets) {
            if (socket->m_addr == to)
                socket->deliver(m_addr, static_cast<const uint8_t *>(data), length);
        }
        return static_cast<int32_t>(length);
    }
    int32_t receiveFrom(bdAddr &from, void *buffer, uint32_t capacity) override
    {
        if (m_queue.empty())
            return BD_NET_WOULD_BLOCK;
        const std::pair<bdAddr, FuzzBytes> datagram = std::move(m_queue.front());
        m_queue.pop_front();
        from = datagram.first;
        if (datagram.second.size() > capacity)
            return BD_NET_MSG_SIZE;
        if (!datagram.second.empty())
            std::memcpy(buffer, datagram.second.data(), datagram.second.size());
        return static_cast<int32_t>(datagram.second.size());
    }
    void deliver(const bdAddr &from, const uint8_t *data, uint32_t length)
    {
        // A flood is cut as a full socket buffer would cut it.
        if (m_queue.size() < 256)
            m_queue.emplace_back(from, FuzzBytes(data, data + length));
    }
    const bdAddr &addr() const { return m_addr; }

private:
    static std::vector<FuzzSocket *> s_sockets;
    bdAddr m_addr;
    std::deque<std::pair<bdAddr, FuzzBytes>> m_queue;
};
std::vector<FuzzSocket *> FuzzSocket::s_sockets;

struct FuzzHost {
    explicit FuzzHost(const char *addr) : socket(bdAddr(addr))
    {
        bdArray<bdAddr> local;
        local.pushBack(socket.addr());
        commonAddr = bdReference<bdCommonAddr>(new bdCommonAddr(local, bdAddr(), BD_NAT_OPEN));
    }
    // How the other host learns this one: from its 37-byte wire form.
    bdReference<bdCommonAddr> viewFrom(const FuzzHost &other) const
    {
        uint8_t bytes[bdCommonAddr::SERIALIZED_SIZE];
        commonAddr->serialize(bytes);
        bdReference<bdCommonAddr> view(new bdCommonAddr());
        view->deserialize(other.commonAddr, bytes);
        return view;
    }

    FuzzSocket socket;
    bdReference<bdCommonAddr> commonAddr;
    bdSocketRouter router;
};

enum FuzzArrival : uint8_t {
    FUZZ_RAW,
    FUZZ_RAW_FROM_B,
    FUZZ_THROUGH_ASSOCIATION,
    FUZZ_CONNECTION_PACKET,
    FUZZ_ARRIVALS,
};

const bdAddr s_stranger("10.0.0.9:4000");
const bdAddr s_introducer("10.0.0.3:3074");
const bdSecurityID s_secID = bdTest_SecurityID(0x33);
const bdSecurityKey s_key = bdTest_SecurityKey(0x44);

FuzzHost *s_a;
FuzzHost *s_b;
bdConnectionStore *s_store;
// B's handle of A, and its connection to A.
bdReference<bdAddrHandle> s_bToA;
bdReference<bdUnicastConnection> s_connection;
// The tag B's packets carry: the local tag of A's connection.
uint32_t s_tagOfA;

void Fuzz_StartRouter(FuzzHost &host)
{
    host.router.init(&host.socket, host.commonAddr, bdSocketRouterConfig());
    host.router.getSecurityKeyMap()->registerKey(s_secID, s_key);
}

// A reads all that waits and sends what it has; B reads all that waits and its connection
// sends what it has.
void Fuzz_Exchange()
{
    s_store->receiveAll();
    s_store->dispatchAll();
    s_store->flushAll();
    uint8_t buffer[bdConnectionStore::RECEIVE_BUFFER_SIZE];
    bdReference<bdAddrHandle> from;
    for (int32_t received; (received = s_b->router.receiveFrom(from, buffer, sizeof(buffer))) >= 0;) {
        if (s_connection.notNull() && received > 0)
            s_connection->receive(buffer, static_cast<uint32_t>(received));
    }
    s_b->router.pump();
    if (s_connection.isNull())
        return;
    uint8_t packet[bdConnectionStore::SEND_BUFFER_SIZE];
    for (int i = 0; i < 5; ++i) {
        const uint32_t length = s_connection->getDataToSend(packet, sizeof(packet));
        if (length == 0)
            break;
        uint32_t tag;
        std::memcpy(&tag, packet + 2, sizeof(tag));
        if (tag != 0)
            s_tagOfA = tag;
        s_b->router.sendTo(s_bToA, packet, length);
    }
}

bool Fuzz_RunUntil(bool (*done)())
{
    for (int round = 0; round < 20; ++round) {
        if (done())
            return true;
        Fuzz_Exchange();
    }
    return done();
}

// Open on both sides: a connection that went away took A's side with it.
bool Fuzz_AssociationOpen()
{
    bdReference<bdAddrHandle> aToB;
    return s_b->router.getStatus(s_bToA) == BD_SOCKET_CONNECTED &&
           s_a->router.getAddressMap()->findAddrHandle(s_b->viewFrom(*s_a), s_secID, aToB) &&
           s_a->router.getStatus(aToB) == BD_SOCKET_CONNECTED;
}

bool Fuzz_ConnectionUp()
{
    return s_connection->getStatus() == BD_CONNECTION_CONNECTED && s_store->getConnectionCount() == 1;
}

// Both routers from the start, and B's association to A opened (after the first time, B's
// traversal answers from the success cache).
void Fuzz_OpenAssociation()
{
    s_store->startShutdown(bdConnectionStore::BD_CONNECTION_STORE_SHUTDOWN_IMMEDIATE);
    s_connection.release();
    for (FuzzHost *host : {s_a, s_b}) {
        if (host->router.getState() != bdSocketRouter::BD_SOCKET_ROUTER_UNINITIALIZED)
            host->router.quit();
        Fuzz_StartRouter(*host);
    }
    bdArray<bdAddr> introducers;
    introducers.pushBack(s_introducer);
    s_a->router.setupIntroducers(introducers);
    static const uint8_t published[] = {'q', 'o', 's'};
    s_a->router.getQoSProbe()->listen(s_secID, published, sizeof(published));
    s_store->init(&s_a->router, bdConnectionStoreConfig());
    s_bToA.release();
    s_b->router.getAddressMap()->registerAddr(s_a->viewFrom(*s_b), s_secID, s_bToA);
    s_b->router.connect(s_bToA);
    Fuzz_RunUntil(Fuzz_AssociationOpen);
}

// A fresh store on A and a fresh connection from B, established through the handshake.
void Fuzz_OpenConnection()
{
    if (s_store->getState() != bdConnectionStore::BD_CONNECTION_STORE_UNINITIALIZED)
        s_store->startShutdown(bdConnectionStore::BD_CONNECTION_STORE_SHUTDOWN_IMMEDIATE);
    s_store->init(&s_a->router, bdConnectionStoreConfig());
    s_connection = bdReference<bdUnicastConnection>(new bdUnicastConnection(s_b->router.getAddressMap()));
    s_connection->setAddrHandle(s_bToA);
    s_connection->connect();
    s_tagOfA = 0;
    Fuzz_RunUntil(Fuzz_ConnectionUp);
}

void Fuzz_Arrive(const FuzzBytes &part)
{
    if (part.empty())
        return;
    FuzzBytes datagram(part.begin() + 1, part.end());
    switch (part[0] % FUZZ_ARRIVALS) {
    case FUZZ_RAW:
        s_a->socket.deliver(part[0] & 0x80 ? s_introducer : s_stranger, datagram.data(),
                            static_cast<uint32_t>(datagram.size()));
        break;
    case FUZZ_RAW_FROM_B:
        s_a->socket.deliver(s_b->socket.addr(), datagram.data(), static_cast<uint32_t>(datagram.size()));
        break;
    case FUZZ_CONNECTION_PACKET:
        if (datagram.size() >= 6)
            std::memcpy(datagram.data() + 2, &s_tagOfA, sizeof(s_tagOfA));
        [[fallthrough]];
    default:
        s_b->router.sendTo(s_bToA, datagram.data(), static_cast<uint32_t>(datagram.size()));
        break;
    }
    Fuzz_Exchange();
}
} // namespace

void Fuzz_Init()
{
    if (!bdMemory::getAllocateFunc())
        bdCore::init(true);
    s_a = new FuzzHost("10.0.0.1:3074");
    s_b = new FuzzHost("10.0.0.2:3074");
    s_store = new bdConnectionStore();
    Fuzz_OpenAssociation();
    Fuzz_OpenConnection();
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    if (!Fuzz_AssociationOpen())
        Fuzz_OpenAssociation();
    Fuzz_OpenConnection();
    const std::vector<FuzzBytes> parts = Fuzz_Split(data, size);
    for (size_t i = 0; i < parts.size() && i < 16; ++i)
        Fuzz_Arrive(parts[i]);
}

static FuzzBytes Fuzz_Part(uint8_t arrival, const bdTestBytes &datagram)
{
    FuzzBytes part = {arrival};
    part.insert(part.end(), datagram.begin(), datagram.end());
    return part;
}

// Handshakes, introductions and probes from outside; data, acknowledgements, heartbeats and the
// shutdown exchange on the open connection.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    using namespace bdTestPacket;
    bdTestNATTrav request;
    request.type = 13;
    request.id = s_a->commonAddr->getHash();
    request.addr1 = s_stranger;
    request.addr2 = s_a->socket.addr();
    bdTestNATTrav forwarded = request;
    forwarded.type = 11;
    uint32_t prefix;
    std::memcpy(&prefix, s_secID.ab, sizeof(prefix));
    const uint8_t keyCheck[8] = {};
    bdTestBytes dataAndAck = DataChunk(0x06, 3, 0, 2, 3, {0xAA, 0x55});
    const bdTestBytes sack = SAckChunk(0, 15000, {{2, 3}});
    dataAndAck.insert(dataAndAck.end(), sack.begin(), sack.end());
    return {
        Fuzz_Join({Fuzz_Part(FUZZ_RAW, Init(5, s_secID)), Fuzz_Part(FUZZ_RAW, NATTrav(request)),
                   Fuzz_Part(FUZZ_RAW | 0x80, NATTrav(forwarded))}),
        Fuzz_Join({Fuzz_Part(FUZZ_RAW, QoSRequest(1ull << 33, 7, prefix)),
                   Fuzz_Part(FUZZ_RAW, QoSReply(7, 1ull << 33, 1, bdTestBytes(4, 1), 4)),
                   Fuzz_Part(FUZZ_RAW_FROM_B, Data(1, 9, keyCheck, Plaintext(0, {1}), s_secID.ab))}),
        Fuzz_Join({Fuzz_Part(FUZZ_CONNECTION_PACKET, Connection(0, dataAndAck, {1, 2, 3})),
                   Fuzz_Part(FUZZ_CONNECTION_PACKET, Connection(0, ControlChunk(6))),
                   Fuzz_Part(FUZZ_CONNECTION_PACKET, Connection(0, ControlChunk(9)))}),
        Fuzz_Join({Fuzz_Part(FUZZ_THROUGH_ASSOCIATION, Connection(0, InitChunk(1234))),
                   Fuzz_Part(FUZZ_CONNECTION_PACKET, Connection(0, DataChunk(0x05, 2, 0, 0, 2), {9, 9}))}),
    };
}
