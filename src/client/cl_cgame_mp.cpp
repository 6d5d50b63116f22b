#include "client/cl_cgame_mp.h"

#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bgame/bg_state.h"
#include "cgame/cg_entity_reset.h"
#include "cgame/cg_ents_missile.h"
#include "cgame/cg_fx_frame.h"
#include "cgame/cg_init.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "EffectsCore/fx_lifecycle.h"
#include "cgame/cg_configstrings.h"
#include "cgame/cscr_mp_clientfields.h"
#include "cgame/cg_vehicle.h"
#include "client/cl_console.h"
#include "client/cl_dvars.h"
#include "client/cl_cgame.h"
#include "qcommon/com_bsp.h"
#include "client/cl_gamestate.h"
#include "database/db_file_load.h"
#include "database/db_zones.h"
#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "server/sv_init.h"
#include "universal/com_hunk.h"
#include "cgame/cg_snapshot.h"
#include "database/db_registry.h"
#include "qcommon/com_levelzones.h"
#include "client/cl_parse.h"
#include "gfx_d3d/r_add_staticmodel.h"
#include "gfx_d3d/r_buffers.h"
#include "live/live_client_map.h"
#include "universal/memtrack.h"
#include "client/cl_snapshot.h"
#include "client/cl_cgame.h"
#include "client/cl_cgame_servercmds.h"
#include "cgame/cg_servercmds.h"
#include "gfx_d3d/r_world.h"
#include "demo/demo.h"
#include "demo/demo_download.h"
#include "demo/demo_play.h"
#include "sound/snd_queue.h"
#include "ui/ui_active.h"
#include "ui/ui_frame.h"
#include "qcommon/cm_load.h"
#include "qcommon/cm_world.h"
#include "qcommon/com_bsp_load_obj.h"
#include "universal/com_stringtable.h"
#include "client/client.h"
#include "qcommon/com_error.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/common.h"
#include "qcommon/dvar_table.h"
#include "qcommon/files.h"
#include "universal/com_hunk.h"
#include "universal/q_parse.h"
#include "qcommon/dvar.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "universal/assertive.h"

enum : int {
    // Slots the snapshot does not fill, so a reader of them shows.
    UNFILLED_SLOT_FILL = 0xAA,
    // snapFlags: the server does not count the client as in the game yet.
    SNAPFLAG_NOT_ACTIVE_SNAP = 0x2,
    ZOMBIES_SNAPSHOT_DELAY = 40,
};

// Time deltas beyond this many milliseconds (times the time scale) reset the clock, beyond the
// second they are halved.
constexpr float TIME_DELTA_RESET_MSEC = 1000.0f;
constexpr float TIME_DELTA_FAST_MSEC = 100.0f;

int snapshotRenderDelay = 5;

static const char HUNK_USAGE_FILE[] = "hunkusage.dat";
static const char HUNK_USAGE_TEMP_FILE[] = "hunkusage.dat.tmp";
char cl_clientMapFileName[CL_MAP_FILE_NAME_SIZE];
static int s_expectedHunkUsage;

