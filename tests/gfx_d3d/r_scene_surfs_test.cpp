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
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_scene_surfs.h"
#include "gfx_d3d/r_xsurface.h"
#include "gfx_d3d/r_skin_records.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"

namespace {

class SceneSurfaces : public EmitTest {
protected:
    // The values are the sorted index, the camera region, a flag byte and the primary sort key.
    // The materials with 0x40 end up in the shadow lists and the one with 0x00 does not, whatever
    // their camera region.
    EmitTestMaterial m_lit{6, 0, 0x40, 8};
    EmitTestMaterial m_hidden{7, 10, 0x40, 8};
    EmitTestMaterial m_decal{8, 1, 0x00, 8};
    MaterialTechniqueSet m_techniques{};
    GfxSurface m_surfaces[4]{};
    GfxBrushModel m_bmodel{};
    // Counted in 4-byte words, not bytes, because that is the unit of a key's object id.
    uint16_t m_firstRef = 0;
    GfxDrawSurf m_regionKeys[GFX_SCENE_SURF_REGION_COUNT][4]{};
    // Atomics cannot be copied, so Cursors() hands out pointers and the add calls move these very
    // cursors. Filled() can therefore read the result straight from here.
    std::atomic<GfxDrawSurf *> m_cursors[GFX_SCENE_SURF_REGION_COUNT];
    GfxDrawSurf *m_ends[GFX_SCENE_SURF_REGION_COUNT]{};

    // The base goes first, then the materials, then the surface memory. Brush() writes into
    // reserved memory, so the reset and the size limit have to come before it.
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
        // In order: region 0, region 10 (no camera key), region 1, region 0. With the lit material
        // at both ends, a test can tell whether a walk got past the surfaces in between.
        Brush({&m_lit.material, &m_hidden.material, &m_decal.material, &m_lit.material});
        Regions(4);
    }
    // The size limit and the reservations outlive the fixture object, so they are put back here;
    // otherwise the next test would start with this one's capacity.
    void TearDown() override
    {
        R_SetMaxSceneSurfsSize(MAX_SCENE_SURFS_SIZE);
        R_ResetSceneSurfs();
        EmitTest::TearDown();
    }
    // Writes one 12-byte reference record per surface: three 4-byte pointers with the surface in
    // the middle. At most four materials fit, the length of m_surfaces. A failed ASSERT leaves
    // this function but not its caller.
    void Brush(const std::vector<Material *> &materials)
    {
        m_bmodel.surfaceCount = static_cast<uint32_t>(materials.size());
        int start = 0;
        uint8_t *at = R_ReserveSceneSurfs(12 * static_cast<int>(materials.size()), &start);
        ASSERT_NE(at, nullptr);
        // A byte start of 16 gives 4, and the four records then have the object ids 4, 7, 10 and
        // 13.
        m_firstRef = static_cast<uint16_t>(start / 4);
        for (size_t i = 0; i < materials.size(); ++i) {
            m_surfaces[i].material = materials[i];
            // The values differ so that a key can be traced to its surface: the last one has
            // lightmap 13, and it alone has light 5.
            m_surfaces[i].lightmapIndex = static_cast<uint8_t>(10 + i);
            m_surfaces[i].primaryLightIndex = static_cast<uint8_t>(i == 3 ? 5 : 4);
            const void *ref[3] = {nullptr, &m_surfaces[i], nullptr};
            std::memcpy(at + 12 * i, ref, 12);
        }
    }
    // Rewinds the cursors but leaves old keys in place, so only the first Filled() keys of a list
    // are current. The room may be at most 4, the length of a region's array; 0 makes the lists
    // full from the start.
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
    // Set on the material's key and not passed to the build call, so it can reach the result only
    // by being carried over.
    DrawSurf_Set(&m_lit.material.info.drawSurf, DRAWSURF_PREPASS, 1);
    GfxDrawSurf key = 0;
    // The object id 0x12345 is wider than its field: the low 16 bits, 0x2345, are kept, and the
    // rest must not spill into the fields beside it. The sorted index, the prepass bit and the
    // sort key are not arguments; they come from the material.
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
    // The decal is the third surface, so its record lies 2 * 3 = 6 words in. The hidden surface
    // before it gives no key but still takes its place in the count.
    EXPECT_EQ(DrawSurf_Get(decal, DRAWSURF_OBJECT_ID), m_firstRef + 6u);
    EXPECT_EQ(DrawSurf_Get(last, DRAWSURF_OBJECT_ID), m_firstRef + 9u);
    EXPECT_EQ(DrawSurf_Get(last, DRAWSURF_CUSTOM_INDEX), 13u) << "the lightmap";
    EXPECT_EQ(DrawSurf_Get(last, DRAWSURF_PRIMARY_LIGHT_INDEX), 5u);
    EXPECT_EQ(DrawSurf_Get(last, DRAWSURF_SURF_TYPE), uint32_t(SF_BMODEL));
    EXPECT_EQ(DrawSurf_Get(last, DRAWSURF_REFLECTION_PROBE_INDEX), 3u);
    EXPECT_EQ(DrawSurf_Get(last, DRAWSURF_SPOT_LIGHT_MASK), 1u);

