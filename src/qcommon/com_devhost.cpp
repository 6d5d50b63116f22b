#include "qcommon/com_devhost.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "win32/win_critsect.h"
#include "win32/win_critsect_scope.h"
#include "win32/win_tcp.h"
#include "universal/com_zero_pages.h"

enum : int {
    COM_DEVHOST_MAX_STEPS = 10,
    COM_DEVHOST_LISTEN_BACKLOG = 1,
    // The longest a flush waits for the tool to take bytes: one frame at the default frame rate,
    // so that a slow tool never holds up the frame; the tool's messages are never waited for.
    COM_DEVHOST_WAIT_MSEC = 16,
    COM_DEVHOST_FRAME_MESSAGE_SIZE = 4,
    COM_DEVHOST_MAX_MESSAGE_SIZE = COM_DEVHOST_HEADER_SIZE + 0xFFFF,
    // Reads of the tool's bytes in one frame: a tool that keeps sending cannot hold the frame.
    COM_DEVHOST_MAX_READS = 16,
};

struct ComDevhost {
    comDevhostState_t state = COM_DEVHOST_STATE_IDLE;
    int listenSocket = -1;
    int clientSocket = -1;
    uint32_t enabledSystems;
    ComDevhostCallback systemCallbacks[COM_DEVHOST_SYSTEM_COUNT];
    uint8_t sendBuffer[COM_DEVHOST_BUFFER_SIZE];
    int sendFill;
    uint8_t recvBuffer[COM_DEVHOST_BUFFER_SIZE];
    // Bytes of the tool's messages received so far, the last one perhaps incomplete.
    uint8_t streamBuffer[COM_DEVHOST_MAX_MESSAGE_SIZE];
    int streamFill;
    int debugMessageSystem;
    int debugMessageSize;
    int debugMessageWritten;
    int messagesSent;
    int bytesSent;
};

static ComDevhost g_devhost;
static int s_listenPort;

static const dvar_t *com_devhost;
static const dvar_t *com_devhostPort;

static void Com_DevHost_Print(const char *text)
{
    Com_Printf(CON_CHANNEL_SOUND, "%s", text);
}

static void Com_DevHost_CloseSocket(int *sock)
{
    if (*sock >= 0)
        close(*sock);
    *sock = -1;
}

// Sending

// Sends what the tool takes with at most one wait for room; the bytes sent, -1 on a socket error.
static int Com_DevHost_SendSome(const uint8_t *bytes, int length)
{
    int total = 0;
    bool waited = false;
    while (total < length) {
        const ssize_t sent =
            send(g_devhost.clientSocket, bytes + total, static_cast<size_t>(length - total), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd fd = {g_devhost.clientSocket, POLLOUT, 0};
            if (waited || poll(&fd, 1, COM_DEVHOST_WAIT_MSEC) <= 0)
                break;
            waited = true;
            continue;
        }
        if (sent <= 0)
            return -1;
        total += static_cast<int>(sent);
    }
    g_devhost.bytesSent += total;
    return total;
}

static void Com_DevHost_FlushFailed()
{
    Com_DevHost_Print("com_devhost error during flush\n");
    g_devhost.state = COM_DEVHOST_STATE_CLOSING;
    g_devhost.sendFill = 0;
}

// What a slow tool has not taken yet stays at the front of the buffer for the next flush.
static void Com_DevHost_Flush()
{
    CriticalSectionScope lock(CRITSECT_DEV_HOST);
    if (g_devhost.state != COM_DEVHOST_STATE_ACTIVE || !g_devhost.sendFill) {
        g_devhost.sendFill = 0;
        return;
    }
    const int sent = Com_DevHost_SendSome(g_devhost.sendBuffer, g_devhost.sendFill);
    if (sent < 0) {
        Com_DevHost_FlushFailed();
        return;
    }
    g_devhost.sendFill -= sent;
    std::memmove(g_devhost.sendBuffer, g_devhost.sendBuffer + sent, static_cast<size_t>(g_devhost.sendFill));
}

