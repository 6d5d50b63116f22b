/*
 * Runs a debug monitor that answers framed requests from a tool, over a loopback TCP connection or
 * from a memory buffer. A request either carries a new command, dispatched by the name before its
 * '!', or continues the transfer that an earlier command opened. The handler's status sets the
 * direction of that transfer: its bytes go out through the binary store or come in through the
 * upload area. One listener thread serves one connection at a time, and the request state is
 * static, so only one thread may serve requests. WinDmShutdownServer wakes that thread through a
 * pipe and joins it before closing the sockets.
 */
#include "win32/win_dm.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "win32/win_tcp.h"

enum : int {
    DM_LISTEN_BACKLOG = 8,
    DM_UPLOAD_AREA_SIZE = 8192,
};

struct DmCommandHandler {
    char name[DM_HANDLER_NAME_SIZE];
    DmCommandProcessorFn processor;
};

// One connection as the request parser sees it: exact receives and whole sends, each false once
// the connection is gone.
struct DmLink {
    bool (*receive)(DmLink *link, void *buffer, uint32_t length);
    bool (*send)(DmLink *link, const void *bytes, uint32_t length);
    void *context;
};

static DmCommandHandler s_commandHandlers[MAX_COMMAND_HANDLERS];
static int g_num_command_handlers;

// Touched by the listener thread only (or by WinDm_ServeBuffer while no listener runs).
static char s_commandBuffer[DM_COMMAND_BUFFER_SIZE + 1];
static char s_replyBuffer[DM_REPLY_BUFFER_SIZE];
// The one transfer in progress, shared by all handlers. It is not tied to a connection: losing the
// link leaves it in place.
static DM_CMDCONT g_continued_command;
static bool s_continuationIsUpload;
static uint8_t s_binaryStore[LOCAL_BINARY_STORE_SIZE];
// The store's bytes from s_binaryStoreSent up to this count are produced but not yet sent.
static uint32_t g_binary_store_used;
static uint32_t s_binaryStoreSent;
static uint8_t s_continuationScratch[DM_CONTINUATION_SCRATCH_SIZE];
static uint8_t s_uploadArea[DM_UPLOAD_AREA_SIZE];

static const dvar_t *net_debugMonitor;
static const dvar_t *net_debugMonitorPort;

static int s_listenSocket = -1;
static int s_clientSocket = -1;
static bool s_closeClient; // a request the stream can no longer be framed after
static int s_listenPort;
// A byte written here ends the listener's waits. It is never read back, so later waits end at once
// as well.
static int s_wakePipe[2] = {-1, -1};
static std::thread s_listenerThread;

// Registration

int32_t DmRegisterCommandProcessor(const char *name, DmCommandProcessorFn processor)
{
    ASSERT((g_num_command_handlers < MAX_COMMAND_HANDLERS));
    if (g_num_command_handlers >= MAX_COMMAND_HANDLERS)
        return static_cast<int32_t>(DM_STATUS_FAILED);
    DmCommandHandler &handler = s_commandHandlers[g_num_command_handlers++];
    I_strlcpy(handler.name, name, sizeof(handler.name));
    handler.processor = processor;
    return static_cast<int32_t>(DM_STATUS_OK);
}

// Replies

