// Scene-object draw surfaces: keys built from a material's own, brush-model surfaces into the
// camera regions and into shadow lists, and the level-of-detail text.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_emit_test_world.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_model_skin.h"
#include "gfx_d3d/r_scene_surfs.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"

namespace {

class SceneSurfaces : public EmitTest {
protected:
    EmitTestMaterial m_lit{6, 0, 0x40, 8};
    EmitTestMaterial m_hidden{7, 10, 0x40, 8};
    EmitTestMaterial m_decal{8, 1, 0x00, 8};
    MaterialTechniqueSet m_techniques{};
    GfxSurface m_surfaces[4]{};
    GfxBrushModel m_bmodel{};
    uint16_t m_firstRef = 0;
    GfxDrawSurf m_regionKeys[GFX_SCENE_SURF_REGION_COUNT][4]{};
    std::atomic<GfxDrawSurf *> m_cursors[GFX_SCENE_SURF_REGION_COUNT];
    GfxDrawSurf *m_ends[GFX_SCENE_SURF_REGION_COUNT]{};

    void SetUp() override
    {
        EmitTest::SetUp();
        for (EmitTestMaterial *m : {&m_lit, &m_hidden, &m_decal}) {
            m->Register();
            m->material.techniqueSet = &m_techniques;
        }
        // The shadow technique is there; what it points at is never read here.
        m_techniques.techniques[TECHNIQUE_BUILD_SHADOWMAP] = reinterpret_cast<MaterialTechnique *>(&m_techniques);
        R_ResetSceneSurfs();
        R_SetMaxSceneSurfsSize(SCENE_SURFS_CAPACITY);
        // Some other object's record first, so the brush's references do not start at zero.
        ASSERT_NE(R_ReserveSceneSurfs(16, nullptr), nullptr);
        Brush({&m_lit.material, &m_hidden.material, &m_decal.material, &m_lit.material});
        Regions(4);
    }
    void TearDown() override
    {
        R_SetMaxSceneSurfsSize(MAX_SCENE_SURFS_SIZE);
        R_ResetSceneSurfs();
        EmitTest::TearDown();
    }
    void Brush(const std::vector<Material *> &materials)
    {
        m_bmodel.surfaceCount = static_cast<uint32_t>(materials.size());
        int start = 0;
        uint8_t *at = R_ReserveSceneSurfs(12 * static_cast<int>(materials.size()), &start);
        ASSERT_NE(at, nullptr);
        m_firstRef = static_cast<uint16_t>(start / 4);
        for (size_t i = 0; i < materials.size(); ++i) {
            m_surfaces[i].material = materials[i];
            m_surfaces[i].lightmapIndex = static_cast<uint8_t>(10 + i);
            m_surfaces[i].primaryLightIndex = static_cast<uint8_t>(i == 3 ? 5 : 4);
            const void *ref[3] = {nullptr, &m_surfaces[i], nullptr};
            std::memcpy(at + 12 * i, ref, 12);
        }
    }
    void Regions(int room)
    {
        for (int r = 0; r < GFX_SCENE_SURF_REGION_COUNT; ++r) {
            m_cursors[r] = m_regionKeys[r];
            m_ends[r] = m_regionKeys[r] + room;
        }
    }
    GfxSceneSurfRegions Cursors() { return {m_cursors, m_ends}; }
    int Filled(int region) const { return static_cast<int>(m_cursors[region].load() - m_regionKeys[region]); }
};

TEST_F(SceneSurfaces, ABuiltKeyTakesTheObjectsFieldsAndKeepsTheMaterialsOwn)
{
    DrawSurf_Set(&m_lit.material.info.drawSurf, DRAWSURF_PREPASS, 1);
    GfxDrawSurf key = 0;
    R_BuildDrawSurf(&m_lit.material, &key, SF_XMODEL_SKINNED, 0x12345, 31, 0x1FF, 200, 0, 3);
    const struct {
        GfxDrawSurfField field;
        uint32_t value;
    } cases[] = {
        {DRAWSURF_OBJECT_ID, 0x2345},      {DRAWSURF_CUSTOM_INDEX, 0x1FF}, {DRAWSURF_REFLECTION_PROBE_INDEX, 31},
        {DRAWSURF_SPOT_LIGHT_MASK, 3},     {DRAWSURF_MATERIAL_SORTED_INDEX, 6}, {DRAWSURF_PRIMARY_LIGHT_INDEX, 200},
        {DRAWSURF_SURF_TYPE, SF_XMODEL_SKINNED}, {DRAWSURF_PREPASS, 1},      {DRAWSURF_PRIMARY_SORT_KEY, 8},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DrawSurf_Get(key, c.field), c.value) << c.field;
}

TEST_F(SceneSurfaces, BrushSurfacesGoToTheirMaterialsRegionsAndRegionTenIsNotDrawn)
{
    R_AddBModelSurfacesCamera(m_firstRef, &m_bmodel, Cursors(), 3, 1, true);
    ASSERT_EQ(Filled(0), 2);
    ASSERT_EQ(Filled(1), 1);
    for (int r = 2; r < GFX_SCENE_SURF_REGION_COUNT; ++r)
        EXPECT_EQ(Filled(r), 0) << r;
    // The objects count the brush's references, three words apart.
    const GfxDrawSurf first = m_regionKeys[0][0], last = m_regionKeys[0][1], decal = m_regionKeys[1][0];
    EXPECT_EQ(DrawSurf_Get(first, DRAWSURF_OBJECT_ID), m_firstRef);
    EXPECT_EQ(DrawSurf_Get(decal, DRAWSURF_OBJECT_ID), m_firstRef + 6u);
    EXPECT_EQ(DrawSurf_Get(last, DRAWSURF_OBJECT_ID), m_firstRef + 9u);
    EXPECT_EQ(DrawSurf_Get(last, DRAWSURF_CUSTOM_INDEX), 13u) << "the lightmap";
    EXPECT_EQ(DrawSurf_Get(last, DRAWSURF_PRIMARY_LIGHT_INDEX), 5u);
    EXPECT_EQ(DrawSurf_Get(last, DRAWSURF_SURF_TYPE), uint32_t(SF_BMODEL));
    EXPECT_EQ(DrawSurf_Get(last, DRAWSURF_REFLECTION_PROBE_INDEX), 3u);
    EXPECT_EQ(DrawSurf_Get(last, DRAWSURF_SPOT_LIGHT_MASK), 1u);

    // An unlit view moves region 0 to region 6.
    Regions(4);
    R_AddBModelSurfacesCamera(m_firstRef, &m_bmodel, Cursors(), 0, 0, false);
    EXPECT_EQ(Filled(0), 0);
    EXPECT_EQ(Filled(GFX_SCENE_SURF_REGION_UNLIT_LIT), 2);
}

TEST_F(SceneSurfaces, AFullRegionStopsTheBrushWithWarning18AndKeepsTheKeysWritten)
{
    EnginePrintCapture prints;
    Regions(1);
    R_AddBModelSurfacesCamera(m_firstRef, &m_bmodel, Cursors(), 0, 0, true);
    EXPECT_EQ(Filled(0), 1);
    EXPECT_EQ(Filled(1), 1) << "the decal came before the second lit surface";
    EXPECT_EQ(DrawSurf_Get(m_regionKeys[0][0], DRAWSURF_OBJECT_ID), m_firstRef);
    EXPECT_EQ(prints.Count("Max scene drawsurfs exceed from R_AddBModelSurfacesCamera 0 - not drawing surface\n"), 1);
}

TEST_F(SceneSurfaces, AnEffectMaterialOnABrushDrawsNothingOfIt)
{
    m_decal.material.cameraRegion = 5;
    R_AddBModelSurfacesCamera(m_firstRef, &m_bmodel, Cursors(), 0, 0, true);
    EXPECT_EQ(Filled(5), 0);
    EXPECT_EQ(Filled(0), 2);
}

TEST_F(SceneSurfaces, ShadowListsTakeCastersWithTheTechniqueOfTheLightAsked)
{
    GfxDrawSurf out[4]{};
    // The decal casts no shadow; every lit surface casts with light 255.
    GfxDrawSurf *end = R_AddBModelSurfaces(m_firstRef, &m_bmodel, TECHNIQUE_BUILD_SHADOWMAP, 255, out, out + 4);
    ASSERT_EQ(end - out, 3);
    EXPECT_EQ(DrawSurf_Get(out[2], DRAWSURF_OBJECT_ID), m_firstRef + 9u);
    EXPECT_EQ(DrawSurf_Get(out[2], DRAWSURF_SURF_TYPE), uint32_t(SF_BMODEL));
    // Light 5 takes only its own surface.
    end = R_AddBModelSurfaces(m_firstRef, &m_bmodel, TECHNIQUE_BUILD_SHADOWMAP, 5, out, out + 4);
    ASSERT_EQ(end - out, 1);
    EXPECT_EQ(DrawSurf_Get(out[0], DRAWSURF_OBJECT_ID), m_firstRef + 9u);
    // A gobo caster needs its setting.
    m_lit.material.info.gameFlags |= MTL_GAMEFLAG_GOBO;
    Dvar_SetBool(r_drawModelsGobo, false);
    end = R_AddBModelSurfaces(m_firstRef, &m_bmodel, TECHNIQUE_BUILD_SHADOWMAP, 255, out, out + 4);
    Dvar_Reset(r_drawModelsGobo, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(end - out, 1) << "the hidden material's surface alone";
    // A full array warns and returns what fitted.
    m_lit.material.info.gameFlags &= ~MTL_GAMEFLAG_GOBO;
    EnginePrintCapture prints;
    NextWarningFrame();
    end = R_AddBModelSurfaces(m_firstRef, &m_bmodel, TECHNIQUE_BUILD_SHADOWMAP, 255, out, out + 2);
    EXPECT_EQ(end - out, 2);
    EXPECT_EQ(prints.Count("Max scene drawsurfs exceed from R_AddBModelSurfaces 0 - not drawing surface\n"), 1);
}

TEST_F(SceneSurfaces, AModelSurfaceRecordGivesItsSurface)
{
    XSurface surface{};
    GfxModelSkinnedSurface record{};
    record.skinnedCachedOffset = -16;
    record.xsurf = &surface;
    for (int type : {int(SF_XMODEL_RIGID), 8, int(SF_XMODEL_SKINNED), 10})
        EXPECT_EQ(R_GetModelSurface(&record, type), &surface) << type;
    EXPECT_FALSE(R_IsModelSurfaceType(SF_BMODEL));
    EXPECT_FALSE(R_IsModelSurfaceType(SF_CODE_MESH));
}

TEST_F(SceneSurfaces, TheLodTextFollowsItsMode)
{
    const struct {
        int mode;
        bool isLast;
        const char *text; // null: nothing shown
    } cases[] = {
        {0, false, nullptr},          {1, false, "1/3 250/400\""}, {2, false, "1/3"},
        {3, false, "250\""},          {4, false, nullptr},         {4, true, "1/3 250/400\""},
    };
    for (const auto &c : cases) {
        char buffer[64];
        const char *text = R_LodInfoText(c.mode, 1, 3, 250.4f, 400.0f, c.isLast, buffer, int(sizeof(buffer)));
        if (!c.text)
            EXPECT_EQ(text, nullptr) << c.mode;
        else
            EXPECT_STREQ(text, c.text) << c.mode;
    }
}

} // namespace
