/*
 * Gives the client game access to the client's state: it reads stored user commands, writes the
 * per-frame values kept in ClientActive, and serves config-string keys, colours, screen size,
 * viewports and subtitles. Most functions fetch the local client first and do nothing, or return
 * 0, when there is none. Commands sit in a ring indexed by the low bits of their number, so a
 * number is checked against cmdNumber before its slot is used. The scene origins are file-wide,
 * not per client: CL_RenderScene records them and they stay until the next scene or
 * CL_ClearSceneOrigins.
 */
#include "client/cl_cgame.h"

#include <cmath>

#include "cgame/cg_main.h"
#include "client/cl_console.h"
#include "client/cl_scrplace.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "gfx_d3d/r_view.h"
#include "qcommon/com_print.h"
#include "stringed/stringed_hooks.h"
#include "universal/q_shared.h"
#include "qcommon/dvar.h"
#include "client/client.h"
#include "qcommon/com_error.h"
#include "universal/com_vector.h"

namespace {

// Command angles are 16-bit fractions of a turn: 16384 stands for 90 degrees. The second constant
// is the inverse, 65536 / 360.
constexpr float SHORT_TO_DEGREES = 360.0f / 65536.0f;
constexpr float DEGREES_TO_SHORT = 182.04445f;

// The origins of the last scene the client game added or rendered: the camera's and the scene's.
float s_viewOrigin[3];
float s_sceneViewOrigin[3];

// Both copies take the same vieworg, so after a scene the two origin getters return equal values.
void RecordSceneOrigins(const refdef_t *refdef)
{
    for (int i = 0; i < 3; ++i) {
        s_viewOrigin[i] = refdef->vieworg[i];
        s_sceneViewOrigin[i] = refdef->vieworg[i];
    }
}

} // namespace

int CL_GetUserCmd(int localClientNum, int cmdNumber, user_cmd_t *cmd)
{
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!cl)
        return 0;
    // cmdNumber itself is the newest command and may be read; only a higher number is an error.
    if (cmdNumber > cl->cmdNumber) {
        Com_Error(ERR_DROP, "\x15"
                            "CL_GetUserCmd: %i >= %i",
                  cmdNumber, cl->cmdNumber);
        return 0;
    }
    // The difference is taken in 64 bits so that a very negative number can't overflow it. With
    // 200 as the newest and a ring of 128, command 73 is the oldest still held; 72 has been
    // overwritten by 200.
    if (static_cast<int64_t>(cl->cmdNumber) - cmdNumber >= CLIENT_CMD_BACKUP)
        return 0;
    *cmd = cl->cmds[cmdNumber & (CLIENT_CMD_BACKUP - 1)];
    return 1;
}

int CL_GetCurrentCmdNumber(int localClientNum)
{
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    return cl ? cl->cmdNumber : 0;
}

// The setters below refuse values that are not finite: the user commands carry them to the server.
void CL_AdjustUserCmdAngles(int localClientNum, int cmdNumber, const float delta[3])
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!cl)
        return;
    if (cmdNumber > cl->cmdNumber) {
        Com_Error(ERR_DROP, "\x15"
                            "CL_AdjustUserCmdAngles: %i >= %i",
                  cmdNumber, cl->cmdNumber);
        return;
    }
    // Besides a command that left the ring, a delta with an infinity or NaN is refused here, since
    // converting such a value to an integer below would be undefined.
    if (static_cast<int64_t>(cl->cmdNumber) - cmdNumber >= CLIENT_CMD_BACKUP || !Vec3IsFinite(delta))
        return;
    user_cmd_t &cmd = cl->cmds[cmdNumber & (CLIENT_CMD_BACKUP - 1)];
    for (int i = 0; i < 3; ++i) {
        // The turn is done in degrees, then truncated and wrapped to 16 bits: 16384 with a delta
        // of 10 becomes 100 degrees, stored as 18204; 0 with a delta of -10 becomes -1820, stored
        // as 63716.
        const float degrees = static_cast<float>(cmd.angles[i]) * SHORT_TO_DEGREES + delta[i];
        cmd.angles[i] = static_cast<int32_t>(degrees * DEGREES_TO_SHORT) & 0xFFFF;
    }
}

int CL_GetConfigStringKey(int base, int index, int shift)
{
    const int slot = base + index;
    // Indices come from the client game's own tables; one past the store reads stamp 0.
    if (slot < 0 || slot >= CLIENT_GAMESTATE_STRINGS)
        return index;
    // The key changes whenever the string's stamp does: stamp 3, shift 8 and index 5 give 768 + 5
    // = 773. The two parts stay apart only while index is below 1 << shift. The unsigned cast and
    // the mask on shift keep the shift itself defined.
    return static_cast<int>(static_cast<uint32_t>(cls.gameState.stringChanged[slot]) << (shift & 31)) + index;
}

