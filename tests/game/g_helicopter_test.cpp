// The helicopter-only script methods as scripts call them: the damage stage keeps a byte, the
// height lock switches one vehicle-state bit, the lock volumes answer how far inside their sides
// a helicopter is, "setheightlockoffset" does nothing, and the lookup is case-sensitive.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "clientscript/scr_builtin_call_support.h"
#include "clientscript/scr_entity.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "qcommon/cm_local.h"
#include "support/bsp_writer.h"
#include "support/sample_map.h"
#include "vehicle/vehicle_path.h"

namespace {

// Runs the helicopter's script methods from small assembled scripts and compares the dumped
// results and entity fields. Method looks a name up in the helicopter table and returns the code
// that calls its handler on an entity; Dumps runs such calls and gives each result as text. Entity
// 1 is the helicopter, while entity 2 starts with no vehicle and is reshaped by the refusal test.
// Both entities, their script ids and the lock volumes are global state, so set-up and tear-down
// have to mirror each other.
class HelicopterMethodTest : public ScriptBuiltinCallTest {
protected:
    void SetUp() override
    {
        ScriptBuiltinCallTest::SetUp();
        g_entities[1].r.inuse = 1;
        g_entities[1].s.eType = ET_HELICOPTER;
        // The address of an int is enough to make the pointer non-null. The methods called on this
        // entity must not read through it, as there is no vehicle record behind it.
        g_entities[1].vehicle = reinterpret_cast<scr_vehicle_t *>(&m_vehicleMark);
        g_entities[2].r.inuse = 1;
        Scr_SetClassMap(SCRIPTINSTANCE_SERVER, 0);
        for (int entnum : {1, 2}) {
            // The array is indexed by entity number, so slot 0 stays unused. The added reference
            // keeps each script object alive between runs until tear-down drops it.
            m_ids[entnum] = GetEntityId(SCRIPTINSTANCE_SERVER, entnum, 0, 0);
            Scr_AddRefToObject(SCRIPTINSTANCE_SERVER, m_ids[entnum]);
        }
    }
    void TearDown() override
    {
        for (int entnum : {1, 2}) {
            // Undone in reverse: the reference goes first, then the entity's script number, and
            // the class map only after both entities are through.
            Scr_RemoveRefToObject(SCRIPTINSTANCE_SERVER, m_ids[entnum]);
            Scr_FreeEntityNum(SCRIPTINSTANCE_SERVER, entnum, 0);
        }
        Scr_RemoveClassMap(SCRIPTINSTANCE_SERVER, 0);
        ScriptBuiltinCallTest::TearDown();
        g_entities[1] = game_entity_t{};
        g_entities[2] = game_entity_t{};
        num_heli_height_lock_patches = 0;
        heli_height_lock_patches[0] = {};
    }
    // Builds one method call as code that can be emitted later. An unknown name fails the test
    // here, at the lookup, rather than inside the script run.
    Emit Method(int entnum, const char *name, std::vector<Emit> args)
    {
        const char *found = name;
        int minArgs = -1, maxArgs = -1;
        // The lookup takes the name by address and may replace it, so the record below stores the
        // name it leaves behind.
        const BuiltinMethod handler = Helicopter_GetMethod(&found, &minArgs, &maxArgs);
        EXPECT_TRUE(handler) << name;
        m_methods.push_back({{.method = handler}, found, 0, 0, 0, nullptr});
        const BuiltinProfileInfo *record = &m_methods.back();
        // The arguments are captured by copy because the code is emitted after this call has
        // returned.
        return [record, args, entnum](ScrAssembler &a) {
            a.Op(OP_PushCallMarker);
            // Arguments are pushed last to first, so the first one ends up on top of the stack,
            // and the entity follows them as the method's self.
            for (auto arg = args.rbegin(); arg != args.rend(); ++arg)
                (*arg)(a);
            a.Op(OP_PushEntity);
            a.U32(0);
            a.U32(static_cast<uint32_t>(entnum));
            a.Op(OP_CallBuiltinMethod);
            a.U8(static_cast<unsigned int>(args.size()));
            // The script holds the record's bare address, so the record has to outlive the run.
            a.Ptr(record);
        };
    }
    game_entity_t &Heli() { return g_entities[1]; }

