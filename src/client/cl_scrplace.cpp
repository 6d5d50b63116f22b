/*
 * Converts positions and sizes from a virtual 640 x 480 screen into real pixels, with one
 * alignment code per axis choosing the anchor and the scale. The setup functions fill a
 * ScreenPlacement from a viewport, the display configuration, the safe-area ratios and the
 * player's profile; the apply functions then only read it. The display configuration must
 * therefore be filled before setup, and a placement must be set up again when any of those inputs
 * changes. The placements and the HUD scale are globals shared by all callers, and the views are
 * looked up by UI context rather than by client.
 */
#include "client/cl_scrplace.h"

#include <cmath>
#include <cstring>

#include "client/cl_dvars.h"
#include "gfx_d3d/r_dvars.h"
#include "client/client.h"
#include "game/g_gamerprofile.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

constexpr float ASPECT_4_3 = 1.3333334f;
// The reciprocals of 640 and 480; a pixel size times one of them gives pixels per virtual unit.
constexpr float INV_VIRTUAL_WIDTH = 0.0015625f;
constexpr float INV_VIRTUAL_HEIGHT = 0.0020833334f;
constexpr int UNSET_BYTE = 0xB0;

// The virtual screen on a 640 x 480 display, what every placement is before the renderer starts.
ScreenPlacement MakeVirtualPlacement()
{
    // Value initialisation leaves the origins, offsets and safe minimums at 0. With the scales at
    // 1 below, a virtual unit is exactly one pixel.
    ScreenPlacement placement{};
    for (int axis = 0; axis < 2; ++axis) {
        placement.virtualToRealScale[axis] = 1.0f;
        placement.virtualToFullScale[axis] = 1.0f;
        placement.realToVirtualScale[axis] = 1.0f;
    }
    placement.safeVirtualMax[0] = placement.userVirtualMax[0] = placement.viewportSize[0] = 640.0f;
    placement.safeVirtualMax[1] = placement.userVirtualMax[1] = placement.viewportSize[1] = 480.0f;
    placement.safeRealMax[0] = placement.userRealMax[0] = 640.0f;
    placement.safeRealMax[1] = placement.userRealMax[1] = 480.0f;
    placement.hudScale = 1.0f;
    return placement;
}

// Untouched template that ScrPlace_Reset copies over the live placements.
const ScreenPlacement s_virtualPlacement = MakeVirtualPlacement();

// A ratio dvar that is missing reads as the whole display.
float SafeAreaRatio(const dvar_t *dvar)
{
    return dvar ? Dvar_GetFloat(dvar) : 1.0f;
}

// Decides whether positions follow the HUD scale. Sizes follow it regardless of this dvar.
bool HudOffsetsUseScale()
{
    return Dvar_GetBool(cg_hudSplitscreenOffsetsUseScale);
}

float PixelAspect()
{
    const float aspect = cls.vidConfig.pixelAspect;
    // The result is used as a divisor in ScrPlace_SetupViewport, so zero, negative, infinite and
    // NaN values count as square pixels.
    return std::isfinite(aspect) && aspect > 0.0f ? aspect : 1.0f;
}

