#pragma once
// The zombies mode's full-screen fade that covers the swap of a gump (a swappable zone): it holds
// while the gump loads and then fades out. Main thread.

enum CgGumpFadeState {
    CG_GUMP_FADE_OFF = 0,
    CG_GUMP_FADE_STARTED = 1,
    CG_GUMP_FADE_LOADING = 2,
    CG_GUMP_FADE_FADING = 3,
};

struct CgGumpFade {
    int state;
    float colour[3];
    float alpha;
    int startTime;
};

// Starts the fade; false while one is already started or loading.
bool CG_BeginGumpLoadFade(int localClientNum);
// Advances the fade and covers the screen while its alpha is above 0.
void CG_DrawGumpLoadFade(int localClientNum);
const CgGumpFade *CG_GetGumpLoadFade(int localClientNum);
void CG_ResetGumpLoadFade(int localClientNum);
