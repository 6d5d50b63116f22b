#pragma once
// Client drawing helpers for the menus, the client game and the console: the two animated
// loading spinners (real pixels, or a virtual rectangle through a screen placement) and the
// HUD-visibility tests.
#include "client/cl_scrplace.h"

struct Material;

enum : int {
    CL_SPINNER_MAX_SIZE = 64,
    CL_SPINNER_WEDGES = 8,
};

// The wedge picture "spinner_wedge", set when the renderer starts.
void CL_SetSpinnerMaterial(const Material *material);

void CL_DrawSpinnerPhysical(float x, float y, float w, float h, const float *colour);
void CL_DrawSpinner(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                    int vertAlign, const float *colour);
// progress 0..1 fills the wedges in turn; red turns to green as it grows.
void CL_DrawProgressSpinnerPhysical(float x, float y, float w, float h, float progress);
void CL_DrawProgressSpinner(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                            int vertAlign, float progress);

// Whether the HUD draws: always with "cl_hudDrawsBehindUI"; while the menus hold the keys only
// when the local client asks for the HUD with the menus.
bool CL_ShouldDrawHud(int localClientNum);
int CL_IsUICatcherUp(int localClientNum);
