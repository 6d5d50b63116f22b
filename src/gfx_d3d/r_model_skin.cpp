/*
 * Skins animated surfaces on a worker thread. R_SkinXModelCmd walks a packed run of variable-sized
 * records, builds the bone matrices of one model at a time on its stack, and sends each surface to
 * the weighted or the rigid loop by its flag. Both loops write through SkinVertex, and the
 * weighted one may finish with the tension pass, which needs all the positions first. The loops do
 * not check vertex counts themselves; R_IsSkinnableSurface is the test for that.
 */
#include "gfx_d3d/r_model_skin.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "gfx_d3d/r_buffers.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_xsurface.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_pack.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "xanim/dobj_skel.h"

namespace {

// Relaxed ordering is enough, as no other data is published through this counter.
std::atomic<int> s_matrixRangesBuilt;

bool IsAligned16(const void *p)
{
    return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
}

// A packed direction through the matrix rows (not renormalised).
uint32_t TransformPacked(uint32_t packed, const GfxSkinMatrix &m)
{
    // The translation row takes no part, so moving a bone does not change a direction. Components
    // that scaling pushes past 1 are clamped when packed.
    float v[3];
    Com_UnpackUnitVec3(packed, v);
    float out[3];
    for (int k = 0; k < 3; ++k)
        out[k] = v[0] * m.m[0][k] + v[1] * m.m[1][k] + v[2] * m.m[2][k];
    return R_PackSkinnedUnitVec(out);
}

void SkinVertex(const GfxPackedVertex &src, const GfxSkinMatrix &m, GfxPackedVertex *dst)
{
    const float x = src.xyz[0], y = src.xyz[1], z = src.xyz[2];
    for (int k = 0; k < 3; ++k)
        dst->xyz[k] = x * m.m[0][k] + y * m.m[1][k] + z * m.m[2][k] + m.m[3][k];
    // Copied unchanged here; the tension pass later reads its sign and overwrites it with a signed
    // stretch value.
    dst->binormalSign = src.binormalSign;
    dst->color = src.color;
    dst->texCoord = src.texCoord;
    dst->normal = TransformPacked(src.normal, m);
    dst->tangent = TransformPacked(src.tangent, m);
}

// The matrix at a byte offset of the surface's data; past the model's bones the zero matrix.
const GfxSkinMatrix &MatrixAt(const GfxSkinMatrix *matrices, int boneCount, uint32_t byteOffset)
{
    // A matrix is 64 bytes, so offset 128 is bone 2. With three bones, offset 192 gives index 3,
    // the zero entry, and its vertices collapse to the view origin instead of reading past the
    // array.
    const uint32_t bone = byteOffset >> 6;
    return matrices[bone < static_cast<uint32_t>(boneCount) ? bone : static_cast<uint32_t>(boneCount)];
}

void Blend(const GfxSkinMatrix &a, float wa, const GfxSkinMatrix &b, float wb, GfxSkinMatrix *out)
{
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            out->m[r][k] = a.m[r][k] * wa + b.m[r][k] * wb;
}

void AddWeighted(const GfxSkinMatrix &b, float wb, GfxSkinMatrix *out)
{
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            out->m[r][k] += b.m[r][k] * wb;
}

// The vertex limit is the size of the stack array in R_SkinXSurfaceWeighted; a larger surface is
// skinned without stretch.
bool TensionApplies(const XSurface *xsurf)
{
    return xsurf->vertInfo.tensionData && Dvar_GetBool(r_tension_enable) &&
           xsurf->vertCount <= GFX_SKIN_TENSION_VERT_LIMIT;
}

// Builds the model's matrices for the bones the command asks for; the others and the entry past
// the last bone are zero.
void BuildModelMatrices(const GfxModelSkinCmd *cmd, const GfxModelSurfaceInfo &info, GfxSkinMatrix *matrices)
{
    s_matrixRangesBuilt.fetch_add(1, std::memory_order_relaxed);
    for (int i = 0; i < info.boneCount; ++i) {
        // Two numberings meet here: baseMat and matrices count from the model's first bone, while
        // the part bits and cmd->mat count over the whole object. With boneIndex 20, i = 3 tests
        // bone 23 and fills matrices[3].
        const int bone = info.boneIndex + i;
        if (bone < DOBJ_MAX_PARTS && DObjPartBitsTest(cmd->surfacePartBits, bone))
            R_SkinMatrixFromBone(&info.baseMat[i], &cmd->mat[bone], cmd->viewOrigin, &matrices[i]);
        else
            std::memset(&matrices[i], 0, sizeof(matrices[i]));
    }
    // The array must therefore have room for boneCount + 1 entries.
    std::memset(&matrices[info.boneCount], 0, sizeof(matrices[info.boneCount]));
}

GfxPackedVertex *Destination(const GfxModelSkinnedSurface *surf)
{
    // A negative offset means the surface has its own vertex buffer. The command has already
    // passed over hidden and rigid records, so those values do not reach this point. Other offsets
    // are bytes into the skinned cache.
    if (surf->skinnedCachedOffset < 0) {
        ASSERT(IsAligned16(surf->skinnedVert));
        return surf->skinnedVert;
    }
    uint8_t *lockAddr = frontEndDataOut->skinnedCacheVb->verts;
    ASSERT(lockAddr);
    ASSERT(IsAligned16(lockAddr));
    ASSERT(!(surf->skinnedCachedOffset & 15));
    return reinterpret_cast<GfxPackedVertex *>(lockAddr + surf->skinnedCachedOffset);
}

} // namespace

