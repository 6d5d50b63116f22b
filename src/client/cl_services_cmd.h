#pragma once
// Screen placement as the base library's scaling accessors use it.

// The 640 x 480 virtual screen mapped onto a viewport; all fields are 32-bit floats.
struct ScreenPlacement {
    float virtualToRealScale[2];
    float virtualToFullScale[2];
    float realToVirtualScale[2];
    float safeVirtualMin[2];
    float safeVirtualMax[2];
    float userVirtualMin[2];
    float userVirtualMax[2];
    float viewportOrigin[2];
    float viewportSize[2];
    float safeRealMin[2];
    float safeRealMax[2];
    float userRealMin[2];
    float userRealMax[2];
    float subScreenOffset[2];
    float hudScale;
};
static_assert(sizeof(ScreenPlacement) == 116);

// The HUD scale that split-screen placements copy.
extern float s_scrPlaceHudScale;

// The extra size scale of screen placement.
float ScrPlace_GetScaleFactor();
