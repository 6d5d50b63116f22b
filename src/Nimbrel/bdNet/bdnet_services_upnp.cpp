/*
 * Moves straight from uninitialised to finished when enabled with at least one local address,
 * without any network traffic. Quit returns it to uninitialised, which an enabled init requires.
 */
#include "Nimbrel/bdNet/bdnet_services_upnp.h"

#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static constexpr const char *LOG_CHANNEL = "bdnet/upnp";

bool bdUPnP::init(uint16_t, const bdArray<bdInAddr> *localAddresses, const bdUPnPConfig &config)
{
    // Tested before the state, so a disabled configuration succeeds from any state and leaves the
    // module uninitialised.
    if (config.m_disabled) {
        bdLogInfo(LOG_CHANNEL, "UPnP disabled.");
        m_state = BD_UPNP_UNINITIALIZED;
        return true;
    }
    if (m_state != BD_UPNP_UNINITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "Cannot initialize class unless it is in the uninitialized state (%d).", m_state);
        return false;
    }
    if (!localAddresses || localAddresses->isEmpty()) {
        bdLogWarn(LOG_CHANNEL, "Cannot start class unless at least one local common addr is supplied..");
        return false;
    }
    // No gateway answers here: discovery ends without a device.
    m_state = BD_UPNP_FINISHED;
    return true;
}

void bdUPnP::quit(bool)
{
    m_state = BD_UPNP_UNINITIALIZED;
}

// Clears the output even though it fails, so no stale address survives in the caller's variable.
bool bdUPnP::getExternalAddr(bdAddr &addr) const
{
    addr = bdAddr();
    return false;
}
