// Vehicle cameras: the trace mask, the chase camera's pitch clamp, the driver camera's pitch lag
// and recentring, the recentring delay and the gunner camera's refusals, on the local-client
// harness with the vehicle's model placed in the client game's world.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "support/loc_test_support.h"
#include "support/weapon_def_writer.h"
#include "cgame/cg_camera_vehicle.h"
#include "cgame/cg_fov.h"
#include "cgame/cg_main.h"
#include "client/client.h"
#include "qcommon/dvar.h"
#include "support/cg_harness.h"
#include "support/cg_world_fixture.h"
#include "support/engine_env.h"
#include "support/xmodel_in_memory.h"
#include "universal/com_matrix.h"
#include "vehicle/vehicle_def.h"

namespace {

// Checks the cameras a player gets while riding a vehicle: what they trace against, how they
// clamp, lag and recentre, when they refuse a seat, and how the seat's weapon changes the view.
// The first test needs no set-up; the rest share a fixture that registers one vehicle definition,
// places entity 200 with a tagged model and locks the predicted player to it. Tests change that
// definition, the entity or the player state directly, call the camera function and read the view
// from the client globals. Those with weapons must clear the weapon registry before the
// definitions they own are freed.
TEST(CgCameraVehicle, HelicoptersTraceTheCameraAgainstMore)
{
    for (int type = 0; type < VEH_TYPE_COUNT; ++type)
        EXPECT_EQ(CG_VehicleCameraTraceMask(type), type == VEH_TYPE_HELICOPTER ? 0x280ECB3 : 0x280EA33) << type;
}

// Every tag of the vehicle's model sits at its origin, turned with it, except the gunner crouch
// tags 100 units up.
const std::vector<std::string> kVehicleTags = {
    "tag_origin",         "tag_body",           "tag_player",         "tag_gunner_barrel1",
    "tag_gunner_barrel2", "tag_gunner_barrel3", "tag_gunner_barrel4", "tag_gunner1",
    "tag_gunner2",        "tag_gunner3",        "tag_gunner4",
};
// Index of "tag_gunner1" in kVehicleTags; the tags from there to the end are the raised ones, so a
// tag added to the list has to keep them last and move this number.
constexpr int kFirstCrouchTag = 7;

class CgCameraVehicleTest : public testing::Test {
protected:
    // The first tag is the root and the other ten get an entry of 0 each, so the second list must
    // stay one shorter than the names. Only the crouch tags are then given an offset.
    CgCameraVehicleTest() : model(static_cast<int>(kVehicleTags.size()), "camera_vehicle")
    {
        model.NameBones(kVehicleTags, 1, std::vector<int>(kVehicleTags.size() - 1, 0));
        for (int bone = kFirstCrouchTag; bone < static_cast<int>(kVehicleTags.size()); ++bone)
            model.Local(bone, {0, 0, 0, 32767}, {0.0f, 0.0f, 100.0f});
    }
    void SetUp() override
    {
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
        // The definition is filled before it is registered, yet tests go on changing def
        // afterwards and expect the cameras to follow, so the registry works on this very object
        // and not on a copy.
        def.type = VEH_TYPE_4_WHEEL;
        def.cameraMode = 1; // chase
        def.numberOfGunners = 2;
        BG_AddVehicleDef(&def);
        world.emplace();
        const vec3_t origin = {0.0f, 0.0f, 0.0f};
        vehicle = &world->Place(200, origin);
        vehicle->nextState.eType = ET_VEHICLE;
        world->GiveModel(200, model.Get());
        player_state_t &ps = cgameGlob->predictedPlayerState;
        ps.viewlocked_entNum = 200;
        ps.eFlags = 1 << 14;
        ps.vehicleState.entity = ENTITYNUM_NONE;
    }
    void TearDown() override
    {
        // The definitions are cleared here because def belongs to the fixture and dies with it.
        world.reset();
        BG_ClearVehicleDefs();
    }
    // The newest user command the client holds.
    void Command(int pitchmove, int yawmove, uint32_t buttons = 0)
    {
        ClientActive *cl = CL_GetLocalClientGlobals(0);
        ASSERT_TRUE(cl);
        cl->cmdNumber = 10;
        // The command number is masked to a slot, which works as a remainder because the buffer
        // size is a power of two. The slot is zeroed first so that no button stays from an earlier
        // call, and it takes the current client time, so a test sets the time before it calls
        // this.
        user_cmd_t &cmd = cl->cmds[10 & (CLIENT_CMD_BACKUP - 1)];
        cmd = user_cmd_t{};
        cmd.serverTime = cgameGlob->time;
        cmd.pitchmove = static_cast<int8_t>(pitchmove);
        cmd.yawmove = static_cast<int8_t>(yawmove);
        cmd.buttons[0] = buttons;
    }
    // A bullet weapon of these extra fields, registered for the test.
    Weapon RegisterWeapon(const char *name, const WeaponFields &extra)
    {
        LocTest_SetFastFiles(false);
        // The definition lives on the heap and is kept in the fixture: its address stays the same
        // when the vector grows, and the registered weapon can be used until ClearWeapons.
        weapons.push_back(std::make_unique<WeaponFullDef>());
        WeaponFullDef *full = weapons.back().get();
        BG_InitWeaponFullDef(full);
        WeaponFields fields = {{"weaponType", "bullet"}};
        fields.insert(fields.end(), extra.begin(), extra.end());
        EXPECT_TRUE(BG_ParseWeaponDefFromString(full, name, WeaponDef_ConfigString(fields).c_str()));
        const int index = BG_RegisterWeaponVariantDef(&full->weapVariantDef);
        // Index 0 means no weapon, so a registered one has to be above it.
        EXPECT_GT(index, 0);
        return BG_MakeWeapon(index);
    }
    void ClearWeapons()
    {
        // The registry is emptied before the memory behind its entries is freed. The fast-file
        // setting that RegisterWeapon switched off comes back on last.
        BG_ClearWeaponDefs();
        weapons.clear();
        LocTest_SetFastFiles(true);
    }
    static void SetDvar(const char *name, const char *value)
    {
        Dvar_SetFromStringByNameFromSource(name, value, DVAR_SOURCE_INTERNAL, 0);
    }

