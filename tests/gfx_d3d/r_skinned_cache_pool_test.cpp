#include <cstdint>

#include <gtest/gtest.h>

#include "gfx_d3d/r_buffers.h"
#include "gfx_d3d/r_skinned_verts.h"
#include "gfx_d3d/r_test_support.h"

namespace {

class RendererSkinnedCachePool : public RendererTest {
protected:
    void TearDown() override
    {
        R_ReleaseSkinnedCacheVbPool();
        RendererTest::TearDown();
    }
};

// The level's asset sizes the cache: a size the cache already has keeps its buffers, another
// size releases them before making new ones, and a count no cache could hold leaves it alone.
TEST_F(RendererSkinnedCachePool, TheAssetsCountSizesTheCacheOnce)
{
    RendererTest_SetLoadForRenderer(true);
    struct Step {
        uint32_t count;
        int total;
        bool remade;
    };
    const Step steps[] = {
        {64, 64 * GFX_SKINNED_VERTEX_SIZE, true},
        {64, 64 * GFX_SKINNED_VERTEX_SIZE, false},
        {0, 64 * GFX_SKINNED_VERTEX_SIZE, false},
        {GFX_MAX_SKINNED_CACHE_VERTS + 1u, 64 * GFX_SKINNED_VERTEX_SIZE, false},
        {0xFFFFFFFFu, 64 * GFX_SKINNED_VERTEX_SIZE, false},
        {96, 96 * GFX_SKINNED_VERTEX_SIZE, true},
    };
    const int liveBefore = D3D11Null_LiveObjectCount();
    int liveWithCache = -1;
    SkinnedVerts asset = {"skinnedVerts", 0};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.count);
        const ID3D11Buffer *before = gfxBuf.skinnedCacheVbPool[0].buffer;
        asset.maxSkinnedVerts = s.count;
        R_CreateSkinnedCacheVbPool(&asset);
        for (const GfxDynamicVertexBuffer &vb : gfxBuf.skinnedCacheVbPool) {
            EXPECT_EQ(s.total, vb.total);
            ASSERT_NE(nullptr, vb.buffer);
            EXPECT_NE(nullptr, vb.verts);
            EXPECT_EQ(static_cast<unsigned>(s.total), vb.buffer->desc.ByteWidth);
        }
        if (!s.remade) {
            EXPECT_EQ(before, gfxBuf.skinnedCacheVbPool[0].buffer);
        }
        // The old pool's objects are gone: a remade cache holds as many as the first one.
        if (liveWithCache < 0)
            liveWithCache = D3D11Null_LiveObjectCount();
        EXPECT_EQ(liveWithCache, D3D11Null_LiveObjectCount());
    }
    EXPECT_GE(liveWithCache, liveBefore + GFX_SKINNED_CACHE_FRAMES);
    R_CreateSkinnedCacheVbPool(nullptr);
    EXPECT_EQ(96 * GFX_SKINNED_VERTEX_SIZE, gfxBuf.skinnedCacheVbPool[0].total);
    R_ReleaseSkinnedCacheVbPool();
    EXPECT_EQ(liveBefore, D3D11Null_LiveObjectCount());
    for (const GfxDynamicVertexBuffer &vb : gfxBuf.skinnedCacheVbPool) {
        EXPECT_EQ(0, vb.total);
        EXPECT_EQ(nullptr, vb.verts);
    }
}

} // namespace
