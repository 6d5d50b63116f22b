#pragma once
// Client drawing helpers for the menus, the client game and the console: text and picture
// wrappers over the renderer's 2-D commands, the two animated loading spinners (real pixels, or a
// virtual rectangle through a screen placement) and the HUD-visibility tests.

#include "client/cl_scrplace.h"

struct Font;
struct Material;

// Pictures, quads and plain texts, in real pixels unless a placement is given. A picture whose
// colour has alpha 0 queues nothing; a null colour is white.
void CL_DrawStretchPicPhysical(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                               const float *colour, const Material *material);
void CL_DrawStretchPicPhysicalRotatedXY(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                                       float angle, const float *colour, const Material *material);
// With the picture's vertex w (the other forms pass 1), drawn without the alpha test.
void CL_DrawStretchPicPhysicalNoAlphaTest(float x, float y, float w, float width, float height, float s0, float t0,
                                          float s1, float t1, const float *colour, const Material *material);
// While two players share the screen (r_dualPlayActive) the picture is squashed to half its
// height about its vertical centre, or widened to twice its width about its horizontal centre;
// otherwise a plain picture.
void CL_DrawStretchPicPhysicalHalfHeight(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                                         const float *colour, const Material *material);
void CL_DrawStretchPicPhysicalDoubleWidth(float x, float y, float w, float h, float s0, float t0, float s1,
                                          float t1, const float *colour, const Material *material);
void CL_DrawStretchPic(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                       int vertAlign, float s0, float t0, float s1, float t1, const float *colour,
                       const Material *material);
// As CL_DrawStretchPic; while two players share the screen (r_dualPlayActive) a picture not
// aligned to the full height is squashed to half its placed height about its centre.
void CL_DrawStretchPicDualPlay(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                               int vertAlign, float s0, float t0, float s1, float t1, const float *colour,
                               const Material *material);
// As CL_DrawStretchPicDualPlay with the picture's vertex w.
void CL_DrawStretchPicWithW(const ScreenPlacement *placement, float x, float y, float w, float width, float height,
                            int horzAlign, int vertAlign, float s0, float t0, float s1, float t1,
                            const float *colour, const Material *material);
// The texture coordinates turn by rotation degrees about (centerS, centerT); no dual-play squash.
void CL_DrawStretchPicRotatedST(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                                int vertAlign, float centerS, float centerT, float radiusST, float scaleFinalS,
                                float scaleFinalT, float rotation, const float *colour, const Material *material);
// A framed picture in real pixels: borders sizeX wide and sizeY high, whose texture border is
// value; flags 1, 2, 4 and 8 keep the left, right, top and bottom border.
void CL_DrawSizedPic(float x, float y, float w, float h, float sizeX, float sizeY, float value, int flags,
                     const float *colour, const Material *material);
// A filled rectangle in real pixels in the client's white material (nothing before the renderer
// registers it).
void CL_DrawRect(float x, float y, float w, float h, const float *colour);
// w is the quad's vertex w.
void CL_DrawQuadPicPhysical(const float verts[4][2], const float *colour, const Material *material, float w = 1.0f);
void CL_DrawTextPhysical(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                         float yScale, const float *colour, int style);
void CL_DrawTextWithCursor(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                           float yScale, const float *colour, int style, int cursorPos, char cursorChar);
// White text in the client's fixed (console) font through the client game's text drawer.
void CL_DrawClientText(float x, float y, const char *text, float xScale, float yScale);


enum : int {
    CL_SPINNER_MAX_SIZE = 64,
    CL_SPINNER_WEDGES = 8,
};

// The wedge picture "spinner_wedge", set when the renderer starts.
void CL_SetSpinnerMaterial(const Material *material);

void CL_DrawSpinnerPhysical(float x, float y, float w, float h, const float *colour);
void CL_DrawSpinner(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                    int vertAlign, const float *colour);
// progress 0..1 fills the wedges in turn; red turns to green as it grows.
void CL_DrawProgressSpinnerPhysical(float x, float y, float w, float h, float progress);
void CL_DrawProgressSpinner(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                            int vertAlign, float progress);

// Whether the HUD draws: always with "cl_hudDrawsBehindUI"; while the menus hold the keys only
// when the local client asks for the HUD with the menus.
bool CL_ShouldDrawHud(int localClientNum);
int CL_IsUICatcherUp(int localClientNum);

// Text wrappers: the "Physical" ones take real pixels; the others take a virtual position and
// scale that the placement and alignment codes convert first. Each forwards to one text command:
// 1 padded, 2 plain, 3 with a cursor, 4 glowing, 5 with the fade effect, 6 scrambled (real pixels
// only), 7 redacted.
void CL_DrawText(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x, float y,
                 int horzAlign, int vertAlign, float xScale, float yScale, const float *colour, int style);
