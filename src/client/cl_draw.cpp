/*
 * Turns the client's requests for pictures, text and spinners into renderer draw commands.
 * Functions with a ScreenPlacement let ScrPlace_ApplyRect rewrite position and size in place and
 * then go on like the Physical forms, which take their values as final. Pictures with zero alpha
 * are dropped and a null picture colour means white; text has no alpha test, and only some text
 * functions replace a null colour. The spinner material and the client font are kept between calls
 * and have to be set before the functions that use them.
 */
#include "client/cl_draw.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "cgame_mp/cg_drawtools.h"
#include "client/cl_keyevents.h"
#include "client/client.h"
#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "win32/win_critsect.h"

namespace {

// Borrowed pointers, null until their setters run; they are neither loaded nor freed here.
const Material *s_spinnerMaterial;
const Font *s_clientFont;

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// The result points either at the caller's array or at kWhite, so it is valid only as long as the
// caller's colour is.
const float *CL_ColourOrWhite(const float *colour)
{
    return colour ? colour : kWhite;
}

// Only an alpha of exactly 0 counts, so a very faint picture is still sent. A null colour is not
// transparent, because it is drawn white.
bool CL_Transparent(const float *colour)
{
    return colour && colour[3] == 0.0f;
}

// A dvar pointer that is still null counts as dual play being off, so drawing works before the
// dvar exists.
bool CL_DualPlayActive()
{
    return r_dualPlayActive && Dvar_GetBool(r_dualPlayActive);
}

// The drawn square sits centred on each axis where the rectangle is larger, else fills it.
void CL_CentreSquare(float x, float y, float w, float h, float sizeW, float sizeH, float *outX, float *outY,
                     float *outW, float *outH)
{
    *outX = w > sizeW ? x + (w - sizeW) * 0.5f : x;
    *outW = w > sizeW ? sizeW : w;
    *outY = h > sizeH ? y + (h - sizeH) * 0.5f : y;
    *outH = h > sizeH ? sizeH : h;
}

// The remainder keeps the number small enough for exact float conversion. The wrap after a minute
// does not show: at 720 degrees a second the plain spinner has made 120 whole turns by then, and
// at 420 the progress ring has made 70. A new speed should keep to whole turns a minute, or the
// picture jumps.
int CL_SpinnerClock()
{
    return Sys_Milliseconds() % 60000;
}

} // namespace

void CL_SetSpinnerMaterial(const Material *material)
{
    s_spinnerMaterial = material;
}

void CL_SetClientFont(const Font *font)
{
    s_clientFont = font;
}

// The common end of most picture functions here. The alpha test sits before the command, so an
// invisible picture takes no room among the render commands.
void CL_DrawStretchPicPhysical(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                               const float *colour, const Material *material)
{
    if (CL_Transparent(colour))
        return;
    R_AddCmdDrawStretchPic2D(x, y, w, h, s0, t0, s1, t1, CL_ColourOrWhite(colour), material);
}

void CL_DrawStretchPicPhysicalRotatedXY(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                                       float angle, const float *colour, const Material *material)
{
    if (CL_Transparent(colour))
        return;
    R_AddCmdDrawStretchPicRotateXY(x, y, w, h, s0, t0, s1, t1, angle, CL_ColourOrWhite(colour), material);
}

// Here w is not the width: it goes to the command as a value of its own, and the size is in width
// and height. Mind the order when changing a call from CL_DrawStretchPicPhysical.
void CL_DrawStretchPicPhysicalNoAlphaTest(float x, float y, float w, float width, float height, float s0, float t0,
                                          float s1, float t1, const float *colour, const Material *material)
{
    if (CL_Transparent(colour))
        return;
    R_AddCmdDrawStretchPic(x, y, w, width, height, s0, t0, s1, t1, CL_ColourOrWhite(colour), material);
}

// The cast keeps the bits of flags as they are, also when the int is negative.
void CL_DrawSizedPic(float x, float y, float w, float h, float sizeX, float sizeY, float value, int flags,
                     const float *colour, const Material *material)
{
    if (CL_Transparent(colour))
        return;
    R_AddCmdDrawFramed(x, y, w, h, sizeX, sizeY, value, static_cast<uint32_t>(flags), CL_ColourOrWhite(colour),
                       material);
}

