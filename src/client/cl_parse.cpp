#include "client/cl_parse.h"

#include <cstdlib>
#include <cstring>

#include "DynEntity/dynent_client.h"
#include "bgame/bg_factions.h"
#include "cgame/cg_destructible.h"
#include "cgame/cg_main.h"
#include "client/cl_input_mp.h"
#include "client/cl_migration.h"
#include "client/cl_cgame_mp.h"
#include "client/cl_console.h"
#include "client/cl_dvars.h"
#include "client/cl_gamestate.h"
#include "client/cl_hunk_users.h"
#include "client/cl_renderer.h"
#include "client/cl_scrn.h"
#include "client/cl_skel.h"
#include "client/cl_snapshot.h"
#include "client/client.h"
#include "client/cl_server_load.h"
#include "universal/assertive.h"
#include "database/db_registry.h"
#include "database/db_zones.h"
#include "demo/demo.h"
#include "glass/glass_client.h"
#include "physics/phys_rope.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/com_content.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/files.h"
#include "qcommon/huffman.h"
#include "qcommon/msg_netfields.h"
#include "universal/com_constantconfigstrings.h"
#include "universal/com_filters.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"
#include "ui/ui_gameinfo.h"
#include "ui/ui_loadscreen.h"

enum : int {
    CS_SERVERINFO = 0,
    CS_SYSTEMINFO = 1,
    CS_SERVERID = 3,
    GAMESTATE_NAME_SIZE = 32,
    SERVERINFO_NAME_SIZE = 64,
    GAMESTATE_MAX_CLIENTS = 18,
    SYSTEMINFO_BUFFER_SIZE = 8192,
    DEMO_VERSION_WITH_BSP_CHECKSUM = 8,
    // The dvars the server's system info is meant for.
    DVAR_SYSTEMINFO = 0x8,
    // Playlist ids lie below the playlist table's size.
    CL_PLAYLIST_LIMIT = 200,
};

static const char *const s_svcNames[SVC_CODE_COUNT] = {
    "svc_nop",          "svc_gamestate",         "svc_configstring", "svc_gameinformation",
    "svc_baseline",     "svc_entitycache",       "svc_dynentstate",  "svc_destructiblestate",
    "svc_ropestate",    "svc_glassstate",        "svc_serverCommand", "svc_download",
    "svc_snapshot",     "svc_servercommands",    "svc_EOF",
};

// The raw message as it came, for looking at later.
static void CL_SaveBadPacket(const msg_t *msg)
{
    if (FS_Initialized())
        FS_WriteFile("badpacket.dat", msg->data, msg->cursize);
}

static void CL_IllegibleMessage(msg_t *msg, const char *where, int code)
{
    CL_SaveBadPacket(msg);
    Com_PrintError(CON_CHANNEL_ERROR, "%s %d\n", where, code);
    msg->overflowed = 1;
}

static void CL_ParseServerCommand(ClientConnection *clc, msg_t *msg)
{
    const int32_t sequence = MSG_ReadLong(msg);
    char text[CLIENT_SERVER_COMMAND_SIZE];
    MSG_ReadString(msg, text, sizeof(text));
    if (msg->overflowed || sequence <= clc->serverCommandSequence)
        return;
    clc->serverCommandSequence = sequence;
    std::memcpy(clc->serverCommands[sequence & (CLIENT_SERVER_COMMANDS - 1)], text, sizeof(text));
}