void CL_SetUserCmdWeapons(int localClientNum, Weapon weapon, Weapon offHandWeapon, Weapon altPrimaryWeapon)
{
    if (ClientActive *cl = CL_GetLocalClientGlobals(localClientNum)) {
        cl->cmdWeapon = weapon;
        cl->cmdOffHandWeapon = offHandWeapon;
        cl->cmdAltPrimaryWeapon = altPrimaryWeapon;
    }
}

void CL_SetUserCmdAngleOffset(int localClientNum, const float offset[3])
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    // A refused offset leaves the previous one in force.
    if (cl && Vec3IsFinite(offset))
        Vec3Copy(offset, cl->userCmdAngleOffset);
}

void CL_SetUserCmdOrigin(int localClientNum, const float origin[3], const float velocity[3], int bobCycle,
                         int movementDir)
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!cl || !Vec3IsFinite(origin) || !Vec3IsFinite(velocity))
        return;
    // Stamped only after both vectors pass, so the recorded time and the values belong together; a
    // refused call keeps the earlier set whole.
    cl->cgameOriginServerTime = cl->serverTime;
    Vec3Copy(origin, cl->cgameOrigin);
    Vec3Copy(velocity, cl->cgameVelocity);
    cl->cgameBobCycle = bobCycle;
    cl->cgameMovementDir = movementDir;
}

void CL_SetPredictedVehicle(int localClientNum, const PlayerVehicleState *vehicle, bool full)
{
    if (ClientActive *cl = CL_GetLocalClientGlobals(localClientNum)) {
        // Copies the whole struct, so the caller's vehicle need not outlive the call.
        cl->cgamePredictedVehicle = *vehicle;
        cl->cgamePredictedVehicleFull = full;
    }
}

void CL_SetSensitivityScale(int localClientNum, float scale)
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (cl && std::isfinite(scale))
        cl->sensitivityScale = scale;
}

void CL_SetViewAngleSpeedLimits(int localClientNum, float pitch, float yaw)
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    // The limits change as a pair: one bad value keeps both old ones.
    if (cl && std::isfinite(pitch) && std::isfinite(yaw)) {
        cl->pitchSpeedLimit = pitch;
        cl->yawSpeedLimit = yaw;
    }
}

void CL_SetViewAngles(int localClientNum, const float angles[3])
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (cl && Vec3IsFinite(angles))
        Vec3Copy(angles, cl->viewangles);
}

void CL_AddViewAngles(int localClientNum, const float angles[3])
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    // The sum isn't wrapped to a single turn, so repeated calls can take an angle past 360.
    if (cl && Vec3IsFinite(angles))
        Vec3Add(cl->viewangles, angles, cl->viewangles);
}

void CL_ClampViewAngle(int localClientNum, int axis, float min, float max)
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    // The unsigned cast turns a negative axis into a large number, so one comparison rejects both
    // ends.
    if (!cl || static_cast<unsigned>(axis) >= 3u)
        return;
    float &angle = cl->viewangles[axis];
    if (angle < min)
        angle = min;
    // Tested second, so max wins if min is greater than max.
    if (angle > max)
        angle = max;
}

void CL_AddUserCmdButtons(int localClientNum, const uint32_t buttons[2])
{
    if (ClientActive *cl = CL_GetLocalClientGlobals(localClientNum)) {
        // Bits are merged, so several calls add up, and a zero word changes nothing; no bit is
        // ever cleared here.
        cl->extraButtons[0] |= buttons[0];
        cl->extraButtons[1] |= buttons[1];
    }
}

void CL_SetStance(int localClientNum, int stance)
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    // The range test relies on the stance constants running in order from stand to prone.
    if (!cl || stance < CL_STANCE_STAND || stance > CL_STANCE_PRONE)
        return;
    cl->stance = stance;
}

void CL_SetADSToggled(int localClientNum, bool value)
{
    if (ClientActive *cl = CL_GetLocalClientGlobals(localClientNum))
        cl->adsToggled = value;
}

uint8_t CL_GetFastRestartPending(int localClientNum)
{
    const ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    return clc ? clc->fastRestartPending : 0;
}

