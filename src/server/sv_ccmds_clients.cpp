/*
 * Carries out the operator commands that act on players, report on the server, send console chat,
 * dump script data, start a host migration or reset snapshot bases. The usual path of a kick or
 * ban runs from a check that the server is up, through SV_GetPlayerByName or SV_GetPlayerByNum,
 * which turn argument 1 into a slot of svs.clients, to SV_KickClient or SV_BanClient and at last
 * SV_DropByOperator. The finders read the argument through SV_Cmd_Argv, so they work only while
 * the command that holds it is being run. The loopback host is never dropped on this path.
 */
#include "server/sv_ccmds_clients.h"

#include <cctype>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_perks.h"
#include "client_mp/party_host.h"
#include "client_mp/party_members.h"
#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_vardebug.h"
#include "game/g_client_view.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "live/live_base.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"
#include "qcommon/com_quit.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_cmds.h"
#include "qcommon/net_oob.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_game.h"
#include "server/sv_hostquit.h"
#include "server/sv_init.h"
#include "server/sv_query.h"
#include "server/sv_reliable.h"
#include "server/sv_fx_visblocker.h"
#include "server/sv_migration.h"
#include "server/sv_snapshot.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"

enum : int {
    CLEAN_NAME_SIZE = 64,
    CONSOLE_CHAT_SIZE = 1024,
    STATUS_NAME_COLUMN = 16,
    STATUS_ADDRESS_COLUMN = 22,
    // The largest ping that fits the four characters of its column.
    STATUS_MAX_PING = 9999,
    SCRIPT_VAR_NAME_SIZE = 260,
    MAX_PERK_INDEX = 62,
    // The reliable command words the client reads: a chat line and a game message.
    SV_CMD_CHAT = '+',
    SV_CMD_GAME_MESSAGE = 'O',
};

static const char NOT_RUNNING_TEXT[] = "Server is not running.\n";

// The commands that act on clients refuse to run without a server.
static bool SV_RequireRunning()
{
    if (Com_IsServerRunning())
        return true;
    Com_Printf(CON_CHANNEL_DONT_FILTER, NOT_RUNNING_TEXT);
    return false;
}

static int SV_SlotOf(const server_client_t *cl)
{
    // cl has to point into svs.clients. The result also serves as the game's client index and as
    // the number of the player's entity.
    return static_cast<int>(cl - svs.clients);
}

// The host is the loopback client; a bot's address is local too, but a bot is kicked like anyone.
static bool SV_IsHostClient(const server_client_t *cl)
{
    return cl->netchan.remoteAddress.type == NA_LOOPBACK;
}

// Finding players

static bool SV_HasPlayerArgument()
{
    // Silent, because the commands that want a message have called SV_RequireRunning before they
    // get here.
    if (!Com_IsServerRunning())
        return false;
    if (SV_CmdArgCount() < 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "No player specified.\n");
        return false;
    }
    return true;
}

server_client_t *SV_GetPlayerByName()
{
    if (!SV_HasPlayerArgument())
        return nullptr;
    const char *wanted = SV_Cmd_Argv(1);
    for (int i = 0; i < svs.clientCount; ++i) {
        server_client_t *cl = &svs.clients[i];
        // Only free slots are passed over, so a zombie can still be found. Slots are tried in
        // order and the first match wins, even if a later name matches more closely.
        if (cl->header.state == CS_FREE)
            continue;
        if (!I_stricmp(cl->name, wanted))
            return cl;
        char cleanName[CLEAN_NAME_SIZE];
        // The codes are stripped from a copy, leaving the client's name as it is. A player called
        // "^1Bob" is thus found by "^1Bob" and by "bob".
        I_strlcpy(cleanName, cl->name, sizeof(cleanName));
        I_StripColorCodes(cleanName);
        if (!I_stricmp(cleanName, wanted))
            return cl;
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Player %s is not on the server\n", wanted);
    return nullptr;
}

server_client_t *SV_GetPlayerByNum()
{
    if (!SV_HasPlayerArgument())
        return nullptr;
    const char *text = SV_Cmd_Argv(1);
    for (const char *c = text; *c; ++c) {
        if (*c < '0' || *c > '9') {
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Bad slot number: %s\n", text);
            return nullptr;
        }
    }
    // Digits only: a number too long for an int is as far out of range as any other.
    const long slot = std::strlen(text) > 9 ? -1 : std::atol(text);
    // Nine digits are at most 999999999, so the casts below lose nothing; a tenth character, even
    // a leading zero, makes the slot -1. Both limits are tested, so the smaller one decides.
    if (slot < 0 || slot >= SV_MaxClients() || slot >= svs.clientCount) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Bad client slot: %i\n", static_cast<int>(slot));
        return nullptr;
    }
    server_client_t *cl = &svs.clients[slot];
    if (cl->header.state == CS_FREE) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Client %i is not active\n", static_cast<int>(slot));
        return nullptr;
    }
    return cl;
}

