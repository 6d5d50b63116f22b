#include "game/g_vehicle_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bgame/bg_animscript.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "game/g_client_endframe.h"
#include "game/g_client_think.h"
#include "game/g_dobj.h"
#include "game/g_main.h"
#include "game/g_scr_const.h"
#include "game/g_vehicle_occupants.h"
#include "game/g_vehicle_test_support.h"
#include "qcommon/com_dobj.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "qcommon/com_error.h"
#include "support/engine_test_env.h"
#include "support/player_anim_files.h"
#include "support/pmove_fake_world.h"
#include "support/print_mark.h"
#include "support/xanim_writer.h"
#include "support/xmodel_in_memory.h"
#include "xanim/xanim_test_support.h"

namespace {

TEST(VehicleSeatSample, MiddleSampleWithinTheLayer)
{
    struct Case {
        int count;
        int index;
        float fraction;
    } cases[] = {{1, 0, 0.0f}, {2, 1, 0.0f}, {3, 1, 0.5f}, {4, 2, 0.0f}, {5, 2, 0.5f}};
    for (const Case &c : cases) {
        const VehicleSeatSample s = G_VehicleSeatSample(c.count);
        EXPECT_EQ(s.index, c.index) << c.count;
        EXPECT_FLOAT_EQ(s.fraction, c.fraction) << c.count;
    }
}

// The search starts at the last layer: ending there, or past the first, gives one layer 1.
TEST(VehicleSeatPickLayer, TopBlendAndBottom)
{
    const float heights[] = {0.0f, 10.0f, 20.0f};
    VehicleSeatLayerPick pick = G_VehicleSeatPickLayer(heights, 3, 15.0f);
    EXPECT_EQ(pick.layer, 2);
    EXPECT_EQ(pick.previous, -1);
    EXPECT_FLOAT_EQ(pick.weight, 1.0f);

    // The search ends inside the list: blended with the layer tried before it.
    const float falling[] = {20.0f, 10.0f, 0.0f};
    pick = G_VehicleSeatPickLayer(falling, 3, 15.0f);
    EXPECT_EQ(pick.layer, 0);
    EXPECT_EQ(pick.previous, 1);
    EXPECT_FLOAT_EQ(pick.weight, 0.5f);

    pick = G_VehicleSeatPickLayer(falling, 3, 25.0f);
    EXPECT_EQ(pick.layer, 0);
    EXPECT_EQ(pick.previous, -1);
    EXPECT_FLOAT_EQ(pick.weight, 1.0f);
}

// Layers of one height (animation data) never divide by zero: the weight stays within 0..1.
TEST(VehicleSeatPickLayer, EqualLayerHeightsKeepAWholeWeight)
{
    struct Case {
        float heights[3];
        float target;
        int layer;
        float weight;
    } cases[] = {
        {{5.0f, 5.0f, 5.0f}, 5.0f, 2, 1.0f}, {{5.0f, 5.0f, 0.0f}, 5.0f, 1, 1.0f},
        {{5.0f, 5.0f, 0.0f}, 2.5f, 1, 0.5f}, {{0.0f, 0.0f, 0.0f}, 1.0f, 0, 1.0f},
    };
    for (const Case &c : cases) {
        const VehicleSeatLayerPick pick = G_VehicleSeatPickLayer(c.heights, 3, c.target);
        EXPECT_EQ(pick.layer, c.layer) << c.target;
        EXPECT_FLOAT_EQ(pick.weight, c.weight) << c.target;
    }
}

// A layer of seat samples whose root motion sits at the given heights.
class VehicleSeatLayerHeightTest : public XAnimTest {
protected:
    XAnim_s *Layer(const std::vector<float> &heights)
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < heights.size(); ++i) {
            names.push_back("seat_sample" + std::to_string(m_next++));
            Load(names.back(), XAnimFileWriter().Frames(2).RootMotion(
                                   XAnimRotKeys::None(), XAnimTransKeys::Const({0.0f, 0.0f, heights[i]})));
        }
        return FlatList(names);
    }
    int m_next = 0;
};

