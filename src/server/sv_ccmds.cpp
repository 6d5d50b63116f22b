/*
 * Registers the operator's console commands and runs the one that starts a map.
 * SV_AddOperatorCommands enters each name of s_operatorCommands in two tables, so a typed command
 * first goes through Cbuf_AddServerText_f and its own handler runs from the server table
 * afterwards. SV_MapCommand is such a handler: it reduces its argument with SV_MapBaseName,
 * refuses a map that is not available or whose fast file serves another purpose, stops a demo and
 * only then calls SV_SpawnServer.
 */
#include "server/sv_ccmds.h"

#include <cstdlib>
#include <cstring>

#include "database/db_registry.h"
#include "database/db_zones.h"
#include "demo/demo.h"
#include "game/actor_cmd.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "server/sv_ccmds_clients.h"
#include "server/sv_game.h"
#include "server/sv_maprestart.h"
#include "server/sv_init.h"
#include "server/sv_query.h"
#include "server/sv_world.h"
#include "universal/q_shared.h"

enum : int {
    MAP_BASE_NAME_SIZE = 64,
};

void SV_MapBaseName(const char *name, char *out, int outSize)
{
    static const char prefix[] = "maps/mp/";
    static const char extension[] = ".d3dbsp";
    // Case is ignored and the prefix goes before the copy, so it takes no room in out:
    // "maps/mp/MP_Test.d3dbsp" is copied as "MP_Test.d3dbsp" and ends as "mp_test".
    if (!I_strnicmp(name, prefix, sizeof(prefix) - 1))
        name += sizeof(prefix) - 1;
    I_strlcpy(out, name, outSize);
    const int length = static_cast<int>(std::strlen(out));
    const int extensionLength = static_cast<int>(sizeof(extension)) - 1;
    // The length test keeps the pointer from falling before out when the name is shorter than the
    // seven characters of the extension.
    if (length >= extensionLength && !I_stricmp(out + length - extensionLength, extension))
        out[length - extensionLength] = 0;
    for (char *c = out; *c; ++c) {
        if (*c == '%')
            *c = '_';
    }
    I_strlwr(out);
}

static bool SV_MapIsAvailable(const char *baseName)
{
    // The two load modes look in different places: among the fast files or for the map file
    // itself.
    if (IsFastFileLoad())
        return DB_FastFileExists(baseName);
    return SV_MapFileExists(baseName);
}

void SV_MapCommand()
{
    if (SV_CmdArgCount() < 2 || !SV_Cmd_Argv(1)[0])
        return;
    // A missing or non-numeric argument counts as 0.
    const int keepFiles = SV_CmdArgCount() > 2 ? std::atoi(SV_Cmd_Argv(2)) : 0;
    const int persist = SV_CmdArgCount() > 3 ? std::atoi(SV_Cmd_Argv(3)) : 0;
    char mapName[MAP_BASE_NAME_SIZE];
    SV_MapBaseName(SV_Cmd_Argv(1), mapName, sizeof(mapName));
    if (!SV_MapIsAvailable(mapName)) {
        Com_PrintError(CON_CHANNEL_ERROR, "Can't find map \"%s\".\n", mapName);
        return;
    }
    // A fast file of the engine's own zones, or one the server holds as another kind of zone, is no
    // map: loaded as the level it would be loaded twice, or unloaded with assets nothing can stand
    // in for.
    if (IsFastFileLoad()) {
        const int flags = DB_GetLoadedZoneFlags(mapName);
        // Flags of 0 pass, and so does a zone held as a level, which allows the running map to be
        // started again.
        if (DB_IsEngineZoneName(mapName) || (flags && !(flags & ZONE_FLAG_LEVEL))) {
            Com_PrintError(CON_CHANNEL_ERROR, "Can't start map \"%s\": its fast file is a zone the server loads for itself.\n",
                           mapName);
            return;
        }
    }
    // Every refusal has returned by now, so a rejected command leaves a running demo alone.
    if (!Demo_IsIdle())
        Demo_Stop(0);
    for (char *c = mapName; *c; ++c) {
        if (*c == '\\' || *c == ':')
            *c = '/';
    }
    SV_SpawnServer(Com_LocalClients_GetPrimary(), mapName, keepFiles, persist);
}

// One operator command: its two records, the main table's that passes it to the server and the
// server table's that runs it.
struct OperatorCommand {
    const char *name;
    xcommand_t function;
    // The command tables are given the addresses of these two records, so an entry must stay where
    // it is after it has been registered.
    cmd_function_t mainRecord;
    cmd_function_t serverRecord;
};

static void SV_MapRotate_f()
{
}

static OperatorCommand s_operatorCommands[] = {
    {"heartbeat", SV_Heartbeat_f, {}, {}},
    {"onlykick", SV_OnlyKick_f, {}, {}},
    {"banUser", SV_BanUser_f, {}, {}},
    {"banClient", SV_BanNum_f, {}, {}},
    {"kick", SV_Kick_f, {}, {}},
    {"tempBanUser", SV_TempBanUser_f, {}, {}},
    {"tempBanClient", SV_TempBanNum_f, {}, {}},
    {"clientkick", SV_KickNum_f, {}, {}},
    {"clientkick_for_reason", SV_KickNumForReason_f, {}, {}},
    {"status", SV_Status_f, {}, {}},
    {"teamstatus", SV_TeamStatus_f, {}, {}},
    {"serverinfo", SV_Serverinfo_f, {}, {}},
    {"systeminfo", SV_Systeminfo_f, {}, {}},
    {"dumpuser", SV_DumpUser_f, {}, {}},
    {"map_restart", SV_MapRestartCommand_f, {}, {}},
    {"fast_restart", SV_FastRestart_f, {}, {}},
    {"map", SV_MapCommand, {}, {}},
    {"map_rotate", SV_MapRotate_f, {}, {}},
    {"devmap", SV_MapCommand, {}, {}},
    {"killserver", SV_KillServer_f, {}, {}},
    {"say", SV_ConSay_f, {}, {}},
    {"tell", SV_ConTell_f, {}, {}},
    {"scriptUsage", SV_ScriptUsage_f, {}, {}},
    {"scriptVarUsage", SV_ScriptVarUsage_f, {}, {}},
    {"stringUsage", SV_StringUsage_f, {}, {}},
    {"setPerk", SV_SetPerk_f, {}, {}},
    {"hostmigration_start", SV_HostMigrationStart_f, {}, {}},
    {"sendNoDelta", SV_SendNoDelta_f, {}, {}},
    {"sendNewBaseline", SV_SendNewBaseline_f, {}, {}},
    {"logmessage", SV_LogMessage_f, {}, {}},
    {"ai", Cmd_AI_f, {}, {}},
};

void SV_AddOperatorCommands()
{
    static bool s_added;
    if (s_added)
        return;
    s_added = true;
    for (OperatorCommand &command : s_operatorCommands) {
        // The command table knows "say" as a client command this server ignores; the operator's
        // chat takes its place.
        cmd_function_t *known = Cmd_FindCommand(command.name);
        // Only a record that is not this entry's own is removed, which frees the name for the
        // registration that follows.
        if (known && known != &command.mainRecord)
            Cmd_RemoveCommand(command.name);
        Cmd_AddCommand(command.name, Cbuf_AddServerText_f, &command.mainRecord);
        Cmd_AddServerCommand(command.name, command.function, &command.serverRecord);
    }
    Cmd_SetAutoComplete("map", "maps/mp", "d3dbsp");
    Cmd_SetAutoComplete("devmap", "maps/mp", "d3dbsp");
}