void CL_ParseServerMessage(int localClientNum, msg_t *incoming)
{
    const PixNamedEventScope profile("CL_ParseServerMessage");
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!clc) {
        incoming->overflowed = 1;
        return;
    }
    if (Dvar_GetInt(cl_shownet) > 0)
        Com_Printf(CON_CHANNEL_CLIENT, "%i ", incoming->cursize);
    if (Dvar_GetInt(cl_shownet) > 1)
        Com_Printf(CON_CHANNEL_CLIENT, "------------------\n");
    const int unread = incoming->cursize - incoming->readcount;
    if (unread > CL_MESSAGE_BUFFER_SIZE) {
        Com_Error(ERR_DROP, "Compressed msg overflow in CL_ParseServerMessage");
        return;
    }
    // One byte more than a message holds tells a body that decompressed too large.
    static uint8_t s_body[CL_MESSAGE_BUFFER_SIZE + 1];
    const int size =
        unread > 0 ? MSG_DecompressBody(incoming->data + incoming->readcount, unread, s_body, sizeof(s_body)) : 0;
    if (size > CL_MESSAGE_BUFFER_SIZE) {
        incoming->overflowed = 1;
        return;
    }
    msg_t msg;
    MSG_InitReadOnly(&msg, s_body, size);
    MSG_BeginReading(&msg);
    for (;;) {
        const int code = MSG_ReadByte(&msg);
        if (code == svc_EOF || msg.overflowed) {
            if (Dvar_GetInt(cl_shownet) > 2)
                Com_Printf(CON_CHANNEL_CLIENT, "%3i:END OF MESSAGE\n", msg.readcount - 1);
            if (msg.overflowed)
                incoming->overflowed = 1;
            return;
        }
        if (Dvar_GetInt(cl_shownet) > 1) {
            if (code < SVC_CODE_COUNT)
                Com_Printf(CON_CHANNEL_CLIENT, "%3i:%s\n", msg.readcount - 1, s_svcNames[code]);
            else
                Com_Printf(CON_CHANNEL_CLIENT, "%3i:BAD CMD %i\n", msg.readcount - 1, code);
        }
        switch (code) {
        case svc_nop:
            break;
        case svc_gamestate:
            CL_ParseGamestate(localClientNum, &msg);
            break;
        case svc_serverCommand:
            CL_ParseServerCommand(clc, &msg);
            break;
        case svc_snapshot:
            CL_ParseSnapshot(localClientNum, &msg);
            break;
        default:
            CL_SaveBadPacket(incoming);
            Com_PrintError(CON_CHANNEL_ERROR, "CL_ParseServerMessage: Illegible server message %d\n", code);
            incoming->overflowed = 1;
            return;
        }
        if (msg.overflowed) {
            incoming->overflowed = 1;
            return;
        }
    }
}

bool CL_IsLoadableMapName(const char *mapName)
{
    return mapName[0] && !std::strpbrk(mapName, "/\\:") && !std::strstr(mapName, "..");
}

void CL_CheckBSPCheckSum(uint32_t serverChecksum)
{
    // Before a map is loaded there is no checksum of ours to agree with.
    const uint32_t ours = Com_IsBspLoaded() ? Com_GetBspChecksum() : 0;
    if (Demo_IsPlaying()) {
        Com_DPrintf(CON_CHANNEL_CLIENT,
                    "%s: Skipping BSP checksum in demo playback. Our checksum is %u Server checksum is %u\n",
                    "CL_CheckBSPCheckSum", ours, serverChecksum);
        return;
    }
    if (ours == serverChecksum) {
        Com_DPrintf(CON_CHANNEL_CLIENT, "%s: BSP checksum ok - %u\n", "CL_CheckBSPCheckSum", ours);
        return;
    }
    Com_PrintError(CON_CHANNEL_ERROR, "%s: Our BSP checksum is %u but the server's is %u!!\n", "CL_CheckBSPCheckSum",
                   ours, serverChecksum);
    if (cl_bspmismatchFatal && Dvar_GetBool(cl_bspmismatchFatal))
        Com_Error(ERR_DROP, "BSP checksum mismatch");
}

void CL_ReadGameStateHeader(int, msg_t *msg)
{
    int32_t *words = cls.gameState.headerWords;
    std::memset(cls.gameState.headerWords, 0, sizeof(cls.gameState.headerWords));
    for (int i = 0; i < 3; ++i)
        words[i] = MSG_ReadLong(msg);
    const bool hasChecksum = !Demo_IsPlaying() || Demo_GetVersion() >= DEMO_VERSION_WITH_BSP_CHECKSUM;
    if (hasChecksum)
        words[3] = MSG_ReadLong(msg);
    words[4] = MSG_ReadLong(msg);
    words[5] = MSG_ReadLong(msg);
    if (hasChecksum && !msg->overflowed)
        CL_CheckBSPCheckSum(static_cast<uint32_t>(words[3]));
}

void CL_ReadServerId(int localClientNum)
{
    char text[CLIENT_SERVER_COMMAND_SIZE];
    CL_GetConfigString(CS_SERVERID, text, sizeof(text));
    if (ClientActive *cl = CL_GetLocalClientGlobals(localClientNum))
        cl->serverId = std::atoi(text);
}

