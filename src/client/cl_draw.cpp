#include "client/cl_draw.h"

#include <algorithm>
#include <cmath>

#include "client/cl_keyevents.h"
#include "client/cl_services_ui.h"
#include "client/client.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "win32/win_critsect.h"

namespace {

const Material *s_spinnerMaterial;

// The drawn square sits centred on each axis where the rectangle is larger, else fills it.
void CL_CentreSquare(float x, float y, float w, float h, float sizeW, float sizeH, float *outX, float *outY,
                     float *outW, float *outH)
{
    *outX = w > sizeW ? x + (w - sizeW) * 0.5f : x;
    *outW = w > sizeW ? sizeW : w;
    *outY = h > sizeH ? y + (h - sizeH) * 0.5f : y;
    *outH = h > sizeH ? sizeH : h;
}

int CL_SpinnerClock()
{
    return Sys_Milliseconds() % 60000;
}

} // namespace

void CL_SetSpinnerMaterial(const Material *material)
{
    s_spinnerMaterial = material;
}

void CL_DrawSpinnerPhysical(float x, float y, float w, float h, const float *colour)
{
    const float aspect = cls.vidConfig.pixelAspect > 0.0f ? cls.vidConfig.pixelAspect : 1.0f;
    const float size = std::min({static_cast<float>(CL_SPINNER_MAX_SIZE), w, h / aspect});
    // 16 steps of 45 degrees a second.
    const float steps = std::round(static_cast<float>(CL_SpinnerClock()) * 0.002f * 360.0f / 45.0f);
    float angle = steps * 45.0f;
    float drawX, drawY, drawW, drawH;
    CL_CentreSquare(x, y, w, h, size, size * aspect, &drawX, &drawY, &drawW, &drawH);
    float wedgeColour[4] = {colour[0], colour[1], colour[2], colour[3]};
    for (int i = 0; i < CL_SPINNER_WEDGES; ++i) {
        CL_DrawStretchPicPhysicalRotateXY(drawX, drawY, drawW, drawH, 0.0f, 0.0f, 1.0f, 1.0f, angle, wedgeColour,
                                          s_spinnerMaterial);
        wedgeColour[3] *= 0.55f;
        angle -= 45.0f;
    }
}

void CL_DrawSpinner(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                    int vertAlign, const float *colour)
{
    ScrPlace_ApplyRect(placement, &x, &y, &w, &h, horzAlign, vertAlign);
    CL_DrawSpinnerPhysical(x, y, w, h, colour);
}

void CL_DrawProgressSpinnerPhysical(float x, float y, float w, float h, float progress)
{
    const float size = std::min({static_cast<float>(CL_SPINNER_MAX_SIZE), w, h});
    // The ring turns 420 degrees a second.
    const float start = static_cast<float>(CL_SpinnerClock()) * 0.0011666666f * 360.0f;
    const float p = progress * 360.0f;
    float colour[4];
    colour[0] = p <= 180.0f ? 1.0f : 1.0f - (p - 180.0f) / 180.0f;
    colour[1] = std::min(p / 240.0f, 1.0f);
    colour[2] = 0.0f;
    float drawX, drawY, drawW, drawH;
    CL_CentreSquare(x, y, w, h, size, size, &drawX, &drawY, &drawW, &drawH);
    for (int i = 0; i < CL_SPINNER_WEDGES; ++i) {
        const float wedgeStart = 45.0f * static_cast<float>(i);
        colour[3] = std::clamp((p - wedgeStart) / 45.0f, 0.0f, 1.0f);
        CL_DrawStretchPicPhysicalRotateXY(drawX, drawY, drawW, drawH, 0.0f, 0.0f, 1.0f, 1.0f, start + wedgeStart,
                                          colour, s_spinnerMaterial);
    }
}

void CL_DrawProgressSpinner(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                            int vertAlign, float progress)
{
    ScrPlace_ApplyRect(placement, &x, &y, &w, &h, horzAlign, vertAlign);
    CL_DrawProgressSpinnerPhysical(x, y, w, h, progress);
}

bool CL_ShouldDrawHud(int localClientNum)
{
    if (cl_hudDrawsBehindUI && Dvar_GetBool(cl_hudDrawsBehindUI))
        return true;
    if (CL_IsUICatcherUp(localClientNum)) {
        const LocalClientState *state = CL_GetLocalClientState(localClientNum);
        return state && (state->flags & LCF_HUD_WITH_UI);
    }
    return true;
}

int CL_IsUICatcherUp(int localClientNum)
{
    const LocalClientState *state = CL_GetLocalClientState(localClientNum);
    return state && (state->keyCatchers & 8) ? 1 : 0;
}

// The virtual forms turn their position and scale into real pixels first.
void CL_DrawText(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x, float y,
                 int horzAlign, int vertAlign, float xScale, float yScale, const float *colour, int style)
{
    CL_DrawTextRotate(placement, text, maxChars, font, x, y, 0.0f, horzAlign, vertAlign, xScale, yScale, colour,
                      style);
}

void CL_DrawTextRotate(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                       float y, float rotation, int horzAlign, int vertAlign, float xScale, float yScale,
                       const float *colour, int style)
{
    ScrPlace_ApplyRect(placement, &x, &y, &xScale, &yScale, horzAlign, vertAlign);
    R_AddCmdDrawText(text, maxChars, font, x, y, xScale, yScale, rotation, colour, style);
}

