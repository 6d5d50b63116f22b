/*
 * Registers the compass dvars, maps world positions to offsets within a compass rectangle, and
 * draws the rotating map and the tickertape with its objective markers. CG_CompassCalcDimensions
 * yields a rectangle, and CG_WorldPosToCompass places a point in one; CG_CompassGetGridFromPos
 * runs the two in that order to name a map cell. The map's world bounds and north come from the
 * client's HUD globals, which have to be filled before use. The grid-point table is file-local
 * state, loaded by CG_CompassLoadGridPoints and read through CG_CompassGetGridPoint.
 */
#include "cgame_mp/cg_compass.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame_mp/cg_drawtools.h"
#include "cgame_mp/cg_local_mp.h"
#include "client/cl_draw.h"
#include "client/client.h"
#include "game/g_dvars.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "qcommon/com_error.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "ui/ui_draw.h"
#include "ui/ui_fonts.h"
#include "universal/assertive.h"
#include "universal/com_stringtable.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {

constexpr float kInchesToMetres = 0.0254f;
constexpr int kCompassNotifyKind = 3;
constexpr int kOverlayShaderConstant = 169;

// Row-major with the letter first: cell "B3" is at 1 * CG_COMPASS_GRID_SIZE + 2. A byte of 1 marks
// a grid point listed for the map.
uint8_t s_gridPoints[CG_COMPASS_GRID_SIZE * CG_COMPASS_GRID_SIZE];

enum class Kind { Bool, Float, Int };

// One registration. The numbers are floats whatever the kind; a Bool row uses only value, non-zero
// for true, and its min and max are ignored.
struct CompassDvarRow {
    Kind kind;
    const char *name;
    float value;
    float min;
    float max;
    uint32_t flags;
    const char *description;
};

constexpr float kMax = FLT_MAX;
constexpr int kIntMax = 2147483647;
// The nearest float to kIntMax is one above it. Rows use it for "no upper limit", and
// CG_CompassRegisterDvars swaps it for kIntMax.
constexpr float kIntMaxF = 2147483648.0f;

