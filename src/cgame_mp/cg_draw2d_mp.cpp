/*
 * Paints one local client's 2-D screen layer and adds view-dependent extras to its 3-D scene: rope
 * vertices, waypoints, water drops and local entities. CG_DrawScreen2D runs the 2-D pass in
 * painting order, from the first overlay layer through the player's view and the second overlay
 * layer to chat, indicators and debug graphs, and debug modes or intermission end it early. The
 * scene functions are entry points of their own and read the view from the client's globals. The
 * one state kept here between frames is the voice menu's opening time, which a setter starts and
 * the 2-D pass clears. Button notifications are worked out apart from drawing, by comparing the
 * two newest user commands.
 */
#include "cgame_mp/cg_draw2d_mp.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "EffectsCore/fx_marks.h"
#include "aim_assist/aim_assist.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_head_icons.h"
#include "cgame/cg_killcam.h"
#include "cgame/cg_local.h"
#include "cgame/cg_localents.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapon_state_names.h"
#include "cgame/cg_weapons.h"
#include "cgame/cg_view_queries.h"
#include "cgame_mp/cg_chat_mp.h"
#include "cgame_mp/cg_compass_icons.h"
#include "cgame_mp/cg_crosshair_mp.h"
#include "cgame_mp/cg_debug_overlays_mp.h"
#include "cgame_mp/cg_hud_fades.h"
#include "cgame_mp/cg_hudelem.h"
#include "cgame_mp/cg_indicators_mp.h"
#include "cgame_mp/cg_lagometer_mp.h"
#include "cgame_mp/cg_names_mp.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "cgame_mp/cg_gump_fade_mp.h"
#include "cgame_mp/cg_waypoints.h"
#include "cgame_mp/cg_weapon_screens.h"
#include "bgame/bg_user_cmd.h"
#include "cgame/cg_servercmds.h"
#include "client/cl_cgame.h"
#include "client/cl_gamemsg.h"
#include "client/cl_scrplace.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "physics/phys_rope_client.h"
#include "EffectsCore/fx_sprite.h"
#include "game/g_gamerprofile.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rope_render.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "ui/ui_draw.h"
#include "universal/q_shared.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"
#include "xanim/xmodel_utils.h"
#include "ui/ui_fonts.h"
#include "ui/ui_frame.h"
#include "ui/ui_menus.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {

constexpr int kPmSpectator = 5;
constexpr int kPmIntermission = 6;
// Movement types below this value keep player names on even while cg_disableplayernames is set.
constexpr int kPmNamesAlways = 10;
constexpr int kDebugOverlayViewModel = 1;
constexpr int kDebugTextSize = 2048;
constexpr int kVehicleTypeHelicopter = 6;

constexpr int kMaxWaterDrops = 50;
// Per millisecond, so 1 / 0.0004 = 2500 ms is the length of the fade-in, of the fade-out and of
// one drop's cycle.
constexpr float kWaterDropRate = 0.0004f;
constexpr float kWaterDropMaxSize = 0.0175f;
// Seeds of the drops' sequences; the first eight are the drops' own, the rest fill the table in the
// same spirit.
constexpr uint8_t kWaterDropSeeds[kMaxWaterDrops] = {
    153, 216, 246, 102, 106, 37,  248, 111, 29,  190, 71,  5,   134, 222, 61,  180, 97,
    14,  205, 83,  160, 42,  233, 118, 9,   175, 66,  241, 127, 52,  199, 88,  21,  142,
    250, 77,  113, 186, 34,  219, 95,  158, 3,   171, 58,  228, 121, 46,  209, 137,
};

constexpr int kVoiceMenuOpenMsec = 2500;
// Zero means no timed voice menu is open for that client; other values are compared with the
// client's cgame time.
int32_t s_voiceMenuOpenTime[MAX_LOCAL_CLIENTS];

// The voice menu closes on its own once it has been open long enough.
void CloseVoiceMenuWhenDue(int localClientNum, const CgameGlobals *cgameGlob)
{
    // The menu stays through the full 2500 ms: opened at 10000 it is still up at 12500 and closes
    // on the first frame after that.
    int32_t &openTime = s_voiceMenuOpenTime[localClientNum];
    if (!openTime || cgameGlob->time - openTime <= kVoiceMenuOpenMsec)
        return;
    if (UiContext *dc = UI_GetContext(localClientNum))
        Menus_CloseByName(localClientNum, dc, "voiceMenu");
    // Cleared even when there is no UI context, so the close is tried once and not repeated each
    // frame.
    openTime = 0;
}

