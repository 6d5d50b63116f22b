#include "xanim/dobj.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "xanim/xanim.h"
#include "xanim/xmodel.h"
#include "xanim/xmodel_utils.h"

enum : int {
    DOBJ_MEMORY_TYPE_MODELS = 13,
    DOBJ_MEMORY_TYPE_DUPLICATE_PARTS = 12,
    DOBJ_EMPTY_DUPLICATE_PARTS_SIZE = DOBJ_PART_BITS_BYTES + 1,
    // The duplicate-parts string's size is kept in a byte: the bit set, the pairs and the 0.
    DOBJ_MAX_DUPLICATE_PAIRS = (255 - DOBJ_EMPTY_DUPLICATE_PARTS_SIZE) / 2,
};

unsigned int g_empty;

void DObj_InitStrings()
{
    if (g_empty)
        return;
    const char zeros[DOBJ_EMPTY_DUPLICATE_PARTS_SIZE] = {};
    g_empty = SL_GetStringOfSize(zeros, 0, DOBJ_EMPTY_DUPLICATE_PARTS_SIZE, DOBJ_MEMORY_TYPE_DUPLICATE_PARTS);
}

void DObj_ShutdownStrings()
{
    if (!g_empty)
        return;
    SL_RemoveRefToStringOfSize(g_empty, DOBJ_EMPTY_DUPLICATE_PARTS_SIZE);
    g_empty = 0;
}

// ---- the model block -------------------------------------------------------------------------

static int DObjRootAdjustOffset(int numModels)
{
    const int arrays = numModels * static_cast<int>(sizeof(XModel *) + sizeof(uint8_t));
    return (arrays + 15) & ~15;
}

static int DObjModelBlockSize(int numModels, int numRootAdjustMats)
{
    return DObjRootAdjustOffset(numModels) + numRootAdjustMats * static_cast<int>(sizeof(DObjRootAdjustMat));
}

const uint8_t *DObjGetModelParents(const DObj *obj)
{
    return reinterpret_cast<const uint8_t *>(obj->models + obj->numModels);
}

const DObjRootAdjustMat *DObjGetRootAdjustMats(const DObj *obj)
{
    return reinterpret_cast<const DObjRootAdjustMat *>(reinterpret_cast<const uint8_t *>(obj->models) +
                                                       DObjRootAdjustOffset(obj->numModels));
}

// ---- creation --------------------------------------------------------------------------------

// What DObjSetupModels gathers before it stores anything in the object.
struct DObjModelSetup {
    XModel *models[DOBJ_MAX_SUBMODELS];
    uint8_t modelParents[DOBJ_MAX_SUBMODELS];
    int boneOffsets[DOBJ_MAX_SUBMODELS];
    DObjRootAdjustMat rootAdjust[DOBJ_MAX_ROOT_ADJUST_MATS];
    int numRootAdjust;
    uint32_t duplicateBits[DOBJ_PART_BITS_WORDS];
    uint8_t pairs[2 * DOBJ_MAX_PARTS];
    int numPairs;
};

static const char *DObjBoneText(unsigned int name)
{
    const char *text = SL_ConvertToString(name);
    return text ? text : "";
}

// The console listing behind the bone-limit and duplicate-limit errors.
static void DObjPrintModelList(const DObjModel *dobjModels, int numModels)
{
    int bone = 0;
    for (int i = 0; i < numModels; ++i) {
        const XModel *model = dobjModels[i].model;
        Com_Printf(CON_CHANNEL_ANIM, "Model '%s':\n", model->name);
        for (int j = 0; j < model->numBones; ++j)
            Com_Printf(CON_CHANNEL_ANIM, "Bone %d: '%s'\n", bone++, DObjBoneText(model->boneNames[j]));
    }
}

