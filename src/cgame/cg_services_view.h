#pragma once
// What the view, its cameras and the field of view ask of the client game's weapons, the kill
// camera and the shared game's view offsets before those are built.
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_aim.h"
#include "cgame/cg_killcam.h"
#include "cgame/cg_weapon_queries.h"
#include "client/cl_cgame.h"
#include "cgame/cg_view_queries.h"

struct CgameGlobals;

// The zoom query of a weapon the shared game does not answer: no alternate scope (no weapon or
// attachment field marks one). Variable zoom and the zoom level are the shared game's
// (bg_weapon_aim).
bool BG_WeaponHasAlternateScope(Weapon weapon);
// The view-angle offsets of the first-person view (pitch, yaw, roll), added to angles; none yet.
void BG_AddViewAngleOffsets(const player_state_t *ps, const CgameGlobals *cgameGlob, vec3_t angles);

// The frame's full-screen effect requests as the renderer would take them; the screen-effect
// pass that hands them on is not built, so they are kept here until the next clear.
struct cg_screen_effect_requests_t {
    int32_t saveScreen;
    int32_t saveScreenSection;
    float sectionRect[4];
    int32_t blurredBlend;
    int32_t blur;
    float blurRect[4];
    int32_t flashedBlend;
    float flashWeights[2];
    float flashRect[4];
};
void CG_ClearScreenEffectRequests(int localClientNum);
void CG_RequestSaveScreen(int localClientNum);
void CG_RequestSaveScreenSection(float x, float y, float width, float height, int localClientNum);
void CG_RequestBlurredBlend(int blur, float x, float y, float width, float height, int localClientNum);
void CG_RequestFlashedBlend(int localClientNum, float weight1, float weight2, float x, float y, float width,
                            float height);
const cg_screen_effect_requests_t *CG_GetScreenEffectRequests(int localClientNum);
