// The server's records and dvars, the config strings with their chunked sending, the client
// arrays, the map spawn and the server shutdown.
#include "server/sv_init.h"

#include "aim_assist/aim_assist.h"
#include "client/cl_connect_host.h"
#include "client/cl_connection.h"
#include "client/client.h"
#include "server/sv_snapshot_archive.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_state.h"
#include "cgame/cg_quickprint.h"
#include "clientscript/scr_stringlist.h"
#include "ik/ik_system.h"
#include "client_mp/party_members.h"
#include "database/db_registry.h"
#include "database/db_zones.h"
#include "demo/demo.h"
#include "game/g_bot.h"
#include "game/g_client.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_gamerprofile.h"
#include "game/g_main.h"
#include "game/g_misc.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_scoreinfo.h"
#include "game/g_local.h"
#include "game/g_dvars.h"
#include "qcommon/dvar.h"
#include "gfx_d3d/r_init.h"
#include "live/live_steam.h"
#include "live/live_session.h"
#include "qcommon/cm_load.h"
#include "qcommon/cm_world.h"
#include "qcommon/cmd.h"
#include "qcommon/com_bsp.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/com_profilemapload.h"
#include "qcommon/com_print.h"
#include "qcommon/com_quit.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/common.h"
#include "qcommon/dvar_cmds.h"
#include "qcommon/dvar_table.h"
#include "qcommon/files.h"
#include "qcommon/huffman.h"
#include "qcommon/msg_netfields.h"
#include "qcommon/net_oob.h"
#include "qcommon/net_oob_reliable.h"
#include "server/server.h"
#include "server/sv_ccmds.h"
#include "server/sv_game.h"
#include "server/sv_main.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_connlog.h"
#include "server/sv_query.h"
#include "server/sv_reliable.h"
#include "server/sv_client_msg.h"
#include "server/sv_send.h"
#include "server/sv_fx_visblocker.h"
#include "server/sv_migration.h"
#include "server/sv_snapshot.h"
#include "win32/win_identity.h"
#include "server/sv_world.h"
#include "server/sv_variant.h"
#include "universal/assertive.h"
#include "universal/com_constantconfigstrings.h"
#include "universal/com_memory.h"
#include "universal/hunk_user.h"
#include "universal/info_string.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"
#include "universal/com_zero_pages.h"

// sv holds the state of one map and is wiped by SV_ClearServer at each spawn and at shutdown. svs
// holds what outlives a map change, such as the client slots and their hunk, and is wiped here
// only at the end of SV_Shutdown.
server_t sv;
serverStatic_t svs;
// Kept outside sv and svs, so neither wipe resets it and the id goes on advancing from map to map.
int sv_serverId;

const dvar_t *sv_protocol;
const dvar_t *sv_gametype;
const dvar_t *sv_mapname;
const dvar_t *sv_mapcrc;
const dvar_t *sv_hostname;
const dvar_t *sv_privateClientsForClients;
const dvar_t *sv_maxPing;
const dvar_t *sv_timeout;
const dvar_t *sv_connectTimeout;
const dvar_t *sv_zombietime;
const dvar_t *sv_pure;
const dvar_t *sv_noname;
const dvar_t *sv_floodprotect;
const dvar_t *sv_showCommands;
const dvar_t *sv_debugMessageKey;
const dvar_t *sv_debugPacketContents;
const dvar_t *sv_onlineHostSnapshotRateThrottled;
const dvar_t *sv_rateBoostingEnabled;
const dvar_t *sv_network_fps;
const dvar_t *sv_externalEventLoop;
const dvar_t *sv_assistWorkers;
const dvar_t *sv_endGameIfISuck;
const dvar_t *sv_nextmap;
const dvar_t *sv_loadMyChanges;
const dvar_t *perf_pingThrottle;

static const dvar_t *sv_maxclients;
static const dvar_t *sv_xqds;
static const dvar_t *sv_xqdNames;
static const dvar_t *sv_referencedXqds;
static const dvar_t *sv_referencedXqdNames;
static const dvar_t *sv_FFCheckSums;
static const dvar_t *sv_FFNames;
static const dvar_t *sv_referencedFFCheckSums;
static const dvar_t *sv_referencedFFNames;
// Shared target for the table rows whose handle this code does not keep. Each such row overwrites
// it, so after registration it points at the last one, migration_soak. Read those dvars by name,
// through SV_DvarTextByName or SV_DvarIntByName, and not through this pointer.
static const dvar_t *sv_unusedDvar;

// Stays at the last value found when the usage file, or the map's entry in it, is missing.
static int s_expectedHunkUsage;
// The game type of the last spawn, kept while a persistent save carries the match on.
static char s_spawnGametype[64];

enum : int {
    // A step of 16 leaves the low four bits of the server id zero; SV_AdvanceServerId masks with
    // 0xF0 to match.
    CS_SERVERID_STEP = 16,
    // Bounds the text and the index digits together. The code character and the two spaces come on
    // top, so the longest command is 1023 characters, or 1024 bytes with its terminator.
    CONFIGSTRING_COMMAND_LIMIT = 1020,
    LOADING_NEW_MAP_DELAY_MSEC = 250,
    CLIENT_ARRAY_ALIGN = 128,
    CLIENT_HUNK_SIZE_KB = 1024,
    HUNKUSAGE_TOKEN_SIZE = 256,
    // 32 MB for the arrays SV_AllocClientArrays makes. Raising a client, snapshot or archive count
    // there has to fit in this as well.
    CLIENT_ARRAYS_HUNK_SIZE = 0x2000000,
};

// Dvars

static constexpr DvarLimits NO_DOMAIN = {.integer = {0, 0}};
// These helpers fill the member that goes with a row's type. A DVAR_TYPE_INT row takes Int and
// IntRange, a DVAR_TYPE_FLOAT row takes Float and FloatRange, and bools and strings take
// NO_DOMAIN; a mismatched pair still compiles.
static constexpr DvarLimits IntRange(int min, int max)
{
    return {.integer = {min, max}};
}
static constexpr DvarLimits FloatRange(float min, float max)
{
    return {.value = {min, max}};
}
static constexpr DvarValue Int(int value)
{
    return {.integer = value};
}
static constexpr DvarValue Bool(bool value)
{
    return {.enabled = value};
}
static constexpr DvarValue Float(float value)
{
    return {.value = value};
}
static constexpr DvarValue String(const char *value)
{
    return {.string = value};
}