    std::vector<std::unique_ptr<WeaponFullDef>> weapons;
    CgHarness harness;
    InMemoryModel model;
    std::optional<CgWorldFixture> world;
    CgameGlobals *cgameGlob = nullptr;
    VehicleDef def{};
    centity_t *vehicle = nullptr;
};

// The allowed pitch runs from minus the first clamp to plus the second, so 20 and 30 give -20 to
// 30. With 10 and -10 both ends are -10, and any pitch lands there. With -5 and -20 the ends
// cross, 5 over -20, and the low end wins: 0 becomes 5. The return value tells whether the pitch
// was changed, and the yaw passes through.
TEST_F(CgCameraVehicleTest, AChaseClampWhoseEndsMeetHoldsThePitchAtItsLowEnd)
{
    struct Case {
        float minClamp, maxClamp, pitch, expected;
        bool changed;
    };
    const Case cases[] = {
        {10.0f, -10.0f, 30.0f, -10.0f, true}, {10.0f, -10.0f, -40.0f, -10.0f, true},
        {20.0f, 30.0f, 10.0f, 10.0f, false},  {20.0f, 30.0f, 50.0f, 30.0f, true},
        {20.0f, 30.0f, -35.0f, -20.0f, true}, {-5.0f, -20.0f, 0.0f, 5.0f, true}, // crossed ends
    };
    const vec3_t pivot = {0.0f, 0.0f, 0.0f};
    for (const Case &c : cases) {
        def.thirdPersonCameraMinPitchClamp = c.minClamp;
        def.thirdPersonCameraMaxPitchClamp = c.maxClamp;
        cgameGlob->predictedPlayerState.viewangles[0] = c.pitch;
        cgameGlob->predictedPlayerState.viewangles[1] = 45.0f;
        vec3_t angles;
        const bool changed = CG_VehicleChaseCameraAngles(cgameGlob, &cgameGlob->predictedPlayerState, vehicle, &def,
                                                         pivot, angles, false, false);
        EXPECT_NEAR(angles[0], c.expected, 1e-3f) << c.minClamp << " " << c.maxClamp << " " << c.pitch;
        EXPECT_EQ(changed, c.changed) << c.pitch;
        EXPECT_NEAR(angles[1], 45.0f, 1e-3f);
    }
}

// The view moves a share of the way from the last pitch to the new one: a tenth for the
// motorcycle, a quarter for the four-wheeler. Going from 0 to 60, a tenth would give 6 and leave
// the view 54 behind; the lag is held at 30, so the result is 60 - 30 = 30.
TEST_F(CgCameraVehicleTest, TheDriverPitchLagsExceptInATank)
{
    struct Case {
        int type;
        float pitch;
        float expected;
    };
    const Case cases[] = {
        {VEH_TYPE_TANK, 10.0f, 10.0f},
        {VEH_TYPE_MOTORCYCLE, 10.0f, 1.0f}, // a tenth of the way
        {VEH_TYPE_4_WHEEL, 10.0f, 2.5f},
        {VEH_TYPE_MOTORCYCLE, 60.0f, 30.0f}, // at most 30 degrees of correction
    };
    for (const Case &c : cases) {
        // A tank takes its pitch without lag, so one call as a tank at 0 sets the remembered pitch
        // to 0, whatever the previous row left.
        def.type = VEH_TYPE_TANK;
        cgameGlob->refdefViewAngles[0] = 0.0f;
        CG_OffsetVehicleDriverView(0, 2); // the last pitch is 0
        def.type = static_cast<int16_t>(c.type);
        cgameGlob->refdefViewAngles[0] = c.pitch;
        CG_OffsetVehicleDriverView(0, 2);
        EXPECT_NEAR(cgameGlob->refdefViewAngles[0], c.expected, 1e-4f) << c.type << " " << c.pitch;
    }
    // The chase camera has no pitch lag.
    def.type = VEH_TYPE_MOTORCYCLE;
    cgameGlob->refdefViewAngles[0] = 20.0f;
    // A remembered pitch is still there from the last row, yet 20 comes back unchanged.
    CG_OffsetVehicleDriverView(0, 3);
    EXPECT_EQ(cgameGlob->refdefViewAngles[0], 20.0f);
}

TEST_F(CgCameraVehicleTest, VehicleCamerasTakeNoneOfTheWeaponsRecoilKick)
{
    for (const bool gunner : {false, true}) {
        SCOPED_TRACE(gunner);
        // The kick is filled again for each camera because the first pass zeroes it. No gunner
        // weapon is set, so the gunner camera has to clear the kick even when it has no gun to
        // show.
        Vec3Set(cgameGlob->kickAngles, 3.0f, -2.0f, 1.0f);
        Vec3Set(cgameGlob->kickAVel, 40.0f, 0.0f, -5.0f);
        if (gunner)
            CG_CalcVehicleGunnerView(0, cgameGlob);
        else
            CG_OffsetVehicleDriverView(0, 2);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(cgameGlob->kickAngles[i], 0.0f);
            EXPECT_EQ(cgameGlob->kickAVel[i], 0.0f);
        }
    }
}