static uint32_t ReadBigEndian32(const uint8_t *bytes)
{
    // Each byte is widened before the shift, so a top byte of 0x80 or more does not overflow a
    // signed int. The bytes 00 00 20 00 give 8192.
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

static void WriteBigEndian32(uint8_t *bytes, uint32_t value)
{
    bytes[0] = static_cast<uint8_t>(value >> 24);
    bytes[1] = static_cast<uint8_t>(value >> 16);
    bytes[2] = static_cast<uint8_t>(value >> 8);
    bytes[3] = static_cast<uint8_t>(value);
}

// Text replies carry their length big-endian, continuation chunks in host order.
static bool WinDm_SendHeader(DmLink *link, uint32_t status, uint32_t length, bool hostOrderLength)
{
    uint8_t header[DM_REPLY_HEADER_SIZE];
    WriteBigEndian32(header, status);
    if (hostOrderLength)
        std::memcpy(header + 4, &length, sizeof(length));
    else
        WriteBigEndian32(header + 4, length);
    return link->send(link, header, sizeof(header));
}

static bool WinDm_SendFailure(DmLink *link)
{
    return WinDm_SendHeader(link, DM_STATUS_FAILED, 0, false);
}

// The three "more to come" statuses pass; other results become plain success or failure.
static uint32_t WinDm_MapStatus(int32_t result)
{
    const uint32_t value = static_cast<uint32_t>(result);
    if (value == DM_STATUS_MULTILINE || value == DM_STATUS_BINARY_REPLY || value == DM_STATUS_SEND_BINARY)
        return value;
    return result < 0 ? DM_STATUS_FAILED : DM_STATUS_OK;
}

static void WinDm_ClearContinuation()
{
    std::memset(&g_continued_command, 0, sizeof(g_continued_command));
    s_continuationIsUpload = false;
}

// Commands

static const DmCommandHandler *WinDm_FindHandler(const char *command)
{
    for (int i = 0; i < g_num_command_handlers; ++i) {
        const DmCommandHandler &handler = s_commandHandlers[i];
        // The name must be followed directly by '!': "X!a" finds the handler "X", while "XY!a"
        // does not. After a match of the whole name, command[length] is at most the terminator.
        const size_t length = std::strlen(handler.name);
        if (!std::strncmp(command, handler.name, length) && command[length] == '!')
            return &handler;
    }
    return nullptr;
}

static bool WinDm_Dispatch(DmLink *link, uint32_t replyLimit)
{
    const DmCommandHandler *handler = WinDm_FindHandler(s_commandBuffer);
    // An unknown command is answered and the connection goes on, since a failure header that was
    // sent counts as success here.
    if (!handler)
        return WinDm_SendFailure(link);

    // The handler writes behind this prefix, so a handler that writes nothing still replies with
    // these characters.
    I_strlcpy(s_replyBuffer, "200- ", sizeof(s_replyBuffer));
    const uint32_t limit = replyLimit < DM_REPLY_BUFFER_SIZE ? replyLimit : uint32_t{DM_REPLY_BUFFER_SIZE};
    // A limit no longer than the prefix gives capacity 0 instead of wrapping round to a huge
    // value.
    const uint32_t capacity = limit > DM_REPLY_PREFIX_LENGTH ? limit - DM_REPLY_PREFIX_LENGTH : 0;
    const int32_t result =
        handler->processor(s_commandBuffer, s_replyBuffer + DM_REPLY_PREFIX_LENGTH, capacity, &g_continued_command);
    // Ends the text inside the buffer even if the handler filled it to the last byte, as strlen
    // below needs.
    s_replyBuffer[DM_REPLY_BUFFER_SIZE - 1] = 0;

    const uint32_t status = WinDm_MapStatus(result);
    // Other statuses leave the direction alone, so a plain command can run between two steps of a
    // transfer.
    if (status == DM_STATUS_SEND_BINARY)
        s_continuationIsUpload = true;
    else if (status == DM_STATUS_BINARY_REPLY)
        s_continuationIsUpload = false;

    const uint32_t textLength = static_cast<uint32_t>(std::strlen(s_replyBuffer));
    // The header must announce exactly the bytes that follow: with a limit of 3, the length is 3
    // and only "200" is sent.
    const uint32_t length = replyLimit < textLength ? replyLimit : textLength;
    return WinDm_SendHeader(link, status, length, false) && link->send(link, s_replyBuffer, length);
}

// Continuations

// Hands the tool up to `wanted` bytes that Handler produces, in chunks with host-order lengths.
static bool WinDm_RunFetch(DmLink *link, uint32_t wanted)
{
    // If the tool asks for 8192 bytes and the handler has 14, the handler fills the store, gets
    // its end call and is cleared. The tool then receives a chunk of 14 and, as 8178 bytes are
    // still wanted, a failure header that marks the end.
    DM_CMDCONT &cont = g_continued_command;
    // A handler that brought no buffer of its own is lent the scratch area.
    if (!cont.Buffer || !cont.BufferSize) {
        cont.Buffer = s_continuationScratch;
        cont.BufferSize = sizeof(s_continuationScratch);
    }
    while (wanted) {
        if (g_binary_store_used > s_binaryStoreSent) {
            const uint32_t unsent = g_binary_store_used - s_binaryStoreSent;
            const uint32_t n = unsent < wanted ? unsent : wanted;
            if (!WinDm_SendHeader(link, DM_STATUS_OK, n, true) || !link->send(link, s_binaryStore + s_binaryStoreSent, n))
                return false;
            s_binaryStoreSent += n;
            wanted -= n;
            continue;
        }
        // Reached only when the stored bytes have all been sent, so the next chunk starts at the
        // front of the store.
        g_binary_store_used = 0;
        s_binaryStoreSent = 0;
        // A transfer that has ended has nothing more to give.
        if (!cont.Handler)
            return WinDm_SendFailure(link);
        const int32_t result = cont.Handler(&cont, s_replyBuffer, sizeof(s_replyBuffer));
        if (result < 0) {
            WinDm_ClearContinuation();
            return WinDm_SendFailure(link);
        }
        ASSERT((g_binary_store_used + g_continued_command.DataSize <= LOCAL_BINARY_STORE_SIZE));
        // A handler that overflows the store or makes no progress ends its transfer.
        const bool fits = cont.DataSize <= cont.BufferSize &&
                          g_binary_store_used + cont.DataSize <= LOCAL_BINARY_STORE_SIZE;
        // An empty chunk with bytes still left would otherwise repeat this loop without end.
        if (!fits || (!cont.DataSize && cont.BytesLeft)) {
            WinDm_ClearContinuation();
            return WinDm_SendFailure(link);
        }
        // Copied before the end call below, after which the handler may reuse its buffer;
        // FetchContinuation lets the writer fill the block again there.
        std::memcpy(s_binaryStore + g_binary_store_used, cont.Buffer, cont.DataSize);
        g_binary_store_used += cont.DataSize;
        if (!cont.BytesLeft) {
            // The end call, made with BytesLeft at 0, lets the handler release what it held. Its
            // result is not used.
            cont.Handler(&cont, s_replyBuffer, sizeof(s_replyBuffer));
            WinDm_ClearContinuation();
        }
    }
    return true;
}

// Takes `count` bytes from the tool into the pending upload; more than it still expects closes
// the link, since the stream can no longer be framed.
static bool WinDm_RunUpload(DmLink *link, uint32_t count)
{
    DM_CMDCONT &cont = g_continued_command;
    if (count > cont.BytesLeft) {
        WinDm_SendFailure(link);
        s_closeClient = true;
        return false;
    }
    while (count) {
        // A count of 10000 reaches the handler as pieces of 8192 and 1808 bytes, with one reply
        // for the whole request.
        const uint32_t n = count < sizeof(s_uploadArea) ? count : static_cast<uint32_t>(sizeof(s_uploadArea));
        if (!link->receive(link, s_uploadArea, n))
            return false;
        cont.Buffer = s_uploadArea;
        cont.DataSize = n;
        // The handler itself takes DataSize off BytesLeft. On failure the link is closed, because
        // unread upload bytes would be taken for the next request header.
        if (cont.Handler(&cont, s_replyBuffer, sizeof(s_replyBuffer)) < 0) {
            WinDm_ClearContinuation();
            WinDm_SendFailure(link);
            s_closeClient = true;
            return false;
        }
        count -= n;
    }
    // While bytes are still expected the transfer stays open, and a later request can bring the
    // rest. Uploads get no end call; the handler sees BytesLeft reach 0 itself.
    if (!cont.BytesLeft)
        WinDm_ClearContinuation();
    return WinDm_SendHeader(link, DM_STATUS_OK, 0, false);
}

static bool WinDm_RunContinuation(DmLink *link, uint32_t count)
{
    // Answers a continuation with no transfer open, or one after the transfer has ended, and keeps
    // the connection.
    if (!g_continued_command.Handler)
        return WinDm_SendFailure(link);
    if (s_continuationIsUpload)
        return WinDm_RunUpload(link, count);
    return WinDm_RunFetch(link, count);
}

// One request: false when the connection is gone (or a request closed it).
static bool WinDm_ServeRequest(DmLink *link)
{
    uint8_t header[DM_REQUEST_HEADER_SIZE];
    if (!link->receive(link, header, sizeof(header)))
        return false;
    // Any nonzero byte among the first four marks a continuation. The next two words are the byte
    // count and the reply limit, both big-endian.
    const bool continued = header[0] | header[1] | header[2] | header[3];
    const uint32_t count = ReadBigEndian32(header + 4);
    const uint32_t replyLimit = ReadBigEndian32(header + 8);
    if (continued)
        return WinDm_RunContinuation(link, count);

    // One byte more than the count is read, so a count of 4 takes 5 bytes. Comparing before adding
    // keeps a count of 0xFFFFFFFF from wrapping to 0.
    const uint32_t length = count < DM_COMMAND_BUFFER_SIZE - 1 ? count + 1 : uint32_t{DM_COMMAND_BUFFER_SIZE};
    if (!link->receive(link, s_commandBuffer, length))
        return false;
    // The buffer has one byte beyond DM_COMMAND_BUFFER_SIZE, so this fits at the greatest length
    // too.
    s_commandBuffer[length] = 0;
    return WinDm_Dispatch(link, replyLimit);
}

// Requests from memory

struct DmBufferLink {
    // Must stay the first member: the callbacks turn the DmLink pointer back into a DmBufferLink
    // pointer.
    DmLink link;
    const uint8_t *data;
    uint32_t size;
    uint32_t offset;
    void (*output)(const void *bytes, int length, void *context);
    void *context;
};

static bool WinDm_BufferReceive(DmLink *link, void *buffer, uint32_t length)
{
    DmBufferLink *memory = reinterpret_cast<DmBufferLink *>(link);
    // offset never exceeds size, so the subtraction cannot wrap, whereas offset + length could. A
    // short buffer consumes nothing and ends the serving loop.
    if (length > memory->size - memory->offset)
        return false;
    std::memcpy(buffer, memory->data + memory->offset, length);
    memory->offset += length;
    return true;
}

static bool WinDm_BufferSend(DmLink *link, const void *bytes, uint32_t length)
{
    DmBufferLink *memory = reinterpret_cast<DmBufferLink *>(link);
    // With no output function the replies are dropped, and the requests still run.
    if (memory->output && length)
        memory->output(bytes, static_cast<int>(length), memory->context);
    return true;
}

void WinDm_ServeBuffer(const uint8_t *data, int size, void (*output)(const void *bytes, int length, void *context),
                       void *context)
{
    // A negative size is treated as an empty buffer. A transfer left open by one call can go on in
    // the next.
    DmBufferLink memory = {{WinDm_BufferReceive, WinDm_BufferSend, nullptr}, data, size > 0 ? static_cast<uint32_t>(size) : 0u,
                           0, output, context};
    while (WinDm_ServeRequest(&memory.link)) {
    }
    // Otherwise a close asked for here would still be pending when a listener serves its first
    // connection.
    s_closeClient = false;
}

// The listener

static void WinDm_CloseSocket(int *sock)
{
    if (*sock >= 0)
        close(*sock);
    *sock = -1;
}

// Waits until fd is ready for `events`; false when the monitor is shutting down or the wait fails.
static bool WinDm_Wait(int fd, short events)
{
    for (;;) {
        // Waits without a time limit, so the pipe is what lets a shutdown interrupt an idle
        // connection.
        pollfd fds[2] = {{fd, events, 0}, {s_wakePipe[0], POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || fds[1].revents)
            return false;
        // Errors and hang-ups count as ready, so that the caller's next socket call reports them.
        if (fds[0].revents & (events | POLLERR | POLLHUP))
            return true;
    }
}

static bool WinDm_SocketReceive(DmLink *link, void *buffer, uint32_t length)
{
    uint8_t *bytes = static_cast<uint8_t *>(buffer);
    while (length) {
        if (!WinDm_Wait(s_clientSocket, POLLIN))
            return false;
        // May deliver only part of the length, so the loop goes on until the whole request part is
        // there.
        const ssize_t received = recv(s_clientSocket, bytes, length, 0);
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        // Zero means that the tool closed its side.
        if (received <= 0)
            return false;
        bytes += received;
        length -= static_cast<uint32_t>(received);
    }
    return true;
}

static bool WinDm_SocketSend(DmLink *link, const void *data, uint32_t length)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    while (length) {
        // Sends first and waits only when the socket takes no more. MSG_NOSIGNAL turns a closed
        // peer into an error instead of a SIGPIPE that could end the process.
        const ssize_t sent = send(s_clientSocket, bytes, length, MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!WinDm_Wait(s_clientSocket, POLLOUT))
                return false;
            continue;
        }
        if (sent <= 0)
            return false;
        bytes += sent;
        length -= static_cast<uint32_t>(sent);
    }
    return true;
}

