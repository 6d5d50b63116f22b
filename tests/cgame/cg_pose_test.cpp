// Skeletons of client entities: the root bones stand at the pose in world space, one frame's
// skeleton is calculated once whichever thread asks first, and a frame without skeleton memory
// calculates nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <thread>
#include <vector>

#include "bgame/bg_state.h"
#include "cgame/cg_pose.h"
#include "client/cl_skel.h"
#include "cgame/cg_entity_record.h"
#include "qcommon/com_dobj.h"
#include "support/engine_env.h"
#include "support/skel_memory_scope.h"
#include "support/xmodel_in_memory.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "xanim/xanim_test_support.h"

namespace {

constexpr int kEntity = 300;

class CgPoseTest : public XAnimTest {
protected:
    InMemoryModel model{5, "cg_pose_model"};
    std::vector<DObjModel> models;
    DObj *obj = nullptr;
    ClientEntityPose pose = {};
    std::optional<SkelMemoryScope> skelMemory;

    void SetUp() override
    {
        XAnimTest::SetUp();
        Com_InitDObj();
        model.NameBones({"tag_origin", "j_head", "j_helmet", "tag_flash", "tag_player"});
        models.push_back({});
        models[0].model = model.Get();
        obj = Com_ClientDObjCreate(models.data(), 1, nullptr, kEntity, 0);
        ASSERT_NE(obj, nullptr);
        skelMemory.emplace();
        Vec3Set(pose.origin, 100.0f, -20.0f, 8.0f);
        Vec3Set(pose.angles, 10.0f, 90.0f, 0.0f);
    }
    void TearDown() override
    {
        skelMemory.reset();
        Com_SafeClientDObjFree(kEntity, 0);
        Com_ShutdownDObj();
        model.ReleaseNames();
        XAnimTest::TearDown();
    }
    static void AllBones(uint32_t *partBits)
    {
        for (int i = 0; i < DOBJ_PART_BITS_WORDS; ++i)
            partBits[i] = 0xFFFFFFFFu;
    }
};

} // namespace

TEST_F(CgPoseTest, AnUntouchedRootBoneStandsExactlyAtThePose)
{
    uint32_t partBits[DOBJ_PART_BITS_WORDS];
    AllBones(partBits);
    const DObjAnimMat *mat = CG_DObjCalcPose(&pose, obj, partBits);
    ASSERT_NE(mat, nullptr);
    float q[4];
    AnglesToQuat(pose.angles, q);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mat[0].quat[i], q[i]) << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mat[0].trans[i], pose.origin[i]) << i;
    // A tag query reads the world placement.
    vec3_t axis[3], origin;
    ASSERT_EQ(CG_DObjGetWorldTagMatrix(&pose, obj, SL_FindString("tag_origin"), axis, origin), 1);
    vec3_t expected[3];
    AnglesToAxis(pose.angles, expected);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(axis[r][c], expected[r][c], 1e-5f) << r << c;
    EXPECT_EQ(CG_DObjGetWorldTagPos(&pose, obj, SL_FindString("tag_origin"), origin), 1);
    EXPECT_EQ(origin[0], 100.0f);
    EXPECT_EQ(CG_DObjGetWorldTagPos(&pose, obj, SL_FindString("tag_none_such"), origin), 0);
}

TEST_F(CgPoseTest, FourThreadsCalculateOneFramesSkeletonOnce)
{
    uint32_t partBits[DOBJ_PART_BITS_WORDS];
    AllBones(partBits);
    const DObjAnimMat *results[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { results[t] = CG_DObjCalcPose(&pose, obj, partBits); });
    for (std::thread &thread : threads)
        thread.join();
    ASSERT_NE(results[0], nullptr);
    for (const DObjAnimMat *result : results)
        EXPECT_EQ(result, results[0]);
    // One block was taken for all four: the next starts right after it.
    const auto *next = static_cast<const uint8_t *>(CL_AllocSkelMemory(16));
    EXPECT_EQ(next - reinterpret_cast<const uint8_t *>(results[0]), (DObjGetAllocSkelSize(obj) + 15) & ~15);
    EXPECT_TRUE(DObjSkelAreBonesUpToDate(obj, partBits));
    // The next frame calculates again, the pose having moved.
    CL_StartSkelFrame(0);
    pose.origin[2] = 50.0f;
    EXPECT_EQ(CG_DObjCalcPose(&pose, obj, partBits)[0].trans[2], 50.0f);
}

