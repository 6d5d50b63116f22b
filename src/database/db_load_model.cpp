// The stream layouts of models with their surfaces and physics collision maps, animations with
// their keyframe data, physics presets and constraint sets, destructible definitions and
// skinned-vertex budgets.
#include "database/db_load.h"

#include "gfx_d3d/r_buffers.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_xsurface.h"
#include "universal/assertive.h"
#include "xanim/xanim.h"
#include "xanim/xfile_reader.h"
#include "xanim/xmodel_utils.h"

// Reads models, animations, physics assets, destructibles and skinned-vertex records from a
// sequential stream, resolving the pointers of records already in place. Load_Asset takes the
// current item from the variables below and a Fields function whose statements follow the stream
// order, so they cannot be rearranged. Sizes come from counts in the parent record, often times a
// fixed number of bytes per element. Vertex and index buffers are made during loading, after the
// data they draw on. Models and animations are tested as a whole once their last field is in, and
// a failure goes to DB_ZoneCorrupt.
XModel **varXModelPtr;
XAnimParts **varXAnimPartsPtr;
PhysPreset **varPhysPresetPtr;
PhysConstraints **varPhysConstraintsPtr;
DestructibleDef **varDestructibleDefPtr;
SkinnedVerts **varSkinnedVertsPtr;

// ---- surfaces ---------------------------------------------------------------------------------

static void Load_XSurfaceVertexInfo(XSurfaceVertexInfo *info)
{
    // Widened to 64 bits so that the sums below cannot overflow. The four groups take 2, 6, 10 and
    // 14 bytes per vertex: counts of 4, 3, 0 and 1 give 8 + 18 + 0 + 14 = 40 bytes of blend data.
    // The tension data has one 4-byte entry per vertex, here 8 entries or 32 bytes.
    const int64_t c0 = info->vertCount[0], c1 = info->vertCount[1], c2 = info->vertCount[2],
                  c3 = info->vertCount[3];
    Load_FullDataArray(DB_Field(&info->vertsBlend), 1, c0 * 2 + c1 * 6 + c2 * 10 + c3 * 14, 1);
    Load_FullDataArray(DB_Field(&info->tensionData), 3, c0 + c1 + c2 + c3, 4);
}

static void Load_XSurfaceVertList(XSurface *surface)
{
    void **field = DB_Field(&surface->vertList);
    if (!Load_FullRecordPtr(field, 3, surface->vertListCount, sizeof(XSurfaceVertList), DB_KIND_VERT_LIST))
        return;
    for (int i = 0; i < surface->vertListCount; ++i) {
        XSurfaceCollTree **tree = &surface->vertList[i].collTree;
        // A list whose tree is not read by this call is passed over, and the lists after it still
        // get theirs.
        if (!Load_FullRecordPtr(DB_Field(tree), 3, 1, sizeof(XSurfaceCollTree), DB_KIND_COLL_TREE))
            continue;
        // Nodes and leafs follow their own tree directly, before the tree of the next list.
        Load_PlainArray(DB_Field(&(*tree)->nodes), 15, (*tree)->nodeCount, sizeof(XSurfaceCollNode));
        Load_PlainArray(DB_Field(&(*tree)->leafs), 1, (*tree)->leafCount, sizeof(XSurfaceCollLeaf));
    }
}

static void Load_XSurface(XSurface *surface)
{
    Load_XSurfaceVertexInfo(&surface->vertInfo);
    const int vertBytes = surface->vertCount * static_cast<int>(sizeof(GfxPackedVertex));
    // A surface without vertex data keeps no pointer: its field holds whatever the file stored.
    if (!(surface->flags & XSURFACE_FLAG_NO_VERTS0))
        Load_FullDataPtr(DB_Field(&surface->verts0), 15, vertBytes);
    else
        surface->verts0 = nullptr;
    // Must come after verts0 is settled. A flagged surface passes null as its source, while
    // vertBytes is still worked out from vertCount.
    Load_VertexBuffer(&surface->vertexBuffer, surface->verts0, vertBytes);
    Load_XSurfaceVertList(surface);
    // A triangle is three 16-bit indices: 10 triangles take 60 bytes here and count as 30 indices
    // in the buffer call below.
    Load_FullDataPtr(DB_Field(&surface->triIndices), 15, surface->triCount * 6);
    Load_IndexBuffer(&surface->indexBuffer, reinterpret_cast<uint16_t *>(surface->triIndices), surface->triCount * 3);
}

