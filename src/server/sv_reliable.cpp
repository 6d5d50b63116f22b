// The per-client queue of reliable server commands: adding, replacing obsolete pending commands,
// culling ignorable ones and the overflow drop.
#include "server/sv_reliable.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"
#include "qcommon/msg_netfields.h"
#include "qcommon/net_oob.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_init.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"

// Keeps numbered commands for each client in a ring until they are acknowledged; numbers above
// reliableAcknowledge up to reliableSequence are pending. SV_SendServerCommand formats the text
// and hands it to SV_AddServerCommand for one client or for all that are far enough along. That
// function first culls or replaces commands not yet sent, then takes a slot and writes the text
// into the client's own text buffer. Running out of slots or of text space both end in
// SV_DropForCommandOverflow.
char tempServerMsgBuf[SERVER_COMMAND_TEXT_SIZE];

enum : int {
    BROADCAST_PRINT_LIMIT = 1021,
    CMD_DISCONNECT = '5',
};

// Holds the formatted command while it is queued for one or all clients; the next
// SV_SendServerCommand overwrites it.
static char s_serverCommandText[SERVER_COMMAND_TEXT_SIZE];

static reliableCommandInfo_t *SV_CommandEntry(server_client_t *cl, int sequence)
{
    // The mask replaces a modulo and works only while MAX_RELIABLE_COMMANDS is a power of two.
    // With 128 entries, sequence 130 would use entry 2.
    return &cl->reliableCommandInfo[sequence & (MAX_RELIABLE_COMMANDS - 1)];
}

static int SV_UnacknowledgedCount(const server_client_t *cl)
{
    return cl->reliableSequence - cl->reliableAcknowledge;
}

// The first word after the command code and its blank: the config-string index of "2" and "^".
static bool SV_SameFirstArgument(const char *a, const char *b)
{
    if (a[1] != ' ' || b[1] != ' ')
        return false;
    a += 2;
    b += 2;
    while (*a && *a != ' ' && *a == *b) {
        ++a;
        ++b;
    }
    // Both words must end at the same place: "2 12 a" and "2 12 b" match, while "2 12" and "2 123"
    // do not, as the second still has a 3 to come.
    return (*a == 0 || *a == ' ') && (*b == 0 || *b == ' ');
}

// True if the new text leaves no need for the pending one. Both must have the same code; then
// equal texts match, "2" and "^" match by index, and the four codes that follow match whatever
// their arguments are.
static bool SV_CommandMakesObsolete(const char *text, const char *pending)
{
    const char code = text[0];
    // Tested ahead of the strcmp, so that commands with these three codes are all delivered, even
    // when two are identical.
    if (code != pending[0] || code == '%' || code == '&' || code == '\'')
        return false;
    if (!std::strcmp(text, pending))
        return true;
    switch (code) {
    case '2':
    case '^':
        return SV_SameFirstArgument(text, pending);
    case 'N':
    case '\\':
    case 'b':
    case 'h':
        return true;
    default:
        return false;
    }
}

// Does not check that the sequence is still in the ring: a number too old yields the text of the
// command that has since taken its slot.
const char *SV_GetReliableCommandText(const server_client_t *cl, int sequence)
{
    const char *text = cl->reliableCommandInfo[sequence & (MAX_RELIABLE_COMMANDS - 1)].cmd;
    return text ? text : "";
}

// The first pending sequence not yet written to a packet. Commands already sent keep their
// numbers: the client may hold them, and it takes a number it has seen for a command it ran, so a
// command moved onto such a number would never run there.
static int SV_FirstUnsentCommand(const server_client_t *cl)
{
    // With 10 acknowledged, 14 sent and 17 queued this gives 15. With all 17 sent it gives 18,
    // past the end, so loops starting here do nothing.
    return std::max(cl->reliableAcknowledge, std::min(cl->reliableSent, cl->reliableSequence)) + 1;
}