TEST_F(CgPoseTest, WithoutSkeletonMemoryNothingIsCalculated)
{
    ASSERT_NE(CL_AllocSkelMemory(CL_SKEL_MEMORY_USABLE), nullptr);
    uint32_t partBits[DOBJ_PART_BITS_WORDS];
    AllBones(partBits);
    EXPECT_EQ(CG_DObjCalcPose(&pose, obj, partBits), nullptr);
    EXPECT_EQ(DObjGetSkelMat(obj), nullptr);
    vec3_t axis[3], origin = {7.0f, 7.0f, 7.0f};
    EXPECT_EQ(CG_DObjGetWorldBoneMatrix(&pose, obj, 0, axis, origin), 0);
    EXPECT_EQ(origin[0], 7.0f);
}

// One bone asks the frame's skeleton for that bone alone: its chain is computed, the other bones
// are left, and the same frame computes nothing twice. Without skeleton memory the one-bone request
// warns on its own, beside the whole-pose request that warned in the same frame.
TEST_F(CgPoseTest, OneBoneComputesItsChainAndWarnsOnItsOwnWithoutMemory)
{
    // Each bone of the model hangs from the one before it: "tag_flash" carries the three before it
    // and not "tag_player".
    uint8_t tipIndex = 0;
    ASSERT_TRUE(DObjGetBoneIndex(obj, SL_FindString("tag_flash"), &tipIndex));
    const int tip = tipIndex;
    CG_DObjCalcBone(&pose, obj, tip);
    ASSERT_NE(DObjGetSkelMat(obj), nullptr);
    EXPECT_TRUE(DObjSkelIsBoneUpToDate(obj, tip));
    EXPECT_TRUE(DObjSkelIsBoneUpToDate(obj, 0)) << "the root is in the bone's chain";
    EXPECT_FALSE(DObjSkelIsBoneUpToDate(obj, tip + 1)) << "only the chain is computed";
    const DObjAnimMat *skeleton = DObjGetSkelMat(obj);
    CG_DObjCalcBone(&pose, obj, tip);
    EXPECT_EQ(DObjGetSkelMat(obj), skeleton);

    CL_StartSkelFrame(0);
    ASSERT_NE(CL_AllocSkelMemory(CL_SKEL_MEMORY_USABLE), nullptr);
    EnginePrintCapture prints;
    uint32_t partBits[DOBJ_PART_BITS_WORDS];
    AllBones(partBits);
    EXPECT_EQ(CG_DObjCalcPose(&pose, obj, partBits), nullptr);
    CG_DObjCalcBone(&pose, obj, tip);
    CG_DObjCalcBone(&pose, obj, tip);
    EXPECT_FALSE(DObjSkelIsBoneUpToDate(obj, tip));
    EXPECT_EQ(prints.Count("WARNING: CL_SKEL_MEMORY_SIZE exceeded - not calculating skeleton\n"), 2);
}

TEST_F(CgPoseTest, ASkinRequestIsTakenOnlyFromZero)
{
    for (int before : {0, 1, 2}) {
        pose.skinRequest = before;
        EXPECT_EQ(CG_PoseRequestSkin(&pose), before);
        EXPECT_EQ(pose.skinRequest, before ? before : 1);
    }
    CG_PoseSetSkinDone(&pose);
    EXPECT_EQ(pose.skinRequest, 2);
}

namespace {

// The bones of the fixture hang in a chain from the root, none of them moved from it.
void ExpectNear(const float *a, const float *b, int n, const char *what)
{
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-4f) << what << " " << i;
}

} // namespace