// Columns are name, type, default, range, flags, description and the handle to fill;
// SV_RegisterDvarRows reorders them for the registration call. Rows are constant, so a dvar whose
// default depends on the platform or the session mode, such as sv_timeout or
// migration_minclientcount, is registered in SV_RegisterServerDvars instead. The protocol row's
// range holds a single value, equal to its default.
static const EngineDvarRow s_serverDvars[] = {
    {"protocol", DVAR_TYPE_INT, Int(2078), IntRange(2078, 2078), 0x44, "Protocol version", &sv_protocol},
    {"mapname", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0x44, "Current map name", &sv_mapname},
    {"mapcrc", DVAR_TYPE_INT, Int(0), IntRange(INT32_MIN, INT32_MAX), 0x140, "crc of the map file", &sv_mapcrc},
    {"sv_hostname", DVAR_TYPE_STRING, String("LydtuxwuLfpqut"), NO_DOMAIN, 0x5, "Host name of the server",
     &sv_hostname},
    {"sv_noname", DVAR_TYPE_STRING, String("Unknown Soldier"), NO_DOMAIN, 0,
     "Player name assigned to players that fail name validation", &sv_noname},
    {"sv_privateClients", DVAR_TYPE_INT, Int(0), IntRange(0, 18), 0x4,
     "Maximum number of private clients allowed on the server", &sv_unusedDvar},
    {"sv_privateClientsForClients", DVAR_TYPE_INT, Int(0), IntRange(0, 18), 0x4,
     "The # of private clients (we send this to clients)", &sv_privateClientsForClients},
    {"sv_privatePassword", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0, "password for the privateClient slots",
     &sv_unusedDvar},
    {"maxreservedslots", DVAR_TYPE_INT, Int(6), IntRange(0, 6), 0x40, "", &sv_unusedDvar},
    {"sv_minPing", DVAR_TYPE_INT, Int(0), IntRange(0, 999), 0x5, "Minimum ping allowed on the server",
     &sv_unusedDvar},
    {"sv_maxPing", DVAR_TYPE_INT, Int(0), IntRange(0, 999), 0x5, "Maximum ping allowed on the server", &sv_maxPing},
    {"sv_connectTimeout", DVAR_TYPE_INT, Int(90), IntRange(0, 1800), 0,
     "seconds without any message when a client is loading", &sv_connectTimeout},
    {"sv_zombietime", DVAR_TYPE_INT, Int(2), IntRange(0, 1800), 0, "seconds to sync messages after disconnect",
     &sv_zombietime},
    {"sv_reconnectlimit", DVAR_TYPE_INT, Int(3), IntRange(0, 1800), 0x1, "minimum seconds between connect messages",
     &sv_unusedDvar},
    {"sv_floodprotect", DVAR_TYPE_INT, Int(4), IntRange(0, INT32_MAX), 0x1,
     "Prevent malicious lagging by flooding the server with commands.  Is the number of client commands the "
     "server will process per 800ms.  0 means no flood protection.",
     &sv_floodprotect},
    {"sv_pure", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x4, "Cannot use modified XQD files", &sv_pure},
    {"sv_cheats", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0x18, "Enable cheats on the server", &sv_unusedDvar},
    {"sv_keywords", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0x4, "Server keywords", &sv_unusedDvar},
    {"sv_voice", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0x5, "Use server side voice communications", &sv_unusedDvar},
    {"sv_voiceQuality", DVAR_TYPE_INT, Int(3), IntRange(0, 9), 0x100, "Voice quality", &sv_unusedDvar},
    {"sv_allowAnonymous", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x4, "Allow anonymous access", &sv_unusedDvar},
    {"sv_disableClientConsole", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x4,
     "Disallow remote clients from accessing the console", &sv_unusedDvar},
    {"rcon_password", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0, "Password for the rcon command", &sv_unusedDvar},
    {"sv_network_fps", DVAR_TYPE_INT, Int(100), IntRange(20, 200), 0x20000,
     "Number of times per second the server checks for net messages", &sv_network_fps},
    {"sv_externalEventLoop", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0x20000,
     "Allow the event loop to run outside of the server frame", &sv_externalEventLoop},
    {"sv_assistWorkers", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x20000,
     "Enable server worker thread assist when idle", &sv_assistWorkers},
    {"sv_endGameIfISuck", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0,
     "End the match if most of the players are lagged out", &sv_endGameIfISuck},
    {"sv_mapRotation", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0, "List of maps for the server to play",
     &sv_unusedDvar},
    {"sv_mapRotationCurrent", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0, "Current map in the map rotation",
     &sv_unusedDvar},
    {"nextmap", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0, "Next map to play", &sv_nextmap},
    {"sv_playlist", DVAR_TYPE_INT, Int(0), IntRange(0, INT32_MAX), 0, "Playlist ID server should run",
     &sv_unusedDvar},
    {"sv_syslog_address", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0, "Address to send syslog messages to",
     &sv_unusedDvar},
    {"sv_syslog_enabled", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "Enable sending syslog messages",
     &sv_unusedDvar},
    {"sv_syslog_port", DVAR_TYPE_INT, Int(0), IntRange(0, 65535), 0, "Port to send syslog messages to",
     &sv_unusedDvar},
    {"query_address", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0x10, "Address to listen on for udp query packets",
     &sv_unusedDvar},
    {"query_port", DVAR_TYPE_INT, Int(0), IntRange(0, 65535), 0x10, "Port to list on for udp query packets",
     &sv_unusedDvar},
    {"perf_interval", DVAR_TYPE_INT, Int(60000), IntRange(10, INT32_MAX), 0,
     "ms to record server perf for before reset", &sv_unusedDvar},
    {"perf_pingThrottle", DVAR_TYPE_INT, Int(10000), IntRange(0, INT32_MAX), 0,
     "ms to wait between logging client pings", &perf_pingThrottle},
    {"sv_serverLogClientPings", DVAR_TYPE_INT, Int(0), IntRange(0, 5000), 0,
     "Enable logging of client pings at intervals (ms)", &sv_unusedDvar},
    {"sv_networkRateSolution", DVAR_TYPE_INT, Int(2), IntRange(0, 3), 0,
     "Select different types of solutions for network rate / client movement issues.", &sv_unusedDvar},
    // Game settings sent to clients.
    {"sv_clientSideBullets", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0x100, "", &sv_unusedDvar},
    {"sv_clientSideVehicles", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0x100, "", &sv_unusedDvar},
    {"penetrationCount", DVAR_TYPE_INT, Int(5), IntRange(0, 5), 0x100, "", &sv_unusedDvar},
    {"penetrationCount_axis", DVAR_TYPE_INT, Int(5), IntRange(0, 5), 0x100, "", &sv_unusedDvar},
    {"penetrationCount_allies", DVAR_TYPE_INT, Int(5), IntRange(0, 5), 0x100, "", &sv_unusedDvar},
    {"bulletrange", DVAR_TYPE_FLOAT, Float(8192.0f), FloatRange(0.0f, 65536.0f), 0x100, "", &sv_unusedDvar},
    {"fxfrustumCutoff", DVAR_TYPE_FLOAT, Float(1000.0f), FloatRange(0.0f, 5000.0f), 0x100, "", &sv_unusedDvar},
    {"sv_expensive_bullet_time", DVAR_TYPE_FLOAT, Float(8.0f), FloatRange(0.0f, 1000.0f), 0, "", &sv_unusedDvar},
    {"sv_FakeRemoteClient", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &sv_unusedDvar},
    {"sv_momentumPercent", DVAR_TYPE_FLOAT, Float(0.0f), FloatRange(0.0f, 100.0f), 0, "", &sv_unusedDvar},
    {"sv_restrictedTempEnts", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &sv_unusedDvar},
    {"sv_maxPhysExplosionSpheres", DVAR_TYPE_INT, Int(-1), IntRange(-1, 100), 0,
     "-1 unlimited, otherwise max number of concurrent explosion sphere temp ents.", &sv_unusedDvar},
    // Pack and fast-file lists.
    {"sv_xqds", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0x48, "", &sv_xqds},
    {"sv_xqdNames", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0x48, "", &sv_xqdNames},
    {"sv_referencedXqds", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0x48, "", &sv_referencedXqds},
    {"sv_referencedXqdNames", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0x48, "", &sv_referencedXqdNames},
    {"sv_FFCheckSums", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0x48, "", &sv_FFCheckSums},
    {"sv_FFNames", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0x48, "", &sv_FFNames},
    {"sv_referencedFFCheckSums", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0x48, "", &sv_referencedFFCheckSums},
    {"sv_referencedFFNames", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0x48, "", &sv_referencedFFNames},
    // Online and diagnostics.
    {"sv_geolocation", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0, "", &sv_unusedDvar},
    {"sv_nblsgerror", DVAR_TYPE_INT, Int(0), IntRange(INT32_MIN, INT32_MAX), 0, "", &sv_unusedDvar},
    {"sv_authenticating", DVAR_TYPE_INT, Int(0), IntRange(0, 2), 0, "", &sv_unusedDvar},
    {"sv_botsoak", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &sv_unusedDvar},
    {"sv_showCommands", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &sv_showCommands},
    {"sv_writeConfigStrings", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &sv_unusedDvar},
    {"scr_writeConfigStrings", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &sv_unusedDvar},
    {"sv_debugMessageKey", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &sv_debugMessageKey},
    {"sv_debugPacketContents", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &sv_debugPacketContents},
    {"sv_debugPacketContentsForClientThisFrame", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &sv_unusedDvar},
    {"sv_showHuffmanData", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0,
     "To enable or disable the printing of the huffman data byte count", &sv_unusedDvar},
    {"sv_debugConstantConfigStrings", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &sv_unusedDvar},
    {"sv_loadMyChanges", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &sv_loadMyChanges},
    {"sv_debugPlayerstate", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &sv_unusedDvar},
    {"sv_debugPacketContentsQuick", DVAR_TYPE_INT, Int(0), IntRange(0, 2), 0, "", &sv_unusedDvar},
    {"sv_bitfieldTracking", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &sv_unusedDvar},
    {"sv_onlineHostSnapshotRateThrottled", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &sv_onlineHostSnapshotRateThrottled},
    // Snapshot rate boosting.
    {"sv_rateBoostingEnabled", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &sv_rateBoostingEnabled},
    {"sv_rateBoostingMinUploadScale", DVAR_TYPE_FLOAT, Float(1.8f), FloatRange(1.0f, 20.0f), 0, "", &sv_unusedDvar},
    {"sv_rateBoostingMaxUploadUsage", DVAR_TYPE_FLOAT, Float(0.8f), FloatRange(0.0f, 1.0f), 0, "", &sv_unusedDvar},
    {"sv_rateBoostingSuspendedMaxUploadUsage", DVAR_TYPE_FLOAT, Float(0.5f), FloatRange(0.0f, 1.0f), 0, "",
     &sv_unusedDvar},
    {"sv_rateBoostingRecoverTime", DVAR_TYPE_INT, Int(5), IntRange(1, 60), 0, "", &sv_unusedDvar},
    {"sv_rateBoostingSuspendBadFramesCPU", DVAR_TYPE_INT, Int(5), IntRange(1, 60), 0, "", &sv_unusedDvar},
    {"sv_rateBoostingSuspendBadFramesCPUThreshold", DVAR_TYPE_INT, Int(42), IntRange(1, 100), 0, "",
     &sv_unusedDvar},
    {"sv_rateBoostingSuspendBadFramesCPUTimeout", DVAR_TYPE_INT, Int(750), IntRange(1, 10000), 0, "",
     &sv_unusedDvar},
    {"sv_rateBoostingDebugForceSuspend", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &sv_unusedDvar},
    {"sv_rateBoostingAllowUnackDeltas", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0, "", &sv_unusedDvar},
    // Host migration.
    {"migration_blocksperframe", DVAR_TYPE_INT, Int(0), IntRange(0, 32), 0x20000,
     "Number of blocks to send out each server frame.  A value of 0 means base it off our tested bandwidth.\n",
     &sv_unusedDvar},
    {"migration_msgtimeout", DVAR_TYPE_INT, Int(500), IntRange(0, INT32_MAX), 0x20000,
     "timeout time in ms of migration messages", &sv_unusedDvar},
    {"migration_limit", DVAR_TYPE_INT, Int(5), IntRange(0, INT32_MAX), 0x20000,
     "maximum number of migrations within migration_timeBetween dvar's value in milliseconds.", &sv_unusedDvar},
    {"migration_timeBetween", DVAR_TYPE_INT, Int(30000), IntRange(0, INT32_MAX), 0x20000,
     "milliseconds between migration_limit dvar's value of migrations.", &sv_unusedDvar},
    {"migration_forceHost", DVAR_TYPE_INT, Int(-1), IntRange(-1, INT32_MAX), 0x20000,
     "force a particular client index to be host.", &sv_unusedDvar},
    {"migration_soak", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x20000,
     "Soak test the migration. Migrate every migrationTimeBetween milliseconds", &sv_unusedDvar},
};

