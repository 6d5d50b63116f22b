/*
 * Plays a home router's port-mapping service with two threads: one answers discovery searches on a
 * UDP socket, the other is the HTTP server's, which calls answer for the description and the SOAP
 * actions. A client goes from the search reply to the description, then to the control URL named
 * there. The mapping table, the configured texts and the action log are shared with the test's
 * thread under m_lock. The destructor stops both paths before it closes the descriptors.
 */
#include "support/bd_upnp_gateway.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The text of an element of a SOAP body; empty when missing.
std::string Element(const std::string &body, const std::string &name)
{
    // A plain text search for the first opening and closing tag, so an element written with
    // attributes or a namespace prefix is not found.
    const size_t open = body.find("<" + name + ">");
    const size_t close = body.find("</" + name + ">");
    if (open == std::string::npos || close == std::string::npos)
        return "";
    // Skips the tag with its two angle brackets: for "NewExternalPort", 15 letters, the text
    // begins 17 characters after the opening bracket.
    const size_t start = open + name.size() + 2;
    return body.substr(start, close - start);
}

std::string SoapReply(const std::string &action, const std::string &arguments)
{
    return bdTestHTTPServer::reply(
        200, "<?xml version=\"1.0\"?>\r\n<s:Envelope><s:Body><u:" + action +
                 "Response xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">" + arguments + "</u:" + action +
                 "Response></s:Body></s:Envelope>\r\n");
}
} // namespace

bdTestUPnPGateway::bdTestUPnPGateway()
{
    m_http.setHandler([this](const bdTestHTTPServer::Request &request) { return answer(request); });
    m_ssdp = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The port is left 0 so that the system picks one, and getsockname reads it back. The pipe
    // comes last in the chain, so a failure leaves no pipe to close; m_ssdp then goes to -1, which
    // makes ready() false, and no thread is started.
    if (m_ssdp < 0 || bind(m_ssdp, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
        getsockname(m_ssdp, reinterpret_cast<sockaddr *>(&address), &length) != 0 || pipe(m_wakePipe) != 0) {
        if (m_ssdp >= 0)
            close(m_ssdp);
        m_ssdp = -1;
        return;
    }
    m_ssdpPort = ntohs(address.sin_port);
    // The thread starts last because it uses the socket and the pipe without a lock; both must be
    // set by now and stay unchanged until it is joined.
    m_thread = std::thread([this] { serveSearches(); });
}

bdTestUPnPGateway::~bdTestUPnPGateway()
{
    // No request may reach this object once its members start to go.
    m_http.setHandler(nullptr);
    // There is no thread to stop when the constructor gave up early.
    if (m_thread.joinable()) {
        // One byte in the pipe ends the poll in serveSearches, which has no timeout. The
        // descriptors are closed after the join, so the thread never works on a closed one.
        const char stop = 1;
        (void)!write(m_wakePipe[1], &stop, 1);
        m_thread.join();
    }
    if (m_ssdp >= 0)
        close(m_ssdp);
    for (int fd : m_wakePipe) {
        if (fd >= 0)
            close(fd);
    }
}

bdAddr bdTestUPnPGateway::discoveryAddr() const
{
    return bdAddr(bdInAddr("127.0.0.1"), m_ssdpPort);
}

void bdTestUPnPGateway::setURLBase(const std::string &text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_urlBase = text;
}

void bdTestUPnPGateway::setDescriptionPath(const std::string &path)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_descriptionPath = path;
}

void bdTestUPnPGateway::setMapping(uint16_t port, const std::string &client)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Replaces an existing entry for the port, so a test can hand a mapping from one client to
    // another.
    m_mappings[port] = client;
}

bool bdTestUPnPGateway::hasMapping(uint16_t port) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_mappings.count(port) != 0;
}

void bdTestUPnPGateway::setAllPortsTaken(bool taken)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // This changes the answers to mapping queries and leaves the table alone: hasMapping still
    // reports real entries, and AddPortMapping still succeeds.
    m_allPortsTaken = taken;
}

std::vector<std::string> bdTestUPnPGateway::actions() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_actions;
}

