// The render command loop: commands of the main pass and of UI texture windows, state commands,
// pictures batched into draws, and the frame's issue flags.
#include <cstring>
#include <vector>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/r_test_support.h"
#include "support/rb_frame_fixture.h"
#include "support/engine_env.h"
#include "support/rb_material_builder.h"

namespace {

using CommandList = RbCommandList;

class BackEndLoopTest : public RbFrameTest {
protected:
    void SetUp() override
    {
        RbFrameTest::SetUp();
        m_builder.Technique(2).Pass(0x18000000, 0);
        m_material = m_builder.Build();
    }
    GfxCmdStretchPic Pic(float x) const { return {m_material, x, 0, 1, 8, 8, 0, 0, 1, 1, 0xFFFFFFFFu}; }

    RbMaterialBuilder m_builder{"loop_pic"};
    Material *m_material = nullptr;
};

TEST_F(BackEndLoopTest, PicturesOfTheMainPassBatchAndStateCommandsFlushThem)
{
    CommandList list;
    const GfxCmdSetMaterialColor color = {{1, 0.5f, 0.25f, 1}};
    const GfxCmdProjectionSet twoD = {0};
    list.Add(RC_PROJECTION_SET, twoD).Add(RC_STRETCH_PIC, Pic(0)).Add(RC_STRETCH_PIC, Pic(10));
    list.Add(RC_SET_MATERIAL_COLOR, color).Add(RC_STRETCH_PIC, Pic(20));
    list.Add(RC_SAVE_SCREEN, 0).Add(RC_BLEND_SAVED_SCREEN_FLASHED, 0);
    Run(list.End());
    EXPECT_EQ(2, Draws()) << "two pictures, then the colour flushes, then one more";
    EXPECT_EQ(0.5f, gfxCmdBufSourceState.input.consts[46][1]);
    EXPECT_EQ(0, tess.indexCount);
    EXPECT_EQ(1, backEnd.frameCount);
    EXPECT_EQ(VIEW_MODE_2D, gfxCmdBufSourceState.viewMode);
}

TEST_F(BackEndLoopTest, CommandsRunOnlyInTheirOwnPass)
{
    CommandList list;
    const GfxCmdProjectionSet twoD = {0};
    list.Add(RC_PROJECTION_SET, twoD).Add(RC_STRETCH_PIC, Pic(0), 0x83);
    const void *cmds = list.End();
    Run(cmds);
    EXPECT_EQ(0, Draws()) << "window 3's picture is not the main pass's";
    R_Set2D(&gfxCmdBufSourceState);
    for (int window : {0, 2}) {
        RB_ExecuteRenderCommandsLoop(cmds, &window);
        EXPECT_EQ(0, Draws()) << window;
    }
    const int three = 3;
    RB_ExecuteRenderCommandsLoop(cmds, &three);
    EXPECT_EQ(1, Draws());

    // A main-pass picture never runs in a window's pass.
    CommandList main;
    main.Add(RC_STRETCH_PIC, Pic(0));
    RB_ExecuteRenderCommandsLoop(main.End(), &three);
    EXPECT_EQ(1, Draws());
}

TEST_F(BackEndLoopTest, EmptyListsFlagsAndBrokenCommands)
{
    CommandList empty;
    Run(empty.End());
    EXPECT_EQ(0, Draws());
    EXPECT_EQ(0, tess.indexCount);
    EXPECT_EQ(1, backEnd.endFrameQueryIndex);

    // A frame that only begins executes nothing but still takes its end query.
    CommandList pic;
    const GfxCmdProjectionSet twoD = {0};
    pic.Add(RC_PROJECTION_SET, twoD).Add(RC_STRETCH_PIC, Pic(0));
    m_data.issueFlags = 1;
    Run(pic.End());
    EXPECT_EQ(0, Draws());
    EXPECT_EQ(2, backEnd.endFrameQueryIndex);

    // Commands without a handler are passed over; one shorter than its header ends the list.
    m_data.issueFlags = 3;
    CommandList broken;
    broken.Add(RC_PROJECTION_SET, twoD).Add(40, uint32_t(0)).Raw(4, RC_DRAW_TEXT_2D).Add(RC_STRETCH_PIC, Pic(0));
    broken.Raw(0, RC_STRETCH_PIC).Add(RC_STRETCH_PIC, Pic(8));
    Run(broken.End());
    EXPECT_EQ(1, Draws()) << "the picture before the zero-sized command is drawn, the one after is not";
    const GfxCmdProjectionSet odd = {7};
    CommandList projection;
    projection.Add(RC_PROJECTION_SET, odd);
    Run(projection.End());
    EXPECT_EQ(VIEW_MODE_NONE, gfxCmdBufSourceState.viewMode) << "an unknown projection changes nothing";
}

TEST_F(BackEndLoopTest, AListEndsAtTheEndOfItsBuffer)
{
    // Two pictures and no end marker in a buffer of just their bytes; then the buffer cut inside
    // the second picture, and inside the first one's header.
    CommandList list;
    const GfxCmdProjectionSet twoD = {0};
    list.Add(RC_PROJECTION_SET, twoD).Add(RC_STRETCH_PIC, Pic(0)).Add(RC_SET_MATERIAL_COLOR, GfxCmdSetMaterialColor{});
    list.Add(RC_STRETCH_PIC, Pic(10));
    const int size = list.Size();
    std::vector<uint8_t> buffer(static_cast<const uint8_t *>(list.End()),
                                static_cast<const uint8_t *>(list.End()) + size);
    const struct {
        int bytes;
        int draws;
    } cases[] = {
        {size, 2},     // the buffer's last command is its last
        {size - 4, 1}, // the second picture reaches past the end: it is not run
        {8 + 2, 0},    // past the projection only half a header remains
        {0, 0},
    };
    int total = 0;
    for (const auto &c : cases) {
        std::vector<uint8_t> cut(buffer.begin(), buffer.begin() + c.bytes);
        cut.shrink_to_fit();
        Run(cut.data(), c.bytes);
        total += c.draws;
        EXPECT_EQ(total, Draws()) << c.bytes;
        EXPECT_EQ(0, tess.indexCount);
    }
    // The writers' list as the back end gets it: rewound, its end marker inside the buffer.
    const int three = 3;
    RB_ExecuteRenderCommandsLoop(list.End(), &three, list.Size());
    EXPECT_EQ(total, Draws()) << "nothing of the main pass in a window's pass";
}

TEST_F(BackEndLoopTest, AConstantSetFlushesAndWritesItsScriptableConstants)
{
    GfxShaderConstantSet set;
    R_ShaderConstantSetClear(&set);
    ASSERT_TRUE(R_ShaderConstantSetMapConstant(&set, 2, "scriptVector0"));
    ASSERT_TRUE(R_ShaderConstantSetSetFloat4(&set, 2, 1, 2, 3, 4));
    // A slot naming a constant that is not scriptable (the material colour) is held back.
    set.constants[5] = 46;
    set.usedMask |= 1u << 5;
    set.values[5][0] = 9;

    CommandList list;
    const GfxCmdProjectionSet twoD = {0};
    list.Add(RC_PROJECTION_SET, twoD).Add(RC_STRETCH_PIC, Pic(0)).Add(RC_CONSTANT_SET, set);
    list.Add(RC_STRETCH_PIC, Pic(10));
    Run(list.End());
    EXPECT_EQ(2, Draws()) << "the set flushes the picture before it";
    const float *vector0 = gfxCmdBufSourceState.input.consts[169];
    EXPECT_EQ(1, vector0[0]);
    EXPECT_EQ(4, vector0[3]);
    EXPECT_NE(9, gfxCmdBufSourceState.input.consts[46][0]);

    // A command too short for a set is passed over without writing anything.
    CommandList shortList;
    shortList.Add(RC_CONSTANT_SET, uint32_t(0)).Add(RC_STRETCH_PIC, Pic(0));
    gfxCmdBufSourceState.input.consts[169][0] = 0;
    Run(shortList.End());
    EXPECT_EQ(3, Draws());
}

TEST_F(BackEndLoopTest, ZoneChangesUnbindTheDrawStatesBuffers)
{
    ID3D11Buffer *vb = Buffer(256);
    ID3D11Buffer *ib = Buffer(256);
    R_SetSingleStream(&gfxCmdBufState.prim, vb, 0, 32);
    R_ChangeIndices(&gfxCmdBufState.prim, ib);
    dx.context->StopRecording();
    dx.context->StartRecording();
    R_ResetDrawState();
    EXPECT_EQ(gfxCmdBufState.prim.vbs[0], nullptr);
    EXPECT_EQ(gfxCmdBufState.prim.indexBuffer, nullptr);
    EXPECT_EQ(Count("IASetIndexBuffer"), 1);
    EXPECT_GE(Count("IASetVertexBuffers"), 1);
    vb->Release();
    ib->Release();
}

// Warming spends the budget the frames have added on the sorted materials' pixel shaders, one
// empty draw each, and leaves the back end believing no pixel shader is bound.
TEST_F(BackEndLoopTest, ShaderWarmingWalksTheSortedMaterialsWithinItsBudget)
{
    std::vector<Material *> saved(rgp.sortedMaterials, rgp.sortedMaterials + rgp.materialCount);
    const int savedCount = rgp.materialCount;
    RbMaterialBuilder a{"warm_a"}, b{"warm_b"}, c{"warm_c"};
    Material *materials[3] = {a.Technique(2).Pass(0, 0).Build(), b.Technique(2).Pass(0, 0).Build(),
                              c.Technique(2).Pass(0, 0).Build()};
    std::copy(materials, materials + 3, rgp.sortedMaterials);
    rgp.materialCount = 3;
    rg.warmShaderIndex = rg.warmShaderBudget = 0;
    Dvar_SetInt(r_shaderWarmingPerFrame, 2);
    Dvar_SetBool(r_warmShaders, true);
    EnginePrintCapture prints;
    gfxCmdBufState.pixelShader = reinterpret_cast<ID3D11PixelShader *>(0x40);
    R_WarmShaders();
    EXPECT_EQ(rg.warmShaderIndex, 2);
    EXPECT_EQ(Draws(), 2);
    EXPECT_EQ(gfxCmdBufState.pixelShader, nullptr);
    EXPECT_TRUE(Dvar_GetBool(r_warmShaders));
    R_WarmShaders(); // the budget is 4 now: only one material is left
    EXPECT_EQ(Draws(), 3);
    EXPECT_EQ(rg.warmShaderIndex, 0);
    EXPECT_EQ(rg.warmShaderBudget, 0);
    EXPECT_FALSE(Dvar_GetBool(r_warmShaders));
    EXPECT_EQ(prints.Count("Shader warming done up to 3 of 3\n"), 1) << prints.Text();
    EXPECT_EQ(prints.Count("Shader warming finished\n"), 1);
    std::copy(saved.begin(), saved.end(), rgp.sortedMaterials);
    rgp.materialCount = savedCount;
    Dvar_Reset(r_shaderWarmingPerFrame, DVAR_SOURCE_INTERNAL);
    Dvar_Reset(r_warmShaders, DVAR_SOURCE_INTERNAL);
}

// The end of run-time registration draws what the tessellation buffer holds and forgets the
// bound textures.
TEST_F(BackEndLoopTest, TheEndOfRegistrationFlushesTheBatchAndForgetsTheTextures)
{
    RB_DrawStretchPic(m_material, 0, 0, 8, 8, 0, 0, 1, 1, 0xFFFFFFFFu, 0);
    ASSERT_EQ(tess.indexCount, 6);
    GfxImage image = {};
    gfxCmdBufState.samplerTexture[3] = &image;
    Material_EndRegistrationTail();
    EXPECT_EQ(Draws(), 1);
    EXPECT_EQ(tess.indexCount, 0);
    EXPECT_EQ(gfxCmdBufState.samplerTexture[3], nullptr);
}

} // namespace
