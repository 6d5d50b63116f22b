// The casters of the frame's dynamic spot shadow: world surfaces and static models inside the
// light's cone and box that cast, and the scene objects marked for its tile, each into its stage
// of the light's tile; nothing for a light without a dynamic spot shadow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx_d3d/r_add_staticmodel.h"
#include "gfx_d3d/r_dlight_shadow.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_emit_test_world.h"
#include "gfx_d3d/r_light.h"
#include "gfx_d3d/r_scene_surfs.h"
#include "gfx_d3d/r_skin_records.h"
#include "qcommon/dvar.h"

namespace {

// Tile 1 and not 0, so that a stage picked without the tile's offset shows up as entries in tile
// 0.
constexpr int TILE = 1;
// Stages of one kind lie 3 apart from tile to tile, so tile 1 uses the base stage + 3.
constexpr int BSP_STAGE = DRAW_SURF_SPOTSHADOW_BSP + 3 * TILE;
constexpr int SMODEL_STAGE = DRAW_SURF_SPOTSHADOW_SMODEL + 3 * TILE;
constexpr int ENT_STAGE = DRAW_SURF_SPOTSHADOW_ENT + 3 * TILE;

// A spot light at x = -50 shining along +x (its stored direction is the negated forward axis)
// with a cone of about 26 degrees, the frame's dynamic spot-shadow light in tile 1.
class DynamicSpotShadowTest : public EmitTest {
protected:
    // The light handed to the calls under test. The frame's data holds its own copy in
    // shadowableLights[0], so a later change to one does not reach the other.
    GfxLight m_light{};

    void SetUp() override
    {
        EmitTest::SetUp();
        m_light.type = GFX_LIGHT_TYPE_SPOT;
        m_light.canUseShadowMap = 1;
        m_light.origin[0] = -50.0f;
        m_light.origin[1] = m_light.origin[2] = 0.5f;
        m_light.dir[0] = -1.0f;
        m_light.radius = 100.0f;
        // The half angle is acos(0.9), about 25.8 degrees, so the cone spreads about 0.48 units
        // for each unit of distance: at most about 48 units from the axis at the radius of 100.
        // The objects meant to miss it sit at y = 60 and y = 80.
        m_light.cosHalfFovOuter = 0.9f;
        // The planes are worked out from the light as it stands now, so its type, origin,
        // direction and cone have to be set before this call.
        R_GetSpotLightCullPlanes(&m_light, 0.0f, scene.spotLightPlanes);
        GfxBackEndData *data = frontEndDataOut;
        data->shadowableLightCount = 1;
        data->shadowableLights[0] = m_light;
        // Light and tile refer to each other: the light names its tile, and the tile points back
        // at the frame's copy of the light and holds its index. The tile count has to be TILE + 1
        // for tile 1 to be in range.
        data->shadowableLights[0].spotShadowIndex = TILE;
        data->spotShadowLightIndex = 0;
        data->spotShadowCount = TILE + 1;
        data->spotShadows[TILE] = GfxSpotShadow{};
        data->spotShadows[TILE].light = &data->shadowableLights[0];
        data->spotShadows[TILE].shadowableLightIndex = 0;
    }
    void TearDown() override
    {
        GfxBackEndData *data = frontEndDataOut;
        data->shadowableLightCount = 0;
        // Set to -1 because 0 would still name the first light as the dynamic spot-shadow light.
        data->spotShadowLightIndex = -1;
        data->spotShadowCount = 0;
        EmitTest::TearDown();
    }
    // The indices of every run of a draw surface; world runs carry a marker word, model runs
    // their model surface, before the packed indices.
    static std::vector<uint32_t> RunIndices(GfxDrawSurf key)
    {
        // The object id is an offset in words into the primitive buffer. A run there is a count
        // word, one more word, then 16-bit indices packed two to a word; a count of 0 ends the
        // list.
        const uint32_t *prim = R_GetPrimDrawSurfBuffer() + DrawSurf_Get(key, DRAWSURF_OBJECT_ID);
        std::vector<uint32_t> indices;
        while (*prim) {
            const uint32_t count = *prim;
            const uint16_t *packed = reinterpret_cast<const uint16_t *>(prim + 2);
            for (uint32_t i = 0; i < count; ++i)
                indices.push_back(packed[i]);
            // An odd count leaves half a word unused, so the length is rounded up: 3 indices fill
            // 2 words and the next run starts 4 words on.
            prim += 2 + (count + 1) / 2;
        }
        return indices;
    }
    // Sorted so that tests need not know the order of the runs. Duplicates are kept, so a surface
    // added twice fails the comparison.
    std::vector<uint32_t> StageIndices(int stage) const
    {
        std::vector<uint32_t> all;
        for (int i = 0; i < Count(stage); ++i) {
            const std::vector<uint32_t> some = RunIndices(Surf(stage, i));
            all.insert(all.end(), some.begin(), some.end());
        }
        std::sort(all.begin(), all.end());
        return all;
    }
};

// Six unit surfaces along x (the fourth does not cast, the sixth lies far off the axis) and four
// static models at x = 10 (the second does not cast, the third sits behind the light).
class DynamicSpotShadowWorld : public DynamicSpotShadowTest {
protected:
    // Declared before m_model, which is built from the address of this material.
    EmitTestMaterial m_material{6};
    EmitTestModel m_model{&m_material.material};
    EmitTestWorld m_world;
    std::vector<uint8_t> m_smodelCasts;
    uint16_t m_node = 1; // the cell tree: cell 0 alone

