#pragma once
// A render world for the culling and emission tests, built in memory: static surfaces in sorted
// order with their visibility bytes, world keys from test materials, one cell whose AABB tree
// holds every surface and static model, and static models of one test model with four LODs.
#include <cstring>
#include <vector>

#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene_test_support.h"
#include "gfx_d3d/r_xsurface.h"
#include "xanim/xmodel.h"

// A material registered at a sorted index, with its template key.
struct EmitTestMaterial {
    Material material{};
    explicit EmitTestMaterial(int index, uint8_t cameraRegion = 0, uint32_t gameFlags = 0x40, uint8_t sortKey = 8)
    {
        material.info.name = "emit_test";
        material.info.gameFlags = gameFlags;
        material.info.sortKey = sortKey;
        material.cameraRegion = cameraRegion;
        DrawSurf_Set(&material.info.drawSurf, DRAWSURF_MATERIAL_SORTED_INDEX, static_cast<uint32_t>(index));
        DrawSurf_Set(&material.info.drawSurf, DRAWSURF_PREPASS, MTL_PREPASS_NONE);
        DrawSurf_Set(&material.info.drawSurf, DRAWSURF_PRIMARY_SORT_KEY, sortKey);
        Register();
    }
    // Again after the registry was emptied (a fixture's SetUp).
    void Register()
    {
        rgp.sortedMaterials[DrawSurf_Get(material.info.drawSurf, DRAWSURF_MATERIAL_SORTED_INDEX)] = &material;
    }
    ~EmitTestMaterial()
    {
        rgp.sortedMaterials[DrawSurf_Get(material.info.drawSurf, DRAWSURF_MATERIAL_SORTED_INDEX)] = nullptr;
    }
};

// One model, every LOD a single rigid surface of the given material; LOD l is used up to
// 100 * (l + 1) units.
struct EmitTestModel {
    XModel model{};
    XSurface surfaces[MAX_LODS]{};
    Material *materials[MAX_LODS]{};
    explicit EmitTestModel(Material *material)
    {
        model.name = "emit_test_model";
        model.numLods = MAX_LODS;
        model.numsurfs = MAX_LODS;
        model.radius = 10.0f;
        model.surfs = surfaces;
        model.surfMaterials = materials;
        for (int lod = 0; lod < MAX_LODS; ++lod) {
            model.lodInfo[lod].dist = 100.0f * (lod + 1);
            model.lodInfo[lod].numsurfs = 1;
            model.lodInfo[lod].surfIndex = static_cast<uint16_t>(lod);
            materials[lod] = material;
        }
    }
};

struct EmitTestWorld {
    GfxWorld world{};
    GfxBrushModel worldModel{};
    std::vector<GfxSurface> surfaces;
    std::vector<uint16_t> sortedSurfIndex;
    std::vector<uint8_t> surfaceVis[3];
    std::vector<uint8_t> smodelVis[3];
    std::vector<uint8_t> keys;
    std::vector<uint8_t> castsSun;
    std::vector<uint8_t> casts;
    std::vector<GfxStaticModelInst> smodelInsts;
    std::vector<GfxStaticModelDrawInst> smodelDrawInsts;
    std::vector<GfxCell> cells;
    std::vector<GfxAabbTree> tree;
    std::vector<uint16_t> treeSmodels;

    // surfaceCount surfaces of the material, all in the lit range, bounds of a unit box at x = i.
    void Build(int surfaceCount, Material *material, int smodelCount = 0, const XModel *model = nullptr)
    {
        surfaces.assign(surfaceCount, GfxSurface{});
        sortedSurfIndex.resize(surfaceCount);
        for (int i = 0; i < surfaceCount; ++i) {
            GfxSurface &s = surfaces[i];
            s.material = material;
            s.flags = 0x01;
            s.primaryLightIndex = 2;
            s.mins[0] = float(i);
            s.maxs[0] = float(i) + 1.0f;
            s.maxs[1] = s.maxs[2] = 1.0f;
            sortedSurfIndex[i] = static_cast<uint16_t>(i);
        }
        worldModel.surfaceCount = static_cast<uint32_t>(surfaceCount);
        world.modelCount = 1;
        world.models = &worldModel;
        GfxWorldDpvs &dpvs = world.dpvs;
        dpvs.staticSurfaceCount = static_cast<uint32_t>(surfaceCount);
        dpvs.litSurfsEnd = static_cast<uint32_t>(surfaceCount);
        dpvs.surfaces = surfaces.data();
        dpvs.sortedSurfIndex = sortedSurfIndex.data();
        keys.assign(size_t(surfaceCount) * 8 + 8, 0);
        castsSun.assign(surfaceCount + 1, 0);
        casts.assign(surfaceCount + 1, 0);
        dpvs.surfaceMaterials = keys.data();
        dpvs.surfaceCastsSunShadow = castsSun.data();
        dpvs.surfaceCastsShadow = casts.data();
        smodelInsts.assign(smodelCount, GfxStaticModelInst{});
        smodelDrawInsts.assign(smodelCount, GfxStaticModelDrawInst{});
        for (int i = 0; i < smodelCount; ++i) {
            GfxStaticModelDrawInst &d = smodelDrawInsts[i];
            d.model = const_cast<XModel *>(model);
            d.scale = 1.0f;
            d.cullDist = 1000.0f;
            d.primaryLightIndex = 2;
            d.origin[0] = 10.0f;
            smodelInsts[i].mins[0] = 9.0f;
            smodelInsts[i].maxs[0] = 11.0f;
            smodelInsts[i].maxs[1] = smodelInsts[i].maxs[2] = 1.0f;
        }
        dpvs.smodelCount = static_cast<uint32_t>(smodelCount);
        dpvs.smodelInsts = smodelInsts.data();
        dpvs.smodelDrawInsts = smodelDrawInsts.data();
        for (int v = 0; v < 3; ++v) {
            surfaceVis[v].assign(surfaceCount + 1, 0);
            smodelVis[v].assign(smodelCount + 1, 0);
            dpvs.surfaceVisData[v] = surfaceVis[v].data();
            dpvs.smodelVisData[v] = smodelVis[v].data();
        }
        world.name = "emit_test";
        rgp.world = &world;
        R_InitWorldDrawSurfs();
    }