// In registration order.
const CompassDvarRow s_dvarRows[] = {
    {Kind::Bool, "compass", 1, 0, 0, 0x1100, "Display Compass"},
    {Kind::Float, "compassMaxRange", 2500, 0.0001f, kMax, 0x1000, "The maximum range from the player in world space that objects will be shown on the compass"},
    {Kind::Float, "compassMinRange", 0.0001f, 0.0001f, kMax, 0x80, "The minimum range from the player in world space that objects will appear on the compass"},
    {Kind::Float, "compassMinRadius", 0.0001f, 0.0001f, kMax, 0x80, "The minimum radius from the center of the compass that objects will appear."},
    {Kind::Float, "compassSoundPingFadeTime", 2, 0, 10, 0x80, "The time in seconds for the sound overlay on the compass to fade"},
    {Kind::Bool, "compassClampIcons", 1, 0, 0, 0x80, "If true, friendlies and enemy pings clamp to the edge of the radar.  If false, they disappear off the edge."},
    {Kind::Float, "compassRadarPingFadeTime", 4, 0.01f, 60, 0x80, "How long an enemy is visible on the compass after it is detected by radar"},
    {Kind::Float, "compassRadarUpdateTime", 4, 0.01f, 60, 0x80, "Time between radar updates"},
    {Kind::Float, "compassRadarUpdateFastTime", 2, 0.01f, 60, 0x80, "Time between radar updates for fast update killstreak"},
    {Kind::Float, "compassSatelliteStaticImageFadeTime", 0, 0, 60, 0x80, "How long the static image is visible on the compass after it is detected by Satellite"},
    {Kind::Float, "compassSatellitePingFadeTime", 8, 0.01f, 60, 0x80, "How long an enemy is visible on the compass after it is detected by Satellite"},
    {Kind::Int, "compassStaticImageUpdateTime", 4000, 1, 60000, 0x80, "Time between static image updates"},
    {Kind::Int, "compassSatelliteScanTime", 1000, 1, 60000, 0x80, "Time taken for Satellite t scans"},
    {Kind::Float, "compassRadarLineThickness", 0.4f, 0.01f, 10, 0x80, "Thickness, relative to the compass size, of the radar texture that sweeps across the map"},
    {Kind::Float, "compassLocalRadarUpdateTime", 2.25f, 0.01f, 60, 0x80, "Time between local radar updates"},
    {Kind::Float, "compassLocalRadarRadius", 700, 0.01f, 10000, 0x80, "Maximum radius of the local radar"},
    {Kind::Float, "compassObjectiveWidth", 32, 0, kMax, 0x1, "The size of the objective on the compass"},
    {Kind::Float, "compassObjectiveHeight", 32, 0, kMax, 0x1, "The size of the objective on the compass"},
    {Kind::Float, "compassObjectiveNearbyDist", 4, 0.01f, kMax, 0x1000, "When an objective is closer than this distance (in meters), an \"Objective Nearby\" type of indicator is shown."},
    {Kind::Float, "compassObjectiveMinDistRange", 1, 0.01f, kMax, 0x1000, "The distance that objective transition effects play over, centered on compassObjectiveNearbyDist."},
    {Kind::Float, "compassObjectiveDetailDist", 10, 0.01f, kMax, 0x1000, "When an objective is closer than this distance (in meters), the icon will not be drawn on the tickertape."},
    {Kind::Float, "compassObjectiveMinHeight", -70, -kMax, 0, 0x1000, "The minimum height that an objective is considered to be on this level"},
    {Kind::Float, "compassObjectiveMaxHeight", 70, 0, kMax, 0x1000, "The maximum height that an objective is considered to be on this level"},
    {Kind::Float, "compassEnemyFootstepMaxRange", 500, 0, kMax, 0x80, "The maximum distance at which an enemy may appear on the compass due to 'footsteps'"},
    {Kind::Float, "compassEnemyFootstepMaxZ", 100, 0, kMax, 0x80, "The maximum vertical distance enemy may be from the player and appear on the compass due to 'footsteps'"},
    {Kind::Float, "compassEnemyFootstepMinSpeed", 140, 0, kMax, 0x80, "The minimum speed an enemy must be moving to appear on the compass due to 'footsteps'"},
    {Kind::Bool, "compassEnemyFootstepEnabled", 0, 0, 0, 0x80, "Enables enemies showing on the compass because of moving rapidly nearby."},
    {Kind::Bool, "compassShowEnemies", 1, 0, 0, 0x80, "Enables enemies showing on the compass."},
    {Kind::Bool, "compassForcePlayerIcon", 0, 0, 0, 0x80, "Forces the player to always show as compassping_player on the compass."},
    {Kind::Bool, "compassGridEnabled", 1, 0, 0, 0x80, "Enables compass grid."},
    {Kind::Int, "compassGridRows", 5, 1, 9, 0x80, "Grid row count."},
    {Kind::Int, "compassGridCols", 5, 1, 9, 0x80, "Grid column count."},
    {Kind::Int, "compassGridAlign", 0, 0, 8, 0x80, "Position of letter and number in grid."},
    {Kind::Int, "typeWriterVrn7LetterFXTime", 50, 1, kIntMaxF, 0x80, "Time it takes for a letter to come in. "},
    {Kind::Int, "popInLetterFXTime", 40, 1, kIntMaxF, 0x80, "Time it takes for a letter to pop in. "},
    {Kind::Int, "redactionDisplayTime", 50, 1, kIntMaxF, 0x80, "Time that it should be displayed for. "},
    {Kind::Int, "redactionFadeDuration", 6500, 1, kIntMaxF, 0x80, "Fade duration time. "},
    {Kind::Int, "redactionStartStrokeTime", 1000, 1, kIntMaxF, 0x80, "Time before the stroke starts. "},
    {Kind::Int, "redactionStrokeTime", 1000, 1, kIntMaxF, 0x80, "Time it takes to complete the redaction stroke. "},
    {Kind::Int, "shoutcastSelectedClient", -1, -1, 18, 0, "Shoutcaster's currently selected clientNum."},
    {Kind::Int, "shoutcastHighlightedClient", -1, -1, 18, 0, "Shoutcaster's currently highlighted clientNum."},
    {Kind::Bool, "compassEnableColorBlindPlayerIcons", 1, 0, 0, 0x20000, "Checks if we should draw the player arrows in color blind colors."},
    {Kind::Bool, "compassDebug", 0, 0, 0, 0x80, "Compass Debugging Mode"},
    {Kind::Bool, "forceFullScreenMap", 0, 0, 0, 0x80, "Force the fullscreen map up"},
    {Kind::Float, "cg_hudMapRadarLineThickness", 0.15f, 0.01f, 10, 0x80, "Thickness, relative to the map width, of the radar texture that sweeps across the full screen map"},
    {Kind::Float, "cg_hudMapFriendlyWidth", 15, 0, kMax, 0x1, "The size of the friendly icon on the full map"},
    {Kind::Float, "cg_hudMapFriendlyHeight", 15, 0, kMax, 0x1, "The size of the friendly icon on the full map"},
    {Kind::Float, "cg_hudMapPlayerWidth", 20, 0, kMax, 0x1, "The size of the player's icon on the full map"},
    {Kind::Float, "cg_hudMapPlayerHeight", 20, 0, kMax, 0x1, "The size of the player's icon on the full map"},
    {Kind::Float, "cg_hudMapBorderWidth", 2, 0, kMax, 0x1, "The size of the full map's border, filled by the CG_PLAYER_FULLMAP_BORDER ownerdraw"},
    {Kind::Bool, "cg_showZombieControls", 0, 0, 0, 0, "Show the zombie controller layout"},
};