static void Com_DevHost_Append(const void *bytes, int size)
{
    ASSERT((size < (1 << 16)));
    if (size <= 0 || size >= (1 << 16))
        return;
    if (g_devhost.sendFill + size > COM_DEVHOST_BUFFER_SIZE - 1)
        Com_DevHost_Flush();
    // A tool that took nothing for a whole wait has stopped reading: the link ends.
    if (g_devhost.sendFill + size > COM_DEVHOST_BUFFER_SIZE - 1) {
        Com_DevHost_FlushFailed();
        return;
    }
    std::memcpy(g_devhost.sendBuffer + g_devhost.sendFill, bytes, static_cast<size_t>(size));
    g_devhost.sendFill += size;
}

bool Com_DevHost_IsSystemEnabled(int system)
{
    if (static_cast<unsigned>(system) >= static_cast<unsigned>(COM_DEVHOST_SYSTEM_COUNT))
        return false;
    return (g_devhost.enabledSystems & (1u << system)) && g_devhost.state == COM_DEVHOST_STATE_ACTIVE;
}

void Com_DevHost_BeginMessage(int system, int type, int size)
{
    ASSERT((system < COM_DEVHOST_SYSTEM_COUNT));
    // The size field has 16 bits: a larger message cannot be framed.
    ASSERT((size < (1 << 16)));
    Sys_EnterCriticalSection(CRITSECT_DEV_HOST);
    g_devhost.debugMessageSystem = system;
    g_devhost.debugMessageSize = size;
    g_devhost.debugMessageWritten = 0;
    if (!Com_DevHost_IsSystemEnabled(system) || size < 0 || size >= (1 << 16))
        return;
    const uint8_t header[COM_DEVHOST_HEADER_SIZE] = {static_cast<uint8_t>(system), static_cast<uint8_t>(type), 0,
                                                     static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)};
    Com_DevHost_Append(header, sizeof(header));
    ++g_devhost.messagesSent;
}

void Com_DevHost_WriteMessageData(int system, int size, const void *bytes)
{
    ASSERT((system < COM_DEVHOST_SYSTEM_COUNT));
    g_devhost.debugMessageWritten += size;
    if (Com_DevHost_IsSystemEnabled(system) && g_devhost.debugMessageSize < (1 << 16))
        Com_DevHost_Append(bytes, size);
}

void Com_DevHost_EndMessage(int system)
{
    ASSERT((system < COM_DEVHOST_SYSTEM_COUNT));
    ASSERT((g_devhost.debugMessageSystem == system));
    ASSERT((g_devhost.debugMessageWritten == g_devhost.debugMessageSize));
    g_devhost.debugMessageSize = 0;
    g_devhost.debugMessageWritten = 0;
    Sys_LeaveCriticalSection(CRITSECT_DEV_HOST);
}

void Com_DevHost_SendMessage(int system, int type, int size, const void *bytes)
{
    Com_DevHost_BeginMessage(system, type, size);
    if (size > 0)
        Com_DevHost_WriteMessageData(system, size, bytes);
    Com_DevHost_EndMessage(system);
}

// Built-in callbacks

// The answer goes out whether or not the tool enabled system 0.
static void Com_DevHost_AnswerPing()
{
    const uint8_t answer[COM_DEVHOST_HEADER_SIZE] = {COM_DEVHOST_SYSTEM_DEVHOST, COM_DEVHOST_CONTROL_PING, 0, 0, 0};
    Com_DevHost_Append(answer, sizeof(answer));
}

static void Com_DevHost_ControlCallback(int system, int type, uint8_t reserved, int size, const uint8_t *body)
{
    switch (type) {
    case COM_DEVHOST_CONTROL_ENABLE: g_devhost.enabledSystems |= 1u << (body[0] & 31); break;
    case COM_DEVHOST_CONTROL_DISABLE: g_devhost.enabledSystems &= ~(1u << (body[0] & 31)); break;
    case COM_DEVHOST_CONTROL_NOP: break;
    case COM_DEVHOST_CONTROL_PING: Com_DevHost_AnswerPing(); break;
    default: Com_Printf(CON_CHANNEL_ERROR, "DEVHOST: invalid devhost command\n"); break;
    }
}

static void Com_DevHost_ConsoleCallback(int system, int type, uint8_t reserved, int size, const uint8_t *body)
{
    if (type != 0)
        return;
    Cmd_ExecuteLineForClient(Com_LocalClients_GetPrimaryOrFirst(), Com_LocalClients_GetPrimaryControllerIndex(),
                             reinterpret_cast<const char *>(body), false);
}

