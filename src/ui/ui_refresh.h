#pragma once
// The UI's part of a client frame: the menu runtime's update, the open menus, the toast popup's
// timing and the developer overlays (the build line, the session modes, the match history).
// The dedicated server has no client frame and never refreshes the UI.

enum : int {
    UI_BUILD_NUMBER = 32,
    UI_NETWORK_VERSION = 30,
    UI_OVERLAY_HEADER_INDENT = 75,
    UI_OVERLAY_LINE_STEP = 10,
    UI_OVERLAY_LINE_CHARS = 64,
};

void UI_Refresh(int localClientNum);
void UI_FrameUpdate(int localClientNum);
void UI_DrawBuildVersion(int localClientNum, int contextIndex);
void UI_DrawSessionModeInfo(int localClientNum, int contextIndex);
void UI_DrawGameModeHistory(int localClientNum);
