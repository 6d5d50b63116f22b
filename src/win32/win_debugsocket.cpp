/*
 * Carries bytes between the game and a remote script debugger across two threads: the game side
 * writes and reads, while the debug monitor's listener thread runs the "X" commands. Outgoing
 * bytes gather in one block, which a fetch freezes, hands out and then empties, waking the writer.
 * Incoming strings and binary blocks travel as pooled nodes, queued at the tail and read at the
 * head. An attach command only raises a request, which Sys_StartRemoteDebugServer turns into a
 * connection. Sys_InitRemoteDebugSocket must run first, since it creates the events and fills the
 * free list.
 */
#include "win32/win_debugsocket.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_memory.h"
#include "universal/hunk_user.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

// The length word is sent right before the data, so both lie in one block.
struct DebugSocketOutgoing {
    // Counts the data bytes only: with 10 bytes queued it holds 10, and the fetch hands out 14.
    uint32_t length;
    uint8_t packet[DEBUG_PACKET_SIZE];
};
// The tool receives both members as one run of bytes, so padding would shift the data.
static_assert(sizeof(DebugSocketOutgoing) == DEBUG_PACKET_SIZE + 4);

static DebugSocketOutgoing s_outgoing;
uint8_t (&g_debugPacket)[DEBUG_PACKET_SIZE] = s_outgoing.packet;

static DataNode g_DataNodes[DEBUG_DATA_NODE_COUNT];
static DataNode *s_freeNodes; // section 38
static DataNode *g_head;      // section 40
static DataNode *s_tail;

// Bytes gathered in the outgoing block, from 0 to DEBUG_PACKET_DATA_MAX.
static int s_queuedBytes; // section 40
// True from a fetch command until its end call, its cancellation or a reset; QueueBytes adds
// nothing meanwhile.
static bool g_writing;
// Raised on the listener thread by the attach command and consumed by Sys_StartRemoteDebugServer,
// which then sets s_connected.
static std::atomic<bool> s_connectRequested{false};
static std::atomic<bool> s_connected{false};
// Type of the message being read, kept until it is cleared; 0 means none is held.
static int s_messageType;

static ThreadEventHandle s_sentEvent;          // auto reset
static ThreadEventHandle s_sendBufferFreeEvent; // manual reset, set while the tool is not fetching
static ThreadEventHandle s_dataAvailableEvent;  // manual reset, set while the queue is not empty

static HunkUser *s_remoteDebugHunk;
// Stays set across a shutdown, because the monitor's handler table only grows and registering
// again would use a second slot.
static bool s_processorRegistered;
static void (*s_startAnnouncement)(int inst);

static int32_t Status(uint32_t status)
{
    // The monitor judges handler results by their sign, so the unsigned codes go back as signed
    // values.
    return static_cast<int32_t>(status);
}

// Nodes

static void RebuildFreeList()
{
    Sys_EnterCriticalSection(CRITSECT_DEBUG_SOCKET_FREE_LIST);
    s_freeNodes = nullptr;
    // Runs backwards so that the finished list starts at node 0.
    for (int i = DEBUG_DATA_NODE_COUNT - 1; i >= 0; --i) {
        g_DataNodes[i] = {s_freeNodes, DataNodeType_String, nullptr, 0};
        s_freeNodes = &g_DataNodes[i];
    }
    Sys_LeaveCriticalSection(CRITSECT_DEBUG_SOCKET_FREE_LIST);
}

// Gives null when the pool is used up; the callers then fail the tool's command instead of
// waiting.
static DataNode *AllocNode()
{
    Sys_EnterCriticalSection(CRITSECT_DEBUG_SOCKET_FREE_LIST);
    DataNode *node = s_freeNodes;
    if (node)
        s_freeNodes = node->next;
    Sys_LeaveCriticalSection(CRITSECT_DEBUG_SOCKET_FREE_LIST);
    if (node)
        node->next = nullptr;
    return node;
}

