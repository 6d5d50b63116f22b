/*
 * Lays out one networked HUD element for one frame: CG_HudElemSetup resolves font, strings, box
 * size and position into a cg_hudelem_t that the drawing code then reads. Each stage feeds the
 * next, so the order is fixed: the font scale measures the strings, the strings size the box, and
 * the box shifts the origin. The caller must have set cghe->time first, because moves, scalings
 * and timers are all evaluated at that time. Values from the network are range-checked here before
 * they index a table or a config string.
 */
#include "cgame_mp/cg_hudelem.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame_mp/cg_drawtools.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "bgame/bg_hudelem.h"
#include "client/cl_gamestate.h"
#include "ui/ui_values.h"
#include "client/client.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_font.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_fonts.h"
#include "ui/ui_text.h"
#include "universal/q_shared.h"

namespace {

// The longest text that still leaves room for the terminator, 255 characters.
constexpr int kHudStringMax = CG_HUDELEM_STRING_SIZE - 1;
constexpr int kFakeIntroMax = 40;

// A font style for UI_GetFontHandle and the factor that its scale is multiplied by.
struct HudFont {
    int style;
    float factor;
};
// Indexed by the element's font number: number 1 is style 4 at half scale. Entry 0 doubles as the
// fallback, so it must stay a valid font.
constexpr HudFont kHudFonts[] = {
    {0, 0.25f}, {4, 0.5f}, {5, 0.33333334f}, {1, 0.25f}, {2, 0.25f}, {3, 0.25f}, {6, 0.25f}, {7, 0.25f},
};

// A font number from the network outside the table takes the default font.
HudFont FontOf(const hudelem_t *elem)
{
    return elem->font < sizeof(kHudFonts) / sizeof(kHudFonts[0]) ? kHudFonts[elem->font] : kHudFonts[0];
}

// The range tests lean on the order of the type enumeration; a new type placed inside either range
// becomes a text type here.
bool IsTextType(int type)
{
    return (type >= HE_TYPE_TEXT && type <= HE_TYPE_GAMETYPE) || type == HE_TYPE_SCORE ||
           (type >= HE_TYPE_TIMER_DOWN && type <= HE_TYPE_TENTHS_TIMER_UP);
}

bool IsPictureType(int type)
{
    return type == HE_TYPE_MATERIAL || type == HE_TYPE_CLOCK_DOWN || type == HE_TYPE_CLOCK_UP;
}

// Origin fractions of alignment values 0, 1 and 2; the unused value 3 from the network counts as 0.
float AlignFraction(int align)
{
    // The fraction of the box that lies before the origin: 1 centres it, 2 puts the origin at the
    // right or bottom edge.
    return align == 1 ? 0.5f : align == 2 ? 1.0f : 0.0f;
}

const ScreenPlacement *PlacementOf(int localClientNum)
{
    return CG_GetHudElemPlacement(localClientNum);
}

float HudScale()
{
    return s_scrPlaceHudScale;
}

// Horizontal alignment sits in the upper bits of both fields, vertical in the lower. With alignOrg
// 6 the fractions are 0.5 across and 1 down, so a box of 100 by 20 moves 50 left and 20 up. The
// box size is already in real pixels, so it is taken off after the placement is applied.
void AlignedOrigin(const ScreenPlacement *placement, float x, float y, int alignScreen, int alignOrg, float w, float h,
                   float *outX, float *outY)
{
    const float s = HudScale();
    *outX = ScrPlace_ApplyX(placement, s * x, (alignScreen >> 4) & 15) - AlignFraction((alignOrg >> 2) & 3) * w;
    *outY = ScrPlace_ApplyY(placement, s * y, alignScreen & 15) - AlignFraction(alignOrg & 3) * h;
}

// The move's progress in [0, 1), or -1 when no move runs.
float MoveFraction(const hudelem_t *elem, int time)
{
    // This also keeps the division below from a zero divisor.
    if (elem->moveTime == 0)
        return -1.0f;
    // A move that has not started holds at its origin with 0. Started at 1000 and lasting 500, it
    // gives 0.5 at 1250 and ends at 1500.
    const float t = time <= elem->moveStartTime
                        ? 0.0f
                        : static_cast<float>(time - elem->moveStartTime) / static_cast<float>(elem->moveTime);
    return t < 1.0f ? t : -1.0f;
}

// A localized string of the server, or "" for none or an index the server may not use.
void LocalizedConfigString(int index, char *out, int size)
{
    out[0] = 0;
    // Index 0 means no string. Index 5 reads config string 493.
    if (index <= 0 || index >= CG_HUDELEM_MAX_LOCALIZED)
        return;
    CL_GetConfigString(CS_HUDELEM_LOCALIZED_STRINGS + index, out, size);
}

void TranslateLocalized(int localClientNum, int index, char *out)
{
    out[0] = 0;
    char message[1024];
    LocalizedConfigString(index, message, sizeof(message));
    if (message[0])
        CG_TranslateHudElemMessage(localClientNum, message, "hudelem string", out);
}

// A text over 255 characters drops the game instead of being cut. Both callers format into 64
// bytes, well below that.
void CopyTimerString(char *out, const char *text)
{
    if (std::strlen(text) > static_cast<size_t>(kHudStringMax))
        Com_Error(ERR_DROP, "Hud elem string too long, %s", text);
    I_strlcpy(out, text, CG_HUDELEM_STRING_SIZE);
}

// Shows the player whose client number is the element's value rounded to nearest, so 3.4 is client
// 3 and 3.5 is client 4. On a bad number out stays as it was, which is why SetupText empties it
// beforehand.
void PlayerNameText(const hudelem_t *elem, char *out)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    const float rounded = std::floor(elem->value + 0.5f);
    const int maxClients = com_maxclients ? Dvar_GetInt(com_maxclients) : CG_MAX_CLIENTS;
    // The range is tested while the value is still a float, since converting a NaN or an oversized
    // float to int is undefined. The second limit guards the clientinfo array whatever the dvar
    // holds.
    if (!cgameGlob || !std::isfinite(rounded) || rounded < 0.0f || rounded >= static_cast<float>(maxClients) ||
        rounded >= static_cast<float>(CG_MAX_CLIENTS))
        return;
    const cg_client_info_t &info = cgameGlob->clientinfo[static_cast<int>(rounded)];
    if (info.clanAbbrev[0])
        I_snprintf(out, CG_HUDELEM_STRING_SIZE, "[%s]%s", info.clanAbbrev, info.name);
    else
        I_strlcpy(out, info.name, CG_HUDELEM_STRING_SIZE);
}