TEST_F(CgPoseTest, APlayersRootControlMovesTheRootInThePosesFrame)
{
    clientControl_t control = {};
    Vec3Set(control.offset, 0.0f, 0.0f, 5.0f);
    pose.eType = ET_PLAYER;
    pose.u.player.control = &control;
    uint32_t partBits[DOBJ_PART_BITS_WORDS];
    AllBones(partBits);
    const DObjAnimMat *mat = CG_DObjCalcPose(&pose, obj, partBits);
    ASSERT_NE(mat, nullptr);
    vec3_t axis[3], expected;
    AnglesToAxis(pose.angles, axis);
    Vec3Mad(pose.origin, 5.0f, axis[2], expected);
    ExpectNear(mat[0].trans, expected, 3, "root raised along the pose's up axis");
}

TEST_F(CgPoseTest, AProneActorOnASlopeWithoutRollTiltsLikeAFlatProneOne)
{
    Vec3Set(pose.angles, 0.0f, 0.0f, 0.0f);
    pose.eType = ET_ACTOR;
    uint32_t partBits[DOBJ_PART_BITS_WORDS];
    AllBones(partBits);
    const float s = std::sin(0.25f * 3.14159265358979323846f);
    const float tilted[4] = {0.0f, s, 0.0f, s};
    for (uint8_t type : {CENT_ACTOR_PRONE_NORMAL, CENT_ACTOR_PRONE_SLOPE}) {
        CL_StartSkelFrame(0);
        pose.u.actor = {type, 90.0f, 0.0f, -6.0f};
        const DObjAnimMat *mat = CG_DObjCalcPose(&pose, obj, partBits);
        ASSERT_NE(mat, nullptr);
        ExpectNear(mat[0].quat, tilted, 4, "pitched 90 degrees");
        const float lowered[3] = {pose.origin[0], pose.origin[1], pose.origin[2] - 6.0f};
        ExpectNear(mat[0].trans, lowered, 3, "at the prone height");
    }
}

TEST_F(CgPoseTest, ATurretWithoutPivotKeepsItsAimTagsAtTheRootWhateverTheAngles)
{
    pose.eType = ET_TURRET;
    ClientEntityPoseTurret &turret = pose.u.turret;
    turret = {};
    // "tag_aim" and "tag_aim_animated" on the fixture's second and third bones; no pitch bone.
    turret.bones[0] = 1;
    turret.bones[1] = 2;
    turret.bones[2] = 3;
    turret.bones[3] = 254;
    turret.bones2[0] = 255;
    turret.bones2[1] = 254;
    uint32_t partBits[DOBJ_PART_BITS_WORDS];
    AllBones(partBits);
    const std::pair<float, float> angles[] = {{0.0f, 0.0f}, {30.0f, -75.0f}, {-45.0f, 170.0f}};
    for (const auto &[pitch, yaw] : angles) {
        CL_StartSkelFrame(0);
        turret.aimPitch = pitch;
        turret.aimYaw = yaw;
        const DObjAnimMat *mat = CG_DObjCalcPose(&pose, obj, partBits);
        ASSERT_NE(mat, nullptr);
        ExpectNear(mat[1].trans, pose.origin, 3, "tag_aim");
        ExpectNear(mat[2].trans, pose.origin, 3, "tag_aim_animated");
    }
    // A pivot carries the aim tags off the root: 10 units ahead of it at zero angles.
    CL_StartSkelFrame(0);
    turret.aimPitch = turret.aimYaw = 0.0f;
    turret.pivotOffset = 10.0f;
    const DObjAnimMat *mat = CG_DObjCalcPose(&pose, obj, partBits);
    ASSERT_NE(mat, nullptr);
    vec3_t axis[3], ahead;
    AnglesToAxis(pose.angles, axis);
    Vec3Mad(pose.origin, 10.0f, axis[0], ahead);
    ExpectNear(mat[1].trans, ahead, 3, "tag_aim on its pivot");
}

TEST(CgPoseAngles, VehicleAnglesAreSixteenBitFractionsOfATurn)
{
    const std::pair<int16_t, float> cases[] = {{16384, 90.0f}, {-32768, -180.0f}, {0, 0.0f}, {-16384, -90.0f}};
    for (const auto &[value, degrees] : cases)
        EXPECT_EQ(CG_ShortToAngle(value), degrees) << value;
}