// ---- physics collision maps -------------------------------------------------------------------

static void Load_BrushSidePlane(CollisionBrushSide *side)
{
    Load_FullDataPtr(DB_Field(&side->plane), 3, sizeof(CollisionPlane));
}

// A collision brush of a model's physics collision map; its last word leads to one plane per side.
static void Load_CollmapBrush(CollisionBrush *brush)
{
    const uint32_t sideCount = brush->numsides;
    if (Load_PlainArray(DB_Field(&brush->sides), 3, sideCount, sizeof(CollisionBrushSide))) {
        // Noted as soon as the sides are in memory, before their planes are loaded, so that
        // references to single sides can be resolved by kind.
        DB_NoteRecords(DB_KIND_BRUSH_SIDE, brush->sides, static_cast<int>(sideCount), sizeof(CollisionBrushSide));
        for (uint32_t i = 0; i < sideCount; ++i)
            Load_BrushSidePlane(&brush->sides[i]);
    }
    // The vertices and the plane array have pointers of their own and are read even if no sides
    // were.
    Load_FullDataArray(DB_Field(&brush->verts), 3, brush->numverts, 12);
    // The collision record keeps this pointer in the word it calls reserved.
    Load_FullDataArray(reinterpret_cast<void **>(&brush->reserved), 3, sideCount, sizeof(CollisionPlane));
}

static void Load_CollmapGeomList(CollmapGeomList *list)
{
    if (!Load_PlainArray(DB_Field(&list->geoms), 15, list->count, sizeof(CollmapGeom)))
        return;
    for (uint32_t i = 0; i < list->count; ++i) {
        CollisionBrush **brush = &list->geoms[i].brush;
        // A geometry for which no brush is read here stays as it came with the array; nothing more
        // is consumed for it.
        if (Load_FullRecordPtr(DB_Field(brush), 15, 1, sizeof(CollisionBrush), DB_KIND_BRUSH))
            Load_CollmapBrush(*brush);
    }
}

static void Load_XModelCollmaps(XModel *model)
{
    // Two levels: first an array of 4-byte pointers, then for each of them a geometry list with
    // its brushes.
    if (!Load_PlainPtr(DB_Field(&model->collmaps), 3, model->collmapCount * 4))
        return;
    for (int i = 0; i < model->collmapCount; ++i) {
        if (Load_PlainPtr(DB_Field(&model->collmaps[i]), 3, sizeof(CollmapGeomList)))
            Load_CollmapGeomList(model->collmaps[i]);
    }
}

// ---- models -----------------------------------------------------------------------------------

static void Load_XModelSkeleton(XModel *model)
{
    const int bones = model->numBones;
    // Root bones have no parent, local rotation or local offset. With 20 bones and 1 root, the
    // parents take 19 bytes, the rotations 152 and the offsets 304, while names, classes and base
    // poses cover all 20 bones.
    const int nonRoot = model->numBones - model->numRootBones;
    // More root bones than bones would make nonRoot negative, so the check stands before the sizes
    // that are built from it.
    DB_CheckCount(nonRoot, bones);
    Load_ScriptStringArrayPtr(&model->boneNames, 1, bones, true);
    Load_FullDataPtr(DB_Field(&model->parentList), 0, nonRoot);
    Load_FullDataPtr(DB_Field(&model->localQuats), 1, nonRoot * 8);
    Load_FullDataPtr(DB_Field(&model->localTrans), 3, nonRoot * 16);
    Load_FullDataPtr(DB_Field(&model->partClass), 0, bones);
    Load_FullDataPtr(DB_Field(&model->basePose), 3, bones * static_cast<int>(sizeof(DObjAnimMat)));
}

