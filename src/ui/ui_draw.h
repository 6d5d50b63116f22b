#pragma once
// The UI's 2-D draw helpers: rectangles in the 640 x 480 virtual space of a screen placement
// with their alignment codes, turned into the client's draws in real pixels. Everything draws
// with the UI's white material unless a material is given; without it (the UI start-up
// registers it) nothing is drawn.
struct Font;
struct Material;
struct ScreenPlacement;

// Materials the UI start-up registers; null until then (always on the dedicated server).
struct UiAssets {
    Material *whiteMaterial;
    Material *scrollBarArrowLeft;  // "ui_scrollbar_arrow_left"
    Material *scrollBarArrowRight; // "ui_scrollbar_arrow_right"
    Material *scrollBar;           // "menu_mp_lobby_scrollbar_main"
    Material *scrollBarThumb;      // "menu_mp_lobby_scrollbar_block"
    Material *arrowMaterial;       // list and multi-value arrows
    Material *sliderThumb;
    Material *cursor;         // "ui_cursor"
    Material *blur;           // "ui_blur"
    Material *lineGraph;      // "ui_line_graph"
    Material *notTalkingIcon; // "nottalkingicon"
    Material *talkingIcon;    // "talkingicon"
    Material *voiceOff;       // "voice_off"
};
extern UiAssets g_uiAssets;

void UI_DrawHandlePic(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                      int vertAlign, const float *colour, const Material *material);
void UI_DrawHandlePicExtra(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                           int vertAlign, const float *colour, float extra, const Material *material);
void UI_DrawRotatedPic(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                       int vertAlign, float angle, const float *colour, const Material *material);
// The framed picture: the border size is mapped on each axis by the alignment codes; value is the
// texture border and flags the sides kept (1 left, 2 right, 4 top, 8 bottom).
void UI_DrawScaledBorderPic(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                            int vertAlign, float size, float value, int flags, const float *colour,
                            const Material *material);
void UI_DrawLoadingBar(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                       int vertAlign, const float *colour, const Material *material);
void UI_DrawWhitePhysical(float x, float y, float w, float h, const float *colour);
void UI_FillRect(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign, int vertAlign,
                 const float *colour);
// The client's rectangle over the placed rectangle.
void UI_DrawRectPlacement(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                          int vertAlign, const float *colour);
void UI_DrawRectWithProgress(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                             int vertAlign, const float *colour);
void UI_DrawVerticalEdges(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                          int vertAlign, float thickness, const float *colour);
void UI_DrawHorizontalEdges(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                            int vertAlign, float thickness, const float *colour);
void UI_DrawRect(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign, int vertAlign,
                 float thickness, const float *colour);
void UI_DrawBevel(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign, int vertAlign,
                  float inset, const float *firstColour, const float *secondColour);

void UI_DrawTextScaled(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, int style,
                       float x, float y, int horzAlign, int vertAlign, float scale, const float *colour);
// Maps x and y through the placement and draws at the given scale as it is (no text-scale
// normalisation).
void UI_DrawTextPhysicalPlaced(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font,
                               float x, float y, int horzAlign, int vertAlign, float scale, const float *colour,
                               int style);
// Whole-pixel placement; the special flag draws with the glow colour through the client's
// extended text draw.
void UI_DrawTextRounded(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x,
                        float y, int horzAlign, int vertAlign, float scale, const float *colour, int style,
                        const float *glowColour = nullptr, bool special = false);
// The same turned by the rotation (degrees) about its start.
void UI_DrawTextRoundedRotated(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font,
                               float x, float y, float rotation, int horzAlign, int vertAlign, float scale,
                               const float *colour, int style);
void UI_DrawTextWithCursor(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font,
                           float x, float y, int horzAlign, int vertAlign, float scale, const float *colour,
                           int cursorPos, char cursorChar, int style);
// The text (1,023 characters at most) copied into out (1,024 bytes) with every "[{directive}]"
// replaced through the client game's directive replacement; a malformed directive or a result too
// long for out is that replacement's drop error.
void UI_ExpandKeyBindings(int localClientNum, const char *text, char *out);
// Whether every "[{" of the text has a directive and a "}]" after it.
bool UI_DirectivesAreClosed(const char *text);
// Replaces each "[{command}]" by the key bound to the command (drop error without the "}]"),
// then blinks the glyphs and draws at whole pixels.
void UI_DrawTextWithBindings(int localClientNum, const ScreenPlacement *placement, const char *text, int maxChars,
                             const Font *font, float x, float y, int horzAlign, int vertAlign, float scale,
                             const float *colour, int style);
void UI_DrawText(const ScreenPlacement *placement, const char *text, int maxChars, const Font *font, float x, float y,
                 int horzAlign, int vertAlign, float scale, const float *colour, int style, int localClientNum);

// The loading progress the bars show: with fast files their smoothed progress; without, the hunk
// used against the map's expected usage (0 while none is expected). Forced complete reads 1.
void UI_SetLoadingComplete(bool complete);
float UI_GetLoadingProgress();
