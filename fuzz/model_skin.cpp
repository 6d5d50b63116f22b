// A model surface as a fast file carries it (flags, vertex lists, blend table, triangles,
// tension data and vertices, every count and index as the file gives it) in a three-bone model,
// used as the renderer uses it: recorded for a scene model at a placement (rigid pieces or the
// skinned path) and, when the records keep it, skinned on the processor with the tension pass.
#include "fuzz_harness.h"

#include <cstring>
#include <vector>

#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_model_skin.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_xsurface.h"
#include "gfx_d3d/r_skin_records.h"
#include "support/lod_parms_guard.h"
#include "xanim/xmodel.h"

namespace {

constexpr int kMaxVerts = 1100; // past the tension limit
constexpr int kMaxLists = 8;
constexpr int kMaxTris = 64;
constexpr int kBones = 3;

struct Reader {
    const uint8_t *at;
    const uint8_t *end;
    uint32_t Take(int bytes)
    {
        uint32_t value = 0;
        for (int i = 0; i < bytes && at < end; ++i)
            value |= uint32_t(*at++) << (8 * i);
        return value;
    }
};

struct FuzzSurface {
    XSurface surf = {};
    std::vector<XSurfaceVertList> lists;
    std::vector<uint16_t> blend;
    std::vector<uint16_t> tris;
    std::vector<float> tension;
    std::vector<GfxPackedVertex> verts;
};

void Read(Reader *r, FuzzSurface *s)
{
    XSurface &surf = s->surf;
    surf.flags = static_cast<uint16_t>(r->Take(2));
    surf.vertCount = static_cast<uint16_t>(r->Take(2) % (kMaxVerts + 1));
    surf.vertListCount = static_cast<uint8_t>(r->Take(1) % (kMaxLists + 1));
    surf.triCount = static_cast<uint16_t>(r->Take(1) % (kMaxTris + 1));
    for (uint16_t &count : surf.vertInfo.vertCount)
        count = static_cast<uint16_t>(r->Take(2));
    for (uint32_t &word : surf.partBits)
        word = r->Take(1) << 24;
    s->lists.resize(surf.vertListCount);
    for (XSurfaceVertList &list : s->lists)
        list = {uint16_t(r->Take(2)), uint16_t(r->Take(2)), uint16_t(r->Take(2)), uint16_t(r->Take(2)), nullptr};
    s->tris.resize(size_t(surf.triCount) * 3);
    for (uint16_t &index : s->tris)
        index = static_cast<uint16_t>(r->Take(2));
    // The blend table as the loader sizes it from the counts (taken to the vertex count here).
    s->blend.resize(size_t(surf.vertCount) * 7 + 7);
    for (uint16_t &entry : s->blend)
        entry = static_cast<uint16_t>(r->Take(1) | (r->Take(1) << 8));
    s->verts.resize(surf.vertCount + 1);
    for (GfxPackedVertex &v : s->verts) {
        for (float &c : v.xyz) {
            const uint32_t bits = r->Take(4);
            std::memcpy(&c, &bits, 4);
        }
        v.binormalSign = (r->Take(1) & 1) ? -1.0f : 1.0f;
        v.normal = r->Take(4);
        v.tangent = r->Take(4);
    }
    s->tension.assign(surf.vertCount + 1, 0.25f);
    surf.vertList = s->lists.empty() ? nullptr : s->lists.data();
    surf.triIndices = reinterpret_cast<uint16_t(*)[3]>(s->tris.data());
    surf.vertInfo.vertsBlend = s->blend.data();
    surf.vertInfo.tensionData = (surf.flags & 0x100) ? s->tension.data() : nullptr;
    surf.verts0 = s->verts.data();
}

// The processor skinning of a record the records keep, into its own destination.
void Skin(const uint8_t *records, int surfCount, const DObjAnimMat *mats)
{
    GfxModelSkinCmd cmd = {};
    cmd.firstSurf = records;
    cmd.mat = mats;
    cmd.surfCount = static_cast<uint16_t>(surfCount);
    cmd.surfacePartBits[0] = 0xE0000000u;
    R_SkinXModelCmd(&cmd);
}

} // namespace

void Fuzz_Init()
{
    R_RegisterDvars();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    Reader r{input, input + size};
    FuzzSurface s;
    Read(&r, &s);
    DObjAnimMat base[kBones];
    for (int i = 0; i < kBones; ++i)
        base[i] = DObjAnimMat{{0, 0, 0, 1}, {float(i), 0, 0}, 2.0f};
    XModel model = {};
    model.name = "fuzz";
    model.numBones = kBones;
    model.basePose = base;
    model.surfs = &s.surf;
    model.numsurfs = 1;
    model.numLods = 1;
    model.lodInfo[0].numsurfs = 1;
    const GfxPlacement placement = {{0, 0, 0, 1}, {10, 20, 30}};
    R_ResetSceneSurfs();
    R_SetMaxSceneSurfsSize(SCENE_SURFS_CAPACITY);
    // Models are skinned inside a frame, after its view chose the levels of detail.
    const IdentityLodParms lodView;
    uint32_t info = 0;
    if (R_SkinSceneModel(&info, &model, nullptr, nullptr, &placement, 1.0f, 0)) {
        const auto *records = static_cast<const uint8_t *>(R_SceneSurfsBase()) + 4 * R_DrawInfoSurfId(info);
        int32_t word;
        std::memcpy(&word, records, 4);
        if (word == GFX_SKINNED_SURF_UNPLACED) {
            // Place the kept surface in a destination of its own and skin it.
            std::vector<GfxPackedVertex> out(s.surf.vertCount + 1);
            GfxModelSkinnedSurface record;
            std::memcpy(&record, records, sizeof(record));
            record.skinnedVert = reinterpret_cast<GfxPackedVertex *>(
                (reinterpret_cast<uintptr_t>(out.data()) + 15) & ~uintptr_t(15));
            record.info.boneCount = kBones;
            Skin(reinterpret_cast<const uint8_t *>(&record), 1, base);
        }
    }
    R_ResetSceneSurfs();
    R_SetMaxSceneSurfsSize(MAX_SCENE_SURFS_SIZE);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    // A blended surface of two vertices with tension, and a rigid one of two lists.
    FuzzBytes blended = {0x80, 0x01, 2, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0xE0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0};
    FuzzBytes rigid = {0x00, 0x00, 3, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0,
                       0, 0, 2, 0, 0, 0, 1, 0, 64, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0};
    blended.resize(blended.size() + 2 * 7 * 2 + 3 * 25, 0);
    rigid.resize(rigid.size() + 3 * 7 * 2 + 3 * 25, 0);
    return {blended, rigid};
}
