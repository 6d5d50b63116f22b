/*
 * Checks the renderer's buffer helpers against a null D3D11 device that keeps buffer bytes in
 * memory and counts calls. Static loads go through a caller's pointer slot, and whether a device
 * buffer appears depends on loading for the renderer, so tests that expect one switch it on first.
 * Buffers made in a test are released there by the matching free or shutdown call.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "gfx_d3d/r_buffers.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "universal/com_memory.h"

namespace {

class RendererBuffers : public RendererTest {};

TEST_F(RendererBuffers, WithoutLoadingForTheRendererNoBufferIsMade)
{
    uint8_t verts[64] = {};
    uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    // Both slots start with non-null marker values, so the checks can tell a slot that was cleared
    // from one left untouched. With loading off the two loaders differ: the vertex slot becomes
    // null, while the index slot keeps its marker.
    void *vertexSlot = reinterpret_cast<void *>(0x12345678);
    void *indexSlot = reinterpret_cast<void *>(0xCAFEF00D);
    const int calls = D3D11Null_CallCount();
    Load_VertexBuffer(&vertexSlot, verts, sizeof(verts));
    Load_IndexBuffer(&indexSlot, indices, 6);
    EXPECT_EQ(vertexSlot, nullptr);
    EXPECT_EQ(indexSlot, reinterpret_cast<void *>(0xCAFEF00D));
    EXPECT_EQ(D3D11Null_CallCount(), calls);
}

TEST_F(RendererBuffers, WithTheNullDeviceStaticBuffersHoldTheirBytes)
{
    RendererTest_SetLoadForRenderer(true);
    uint8_t verts[32];
    for (int i = 0; i < 32; ++i)
        verts[i] = static_cast<uint8_t>(i);
    void *vertexSlot = nullptr;
    Load_VertexBuffer(&vertexSlot, verts, sizeof(verts));
    ASSERT_NE(vertexSlot, nullptr);
    auto *buffer = static_cast<ID3D11Buffer *>(vertexSlot);
    EXPECT_EQ(buffer->desc.ByteWidth, 32u);
    EXPECT_EQ(buffer->Bytes()[31], 31);
    // Starts non-null so that the null check proves the loader wrote the slot when given no source
    // data.
    void *emptySlot = reinterpret_cast<void *>(1);
    Load_VertexBuffer(&emptySlot, nullptr, 32);
    EXPECT_EQ(emptySlot, nullptr);
    // Locks 8 bytes from offset 4. Byte i was filled with the value i, so the first locked byte
    // reads 4.
    uint8_t *locked = static_cast<uint8_t *>(R_LockVertexBuffer(dx.context, buffer, 4, 8, D3D11_MAP_WRITE));
    EXPECT_EQ(locked[0], 4);
    R_UnlockVertexBuffer(dx.context, buffer);
    R_FreeStaticVertexBuffer(buffer);
}

// Every buffer carries its creator's label as its debug name; data under another GUID names
// nothing.
TEST_F(RendererBuffers, BuffersAreNamedByTheirCreators)
{
    RendererTest_SetLoadForRenderer(true);
    uint8_t verts[32] = {};
    uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    void *vertexSlot = nullptr;
    void *indexSlot = nullptr;
    Load_VertexBuffer(&vertexSlot, verts, sizeof(verts));
    Load_IndexBuffer(&indexSlot, indices, 6);
    ASSERT_NE(vertexSlot, nullptr);
    ASSERT_NE(indexSlot, nullptr);
    EXPECT_STREQ(static_cast<ID3D11Buffer *>(vertexSlot)->DebugName(), "Load_VertexBuffer");
    EXPECT_STREQ(static_cast<ID3D11Buffer *>(indexSlot)->DebugName(), "Load_IndexBuffer");
    GfxMeshData mesh{};
    R_InitDynamicMesh(&mesh, 6, 4, 32);
    ASSERT_NE(mesh.indexBuffer, nullptr);
    ASSERT_NE(mesh.vb.buffer, nullptr);
    EXPECT_STREQ(mesh.indexBuffer->DebugName(), "R_InitDynamicMesh");
    EXPECT_STREQ(mesh.vb.buffer->DebugName(), "Dynamic Vertex Buffer");
    mesh.vb.buffer->SetPrivateData(GUID{}, 4, "data");
    EXPECT_STREQ(mesh.vb.buffer->DebugName(), "Dynamic Vertex Buffer");
    R_ShutdownDynamicMesh(&mesh);
    R_FreeStaticVertexBuffer(static_cast<ID3D11Buffer *>(vertexSlot));
    R_FreeStaticIndexBuffer(static_cast<ID3D11Buffer *>(indexSlot));
}

TEST_F(RendererBuffers, SkinnedCachePoolHasTwoFrames)
{
    R_InitSkinnedCacheVbPool(65536);
    for (const GfxDynamicVertexBuffer &vb : gfxBuf.skinnedCacheVbPool) {
        // 2097152 bytes, which is 32 times the 65536 passed to the init call.
        EXPECT_EQ(vb.total, 2 * 1024 * 1024);
        EXPECT_EQ(vb.used, 0);
        EXPECT_EQ(vb.buffer, nullptr);
        EXPECT_NE(vb.verts, nullptr);
    }
    // Entries without a device buffer stay as they are.
    R_ShutdownSkinnedCacheVbPool();
    for (GfxDynamicVertexBuffer &vb : gfxBuf.skinnedCacheVbPool) {
        EXPECT_NE(vb.verts, nullptr);
        // Shutdown left the system memory in place, so the test frees it and resets the entry;
        // otherwise the global pool would keep a dangling pointer.
        Z_VirtualFree(vb.verts);
        vb = GfxDynamicVertexBuffer{};
    }
}

} // namespace
