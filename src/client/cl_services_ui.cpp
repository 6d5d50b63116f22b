#include "client/cl_services_ui.h"

#include <cstdio>
#include <cstring>

#include "client/cl_field.h"
#include "client/cl_input.h"
#include "client/cl_keys.h"
#include "qcommon/cmd.h"
#include "universal/q_shared.h"

namespace {

ClientDrawSink s_drawSink;
void *s_drawSinkContext;

void Emit(ClientDrawCall &call, const float *colour)
{
    if (!s_drawSink)
        return;
    for (int i = 0; i < 4; ++i)
        call.colour[i] = colour ? colour[i] : 1.0f;
    s_drawSink(&call, s_drawSinkContext);
}

bool Transparent(const float *colour)
{
    return colour && colour[3] == 0.0f;
}

// A picture draws nothing when fully transparent.
void EmitPicture(ClientDrawKind kind, float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                 float angle, float extra, const float *colour, const Material *material)
{
    if (Transparent(colour))
        return;
    ClientDrawCall call{};
    call.kind = kind;
    call.x = x, call.y = y, call.w = w, call.h = h;
    call.s0 = s0, call.t0 = t0, call.s1 = s1, call.t1 = t1;
    call.angle = angle;
    call.extra = extra;
    call.material = material;
    Emit(call, colour);
}

// Text draws keep their colour whatever its alpha.
void EmitText(ClientDrawKind kind, const char *text, int maxChars, const Font *font, float x, float y, float xScale,
              float yScale, const float *colour, int style, int cursorPos, char cursorChar)
{
    ClientDrawCall call{};
    call.kind = kind;
    call.x = x, call.y = y;
    call.text = text;
    call.maxChars = maxChars;
    call.font = font;
    call.xScale = xScale, call.yScale = yScale;
    call.style = style;
    call.cursorPos = cursorPos;
    call.cursorChar = cursorChar;
    Emit(call, colour);
}

} // namespace

void CL_SetDrawSinkForTest(ClientDrawSink sink, void *context)
{
    s_drawSink = sink;
    s_drawSinkContext = context;
}

void CL_DrawStretchPicPhysical(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                               const float *colour, const Material *material)
{
    EmitPicture(CL_DRAW_STRETCH_PIC, x, y, w, h, s0, t0, s1, t1, 0.0f, 0.0f, colour, material);
}

void CL_DrawStretchPicPhysicalRotateXY(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                                       float angle, const float *colour, const Material *material)
{
    EmitPicture(CL_DRAW_STRETCH_PIC_ROTATED, x, y, w, h, s0, t0, s1, t1, angle, 0.0f, colour, material);
}

void CL_DrawStretchPicPhysicalExtra(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                                    float extra, const float *colour, const Material *material)
{
    EmitPicture(CL_DRAW_STRETCH_PIC_EXTRA, x, y, w, h, s0, t0, s1, t1, 0.0f, extra, colour, material);
}

void CL_DrawStretchPic(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                       int vertAlign, float s0, float t0, float s1, float t1, const float *colour,
                       const Material *material)
{
    ScrPlace_ApplyRect(placement, &x, &y, &w, &h, horzAlign, vertAlign);
    CL_DrawStretchPicPhysical(x, y, w, h, s0, t0, s1, t1, colour, material);
}

void CL_DrawQuadPicPhysical(const float verts[4][2], const float *colour, const Material *material)
{
    if (Transparent(colour))
        return;
    ClientDrawCall call{};
    call.kind = CL_DRAW_QUAD_PIC;
    std::memcpy(call.quad, verts, sizeof(call.quad));
    call.material = material;
    Emit(call, colour);
}

void CL_DrawTextPhysical(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                         float yScale, const float *colour, int style)
{
    EmitText(CL_DRAW_TEXT, text, maxChars, font, x, y, xScale, yScale, colour, style, 0, 0);
}

void CL_DrawTextWithCursor(const char *text, int maxChars, const Font *font, float x, float y, float xScale,
                           float yScale, const float *colour, int style, int cursorPos, char cursorChar)
{
    EmitText(CL_DRAW_TEXT_WITH_CURSOR, text, maxChars, font, x, y, xScale, yScale, colour, style, cursorPos,
             cursorChar);
}

// The menus' key calls, over the key bindings and edit fields of the key layer.
bool Key_GetOverstrike(int localClientNum)
{
    return Key_GetOverstrikeMode(localClientNum);
}

void Key_SetOverstrike(int localClientNum, bool on)
{
    Key_SetOverstrikeMode(localClientNum, on);
}

const char *Key_GetBinding(int localClientNum, int key)
{
    return Key_GetBindingText(localClientNum, key);
}

void Key_BindCommand(int localClientNum, int bindingSet, int key, const char *command)
{
    if (!command || !command[0] || bindingSet < 0 || bindingSet >= BIND_INDEX_COUNT)
        return;
    const int binding = Key_GetBindingIndex(command);
    if (binding)
        Key_SetBinding(localClientNum, key, binding, bindingSet);
    else if (bindingSet == 0)
        Key_SetCommandText(localClientNum, key, command);
}

void Key_UnbindCommand(int localClientNum, int bindingSet, const char *command)
{
    if (!command || !command[0] || bindingSet < 0 || bindingSet >= BIND_INDEX_COUNT)
        return;
    const int binding = Key_GetBindingIndex(command);
    for (int key = 0; key < MAX_KEYS; ++key) {
        KeyRecord &record = Key_GetKeyboardState(localClientNum)->keys[key];
        if (binding && record.binding[bindingSet] == binding)
            Key_SetBinding(localClientNum, key, 0, bindingSet);
        else if (!binding && bindingSet == 0 && record.command && !I_stricmp(record.command, command))
            Key_SetCommandText(localClientNum, key, "");
    }
}

int Key_GetKeysForCommand(int localClientNum, int bindingSet, const char *command, int *keys)
{
    keys[0] = keys[1] = -1;
    if (!command || !command[0] || bindingSet < 0 || bindingSet >= BIND_INDEX_COUNT)
        return 0;
    const int binding = Key_GetBindingIndex(command);
    if (binding)
        return Key_GetKeysForBinding(keys, localClientNum, binding, bindingSet, 0);
    return bindingSet == 0 ? Key_GetKeysForCommandText(keys, localClientNum, command, 0) : 0;
}

void CL_ButtonCommand(int localClientNum, const char *command, int key, float value)
{
    if (!command || !command[0])
        return;
    if (const int binding = Key_GetBindingIndex(command)) {
        IN_ExecBinding(localClientNum, binding, key, value);
        return;
    }
    char line[1024];
    std::snprintf(line, sizeof(line), "%s\n", command);
    Cbuf_AddText(localClientNum, line);
}