// Returns the node only. What data pointed to must already be freed or have a new owner, because
// the pointer is wiped here.
static void FreeNode(DataNode *node)
{
    Sys_EnterCriticalSection(CRITSECT_DEBUG_SOCKET_FREE_LIST);
    *node = {s_freeNodes, DataNodeType_String, nullptr, 0};
    s_freeNodes = node;
    Sys_LeaveCriticalSection(CRITSECT_DEBUG_SOCKET_FREE_LIST);
}

// Drops what the node holds (string copy or block) and returns it to the free list.
static void DiscardNode(DataNode *node)
{
    if (node->type == DataNodeType_String)
        FreeString(static_cast<const char *>(node->data));
    else if (s_remoteDebugHunk)
        Hunk_UserFreeByScheme(s_remoteDebugHunk, node->data);
    FreeNode(node);
}

static void AppendNode(DataNode *node)
{
    Sys_EnterCriticalSection(CRITSECT_DEBUG_SOCKET);
    node->next = nullptr;
    if (s_tail)
        s_tail->next = node;
    else
        g_head = node;
    s_tail = node;
    // Set inside the section, so that a TakeHead that has just emptied the queue cannot reset the
    // event after this node went in.
    Sys_SetEvent(s_dataAvailableEvent);
    Sys_LeaveCriticalSection(CRITSECT_DEBUG_SOCKET);
}

// The head node when it has the wanted type; null (leaving it queued) otherwise.
static DataNode *TakeHead(DataNodeType type)
{
    Sys_EnterCriticalSection(CRITSECT_DEBUG_SOCKET);
    DataNode *node = g_head;
    if (node && node->type == type) {
        g_head = node->next;
        if (!g_head) {
            // A tail left behind would make the next AppendNode link to a node that is no longer
            // queued.
            s_tail = nullptr;
            Sys_ResetEvent(s_dataAvailableEvent);
        }
    } else {
        node = nullptr;
    }
    Sys_LeaveCriticalSection(CRITSECT_DEBUG_SOCKET);
    return node;
}

void Sys_FlushRemoteDebugQueue()
{
    // DiscardNode takes the free-list section inside this one. Code that needs both must keep that
    // order, or two threads can block each other.
    Sys_EnterCriticalSection(CRITSECT_DEBUG_SOCKET);
    DataNode *node = g_head;
    g_head = nullptr;
    s_tail = nullptr;
    while (node) {
        DataNode *next = node->next;
        DiscardNode(node);
        node = next;
    }
    // There may be no events yet, or none any more after a shutdown.
    if (s_dataAvailableEvent)
        Sys_ResetEvent(s_dataAvailableEvent);
    Sys_LeaveCriticalSection(CRITSECT_DEBUG_SOCKET);
}

// Start, reset and disconnect

static void CreateEvents()
{
    // One event stands for all three. Returning here also keeps a reset from rebuilding the pool
    // while a reader may hold a node.
    if (s_sentEvent)
        return;
    Sys_CreateEvent(false, false, &s_sentEvent);
    Sys_CreateEvent(true, true, &s_sendBufferFreeEvent);
    Sys_CreateEvent(true, false, &s_dataAvailableEvent);
    RebuildFreeList();
}

void Sys_InitRemoteDebugSocket()
{
    CreateEvents();
    if (!s_processorRegistered) {
        if (DmRegisterCommandProcessor("X", NET_DebugConsoleCmdProcessor) != Status(DM_STATUS_OK)) {
            Com_Printf(CON_CHANNEL_SYSTEM, "DmRegisterCommandProcessor failed\n");
            return;
        }
        s_processorRegistered = true;
    }
    Sys_FlushRemoteDebugQueue();
    Sys_EnterCriticalSection(CRITSECT_DEBUG_SOCKET);
    s_messageType = 0;
    s_connectRequested = false;
    s_connected = false;
    s_queuedBytes = 0;
    g_writing = false;
    Sys_ResetEvent(s_dataAvailableEvent);
    Sys_ResetEvent(s_sentEvent);
    // No fetch is under way after a reset, so writers must find the buffer free.
    Sys_SetEvent(s_sendBufferFreeEvent);
    Sys_LeaveCriticalSection(CRITSECT_DEBUG_SOCKET);
}

