/*
 * Turns 2-D drawing requests and a few render-state changes into commands on the front end's list,
 * which the back end runs later. A request checks its arguments, reserves space through R_AddCmd
 * or, for text, R_ReserveTextCmd, and writes its payload straight behind the command header. When
 * nothing can be reserved the request is dropped quietly. Text functions first get a command with
 * its basic fields filled, then add flags and values for glow, cursor or effects to it in place.
 * Fonts, materials and images are stored as pointers, so they must stay valid until the back end
 * has run the list.
 */
#include "gfx_d3d/r_rendercmds_2d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_material_args.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "gfx_d3d/rb_resolve.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_text.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

// A bit of a material's stateSummary; R_PictureMaterial refuses a material that has it set.
enum : uint32_t {
    MTL_STATE_SUMMARY_USES_DEPTH = 0x10,
};

// The two effects that also need the letter-spacing flag carry it here, because R_SetTextEffect
// writes textPadding but adds no flag for it by itself.
constexpr int kTextEffectFade = TEXT_RENDERFLAG_FX_FADE | TEXT_RENDERFLAG_LETTER_SPACING; // 0x880
constexpr int kTextEffectDecode = TEXT_RENDERFLAG_FX_DECODE | TEXT_RENDERFLAG_LETTER_SPACING; // 0xC0

// A command of the payload's size plus `extra` bytes; the payload, null when the list is full or no
// frame is open (the dedicated server never opens one).
template <typename Payload> Payload *R_AddCmd(GfxRenderCommand id, int extra = 0)
{
    // Tested in this order because the list pointer can still be null outside a frame;
    // R_GetCommandBuffer is called only once a frame is open and the list has storage.
    if (!rg.inFrame || !s_cmdList || !s_cmdList->cmds)
        return nullptr;
    // Header, payload and extra bytes are rounded up to the multiple of 4 that R_GetCommandBuffer
    // requires: a sum of 50 becomes 53 & ~3 = 52, while 52 stays 52.
    const int bytes = static_cast<int>((sizeof(GfxCmdHeader) + sizeof(Payload) + extra + 3) & ~size_t{3});
    GfxCmdHeader *header = R_GetCommandBuffer(id, bytes);
    if (!header)
        return nullptr;
    // The bytes still hold an earlier frame's commands: fields a writer leaves alone read as zero.
    auto *payload = reinterpret_cast<Payload *>(header + 1);
    // Only the fixed payload is cleared. A caller that asked for extra bytes has to fill them
    // itself, as they may still hold old data.
    std::memset(static_cast<void *>(payload), 0, sizeof(Payload));
    return payload;
}

// Colours travel in the commands as four packed bytes, so the caller's float array is read here
// and need not outlive the call.
uint32_t R_ConvertColorToBytes(const float *color)
{
    ASSERT(color);
    return Byte4PackRgba(color);
}

// Replaces a null material by the default one. The result is still null while no default material
// is set, which is why R_PictureMaterial tests it again.
const Material *R_MaterialOrDefault(const Material *material)
{
    if (!material)
        return rgp.defaultMaterial;
    ASSERT(material->info.name && material->info.name[0]);
    return material;
}

// Counts a material as fogable when its technique set has a lit or an emissive technique; a
// material without a technique set is not fogable.
bool R_HasFogableTechnique(const Material *material)
{
    const MaterialTechniqueSet *set = material->techniqueSet;
    return set && (set->techniques[TECHNIQUE_LIT] || set->techniques[TECHNIQUE_EMISSIVE]);
}

// Compares by content, so a separately loaded material that draws exactly like the default one
// also matches. R_PictureMaterial uses this to let such a material through although it has a
// fogable technique.
bool R_SameStateAsDefault(const Material *material)
{
    const Material *def = rgp.defaultMaterial;
    // Without a default material there is nothing to compare with or fall back to, so the answer
    // is yes and the caller keeps its material.
    if (!def || material == def)
        return true;
    // The equal entry count matters for the loop below too: it runs to the material's count and
    // indexes both state tables with it.
    if (material->techniqueSet != def->techniqueSet || material->stateEntryCount != def->stateEntryCount)
        return false;
    if (std::memcmp(material->stateBitsEntry, def->stateBitsEntry, sizeof(material->stateBitsEntry)) != 0)
        return false;
    for (int i = 0; i < material->stateEntryCount; ++i) {
        if (std::memcmp(material->stateTable[i].bits, def->stateTable[i].bits, sizeof(def->stateTable[i].bits)))
            return false;
    }
    return true;
}

