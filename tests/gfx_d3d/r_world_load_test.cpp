// The render world's load sequence past the surfaces: lightmaps, light grid, reflection probes,
// the copied volumes and records, the outdoor image, the per-world arrays, and R_LoadWorld on
// both its roads (BSP and fast file).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_bsp_load_obj.h"
#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_cells.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_light_grid.h"
#include "gfx_d3d/r_lightmap.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_material_files_support.h"
#include "gfx_d3d/r_model_lighting.h"
#include "gfx_d3d/r_world_test_support.h"
#include "gfx_d3d/r_outdoor.h"
#include "gfx_d3d/r_primary_lights.h"
#include "gfx_d3d/r_reflection_probe.h"
#include "gfx_d3d/r_shadow_geom.h"
#include "gfx_d3d/r_staticmodel.h"
#include "gfx_d3d/r_sun.h"
#include "gfx_d3d/r_world.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_state.h"
#include "qcommon/cm_local.h"
#include "support/engine_env.h"
#include "support/gfx_world_writer.h"
#include "support/loc_test_support.h"
#include "support/string_table_builder.h"
#include "support/xmodel_writer.h"
#include "win32/win_critsect.h"
#include "xanim/xmodel_utils.h"

namespace {

// Packs 32-bit words into the raw bytes of a lump, in the host's byte order, so n words become 4n
// bytes. Tests write a disk record as a list of words and put floats in it through FloatBits.
std::vector<uint8_t> Words(const std::vector<uint32_t> &words)
{
    std::vector<uint8_t> out(words.size() * 4);
    std::memcpy(out.data(), words.data(), out.size());
    return out;
}

// Copies the float's bit pattern rather than converting its value, so 1.0f becomes the word that a
// loader reading the lump as floats sees as 1.0f again. Comparing two such words is an exact
// comparison.
uint32_t FloatBits(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// Base fixture: a test edits `map` and `world`, then calls Load, which builds a fresh image from
// them and runs R_LoadWorld. Both builders keep their edits from one Load to the next in the same
// test, so a spoiled lump has to be erased or overwritten before the next case. The result lives
// in the global s_world and can be read only inside the `check` callback, because Load releases
// the world before it returns.
class WorldLoadTest : public MaterialFilesTest {
protected:
    // Resets the members by assignment instead of relying on their initialisers, because
    // BadIndicesAreRefused calls TearDown and SetUp again on the same object.
    void SetUp() override
    {
        MaterialFilesTest::SetUp();
        m_tweaks.emplace();
        // Tests that load as a server switch this off and leave it off, so it has to be turned on
        // again for each test.
        RendererTest_SetLoadForRenderer(true);
        m_default.Reset();
        map = BspMapBuilder::Room();
        world = GfxWorldWriter{};
        // The last argument is the material's content flags. OutdoorBoundsFromSurfacesOrSentinels
        // clears them to 0 and then puts 0x2001 back, which is what makes these quads count as
        // outdoor.
        floor = map.AddMaterial("floor", 0, 0x2001);
        // The two quads share the edge x = 64 and together span x 0..128. Later expectations rest
        // on these numbers: the root tree's maxs of 128, the second leaf's mins of 64 and the
        // outdoor scale of 1/128.
        world.AddQuad(floor, 0, 0, 64, 64);
        world.AddQuad(floor, 64, 0, 128, 64);
    }
    void TearDown() override
    {
        // Load has normally released the world already. This call covers tests that fill s_world
        // without Load, or that leave early on a failed ASSERT, so the release has to bear being
        // called twice.
        Release();
        m_tweaks.reset();
        MaterialFilesTest::TearDown();
        // The pointer leads into m_default, a member of this fixture, and would dangle once the
        // fixture is destroyed.
        rgp.defaultMaterial = nullptr;
    }
    static void Release() { WorldTest_Release(); }
    // Runs the load inside a map scope (clip map loaded when `withClipMap`); false with the
    // error in com_errorMessage on a drop. `check` reads the world before the scope ends.
    bool Load(const std::function<void()> &check = {}, uint32_t version = BSP_VERSION, bool withClipMap = false)
    {
        rgp.defaultMaterial = &m_default.material;
        bool ok = false;
        {
            BspLoadScope scope;
            if (withClipMap)
                scope.LoadMap(GfxWorldImage(map, world, version));
            else
                scope.LoadImage(GfxWorldImage(map, world, version));
            // A drop makes EngineEnv_Raises return true, so `ok` means that the load ran to its
            // end. After a drop `check` is skipped, but the release still happens.
            ok = !EngineEnv_Raises([] { R_LoadWorld(BspLoadScope::kName, nullptr, false); });
            // An ASSERT that fails inside `check` leaves only the callback. Load still releases
            // the world and returns true, while GoogleTest records the failure.
            if (ok && check)
                check();
            Release();
        }
        return ok;
    }
    // Expects the load to drop with a message that starts with the byte 0x15 and contains
    // `message` somewhere after it. Matching a part lets cases leave out prefixes and trailing
    // detail.
    void ExpectDrop(const char *message, uint32_t version = BSP_VERSION)
    {
        EXPECT_FALSE(Load({}, version));
        EXPECT_EQ(com_errorMessage[0], '\x15');
        EXPECT_NE(std::string(com_errorMessage).find(message), std::string::npos) << com_errorMessage;
    }

    WorldDefaultMaterial m_default;
    // Optional so that the guard lives from SetUp to TearDown and not as long as the object; it is
    // made after the base set-up and ended before the base tear-down.
    std::optional<LightTweakDvarsGuard> m_tweaks;
    BspMapBuilder map = BspMapBuilder::Room();
    GfxWorldWriter world;
    // Index of the floor material in map.materials, as AddMaterial returned it.
    int floor = 0;
};

TEST_F(WorldLoadTest, ClientLoadBuildsLightingProbesAndArraysServerStopsAfterNames)
{
    world.surfaces[0].lightmapIndex = 0;
    world.surfaces[1].lightmapIndex = 1;
    // Probe 0 is the default one that the loader adds, so the map's two probes are numbered 1 and
    // 2, and 2 is the highest index a surface may use here.
    world.surfaces[1].reflectionProbeIndex = 2;
    world.lightmapCount = 2;
    world.reflectionProbeCount = 2;
    // Proves that the callback ran; without it the expectations inside could be skipped unnoticed.
    bool checked = false;
    ASSERT_TRUE(Load([&] {
        checked = true;
        ASSERT_EQ(rgp.world, &s_world);
        const GfxWorldDraw &draw = s_world.draw;
        // Two lightmaps make one texture of one column and two rows.
        ASSERT_EQ(draw.lightmapCount, 1);
        ASSERT_NE(draw.lightmaps[0].secondary, nullptr);
        EXPECT_STREQ(draw.lightmaps[0].secondary->name, "*lightmap0_secondary");
        EXPECT_EQ(draw.lightmaps[0].secondary->width, 512);
        // Two rows of 1536 texels each. The width stays 512 because the pair is stacked in one
        // column.
        EXPECT_EQ(draw.lightmaps[0].secondary->height, 3072);
        EXPECT_EQ(draw.lightmaps[0].primary, nullptr);
        EXPECT_NE(draw.lightmapSecondaryTextures, nullptr);
        for (int i = 0; i < 2; ++i) {
            const GfxSurface &s = s_world.dpvs.surfaces[i];
            EXPECT_EQ(s.lightmapIndex, 0);
            // A vertex at lightmap (1, 1) lands in its half of the merged texture.
            const auto *v = reinterpret_cast<const GfxWorldVertex *>(draw.vertexData0 + s.vertexDataOffset0);
            // The upper 16 bits of lmapCoord hold the second lightmap coordinate as a fraction of
            // 65535. The quads are told apart by firstVertex, not by their place in the surface
            // array. Lightmap 1 sits in row 0, so its far edge is at (0 + 1) / 2 = 0.5; lightmap 0
            // sits in row 1 and ends at (1 + 1) / 2 = 1.0.
            uint32_t maxV = 0;
            for (int k = 0; k < 4; ++k)
                maxV = std::max(maxV, v[k].lmapCoord >> 16);
            EXPECT_NEAR(maxV / 65535.0, s.firstVertex == 0 ? 1.0 : 0.5, 1e-4) << "the pair is placed second one first";
        }
        // The default probe and two from the map.
        ASSERT_EQ(draw.reflectionProbeCount, 3u);
        EXPECT_EQ(draw.reflectionProbes[0].mipLodBias, -5.0f);
        EXPECT_EQ(draw.reflectionProbes[2].mipLodBias, 0.0f);
        EXPECT_EQ(draw.reflectionProbes[2].origin[0], 128.0f);
        EXPECT_STREQ(draw.reflectionProbes[1].reflectionImage->name, "*reflection_probe1");
        // No entries: the empty grid.
        EXPECT_EQ(s_world.lightGrid.entryCount, 0u);
        EXPECT_EQ(s_world.lightGrid.rowDataStart[0], GFX_LIGHTGRID_EMPTY_ROW);
        EXPECT_EQ(s_world.lightGrid.colAxis, 1u);
        ASSERT_NE(s_world.outdoorImage, nullptr);
        EXPECT_STREQ(s_world.outdoorImage->name, "$outdoor");
        EXPECT_EQ(s_world.dpvs.staticSurfaceCount, 2u);
        // The count is rounded up to a multiple of 128: the 2 surfaces here give 128, and the 130
        // in DynamicDataIsSizedForTheWorld give 256.
        EXPECT_EQ(s_world.dpvs.surfaceVisDataCount, 128u);
        EXPECT_NE(s_world.dpvs.surfaceVisData[2], nullptr);
        EXPECT_NE(s_world.dpvs.surfaceMaterials, nullptr);
        // This map has neither static models nor cells, so the arrays sized by them stay null
        // instead of being allocated empty.
        EXPECT_EQ(s_world.dpvs.smodelVisData[0], nullptr);
        EXPECT_EQ(s_world.cellCasterBits, nullptr);
        // These are the defaults a world gets when its map brings no values for them.
        const float extra[4] = {0, 0, 1, 1};
        EXPECT_EQ(std::memcmp(s_world.extraFactors, extra, sizeof(extra)), 0);
    }));
    EXPECT_TRUE(checked);

    // The same map loaded as a server would: the names are set, but models, probes and the outdoor
    // image must stay untouched.
    RendererTest_SetLoadForRenderer(false);
    ASSERT_TRUE(Load([] {
        EXPECT_STREQ(s_world.baseName, "test");
        EXPECT_EQ(s_world.models, nullptr);
        EXPECT_EQ(s_world.draw.reflectionProbeCount, 0u);
        EXPECT_EQ(s_world.outdoorImage, nullptr);
    }));
}

TEST_F(WorldLoadTest, FastFileWorldReadsNoLump)
{
    // The asset, its image and its draw instances are all locals of this test, so global state
    // that points at them must be undone before it returns.
    GfxWorld asset{};
    asset.name = "maps/mp/ff.d3dbsp";
    asset.checksum = 77;
    asset.outdoorLookupMatrix[0][0] = 0.25f;
    GfxImage outdoor{};
    asset.outdoorImage = &outdoor;
    // The load puts &outdoor into this slot. The old image is kept so that it can be put back
    // before the local image goes away.
    const GfxImage *savedOutdoor = gfxCmdBufInput.codeImages[17];
    GfxStaticModelDrawInst drawInsts[2] = {};
    drawInsts[1].origin[0] = 40.0f;
    asset.dpvs.smodelDrawInsts = drawInsts;
    asset.dpvs.smodelCount = 2;
    asset.outdoorLookupMatrix[3][2] = -2.0f;
    XAssetEntry entry = {};
    entry.asset.type = ASSET_TYPE_GFXWORLD;
    entry.asset.header.gfxWorld = &asset;
    entry.zoneIndex = 1;
    LocTest_SetFastFiles(true);
    // The entry is linked into the asset registry with the lookup lock held. R_LoadWorld is then
    // given just the name and has to find the world there.
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_LinkXAssetEntry(&entry, 0);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    // Cleared first, so that finding it true afterwards shows that the load asked for the sort.
    rg.needSortMaterials = false;
    // A static handle of the last map's models is not taken back through them.
    smodelLightGlob.local.assignedCount = 3;
    uint32_t checksum = 0;
    // No BSP is loaded: reading a lump would assert.
    R_LoadWorld(asset.name, &checksum, false);
    ASSERT_NE(rgp.world, nullptr);
    EXPECT_STREQ(rgp.world->name, asset.name);
    EXPECT_EQ(checksum, 77u);
    EXPECT_TRUE(rg.needSortMaterials);
    EXPECT_EQ(smodelLightGlob.local.assignedCount, 0);
    // The back end's outdoor lookup reads the fast-file world's matrix, not the BSP record's.
    EXPECT_EQ(R_GetOutdoorLookupMatrix()[0][0], 0.25f);
    EXPECT_EQ(R_GetOutdoorLookupMatrix()[3][2], -2.0f);
    EXPECT_EQ(gfxCmdBufInput.codeImages[17], &outdoor) << "the outdoor sampler's image";
    // Instance 0 stands at the origin and instance 1 at x = 40, z = 0. The point asked for is half
    // a unit higher, so the lookup has to accept a small distance and not just an exact match.
    const float at[3] = {40.0f, 0.0f, 0.5f};
    EXPECT_EQ(R_FindStaticModelAtOrigin(at), 1) << "the fast-file world's static models";
    RB_SetOutdoorImage(savedOutdoor);
    StringTableTest_ForgetTables();
    LocTest_SetFastFiles(false);
    Release();
}

TEST_F(WorldLoadTest, VolumesAreOrderedByTheirKeysAndCopied)
{
    // Exposure volumes: word 0 marks the record, word 14 is the key naming the disk record.
    auto exposure = [](uint32_t mark, uint32_t key) {
        // A disk record is 25 words long, while the loaded one takes 6, which is why the checks
        // below step through `rec` by 6. Word 4 of the disk record arrives as word 1 of the loaded
        // one.
        std::vector<uint32_t> w(25);
        w[0] = mark;
        w[4] = FloatBits(float(mark));
        w[14] = key;
        return w;
    };
    std::vector<uint32_t> volumes;
    // The low 16 bits of a key name the record to copy, and the whole key sets the order. Volume 1
    // has the largest key, 0x20000, so it comes first and copies record 0 (mark 10). Volumes 0 and
    // 2 share 0x10002 and both copy record 2 (mark 12). The loaded marks are therefore 10, 12, 12,
    // and record 1 (mark 11) is never used.
    for (const auto &v : {exposure(10, 0x10002), exposure(11, 0x20000), exposure(12, 0x10002)})
        volumes.insert(volumes.end(), v.begin(), v.end());
    world.extraLumps[LUMP_EXPOSURE_VOLUMES] = Words(volumes);
    world.extraLumps[LUMP_EXPOSURE_VOLUME_PLANES] = Words({FloatBits(1), 0, 0, FloatBits(-8)});
    // Fog volumes: fade times 2 and 0.
    std::vector<uint32_t> fog(66);
    // Two records of 33 words each, with the fade time in word 4 and the key in word 22. Key 1
    // sorts before key 0, so disk record 1 is loaded first. A fade time of 2 becomes 0.001 / 2 =
    // 0.0005, while a time of 0 is not divided by and gives 1.
    fog[0] = 1;
    fog[4] = FloatBits(2.0f);
    fog[22] = 0;
    fog[33] = 2;
    fog[33 + 22] = 1;
    world.extraLumps[LUMP_WORLD_FOG_VOLUMES] = Words(fog);
    // 128 bytes make two occluders, so each takes 64 bytes on disk. The filler value 7 shows which
    // bytes come through unchanged: byte 4 does, while byte 0 reads 1 after the load.
    world.extraLumps[LUMP_OCCLUDERS] = std::vector<uint8_t>(128, 7);
    world.extraLumps[LUMP_CORONAS] = std::vector<uint8_t>(32, 3);
    // Two boxes of six floats, minimums before maximums. The first runs from (-1, -2, -3) to (1,
    // 2, 3), which gives an x scale of 1 / 2 = 0.5 and a z offset of 3 / 6 = 0.5. The second
    // starts with 5, a value that must not show up in outdoorBounds[1], although the box is
    // counted.
    world.extraLumps[GFX_LUMP_OUTDOOR_BOUNDS] = Words({FloatBits(-1), FloatBits(-2), FloatBits(-3), FloatBits(1),
                                                       FloatBits(2), FloatBits(3), FloatBits(5), 0, 0, 0, 0, 0});
    world.extraLumps[GFX_LUMP_EXTRA_WORDS] = Words({5, 6});
    ASSERT_TRUE(Load([] {
        const GfxWorldSpan &ex = s_world.spans[GFX_SPAN_EXPOSURE_VOLUMES];
        ASSERT_EQ(ex.count, 3u);
        const auto *rec = static_cast<const uint32_t *>(ex.data);
        // Largest key first; equal keys keep their places; the low bits name the record.
        EXPECT_EQ(rec[0], 10u);
        EXPECT_EQ(rec[6], 12u);
        EXPECT_EQ(rec[12], 12u);
        EXPECT_EQ(rec[1], FloatBits(10.0f));
        EXPECT_EQ(s_world.spans[GFX_SPAN_EXPOSURE_VOLUMES + 1].count, 1u);
        const GfxWorldSpan &fogSpan = s_world.spans[GFX_SPAN_WORLD_FOG_VOLUMES];
        ASSERT_EQ(fogSpan.count, 2u);
        const auto *fogRec = static_cast<const uint8_t *>(fogSpan.data);
        float fade[2];
        std::memcpy(&fade[0], fogRec + 28, 4);
        std::memcpy(&fade[1], fogRec + 100 + 28, 4);
        EXPECT_FLOAT_EQ(fade[0], 1.0f) << "the second disk record (key 1) comes first, fade time 0";
        EXPECT_FLOAT_EQ(fade[1], 0.0005f);
        ASSERT_EQ(s_world.occluderCount, 2u);
        EXPECT_EQ(s_world.occluders[0], 1);
        EXPECT_EQ(s_world.occluders[4], 7);
        EXPECT_EQ(s_world.spans[GFX_SPAN_CORONAS].count, 1u);
        // Only the first outdoor bounds are copied; the world's own bounds set the matrix.
        ASSERT_EQ(s_world.outdoorBoundsCount, 2u);
        EXPECT_EQ(s_world.outdoorBounds[1][0], 0.0f);
        EXPECT_FLOAT_EQ(s_world.outdoorLookupMatrix[0][0], 0.5f);
        EXPECT_FLOAT_EQ(s_world.outdoorLookupMatrix[3][2], 0.5f);
        EXPECT_EQ(s_world.extraLumpWords[1], 6u);
    }));
    ASSERT_TRUE(Load([] { EXPECT_EQ(s_world.extraLumpWords[0], 0u) << "version 58 has no extra words"; }, 58));

    // The single volume has key 3 and thus asks for record 3, while the lump holds only record 0.
    world.extraLumps[LUMP_EXPOSURE_VOLUMES] = Words(exposure(1, 3));
    ExpectDrop("R_LoadExposureVolumes names record 3 of 1");
    // Removed because the bad volume would otherwise drop the load again and hide the check on the
    // outdoor bounds.
    world.extraLumps.erase(LUMP_EXPOSURE_VOLUMES);
    world.extraLumps[GFX_LUMP_OUTDOOR_BOUNDS] = Words({FloatBits(1), 0, 0, FloatBits(-1), 0, 0});
    ExpectDrop("outdoor bounds 1..-1");
}

TEST_F(WorldLoadTest, OutdoorBoundsFromSurfacesOrSentinels)
{
    // No surface is outdoor: every axis widens from 0 to -0.5..0.5.
    map.materials[size_t(floor)].contentFlags = 0;
    ASSERT_TRUE(Load([] {
        // A box of size 1 from -0.5 to 0.5 has the scale 1 / 1 and the offset 0.5 / 1 on each
        // axis. Widening the empty range avoids a division by zero.
        for (int a = 0; a < 3; ++a) {
            EXPECT_FLOAT_EQ(s_world.outdoorLookupMatrix[a][a], 1.0f);
            EXPECT_FLOAT_EQ(s_world.outdoorLookupMatrix[3][a], 0.5f);
        }
    }));
    map.materials[size_t(floor)].contentFlags = 0x2001;
    // With the flags back, the quads span x 0..128, so one unit covers 1/128 of the image.
    ASSERT_TRUE(Load([] { EXPECT_FLOAT_EQ(s_world.outdoorLookupMatrix[0][0], 1.0f / 128.0f); }));
}

TEST_F(WorldLoadTest, OutdoorTexelsAreTheHeightUnderTheSky)
{
    rgp.defaultMaterial = &m_default.material;
    // Works without Load, because the outdoor functions are called directly and need the collision
    // map to stay loaded while they trace.
    BspLoadScope scope;
    scope.LoadMap(GfxWorldImage(map, world));
    // Reaches 64 units past the outer walls, so the image also has texels outside the room.
    constexpr float reach = BSP_ROOM_HALF_SIZE + BSP_ROOM_WALL + 64.0f;
    const float mins[3] = {-reach, -reach, -8.0f}, maxs[3] = {reach, reach, 64.0f};
    GfxWorld target{};
    // Must come before R_GenerateOutdoorPixels, which is handed nothing but the output buffer and
    // so depends on the bounds set up here.
    ASSERT_FALSE(EngineEnv_Raises([&] { R_SetupOutdoor(&target, mins, maxs); })) << com_errorMessage;
    std::vector<uint8_t> pic(OUTDOOR_IMAGE_SIZE * OUTDOOR_IMAGE_SIZE);
    R_GenerateOutdoorPixels(pic.data());
    // Maps mins to texel 0 and maxs to texel 511, then rounds down. Rows follow y and columns
    // follow x.
    auto texel = [&](float x, float y) {
        const int col = int(std::floor((x - mins[0]) / (maxs[0] - mins[0]) * 511.0f));
        const int row = int(std::floor((y - mins[1]) / (maxs[1] - mins[1]) * 511.0f));
        return pic[size_t(row) * OUTDOOR_IMAGE_SIZE + size_t(col)];
    };
    EXPECT_EQ(texel(-reach + 1, -reach + 1), 0) << "nothing under the sky outside the room";
    // Heights -8..64 are spread over 0..255, so the floor at 0 gives 8 / 72 * 255 = 28.3, stored
    // as 28.
    EXPECT_EQ(texel(BSP_ROOM_HALF_SIZE / 2, BSP_ROOM_HALF_SIZE / 2), 28) << "the floor at height 0";
    Release();
}

TEST_F(WorldLoadTest, LightGridHeaderRowsAndEntries)
{
    // The rows run along x, from 4 to 5, so the header carries two row starts: row 0 at offset 0
    // and row 1 marked empty.
    const uint16_t lo[3] = {4, 5, 6}, hi[3] = {5, 5, 6};
    // Row 0: columns 5..5, heights 6..7, entries from 0, one run of one column and two heights.
    const std::vector<uint8_t> row = {5, 0, 1, 0, 6, 0, 2, 0, 0, 0, 0, 0, 1, 2, 0, 0};
    struct Case {
        const char *what;
        std::function<void(GfxWorldWriter &)> spoil;
        const char *message; // null: loads
    };
    // Apart from "valid", a case breaks one thing in an otherwise good grid. Cutting the header to
    // 22 bytes leaves room for one row start where two are needed. Changing the row axis to 2
    // makes the rows run along z, which spans only 6..6, so one row is expected and the two starts
    // no longer fit the size.
    const Case cases[] = {
        {"valid", [](GfxWorldWriter &) {}, nullptr},
        {"19-byte header", [](GfxWorldWriter &w) { w.lightGridHeader.resize(19); }, "ERROR: light grid header is truncated"},
        {"row count", [](GfxWorldWriter &w) { w.lightGridHeader.resize(22); }, "ERROR: light grid header has unexpected size"},
        {"row axis", [](GfxWorldWriter &w) { w.lightGridHeader[12] = 2; }, "unexpected size"},
        {"row start", [](GfxWorldWriter &w) { w.lightGridHeader[20] = 9; }, "row 0 starts outside"},
        {"zero-column run", [](GfxWorldWriter &w) { w.lightGridRows[12] = 0; }, "run of no columns"},
        {"run past the heights", [](GfxWorldWriter &w) { w.lightGridRows[14] = 1; }, "above its heights"},
        {"entries", [](GfxWorldWriter &w) { w.lightGridEntries.pop_back(); }, "entries past the grid's entries"},
        {"colour", [](GfxWorldWriter &w) { w.lightGridEntries[1].colorsIndex = 1; }, "entry 1 names colour 1 of 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The whole grid is rebuilt for each case, since `spoil` edits the shared writer and the
        // damage would carry over.
        world.lightGridHeader = GfxWorldWriter::LightGridHeader(lo, hi, 0, {0, GFX_LIGHTGRID_EMPTY_ROW});
        world.lightGridRows = row;
        // The run covers one column and two heights and therefore uses both entries; with one of
        // them removed it reads past the end. There is a single colour, so 0 is the only valid
        // colour index.
        world.lightGridEntries = {{0, 1, 255}, {0, 255, 3}};
        world.lightGridColorCount = 1;
        c.spoil(world);
        if (!c.message) {
            EXPECT_TRUE(Load([] {
                EXPECT_EQ(s_world.lightGrid.entryCount, 2u);
                EXPECT_EQ(s_world.lightGrid.maxs[0], 5);
                EXPECT_EQ(s_world.lightGrid.rowDataStart[1], GFX_LIGHTGRID_EMPTY_ROW);
                EXPECT_EQ(s_world.lightGrid.coeffColorCount, 1u);
            })) << com_errorMessage;
            continue;
        }
        ExpectDrop(c.message);
    }
    // Without entries the grid is empty whatever the header says.
    world.lightGridEntries.clear();
    world.lightGridColorCount = 0;
    ASSERT_TRUE(Load([] {
        EXPECT_EQ(s_world.lightGrid.maxs[0], 0);
        EXPECT_EQ(s_world.lightGrid.rowDataStart[0], GFX_LIGHTGRID_EMPTY_ROW);
    })) << com_errorMessage;
}

TEST_F(WorldLoadTest, LightGridOffsetFromTheFirstEntity)
{
    struct Case {
        const char *text;
        float offset;
    };
    // The offset is limited to -64..64, so 100 becomes 64. Keys match in either letter case, only
    // the first entity is searched, and a missing key or empty text gives 0.
    const Case cases[] = {
        {"{ \"lightgridoffset\" \"100\" }", 64.0f},
        {"{ \"LightGridOffset\" \"-100\" }", -64.0f},
        {"{ \"lightgridoffset\" \"12.5\" }", 12.5f},
        {"{ \"classname\" \"worldspawn\" }", 0.0f},
        {"{ \"classname\" \"worldspawn\" } { \"lightgridoffset\" \"9\" }", 0.0f},
        {"", 0.0f},
    };
    for (const Case &c : cases)
        EXPECT_EQ(R_ParseLightGridOffset(c.text), c.offset) << c.text;
}

TEST_F(WorldLoadTest, LightmapsGroupBySizeAndCoupling)
{
    // A group is given as columns and rows, and the products add up to the count: 5 lightmaps make
    // a 2x2 group and a 1x1 rest, and 17 make a full 8x2 group and a 1x1 rest.
    struct Case {
        int count;
        std::vector<std::pair<int, int>> groups;
    };
    const Case cases[] = {
        {1, {{1, 1}}}, {2, {{1, 2}}}, {5, {{2, 2}, {1, 1}}}, {16, {{8, 2}}}, {17, {{8, 2}, {1, 1}}},
    };
    for (const Case &c : cases) {
        GfxLightmapCoupling coupling = {};
        GfxLightmapGroupInfo groups[GFX_MAX_LIGHTMAPS];
        int order[GFX_MAX_LIGHTMAPS];
        const int count = R_GroupLightmapsByCoupling(groups, order, coupling, c.count);
        ASSERT_EQ(size_t(count), c.groups.size()) << c.count;
        for (int g = 0; g < count; ++g) {
            EXPECT_EQ(groups[g].wideCount, c.groups[size_t(g)].first) << c.count;
            EXPECT_EQ(groups[g].highCount, c.groups[size_t(g)].second) << c.count;
        }
    }
    // The most coupled pair leads (second one first), then the lightmap most coupled to them.
    GfxLightmapCoupling coupling = {};
    // The table is symmetric, so both halves are filled. Pair 1 and 3 has the highest value, 10,
    // and leads as 3, 1. Lightmap 2 is tied to them by 5 and lightmap 0 by only 4, which gives the
    // order 3, 1, 2, 0.
    coupling[1][3] = coupling[3][1] = 10;
    coupling[0][3] = coupling[3][0] = 4;
    coupling[1][2] = coupling[2][1] = 5;
    GfxLightmapGroupInfo groups[GFX_MAX_LIGHTMAPS];
    int order[GFX_MAX_LIGHTMAPS];
    ASSERT_EQ(R_GroupLightmapsByCoupling(groups, order, coupling, 4), 1);
    EXPECT_EQ(std::vector<int>(order, order + 4), (std::vector<int>{3, 1, 2, 0}));

    world.surfaces[0].lightmapIndex = 0;
    world.lightmapCount = 1;
    ASSERT_TRUE(Load([] {
        EXPECT_EQ(s_world.draw.lightmapCount, 0);
        EXPECT_EQ(s_world.dpvs.surfaces[0].lightmapIndex, GFX_LIGHTMAP_NONE);
    }, 50)) << "version 50 has no lightmaps: " << com_errorMessage;
    // The first test loads two lightmaps with surfaces that name 0 and 1. Here the surfaces name
    // no lightmap above 0, so a lump holding two has the wrong size.
    world.lightmapCount = 2;
    ExpectDrop("ERROR: LoadMap: funny lump size in");
}

TEST_F(WorldLoadTest, ReflectionProbesAndTheirChecks)
{
    const float colors[9][3] = {{4, 4, 4}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {0, 0, 0},
                                {0, 0, 0}, {0, 0, 0}, {1, 0, 1}, {8, 8, 8}};
    float coeffs[12];
    R_ComputeLightingCoeffs(colors, coeffs);
    EXPECT_FLOAT_EQ(coeffs[0], 4.0f / 4.0001f);
    EXPECT_FLOAT_EQ(coeffs[3], 1.5f);
    EXPECT_FLOAT_EQ(coeffs[7], 4.0001f - 0.5f);
    EXPECT_FLOAT_EQ(coeffs[11], 8.0f);
    // Counts the levels down to a single texel: 128, 64, 32, 16, 8, 4, 2, 1 makes eight, and 4, 2,
    // 1 makes three.
    EXPECT_EQ(R_ReflectionProbeMipCount(128), 8);
    EXPECT_EQ(R_ReflectionProbeMipCount(4), 3);

    // The map brings no probe of its own, so there is only the default probe 0, and index 1 is one
    // too many.
    world.surfaces[1].reflectionProbeIndex = 1;
    ExpectDrop("surface 1 uses reflection probe 1 of 1");
    world.reflectionProbeCount = 1;
    // A disk record built by hand, zero except for its volume count. It goes in as a raw lump with
    // the writer's own probe count at 0. The message says probe 1 because the default probe takes
    // number 0.
    std::vector<uint8_t> probe(sizeof(GfxDiskReflectionProbe));
    const uint32_t volumes = 17;
    std::memcpy(probe.data() + offsetof(GfxDiskReflectionProbe, volumeCount), &volumes, 4);
    world.reflectionProbeCount = 0;
    world.extraLumps[LUMP_REFLECTION_PROBES] = probe;
    ExpectDrop("reflection probe 1 has 17 volumes");
}

TEST_F(WorldLoadTest, DynamicDataIsSizedForTheWorld)
{
    // s_world is filled by hand, without a load, so the sizes depend only on the counts set here.
    // The model is a local, which is why s_world is cleared again at the end.
    GfxBrushModel model{};
    model.surfaceCount = 130;
    s_world.modelCount = 1;
    s_world.models = &model;
    s_world.dpvsPlanes.cellCount = 200;
    // Forty dynamic entities need two 32-bit words. Only kind 0 has any, so the arrays for kind 1
    // must stay null.
    s_world.dynEntClientCount[0] = 40;
    s_world.dynEntClientWordCount[0] = 2;
    s_world.primaryLightCount = 4;
    s_world.sunPrimaryLightIndex = 1;
    BspLoadScope scope;
    ASSERT_FALSE(EngineEnv_Raises([] { R_InitDynamicData(); })) << com_errorMessage;
    EXPECT_EQ(s_world.dpvs.surfaceVisDataCount, 256u);
    EXPECT_EQ(s_world.dpvs.smodelVisDataCount, 0u);
    EXPECT_EQ(s_world.dpvs.smodelVisData[1], nullptr);
    EXPECT_NE(s_world.dpvs.surfaceVisDataCameraSaved, nullptr);
    EXPECT_NE(s_world.cellCasterBits, nullptr);
    EXPECT_NE(s_world.dpvsPlanes.sceneEntCellBits, nullptr);
    EXPECT_NE(s_world.dynEntCellBits[0], nullptr);
    EXPECT_EQ(s_world.dynEntCellBits[1], nullptr);
    EXPECT_NE(s_world.dynEntVisData[0][2], nullptr);
    EXPECT_NE(s_world.primaryLightEntityShadowVis, nullptr);
    EXPECT_NE(s_world.primaryLightDynEntShadowVis[0], nullptr);
    EXPECT_EQ(s_world.primaryLightDynEntShadowVis[1], nullptr);
    s_world = GfxWorld{};
    // The cleared world has no primary lights, so a sun index of 2 does not fit and the allocation
    // has to raise an error.
    s_world.sunPrimaryLightIndex = 2;
    EXPECT_TRUE(EngineEnv_Raises([] { R_AllocPrimaryLightBuffers(); }));
    s_world = GfxWorld{};
}

TEST_F(WorldLoadTest, SunSettingsFromTheWorldspawnAndItsFiles)
{
    struct Case {
        const char *text;
        float ev;
        float fogDistScale;
    };
    // The value of "ev" is limited to -6..16. An "exposure" of 1 gives 3, and 0 gives the upper
    // limit of 16. The fog scale is 0.001 divided by "fogtime", so 2 gives 0.0005, while a time of
    // 0 keeps 0.001.
    const Case cases[] = {
        {"{ \"ev\" \"-10\" }", -6.0f, 0.001f},    {"{ \"ev\" \"20\" }", 16.0f, 0.001f},
        {"{ \"exposure\" \"1\" }", 3.0f, 0.001f}, {"{ \"exposure\" \"0\" }", 16.0f, 0.001f},
        {"{ \"fogtime\" \"2\" }", 0.0f, 0.0005f}, {"{ \"fogtime\" \"0\" }", 0.0f, 0.001f},
    };
    // One object serves all the calls, so the cases also show that parsing starts from defaults:
    // "fogtime" expects an ev of 0 right after a case that left 16.
    GfxSunSettings settings;
    for (const Case &c : cases) {
        R_ParseSunLight(&settings, c.text);
        EXPECT_FLOAT_EQ(settings.ev, c.ev) << c.text;
        EXPECT_FLOAT_EQ(settings.fogDistScale, c.fogDistScale) << c.text;
        EXPECT_EQ(settings.fogHalfHeight, 1.0f);
    }
    // Without a wsi file the colours are linearised; the rest of the text follows the entity.
    const char *rest = R_ParseSunLight(&settings, "{ \"suncolor\" \"0.5 0 1\" \"NAME\" \"dusk\" } { \"ev\" \"4\" }");
    // The sRGB curve turns 0.5 into about 0.2140 and leaves 1 at 1. The key "NAME" in capitals is
    // accepted, and the ev of 4 in the second entity must not be applied.
    EXPECT_NEAR(settings.sunColor[0], 0.2140f, 1e-4f);
    EXPECT_EQ(settings.sunColor[2], 1.0f);
    EXPECT_STREQ(settings.name, "dusk");
    EXPECT_EQ(settings.ev, 0.0f);
    ASSERT_NE(rest, nullptr);
    EXPECT_NE(std::string(rest).find("\"ev\""), std::string::npos);

    // Values in the file win over those in the entity: ev becomes 5 instead of 1, and the sunlight
    // 2.5 instead of 9. Pitch goes to angles[0] and yaw to angles[1].
    Write("worldspawn/dusk.wsi", "ev [5] sunintensity [2.5] sunpitch [30] sunyaw [90] _suncolor [1 1 1]");
    Write("fog/dusk.fsi", "basedist [100] halfdist [bad] _fogcolor [1 0 0] fogintensity [2] fogopacity [0.5]");
    R_ParseSunLight(&settings, "{ \"wsi\" \"dusk\" \"fsi\" \"dusk\" \"ev\" \"1\" \"sunlight\" \"9\" }");
    EXPECT_EQ(settings.ev, 5.0f);
    EXPECT_EQ(settings.sunLight, 2.5f);
    EXPECT_EQ(settings.angles[0], 30.0f);
    EXPECT_EQ(settings.angles[1], 90.0f);
    EXPECT_FLOAT_EQ(settings.sunColor[1], 1.0f);
    EXPECT_EQ(settings.fogBaseDist, 100.0f);
    EXPECT_EQ(settings.fogHalfDist, 0.0f) << "a value that does not parse keeps the default";
    // The fog colour is multiplied by its intensity, 1 * 2, and may go above 1.
    EXPECT_FLOAT_EQ(settings.fogColor[0], 2.0f);
    EXPECT_EQ(settings.fogOpacity, 0.5f);
    R_ParseSunLight(&settings, "{ \"wsi\" \"missing\" \"ev\" \"2\" }");
    EXPECT_EQ(settings.ev, 2.0f) << "a missing file keeps the entity's values";
}

TEST_F(WorldLoadTest, HeroOnlyLightsAndTheirTree)
{
    // Builds lights whose x falls as the index rises: for five lights 500, 400, 300, 200, 100,
    // each with radius 10. The load has to reorder them, so the first stored light ends up at x =
    // 100.
    auto heroLights = [](int count) {
        std::vector<uint8_t> bytes(size_t(count) * GFX_HERO_LIGHT_SIZE);
        for (int i = 0; i < count; ++i) {
            uint8_t *rec = bytes.data() + size_t(i) * GFX_HERO_LIGHT_SIZE;
            rec[0] = 5;
            rec[1] = 0xAA; // cleared when loaded
            const float origin[3] = {float((count - i) * 100), float(i % 2), 0.0f};
            const float radius = 10.0f;
            std::memcpy(rec + 28, origin, sizeof(origin));
            std::memcpy(rec + 40, &radius, 4);
        }
        return bytes;
    };
    // A single light needs no tree, so the tree stays null and only the light itself is stored.
    world.extraLumps[LUMP_HERO_ONLY_LIGHTS] = heroLights(1);
    ASSERT_TRUE(Load([] {
        EXPECT_EQ(s_world.heroLightCount, 1u);
        EXPECT_EQ(s_world.heroLightTreeCount, 0u);
        EXPECT_EQ(s_world.heroLightTree, nullptr);
        EXPECT_EQ(s_world.heroLights[1], 0);
    })) << com_errorMessage;
    world.extraLumps[LUMP_HERO_ONLY_LIGHTS] = heroLights(5);
    ASSERT_TRUE(Load([] {
        ASSERT_EQ(s_world.heroLightTreeCount, 7u);
        const auto *nodes = reinterpret_cast<const GfxHeroLightNode *>(s_world.heroLightTree);
        // Split along x: three lights left (node 1), two right (node 2, lights 3 and 4).
        EXPECT_EQ(nodes[0].left, 1);
        EXPECT_EQ(nodes[0].right, 2);
        EXPECT_EQ(nodes[2].left, ~3);
        EXPECT_EQ(nodes[2].right, ~4);
        // The root encloses the spheres and not just their centres: 100 - 10 = 90 and 500 + 10 =
        // 510.
        EXPECT_EQ(nodes[0].mins[0], 90.0f);
        EXPECT_EQ(nodes[0].maxs[0], 510.0f);
        float x;
        std::memcpy(&x, s_world.heroLights + 28, 4);
        EXPECT_EQ(x, 100.0f) << "the lights are stored in the tree's order";
    })) << com_errorMessage;
    ASSERT_TRUE(Load([] { EXPECT_EQ(s_world.heroLightCount, 0u); }, 44)) << "none below version 45";
}

TEST_F(WorldLoadTest, LightRegionHullsCullBoxes)
{
    // An extra axis along x, centred at 0 with half size 4. It is narrower than the hull's own 10
    // and takes effect only in the cases with an axisCount of 1.
    GfxLightRegionAxis axis = {{1.0f, 0.0f, 0.0f}, 0.0f, 4.0f};
    GfxLightRegionHull hull{};
    for (int k = 0; k < 9; ++k)
        hull.kdopHalfSize[k] = 10.0f;
    const float half[3] = {1, 1, 1};
    struct Case {
        float centre[3];
        uint32_t axisCount;
        bool outside;
    };
    // The box reaches 1 to each side of its centre. At x = 12 its near face is at 11, beyond 10.
    // At (6, 6, 0) neither x nor y alone excludes it, so the diagonal direction has to. With the
    // extra axis, x = 4 leaves the near face at 3, within 4, while x = 6 leaves it at 5 and
    // outside.
    const Case cases[] = {
        {{0, 0, 0}, 0, false}, {{12, 0, 0}, 0, true},  {{6, 6, 0}, 0, true}, // x + y reaches 12
        {{4, 0, 0}, 0, false}, {{4, 0, 0}, 1, false}, {{6, 0, 0}, 1, true},  // the extra axis
    };
    for (const Case &c : cases) {
        hull.axisCount = c.axisCount;
        hull.axes = &axis;
        EXPECT_EQ(R_BoxOutsideLightRegionHull(&hull, c.centre, half), c.outside)
            << c.centre[0] << " " << c.centre[1] << " axes " << c.axisCount;
    }
    hull.axisCount = 0;
    // The hull is relative to the light's origin while the boxes are in world space. The box at
    // 100 lies at 0 within the hull, and the one at 200 lies 100 away and is culled.
    const float origin[3] = {100, 0, 0};
    const float box[3] = {100, 0, 0}, far[3] = {200, 0, 0};
    GfxLightRegion region = {0, nullptr};
    EXPECT_FALSE(R_CullBoxByLightRegion(&region, origin, far, half)) << "a region without hulls culls nothing";
    region = {1, &hull};
    EXPECT_FALSE(R_CullBoxByLightRegion(&region, origin, box, half));
    EXPECT_TRUE(R_CullBoxByLightRegion(&region, origin, far, half));

    // The map's regions must be one per primary light (none are known without the collision world).
    world.extraLumps[LUMP_LIGHT_REGIONS] = {0};
    ExpectDrop("1 light regions for 0 primary lights");
}

// Two cells split by the room's node at x = 0, each leaf naming its cell; cell 0 owns a tree of
// a root and two leaves over both surfaces, cell 1 a single node; one portal into cell 1.
class WorldCellsTest : public WorldLoadTest {
public:
    void SetUp() override
    {
        WorldLoadTest::SetUp();
        for (size_t i = 0; i < map.leafs.size(); ++i) {
            // The first four bytes of a leaf's renderer data hold its cell index, so leaf i
            // belongs to cell i. The point lookups below rely on this match.
            const int32_t cell = int32_t(i);
            std::memcpy(map.leafs[i].rendererData, &cell, 4);
        }
        // Three words per tree: first surface, surface count, child count. Tree 0 covers both
        // surfaces and has trees 1 and 2 as its children, with one surface each. Tree 3 covers
        // surface 1 and belongs to cell 1.
        aabb = {0, 2, 2, 0, 1, 0, 1, 1, 0, 1, 1, 0};
        cells.assign(2, std::vector<uint8_t>(R_DiskCellSize(BSP_VERSION)));
        SetCell(0, 0, 0, 1);
        SetCell(1, 3, 1, 0);
        // The words are plane, target cell, first vertex and vertex count. The three vertices form
        // a triangle in the plane x = 0 that reaches up to z = 8.
        portal = {uint32_t(map.nodes[0].planeNum), 1, 0, 3};
        verts = {0, -8, 0, 0, 8, 0, 0, 0, 8};
    }
    // Writes the fields of a disk cell that the tests vary: the tree index at byte 24, the first
    // portal at 28 and the portal count at 32. Some tests also write the probe count at byte 44
    // and the probe indices from byte 45 on.
    void SetCell(size_t cell, uint16_t tree, int32_t firstPortal, int32_t portalCount)
    {
        std::memcpy(cells[cell].data() + 24, &tree, 2);
        std::memcpy(cells[cell].data() + 28, &firstPortal, 4);
        std::memcpy(cells[cell].data() + 32, &portalCount, 4);
    }
    // Copies the tables into the world's lumps, replacing what was there. Edits to aabb, cells,
    // portal or verts have no effect on a load until this has run.
    void Apply()
    {
        world.extraLumps[LUMP_RENDER_AABB_TREES] = Words(aabb);
        std::vector<uint8_t> cellBytes;
        for (const auto &c : cells)
            cellBytes.insert(cellBytes.end(), c.begin(), c.end());
        world.extraLumps[LUMP_CELLS] = cellBytes;
        world.extraLumps[LUMP_PORTALS] = Words(portal);
        std::vector<uint32_t> vertWords;
        for (float f : verts)
            vertWords.push_back(FloatBits(f));
        world.extraLumps[LUMP_PORTAL_VERTS] = Words(vertWords);
    }
    // Applies the tables and loads with the collision map present, unlike a plain Load.
    bool LoadCells(const std::function<void()> &check = {})
    {
        Apply();
        return Load(check, BSP_VERSION, true);
    }
    std::vector<uint32_t> aabb;
    std::vector<std::vector<uint8_t>> cells;
    std::vector<uint32_t> portal;
    std::vector<float> verts;
};

TEST_F(WorldCellsTest, CellsPortalsTreesAndTheCellTree)
{
    const dnode_t node = map.nodes[0];
    ASSERT_TRUE(LoadCells([&] {
        ASSERT_EQ(s_world.dpvsPlanes.cellCount, 2);
        // Bytes for one bit per cell, in blocks of 16 bytes or 128 bits: 2 cells need one block,
        // and 129 need two.
        EXPECT_EQ(s_world.cellBitsCount, 16);
        const GfxCell &c0 = s_world.cells[0];
        ASSERT_EQ(c0.aabbTreeCount, 3);
        EXPECT_EQ(c0.aabbTree->childCount, 2);
        // The offset counts in bytes from the parent tree itself, so one tree's size means that
        // the children follow directly after it.
        EXPECT_EQ(c0.aabbTree->childrenOffset, int32_t(sizeof(GfxAabbTree)));
        EXPECT_EQ(c0.aabbTree->maxs[0], 128.0f) << "the root holds both quads";
        EXPECT_EQ(c0.aabbTree[2].mins[0], 64.0f);
        EXPECT_EQ(s_world.cells[1].aabbTreeCount, 1);
        // A cell listing no probe has probe 0.
        ASSERT_EQ(c0.reflectionProbeCount, 1);
        EXPECT_EQ(c0.reflectionProbes[0], 0);
        ASSERT_NE(c0.portals, nullptr);
        EXPECT_EQ(s_world.cells[1].portals, nullptr);
        const GfxPortal &p = c0.portals[0];
        EXPECT_EQ(p.cell, &s_world.cells[1]);
        EXPECT_EQ(p.vertexCount, 3);
        const CollisionPlane &plane = s_world.dpvsPlanes.planes[node.planeNum];
        // The portal stores its plane with the distance negated, so a point on the plane gives
        // dot(normal, point) + coeffs[3] = 0.
        EXPECT_EQ(p.plane.coeffs[3], -plane.dist);
        EXPECT_EQ(p.plane.side[0], plane.normal[0] > 0 ? 12 : 0);
        // The hull axis has to lie in the portal's plane, so its dot product with the normal is
        // zero.
        const float dot = p.hullAxis[0][0] * plane.normal[0] + p.hullAxis[0][1] * plane.normal[1] +
                          p.hullAxis[0][2] * plane.normal[2];
        EXPECT_NEAR(dot, 0.0f, 1e-6f);
        EXPECT_EQ(p.maxs[2], 8.0f);
        // The plane tree: one node over the two leafs.
        EXPECT_EQ(s_world.nodeCount, 4);
        // The two points lie 50 units out on opposite sides of the splitting plane, so each falls
        // into a different leaf.
        const float front[3] = {plane.normal[0] * 50, plane.normal[1] * 50, plane.normal[2] * 50 + 1};
        const float back[3] = {-front[0], -front[1], front[2]};
        // A negative child is a leaf, numbered -(child + 1), and in this fixture leaf and cell
        // numbers agree. The -9 matches no cell, so the test would fail if the child were a node.
        const int frontCell = node.children[0] < 0 ? -(node.children[0] + 1) : -9;
        const int backCell = node.children[1] < 0 ? -(node.children[1] + 1) : -9;
        EXPECT_EQ(R_CellForPoint(&s_world, front), frontCell);
        EXPECT_EQ(R_CellForPoint(&s_world, back), backCell);
        EXPECT_NE(s_world.cellCasterBits, nullptr);
    })) << com_errorMessage;

    // Both leafs in cell 1: the tree collapses to one word.
    for (dleaf_t &leaf : map.leafs) {
        const int32_t cell = 1;
        std::memcpy(leaf.rendererData, &cell, 4);
    }
    ASSERT_TRUE(LoadCells([] {
        EXPECT_EQ(s_world.nodeCount, 1);
        // A leaf word holds the cell index plus one, so cell 1 is stored as 2.
        EXPECT_EQ(s_world.dpvsPlanes.nodes[0], 2);
    })) << com_errorMessage;
}

TEST_F(WorldCellsTest, CellBitsAndThePlaneLimit)
{
    for (size_t count : {128u, 129u}) {
        // The added cells are copies of cell 1, which has a valid tree and no portals, so any
        // number of them still loads.
        cells.resize(count, cells[1]);
        ASSERT_TRUE(LoadCells([count] {
            EXPECT_EQ(s_world.cellBitsCount, count <= 128 ? 16 : 32);
        })) << com_errorMessage;
    }
    // With 200 cells a node word holds plane indices up to 65334.
    cells.resize(200, cells[1]);
    // Node words have 16 bits, and planes are numbered after the cell values, as cell count + 1 +
    // plane. With 200 cells, 201 + 65334 = 65535 just fits, and 65335 would overflow. The plane
    // list grows to 65336 so that both indices exist and only the limit can refuse the second.
    const dplane_t plane = map.planes[size_t(map.nodes[0].planeNum)];
    map.planes.resize(65336, plane);
    map.nodes[0].planeNum = 65334;
    ASSERT_TRUE(LoadCells()) << com_errorMessage;
    map.nodes[0].planeNum = 65335;
    Apply();
    EXPECT_FALSE(Load({}, BSP_VERSION, true));
    // The literal is split because a hex escape takes in all hex digits that follow, and the E of
    // ERROR is one.
    EXPECT_STREQ(com_errorMessage, "\x15" "ERROR: Max planes exceeded");
}

TEST_F(WorldCellsTest, BadIndicesAreRefused)
{
    struct Case {
        const char *what;
        std::function<void(WorldCellsTest &)> spoil;
        const char *message;
    };
    // Most cases go just past a limit: with four trees the highest index is 3, and with two cells
    // it is 1. The ranges in the messages leave out their end, so "0..2 not in [0, 1)" means two
    // portals were asked for and one exists.
    const Case cases[] = {
        {"tree index", [](WorldCellsTest &t) { t.SetCell(1, 4, 1, 0); }, "cell 1 names AABB tree 4 of 4"},
        {"tree children", [](WorldCellsTest &t) { t.aabb[2] = 4; }, "AABB tree 0 has children past"},
        {"tree surfaces", [](WorldCellsTest &t) { t.aabb[1] = 3; }, "AABB tree 0 names surfaces 0..3 of 2"},
        {"portal range", [](WorldCellsTest &t) { t.SetCell(0, 0, 0, 2); }, "cell 0 portals 0..2 not in [0, 1)"},
        {"portal cell", [](WorldCellsTest &t) { t.portal[1] = 2; }, "portal 0 names cell 2 of 2"},
        {"portal plane", [](WorldCellsTest &t) { t.portal[0] = 100000u; }, "portal 0 names plane 100000"},
        {"portal vertices", [](WorldCellsTest &t) { t.portal[2] = 1; }, "portal 0 vertices 1..4 not in [0, 3)"},
        {"probe count", [](WorldCellsTest &t) { t.cells[0][44] = 68; }, "cell 0 lists 68 reflection probes"},
        {"probe index", [](WorldCellsTest &t) { t.cells[0][44] = 1; t.cells[0][45] = 1; },
         "cell 0 uses reflection probe 1 of 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture for each case.
        TearDown();
        // Ending on SetUp keeps the calls paired, as GoogleTest runs one more TearDown after the
        // test body.
        SetUp();
        c.spoil(*this);
        Apply();
        EXPECT_FALSE(Load({}, BSP_VERSION, true));
        EXPECT_NE(std::string(com_errorMessage).find(c.message), std::string::npos) << com_errorMessage;
    }
}

} // namespace

// Both leafs in cell 1, whose tree is one leaf over surface 1; the two-bone model on disk.
class WorldStaticModelsTest : public WorldCellsTest {
public:
    // The base class gave leaf i to cell i. Putting both leafs into cell 1 files a model there
    // whichever side of the plane it stands on.
    void SetUp() override
    {
        WorldCellsTest::SetUp();
        for (dleaf_t &leaf : map.leafs) {
            const int32_t cell = 1;
            std::memcpy(leaf.rendererData, &cell, 4);
        }
        XModelFixture::WriteTwoBoneModel(m_fs, "main_shared/");
    }
    // Worldspawn, then one entity per entry of key/value text.
    void Entities(const std::vector<std::string> &bodies)
    {
        map.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
        for (const std::string &body : bodies)
            map.entities += "{\n" + body + "}\n";
    }
    // One misc_model entity at height 1. `smid` is the number that a lighting record uses to find
    // its model, so models in the same map should have different ones.
    static std::string Model(float x, float y, int smid = 1)
    {
        char text[256];
        std::snprintf(text, sizeof(text), "\"classname\" \"misc_model\"\n\"model\" \"xmodel/%s\"\n\"origin\" \"%g %g 1\"\n\"smid\" \"%d\"\n",
                      XModelFixture::kModel, double(x), double(y), smid);
        return text;
    }
    // Builds one lighting record per pair: the smid at byte 0, the lighting origin at 4, the grid
    // entry at 16, the primary light at 18 and a marker byte of 7 at 19. The grid entry and
    // primary light are shared by all the records of a call.
    void Lighting(const std::vector<std::pair<int32_t, std::array<float, 3>>> &records, uint16_t gridEntry = 0,
                  uint8_t primaryLight = 0)
    {
        std::vector<uint8_t> bytes;
        for (const auto &[smid, origin] : records) {
            uint8_t record[GFX_STATIC_MODEL_LIGHTING_SIZE] = {};
            std::memcpy(record, &smid, 4);
            std::memcpy(record + 4, origin.data(), 12);
            std::memcpy(record + 16, &gridEntry, 2);
            record[18] = primaryLight;
            record[19] = 7;
            bytes.insert(bytes.end(), record, record + sizeof(record));
        }
        world.extraLumps[LUMP_STATIC_MODEL_LIGHTING] = bytes;
    }
};

TEST_F(WorldStaticModelsTest, MiscModelsAreCreatedLitAndGivenProbes)
{
    // Probes 1 and 2 at x 64 and 128, listed by cell 1; the model lit from x 120 takes probe 2.
    world.reflectionProbeCount = 2;
    cells[1][44] = 2;
    cells[1][45] = 1;
    cells[1][46] = 2;
    Entities({Model(10, 10), Model(20, 20, 2) + "\"bake\" \"1\"\n", Model(30, 30, 3) + "\"angle\" \"90\"\n\"angles\" \"0 45 0\"\n"});
    // The records are in a different order from the entities, so they must be matched by smid. The
    // origin given here, not the model's own, picks the probe: x = 20 is 44 from probe 1 and 108
    // from probe 2, while x = 120 is 56 and 8 away.
    Lighting({{3, {20, 0, 0}}, {1, {120, 0, 0}}});
    ASSERT_TRUE(LoadCells([] {
        const GfxWorldDpvs &dpvs = s_world.dpvs;
        ASSERT_EQ(dpvs.smodelCount, 2u) << "a baked entity creates nothing";
        // Ordered by probe: the model of smid 3 (probe 1) comes first.
        const GfxStaticModelDrawInst &first = dpvs.smodelDrawInsts[1];
        // The names follow the order of the entities, not the array: `first` is smid 1 at index 1,
        // and `second` is smid 3 at index 0, because probe 1 sorts before probe 2.
        const GfxStaticModelDrawInst &second = dpvs.smodelDrawInsts[0];
        EXPECT_STREQ(XModelGetName(first.model), XModelFixture::kModel) << "the xmodel folder is dropped";
        EXPECT_EQ(first.smid, 1);
        EXPECT_EQ(dpvs.smodelInsts[1].lightingOrigin[0], 120.0f);
        EXPECT_EQ(first.lightingByte, 7);
        EXPECT_EQ(first.reflectionProbeIndex, 2);
        EXPECT_EQ(second.reflectionProbeIndex, 1);
        EXPECT_EQ(first.flags & GFX_STATIC_MODEL_NO_SHADOW, uint32_t(GFX_STATIC_MODEL_NO_SHADOW))
            << "no material of the model casts shadows";
        // "angle" wins over "angles": a quarter turn about z.
        EXPECT_NEAR(second.axis[0][1], 1.0f, 1e-6f);
        EXPECT_EQ(dpvs.smodelInsts[0].mins[0], 30.0f);
        EXPECT_EQ(s_world.cells[1].aabbTree->smodelIndexCount, 2);
        ASSERT_NE(s_world.dpvs.smodelCastsShadow, nullptr);
    })) << com_errorMessage;

    // Without lighting records a model stays unlit at the world origin, nearest probe 1.
    world.extraLumps.erase(LUMP_STATIC_MODEL_LIGHTING);
    ASSERT_TRUE(LoadCells([] {
        ASSERT_EQ(s_world.dpvs.smodelCount, 2u);
        // 0xFF marks a model without a lighting record. Its lighting origin stays at 0, which is
        // 64 from probe 1 and 128 from probe 2.
        EXPECT_EQ(s_world.dpvs.smodelDrawInsts[0].lightingByte, 0xFF);
        EXPECT_EQ(s_world.dpvs.smodelInsts[0].lightingOrigin[0], 0.0f);
        EXPECT_EQ(s_world.dpvs.smodelDrawInsts[0].reflectionProbeIndex, 1);
    })) << com_errorMessage;
}

TEST_F(WorldStaticModelsTest, CrowdedLeavesSplitIntoGroups)
{
    // Seven models are the most that this leaf keeps to itself, and the eighth makes it split.
    for (int models : {7, 8}) {
        SCOPED_TRACE(models);
        std::vector<std::string> bodies;
        for (int i = 0; i < models; ++i)
            bodies.push_back(Model(10, float(i), i + 1));
        Entities(bodies);
        ASSERT_TRUE(LoadCells([models] {
            const GfxCell &cell = s_world.cells[1];
            const GfxAabbTree &root = *cell.aabbTree;
            EXPECT_EQ(root.smodelIndexCount, models);
            if (models == 7) {
                EXPECT_EQ(root.childCount, 0);
                return;
            }
            // All in the lower-x half: the surfaces keep a child and the eight form one.
            ASSERT_EQ(root.childCount, 2);
            // The root is still the first tree of the cell; the two new children come right after
            // it.
            ASSERT_EQ(cell.aabbTreeCount, 3);
            const GfxAabbTree &surfaces = cell.aabbTree[1];
            const GfxAabbTree &group = cell.aabbTree[2];
            EXPECT_EQ(surfaces.surfaceCount, root.surfaceCount);
            EXPECT_EQ(surfaces.smodelIndexCount, 0);
            EXPECT_EQ(group.surfaceCount, 0);
            ASSERT_EQ(group.smodelIndexCount, 8);
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(group.smodelIndexes[i], i);
            EXPECT_EQ(group.maxs[1], 7.0f);
        })) << com_errorMessage;
    }
}

TEST_F(WorldStaticModelsTest, BadEntitiesAndLightingAreRefused)
{
    // The image alone, without cells: the clip map refuses some of these entities first.
    std::string many = Model(0, 0);
    // The model's own four pairs plus 64 more go past the limit of 64.
    for (int i = 0; i < GFX_MAX_SPAWN_VARS; ++i)
        many += "\"k" + std::to_string(i) + "\" \"v\"\n";
    struct Case {
        const char *what;
        std::string body;
        uint16_t gridEntry;
        const char *message;
    };
    // A model that cannot be found is replaced by a default one, which does not exist here either,
    // so the message names the default. Grid entry 0 is accepted in a map without a light grid, as
    // the other tests show, but entry 5 is refused.
    const Case cases[] = {
        {"no classname", "\"origin\" \"0 0 0\"\n", 0, "entity without a classname"},
        {"too many pairs", many, 0, "MAX_SPAWN_VARS (64) reached"},
        {"no origin", "\"classname\" \"misc_model\"\n\"model\" \"x\"\n", 0, "no origin specified"},
        {"no model", "\"classname\" \"misc_model\"\n\"origin\" \"1 2 3\"\n", 0, "no model specified in misc_model at (1 2 3)"},
        {"bad origin", "\"classname\" \"misc_model\"\n\"model\" \"x\"\n\"origin\" \"nan 0 0\"\n", 0, "bad origin"},
        {"missing model", "\"classname\" \"misc_model\"\n\"model\" \"missing\"\n\"origin\" \"1 2 3\"\n", 0,
         "could not find xmodel 'default_static_model'"},
        {"grid entry", Model(10, 10), 5, "names light grid entry 5 of 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Entities({c.body});
        Lighting({{1, {0, 0, 0}}}, c.gridEntry);
        EXPECT_FALSE(Load());
        EXPECT_NE(std::string(com_errorMessage).find(c.message), std::string::npos) << com_errorMessage;
    }
}

// A two-cell map from the writer through the map start and the world load: surfaces, lightmaps,
// light grid, probes, portals, static models and an omni primary light.
TEST_F(WorldStaticModelsTest, TwoCellMapLoadsWholeForAClientAndOnlyItsNamesForTheServer)
{
    // Undoes the set-up of this fixture, so that leaf i is in cell i again and the two models land
    // in different cells.
    for (size_t i = 0; i < map.leafs.size(); ++i) {
        const int32_t cell = int32_t(i);
        std::memcpy(map.leafs[i].rendererData, &cell, 4);
    }
    // Load sets this as well, but Material_Register below runs before Load.
    rgp.defaultMaterial = &m_default.material;
    // Registered ahead of the load under the name that the quads' material resolves to. The flag
    // lets the floor enter the omni light's shadow list, which is checked further down.
    Material_Register("wpc/floor", 9, true, -1)->info.gameFlags = MTL_GAMEFLAG_CASTS_SHADOW;
    world.surfaces[0].lightmapIndex = 0;
    world.surfaces[1].lightmapIndex = 1;
    world.lightmapCount = 2;
    world.reflectionProbeCount = 2;
    const uint16_t lo[3] = {4, 5, 6}, hi[3] = {5, 5, 6};
    world.lightGridHeader = GfxWorldWriter::LightGridHeader(lo, hi, 0, {0, GFX_LIGHTGRID_EMPTY_ROW});
    world.lightGridRows = {5, 0, 1, 0, 6, 0, 2, 0, 0, 0, 0, 0, 1, 2, 0, 0};
    world.lightGridEntries = {{0, 2, 255}, {0, 255, 3}};
    world.lightGridColorCount = 1;
    DiskPrimaryLight omni = BspMapBuilder::Light(GFX_LIGHT_TYPE_OMNI, "e2e_light");
    omni.vecB[0] = omni.vecB[1] = 32.0f;
    map.AddPrimaryLight(omni);
    // The omni light refers to its definition by name, so the file has to exist before the load.
    Write("lights/e2e_light", std::string(1, '\x61'));
    // One model on each side of the plane x = 0, so that each cell gets exactly one.
    Entities({Model(10, 10, 1), Model(-10, 10, 2)});
    Lighting({{1, {10, 10, 1}}, {2, {-10, 10, 1}}}, 0, 2);
    const dnode_t node = map.nodes[0];

    // Held in an optional so that the capture can be ended before the second load.
    std::optional<EnginePrintCapture> prints(std::in_place);
    ASSERT_TRUE(LoadCells([&] {
        // Surfaces in draw order, and where each one went.
        ASSERT_EQ(s_world.models[0].surfaceCount, 2u);
        // Sorted before the comparison because only the set of slots matters: each surface must
        // have gone to a slot of its own.
        std::vector<uint16_t> slots(s_world.dpvs.sortedSurfIndex, s_world.dpvs.sortedSurfIndex + 2);
        std::sort(slots.begin(), slots.end());
        EXPECT_EQ(slots, (std::vector<uint16_t>{0, 1}));
        EXPECT_STREQ(s_world.dpvs.surfaces[0].material->info.name, "wpc/floor");
        // Lighting: one merged lightmap, the grid, the default probe and two more.
        ASSERT_EQ(s_world.draw.lightmapCount, 1);
        EXPECT_STREQ(s_world.draw.lightmaps[0].secondary->name, "*lightmap0_secondary");
        EXPECT_EQ(s_world.lightGrid.entryCount, 2u);
        EXPECT_EQ(s_world.draw.reflectionProbeCount, 3u);
        // Cells: the plane tree splits them; cell 0's portal leads into cell 1.
        ASSERT_EQ(s_world.dpvsPlanes.cellCount, 2);
        EXPECT_EQ(s_world.cells[0].portals[0].cell, &s_world.cells[1]);
        const CollisionPlane &plane = s_world.dpvsPlanes.planes[node.planeNum];
        const float front[3] = {plane.normal[0] * 10, plane.normal[1] * 10, plane.normal[2] * 10 + 1};
        const int frontCell = node.children[0] < 0 ? -(node.children[0] + 1) : -9;
        EXPECT_EQ(R_CellForPoint(&s_world, front), frontCell);
        // Static models: each filed into the cell of its origin, both lit by the omni light.
        ASSERT_EQ(s_world.dpvs.smodelCount, 2u);
        int filed = 0;
        for (int c = 0; c < 2; ++c) {
            const GfxAabbTree &root = *s_world.cells[c].aabbTree;
            EXPECT_EQ(root.smodelIndexCount, 1) << "cell " << c;
            filed += root.smodelIndexCount;
        }
        EXPECT_EQ(filed, 2);
        EXPECT_EQ(s_world.dpvs.smodelDrawInsts[0].primaryLightIndex, 2);
        // Shadows: the omni light (light 2 after "no light" and the sun) reaches both quads; the
        // models' materials cast none.
        ASSERT_EQ(s_world.primaryLightCount, 3u);
        EXPECT_EQ(s_world.sunPrimaryLightIndex, 1u);
        // Shadow lists are indexed by primary light, so the omni light's list is number 2.
        const GfxShadowGeometry &shadows = s_world.shadowGeom[2];
        ASSERT_EQ(shadows.surfaceCount, 2);
        EXPECT_EQ(shadows.sortedSurfIndex[0], 0);
        EXPECT_EQ(shadows.sortedSurfIndex[1], 1);
        EXPECT_EQ(shadows.smodelCount, 0);
        EXPECT_EQ(s_world.shadowGeom[1].surfaceCount, 0) << "the sun has no list";
        ASSERT_NE(s_world.sunLight, nullptr);
        EXPECT_EQ(s_world.sunLight->type, GFX_LIGHT_TYPE_DIR);
    })) << com_errorMessage;
    // A missing sun file is only a warning; the load goes on and the world still gets its sun
    // light.
    EXPECT_TRUE(prints->Saw("WARNING: couldn't load sun file 'sun/test.sun'\n"));
    prints.reset();

    // The same map, cells included, must stop after the names on a server, so the surfaces, shadow
    // lists and sun light stay null.
    RendererTest_SetLoadForRenderer(false);
    ASSERT_TRUE(LoadCells([] {
        EXPECT_STREQ(s_world.baseName, "test");
        EXPECT_EQ(s_world.models, nullptr);
        EXPECT_EQ(s_world.dpvs.surfaces, nullptr);
        EXPECT_EQ(s_world.shadowGeom, nullptr);
        EXPECT_EQ(s_world.sunLight, nullptr);
    })) << com_errorMessage;
}
