#pragma once
// A script vehicle of one definition in the sample room for the flight tests: the definition the
// test fills, a driver seated in it, and the notifies it raised with their vector arguments.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bgame/bg_vehicle_defs.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_test_support.h"
#include "game/g_vehicle_test_support.h"
#include "game/g_utils.h"
#include "game/g_vehicle_seats.h"
#include "game/g_vehicle_spawn.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "support/vehicle_test_model.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"
#include "xanim/dobj.h"

struct FlightNotify {
    std::string name;
    std::vector<std::vector<float>> vectors; // first argument first
};

inline std::vector<FlightNotify> g_flightNotifies;

inline void FlightRecordNotify(unsigned int, unsigned int stringValue)
{
    FlightNotify n{SL_ConvertToString(stringValue), {}};
    const VariableValue *top = gScrVmPub[SCRIPTINSTANCE_SERVER].top;
    for (int i = 0; i < 2 && top[-i].type == VAR_VECTOR; ++i) {
        const float *v = top[-i].u.vectorValue;
        n.vectors.push_back({v[0], v[1], v[2]});
    }
    g_flightNotifies.push_back(n);
}

class VehicleFlightTest : public VehicleGameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        StartVehicles(VehicleTestModel::FourWheels(), FlightRecordNotify);
        m_def.name = "test_flyer";
        m_def.isDrivable = 1;
        m_def.numberOfSeats = 1;
        m_def.driverControlledGunPos = -1;
        g_flightNotifies.clear();
    }
    void TearDown() override
    {
        for (const dvar_t *dvar : m_setDvars)
            Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
        // The seat is the test's own bookkeeping: the free does not eject anyone.
        for (game_entity_t *ent : m_spawned) {
            if (ent->vehicle)
                VEH_SetSeatOccupantEntNum(ent->vehicle, VEH_POS_DRIVER, ENTITYNUM_NONE);
        }
        VehicleGameTest::TearDown();
    }
    // The vehicle of the test's definition at origin, with a 16-unit box as its bounds.
    game_entity_t *Vehicle(float x, float y, float z)
    {
        game_entity_t *ent = SpawnTestVehicle("test_flyer");
        vehicle_physic_t *phys = &ent->vehicle->phys;
        Vec3Set(phys->origin, x, y, z);
        Vec3Copy(phys->origin, phys->prevOrigin);
        Vec3Clear(phys->angles);
        Vec3Clear(phys->prevAngles);
        Vec3Set(phys->mins, -8.0f, -8.0f, -8.0f);
        Vec3Set(phys->maxs, 8.0f, 8.0f, 8.0f);
        return ent;
    }
    // A player in the vehicle's driver seat and its owner.
    game_entity_t *Driver(game_entity_t *vehicle)
    {
        game_entity_t *ent = &g_entities[0];
        if (m_players.empty()) {
            ent->client = &level.clients[0];
            ent->r.inuse = 1;
            ent->s.number = 0;
            ent->health = 100;
            ent->s.eType = ET_PLAYER;
            m_players.push_back(ent);
            Watch(ent);
        }
        VEH_SetSeatOccupantEntNum(vehicle->vehicle, VEH_POS_DRIVER, 0);
        vehicle->r.ownerNum.setEnt(ent);
        vehicle->s.un2.vehicleState.flags |= 0x1;
        return ent;
    }
    // The frame's start as the think makes it: the previous pose saved.
    static void BeginFrame(game_entity_t *ent)
    {
        vehicle_physic_t *phys = &ent->vehicle->phys;
        Vec3Copy(phys->origin, phys->prevOrigin);
        Vec3Copy(phys->angles, phys->prevAngles);
        level.time += 50;
    }
    // Set for this test only.
    void SetDvar(const dvar_t *dvar, float value)
    {
        m_setDvars.push_back(dvar);
        if (dvar->type == DVAR_TYPE_FLOAT)
            Dvar_SetFloat(dvar, value);
        else if (dvar->type == DVAR_TYPE_BOOL)
            Dvar_SetBool(dvar, value != 0.0f);
        else if (dvar->type == DVAR_TYPE_ENUM)
            Dvar_SetFromString(dvar, std::to_string(static_cast<int>(value)).c_str());
        else
            Dvar_SetInt(dvar, static_cast<int>(value));
    }
    static int Count(const char *name)
    {
        int count = 0;
        for (const FlightNotify &n : g_flightNotifies)
            count += n.name == name;
        return count;
    }

    std::vector<const dvar_t *> m_setDvars;
};
