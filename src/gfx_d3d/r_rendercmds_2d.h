#pragma once
// The front end's 2-D drawing and state commands: each reserves one command in the frame's list,
// fills it as the back end reads it, and returns. A full list drops the command silently. Colours
// are four floats packed into bytes; a null material draws with the default material.
#include <cstdint>

#include "gfx_d3d/r_rendercmds.h"

struct Font;
struct Material;
struct GfxImage;
struct GfxShaderConstantSet;
struct GfxQuadVertex2D;

enum : int {
    TEXT_CMD_FIXED_SIZE = 100, // header and GfxCmdDrawText2D
    TEXT_CMD_MAX_LENGTH = 65431, // the longest text whose command still fits a 16-bit size
    TEXT_MAX_CHARS_UNLIMITED = 0x7FFFFFFF,
};

// The RC_PC_COPY_IMAGE_GEN_MIP payload.
// The low render-flag bits a text style gives (3: shadow, 6: wide shadow, 128: fixed advance).
int R_TextStyleRenderFlags(int style);
// Bytes of the text command for a text of that length.
int R_TextCmdSize(int length);

void R_AddCmdDrawStretchPic(float x, float y, float w, float width, float height, float s0, float t0, float s1,
                            float t1, const float *color, const Material *material);
void R_AddCmdDrawStretchPic2D(float x, float y, float width, float height, float s0, float t0, float s1, float t1,
                              const float *color, const Material *material);
void R_AddCmdDrawStretchPicRotateXY(float x, float y, float width, float height, float s0, float t0, float s1,
                                    float t1, float rotation, const float *color, const Material *material);
void R_AddCmdDrawStretchPicRotateST(float x, float y, float width, float height, float centerS, float centerT,
                                    float radiusST, float scaleFinalS, float scaleFinalT, float rotation,
                                    const float *color, const Material *material);
void R_AddCmdDrawQuadPic(const float (*verts)[2], float w, const float *color, const Material *material);
void R_AddCmdDrawQuadPic2D(const float (*verts)[2], const float *color, const Material *material);

void R_AddCmdDrawText(const char *text, int maxChars, const Font *font, float x, float y, float xScale, float yScale,
                      float rotation, const float *color, int style);
void R_AddCmdDrawTextWithPadding(const char *text, int maxChars, const Font *font, float x, float y, float w,
                                 float xScale, float yScale, float rotation, const float *color, int style,
                                 float textPadding);
void R_AddCmdDrawTextWithCursor(const char *text, int maxChars, const Font *font, float x, float y, float w,
                                float xScale, float yScale, float rotation, const float *color, int style,
                                int cursorPos, char cursorLetter, float textPadding);
void R_AddCmdDrawTextWithCursorPassThrough(const char *text, int maxChars, const Font *font, float x, float y,
                                           float w, float xScale, float yScale, float rotation, const float *color,
                                           int style, int cursorPos, char cursorLetter, float textPadding);
void R_AddCmdDrawTextWithGlow(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                              float yScale, float rotation, const float *color, int style, const float *glowColor,
                              bool forceGlow);
void R_AddCmdDrawTextWithEffect(const char *text, int maxChars, const Font *font, float x, float y, float w,
                                float xScale, float yScale, float rotation, const float *color, int style,
                                const float *glowColor, const Material *fxMaterial, const Material *fxMaterialGlow,
                                int fxBirthTime, int fxLetterTime, int fxDecayStartTime, int fxDecayDuration);
// The letter effects A (scramble), B (typewriter cursor) and C (typewriter pop).
void R_AddCmdDrawTextWithEffectA(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                                 float yScale, float rotation, const float *color, int style, const float *glowColor,
                                 const Material *fxMaterial, const Material *fxMaterialGlow, int fxBirthTime,
                                 int fxLetterTime, int fxDecayStartTime, int fxDecayDuration);
void R_AddCmdDrawTextWithEffectB(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                                 float yScale, float rotation, const float *color, int style, const float *glowColor,
                                 const Material *fxMaterial, const Material *fxMaterialGlow, int fxBirthTime,
                                 int fxLetterTime, int fxDecayStartTime, int fxDecayDuration);
void R_AddCmdDrawTextWithEffectC(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                                 float yScale, float rotation, const float *color, int style, const float *glowColor,
                                 const Material *fxMaterial, const Material *fxMaterialGlow, int fxBirthTime,
                                 int fxLetterTime, int fxDecayStartTime, int fxDecayDuration);
void R_AddCmdDrawTextWithRedact(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                                float yScale, float rotation, const float *color, int style, const float *glowColor,
                                const Material *fxMaterial, const Material *fxMaterialGlow, int fxBirthTime,
                                int fxLetterTime, int fxDecayStartTime, int fxDecayDuration,
                                int fxRedactDecayStartTime, int fxRedactDecayDuration);

// Text from a circular pool of poolSize bytes: charCount bytes from firstChar, wrapping at the end.
void R_AddCmdDrawConsoleText(const char *textPool, int poolSize, int firstChar, int charCount, const Font *font,
                             float x, float y, float xScale, float yScale, const float *color, int style);
// The typewriter form of the ring text; a glow colour (or none) glows its letters.
void R_AddCmdDrawConsoleTextWithEffect(const char *textPool, int poolSize, int firstChar, int charCount,
                                       const Font *font, float x, float y, float xScale, float yScale,
                                       const float *color, int style, int fxBirthTime, int fxLetterTime,
                                       int fxDecayStartTime, int fxDecayDuration, const float *glowColor);
void R_AddCmdDrawConsoleTextGlow(const char *textPool, int poolSize, int firstChar, int charCount, const Font *font,
                                 float x, float y, float xScale, float yScale, const float *color, int style,
                                 const float *glowColor);
void R_AddCmdDrawConsoleTextDecode(const char *textPool, int poolSize, int firstChar, int charCount,
                                   const Font *font, float x, float y, float xScale, float yScale, const float *color,
                                   int style, const float *glowColor, const Material *fxMaterial,
                                   const Material *fxMaterialGlow, int fxBirthTime, int fxLetterTime,
                                   int fxDecayStartTime, int fxDecayDuration);

void R_AddCmdSetCustomConstant(int type, const float vec[4]);
void R_AddCmdSetViewport(int x, int y, int width, int height);
void R_AddCmdSetScissor(bool enabled, int x, int y, int width, int height);
// whichToClear: 4 colour, 1 depth, 2 stencil.
void R_AddCmdClearScreen(int whichToClear, const float color[4], float depth, uint8_t stencil);
void R_AddCmdResolveComposite(void (*callback)(const GfxImage *image));
// The back end copies the composite target into the image, builds its mips and calls back with
// the pointer.
void R_AddCmdCopyImageGenMip(void (*callback)(void *userData), GfxImage *image, void *userData);
// The quadCount x 4 vertices for the caller to fill; null when the list is full.
GfxQuadVertex2D *R_AddCmdDrawQuadList2D(const Material *material, int quadCount);
void R_AddCmdProjectionSet();
void R_AddCmdDrawFramed(float x, float y, float width, float height, float borderX, float borderY, float borderST,
                        uint32_t flags, const float *color, const Material *material);
void R_AddCmdConstantSet(const GfxShaderConstantSet *constantSet);
