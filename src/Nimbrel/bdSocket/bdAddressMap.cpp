/*
 * Keeps the list of address handles and looks them up by endpoint or by real address. Registration
 * searches first and appends only when the search fails, which is what holds the list to one
 * handle per endpoint. Handles are shared by reference, so a status set here reaches other
 * holders, such as an association's pump(), which closes once its handle reads unregistered.
 */
#include "Nimbrel/bdSocket/bdAddressMap.h"

#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static constexpr const char *LOG_CHANNEL = "bdSocket/bdAddressMap";
static constexpr const char *MATCH_COUNT_WARNING = "Found %u matching address handles, expected 0 or 1.";

bool bdAddressMap::registerAddr(const bdReference<bdCommonAddr> &commonAddr, const bdSecurityID &secID,
                                bdReference<bdAddrHandle> &handle)
{
    // A known endpoint gets its existing handle back, so registering the same peer twice adds
    // nothing. A null address also fails this search, which logs it.
    if (findAddrHandle(commonAddr, secID, handle))
        return true;
    // A handle must name a peer: no handle without a common address.
    if (commonAddr.isNull())
        return false;
    bdReference<bdAddrHandle> created(new bdAddrHandle(commonAddr, secID));
    if (created.isNull())
        return false;
    m_handles.pushBack(created);
    handle = created;
    return true;
}

bool bdAddressMap::findAddrHandle(const bdReference<bdCommonAddr> &commonAddr, const bdSecurityID &secID,
                                  bdReference<bdAddrHandle> &handle) const
{
    if (commonAddr.isNull()) {
        bdLogError(LOG_CHANNEL, "Invalid common addr reference.");
        return false;
    }
    const bdEndpoint wanted(commonAddr, secID);
    uint32_t matches = 0;
    // The scan goes on after the first hit just to count duplicates: with two matches the caller
    // gets the one at the lower index and a warning is logged.
    for (uint32_t i = 0; i < m_handles.getSize(); ++i) {
        if (m_handles[i]->getEndpoint() == wanted) {
            if (matches == 0)
                handle = m_handles[i];
            ++matches;
        }
    }
    if (matches > 1)
        bdLogWarn(LOG_CHANNEL, MATCH_COUNT_WARNING, matches);
    return matches > 0;
}

bool bdAddressMap::unregisterAddr(const bdReference<bdAddrHandle> &handle)
{
    if (handle.isNull()) {
        bdLogError(LOG_CHANNEL, "A invalid addr handle ref cannot be unregistered.");
        return false;
    }
    // The caller's reference keeps the handle alive while the map lets go of it.
    const bdReference<bdAddrHandle> kept(handle);
    uint32_t removed = 0;
    uint32_t i = 0;
    // The index stays put after a removal, because another element may now occupy that slot and
    // stepping on would leave it unchecked.
    while (i < m_handles.getSize()) {
        if (m_handles[i]->getEndpoint() == kept->getEndpoint()) {
            m_handles.removeAtUnordered(i);
            ++removed;
        } else {
            ++i;
        }
    }
    if (removed > 1)
        bdLogWarn(LOG_CHANNEL, MATCH_COUNT_WARNING, removed);
    else if (removed == 0)
        bdLogWarn(LOG_CHANNEL, "Failed to remove addr handle from address map.");
    // The status changes even when nothing was removed, so holders of this handle still see it as
    // unregistered.
    kept->setStatus(BD_ADDR_UNREGISTERED);
    return removed > 0;
}

bool bdAddressMap::unregisterRealAddr(const bdAddr &realAddr)
{
    bool found = false;
    for (uint32_t i = 0; i < m_handles.getSize(); ++i) {
        if (m_handles[i]->getRealAddr() == realAddr) {
            m_handles[i]->setStatus(BD_ADDR_UNREGISTERED);
            found = true;
        }
    }
    if (!found)
        bdLogWarn(LOG_CHANNEL, "No address handles found matching the real address %s.", bdAddrText(realAddr).text);
    return found;
}

bool bdAddressMap::addrToCommonAddr(const bdReference<bdAddrHandle> &handle, bdReference<bdCommonAddr> &commonAddr,
                                    bdSecurityID &secID) const
{
    if (handle.isNull()) {
        bdLogError(LOG_CHANNEL, "A invalid addr handle ref cannot be used.");
        return false;
    }
    commonAddr = handle->getEndpoint().getCommonAddr();
    secID = handle->getEndpoint().getSecID();
    if (commonAddr.isNull())
        bdLogWarn(LOG_CHANNEL, "Addr handle ref has invalid common addr.");
    // A null common address still counts as success, so callers must test commonAddr themselves.
    return true;
}
