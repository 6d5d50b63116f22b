#include "server/sv_ccmds.h"

#include <cstdlib>
#include <cstring>

#include "database/db_registry.h"
#include "database/db_zones.h"
#include "demo/demo_services_core.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "server/sv_world.h"
#include "universal/q_shared.h"

enum : int {
    MAP_BASE_NAME_SIZE = 64,
};

static cmd_function_t SV_Map_f_VAR;
static cmd_function_t SV_Map_f_SERVER_VAR;
static cmd_function_t SV_DevMap_f_VAR;
static cmd_function_t SV_DevMap_f_SERVER_VAR;

void SV_MapBaseName(const char *name, char *out, int outSize)
{
    static const char prefix[] = "maps/mp/";
    static const char extension[] = ".d3dbsp";
    if (!I_strnicmp(name, prefix, sizeof(prefix) - 1))
        name += sizeof(prefix) - 1;
    I_strlcpy(out, name, outSize);
    const int length = static_cast<int>(std::strlen(out));
    const int extensionLength = static_cast<int>(sizeof(extension)) - 1;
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
    if (IsFastFileLoad())
        return DB_FastFileExists(baseName);
    return SV_MapFileExists(baseName);
}

void SV_MapCommand()
{
    if (SV_CmdArgCount() < 2 || !SV_Cmd_Argv(1)[0])
        return;
    const int keepFiles = SV_CmdArgCount() > 2 ? std::atoi(SV_Cmd_Argv(2)) : 0;
    const int persist = SV_CmdArgCount() > 3 ? std::atoi(SV_Cmd_Argv(3)) : 0;
    char mapName[MAP_BASE_NAME_SIZE];
    SV_MapBaseName(SV_Cmd_Argv(1), mapName, sizeof(mapName));
    if (!SV_MapIsAvailable(mapName)) {
        Com_PrintError(CON_CHANNEL_ERROR, "Can't find map \"%s\".\n", mapName);
        return;
    }
    if (!Demo_IsIdle())
        Demo_Stop(false);
    for (char *c = mapName; *c; ++c) {
        if (*c == '\\' || *c == ':')
            *c = '/';
    }
    SV_SpawnServer(Com_LocalClients_GetPrimary(), mapName, keepFiles, persist);
}

void SV_AddOperatorCommands()
{
    static bool s_added;
    if (s_added)
        return;
    s_added = true;
    Cmd_AddCommand("map", Cbuf_AddServerText_f, &SV_Map_f_VAR);
    Cmd_AddServerCommand("map", SV_MapCommand, &SV_Map_f_SERVER_VAR);
    Cmd_SetAutoComplete("map", "maps/mp", "d3dbsp");
    Cmd_AddCommand("devmap", Cbuf_AddServerText_f, &SV_DevMap_f_VAR);
    Cmd_AddServerCommand("devmap", SV_MapCommand, &SV_DevMap_f_SERVER_VAR);
    Cmd_SetAutoComplete("devmap", "maps/mp", "d3dbsp");
}
