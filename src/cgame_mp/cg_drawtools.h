#pragma once
// The client game's 2-D drawing tools: rotated pictures, aligned and developer text, time-based
// fade colours, team colours and the compass map placement of the config strings.
#include "cgame/cg_dvars.h"
#include "client/cl_scrplace.h"

struct Material;
struct Font;

enum : int {
    CS_COMPASS_NORTH_YAW = 1058,
    CS_COMPASS_MAP_INFO = 1059,
    // Horizontal (bits 0-1) and vertical (bits 2-3) fields of CG_DrawTextAligned's align word.
    CG_ALIGN_LEFT = 1,
    CG_ALIGN_RIGHT = 2,
    CG_ALIGN_CENTER = 3,
    CG_ALIGN_TOP = 4,
    CG_ALIGN_BOTTOM = 8,
    CG_ALIGN_MIDDLE = 12,
};

// Real-pixel rectangle turned about its centre by angle degrees (clockwise on screen).
void CG_DrawRotatedPicPhysicalW(const ScreenPlacement *placement, float x, float y, float quadW, float width,
                                float height, float angle, const float *colour, const Material *material);
void CG_DrawRotatedPicPhysical(const ScreenPlacement *placement, float x, float y, float width, float height,
                               float angle, const float *colour, const Material *material);
void CG_DrawRotatedPicW(const ScreenPlacement *placement, float x, float y, float quadW, float width, float height,
                        int horzAlign, int vertAlign, float angle, const float *colour, const Material *material);
void CG_DrawRotatedPic(const ScreenPlacement *placement, float x, float y, float width, float height, int horzAlign,
                       int vertAlign, float angle, const float *colour, const Material *material);
// corners: four (x, y) offsets from the origin in real pixels.
void CG_DrawRotatedQuadPic(const ScreenPlacement *placement, float x, float y, const float corners[4][2], float angle,
                           const float *colour, const Material *material);

// Virtual coordinates relative to the safe area's top-left corner; returns the line height.
float CG_DrawTextAligned(int localClientNum, const ScreenPlacement *placement, float x, float y, float xScale,
                         float yScale, const char *text, const float *colour, int align, const Font *font);
float CG_DrawSmallDevStringAligned(int localClientNum, const ScreenPlacement *placement, float x, float y,
                                   const char *text, const float *colour, int align);
float CG_DrawBigDevStringAligned(int localClientNum, const ScreenPlacement *placement, float x, float y,
                                 const char *text, float alpha, int align);
// A text in real pixels with the given font (the client's fixed-font text).
void CG_DrawTextWithFont(const Font *font, float x, float y, const char *text, const float *colour, float xScale,
                         float yScale);
void CG_DrawStringExt(const ScreenPlacement *placement, float x, float y, const char *text, const float *colour,
                      int flag, int shadowed, float charHeight);

float CG_FadeOutFraction(int timeNow, int startMsec, int totalMsec, int fadeMsec);
// The static fade colour (valid until the next call), or null once faded out or never started.
const float *CG_FadeOutColor(int timeNow, int startMsec, int totalMsec, int fadeMsec);
// Red, green and blue of clientNum's team colour as the viewer sees it; the alpha is kept.
void CG_GetClientTeamColor(int clientNum, float *colourOut, int localClientNum);

float CG_GetMaterialImageWidth(const Material *material);
// A change of the HUD tools' config strings (the compass north and map placement).
void CG_ParseHudDrawTools(int localClientNum, int configStringIndex);
void CG_ParseCompassNorthYaw(int localClientNum);
void CG_ParseCompassMapInfo(int localClientNum);
