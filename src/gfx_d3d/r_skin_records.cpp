/*
 * Turns the surfaces of animated entities and scene models into a packed run of draw records,
 * built in a per-thread buffer and then copied into scene-surface memory in one reservation. A
 * surface yields either a full record, with rigid pieces behind it where it is drawn by placement,
 * or a single hidden word. An entity's blended vertices get a run of the shared skinned cache and
 * a worker command queued after the copy. Entities are claimed through their cull state, so one
 * thread does the work while others leave or wait; scene models report through a packed draw-info
 * word.
 */
#include "cgame/cg_entity_record.h"
#include "cgame/cg_pose.h"
#include "gfx_d3d/r_skin_records.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <sched.h>

#include "cgame/cg_scene_pose.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_buffers.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_model.h"
#include "gfx_d3d/r_model_pose.h"
#include "gfx_d3d/r_model_skin.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_model_lod.h"
#include "gfx_d3d/r_xsurface.h"
#include "gfx_d3d/r_warn.h"
#include "gfx_d3d/r_workercmds.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_quat.h"
#include "xanim/dobj_skel.h"
#include "xanim/xmodel_utils.h"

namespace {

constexpr int kRecordBytes = sizeof(GfxModelSkinnedSurface);
constexpr int kPieceBytes = sizeof(GfxModelRigidPiece);

// Records are built on the worker's own buffer before one reservation copies them out. The
// buffer is allocated on a thread's first use: as thread-local storage proper it would sit in
// every thread's stack, and threads started with small stacks would fail to start.
struct alignas(16) RecordBuffer {
    uint8_t bytes[SCENE_SURFS_CAPACITY];
};
thread_local std::unique_ptr<RecordBuffer> s_recordBuf;

uint8_t *RecordBuf()
{
    // Later calls on the same thread return the same memory, so one build must be copied out
    // before the next begins.
    if (!s_recordBuf)
        s_recordBuf = std::make_unique<RecordBuffer>();
    return s_recordBuf->bytes;
}

bool IsBlended(const XSurface *xsurf)
{
    return (xsurf->flags & XSURFACE_FLAG_SKINNED) != 0;
}

// A surface drawn through pieces needs vertex lists whose bones belong to its model.
bool HasSoundVertLists(const XSurface *xsurf, int modelBoneCount)
{
    if (!xsurf->vertListCount || xsurf->vertListCount > DOBJ_MAX_PARTS || !xsurf->vertList)
        return false;
    for (int i = 0; i < xsurf->vertListCount; ++i) {
        const XSurfaceVertList &list = xsurf->vertList[i];
        // Offsets step by 64 per bone: 192 is bone 3 and needs a model with at least 4 bones,
        // while 200 falls between bones and fails the whole surface.
        if ((list.boneOffset & 63) || list.boneOffset / 64 >= modelBoneCount)
            return false;
    }
    return R_IsSkinnableSurface(xsurf);
}

// The surface's part bits moved up by the model's first bone (a 160-bit shift, most significant
// bit first).
void ShiftPartBits(const uint32_t *in, int firstBone, uint32_t *out)
{
    // Bones below firstBone come out clear and those pushed past the last word are lost. With
    // firstBone 35, words is 1 and bits is 3, so out[1] is in[0] >> 3 and out[2] joins in[1] >> 3
    // with the low three bits of in[0]. in and out must not overlap, since out is cleared first.
    std::memset(out, 0, DOBJ_PART_BITS_BYTES);
    const int words = firstBone >> 5;
    const int bits = firstBone & 31;
    for (int i = DOBJ_PART_BITS_WORDS - 1; i >= words; --i) {
        const int from = i - words;
        uint32_t word = in[from] >> bits;
        // With bits at 0 the shift would be by 32, which is undefined for a 32-bit value.
        if (bits && from > 0)
            word |= in[from - 1] << (32 - bits);
        out[i] = word;
    }
}

bool AnyBit(const uint32_t *bits)
{
    for (int i = 0; i < DOBJ_PART_BITS_WORDS; ++i) {
        if (bits[i])
            return true;
    }
    return false;
}

// Removes the hidden bones; true when any bit went.
bool RemoveHidden(uint32_t *bits, const uint32_t *hide)
{
    bool removed = false;
    for (int i = 0; i < DOBJ_PART_BITS_WORDS; ++i) {
        removed |= (bits[i] & hide[i]) != 0;
        bits[i] &= ~hide[i];
    }
    return removed;
}

void SetPiece(GfxModelRigidPiece *piece, const float quat[4], const float trans[3], float scale, int firstIndex,
              int vertCount, int triCount, int firstVertex)
{
    std::memcpy(piece->quat, quat, sizeof(piece->quat));
    std::memcpy(piece->trans, trans, sizeof(piece->trans));
    piece->scale = scale;
    piece->firstIndex = static_cast<uint16_t>(firstIndex);
    piece->vertCount = static_cast<uint16_t>(vertCount);
    piece->triCount = static_cast<uint16_t>(triCount);
    piece->firstVertex = static_cast<uint16_t>(firstVertex);
}

// The rigid transform taking a bone's bind-pose vertices to world space.
void BonePieceTransform(const DObjAnimMat *baseMat, const DObjAnimMat *skinMat, float quat[4], float trans[3])
{
    static const float kZero[3] = {};
    GfxSkinMatrix m;
    R_SkinMatrixFromBone(baseMat, skinMat, kZero, &m);
    vec3_t axis[3];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            axis[r][k] = m.m[r][k];
    AxisToQuat(axis, quat);
    const float len = std::sqrt(quat[0] * quat[0] + quat[1] * quat[1] + quat[2] * quat[2] + quat[3] * quat[3]);
    if (len != 0.0f) {
        for (int i = 0; i < 4; ++i)
            quat[i] /= len;
    }
    for (int k = 0; k < 3; ++k)
        trans[k] = m.m[3][k];
}

// What the pieces of a rigid surface are placed by: bone matrices, or (without) one placement.
struct PieceSource {
    const DObjAnimMat *boneMatrix; // indexed by DObj bone
    const DObjAnimMat *baseMat;    // indexed by model bone
    int firstBone;
    const GfxPlacement *placement;
    float scale;
};

// One piece per visible vertex list; returns the number written.
int WriteListPieces(const XSurface *xsurf, const uint32_t *visibleBits, bool anyRemoved, const PieceSource &source,
                    GfxModelRigidPiece *pieces)
{
    int count = 0;
    // Lists lie back to back in the surface's vertices, so the start moves on even past a hidden
    // list. Lists of 10, 20 and 5 vertices with the second hidden give pieces starting at 0 and
    // 30.
    int firstVertex = 0;
    for (int i = 0; i < xsurf->vertListCount; ++i) {
        const XSurfaceVertList &list = xsurf->vertList[i];
        const int modelBone = list.boneOffset / 64;
        const int bone = source.firstBone + modelBone;
        // The bit test is needed only when hiding took bones away; visibleBits is numbered like
        // the whole object, hence the added firstBone.
        if (!anyRemoved || DObjPartBitsTest(visibleBits, bone)) {
            float quat[4], trans[3];
            float scale = 1.0f;
            if (source.boneMatrix) {
                BonePieceTransform(&source.baseMat[modelBone], &source.boneMatrix[bone], quat, trans);
            } else {
                std::memcpy(quat, source.placement->quat, sizeof(quat));
                std::memcpy(trans, source.placement->origin, sizeof(trans));
                scale = source.scale;
            }
            SetPiece(&pieces[count++], quat, trans, scale, list.triOffset * 3, list.vertCount, list.triCount,
                     firstVertex);
        }
        firstVertex += list.vertCount;
    }
    return count;
}

// A hidden surface still takes one word, so the run keeps an entry for each surface in model
// order.
void WriteHidden(uint8_t **pos)
{
    const int32_t hidden = GFX_SKINNED_SURF_HIDDEN;
    std::memcpy(*pos, &hidden, 4);
    *pos += 4;
}

// Moves pos past the head, to where any pieces go. The caller must fill in skinnedCachedOffset,
// which tells a reader how long the record is.
GfxModelSkinnedSurface *WriteRecordHead(uint8_t **pos, XSurface *xsurf, const GfxModelSurfaceInfo &info)
{
    auto *record = reinterpret_cast<GfxModelSkinnedSurface *>(*pos);
    record->xsurf = xsurf;
    record->info = info;
    record->skinnedVert = nullptr;
    *pos += kRecordBytes;
    return record;
}

// A rigid fast-file surface may need a piece for each vertex list. The other surfaces take
// otherSize, which differs by caller: entities write the bare head, scene models add one piece for
// the placement.
int RecordSize(const XSurface *xsurf, bool fastFile, int otherSize)
{
    return !IsBlended(xsurf) && fastFile ? kRecordBytes + kPieceBytes * xsurf->vertListCount : otherSize;
}

// The run of the skinned vertex cache for the entity's processor-skinned vertices, as a byte
// offset; -1 when it does not fit.
int ReserveSkinnedCache(int vertCount)
{
    GfxDynamicVertexBuffer *vb = frontEndDataOut ? frontEndDataOut->skinnedCacheVb : nullptr;
    if (!vb || !vb->verts)
        return -1;
    const int bytes = vertCount * GFX_SKINNED_VERTEX_SIZE;
    std::atomic_ref<int32_t> used(vb->used);
    // One atomic step claims the run, so the runs of different workers do not overlap. A request
    // that does not fit keeps its addition: with total 1000 and used 900, asking for 200 fails as
    // 900 > 800 and leaves used at 1100, so later requests fail too.
    const int start = used.fetch_add(bytes);
    if (start > vb->total - bytes)
        return -1;
    return start;
}

// Running totals of one entity, which must start at zero because BuildEntityRecords adds to them.
// totalSurfaceCount includes hidden surfaces; partBits gathers the bones its surfaces draw from.
struct EntityRecords {
    uint8_t *end;
    int totalSurfaceCount;
    int skinnedVertCount;
    uint32_t partBits[DOBJ_PART_BITS_WORDS];
};

// Writes the records of every drawn model of the entity into buf.
void BuildEntityRecords(GfxSceneEntity *sceneEnt, DObj *obj, const DObjAnimMat *boneMatrix, uint8_t *buf,
                        EntityRecords *out)
{
    const bool fastFile = IsFastFileLoad();
    const bool useHide = Dvar_GetBool(r_useHidePartbits);
    uint32_t hide[DOBJ_PART_BITS_WORDS];
    DObjGetHidePartBits(obj, hide);
    uint8_t *pos = buf;
    int firstBone = 0;
    // firstBone advances in the loop header so that a model skipped for its LOD still counts its
    // bones: after a skipped model of 10 bones, the next starts at 10.
    for (int m = 0; m < obj->numModels; firstBone += obj->models[m]->numBones, ++m) {
        XModel *model = obj->models[m];
        const int lod = sceneEnt->cull.lods[m];
        if (lod < 0)
            continue;
        const GfxModelSurfaceInfo info = {model->basePose, static_cast<uint8_t>(firstBone), model->numBones,
                                          sceneEnt->drawFlagsIndex, 0, static_cast<uint8_t>(m), 0};
        XSurface *surfaces = nullptr;
        const int surfaceCount = XModelGetSurfaces(model, &surfaces, lod);
        out->totalSurfaceCount += surfaceCount;
        for (int s = 0; s < surfaceCount; ++s) {
            XSurface *xsurf = &surfaces[s];
            const bool rigid = !IsBlended(xsurf) && fastFile;
            uint32_t bits[DOBJ_PART_BITS_WORDS];
            ShiftPartBits(xsurf->partBits, firstBone, bits);
            // Only bones the skeleton holds this frame are drawn from.
            for (int w = 0; w < DOBJ_PART_BITS_WORDS; ++w)
                bits[w] &= obj->skel.partBits.skel[w];
            const bool removed = useHide && RemoveHidden(bits, hide);
            const bool sound = rigid ? HasSoundVertLists(xsurf, model->numBones) : R_IsSkinnableSurface(xsurf);
            if (!AnyBit(bits) || !sound) {
                WriteHidden(&pos);
                continue;
            }
            for (int w = 0; w < DOBJ_PART_BITS_WORDS; ++w)
                out->partBits[w] |= bits[w];
            uint8_t *head = pos;
            GfxModelSkinnedSurface *record = WriteRecordHead(&pos, xsurf, info);
            if (rigid) {
                const PieceSource source = {boneMatrix, model->basePose, firstBone, nullptr, 1.0f};
                const int pieces =
                    WriteListPieces(xsurf, bits, removed, source, reinterpret_cast<GfxModelRigidPiece *>(pos));
                if (!pieces) {
                    // Some bone bits survived, but no vertex list uses one of them. The head is
                    // given back and a hidden word takes its place.
                    pos = head;
                    WriteHidden(&pos);
                    continue;
                }
                // Values below -16 carry the piece count: two pieces are stored as -18, which
                // PlaceSkinnedRecords turns back into 2.
                record->skinnedCachedOffset = -(16 + pieces);
                pos += kPieceBytes * pieces;
            } else {
                // For now a vertex number within this entity: surfaces of 100 and 50 vertices get
                // 0 and 100. The byte offset has to wait until the total is known and a run is
                // reserved.
                record->skinnedCachedOffset = out->skinnedVertCount;
                out->skinnedVertCount += xsurf->vertCount;
            }
        }
    }
    out->end = pos;
}

// Turns the processor-skinned records' first vertices into byte offsets of the cache run.
void PlaceSkinnedRecords(uint8_t *buf, const uint8_t *end, int cacheStart)
{
    // Steps over entries of differing length, relying on skinnedCachedOffset being the first word
    // so that a hidden entry reads the same way. Run it once per buffer: a second pass would scale
    // the offsets again.
    for (uint8_t *pos = buf; pos < end;) {
        auto *record = reinterpret_cast<GfxModelSkinnedSurface *>(pos);
        if (record->skinnedCachedOffset == GFX_SKINNED_SURF_HIDDEN) {
            pos += 4;
            continue;
        }
        if (record->skinnedCachedOffset <= GFX_SKINNED_SURF_RIGID) {
            pos += kRecordBytes + kPieceBytes * -(record->skinnedCachedOffset + 16);
            continue;
        }
        record->skinnedCachedOffset = cacheStart + record->skinnedCachedOffset * GFX_SKINNED_VERTEX_SIZE;
        pos += kRecordBytes;
    }
}

void WarnSurfsFailed(const DObj *obj, int bytes)
{
    Com_PrintWarning(CON_CHANNEL_ERROR, "FAILED to allocate surfs on frame %u: DObj %s needs %i surfs\n",
                     static_cast<unsigned>(frontEndDataOut ? frontEndDataOut->frameCount : 0),
                     obj->models[0]->name, bytes);
    R_WarnOncePerFrame(R_WARN_MAX_SCENE_SURFS_SIZE, MAX_SCENE_SURFS_SIZE);
}

int RoundUp16(int bytes)
{
    return (bytes + 15) & ~15;
}

int EntityRecordsSize(const GfxSceneEntity *sceneEnt, const DObj *obj)
{
    // Mirrors the model and LOD walk of BuildEntityRecords without writing. The result is a
    // ceiling: hidden surfaces shrink to 4 bytes and hidden lists write no piece.
    const bool fastFile = IsFastFileLoad();
    int size = 0;
    for (int m = 0; m < obj->numModels; ++m) {
        if (sceneEnt->cull.lods[m] < 0)
            continue;
        XSurface *surfaces = nullptr;
        const int count = XModelGetSurfaces(obj->models[m], &surfaces, sceneEnt->cull.lods[m]);
        for (int s = 0; s < count; ++s)
            size += RecordSize(&surfaces[s], fastFile, kRecordBytes);
    }
    return RoundUp16(size);
}

} // namespace

