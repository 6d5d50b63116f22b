#include "cgame/cg_services_snapshot.h"

#include "bgame/bg_trajectory.h"
#include "cgame/cg_main.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

CG_EntityHandlerObserver s_handlerObserver;
int s_submittedFrames[MAX_LOCAL_CLIENTS];

} // namespace

void CG_NotifyEntityHandled(int localClientNum, const centity_t *cent)
{
    if (s_handlerObserver)
        s_handlerObserver(localClientNum, cent);
}


void CG_SetEntityHandlerObserverForTest(CG_EntityHandlerObserver observer)
{
    s_handlerObserver = observer;
}

void CG_SubmitFrame(int localClientNum)
{
    ASSERT(localClientNum == 0);
    ++s_submittedFrames[localClientNum];
}

int CG_GetSubmittedFrameCount(int localClientNum)
{
    ASSERT(localClientNum == 0);
    return s_submittedFrames[localClientNum];
}
