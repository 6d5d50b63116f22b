#include "demo/demo_controls.h"

#include <cmath>

#include "cgame_mp/cg_scoreboard_mp.h"
#include "client/client.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_clip.h"
#include "demo/demo_dvars.h"
#include "demo/demo_lobby.h"
#include "demo/demo_menus.h"
#include "demo/demo_play.h"
#include "demo/demo_playback.h"
#include "demo/demo_reel.h"
#include "demo/demo_client.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "game/g_gamerprofile.h"
#include "ui/ui_active.h"
#include "universal/com_vector.h"
#include "win32/win_critsect.h"
#include "win32/win_gamepad.h"

namespace {
const float TRIGGER_THRESHOLD = 0.8f;
const int FADE_SHORT = 2000;

void Pressed(DemoPlayback &p, int action)
{
    p.lastPressTime[action] = Sys_Milliseconds();
}

float MaxTimeScale()
{
    return Demo_GetMaxTimeScale();
}

void SetSpeed(DemoPlayback &p, float speed, int action)
{
    Demo_SetTimeScale(speed);
    Pressed(p, action);
}

void StepSpeed(DemoPlayback &p, float step, float low)
{
    SetSpeed(p, Clamp(p.timeScale + step, low, MaxTimeScale()), step > 0 ? DEMO_PRESS_FASTER : DEMO_PRESS_SLOWER);
}

void SetPaused(bool paused)
{
    if (demo_pause && Dvar_GetBool(demo_pause) != paused)
        Dvar_SetBool(demo_pause, paused);
}

bool MenusBlockInput(int localClientNum)
{
    return Demo_IsTheaterMenuOpen() || Demo_IsErrorMenuOpen() || Demo_IsSaveMenuOpen() || Demo_IsDollyMarkerMenuOpen() ||
           Demo_IsTextEntryOpen() || CG_IsPopupMenuActive(localClientNum);
}

bool IsConnectionActive(int localClientNum)
{
    const LocalClientState *state = CL_GetLocalClientState(localClientNum);
    return state && state->connectionState == CA_ACTIVE;
}

void Seek(int localClientNum, DemoPlayback &p, bool forward, bool down)
{
    if (!down || !Demo_AreHostControlsEnabled() || Demo_IsClipRecording())
        return;
    Cbuf_AddText(localClientNum, forward ? "demo_forward\n" : "demo_back\n");
    Pressed(p, forward ? DEMO_PRESS_FORWARD : DEMO_PRESS_BACK);
}

bool CanChangeSpeed()
{
    return !Demo_IsClipPlaying() && Demo_AreHostControlsEnabled() && Demo_IsTimeScaleUserControlled();
}

void AnalogSpeedTrigger(DemoPlayback &p, float value)
{
    if (!(value >= 0.0f) || !std::isfinite(value))
        return;
    if (value > 0.0f) {
        SetPaused(false);
        float speed = MaxTimeScale() * value;
        if (speed < 0.1f)
            speed = 0.1f;
        SetSpeed(p, speed, speed < 1.0f ? DEMO_PRESS_SLOWER : DEMO_PRESS_FASTER);
    } else {
        SetPaused(true);
        Demo_SetTimeScale(1.0f);
    }
}

// Layout 1: a trigger past the threshold slows (left) or speeds up (right) until released.
void DigitalTrigger(DemoPlayback &p, int gamepadPort, int key, int otherKey, float speed)
{
    if (GPad_ButtonPressed(gamepadPort, static_cast<uint32_t>(otherKey)))
        return;
    if (GPad_GetButton(gamepadPort, static_cast<uint32_t>(key)) > TRIGGER_THRESHOLD) {
        SetPaused(false);
        SetSpeed(p, speed, speed < 1.0f ? DEMO_PRESS_SLOWER : DEMO_PRESS_FASTER);
    } else {
        Demo_SetTimeScale(1.0f);
    }
}

// The controller's theater layout as its profile keeps it; a value out of range is layout 0.
int StoredLayout()
{
    if (!GamerProfile_IsProfileInitialized(0))
        return 0;
    const int layout = GamerProfile_GetInt(PROFILE_DEMO_CONTROLLER_CONFIG, 0);
    return layout >= 0 && layout < DEMO_CONTROLLER_CONFIG_COUNT ? layout : 0;
}

bool IsGamepadKey(int key)
{
    return key >= DEMO_KEY_BUTTON_A && key <= DEMO_KEY_DPAD_RIGHT;
}

void SwitchPlayerOrFreeCamera(DemoPlayback &p, int localClientNum, int direction)
{
    const bool freeCameraSwitch = p.cameraMode == DEMO_CAMERA_MODE_FREECAM && !Dvar_IsOnByName("net_showprofile") &&
                                  !Demo_IsShoutcastMode() && !Demo_IsSharedTheaterSession();
    if (freeCameraSwitch)
        Demo_SwitchFreeCameraMode(localClientNum, direction);
    else
        Demo_SwitchPlayer(direction, -1);
    Pressed(p, DEMO_PRESS_SWITCH_PLAYER);
}

void LockToggle(DemoPlayback &p, int localClientNum)
{
    if (Demo_IsDollyCamEnabled()) {
        Cbuf_AddText(localClientNum, p.highlightedDollyCamMarker < 0 ? "demo_adddollycammarker\n"
                                                                     : "demo_switchdollycammarker -1\n");
        return;
    }
    if (Demo_IsFreeRoamCamera())
        Demo_ToggleFreeCameraLock(localClientNum);
}

// Keys after the modal cases; false when the key is not the theater's.
void HandlePlayKey(DemoPlayback &p, int localClientNum, int key, bool down)
{
    switch (key) {
    case DEMO_KEY_BUTTON_A:
    case DEMO_KEY_SPACE:
        if (down) {
            Demo_TogglePause();
            Pressed(p, DEMO_PRESS_PAUSE);
        }
        return;
    case DEMO_KEY_BUTTON_B:
    case DEMO_KEY_F2:
        if (down && !Demo_IsClipPlaying() && !Demo_IsShoutcastMode()) {
            p.hideGameHud = !p.hideGameHud;
            Pressed(p, DEMO_PRESS_HIDE_GAME_HUD);
        }
        return;
    case DEMO_KEY_BUTTON_X:
    case DEMO_KEY_R:
        if (!down || !Demo_AreClipControlsAllowed())
            return;
        if (!Demo_IsClipRecording()) {
            Demo_BeginHold(key);
        } else if (!Demo_IsCreateHighlightReelMode()) {
            Demo_StopClipRecord(localClientNum);
            Pressed(p, DEMO_PRESS_RECORD);
        }
        return;
    case DEMO_KEY_BUTTON_Y:
    case DEMO_KEY_F3:
        if (down && !Demo_IsClipPlaying()) {
            Demo_SwitchCamera(localClientNum);
            Pressed(p, DEMO_PRESS_SWITCH_CAMERA);
        }
        return;
    case DEMO_KEY_BUTTON_LSHLDR:
    case DEMO_KEY_MOUSE1:
        if (down)
            SwitchPlayerOrFreeCamera(p, localClientNum, 1);
        return;
    case DEMO_KEY_BUTTON_RSHLDR:
    case DEMO_KEY_MOUSE2:
        if (down)
            SwitchPlayerOrFreeCamera(p, localClientNum, 0);
        return;
    case DEMO_KEY_BUTTON_LSTICK:
    case DEMO_KEY_F4:
        if (down) {
            p.hideControlsHud = !p.hideControlsHud;
            Pressed(p, DEMO_PRESS_HIDE_CONTROLS_HUD);
        }
        return;
    case DEMO_KEY_BUTTON_RSTICK:
    case DEMO_KEY_F:
        if (down)
            LockToggle(p, localClientNum);
        return;
    case DEMO_KEY_UPARROW:
    case DEMO_KEY_DOWNARROW:
        if (down && !Demo_IsClipPlaying() && Demo_AreHostControlsEnabled())
            StepSpeed(p, key == DEMO_KEY_UPARROW ? 0.2f : -0.2f, 0.2f);
        return;
    default:
        Demo_HandleLayoutKey(key, localClientNum, localClientNum, down);
    }
}
} // namespace

