// World surfaces read from a BSP of each supported version: conversion of the disk records,
// material names, index grouping, bounds, texture-coordinate recentring, material memory, and
// the refusal of every out-of-range count, index and offset.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "client/cl_scrn.h"
#include "gfx_d3d/r_bsp_load_obj.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_material_load_obj.h"
#include "gfx_d3d/r_material_files_support.h"
#include "gfx_d3d/r_world_test_support.h"
#include "gfx_d3d/r_world.h"
#include "qcommon/cm_local.h"
#include "support/engine_env.h"
#include "support/gfx_world_writer.h"

namespace {

// Loads worlds built in memory and keeps copies of the results. The map and world builders
// describe the BSP, GfxWorldImage turns them into the bytes of one version, and Load hands these
// to the loader under a BspLoadScope. The loader works on the globals s_world, rgl and rgp, so
// SetUp and TearDown frame each test with a known state. Tests that need the live globals open a
// scope themselves instead of calling Load.
class WorldSurfacesTest : public MaterialFilesTest {
protected:
    void SetUp() override
    {
        MaterialFilesTest::SetUp();
        RendererTest_SetLoadForRenderer(true);
        m_default.Reset();
        // Materials that have no file, such as "floor", become copies of this one, so changes to
        // m_default show up in them.
        rgp.defaultMaterial = &m_default.material;
        // The result is the index that quads use to name the material. The content bits 0x2001
        // make it count as outdoor in the bounds test.
        floor = map.AddMaterial("floor", 0, 0x2001);
    }
    void TearDown() override
    {
        // The buffers are released through s_world, so this has to come before s_world is emptied.
        R_FreeWorldVertexBuffers();
        R_ClearLoadGlobals();
        s_world = GfxWorld{};
        MaterialFilesTest::TearDown();
        // Points into this fixture and would dangle once the test object is destroyed.
        rgp.defaultMaterial = nullptr;
    }
    // Loads the map and the world (with sorted surfaces, or only as read); false with the error
    // text in com_errorMessage on a drop.
    bool Load(uint32_t version = BSP_VERSION, bool sorted = true)
    {
        rgp.defaultMaterial = &m_default.material; // the registry's reset forgets it
        BspLoadScope scope;
        scope.LoadImage(GfxWorldImage(map, world, version));
        // A drop by the loader comes back as true here instead of ending the test program.
        const bool raised = EngineEnv_Raises([sorted] {
            if (sorted) {
                R_LoadWorldInternal(BspLoadScope::kName);
                return;
            }
            LoadUnsorted();
        });
        loaded = !raised;
        // The world's arrays live on the scope's hunk: copy what the checks read.
        if (loaded) {
            // Surfaces and memory are appended to, not replaced. A test that loads again must
            // clear surfaces first, or the names loop below would follow material pointers into
            // the hunk of an earlier scope.
            for (int i = 0; i < s_world.surfaceCount; ++i)
                surfaces.push_back(s_world.dpvs.surfaces[i]);
            names.clear();
            for (const GfxSurface &s : surfaces)
                names.push_back(s.material && s.material->info.name ? s.material->info.name : "");
            // Replaced on each successful load; after a drop the copies still hold what the load
            // before left in them.
            indices.assign(s_world.draw.indices, s_world.draw.indices + s_world.draw.indexCount);
            for (int i = 0; i < s_world.materialMemoryCount; ++i)
                memory.push_back(s_world.materialMemory[i].memory);
            if (s_world.baseName)
                baseName = s_world.baseName;
            // Null after an unsorted load. The length is the surface count of model 0, the world
            // itself, and not that of all the submodels.
            if (s_world.dpvs.sortedSurfIndex)
                sortedSurfIndex.assign(s_world.dpvs.sortedSurfIndex,
                                       s_world.dpvs.sortedSurfIndex + s_world.models[0].surfaceCount);
            const GfxWorldDpvs &dpvs = s_world.dpvs;
            // Four begin and end pairs, each end exclusive: lit, lit decal, unlit, unlit decal.
            marks = {dpvs.litSurfsBegin,   dpvs.litSurfsEnd,   dpvs.litDecalSurfsBegin,   dpvs.litDecalSurfsEnd,
                     dpvs.unlitSurfsBegin, dpvs.unlitSurfsEnd, dpvs.unlitDecalSurfsBegin, dpvs.unlitDecalSurfsEnd};
            if (s_world.draw.vertexData0) {
                vertexData0.assign(s_world.draw.vertexData0, s_world.draw.vertexData0 + s_world.draw.vertexDataSize0);
                vertexDataSize1 = s_world.draw.vertexDataSize1;
            }
        }
        // The materials were made on the scope's hunk.
        WorldTest_Release();
        return loaded;
    }