// The next value of the drop's linear congruential sequence, as a fraction in [-1, 1).
float NextDropValue(uint32_t *state)
{
    *state = *state * 214013u + 2531011u;
    // The multiply wraps modulo 2^32 and the result is read as signed before scaling by 2^31. From
    // state 153 the next state is 35275000, which gives about 0.016.
    return static_cast<float>(static_cast<int32_t>(*state)) / 2147483648.0f;
}

void CopyProfileSettings(int localClientNum)
{
    // Copies two profile settings into the crosshair target, where they stay until the next
    // successful copy. It runs on each 2-D frame that gets past the loading and cg_draw2D checks,
    // so a changed profile takes effect without a restart.
    cg_crosshair_target_t *target = CG_GetCrosshairTarget(localClientNum);
    if (!target)
        return;
    // A profile not read yet leaves the values as they were.
    const int controller = Com_LocalClient_GetControllerIndex(localClientNum);
    // A negative controller index means the client has no controller to look a profile up by, so
    // it is tested before the profile call.
    if (controller < 0 || !GamerProfile_IsProfileInitialized(controller))
        return;
    target->teamIndicator = GamerProfile_GetIntByName("team_indicator", controller);
    target->colorblindAssist = GamerProfile_GetIntByName("colorblind_assist", controller) != 0;
}

const char *ModelName(const XModel *model)
{
    // A null model and an empty name both become "none", so callers can hand the result straight
    // to %s.
    const char *name = model ? XModelGetName(model) : nullptr;
    return name && name[0] ? name : "none";
}

const char *StateName(int state)
{
    // The range test must come before the table read, and gaps in the table also give "none".
    return state >= 0 && state < WEAPON_STATE_NAME_COUNT && weaponStateNames[state] ? weaponStateNames[state]
                                                                                      : "none";
}

void DrawViewModelDebugText(int localClientNum)
{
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
    CG_DrawAllPlayerHeadIcons(localClientNum);
    CG_Draw2dHudElems(localClientNum, false);
}

void PaintMenus(int localClientNum)
{
    if (UiContext *dc = UI_GetContext(localClientNum); dc && dc->menuCount)
        Menu_PaintAll(localClientNum, dc);
}

bool NamesAllowed(const player_state_t &ps)
{
    // With cg_disableplayernames off, names are allowed at once. With it on, one exception is
    // enough: a free-camera demo, remote control, a linked view or a movement type below 10. So
    // type 9 still shows names, while type 10 needs one of the other three.
    if (!CG_DvarBool("cg_disableplayernames", false))
        return true;
    return (Demo_IsPlaying() && Demo_IsFreeCamera()) || (ps.eFlags2 & EF2_REMOTE_CONTROL) ||
           (ps.linkFlags & CG_LINKFLAGS_LINKED_VIEW) || ps.pm_type < kPmNamesAlways;
}

// The full HUD shows outside a helicopter-type vehicle, remote views and the HUD-hiding states.
bool FullHudShows(const player_state_t &ps)
{
    // The vehicle type counts only while the in-vehicle flag is set; without the flag a type of 6
    // does not hide the HUD.
    if ((ps.eFlags & EF_VEHICLE) && ps.vehicleType == kVehicleTypeHelicopter)
        return false;
    return !(ps.eFlags2 & (EF2_REMOTE_CONTROL_ALT | EF2_HUD_OFF | EF2_REMOTE_CONTROL));
}

// A burning or electrified state that runs and whose end time has passed.
bool TimedStateEnded(const CgTimedScreenState *state, int now)
{
    // Both times at zero mean the state is not running. Without that test, now > 0 would hold and
    // the caller would stop an idle state every frame.
    return state && (state->startTime || state->endTime) && now > state->endTime;
}