static void DObjAddRootAdjust(DObjModelSetup *setup, int modelIndex, const DObjModel *entry)
{
    const float *t = entry->trans;
    const float *a = entry->angles;
    if (!t[0] && !t[1] && !t[2] && !a[0] && !a[1] && !a[2])
        return;
    ASSERT(static_cast<unsigned>(setup->numRootAdjust) < DOBJ_MAX_ROOT_ADJUST_MATS);
    DObjRootAdjustMat *mat = &setup->rootAdjust[setup->numRootAdjust++];
    mat->modelIndex = modelIndex;
    float axis[3][3];
    AnglesToAxis(a, axis);
    AxisToQuat(axis, mat->quat);
    Vec3Copy(t, mat->trans);
    ASSERT(!std::isnan(mat->quat[0]) && !std::isnan(mat->quat[1]) && !std::isnan(mat->quat[2]) &&
           !std::isnan(mat->quat[3]));
    ASSERT(!std::isnan(mat->trans[0]) && !std::isnan(mat->trans[1]) && !std::isnan(mat->trans[2]));
}

static void DObjAttachModel(DObjModelSetup *setup, int modelIndex, const DObjModel *entry)
{
    uint8_t *parent = &setup->modelParents[modelIndex];
    if (entry->parentModelIndex) {
        const int k = entry->parentModelIndex;
        ASSERT(k < modelIndex);
        XModelGetBoneIndex(setup->models[k], entry->boneName, setup->boneOffsets[k], parent);
    } else {
        for (int k = modelIndex - 1; k >= 0; --k) {
            if (XModelGetBoneIndex(setup->models[k], entry->boneName, setup->boneOffsets[k], parent))
                break;
        }
    }
    if (*parent == DOBJ_NO_BONE) {
        Com_PrintWarning(CON_CHANNEL_ANIM, "WARNING: Part '%s' not found in model '%s' or any of its descendants\n",
                         DObjBoneText(entry->boneName), setup->models[0]->name);
    }
}

// The bone of an earlier model with that name, DOBJ_NO_BONE when none has it.
static int DObjFindEarlierBone(const DObjModelSetup *setup, int modelIndex, unsigned int name)
{
    for (int k = modelIndex - 1; k >= 0; --k) {
        uint8_t index;
        if (XModelGetBoneIndex(setup->models[k], name, setup->boneOffsets[k], &index))
            return index;
    }
    return DOBJ_NO_BONE;
}

static void DObjMeldModel(const DObjModel *dobjModels, DObjModelSetup *setup, int modelIndex)
{
    const XModel *model = setup->models[modelIndex];
    const int offset = setup->boneOffsets[modelIndex];
    for (int j = 0; j < model->numBones; ++j) {
        const int source = DObjFindEarlierBone(setup, modelIndex, model->boneNames[j]);
        if (source == DOBJ_NO_BONE) {
            if (j == 0) {
                Com_PrintWarning(CON_CHANNEL_ANIM,
                                 "WARNING: Attempting to meld model, but root part '%s' of model '%s' not found in "
                                 "model '%s' or any of its descendants\n",
                                 DObjBoneText(model->boneNames[0]), model->name, setup->models[0]->name);
            }
            continue;
        }
        ASSERT_MSG(source < offset + j, "(parentIndex < boneIndex + localBoneIndex)");
        if (setup->numPairs == DOBJ_MAX_DUPLICATE_PAIRS) {
            DObjPrintModelList(dobjModels, modelIndex + 1);
            Com_Error(ERR_DROP, "\x15" "dobj for xmodel '%s' has more than %d duplicate bones (see console for details)",
                      setup->models[0]->name, DOBJ_MAX_DUPLICATE_PAIRS);
        }
        DObjPartBitsSet(setup->duplicateBits, offset + j);
        setup->pairs[2 * setup->numPairs] = static_cast<uint8_t>(offset + j + 1);
        setup->pairs[2 * setup->numPairs + 1] = static_cast<uint8_t>(source + 1);
        ++setup->numPairs;
    }
}

static bool DObjModelNamesBone(const DObjModel *entry)
{
    if (!entry->boneName)
        return false;
    const char *text = SL_ConvertToString(entry->boneName);
    return text && *text;
}