// The result is stored through row.handle without a null check, so each row needs a handle even if
// nobody reads it; sv_unusedDvar serves for that.
static void SV_RegisterDvarRows(const EngineDvarRow *rows, int count)
{
    for (int i = 0; i < count; ++i) {
        const EngineDvarRow &row = rows[i];
        *row.handle = Dvar_RegisterVariant(row.name, row.type, row.flags, row.value, row.domain, row.description);
    }
}

// An unknown name gives an empty string and not null, so callers can use the result directly.
// String dvars return their text as it is; other types go through their displayable form.
const char *SV_DvarTextByName(const char *name)
{
    const dvar_t *dvar = Dvar_FindVar(name);
    if (!dvar)
        return "";
    return Dvar_GetType(dvar) == DVAR_TYPE_STRING ? Dvar_GetString(dvar) : Dvar_DisplayableValue(dvar);
}

int SV_DvarIntByName(const char *name)
{
    // A name that is not registered comes back as null, which SV_DvarIntOf turns into 0. A caller
    // cannot tell a missing dvar from one whose value is 0.
    return SV_DvarIntOf(Dvar_FindVar(name));
}

int SV_DvarIntCached(DvarLookup *lookup)
{
    // Same result as SV_DvarIntByName, but the search goes through the caller's lookup record,
    // which is meant to be kept between calls.
    return SV_DvarIntOf(Dvar_FindCached(lookup));
}

int SV_DvarIntOf(const dvar_t *dvar)
{
    if (!dvar)
        return 0;
    switch (Dvar_GetType(dvar)) {
    case DVAR_TYPE_BOOL:
        return Dvar_GetBool(dvar) ? 1 : 0;
    case DVAR_TYPE_INT:
        return Dvar_GetInt(dvar);
    default:
        // Other types are read from their text up to the first character that is not part of a
        // whole number: a float shown as "1.8" gives 1, and a word gives 0.
        return std::atoi(Dvar_DisplayableValue(dvar));
    }
}

void SV_RegisterServerDvars()
{
    SV_AddOperatorCommands();
    MSG_InitNetFieldChecksum();
    Bot_RegisterDvars();
    sv_gametype = Dvar_RegisterString("g_gametype", "tdm", 0x24, "Current game type");
    // The platform decides both the default and the flags: 10 seconds and no flags on a console
    // client platform, 60 seconds and DVAR_CONFIG elsewhere.
    const bool consolePlatform = Com_IsConsoleClientPlatform();
    sv_timeout = Dvar_RegisterInt("sv_timeout", consolePlatform ? 10 : 60, 0, 1800,
                                  consolePlatform ? 0u : static_cast<uint32_t>(DVAR_CONFIG),
                                  "seconds without any message");
    SV_RegisterBuildVariantDvars();
    // The count comes from the array itself, so a row added to the table is registered without a
    // change here.
    SV_RegisterDvarRows(s_serverDvars, static_cast<int>(sizeof(s_serverDvars) / sizeof(s_serverDvars[0])));
    // Zombies sessions default to a minimum of one client and others to three; the range allows 1
    // to 18 for both.
    Dvar_RegisterInt("migration_minclientcount", Com_SessionMode_IsZombiesGame() ? 1 : 3, 1, 18, DVAR_CONFIG,
                     "Minimum real client count, below which the host will not migrate.\n");
    SV_MigrationInit();
    SV_AutoShutdown_Init();
    SV_ConnectionLogInit();
}

// Config strings

static bool SV_IsSendingConfigstrings()
{
    return sv.state == SS_GAME || sv.restarting;
}

// Counts the decimal characters of a non-negative index: 7 gives 1, 10 gives 2 and 1020 gives 4.
// SV_SendConfigstring takes this off the room for the text.
static int SV_DigitCount(int value)
{
    int digits = 1;
    for (; value >= 10; value /= 10)
        ++digits;
    return digits;
}

// Sends one config string to the loading and active clients, cut into pieces when long.
static void SV_SendConfigstring(int index, const char *text)
{
    // A longer index leaves less room for text: index 7 allows 1019 characters, index 1500 allows
    // 1016.
    const int maxPiece = CONFIGSTRING_COMMAND_LIMIT - SV_DigitCount(index);
    int remaining = static_cast<int>(std::strlen(text));
    // Text that fits goes out whole under code '2'; an empty string takes this path too, so a
    // cleared config string is still announced.
    if (remaining <= maxPiece) {
        SV_SendServerCommand(nullptr, SV_CMD_RELIABLE, "%c %i %s", '2', index, text);
        return;
    }
    char piece[CONFIGSTRING_COMMAND_LIMIT + 1];
    bool first = true;
    while (remaining > 0) {
        int length = remaining;
        if (length > maxPiece) {
            // Example with maxPiece 1016: if text[1016] is a space and text[1015] is a letter,
            // length drops to 1015 and the letter opens the next piece, followed by its space. In
            // a run of spaces it backs up until the character after the cut is no space.
            length = maxPiece;
            // A piece never ends just before a space: the next one would begin with it.
            while (length > 0 && text[length] == ' ')
                --length;
            // Backing up reached the start of the text, so there is nowhere to cut. A zero length
            // would also leave text and remaining unchanged and the loop would never end.
            if (length == 0)
                Com_Error(ERR_DROP, "\x15SV_SetConfigstring: big config string with %d empty spaces", maxPiece);
        }
        std::memcpy(piece, text, length);
        piece[length] = 0;
        // '%' opens the string, '&' continues it and a quote mark closes it. With a four-digit
        // index and no spaces at the cuts, 2500 characters go out as 1016 under '%', 1016 under
        // '&' and 468 under the quote. The opening piece is never also the last, because shorter
        // text has already returned above.
        const char code = first ? '%' : (length == remaining ? '\'' : '&');
        SV_SendServerCommand(nullptr, SV_CMD_RELIABLE, "%c %i %s", code, index, piece);
        text += length;
        remaining -= length;
        first = false;
    }
}

// Strings from CS_LOWERCASE_FIRST up are stored in lower case, those below it keep their case. The
// send in SV_SetConfigstring reads the text back from the handle, so clients get the stored form.
static unsigned int SV_MakeConfigstringHandle(int index, const char *text)
{
    if (index < CS_LOWERCASE_FIRST)
        return SL_GetString(text, 0);
    return SL_GetLowercaseString(text, 0);
}

