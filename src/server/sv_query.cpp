// The PC query protocol on its own UDP socket and the performance counters it reports.
#include "server/sv_query.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "client_mp/party_members.h"
#include "ddl/livestats.h"
#include "game/g_main.h"
#include "client_mp/party_data.h"
#include "qcommon/com_buildinfo.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/msg.h"
#include "qcommon/net_fields.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_net.h"
#include "server/sv_client.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_reliable.h"
#include "server/sv_reply_limit.h"
#include "universal/assertive.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_identity.h"
#include "win32/win_net.h"
#include "win32/win_threads.h"

// Answers binary requests on a non-blocking UDP socket and keeps the sample counters that one of
// the requests reports. SV_Query_Init opens the socket, checks the challenge, fills the handler
// table and only then sets s_queryReady, without which SV_Query_Pump does nothing. The pump passes
// each datagram to SV_Query_HandlePacket, which picks a handler by the type byte, and the handlers
// answer through SV_Query_SendTo. Counter samples collect in row 0 of s_perfCounters; SV_PerfReset
// moves them to row 1, the row sent in replies.
enum : int {
    QUERY_RECEIVE_SIZE = 0x10000,
    // Requests read in one pump: those waiting beyond wait for the next frame.
    QUERY_PUMP_MAX = 256,
    QUERY_SEND_SIZE = 0x10000,
    QUERY_FULLINFO_SIZE = 20480,
    QUERY_MEMBERS_SIZE = 144,
    QUERY_NAME_CHARS = 31,
    TEAM_SPECTATOR_NUMBER = 9,
};

using QueryHandler = void (*)(const sockaddr_in &from, msg_t *msg);

// -1 while no socket is open; SV_Query_Shutdown relies on this to know whether there is anything
// to close.
static int s_querySocket = -1;
static bool s_queryReady;
// The terminating zero counts as part of the challenge: SV_QueryCheckHeader compares all 8 bytes,
// so a request must carry the 7 characters and a zero.
static char s_queryChallenge[QUERY_CHALLENGE_LENGTH + 1];
// Indexed by the type byte of a request, so the order in which SV_Query_Init fills it is part of
// the protocol.
static QueryHandler s_queryPacketHandlers[MAX_QUERY_CMDS];
static const dvar_t *query_challenge;
static ReplyLimiter s_queryReplyLimiter;

static perfCounter_t s_perfCounters[2][PERF_MAX_COUNTERS]; // current, previous
static int s_lastPerfReset;

static const char *SV_SockaddrToString(const sockaddr_in &addr)
{
    static thread_local char text[32];
    char ip[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &addr.sin_addr, ip, sizeof(ip));
    I_snprintf(text, sizeof(text), "%s:%u", ip, static_cast<unsigned>(ntohs(addr.sin_port)));
    return text;
}

static bool SV_ShowPackets()
{
    return showpackets && Dvar_GetInt(showpackets) != 0;
}

// Performance counters

void SV_PerfCounterAdd(int type, int value)
{
    ASSERT(type >= 0 && type < PERF_MAX_COUNTERS);
    // Repeats the assertion as a plain test, so that a type out of range is dropped and never used
    // as an index, even where ASSERT lets it pass.
    if (type < 0 || type >= PERF_MAX_COUNTERS)
        return;
    perfCounter_t &counter = s_perfCounters[0][type];
    if (counter.total == -1)
        return;
    ++counter.count;
    counter.total += value;
    // The comparison is unsigned because an empty counter holds 0xFFFFFFFF, which the first
    // ordinary sample must undercut; read as signed it would be -1 and stay the minimum.
    if (static_cast<uint32_t>(value) < counter.minimum)
        counter.minimum = static_cast<uint32_t>(value);
    if (value > counter.maximum)
        counter.maximum = value;
    // count was raised above, so the first sample divides by 1 and not by 0. The division drops
    // the fraction: samples 10, 20 and 25 give 55 / 3 = 18.
    counter.average = counter.total / counter.count;
}

