/*
 * Shows objective waypoints by two separate paths, and an element's off-screen material decides
 * which one takes it. Elements with that material are drawn at once in 2-D: the target is
 * projected, clamped to a padded screen edge, and given a pointer, an icon and a label as needed.
 * Elements without it become records in a per-client list, which is rebuilt from the sorted HUD
 * elements and later walked to draw quads in the world. Other code can append records to the same
 * list, and an atomic count tells the reader how many are complete. Tunable sizes and distances
 * come from dvars registered from one table.
 */
#include "cgame_mp/cg_draw2d_mp.h"
#include "cgame_mp/cg_waypoints.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame_mp/cg_drawtools.h"
#include "cgame_mp/cg_hudelem.h"
#include "cgame_mp/cg_local_mp.h"
#include "bgame/bg_hudelem.h"
#include "client/cl_draw.h"
#include "demo/demo_controls.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_waypoint.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"

namespace {

constexpr float kFltMin = 1.1754944e-38f;
constexpr float kFltMax = 3.4028235e+38f;
// Serves both as the smallest depth that counts as in front and as the smallest sideways offset
// that still has a direction.
constexpr float kBehindEpsilon = 0.001f;
constexpr int kEtPlayer = 1;
constexpr float kInchesToMetres = 0.025400052f;
// Bounds the loops that push a point off screen, since a view barely wider than a pixel would make
// each step grow very little.
constexpr int kMaxPushSteps = 64;

struct FloatDvarRow {
    const char *name;
    float value;
    float min;
    float max;
    uint32_t flags;
    const char *description;
};

// The order must match the rows of kFloatDvars, because Setting uses these values as row indexes.
// Adding an entry to one list alone shifts every later setting onto a wrong dvar.
enum WaypointFloat : int {
    WP_ICON_WIDTH,
    WP_ICON_HEIGHT,
    WP_POINTER_WIDTH,
    WP_POINTER_HEIGHT,
    WP_POINTER_DISTANCE,
    WP_THRESHOLD_ALPHA,
    WP_PAD_LEFT,
    WP_PAD_RIGHT,
    WP_PAD_TOP,
    WP_PAD_BOTTOM,
    WP_CORNER_RADIUS,
    WP_SCALE_LENGTH,
    WP_SCALE_SMALLEST,
    WP_DIST_SCALE_MIN,
    WP_DIST_SCALE_MAX,
    WP_DIST_SCALE_SMALLEST,
    WP_DIST_FADE,
    WP_SPLITSCREEN_SCALE,
    WP_TWEAK_Y,
    WP_PAUSED_BRIGHTNESS,
    WP_OFFSET_PRONE,
    WP_OFFSET_CROUCH,
    WP_OFFSET_STAND,
    WP_OFFSET_REVIVE,
};

// Rows with the smallest positive float as minimum cannot be set to zero or below, which keeps
// those sizes and lengths positive. The default column is also what Setting passes as its
// fallback.
const FloatDvarRow kFloatDvars[] = {
    {"waypointIconWidth", 36.0f, kFltMin, kFltMax, 0, "Width of the offscreen pointer."},
    {"waypointIconHeight", 36.0f, kFltMin, kFltMax, 0, "Height of the offscreen pointer."},
    {"waypointOffscreenPointerWidth", 25.0f, kFltMin, kFltMax, 0, "Width of the offscreen pointer."},
    {"waypointOffscreenPointerHeight", 12.0f, kFltMin, kFltMax, 0, "Height of the offscreen pointer."},
    {"waypointOffscreenPointerDistance", 30.0f, kFltMin, kFltMax, 0, "Distance from the center of the offscreen objective icon to the center its arrow."},
    {"waypointOffscreenDistanceThresholdAlpha", 30.0f, 0.0f, kFltMax, 0, "Distance from the threshold over which offscreen objective icons lerp their alpha."},
    {"waypointOffscreenPadLeft", 103.0f, 0.0f, kFltMax, 0, "Offset from the edge."},
    {"waypointOffscreenPadRight", 52.0f, 0.0f, kFltMax, 0, "Offset from the edge."},
    {"waypointOffscreenPadTop", 4.0f, 0.0f, kFltMax, 0, "Offset from the edge."},
    {"waypointOffscreenPadBottom", 30.0f, 0.0f, kFltMax, 0, "Offset from the edge."},
    {"waypointOffscreenCornerRadius", 105.0f, 0.0f, kFltMax, 0, "Size of the rounded corners."},
    {"waypointOffscreenScaleLength", 500.0f, kFltMin, kFltMax, 0, "How far the offscreen icon scale travels from full to smallest scale."},
    {"waypointOffscreenScaleSmallest", 1.0f, 0.0f, kFltMax, 0, "Smallest scale that the offscreen effect uses."},
    {"waypointDistScaleRangeMin", 1000.0f, 0.0f, kFltMax, 0, "Distance from player that icon distance scaling starts."},
    {"waypointDistScaleRangeMax", 3000.0f, 0.0f, kFltMax, 0, "Distance from player that icon distance scaling ends."},
    {"waypointDistScaleSmallest", 0.8f, 0.0f, kFltMax, 0, "Smallest scale that the distance effect uses."},
    {"waypointDistFade", 300.0f, 0.0f, kFltMax, 0x80, "Distance to start fading waypoints when the player is ADS"},
    {"waypointSplitscreenScale", 1.8f, 0.1f, kFltMax, 0, "Scale applied to waypoint icons in splitscreen views."},
    {"waypointTweakY", -17.0f, -kFltMax, kFltMax, 0, ""},
    {"hudElemPausedBrightness", 0.4f, 0.0f, 1.0f, 0x80, "Brightness of the hudelems when the game is paused."},
    {"waypointPlayerOffsetProne", 30.0f, 0.0f, kFltMax, 0x80, "For waypoints pointing to players, how high to offset off of their origin when they are prone."},
    {"waypointPlayerOffsetCrouch", 56.0f, 0.0f, kFltMax, 0x80, "For waypoints pointing to players, how high to offset off of their origin when they are crouching."},
    {"waypointPlayerOffsetStand", 74.0f, 0.0f, kFltMax, 0x80, "For waypoints pointing to players, how high to offset off of their origin when they are standing."},
    {"waypointPlayerOffsetRevive", 64.0f, 0.0f, kFltMax, 0x80, "For waypoints pointing to players, how high to offset off of their origin when they are in last stand."},
};

// Reads the dvar by name and passes the table's default along, so registration and reading cannot
// disagree about it.
float Setting(WaypointFloat which)
{
    const FloatDvarRow &row = kFloatDvars[which];
    return CG_DvarFloat(row.name, row.value);
}

// Records below the count are complete and may be read. Appending loads the count and stores it
// back in separate steps, so one thread at a time may append to a client's list.
struct WaypointList {
    RbWaypoint records[RB_MAX_WAYPOINTS];
    std::atomic<int> count{0};
    // The count the last rebuild left: records past it were appended since (the head icons).
    int rebuiltCount = 0;
};
WaypointList s_rbWaypoints[MAX_LOCAL_CLIENTS];

// Guards the indexing of s_rbWaypoints; functions that take a client number from outside go
// through it or through a count that is 0 for a bad client.
bool ValidClient(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS;
}

// Searches the next snapshot linearly, with the count capped at the array's size. Null means there
// is no such snapshot or the entity was not sent in it.
const entity_state_t *SnapshotEntity(const CgameGlobals *cgameGlob, int entityNum)
{
    const snapshot_t *snap = cgameGlob->nextSnap;
    if (!snap)
        return nullptr;
    const int count = snap->numEntities < SNAPSHOT_MAX_ENTITIES ? snap->numEntities : SNAPSHOT_MAX_ENTITIES;
    for (int i = 0; i < count; ++i) {
        if (snap->entities[i].number == entityNum)
            return &snap->entities[i];
    }
    return nullptr;
}

float PlayerHeightOffset(const CgameGlobals *cgameGlob, const entity_state_t *ent)
{
    const int client = ent->number;
    // Last stand is tested before the stance flags, so it wins over prone and crouching. The range
    // check is needed because the entity number is used as the client index.
    if (client >= 0 && client < CG_MAX_CLIENTS && cgameGlob->clientinfo[client].lastStandStartTime)
        return Setting(WP_OFFSET_REVIVE);
    if (ent->lerp.eFlags & EF_PRONE)
        return Setting(WP_OFFSET_PRONE);
    if (ent->lerp.eFlags & EF_CROUCHING)
        return Setting(WP_OFFSET_CROUCH);
    return Setting(WP_OFFSET_STAND);
}

// Where a target entity is this frame: where the entity pass placed it between the snapshots,
// or the snapshot's origin before it is placed.
void TargetOrigin(int localClientNum, const entity_state_t *ent, float *out)
{
    const centity_t *cent = CG_GetEntity(localClientNum, ent->number);
    // The number must match as well: an entry holding another entity's state would put the
    // waypoint in the wrong place.
    if (cent && (cent->flags & CENT_FLAG_NEXT_VALID) && cent->nextState.number == ent->number)
        Vec3Copy(cent->pose.origin, out);
    else
        Vec3Copy(ent->lerp.pos.trBase, out);
}

// The point a 2-D waypoint marks; false when it marks the local player or an entity not sent.
bool WaypointTarget(int localClientNum, const CgameGlobals *cgameGlob, const hudelem_t *elem, float *point)
{
    // Without a target entity the element's x, y and z are themselves the world position.
    if (elem->targetEntNum == ENTITYNUM_NONE) {
        point[0] = elem->x;
        point[1] = elem->y;
        point[2] = elem->z;
        return true;
    }
    if (elem->targetEntNum == cgameGlob->predictedPlayerState.clientNum)
        return false;
    const entity_state_t *ent = SnapshotEntity(cgameGlob, elem->targetEntNum);
    if (!ent) {
        Com_PrintWarning(CON_CHANNEL_ERROR,
                         "DrawOffscreenViewableWaypoint(): targetEnt %i not in snapshot, may not be a "
                         "network-broadcasting entity.",
                         elem->targetEntNum);
        return false;
    }
    // The element's own x, y and z are ignored for a target entity here, while RB_AddWayPoint adds
    // them as an offset.
    TargetOrigin(localClientNum, ent, point);
    // Players get a height that follows their stance; any other entity is marked at its origin.
    if (ent->eType == kEtPlayer)
        point[2] += PlayerHeightOffset(cgameGlob, ent);
    return true;
}

// True gives real pixels including the viewport's offset. False means the point is behind the
// viewer, and then the result holds a direction far off screen, good for clamping to an edge but
// not a position.
bool Project(const cg_refdef_t &refdef, const float *point, float *screenOut)
{
    vec3_t d;
    Vec3Sub(point, refdef.vieworg, d);
    const float f = Vec3Dot(d, refdef.viewaxis[0]);
    const float l = Vec3Dot(d, refdef.viewaxis[1]);
    const float u = Vec3Dot(d, refdef.viewaxis[2]);
    const float realWidth = static_cast<float>(refdef.width);
    const float realHeight = static_cast<float>(refdef.height);
    // A point almost in the view plane counts as behind: no division by a depth near 0.
    if (f >= kBehindEpsilon && refdef.tanHalfFovX > 0.0f && refdef.tanHalfFovY > 0.0f) {
        // Dividing by depth and half-angle tangent gives -1 to 1 across the view. For a width of
        // 1280, tangent 1, depth 100 and 50 to the left, this is (1 - 0.5) * 640 = 320, left of
        // the middle at 640.
        screenOut[0] = (1.0f - l / refdef.tanHalfFovX / f) * realWidth * 0.5f + static_cast<float>(refdef.x);
        screenOut[1] = (1.0f - u / refdef.tanHalfFovY / f) * realHeight * 0.5f + static_cast<float>(refdef.y);
        return true;
    }
    // Left and up are negated because screen x grows to the right and y grows downwards.
    float x = -l;
    float y = -u;
    // A point straight behind has no side to be pushed towards, so it is put two screen heights
    // down.
    if (std::fabs(x) < kBehindEpsilon && std::fabs(y) < kBehindEpsilon) {
        screenOut[0] = x;
        screenOut[1] = 2.0f * realHeight;
        return false;
    }
    // A component near 0 would hardly grow by multiplication, and an exact 0 never would, so it is
    // raised to the epsilon first.
    if (std::fabs(x) < kBehindEpsilon)
        x = kBehindEpsilon;
    if (std::fabs(y) < kBehindEpsilon)
        y = kBehindEpsilon;
    // Push the point far off screen keeping its direction; a screen of a pixel or less cannot push.
    for (int step = 0; realWidth > 1.0f && step < kMaxPushSteps && std::fabs(x) < realWidth; ++step) {
        // Both components take the same factor, which keeps the direction. At a width of 1280, (5,
        // -2) becomes (6400, -2560) in one step.
        x *= realWidth;
        y *= realWidth;
    }
    for (int step = 0; realHeight > 1.0f && step < kMaxPushSteps && std::fabs(y) < realHeight; ++step) {
        x *= realHeight;
        y *= realHeight;
    }
    screenOut[0] = x;
    screenOut[1] = y;
    return false;
}

// Takes the point in real pixels and draws a 3 by 3 square with it in the middle pixel.
void DrawDebugBox(float x, float y, const float *colour)
{
    CL_DrawStretchPicPhysical(x - 1.0f, y - 1.0f, 3.0f, 3.0f, 0.0f, 0.0f, 1.0f, 1.0f, colour,
                              Material_Register("white", 7, true, -1));
}

// Rounds the corner of the padded rectangle; true when p moved.
bool RoundCorner(const ScreenPlacement *placement, float *p, float left, float right, float top, float bottom)
{
    // Uses the mean of the two axis scales so that the corner stays a circle on a stretched
    // screen: 105 at scales of 1.5 gives 157.5 pixels.
    const float radius =
        Setting(WP_CORNER_RADIUS) * (placement->virtualToRealScale[0] + placement->virtualToRealScale[1]) * 0.5f;
    // Here p is relative to the view's centre, so its signs tell which corner it is near. This is
    // the centre of that corner's circle, one radius in from both edges.
    const float corner[2] = {p[0] < 0.0f ? left + radius : right - radius, p[1] < 0.0f ? top + radius : bottom - radius};
    if (CG_DvarBool("waypointDebugDraw", false)) {
        static const float kYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
        static const float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        DrawDebugBox(corner[0], corner[1], kYellow);
        DrawDebugBox(p[0], p[1], kGreen);
    }
    // Only a point past the circle's centre on both axes lies in the rounded part; elsewhere the
    // straight edges are the limit.
    const bool beyondX = p[0] < 0.0f ? p[0] < corner[0] : p[0] > corner[0];
    const bool beyondY = p[1] < 0.0f ? p[1] < corner[1] : p[1] > corner[1];
    if (!beyondX || !beyondY)
        return false;
    const float dx = p[0] - corner[0];
    const float dy = p[1] - corner[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    // Inside the arc nothing needs to move, and a length of 0 must not reach the divisions below.
    if (length <= radius || length <= 0.0f)
        return false;
    // Pulls the point onto the arc along the line to the circle's centre. With a radius of 100, an
    // offset of (90, 120) has length 150 and becomes (60, 80).
    p[0] = corner[0] + radius * dx / length;
    p[1] = corner[1] + radius * dy / length;
    return true;
}

// The plain shadow flag wins when both are set. The result is a float that the caller casts back
// to int.
float LabelStyle(uint32_t flags)
{
    if (flags & HUDELEM_FLAG_SHADOWED)
        return 3;
    if (flags & HUDELEM_FLAG_SHADOWED_MORE)
        return 6;
    return 0;
}

void DrawWaypointLabel(int localClientNum, const hudelem_t *elem, const CgameGlobals *cgameGlob, const float *point,
                       const float *screen, bool showDistance, float scale, const float *colour)
{
    cg_hudelem_t cghe{};
    cghe.time = CG_GetLocalClientTime(localClientNum);
    Vec4Copy(colour, cghe.color);
    CG_HudElemSetup(localClientNum, elem, &cghe);
    if (showDistance) {
        // Height is left out, so the number is the distance along the ground. Offsets of 300 and
        // 400 give 500 units, or 12.7 metres, shown as 12 because the cast cuts the fraction.
        const float dx = point[0] - cgameGlob->refdef.vieworg[0];
        const float dy = point[1] - cgameGlob->refdef.vieworg[1];
        const int metres = static_cast<int>(std::sqrt(dx * dx + dy * dy) * kInchesToMetres);
        // Built in a second buffer because the old label is also an input; formatting into
        // cghe.label itself would overlap source and destination.
        char label[CG_HUDELEM_STRING_SIZE];
        if (cghe.label[0])
            I_snprintf(label, sizeof(label), "%s %im", cghe.label, metres);
        else
            I_snprintf(label, sizeof(label), "%im", metres);
        I_strlcpy(cghe.label, label, sizeof(cghe.label));
        // The text has changed, so its width is measured again. The 1.5 matches the enlargement of
        // the scale below; without it the label would sit off centre.
        cghe.labelWidth = CG_HudElemStringWidth(localClientNum, elem, cghe.label, &cghe) * 1.5f;
        scale *= 1.5f;
    }
    if (!cghe.label[0])
        return;
    float textColour[4];
    // The glow colour replaces the passed colour entirely, alpha included, so such a label does
    // not follow the fade applied to its icon.
    if (elem->flags & HUDELEM_FLAG_GLOW_LABEL)
        CG_HudElemColorToFloat(&elem->glowColor, textColour);
    else
        Vec4Copy(colour, textColour);
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    const float xScale = CG_VirtualWidthFromReal(placement, scale) * cghe.fontScale;
    // Centred on the waypoint horizontally and placed 15 real pixels above it.
    CL_DrawTextPhysical(cghe.label, 32, cghe.font, screen[0] - cghe.labelWidth * 0.5f, screen[1] - 15.0f, xScale,
                        cghe.fontScale * scale, textColour, static_cast<int>(LabelStyle(elem->flags)));
}

} // namespace

void CG_RegisterHudElemDvars()
{
    for (const FloatDvarRow &row : kFloatDvars)
        Dvar_RegisterFloat(row.name, row.value, row.min, row.max, row.flags, row.description);
    // This one and waypointTimeFade are outside the table, and their defaults are repeated where
    // they are read; change both places together.
    Dvar_RegisterBool("waypointOffscreenRoundedCorners", true, 0,
                      "Off-screen icons take rounded corners when true.  90-degree corners when false.");
    Dvar_RegisterInt("waypointTimeFade", 500, 0, 10000, 0x80, "Time in ms to fade waypoints the player is ADS");
}

bool CG_WorldPosToScreenPos(int localClientNum, const float *point, float *screenOut)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Without client globals screenOut is not written, so false alone does not promise usable
    // coordinates.
    if (!cgameGlob)
        return false;
    return Project(cgameGlob->refdef, point, screenOut);
}