bool Demo_HandleKeyEvent(int localClientNum, int key, bool down)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!Demo_IsPlaying())
        return false;
    if (!p)
        return true;
    if (Demo_IsRenderMovieMode()) {
        if (key == DEMO_KEY_BUTTON_B && down)
            Cbuf_AddText(localClientNum, "demo_stop 1\n");
        return true;
    }
    if (p->highlightReelGenerating) {
        if (key == DEMO_KEY_BUTTON_B || key == DEMO_KEY_ESCAPE) {
            if (down)
                Demo_RequestHighlightReelStop();
            return true;
        }
        if (key != DEMO_KEY_BUTTON_LSTICK && key != DEMO_KEY_F4)
            return true;
    }
    if (Demo_IsClipPreviewRunning()) {
        if (key == DEMO_KEY_BUTTON_B && down)
            Demo_RequestPreviewStop();
        return true;
    }
    if (p->repositioningDollyCamMarker) {
        if (down && (key == DEMO_KEY_BUTTON_B || key == DEMO_KEY_ESCAPE)) {
            Demo_ApplyDollyCamMarkerPosition(localClientNum, true);
            p->dollyMarkerOptionsRequested = 1;
        } else if (down && (key == DEMO_KEY_BUTTON_RSTICK || key == DEMO_KEY_F)) {
            Demo_ApplyDollyCamMarkerPosition(localClientNum, false);
            Demo_OpenDollyMarkerOptions(localClientNum);
        }
        return true;
    }
    if (p->holdActive && key == p->holdButton) {
        Demo_FireHold(localClientNum, key, Sys_Milliseconds() - p->holdStartTime > DEMO_HOLD_TIME - 1);
        return true;
    }
    const bool fadeBlocks = p->fadeActive && p->fadeType != DEMO_FADE_WAIT_FOR_DATA;
    if (!IsConnectionActive(localClientNum) || MenusBlockInput(localClientNum) || fadeBlocks)
        return true;
    HandlePlayKey(*p, localClientNum, key, down);
    return true;
}