// Closes the period. The copy has to come before the clearing, or the finished period would be
// lost; what row 1 held before is overwritten.
void SV_PerfReset()
{
    std::memcpy(s_perfCounters[1], s_perfCounters[0], sizeof(s_perfCounters[0]));
    for (perfCounter_t &counter : s_perfCounters[0])
        counter = {0xFFFFFFFFu, 0, 0, 0, 0};
}

void SV_Perf_Frame()
{
    const int now = Sys_Milliseconds();
    static DvarLookup s_interval{"perf_interval"};
    const int interval = SV_DvarIntCached(&s_interval);
    // The period ends only once more than the interval has passed: with an interval of 30000 and a
    // last reset at 5000, the call at 35000 still returns and the one at 35001 resets.
    if (now - s_lastPerfReset <= interval)
        return;
    Com_DPrintf(CON_CHANNEL_SERVER, "%s: Resetting perf counters..\n", "SV_Perf_Frame");
    SV_PerfReset();
    s_lastPerfReset = now;
}

// Returns a pointer to the PERF_MAX_COUNTERS live entries of a row, not a copy: the current row
// changes with each sample and the previous one at the next reset.
const perfCounter_t *SV_PerfCounters(bool previousPeriod)
{
    return s_perfCounters[previousPeriod ? 1 : 0];
}

// Replies

void SV_Query_SendTo(const void *payload, int length, int replyType, const sockaddr_in &to)
{
    // Keeps reply codes clear of the request types 0 to 5, so a reply cannot be taken for a
    // request.
    ASSERT(replyType > MAX_QUERY_CMDS && replyType < MAX_QUERY_ACKS);
    ASSERT(length > 0);
    ASSERT(s_queryReady);
    // One static buffer serves all replies, so two threads must not send at the same time. Callers
    // keep their payload in memory of their own, since the header is written here first.
    static uint8_t s_sendBuffer[QUERY_SEND_SIZE];
    msg_t msg;
    MSG_Init(&msg, s_sendBuffer, sizeof(s_sendBuffer));
    // The same four 0xFF bytes that open a request. With the reply code they put 5 bytes before
    // the payload, so an echo reply is 5 + 4 = 9 bytes long.
    MSG_WriteLong(&msg, -1);
    MSG_WriteByte(&msg, replyType);
    MSG_WriteData(&msg, payload, length);
    ASSERT(!msg.overflowed);
    if (SV_ShowPackets())
        Com_Printf(CON_CHANNEL_NETWORK, "%s: cmd %i to %s\n", "SV_Query_SendTo", replyType, SV_SockaddrToString(to));
    // The result is not looked at: a reply that cannot be sent is lost, and nothing is sent again.
    sendto(s_querySocket, msg.data, msg.cursize, MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&to), sizeof(to));
}

static void SV_SendInfoString(const sockaddr_in &to, int replyType, const char *info)
{
    // The terminating zero is sent too, so the receiver gets a complete C string, and even an
    // empty one meets the length > 0 rule of SV_Query_SendTo.
    SV_Query_SendTo(info, static_cast<int>(std::strlen(info)) + 1, replyType, to);
}

// The keys both information replies begin with.
static void SV_SetQueryInfoHead(char *info, bool big)
{
    // The conditional yields one function pointer, so both setters must keep the same signature.
    // The flag has to fit the caller's buffer: SV_QueryInfo passes false with MAX_INFO_STRING
    // bytes, SV_QueryFullInfo true with QUERY_FULLINFO_SIZE.
    auto set = big ? Info_SetValueForKey_Big : SV_SetInfoValueForKeyCut;
    set(info, "party_maxplayers", va("%i", SV_DvarIntByName("party_maxplayers")));
    set(info, "g_gametype", Dvar_GetString(Dvar_FindVar("g_gametype")));
    set(info, "mapname", SV_DvarTextByName("mapname"));
    set(info, "protocol", va("%i", PROTOCOL_VERSION));
    set(info, "clientCount", va("%i", Party_CountMembersEvenIfInactive(PARTY_GAME)));
}

