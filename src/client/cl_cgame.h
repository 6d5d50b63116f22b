#pragma once
// The client's side of the client-game interface that is not snapshots or the clock: the user
// commands, the per-frame values the command builder and the packet writer read, config-string
// keys, colours and the screen.
#include <cstdint>

#include "bgame/bg_player_state.h"
#include "bgame/bg_user_cmd.h"

// 1 and a copy of the command; 0 when it left the ring of 128. A number past cmdNumber is a
// drop error.
int CL_GetUserCmd(int localClientNum, int cmdNumber, user_cmd_t *cmd);
int CL_GetCurrentCmdNumber(int localClientNum);
// Turns a stored command's angles by delta degrees; a command out of the ring is left alone.
void CL_AdjustUserCmdAngles(int localClientNum, int cmdNumber, const float delta[3]);
// (change stamp of config string base + index << shift) + index.
int CL_GetConfigStringKey(int base, int index, int shift);

void CL_SetUserCmdWeapons(int localClientNum, Weapon weapon, Weapon offHandWeapon, Weapon altPrimaryWeapon);
void CL_SetUserCmdAngleOffset(int localClientNum, const float offset[3]);
void CL_SetUserCmdOrigin(int localClientNum, const float origin[3], const float velocity[3], int bobCycle,
                         int movementDir);
void CL_SetPredictedVehicle(int localClientNum, const PlayerVehicleState *vehicle, bool full);
void CL_SetSensitivityScale(int localClientNum, float scale);
void CL_SetViewAngleSpeedLimits(int localClientNum, float pitch, float yaw);
void CL_SetViewAngles(int localClientNum, const float angles[3]);
void CL_AddViewAngles(int localClientNum, const float angles[3]);
void CL_ClampViewAngle(int localClientNum, int axis, float min, float max);
void CL_AddUserCmdButtons(int localClientNum, const uint32_t buttons[2]);
void CL_SetADSToggled(int localClientNum, bool value);
// The input stance request of the client game: 0 stand, 1 crouch, 2 prone (others refused).
void CL_SetStance(int localClientNum, int stance);
uint8_t CL_GetFastRestartPending(int localClientNum);

// The colour of a "^digit" colour code; a character that is no digit gives white.
void CL_ColorFromChar(char character, float colour[4]);


// The display in pixels and its aspect ratio; with no display (the dedicated server) the
// virtual 640 x 480 screen of aspect 4:3.
void CL_GetScreenDimensions(int *width, int *height, float *aspect);
// The display's horizontal scale that text widths are divided by: the width over the height of
// one display pixel (1 before the renderer gave the display).
float CL_GetScreenTextScale();
// With no active local client screen placement 0 covers the whole display; otherwise the client
// game sets up the view of local client 0.
void CL_SetupViewports();

struct refdef_t;
struct GfxViewParms;
// The renderer's scene calls; both remember the scene's view origin first.
void CL_RenderScene(const refdef_t *refdef, const GfxViewParms *viewParmsDraw, const GfxViewParms *viewParmsDpvs);
// The camera's and the scene's origin of the last scene (zero before any).
void CL_GetViewOrigin(float *out);
void CL_GetSceneViewOrigin(float *out);
// Forgets them, with the client game's shutdown.
void CL_ClearSceneOrigins();

// Queues a viewport over the whole display.
void CL_SetFullScreenViewport();
// Queues setting shader code constant `constant` to (x, y, z, w) for the 2-D drawing after it.
void CL_SetCustomConstant(uint16_t constant, float x, float y, float z, float w);
// Prints the translated text on the subtitle channel for `duration` ms, wrapped at pixelWidth.
void CL_SubtitlePrint(int localClientNum, const char *text, int duration, int pixelWidth);
// The client game's weapons are not to be reloaded now.
bool CL_ShouldSkipWeaponReload();