void DrawPlayerView(int localClientNum, CgameGlobals *cgameGlob, bool hudOn)
{
    // The caller has already checked nextSnap. This is the snapshot's player state, not the
    // predicted one that the view-model text uses.
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    // Spectators get names, HUD elements and menus, but no night vision, crosshair, voice-menu
    // timeout or HUD window update, and nothing at all with the HUD off.
    if (ps.pm_type == kPmSpectator) {
        if (!hudOn)
            return;
        CG_ScanForCrosshairEntity(localClientNum);
        CG_UpdatePlayerNames(localClientNum);
        DrawHudElements(localClientNum);
        PaintMenus(localClientNum);
        return;
    }
    CG_DrawNightVisionOverlay(localClientNum);
    CG_ScanForCrosshairEntity(localClientNum);
    // The result is kept as 1 or 0 in the HUD state for other code to read. The crosshair call
    // does not depend on hudOn.
    cgameGlob->hudState.crosshairDrawn = CG_DrawCrosshair(localClientNum) ? 1 : 0;
    if (hudOn && NamesAllowed(ps))
        CG_UpdatePlayerNames(localClientNum);
    // Runs before the menus are painted, so a voice menu that is due disappears in this frame.
    // Like the window update after it, it also runs with the HUD hidden, and the timeout does not
    // stall.
    CloseVoiceMenuWhenDue(localClientNum, cgameGlob);
    CG_UpdateHudWindows(localClientNum);
    if (hudOn) {
        DrawHudElements(localClientNum);
        PaintMenus(localClientNum);
    }
}

} // namespace

void CG_GetViewModelDebugText(int localClientNum, char *out, int size)
{
    if (!out || size < 1)
        return;
    // Terminated before the checks below, so an early return leaves the caller an empty string and
    // not old text.
    out[0] = 0;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap)
        return;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    char weaponName[64];
    BG_GetWeaponName(ps.weapon, weaponName, sizeof(weaponName));
    const viewModelInfo_t *viewModel = CG_GetViewModelInfo(localClientNum);
    const DObj *obj = viewModel ? viewModel->viewModelDObj : nullptr;
    // The gun is the view model's second model, after the hands.
    const char *gunName = obj && DObjGetNumModels(obj) > 1 ? ModelName(DObjGetModel(obj, 1)) : "none";
    // Weapon index 0 is treated as no weapon: its info is not looked up, and hands and rocket both
    // read "none".
    const weaponInfo_t *info =
        BG_GetWeaponIndex(ps.weapon) ? CG_GetWeaponInfo(localClientNum, BG_GetWeaponIndex(ps.weapon)) : nullptr;
    const char *hands = ModelName(info ? info->handsModel : nullptr);
    const char *rocket = ModelName(info ? info->rocketModel : nullptr);
    // The view model carries no goggles model.
    const char *goggles = "none";
    // Text is capped at the smaller of the caller's size and 2048; position then carries the
    // length written so far to the animation dump.
    const int limit = size < kDebugTextSize ? size : kDebugTextSize;
    int position = 0;
    // A dual-wield weapon has two states, one per hand, so this form prints both where the other
    // prints one. The fields after them are the same, in the same order.
    if (BG_IsKnownWeapon(ps.weapon) && BG_IsDualWieldWeapon(ps.weapon)) {
        I_snprintfAppend(out, limit, &position,
                         "^7Left Hand:  ^6%s\n^7Right Hand: ^6%s\n^7Weapon: ^2%s^7 - ^5%s\n^7Hands: ^5%s\n^7Goggles: "
                         "^5%s\n^7Rocket: ^5%s\n^7ADS: ^5%.2f ^7-^5 %.0f^7fov\n^7---Anims---\n^3",
                         StateName(ps.weaponstateLeft), StateName(ps.weaponstate), weaponName, gunName, hands,
                         goggles, rocket, ps.fWeaponPosFrac, cgameGlob->refdef.fov_x);
    } else {
        I_snprintfAppend(out, limit, &position,
                         "^6%s\n^7Weapon: ^2%s^7 - ^5%s\n^7Hands: ^5%s\n^7Goggles: ^5%s\n^7Rocket: ^5%s\n^7ADS: "
                         "^5%.2f ^7-^5 %.0f^7fov\n^7---Anims---\n^3",
                         StateName(ps.weaponstate), weaponName, gunName, hands, goggles, rocket, ps.fWeaponPosFrac,
                         cgameGlob->refdef.fov_x);
    }
    // The animation tree goes in the room left after the header. With no view model, or with no
    // space beyond the terminator, the header stands alone.
    if (!obj || position >= limit - 1)
        return;
    XAnimDisplayTree(obj, "", out + position, limit - position);
}