bool CG_WorldPosToScreenPosSavedView(int localClientNum, const float *point, float *screenOut)
{
    // The client game keeps no separate copy of the view for 2-D overlays: the frame's view is it.
    return CG_WorldPosToScreenPos(localClientNum, point, screenOut);
}

// Moves the point along the line to the view's centre until it is inside the padded edges, and
// returns true when it moved. Then dirOut is the unit direction from the clamped point back to the
// original, and distOut is the length of that step. Both may be null, and both stay untouched when
// nothing was clamped, so callers should initialise them.
bool CG_ClampWaypointToScreenEdge(int localClientNum, float *screenPoint, float padLeft, float padRight, float padTop,
                                  float padBottom, float *dirOut, float *distOut)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    if (!cgameGlob)
        return false;
    const float cx = static_cast<float>(cgameGlob->refdef.width) * 0.5f;
    const float cy = static_cast<float>(cgameGlob->refdef.height) * 0.5f;
    const float original[2] = {screenPoint[0], screenPoint[1]};
    float p[2] = {screenPoint[0] - cx, screenPoint[1] - cy};
    // The limits are relative to the view's centre, like p. The scaling relies on left and top
    // being negative and right and bottom positive, so the padding must leave the centre inside.
    const float left = placement->userRealMin[0] + padLeft - cx;
    const float right = placement->userRealMax[0] - padRight - cx;
    const float top = placement->userRealMin[1] + padTop - cy;
    const float bottom = placement->userRealMax[1] - padBottom - cy;
    bool clamped = false;
    auto scaleBy = [&](float factor) {
        p[0] *= factor;
        p[1] *= factor;
        clamped = true;
    };
    // Scaling both components keeps the bearing from the centre: with left at -500, (-1000, 200)
    // takes the factor 0.5 and becomes (-500, 100).
    if (p[0] < left)
        scaleBy(left / p[0]);
    else if (p[0] > right)
        scaleBy(right / p[0]);
    // Tests y after the horizontal step has scaled it. The factor here is below 1 too, so x can
    // only shrink and stays within its limits.
    if (p[1] < top)
        scaleBy(top / p[1]);
    else if (p[1] > bottom)
        scaleBy(bottom / p[1]);
    // Runs even when the straight edges moved nothing, because a point inside the rectangle can
    // still lie outside a corner's arc.
    if (CG_DvarBool("waypointOffscreenRoundedCorners", true) && RoundCorner(placement, p, left, right, top, bottom))
        clamped = true;
    screenPoint[0] = p[0] + cx;
    screenPoint[1] = p[1] + cy;
    if (clamped) {
        const float dx = original[0] - screenPoint[0];
        const float dy = original[1] - screenPoint[1];
        const float dist = std::sqrt(dx * dx + dy * dy);
        // If the clamp moved the point by too little to measure, the direction becomes (0, 0)
        // instead of dividing by 0.
        const float length = dist > 0.0f ? dist : 1.0f;
        if (dirOut) {
            dirOut[0] = dx / length;
            dirOut[1] = dy / length;
        }
        if (distOut)
            *distOut = dist;
    }
    return clamped;
}