bool InZombiesSession()
{
    return Com_SessionMode_IsMode(SESSIONMODE_ZOMBIES);
}

float ViewYaw(const CgameGlobals *cg)
{
    return cg->refdefViewAngles[1];
}

// Scales (x, y) towards the centre so that value (one of them) lies within +-half; true when it had to.
bool PullToEdge(float half, float value, float *x, float *y)
{
    // Both coordinates get the same scale, which keeps the direction: with half 50 and value 100,
    // (100, 40) becomes (50, 20). For a negative value the scale is still positive, so signs
    // survive.
    float scale;
    if (value > half)
        scale = half / value;
    else if (value < -half)
        scale = -half / value;
    else
        return false;
    *x *= scale;
    *y *= scale;
    return true;
}

// Pulls (x, y) along the line from the centre onto the rectangle's edge; true when it had to.
bool ClampToRect(float w, float h, float *x, float *y)
{
    // x goes first, and y is then read from the already pulled point: in a 100 by 100 rectangle
    // (100, 200) becomes (50, 100), then (25, 50). The second pull only shrinks, so x stays in
    // range.
    const bool pulledX = PullToEdge(w * 0.5f, *x, x, y);
    const bool pulledY = PullToEdge(h * 0.5f, *y, x, y);
    // Both results are taken before this test, since a short-circuit around the second call would
    // leave y unclamped.
    return pulledX || pulledY;
}

// A cell number as a character offset: below the first cell is the first; past the last cells the
// characters go on in order, as far as printable ones reach (a map size from the server may make
// the quotient huge or not a number).
int CellIndex(float quotient, int last)
{
    // Negated rather than written as <= 0, so that a NaN also lands in the first cell.
    if (!(quotient > 0.0f))
        return 0;
    if (quotient >= static_cast<float>(last))
        return last;
    return static_cast<int>(quotient);
}

// The rectangle comes from a menu file and compassSize: a drop, not the end of the process.
void RaiseZeroRect()
{
    Com_Error(ERR_DROP, "Compass ownerdraw had width or height of 0");
}

// Prefers the live origin of the objective's entity over the stored origin. Returns false when the
// result is exactly (0, 0, 0), which stands for no position.
bool ObjectivePosition(int localClientNum, const objective_t &objective, float *out)
{
    // The entity number comes from the network: anything outside the entity range is no entity.
    if (objective.entNum < ENTITYNUM_NONE) {
        const centity_t *cent = CG_GetEntity(localClientNum, objective.entNum);
        Vec3Copy(cent->pose.origin, out);
    } else {
        Vec3Copy(objective.origin, out);
    }
    return out[0] != 0.0f || out[1] != 0.0f || out[2] != 0.0f;
}

} // namespace