static void DObjStoreDuplicateParts(DObj *obj, const DObjModelSetup *setup)
{
    ASSERT(!obj->duplicateParts);
    ASSERT(g_empty);
    if (!setup->numPairs) {
        obj->duplicateParts = static_cast<uint16_t>(g_empty);
        obj->duplicatePartsSize = DOBJ_EMPTY_DUPLICATE_PARTS_SIZE;
        return;
    }
    char bytes[DOBJ_PART_BITS_BYTES + sizeof(setup->pairs) + 1];
    memcpy(bytes, setup->duplicateBits, DOBJ_PART_BITS_BYTES);
    memcpy(bytes + DOBJ_PART_BITS_BYTES, setup->pairs, 2 * setup->numPairs);
    const int size = DOBJ_PART_BITS_BYTES + 2 * setup->numPairs + 1;
    bytes[size - 1] = 0;
    ASSERT(size <= 255);
    obj->duplicatePartsSize = static_cast<uint8_t>(size);
    obj->duplicateParts =
        static_cast<uint16_t>(SL_GetStringOfSize(bytes, 0, size, DOBJ_MEMORY_TYPE_DUPLICATE_PARTS));
}

static void DObjSetupModels(DObj *obj, const DObjModel *dobjModels, int numModels)
{
    DObjModelSetup setup;
    memset(&setup, 0, sizeof(setup));
    obj->numRootAdjustMats = 0;
    int total = 0;
    for (int i = 0; i < numModels; ++i) {
        const DObjModel *entry = &dobjModels[i];
        XModel *model = entry->model;
        ASSERT(model);
        setup.boneOffsets[i] = total;
        total += model->numBones;
        if (total > DOBJ_MAX_PARTS) {
            ASSERT_MSG(i, "(currNumModels)");
            DObjPrintModelList(dobjModels, numModels);
            Com_Error(ERR_DROP, "\x15" "dobj for xmodel '%s' has more than %d bones (see console for details)",
                      dobjModels[0].model->name, DOBJ_MAX_PARTS);
        }
        setup.models[i] = model;
        setup.modelParents[i] = DOBJ_NO_BONE;
        if (entry->ignoreCollision)
            obj->ignoreCollision |= 1u << i;
        if (!i)
            continue;
        DObjAddRootAdjust(&setup, i, entry);
        if (DObjModelNamesBone(entry))
            DObjAttachModel(&setup, i, entry);
        else
            DObjMeldModel(dobjModels, &setup, i);
    }

    obj->numBones = static_cast<uint8_t>(total);
    obj->numRootAdjustMats = static_cast<uint8_t>(setup.numRootAdjust);
    uint8_t *block = static_cast<uint8_t *>(
        MT_Alloc(DObjModelBlockSize(numModels, setup.numRootAdjust), DOBJ_MEMORY_TYPE_MODELS));
    memcpy(block, setup.models, numModels * sizeof(XModel *));
    memcpy(block + numModels * sizeof(XModel *), setup.modelParents, numModels);
    memcpy(block + DObjRootAdjustOffset(numModels), setup.rootAdjust,
           setup.numRootAdjust * sizeof(DObjRootAdjustMat));
    obj->models = reinterpret_cast<XModel **>(block);
    obj->numModels = static_cast<uint8_t>(numModels);
    DObjStoreDuplicateParts(obj, &setup);
}

static void DObjComputeRadius(DObj *obj)
{
    if (!obj->numModels) {
        obj->radius = 0.0f;
        return;
    }
    const XModel *root = obj->models[0];
    const uint8_t *parents = DObjGetModelParents(obj);
    float radius = 0.0f;
    for (int i = 0; i < obj->numModels; ++i) {
        const XModel *model = obj->models[i];
        float modelRadius;
        if (parents[i] == DOBJ_NO_BONE)
            modelRadius = XModelGetRadius(model);
        else if (parents[i] < root->numBones)
            modelRadius = Vec3Length(XModelGetBasePose(root)[parents[i]].trans) + XModelGetRadius(model);
        else
            continue;
        if (modelRadius > radius)
            radius = modelRadius;
    }
    obj->radius = radius;
    ASSERT(!std::isnan(obj->radius));
}

static void DObjUpdateClientOwned(DObj *obj)
{
    if (obj->tree)
        obj->tree->clientOwned = !DObjIsServerOrNoClient(obj);
}