TEST_F(VehicleSeatLayerHeightTest, MiddleSampleOrTheBlendOfTwo)
{
    // Two samples: sample 1 alone. Three: halfway from sample 1 to sample 2.
    EXPECT_NEAR(G_VehicleSeatLayerHeight(Layer({10.0f, 30.0f}), 0), 30.0f, 1e-3f);
    EXPECT_NEAR(G_VehicleSeatLayerHeight(Layer({10.0f, 20.0f, 40.0f}), 0), 30.0f, 1e-3f);
    EXPECT_NEAR(G_VehicleSeatLayerHeight(Layer({12.0f}), 0), 12.0f, 1e-3f);
}

// A seat animation (entry 0) over height layers (entries 1..N), each over its samples, whose
// root motion sits at the sample's height.
class VehicleSeatBlendTest : public XAnimTest {
protected:
    void Build(const std::vector<std::vector<float>> &layers)
    {
        unsigned int size = 1 + static_cast<unsigned int>(layers.size());
        for (const auto &layer : layers)
            size += static_cast<unsigned int>(layer.size());
        m_anims = XAnimCreateAnimList("seat", size, Hunk_AllocXAnimPrecache);
        XAnimBlend(m_anims, 0, "seat", 1, static_cast<unsigned int>(layers.size()), 0);
        unsigned int next = 1 + static_cast<unsigned int>(layers.size());
        for (unsigned int i = 0; i < layers.size(); ++i) {
            m_layer.push_back(1 + i);
            m_samples.push_back(next);
            const std::string layerName = "layer" + std::to_string(i);
            if (layers[i].empty()) { // a plain animation where a layer belongs
                Load(layerName, XAnimFileWriter().Frames(2));
                XAnimCreate(m_anims, 1 + i, layerName.c_str());
                continue;
            }
            XAnimBlend(m_anims, 1 + i, layerName.c_str(), next, static_cast<unsigned int>(layers[i].size()), 0);
            for (float h : layers[i]) {
                const std::string name = "seat_h" + std::to_string(next);
                Load(name, XAnimFileWriter().Frames(2).RootMotion(XAnimRotKeys::None(),
                                                                  XAnimTransKeys::Const({0.0f, 0.0f, h})));
                XAnimCreate(m_anims, next++, name.c_str());
            }
        }
        XAnimProcessListFlags(m_anims);
        m_model.NameBones({"root", "b1"});
        m_obj = Object(m_model.Get(), m_anims);
    }
    void TearDown() override
    {
        m_model.ReleaseNames();
        XAnimTest::TearDown();
    }
    // The goal weight the blend gave the anim (0 when it holds no info).
    float Weight(unsigned int anim) const
    {
        const unsigned int info = XAnimFindInfo(m_obj->tree, anim);
        return info ? XAnimGetInfo(info)->state.goalWeight : 0.0f;
    }

    InMemoryModel m_model;
    XAnim_s *m_anims = nullptr;
    DObj *m_obj = nullptr;
    std::vector<unsigned int> m_layer;
    std::vector<unsigned int> m_samples; // first sample of each layer
};

TEST_F(VehicleSeatBlendTest, TargetBetweenTwoLayersBlendsThem)
{
    // Layer heights 40, 35 (halfway from 30 to 40) and 10, tried from the last: 10 and 35 fall
    // short of 36.25, 40 ends the search a quarter of the way up from 35.
    Build({{40.0f, 40.0f}, {20.0f, 30.0f, 40.0f}, {10.0f}});
    G_VehicleSeatBlendLayers(m_obj, 0, 36.25f);
    EXPECT_NEAR(Weight(m_layer[0]), 0.25f, 1e-5f);
    EXPECT_NEAR(Weight(m_layer[1]), 0.75f, 1e-5f);
    EXPECT_NEAR(Weight(m_layer[2]), 0.0f, 1e-5f);
    EXPECT_NEAR(Weight(m_samples[0] + 1), 1.0f, 1e-5f);
    EXPECT_NEAR(Weight(m_samples[1] + 1), 0.5f, 1e-5f);
    EXPECT_NEAR(Weight(m_samples[1] + 2), 0.5f, 1e-5f);
    EXPECT_NEAR(Weight(m_samples[1]), 0.0f, 1e-5f);

    // A lower target ends on the top layer alone, and the earlier weights are cleared.
    G_VehicleSeatBlendLayers(m_obj, 0, 5.0f);
    EXPECT_NEAR(Weight(m_layer[2]), 1.0f, 1e-5f);
    EXPECT_NEAR(Weight(m_layer[0]), 0.0f, 1e-5f);
    EXPECT_NEAR(Weight(m_samples[1] + 1), 0.0f, 1e-5f);
}

