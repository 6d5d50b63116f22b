// Materials read from a fast file through the asset loader's renderer hooks, set up pass by pass
// for a lit, an unlit and a 2-D draw over the recording null device: every bind is a change, and
// every code constant an argument reads has been set.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/db_test_support.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_tech.h"
#include "gfx_d3d/rb_tess.h"
#include "support/render_zone_writer.h"
#include "win32/win_critsect.h"

namespace {

// Builds an argument that reads a code constant. The constant's index sits in the low bits of u
// and its row count in the top byte, and the size is 16 bytes a row. With rows 4 the size is 64
// and u is the index plus 0x04000000.
ZoneRenderArg Code(uint16_t type, int buffer, int offset, int index, int rows = 1)
{
    // The index has to stay below 1 << 24, or it would run into the row count.
    const uint32_t u = static_cast<uint32_t>(index) | (static_cast<uint32_t>(rows) << 24);
    return {type, static_cast<uint16_t>(offset), static_cast<uint16_t>(16 * rows), static_cast<uint16_t>(buffer), u, {}};
}

// Builds an argument that carries its own vector: the value three times, then 1. It fills one
// 16-byte row, and u stays 0 since no constant is looked up.
ZoneRenderArg Literal(uint16_t type, int buffer, int offset, float value)
{
    return {type, static_cast<uint16_t>(offset), 16, static_cast<uint16_t>(buffer), 0, {value, value, value, 1}};
}

// Puts the slot number in both bytes of the field that holds the offset for constants, so slot 1
// would give 0x0101. The texture itself is named by hash, not by index.
ZoneRenderArg Texture(int slot, uint32_t hash)
{
    return {MTL_ARG_MATERIAL_PIXEL_SAMPLER, static_cast<uint16_t>(slot | (slot << 8)), 0, 0, hash, {}};
}

// The material's texture entry and the sampler arguments of both techniques use this one value.
// They have to agree, as the hash is what ties an argument to its texture.
constexpr uint32_t kTextureHash = 0xC0FFEE;

// Fixture that loads one material with a lit and an unlit technique through the fast-file path,
// and afterwards gives back the device objects which the load created.
class BackEndMaterialEndToEnd : public FastFileTest {
protected:
    void SetUp() override
    {
        FastFileTest::SetUp();
        RendererTest_EnsureDvars();
        RendererTest_SetLoadForRenderer(true);
        R_CreateConstantBuffers();
    }
    // Each record is looked up and may be absent, because a test can stop before its zone has
    // loaded. The releases run before the base tear-down, while the records can still be found.
    void TearDown() override
    {
        if (Material *material = DbTest_FindRecord<Material>(ASSET_TYPE_MATERIAL, "mtl_backend"))
            Material_ReleaseStateBits(material);
        if (MaterialTechniqueSet *set = DbTest_FindRecord<MaterialTechniqueSet>(ASSET_TYPE_TECHNIQUE_SET, "techset_backend"))
            Material_ReleaseTechniqueSet(set);
        if (GfxImage *image = DbTest_FindRecord<GfxImage>(ASSET_TYPE_IMAGE, "img_backend"))
            Image_Release(image);
        R_ReleaseConstantBuffers();
        R_ReleaseSamplerStates();
        // The first test writes a made-up view pointer and its own technique choice into these
        // globals, so they are zeroed before another test can read them.
        std::memset(gfxRenderTargets, 0, sizeof(gfxRenderTargets));
        std::memset(&gfxLitTechniques, 0, sizeof(gfxLitTechniques));
        rgp.materialCount = 0;
        RendererTest_SetLoadForRenderer(false);
        RendererTest_Reset();
        FastFileTest::TearDown();
    }
    // Returns the loader's error text, which is empty on success; the tests compare it with "".
    std::string LoadMaterialZone()
    {
        const std::vector<uint8_t> program = {0x44, 0x58, 0x42, 0x43, 1, 2, 3, 4};
        // Reads four code constants: two matrices of four rows, which lie back to back at bytes 0
        // and 64 of buffer 0, and two single vectors in buffers 1 and 2.
        const ZoneRenderTechnique lit = {TECHNIQUE_LIT_SUN,
                                         {Code(MTL_ARG_CODE_VERTEX_CONST, 0, 0, CONST_SRC_CODE_WORLD_VIEW_PROJECTION_MATRIX, 4)},
                                         {Code(MTL_ARG_CODE_VERTEX_CONST, 0, 64, CONST_SRC_CODE_VIEW_PROJECTION_MATRIX, 4)},
                                         {Texture(0, kTextureHash), Code(MTL_ARG_CODE_VERTEX_CONST, 1, 0, CONST_SRC_CODE_GAMETIME),
                                          Code(MTL_ARG_CODE_PIXEL_CONST, 2, 0, CONST_SRC_CODE_RENDER_TARGET_SIZE)}};
        // The second argument list is empty, so a pass with a group of no arguments is set up too.
        // Only two of its arguments are code constants; the literals bring their values with them.
        const ZoneRenderTechnique unlit = {TECHNIQUE_UNLIT,
                                           {Code(MTL_ARG_CODE_VERTEX_CONST, 0, 0, CONST_SRC_CODE_WORLD_VIEW_PROJECTION_MATRIX, 4)},
                                           {},
                                           {Literal(MTL_ARG_LITERAL_VERTEX_CONST, 1, 16, 0.25f), Texture(0, kTextureHash),
                                            Code(MTL_ARG_CODE_PIXEL_CONST, 2, 0, CONST_SRC_CODE_CLIP_SPACE_LOOKUP_SCALE),
                                            Literal(MTL_ARG_LITERAL_PIXEL_CONST, 2, 16, 0.5f)}};
        const ZoneAsset set = ZoneAsset_RenderTechniques("techset_backend", program, {lit, unlit});
        // Lit draws opaque with depth; unlit blends without depth writes.
        const ZoneAsset material = ZoneAsset_RenderMaterialStates(
            "mtl_backend", set, ZoneAsset_RenderImage("img_backend"), kTextureHash,
            {ZoneRenderState{TECHNIQUE_LIT_SUN, {0x18000000u, 0x1u | (1u << 2)}},
             ZoneRenderState{TECHNIQUE_UNLIT, {0x18000000u | 0x5u | (0x6u << 4) | (1u << 8), 0x2u}}});
        // Only the material is listed; the technique set and the image travel inside it.
        return LoadZone(ZoneStream_Build({""}, {}, {material}));
    }
};

// The names of the binds whose repeat with the same value would be a redundant device call.
bool IsBind(const char *name)
{
    // DrawIndexed is left out on purpose: the four draws of the test pass equal arguments, and
    // such a repeat is wanted.
    static const char *const kBinds[] = {"IASetInputLayout", "VSSetShader", "PSSetShader", "OMSetBlendState",
                                         "OMSetDepthStencilState", "RSSetState", "OMSetRenderTargets",
                                         "RSSetViewports", "RSSetScissorRects"};
    for (const char *bind : kBinds) {
        if (!std::strcmp(bind, name))
            return true;
    }
    return false;
}

TEST_F(BackEndMaterialEndToEnd, LitUnlitAndTwoDimensionalDrawsBindEachChangeOnce)
{
    ASSERT_EQ("", LoadMaterialZone());
    Material *material = DbTest_FindRecord<Material>(ASSET_TYPE_MATERIAL, "mtl_backend");
    ASSERT_NE(nullptr, material);
    ASSERT_NE(nullptr, material->techniqueSet->techniques[TECHNIQUE_LIT_SUN]);
    ASSERT_NE(nullptr, material->stateTable[0].blendState) << "the loader's hook made the state objects";
    // The draws below use the sort key 0, so the material has to stand in the first sorted entry.
    rgp.sortedMaterials[0] = material;
    rgp.materialCount = 1;
    // Lets the lit base technique resolve to the sun-lit one for plain triangles, the only lit
    // technique the set contains.
    gfxLitTechniques.shadowableLightCount = 1;
    gfxLitTechniques.litTechType[SF_TRIANGLES][0] = TECHNIQUE_LIT_SUN;

    // A made-up address, not an object: it can be recorded and compared, but nothing may call
    // through it.
    static ID3D11RenderTargetView *const kColor = reinterpret_cast<ID3D11RenderTargetView *>(0x1000);
    gfxRenderTargets[R_RENDERTARGET_SCENE] = {nullptr, {kColor, nullptr}, 1280, 720, 0};
    auto source = std::make_unique<GfxCmdBufSourceState>();
    auto state = std::make_unique<GfxCmdBufState>();
    GfxBackEndData data = {};
    state->prim.device = dx.context;
    // Recording starts before the state is initialised, so the blend state bound by that set-up is
    // the first of the three counted at the end.
    dx.context->StartRecording();
    R_InitCmdBufState(state.get(), &data);
    R_InitCmdBufSourceState(source.get(), &gfxCmdBufInput, 0);
    // Identity matrices are enough, as the test asks whether the matrices are current and not what
    // they contain.
    GfxViewParms view = {};
    for (int i = 0; i < 4; ++i)
        view.viewMatrix[i][i] = view.projectionMatrix[i][i] = view.viewProjectionMatrix[i][i] = 1.0f;
    view.origin[3] = 1.0f;
    const GfxSceneDef scene = {500, 0.5f, {0, 0, 0}};
    GfxCmdBufContext context = {source.get(), state.get()};
    // The lit pass reads the render target's size as a code constant, so the source state needs a
    // size before the first draw.
    ASSERT_TRUE(R_SetRenderTargetSize(source.get(), R_RENDERTARGET_SCENE));
    ASSERT_TRUE(R_SetRenderTarget(context, R_RENDERTARGET_SCENE));
    R_SetViewParmsForScene(source.get(), &scene, &view);

    int codeArgs = 0;
    // Runs one draw in the order the state needs: material and technique, then the pass, then
    // shaders and arguments, which are taken from that pass. A failed ASSERT in here leaves only
    // the lambda, and the test goes on with the next draw.
    const auto draw = [&](int baseTechType) {
        GfxDrawSurf key = 0;
        const GfxDrawSurfListInfo info = {&key, 1, static_cast<uint8_t>(baseTechType), false, 0, nullptr};
        ASSERT_TRUE(R_SetupMaterialForDrawSurf(source.get(), state.get(), &info, key));
        ASSERT_TRUE(R_SetupPass(context, 0));
        R_UpdateViewport(context);
        R_SetVertexDeclAndShader(state.get());
        R_SetPassPerObjArgs(context);
        R_SetPassPerPrimArgs(context);
        R_SetPassStableArgs(context);
        const GfxDrawPrimArgs prim = {3, 1, 0};
        R_DrawIndexedPrimitive(state.get(), &prim);
        // Every code constant an argument of the pass read had been set, every matrix was current.
        const MtlPass *pass = state->pass;
        // The argument groups lie one after another in args, so the sum of their counts covers
        // them all.
        for (int i = 0; i < pass->argCountPerPrim + pass->argCountPerObject + pass->argCountRarely; ++i) {
            const MtlShaderArg &arg = pass->args[i];
            // Samplers and literals are skipped: their u does not hold a constant index.
            if (arg.type != MTL_ARG_CODE_VERTEX_CONST && arg.type != MTL_ARG_CODE_PIXEL_CONST)
                continue;
            ++codeArgs;
            const int index = arg.u.codeConst.index;
            // Indices below this bound are single vectors, whose version is 0 until they are first
            // set. The ones from it on are matrices, which are derived and have to be checked for
            // being up to date.
            if (index < CONST_SRC_CODE_COUNT_FLOAT4)
                EXPECT_NE(0, source->constVersions[index]) << "constant " << index;
            else
                EXPECT_TRUE(R_IsMatrixConstantUpToDate(source.get(), index)) << "matrix " << index;
        }
    };
    draw(TECHNIQUE_LIT);
    EXPECT_EQ(TECHNIQUE_LIT_SUN, state->techType);
    draw(TECHNIQUE_UNLIT);
    draw(TECHNIQUE_UNLIT); // the same again: nothing is bound twice
    // Changes the source state to 2-D, while the technique stays the same. The matrices must be
    // made current again, yet no shader or layout may be bound anew.
    R_Set2D(source.get());
    draw(TECHNIQUE_UNLIT);
    dx.context->StopRecording();

    int count = 0;
    const D3D11NullCall *calls = dx.context->Recorded(&count);
    // Holds pointers into the recorded calls, so nothing may be recorded while the map is in use.
    std::map<std::string, const D3D11NullCall *> last;
    std::map<std::string, int> binds;
    for (int i = 0; i < count; ++i) {
        const D3D11NullCall &call = calls[i];
        if (!IsBind(call.name))
            continue;
        ++binds[call.name];
        auto found = last.find(call.name);
        if (found != last.end()) {
            const D3D11NullCall &prev = *found->second;
            // A repeat means that objects, values and floats are all equal; one differing field
            // makes it a real change.
            const bool same = !std::memcmp(prev.objects, call.objects, sizeof(call.objects)) &&
                              !std::memcmp(prev.values, call.values, sizeof(call.values)) &&
                              !std::memcmp(prev.floats, call.floats, sizeof(call.floats));
            EXPECT_FALSE(same) << call.name << " repeats the bound value at call " << i;
        }
        last[call.name] = &call;
    }
    EXPECT_EQ(2, binds["IASetInputLayout"]) << "one declaration per technique";
    EXPECT_EQ(2, binds["PSSetShader"]);
    EXPECT_EQ(3, binds["OMSetBlendState"]) << "the device state's own set-up, then lit and unlit";
    EXPECT_EQ(4, dx.context->RecordedCount("DrawIndexed"));
    // Lit reads 4 and each of the three unlit draws reads 2: 4 + 3 * 2 = 10. The exact count shows
    // that the checks in the lambda did run.
    EXPECT_EQ(10, codeArgs);
    R_ShutdownCmdBufState(state.get());
}

} // namespace