// The material a picture draws with: fogable and depth-using materials are refused every call.
const Material *R_PictureMaterial(const Material *material)
{
    // A null material becomes the default before the checks, so it passes the fog test through
    // R_SameStateAsDefault instead of being reported.
    material = R_MaterialOrDefault(material);
    if (material && R_HasFogableTechnique(material) && !R_SameStateAsDefault(material)) {
        Com_PrintWarning(CON_CHANNEL_GFX,
                         "R_AddCmdDrawStretchPic: NOT DRAWING WITH MATERIAL \"%s\", because it has a fogable "
                         "technique.\n",
                         material->info.name);
        // The picture is still drawn, but with the default material, so a wrong material shows on
        // screen as well as in the console.
        material = rgp.defaultMaterial;
    } else if (material && (material->stateSummary & MTL_STATE_SUMMARY_USES_DEPTH)) {
        Com_PrintWarning(CON_CHANNEL_GFX,
                         "R_AddCmdDrawStretchPic: NOT DRAWING WITH MATERIAL \"%s\", because it uses the depth "
                         "buffer. Set materialType to 2d.\n",
                         material->info.name);
        material = rgp.defaultMaterial;
        // The replacement has to pass the test that the refused material failed, so the default
        // material must not use the depth buffer.
        ASSERT(!material || !(material->stateSummary & MTL_STATE_SUMMARY_USES_DEPTH));
    }
    return material;
}

// Glow colour: the glow's rgb at a tenth, the text's alpha times the glow's.
uint32_t R_TextGlowBytes(const float *color, const float *glowColor)
{
    const float glow[4] = {glowColor[0] * 0.1f, glowColor[1] * 0.1f, glowColor[2] * 0.1f, color[3] * glowColor[3]};
    return R_ConvertColorToBytes(glow);
}

// Refuses zero, negative, infinite and NaN scales; the finite test is what catches positive
// infinity, which would pass the comparison.
bool R_TextScaleValid(float scale)
{
    return std::isfinite(scale) && scale > 0.0f;
}

// The text command with its fixed part filled and room for `length` characters (cut to fit 16
// bits), terminated but not yet copied; null when the arguments cannot be drawn or the list is full.
GfxCmdDrawText2D *R_ReserveTextCmd(int length, int maxChars, const Font *font, float x, float y, float w,
                                   float xScale, float yScale, float rotation, const float *color, int style)
{
    // Menus and scripts choose sizes and limits: a text that cannot be laid out is not queued.
    if (!rg.inFrame || !s_cmdList || !s_cmdList->cmds || maxChars <= 0 || !R_TextScaleValid(xScale) || !R_TextScaleValid(yScale))
        return nullptr;
    // The size covers the fixed part, the characters and their terminator. Nothing after this
    // point can fail, so a reserved text command always gets its fields filled.
    GfxCmdHeader *header = R_GetCommandBuffer(RC_DRAW_TEXT_2D, R_TextCmdSize(length));
    if (!header)
        return nullptr;
    // As in R_AddCmd: the fields no text writer sets (cursor, glow, effect times and materials,
    // padding) start at zero, not at what an earlier frame left there.
    auto *cmd = reinterpret_cast<GfxCmdDrawText2D *>(header + 1);
    *cmd = {};
    // The fields below overwrite the cleared command; whatever they leave alone keeps zero, which
    // the effect, cursor and glow helpers rely on when they decide to set nothing.
    cmd->type = 0;
    cmd->x = x;
    cmd->y = y;
    cmd->w = w;
    cmd->rotation = rotation;
    cmd->font = font;
    cmd->xScale = xScale;
    // With dual play on, the text is squeezed to half its height: a yScale of 1.0 is stored as
    // 0.5. The dvar pointer is tested first because it may not be registered yet.
    cmd->yScale = r_dualPlayActive && Dvar_GetBool(r_dualPlayActive) ? yScale * 0.5f : yScale;
    cmd->color = R_ConvertColorToBytes(color);
    cmd->maxChars = maxChars;
    // An assignment, not an OR: it sets the starting flags, and the callers add theirs to the
    // returned command afterwards.
    cmd->renderFlags = R_TextStyleRenderFlags(style);
    // The terminator goes in at once at the final length, so the callers copy just the characters,
    // which need not be terminated in their source.
    reinterpret_cast<char *>(cmd + 1)[length] = '\0';
    return cmd;
}

