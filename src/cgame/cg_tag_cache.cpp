/*
 * Finds the world position of a model tag on an entity and, for a few tags on client entities,
 * remembers it as an offset from the entity's origin. CachedTag_GetTagPos chooses between the
 * cached and the direct path, and the cached one recomputes an offset when it is too old or the
 * caller forces it. The caches must be allocated first; without one the direct path is used.
 * Failure messages are rate limited.
 */
#include "cgame/cg_tag_cache.h"

#include <cstring>

#include "cgame/cg_main.h"
#include "cgame/cg_entity_record.h"
#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_stringlist.h"
#include "demo/demo.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

constexpr int CG_TAG_CACHE_MT_TYPE = 22;
constexpr int CG_TAG_PRINT_INTERVAL = 2000;

// The position in this list is the slot number in ClientTagCache, so "tag_flash" uses slot 2.
const char *const s_cachedTagNames[CG_CACHED_TAGS] = {"j_head", "j_helmet", "tag_flash"};

// One rate limit per kind of tag failure.
int s_lastNoDObjPrint = -CG_TAG_PRINT_INTERVAL;
// Starting one interval below zero lets a failure at time 0 print at once.
int s_lastNoTagPrint = -CG_TAG_PRINT_INTERVAL;
int s_lastNoCacheTagPrint = -CG_TAG_PRINT_INTERVAL;

// After a message at time 5000, one at 6999 is held back and one at 7000 goes out. A held-back
// message does not restart the interval.
bool RateLimitPassed(int *lastPrint, int now)
{
    if (now - *lastPrint < CG_TAG_PRINT_INTERVAL)
        return false;
    *lastPrint = now;
    return true;
}

int CachedTagSlotOf(unsigned int tag)
{
    const char *name = tag ? SL_ConvertToString(tag) : nullptr;
    for (int slot = 0; name && slot < CG_CACHED_TAGS; ++slot) {
        if (!strcmp(name, s_cachedTagNames[slot]))
            return slot;
    }
    return -1;
}

int TagNameTime(int localClientNum)
{
    return CG_GetLocalClientTime(localClientNum);
}

bool TagWorldPosition(const centity_t *ent, unsigned int tag, vec3_t out)
{
    vec3_t axis[3];
    return CG_DObjGetWorldTagMatrix(ent->pose.localClientNum, ent->nextState.number, tag, axis, out);
}

const char *TagText(unsigned int tag)
{
    const char *name = tag ? SL_ConvertToString(tag) : nullptr;
    return name ? name : "";
}

// With slot time 1000 and maxAge 50, time 1049 reuses the offset and 1050 recomputes it. A failure
// leaves the slot untouched, so the next call tries again.
bool CachedTag_UpdateTagInternal(centity_t *ent, CachedTagSlot *slot, unsigned int tag, int maxAge, bool force)
{
    ASSERT((ent));
    const int now = TagNameTime(ent->pose.localClientNum);
    if (!force && now < slot->time + maxAge)
        return true;
    if (!Com_GetClientDObj(ent->nextState.number, ent->pose.localClientNum)) {
        if (RateLimitPassed(&s_lastNoDObjPrint, now))
            Com_Printf(20, "CachedTag_UpdateTagInternal: Cannot find dobj on entity\n");
        return false;
    }
    vec3_t position;
    if (!TagWorldPosition(ent, tag, position)) {
        if (RateLimitPassed(&s_lastNoTagPrint, now))
            Com_Printf(20, "CachedTag_UpdateTagInternal: Cannot find tag [%s] on entity\n", TagText(tag));
        return false;
    }
    // The offset follows the entity as it moves but not as it turns, until the next refresh.
    Vec3Sub(position, ent->pose.origin, slot->offset);
    slot->time = now;
    return true;
}

} // namespace

int CachedTag_NoCache_GetTagPos(centity_t *ent, unsigned int tag, vec3_t out)
{
    const int now = TagNameTime(ent->pose.localClientNum);
    if (Com_GetClientDObj(ent->nextState.number, ent->pose.localClientNum)) {
        if (TagWorldPosition(ent, tag, out))
            return now;
        if (RateLimitPassed(&s_lastNoCacheTagPrint, now))
            Com_Printf(20, "CachedTag_NoCache_GetTagPos: Cannot find tag [%s] on entity\n", TagText(tag));
        return 0;
    }
    // Without a model instance the caller gets the origin, yet the 0 still says that no tag was
    // found.
    Vec3Copy(ent->pose.origin, out);
    return 0;
}

int CachedTag_GetTagPos(centity_t *ent, unsigned int tag, vec3_t out, int maxAge, bool force)
{
    // The direct path ignores maxAge and force and accepts other tags too; past this test an
    // unlisted tag is a drop error.
    if (ent->nextState.eType != 1 || !ent->clientTagCache || Demo_IsPlaying())
        return CachedTag_NoCache_GetTagPos(ent, tag, out);
    const int slot = CachedTagSlotOf(tag);
    if (slot < 0) {
        Com_Error(ERR_DROP, "CachedTag_GetTagPos: Called for a tag that it is not set up for\n");
        return 0;
    }
    CachedTagSlot *cached = &ent->clientTagCache->slots[slot];
    if (!CachedTag_UpdateTagInternal(ent, cached, tag, maxAge, force))
        return 0;
    Vec3Add(ent->pose.origin, cached->offset, out);
    // The time the offset was computed, which may be earlier than now, although the origin added
    // is the current one.
    return cached->time;
}

void CG_AllocTagCaches(int localClientNum)
{
    const int count = Com_GetMaxClients();
    for (int i = 0; i < count; ++i) {
        centity_t *cent = CG_GetEntity(localClientNum, i);
        // An existing cache is kept, so repeated calls do not leak.
        if (!cent->clientTagCache) {
            cent->clientTagCache = static_cast<ClientTagCache *>(MT_Alloc(sizeof(ClientTagCache), CG_TAG_CACHE_MT_TYPE));
            std::memset(cent->clientTagCache, 0, sizeof(ClientTagCache));
        }
    }
}

void CG_FreeTagCaches(int localClientNum)
{
    // Covers the full client range, not the current maximum, so caches are found even if that
    // number has changed since they were allocated.
    for (int i = 0; i < CG_MAX_CLIENTS; ++i) {
        centity_t *cent = CG_GetEntity(localClientNum, i);
        if (cent->clientTagCache) {
            MT_Free(cent->clientTagCache, sizeof(ClientTagCache));
            // Sends later lookups down the direct path and lets CG_AllocTagCaches allocate again.
            cent->clientTagCache = nullptr;
        }
    }
}
