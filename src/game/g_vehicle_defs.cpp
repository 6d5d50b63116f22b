/*
 * Keeps the server's side of the shared vehicle definition table. A name is looked up first and
 * loaded only when missing, which is possible only while the level initialises; after that an
 * unknown name falls back to the default definition. The slot number serves as the index held by
 * vehicle records and entity states and as the offset of the config string. Reloads and live edits
 * keep the slot numbers and then pass the new values to the physics vehicles; a live edit also
 * refreshes the vehicle records that use the slot.
 */
#include "game/g_vehicle_defs.h"

#include "bgame/bg_entity_state.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_vehicle_occupants.h"
#include "game/g_vehicle_spawn.h"
#include "physics/phys_nitrous_vehicle.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_reliable.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"

namespace {

constexpr const char *kDefaultVehicle = "defaultvehicle_mp";

void G_PrintLoadRefused(const char *name)
{
    Com_PrintError(CON_CHANNEL_ERROR,
                   "ERROR: Trying to load vehicle %s inside the game. The vehicle needs to be precached.\n", name);
}

// Turns the gunner weapon names into indices from 0 to 255; a gunner without a weapon name gets 0.
void G_SetGunnerWeaponIndices(VehicleDef *def)
{
    for (int i = 0; i < VEH_GUNNERS; ++i) {
        const char *weapon = def->gunnerWeapon[i];
        def->gunnerWeaponIndex[i] =
            static_cast<int16_t>(weapon && weapon[0] ? G_GetWeaponIndexForName(weapon) & 0xFF : 0);
    }
}

enum : int {
    VEH_UPDATE_COMMAND = 'P',
};

// A vehicle of a changed definition takes its tuning, seat views and radius bounds again, and
// its clients are told to rebuild it.
void G_ApplyVehicleDefChange(scr_vehicle_t *veh, const VehicleDef *def)
{
    // The record must belong to a spawned vehicle, since its entity number indexes the level's
    // entities directly.
    game_entity_t *ent = &level.gentities[veh->entNum];
    VEH_SetTuningFromDef(ent, def);
    VEH_RelinkOccupantViews(ent, def);
    // Without a positive radius in the definition the record keeps the bounds it has.
    if (def->radius > 0.0f) {
        if (2.0f * def->radius > def->maxHeight - def->minHeight)
            veh->flags |= VEH_FLAG_WIDE_RADIUS;
        else
            veh->flags &= ~VEH_FLAG_COLLMAP_BOUNDS;
        Vec3Set(veh->phys.mins, -def->radius, -def->radius, def->minHeight);
        Vec3Set(veh->phys.maxs, def->radius, def->radius, def->maxHeight);
    }
    // The null client addresses all clients. For entity 70 with the flag clear the text is "P 70
    // 0"; with it set the last number is the flag's own bit value, not 1.
    SV_SendServerCommand(nullptr, SV_CMD_RELIABLE, "%c %d %d", VEH_UPDATE_COMMAND, ent->s.number,
                         ent->s.lerp.eFlags2 & EF2_VEHICLE_ALTERNATE_MODELS);
}

void G_ApplyVehicleDefChange(int defIndex, const VehicleDef *def)
{
    // Free slots of the vehicle pool carry ENTITYNUM_NONE and may still hold an old definition
    // index, so the entity number is tested first.
    for (scr_vehicle_t &veh : g_vehicles) {
        if (veh.entNum != ENTITYNUM_NONE && veh.defIndex == defIndex)
            G_ApplyVehicleDefChange(&veh, def);
    }
}

} // namespace

void G_ResetVehicleInfos()
{
    BG_ClearVehicleDefs();
}

int G_LoadVehicleInfo(const char *name)
{
    if (!level.initializing) {
        G_PrintLoadRefused(name);
        return -1;
    }
    // The table never grows: a level asking for more definitions gets the default one.
    if (bg_numVehicleDefs >= MAX_VEHICLE_DEFS) {
        Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Too many vehicle definitions, %i is the limit (loading %s)\n",
                       MAX_VEHICLE_DEFS, name);
        return -1;
    }
    VehicleDef *def = BG_LoadVehicleDef(name);
    if (!def)
        return -1;
    // The definition gets its slot before anything is published, because the config string's
    // number is derived from that slot: index 3 goes to CS_VEHICLE_DEFS + 3.
    const int index = BG_AddVehicleDef(def);
    BG_SetupVehicleDefHandles(def);
    G_SetGunnerWeaponIndices(def);
    SV_SetConfigstring(CS_VEHICLE_DEFS + index, name);
    return index;
}

// The comparison ignores case, empty slots are skipped, and the lowest matching slot wins.
int G_FindVehicleInfo(const char *name)
{
    for (int index = 0; index < bg_numVehicleDefs; ++index) {
        if (bg_vehicleDefs[index] && !I_stricmp(bg_vehicleDefs[index]->name, name))
            return index;
    }
    return -1;
}

