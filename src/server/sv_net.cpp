// Packet intake: the sequenced packets of connected clients, the dispatch of connectionless
// requests, the "getstatus" reply and the remote console.
#include "server/sv_net.h"

#include <algorithm>
#include <cstring>

#include "bgame/bg_state.h"
#include "client_mp/party_members.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_client.h"
#include "game/g_main.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_cmds.h"
#include "qcommon/dvar_table.h"
#include "qcommon/files.h"
#include "qcommon/net_chan.h"
#include "qcommon/net_oob.h"
#include "qcommon/net_profile.h"
#include "server/sv_client.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "server/sv_reliable.h"
#include "server/sv_reply_limit.h"
#include "server/sv_client_msg.h"
#include "server/sv_stats.h"
#include "server/sv_client_msg.h"
#include "server/sv_send.h"
#include "server/sv_fx_visblocker.h"
#include "server/sv_migration.h"
#include "server/sv_snapshot.h"
#include "server/sv_variant.h"
#include "universal/assertive.h"
#include "universal/info_string.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_net.h"
#include "win32/win_threads.h"

enum : int {
    CONNECTIONLESS_LINE_SIZE = 1024,
    RCON_COMMAND_SIZE = 1024,
    // Larger than the command buffer, so a line that is too long can be measured and refused
    // instead of cut.
    RCON_JOIN_SIZE = 4096,
    STATUS_NAME_CHARS = 31,
};

// Zero means that no command has been taken yet. One time is kept for all senders together.
static int s_lastRemoteCommandTime;
static ReplyLimiter s_statusReplyLimiter;
static char s_redirectBuffer[RCON_REDIRECT_SIZE];
// The flush callback is handed only the text, so the receiver's address has to be kept here while
// a redirect runs.
static netadr_t s_redirectAddress;

bool SV_SecretsEqual(const char *a, const char *b)
{
    const size_t lengthA = std::strlen(a);
    const size_t lengthB = std::strlen(b);
    const size_t length = lengthA > lengthB ? lengthA : lengthB;
    unsigned int difference = lengthA == lengthB ? 0u : 1u;
    // The loop runs over the longer text and collects differences with OR, without leaving at the
    // first one. For "abc" and "abd" the last pair gives 0x63 ^ 0x64 = 0x07, which no later step
    // can clear.
    for (size_t i = 0; i < length; ++i) {
        const unsigned char ca = i < lengthA ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char cb = i < lengthB ? static_cast<unsigned char>(b[i]) : 0;
        difference |= static_cast<unsigned int>(ca ^ cb);
    }
    return difference == 0;
}

void SV_SetInfoValueForKeyCut(char *info, const char *key, const char *value)
{
    // The old pair goes first so that its space counts as room for the new one. When nothing fits,
    // the key stays absent.
    Info_RemoveKey(info, key);
    // The pair "\\key\\value" and the terminator must fit.
    const int room = MAX_INFO_STRING - 1 - static_cast<int>(std::strlen(info)) - static_cast<int>(std::strlen(key)) - 2;
    if (room <= 0)
        return;
    char cut[MAX_INFO_STRING];
    // The copy size includes the terminator, hence room + 1. With 20 characters still free in the
    // string and the key "mod", 20 - 3 - 2 leaves 15 for the value, and a longer value loses its
    // end.
    I_strlcpy(cut, value, room + 1 < static_cast<int>(sizeof(cut)) ? room + 1 : static_cast<int>(sizeof(cut)));
    Info_SetValueForKey(info, key, cut);
}

bool SV_IsModded()
{
    // These two tests decide without looking at the pack names, and they return before a parse
    // session is opened.
    if (!Dvar_GetBool(sv_pure) || SV_DvarTextByName("fs_game")[0])
        return true;
    char names[BIG_INFO_STRING];
    I_strlcpy(names, SV_DvarTextByName("sv_referencedXqdNames"), sizeof(names));
    const char *p = names;
    Com_BeginParseSession("SV_IsModded");
    bool modded = false;
    for (;;) {
        const char *token = Com_Parse(&p);
        if (!token[0])
            break;
        if (!FS_IsBasePack(token, "main")) {
            modded = true;
            // Leaves the loop rather than the function, because the parse session must still be
            // ended below.
            break;
        }
    }
    Com_EndParseSession();
    return modded;
}