void DObjSetTree(DObj *obj, XAnimTree_s *tree)
{
    obj->tree = tree;
    if (tree && tree->children)
        XAnimRemapAnimToModel(obj, tree->children);
    DObjUpdateClientOwned(obj);
}

void DObjCreateInternal(const DObjModel *dobjModels, int numModels, XAnimTree_s *tree, DObj *obj, int entnum)
{
    ASSERT(dobjModels);
    ASSERT_MSG(static_cast<unsigned>(numModels) <= DOBJ_MAX_SUBMODELS, "((unsigned)numModels <= 32)");
    ASSERT(numModels > 0);
    ASSERT(obj);
    memset(&obj->skel, 0, sizeof(obj->skel));
    obj->duplicateParts = 0;
    obj->duplicatePartsSize = 0;
    obj->ignoreCollision = 0;
    obj->locked = 0;
    memset(obj->hidePartBits, 0, sizeof(obj->hidePartBits));
    obj->entnum = static_cast<uint16_t>(entnum);
    obj->tree = nullptr;
    DObjSetupModels(obj, dobjModels, numModels);
    DObjComputeRadius(obj);
    obj->localClientIndex = -1;
    obj->flags = 0;
    DObjSetTree(obj, tree);
    obj->ikState = nullptr;
}

void DObjCreate(const DObjModel *dobjModels, int numModels, XAnimTree_s *tree, DObj *obj, int entnum,
                bool serverObject, bool localPlayer, int localClientIndex)
{
    DObjCreateInternal(dobjModels, numModels, tree, obj, entnum);
    if (serverObject)
        obj->flags |= DOBJ_FLAG_SERVER;
    if (localPlayer)
        obj->flags |= DOBJ_FLAG_LOCAL_PLAYER;
    obj->localClientIndex = static_cast<int8_t>(localClientIndex);
    DObjUpdateClientOwned(obj);
    obj->ikState = nullptr;
}

void DObjFree(DObj *obj)
{
    ASSERT(obj);
    if (obj->models) {
        MT_Free(obj->models, DObjModelBlockSize(obj->numModels, obj->numRootAdjustMats));
        obj->models = nullptr;
        obj->numModels = 0;
    }
    if (obj->tree) {
        ASSERT(obj->tree->anims);
        obj->tree = nullptr;
    }
    if (obj->duplicateParts) {
        if (obj->duplicateParts != g_empty)
            SL_RemoveRefToStringOfSize(obj->duplicateParts, obj->duplicatePartsSize);
        obj->duplicateParts = 0;
        obj->duplicatePartsSize = 0;
    }
    const uint16_t entnum = obj->entnum;
    memset(obj, 0x77, sizeof(*obj));
    obj->entnum = entnum;
}

void DObjLock(DObj *obj)
{
    std::atomic_ref<int32_t> locked(obj->locked);
    for (;;) {
        int32_t expected = 0;
        if (locked.load() == 0 && locked.compare_exchange_strong(expected, 1))
            return;
        Sys_Sleep(0);
    }
}

void DObjUnlock(DObj *obj)
{
    ASSERT(obj->locked);
    std::atomic_ref<int32_t>(obj->locked).store(0);
}

// ---- getters -----------------------------------------------------------------------------------

XAnimTree_s *DObjGetTree(const DObj *obj)
{
    ASSERT(obj);
    return obj->tree;
}

int DObjGetNumModels(const DObj *obj)
{
    ASSERT(obj);
    return obj->numModels;
}

int DObjGetNumBones(const DObj *obj)
{
    ASSERT(obj);
    return obj->numBones;
}

int DObjGetEntNum(const DObj *obj)
{
    ASSERT(obj);
    return obj->entnum;
}

int DObjGetLocalClientIndex(const DObj *obj)
{
    ASSERT(obj);
    return obj->localClientIndex;
}

XModel *DObjGetModel(const DObj *obj, int modelIndex)
{
    ASSERT(obj);
    if (modelIndex < 0 || modelIndex >= obj->numModels)
        return nullptr;
    return obj->models[modelIndex];
}