static void Load_XModelSurfaces(XModel *model)
{
    const int surfs = model->numsurfs;
    // The model code walks numsurfs surfaces: a model that names surfaces must carry them.
    if (surfs && !model->surfs)
        DB_ZoneCorrupt();
    // All surface records come as one block, and only then the data of surface 0, surface 1 and so
    // on.
    if (Load_PlainPtr(DB_Field(&model->surfs), 15, surfs * static_cast<int>(sizeof(XSurface)))) {
        for (int i = 0; i < surfs; ++i)
            Load_XSurface(&model->surfs[i]);
    }
    // One material reference per surface, sized by the same numsurfs and read after all the
    // surface data.
    Load_AssetRefArrayPtr(ASSET_TYPE_MATERIAL, &model->surfMaterials, surfs, false);
}

static void Load_XModelCollSurfs(XModel *model)
{
    if (!Load_PlainArray(DB_Field(&model->collSurfs), 3, model->collSurfCount, sizeof(XCollSurface)))
        return;
    for (int i = 0; i < model->collSurfCount; ++i) {
        XCollSurface *surface = &model->collSurfs[i];
        // The triangles of each collision surface follow the whole surface array, in surface
        // order.
        Load_PlainArray(DB_Field(&surface->collTris), 3, surface->numCollTris, sizeof(XCollTriangle));
    }
}

// Every bone has its name, hit-location class, base pose and hit box; there is a root, and no more
// bones than an object of this model alone can take (the loose loader's bound).
static bool DB_XModelBonesCarried(const XModel *model)
{
    // Together with the tests of its caller this lets later loops index these arrays by bone
    // without testing for null. The bound is strict: a model with exactly DOBJ_MAX_PARTS bones
    // fails.
    return model->numRootBones >= 1 && model->numBones < DOBJ_MAX_PARTS && model->boneNames && model->partClass &&
           model->basePose && model->boneBounds;
}

// What the skeleton and bounds code takes as it is: the bones' data, every non-root bone with a
// parent before it, offsets and base poses within the coordinate bound (sums over a skeleton stay
// finite), a finite radius, and contents only on a model whose hit-trace surfaces are there, each
// on a bone of the model.
static bool DB_XModelHoldsTogether(const XModel *model)
{
    if (!DB_XModelBonesCarried(model))
        return false;
    const int nonRoot = model->numBones - model->numRootBones;
    // A model made of root bones only may leave all three null, because the loop below then never
    // runs.
    if (nonRoot && (!model->parentList || !model->localQuats || !model->localTrans))
        return false;
    for (int k = 0; k < nonRoot; ++k) {
        // The parent is stored as a distance back from the bone. Entry k belongs to bone
        // numRootBones + k, so with 1 root and k = 2 the bone is 3, and distances 1 to 3 lead to
        // parents 2 to 0. A 0 would make the bone its own parent, and a 4 would lead in front of
        // the first bone.
        const int parentBack = model->parentList[k];
        if (parentBack < 1 || parentBack > model->numRootBones + k || !XFile_CoordsInRange(model->localTrans[k], 3))
            return false;
    }
    for (int bone = 0; bone < model->numBones; ++bone) {
        const DObjAnimMat &pose = model->basePose[bone];
        // The single weight is checked as an array of one value. Rotation components are held to
        // the same bound, but a unit length is not required.
        if (!XFile_CoordsInRange(pose.quat, 4) || !XFile_CoordsInRange(pose.trans, 3) ||
            !XFile_CoordsInRange(&pose.transWeight, 1))
            return false;
    }
    if (!XFile_CoordsInRange(&model->radius, 1))
        return false;
    // Without collision surfaces both the count and the contents have to be zero; with them, the
    // remaining tests are left to XModelCollSurfacesOnBones.
    if (!model->collSurfs)
        return !model->collSurfCount && !model->contents;
    return XModelCollSurfacesOnBones(model);
}

