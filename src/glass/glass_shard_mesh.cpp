// A shard's block: packed points, packed normals and byte indices; and the slab of drawable
// vertices (front, back, one quad per edge) regenerated from it each frame.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "client/cl_debug.h"
#include "glass/glass_allocator.h"
#include "glass/glass_shard.h"
#include "universal/assertive.h"

namespace {

// Null until GlassShard_SetHeap runs. Freeing or moving a block goes straight through this
// pointer, so it has to stay set while a shard still owns a block.
GlassShardHeap *s_heap = nullptr;

// A moved block is held here between its free and its new allocation.
constexpr size_t GLASS_SHARD_MOVE_BUFFER = 1024;

// A signed component in 10 bits of two's complement: 1.0 becomes 511 (0x1FF), and -1.0 becomes
// -511, kept as 0x201. The mask cuts off the sign bits above, which would otherwise spill into the
// neighbouring components when GlassShard_PackNormal joins three of them.
int32_t PackComponent(float v)
{
    // Rounding noise can push a unit vector past 1. Unclamped, 1.01 would give 516 (0x204), whose
    // top bit reads back as a sign, so the normal would point the other way.
    const float c = std::clamp(v, -1.0f, 1.0f);
    return static_cast<int32_t>(std::lround(c * 511.0f)) & 0x3FF;
}

float UnpackComponent(uint32_t bits)
{
    int32_t v = static_cast<int32_t>(bits & 0x3FF);
    // Bit 9 is the sign, so 0x201 (513) becomes 513 - 1024 = -511 and scales back to -1.0.
    if (v & 0x200)
        v -= 0x400;
    return v * (1.0f / 511.0f);
}

// Points the shard's outline and mesh at their places in its block.
void SetPointers(GlassShard *shard, bool withMesh)
{
    // The block holds 4 bytes a point, 4 a normal, then the byte indices, so the wider data keeps
    // its alignment. Four points with a mesh take 16 + 24 + 36 = 76 bytes. numVerts and memorySize
    // must be set before the call, since the offsets and the check at the end come from them.
    const int n = shard->packedOutline.NumVerts();
    uint8_t *ptr = static_cast<uint8_t *>(shard->memory);
    shard->packedOutline.verts = reinterpret_cast<int16_t(*)[2]>(ptr);
    ptr += GlassPackedOutline::GetMemorySize(n);
    if (withMesh) {
        shard->mesh.normArray = reinterpret_cast<uint32_t *>(ptr);
        ptr += 4 * GlassMesh::NumNorm(n);
        shard->mesh.indices = ptr;
        ptr += GlassMesh::NumIndices(n);
    }
    ASSERT_MSG(ptr - static_cast<uint8_t *>(shard->memory) == int(shard->memorySize),
               "(ptr - memoryPtr == int(memorySize))");
}

void ToWorld(const GlassShard &shard, float x, float y, float out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = shard.position[i] + shard.axis[0][i] * x + shard.axis[1][i] * y;
}

uint32_t RotateNormal(const GlassShard &shard, uint32_t packed)
{
    float local[3], world[3];
    GlassShard_UnpackNormal(packed, local);
    for (int i = 0; i < 3; ++i)
        world[i] = shard.axis[0][i] * local[0] + shard.axis[1][i] * local[1] + shard.axis[2][i] * local[2];
    return GlassShard_PackNormal(world);
}

} // namespace

uint32_t GlassShard_PackNormal(const float v[3])
{
    return uint32_t(PackComponent(v[0])) | uint32_t(PackComponent(v[1])) << 10 | uint32_t(PackComponent(v[2])) << 20;
}

void GlassShard_UnpackNormal(uint32_t packed, float v[3])
{
    v[0] = UnpackComponent(packed);
    v[1] = UnpackComponent(packed >> 10);
    v[2] = UnpackComponent(packed >> 20);
}

// The exponent moves from a bias of 127 to one of 15, and the low 13 mantissa bits are dropped:
// 1.5 gives exponent 15 and mantissa 0x200, so 0x3E00.
uint16_t GlassShard_HalfFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000);
    const int exp = int((bits >> 23) & 0xFF) - 127 + 15;
    if (exp >= 31)
        return sign | 0x7FFF;
    if (exp <= 0)
        return sign;
    return uint16_t(sign | exp << 10 | ((bits >> 13) & 0x3FF));
}

