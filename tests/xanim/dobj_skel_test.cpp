#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "xanim_pose_test_support.h"

namespace {

class DObjSkelTest : public XAnimPoseTest {
protected:
    void SetUp() override
    {
        XAnimPoseTest::SetUp();
        // root; b1 4 above it, turned 90 degrees about z; b2 4 above b1.
        m_body.NameBones({"root", "b1", "b2"});
        m_body.Local(1, {0, 0, 23170, 23170}, {0, 0, 4});
        m_body.Local(2, {0, 0, 0, 32767}, {0, 0, 4});
    }
    void TearDown() override
    {
        m_body.ReleaseNames();
        m_gear.ReleaseNames();
        XAnimPoseTest::TearDown();
    }
    static DObjModel Entry(InMemoryModel &model)
    {
        DObjModel entry = {};
        entry.model = model.Get();
        return entry;
    }
    DObj *Body() { return Compose({Entry(m_body)}); }

    InMemoryModel m_body{3, "body"};
    InMemoryModel m_gear{2, "gear"};
};

void ExpectQuatNear(const float *actual, const std::array<float, 4> &expected)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << i;
}

} // namespace

TEST_F(DObjSkelTest, TheRecordBelongsToOneTimeStamp)
{
    DObj *obj = Body();
    DObjAnimMat *mat = Skel(obj, 7);
    EXPECT_EQ(DObjGetAllocSkelSize(obj), 3 * 32);
    EXPECT_TRUE(DObjSkelExists(obj, 7));
    const PartBits all = Bits({0, 1, 2});
    DObjCalcSkel(obj, all.data());
    EXPECT_TRUE(DObjSkelAreBonesUpToDate(obj, all.data()));
    DObjLock(obj);
    DObjSkelClear(obj);
    DObjUnlock(obj);
    EXPECT_FALSE(DObjSkelIsBoneUpToDate(obj, 0));
    EXPECT_EQ(DObjGetSkelMat(obj), mat) << "a clear keeps the buffer";
    EXPECT_FALSE(DObjSkelExists(obj, 8));
    EXPECT_EQ(DObjGetSkelMat(obj), nullptr) << "another time stamp drops the record";
}

TEST_F(DObjSkelTest, BonesAlreadyFinalAreNeitherEvaluatedNorComputed)
{
    DObj *obj = Body();
    const DObjAnimMat *mat = Skel(obj);
    const PartBits some = Bits({0, 1});
    DObjSkelSetBonesUpToDate(obj, some.data());
    DObjCalcSkel(obj, some.data());
    EXPECT_TRUE(Unwritten(mat[0]));
    EXPECT_TRUE(Unwritten(mat[1]));
    PartBits anim;
    DObjSkelGetAnimBits(obj, anim.data());
    EXPECT_EQ(anim, some);
}

TEST_F(DObjSkelTest, ChildBonesArePlacedFromTheirParents)
{
    DObj *obj = Body();
    const DObjAnimMat *mat = Skel(obj);
    DObjCalcSkel(obj, Bits({0, 1, 2}).data());
    // The root at the origin; b1 at its local translation with weight 2.
    EXPECT_EQ(mat[0].transWeight, 2.0f);
    EXPECT_EQ(mat[1].trans[0], 0.0f);
    EXPECT_EQ(mat[1].trans[1], 0.0f);
    EXPECT_EQ(mat[1].trans[2], 4.0f);
    EXPECT_NEAR(mat[1].transWeight, 2.0f, 1e-4f);
    // b2 turns with b1 and sits 4 above it.
    ExpectQuatNear(mat[2].quat, {mat[1].quat[0], mat[1].quat[1], mat[1].quat[2], mat[1].quat[3]});
    EXPECT_NEAR(mat[2].trans[2], 8.0f, 1e-5f);

    // A degenerate local rotation is repaired to w = 1 and weight 2.
    const DObjAnimMat *fresh = Skel(obj, 2);
    const PartBits all = Bits({0, 1, 2});
    ASSERT_TRUE(DObjClaimLocalBone(obj, all.data(), 1));
    DObjAnimMat *b1 = &m_buffers.back()[1];
    *b1 = {{0.0f, 0.0f, 0.0f, 0.01f}, {0.0f, 0.0f, 0.0f}, 0.0f};
    DObjCalcSkel(obj, all.data());
    EXPECT_EQ(fresh[1].quat[3], 1.0f);
    EXPECT_EQ(fresh[1].transWeight, 2.0f);
    EXPECT_EQ(fresh[1].trans[2], 4.0f);
}

