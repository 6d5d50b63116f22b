// A zone with a material (technique set with shaders and a declaration, a state entry, an image)
// and a model surface with both buffers, loaded through the fast-file reader's hooks.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/db_test_support.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_xsurface.h"
#include "gfx_d3d/r_test_support.h"
#include "support/render_zone_writer.h"
#include "support/zone_asset_writer.h"
#include "win32/win_critsect.h"
#include "xanim/xmodel.h"

namespace {

// Loads one small zone with the renderer switch off and then on, and compares what the load hooks
// leave in the fields that hold device objects. Each test sets the switch before LoadRenderZone,
// since the hooks act during the load, and then finds the loaded records by name. TearDown looks
// up the same names to release what the hooks made, so a name changed in the zone must change
// there as well.
class RenderZoneHooks : public FastFileTest {
protected:
    void SetUp() override
    {
        FastFileTest::SetUp();
        RendererTest_EnsureDvars();
    }
    // The releases come before the resets because they read the loaded records and dx.device. This
    // also runs after a failed ASSERT, when a record may not have been loaded, hence the null test
    // on each lookup.
    void TearDown() override
    {
        if (Material *material = DbTest_FindRecord<Material>(ASSET_TYPE_MATERIAL, "mtl_render"))
            Material_ReleaseStateBits(material);
        if (MaterialTechniqueSet *set = DbTest_FindRecord<MaterialTechniqueSet>(ASSET_TYPE_TECHNIQUE_SET, "techset_render"))
            Material_ReleaseTechniqueSet(set);
        if (GfxImage *image = DbTest_FindRecord<GfxImage>(ASSET_TYPE_IMAGE, "img_render"))
            Image_Release(image);
        if (XModel *model = DbTest_FindRecord<XModel>(ASSET_TYPE_XMODEL, "model_render")) {
            XSurface &surface = model->surfs[0];
            if (dx.device && surface.vertexBuffer)
                static_cast<ID3D11Buffer *>(surface.vertexBuffer)->Release();
            // With the switch off, indexBuffer still holds the number 0xCAFEF00D from the zone,
            // which is not null but is no object either. The device test keeps Release from being
            // called through it.
            if (dx.device && surface.indexBuffer)
                static_cast<ID3D11Buffer *>(surface.indexBuffer)->Release();
        }
        // Keeps the second test's setting from carrying over to a later test.
        RendererTest_SetLoadForRenderer(false);
        RendererTest_Reset();
        FastFileTest::TearDown();
    }
    // The zone lists the model alone: the material hangs off the model, and the technique set and
    // image hang off the material, so loading one asset brings in all four.
    std::string LoadRenderZone()
    {
        const std::vector<uint8_t> program = {0x44, 0x58, 0x42, 0x43, 1, 2, 3, 4};
        const ZoneAsset techniqueSet = ZoneAsset_RenderTechniqueSet("techset_render", program);
        const ZoneAsset material = ZoneAsset_RenderMaterial("mtl_render", techniqueSet,
                                                            ZoneAsset_RenderImage("img_render"), 0x1234, 0x5678);
        return LoadZone(ZoneStream_Build({""}, {}, {ZoneAsset_RenderModel("model_render", material, 0xCAFEF00D)}));
    }
};

TEST_F(RenderZoneHooks, WithoutLoadingForTheRendererNothingReachesTheDevice)
{
    RendererTest_SetLoadForRenderer(false);
    // Counts calls rather than live objects, so an object made and released again within the load
    // would also show.
    const int calls = D3D11Null_CallCount();
    ASSERT_EQ(LoadRenderZone(), "");
    EXPECT_EQ(D3D11Null_CallCount(), calls);
    const XModel *model = DbTest_FindRecord<XModel>(ASSET_TYPE_XMODEL, "model_render");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->surfs[0].vertexBuffer, nullptr);
    // The value given to the zone writer comes through unchanged, so nothing replaced it with a
    // buffer.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(model->surfs[0].indexBuffer), 0xCAFEF00Du);
    const GfxImage *image = DbTest_FindRecord<GfxImage>(ASSET_TYPE_IMAGE, "img_render");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->texture.basemap, nullptr);
    // The size is plain zone data, filled in even though no texture was made.
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);
    const Material *material = DbTest_FindRecord<Material>(ASSET_TYPE_MATERIAL, "mtl_render");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->stateTable[0].bits[1], 0x5678u);
    EXPECT_EQ(material->stateTable[0].blendState, nullptr);
    EXPECT_EQ(material->stateTable[0].rasterizerState, nullptr);
    const MtlPass &pass = material->techniqueSet->techniques[0]->passArray[0];
    EXPECT_EQ(pass.vertexShader->prog.vs, nullptr);
    EXPECT_EQ(pass.pixelShader->prog.ps, nullptr);
    EXPECT_EQ(pass.vertexDecl->layouts[0], nullptr);
}

TEST_F(RenderZoneHooks, WithLoadingForTheRendererEachHookMakesItsObject)
{
    RendererTest_SetLoadForRenderer(true);
    // Taken after the switch is set and before the load, so the difference at the end covers the
    // load alone.
    const int live = D3D11Null_LiveObjectCount();
    ASSERT_EQ(LoadRenderZone(), "");
    const XModel *model = DbTest_FindRecord<XModel>(ASSET_TYPE_XMODEL, "model_render");
    ASSERT_NE(model, nullptr);
    auto *vb = static_cast<ID3D11Buffer *>(model->surfs[0].vertexBuffer);
    auto *ib = static_cast<ID3D11Buffer *>(model->surfs[0].indexBuffer);
    ASSERT_NE(vb, nullptr);
    ASSERT_NE(ib, nullptr);
    EXPECT_EQ(vb->desc.ByteWidth, 96u);
    // Byte 95 is the last of the 96, so a copy that stopped short would fail here.
    EXPECT_EQ(vb->Bytes()[95], 95);
    EXPECT_EQ(ib->desc.ByteWidth, 6u);
    const GfxImage *image = DbTest_FindRecord<GfxImage>(ASSET_TYPE_IMAGE, "img_render");
    ASSERT_NE(image->texture.basemap, nullptr);
    EXPECT_STREQ(static_cast<ID3D11ShaderResourceView *>(image->texture.basemap)->DebugName(), "img_render");
    const Material *material = DbTest_FindRecord<Material>(ASSET_TYPE_MATERIAL, "mtl_render");
    EXPECT_NE(material->stateTable[0].blendState, nullptr);
    EXPECT_NE(material->stateTable[0].depthStencilState, nullptr);
    EXPECT_NE(material->stateTable[0].rasterizerState, nullptr);
    const MtlPass &pass = material->techniqueSet->techniques[0]->passArray[0];
    EXPECT_NE(pass.vertexShader->prog.vs, nullptr);
    EXPECT_NE(pass.pixelShader->prog.ps, nullptr);
    EXPECT_EQ(pass.vertexDecl->layoutsBuilt, 1);
    EXPECT_NE(pass.vertexDecl->layouts[0], nullptr) << "a declaration without pairs fits every format";
    // Buffers 2, texture and view 2, three states, two shaders, 20 input layouts.
    EXPECT_EQ(D3D11Null_LiveObjectCount() - live, 9 + 20);
}

} // namespace