// Gives 1 up to the near range, the smallest scale from the far range on, and a straight blend
// between them. With the defaults 1000, 3000 and 0.8, a target at 2000 is halfway and gets 0.9.
float CG_WaypointDistanceScale(const float *point, int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return 1.0f;
    const float d = Vec3Distance(point, cgameGlob->refdef.vieworg);
    const float min = Setting(WP_DIST_SCALE_MIN);
    const float max = Setting(WP_DIST_SCALE_MAX);
    const float smallest = Setting(WP_DIST_SCALE_SMALLEST);
    if (d <= min)
        return 1.0f;
    if (d >= max)
        return smallest;
    const float range = max - min > 0.0f ? max - min : 1.0f;
    const float t = (d - min) / range;
    return smallest * t + (1.0f - t);
}

// Fades a waypoint near the view's centre while the player aims down the sights, so that it does
// not cover what is aimed at. It changes nothing but the alpha, and leaves that alone when the
// weapon is not fully up or the point is too far from the centre.
void CG_WaypointFadeWhenTargeted(int localClientNum, const hudelem_t *elem, const float *screenPoint,
                                 float *colourInOut)
{
    CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!hud || !cgameGlob)
        return;
    if (cgameGlob->predictedPlayerState.fWeaponPosFrac < 1.0f) {
        // A start time of 0 means no fade is running. Resetting it here lets the next aim begin a
        // new fade.
        hud->waypointAdsFadeStartTime = 0;
        return;
    }
    const float fadeDistance = Setting(WP_DIST_FADE);
    const float dx = screenPoint[0] - static_cast<float>(cgameGlob->refdef.width) * 0.5f;
    const float dy = screenPoint[1] - static_cast<float>(cgameGlob->refdef.height) * 0.5f;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Leaves the start time as it is, so moving away from a waypoint and back while still aiming
    // does not restart the fade.
    if (fadeDistance <= 0.0f || distance > fadeDistance)
        return;
    const int now = CG_GetLocalClientTime(localClientNum);
    // The start time belongs to the client's HUD and not to the element, so all of its waypoints
    // share one fade.
    if (!hud->waypointAdsFadeStartTime)
        hud->waypointAdsFadeStartTime = now;
    // The lasting alpha factor grows with the square of the distance: at 150 of 300 pixels it is
    // 0.25, and at the centre 0.
    const float r = (distance / fadeDistance) * (distance / fadeDistance);
    const int fadeTime = CG_DvarInt("waypointTimeFade", 500);
    float g = 0.0f;
    if (fadeTime > 0 && now - hud->waypointAdsFadeStartTime <= fadeTime) {
        // The timed part falls from 1 to 0 over the fade time; a time of 0 skips it, and the
        // distance factor applies at once.
        g = 1.0f - static_cast<float>(now - hud->waypointAdsFadeStartTime) / static_cast<float>(fadeTime);
        g = g < 0.0f ? 0.0f : g > 1.0f ? 1.0f : g;
    }
    // Takes the larger factor, so the alpha drops with time until the distance factor holds it. At
    // 150 of 300 pixels it is 0.5 after 250 of 500 ms and settles at 0.25. The incoming alpha is
    // replaced, not multiplied.
    colourInOut[3] = static_cast<float>(elem->color.a) / 255.0f * (r > g ? r : g);
}