// Cuts the viewport with the display's safe rectangle and gives the remainder relative to the
// viewport's own corner, in pixels and in virtual units. fx and fy correct the virtual result for
// the part of the viewport that the virtual screen does not cover.
void CalcSafeArea(float x, float y, float w, float h, float fx, float fy, float ratioHorz, float ratioVert,
                  float *realMin, float *realMax, float *virtualMin, float *virtualMax)
{
    ASSERT_MSG(ratioHorz >= 0.0f && ratioHorz <= 1.0f, "safeAreaRatioHorz not in [0, 1]\n\t%g not in [%g, %g]",
               ratioHorz, 0.0, 1.0);
    ASSERT_MSG(ratioVert >= 0.0f && ratioVert <= 1.0f, "safeAreaRatioVert not in [0, 1]\n\t%g not in [%g, %g]",
               ratioVert, 0.0, 1.0);
    const int displayWidth = cls.vidConfig.displayWidth;
    const int displayHeight = cls.vidConfig.displayHeight;
    ASSERT(displayWidth > 0 && displayHeight > 0);
    ASSERT(x >= 0.0f && y >= 0.0f && w > 0.0f && h > 0.0f);
    ASSERT_MSG(x + w <= displayWidth, "%g + %g > %i", x, w, displayWidth);
    ASSERT_MSG(y + h <= displayHeight, "%g + %g > %i", y, h, displayHeight);
    // Keeps the ratios in range even where execution continues past the assertions.
    ratioHorz = Clamp01(ratioHorz);
    ratioVert = Clamp01(ratioVert);
    // A ratio of 1 makes the vertical margin 0, so dual play uses the full height.
    if (Dvar_GetBool(r_dualPlayEnable))
        ratioVert = 1.0f;
    // Half of the unsafe share goes to each side, rounded to whole pixels. A ratio of 0.9 on 1920
    // x 1080 gives margins of 96 and 54.
    const float marginX = std::floor((1.0f - ratioHorz) * 0.5f * displayWidth + 0.5f);
    const float marginY = std::floor((1.0f - ratioVert) * 0.5f * displayHeight + 0.5f);
    // The margins belong to the display, not to the viewport, so a split-screen view loses space
    // only where it touches the display's edge. The lower half of 1080 lines (y 540, h 540, margin
    // 54) keeps its top at 0 and ends at 486.
    const float left = x >= marginX ? x : marginX;
    const float top = y >= marginY ? y : marginY;
    const float right = x + w <= displayWidth - marginX ? x + w : displayWidth - marginX;
    const float bottom = y + h <= displayHeight - marginY ? y + h : displayHeight - marginY;
    realMin[0] = left - x;
    realMin[1] = top - y;
    realMax[0] = right - x;
    realMax[1] = bottom - y;
    // Since fx is w divided by the usable width, this amounts to real * 640 / usable width. At
    // 1920 x 1080 with 1440 usable, 96 becomes 42.7 and 1824 becomes 810.7: virtual maximums may
    // exceed 640 on wide displays.
    virtualMin[0] = realMin[0] * fx * (640.0f / w);
    virtualMin[1] = realMin[1] * fy * (480.0f / h);
    virtualMax[0] = realMax[0] * fx * (640.0f / w);
    virtualMax[1] = realMax[1] * fy * (480.0f / h);
}

// The position table; the HUD scale is the caller's.
float PositionByCode(const ScreenPlacement *placement, int axis, float value, int align)
{
    const float scale = placement->virtualToRealScale[axis];
    // Most codes scale the value and add an anchor. The numbers below assume 1920 x 1080, a safe
    // ratio of 0.9 and a horizontal scale of 2.25.
    switch (align) {
    case SCRPLACE_ALIGN_LEFT:
        // 10 becomes 10 * 2.25 + 96 = 118.5.
        return value * scale + placement->safeRealMin[axis];
    case SCRPLACE_ALIGN_CENTER:
        return placement->viewportSize[axis] * 0.5f + value * scale + placement->viewportOrigin[axis];
    case SCRPLACE_ALIGN_RIGHT:
        // The anchor is the right or bottom edge, so negative values move inwards: -10 becomes
        // 1824 - 22.5 = 1801.5.
        return value * scale + placement->safeRealMax[axis];
    case SCRPLACE_ALIGN_FULLSCREEN:
        // Stretches over the whole viewport instead of the 4:3 part, so 640 lands on 1920.
        return value * placement->virtualToFullScale[axis] + placement->viewportOrigin[axis];
    case SCRPLACE_ALIGN_NOSCALE:
        return value;
    case SCRPLACE_ALIGN_TO640:
        // The reverse direction, pixels to virtual units: 225 becomes 100.
        return value * placement->realToVirtualScale[axis];
    case SCRPLACE_ALIGN_CENTER_SAFEAREA:
        // The middle of the safe rectangle, which differs from the viewport's middle when only one
        // edge is cut. For the lower half-screen above, safe from 0 to 486, it is 243 instead of
        // 270.
        return (placement->safeRealMax[axis] + placement->safeRealMin[axis]) * 0.5f + value * scale;
    case SCRPLACE_ALIGN_USER_LEFT:
        // The user codes work like their safe-area counterparts but anchor to the rectangle taken
        // from the player's profile.
        return value * scale + placement->userRealMin[axis];
    case SCRPLACE_ALIGN_USER_CENTER:
        return (placement->userRealMax[axis] + placement->userRealMin[axis]) * 0.5f + value * scale;
    case SCRPLACE_ALIGN_USER_RIGHT:
        return value * scale + placement->userRealMax[axis];
    default:
        // Codes past the table (menus and HUD elements carry them from files and the server)
        // count as code 0.
        return value * scale + placement->subScreenOffset[axis];
    }
}