void CG_DrawScreen2D(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap)
        return;
    // Runs before the loading and cg_draw2D checks, so the view effect settings stay current even
    // on frames that draw no 2-D.
    CG_UpdateViewEffectSettings(localClientNum);
    if (cgameGlob->isLoading || !CG_DvarBool("cg_draw2D", true))
        return;
    CG_DrawFullScreenOverlays(localClientNum, 0);
    CopyProfileSettings(localClientNum);
    // Placed after the first overlay layer and the profile copy, so both still happen while the
    // debug text takes the place of the whole HUD.
    if (CG_DvarInt("debugOverlay", 0) == kDebugOverlayViewModel) {
        DrawViewModelDebugText(localClientNum);
        return;
    }
    if (CG_DvarInt("net_showprofile", 0))
        return;
    const bool hudOn = CG_IsHudDrawable(localClientNum);
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    // Intermission replaces everything that follows, including the crosshair, chat and debug
    // graphs.
    if (ps.pm_type == kPmIntermission) {
        CG_DrawIntermission(localClientNum);
        return;
    }
    CG_CompassUpdateActors(localClientNum);
    if (cgameGlob->demoCameraActive)
        Demo_DollyCamFrame(localClientNum, 1);
    CG_DrawWeaponDynamicTextures(localClientNum);
    if (Com_SessionMode_IsZombiesGame())
        CG_DrawGumpLoadFade(localClientNum);
    DrawPlayerView(localClientNum, cgameGlob, hudOn);

    CG_DrawFullScreenOverlays(localClientNum, 1);
    // The result is kept for the end of the pass, where a covering scoreboard holds back the mini
    // console and the error lines.
    const bool scoreboardCovers = CG_UpdateScoreboard(localClientNum);
    CG_DrawVote(localClientNum);
    CG_DrawChatMessages(localClientNum);
    CG_DrawSay(localClientNum);

    if (hudOn && FullHudShows(ps)) {
        // During a kill cam the damage flash and direction marks are left out, while grenade
        // indicators and screen blur carry on.
        if (!CG_IsKillCamActive(localClientNum)) {
            CG_DrawDamageFlash(localClientNum);
            CG_DrawDamageDirectionIndicators(localClientNum);
        }
        CG_DrawGrenadeIndicators(localClientNum);
        CG_UpdateScreenBlur(localClientNum);
        if (TimedStateEnded(CG_GetBurningState(localClientNum), cgameGlob->time))
            CG_StopBurning(localClientNum);
        if (TimedStateEnded(CG_GetElectrifiedState(localClientNum), cgameGlob->time))
            CG_StopElectrified(localClientNum);
    }

    CG_DrawLagGraph(localClientNum);
    CG_DrawEntityCountGraph(localClientNum);
    CG_DrawBandwidthGraph(localClientNum);
    CG_DrawKillcamDataGraph(localClientNum);
    CG_DrawDebugOverlays(localClientNum);
    AimAssist_DrawDebug(localClientNum);

    if (!scoreboardCovers) {
        if (CG_DvarBool("cg_minicon", false))
            Con_DrawMiniConsole(localClientNum, 2, 4, 1.0f);
        Con_DrawErrors(localClientNum, 2, 300, 1.0f);
    }
    FX_DrawMarksGridLoad(localClientNum);
}

