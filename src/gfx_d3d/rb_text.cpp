/*
 * Turns UTF-8 strings with '^' codes into glyph, icon, cursor and redaction-bar quads. The two
 * command handlers at the end check the payload, pick a drawer and step past the command.
 * RB_LayoutAndDrawText does the full job: it asks RB_TextFx which letters show at the current
 * scene time, then lays the string out once for the letters and, if wanted, again for their glow.
 * RB_DrawTypedText is a separate one-pass path with wrapping. Blink state is shared by every text,
 * and the random effects depend on seeds being consumed in a fixed order.
 */
#include "gfx_d3d/rb_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "client/client.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_fonticon.h"
#include "gfx_d3d/rb_tess.h"
#include "qcommon/com_print.h"
#include "stringed/stringed_hooks.h"
#include "universal/com_filters.h"
#include "universal/com_random.h"
#include "win32/win_critsect.h"

namespace {

// The colours (little-endian R, G, B bytes, alpha 255) of the text codes "^8" and "^9".
uint32_t R_TextCodeColor(int code)
{
    // As R, G, B the results are 255, 192, 0 for 8 and 0, 128, 255 for anything else, so the
    // caller has to pass 8 or 9 as a number, not as a character.
    return code == 8 ? 0xFF00C0FFu : 0xFFFF8000u;
}

// One of the renderer's three redaction materials (0 to 2): the core registers none of its own,
// so every bar is plain white.
const Material *R_GetRedactionMaterial(int)
{
    return RB_GetMaterial("white");
}

constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr int kBlinkMs = 175;
constexpr int kIconNameMax = 63;
constexpr int kHudIconTrack = 7;
// The flags that make a text depend on its birth and decay times. Jitter, glow and shadow are not
// among them, so a text with just those is never hidden by its decay times.
constexpr int kEffectFlags = TEXT_RENDERFLAG_FX_DECODE | TEXT_RENDERFLAG_FX_TYPEWRITER | TEXT_RENDERFLAG_FX_FADE |
                             TEXT_RENDERFLAG_FX_TYPEWRITER_CURSOR | TEXT_RENDERFLAG_FX_TYPEWRITER_POP |
                             TEXT_RENDERFLAG_FX_REDACT | TEXT_RENDERFLAG_FX_SCRAMBLE;

// Indexed by the digit of a colour code, 0 to 7, as R, G, B. The drawers handle "^7" themselves as
// a return to the text's own colour, so the white entry serves redaction colours and characters
// that are no digit.
const uint8_t kCodeColors[8][3] = {{0, 0, 0},     {255, 51, 51},  {0, 255, 0},   {255, 255, 128},
                                   {0, 0, 255},   {0, 255, 255},  {255, 92, 255}, {255, 255, 255}};

// One flashing phase for all texts, so that "^F" regions of different strings flash together.
bool s_blinkStarted;
bool s_blinkOn = true;
int s_blinkToggled;

uint32_t Alpha(uint32_t color)
{
    return color >> 24;
}

// The clamp keeps an alpha above 255 from losing its high bits in the shift.
uint32_t WithAlpha(uint32_t color, uint32_t alpha)
{
    return (color & 0x00FFFFFFu) | (std::min(alpha, 255u) << 24);
}

// Rounds to the nearest step: alpha 200 with a factor of 192/255 gives 150.6, stored as 151. A
// factor outside 0 to 1 is clamped first.
uint32_t ScaleAlpha(uint32_t color, float factor)
{
    const float a = static_cast<float>(Alpha(color)) * std::clamp(factor, 0.0f, 1.0f);
    return WithAlpha(color, static_cast<uint32_t>(a + 0.5f));
}

// Letters whose glyphs are drawn with a white tint, so that they keep the colours of the font
// image; callers take just the alpha from the text colour.
bool IsIconGlyphLetter(uint32_t letter)
{
    return (letter >= 1 && letter <= 6) || (letter >= 14 && letter <= 25) || (letter >= 28 && letter <= 31) ||
           letter == 188 || letter == 189;
}

// Flips the phase at most once per call, however long ago the last flip was. Several texts drawn
// in the same millisecond see the same phase, because the flip resets the timer.
void AdvanceBlink()
{
    const int now = Sys_Milliseconds();
    if (!s_blinkStarted) {
        s_blinkStarted = true;
        s_blinkToggled = now;
    }
    if (now - s_blinkToggled > kBlinkMs) {
        s_blinkOn = !s_blinkOn;
        s_blinkToggled = now;
    }
}

// Returns the seed after two steps of the generator, as the starting state for an effect.
int Seeded(int seed)
{
    RandWithSeed(&seed);
    RandWithSeed(&seed);
    return seed;
}

// A glyph quad whose corner, given relative to the unrotated pen, turns with the text about its origin.
struct TextFrame {
    float originX, originY, w, sinAngle, cosAngle;