void CG_CompassRegisterDvars()
{
    for (const CompassDvarRow &row : s_dvarRows) {
        switch (row.kind) {
        case Kind::Bool:
            Dvar_RegisterBool(row.name, row.value != 0.0f, row.flags, row.description);
            break;
        case Kind::Float:
            Dvar_RegisterFloat(row.name, row.value, row.min, row.max, row.flags, row.description);
            break;
        case Kind::Int:
            // static_cast<float>(kIntMax) rounds up to 2147483648, which does not fit an int. The
            // comparison catches that and passes kIntMax instead of making an undefined cast; a
            // max such as 60000 is cast as it is.
            Dvar_RegisterInt(row.name, static_cast<int>(row.value), static_cast<int>(row.min),
                             row.max >= static_cast<float>(kIntMax) ? kIntMax : static_cast<int>(row.max), row.flags,
                             row.description);
            break;
        }
    }
}

// The dvar forces the map up even without client state. Otherwise the player must be choosing a
// location and the client's migration state must be 0.
bool CG_IsFullScreenMapActive(int localClientNum)
{
    if (CG_DvarBool("forceFullScreenMap", false))
        return true;
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    return cg && cg->predictedPlayerState.locationSelectionInfo &&
           CL_GetLocalClientMigrationState(localClientNum) == 0;
}

void CG_CompassApplySplitscreenScale(CompassType, float *, float *, float *w, float *h)
{
    // This program never lays the screen out for split screen: the sizes stay as they are.
    ASSERT(w && h);
}

// Turns a world position into an offset from the rectangle's centre, x to the right and y
// downward, with north up. Either output may be null. The result is true only if outClamped was
// given and the point had to be pulled in, so a caller testing for "off the map" must pass it.
bool CG_WorldPosToCompass(CompassType compassType, const CgHudGlobals *hud, const rectDef_s *mapRect,
                          const float *north, const float *centre, const float *worldPos, float *outUnclamped,
                          float *outClamped)
{
    ASSERT(hud && mapRect && worldPos);
    float px;
    float py;
    if (compassType == COMPASS_TYPE_PARTIAL) {
        ASSERT(north && centre);
        const float range = CG_DvarFloat("compassMaxRange", 2500.0f);
        ASSERT(range >= 0.0f);
        // The range spans the rectangle's full height, so the top edge is half the range away.
        // With h 100 and range 2500 the scale is 0.04.
        const float scale = mapRect->h / range;
        const float dx = (worldPos[0] - centre[0]) * scale;
        const float dy = (worldPos[1] - centre[1]) * scale;
        // Rotates by the north vector: with north (1, 0) and the scale 0.04, a point 500 units
        // north has dx 20 and dy 0, giving px 0 and py -20, which is up on screen.
        px = north[1] * dx - north[0] * dy;
        py = -(north[1] * dy) - north[0] * dx;
    } else {
        const float nx = hud->compassNorth[0];
        const float ny = hud->compassNorth[1];
        const float dx = worldPos[0] - hud->compassMapUpperLeft[0];
        const float dy = worldPos[1] - hud->compassMapUpperLeft[1];
        // The quotient is the share of the map's width from its left edge, and subtracting 0.5
        // moves the origin to the centre. In a 200-wide rectangle a share of 0.75 gives 50, and
        // the upper-left corner gives -100.
        px = mapRect->w * ((ny * dx - nx * dy) / hud->compassMapWorldSize[0] - 0.5f);
        py = mapRect->h * ((-(ny * dy) - nx * dx) / hud->compassMapWorldSize[1] - 0.5f);
    }
    bool clamped = false;
    if (outClamped) {
        outClamped[0] = px;
        outClamped[1] = py;
        // A rectangle of negative size has no edge to clamp to; the point is passed on as it is
        // and reported as not clamped.
        if (mapRect->w >= 0.0f && mapRect->h >= 0.0f)
            clamped = ClampToRect(mapRect->w, mapRect->h, &outClamped[0], &outClamped[1]);
    }
    if (outUnclamped) {
        outUnclamped[0] = px;
        outUnclamped[1] = py;
    }
    return clamped;
}

