// A zone stream of render assets (technique sets with their passes, shader arguments and
// declarations, materials with their state entries, an image) loaded with loading for the
// renderer on over the null device, as a client loads it; each material is then drawn with every
// technique it has, pass by pass through the back end's shading records, in 3-D and in 2-D.
#include <cstring>

#include "database/db_registry.h"
#include "fastfile_load.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_tech.h"
#include "support/render_zone_writer.h"

namespace {

GfxCmdBufSourceState s_source;
GfxCmdBufState s_state;
GfxBackEndData s_data;
GfxViewParms s_view;

void DrawMaterial(const XAssetEntry *entry, void *)
{
    Material *material = static_cast<Material *>(entry->asset.header.data);
    if (!material || !material->techniqueSet)
        return;
    rgp.sortedMaterials[0] = material;
    rgp.materialCount = 1;
    for (int mode = 0; mode < 2; ++mode) {
        s_state.prim.device = dx.context;
        R_InitCmdBufState(&s_state, &s_data);
        R_InitCmdBufSourceState(&s_source, &gfxCmdBufInput, 0);
        GfxCmdBufContext context = {&s_source, &s_state};
        R_SetRenderTargetSize(&s_source, R_RENDERTARGET_SCENE);
        R_SetRenderTarget(context, R_RENDERTARGET_SCENE);
        const GfxSceneDef scene = {100, 0.1f, {0, 0, 0}};
        R_SetViewParmsForScene(&s_source, &scene, &s_view);
        if (mode)
            R_Set2D(&s_source);
        for (int type = 0; type < TECHNIQUE_COUNT; ++type) {
            if (!material->techniqueSet->techniques[type])
                continue;
            GfxDrawSurf key = 0;
            const GfxDrawSurfListInfo info = {&key, 1, static_cast<uint8_t>(type), false, 0, nullptr};
            if (!R_SetupMaterialForDrawSurf(&s_source, &s_state, &info, key))
                continue;
            for (int pass = 0; pass < s_state.technique->passCount; ++pass) {
                if (!R_SetupPass(context, pass))
                    break;
                R_UpdateViewport(context);
                R_SetVertexDeclAndShader(&s_state);
                R_SetPassPerObjArgs(context);
                R_SetPassPerPrimArgs(context);
                R_SetPassStableArgs(context);
                R_SetPassStableCodeVertexArgs(context);
                const GfxDrawPrimArgs prim = {3, 1, 0};
                R_DrawIndexedPrimitive(&s_state, &prim);
            }
        }
        R_ShutdownCmdBufState(&s_state);
    }
    rgp.materialCount = 0;
}

void ReleaseMaterial(const XAssetEntry *entry, void *)
{
    if (Material *material = static_cast<Material *>(entry->asset.header.data))
        Material_ReleaseStateBits(material);
}

void ReleaseTechniqueSet(const XAssetEntry *entry, void *)
{
    if (auto *set = static_cast<MaterialTechniqueSet *>(entry->asset.header.data))
        Material_ReleaseTechniqueSet(set);
}

void ReleaseImage(const XAssetEntry *entry, void *)
{
    if (auto *image = static_cast<GfxImage *>(entry->asset.header.data))
        Image_Release(image);
}

} // namespace

void Fuzz_Init()
{
    Fuzz_InitFastFiles();
    R_RegisterDvars();
    Dvar_SetBool(r_loadForRenderer, true);
    Dvar_MakeLatchedValueCurrent(r_loadForRenderer);
    D3D11CreateNullDevice(&dx.device, &dx.context);
    R_CreateConstantBuffers();
    static ID3D11RenderTargetView *const kColor = reinterpret_cast<ID3D11RenderTargetView *>(0x1000);
    gfxRenderTargets[R_RENDERTARGET_SCENE] = {nullptr, {kColor, nullptr}, 640, 480, 0};
    for (int i = 0; i < 4; ++i)
        s_view.viewMatrix[i][i] = s_view.projectionMatrix[i][i] = s_view.viewProjectionMatrix[i][i] = 1.0f;
    s_view.origin[3] = 1.0f;
    gfxLitTechniques.shadowableLightCount = 1;
    gfxLitTechniques.litTechType[SF_TRIANGLES][0] = TECHNIQUE_LIT_SUN;
}