void Demo_HandleLayoutKey(int key, int localClientNum, int gamepadPort, bool down)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    const int layout = IsGamepadKey(key) ? Demo_GetControllerConfig() : 0;
    const bool speed = CanChangeSpeed();
    switch (layout) {
    case 0:
        if (key == DEMO_KEY_BUTTON_LTRIG || key == DEMO_KEY_LEFTARROW)
            Seek(localClientNum, *p, false, down);
        else if (key == DEMO_KEY_DPAD_RIGHT || key == DEMO_KEY_RIGHTARROW)
            Seek(localClientNum, *p, true, down);
        else if (key == DEMO_KEY_BUTTON_RTRIG && speed)
            AnalogSpeedTrigger(*p, GPad_GetButton(gamepadPort, static_cast<uint32_t>(key)));
        return;
    case 1:
        if (key == DEMO_KEY_BUTTON_LTRIG && speed)
            DigitalTrigger(*p, gamepadPort, key, DEMO_KEY_BUTTON_RTRIG, 0.3f);
        else if (key == DEMO_KEY_BUTTON_RTRIG && speed)
            DigitalTrigger(*p, gamepadPort, key, DEMO_KEY_BUTTON_LTRIG, 3.0f);
        else if (key == DEMO_KEY_DPAD_LEFT || key == DEMO_KEY_DPAD_RIGHT)
            Seek(localClientNum, *p, key == DEMO_KEY_DPAD_RIGHT, down);
        return;
    case 2:
        if (key == DEMO_KEY_BUTTON_LTRIG || key == DEMO_KEY_BUTTON_RTRIG) {
            Seek(localClientNum, *p, key == DEMO_KEY_BUTTON_RTRIG, down);
        } else if (!speed || !down) {
            return;
        } else if (key == DEMO_KEY_DPAD_UP || key == DEMO_KEY_DPAD_DOWN) {
            StepSpeed(*p, key == DEMO_KEY_DPAD_UP ? 0.1f : -0.1f, 0.1f);
        } else if (key == DEMO_KEY_DPAD_LEFT && std::ceil(p->timeScale - 1.0f) >= 1.0f) {
            SetSpeed(*p, std::ceil(p->timeScale - 1.0f), DEMO_PRESS_SLOWER);
        } else if (key == DEMO_KEY_DPAD_RIGHT && std::floor(p->timeScale + 1.0f) <= MaxTimeScale()) {
            SetSpeed(*p, std::floor(p->timeScale + 1.0f), DEMO_PRESS_FASTER);
        }
        return;
    default:
        if (key == DEMO_KEY_BUTTON_LTRIG && speed)
            AnalogSpeedTrigger(*p, GPad_GetButton(gamepadPort, static_cast<uint32_t>(key)));
        else if ((key == DEMO_KEY_DPAD_UP || key == DEMO_KEY_DPAD_DOWN) && speed && down)
            StepSpeed(*p, key == DEMO_KEY_DPAD_UP ? 0.5f : -0.5f, 0.1f);
        else if (key == DEMO_KEY_DPAD_LEFT || key == DEMO_KEY_DPAD_RIGHT)
            Seek(localClientNum, *p, key == DEMO_KEY_DPAD_RIGHT, down);
        return;
    }
}