int G_GetVehicleInfoIndex(const char *name)
{
    if (!name || !name[0])
        return -1;
    // Looking first keeps a name that is asked for repeatedly from being loaded again into another
    // slot.
    const int known = G_FindVehicleInfo(name);
    if (known >= 0)
        return known;
    if (level.initializing) {
        const int loaded = G_LoadVehicleInfo(name);
        if (loaded >= 0)
            return loaded;
    } else {
        G_PrintLoadRefused(name);
    }
    Com_PrintWarning(CON_CHANNEL_ERROR,
                     "WARNING: couldn't find vehicle info for '%s', attempting to use 'defaultvehicle'.\n", name);
    const int fallback = G_FindVehicleInfo(kDefaultVehicle);
    if (fallback >= 0)
        return fallback;
    // Once the level has initialised this load is refused as well, so a level that never loaded
    // the default definition is dropped at the first unknown name.
    const int loaded = G_LoadVehicleInfo(kDefaultVehicle);
    if (loaded < 0)
        Com_Error(ERR_DROP, "\x15"
                            "Cannot find vehicle info for 'defaultvehicle'. This is a default vehicle info that you "
                            "should have.\n");
    return loaded;
}

// Resolves each definition again by its own name and puts the result in the same slot, so indices
// already handed out stay valid. A name that doesn't resolve leaves its slot unchanged.
void G_ReloadVehicleInfos()
{
    for (int index = 0; index < bg_numVehicleDefs; ++index) {
        if (!bg_vehicleDefs[index])
            continue;
        if (VehicleDef *def = BG_LoadVehicleDef(bg_vehicleDefs[index]->name)) {
            bg_vehicleDefs[index] = def;
            BG_SetupVehicleDefHandles(def);
        }
    }
    // Runs after the loop so that the physics vehicles take their parameters from the replaced
    // definitions.
    NitrousVehicle::reapply_parameters_to_all();
}

void GScr_PrecacheVehicle()
{
    if (!level.precacheAllowed)
        Scr_Error(SCRIPTINSTANCE_SERVER, "precacheVehicle must be called before any wait statements in the level script\n",
                  false);
    const char *name = Scr_GetString(SCRIPTINSTANCE_SERVER, 0);
    // A misspelt name normally doesn't end here, because the lookup answers with the default
    // definition; an empty name does.
    if (!G_RegisterVehicleInfo(name))
        Scr_Errorf(SCRIPTINSTANCE_SERVER, "Cannot find vehicle info for [%s]\n", name);
}

const VehicleDef *G_RegisterVehicleInfo(const char *name)
{
    const VehicleDef *def = BG_GetVehicleDef(G_GetVehicleInfoIndex(name));
    // The returned index is dropped: the call is made for registering the weapon.
    if (def && def->turretWeapon && def->turretWeapon[0])
        G_GetWeaponIndexForName(def->turretWeapon);
    return def;
}

const VehicleDef *G_VehicleDefOf(const scr_vehicle_t *veh)
{
    return BG_GetVehicleDef(veh->defIndex);
}

const VehicleDef *G_VehicleDefOf(const game_entity_t *ent)
{
    return G_VehicleDefOf(ent->vehicle);
}

// Reads the index from the entity state rather than from the vehicle record, so it also serves a
// corpse that has no record.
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

// Unlike the horse camera test below, this one needs a real entity: its type is read at once.
bool G_IsRemoteControlVehicle(const game_entity_t *ent)
{
    const VehicleDef *def = G_GetVehicleDef(ent);
    return def && def->remoteControl;
}

bool G_IsHorseCameraVehicle(const game_entity_t *ent)
{
    const VehicleDef *def = ent && ent->vehicle ? BG_GetVehicleDef(ent->vehicle->defIndex) : nullptr;
    return def && def->cameraMode == VEH_CAMERA_MODE_HORSE;
}

// The caller's definition pointer is written only when a definition is found, so it must not be
// relied on after a result of 0. The client argument is not used.
unsigned int G_GetVehicleAnimSet(const game_client_t *, int entNum, const VehicleDef **outDef)
{
    const game_entity_t *ent = entNum >= 0 && entNum < MAX_GENTITIES ? &g_entities[entNum] : nullptr;
    const VehicleDef *def = ent && ent->vehicle ? BG_GetVehicleDef(ent->vehicle->defIndex) : nullptr;
    if (!def)
        return 0;
    *outDef = def;
    const char *animSet = def->animSet ? def->animSet : "";
    if (const unsigned int known = SL_FindString(animSet))
        return known;
    return SL_GetString(animSet, 0);
}

bool VEH_UpdateVehicleInfo(const char *name, const char *text)
{
    if (!name || !name[0])
        return false;
    bool matched = false;
    // The scan goes on past a match, so a name held by several slots is updated in each. The text
    // is applied to the definition in place, before the live vehicles copy their values from it.
    for (int index = 0; index < bg_numVehicleDefs; ++index) {
        VehicleDef *def = bg_vehicleDefs[index];
        if (!def || I_stricmp(def->name, name))
            continue;
        matched = true;
        BG_UpdateVehicleDefFromString(def, text);
        G_ApplyVehicleDefChange(index, def);
        BG_SetupVehicleDefHandles(def);
    }
    if (matched)
        NitrousVehicle::reapply_parameters_to_all();
    return matched;
}