float ApplyPosition(const ScreenPlacement *placement, int axis, float value, int align)
{
    // Scaled before the conversion, so the offset shrinks while the anchor it is measured from
    // stays in place.
    if (HudOffsetsUseScale())
        value *= placement->hudScale;
    return PositionByCode(placement, axis, value, align);
}

float ApplySize(const ScreenPlacement *placement, int axis, float size, int align)
{
    size *= placement->hudScale;
    if (align == SCRPLACE_ALIGN_FULLSCREEN)
        return size * placement->virtualToFullScale[axis];
    if (align == SCRPLACE_ALIGN_NOSCALE)
        return size;
    // Every remaining code ends here, SCRPLACE_ALIGN_TO640 included, so a single size with that
    // code is scaled to real pixels, unlike in ApplyRectAxis.
    return size * placement->virtualToRealScale[axis];
}

// The rectangle form: code 6 turns the size back into virtual units as well.
void ApplyRectAxis(const ScreenPlacement *placement, int axis, float *pos, float *size, int align)
{
    // The HUD scale is already in the values, put there by ScrPlace_ApplyRect. That is why
    // PositionByCode is called directly; ApplyPosition could apply the scale a second time.
    switch (align) {
    case SCRPLACE_ALIGN_NOSCALE:
        return;
    case SCRPLACE_ALIGN_TO640:
        *pos *= placement->realToVirtualScale[axis];
        *size *= placement->realToVirtualScale[axis];
        return;
    case SCRPLACE_ALIGN_FULLSCREEN:
        *pos = PositionByCode(placement, axis, *pos, align);
        *size *= placement->virtualToFullScale[axis];
        return;
    default:
        *pos = PositionByCode(placement, axis, *pos, align);
        *size *= placement->virtualToRealScale[axis];
        return;
    }
}

} // namespace

ScreenPlacement g_scrPlaceView[SCRPLACE_UI_CONTEXTS] = {MakeVirtualPlacement()};
// This one respects the safe-area dvars, while g_scrPlaceFullUnsafe is set up with both ratios at
// 1.
ScreenPlacement g_scrPlaceFull = MakeVirtualPlacement();
ScreenPlacement g_scrPlaceFullUnsafe = MakeVirtualPlacement();
// Copied into a placement by ScrPlace_SetupViewport when it is asked for a split-screen HUD.
float s_scrPlaceHudScale = 1.0f;

ScreenPlacement *ScrPlace_GetContextView(int contextIndex)
{
    ASSERT_MSG(static_cast<unsigned>(contextIndex) < static_cast<unsigned>(SCRPLACE_UI_CONTEXTS),
               "contextIndex doesn't index MAX_UI_CONTEXTS\n\t%i not in [0, %i)", contextIndex, SCRPLACE_UI_CONTEXTS);
    // An index out of range falls back to context 0, so the result is never null. The unsigned
    // comparison catches negative indices too, as -1 turns into a very large number.
    if (static_cast<unsigned>(contextIndex) >= static_cast<unsigned>(SCRPLACE_UI_CONTEXTS))
        contextIndex = 0;
    return &g_scrPlaceView[contextIndex];
}

const ScreenPlacement *ScrPlace_GetContextViewConst(int contextIndex)
{
    return ScrPlace_GetContextView(contextIndex);
}

ScreenPlacement *ScrPlace_GetViewForSetup(int localClientNum)
{
    ASSERT_MSG(static_cast<unsigned>(localClientNum) < static_cast<unsigned>(MAX_LOCAL_CLIENTS),
               "localClientNum doesn't index MAX_LOCAL_CLIENTS\n\t%i not in [0, %i)", localClientNum,
               MAX_LOCAL_CLIENTS);
    if (static_cast<unsigned>(localClientNum) >= static_cast<unsigned>(MAX_LOCAL_CLIENTS))
        localClientNum = 0;
    // Callers pass a client number, but the view belongs to that client's UI context; clients
    // mapped to the same context share one placement.
    return ScrPlace_GetContextView(Com_LocalClient_GetUIContextIndex(localClientNum));
}