// A dvar the server's system info may set: one meant for it that is neither read-only nor
// write-protected, or one not known here.
static void CL_SetSystemInfoDvar(const char *name, const char *value)
{
    if (!name[0] || !Dvar_IsValidName(name))
        return;
    if (const dvar_t *dvar = Dvar_FindVar(name)) {
        const uint32_t flags = Dvar_GetFlags(dvar);
        if ((flags & DVAR_SYSTEMINFO) && !(flags & (DVAR_READONLY | DVAR_WRITEPROTECTED)))
            Dvar_SetFromStringFromSource(dvar, value, DVAR_SOURCE_EXTERNAL);
        return;
    }
    Dvar_SetFromStringByNameFromSource(name, value, DVAR_SOURCE_EXTERNAL, DVAR_EXTERNAL);
}

void CL_ApplySystemInfo(int localClientNum)
{
    if (Demo_IsPlaying())
        return;
    static char s_systemInfo[CLIENT_GAMESTATE_DATA_SIZE];
    CL_GetConfigString(CS_SYSTEMINFO, s_systemInfo, sizeof(s_systemInfo));
    const bool localServer = CL_IsServerRunning(localClientNum);
    // Info_ValueForKey refuses texts whose pairs do not fit its buffers; such a system info
    // sets nothing.
    if (!Info_PairsFit(s_systemInfo))
        return;
    if (!localServer && CL_GetLocalClientConnectionState(localClientNum) < CA_ACTIVE &&
        !std::atoi(Info_ValueForKey(s_systemInfo, "sv_cheats")))
        Dvar_ResetCheatDvars();
    const bool pure = std::atoi(Info_ValueForKey(s_systemInfo, "sv_pure")) != 0;
    if (pure) {
        static char s_sums[SYSTEMINFO_BUFFER_SIZE];
        I_strlcpy(s_sums, Info_ValueForKey(s_systemInfo, "sv_xqds"), sizeof(s_sums));
        FS_PureServerSetLoadedXqds(s_sums, Info_ValueForKey(s_systemInfo, "sv_xqdNames"));
        I_strlcpy(s_sums, Info_ValueForKey(s_systemInfo, "sv_referencedXqds"), sizeof(s_sums));
        FS_ServerSetReferencedXqds(s_sums, Info_ValueForKey(s_systemInfo, "sv_referencedXqdNames"));
    }
    {
        static char s_sums[SYSTEMINFO_BUFFER_SIZE];
        I_strlcpy(s_sums, Info_ValueForKey(s_systemInfo, "sv_referencedFFCheckSums"), sizeof(s_sums));
        FS_ServerSetReferencedFFs(s_sums, Info_ValueForKey(s_systemInfo, "sv_referencedFFNames"));
    }
    if (!localServer) {
        static char s_key[SYSTEMINFO_BUFFER_SIZE];
        static char s_value[SYSTEMINFO_BUFFER_SIZE];
        const char *head = s_systemInfo;
        while (*head) {
            // Info_NextKeyValue writes a pair as long as the text: both buffers hold the whole.
            if (std::strlen(head) >= SYSTEMINFO_BUFFER_SIZE)
                break;
            Info_NextKeyValue(&head, s_key, s_value);
            CL_SetSystemInfoDvar(s_key, s_value);
        }
    }
    cls.pureServer = pure;
}

// The map and game type of the server info (config string 0).
// A server running a playlist makes it the current one, with its entry; a playlist id outside
// the table is not taken.
static void CL_TakeServerPlaylist(const char *serverInfo)
{
    if (!std::atoi(Info_ValueForKey(serverInfo, "playlist_enabled")))
        return;
    const int playlist = std::atoi(Info_ValueForKey(serverInfo, "playlist"));
    if (playlist >= 0 && playlist < CL_PLAYLIST_LIMIT)
        Dvar_SetFromStringByName("playlist", va("%i", playlist));
    Dvar_SetFromStringByName("playlist_entry", Info_ValueForKey(serverInfo, "playlist_entry"));
}

static void CL_ReadServerMap(char *mapName, char *gameType)
{
    static char s_serverInfo[CLIENT_GAMESTATE_DATA_SIZE];
    CL_GetConfigString(CS_SERVERINFO, s_serverInfo, sizeof(s_serverInfo));
    const bool fits = Info_PairsFit(s_serverInfo);
    I_strlcpy(mapName, fits ? Info_ValueForKey(s_serverInfo, "mapname") : "", SERVERINFO_NAME_SIZE);
    I_strlcpy(gameType, fits ? Info_ValueForKey(s_serverInfo, "g_gametype") : "", SERVERINFO_NAME_SIZE);
    if (fits)
        CL_TakeServerPlaylist(s_serverInfo);
}

