/*
 * Draws the partial compass's northing and easting numbers, their two rulers, and the HUD's
 * swinging, typewriter, pop-in and redaction texts. A coordinate drawer first fills a Readout
 * through BeginReadout, or BeginRuler when it needs a label step, and stops if that returns false.
 * It then turns the view origin into a map coordinate and draws the digits scaled to the
 * rectangle. The text widgets take their start times from one CgCompassTextState per local client,
 * and only CG_DrawSwingingText writes to it while drawing.
 */
#include "cgame_mp/cg_compass_readouts.h"

#include <cmath>
#include <cstring>

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame_mp/cg_local_mp.h"
#include "client/cl_draw.h"
#include "gfx_d3d/r_font.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "ui/ui_menu_def.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"

namespace {

// Has to equal the 40 in the declaration of CG_CompassCoordinateGroups: an array with another row
// size would not convert to its parameter type.
constexpr int kReadoutChars = 40;
constexpr int kWidthChars = 10;
constexpr int kEffectChars = 64;
constexpr int kSwingChars = 256;
// The typewriter and pop-in texts share this decay; the redaction text takes its timings from
// dvars.
constexpr int kDecayStart = 4000;
constexpr int kDecayDuration = 1000;
// CG_DrawSwingingText scales the time left by 0.0004, which is 1 / 2500, so a change here needs
// the matching change there.
constexpr int kSwingMsec = 2500;
// A ruler with more labels than this is a scale no screen can show; it draws nothing rather
// than spend the frame on it.
constexpr float kMaxRulerLabels = 256.0f;
constexpr float kDegToRad = 0.017453292f;

CgCompassTextState s_textState[MAX_LOCAL_CLIENTS];

// Index 0 is added to the easting, 1 to the northing, and 2 is the number of world units in one
// coordinate. The defaults go in first so that a missing dvar still leaves usable settings.
void CompassCoords(float *coords)
{
    coords[0] = 740.0f;
    coords[1] = 3590.0f;
    coords[2] = 400.0f;
    if (const dvar_t *dvar = CG_FindDvar("compassCoords"))
        Dvar_GetVec3(dvar, coords);
}

// What every readout starts from: the faded colour, the partial compass rectangle, the map
// coordinate settings and the compass range.
struct Readout {
    // Red, green and blue come from the caller, alpha from the compass fade.
    float faded[4];
    // Left, top, width and height, in that order; BeginRuler picks index 2 or 3 as its extent.
    float box[4];
    const CgHudGlobals *hud;
    const CgameGlobals *cg;
    float coords[3];
    float range;
    // Set by BeginRuler alone; after a plain BeginReadout it holds no value.
    float step;
};

// False when nothing is to be drawn.
bool BeginReadout(int localClientNum, CompassType compassType, const rectDef_s *parentRect, const rectDef_s *rect,
                  const Font *font, const float *colour, Readout *r)
{
    ASSERT(compassType == COMPASS_TYPE_PARTIAL);
    r->cg = CG_GetLocalClientGlobals(localClientNum);
    r->hud = CG_GetHudGlobals(localClientNum);
    // The readouts scale their numbers by the font's height and width: a menu font without them
    // has nothing to scale by.
    if (!r->cg || !r->hud || R_TextHeight(font) <= 0 || R_TextWidth(localClientNum, "99", kWidthChars, font) <= 0)
        return false;
    // The fade alpha replaces colour[3] instead of scaling it, so the caller's own alpha has no
    // effect on the readouts.
    const float alpha = CG_CompassGetFadeAlpha(localClientNum, CG_CompassFadeStartTime(localClientNum), compassType);
    r->faded[0] = colour[0];
    r->faded[1] = colour[1];
    r->faded[2] = colour[2];
    r->faded[3] = alpha;
    // A faded-out compass returns before box, coords and range are filled, so callers may read
    // those only after a true result.
    if (alpha == 0.0f)
        return false;
    CG_CompassCalcDimensions(compassType, r->hud, parentRect, rect, &r->box[0], &r->box[1], &r->box[2], &r->box[3]);
    CompassCoords(r->coords);
    r->range = CG_DvarFloat("compassMaxRange", 2500.0f);
    return true;
}

// A ruler's step in pixels per coordinate unit, or 0 when it is not a usable one.
float RulerStep(float unit, float extent, float range)
{
    // With 400 units per coordinate, 100 pixels and a range of 2500, the step is 400 * 100 / 2500
    // = 16 pixels, and 6.25 labels fit.
    const float step = unit * extent / range;
    // Written as !(step > 0) so that NaN fails together with zero and negative steps. The ruler
    // loops advance by this step and would not reach their end with such a value.
    if (!(step > 0.0f) || !std::isfinite(step) || extent / step > kMaxRulerLabels)
        return 0.0f;
    return step;
}

// A ruler along the rectangle's width (box index 2) or height (3); false when it draws nothing.
bool BeginRuler(int localClientNum, const rectDef_s *parentRect, const rectDef_s *rect, const Font *font,
                const float *colour, int extent, Readout *r)
{
    if (!BeginReadout(localClientNum, COMPASS_TYPE_PARTIAL, parentRect, rect, font, colour, r))
        return false;
    // Needs coords, box and range, hence the call to BeginReadout first.
    r->step = RulerStep(r->coords[2], r->box[extent], r->range);
    return r->step != 0.0f;
}

// A ruler's end value, usable when it is a whole number an int holds.
bool UsableCoordinate(float value)
{
    // 2.0e9 stays below the largest int, 2147483647, and leaves room to count labels onward;
    // converting a float outside the int range is undefined.
    return std::isfinite(value) && std::fabs(value) < 2.0e9f;
}

float TextWidth(int localClientNum, const char *text, const Font *font)
{
    return static_cast<float>(R_TextWidth(localClientNum, text, kWidthChars, font));
}

// Gives a transparent black when there is no item or no text data, so callers can read four floats
// without a null check. The array is static because its address is returned.
const float *GlowColour(const itemDef_s *item)
{
    static const float kNone[4] = {};
    const ItemDef *def = reinterpret_cast<const ItemDef *>(item);
    if (!def || !def->typeData.text)
        return kNone;
    return def->typeData.text->glowColor;
}

bool TextVisible(const char *text, const float *colour)
{
    return text && text[0] && colour[3] != 0.0f;
}

} // namespace