// A missing model is the default one, whose bone has no name: an animation on it matches no
// part and moves nothing.
TEST_F(DObjSkelTest, AnAnimationOnTheDefaultModelPlaysNothing)
{
    EnginePrintCapture prints;
    XModel *model = XModelPrecache("missing_body", XModelTestAlloc, XModelTestAllocColl);
    ASSERT_TRUE(XModelBad(model));
    XAnimFileWriter wave;
    wave.Frames(4).Part({"root", XAnimRotKeys::ZOnly({0, 8000, 16000, 24000})});
    Load("wave", wave);
    DObjModel entry = {};
    entry.model = model;
    DObj *obj = Compose({entry}, FlatList({"wave"}));
    Weigh(obj, 1, 1.0f);
    const uint8_t *mapping =
        reinterpret_cast<const uint8_t *>(SL_ConvertToString(g_xAnimInfo[XAnimFindInfo(obj->tree, 1)].animToModel));
    // The mapping: the bit set of the bones it moves, the part count, each part's bone.
    EXPECT_EQ(std::vector<uint8_t>(DOBJ_PART_BITS_BYTES, 0), std::vector<uint8_t>(mapping, mapping + DOBJ_PART_BITS_BYTES));
    EXPECT_EQ(XANIM_NO_BONE, mapping[DOBJ_PART_BITS_BYTES + 1]) << "the part finds no bone";
    const DObjAnimMat *mat = Skel(obj);
    DObjCalcSkel(obj, Bits({0}).data());
    ExpectQuatNear(mat[0].quat, {0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(0.0f, mat[0].trans[0] * mat[0].trans[0] + mat[0].trans[1] * mat[0].trans[1] + mat[0].trans[2] * mat[0].trans[2]);
}

TEST_F(DObjSkelTest, ControlRotationsTurnAboutTheObjectsAxes)
{
    // With bone 0 at the identity a control rotation M under a parent P gives M * P; a local
    // rotation gives P * M.
    const float angles[3] = {30.0f, 0.0f, 10.0f};
    for (bool control : {true, false}) {
        DObj *obj = Body();
        DObjAnimMat *mat = Skel(obj, control ? 1 : 2);
        const PartBits all = Bits({0, 1, 2});
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        if (control)
            DObjSetControlTagAngles(obj, all.data(), 2, angles);
        else
            DObjSetLocalTag(obj, all.data(), 2, zero, angles);
        const float m[4] = {mat[2].quat[0], mat[2].quat[1], mat[2].quat[2], mat[2].quat[3]};
        EXPECT_EQ(mat[2].transWeight, 0.0f);
        DObjCalcSkel(obj, all.data());
        SCOPED_TRACE(control ? "control" : "local");
        ExpectQuatNear(mat[2].quat, control ? QuatMul(m, mat[1].quat) : QuatMul(mat[1].quat, m));
    }
}

TEST_F(DObjSkelTest, ClaimsTakeABoneOnce)
{
    DObj *obj = Body();
    const DObjAnimMat *mat = Skel(obj);
    const PartBits some = Bits({1, 2});
    EXPECT_TRUE(DObjClaimLocalBone(obj, some.data(), 1));
    EXPECT_FALSE(DObjClaimLocalBone(obj, some.data(), 1));
    EXPECT_FALSE(DObjClaimControlBone(obj, some.data(), 0)) << "not requested";
    EXPECT_TRUE(DObjClaimFinalBone(obj, some.data(), 0)) << "not requested: nothing to do";
    EXPECT_FALSE(DObjClaimFinalBone(obj, some.data(), 1)) << "already written";
    EXPECT_FALSE(DObjClaimFinalBone(obj, some.data(), 3)) << "no such bone";
    EXPECT_TRUE(DObjClaimFinalBone(obj, some.data(), 2));
    EXPECT_TRUE(DObjSkelIsBoneUpToDate(obj, 2));
    const float trans[3] = {1.0f, 2.0f, 3.0f};
    DObjSetLocalTag(obj, some.data(), DOBJ_BONE_NOT_LOOKED_UP, trans, nullptr);
    DObjSetLocalTag(obj, some.data(), DOBJ_NO_BONE, trans, nullptr);
    DObjSetControlTagAngles(obj, some.data(), DOBJ_NO_BONE, trans);
    for (int bone = 0; bone < 3; ++bone)
        EXPECT_TRUE(Unwritten(mat[bone])) << bone;
    PartBits anim;
    DObjSkelGetAnimBits(obj, anim.data());
    EXPECT_EQ(anim, some);
}

TEST_F(DObjSkelTest, MeldedDuplicatesCopyTheirSourcesExactly)
{
    // gear's root melds onto b1; its child hangs 1 along x from that copy.
    m_gear.NameBones({"b1", "gchild"});
    m_gear.Local(1, {0, 0, 0, 32767}, {1, 0, 0});
    DObj *obj = Compose({Entry(m_body), Entry(m_gear)});
    PartBits bits;
    DObjGetHierarchyBits(obj, 4, bits.data());
    EXPECT_EQ(bits, Bits({0, 1, 3, 4}));
    PartBits completed = Bits({4});
    DObjCompleteHierarchyBits(obj, completed.data());
    EXPECT_EQ(completed, bits);

    const DObjAnimMat *mat = Skel(obj);
    DObjCalcSkel(obj, bits.data());
    EXPECT_EQ(memcmp(&mat[3], &mat[1], sizeof(DObjAnimMat)), 0);
    EXPECT_TRUE(Unwritten(mat[2]));
    // b1 is turned 90 degrees about z: the child's x offset points along y.
    EXPECT_NEAR(mat[4].trans[0], 0.0f, 1e-4f);
    EXPECT_NEAR(mat[4].trans[1], 1.0f, 1e-4f);
    EXPECT_NEAR(mat[4].trans[2], 4.0f, 1e-4f);
}

TEST_F(DObjSkelTest, AttachedModelsHangOnTheirBoneWithTheirAdjustment)
{
    // gear hangs on b2, moved 1 along b2's x and turned 90 degrees of yaw; its tip lies 2 along
    // its own x.
    m_gear.NameBones({"g_root", "g_tip"});
    m_gear.Local(1, {0, 0, 0, 32767}, {2, 0, 0});
    DObjModel gear = Entry(m_gear);
    gear.boneName = static_cast<uint16_t>(Intern("b2"));
    gear.trans[0] = 1.0f;
    gear.angles[1] = 90.0f;
    DObj *obj = Compose({Entry(m_body), gear});
    ASSERT_EQ(obj->numRootAdjustMats, 1);
    PartBits bits;
    DObjGetHierarchyBits(obj, 4, bits.data());
    EXPECT_EQ(bits, Bits({0, 1, 2, 3, 4}));
    const DObjAnimMat *mat = Skel(obj);
    DObjCalcSkel(obj, bits.data());
    // b2 is at (0, 0, 8) turned 90 degrees about z: its x is the object's y.
    EXPECT_NEAR(mat[3].trans[0], 0.0f, 1e-4f);
    EXPECT_NEAR(mat[3].trans[1], 1.0f, 1e-4f);
    EXPECT_NEAR(mat[3].trans[2], 8.0f, 1e-4f);
    // 180 degrees of yaw in all: the tip's x points along -x.
    EXPECT_NEAR(mat[4].trans[0], -2.0f, 1e-4f);
    EXPECT_NEAR(mat[4].trans[1], 1.0f, 1e-4f);
    EXPECT_NEAR(mat[4].trans[2], 8.0f, 1e-4f);

    DObjAnimMat base;
    DObjGetBasePoseMatrix(obj, 4, &base);
    EXPECT_EQ(memcmp(&base, &mat[4], sizeof(base)), 0) << "nothing animates: the base pose is the pose";
}

TEST_F(DObjSkelTest, AnInverseMatrixUndoesTheBone)
{
    DObj *obj = Body();
    const DObjAnimMat *mat = Skel(obj);
    DObjCalcSkel(obj, Bits({0, 1, 2}).data());
    float rotation[3][3];
    DObjAnimMatRotation(&mat[2], rotation);
    const float local[3] = {3.0f, -1.0f, 2.0f};
    float world[3];
    for (int i = 0; i < 3; ++i)
        world[i] = rotation[i][0] * local[0] + rotation[i][1] * local[1] + rotation[i][2] * local[2] + mat[2].trans[i];
    float inverse[4][3];
    DObjAnimMatToInverseMat(&mat[2], inverse);
    for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(world[0] * inverse[0][j] + world[1] * inverse[1][j] + world[2] * inverse[2][j] + inverse[3][j],
                    local[j], 1e-4f);
}

// A bone that comes out of the walk as no number (from a model that holds one) is reported once a
// walk and repaired: the identity rotation, its translation when that is a number; a claimed bone
// that holds one is repaired before the evaluation. Every bone made final from them is a number.
TEST_F(DObjSkelTest, BonesMadeFinalAsNoNumberAreReportedAndRepaired)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    m_gear.NameBones({"g_root", "g_tip"});
    DObjModel gear = Entry(m_gear);
    gear.boneName = static_cast<uint16_t>(Intern("b2"));
    DObj *obj = Compose({Entry(m_body), gear});
    const PartBits all = Bits({0, 1, 2, 3, 4});
    const auto expectNumbers = [&](const DObjAnimMat *mat) {
        for (int bone = 0; bone < 5; ++bone)
            EXPECT_FALSE(DObjAnimMatHasNaN(&mat[bone])) << bone;
    };
    {
        EnginePrintCapture prints;
        expectNumbers(Skel(obj));
        DObjCalcSkel(obj, all.data());
        EXPECT_EQ(prints.Count("is not a number"), 0);
    }
    {
        m_body.Local(2, {0, 0, 0, 32767}, {0, nan, 4});
        EnginePrintCapture prints;
        const DObjAnimMat *mat = Skel(obj);
        DObjCalcSkel(obj, all.data());
        m_body.Local(2, {0, 0, 0, 32767}, {0, 0, 4});
        EXPECT_TRUE(prints.Saw("bone 2 of model 0: 'body' is not a number\n")) << prints.Text();
        EXPECT_EQ(prints.Count("is not a number"), 1) << "once a walk";
        expectNumbers(mat);
        ExpectQuatNear(mat[2].quat, {0, 0, 0, 1});
        EXPECT_EQ(mat[2].transWeight, 2.0f);
        EXPECT_EQ(mat[2].trans[0], 0.0f) << "a translation with a NaN goes to the origin";
    }
    {
        EnginePrintCapture prints;
        DObjAnimMat *mat = Skel(obj);
        ASSERT_TRUE(DObjClaimLocalBone(obj, all.data(), 0));
        mat[0] = {{nan, 0.0f, 0.0f, 1.0f}, {5.0f, 0.0f, 0.0f}, 0.0f};
        DObjCalcSkel(obj, Bits({0, 1}).data());
        EXPECT_TRUE(prints.Saw("bone 0 was no number before its evaluation\n")) << "the claim is repaired first";
        EXPECT_EQ(mat[0].trans[0], 5.0f) << "a translation that is a number is kept";
        EXPECT_NEAR(mat[1].trans[0], 5.0f, 1e-5f) << "the child hangs from the repaired bone";
    }
}