void CL_DrawTextPhysical1(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                          float yScale, const float *colour, int style, float textPadding)
{
    R_AddCmdDrawTextWithPadding(text, maxChars, font, x, y, 1.0f, xScale, yScale, 0.0f, colour, style, textPadding);
}

void CL_DrawText1(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                  float y, int horzAlign, int vertAlign, float xScale, float yScale, const float *colour, int style,
                  float textPadding)
{
    ScrPlace_ApplyRect(placement, &x, &y, &xScale, &yScale, horzAlign, vertAlign);
    CL_DrawTextPhysical1(text, maxChars, font, x, y, xScale, yScale, colour, style, textPadding);
}

void CL_DrawTextPhysical3(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                          float yScale, const float *colour, int style, int cursorPos, char cursorLetter)
{
    R_AddCmdDrawTextWithCursor(text, maxChars, font, x, y, 1.0f, xScale, yScale, 0.0f, colour, style, cursorPos,
                               cursorLetter, 0.0f);
}

void CL_DrawText3(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                  float y, int horzAlign, int vertAlign, float xScale, float yScale, const float *colour, int style,
                  int cursorPos, char cursorLetter)
{
    ScrPlace_ApplyRect(placement, &x, &y, &xScale, &yScale, horzAlign, vertAlign);
    CL_DrawTextPhysical3(text, maxChars, font, x, y, xScale, yScale, colour, style, cursorPos, cursorLetter);
}

void CL_DrawTextPhysical4(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                          float yScale, const float *colour, int style, const float *glowColour, bool forceGlow)
{
    R_AddCmdDrawTextWithGlow(text, maxChars, font, x, y, xScale, yScale, 0.0f, colour, style, glowColour, forceGlow);
}

void CL_DrawTextPhysical5(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                          float yScale, const float *colour, int style, const float *glowColour,
                          const Material *fxMaterial, const Material *fxMaterialGlow, int fxBirthTime,
                          int fxLetterTime, int fxDecayStartTime, int fxDecayDuration)
{
    R_AddCmdDrawTextWithEffect(text, maxChars, font, x, y, 1.0f, xScale, yScale, 0.0f, colour, style, glowColour,
                               fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime, fxDecayStartTime,
                               fxDecayDuration);
}

void CL_DrawText5(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                  float y, int horzAlign, int vertAlign, float xScale, float yScale, const float *colour, int style,
                  const float *glowColour, const Material *fxMaterial, const Material *fxMaterialGlow,
                  int fxBirthTime, int fxLetterTime, int fxDecayStartTime, int fxDecayDuration)
{
    ScrPlace_ApplyRect(placement, &x, &y, &xScale, &yScale, horzAlign, vertAlign);
    CL_DrawTextPhysical5(text, maxChars, font, x, y, xScale, yScale, colour, style, glowColour, fxMaterial,
                         fxMaterialGlow, fxBirthTime, fxLetterTime, fxDecayStartTime, fxDecayDuration);
}

void CL_DrawTextPhysical6(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                          float yScale, const float *colour, int style, const float *glowColour,
                          const Material *fxMaterial, const Material *fxMaterialGlow, int fxBirthTime,
                          int fxLetterTime, int fxDecayStartTime, int fxDecayDuration)
{
    R_AddCmdDrawTextWithEffectA(text, maxChars, font, x, y, xScale, yScale, 0.0f, colour, style, glowColour,
                                fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime, fxDecayStartTime,
                                fxDecayDuration);
}

void CL_DrawText6(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                  float y, int horzAlign, int vertAlign, float xScale, float yScale, const float *colour, int style,
                  const float *glowColour, const Material *fxMaterial, const Material *fxMaterialGlow,
                  int fxBirthTime, int fxLetterTime, int fxDecayStartTime, int fxDecayDuration)
{
    ScrPlace_ApplyRect(placement, &x, &y, &xScale, &yScale, horzAlign, vertAlign);
    CL_DrawTextPhysical6(text, maxChars, font, x, y, xScale, yScale, colour, style, glowColour, fxMaterial,
                         fxMaterialGlow, fxBirthTime, fxLetterTime, fxDecayStartTime, fxDecayDuration);
}

void CL_DrawText7(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                  float y, int horzAlign, int vertAlign, float xScale, float yScale, const float *colour, int style,
                  const float *glowColour, const Material *fxMaterial, const Material *fxMaterialGlow,
                  int fxBirthTime, int fxLetterTime, int fxDecayStartTime, int fxDecayDuration,
                  int fxRedactDecayStartTime, int fxRedactDecayDuration)
{
    ScrPlace_ApplyRect(placement, &x, &y, &xScale, &yScale, horzAlign, vertAlign);
    R_AddCmdDrawTextWithRedact(text, maxChars, font, x, y, xScale, yScale, 0.0f, colour, style, glowColour,
                               fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime, fxDecayStartTime,
                               fxDecayDuration, fxRedactDecayStartTime, fxRedactDecayDuration);
}

Font *CL_RegisterFont(const char *fontName, int imageTrack)
{
    return R_RegisterFont(fontName, imageTrack);
}

void CL_DrawRotatedPicPhysical(float x, float y, float w, float h, float angle, float s0, float t0, float s1,
                               float t1, const float *colour, const Material *material)
{
    R_AddCmdDrawStretchPicRotateXY(x, y, w, h, s0, t0, s1, t1, angle, colour, material);
}