static void Load_XModelFields(XModel *model)
{
    // The renderer has a distance scale for rigid (0) and skinned (1) models only.
    if (model->lodScaleClass > 1)
        DB_ZoneCorrupt();
    Load_XStringField(&model->name);
    Load_XModelSkeleton(model);
    Load_XModelSurfaces(model);
    Load_XModelCollSurfs(model);
    // One box per bone and, on the next line, 4 bytes per surface; both counts were read with the
    // model record itself.
    Load_PlainPtr(DB_Field(&model->boneBounds), 3, model->numBones * static_cast<int>(sizeof(XBoneBounds)));
    Load_PlainPtr(DB_Field(&model->surfRenderParams), 3, model->numsurfs * 4);
    Load_AssetRef(ASSET_TYPE_PHYSPRESET, &model->physPreset);
    Load_XModelCollmaps(model);
    Load_AssetRef(ASSET_TYPE_PHYSCONSTRAINTS, &model->physConstraints);
    // Has to come after the loads above, as it compares data from several of them: skeleton,
    // collision surfaces and bone bounds.
    if (!DB_XModelHoldsTogether(model))
        DB_ZoneCorrupt();
}

void Load_XModelPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varXModelPtr, Load_XModelFields, ASSET_TYPE_XMODEL);
}

// ---- animations -------------------------------------------------------------------------------

enum : int {
    // Frame indices are bytes below this many frame intervals, else 16-bit.
    XANIM_BYTE_INDEX_FRAMES = 256,
};

// The inline index table of a part's key list: lastKey + 1 entries right behind the part.
static void Load_XAnimIndexTail(XAnimDynamicIndices *indices, int keys, bool byteIndices)
{
    // The table is inline, with no pointer leading to it, so the stream must stand exactly at its
    // address when this is called.
    ASSERT(DB_GetStreamPos() == reinterpret_cast<uint8_t *>(indices));
    // Five keys take 5 bytes with byte indices and 10 with 16-bit ones.
    Load_Stream(true, indices, keys * (byteIndices ? 1 : 2));
}

// Reads the part's 4-byte header, then its union u in place behind it. True when u was read.
template <class Part> static bool Load_XAnimPartHeader(Part **field)
{
    // Only the 4 header bytes can be read at this point, because the lastKey among them decides
    // how much of the union follows.
    if (!Load_PlainPtr(DB_Field(field), 3, 4))
        return false;
    ASSERT(DB_GetStreamPos() == reinterpret_cast<uint8_t *>(&(*field)->u));
    return true;
}

static void Load_XAnimPartTrans(XAnimPartTrans **field, bool byteIndices)
{
    if (!Load_XAnimPartHeader(field))
        return;
    XAnimPartTrans *part = *field;
    // A lastKey of 0 means one key: it is stored in the union itself, with no index table and no
    // key array.
    if (!part->lastKey) {
        Load_Stream(true, &part->u, sizeof(part->u.single));
        return;
    }
    XAnimPartTransFrames *frames = &part->u.frames;
    // Stops short of the indices member, whose real length depends on the number of keys and is
    // read next.
    if (!Load_Stream(true, frames, offsetof(XAnimPartTransFrames, indices)))
        return;
    // lastKey is an index, so the count is one higher: a lastKey of 4 gives 5 keys, which take 15
    // bytes when packed and 30 when not.
    const int keys = part->lastKey + 1;
    Load_XAnimIndexTail(&frames->indices, keys, byteIndices);
    if (part->bytePacked)
        Load_PlainPtr(DB_Field(&frames->keys._1), 0, keys * 3);
    else
        Load_PlainPtr(DB_Field(&frames->keys._2), 3, keys * 6);
}

