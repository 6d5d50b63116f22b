#include "DynEntity/dynent_services_client.h"

#include "DynEntity/dynent_services_load.h"
#include "qcommon/cm_local.h"

namespace {

enum : int {
    DYNENT_TYPE_INVALID = 0,
    DYNENT_TYPE_CLUTTER = 1,
    DYNENT_TYPE_DESTRUCT = 2,
    DYNENT_TYPE_COUNT = 3,
};

const DynEntityProps s_dynEntProps[DYNENT_TYPE_COUNT] = {
    {"invalid", false},
    {"clutter", true},
    {"destruct", false},
};

} // namespace

const DynEntityProps *DynEnt_GetEntityProps(int type)
{
    return type >= 0 && type < DYNENT_TYPE_COUNT ? &s_dynEntProps[type] : nullptr;
}

int DynEnt_GetDefIndex(const DynEntityDef *def, int drawType)
{
    const DynEntityDef *list = cm.dynEntDefList[drawType];
    const int count = cm.dynEntCount[drawType];
    if (!list || def < list || def >= list + count)
        return -1;
    return static_cast<int>(def - list);
}

int DynEnt_GetAbsoluteId(int id, int drawType)
{
    return drawType == DYNENT_DRAW_MODEL ? id : id + cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] + 256;
}

void *DynEnt_GetClientPhysObj(int, int)
{
    return nullptr;
}

void DynEnt_GetClientPoseOrigin(int, int, vec3_t origin)
{
    origin[0] = origin[1] = origin[2] = 0.0f;
}

void DynEntCl_CreatePhysObj(const DynEntityDef *, int, int)
{
}

void DynEntCl_Damage(int, int, int, const vec3_t, const vec3_t, int)
{
}