// A new tool connection replaces the previous one; false when the listener must end.
static bool WinDm_Accept()
{
    for (;;) {
        // Called only between connections, so a second tool waits in the backlog until the current
        // link ends.
        if (!WinDm_Wait(s_listenSocket, POLLIN))
            return false;
        sockaddr_in peer = {};
        socklen_t peerLength = sizeof(peer);
        const int sock =
            accept4(s_listenSocket, reinterpret_cast<sockaddr *>(&peer), &peerLength, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // The connection may be gone again before it is accepted; that must not end the listener.
        if (sock < 0)
            continue;
        if (!Sys_TcpIsLoopbackPeer(peer)) {
            close(sock);
            continue;
        }
        if (s_clientSocket >= 0 && s_clientSocket != sock)
            close(s_clientSocket);
        s_clientSocket = sock;
        const int noDelay = 1;
        // Header and body are sent separately, and without this the small second part could be
        // held back until the first is acknowledged.
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
        return true;
    }
}

static void WinDm_ListenerThread()
{
    DmLink link = {WinDm_SocketReceive, WinDm_SocketSend, nullptr};
    while (WinDm_Accept()) {
        // A lost connection goes back to accepting; its socket stays open until replaced. A
        // tool out of step is closed at once.
        while (WinDm_ServeRequest(&link)) {
        }
        if (s_closeClient)
            WinDm_CloseSocket(&s_clientSocket);
        s_closeClient = false;
    }
}

// Start and stop

// The listening socket on the loopback address, or -1 after the warning.
static int WinDm_OpenListenSocket(int port)
{
    const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WinDmInitServer: socket creation error: Dm disabled.\n");
        return -1;
    }
    const int on = 1;
    // Keeps accept from blocking when a connection that poll reported has vanished; a blocked
    // accept would not notice the wake pipe.
    fcntl(sock, F_SETFL, fcntl(sock, F_GETFL, 0) | O_NONBLOCK);
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    // Allows the same port to be bound again soon after a restart, while old connections are still
    // timing out.
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(sock, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WinDmInitServer: socket bind error: Dm disabled.\n");
        close(sock);
        return -1;
    }
    if (listen(sock, DM_LISTEN_BACKLOG) != 0) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "socket listen error: Dm disabled.\n");
        close(sock);
        return -1;
    }
    return sock;
}