namespace {

// The input: a header of four bytes (argument counts of the three lists, the two technique
// types), the four state words, then the arguments, 12 bytes each, as a technique file's
// compiled pass carries them. Both techniques get the same arguments.
struct FuzzLayout {
    uint8_t counts;
    uint8_t stableCount;
    uint8_t firstType;
    uint8_t secondType;
    uint32_t bits[4];
};
static_assert(sizeof(FuzzLayout) == 20);

ZoneAsset BuildZone(const FuzzLayout &layout, const std::vector<ZoneRenderArg> &args)
{
    const std::vector<uint8_t> program = {0x44, 0x58, 0x42, 0x43, 1, 2, 3, 4};
    const size_t perPrim = layout.counts & 7;
    const size_t perObject = (layout.counts >> 3) & 7;
    ZoneRenderTechnique first = {layout.firstType % TECHNIQUE_COUNT, {}, {}, {}};
    for (size_t i = 0; i < args.size(); ++i) {
        if (i < perPrim)
            first.perPrim.push_back(args[i]);
        else if (i < perPrim + perObject)
            first.perObject.push_back(args[i]);
        else if (first.stable.size() < layout.stableCount)
            first.stable.push_back(args[i]);
    }
    ZoneRenderTechnique second = first;
    second.type = layout.secondType % TECHNIQUE_COUNT;
    std::vector<ZoneRenderTechnique> techniques = {first};
    if (second.type != first.type)
        techniques.push_back(second);
    const ZoneAsset set = ZoneAsset_RenderTechniques("techset_fuzz", program, techniques);
    std::vector<ZoneRenderState> states = {ZoneRenderState{first.type, {layout.bits[0], layout.bits[1]}}};
    if (second.type != first.type)
        states.push_back(ZoneRenderState{second.type, {layout.bits[2], layout.bits[3]}});
    return ZoneAsset_RenderMaterialStates("mtl_fuzz", set, ZoneAsset_RenderImage("img_fuzz"), 0xC0FFEE, states);
}

FuzzBytes Encode(const FuzzLayout &layout, const std::vector<ZoneRenderArg> &args)
{
    FuzzBytes bytes(reinterpret_cast<const uint8_t *>(&layout), reinterpret_cast<const uint8_t *>(&layout) + sizeof(layout));
    for (const ZoneRenderArg &arg : args) {
        const uint8_t *p = reinterpret_cast<const uint8_t *>(&arg);
        bytes.insert(bytes.end(), p, p + 12);
    }
    return bytes;
}

} // namespace

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < sizeof(FuzzLayout))
        return;
    FuzzLayout layout;
    std::memcpy(&layout, input, sizeof(layout));
    std::vector<ZoneRenderArg> args;
    for (size_t at = sizeof(layout); at + 12 <= size && args.size() < 48; at += 12) {
        ZoneRenderArg arg = {};
        std::memcpy(&arg, input + at, 12);
        for (float &f : arg.literal)
            f = 0.25f;
        args.push_back(arg);
    }
    FastFileWriter writer;
    writer.level = 0;
    writer.blockRawSize = 32000;
    const FuzzBytes file = writer.Write(ZoneStream_Build({""}, {}, {BuildZone(layout, args)}));
    Fuzz_LoadFastFileThen(file.data(), file.size(), [] {
        DB_ForEachXAssetEntry(ASSET_TYPE_MATERIAL, false, DrawMaterial, nullptr);
        DB_ForEachXAssetEntry(ASSET_TYPE_MATERIAL, false, ReleaseMaterial, nullptr);
        DB_ForEachXAssetEntry(ASSET_TYPE_TECHNIQUE_SET, false, ReleaseTechniqueSet, nullptr);
        DB_ForEachXAssetEntry(ASSET_TYPE_IMAGE, false, ReleaseImage, nullptr);
    });
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const auto code = [](uint16_t type, int buffer, int offset, int index, int rows) {
        return ZoneRenderArg{type, static_cast<uint16_t>(offset), static_cast<uint16_t>(16 * rows),
                             static_cast<uint16_t>(buffer),
                             static_cast<uint32_t>(index) | (static_cast<uint32_t>(rows) << 24), {}};
    };
    const ZoneRenderArg literal = {MTL_ARG_LITERAL_PIXEL_CONST, 16, 16, 2, 0, {}};
    const ZoneRenderArg texture = {MTL_ARG_MATERIAL_PIXEL_SAMPLER, 0, 0, 0, 0xC0FFEE, {}};
    const ZoneRenderArg codeTexture = {MTL_ARG_CODE_PIXEL_SAMPLER, 1 | (1 << 8), 0, 0, 33, {}};
    const std::vector<ZoneRenderArg> args = {
        code(MTL_ARG_CODE_VERTEX_CONST, 0, 0, CONST_SRC_CODE_WORLD_VIEW_PROJECTION_MATRIX, 4),
        code(MTL_ARG_CODE_VERTEX_CONST, 0, 64, CONST_SRC_CODE_VIEW_PROJECTION_MATRIX, 4),
        codeTexture,
        texture,
        code(MTL_ARG_CODE_VERTEX_CONST, 1, 0, CONST_SRC_CODE_GAMETIME, 1),
        code(MTL_ARG_CODE_PIXEL_CONST, 2, 0, CONST_SRC_CODE_RENDER_TARGET_SIZE, 1),
        literal};
    const FuzzLayout lit = {1 | (2 << 3), 4, TECHNIQUE_LIT_SUN, TECHNIQUE_UNLIT,
                            {0x18000000u | (2u << 14), 0x1u | (1u << 2) | (1u << 4),
                             0x18000000u | 0x5u | (0x6u << 4) | (1u << 8), 0x2u | 0x40u | (2u << 8)}};
    const FuzzLayout depth = {1, 2, TECHNIQUE_DEPTH_PREPASS, TECHNIQUE_BUILD_SHADOWMAP_DEPTH,
                              {0, 0x1u | (3u << 4), 0x80000000u, 0xC0u}};
    return {Encode(lit, args), Encode(depth, args)};
}