// Kicking and banning

// The host stays: a public online session moves to another host, otherwise all are told.
static void SV_RefuseToDropHost()
{
    if (Com_SessionMode_IsPublicOnlineGame()) {
        SV_MigrationStart(nullptr);
        return;
    }
    SV_SendServerCommand(nullptr, SV_CMD_RELIABLE, "%c \"EXE_CANNOTKICKHOSTPLAYER\"", SV_CMD_GAME_MESSAGE);
}

// The client is told why; its last packet time restarts the zombie wait.
static void SV_DropByOperator(server_client_t *cl, const char *reason)
{
    SV_DropClientWithReason(cl, reason, true);
    cl->lastPacketTime = svs.time;
}

int SV_KickClient(server_client_t *cl, char *nameOut, int nameOutSize)
{
    // Emptied first, so that the host's refusal still leaves the caller a terminated string.
    if (nameOut && nameOutSize > 0)
        nameOut[0] = 0;
    if (SV_IsHostClient(cl)) {
        SV_RefuseToDropHost();
        return 0;
    }
    if (nameOut && nameOutSize > 0) {
        I_strlcpy(nameOut, cl->name, nameOutSize);
        I_StripColorCodes(nameOut);
    }
    // Name and guid are taken before the drop, so the report does not depend on what the drop
    // leaves in the slot.
    const int guid = cl->guid;
    SV_DropByOperator(cl, "EXE_PLAYERKICKED");
    return guid;
}

void SV_BanClient(server_client_t *cl)
{
    if (SV_IsHostClient(cl)) {
        SV_RefuseToDropHost();
        return;
    }
    // Without an id there is nothing to list, and the client stays connected.
    if (!cl->xuid) {
        Com_Printf(CON_CHANNEL_SERVER, "Can't ban user, no xuid was found\n");
        return;
    }
    // Every bot carries the same made-up id: listing it would leave the next bot "already
    // banned" and on the server. A bot is dropped as banned; the list holds players only.
    if (cl->bIsTestClient) {
        SV_DropByOperator(cl, "EXE_PLAYERKICKED_BAN");
        return;
    }
    // An id already listed ends the command with the message; the client is neither listed twice
    // nor dropped.
    if (Party_IsBanned(cl->xuid)) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "This xuid (%" PRIx64 ") is already banned\n", cl->xuid);
        return;
    }
    // The ban is listed before the client is dropped, so it already stands if the client comes
    // straight back.
    Party_AddBan(cl->xuid);
    SV_DropByOperator(cl, "EXE_PLAYERKICKED_BAN");
}

static void SV_KickAll()
{
    for (int i = 0; i < svs.clientCount; ++i) {
        // The host's slot takes the refusal branch inside SV_KickClient, and the loop goes on with
        // the others.
        if (svs.clients[i].header.state != CS_FREE)
            SV_KickClient(&svs.clients[i], nullptr, 0);
    }
}

