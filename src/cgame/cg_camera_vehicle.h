#pragma once
// The vehicle cameras: the driver's eye on the vehicle (camera type 2), the chase camera behind
// it (3) and the gunner's view from the barrel (4), with the offset step of types 2 and 3, the
// view sway that turns fast turns into a lagging offset, and the recentring after a pause in the
// player's look input. The player's aim follows the camera through the angles handed back.
#include "cgame/cg_local.h"

struct VehicleDef;

// The angles a sway state keeps and the sway it gives.
struct CgViewSway {
    vec3_t prevAngles;
    float angular[2];
    float positional[3];
};

int CG_VehicleCameraTraceMask(int vehicleType);
void CG_UpdateViewSway(const vec3_t angles, Weapon weapon, CgViewSway *sway, float scale, int frametime);
bool CG_VehicleCameraRecenterDue(int localClientNum, const VehicleDef *def);
void CG_VehicleCameraPivot(const centity_t *vehicle, const VehicleDef *def, vec3_t out);
bool CG_VehicleChaseCameraAngles(CgameGlobals *cgameGlob, const player_state_t *ps, const centity_t *vehicle,
                                 const VehicleDef *def, const vec3_t pivot, vec3_t angles, bool fromLastView,
                                 bool autoCenter);
float CG_VehicleCameraSpringDistance(const centity_t *vehicle, CgameGlobals *cgameGlob, const VehicleDef *def,
                                     float base);

void CG_CalcVehicleChaseView(int localClientNum);
void CG_CalcVehicleDriverView(int localClientNum);
void CG_OffsetVehicleDriverView(int localClientNum, int cameraType);
void CG_CalcVehicleGunnerView(int localClientNum, CgameGlobals *cgameGlob);
