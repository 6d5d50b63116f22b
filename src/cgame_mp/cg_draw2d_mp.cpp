#include "cgame_mp/cg_draw2d_mp.h"

#include <cstring>

#include "aim_assist/aim_assist.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_head_icons.h"
#include "cgame/cg_killcam.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_services_hud.h"
#include "cgame_mp/cg_chat_mp.h"
#include "cgame_mp/cg_compass_icons.h"
#include "cgame_mp/cg_crosshair_mp.h"
#include "cgame_mp/cg_hud_fades.h"
#include "cgame_mp/cg_hudelem.h"
#include "cgame_mp/cg_names_mp.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "cgame_mp/cg_services_draw2d_mp.h"
#include "cgame_mp/cg_weapon_screens.h"
#include "client/cl_gamemsg.h"
#include "client/cl_scrplace.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "game/g_gamerprofile.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "ui/ui_draw.h"
#include "ui/ui_fonts.h"
#include "ui/ui_frame.h"
#include "ui/ui_menus.h"
#include "universal/q_shared.h"

namespace {

constexpr int kPmSpectator = 5;
constexpr int kPmIntermission = 6;
constexpr int kPmNamesAlways = 10;
constexpr int kDebugOverlayViewModel = 1;
constexpr int kDebugTextSize = 2048;
// eFlags2 bits that hide the full HUD: 1, 4 and 28.
constexpr uint32_t kEFlags2HideFullHud = (1u << 1) | (1u << 4) | (1u << 28);

CgScreen2DObserver s_observer;

void CopyProfileSettings(int localClientNum)
{
    cg_crosshair_target_t *target = CG_GetCrosshairTarget(localClientNum);
    if (!target)
        return;
    // A profile not read yet leaves the values as they were.
    const int controller = Com_LocalClient_GetControllerIndex(localClientNum);
    if (controller < 0 || !GamerProfile_IsProfileInitialized(controller))
        return;
    target->teamIndicator = GamerProfile_GetIntByName("team_indicator", controller);
    target->colorblindAssist = GamerProfile_GetIntByName("colorblind_assist", controller) != 0;
}

const char *StateName(int state)
{
    return state >= 0 && state < WEAPON_STATE_NAME_COUNT && weaponStateNames[state] ? weaponStateNames[state]
                                                                                      : "none";
}

void DrawViewModelDebugText(int localClientNum)
{
    CG_NoteScreen2DStage("DrawViewModelDebugText");
    char text[kDebugTextSize];
    CG_GetViewModelDebugText(localClientNum, text, sizeof(text));
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    const float scale = 0.25f;
    const Font *font = UI_GetFontHandle(placement, 0, scale);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    UI_DrawText(placement, text, kDebugTextSize, font, 120.0f, 20.0f, 0, 0, scale, white, 3, localClientNum);
}

// The 2-D part of the HUD elements: the head icons over players, the server's elements behind the
// menus and the aim-assist debug boxes.
void DrawHudElements(int localClientNum)
{
    CG_NoteScreen2DStage("CG_Draw2dHudElems");
    CG_DrawAllPlayerHeadIcons(localClientNum);
    CG_Draw2dHudElems(localClientNum, false);
}

void PaintMenus(int localClientNum)
{
    CG_NoteScreen2DStage("Menu_PaintAll");
    if (UiContext *dc = UI_GetContext(localClientNum); dc && dc->menuCount)
        Menu_PaintAll(localClientNum, dc);
}

bool NamesAllowed(const player_state_t &ps)
{
    if (!CG_DvarBool("cg_disableplayernames", false))
        return true;
    return (Demo_IsPlaying() && Demo_IsFreeCamera()) || (ps.eFlags2 & CG_EFLAGS2_LINK_ANGLES) ||
           (ps.linkFlags & CG_LINKFLAGS_LINKED_VIEW) || ps.pm_type < kPmNamesAlways;
}

void DrawPlayerView(int localClientNum, CgameGlobals *cgameGlob, bool hudOn)
{
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    if (ps.pm_type == kPmSpectator) {
        if (!hudOn)
            return;
        CG_NoteScreen2DStage("CG_ScanForCrosshairEntity");
        CG_ScanForCrosshairEntity(localClientNum);
        CG_NoteScreen2DStage("CG_UpdatePlayerNames");
        CG_UpdatePlayerNames(localClientNum);
        DrawHudElements(localClientNum);
        PaintMenus(localClientNum);
        return;
    }
    CG_NoteScreen2DStage("CG_DrawNightVisionOverlay");
    CG_DrawNightVisionOverlay(localClientNum);
    CG_NoteScreen2DStage("CG_ScanForCrosshairEntity");
    CG_ScanForCrosshairEntity(localClientNum);
    CG_NoteScreen2DStage("CG_DrawCrosshair");
    CG_DrawCrosshair(localClientNum);
    if (hudOn && NamesAllowed(ps)) {
        CG_NoteScreen2DStage("CG_UpdatePlayerNames");
        CG_UpdatePlayerNames(localClientNum);
    }
    CG_NoteScreen2DStage("CG_UpdateHudWindows");
    CG_UpdateHudWindows(localClientNum);
    if (hudOn) {
        DrawHudElements(localClientNum);
        PaintMenus(localClientNum);
    }
}

} // namespace