    // One cell holding every surface and static model under a root with two leaves: surfaces
    // [0, half) and static models [0, half) left of x = half, the rest right of it.
    void BuildCell()
    {
        const int n = static_cast<int>(surfaces.size());
        const int m = static_cast<int>(smodelInsts.size());
        treeSmodels.resize(m + 1);
        for (int i = 0; i < m; ++i)
            treeSmodels[i] = static_cast<uint16_t>(i);
        tree.assign(3, GfxAabbTree{});
        tree[0].childCount = 2;
        tree[0].childrenOffset = static_cast<int32_t>(sizeof(GfxAabbTree));
        tree[0].surfaceCount = static_cast<uint16_t>(n);
        tree[0].smodelIndexCount = static_cast<uint16_t>(m);
        tree[0].smodelIndexes = treeSmodels.data();
        tree[0].maxs[0] = float(n) + 1.0f;
        tree[0].maxs[1] = tree[0].maxs[2] = 1.0f;
        const int half = n / 2;
        tree[1] = tree[0];
        tree[1].childCount = 0;
        tree[1].surfaceCount = static_cast<uint16_t>(half);
        tree[1].smodelIndexCount = 0;
        tree[1].maxs[0] = float(half);
        tree[2] = tree[0];
        tree[2].childCount = 0;
        tree[2].startSurfIndex = static_cast<uint16_t>(half);
        tree[2].surfaceCount = static_cast<uint16_t>(n - half);
        tree[2].mins[0] = float(half);
        cells.assign(1, GfxCell{});
        cells[0].aabbTree = tree.data();
        cells[0].aabbTreeCount = 3;
        cells[0].maxs[0] = float(n) + 1.0f;
        world.cells = cells.data();
        world.dpvsPlanes.cellCount = 1;
    }

    ~EmitTestWorld()
    {
        if (rgp.world == &world)
            rgp.world = nullptr;
    }
};

// The stage lists of a view, and a LOD slot at the origin.
class EmitTest : public SceneFrameTest {
protected:
    GfxViewParms m_viewParms{};

    void SetUp() override
    {
        SceneFrameTest::SetUp();
        R_ToggleSmpFrame();
        rg.frontEndFrameCount = 1;
        R_InitSceneDrawSurfStages();
        rg.correctedLodParms[0] = GfxLodParms{};
        rg.correctedLodParms[0].ramp[0].rigid.scale = 1.0f;
        rg.correctedLodParms[0].valid = true;
    }
    void TearDown() override
    {
        rg.correctedLodParms[0] = GfxLodParms{};
        SceneFrameTest::TearDown();
    }
    int Count(int stage) const { return g_sceneDrawSurfs.drawSurfCount[stage].load(); }
    GfxDrawSurf Surf(int stage, int i) const { return g_sceneDrawSurfs.drawSurfs[stage][i]; }
    // The payload of a draw surface: its runs' counts in order, up to the terminator.
    static std::vector<uint32_t> RunCounts(GfxDrawSurf key)
    {
        const uint32_t *prim = R_GetPrimDrawSurfBuffer() + DrawSurf_Get(key, DRAWSURF_OBJECT_ID);
        std::vector<uint32_t> counts;
        while (*prim) {
            counts.push_back(*prim);
            prim += 2 + (*prim + 1) / 2;
        }
        return counts;
    }
};