// The name form: a player name or "all"; kickedFormat (may be null) reports a kicked guid.
static void SV_KickByName(const char *kickedFormat)
{
    if (!SV_RequireRunning())
        return;
    if (SV_CmdArgCount() != 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Usage: %s <player name>\n%s all = kick everyone\n", SV_Cmd_Argv(0),
                   SV_Cmd_Argv(0));
        return;
    }
    // Tested before any name, so a player who is called "all" can be kicked only by number.
    if (!I_stricmp(SV_Cmd_Argv(1), "all")) {
        SV_KickAll();
        return;
    }
    server_client_t *cl = SV_GetPlayerByName();
    if (!cl)
        return;
    char name[CLEAN_NAME_SIZE];
    const int guid = SV_KickClient(cl, name, sizeof(name));
    // The format is given the name and then the guid, so it must hold %s and %i in that order.
    if (kickedFormat && guid)
        Com_Printf(CON_CHANNEL_DONT_FILTER, kickedFormat, name, guid);
}

static server_client_t *SV_ClientForNumberForm()
{
    // Serves the commands that take nothing but a client number. Every null returned has already
    // been explained to the operator, so callers just return.
    if (!SV_RequireRunning())
        return nullptr;
    if (SV_CmdArgCount() != 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Usage: %s <client number>\n", SV_Cmd_Argv(0));
        return nullptr;
    }
    return SV_GetPlayerByNum();
}

void SV_Heartbeat_f()
{
    SV_ForceHeartbeat();
}

void SV_OnlyKick_f()
{
    SV_KickByName(nullptr);
}

// Bans the client one argument names, by the finder given.
static void SV_BanByArgument(const char *usage, server_client_t *(*find)())
{
    if (!SV_RequireRunning())
        return;
    if (SV_CmdArgCount() != 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", usage);
        return;
    }
    if (server_client_t *cl = find())
        SV_BanClient(cl);
}

void SV_BanUser_f()
{
    SV_BanByArgument("Usage: banUser <player name>\n", SV_GetPlayerByName);
}

void SV_BanNum_f()
{
    SV_BanByArgument("Usage: banClient <client number>\n", SV_GetPlayerByNum);
}

void SV_Kick_f()
{
    SV_KickByName("%s (guid %i) was kicked.\n");
}

void SV_TempBanUser_f()
{
    SV_Kick_f();
}

void SV_TempBanNum_f()
{
    server_client_t *cl = SV_ClientForNumberForm();
    if (!cl)
        return;
    char name[CLEAN_NAME_SIZE];
    const int guid = SV_KickClient(cl, name, sizeof(name));
    if (guid)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s (guid %i) was kicked by the server\n", name, guid);
}

void SV_KickNum_f()
{
    if (server_client_t *cl = SV_ClientForNumberForm())
        SV_KickClient(cl, nullptr, 0);
}

void SV_KickNumForReason_f()
{
    if (!SV_RequireRunning())
        return;
    if (SV_CmdArgCount() != 3) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Usage: %s <client number> <reason loc string>\n", SV_Cmd_Argv(0));
        return;
    }
    server_client_t *cl = SV_GetPlayerByNum();
    // The host is passed over without a word, unlike in SV_KickClient, which would answer with a
    // migration or a message.
    if (!cl || SV_IsHostClient(cl))
        return;
    SV_DropByOperator(cl, SV_Cmd_Argv(2));
}

// Status listings

static void SV_PrintPadded(const char *text, int visibleLength, int column)
{
    // The visible length comes from the caller because colour codes take characters but no width:
    // "^1Bob" shows three, so 13 spaces fill a column of 16. A longer text is not cut and pushes
    // the rest of the row to the right.
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", text);
    for (int i = visibleLength; i < column; ++i)
        Com_Printf(CON_CHANNEL_DONT_FILTER, " ");
}

static void SV_PrintPingColumn(const server_client_t *cl)
{
    if (cl->header.state == CS_CONNECTED)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "CNCT ");
    else if (cl->header.state == CS_ZOMBIE)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "ZMBI ");
    else
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%4i ", cl->ping < STATUS_MAX_PING ? cl->ping : STATUS_MAX_PING);
}