void Demo_BeginHold(int key)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    if (p->holdActive) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Cannot activate hold button when theres already an active hold command.");
        return;
    }
    p->holdButton = key;
    p->holdStartTime = Sys_Milliseconds();
    p->holdActive = 1;
    p->holdActionTriggered = 0;
}

void Demo_FireHold(int localClientNum, int key, bool longPress)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    const bool blocked = Demo_IsTheaterMenuOpen() || Demo_IsErrorMenuOpen() || Demo_IsSaveMenuOpen() ||
                         Demo_IsDollyMarkerMenuOpen() || CG_IsPopupMenuActive(localClientNum) ||
                         Demo_IsFadeActive();
    if (!blocked && (key == DEMO_KEY_BUTTON_X || key == DEMO_KEY_R)) {
        if (longPress) {
            if (!Demo_IsDualPlayEnabled() && !Demo_IsDollyCameraMode()) {
                SetPaused(true);
                Cbuf_AddText(localClientNum, "demo_screenshot\n");
                p->holdActionTriggered = 1;
                Pressed(*p, DEMO_PRESS_RECORD);
            }
        } else if (Demo_IsCreateHighlightReelMode()) {
            Pressed(*p, DEMO_PRESS_RECORD);
        } else if (Demo_CanStartClipRecord(localClientNum)) {
            Cbuf_AddText(localClientNum, "demo_startcliprecord\n");
            p->holdActionTriggered = 1;
            Pressed(*p, DEMO_PRESS_RECORD);
        }
    }
    p->holdActive = 0;
}

void Demo_UpdateControls(int localClientNum)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    if (p->holdActive && Sys_Milliseconds() - p->holdStartTime >= DEMO_HOLD_TIME)
        Demo_FireHold(localClientNum, p->holdButton, true);
    Demo_UpdateFade(localClientNum);
}

void Demo_StartFade(int localClientNum, int type)
{
    (void)localClientNum;
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    p->fadeType = type;
    p->fadeStartTime = Sys_Milliseconds();
    p->fadeActive = 1;
}

