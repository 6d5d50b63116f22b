#include "cgame/cg_init.h"
#include "DynEntity/dynent_client.h"
#include "glass/glass_client.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/com_localclients.h"
#include "cgame/cg_scripted_anim.h"
#include "bgame/bg_animstate_defs.h"
#include "qcommon/com_dvars.h"
#include "cgame/cg_ents_general.h"
#include "cgame/cg_camera_extra.h"
#include "cgame/cg_autosims.h"
#include "cgame/cg_tag_cache.h"
#include "cgame/cg_trigger_notifies.h"
#include "cgame/cg_weapon_minigun.h"
#include "cgame/cg_weapon_sounds.h"
#include "cgame/cg_ents_lights.h"
#include "cgame/cg_fxtest.h"
#include "cgame/cg_zbarrier.h"
#include "cgame/cg_destructible.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_view_model.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_vehicle_bindings.h"
#include "cgame/cg_followup_sounds.h"

#include "cgame/cg_weapons.h"
#include "cgame/cg_localents.h"
#include "cgame/cg_rumble.h"
#include "live/live_base.h"
#include "live/live_eventlog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "aim_assist/aim_assist.h"
#include "aim_assist/aim_target.h"
#include "bgame/bg_actor_animstate.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_factions.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_penetration.h"
#include "bgame/bg_slidemove.h"
#include "cgame/cg_animtrees.h"
#include "cgame/cg_camera_shake.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_entity_reset.h"
#include "cgame/cg_configstrings.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame/cg_players.h"
#include "cgame_mp/cg_compass.h"
#include "cgame_mp/cg_compass_icons.h"
#include "cgame_mp/cg_compass_readouts.h"
#include "cgame_mp/cg_weapon_widgets_mp.h"
#include "cgame_mp/cg_names_mp.h"
#include "cgame_mp/cg_drawtools.h"
#include "cgame_mp/cg_loadingtext.h"
#include "cgame_mp/cg_playerstatus_mp.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "cgame_mp/cg_local_mp.h"
#include "cgame_mp/cg_weapon_screens.h"
#include "cgame/cg_media.h"
#include "cgame/cg_predict.h"
#include "cgame/cg_predict_vehicle.h"
#include "cgame/cg_predict.h"
#include "cgame/cg_view_values.h"
#include "cgame/cg_scripts.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cscr_entities.h"
#include "cgame/cscr_entitytypes.h"
#include "cgame/cscr_fields.h"
#include "cgame/cscr_mp_clientfields.h"
#include "cgame/cscr_structs.h"
#include "cgame/cg_ents_links.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_spawn.h"
#include "cgame/cg_weapon_options.h"
#include "cgame/cg_weapons_configstring.h"
#include "cgame/cg_impact_effects.h"
#include "bgame/bg_clientfields.h"
#include "bgame/bg_weapons.h"
#include "game/g_main.h"
#include "game/g_scr_const.h"
#include "client/cl_cgame.h"
#include "client/cl_gamestate.h"
#include "client/client.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_threads.h"
#include "database/db_registry.h"
#include "demo/demo.h"
#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_load.h"
#include "EffectsCore/fx_system.h"
#include "qcommon/cm_load.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/com_error.h"
#include "qcommon/com_ntp.h"
#include "qcommon/com_print.h"
#include "qcommon/com_profilemapload.h"
#include "qcommon/com_sessionmode.h"
#include "sound/snd_queue.h"
#include "qcommon/dvar.h"
#include "gfx_d3d/r_cinematic.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/r_view.h"
#include "ik/ik_system.h"
#include "physics/phys_rope.h"
#include "cgame_mp/cg_submit_frame_mp.h"
#include "ragdoll/ragdoll.h"
#include "ui/ui_text.h"
#include "vcs/vcs_hooks.h"
#include "cgame_mp/cg_hints_mp.h"
#include "cgame_mp/cg_offhand_mp.h"
#include "universal/assertive.h"
#include "cgame_mp/cg_consolecmds_mp.h"
#include "cgame_mp/cg_gump_fade_mp.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"
#include "win32/win_threads.h"

bool cg_mediaLoaded;

