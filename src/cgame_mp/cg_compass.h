#pragma once
// The compass of the HUD: its dvars, the projection of world positions into a compass rectangle,
// the fitting of that rectangle, its fade, the map picture, the heading strip with its objective
// icons, and the map grid ("getgridfrompos").
#include "cgame_mp/cg_newDraw_mp.h"

struct CgHudGlobals;
struct Font;
struct Material;

enum CompassType : int {
    COMPASS_TYPE_PARTIAL = 0,
    COMPASS_TYPE_FULL = 1,
};

enum : int {
    CG_COMPASS_GRID_SIZE = 9,
    // The text of a position outside the map: "!@".
    CG_COMPASS_GRID_TEXT_SIZE = 4,
};

void CG_CompassRegisterDvars();

bool CG_IsFullScreenMapActive(int localClientNum);
void CG_CompassApplySplitscreenScale(CompassType compassType, float *x, float *y, float *w, float *h);
// The position relative to the centre of mapRect (y down, north up); true when the clamped result
// had to be pulled to the rectangle's edge. north and centre are read by the partial type only.
bool CG_WorldPosToCompass(CompassType compassType, const CgHudGlobals *hud, const rectDef_s *mapRect,
                          const float *north, const float *centre, const float *worldPos, float *outUnclamped,
                          float *outClamped);
// A zero rectangle comes from menu data: a drop error.
void CG_CompassCalcDimensions(CompassType compassType, const CgHudGlobals *hud, const rectDef_s *parentRect,
                              const rectDef_s *rect, float *x, float *y, float *w, float *h);
float CG_CompassGetFadeAlpha(int localClientNum, int fadeStartTime, CompassType compassType);
float CG_GetHudFadeCompass(int localClientNum);
// Whether the player selects a map location (the player state's selection word), and the
// selector kind in its low four bits (2 and 4 want a direction too).
bool CG_IsSelectingLocation(int localClientNum);
int CG_GetLocationSelectionType(int localClientNum);
// The time the compass window group was last shown.
int CG_CompassFadeStartTime(int localClientNum);

bool CG_CompassDrawMap(int localClientNum, const rectDef_s *rect, const Material *material, const float *colour);
void CG_CompassDrawTickertape(int localClientNum, CompassType compassType, const rectDef_s *parentRect,
                              const rectDef_s *rect, float fontScale, const float *colour, const Font *font,
                              const Material *material, int textStyle, bool drawObjectives);
void CG_CompassGetObjectiveIconSize(float *w, float *h, CompassType compassType);
// The text the distance shows ("9.9m" below the detail distance, "10m" from it).
void CG_CompassFormatObjectiveDistance(float distance, char *text, int size);
// The distance under an objective's icon, in the tickertape item's font and font scale.
void CG_CompassDrawObjectiveDistance(int localClientNum, float distance, float centreX, float top, float height,
                                     const float *colour, const Font *font, float fontScale, int textStyle,
                                     const rectDef_s *rect);

void CG_CompassLoadGridPoints();
// 1 for a grid point of the current map ("A1" is row 0, column 0).
int CG_CompassGetGridPoint(int row, int column);
void CG_CompassGetGridFromPos(int localClientNum, const float *worldPos, char *text);
