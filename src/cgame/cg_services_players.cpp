/*
 * Counts calls to two sound hooks that do nothing else, for tests to read and reset.
 */
#include "cgame/cg_services_players.h"

#include <atomic>

namespace {

std::atomic<int> s_calls[CG_PLAYER_STANDIN_COUNT];

void Count(CgPlayerStandIn which)
{
    // Relaxed order is enough, as the counter guards no other data.
    s_calls[which].fetch_add(1, std::memory_order_relaxed);
}

} // namespace


void CG_UpdateLoopingFireSounds(int, centity_t *)
{
    Count(CG_PLAYER_STANDIN_FIRE_SOUNDS);
}

void CG_CheckAdsSounds(int, centity_t *)
{
    Count(CG_PLAYER_STANDIN_ADS_SOUNDS);
}







int CG_PlayerStandInCalls(CgPlayerStandIn which)
{
    return s_calls[which].load();
}

void CG_ResetPlayerStandInCallsForTest()
{
    for (std::atomic<int> &calls : s_calls)
        calls.store(0);
}