// Returns the sequence of the oldest unsent command that the new text makes obsolete, or -1.
// Ignorable commands are passed over and never replaced.
int SV_CanReplaceServerCommand(server_client_t *cl, const char *text)
{
    for (int i = SV_FirstUnsentCommand(cl); i <= cl->reliableSequence; ++i) {
        const reliableCommandInfo_t *entry = SV_CommandEntry(cl, i);
        if (entry->type == SV_CMD_CAN_IGNORE)
            continue;
        ASSERT(entry->type == SV_CMD_RELIABLE);
        if (SV_CommandMakesObsolete(text, entry->cmd))
            return i;
    }
    return -1;
}

void SV_CullIgnorableServerCommands(server_client_t *cl)
{
    const int first = SV_FirstUnsentCommand(cl);
    // Starts one below the first unsent number, so reliableSequence falls back to just that if
    // everything is culled, and keeps its value if nothing was unsent.
    int kept = first - 1;
    for (int i = first; i <= cl->reliableSequence; ++i) {
        // Closes the gaps in place: kept never passes i, so no unread entry is overwritten. If 15
        // and 17 are reliable and 16 is not, 17 becomes 16 and the sequence ends at 16. Only the
        // entries move, the texts stay where they are in the buffer.
        const reliableCommandInfo_t entry = *SV_CommandEntry(cl, i);
        if (entry.type != SV_CMD_RELIABLE)
            continue;
        ++kept;
        *SV_CommandEntry(cl, kept) = entry;
    }
    cl->reliableSequence = kept;
}

// Removes the pending entry of a sequence; the later ones move one place down.
static void SV_RemovePendingCommand(server_client_t *cl, int sequence)
{
    // Leaves reliableSequence alone, so the last slot is free for the caller to fill. Replacing 15
    // of 15 to 17 moves 16 and 17 down and puts the new command at 17, behind those queued before
    // it.
    for (int i = sequence; i < cl->reliableSequence; ++i)
        *SV_CommandEntry(cl, i) = *SV_CommandEntry(cl, i + 1);
}

static void SV_PrintPendingServerCommands(server_client_t *cl, const char *text)
{
    Com_Printf(CON_CHANNEL_SERVER, "===== pending server commands =====\n");
    // Stops before the newest number, whose slot has not been written yet; the new command is
    // printed from its text below.
    for (int i = cl->reliableAcknowledge + 1; i < cl->reliableSequence; ++i) {
        const reliableCommandInfo_t *entry = SV_CommandEntry(cl, i);
        Com_Printf(CON_CHANNEL_SERVER, "cmd %5d: %8d: %s\n", i, entry->time, entry->cmd);
    }
    Com_Printf(CON_CHANNEL_SERVER, "cmd %5d: %8d: %s\n", cl->reliableSequence, svs.time, text);
}

static void SV_DropForCommandOverflow(server_client_t *cl)
{
    NET_OutOfBandPrint(NS_SERVER, cl->netchan.remoteAddress, "disconnect");
    SV_SetDropReason(cl, "EXE_SERVERCOMMANDOVERFLOW");
}

// The oldest unacknowledged text lies where the newest was just written: the ring wrapped over it.
static bool SV_OldestCommandOverwritten(server_client_t *cl)
{
    const int oldest = cl->reliableAcknowledge + 1;
    // With a single pending command the oldest is the newest, and the range test below would
    // report it as overwriting itself.
    if (oldest == cl->reliableSequence)
        return false;
    const char *oldText = SV_CommandEntry(cl, oldest)->cmd;
    const char *newText = SV_CommandEntry(cl, cl->reliableSequence)->cmd;
    const char *writePos = cl->reliableCommandBuffer + cl->reliableCommandBufferPos;
    // The newest text fills the bytes from newText up to writePos. If it went to offsets 100 to
    // 160, an oldest text starting at 120 is gone.
    return oldText && oldText >= newText && oldText < writePos;
}

