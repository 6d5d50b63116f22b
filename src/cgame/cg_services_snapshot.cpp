#include "cgame/cg_services_snapshot.h"

#include "bgame/bg_trajectory.h"
#include "cgame/cg_main.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

constexpr float kUnlinkedOrigin = 131072.0f;

CG_EntityHandlerObserver s_handlerObserver;
int s_submittedFrames[MAX_LOCAL_CLIENTS];

void Handled(int localClientNum, const centity_t *cent)
{
    if (s_handlerObserver)
        s_handlerObserver(localClientNum, cent);
}

} // namespace

void CG_ResetEntity(int localClientNum, centity_t *cent, bool freeModel)
{
    (void)freeModel;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    cent->flags &= ~((1u << 7) | CENT_FLAG_PROCESSED);
    cent->prevState = cent->nextState.lerp;
    cent->pose.skinRequest = 0;
    BG_EvaluateTrajectoryFast(&cent->nextState.lerp.pos, cgameGlob->time, cent->pose.origin);
    BG_EvaluateTrajectoryFast(&cent->nextState.lerp.apos, cgameGlob->time, cent->pose.angles);
    cent->pose.eType = static_cast<uint8_t>(cent->nextState.eType);
    if (cent->nextState.eType == ET_PLAYER) {
        cent->pose.angles[0] = 0.0f;
        cent->pose.angles[2] = 0.0f;
    }
    Vec3Set(cent->lastLinkedOrigin, kUnlinkedOrigin, kUnlinkedOrigin, kUnlinkedOrigin);
}

void CG_ReleaseEntity(int localClientNum, centity_t *cent, bool force)
{
    (void)localClientNum;
    (void)cent;
    (void)force;
}

void CG_CopyNextTrajectories(centity_t *cent)
{
    cent->prevState.pos = cent->nextState.lerp.pos;
    cent->prevState.apos = cent->nextState.lerp.apos;
}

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
