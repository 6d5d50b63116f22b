#pragma once
// The message windows the HUD and the menus draw (the four game message windows, the mini
// console and the error window): lines fade and scroll in and out, typewriter lines appear letter
// by letter with typing sounds; and the obituary and revive lines with their weapon icons.
#include <cstdint>

struct Font;
struct Material;
struct Message;
struct MessageWindow;

enum : int {
    // The layouts of a window: 0 and 3 old to new (3 grows upward), 1 and 2 new to old (1 grows
    // upward).
    MSGWND_MODE_OLD_TO_NEW_DOWN = 0,
    MSGWND_MODE_NEW_TO_OLD_UP = 1,
    MSGWND_MODE_NEW_TO_OLD_DOWN = 2,
    MSGWND_MODE_OLD_TO_NEW_UP = 3,
    ICON_ESCAPE_MAX = 5 + 255,
};

bool Con_IsValidGameMessageWindow(int index);
bool Con_IsGameMessageWindowActive(int localClientNum, int index);
// Draws game window windowIndex (below 4) at fontScale; nothing while the game is paused.
void Con_DrawGameMessageWindow(int localClientNum, int windowIndex, float x, float y, int horzAlign, int vertAlign,
                               const Font *font, float fontScale, const float *color, int textStyle, int textAlign,
                               int mode);
void Con_DrawMiniConsole(int localClientNum, int x, int y, float alpha);
void Con_DrawErrors(int localClientNum, int x, int y, float alpha);
void Con_DrawMessageWindow(MessageWindow *msgwnd, int localClientNum, int x, int y, int charHeight, int horzAlign,
                           int vertAlign, const Font *font, const float *color, int textStyle, float scale, int mode,
                           int textAlign);
// The opacity of a message at now: fading out before its end, fading or scrolling in after its
// start.
float Con_GetMessageAlpha(const Message *message, const MessageWindow *msgwnd, int now, bool scrollsIn);

// Appends the escape that draws the material as an icon of that size (in character heights) to
// text; false when it does not fit or the icon cannot be drawn.
bool CL_AppendIconEscape(char *text, int size, const Material *material, float width, float height, bool flip);
void CL_ObituaryMessage(int localClientNum, const char *attackerName, char attackerColor, const char *victimName,
                        char victimColor, const Material *iconShader, float iconWidth, float iconHeight,
                        bool flipIcon);
void CL_ReviveMessage(int localClientNum, const char *text, const Material *iconShader, float iconWidth,
                      float iconHeight, bool flipIcon);
// The typing and deleting sounds of a pulse text; lastSoundTime is kept by the caller.
void CL_TypewriterPulseSound(int localClientNum, int now, int charCount, int startTime, int letterTime,
                             int decayStartTime, int *lastSoundTime);
