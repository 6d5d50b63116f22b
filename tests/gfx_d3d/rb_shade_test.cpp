// Shader arguments into the constant buffers, pass set-up, state objects and technique choice,
// over materials built in memory and the recording null device.
#include <cstring>
#include <memory>
#include <string>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_world.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_tech.h"
#include "gfx_d3d/r_test_support.h"
#include "qcommon/com_error.h"
#include "support/engine_env.h"
#include "support/print_mark.h"
#include "support/rb_material_builder.h"

namespace {

using B = RbMaterialBuilder;

// SetUp gives this code constant the value 1, 2, 3, 4, so component i of any copy reads i + 1. The
// checks in this file rely on that, for example [1] == 2.0f.
constexpr int kConstant = 46; // materialColor
// This is 1 << 27 (write colour) plus 1 << 28 (write alpha). The blend test uses bit 27 alone and
// gets a write mask of 0x7.
constexpr int kLitBits0 = 0x18000000; // write colour and alpha

// Fixture that drives the back end directly. Each test gets its own source state (constants,
// versions, input) and command buffer state (bound material, buffer copies, samplers), while rgp,
// gfxLitTechniques and the dvars are globals that outlive a test and have to be put back.
class ShadeTest : public RendererTest {
protected:
    // The base set-up runs first because dx.context is used a few lines down. The constant is set
    // last, after R_InitCmdBufSourceState, so that every test starts from the same values.
    void SetUp() override
    {
        RendererTest::SetUp();
        RendererTest_SetLoadForRenderer(true);
        R_CreateConstantBuffers();
        m_source = std::make_unique<GfxCmdBufSourceState>();
        m_state = std::make_unique<GfxCmdBufState>();
        m_state->prim.device = dx.context;
        R_InitCmdBufState(m_state.get(), &m_data);
        R_InitCmdBufSourceState(m_source.get(), &gfxCmdBufInput, 0);
        std::memset(&m_view, 0, sizeof(m_view));
        // After the memset only the diagonals of these three matrices are set, which makes them
        // identities. A matrix copied from them into a buffer therefore starts with 1.0f, which a
        // poisoned -1.0f cannot be mistaken for.
        for (int i = 0; i < 4; ++i)
            m_view.viewMatrix[i][i] = m_view.projectionMatrix[i][i] = m_view.viewProjectionMatrix[i][i] = 1.0f;
        const GfxSceneDef scene = {0, 0.0f, {0, 0, 0}};
        R_SetViewParmsForScene(m_source.get(), &scene, &m_view);
        R_SetCodeConstant(m_source.get(), kConstant, 1, 2, 3, 4);
    }
    // Undoes the global changes the tests make: the draw cap that one test sets to -1, and the
    // sorted material count and lit technique table filled by the last one. The base class comes
    // last, since dx.context is still used here.
    void TearDown() override
    {
        dx.context->StopRecording();
        R_ReleaseConstantBuffers();
        R_ReleaseSamplerStates();
        R_ReleaseStateObjectCaches();
        Dvar_SetInt(r_drawPrimCap, 0);
        R_ResetSceneFrameData();
        rgp.materialCount = 0;
        std::memset(&gfxLitTechniques, 0, sizeof(gfxLitTechniques));
        RendererTest::TearDown();
    }
    GfxCmdBufContext Context() { return {m_source.get(), m_state.get()}; }
    // Selects a technique by hand, without a draw surface or R_SetupMaterialForDrawSurf. techType
    // must lie inside the technique table, and the material should have been built with that type,
    // because the pointer is taken over unchecked.
    void Use(Material *material, int techType)
    {
        m_state->material = material;
        m_state->techType = techType;
        m_state->technique = material->techniqueSet->techniques[techType];
    }
    // Gives the CPU-side copy of a constant buffer as floats. The offset is in bytes: a constant
    // takes 16 and a four-row matrix 64. Writing through the pointer does not go through the
    // setters, which is what lets the tests poison a value without the renderer knowing.
    float *Buffer(int buffer, int offset) { return reinterpret_cast<float *>(m_state->cbufferPtrs[buffer] + offset); }