static void SV_SetQueryLspKeys(char *info, bool big)
{
    if (!Com_IsXenonClientPlatform())
        return;
    auto set = big ? Info_SetValueForKey_Big : SV_SetInfoValueForKeyCut;
    set(info, "lspport", SV_DvarTextByName("serverLSPPort"));
    set(info, "lspid", SV_DvarTextByName("serverLSPID"));
}

static void SV_QueryInfo(const sockaddr_in &from, msg_t *)
{
    ASSERT(Sys_IsMainThread());
    char info[MAX_INFO_STRING] = "";
    SV_SetQueryInfoHead(info, false);
    SV_SetInfoValueForKeyCut(info, "serverid", Sys_GetIdentityParam(IDENTITY_PARAM_SERVERID));
    SV_SetInfoValueForKeyCut(info, "clientchangelist", SV_DvarTextByName("party_clientChangelist"));
    SV_SetQueryLspKeys(info, false);
    SV_SendInfoString(from, QUERY_REPLY_INFO, info);
}

static void SV_QueryFullInfo(const sockaddr_in &from, msg_t *)
{
    static char info[QUERY_FULLINFO_SIZE];
    // The buffer is static and still holds the previous reply; without this the new keys would be
    // set on top of the old text.
    info[0] = 0;
    SV_SetQueryInfoHead(info, true);
    Info_SetValueForKey_Big(info, "playlist", SV_DvarTextByName("sv_playlist"));
    Info_SetValueForKey_Big(info, "playlist_version", va("%i", Playlist_GetVersion()));
    Info_SetValueForKey_Big(info, "clientplatform", va("%i", Com_GetClientPlatform()));
    Info_SetValueForKey_Big(info, "serverid", Sys_GetIdentityParam(IDENTITY_PARAM_SERVERID));
    Info_SetValueForKey_Big(info, "changelist", va("%i", Com_GetChangelist()));
    Info_SetValueForKey_Big(info, "clientchangelist", SV_DvarTextByName("party_clientChangelist"));
    Info_SetValueForKey_Big(info, "uptime", va("%i", Sys_Milliseconds()));
    Info_SetValueForKey_Big(info, "ffotd", va("%i", LiveStorage_GetFFOTDVersion()));
    SV_SetQueryLspKeys(info, true);
    SV_SendInfoString(from, QUERY_REPLY_FULLINFO, info);
}

// One player line; without a running game only the rank, ping and name are known.
static int SV_FormatQueryPlayer(int clientNum, const server_client_t *cl, char *line, int size)
{
    char name[QUERY_NAME_CHARS + 1];
    SV_GetClientDisplayName(cl, name, sizeof(name));
    // Both branches must print the same eight columns: team, rank, score, kills, assists, a
    // constant 0, ping and quoted name. Outside a running game a player of rank 12 with ping 50
    // reads 9 12 0 0 0 0 50 and the name.
    if (sv.state == SS_GAME) {
        return I_snprintf(line, size, "%i %i %i %i %i %i %i \"%s\"\n", G_GetClientTeam(clientNum),
                          G_GetClientRank(clientNum), G_GetClientScore(clientNum), G_GetClientKills(clientNum),
                          G_GetClientAssists(clientNum), 0, cl->ping, name);
    }
    const int rank = std::atoi(Info_ValueForKey(cl->userinfo, "rank"));
    return I_snprintf(line, size, "%i %i %i %i %i %i %i \"%s\"\n", TEAM_SPECTATOR_NUMBER, rank, 0, 0, 0, 0, cl->ping,
                      name);
}