// Stretches the white material over the rectangle so that colour alone decides the look. While
// that material is null, nothing is drawn.
void CL_DrawRect(float x, float y, float w, float h, const float *colour)
{
    if (cls.whiteMaterial)
        CL_DrawStretchPicPhysical(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, colour, cls.whiteMaterial);
}

void CL_DrawStretchPicPhysicalHalfHeight(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                                         const float *colour, const Material *material)
{
    if (CL_DualPlayActive()) {
        // Halves the height about the middle: y 100 and h 80 become y 120 and h 40, with the
        // centre still at 140. y has to move first, as it needs the old height.
        y += h * 0.25f;
        h *= 0.5f;
    }
    CL_DrawStretchPicPhysical(x, y, w, h, s0, t0, s1, t1, colour, material);
}

void CL_DrawStretchPicPhysicalDoubleWidth(float x, float y, float w, float h, float s0, float t0, float s1,
                                          float t1, const float *colour, const Material *material)
{
    if (CL_DualPlayActive()) {
        // Doubles the width about the middle: x 100 and w 40 become x 80 and w 80, with the centre
        // still at 120. x has to move first, as it needs the old width.
        x -= w * 0.5f;
        w *= 2.0f;
    }
    CL_DrawStretchPicPhysical(x, y, w, h, s0, t0, s1, t1, colour, material);
}

// Makes no change for dual play; callers that need the halved height use
// CL_DrawStretchPicDualPlay.
void CL_DrawStretchPic(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                       int vertAlign, float s0, float t0, float s1, float t1, const float *colour,
                       const Material *material)
{
    // CL_DrawStretchPicPhysical tests this too; testing here saves the placement work for a
    // picture that would be dropped.
    if (CL_Transparent(colour))
        return;
    ScrPlace_ApplyRect(placement, &x, &y, &w, &h, horzAlign, vertAlign);
    CL_DrawStretchPicPhysical(x, y, w, h, s0, t0, s1, t1, colour, material);
}

void CL_DrawStretchPicWithW(const ScreenPlacement *placement, float x, float y, float w, float width, float height,
                            int horzAlign, int vertAlign, float s0, float t0, float s1, float t1,
                            const float *colour, const Material *material)
{
    if (CL_Transparent(colour))
        return;
    ScrPlace_ApplyRect(placement, &x, &y, &width, &height, horzAlign, vertAlign);
    // The same halving about the middle as in CL_DrawStretchPicPhysicalHalfHeight, done after
    // placement so that it works on the final height. A picture aligned to the full screen
    // vertically is exempt, as it would otherwise cover only the middle half of its height.
    if (CL_DualPlayActive() && vertAlign != SCRPLACE_ALIGN_FULLSCREEN) {
        y += height * 0.25f;
        height *= 0.5f;
    }
    // An exact comparison, meant for callers that pass the literal 1.0f: they get the plain 2D
    // command. With another value the command that carries w is used instead.
    if (w == 1.0f)
        CL_DrawStretchPicPhysical(x, y, width, height, s0, t0, s1, t1, colour, material);
    else
        CL_DrawStretchPicPhysicalNoAlphaTest(x, y, w, width, height, s0, t0, s1, t1, colour, material);
}

// The fixed w of 1 selects the 2D command, so what this adds to CL_DrawStretchPic is the halved
// height in dual play.
void CL_DrawStretchPicDualPlay(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                               int vertAlign, float s0, float t0, float s1, float t1, const float *colour,
                               const Material *material)
{
    CL_DrawStretchPicWithW(placement, x, y, 1.0f, w, h, horzAlign, vertAlign, s0, t0, s1, t1, colour, material);
}

// Placement changes just the rectangle. The texture centre, radius, final scales and rotation are
// passed on as given, since they do not depend on the screen size.
void CL_DrawStretchPicRotatedST(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                                int vertAlign, float centerS, float centerT, float radiusST, float scaleFinalS,
                                float scaleFinalT, float rotation, const float *colour, const Material *material)
{
    if (CL_Transparent(colour))
        return;
    ScrPlace_ApplyRect(placement, &x, &y, &w, &h, horzAlign, vertAlign);
    R_AddCmdDrawStretchPicRotateST(x, y, w, h, centerS, centerT, radiusST, scaleFinalS, scaleFinalT, rotation,
                                   CL_ColourOrWhite(colour), material);
}

