#include "client/cl_skel.h"

#include <atomic>

#include "client/client.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "win32/win_threads.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"

namespace {

// Client-wide: the largest end position any frame reached, and whether a new peak is printed.
int s_skelMaxUsed;
bool s_skelWarnOnNewMax;
// The stamp of the frame whose exhaustion was last warned about.
std::atomic<int> s_skelWarnedStamp;

// The renderer draws for one local client at a time; with one local client that is client 0.
ClientActive *CL_SkelCurrentClient()
{
    ASSERT_MSG(clients, "(clients)");
    return &clients[0];
}

} // namespace

void CL_StartSkelFrame(int localClientNum)
{
    ASSERT(Sys_IsMainThread());
    ASSERT_MSG(clients, "(clients)");
    ASSERT(localClientNum >= 0 && localClientNum < cl_maxLocalClients);
    ClientActive *cl = &clients[localClientNum];
    cl->skelTimeStamp = cl->skelTimeStamp + 1 == 0 ? 1 : cl->skelTimeStamp + 1;
    const uintptr_t base = reinterpret_cast<uintptr_t>(cl->skelMemory);
    cl->skelMemoryStart = reinterpret_cast<uint8_t *>((base + CL_SKEL_MEMORY_ALIGN - 1) &
                                                      ~uintptr_t{CL_SKEL_MEMORY_ALIGN - 1});
    std::atomic_ref<int32_t>(cl->skelMemPos).store(0);
}

void *CL_AllocSkelMemory(uint32_t size)
{
    ASSERT_MSG(size, "(size)");
    size = (size + CL_SKEL_MEMORY_ALIGN - 1) & ~uint32_t{CL_SKEL_MEMORY_ALIGN - 1};
    ASSERT_MSG(size <= CL_SKEL_MEMORY_USABLE, "(size <= 262144 - 16)");
    ClientActive *cl = CL_SkelCurrentClient();
    ASSERT_MSG(cl->skelMemoryStart, "((&clients[R_GetLocalClientNum()])->skelMemoryStart)");
    const int32_t offset = std::atomic_ref<int32_t>(cl->skelMemPos).fetch_add(static_cast<int32_t>(size));
    const int64_t end = static_cast<int64_t>(offset) + size;
    // Only feeds a warning, so a racing update may lose a peak.
    if (end > s_skelMaxUsed) {
        s_skelMaxUsed = static_cast<int>(end > INT32_MAX ? INT32_MAX : end);
        if (s_skelWarnOnNewMax)
            Com_Printf(CON_CHANNEL_CLIENT, "CL_AllocSkelMemory(): %i max used out of %i total\n", s_skelMaxUsed,
                       static_cast<int>(CL_SKEL_MEMORY_USABLE));
    }
    if (offset < 0 || end > CL_SKEL_MEMORY_USABLE)
        return nullptr;
    void *result = cl->skelMemoryStart + offset;
    ASSERT_MSG(result, "(result)");
    return result;
}

int CL_GetSkelTimeStamp()
{
    return CL_SkelCurrentClient()->skelTimeStamp;
}

namespace {

// This frame's skeleton of the instance, made when it has none yet; upToDate says whether the
// asked-for bones of an existing skeleton are computed. Without memory null is handed out and the
// warning goes out once a frame per caller's stamp record.
template <typename UpToDate>
int CL_TakeFrameSkeleton(DObj *obj, DObjAnimMat **outSkeleton, std::atomic<int> &warnedStamp,
                         conChannel_t channel, UpToDate upToDate)
{
    ASSERT_MSG(obj, "(obj)");
    const int stamp = CL_GetSkelTimeStamp();
    if (DObjSkelExists(obj, stamp)) {
        *outSkeleton = DObjGetSkelMat(obj);
        return upToDate();
    }
    auto *mat = static_cast<DObjAnimMat *>(CL_AllocSkelMemory(static_cast<uint32_t>(DObjGetAllocSkelSize(obj))));
    if (!mat) {
        *outSkeleton = nullptr;
        if (warnedStamp.exchange(stamp) != stamp)
            Com_PrintWarning(channel, "WARNING: CL_SKEL_MEMORY_SIZE exceeded - not calculating skeleton\n");
        return 1;
    }
    DObjCreateSkel(obj, mat, stamp);
    *outSkeleton = mat;
    return 0;
}

std::atomic<int> s_allocSkeletonWarnedStamp;

} // namespace

int CL_GetDObjSkeleton(DObj *obj, const uint32_t *boneMask, DObjAnimMat **outSkeleton)
{
    return CL_TakeFrameSkeleton(obj, outSkeleton, s_skelWarnedStamp, CON_CHANNEL_DONT_FILTER,
                                [&] { return DObjSkelAreBonesUpToDate(obj, boneMask) ? 1 : 0; });
}

int CL_AllocSkeleton(DObj *obj, int boneIndex, DObjAnimMat **outSkeleton)
{
    return CL_TakeFrameSkeleton(obj, outSkeleton, s_allocSkeletonWarnedStamp, CON_CHANNEL_CLIENT,
                                [&] { return DObjSkelIsBoneUpToDate(obj, boneIndex) ? 1 : 0; });
}
