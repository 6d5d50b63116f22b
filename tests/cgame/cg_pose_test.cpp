// Skeletons of client entities: the root bones stand at the pose in world space, one frame's
// skeleton is calculated once whichever thread asks first, and a frame without skeleton memory
// calculates nothing.
#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "cgame/cg_pose.h"
#include "client/cl_skel.h"
#include "cgame/cg_services_entities.h"
#include "qcommon/com_dobj.h"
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