    // The world load's steps up to the surfaces as read, before sorting.
    static void LoadUnsorted()
    {
        // The order matters: the version decides how the disk records are laid out, and the
        // surfaces refer to materials, so both must be known before R_LoadSurfaces runs.
        s_world.name = BspLoadScope::kName;
        rgl.load.bspVersion = Com_GetBspVersion();
        R_LoadWorldMaterials(&rgl.load);
        R_InitLmapMergeIdentity(&rgl.load);
        R_LoadSubmodels();
        R_LoadSurfaces(&rgl.load);
    }

    WorldDefaultMaterial m_default;
    BspMapBuilder map = BspMapBuilder::Room();
    GfxWorldWriter world;
    int floor = 0;
    bool loaded = false;
    // Filled by Load. The material pointers inside are not to be followed after Load returns, as
    // their hunk is gone; use names instead.
    std::vector<GfxSurface> surfaces;
    std::vector<std::string> names;
    std::vector<uint16_t> indices;
    std::vector<int> memory;
    std::string baseName;
    std::vector<uint16_t> sortedSurfIndex;
    std::vector<uint32_t> marks; // the eight range marks
    std::vector<uint8_t> vertexData0;
    uint32_t vertexDataSize1 = 0;
};

TEST_F(WorldSurfacesTest, DiskSurfacesOfEveryVersionConvert)
{
    struct Case {
        uint32_t version;
        uint8_t diskPrimaryLight;
        uint8_t primaryLight;
        int32_t layerOffset;
        uint8_t flags; // flagA and flagB set on disk where the layout has them
    };
    // Versions 15 and up keep the disk light. Version 14 turns 3 into 4 and 13 turns 255 into 0,
    // which fits adding one in a byte, where 255 + 1 wraps. Versions 12 and 8 give 1 for 5. Both
    // flag bits arrive from version 13 on, the older two give just the first, and version 8 has no
    // layer offset.
    const Case cases[] = {
        {BSP_VERSION, 3, 3, 8, 0x03}, {15, 7, 7, 8, 0x03}, {14, 3, 4, 8, 0x03}, {13, 255, 0, 8, 0x03},
        {12, 5, 1, 8, 0x01},          {8, 5, 1, 0, 0x01},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        world = GfxWorldWriter{};
        surfaces.clear();
        world.AddQuad(floor, 0, 0, 64, 64);
        world.surfaces[0].primaryLightIndex = c.diskPrimaryLight;
        world.surfaces[0].vertexLayerOffset = 8;
        world.surfaces[0].flagA = 1;
        world.surfaces[0].flagB = 1;
        // The surfaces' layer offset of 8 must lie within the layer data, or the load would refuse
        // it.
        world.layers.assign(64, 0);
        ASSERT_TRUE(Load(c.version, false)) << com_errorMessage;
        ASSERT_EQ(surfaces.size(), 1u);
        EXPECT_EQ(surfaces[0].primaryLightIndex, c.primaryLight);
        EXPECT_EQ(surfaces[0].vertexDataOffset1, c.layerOffset);
        EXPECT_EQ(surfaces[0].flags, c.flags);
        EXPECT_EQ(surfaces[0].triCount, 2);
        EXPECT_EQ(surfaces[0].vertexCount, 4);
        EXPECT_EQ(surfaces[0].lightmapIndex, GFX_LIGHTMAP_NONE);
    }
}

TEST_F(WorldSurfacesTest, NamesGroupingBoundsAndMemory)
{
    const int sky = map.AddMaterial("*sky", 0, 0);
    const int fallback = map.AddMaterial("$default", 0, 0);
    // The arguments are the two corners in x and y, then the height, then the texture coordinates
    // of the first corner.
    const int a = world.AddQuad(floor, -64, -32, 0, 0, 8);
    world.AddQuad(sky, 0, 0, 16, 16, 100);
    world.AddSharedQuad(floor, a);   // same material and first vertex as the first
    world.AddQuad(fallback, 200, 0, 201, 1, -5, 5.25f, -3.5f);
    ASSERT_TRUE(Load(BSP_VERSION, false)) << com_errorMessage;

    // World materials gain the "wpc/" prefix, a name starting with an asterisk stays as it is, and
    // "$default" becomes the 3D default.
    EXPECT_EQ(names, (std::vector<std::string>{"wpc/floor", "*sky", "wpc/floor", "wpc/$default3d"}));
    // The floor's two surfaces take the first twelve indices, then the sky, then the default.
    EXPECT_EQ(surfaces[0].baseIndex, 0);
    EXPECT_EQ(surfaces[2].baseIndex, 6);
    EXPECT_EQ(surfaces[1].baseIndex, 12);
    EXPECT_EQ(surfaces[3].baseIndex, 18);
    EXPECT_EQ(indices.size(), 24u);
    // Indices count from the surface's own first vertex, so the shared quad has the same values as
    // a quad with its own vertices.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin() + 6, indices.begin() + 12),
              (std::vector<uint16_t>{0, 2, 1, 0, 3, 2}));
    EXPECT_EQ(surfaces[0].mins[0], -64.0f);
    EXPECT_EQ(surfaces[0].maxs[1], 0.0f);
    EXPECT_EQ(surfaces[1].mins[2], 100.0f);
    EXPECT_EQ(surfaces[3].firstVertex, 8) << "the shared quad adds no vertices";
    // Materials in the order of their registry slots, each counted once per vertex range.
    ASSERT_EQ(memory.size(), 3u);
    // The list follows registry slots, so the floor is found by size: its 456 bytes beat the 316
    // of a material with a single quad.
    int floorMemory = 0;
    for (int m : memory)
        floorMemory = std::max(floorMemory, m);
    // Two surfaces of 6 two-byte indices plus 128 bytes each make 280; the 4 shared vertices of 44
    // bytes add 176 once, for 456 in all.
    EXPECT_EQ(floorMemory, 2 * (2 * 6 + 128) + 4 * 44);
}