int CL_GetSnapshot(int localClientNum, int snapshotNumber, snapshot_t *snapshot)
{
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!cl || !cl->snapshots)
        return 0;
    if (snapshotNumber > cl->snap.messageNum) {
        Com_Error(ERR_DROP, "\x15"
                            "CL_GetSnapshot: snapshotNumber > cl->snapshot.messageNum");
        return 0;
    }
    if (static_cast<int64_t>(cl->snap.messageNum) - snapshotNumber >= cl->snapshotCount)
        return 0;
    const clSnapshot_t *clSnap = &cl->snapshots[snapshotNumber & cl->snapshotMask];
    if (!clSnap->valid || clSnap->messageNum != snapshotNumber)
        return 0;
    if (!CL_RingStillHolds(cl->parseEntitiesNum, clSnap->parseEntitiesNum, cl->parseEntityCount, 1) ||
        !CL_RingStillHolds(cl->parseClientsNum, clSnap->parseClientsNum, cl->parseClientCount, 1) ||
        !CL_RingStillHolds(cl->parseActorsNum, clSnap->parseActorsNum, cl->parseActorCount, 1) ||
        !CL_RingStillHolds(cl->parseMatchStatesNum, clSnap->parseMatchStateNum, cl->matchStateCount, 1))
        return 0;

    snapshot->snapFlags = clSnap->snapFlags;
    snapshot->serverCommandSequence = clSnap->serverCommandNum;
    snapshot->ping = clSnap->ping;
    snapshot->serverTime = clSnap->serverTime;
    snapshot->physicsTime = clSnap->serverTimeWord;
    std::memcpy(&snapshot->ps, &clSnap->ps, sizeof(snapshot->ps));
    std::memcpy(&snapshot->matchState, &cl->matchStates[CL_RingSlot(clSnap->parseMatchStateNum, cl->matchStateCount)],
                sizeof(snapshot->matchState));

    int count = clSnap->numEntities;
    if (count > SNAPSHOT_MAX_ENTITIES) {
        // Editing effects fills maps with entities: no report then. No status monitor runs here
        // to take the warning entry.
        const dvar_t *statmon = Dvar_FindVar("com_statmon");
        if (!CG_IsCreateFxEnabled()) {
            if (statmon && Dvar_GetBool(statmon))
                Com_PrintError(CON_CHANNEL_ERROR,
                               "Too many client entities in snapshot ignoring remaining %d > %d.\n", count,
                               SNAPSHOT_MAX_ENTITIES);
            else
                Com_DPrintf(CON_CHANNEL_CLIENT, "CL_GetSnapshot: truncated %i entities to %i\n", count,
                            SNAPSHOT_MAX_ENTITIES);
        }
        count = SNAPSHOT_MAX_ENTITIES;
    }
    const bool baseline = (clSnap->snapFlags & SNAPFLAG_BASELINE_SNAP) != 0;
    // A baseline snapshot's entities are the no-delta store, which holds no more than it read.
    if (baseline && count > cls.nextNoDeltaEntity)
        count = cls.nextNoDeltaEntity;
    if (count < 0)
        count = 0;
    // Numbers come from the server: one outside the entity range or seen before is left out.
    uint32_t seen[CLIENT_MAX_ENTITIES / 32] = {};
    const bool demoPlaying = Demo_IsPlaying();
    int handed = 0;
    for (int i = 0; i < count; ++i) {
        const entity_state_t *from =
            baseline ? &cls.noDeltaEntities[i]
                     : &cl->parseEntities[CL_RingSlot(clSnap->parseEntitiesNum + i, cl->parseEntityCount)];
        const int number = from->number;
        if (number < 0 || number >= CLIENT_MAX_ENTITIES || (seen[number >> 5] & (1u << (number & 31))))
            continue;
        seen[number >> 5] |= 1u << (number & 31);
        // The film's viewer does not see what the player hides.
        if (demoPlaying && Demo_IsEntityHiddenFromViewer(number))
            continue;
        std::memcpy(&snapshot->entities[handed++], from, sizeof(snapshot->entities[0]));
    }
    snapshot->numEntities = handed;

    std::memset(snapshot->clients, UNFILLED_SLOT_FILL, sizeof(snapshot->clients));
    int clientCount = clSnap->numClients < SNAPSHOT_MAX_CLIENTS ? clSnap->numClients : SNAPSHOT_MAX_CLIENTS;
    if (clientCount < 0)
        clientCount = 0;
    for (int i = 0; i < clientCount; ++i)
        std::memcpy(&snapshot->clients[i],
                    &cl->parseClients[CL_RingSlot(clSnap->parseClientsNum + i, cl->parseClientCount)],
                    sizeof(snapshot->clients[i]));
    snapshot->numClients = clientCount;

    std::memset(snapshot->actors, UNFILLED_SLOT_FILL, sizeof(snapshot->actors));
    int actorCount = clSnap->numActors < SNAPSHOT_MAX_ACTORS ? clSnap->numActors : SNAPSHOT_MAX_ACTORS;
    if (actorCount < 0)
        actorCount = 0;
    for (int i = 0; i < actorCount; ++i)
        std::memcpy(&snapshot->actors[i],
                    &cl->parseActors[CL_RingSlot(clSnap->parseActorsNum + i, cl->parseActorCount)],
                    sizeof(snapshot->actors[i]));
    snapshot->numActors = actorCount;
    return 1;
}

void CL_GetCurrentSnapshotNumber(int localClientNum, int *snapshotNumber, int *serverTime)
{
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    *snapshotNumber = cl ? cl->snap.messageNum : 0;
    *serverTime = cl ? cl->snap.serverTime : 0;
}

