#include "xanim/dobj_utils.h"

#include <cmath>
#include <cstring>

#include "gfx_d3d/r_services_lod.h"
#include "universal/assertive.h"
#include "xanim/xmodel.h"
#include "xanim/xmodel_utils.h"

// The model holding object bone `bone`, with that model's bone offset.
static const XModel *DObjModelOfBone(const DObj *obj, int bone, int *offset)
{
    int first = 0;
    for (int i = 0; i < obj->numModels; ++i) {
        const XModel *model = obj->models[i];
        if (bone < first + model->numBones) {
            *offset = first;
            return model;
        }
        first += model->numBones;
    }
    ASSERT_MSG(false, "bone %d past the object's models", bone);
    return nullptr;
}

// The model-local parent of local bone l, -1 for a root bone.
static int XModelLocalParent(const XModel *model, int l)
{
    if (l < model->numRootBones)
        return -1;
    return l - model->parentList[l - model->numRootBones];
}

int DObjGetParentBone(const DObj *obj, int bone)
{
    ASSERT_MSG(bone < obj->numBones, "(childBoneIndex < obj->numBones)");
    int offset = 0;
    const XModel *model = DObjModelOfBone(obj, bone, &offset);
    const int parent = XModelLocalParent(model, bone - offset);
    return parent < 0 ? -1 : offset + parent;
}

int DObjGetChildBones(const DObj *obj, int bone, uint8_t *children, int limit)
{
    ASSERT_MSG(bone < obj->numBones, "(parentBone < obj->numBones)");
    ASSERT(children);
    int offset = 0;
    const XModel *model = DObjModelOfBone(obj, bone, &offset);
    const int local = bone - offset;
    int count = 0;
    for (int l = model->numRootBones; l < model->numBones && count < limit; ++l) {
        if (XModelLocalParent(model, l) == local)
            children[count++] = static_cast<uint8_t>(offset + l);
    }
    return count;
}

void DObjGetBoneBoundsList(const DObj *obj, const XBoneBounds **bounds)
{
    int bone = 0;
    for (int i = 0; i < obj->numModels; ++i) {
        const XModel *model = obj->models[i];
        for (int j = 0; j < model->numBones; ++j)
            bounds[bone++] = &model->boneBounds[j];
    }
}

int DObjGetRootBoneCount(const DObj *obj)
{
    const XModel *model = obj->models[0];
    ASSERT(model->numRootBones);
    return model->numRootBones;
}

bool DObjHasCollision(const DObj *obj)
{
    for (int i = 0; i < obj->numModels; ++i) {
        if (XModelHasCollision(obj->models[i]))
            return true;
    }
    return false;
}

void DObjGetLods(const DObj *obj, const float *origin, float scale, uint8_t *lods)
{
    ASSERT_MSG(obj->numModels <= DOBJ_MAX_SUBMODELS, "(modelCount <= 32)");
    ASSERT(!std::isnan(origin[0]) && !std::isnan(origin[1]) && !std::isnan(origin[2]));
    ASSERT(scale != 0.0f);
    const float inverse = 1.0f / scale;
    const float baseDist = R_DistanceToNearestView(origin) * inverse;
    ASSERT(!std::isnan(baseDist));
    for (int i = 0; i < obj->numModels; ++i) {
        const XModel *model = obj->models[i];
        if (!model) {
            lods[i] = 255;
            continue;
        }
        float scaled;
        const float lodDist = R_GetLodDistance(&scaled, XModelGetLodScaleClass(model), origin, inverse);
        lods[i] = static_cast<uint8_t>(XModelGetLodForDists(model, lodDist, baseDist, false));
    }
}

int DObjGetLodSurfaceInfo(const DObj *obj, uint32_t *partBits, const int8_t *lods)
{
    ASSERT(obj->numModels);
    memset(partBits, 0, DOBJ_PART_BITS_BYTES);
    int count = 0;
    int offset = 0;
    for (int i = 0; i < obj->numModels; ++i) {
        const XModel *model = obj->models[i];
        if (lods[i] >= 0) {
            const XModelLod *lod = XModelGetLodInfo(model, lods[i]);
            count += lod->numsurfs;
            for (int b = 0; b < model->numBones; ++b) {
                if (DObjPartBitsTest(lod->partBits, b))
                    DObjPartBitsSet(partBits, offset + b);
            }
        }
        offset += model->numBones;
    }
    return count;
}
