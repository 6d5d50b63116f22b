// Vehicle fields written and read the way a script's field access reaches them: the class name
// of the definition, read-only and clamped fields, the team keeping the faction's upper bits,
// the definition's type by name, effect arrays, path distance and flag bits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EffectsCore/fx_effectdef.h"
#include "bgame/bg_entity_state.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "game/g_local.h"
#include "game/g_spawn.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "game/g_vehicle_fields.h"
#include "vehicle/vehicle_path.h"
#include "vehicle/vehicle_record.h"
#include "game/g_vehicle_defs.h"

namespace {

// Drives GScr_SetEntityFieldValue and GScr_GetEntityFieldValue with field ids looked up by name,
// then checks the vehicle record, the entity and the pushed script value. The fixture ties one
// spawned entity to a scr_vehicle_t it owns and to two definitions in bg_vehicleDefs. Writes go
// through Set, which hands back the error or message text; reads go through Get, or through
// GetString and ArraySize where the value must be looked at while it is still on the script stack.
// An id is the row in vehFields joined with VEHICLE_FIELD_ID_BITS.
unsigned int FieldId(const char *name)
{
    for (unsigned int row = 0; row < VEHICLE_FIELD_COUNT; ++row) {
        if (std::string(vehFields[row].name) == name)
            return row | VEHICLE_FIELD_ID_BITS;
    }
    // ADD_FAILURE does not stop the test, so the caller goes on with a bare 0 that lacks
    // VEHICLE_FIELD_ID_BITS.
    ADD_FAILURE() << name;
    return 0;
}

// The definitions and the record are members, so the global table and the entity hold pointers
// into the fixture; TearDown must clear them before the members die.
class VehicleFieldsTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_heliDef.name = "heli_test";
        const int16_t helicopterClass = 6;
        m_heliDef.type = helicopterClass;
        m_tankDef.name = "tank_test";
        bg_vehicleDefs[0] = &m_tankDef;
        bg_vehicleDefs[1] = &m_heliDef;
        bg_numVehicleDefs = 2;
        m_ent = G_Spawn();
        m_ent->s.eType = ET_HELICOPTER;
        // The entity's own state names definition 1, the helicopter, while the zeroed record's
        // defIndex is 0, the tank. The "heli_test" read below therefore shows that vehicletype is
        // read through the entity's state.
        m_ent->s.un2.vehicleState.vehicleDefIndex = 1;
        m_ent->vehicle = &m_vehicle;
    }
    void TearDown() override
    {
        // Detached first, because the record is a member of the fixture and G_FreeEntity must not
        // treat it as the entity's own.
        m_ent->vehicle = nullptr;
        G_FreeEntity(m_ent);
        bg_vehicleDefs[0] = bg_vehicleDefs[1] = nullptr;
        bg_numVehicleDefs = 0;
        GameTest::TearDown();
    }
    std::string Set(const char *name, VariableValue value)
    {
        return AsNative({value}, [&] { GScr_SetEntityFieldValue(0, m_ent->s.number, FieldId(name)); });
    }
    // Good for numbers and for the type; a string or an array has to be examined inside the
    // callback, as GetString and ArraySize do.
    VariableValue Get(const char *name)
    {
        return Pushed([&] { GScr_GetEntityFieldValue(0, m_ent->s.number, FieldId(name)); });
    }
    // The text a field reads, taken before the value is released; "<none>" for other values.
    std::string GetString(const char *name)
    {
        std::string text = "<none>";
        Pushed([&] {
            GScr_GetEntityFieldValue(0, m_ent->s.number, FieldId(name));
            const VariableValue *top = gScrVmPub[SCRIPTINSTANCE_SERVER].top;
            if (top->type == VAR_STRING)
                text = SL_ConvertToString(top->u.stringValue);
        });
        return text;
    }
    // The number of entries of the array a field reads; -1 when it reads no array.
    int ArraySize(const char *name)
    {
        int size = -1;
        Pushed([&] {
            GScr_GetEntityFieldValue(0, m_ent->s.number, FieldId(name));
            const VariableValue *top = gScrVmPub[SCRIPTINSTANCE_SERVER].top;
            if (top->type == VAR_POINTER)
                size = static_cast<int>(GetArraySize(SCRIPTINSTANCE_SERVER, top->u.pointerValue));
        });
        return size;
    }

    VehicleDef m_heliDef = {};
    VehicleDef m_tankDef = {};
    scr_vehicle_t m_vehicle = {};
    game_entity_t *m_ent = nullptr;
};

TEST_F(VehicleFieldsTest, TheClassAndTypeComeFromTheDefinition)
{
    EXPECT_EQ("helicopter", GetString("vehicleclass"));
    EXPECT_EQ("heli_test", GetString("vehicletype"));
    EXPECT_EQ(0, Get("isphysicsvehicle").u.intValue);
    m_heliDef.isNitrous = 1;
    EXPECT_EQ(1, Get("isphysicsvehicle").u.intValue) << "a definition driven by the physics vehicle";
    // An entity that is not a vehicle reads nothing.
    m_ent->s.eType = ET_GENERAL;
    EXPECT_EQ(VAR_UNDEFINED, Get("vehicleclass").type);
}