// Replaces one string and, when the state allows it, sends it to the clients. Each slot owns one
// reference to its string: the old one is released and the new handle brings its own. Null text
// counts as empty, and text equal to what is stored changes and sends nothing.
void SV_SetConfigstring(int index, const char *text)
{
    // The unsigned cast turns a negative index into a huge one, so one comparison rejects both
    // ends.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(MAX_CONFIGSTRINGS))
        Com_Error(ERR_DROP, "\x15SV_SetConfigstring: bad index %i\n", index);
    // Even an empty slot holds the handle of the empty string, so a zero here means
    // SV_InitConfigstrings has not run since the last SV_ClearServer.
    ASSERT(sv.configstrings[index]);
    if (!text)
        text = "";
    if (!std::strcmp(SL_ConvertToString(sv.configstrings[index]), text))
        return;
    SL_RemoveRefToString(sv.configstrings[index]);
    sv.configstrings[index] = static_cast<uint16_t>(SV_MakeConfigstringHandle(index, text));
    if (SV_IsSendingConfigstrings())
        SV_SendConfigstring(index, SL_ConvertToString(sv.configstrings[index]));
}

void SV_GetConfigstring(int index, char *buffer, int bufferSize)
{
    if (bufferSize < 1)
        Com_Error(ERR_DROP, "\x15SV_GetConfigstring: bufferSize == %i", bufferSize);
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(MAX_CONFIGSTRINGS))
        Com_Error(ERR_DROP, "\x15SV_GetConfigstring: bad index %i\n", index);
    // Unlike the setter, reading accepts a slot that has no handle yet and gives an empty string.
    // Text longer than the buffer is cut off.
    const char *text = sv.configstrings[index] ? SL_ConvertToString(sv.configstrings[index]) : "";
    I_strlcpy(buffer, text, bufferSize);
}

// Hands out the handle itself and adds no reference. The slot's own reference keeps the string
// alive, so the handle should not be relied on after the config string is replaced or the server
// is cleared.
unsigned int SV_GetConfigstringConst(int index)
{
    ASSERT(static_cast<unsigned>(index) < static_cast<unsigned>(MAX_CONFIGSTRINGS));
    ASSERT(sv.configstrings[index]);
    return sv.configstrings[index];
}

// Lists the key half of a full range before the error is raised, so the log shows which keys took
// the slots.
static void SV_PrintKeyOverflow(int firstIndex, int count)
{
    Com_Printf(CON_CHANNEL_SERVER, "Overflow at config string start value of %i: key values printed below\n",
               firstIndex);
    for (int i = 0; i < count; ++i) {
        const unsigned int handle = sv.configstrings[firstIndex + i];
        Com_Printf(CON_CHANNEL_SERVER, "%i: %i ( %s )\n", firstIndex + i, handle,
                   handle ? SL_ConvertToString(handle) : "");
    }
}

// Stores a key and its value in two parallel blocks: count key slots from firstIndex, then count
// value slots. With firstIndex 100 and count 50, a key in slot 3 sits at 103 and its value at 153.
// The range therefore covers twice count indices.
void SV_SetConfigValueForKey(int firstIndex, int count, const char *key, const char *value)
{
    ASSERT(firstIndex >= 0 && count > 0);
    // SL_FindString only looks the text up and does not create it. A zero means no such string
    // exists, so no slot can hold the key and the first search is skipped.
    const unsigned int keyString = SL_FindString(key);
    int slot = -1;
    for (int i = 0; keyString && i < count; ++i) {
        // Equal strings share one handle in the string table, so comparing numbers is enough.
        if (sv.configstrings[firstIndex + i] == keyString) {
            slot = i;
            break;
        }
    }
    for (int i = 0; slot < 0 && i < count; ++i) {
        // The key is new, so it takes the first slot still holding the empty string. Setting slot
        // also ends the loop through its condition; without that the key would be written into
        // every free slot.
        if (sv.configstrings[firstIndex + i] == sv.emptyConfigString) {
            SV_SetConfigstring(firstIndex + i, key);
            slot = i;
        }
    }
    if (slot < 0) {
        SV_PrintKeyOverflow(firstIndex, count);
        Com_Error(ERR_DROP, "\x15SV_SetConfigValueForKey: overflow");
    }
    SV_SetConfigstring(firstIndex + count + slot, value);
}

void SV_SetInfoConfigStrings()
{
    // The server-info dvars are packed into one info string in a single slot, while the game-info
    // dvars on the next line are spread over the CS_VRNINFO range.
    SV_SetConfigstring(CS_SERVERINFO, Dvar_InfoString(0, DVAR_SERVERINFO));
    Dvar_SetInfoConfigValues(CS_VRNINFO, CS_VRNINFO_COUNT, DVAR_GAME_INFO);
    // The spawn itself sets the pack lists, which must not change once ticks run: the ticks
    // start from a clean mark.
    g_dvar_modifiedFlags &= ~(DVAR_SERVERINFO | DVAR_GAME_INFO | DVAR_SERVER_RESET);
}

void SV_InitConfigstrings()
{
    // This takes one reference for sv.emptyConfigString, and the loop adds one for each slot. That
    // lets SV_SetConfigstring release a slot's old string without a special case for empty ones.
    sv.emptyConfigString = static_cast<uint16_t>(SL_GetString("", 0));
    for (uint16_t &handle : sv.configstrings) {
        SL_AddRefToString(sv.emptyConfigString);
        handle = sv.emptyConfigString;
    }
}

static void SV_ReleaseConfigstrings()
{
    // Zero handles are skipped, so this also works on an sv that never had its strings set up, as
    // at the first spawn. Zeroing each handle keeps a second call from releasing the same
    // reference twice.
    for (uint16_t &handle : sv.configstrings) {
        if (handle)
            SL_RemoveRefToString(handle);
        handle = 0;
    }
    // Gives back the one extra reference taken for the field itself, apart from those of the
    // slots.
    if (sv.emptyConfigString)
        SL_RemoveRefToString(sv.emptyConfigString);
    sv.emptyConfigString = 0;
}

// User info and server info

int SV_MaxClients()
{
    // Before com_maxclients is registered the answer is 0, so loops over the clients do nothing
    // and SV_ClientForIndex rejects any index.
    return com_maxclients ? Dvar_GetInt(com_maxclients) : 0;
}

// Checks the index against the client limit and requires the client arrays to exist; the caller's
// name is only used in the error text.
static server_client_t *SV_ClientForIndex(int clientNum, const char *function)
{
    if (clientNum < 0 || clientNum >= SV_MaxClients() || !svs.clients)
        Com_Error(ERR_DROP, "\x15%s: bad index %i\n", function, clientNum);
    return &svs.clients[clientNum];
}

void SV_SetUserinfo(int clientNum, const char *text)
{
    server_client_t *cl = SV_ClientForIndex(clientNum, "SV_SetUserinfo");
    I_strlcpy(cl->userinfo, text, sizeof(cl->userinfo));
    // The name is taken from the stored copy, so it agrees with the userinfo that was kept even if
    // the given text was cut to fit.
    I_strlcpy(cl->name, Info_ValueForKey(cl->userinfo, "name"), sizeof(cl->name));
}

void SV_GetUserinfo(int clientNum, char *buffer, int bufferSize)
{
    if (bufferSize < 1)
        Com_Error(ERR_DROP, "\x15SV_GetUserinfo: bufferSize == %i", bufferSize);
    I_strlcpy(buffer, SV_ClientForIndex(clientNum, "SV_GetUserinfo")->userinfo, bufferSize);
}

void SV_GetServerinfo(char *buffer, int bufferSize)
{
    if (bufferSize < 1)
        Com_Error(ERR_DROP, "\x15SV_GetServerinfo: bufferSize == %i", bufferSize);
    // Built from the dvars at the time of the call and not read from the CS_SERVERINFO string, so
    // it can be newer than what the clients were sent.
    I_strlcpy(buffer, Dvar_InfoString(0, DVAR_SERVERINFO), bufferSize);
}

bool SV_Loaded()
{
    return sv.state == SS_GAME;
}