void Sys_ShutdownRemoteDebugSocket()
{
    // Done while the events still exist, because the flush resets one of them.
    Sys_FlushRemoteDebugQueue();
    s_connectRequested = false;
    s_connected = false;
    s_queuedBytes = 0;
    g_writing = false;
    s_messageType = 0;
    Sys_DestroyEvent(&s_sentEvent);
    Sys_DestroyEvent(&s_sendBufferFreeEvent);
    Sys_DestroyEvent(&s_dataAvailableEvent);
}

// A socket that was never started (or was shut down) has nothing to reset.
void Sys_ResetRemoteDebugSocket()
{
    Sys_FlushRemoteDebugQueue();
    if (s_sentEvent)
        Sys_InitRemoteDebugSocket();
}

void Sys_DisconnectRemoteDebugger(const char *reason)
{
    Sys_ResetRemoteDebugSocket();
    // The reset leaves these flags alone when the socket was never started, so they are cleared
    // here too.
    s_connectRequested = false;
    s_connected = false;
    Com_Printf(CON_CHANNEL_SYSTEM, "%s\n", reason);
}

bool Sys_IsRemoteDebuggerConnected()
{
    return s_connected;
}

void Sys_SetRemoteDebugStartAnnouncement(void (*announce)(int inst))
{
    s_startAnnouncement = announce;
}

bool Sys_StartRemoteDebugServer()
{
    // Testing and clearing the flag is one atomic step, so an attach request is used up by a
    // single call.
    if (!s_connectRequested.exchange(false))
        return false;
    if (s_connected) {
        Sys_DisconnectRemoteDebugger("Sys_StartRemoteDebugServer: reconnect failed");
        return false;
    }
    // Connected first: the announcement is written through the socket, which drops writes
    // while no debugger is connected.
    s_connected = true;
    if (s_startAnnouncement) {
        s_startAnnouncement(0);
        s_startAnnouncement(1);
    }
    return true;
}

void Sys_SetRemoteDebugHunk(HunkUser *hunk)
{
    s_remoteDebugHunk = hunk;
}

int Sys_GetRemoteDebugQueuedBytes()
{
    Sys_EnterCriticalSection(CRITSECT_DEBUG_SOCKET);
    const int queued = s_queuedBytes;
    Sys_LeaveCriticalSection(CRITSECT_DEBUG_SOCKET);
    return queued;
}

// Writing

void Sys_BeginDebugSocketMessage(int type)
{
    // Held until Sys_EndDebugSocketMessage, so that messages of two threads do not mix. Begin and
    // End must pair up on the same thread even with no debugger connected, since the section is
    // entered either way.
    Sys_EnterCriticalSection(CRITSECT_DEBUG_SOCKET_MESSAGE);
    const uint8_t byte = static_cast<uint8_t>(type);
    Sys_WriteDebugSocketData(&byte, 1);
}

void Sys_EndDebugSocketMessage()
{
    Sys_LeaveCriticalSection(CRITSECT_DEBUG_SOCKET_MESSAGE);
}

// Copies what fits below the data limit unless the tool is fetching; the count copied.
static int QueueBytes(const uint8_t *bytes, int length, bool *full)
{
    Sys_EnterCriticalSection(CRITSECT_DEBUG_SOCKET);
    int n = 0;
    if (!g_writing) {
        // Writing 10000 bytes to an empty block copies 8188 now and leaves 1812 for the writer's
        // next turn.
        const int room = DEBUG_PACKET_DATA_MAX - s_queuedBytes;
        n = length < room ? length : room;
        std::memcpy(g_debugPacket + s_queuedBytes, bytes, static_cast<size_t>(n));
        s_queuedBytes += n;
    }
    *full = s_queuedBytes == DEBUG_PACKET_DATA_MAX;
    Sys_LeaveCriticalSection(CRITSECT_DEBUG_SOCKET);
    return n;
}

