#pragma once
// One screen refresh of the client: throttled before the game is active, skipped inside a
// refresh and while an error is handled; the frame itself opens the renderer frame, draws the
// overlays and the console, and issues the commands.

enum : int {
    CL_REFRESH_INTERVAL_MS = 16,
    CL_REFRESH_LOADING_INTERVAL_MS = 33,
    CL_CUBEMAP_SHOT_NAME_MAX = 40,
};

void CL_UpdateScreen();
// A refresh only while assets do not come from fast files (loaders that want the screen to move).
void CL_UpdateScreenIfEnabled();
// Client start-up: refreshes do nothing before this.
void CL_EnableScreenRefresh();
void CL_UpdateScreenFrame();
// The overlays drawn last in every frame: the console and the developer GUI.
void CL_DrawScreen(int localClientNum);

// The menus' queries: a game in progress that is not a demo; a key's display name, bounded.
bool CL_IsLiveGameActive(int localClientNum);
void CL_KeynumToStringBuf(int keynum, int flags, char *buffer, int size);

void CL_CubemapShot_f();
// Draws the six faces at that size and writes them as "env/<baseName>_<face>.tga"; with lighting
// (r, g, b) the faces become a diffuse lighting cube first.
void CL_TakeCubemapShot(int size, const char *baseName, const float *lighting, float n0, float n1);
void CL_HiResScreenshot_f();

// Test-only: frames run so far; switches refreshes on or off and forgets the last refresh time.
int CL_GetScreenFrameCountForTest();
void CL_SetScreenRefreshEnabledForTest(bool enabled);