void CL_ColorFromChar(char character, float colour[4])
{
    // One row per digit, as red, green, blue and alpha. Digits 8 and 9 have alpha 0, unlike the
    // opaque black of digit 0.
    static const float s_colours[10][4] = {
        {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.2f, 0.2f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f},  {1.0f, 1.0f, 0.5f, 1.0f},
        {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.36f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
        {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f},
    };
    // '1' picks row 1, red; a letter falls back to row 7, white.
    const int index = character >= '0' && character <= '9' ? character - '0' : 7;
    for (int i = 0; i < 4; ++i)
        colour[i] = s_colours[index][i];
}

float CL_GetScreenTextScale()
{
    return cls.vidConfig.pixelAspect > 0.0f ? cls.vidConfig.pixelAspect : 1.0f;
}

void CL_GetScreenDimensions(int *width, int *height, float *aspect)
{
    // One missing dimension is enough to replace all three outputs, so size and aspect always
    // match each other.
    if (cls.vidConfig.displayWidth <= 0 || cls.vidConfig.displayHeight <= 0) {
        *width = SCRPLACE_VIRTUAL_WIDTH;
        *height = SCRPLACE_VIRTUAL_HEIGHT;
        *aspect = 4.0f / 3.0f;
        return;
    }
    *width = cls.vidConfig.displayWidth;
    *height = cls.vidConfig.displayHeight;
    *aspect = cls.vidConfig.displayAspect;
}

void CL_SetupViewports()
{
    if (!CL_AnyLocalClientActive()) {
        // Without a display size yet, the placement is left as it is.
        if (cls.vidConfig.displayWidth > 0 && cls.vidConfig.displayHeight > 0)
            ScrPlace_SetupViewportFromPixels(ScrPlace_GetViewForSetup(0), 0, 0, cls.vidConfig.displayWidth,
                                             cls.vidConfig.displayHeight, cls.vidConfig.displayAspect,
                                             CL_IsSplitscreenActive());
        return;
    }
    // One local client, so one viewport: local client 0's view covers the whole display, and the
    // client game cuts its view again for viewport 0 of the one active client.
    if (CL_LocalClient_IsActive(0)) {
        // The full-screen placements are set before the client game is asked to reset its own
        // viewport.
        ScrPlace_SetupFullScreenPlacements();
        CG_ResetViewport(0);
    }
}

void CL_RenderScene(const refdef_t *refdef, const GfxViewParms *viewParmsDraw, const GfxViewParms *viewParmsDpvs)
{
    RecordSceneOrigins(refdef);
    R_RenderScene(refdef, viewParmsDraw, viewParmsDpvs);
}

void CL_GetViewOrigin(float *out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = s_viewOrigin[i];
}

void CL_GetSceneViewOrigin(float *out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = s_sceneViewOrigin[i];
}

void CL_ClearSceneOrigins()
{
    for (int i = 0; i < 3; ++i)
        s_viewOrigin[i] = s_sceneViewOrigin[i] = 0.0f;
}

void CL_SetFullScreenViewport()
{
    int width = 0;
    int height = 0;
    float aspect = 0.0f;
    // Uses the fallback size as well, so with no display the queued viewport is 640 x 480.
    CL_GetScreenDimensions(&width, &height, &aspect);
    R_AddCmdSetViewport(0, 0, width, height);
}

void CL_SetCustomConstant(uint16_t constant, float x, float y, float z, float w)
{
    const float vec[4] = {x, y, z, w};
    R_AddCmdSetCustomConstant(constant, vec);
}

void CL_SubtitlePrint(int localClientNum, const char *text, int duration, int pixelWidth)
{
    if (!text)
        return;
    // Longer text is cut to fit, with its terminating zero, in each branch below.
    char shown[1024];
    if (const char *translated = SEH_StringEd_GetString(text)) {
        I_strlcpy(shown, translated, sizeof(shown));
    } else if (SEH_Warnings()) {
        // With warnings off, a missing translation is silent and the raw text is shown. With them
        // on, it is reported as an error or a warning.
        if (SEH_WarningsAsErrors())
            Com_Error(ERR_LOCALIZATION, "Could not translate subtitle text: \"%s\"", text);
        else
            Com_PrintWarning(CON_CHANNEL_CLIENT, "WARNING: Could not translate subtitle text: \"%s\"\n", text);
        // "abc" is shown as UNLOCALIZED(abc), the marker in red by ^1 and the text itself in white
        // by ^7.
        I_snprintf(shown, sizeof(shown), "^1UNLOCALIZED(^7%s^1)^7", text);
    } else {
        I_strlcpy(shown, text, sizeof(shown));
    }
    Con_PrintText(localClientNum, CON_CHANNEL_SUBTITLE, shown, duration, pixelWidth, 0);
}

bool CL_ShouldSkipWeaponReload()
{
    return false;
}