void GlassShard_SetHeap(GlassShardHeap *heap) { s_heap = heap; }
GlassShardHeap *GlassShard_Heap() { return s_heap; }

// Can be called again on a shard without a block: it then just clears the pointers. numVerts is
// left alone, so HasVerts is the test for whether there are points to read.
void GlassShard_FreeMemory(GlassShard *shard)
{
    if (shard->memory)
        s_heap->Free(shard->memory);
    shard->memory = nullptr;
    shard->memorySize = 0;
    shard->packedOutline.verts = nullptr;
    shard->mesh.normArray = nullptr;
    shard->mesh.indices = nullptr;
}

// Sizes the block for points alone, or for points and mesh when triangles is given. On failure the
// shard has no block at all, as the old one is freed first. On success the points are still unset:
// Pack writes them, and GlassShard_BuildMesh must come after that.
bool GlassShard_AllocateMemory(GlassShard *shard, int numVerts, const GlassTriangles *triangles)
{
    ASSERT(s_heap && numVerts > 0 && numVerts < 256);
    GlassShard_FreeMemory(shard);
    const int size = GlassPackedOutline::GetMemorySize(numVerts) + (triangles ? GlassMesh::GetMemorySize(numVerts) : 0);
    void *memory = s_heap->Alloc(size_t(size), shard);
    if (!memory)
        return false;
    shard->memory = memory;
    shard->memorySize = uint16_t(size);
    shard->packedOutline.numVerts = uint8_t(numVerts);
    SetPointers(shard, triangles != nullptr);
    if (triangles) {
        ASSERT_MSG(triangles->nIndices == (numVerts - 2) * 3, "(triangles->nIndices == (numVerts-2)*3)");
        std::memcpy(shard->mesh.indices, triangles->indices, size_t(triangles->nIndices));
    }
    return true;
}

// Runs once per block: it rewrites the face indices in place, so a second run would double them
// again.
void GlassShard_BuildMesh(GlassShard *shard, float thicknessSign)
{
    const GlassPackedOutline &outline = shard->packedOutline;
    const int n = outline.NumVerts();
    ASSERT_MSG(shard->memorySize == GlassPackedOutline::GetMemorySize(n) + GlassMesh::GetMemorySize(n),
               "(memorySize == GlassPackedOutline::GetMemorySize(packedOutline.NumVerts()) + "
               "Mesh::GetMemorySize(packedOutline.NumVerts()))");
    const float front[3] = {0.0f, 0.0f, 1.0f}, back[3] = {0.0f, 0.0f, -1.0f};
    uint32_t *norm = shard->mesh.normArray;
    norm[0] = GlassShard_PackNormal(front);
    norm[1] = GlassShard_PackNormal(back);
    for (int k = 0; k < n; ++k) {
        const int next = (k + 1) % n;
        const float ex = float(outline.verts[next][0] - outline.verts[k][0]);
        const float ey = float(outline.verts[next][1] - outline.verts[k][1]);
        // edge x (0, 0, sign)
        float nrm[3] = {ey * thicknessSign, -ex * thicknessSign, 0.0f};
        const float len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1]);
        // Two points that packed to the same place give an edge without length; its normal stays
        // zero instead of being divided by zero.
        if (len > 0.0f) {
            nrm[0] /= len;
            nrm[1] /= len;
        }
        norm[2 + k] = GlassShard_PackNormal(nrm);
    }
    // The face triangles are already in place; the back and side ones follow them.
    uint8_t *idx = shard->mesh.indices;
    const int faceCount = 3 * (n - 2);
    uint8_t *back_ = idx + faceCount;
    // Corner j is drawn as vertex 2j in front and 2j + 1 behind, the order
    // GlassShard_GenerateVerts writes. Triangle (0, 1, 2) becomes (0, 2, 4) in front and (1, 5, 3)
    // behind; the swap of the last two makes the back face wind the opposite way. The three
    // indices are read before they are overwritten.
    for (int t = 0; t < faceCount; t += 3) {
        const uint8_t i0 = idx[t], i1 = idx[t + 1], i2 = idx[t + 2];
        back_[t] = uint8_t(2 * i0 + 1);
        back_[t + 1] = uint8_t(2 * i2 + 1);
        back_[t + 2] = uint8_t(2 * i1 + 1);
        idx[t] = uint8_t(2 * i0);
        idx[t + 1] = uint8_t(2 * i1);
        idx[t + 2] = uint8_t(2 * i2);
    }
    uint8_t *side = back_ + faceCount;
    for (int k = 0; k < n; ++k) {
        // Side quads start after the 2n face vertices, four to an edge: with 4 points, edge 1
        // starts at 12 and uses 12, 13, 14 and 13, 15, 14. With 16 points the highest index is 95,
        // which fits a byte.
        const uint8_t b = uint8_t(2 * n + 4 * k);
        const uint8_t tri[6] = {b, uint8_t(b + 1), uint8_t(b + 2), uint8_t(b + 1), uint8_t(b + 3), uint8_t(b + 2)};
        std::memcpy(side + 6 * k, tri, 6);
    }
}