const char *DObjGetRootModelName(const DObj *obj)
{
    ASSERT(obj);
    ASSERT(obj->numModels > 0);
    ASSERT(obj->models[0]);
    return obj->models[0]->name;
}

PhysPreset *DObjGetRootModelPhysPreset(const DObj *obj)
{
    ASSERT(obj);
    return obj->models[0]->physPreset;
}

void DObjGetRootModelBounds(const DObj *obj, float *mins, float *maxs)
{
    ASSERT(obj);
    XModelGetBounds(obj->models[0], mins, maxs);
}

float DObjGetRadius(const DObj *obj)
{
    ASSERT(obj);
    return obj->radius;
}

void DObjGetRadiusBox(const DObj *obj, float *mins, float *maxs)
{
    ASSERT(obj);
    Vec3Set(mins, -obj->radius, -obj->radius, -obj->radius);
    Vec3Set(maxs, obj->radius, obj->radius, obj->radius);
}

static void DObjAddToBounds(const float *boxMins, const float *boxMaxs, float *mins, float *maxs)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (boxMins[axis] < mins[axis])
            mins[axis] = boxMins[axis];
        if (boxMaxs[axis] > maxs[axis])
            maxs[axis] = boxMaxs[axis];
    }
}

void DObjGetBounds(const DObj *obj, float *mins, float *maxs)
{
    ASSERT(obj);
    ASSERT(obj->numModels);
    Vec3Set(mins, -4.0f, -4.0f, 0.0f);
    Vec3Set(maxs, 4.0f, 4.0f, 10.0f);
    const XModel *root = obj->models[0];
    const uint8_t *parents = DObjGetModelParents(obj);
    for (int i = 0; i < obj->numModels; ++i) {
        const int parent = parents[i];
        float boxMins[3];
        float boxMaxs[3];
        if (!i || parent == DOBJ_NO_BONE) {
            XModelGetBounds(root, boxMins, boxMaxs);
        } else if (parent < root->numBones) {
            const DObjAnimMat *mat = &XModelGetBasePose(root)[parent];
            float axis[3][3];
            UnnormalizedQuatToAxis(mat->quat, axis);
            if (!XModelGetStaticBounds(obj->models[i], axis, boxMins, boxMaxs))
                continue;
            Vec3Add(boxMins, mat->trans, boxMins);
            Vec3Add(boxMaxs, mat->trans, boxMaxs);
        } else {
            continue;
        }
        DObjAddToBounds(boxMins, boxMaxs, mins, maxs);
    }
}

// The script-string name of object bone `bone`, and its model through modelIndex; 0 past the
// last model.
static unsigned int DObjBoneNameAt(const DObj *obj, int bone, int *modelIndex = nullptr)
{
    for (int i = 0; i < obj->numModels; ++i) {
        const XModel *model = obj->models[i];
        if (bone < model->numBones) {
            if (modelIndex)
                *modelIndex = i;
            return model->boneNames[bone];
        }
        bone -= model->numBones;
    }
    return 0;
}

const XModel *DObjModelOfBone(const DObj *obj, int bone, int *modelIndex, int *offset)
{
    int first = 0;
    for (int i = 0; i < obj->numModels; ++i) {
        const XModel *model = obj->models[i];
        if (bone < first + model->numBones) {
            if (modelIndex)
                *modelIndex = i;
            *offset = first;
            return model;
        }
        first += model->numBones;
    }
    ASSERT_MSG(false, "bone %d past the object's models", bone);
    return nullptr;
}

const char *DObjGetBoneName(const DObj *obj, int bone)
{
    ASSERT(obj);
    const unsigned int name = DObjBoneNameAt(obj, bone);
    return name ? SL_ConvertToString(name) : nullptr;
}

const char *DObjGetModelParentBoneName(const DObj *obj, int modelIndex)
{
    ASSERT(obj);
    ASSERT(modelIndex < obj->numModels);
    return DObjGetBoneName(obj, DObjGetModelParents(obj)[modelIndex]);
}

bool DObjBad(const DObj *obj)
{
    ASSERT(obj);
    for (int i = obj->numModels - 1; i >= 0; --i) {
        if (XModelBad(obj->models[i]))
            return true;
    }
    return false;
}

