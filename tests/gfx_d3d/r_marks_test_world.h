#pragma once
// A render world for the mark and box-query tests, built in memory: triangles as world surfaces
// (three vertices each, unlit unless asked), two cells split at x = 0 whose trees both list every
// static surface and every static model, brush models over the surfaces added after the world's,
// and the fragments each batch of a mark search hands back.
#include <algorithm>
#include <cstring>
#include <vector>

#include "EffectsCore/fx_marks.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_marks.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_xsurface.h"
#include "universal/com_pack.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"

struct MarksTestWorld {
    GfxWorld world{};
    std::vector<GfxSurface> surfaces;
    std::vector<GfxWorldVertex> verts;
    std::vector<uint16_t> indices;
    std::vector<uint16_t> sorted;
    std::vector<GfxBrushModel> models;
    std::vector<GfxStaticModelInst> smodelInsts;
    std::vector<GfxStaticModelDrawInst> smodelDrawInsts;
    std::vector<uint16_t> treeSmodels;
    GfxAabbTree trees[2]{};
    GfxCell cells[2]{};
    CollisionPlane split{};
    uint16_t nodes[4] = {3, 3, 1, 2}; // plane 0: x > 0 is cell 0, the rest cell 1
    int staticCount = -1;             // surfaces of the world model; -1 until the first brush model

    // A triangle surface (vertex order as given, facing (A - B) x (C - B)); returns its index.
    int AddTriangle(const float a[3], const float b[3], const float c[3], Material *material,
                    uint8_t lightmapIndex = 31, uint8_t probeIndex = 0)
    {
        const float *points[3] = {a, b, c};
        GfxSurface s{};
        s.vertexDataOffset0 = int32_t(verts.size() * sizeof(GfxWorldVertex));
        s.vertexCount = 3;
        s.triCount = 1;
        s.baseIndex = int32_t(indices.size());
        s.material = material;
        s.lightmapIndex = lightmapIndex;
        s.reflectionProbeIndex = probeIndex;
        s.primaryLightIndex = 1;
        float ab[3], cb[3], n[3];
        Vec3Sub(a, b, ab);
        Vec3Sub(c, b, cb);
        Vec3Cross(ab, cb, n);
        Vec3Normalize(n);
        for (int i = 0; i < 3; ++i) {
            GfxWorldVertex v{};
            Vec3Copy(points[i], v.xyz);
            v.normal = Com_PackUnitVec3(n);
            const float lmap[2] = {0.25f * float(i), 0.5f};
            v.lmapCoord = Com_PackUnitVec2(lmap);
            verts.push_back(v);
            indices.push_back(uint16_t(i));
        }
        for (int k = 0; k < 3; ++k) {
            s.mins[k] = std::min({a[k], b[k], c[k]});
            s.maxs[k] = std::max({a[k], b[k], c[k]});
        }
        surfaces.push_back(s);
        return int(surfaces.size()) - 1;
    }

    // A brush model over the surfaces from first on; the surfaces before the first brush model
    // are the world's.
    int AddBrushModel(int first, int count)
    {
        if (staticCount < 0)
            staticCount = first;
        GfxBrushModel m{};
        m.startSurfIndex = first;
        m.surfaceCount = uint32_t(count);
        models.push_back(m);
        return int(models.size());
    }

    int AddStaticModel(XModel *model, const float origin[3], float half, float scale = 1.0f)
    {
        GfxStaticModelDrawInst d{};
        d.model = model;
        d.scale = scale;
        Vec3Copy(origin, d.origin);
        d.axis[0][0] = d.axis[1][1] = d.axis[2][2] = 1.0f;
        d.primaryLightIndex = 3;
        d.reflectionProbeIndex = 4;
        smodelDrawInsts.push_back(d);
        GfxStaticModelInst inst{};
        for (int k = 0; k < 3; ++k) {
            inst.mins[k] = origin[k] - half;
            inst.maxs[k] = origin[k] + half;
        }
        smodelInsts.push_back(inst);
        return int(smodelInsts.size()) - 1;
    }

    // Makes it the renderer's world.
    void Finish()
    {
        const int worldSurfaces = staticCount < 0 ? int(surfaces.size()) : staticCount;
        GfxBrushModel worldModel{};
        worldModel.surfaceCount = uint32_t(worldSurfaces);
        models.insert(models.begin(), worldModel);
        sorted.resize(worldSurfaces + 1);
        for (int i = 0; i < worldSurfaces; ++i)
            sorted[i] = uint16_t(i);
        treeSmodels.resize(smodelInsts.size() + 1);
        for (size_t i = 0; i < smodelInsts.size(); ++i)
            treeSmodels[i] = uint16_t(i);
        split.normal[0] = 1.0f;
        SetPlaneSignbits(&split);
        for (int c = 0; c < 2; ++c) {
            GfxAabbTree &t = trees[c];
            t = GfxAabbTree{};
            for (int k = 0; k < 3; ++k) {
                t.mins[k] = -1000.0f;
                t.maxs[k] = 1000.0f;
            }
            t.surfaceCount = uint16_t(worldSurfaces);
            t.smodelIndexCount = uint16_t(smodelInsts.size());
            t.smodelIndexes = treeSmodels.data();
            cells[c].aabbTree = &t;
            cells[c].aabbTreeCount = 1;
        }
        world.name = "marks_test";
        world.planeCount = 1;
        world.dpvsPlanes.cellCount = 2;
        world.dpvsPlanes.planes = &split;
        world.dpvsPlanes.nodes = nodes;
        world.cellBitsCount = 16;
        world.cells = cells;
        world.surfaceCount = int32_t(surfaces.size());
        world.modelCount = int32_t(models.size());
        world.models = models.data();
        world.draw.vertexData0 = reinterpret_cast<uint8_t *>(verts.data());
        world.draw.vertexDataSize0 = uint32_t(verts.size() * sizeof(GfxWorldVertex));
        world.draw.indices = indices.data();
        world.draw.indexCount = uint32_t(indices.size());
        GfxWorldDpvs &dpvs = world.dpvs;
        dpvs.staticSurfaceCount = uint32_t(worldSurfaces);
        dpvs.surfaces = surfaces.data();
        dpvs.sortedSurfIndex = sorted.data();
        dpvs.smodelCount = uint32_t(smodelInsts.size());
        dpvs.smodelInsts = smodelInsts.data();
        dpvs.smodelDrawInsts = smodelDrawInsts.data();
        rgp.world = &world;
    }