    GfxBackEndData m_data = {};
    GfxViewParms m_view = {};
    std::unique_ptr<GfxCmdBufSourceState> m_source;
    std::unique_ptr<GfxCmdBufState> m_state;
};

TEST_F(ShadeTest, CodeConstantsAreWrittenOnlyWhenTheirVersionChanged)
{
    const float literal[4] = {9, 9, 9, 9};
    B builder("two_passes");
    // The first argument of Arg picks the list: 0 is per primitive, 1 per object and 2 stable. The
    // offsets do not overlap: the constant fills bytes 64 to 79, the world matrix 128 to 191 and
    // the view matrix starts at 192. The second pass repeats only the constant, at the same place.
    builder.Technique(TECHNIQUE_LIT)
        .Pass(kLitBits0, 0)
        .Arg(2, B::CodeConst(MTL_ARG_CODE_VERTEX_CONST, 0, 64, kConstant))
        .Arg(2, B::CodeConst(MTL_ARG_CODE_VERTEX_CONST, 0, 128, CONST_SRC_CODE_WORLD_MATRIX, 0, 4))
        .Arg(2, B::CodeConst(MTL_ARG_CODE_VERTEX_CONST, 0, 192, CONST_SRC_CODE_VIEW_MATRIX, 0, 4))
        .Pass(kLitBits0, 0)
        .Arg(2, B::CodeConst(MTL_ARG_CODE_VERTEX_CONST, 0, 64, kConstant));
    Material *material = builder.Build();
    Use(material, TECHNIQUE_LIT);
    ASSERT_TRUE(R_SetupPass(Context(), 0));
    EXPECT_EQ(2.0f, Buffer(0, 64)[1]);

    // Poisoned copies show what a pass writes again.
    Buffer(0, 64)[0] = -1.0f;
    ASSERT_TRUE(R_SetupPass(Context(), 1));
    EXPECT_EQ(-1.0f, Buffer(0, 64)[0]) << "same constant, same offset, same version: not written";

    // A world change rewrites the world matrix only.
    Buffer(0, 128)[0] = -1.0f;
    Buffer(0, 192)[0] = -1.0f;
    // Asking for the active world matrix already counts as a change, although no element is
    // altered here. Its version moves on while the view matrix keeps its own, so pass 0 restores
    // the 1.0f at 128 and leaves the -1.0f at 192.
    R_GetActiveWorldMatrix(m_source.get());
    ASSERT_TRUE(R_SetupPass(Context(), 0));
    EXPECT_EQ(1.0f, Buffer(0, 128)[0]);
    EXPECT_EQ(-1.0f, Buffer(0, 192)[0]);

    // A literal over the offset makes the next code use write again.
    R_SetMaterialVertexConstant(0, m_state.get(), 64, 16, literal);
    ASSERT_TRUE(R_SetupPass(Context(), 1));
    EXPECT_EQ(1.0f, Buffer(0, 64)[0]);

    // Arguments past their buffer or naming no constant write nothing and do not crash.
    MtlShaderArg bad = B::CodeConst(MTL_ARG_CODE_VERTEX_CONST, 3, 190, kConstant);
    R_SetCodeVertexArg(Context(), &bad);
    bad = B::CodeConst(MTL_ARG_CODE_VERTEX_CONST, 4, 0, kConstant);
    R_SetCodeVertexArg(Context(), &bad);
    bad = B::CodeConst(MTL_ARG_CODE_VERTEX_CONST, 0, 0, 300);
    R_SetCodeVertexArg(Context(), &bad);
    EXPECT_FALSE(R_SetupPass(Context(), 2)) << "no third pass";
    // m_state->technique still points at the technique whose pass 0 was accepted above, so this
    // refusal can only come from the type itself.
    m_state->techType = TECHNIQUE_COUNT;
    EXPECT_FALSE(R_SetupPass(Context(), 0)) << "a technique type past the material's table";
}

TEST_F(ShadeTest, PixelArgumentsAndTheStableListInTypeOrder)
{
    const float literal[4] = {5, 6, 7, 8};
    GfxImage image = {};
    B builder("stable");
    // The numbers 0x1234 and 0x99 tie the arguments to the material's own entries: a sampler
    // argument finds its texture, and a named constant its value, by matching them.
    builder.Texture(0x1234, 0x62, &image)
        .Constant(0x99, 0.5f, 0.5f, 0.5f, 1.0f)
        .Technique(TECHNIQUE_UNLIT)
        .Pass(kLitBits0, 0)
        .Arg(2, B::Named(MTL_ARG_MATERIAL_VERTEX_CONST, 1, 0, 0x99))
        .Arg(2, B::Sampler(MTL_ARG_MATERIAL_PIXEL_SAMPLER, 2, 3, 0x1234))
        .Arg(2, B::CodeConst(MTL_ARG_CODE_PIXEL_CONST, 2, 16, kConstant))
        .Arg(2, B::Literal(MTL_ARG_LITERAL_PIXEL_CONST, 2, 32, literal));
    Use(builder.Build(), TECHNIQUE_UNLIT);
    // Recording starts before the pass is set up, so the counts at the end cover the set-up and
    // both stable calls. One PSSetShader in total means the stable calls do not bind the shader
    // again.
    dx.context->StartRecording();
    ASSERT_TRUE(R_SetupPass(Context(), 0));
    EXPECT_EQ(0.5f, Buffer(1, 0)[0]);
    EXPECT_EQ(&image, m_state->samplerTexture[2]);
    EXPECT_EQ(0x62, m_state->samplerState[3]);
    // The code constant and the literal are checked only after this call. They sit in neighbouring
    // 16-byte slots at 16 and 32, so reading [2] as 3 and [3] as 8 also shows that neither
    // overwrote the other.
    R_SetPassStableArgs(Context());
    EXPECT_EQ(3.0f, Buffer(2, 16)[2]);
    EXPECT_EQ(8.0f, Buffer(2, 32)[3]);
    // The code pixel constant is current now; a poisoned copy stays.
    Buffer(2, 16)[0] = -1.0f;
    R_SetPassStableArgs(Context());
    EXPECT_EQ(-1.0f, Buffer(2, 16)[0]);
    EXPECT_EQ(1, dx.context->RecordedCount("PSSetShader"));
    EXPECT_EQ(1, dx.context->RecordedCount("OMSetBlendState"));
}

TEST_F(ShadeTest, DrawsUploadDirtyBuffersOnceAndHonourThePrimitiveCap)
{
    B builder("draw");
    // List 0 is the per-primitive one, so R_SetPassPerPrimArgs below writes the constant, and
    // buffer 1 is the one that becomes dirty.
    builder.Technique(TECHNIQUE_LIT).Pass(kLitBits0, 0).Arg(0, B::CodeConst(MTL_ARG_CODE_VERTEX_CONST, 1, 0, kConstant));
    Use(builder.Build(), TECHNIQUE_LIT);
    ASSERT_TRUE(R_SetupPass(Context(), 0));
    R_SetVertexDeclAndShader(m_state.get());
    // Started only after the pass, declaration and shader are set, so the Map and DrawIndexed
    // counts belong to the per-primitive arguments and the draws alone.
    dx.context->StartRecording();
    R_SetPassPerPrimArgs(Context());
    const GfxDrawPrimArgs args = {3, 1, 0};
    // The upload happens inside the draw: a dirty buffer is mapped and filled from its CPU-side
    // copy just before the batch is issued.
    R_DrawIndexedPrimitive(m_state.get(), &args);
    EXPECT_EQ(1, dx.context->RecordedCount("Map")) << "buffer 1 only";
    EXPECT_EQ(1, dx.context->RecordedCount("DrawIndexed"));
    int count = 0;
    const D3D11NullCall *calls = dx.context->Recorded(&count);
    for (int i = 0; i < count; ++i) {
        if (!std::strcmp(calls[i].name, "Map")) {
            EXPECT_EQ(gfxConstantBuffers[1], calls[i].objects[0]);
            EXPECT_EQ(D3D11_MAP_WRITE_DISCARD, calls[i].values[0]);
        }
    }
    // Reads the device buffer rather than the CPU-side copy, so it proves the data was really
    // uploaded; [1] is the 2 of 1, 2, 3, 4.
    EXPECT_EQ(2.0f, reinterpret_cast<float *>(gfxConstantBuffers[1]->Bytes())[1]);
    // Nothing was written since the last draw, so this adds a second DrawIndexed but no Map. The
    // capped draw that follows must then leave the DrawIndexed count at 2.
    R_DrawIndexedPrimitive(m_state.get(), &args);
    EXPECT_EQ(1, dx.context->RecordedCount("Map")) << "clean buffers are not mapped";
    Dvar_SetInt(r_drawPrimCap, -1);
    R_DrawIndexedPrimitive(m_state.get(), &args);
    EXPECT_EQ(2, dx.context->RecordedCount("DrawIndexed")) << "a cap of -1 skips every batch";

    // A vertex type the declaration has no layout for is a drop error naming shader and material.
    m_state->prim.vertDeclType = 5;
    EXPECT_TRUE(EngineEnv_Raises([&] { R_SetVertexDeclAndShader(m_state.get()); }));
    EXPECT_NE(nullptr, std::strstr(com_errorMessage, "Vertex type 5 doesn't have the information used by shader "
                                                     "vs_builder in material draw"));
}

TEST_F(ShadeTest, CodeTexturesPastTheTableOrWithoutAnImageAreRefused)
{
    uint8_t code = 0;
    const GfxImage *image = nullptr;
    EXPECT_FALSE(R_GetCodeImage(m_source.get(), 55, &code, &image, nullptr));
    EXPECT_FALSE(R_GetCodeImage(m_source.get(), 33, &code, &image, nullptr)) << "no sampler code set";
    // A sampler state of zero means the code texture was never set, and the lookup fails. With a
    // state but no image the lookup succeeds and hands back null, so callers must test the image
    // as well as the result.
    m_source->input.codeImageSamplerStates[33] = 0x62;
    ASSERT_TRUE(R_GetCodeImage(m_source.get(), 33, &code, &image, nullptr));
    EXPECT_EQ(nullptr, image);
    B builder("code_texture");
    // The argument is in the per-object list, so R_SetupPass still succeeds and the error comes
    // only from R_SetPassPerObjArgs.
    builder.Technique(TECHNIQUE_UNLIT).Pass(kLitBits0, 0).Arg(1, B::Sampler(MTL_ARG_CODE_PIXEL_SAMPLER, 1, 1, 33));
    Use(builder.Build(), TECHNIQUE_UNLIT);
    ASSERT_TRUE(R_SetupPass(Context(), 0));
    EXPECT_TRUE(EngineEnv_Raises([&] { R_SetPassPerObjArgs(Context()); }));
    EXPECT_NE(nullptr, std::strstr(com_errorMessage, "Code texture 33 'ui3d' isn't valid. Material='code_texture'"));
}

TEST_F(ShadeTest, StateObjectsFromTheStateWords)
{
    // Back faces alone never enable the stencil.
    const D3D11_DEPTH_STENCIL_DESC backOnly = R_DepthStencilDescForBits(0x80 | (2u << 20), 0xFF);
    EXPECT_EQ(0, backOnly.StencilEnable);
    EXPECT_EQ(0u, backOnly.BackFace.StencilPassOp);
    // The word holds operations and comparisons one below the D3D11 values: 2 << 8 becomes 3
    // (replace) and 7 << 17 becomes 8 (always). Bit 0x1 is the depth write, and 0x0F goes through
    // as the stencil write mask. No depth comparison is named, and DepthFunc reads 8.
    const D3D11_DEPTH_STENCIL_DESC front = R_DepthStencilDescForBits(0x40 | 0x1 | (2u << 8) | (7u << 17), 0x0F);
    EXPECT_EQ(1, front.StencilEnable);
    EXPECT_EQ(3u, front.FrontFace.StencilPassOp) << "replace";
    EXPECT_EQ(8u, front.FrontFace.StencilFunc) << "always";
    EXPECT_EQ(front.FrontFace.StencilPassOp, front.BackFace.StencilPassOp) << "one-sided: back copies front";
    EXPECT_EQ(0x0F, front.StencilWriteMask);
    EXPECT_EQ(1u, front.DepthWriteMask);
    EXPECT_EQ(8u, front.DepthFunc);

    // Source factor 5 sits in bits 0 to 3, destination factor 6 in bits 4 to 7 and the operation 1
    // in bit 8. Only colour writing is on, so the mask is 0x7 without the alpha bit 0x8. The alpha
    // operation bits are left at zero.
    const D3D11_BLEND_DESC blend = R_BlendDescForBits(0x5 | (0x6 << 4) | (1 << 8) | (1u << 27));
    EXPECT_EQ(1, blend.RenderTarget[0].BlendEnable);
    EXPECT_EQ(5u, blend.RenderTarget[0].SrcBlend);
    EXPECT_EQ(1u, blend.RenderTarget[0].BlendOpAlpha) << "disabled reads as add";
    EXPECT_EQ(0x7, blend.RenderTarget[0].RenderTargetWriteMask);
    // A factor the state words never name (unset, or past InvDestColor from a fast file) reads as One.
    const D3D11_BLEND_DESC unknown = R_BlendDescForBits(0xF | (0xA << 4));
    EXPECT_EQ(2u, unknown.RenderTarget[0].SrcBlend);
    EXPECT_EQ(10u, unknown.RenderTarget[0].DestBlend);
    EXPECT_EQ(2u, unknown.RenderTarget[0].SrcBlendAlpha);

    // Cull mode comes from the first word, where 2 becomes 3, and the polygon offset from the
    // second, where 2 is the multiplier of the bias. The expected value is read from the dvar so
    // that it follows the dvar's setting.
    const D3D11_RASTERIZER_DESC decal = R_RasterizerDescForBits(2u << 14, 2u << 4);
    EXPECT_EQ(3u, decal.CullMode) << "back";
    EXPECT_EQ(-2 * Dvar_GetInt(Dvar_FindByName("r_polygonOffsetBiasInt")), decal.DepthBias);

    // One cached blend object per state word for the one-draw states.
    dx.context->StartRecording();
    // Both calls reach the device, hence the count of 2. What is cached is the blend object, not
    // the fact that it is already bound.
    R_SetBlendState(m_state.get(), 0x1234);
    R_SetBlendState(m_state.get(), 0x1234);
    int count = 0;
    const D3D11NullCall *calls = dx.context->Recorded(&count);
    ASSERT_EQ(2, count);
    EXPECT_EQ(calls[0].objects[0], calls[1].objects[0]);
}

TEST_F(ShadeTest, TextureOverridesReplaceBoundImagesAndSetConstants)
{
    GfxImage from = {};
    GfxImage to = {};
    GfxImage other = {};
    B builder("overridden");
    builder.Technique(TECHNIQUE_UNLIT).Pass(kLitBits0, 0);
    Use(builder.Build(), TECHNIQUE_UNLIT);
    ASSERT_TRUE(R_SetSampler(m_source.get(), m_state.get(), 0, 0, 0x62, &from));
    ASSERT_TRUE(R_SetSampler(m_source.get(), m_state.get(), 4, 4, 0x62, &other));
    // -1 is the empty chain. Each Add call links its record in and moves head, so one index leads
    // to all three records.
    int head = -1;
    ASSERT_TRUE(R_AddImageOverride(1u << TECHNIQUE_UNLIT, m_state->material, &from, &to, &head));
    // The record is for the lit technique only, so a walk for the unlit one must pass over its 7s.
    // Its mask has one bit per technique type, and the null material does not tie a constant
    // record to a particular material.
    ASSERT_TRUE(R_AddConstantOverride(1u << TECHNIQUE_LIT, nullptr, kConstant, 7, 7, 7, 7, &head));
    ASSERT_TRUE(R_AddConstantOverride(1u << TECHNIQUE_UNLIT, nullptr, kConstant, 5, 6, 7, 8, &head));
    // Taken before the first walk. That walk changes 1, 2, 3, 4 to 5, 6, 7, 8 and raises the
    // version by one; the second finds the same value and leaves it, so no buffer would be
    // rewritten for nothing.
    const uint16_t version = m_source->constVersions[kConstant];
    R_ApplyTextureOverrides(m_source.get(), m_state.get(), TECHNIQUE_UNLIT, head);
    EXPECT_EQ(&to, m_state->samplerTexture[0]);
    EXPECT_EQ(&other, m_state->samplerTexture[4]);
    EXPECT_EQ(5.0f, m_source->input.consts[kConstant][0]) << "only the records of the technique";
    R_ApplyTextureOverrides(m_source.get(), m_state.get(), TECHNIQUE_UNLIT, head);
    EXPECT_EQ(version + 1, m_source->constVersions[kConstant]) << "an unchanged value is not set again";
    // A chain index past the frame's records ends the walk.
    R_ApplyTextureOverrides(m_source.get(), m_state.get(), TECHNIQUE_UNLIT, GFX_TEXTURE_OVERRIDE_LIMIT);
    R_ApplyTextureOverrides(m_source.get(), m_state.get(), TECHNIQUE_UNLIT, 30000);
}

TEST_F(ShadeTest, MatureTexturesOfHighClassMaterialsAreSubstitutedWhileTheFrameAsksForIt)
{
    GfxImage image = {};
    B builder("mature");
    builder.Texture(0x1234, 0x62, &image)
        .Technique(TECHNIQUE_UNLIT)
        .Pass(kLitBits0, 0)
        .Arg(2, B::Sampler(MTL_ARG_MATERIAL_PIXEL_SAMPLER, 2, 3, 0x1234));
    Material *material = builder.Build();
    Use(material, TECHNIQUE_UNLIT);
    // The substitution switch is read through this pointer, so it has to be set before the passes
    // below. It is cleared again at the end of the test.
    m_source->input.data = &m_data;
    struct Row {
        bool mature;
        bool substitution;
        uint32_t materialClass;
        bool substituted;
    };
    // Substitution needs all three conditions: a mature texture, a frame that asks for it and a
    // high class. Classes 2 and 7 qualify and 1 does not; the last two rows each drop one of the
    // other conditions.
    const Row rows[] = {
        {true, true, 2, true},   {true, true, 7, true},   {true, true, 1, false},
        {true, false, 2, false}, {false, true, 2, false},
    };
    for (const Row &row : rows) {
        material->textureTable[0].isMature = row.mature ? 1 : 0;
        m_data.textureSubstitution = row.substitution;
        // The class is held in the top three bits of gameFlags, so 2 becomes 0x40000000 and 7
        // becomes 0xE0000000. The assignment clears all the other flags.
        material->info.gameFlags = row.materialClass << 29;
        // Cleared so that each row has to bind its image afresh; the first two rows expect the
        // same built-in image, and a leftover would pass for a new bind.
        m_state->samplerTexture[2] = nullptr;
        ASSERT_TRUE(R_SetupPass(Context(), 0));
        EXPECT_EQ(row.substituted ? R_GetBuiltinImage(0) : &image, m_state->samplerTexture[2])
            << row.mature << row.substitution << row.materialClass;
    }
    m_data.textureSubstitution = false;
    m_source->input.data = nullptr;
}

TEST_F(ShadeTest, LightmapsAndReflectionProbesBindTheirSlotsForPassesThatSampleThem)
{
    GfxImage secondary[2] = {};
    GfxLightmapArray lightmaps[2] = {{nullptr, &secondary[0]}, {nullptr, &secondary[1]}};
    GfxImage probeImage = {};
    GfxReflectionProbe probe = {};
    probe.reflectionImage = &probeImage;
    for (int i = 0; i < 12; ++i)
        probe.lightingCoeffs[i] = static_cast<float>(i + 1);
    // The loaded world, as a fast file gives it: the loader's own record stays empty.
    auto world = std::make_unique<GfxWorld>();
    world->draw.lightmapCount = 2;
    world->draw.lightmaps = lightmaps;
    world->draw.reflectionProbeCount = 1;
    world->draw.reflectionProbes = &probe;
    // The global world is swapped for one whose lightmaps and probe are locals of this test, so it
    // must be put back before returning. The checks here are all EXPECT, which do not leave early,
    // so the restore at the end is reached.
    GfxWorld *const savedWorld = rgp.world;
    rgp.world = world.get();
    MtlPass pass = {};
    // One bit per custom sampler. The setters look at the current pass for these bits, so a bare
    // MtlPass is enough and no material or technique is needed.
    pass.customSamplerFlags = (1u << CUSTOM_SAMPLER_REFLECTION_PROBE) | (1u << CUSTOM_SAMPLER_LIGHTMAP_SECONDARY);
    m_state->pass = &pass;

    // The world's own secondary lightmap, or a built-in image in its place; 31 is no lightmap.
    struct Row {
        const char *choice;
        int lightmap;
        const GfxImage *bound;
    };
    // The rows share slot 13, which is not cleared between them, so their order matters. Index 5,
    // past the two lightmaps, and GFX_LIGHTMAP_NONE both expect the image that the row before them
    // expected.
    for (const Row &row : {Row{"Unchanged", 1, &secondary[1]}, Row{"Unchanged", 5, &secondary[1]},
                           Row{"Black", 0, &g_imageProgs[0]}, Row{"Intensity 1", 0, &g_imageProgs[3]},
                           Row{"Unchanged", GFX_LIGHTMAP_NONE, &g_imageProgs[3]}}) {
        Dvar_SetFromString(r_lightMapSecondary, row.choice);
        R_SetLightmap(m_source.get(), m_state.get(), row.lightmap);
        EXPECT_EQ(row.bound, m_state->samplerTexture[13]) << row.choice << " " << row.lightmap;
    }
    EXPECT_EQ(0x62, m_state->samplerState[13]);

    // With one probe, index 1 is already past the end. These run before the valid index 0, so the
    // null in slot 15 shows that none of them bound anything.
    for (const int refused : {1, static_cast<int>(GFX_REFLECTION_PROBE_NONE), -1})
        R_SetReflectionProbe(m_source.get(), m_state.get(), refused);
    EXPECT_EQ(nullptr, m_state->samplerTexture[15]);
    R_SetReflectionProbe(m_source.get(), m_state.get(), 0);
    EXPECT_EQ(&probeImage, m_state->samplerTexture[15]);
    EXPECT_EQ(0x72u, m_state->realSamplerState[15]);
    // The 12 coefficients are 1 to 12 and fill bytes 128 to 175 of buffer 3, so [11] is the last
    // of them. The light flags checked in the next test start right after, at 176.
    EXPECT_EQ(12.0f, Buffer(3, 128)[11]) << "the probe's lighting vectors";

    // A pass that samples neither binds neither.
    pass.customSamplerFlags = 0;
    // The dvar is on "Unchanged" here, so with its flag set this call would bind secondary[0].
    // Slot 13 keeping the earlier image shows that the flag is tested first.
    R_SetLightmap(m_source.get(), m_state.get(), 0);
    EXPECT_EQ(&g_imageProgs[3], m_state->samplerTexture[13]);
    Dvar_SetFromString(r_lightMapSecondary, "Unchanged");
    // The pass is a local, so the state must not keep pointing at it.
    m_state->pass = nullptr;
    rgp.world = savedWorld;
}

TEST_F(ShadeTest, LitSurfacesTakeTheirLightsTechnique)
{
    B builder("lit");
    // The material has no shadowed sun technique on purpose of the first check: the light's table
    // row names TECHNIQUE_LIT_SUN_SHADOW, and only the no-shadow list turns that into
    // TECHNIQUE_LIT_SUN, which exists.
    builder.Technique(TECHNIQUE_LIT_SUN).Pass(kLitBits0, 0);
    builder.Technique(TECHNIQUE_LIT_SUN + TECHNIQUE_DLIGHT_GLIGHT_STEP).Pass(kLitBits0, 0);
    builder.Technique(TECHNIQUE_UNLIT).Pass(kLitBits0, 0);
    rgp.sortedMaterials[0] = builder.Build();
    rgp.materialCount = 1;
    // With a count of 2, light 1 is the last valid index, and light 200 further down is out of
    // range.
    gfxLitTechniques.shadowableLightCount = 2;
    gfxLitTechniques.litTechType[SF_TRIANGLES][1] = TECHNIQUE_LIT_SUN_SHADOW;
    GfxDrawSurf key = 0;
    DrawSurf_Set(&key, DRAWSURF_PRIMARY_LIGHT_INDEX, 1);
    GfxDrawSurfListInfo info = {&key, 1, TECHNIQUE_LIT, true, 0, nullptr};
    ASSERT_TRUE(R_SetupMaterialForDrawSurf(m_source.get(), m_state.get(), &info, key));
    EXPECT_EQ(TECHNIQUE_LIT_SUN, m_state->techType) << "the no-shadow list";
    EXPECT_EQ(1u, m_source->shadowableLightIndex) << "the surface's light is current";

    // A light flag moves the type up by 11 and writes both flags into buffer 3.
    DrawSurf_Set(&key, DRAWSURF_SPOT_LIGHT_MASK, 2);
    ASSERT_TRUE(R_SetupMaterialForDrawSurf(m_source.get(), m_state.get(), &info, key));
    EXPECT_EQ(TECHNIQUE_LIT_SUN + 11, m_state->techType);
    const int32_t *flags = reinterpret_cast<const int32_t *>(m_state->cbufferPtrs[3] + 176);
    EXPECT_EQ(1, flags[0]);
    EXPECT_EQ(0, flags[1]);
    // Cleared so that the unlit and emissive set-ups below would show up if they wrote the flags.
    // The surface still carries its light mask, and flags still points at these bytes.
    std::memset(m_state->cbufferPtrs[3] + 176, 0, 8);
    info.baseTechType = TECHNIQUE_UNLIT;
    ASSERT_TRUE(R_SetupMaterialForDrawSurf(m_source.get(), m_state.get(), &info, key));
    EXPECT_EQ(TECHNIQUE_UNLIT, m_state->techType);
    EXPECT_EQ(0, flags[0]) << "never for unlit";

    // A technique the material lacks skips the surface with the warning; a light past the count
    // is printed and still read from its table row.
    rg.frontEndFrameCount = 1; // the warnings of a frame that has begun
    // Marks the current end of the printed text, so that PrintMark_TextSince returns only what the
    // following set-ups print.
    PrintMark_Set();
    info.baseTechType = TECHNIQUE_EMISSIVE;
    EXPECT_FALSE(R_SetupMaterialForDrawSurf(m_source.get(), m_state.get(), &info, key));
    EXPECT_EQ(0, flags[0]) << "never for emissive";
    DrawSurf_Set(&key, DRAWSURF_PRIMARY_LIGHT_INDEX, 200);
    info.baseTechType = TECHNIQUE_LIT;
    EXPECT_FALSE(R_SetupMaterialForDrawSurf(m_source.get(), m_state.get(), &info, key));
    const std::string printed = PrintMark_TextSince();
    const std::string warning = "lit is missing TECHNIQUE_EMISSIVE(3), using TECHNIQUE_NONE(255)";
    const size_t at = printed.find(warning);
    EXPECT_NE(std::string::npos, at) << printed;
    // The search begins just after the first warning, so it finds only a second one. The set-up
    // with light 200 fails in the same frame and must stay silent about the missing technique.
    EXPECT_EQ(std::string::npos, printed.find("is missing", at + warning.size())) << "once a frame: " << printed;
    // Only one material is registered, so sorted index 7 is refused before any technique is
    // chosen.
    DrawSurf_Set(&key, DRAWSURF_MATERIAL_SORTED_INDEX, 7);
    EXPECT_FALSE(R_SetupMaterialForDrawSurf(m_source.get(), m_state.get(), &info, key)) << "no such material";

    EXPECT_STREQ("TECHNIQUE_LIT_SUN_SHADOW", R_TechniqueTypeName(6));
    EXPECT_STREQ("TECHNIQUE_NONE", R_TechniqueTypeName(255));
    // A number with no name gives an empty string rather than null, so the result can be printed
    // directly.
    EXPECT_STREQ("", R_TechniqueTypeName(37));
    // A shadowed type maps to the one just below it, 14 to 13. A type without shadows, such as 15,
    // comes back unchanged, so the call can be made on either kind.
    EXPECT_EQ(13, R_UnshadowedTechniqueType(14));
    EXPECT_EQ(15, R_UnshadowedTechniqueType(15));
}

} // namespace