static bool CL_UsesFastFiles()
{
    const dvar_t *useFastFile = Dvar_FindVar("useFastFile");
    return !useFastFile || Dvar_GetBool(useFastFile);
}

void CL_InitCGame(int localClientNum)
{
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!clc)
        return;
    const bool localServer = CL_IsServerRunning(localClientNum);
    const int start = Sys_Milliseconds();
    Con_ClearGameWindows(localClientNum);
    static char s_serverInfo[CLIENT_GAMESTATE_DATA_SIZE];
    CL_GetConfigString(0, s_serverInfo, sizeof(s_serverInfo));
    char mapName[64];
    I_strlcpy(mapName, Info_PairsFit(s_serverInfo) ? Info_ValueForKey(s_serverInfo, "mapname") : "", sizeof(mapName));
    cl_clientMapFileName[0] = 0;
    // The name comes from the server and becomes part of a file name.
    if (!CL_IsLoadableMapName(mapName)) {
        Com_Error(ERR_DROP, "PLATFORM_MISSINGMAP");
        return;
    }
    // A local server has set it to its own map already.
    if (const dvar_t *mapDvar = Dvar_FindVar("mapname"); mapDvar && !localServer && !Demo_IsPlaying())
        Dvar_SetString(mapDvar, mapName);
    Com_GetBspFilename(cl_clientMapFileName, sizeof(cl_clientMapFileName), mapName);
    if (!localServer) {
        Com_ResetClientDObjs();
        // A remote server's map: its zones went with the last map and the client loads them (a
        // film played over zones already there keeps them).
        if (CL_UsesFastFiles()) {
            if (!DB_IsZoneLoaded(mapName))
                Com_LoadLevelZones(mapName);
            DB_SyncXAssets();
        } else {
            CL_SetExpectedHunkUsage(cl_clientMapFileName);
        }
    }
    // A new map's textures load again.
    clc->areTexturesLoaded = 0;
    CL_GetLocalClientState(localClientNum)->connectionState = CA_LOADING;
    Com_Printf(CON_CHANNEL_CLIENT, "Setting state to CA_LOADING in CL_InitCGame\n");
    CL_LocalClient_SetFlags(localClientNum, LCF_CGAME_INIT_CALLED);
    CL_ClearBigConfigString();
    CG_SetServerCommandSource(CL_CGameNeedsServerCommand);
    // Bits the menus set over the last game do not carry into this one.
    UI_ClearVisibilityBits(localClientNum);
    CG_Init(localClientNum, clc->serverMessageSequence, clc->lastExecutedServerCommand, clc->clientNum);
    CL_LocalClient_SetFlags(localClientNum, LCF_CGAME_INITIALIZED);
    cg_mediaLoaded = true;

    R_BeginRemoteScreenUpdate();
    CL_SetLocalClientConnectionState(localClientNum, CA_PRIMED);
    Com_Printf(CON_CHANNEL_CLIENT, "CL_InitCGame: %5.2f seconds\n", (Sys_Milliseconds() - start) / 1000.0);
    // The dedicated server's renderer never registers: nothing to end there.
    if (rg.registered) {
        R_InitPermapMaterials();
        R_EndRegistration();
    }
    Com_TouchMemory();
    Con_ClearGameWindows(localClientNum);
    Con_InitGameMsgChannels();
    Live_OnClientMapStart();
    R_EndRemoteScreenUpdate();
    // After the loading-screen bracket: a hunk-usage file error ends the start-up.
    if (!CL_UsesFastFiles())
        CL_UpdateLevelHunkUsage();
    else
        DB_SyncXAssets();
    // The level's assets are in: the client game's UI starts over them.
    Com_StartClientGameUi();
    // A level without the asset (loose files) keeps the cache as it is.
    if (!localServer && DB_XAssetExists(ASSET_TYPE_SKINNEDVERTS, "skinnedVerts"))
        R_CreateSkinnedCacheVbPool(DB_FindXAssetHeader(ASSET_TYPE_SKINNEDVERTS, "skinnedVerts", false, 0).skinnedVerts);
    // The load is no frame of the game: the next frame is timed from here.
    Com_ResetFrameTime();
}

void CL_ResetTimeState(int localClientNum)
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!cl)
        return;
    cl->serverTimeDelta = cl->firstSnapServerTime - cls.realtime;
    for (user_cmd_t &cmd : cl->cmds)
        cmd.serverTime = 0;
}

