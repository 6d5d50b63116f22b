/*
 * Draws a waypoint icon as a camera-facing quad and empties the corona slots of the client views.
 * The quad is built on the CPU: the world point goes to clip space, the four corners are offset
 * there, and each is divided by w before it enters the shared tess buffer. The surface is begun
 * and ended within the one call.
 */
#include "gfx_d3d/r_waypoint.h"

#include <cmath>

#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/rb_corona.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_tess.h"

namespace {

// The first image of the material, if any.
const GfxImage *MaterialImage(const Material *material)
{
    if (!material->textureCount || !material->textureTable)
        return nullptr;
    // Only entry 0 is looked at; its image supplies the proportions of the quad.
    return material->textureTable[0].image;
}

void TransformPoint(const float m[4][4], const float *p, float out[4])
{
    // Row-vector convention: the translation is in row 3, and the point's own w is taken as 1.
    for (int c = 0; c < 4; ++c)
        out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
}

// 1280 x 1080 is the anamorphic scene whose pixels are not square.
float ViewportAspect(const GfxViewInfo *viewInfo)
{
    const int width = viewInfo->sceneViewport[2];
    const int height = viewInfo->sceneViewport[3];
    if (width == 1280 && height == 1080)
        return 1.0f / RB_GetScenePixelAspect();
    // Height over width, the factor that narrows a horizontal clip-space extent to match a
    // vertical one: 1280 x 720 gives 0.5625. A viewport without width gives 1.
    return width > 0 ? static_cast<float>(height) / static_cast<float>(width) : 1.0f;
}

} // namespace

void R_ClearCoronas()
{
    // Bounded by the configured view count and by the compile-time maximum, whichever is smaller.
    for (int i = 0; i < gfxCfg.maxClientViews && i < GFX_MAX_CLIENT_VIEWS; ++i) {
        GfxCoronaState &state = s_coronaStates[i];
        state.visibleCount = 0;
        state.probeCount = 0;
        for (GfxCorona &slot : state.visible)
            RB_ClearCoronaSlot(&slot);
        for (GfxCorona &slot : state.probes)
            RB_ClearCoronaSlot(&slot);
    }
}

void RB_DrawWaypointQuad(const GfxViewInfo *viewInfo, const Material *material, uint32_t color, const float *origin,
                         float size, bool scaleWithDistance, bool raise, bool pushToFar)
{
    R_Set3D(&gfxCmdBufSourceState);
    // Room for 4 vertices and 6 indices, one quad as two triangles. On refusal nothing is added to
    // tess.
    if (!RB_BeginTessPrimitive(material, WAYPOINT_TECHNIQUE, WAYPOINT_STATS_CATEGORY, 4, 6))
        return;
    float clip[4];
    TransformPoint(viewInfo->viewParms.viewProjectionMatrix, origin, clip);
    const float x = clip[0], y = clip[1], z = clip[2], w = clip[3];
    // Cancels the later perspective division. A size of 0.05 at w = 200 becomes 10, F is 0.1 and L
    // is 20, which divides back to 0.1 at whatever depth; without scaling the icon shrinks as w
    // grows.
    if (scaleWithDistance)
        size *= w;
    // F and G are in units of w, so a quad at w = 0 is degenerate instead of a division by 0.
    float F = w != 0.0f ? size * 2.0f / w : 0.0f;
    // Taken before F is adjusted for the image, so the image's proportions change the height
    // alone: a 128 x 64 image halves it.
    const float G = F * ViewportAspect(viewInfo);
    const GfxImage *image = MaterialImage(material);
    if (image && image->width)
        F = F * static_cast<float>(image->height) / static_cast<float>(image->width);
    float L = w * F;
    if (RB_IsHalfHeightWaypointFrame())
        L *= 0.5f;
    // Uses L after any halving, so the lower edge y - L + lift lands exactly on y.
    const float lift = raise ? L : 0.0f;
    const float corners[4][2] = {
        {x - w * G, y + L + lift}, {x + w * G, y + L + lift}, {x + w * G, y - L + lift}, {x - w * G, y - L + lift}};
    const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const int base = tess.vertexCount;
    RB_AddQuadIndices(base);
    for (int i = 0; i < 4; ++i) {
        // The bias is multiplied by w so that after the division it is a constant 0.00005 towards
        // smaller depth.
        float vx = corners[i][0], vy = corners[i][1], vz = z - 0.00005f * w;
        if (std::fabs(w) > 0.001f) {
            vx /= w;
            vy /= w;
            vz /= w;
        } else {
            // Near the camera plane all four corners collapse to one position, so the quad covers
            // no area.
            vx = vy = vz = 0.0f;
        }
        if (pushToFar && vz > 0.0f)
            vz = 1.0f;
        // The division by w is already done, hence a w of 1.
        RB_SetTessVertex(&tess.verts[base + i], vx, vy, vz, 1.0f, st[i][0], st[i][1], color);
    }
    tess.vertexCount += 4;
    RB_EndTessSurface();
    // A second end is issued only if the first left indices in tess.
    if (tess.indexCount)
        RB_EndTessSurface();
}
