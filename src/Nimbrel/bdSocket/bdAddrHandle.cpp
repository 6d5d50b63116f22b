/*
 * Keeps a peer's shared record, renders it as text for logs and makes it usable as a map key.
 * Identity rests on the endpoint fixed at construction, while the status and the real address may
 * change during the record's life.
 */
#include "Nimbrel/bdSocket/bdAddrHandle.h"

#include <cstring>

#include "Nimbrel/bdPlatform/bdPlatformLog.h"

bdAddrHandle::bdAddrHandle(const bdReference<bdCommonAddr> &commonAddr, const bdSecurityID &secID)
    : m_endpoint(commonAddr, secID)
{
}

void bdAddrHandle::setRealAddr(const bdAddr &realAddr)
{
    m_realAddr = realAddr;
    // Replaces whatever status the handle had, including an error.
    m_status = BD_ADDR_RESOLVED;
}

static uint32_t bdAddrHandle_CopyText(const char *text, char *buffer, uint32_t size)
{
    const uint32_t length = static_cast<uint32_t>(std::strlen(text));
    if (buffer && size > 0) {
        const uint32_t copied = length < size - 1 ? length : size - 1;
        std::memcpy(buffer, text, copied);
        buffer[copied] = 0;
    }
    // Returns the uncut length, so callers can detect truncation: "not resolved" in a buffer of 8
    // stores "not res" and returns 12.
    return length;
}

uint32_t bdAddrHandle::toString(const bdReference<bdAddrHandle> &handle, char *buffer, uint32_t size)
{
    if (handle.isNull())
        return bdAddrHandle_CopyText("Null addr handle ref", buffer, size);
    // Tested before loopback, so a resolved loopback peer shows its real address.
    if (handle->getStatus() == BD_ADDR_RESOLVED) {
        char text[32];
        handle->getRealAddr().toString(text, sizeof(text));
        return bdAddrHandle_CopyText(text, buffer, size);
    }
    const bdReference<bdCommonAddr> &commonAddr = handle->getEndpoint().getCommonAddr();
    if (commonAddr.notNull() && commonAddr->isLoopback())
        return bdAddrHandle_CopyText("loopback", buffer, size);
    return bdAddrHandle_CopyText("not resolved", buffer, size);
}

bdCommonAddrText::bdCommonAddrText(const bdReference<bdCommonAddr> &addr)
{
    // A null address leaves this empty text.
    text[0] = 0;
    if (addr.notNull())
        addr->toString(text, sizeof(text));
}

bool bdAddrHandleRefWrapper::operator==(const bdAddrHandleRefWrapper &other) const
{
    // Two null handles are unequal as well, so a null key never matches an entry.
    if (m_handle.isNull() || other.m_handle.isNull()) {
        bdLogWarn("bdSocket/bdAddrHandle", "Unexpected Null addrHandle.");
        return false;
    }
    return *m_handle == *other.m_handle;
}

uint32_t bdAddrHandleRefWrapperHashing::getHash(const bdAddrHandleRefWrapper &wrapper)
{
    const bdReference<bdAddrHandle> &handle = wrapper.getHandle();
    // Hashes only what the comparison looks at, so a change of status or real address does not
    // misplace a key in its map.
    return handle.isNull() ? 0 : bdEndpointHashingClass::getHash(handle->getEndpoint());
}