void CL_FirstSnapshot(int localClientNum)
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!cl || !clc || (cl->snap.snapFlags & SNAPFLAG_NOT_ACTIVE_SNAP))
        return;
    SND_SetFrontendMusic("");
    CL_SetLocalClientConnectionState(localClientNum, CA_ACTIVE);
    clc->fastRestartPending = 0;
    // The game starts: the menus close (a zombies film keeps its theater menus). Menus that never
    // started have nothing open.
    if (cls.uiStarted && !(Com_SessionMode_IsZombiesGame() && Demo_IsPlaying()))
        UI_CloseAllMenus(localClientNum);
    cl->serverTime = cl->snap.serverTime;
    cl->firstSnapServerTime = cl->snap.serverTime;
    CL_ResetTimeState(localClientNum);
    Con_SetMessageStartTimes(localClientNum, cl->serverTime);
}

void CL_RequestTimeReset()
{
    for (int i = 0; i < cl_maxLocalClients; ++i) {
        if (ClientActive *cl = CL_GetLocalClientGlobals(i))
            cl->timeResetRequested = 1;
    }
}

static bool CL_ShowTimeDelta()
{
    return cl_showTimeDelta && Dvar_GetBool(cl_showTimeDelta);
}

void CL_AdjustTimeDelta(int localClientNum)
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!cl)
        return;
    if (Com_SessionMode_IsZombiesGame()) {
        cl->snapshotDelay = cl->snapshotDelay > 10 ? cl->snapshotDelay - 5 : 5;
        snapshotRenderDelay = cl->snapshotDelay;
    }
    cl->newSnapshots = 0;
    // A film keeps its own clock.
    if (Demo_IsPlaying())
        return;
    const int newest = cl->snap.serverTime;
    const int previous = cl->prevSnapServerTime;
    const int realtime = cls.realtime;
    const float scale = Com_GetTotalTimeScale();
    const int ideal = previous - realtime - snapshotRenderDelay;
    int diff = ideal - cl->serverTimeDelta;
    if (diff > 0) {
        if (newest - previous <= scale * TIME_DELTA_RESET_MSEC) {
            diff -= newest - previous;
            if (diff < 0)
                diff = 0;
        }
    } else {
        diff = -diff;
    }
    const int before = cl->serverTimeDelta;
    if (diff > scale * TIME_DELTA_RESET_MSEC) {
        Com_PrintWarning(CON_CHANNEL_CLIENT,
                         "Cl_AdjustTimeDelta RESET: snap is %i, last snap was %i, walltime is %i, current delta is %i, "
                         "old server time was %i, server time is %i\n",
                         newest, previous, realtime, cl->serverTimeDelta, cl->oldServerTime, cl->serverTime);
        cl->serverTimeDelta = newest - realtime - snapshotRenderDelay;
        cl->oldServerTime = newest;
        cl->serverTime = newest;
        if (CL_ShowTimeDelta())
            Com_Printf(CON_CHANNEL_CLIENT, "<RESET> ");
    } else if (diff > scale * TIME_DELTA_FAST_MSEC) {
        if (CL_ShowTimeDelta())
            Com_Printf(CON_CHANNEL_CLIENT, "<FAST> ");
        cl->serverTimeDelta = (cl->serverTimeDelta + ideal) >> 1;
    } else if (cl->extrapolatedSnapshot) {
        cl->serverTimeDelta -= 2;
        cl->extrapolatedSnapshot = 0;
    } else if (cl->serverTimeDelta < ideal) {
        ++cl->serverTimeDelta;
    } else if (cl->serverTimeDelta > ideal) {
        --cl->serverTimeDelta;
    }
    if (cl->serverTimeDelta != before)
        Con_ShiftMessageTimes(localClientNum, cl->serverTimeDelta - before);
    if (cl->serverTimeDelta != before && CL_ShowTimeDelta()) {
        const int clientTime = cl->serverTimeDelta + realtime;
        Com_Printf(CON_CHANNEL_CLIENT, "client time: %i, server time: %i, diff: %i\n", clientTime, newest,
                   clientTime - newest);
        Com_Printf(CON_CHANNEL_CLIENT, "ideal delta: %i, current delta: %i, diff: %i\n", ideal, cl->serverTimeDelta,
                   ideal - cl->serverTimeDelta);
    }
}

