#pragma once
// Client drawing helpers for the menus, the client game and the console: text and picture
// wrappers over the renderer's 2-D commands, the two animated loading spinners (real pixels, or a
// virtual rectangle through a screen placement) and the HUD-visibility tests.
#include "client/cl_scrplace.h"

struct Font;
struct Material;

enum : int {
    CL_SPINNER_MAX_SIZE = 64,
    CL_SPINNER_WEDGES = 8,
};

// The wedge picture "spinner_wedge", set when the renderer starts.
void CL_SetSpinnerMaterial(const Material *material);

void CL_DrawSpinnerPhysical(float x, float y, float w, float h, const float *colour);
void CL_DrawSpinner(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                    int vertAlign, const float *colour);
// progress 0..1 fills the wedges in turn; red turns to green as it grows.
void CL_DrawProgressSpinnerPhysical(float x, float y, float w, float h, float progress);
void CL_DrawProgressSpinner(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                            int vertAlign, float progress);

// Whether the HUD draws: always with "cl_hudDrawsBehindUI"; while the menus hold the keys only
// when the local client asks for the HUD with the menus.
bool CL_ShouldDrawHud(int localClientNum);
int CL_IsUICatcherUp(int localClientNum);

// Text wrappers: the "Physical" ones take real pixels; the others take a virtual position and
// scale that the placement and alignment codes convert first. Each forwards to one text command:
// 1 padded, 2 plain, 3 with a cursor, 4 glowing, 5 with the fade effect, 6 scrambled, 7 redacted.
void CL_DrawText(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x, float y,
                 int horzAlign, int vertAlign, float xScale, float yScale, const float *colour, int style);
void CL_DrawTextRotate(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                       float y, float rotation, int horzAlign, int vertAlign, float xScale, float yScale,
                       const float *colour, int style);
void CL_DrawTextPhysical1(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                          float yScale, const float *colour, int style, float textPadding);
void CL_DrawText1(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                  float y, int horzAlign, int vertAlign, float xScale, float yScale, const float *colour, int style,
                  float textPadding);
void CL_DrawTextPhysical3(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                          float yScale, const float *colour, int style, int cursorPos, char cursorLetter);
void CL_DrawText3(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                  float y, int horzAlign, int vertAlign, float xScale, float yScale, const float *colour, int style,
                  int cursorPos, char cursorLetter);
void CL_DrawTextPhysical4(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                          float yScale, const float *colour, int style, const float *glowColour, bool forceGlow);
void CL_DrawTextPhysical5(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                          float yScale, const float *colour, int style, const float *glowColour,
                          const Material *fxMaterial, const Material *fxMaterialGlow, int fxBirthTime,
                          int fxLetterTime, int fxDecayStartTime, int fxDecayDuration);
void CL_DrawText5(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                  float y, int horzAlign, int vertAlign, float xScale, float yScale, const float *colour, int style,
                  const float *glowColour, const Material *fxMaterial, const Material *fxMaterialGlow,
                  int fxBirthTime, int fxLetterTime, int fxDecayStartTime, int fxDecayDuration);
void CL_DrawTextPhysical6(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                          float yScale, const float *colour, int style, const float *glowColour,
                          const Material *fxMaterial, const Material *fxMaterialGlow, int fxBirthTime,
                          int fxLetterTime, int fxDecayStartTime, int fxDecayDuration);
void CL_DrawText6(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                  float y, int horzAlign, int vertAlign, float xScale, float yScale, const float *colour, int style,
                  const float *glowColour, const Material *fxMaterial, const Material *fxMaterialGlow,
                  int fxBirthTime, int fxLetterTime, int fxDecayStartTime, int fxDecayDuration);
void CL_DrawText7(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                  float y, int horzAlign, int vertAlign, float xScale, float yScale, const float *colour, int style,
                  const float *glowColour, const Material *fxMaterial, const Material *fxMaterialGlow,
                  int fxBirthTime, int fxLetterTime, int fxDecayStartTime, int fxDecayDuration,
                  int fxRedactDecayStartTime, int fxRedactDecayDuration);

Font *CL_RegisterFont(const char *fontName, int imageTrack);
void CL_DrawRotatedPicPhysical(float x, float y, float w, float h, float angle, float s0, float t0, float s1,
                               float t1, const float *colour, const Material *material);
