#pragma once
// A peer's full address: the endpoints of its own interfaces, the endpoint seen from outside
// and its NAT type, with a 37-byte wire form and a 32-bit hash of the endpoint that names it.
#include <cstdint>

#include "Nimbrel/bdCore/bdAddr.h"
#include "Nimbrel/bdCore/bdArray.h"
#include "Nimbrel/bdCore/bdReferencable.h"

enum bdNATType : int32_t {
    BD_NAT_UNKNOWN = 0,
    BD_NAT_OPEN = 1,
    BD_NAT_MODERATE = 2,
    BD_NAT_STRICT = 3,
};

class bdCommonAddr : public bdReferencable {
public:
    static constexpr uint32_t MAX_LOCAL_ADDRS = 5;
    static constexpr uint32_t SERIALIZED_SIZE = 37;

    bdCommonAddr();
    // This machine's own common address.
    bdCommonAddr(const bdArray<bdAddr> &localAddrs, const bdAddr &publicAddr, bdNATType natType);
    // A peer known by one endpoint.
    explicit bdCommonAddr(const bdAddr &addr);

    uint32_t getHash() const { return m_hash; }
    bool isLoopback() const { return m_isLoopback; }
    bdNATType getNATType() const { return m_natType; }
    const bdArray<bdAddr> &getLocalAddrs() const { return m_localAddrs; }
    const bdAddr &getPublicAddr() const { return m_publicAddr; }
    // The endpoint that names the peer (hash and equality use it): the public one when valid,
    // else the first local one, else an unset endpoint.
    bdAddr getPrimaryAddr() const;

    // The first five local endpoints (unset slots beyond), the public endpoint, the NAT byte.
    bool serialize(uint8_t out[SERIALIZED_SIZE]) const;
    // Keeps the valid local slots in order; isLoopback when the record equals local.
    bool deserialize(bdReference<bdCommonAddr> local, const uint8_t in[SERIALIZED_SIZE]);
    // Equal hashes and equal primary endpoints.
    bool operator==(const bdCommonAddr &other) const;

    // Log texts; each returns the length written and never writes past the buffer.
    uint32_t toString(char *buffer, uint32_t size) const;
    uint32_t toDetailedString(char *buffer, uint32_t size) const;

private:
    void calculateHash();

    bdArray<bdAddr> m_localAddrs;
    bdAddr m_publicAddr;
    bdNATType m_natType;
    uint32_t m_hash;
    bool m_isLoopback;
};