// Releasing a technique set unbinds its shaders and layout from the immediate context's state: a
// record kept past the release would point at a freed object, and a new one made at its address
// would then never be bound.
TEST_F(BackEndMaterialEndToEnd, ReleasingTheBoundTechniqueSetUnbindsItsShadersAndLayout)
{
    ASSERT_EQ("", LoadMaterialZone());
    Material *material = DbTest_FindRecord<Material>(ASSET_TYPE_MATERIAL, "mtl_backend");
    ASSERT_NE(nullptr, material);
    MaterialTechniqueSet *set = material->techniqueSet;
    const MaterialTechnique *technique = set->techniques[TECHNIQUE_UNLIT];
    ASSERT_NE(nullptr, technique);
    GfxBackEndData data = {};
    // The global state is used here, not a local one, because the release is given only the set
    // and has to find the bound state by itself.
    gfxCmdBufState.prim.device = dx.context;
    R_InitCmdBufState(&gfxCmdBufState, &data);
    // Fills in by hand what the material set-up of a draw would choose, so that the pass can be
    // set up directly.
    gfxCmdBufState.material = material;
    gfxCmdBufState.techType = TECHNIQUE_UNLIT;
    gfxCmdBufState.technique = technique;
    gfxCmdBufState.prim.vertDeclType = VERTDECL_GENERIC;
    ASSERT_TRUE(R_SetupPass({&gfxCmdBufSourceState, &gfxCmdBufState}, 0));
    R_SetVertexDeclAndShader(&gfxCmdBufState);
    ASSERT_NE(nullptr, gfxCmdBufState.pixelShader);
    ASSERT_NE(nullptr, gfxCmdBufState.vertexShader);
    ASSERT_NE(nullptr, gfxCmdBufState.prim.vertexDecl);

    // Recording begins after the binds, so the counts below belong to the release alone.
    dx.context->StartRecording();
    Material_ReleaseTechniqueSet(set);
    dx.context->StopRecording();
    EXPECT_EQ(nullptr, gfxCmdBufState.pixelShader);
    EXPECT_EQ(nullptr, gfxCmdBufState.vertexShader);
    EXPECT_EQ(nullptr, gfxCmdBufState.prim.vertexDecl);
    // The set has two techniques, but only the unlit one is bound, so each kind is unbound once.
    EXPECT_EQ(1, dx.context->RecordedCount("PSSetShader"));
    EXPECT_EQ(1, dx.context->RecordedCount("VSSetShader"));
    EXPECT_EQ(1, dx.context->RecordedCount("IASetInputLayout"));

    // A state that holds another set's shaders keeps them.
    static ID3D11PixelShader *const kOther = reinterpret_cast<ID3D11PixelShader *>(0x2000);
    gfxCmdBufState.pixelShader = kOther;
    // This is a second release of the same set, and TearDown makes a further one, so releasing has
    // to bear repetition.
    Material_ReleaseTechniqueSet(set);
    EXPECT_EQ(kOther, gfxCmdBufState.pixelShader);
    // The global still points at this test's local data and at the loaded material, both of which
    // are about to go away.
    std::memset(&gfxCmdBufState, 0, sizeof(gfxCmdBufState));
}
