/*
 * Breaks boxes, circles, arcs and brush outlines into line segments and queues them through
 * CL_AddDebugLine, while spheres, stars and text go to their own client calls. The two box
 * functions differ only in how they place the eight corners and share DrawBoxEdges. The circle
 * functions all end in G_DebugCircleEx. Brush drawing works through callbacks that take their
 * frame and colour from s_brushDraw, so G_DebugBrush fills it before the visit.
 */
#include "game/g_debug_draw.h"

#include <cmath>

#include "client/cl_debug.h"
#include "game/g_local.h"
#include "physics/phys_geom_build.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_showcollision.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr int kCirclePoints = 16;
constexpr int kArcPoints = 16;

} // namespace

// The last argument is the duration; 0 is passed here, while the shapes that take a duration hand
// theirs on.
void G_DebugLine(const float *start, const float *end, const float *color, int depthTest)
{
    CL_AddDebugLine(start, end, color, depthTest, 0);
}

void G_DebugStarWithText(const float *point, const float *color, const float *textColor, const char *text,
                         float scale)
{
    CL_AddDebugStarWithText(point, color, textColor, text, scale, 0);
}

namespace {

// The twelve edges of a box whose corner i takes maxs on axis k when bit k of i is set.
void DrawBoxEdges(const vec3_t corners[8], const float *color, int depthTest, int duration)
{
    // The two corner numbers of an edge differ in exactly one bit, the axis the edge runs along: 1
    // and 5 (001 and 101) differ in bit 2, so that edge is vertical in the box's frame.
    static const int edges[12][2] = {
        {0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {2, 3}, {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7},
    };
    for (const auto &edge : edges)
        CL_AddDebugLine(corners[edge[0]], corners[edge[1]], color, depthTest, duration);
}

} // namespace

// mins and maxs are offsets from center along the three axes, which must have unit length for the
// box to keep its size.
void G_DebugOrientedBox(const float *center, const float *mins, const float *maxs, const float (*axis)[3],
                        const float *color, int depthTest, int duration)
{
    vec3_t corners[8];
    for (int i = 0; i < 8; ++i) {
        // Corner 5 (binary 101), for example, takes maxs on axes 0 and 2 and mins on axis 1, the
        // numbering DrawBoxEdges relies on.
        const float local[3] = {(i & 1) ? maxs[0] : mins[0], (i & 2) ? maxs[1] : mins[1], (i & 4) ? maxs[2] : mins[2]};
        Vec3Copy(center, corners[i]);
        for (int k = 0; k < 3; ++k)
            Vec3Mad(corners[i], local[k], axis[k], corners[i]);
    }
    DrawBoxEdges(corners, color, depthTest, duration);
}

// Turns the box about the vertical axis only, with yaw in degrees. At yaw 90 a corner offset of
// (10, 0) lands at (0, 10); heights are unaffected.
void G_DebugBox(const float *center, const float *mins, const float *maxs, float yaw, const float *color,
                int depthTest, int duration)
{
    const float c = std::cos(yaw * kDegToRad);
    const float s = std::sin(yaw * kDegToRad);
    vec3_t corners[8];
    for (int i = 0; i < 8; ++i) {
        const float x = (i & 1) ? maxs[0] : mins[0];
        const float y = (i & 2) ? maxs[1] : mins[1];
        const float z = (i & 4) ? maxs[2] : mins[2];
        corners[i][0] = x * c - y * s + center[0];
        corners[i][1] = x * s + y * c + center[1];
        corners[i][2] = z + center[2];
    }
    DrawBoxEdges(corners, color, depthTest, duration);
}

void G_DebugSphere(const float *center, float radius, const float *color, int sides, int depthTest, int duration)
{
    CL_AddDebugSphere(center, radius, color, sides, depthTest, duration);
}

// The normal need not have unit length; one that cannot be normalized, such as a zero vector,
// falls back to straight up.
void G_DebugCircleEx(const float *center, float radius, const float *normal, const float *color, bool depthTest,
                     int duration)
{
    vec3_t n, p, q;
    Vec3NormalizeTo(normal, n);
    // A circle around the viewer's eye, or too far off for the length, faces up.
    if (!Vec3IsNormalized(n))
        Vec3Set(n, 0.0f, 0.0f, 1.0f);
    // p and q are at right angles to the normal and to each other, so they span the circle's
    // plane.
    Vec3Perpendicular(n, p);
    Vec3Cross(n, p, q);
    vec3_t points[kCirclePoints];
    for (int k = 0; k < kCirclePoints; ++k) {
        // The step is a sixteenth of a turn, 22.5 degrees in radians. Point 0 lies along p and
        // point 4, a quarter turn on, along q.
        const float theta = static_cast<float>(k) * 0.3926991f;
        for (int i = 0; i < 3; ++i)
            points[k][i] = center[i] + q[i] * (std::sin(theta) * radius) + p[i] * (std::cos(theta) * radius);
    }
    // The remainder joins point 15 back to point 0 and closes the ring.
    for (int k = 0; k < kCirclePoints; ++k)
        CL_AddDebugLine(points[k], points[(k + 1) % kCirclePoints], color, depthTest, duration);
}

void G_DebugCircle(const float *center, float radius, const float *color, int depthTest, bool faceUp,
                   int duration)
{
    vec3_t normal = {0.0f, 0.0f, 1.0f};
    // Without faceUp the circle is turned toward the eye of client 0, whoever the display is meant
    // for: its normal runs from that eye to the center.
    if (!faceUp) {
        const player_state_t &viewer = g_clients[0].ps;
        vec3_t eye;
        Vec3Copy(viewer.origin, eye);
        eye[2] += viewer.viewHeightCurrent;
        Vec3Sub(center, eye, normal);
    }
    G_DebugCircleEx(center, radius, normal, color, depthTest != 0, duration);
}

// origin is the center of the lower circle for a positive height. No side lines are drawn.
void G_DebugCylinderCircles(const float *origin, const float *color, float height, float radius, int depthTest,
                            int duration)
{
    const vec3_t top = {origin[0], origin[1], origin[2] + height};
    G_DebugCircle(origin, radius, color, depthTest, true, duration);
    G_DebugCircle(top, radius, color, depthTest, true, duration);
}

void G_DebugArc(const float *center, float radius, float startAngle, float endAngle, const float *color,
                int depthTest, int duration)
{
    // Sixteen points make fifteen steps, so the last point falls exactly on endAngle.
    float step = (endAngle - startAngle) / 15.0f;
    // An end below the start means the arc crosses 0 degrees, so the start is moved back one turn.
    // From 350 to 10 the step would be negative; starting at -10 it becomes 20 / 15, about 1.33
    // degrees.
    if (step < 0.0f) {
        startAngle -= 360.0f;
        step = (endAngle - startAngle) / 15.0f;
    }
    vec3_t points[kArcPoints];
    for (int i = 0; i < kArcPoints; ++i) {
        const float angle = (startAngle + step * static_cast<float>(i)) * kDegToRad;
        points[i][0] = center[0] + std::cos(angle) * radius;
        points[i][1] = center[1] + std::sin(angle) * radius;
        points[i][2] = center[2];
    }
    // Stops one short of the last point, as an arc stays open.
    for (int i = 0; i + 1 < kArcPoints; ++i)
        CL_AddDebugLine(points[i], points[i + 1], color, depthTest, duration);
}

namespace {

// What the face callback draws with: the entity's frame, and the colour, depth test and duration
// of the brush being drawn.
struct BrushDraw {
    vec3_t axis[3];
    vec3_t origin;
    // Borrowed from the caller of G_DebugBrush and used only during that call's visit.
    const float *color;
    int depthTest;
    int duration;
};
// The face callback has no argument for its own data, so the settings are passed through this one
// shared record. Only one brush drawing can be under way at a time.
BrushDraw s_brushDraw;

// One face of a brush as a closed outline in the world.
void DrawBrushFace(int pointCount, const float (*points)[3], const float *)
{
    const BrushDraw &d = s_brushDraw;
    vec3_t first, previous;
    for (int i = 0; i < pointCount; ++i) {
        vec3_t world;
        Vec3Copy(d.origin, world);
        // Points arrive in the model's own frame and are turned by the entity's axes, then added
        // to its origin.
        for (int k = 0; k < 3; ++k)
            Vec3Mad(world, points[i][k], d.axis[k], world);
        if (i == 0)
            Vec3Copy(world, first);
        else
            CL_AddDebugLine(previous, world, d.color, d.depthTest, d.duration);
        Vec3Copy(world, previous);
    }
    // Joins the last point to the first: a triangle gets two lines in the loop and its third here.
    // A lone point draws nothing.
    if (pointCount > 1)
        CL_AddDebugLine(previous, first, d.color, d.depthTest, d.duration);
}

void DrawBrush(uint16_t brush, void *)
{
    // A brush number outside the loaded map's brushes is passed over.
    if (brush < cm.info.numBrushes)
        CM_ShowSingleBrushCollision(&cm.info.brushes[brush], s_brushDraw.color, DrawBrushFace);
}

} // namespace

void G_DebugBrush(const game_entity_t *ent, const float *color, int depthTest, int duration)
{
    // An entity without a brush model gives a negative handle and draws nothing.
    const int model = SV_BrushModelForEntity(ent);
    if (model < 0)
        return;
    const CollisionModel *cmod = CM_ClipHandleToModel(static_cast<clipHandle_t>(model));
    // Node 0 stands for no brushes, so there is no tree to visit.
    if (!cmod->leaf.leafBrushNode)
        return;
    // The record must be complete before the visit, because the callbacks read it for each face.
    AnglesToAxis(ent->r.currentAngles, s_brushDraw.axis);
    Vec3Copy(ent->r.currentOrigin, s_brushDraw.origin);
    s_brushDraw.color = color;
    s_brushDraw.depthTest = depthTest;
    s_brushDraw.duration = duration;
    gjk_brush_tree_visit(&cm.info.leafbrushNodes[cmod->leaf.leafBrushNode], DrawBrush, nullptr);
}

// World labels of the bot, actor and path displays: one frame in the server thread's text list,
// as the lines are.
void G_DebugText(const float *origin, const float *color, float scale, const char *text)
{
    CL_AddDebugString(origin, color, scale, text, 0);
}
