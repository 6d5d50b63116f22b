/*
 * Resolves entity numbers, pose handles and tag names into world positions, bones, bolted effects
 * and the hidden flag. The look-ups go through two local helpers that check the number's range and
 * the client's globals, so a bad number gives false or 0 before any table is read. A position
 * needs the entity's pose as well as its model instance, while a bone needs the instance alone.
 */
#include "cgame/cg_event_tags.h"

#include <cstdint>

#include "cgame/cg_main.h"
#include "cgame/cg_pose.h"
#include "clientscript/scr_stringlist.h"
#include "EffectsCore/fx_lifecycle.h"
#include "qcommon/com_dobj.h"
#include "xanim/dobj.h"

namespace {

centity_t *EntityOf(int localClientNum, int entnum)
{
    if (entnum < 0 || entnum >= CG_MAX_ENTITIES || !CG_GetLocalClientGlobals(localClientNum))
        return nullptr;
    return CG_GetEntity(localClientNum, entnum);
}

// The client model instance of a handle: an entity's, or another (a view model) in the table.
const DObj *ClientObj(int localClientNum, int handle)
{
    if (handle < 0 || handle >= CLIENT_DOBJ_HANDLE_MAX || !CG_GetLocalClientGlobals(localClientNum))
        return nullptr;
    return Com_GetClientDObj(handle, localClientNum);
}

// A tag the string table does not hold is on no model.
unsigned int TagString(const char *tagName)
{
    return tagName && tagName[0] ? SL_FindString(tagName) : 0;
}

} // namespace

// A bad entity number also sets noDobj; if it stays false on failure, the instance exists and the
// tag was the problem.
bool CG_GetEntityTagPosition(int localClientNum, int entnum, const char *tagName, float out[3], bool *noDobj)
{
    *noDobj = false;
    centity_t *cent = EntityOf(localClientNum, entnum);
    DObj *obj = cent ? Com_GetClientDObj(entnum, localClientNum) : nullptr;
    if (!obj) {
        *noDobj = true;
        return false;
    }
    const unsigned int tag = TagString(tagName);
    return tag && CG_DObjGetWorldTagPos(&cent->pose, obj, tag, out);
}

bool CG_GetDObjBoneIndex(int localClientNum, int poseHandle, const char *tagName, int *bone)
{
    const DObj *obj = ClientObj(localClientNum, poseHandle);
    const unsigned int tag = TagString(tagName);
    uint8_t index = 0;
    // On failure bone is left unwritten, so callers must test the result before using it.
    if (!obj || !tag || !DObjGetBoneIndex(obj, tag, &index))
        return false;
    *bone = index;
    return true;
}

bool CG_GetEntityTagPositionById(int localClientNum, const centity_t *cent, unsigned int tag, float out[3])
{
    if (!cent || !tag)
        return false;
    // The pose comes from the entity table by number; cent supplies only that number.
    centity_t *entity = EntityOf(localClientNum, cent->nextState.number);
    DObj *obj = entity ? Com_GetClientDObj(cent->nextState.number, localClientNum) : nullptr;
    return obj && CG_DObjGetWorldTagPos(&entity->pose, obj, tag, out);
}

uint32_t CG_PlayBoltedEffectOnBone(int localClientNum, const FxEffectDef *fx, int poseHandle, int bone, int time)
{
    // The bone is passed on unchecked, so it must belong to this handle's model.
    if (fx && ClientObj(localClientNum, poseHandle))
        return FX_PlayEffectOnTag(localClientNum, fx, time, poseHandle, bone);
    return 0;
}

bool CG_IsEntityModelHidden(int localClientNum, int entnum)
{
    // False also covers a missing instance, so it does not prove that the model is visible.
    const DObj *obj = EntityOf(localClientNum, entnum) ? Com_GetClientDObj(entnum, localClientNum) : nullptr;
    return obj && DObjIsHidden(obj);
}