// Copies one blank-separated word (at most size - 1 characters; the rest of a longer word is
// skipped) and returns the text after it.
static const char *Com_DevHost_ReadWord(const char *text, char *word, int size)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    int length = 0;
    for (; *text && *text != ' ' && *text != '\t' && *text != '\n' && *text != '\r'; ++text) {
        if (length < size - 1)
            word[length++] = *text;
    }
    word[length] = 0;
    return text;
}

bool Com_DevHost_ParseDvarBody(const char *body, char *name, char *value)
{
    body = Com_DevHost_ReadWord(body, name, COM_DEVHOST_DVAR_WORD_SIZE);
    Com_DevHost_ReadWord(body, value, COM_DEVHOST_DVAR_WORD_SIZE);
    return name[0] && value[0];
}

// Sets the dvar with the console's protections: a read-only, write-protected or cheat dvar
// refuses the tool as it refuses a typed "set".
static void Com_DevHost_DvarCallback(int system, int type, uint8_t reserved, int size, const uint8_t *body)
{
    if (type != 0)
        return;
    char name[COM_DEVHOST_DVAR_WORD_SIZE];
    char value[COM_DEVHOST_DVAR_WORD_SIZE];
    if (!Com_DevHost_ParseDvarBody(reinterpret_cast<const char *>(body), name, value))
        return;
    if (const dvar_t *dvar = Dvar_FindByName(name))
        Dvar_SetFromStringFromSource(dvar, value, DVAR_SOURCE_EXTERNAL);
}

static void Com_DevHost_EmptyCallback(int system, int type, uint8_t reserved, int size, const uint8_t *body)
{
}

static void Com_DevHost_RegisterCallback(int system, ComDevhostCallback callback)
{
    ASSERT((!g_devhost.systemCallbacks[system]));
    g_devhost.systemCallbacks[system] = callback;
}

// Receiving

enum DevhostReceive {
    DEVHOST_RECEIVE_NONE,
    DEVHOST_RECEIVE_HANDLED,
    DEVHOST_RECEIVE_CLOSE,
};

// The first message of the bytes, handed to its system's callback when it is complete; *used is
// its length (0 while incomplete).
static DevhostReceive Com_DevHost_ReceiveMessage(const uint8_t *data, int size, int *used)
{
    *used = 0;
    if (size < COM_DEVHOST_HEADER_SIZE)
        return DEVHOST_RECEIVE_NONE;
    const int system = data[0];
    const int bodySize = (data[3] << 8) | data[4];
    if (size < COM_DEVHOST_HEADER_SIZE + bodySize)
        return DEVHOST_RECEIVE_NONE;
    *used = COM_DEVHOST_HEADER_SIZE + bodySize;
    if (system >= COM_DEVHOST_SYSTEM_COUNT) {
        Com_DevHost_Print("com_devhost invalid system\n");
        return DEVHOST_RECEIVE_CLOSE;
    }
    std::memset(g_devhost.recvBuffer, 0, sizeof(g_devhost.recvBuffer));
    std::memcpy(g_devhost.recvBuffer, data + COM_DEVHOST_HEADER_SIZE, static_cast<size_t>(bodySize));
    if (ComDevhostCallback callback = g_devhost.systemCallbacks[system])
        callback(system, data[1], data[2], bodySize, g_devhost.recvBuffer);
    return DEVHOST_RECEIVE_HANDLED;
}

// Every complete message of the bytes; *used is what they took, the start of an incomplete one
// stays.
static DevhostReceive Com_DevHost_ReceiveAll(const uint8_t *data, int size, int *used)
{
    *used = 0;
    for (;;) {
        int length = 0;
        const DevhostReceive result = Com_DevHost_ReceiveMessage(data + *used, size - *used, &length);
        *used += length;
        if (result != DEVHOST_RECEIVE_HANDLED)
            return result;
    }
}

bool Com_DevHost_ReceiveBuffer(const uint8_t *data, int size)
{
    CriticalSectionScope lock(CRITSECT_DEV_HOST);
    size = data && size > 0 ? size : 0;
    int used = 0;
    if (Com_DevHost_ReceiveAll(data, size, &used) == DEVHOST_RECEIVE_CLOSE)
        return false;
    // Memory holds no more bytes: a message cut short ends the link.
    if (used == size)
        return true;
    if (size - used < COM_DEVHOST_HEADER_SIZE)
        Com_DevHost_Print("com_devhost recv failure, bad header read\n");
    return false;
}

