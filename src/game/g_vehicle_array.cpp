#include "game/g_vehicle_array.h"

#include "clientscript/scr_vm_native.h"
#include "game/g_local.h"
#include "game/g_spawn.h"
#include "vehicle/vehicle_record.h"

void VEH_GetVehicleArray(int teamMask, bool spawners)
{
    Scr_MakeArray(SCRIPTINSTANCE_SERVER);
    if (spawners)
        return;
    for (const scr_vehicle_t &veh : g_vehicles) {
        if (veh.entNum == VEH_ENTNUM_NONE || veh.team < 0 || veh.team >= 32 || !(teamMask & (1 << veh.team)))
            continue;
        game_entity_t *ent = &g_entities[veh.entNum];
        if (!ent->r.inuse)
            continue;
        GScr_AddEntity(ent);
        Scr_AddArray(SCRIPTINSTANCE_SERVER);
    }
}