int R_SkinMatrixRangesBuilt()
{
    return s_matrixRangesBuilt.load(std::memory_order_relaxed);
}

uint32_t R_PackSkinnedUnitVec(const float v[3])
{
    // The factors are 511 shifted left by 0, 10 and 20 bits, so each product already lies in its
    // field and the masks only drop the fraction below it. An input of 0.5 is 255.5 steps: x
    // rounds to 256, while y and z keep 255. The clamp keeps a value from spilling out of its
    // field.
    const int32_t x = static_cast<int32_t>(std::lrint(Clamp(v[0], -1.0f, 1.0f) * 511.0f));
    const int32_t y = static_cast<int32_t>(std::lrint(Clamp(v[1], -1.0f, 1.0f) * 523264.0f));
    const int32_t z = static_cast<int32_t>(std::lrint(Clamp(v[2], -1.0f, 1.0f) * 535822336.0f));
    return (static_cast<uint32_t>(x) & 0x3FFu) | (static_cast<uint32_t>(y) & 0xFFC00u) |
           (static_cast<uint32_t>(z) & 0x3FF00000u);
}

void R_SkinMatrixFromBone(const DObjAnimMat *baseMat, const DObjAnimMat *skinMat, const float origin[3],
                          GfxSkinMatrix *out)
{
    ASSERT(!std::isnan(skinMat->quat[0]) && !std::isnan(skinMat->quat[1]) && !std::isnan(skinMat->quat[2]) &&
           !std::isnan(skinMat->quat[3]) && !std::isnan(skinMat->transWeight));
    float inverse[4][3];
    DObjAnimMatToInverseMat(baseMat, inverse);
    vec3_t axis[3];
    QuatToAxisScaled(skinMat->quat, skinMat->transWeight, axis);
    // Each row of the inverse base pose goes through the scaled bone axes, the translation row
    // included; the bone's own translation is added to row 3 afterwards.
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 3; ++k)
            out->m[r][k] = inverse[r][0] * axis[0][k] + inverse[r][1] * axis[1][k] + inverse[r][2] * axis[2][k];
        out->m[r][3] = 0.0f;
    }
    for (int k = 0; k < 3; ++k)
        out->m[3][k] += skinMat->trans[k] - origin[k];
    out->m[3][3] = 1.0f;
}