// Types without a text of their own leave it empty, and later steps take an empty text as nothing
// to measure, merge or draw.
void SetupText(int localClientNum, const hudelem_t *elem, cg_hudelem_t *cghe)
{
    char timer[64];
    cghe->text[0] = 0;
    switch (elem->type) {
    case HE_TYPE_TEXT:
        TranslateLocalized(localClientNum, elem->text, cghe->text);
        break;
    case HE_TYPE_VALUE:
    case HE_TYPE_SCORE:
        I_snprintf(cghe->text, CG_HUDELEM_STRING_SIZE, "%g", static_cast<double>(elem->value));
        break;
    case HE_TYPE_PLAYERNAME:
        PlayerNameText(elem, cghe->text);
        break;
    case HE_TYPE_MAPNAME:
        CL_GetConfigString(CS_HUDELEM_MAPNAME, cghe->text, CG_HUDELEM_STRING_SIZE);
        break;
    case HE_TYPE_GAMETYPE:
        CL_GetConfigString(CS_HUDELEM_GAMETYPE, cghe->text, CG_HUDELEM_STRING_SIZE);
        break;
    case HE_TYPE_TIMER_DOWN:
    case HE_TYPE_TIMER_UP:
        CG_HudElemTimerString(CG_HudElemTimerMsec(elem, cghe), timer, sizeof(timer));
        CopyTimerString(cghe->text, timer);
        break;
    case HE_TYPE_TENTHS_TIMER_DOWN:
    case HE_TYPE_TENTHS_TIMER_UP:
        CG_HudElemTenthsTimerString(CG_HudElemTimerMsec(elem, cghe), timer, sizeof(timer));
        CopyTimerString(cghe->text, timer);
        break;
    default:
        break;
    }
}