TEST_F(CgCameraVehicleTest, AHelicopterDriversRollIsMeasuredFromALevelView)
{
    def.type = VEH_TYPE_HELICOPTER;
    // The flag asks for recentring at once, without the wait after look input.
    cgameGlob->cameraData.vehicleCameraReset = 1;
    cgameGlob->frametime = 16;
    player_state_t &ps = cgameGlob->predictedPlayerState;
    Vec3Set(ps.viewangles, 0.0f, 0.0f, 20.0f);
    CG_CalcVehicleDriverView(0);
    // A level helicopter leaves a level view: the roll the player had is not turned against him.
    EXPECT_NEAR(ps.viewangles[2], 0.0f, 1e-4f);
}

TEST_F(CgCameraVehicleTest, RecentringWaitsForTheDelayAfterTheLookSticksMove)
{
    cg_camera_data_t &camera = cgameGlob->cameraData;
    cgameGlob->time = 10000;
    // With no input time stored, a look byte has to pass 30 to count. The 31 below does, and
    // starts a wait at 10000.
    camera.vehicleCameraInputTime = 0;
    Command(0, 30);
    EXPECT_TRUE(CG_VehicleCameraRecenterDue(0, &def)) << "a byte of 30 does not stop a due recentring";
    Command(0, 31);
    EXPECT_FALSE(CG_VehicleCameraRecenterDue(0, &def));
    cgameGlob->time += 2699;
    Command(0, 0);
    EXPECT_FALSE(CG_VehicleCameraRecenterDue(0, &def));
    // 12700 - 10000 is exactly 2700, so the limit itself already counts as waited out.
    cgameGlob->time += 1;
    EXPECT_TRUE(CG_VehicleCameraRecenterDue(0, &def)) << "2700 ms later";
    // The input time from the 31 is still stored, and in that state even a byte of 2 starts the
    // wait again. The button then overrides the same byte and brings back the first state, where
    // 20 is ignored.
    Command(0, 2);
    EXPECT_FALSE(CG_VehicleCameraRecenterDue(0, &def)) << "any byte restarts the wait once it ran";
    Command(0, 2, 1u << 29);
    EXPECT_TRUE(CG_VehicleCameraRecenterDue(0, &def)) << "the recentre button";
    Command(0, 20);
    EXPECT_TRUE(CG_VehicleCameraRecenterDue(0, &def)) << "bytes within 30 are ignored again";
}