// Collects the lines in tempServerMsgBuf, the buffer shared with the server command code, so its
// contents hold only until another user writes there. With no server running or no client
// connected, nothing is sent at all.
static void SV_QueryPlayers(const sockaddr_in &from, msg_t *)
{
    if (!sv_running || !Dvar_GetBool(sv_running))
        return;
    const int maxClients = SV_MaxClients();
    int used = 0;
    for (int i = 0; i < maxClients; ++i) {
        const server_client_t *cl = &svs.clients[i];
        if (cl->header.state < CS_CONNECTED)
            continue;
        char line[MAX_INFO_STRING];
        const int length = SV_FormatQueryPlayer(i, cl, line, sizeof(line));
        // The first line that does not fit ends the list, so the reply holds whole lines only and
        // later clients are left out even if their lines are shorter.
        if (used + length >= static_cast<int>(sizeof(tempServerMsgBuf)))
            break;
        // Copies the line without its zero; the reply is therefore newline-separated text whose
        // end is given by the datagram length alone.
        std::memcpy(tempServerMsgBuf + used, line, length);
        used += length;
    }
    if (used > 0)
        SV_Query_SendTo(tempServerMsgBuf, used, QUERY_REPLY_FULLINFO, from);
}

// Sends back the four bytes that follow the header, which lets a requester match a reply to its
// request.
static void SV_QueryEcho(const sockaddr_in &from, msg_t *msg)
{
    const int32_t value = MSG_ReadLong(msg);
    SV_Query_SendTo(&value, sizeof(value), QUERY_REPLY_ECHO, from);
}

// The order of these fields is the wire format. Five longs make up PERF_COUNTER_RECORD_SIZE, from
// which SV_QueryPerf sizes its payload, so a new field must raise that constant too.
static void SV_WritePerfRecord(msg_t *out, const perfCounter_t &counter)
{
    MSG_WriteLong(out, static_cast<int>(counter.minimum));
    MSG_WriteLong(out, counter.maximum);
    MSG_WriteLong(out, counter.average);
    MSG_WriteLong(out, counter.count);
    MSG_WriteLong(out, counter.total);
}

static void SV_QueryPerf(const sockaddr_in &from, msg_t *msg)
{
    // Bit i asks for counter i. A mask of 5 selects counters 0 and 2 and gives a 40-byte payload
    // in rising order, without indices, so the requester needs its own mask to tell them apart. A
    // mask with none of the low eight bits set gets no reply.
    const uint32_t mask = static_cast<uint32_t>(MSG_ReadLong(msg));
    uint8_t payload[PERF_MAX_COUNTERS * PERF_COUNTER_RECORD_SIZE];
    msg_t out;
    MSG_Init(&out, payload, sizeof(payload));
    for (int i = 0; i < PERF_MAX_COUNTERS; ++i) {
        // Row 1 is the last finished period, whose numbers stay the same between two resets, while
        // row 0 is still filling.
        if (mask & (1u << i))
            SV_WritePerfRecord(&out, s_perfCounters[1][i]);
    }
    if (out.cursize > 0)
        SV_Query_SendTo(payload, out.cursize, QUERY_REPLY_PERF, from);
}

static void SV_QueryMembers(const sockaddr_in &from, msg_t *)
{
    // Room for 144 / 8 = 18 ids; unused member places are skipped and leave no gap.
    uint8_t payload[QUERY_MEMBERS_SIZE];
    msg_t out;
    MSG_Init(&out, payload, sizeof(payload));
    const int members = SV_DvarIntByName("party_maxplayers");
    for (int i = 0; i < members && i < MAX_CLIENTS; ++i) {
        const PartyMemberChallenge *member = Party_GetMemberChallenge(i);
        if (member && member->status > 0)
            MSG_WriteInt64(&out, static_cast<int64_t>(member->xuid));
    }
    ASSERT(!out.overflowed);
    if (out.cursize > 0)
        SV_Query_SendTo(payload, out.cursize, QUERY_REPLY_MEMBERS, from);
}

// Intake