TEST_F(WorldSurfacesTest, WorldAndOutdoorBoundsAndTexCoordsRecentre)
{
    const int indoor = map.AddMaterial("indoor", 0, 0);
    world.AddQuad(floor, -10, -20, 10, 20, 0, 7.25f, -2.5f);
    world.AddQuad(indoor, 100, 100, 110, 110, 50);
    // The scope is opened here and not through Load because the checks read rgl and s_world
    // directly, while the hunk still exists.
    BspLoadScope scope;
    scope.LoadImage(GfxWorldImage(map, world));
    ASSERT_FALSE(EngineEnv_Raises([] { LoadUnsorted(); })) << com_errorMessage;
    // Only the floor's material is outdoor (content bits 0x2001).
    EXPECT_EQ(rgl.load.outdoorMins[0], -10.0f);
    EXPECT_EQ(rgl.load.outdoorMaxs[1], 20.0f);
    // 7.25..8.25 and -2.5..-1.5 move by the integer part of their centres, 7 and -2.
    EXPECT_EQ(rgl.vertices[0].texCoord[0], 0.25f);
    EXPECT_EQ(rgl.vertices[2].texCoord[0], 1.25f);
    EXPECT_EQ(rgl.vertices[0].texCoord[1], -0.5f);
    EXPECT_EQ(rgl.vertices[2].texCoord[1], 0.5f);
    EXPECT_EQ(rgl.vertices[4].texCoord[0], 0.0f) << "already near zero";
    // The world's bounds take in both quads, while the outdoor bounds above stop at the floor.
    EXPECT_EQ(s_world.mins[0], -10.0f);
    EXPECT_EQ(s_world.mins[1], -20.0f);
    EXPECT_EQ(s_world.maxs[0], 110.0f);
    EXPECT_EQ(s_world.maxs[2], 50.0f);
    EXPECT_EQ(s_world.draw.vertexCount, 8u);
    EXPECT_EQ(s_world.modelCount, int(map.models.size()));
    EXPECT_EQ(s_world.models[0].surfaceCount, 2u);
    EXPECT_EQ(s_world.models[0].startSurfIndex, 0);
    EXPECT_EQ(s_world.models[1].startSurfIndex, -1) << "the crate has no surfaces";
    // Emptied while the scope still stands, since its arrays live on the scope's hunk.
    s_world = GfxWorld{};
}

TEST_F(WorldSurfacesTest, MapStartThenWorldLoadSharesTheClipMapPlanes)
{
    world.AddQuad(floor, 0, 0, 10, 10);
    world.AddQuad(floor, 20, 0, 30, 10);
    BspLoadScope scope;
    // LoadMap also builds the clip map, which LoadImage does not provide; the world then points at
    // the same plane array, so the check compares addresses.
    scope.LoadMap(GfxWorldImage(map, world));
    ASSERT_FALSE(EngineEnv_Raises([] { R_LoadWorldInternal(BspLoadScope::kName); })) << com_errorMessage;
    EXPECT_EQ(s_world.dpvsPlanes.planes, cm.info.planes);
    EXPECT_EQ(s_world.planeCount, int(map.planes.size()));
    EXPECT_EQ(s_world.surfaceCount, 2);
    ASSERT_NE(s_world.dpvs.sortedSurfIndex, nullptr);
    // A quad has 4 converted vertices of 36 bytes, 144 in all.
    EXPECT_EQ(s_world.draw.vertexDataSize0, 2u * 144);
    EXPECT_NE(s_world.draw.vertexBuffer0, nullptr) << "loading for the renderer is on";
    // Has to precede the reset below, which would lose the only handles to the buffers.
    R_FreeWorldVertexBuffers();
    s_world = GfxWorld{};
}