    // Turns the corner about the origin and passes the angle on, so the quad itself turns as well.
    // With sine 1 and cosine 0, a corner 10 to the right of the origin lands 10 further along y.
    void Quad(const Material *material, float cornerX, float cornerY, float width, float height, float s0, float t0,
              float s1, float t1, uint32_t color) const
    {
        const float ox = cornerX - originX;
        const float oy = cornerY - originY;
        RB_DrawRotatedPic(material, originX + ox * cosAngle - oy * sinAngle, originY + oy * cosAngle + ox * sinAngle,
                          w, width, height, s0, t0, s1, t1, sinAngle, cosAngle, color, TESS_STATS_2D);
    }
};

// yOffsetScale changes just the distance from the pen line to the glyph's top, not the glyph's
// height. A popping letter passes 0.75 with a doubled yScale, so its offset grows 1.5 times while
// its size doubles.
void DrawGlyph(const TextFrame &frame, const Material *material, const Glyph *glyph, float penX, float penY,
               float xScale, float yScale, float yOffsetScale, uint32_t color)
{
    frame.Quad(material, penX + glyph->x0 * xScale, penY + glyph->y0 * yScale * yOffsetScale,
               glyph->pixelWidth * xScale, glyph->pixelHeight * yScale, glyph->s0, glyph->t0, glyph->s1, glyph->t1,
               color);
}

// Draws one of 16 equal columns of the strip material in the place of the glyph: column 5 spans
// 0.3125 to 0.375. It takes one number from the seed, which shifts the picks of the letters after
// it.
void DrawDecodeGlyph(const TextFrame &frame, const Material *material, const Glyph *glyph, float penX, float penY,
                     float xScale, float yScale, int *seed, uint32_t color)
{
    const float s0 = static_cast<float>(RandWithSeed(seed) % 16) / 16.0f;
    frame.Quad(material, penX + glyph->x0 * xScale, penY + glyph->y0 * yScale, glyph->pixelWidth * xScale,
               glyph->pixelHeight * yScale, s0, 0.0f, s0 + 1.0f / 16.0f, 1.0f, color);
}

void DrawTextCursor(const TextFrame &frame, const Font *font, uint32_t letter, float penX, float penY, float xScale,
                    float yScale, uint32_t color)
{
    // Shown and hidden for 256 ms each by the client's real time, independent of the "^F" phase
    // and of scene time.
    if ((CL_GetRealTime() / 256) & 1)
        return;
    const Glyph *glyph = R_GetCharacterGlyph(font, letter);
    if (!glyph)
        return;
    const uint32_t drawn = IsIconGlyphLetter(letter) ? WithAlpha(0xFFFFFFu, Alpha(color)) : color;
    DrawGlyph(frame, font->material, glyph, penX, penY, xScale, yScale, 1.0f, drawn);
}

// Reports a non-positive icon width and keeps it.
void CheckIconWidth(float width, const char *text)
{
    // Written as a negated comparison so that a NaN width is reported too.
    if (!(width > 0.0f))
        Com_PrintError(CON_CHANNEL_GFX, "Invalid hud icon.  Text: \"%s\"\n", text);
}

// "^H w h n name" or "^I ...": the bytes it takes (0 when they run past the text: drawn as letters).
int ParseHudIcon(const char *p, int *wCode, int *hCode, char *name)
{
    // Tested from left to right, so a text that ends early is noticed before a byte past its NUL
    // is read. It also means that both size codes and the name length are non-zero on success.
    if (!p[2] || !p[3] || !p[4])
        return 0;
    const int n = static_cast<uint8_t>(p[4]);
    // The length byte comes from the text itself, so the name is measured against the NUL before
    // it is copied.
    if (static_cast<int>(strnlen(p + 5, static_cast<size_t>(n))) < n)
        return 0;
    *wCode = static_cast<int8_t>(p[2]);
    *hCode = static_cast<int8_t>(p[3]);
    // A longer name is cut to 63 characters, but the return value still skips all of it; otherwise
    // its tail would be drawn as letters. A 10-character name takes 15 bytes.
    const int copied = std::min(n, kIconNameMax);
    std::memcpy(name, p + 5, static_cast<size_t>(copied));
    name[copied] = 0;
    return 5 + n;
}

float DrawHudIcon(const TextFrame &frame, const char *p, int wCode, int hCode, const char *name, float penX,
                  float penY, const Font *font, float xScale, float yScale, uint32_t color, bool draw)
{
    // "^I" is the mirrored form of "^H": the two horizontal texture coordinates are swapped.
    const bool flip = p[1] == 'I';
    const float s0 = flip ? 1.0f : 0.0f;
    const float s1 = flip ? 0.0f : 1.0f;
    const float lineHeight = static_cast<float>(font->pixelHeight) * yScale;
    if (wCode && hCode && name[0]) {
        // A size code counts 32nds of the font height above 16, rounded in integers. With a font
        // height of 16, code 48 gives (32 * 16 + 16) / 32 = 16, one font height, and code 80 gives
        // 32. Codes under 16 give zero or less.
        const float w = static_cast<float>(((wCode - 16) * font->pixelHeight + 16) / 32) * xScale;
        const float h = static_cast<float>(((hCode - 16) * font->pixelHeight + 16) / 32) * yScale;
        // The width is returned even when nothing is drawn, so a measuring pass and a drawing pass
        // move the pen alike. The quad is centred on the middle of the line: with a line of 20 and
        // an icon of 10 it spans 15 to 5 above the pen.
        if (draw && w > 0.0f && h > 0.0f) {
            if (const Material *material = Material_Register(name, kHudIconTrack, false, -1))
                frame.Quad(material, penX, penY - (lineHeight + h) * 0.5f, w, h, s0, 0.0f, s1, 1.0f, color);
        }
        return w;
    }
    if (draw) {
        frame.Quad(Material_Register("$default", 0, true, -1), penX, penY - (lineHeight + 32.0f) * 0.5f, 32.0f, 32.0f,
                   s0, 0.0f, s1, 1.0f, color);
    }
    return 32.0f;
}

// "^B name ^": the bytes it takes (0 without the closing '^': drawn as letters).
int ParseButtonIcon(const char *p, char *name)
{
    const char *start = p + 2;
    int n = 0;
    // Stops at the 63-character limit, the NUL or the closing '^'. A name of 64 characters or more
    // therefore fails the next test and is not taken as an icon.
    while (n < kIconNameMax && start[n] && start[n] != '^')
        ++n;
    if (start[n] != '^')
        return 0;
    std::memcpy(name, start, static_cast<size_t>(n));
    name[n] = 0;
    // The two bytes of the code, the name and the closing '^': "^Bjump^" takes 7.
    return 2 + n + 1;
}

float DrawButtonIcon(const TextFrame &frame, const char *name, const Font *font, float penX, float penY,
                     float xScale, float yScale, uint32_t color, bool draw)
{
    Material *material = nullptr;
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    const float lineHeight = static_cast<float>(font->pixelHeight) * yScale;
    // A scale that overflows the height asks for no icon size.
    const bool sized = std::isfinite(lineHeight) && std::fabs(lineHeight) < 1.0e6f;
    // Converting a float that does not fit an int is undefined, hence the range test before the
    // cast.
    const int iconSize = sized ? static_cast<int>(lineHeight) : 0;
    R_GetFontIcon(name, iconSize, &material, &widthScale, &heightScale);
    // An unknown icon takes no width; its bytes are still skipped by the caller, and the width
    // check reports it.
    if (!material)
        return 0.0f;
    const float w = static_cast<float>(font->pixelHeight) * widthScale * xScale;
    const float h = lineHeight * heightScale;
    if (draw && w > 0.0f && h > 0.0f)
        frame.Quad(material, penX, penY - (lineHeight + h) * 0.5f, w, h, 0.0f, 0.0f, 1.0f, 1.0f, color);
    return w;
}

// Lets the layout loops tell a malformed icon, whose '^' is drawn as a letter, from an unknown
// code, whose '^' is dropped.
bool IsIconCode(char code)
{
    return code == 'B' || code == 'H' || code == 'I';
}

// A button or HUD icon at "^B", "^H" or "^I": the bytes it takes, 0 when it is no icon (or runs
// past the text: then it is drawn as letters). The width it takes goes to *width. Icons are drawn
// with w 1 whatever the letters' w; a HUD icon in the off phase of a flashing region is measured
// but not drawn, a button icon is drawn there too.
int DrawTextIcon(const TextFrame &frame, const char *p, const char *text, const Font *font, float penX, float penY,
                 float xScale, float yScale, uint32_t color, bool draw, bool flashedOut, bool checkWidth, float *width)
{
    TextFrame iconFrame = frame;
    iconFrame.w = 1.0f;
    char name[kIconNameMax + 1];
    // Stays 0 when parsing fails, and *width is then left untouched, so callers set it to 0
    // beforehand.
    int used = 0;
    if (p[1] == 'B' && (used = ParseButtonIcon(p, name)) > 0) {
        *width = DrawButtonIcon(iconFrame, name, font, penX, penY, xScale, yScale, color, draw);
    } else if (p[1] == 'H' || p[1] == 'I') {
        int wCode = 0, hCode = 0;
        if ((used = ParseHudIcon(p, &wCode, &hCode, name)) > 0)
            *width = DrawHudIcon(iconFrame, p, wCode, hCode, name, penX, penY, font, xScale, yScale, color,
                                 draw && !flashedOut);
    }
    // The layout asks for this check in its first pass alone, so a glowing text does not report
    // the same icon twice.
    if (used > 0 && checkWidth)
        CheckIconWidth(*width, text);
    return used;
}

// The jitter moments of the 176-entry table, by (scene time >> 5) mod 176.
int JitterKind(int k)
{
    // Ten of the 176 steps shake the text slightly and step 28 throws it far off; in all others it
    // stands still.
    static const int kSmall[] = {2, 40, 51, 76, 81, 106, 117, 141, 159, 166};
    if (k == 28)
        return 2;
    return std::find(std::begin(kSmall), std::end(kSmall), k) != std::end(kSmall) ? 1 : 0;
}

void ApplyJitter(int sceneTime, float *x, float *y)
{
    // Seeding from the 32 ms step keeps the offset steady within a step, whatever the frame rate.
    // The pattern of moments repeats after 176 * 32 = 5632 ms.
    int seed = sceneTime >> 5;
    // The second modulo keeps the step in 0 to 175 for a negative scene time.
    const int kind = JitterKind(((sceneTime >> 5) % 176 + 176) % 176);
    if (kind == 1) {
        *x += static_cast<float>(RandWithSeed(&seed) % 7 - 3);
        *y += static_cast<float>(RandWithSeed(&seed) % 11 - 5);
    } else if (kind == 2) {
        *x += static_cast<float>(RandWithSeed(&seed) % 10 + 45);
        // Drawn in a statement of its own so that the distance and then the sign come from the
        // seed in a fixed order.
        const float dy = static_cast<float>(RandWithSeed(&seed) % 10 + 45);
        *y += (RandWithSeed(&seed) & 1) ? -dy : dy;
    }
}

// Where the text's NUL lies inside the command's payload after the fixed fields; null without one.
const char *CommandText(const GfxRenderCommandExecState *execState, uint32_t fixedBytes)
{
    // Kept signed, so that a payload shorter than the fixed fields gives a negative size and is
    // refused instead of wrapping to a huge length.
    const int size = RB_CmdPayloadSize(execState) - static_cast<int>(fixedBytes);
    if (size <= 0)
        return nullptr;
    const char *text = static_cast<const char *>(RB_CmdPayload(execState, fixedBytes)) + fixedBytes;
    return std::memchr(text, 0, static_cast<size_t>(size)) ? text : nullptr;
}

bool Finite(std::initializer_list<float> values)
{
    // One NaN or infinity is enough to reject the whole set; the command handlers then skip the
    // text.
    for (float v : values) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}


// A redaction region: the box of the letters drawn inside it.
struct RedactRegion {
    // In unrotated text coordinates. A region starts inverted, at 1e30 and -1e30, so the first
    // letter sets all four sides and a region without letters is recognised by x1 not exceeding
    // x0.
    float x0, y0, x1, y1;
    bool open;
};

// What one layout pass learns about redaction. "^L" regions go to growing, whose bars sweep in
// over time, and "^U" regions to full, whose bars are complete at once; "^C" sets the colour
// fields. The horizontal extent covers every letter, the vertical one just letters inside a
// region.
struct TextRedaction {
    RedactRegion growing[TEXT_REDACT_REGION_LIMIT];
    RedactRegion full[TEXT_REDACT_REGION_LIMIT];
    int growingCount;
    int fullCount;
    bool colorOpen;
    int colorCode;
    uint32_t lastAlpha;
    float textX0, textX1, top, baseline;

