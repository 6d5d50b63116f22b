#pragma once
// The view values of a frame: the viewport, the view origin and angles with bob, lean, landing
// dip, step smoothing and the decaying prediction error, the weapon kick, the last-stand sway,
// then camera shake, field of view and the camera blend on top, and the view axis built from the
// angles. Also the cube-map views and the extra camera's reduced form.
#include <cstdint>

#include "bgame/bg_player_state.h"

struct CgameGlobals;

void CG_CalcViewValues(int localClientNum);
void CG_CalcExtraCamViewValues(int localClientNum);
// Integrates the kick angles over the frame in steps of at most 5 ms.
void CG_UpdateKickAngles(CgameGlobals *cgameGlob);
void CG_OffsetFirstPersonView(CgameGlobals *cgameGlob);
void CG_CalcViewMotion(CgameGlobals *cgameGlob);
void CG_UpdateLastStandSway(CgameGlobals *cgameGlob);
float CG_GetBobSpeed(const player_state_t *ps, int time);
// One entry of the viewport table: the view's place on the screen as fractions.
struct ClientViewParams {
    float x;
    float y;
    float width;
    float height;
    int32_t smallViewport;
};
// The viewport of a local client from the client's screen (the table's entry when params is
// null): cgs->viewX .. viewAspect and the view rectangle.
void CG_CalcViewport(int localClientNum, int activeClientIndex, int activeClientCount,
                     const ClientViewParams *viewParams);
void CG_CalcViewportForAllClients();
bool CG_ViewportsSet();
void CG_TrackViewMemory();
const ClientViewParams *CG_GetViewParams(int localClientNum);
bool CG_IsViewportLarge(int localClientNum);
// The locked third-person camera the last frame not in locked mode kept.
void CG_GetLockedThirdPersonCamera(vec3_t angles, vec3_t origin);
// Forgets the locked third-person camera (at client-game shutdown).
void CG_ResetViewValues();