    // An unlit view moves region 0 to region 6.
    Regions(4);
    // The cursors were rewound just above; without that the counts would include the keys of the
    // lit pass.
    R_AddBModelSurfacesCamera(m_firstRef, &m_bmodel, Cursors(), 0, 0, false);
    EXPECT_EQ(Filled(0), 0);
    EXPECT_EQ(Filled(GFX_SCENE_SURF_REGION_UNLIT_LIT), 2);
}

TEST_F(SceneSurfaces, AFullRegionStopsTheBrushWithWarning18AndKeepsTheKeysWritten)
{
    EnginePrintCapture prints;
    // One place per region: the first lit surface and the decal fit, then the fourth surface finds
    // region 0 full and the walk ends there.
    Regions(1);
    R_AddBModelSurfacesCamera(m_firstRef, &m_bmodel, Cursors(), 0, 0, true);
    EXPECT_EQ(Filled(0), 1);
    EXPECT_EQ(Filled(1), 1) << "the decal came before the second lit surface";
    EXPECT_EQ(DrawSurf_Get(m_regionKeys[0][0], DRAWSURF_OBJECT_ID), m_firstRef);
    EXPECT_EQ(prints.Count("Max scene drawsurfs exceed from R_AddBModelSurfacesCamera 0 - not drawing surface\n"), 1);
}

TEST_F(SceneSurfaces, AnEffectMaterialOnABrushDrawsNothingOfIt)
{
    // Region 5 is skipped on a brush without ending the walk: the lit surface after the decal
    // still gets its key, so region 0 holds two.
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
    // Lit, hidden and lit again. Region 10 keeps a material out of the camera lists but not out of
    // the shadow lists.
    ASSERT_EQ(end - out, 3);
    EXPECT_EQ(DrawSurf_Get(out[2], DRAWSURF_OBJECT_ID), m_firstRef + 9u);
    EXPECT_EQ(DrawSurf_Get(out[2], DRAWSURF_SURF_TYPE), uint32_t(SF_BMODEL));
    // Light 5 takes only its own surface.
    end = R_AddBModelSurfaces(m_firstRef, &m_bmodel, TECHNIQUE_BUILD_SHADOWMAP, 5, out, out + 4);
    ASSERT_EQ(end - out, 1);
    EXPECT_EQ(DrawSurf_Get(out[0], DRAWSURF_OBJECT_ID), m_firstRef + 9u);
    // A gobo caster needs its setting.
    m_lit.material.info.gameFlags |= MTL_GAMEFLAG_GOBO;
    // Both lit surfaces share the material that now has the gobo flag, so turning the setting off
    // removes two of the three casters.
    Dvar_SetBool(r_drawModelsGobo, false);
    end = R_AddBModelSurfaces(m_firstRef, &m_bmodel, TECHNIQUE_BUILD_SHADOWMAP, 255, out, out + 4);
    Dvar_Reset(r_drawModelsGobo, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(end - out, 1) << "the hidden material's surface alone";
    // A full array warns and returns what fitted.
    m_lit.material.info.gameFlags &= ~MTL_GAMEFLAG_GOBO;
    EnginePrintCapture prints;
    NextWarningFrame();
    // Three casters for two places: the third is dropped, and the returned end stops at out + 2
    // instead of running past the space given.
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
    // The four model types find the surface through the same record pointer, so one record serves
    // them all.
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
        // Level 1 of 3 at distance 250.4 with a limit of 400: the distance is printed as 250. Mode
        // 4 gives the full text, but just for the last entry; a null return means there is nothing
        // to show.
        const char *text = R_LodInfoText(c.mode, 1, 3, 250.4f, 400.0f, c.isLast, buffer, int(sizeof(buffer)));
        if (!c.text)
            EXPECT_EQ(text, nullptr) << c.mode;
        else
            EXPECT_STREQ(text, c.text) << c.mode;
    }
}

