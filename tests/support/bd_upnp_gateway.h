#pragma once
// A UPnP internet gateway on loopback for the port-mapping tests, on threads of its own: it
// answers SSDP searches at its own UDP port (the tests point the discovery setting there) with
// the location of its description, serves the description and answers the SOAP actions of its
// WANIPConnection service from a table of port mappings.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Nimbrel/bdCore/bdAddr.h"
#include "support/bd_http_server.h"

class bdTestUPnPGateway {
public:
    bdTestUPnPGateway();
    ~bdTestUPnPGateway();
    bdTestUPnPGateway(const bdTestUPnPGateway &) = delete;
    bdTestUPnPGateway &operator=(const bdTestUPnPGateway &) = delete;

    bool ready() const { return m_ssdp >= 0 && m_http.ready(); }
    // Where the discovery requests are to go.
    bdAddr discoveryAddr() const;

    // The URLBase element's text; empty for none.
    void setURLBase(const std::string &text);
    void setDescriptionPath(const std::string &path);
    void setMapping(uint16_t port, const std::string &client);
    bool hasMapping(uint16_t port) const;
    // Every port is forwarded to another host.
    void setAllPortsTaken(bool taken);
    // The SOAP actions received, in order.
    std::vector<std::string> actions() const;
    int searches() const { return m_searches.load(); }

    static constexpr const char *EXTERNAL_ADDRESS = "203.0.113.7";

private:
    void serveSearches();
    std::string answer(const bdTestHTTPServer::Request &request);
    std::string description() const;

    bdTestHTTPServer m_http;
    int m_ssdp = -1;
    int m_wakePipe[2] = {-1, -1};
    uint16_t m_ssdpPort = 0;
    std::atomic<int> m_searches{0};
    mutable std::mutex m_lock;
    std::string m_urlBase;
    std::string m_descriptionPath = "/rootDesc.xml";
    std::map<uint16_t, std::string> m_mappings;
    bool m_allPortsTaken = false;
    std::vector<std::string> m_actions;
    std::thread m_thread;
};
