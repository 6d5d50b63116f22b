/*
 * Draws the UI's pictures, solid shapes, borders and text, and works out how far loading has come.
 * Most functions take virtual coordinates with a ScreenPlacement and alignments, turn them into
 * pixels and pass them to the client or renderer draw calls; those with Physical drawing
 * underneath need that conversion done first. Solid shapes are mostly drawn with the white
 * material in g_uiAssets and are skipped while it is null. Text with key bindings is expanded into
 * a local buffer before it is drawn. The loading bar and the progress rectangle both read
 * UI_GetLoadingProgress, which keeps state between calls.
 */
#include "ui/ui_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cgame_mp/cg_hudelem.h"
#include "client/cl_cgame_mp.h"
#include "client/cl_draw.h"
#include "client/cl_scrplace.h"
#include "database/db_file_load.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "qcommon/com_error.h"
#include "server/sv_init.h"
#include "ui/ui_values.h"
#include "ui/ui_text.h"
#include "universal/com_hunk.h"
#include "universal/q_shared.h"

UiAssets g_uiAssets;

namespace {

bool s_loadingComplete;
// The last raw fast file reading, not the smoothed result; UI_GetLoadingProgress replaces it on
// each smoothed call.
float s_previousLoadProgress;

// Any buffer given to UI_ExpandKeyBindings must have this size, since the function has no size
// parameter.
constexpr int kBindingTextSize = CG_HUDELEM_DIRECTIVE_STRING;

// A negative size mirrors the picture on that axis.
void MirrorAxis(float *size, float *from, float *to)
{
    if (*size < 0.0f) {
        *size = -*size;
        *from = 1.0f;
        *to = 0.0f;
    }
}

// Halves go up on both sides of zero: 10.5 becomes 11 and -1.5 becomes -1. Text placed on whole
// pixels avoids blurred glyph edges.
float RoundToPixel(float value)
{
    return std::floor(value + 0.5f);
}


} // namespace

// Copies the text first, cut to the buffer size, and then replaces one directive per call until
// none is left. The search position and length are passed by address so that each call carries on
// from the last. The text must not be null or overlap the output.
void UI_ExpandKeyBindings(int localClientNum, const char *text, char *out)
{
    I_strlcpy(out, text, kBindingTextSize);
    int searchPos = 0;
    int length = static_cast<int>(std::strlen(out));
    while (CG_ReplaceNextDirective(localClientNum, &searchPos, &length, out))
        ;
}

// Tells whether each "[{" has a later "}]" with something between them. "[{+attack}]" and text
// without directives pass; "[{+attack" and "[{}]" fail. The search resumes after the closing mark,
// so a second "[{" inside a directive is taken as part of it.
bool UI_DirectivesAreClosed(const char *text)
{
    for (const char *begin = std::strstr(text, "[{"); begin; begin = std::strstr(begin, "[{")) {
        const char *end = std::strstr(begin + 2, "}]");
        if (!end || end == begin + 2)
            return false;
        begin = end + 2;
    }
    return true;
}

void UI_DrawHandlePic(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                      int vertAlign, const float *colour, const Material *material)
{
    float s0 = 0.0f, s1 = 1.0f, t0 = 0.0f, t1 = 1.0f;
    // Must come before the draw call, which then gets a positive size. Only the texture is
    // flipped: x 10 with w -64 still covers 10 to 74, not the area left of x.
    MirrorAxis(&w, &s0, &s1);
    MirrorAxis(&h, &t0, &t1);
    CL_DrawStretchPic(placement, x, y, w, h, horzAlign, vertAlign, s0, t0, s1, t1, colour, material);
}

void UI_DrawHandlePicExtra(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                           int vertAlign, const float *colour, float extra, const Material *material)
{
    float s0 = 0.0f, s1 = 1.0f, t0 = 0.0f, t1 = 1.0f;
    MirrorAxis(&w, &s0, &s1);
    MirrorAxis(&h, &t0, &t1);
    // The physical draw call does no placement of its own, so the rectangle is converted in place
    // here, after the signs have been removed.
    ScrPlace_ApplyRect(placement, &x, &y, &w, &h, horzAlign, vertAlign);
    CL_DrawStretchPicPhysicalNoAlphaTest(x, y, extra, w, h, s0, t0, s1, t1, colour, material);
}

