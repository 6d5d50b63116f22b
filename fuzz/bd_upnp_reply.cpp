// What the LAN sends the UPnP module: an SSDP discovery response, then a gateway's answers to
// the description, external-address and mapping requests (parts of one input).
#include "fuzz_harness.h"

#include <string>

#include "Nimbrel/bdCore/bdCore.h"
#include "Nimbrel/bdNet/bdUPnP.h"

// The library's start-up, as the game's online layer runs it: its allocator hooks.
void Fuzz_Init()
{
    bdCore::init(true);
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(data, size);
    if (parts.empty())
        return;
    const std::string discovery(parts[0].begin(), parts[0].end());
    bdAddr endpoint;
    const char *path = nullptr;
    uint32_t pathLength = 0;
    if (!bdUPnP::parseDiscoveryResponse(discovery.c_str(), endpoint, &path, &pathLength))
        return;
    bdArray<bdInAddr> locals;
    locals.pushBack(bdInAddr("127.0.0.1"));
    bdUPnPDevice device;
    if (!device.init(bdUPnPConfig(), endpoint, &locals, path, pathLength, 3074))
        return;
    static const bdUPnPDevice::State STATES[] = {bdUPnPDevice::BD_UPNP_DEVICE_RECEIVE_DESCRIPTION,
                                                 bdUPnPDevice::BD_UPNP_DEVICE_RECEIVE_EXTERNAL_IP,
                                                 bdUPnPDevice::BD_UPNP_DEVICE_RECEIVE_PORT_QUERY};
    for (size_t i = 1; i < parts.size() && i <= 3; ++i)
        device.parseResponse(STATES[i - 1], reinterpret_cast<const char *>(parts[i].data()),
                             static_cast<uint32_t>(parts[i].size()));
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {Fuzz_Join({
        Fuzz_Bytes("HTTP/1.1 200 OK\r\nLOCATION: http://192.168.1.1:5000/rootDesc.xml\r\n\r\n"),
        Fuzz_Bytes("HTTP/1.1 200 OK\r\n\r\n<root><URLBase>http://192.168.1.1:5000/</URLBase><service><serviceType>"
                   "urn:schemas-upnp-org:service:WANIPConnection:1</serviceType><controlURL>/ctl/IPConn</controlURL>"
                   "</service></root>"),
        Fuzz_Bytes("HTTP/1.1 200 OK\r\n\r\n<NewExternalIPAddress>203.0.113.7</NewExternalIPAddress>"),
        Fuzz_Bytes("HTTP/1.1 200 OK\r\n\r\n<NewInternalClient>192.168.1.20</NewInternalClient>"),
    })};
}