TEST_F(VehicleSeatBlendTest, ALayerWithoutChildrenIsADropError)
{
    Build({{10.0f}, {}});
    const bool completed = Com_RunWithRecovery([&] { G_VehicleSeatBlendLayers(m_obj, 0, 5.0f); });
    EXPECT_FALSE(completed);
    EXPECT_STREQ("\x15Player anim 'layer1' has no children", com_errorMessage);
    CoreTest_ClearPendingError();
}

} // namespace

namespace {

// Gunner placement on a started game. The player anim tree gains a seat animation "gunner_seat"
// under "legs" with two height layers (the list holds a node's children in the reverse of the
// file's order): first the upper one of two samples at kUpperHeight, last the lower one of three
// samples at kLowerHeight (its middle one halfway to the third), each sample's root motion
// a constant translation of (forward, 0, height). The vehicle models carry the gunner seat,
// turret and barrel tags.
constexpr float kUpperHeight = 30.0f;
constexpr float kLowerHeight = 10.0f;
constexpr float kUpperForward = 4.0f;
constexpr float kLowerForward = 8.0f;
constexpr float kGunnerTag[3] = {-10.0f, 0.0f, 60.0f};
constexpr float kTurretTag[3] = {10.0f, 0.0f, 30.0f};
constexpr float kBarrelOnTurret[3] = {10.0f, 0.0f, 10.0f};
// The gunner's turret turned 90 degrees left puts the barrel here, facing the vehicle's left.
constexpr float kBarrelTag[3] = {10.0f, 10.0f, 40.0f};
constexpr int16_t kNetYawLeft = 16384;
constexpr float kVehicleAt[3] = {100.0f, 200.0f, 10.0f};
constexpr int kRider = 1;

struct SeatSampleDesc {
    const char *name;
    float forward;
    float height;
};
constexpr SeatSampleDesc kSeatSamples[] = {
    {"seat_up0", kUpperForward, kUpperHeight}, {"seat_up1", kUpperForward, kUpperHeight},
    {"seat_lo0", kLowerForward, kLowerHeight}, {"seat_lo1", kLowerForward, kLowerHeight},
    {"seat_lo2", kLowerForward, kLowerHeight},
};

std::vector<VehicleTestWheel> GunnerTags(bool barrel)
{
    std::vector<VehicleTestWheel> tags = VehicleTestModel::FourWheels();
    tags.push_back({"tag_gunner1", kGunnerTag[0], kGunnerTag[1], kGunnerTag[2]});
    tags.push_back({"tag_gunner_turret1", kTurretTag[0], kTurretTag[1], kTurretTag[2]});
    if (barrel)
        tags.push_back({"tag_gunner_barrel1", kBarrelOnTurret[0], kBarrelOnTurret[1], kBarrelOnTurret[2]});
    return tags;
}

// The barrel tag (the model's last bone) hangs on the gunner's turret tag (the one before it), so
// the gun turns with the turret's yaw.
void HangBarrelOnTurret(XModel *model)
{
    const int bone = model->numBones - 1;
    model->parentList[bone - model->numRootBones] = 1;
}

class VehicleGunnerTest : public VehicleGameTest {
protected:
    void BeforeGameStart() override
    {
        VehicleGameTest::BeforeGameStart();
        // As the engine's start-up leaves them for model instances that animate; an error's
        // restart in an earlier test may have left them up already.
        m_hadAnimStrings = XAnimGetEndNoteName() != 0;
        m_hadEmptyParts = g_empty != 0;
        XAnim_Init();
        XAnim_InitStrings();
        const std::string tree = std::string("main\n{\n  torso\n  {\n    ") + kPlayerFireAnim + "\n  }\n  legs\n  {\n    " +
                                 kPlayerIdleAnim + "\n    " + kPlayerRunAnim +
                                 "\n    gunner_seat : forceload\n    {\n      seat_lo\n      {\n        seat_lo0\n        seat_lo1\n        seat_lo2\n"
                                 "      }\n      seat_up\n      {\n        seat_up0\n        seat_up1\n      }\n    }\n  }\n}\n";
        GameFiles().Write(kPlayerAnimTreePath, tree);
        for (const SeatSampleDesc &s : kSeatSamples) {
            const float height = s.height == kLowerHeight ? m_lowerHeight : s.height;
            GameFiles().Write(std::string("main_shared/xanim/") + s.name,
                              XAnimFileWriter().Frames(2).RootMotion(XAnimRotKeys::None(),
                                                                     XAnimTransKeys::Const({s.forward, 0.0f, height}))
                                  .Bytes());
        }
    }
    void SetUp() override
    {
        VehicleGameTest::SetUp();
        StartVehicles(GunnerTags(true), nullptr);
        HangBarrelOnTurret(m_model->Get());
        m_def.name = "test_gunner_car";
        m_def.type = VEH_TYPE_4_WHEEL;
        m_def.numberOfGunners = 1;
        m_def.numberOfSeats = 2;
        m_def.driverControlledGunPos = -1;
        m_vehicle = SpawnTestVehicle("test_gunner_car");
        PutAt(m_vehicle);
        m_rider = Player(kRider, 0.0f, 0.0f);
        m_riderModel.NameBones({"tag_origin"});
        DObjModel model = {};
        model.model = m_riderModel.Get();
        Com_ServerDObjCreate(&model, 1, level_bgs.clientinfo[kRider].pXAnimTree, kRider);
        m_seatAnim = FindSeatAnim();
        ASSERT_GT(m_seatAnim, 0u);
        level_bgs.animData->animScriptData.animations[m_seatAnim].flags |= ANIMFL_TURRET;
        level_bgs.clientinfo[kRider].legs.animationNumber = static_cast<int>(m_seatAnim) | ANIM_TOGGLEBIT;
        player_state_t *ps = &m_rider->client->ps;
        ps->eFlags |= EF_VEHICLE;
        ps->vehiclePos = 1;
    }
    void TearDown() override
    {
        Com_SafeServerDObjFree(kRider);
        level_bgs.clientinfo[kRider].legs.animationNumber = 0;
        level_bgs.clientinfo[kRider].infoValid = 0;
        VehicleGameTest::TearDown();
    }
    void ReleaseTestData() override
    {
        m_otherModels.clear();
        VehicleGameTest::ReleaseTestData();
        m_riderModel.ReleaseNames();
        if (!m_hadAnimStrings)
            XAnim_Shutdown();
        if (!m_hadEmptyParts)
            DObj_ShutdownStrings();
    }
    // Blend nodes keep no names in the list: the seat is the node over the layers of the seat samples.
    static unsigned int FindSeatAnim()
    {
        const XAnim_s *anims = level_bgs.animData->animList;
        for (unsigned int i = 1; i < anims->size; ++i) {
            if (XAnimGetNumChildren(anims, i) != 2)
                continue;
            const unsigned int layer = XAnimGetChildAt(anims, i, 0);
            if (XAnimGetNumChildren(anims, layer) &&
                !std::strncmp(XAnimGetAnimName(anims, XAnimGetChildAt(anims, layer, 0)), "seat_", 5))
                return i;
        }
        return 0;
    }
    // At kVehicleAt turned 90 degrees left, its gunner's turret turned 90 degrees left on it.
    static void PutAt(game_entity_t *vehicle)
    {
        G_SetEntityOrigin(vehicle, kVehicleAt);
        const vec3_t angles = {0.0f, 90.0f, 0.0f};
        Vec3Copy(angles, vehicle->r.currentAngles);
        vehicle->s.lerp.u.vehicle.gunnerAngles[0].yaw = kNetYawLeft;
    }
    // A vehicle of the gunner definition drawn with a model of its own name (served by it).
    game_entity_t *VehicleOfModel(const char *name, bool barrel)
    {
        m_otherModels.push_back(std::make_unique<VehicleTestModel>(GunnerTags(barrel), VehicleTestModel::kBoxCentre,
                                                                   VehicleTestModel::kBoxHalf, true, name));
        if (barrel)
            HangBarrelOnTurret(m_otherModels.back()->Get());
        game_entity_t *ent = G_SpawnVehicleEntity();
        m_spawned.push_back(ent);
        level.initializing = 1;
        G_EntitySetModelIndex(ent, name);
        G_SpawnVehicle(ent, "test_gunner_car", false);
        level.initializing = 0;
        PutAt(ent);
        return ent;
    }
    // A point given in the vehicle's frame (at kVehicleAt, turned 90 degrees left) in the world.
    static void VehicleToWorld(const float local[3], vec3_t out)
    {
        Vec3Set(out, kVehicleAt[0] - local[1], kVehicleAt[1] + local[0], kVehicleAt[2] + local[2]);
    }
    void ExpectRiderAt(const float local[3], float yaw) const
    {
        vec3_t expected;
        VehicleToWorld(local, expected);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(m_rider->r.currentOrigin[i], expected[i], 1e-2f) << i;
        EXPECT_NEAR(AngleDelta(m_rider->r.currentAngles[1], yaw), 0.0f, 1e-2f);
    }