void CL_DrawTextRotate(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                       float y, float rotation, int horzAlign, int vertAlign, float xScale, float yScale,
                       const float *colour, int style);
void CL_DrawTextPhysical1(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                          float yScale, const float *colour, int style, float textPadding);
void CL_DrawText1(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                  float y, int horzAlign, int vertAlign, float xScale, float yScale, const float *colour, int style,
                  float textPadding);
void CL_DrawTextPhysical3(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                          float yScale, const float *colour, int style, int cursorPos, char cursorLetter);
void CL_DrawText3(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                  float y, int horzAlign, int vertAlign, float xScale, float yScale, const float *colour, int style,
                  int cursorPos, char cursorLetter);
void CL_DrawTextPhysical4(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                          float yScale, const float *colour, int style, const float *glowColour, bool forceGlow);
void CL_DrawTextPhysical5(const char *text, int maxChars, const Font *font, float x, float y, float rotation,
                          float xScale, float yScale, const float *colour, int style, const float *glowColour,
                          const Material *fxMaterial, const Material *fxMaterialGlow, int fxBirthTime,
                          int fxLetterTime, int fxDecayStartTime, int fxDecayDuration);
void CL_DrawText5(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                  float y, float rotation, int horzAlign, int vertAlign, float xScale, float yScale,
                  const float *colour, int style, const float *glowColour, const Material *fxMaterial,
                  const Material *fxMaterialGlow, int fxBirthTime, int fxLetterTime, int fxDecayStartTime,
                  int fxDecayDuration);
void CL_DrawTextPhysical6(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                          float yScale, const float *colour, int style, const float *glowColour,
                          const Material *fxMaterial, const Material *fxMaterialGlow, int fxBirthTime,
                          int fxLetterTime, int fxDecayStartTime, int fxDecayDuration);
void CL_DrawText7(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                  float y, int horzAlign, int vertAlign, float xScale, float yScale, const float *colour, int style,
                  const float *glowColour, const Material *fxMaterial, const Material *fxMaterialGlow,
                  int fxBirthTime, int fxLetterTime, int fxDecayStartTime, int fxDecayDuration,
                  int fxRedactDecayStartTime, int fxRedactDecayDuration);

// Texts with the typewriter, the pop-in and the redact letter effects; the Physical ones in real
// pixels.
void CL_DrawTextPhysicalWithTypewriterEffect(const char *text, int maxChars, const Font *font, float x, float y,
                                             float xScale, float yScale, const float *colour, int style,
                                             const float *glowColour, const Material *fxMaterial,
                                             const Material *fxMaterialGlow, int fxBirthTime, int fxLetterTime,
                                             int fxDecayStartTime, int fxDecayDuration);
void CL_DrawTextWithTypewriterEffect(const ScreenPlacement *placement, const char *text, int maxChars,
                                     const Font *font, float x, float y, int horzAlign, int vertAlign, float xScale,
                                     float yScale, const float *colour, int style, const float *glowColour,
                                     const Material *fxMaterial, const Material *fxMaterialGlow, int fxBirthTime,
                                     int fxLetterTime, int fxDecayStartTime, int fxDecayDuration);
void CL_DrawTextPhysicalWithPopInEffect(const char *text, int maxChars, const Font *font, float x, float y,
                                        float xScale, float yScale, const float *colour, int style,
                                        const float *glowColour, const Material *fxMaterial,
                                        const Material *fxMaterialGlow, int fxBirthTime, int fxLetterTime,
                                        int fxDecayStartTime, int fxDecayDuration);
void CL_DrawTextWithPopInEffect(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font,
                                float x, float y, int horzAlign, int vertAlign, float xScale, float yScale,
                                const float *colour, int style, const float *glowColour, const Material *fxMaterial,
                                const Material *fxMaterialGlow, int fxBirthTime, int fxLetterTime,
                                int fxDecayStartTime, int fxDecayDuration);
void CL_DrawTextPhysicalWithRedactEffect(const char *text, int maxChars, const Font *font, float x, float y,
                                         float xScale, float yScale, const float *colour, int style,
                                         const float *glowColour, const Material *fxMaterial,
                                         const Material *fxMaterialGlow, int fxBirthTime, int fxLetterTime,
                                         int fxDecayStartTime, int fxDecayDuration, int fxRedactDecayStartTime,
                                         int fxRedactDecayDuration);

// The font of that path, or null where it cannot be had without ending the client: a fast-file
// font the loaded zones lack (an absent asset would be a fatal lookup), or a loose font before the
// renderer's registration opens.
Font *CL_RegisterFont(const char *fontName, int imageTrack);
void CL_DrawRotatedPicPhysical(float x, float y, float w, float h, float angle, float s0, float t0, float s1,
                               float t1, const float *colour, const Material *material);

// The font of CL_DrawClientText, registered when the renderer starts.
void CL_SetClientFont(const Font *font);