const ScreenPlacement *ScrPlace_GetView(int localClientNum)
{
    return ScrPlace_GetViewForSetup(localClientNum);
}

float ScrPlace_GetScaleFactor()
{
    return 1.0f;
}

void ScrPlace_SetupViewport(ScreenPlacement *placement, float x, float y, float width, float height, float,
                            bool splitscreenHud)
{
    // Members not assigned below keep this fill pattern rather than zero, so a member added to the
    // struct needs its own assignment in this function.
    std::memset(placement, UNSET_BYTE, sizeof(*placement));
    // The origin stays 0 because positions count from the viewport's corner; x and y matter only
    // for the safe-area cut.
    placement->viewportOrigin[0] = 0.0f;
    placement->viewportOrigin[1] = 0.0f;
    placement->viewportSize[0] = width;
    placement->viewportSize[1] = height;
    // The widest 4:3 area that fits the height: 1080 lines with square pixels give 1440 of 1920. A
    // viewport narrower than that, such as 1000 x 1080, uses its full width.
    float usableWidth = height * ASPECT_4_3 / PixelAspect();
    if (usableWidth > width)
        usableWidth = width;
    const float fx = width / usableWidth;
    const float fy = (1.0f / height) * height;
    CalcSafeArea(x, y, width, height, fx, fy, SafeAreaRatio(safeArea_horizontal), SafeAreaRatio(safeArea_vertical),
                 placement->safeRealMin, placement->safeRealMax, placement->safeVirtualMin, placement->safeVirtualMax);
    const int controller = Com_LocalClients_GetPrimaryControllerIndex();
    // Until the primary controller's profile is ready, the user area is a copy of the safe area,
    // so the user alignment codes have valid anchors either way.
    if (GamerProfile_IsProfileInitialized(controller)) {
        // Clamped first because CalcSafeArea asserts that both ratios lie in [0, 1].
        const float horz = Clamp01(GamerProfile_GetFloatByName("safeAreaTweakable_horizontal", controller));
        const float vert = Clamp01(GamerProfile_GetFloatByName("safeAreaTweakable_vertical", controller));
        CalcSafeArea(x, y, width, height, fx, fy, horz, vert, placement->userRealMin, placement->userRealMax,
                     placement->userVirtualMin, placement->userVirtualMax);
    } else {
        std::memcpy(placement->userRealMin, placement->safeRealMin, sizeof(placement->userRealMin));
        std::memcpy(placement->userRealMax, placement->safeRealMax, sizeof(placement->userRealMax));
        std::memcpy(placement->userVirtualMin, placement->safeVirtualMin, sizeof(placement->userVirtualMin));
        std::memcpy(placement->userVirtualMax, placement->safeVirtualMax, sizeof(placement->userVirtualMax));
    }
    // At 1920 x 1080 both real scales are 2.25, which keeps shapes undistorted, while the full
    // scales are 3 and 2.25 and stretch. The way back is 640 / 1440, about 0.444.
    placement->virtualToRealScale[0] = usableWidth * INV_VIRTUAL_WIDTH;
    placement->virtualToRealScale[1] = height * INV_VIRTUAL_HEIGHT;
    placement->virtualToFullScale[0] = width * INV_VIRTUAL_WIDTH;
    placement->virtualToFullScale[1] = height * INV_VIRTUAL_HEIGHT;
    placement->realToVirtualScale[0] = (1.0f / usableWidth) * 640.0f;
    placement->realToVirtualScale[1] = (1.0f / height) * 480.0f;
    // Half of the width left over beside the 4:3 area, (1920 - 1440) / 2 = 240. Vertically nothing
    // is left over.
    placement->subScreenOffset[0] = (width - usableWidth) * 0.5f;
    placement->subScreenOffset[1] = 0.0f;
    placement->hudScale = splitscreenHud ? s_scrPlaceHudScale : 1.0f;
}

void ScrPlace_SetupViewportFromPixels(ScreenPlacement *placement, int x, int y, int width, int height, float aspect,
                                      bool splitscreenHud)
{
    ScrPlace_SetupViewport(placement, static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                           static_cast<float>(height), aspect, splitscreenHud);
}