void DrawOffscreenViewableWaypoint(const hudelem_t *elem, int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || elem->type != HE_TYPE_WAYPOINT)
        return;
    if (CG_IsFlashbanged(localClientNum) || CG_ShouldShowFlashbangEffect(localClientNum))
        return;
    // An element without this material is left to the world list; RB_AddWayPoint in turn refuses
    // those that have it, so none is shown by both paths.
    const Material *icon = CG_HudElemServerMaterial(elem->offscreenMaterialIdx, "");
    if (!icon)
        return;
    const int time = CG_GetLocalClientTime(localClientNum);
    hudelem_color_t bytes;
    BG_GetHudElemColor(elem, time, &bytes);
    if (!bytes.a)
        return;
    float colour[4];
    CG_HudElemColorToFloat(&bytes, colour);

    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    const float sx = placement->virtualToRealScale[0];
    const float sy = placement->virtualToRealScale[1];
    // The mean of both axis scales is used for lengths that can point in any direction.
    const float a = (sx + sy) * 0.5f;
    float iconW = Setting(WP_ICON_WIDTH) * sx;
    float iconH = Setting(WP_ICON_HEIGHT) * sy;
    const float ptrW = Setting(WP_POINTER_WIDTH) * sx;
    const float ptrH = Setting(WP_POINTER_HEIGHT) * sy;
    const float ptrDist = Setting(WP_POINTER_DISTANCE) * a;
    float alphaDist = Setting(WP_THRESHOLD_ALPHA) * a;
    if (alphaDist < 0.1f)
        alphaDist = 0.1f;
    // Extra padding so that the pointer, which sits outward of the icon, still fits inside the
    // edge. With the default sizes at scale 1 this is 6 + 30 = 36.
    const float edge = ptrH * 0.5f + ptrDist;

    float point[3];
    if (!WaypointTarget(localClientNum, cgameGlob, elem, point))
        return;
    float screen[2];
    if (static_cast<int8_t>(elem->ui3dWindow) < 0)
        CG_WorldPosToScreenPos(localClientNum, point, screen);
    else
        CG_WorldPosToScreenPosSavedView(localClientNum, point, screen);
    // Applied before the clamp, so the padding limits hold for the shifted point. The negative
    // default moves it up.
    screen[1] += Setting(WP_TWEAK_Y) * sy;

    float dir[2] = {0.0f, 0.0f};
    float dist = 0.0f;
    const bool clamped = CG_ClampWaypointToScreenEdge(
        localClientNum, screen, Setting(WP_PAD_LEFT) * sx + edge, Setting(WP_PAD_RIGHT) * sx + edge,
        Setting(WP_PAD_TOP) * sy + edge, Setting(WP_PAD_BOTTOM) * sy + edge, dir, &dist);
    bool hidden;
    if (clamped && dist > 0.0f) {
        float pointerColour[4];
        Vec4Copy(colour, pointerColour);
        // The pointer fades in as the target goes further past the edge: 15 pixels with a
        // threshold of 30 gives half its alpha. The icon keeps its own alpha.
        if (dist < alphaDist)
            pointerColour[3] *= dist / alphaDist;
        const float length = Setting(WP_SCALE_LENGTH) * a;
        const float smallest = Setting(WP_SCALE_SMALLEST);
        // The icon shrinks with the distance past the edge, down to the smallest scale. With a
        // smallest scale of 0.5 and a length of 500, 250 pixels gives 0.75; the default of 1 means
        // no shrinking.
        float k = smallest;
        if (dist < length) {
            const float t = dist / length;
            k = smallest * t + (1.0f - t);
        }
        iconW *= k;
        iconH *= k;
        const float centre[2] = {screen[0] + dir[0] * ptrDist, screen[1] + dir[1] * ptrDist};
        // The angle is 0 for straight up and grows clockwise in degrees: up is (0, -1) and gives
        // 0, right is (1, 0) and gives 90.
        const float angle = std::atan2(dir[0], -dir[1]) * 57.295776f;
        CL_DrawStretchPicPhysicalRotatedXY(centre[0] - ptrW * 0.5f, centre[1] - ptrH * 0.5f, ptrW, ptrH, 0.0f, 0.0f,
                                          1.0f, 1.0f, angle, pointerColour,
                                          Material_Register("hud_offscreenobjectivepointer", 7, true, -1));
        hidden = true;
    } else {
        hidden = false;
        if (elem->flags & HUDELEM_FLAG_FADE_WHEN_TARGETED)
            CG_WaypointFadeWhenTargeted(localClientNum, elem, screen, colour);
    }
    // An element that shows its distance loses icon and label while it is clamped and keeps just
    // the pointer. Others keep their icon at the edge beside the pointer.
    const bool showDistance = elem->time == 1;
    if (!showDistance)
        hidden = false;
    // Comes on top of the shrinking at the edge and scales the label too.
    const float m = CG_WaypointDistanceScale(point, localClientNum);
    iconW *= m;
    iconH *= m;
    if (hidden)
        return;
    CL_DrawStretchPicPhysical(screen[0] - iconW * 0.5f, screen[1] - iconH * 0.5f, iconW, iconH, 0.0f, 0.0f, 1.0f, 1.0f,
                              colour, icon);
    DrawWaypointLabel(localClientNum, elem, cgameGlob, point, screen, showDistance, m, colour);
}