    InMemoryModel m_riderModel{1, "rider"};
    std::vector<std::unique_ptr<VehicleTestModel>> m_otherModels;
    game_entity_t *m_vehicle = nullptr;
    game_entity_t *m_rider = nullptr;
    unsigned int m_seatAnim = 0;
    bool m_hadAnimStrings = false;
    bool m_hadEmptyParts = false;
    float m_lowerHeight = kLowerHeight;
};

// The gun's height below the seat (60 - 40 = 20) lies between the layers (10 and 30): halfway, so
// the root motion moves 6 forward along the barrel, which faces the vehicle's left; the rider sits
// at the seat's height facing along the barrel, and the world holds the vehicle's turn.
TEST_F(VehicleGunnerTest, GunnerSitsAtTheBarrelByTheBlendedRootMotion)
{
    G_VehiclePositionPlayer(m_rider, m_vehicle);
    const float local[3] = {kBarrelTag[0], kBarrelTag[1] + 6.0f, kGunnerTag[2]};
    ExpectRiderAt(local, 180.0f);
    const player_state_t *ps = &m_rider->client->ps;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(ps->origin[i], m_rider->r.currentOrigin[i]);
        EXPECT_FLOAT_EQ(m_rider->s.lerp.pos.trBase[i], std::round(ps->origin[i])) << "snapped entity state";
    }
    EXPECT_FLOAT_EQ(m_rider->r.mins[0], -30.0f);
    EXPECT_FLOAT_EQ(m_rider->r.maxs[1], 30.0f);
    EXPECT_FLOAT_EQ(m_rider->r.mins[2], 0.0f);
    EXPECT_FLOAT_EQ(m_rider->r.maxs[2], 90.0f);
    EXPECT_TRUE(m_rider->r.linked);
}

