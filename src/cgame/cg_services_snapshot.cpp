/*
 * Keeps one observer for the entity pass and calls it with each entity reported. It starts as
 * null, so nothing is called until a test sets one.
 */
#include "cgame/cg_services_snapshot.h"

#include "bgame/bg_trajectory.h"
#include "cgame/cg_main.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

CG_EntityHandlerObserver s_handlerObserver;

} // namespace

void CG_NotifyEntityHandled(int localClientNum, const centity_t *cent)
{
    if (s_handlerObserver)
        s_handlerObserver(localClientNum, cent);
}


void CG_SetEntityHandlerObserverForTest(CG_EntityHandlerObserver observer)
{
    // Replaces the earlier observer, so only one can listen at a time.
    s_handlerObserver = observer;
}