bool GlassShard_Move(GlassShard *shard)
{
    ASSERT_MSG(shard->mesh.normArray, "(mesh.normArray)");
    ASSERT_MSG(shard->mesh.indices, "(mesh.indices)");
    // The block is freed before the new one is taken, so that it lands in the hole in front of it
    // merged with its own room: the heap's free space gathers at its end.
    uint8_t backup[GLASS_SHARD_MOVE_BUFFER];
    const uint16_t size = shard->memorySize;
    ASSERT(size <= sizeof(backup));
    // The copy has to come before the free, as the new block may overlap the old one.
    std::memcpy(backup, shard->memory, size);
    s_heap->Free(shard->memory);
    // Cleared so that GlassShard_FreeMemory on the failure path doesn't free the block a second
    // time.
    shard->memory = nullptr;
    void *moved = s_heap->Alloc(size, shard);
    if (!moved) {
        ASSERT_MSG(false, "(0)");
        GlassShard_FreeMemory(shard);
        return false;
    }
    std::memcpy(moved, backup, size);
    shard->memory = moved;
    SetPointers(shard, true);
    return true;
}

void GlassShard_LocalBounds(const GlassPackedOutline &outline, float thickness, float mins[3], float maxs[3])
{
    mins[0] = mins[1] = FLT_MAX;
    maxs[0] = maxs[1] = -FLT_MAX;
    for (int i = 0; i < outline.NumVerts(); ++i) {
        for (int a = 0; a < 2; ++a) {
            const float c = outline.verts[i][a] * (1.0f / 128.0f);
            mins[a] = std::min(mins[a], c);
            maxs[a] = std::max(maxs[a], c);
        }
    }
    // The front face lies at z = 0 and the back at thickness, which can be negative: -1 gives a
    // range of -1 to 0.
    mins[2] = std::min(0.0f, thickness);
    maxs[2] = std::max(0.0f, thickness);
    ASSERT(mins[0] <= maxs[0] && mins[1] <= maxs[1]);
}

// Has to run after a change of position, axis or outline, because GlassShard_TracePoint rejects
// shots by these bounds.
void GlassShard_UpdateWorldBounds(GlassShard *shard)
{
    for (int a = 0; a < 3; ++a) {
        shard->boundsMin[a] = FLT_MAX;
        shard->boundsMax[a] = -FLT_MAX;
    }
    const GlassPackedOutline &outline = shard->packedOutline;
    for (int i = 0; i < outline.NumVerts(); ++i) {
        float p[3];
        ToWorld(*shard, outline.verts[i][0] * (1.0f / 128.0f), outline.verts[i][1] * (1.0f / 128.0f), p);
        for (int a = 0; a < 3; ++a) {
            const float b = p[a] + shard->axis[2][a] * shard->thickness;
            shard->boundsMin[a] = std::min({shard->boundsMin[a], p[a], b});
            shard->boundsMax[a] = std::max({shard->boundsMax[a], p[a], b});
        }
    }
}

