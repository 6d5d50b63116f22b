#pragma once
// The compass's map-coordinate readouts (northing, easting and their rulers) and the animated text
// widgets of the HUD (swinging, typewriter, pop-in and redaction texts).
#include "cgame_mp/cg_compass.h"

struct Font;
struct itemDef_s;

// The times the text widgets start from and the swing of the swinging text.
struct CgCompassTextState {
    int compassTextStartTime;
    // 0 for none.
    int textEffectEventTime;
    float swingAngle;
    float swingVelocity;
};
CgCompassTextState *CG_GetCompassTextState(int localClientNum);
void CG_ClearCompassTextState();

// The map coordinates of the view origin.
float CG_CompassNorthing(const CgHudGlobals *hud, const float *viewOrigin);
float CG_CompassEasting(const CgHudGlobals *hud, const float *viewOrigin);
// The three groups a coordinate is drawn in: hundreds, the rest and the decimals ("3 ", "45 ", "5000").
void CG_CompassCoordinateGroups(float value, char (*groups)[40]);

void CG_CompassDrawNorthing(int localClientNum, CompassType compassType, const rectDef_s *parentRect,
                            const rectDef_s *rect, const Font *font, float textScale, const float *colour,
                            int textStyle);
void CG_CompassDrawEasting(int localClientNum, CompassType compassType, const rectDef_s *parentRect,
                           const rectDef_s *rect, const Font *font, float textScale, const float *colour,
                           int textStyle);
void CG_CompassDrawNorthingRuler(int localClientNum, CompassType compassType, const rectDef_s *parentRect,
                                 const rectDef_s *rect, const Font *font, float textScale, const float *colour,
                                 int textStyle);
void CG_CompassDrawEastingRuler(int localClientNum, CompassType compassType, const rectDef_s *parentRect,
                                const rectDef_s *rect, const Font *font, float textScale, const float *colour,
                                int textStyle);

void CG_DrawSwingingText(int localClientNum, int form, const rectDef_s *rect, const Font *font, float textScale,
                         const float *colour, int textStyle, const itemDef_s *item, const char *text);
void CG_DrawTypewriterText(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                           const float *colour, int textStyle, const itemDef_s *item, const char *text);
void CG_DrawPopInText(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                      const float *colour, int textStyle, const itemDef_s *item, const char *text);
void CG_DrawRedactionText(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                          const float *colour, int textStyle, const itemDef_s *item, const char *text);