void CG_AddWaypoints(int localClientNum)
{
    RB_AddWaypoints(localClientNum);
}

// Rebuilds the client's list for the frame: saves the icons appended since the last rebuild,
// refills from the HUD elements, then puts the saved ones behind them.
void RB_AddWaypoints(int localClientNum)
{
    if (!ValidClient(localClientNum))
        return;
    const PixNamedEventScope event("RB_AddWaypoints");
    WaypointList &waypoints = s_rbWaypoints[localClientNum];
    // The frame's 2-D pass has already added its head icons: they follow the rebuilt HUD records,
    // while those of the frame before go.
    const int count = waypoints.count.load(std::memory_order_relaxed);
    // The refill writes from index 0 over the old records, so the ones to keep must be copied out
    // first.
    RbWaypoint carried[RB_MAX_WAYPOINTS];
    int carriedCount = 0;
    // With 5 left by the last rebuild and a count of 8 now, records 5 to 7 are carried. The
    // minimum keeps the range empty if the count is below the rebuilt one.
    for (int i = std::min(waypoints.rebuiltCount, count); i < count; ++i)
        carried[carriedCount++] = waypoints.records[i];
    waypoints.count.store(0, std::memory_order_release);
    const hudelem_t *list[CG_HUDELEM_SORT_LIST];
    const int elemCount = CG_GetSortedHudElems(localClientNum, list);
    for (int i = 0; i < elemCount; ++i) {
        if (list[i]->type != HE_TYPE_WAYPOINT || Demo_ShouldHideHudItem(list[i]->flags))
            continue;
        // The current count is passed as the slot, so the limit on HUD waypoints takes effect as
        // the list fills.
        RB_AddWayPoint(localClientNum, list[i], RB_GetWaypointCount(localClientNum));
    }
    int filled = waypoints.count.load(std::memory_order_relaxed);
    // Carried icons beyond the list's capacity are dropped, so HUD elements take precedence.
    for (int i = 0; i < carriedCount && filled < RB_MAX_WAYPOINTS; ++i)
        waypoints.records[filled++] = carried[i];
    // The count is raised once, after the copies, so a reader does not meet a carried record
    // before it is written.
    waypoints.count.store(filled, std::memory_order_release);
    // Includes the carried icons, which makes them old for the next rebuild. With 4 HUD records
    // and 3 icons this is 7, and only what is appended from index 7 on is carried next time.
    waypoints.rebuiltCount = filled;
}

