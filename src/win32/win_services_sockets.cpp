#include "win32/win_services_sockets.h"

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

uint8_t g_debugPacket[DEBUG_PACKET_SIZE];

// Standard input is read only when it was open at start-up: a descriptor 0 opened later for
// something else must not be taken for the console.
static const bool s_stdinUsable = fcntl(STDIN_FILENO, F_GETFD) != -1;
static char s_consoleLine[1024];
static int s_consoleLineLength;
static char s_returnedLine[sizeof(s_consoleLine) + 1];

void WinDmInitServer()
{
    // No development-kit debug monitor is present on this platform.
}

void Sys_InitRemoteDebugSocket()
{
    std::memset(g_debugPacket, 0, sizeof(g_debugPacket));
}

const char *Sys_ConsoleInput()
{
    if (!s_stdinUsable)
        return nullptr;
    for (;;) {
        pollfd pfd = {STDIN_FILENO, POLLIN, 0};
        if (poll(&pfd, 1, 0) <= 0 || !(pfd.revents & (POLLIN | POLLHUP)))
            return nullptr;
        char c;
        const ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got <= 0)
            return nullptr;
        if (c == '\r')
            continue;
        if (c == '\n') {
            std::memcpy(s_returnedLine, s_consoleLine, s_consoleLineLength);
            s_returnedLine[s_consoleLineLength] = '\n';
            s_returnedLine[s_consoleLineLength + 1] = 0;
            s_consoleLineLength = 0;
            return s_returnedLine;
        }
        // An over-long line keeps its first characters.
        if (s_consoleLineLength < static_cast<int>(sizeof(s_consoleLine)) - 1)
            s_consoleLine[s_consoleLineLength++] = c;
    }
}