// Sequenced packets

server_client_t *SV_ReadPackets(netadr_t from, int qport)
{
    // On this platform the sequenced header carries no port number, so address and port must both
    // match. Elsewhere the port number in the packet identifies the client, and its network port
    // may change: a client known at port 28960 that now sends from 40000 is still found, and
    // replies go to 40000 from then on.
    const bool xenon = Com_IsXenonClientPlatform();
    for (int i = 0; i < SV_MaxClients(); ++i) {
        server_client_t *cl = &svs.clients[i];
        if (cl->header.state == CS_FREE || !NET_CompareBaseAdr(from, cl->netchan.remoteAddress))
            continue;
        if (xenon) {
            if (cl->netchan.remoteAddress.port == from.port)
                return cl;
            continue;
        }
        // A short is read with its sign, so both sides are reduced to 16 bits: -1 and 65535 are
        // the same port number.
        if ((cl->netchan.qport & 0xFFFF) != (qport & 0xFFFF))
            continue;
        if (cl->netchan.remoteAddress.port != from.port) {
            Com_Printf(CON_CHANNEL_SERVER, "SV_ReadPackets: fixing up a translated port\n");
            cl->netchan.remoteAddress.port = from.port;
        }
        return cl;
    }
    return nullptr;
}

// The acknowledgements after the channel header; false ends the packet.
static bool SV_ReadAcknowledgements(server_client_t *cl, msg_t *msg)
{
    // The reads follow the order in the packet: one byte of server id, then two longs. The first
    // two values are stored before they are checked, so they stay in the client even when the
    // packet is refused.
    cl->serverId = MSG_ReadByte(msg);
    cl->messageAcknowledge = MSG_ReadLong(msg);
    if (cl->messageAcknowledge < 0) {
        Com_Printf(CON_CHANNEL_SERVER, "Invalid reliableAcknowledge message from %s - reliableAcknowledge is %i\n",
                   cl->name, cl->reliableAcknowledge);
        return false;
    }
    // Kept in a local until it passes the range test. With reliableSequence at 10, a value of 10
    // means nothing is outstanding, and 11 is refused.
    const int acknowledge = MSG_ReadLong(msg);
    // An acknowledgement of a command never sent is as far out as one of a command long gone.
    if (cl->reliableSequence - acknowledge >= MAX_RELIABLE_COMMANDS || acknowledge > cl->reliableSequence ||
        msg->overflowed) {
        Com_Printf(CON_CHANNEL_SERVER,
                   "Out of range reliableAcknowledge message from %s - cl->reliableSequence is %i, "
                   "reliableAcknowledge is %i\n",
                   cl->name, cl->reliableSequence, acknowledge);
        // The refused value is not stored. Instead all commands sent so far count as acknowledged,
        // which leaves none pending.
        cl->reliableAcknowledge = cl->reliableSequence;
        return false;
    }
    cl->reliableAcknowledge = acknowledge;
    return true;
}

static void SV_HandleSequencedPacket(netadr_t from, msg_t *msg)
{
    SV_ResetSkelCache();
    MSG_BeginReading(msg);
    // The sequence number is read here only to get to the port number behind it.
    MSG_ReadLong(msg);
    const int qport = Com_IsXenonClientPlatform() ? 0 : MSG_ReadShort(msg);
    server_client_t *cl = msg->overflowed ? nullptr : SV_ReadPackets(from, qport);
    if (!cl) {
        // Reached for a sender without a slot and for a packet that ends before its port number.
        NET_OutOfBandPrint(NS_SERVER, from, "disconnect");
        return;
    }
    // Counted before the channel looks at the packet, so one that the channel then rejects still
    // adds to the client's received bytes.
    SV_AddClientReceivedBytes(cl, msg->cursize + msg->splitSize);
    if (!Netchan_Process(&cl->netchan, msg))
        return;
    if (!SV_ReadAcknowledgements(cl, msg))
        return;
    if (Scr_IsSystemRunning(SCRIPTINSTANCE_SERVER))
        Scr_NotifyLevelString("snapacknowledged");
    // A zombie's channel and acknowledgements have been brought up to date by now, but its message
    // isn't processed and lastPacketTime isn't renewed.
    if (cl->header.state == CS_ZOMBIE)
        return;
    ASSERT(!bgs);
    cl->lastPacketTime = svs.time;
    SV_ProcessClientMessage(cl, msg);
}

