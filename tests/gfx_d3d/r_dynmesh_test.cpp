// Dynamic meshes: reservations that fit or leave the mesh unchanged, and the quad mesh.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx_d3d/r_dynmesh.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/r_volumes.h"

namespace {

class DynMesh : public RendererTest {
protected:
    // The caller owns both blocks and must keep them alive and unresized while the mesh is used.
    // Index room is counted in indices but vertex room in bytes: 4 vertices of 32 bytes give a
    // total of 128.
    GfxMeshData Mesh(int indices, int verts, std::vector<uint16_t> *indexBlock, std::vector<uint8_t> *vertBlock)
    {
        indexBlock->assign(indices, 0);
        vertBlock->assign(verts * 32, 0);
        GfxMeshData mesh{};
        mesh.indexCapacity = indices;
        mesh.indices = indexBlock->data();
        mesh.vertSize = 32;
        mesh.vb.total = verts * 32;
        mesh.vb.verts = vertBlock->data();
        return mesh;
    }
};

TEST_F(DynMesh, ReservationsFitExactlyOrChangeNothing)
{
    std::vector<uint16_t> indices;
    std::vector<uint8_t> verts;
    GfxMeshData mesh = Mesh(12, 4, &indices, &verts);
    uint16_t *out = nullptr;
    EXPECT_TRUE(R_ReserveMeshIndices(&mesh, 6, &out));
    EXPECT_EQ(out, indices.data());
    // Six of twelve indices are left, so eight are refused. The refusal must use up nothing, or
    // the next request for exactly six would fail.
    EXPECT_FALSE(R_ReserveMeshIndices(&mesh, 8, &out));
    EXPECT_TRUE(R_ReserveMeshIndices(&mesh, 6, &out)); // exactly what is left
    EXPECT_EQ(out, indices.data() + 6);
    // A marker value, to show that a refused reservation does not write the base vertex.
    uint16_t base = 99;
    EXPECT_FALSE(R_ReserveMeshVerts(&mesh, 5, &base));
    EXPECT_EQ(base, 99);
    EXPECT_TRUE(R_ReserveMeshVerts(&mesh, 3, &base));
    EXPECT_TRUE(R_ReserveMeshVerts(&mesh, 1, &base));
    EXPECT_EQ(base, 3);
    // Vertex 3 starts at byte 3 * 32 = 96.
    EXPECT_EQ(R_GetMeshVerts(&mesh, 3), verts.data() + 96);
    R_ResetMeshData(&mesh);
    EXPECT_EQ(mesh.indexCount, 0);
    EXPECT_EQ(mesh.vb.used, 0);
    // With no vertex memory mapped, even an empty mesh refuses vertices.
    mesh.vb.verts = nullptr;
    EXPECT_FALSE(R_ReserveMeshVerts(&mesh, 1, &base));
    EXPECT_EQ(R_GetMeshVerts(&mesh, 0), nullptr);
}

TEST_F(DynMesh, TheQuadMeshEndsWithSixIndicesAnd128BytesOverTheNullDevice)
{
    RendererTest_SetLoadForRenderer(true);
    GfxQuadMeshData quad{};
    std::vector<uint16_t> indices(6);
    GfxMeshData &mesh = quad.meshData;
    mesh.indexCapacity = 6;
    mesh.indices = indices.data();
    mesh.vertSize = sizeof(GfxVertex);
    // Room for exactly four vertices. The 64 bytes marked as used below would leave too little, so
    // R_InitQuadMesh has to start from an empty buffer.
    R_InitDynamicVertexBuffer(&mesh.vb, 4 * sizeof(GfxVertex));
    ASSERT_NE(mesh.vb.buffer, nullptr);
    mesh.vb.used = 64; // left from the last frame
    R_InitQuadMesh(&quad, 10, 20, 100, 50, 0.0f, 0.25f, 1.0f, 0.75f, 0xFF00FF00u);
    EXPECT_EQ(mesh.indexCount, 6);
    EXPECT_EQ(mesh.vb.used, 128);
    // The write pointer is gone once the quad is built, so the vertices are read from the device
    // buffer instead.
    EXPECT_EQ(mesh.vb.verts, nullptr);
    // Two triangles, 3-0-2 and 2-0-1, share the diagonal between vertices 0 and 2.
    EXPECT_EQ(indices, (std::vector<uint16_t>{3, 0, 2, 2, 0, 1}));
    const auto *v = reinterpret_cast<const GfxVertex *>(mesh.vb.buffer->Bytes());
    // Vertex 2 is the corner opposite the origin: 10 + 100 = 110 across and 20 + 50 = 70 down.
    EXPECT_EQ(v[2].xyzw[0], 110.0f);
    EXPECT_EQ(v[2].xyzw[1], 70.0f);
    EXPECT_EQ(v[2].xyzw[3], 1.0f);
    EXPECT_EQ(v[3].texCoord[0], 0.0f);
    EXPECT_EQ(v[3].texCoord[1], 0.75f);
    EXPECT_EQ(v[1].normal, uint32_t(GFX_PACKED_NORMAL_2D));
    EXPECT_EQ(v[0].color, 0xFF00FF00u);
    // The test created this buffer directly, so it releases it as well.
    mesh.vb.buffer->Release();
}

} // namespace

namespace {

// Each view keeps its full-screen quad as a quad mesh of the mesh data: six indices, four white
// vertices over the view's scene viewport in a device buffer, rebuilt when the viewport changes.
TEST_F(DynMesh, AViewsQuadIsAQuadMeshOverItsSceneViewport)
{
    RendererTest_SetLoadForRenderer(true);
    GfxViewInfo view{};
    // The second rectangle differs from the first, so the same view has to rebuild its quad.
    const int viewports[2][4] = {{10, 20, 640, 480}, {0, 0, 320, 240}};
    for (const auto &viewport : viewports) {
        std::memcpy(view.sceneViewport, viewport, sizeof(viewport));
        R_SetViewQuadMesh(&view, 1);
        const GfxQuadMeshData *quad = R_GetViewQuadMesh(1);
        EXPECT_EQ(quad->x, float(viewport[0]));
        EXPECT_EQ(quad->height, float(viewport[3]));
        const GfxMeshData &mesh = quad->meshData;
        EXPECT_EQ(mesh.indexCount, 6);
        // Still 128 bytes on the second pass: the rebuild replaces the four old vertices and does
        // not append to them.
        EXPECT_EQ(mesh.vb.used, 128);
        EXPECT_EQ(std::vector<uint16_t>(mesh.indices, mesh.indices + 6), (std::vector<uint16_t>{3, 0, 2, 2, 0, 1}));
        ASSERT_NE(mesh.vb.buffer, nullptr);
        EXPECT_EQ(mesh.vb.verts, nullptr) << "unlocked again";
        const auto *verts = reinterpret_cast<const GfxVertex *>(mesh.vb.buffer->Bytes());
        // For the first viewport the far corner is 10 + 640 = 650 and 20 + 480 = 500.
        EXPECT_EQ(verts[2].xyzw[0], float(viewport[0] + viewport[2]));
        EXPECT_EQ(verts[2].xyzw[1], float(viewport[1] + viewport[3]));
        EXPECT_EQ(verts[3].texCoord[1], 1.0f);
        EXPECT_EQ(verts[0].color, 0xFFFFFFFFu);
    }
    // The view's buffer belongs to the renderer, so the test lets the device shutdown release it
    // and does not call Release.
    RendererTest_SetLoadForRenderer(false);
    EXPECT_EQ(R_GetViewQuadMesh(1)->meshData.vb.buffer, nullptr) << "released with the device";
}

} // namespace