// The 2-D and 3-D rotation parts differ only in the width of their keys.
template <class Part> static void Load_XAnimDeltaPartQuat(Part **field, bool byteIndices)
{
    if (!Load_XAnimPartHeader(field))
        return;
    Part *part = *field;
    if (!part->lastKey) {
        Load_Stream(true, &part->u, sizeof(part->u.single));
        return;
    }
    auto *frames = &part->u.frames;
    // Reads just the keys pointer; the index table begins right behind it, and the keys themselves
    // come after that table.
    if (!Load_Stream(true, frames, sizeof(frames->keys)))
        return;
    const int keys = part->lastKey + 1;
    Load_XAnimIndexTail(&frames->indices, keys, byteIndices);
    // The element size is taken from the part's own key type, which is how one template serves
    // both rotation widths.
    Load_PlainPtr(DB_Field(&frames->keys), 3, keys * static_cast<int>(sizeof(*frames->keys)));
}

static void Load_XAnimRootDelta(XAnimParts *parts, bool byteIndices)
{
    if (!Load_PlainPtr(DB_Field(&parts->rootDelta), 3, sizeof(XAnimRootDelta)))
        return;
    XAnimRootDelta *delta = parts->rootDelta;
    // The three parts are optional, each with its own pointer; one that is absent consumes
    // nothing.
    Load_XAnimPartTrans(&delta->pos, byteIndices);
    Load_XAnimDeltaPartQuat(&delta->rot2D, byteIndices);
    Load_XAnimDeltaPartQuat(&delta->rot3D, byteIndices);
}

static void Load_XAnimPartsFields(XAnimParts *parts)
{
    // Index values run from 0 to numframes: 255 still fits a byte, while 256 needs 16 bits. The
    // root delta and the index array at the end both rely on this one choice, so they must not
    // decide it separately.
    const bool byteIndices = parts->numframes < XANIM_BYTE_INDEX_FRAMES;
    Load_XStringField(&parts->name);
    Load_ScriptStringArrayPtr(&parts->partNames, 1, parts->boneCount[PART_TYPE_ALL], false);
    const int notifyCount = parts->notifyCount;
    if (Load_PlainPtr(DB_Field(&parts->notify), 3, notifyCount * static_cast<int>(sizeof(XAnimNotify)))) {
        // Notify names are script strings and are remapped in place, once the whole array is in
        // memory.
        for (int i = 0; i < notifyCount; ++i)
            Load_ScriptStringRemap(&parts->notify[i].name);
    }
    Load_XAnimRootDelta(parts, byteIndices);
    Load_PlainPtr(DB_Field(&parts->dataByte), 0, parts->dataByteCount);
    Load_PlainPtr(DB_Field(&parts->dataShort), 1, parts->dataShortCount * 2);
    Load_PlainPtr(DB_Field(&parts->dataInt), 3, parts->dataIntCount * 4);
    // This group goes short, byte, int, unlike the byte, short, int of the group above. The
    // difference belongs to the stream and must be kept.
    Load_PlainArray(DB_Field(&parts->randomDataShort), 1, parts->randomDataShortCount, 2);
    Load_PlainPtr(DB_Field(&parts->randomDataByte), 0, parts->randomDataByteCount);
    Load_PlainPtr(DB_Field(&parts->randomDataInt), 3, parts->randomDataIntCount * 4);
    // The same data pointer serves both widths, so alignment and element size have to change
    // together with byteIndices.
    if (byteIndices)
        Load_PlainArray(&parts->indices.data, 0, parts->indexCount, 1);
    else
        Load_PlainArray(&parts->indices.data, 1, parts->indexCount, 2);
    // Runs last, when all the arrays and counts that it may look at are in their final state.
    if (!XAnimPartsHoldTogether(parts))
        DB_ZoneCorrupt();
}

void Load_XAnimPartsPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varXAnimPartsPtr, Load_XAnimPartsFields, ASSET_TYPE_XANIMPARTS);
}

// ---- physics ----------------------------------------------------------------------------------

