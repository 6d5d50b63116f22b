#include "aim_assist/aim_assist.h"

#include <initializer_list>

#include "cgame/cg_local.h"
#include "universal/assertive.h"

namespace {

struct AimAssistTargets {
    int32_t autoAimTargetEnt = CG_ENTITYNUM_NONE;
    int32_t slowdownTargetEnt = CG_ENTITYNUM_NONE;
    int32_t autoMeleeTargetEnt = CG_ENTITYNUM_NONE;
    int32_t lockOnTargetEnt = CG_ENTITYNUM_NONE;
};

AimAssistTargets s_targets[MAX_LOCAL_CLIENTS];

AimAssistTargets &Targets(int localClientNum)
{
    ASSERT((unsigned)localClientNum < (unsigned)MAX_LOCAL_CLIENTS);
    return s_targets[(unsigned)localClientNum < (unsigned)MAX_LOCAL_CLIENTS ? localClientNum : 0];
}

} // namespace

bool AimAssist_IsCurrentTarget(int localClientNum, int entnum)
{
    const AimAssistTargets &t = Targets(localClientNum);
    return t.autoAimTargetEnt == entnum || t.slowdownTargetEnt == entnum || t.autoMeleeTargetEnt == entnum ||
           t.lockOnTargetEnt == entnum;
}

void AimAssist_ClearEntityReferences(int localClientNum, int entnum)
{
    AimAssistTargets &t = Targets(localClientNum);
    for (int32_t *target : {&t.autoAimTargetEnt, &t.slowdownTargetEnt, &t.autoMeleeTargetEnt, &t.lockOnTargetEnt}) {
        if (*target == entnum)
            *target = CG_ENTITYNUM_NONE;
    }
}
