// Operations of the dedicated server: syslog, automatic shutdown, telemetry records of clients
// and rates, reserved slots, the geographic group, the player-wait test and the heartbeat.
#include "server/sv_query.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "client_mp/party_members.h"
#include "ddl/livestats.h"
#include "client_mp/party_client.h"
#include "client_mp/party_data.h"
#include "live/live_friends.h"
#include "live/live_steam.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_quit.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_identity.h"

enum : int {
    SYSLOG_FACILITY = 128,
    MAX_RESERVED_SLOTS = 18,
    GEO_GROUP_COUNT = 200,
    SV_FRAMES_PER_SECOND = 20,
};

// Syslog

namespace {
// The batch is a run of bytes without a terminator, and used is its length. A socket of -1 means
// there is none to close.
struct SyslogState {
    std::mutex lock;
    int socket = -1;
    sockaddr_in destination = {};
    bool open = false;
    char batch[SYSLOG_BATCH_SIZE];
    int used = 0;
};
SyslogState s_syslog;
} // namespace

// The caller must hold the lock. It isn't taken here because a std::mutex can't be locked twice by
// the same thread.
static void SV_SyslogSendBatch()
{
    if (s_syslog.used > 0)
        sendto(s_syslog.socket, s_syslog.batch, s_syslog.used, MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr *>(&s_syslog.destination), sizeof(s_syslog.destination));
    // The batch is emptied whether or not the send worked, so lost text isn't repeated and a dead
    // destination can't block later messages.
    s_syslog.used = 0;
}

static bool SV_ResolveSyslogDestination(const char *host, int port, sockaddr_in *out)
{
    addrinfo hints = {};
    // Asking for IPv4 only is what allows the result to be read as a sockaddr_in below.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || !result)
        return false;
    *out = *reinterpret_cast<const sockaddr_in *>(result->ai_addr);
    // The lookup was made without a service name, so the port has to be filled in here, in network
    // byte order.
    out->sin_port = htons(static_cast<uint16_t>(port));
    // Freed only after the address has been copied out, as it lies inside this list.
    freeaddrinfo(result);
    return true;
}

static bool SV_SyslogEnabled()
{
    const dvar_t *enabled = Dvar_FindVar("sv_syslog_enabled");
    // A dvar that doesn't exist counts as switched off.
    return enabled && Dvar_GetBool(enabled);
}

void SV_SyslogInit()
{
    if (!SV_SyslogEnabled())
        return;
    std::lock_guard<std::mutex> guard(s_syslog.lock);
    s_syslog.socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    // Without a socket the process stops, while an address that can't be resolved only gives a
    // warning.
    if (s_syslog.socket < 0)
        Sys_Error("Couldn't open syslog socket - error %u", static_cast<unsigned>(errno));
    if (!SV_ResolveSyslogDestination(SV_DvarTextByName("sv_syslog_address"), SV_DvarIntByName("sv_syslog_port"),
                                     &s_syslog.destination))
        Com_PrintWarning(CON_CHANNEL_SERVER, "Syslog address '%s' could not be resolved\n",
                         SV_DvarTextByName("sv_syslog_address"));
    s_syslog.used = 0;
    s_syslog.open = true;
}

void SV_SyslogShutdown()
{
    std::lock_guard<std::mutex> guard(s_syslog.lock);
    // Does nothing to the socket when none was opened, so a shutdown without a start is fine. Text
    // still in the batch is dropped; SV_SyslogFlush has to run earlier to send it.
    if (s_syslog.socket >= 0)
        close(s_syslog.socket);
    s_syslog.socket = -1;
    s_syslog.open = false;
    s_syslog.used = 0;
}

void SV_SyslogSend(const char *text)
{
    std::lock_guard<std::mutex> guard(s_syslog.lock);
    if (!s_syslog.open)
        return;
    int length = static_cast<int>(std::strlen(text));
    // A text longer than the whole batch is cut to its size, which guarantees that it fits once
    // the batch is empty.
    if (length > SYSLOG_BATCH_SIZE)
        length = SYSLOG_BATCH_SIZE;
    // Sends the waiting text first when the new one doesn't fit behind it, so a text isn't split
    // between two datagrams. With 10 bytes free, a text of 30 triggers the send and is then placed
    // at the start.
    if (length > SYSLOG_BATCH_SIZE - s_syslog.used)
        SV_SyslogSendBatch();
    std::memcpy(s_syslog.batch + s_syslog.used, text, length);
    s_syslog.used += length;
    // Past the threshold the batch goes out at once; below it, the text waits for a later message
    // or for SV_SyslogFlush.
    if (s_syslog.used >= SYSLOG_SEND_THRESHOLD)
        SV_SyslogSendBatch();
}