    // Toggles the region of the code; false when a fifth would be opened (the code is then text).
    bool Toggle(char code)
    {
        RedactRegion *regions = code == 'L' ? growing : full;
        int &count = code == 'L' ? growingCount : fullCount;
        // A new region is opened only when the last one is closed, so no more than the last entry
        // of each kind can be open.
        if (count && regions[count - 1].open) {
            regions[count - 1].open = false;
            return true;
        }
        if (count >= TEXT_REDACT_REGION_LIMIT)
            return false;
        regions[count++] = {1e30f, 1e30f, -1e30f, -1e30f, true};
        return true;
    }
    void Grow(float x0, float y0, float x1, float y1, uint32_t alpha)
    {
        // Widened before the region test: letters outside any region count too, because the
        // growing bars sweep over the width of the whole text.
        textX0 = std::min(textX0, x0);
        textX1 = std::max(textX1, x1);
        bool inside = false;
        for (RedactRegion *regions : {growing, full}) {
            const int count = regions == growing ? growingCount : fullCount;
            for (int i = 0; i < count; ++i) {
                RedactRegion &r = regions[i];
                if (!r.open)
                    continue;
                // No break here, since a letter may lie in a growing and a full region at once and
                // must extend both.
                inside = true;
                r.x0 = std::min(r.x0, x0);
                r.y0 = std::min(r.y0, y0);
                r.x1 = std::max(r.x1, x1);
                r.y1 = std::max(r.y1, y1);
            }
        }
        if (inside) {
            top = std::min(top, y0);
            baseline = std::max(baseline, y1);
            lastAlpha = alpha;
        }
    }
};

void DrawRedactionBars(TextRedaction &redaction, int birthTime, int start, int duration, int *seed)
{
    // Bars stay opaque until the letters are nearly gone: a letter alpha of 16 or more gives 255,
    // and 10 gives 160.
    const uint32_t alpha = std::min(16u * redaction.lastAlpha, 255u);
    const uint32_t barColor = WithAlpha(kBlack, alpha > 240u ? 255u : alpha);
    const float textBox[4] = {redaction.textX0, redaction.top, redaction.textX1, redaction.baseline};
    for (int i = 0; i < redaction.growingCount; ++i) {
        const RedactRegion &r = redaction.growing[i];
        // A region that met no letter is skipped before a random number is taken for it.
        if (!(r.x1 > r.x0))
            continue;
        const float region[4] = {r.x0, r.y0, r.x1, r.y1};
        const Material *material = nullptr;
        float box[4];
        const float fraction = RB_TextRedactBar(seed, birthTime, start, duration, region, textBox, &material, box);
        // The fraction is also the right texture coordinate, so a growing bar uncovers its image
        // instead of stretching it. All bars share one top and bottom, taken from the redaction
        // and not from the returned box.
        if (fraction != 0.0f)
            RB_DrawStretchPic(material, box[0], redaction.top, box[2] - box[0], redaction.baseline - redaction.top,
                              0.0f, 0.0f, fraction, 1.0f, barColor, TESS_STATS_2D);
    }
    for (int i = 0; i < redaction.fullCount; ++i) {
        const RedactRegion &r = redaction.full[i];
        if (r.x1 > r.x0)
            RB_DrawStretchPic(R_GetRedactionMaterial(0), r.x0, redaction.top, r.x1 - r.x0,
                              redaction.baseline - redaction.top, 0.0f, 0.0f, 1.0f, 1.0f, barColor, TESS_STATS_2D);
    }
}

} // namespace

