/*
 * Turns vehicle names into indices in the shared definition table and lets entities find their
 * definition again. Registration looks a name up first, loads it only while precaching is open,
 * and otherwise falls back to a default name through the same routine. A newly loaded definition
 * gets its index, handles, gunner weapon indices and config string before that index is returned.
 */
#include "vehicle/vehicle_services_defs.h"

#include "bgame/bg_entity_state.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "server/sv_init.h"
#include "universal/q_shared.h"

const VehicleDef *G_GetVehicleDef(const game_entity_t *ent)
{
    switch (ent->s.eType) {
    case ET_HELICOPTER:
    case ET_PLANE:
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE:
        break;
    default:
        return nullptr;
    }
    return BG_GetVehicleDef(ent->s.un2.vehicleState.vehicleDefIndex);
}

int G_GetVehicleDefIndex(const char *name)
{
    for (int index = 0; index < bg_numVehicleDefs; ++index) {
        if (bg_vehicleDefs[index] && !I_stricmp(bg_vehicleDefs[index]->name, name))
            return index;
    }
    return -1;
}

static int G_AddLoadedVehicleDef(VehicleDef *def, const char *name)
{
    const int index = BG_AddVehicleDef(def);
    BG_SetupVehicleDefHandles(def);
    for (int i = 0; i < VEH_GUNNERS; ++i) {
        const char *weapon = def->gunnerWeapon[i];
        // A missing or empty gunner weapon name stores index 0 without a lookup.
        def->gunnerWeaponIndex[i] = static_cast<int16_t>(weapon && weapon[0] ? G_GetWeaponIndexForName(weapon) : 0);
    }
    // Definition index 3, for example, publishes its name in config string 2693.
    SV_SetConfigstring(CS_VEHICLE_DEFS + index, name);
    return index;
}

int G_RegisterVehicleDef(const char *name)
{
    // Index 0 is a valid hit, and a known name returns here even after precaching has closed.
    const int known = G_GetVehicleDefIndex(name);
    if (known >= 0)
        return known;
    if (level.precacheAllowed) {
        if (VehicleDef *def = BG_LoadVehicleDef(name))
            return G_AddLoadedVehicleDef(def, name);
    } else {
        Com_PrintError(CON_CHANNEL_ERROR,
                       "ERROR: Trying to load vehicle %s inside the game. The vehicle needs to be precached.\n", name);
    }
    // Failure of the fallback name itself must end here, or the call below would recurse with the
    // same name forever.
    if (!I_stricmp(name, "defaultvehicle_mp"))
        Com_Error(ERR_DROP, "couldn't load vehicle info for 'defaultvehicle_mp'");
    Com_PrintWarning(CON_CHANNEL_ERROR,
                     "WARNING: couldn't find vehicle info for '%s', attempting to use 'defaultvehicle'.\n", name);
    return G_RegisterVehicleDef("defaultvehicle_mp");
}

void GScr_PrecacheVehicle()
{
    if (!level.precacheAllowed)
        Scr_Error(SCRIPTINSTANCE_SERVER, "precacheVehicle must be called before any wait statements in the level script\n",
                  false);
    const char *name = Scr_GetString(SCRIPTINSTANCE_SERVER, 0);
    const VehicleDef *def = BG_GetVehicleDef(G_RegisterVehicleDef(name));
    if (!def) {
        Com_PrintError(CON_CHANNEL_ERROR, "Cannot find vehicle info for [%s]\n", name);
        return;
    }
    if (def->turretWeapon && def->turretWeapon[0])
        G_GetWeaponIndexForName(def->turretWeapon);
}
