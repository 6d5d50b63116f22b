#pragma once
// 2-D and world-space text: UTF-8 with in-band '^' codes (colours, flashing, button and HUD
// icons), one glyph quad per letter in `tess`, with shadow, glow, cursor, letter spacing and
// rotation, and the animations (typed, decoded, scrambled, faded, shaken) as pure functions of
// the scene time and the command.
#include <cstdint>

#include "gfx_d3d/r_font.h"
#include "gfx_d3d/rb_backend.h"

struct Material;

enum : int {
    TEXT_RENDERFLAG_FIXED_ADVANCE = 0x1,
    TEXT_RENDERFLAG_SHOW_CURSOR = 0x2,
    TEXT_RENDERFLAG_SHADOW = 0x4,
    TEXT_RENDERFLAG_SHADOW_WIDE = 0x8,
    TEXT_RENDERFLAG_GLOW = 0x10,
    TEXT_RENDERFLAG_GLOW_COLOR = 0x20,
    TEXT_RENDERFLAG_FX_DECODE = 0x40,
    TEXT_RENDERFLAG_LETTER_SPACING = 0x80,
    TEXT_RENDERFLAG_CODE2_HIGHLIGHT = 0x100,
    TEXT_RENDERFLAG_FX_TYPEWRITER = 0x400,
    TEXT_RENDERFLAG_FX_FADE = 0x800,
    TEXT_RENDERFLAG_FX_TYPEWRITER_CURSOR = 0x1000,
    TEXT_RENDERFLAG_FX_TYPEWRITER_POP = 0x2000,
    TEXT_RENDERFLAG_FX_REDACT = 0x4000,
    TEXT_RENDERFLAG_FX_JITTER = 0x8000,
    TEXT_RENDERFLAG_FX_SCRAMBLE = 0x10000,
    TEXT_RENDERFLAG_WORD_WRAP = 0x20000,
    TEXT_REDACT_REGION_LIMIT = 4,
};

// The RC_DRAW_TEXT_2D payload; the NUL-terminated text follows inside the command.
struct GfxCmdDrawText2D {
    int32_t type;
    float x, y, w;
    uint32_t reserved;
    float rotation;
    const Font *font;
    float xScale, yScale;
    uint32_t color;
    int32_t maxChars;
    int32_t renderFlags;
    int32_t cursorPos;
    uint32_t cursorLetter;
    uint32_t glowColor;
    int32_t fxBirthTime, fxLetterTime, fxDecayStartTime, fxDecayDuration;
    int32_t fxRedactDecayStartTime, fxRedactDecayDuration;
    const Material *fxMaterial;
    const Material *fxMaterialGlow;
    float textPadding;
    // text follows
};
static_assert(sizeof(GfxCmdDrawText2D) == 96);

// The RC_DRAW_TEXT_3D payload; the NUL-terminated text follows.
struct GfxCmdDrawText3D {
    float origin[3];
    const Font *font;
    float xAxis[3];
    float yAxis[3];
    uint32_t color;
    // text follows
};

// The effect state one timer gives a text.
struct GfxTextFx {
    bool draw;
    bool decoding;
    int seed;
    int letterCount;
    bool decaying;
    int decayElapsed;
    bool typing;
    bool pop;
    int scrambleCount;
};

// The colour of a code character with the base colour's alpha ('7' and non-digits: white).
uint32_t RB_TextColorFromCode(int code, uint32_t color);
uint32_t RB_TextGlowColor(uint32_t color, uint32_t glowColor, int renderFlags);
int RB_TextFxFadeAlpha(int duration, int elapsed, int baseAlpha);
// True when the letter has vanished by now.
bool RB_TextFxVanish(int *seed, int duration, int elapsed);
// The letter colour moving to the target's between start and start + duration after birth.
uint32_t RB_TextRedactColor(uint32_t target, int birthTime, int start, int duration, uint32_t color);
// region and textBox: x0, y0, x1, y1. The growing bar's box and material; the fraction of the
// region it covers (0 before it starts).
float RB_TextRedactBar(int *seed, int birthTime, int start, int duration, const float region[4], const float textBox[4],
                       const Material **material, float box[4]);
GfxTextFx RB_TextFx(const char *text, int maxChars, int renderFlags, int sceneTime, int fxBirthTime,
                    int fxLetterTime, int fxDecayStartTime, int fxDecayDuration);

void RB_LayoutAndDrawText(const char *text, float x, float y, float w, const Font *font, float xScale, float yScale,
                          float sinAngle, float cosAngle, uint32_t color, int maxChars, int renderFlags, int cursorPos,
                          uint32_t cursorLetter, float textPadding, uint32_t glowColor, int fxBirthTime,
                          int fxLetterTime, int fxDecayStartTime, int fxDecayDuration, int fxRedactDecayStartTime,
                          int fxRedactDecayDuration, const Material *fxMaterial, const Material *fxMaterialGlow);
void RB_DrawTextSimple(const char *text, const Font *font, float x, float y, uint32_t color);
void RB_DrawTypedText(const char *text, float x, float y, float wrapWidth, const Font *font, float xScale,
                      float yScale, uint32_t color, int renderFlags, int cursorPos, uint32_t cursorLetter,
                      float textPadding, int fxBirthTime, int fxLetterTime);
void RB_DrawText3D(const char *text, const Font *font, const float origin[3], const float xAxis[3],
                   const float yAxis[3], uint32_t color);

void RB_DrawText2DCmd(GfxRenderCommandExecState *execState);
void RB_DrawText3DCmd(GfxRenderCommandExecState *execState);