void WinDmInitServer()
{
    net_debugMonitor = Dvar_RegisterBool("net_debugMonitor", false, DVAR_NOFLAG,
                                         "Start the debug-monitor server for development tools on the loopback address");
    net_debugMonitorPort = Dvar_RegisterInt("net_debugMonitorPort", DM_DEFAULT_PORT, 0, 65535, DVAR_NOFLAG,
                                            "TCP port of the debug-monitor server (0: any free port)");
    // The settings are registered even when the monitor stays off. A call while it is already
    // listening changes nothing more.
    if (s_listenSocket >= 0 || !Dvar_GetBool(net_debugMonitor))
        return;
    const int sock = WinDm_OpenListenSocket(Dvar_GetInt(net_debugMonitorPort));
    if (sock < 0)
        return;
    if (pipe2(s_wakePipe, O_CLOEXEC) != 0) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WinDmInitServer: socket creation error: Dm disabled.\n");
        close(sock);
        return;
    }
    // Set before the thread starts, because the thread reads the socket at once. The port is asked
    // from the socket, since a setting of 0 lets the system choose one.
    s_listenSocket = sock;
    s_listenPort = Sys_TcpBoundPort(sock);
    s_listenerThread = std::thread(WinDm_ListenerThread);
    // Named before this returns, so the name is there whenever the thread is looked at.
    pthread_setname_np(s_listenerThread.native_handle(), "DebugMonitor");
}

void WinDmShutdownServer()
{
    // A quit run by the monitor's own thread cannot wait for itself; the process ends anyway.
    if (s_listenerThread.joinable() && s_listenerThread.get_id() == std::this_thread::get_id())
        return;
    if (s_listenerThread.joinable()) {
        const char wake = 1;
        if (write(s_wakePipe[1], &wake, 1) != 1)
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "WinDmShutdownServer: could not wake the listener\n");
        // The descriptors are closed only after the join; until then the thread may still be
        // polling them.
        s_listenerThread.join();
    }
    WinDm_CloseSocket(&s_clientSocket);
    WinDm_CloseSocket(&s_listenSocket);
    WinDm_CloseSocket(&s_wakePipe[0]);
    WinDm_CloseSocket(&s_wakePipe[1]);
    s_listenPort = 0;
    // A later start must not continue a transfer or send stored bytes from this run. The
    // registered handlers stay.
    WinDm_ClearContinuation();
    g_binary_store_used = 0;
    s_binaryStoreSent = 0;
}

int WinDm_GetListenPort()
{
    // 0 while no listener is set up.
    return s_listenPort;
}