    void SetUp() override
    {
        DynamicSpotShadowTest::SetUp();
        m_material.Register();
        m_world.Build(6, &m_material.material, 4, &m_model.model);
        m_world.BuildCell();
        m_world.world.dpvsPlanes.nodes = &m_node;
        // Build gives a uniform world; the changes from here on each turn one surface or model
        // into a case that must be left out for a single reason.
        m_world.casts[3] = 0;
        m_world.surfaces[5].mins[1] = 60.0f;
        m_world.surfaces[5].maxs[1] = 61.0f;
        m_smodelCasts.assign(4, 1);
        m_smodelCasts[1] = 0;
        // The world keeps a bare pointer into the vector, so the vector must not be resized after
        // this.
        m_world.world.dpvs.smodelCastsShadow = m_smodelCasts.data();
        // The light stands at x = -50 and shines along +x, so a box from -80 to -78 lies wholly
        // behind it.
        GfxStaticModelInst &behind = m_world.smodelInsts[2];
        behind.mins[0] = -80.0f;
        behind.maxs[0] = -78.0f;
        // The boxes of the tree are widened to take in the moved model and surface. If they kept
        // their old size, a moved object could be skipped or taken because of a box that does not
        // cover it, and its own bounds would not be what is tested.
        m_world.tree[0].mins[0] = -80.0f;
        m_world.tree[0].maxs[1] = 61.0f;
        m_world.tree[2].maxs[1] = 61.0f;
        m_world.cells[0].mins[0] = -80.0f;
        rg.lodParms.valid = true;
    }
    void TearDown() override
    {
        rg.lodParms.valid = false;
        DynamicSpotShadowTest::TearDown();
    }
    // The sort works on what the static-model stage already holds, so it has to follow the call
    // that fills it.
    void AddAll()
    {
        R_AddDynamicSpotShadowBsp(&m_light, 1);
        R_AddDynamicSpotShadowStaticModels(0, &m_light, 1);
        R_SortDynamicSpotShadowStaticModels(&m_light, 1);
    }
};

TEST_F(DynamicSpotShadowWorld, TheConeTakesTheCastingSurfacesAndStaticModelsInsideIt)
{
    AddAll();
    EXPECT_EQ(StageIndices(BSP_STAGE), (std::vector<uint32_t>{0, 1, 2, 4}))
        << "the non-casting and the off-axis surfaces stay out";
    for (int i = 0; i < Count(BSP_STAGE); ++i) {
        for (uint32_t n : RunCounts(Surf(BSP_STAGE, i)))
            EXPECT_EQ(n, 1u) << "each surface is its own run";
        EXPECT_EQ(DrawSurf_Get(Surf(BSP_STAGE, i), DRAWSURF_MATERIAL_SORTED_INDEX), 6u) << "the world key";
    }
    EXPECT_EQ(StageIndices(SMODEL_STAGE), (std::vector<uint32_t>{0, 3}))
        << "the non-casting model and the one behind the light stay out";
    // Tile 0's stages, which fill if the tile's offset is lost.
    EXPECT_EQ(Count(DRAW_SURF_SPOTSHADOW_BSP), 0) << "the other tiles get nothing";
    EXPECT_EQ(Count(DRAW_SURF_SPOTSHADOW_SMODEL), 0);
    EXPECT_EQ(Count(ENT_STAGE), 0);

    // The casts-shadow filters read the world's bytes and refuse what the world does not hold.
    EXPECT_TRUE(R_SurfaceCastsShadow(0));
    EXPECT_FALSE(R_SurfaceCastsShadow(3));
    // The world has six surfaces and four models, so surface 6 here and model 4 below are the
    // first indices past the end.
    EXPECT_FALSE(R_SurfaceCastsShadow(6));
    EXPECT_FALSE(R_SurfaceCastsShadow(-1));
    EXPECT_TRUE(R_StaticModelCastsShadow(0));
    EXPECT_FALSE(R_StaticModelCastsShadow(1));
    EXPECT_FALSE(R_StaticModelCastsShadow(4));
}

// Each casting model is a run of its own; a vertex-lit model casts while vertex-lit models are not
// drawn, and a shadow-only material casts without the gobo setting.
TEST_F(DynamicSpotShadowWorld, EveryCastingModelIsItsOwnRunWhateverTheCameraDraws)
{
    // Model 3 is one of the two that cast, so losing it would show. The shadow-only bit below is
    // on the material that all four models share.
    m_world.smodelDrawInsts[3].flags |= STATIC_MODEL_FLAG_VERTEX_LIT;
    m_material.material.info.gameFlags |= 0x01; // shadow only
    Dvar_SetBoolFromSource(r_drawSModelsLV, false, DVAR_SOURCE_INTERNAL);
    Dvar_SetBoolFromSource(r_drawModelsGobo, false, DVAR_SOURCE_INTERNAL);
    AddAll();
    // Settings outlive the test, so both go back to their defaults once the stages are filled.
    Dvar_Reset(r_drawSModelsLV, DVAR_SOURCE_INTERNAL);
    Dvar_Reset(r_drawModelsGobo, DVAR_SOURCE_INTERNAL);
    m_material.material.info.gameFlags &= ~0x01u;
    EXPECT_EQ(StageIndices(SMODEL_STAGE), (std::vector<uint32_t>{0, 3}));
    for (int i = 0; i < Count(SMODEL_STAGE); ++i) {
        for (uint32_t n : RunCounts(Surf(SMODEL_STAGE, i)))
            EXPECT_EQ(n, 1u);
    }
}

TEST_F(DynamicSpotShadowWorld, NoDynamicSpotShadowOrCastingTurnedOffAddsNothing)
{
    GfxBackEndData *data = frontEndDataOut;
    enum Change { OMNI, NO_DYNAMIC_LIGHT, NO_TILE, SPOT_SHADOWS_OFF, SMODEL_SHADOWS_OFF };
    const struct {
        Change change;
        const char *what;
        bool bsp;
        bool smodels;
    } cases[] = {
        {OMNI, "an omni light", false, false},
        {NO_DYNAMIC_LIGHT, "no dynamic spot-shadow light", false, false},
        {NO_TILE, "a light without a tile", false, false},
        {SPOT_SHADOWS_OFF, "spot light shadows off", false, false},
        {SMODEL_SHADOWS_OFF, "static-model spot shadows off", true, false},
    };
    // The light passed to the calls and the frame's copy are saved separately, because the omni
    // case changes the first and the case without a tile the second.
    const GfxLight light = m_light;
    const GfxLight shadowable = data->shadowableLights[0];
    for (const auto &c : cases) {
        // Adding appends to a stage, so without this the entries of one case would be counted in
        // the next.
        R_InitSceneDrawSurfStages();
        switch (c.change) {
        case OMNI:
            m_light.type = GFX_LIGHT_TYPE_OMNI;
            break;
        case NO_DYNAMIC_LIGHT:
            data->spotShadowLightIndex = -1;
            break;
        case NO_TILE:
            data->shadowableLights[0].spotShadowIndex = -1;
            break;
        case SPOT_SHADOWS_OFF:
            Dvar_SetBool(r_spotLightShadows, false);
            break;
        case SMODEL_SHADOWS_OFF:
            // This setting covers static models alone: the world surfaces must still be cast,
            // which is why this is the one case that expects them.
            Dvar_SetBool(r_spotLightSModelShadows, false);
            break;
        }
        AddAll();
        EXPECT_EQ(Count(BSP_STAGE) > 0, c.bsp) << c.what;
        EXPECT_EQ(Count(SMODEL_STAGE) > 0, c.smodels) << c.what;
        // Everything a case can change is put back whichever one ran, so each starts from a light
        // that casts.
        m_light = light;
        data->spotShadowLightIndex = 0;
        data->shadowableLights[0] = shadowable;
        Dvar_SetBool(r_spotLightShadows, true);
        Dvar_SetBool(r_spotLightSModelShadows, true);
    }
}

// A scene model marked for the tile and one that is not; a scene brush in the cone and one beyond
// its side, both carrying the spot-shadow caster byte.
class DynamicSpotShadowEntities : public DynamicSpotShadowTest {
protected:
    EmitTestMaterial m_lit{6, 0, 0x40, 8};
    EmitTestWorld m_world;
    MaterialTechniqueSet m_techniques{};
    XModel m_model{};
    XSurface m_surf{};
    Material *m_materials[1] = {&m_lit.material};
    GfxSurface m_surfaces[2]{};
    GfxBrushModel m_bmodels[2]{};