void SV_HandlePacket(netadr_t from, msg_t *msg)
{
    ASSERT(Sys_IsServerThread());
    // A datagram under four bytes leaves this at 0 and takes the sequenced path, where the first
    // read overflows and no client is looked up. The value -1 has the same bytes in either byte
    // order, so no swap is needed.
    int32_t first = 0;
    if (msg->cursize >= 4)
        std::memcpy(&first, msg->data, sizeof(first));
    if (msg->cursize >= 4 && first == -1) {
        SV_HandleConnectionlessPacket(from, msg);
        return;
    }
    SV_HandleSequencedPacket(from, msg);
}

// Connectionless dispatch

static void SV_DeferConnectionlessPacket(netadr_t from, msg_t *msg);

namespace {
enum class WordMatch { Exact, IgnoreCase };

// One row of the dispatch table. The first matching row ends the search.
struct ConnectionlessCommand {
    const char *word;
    WordMatch match;
    void (*handler)(netadr_t from, msg_t *msg); // null: deferred to the main thread
};

// The status and information replies are limited per sender and in total; a sender on the
// loopback is this process.
static bool SV_StatusReplyAllowed(const netadr_t &from)
{
    if (from.type == NA_LOOPBACK)
        return true;
    // The four address bytes serve only as a key, so their byte order doesn't matter. The port is
    // left out: all senders behind one address share an allowance, and "getstatus" and "getinfo"
    // draw on the same limiter.
    uint32_t address;
    std::memcpy(&address, from.ip, sizeof(address));
    return SV_ReplyLimitAllows(&s_statusReplyLimiter, address, Sys_Milliseconds());
}

void SV_HandleGetStatus(netadr_t from, msg_t *)
{
    if (SV_StatusReplyAllowed(from))
        SV_StatusResponse(from);
}

void SV_HandleGetInfo(netadr_t from, msg_t *)
{
    if (SV_StatusReplyAllowed(from))
        SV_GetInfo(from);
}

void SV_HandleGetChallenge(netadr_t from, msg_t *)
{
    SV_GetChallenge(from);
}

void SV_HandleConnect(netadr_t from, msg_t *)
{
    SV_DirectConnect(from);
}

// Gives "disconnect" a handler that does nothing, since a null handler would send the packet on to
// the main thread.
void SV_IgnoreWord(netadr_t, msg_t *)
{
}

// The talk packet goes on to the voice relay.
void SV_HandleTalkPacket(netadr_t from, msg_t *msg)
{
    SV_NoteTalkPacket(from, msg);
    SV_DeferConnectionlessPacket(from, msg);
}

const ConnectionlessCommand s_connectionlessCommands[] = {
    {"hd", WordMatch::Exact, nullptr},
    {"v", WordMatch::Exact, SV_HandleTalkPacket},
    {"getstatus", WordMatch::IgnoreCase, SV_HandleGetStatus},
    {"getinfo", WordMatch::IgnoreCase, SV_HandleGetInfo},
    {"getchallenge", WordMatch::IgnoreCase, SV_HandleGetChallenge},
    {"connect", WordMatch::IgnoreCase, SV_HandleConnect},
    {"stats", WordMatch::IgnoreCase, SV_ReceiveStats},
    {"rcon", WordMatch::IgnoreCase, nullptr},
    {"disconnect", WordMatch::IgnoreCase, SV_IgnoreWord},
};
} // namespace

// The main thread may be asleep until the next server step: it handles the packet now.
static void SV_DeferConnectionlessPacket(netadr_t from, msg_t *msg)
{
    // The packet must be queued before the wake-up, or the main thread could look, find nothing
    // and sleep again.
    NET_DeferPacket(&from, msg);
    Sys_WakeMainThread();
}

