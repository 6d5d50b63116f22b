#include "xanim/dobj.h"

#include <cstring>

#include "universal/assertive.h"

XModel *DObjGetModel(const DObj *obj, int modelIndex)
{
    ASSERT(obj);
    if (modelIndex < 0 || modelIndex >= obj->numModels)
        return nullptr;
    return obj->models[modelIndex];
}

void DObjGetHidePartBits(const DObj *obj, uint32_t *partBits)
{
    ASSERT(obj);
    memcpy(partBits, obj->hidePartBits, sizeof(obj->hidePartBits));
}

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