void DObjSetHidePartBits(DObj *obj, const uint32_t *partBits)
{
    ASSERT(obj);
    memcpy(obj->hidePartBits, partBits, sizeof(obj->hidePartBits));
}

void DObjGetHidePartBits(const DObj *obj, uint32_t *partBits)
{
    ASSERT(obj);
    memcpy(partBits, obj->hidePartBits, sizeof(obj->hidePartBits));
}

bool DObjTestFlags(const DObj *obj, uint8_t mask)
{
    ASSERT(obj);
    return (obj->flags & mask) != 0;
}

void DObjSetFlags(DObj *obj, uint8_t mask, bool on)
{
    ASSERT(obj);
    if (on)
        obj->flags |= mask;
    else
        obj->flags &= static_cast<uint8_t>(~mask);
}

bool DObjIsIKActive(const DObj *obj)
{
    return DObjTestFlags(obj, DOBJ_FLAG_IK_ACTIVE);
}

void DObjSetIKActive(DObj *obj, bool on)
{
    DObjSetFlags(obj, DOBJ_FLAG_IK_ACTIVE, on);
}

void DObjSetNotIKEntity(DObj *obj, bool on)
{
    DObjSetFlags(obj, DOBJ_FLAG_NOT_IK_ENTITY, on);
}

bool DObjIsLocalPlayer(const DObj *obj)
{
    return DObjTestFlags(obj, DOBJ_FLAG_LOCAL_PLAYER);
}

bool DObjIsRendererFlagged(const DObj *obj)
{
    return DObjTestFlags(obj, DOBJ_FLAG_RENDERER);
}

bool DObjIsMarked(const DObj *obj)
{
    return DObjTestFlags(obj, DOBJ_FLAG_MARKED);
}

bool DObjIsClientGameFlagged(const DObj *obj)
{
    return DObjTestFlags(obj, DOBJ_FLAG_CLIENT_GAME);
}

bool DObjIsHidden(const DObj *obj)
{
    return DObjTestFlags(obj, DOBJ_FLAG_HIDDEN);
}

bool DObjIsServerOrNoClient(const DObj *obj)
{
    ASSERT(obj);
    return (obj->flags & DOBJ_FLAG_SERVER) || obj->localClientIndex < 0;
}

void DObjSetIKState(DObj *obj, void *state)
{
    ASSERT(obj);
    obj->ikState = state;
}

// ---- bone lookup ---------------------------------------------------------------------------------

// Searches the models in order (or only onlyModel when it is not -1) and, when modelName is
// given, only models of that name; the cache byte takes the result.
static bool DObjSearchBone(const DObj *obj, unsigned int name, uint8_t *index, int onlyModel, const char *modelName)
{
    int offset = 0;
    for (int i = 0; i < obj->numModels; ++i) {
        const XModel *model = obj->models[i];
        const bool wanted = (onlyModel == -1 || onlyModel == i) && (!modelName || !I_stricmp(model->name, modelName));
        if (wanted && XModelGetBoneIndex(model, name, offset, index))
            return true;
        offset += model->numBones;
    }
    *index = DOBJ_NO_BONE;
    return false;
}

bool DObjGetBoneIndex(const DObj *obj, unsigned int name, uint8_t *index, int modelIndex)
{
    ASSERT(obj);
    ASSERT(name);
    if (*index == DOBJ_NO_BONE)
        return false;
    if (*index < obj->numBones && DObjBoneNameAt(obj, *index) == name)
        return true;
    return DObjSearchBone(obj, name, index, modelIndex, nullptr);
}

bool DObjGetModelBoneIndex(const DObj *obj, int modelIndex, unsigned int name, uint8_t *index)
{
    ASSERT(obj);
    if (modelIndex < 0 || modelIndex >= obj->numModels) {
        *index = DOBJ_NO_BONE;
        return false;
    }
    return DObjSearchBone(obj, name, index, modelIndex, nullptr);
}

