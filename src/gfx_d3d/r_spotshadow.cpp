/*
 * Gives each shadowed spot light the next tile of a shared 2 x 2 shadow atlas and gathers what is
 * drawn into it. R_AddSpotShadowsForLight claims the slot, builds the view and the lookup matrix,
 * then marks casting entities and scene models in scene.dpvs.entVisData. World and static-model
 * surfaces are added for primary lights only. R_EmitSpotShadowMapSurfs comes last, because it
 * turns the surfaces gathered for each slot into a range of the frame's draw surfaces. The slot
 * number ties together the tile, the visibility row, the draw stages and the draw list.
 */
#include "gfx_d3d/r_spotshadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx_d3d/r_add_bsp.h"
#include "gfx_d3d/r_add_staticmodel.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_light.h"
#include "gfx_d3d/r_primarylight_lines.h"
#include "gfx_d3d/r_primarylights.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_xsurface.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/r_view.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_bounds.h"
#include "universal/com_filters.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"

namespace {

// Spot shadow i owns row 3 + i of scene.dpvs.entVisData, so slot 2 marks its casters in row 5.
constexpr int SPOT_SHADOW_VIEW_FIRST = 3;
constexpr float SPOT_AXIS_LENGTH = 100.0f;

// Works on 16-byte aligned copies, so callers may pass matrices of any alignment. The result is
// copied out last, so out may be the same matrix as a or b.
void Multiply(const float a[4][4], const float b[4][4], float out[4][4])
{
    alignas(16) float x[4][4];
    alignas(16) float y[4][4];
    alignas(16) float z[4][4];
    std::memcpy(x, a, sizeof(x));
    std::memcpy(y, b, sizeof(y));
    Mat4x4Multiply(x, y, z);
    std::memcpy(out, z, sizeof(z));
}

// Does no range check: callers must first drop entity numbers that are entnumNone or not below
// gfxCfg.entCount.
void MarkCaster(int view, int entnum)
{
    scene.dpvs.entVisData[view][entnum] = 1;
}

enum : uint32_t {
    CASTER_FLAG_NEVER = 0x01,  // never casts a spot shadow
    CASTER_FLAG_ALWAYS = 0x20, // casts into every spot shadow, whatever reaches it
};

// The low bits of an entity's draw-flags record that decide its spot-shadow casting.
uint32_t CasterFlags(uint16_t drawFlagsIndex)
{
    // Index 0 or one past the table yields no flags, which leaves the decision to the light tests.
    if (!drawFlagsIndex || drawFlagsIndex >= R_GetDrawFlagsCount())
        return 0;
    return R_GetDrawFlags(drawFlagsIndex)->renderFlags & 0x3F;
}

} // namespace

int R_SpotShadowTileSize()
{
    // Each quality step doubles the side: 0 gives 512 texels, 1 gives 1024.
    return 512 << Dvar_GetInt(sm_spotQuality);
}