namespace {

constexpr int CS_GAME_NAME = 2;
constexpr int CS_12 = 12;
constexpr int CS_22 = 22;
constexpr char kGameName[] = "vrn";
// The online tracker's columns that count a script checksum mismatch.
constexpr char kTrackerScriptMismatchColumns[2] = {21, 22};

bool s_mapChecksumTested;
// The weapon table was filled by the client game itself (no server in the process), so the
// client game empties it when it unloads.
// Dvars shown as "V": reset when the client game goes.
constexpr uint32_t kDvarResetAtShutdown = 0x1000;
bool s_clientOwnsWeaponDefs;
// Likewise the bullet penetration table, which a server in the process reads for both sides.
bool s_clientOwnsPenetrationTable;
bool s_clientScriptsLoaded;
// A load of the client scripts began and has not ended: a drop interrupted it.
bool s_clientScriptLoadOpen;
uint32_t s_mapChecksum;
// The climb and dog animation lists this client game made itself, without a server in the process.
const XAnim_s *s_clientMantleAnims;
const XAnim_s *s_clientDogAnims;
// The climb list the client allocator made last: the shared game keeps a climb list only once every
// climb passed its check, so the list of a refused one is freed from here.
XAnim_s *s_climbListMade;
bool s_clientOwnsScriptConsts;

void ConfigString(int index, char *out, int size)
{
    CL_GetConfigString(index, out, size);
}

void ShowLoadingLabel(const char *label)
{
    CG_LoadingString(0, label);
}

// "maps/mp/mp_room.d3dbsp" -> "mp_room"
void MapNameOfPath(const char *mappath, char *out, int size)
{
    const char *name = mappath;
    if (!I_strnicmp(name, "maps/", 5))
        name += 5;
    if (!I_strnicmp(name, "mp/", 3))
        name += 3;
    I_strlcpy(out, name, size);
    if (char *dot = std::strchr(out, '.'))
        *dot = 0;
}

// The server masks the script checksums of its game state with the low word of the id this
// client connected with.
uint32_t ScriptChecksumMask(int controller)
{
    return Live_IsSignedIn(controller) ? static_cast<uint32_t>(Live_GetXuid(controller)) : 0u;
}

int32_t ServerScriptChecksum(int index, int controller)
{
    return static_cast<int32_t>(static_cast<uint32_t>(cls.gameState.headerWords[index]) ^ ScriptChecksumMask(controller));
}

// 0 match, 1 tolerated, 2 mismatch.
int CG_CompareScriptChecksums(int localClientNum, const int32_t checksums[2])
{
    if (Demo_IsPlaying())
        return 0;
    const int controller = Com_LocalClient_GetControllerIndex(localClientNum);
    if (checksums[0] == ServerScriptChecksum(0, controller) && checksums[1] == ServerScriptChecksum(1, controller))
        return 0;
    if (Com_GameMode_IsMode(2))
        return 1;
    if (Live_IsSignedIn(controller)) {
        const uint64_t xuid = Live_GetXuid(controller);
        LiveTracker_Update(kTrackerScriptMismatchColumns[0], xuid, 1);
        LiveTracker_Update(kTrackerScriptMismatchColumns[1], xuid, 1);
    }
    cls.gameState.headerWords[0] = 0;
    cls.gameState.headerWords[1] = 0;
    return 2;
}

void ReleaseClientScripts()
{
    cg_scriptHandles = cg_script_handles_t{};
    if (Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        Scr_ShutdownSystem(SCRIPTINSTANCE_CLIENT, SCR_SYS_GAME, false);
    CScr_FreeClassMaps();
    // Ends a load that a drop left open.
    Scr_FreeScripts(SCRIPTINSTANCE_CLIENT, SCR_SYS_GAME, false);
    Scr_Shutdown(SCRIPTINSTANCE_CLIENT);
    BG_ClearScriptMoverAnimTrees(SCRIPTMOVER_SIDE_CLIENT);
    s_clientScriptsLoaded = false;
    s_clientScriptLoadOpen = false;
}

void LoadClientScriptsOnce(int localClientNum, const CgameStatic *cgs, const char *mapName)
{
    if (s_clientScriptLoadOpen)
        ReleaseClientScripts();
    if (s_clientScriptsLoaded)
        return;
    // The addon's entities count among the map's for the scripts' actor types.
    CG_LoadAddonMapEnts(cgs->localServer, mapName);
    int32_t checksums[2] = {};
    int compare = 0;
    int32_t serverChecksum = 0;
    if (!cgs->localServer) {
        const dvar_t *gametype = CG_FindDvar("g_gametype");
        CG_LoadServerScriptsForChecksum(mapName, gametype ? Dvar_GetString(gametype) : "", checksums);
        serverChecksum = ServerScriptChecksum(0, Com_LocalClient_GetControllerIndex(localClientNum));
        compare = CG_CompareScriptChecksums(localClientNum, checksums);
    }
    if (!gScrVarPub[SCRIPTINSTANCE_CLIENT].bInited)
        Scr_Init(SCRIPTINSTANCE_CLIENT);
    if (!Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        Scr_InitSystem(SCRIPTINSTANCE_CLIENT, SCR_SYS_GAME);
    // The client scripts' objects: entities and the rest of the script classes.
    for (unsigned int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum) {
        if (!gScrClassMap[SCRIPTINSTANCE_CLIENT][classnum].entArrayId)
            Scr_SetClassMap(SCRIPTINSTANCE_CLIENT, classnum);
    }
    s_clientScriptLoadOpen = true;
    CG_ClearAnimData();
    // The client scripts declare their script-mover trees afresh, in the server's order.
    BG_ClearScriptMoverAnimTrees(SCRIPTMOVER_SIDE_CLIENT);
    // The map's trees must stand before the client scripts link against them.
    CG_LoadClientAnimTrees();
    CG_LoadClientScripts(mapName);
    Scr_EndLoadScripts(SCRIPTINSTANCE_CLIENT);
    Scr_EndLoadAnimTrees(SCRIPTINSTANCE_CLIENT);
    s_clientScriptLoadOpen = false;
    s_clientScriptsLoaded = true;
    if (compare == 2)
        Com_Error(ERR_DROP, "Script checksum mismatch %d %d", checksums[0], serverChecksum);
}

// The map file's checksum: the collision map's, loading the BSP first without fast files.
void LoadMapCollision(const CgameStatic *cgs)
{
    if (!cgs->mappath[0])
        Com_Error(ERR_DROP, "\x15" "CM_LoadMap: NULL name");
    if (!IsFastFileLoad() && !Com_IsBspLoaded())
        Com_LoadBsp(cgs->mappath);
    CM_LoadMap(cgs->mappath, &s_mapChecksum);
}

void CG_TestMapChecksum(const CgameStatic *cgs)
{
    const int mapcrc = CG_DvarInt("mapcrc", 0);
    const int checksum = static_cast<int>(s_mapChecksum);
    if (cgs->localServer) {
        ASSERT_MSG(checksum == mapcrc, "checksum is %d, mapcrc is %d", checksum, mapcrc);
        return;
    }
    if (checksum != mapcrc && !Demo_IsPlaying())
    {
        const int args[2] = {mapcrc, checksum};
        Com_Error(ERR_DROP, "%s", UI_SubstituteIntArgs(UI_TranslateString("MP_MAPDIFFERSFROMSERVERDEV"), 2, args));
    }
}

int CountFakeEntsInUse(int localClientNum)
{
    int count = 0;
    for (uint32_t word : cg_fakeEntInUse[localClientNum])
        count += __builtin_popcount(word);
    return count;
}

void CG_StartClientScripts(int localClientNum)
{
    ASSERT((Sys_IsMainThread()));
    const ScrLoadingScope loading(SCRIPTINSTANCE_CLIENT);
    // The map's structs, then its actor types and footstep tables.
    CScr_InitStructs();
    CScr_RunEntityTypePrecache(false);
    CScr_LoadFootstepTables();
    CG_RunGameTypeMain();
    CScr_RunLevelMain(true);
    CG_RunStartGameType();
    // Those in use beyond the map's own are the scripts'.
    const int map = CG_GetMapFakeEntCount(localClientNum);
    const int total = CountFakeEntsInUse(localClientNum);
    if (total > CG_FAKE_ENTITY_BUDGET)
        Com_Error(ERR_DROP, "Too many local clientside entities (max %i) used for the map: %i and script: %i.\n",
                  CG_FAKE_ENTITY_BUDGET, map, total - map);
    Com_Printf(10, "Fake Ents:  Using %i fake ents from the map and %i from script at level load.\n", map,
               total - map);
    CScr_SetLevelFakeEntCounts(localClientNum, map, total - map);
    Com_Printf(10, "Fake Ents:  Budget Used: (%d/%d) %.1f%%\n", total, CG_FAKE_ENTITY_BUDGET,
               total * (1.0 / static_cast<double>(CG_FAKE_ENTITY_BUDGET)) * 100.0);
    CG_CreateActorAnimTrees(localClientNum);
}

void CG_InitEntities(int localClientNum, CgameGlobals *cgameGlob)
{
    for (int i = 0; i < CG_MAX_SNAPSHOT_ENTITIES; ++i) {
        centity_t *cent = CG_GetEntity(localClientNum, i);
        ASSERT((cent));
        cent->pose.localClientNum = static_cast<uint8_t>(localClientNum);
    }
    for (int i = 0; i < CG_MAX_FAKE_ENTITIES; ++i) {
        centity_t *cent = CG_GetEntity(localClientNum, CG_MAX_SNAPSHOT_ENTITIES + i);
        *cent = centity_t{};
        cent->pose.localClientNum = static_cast<uint8_t>(localClientNum);
    }
    cgameGlob->predictedPlayerEntity.pose = cpose_t{};
    cgameGlob->predictedPlayerEntity.pose.localClientNum = static_cast<uint8_t>(localClientNum);
    CG_ClearClientLinks(localClientNum);
    CG_ResetClientEntities(localClientNum, true);
}

void ClearRecords(int localClientNum, CgameGlobals *cgameGlob, CgameStatic *cgs)
{
    *cgs = CgameStatic{};
    CG_ClearLocalClientGlobals(cgameGlob);
    CG_ClearHudGlobals();
    CG_ClearWeaponWidgetState();
    CG_ClearCursorHint(localClientNum);
    CG_ClearOffhandSelection(localClientNum);
    CG_FreeAllClientVehicles();
    for (int i = 0; i < CG_MAX_SNAPSHOT_ENTITIES; ++i)
        *CG_GetEntity(localClientNum, i) = centity_t{};
    CG_ClearTriggerNotifies();
    CG_ClearFollowUpSounds();
}

void SetHudGrenadeSizesForPlayerCount()
{
    CG_SetHudGrenadeSizes(CG_DvarInt("splitscreen_playerCount", 1) > 1);
}

void TakeViewport(CgameStatic *cgs, int localClientNum)
{
    CG_ResetViewport(localClientNum);
    ASSERT(cgs->viewWidth > 0 && cgs->viewHeight > 0 && cgs->viewAspect > 0.0f);
}

void CheckGameName()
{
    char gameName[64];
    ConfigString(CS_GAME_NAME, gameName, sizeof(gameName));
    if (strcmp(gameName, kGameName))
        Com_Error(ERR_DROP, "\x15" "Client/Server game mismatch: %s/%s", kGameName, gameName);
}

// The server game's constant strings, by which the builtins read team and other names; a server in
// the process makes its own at its game start.
void LoadServerScriptConsts()
{
    if (s_clientOwnsScriptConsts || scr_const.allies)
        return;
    GScr_LoadConsts();
    s_clientOwnsScriptConsts = true;
}

void ReleaseServerScriptConsts()
{
    if (!s_clientOwnsScriptConsts)
        return;
    s_clientOwnsScriptConsts = false;
    // A server started since holds the same handles and lets them go at its game's end.
    if (!CG_DvarBool("sv_running", false))
        GScr_FreeConsts();
}

// Prediction climbs and the actors' dogs animate from these lists; a server in the process has
// its own.
void *AllocClimbList(int size)
{
    s_climbListMade = static_cast<XAnim_s *>(Hunk_AllocXAnimClient(size));
    return s_climbListMade;
}

void LoadSharedGameAnims()
{
    if (!Mantle_GetAnims()) {
        s_climbListMade = nullptr;
        try {
            Mantle_RegisterAnims(AllocClimbList);
        } catch (...) {
            if (s_climbListMade && Mantle_GetAnims() != s_climbListMade)
                CG_FreeAnimList(s_climbListMade);
            s_climbListMade = nullptr;
            throw;
        }
        s_climbListMade = nullptr;
        s_clientMantleAnims = Mantle_GetAnims();
    }
    if (!BG_GetDogAnims()) {
        // The list is kept from its creation on: one an animation of it dropped is the client's too.
        try {
            BG_CreateDogAnims(Hunk_AllocXAnimClient);
        } catch (...) {
            s_clientDogAnims = BG_GetDogAnims();
            throw;
        }
        s_clientDogAnims = BG_GetDogAnims();
    }
}

void ReleaseSharedGameAnims()
{
    // Only the lists this client game made: a server started since has made its own.
    if (s_clientMantleAnims && Mantle_GetAnims() == s_clientMantleAnims)
        CG_FreeAnimList(Mantle_ClearAnims());
    if (s_clientDogAnims && BG_GetDogAnims() == s_clientDogAnims)
        CG_FreeAnimList(BG_ClearDogAnims());
    s_clientMantleAnims = nullptr;
    s_clientDogAnims = nullptr;
}

// Snapshot timing is logged on the time server's clock: without it the start-up ends.
void SyncClock()
{
    if (CG_DvarBool("net_logSnapshotTiming", false) && !NTP_Sync(NTP_GetDefaultServer()))
        Com_Error(ERR_DROP, "NTP_Sync() failed");
}

} // namespace

void CG_LoadAddonMapEnts(bool localServer, const char *mapName)
{
    char addonName[64];
    if (!localServer && !g_addonMapEnts && Com_GetZombiesModeGroupMapName(mapName, addonName, sizeof(addonName)))
        CM_LoadAddonMapEnts(addonName);
}

void CG_RestartClientScripts(int localClientNum)
{
    // Scripts that never started (no "g_loadScripts") stay unstarted.
    if (!s_clientScriptsLoaded || !Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT) || !CG_DvarBool("g_loadScripts", false)) {
        CG_ResetClientEntities(localClientNum, true);
        return;
    }
    ASSERT((Sys_IsMainThread()));
    CScr_MapRestart(localClientNum, [](int client) { CG_ResetClientEntities(client, true); });
}

void CG_UpdateSplitscreenFlags(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    const uint32_t previous = cgameGlob->gameStateFlags;
    const uint32_t flags = static_cast<uint32_t>(cls.gameState.gameInformation);
    cgameGlob->gameStateFlags = flags;
    // A full-screen final kill camera in split screen takes the single-screen HUD sizes.
    if (!CG_DvarBool("cg_fullscreenFinalKillcam", false) || !CL_LocalClient_IsActive(localClientNum) ||
        !CL_IsSplitscreenActive() || ((previous ^ flags) & 3) == 0)
        return;
    CG_SetHudGrenadeSizes((flags & 3) == 0 && CG_DvarInt("splitscreen_playerCount", 1) > 1);
}

void CG_CheckClientFieldRegistrations(uint32_t clientFieldCount)
{
    if (Demo_IsPlaying() || !CL_LocalClient_IsActive(0))
        return;
    if (clientFieldCount == static_cast<uint32_t>(cls.gameState.headerWords[CL_GAMESTATE_CLIENT_FIELD_HASH])) {
        BG_PrintClientFieldAllocation();
        return;
    }
    Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Client and server client field registrations don't match.\n");
    BG_PrintClientFields("Client");
    if (CG_DvarBool("sv_running", false)) {
        bgs_t *const client = bgs;
        bgs = &level_bgs;
        BG_PrintClientFields("Server");
        bgs = client;
    }
    // The server's layout comes from outside: a mismatch ends the connection, never the process.
    Com_Error(ERR_DROP, "EXE_CLIENT_FIELD_MISMATCH");
}

void CG_Init(int localClientNum, int serverMessageNum, int serverCommandSequence, int clientNum)
{
    ASSERT((Sys_IsMainThread()));
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    ASSERT(cgameGlob && cgs);
    // Prediction reads the same tunables as the server's movement.
    BG_RegisterDvars();

    // Trees a start-up without a shutdown left behind go before the records are cleared.
    CG_FreeAnimTrees(localClientNum);
    ClearRecords(localClientNum, cgameGlob, cgs);
    CG_ScoreboardClearData(localClientNum);
    CG_ScoreboardAddCommands();
    CG_RegisterConsoleCommands();
    CG_ClearOverheadFade();
    CG_ClearOverheadNameCache();
    CG_ClearScreenBlur(localClientNum);
    CG_ResetGumpLoadFade(localClientNum);
    BG_ClearClientPositionHistories(localClientNum);
    CG_ClearZBarriers();
    // The last map's destructible records and their pieces go before this map's entities arrive.
    CG_InitDestructibles(localClientNum);
    CG_ResetDynamicPrimaryLights();
    CG_ResetEntityWaterRipples();
    cgameGlob->refdef.dof = {0.0f, 0.0f, 5000.0f, 5000.0f, 6.0f, 0.0f, 0.0f, 0.0f, 0};
    CG_InitScriptExtraCams(localClientNum);
    SetHudGrenadeSizesForPlayerCount();
    if (!Ragdoll_IsInitialised())
        Ragdoll_Init();
    // The bodies simulate only while a client game runs.
    Ragdoll_ClientInit();
    IK_Init();
    if (!cg_mediaLoaded) {
        SND_GameReset();
        CG_ResetSounds();
        std::memset(&cg_attachmentsArray[localClientNum], 0, sizeof(cg_attachmentsArray[localClientNum]));
    }

    cgameGlob->localClientNum = localClientNum;
    CG_ResetHealthOverlay(cgameGlob);
    CG_SetCollTreeLocalClient(localClientNum);
    cgameGlob->viewModelPose.eType = 21;
    cgameGlob->viewModelPose.localClientNum = static_cast<uint8_t>(localClientNum);
    ASSERT((cgameGlob->viewModelPose.localClientNum == localClientNum));
    // The client's stance request and ADS toggle start afresh.
    CL_SetStance(localClientNum, 0);
    CL_SetADSToggled(localClientNum, false);
    CG_BindSharedGameAnimData(cgameGlob);
    cgameGlob->bgs.clientFieldHooks.finalized = CG_CheckClientFieldRegistrations;
    cgameGlob->cameraFlags[0] = 0;
    cgameGlob->clientNum = clientNum;
    cgameGlob->hudMemberA = 1;
    if (const dvar_t *grass = CG_FindDvar("r_grassEnable"))
        Dvar_SetBool(grass, false);
    cgameGlob->weaponEventMembers[0] = 0;
    cgameGlob->weaponEventMembers[1] = -1;
    cgameGlob->weaponEventMembers[2] = ENTITYNUM_NONE;
    cgameGlob->beforePredictedEntity = -1;
    cgameGlob->lastPredictedSnapTime = -1;
    cgameGlob->hudMemberB = 1;

    cgs->processedSnapshotNum = serverMessageNum;
    cgs->serverCommandSequence = serverCommandSequence;
    cgs->localServer = CG_DvarBool("sv_running", false);

    CG_ParseServerinfo(localClientNum);
    CG_SetServerDvars(localClientNum);
    CG_LoadIngameMenus(localClientNum);
    CG_RegisterFixedMedia();
    if (const dvar_t *fsDebug = CG_FindDvar("fs_debug"); fsDebug && Dvar_GetInt(fsDebug) == 2)
        Dvar_SetInt(fsDebug, 0);
    CG_RegisterHudDvars();
    CG_InitVehicleBindings();
    TakeViewport(cgs, localClientNum);
    CheckGameName();
    char text[64];
    ConfigString(CS_12, text, sizeof(text));
    cgs->configString12 = atoi(text);
    ConfigString(CS_22, text, sizeof(text));
    cgs->configString22 = atoi(text);
    if (!cgs->localServer)
        LoadSharedGameAnims();

    char mapName[CG_PATH_SIZE];
    MapNameOfPath(cgs->mappath, mapName, sizeof(mapName));
    LoadClientScriptsOnce(localClientNum, cgs, mapName);
    if (!s_mapChecksumTested && !IsFastFileLoad())
        ShowLoadingLabel("sound aliases");
    // The weapon strings to check are the server's: only a server in this process has them.
    if (cgs->localServer) {
        CG_SetupWeaponConfigString(localClientNum);
    } else {
        s_clientOwnsWeaponDefs = true;
        CG_LoadLevelWeaponTable();
    }
    CG_LoadAnimTrees(localClientNum, mapName);
    if (!cgs->localServer) {
        LoadServerScriptConsts();
        s_clientOwnsPenetrationTable = true;
        BG_LoadPenetrationTables();
    }
    if (!cg_mediaLoaded)
        CG_RegisterSounds();
    CG_LoadWeaponOptions();

    ShowLoadingLabel("collision map");
    LoadMapCollision(cgs);
    ShowLoadingLabel("graphics");
    CG_ParsePlayerInfos(localClientNum);
    if (!s_mapChecksumTested) {
        ShowLoadingLabel(cgs->mappath);
        CG_TestMapChecksum(cgs);
        s_mapChecksumTested = true;
    }
    ShowLoadingLabel("game media");
    // The client's effects system runs for the session.
    Com_ProfileMapLoad_BeginScope("Init effects system");
    FX_InitSystem(localClientNum);
    FX_RegisterDefaultEffect();
    Com_ProfileMapLoad_EndScope();
    CG_RegisterGraphics(localClientNum, mapName);
    // Beside a server the definition table is the server's: its vehicles index it.
    if (!cgs->localServer && !cg_mediaLoaded)
        CG_RegisterVehicleDefs();
    CG_RegisterVehicleMaterials();
    ShowLoadingLabel("clients");
    CG_UpdateSplitscreenFlags(localClientNum);
    CG_LoadHudMenus(localClientNum);
    CG_InitEntities(localClientNum, cgameGlob);
    DynEntCl_InitEntities(localClientNum);
    CG_BindPlayerModelHooks(&cgameGlob->bgs);
    CG_ClearScriptedAnims(localClientNum);
    CG_ClearSonarSamples();
    CG_InitLinkAnchorEnts(localClientNum);
    cgameGlob->cameraFlags[1] = 0;
    CG_SetConfigValues(localClientNum);
    ShowLoadingLabel("");
    CG_ParseCompassNorthYaw(localClientNum);
    CG_CompassClearIcons();
    CG_CompassLoadGridPoints();
    CG_ClearCompassTextState();
    CG_ResetRangefinder(localClientNum);
    CG_InitWeaponSounds();
    CG_ResetWeaponSpins(localClientNum);
    CG_ResetAirburst(localClientNum);
    CG_ParseFog(localClientNum);
    // The scripts' hidden cells of the last map go; the far distance is this map's cull distance,
    // which the start-up pass over the config strings read before the reset.
    R_ResetSceneScriptState();
    CG_ParseConfigString7();
    AimTarget_Init(localClientNum);
    AimAssist_Init(localClientNum);
    CG_AllocTagCaches(localClientNum);
    CG_ParseVoteState(localClientNum);
    CG_RegisterRumbleDevGui(localClientNum);
    if (CG_DvarBool("g_loadScripts", false)) {
        if (CL_IsPrimaryLocalClient(localClientNum))
            CG_StartClientScripts(localClientNum);
        cgameGlob->clientScriptsStarted = 1;
    }
    CG_ResetViewParams(cgameGlob);
    // The view records start afresh: the first frame starts their fog and volume state at the view.
    cg_sceneRefdefs[localClientNum] = CgSceneRefdef{};
    cg_extraCamSceneRefdefs[localClientNum] = CgSceneRefdef{};
    CG_InitPmoveHandlers();
    CG_InitVehicleMoveHandlers();
    CG_InitLocalEntities(localClientNum);
    CG_InitShellShock(localClientNum);
    CG_ResetAmbient();
    CG_VisionSetInit(localClientNum);
    SyncClock();
}

void CG_Shutdown(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    g_ropeCounters[0] = 0;
    g_ropeCounters[1] = 0;
    // The renderer-information display's view records live in the client game.
    R_SetViewRecordTable(nullptr);
    CG_StopAllRumbles(localClientNum);
    CG_RemoveConsoleCommands();
    VCS_Stop_f();
    s_mapChecksumTested = false;
    ReleaseSharedGameAnims();
    ReleaseServerScriptConsts();
    // The anim-state definitions this client game loaded go with its map; a server in the
    // process frees the shared table at its own end.
    if (!Com_IsServerRunning())
        BG_FreeAnimStateDefs();
    CScr_ClearTeamReviveIcons();
    if (!IsFastFileLoad())
        CG_FreeMenus(localClientNum);
    CG_ReleaseAllEntities(localClientNum);
    CG_ReleaseEntity(localClientNum, &cgameGlob->predictedPlayerEntity, true);
    // The client-spawned entities and the links go with the session.
    CG_FreeAllClientEntities(localClientNum);
    CG_ClearClientLinks(localClientNum);
    CG_ClearScriptedAnims(localClientNum);
    BG_ClearClientPositionHistories(localClientNum);
    CG_FreeTagCaches(localClientNum);
    CG_FreeViewModel(localClientNum);
    // The snapshot entities' model instances, the players' with them, and the trees they own.
    for (int entnum = 0; entnum < CG_MAX_SNAPSHOT_ENTITIES; ++entnum)
        CG_FreeEntityDObj(localClientNum, entnum);
    if (FX_GetSystem(localClientNum)->isInitialized) {
        FX_WaitForFxSpawnWorkers(localClientNum);
        FX_KillAllEffects(localClientNum);
        FX_ShutdownSystem(localClientNum);
    }
    // The map's dynents and broken glass go with the session.
    DynEntCl_Shutdown(localClientNum);
    if (Com_LocalClient_IsPrimary(localClientNum))
        GlassCl_Reset();
    // The weapon drawing's records of the session: dropped weapons, laser traces, shield marks.
    CG_ClearViewModelSession(localClientNum);
    CG_ClearTriggerNotifies();
    CG_ForgetScriptMenus(localClientNum);
    CG_ResetSounds();
    CG_ClearAutoSims();
    CG_ShutdownPmoveHandlers();
    CG_ShutdownVehicleMoveHandlers();
    // The prediction's collision context goes with the session.
    GjkCollision_ClearLocalClient(localClientNum);
    CG_ShutdownPrediction();
    CG_ClearCameraShakes(localClientNum);
    CG_ResetViewValues();
    CG_FreeAnimTrees(localClientNum);
    CG_ClearAnimData();
    CG_FreeClientAnimTrees();
    CG_FreeTurretAnims();
    // The impact table lies on the level's hunk.
    CG_SetImpactEffects(nullptr);
    cgameGlob->nextSnap = nullptr;
    CG_ClearLocalClientGlobals(cgameGlob);
    ASSERT((!cgameGlob->nextSnap));
}

void CG_ShutdownClientGame()
{
    // The level's movies (its loading movie among them) end with the client game.
    R_Cinematic_StopAll();
    if (s_clientScriptsLoaded || s_clientScriptLoadOpen)
        ReleaseClientScripts();
    if (s_clientOwnsPenetrationTable) {
        s_clientOwnsPenetrationTable = false;
        BG_ClearPenetrationTables();
    }
    if (s_clientOwnsWeaponDefs) {
        s_clientOwnsWeaponDefs = false;
        BG_ClearWeaponDefs();
    }
    SND_GameReset();
    CG_ResetSounds();
    Ragdoll_ClientShutdown();
    // A zombies client of a remote server puts back the dvars its session changed.
    if (Com_SessionMode_IsZombiesGame() && !CG_DvarBool("sv_running", false))
        Dvar_ResetDvarsWithFlags(kDvarResetAtShutdown, DVAR_SOURCE_INTERNAL);
    CG_ShutdownVehicleBindings();
    // The media point into zones and hunks that go with the client game.
    cgMedia = cg_media_t{};
    cg_mediaLoaded = false;
}
