#pragma once
// Names over players' heads and the crosshair target scan: every frame the view is traced for the
// entity under the crosshair (friend or enemy, kept with its fade times), and the players whose
// names show are collected, faded and drawn farthest first.
#include <cstdint>

#include "qcommon/cm_traceresults.h"
#include "universal/q_shared.h"

struct centity_t;

enum : int {
    CG_OVERHEAD_NAME_CLIENTS = 18,
    CG_OVERHEAD_FADE_ACTORS = 32,
    CG_MAX_DRAW_NAME_ENTITIES = 18,
    CG_CROSSHAIR_TRACE_CONTENTS = 0x280b001,
};

// The weapon-flag bits the scan sets on the predicted player state.
constexpr uint64_t CG_WEAPFLAG_CROSSHAIR_FRIEND = 1ull << 3;
constexpr uint64_t CG_WEAPFLAG_CROSSHAIR_ENEMY = 1ull << 4;

struct cg_overhead_fade_t {
    int32_t nextCheckTime;
    int32_t lastVisibleTime;
    int32_t visibleStartTime;
    uint8_t visible;
    float alphaScale;
};
static_assert(sizeof(cg_overhead_fade_t) == 20);

struct cg_draw_name_entity_t {
    int32_t entityNum;
    float alpha;
    int32_t teamIndicator;
    float distanceSq;
};

struct cg_overhead_name_t {
    char fullName[38];
    char clanAbbrev[7];
    char name[32];
    int32_t fullNameLen;
    int32_t clanAbbrevLen;
    int32_t nameLen;
};

// The crosshair target beside the globals' crosshairClientNum, and the two profile values the
// 2-D frame copies in before the names draw.
struct cg_crosshair_target_t {
    int32_t startTime;
    int32_t lastTime;
    int32_t traceDistance;
    vec3_t traceEnd;
    uint8_t enemy;
    int32_t teamIndicator;
    uint8_t colorblindAssist;
};

void CG_UpdatePlayerNames(int localClientNum);
void CG_ScanForCrosshairEntity(int localClientNum);
void CG_DrawNames(int localClientNum);
void CG_DrawOverheadNames(int localClientNum, const centity_t *cent, float alpha, int displayMode);
void CG_DrawFriendlyNames(int localClientNum);
void CG_UpdateCrosshairNames(int localClientNum);
void CG_UpdateDemoPlayerNames(int localClientNum);
void CG_AddDrawNameEntity(int localClientNum, int entityNum, float alpha, int teamIndicator);
void CG_UpdateOverheadNameCache(int localClientNum, int clientNum);
bool CG_ProjectToScreen(int localClientNum, const vec3_t point, float *x, float *y);
bool CG_CanSeeNameTarget(int localClientNum, const centity_t *cent);
// The size factor of a name at that squared distance from the eye.
float CG_GetOverheadNameScale(float distanceSq);

cg_overhead_fade_t *CG_GetOverheadFade(int localClientNum);
cg_overhead_fade_t *CG_GetActorOverheadFade(int localClientNum);
cg_crosshair_target_t *CG_GetCrosshairTarget(int localClientNum);
// The colour-blind assist flag the 2-D frame copied from the profile: the "Alt" team colours.
bool CG_IsColorblindAssistOn(int localClientNum);
// The names waiting to draw this frame.
int CG_GetDrawNameEntities(int localClientNum, const cg_draw_name_entity_t **entities);
const cg_overhead_name_t *CG_GetOverheadNameCache(int localClientNum, int clientNum);

void CG_RegisterDrawNamesMemory();
void CG_ClearOverheadFade();
void CG_ClearOverheadNameCache();
// The crosshair record and the frame's name list, emptied with the client game's records.
void CG_ClearCrosshairTargets();