// Publishes identity, address and emblem for active clients that have a session xuid.
// SV_SpawnServer calls it before SV_ReconnectClients, which moves the remaining clients back to
// CS_CONNECTED; after that the CS_ACTIVE test would pass nobody.
void SV_SetClientXuidConfigStrings()
{
    for (int i = 0; i < MAX_CLIENTS && i < svs.clientCount; ++i) {
        server_client_t *cl = &svs.clients[i];
        if (!svs.sessionXuids[i] || cl->header.state != CS_ACTIVE)
            continue;
        char address[NET_COMMON_ADDR_TEXT_SIZE];
        int natType = 0;
        // A client whose address cannot be written as text is dropped, since the string below
        // cannot be built without it; the loop goes on with the others.
        if (!SV_GetClientAddressText(cl, address, sizeof(address), &natType)) {
            SV_DropClientWithReason(cl, "EXE_TRANSMITERROR", true);
            continue;
        }
        const char *xuidText = va("%llu", static_cast<unsigned long long>(svs.sessionXuids[i]));
        SV_PrintClientIdentity(i, xuidText, natType);
        // Fields in order, separated by spaces: xuid in decimal, address text, NAT type, local net
        // id and a constant "0". Readers depend on this order.
        SV_SetConfigstring(CS_CLIENT_XUIDS + i, va("%s %s %d %d %s", xuidText, address, natType,
                                                   static_cast<int>(cl->netchan.remoteAddress.localNetID), "0"));
        SV_SetConfigstring(CS_CLIENT_EMBLEMS + i, Info_ValueForKey(cl->userinfo, "emblem"));
    }
}

// Brings g_gametype into lower case and checks it against the known game types. SV_PrepareSpawn
// loads that list first, because the check has nothing to compare with otherwise.
void SV_ValidateGameType()
{
    sv_gametype = Dvar_RegisterString("g_gametype", "tdm", 0x24, "Game Type");
    char gametype[64];
    // While a persistent save carries a running match on, the game type of the last spawn wins
    // over the dvar, so a g_gametype changed in the middle of the match takes no effect and is
    // overwritten below.
    if (sv_running && Dvar_GetBool(sv_running) && G_GetSavePersist())
        I_strlcpy(gametype, s_spawnGametype, sizeof(gametype));
    else
        I_strlcpy(gametype, Dvar_GetString(sv_gametype), sizeof(gametype));
    I_strlwr(gametype);
    if (!Scr_IsValidGameType(gametype)) {
        Com_Printf(CON_CHANNEL_SERVER, "g_gametype %s is not a valid gametype, defaulting to dm\n", gametype);
        // In a zombies session the unknown name is kept; elsewhere it becomes "dm".
        if (!Com_SessionMode_IsZombiesGame())
            I_strlcpy(gametype, "dm", sizeof(gametype));
    }
    Dvar_SetString(sv_gametype, gametype);
}

// Expected hunk usage

// The pairs of the text from its parse point on; -1 when none matches.
static int SV_FindHunkUsagePair(const char *text, const char *bspPath)
{
    // Walks the text as pairs of map path and byte count and takes the first pair whose path
    // matches, ignoring case. Both tokens are copied out, so the path is still at hand after the
    // count is parsed.
    const char *p = text;
    char path[HUNKUSAGE_TOKEN_SIZE];
    char bytes[HUNKUSAGE_TOKEN_SIZE];
    for (;;) {
        I_strlcpy(path, Com_Parse(&p), sizeof(path));
        if (!p || !path[0])
            return -1;
        I_strlcpy(bytes, Com_Parse(&p), sizeof(bytes));
        // A path with no count after it ends the search as not found.
        if (!bytes[0])
            return -1;
        if (!I_stricmp(path, bspPath)) {
            // A count the file overstates is kept at the largest the hunk can hold.
            const long long usage = std::strtoll(bytes, nullptr, 10);
            // The clamp keeps a match apart from the -1 of a failed search: a count of -5 gives 0,
            // 3000000000 gives 2147483647, and text that is no number gives 0.
            return static_cast<int>(std::clamp<long long>(usage, 0, INT32_MAX));
        }
        if (!p)
            return -1;
    }
}

// The search has several ways out, so it sits in its own function and the parse session opened
// here is closed on each of them.
int SV_ParseExpectedHunkUsage(const char *text, const char *bspPath)
{
    Com_BeginParseSession("hunkusage.dat");
    const int usage = SV_FindHunkUsagePair(text, bspPath);
    Com_EndParseSession();
    return usage;
}

void SV_SetExpectedHunkUsage(const char *bspPath)
{
    void *buffer = nullptr;
    const int length = FS_ReadFile("hunkusage.dat", &buffer);
    // Without the file the previous estimate stays in force.
    if (length < 0 || !buffer)
        return;
    // The extra byte takes the terminator the parser needs. With this copy made, the file buffer
    // can be freed before parsing starts.
    char *text = static_cast<char *>(Z_Malloc(length + 1, "SV_SetExpectedHunkUsage", TRACK_MISC));
    std::memcpy(text, buffer, length);
    text[length] = 0;
    FS_FreeFile(buffer);
    const int usage = SV_ParseExpectedHunkUsage(text, bspPath);
    Z_Free(text, TRACK_MISC);
    // Zero is a valid entry and is stored; only the -1 of a map that is not listed leaves the old
    // value.
    if (usage >= 0)
        s_expectedHunkUsage = usage;
}

int SV_GetExpectedHunkUsage()
{
    return s_expectedHunkUsage;
}

// Client arrays

// The size the archive buffer was made with (the archive's size setting may change after).
static size_t s_archivedSnapshotBufferBytes;

// Takes an array from the shared client hunk. Arrays are not freed singly; they go together when
// SV_FreeClientArrays destroys the hunk. The byte size is computed as an int, so count times
// element size has to stay below 2 GB.
template <class T> static T *SV_AllocClientArray(int count, int alignment, const char *name)
{
    return static_cast<T *>(Hunk_UserAlloc(svs.clientArraysHunk, count * static_cast<int>(sizeof(T)), alignment, name));
}

// Builds the arrays that depend on the client count and sets the sizes that go with them. It must
// not run twice without SV_FreeClientArrays in between, or the first hunk would be lost; the
// assertion checks that.
void SV_AllocClientArrays(int clientCount)
{
    ASSERT(!svs.clientArraysHunk);
    const int n = clientCount;
    const int backup =
        Com_SessionMode_IsZombiesGame() && Com_GameMode_IsMode(2) ? PACKET_BACKUP_ZOMBIES : PACKET_BACKUP;
    // At least two, so one client still gets room for two frames of actors: n of 1 gives 2, n of
    // 18 gives 18.
    const int cachedClients = n < 3 ? 2 : n;
    svs.clientCount = n;
    svs.packetBackupCount = backup;
    // backup - 1 is a usable mask only while both backup counts are powers of two: 32 would give
    // 31, and frame 33 would land in place 1.
    svs.packetBackupMask = backup - 1;
    svs.clientArraysHunk = Hunk_UserCreate(CLIENT_ARRAYS_HUNK_SIZE, HU_SCHEME_DEFAULT, HU_FLAG_TRACK, nullptr, "svs client arrays",
                                           TRACK_MISC);
    svs.clients = SV_AllocClientArray<server_client_t>(n, CLIENT_ARRAY_ALIGN, "svs.clients");
    svs.snapshotMatchStates = SV_AllocClientArray<match_state_t>(n * backup, 4, "svs.snapshotMatchStates");
    // Room for a quarter of the backup frames at full entity count. The division is a whole-number
    // one, so a backup count below 4 would give no room at all.
    svs.snapshotEntities =
        SV_AllocClientArray<entity_state_t>(n * (backup / 4) * MAX_SNAPSHOT_ENTITIES, 4, "svs.snapshotEntities");
    // Each client has backup frames, and a frame can hold a state for every client, hence n twice.
    svs.snapshotClients = SV_AllocClientArray<client_state_t>(n * backup * n, 4, "svs.snapshotClients");
    svs.noDeltaEntities = SV_AllocClientArray<entity_state_t>(MAX_GENTITIES, CLIENT_ARRAY_ALIGN, "svs.noDeltaEntities");
    svs.snapshotActors =
        SV_AllocClientArray<actorState_t>(n * backup * MAX_SNAPSHOT_ACTORS, 4, "svs.snapshotActors");
    svs.cachedSnapshotFrames = SV_AllocClientArray<cachedSnapshot_t>(NUM_CACHED_SNAPSHOT_FRAMES, CLIENT_ARRAY_ALIGN,
                                                                     "svs.cachedSnapshotFrames");
    svs.cachedSnapshotMatchStates = SV_AllocClientArray<match_state_t>(n, 4, "svs.cachedSnapshotMatchStates");
    svs.cachedSnapshotEntities = SV_AllocClientArray<archivedEntity_t>(
        NUM_CACHED_SNAPSHOT_ENTITIES, CLIENT_ARRAY_ALIGN, "svs.cachedSnapshotEntities");
    // Room for two frames of every actor: a delta frame decodes its actors beside its key frame's.
    svs.cachedSnapshotActors = SV_AllocClientArray<actorState_t>(cachedClients * MAX_SNAPSHOT_ACTORS,
                                                                 CLIENT_ARRAY_ALIGN, "svs.cachedSnapshotActors");
    svs.cachedSnapshotClients =
        SV_AllocClientArray<cachedClientSlot_t>(cachedClients * cachedClients, alignof(cachedClientSlot_t),
                                                "svs.cachedSnapshotClients");
    svs.archivedSnapshotFrames =
        SV_AllocClientArray<archivedSnapshot_t>(NUM_ARCHIVED_FRAMES, 4, "svs.archivedSnapshotFrames");
    svs.archivedSnapshotBuffer =
        SV_AllocClientArray<uint8_t>(sv_archivedSnapshotBufferSize, 4, "svs.archivedSnapshotBuffer");
    s_archivedSnapshotBufferBytes = svs.archivedSnapshotBuffer ? static_cast<size_t>(std::max(sv_archivedSnapshotBufferSize, 0)) : 0;
    IKState *ikStates = SV_AllocClientArray<IKState>(IK_STATE_POOL_SIZE, 16, "sv_ikStatesArray");
    // Only the client records are zeroed here; SV_ClearSnapshotCounters clears the snapshot rings
    // when a level loads.
    Com_ZeroPages(svs.clients, n * sizeof(server_client_t));
    // Zero would name slot 0, so "none" has to be written after the zero fill.
    for (int i = 0; i < n; ++i)
        svs.clients[i].reservedSlot = -1;
    IK_SetStatePool(ikStates, -1);
    // These repeat the element counts used in the allocations above. SV_ReleaseSnapshotRings
    // computes its byte sizes from them, so a changed allocation needs the same change here, or
    // the zeroing would stop short or run past the array.
    svs.numSnapshotEntities = n * (backup / 4) * MAX_SNAPSHOT_ENTITIES;
    svs.numSnapshotClients = n * backup * n;
    svs.numSnapshotActors = n * backup * MAX_SNAPSHOT_ACTORS;
    svs.numSnapshotMatchStates = n * backup;
    svs.numCachedSnapshotEntities = NUM_CACHED_SNAPSHOT_ENTITIES;
    svs.numCachedSnapshotClients = cachedClients * cachedClients;
    svs.numCachedSnapshotActors = cachedClients * MAX_SNAPSHOT_ACTORS;
    svs.numCachedSnapshotMatchStates = n;
}