// Unlike UI_DrawHandlePic this does not treat a negative size as mirroring; the full texture is
// always mapped.
void UI_DrawRotatedPic(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                       int vertAlign, float angle, const float *colour, const Material *material)
{
    ScrPlace_ApplyRect(placement, &x, &y, &w, &h, horzAlign, vertAlign);
    CL_DrawStretchPicPhysicalRotatedXY(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, angle, colour, material);
}

void UI_DrawScaledBorderPic(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                            int vertAlign, float size, float value, int flags, const float *colour,
                            const Material *material)
{
    // The vertical border is the horizontal one times the ratio of the two axes' scales.
    const float sizeX = ScrPlace_ApplyWidth(placement, size, horzAlign);
    const float sizeY = ScrPlace_ApplyHeight(placement, size, vertAlign);
    ScrPlace_ApplyRect(placement, &x, &y, &w, &h, horzAlign, vertAlign);
    CL_DrawSizedPic(x, y, w, h, sizeX, sizeY, value, flags, colour, material);
}

// Width and texture are cut by the same fraction, so the picture is uncovered rather than
// squeezed. At progress 0.25 a bar 200 wide draws 50 units showing the left quarter of the
// texture. Progress is read once so that both cuts agree.
void UI_DrawLoadingBar(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                       int vertAlign, const float *colour, const Material *material)
{
    const float progress = UI_GetLoadingProgress();
    CL_DrawStretchPic(placement, x, y, w * progress, h, horzAlign, vertAlign, 0.0f, 0.0f, progress, 1.0f, colour,
                      material);
}

// Takes pixels, with no placement. The texture coordinates are all 0 because the material is plain
// white and the colour alone decides the result.
void UI_DrawWhitePhysical(float x, float y, float w, float h, const float *colour)
{
    if (g_uiAssets.whiteMaterial)
        CL_DrawStretchPicPhysical(x, y, w, h, 0.0f, 0.0f, 0.0f, 0.0f, colour, g_uiAssets.whiteMaterial);
}

void UI_FillRect(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign, int vertAlign,
                 const float *colour)
{
    if (g_uiAssets.whiteMaterial)
        CL_DrawStretchPic(placement, x, y, w, h, horzAlign, vertAlign, 0.0f, 0.0f, 0.0f, 0.0f, colour,
                          g_uiAssets.whiteMaterial);
}

void UI_DrawRectPlacement(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                          int vertAlign, const float *colour)
{
    ScrPlace_ApplyRect(placement, &x, &y, &w, &h, horzAlign, vertAlign);
    CL_DrawRect(x, y, w, h, colour);
}

void UI_DrawRectWithProgress(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                             int vertAlign, const float *colour)
{
    if (!g_uiAssets.whiteMaterial)
        return;
    ScrPlace_ApplyRect(placement, &x, &y, &w, &h, horzAlign, vertAlign);
    // Progress goes in the argument that UI_DrawHandlePicExtra fills with its extra value; the
    // rectangle keeps its full width, and what progress does to it is up to the material.
    CL_DrawStretchPicPhysicalNoAlphaTest(x, y, UI_GetLoadingProgress(), w, h, 0.0f, 0.0f, 1.0f, 1.0f, colour,
                                         g_uiAssets.whiteMaterial);
}

void UI_DrawVerticalEdges(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                          int vertAlign, float thickness, const float *colour)
{
    UI_FillRect(placement, x, y, thickness, h, horzAlign, vertAlign, colour);
    // Edges lie inside the rectangle: with x 10, w 100 and thickness 2 the right one covers 108 to
    // 110.
    UI_FillRect(placement, x + w - thickness, y, thickness, h, horzAlign, vertAlign, colour);
}

void UI_DrawHorizontalEdges(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                            int vertAlign, float thickness, const float *colour)
{
    UI_FillRect(placement, x, y, w, thickness, horzAlign, vertAlign, colour);
    UI_FillRect(placement, x, y + h - thickness, w, thickness, horzAlign, vertAlign, colour);
}

