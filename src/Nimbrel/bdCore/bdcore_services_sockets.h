#pragma once
// The online library's value types that the game's network layer passes around: reference
// counting, IPv4 addresses and endpoints, a peer's common address and the session id and key.
#include <atomic>
#include <cstdint>

class bdReferencable {
public:
    bdReferencable() = default;
    bdReferencable(const bdReferencable &) = delete;
    bdReferencable &operator=(const bdReferencable &) = delete;
    virtual ~bdReferencable() = default;

    void addRef() { m_refCount.fetch_add(1); }
    // The release that reaches 0 destroys the object.
    void releaseRef()
    {
        if (m_refCount.fetch_sub(1) == 1)
            delete this;
    }
    int32_t getRefCount() const { return m_refCount.load(); }

private:
    std::atomic<int32_t> m_refCount{0};
};

// Intrusive counted pointer over a bdReferencable.
template <class T> class bdReference {
public:
    bdReference() = default;
    bdReference(T *object) : m_ptr(object) { if (m_ptr) m_ptr->addRef(); }
    bdReference(const bdReference &other) : bdReference(other.m_ptr) {}
    ~bdReference() { release(); }
    bdReference &operator=(const bdReference &other)
    {
        if (other.m_ptr)
            other.m_ptr->addRef();
        release();
        m_ptr = other.m_ptr;
        return *this;
    }
    void release()
    {
        T *object = m_ptr;
        m_ptr = nullptr;
        if (object)
            object->releaseRef();
    }
    T *get() const { return m_ptr; }
    T *operator->() const { return m_ptr; }
    bool isNull() const { return m_ptr == nullptr; }
    bool notNull() const { return m_ptr != nullptr; }

private:
    T *m_ptr = nullptr;
};

// IPv4 address in network byte order; the unset value is the word stored as bytes 00 FF 00 FF.
class bdInAddr {
public:
    static constexpr uint8_t UNSET_BYTES[4] = {0x00, 0xFF, 0x00, 0xFF};

    bdInAddr();
    explicit bdInAddr(const char *text);
    explicit bdInAddr(uint32_t networkOrderAddress);

    void clear();
    void set(const char *text);
    void set(uint32_t networkOrderAddress);
    uint32_t toUInt() const { return m_addr; }
    bool isValid() const;
    // The dotted text of a set address, cut to size - 1 characters; 0 for an unset address.
    int toString(char *buffer, int size) const;
    bool operator==(const bdInAddr &other) const { return m_addr == other.m_addr; }

private:
    uint32_t m_addr;
};
static_assert(sizeof(bdInAddr) == 4);

// Endpoint: address and a port in host byte order. Wire form: 4 address bytes, port little-endian.
class bdAddr {
public:
    static constexpr int WIRE_SIZE = 6;

    bdAddr() : m_port(0) {}
    bdAddr(const bdInAddr &address, uint16_t port) : m_address(address), m_port(port) {}

    void set(const bdInAddr &address, uint16_t port)
    {
        m_address = address;
        m_port = port;
    }
    const bdInAddr &getAddress() const { return m_address; }
    uint16_t getPort() const { return m_port; }
    void setPort(uint16_t port) { m_port = port; }
    bool operator==(const bdAddr &other) const { return m_port == other.m_port && m_address == other.m_address; }
    int toString(char *buffer, int size) const;
    void serialize(uint8_t out[WIRE_SIZE]) const;
    void deserialize(const uint8_t in[WIRE_SIZE]);

private:
    bdInAddr m_address;
    uint16_t m_port;
};

enum bdNATType : int32_t {
    BD_NAT_UNKNOWN = 0,
    BD_NAT_OPEN = 1,
    BD_NAT_MODERATE = 2,
    BD_NAT_STRICT = 3,
};

// A peer's full address: its local endpoints, its public endpoint and its NAT type.
class bdCommonAddr : public bdReferencable {
public:
    static constexpr int MAX_LOCAL_ADDRS = 5;
    static constexpr int SERIALIZED_SIZE = 37;

    bdCommonAddr();
    // This machine's own common address.
    bdCommonAddr(const bdAddr *localAddrs, int localAddrCount, const bdAddr &publicAddr, bdNATType natType);

    uint32_t getHash() const { return m_hash; }
    bool isLoopback() const { return m_isLoopback; }
    bdNATType getNATType() const { return m_natType; }
    int getLocalAddrCount() const { return m_localAddrCount; }
    const bdAddr &getLocalAddr(int index) const { return m_localAddrs[index]; }
    const bdAddr &getPublicAddr() const { return m_publicAddr; }
    // The endpoint that names the peer: the public one when known, else the first local one.
    bdAddr getPrimaryAddr() const;

    bool serialize(uint8_t out[SERIALIZED_SIZE]) const;
    bool deserialize(bdReference<bdCommonAddr> local, const uint8_t in[SERIALIZED_SIZE]);
    bool operator==(const bdCommonAddr &other) const;

private:
    void calculateHash();

    bdAddr m_localAddrs[MAX_LOCAL_ADDRS];
    int32_t m_localAddrCount;
    bdAddr m_publicAddr;
    bdNATType m_natType;
    uint32_t m_hash;
    bool m_isLoopback;
};

// The session id (the game's XNKID) and key (XNKEY): opaque bytes, 0x01 by default.
struct bdSecurityID {
    uint8_t ab[8];
    bdSecurityID();
    bool operator==(const bdSecurityID &other) const;
};
static_assert(sizeof(bdSecurityID) == 8);

struct bdSecurityKey {
    uint8_t ab[16];
    bdSecurityKey();
    bool operator==(const bdSecurityKey &other) const;
};
static_assert(sizeof(bdSecurityKey) == 16);