// One row of the client table; the team column only in the team listing.
static void SV_PrintStatusRow(const server_client_t *cl, bool withTeam)
{
    const int slot = SV_SlotOf(cl);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%3i ", slot);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%5i ", G_GetClientScore(slot));
    SV_PrintPingColumn(cl);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%6i ", cl->guid);
    // The added ^7 keeps the name's colour out of the columns that follow; it has no width and is
    // not counted.
    SV_PrintPadded(va("%s^7", cl->name), I_VisibleStrlen(cl->name), STATUS_NAME_COLUMN);
    if (withTeam)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%4i ", G_GetClientTeam(slot));
    // Time since the last packet; SV_DropByOperator resets its base, so a client just kicked
    // starts again from 0.
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%7i ", svs.time - cl->lastPacketTime);
    const char *address = NET_AdrToString(cl->netchan.remoteAddress);
    SV_PrintPadded(address, static_cast<int>(std::strlen(address)), STATUS_ADDRESS_COLUMN);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%6i", cl->netchan.qport);
    Com_Printf(CON_CHANNEL_DONT_FILTER, " %5i", cl->rate);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\n");
}

// The header and the rule are fixed text that must match the widths printed by SV_PrintStatusRow,
// and withTeam may be set only with a header that has a team column.
static void SV_PrintClientTable(const char *header, const char *rule, bool withTeam)
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "map: %s\n", SV_DvarTextByName("mapname"));
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", header);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", rule);
    for (int i = 0; i < svs.clientCount; ++i) {
        if (svs.clients[i].header.state != CS_FREE)
            SV_PrintStatusRow(&svs.clients[i], withTeam);
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\n");
}

// The session lines: sign-in and what the lobby advertises (session id 0 while nothing is). The
// lobby of a dedicated server has no flags to print.
static void SV_PrintSessionStatus()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER,
               Live_IsSignedIn(0) ? "Server is signed into NB\n" : "Server is NOT signed into NB\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Advertising playlist %i version %i\n", SV_DvarIntByName("playlist"),
               Playlist_GetVersion());
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Advertising sessionID %llu\n",
               static_cast<unsigned long long>(PartyHost_GetAdvertisedSessionID()));
}

void SV_Status_f()
{
    // Printed before the check, so the session lines appear even when no server is running.
    SV_PrintSessionStatus();
    if (!SV_RequireRunning())
        return;
    SV_PrintClientTable("num score ping guid   name            lastmsg address               qport rate\n",
                        "--- ----- ---- ---------- --------------- ------- --------------------- ------ -----\n", false);
}

void SV_TeamStatus_f()
{
    if (!SV_RequireRunning())
        return;
    SV_PrintClientTable(
        "num score ping guid       name            team lastmsg address               qport  rate\n",
        "--- ----- ---- ---------- --------------- ---- ------- --------------------- ------ -----\n", true);
}

void SV_Serverinfo_f()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Server info settings:\n");
    Info_Print(Dvar_InfoString(0, DVAR_SERVERINFO));
}

void SV_Systeminfo_f()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "System info settings:\n");
    // The server-reset flag is the one the system info collects.
    Info_Print(Dvar_InfoString_Big(DVAR_SERVER_RESET));
}

// The join password a client sent stays on the server.
void SV_DumpUser_f()
{
    if (!SV_RequireRunning())
        return;
    if (SV_CmdArgCount() != 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Usage: info <userid>\n");
        return;
    }
    server_client_t *cl = SV_GetPlayerByName();
    if (!cl)
        return;
    char userinfo[MAX_USERINFO_CHARS];
    // The key is removed from a copy, because Info_RemoveKey edits the string it is given and the
    // client's record must stay whole.
    I_strlcpy(userinfo, cl->userinfo, sizeof(userinfo));
    Info_RemoveKey(userinfo, "password");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "userinfo\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "--------\n");
    Info_Print(userinfo);
}

void SV_KillServer_f()
{
    Com_ShutdownServerAndGame("EXE_SERVERKILLED");
}

// Console chat

void SV_ConsoleChatText(int firstArg, char *out, int outSize)
{
    static const char prefix[] = "console: ";
    I_strlcpy(out, prefix, outSize);
    for (int i = firstArg; i < SV_CmdArgCount(); ++i) {
        if (i > firstArg)
            I_strncat(out, outSize, " ");
        I_strncat(out, outSize, SV_Cmd_Argv(i));
    }
    // The prefix is nine characters long, so outSize has to be at least 10 for text to lie inside
    // out.
    char *text = out + sizeof(prefix) - 1;
    const int length = static_cast<int>(std::strlen(text));
    // For "hi" typed with its quotes the length is 4: the move leaves hi and the closing quote,
    // and the zero at index 2 cuts that quote off. Moving length characters takes the terminator
    // along.
    if (text[0] == '"') {
        // The quote and the last character go; a lone quote leaves nothing.
        std::memmove(text, text + 1, length);
        if (length > 1)
            text[length - 2] = 0;
    }
}