// Turns one HUD element into a world record and returns false when it is refused. The slot serves
// just as a check against the HUD limit; the record's place comes from the list's own count.
bool RB_AddWayPoint(int localClientNum, const hudelem_t *elem, int slot)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || slot >= RB_MAX_HUD_WAYPOINTS)
        return false;
    const int time = CG_GetLocalClientTime(localClientNum);
    hudelem_color_t bytes;
    BG_GetHudElemColor(elem, time, &bytes);
    if (!bytes.a || CG_HudElemServerMaterial(elem->offscreenMaterialIdx, ""))
        return false;
    const Material *material = CG_HudElemServerMaterial(elem->materialIndex, "");
    if (!material)
        return false;
    float size = static_cast<float>(elem->height);
    // Blends the height while the element is being resized: from 10 to 30, halfway through the
    // scale time, it is 20. A start time still ahead holds the old height.
    if (elem->scaleTime > 0 && time - elem->scaleStartTime < elem->scaleTime) {
        const float t = time <= elem->scaleStartTime ? 0.0f
                                                     : static_cast<float>(time - elem->scaleStartTime) /
                                                           static_cast<float>(elem->scaleTime);
        size = static_cast<float>(elem->fromHeight) + (size - static_cast<float>(elem->fromHeight)) * t;
    }
    if (size == 0.0f)
        return false;
    // This is the world position without a target entity, and an offset from the target's origin
    // with one.
    float origin[3] = {elem->x, elem->y, elem->z};
    if (elem->targetEntNum != ENTITYNUM_NONE) {
        if (elem->targetEntNum == cgameGlob->predictedPlayerState.clientNum)
            return false;
        const entity_state_t *ent = SnapshotEntity(cgameGlob, elem->targetEntNum);
        if (!ent) {
            Com_PrintWarning(CON_CHANNEL_ERROR,
                             "RB_AddWayPoint(): targetEnt %i not in snapshot, may not be a network-broadcasting "
                             "entity.\n",
                             elem->targetEntNum);
            return false;
        }
        float target[3];
        TargetOrigin(localClientNum, ent, target);
        Vec3Add(origin, target, origin);
    }
    const bool raised = elem->value > 0.0f;
    if (raised) {
        // The lift uses the full height, so it has to come before the size is reduced: a size of
        // 50 raises the origin by 50 and is then stored as 0.215.
        origin[2] += size;
        size *= 0.0043f;
    }
    // The world icon keeps its colour while the game is paused: no pause dimming here.
    const float colour[4] = {bytes.r * (1.0f / 255.0f), bytes.g * (1.0f / 255.0f), bytes.b * (1.0f / 255.0f), 1.0f};
    // The element's alpha has decided only whether a record is made; the colour passed on is fully
    // opaque. The raised state also selects the constant size.
    return CG_AddRenderWaypoint(localClientNum, material, colour, origin, size, raised, raised, false);
}