// Writes 6n vertices and 12(n - 1) indices in high detail, 2n and 6(n - 2) in low: for 4 points 24
// and 36, or 8 and 12. The caller provides the room for both arrays.
uint16_t *GlassShard_GenerateVerts(const GlassShard &shard, bool highDetail, GlassVertex *verts, uint16_t baseIndex,
                                   uint16_t *indices)
{
    const GlassPackedOutline &outline = shard.packedOutline;
    ASSERT_MSG(outline.HasVerts(), "(packedOutline.HasVerts())");
    ASSERT_MSG(verts, "(baseVerts)");
    const int n = outline.NumVerts();
    const int numNorm = highDetail ? GlassMesh::NumNorm(n) : 2;
    uint32_t normals[GlassMesh::NumNorm(255)];
    for (int i = 0; i < numNorm; ++i)
        normals[i] = RotateNormal(shard, shard.mesh.normArray[i]);
    const uint32_t tangent = GlassShard_PackNormal(shard.axis[0]);
    struct Corner {
        float front[3], back[3];
        uint32_t tex;
    } corners[255];
    for (int j = 0; j < n; ++j) {
        const float x = outline.verts[j][0] * (1.0f / 128.0f), y = outline.verts[j][1] * (1.0f / 128.0f);
        Corner &c = corners[j];
        ToWorld(shard, x, y, c.front);
        for (int a = 0; a < 3; ++a)
            c.back[a] = c.front[a] + shard.axis[2][a] * shard.thickness;
        // texOffset places the shard's origin in the texture, so a corner samples by where it sits
        // in the glass and not by where the shard has flown to.
        const uint16_t u = GlassShard_HalfFloat((shard.texOffset[0] + x) * shard.texScale);
        const uint16_t v = GlassShard_HalfFloat((shard.texOffset[1] + y) * shard.texScale);
        c.tex = uint32_t(u) | uint32_t(v) << 16;
    }
    auto emit = [&](GlassVertex *out, const Corner &c, bool front, uint32_t normal) {
        std::memcpy(out->xyz, front ? c.front : c.back, sizeof(out->xyz));
        out->binormalSign = front ? shard.flip : -shard.flip;
        out->color = 0xFFFFFFFFu;
        out->texCoord = c.tex;
        out->normal = normal;
        out->tangent = tangent;
    };
    for (int j = 0; j < n; ++j) {
        emit(&verts[2 * j], corners[j], true, normals[0]);
        emit(&verts[2 * j + 1], corners[j], false, normals[1]);
    }
    if (highDetail) {
        // Corners are written again here because a side needs its own flat normal, which the
        // shared face vertices can't hold.
        for (int k = 0; k < n; ++k) {
            GlassVertex *quad = &verts[2 * n + 4 * k];
            const Corner &a = corners[k], &b = corners[(k + 1) % n];
            // The sides take the back face's binormal sign.
            emit(&quad[0], a, true, normals[2 + k]);
            emit(&quad[1], a, false, normals[2 + k]);
            emit(&quad[2], b, true, normals[2 + k]);
            emit(&quad[3], b, false, normals[2 + k]);
            for (int q = 0; q < 4; ++q)
                quad[q].binormalSign = -shard.flip;
        }
    }
    // The face triangles come first in the index array, so low detail just stops before the sides.
    const int numIndices = highDetail ? GlassMesh::NumIndices(n) : GlassMesh::NumLowIndices(n);
    for (int i = 0; i < numIndices; ++i)
        indices[i] = uint16_t(baseIndex + shard.mesh.indices[i]);
    return indices + numIndices;
}

void GlassShard_DrawDebugOutline(const GlassShard &shard, int mode, bool pick)
{
    static const float kOnEdge[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    static const float kInner[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    static const float kText[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GlassPackedOutline &outline = shard.packedOutline;
    const int n = outline.NumVerts();
    if (!outline.HasVerts() || n < 2)
        return;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        float a[3], b[3];
        ToWorld(shard, outline.verts[i][0] * (1.0f / 128.0f), outline.verts[i][1] * (1.0f / 128.0f), a);
        ToWorld(shard, outline.verts[j][0] * (1.0f / 128.0f), outline.verts[j][1] * (1.0f / 128.0f), b);
        const bool onEdge = i < 32 && (outline.onEdgeMask >> i) & 1;
        CL_AddDebugLine(a, b, onEdge ? kOnEdge : kInner, 0, 0);
    }
    char text[64];
    if (mode == 2) {
        std::snprintf(text, sizeof(text), "%d", n);
        CL_AddDebugString(shard.position, kText, 0.5f, text, 0);
    } else if (mode == 0 && pick) {
        std::snprintf(text, sizeof(text), "%d %.1f %.1f", n, shard.thickness, shard.flip);
        CL_AddDebugString(shard.position, kText, 0.25f, text, 0);
    }
}