// What the connection has for the stream, without waiting and up to a bound per frame: the
// messages it completes are handled at once, the start of the next one waits for a later frame.
// A closed or failed connection ends the link.
static DevhostReceive Com_DevHost_ReceiveFromSocket()
{
    for (int read = 0; read < COM_DEVHOST_MAX_READS; ++read) {
        const int room = COM_DEVHOST_MAX_MESSAGE_SIZE - g_devhost.streamFill;
        const ssize_t received =
            recv(g_devhost.clientSocket, g_devhost.streamBuffer + g_devhost.streamFill, static_cast<size_t>(room), 0);
        if (received < 0 && errno == EINTR)
            continue;
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return DEVHOST_RECEIVE_NONE;
        if (received == 0) {
            Com_DevHost_Print("com_devhost tool closed the connection\n");
            return DEVHOST_RECEIVE_CLOSE;
        }
        if (received < 0) {
            Com_DevHost_Print("com_devhost recv failure\n");
            return DEVHOST_RECEIVE_CLOSE;
        }
        g_devhost.streamFill += static_cast<int>(received);
        int used = 0;
        if (Com_DevHost_ReceiveAll(g_devhost.streamBuffer, g_devhost.streamFill, &used) == DEVHOST_RECEIVE_CLOSE)
            return DEVHOST_RECEIVE_CLOSE;
        // A callback may have ended the link (a console command that shuts it down).
        if (g_devhost.state != COM_DEVHOST_STATE_ACTIVE)
            return DEVHOST_RECEIVE_NONE;
        g_devhost.streamFill -= used;
        std::memmove(g_devhost.streamBuffer, g_devhost.streamBuffer + used, static_cast<size_t>(g_devhost.streamFill));
    }
    return DEVHOST_RECEIVE_NONE;
}

// States