// The four corners are taken as final positions. Note that w comes last here but directly after
// the corners in the command.
void CL_DrawQuadPicPhysical(const float verts[4][2], const float *colour, const Material *material, float w)
{
    if (CL_Transparent(colour))
        return;
    R_AddCmdDrawQuadPic(verts, w, CL_ColourOrWhite(colour), material);
}

// Texts keep their colour whatever its alpha.
void CL_DrawTextPhysical(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                         float yScale, const float *colour, int style)
{
    // A null colour becomes white here, whereas CL_DrawText and CL_DrawTextRotate pass the null
    // on.
    R_AddCmdDrawText(text, maxChars, font, x, y, xScale, yScale, 0.0f, CL_ColourOrWhite(colour), style);
}

// Issues the same command as CL_DrawTextPhysical3 with the same fixed values; the difference is
// that a null colour is replaced by white.
void CL_DrawTextWithCursor(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                           float yScale, const float *colour, int style, int cursorPos, char cursorChar)
{
    R_AddCmdDrawTextWithCursor(text, maxChars, font, x, y, 1.0f, xScale, yScale, 0.0f, CL_ColourOrWhite(colour),
                               style, cursorPos, cursorChar, 0.0f);
}

// Draws in white with the font last given to CL_SetClientFont, so that call has to come first.
void CL_DrawClientText(float x, float y, const char *text, float xScale, float yScale)
{
    CG_DrawTextWithFont(s_clientFont, x, y, text, kWhite, xScale, yScale);
}