// Each missing condition leaves the rider where it was: no turret seat animation (the legs play
// none, or one without the turret flag), a vehicle or rider without a model instance, a seat whose
// gunner tag the vehicle lacks.
TEST_F(VehicleGunnerTest, NothingMovesWithoutEveryConditionOfTheSeat)
{
    clientinfo_t *ci = &level_bgs.clientinfo[kRider];
    player_anim_t *anim = &level_bgs.animData->animScriptData.animations[m_seatAnim];
    player_state_t *ps = &m_rider->client->ps;
    struct Case {
        const char *what;
        std::function<void()> take;
        std::function<void()> giveBack;
    } cases[] = {
        {"no legs animation", [&] { ci->legs.animationNumber = ANIM_TOGGLEBIT; },
         [&] { ci->legs.animationNumber = static_cast<int>(m_seatAnim); }},
        {"not a turret animation", [&] { anim->flags &= ~ANIMFL_TURRET; }, [&] { anim->flags |= ANIMFL_TURRET; }},
        {"vehicle without instance", [&] { G_FreeEntityDObj(m_vehicle); }, [&] { G_UpdateEntityDObj(m_vehicle); }},
        {"rider without instance", [&] { Com_SafeServerDObjFree(kRider); }, [] {}},
        {"no gunner tag for the seat", [&] { ps->vehiclePos = 2; }, [&] { ps->vehiclePos = 1; }},
    };
    const vec3_t away = {1.0f, 2.0f, 3.0f};
    for (Case &c : cases) {
        G_SetEntityOrigin(m_rider, away);
        c.take();
        G_VehiclePositionPlayer(m_rider, m_vehicle);
        EXPECT_FLOAT_EQ(m_rider->r.currentOrigin[0], away[0]) << c.what;
        EXPECT_FLOAT_EQ(m_rider->r.currentOrigin[2], away[2]) << c.what;
        c.giveBack();
    }
}

