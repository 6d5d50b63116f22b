#include "xanim/xanim_services_skel.h"

#include <cstring>

#include "universal/assertive.h"
#include "xanim/dobj.h"

void DObjSkelClear(DObj *obj)
{
    ASSERT(obj->locked);
    memset(&obj->skel.partBits, 0, sizeof(obj->skel.partBits));
}