static void Load_PhysPresetFields(PhysPreset *preset)
{
    Load_XStringField(&preset->name);
    Load_XStringField(&preset->extraName);
}

void Load_PhysPresetPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varPhysPresetPtr, Load_PhysPresetFields, ASSET_TYPE_PHYSPRESET);
}

// Not static, unlike the other field functions here, so a single constraint can also be loaded
// from outside this file. The constraint must already be in memory.
void Load_PhysConstraintFields(PhysConstraint *constraint)
{
    Load_ScriptStringRemap(&constraint->targetname);
    Load_ScriptStringRemap(&constraint->targetEnt1);
    Load_XStringField(&constraint->bone1Name);
    Load_ScriptStringRemap(&constraint->targetEnt2);
    Load_XStringField(&constraint->bone2Name);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &constraint->material);
}

static void Load_PhysConstraintsFields(PhysConstraints *constraints)
{
    Load_XStringField(&constraints->name);
    // Goes through the whole embedded array without consulting a count, so unused entries must
    // hold null references.
    for (PhysConstraint &constraint : constraints->data)
        Load_PhysConstraintFields(&constraint);
}

void Load_PhysConstraintsPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varPhysConstraintsPtr, Load_PhysConstraintsFields, ASSET_TYPE_PHYSCONSTRAINTS);
}

static void Load_DestructibleStage(DestructibleStage *stage)
{
    Load_ScriptStringRemap(&stage->showBone);
    Load_AssetRef(ASSET_TYPE_FX, &stage->breakEffect);
    Load_XStringField(&stage->breakSound);
    Load_XStringField(&stage->breakNotify);
    Load_XStringField(&stage->loopSound);
    // The models are a fixed array inside the stage, and every slot is processed.
    Load_AssetRefs(ASSET_TYPE_XMODEL, stage->spawnModel, DESTRUCTIBLE_STAGE_MODELS);
    Load_AssetRef(ASSET_TYPE_PHYSPRESET, &stage->physPreset);
}

static void Load_DestructiblePiece(DestructiblePiece *piece)
{
    // Stages are embedded in the piece and are all finished before the piece's own references are
    // taken from the stream.
    for (DestructibleStage &stage : piece->stages)
        Load_DestructibleStage(&stage);
    Load_AssetRef(ASSET_TYPE_PHYSCONSTRAINTS, &piece->physConstraint);
    Load_XStringField(&piece->damageSound);
    Load_AssetRef(ASSET_TYPE_FX, &piece->burnEffect);
    Load_XStringField(&piece->burnSound);
    Load_ScriptStringRemap(&piece->pieceLabel);
}

static void Load_DestructibleDefFields(DestructibleDef *def)
{
    Load_XStringField(&def->name);
    // Either model may bring its surfaces, materials and physics data along; all of that is
    // consumed before the pieces begin.
    Load_AssetRef(ASSET_TYPE_XMODEL, &def->model);
    Load_AssetRef(ASSET_TYPE_XMODEL, &def->pristineModel);
    // The pieces come as one block with their stages inside. What piece 0 leads to follows that
    // block, then what piece 1 leads to.
    if (Load_PlainArray(DB_Field(&def->pieces), 3, def->numPieces, sizeof(DestructiblePiece))) {
        for (int i = 0; i < def->numPieces; ++i)
            Load_DestructiblePiece(&def->pieces[i]);
    }
}

void Load_DestructibleDefPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varDestructibleDefPtr, Load_DestructibleDefFields, ASSET_TYPE_DESTRUCTIBLEDEF);
}

static void Load_SkinnedVertsFields(SkinnedVerts *verts)
{
    // The name is the only field that leads to further data; the rest of the record stays as it
    // was read.
    Load_XStringField(&verts->name);
}

void Load_SkinnedVertsPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varSkinnedVertsPtr, Load_SkinnedVertsFields, ASSET_TYPE_SKINNEDVERTS);
}