void SV_AddServerCommand(server_client_t *cl, svscmdType_t type, const char *text)
{
    // Under pressure, or before the client is active, only reliable commands are kept. Test
    // clients are exempt from the pressure limit but not from the state test.
    if ((!cl->bIsTestClient && SV_UnacknowledgedCount(cl) >= RELIABLE_COMMAND_PRESSURE) ||
        cl->header.state != CS_ACTIVE) {
        SV_CullIgnorableServerCommands(cl);
        if (type == SV_CMD_CAN_IGNORE)
            return;
    }
    // Must follow the culling, which renumbers the unsent commands; a number found earlier could
    // point at another command.
    const int replaced = SV_CanReplaceServerCommand(cl, text);
    if (replaced >= 0)
        SV_RemovePendingCommand(cl, replaced);
    else
        ++cl->reliableSequence;

    // Declared outside the block because text may point here until the command has been written to
    // the buffer.
    char overflow[64];
    // One more pending number than there are slots: the new command would take the slot of the
    // oldest unacknowledged one. With 128 slots and 10 acknowledged, 139 and 11 share entry 11.
    // The list is printed before that entry is overwritten, and a disconnect command is queued in
    // place of the caller's text.
    if (!cl->bIsTestClient && SV_UnacknowledgedCount(cl) == MAX_RELIABLE_COMMANDS + 1) {
        SV_PrintPendingServerCommands(cl, text);
        SV_DropForCommandOverflow(cl);
        I_snprintf(overflow, sizeof(overflow), "%c \"EXE_SERVERCOMMANDOVERFLOW\"", CMD_DISCONNECT);
        text = overflow;
        type = SV_CMD_RELIABLE;
    }

    reliableCommandInfo_t *entry = SV_CommandEntry(cl, cl->reliableSequence);
    MSG_WriteReliableCommandToBuffer(text, &entry->cmd, cl->reliableCommandBuffer, RELIABLE_COMMAND_BUFFER_SIZE,
                                     &cl->reliableCommandBufferPos);
    entry->type = type;
    entry->time = svs.time;

    // Can only be tested after the write, as it compares against the new write position.
    if (!cl->bIsTestClient && SV_OldestCommandOverwritten(cl))
        SV_DropForCommandOverflow(cl);
}

// "broadcast: %s" of a print command: newlines shown as \n, the localisation control bytes left out.
static void SV_PrintBroadcast(const char *text)
{
    char shown[BROADCAST_PRINT_LIMIT + 1];
    int length = 0;
    for (const char *c = text; *c && length < BROADCAST_PRINT_LIMIT; ++c) {
        if (*c == '\x14' || *c == '\x15')
            continue;
        if (*c == '\n') {
            // A newline needs two places, so at length 1020 the text ends here rather than with a
            // lone backslash.
            if (length + 2 > BROADCAST_PRINT_LIMIT)
                break;
            shown[length++] = '\\';
            shown[length++] = 'n';
            continue;
        }
        shown[length++] = *c;
    }
    shown[length] = 0;
    Com_Printf(CON_CHANNEL_SERVER, "broadcast: %s\n", shown);
}

// A null client means a broadcast. Text longer than the buffer is cut by vsnprintf.
void SV_SendServerCommand(server_client_t *cl, svscmdType_t type, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(s_serverCommandText, sizeof(s_serverCommandText), format, ap);
    va_end(ap);
    if (cl) {
        SV_AddServerCommand(cl, type, s_serverCommandText);
        return;
    }
    if (!std::strncmp(s_serverCommandText, "print", 5))
        SV_PrintBroadcast(s_serverCommandText);
    const int maxClients = SV_MaxClients();
    for (int i = 0; i < maxClients && i < svs.clientCount; ++i) {
        server_client_t *client = &svs.clients[i];
        // Clients still loading are included, but SV_AddServerCommand drops ignorable commands for
        // them until they are active.
        if (client->header.state >= CS_CLIENTLOADING)
            SV_AddServerCommand(client, type, s_serverCommandText);
    }
}
