/*
 * Turns every object away from IK: the first query marks it, later queries stop at that mark, and
 * the part bits stay as given.
 */
#include "ik/ik_services_dobj.h"

#include "universal/assertive.h"
#include "xanim/dobj.h"

bool IKImport_IsIKEntity(DObj *obj)
{
    ASSERT(obj);
    if (DObjTestFlags(obj, DOBJ_FLAG_NOT_IK_ENTITY))
        return false;
    // The mark set here makes the next call return early.
    DObjSetIKActive(obj, false);
    DObjSetNotIKEntity(obj, true);
    return false;
}

void IKImport_GetPartBits(const DObj *obj, uint32_t *partBits)
{
    ASSERT(obj);
    ASSERT(partBits);
}

void IK_UpdateBones(int entnum, DObj *obj, int pass, const uint32_t *partBits)
{
    // Reached only for an entity IKImport_IsIKEntity accepted, and it accepts none.
    (void)entnum;
    (void)pass;
    (void)partBits;
    ASSERT(obj);
    ASSERT(DObjIsIKActive(obj));
}
