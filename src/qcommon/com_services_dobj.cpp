/*
 * Keeps server model instances in a fixed array indexed by entity number, with a parallel array of
 * flags marking the live slots. Lookup, creation and freeing all go by that flag.
 */
#include "qcommon/com_services_dobj.h"

#include "universal/assertive.h"
#include "xanim/dobj.h"

enum : int {
    SERVER_DOBJ_COUNT = 1024,
};

static DObj s_serverObjs[SERVER_DOBJ_COUNT];
static bool s_serverObjInUse[SERVER_DOBJ_COUNT];

DObj *Com_GetServerDObj(int entnum)
{
    // The unsigned cast makes a negative number huge, so one compare covers both ends of 0 to
    // 1023.
    ASSERT(static_cast<unsigned>(entnum) < static_cast<unsigned>(SERVER_DOBJ_COUNT));
    return s_serverObjInUse[entnum] ? &s_serverObjs[entnum] : nullptr;
}

DObj *Com_ServerDObjCreate(const DObjModel *dobjModels, int numModels, XAnimTree_s *tree, int entnum)
{
    ASSERT(dobjModels);
    ASSERT(!Com_GetServerDObj(entnum));
    DObj *obj = &s_serverObjs[entnum];
    // Entity 0 passes 1 here, so the number given to DObjCreate is never zero for a valid entity.
    DObjCreate(dobjModels, numModels, tree, obj, entnum + 1, true, false, -1);
    s_serverObjInUse[entnum] = true;
    return obj;
}

void Com_SafeServerDObjFree(int entnum)
{
    if (!Com_GetServerDObj(entnum))
        return;
    s_serverObjInUse[entnum] = false;
    DObjFree(&s_serverObjs[entnum]);
}