bool DObjGetBoneIndexInNamedModel(const DObj *obj, const char *modelName, unsigned int name, uint8_t *index)
{
    ASSERT(obj);
    ASSERT(name);
    ASSERT_MSG(SL_IsLowercaseString(name), "(SL_ConvertToString( name )) = %s", SL_ConvertToString(name));
    if (*index == DOBJ_NO_BONE)
        return false;
    if (*index < obj->numBones) {
        int model = 0;
        if (DObjBoneNameAt(obj, *index, &model) == name && !I_stricmp(obj->models[model]->name, modelName))
            return true;
    }
    return DObjSearchBone(obj, name, index, -1, modelName);
}

// ---- display -------------------------------------------------------------------------------------

static void DObjDisplayDuplicates(const DObj *obj)
{
    const uint8_t *pairs = reinterpret_cast<const uint8_t *>(SL_ConvertToString(obj->duplicateParts));
    if (!pairs || !pairs[DOBJ_PART_BITS_BYTES]) {
        Com_Printf(CON_CHANNEL_ANIM, "\nNo part duplicates.\n");
        return;
    }
    Com_Printf(CON_CHANNEL_ANIM, "\nPart duplicates:\n");
    for (const uint8_t *pair = pairs + DOBJ_PART_BITS_BYTES; pair[0]; pair += 2) {
        const int duplicate = pair[0] - 1;
        const int source = pair[1] - 1;
        Com_Printf(CON_CHANNEL_ANIM, "%d ('%s') -> %d ('%s')\n", duplicate, DObjGetBoneName(obj, duplicate), source,
                   DObjGetBoneName(obj, source));
    }
}

void DObjDisplay(const DObj *obj)
{
    if (!obj) {
        Com_Printf(CON_CHANNEL_ANIM, "No Dobj\n");
        return;
    }
    Com_Printf(CON_CHANNEL_ANIM, "\nModels:\n");
    int offset = 0;
    for (int i = 0; i < obj->numModels; ++i) {
        Com_Printf(CON_CHANNEL_ANIM, "%d: '%s'\n", offset, obj->models[i]->name);
        offset += obj->models[i]->numBones;
    }
    Com_Printf(CON_CHANNEL_ANIM, "\nBones:\n");
    for (int bone = 0; bone < obj->numBones; ++bone)
        Com_Printf(CON_CHANNEL_ANIM, "Bone %d: '%s'\n", bone, DObjGetBoneName(obj, bone));
    DObjDisplayDuplicates(obj);
    Com_Printf(CON_CHANNEL_ANIM, "\n");
}

// ---- bone matrices -------------------------------------------------------------------------------

void DObjAnimMatRotation(const DObjAnimMat *mat, float rotation[3][3])
{
    const float x = mat->quat[0];
    const float y = mat->quat[1];
    const float z = mat->quat[2];
    const float w = mat->quat[3];
    const float xs = x * mat->transWeight;
    const float ys = y * mat->transWeight;
    const float zs = z * mat->transWeight;
    rotation[0][0] = 1.0f - (y * ys + z * zs);
    rotation[0][1] = x * ys - w * zs;
    rotation[0][2] = x * zs + w * ys;
    rotation[1][0] = x * ys + w * zs;
    rotation[1][1] = 1.0f - (x * xs + z * zs);
    rotation[1][2] = y * zs - w * xs;
    rotation[2][0] = x * zs - w * ys;
    rotation[2][1] = y * zs + w * xs;
    rotation[2][2] = 1.0f - (x * xs + y * ys);
}

bool DObjAnimMatHasNaN(const DObjAnimMat *mat)
{
    for (const float v : {mat->quat[0], mat->quat[1], mat->quat[2], mat->quat[3], mat->trans[0], mat->trans[1],
                          mat->trans[2], mat->transWeight}) {
        if (std::isnan(v))
            return true;
    }
    return false;
}

bool DObjAnimMatRepairNaN(DObjAnimMat *mat, float transWeight)
{
    if (!DObjAnimMatHasNaN(mat))
        return false;
    DObjAnimMat identity = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, transWeight};
    if (!std::isnan(mat->trans[0]) && !std::isnan(mat->trans[1]) && !std::isnan(mat->trans[2]))
        memcpy(identity.trans, mat->trans, sizeof(identity.trans));
    *mat = identity;
    return true;
}