void Sys_WriteDebugSocketData(const void *data, int length)
{
    // Without a debugger, or once an error is being handled, the bytes are dropped rather than
    // waited for.
    if (com_errorEntered || !s_connected)
        return;
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    while (length > 0) {
        // A fetch can still begin between this wait and QueueBytes, which then copies nothing; the
        // loop comes round and waits again.
        if (!Sys_WaitForSingleObjectTimeout(s_sendBufferFreeEvent, REMOTE_DEBUG_WAIT_MSEC)) {
            Sys_DisconnectRemoteDebugger("Sys_WriteDebugSocketData: connection timed out");
            return;
        }
        bool full;
        const int n = QueueBytes(bytes, length, &full);
        bytes += n;
        length -= n;
        // A full block must go out first, even when this write ended exactly at the limit. While
        // bytes remain, a signal left by an earlier fetch only costs another turn: QueueBytes
        // finds no room and the wait repeats.
        if (full && !Sys_WaitForSingleObjectTimeout(s_sentEvent, REMOTE_DEBUG_WAIT_MSEC)) {
            Sys_DisconnectRemoteDebugger("Sys_BlockUntilSend: connection timed out");
            return;
        }
    }
}

void Sys_WriteDebugSocketString(const char *text)
{
    // Sends a 4-byte length in host order, then the characters without a terminator, so "abc"
    // takes 7 bytes. The parts may land in different blocks.
    const int length = static_cast<int>(std::strlen(text));
    Sys_WriteDebugSocketData(&length, sizeof(length));
    Sys_WriteDebugSocketData(text, length);
}

void Sys_WriteDebugSocketInt(int value)
{
    Sys_WriteDebugSocketData(&value, sizeof(value));
}

void Sys_WriteDebugSocketUInt(unsigned int value)
{
    Sys_WriteDebugSocketData(&value, sizeof(value));
}

void Sys_BlockUntilSend()
{
    // With nothing queued, no fetch would come to set the event, and the wait would run out and
    // end the link.
    if (!Sys_GetRemoteDebugQueuedBytes())
        return;
    if (!Sys_WaitForSingleObjectTimeout(s_sentEvent, REMOTE_DEBUG_WAIT_MSEC))
        Sys_DisconnectRemoteDebugger("Sys_BlockUntilSend: connection timed out");
}

// Reading

// Waits for a queued node; false after disconnecting with the caller's time-out message.
static bool WaitForData(const char *timeoutMessage)
{
    if (!s_dataAvailableEvent)
        return false;
    Sys_EnterCriticalSection(CRITSECT_DEBUG_SOCKET);
    const bool queued = g_head != nullptr;
    Sys_LeaveCriticalSection(CRITSECT_DEBUG_SOCKET);
    if (queued || Sys_WaitForSingleObjectTimeout(s_dataAvailableEvent, REMOTE_DEBUG_WAIT_MSEC))
        return true;
    Sys_DisconnectRemoteDebugger(timeoutMessage);
    return false;
}

// Waits for a node of the wanted type; a node of the other type is a tool out of step, which
// ends the link.
static DataNode *ReadNode(DataNodeType type, const char *timeoutMessage, const char *wrongTypeMessage)
{
    if (!WaitForData(timeoutMessage))
        return nullptr;
    DataNode *node = TakeHead(type);
    // The queue may have been flushed between the wait and the take, so an empty queue is reported
    // as a time-out and only a node still at the head as the wrong type.
    if (!node) {
        Sys_EnterCriticalSection(CRITSECT_DEBUG_SOCKET);
        const bool wrongType = g_head != nullptr;
        Sys_LeaveCriticalSection(CRITSECT_DEBUG_SOCKET);
        Sys_DisconnectRemoteDebugger(wrongType ? wrongTypeMessage : timeoutMessage);
    }
    return node;
}

