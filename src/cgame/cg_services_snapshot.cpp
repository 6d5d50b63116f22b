#include "cgame/cg_services_snapshot.h"

#include "bgame/bg_trajectory.h"
#include "cgame/cg_main.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

CG_EntityHandlerObserver s_handlerObserver;
int s_submittedFrames[MAX_LOCAL_CLIENTS];

void Handled(int localClientNum, const centity_t *cent)
{
    if (s_handlerObserver)
        s_handlerObserver(localClientNum, cent);
}

} // namespace

void CG_General(int localClientNum, centity_t *cent) { Handled(localClientNum, cent); }
void CG_Player(int localClientNum, centity_t *cent) { Handled(localClientNum, cent); }
void CG_Corpse(int localClientNum, centity_t *cent) { Handled(localClientNum, cent); }
void CG_Item(int localClientNum, centity_t *cent) { Handled(localClientNum, cent); }
void CG_Missile(int localClientNum, centity_t *cent) { Handled(localClientNum, cent); }
void CG_ScriptMover(int localClientNum, centity_t *cent) { Handled(localClientNum, cent); }
void CG_PrimaryLight(int localClientNum, centity_t *cent) { Handled(localClientNum, cent); }
void CG_Turret(int localClientNum, centity_t *cent) { Handled(localClientNum, cent); }
void CG_Vehicle(int localClientNum, centity_t *cent) { Handled(localClientNum, cent); }
void CG_Actor(int localClientNum, centity_t *cent) { Handled(localClientNum, cent); }
void CG_ActorCorpse(int localClientNum, centity_t *cent) { Handled(localClientNum, cent); }
void CG_ZBarrier(int localClientNum, centity_t *cent) { Handled(localClientNum, cent); }
void CG_EffectEntity(int localClientNum, centity_t *cent) { Handled(localClientNum, cent); }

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