    int m_vehicleMark = 0;
    unsigned int m_ids[3] = {};
    // A deque, because adding to its end leaves existing elements where they are; a growing vector
    // would move the records that earlier calls already point to.
    std::deque<BuiltinProfileInfo> m_methods;
};

TEST_F(HelicopterMethodTest, DamageStageHeightLockAndTheOffsetThatDoesNothing)
{
    EXPECT_EQ(Dumps({Method(1, "setdamagestage", {Int(2)}), Method(1, "setheliheightlock", {Int(1)}),
                     Method(1, "setheightlockoffset", {Int(40)})}),
              (Strings{"undefined", "undefined", "undefined"}));
    EXPECT_EQ(2, Heli().s.un1);
    EXPECT_EQ(0x2, Heli().s.un2.vehicleState.flags);
    // 0x1FF is 511, one bit too wide for a byte; the field keeps the low eight bits, 0xFF.
    EXPECT_EQ(Dumps({Method(1, "setdamagestage", {Int(0x1FF)}), Method(1, "setheliheightlock", {Int(0)})}),
              (Strings{"undefined", "undefined"}));
    EXPECT_EQ(0xFF, Heli().s.un1);
    EXPECT_EQ(0, Heli().s.un2.vehicleState.flags);
}

TEST_F(HelicopterMethodTest, TheLookupIsExactAndAnEntityWithoutAVehicleIsAScriptError)
{
    const char *name = "SetDamageStage";
    int minArgs = -1, maxArgs = -1;
    EXPECT_EQ(nullptr, Helicopter_GetMethod(&name, &minArgs, &maxArgs));
    // The lower-case name is found, which shows that the miss above came from the case and not
    // from the table.
    name = "setspeed";
    EXPECT_NE(nullptr, Helicopter_GetMethod(&name, &minArgs, &maxArgs));
    EXPECT_EQ(1, minArgs);
    EXPECT_EQ(3, maxArgs);
    // The rows repeated from the vehicle table share its handlers; the goal takes 1 to 3 here.
    for (const char *shared : {"setvehgoalpos", "stopfireweapon", "setlookatent", "clearturrettarget"}) {
        // Each lookup gets its own name pointer and limits, since it may write to them and the two
        // tables can differ in their argument counts.
        const char *heliName = shared;
        const char *vehicleName = shared;
        int vehicleMin = -1, vehicleMax = -1;
        EXPECT_EQ(Vehicle_GetMethod(&vehicleName, &vehicleMin, &vehicleMax),
                  Helicopter_GetMethod(&heliName, &minArgs, &maxArgs))
            << shared;
    }
    name = "setvehgoalpos";
    Helicopter_GetMethod(&name, &minArgs, &maxArgs);
    EXPECT_EQ(3, maxArgs);
    name = "clearvehgoalpos";
    EXPECT_EQ(nullptr, Helicopter_GetMethod(&name, &minArgs, &maxArgs)) << "not a helicopter row";

    // Only prints made after this mark are searched, so an earlier message cannot satisfy the
    // check.
    MarkPrints();
    Dumps({Method(2, "isinsideheliheightlock", {})});
    EXPECT_NE(std::string::npos, PrintsSinceMark().find("entity is not a vehicle"));
}

TEST_F(HelicopterMethodTest, EveryHelicopterOnlyMethodRefusesOtherSelvesAndFreesNothing)
{
    // Entity 2 as a player, then as a vehicle of another kind.
    game_client_t client{};
    g_entities[2].client = &client;
    g_entities[2].s.eType = ET_PLAYER;
    // The first pass meets entity 2 as a player without a vehicle; the end of that pass turns it
    // into a vehicle of another type, and so the second pass must get the second message.
    for (const char *refusal : {"entity is not a vehicle", "entity is not a helicopter"}) {
        for (const char *name : {"freehelicopter", "setdamagestage", "setheliheightlock", "isinsideheliheightlock"}) {
            // The argument count has to suit each method, so that the refusal comes from the self
            // check and not from the call's arguments.
            const bool takesOne = std::string(name) == "setdamagestage" || std::string(name) == "setheliheightlock";
            MarkPrints();
            Dumps({Method(2, name, takesOne ? std::vector<Emit>{Int(1)} : std::vector<Emit>{})});
            EXPECT_NE(std::string::npos, PrintsSinceMark().find(refusal)) << name << ": " << PrintsSinceMark();
            // This matters most for "freehelicopter": a refused call must leave the entity in use,
            // and the two checks below show that the setters wrote nothing.
            EXPECT_EQ(1, g_entities[2].r.inuse) << name;
            EXPECT_EQ(0, g_entities[2].s.un1) << name;
            EXPECT_EQ(0, g_entities[2].s.un2.vehicleState.flags) << name;
        }
        // The client is a local of this test, so the global entity must let go of it before the
        // test returns.
        g_entities[2].client = nullptr;
        g_entities[2].s.eType = ET_VEHICLE;
        g_entities[2].vehicle = reinterpret_cast<scr_vehicle_t *>(&m_vehicleMark);
    }
    // Cleared before tear-down frees the entity, so that the marker pointer is not taken for a
    // real vehicle record.
    g_entities[2].vehicle = nullptr;
}

TEST_F(HelicopterMethodTest, InsideALockVolumeIsTheNearestSideDistanceAndZeroOutsideOrOnASide)
{
    // Declared before the volumes are set up and kept to the end of the test, as the bounds and
    // the lock tests need the loaded map.
    BspLoadScope scope;
    scope.LoadMap(SampleMap_Build());
    vec3_t mins;
    vec3_t maxs;
    CM_ModelBounds(1, mins, maxs);
    // The volume uses the map's brush model 1, moved 100 units along x, which is why its left side
    // lies at mins[0] + 100.
    heli_height_lock_patches[0] = {1, {100.0f, 0.0f, 0.0f}, 0, 1};
    num_heli_height_lock_patches = 1;
    const float left = mins[0] + 100.0f;
    struct Case {
        float x;
        float y;
        int inside;
    };
    // Halfway between the y sides, so that the left side is the nearest one and its distance
    // decides the answer.
    const float midY = (mins[1] + maxs[1]) / 2.0f;
    // 3.5 units inside gives 3, so the fraction is cut off rather than rounded up. Exactly on the
    // side already counts as outside.
    const Case cases[] = {
        {left + 3.5f, midY, 3},
        {left, midY, 0},
        {left - 1.0f, midY, 0},
    };
    for (const Case &c : cases) {
        Heli().r.currentOrigin[0] = c.x;
        Heli().r.currentOrigin[1] = c.y;
        Heli().r.currentOrigin[2] = 9000.0f; // height is not tested
        EXPECT_EQ(Dumps({Method(1, "isinsideheliheightlock", {})}), (Strings{std::to_string(c.inside)})) << c.x;
    }
    // Far from every brush model neither trace finds one: the point's own height.
    const std::string height = Dumps({Method(1, "getheliheightlockheight", {Vec(90000.0f, 90000.0f, 123.0f)})})[0];
    // The result arrives as text, so it is read back as a number; how the dump formats a float
    // does not matter.
    EXPECT_EQ(123.0f, std::stof(height)) << height;

    // The same point that gave 3 above must now give 0, so a disabled volume is skipped even
    // though it still counts in the number of patches.
    heli_height_lock_patches[0].enabled = 0;
    Heli().r.currentOrigin[0] = left + 3.5f;
    EXPECT_EQ(Dumps({Method(1, "isinsideheliheightlock", {})}), (Strings{"0"}));
}

} // namespace