// A map of the maps table is playable when its map pack is here; a map the table does not list
// is one of the base maps.
static bool CL_IsMapPackOfMapAvailable(const char *mapName)
{
    for (int i = 0; i < g_uiGameInfo.mapCount && i < UI_MAX_MAPS; ++i) {
        if (!I_stricmp(g_uiGameInfo.maps[i].loadName, mapName))
            return Content_IsMapPackAvailable(g_uiGameInfo.maps[i].mapPackIndex);
    }
    return true;
}

void CL_DownloadsComplete(int localClientNum)
{
    // The other threads leave what they do with the last map's state first.
    Com_SyncThreads();
    CL_GetLocalClientState(localClientNum)->connectionState = CA_LOADING;
    Com_Printf(CON_CHANNEL_CLIENT, "Setting state to CA_LOADING in CL_DownloadsComplete\n");
    // The own server's new game state after a migration: the running client game restarts.
    if (CL_IsServerRunning(localClientNum) && CL_LocalClient_IsCGameInitialized(localClientNum)) {
        CL_RestartCGame(localClientNum);
        return;
    }
    // A remote server's map: the renderer starts afresh for it, which ends the last map's client
    // game with the hunk users, and the menus and the developer menu start again (the own
    // server's client keeps what its map start set up).
    if (!CL_IsServerRunning(localClientNum) && CL_LocalClient_IsRunning(localClientNum)) {
        char mapName[SERVERINFO_NAME_SIZE];
        char gameType[SERVERINFO_NAME_SIZE];
        CL_ReadServerMap(mapName, gameType);
        if (!CL_IsMapPackOfMapAvailable(mapName))
            Com_Error(ERR_DROP, "PLATFORM_MISSINGMAP");
        if (!cl_levelUnloaded)
            CL_UnloadLevelZones();
        // Spent: the next map's load unloads again.
        cl_levelUnloaded = 0;
        UI_SetMapInfo(mapName, gameType);
        CL_UpdateScreen();
        CL_StopRendererForMapLoad();
        ASSERT_MSG(!cls.hunkUsersStarted, "%s", "(!cls.hunkUsersStarted)");
        CL_StartRenderer();
        CL_BeginHunkUsers();
        CL_UpdateScreen();
    }
    if (CG_GetLocalClientGlobals(localClientNum) && !CL_LocalClient_IsCGameInitialized(localClientNum)) {
        if (cl_paused)
            Dvar_SetInt(cl_paused, 1);
        CL_InitCGame(localClientNum);
    }
    // Three packets at once tell the server the game state arrived, whichever of them gets there.
    for (int i = 0; i < 3; ++i)
        CL_WritePacket(localClientNum);
}

// The commands of the game state up to svc_EOF; false when the message was refused.
static bool CL_ParseGamestateCommands(ClientActive *cl, msg_t *msg)
{
    for (;;) {
        const int code = MSG_ReadByte(msg);
        if (msg->overflowed)
            return false;
        if (code == svc_EOF)
            return true;
        if (code == svc_configstring) {
            CL_ReadConfigStrings(msg);
            CL_ReadConfigVector();
        } else if (code == svc_baseline) {
            const int number = MSG_ReadBits(msg, BASELINE_INDEX_BITS);
            if (number < 0 || number >= CLIENT_MAX_ENTITIES) {
                Com_Error(ERR_DROP, "\x15"
                                    "Baseline number out of range: %i",
                          number);
                return false;
            }
            static const entity_state_t s_zero{};
            MSG_ReadDeltaEntity(msg, 0, &s_zero, &cl->entityBaselines[number], number, MAX_ENTITY_DELTA_FIELDS);
        } else if (code == svc_gameinformation) {
            cls.gameState.gameInformation = MSG_ReadLong(msg);
        } else {
            CL_IllegibleMessage(msg, "CL_ParseGamestate: bad command byte", code);
            return false;
        }
        if (msg->overflowed)
            return false;
    }
}

// Each world block follows its code; another code makes the message illegible.
static bool CL_ExpectBlock(msg_t *msg, int code)
{
    const int read = MSG_ReadByte(msg);
    if (read == code && !msg->overflowed)
        return true;
    CL_IllegibleMessage(msg, "CL_ParseGamestate: bad command byte", read);
    return false;
}