    void SetUp() override
    {
        DynamicSpotShadowTest::SetUp();
        m_lit.Register();
        m_lit.material.techniqueSet = &m_techniques;
        // The slot is filled so that the material has a shadow-map technique. The address is that
        // of the set itself, so nothing run by these tests may read it as a technique.
        m_techniques.techniques[TECHNIQUE_BUILD_SHADOWMAP] = reinterpret_cast<MaterialTechnique *>(&m_techniques);
        m_world.Build(0, &m_lit.material);
        R_ResetSceneSurfs();
        R_SetMaxSceneSurfsSize(SCENE_SURFS_CAPACITY);
        m_model.name = "caster_model";
        m_model.numsurfs = 1;
        m_model.surfs = &m_surf;
        m_model.surfMaterials = m_materials;
        m_model.numLods = 1;
        m_model.lodInfo[0].numsurfs = 1;
        for (uint32_t i = 0; i < 2; ++i) {
            GfxSceneModel &model = scene.sceneModel[i];
            model = GfxSceneModel{};
            model.model = &m_model;
            model.entnum = static_cast<uint16_t>(gfxCfg.entnumNone);
            model.radius = 8.0f;
            model.scale = 1.0f;
            model.placement.quat[3] = 1.0f;
            int start = 0;
            uint8_t *at = R_ReserveSceneSurfs(64, &start);
            // A fatal failure in SetUp makes the test framework skip the test body, so the test
            // never runs on half-built scene objects.
            ASSERT_NE(at, nullptr);
            // Cleared first, so that the fields after the leading word are zero and not left over
            // from an earlier use of the buffer.
            std::memset(at, 0, 64);
            const int32_t rigid = -17;
            std::memcpy(at, &rigid, 4);
            // The start of the reservation is divided by 4 because the draw info counts in 4-byte
            // words; a brush's visState below does the same.
            model.info = R_MakeDrawInfo(DRAW_INFO_STATE_DONE, 0, start / 4);
            // The two models are set up alike except for this mark, so the mark alone decides
            // which one casts.
            scene.sceneModelVisData[3 + TILE][i] = i == 0 ? 1 : 0;
        }
        scene.sceneModelCount = 2;
        m_surfaces[0].material = m_surfaces[1].material = &m_lit.material;
        for (uint32_t i = 0; i < 2; ++i) {
            GfxBrushModel &bmodel = m_bmodels[i];
            bmodel.surfaceCount = 2;
            GfxBrushModelWritable *bounds = R_BrushModelWritable(&bmodel);
            // Brush 0 spans y from 0 to 4, across the light's axis at 0.5. Brush 1 spans 80 to 84,
            // farther out than the cone reaches.
            const float y = i == 0 ? 0.0f : 80.0f;
            const float mins[3] = {0.0f, y, 0.0f};
            const float maxs[3] = {4.0f, y + 4.0f, 4.0f};
            std::memcpy(bounds->mins, mins, sizeof(mins));
            std::memcpy(bounds->maxs, maxs, sizeof(maxs));
            GfxSceneBrush &brush = scene.sceneBrush[i];
            brush = GfxSceneBrush{};
            brush.bmodel = &bmodel;
            brush.entnum = static_cast<uint16_t>(10 + i);
            int start = 0;
            uint8_t *at = R_ReserveSceneSurfs(24, &start);
            ASSERT_NE(at, nullptr);
            for (int s = 0; s < 2; ++s) {
                // One record for each surface: three pointers with the surface in the middle. The
                // 12 bytes are right only where a pointer takes 4 bytes.
                const void *ref[3] = {nullptr, &m_surfaces[s], nullptr};
                std::memcpy(at + 12 * s, ref, 12);
            }
            brush.visState = static_cast<uint16_t>(start / 4);
            // Both brushes get the same value, so unlike the models they are told apart by their
            // bounds.
            scene.sceneBrushVisData[SCENE_VIEW_CAMERA][i] = 1 | 4;
        }
        scene.sceneBrushCount = 2;
    }
    void TearDown() override
    {
        scene.sceneModelCount = 0;
        scene.sceneBrushCount = 0;
        // The scene is shared by the whole process, so marks left here would make objects of later
        // tests cast.
        for (uint32_t i = 0; i < 2; ++i) {
            scene.sceneModelVisData[3 + TILE][i] = 0;
            scene.sceneBrushVisData[SCENE_VIEW_CAMERA][i] = 0;
        }
        R_SetMaxSceneSurfsSize(MAX_SCENE_SURFS_SIZE);
        R_ResetSceneSurfs();
        DynamicSpotShadowTest::TearDown();
    }
};

TEST_F(DynamicSpotShadowEntities, TheMarkedModelAndTheBrushInTheConeCastIntoTheTilesEntityStage)
{
    R_AddDynamicSpotShadowEntities(&m_light, 1);
    R_SortDynamicSpotShadowEntities(&m_light, 1);
    ASSERT_EQ(Count(ENT_STAGE), 3) << "the model's surface and the near brush's two";
    // The object id leads from a draw surface back to its scene object; for a model it is the
    // surface id held in its draw info.
    std::vector<uint32_t> objects;
    for (int i = 0; i < Count(ENT_STAGE); ++i)
        objects.push_back(DrawSurf_Get(Surf(ENT_STAGE, i), DRAWSURF_OBJECT_ID));
    const uint32_t model = uint32_t(R_DrawInfoSurfId(scene.sceneModel[0].info));
    EXPECT_EQ(std::count(objects.begin(), objects.end(), model), 1);
    EXPECT_EQ(std::count(objects.begin(), objects.end(), uint32_t(R_DrawInfoSurfId(scene.sceneModel[1].info))), 0)
        << "the model not marked for the tile";
    EXPECT_EQ(std::count(objects.begin(), objects.end(), uint32_t(scene.sceneBrush[1].visState)), 0)
        << "the brush beyond the cone's side";
    for (int i = 1; i < Count(ENT_STAGE); ++i)
        EXPECT_LE(Surf(ENT_STAGE, i - 1), Surf(ENT_STAGE, i)) << "sorted";

    // Appending: a second pass adds after what the stage holds; with entity shadows off nothing.
    R_AddDynamicSpotShadowEntities(&m_light, 1);
    // The stage was not emptied in between, so the count is 3 + 3. With entity shadows off the
    // third pass must leave it at 6 and not bring it to 9.
    EXPECT_EQ(Count(ENT_STAGE), 6);
    Dvar_SetBool(r_spotLightEntityShadows, false);
    R_AddDynamicSpotShadowEntities(&m_light, 1);
    EXPECT_EQ(Count(ENT_STAGE), 6);
    Dvar_SetBool(r_spotLightEntityShadows, true);
}

} // namespace