static void SV_DispatchConnectionlessWord(const char *word, netadr_t from, msg_t *msg)
{
    // Party words are compared from their second character on, and they win over the table. The
    // test for an empty word keeps word + 1 inside the string.
    if (word[0] && Party_IsHostMessageWord(word + 1)) {
        SV_DeferConnectionlessPacket(from, msg);
        return;
    }
    for (const ConnectionlessCommand &command : s_connectionlessCommands) {
        const bool same = command.match == WordMatch::Exact ? !std::strcmp(word, command.word)
                                                             : !I_stricmp(word, command.word);
        if (!same)
            continue;
        if (command.handler)
            command.handler(from, msg);
        else
            SV_DeferConnectionlessPacket(from, msg);
        return;
    }
    if (SV_IsSteamAuthWord(word)) {
        SV_SteamAuth(from, msg);
        return;
    }
    // Asked only after the table and the authentication word. It returns true for a migration word
    // from an unknown client too, so just the words nobody knows reach the deferral below.
    if (SV_MigrationPacket(word, from, msg))
        return;
    SV_DeferConnectionlessPacket(from, msg);
}

void SV_HandleConnectionlessPacket(netadr_t from, msg_t *msg)
{
    MSG_BeginReading(msg);
    MSG_ReadLong(msg);
    SV_ProfileOutOfBandPacket(msg->cursize);
    char line[CONNECTIONLESS_LINE_SIZE];
    // Reading the line leaves the message positioned behind it, where the talk and migration
    // handlers read their binary values.
    MSG_ReadStringLine(msg, line, sizeof(line));
    // The handlers take their arguments from this tokenized line, and word points into it. It
    // therefore stays open during the dispatch and is ended once, after the handler has returned.
    SV_Cmd_TokenizeString(line);
    const char *word = SV_CmdArgCount() > 0 ? SV_Cmd_Argv(0) : "";
    if (sv_packet_info && Dvar_GetBool(sv_packet_info))
        Com_Printf(CON_CHANNEL_SERVER, "SV packet %s : %s\n", NET_AdrToString(from), word);
    SV_DispatchConnectionlessWord(word, from, msg);
    SV_Cmd_EndTokenizedString();
}

// A talk packet names its talker by the session slot, which is the client's number on this
// server; only the talker's own connection counts, so no sender makes another player talk.
void SV_NoteTalkPacket(netadr_t from, msg_t *msg)
{
    const int talker = MSG_ReadByte(msg);
    if (sv.state != SS_GAME || msg->overflowed || talker < 0 || talker >= SV_MaxClients())
        return;
    const server_client_t *cl = &svs.clients[talker];
    // The comparison includes the port, unlike the base address comparison in SV_ReadPackets, so
    // another player behind the same address doesn't count as the talker.
    if (cl->header.state >= CS_CONNECTED && NET_CompareAdr(cl->netchan.remoteAddress, from))
        G_ClientTalked(talker);
}

// "getstatus"

// One line per connected player while the list stays below the buffer and within room characters.
static const char *SV_BuildStatusPlayerList(int room)
{
    // One more than room, for the terminator. With room 50 the size is 51: lines of 30 and 20
    // characters both fit, and any further line ends the list. With room 0 no line fits and the
    // list is empty.
    const int size = std::min(static_cast<int>(sizeof(tempServerMsgBuf)), room + 1);
    int used = 0;
    tempServerMsgBuf[0] = 0;
    for (int i = 0; i < SV_MaxClients(); ++i) {
        const server_client_t *cl = &svs.clients[i];
        if (cl->header.state < CS_CONNECTED)
            continue;
        char name[STATUS_NAME_CHARS + 1];
        SV_GetClientDisplayName(cl, name, sizeof(name));
        // Scores are asked for only while a game runs; in other states each player is listed with
        // 0.
        const int score = sv.state == SS_GAME ? G_GetClientScore(i) : 0;
        char line[MAX_INFO_STRING];
        const int length = I_snprintf(line, sizeof(line), "%i %i \"%s\"\n", score, cl->ping, name);
        if (used + length >= size)
            break;
        // Copies the terminator as well, so the buffer is a complete string after each line and
        // can be returned whenever the loop stops.
        std::memcpy(tempServerMsgBuf + used, line, length + 1);
        used += length;
    }
    return tempServerMsgBuf;
}