// A scene model of four surfaces (lit, lit, decal, never drawn) whose records are a rigid
// piece, a hidden surface and two surfaces drawn through the skinned path.
class ModelSceneSurfaces : public SceneSurfaces {
protected:
    XModel m_model{};
    XSurface m_surfs[4]{};
    Material *m_materials[4]{};
    int m_start = 0;

    // The base has already reserved the brush's records, so the model's records start further on
    // and m_start is not zero.
    void SetUp() override
    {
        SceneSurfaces::SetUp();
        m_materials[0] = &m_lit.material;
        m_materials[1] = &m_lit.material;
        m_materials[2] = &m_decal.material;
        m_materials[3] = &m_hidden.material;
        m_model.name = "scene_surf_model";
        m_model.numsurfs = 4;
        m_model.surfs = m_surfs;
        m_model.surfMaterials = m_materials;
        m_model.numLods = 1;
        m_model.lodInfo[0].numsurfs = 4;
        // One record per surface, in surface order. They start at bytes 0, 64, 68 and 132 from
        // m_start, which is where the offsets 68 and 132 in the tests come from.
        Records({-17, -2, -1, -1});
    }
    // The records in order: -2 takes 4 bytes, the others 64.
    void Records(const std::vector<int32_t> &offsets)
    {
        int bytes = 0;
        for (int32_t o : offsets)
            bytes += o == -2 ? 4 : 64;
        // The reservation is rounded up to a multiple of 16: the usual four records take 64 + 4 +
        // 64 + 64 = 196 bytes and reserve 208.
        uint8_t *at = R_ReserveSceneSurfs((bytes + 15) & ~15, &m_start);
        ASSERT_NE(at, nullptr);
        for (int32_t o : offsets) {
            std::memset(at, 0, o == -2 ? 4 : 64);
            // The offset is the first field and decides how the record is read, including its
            // size; the rest stays zero.
            std::memcpy(at, &o, 4);
            at += o == -2 ? 4 : 64;
        }
    }
    // Built anew on each call, so a test that moves m_start gets the new place. The start is
    // passed in 4-byte words, like an object id.
    uint32_t Info() const { return R_MakeDrawInfo(DRAW_INFO_STATE_DONE, 0, m_start / 4); }
    const GfxModelSkinnedSurface *Record(int byteOffset) const
    {
        return reinterpret_cast<const GfxModelSkinnedSurface *>(static_cast<const uint8_t *>(R_SceneSurfsBase()) +
                                                                  m_start + byteOffset);
    }
    // The fixed arguments are read back by the tests: lighting handle 7, primary light 3,
    // reflection probe 2 and spot mask 1. A flagsIndex of 0 means the object has no draw flags.
    void AddCamera(bool lit, int flagsIndex = 0)
    {
        const float origin[3] = {};
        R_AddXModelSurfacesCamera(Info(), &m_model, origin, flagsIndex, 7, 3, Cursors(), 2, 0, 1, lit);
    }
};

