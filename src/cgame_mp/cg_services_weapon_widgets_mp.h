#pragma once
// What the weapon widgets need of the vehicle weapon code before it keeps it: the time a
// vehicle's weapon last fired (0 for never). The vehicle-weapon fire event is to record it.
void CG_SetVehicleLastFireTime(int localClientNum, int entityNum, int time);
int CG_GetVehicleLastFireTime(int localClientNum, int entityNum);
void CG_ClearVehicleLastFireTimes();
