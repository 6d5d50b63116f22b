#pragma once
// Server-driven HUD elements on the client: each networked element is laid out every frame into
// a cg_hudelem_t (strings, timers, key-binding directives, font, size, colour and position with
// their changes over time) and drawn in sort order.
#include <cstdint>

#include "client/cl_scrplace.h"
#include "game/g_hudelem.h"

struct Font;

enum : int {
    CG_HUDELEM_STRING_SIZE = 256,
    // Localized-string indexes the server may use (config strings 488 ..).
    CG_HUDELEM_MAX_LOCALIZED = 512,
    CS_HUDELEM_LOCALIZED_STRINGS = 488,
    CS_HUDELEM_MAPNAME = 19,
    CS_HUDELEM_GAMETYPE = 20,
    CS_HUDELEM_SERVER_MATERIALS = 2090,
    CG_HUDELEM_SORT_LIST = 2 * MAX_HUDELEMS,
    CG_HUDELEM_DIRECTIVE_STRING = 1024,
};

// Element flags the client reads.
enum : uint32_t {
    HUDELEM_FLAG_FOREGROUND = 0x1,
    HUDELEM_FLAG_HIDE_WHEN_DEAD = 0x2,
    HUDELEM_FLAG_GLOW_LABEL = 0x20,
    HUDELEM_FLAG_HIDE_IN_KILLCAM = 0x40,
    HUDELEM_FLAG_FADE_WHEN_TARGETED = 0x100,
    HUDELEM_FLAG_HIDE_IN_DEMO = 0x200,
    HUDELEM_FLAG_HIDE_WHEN_REMOTE = 0x400,
    HUDELEM_FLAG_HIDE_IN_SCOPE = 0x2000,
    HUDELEM_FLAG_DEMO_GAME_HUD = 0x8000,
    HUDELEM_FLAG_DEMO_FREE_CAMERA = 0x10000,
};

struct cg_hudelem_t {
    float x;
    float y;
    float width;
    float height;
    char label[CG_HUDELEM_STRING_SIZE];
    float labelWidth;
    char text[CG_HUDELEM_STRING_SIZE];
    float textWidth;
    const Font *font;
    float fontScale;
    float fontHeight;
    float color[4];
    int32_t time;
};

void CG_HudElemSetup(int localClientNum, const hudelem_t *elem, cg_hudelem_t *cghe);
// Localizes a message and replaces its key-binding directives; out holds 256 characters.
void CG_TranslateHudElemMessage(int localClientNum, const char *message, const char *context, char *out);
// Replaces the first directive at or after *searchPos in a string of at most 1023 characters.
bool CG_ReplaceNextDirective(int localClientNum, int *searchPos, int *dstLen, char *dstString);
void CG_HudElemGetBindingForDirective(char *out, int localClientNum, const char *directive);
void CG_HudElemColorToFloat(const hudelem_color_t *bytes, float *out);
float CG_HudElemOffsetY(const hudelem_t *elem, const cg_hudelem_t *cghe, float dh);
float CG_HudElemScaledWidth(const hudelem_t *elem, const cg_hudelem_t *cghe);
float CG_HudElemScaledHeight(const hudelem_t *elem, const cg_hudelem_t *cghe);
float CG_HudElemStringWidth(int localClientNum, const hudelem_t *elem, const char *text, const cg_hudelem_t *cghe);
int CG_HudElemTimerMsec(const hudelem_t *elem, const cg_hudelem_t *cghe);
// The timer texts of the TIMER and TENTHS_TIMER types for a time in ms.
void CG_HudElemTimerString(int msec, char *out, int size);
void CG_HudElemTenthsTimerString(int msec, char *out, int size);
// The server material of an index (1..255) registered for the HUD; null without one.
struct Material *CG_HudElemServerMaterial(int index, const char *suffix);

// Drawing.
void CG_Draw2dHudElems(int localClientNum, bool foreground);
int CG_GetSortedHudElems(int localClientNum, const hudelem_t **list);
// list holds MAX_GAME_HUDELEMS pointers.
int CG_GetSortedDebugHudElems(const hudelem_t **list);
void CG_DrawHudElemList(const hudelem_t *const *list, int count, int localClientNum, bool foreground, bool alive,
                        bool inKillcam);
void CG_DrawHudElem(const hudelem_t *elem, int localClientNum);
// The placement elements lay out and draw in: while an element is drawn, its own (its UI3D
// window's, else the view's); otherwise the local client's view placement.
const ScreenPlacement *CG_GetHudElemPlacement(int localClientNum);