// The common way into the list, for HUD elements and other callers alike. False means a client out
// of range or a full list, and nothing is stored then.
bool CG_AddRenderWaypoint(int localClientNum, const Material *material, const float *colour, const float *origin,
                          float size, bool constantSize, bool raised, bool thirdFlag)
{
    if (!ValidClient(localClientNum))
        return false;
    WaypointList &list = s_rbWaypoints[localClientNum];
    const int count = list.count.load(std::memory_order_relaxed);
    if (count >= RB_MAX_WAYPOINTS)
        return false;
    // The slot at the count is not yet visible to readers, so its fields can be filled in any
    // order.
    RbWaypoint &record = list.records[count];
    Vec3Copy(origin, record.origin);
    record.material = material;
    record.colour = Byte4PackRgba(colour);
    record.size = size;
    record.constantSize = constantSize;
    record.raised = raised;
    record.thirdFlag = thirdFlag;
    // The renderer reads records below the count: publish the record first.
    list.count.store(count + 1, std::memory_order_release);
    return true;
}

void CG_ClearRenderWaypoints(int localClientNum)
{
    if (!ValidClient(localClientNum))
        return;
    s_rbWaypoints[localClientNum].count.store(0, std::memory_order_release);
    // Has to be reset with the count. If it stayed at 7 and 3 icons were then appended, the next
    // rebuild would take them for old records and lose them.
    s_rbWaypoints[localClientNum].rebuiltCount = 0;
}