// Unlike the picture functions, this one needs a colour: its four parts are read at once, so null
// is not allowed.
void CL_DrawSpinnerPhysical(float x, float y, float w, float h, const float *colour)
{
    // A pixel aspect that is zero or negative, as before the video setup fills it in, counts as
    // square pixels and keeps the division below valid.
    const float aspect = cls.vidConfig.pixelAspect > 0.0f ? cls.vidConfig.pixelAspect : 1.0f;
    // size is the width, and size times aspect the height, so h is divided by aspect to find the
    // width that still fits. With w 200, h 100 and aspect 2, size is at most 50, drawn 50 wide and
    // 100 high.
    const float size = std::min({static_cast<float>(CL_SPINNER_MAX_SIZE), w, h / aspect});
    // 16 steps of 45 degrees a second.
    const float steps = std::round(static_cast<float>(CL_SpinnerClock()) * 0.002f * 360.0f / 45.0f);
    // Whole steps make the wheel jump from wedge to wedge instead of gliding. A step lasts 62.5
    // ms: at 100 ms the value is 1.6, which rounds to 2 and gives 90 degrees.
    float angle = steps * 45.0f;
    float drawX, drawY, drawW, drawH;
    CL_CentreSquare(x, y, w, h, size, size * aspect, &drawX, &drawY, &drawW, &drawH);
    // A copy, because the loop lowers the alpha and the caller's colour must stay as it was.
    float wedgeColour[4] = {colour[0], colour[1], colour[2], colour[3]};
    for (int i = 0; i < CL_SPINNER_WEDGES; ++i) {
        CL_DrawStretchPicPhysicalRotatedXY(drawX, drawY, drawW, drawH, 0.0f, 0.0f, 1.0f, 1.0f, angle, wedgeColour,
                                          s_spinnerMaterial);
        // Each further wedge lies 45 degrees behind and keeps 0.55 of the alpha, so from 1 the
        // tail fades to 0.55, 0.3025 and so on. With a starting alpha of 0 it stays 0 and no wedge
        // is drawn.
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

// progress runs from 0 to 1. Above 1 the red part would turn negative, as only green and alpha are
// limited. At 0 every wedge has zero alpha, so nothing appears.
void CL_DrawProgressSpinnerPhysical(float x, float y, float w, float h, float progress)
{
    // Pixel aspect plays no part here, unlike in CL_DrawSpinnerPhysical: width and height get the
    // same size.
    const float size = std::min({static_cast<float>(CL_SPINNER_MAX_SIZE), w, h});
    // The ring turns 420 degrees a second.
    const float start = static_cast<float>(CL_SpinnerClock()) * 0.0011666666f * 360.0f;
    // Progress as degrees of the full ring, the unit in which both the colour and the wedges below
    // are worked out.
    const float p = progress * 360.0f;
    float colour[4];
    // The colour goes from red over yellow to green. Red stays full up to half and then falls to 0
    // at the end; green is full from two thirds on. At 0.25, p is 90: red 1, green 0.375. At 0.75,
    // p is 270: red 0.5, green 1.
    colour[0] = p <= 180.0f ? 1.0f : 1.0f - (p - 180.0f) / 180.0f;
    colour[1] = std::min(p / 240.0f, 1.0f);
    colour[2] = 0.0f;
    float drawX, drawY, drawW, drawH;
    CL_CentreSquare(x, y, w, h, size, size, &drawX, &drawY, &drawW, &drawH);
    for (int i = 0; i < CL_SPINNER_WEDGES; ++i) {
        const float wedgeStart = 45.0f * static_cast<float>(i);
        // Wedges fill one after the other, the current one by its alpha. With p at 100 the first
        // two are full, the third has 10 / 45 = 0.22, and the later ones have 0 and are dropped by
        // the call below.
        colour[3] = std::clamp((p - wedgeStart) / 45.0f, 0.0f, 1.0f);
        CL_DrawStretchPicPhysicalRotatedXY(drawX, drawY, drawW, drawH, 0.0f, 0.0f, 1.0f, 1.0f, start + wedgeStart,
                                          colour, s_spinnerMaterial);
    }
}

void CL_DrawProgressSpinner(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                            int vertAlign, float progress)
{
    ScrPlace_ApplyRect(placement, &x, &y, &w, &h, horzAlign, vertAlign);
    CL_DrawProgressSpinnerPhysical(x, y, w, h, progress);
}

// The dvar overrides everything else. Otherwise the HUD is hidden only while the UI holds the keys
// and the client's LCF_HUD_WITH_UI flag is clear.
bool CL_ShouldDrawHud(int localClientNum)
{
    if (cl_hudDrawsBehindUI && Dvar_GetBool(cl_hudDrawsBehindUI))
        return true;
    if (CL_IsUICatcherUp(localClientNum)) {
        // The state is fetched again because CL_IsUICatcherUp returns only the answer; should it
        // be null now, the HUD is not drawn.
        const LocalClientState *state = CL_GetLocalClientState(localClientNum);
        return state && (state->flags & LCF_HUD_WITH_UI);
    }
    return true;
}

// A client without a state counts as having no UI up, so CL_ShouldDrawHud answers true for it.
int CL_IsUICatcherUp(int localClientNum)
{
    const LocalClientState *state = CL_GetLocalClientState(localClientNum);
    return state && (state->keyCatchers & 8) ? 1 : 0;
}

// The virtual forms turn their position and scale into real pixels first.
void CL_DrawText(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x, float y,
                 int horzAlign, int vertAlign, float xScale, float yScale, const float *colour, int style)
{
    // The unrotated case of CL_DrawTextRotate, so a change to placement there applies here too.
    CL_DrawTextRotate(placement, text, maxChars, font, x, y, 0.0f, horzAlign, vertAlign, xScale, yScale, colour,
                      style);
}

void CL_DrawTextRotate(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                       float y, float rotation, int horzAlign, int vertAlign, float xScale, float yScale,
                       const float *colour, int style)
{
    // The two scales stand in for width and height, so the letters grow with the screen by the
    // same rule as a picture's size. Rotation is an angle and is left alone.
    ScrPlace_ApplyRect(placement, &x, &y, &xScale, &yScale, horzAlign, vertAlign);
    R_AddCmdDrawText(text, maxChars, font, x, y, xScale, yScale, rotation, colour, style);
}

// Colour is passed on unchanged, so a null is not turned into white as it is in
// CL_DrawTextPhysical. The same holds for the numbered and effect forms below.
void CL_DrawTextPhysical1(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                          float yScale, const float *colour, int style, float textPadding)
{
    R_AddCmdDrawTextWithPadding(text, maxChars, font, x, y, 1.0f, xScale, yScale, 0.0f, colour, style, textPadding);
}

// Placement covers position and scales but not textPadding, which reaches the command exactly as
// the caller gave it.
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

// cursorPos is an index into the text and not a screen position, so placement does not touch it.
void CL_DrawText3(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                  float y, int horzAlign, int vertAlign, float xScale, float yScale, const float *colour, int style,
                  int cursorPos, char cursorLetter)
{
    ScrPlace_ApplyRect(placement, &x, &y, &xScale, &yScale, horzAlign, vertAlign);
    CL_DrawTextPhysical3(text, maxChars, font, x, y, xScale, yScale, colour, style, cursorPos, cursorLetter);
}

// Takes final values only: a caller with virtual coordinates has to run the placement itself
// before calling.
void CL_DrawTextPhysical4(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                          float yScale, const float *colour, int style, const float *glowColour, bool forceGlow)
{
    R_AddCmdDrawTextWithGlow(text, maxChars, font, x, y, xScale, yScale, 0.0f, colour, style, glowColour, forceGlow);
}

// Of the effect forms, this one and CL_DrawText5 accept a rotation; the others fix it at 0. Here
// rotation stands before the scales, but in the command it comes after them, so check the order
// when editing either list.
void CL_DrawTextPhysical5(const char *text, int maxChars, const Font *font, float x, float y, float rotation,
                          float xScale, float yScale, const float *colour, int style, const float *glowColour,
                          const Material *fxMaterial, const Material *fxMaterialGlow, int fxBirthTime,
                          int fxLetterTime, int fxDecayStartTime, int fxDecayDuration)
{
    R_AddCmdDrawTextWithEffect(text, maxChars, font, x, y, 1.0f, xScale, yScale, rotation, colour, style,
                               glowColour, fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime, fxDecayStartTime,
                               fxDecayDuration);
}

// The times are plain ints in a row, so swapped arguments would compile without complaint. Keep
// them as birth, letter, decay start, decay duration.
void CL_DrawText5(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                  float y, float rotation, int horzAlign, int vertAlign, float xScale, float yScale,
                  const float *colour, int style, const float *glowColour, const Material *fxMaterial,
                  const Material *fxMaterialGlow, int fxBirthTime, int fxLetterTime, int fxDecayStartTime,
                  int fxDecayDuration)
{
    ScrPlace_ApplyRect(placement, &x, &y, &xScale, &yScale, horzAlign, vertAlign);
    CL_DrawTextPhysical5(text, maxChars, font, x, y, rotation, xScale, yScale, colour, style, glowColour,
                         fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime, fxDecayStartTime, fxDecayDuration);
}

// Takes the same effect arguments as CL_DrawTextPhysical5 without the rotation, but issues a
// different command, so the two cannot stand in for each other.
void CL_DrawTextPhysical6(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                          float yScale, const float *colour, int style, const float *glowColour,
                          const Material *fxMaterial, const Material *fxMaterialGlow, int fxBirthTime,
                          int fxLetterTime, int fxDecayStartTime, int fxDecayDuration)
{
    R_AddCmdDrawTextWithEffectA(text, maxChars, font, x, y, xScale, yScale, 0.0f, colour, style, glowColour,
                                fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime, fxDecayStartTime,
                                fxDecayDuration);
}

// The placed form of CL_DrawTextPhysicalWithRedactEffect, in spite of its number. The redact decay
// has a start and a duration of its own, after the ordinary pair.
void CL_DrawText7(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                  float y, int horzAlign, int vertAlign, float xScale, float yScale, const float *colour, int style,
                  const float *glowColour, const Material *fxMaterial, const Material *fxMaterialGlow,
                  int fxBirthTime, int fxLetterTime, int fxDecayStartTime, int fxDecayDuration,
                  int fxRedactDecayStartTime, int fxRedactDecayDuration)
{
    ScrPlace_ApplyRect(placement, &x, &y, &xScale, &yScale, horzAlign, vertAlign);
    CL_DrawTextPhysicalWithRedactEffect(text, maxChars, font, x, y, xScale, yScale, colour, style, glowColour,
                                        fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime, fxDecayStartTime,
                                        fxDecayDuration, fxRedactDecayStartTime, fxRedactDecayDuration);
}

// The argument list matches CL_DrawTextPhysical6 and the pop-in form exactly; the command called
// is what selects the effect.
void CL_DrawTextPhysicalWithTypewriterEffect(const char *text, int maxChars, const Font *font, float x, float y,
                                             float xScale, float yScale, const float *colour, int style,
                                             const float *glowColour, const Material *fxMaterial,
                                             const Material *fxMaterialGlow, int fxBirthTime, int fxLetterTime,
                                             int fxDecayStartTime, int fxDecayDuration)
{
    R_AddCmdDrawTextWithEffectB(text, maxChars, font, x, y, xScale, yScale, 0.0f, colour, style, glowColour,
                                fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime, fxDecayStartTime,
                                fxDecayDuration);
}

void CL_DrawTextWithTypewriterEffect(const ScreenPlacement *placement, const char *text, int maxChars,
                                     const Font *font, float x, float y, int horzAlign, int vertAlign, float xScale,
                                     float yScale, const float *colour, int style, const float *glowColour,
                                     const Material *fxMaterial, const Material *fxMaterialGlow, int fxBirthTime,
                                     int fxLetterTime, int fxDecayStartTime, int fxDecayDuration)
{
    ScrPlace_ApplyRect(placement, &x, &y, &xScale, &yScale, horzAlign, vertAlign);
    CL_DrawTextPhysicalWithTypewriterEffect(text, maxChars, font, x, y, xScale, yScale, colour, style, glowColour,
                                            fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime, fxDecayStartTime,
                                            fxDecayDuration);
}

// Differs from the typewriter form only in the command it issues, so a new shared argument has to
// be added to both.
void CL_DrawTextPhysicalWithPopInEffect(const char *text, int maxChars, const Font *font, float x, float y,
                                        float xScale, float yScale, const float *colour, int style,
                                        const float *glowColour, const Material *fxMaterial,
                                        const Material *fxMaterialGlow, int fxBirthTime, int fxLetterTime,
                                        int fxDecayStartTime, int fxDecayDuration)
{
    R_AddCmdDrawTextWithEffectC(text, maxChars, font, x, y, xScale, yScale, 0.0f, colour, style, glowColour,
                                fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime, fxDecayStartTime,
                                fxDecayDuration);
}

// Like the other placed forms, it changes its own copies of position and scale, so the caller's
// values stay virtual and can be used again for the next text.
void CL_DrawTextWithPopInEffect(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font,
                                float x, float y, int horzAlign, int vertAlign, float xScale, float yScale,
                                const float *colour, int style, const float *glowColour, const Material *fxMaterial,
                                const Material *fxMaterialGlow, int fxBirthTime, int fxLetterTime,
                                int fxDecayStartTime, int fxDecayDuration)
{
    ScrPlace_ApplyRect(placement, &x, &y, &xScale, &yScale, horzAlign, vertAlign);
    CL_DrawTextPhysicalWithPopInEffect(text, maxChars, font, x, y, xScale, yScale, colour, style, glowColour,
                                       fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime, fxDecayStartTime,
                                       fxDecayDuration);
}

// The ordinary decay times and the redact times both go to the renderer; nothing here checks that
// one follows the other.
void CL_DrawTextPhysicalWithRedactEffect(const char *text, int maxChars, const Font *font, float x, float y,
                                         float xScale, float yScale, const float *colour, int style,
                                         const float *glowColour, const Material *fxMaterial,
                                         const Material *fxMaterialGlow, int fxBirthTime, int fxLetterTime,
                                         int fxDecayStartTime, int fxDecayDuration, int fxRedactDecayStartTime,
                                         int fxRedactDecayDuration)
{
    R_AddCmdDrawTextWithRedact(text, maxChars, font, x, y, xScale, yScale, 0.0f, colour, style, glowColour,
                               fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime, fxDecayStartTime,
                               fxDecayDuration, fxRedactDecayStartTime, fxRedactDecayDuration);
}

// Returns null when the font cannot be had yet, so callers must check the result before drawing
// with it.
Font *CL_RegisterFont(const char *fontName, int imageTrack)
{
    // With fast files the font has to exist as an asset, and the renderer's registered flag is not
    // looked at; without them only that flag counts, and the name is left for R_RegisterFont to
    // resolve.
    if (IsFastFileLoad() ? !DB_XAssetExists(ASSET_TYPE_FONT, fontName) : !rg.registered)
        return nullptr;
    return R_RegisterFont(fontName, imageTrack);
}

// The same drawing as CL_DrawStretchPicPhysicalRotatedXY with the angle before the texture
// coordinates instead of after them. All are floats, so mixing up the two orders would compile.
void CL_DrawRotatedPicPhysical(float x, float y, float w, float h, float angle, float s0, float t0, float s1,
                               float t1, const float *colour, const Material *material)
{
    CL_DrawStretchPicPhysicalRotatedXY(x, y, w, h, s0, t0, s1, t1, angle, colour, material);
}