// The characters start directly behind the fixed struct; R_TextCmdSize reserves the room for them
// there.
char *R_TextCmdChars(GfxCmdDrawText2D *cmd)
{
    return reinterpret_cast<char *>(cmd + 1);
}

GfxCmdDrawText2D *R_AddTextCmd(const char *text, int length, int maxChars, const Font *font, float x, float y,
                               float w, float xScale, float yScale, float rotation, const float *color, int style)
{
    if (!text)
        return nullptr;
    // Cuts long text to the most a command may hold and turns a negative length into 0. A length
    // of 0 is still accepted here, because a text field with a cursor needs a command even when it
    // is empty.
    length = std::clamp(length, 0, static_cast<int>(TEXT_CMD_MAX_LENGTH));
    GfxCmdDrawText2D *cmd = R_ReserveTextCmd(length, maxChars, font, x, y, w, xScale, yScale, rotation, color, style);
    if (cmd)
        std::memcpy(R_TextCmdChars(cmd), text, length);
    return cmd;
}

// Stops scanning one character past the limit, so a very long string costs no more than that. Such
// a text reports the limit plus 1, which R_AddTextCmd then cuts back to the limit. Null counts as
// empty.
int R_TextLength(const char *text)
{
    return text ? static_cast<int>(strnlen(text, TEXT_CMD_MAX_LENGTH + 1)) : 0;
}

// The entry for text without a cursor: null or empty text takes no space in the list.
GfxCmdDrawText2D *R_AddPlainTextCmd(const char *text, int maxChars, const Font *font, float x, float y, float w,
                                    float xScale, float yScale, float rotation, const float *color, int style)
{
    const int length = R_TextLength(text);
    if (!length)
        return nullptr;
    return R_AddTextCmd(text, length, maxChars, font, x, y, w, xScale, yScale, rotation, color, style);
}

// Flags are added to those already there, so style and glow survive. The materials may be null,
// and times are stored as given; the callers decide whether an effect applies before they come
// here.
void R_SetTextEffect(GfxCmdDrawText2D *cmd, int flags, const Material *fxMaterial, const Material *fxMaterialGlow,
                     int fxBirthTime, int fxLetterTime, int fxDecayStartTime, int fxDecayDuration, float textPadding)
{
    cmd->renderFlags |= flags;
    cmd->fxMaterial = fxMaterial;
    cmd->fxMaterialGlow = fxMaterialGlow;
    cmd->fxBirthTime = fxBirthTime;
    cmd->fxLetterTime = fxLetterTime;
    cmd->fxDecayStartTime = fxDecayStartTime;
    cmd->fxDecayDuration = fxDecayDuration;
    cmd->textPadding = textPadding;
}

void R_SetTextGlow(GfxCmdDrawText2D *cmd, const float *color, const float *glowColor)
{
    // A null glow colour or one with alpha 0 means no glow; then neither flag is set and glowColor
    // stays zero.
    if (glowColor && glowColor[3] != 0.0f) {
        cmd->renderFlags |= TEXT_RENDERFLAG_GLOW | TEXT_RENDERFLAG_GLOW_COLOR;
        cmd->glowColor = R_TextGlowBytes(color, glowColor);
    }
}

// Shared by the scramble, typewriter and redact functions, which differ in the effect flag they
// pass. The result lets a caller set further fields, and is null when nothing was queued.
GfxCmdDrawText2D *R_AddLetterEffectTextCmd(int effect, const char *text, int maxChars, const Font *font, float x,
                                           float y, float xScale, float yScale, float rotation, const float *color,
                                           int style, const float *glowColor, const Material *fxMaterial,
                                           const Material *fxMaterialGlow, int fxBirthTime, int fxLetterTime,
                                           int fxDecayStartTime, int fxDecayDuration)
{
    GfxCmdDrawText2D *cmd =
        R_AddPlainTextCmd(text, maxChars, font, x, y, 1.0f, xScale, yScale, rotation, color, style);
    if (!cmd)
        return nullptr;
    R_SetTextGlow(cmd, color, glowColor);
    // A birth time of 0 means no effect: the text is still drawn, with its glow if it has one.
    // Unlike the fade and decode functions, this does not require the effect materials.
    if (fxBirthTime)
        R_SetTextEffect(cmd, effect, fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime, fxDecayStartTime,
                        fxDecayDuration, 0.0f);
    return cmd;
}

