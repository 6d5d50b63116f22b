// A rider's seat animation: the root motion of the legs animation in the rider's tree moves the
// origin in the rider's frame and turns the angles about the vertical.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "bgame/bg_animscript.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_state.h"
#include "bgame/bg_vehicle_move.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_predict_vehicle.h"
#include "cgame/cg_vehicle.h"
#include "qcommon/com_dobj.h"
#include "universal/com_vector.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "xanim/xanim_pose_test_support.h"

namespace {

// Root motion along x, from 0 to `distance` over the animation, in 11 evenly spaced keys.
XAnimTransKeys Walk(float distance)
{
    std::vector<std::array<uint16_t, 3>> keys;
    for (int k = 0; k <= 10; ++k)
        keys.push_back({static_cast<uint16_t>(25 * k), 0, 0});
    return XAnimTransKeys::Keys(true, {0, 0, 0}, {distance * 255.0f / 250.0f, 0, 0}, keys);
}

class CgVehicleAnimDeltaTest : public XAnimPoseTest {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        XAnimPoseTest::SetUp();
        BG_RegisterVehicleAnimDvars();
        m_model.NameBones({"root", "b1"});
        Load("seat_walk", XAnimFileWriter().Frames(11).RootMotion(XAnimRotKeys::None(), Walk(100.0f)));
        Load("seat_turn", XAnimFileWriter().Frames(2).RootMotion(XAnimRotKeys::ZOnly({0, 32767}), XAnimTransKeys::None()));
        m_anims = FlatList({"seat_walk", "seat_turn"});
        m_obj = Object(m_model.Get(), m_anims);
        m_data.animList = m_anims;
        m_bgs.animData = &m_data;
        bgs = &m_bgs;
    }
    void TearDown() override
    {
        bgs = nullptr;
        Dvar_SetBool(vehanim_enable, true);
        m_model.ReleaseNames();
        XAnimPoseTest::TearDown();
    }
    // The legs animation plays at full weight at a time from 0 to 1.
    void Play(unsigned int animIndex, float time)
    {
        Weigh(m_obj, animIndex, 1.0f);
        StateOf(m_obj, animIndex)->currentAnimTime = time;
        m_es.un2.anim.legsAnim = static_cast<int32_t>(animIndex | 0x400);
    }

    InMemoryModel m_model;
    XAnim_s *m_anims = nullptr;
    DObj *m_obj = nullptr;
    anim_data_t m_data = {};
    bgs_t m_bgs = {};
    entity_state_t m_es = {};
};

} // namespace

TEST_F(CgVehicleAnimDeltaTest, TheSeatsRootMotionMovesAndTurnsTheRiderInItsFrame)
{
    // Half way through a walk of 100 along the rider's forward, the rider facing +y.
    Play(1, 0.5f);
    vec3_t origin = {10.0f, 0.0f, 0.0f};
    vec3_t angles = {0.0f, 90.0f, 0.0f};
    CG_ApplyVehicleAnimDelta(&m_es, m_obj->tree, origin, angles);
    EXPECT_NEAR(origin[0], 10.0f, 0.01f);
    EXPECT_NEAR(origin[1], 50.0f, 0.5f);
    EXPECT_NEAR(angles[1], 90.0f, 0.01f);

    // The whole half turn: the rider now faces -y.
    Play(2, 1.0f);
    vec3_t still = {0.0f, 0.0f, 0.0f};
    CG_ApplyVehicleAnimDelta(&m_es, m_obj->tree, still, angles);
    EXPECT_NEAR(AngleNormalize180(angles[1]), -90.0f, 0.05f);
    EXPECT_NEAR(still[0] + still[1] + still[2], 0.0f, 0.001f);
}

TEST_F(CgVehicleAnimDeltaTest, SwitchedOffOrAnAnimationOutsideTheListMovesNothing)
{
    Play(1, 0.5f);
    vec3_t origin = {1.0f, 2.0f, 3.0f};
    vec3_t angles = {0.0f, 30.0f, 0.0f};
    Dvar_SetBool(vehanim_enable, false);
    CG_ApplyVehicleAnimDelta(&m_es, m_obj->tree, origin, angles);
    Dvar_SetBool(vehanim_enable, true);
    m_es.un2.anim.legsAnim = 0x3FF | 0x400;
    CG_ApplyVehicleAnimDelta(&m_es, m_obj->tree, origin, angles);
    EXPECT_EQ(origin[0], 1.0f);
    EXPECT_EQ(origin[1], 2.0f);
    EXPECT_EQ(origin[2], 3.0f);
    EXPECT_NEAR(angles[1], 30.0f, 0.001f);
}

// A predicted rider seated on his vehicle's driver tag is carried by his seat animation's root
// motion in the vehicle's frame.
TEST_F(CgVehicleAnimDeltaTest, APredictedRiderIsCarriedFromTheSeatTagByHisSeatAnimation)
{
    enum : int { RIDER = 1, CAR = 300 };
    CG_AllocLocalClientRecords();
    InMemoryModel carModel{1, "car"};
    carModel.NameBones({"tag_driver"});
    DObjModel part = {};
    part.model = carModel.Get();
    ASSERT_NE(nullptr, Com_ClientDObjCreate(&part, 1, nullptr, CAR, 0));
    centity_t *car = CG_GetEntity(0, CAR);
    car->nextState.number = CAR;
    car->nextState.eType = ET_VEHICLE;
    car->nextState.un2.vehicleState.vehicleDefIndex = -1;
    car->flags |= CENT_FLAG_NEXT_VALID;
    centity_t *rider = CG_GetEntity(0, RIDER);
    rider->nextState.number = RIDER;
    rider->nextState.eType = ET_PLAYER;
    rider->nextState.clientNum = RIDER;
    rider->nextState.lerp.eFlags = EF_VEHICLE;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    cgameGlob->clientinfo[RIDER].attachedVehEntNum = CAR;
    cgameGlob->clientinfo[RIDER].attachedVehSeat = 0;
    cgameGlob->bgs.clientinfo[RIDER].pXAnimTree = m_obj->tree;
    player_state_t ps = {};
    ps.vehicleState.entity = CAR;
    ps.vehicleState.flags = 4; // predicted
    Vec3Set(ps.vehicleState.origin, 10.0f, 0.0f, 0.0f);
    Vec3Set(ps.vehicleState.angles, 0.0f, 90.0f, 0.0f);

    // Half way through a walk of 100 along the car's forward, the car facing +y.
    Play(1, 0.5f);
    rider->nextState.un2.anim.legsAnim = m_es.un2.anim.legsAnim;
    ASSERT_TRUE(CG_SeatRiderOnPredictedVehicle(0, RIDER, &ps));
    EXPECT_NEAR(ps.origin[0], 10.0f, 0.01f);
    EXPECT_NEAR(ps.origin[1], 50.0f, 0.5f);

    // Switched off, the rider sits at the tag.
    Dvar_SetBool(vehanim_enable, false);
    ASSERT_TRUE(CG_SeatRiderOnPredictedVehicle(0, RIDER, &ps));
    EXPECT_NEAR(ps.origin[1], 0.0f, 0.01f);

    cgameGlob->bgs.clientinfo[RIDER].pXAnimTree = nullptr;
    Com_SafeClientDObjFree(CAR, 0);
    CG_FreeLocalClientRecords();
}
