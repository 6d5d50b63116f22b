#pragma once
// The third-person view: whether the frame is drawn in third person (renderingThirdPerson 0 first
// person, 1 third person, 2 first person with the player's body drawn for its shadow), the camera
// behind the player and behind the spectated player, and the death camera on the corpse, all kept
// out of walls by the camera trace.
#include "cgame/cg_local.h"

void CG_UpdateThirdPerson(int localClientNum, bool forceThirdPerson);
void CG_OffsetThirdPersonView(int localClientNum);
// traceMode 2 takes the trace mask of the vehicle the player sits in.
void CG_OffsetSpectatorThirdPersonView(int localClientNum, int traceMode);
// Keeps the corpse's root within 15 units sideways and 0 .. 60 units above the player's origin;
// each of the three warnings prints at most once per 4000 ms.
void CG_ClampDeathCamOrigin(vec3_t origin, const vec3_t playerOrigin, int animIndex, int time);
void CG_ClampCameraAboveWater(CgameGlobals *cgameGlob, float minHeight);
// The last time each death-camera warning printed: sideways, too low, too high.
extern int cg_deathCamWarningTimes[3];

// The world position of a bone on a client entity's model.
enum : int {
    CG_VIEW_BONE_NO_MODEL = -1,
    CG_VIEW_BONE_MISSING = 0,
    CG_VIEW_BONE_FOUND = 1,
};
int CG_GetViewBonePos(int localClientNum, int entityNum, const char *bone, vec3_t origin);