// The label with the text at its marker &&1 (or after it), as the one text.
void MergeLabelIntoText(cg_hudelem_t *cghe)
{
    // Room for a full label, a full text and the terminator, so the copies below need no checks.
    char merged[CG_HUDELEM_STRING_SIZE * 2 + 1];
    // Label "Score: &&1 pts" with text "50" becomes "Score: 50 pts"; without the marker, "Score: "
    // becomes "Score: 50".
    const char *marker = std::strstr(cghe->label, "&&1");
    const size_t head = marker ? static_cast<size_t>(marker - cghe->label) : std::strlen(cghe->label);
    std::memcpy(merged, cghe->label, head);
    size_t length = head;
    const size_t textLength = std::strlen(cghe->text);
    std::memcpy(merged + length, cghe->text, textLength);
    length += textLength;
    if (marker) {
        const size_t tailLength = std::strlen(marker + 3);
        std::memcpy(merged + length, marker + 3, tailLength);
        length += tailLength;
    }
    merged[length] = 0;
    I_strlcpy(cghe->text, merged, CG_HUDELEM_STRING_SIZE);
    // An emptied label has no width and is not drawn, so the merged line appears once.
    cghe->label[0] = 0;
}

// For text types at most one of the two widths is non-zero after the merge. A picture keeps its
// label beside it, so both widths count.
float BoxWidth(const hudelem_t *elem, const cg_hudelem_t *cghe)
{
    if (IsTextType(elem->type))
        return cghe->textWidth + cghe->labelWidth;
    if (IsPictureType(elem->type))
        return CG_HudElemScaledWidth(elem, cghe) + cghe->labelWidth;
    if (elem->type == HE_TYPE_WAYPOINT || elem->type == HE_TYPE_PERKS)
        return static_cast<float>(elem->width);
    return 0.0f;
}

float BoxHeight(const hudelem_t *elem, const cg_hudelem_t *cghe)
{
    float height = 0.0f;
    if (IsTextType(elem->type))
        height = cghe->fontHeight;
    else if (IsPictureType(elem->type))
        height = CG_HudElemScaledHeight(elem, cghe);
    else if (elem->type == HE_TYPE_WAYPOINT || elem->type == HE_TYPE_PERKS)
        height = static_cast<float>(elem->height);
    // The box is never lower than a line of text: a picture 10 high with an 18 high font gets a
    // box of 18, and CG_HudElemOffsetY later places the picture within it.
    return height < cghe->fontHeight ? cghe->fontHeight : height;
}

// Rounds to the nearest whole pixel with halves going up: 10.4 gives 10 and 10.5 gives 11.
float SnapToPixel(float value)
{
    return std::floor(value + 9.3132257e-10f + 0.5f);
}

// Needs the final width and height. Both ends of a move are aligned by their own settings before
// blending, so an element can travel between differently aligned places.
void SetupPosition(int localClientNum, const hudelem_t *elem, cg_hudelem_t *cghe)
{
    const ScreenPlacement *placement = PlacementOf(localClientNum);
    float endX, endY;
    AlignedOrigin(placement, elem->x, elem->y, elem->alignScreen, elem->alignOrg, cghe->width, cghe->height, &endX,
                  &endY);
    const float t = MoveFraction(elem, cghe->time);
    // A moving element keeps its fractional position; snapping it would make it advance in
    // whole-pixel steps.
    if (t >= 0.0f) {
        float startX, startY;
        AlignedOrigin(placement, elem->fromX, elem->fromY, elem->fromAlignScreen, elem->fromAlignOrg, cghe->width,
                      cghe->height, &startX, &startY);
        cghe->x = startX + (endX - startX) * t;
        cghe->y = startY + (endY - startY) * t;
        return;
    }
    cghe->x = endX;
    cghe->y = endY;
    // The box changes size while its font scales, so snapping waits until that is over. A scaling
    // yet to start counts as running, because its elapsed time is negative.
    const bool scaling = elem->fontScaleTime > 0 && cghe->time - elem->fontScaleStartTime < elem->fontScaleTime;
    if (!scaling) {
        cghe->x = SnapToPixel(cghe->x);
        cghe->y = SnapToPixel(cghe->y);
    }
}