CgCompassTextState *CG_GetCompassTextState(int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return nullptr;
    return &s_textState[localClientNum];
}

void CG_ClearCompassTextState()
{
    std::memset(s_textState, 0, sizeof(s_textState));
}

// Projects the origin on the north vector. With north (1, 0), the default settings and x = 800,
// the result is 800 / 400 + 3590 = 3592.
float CG_CompassNorthing(const CgHudGlobals *hud, const float *viewOrigin)
{
    float coords[3];
    CompassCoords(coords);
    return (hud->compassNorth[0] * viewOrigin[0] + hud->compassNorth[1] * viewOrigin[1]) / coords[2] + coords[1];
}

// Projects on north turned a quarter clockwise, (north[1], -north[0]). With north (1, 0), the
// default settings and y = -400, the result is 400 / 400 + 740 = 741.
float CG_CompassEasting(const CgHudGlobals *hud, const float *viewOrigin)
{
    float coords[3];
    CompassCoords(coords);
    return (hud->compassNorth[1] * viewOrigin[0] - hud->compassNorth[0] * viewOrigin[1]) / coords[2] + coords[0];
}

void CG_CompassCoordinateGroups(float value, char (*groups)[40])
{
    // Coordinates beyond an int are not on any map: they show as 0.
    const float whole = std::isfinite(value) && std::fabs(value) < 2.0e9f ? std::trunc(value) : 0.0f;
    // Truncated, not rounded, so that the decimals group can show the rest: 345.5 gives 345 here
    // and 0.5 below.
    const int integer = static_cast<int>(whole);
    I_snprintf(groups[0], kReadoutChars, "%i ", integer / 100);
    I_snprintf(groups[1], kReadoutChars, "%i ", integer - 100 * (integer / 100));
    char decimals[kReadoutChars];
    I_snprintf(decimals, sizeof(decimals), "%.4f", std::isfinite(value) ? value - whole : 0.0f);
    // Skips the "0." in front: "0.5000" becomes "5000".
    I_strlcpy(groups[2], std::strlen(decimals) > 2 ? decimals + 2 : "", kReadoutChars);
}

