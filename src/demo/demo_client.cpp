#include "demo/demo_client.h"

#include "EffectsCore/fx_update.h"
#include "cgame/cg_killcam.h"
#include "client/cl_console.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_scripts.h"
#include "cgame/cg_destructible.h"
#include "cgame/cg_ents_fx.h"
#include "cgame/cg_ents_lights.h"
#include "cgame_mp/cg_compass_icons.h"
#include "cgame/cg_view_visibility.h"
#include "cgame_mp/cg_playerstatus_mp.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "demo/demo_menus.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_scene.h"
#include "ik/ik_system.h"
#include "physics/phys_nitrous_vehicle.h"
#include "qcommon/com_print.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "sound/snd_queue.h"
#include "ui/ui_active.h"
#include "ui/ui_gameinfo.h"
#include "ui/ui_mapnames.h"
#include "ui/ui_text.h"
#include "universal/q_shared.h"
#include "win32/win_critsect_scope.h"
#include "win32/win_threads.h"

namespace {
DemoClientGameView s_view;
} // namespace

const char *Demo_GetGameTypeDescriptionForMap(const char *gameType, const char *mapName)
{
    return UI_GetGameTypeDisplayName(gameType, mapName);
}

const char *Demo_GetStartLocationName(const char *startLocation)
{
    for (int i = 0; i < g_uiGameInfo.startLocationCount && i < UI_MAX_START_LOCATIONS; ++i) {
        if (!I_stricmp(g_uiGameInfo.startLocations[i].name, startLocation))
            return UI_TranslateString(g_uiGameInfo.startLocations[i].displayName);
    }
    return startLocation;
}

void Demo_ResetClientGameKillcam(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    // A new follow starts without the easing, rest or stop of whatever was followed before.
    cgameGlob->killCamEntityType = KC_NO_ENTITY;
    cgameGlob->killCamFollowedEntityNum = ENTITYNUM_NONE;
    cgameGlob->killCamTargetEntityNum = ENTITYNUM_NONE;
    cgameGlob->killCamLastEntityNum = ENTITYNUM_NONE;
    cgameGlob->killCamGoneEntityNum = ENTITYNUM_NONE;
    cgameGlob->killCamEntityRestState = KC_ENT_MOVING;
    cgameGlob->killCamLerpEndTime = 0;
    cgameGlob->killCamHeliZDist = 0.0f;
    cgameGlob->killCamHeliDist = 0.0f;
    cgameGlob->killCamHeliZTargetOffset = 0.0f;
    cgameGlob->killCamPrevBombOriginValid = 0;
    cgameGlob->killCamStoppedTime = 0;
    cgameGlob->killCamStoppedDecelTime = 0.0f;
}

void Demo_SetClientGameKillcam(int localClientNum, int entityNum, int lookAtEntity)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Without the client game's entities (the dedicated server) there is no killcam to point.
    if (!cgameGlob || !cg_entitiesArray)
        return;
    const bool follows = entityNum >= 0 && entityNum < ENTITYNUM_NONE && cgameGlob->nextSnap;
    if (!follows) {
        Demo_ResetClientGameKillcam(localClientNum);
        return;
    }
    // The client game classifies the entity as it does its own killcam's; one it will not follow
    // leaves the killcam without an entity.
    cgameGlob->killCamFollowedEntityNum = CG_UpdateKillCamEntity(localClientNum, entityNum);
    cgameGlob->killCamTargetEntityNum =
        lookAtEntity >= 0 && lookAtEntity < ENTITYNUM_NONE ? lookAtEntity : ENTITYNUM_NONE;
}

DemoClientGameView *Demo_GetClientGameView(int localClientNum)
{
    return localClientNum == 0 ? &s_view : nullptr;
}

void Demo_ResetClientView(int localClientNum)
{
    // A jump in time starts the low-health overlay afresh.
    if (CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum))
        CG_ResetHealthOverlay(cgameGlob);
    // The renderer forgets which cells the client's entities were in; each is filed again as it
    // is drawn at the new time.
    R_UnlinkAllEntities(localClientNum);
    // The game's message windows, the mini console and the error window start empty, and the
    // console closes.
    Con_ClearForLocalClient(localClientNum);
}

void Demo_RewindEffects(int localClientNum, int time)
{
    CG_ResetEffects(localClientNum, time);
}