void R_SkinGfxEntityCmd(void *data)
{
    const PixNamedEventScope event("R_SkinGfxEntityCmd");
    GfxSceneEntity *sceneEnt = *static_cast<GfxSceneEntity **>(data);
    GfxSceneEntity *localSceneEnt = nullptr;
    DObj *obj = nullptr;
    // No matrices means there is nothing to skin, and wait is false so that this command does not
    // stall on an entity another thread has claimed.
    const DObjAnimMat *boneMatrix = R_UpdateGfxEntityBounds(sceneEnt, &localSceneEnt, &obj, false);
    if (boneMatrix)
        R_SkinGfxEntity(sceneEnt, localSceneEnt, obj, boneMatrix, false);
}

void R_SkinGfxEntity(GfxSceneEntity *sceneEnt, GfxSceneEntity *localSceneEnt, DObj *obj,
                     const DObjAnimMat *boneMatrix, bool wait)
{
    ASSERT(sceneEnt && localSceneEnt && obj);
    (void)localSceneEnt;
    // Acquire pairs with the release store below: a thread that sees the finished state also sees
    // the firstSurf and records written before it.
    if (sceneEnt->cull.state.load(std::memory_order_acquire) >= CULL_STATE_DONE)
        return;
    int expected = CULL_STATE_BOUNDED;
    if (sceneEnt->cull.state.compare_exchange_strong(expected, CULL_STATE_SKINNED_PENDING)) {
        // The pose tells the client game that its instance was skinned (the vehicle wheels wait
        // for that).
        if (sceneEnt->pose)
            CG_PoseRequestSkin(sceneEnt->pose);
        const int recorded = R_SkinSceneDObjModels(sceneEnt, obj, boneMatrix);
        if (sceneEnt->pose)
            CG_PoseSetSkinDone(sceneEnt->pose);
        ASSERT(sceneEnt->cull.state.load() == CULL_STATE_SKINNED_PENDING);
        // The state also carries the result: 12 surfaces give CULL_STATE_DONE + 12, and a failed
        // or empty entity gives CULL_STATE_DONE itself.
        sceneEnt->cull.state.store(CULL_STATE_DONE + recorded, std::memory_order_release);
        return;
    }
    if (!wait)
        return;
    const PixNamedEventScope event("skin - wait for cull state");
    int state = sceneEnt->cull.state.load(std::memory_order_acquire);
    for (int tries = 0; state == CULL_STATE_SKINNED_PENDING; ++tries) {
        if (tries)
            sched_yield();
        state = sceneEnt->cull.state.load(std::memory_order_acquire);
    }
    // The loop also ends at once for an entity nobody has claimed, so a waiting caller must make
    // sure its bounds were done first.
    ASSERT(state >= CULL_STATE_SKINNED_PENDING);
    ASSERT(state >= CULL_STATE_DONE);
}