bool R_IsSkinnableSurface(const XSurface *xsurf)
{
    if (!xsurf->verts0)
        return false;
    // Blended vertices are grouped by bone count, one to four, and the groups must add up exactly:
    // 10, 5, 0 and 1 need a vertCount of 16. An empty surface needs no blend table.
    if (xsurf->flags & XSURFACE_FLAG_SKINNED) {
        const uint16_t *counts = xsurf->vertInfo.vertCount;
        const int total = counts[0] + counts[1] + counts[2] + counts[3];
        return total == xsurf->vertCount && (total == 0 || xsurf->vertInfo.vertsBlend);
    }
    if (xsurf->vertListCount && !xsurf->vertList)
        return false;
    int total = 0;
    for (int i = 0; i < xsurf->vertListCount; ++i)
        total += xsurf->vertList[i].vertCount;
    // Lists may cover fewer vertices than the surface has; R_SkinXSurfaceRigid does not write the
    // rest.
    return total <= xsurf->vertCount;
}

void R_SkinXSurfaceRigid(const XSurface *xsurf, const GfxSkinMatrix *boneMatrices, int boneCount,
                         GfxPackedVertex *dstVerts)
{
    ASSERT(dstVerts);
    ASSERT(IsAligned16(boneMatrices) && IsAligned16(dstVerts));
    const GfxPackedVertex *src = xsurf->verts0;
    GfxPackedVertex *dst = dstVerts;
    // The lists lie end to end in the vertex array, so source and destination simply run on from
    // one list to the next.
    for (int list = 0; list < xsurf->vertListCount; ++list) {
        const XSurfaceVertList &vertList = xsurf->vertList[list];
        const GfxSkinMatrix &m = MatrixAt(boneMatrices, boneCount, vertList.boneOffset);
        for (int i = 0; i < vertList.vertCount; ++i)
            SkinVertex(*src++, m, dst++);
    }
}

void R_SkinXSurfaceWeighted(const XSurface *xsurf, const GfxSkinMatrix *boneMatrices, int boneCount,
                            GfxPackedVertex *dstVerts)
{
    ASSERT(dstVerts);
    const bool tension = TensionApplies(xsurf);
    alignas(16) float positions[GFX_SKIN_TENSION_VERT_LIMIT][4];
    const XSurfaceVertexInfo &vertInfo = xsurf->vertInfo;
    // Each vertex has a first bone offset followed by an offset and a weight for each further
    // bone, which makes 1, 3, 5 or 7 values.
    const uint16_t *blend = vertInfo.vertsBlend;
    const GfxPackedVertex *src = xsurf->verts0;
    int v = 0;
    for (int bones = 1; bones <= 4; ++bones) {
        for (int n = 0; n < vertInfo.vertCount[bones - 1]; ++n, ++v) {
            GfxSkinMatrix m = MatrixAt(boneMatrices, boneCount, blend[0]);
            if (bones > 1) {
                // The first bone's weight is not stored but is what the others leave of 1. Stored
                // weights of 16384 and 8192 are 0.25 and 0.125, so the first bone gets 0.625.
                float first = 1.0f;
                for (int k = 1; k < bones; ++k)
                    first -= blend[2 * k] * (1.0f / 65536.0f);
                // Blend writes into m, so the first bone's matrix is read from a copy.
                const GfxSkinMatrix base = m;
                Blend(base, first, MatrixAt(boneMatrices, boneCount, blend[1]), blend[2] * (1.0f / 65536.0f), &m);
                for (int k = 2; k < bones; ++k)
                    AddWeighted(MatrixAt(boneMatrices, boneCount, blend[2 * k - 1]), blend[2 * k] * (1.0f / 65536.0f),
                                &m);
            }
            blend += 2 * bones - 1;
            SkinVertex(src[v], m, &dstVerts[v]);
            if (tension) {
                for (int k = 0; k < 3; ++k)
                    positions[v][k] = dstVerts[v].xyz[k];
                // The tension pass adds areas into w, so it must start at zero.
                positions[v][3] = 0.0f;
            }
        }
    }
    // Runs after the whole loop because a triangle may join vertices of different bone groups.
    if (tension)
        R_SkinXSurfaceTension(vertInfo.tensionData, xsurf->vertCount, dstVerts, xsurf->triIndices, xsurf->triCount,
                              positions);
}