void Demo_ResetClientWorld(int localClientNum, int serverTime)
{
    CG_ResetClientDestructibles(localClientNum);
    // Damage markers and compass pings, shots and sightings after the time jumped back to never
    // happened.
    CG_ClearDamageMarkersAfter(localClientNum, serverTime);
    CG_CompassClearTimesAfter(localClientNum, serverTime);
    // A burning or electrified view ends with the jump.
    const CgTimedScreenState *burning = CG_GetBurningState(localClientNum);
    if (burning && burning->endTime)
        CG_StopBurning(localClientNum);
    const CgTimedScreenState *electrified = CG_GetElectrifiedState(localClientNum);
    if (electrified && electrified->endTime)
        CG_StopElectrified(localClientNum);
    // Characters' IK starts its timing afresh and every physics vehicle is set down again where it
    // is; the client entities let go of theirs.
    IK_ResetTimes();
    {
        CriticalSectionScope lock(CRITSECT_PHYSICS);
        NitrousVehicle::reset_all_bodies();
    }
}

void Demo_ResetClientEntities(int localClientNum)
{
    // The primary lights the entities moved are taken from the world again; the snapshots move
    // them on from there.
    CG_ResetDynamicPrimaryLights();
    // Vehicle bodies go with their entities; the entity pass makes new ones where they stand.
    CriticalSectionScope lock(CRITSECT_PHYSICS);
    if (!cg_entitiesArray)
        return;
    for (int i = 0; i < CG_MAX_SNAPSHOT_ENTITIES; ++i) {
        centity_t *cent = CG_GetEntity(localClientNum, i);
        if (cent->nitrousVeh) {
            NitrousVehicle::remove_vehicle(cent->nitrousVeh);
            cent->nitrousVeh = nullptr;
        }
    }
}

void Demo_ResetClientGameTimes(int localClientNum, int serverTime)
{
    // Without the client game's records (the dedicated server) there are no times to reset.
    CgameGlobals *cgameGlob = cgArray ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    if (!cgameGlob)
        return;
    cgameGlob->latestSnapshotTime = serverTime;
    cgameGlob->snapServerTime = serverTime;
    cgameGlob->nextSnapServerTime = serverTime;
    cgameGlob->time = serverTime;
    cgameGlob->oldTime = serverTime;
    // What ran towards the old time does not carry over the jump: the view weapon's sway starts
    // again from the current view angles, and no landing dip or damage kick goes on.
    cgameGlob->weaponViewReset = 1;
    cgameGlob->landTime = 0;
    cgameGlob->damageTime = 0;
}

void Demo_SetClientGameProcessedSnapshot(int localClientNum, int snapshotNum)
{
    if (CgameStatic *cgs = cgsArray ? CG_GetLocalClientStatics(localClientNum) : nullptr)
        cgs->processedSnapshotNum = snapshotNum;
}

void Demo_StopAllSounds()
{
    SND_StopSounds(0);
}

void Demo_RunClientScriptJumpCallback(int localClientNum, int serverTime)
{
    // The client scripts' "demo_jump" callback, when they define it, gets the local client and
    // the time jumped to.
    const char *handle = cg_scriptHandles.callbacks[CG_SCRIPT_DEMO_JUMP];
    if (handle && Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT)) {
        Scr_AddInt(SCRIPTINSTANCE_CLIENT, serverTime);
        Scr_AddInt(SCRIPTINSTANCE_CLIENT, localClientNum);
        Scr_FreeThread(SCRIPTINSTANCE_CLIENT, Scr_ExecThread(SCRIPTINSTANCE_CLIENT, handle, 2));
    }
}

void Demo_NotifyClientScriptsOfJump(int localClientNum)
{
    Scr_NotifyLevelStringClient(localClientNum, "snd_clear_script_duck");
}

void Demo_OpenTheaterMenu(int localClientNum, const char *menuName)
{
    UI_OpenMenu(localClientNum, menuName);
}

bool Demo_IsClientVisibleToView(int localClientNum, int clientNum)
{
    // Without the client game's entities (the dedicated server) no client is in view.
    if (!cg_entitiesArray || clientNum < 0 || clientNum >= CG_MAX_SNAPSHOT_ENTITIES)
        return false;
    const centity_t *cent = CG_GetEntity(localClientNum, clientNum);
    return (cent->flags & CENT_FLAG_NEXT_VALID) && CG_IsEntityVisibleToView(localClientNum, cent);
}

bool Demo_IsTextEntryOpen()
{
    return false;
}

void Demo_ShowMenuError(const char *text)
{
    Demo_ShowError(0, "MENU_ERROR", text);
}

void Demo_ShowMenuNotice(const char *title, const char *text)
{
    // No notice popup is described: it goes to the console.
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s: %s\n", title, text);
}
