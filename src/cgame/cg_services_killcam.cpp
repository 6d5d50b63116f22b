/*
 * Counts destructible restarts in a record shared by all clients, and turns look input into angle
 * changes that depend on the frame time.
 */
#include "cgame/cg_services_killcam.h"

#include "universal/assertive.h"

namespace {

CgKillCamServiceCalls s_calls;

} // namespace

void CG_DestructibleRestartAll(int)
{
    ++s_calls.destructibles;
}

void BG_UpdateLookAngles(vec3_t angles, const user_cmd_t *cmd, int frameTimeMsec)
{
    ASSERT_MSG((angles), "(&angles)");
    ASSERT_MSG((cmd), "(cmd)");
    const float seconds = static_cast<float>(frameTimeMsec) * 0.001f;
    // Positive input lowers the angle: pitchmove 127 over 50 ms gives -1 * 15 * 0.05 = -0.75
    // degrees. The sum is neither clamped nor wrapped here.
    angles[0] += -static_cast<float>(cmd->pitchmove) / 127.0f * 15.0f * seconds;
    angles[1] += -static_cast<float>(cmd->yawmove) / 127.0f * 20.0f * seconds;
}

const CgKillCamServiceCalls &CG_GetKillCamServiceCalls()
{
    return s_calls;
}

void CG_ResetKillCamServiceCalls()
{
    s_calls = CgKillCamServiceCalls{};
}