void CG_CompassDrawNorthing(int localClientNum, CompassType compassType, const rectDef_s *parentRect,
                            const rectDef_s *rect, const Font *font, float, const float *colour, int textStyle)
{
    Readout r;
    if (!BeginReadout(localClientNum, compassType, parentRect, rect, font, colour, &r))
        return;
    char groups[3][kReadoutChars];
    CG_CompassCoordinateGroups(CG_CompassNorthing(r.hud, r.cg->refdef.vieworg), groups);
    // The text is turned by -90 degrees, so its height runs across the rectangle's width.
    const float big = r.box[2] / static_cast<float>(R_TextHeight(font));
    const float small = 0.8f * big;
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    float y = r.box[1] + r.box[3];
    const float scales[3] = {small, big, small};
    // The baselines differ so that the small hundreds line up with the top of the big digits and
    // the decimals with their foot. In a width of 20 the small text is 16 high: hundreds cover 0
    // to 16, decimals 4 to 20.
    const float xs[3] = {r.box[0] + 0.8f * r.box[2], r.box[0] + r.box[2], r.box[0] + r.box[2]};
    for (int i = 0; i < 3; ++i) {
        CL_DrawTextRotate(placement, groups[i], kReadoutChars, font, xs[i], y, -90.0f, rect->horzAlign,
                          rect->vertAlign, scales[i], scales[i], r.faded, textStyle);
        // Rotated text runs up the screen, so each group starts above the one before it.
        y -= TextWidth(localClientNum, groups[i], font) * scales[i];
    }
}

void CG_CompassDrawEasting(int localClientNum, CompassType compassType, const rectDef_s *parentRect,
                           const rectDef_s *rect, const Font *font, float, const float *colour, int textStyle)
{
    Readout r;
    if (!BeginReadout(localClientNum, compassType, parentRect, rect, font, colour, &r))
        return;
    char groups[3][kReadoutChars];
    CG_CompassCoordinateGroups(CG_CompassEasting(r.hud, r.cg->refdef.vieworg), groups);
    // Upright text, so the rectangle's height sets the scale; the groups advance to the right by
    // their drawn widths.
    const float big = r.box[3] / static_cast<float>(R_TextHeight(font));
    const float small = 0.85f * big;
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    float x = r.box[0];
    const float scales[3] = {small, big, small};
    const float ys[3] = {r.box[1] + 0.85f * r.box[3], r.box[1] + r.box[3], r.box[1] + r.box[3]};
    for (int i = 0; i < 3; ++i) {
        CL_DrawText(placement, groups[i], kReadoutChars, font, x, ys[i], rect->horzAlign, rect->vertAlign, scales[i],
                    scales[i], r.faded, textStyle);
        x += TextWidth(localClientNum, groups[i], font) * scales[i];
    }
}

void CG_CompassDrawNorthingRuler(int localClientNum, CompassType compassType, const rectDef_s *parentRect,
                                 const rectDef_s *rect, const Font *font, float, const float *colour, int textStyle)
{
    ASSERT(compassType == COMPASS_TYPE_PARTIAL);
    Readout r;
    if (!BeginRuler(localClientNum, parentRect, rect, font, colour, 3, &r))
        return;
    // The coordinate at the top edge, half the range north of the view. With a range of 2500, 400
    // units and a northing of 3590.5 it is 3.125 + 3590.5 = 3593.625.
    const float top = r.range * 0.5f / r.coords[2] + CG_CompassNorthing(r.hud, r.cg->refdef.vieworg);
    if (!UsableCoordinate(top))
        return;
    // The distance up to the next whole coordinate: for 3593.625 it is 0.375, so the first label
    // is 3594, placed 0.375 of a step above the edge. A whole top gives 1, a full step above.
    const float f = 1.0f - (top - std::floor(top));
    float pos = r.box[1] - f * r.step;
    float value = top + f;
    const float labelScale = r.box[2] / TextWidth(localClientNum, "99", font);
    // Labels are drawn upward from pos, so those without a text height of room below the top edge
    // are passed over. Position and value move together, since northing falls down the screen.
    while (pos < r.box[1] + static_cast<float>(R_TextHeight(font)) * labelScale) {
        pos += r.step;
        value -= 1.0f;
    }
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    for (; pos < r.box[1] + r.box[3]; pos += r.step, value -= 1.0f) {
        char label[kReadoutChars];
        // Only the last two digits are shown: 3594 gives "94" and 3605 gives " 5".
        I_snprintf(label, sizeof(label), "%2i", static_cast<int>(value) % 100);
        const float labelWidth = TextWidth(localClientNum, label, font);
        // Guards the division below; the loop header still moves on to the next label.
        if (labelWidth <= 0.0f)
            continue;
        // Each label is scaled by its own width, so all of them fill the rectangle's width.
        const float scale = r.box[2] / labelWidth;
        CL_DrawText(placement, label, kReadoutChars, font, r.box[0], pos, rect->horzAlign, rect->vertAlign, scale,
                    scale, r.faded, textStyle);
    }
}

