#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bgame/bg_vehicle_defs.h"
#include "client/cl_keys.h"
#include "clientscript/scr_stringlist.h"
#include "support/files_test_support.h"
#include "support/vehicle_file_writer.h"
#include "universal/com_hunk.h"

namespace {

class VehicleDefsTest : public testing::Test {
protected:
    void SetUp() override { m_fs.Begin({.looseFiles = true}); }
    void TearDown() override
    {
        BG_ClearVehicleDefs();
        m_fs.Stop();
    }
    void Write(const std::string &name, const std::string &contents)
    {
        m_fs.Write("main_shared/vehicles/" + name, contents);
    }

    FilesTestFileSystem m_fs;
};

} // namespace

TEST_F(VehicleDefsTest, AnEmptyBodyGivesTheDefaults)
{
    Write("plain", "VEHICLEFILE");
    const VehicleDef *def = BG_LoadVehicleDef("plain");
    ASSERT_NE(def, nullptr);
    EXPECT_STREQ(def->name, "plain");
    EXPECT_EQ(def->type, 0);
    EXPECT_EQ(def->maxSpeed, 0.0f);
    EXPECT_STREQ(def->turretWeapon, "");
    EXPECT_STREQ(def->engine.offload[4].name, "");
    EXPECT_EQ(def->nitrousVehParams.maxSpeed, 1100.0f);
    EXPECT_EQ(def->nitrousVehParams.accel, 300.0f);
    EXPECT_EQ(def->nitrousVehParams.tireFricBrake, 2.3f);
    EXPECT_EQ(def->nitrousVehParams.tireDampHand, 10000.0f);
    EXPECT_EQ(def->nitrousVehParams.bodyMass, 1.0f);
    EXPECT_EQ(def->nitrousVehParams.tractionType, 2);
    EXPECT_EQ(def->nitrousVehParams.massCenterOffset[2], 20.0f);
    EXPECT_EQ(def->nitrousVehParams.boatEbrakePower, 1.5f);
    EXPECT_EQ(def->nitrousVehParams.tireFricHandBrake, 0.0f);
    // An absent mantle angle of 0 is stored as cos(0).
    EXPECT_EQ(def->mantleAngleBack, 1.0f);
    // The same name in the same map is the same record.
    EXPECT_EQ(BG_LoadVehicleDef("plain"), def);
}

TEST_F(VehicleDefsTest, EveryFieldKindParses)
{
    Write("every", VehicleFileText(VehicleFileEveryKind()));
    VehicleDef *def = BG_LoadVehicleDef("every");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->type, VEH_TYPE_HELICOPTER);
    EXPECT_EQ(def->cameraMode, 1);
    EXPECT_EQ(def->remoteControl, 1);
    EXPECT_EQ(def->numberOfSeats, 4);
    EXPECT_FLOAT_EQ(def->cameraFOV, 65.5f);
    // One key, two fields.
    EXPECT_FLOAT_EQ(def->maxSpeed, 176.0f);
    EXPECT_FLOAT_EQ(def->nitrousVehParams.maxSpeed, 176.0f);
    EXPECT_STREQ(def->turretWeapon, "gun_mp");
    EXPECT_STREQ(SL_ConvertToString(def->driverHideTag1), "tag_hide");
    EXPECT_EQ(def->exhaustFx, nullptr);
    EXPECT_FLOAT_EQ(def->nitrousVehParams.bodyMass, 2.0f);
    EXPECT_EQ(def->nitrousVehParams.tractionType, 0);
    EXPECT_EQ(def->team, 2);
    EXPECT_EQ(def->doFootSteps, 1);
    EXPECT_NEAR(def->mantleAngleFront, 0.7071f, 0.0001f);
    EXPECT_EQ(def->mantleAngleLeft, 1.0f);

    BG_SetupVehicleDefHandles(def);
    EXPECT_EQ(def->buttons[0].value, 74);
    EXPECT_EQ(def->buttons[1].value, 120);
    EXPECT_EQ(def->buttons[2].value, -1);
    EXPECT_EQ(def->buttons[3].value, -1);
    EXPECT_EQ(def->steerGraph.graph, nullptr);
}