// Every loading step's line is followed by a screen refresh, which here only passes its throttle.
TEST_F(WorldSurfacesTest, LoadingStepsRefreshTheScreen)
{
    world.AddQuad(floor, 0, 0, 10, 10);
    // The refresh state is global, so it is put back at the end.
    const ClientScreenRefresh saved = cl_screenRefresh;
    cl_screenRefresh = ClientScreenRefresh{};
    // Far enough in the past that the throttle lets a refresh through at the test clock's 50000.
    cl_screenRefresh.lastThrottleTime = -100000;
    {
        EngineTestClock clock(50000);
        ASSERT_TRUE(Load()) << com_errorMessage;
        // The throttle records the time at which it let a refresh pass, so finding the clock's
        // value proves that one was requested.
        EXPECT_EQ(cl_screenRefresh.lastThrottleTime, 50000);
    }
    cl_screenRefresh = saved;
}

TEST_F(WorldSurfacesTest, ServerConfigurationStopsAfterTheNames)
{
    // SetUp turns this on again for the next test, so nothing is restored here.
    RendererTest_SetLoadForRenderer(false);
    world.AddQuad(floor, 0, 0, 1, 1);
    BspLoadScope scope;
    scope.LoadImage(GfxWorldImage(map, world));
    GfxWorld *loadedWorld = R_LoadWorldInternal("maps\\mp/some.map.d3dbsp");
    EXPECT_EQ(loadedWorld, &s_world);
    EXPECT_STREQ(s_world.name, "maps\\mp/some.map.d3dbsp");
    // The base name drops the directories, whichever slash ends them, and only the last extension,
    // so the dot in "some.map" survives.
    EXPECT_STREQ(s_world.baseName, "some.map");
    // The image does hold one quad; a zero count shows that the load returned before reading
    // surfaces.
    EXPECT_EQ(s_world.surfaceCount, 0);
    EXPECT_EQ(s_world.dpvs.surfaces, nullptr);
    EXPECT_EQ(s_world.models, nullptr);
    s_world = GfxWorld{};
}

TEST_F(WorldSurfacesTest, MaterialGameFlagsSetSurfaceFlags)
{
    const int sunlitIndex = map.AddMaterial("sunlit", 0, 0);
    // Registered before the load, which then finds this same material by its "wpc/" name together
    // with the flags set below.
    Material *sunlit = Material_Register("wpc/sunlit", 9, true, -1);
    ASSERT_NE(sunlit, nullptr);
    sunlit->info.gameFlags = 0x08 | 0x40 | 0x01;
    world.AddQuad(sunlitIndex, 0, 0, 1, 1);
    world.surfaces[0].primaryLightIndex = 0;
    ASSERT_TRUE(Load(BSP_VERSION, false)) << com_errorMessage;
    // The material's flags land on surface bits of their own, apart from 0x01 and 0x02, which come
    // from the disk record.
    EXPECT_EQ(surfaces[0].flags, 0x04 | 0x10 | 0x08);
    EXPECT_EQ(surfaces[0].primaryLightIndex, 0);

    // A sun-only surface naming another light is refused.
    rgp.defaultMaterial = &m_default.material;
    // Load released the materials, so the earlier pointer is stale and the material is registered
    // afresh. Flag 0x08 alone makes it sun-only, which demands light 0.
    Material_Register("wpc/sunlit", 9, true, -1)->info.gameFlags = 0x08;
    world.surfaces[0].primaryLightIndex = 2;
    surfaces.clear();
    EXPECT_FALSE(Load(BSP_VERSION, false));
    EXPECT_NE(std::string(com_errorMessage).find("sun-lit surface 0 has primary light 2"), std::string::npos);
}