int RB_GetWaypointCount(int localClientNum)
{
    // The acquire load pairs with the release stores, so records below the returned count are seen
    // complete. A client out of range has 0, which also protects callers that index by it.
    return ValidClient(localClientNum) ? s_rbWaypoints[localClientNum].count.load(std::memory_order_acquire) : 0;
}

const RbWaypoint *RB_GetWaypoint(int localClientNum, int index)
{
    if (index < 0 || index >= RB_GetWaypointCount(localClientNum))
        return nullptr;
    // Points into the live list, so what it refers to can change with the next rebuild; use it
    // within the frame.
    return &s_rbWaypoints[localClientNum].records[index];
}

bool RB_HasWaypoints(int localClientNum)
{
    return RB_GetWaypointCount(localClientNum) > 0;
}

void RB_DrawWaypoints(int localClientNum, const GfxViewInfo *viewInfo)
{
    const PixNamedEventScope event("RB_DrawWaypoints");
    // The count is read once, so records appended while drawing wait for the next call.
    const int count = RB_GetWaypointCount(localClientNum);
    for (int i = 0; i < count; ++i) {
        const RbWaypoint &w = s_rbWaypoints[localClientNum].records[i];
        RB_DrawWaypointQuad(viewInfo, w.material, w.colour, w.origin, w.size, w.constantSize != 0, w.raised != 0,
                            w.thirdFlag != 0);
    }
}

void CG_Waypoints_RegisterStaticBuffers()
{
    track_static_alloc(s_rbWaypoints, sizeof(s_rbWaypoints), "s_rbWaypoints", TRACK_RENDERER_GLOBALS);
}