// One size of the element box in real pixels: a zero size is the font height.
float ScaledSize(int size, int screenAlign, const cg_hudelem_t *cghe, const ScreenPlacement *placement, int axis)
{
    if (size == 0)
        return cghe->fontHeight;
    // Fullscreen alignment stretches with the full screen and ignores the HUD scale.
    if (screenAlign == SCRPLACE_ALIGN_FULLSCREEN)
        return static_cast<float>(size) * placement->virtualToFullScale[axis];
    return static_cast<float>(size) * HudScale() * placement->virtualToRealScale[axis];
}

// The size along one axis, 0 for width and 1 for height, blended while the element scales. From 64
// to 32 over 1000 ms, it is 56 after 250 ms.
float ScaledAxis(const hudelem_t *elem, const cg_hudelem_t *cghe, int axis)
{
    const ScreenPlacement *placement = PlacementOf(0);
    const int shift = axis == 0 ? 4 : 0;
    const int toAlign = (elem->alignScreen >> shift) & 15;
    const float to = ScaledSize(axis == 0 ? elem->width : elem->height, toAlign, cghe, placement, axis);
    // The zero test also protects the division below.
    if (elem->scaleTime == 0 || cghe->time - elem->scaleStartTime >= elem->scaleTime)
        return to;
    // The old size is converted with its old alignment, as the two may use different scales.
    const int fromAlign = (elem->fromAlignScreen >> shift) & 15;
    const float from = ScaledSize(axis == 0 ? elem->fromWidth : elem->fromHeight, fromAlign, cghe, placement, axis);
    const float t = static_cast<float>(cghe->time - elem->scaleStartTime) / static_cast<float>(elem->scaleTime);
    if (t <= 0.0f)
        return from;
    return from + (to - from) * t;
}

} // namespace

// 3725000 ms gives "01:02:05" and 125000 ms gives "2:05".
void CG_HudElemTimerString(int msec, char *out, int size)
{
    const int hours = msec / 3600000;
    const int seconds = msec / 1000 - hours * 3600;
    if (hours > 0)
        I_snprintf(out, size, "%02i:%02i:%02i", hours, seconds / 60, seconds % 60);
    else
        I_snprintf(out, size, "%i:%02i", seconds / 60, seconds % 60);
}

// 83450 ms gives "01:23.45".
void CG_HudElemTenthsTimerString(int msec, char *out, int size)
{
    const int hours = msec / 3600000;
    const int minutes = msec / 60000 % 60;
    const int seconds = msec / 1000 % 60;
    const int hundredths = msec / 10 - (msec / 1000) * 100;
    if (hours > 0)
        I_snprintf(out, size, "%02i:%02i:%02i.%02i", hours, minutes, seconds, hundredths);
    else
        I_snprintf(out, size, "%02i:%02i.%02i", minutes, seconds, hundredths);
}

// Countdowns round up so that a unit shows until it has fully run out: with 4200 ms left the sum
// is 5199, shown as 0:05, and 0:00 appears only at the end. Clocks get no rounding because their
// needle turns continuously.
int CG_HudElemTimerMsec(const hudelem_t *elem, const cg_hudelem_t *cghe)
{
    // The subtractions are done in 64 bits, since two arbitrary ints can differ by more than an
    // int holds.
    int64_t msec = 0;
    switch (elem->type) {
    case HE_TYPE_TIMER_DOWN:
        msec = static_cast<int64_t>(elem->time) - cghe->time + 999;
        break;
    case HE_TYPE_TENTHS_TIMER_DOWN:
        msec = static_cast<int64_t>(elem->time) - cghe->time + 99;
        break;
    case HE_TYPE_CLOCK_DOWN:
        msec = static_cast<int64_t>(elem->time) - cghe->time;
        break;
    case HE_TYPE_TIMER_UP:
    case HE_TYPE_TENTHS_TIMER_UP:
    case HE_TYPE_CLOCK_UP:
        msec = static_cast<int64_t>(cghe->time) - elem->time;
        break;
    default:
        break;
    }
    // Times come from the server: keep the difference inside an int.
    if (msec < 0)
        return 0;
    return msec > 0x7fffffff ? 0x7fffffff : static_cast<int>(msec);
}