void ScrPlace_SetupUnsafeViewport(ScreenPlacement *placement, int x, int y, int width, int height, float aspect,
                                  bool splitscreenHud)
{
    // The setup reads the ratios from the dvars, so they are saved, set to 1 for the one call and
    // put back afterwards. A profile that is ready still supplies its own user area, which this
    // does not widen.
    const float horz = SafeAreaRatio(safeArea_horizontal);
    const float vert = SafeAreaRatio(safeArea_vertical);
    if (safeArea_horizontal)
        Dvar_SetFloat(safeArea_horizontal, 1.0f);
    if (safeArea_vertical)
        Dvar_SetFloat(safeArea_vertical, 1.0f);
    ScrPlace_SetupViewportFromPixels(placement, x, y, width, height, aspect, splitscreenHud);
    if (safeArea_horizontal)
        Dvar_SetFloat(safeArea_horizontal, horz);
    if (safeArea_vertical)
        Dvar_SetFloat(safeArea_vertical, vert);
}

void ScrPlace_SetupFullScreenPlacements()
{
    const int width = cls.vidConfig.displayWidth;
    const int height = cls.vidConfig.displayHeight;
    // No display (the dedicated server): the placements stay on the virtual screen.
    if (width <= 0 || height <= 0)
        return;
    const float aspect = cls.vidConfig.displayAspect;
    ScrPlace_SetupUnsafeViewport(&g_scrPlaceFullUnsafe, 0, 0, width, height, aspect, false);
    ScrPlace_SetupViewportFromPixels(&g_scrPlaceFull, 0, 0, width, height, aspect, false);
    // Only the view of local client 0 is set up here, as if it filled the display.
    ScrPlace_SetupViewportFromPixels(ScrPlace_GetViewForSetup(0), 0, 0, width, height, aspect,
                                     CL_IsSplitscreenActive());
}

// Puts every view, both full-screen placements and the HUD scale back to the virtual screen; real
// pixels need a new setup afterwards.
void ScrPlace_Reset()
{
    for (ScreenPlacement &view : g_scrPlaceView)
        view = s_virtualPlacement;
    g_scrPlaceFull = s_virtualPlacement;
    g_scrPlaceFullUnsafe = s_virtualPlacement;
    s_scrPlaceHudScale = 1.0f;
}

float ScrPlace_ApplyX(const ScreenPlacement *placement, float x, int horzAlign)
{
    return ApplyPosition(placement, 0, x, horzAlign);
}

float ScrPlace_ApplyY(const ScreenPlacement *placement, float y, int vertAlign)
{
    return ApplyPosition(placement, 1, y, vertAlign);
}

float ScrPlace_ApplyWidth(const ScreenPlacement *placement, float width, int horzAlign)
{
    return ApplySize(placement, 0, width, horzAlign);
}

float ScrPlace_ApplyHeight(const ScreenPlacement *placement, float height, int vertAlign)
{
    return ApplySize(placement, 1, height, vertAlign);
}

void ScrPlace_ApplyHudScale(float *x, float *y, float *w, float *h, float scale)
{
    // With a scale of 0.5, a 100 x 20 element becomes 50 x 10 in any case, and its offset is
    // halved only when the dvar is on.
    if (HudOffsetsUseScale()) {
        *x *= scale;
        *y *= scale;
    }
    *w *= scale;
    *h *= scale;
}

void ScrPlace_ApplyRect(const ScreenPlacement *placement, float *x, float *y, float *w, float *h, int horzAlign,
                        int vertAlign)
{
    ASSERT(x && y && w && h);
    // The HUD scale has to come first, while the values are still virtual. With a HUD scale of 1
    // and the numbers used above, x 10 and w 100 aligned left become 118.5 and 225.
    ScrPlace_ApplyHudScale(x, y, w, h, placement->hudScale);
    ApplyRectAxis(placement, 0, x, w, horzAlign);
    ApplyRectAxis(placement, 1, y, h, vertAlign);
}

void ScrPlace_UpdateHudScale()
{
    // Placements hold their own copy of the scale, so a change here reaches a view only at its
    // next setup.
    s_scrPlaceHudScale = 1.0f;
}

void ScrPlace_ResetHudScale()
{
    s_scrPlaceHudScale = 1.0f;
}