// The client game's map restarted for a migration restore; its first snapshots after it clear it.
static bool s_cgameMigrationRestored[MAX_LOCAL_CLIENTS];

// The map's textures count as loaded once the fast-file load is complete (or no zone is loading
// any more), or while the level editor's changes are loaded. A migration restore restarts the
// running client game's map first.
static void CL_CheckTexturesLoaded(int localClientNum)
{
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!clc || clc->areTexturesLoaded)
        return;
    const bool loaded = DB_GetLoadProgress() >= 1.0f || !DB_IsZoneLoading(~0) ||
                        (sv_loadMyChanges && Dvar_GetBool(sv_loadMyChanges));
    if (!loaded)
        return;
    if (CL_GetLocalClientMigrationState(localClientNum) != 0) {
        CG_KillEffectsForRestart(localClientNum);
        if (CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum)) {
            bgs_t *previous = BG_GetCurrentState();
            BG_SetCurrentState(&cg->bgs);
            CG_MapRestart(localClientNum, true);
            BG_SetCurrentState(previous);
        }
        clc->areTexturesLoaded = 1;
        s_cgameMigrationRestored[localClientNum] = true;
        return;
    }
    clc->areTexturesLoaded = 1;
    s_cgameMigrationRestored[localClientNum] = false;
}

// The old host's scoreboard does not carry over a migration restore: no client holds a place and
// the team scores and members start empty, for the new host's snapshots to fill.
static void CL_ClearRestoredScoreboard(CgameGlobals *cg)
{
    for (int32_t &client : cg->sortedClients)
        client = CG_MAX_CLIENTS;
    std::memset(cg->teamScores, 0, sizeof(cg->teamScores));
    std::memset(cg->teamClientBits, 0, sizeof(cg->teamClientBits));
}

// The pause dvars are integers (0 to 2).
static bool CL_DvarSet(const dvar_t *dvar)
{
    return dvar && Dvar_GetInt(dvar) != 0;
}

void CL_SetCGameTime(int localClientNum)
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!cl || localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return;
    const bool demoPlaying = Demo_IsPlaying();
    if (CL_GetLocalClientConnectionState(localClientNum) != CA_ACTIVE) {
        // A film feeds the client once the client game is up: messages until a snapshot came.
        if (demoPlaying && CL_LocalClient_IsCGameInitialized(localClientNum)) {
            if (!Demo_GetPlayback())
                Demo_InitPlayback(localClientNum);
            if (Demo_IsWaitingForDownloadData())
                Com_Printf(CON_CHANNEL_CLIENT, "Waiting for the next segment\n");
            while (!cl->newSnapshots && Demo_ReadNextMessage(localClientNum)) {
            }
        }
        if (CL_GetLocalClientConnectionState(localClientNum) == CA_PRIMED)
            CL_CheckTexturesLoaded(localClientNum);
        const ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
        if (CL_GetLocalClientConnectionState(localClientNum) == CA_PRIMED && clc && clc->areTexturesLoaded &&
            cl->newSnapshots) {
            cl->newSnapshots = 0;
            CL_FirstSnapshot(localClientNum);
            // A film's load ends here: its level and textures are in and its first snapshot
            // starts the game, so the load screen closes. A theater lobby hears of it.
            if (demoPlaying && CL_GetLocalClientConnectionState(localClientNum) == CA_ACTIVE)
                Demo_ReportFinishedLoading();
            if (CL_AllActiveLocalClientsInGame())
                CL_SetupViewports();
        }
        if (CL_GetLocalClientConnectionState(localClientNum) != CA_ACTIVE)
            return;
    }
    if (!cl->snap.valid) {
        Com_Error(ERR_DROP, "\x15"
                            "CL_SetCGameTime: !cl->snap.valid");
        return;
    }
    // A paused local server stops the clock.
    if (CL_DvarSet(sv_paused) && CL_DvarSet(cl_paused) && CL_IsServerRunning(localClientNum))
        return;
    if (Com_SessionMode_IsZombiesGame() && cl->timeResetRequested) {
        CL_FirstSnapshot(localClientNum);
        cl->timeResetRequested = 0;
        cl->snapshotDelay = ZOMBIES_SNAPSHOT_DELAY;
    }
    if (cl->snap.serverTime < cl->oldFrameServerTime) {
        // The own server restarted its map; a remote server's clock never runs back.
        if (!I_stricmp(cls.servername, "localhost")) {
            CL_FirstSnapshot(localClientNum);
        } else {
            Com_Error(ERR_DROP, "\x15"
                                "cl->snap.serverTime < cl->oldFrameServerTime");
            return;
        }
    }
    cl->oldFrameServerTime = cl->snap.serverTime;
    if (Com_SessionMode_IsZombiesGame() && s_cgameMigrationRestored[localClientNum]) {
        CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
        if (cg && cg->nextSnap) {
            CL_ClearRestoredScoreboard(cg);
            s_cgameMigrationRestored[localClientNum] = false;
        }
    }
    if (demoPlaying && Demo_IsTimePaused()) cl->serverTimeDelta = cl->serverTime - cls.realtime; // paused film
    cl->serverTime = cls.realtime + cl->serverTimeDelta;
    if (!demoPlaying && cl->serverTime < cl->oldServerTime)
        cl->serverTime = cl->oldServerTime;
    cl->oldServerTime = cl->serverTime;
    if (cls.realtime + cl->serverTimeDelta >= cl->snap.serverTime - snapshotRenderDelay)
        cl->extrapolatedSnapshot = 1;
    if (cl->newSnapshots)
        CL_AdjustTimeDelta(localClientNum);
    // A film reads on while the shown time has passed its newest snapshot.
    if (demoPlaying)
        Demo_ReadMessagesUntil(localClientNum, cl->serverTime);
}

