#pragma once
// How every layer above the socket router names a peer: one shared record of the peer's common
// address and session id (its endpoint), the address it is reached at once known, and where
// the peer stands.
#include <cstdint>

#include "Nimbrel/bdCore/bdEndpoint.h"

enum bdAddrHandleStatus : int32_t {
    BD_ADDR_NOT_CONSTRUCTED = 0,
    BD_ADDR_NOT_RESOLVED = 1,
    BD_ADDR_ERROR = 2,
    BD_ADDR_RESOLVED = 3,
    BD_ADDR_UNREGISTERED = 4,
};

class bdAddrHandle : public bdReferencable {
public:
    bdAddrHandle(const bdReference<bdCommonAddr> &commonAddr, const bdSecurityID &secID);

    bdAddrHandleStatus getStatus() const { return m_status; }
    void setStatus(bdAddrHandleStatus status) { m_status = status; }
    // Also marks the handle resolved.
    void setRealAddr(const bdAddr &realAddr);
    const bdAddr &getRealAddr() const { return m_realAddr; }
    const bdEndpoint &getEndpoint() const { return m_endpoint; }
    bool operator==(const bdAddrHandle &other) const { return m_endpoint == other.m_endpoint; }

    // "Null addr handle ref", the real address, "loopback" or "not resolved"; the text's
    // length. The output is cut to the buffer and always terminated.
    static uint32_t toString(const bdReference<bdAddrHandle> &handle, char *buffer, uint32_t size);

private:
    bdEndpoint m_endpoint;
    bdAddrHandleStatus m_status = BD_ADDR_NOT_RESOLVED;
    bdAddr m_realAddr;
};

// A handle as the key of a map of connections: equal when both hold handles naming one
// endpoint; a null handle equals nothing.
class bdAddrHandleRefWrapper {
public:
    bdAddrHandleRefWrapper() = default;
    explicit bdAddrHandleRefWrapper(const bdReference<bdAddrHandle> &handle) : m_handle(handle) {}
    bool operator==(const bdAddrHandleRefWrapper &other) const;
    const bdReference<bdAddrHandle> &getHandle() const { return m_handle; }

private:
    bdReference<bdAddrHandle> m_handle;
};

class bdAddrHandleRefWrapperHashing {
public:
    // The hash of the handle's endpoint; 0 for a null handle.
    static uint32_t getHash(const bdAddrHandleRefWrapper &wrapper);
};

// Log texts of the peer transport's records, sized as its log lines print them.
struct bdAddrText {
    explicit bdAddrText(const bdAddr &addr) { addr.toString(text, sizeof(text)); }
    char text[22];
};

struct bdCommonAddrText {
    explicit bdCommonAddrText(const bdReference<bdCommonAddr> &addr);
    char text[1024];
};

struct bdSecurityIDText {
    explicit bdSecurityIDText(const bdSecurityID &id) { id.toString(text, sizeof(text)); }
    char text[20];
};

struct bdAddrHandleText {
    explicit bdAddrHandleText(const bdReference<bdAddrHandle> &handle)
    {
        bdAddrHandle::toString(handle, text, sizeof(text));
    }
    char text[64];
};
