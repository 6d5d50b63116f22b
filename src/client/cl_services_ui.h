#pragma once
// What the menus ask of the client before its screen layer and key routing exist: the 2-D draws
// in real pixels, the key layer's edit overstrike mode,
// and key bindings. The dedicated server has no
// screen: the draws go nowhere unless a test installs a sink.
#include <cstdint>

#include "client/cl_scrplace.h"

struct Material;
struct Font;

enum ClientDrawKind : int32_t {
    CL_DRAW_STRETCH_PIC = 0,
    CL_DRAW_STRETCH_PIC_ROTATED = 1,
    CL_DRAW_STRETCH_PIC_EXTRA = 2,
    CL_DRAW_QUAD_PIC = 3,
    CL_DRAW_TEXT = 4,
    CL_DRAW_TEXT_WITH_CURSOR = 5,
};

// One 2-D draw in real pixels as the renderer would receive it.
struct ClientDrawCall {
    ClientDrawKind kind;
    float x, y, w, h;
    float s0, t0, s1, t1;
    float angle; // rotated pictures, degrees
    float extra;
    float quad[4][2];
    float colour[4];
    const Material *material;
    const Font *font;
    const char *text; // valid during the call only
    int32_t maxChars;
    float xScale, yScale;
    int32_t style;
    int32_t cursorPos;
    char cursorChar;
};

// Test-only: receives every draw (null: draws go nowhere, as on the dedicated server).
typedef void (*ClientDrawSink)(const ClientDrawCall *call, void *context);
void CL_SetDrawSinkForTest(ClientDrawSink sink, void *context);

void CL_DrawStretchPicPhysical(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                               const float *colour, const Material *material);
void CL_DrawStretchPicPhysicalRotateXY(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                                       float angle, const float *colour, const Material *material);
void CL_DrawStretchPicPhysicalExtra(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                                    float extra, const float *colour, const Material *material);
void CL_DrawStretchPic(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                       int vertAlign, float s0, float t0, float s1, float t1, const float *colour,
                       const Material *material);
void CL_DrawQuadPicPhysical(const float verts[4][2], const float *colour, const Material *material);
void CL_DrawTextPhysical(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                         float yScale, const float *colour, int style);
void CL_DrawTextWithCursor(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                           float yScale, const float *colour, int style, int cursorPos, char cursorChar);

// The key layer's edit-field overstrike mode (cl_field).
bool Key_GetOverstrike(int localClientNum);
void Key_SetOverstrike(int localClientNum, bool on);
// The command bound to a key in binding set 0 (its binding or its command text); null when none.
const char *Key_GetBinding(int localClientNum, int key);

// Binds a key to a command in binding set 0 or 1, or unbinds every key of the command there.
void Key_BindCommand(int localClientNum, int bindingSet, int key, const char *command);
void Key_UnbindCommand(int localClientNum, int bindingSet, const char *command);
// The number of keys (0..2) bound to the command in the binding set.
int Key_GetKeysForCommand(int localClientNum, int bindingSet, const char *command, int *keys);

// Runs a key's bound command: a binding number through the input code, other text as a command.
void CL_ButtonCommand(int localClientNum, const char *command, int key, float value);