const char *Sys_ReadDebugSocketString()
{
    DataNode *node = ReadNode(DataNodeType_String, "Sys_ReadDebugSocketString: connection timed out",
                              "Sys_ReadDebugSocketString: expected a string");
    // A failure also yields a text from CopyString and not null, so callers release the result the
    // same way in both cases.
    if (!node)
        return CopyString("");
    const char *text = static_cast<const char *>(node->data);
    // Not DiscardNode: the text now belongs to the caller.
    FreeNode(node);
    return text;
}

// Decimal text from the tool, clamped to the int range.
static int ParseDebugInt(const char *text)
{
    // "3000000000" ends up as INT_MAX, and text that does not begin with a number gives 0.
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

int Sys_ReadDebugSocketInt()
{
    const char *text = Sys_ReadDebugSocketString();
    const int value = ParseDebugInt(text);
    FreeString(text);
    return value;
}

bool Sys_ReadDebugSocketData(void **data, int *size)
{
    if (!data || !size)
        return false;
    DataNode *node = ReadNode(DataNodeType_Binary, "Sys_ReadDebugSocketData: connection timed out",
                              "Sys_ReadDebugSocketData: expected a binary block");
    if (!node)
        return false;
    *data = node->data;
    *size = node->size;
    // Only the node goes back; the block stays allocated for the caller.
    FreeNode(node);
    return true;
}

int Sys_ReadDebugSocketMessageType()
{
    // Calls repeat the same type until it is cleared. With no type held and an empty queue the
    // result is 0 at once, without the wait the other reads make.
    if (s_messageType)
        return s_messageType;
    Sys_EnterCriticalSection(CRITSECT_DEBUG_SOCKET);
    const bool empty = g_head == nullptr;
    Sys_LeaveCriticalSection(CRITSECT_DEBUG_SOCKET);
    if (empty)
        return 0;
    const int type = Sys_ReadDebugSocketInt();
    // The unsigned comparison rejects negative numbers too, as -1 becomes 4294967295. Types 0 to
    // 53 pass, but a 0 does not count as held, so the next call reads another node.
    if (static_cast<unsigned>(type) >= static_cast<unsigned>(DEBUG_MSG_COUNT)) {
        Sys_DisconnectRemoteDebugger("Sys_ReadDebugSocketMessageType: bad message type");
        return 0;
    }
    s_messageType = type & 0xFF;
    return s_messageType;
}

void Sys_ClearDebugSocketMessageType()
{
    s_messageType = 0;
}

// The processor "X"

static int32_t FetchContinuation(DM_CMDCONT *cont, char *response, uint32_t responseSize)
{
    // The monitor calls this until BytesLeft is 0 and then once more as the end call. With 10
    // bytes queued, the first call hands out 14 bytes starting at the length word, and the second
    // empties the block. Length word and data never exceed 8192 bytes, so one chunk is enough.
    Sys_EnterCriticalSection(CRITSECT_DEBUG_SOCKET);
    if (cont->BytesLeft) {
        const uint32_t total = s_outgoing.length + 4;
        const uint32_t n = cont->BytesLeft < DEBUG_PACKET_SIZE ? cont->BytesLeft : uint32_t{DEBUG_PACKET_SIZE};
        cont->Buffer = reinterpret_cast<uint8_t *>(&s_outgoing) + (total - cont->BytesLeft);
        cont->DataSize = n;
        cont->BytesLeft -= n;
        Sys_LeaveCriticalSection(CRITSECT_DEBUG_SOCKET);
        return Status(DM_STATUS_OK);
    }
    // The end call: the block went out, the writer may go on.
    if (g_writing) {
        s_queuedBytes = 0;
        g_writing = false;
        // The first event wakes a writer waiting on a full block; the second reopens the buffer
        // that RemoteDebug_Fetch closed to writers.
        Sys_SetEvent(s_sentEvent);
        Sys_SetEvent(s_sendBufferFreeEvent);
    }
    Sys_LeaveCriticalSection(CRITSECT_DEBUG_SOCKET);
    return Status(DM_STATUS_END);
}

static int32_t UploadContinuation(DM_CMDCONT *cont, char *response, uint32_t responseSize)
{
    DataNode *node = static_cast<DataNode *>(cont->Context);
    // Refusing a chunk longer than the rest keeps the copy below inside the node's block.
    if (!node || cont->DataSize > cont->BytesLeft)
        return Status(DM_STATUS_FAILED);
    // The offset follows from BytesLeft: of a 10000-byte block, the first 8192 bytes go to offset
    // 0 and the other 1808 to offset 8192.
    std::memcpy(static_cast<uint8_t *>(node->data) + (node->size - cont->BytesLeft), cont->Buffer, cont->DataSize);
    cont->BytesLeft -= cont->DataSize;
    cont->BufferSize = DEBUG_PACKET_SIZE;
    if (!cont->BytesLeft) {
        // The node leaves the continuation before it is queued; otherwise a later
        // CancelContinuation would discard a node that a reader may own.
        cont->Context = nullptr;
        // The link can end during an upload, and then the block has no reader.
        if (s_connected)
            AppendNode(node);
        else
            DiscardNode(node);
        cont->Buffer = nullptr;
        cont->BufferSize = 0;
        cont->DataSize = 0;
    }
    return Status(DM_STATUS_OK);
}

// A continuation that a new one replaces: an unfinished upload gives its node back, an
// unfinished fetch leaves its bytes queued for the next one.
static void CancelContinuation(DM_CMDCONT *cont)
{
    if (cont->Handler == UploadContinuation && cont->Context) {
        DiscardNode(static_cast<DataNode *>(cont->Context));
    } else if (cont->Handler == FetchContinuation) {
        Sys_EnterCriticalSection(CRITSECT_DEBUG_SOCKET);
        // s_sentEvent is left alone, since the block was not delivered.
        if (g_writing) {
            g_writing = false;
            Sys_SetEvent(s_sendBufferFreeEvent);
        }
        Sys_LeaveCriticalSection(CRITSECT_DEBUG_SOCKET);
    }
    std::memset(cont, 0, sizeof(*cont));
}

static int32_t RemoteDebug_Attach(DM_CMDCONT *cont)
{
    if (s_connected)
        return Status(DM_STATUS_FAILED);
    // This only asks for a connection: strings and uploads are refused until
    // Sys_StartRemoteDebugServer has run.
    s_connectRequested = true;
    Sys_InitTitleServerThread();
    // Every node not held by a reader goes back to the free list; a reader may still hold one,
    // so the pool itself is not rebuilt under it.
    CancelContinuation(cont);
    Sys_FlushRemoteDebugQueue();
    return Status(DM_STATUS_OK);
}

static int32_t RemoteDebug_Fetch(DM_CMDCONT *cont)
{
    if (!Sys_GetRemoteDebugQueuedBytes())
        return Status(DM_STATUS_OK);
    if (cont->Handler != FetchContinuation)
        CancelContinuation(cont);
    Sys_EnterCriticalSection(CRITSECT_DEBUG_SOCKET);
    // A second fetch of the same block starts it again from its length word.
    s_outgoing.length = static_cast<uint32_t>(s_queuedBytes);
    // Bytes added after the length word is fixed would miss this fetch and then be lost when its
    // end call sets s_queuedBytes to 0.
    g_writing = true;
    Sys_ResetEvent(s_sendBufferFreeEvent);
    cont->Handler = FetchContinuation;
    cont->DataSize = 0;
    cont->Buffer = &s_outgoing;
    cont->BufferSize = DEBUG_PACKET_SIZE;
    cont->Context = nullptr;
    cont->BytesLeft = s_outgoing.length + 4;
    Sys_LeaveCriticalSection(CRITSECT_DEBUG_SOCKET);
    return Status(DM_STATUS_BINARY_REPLY);
}

static int32_t RemoteDebug_ReceiveString(const char *text)
{
    if (!s_connected)
        return Status(DM_STATUS_FAILED);
    DataNode *node = AllocNode();
    if (!node)
        return Status(DM_STATUS_FAILED);
    node->type = DataNodeType_String;
    // The text points into the monitor's command buffer, which the next command overwrites.
    node->data = const_cast<char *>(CopyString(text));
    node->size = 0;
    AppendNode(node);
    return Status(DM_STATUS_OK);
}

// The block size of "X!e": plain decimal digits, 1 to REMOTE_DEBUG_BINARY_MAX; -1 otherwise.
static int ParseBlockSize(const char *text)
{
    int size = 0;
    if (!*text)
        return -1;
    for (const char *p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return -1;
        // The limit is tested after each digit, so size is at most 1048576 before the next
        // multiplication and cannot overflow. "1048576" is accepted; "1048577", "0" and "12a" are
        // not.
        size = size * 10 + (*p - '0');
        if (size > REMOTE_DEBUG_BINARY_MAX)
            return -1;
    }
    return size > 0 ? size : -1;
}

static int32_t RemoteDebug_BeginUpload(const char *sizeText, DM_CMDCONT *cont)
{
    const int size = ParseBlockSize(sizeText);
    if (!s_connected || size < 0 || !s_remoteDebugHunk)
        return Status(DM_STATUS_FAILED);
    // Done after the checks, so a malformed request leaves a pending transfer as it was.
    CancelContinuation(cont);
    DataNode *node = AllocNode();
    if (!node)
        return Status(DM_STATUS_FAILED);
    void *block = Hunk_UserAllocByScheme(s_remoteDebugHunk, size, 4, "Sys_ReadDebugSocketData");
    if (!block) {
        FreeNode(node);
        return Status(DM_STATUS_FAILED);
    }
    node->type = DataNodeType_Binary;
    node->data = block;
    node->size = size;
    cont->Handler = UploadContinuation;
    cont->DataSize = 0;
    cont->Buffer = nullptr;
    cont->BufferSize = DEBUG_PACKET_SIZE;
    cont->Context = node;
    cont->BytesLeft = static_cast<uint32_t>(size);
    return Status(DM_STATUS_SEND_BINARY);
}

// A console command from the tool, whether or not a debugger has attached (the monitor listens on
// the loopback address only, and only when switched on).
static int32_t RemoteDebug_ConsoleCommand(const char *text)
{
    Com_Printf(CON_CHANNEL_SYSTEM, "REMOTE: %s\n", text);
    const int localClientNum = Com_LocalClients_GetPrimaryOrFirst();
    Cbuf_AddText(localClientNum, text);
    // The command ends here, whatever the buffer holds next.
    const size_t length = std::strlen(text);
    if (!length || text[length - 1] != '\n')
        Cbuf_AddText(localClientNum, "\n");
    return Status(DM_STATUS_OK);
}

int32_t NET_DebugConsoleCmdProcessor(const char *command, char *response, uint32_t responseSize, DM_CMDCONT *cont)
{
    ASSERT(command[0] == 'X' && command[1] == '!');
    // "X!e4096" gives "4096". For a bare "X!" the argument stays on the terminator instead of
    // stepping past it.
    const char *argument = command[2] ? command + 3 : command + 2;
    switch (command[2]) {
    case 'a': return RemoteDebug_Attach(cont);
    case 'b': return RemoteDebug_Fetch(cont);
    case 'c': return RemoteDebug_ReceiveString(argument);
    case 'e': return RemoteDebug_BeginUpload(argument, cont);
    case 'z': return RemoteDebug_ConsoleCommand(argument);
    default: return Status(DM_STATUS_FAILED);
    }
}
