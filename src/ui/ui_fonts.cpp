/*
 * Loads the UI's fonts into one shared table, picks the font a text should use and measures that
 * text. UI_RegisterFonts fills the table; the two selection functions only read it, so before that
 * call they return null. Selection goes straight by text style, or by comparing the scale with two
 * dvar thresholds. Measuring multiplies the renderer's raw font units by the normalized scale and
 * rounds the product to whole pixels.
 */
#include "ui/ui_fonts.h"

#include <cmath>

#include "client/cl_draw.h"
#include "client/cl_scrplace.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_init.h"
#include "qcommon/dvar.h"
#include "stringed/stringed_hooks.h"
#include "universal/q_shared.h"
#include "ui/ui_runtime_dvars.h"

enum : int {
    UI_FONT_STYLE_NORMAL = 1,
    UI_FONT_STYLE_BIG = 2,
    UI_FONT_STYLE_SMALL = 3,
    UI_FONT_STYLE_BOLD = 4,
    UI_FONT_STYLE_CONSOLE = 5,
    UI_FONT_STYLE_EXTRABIG = 6,
    UI_FONT_STYLE_EXTRASMALL = 7,
    UI_FONT_STYLE_DISTANCE = 8,
};

// The text scale of the whole UI.
constexpr float UI_GLOBAL_TEXT_SCALE = 1.0f;

UiFonts g_uiFonts;

// Fonts by their path at the current resolution; without one (menus before the renderer, or zones
// that lack it) its texts measure 0.
static Font *UI_RegisterFont(const char *name)
{
    return CL_RegisterFont(R_GetFontPath(name), 0);
}

void UI_RegisterFonts()
{
    const char *language = SEH_GetLanguageName(SEH_GetCurrentLanguage());
    // Empties the table first, so that a slot the chosen branch does not fill, such as distance in
    // the Japanese one, is null and not left over from an earlier registration.
    g_uiFonts = UiFonts{};
    if (language && (!I_stricmp(language, "japanese") || !I_stricmp(language, "fulljap"))) {
        // These languages' glyphs come in two fonts only.
        g_uiFonts.console = UI_RegisterFont("consoleFont");
        Font *normal = UI_RegisterFont("normalfont");
        g_uiFonts.normal = g_uiFonts.big = g_uiFonts.small = g_uiFonts.bold = normal;
        g_uiFonts.extraBig = g_uiFonts.extraSmall = normal;
        return;
    }
    g_uiFonts.big = UI_RegisterFont("bigfont");
    g_uiFonts.small = UI_RegisterFont("smallfont");
    g_uiFonts.console = UI_RegisterFont("consoleFont");
    g_uiFonts.bold = UI_RegisterFont("boldfont");
    g_uiFonts.normal = UI_RegisterFont("normalfont");
    g_uiFonts.extraBig = UI_RegisterFont("extrabigfont");
    g_uiFonts.extraSmall = UI_RegisterFont("extrasmallfont");
    g_uiFonts.distance = CL_RegisterFont("fonts/distfont", 0);
}

// Adds a half and floors: 2.5 gives 3 and -2.5 gives -2. The range test is negated so that NaN,
// which fails both comparisons, also ends as 0.
static int UI_RoundHalfUp(float value)
{
    const float rounded = std::floor(value + 0.5f);
    // A scale from outside may be anything: keep the result an int.
    if (!(rounded > -2147483648.0f && rounded < 2147483648.0f))
        return 0;
    return static_cast<int>(rounded);
}

int UI_TextWidth(int localClientNum, const char *text, int maxChars, const Font *font, float scale)
{
    return UI_RoundHalfUp(static_cast<float>(R_TextWidth(localClientNum, text, maxChars, font)) *
                          R_NormalizedTextScale(font, scale));
}

int UI_TextHeight(const Font *font, float scale)
{
    return UI_RoundHalfUp(static_cast<float>(R_TextHeight(font)) * R_NormalizedTextScale(font, scale));
}

// The UI start-up registers both thresholds; their defaults stand in before that.
static float UI_SmallFontScale()
{
    static DvarLookup s_smallFont{"ui_smallFont"};
    return ui_dvars::Float(&s_smallFont, 0.563f);
}

static float UI_BigFontScale()
{
    static DvarLookup s_bigFont{"ui_bigFont"};
    return ui_dvars::Float(&s_bigFont, 0.688f);
}

// The small threshold is tested first and both are inclusive. With the defaults, 0.563 gives
// small, 0.6 normal and 0.688 big; if the dvars are set to overlap, small wins.
Font *UI_GetFontForScale(float scale)
{
    if (UI_SmallFontScale() >= scale)
        return g_uiFonts.small;
    if (scale >= UI_BigFontScale())
        return g_uiFonts.big;
    return g_uiFonts.normal;
}

Font *UI_GetFontHandle(const ScreenPlacement *placement, int textStyle, float scale)
{
    switch (textStyle) {
    case UI_FONT_STYLE_NORMAL:
        return g_uiFonts.normal;
    case UI_FONT_STYLE_BIG:
        return g_uiFonts.big;
    case UI_FONT_STYLE_SMALL:
        return g_uiFonts.small;
    case UI_FONT_STYLE_CONSOLE:
        return g_uiFonts.console;
    case UI_FONT_STYLE_EXTRABIG:
        return g_uiFonts.extraBig;
    case UI_FONT_STYLE_EXTRASMALL:
        return g_uiFonts.extraSmall;
    case UI_FONT_STYLE_DISTANCE:
        return g_uiFonts.distance;
    default:
        break;
    }
    // The thresholds are real-pixel scales, so the virtual scale is multiplied by the placement's
    // horizontal factor first. With a factor of 2, a scale of 0.3 becomes 0.6 and picks normal at
    // the default thresholds; without a placement it stays 0.3 and picks small.
    const float realScale = (placement ? placement->virtualToRealScale[0] : 1.0f) * UI_GLOBAL_TEXT_SCALE * scale;
    if (textStyle == UI_FONT_STYLE_BOLD) {
        if (UI_SmallFontScale() >= realScale)
            return g_uiFonts.small;
        if (realScale >= UI_BigFontScale())
            return g_uiFonts.bold;
        return g_uiFonts.normal;
    }
    return UI_GetFontForScale(realScale);
}