void R_SkinXSurfaceTension(const float *tensionData, int vertCount, GfxPackedVertex *dstVerts,
                           const uint16_t (*triIndices)[3], int triCount, float (*positions)[4])
{
    // An index past the surface's vertices leaves the surface without stretch.
    for (int t = 0; t < triCount; ++t) {
        // All indices are checked before anything is written, so a rejected surface keeps the
        // signs that skinning copied.
        for (int k = 0; k < 3; ++k) {
            if (triIndices[t][k] >= vertCount)
                return;
        }
    }
    {
        const PixNamedEventScope event(PIXEventName("tension1 %i", triCount));
        for (int t = 0; t < triCount; ++t) {
            float *a = positions[triIndices[t][0]];
            float *b = positions[triIndices[t][1]];
            float *c = positions[triIndices[t][2]];
            const float ac[3] = {a[0] - c[0], a[1] - c[1], a[2] - c[2]};
            const float ab[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
            const float n[3] = {ac[1] * ab[2] - ac[2] * ab[1], ac[2] * ab[0] - ac[0] * ab[2],
                                ac[0] * ab[1] - ac[1] * ab[0]};
            // The length of the cross product is twice the triangle's area: legs of 3 and 4 at a
            // right angle add 12 to each of the three corners.
            const float area2 = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            a[3] += area2;
            b[3] += area2;
            c[3] += area2;
        }
    }
    const PixNamedEventScope event(PIXEventName("tension2 %i", vertCount));
    for (int i = 0; i < vertCount; ++i) {
        // The sign comes from the model: anything but -1 counts as +1.
        const float sign = dstVerts[i].binormalSign < 0.0f ? -1.0f : 1.0f;
        // A summed area of 12 with tension data 0.25 and a negative sign stores -3. A vertex that
        // belongs to no triangle stores zero.
        dstVerts[i].binormalSign = sign * positions[i][3] * tensionData[i];
    }
}

void R_SkinXModelCmd(void *data)
{
    const PixNamedEventScope event("R_SkinXModelCmd");
    const auto *cmd = static_cast<const GfxModelSkinCmd *>(data);
    ASSERT_MSG(cmd->surfCount, "(skinCmd->surfCount)");
    alignas(16) GfxSkinMatrix matrices[DOBJ_MAX_PARTS + 1];
    // No uint8_t bone index equals -1, so the first visible record always builds its matrices.
    int builtFirstBone = -1;
    const uint8_t *at = static_cast<const uint8_t *>(cmd->firstSurf);
    for (int s = 0; s < cmd->surfCount; ++s) {
        const auto *surf = reinterpret_cast<const GfxModelSkinnedSurface *>(at);
        // A hidden record is only its four-byte offset field, so no other member may be read and
        // the step is 4.
        if (surf->skinnedCachedOffset == GFX_SKINNED_SURF_HIDDEN) {
            at += 4;
            continue;
        }
        // Neighbouring surfaces of one model share the matrices. A model whose surfaces are split
        // up is only rebuilt, not skinned wrongly.
        if (surf->info.boneIndex != builtFirstBone) {
            BuildModelMatrices(cmd, surf->info, matrices);
            builtFirstBone = surf->info.boneIndex;
        }
        if (surf->skinnedCachedOffset <= GFX_SKINNED_SURF_RIGID) {
            // Rigid records are not skinned here, but their trailing pieces must be stepped over:
            // -19 means 3 pieces, so 24 + 3 * 40 = 144 bytes.
            at += sizeof(GfxModelSkinnedSurface) +
                  sizeof(GfxModelRigidPiece) * static_cast<size_t>(-(surf->skinnedCachedOffset + 16));
            continue;
        }
        GfxPackedVertex *dst = Destination(surf);
        const XSurface *xsurf = surf->xsurf;
        ASSERT(xsurf);
        if (xsurf->flags & XSURFACE_FLAG_SKINNED)
            R_SkinXSurfaceWeighted(xsurf, matrices, surf->info.boneCount, dst);
        else
            R_SkinXSurfaceRigid(xsurf, matrices, surf->info.boneCount, dst);
        at += sizeof(GfxModelSkinnedSurface);
    }
}