void CG_CompassDrawEastingRuler(int localClientNum, CompassType compassType, const rectDef_s *parentRect,
                                const rectDef_s *rect, const Font *font, float, const float *colour, int textStyle)
{
    ASSERT(compassType == COMPASS_TYPE_PARTIAL);
    Readout r;
    if (!BeginRuler(localClientNum, parentRect, rect, font, colour, 2, &r))
        return;
    const float left = CG_CompassEasting(r.hud, r.cg->refdef.vieworg) - r.range * 0.5f / r.coords[2];
    if (!UsableCoordinate(left))
        return;
    // The cast cuts toward zero, and pos makes up for it either way: 737.375 starts at 737, 0.375
    // of a step left of the edge, while -0.5 starts at 0, half a step right of it.
    int n = static_cast<int>(left);
    float pos = r.box[0] - (left - static_cast<float>(n)) * r.step;
    const float scale = r.box[3] / static_cast<float>(R_TextHeight(font));
    const float labelWidth = TextWidth(localClientNum, "99", font) * scale;
    const float cutoff = r.box[0] + CG_DvarFloat("compassSize", 1.0f) * CG_DvarFloat("compassECoordCutoff", 0.0f);
    if (cutoff > pos) {
        // The cutoff is a setting: jump to the first label right of it instead of stepping there.
        const float skip = std::floor((cutoff - pos) / r.step) + 1.0f;
        // The negated test also stops on a NaN skip, before the cast to int. With a step of 16 and
        // a cutoff 40 pixels past pos, skip is floor(2.5) + 1 = 3.
        if (!(skip < kMaxRulerLabels))
            return;
        pos += skip * r.step;
        n += static_cast<int>(skip);
        // Picks up a label that float rounding left short of the cutoff.
        while (cutoff > pos) {
            pos += r.step;
            ++n;
        }
    }
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    // Stops one label width early so that a two-digit label does not run over the right edge.
    for (; pos < r.box[0] + r.box[2] - labelWidth; pos += r.step, ++n) {
        char label[kReadoutChars];
        I_snprintf(label, sizeof(label), "%2i", n % 100);
        CL_DrawText(placement, label, kReadoutChars, font, pos, r.box[1] + r.box[3], rect->horzAlign, rect->vertAlign,
                    scale, scale, r.faded, textStyle);
    }
}

void CG_DrawTypewriterText(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                           const float *colour, int textStyle, const itemDef_s *item, const char *text)
{
    const CgCompassTextState *state = CG_GetCompassTextState(localClientNum);
    if (!state || !TextVisible(text, colour))
        return;
    // The effect times count from compassTextStartTime, which this widget only reads; the
    // redaction text starts from the same field.
    const float scale = R_NormalizedTextScale(font, textScale);
    CL_DrawTextWithTypewriterEffect(ScrPlace_GetView(localClientNum), text, kEffectChars, font, rect->x, rect->y,
                                    rect->horzAlign, rect->vertAlign, scale, scale, colour, textStyle,
                                    GlowColour(item), cgMedia.textFxMaterial, cgMedia.textFxGlowMaterial,
                                    state->compassTextStartTime, CG_DvarInt("typeWriterVrn7LetterFXTime", 50),
                                    kDecayStart, kDecayDuration);
}

void CG_DrawPopInText(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                      const float *colour, int textStyle, const itemDef_s *item, const char *text)
{
    const CgCompassTextState *state = CG_GetCompassTextState(localClientNum);
    if (!state || !TextVisible(text, colour))
        return;
    const float scale = R_NormalizedTextScale(font, textScale);
    // Starts from textEffectEventTime, which the swinging text also uses.
    CL_DrawTextWithPopInEffect(ScrPlace_GetView(localClientNum), text, kEffectChars, font, rect->x, rect->y,
                               rect->horzAlign, rect->vertAlign, scale, scale, colour, textStyle, GlowColour(item),
                               cgMedia.textFxMaterial, cgMedia.textFxGlowMaterial, state->textEffectEventTime,
                               CG_DvarInt("popInLetterFXTime", 40), kDecayStart, kDecayDuration);
}

