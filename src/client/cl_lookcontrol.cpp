/*
 * Keeps one pair of look-speed limits for each local client; the setter replaces both values
 * together and the getter hands them back as stored, without clamping.
 */
#include "client/cl_lookcontrol.h"

#include "qcommon/com_localclients.h"
#include "universal/assertive.h"

namespace {

struct LookControlLimits {
    float maxPitchSpeed;
    float maxYawSpeed;
};
// Static storage starts at zero, so a client reads as unlimited until its first set.
LookControlLimits s_limits[MAX_LOCAL_CLIENTS];

} // namespace

void CL_SetLookControlLimits(int localClientNum, float maxPitchSpeed, float maxYawSpeed)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    s_limits[localClientNum] = {maxPitchSpeed, maxYawSpeed};
}

void CL_GetLookControlLimits(int localClientNum, float *maxPitchSpeed, float *maxYawSpeed)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    *maxPitchSpeed = s_limits[localClientNum].maxPitchSpeed;
    *maxYawSpeed = s_limits[localClientNum].maxYawSpeed;
}
