// The operator's remote console for a server that serves its clients through a relay (an identity
// of the "xenon" client platform, shim_addr and shim_port set): this tool is that relay. It sends
// one "rcon <password> <command>" out-of-band line from the relay's port, in the relay's framing,
// and prints the server's "print" replies. The command words are joined into one command line.
//
//   vrn_rcon_relay <host> <game port> <relay port> <command words...>
//
// The password comes from VRN_RCON_PASSWORD, so it never shows in a process list. The exit status
// is 0 when a reply came, 1 when none came in time, 2 for a wrong call.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The relay's header: the peer's address and port, the length of what follows, then the game's
// own 16-bit field and its net ids (the server's socket as target, the first client's as source).
constexpr size_t kHeaderSize = 8;
constexpr size_t kGameHeaderSize = 3;
constexpr uint8_t kNetIds = 4 << 4;
// The server reads at most this many bytes of a relayed datagram.
constexpr size_t kMaxDatagram = 1264;
constexpr int kFirstReplyMs = 5000;
// A long reply comes in several datagrams, one right after the other; a busy server may pause
// between two of them.
constexpr int kNextReplyMs = 1000;
// A long reply (a dvar list is some 150 kB) arrives as one burst of datagrams: a receive buffer of
// the default size overflows when this process is not scheduled in time, and the tail is lost.
constexpr int kReceiveBufferBytes = 4 << 20;
const char kOutOfBand[] = "\xff\xff\xff\xff";
const char kPrint[] = "\xff\xff\xff\xffprint\n";

int Usage()
{
    std::fprintf(stderr, "usage: vrn_rcon_relay <host> <game port> <relay port> <command words...>\n"
                         "       (the password in VRN_RCON_PASSWORD)\n");
    return 2;
}

bool ReadPort(const char *text, uint16_t *port)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < 1 || value > 65535)
        return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

// Text that stays on the one line of the datagram: no line end.
bool OneLine(const std::string &text)
{
    return text.find_first_of(std::string("\n\r\0", 3)) == std::string::npos;
}

// The password goes quoted, read back as one argument: one line and no quote.
bool Plain(const std::string &word)
{
    return OneLine(word) && word.find('"') == std::string::npos;
}

std::string Datagram(const std::string &line, const sockaddr_in &relay)
{
    const std::string payload = kOutOfBand + line;
    const size_t length = kGameHeaderSize + payload.size();
    std::string packet(kHeaderSize, '\0');
    std::memcpy(&packet[0], &relay.sin_addr.s_addr, 4);
    std::memcpy(&packet[4], &relay.sin_port, 2);
    packet[6] = static_cast<char>(length & 0xFF);
    packet[7] = static_cast<char>(length >> 8);
    packet += std::string("\0\0", 2);
    packet += static_cast<char>(kNetIds);
    return packet + payload;
}

// Prints the text of each "print" reply from the server until none follows; true when one came.
bool PrintReplies(int fd, const sockaddr_in &server)
{
    bool any = false;
    char buffer[65536];
    for (;;) {
        pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, any ? kNextReplyMs : kFirstReplyMs) != 1)
            return any;
        sockaddr_in from = {};
        socklen_t fromLength = sizeof(from);
        const ssize_t got = recvfrom(fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (got <= 0 || from.sin_addr.s_addr != server.sin_addr.s_addr || from.sin_port != server.sin_port)
            continue;
        const size_t skip = kHeaderSize + kGameHeaderSize;
        const size_t size = static_cast<size_t>(got);
        if (size < skip + sizeof(kPrint) - 1 || std::memcmp(buffer + skip, kPrint, sizeof(kPrint) - 1) != 0)
            continue;
        const size_t text = skip + sizeof(kPrint) - 1;
        std::fwrite(buffer + text, 1, strnlen(buffer + text, size - text), stdout);
        std::fflush(stdout);
        any = true;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5)
        return Usage();
    uint16_t gamePort = 0;
    uint16_t relayPort = 0;
    if (!ReadPort(argv[2], &gamePort) || !ReadPort(argv[3], &relayPort))
        return Usage();
    const char *password = std::getenv("VRN_RCON_PASSWORD");
    if (!password || !*password || !Plain(password)) {
        std::fprintf(stderr, "set VRN_RCON_PASSWORD to the server's rcon_password (no quotes, no line ends)\n");
        return 2;
    }
    // The words make one command line, as typed at a console: "map mp_yard" given as one word or
    // as two is the same command, and quotes in it group what the operator groups.
    std::string line = std::string("rcon \"") + password + "\"";
    for (int i = 4; i < argc; ++i) {
        if (!OneLine(argv[i])) {
            std::fprintf(stderr, "a command word holds a line end\n");
            return 2;
        }
        line += std::string(" ") + argv[i];
    }

    sockaddr_in server = {};
    server.sin_family = AF_INET;
    server.sin_port = htons(gamePort);
    if (inet_pton(AF_INET, argv[1], &server.sin_addr) != 1) {
        std::fprintf(stderr, "the host must be an IPv4 address: %s\n", argv[1]);
        return 2;
    }
    // The server takes relayed datagrams only from shim_addr:shim_port: the server's host as seen
    // from here, at the relay port.
    sockaddr_in relay = {};
    relay.sin_family = AF_INET;
    relay.sin_port = htons(relayPort);
    relay.sin_addr.s_addr = htonl(INADDR_ANY);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&relay), sizeof(relay)) != 0) {
        std::fprintf(stderr, "cannot take the relay port %u: %s\n", relayPort, std::strerror(errno));
        return 2;
    }
    // The kernel caps the size at its own limit; a smaller buffer only risks a long reply's tail.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBufferBytes, sizeof(kReceiveBufferBytes));
    relay.sin_addr = server.sin_addr;
    const std::string packet = Datagram(line, relay);
    if (packet.size() > kMaxDatagram) {
        std::fprintf(stderr, "the command is too long for one datagram\n");
        close(fd);
        return 2;
    }
    if (sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr *>(&server), sizeof(server)) < 0) {
        std::fprintf(stderr, "cannot send to %s:%u: %s\n", argv[1], gamePort, std::strerror(errno));
        close(fd);
        return 2;
    }
    const bool replied = PrintReplies(fd, server);
    close(fd);
    return replied ? 0 : 1;
}