// The turn is the gap times 6 a second, held at 1.5 degrees. With a gap of 90 even 16 ms would
// give 8.64, so all three frame times end at the cap, and a long frame cannot swing the view
// round.
TEST_F(CgCameraVehicleTest, DriverRecentringTurnsAtMostOneAndAHalfDegreesAFrame)
{
    cgameGlob->time = 50000;
    cgameGlob->cameraData.vehicleCameraReset = 1;
    vehicle->pose.angles[1] = 90.0f;
    player_state_t &ps = cgameGlob->predictedPlayerState;
    Command(0, 0);
    for (const int frametime : {16, 250, 1000}) {
        // Back to 0, so that each frame time starts from the full gap of 90 degrees.
        ps.viewangles[1] = 0.0f;
        cgameGlob->frametime = frametime;
        CG_CalcVehicleDriverView(0);
        const float expected = std::min(90.0f * 6.0f * static_cast<float>(frametime) * 0.001f, 1.5f);
        EXPECT_NEAR(ps.viewangles[1], expected, 1e-3f) << frametime;
        EXPECT_NEAR(cgameGlob->refdefViewAngles[1], ps.viewangles[1], 1e-4f);
    }
    EXPECT_EQ(cgameGlob->cameraData.vehicleCameraReset, 0);
}

// A gunner's seat number is one more than his index in gunnerWeaponIndex. Seat 0 is no gunner,
// seats 1 and 2 have the indices 0 and 255 that name no weapon here, and the others lie outside
// the two gunners of the definition. Seats such as -1 and 1000 have to be turned away before they
// are used as an index.
TEST_F(CgCameraVehicleTest, AGunnerSeatWithoutAWeaponOrPastTheGunnersLeavesTheView)
{
    player_state_t &ps = cgameGlob->predictedPlayerState;
    const vec3_t before = {1.0f, 2.0f, 3.0f};
    const int seats[] = {0, 1, 2, 3, 5, -1, 1000};
    def.gunnerWeaponIndex[0] = 0;
    def.gunnerWeaponIndex[1] = 255;
    for (const int seat : seats) {
        ps.vehiclePos = seat;
        // Marker values are put back before each seat, so a view written for one seat cannot hide
        // behind the next.
        Vec3Copy(before, cgameGlob->refdef.vieworg);
        CG_CalcVehicleGunnerView(0, cgameGlob);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(cgameGlob->refdef.vieworg[i], before[i]) << "seat " << seat;
    }
}

TEST_F(CgCameraVehicleTest, AFullyCrouchedGunnerViewsFrom53UnitsAboveHisSeatTagLevel)
{
    LocTest_SetFastFiles(false);
    auto full = std::make_unique<WeaponFullDef>();
    BG_InitWeaponFullDef(full.get());
    ASSERT_TRUE(BG_ParseWeaponDefFromString(full.get(), "gunner_test_mp",
                                            WeaponDef_ConfigString({{"weaponType", "bullet"}}).c_str()));
    const int weapon = BG_RegisterWeaponVariantDef(&full->weapVariantDef);
    ASSERT_GT(weapon, 0);
    // Seat 2 reads entry 1.
    def.gunnerWeaponIndex[1] = static_cast<int16_t>(weapon);
    player_state_t &ps = cgameGlob->predictedPlayerState;
    ps.vehiclePos = 2;
    ps.viewangles[0] = 30.0f;
    cgameGlob->cameraData.vehicleCameraReset = 1;
    cgameGlob->frametime = 16;
    // The lean blends the eye from the barrel tag at height 0 to the crouched place at 100 + 53 =
    // 153, so a lean of 0.5 gives 76.5.
    const std::pair<float, float> cases[] = {{1.0f, 1.0f}, {0.5f, 0.5f}};
    for (const auto &[lean, share] : cases) {
        ps.leanf = lean;
        CG_CalcVehicleGunnerView(0, cgameGlob);
        // The barrel tag sits at the vehicle's origin, "tag_gunner2" 100 units above it.
        EXPECT_NEAR(cgameGlob->refdef.vieworg[2], share * 153.0f, 1e-3f) << lean;
        // The player looked 30 degrees off the barrel; the first call takes all of that away in
        // one 16 ms frame, without the driver's cap of 1.5 degrees.
        EXPECT_NEAR(cgameGlob->refdefViewAngles[0], 0.0f, 1e-4f) << "the barrel is level";
    }
    // The registry is cleared while the local definition still exists.
    BG_ClearWeaponDefs();
    LocTest_SetFastFiles(true);
}

