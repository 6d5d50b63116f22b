#include "cgame/cg_services_dobj.h"

#include <atomic>

#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"

namespace {

alignas(CL_SKEL_MEMORY_ALIGN) uint8_t s_skelMemory[MAX_LOCAL_CLIENTS][CL_SKEL_MEMORY_SIZE];
std::atomic<int> s_skelUsed[MAX_LOCAL_CLIENTS];
std::atomic<int> s_skelGeneration[MAX_LOCAL_CLIENTS] = {1};
std::atomic<int> s_skelWarnedGeneration[MAX_LOCAL_CLIENTS];
int s_skelLimit;

} // namespace

int CG_GetPredictedPlayerEntNum(int)
{
    return -1;
}

DObjAnimMat *CL_GetSkelMemory(int localClientNum, DObj *obj)
{
    ASSERT(localClientNum == 0);
    ASSERT(obj);
    const int generation = s_skelGeneration[localClientNum].load();
    if (DObjSkelExists(obj, generation))
        return DObjGetSkelMat(obj);
    const int size = (DObjGetAllocSkelSize(obj) + CL_SKEL_MEMORY_ALIGN - 1) & ~(CL_SKEL_MEMORY_ALIGN - 1);
    const int limit = s_skelLimit ? s_skelLimit : CL_SKEL_MEMORY_SIZE;
    // Several renderer workers may take blocks at once.
    const int offset = s_skelUsed[localClientNum].fetch_add(size);
    if (offset + size > limit) {
        if (s_skelWarnedGeneration[localClientNum].exchange(generation) != generation)
            Com_PrintWarning(CON_CHANNEL_DONT_FILTER,
                             "WARNING: CL_SKEL_MEMORY_SIZE exceeded - not calculating skeleton\n");
        return nullptr;
    }
    auto *mat = reinterpret_cast<DObjAnimMat *>(s_skelMemory[localClientNum] + offset);
    DObjCreateSkel(obj, mat, generation);
    return mat;
}

void CL_ResetSkeletonCache(int localClientNum)
{
    ASSERT(localClientNum == 0);
    int next = s_skelGeneration[localClientNum].load() + 1;
    if (next == 0)
        next = 1;
    s_skelGeneration[localClientNum] = next;
    s_skelUsed[localClientNum] = 0;
}

int CL_GetSkelMemoryUsed(int localClientNum)
{
    ASSERT(localClientNum == 0);
    return s_skelUsed[localClientNum].load();
}

void CL_SetSkelMemoryLimitForTest(int bytes)
{
    s_skelLimit = bytes;
}