// The partial type takes the menu rectangle scaled by compassSize and leaves parentRect unused.
// The full type adds the parent's corner and fits the map's proportions inside the rectangle,
// centred where there is room to spare.
void CG_CompassCalcDimensions(CompassType compassType, const CgHudGlobals *hud, const rectDef_s *parentRect,
                              const rectDef_s *rect, float *x, float *y, float *w, float *h)
{
    ASSERT(hud && rect && x && y && w && h);
    if (compassType == COMPASS_TYPE_PARTIAL) {
        const float size = CG_DvarFloat("compassSize", 1.0f);
        *x = rect->x;
        *y = rect->y;
        *w = size * rect->w;
        *h = size * rect->h;
        CG_CompassApplySplitscreenScale(compassType, x, y, w, h);
        if (!(*w > 0.0f) || !(*h > 0.0f))
            RaiseZeroRect();
        return;
    }
    if (!(rect->w > 0.0f) || !(rect->h > 0.0f))
        RaiseZeroRect();
    const float x0 = (parentRect ? parentRect->x : 0.0f) + rect->x;
    const float y0 = (parentRect ? parentRect->y : 0.0f) + rect->y;
    const float mapAspect = hud->compassMapWorldSize[0] / hud->compassMapWorldSize[1];
    const float rectAspect = rect->w / rect->h;
    // A map wider in proportion keeps the full width and loses height, otherwise the reverse. A
    // square map in a 400 by 200 rectangle takes the second branch: w is 0.5 * 400 = 200 and x
    // moves in by 100.
    if (mapAspect > rectAspect) {
        *x = x0;
        *w = rect->w;
        *h = rectAspect / mapAspect * rect->h;
        *y = y0 + rect->h * 0.5f - *h * 0.5f;
    } else {
        *w = mapAspect / rectAspect * rect->w;
        *x = x0 + rect->w * 0.5f - *w * 0.5f;
        *y = y0;
        *h = rect->h;
    }
    float border = CG_DvarFloat("cg_hudMapBorderWidth", 2.0f);
    // Capped at a quarter of the shorter side, so at least half of each side is left.
    // CG_CompassGetGridFromPos depends on this: in its 1 by 1 rectangle a border of 2 would make
    // the width -3, while the cap gives 0.5 for a square map.
    border = std::fmin(border, std::fmin(*w * 0.25f, *h * 0.25f));
    *x += border;
    *y += border;
    *w -= 2.0f * border;
    *h -= 2.0f * border;
}

int CG_CompassFadeStartTime(int localClientNum)
{
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    return cg ? cg->menuNotifyTime[kCompassNotifyKind] : 0;
}

// The full map and zombies sessions do not fade. Elsewhere hud_fade_compass is in seconds and is
// also passed on as rounded milliseconds, 2.5 becoming 2500.
float CG_CompassGetFadeAlpha(int localClientNum, int fadeStartTime, CompassType compassType)
{
    if (compassType == COMPASS_TYPE_FULL || InZombiesSession())
        return 1.0f;
    const float fade = CG_DvarFloat("hud_fade_compass", 0.0f);
    return CG_GetHudFadeAlpha(localClientNum, fade, fadeStartTime, static_cast<int>(std::lround(fade * 1000.0f)));
}

float CG_GetHudFadeCompass(int localClientNum)
{
    return CG_CompassGetFadeAlpha(localClientNum, CG_CompassFadeStartTime(localClientNum), COMPASS_TYPE_PARTIAL);
}

