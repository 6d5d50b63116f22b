/*
 * Exercises the loading and checking of vehicle definitions: parsing from text, defaults, the
 * replacement of bad values, live updates and the registry. Tests of file loading write a small
 * text file, load it by name through BG_LoadVehicleDef, then compare the record's fields and the
 * captured console output. Loaded definitions go into a global registry that outlives a test, so
 * the fixture clears it after each one. A capture sees only what is printed while it exists, so it
 * has to be created before the call under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "bgame/bg_vehicle_defs.h"
#include "client/cl_keys.h"
#include "clientscript/scr_stringlist.h"
#include "support/files_test_support.h"
#include "support/vehicle_file_writer.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"

namespace {

class VehicleDefsTest : public testing::Test {
protected:
    void SetUp() override { m_fs.Begin({.looseFiles = true}); }
    void TearDown() override
    {
        // A name already in the registry returns its old record without a new read, so a
        // definition left here could hide the file a later test writes under the same name.
        BG_ClearVehicleDefs();
        m_fs.Stop();
    }
    // The name is the one later passed to BG_LoadVehicleDef, with neither folder nor extension.
    void Write(const std::string &name, const std::string &contents)
    {
        m_fs.Write("main_shared/vehicles/" + name, contents);
    }

    FilesTestFileSystem m_fs;
};

} // namespace

TEST_F(VehicleDefsTest, AnEmptyBodyGivesTheDefaults)
{
    // The header alone is a valid file. With no key after it, each value below comes from the
    // defaults.
    Write("plain", "VEHICLEFILE");
    const VehicleDef *def = BG_LoadVehicleDef("plain");
    ASSERT_NE(def, nullptr);
    EXPECT_STREQ(def->name, "plain");
    EXPECT_EQ(def->type, 0);
    EXPECT_EQ(def->maxSpeed, 0.0f);
    EXPECT_STREQ(def->turretWeapon, "");
    EXPECT_STREQ(def->engine.offload[4].name, "");
    // The nitrous block has defaults of its own: a missing maxSpeed leaves 0 in the definition but
    // 1100 here, although one key fills both fields.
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
    // Speeds are written in miles per hour and stored in inches per second: 10 mph is 10 * 17.6 =
    // 176.
    EXPECT_FLOAT_EQ(def->nitrousVehParams.maxSpeed, 176.0f);
    EXPECT_STREQ(def->turretWeapon, "gun_mp");
    EXPECT_STREQ(SL_ConvertToString(def->driverHideTag1), "tag_hide");
    EXPECT_EQ(def->exhaustFx, nullptr);
    // Mass is stored in thousandths of the file's number, so 2000 in a file becomes 2.
    EXPECT_FLOAT_EQ(def->nitrousVehParams.bodyMass, 2.0f);
    EXPECT_EQ(def->nitrousVehParams.tractionType, 0);
    EXPECT_EQ(def->team, 2);
    EXPECT_EQ(def->doFootSteps, 1);
    // Mantle angles are stored as cosines: 0.7071 is cos(45 degrees), and the left angle of 1 is
    // cos(0).
    EXPECT_NEAR(def->mantleAngleFront, 0.7071f, 0.0001f);
    EXPECT_EQ(def->mantleAngleLeft, 1.0f);

    // Parsing leaves the buttons as text; this separate call turns them into key numbers, with -1
    // where there is no key.
    BG_SetupVehicleDefHandles(def);
    EXPECT_EQ(def->buttons[0].value, 74);
    EXPECT_EQ(def->buttons[1].value, 120);
    EXPECT_EQ(def->buttons[2].value, -1);
    EXPECT_EQ(def->buttons[3].value, -1);
    EXPECT_EQ(def->steerGraph.graph, nullptr);
}

TEST_F(VehicleDefsTest, ButtonTexts)
{
    // Names such as ENTER are looked up among the engine's keys, so the keys are set up before the
    // first case.
    Key_Init();
    // A single character is its own key number. A hex code is exactly 0x and two digits, and its
    // letters count in lower case: 0x4a is 4 * 16 + 10 = 74, while the capital A adds 0 and gives
    // 64. One digit or three make no code, and the result is -1 as for an unknown name.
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
    // Each case fails at one stage: finding the file, its header, its length, or the info string
    // after the header. The message names the stage, so a case refused for another reason fails
    // the test.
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
        // A value the info reader cannot take would drop the level.
        {"oversize", "VEHICLEFILE\\type\\tank\\turretWeapon\\" + std::string(8192, 'w'),
         "ERROR: vehicle file [oversize] is not valid\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Empty contents mean that no file is written, which is how "missing" gets a name without
        // a file.
        if (!c.contents.empty())
            Write(c.name, c.contents);
        // A new capture for each case keeps an earlier case's message from satisfying this one.
        FilesPrintCapture prints;
        EXPECT_EQ(BG_LoadVehicleDef(c.name), nullptr);
        EXPECT_TRUE(prints.Saw(c.message)) << prints.Text();
    }
    // The longest body that loads, one byte under the refused 20480; the pair pins the limit from
    // both sides.
    Write("fits", VehicleFileOfBodyLength(20479));
    EXPECT_NE(BG_LoadVehicleDef("fits"), nullptr);

    FilesPrintCapture prints;
    // The path is cut to 63 characters before it is printed. "vehicles/" takes 9 of them, so 54 of
    // the 60 letters are left in the message.
    const std::string longName(60, 'n');
    EXPECT_EQ(BG_LoadVehicleDef(longName.c_str()), nullptr);
    EXPECT_TRUE(prints.Saw("ERROR: filename 'vehicles/" + longName.substr(0, 63 - 9) + "' too long\n")) << prints.Text();
}

// A value the physics vehicle cannot be built or driven with takes the default block's value,
// with one line.
TEST_F(VehicleDefsTest, ValuesTheVehicleCannotBeSimulatedWithTakeTheDefault)
{
    // A member pointer cannot name one element of an array, so a null member stands for
    // massCenterOffset[2], and that case's expected value is not read.
    struct Case {
        const char *key;
        const char *value;
        float VehiclePhysDef::*member;
        float expected;
    };
    // The values are in file units. A mass of 0.0001 is stored as 1e-7 and one of -500 as -0.5,
    // and it is the stored value that is checked. The expected numbers are the defaults of the
    // nitrous block, not the nearest permitted value.
    const Case cases[] = {
        {"nitrous_body_mass", "0", &VehiclePhysDef::bodyMass, 1.0f},
        {"nitrous_body_mass", "-500", &VehiclePhysDef::bodyMass, 1.0f},
        {"nitrous_body_mass", "nan", &VehiclePhysDef::bodyMass, 1.0f},
        {"nitrous_body_mass", "0.0001", &VehiclePhysDef::bodyMass, 1.0f}, // below the library's least mass
        {"nitrous_wheel_radius", "0", &VehiclePhysDef::wheelRadius, 15.0f},
        {"nitrous_wheel_radius", "1e-30", &VehiclePhysDef::wheelRadius, 15.0f},
        {"nitrous_susp_spring_k", "-1", &VehiclePhysDef::suspSpringK, 20.0f},
        {"nitrous_susp_damp_k", "0", &VehiclePhysDef::suspDampK, 1.0f},
        {"nitrous_mass_center_offset_z", "1e30", nullptr, 0.0f}, // out of the physics world's reach
        {"nitrous_roll_stability", "1.4e38", &VehiclePhysDef::rollStability, 10.0f},
        {"nitrous_wheel_radius", "5000", &VehiclePhysDef::wheelRadius, 15.0f},
        {"nitrous_susp_hard_limit", "-6000", &VehiclePhysDef::suspHardLimit, 23.0f},
        {"nitrous_tire_fric_hand_brake", "3e38", &VehiclePhysDef::tireFricHandBrake, 0.0f},
        {"nitrous_tire_fric_side", "-2", &VehiclePhysDef::tireFricSide, 2.3f}, // the friction rows want 0 or more
        {"nitrous_tire_fric_side_max", "-3e38", &VehiclePhysDef::tireFricSideMax, 0.0f},
        {"nitrous_body_mass", "3e35", &VehiclePhysDef::bodyMass, 1.0f}, // its inverse is no normal float
        {"nitrous_upright_strength", "3e38", &VehiclePhysDef::uprightStrength, 50.0f},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        // Several cases share a key, so the name is built from a running index. A repeated name
        // would return the first case's record. The 17 cases stay well within the registry's 32
        // places.
        const std::string name = "refused" + std::to_string(index++);
        Write(name, VehicleFileText({{"type", "4 wheel"}, {c.key, c.value}}));
        FilesPrintCapture prints;
        const VehicleDef *def = BG_LoadVehicleDef(name.c_str());
        ASSERT_NE(def, nullptr);
        const VehiclePhysDef &p = def->nitrousVehParams;
        if (c.member)
            EXPECT_EQ(p.*c.member, c.expected);
        else
            EXPECT_EQ(p.massCenterOffset[2], 20.0f);
        // The colon before the key and the space after it make the match exact: without the space,
        // nitrous_tire_fric_side would also match a line about nitrous_tire_fric_side_max.
        EXPECT_EQ(prints.Count(": " + std::string(c.key) + " "), 1) << prints.Text();
        EXPECT_TRUE(prints.Saw("WARNING: vehicle " + name + ": " + c.key)) << prints.Text();
    }

    // A key filling two fields is reported once; both take their own default.
    Write("speeds", VehicleFileText({{"maxSpeed", "nan"}, {"nitrous_body_mass", "2000"}}));
    FilesPrintCapture prints;
    const VehicleDef *def = BG_LoadVehicleDef("speeds");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(prints.Count("maxSpeed"), 1) << prints.Text();
    EXPECT_EQ(def->maxSpeed, 0.0f);
    EXPECT_EQ(def->nitrousVehParams.maxSpeed, 1100.0f);
    // The refused speed does not affect the other keys: the mass of 2000 is still read and stored
    // as 2.
    EXPECT_FLOAT_EQ(def->nitrousVehParams.bodyMass, 2.0f);

    // A plain float that is not a number fails its field, and with it the file.
    Write("nanfriction", VehicleFileText({{"nitrous_tire_fric_side", "nan"}}));
    EXPECT_EQ(BG_LoadVehicleDef("nanfriction"), nullptr);
}

// An asset from a fast file holds whatever its floats were: they are checked as a file's are.
TEST_F(VehicleDefsTest, AnAssetsValuesAreCheckedAsAFilesAre)
{
    VehicleDef def;
    // Starting from the defaults leaves the values spoiled below as the only ones the check can
    // refuse.
    BG_InitVehicleDefDefaults(&def);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    def.nitrousVehParams.tireFricSide = nan;
    def.nitrousVehParams.tireFricHandBrake = std::numeric_limits<float>::infinity();
    def.nitrousVehParams.suspDampK = 0.0f;
    def.cameraFOV = nan;
    // The largest x stays at its default 0, so a smallest x of 5 turns the box inside out on that
    // axis.
    def.nitrousVehParams.bboxMin[0] = 5.0f;
    // Enumerated values past their names' tables: a game team would assert on the team.
    def.type = VEH_TYPE_COUNT;
    def.cameraMode = -1;
    def.nitrousVehParams.tractionType = VEH_TRACTION_TYPE_COUNT;
    def.team = 7;
    FilesPrintCapture prints;
    // The record is corrected in place; the name passed in only labels the warnings.
    BG_CheckVehicleDef("asset", &def);
    VehicleDef fresh;
    BG_InitVehicleDefDefaults(&fresh);
    EXPECT_EQ(def.type, fresh.type);
    EXPECT_EQ(def.cameraMode, fresh.cameraMode);
    EXPECT_EQ(def.nitrousVehParams.tractionType, fresh.nitrousVehParams.tractionType);
    EXPECT_EQ(def.team, fresh.team);
    EXPECT_TRUE(prints.Saw("WARNING: vehicle asset: team 7 is not valid, the default is used\n")) << prints.Text();
    EXPECT_EQ(def.nitrousVehParams.tireFricSide, 2.3f);
    EXPECT_EQ(def.nitrousVehParams.tireFricHandBrake, 0.0f);
    EXPECT_EQ(def.nitrousVehParams.suspDampK, 1.0f);
    EXPECT_EQ(def.cameraFOV, 0.0f);
    EXPECT_EQ(def.nitrousVehParams.bboxMin[0], 0.0f);
    EXPECT_TRUE(prints.Saw("WARNING: vehicle asset: nitrous_tire_fric_side nan is not valid, the default is used\n"))
        << prints.Text();
    // One line for each spoiled value: two frictions, the damping, the field of view, the box and
    // four enumerated values.
    EXPECT_EQ(prints.Count("WARNING: vehicle asset: "), 9) << prints.Text();
    // Checked again, nothing is left to refuse.
    prints.Clear();
    // The replacements must pass the check themselves. That includes the all-zero box, which is
    // flat on every axis but stands for the model's bounds and draws no warning.
    BG_CheckVehicleDef("asset", &def);
    EXPECT_EQ(prints.Text(), "");
}

TEST_F(VehicleDefsTest, ABodyBoxEmptyOnAnAxisIsClearedForTheModelsBounds)
{
    // Corners a case leaves out are 0. So min_only spans 1 to 0 on x and inverted_z spans 20 to 0
    // on z, both empty, while solid spans 0 to 20 on z and is kept.
    const struct {
        const char *name;
        VehicleFileFields box;
        bool kept;
    } cases[] = {
        {"min_only", {{"nitrous_bbox_min_x", "1"}}, false},
        {"flat_y", {{"nitrous_bbox_min_x", "-30"}, {"nitrous_bbox_max_x", "30"}, {"nitrous_bbox_min_y", "5"},
                    {"nitrous_bbox_max_y", "5"}, {"nitrous_bbox_max_z", "20"}}, false},
        {"inverted_z", {{"nitrous_bbox_min_x", "-30"}, {"nitrous_bbox_max_x", "30"}, {"nitrous_bbox_min_y", "-10"},
                        {"nitrous_bbox_max_y", "10"}, {"nitrous_bbox_min_z", "20"}}, false},
        {"solid", {{"nitrous_bbox_min_x", "-30"}, {"nitrous_bbox_max_x", "30"}, {"nitrous_bbox_min_y", "-10"},
                   {"nitrous_bbox_max_y", "10"}, {"nitrous_bbox_max_z", "20"}}, true},
        // A corner out of the physics world's reach takes the default 0: the box is empty on y.
        {"far", {{"nitrous_bbox_min_x", "-30"}, {"nitrous_bbox_max_x", "30"}, {"nitrous_bbox_min_y", "-1e30"},
                 {"nitrous_bbox_max_y", "-10"}, {"nitrous_bbox_max_z", "20"}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.name, VehicleFileText(c.box));
        FilesPrintCapture prints;
        const VehicleDef *def = BG_LoadVehicleDef(c.name);
        ASSERT_NE(def, nullptr);
        const VehiclePhysDef &p = def->nitrousVehParams;
        // One bad axis clears the whole box: flat_y has a good x range of -30 to 30, yet its x
        // corners are expected to be 0.
        EXPECT_EQ(p.bboxMin[0], c.kept ? -30.0f : 0.0f);
        EXPECT_EQ(p.bboxMax[0], c.kept ? 30.0f : 0.0f);
        EXPECT_EQ(p.bboxMax[2], c.kept ? 20.0f : 0.0f);
        EXPECT_EQ(prints.Saw(std::string("WARNING: vehicle ") + c.name +
                             ": the nitrous body box is not valid, the model's bounds are used\n"),
                  !c.kept)
            << prints.Text();
    }
}

TEST_F(VehicleDefsTest, ALiveUpdateIsCheckedAsAFileIs)
{
    Write("live", VehicleFileText({{"nitrous_body_mass", "1500"}}));
    VehicleDef *def = BG_LoadVehicleDef("live");
    ASSERT_NE(def, nullptr);
    // An update is bare key and value pairs without the file header. A failed field does not stop
    // the rest: rotRate comes after the bad radius and still becomes 45. The refused mass falls
    // back to the default 1, not to the 1.5 loaded from the file.
    FilesPrintCapture prints;
    // The radius fails its field (the update is false) and keeps its value; the mass takes the default.
    EXPECT_FALSE(BG_UpdateVehicleDefFromString(def, "nitrous_body_mass\\-1\\nitrous_wheel_radius\\nan\\rotRate\\45"));
    EXPECT_EQ(def->nitrousVehParams.bodyMass, 1.0f);
    EXPECT_EQ(def->nitrousVehParams.wheelRadius, 15.0f);
    EXPECT_EQ(def->rotRate, 45.0f);
    EXPECT_TRUE(prints.Saw("WARNING: vehicle live: nitrous_body_mass -0.001 is not valid, the default is used\n"))
        << prints.Text();

    // A value the info reader cannot take refuses the update before any key is read.
    prints.Clear();
    // rotRate stands before the oversized value, so its staying at 45 shows that the text is
    // refused as a whole and not read up to the bad part.
    const std::string oversize = "rotRate\\90\\turretWeapon\\" + std::string(8192, 'w');
    // The refusal has to come back as a return value; an engine error here would end the level
    // over a bad update.
    EXPECT_FALSE(FilesRaises([&] { EXPECT_FALSE(BG_UpdateVehicleDefFromString(def, oversize.c_str())); }));
    EXPECT_TRUE(prints.Saw("ERROR: vehicle update [live] is not valid\n")) << prints.Text();
    EXPECT_EQ(def->rotRate, 45.0f);
}

TEST_F(VehicleDefsTest, AnUnknownEnumeratedValueDropsTheMapLoad)
{
    // Unlike a malformed file, which gives null and a message, an unknown type name raises an
    // engine error.
    Write("badtype", VehicleFileText({{"type", "hovercraft"}}));
    EXPECT_TRUE(FilesRaises([] { BG_LoadVehicleDef("badtype"); }));
}

TEST_F(VehicleDefsTest, TheRegistryHoldsThirtyTwo)
{
    // The registry keeps the pointers it is given, not copies. Static storage keeps the records
    // alive and lets the lambda below use them without a capture. The extra element is the one
    // that must not fit.
    static VehicleDef defs[MAX_VEHICLE_DEFS + 1];
    for (int i = 0; i < MAX_VEHICLE_DEFS; ++i)
        EXPECT_EQ(BG_AddVehicleDef(&defs[i]), i);
    EXPECT_EQ(BG_GetVehicleDef(31), &defs[31]);
    defs[MAX_VEHICLE_DEFS].name = "extra";
    EXPECT_TRUE(FilesRaises([] { BG_AddVehicleDef(&defs[MAX_VEHICLE_DEFS]); }));
    // The refused record is not counted, so the count never points past the last place.
    EXPECT_EQ(bg_numVehicleDefs, MAX_VEHICLE_DEFS);
    BG_ClearVehicleDefs();
    EXPECT_EQ(BG_GetVehicleDef(0), nullptr);
}

TEST_F(VehicleDefsTest, CollisionShapePredicates)
{
    // Radius, heights and useCollmap all start at 0, which selects neither sphere bounds nor GJK
    // collision.
    VehicleDef def{};
    EXPECT_FALSE(BG_VehicleUsesGjkCollision(&def));
    def.radius = 20.0f;
    def.minHeight = 0.0f;
    // Sphere bounds need a height below the diameter of 2 * 20 = 40: 39 qualifies, 40 no longer
    // does.
    def.maxHeight = 39.0f;
    EXPECT_TRUE(BG_VehicleUsesSphereBounds(&def));
    def.maxHeight = 40.0f;
    EXPECT_FALSE(BG_VehicleUsesSphereBounds(&def));
    // The height is still 40, so the collision map alone turns GJK collision on.
    def.useCollmap = 1;
    EXPECT_TRUE(BG_VehicleUsesGjkCollision(&def));
}

TEST(VehicleFieldTableTest, TheFieldTableIsTrackedUnderItsName)
{
    // The tracking table is shared by the whole program, so the test finds its row by the count
    // from before the call.
    const int before = g_staticsMemTrackCount;
    BG_TrackVehicleFields();
    ASSERT_EQ(before + 1, g_staticsMemTrackCount);
    const mem_track_t row = g_staticsMemTrack[before];
    // Putting the count back drops the added row; the row was copied first so that it can still be
    // compared.
    g_staticsMemTrackCount = before;
    EXPECT_STREQ("s_vehicleFields", row.name);
    EXPECT_EQ(static_cast<int32_t>(sizeof(s_vehicleFields)), row.size[0]);
}