void CG_AddWaterScreenDrops(int localClientNum)
{
    const PixNamedEventScope profile("CG_AddWaterScreenDrops", 0xFFFFFFFF);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    // The server's drop command keeps the count and when the drops began and end.
    const cg_hit_count_t &drops = cgameGlob->hitCount;
    // The drops sit on the lens of the first-person view, so a third-person view gets none.
    if (drops.count <= 0 || cgameGlob->renderingThirdPerson)
        return;
    const int now = cgameGlob->time;
    // The first factor rises from 0 to 1 over 2500 ms after startTime. The second stays at 1 until
    // endTime and then falls to 0 over the same span. With both at work, 1250 ms after a start
    // whose end is still to come gives 0.5.
    const float fade = Clamp01(static_cast<float>(now - drops.startTime) * kWaterDropRate) *
                       Clamp01(1.0f - static_cast<float>(now - drops.endTime) * kWaterDropRate);
    // The clamps give an exact zero, so the comparison is reliable; it ends the work on the first
    // instant and once the fade-out is done.
    if (fade == 0.0f)
        return;
    Material *material = Material_Register("gfx_fxt_fx_distortion_water_droplet", 7, false, -1);
    // A default material stands in for one that failed to load, and drawing that on the screen
    // would be worse than no drops.
    if (!material || Material_IsDefault(material))
        return;
    // The cap keeps i inside the 50-entry seed table, however large the count is.
    const int n = drops.count < kMaxWaterDrops ? drops.count : kMaxWaterDrops;
    const float *origin = cgameGlob->refdef.vieworg;
    const float(*axis)[3] = cgameGlob->refdef.viewaxis;
    for (int i = 0; i < n; ++i) {
        // The i / n term staggers the drops evenly through the cycle. With n = 50, i = 25 and now
        // = 10000 the phase is about 4.5: cycle 4, half way through it.
        const double phase = static_cast<double>(i) / n + static_cast<double>(now) * kWaterDropRate;
        const double whole = std::floor(phase);
        const float f = static_cast<float>(phase - whole);
        // Adding the cycle number to the drop's seed gives a new place and size each cycle, yet
        // the same ones on every frame within it, with no state stored. Drop 25 in cycle 4 starts
        // from 175 + 4 = 179.
        uint32_t state = static_cast<uint32_t>(static_cast<int64_t>(whole)) + kWaterDropSeeds[i];
        // The three draws must keep this order, since each advances the shared state. Sideways the
        // range is 9 units either way.
        const float left = NextDropValue(&state) * 9.0f;
        // The f term slides the drop down as its cycle runs, by 2.5 units from start to end.
        const float up = (NextDropValue(&state) - f * 0.5f) * 5.0f;
        const float size = std::fabs(NextDropValue(&state)) * kWaterDropMaxSize;
        FxSprite sprite{};
        sprite.material = material;
        // Places the sprite 10 units ahead of the eye, shifted along the view's left and up axes,
        // so it moves with the camera.
        for (int k = 0; k < 3; ++k)
            sprite.pos[k] = origin[k] + 10.0f * axis[0][k] + left * axis[1][k] + up * axis[2][k];
        sprite.rgbaColor[0] = sprite.rgbaColor[1] = sprite.rgbaColor[2] = 255;
        // The sine is zero at both ends of the cycle, which hides the jump to the next place. At f
        // = 0.5 with fade 0.5 the alpha is 127.
        sprite.rgbaColor[3] = static_cast<uint8_t>(Clamp01(std::sin(f * 3.14159265f) * fade) * 255.0f);
        sprite.radius = size;
        sprite.minScreenRadius = size;
        FX_SpriteAdd(&sprite);
    }
}

void CG_GenerateSceneCodeMeshes(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // The early return comes before the profiling events open, so each begin keeps its matching
    // end.
    if (!cgameGlob || !Rope_ClientFrameRuns())
        return;
    PIXBeginNamedEvent(0xFFFFFFFF, "CG_GenerateSceneCodeMeshes");
    PIXBeginNamedEvent(0xFFFFFFFF, "Rope generate verts");
    // The command lives on this stack and is passed by address within the code-mesh phase. It
    // carries a copy of the camera position and axes.
    GfxRopeRenderCmd cmd{};
    cmd.ropeInfo = R_GetRopeList();
    cmd.localClientNum = localClientNum;
    std::memcpy(cmd.cameraPos, cgameGlob->refdef.vieworg, sizeof(cmd.cameraPos));
    std::memcpy(cmd.cameraAxis, cgameGlob->refdef.viewaxis, sizeof(cmd.cameraAxis));
    // The rope vertices are written in a code-mesh phase of their own on this thread.
    R_BeginCodeMeshVerts();
    R_RenderRopesCmd(&cmd);
    R_EndCodeMeshVerts();
    PIXEndNamedEvent();
    PIXEndNamedEvent();
}

void CG_GenerateSceneVerts(int localClientNum)
{
    if (!CG_GetLocalClientGlobals(localClientNum))
        return;
    PIXBeginNamedEvent(0xFFFFFFFF, "CG_GenerateSceneVerts");
    // Waypoints count as HUD and follow its visibility; the water drops below do not.
    if (CG_IsHudDrawable(localClientNum))
        CG_AddWaypoints(localClientNum);
    CG_AddWaterScreenDrops(localClientNum);
    PIXEndNamedEvent();
}

void CG_AddSceneTracerBeams(int localClientNum)
{
    PIXBeginNamedEvent(0xFFFFFFFF, "CG_AddSceneTracerBeams");
    CG_AddLocalEntities(localClientNum);
    PIXEndNamedEvent();
}

