/*
 * Counts near-miss requests instead of playing them, so a test can reset the count, fire and
 * compare.
 */
#include "cgame/cg_services_weaponsound.h"

namespace {

int s_nearMissCalls;

} // namespace

void CG_PlayFakeFireNearMiss(int, const float *, const float *)
{
    ++s_nearMissCalls;
}

int CG_FakeFireNearMissStandInCalls()
{
    return s_nearMissCalls;
}

void CG_ResetFakeFireNearMissStandIn()
{
    s_nearMissCalls = 0;
}