// Returns the number of surfaces recorded, hidden ones included, or 0 when nothing was stored;
// firstSurf is set only once scene memory is reserved.
int R_SkinSceneDObjModels(GfxSceneEntity *sceneEnt, DObj *obj, const DObjAnimMat *boneMatrix)
{
    ASSERT_MSG(!sceneEnt->cull.firstSurf, "(!sceneEnt->cull.skinnedSurfs.firstSurf)");
    ASSERT(obj);
    ASSERT(boneMatrix);
    ASSERT_MSG(IsFastFileLoad() || !DObjBad(obj), "(!IsObjFileLoad() || !DObjBad( obj ))");
    const int size = EntityRecordsSize(sceneEnt, obj);
    if (size > SCENE_SURFS_CAPACITY) {
        WarnSurfsFailed(obj, size);
        return 0;
    }
    EntityRecords records = {};
    uint8_t *buf = RecordBuf();
    BuildEntityRecords(sceneEnt, obj, boneMatrix, buf, &records);
    ASSERT_MSG(DObjSkelAreBonesUpToDate(obj, records.partBits), "(DObjSkelAreBonesUpToDate( obj, skinCmd.surfacePartBits ))");
    const int used = static_cast<int>(records.end - buf);
    ASSERT_MSG(used <= size, "((uint)(surfPos - surfBuf) <= surfBufSize)");
    if (!records.totalSurfaceCount || !used)
        return 0;
    if (records.skinnedVertCount) {
        // The cache run comes before the copy, because the offsets in the buffer must be final
        // when the records leave it.
        const int cacheStart = ReserveSkinnedCache(records.skinnedVertCount);
        if (cacheStart < 0) {
            R_WarnOncePerFrame(R_WARN_MAX_SKINNED_VERTS);
            return 0;
        }
        PlaceSkinnedRecords(buf, records.end, cacheStart);
    }
    const int bytes = RoundUp16(used);
    uint8_t *at = R_ReserveSceneSurfs(bytes, nullptr);
    if (!at) {
        WarnSurfsFailed(obj, bytes);
        return 0;
    }
    sceneEnt->cull.firstSurf = at;
    std::memcpy(at, buf, static_cast<size_t>(used));
    ASSERT_MSG(records.totalSurfaceCount, "(totalSurfaceCount)");
    if (Dvar_GetInt(r_xdebug))
        R_XDebugDraw(obj, records.partBits);
    if (records.skinnedVertCount) {
        // Queued after the records are copied, since the worker is handed their address. The
        // command holds a pointer to the bone matrices, not a copy, so they must stay valid until
        // it has run.
        GfxModelSkinCmd cmd = {};
        cmd.firstSurf = at;
        cmd.mat = boneMatrix;
        std::memcpy(cmd.surfacePartBits, records.partBits, sizeof(cmd.surfacePartBits));
        std::memcpy(cmd.viewOrigin, scene.def.viewOffset, sizeof(cmd.viewOrigin));
        cmd.surfCount = static_cast<uint16_t>(records.totalSurfaceCount);
        Com_AddWorkerCmd(&r_model_skinWorkerCmd, &cmd, nullptr);
    }
    return records.totalSurfaceCount;
}