bool CG_IsFollowingClient(const snapshot_t *snap, int clientNum)
{
    // Either bit counts as following. With flags 4 and player-state client 3 the answer is true
    // for 3; with flags 0 it is false even for 3. A null snapshot is also false.
    constexpr uint32_t kOtherFlagsFollowing = (1u << 1) | (1u << 2);
    return snap && (static_cast<uint32_t>(snap->ps.otherFlags) & kOtherFlagsFollowing) && snap->ps.clientNum == clientNum;
}

float CG_VirtualWidthFromReal(const ScreenPlacement *placement, float x)
{
    // Takes out the horizontal scale and the global factor, then applies the vertical scale. With
    // x = 300, scales 2 and 1.5 and a factor of 1, the result is 225. The horizontal scale and the
    // factor must not be zero.
    return x / placement->realToVirtualScale[0] / ScrPlace_GetScaleFactor() * placement->realToVirtualScale[1];
}

void CG_SetVoiceMenuOpenTime(int localClientNum, int time)
{
    // An index out of range is ignored. The time must be on the cgame clock, since the timeout
    // subtracts it from that; 0 cancels the timeout without closing the menu.
    if (localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS)
        s_voiceMenuOpenTime[localClientNum] = time;
}

int CG_GetVoiceMenuOpenTime(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS ? s_voiceMenuOpenTime[localClientNum] : 0;
}

uint32_t CG_ButtonNotificationKinds(const user_cmd_t &previous, const user_cmd_t &current, uint32_t eFlags)
{
    constexpr uint32_t kWeaponButtons = (1u << 26) | (1u << 27);
    constexpr uint32_t kWeaponInfoButton = 1u << 31;
    constexpr uint32_t kOffhandButtons = (1u << 16) | (1u << 17);
    constexpr uint32_t kStanceButtons = (1u << 19) | (1u << 22) | (1u << 23);
    constexpr uint32_t kQuietButtons = (1u << 8) | (1u << 9) | (1u << 12);
    // Held tests fire again for each command while a button stays down; changed tests fire on both
    // press and release.
    const uint32_t held = current.buttons[0];
    const uint32_t changed = held ^ previous.buttons[0];
    const bool otherFields = std::memcmp(previous.angles, current.angles, sizeof(current.angles)) != 0 ||
                             previous.forwardmove != current.forwardmove ||
                             previous.rightmove != current.rightmove ||
                             std::memcmp(&previous.weapon, &current.weapon, sizeof(current.weapon)) != 0 ||
                             std::memcmp(&previous.offHandWeapon, &current.offHandWeapon,
                                         sizeof(current.offHandWeapon)) != 0 ||
                             previous.buttons[1] != current.buttons[1];
    uint32_t kinds = 0;
    // Being on a turret silences bits 26 and 27 but not bit 31.
    if ((held & kWeaponInfoButton) || ((held & kWeaponButtons) && !(eFlags & EF_TURRET)))
        kinds |= 1u << 1;
    if (held & kOffhandButtons)
        kinds |= 1u << 5;
    // Using changed as well as held makes the release of a stance button notify too, not just the
    // press.
    if ((changed | held) & kStanceButtons)
        kinds |= 1u << 4;
    // The general kind: any change in angles, movement, weapons or the second button word, or in a
    // button outside the quiet set. Pressing bit 26 off a turret gives kinds 1 and 3, so 10;
    // holding it with nothing else changing gives kind 1 alone. A change in bit 8 alone gives 0.
    if (otherFields || (changed & ~kQuietButtons))
        kinds |= 1u << 3;
    return kinds;
}

void CG_UpdateButtonNotifications(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap)
        return;
    const int newest = CL_GetCurrentCmdNumber(localClientNum);
    user_cmd_t previous{};
    user_cmd_t current{};
    // Two commands are needed for a comparison, so nothing is sent before the second exists or
    // when either can't be fetched.
    if (newest < 2 || !CL_GetUserCmd(localClientNum, newest - 1, &previous) ||
        !CL_GetUserCmd(localClientNum, newest, &current))
        return;
    const uint32_t kinds = CG_ButtonNotificationKinds(
        previous, current, static_cast<uint32_t>(cgameGlob->predictedPlayerState.eFlags));
    // The bit's position is the kind number handed on, so one command pair can send several
    // notifications, lowest first.
    for (int kind = 0; kind < 32; ++kind) {
        if (kinds & (1u << kind))
            CG_MenuShowNotify(localClientNum, kind);
    }
}