// The console's pool text as one command; the count is clamped to the pool.
GfxCmdDrawText2D *R_AddConsoleTextCmd(const char *textPool, int poolSize, int firstChar, int charCount,
                                      const Font *font, float x, float y, float xScale, float yScale,
                                      const float *color, int style)
{
    if (!textPool || poolSize <= 0 || charCount <= 0)
        return nullptr;
    // Limiting the count to the pool size keeps the text from running over itself, and the second
    // copy below from reading past the pool's end.
    charCount = std::min({charCount, poolSize, static_cast<int>(TEXT_CMD_MAX_LENGTH)});
    // Brings any start into 0 to poolSize - 1, negative ones too, as C++ gives a negative
    // remainder for them: with a pool of 100, -3 % 100 is -3, plus 100 is 97, and 97 % 100 is 97.
    firstChar = ((firstChar % poolSize) + poolSize) % poolSize;
    GfxCmdDrawText2D *cmd = R_ReserveTextCmd(charCount, TEXT_MAX_CHARS_UNLIMITED, font, x, y, 1.0f, xScale, yScale,
                                             0.0f, color, style);
    if (!cmd)
        return nullptr;
    char *chars = R_TextCmdChars(cmd);
    // The pool is a ring, so the text may need two copies. With a pool of 100, start 97 and count
    // 10, the first copy takes 3 characters from 97 on and the second takes 7 from the beginning.
    // Without a wrap the second copies 0 bytes.
    const int head = std::min(charCount, poolSize - firstChar);
    std::memcpy(chars, textPool + firstChar, head);
    std::memcpy(chars + head, textPool, charCount - head);
    return cmd;
}

} // namespace

// Maps the menus' text style numbers to render flags. A style not listed here draws as plain text.
int R_TextStyleRenderFlags(int style)
{
    switch (style) {
    case 3:
        return TEXT_RENDERFLAG_SHADOW;
    case 6:
        return TEXT_RENDERFLAG_SHADOW | TEXT_RENDERFLAG_SHADOW_WIDE;
    case 128:
        return TEXT_RENDERFLAG_FIXED_ADVANCE;
    default:
        return 0;
    }
}

int R_TextCmdSize(int length)
{
    // Adding 4 stands for 1 byte of terminator and 3 for rounding up. If the fixed size is a
    // multiple of 4, a length of 3 adds 4 bytes (3 characters and the terminator) and a length of
    // 4 adds 8. Change this together with the layout R_ReserveTextCmd writes.
    return (length + TEXT_CMD_FIXED_SIZE + 4) & ~3;
}

void R_AddCmdDrawStretchPic(float x, float y, float w, float width, float height, float s0, float t0, float s1,
                            float t1, const float *color, const Material *material)
{
    // Done before the command is reserved, so a wrong material is reported even when the list
    // takes no picture.
    material = R_PictureMaterial(material);
    if (auto *cmd = R_AddCmd<GfxCmdStretchPic>(RC_STRETCH_PIC)) {
        *cmd = {material, x, y, w, width, height, s0, t0, s1, t1, R_ConvertColorToBytes(color)};
    }
}

void R_AddCmdDrawStretchPic2D(float x, float y, float width, float height, float s0, float t0, float s1, float t1,
                              const float *color, const Material *material)
{
    R_AddCmdDrawStretchPic(x, y, 1.0f, width, height, s0, t0, s1, t1, color, material);
}

void R_AddCmdDrawStretchPicRotateXY(float x, float y, float width, float height, float s0, float t0, float s1,
                                    float t1, float rotation, const float *color, const Material *material)
{
    // Rotated pictures get only the default for a null material; the fog and depth checks of
    // R_PictureMaterial are not applied here.
    material = R_MaterialOrDefault(material);
    if (auto *cmd = R_AddCmd<GfxCmdStretchPicRotateXY>(RC_STRETCH_PIC_ROTATE_XY)) {
        *cmd = {material, x, y, 1.0f, width, height, s0, t0, s1, t1, R_ConvertColorToBytes(color),
                AngleNormalize360(rotation)};
    }
}