static void CL_ParseGamestateWorld(int localClientNum, msg_t *msg)
{
    if (!CL_ExpectBlock(msg, svc_dynentstate))
        return;
    DynEntCl_ParseGameState(msg, localClientNum);
    if (!CL_ExpectBlock(msg, svc_destructiblestate))
        return;
    CG_ParseDestructibleGameState(msg, localClientNum);
    if (!CL_ExpectBlock(msg, svc_ropestate))
        return;
    Rope_ParseGameState(msg, localClientNum);
    if (!CL_ExpectBlock(msg, svc_glassstate))
        return;
    // A map without panes has no glass block.
    if (clGlasses)
        GlassCl_ParseSnapshot(clGlasses, msg, true);
    if (msg->overflowed)
        return;
    MSG_ReadInt64(msg);
    if (!Com_GametypeSettings_ReadFromMsg(msg)) {
        Com_Error(ERR_DROP, "EXE_GAMESETTINGS");
        return;
    }
    const int value = MSG_ReadLong(msg);
    if (!msg->overflowed)
        cls.gameState.gameStateValue = value;
}

void CL_ParseGamestate(int localClientNum, msg_t *msg)
{
    // A new game state starts with an empty console line and empty message windows.
    Con_ClearForLocalClient(localClientNum);
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!clc || !cl) {
        msg->overflowed = 1;
        return;
    }
    clc->connectPacketCount = 0;
    // Nothing of an earlier map's record (baselines, snapshots) serves this one; across a host
    // switch the player's stance and weapons stay as they were.
    const ClientInputWords input = CL_GetInputWords(cl);
    CL_ResetClientActive(localClientNum);
    if (CL_GetLocalClientMigrationState(localClientNum) != 0) {
        CL_StartSkelFrame(localClientNum);
        CL_SetInputWords(cl, input);
    }
    MSG_ClearLastReferencedEntity(msg);
    CL_ClearConfigStrings();
    CL_ReadConfigVector();
    clc->serverCommandSequence = MSG_ReadLong(msg);
    char mapName[GAMESTATE_NAME_SIZE + 1];
    char gameType[GAMESTATE_NAME_SIZE + 1];
    MSG_ReadString(msg, mapName, sizeof(mapName));
    MSG_ReadString(msg, gameType, sizeof(gameType));
    CL_ReadGameStateHeader(localClientNum, msg);
    const int serverChecksum = MSG_ReadLong(msg);
    if (msg->overflowed)
        return;
    // The map name becomes part of a file name: one that could leave the map folder is refused.
    if (!CL_IsLoadableMapName(mapName) || !gameType[0]) {
        Com_Error(ERR_DROP, "PLATFORM_MISSINGMAP");
        return;
    }
    // Each game state starts without constant config strings; the menu zone has none to load.
    CCS_Clear();
    if (!Com_IsUIZone(mapName))
        CCS_LoadConstantConfigStrings(mapName, gameType);
    CCS_ValidateChecksum(serverChecksum, CCS_GetChecksum());
    CL_ClearConfigStrings();
    cls.gameState.gameInformation = 0;
    cls.gameState.gameStateValue = 0;
    if (!CL_ParseGamestateCommands(cl, msg))
        return;
    const int clientNum = MSG_ReadLong(msg);
    if (msg->overflowed)
        return;
    if (clientNum < 0 || clientNum >= GAMESTATE_MAX_CLIENTS) {
        Com_PrintError(CON_CHANNEL_ERROR, "CL_ParseGamestate: bad clientNum %i\n", clientNum);
        clc->clientNum = 0;
        msg->overflowed = 1;
        return;
    }
    clc->clientNum = clientNum;
    clc->checksumFeed = MSG_ReadLong(msg);
    if (msg->overflowed)
        return;
    // What the system info and the map load read must be in the asset database first.
    if (IsFastFileLoad())
        DB_SyncXAssets();
    CL_ReadServerId(localClientNum);
    CL_ApplySystemInfo(localClientNum);
    CL_DownloadsComplete(localClientNum);
    CL_ParseGamestateWorld(localClientNum, msg);
    if (!msg->overflowed) {
        // The teams' colours follow the factions of this map and game type.
        BG_ResetFactionColors();
        BG_LoadFactionColors(mapName);
        CL_RestoreMigrationInputState(localClientNum);
    }
    if (cl_paused)
        Dvar_SetInt(cl_paused, 0);
}
