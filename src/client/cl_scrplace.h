#pragma once
// Screen placement: every 2-D position and size of the client, the menus and the client game is
// authored on a virtual 640 x 480 screen; a placement maps it onto a viewport in pixels, with the
// safe area, the user-adjusted safe area and the centred 4:3 area of a wider display. Alignment
// codes 0 to 10 say which edge, centre or scale a value is relative to.

enum : int {
    SCRPLACE_VIRTUAL_WIDTH = 640,
    SCRPLACE_VIRTUAL_HEIGHT = 480,
    // UI contexts with a view placement (the menus count as many).
    SCRPLACE_UI_CONTEXTS = 1,
};

enum ScrPlaceAlign : int {
    SCRPLACE_ALIGN_SUBLEFT = 0,
    SCRPLACE_ALIGN_LEFT = 1,
    SCRPLACE_ALIGN_CENTER = 2,
    SCRPLACE_ALIGN_RIGHT = 3,
    SCRPLACE_ALIGN_FULLSCREEN = 4,
    SCRPLACE_ALIGN_NOSCALE = 5,
    SCRPLACE_ALIGN_TO640 = 6,
    SCRPLACE_ALIGN_CENTER_SAFEAREA = 7,
    SCRPLACE_ALIGN_USER_LEFT = 8,
    SCRPLACE_ALIGN_USER_CENTER = 9,
    SCRPLACE_ALIGN_USER_RIGHT = 10,
    SCRPLACE_ALIGN_COUNT = 11,
};

// The 640 x 480 virtual screen mapped onto a viewport; all fields are 32-bit floats and every
// real value is relative to the viewport's own corner.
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

// The view placement of each UI context, the whole display with and without its safe area.
// Until the renderer starts they map the virtual screen onto a 640 x 480 display.
extern ScreenPlacement g_scrPlaceView[SCRPLACE_UI_CONTEXTS];
extern ScreenPlacement g_scrPlaceFull;
extern ScreenPlacement g_scrPlaceFullUnsafe;
// The HUD scale that split-screen placements copy.
extern float s_scrPlaceHudScale;

const ScreenPlacement *ScrPlace_GetView(int localClientNum);
ScreenPlacement *ScrPlace_GetViewForSetup(int localClientNum);
ScreenPlacement *ScrPlace_GetContextView(int contextIndex);
const ScreenPlacement *ScrPlace_GetContextViewConst(int contextIndex);
// The extra size scale of screen placement.
float ScrPlace_GetScaleFactor();

// aspect is accepted and not used: the display's pixel aspect decides the 4:3 area.
void ScrPlace_SetupViewport(ScreenPlacement *placement, float x, float y, float width, float height, float aspect,
                            bool splitscreenHud);
void ScrPlace_SetupViewportFromPixels(ScreenPlacement *placement, int x, int y, int width, int height, float aspect,
                                      bool splitscreenHud);
// As ScrPlace_SetupViewport with both safe-area ratios taken as 1; the ratio dvars keep their values.
void ScrPlace_SetupUnsafeViewport(ScreenPlacement *placement, int x, int y, int width, int height, float aspect,
                                  bool splitscreenHud);
// The three placements for the whole display, in the order the client sets them up when the
// renderer has started or the display size changed.
void ScrPlace_SetupFullScreenPlacements();
// Puts the placements back to their 640 x 480 state.
void ScrPlace_Reset();

float ScrPlace_ApplyX(const ScreenPlacement *placement, float x, int horzAlign);
float ScrPlace_ApplyY(const ScreenPlacement *placement, float y, int vertAlign);
float ScrPlace_ApplyWidth(const ScreenPlacement *placement, float width, int horzAlign);
float ScrPlace_ApplyHeight(const ScreenPlacement *placement, float height, int vertAlign);
void ScrPlace_ApplyHudScale(float *x, float *y, float *w, float *h, float scale);
void ScrPlace_ApplyRect(const ScreenPlacement *placement, float *x, float *y, float *w, float *h, int horzAlign,
                        int vertAlign);
void ScrPlace_UpdateHudScale();
void ScrPlace_ResetHudScale();