void R_AddCmdDrawStretchPicRotateST(float x, float y, float width, float height, float centerS, float centerT,
                                    float radiusST, float scaleFinalS, float scaleFinalT, float rotation,
                                    const float *color, const Material *material)
{
    // Here the rotation turns the texture coordinates around centerS and centerT rather than the
    // picture's corners. As for the other rotated picture, the material is not checked for fog or
    // depth.
    material = R_MaterialOrDefault(material);
    if (auto *cmd = R_AddCmd<GfxCmdStretchPicRotateST>(RC_STRETCH_PIC_ROTATE_ST)) {
        *cmd = {material,    x,           y,           width, height, centerS, centerT, radiusST, scaleFinalS,
                scaleFinalT, R_ConvertColorToBytes(color), AngleNormalize360(rotation)};
    }
}

void R_AddCmdDrawQuadPic(const float (*verts)[2], float w, const float *color, const Material *material)
{
    material = R_MaterialOrDefault(material);
    if (auto *cmd = R_AddCmd<GfxCmdDrawQuadPic>(RC_DRAW_QUAD_PIC)) {
        cmd->material = material;
        // Copies as many bytes as the command's own array holds, so the caller must pass that many
        // corners; its array may be reused after the call.
        std::memcpy(cmd->verts, verts, sizeof(cmd->verts));
        cmd->w = w;
        cmd->color = R_ConvertColorToBytes(color);
    }
}

void R_AddCmdDrawQuadPic2D(const float (*verts)[2], const float *color, const Material *material)
{
    R_AddCmdDrawQuadPic(verts, 1.0f, color, material);
}

void R_AddCmdDrawText(const char *text, int maxChars, const Font *font, float x, float y, float xScale, float yScale,
                      float rotation, const float *color, int style)
{
    R_AddPlainTextCmd(text, maxChars, font, x, y, 1.0f, xScale, yScale, rotation, color, style);
}

void R_AddCmdDrawTextWithPadding(const char *text, int maxChars, const Font *font, float x, float y, float w,
                                 float xScale, float yScale, float rotation, const float *color, int style,
                                 float textPadding)
{
    GfxCmdDrawText2D *cmd = R_AddPlainTextCmd(text, maxChars, font, x, y, w, xScale, yScale, rotation, color, style);
    // Padding of 0 or less leaves both the flag and the field unset, so the text keeps its normal
    // letter spacing.
    if (cmd && textPadding > 0.0f) {
        cmd->renderFlags |= TEXT_RENDERFLAG_LETTER_SPACING;
        cmd->textPadding = textPadding;
    }
}

void R_AddCmdDrawTextWithCursor(const char *text, int maxChars, const Font *font, float x, float y, float w,
                                float xScale, float yScale, float rotation, const float *color, int style,
                                int cursorPos, char cursorLetter, float textPadding)
{
    const int length = R_TextLength(text);
    // An empty text is worth a command only if a cursor is shown in it: "" with cursor position 0
    // is queued, with -1 it is not. A null text is refused by R_AddTextCmd in either case.
    if (!length && cursorPos < 0)
        return;
    GfxCmdDrawText2D *cmd =
        R_AddTextCmd(text, length, maxChars, font, x, y, w, xScale, yScale, rotation, color, style);
    if (!cmd)
        return;
    if (cursorPos >= 0) {
        cmd->renderFlags |= TEXT_RENDERFLAG_SHOW_CURSOR;
        cmd->cursorPos = cursorPos;
        // The cast keeps letters above 127 positive where char is signed.
        cmd->cursorLetter = static_cast<uint8_t>(cursorLetter);
    }
    if (textPadding > 0.0f) {
        cmd->renderFlags |= TEXT_RENDERFLAG_LETTER_SPACING;
        cmd->textPadding = textPadding;
    }
}

// Forwards its arguments unchanged, so a change to R_AddCmdDrawTextWithCursor applies here as
// well.
void R_AddCmdDrawTextWithCursorPassThrough(const char *text, int maxChars, const Font *font, float x, float y,
                                           float w, float xScale, float yScale, float rotation, const float *color,
                                           int style, int cursorPos, char cursorLetter, float textPadding)
{
    R_AddCmdDrawTextWithCursor(text, maxChars, font, x, y, w, xScale, yScale, rotation, color, style, cursorPos,
                               cursorLetter, textPadding);
}

