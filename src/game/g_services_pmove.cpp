/*
 * Connects the shared player movement code to the server's entities. G_InitPmoveHandlers fills the
 * server's row of pmoveHandlers, and movement then reaches the static functions here through that
 * row. They read g_entities directly and ignore the local client number.
 */
#include "game/g_services_pmove.h"

#include "bgame/bg_pmove.h"
#include "bgame/bg_vehicle_defs.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "vehicle/vehicle_record.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"

static bool G_PmoveGetEntityOrigin(int localClientNum, int entityNum, vec3_t outOrigin, vec3_t outAngles)
{
    // The range tests come first so that a number outside the array is never used as an index. On
    // false the two output vectors are left unwritten.
    if (entityNum < 0 || entityNum >= MAX_GENTITY_COUNT || !g_entities[entityNum].r.inuse)
        return false;
    Vec3Copy(g_entities[entityNum].r.currentOrigin, outOrigin);
    Vec3Copy(g_entities[entityNum].r.currentAngles, outAngles);
    return true;
}

static bool G_PmoveGetEntityVelocity(int localClientNum, int entityNum, vec3_t outVelocity)
{
    ASSERT((entityNum < MAX_GENTITY_COUNT));
    // No entity moves with a velocity of its own yet.
    Vec3Clear(outVelocity);
    // True even for an entity not in use: the answer is a valid velocity of zero.
    return true;
}

// The definition of the vehicle an entity is; false for an entity that is none.
static bool G_PmoveGetVehicleInfo(int localClientNum, int entityNum, VehicleDef **outDef)
{
    *outDef = nullptr;
    // The vehicle pointer is tested last, once the entity is known to be in range and in use,
    // because the next step reads defIndex through it.
    if (entityNum < 0 || entityNum >= MAX_GENTITY_COUNT || !g_entities[entityNum].r.inuse ||
        !g_entities[entityNum].vehicle)
        return false;
    *outDef = BG_GetVehicleDef(g_entities[entityNum].vehicle->defIndex);
    // A vehicle whose definition is not found also gives false, so true means *outDef is not null.
    return *outDef != nullptr;
}

static Weapon G_PmoveGetViewWeapon(const player_state_t *ps)
{
    return ps->weapon;
}

static void G_PmoveSetVehDriverInputs(int localClientNum, player_state_t *ps, const user_cmd_t *cmd)
{
}

// Other players never count as ground.
static bool G_PmoveCanStandOn(int localClientNum, int entityNum)
{
    // Clients hold the entity numbers from 0 up to MAX_GENTITY_CLIENTS - 1; a number outside that
    // range, negative ones included, can be stood on.
    return entityNum < 0 || entityNum >= MAX_GENTITY_CLIENTS;
}

void G_InitPmoveHandlers()
{
    // The row is reset before it is filled, so a callback not assigned below keeps nothing from an
    // earlier game.
    pmoveHandler_t *handler = &pmoveHandlers[PMOVE_HANDLER_SERVER];
    *handler = {};
    handler->trace = G_TraceCapsule;
    handler->getEntityOrigin = G_PmoveGetEntityOrigin;
    handler->getEntityVelocity = G_PmoveGetEntityVelocity;
    handler->getVehicleInfo = G_PmoveGetVehicleInfo;
    handler->getViewWeapon = G_PmoveGetViewWeapon;
    handler->setVehDriverInputs = G_PmoveSetVehDriverInputs;
    handler->canStandOn = G_PmoveCanStandOn;
}