void Demo_StartTransitionFade(int localClientNum, int on)
{
    if (on)
        Demo_StartFade(localClientNum, DEMO_FADE_TRANSITION);
}

void Demo_UpdateFade(int localClientNum)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p || !p->fadeActive || p->fadeType < DEMO_FADE_DEMO_START || p->fadeType > DEMO_FADE_WAIT_FOR_DATA)
        return;
    const int elapsed = Sys_Milliseconds() - p->fadeStartTime;
    const bool movie = Demo_IsRenderMovieMode() && demo.renderMovieStarted && !demo.renderMovieLoop;
    const bool zombies = Com_SessionMode_IsZombiesGame();
    const int longFade = movie ? (zombies ? 6000 : 15000) : (zombies ? 2000 : 5000);
    switch (p->fadeType) {
    case DEMO_FADE_DEMO_START:
        if (elapsed >= longFade) {
            Demo_StartFade(localClientNum, DEMO_FADE_AFTER_START);
            Com_SetTimeScale(1.0f);
            Demo_ChooseViewedClient(localClientNum, Demo_GetViewedClient());
        }
        return;
    case DEMO_FADE_WAIT_FOR_DATA:
        if (!Demo_IsWaitingForDownloadData())
            p->fadeActive = 0;
        return;
    default:
        if (elapsed >= FADE_SHORT)
            p->fadeActive = 0;
        return;
    }
}

bool Demo_IsFadeActive()
{
    const DemoPlayback *p = Demo_GetPlayback();
    return p && p->fadeActive;
}

int Demo_GetControllerConfig()
{
    if (Dvar_IsOnByName("net_showprofile"))
        return 0;
    if (Demo_IsShoutcastMode())
        return 3;
    return StoredLayout();
}

void Demo_SwitchControls(int layout)
{
    if (layout < 0)
        layout = (StoredLayout() + 1) % DEMO_CONTROLLER_CONFIG_COUNT;
    if (layout < DEMO_CONTROLLER_CONFIG_COUNT && GamerProfile_IsProfileInitialized(0))
        GamerProfile_SetInt(PROFILE_DEMO_CONTROLLER_CONFIG, 0, layout);
}

bool Demo_IsControlsHudHidden()
{
    const DemoPlayback *p = Demo_GetPlayback();
    return Demo_IsRenderMovieMode() || (p && p->hideControlsHud);
}

bool Demo_IsTheaterHudHidden(int localClientNum)
{
    (void)localClientNum;
    const DemoPlayback *p = Demo_GetPlayback();
    return Demo_IsRenderMovieMode() || Demo_IsClipPreviewRunning() || Demo_IsSaveMenuOpen() ||
           Demo_IsDollyMarkerMenuOpen() || Demo_IsFadeActive() || (p && p->highlightReelGenerating);
}

bool Demo_ShouldHideHudItem(uint32_t itemFlags)
{
    const DemoPlayback *p = Demo_GetPlayback();
    if (!Demo_IsPlaying())
        return false;
    if (itemFlags & 0x200)
        return true;
    if (p && p->cameraMode == DEMO_CAMERA_MODE_FREECAM && !(itemFlags & 0x10000))
        return true;
    return p && p->hideGameHud && !(itemFlags & 0x8000);
}

bool Demo_IsTheaterInputAllowed(int localClientNum)
{
    if (Demo_IsTextEntryOpen())
        return false;
    // As outside the theater: a key catcher holds the game's input back unless the scoreboard is
    // the active menu.
    const LocalClientState *state = CL_GetLocalClientState(localClientNum);
    return !state || state->keyCatchers == 0 || UI_GetActiveMenu(localClientNum) == UIMENU_SCOREBOARD;
}

bool Demo_IsInputFree(int localClientNum)
{
    (void)localClientNum;
    return !Demo_IsTheaterMenuOpen() && !Demo_IsSaveMenuOpen() && !Demo_IsDollyMarkerMenuOpen() &&
           !Demo_IsTextEntryOpen();
}