TEST_F(WorldSurfacesTest, ASurfaceWithoutALightmapIsRefusedWhenItsMaterialReadsOne)
{
    // The missing "floor" material is a copy of the default, whose lit technique reads a sampler.
    MtlShaderArg arg{};
    arg.type = MTL_ARG_CODE_PIXEL_SAMPLER;
    MaterialTechnique technique{};
    technique.name = "lit";
    technique.passCount = 1;
    technique.passArray[0].argCountRarely = 1;
    technique.passArray[0].args = &arg;
    struct Case {
        uint32_t sampler;
        uint8_t lightmapIndex;
        // Samplers 4 and 5 read a lightmap, so a surface without one is refused; with lightmap 0,
        // or with sampler 1, it loads.
        bool refused;
    } const cases[] = {
        {4, GFX_LIGHTMAP_NONE, true}, {5, GFX_LIGHTMAP_NONE, true}, {4, 0, false}, {1, GFX_LIGHTMAP_NONE, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "sampler " << c.sampler << " lightmap " << int(c.lightmapIndex));
        m_default.Reset();
        // Reset clears the technique set, so the technique is attached again for each case.
        m_default.techSet.techniques[TECHNIQUE_LIT] = &technique;
        // The technique's pass points at arg, so this one write changes which sampler the lit
        // technique reads.
        arg.u.codeSampler = c.sampler;
        world = GfxWorldWriter{};
        world.AddQuad(floor, 0, 0, 1, 1);
        world.layers.assign(4, 0);
        world.surfaces[0].lightmapIndex = c.lightmapIndex;
        surfaces.clear();
        EXPECT_EQ(Load(BSP_VERSION, false), !c.refused) << com_errorMessage;
        if (c.refused) {
            EXPECT_NE(std::string(com_errorMessage).find("World surface using material 'wpc/floor' doesn't have a "
                                                         "lightmap."),
                      std::string::npos)
                << com_errorMessage;
        }
    }
}

TEST_F(WorldSurfacesTest, TwoEqualSurfacesKeepTheirOrderThreeAreOrderedInSpace)
{
    world.AddQuad(floor, 0, 0, 10, 10);
    world.AddQuad(floor, 100, 0, 110, 10);
    ASSERT_TRUE(Load()) << com_errorMessage;
    EXPECT_EQ(sortedSurfIndex, (std::vector<uint16_t>{0, 1}));

    // Along x (the longer side), largest centre first.
    world.AddQuad(floor, 200, 0, 210, 10);
    surfaces.clear();
    ASSERT_TRUE(Load()) << com_errorMessage;
    // Each entry is the surface's place in the file; dpvs.surfaces is itself rearranged to match,
    // as the bounds below show.
    EXPECT_EQ(sortedSurfIndex, (std::vector<uint16_t>{2, 1, 0}));
    ASSERT_EQ(surfaces.size(), 3u);
    EXPECT_EQ(surfaces[0].mins[0], 200.0f);
    EXPECT_EQ(surfaces[2].mins[0], 0.0f);
    // Indices follow the new order; each surface's vertices are a 16-byte aligned range.
    EXPECT_EQ(surfaces[0].baseIndex, 0);
    EXPECT_EQ(surfaces[1].baseIndex, 6);
    EXPECT_EQ(surfaces[2].baseIndex, 12);
    EXPECT_EQ(surfaces[0].vertexDataOffset0, 0);
    // The 144 bytes of a quad are already a multiple of 16, so no padding falls between the
    // ranges.
    EXPECT_EQ(surfaces[1].vertexDataOffset0, 144);
    EXPECT_EQ(vertexData0.size(), 3u * 144);
    EXPECT_EQ(vertexDataSize1, 4u) << "no layers: the least stream";
}