void CG_DrawRedactionText(int localClientNum, const rectDef_s *rect, const Font *font, float textScale,
                          const float *colour, int textStyle, const itemDef_s *item, const char *text)
{
    const CgCompassTextState *state = CG_GetCompassTextState(localClientNum);
    if (!state || !TextVisible(text, colour))
        return;
    const float scale = R_NormalizedTextScale(font, textScale);
    // 0x7fffffff in effect lifts the character limit that the other widgets set.
    CL_DrawText7(ScrPlace_GetView(localClientNum), text, 0x7fffffff, font, rect->x, rect->y, rect->horzAlign,
                 rect->vertAlign, scale, scale, colour, textStyle, GlowColour(item), cgMedia.textFxMaterial,
                 cgMedia.textFxGlowMaterial, state->compassTextStartTime,
                 CG_DvarInt("typeWriterVrn7LetterFXTime", 50), CG_DvarInt("redactionDisplayTime", 50), CG_DvarInt("redactionFadeDuration", 6500),
                 CG_DvarInt("redactionStartStrokeTime", 1000), CG_DvarInt("redactionStrokeTime", 1000));
}

void CG_DrawSwingingText(int localClientNum, int form, const rectDef_s *rect, const Font *font, float textScale,
                         const float *colour, int textStyle, const itemDef_s *item, const char *text)
{
    CgCompassTextState *state = CG_GetCompassTextState(localClientNum);
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!state || !cg || !TextVisible(text, colour))
        return;
    const int event = state->textEffectEventTime;
    const int now = cg->time;
    const int end = event + kSwingMsec;
    // Once the 2500 ms are over the swing is cleared, so the next event does not begin with an old
    // angle. This runs for every form.
    if (event && now > end) {
        state->swingAngle = 0.0f;
        state->swingVelocity = 0.0f;
    }
    // Form 1 shows nothing until an event is set; the other forms draw the text upright at the
    // rectangle.
    if (!event && form == 1)
        return;
    const float scale = R_NormalizedTextScale(font, textScale);
    float x = rect->x;
    float y = rect->y;
    float angle = 0.0f;
    if (form == 1) {
        // Falls from 1 at the event to 0 at its end. Halfway, t is 0.5 and bound 0.25, so the text
        // turns back at 1.75 degrees with a velocity of 0.125.
        const float t = static_cast<float>(end - now) * 0.0004f;
        const float bound = t * t;
        if (state->swingAngle > 7.0f * bound)
            state->swingVelocity = -0.5f * bound;
        else if (state->swingAngle < -7.0f * bound)
            state->swingVelocity = 0.5f * bound;
        // Added once per call, whatever the time since the last one, so drawing twice in a frame
        // swings twice as fast. From angle and velocity 0 no limit is crossed: the swing needs a
        // nonzero start in the state.
        state->swingAngle += state->swingVelocity;
        if (now < end) {
            angle = state->swingAngle;
            const float a = angle * kDegToRad;
            const float width = static_cast<float>(R_TextWidth(localClientNum, text, 0, font)) * scale;
            const float pivot = y + 100.0f;
            // The width terms hold the middle of the text in place while it turns about its left
            // end; the pivot terms then carry it along an arc of radius y + 100. At angle 0 they
            // all vanish.
            x = x + width * (1.0f - std::cos(a)) * 0.5f + std::sin(-a) * pivot;
            y = y - width * std::sin(a) * 0.5f + (std::cos(-a) * pivot - pivot);
        }
    }
    const float *glow = GlowColour(item);
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    // A glow without alpha takes the plain rotated draw and leaves out the effect materials.
    if (glow[3] == 0.0f) {
        CL_DrawTextRotate(placement, text, kSwingChars, font, x, y, angle, rect->horzAlign, rect->vertAlign, scale,
                          scale, colour, textStyle);
        return;
    }
    CL_DrawText5(placement, text, kSwingChars, font, x, y, angle, rect->horzAlign, rect->vertAlign, scale, scale,
                 colour, textStyle, glow, cgMedia.textFxMaterial, cgMedia.textFxGlowMaterial, 0, 0, 0, 0);
}