static void Com_DevHost_IdleStep()
{
    if (!com_devhost || !Dvar_GetBool(com_devhost))
        return;
    g_devhost.listenSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (g_devhost.listenSocket < 0) {
        Com_DevHost_Print("com_devhost socket creation failed\n");
        g_devhost.state = COM_DEVHOST_STATE_CLOSING;
        return;
    }
    // The listener opens again after every closed link, while the last one may linger.
    const int on = 1;
    setsockopt(g_devhost.listenSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(Dvar_GetInt(com_devhostPort)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(g_devhost.listenSocket, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        Com_DevHost_Print("com_devhost bind failed\n");
        g_devhost.state = COM_DEVHOST_STATE_CLOSING;
        return;
    }
    if (listen(g_devhost.listenSocket, COM_DEVHOST_LISTEN_BACKLOG) != 0) {
        Com_DevHost_Print("com_devhost listen failed\n");
        g_devhost.state = COM_DEVHOST_STATE_CLOSING;
        return;
    }
    s_listenPort = Sys_TcpBoundPort(g_devhost.listenSocket);
    g_devhost.state = COM_DEVHOST_STATE_LISTEN;
}

static void Com_DevHost_ListenStep()
{
    pollfd fd = {g_devhost.listenSocket, POLLIN, 0};
    const int ready = poll(&fd, 1, 0);
    if (ready < 0) {
        Com_DevHost_Print("com_devhost select failed\n");
        g_devhost.state = COM_DEVHOST_STATE_CLOSING;
        return;
    }
    if (!ready)
        return;
    sockaddr_in peer = {};
    socklen_t peerLength = sizeof(peer);
    const int sock = accept4(g_devhost.listenSocket, reinterpret_cast<sockaddr *>(&peer), &peerLength,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (sock < 0)
        return;
    if (!Sys_TcpIsLoopbackPeer(peer)) {
        close(sock);
        return;
    }
    g_devhost.clientSocket = sock;
    const int noDelay = 1;
    if (setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay)) != 0) {
        Com_DevHost_Print("com_devhost setsockopt failed\n");
        g_devhost.state = COM_DEVHOST_STATE_CLOSING;
        return;
    }
    g_devhost.state = COM_DEVHOST_STATE_ACTIVE;
    g_devhost.enabledSystems = 0;
    g_devhost.sendFill = 0;
    g_devhost.streamFill = 0;
    g_devhost.messagesSent = 0;
    g_devhost.bytesSent = 0;
}

static void Com_DevHost_ActiveStep()
{
    static const uint8_t frameBody[COM_DEVHOST_FRAME_MESSAGE_SIZE] = {};
    Com_DevHost_SendMessage(COM_DEVHOST_SYSTEM_DEVHOST, COM_DEVHOST_CONTROL_PING, sizeof(frameBody), frameBody);
    Com_DevHost_Flush();
    if (g_devhost.state != COM_DEVHOST_STATE_ACTIVE)
        return;
    if (Com_DevHost_ReceiveFromSocket() == DEVHOST_RECEIVE_CLOSE)
        g_devhost.state = COM_DEVHOST_STATE_CLOSING;
}

// Both sockets closed and nothing of the last tool kept.
static void Com_DevHost_CloseLink(comDevhostState_t state)
{
    Com_DevHost_CloseSocket(&g_devhost.clientSocket);
    Com_DevHost_CloseSocket(&g_devhost.listenSocket);
    s_listenPort = 0;
    g_devhost.sendFill = 0;
    g_devhost.streamFill = 0;
    g_devhost.state = state;
}

static void Com_DevHost_ClosingStep()
{
    Com_DevHost_CloseLink(COM_DEVHOST_STATE_IDLE);
}

static void Com_DevHost_RunStep()
{
    switch (g_devhost.state) {
    case COM_DEVHOST_STATE_IDLE: Com_DevHost_IdleStep(); break;
    case COM_DEVHOST_STATE_LISTEN: Com_DevHost_ListenStep(); break;
    case COM_DEVHOST_STATE_ACTIVE: Com_DevHost_ActiveStep(); break;
    case COM_DEVHOST_STATE_CLOSING: Com_DevHost_ClosingStep(); break;
    default: ASSERT((g_devhost.state == COM_DEVHOST_STATE_DEAD)); break;
    }
}

void Com_DevHost_Frame()
{
    CriticalSectionScope lock(CRITSECT_DEV_HOST);
    for (int step = 0; step < COM_DEVHOST_MAX_STEPS; ++step) {
        const comDevhostState_t before = g_devhost.state;
        Com_DevHost_RunStep();
        if (g_devhost.state == before)
            break;
    }
}

// Start and stop

void Com_DevHost_Shutdown()
{
    CriticalSectionScope lock(CRITSECT_DEV_HOST);
    Com_DevHost_CloseLink(COM_DEVHOST_STATE_IDLE);
    g_devhost.enabledSystems = 0;
}

void Com_DevHost_Init()
{
    com_devhost = Dvar_RegisterBool("com_devhost", false, DVAR_NOFLAG,
                                    "Listen for the developer host tool on the loopback address");
    com_devhostPort = Dvar_RegisterInt("com_devhostPort", COM_DEVHOST_PORT, 0, 65535, DVAR_NOFLAG,
                                       "TCP port of the developer host link (0: any free port)");
    Com_DevHost_Shutdown();
    CriticalSectionScope lock(CRITSECT_DEV_HOST);
    // The buffers are cleared by fresh zero pages (a copy of a new record would make all of
    // them resident on every server); then the members that do not start at zero.
    Com_ZeroPages(&g_devhost, sizeof(g_devhost));
    g_devhost.state = COM_DEVHOST_STATE_IDLE;
    g_devhost.listenSocket = -1;
    g_devhost.clientSocket = -1;
    Com_DevHost_RegisterCallback(COM_DEVHOST_SYSTEM_DEVHOST, Com_DevHost_ControlCallback);
    Com_DevHost_RegisterCallback(COM_DEVHOST_SYSTEM_DVAR, Com_DevHost_DvarCallback);
    Com_DevHost_RegisterCallback(COM_DEVHOST_SYSTEM_CONSOLE, Com_DevHost_ConsoleCallback);
    Com_DevHost_RegisterCallback(10, Com_DevHost_EmptyCallback);
    Com_DevHost_RegisterCallback(11, Com_DevHost_EmptyCallback);
    Com_DevHost_RegisterCallback(12, Com_DevHost_EmptyCallback);
}

comDevhostState_t Com_DevHost_GetState()
{
    return g_devhost.state;
}

int Com_DevHost_GetListenPort()
{
    return s_listenPort;
}