TEST_F(WorldSurfacesTest, SurfacesSharingVerticesShareOneConvertedRange)
{
    const int a = world.AddQuad(floor, 0, 0, 10, 20, 0, 0.0f, 0.0f);
    const int b = world.AddSharedQuad(floor, a);
    world.surfaces[b].vertexCount = 3;
    // The last six indices belong to the shared quad. Taking them modulo 3 turns 0 2 1 0 3 2 into
    // 0 2 1 0 0 2, which stays below its vertex count of 3.
    for (size_t i = world.indices.size() - 6; i < world.indices.size(); ++i)
        world.indices[i] = uint16_t(world.indices[i] % 3);
    world.AddQuad(floor, 50, 0, 51, 1);
    ASSERT_TRUE(Load()) << com_errorMessage;
    ASSERT_EQ(surfaces.size(), 3u);
    int shared = 0;
    // Sorting may put the pair before or after the third quad, so its surfaces are recognised by
    // their first vertex.
    for (const GfxSurface &s : surfaces)
        if (s.firstVertex == 0) {
            ++shared;
            // If the pair comes first its own offset is the reference; otherwise the other quad
            // fills the first 144 bytes and the pair starts there.
            EXPECT_EQ(s.vertexDataOffset0, surfaces[0].firstVertex == 0 ? surfaces[0].vertexDataOffset0 : 144);
            EXPECT_EQ(s.vertexCount, 4) << "the longer of the two";
        }
    EXPECT_EQ(shared, 2);
    EXPECT_EQ(vertexData0.size(), 2u * 144) << "one range for the two";

    // The converted vertex: position, packed normal (0, 0, 1), lightmap coordinate as a fraction.
    int at = -1;
    for (const GfxSurface &s : surfaces)
        if (s.firstVertex == 0)
            at = s.vertexDataOffset0;
    ASSERT_GE(at, 0);
    GfxWorldVertex v;
    // Vertex 2 is the corner opposite the first, at (10, 20). The bytes are copied because a byte
    // vector promises no alignment for the struct.
    std::memcpy(&v, vertexData0.data() + at + 2 * sizeof(GfxWorldVertex), sizeof(v));
    EXPECT_EQ(v.xyz[0], 10.0f);
    EXPECT_EQ(v.xyz[1], 20.0f);
    EXPECT_EQ(v.binormalSign, 1.0f);
    // Ten bits per axis: z = 1 becomes 0x1FF in bits 20 to 29, x and y are zero, and the mask
    // leaves out the top two bits.
    EXPECT_EQ(v.normal & 0x3FFFFFFFu, 0x1FFu << 20);
    // Two 16-bit fractions, both at their largest value, stand for the lightmap coordinate (1, 1).
    EXPECT_EQ(v.lmapCoord, 0xFFFFFFFFu);
}

// The world materials a test gives its own techniques and camera region before the load finds them.
struct WorldMaterialKind {
    const char *name;
    int technique;       // lit or emissive
    uint8_t cameraRegion;
    bool decal;
    uint32_t gameFlags;
    uint32_t surfaceTypeMask = 0;
};