// Keeps the alpha of the given colour and replaces the rest: code '1' on a colour of alpha 0x80
// gives 0x803333FF. A character that is no digit gives white.
uint32_t RB_TextColorFromCode(int code, uint32_t color)
{
    const int index = code >= '0' && code <= '7' ? code - '0' : 7;
    if (code == '8' || code == '9')
        return WithAlpha(R_TextCodeColor(code - '0'), Alpha(color));
    const uint8_t *rgb = kCodeColors[index];
    return rgb[0] | (rgb[1] << 8) | (rgb[2] << 16) | (Alpha(color) << 24);
}

// The alpha comes from the letter in both cases, so the glow fades with it. Without a glow colour
// of its own, each channel is cut to 6 percent: 255 becomes 15.
uint32_t RB_TextGlowColor(uint32_t color, uint32_t glowColor, int renderFlags)
{
    if (renderFlags & TEXT_RENDERFLAG_GLOW_COLOR)
        return WithAlpha(glowColor, Alpha(color));
    uint32_t out = color & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= static_cast<uint32_t>(static_cast<float>((color >> shift) & 0xFF) * 0.06f) << shift;
    return out;
}

int RB_TextFxFadeAlpha(int duration, int elapsed, int baseAlpha)
{
    // A duration below one thirtieth of a second (33 ms or less) counts as already over. This also
    // keeps a zero or negative duration out of the division.
    if (static_cast<float>(duration) * 0.001f * 30.0f < 1.0f)
        return 0;
    // With a duration of 1000, 250 elapsed and a base of 255 the result is 191. Times past the
    // duration go negative and are clamped to 0.
    const float a = (1.0f - static_cast<float>(elapsed) / static_cast<float>(duration)) * baseAlpha / 255.0f * 255.0f;
    return std::clamp(static_cast<int>(std::lround(a)), 0, 255);
}

bool RB_TextFxVanish(int *seed, int duration, int elapsed)
{
    const int frames = static_cast<int>(static_cast<float>(duration) * 0.001f * 30.0f);
    // A decay shorter than one frame leaves nothing to spread the letters over: all go at once.
    if (frames <= 0)
        return true;
    // Picks one of the 1/30 s steps of the decay for this letter: for 1000 ms there are 30 steps
    // of 33 ms, and step 10 hides it from 330 ms on. The letter keeps its moment from frame to
    // frame only if the seed starts the same each frame.
    const int vanishAt = (RandWithSeed(seed) % frames) * (duration / frames);
    return elapsed >= vanishAt;
}

// Blends each colour channel towards the target and leaves alpha alone. Before start the colour is
// unchanged; from start + duration on, or at once for a duration of zero or less, it is the
// target.
uint32_t RB_TextRedactColor(uint32_t target, int birthTime, int start, int duration, uint32_t color)
{
    const int64_t t = static_cast<int64_t>(gfxCmdBufSourceState.sceneDef.time) - birthTime;
    if (t < start)
        return color;
    if (duration <= 0 || t >= static_cast<int64_t>(start) + duration)
        return WithAlpha(target, Alpha(color));
    const float f = static_cast<float>(t - start) / static_cast<float>(duration);
    uint32_t out = color & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const float from = static_cast<float>((color >> shift) & 0xFF);
        const float to = static_cast<float>((target >> shift) & 0xFF);
        // Adding 0.5 rounds to nearest: a quarter of the way from 0 to 255 is 63.75, stored as 64.
        out |= static_cast<uint32_t>(from + (to - from) * f + 0.5f) << shift;
    }
    return out;
}

// Gives the part of a region that its bar covers now, and that part as a fraction of the region's
// width. The material is picked first, so one random number is used up even when the bar has not
// started, and the picks of later bars do not change.
float RB_TextRedactBar(int *seed, int birthTime, int start, int duration, const float region[4], const float textBox[4],
                       const Material **material, float box[4])
{
    *material = R_GetRedactionMaterial(RandWithSeed(seed) % 3);
    const int64_t end = static_cast<int64_t>(start) + std::max(duration, 0);
    // Holding the time at the end keeps a finished bar in place.
    const int64_t t = std::min<int64_t>(static_cast<int64_t>(gfxCmdBufSourceState.sceneDef.time) - birthTime, end);
    if (t < start || duration <= 0 || !(region[2] > region[0])) {
        std::memcpy(box, region, sizeof(float) * 4);
        return 0.0f;
    }
    const float f = static_cast<float>(t - start) / static_cast<float>(duration);
    box[0] = std::max(region[0], textBox[0]);
    box[1] = std::max(region[1], textBox[1]);
    // The right edge moves across the whole text, so regions are covered from left to right. For a
    // text from 0 to 200 and a region from 100 to 150, 60 percent of the time puts the edge at
    // 120: the box spans 100 to 120 and the fraction is 0.4.
    box[2] = std::min(textBox[0] + f * (textBox[2] - textBox[0]), region[2]);
    box[3] = std::min(region[3], textBox[3]);
    return (box[2] - box[0]) / (region[2] - region[0]);
}