// Destroying the hunk frees its arrays in one go. The pointers into it are nulled after that, and
// SV_ClientForIndex relies on svs.clients being null here. With no hunk, a call only clears what
// is already empty.
void SV_FreeClientArrays()
{
    // The IK state pool lies inside the hunk, so the IK system must let go of it before the memory
    // is destroyed.
    if (svs.clientArraysHunk)
        IK_SetStatePool(nullptr, -1);
    if (svs.clientArraysHunk)
        Hunk_UserDestroy(svs.clientArraysHunk);
    svs.clientArraysHunk = nullptr;
    svs.clients = nullptr;
    svs.snapshotMatchStates = nullptr;
    svs.snapshotEntities = nullptr;
    svs.snapshotClients = nullptr;
    svs.noDeltaEntities = nullptr;
    svs.snapshotActors = nullptr;
    svs.cachedSnapshotFrames = nullptr;
    svs.cachedSnapshotMatchStates = nullptr;
    svs.cachedSnapshotEntities = nullptr;
    svs.cachedSnapshotActors = nullptr;
    svs.cachedSnapshotClients = nullptr;
    svs.archivedSnapshotFrames = nullptr;
    svs.archivedSnapshotBuffer = nullptr;
    s_archivedSnapshotBufferBytes = 0;
}

// The rings are written from their start again on the new map: the pages the last map filled are
// given back, so that a long round or a busier map does not leave its share resident for good.
static void SV_ReleaseSnapshotRings()
{
    if (!svs.clientArraysHunk)
        return;
    // svs.clients is left out on purpose: the client records have to live through a map change.
    Com_ZeroPages(svs.snapshotMatchStates, svs.numSnapshotMatchStates * sizeof(match_state_t));
    Com_ZeroPages(svs.snapshotEntities, svs.numSnapshotEntities * sizeof(entity_state_t));
    Com_ZeroPages(svs.snapshotClients, svs.numSnapshotClients * sizeof(client_state_t));
    Com_ZeroPages(svs.snapshotActors, svs.numSnapshotActors * sizeof(actorState_t));
    Com_ZeroPages(svs.cachedSnapshotFrames, NUM_CACHED_SNAPSHOT_FRAMES * sizeof(cachedSnapshot_t));
    Com_ZeroPages(svs.cachedSnapshotMatchStates, svs.numCachedSnapshotMatchStates * sizeof(match_state_t));
    Com_ZeroPages(svs.cachedSnapshotEntities, svs.numCachedSnapshotEntities * sizeof(archivedEntity_t));
    Com_ZeroPages(svs.cachedSnapshotActors, svs.numCachedSnapshotActors * sizeof(actorState_t));
    Com_ZeroPages(svs.cachedSnapshotClients, svs.numCachedSnapshotClients * sizeof(cachedClientSlot_t));
    Com_ZeroPages(svs.archivedSnapshotFrames, NUM_ARCHIVED_FRAMES * sizeof(archivedSnapshot_t));
    // Uses the size the buffer was made with; a setting raised since then would make this write
    // past its end.
    Com_ZeroPages(svs.archivedSnapshotBuffer, s_archivedSnapshotBufferBytes);
}

// The write positions go back to the start together with the zeroed rings, followed by the archive
// and the frame records. A counter kept from the last map would refer to entries that no longer
// exist.
void SV_ClearSnapshotCounters()
{
    SV_ReleaseSnapshotRings();
    svs.nextSnapshotEntities = 0;
    svs.nextSnapshotClients = 0;
    svs.nextSnapshotActors = 0;
    svs.nextSnapshotMatchStates = 0;
    SV_ResetSnapshotArchive();
    SV_ResetSnapshotFrames();
}

// Map spawn

void SV_AdvanceServerId()
{
    // Runs through 16, 32 and so on up to 240. After that 256 masked with 0xF0 gives 0, which the
    // check below turns into 16, so an id of zero is never left standing.
    sv_serverId = (sv_serverId + CS_SERVERID_STEP) & 0xF0;
    if (!sv_serverId)
        sv_serverId = CS_SERVERID_STEP;
}

void SV_ClearServer()
{
    // Must come before the memset, which would wipe the handles and leave their references held
    // for good.
    SV_ReleaseConfigstrings();
    std::memset(&sv, 0, sizeof(sv));
    com_inServerFrame = 0;
}

static void SV_TellClientsOfNewMap(const char *mapName)
{
    char text[64];
    // The game type has been validated by this time, since SV_PrepareSpawn checks it first. A long
    // map name is cut to fit the 64 bytes.
    I_snprintf(text, sizeof(text), "loadingnewmap\n%s\n%s", mapName, Dvar_GetString(sv_gametype));
    for (int i = 0; i < svs.clientCount; ++i) {
        const server_client_t *cl = &svs.clients[i];
        if (cl->header.state >= CS_CLIENTLOADING)
            NET_OutOfBandPrint(NS_SERVER, cl->netchan.remoteAddress, text);
    }
    // Blocks the calling thread for a quarter of a second, after the messages are out and before
    // the old game is torn down.
    Sys_Sleep(LOADING_NEW_MAP_DELAY_MSEC);
}

// A running server keeps its slots and grows to the highest one still in use; a new server takes
// its client arrays.
static void SV_SetupClientSlots()
{
    // Later spawns on the same server come this way. The arrays stay, and only the client limit is
    // adjusted.
    if (svs.initialized) {
        if (!sv_maxclients)
            sv_maxclients = Dvar_RegisterInt("sv_maxclients", 1, 1, 18, 0x24,
                                             "The maximum number of clients that can connect to a server");
        // Holds the last used index plus one: slots 0 and 5 in use give 6. The limit is raised to
        // that if needed but never lowered, so no connected client falls outside it.
        int highest = 0;
        for (int i = 0; i < svs.clientCount; ++i) {
            if (svs.clients[i].header.state >= CS_RECONNECTING)
                highest = i + 1;
        }
        if (highest > Dvar_GetInt(com_maxclients))
            Dvar_SetInt(com_maxclients, highest);
        return;
    }
    if (Dvar_GetInt(com_maxclients) < 1)
        Dvar_SetInt(com_maxclients, 1);
    ASSERT(Dvar_GetInt(com_maxclients) <= MAX_CLIENTS);
    // The dvar may not be registered, so it is set only if found.
    if (const dvar_t *hunkSize = Dvar_FindByName("cl_clientHunkSize"))
        Dvar_SetInt(hunkSize, CLIENT_HUNK_SIZE_KB);
    // Room is made for MAX_CLIENTS and not for the current limit, so com_maxclients can grow later
    // without moving the arrays.
    SV_AllocClientArrays(MAX_CLIENTS);
    svs.initialized = 1;
    Dvar_SetBool(sv_running, true);
}