const char *CL_GetClientMapFileName()
{
    return cl_clientMapFileName;
}

int CL_GetExpectedHunkUsage()
{
    return s_expectedHunkUsage;
}

// The file's text (empty when there is none).
static std::string CL_ReadHunkUsageFile()
{
    void *buffer = nullptr;
    const int size = FS_ReadFile(HUNK_USAGE_FILE, &buffer);
    if (size <= 0 || !buffer) {
        if (buffer)
            FS_FreeFile(buffer);
        return std::string();
    }
    std::string text(static_cast<const char *>(buffer), static_cast<size_t>(size));
    FS_FreeFile(buffer);
    // A zero byte inside ends the text as it ends a token.
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The file's tokens in order.
static std::vector<std::string> CL_HunkUsageTokens()
{
    const std::string text = CL_ReadHunkUsageFile();
    std::vector<std::string> tokens;
    const char *cursor = text.c_str();
    Com_BeginParseSession(HUNK_USAGE_FILE);
    for (;;) {
        const char *token = Com_Parse(&cursor);
        if (!cursor || !token[0])
            break;
        tokens.emplace_back(token);
    }
    Com_EndParseSession();
    return tokens;
}

void CL_ClearExpectedHunkUsage()
{
    s_expectedHunkUsage = 0;
}

void CL_SetExpectedHunkUsage(const char *mapName)
{
    s_expectedHunkUsage = 0;
    const std::vector<std::string> tokens = CL_HunkUsageTokens();
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (I_stricmp(tokens[i].c_str(), mapName))
            continue;
        if (i + 1 < tokens.size())
            s_expectedHunkUsage = std::atoi(tokens[i + 1].c_str());
        break;
    }
}

// The OS path of a file in the game folder of the home path.
static bool CL_HunkUsageOSPath(const char *name, char *ospath, int size)
{
    const dvar_t *homePath = Dvar_FindVar("fs_homepath");
    return homePath && FS_BuildOSPath(Dvar_GetString(homePath), fs_gamedir, name, ospath, 1) && ospath[0] &&
           static_cast<int>(std::strlen(ospath)) < size;
}

// The new file is written beside the old one and takes its place only once every byte is on
// disk: a failed write leaves the old file as it was.
static void CL_ReplaceHunkUsageFile(const std::string &text)
{
    const fileHandle_t out = FS_FOpenFileWrite(HUNK_USAGE_TEMP_FILE);
    if (!out) {
        Com_Error(ERR_DROP, "EXE_ERR_CANT_CREATE\x15%s", HUNK_USAGE_FILE);
        return;
    }
    const int written = FS_Write(text.data(), static_cast<int>(text.size()), out);
    FS_FCloseFile(out);
    if (written != static_cast<int>(text.size())) {
        FS_Delete(HUNK_USAGE_TEMP_FILE);
        Com_Error(ERR_DROP, "EXE_ERR_CANT_WRITE\x15%s", HUNK_USAGE_FILE);
        return;
    }
    char from[MAX_OSPATH];
    char to[MAX_OSPATH];
    if (!CL_HunkUsageOSPath(HUNK_USAGE_TEMP_FILE, from, sizeof(from)) ||
        !CL_HunkUsageOSPath(HUNK_USAGE_FILE, to, sizeof(to)) || std::rename(from, to) != 0) {
        FS_Delete(HUNK_USAGE_TEMP_FILE);
        Com_Error(ERR_DROP, "EXE_ERR_HUNKUSAGE_CANT_WRITE");
    }
}