TEST_F(VehicleDefsTest, ButtonTexts)
{
    Key_Init();
    const struct {
        const char *text;
        int keynum;
    } cases[] = {
        {nullptr, -1}, {"", -1}, {"x", 120}, {"0x4a", 74}, {"0x4A", 64}, {"0x4", -1}, {"0x4a1", -1}, {"nokey", -1}, {"ENTER", 13},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BG_VehicleButtonKeynum(c.text), c.keynum) << (c.text ? c.text : "null");
}

TEST_F(VehicleDefsTest, BadFilesAreRefusedWithTheirMessage)
{
    const struct {
        const char *name;
        std::string contents;
        const char *message;
    } cases[] = {
        {"missing", "", "ERROR: vehicle file 'missing' not found\n"},
        {"short", "VEHICLE", "ERROR: file [short] is not a vehicle file\n"},
        {"weapon", "WEAPONFILE\\x\\1", "ERROR: file [weapon] is not a vehicle file\n"},
        {"big", VehicleFileOfBodyLength(20480), "ERROR: vehicle file [big] is to big\n"},
        {"quoted", "VEHICLEFILE\\type\\\"tank\"", "ERROR: vehicle file [quoted] is not valid\n"},
        {"semi", "VEHICLEFILE\\type\\tank;", "ERROR: vehicle file [semi] is not valid\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.contents.empty())
            Write(c.name, c.contents);
        FilesPrintCapture prints;
        EXPECT_EQ(BG_LoadVehicleDef(c.name), nullptr);
        EXPECT_TRUE(prints.Saw(c.message)) << prints.Text();
    }
    Write("fits", VehicleFileOfBodyLength(20479));
    EXPECT_NE(BG_LoadVehicleDef("fits"), nullptr);

    FilesPrintCapture prints;
    const std::string longName(60, 'n');
    EXPECT_EQ(BG_LoadVehicleDef(longName.c_str()), nullptr);
    EXPECT_TRUE(prints.Saw("ERROR: filename 'vehicles/" + longName.substr(0, 63 - 9) + "' too long\n")) << prints.Text();
}

TEST_F(VehicleDefsTest, AnUnknownEnumeratedValueDropsTheMapLoad)
{
    Write("badtype", VehicleFileText({{"type", "hovercraft"}}));
    EXPECT_TRUE(FilesRaises([] { BG_LoadVehicleDef("badtype"); }));
}

TEST_F(VehicleDefsTest, TheRegistryHoldsThirtyTwo)
{
    static VehicleDef defs[MAX_VEHICLE_DEFS + 1];
    for (int i = 0; i < MAX_VEHICLE_DEFS; ++i)
        EXPECT_EQ(BG_AddVehicleDef(&defs[i]), i);
    EXPECT_EQ(BG_GetVehicleDef(31), &defs[31]);
    defs[MAX_VEHICLE_DEFS].name = "extra";
    EXPECT_TRUE(FilesRaises([] { BG_AddVehicleDef(&defs[MAX_VEHICLE_DEFS]); }));
    EXPECT_EQ(bg_numVehicleDefs, MAX_VEHICLE_DEFS);
    BG_ClearVehicleDefs();
    EXPECT_EQ(BG_GetVehicleDef(0), nullptr);
}

TEST_F(VehicleDefsTest, CollisionShapePredicates)
{
    VehicleDef def{};
    EXPECT_FALSE(BG_VehicleUsesGjkCollision(&def));
    def.radius = 20.0f;
    def.minHeight = 0.0f;
    def.maxHeight = 39.0f;
    EXPECT_TRUE(BG_VehicleUsesSphereBounds(&def));
    def.maxHeight = 40.0f;
    EXPECT_FALSE(BG_VehicleUsesSphereBounds(&def));
    def.useCollmap = 1;
    EXPECT_TRUE(BG_VehicleUsesGjkCollision(&def));
}