void CG_HudElemColorToFloat(const hudelem_color_t *bytes, float *out)
{
    // Reads r and the three bytes after it as an array, so the channels must stay adjacent with
    // alpha last.
    const uint8_t *channel = &bytes->r;
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<float>(channel[i]) * 0.003921569f;
    // Pausing dims the three colour channels but leaves alpha, so elements darken without turning
    // more transparent.
    if (cl_paused && Dvar_GetInt(cl_paused)) {
        const float brightness = CG_DvarFloat("hudElemPausedBrightness", 0.4f);
        for (int i = 0; i < 3; ++i)
            out[i] *= brightness;
    }
    // The rounded factor for 1/255, or a brightness above 1, can push a channel past 1.
    for (int i = 0; i < 4; ++i) {
        if (out[i] > 1.0f)
            out[i] = 1.0f;
    }
}

float CG_HudElemScaledWidth(const hudelem_t *elem, const cg_hudelem_t *cghe)
{
    return ScaledAxis(elem, cghe, 0);
}

float CG_HudElemScaledHeight(const hudelem_t *elem, const cg_hudelem_t *cghe)
{
    return ScaledAxis(elem, cghe, 1);
}

// Places something whose height differs from the box by dh. In a box 30 high, a picture of 20 has
// dh -10 and moves down 5 when centred or 10 when bottom aligned. During a move the two alignments
// blend like the position does.
float CG_HudElemOffsetY(const hudelem_t *elem, const cg_hudelem_t *cghe, float dh)
{
    const float to = cghe->y - AlignFraction(elem->alignOrg & 3) * dh;
    const float t = MoveFraction(elem, cghe->time);
    if (t < 0.0f)
        return to;
    const float from = cghe->y - AlignFraction(elem->fromAlignOrg & 3) * dh;
    return from + (to - from) * t;
}

float CG_HudElemStringWidth(int localClientNum, const hudelem_t *elem, const char *text, const cg_hudelem_t *cghe)
{
    float width;
    if (elem->type == HE_TYPE_WAYPOINT)
        width = static_cast<float>(R_TextWidth(localClientNum, text, 0, cghe->font)) * cghe->fontScale;
    else
        width = static_cast<float>(UI_TextWidth(localClientNum, text, 0, cghe->font, cghe->fontScale));
    // An aspect of zero or less leaves the width undivided.
    const float aspect = cls.vidConfig.pixelAspect;
    return aspect > 0.0f ? width / aspect : width;
}

// The callback that turns a directive into the text shown for it. Stick and glyph names come
// first, then key bindings, then the special words, and last the unbound text.
void CG_HudElemGetBindingForDirective(char *out, int localClientNum, const char *directive)
{
    out[0] = 0;
    if (UI_GetStickOrGlyphName(localClientNum, directive, out, CG_HUDELEM_STRING_SIZE))
        return;
    bool found = UI_GetKeyBindingName(localClientNum, directive, out, CG_HUDELEM_STRING_SIZE) > 0;
    if (!found) {
        char name[CG_HUDELEM_STRING_SIZE];
        I_strlcpy(name, directive, sizeof(name));
        const char *argument = "";
        // Splits the local copy, so "FAKE_INTRO_SECONDS:15" yields the argument "15" while
        // directive stays whole for the unbound text.
        if (char *colon = std::strchr(name, ':')) {
            *colon = 0;
            argument = colon + 1;
        }
        if (!I_stricmp(name, "FAKE_INTRO_SECONDS")) {
            int seconds = std::atoi(argument);
            if (seconds < 0 || seconds > kFakeIntroMax) {
                Com_PrintWarning(CON_CHANNEL_ERROR,
                                 "Argument \"%s\" given for FAKE_INTRO_SECONDS is outside the acceptible range of "
                                 "(%d,%d).\n",
                                 argument, 0, kFakeIntroMax);
                seconds = 0;
            }
            // The size 3 leaves two digits and the terminator: argument 15 at 20 seconds of client
            // time shows 35.
            I_snprintf(out, 3, "%02d", seconds + CG_GetLocalClientTime(localClientNum) / 1000);
            return;
        }
        // The crouch toggle is preferred; the second lookup runs only if the first finds no key.
        if (!I_stricmp(name, "gocrouch")) {
            found = UI_GetKeyBindingName(localClientNum, "togglecrouch", out, CG_HUDELEM_STRING_SIZE) > 0 ||
                    UI_GetKeyBindingName(localClientNum, "+movedown", out, CG_HUDELEM_STRING_SIZE) > 0;
        }
    }
    if (!found) {
        char unbound[CG_HUDELEM_STRING_SIZE];
        I_strlcpy(unbound, SEH_TranslateExeString("KEY_UNBOUND"), sizeof(unbound));
        I_snprintf(out, CG_HUDELEM_STRING_SIZE, "%s(%s)", unbound, directive);
        return;
    }
    UI_ApplyBlinkGlyphs(out, CG_HUDELEM_STRING_SIZE);
}