static bool SV_QueryCheckHeader(const uint8_t *data, int length)
{
    // Must come first, since the tests below read up to byte 12. The 13 header bytes are four of
    // 0xFF, one type byte and the 8 challenge bytes with their zero.
    if (length <= QUERY_HEADER_SIZE - 1) {
        Com_DPrintf(CON_CHANNEL_NETWORK, "Disregarding runt packet\n");
        return false;
    }
    if (length > QUERY_MAX_REQUEST) {
        Com_DPrintf(CON_CHANNEL_NETWORK, "Disregarding jumbo packet.\n");
        return false;
    }
    uint32_t header;
    // Copied out because the receive buffer promises no alignment for a 32-bit read. All four
    // bytes are equal, so byte order does not matter.
    std::memcpy(&header, data, sizeof(header));
    if (header != 0xFFFFFFFFu) {
        Com_DPrintf(CON_CHANNEL_NETWORK, "Disregarding packet, header is %X, should be %X\n", header, 0xFFFFFFFFu);
        return false;
    }
    const int type = data[4];
    if (type >= MAX_QUERY_CMDS) {
        Com_DPrintf(CON_CHANNEL_NETWORK, "Disregarding packet, invalid cmd %i\n", type);
        return false;
    }
    if (std::memcmp(data + 5, s_queryChallenge, sizeof(s_queryChallenge)) != 0) {
        // One byte longer than the challenge, so the text printed ends in a zero even if the
        // sender's 8 bytes contain none.
        char given[sizeof(s_queryChallenge) + 1] = {};
        std::memcpy(given, data + 5, sizeof(s_queryChallenge));
        Com_DPrintf(CON_CHANNEL_NETWORK, "Disregarding packet, packet challenge %s, doesn't match\n", given);
        return false;
    }
    return true;
}

void SV_Query_HandlePacket(const sockaddr_in &from, const uint8_t *data, int length)
{
    if (!SV_QueryCheckHeader(data, length))
        return;
    // Comes after the header check, so packets with a wrong header or challenge never reach the
    // limiter.
    if (!SV_ReplyLimitAllows(&s_queryReplyLimiter, from.sin_addr.s_addr, Sys_Milliseconds()))
        return;
    const int type = data[4];
    if (SV_ShowPackets())
        Com_Printf(CON_CHANNEL_NETWORK, "%s: cmd %i from %s\n", "SV_Query_Pump", type, SV_SockaddrToString(from));
    msg_t msg;
    MSG_InitReadOnly(&msg, const_cast<uint8_t *>(data), length);
    MSG_BeginReading(&msg);
    // Places the reader behind the header, so the first read of a handler returns the request's
    // own argument. It has to follow MSG_BeginReading, which starts the reading position over.
    msg.readcount = QUERY_HEADER_SIZE;
    s_queryPacketHandlers[type](from, &msg);
}

void SV_Query_Pump()
{
    if (!s_queryReady)
        return;
    static uint8_t s_receiveBuffer[QUERY_RECEIVE_SIZE];
    for (int i = 0; i < QUERY_PUMP_MAX; ++i) {
        sockaddr_in from = {};
        // Set again for each datagram, because recvfrom overwrites it with the length of the
        // address it stored.
        socklen_t fromLength = sizeof(from);
        const ssize_t length = recvfrom(s_querySocket, s_receiveBuffer, sizeof(s_receiveBuffer), 0,
                                        reinterpret_cast<sockaddr *>(&from), &fromLength);
        // An empty queue ends the loop. Other errors and empty datagrams are passed over but still
        // use up one of the QUERY_PUMP_MAX turns, so a lasting error cannot hold the loop forever.
        if (length < 0 && errno == EWOULDBLOCK)
            break;
        if (length >= 1)
            SV_Query_HandlePacket(from, s_receiveBuffer, static_cast<int>(length));
    }
    NET_MainFrameSocketRead();
}

bool SV_Query_IsReady()
{
    return s_queryReady;
}

// Takes dotted IPv4 text only; "localhost" is translated by hand because inet_pton resolves no
// names. Any other host name returns false.
static bool SV_QueryAddress(const char *text, int port, sockaddr_in *addr)
{
    std::memset(addr, 0, sizeof(*addr));
    addr->sin_family = AF_INET;
    addr->sin_port = htons(static_cast<uint16_t>(port));
    if (!I_stricmp(text, "localhost"))
        text = "127.0.0.1";
    return inet_pton(AF_INET, text, &addr->sin_addr) == 1;
}