// Returns whether the map was drawn: false without client state or when the faded alpha is exactly
// zero.
bool CG_CompassDrawMap(int localClientNum, const rectDef_s *rect, const Material *material, const float *colour)
{
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    const CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    if (!cg || !hud)
        return false;
    const float alpha = InZombiesSession() ? 1.0f
                                           : CG_CompassGetFadeAlpha(localClientNum,
                                                                    CG_CompassFadeStartTime(localClientNum),
                                                                    COMPASS_TYPE_PARTIAL);
    float faded[4] = {colour[0], colour[1], colour[2], colour[3] * alpha};
    if (faded[3] == 0.0f)
        return false;
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    // A copy is placed on the screen for the shader constant. CG_DrawRotatedPic is still given the
    // menu rectangle with its alignments, so rect itself must stay unplaced.
    float real[4] = {rect->x, rect->y, rect->w, rect->h};
    ScrPlace_ApplyRect(placement, &real[0], &real[1], &real[2], &real[3], rect->horzAlign, rect->vertAlign);
    R_SetCodeShaderConstant(kOverlayShaderConstant, real);
    CG_DrawRotatedPic(placement, rect->x, rect->y, rect->w, rect->h, rect->horzAlign, rect->vertAlign,
                      ViewYaw(cg) - hud->compassNorthYaw, faded, material);
    return true;
}

// Only the partial compass scales its icons by compassSize: 32 at a size of 1.5 gives 48. The full
// map takes its sizes as set, with a separate pair for zombies.
void CG_CompassGetObjectiveIconSize(float *w, float *h, CompassType compassType)
{
    if (compassType == COMPASS_TYPE_PARTIAL) {
        const float size = CG_DvarFloat("compassSize", 1.0f);
        *w = CG_DvarFloat("compassObjectiveWidth", 32.0f) * size;
        *h = CG_DvarFloat("compassObjectiveHeight", 32.0f) * size;
        return;
    }
    if (InZombiesSession()) {
        *w = CG_DvarFloat("compassObjectiveIconWidthZombie", 16.0f);
        *h = CG_DvarFloat("compassObjectiveIconHeightZombie", 16.0f);
    } else {
        *w = CG_DvarFloat("compassObjectiveIconWidth", 16.0f);
        *h = CG_DvarFloat("compassObjectiveIconHeight", 16.0f);
    }
}

// Cuts digits off rather than rounding. With the default limit of 10, 4.27 is below it and becomes
// "4.2m", while 12.9 becomes "12m".
void CG_CompassFormatObjectiveDistance(float distance, char *text, int size)
{
    if (CG_DvarFloat("compassObjectiveDetailDist", 10.0f) > distance)
        I_snprintf(text, size, "%.1fm", static_cast<float>(static_cast<int>(distance * 10.0f)) * 0.1f);
    else
        I_snprintf(text, size, "%im", static_cast<int>(distance));
}

void CG_CompassDrawObjectiveDistance(int localClientNum, float distance, float centreX, float top, float height,
                                     const float *colour, const Font *font, float fontScale, int textStyle,
                                     const rectDef_s *rect)
{
    // Only the alpha comes from the caller, so the label fades with its icon but keeps its own
    // tint.
    const float textColour[4] = {0.9f, 1.0f, 0.1f, colour[3]};
    char text[64];
    CG_CompassFormatObjectiveDistance(distance, text, sizeof(text));
    const int width = UI_TextWidth(localClientNum, text, 20, font, fontScale);
    // Unsnapped, so the label glides with its icon as the view turns.
    UI_DrawTextScaled(ScrPlace_GetView(localClientNum), text, 0x7fffffff, font, textStyle,
                      centreX - static_cast<float>(width) * 0.5f, top + height + 2.0f, rect->horzAlign,
                      rect->vertAlign, fontScale, textColour);
}

