#pragma once
// One screen refresh of the client: throttled before the game is active, skipped inside a
// refresh and while an error is handled; the frame opens the renderer frame, hands the sound
// settings over, draws each local client's view, the 2-D pass of the connection state, the
// overlays and the console, and issues the commands. Beside it: the loading indicator, the menu
// start and stop, and the small queries the menus make about the connection.
#include <cstdint>

struct Font;

enum : int {
    CL_REFRESH_INTERVAL_MS = 16,
    CL_REFRESH_LOADING_INTERVAL_MS = 33,
    CL_CUBEMAP_SHOT_NAME_MAX = 40,
    CL_CLIENT_UI_TEXT_SIZE = 1024,
};

// What the menus read of a local client's connection.
struct ClientUIState {
    int32_t connState;
    int32_t connectPacketCount;
    char servername[CL_CLIENT_UI_TEXT_SIZE];
    char messageString[CL_CLIENT_UI_TEXT_SIZE];
    uint8_t areTexturesLoaded;
    uint8_t reserved; // the connection record keeps nothing after the texture byte: 0
};

void CL_UpdateScreen();
// A refresh only while assets do not come from fast files (loaders that want the screen to move).
void CL_UpdateScreenIfEnabled();
// Client start-up: refreshes do nothing before this.
void CL_EnableScreenRefresh();
void CL_UpdateScreenFrame();
// One local client's game view; false when nothing was drawn.
bool CL_CGameRendering(int localClientNum);
// Whether the client game's view of this frame already refreshed the menus over it.
bool CL_UIRefreshedThisFrame(int localClientNum);
// The 2-D pass of the connection state: menus, connect and loading screens.
void CL_DrawScreenField(int localClientNum, bool anyViewDrawn);
// The overlays drawn last in every frame: the console and the developer GUI.
void CL_DrawScreen(int localClientNum);
// The loading indicator: a black screen with the spinner and the logo.
void SCR_DrawPleaseWait();
// Text in the console font with its top at y.
void SCR_DrawConsoleFontText(float x, float y, const char *text, const float *colour);

// The menus' start and stop; CL_ShutdownUI is false when they were not started.
void CL_InitUI();
bool CL_ShutdownUI();

// The menus' queries: a game in progress that is not a demo; a key's display name, bounded.
bool CL_IsLiveGameActive(int localClientNum);
void CL_KeynumToStringBuf(int keynum, int flags, char *buffer, int size);
void CL_GetClientState(int localClientNum, ClientUIState *state);
// A client's name (with its clan tag when asked) or clan tag from the current snapshot, bounded
// and without colour codes; false (and an empty buffer) when the snapshot does not hold it.
bool CL_GetClientName(int localClientNum, int clientNum, char *buffer, int size, bool withClanTag);
bool CL_GetClientClanTag(int localClientNum, int clientNum, char *buffer, int size);
// The menus' world blur while they hold the keys; 0 otherwise.
float CL_GetMenuBlurRadius(int localClientNum);

void CL_CubemapShot_f();
// Draws the six faces at that size and writes them as "env/<baseName>_<face>.tga"; with lighting
// (r, g, b) the faces become a diffuse lighting cube first.
void CL_TakeCubemapShot(int size, const char *baseName, const float *lighting, float n0, float n1);
// The file-name suffix of cube-map face 1 to 6 ("_rt", "_lf", "_bk", "_ft", "_up", "_dn"); "" otherwise.
const char *CL_CubemapShotFaceSuffix(int face);
void CL_HiResScreenshot_f();

// The screen refresh: on once the client has started it; the refresh under way; when the last
// refresh before the game passed the throttle; the frames run so far.
struct ClientScreenRefresh {
    bool enabled;
    bool insideRefresh;
    int lastThrottleTime;
    int frameCount;
};
extern ClientScreenRefresh cl_screenRefresh;
// Shows or hides the platform's mouse cursor (the user32 display count moves once per change).
void CL_ShowSystemCursor(bool show);
bool CL_IsSystemCursorShown();
// Moves the system cursor to a point of the game window in real pixels (nowhere without a window).
void CL_SetCursorPos(int x, int y);
// Posts WM_SETCURSOR to the game window so that it sets its cursor again.
void CL_PostSetCursor();