// Works out the state of a text for this frame from flags and times alone, storing nothing between
// frames. One timed effect applies at most, tested in the order fade, typewriter, redact,
// scramble, decode.
GfxTextFx RB_TextFx(const char *text, int maxChars, int renderFlags, int sceneTime, int fxBirthTime,
                    int fxLetterTime, int fxDecayStartTime, int fxDecayDuration)
{
    GfxTextFx fx = {true, false, 1, maxChars, false, 0, false, false, 0};
    if (!(renderFlags & kEffectFlags))
        return fx;
    // Times from the command are wide enough apart to overflow 32 bits: reckoned in 64.
    const int64_t t = std::max<int64_t>(static_cast<int64_t>(sceneTime) - fxBirthTime, 0);
    const int64_t decayStart = fxDecayStartTime;
    const int64_t end = decayStart + fxDecayDuration;
    // Holds for every timed effect: once the decay is over the text is not drawn at all, even if
    // its letters were not all out yet.
    if (t > end) {
        fx.draw = false;
        return fx;
    }
    const int64_t L = std::min(SEH_Utf8VisibleLength(text), maxChars);
    const int64_t lt = fxLetterTime;
    const auto decayAfterStart = [&] {
        if (t > decayStart) {
            fx.decaying = true;
            // Cut to the largest int because the field is narrower than the 64-bit times.
            fx.decayElapsed = static_cast<int>(std::min<int64_t>(t - decayStart, 0x7fffffff));
        }
    };
    if (renderFlags & TEXT_RENDERFLAG_FX_FADE) {
        // Fades in over the decay's duration, holds, then decays.
        if (t <= fxDecayDuration) {
            fx.decaying = true;
            // The fade-in is the decay run backwards: 100 ms into a duration of 400 counts as 300
            // ms elapsed, a quarter of the full alpha.
            fx.decayElapsed = static_cast<int>(fxDecayDuration - t);
        } else {
            decayAfterStart();
        }
    } else if (renderFlags & (TEXT_RENDERFLAG_FX_TYPEWRITER | TEXT_RENDERFLAG_FX_TYPEWRITER_CURSOR |
                              TEXT_RENDERFLAG_FX_TYPEWRITER_POP)) {
        // A letter time of 0 types every letter at once.
        if (lt <= 0 || t > lt * L) {
            decayAfterStart();
        } else {
            // With 100 ms per letter, 250 ms after birth shows 2 letters; nothing shows in the
            // first 100 ms.
            fx.letterCount = static_cast<int>(std::min<int64_t>(t / lt, maxChars));
            fx.typing = true;
            // The cursor and plain typewriter flags win over the pop flag when they are combined.
            fx.pop = (renderFlags & (TEXT_RENDERFLAG_FX_TYPEWRITER | TEXT_RENDERFLAG_FX_TYPEWRITER_CURSOR)) == 0;
        }
    } else if (renderFlags & TEXT_RENDERFLAG_FX_REDACT) {
        decayAfterStart();
    } else if (renderFlags & TEXT_RENDERFLAG_FX_SCRAMBLE) {
        // Both conditions must hold before the decay: all letters settled and the decay's start
        // passed. Between the two moments the other branch goes on with a scramble count of 0.
        if (lt <= 0 || (lt * L < t && t > decayStart)) {
            decayAfterStart();
        } else {
            fx.letterCount = static_cast<int>(L);
            // Letters settle from the front: with 10 letters at 50 ms each, 200 ms leaves the last
            // 6 scrambled.
            fx.scrambleCount = static_cast<int>(std::max<int64_t>(L - t / lt, 0));
            // Changes every 50 ms of scene time, so the scrambled digits hold still for that long.
            fx.seed = Seeded(sceneTime / 50);
        }
    } else if (renderFlags & TEXT_RENDERFLAG_FX_DECODE) {
        if (lt > 0 && t < lt * L) {
            // One more than the letters finished, the extra one being the letter still in
            // decoding: 250 ms at 100 ms each shows 3, the third random.
            fx.letterCount = static_cast<int>(t / lt + 1);
            fx.decoding = true;
            const int64_t quarter = lt / 4;
            // The seed changes four times per letter, so the random letter does too. Letter times
            // under 4 ms give a quarter of 0, which must not be divided by.
            fx.seed = Seeded(static_cast<int>(L + (quarter ? (t % lt) / quarter : 0) + t / lt + fxBirthTime));
        } else if (t > decayStart) {
            decayAfterStart();
            fx.seed = Seeded(static_cast<int>(fxBirthTime + L));
        }
    }
    return fx;
}