void CL_UpdateLevelHunkUsage()
{
    if (!cl_clientMapFileName[0])
        return;
    const int used = Hunk_Used();
    const std::vector<std::string> tokens = CL_HunkUsageTokens();
    std::string kept;
    // A name without its number is a damaged file.
    const bool corrupt = tokens.size() % 2 != 0;
    bool same = false;
    for (size_t i = 0; !corrupt && i + 1 < tokens.size(); i += 2) {
        if (!I_stricmp(tokens[i].c_str(), cl_clientMapFileName)) {
            same = std::atoi(tokens[i + 1].c_str()) == used;
            if (same)
                break;
            continue;
        }
        kept += tokens[i] + " " + tokens[i + 1] + "\n";
    }
    if (corrupt) {
        Com_Error(ERR_DROP, "EXE_ERR_HUNGUSAGE_CORRUPT");
        return;
    }
    if (same)
        return;
    kept += std::string(cl_clientMapFileName) + " " + std::to_string(used) + "\n";
    CL_ReplaceHunkUsageFile(kept);
}

static bool CL_LocalServerRunning()
{
    const dvar_t *running = Dvar_FindVar("sv_running");
    return running && Dvar_GetBool(running);
}

void CL_CGameLoadWorld(const char *mapName)
{
    if (!CL_UsesFastFiles())
        Com_LoadBsp(mapName);
    uint32_t checksum = 0;
    CM_LoadMap(mapName, &checksum);
    // A local server linked the world and read the map's extra data already.
    if (!CL_LocalServerRunning()) {
        CM_LinkWorld();
        Com_LoadWorld(mapName);
    }
}

void CL_CGameUnloadWorld(const char *)
{
    if (!CL_LocalServerRunning())
        CM_Unload();
}

enum : int {
    SMODEL_FIXUP_MAP_COLUMN = 0,
    SMODEL_FIXUP_MODEL_COLUMN = 1,
    SMODEL_FIXUP_POSITION_COLUMN = 2,
    SMODEL_FIXUP_CULL_COLUMN = 5,
};