void SV_ConSay_f()
{
    if (!SV_RequireRunning() || SV_CmdArgCount() < 2)
        return;
    char text[CONSOLE_CHAT_SIZE];
    SV_ConsoleChatText(1, text, sizeof(text));
    // The null client addresses everyone. The quotes keep the line together as one argument for
    // the client, so hello there goes out as + "console: hello there".
    SV_SendServerCommand(nullptr, SV_CMD_RELIABLE, "%c \"%s\"", SV_CMD_CHAT, text);
}

void SV_ConTell_f()
{
    if (!SV_RequireRunning() || SV_CmdArgCount() < 3)
        return;
    server_client_t *cl = SV_GetPlayerByNum();
    if (!cl || cl->header.state != CS_ACTIVE)
        return;
    char text[CONSOLE_CHAT_SIZE];
    SV_ConsoleChatText(2, text, sizeof(text));
    SV_SendServerCommand(cl, SV_CMD_RELIABLE, "%c \"%s\"", SV_CMD_CHAT, text);
}

// Script dumps

void SV_ScriptUsage_f()
{
    Scr_DumpScriptThreads(SCRIPTINSTANCE_SERVER);
}

static void SV_PrintScriptVarUsageHelp()
{
    static const char *const lines[] = {
        ("usage: scriptVarUsage [-spreadsheet] [-summary] [-functionSummary] [-total] [-filename name]  [-function "
         "name] [-linenumber number] [-minCount number] [-lineSort] [-client]\n"),
        "    -spreadsheet     - tab delimited with one entry per line\n",
        "    -summary         - display totals per file\n",
        "    -functionSummary - display totals per function\n",
        "    -total           - display grand total only\n",
        "    -filename        - filter files based on the specified string\n",
        "    -function        - filter lines based on the function name\n",
        "    -minCount        - only show variables used more often than this count\n",
        "    -lineSort        - sort by line number instead of number of variables\n",
        "    -client\t\t\t - Output client side variables\n",
    };
    for (const char *line : lines)
        Com_Printf(CON_CHANNEL_ERROR, "%s", line);
}

// The defaults ask for an unfiltered dump of the server's variables. An empty name stands for no
// filter and is handed on as null.
struct ScriptVarUsageOptions {
    bool spreadsheet = false;
    bool summary = false;
    bool total = false;
    bool functionSummary = false;
    bool lineSort = false;
    bool client = false;
    char fileName[SCRIPT_VAR_NAME_SIZE] = {};
    char function[SCRIPT_VAR_NAME_SIZE] = {};
    int minCount = 0;
};

// The option at argument *i and its value; false for an unknown option or a missing value.
static bool SV_ParseScriptVarUsageOption(int *i, ScriptVarUsageOptions *options)
{
    const char *option = SV_Cmd_Argv(*i);
    // An option that needs a value but stands last matches none of the branches and is reported as
    // a failure.
    const bool hasValue = *i + 1 < SV_CmdArgCount();
    if (!I_stricmp(option, "-spreadsheet")) {
        options->spreadsheet = true;
    } else if (!I_stricmp(option, "-summary")) {
        // The two summaries and the line sort switch the spreadsheet form on as well; -total does
        // not.
        options->summary = options->spreadsheet = true;
    } else if (!I_stricmp(option, "-lineSort")) {
        options->lineSort = options->spreadsheet = true;
    } else if (!I_stricmp(option, "-functionSummary")) {
        options->functionSummary = options->spreadsheet = true;
    } else if (!I_stricmp(option, "-total")) {
        options->total = true;
    } else if (!I_stricmp(option, "-client")) {
        options->client = true;
    } else if (!I_stricmp(option, "-filename") && hasValue) {
        // The increment moves the caller's loop onto the value, and the loop's own step then
        // passes it: with "-filename foo -total" the index goes 1, 2, 3. A name longer than 259
        // characters is cut.
        I_strlcpy(options->fileName, SV_Cmd_Argv(++*i), sizeof(options->fileName));
    } else if (!I_stricmp(option, "-function") && hasValue) {
        I_strlcpy(options->function, SV_Cmd_Argv(++*i), sizeof(options->function));
    } else if (!I_stricmp(option, "-minCount") && hasValue) {
        options->minCount = std::atoi(SV_Cmd_Argv(++*i));
    } else {
        return false;
    }
    return true;
}