// The three zoom fields are all 30, so the result does not depend on which of them is picked. The
// weapon is read from the vehicle's entity, and the aim fraction picks the end: 1 gives the
// weapon's 30 and 0 the definition's 80.
TEST_F(CgCameraVehicleTest, AWeaponHeldInAVehicleAimsFromTheVehiclesCameraFov)
{
    LocTest_SetFastFiles(false);
    auto full = std::make_unique<WeaponFullDef>();
    BG_InitWeaponFullDef(full.get());
    ASSERT_TRUE(BG_ParseWeaponDefFromString(
        full.get(), "vehicle_scope_mp",
        WeaponDef_ConfigString({{"weaponType", "bullet"},
                                {"aimDownSight", "1"},
                                {"adsZoomFov1", "30"},
                                {"adsZoomFov2", "30"},
                                {"adsZoomFov3", "30"}})
            .c_str()));
    const int weapon = BG_RegisterWeaponVariantDef(&full->weapVariantDef);
    ASSERT_GT(weapon, 0);
    vehicle->nextState.weapon = BG_MakeWeapon(weapon);
    def.cameraFOV = 80.0f;
    player_state_t &ps = cgameGlob->predictedPlayerState;
    ps.vehiclePos = 0;
    // Fully aimed the driver looks through the weapon's zoom, not the vehicle's wider camera.
    ps.fWeaponPosFrac = 1.0f;
    EXPECT_FLOAT_EQ(CG_CalcFov(0, false), 30.0f);
    ps.fWeaponPosFrac = 0.0f;
    EXPECT_FLOAT_EQ(CG_CalcFov(0, false), 80.0f);
    // The entity lets go of the weapon before the registry is emptied, so it never names one that
    // is gone.
    vehicle->nextState.weapon = Weapon{0};
    BG_ClearWeaponDefs();
    LocTest_SetFastFiles(true);
}

// The seat's gun shakes the view while it fires, unless the client is paused; the pause is a
// number, and reading it must not trip the dvar system's type check.
TEST_F(CgCameraVehicleTest, AFiringSeatJittersTheViewUnlessTheClientIsPaused)
{
    // The client's own dvar may not be registered here. It is made an integer from 0 to 2, the
    // type that the check on reads is about.
    if (!Dvar_FindByName("cl_paused"))
        Dvar_RegisterInt("cl_paused", 0, 0, 2, DVAR_NOFLAG, "Pause the client");
    const Weapon weapon = RegisterWeapon("jitter_gun_mp", {{"vertViewJitter", "2"}, {"horizViewJitter", "3"}});
    def.gunnerWeaponIndex[0] = static_cast<int16_t>(BG_GetWeaponIndex(weapon));
    player_state_t &ps = cgameGlob->predictedPlayerState;
    ps.vehiclePos = 1;
    cgameGlob->frametime = 16;
    vehicle->nextState.un2.vehicleState.flags = 1 << 5; // seat 1 fires
    // Set up after the weapon is registered, so that it counts only what the view code raises.
    const EngineAssertCapture asserts;
    for (const int paused : {0, 1}) {
        SCOPED_TRACE(paused);
        SetDvar("cl_paused", paused ? "1" : "0");
        float largest = 0.0f;
        for (int frame = 0; frame < 8; ++frame) {
            // Recentring and level angles on each frame keep one frame's jitter from adding to the
            // next, so the limits of 2 and 3 hold for each frame alone.
            cgameGlob->cameraData.vehicleCameraReset = 1;
            Vec3Clear(ps.viewangles);
            CG_CalcVehicleGunnerView(0, cgameGlob);
            // The barrel is level and faces along x: what is left is the jitter.
            EXPECT_LE(std::fabs(cgameGlob->refdefViewAngles[0]), 2.0f + 1e-4f);
            EXPECT_LE(std::fabs(AngleNormalize180(cgameGlob->refdefViewAngles[1])), 3.0f + 1e-4f);
            // The largest of eight frames is kept because a single frame's jitter may come out
            // near zero. Yaw is normalized first, since a small negative angle could also be given
            // as almost 360.
            largest = std::max({largest, std::fabs(cgameGlob->refdefViewAngles[0]),
                                std::fabs(AngleNormalize180(cgameGlob->refdefViewAngles[1]))});
        }
        if (paused)
            EXPECT_EQ(largest, 0.0f);
        else
            EXPECT_GT(largest, 0.0f);
    }
    EXPECT_EQ(asserts.Count(), 0) << asserts.Text();
    // The dvar outlasts the test, so a pause left on would still the jitter in later ones.
    SetDvar("cl_paused", "0");
    vehicle->nextState.un2.vehicleState.flags = 0;
    ClearWeapons();
}