void CG_SetScreen2DObserverForTest(CgScreen2DObserver observer)
{
    s_observer = observer;
}

void CG_NoteScreen2DStage(const char *stage)
{
    if (s_observer)
        s_observer(stage);
}

void CG_GetViewModelDebugText(int localClientNum, char *out, int size)
{
    if (!out || size < 1)
        return;
    out[0] = 0;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap)
        return;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    char weaponName[64];
    BG_GetWeaponName(ps.weapon, weaponName, sizeof(weaponName));
    const int limit = size < kDebugTextSize ? size : kDebugTextSize;
    I_snprintf(out, limit,
               "^6%s\n^7Weapon: ^2%s^7 - ^5%s\n^7Hands: ^5%s\n^7Goggles: ^5%s\n^7Rocket: ^5%s\n^7ADS: ^5%.2f ^7-^5 "
               "%.0f^7fov\n^7---Anims---\n^3",
               StateName(ps.weaponstate), weaponName, "none", "none", "none", "none", ps.fWeaponPosFrac,
               cgameGlob->refdef.fov_x);
}

void CG_DrawScreen2D(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap || cgameGlob->isLoading || !CG_DvarBool("cg_draw2D", true))
        return;
    CG_DrawFullScreenOverlays(localClientNum, 0);
    CopyProfileSettings(localClientNum);
    if (CG_DvarInt("debugOverlay", 0) == kDebugOverlayViewModel) {
        DrawViewModelDebugText(localClientNum);
        return;
    }
    if (CG_DvarInt("net_showprofile", 0))
        return;
    const bool hudOn = CG_IsHudDrawable(localClientNum);
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    if (ps.pm_type == kPmIntermission) {
        CG_NoteScreen2DStage("CG_DrawIntermission");
        CG_DrawIntermission(localClientNum);
        return;
    }
    CG_NoteScreen2DStage("CG_CompassUpdateActors");
    CG_CompassUpdateActors(localClientNum);
    if (cgameGlob->demoCameraActive)
        CG_DrawDemoCamera2D(localClientNum);
    CG_NoteScreen2DStage("CG_DrawWeaponDynamicTextures");
    CG_DrawWeaponDynamicTextures(localClientNum);
    if (Com_SessionMode_IsZombiesGame())
        CG_DrawGumpLoadFade(localClientNum);
    DrawPlayerView(localClientNum, cgameGlob, hudOn);

    CG_DrawFullScreenOverlays(localClientNum, 1);
    CG_NoteScreen2DStage("CG_UpdateScoreboard");
    const bool scoreboardCovers = CG_UpdateScoreboard(localClientNum);
    CG_NoteScreen2DStage("CG_DrawVote");
    CG_DrawVote(localClientNum);
    CG_NoteScreen2DStage("CG_DrawChatMessages");
    CG_DrawChatMessages(localClientNum);
    CG_NoteScreen2DStage("CG_DrawSay");
    CG_DrawSay(localClientNum);

    if (hudOn && !(ps.eFlags2 & kEFlags2HideFullHud)) {
        if (!CG_IsKillCamActive(localClientNum)) {
            CG_DrawDamageFlash(localClientNum);
            CG_DrawDamageDirectionIndicators(localClientNum);
        }
        CG_DrawGrenadeIndicators(localClientNum);
        CG_UpdateScreenBlur(localClientNum);
    }

    CG_DrawLagGraph(localClientNum);
    CG_DrawEntityCountGraph(localClientNum);
    CG_DrawBandwidthGraph(localClientNum);
    CG_DrawKillcamDataGraph(localClientNum);
    CG_DrawDebugOverlays(localClientNum);
    CG_NoteScreen2DStage("AimAssist_DrawDebug");
    AimAssist_DrawDebug(localClientNum);

    if (!scoreboardCovers && CG_DvarBool("cg_minicon", false)) {
        CG_NoteScreen2DStage("Con_DrawMiniConsole");
        Con_DrawMiniConsole(localClientNum, 2, 4, 1.0f);
    }
    FX_Draw2DDebug(localClientNum);
}
