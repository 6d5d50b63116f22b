#pragma once
// The key of the peer transport's association maps: a peer's common address and the session
// id it is reached under.
#include <cstdint>

#include "Nimbrel/bdCore/bdCommonAddr.h"
#include "Nimbrel/bdCore/bdSecurityID.h"

class bdEndpoint {
public:
    bdEndpoint() = default;
    bdEndpoint(const bdReference<bdCommonAddr> &commonAddr, const bdSecurityID &secID)
        : m_commonAddr(commonAddr), m_secID(secID)
    {
    }

    const bdReference<bdCommonAddr> &getCommonAddr() const { return m_commonAddr; }
    const bdSecurityID &getSecID() const { return m_secID; }
    // Both unset, or both set with equal address hashes and equal ids.
    bool operator==(const bdEndpoint &other) const;

private:
    bdReference<bdCommonAddr> m_commonAddr;
    bdSecurityID m_secID;
};

class bdEndpointHashingClass {
public:
    // 0 without an address; else its hash plus h(id), h = h * 31 + byte over the 8 id bytes.
    static uint32_t getHash(const bdEndpoint &endpoint);
};
