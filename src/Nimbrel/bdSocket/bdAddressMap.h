#pragma once
// The peers this host knows: one address handle per endpoint (common address and session id),
// shared with the router, the associations and the game. Unordered; scans are linear.
#include <cstdint>

#include "Nimbrel/bdCore/bdArray.h"
#include "Nimbrel/bdSocket/bdAddrHandle.h"

class bdAddressMap {
public:
    bdAddressMap() = default;
    bdAddressMap(const bdAddressMap &) = delete;
    bdAddressMap &operator=(const bdAddressMap &) = delete;
    ~bdAddressMap() { clear(); }

    // The handle of the endpoint, made (not resolved) when it is new; false only for a null
    // common address or when no handle can be made.
    bool registerAddr(const bdReference<bdCommonAddr> &commonAddr, const bdSecurityID &secID,
                      bdReference<bdAddrHandle> &handle);
    bool findAddrHandle(const bdReference<bdCommonAddr> &commonAddr, const bdSecurityID &secID,
                        bdReference<bdAddrHandle> &handle) const;
    // Removes every handle of the given handle's endpoint and marks the given one unregistered;
    // true when one was removed.
    bool unregisterAddr(const bdReference<bdAddrHandle> &handle);
    // Marks every handle reached at the address unregistered; they stay in the map.
    bool unregisterRealAddr(const bdAddr &realAddr);
    bool addrToCommonAddr(const bdReference<bdAddrHandle> &handle, bdReference<bdCommonAddr> &commonAddr,
                          bdSecurityID &secID) const;

    uint32_t getSize() const { return m_handles.getSize(); }
    void clear() { m_handles.clear(); }

private:
    bdArray<bdReference<bdAddrHandle>> m_handles;
};