TEST_F(WorldSurfacesTest, SortedSurfacesAreMarkedLitLitDecalUnlitAndUnlitDecal)
{
    MaterialTechnique technique{};
    technique.name = "t";
    MaterialTechniqueSet sets[2] = {};
    // One set has just a lit technique and the other just an emissive one, which is what separates
    // lit from unlit materials here.
    sets[0].techniques[TECHNIQUE_LIT] = &technique;
    sets[1].techniques[TECHNIQUE_EMISSIVE] = &technique;
    // Registers each kind's copy of the default, then adds one quad of it with lightmap 0.
    auto add = [&](const WorldMaterialKind &kind, float x, uint8_t lightmap = 0) {
        const int index = map.AddMaterial(kind.name, 0, 0);
        Material *material = Material_Register((std::string("wpc/") + kind.name).c_str(), 9, true, -1);
        // A failed assertion leaves this lambda only; the test itself goes on to its next
        // statement.
        ASSERT_NE(material, nullptr);
        material->techniqueSet = &sets[kind.technique == TECHNIQUE_LIT ? 0 : 1];
        material->cameraRegion = kind.cameraRegion;
        material->stateSummary = kind.decal ? 0x04 : 0;
        material->info.gameFlags = kind.gameFlags;
        material->info.surfaceTypeMask = kind.surfaceTypeMask;
        const int surface = world.AddQuad(index, x, 0, x + 1, 1);
        world.surfaces[surface].lightmapIndex = lightmap;
        // A surface may only name a lightmap that the world has, so naming index 0 needs a count
        // of one.
        if (lightmap != GFX_LIGHTMAP_NONE)
            world.lightmapCount = 1;
    };
    const WorldMaterialKind unlitDecal = {"unlitdecal", TECHNIQUE_EMISSIVE, 4, true, 0};
    const WorldMaterialKind litDecal = {"litdecal", TECHNIQUE_LIT, 1, true, 0x02};
    const WorldMaterialKind unlit = {"unlit", TECHNIQUE_EMISSIVE, 3, false, 0};
    const WorldMaterialKind lit = {"lit", TECHNIQUE_LIT, 0, false, 0x02};
    const WorldMaterialKind sunOnly = {"sunonly", TECHNIQUE_EMISSIVE, 3, false, 0x08};
    // Load sets this too, but add registers materials before Load runs.
    rgp.defaultMaterial = &m_default.material;
    // The kinds are added out of order, so the names checked below can only come from the sort.
    add(unlitDecal, 0);
    add(litDecal, 10);
    add(sunOnly, 20);
    add(unlit, 30);
    add(lit, 40);
    add(lit, 50);
    // Surface 2 is the sun-only one, and a sun-only material is refused with any light but 0.
    world.surfaces[2].primaryLightIndex = 0;
    ASSERT_TRUE(Load()) << com_errorMessage;
    EXPECT_EQ(names, (std::vector<std::string>{"wpc/lit", "wpc/lit", "wpc/litdecal", "wpc/unlit", "wpc/unlitdecal",
                                               "wpc/sunonly"}));
    // Surfaces 0 and 1 are lit, 2 is the lit decal, 3 unlit and 4 the unlit decal; index 5 lies
    // past the last end.
    EXPECT_EQ(marks, (std::vector<uint32_t>{0, 2, 2, 3, 3, 4, 4, 5})) << "the sun-only surface is in no range";

    // A material each range refuses, or a lit surface that reads no lightmap.
    struct Case {
        WorldMaterialKind kind;
        uint8_t lightmap;
        const char *message; // null: accepted
    };
    // "nomap" fails despite lightmap 0, since its game flags lack 0x02. Surface type 0x400000
    // excuses the plain lit "skytype" from needing a lightmap, but not the lit decal "decalnomap".
    // An unlit material without a camera region is accepted, while a lit one is not.
    const Case cases[] = {
        {{"shadowonly", TECHNIQUE_LIT, CAMERA_REGION_NONE, false, 0x02}, 0, "uses a lit material wpc/shadowonly with "
                                                                           "shadow-cast-only which is not supported"},
        {{"littrans", TECHNIQUE_LIT, 2, true, 0x02}, 0, "has an unsupported material wpc/littrans applied"},
        {{"unlitlit", TECHNIQUE_EMISSIVE, 0, false, 0}, 0, "has an unsupported material wpc/unlitlit applied"},
        {{"decalregion", TECHNIQUE_EMISSIVE, 3, true, 0}, 0, "has an unsupported material wpc/decalregion applied"},
        {{"nomap", TECHNIQUE_LIT, 0, false, 0}, 0, "Material wpc/nomap has no lightmap."},
        {{"nolmap", TECHNIQUE_LIT, 0, false, 0x02}, GFX_LIGHTMAP_NONE, "Material wpc/nolmap has no lightmap."},
        {{"decalnomap", TECHNIQUE_LIT, 1, true, 0x02, 0x400000}, GFX_LIGHTMAP_NONE, "wpc/decalnomap has no lightmap"},
        {{"skytype", TECHNIQUE_LIT, 0, false, 0, 0x400000}, GFX_LIGHTMAP_NONE, nullptr},
        {{"unlitshadow", TECHNIQUE_EMISSIVE, CAMERA_REGION_NONE, true, 0}, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.name);
        map = BspMapBuilder::Room();
        // The new map has no materials of the fixture's, so the floor is added again and its index
        // refreshed.
        floor = map.AddMaterial("floor", 0, 0);
        world = GfxWorldWriter{};
        surfaces.clear();
        // A refused load does not reach the code that rebuilds the names, so old ones would
        // remain.
        names.clear();
        rgp.defaultMaterial = &m_default.material;
        add(c.kind, 0, c.lightmap);
        EXPECT_EQ(Load(), !c.message) << com_errorMessage;
        if (c.message) {
            // The text starts with a control byte, so the readable part is searched for and not
            // compared whole.
            EXPECT_EQ(com_errorMessage[0], '\x15');
            EXPECT_NE(std::string(com_errorMessage).find(c.message), std::string::npos) << com_errorMessage;
        }
    }
}