TEST_F(ModelSceneSurfaces, ModelRecordsGiveTheirSurfaceTypesInTheirMaterialsRegions)
{
    const struct {
        bool lit;
        int litRegion;
        uint32_t rigidType;
    } cases[] = {{true, 0, SF_XMODEL_RIGID}, {false, GFX_SCENE_SURF_REGION_UNLIT_LIT, SF_XMODEL_RIGID + 1}};
    // An unlit view changes both the region and the surface type of the rigid piece, while the
    // decal keeps its region and type in both passes. The fourth surface is in region 10 and gives
    // no key.
    for (const auto &c : cases) {
        Regions(4);
        AddCamera(c.lit);
        ASSERT_EQ(Filled(c.litRegion), 1) << "the hidden record gives no key";
        ASSERT_EQ(Filled(1), 1);
        EXPECT_EQ(Filled(c.lit ? GFX_SCENE_SURF_REGION_UNLIT_LIT : 0), 0);
        const GfxDrawSurf rigid = m_regionKeys[c.litRegion][0], decal = m_regionKeys[1][0];
        EXPECT_EQ(DrawSurf_Get(rigid, DRAWSURF_SURF_TYPE), c.rigidType);
        EXPECT_EQ(DrawSurf_Get(decal, DRAWSURF_SURF_TYPE), uint32_t(SF_XMODEL_RIGID_SKINNED_PATH));
        EXPECT_EQ(DrawSurf_Get(rigid, DRAWSURF_OBJECT_ID), uint32_t(m_start / 4));
        EXPECT_EQ(DrawSurf_Get(decal, DRAWSURF_OBJECT_ID), uint32_t((m_start + 68) / 4));
        EXPECT_EQ(DrawSurf_Get(rigid, DRAWSURF_PRIMARY_LIGHT_INDEX), 3u);
        EXPECT_EQ(DrawSurf_Get(rigid, DRAWSURF_REFLECTION_PROBE_INDEX), 2u);
        EXPECT_EQ(DrawSurf_Get(rigid, DRAWSURF_SPOT_LIGHT_MASK), 1u);
    }
    // Each drawn record carries the lighting handle the object had.
    EXPECT_EQ(Record(0)->info.lightingHandle, 7);
    EXPECT_EQ(Record(68)->info.lightingHandle, 7);
}

TEST_F(ModelSceneSurfaces, ModelsAreLeftOutWhileSceneModelsAreNotDrawn)
{
    // The setting has to stop both walks: the camera cursors stay at their start, and the shadow
    // walk returns the pointer it was given.
    Dvar_SetBool(r_drawSceneModels, false);
    AddCamera(true);
    GfxDrawSurf out[4]{};
    EXPECT_EQ(R_AddXModelSurfaces(Info(), &m_model, TECHNIQUE_BUILD_SHADOWMAP, out, out + 4), out);
    Dvar_Reset(r_drawSceneModels, DVAR_SOURCE_INTERNAL);
    for (int r = 0; r < GFX_SCENE_SURF_REGION_COUNT; ++r)
        EXPECT_EQ(Filled(r), 0) << r;
}

TEST_F(ModelSceneSurfaces, AFullRegionStopsTheModelWithWarning18)
{
    EnginePrintCapture prints;
    // With room 0 each list's start is also its end, so the first record, the rigid piece, already
    // finds its region full.
    Regions(0);
    AddCamera(true);
    EXPECT_EQ(Filled(1), 0) << "the decal comes after the full region";
    EXPECT_EQ(prints.Count("Max scene drawsurfs exceed from R_AddXModelSurfacesCamera 0 - not drawing surface\n"), 1);
}