void CG_CompassDrawTickertape(int localClientNum, CompassType compassType, const rectDef_s *parentRect,
                              const rectDef_s *rect, float fontScale, const float *colour, const Font *font,
                              const Material *material, int textStyle, bool drawObjectives)
{
    ASSERT(compassType == COMPASS_TYPE_PARTIAL);
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    const CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    if (!cg || !hud || !cg->nextSnap)
        return;
    const float alpha = CG_CompassGetFadeAlpha(localClientNum, CG_CompassFadeStartTime(localClientNum), compassType);
    if (alpha == 0.0f)
        return;
    // The smaller of the two alphas, not their product: 0.8 with a fade of 0.5 gives 0.5, not 0.4.
    float faded[4] = {colour[0], colour[1], colour[2], std::fmin(colour[3], alpha)};
    const float stretch = CG_DvarFloat("compassTickertapeStretch", 0.5f);
    if (CG_DvarInt("compassPartialType", 0) != 0)
        return;
    const float heading = -(ViewYaw(cg) - hud->compassNorthYaw);
    // The factor is 1 / 360, so the whole texture covers one turn, and stretch is the share of it
    // in view. Facing 90 degrees left of north gives u -0.25, and a stretch of 0.5 then shows -0.5
    // to 0, which relies on the texture repeating.
    const float u = heading * 0.0027777778f;
    float x, y, w, h;
    CG_CompassCalcDimensions(compassType, hud, parentRect, rect, &x, &y, &w, &h);
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    CL_DrawStretchPic(placement, x, y, w, h, rect->horzAlign, rect->vertAlign, u - stretch * 0.5f, 0.0f,
                      u + stretch * 0.5f, 1.0f, faded, material);
    if (!drawObjectives)
        return;
    float iconW, iconH;
    CG_CompassGetObjectiveIconSize(&iconW, &iconH, compassType);
    const float top = y + h * 0.5f - iconH * 0.5f;
    const float half = stretch * 360.0f * 0.5f;
    const float view = AngleNormalize360(ViewYaw(cg) - hud->compassNorthYaw);
    for (const objective_t &objective : cg->nextSnap->ps.objective) {
        if (objective.state != OBJST_ACTIVE)
            continue;
        float position[3];
        if (!ObjectivePosition(localClientNum, objective, position))
            continue;
        const float dx = position[0] - cg->refdef.vieworg[0];
        const float dy = position[1] - cg->refdef.vieworg[1];
        // Measured in the horizontal plane only: an objective straight overhead reads as 0.
        const float dist = std::sqrt(dx * dx + dy * dy) * kInchesToMetres;
        const float bearing = AngleNormalize360(std::atan2(dy, dx) * 180.0f / 3.14159265f -
                                                hud->compassNorthYaw);
        // Positive to the right. With a view of 10 and a bearing of 350 the difference is -20, not
        // 340, so rel is 20.
        const float rel = -AngleDelta(bearing, view);
        // Position along the tape from 0 to 1; objectives outside the visible arc stay at the
        // nearer end instead of vanishing. With half 90, a rel of 45 gives 135 / 180 = 0.75, or
        // 300 along a tape 400 wide.
        float f;
        if (rel < -half)
            f = 0.0f;
        else if (rel > half)
            f = 1.0f;
        else
            f = (rel + half) / (2.0f * half);
        const float centreX = f * w + rect->x;
        CL_DrawStretchPic(placement, centreX - iconW * 0.5f, top, iconW, iconH, rect->horzAlign, rect->vertAlign, 0.0f,
                          0.0f, 1.0f, 1.0f, faded,
                          CG_GetObjectiveMaterial(localClientNum, &objective, 0, 0, false));
        CG_CompassDrawObjectiveDistance(localClientNum, dist, centreX, top, iconH, faded, font, fontScale, textStyle,
                                        rect);
    }
}

// Fills s_gridPoints from the string table, which has one row per map: the name in column 0, then
// cells such as "B3".
void CG_CompassLoadGridPoints()
{
    if (G_IsConnectingPaths())
        return;
    // Cleared before the lookups that can fail: a missing table or map row then leaves no points
    // rather than those of the previous map.
    std::memset(s_gridPoints, 0, sizeof(s_gridPoints));
    const StringTable *table = nullptr;
    StringTable_GetAsset("mp/gridPointsTable.csv", &table);
    if (!table)
        return;
    const dvar_t *mapName = CG_FindDvar("ui_mapname");
    const int row = StringTable_FindRowForValue(table, 0, mapName ? Dvar_GetString(mapName) : "");
    if (row < 0)
        return;
    // Columns are read up to the first missing or empty cell, so a gap in the row hides everything
    // after it.
    for (int column = 1;; ++column) {
        const char *cell = StringTable_GetColumnValueForRow(table, row, column);
        if (!cell || !cell[0])
            break;
        // The table is data: a cell that names no grid point is passed over.
        const int letter = cell[0] - 'A';
        // A one-letter cell has its terminator here, which gives a negative digit and fails the
        // range test.
        const int digit = cell[1] - '1';
        if (letter < 0 || letter >= CG_COMPASS_GRID_SIZE || digit < 0 || digit >= CG_COMPASS_GRID_SIZE)
            continue;
        s_gridPoints[letter * CG_COMPASS_GRID_SIZE + digit] = 1;
    }
}

