/*
 * Remembers one time per local client and entity in a table that starts zeroed, so a slot never
 * written reads 0, as does an index out of range.
 */
#include "cgame_mp/cg_services_weapon_widgets_mp.h"

#include <cstring>

#include "qcommon/com_localclients.h"

namespace {

constexpr int kVehicleEntities = 1024;

int s_lastFireTime[MAX_LOCAL_CLIENTS][kVehicleEntities];

bool InRange(int localClientNum, int entityNum)
{
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS && entityNum >= 0 &&
           entityNum < kVehicleEntities;
}

} // namespace

void CG_SetVehicleLastFireTime(int localClientNum, int entityNum, int time)
{
    if (InRange(localClientNum, entityNum))
        s_lastFireTime[localClientNum][entityNum] = time;
}

int CG_GetVehicleLastFireTime(int localClientNum, int entityNum)
{
    return InRange(localClientNum, entityNum) ? s_lastFireTime[localClientNum][entityNum] : 0;
}

void CG_ClearVehicleLastFireTimes()
{
    // Wipes the rows of all local clients together, not one client's.
    std::memset(s_lastFireTime, 0, sizeof(s_lastFireTime));
}