void SV_StatusResponse(netadr_t from)
{
    ASSERT(Sys_IsServerThread());
    char info[MAX_INFO_STRING];
    // The edits below work on this copy and leave the string from Dvar_InfoString untouched.
    I_strlcpy(info, Dvar_InfoString(0, DVAR_SERVERINFO), sizeof(info));
    // The asker's own word is sent back, which lets it match the reply to its request. Without an
    // argument the value is empty.
    SV_SetInfoValueForKeyCut(info, "challenge", SV_CmdArgCount() > 1 ? SV_Cmd_Argv(1) : "");
    if (SV_DvarIntByName("fs_restrict")) {
        char keywords[MAX_INFO_STRING];
        I_snprintf(keywords, sizeof(keywords), "demo %s", Info_ValueForKey(info, "sv_keywords"));
        SV_SetInfoValueForKeyCut(info, "sv_keywords", keywords);
    }
    // Tells only whether a password is set, not the password itself.
    SV_SetInfoValueForKeyCut(info, "pswrd", SV_DvarTextByName("g_password")[0] ? "1" : "0");
    SV_SetInfoValueForKeyCut(info, "mod", SV_IsModded() ? "1" : "0");
    // The reply is one datagram: the player list keeps the whole lines that fit beside the info.
    static const char head[] = "statusResponse\n";
    // The 4 is the marker value in front of every connectionless packet. With a payload limit of
    // 1200 there are 1196 characters: the head takes 15, an info string of 400 and its line end
    // take 401, and 780 remain for players.
    const int replyChars = std::min(static_cast<int>(STATUS_RESPONSE_SIZE) - 1, NET_MaxPayloadLength() - 4);
    const int infoChars = static_cast<int>(sizeof(head) - 1 + std::strlen(info) + 1);
    const char *players = SV_BuildStatusPlayerList(std::max(replyChars - infoChars, 0));
    static char s_reply[STATUS_RESPONSE_SIZE];
    I_snprintf(s_reply, sizeof(s_reply), "%s%s\n%s", head, info, players);
    NET_OutOfBandPrint(NS_SERVER, from, s_reply);
}

// Remote console

void SV_ResetRemoteCommandThrottle()
{
    // Back to the value for no command yet, so the next one is taken without waiting.
    s_lastRemoteCommandTime = 0;
}

void SV_ResetStatusReplyLimit()
{
    SV_ReplyLimitReset(&s_statusReplyLimiter);
}

// The captured output goes back to the sender as out-of-band "print" packets, each of which fits
// one datagram of the road it goes out on (the relay's framing is longer than the PC road's); a
// piece ends at its last line end when it has one.
static void SV_FlushRedirect(char *output)
{
    static const char prefix[] = "print\n";
    // Takes off the 4 marker bytes and the 6 characters of the prefix: a payload limit of 1200
    // leaves 1190 characters of text per packet.
    const int pieceMax = NET_MaxPayloadLength() - 4 - static_cast<int>(sizeof(prefix) - 1);
    const char *text = output;
    int left = static_cast<int>(std::strlen(text));
    while (left > 0) {
        int length = left < pieceMax ? left : pieceMax;
        if (length < left) {
            // Searches backwards for the last line end in the piece. If that is character 1150 of
            // a possible 1190, the piece has 1150 characters and the next one starts a new line.
            // If there is none, the full length stays, so the outer loop still moves forward.
            for (int i = length; i > 0; --i) {
                if (text[i - 1] == '\n') {
                    length = i;
                    break;
                }
            }
        }
        char packet[MAX_PACKETLEN];
        I_snprintf(packet, sizeof(packet), "%s%.*s", prefix, length, text);
        NET_OutOfBandPrint(NS_SERVER, s_redirectAddress, packet);
        text += length;
        left -= length;
    }
}