// Takes zero-based indices, the row for the letter and the column for the digit. Outside the grid
// the answer is 0, as for an unmarked cell.
int CG_CompassGetGridPoint(int row, int column)
{
    if (row < 0 || row >= CG_COMPASS_GRID_SIZE || column < 0 || column >= CG_COMPASS_GRID_SIZE)
        return 0;
    return s_gridPoints[row * CG_COMPASS_GRID_SIZE + column];
}

// Writes the letter and digit of the map cell holding worldPos; text needs room for
// CG_COMPASS_GRID_TEXT_SIZE characters. "!@" is written first and stays when there is no client
// state or the position is not finite or lies outside the map.
void CG_CompassGetGridFromPos(int localClientNum, const float *worldPos, char *text)
{
    text[0] = '!';
    text[1] = '@';
    text[2] = 0;
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    const CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    if (!cg || !hud || !std::isfinite(worldPos[0]) || !std::isfinite(worldPos[1]))
        return;
    const rectDef_s parent = {};
    const rectDef_s unit = {0.0f, 0.0f, 1.0f, 1.0f, 0, 0};
    float x, y, w, h;
    CG_CompassCalcDimensions(COMPASS_TYPE_FULL, hud, &parent, &unit, &x, &y, &w, &h);
    const float cx = x + w * 0.5f;
    const float cy = y + h * 0.5f;
    const float cellW = w / static_cast<float>(CG_DvarInt("compassGridCols", 5));
    const float cellH = h / static_cast<float>(CG_DvarInt("compassGridRows", 5));
    const rectDef_s fitted = {x, y, w, h, 0, 0};
    float p[2];
    float q[2];
    const float upperLeft[2] = {hud->compassMapUpperLeft[0], hud->compassMapUpperLeft[1]};
    // A point that had to be clamped is off the map and keeps the placeholder.
    if (CG_WorldPosToCompass(COMPASS_TYPE_FULL, hud, &fitted, hud->compassNorth, cg->refdef.vieworg, worldPos,
                             nullptr, p))
        return;
    // The map's upper-left corner comes out as (-w / 2, -h / 2), so subtracting q turns the
    // centre-based p into a distance from that corner.
    CG_WorldPosToCompass(COMPASS_TYPE_FULL, hud, &fitted, hud->compassNorth, cg->refdef.vieworg, upperLeft, nullptr,
                         q);
    // The cell counts from the map's upper-left corner.
    const int column = CellIndex(((p[0] + cx) - (q[0] + cx)) / cellW, '~' - '1');
    // The centre terms cancel. For a square map with 5 rows and columns, w and h are 0.5 and a
    // cell is 0.1: a point 0.25 across and 0.15 down falls in column 2 and row 1, which is "B3".
    // The limits stop both characters at '~'.
    const int row = CellIndex(((p[1] + cy) - (q[1] + cy)) / cellH, '~' - 'A');
    I_snprintf(text, CG_COMPASS_GRID_TEXT_SIZE, "%c%c", 'A' + row, '1' + column);
}

bool CG_IsSelectingLocation(int localClientNum)
{
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    return cg && cg->predictedPlayerState.locationSelectionInfo != 0;
}

// The type is in the low four bits: 0x13 gives 3. A result of 0 does not mean that no selection is
// under way, since CG_IsSelectingLocation tests the whole value.
int CG_GetLocationSelectionType(int localClientNum)
{
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    return cg ? cg->predictedPlayerState.locationSelectionInfo & 0xF : 0;
}