// Builds the view from the light's origin and cone. The basis starts at the negated light
// direction; the other two axes are picked perpendicular to it, so their turn about the light is
// arbitrary until light->rotation is applied.
void R_SetupSpotShadowView(const GfxLight *light, GfxSpotShadow *shadow, float nearOffset)
{
    GfxViewParms &parms = shadow->shadowViewParms;
    float axis[3][3];
    Vec3Scale(light->dir, -1.0f, axis[0]);
    Vec3Perpendicular(axis[0], axis[2]);
    Vec3Cross(axis[2], axis[0], axis[1]);
    Vec3Copy(light->origin, parms.origin);
    parms.origin[3] = 1.0f;
    std::memcpy(parms.axis, axis, sizeof(axis));
    float view[4][4];
    R_ViewMatrixFromOriginAxis(light->origin, axis, view);
    const float c = std::cos(light->rotation);
    const float s = std::sin(light->rotation);
    // The rotation, in radians, goes into the view matrix alone; parms.axis keeps the basis
    // without it.
    const float roll[4][4] = {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    Multiply(view, roll, parms.viewMatrix);
    if (Dvar_GetBool(sm_showSpotAxis))
        R_AddDebugAxis(R_GetFrameDebugGlobals(), light->origin, axis, SPOT_AXIS_LENGTH, 0);
    ASSERT((light->canUseShadowMap));
    ASSERT_MSG(((light->cosHalfFovOuter > 0.0f && light->cosHalfFovOuter < 1.0f)), "(light->cosHalfFovOuter) = %g",
               double(light->cosHalfFovOuter));
    // The clamp keeps the division below finite. The tangent of the half angle follows from its
    // cosine: 0.5 gives sqrt(0.75) / 0.5, about 1.732, used for both width and height as the tile
    // is square.
    const float cosOuter = std::clamp(light->cosHalfFovOuter, 0.001f, 0.999f);
    const float tangent = std::sqrt(1.0f - cosOuter * cosOuter) / cosOuter;
    float zNear;
    float zFar;
    R_SpotShadowDepthRange(*light, nearOffset, &zNear, &zFar);
    alignas(16) float projection[4][4];
    Mat4x4Perspective(tangent, tangent, zNear, zFar, projection);
    std::memcpy(parms.projectionMatrix, projection, sizeof(projection));
    parms.zNear = zNear;
    parms.depthHackNearClip = projection[3][2];
    shadow->zFar = zFar;
    // Must follow the view and projection matrices set above; R_GetSpotShadowTileMatrix later
    // reads the combined matrix.
    R_SetupViewProjection(&parms);
}

// Extends the view projection so that, after the divide by w, x and y land in the tile's part of
// the texture. The slot layout must agree with the viewport set in R_AddSpotShadowsForLight.
void R_GetSpotShadowTileMatrix(const GfxSpotShadow *shadow, float out[4][4], bool atlas, bool singleRow, int tile,
                               int tileCount)
{
    float x0;
    float x1;
    float y0;
    float y1;
    if (atlas && !singleRow) {
        // Bit 0 of the tile picks the column and tile / 2 the row: tile 3 covers 0.5 to 1 on both
        // axes.
        x0 = float(tile & 1) * 0.5f;
        x1 = x0 + 0.5f;
        y0 = float(tile / 2) * 0.5f;
        y1 = y0 + 0.5f;
    } else if (atlas) {
        // A single-row atlas ignores the tile number and maps to the whole texture.
        x0 = y0 = 0.0f;
        x1 = y1 = 1.0f;
    } else {
        x0 = 0.0f;
        x1 = 1.0f;
        // Without an atlas the tiles are stacked vertically, so tile 1 of 4 covers y from 0.25 to
        // 0.5. tileCount must not be zero.
        y0 = float(tile) / float(tileCount);
        y1 = y0 + 1.0f / float(tileCount);
    }
    const float(*v)[4] = shadow->shadowViewParms.viewProjectionMatrix;
    for (int row = 0; row < 4; ++row) {
        // Scale and offset are folded into the columns, the offset multiplied by w. For x0 = 0.5
        // and x1 = 1 this is 0.25 * x + 0.75 * w, taking -1 to 0.5 and +1 to 1. The y line uses y0
        // - y1 to flip the axis, since texture rows run downwards.
        out[row][0] = v[row][0] * (x1 - x0) * 0.5f + v[row][3] * (x0 + x1) * 0.5f;
        out[row][1] = v[row][1] * (y0 - y1) * 0.5f + v[row][3] * (y0 + y1) * 0.5f;
        out[row][2] = v[row][2];
        out[row][3] = v[row][3];
    }
}

// Returns true in every case, even when no casters are marked.
bool R_AddSpotShadowsForLight(const GfxViewInfo *viewInfo, GfxLight *light, int index, int, float fade)
{
    const PixNamedEventScope event("R_AddSpotShadowsForLight");
    ASSERT((light));
    GfxBackEndData *data = frontEndDataOut;
    const int i = data->spotShadowCount;
    ASSERT_MSG(static_cast<unsigned>(i) < static_cast<unsigned>(R_SPOTSHADOW_TILE_COUNT),
               "spotShadowIndex doesn't index R_SPOTSHADOW_TILE_COUNT\n\t%i not in [0, %i)", i,
               int(R_SPOTSHADOW_TILE_COUNT));
    ++data->spotShadowCount;
    // Has to be set before R_AddSpotShadowModelEntities, which derives its visibility row from it.
    light->spotShadowIndex = i;
    GfxSpotShadow &shadow = data->spotShadows[i];
    shadow = GfxSpotShadow{};
    const int size = R_SpotShadowTileSize();
    shadow.flags &= ~1u;
    // Only the pointer is kept: the light must still exist when R_EmitSpotShadowMapSurfs reads its
    // origin.
    shadow.light = light;
    shadow.fade = fade;
    shadow.shadowableLightIndex = static_cast<uint8_t>(index);
    // With 512-texel tiles, slot 1 starts at (512, 0), slot 2 at (0, 512) and slot 3 at (512,
    // 512).
    shadow.viewport[0] = (i & 1) ? size : 0;
    shadow.viewport[1] = (i / 2) * size;
    shadow.viewport[2] = shadow.viewport[3] = size;
    shadow.image = gfxRenderTargets[R_RENDERTARGET_SHADOWMAP_SPOT].image;
    shadow.backEndByte = 16;
    shadow.texelSize[0] = shadow.texelSize[1] = 1.0f / float(size);
    // All slots share one image, so only the first asks for a clear.
    shadow.clear = i == 0;
    const float nearOffset = R_IsPrimaryLight(index) ? 0.0f : scene.spotLightNearDist;
    R_SetupSpotShadowView(light, &shadow, nearOffset);
    R_GetSpotShadowTileMatrix(&shadow, shadow.lookupMatrix, true, false, i, R_SPOTSHADOW_TILE_COUNT);
    // A light that is neither primary nor the frame's chosen spotShadowLightIndex keeps its tile
    // and matrices but marks no casters.
    if (!R_IsPrimaryLight(index) && index != data->spotShadowLightIndex)
        return true;
    R_AddSpotShadowModelEntities(light, viewInfo->localClientNum, index);
    return true;
}

void R_AddSpotShadowModelEntities(const GfxLight *light, int localClientNum, int index)
{
    const PixNamedEventScope event("R_AddSpotShadowModelEntities");
    const int view = SPOT_SHADOW_VIEW_FIRST + light->spotShadowIndex;
    ASSERT(view >= SPOT_SHADOW_VIEW_FIRST && view < GFX_SCENE_VIEW_BYTES_ROWS);
    const bool dynamicLight = index == frontEndDataOut->spotShadowLightIndex;
    // The counter is clamped so that the loop stays within the limit even if the count has run
    // past it.
    const uint32_t dobjCount = std::min<uint32_t>(scene.sceneDObjCount.load(), GFX_SCENE_ENTITY_LIMIT);
    for (uint32_t i = 0; i < dobjCount; ++i) {
        const GfxSceneEntity &ent = scene.sceneDObj[i];
        if (ent.entnum == gfxCfg.entnumNone || ent.entnum >= gfxCfg.entCount)
            continue;
        const uint32_t flags = CasterFlags(ent.drawFlagsIndex);
        // Tested first, so NEVER wins when a record carries both flags.
        if (flags & CASTER_FLAG_NEVER)
            continue;
        bool lit;
        if (flags & CASTER_FLAG_ALWAYS) {
            lit = true;
        } else if (!dynamicLight) {
            lit = R_IsEntityLitByPrimaryLight(localClientNum, ent.entnum, index);
        } else if (ent.cull.state.load() < 2) {
            lit = Vec3Distance(ent.placement.origin, light->origin) < light->radius + ent.radius &&
                  !CullSphereFromCone(light->origin, light->dir, light->cosHalfFovOuter, ent.placement.origin,
                                      ent.radius);
        } else {
            float centre[3];
            float half[3];
            for (int k = 0; k < 3; ++k) {
                centre[k] = (ent.cull.mins[k] + ent.cull.maxs[k]) * 0.5f;
                half[k] = (ent.cull.maxs[k] - ent.cull.mins[k]) * 0.5f;
            }
            // The reach test still uses ent.radius, now measured from the box centre; only the
            // cone test uses the box extents.
            lit = Vec3Distance(centre, light->origin) < light->radius + ent.radius &&
                  !CullBoxFromCone(light->origin, light->dir, light->cosHalfFovOuter, centre, half);
        }
        if (lit) {
            MarkCaster(view, ent.entnum);
            R_ShowPrimaryLightLineToCaster(ent.placement.origin, light, index, PRIMARY_LIGHT_LINES_SCENE_ENT);
        }
    }
    const uint32_t modelCount = std::min<uint32_t>(scene.sceneModelCount.load(), GFX_SCENE_ENTITY_LIMIT);
    for (uint32_t i = 0; i < modelCount; ++i) {
        const GfxSceneModel &model = scene.sceneModel[i];
        if (model.entnum == gfxCfg.entnumNone || model.entnum >= gfxCfg.entCount)
            continue;
        const uint32_t flags = CasterFlags(model.drawFlagsIndex);
        if (flags & CASTER_FLAG_NEVER)
            continue;
        // Scene models follow the same order of flags, but a dynamic light tests them by sphere
        // only.
        const bool lit = (flags & CASTER_FLAG_ALWAYS) ? true
                         : dynamicLight
                             ? Vec3Distance(model.placement.origin, light->origin) < light->radius + model.radius &&
                                   !CullSphereFromCone(light->origin, light->dir, light->cosHalfFovOuter,
                                                       model.placement.origin, model.radius)
                             : R_IsEntityLitByPrimaryLight(localClientNum, model.entnum, index);
        if (lit) {
            MarkCaster(view, model.entnum);
            R_ShowPrimaryLightLineToCaster(model.placement.origin, light, index, PRIMARY_LIGHT_LINES_SPOT_CASTER_MODEL);
        }
    }
}

void R_AddSpotShadowsStaticSurfaces(const GfxViewInfo *, int lodSlot)
{
    const GfxBackEndData *data = frontEndDataOut;
    for (int i = 0; i < data->spotShadowCount; ++i) {
        const GfxSpotShadow &shadow = data->spotShadows[i];
        const int light = shadow.shadowableLightIndex;
        // Dynamic spot lights get no world or static-model casters here.
        if (!R_IsPrimaryLight(light))
            continue;
        ASSERT(static_cast<unsigned>(light) < static_cast<unsigned>(R_GetPrimaryLightCount()));
        R_AddBspSpotShadowSurfaces(i, uint32_t(light), &shadow.shadowViewParms);
        R_AddAllStaticModelSurfacesSpotShadow(lodSlot, i, uint32_t(light), &shadow.shadowViewParms);
    }
}

void R_EmitSpotShadowMapSurfs(GfxViewInfo *viewInfo)
{
    const PixNamedEventScope event("emit spot shadow map surfs");
    GfxBackEndData *data = frontEndDataOut;
    for (int i = 0; i < data->spotShadowCount; ++i) {
        const GfxSpotShadow &shadow = data->spotShadows[i];
        GfxViewDrawList &list = viewInfo->drawList[25 + i];
        // Reset before the skip below, so a skipped shadow leaves an empty list and not an earlier
        // one.
        list = GfxViewDrawList{};
        list.baseTechType = 1;
        list.viewInfo = viewInfo;
        Vec3Copy(shadow.light->origin, list.viewOrigin);
        list.viewOrigin[3] = 1.0f;
        list.isExtraCam = viewInfo->isExtraCam;
        const bool primary = R_IsPrimaryLight(shadow.shadowableLightIndex);
        if (!primary)
            ASSERT((R_IsDynamicShadowedLight(shadow.shadowableLightIndex)));
        // A dynamic light's list is filled only when the frame has exactly one spot light.
        if (!primary && data->spotLightCount != 1)
            continue;
        const int start = data->drawSurfCount;
        // Each shadow's stages lie three apart: one world stage and two static-model stages. Both
        // merges append to the same array, so nothing else may emit between reading start and
        // computing the count.
        R_MergeAndEmitDrawSurfLists(DRAW_SURF_SPOTSHADOW_BSP + 3 * i, 1, data);
        R_MergeAndEmitDrawSurfLists(DRAW_SURF_SPOTSHADOW_SMODEL + 3 * i, 2, data);
        list.start = start;
        list.count = data->drawSurfCount - start;
    }
}
