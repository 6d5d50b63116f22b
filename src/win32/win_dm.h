#pragma once
// The debug monitor: a TCP command server for development tools on the loopback address. It
// serves one tool at a time on its own thread and dispatches "name!arguments" commands to the
// command processors registered by name; a processor answers with a status and a text line, or
// opens a continuation through which binary data flows in later requests.
#include <cstdint>

enum : uint32_t {
    DM_STATUS_OK = 0x02DA0000u,
    DM_STATUS_MULTILINE = 0x02DA0002u,
    DM_STATUS_BINARY_REPLY = 0x02DA0003u,
    DM_STATUS_SEND_BINARY = 0x02DA0004u,
    DM_STATUS_FAILED = 0x82DA0000u,
    DM_STATUS_END = 0x82DA0104u,
};

enum : int {
    DM_DEFAULT_PORT = 8992,
    MAX_COMMAND_HANDLERS = 5,
    DM_HANDLER_NAME_SIZE = 32,
    DM_COMMAND_BUFFER_SIZE = 2048,
    DM_REPLY_BUFFER_SIZE = 2048,
    DM_REPLY_PREFIX_LENGTH = 5, // "200- "
    DM_REQUEST_HEADER_SIZE = 12,
    DM_REPLY_HEADER_SIZE = 8,
    DM_CONTINUATION_SCRATCH_SIZE = 256,
    LOCAL_BINARY_STORE_SIZE = 8192,
};

struct DM_CMDCONT;
// Returns a status; a negative one (as int32) ends the transfer.
typedef int32_t (*DmContinuationFn)(DM_CMDCONT *cont, char *response, uint32_t responseSize);
// Called with the whole command text and the reply text after its "200- " prefix.
typedef int32_t (*DmCommandProcessorFn)(const char *command, char *response, uint32_t responseSize,
                                        DM_CMDCONT *cont);

// The pending continuation. A fetch leaves DataSize bytes in Buffer at each call of Handler; an
// upload finds DataSize bytes from the tool there.
struct DM_CMDCONT {
    DmContinuationFn Handler; // null: nothing pending
    uint32_t DataSize;
    void *Buffer;
    uint32_t BufferSize;
    void *Context;
    uint32_t BytesLeft; // 0: the transfer is complete
};

// Starts the listener when "net_debugMonitor" is set; failures leave the monitor off.
void WinDmInitServer();
// Stops the listener thread and closes its sockets; the pending continuation is dropped.
void WinDmShutdownServer();
// The port the listener is bound to, 0 while it is off.
int WinDm_GetListenPort();

int32_t DmRegisterCommandProcessor(const char *name, DmCommandProcessorFn processor);

// The request parser over bytes in memory, as the listener runs it over a connection: every
// reply goes to `output`. Returns when the bytes end or a request closes the link.
void WinDm_ServeBuffer(const uint8_t *data, int size, void (*output)(const void *bytes, int length, void *context),
                       void *context);