static void SV_LoadMapCollision(const char *mapName)
{
    char bspName[MAX_QPATH];
    Com_GetBspFilename(bspName, sizeof(bspName), mapName);
    const bool connectingPaths = G_IsConnectingPaths();
    // Without fast files the map file itself is read. Connecting paths writes into that file, so
    // it must have exactly the version this build uses.
    if (!IsFastFileLoad()) {
        Com_LoadBsp(bspName);
        if (connectingPaths && Com_GetBspVersion() != BSP_VERSION)
            Com_Error(ERR_DROP,
                      "Can only connect pths with bsp version %i, but the bsp is version %i.  You need to "
                      "recompile the map.",
                      BSP_VERSION, Com_GetBspVersion());
    }
    uint32_t checksum = 0;
    CM_LoadMap(bspName, &checksum);
    // Publishes the checksum the collision load has just reported.
    Dvar_SetInt(sv_mapcrc, static_cast<int>(checksum));
    Com_LoadWorld(bspName);
    // Kept while the map stays loaded: the clip map's shutdown forgets it.
    char addonName[64];
    // The add-on entities are loaded only for a map that has a group map name, and only if none
    // are present. Pending database work is finished first.
    if (Com_GetZombiesModeGroupMapName(mapName, addonName, sizeof(addonName)) && !g_addonMapEnts) {
        DB_SyncXAssets();
        CM_LoadAddonMapEnts(addonName);
    }
    // While paths are being connected the map file stays loaded, because SV_SavePathLump writes
    // its result into it.
    if (!connectingPaths && !IsFastFileLoad())
        Com_UnloadBsp();
    CM_LinkWorld();
}

void SV_SavePathLump(const void *data, uint32_t size)
{
    // A map started for play keeps no map file open; the lump goes into the map's file.
    if (!Com_IsBspLoaded()) {
        char bspName[MAX_QPATH];
        Com_GetBspFilename(bspName, sizeof(bspName), Dvar_GetString(sv_mapname));
        Com_LoadBsp(bspName);
    }
    Com_SaveLump(LUMP_PATH_CONNECTIONS, data, size, COM_SAVE_LUMP_AND_REOPEN);
    // The new lump alters the file, so its checksum is published again. This has to happen before
    // the unload below, while the map data is still there to ask.
    Dvar_SetInt(sv_mapcrc, static_cast<int>(Com_GetBspChecksum()));
    // A run that goes on playing starts its next map with no map file loaded.
    if (!G_IsConnectingPaths())
        Com_UnloadBsp();
}

// The pure-server lists of packs and the loaded fast files.
static void SV_SetPureDvars()
{
    if (Dvar_GetBool(sv_pure)) {
        // FS_LoadedXqds fills names through the pointer, so it has to run before the dvar is set
        // from it.
        const char *names = "";
        const char *sums = FS_LoadedXqdPureChecksums();
        FS_LoadedXqds(&names);
        if (!sums[0])
            Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: sv_pure set but no XQD files loaded\n");
        Dvar_SetString(sv_xqds, sums);
        Dvar_SetString(sv_xqdNames, names);
    } else {
        // Emptied so that lists from an earlier spawn with sv_pure on do not remain.
        Dvar_SetString(sv_xqds, "");
        Dvar_SetString(sv_xqdNames, "");
    }
    const char *referencedNames = "";
    // The same call that returns the checksums also fills referencedNames, so the names are stored
    // in a statement after it.
    Dvar_SetString(sv_referencedXqds, FS_ReferencedXqds(&referencedNames));
    Dvar_SetString(sv_referencedXqdNames, referencedNames);
    // Both lists are built in one buffer: each is taken before the next is asked for.
    Dvar_SetString(sv_referencedFFCheckSums, DB_GetZoneSizeList());
    Dvar_SetString(sv_referencedFFNames, DB_GetZoneNameList());
}

// Every slot still connected gets its game client again; bots are kicked.
static void SV_ReconnectClients()
{
    for (int i = 0; i < svs.clientCount; ++i) {
        server_client_t *cl = &svs.clients[i];
        // Free slots and those still on their way out are skipped.
        if (cl->header.state < CS_CONNECTED)
            continue;
        if (cl->bIsTestClient) {
            SV_DropClientWithReason(cl, "EXE_PLAYERKICKED", true);
            continue;
        }
        // The result is null when the game accepts the client, otherwise the text of the refusal,
        // which becomes the drop reason. This needs the new game running, so SV_SpawnServer calls
        // it after SV_InitGameProgs.
        const char *denied = G_ClientConnect(i, static_cast<uint16_t>(cl->scriptId));
        if (denied)
            SV_DropClientWithReason(cl, denied, true);
        else
            cl->header.state = CS_CONNECTED;
    }
}

// Steps up to the level's loading state: the previous game down, the records reset, the slots.
// Each spawn profiles its own load. A spawn whose error unwound past the recovery point's clean-up
// left the last profile running: it ends first.
static void SV_StartMapLoadProfile()
{
    if (Com_ProfileMapLoad_IsLoading())
        Com_ProfileMapLoad_End();
    Com_ProfileMapLoad_Start();
}

// Takes the old level down and leaves an empty sv with client slots in place. The order matters:
// the game type is settled before the loading screen and the client notice use it, and the old
// game shuts down before SV_ClearServer wipes the state it ran on.
static void SV_PrepareSpawn(const char *mapName, int keepFiles)
{
    // Lets other threads finish before the state they may be using is torn down.
    Com_SyncThreads();
    SV_ResetSnapshotStatistics();
    ASSERT(!SV_GetServerThreadOwnsGame());
    const bool useFastFile = IsFastFileLoad();
    Scr_LoadGameTypeList();
    SV_ValidateGameType();
    CL_StartLoadingScreen(mapName, Dvar_GetString(sv_gametype));
    CL_InitGameType();
    if (useFastFile && !keepFiles)
        DB_SyncXAssets();
    SV_MigrationReset();
    SV_StartMapLoadProfile();
    // Only a server that is already up has clients to tell; on a first spawn the client arrays do
    // not exist yet.
    if (sv_running && Dvar_GetBool(sv_running))
        SV_TellClientsOfNewMap(mapName);
    Dvar_SetString(sv_mapname, mapName);
    SV_StartSteamGameServer(mapName);
    SV_ShutdownGameProgs();
    Com_Printf(CON_CHANNEL_SERVER, "------ Server Initialization ------\n");
    Com_Printf(CON_CHANNEL_SERVER, "Server: %s\n", mapName);
    SV_ClearServer();
    SV_SetupClientSlots();
    Dvar_SetInt(sv_privateClientsForClients, Com_GetPrivateClients());
    // Remembers the validated game type for a later spawn or restart that continues the match;
    // SV_ValidateGameType reads it back.
    SV_RecordRestartGametype();
}

void SV_RecordRestartGametype()
{
    I_strlcpy(s_spawnGametype, Dvar_GetString(sv_gametype), sizeof(s_spawnGametype));
}

// Loose files: the search paths are built anew for the map, with its feed unless the files are
// kept. Fast files keep their search paths; the pure checks take the map's feed all the same.
static void SV_RestartFileSystem(int keepFiles)
{
    if (!IsFastFileLoad())
        FS_Restart(keepFiles ? FS_GetChecksumFeed() : sv.checksumFeed);
    else if (!keepFiles)
        FS_SetChecksumFeed(sv.checksumFeed);
}