TEST_F(ModelSceneSurfaces, ShadowListsTakeTheCastersOfModelsThatCastShadows)
{
    GfxDrawSurf out[4]{};
    // The lit material casts, the decal does not; the camera's region-10 material still casts.
    GfxDrawSurf *end = R_AddXModelSurfaces(Info(), &m_model, TECHNIQUE_BUILD_SHADOWMAP, out, out + 4);
    // The first and last records. The second belongs to the lit material, which casts, but its
    // hidden record gives no key here either.
    ASSERT_EQ(end - out, 2);
    EXPECT_EQ(DrawSurf_Get(out[0], DRAWSURF_OBJECT_ID), uint32_t(m_start / 4));
    EXPECT_EQ(DrawSurf_Get(out[0], DRAWSURF_SURF_TYPE), uint32_t(SF_XMODEL_RIGID));
    EXPECT_EQ(DrawSurf_Get(out[0], DRAWSURF_PRIMARY_SORT_KEY), 8u);
    // The last record starts 64 + 4 + 64 = 132 bytes in, so the skipped records still move the
    // position on by their own sizes.
    EXPECT_EQ(DrawSurf_Get(out[1], DRAWSURF_OBJECT_ID), uint32_t((m_start + 132) / 4));
    EXPECT_EQ(DrawSurf_Get(out[1], DRAWSURF_SURF_TYPE), uint32_t(SF_XMODEL_RIGID_SKINNED_PATH));
    // The flag is on the model, so it removes every surface, even those whose material casts.
    m_model.flags |= XMODEL_FLAG_NO_SHADOW;
    EXPECT_EQ(R_AddXModelSurfaces(Info(), &m_model, TECHNIQUE_BUILD_SHADOWMAP, out, out + 4), out);
}

TEST_F(ModelSceneSurfaces, AnUnsoundRecordEndsTheWalkWithoutReadingPastIt)
{
    const struct {
        std::vector<int32_t> records;
        int keys;
    } cases[] = {
        {{-17, -300, -1, -1}, 1}, // an offset of -256 or below
        {{-17, -2, 5, -1}, 1},    // a scene model's surface that is neither rigid nor the skinned path
    };
    // Each bad record follows a good rigid one, so exactly one key is expected: what was written
    // before the stop is kept. The capture is made inside the loop so that its count starts again
    // for each case.
    for (const auto &c : cases) {
        R_ResetSceneSurfs();
        Records(c.records);
        Regions(4);
        EngineAssertCapture asserts;
        AddCamera(true);
        EXPECT_EQ(asserts.Count(), 1);
        EXPECT_EQ(Filled(0) + Filled(1), c.keys);
    }
    // Records past what the frame reserved are never read.
    R_ResetSceneSurfs();
    int start = 0;
    // Just 16 bytes are reserved, less than the 64 a rigid record takes, so the walk must give up
    // before it makes a key.
    ASSERT_NE(R_ReserveSceneSurfs(16, &start), nullptr);
    std::memcpy(static_cast<uint8_t *>(const_cast<void *>(R_SceneSurfsBase())) + start, "\xEF\xFF\xFF\xFF", 4);
    m_start = start;
    Regions(4);
    AddCamera(true);
    EXPECT_EQ(Filled(0) + Filled(1), 0);
}

TEST_F(ModelSceneSurfaces, ADrawFlagsRecordMovesLitSurfacesToRegionSevenAndItsShadowKeysDown)
{
    // A record asking for region 7, then one drawing the normal surface beside a replacement.
    const GfxPlacement placement{{0, 0, 0, 1}, {0, 0, 0}};
    R_AddXModelToScene(&m_model, &placement, 1.0f, GFX_DRAW_FLAG_REGION_SEVEN, nullptr, 0.0f);
    ASSERT_EQ(scene.sceneModelCount.load(), 1u);
    // Taken from the scene entry because the add call assigns it. It must be above 0, since 0
    // would make AddCamera() behave as if there were no flags.
    const int flagsIndex = scene.sceneModel[0].drawFlagsIndex;
    ASSERT_GT(flagsIndex, 0);
    AddCamera(true, flagsIndex);
    EXPECT_EQ(Filled(0), 0);
    EXPECT_EQ(Filled(GFX_SCENE_SURF_REGION_MOVED_LIT), 1);
    EXPECT_EQ(Filled(1), 1) << "other regions stay";
}

} // namespace