    ~MarksTestWorld()
    {
        if (rgp.world == &world)
            rgp.world = nullptr;
    }
};

// A collision tree of one leaf over triangle 0 of its list, for any box.
struct WholeTree {
    XSurfaceCollNode node{{0, 0, 0}, {65535, 65535, 65535}, 0, 0x8001};
    XSurfaceCollLeaf leaf{0};
    XSurfaceCollTree tree{};
    WholeTree()
    {
        for (int k = 0; k < 3; ++k) {
            tree.trans[k] = 1000.0f;
            tree.scale[k] = 1.0f;
        }
        tree.nodeCount = 1;
        tree.nodes = &node;
        tree.leafCount = 1;
        tree.leafs = &leaf;
    }
};

inline GfxPackedVertex MarksTest_Vertex(float x, float y, float z)
{
    GfxPackedVertex v{};
    Vec3Set(v.xyz, x, y, z);
    const float up[3] = {0.0f, 0.0f, 1.0f};
    v.normal = Com_PackUnitVec3(up);
    return v;
}

// A static model whose LOD 0 has `count` surfaces, each the floor triangle (8,0)-(0,0)-(0,8).
struct ManySurfaceModel {
    XModel model{};
    std::vector<XSurface> surfs;
    std::vector<Material *> skins;
    GfxPackedVertex verts[3] = {MarksTest_Vertex(8, 0, 0), MarksTest_Vertex(0, 0, 0), MarksTest_Vertex(0, 8, 0)};
    uint16_t tris[1][3] = {{0, 1, 2}};
    WholeTree tree;
    XSurfaceVertList list{0, 3, 0, 1, &tree.tree};

    ManySurfaceModel(int count, Material *material) : surfs(count), skins(count, material)
    {
        for (XSurface &s : surfs) {
            s.vertListCount = 1;
            s.vertList = &list;
            s.vertCount = 3;
            s.triCount = 1;
            s.triIndices = tris;
            s.verts0 = verts;
            s.flags = XSURFACE_FLAG_SKINNED; // no bar to static models
        }
        model.name = "many_surfaces";
        model.numLods = 1;
        model.numsurfs = uint8_t(count);
        model.surfs = surfs.data();
        model.surfMaterials = skins.data();
        model.lodInfo[0].numsurfs = uint16_t(count);
    }
};

// One batch as the search handed it over.
struct MarkBatch {
    std::vector<FxMarkTri> tris;
    std::vector<FxMarkPoint> points;
    float origin[3];
    float texCoordAxis[3];
};

inline void MarksTest_CollectBatch(void *userData, int triCount, const FxMarkTri *tris, int pointCount,
                                   const FxMarkPoint *points, const float origin[3], const float texCoordAxis[3])
{
    MarkBatch batch;
    batch.tris.assign(tris, tris + triCount);
    batch.points.assign(points, points + pointCount);
    Vec3Copy(origin, batch.origin);
    Vec3Copy(texCoordAxis, batch.texCoordAxis);
    static_cast<std::vector<MarkBatch> *>(userData)->push_back(batch);
}

// A mark material of these game flags and surface-type bits.
inline Material MarksTest_Material(const char *name, uint32_t gameFlags = 0, uint32_t surfaceTypes = 0,
                                   uint8_t sortKey = 8)
{
    Material m{};
    m.info.name = name;
    m.info.gameFlags = gameFlags;
    m.info.surfaceTypeMask = surfaceTypes;
    m.info.sortKey = sortKey;
    return m;
}

// Marks straight above (+z), the mark's texture axis along +x.
inline constexpr float kMarksTestUp[3][3] = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};

// A world, a surface and a mark material, and the batches of the last search.
struct MarksSearchFixture {
    MarksTestWorld m_world;
    Material m_surface = MarksTest_Material("surface");
    Material m_mark = MarksTest_Material("mark");
    std::vector<MarkBatch> m_batches;
    MarkFragmentTri m_tris[255];
    MarkFragmentPoint m_points[765];

    void Search(MarkInfo *info, int maxTris = 255, int maxPoints = 765)
    {
        m_batches.clear();
        R_MarkFragments(info, MarksTest_CollectBatch, &m_batches, maxTris, m_tris, maxPoints, m_points);
    }
};