void R_AddCmdDrawTextWithGlow(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                              float yScale, float rotation, const float *color, int style, const float *glowColor,
                              bool forceGlow)
{
    GfxCmdDrawText2D *cmd =
        R_AddPlainTextCmd(text, maxChars, font, x, y, 1.0f, xScale, yScale, rotation, color, style);
    if (!cmd)
        return;
    // Set for every text that comes this way, whether or not it glows; the glow itself still
    // depends on glowColor.
    cmd->renderFlags |= TEXT_RENDERFLAG_CODE2_HIGHLIGHT;
    if (forceGlow)
        cmd->renderFlags |= 0x200;
    R_SetTextGlow(cmd, color, glowColor);
}

void R_AddCmdDrawTextWithEffect(const char *text, int maxChars, const Font *font, float x, float y, float w,
                                float xScale, float yScale, float rotation, const float *color, int style,
                                const float *glowColor, const Material *fxMaterial, const Material *fxMaterialGlow,
                                int fxBirthTime, int fxLetterTime, int fxDecayStartTime, int fxDecayDuration)
{
    GfxCmdDrawText2D *cmd = R_AddPlainTextCmd(text, maxChars, font, x, y, w, xScale, yScale, rotation, color, style);
    if (!cmd)
        return;
    R_SetTextGlow(cmd, color, glowColor);
    // The fade needs both materials and a birth time. If one is missing, the text is drawn without
    // the effect instead of being dropped.
    if (fxMaterial && fxMaterialGlow && fxBirthTime)
        R_SetTextEffect(cmd, kTextEffectFade, fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime,
                        fxDecayStartTime, fxDecayDuration, 0.0f);
}

// This function and the next two differ only in the effect flag. Each falls back to plain text,
// with any glow, when the birth time is 0.
void R_AddCmdDrawTextWithEffectA(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                                 float yScale, float rotation, const float *color, int style, const float *glowColor,
                                 const Material *fxMaterial, const Material *fxMaterialGlow, int fxBirthTime,
                                 int fxLetterTime, int fxDecayStartTime, int fxDecayDuration)
{
    R_AddLetterEffectTextCmd(TEXT_RENDERFLAG_FX_SCRAMBLE, text, maxChars, font, x, y, xScale, yScale, rotation,
                             color, style, glowColor, fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime,
                             fxDecayStartTime, fxDecayDuration);
}

void R_AddCmdDrawTextWithEffectB(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                                 float yScale, float rotation, const float *color, int style, const float *glowColor,
                                 const Material *fxMaterial, const Material *fxMaterialGlow, int fxBirthTime,
                                 int fxLetterTime, int fxDecayStartTime, int fxDecayDuration)
{
    R_AddLetterEffectTextCmd(TEXT_RENDERFLAG_FX_TYPEWRITER_CURSOR, text, maxChars, font, x, y, xScale, yScale,
                             rotation, color, style, glowColor, fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime,
                             fxDecayStartTime, fxDecayDuration);
}

void R_AddCmdDrawTextWithEffectC(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                                 float yScale, float rotation, const float *color, int style, const float *glowColor,
                                 const Material *fxMaterial, const Material *fxMaterialGlow, int fxBirthTime,
                                 int fxLetterTime, int fxDecayStartTime, int fxDecayDuration)
{
    R_AddLetterEffectTextCmd(TEXT_RENDERFLAG_FX_TYPEWRITER_POP, text, maxChars, font, x, y, xScale, yScale,
                             rotation, color, style, glowColor, fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime,
                             fxDecayStartTime, fxDecayDuration);
}

void R_AddCmdDrawTextWithRedact(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                                float yScale, float rotation, const float *color, int style, const float *glowColor,
                                const Material *fxMaterial, const Material *fxMaterialGlow, int fxBirthTime,
                                int fxLetterTime, int fxDecayStartTime, int fxDecayDuration,
                                int fxRedactDecayStartTime, int fxRedactDecayDuration)
{
    GfxCmdDrawText2D *cmd = R_AddLetterEffectTextCmd(
        TEXT_RENDERFLAG_FX_REDACT, text, maxChars, font, x, y, xScale, yScale, rotation, color, style, glowColor,
        fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime, fxDecayStartTime, fxDecayDuration);
    // The helper set the redact effect under the same birth-time condition, so the extra times are
    // stored only when there is an effect to use them.
    if (cmd && fxBirthTime) {
        cmd->fxRedactDecayStartTime = fxRedactDecayStartTime;
        cmd->fxRedactDecayDuration = fxRedactDecayDuration;
    }
}