// The driver's view lags behind a turning vehicle by the view weapon's sway; an attachment that
// overrides the sway replaces all of it.
TEST_F(CgCameraVehicleTest, AnAttachmentThatOverridesTheSwayStillsTheDriversView)
{
    const Weapon plain = RegisterWeapon("sway_gun_mp", {{"swayMaxAngle", "30"},
                                                        {"swayLerpSpeed", "6"},
                                                        {"swayPitchScale", "2"},
                                                        {"swayYawScale", "2"},
                                                        {"swayHorizScale", "2"},
                                                        {"swayVertScale", "2"}});
    WeaponVariantDef *variant = BG_GetWeaponVariantDef(plain);
    ASSERT_TRUE(variant);
    // Its angle limit and speed equal the weapon's, but its scales stay 0. If the override
    // replaced only part of the sway, the weapon's scales of 2 would still move the eye.
    WeaponAttachment still{};
    still.attachmentType = 1;
    still.swayOverride = 1;
    still.swayMaxAngle = 30.0f;
    still.swayLerpSpeed = 6.0f;
    WeaponAttachment *table[ATTACHMENT_TYPE_COUNT + 1] = {};
    table[1] = &still;
    WeaponAttachment **savedTable = variant->attachments;
    // The table and the attachment are locals, lent to the registered weapon for this test. The
    // saved pointer must be put back before they go out of scope.
    variant->attachments = table;
    // Both handles share one variant and differ only in the attachment picked, so table[1] acts on
    // this one alone.
    const Weapon withStill = BG_SetWeaponAttachmentField(plain, 1, 1);
    player_state_t &ps = cgameGlob->predictedPlayerState;
    ps.vehiclePos = 0;
    ps.viewHeightCurrent = 0.0f;
    cgameGlob->frametime = 50;
    // The first call settles the view at yaw 0, the second sees a turn of 10 degrees in one 50 ms
    // frame. With the view height at 0 as well, the length of the eye's position is the sway
    // itself.
    auto sideways = [&](Weapon held) {
        ps.weapon = held;
        vehicle->pose.angles[1] = 0.0f;
        cgameGlob->cameraData.vehicleCameraReset = 1;
        CG_CalcVehicleDriverView(0);
        // Every tag sits at the vehicle's origin: the eye moves only by the sway.
        vehicle->pose.angles[1] = 10.0f;
        CG_CalcVehicleDriverView(0);
        return Vec3Length(cgameGlob->refdef.vieworg);
    };
    // The still one first: the sway a turn leaves eases off over the next frames.
    EXPECT_NEAR(sideways(withStill), 0.0f, 1e-4f);
    EXPECT_GT(sideways(plain), 0.1f);
    ps.weapon = Weapon{};
    // The sway the turn left eases off while the vehicle stands, so that a later driver's view
    // starts without it.
    for (int frame = 0; frame < 200; ++frame)
        CG_CalcVehicleDriverView(0);
    // 200 frames of 50 ms are ten seconds of standing still.
    EXPECT_NEAR(Vec3Length(cgameGlob->refdef.vieworg), 0.0f, 1e-4f);
    variant->attachments = savedTable;
    ClearWeapons();
}

} // namespace