static bool SV_OpenQuerySocket(const char *address, int port)
{
    s_querySocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s_querySocket < 0)
        Sys_Error("Couldn't open query socket - error %u", static_cast<unsigned>(errno));
    // The pump reads until recvfrom reports EWOULDBLOCK; on a blocking socket it would stop the
    // calling thread until the next datagram came.
    const int flags = fcntl(s_querySocket, F_GETFL, 0);
    if (flags < 0 || fcntl(s_querySocket, F_SETFL, flags | O_NONBLOCK) < 0)
        Sys_Error("Couldn't set query socket to non blocking\n");
    sockaddr_in bindAddress;
    const bool parsed = SV_QueryAddress(address, port, &bindAddress);
    if (!parsed || bind(s_querySocket, reinterpret_cast<const sockaddr *>(&bindAddress), sizeof(bindAddress)) < 0) {
        // Saved before the print and the close, which may change errno. An address that did not
        // parse never reached bind, so EINVAL stands in for it.
        const int error = parsed ? errno : EINVAL;
        Com_Printf(CON_CHANNEL_NETWORK, "%s: Call to bind failed with %i, getlasterror() returns %i\n",
                   "SV_Query_Init", -1, error);
        close(s_querySocket);
        s_querySocket = -1;
        return false;
    }
    return true;
}

void SV_Query_Init()
{
    const char *address = SV_DvarTextByName("query_address");
    const int port = SV_DvarIntByName("query_port");
    if (!port || !address[0]) {
        Com_Printf(CON_CHANNEL_NETWORK, "%s: Not initing, queryaddr is '%s', queryport is %u\n", "SV_Query_Init",
                   address, static_cast<unsigned>(port));
        return;
    }
    if (!SV_OpenQuerySocket(address, port))
        return;
    query_challenge = Dvar_RegisterString("query_challenge", "QWMRTXP", DVAR_WRITEPROTECTED,
                                          "Challenge to expect from query packets");
    const char *challenge = Dvar_GetString(query_challenge);
    // A setting of the wrong size leaves the query service off; the server itself goes on. The
    // challenge is the operator's secret, so its value is not printed.
    if (std::strlen(challenge) != QUERY_CHALLENGE_LENGTH) {
        Com_PrintError(CON_CHANNEL_NETWORK, "query_challenge is incorrect size, must be %i chars\n",
                       QUERY_CHALLENGE_LENGTH);
        // The socket is already open and bound here, so a plain return would leave it open with
        // nobody reading it.
        SV_Query_Shutdown();
        return;
    }
    std::memset(s_queryChallenge, 0, sizeof(s_queryChallenge));
    std::memcpy(s_queryChallenge, challenge, QUERY_CHALLENGE_LENGTH);
    // The position is the request type: 0 info, 1 full info, 2 players, 3 echo, 4 counters, 5
    // members. A new request goes at the end, together with a higher MAX_QUERY_CMDS.
    const QueryHandler handlers[MAX_QUERY_CMDS] = {SV_QueryInfo, SV_QueryFullInfo, SV_QueryPlayers,
                                                   SV_QueryEcho, SV_QueryPerf,     SV_QueryMembers};
    for (int i = 0; i < MAX_QUERY_CMDS; ++i) {
        s_queryPacketHandlers[i] = handlers[i];
        ASSERT(s_queryPacketHandlers[i] && "(s_queryPacketHandlers[i] != __noop)");
    }
    s_queryReady = true;
    SV_ReplyLimitReset(&s_queryReplyLimiter);
    NET_WatchMainFrameSocket(s_querySocket);
    // Starts a fresh period: samples taken before this point move to the previous row, and the
    // time set below makes the first interval count from here.
    SV_PerfReset();
    s_lastPerfReset = Sys_Milliseconds();
}

void SV_Query_Shutdown()
{
    // Withdrawn before the close, since the system may give the same descriptor number to the next
    // file or socket opened. The function also works when nothing was opened.
    NET_WatchMainFrameSocket(-1);
    if (s_querySocket >= 0)
        close(s_querySocket);
    s_querySocket = -1;
    s_queryReady = false;
}
