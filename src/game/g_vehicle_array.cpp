/*
 * Builds script arrays of vehicles from two sources: spawners are found by scanning the entity
 * list, live vehicles by walking the vehicle slots and filtering by team.
 */
#include "game/g_vehicle_array.h"

#include "clientscript/scr_vm_native.h"
#include "game/g_local.h"
#include "game/g_spawn.h"
#include "game/g_vehicle_spawn.h"
#include "vehicle/vehicle_record.h"

namespace {

void AddEntityToArray(game_entity_t *ent)
{
    GScr_AddEntity(ent);
    Scr_AddArray(SCRIPTINSTANCE_SERVER);
}

} // namespace

void VEH_GetVehicleArray(int teamMask, bool spawners)
{
    Scr_MakeArray(SCRIPTINSTANCE_SERVER);
    if (spawners) {
        // A spawner lives on as a wreck-typed template after its record was given back.
        for (int i = 0; i < level.num_entities; ++i) {
            game_entity_t *ent = &g_entities[i];
            if (ent->r.inuse && ent->s.eType == ET_VEHICLE_CORPSE && (ent->spawnflags & VEH_SPAWNFLAG_SPAWNER))
                AddEntityToArray(ent);
        }
        return;
    }
    // A team outside 0 to 31 has no bit in the mask and must be rejected before the shift. A mask
    // of 6 selects teams 1 and 2.
    for (const scr_vehicle_t &veh : g_vehicles) {
        if (veh.entNum == ENTITYNUM_NONE || veh.team < 0 || veh.team >= 32 || !(teamMask & (1 << veh.team)))
            continue;
        game_entity_t *ent = &g_entities[veh.entNum];
        if (ent->r.inuse)
            AddEntityToArray(ent);
    }
}