TEST_F(WorldSurfacesTest, OutOfRangeMapDataIsRefused)
{
    struct Case {
        const char *what;
        std::function<void(GfxWorldWriter &, BspMapBuilder &)> spoil;
        const char *message;
    };
    // Each entry breaks one thing in a valid map of 2 surfaces, 8 vertices and 12 indices. Ranges
    // in the messages have an exclusive end: vertices 5..9 come from 5 + 4 and pass 8, indices
    // 7..13 from 7 + 6 and pass 12, submodel surfaces 1..3 from 1 + 2 and pass 2. Index 4 is one
    // too many for a quad, and 5 indices make no whole number of triangles.
    const Case cases[] = {
        {"material index", [](GfxWorldWriter &w, BspMapBuilder &m) { w.surfaces[1].materialIndex = uint16_t(m.materials.size()); },
         "surface 1 material"},
        {"vertex range", [](GfxWorldWriter &w, BspMapBuilder &) { w.surfaces[1].firstVertex = 5; }, "surface 1 vertices 5..9"},
        {"negative first vertex", [](GfxWorldWriter &w, BspMapBuilder &) { w.surfaces[0].firstVertex = -1; }, "surface 0 vertices"},
        {"index count", [](GfxWorldWriter &w, BspMapBuilder &) { w.surfaces[0].indexCount = 5; }, "surface 0 has 5 indices"},
        {"no indices", [](GfxWorldWriter &w, BspMapBuilder &) { w.surfaces[0].indexCount = 0; }, "surface 0 has 0 indices"},
        {"index range", [](GfxWorldWriter &w, BspMapBuilder &) { w.surfaces[1].firstIndex = 7; }, "surface 1 indices 7..13"},
        {"index beyond the surface", [](GfxWorldWriter &w, BspMapBuilder &) { w.indices[2] = 4; }, "surface 0 index 4"},
        {"lightmap", [](GfxWorldWriter &w, BspMapBuilder &) { w.surfaces[0].lightmapIndex = 30; }, "surface 0 lightmap 30"},
        {"probe", [](GfxWorldWriter &w, BspMapBuilder &) { w.surfaces[0].reflectionProbeIndex = 0xFF; }, "reflection probe 255"},
        {"vertex value", [](GfxWorldWriter &w, BspMapBuilder &) { w.vertices[3].normal[1] = NAN; }, "not a number"},
        {"layer offset", [](GfxWorldWriter &w, BspMapBuilder &) { w.surfaces[1].vertexLayerOffset = 5; }, "vertex layers at 5"},
        {"no surfaces", [](GfxWorldWriter &w, BspMapBuilder &) { w.surfaces.clear(); }, "ERROR: LoadMap: no surfaces in"},
        {"no vertices", [](GfxWorldWriter &w, BspMapBuilder &) { w.vertices.clear(); }, "ERROR: LoadMap: no vertices in"},
        {"submodel surfaces", [](GfxWorldWriter &, BspMapBuilder &m) { m.models[1].rendererData[0] = 1; m.models[1].rendererData[1] = 2; },
         "submodel 1 surfaces 1..3"},
        {"empty material name", [](GfxWorldWriter &, BspMapBuilder &m) { m.materials.back().material[0] = 0; },
         "without a material"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        map = BspMapBuilder::Room();
        floor = map.AddMaterial("floor", 0, 0);
        world = GfxWorldWriter{};
        world.AddQuad(floor, 0, 0, 1, 1);
        world.AddQuad(floor, 2, 2, 3, 3);
        // Four layer bytes, so the offset of 5 in the layer case lies outside them while the
        // default offset stays valid.
        world.layers.assign(4, 0);
        // Runs last, on a complete map, so the refusal can be put down to this one change.
        c.spoil(world, map);
        surfaces.clear();
        rgp.defaultMaterial = &m_default.material;
        BspLoadScope scope;
        scope.LoadImage(GfxWorldImage(map, world));
        // The whole load is run, not just LoadUnsorted, and nothing is copied because every case
        // must drop.
        EXPECT_TRUE(EngineEnv_Raises([] { R_LoadWorldInternal(BspLoadScope::kName); }));
        EXPECT_EQ(com_errorMessage[0], '\x15');
        EXPECT_NE(std::string(com_errorMessage).find(c.message), std::string::npos) << com_errorMessage;
        // Called while the scope is alive, because the materials lie on its hunk.
        WorldTest_Release();
    }
}

} // namespace

TEST_F(WorldSurfacesTest, LightmapCoordinatesOutsideTheUnitSquareArePackedAtItsEdges)
{
    world.AddQuad(floor, 0, 0, 10, 10);
    // One coordinate pair per vertex, mixing values below 0, above 1, exactly 1 and negative zero.
    const float coords[4][2] = {{2.5f, -1.0f}, {-3.0f, 0.5f}, {1.0f, 7.0f}, {-0.0f, 0.25f}};
    for (int i = 0; i < 4; ++i)
        std::memcpy(world.vertices[i].lmapCoord, coords[i], sizeof(coords[i]));
    ASSERT_TRUE(Load()) << com_errorMessage;
    // With a single quad the stream is just its four vertices in file order, so vertex i can be
    // read at i times the vertex size.
    ASSERT_EQ(vertexData0.size(), 4u * sizeof(GfxWorldVertex));
    // The first coordinate is in the low half and the second in the high half, each limited to
    // 0..1, scaled by 65535 and cut to an integer. So (2.5, -1) gives FFFF and 0; 0.5 gives
    // 32767.5, stored as 7FFF; and 0.25 gives 16383.75, stored as 3FFF where rounding would give
    // 4000.
    const uint32_t expected[4] = {0x0000FFFFu, 0x7FFF0000u, 0xFFFFFFFFu, 0x3FFF0000u};
    for (int i = 0; i < 4; ++i) {
        GfxWorldVertex v;
        std::memcpy(&v, vertexData0.data() + i * sizeof(GfxWorldVertex), sizeof(v));
        EXPECT_EQ(v.lmapCoord, expected[i]) << i;
    }
}