void bdTestUPnPGateway::serveSearches()
{
    for (;;) {
        pollfd fds[2] = {{m_ssdp, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        // The stop byte is looked at before the search socket, so a search waiting at shutdown is
        // not answered. A failed poll ends the thread too.
        if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
            return;
        char request[2048];
        sockaddr_in from = {};
        socklen_t fromLength = sizeof(from);
        const ssize_t n =
            recvfrom(m_ssdp, request, sizeof(request), 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
        // Finding the text with rfind at position 0 means "starts with". Other datagrams are
        // dropped without being counted, and testing n first keeps a negative length out of the
        // string.
        if (n <= 0 || std::string(request, static_cast<size_t>(n)).rfind("M-SEARCH * HTTP/1.1\r\n", 0) != 0)
            continue;
        // Counted before the reply is sent, so a client that has its answer finds the search
        // already included.
        ++m_searches;
        std::string path;
        {
            // The lock covers just the copy of the path. It is free again before m_http is called,
            // because answer takes it while the HTTP server's own lock is held.
            std::lock_guard<std::mutex> guard(m_lock);
            path = m_descriptionPath;
        }
        const std::string reply = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\n"
                                  "ST: urn:schemas-upnp-org:service:WANIPConnection:1\r\nLOCATION: " +
                                  m_http.url(path) + "\r\n\r\n";
        sendto(m_ssdp, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&from), fromLength);
    }
}

// Reads m_urlBase without locking: the caller must hold m_lock, as answer does, and a second lock
// on the same thread would not be allowed. With no base set the element is left out altogether.
std::string bdTestUPnPGateway::description() const
{
    const std::string base = m_urlBase.empty() ? "" : "<URLBase>" + m_urlBase + "</URLBase>";
    return "<?xml version=\"1.0\"?>\r\n<root>" + base +
           "<device><serviceList><service>"
           "<serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
           "<controlURL>/ctl/IPConn</controlURL></service></serviceList></device></root>\r\n";
}

// Called on the HTTP thread under the server's lock.
std::string bdTestUPnPGateway::answer(const bdTestHTTPServer::Request &request)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The path must equal the one sent in search replies; a GET for any other falls through to the
    // 404 below.
    if (request.method == "GET" && request.path == m_descriptionPath)
        return bdTestHTTPServer::reply(200, description());
    if (request.method != "POST")
        return bdTestHTTPServer::reply(404, "");
    const auto soapAction = request.headers.find("soapaction");
    const std::string header = soapAction == request.headers.end() ? "" : soapAction->second;
    const size_t hash = header.find('#');
    // The action stands between the hash and the closing quote, and the count drops both. For the
    // seven characters "u#Add" with its quotes, the hash is at 2, so three characters from 3 are
    // taken: Add.
    const std::string action = hash == std::string::npos ? "" : header.substr(hash + 1, header.size() - hash - 2);
    // Recorded before it is recognised, so unknown actions, and an empty name for a missing
    // header, show up in actions() too.
    m_actions.push_back(action);
    // A request without a port element gives port 0.
    const uint16_t port = static_cast<uint16_t>(atoi(Element(request.body, "NewExternalPort").c_str()));
    if (action == "GetExternalIPAddress")
        return SoapReply(action, std::string("<NewExternalIPAddress>") + EXTERNAL_ADDRESS + "</NewExternalIPAddress>");
    if (action == "GetSpecificPortMappingEntry") {
        const auto mapping = m_mappings.find(port);
        // Tested before the table, so even a port with an entry of its own is reported as
        // belonging to the other host.
        if (m_allPortsTaken)
            return SoapReply(action, "<NewInternalClient>10.1.2.3</NewInternalClient>");
        if (mapping == m_mappings.end())
            return bdTestHTTPServer::reply(500, "<errorCode>714</errorCode>");
        return SoapReply(action, "<NewInternalClient>" + mapping->second + "</NewInternalClient>");
    }
    if (action == "AddPortMapping") {
        // No check for an earlier owner: the newest request takes the port.
        m_mappings[port] = Element(request.body, "NewInternalClient");
        return SoapReply(action, "");
    }
    if (action == "DeletePortMapping") {
        // Deleting a port that has no entry is answered as a success as well.
        m_mappings.erase(port);
        return SoapReply(action, "");
    }
    return bdTestHTTPServer::reply(500, "");
}
