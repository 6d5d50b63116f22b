#pragma once
// Client script hooks into the menus, animation lengths, the 3-D UI windows and cinematics
// (cinematic playback is switched off in this build).

enum : int {
    CSCR_UI3D_WINDOWS = 6,
};

struct CScrUi3dWindow {
    float x;
    float y;
    float width;
    float height;
};
// The rectangle scripts last gave the 3-D UI window (0..CSCR_UI3D_WINDOWS-1).
const CScrUi3dWindow &CScr_GetUi3dWindow(int window);

// Function handlers.
void CScr_AnimateUI();
void CScr_ShowUI();
void CScr_GetAnimLength();
void CScr_UI3DSetWindow();
// playbink and stopbink alike: cinematics are switched off.
void CScr_PlayBink();
void CScr_GetBinkLength();
void CScr_IsBinkFinished();