TEST_F(VehicleFieldsTest, ReadOnlyAndClampedWrites)
{
    m_vehicle.speed = 12.0f;
    EXPECT_EQ("vehicle field vehspeed is read-only", Set("vehspeed", Float(3.0f)));
    EXPECT_EQ(12.0f, m_vehicle.speed);
    // The two ends of the range: 1.5 is over the top and becomes 1, -0.5 is below the bottom and
    // becomes 0, both with a message, while 0.25 is stored without one.
    EXPECT_EQ("vehicle field vehfovcosine clamped from 1.5 to 1\n", Set("vehfovcosine", Float(1.5f)));
    EXPECT_EQ("vehicle field vehfovcosinebusy clamped from -0.5 to 0\n", Set("vehfovcosinebusy", Float(-0.5f)));
    EXPECT_EQ("", Set("vehfovcosine", Float(0.25f)));
    EXPECT_EQ(0.25f, m_vehicle.fovCosine);
    EXPECT_EQ("", Set("turretrotscale", Float(0.5f)));
    EXPECT_EQ(0.5f, Get("turretrotscale").u.floatValue);
    // Without a vehicle record a write does nothing, not even the read-only error.
    m_ent->vehicle = nullptr;
    EXPECT_EQ("", Set("vehspeed", Float(3.0f)));
    m_ent->vehicle = &m_vehicle;
}

TEST_F(VehicleFieldsTest, TheTeamKeepsTheFactionsUpperBits)
{
    // 0x1235 before the write: axis is team 2 and replaces the low four bits, 5, so the result is
    // 0x1232.
    m_ent->s.lerp.faction.teamAndOwnerIndex = 0x1230 | 0x5;
    EXPECT_EQ("", Set("vteam", Str("axis")));
    EXPECT_EQ(2, m_vehicle.team);
    EXPECT_EQ(0x1232, m_ent->s.lerp.faction.teamAndOwnerIndex);
    EXPECT_EQ("axis", GetString("vteam"));
}

TEST_F(VehicleFieldsTest, AnUnknownTypeIsAScriptErrorAndKeepsTheDefinitionIndex)
{
    // Starts on 1 so that a failed lookup falling back to 0 would show; tank_test sits at 0 in
    // bg_vehicleDefs, which the second write must find.
    m_vehicle.defIndex = 1;
    EXPECT_EQ("unknown vehicle type 'no_such_vehicle'", Set("vehicletype", Str("no_such_vehicle")));
    EXPECT_EQ(1, m_vehicle.defIndex);
    EXPECT_EQ("", Set("vehicletype", Str("tank_test")));
    EXPECT_EQ(0, m_vehicle.defIndex);
}

TEST_F(VehicleFieldsTest, EffectArraysListOnlyTheEffectsTheDefinitionSets)
{
    FxEffectDef dust = {};
    dust.name = "dust_fx";
    FxEffectDef light = {};
    light.name = "light_fx";
    // With no effect set the field still reads an array, of size 0; a read that gave no array
    // would be -1.
    EXPECT_EQ(0, ArraySize("treadfxnamearray"));
    m_heliDef.treadFx[6] = &dust; // dirt
    m_heliDef.treadFx[30] = &dust; // never listed
    m_heliDef.lightFx[2] = &light;
    EXPECT_EQ(1, ArraySize("treadfxnamearray"));
    EXPECT_EQ(1, ArraySize("lightfxnamearray"));
    EXPECT_EQ("", GetString("exhaustfxname")) << "an effect the definition leaves out reads empty";
}

TEST_F(VehicleFieldsTest, PathDistanceAndFlagBits)
{
    m_vehicle.pathPos.distanceTraveled = 300.0f;
    // -1 means no route; the zeroed record would name slot 0 of both pools.
    m_vehicle.pathPos.customPath = -1;
    m_vehicle.pathPos.aiPath = -1;
    EXPECT_EQ(0.0f, Get("pathdistancetraveled").u.floatValue) << "not on a path";
    m_vehicle.flags = VEH_FLAG_ON_PATH;
    m_vehicle.pathPos.nodeIdx = -1;
    EXPECT_EQ(300.0f, Get("pathdistancetraveled").u.floatValue);
    // A quarter of the way along a 200-unit segment; a graph node adds nothing.
    const int16_t savedCount = s_numNodes;
    const vehicle_node_t savedNode = s_nodes[0];
    s_numNodes = 1;
    s_nodes[0].length = 200.0f;
    s_nodes[0].spawnflags = 0;
    m_vehicle.pathPos.nodeIdx = 0;
    m_vehicle.pathPos.frac = 0.25f;
    // 300 travelled up to the node plus 0.25 * 200 on the segment.
    EXPECT_EQ(350.0f, Get("pathdistancetraveled").u.floatValue);
    s_nodes[0].spawnflags = VNODE_GRAPH;
    EXPECT_EQ(300.0f, Get("pathdistancetraveled").u.floatValue);
    // The node table is global and outlives the test, so the borrowed slot and the count go back.
    s_nodes[0] = savedNode;
    s_numNodes = savedCount;
    EXPECT_EQ(1, Get("vehonpath").u.intValue);
    EXPECT_EQ("vehicle field vehonpath is read-only", Set("vehonpath", Int(0)));
    // A nonzero value such as 5 sets the one flag bit and is not stored as a number;
    // VEH_FLAG_ON_PATH beside it must survive both writes.
    EXPECT_EQ("", Set("vehdontejectoccupantsondeath", Int(5)));
    EXPECT_EQ(VEH_FLAG_ON_PATH | VEH_FLAG_DONT_EJECT_OCCUPANTS_ON_DEATH, m_vehicle.flags);
    EXPECT_EQ("", Set("vehdontejectoccupantsondeath", Int(0)));
    EXPECT_EQ(VEH_FLAG_ON_PATH, m_vehicle.flags);
}

} // namespace
