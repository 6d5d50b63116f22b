// Vertex skinning: packing, rigid and blended surfaces, tension and the matrix ranges of a
// command's records.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_model_skin.h"
#include "gfx_d3d/r_xsurface.h"
#include "gfx_d3d/r_test_support.h"
#include "qcommon/dvar.h"
#include "universal/com_pack.h"

namespace {

// Builds a small surface in its own vectors and skins it with bones that neither turn nor move, so
// output positions equal the input minus the view origin. surf holds raw pointers into verts,
// blend, tension and tris: after Weighted their elements may be edited, but the vectors must not
// be resized.
class ModelSkin : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        RendererTest_EnsureDvars();
        for (DObjAnimMat &m : mats) {
            m = DObjAnimMat{{0, 0, 0, 1}, {0, 0, 0}, 2.0f};
        }
    }
    // A surface of n one-bone vertices on bone 0 along x, triangles (i, i+1, i+2) lying flat.
    void Weighted(int n)
    {
        verts.assign(n, GfxPackedVertex{});
        blend.assign(n, 0);
        tension.assign(n, 0.5f);
        tris.clear();
        // The vertices form a strip two wide: for n = 4 they are (0,0), (1,0), (0,1) and (1,1). At
        // most two triangles are made however large n is, and none for n = 2.
        for (int i = 0; i < n; ++i) {
            verts[i].xyz[0] = float(i % 2);
            verts[i].xyz[1] = float(i / 2);
            verts[i].binormalSign = i % 2 ? -1.0f : 1.0f;
        }
        for (int i = 0; i + 2 < n && i < 2; ++i)
            tris.push_back({uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
        surf = XSurface{};
        surf.flags = XSURFACE_FLAG_SKINNED;
        surf.vertCount = uint16_t(n);
        surf.verts0 = verts.data();
        surf.vertInfo.vertCount[0] = uint16_t(n);
        surf.vertInfo.vertsBlend = blend.data();
        surf.vertInfo.tensionData = tension.data();
        surf.triCount = uint16_t(tris.size());
        surf.triIndices = reinterpret_cast<uint16_t(*)[3]>(tris.data());
    }
    void Skin(std::vector<GfxPackedVertex> *out)
    {
        alignas(16) GfxSkinMatrix m[2];
        const float origin[3] = {};
        R_SkinMatrixFromBone(&mats[0], &mats[0], origin, &m[0]);
        std::memset(&m[1], 0, sizeof(m[1]));
        // Rounding the start up to a multiple of 16 can skip up to 15 bytes, so one spare vertex
        // of 32 bytes keeps the end inside the vector.
        out->assign(surf.vertCount + 1, GfxPackedVertex{});
        R_SkinXSurfaceWeighted(&surf, m, 1, reinterpret_cast<GfxPackedVertex *>(
                                                (reinterpret_cast<uintptr_t>(out->data()) + 15) & ~uintptr_t(15)));
    }
    // Finds where Skin put the first vertex by repeating its rounding, so it must be given the
    // very vector that was skinned: a copy's storage may round by a different amount.
    static const GfxPackedVertex *Aligned(const std::vector<GfxPackedVertex> &v)
    {
        return reinterpret_cast<const GfxPackedVertex *>((reinterpret_cast<uintptr_t>(v.data()) + 15) &
                                                         ~uintptr_t(15));
    }

    DObjAnimMat mats[2];
    XSurface surf{};
    std::vector<GfxPackedVertex> verts;
    std::vector<uint16_t> blend;
    std::vector<float> tension;
    std::vector<std::array<uint16_t, 3>> tris;
};

TEST_F(ModelSkin, PackingRoundsXToNearestAndYZDown)
{
    struct Case {
        float v[3];
        uint32_t fields[3];
    };
    // Fields are signed 10-bit values scaled by 511, so -1 becomes -511, which reads as 1024 - 511
    // = 513 under the mask.
    const Case cases[] = {
        {{1.0f, 1.0f, 1.0f}, {511, 511, 511}},
        {{-1.0f, -1.0f, -1.0f}, {513, 513, 513}},
        {{2.0f, -3.0f, 0.0f}, {511, 513, 0}}, // clamped
        {{0.5f, 0.5f, 0.5f}, {256, 255, 255}}, // 255.5: x to nearest even, y and z down
    };
    for (const Case &c : cases) {
        const uint32_t packed = R_PackSkinnedUnitVec(c.v);
        EXPECT_EQ(packed & 0x3FF, c.fields[0]) << c.v[0];
        EXPECT_EQ((packed >> 10) & 0x3FF, c.fields[1]) << c.v[1];
        EXPECT_EQ((packed >> 20) & 0x3FF, c.fields[2]) << c.v[2];
        EXPECT_EQ(packed >> 30, 0u);
    }
}

TEST_F(ModelSkin, TensionScalesTheSignByTheAreaAroundEachVertexUnlessItCannotApply)
{
    struct Case {
        const char *what;
        int verts;
        int badIndex; // -1: none
        bool enabled;
        bool stretched;
    };
    const Case cases[] = {
        {"two triangles", 4, -1, true, true},
        {"1025 vertices", 1025, -1, true, false},
        {"an index past the vertices", 4, 4, true, false},
        {"disabled", 4, -1, false, false},
    };
    const dvar_t *enable = Dvar_FindByName("r_tension_enable");
    for (const Case &c : cases) {
        Weighted(c.verts);
        // This edits the surface in place, since triIndices points into tris; index 4 is the first
        // one past vertices 0 to 3.
        if (c.badIndex >= 0)
            tris[1][2] = uint16_t(c.badIndex);
        Dvar_SetBool(enable, c.enabled);
        std::vector<GfxPackedVertex> out;
        Skin(&out);
        const GfxPackedVertex *v = Aligned(out);
        // Vertices 0 and 3 touch one unit-area triangle (doubled: 1), 1 and 2 both (2).
        const float expected[4] = {0.5f, -1.0f, 1.0f, -0.5f};
        // The stretched sign is sign * tension * doubled area: vertex 1 gives -1 * 0.5 * 2 = -1
        // and vertex 3 gives -1 * 0.5 * 1 = -0.5. Where tension does not apply, the input sign
        // comes through unchanged.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(v[i].binormalSign, c.stretched ? expected[i] : (i % 2 ? -1.0f : 1.0f)) << c.what << i;
        EXPECT_EQ(v[3].xyz[0], 1.0f) << c.what;
    }
    // The dvar outlives the test, and the last case leaves it off.
    Dvar_SetBool(enable, true);
}

TEST_F(ModelSkin, ABoneMissingFromThePartBitsCollapsesItsVerticesOntoTheViewOrigin)
{
    Weighted(2);
    surf.vertInfo.tensionData = nullptr;
    verts[1].xyz[2] = 7.0f;
    std::vector<GfxPackedVertex> out(4);
    std::vector<uint8_t> records(sizeof(GfxModelSkinnedSurface));
    GfxModelSkinnedSurface rec{};
    rec.skinnedCachedOffset = GFX_SKINNED_SURF_UNPLACED;
    rec.xsurf = &surf;
    rec.info = {mats, 0, 1, 0, 0, 0, 0};
    rec.skinnedVert = const_cast<GfxPackedVertex *>(Aligned(out));
    // The command reads this byte copy, so rec must be complete before it is made.
    std::memcpy(records.data(), &rec, sizeof(rec));
    GfxModelSkinCmd cmd{};
    cmd.firstSurf = records.data();
    cmd.mat = mats;
    cmd.surfCount = 1;
    const float origin[3] = {5.0f, 6.0f, 7.0f};
    std::memcpy(cmd.viewOrigin, origin, sizeof(origin));
    // The bone is on first, so the second pass has to write zeros over (-4, -6, 0); in the other
    // order the zeros already in out could hide a vertex left unwritten.
    for (bool boneOn : {true, false}) {
        // Bone 0 is the top bit of the first word.
        cmd.surfacePartBits[0] = boneOn ? 0x80000000u : 0u;
        R_SkinXModelCmd(&cmd);
        const GfxPackedVertex *v = rec.skinnedVert;
        EXPECT_EQ(v[1].xyz[0], boneOn ? 1.0f - 5.0f : 0.0f);
        EXPECT_EQ(v[1].xyz[2], boneOn ? 0.0f : 0.0f) << "7 - 7 or collapsed";
        EXPECT_EQ(v[1].xyz[1], boneOn ? -6.0f : 0.0f);
    }
}

TEST_F(ModelSkin, ConsecutiveRecordsOfOneModelBuildItsMatricesOnce)
{
    Weighted(2);
    surf.vertInfo.tensionData = nullptr;
    // Three drawn records of two vertices use 6, and the alignment may take part of a seventh.
    std::vector<GfxPackedVertex> out(8);
    GfxPackedVertex *dst = const_cast<GfxPackedVertex *>(Aligned(out));
    // Two records of the model at bone 0, a hidden one, one of a model at bone 1.
    std::vector<uint8_t> records;
    auto add = [&](int firstBone, GfxPackedVertex *to) {
        GfxModelSkinnedSurface rec{};
        rec.skinnedCachedOffset = GFX_SKINNED_SURF_UNPLACED;
        rec.xsurf = &surf;
        rec.info = {mats, uint8_t(firstBone), 1, 0, 0, 0, 0};
        rec.skinnedVert = to;
        const auto *bytes = reinterpret_cast<const uint8_t *>(&rec);
        records.insert(records.end(), bytes, bytes + sizeof(rec));
    };
    add(0, dst);
    add(0, dst + 2);
    const int32_t hidden = GFX_SKINNED_SURF_HIDDEN;
    records.insert(records.end(), reinterpret_cast<const uint8_t *>(&hidden),
                   reinterpret_cast<const uint8_t *>(&hidden) + 4);
    add(1, dst + 4);
    GfxModelSkinCmd cmd{};
    // The pointer is taken after the last add, because an insert may move the vector's storage.
    cmd.firstSurf = records.data();
    cmd.mat = mats;
    cmd.surfCount = 4;
    cmd.surfacePartBits[0] = 0xC0000000u;
    // The counter runs on across commands, so only the difference is tested: the first record
    // builds the range at bone 0, the second reuses it, the hidden one builds nothing and the one
    // at bone 1 needs its own, which makes 2.
    const int before = R_SkinMatrixRangesBuilt();
    R_SkinXModelCmd(&cmd);
    EXPECT_EQ(R_SkinMatrixRangesBuilt() - before, 2);
    EXPECT_EQ(dst[3].xyz[1], 0.0f);
    EXPECT_EQ(dst[5].xyz[0], 1.0f);
}

} // namespace