// Tank models set the barrel point back along the barrel ("panzer" in any case by 6, "t34" as
// written by 5); a lean raises it toward 109 ("t34") or 105. A raised point puts the gun's height
// below the seat under the lower layer alone, whose root motion reaches 8 forward.
TEST_F(VehicleGunnerTest, TankModelsAndLeaningMoveTheBarrelPoint)
{
    struct Case {
        const char *model;
        float leanf;
        float sideways; // the rider's offset toward the vehicle's left
    } cases[] = {
        {"veh_panzer_a", 0.0f, kBarrelTag[1] - 6.0f + 6.0f}, {"veh_PanZer_b", 0.5f, kBarrelTag[1] - 6.0f + 8.0f},
        {"veh_t34_c", 0.0f, kBarrelTag[1] - 5.0f + 6.0f},    {"veh_t34_d", 0.5f, kBarrelTag[1] - 5.0f + 8.0f},
        {"veh_T34_e", 0.0f, kBarrelTag[1] + 6.0f},           {"veh_plain_f", 0.5f, kBarrelTag[1] + 8.0f},
    };
    for (const Case &c : cases) {
        game_entity_t *vehicle = VehicleOfModel(c.model, true);
        m_rider->client->ps.leanf = c.leanf;
        G_VehiclePositionPlayer(m_rider, vehicle);
        const float local[3] = {kBarrelTag[0], c.sideways, kGunnerTag[2]};
        SCOPED_TRACE(c.model);
        ExpectRiderAt(local, 180.0f);
    }
}

// A gun without its barrel tag is warned about and ends the placement with the rider at its seat
// tag, in the world.
TEST_F(VehicleGunnerTest, AGunWithoutItsBarrelTagWarnsAndLeavesTheRiderAtTheSeat)
{
    game_entity_t *vehicle = VehicleOfModel("veh_no_barrel", false);
    const vec3_t before = {1.0f, 2.0f, 3.0f};
    Vec3Copy(before, m_rider->client->ps.origin);
    PrintMark_Set();
    G_VehiclePositionPlayer(m_rider, vehicle);
    EXPECT_NE(PrintMark_TextSince().find(
                  "WARNING: aborting player positioning on turret since 'tag_gunner_barrel1' does not exist\n"),
              std::string::npos)
        << PrintMark_TextSince();
    ExpectRiderAt(kGunnerTag, 90.0f);
    EXPECT_FLOAT_EQ(m_rider->client->ps.origin[0], before[0]) << "the player state keeps its place";
}

// A rider linked into seat 1 ends its frame on the gunner placement, not at the seat tag the link
// put it.
TEST_F(VehicleGunnerTest, ARiderInSeatOneEndsItsFrameOnTheGunnerPlacement)
{
    player_state_t *ps = &m_rider->client->ps;
    ps->eFlags &= ~EF_VEHICLE;
    ps->vehiclePos = 0;
    ASSERT_TRUE(VEH_LinkPlayer(m_vehicle, m_rider, 1, true));
    ASSERT_TRUE(G_InPassengerSeat(ps));
    game_client_t *client = m_rider->client;
    client->sess.connected = CON_CONNECTED;
    client->sess.sessionState = SESS_STATE_PLAYING;
    client->sess.maxHealth = 100;
    ps->clientNum = kRider;
    client->lastCmdTime = level.time;
    level_bgs.clientinfo[kRider].infoValid = 1;
    ClientEndFrame(m_rider);
    const float local[3] = {kBarrelTag[0], kBarrelTag[1] + 6.0f, kGunnerTag[2]};
    ExpectRiderAt(local, 180.0f);
    EXPECT_FLOAT_EQ(ps->origin[1], m_rider->r.currentOrigin[1]);
    // Out before the vehicle goes: freeing it drops its model instance before its riders leave.
    VEH_PlayerExitVehicle(m_rider, 0, "test over");
}