// Uses the same callback as CG_TranslateHudElemMessage, so a directive resolves alike through
// both. dstString must be a buffer of 1024 characters.
bool CG_ReplaceNextDirective(int localClientNum, int *searchPos, int *dstLen, char *dstString)
{
    return SEH_ReplaceDirective(searchPos, dstString, localClientNum, dstLen, CG_HUDELEM_DIRECTIVE_STRING,
                                CG_HudElemGetBindingForDirective);
}

void CG_TranslateHudElemMessage(int localClientNum, const char *message, const char *context, char *out)
{
    SEH_LocalizeTextMessage(localClientNum, message, context, out, CG_HUDELEM_STRING_SIZE,
                            CG_HudElemGetBindingForDirective);
}

Material *CG_HudElemServerMaterial(int index, const char *suffix)
{
    char name[64];
    if (!CG_GetServerMaterialName(0, index, name, sizeof(name)))
        return nullptr;
    if (suffix[0]) {
        // The suffixed name must still fit the 64-character buffer.
        const size_t length = std::strlen(name);
        const size_t suffixLength = std::strlen(suffix);
        // A name of 57 characters still takes the suffix "needle"; one of 58 would lose the
        // terminator and gets no material.
        if (length + suffixLength >= sizeof(name))
            return nullptr;
        std::memcpy(name + length, suffix, suffixLength + 1);
    }
    return Material_Register(name, 7, true, -1);
}

void CG_HudElemSetup(int localClientNum, const hudelem_t *elem, cg_hudelem_t *cghe)
{
    const ScreenPlacement *placement = PlacementOf(localClientNum);
    const HudFont font = FontOf(elem);
    const float fontScale = BG_GetHudElemFontScale(elem, cghe->time);
    // With a vertical scale of 2.25, an element scale of 1.5, font factor 1/3 and HUD scale 1 the
    // result is 1.125.
    cghe->fontScale = placement->virtualToRealScale[1] * fontScale * font.factor * HudScale();
    cghe->font = UI_GetFontHandle(placement, font.style, cghe->fontScale);
    cghe->fontHeight = static_cast<float>(UI_TextHeight(cghe->font, cghe->fontScale));

    TranslateLocalized(localClientNum, elem->label, cghe->label);
    SetupText(localClientNum, elem, cghe);
    // A label without text, such as one beside a picture, stays separate and is drawn on its own.
    if (cghe->label[0] && cghe->text[0])
        MergeLabelIntoText(cghe);
    cghe->labelWidth = cghe->label[0] ? CG_HudElemStringWidth(localClientNum, elem, cghe->label, cghe) : 0.0f;
    cghe->textWidth = cghe->text[0] ? CG_HudElemStringWidth(localClientNum, elem, cghe->text, cghe) : 0.0f;

    // Both sizes read the string widths and font height set above, and the position then reads
    // both sizes.
    cghe->width = BoxWidth(elem, cghe);
    cghe->height = BoxHeight(elem, cghe);
    SetupPosition(localClientNum, elem, cghe);
}