// A finite number, or false for an empty or malformed cell.
static bool CL_ReadFixupFloat(const char *text, float *value)
{
    if (!text[0])
        return false;
    char *end = nullptr;
    const float parsed = std::strtof(text, &end);
    if (end == text || *end || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

enum : uint32_t {
    DRONE_FOG_PLANE_COUNT = 78,
    DRONE_FOG_PLANE = 76,
};

// One fog volume of the map "mp_drone" ends too near: its plane moves out, only where the map's
// fog planes are the ones this fix was made for.
static void CL_FixDroneFogVolume(const char *mapName)
{
    if (I_stricmp(mapName, "mp_drone"))
        return;
    GfxWorldSpan &planes = rgp.world->spans[GFX_SPAN_WORLD_FOG_VOLUMES + 1];
    if (planes.count != DRONE_FOG_PLANE_COUNT || !planes.data)
        return;
    float(*plane)[4] = static_cast<float(*)[4]>(planes.data);
    if (std::fabs(plane[DRONE_FOG_PLANE][3] - 299.0f) <= 1.0f)
        plane[DRONE_FOG_PLANE][3] = 600.0f;
}

void CL_ApplyStaticModelFixups(const char *mapName)
{
    // The renderer's static models are the loaded world's.
    if (Com_SessionMode_IsZombiesGame() || !rgp.world)
        return;
    CL_FixDroneFogVolume(mapName);
    const dvar_t *fixup = Dvar_FindVar("cg_fixupSmodelCullDists");
    if (!fixup || !Dvar_GetBool(fixup))
        return;
    const StringTable *table = nullptr;
    StringTable_GetAsset("mp/smodelLodFixups.csv", &table);
    if (!table)
        return;
    for (int row = 0; row < table->rowCount; ++row) {
        if (I_stricmp(StringTable_GetColumnValueForRow(table, row, SMODEL_FIXUP_MAP_COLUMN), mapName))
            continue;
        const char *model = StringTable_GetColumnValueForRow(table, row, SMODEL_FIXUP_MODEL_COLUMN);
        if (!model[0]) {
            R_InitStaticModelCullDists();
            continue;
        }
        // A row may name a model the level does not have.
        if (!DB_XAssetExists(ASSET_TYPE_XMODEL, model))
            continue;
        float position[3];
        bool hasPosition = true;
        for (int axis = 0; axis < 3; ++axis)
            hasPosition = CL_ReadFixupFloat(StringTable_GetColumnValueForRow(table, row, SMODEL_FIXUP_POSITION_COLUMN + axis),
                                            &position[axis]) &&
                          hasPosition;
        float cullDist = -1.0f;
        if (!CL_ReadFixupFloat(StringTable_GetColumnValueForRow(table, row, SMODEL_FIXUP_CULL_COLUMN), &cullDist))
            cullDist = -1.0f;
        R_SetStaticModelCullDist(DB_FindXAssetHeader(ASSET_TYPE_XMODEL, model, false, 0).model,
                                 hasPosition ? position : nullptr, cullDist);
    }
}

void CL_CGameLoadWorldAndFixups(const char *mapName)
{
    uint32_t checksum = 0;
    R_LoadWorld(mapName, &checksum, false);
    // The table names maps as the "mapname" dvar does, not by their file.
    const dvar_t *current = Dvar_FindVar("mapname");
    CL_ApplyStaticModelFixups(current ? Dvar_GetString(current) : "");
    if (!CL_UsesFastFiles() && Com_IsBspLoaded() && !CL_LocalServerRunning())
        Com_UnloadBsp();
}

void CL_RestartCGame(int localClientNum)
{
    CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!cg || !CL_LocalClient_IsCGameInitialized(localClientNum))
        return;
    const bool killAll = !(killOnlyTrailFX && Dvar_GetBool(killOnlyTrailFX));
    cg->snap = nullptr;
    cg->nextSnap = nullptr;
    // Entities keep nothing of the old host's game: looping effects stop, events start over.
    const auto resetEntity = [&](centity_t *cent) {
        cent->flags &= ~CENT_FLAG_NEXT_VALID;
        if (killAll)
            CG_KillEntityTrailEffects(localClientNum, cent);
        if (cent->pose.eType == ET_FX || cent->pose.eType == ET_LOOP_FX) {
            if (cent->pose.u.fx.effect)
                FX_ThroughWithEffectHandle(localClientNum, cent->pose.u.fx.effect, false);
            cent->pose.u.fx.effect = 0;
        }
        CG_SetPreviousEventSequence(cent);
    };
    for (int i = 0; i < CLIENT_MAX_ENTITIES; ++i) {
        if (centity_t *cent = CG_GetEntity(localClientNum, i))
            resetEntity(cent);
    }
    resetEntity(&cg->predictedPlayerEntity);
    CG_ParseServerinfo(localClientNum);
    CG_SetServerDvars(localClientNum);
    CG_SetConfigValues(localClientNum);
    CG_SetTimescale(localClientNum);
    CG_ParsePlayerInfos(localClientNum);
    CG_FreeAllClientVehicles();
    if (killAll)
        FX_KillAllEffects(localClientNum);
    CL_SetLocalClientConnectionState(localClientNum, CA_PRIMED);
    Com_Printf(CON_CHANNEL_CLIENT, "Setting state to CA_PRIMED in CL_RestartCGame\n");
}

void CL_ShutdownCGame(int localClientNum)
{
    if (CL_GetLocalClientState(localClientNum)->flags & LCF_CGAME_INIT_CALLED) {
        CG_Shutdown(localClientNum);
        CL_LocalClient_ClearFlags(localClientNum, LCF_CGAME_INIT_CALLED | LCF_CGAME_INITIALIZED);
        R_ReleaseClientGameBuffers();
        MemTrack_ResetCategory(TRACK_CLIENT);
    } else {
        ASSERT(!CL_LocalClient_IsCGameInitialized(localClientNum));
    }
    // The client game's media go with it: the next start loads them again.
    CG_ShutdownClientGame();
    CG_SetServerCommandSource(nullptr);
    CL_ClearBigConfigString();
    CL_ClearSceneOrigins();
}