void SV_Syslog(int severity, const char *text)
{
    if (!s_syslog.open || !SV_SyslogEnabled())
        return;
    char datagram[SYSLOG_MAX_TEXT + 1];
    // The number in angle brackets is the facility value plus the severity, so severity 3 gives
    // <131>. The prefix and host name count towards the size limit, and a long text loses its end.
    I_snprintf(datagram, sizeof(datagram), "<%u>%s: %s", static_cast<unsigned>(SYSLOG_FACILITY + severity),
               sv_hostname ? Dvar_GetString(sv_hostname) : "", text);
    SV_SyslogSend(datagram);
}

void SV_SyslogFlush()
{
    std::lock_guard<std::mutex> guard(s_syslog.lock);
    if (s_syslog.open)
        SV_SyslogSendBatch();
}

// Automatic shutdown

namespace {
// The fileName pointer also tells whether SV_AutoShutdown_Init has run. Once requested is set,
// nothing here clears it.
struct AutoShutdown {
    const dvar_t *checkInterval = nullptr;
    const dvar_t *fileName = nullptr;
    const dvar_t *maxSysMilliseconds = nullptr;
    int lastCheck = 0;
    bool requested = false;
};
AutoShutdown s_autoShutdown;
} // namespace

static bool SV_AutoShutdownFileExists()
{
    const char *name = Dvar_GetString(s_autoShutdown.fileName);
    // An empty file name switches the file test off.
    if (!name[0])
        return false;
    FILE *f = std::fopen(name, "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

void SV_AutoShutdown_Init()
{
    s_autoShutdown.checkInterval =
        Dvar_RegisterInt("autoshutdowncheckInterval", 10000, 0, INT_MAX, DVAR_WRITEPROTECTED,
                         "Ms between checking for existence of autoshutdown file");
    s_autoShutdown.fileName =
        Dvar_RegisterString("autoshutdownfilename", "q7shutdown.dat", DVAR_WRITEPROTECTED,
                            "If this file exists, the server will automagically exit if it's not running a map");
    // The default is one hour of milliseconds below the largest int: 2147483647 - 3600000 =
    // 2143883647. The server can so stop before the clock turns negative and breaks the time
    // differences.
    s_autoShutdown.maxSysMilliseconds =
        Dvar_RegisterInt("sv_max_sys_milliseconds", INT_MAX - 3600000, 0, INT_MAX, DVAR_CONFIG,
                         "Max value for sys_milliseconds before server shutdown to prevent it wrapping");
    if (!SV_AutoShutdownFileExists())
        return;
    Com_PrintWarning(CON_CHANNEL_SERVER,
                     "\n***************************************\n%s: %s EXISTS AT STARTUP!!! I am shutting down "
                     "AGAIN!!\n***************************************\n",
                     "SV_AutoShutdown_Init", Dvar_GetString(s_autoShutdown.fileName));
    // The file is only tested and not removed, so every start ends here until someone deletes it.
    Com_Quit_f();
}

void SV_AutoShutdown_Request()
{
    // Only sets the flag. The party is stopped and the process quits in the next
    // SV_AutoShutdown_Frame.
    s_autoShutdown.requested = true;
}

void SV_AutoShutdown_Frame()
{
    if (!s_autoShutdown.fileName)
        return;
    const int now = Sys_Milliseconds();
    // Limits how often the file system is asked: with the default of 10000, a check at 50000 is
    // followed by one at 60000. An interval of 0 checks on every frame.
    if (now - s_autoShutdown.lastCheck >= Dvar_GetInt(s_autoShutdown.checkInterval)) {
        s_autoShutdown.lastCheck = now;
        if (SV_AutoShutdownFileExists()) {
            Com_PrintWarning(CON_CHANNEL_SERVER,
                             "\n***************************************\n%s: %s EXISTS! I am shutting "
                             "down!\n***************************************\n",
                             "SV_AutoShutdown_Frame", Dvar_GetString(s_autoShutdown.fileName));
            s_autoShutdown.requested = true;
        }
    }
    // Tested on every frame, apart from the file interval.
    if (now > Dvar_GetInt(s_autoShutdown.maxSysMilliseconds)) {
        Com_PrintError(CON_CHANNEL_SERVER,
                       "\n**********************************************\nSys_milliseconds has exceeded %ims, "
                       "shutting down!!\n**********************************************\n",
                       Dvar_GetInt(s_autoShutdown.maxSysMilliseconds));
        s_autoShutdown.requested = true;
    }
    if (!s_autoShutdown.requested)
        return;
    // The party is stopped before the quit command runs.
    Party_StopParty(&g_lobbyData, true);
    Com_Quit_f();
}

// Telemetry records

void SV_StatsBreadcrumb(server_client_t *cl)
{
    if (Com_GetClientPlatform() != CLIENT_PLATFORM_PC)
        return;
    const int rankXp = LiveStats_GetRankXP(cl->statsBuffer);
    const int prestige = LiveStats_GetPrestige(cl->statsBuffer);
    Com_DPrintf(CON_CHANNEL_SERVER, "%s: client %s(%" PRIu64 ") rankxp %i plevel %i\n", "SV_StatsBreadcrumb",
                cl->name, cl->xuid, rankXp, prestige);
    Blackbox_Print(0, "statscrumb", "xuid %llu rankxp %i plevel %i", static_cast<unsigned long long>(cl->xuid),
                   rankXp, prestige);
}

void SV_LogClientPings()
{
    static int s_lastRecord;
    static DvarLookup s_interval{"sv_serverLogClientPings"};
    const int interval = SV_DvarIntCached(&s_interval);
    if (!interval)
        return;
    // The second test covers a server time that has gone back. With the last record at 90000 and
    // the time now 500, the difference is negative and would hold records back until the old time
    // was passed; instead one is written at once.
    if (svs.time - s_lastRecord < interval && svs.time >= s_lastRecord)
        return;
    s_lastRecord = svs.time;
    const int maxClients = SV_MaxClients();
    // Bounded by the slots that exist as well as by the configured maximum, so the loop can't run
    // past the client array.
    for (int i = 0; i < maxClients && i < svs.clientCount; ++i) {
        const server_client_t *cl = &svs.clients[i];
        if (cl->header.state != CS_ACTIVE || cl->netchan.remoteAddress.type != NA_IP)
            continue;
        Blackbox_Print(0, "mpclientpings", "time %d clientNum %d ping %d pingmin %d pingmax %d", svs.time, i, cl->ping,
                       cl->pingMin, cl->pingMax);
    }
}

namespace {
// Holds sums only. The byte and time sums are divided by passes and the client sums by
// clientSamples, which grows by one per active network client in each pass.
struct RateStats {
    int64_t bytes;
    int64_t serverMsec;
    int passes;
    int64_t clientPings;
    int64_t clientUnacked;
    int64_t clientTimeDiff;
    int clientSamples;
};
RateStats s_rateStats;
} // namespace

void SV_AccumulateRateStats(int otherBytes)
{
    s_rateStats.bytes += sv.bytesSentThisFrame + otherBytes;
    // The frame duration is in raw timer ticks and is turned into milliseconds here. The fraction
    // is cut in each pass, so 1.9 ms adds 1.
    s_rateStats.serverMsec += static_cast<int64_t>(svs.frameDuration * Sys_GetMsecPerRawTimerTick());
    ++s_rateStats.passes;
    const int maxClients = SV_MaxClients();
    for (int i = 0; i < maxClients && i < svs.clientCount; ++i) {
        const server_client_t *cl = &svs.clients[i];
        if (cl->header.state != CS_ACTIVE || cl->netchan.remoteAddress.type != NA_IP)
            continue;
        s_rateStats.clientPings += cl->ping;
        // The distance between the next outgoing packet and the one the client's delta is based
        // on: 120 and 117 add 3.
        s_rateStats.clientUnacked += cl->netchan.outgoingSequence - cl->deltaMessage;
        s_rateStats.clientTimeDiff += svs.time - cl->lastUsercmd.serverTime;
        ++s_rateStats.clientSamples;
    }
}

void SV_ResetRateStats()
{
    // SV_PrintRateStats doesn't clear the sums, so a new period begins only with this call.
    s_rateStats = RateStats{};
}

void SV_PrintRateStats(bool boosting)
{
    const RateStats &stats = s_rateStats;
    // Avoids a division by zero when nothing was accumulated; the sums are then 0 too.
    const int passes = stats.passes ? stats.passes : 1;
    const int samples = stats.clientSamples;
    // The byte rate is multiplied before it is divided, to lose less to rounding: 200000 bytes in
    // 40 passes give 200000 * 20 / 40 = 100000 per second.
    Blackbox_Print(0, "mpserverratestats",
                   "time %d boosting %d unackdeltas %d bytespersecond %d serverms %d clientpings %d clientack %d "
                   "clienttimediff %d",
                   svs.time, boosting ? 1 : 0, SV_DvarIntByName("sv_rateBoostingAllowUnackDeltas"),
                   static_cast<int>(stats.bytes * SV_FRAMES_PER_SECOND / passes),
                   static_cast<int>(stats.serverMsec / passes),
                   samples ? static_cast<int>(stats.clientPings / samples) : 0,
                   samples ? static_cast<int>(stats.clientUnacked / samples) : 0,
                   samples ? static_cast<int>(stats.clientTimeDiff / samples) : 0);
}

// Reserved slots: no operation of the server fills the table.

namespace {
struct ReservedSlot {
    char password[RESERVED_SLOT_PASSWORD_SIZE];
    uint8_t inUse;
};
ReservedSlot s_reservedSlots[MAX_RESERVED_SLOTS];
// The number of table entries in use from the start. It bounds both functions below, so with 0
// each claim returns -1.
int s_numslotpasses;
} // namespace

int SV_ClaimReservedSlot(const char *password)
{
    for (int i = 0; i < s_numslotpasses; ++i) {
        ReservedSlot &slot = s_reservedSlots[i];
        // Skipping slots in use lets several entries share one password: the first claim takes the
        // first of them, the next claim the second.
        if (!slot.inUse && !std::strcmp(slot.password, password)) {
            slot.inUse = 1;
            return i;
        }
    }
    return -1;
}

void SV_ReleaseReservedSlot(int slot)
{
    ASSERT(slot >= 0 && slot < s_numslotpasses);
    // Tested again after the assertion, so that a bad number, such as the -1 of a failed claim,
    // can't index the table.
    if (slot < 0 || slot >= s_numslotpasses)
        return;
    ASSERT(s_reservedSlots[slot].inUse);
    s_reservedSlots[slot].inUse = 0;
}

// Geographic group

static int s_geoLocationGroup = -1;

// The group of the first line whose first token is the location, or -1.
static int SV_FindGeoGroup(const char *geoText, const char *location)
{
    const char *p = geoText;
    for (int line = 0; p && *p; ++line) {
        const char *token = Com_ParseOnLine(&p);
        if (token[0] && !I_stricmp(token, location))
            return GEO_GROUP_FIRST + GEO_GROUP_STEP * line;
        // Only the first token of a line is compared. Lines without a match, blank ones included,
        // still raise the line number, so the third line stands for GEO_GROUP_FIRST + 2 *
        // GEO_GROUP_STEP, and adding or removing a line shifts the groups below it.
        Com_SkipRestOfLine(&p);
    }
    return -1;
}

void SV_SetGeoLocationGroup(const char *geoText)
{
    ASSERT(geoText);
    if (!geoText)
        return;
    const dvar_t *location = Dvar_FindVar("sv_geolocation");
    if (!location)
        return;
    // An empty location becomes "LAX" in the dvar itself, so the search below and later readers
    // see the same value.
    if (Dvar_GetString(location)[0])
        Com_Printf(CON_CHANNEL_SERVER, "Setting location to %s\n", Dvar_GetString(location));
    else
        Dvar_SetString(location, "LAX");
    Com_BeginParseSession("geogroups");
    const int group = SV_FindGeoGroup(geoText, Dvar_GetString(location));
    // Ended before the result is examined, so the path for an unknown location closes the session
    // too.
    Com_EndParseSession();
    if (group < 0) {
        // An unknown location leaves the server without a group; the match goes on.
        Com_PrintError(CON_CHANNEL_SERVER, "Failed to find match for geo %s\n", Dvar_GetString(location));
        return;
    }
    // Stored only after a match, so a failed call keeps the group of an earlier one.
    s_geoLocationGroup = group;
    Com_DPrintf(CON_CHANNEL_SERVER, "GEOGROUPS: Set groupid to %i from geo %s\n", group, Dvar_GetString(location));
    SVGetGroupCounts_Start(group, GEO_GROUP_COUNT);
}

int SV_GetGeoLocationGroup()
{
    return s_geoLocationGroup;
}

// Players and heartbeat

bool SV_IsWaitingForPlayers()
{
    const int maxClients = SV_MaxClients();
    // Without client slots nobody can be playing, which counts as waiting.
    if (!svs.clients || maxClients <= 0)
        return true;
    int active = 0;
    int expected = 0;
    for (int i = 0; i < maxClients && i < svs.clientCount; ++i) {
        const server_client_t *cl = &svs.clients[i];
        // A client that is active now counts only as active, even if its restored state was active
        // as well.
        if (cl->header.state == CS_ACTIVE)
            ++active;
        else if (cl->restoredState == CS_ACTIVE)
            ++expected;
    }
    // Waiting lasts until the active players outnumber those still to return: 2 active and 2
    // expected is waiting, 3 and 2 is not. With nobody on either side the answer is also true.
    return expected >= active;
}

void SV_ForceHeartbeat()
{
    // The smallest int lies before every other server time, so the next heartbeat counts as
    // overdue.
    svs.nextHeartbeatTime = INT_MIN;
}

void SV_LogMessage_f()
{
    // A message with blanks must be quoted to arrive as one argument.
    if (SV_CmdArgCount() != 3) {
        Com_Printf(CON_CHANNEL_SERVER, "Usage: logmessage severity message\n");
        return;
    }
    // A severity that isn't a number is read as 0.
    SV_Syslog(std::atoi(SV_Cmd_Argv(1)), SV_Cmd_Argv(2));
}