void UI_DrawRect(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign, int vertAlign,
                 float thickness, const float *colour)
{
    UI_DrawHorizontalEdges(placement, x, y, w, h, horzAlign, vertAlign, thickness, colour);
    // The vertical edges are shortened so that no corner is painted twice, which would show with a
    // translucent colour. With h 100 and thickness 2 they start 2 below the top and are 96 high,
    // ending where the bottom edge begins.
    UI_DrawVerticalEdges(placement, x, y + thickness, w, h - 2.0f * thickness, horzAlign, vertAlign, thickness,
                         colour);
}

// Draws a frame of four slanted quads between the rectangle and a smaller one inside it. The first
// colour goes to the top and left, the second to the right and bottom, which gives a raised or
// sunken look.
void UI_DrawBevel(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign, int vertAlign,
                  float inset, const float *firstColour, const float *secondColour)
{
    if (!g_uiAssets.whiteMaterial)
        return;
    // Must be worked out before the outer rectangle is converted, because ScrPlace_ApplyRect
    // overwrites x, y, w and h and the inset is in the same virtual units as they are.
    float ix = x + inset, iy = y + inset, iw = w - 2.0f * inset, ih = h - 2.0f * inset;
    ScrPlace_ApplyRect(placement, &x, &y, &w, &h, horzAlign, vertAlign);
    ScrPlace_ApplyRect(placement, &ix, &iy, &iw, &ih, horzAlign, vertAlign);
    const float outer[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    const float inner[4][2] = {{ix, iy}, {ix + iw, iy}, {ix + iw, iy + ih}, {ix, iy + ih}};
    // Edges in order top, right, bottom, left: corner i to corner i + 1.
    const float *colours[4] = {firstColour, secondColour, secondColour, firstColour};
    for (int edge = 0; edge < 4; ++edge) {
        // Wraps round so that the left edge, number 3, runs from corner 3 back to corner 0.
        // Neighbouring quads share their slanted side and leave no gap.
        const int next = (edge + 1) % 4;
        const float quad[4][2] = {{outer[edge][0], outer[edge][1]},
                                  {outer[next][0], outer[next][1]},
                                  {inner[next][0], inner[next][1]},
                                  {inner[edge][0], inner[edge][1]}};
        CL_DrawQuadPicPhysical(quad, colours[edge], g_uiAssets.whiteMaterial);
    }
}

// Scales for the font but does not round the position, so text can sit between pixels;
// UI_DrawTextRounded is the variant that snaps.
void UI_DrawTextScaled(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, int style,
                       float x, float y, int horzAlign, int vertAlign, float scale, const float *colour)
{
    const float realScale = R_NormalizedTextScale(font, scale);
    CL_DrawTextPhysical(text, maxChars, font, ScrPlace_ApplyX(placement, x, horzAlign),
                        ScrPlace_ApplyY(placement, y, vertAlign), realScale, realScale, colour, style);
}

void UI_DrawTextRounded(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                        float y, int horzAlign, int vertAlign, float scale, const float *colour, int style,
                        const float *glowColour, bool special)
{
    // Ordinary text takes the rotated path with an angle of 0, where glowColour is not used. Only
    // special text goes on to the call that accepts a glow. On both paths a null colour means
    // white.
    if (!special) {
        UI_DrawTextRoundedRotated(placement, text, maxChars, font, x, y, 0.0f, horzAlign, vertAlign, scale, colour,
                                  style);
        return;
    }
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float realScale = R_NormalizedTextScale(font, scale);
    CL_DrawTextPhysical4(text, maxChars, font, RoundToPixel(ScrPlace_ApplyX(placement, x, horzAlign)),
                         RoundToPixel(ScrPlace_ApplyY(placement, y, vertAlign)), realScale, realScale,
                         colour ? colour : kWhite, style, glowColour, false);
}

void UI_DrawTextRoundedRotated(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font,
                               float x, float y, float rotation, int horzAlign, int vertAlign, float scale,
                               const float *colour, int style)
{
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float realScale = R_NormalizedTextScale(font, scale);
    R_AddCmdDrawText(text, maxChars, font, RoundToPixel(ScrPlace_ApplyX(placement, x, horzAlign)),
                     RoundToPixel(ScrPlace_ApplyY(placement, y, vertAlign)), realScale, realScale, rotation,
                     colour ? colour : kWhite, style);
}

// The position is placed like other text, but the scale is used as given, without
// R_NormalizedTextScale. Passing a scale meant for the other text functions gives a different
// size.
void UI_DrawTextPhysicalPlaced(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font,
                               float x, float y, int horzAlign, int vertAlign, float scale, const float *colour,
                               int style)
{
    CL_DrawTextPhysical(text, maxChars, font, ScrPlace_ApplyX(placement, x, horzAlign),
                        ScrPlace_ApplyY(placement, y, vertAlign), scale, scale, colour, style);
}

void UI_DrawTextWithCursor(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font,
                           float x, float y, int horzAlign, int vertAlign, float scale, const float *colour,
                           int cursorPos, char cursorChar, int style)
{
    // Position and scale are treated as in UI_DrawTextRounded, so a field's text does not shift
    // when the cursor appears. The colour is passed on without a white default.
    const float realScale = R_NormalizedTextScale(font, scale);
    CL_DrawTextWithCursor(text, maxChars, font, RoundToPixel(ScrPlace_ApplyX(placement, x, horzAlign)),
                          RoundToPixel(ScrPlace_ApplyY(placement, y, vertAlign)), realScale, realScale, colour, style,
                          cursorPos, cursorChar);
}

void UI_DrawTextWithBindings(int localClientNum, const ScreenPlacement *placement, const char *text, int maxChars,
                             const Font *font, float x, float y, int horzAlign, int vertAlign, float scale,
                             const float *colour, int style)
{
    char expanded[kBindingTextSize];
    // Null text becomes an empty string here because the expansion copies its input unchecked.
    // Bindings are expanded before the blink glyphs are applied, so that step sees the final text,
    // and the caller's string is never changed.
    UI_ExpandKeyBindings(localClientNum, text ? text : "", expanded);
    UI_ApplyBlinkGlyphs(expanded, sizeof(expanded));
    UI_DrawTextRounded(placement, expanded, maxChars, font, x, y, horzAlign, vertAlign, scale, colour, style);
}

void UI_DrawText(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x, float y,
                 int horzAlign, int vertAlign, float scale, const float *colour, int style, int localClientNum)
{
    UI_DrawTextWithBindings(localClientNum, placement, text, maxChars, font, x, y, horzAlign, vertAlign, scale, colour,
                            style);
}

// The flag stays as set until the next call, so it has to be cleared before another load for
// progress to start low again.
void UI_SetLoadingComplete(bool complete)
{
    s_loadingComplete = complete;
}

// The hunk a map is expected to take: the client's expectation, else the local server's.
static int UI_ExpectedLoadAmount()
{
    const int client = CL_GetExpectedHunkUsage();
    return client > 0 ? client : SV_GetExpectedHunkUsage();
}

// Returns 0 to 1 from one of two sources: the fast file loader's own figure, or hunk memory used
// against the amount expected.
float UI_GetLoadingProgress()
{
    if (IsFastFileLoad()) {
        if (s_loadingComplete)
            return 1.0f;
        // Smoothed so the bar never jumps ahead of what has been loaded for two frames running.
        const float current = DB_GetLoadProgress();
        // With a previous reading of 0.3 and a current one of 0.5 the result is 0.2 + 0.18 = 0.38;
        // a second call at 0.5 then gives 0.5. If the reading falls, the minimum picks the new
        // value and the result follows it at once. As each call moves the state on, the number of
        // calls in a frame affects the smoothing.
        const float progress = 0.4f * current + 0.6f * std::min(s_previousLoadProgress, current);
        s_previousLoadProgress = current;
        return progress;
    }
    const int expected = UI_ExpectedLoadAmount();
    // Guards the division below. It comes before the completion test, so with no expected amount
    // the result is 0 even once loading is marked complete.
    if (expected <= 0)
        return 0.0f;
    if (s_loadingComplete)
        return 1.0f;
    // The expected amount is an estimate and may be exceeded, hence the cap: 30 MB used of 120
    // gives 0.25, 130 of 120 gives 1.
    return std::min(static_cast<float>(Hunk_Used()) / static_cast<float>(expected), 1.0f);
}