void R_ModelSkelCmd(void *data)
{
    const PixNamedEventScope event("R_ModelSkelCmd");
    const auto *batch = static_cast<const GfxModelSkelBatch *>(data);
    ASSERT(batch->count >= 0 && batch->count <= 8);
    for (int i = 0; i < batch->count; ++i) {
        GfxSceneModel *model = batch->models[i];
        ASSERT_MSG(model->obj, "(localSceneModel->obj)");
        R_SkinSceneModel(&model->info, model->model, model->obj, model->pose, &model->placement, model->scale,
                         model->drawFlagsIndex);
    }
}

// Returns 1 when the model can be drawn and 0 when its LOD is negative or the records do not fit.
// On each of these paths drawInfo is given the done state.
int R_SkinSceneModel(uint32_t *drawInfo, const XModel *model, DObj *obj, cpose_t *pose, const GfxPlacement *placement,
                     float scale, uint16_t drawFlagsIndex)
{
    const PixNamedEventScope event("R_SkinSceneModel");
    ASSERT(scale != 0.0f);
    float scaled;
    // The distance is worked out with the inverse scale, 0.5 for a model of scale 2, which is why
    // scale must not be zero.
    const float lodDist =
        R_GetLodDistance(&scaled, XModelGetLodScaleClass(model), placement->origin, 1.0f / scale);
    const int lod = XModelGetLodForDist(model, lodDist);
    if (lod < 0) {
        *drawInfo = R_MakeDrawInfo(DRAW_INFO_STATE_DONE, lod, 0);
        return 0;
    }
    const XModelLod *lodInfo = XModelGetLodInfo(model, lod);
    // Without both an object and a pose there are no matrices, and the surfaces fall back to the
    // one placement.
    const DObjAnimMat *boneMatrix = obj && pose ? CG_DObjCalcScenePose(pose, obj, lodInfo->partBits) : nullptr;
    const bool fastFile = IsFastFileLoad();
    XSurface *surfaces = nullptr;
    const int surfaceCount = XModelGetSurfaces(model, &surfaces, lod);
    int size = 0;
    for (int s = 0; s < surfaceCount; ++s)
        size += RecordSize(&surfaces[s], fastFile, kRecordBytes + kPieceBytes);
    size = RoundUp16(size);
    const bool useHide = obj && Dvar_GetBool(r_useHidePartbits);
    uint32_t hide[DOBJ_PART_BITS_WORDS] = {};
    if (useHide)
        DObjGetHidePartBits(obj, hide);
    if (!surfaceCount) {
        // Nothing to record: drawn with no records.
        *drawInfo = R_MakeDrawInfo(DRAW_INFO_STATE_DONE, lod, 0);
        return 1;
    }
    if (size > SCENE_SURFS_CAPACITY) {
        R_WarnOncePerFrame(R_WARN_MAX_SCENE_SURFS_SIZE, MAX_SCENE_SURFS_SIZE);
        *drawInfo = R_MakeDrawInfo(DRAW_INFO_STATE_DONE, 255, 0);
        return 0;
    }
    uint8_t *buf = RecordBuf();
    uint8_t *pos = buf;
    const GfxModelSurfaceInfo info = {model->basePose, 0, model->numBones, drawFlagsIndex, 0, 0, 0};
    for (int s = 0; s < surfaceCount; ++s) {
        XSurface *xsurf = &surfaces[s];
        uint32_t bits[DOBJ_PART_BITS_WORDS];
        std::memcpy(bits, xsurf->partBits, sizeof(bits));
        const bool removed = useHide && RemoveHidden(bits, hide);
        const bool blended = IsBlended(xsurf);
        // Rigid splitting needs fast-file data; other surfaces are marked as not yet placed, as no
        // skinned cache is reserved here.
        const int32_t word = blended || !fastFile ? GFX_SKINNED_SURF_UNPLACED : GFX_SKINNED_SURF_RIGID;
        // A rigid surface goes out whole when it has neither bone matrices nor hidden bones. With
        // bones hidden but no matrices it is still split, each visible list taking the same
        // placement. Unplaced surfaces are not split in either case.
        const bool wholePlacement = (!boneMatrix && !removed) || word == GFX_SKINNED_SURF_UNPLACED;
        const bool sound = wholePlacement ? R_IsSkinnableSurface(xsurf) : HasSoundVertLists(xsurf, model->numBones);
        if (!AnyBit(bits) || !sound) {
            WriteHidden(&pos);
            continue;
        }
        uint8_t *head = pos;
        GfxModelSkinnedSurface *record = WriteRecordHead(&pos, xsurf, info);
        auto *pieces = reinterpret_cast<GfxModelRigidPiece *>(pos);
        if (wholePlacement) {
            SetPiece(pieces, placement->quat, placement->origin, scale, 0, xsurf->vertCount, xsurf->triCount, 0);
            record->skinnedCachedOffset = word == GFX_SKINNED_SURF_RIGID ? GFX_SKINNED_SURF_RIGID - 1 : word;
            pos += kPieceBytes;
            continue;
        }
        const PieceSource source = {boneMatrix, model->basePose, 0, placement, scale};
        const int count = WriteListPieces(xsurf, bits, removed, source, pieces);
        if (!count) {
            pos = head;
            WriteHidden(&pos);
            continue;
        }
        record->skinnedCachedOffset = -(16 + count);
        pos += kPieceBytes * count;
    }
    const int bytes = RoundUp16(static_cast<int>(pos - buf));
    int start = 0;
    uint8_t *at = R_ReserveSceneSurfs(bytes, &start);
    if (!at) {
        R_WarnOncePerFrame(R_WARN_MAX_SCENE_SURFS_SIZE, MAX_SCENE_SURFS_SIZE);
        *drawInfo = R_MakeDrawInfo(DRAW_INFO_STATE_DONE, 255, 0);
        return 0;
    }
    // drawInfo is filled in after the copy, with the start in four-byte units: 4096 is passed as
    // 1024.
    std::memcpy(at, buf, static_cast<size_t>(pos - buf));
    *drawInfo = R_MakeDrawInfo(DRAW_INFO_STATE_DONE, lod, start / 4);
    return 1;
}