// Draws without glow or effects. The range may wrap around the end of the pool, and nothing is
// queued when it is empty.
void R_AddCmdDrawConsoleText(const char *textPool, int poolSize, int firstChar, int charCount, const Font *font,
                             float x, float y, float xScale, float yScale, const float *color, int style)
{
    R_AddConsoleTextCmd(textPool, poolSize, firstChar, charCount, font, x, y, xScale, yScale, color, style);
}

void R_AddCmdDrawConsoleTextWithEffect(const char *textPool, int poolSize, int firstChar, int charCount,
                                       const Font *font, float x, float y, float xScale, float yScale,
                                       const float *color, int style, int fxBirthTime, int fxLetterTime,
                                       int fxDecayStartTime, int fxDecayDuration, const float *glowColor)
{
    GfxCmdDrawText2D *cmd =
        R_AddConsoleTextCmd(textPool, poolSize, firstChar, charCount, font, x, y, xScale, yScale, color, style);
    if (!cmd)
        return;
    R_SetTextGlow(cmd, color, glowColor);
    // Applied without testing the birth time or any material: console text goes in with null
    // effect materials and a letter padding of 1, and the fade flags carry the letter-spacing flag
    // that padding needs.
    R_SetTextEffect(cmd, kTextEffectFade, nullptr, nullptr, fxBirthTime, fxLetterTime, fxDecayStartTime,
                    fxDecayDuration, 1.0f);
}

void R_AddCmdDrawConsoleTextGlow(const char *textPool, int poolSize, int firstChar, int charCount, const Font *font,
                                 float x, float y, float xScale, float yScale, const float *color, int style,
                                 const float *glowColor)
{
    GfxCmdDrawText2D *cmd =
        R_AddConsoleTextCmd(textPool, poolSize, firstChar, charCount, font, x, y, xScale, yScale, color, style);
    if (!cmd)
        return;
    // The same highlight flag that R_AddCmdDrawTextWithGlow sets, here for text taken from the
    // pool.
    cmd->renderFlags |= TEXT_RENDERFLAG_CODE2_HIGHLIGHT;
    R_SetTextGlow(cmd, color, glowColor);
}

void R_AddCmdDrawConsoleTextDecode(const char *textPool, int poolSize, int firstChar, int charCount,
                                   const Font *font, float x, float y, float xScale, float yScale, const float *color,
                                   int style, const float *glowColor, const Material *fxMaterial,
                                   const Material *fxMaterialGlow, int fxBirthTime, int fxLetterTime,
                                   int fxDecayStartTime, int fxDecayDuration)
{
    GfxCmdDrawText2D *cmd =
        R_AddConsoleTextCmd(textPool, poolSize, firstChar, charCount, font, x, y, xScale, yScale, color, style);
    if (!cmd)
        return;
    R_SetTextGlow(cmd, color, glowColor);
    // As for the fade, both materials and a birth time are required; otherwise the pool text is
    // queued without decoding.
    if (fxMaterial && fxMaterialGlow && fxBirthTime)
        R_SetTextEffect(cmd, kTextEffectDecode, fxMaterial, fxMaterialGlow, fxBirthTime, fxLetterTime,
                        fxDecayStartTime, fxDecayDuration, 0.0f);
}

void R_AddCmdSetCustomConstant(int type, const float vec[4])
{
    // Only the per-frame code vectors can be set; the matrices are the back end's own.
    if (type < 0 || type >= CONST_SRC_CODE_COUNT_FLOAT4)
        return;
    if (auto *cmd = R_AddCmd<GfxCmdSetCustomConstant>(RC_SET_CUSTOM_CONSTANT)) {
        cmd->type = type;
        // The vector is copied into the command, so each queued change keeps its own value even if
        // the caller reuses the array before the list runs.
        std::memcpy(cmd->vec, vec, sizeof(cmd->vec));
    }
}

void R_AddCmdSetViewport(int x, int y, int width, int height)
{
    // The screen size may not be known yet: an empty viewport is not set.
    if (width <= 0 || height <= 0)
        return;
    if (auto *cmd = R_AddCmd<GfxCmdSetViewport>(RC_SET_VIEWPORT))
        cmd->viewport = GfxViewport{x, y, width, height};
}