// Arguments 2 and up, each followed by a blank and quoted when empty or holding a blank; false
// when the line would not fit.
static bool SV_JoinRemoteCommand(char *line)
{
    static char s_joined[RCON_JOIN_SIZE];
    int pos = 0;
    for (int i = 2; i < Cmd_Argc(); ++i) {
        pos = Com_AppendToken(Cmd_Argv(i), s_joined, pos, RCON_JOIN_SIZE - 1, true);
        // Stopping here leaves room for the blank and the terminator: pos is at most 4094 when the
        // blank is written, and the terminator then goes to 4095, the last byte.
        if (pos >= RCON_JOIN_SIZE - 1)
            return false;
        s_joined[pos++] = ' ';
    }
    s_joined[pos] = 0;
    // A line that is too long is refused as a whole, because a shortened command could mean
    // something else. For "rcon pw say hi" the result is "say hi" with a blank at its end.
    if (pos >= RCON_COMMAND_SIZE)
        return false;
    I_strlcpy(line, s_joined, RCON_COMMAND_SIZE);
    return true;
}

static void SV_ExecuteRemoteCommand(bool valid, bool givenPassword)
{
    // Checked before the result of the comparison, so a server without a password gives this
    // answer whatever was sent. The caller has started the redirect, so these messages go back to
    // the sender.
    const dvar_t *password = Dvar_FindVar("rcon_password");
    if (!password || !Dvar_GetString(password)[0]) {
        Com_Printf(CON_CHANNEL_SERVER, "The server must set 'rcon_password' for clients to use 'rcon'.\n");
        return;
    }
    if (valid) {
        char line[RCON_COMMAND_SIZE];
        if (SV_JoinRemoteCommand(line)) {
            const int client = Com_LocalClients_GetPrimary();
            Cmd_ExecuteLineNoItem(client, Com_LocalClient_GetControllerIndex(client), line);
        }
        return;
    }
    if (givenPassword)
        Com_Printf(CON_CHANNEL_SERVER, "Invalid password.\n");
    else
        Com_Printf(CON_CHANNEL_SERVER, "You must log in with 'rcon login <password>' before using 'rcon'.\n");
}

void SV_RemoteCommand(netadr_t from)
{
    const int now = Sys_Milliseconds();
    // The limit is shared by all senders, and a wrong password uses it up as well. After a command
    // at 10000, packets up to 10499 are dropped without an answer and one at 10500 is taken.
    if (s_lastRemoteCommandTime && now - s_lastRemoteCommandTime < RCON_THROTTLE_MSEC)
        return;
    // A clock value of exactly 0 is stored as 1, since 0 would switch the throttle off.
    s_lastRemoteCommandTime = now ? now : 1;
    const dvar_t *passwordDvar = Dvar_FindVar("rcon_password");
    const char *password = passwordDvar ? Dvar_GetString(passwordDvar) : "";
    const char *given = Cmd_Argc() > 1 ? Cmd_Argv(1) : "";
    // An empty password is never valid, or a server without one would accept an empty argument.
    const bool valid = password[0] && SV_SecretsEqual(password, given);
    const char *command = Cmd_Argc() > 2 ? Cmd_Argv(2) : "";
    // Printed before the redirect starts, so this line isn't captured for the sender. It shows the
    // command's first word but not the password that was given.
    Com_Printf(CON_CHANNEL_SERVER, valid ? "Rcon from %s:\n%s\n" : "Bad rcon from %s:\n%s\n", NET_AdrToString(from),
               command);
    // The flush callback sends to this address, so it must be set before the redirect begins.
    s_redirectAddress = from;
    Com_BeginRedirect(s_redirectBuffer, sizeof(s_redirectBuffer), SV_FlushRedirect);
    SV_ExecuteRemoteCommand(valid, given[0] != 0);
    Com_EndRedirect();
}

static netProfileInfo_t s_serverOOBProfileInfo;

void SV_ProfileOutOfBandPacket(int size)
{
    // The dvar pointer may still be null when the first packets arrive.
    if (!net_profile || !Dvar_GetInt(net_profile))
        return;
    NetProf_PrepProfiling(&s_serverOOBProfileInfo);
    if (net_iProfilingOn)
        NetProf_AddPacket(&s_serverOOBProfileInfo.send, size, 0);
}