// Loads the map and its data into the freshly cleared sv. It runs between SV_PrepareSpawn and the
// game start in SV_SpawnServer, and leaves the state at SS_LOADING.
static void SV_LoadLevel(const char *mapName, int keepFiles, bool replacesLevel)
{
    const bool useFastFile = IsFastFileLoad();
    G_SeedRandom(static_cast<uint32_t>(Sys_Milliseconds()));
    // Set before SV_RestartFileSystem, which reads it. The seed above comes first because two of
    // the three parts are drawn from G_Random.
    sv.checksumFeed = (G_Random() << 16) ^ G_Random() ^ Sys_Milliseconds();
    SV_RestartFileSystem(keepFiles);
    if (useFastFile) {
        char bspName[MAX_QPATH];
        Com_GetBspFilename(bspName, sizeof(bspName), mapName);
        SV_SetExpectedHunkUsage(bspName);
    }
    // With the files kept, the loaded zones stay as they are and the client's map-spawn step is
    // skipped too.
    if (!keepFiles) {
        Com_ProfileMapLoad_BeginScope("start loading client");
        if (useFastFile) {
            // The previous level's users of its zone let go of it before the zone unloads: the
            // database refuses to unload a world or collision map still in use.
            if (replacesLevel)
                Com_Restart();
            // Old mode zones go before the level's zones are asked for, and the sync after the
            // request waits for the database, since the steps below use the loaded assets.
            Com_UnloadModeZones();
            Com_LoadLevelZones(mapName);
            DB_SyncXAssets();
        }
        if (Dvar_GetBool(sv_loadMyChanges))
            Cmd_ExecuteLineNoItem(0, 0, "loadzone mychanges\n");
        CL_OnLocalMapSpawn(mapName);
        Com_ProfileMapLoad_EndScope();
    }
    // SV_ClearServer left the handles at zero, and SV_SetConfigstring requires non-zero ones, so
    // this comes before any code that sets a string.
    SV_InitConfigstrings();
    G_ClearModelCache();
    SV_ClearSnapshotCounters();
    SV_EnterGameState();
    // Flips one bit per load, 0 to 4 and back, so two levels in a row carry different values. It
    // lives in svs because sv is wiped in between.
    svs.snapFlagServerBit ^= 4;
    Dvar_SetString(sv_nextmap, "map_restart");
    Dvar_SetInt(cl_paused, 0);
    SV_LoadMapCollision(mapName);
    SV_AdvanceServerId();
    sv.restartTime = com_lastFrameTime;
    // From here until SS_GAME, new config strings are stored and not sent one by one, unless a
    // restart is flagged.
    sv.state = SS_LOADING;
    if (useFastFile)
        DB_FindXAssetHeader(ASSET_TYPE_SKINNEDVERTS, "skinnedVerts", true, -1);
    CCS_Clear();
    CCS_LoadConstantConfigStrings(mapName, Dvar_GetString(sv_gametype));
}

// A host that plays on its own server names the server after its player. The name comes from the
// profile or the configuration: an empty one leaves the host name as it was.
static void SV_NameServerAfterLocalPlayer()
{
    if (!CL_AnyLocalClientActive())
        return;
    const int localClientNum = CL_GetFirstActiveLocalClient();
    const char *name = CL_GetPlayerName(Com_LocalClient_GetControllerIndex(localClientNum));
    if (name[0])
        Dvar_SetString(sv_hostname, name);
}

// Runs a whole map start: take the old level down, load the new one, start the game, bring the
// clients back, publish the info strings and only then open the server with SS_GAME. keepFiles
// leaves the loaded zones alone, and persist is handed to the game start.
void SV_SpawnServer(int localClientNum, const char *mapName, int keepFiles, int persist)
{
    // A backslash separates keys and values in info strings, so a map name containing one would
    // break them.
    ASSERT(!std::strchr(mapName, '\\'));
    // Asked before SV_PrepareSpawn, which sets sv_running for a new server as well; afterwards the
    // two cases would look alike.
    const bool replacesLevel = Com_IsServerRunning();
    SV_PrepareSpawn(mapName, keepFiles);
    SV_LoadLevel(mapName, keepFiles, replacesLevel);
    // The private and public slots add up to MAX_CLIENTS: 4 private ones leave MAX_CLIENTS - 4
    // public.
    if ((Com_SessionMode_IsOnlineGame() || Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK)) && !G_IsConnectingPaths())
        Session_CreateHostSession(0, Com_GetPrivateClients(), MAX_CLIENTS - Com_GetPrivateClients());
    SV_NameServerAfterLocalPlayer();
    SV_SetClientXuidConfigStrings();
    GamerProfile_MapStart();
    ScoreInfo_Reset();
    Com_ProfileMapLoad_BeginScope("Init game");
    SV_InitGameProgs(persist);
    Com_ProfileMapLoad_EndScope();
    SV_ReconnectClients();
    if (Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK) || Com_GameMode_IsMode(2))
        SV_ValidateGameType();
    // Sets the pack and zone lists before the info strings are built. SV_SetInfoConfigStrings then
    // clears the modified marks that these writes leave behind.
    SV_SetPureDvars();
    SV_SetInfoConfigStrings();
    // Set once everything above is in place: SV_Loaded now answers true and changed config strings
    // go straight to the clients.
    sv.state = SS_GAME;
    sv.restarting = 0;
    AimAssist_RegisterDvars();
    SV_ForceHeartbeat();
    CL_RecordSessionStart(Com_LocalClient_GetControllerIndex(localClientNum), true, mapName,
                          Dvar_GetString(sv_gametype));
    // Closes the profile that SV_PrepareSpawn started.
    Com_ProfileMapLoad_End();
    Com_Printf(CON_CHANNEL_SERVER, "-----------------------------------\n");
}

// Shutdown

static void SV_FinalMessage(const char *reason)
{
    // The disconnect goes out twice, as a single datagram may be lost. Loopback clients are
    // skipped in both loops.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < svs.clientCount; ++i) {
            server_client_t *cl = &svs.clients[i];
            if (cl->header.state < CS_CONNECTED || cl->netchan.remoteAddress.type == NA_LOOPBACK)
                continue;
            // For "hostquit", in any letter case, real remote clients also get the reason as a
            // reliable message ahead of the disconnect; bots have no machine to send it to.
            if (!I_stricmp(reason, "hostquit") && cl->header.state > CS_ZOMBIE &&
                cl->netchan.remoteAddress.type != NA_BOT)
                RMsg_SendReliableText(NS_SERVER, cl->netchan.remoteAddress, reason);
            SV_SendDisconnect(cl, cl->header.state, reason);
        }
    }
    for (int i = 0; i < svs.clientCount; ++i) {
        server_client_t *cl = &svs.clients[i];
        if (cl->header.state < CS_CONNECTED || cl->netchan.remoteAddress.type == NA_LOOPBACK)
            continue;
        // -1 means there is no earlier snapshot to build on, so the last one is written in full
        // and does not depend on what the client has received.
        cl->deltaMessage = -1;
        SV_WriteFinalSnapshot(cl);
    }
}

static void SV_DropAllClients()
{
    for (int i = 0; i < svs.clientCount; ++i) {
        server_client_t *cl = &svs.clients[i];
        if (cl->header.state >= CS_CONNECTED)
            SV_DropClientWithReason(cl, "EXE_DISCONNECTED", true);
    }
}

// Ends the server on the main thread. The clients are told first, while game and connections still
// exist; then the game stops, the clients are dropped and the memory is released last. A call with
// no server running only writes the log line.
void SV_Shutdown(const char *reason)
{
    ASSERT(Sys_IsMainThread());
    // The reason may be an error text as long as va's buffer: the line is built in its own.
    char line[1100];
    // A longer reason is cut at 1099 characters.
    I_snprintf(line, sizeof(line), "shutting down: %s", reason);
    SV_Syslog(5, line);
    if (!Com_IsServerRunning())
        return;
    Com_SyncThreads();
    Demo_Stop(0);
    SV_ConnectionLogFlush();
    QuickPrint_Shutdown();
    Com_Printf(CON_CHANNEL_SERVER, "----- Server Shutdown -----\n");
    // During a host migration the migration is ended in place of the final disconnect messages.
    if (SV_IsMigrating())
        SV_MigrationEnd();
    else
        SV_FinalMessage(reason);
    SV_ShutdownGameProgs();
    SV_DropAllClients();
    // The match's byte statistics of the outgoing messages go to telemetry and start again.
    MSG_ReportHuffmanCounts();
    SV_StopSteamGameServer();
    SV_ReleaseAllClients();
    // Comes after the game and the clients are gone, as both work with the state in sv.
    SV_ClearServer();
    Dvar_SetBool(sv_running, false);
    // When the whole program is quitting, the local client's connection is not reset.
    if (!com_quitting)
        CL_ResetServerConnection();
    // Must precede the memset, which would wipe the only pointer to the hunk and leave it
    // allocated. The memset then clears svs.initialized, so the next spawn makes new arrays.
    SV_FreeClientArrays();
    std::memset(&svs, 0, sizeof(svs));
    Party_ClearBans();
    bgs = nullptr;
    R_ReleaseServerBuffers();
    Com_Printf(CON_CHANNEL_SERVER, "---------------------------\n");
}

void SV_ResetMapState()
{
    // The map's server state goes with SV_Shutdown: the common restart finds nothing more.
}