void SV_ScriptVarUsage_f()
{
    ScriptVarUsageOptions options;
    for (int i = 1; i < SV_CmdArgCount(); ++i) {
        // One option that fails stops everything: the help is printed and no dump is made,
        // whatever was parsed before it.
        if (!SV_ParseScriptVarUsageOption(&i, &options)) {
            SV_PrintScriptVarUsageHelp();
            return;
        }
    }
    Scr_DumpScriptVariables(options.client ? SCRIPTINSTANCE_CLIENT : SCRIPTINSTANCE_SERVER, options.spreadsheet,
                            options.summary, options.total, options.functionSummary, options.lineSort,
                            options.fileName[0] ? options.fileName : nullptr,
                            options.function[0] ? options.function : nullptr, options.minCount);
}

void SV_StringUsage_f()
{
    MT_DumpTree();
}

// Perks and host migration

void SV_SetPerk_f()
{
    if (!Com_IsServerRunning() || SV_CmdArgCount() < 3)
        return;
    server_client_t *cl = SV_GetPlayerByName();
    if (!cl)
        return;
    const int perk = BG_GetPerkIndexForName(SV_Cmd_Argv(2));
    // Relies on the name lookup giving an index above MAX_PERK_INDEX for a name it does not know,
    // since no other failure is tested.
    if (perk > MAX_PERK_INDEX) {
        Com_DPrintf(CON_CHANNEL_DONT_FILTER, "Unknown perk: %s\n", SV_Cmd_Argv(2));
        return;
    }
    game_entity_t *ent = SV_GentityNum(SV_SlotOf(cl));
    if (!ent || !ent->client)
        return;
    // The perk is held twice, in the player state and in the session's client state, and both have
    // to be set to agree.
    BG_SetPerk(ent->client->ps.perks, perk);
    BG_SetPerk(ent->client->sess.cs.perks, perk);
}

void SV_HostMigrationStart_f()
{
    // Outside a public online session the command ends the match instead, and it does so before
    // checking whether a server is running.
    if (!Com_SessionMode_IsPublicOnlineGame()) {
        SV_HostQuitMatch();
        return;
    }
    if (!Com_IsServerRunning()) {
        Com_Printf(CON_CHANNEL_SERVER, "No server running.\n");
        return;
    }
    if (SV_IsMigrating()) {
        Com_Printf(CON_CHANNEL_SERVER, "Host migration already in progress.\n");
        return;
    }
    SV_MigrationStart(SV_CmdArgCount() > 1 ? SV_Cmd_Argv(1) : nullptr);
}

// Snapshot bases

// A frame whose entities have left the ring is no delta base.
void SV_SendNoDelta_f()
{
    // The index just before the oldest entity the ring can still hold: with 5000 written and room
    // for 2048, 2952 is the oldest and this is 2951.
    const int expired = svs.nextSnapshotEntities - svs.numSnapshotEntities - 1;
    for (int i = 0; i < svs.clientCount; ++i) {
        server_client_t *cl = &svs.clients[i];
        if (cl->header.state != CS_ACTIVE)
            continue;
        // All stored frames are marked, as any of them could be the one a client acknowledges
        // next.
        for (client_snapshot_t &frame : cl->frames)
            frame.firstEntityIndex = expired;
    }
}

void SV_SendNewBaseline_f()
{
    // The baselines are replaced first; expiring the frames then keeps the next snapshots from
    // being deltas of older frames, so they start from the new baselines.
    SV_ResetBaseline();
    SV_SendNoDelta_f();
}