void R_AddCmdSetScissor(bool enabled, int x, int y, int width, int height)
{
    // An enabled scissor needs a real area. When it is being switched off the rectangle does not
    // matter, and zeros are fine.
    ASSERT(!enabled || (width > 0 && height > 0));
    if (auto *cmd = R_AddCmd<GfxCmdSetScissor>(RC_SET_SCISSOR)) {
        cmd->enabled = enabled ? 1 : 0;
        cmd->rect = GfxViewport{x, y, width, height};
    }
}

void R_AddCmdClearScreen(int whichToClear, const float color[4], float depth, uint8_t stencil)
{
    // At least one of the three lowest bits must be set and no other: 5 is accepted, 0 and 8 are
    // not. This also means the value fits the byte it is stored in.
    ASSERT(whichToClear && !(whichToClear & ~7));
    ASSERT(depth >= 0.0f && depth <= 1.0f);
    if (auto *cmd = R_AddCmd<GfxCmdClearScreen>(RC_CLEAR_SCREEN)) {
        cmd->whichToClear = static_cast<uint8_t>(whichToClear);
        cmd->stencil = stencil;
        cmd->depth = depth;
        std::memcpy(cmd->color, color, sizeof(cmd->color));
    }
}

// The callback is only stored here. It belongs to a later step of the list, so the caller must not
// expect it to have run on return.
void R_AddCmdResolveComposite(void (*callback)(const GfxImage *image))
{
    if (auto *cmd = R_AddCmd<GfxCmdResolveComposite>(RC_RESOLVE_COMPOSITE))
        cmd->callback = callback;
}

void R_AddCmdCopyImageGenMip(void (*callback)(void *userData), GfxImage *image, void *userData)
{
    // The image and userData are kept as plain pointers; whatever they point to has to live until
    // the back end has handled the command.
    if (auto *cmd = R_AddCmd<GfxCmdPcCopyImageGenMip>(RC_PC_COPY_IMAGE_GEN_MIP))
        *cmd = {callback, image, userData};
}

// Reserves the vertices inside the command and returns them for the caller to fill: four for each
// quad, before the list is issued. They are not cleared, so every one has to be written. Null
// means there is nothing to write to.
GfxQuadVertex2D *R_AddCmdDrawQuadList2D(const Material *material, int quadCount)
{
    ASSERT(quadCount > 0);
    constexpr int quadBytes = 4 * sizeof(GfxQuadVertex2D);
    static_assert(quadBytes == 80);
    // A command's byte count is 16 bits wide. With 12 bytes for the header and fixed part, (65535
    // - 12) / 80 allows 819 quads, 65532 bytes in all; 820 would not fit. Checking first also
    // keeps the multiplication below from overflowing.
    if (quadCount > (0xFFFF - 12) / quadBytes)
        return nullptr;
    auto *cmd = R_AddCmd<GfxCmdDrawQuadList2D>(RC_DRAW_QUADLIST_2D, quadCount * quadBytes);
    if (!cmd)
        return nullptr;
    cmd->material = R_MaterialOrDefault(material);
    cmd->quadCount = quadCount;
    // The vertices begin right behind the fixed payload, in the extra bytes requested above.
    return reinterpret_cast<GfxQuadVertex2D *>(cmd + 1);
}

void R_AddCmdProjectionSet()
{
    if (auto *cmd = R_AddCmd<GfxCmdProjectionSet>(RC_PROJECTION_SET))
        cmd->projection = 0;
}

void R_AddCmdDrawFramed(float x, float y, float width, float height, float borderX, float borderY, float borderST,
                        uint32_t flags, const float *color, const Material *material)
{
    // Replaces a null material only; a fogable or depth-using one is queued as it is.
    material = R_MaterialOrDefault(material);
    if (auto *cmd = R_AddCmd<GfxCmdDrawFramed>(RC_DRAW_FRAMED))
        *cmd = {x, y, width, height, borderX, borderY, borderST, flags, R_ConvertColorToBytes(color), material};
}

void R_AddCmdConstantSet(const GfxShaderConstantSet *constantSet)
{
    // The payload is the constant set itself, copied whole, so the caller may change its set
    // afterwards without affecting this command. The pointer must not be null.
    if (auto *cmd = R_AddCmd<GfxShaderConstantSet>(RC_CONSTANT_SET))
        *cmd = *constantSet;
}