// Freeing the vehicle drops its model instance before its riders leave: the rider still gets out,
// onto the vehicle's roof.
TEST_F(VehicleGunnerTest, ARiderOfAFreedVehicleLeavesOnItsRoof)
{
    player_state_t *ps = &m_rider->client->ps;
    ps->eFlags &= ~EF_VEHICLE;
    ps->vehiclePos = 0;
    ASSERT_TRUE(VEH_LinkPlayer(m_vehicle, m_rider, 1, true));
    const float roof = m_vehicle->r.currentOrigin[2] + m_vehicle->vehicle->phys.maxs[2];
    G_FreeEntity(m_vehicle);
    std::erase(m_spawned, m_vehicle);
    EXPECT_FALSE(ps->eFlags & EF_VEHICLE);
    EXPECT_FLOAT_EQ(roof + 1.0f, ps->origin[2]) << "put there as a teleport, a unit up";
}

// A rider's own command ends on the gunner placement too, and its snapshot state follows it.
TEST_F(VehicleGunnerTest, ARiderInSeatOneEndsItsCommandOnTheGunnerPlacement)
{
    // The command asks the server about its clients (whether one is a bot); the counts the arrays
    // set go back with them, so later broadcasts find no clients.
    struct ClientArrays {
        int count = svs.clientCount;
        int backupCount = svs.packetBackupCount;
        int backupMask = svs.packetBackupMask;
        ClientArrays() { SV_AllocClientArrays(MAX_CLIENTS); }
        ~ClientArrays()
        {
            bgs = nullptr;
            SV_FreeClientArrays();
            svs.clientCount = count;
            svs.packetBackupCount = backupCount;
            svs.packetBackupMask = backupMask;
        }
    } arrays;
    player_state_t *ps = &m_rider->client->ps;
    const vec3_t at = {kVehicleAt[0], kVehicleAt[1] + 60.0f, kVehicleAt[2]};
    PmoveFakeWorld::InitPlayerState(ps, at, kStartTime);
    ps->clientNum = kRider;
    ASSERT_TRUE(VEH_LinkPlayer(m_vehicle, m_rider, 1, true));
    m_rider->client->sess.connected = CON_CONNECTED;
    level_bgs.clientinfo[kRider].infoValid = 1;
    bgs = &level_bgs;
    user_cmd_t cmd = {};
    cmd.serverTime = kStartTime + 50;
    level.time = cmd.serverTime;
    G_RunClientCommand(m_rider, &cmd);
    const float local[3] = {kBarrelTag[0], kBarrelTag[1] + 6.0f, kGunnerTag[2]};
    ExpectRiderAt(local, 180.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(m_rider->s.lerp.pos.trBase[i], m_rider->r.currentOrigin[i]) << i;
    VEH_PlayerExitVehicle(m_rider, 0, "test over");
}

// Both layers at one height (animation data): the search ends on the last layer, which takes the
// whole weight; the rider sits by its root motion alone (8 forward), nothing divides by zero.
class VehicleGunnerEqualLayersTest : public VehicleGunnerTest {
protected:
    VehicleGunnerEqualLayersTest() { m_lowerHeight = kUpperHeight; }
};

TEST_F(VehicleGunnerEqualLayersTest, TheLayerWhereTheSearchEndsTakesTheWholeWeight)
{
    G_VehiclePositionPlayer(m_rider, m_vehicle);
    const float local[3] = {kBarrelTag[0], kBarrelTag[1] + kLowerForward, kGunnerTag[2]};
    ExpectRiderAt(local, 180.0f);
}

} // namespace