// Each pass walks the string with a pen, a byte pointer and two counters: left ends the text after
// the letters the effect allows, and position is compared with cursorPos. The glow pass repeats
// the whole layout, so anything that moves the pen or uses the seed has to behave alike in both
// passes.
void RB_LayoutAndDrawText(const char *text, float x, float y, float w, const Font *font, float xScale, float yScale,
                          float sinAngle, float cosAngle, uint32_t color, int maxChars, int renderFlags, int cursorPos,
                          uint32_t cursorLetter, float textPadding, uint32_t glowColor, int fxBirthTime,
                          int fxLetterTime, int fxDecayStartTime, int fxDecayDuration, int fxRedactDecayStartTime,
                          int fxRedactDecayDuration, const Material *fxMaterial, const Material *fxMaterialGlow)
{
    if (!text || !font || !font->material)
        return;
    // Both materials are required, so a letter drawn from the strip has a strip for its glow too.
    const bool decodeStrip = (renderFlags & TEXT_RENDERFLAG_FX_DECODE) && fxMaterial && fxMaterial->techniqueSet &&
                             fxMaterialGlow && fxMaterialGlow->techniqueSet;
    float fixedAdvance = 0.0f;
    if (renderFlags & TEXT_RENDERFLAG_FIXED_ADVANCE) {
        if (const Glyph *o = R_GetCharacterGlyph(font, 'o'))
            fixedAdvance = o->dx;
    }
    // Done before the early return below, so even a text that has decayed away keeps the shared
    // phase moving.
    AdvanceBlink();
    const int sceneTime = gfxCmdBufSourceState.sceneDef.time;
    const GfxTextFx fx = RB_TextFx(text, maxChars, renderFlags, sceneTime, fxBirthTime, fxLetterTime,
                                   fxDecayStartTime, fxDecayDuration);
    if (!fx.draw)
        return;
    const int passes = (renderFlags & TEXT_RENDERFLAG_GLOW) && font->glowMaterial ? 2 : 1;
    // Has to come before the frame is built, so that the origin of the rotation moves with the
    // letters.
    if (renderFlags & TEXT_RENDERFLAG_FX_JITTER)
        ApplyJitter(sceneTime, &x, &y);
    const TextFrame frame = {x, y, w, sinAngle, cosAngle};
    const int visible = std::min(SEH_Utf8VisibleLength(text), maxChars);
    const bool showCursor = (renderFlags & TEXT_RENDERFLAG_SHOW_CURSOR) != 0;
    const float spacing = (renderFlags & TEXT_RENDERFLAG_LETTER_SPACING) ? textPadding * xScale : 0.0f;
    const float shadowOffset = (renderFlags & TEXT_RENDERFLAG_SHADOW_WIDE) ? 2.0f : 1.0f;
    const float lineHeight = static_cast<float>(font->pixelHeight) * yScale;
    const bool redact = (renderFlags & TEXT_RENDERFLAG_FX_REDACT) != 0;
    TextRedaction redaction = {};
    int barSeed = fx.seed;

    for (int pass = 0; pass < passes; ++pass) {
        // Measured afresh in each pass; the bars use the boxes left by the last one.
        redaction = {};
        redaction.textX0 = redaction.top = 1e30f;
        redaction.textX1 = redaction.baseline = -1e30f;
        const Material *material = pass == 0 ? font->material : font->glowMaterial;
        float penX = x;
        float penY = y;
        uint32_t letterColor = color;
        bool highlighted = false;
        bool flashing = false;
        int left = fx.letterCount;
        // Codes and line breaks advance position but not left, so they cost none of the allowed
        // letters.
        int position = 0;
        uint32_t previous = 0;
        // Restarted from the same value in each pass, so that the glow picks the same random
        // letters as the pass before it.
        int seed = fx.seed;
        const char *p = text;
        while (*p && left > 0) {
            const bool hidden = flashing && !s_blinkOn;
            // A '^' at the end of the text or before another '^' is no code and is drawn as a
            // letter.
            if (p[0] == '^' && p[1] && p[1] != '^') {
                const char code = p[1];
                if (code >= '0' && code <= '9') {
                    highlighted = false;
                    if (code == '7') {
                        letterColor = color;
                    } else if (code == '2' && (renderFlags & TEXT_RENDERFLAG_CODE2_HIGHLIGHT)) {
                        // Remembers that the letters are highlighted, because with this flag the
                        // glow pass draws just those.
                        letterColor = WithAlpha(0xE6FFE6u, static_cast<uint32_t>(220.0f / 255.0f * Alpha(color)));
                        highlighted = true;
                    } else {
                        letterColor = RB_TextColorFromCode(code, color);
                    }
                    p += 2;
                    position += 2;
                    continue;
                }
                if (code == 'F') {
                    flashing = !flashing;
                    p += 2;
                    position += 2;
                    continue;
                }
                if (redact && code == 'C') {
                    if (redaction.colorOpen) {
                        redaction.colorOpen = false;
                        p += 2;
                        position += 1;
                        continue;
                    }
                    // "^C" needs a colour character after it. At the end of the text it is no
                    // code: its '^' is dropped and the 'C' drawn.
                    if (p[2]) {
                        redaction.colorOpen = true;
                        redaction.colorCode = p[2];
                        p += 3;
                        position += 3;
                        continue;
                    }
                }
                if (redact && (code == 'L' || code == 'U')) {
                    // When all regions are used up the code falls through to the unknown-code case
                    // below, and its letter appears in the text.
                    if (redaction.Toggle(code)) {
                        p += 2;
                        position += 2;
                        continue;
                    }
                }
                float width = 0.0f;
                // The glow pass calls this without drawing, purely to get the width: icons have no
                // glow, but the letters after them must line up.
                const int used = DrawTextIcon(frame, p, text, font, penX, penY, xScale, yScale, letterColor,
                                              pass == 0, hidden, pass == 0, &width);
                if (!used && !IsIconCode(code)) {
                    // Any other code character: the '^' is dropped.
                    ++p;
                    ++position;
                    continue;
                }
                if (used > 0) {
                    penX += width + spacing;
                    p += used;
                    position += used;
                    // An icon counts as one letter against the limit and in the effects.
                    --left;
                    continue;
                }
            }
            const uint32_t letter = SEH_ReadCharFromString(&p);
            if (letter == '\n') {
                penX = x;
                penY += lineHeight;
                ++position;
                continue;
            }
            if (letter == '\r') {
                penX = x;
                ++position;
                continue;
            }
            // Counts the letters and icons already passed, so the newest one on show is at
            // letterCount - 1.
            const int index = fx.letterCount - left;
            uint32_t drawnLetter = letter;
            float alpha = 1.0f;
            bool strip = false;
            // The tail of the visible letters is replaced by random digits. Spaces stay, so the
            // word shapes remain readable.
            if (fx.scrambleCount && index >= visible - fx.scrambleCount && letter != ' ') {
                drawnLetter = R_RandomFontDigit(&seed);
                alpha = 192.0f / 255.0f;
            } else if (fx.decoding && index == fx.letterCount - 1) {
                drawnLetter = R_RandomFontLetter(&seed);
                alpha = 192.0f / 255.0f;
                strip = decodeStrip && (RandWithSeed(&seed) & 1);
            } else if (fx.typing && (renderFlags & TEXT_RENDERFLAG_FX_TYPEWRITER_CURSOR) &&
                       index == fx.letterCount - 1) {
                drawnLetter = '_';
            }
            bool vanished = false;
            // Texts with the typewriter cursor flag lose their letters one by one at random
            // moments; all others fade as a whole.
            if (fx.decaying) {
                if (renderFlags & TEXT_RENDERFLAG_FX_TYPEWRITER_CURSOR)
                    vanished = RB_TextFxVanish(&seed, fxDecayDuration, fx.decayElapsed);
                else
                    alpha *= RB_TextFxFadeAlpha(fxDecayDuration, fx.decayElapsed, 255) / 255.0f;
            }
            // Pen movement uses the text's own glyph and drawing uses the substitute, so the line
            // does not shift while letters change.
            const Glyph *own = R_GetCharacterGlyph(font, letter);
            const Glyph *glyph = drawnLetter == letter ? own : R_GetCharacterGlyph(font, drawnLetter);
            // A letter without a glyph takes no width but still uses up its turn.
            if (!own || !glyph) {
                ++position;
                --left;
                continue;
            }
            penX += static_cast<float>(R_GetKerning(font, previous, letter)) * xScale;
            const bool popping = fx.pop && index == fx.letterCount - 1;
            const float sx = popping ? 2.0f * xScale : xScale;
            const float sy = popping ? 2.0f * yScale : yScale;
            // Centres a substitute in the width of the real letter: 6 wide in place of 10 moves it
            // 2 to the right, before scaling.
            const float centre = glyph == own ? 0.0f : (own->pixelWidth - glyph->pixelWidth) * xScale * 0.5f;
            uint32_t drawnColor = IsIconGlyphLetter(drawnLetter) ? WithAlpha(0xFFFFFFu, Alpha(letterColor)) : letterColor;
            if (redaction.colorOpen) {
                // The colour change starts when the growing bars have finished, one redaction
                // duration after their start, and takes just as long.
                drawnColor = RB_TextRedactColor(RB_TextColorFromCode(redaction.colorCode, drawnColor), fxBirthTime,
                                                fxRedactDecayStartTime + fxRedactDecayDuration,
                                                fxRedactDecayDuration, drawnColor);
            }
            // Applied after the colour is settled, so the effects also dim icon letters and
            // redacted colours.
            drawnColor = ScaleAlpha(drawnColor, alpha);
            // Vanished and flashed-out letters still extend the boxes, so the bars do not jump as
            // letters go.
            if (redact) {
                const float left0 = penX + centre + glyph->x0 * sx;
                redaction.Grow(left0, penY + glyph->y0 * sy, left0 + glyph->pixelWidth * sx, penY, Alpha(drawnColor));
            }
            if (pass == 0) {
                if (!vanished && !hidden) {
                    // Drawn before the letter so that the letter covers it; it takes the letter's
                    // alpha and fades along with it.
                    if (renderFlags & TEXT_RENDERFLAG_SHADOW) {
                        DrawGlyph(frame, material, glyph, penX + centre + shadowOffset * xScale,
                                  penY + shadowOffset * yScale, sx, sy, popping ? 1.5f / 2.0f : 1.0f,
                                  WithAlpha(kBlack, Alpha(drawnColor)));
                    }
                    if (strip)
                        DrawDecodeGlyph(frame, fxMaterial, glyph, penX + centre, penY, sx, sy, &seed, drawnColor);
                    else
                        DrawGlyph(frame, material, glyph, penX + centre, penY, sx, sy, popping ? 1.5f / 2.0f : 1.0f,
                                  drawnColor);
                }
                if (showCursor && position == cursorPos)
                    DrawTextCursor(frame, font, cursorLetter, penX, penY, xScale, yScale, letterColor);
            } else if (!vanished && !hidden &&
                       (!(renderFlags & TEXT_RENDERFLAG_CODE2_HIGHLIGHT) || highlighted)) {
                const uint32_t glow = RB_TextGlowColor(drawnColor, glowColor, renderFlags);
                if (strip) {
                    DrawDecodeGlyph(frame, fxMaterialGlow, glyph, penX + centre, penY, sx, sy, &seed, glow);
                } else {
                    // The glow quad is 1.75 times as wide and 1.125 times as high as the glyph,
                    // moved back by half the excess to stay centred: a 16-wide glyph gives a
                    // 28-wide quad starting 6 further left. Four copies are drawn, offset along
                    // the diagonals.
                    const float baseX = penX + centre + glyph->x0 * sx - 0.75f * glyph->pixelWidth * 0.5f * sx;
                    const float baseY = penY + glyph->y0 * sy - 0.125f * glyph->pixelHeight * 0.5f * sy;
                    static const float kDiagonals[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
                    for (const auto &d : kDiagonals) {
                        frame.Quad(material, baseX + d[0] * 2.0f * sx, baseY + d[1] * 2.0f * sy,
                                   1.75f * glyph->pixelWidth * sx, 1.125f * glyph->pixelHeight * sy, glyph->s0,
                                   glyph->t0, glyph->s1, glyph->t1, glow);
                    }
                }
            }
            penX += (fixedAdvance > 0.0f ? fixedAdvance : static_cast<float>(own->dx)) * xScale + spacing;
            ++position;
            --left;
            previous = letter;
        }
        // The cursor behind the last letter. It uses the text's own colour, not that of the last
        // code.
        if (pass == 0 && showCursor && position == cursorPos)
            DrawTextCursor(frame, font, cursorLetter, penX, penY, xScale, yScale, color);
        // The bars continue from the seed as the letter pass left it, so their materials do not
        // depend on whether a glow pass ran.
        if (pass == 0)
            barSeed = seed;
    }
    // The bars cover the letters and their glow: they come after every pass.
    if (redact)
        DrawRedactionBars(redaction, fxBirthTime, fxRedactDecayStartTime, fxRedactDecayDuration, &barSeed);
}

// Unrotated and unscaled. With no flags set, the zero times are ignored and nothing is hidden; the
// letter limit is the largest int.
void RB_DrawTextSimple(const char *text, const Font *font, float x, float y, uint32_t color)
{
    RB_LayoutAndDrawText(text, x, y, 1.0f, font, 1.0f, 1.0f, 0.0f, 1.0f, color, 0x7fffffff, 0, 0, 0, 0.0f, 0, 0, 0, 0,
                         0, 0, 0, nullptr, nullptr);
}

// Types letters at a fixed rate and breaks lines between words when asked. Unlike the full layout
// it has one pass and no rotation, glow or decay, and it skips "^F" without flashing.
void RB_DrawTypedText(const char *text, float x, float y, float wrapWidth, const Font *font, float xScale,
                      float yScale, uint32_t color, int renderFlags, int cursorPos, uint32_t cursorLetter,
                      float textPadding, int fxBirthTime, int fxLetterTime)
{
    if (!text || !font || !font->material)
        return;
    // Typing needs a letter time; without one every letter shows.
    const int t = gfxCmdBufSourceState.sceneDef.time - fxBirthTime;
    // At 50 ms per letter, 220 ms after birth gives 4 letters. The next one is drawn as an
    // underscore, and the loop stops after it.
    const int shown = fxLetterTime > 0 ? std::max(t, 0) / fxLetterTime : 0x7fffffff;
    const TextFrame frame = {x, y, 1.0f, 0.0f, 1.0f};
    float fixedAdvance = 0.0f;
    if (renderFlags & TEXT_RENDERFLAG_FIXED_ADVANCE) {
        if (const Glyph *o = R_GetCharacterGlyph(font, 'o'))
            fixedAdvance = o->dx;
    }
    const float spacing = (renderFlags & TEXT_RENDERFLAG_LETTER_SPACING) ? textPadding * xScale : 0.0f;
    const float shadowOffset = (renderFlags & TEXT_RENDERFLAG_SHADOW_WIDE) ? 2.0f : 1.0f;
    const float lineHeight = static_cast<float>(font->pixelHeight) * yScale;
    const bool wrap = (renderFlags & TEXT_RENDERFLAG_WORD_WRAP) != 0;
    float penX = x;
    float penY = y;
    uint32_t letterColor = color;
    int counted = 0;
    int position = 0;
    uint32_t previous = 0;
    const char *p = text;
    while (*p) {
        if (p[0] == '^' && p[1] && p[1] != '^') {
            const char code = p[1];
            if ((code >= '0' && code <= '9') || code == 'F') {
                if (code == '7')
                    letterColor = color;
                else if (code != 'F')
                    letterColor = RB_TextColorFromCode(code, color);
                p += 2;
                position += 2;
                continue;
            }
            // An icon has no underscore form, so it ends the text as soon as the letters due are
            // out.
            if (counted >= shown)
                break;
            float width = 0.0f;
            const int used =
                DrawTextIcon(frame, p, text, font, penX, penY, xScale, yScale, letterColor, true, false, true, &width);
            if (!used && !IsIconCode(code)) {
                ++p;
                ++position;
                continue;
            }
            if (used > 0) {
                penX += width + spacing;
                p += used;
                position += used;
                ++counted;
                continue;
            }
        }
        // Kept because reading the letter moves p, and the look-ahead below starts from the byte
        // after a space.
        const char *at = p;
        const uint32_t letter = SEH_ReadCharFromString(&p);
        if (letter == '\n' || letter == '\r') {
            penX = x;
            if (letter == '\n')
                penY += lineHeight;
            ++position;
            continue;
        }
        const bool space = letter == ' ' || letter == '\t';
        // Spaces at the start of a line are dropped and do not cost typing time.
        if (space && penX == x) {
            ++position;
            continue;
        }
        const int wordLength = space ? static_cast<int>(strcspn(at + 1, " \t\r\n")) : 0;
        const float wordWidth = wordLength ? static_cast<float>(R_TextWidth(0, at + 1, wordLength, font)) * xScale : 0.0f;
        // Breaks at a space when the next word would not fit: at 70 of a width of 100, a word of
        // 40 reaches 110 and moves down. A pen already past the edge breaks even inside a word.
        if (wrap && (penX >= x + wrapWidth || (space && penX + wordWidth > x + wrapWidth))) {
            penX = x;
            penY += lineHeight;
            // The space that caused the break is swallowed, so the new line starts with the word.
            if (space) {
                ++position;
                continue;
            }
        }
        if (counted > shown)
            break;
        const uint32_t drawnLetter = counted == shown ? '_' : letter;
        const Glyph *own = R_GetCharacterGlyph(font, letter);
        const Glyph *glyph = drawnLetter == letter ? own : R_GetCharacterGlyph(font, drawnLetter);
        // Counted before the glyph test, so a letter missing from the font still takes its share
        // of the typing time.
        ++counted;
        if (!own || !glyph) {
            ++position;
            continue;
        }
        penX += static_cast<float>(R_GetKerning(font, previous, letter)) * xScale;
        const uint32_t drawnColor =
            IsIconGlyphLetter(drawnLetter) ? WithAlpha(0xFFFFFFu, Alpha(letterColor)) : letterColor;
        if (renderFlags & TEXT_RENDERFLAG_SHADOW) {
            DrawGlyph(frame, font->material, glyph, penX + shadowOffset * xScale, penY + shadowOffset * yScale,
                      xScale, yScale, 1.0f, WithAlpha(kBlack, Alpha(drawnColor)));
        }
        DrawGlyph(frame, font->material, glyph, penX, penY, xScale, yScale, 1.0f, drawnColor);
        if ((renderFlags & TEXT_RENDERFLAG_SHOW_CURSOR) && position == cursorPos)
            DrawTextCursor(frame, font, cursorLetter, penX, penY, xScale, yScale, letterColor);
        penX += (fixedAdvance > 0.0f ? fixedAdvance : static_cast<float>(own->dx)) * xScale + spacing;
        ++position;
        previous = letter;
    }
}

// Lays glyphs along two axes in the world, whose lengths set the size. The text is plain: '^'
// codes and line breaks have no meaning here, and a letter without a glyph is skipped without
// moving the pen.
void RB_DrawText3D(const char *text, const Font *font, const float origin[3], const float xAxis[3],
                   const float yAxis[3], uint32_t color)
{
    if (!text || !font || !font->material)
        return;
    // Flushes what is batched so far before the switch to 3D, since those quads were meant for the
    // earlier view state.
    RB_FlushTess();
    R_Set3D(&gfxCmdBufSourceState);
    float pen[3] = {origin[0], origin[1], origin[2]};
    const char *p = text;
    while (*p) {
        const uint32_t letter = SEH_ReadCharFromString(&p);
        const Glyph *glyph = R_GetCharacterGlyph(font, letter);
        if (!glyph)
            continue;
        float corner[3], xSide[3], ySide[3];
        for (int i = 0; i < 3; ++i) {
            corner[i] = pen[i] + xAxis[i] * glyph->x0 + yAxis[i] * glyph->y0;
            xSide[i] = xAxis[i] * glyph->pixelWidth;
            ySide[i] = yAxis[i] * glyph->pixelHeight;
        }
        const GfxGlyphTexCoords st = {glyph->s0, glyph->t0, glyph->s1, glyph->t1};
        const uint32_t drawn = IsIconGlyphLetter(letter) ? WithAlpha(0xFFFFFFu, Alpha(color)) : color;
        RB_DrawQuad3D(font->material, corner, xSide, &st, ySide, drawn);
        for (int i = 0; i < 3; ++i)
            pen[i] += xAxis[i] * glyph->dx;
    }
    // Sends the quads out while the 3D state set above still holds.
    RB_FlushTess();
}

void RB_DrawText2DCmd(GfxRenderCommandExecState *execState)
{
    const auto *cmd = static_cast<const GfxCmdDrawText2D *>(RB_CmdPayload(execState, sizeof(GfxCmdDrawText2D)));
    const char *text = cmd ? CommandText(execState, sizeof(GfxCmdDrawText2D)) : nullptr;
    const PixNamedEventScope event(text);
    // The floats come straight from the command, so a text with a non-finite one is dropped before
    // any layout is done with it.
    if (text && Finite({cmd->x, cmd->y, cmd->w, cmd->rotation, cmd->xScale, cmd->yScale, cmd->textPadding})) {
        // Type 0 is the full layout, with the rotation turned from degrees into sine and cosine.
        // Type 1 passes the same w field as the wrap width and ignores rotation, glow and decay.
        if (cmd->type == 0) {
            const float angle = cmd->rotation * kPi / 180.0f;
            RB_LayoutAndDrawText(text, cmd->x, cmd->y, cmd->w, cmd->font, cmd->xScale, cmd->yScale, std::sin(angle),
                                 std::cos(angle), cmd->color, cmd->maxChars, cmd->renderFlags, cmd->cursorPos,
                                 cmd->cursorLetter & 0xFF, cmd->textPadding, cmd->glowColor, cmd->fxBirthTime,
                                 cmd->fxLetterTime, cmd->fxDecayStartTime, cmd->fxDecayDuration,
                                 cmd->fxRedactDecayStartTime, cmd->fxRedactDecayDuration, cmd->fxMaterial,
                                 cmd->fxMaterialGlow);
        } else if (cmd->type == 1) {
            RB_DrawTypedText(text, cmd->x, cmd->y, cmd->w, cmd->font, cmd->xScale, cmd->yScale, cmd->color,
                             cmd->renderFlags, cmd->cursorPos, cmd->cursorLetter & 0xFF, cmd->textPadding,
                             cmd->fxBirthTime, cmd->fxLetterTime);
        } else {
            Com_PrintError(CON_CHANNEL_GFX, "RB_DrawText2DCmd: Unknown type (%d) text='%s'\n", cmd->type, text);
        }
    }
    // Runs for refused commands as well; without it the same command would stay current.
    RB_AdvanceCmd(execState);
}

void RB_DrawText3DCmd(GfxRenderCommandExecState *execState)
{
    const auto *cmd = static_cast<const GfxCmdDrawText3D *>(RB_CmdPayload(execState, sizeof(GfxCmdDrawText3D)));
    const char *text = cmd ? CommandText(execState, sizeof(GfxCmdDrawText3D)) : nullptr;
    // Checks all nine components, as one bad value in the origin or an axis would spread to every
    // corner of the quads.
    if (text && Finite({cmd->origin[0], cmd->origin[1], cmd->origin[2], cmd->xAxis[0], cmd->xAxis[1], cmd->xAxis[2],
                        cmd->yAxis[0], cmd->yAxis[1], cmd->yAxis[2]}))
        RB_DrawText3D(text, cmd->font, cmd->origin, cmd->xAxis, cmd->yAxis, cmd->color);
    RB_AdvanceCmd(execState);
}
