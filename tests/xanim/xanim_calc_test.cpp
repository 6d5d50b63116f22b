#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "game/g_scr_const.h"
#include "support/engine_env.h"
#include "xanim_pose_test_support.h"

namespace {

constexpr float kQuatScale = 1.0f / 32767.0f;

class XAnimCalcTest : public XAnimPoseTest {
protected:
    void SetUp() override
    {
        XAnimPoseTest::SetUp();
        m_body.NameBones({"root", "b1", "b2"});
        m_body.Local(1, {0, 0, 16384, 28377}, {0, 0, 4});
        m_body.Local(2, {0, 0, 0, 32767}, {0, 0, 4});
    }
    void TearDown() override
    {
        m_body.ReleaseNames();
        m_big.ReleaseNames();
        m_tail.ReleaseNames();
        XAnimPoseTest::TearDown();
    }
    // 160 bones: "bone0".."bone99", then "bone100".."bone159" in a second model hung on bone0.
    DObj *BigObject(XAnim_s *anims)
    {
        m_big.NameBonesInChain("bone");
        std::vector<std::string> names;
        for (int i = 100; i < 160; ++i)
            names.push_back("bone" + std::to_string(i));
        m_tail.NameBones(names);
        DObjModel models[2] = {};
        models[0].model = m_big.Get();
        models[1].model = m_tail.Get();
        models[1].boneName = static_cast<uint16_t>(Intern("bone0"));
        return Compose({models[0], models[1]}, anims);
    }
    static XAnimPartDesc Slide(const std::string &bone, const XModelVec3 &to)
    {
        return {bone, XAnimRotKeys::None(), XAnimTransKeys::Const(to)};
    }
    static XAnimPartDesc Turn(const std::string &bone, const std::array<int16_t, 3> &xyz, bool flip = false,
                              const XModelVec3 &to = {0, 0, 0})
    {
        return {bone, XAnimRotKeys::Full({xyz}), XAnimTransKeys::Const(to), flip};
    }
    // The local matrices of the requested bones.
    DObjAnimMat *Eval(DObj *obj, const PartBits &bits)
    {
        DObjAnimMat *mat = Skel(obj);
        XAnimEvalSkeleton(obj, bits.data());
        return mat;
    }

    InMemoryModel m_body{3, "body"};
    InMemoryModel m_big{100, "big"};
    InMemoryModel m_tail{60, "tail"};
};

void ExpectMat(const DObjAnimMat &mat, const std::array<float, 4> &quat, const XModelVec3 &trans, float weight)
{
    EXPECT_EQ(mat.quat[0], quat[0]);
    EXPECT_EQ(mat.quat[1], quat[1]);
    EXPECT_EQ(mat.quat[2], quat[2]);
    EXPECT_EQ(mat.quat[3], quat[3]);
    EXPECT_EQ(mat.trans[0], trans.x);
    EXPECT_EQ(mat.trans[1], trans.y);
    EXPECT_EQ(mat.trans[2], trans.z);
    EXPECT_EQ(mat.transWeight, weight);
}

} // namespace

TEST_F(XAnimCalcTest, AOneChildRootPlaysItsLeafAtFullWeight)
{
    Load("slide", XAnimFileWriter().Part(Slide("b1", {1, 2, 3})));
    DObj *obj = Object(m_body.Get(), FlatList({"slide"}));
    Weigh(obj, 1, 0.5f);
    const DObjAnimMat *mat = Eval(obj, Bits({0, 1, 2}));
    ExpectMat(mat[1], {0, 0, 0, 1}, {1, 2, 3}, 1.0f);
    // Bones no animation drives take the base pose: identity roots, stored local rotations.
    ExpectMat(mat[0], {0, 0, 0, 1}, {0, 0, 0}, 0.0f);
    ExpectMat(mat[2], {0, 0, 0, 32767 * kQuatScale}, {0, 0, 0}, 0.0f);
    PartBits anim;
    DObjSkelGetAnimBits(obj, anim.data());
    EXPECT_EQ(anim, Bits({0, 1, 2}));

    // Bones already written are left alone by a later request.
    m_buffers.back()[1].trans[0] = 99.0f;
    XAnimEvalSkeleton(obj, Bits({1}).data());
    EXPECT_EQ(mat[1].trans[0], 99.0f);
    EXPECT_TRUE(Unwritten(Eval(obj, Bits({2}))[1])) << "bones outside the request are not written";
}

TEST_F(XAnimCalcTest, BlendedLeavesAverageAndAgreeOnTheirRotationsSign)
{
    // The second leaf stores the same orientation as -q: it is flipped before it is added.
    Load("q", XAnimFileWriter().Part(Turn("b1", {12000, -3000, 5000}, false, {4, 0, 0})));
    Load("negq", XAnimFileWriter().Part(Turn("b1", {12000, -3000, 5000}, true, {0, 8, 0})));
    XAnimParts *q = XAnimFindOrLoadParts("q", Hunk_AllocXAnimPrecache);
    XAnimParts *negq = XAnimFindOrLoadParts("negq", Hunk_AllocXAnimPrecache);
    ASSERT_EQ(q->dataShort[3], -negq->dataShort[3]) << "the files hold opposite signs";

    DObj *obj = Object(m_body.Get(), FlatList({"q", "negq"}));
    Weigh(obj, 1, 0.25f);
    Weigh(obj, 2, 0.75f);
    const DObjAnimMat *mat = Eval(obj, Bits({1}));
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(mat[1].quat[i], q->dataShort[i] * kQuatScale) << i;
    EXPECT_EQ(mat[1].trans[0], 1.0f);
    EXPECT_EQ(mat[1].trans[1], 6.0f);
    EXPECT_EQ(mat[1].trans[2], 0.0f);
    EXPECT_EQ(mat[1].transWeight, 1.0f);
}

TEST_F(XAnimCalcTest, AdditivesApplyOnTopAndNeverStartABlend)
{
    Load("base", XAnimFileWriter().Part(Turn("b1", {0, 0, 16384}, false, {1, 2, 3})));
    Load("lean", XAnimFileWriter().Part(Turn("b1", {9000, 0, 0}, false, {0.5f, 0, 0})));
    // root -> 1 "base", 2 "adds" (additive) -> 3 "lean"
    XAnim_s *anims = XAnimCreateAnimList("adds", 4, Hunk_AllocXAnimPrecache);
    XAnimBlend(anims, 0, "root", 1, 2, 0);
    XAnimCreate(anims, 1, "base");
    XAnimBlend(anims, 2, "adds", 3, 1, XANIM_ADDITIVE);
    XAnimCreate(anims, 3, "lean");
    XAnimProcessListFlags(anims);
    DObj *obj = Object(m_body.Get(), anims);
    // A node's single weighted child plays at the node's weight.
    Weigh(obj, 1, 1.0f);
    Weigh(obj, 2, 0.5f);
    Weigh(obj, 3, 0.25f);
    const DObjAnimMat *mat = Eval(obj, Bits({1}));

    const XAnimParts *base = XAnimFindOrLoadParts("base", Hunk_AllocXAnimPrecache);
    const XAnimParts *lean = XAnimFindOrLoadParts("lean", Hunk_AllocXAnimPrecache);
    float m[4];
    float a[4];
    for (int i = 0; i < 4; ++i) {
        m[i] = base->dataShort[i] * kQuatScale;
        a[i] = 0.5f * lean->dataShort[i] * kQuatScale;
    }
    // a' moves from the identity toward the additive rotation by its length.
    const float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + a[3] * a[3]);
    const float moved[4] = {a[0], a[1], a[2], a[3] + (1.0f - length)};
    const std::array<float, 4> expected = QuatMul(m, moved);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(mat[1].quat[i], expected[i]) << i;
    EXPECT_EQ(mat[1].trans[0], 1.25f) << "the additive translation adds as summed";
    EXPECT_EQ(mat[1].transWeight, 1.0f);

    // The same nodes with the additive first among the weighted children give nothing.
    Weigh(obj, 1, 0.0f);
    const DObjAnimMat *none = Eval(obj, Bits({1}));
    ExpectMat(none[1], {0, 0, 16384 * kQuatScale, 28377 * kQuatScale}, {0, 0, 0}, 0.0f);
}

TEST_F(XAnimCalcTest, KeyTablesOfEveryWidthFindTheirKeys)
{
    // Part b1 has keys with (or without) a coarse table, b2 a constant after it, so a cursor that
    // steps wrongly over a table shows in b2 as well.
    struct Case {
        int frames;
        int keys;
        bool looping;
    } cases[] = {
        {11, 3, false},  // 8-bit table
        {300, 64, false}, // 16-bit, 63 intervals: no coarse table
        {300, 65, false}, // 64 intervals: a coarse table of 2
        {1100, 600, false}, // 4 coarse entries
        {30, 5, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        const int loopFrames = c.frames + (c.looping ? 1 : 0);
        const int numframes = loopFrames - 1;
        std::vector<std::array<uint16_t, 3>> trans;
        std::vector<int16_t> rot;
        std::vector<int> frames;
        for (int k = 0; k < c.keys; ++k) {
            trans.push_back({static_cast<uint16_t>(100 * k), 7, 0});
            rot.push_back(static_cast<int16_t>(20 * k));
            frames.push_back(k * numframes / (c.keys - 1));
        }
        const std::string name = "keys" + std::to_string(n++);
        XAnimFileWriter writer;
        writer.Frames(c.frames).Looping(c.looping);
        writer.Part({"b1", XAnimRotKeys::ZOnly(rot), XAnimTransKeys::Keys(false, {0, 0, 0}, {65535, 65535, 65535}, trans)});
        writer.Part({"b2", XAnimRotKeys::None(), XAnimTransKeys::Keys(true, {5, 0, 0}, {255, 0, 0}, {{0, 0, 0}, {1, 0, 0}})});
        Load(name, writer);
        DObj *obj = Object(m_body.Get(), FlatList({name}));
        Weigh(obj, 1, 1.0f);
        const int key = c.keys / 2;
        const float time = (frames[key] + 0.25f * (frames[key + 1] - frames[key])) / numframes;
        StateOf(obj, 1)->currentAnimTime = time;
        const DObjAnimMat *mat = Eval(obj, Bits({1, 2}));
        const float frameFloat = numframes * time;
        const float frac = (frameFloat - frames[key]) / (frames[key + 1] - frames[key]);
        SCOPED_TRACE(name);
        EXPECT_NEAR(mat[1].trans[0], 100.0f * (key + frac), 1e-2f);
        EXPECT_NEAR(mat[1].trans[1], 7.0f, 1e-4f);
        EXPECT_NEAR(mat[1].quat[2], 20.0f * (key + frac) * kQuatScale, 1e-6f);
        EXPECT_NEAR(mat[2].trans[0], 5.0f + frameFloat / numframes, 1e-4f);
    }
}

TEST_F(XAnimCalcTest, TheEndOfANonLoopingAnimationTakesEveryLastKey)
{
    XAnimFileWriter writer;
    writer.Frames(5).Part({"b1", XAnimRotKeys::ZOnly({0, 1000, 2000}),
                           XAnimTransKeys::Keys(true, {1, 0, 0}, {255, 255, 255}, {{0, 0, 0}, {3, 4, 5}, {10, 20, 30}})});
    Load("ends", writer);
    DObj *obj = Object(m_body.Get(), FlatList({"ends"}));
    Weigh(obj, 1, 1.0f);
    StateOf(obj, 1)->currentAnimTime = 1.0f;
    const DObjAnimMat *mat = Eval(obj, Bits({1}));
    const XAnimParts *parts = XAnimFindOrLoadParts("ends", Hunk_AllocXAnimPrecache);
    const float *range = reinterpret_cast<const float *>(parts->dataInt) + 3;
    EXPECT_EQ(mat[1].trans[0], 10.0f * range[0] + 1.0f);
    EXPECT_EQ(mat[1].trans[1], 20.0f * range[1]);
    EXPECT_EQ(mat[1].trans[2], 30.0f * range[2]);
    EXPECT_EQ(mat[1].quat[2], parts->randomDataShort[4] * kQuatScale);
    EXPECT_EQ(mat[1].quat[3], parts->randomDataShort[5] * kQuatScale);
}

TEST_F(XAnimCalcTest, AJumpCutHoldsTheFrameBeforeIt)
{
    std::vector<std::array<uint16_t, 3>> keys;
    for (int k = 0; k <= 10; ++k)
        keys.push_back({static_cast<uint16_t>(10 * k), 0, 0});
    XAnimFileWriter writer;
    writer.Frames(11).Note("jumpcut", 5).Part({"b1", XAnimRotKeys::None(), XAnimTransKeys::Keys(true, {0, 0, 0}, {255, 0, 0}, keys)});
    Load("cut", writer);
    DObj *obj = Object(m_body.Get(), FlatList({"cut"}));
    Weigh(obj, 1, 1.0f);
    const auto xAt = [&](float time) {
        StateOf(obj, 1)->currentAnimTime = time;
        return Eval(obj, Bits({1}))[1].trans[0];
    };
    EXPECT_NEAR(xAt(0.45f), 45.0f, 1e-3f) << "no cut before the game interns its constant";
    GScr_LoadConsts();
    EXPECT_NEAR(xAt(0.45f), 40.0f, 1e-3f);
    EXPECT_NEAR(xAt(0.49f), 40.0f, 1e-3f);
    EXPECT_NEAR(xAt(0.55f), 55.0f, 1e-3f);
    EXPECT_NEAR(xAt(0.35f), 35.0f, 1e-3f);
    GScr_FreeConsts();
    EXPECT_EQ(scr_const.jumpcut, 0u);
}

TEST_F(XAnimCalcTest, TheLastBoneOnlyEverTakesTheBasePose)
{
    // Animation parts the object lacks map to bone 159; so may a real bone of that name.
    m_tail.Local(58, {100, 200, 300, 32000}, {0, 0, 0});
    m_tail.Local(59, {300, 200, 100, 32001}, {0, 0, 0});
    Load("far", XAnimFileWriter().ExtraFlags(8).Part(Slide("missing", {5, 5, 5})).Part(Slide("bone159", {6, 6, 6}))
                    .Part(Slide("bone3", {7, 7, 7})));
    DObj *obj = BigObject(FlatList({"far"}));
    Weigh(obj, 1, 1.0f);
    const DObjAnimMat *mat = Eval(obj, AllBits(160));
    ExpectMat(mat[159], {300 * kQuatScale, 200 * kQuatScale, 100 * kQuatScale, 32001 * kQuatScale}, {0, 0, 0}, 0.0f);
    ExpectMat(mat[158], {100 * kQuatScale, 200 * kQuatScale, 300 * kQuatScale, 32000 * kQuatScale}, {0, 0, 0}, 0.0f);
    ExpectMat(mat[3], {0, 0, 0, 1}, {7, 7, 7}, 1.0f);
    EXPECT_TRUE(DObjIsMarked(obj)) << "the animation marks the object";
    XAnimClearTree(obj->tree);
    Eval(obj, Bits({3}));
    EXPECT_FALSE(DObjIsMarked(obj)) << "no tree children: nothing marks it";
}

TEST_F(XAnimCalcTest, TreesDeeperThanTheBufferSkipTheNodesThatDoNotFit)
{
    // 160 bones fill the buffer after six carved areas. Each node nk is a later weighted child of
    // the one above with two weighted children, so it needs an area of its own; n7a and n7b both
    // find none.
    Load("slide", XAnimFileWriter().Part(Slide("bone1", {1, 2, 3})));
    XAnim_s *anims = XAnimCreateAnimList("deep", 20, Hunk_AllocXAnimPrecache);
    XAnimBlend(anims, 0, "root", 1, 2, 0);
    for (int k = 1; k <= 6; ++k) {
        XAnimCreate(anims, 2 * k - 1, "slide");
        XAnimBlend(anims, 2 * k, ("n" + std::to_string(k)).c_str(), 2 * k + 1, k < 6 ? 2 : 3, 0);
    }
    XAnimCreate(anims, 13, "slide");
    XAnimBlend(anims, 14, "n7a", 16, 2, 0);
    XAnimBlend(anims, 15, "n7b", 18, 2, 0);
    for (int i = 16; i < 20; ++i)
        XAnimCreate(anims, i, "slide");
    XAnimProcessListFlags(anims);
    DObj *obj = BigObject(anims);
    for (unsigned int i = 1; i < 20; ++i)
        Weigh(obj, i, 1.0f);
    EnginePrintCapture prints;
    const DObjAnimMat *mat = Eval(obj, Bits({1}));
    EXPECT_EQ(prints.Count("max calculation buffer exceeded\n"), 2);
    EXPECT_TRUE(prints.Saw("n7a: (w) 1.00 -> 1.00\n")) << "the tree is printed with the warning";
    EXPECT_NEAR(mat[1].trans[0], 1.0f, 1e-5f);
    EXPECT_NEAR(mat[1].trans[1], 2.0f, 1e-5f);
    EXPECT_NEAR(mat[1].trans[2], 3.0f, 1e-5f);
    // Each nested blend normalises with the fast reciprocal square root; the skeleton renormalises.
    EXPECT_NEAR(mat[1].quat[3], 1.0f, 2e-3f);
}

TEST_F(XAnimCalcTest, RootMotionSamplesAbsentRecordsAsIdentity)
{
    Load("still", XAnimFileWriter().Frames(5));
    const XAnimParts *still = XAnimFindOrLoadParts("still", Hunk_AllocXAnimPrecache);
    float rot[4];
    float trans[4];
    XAnimSampleDelta2D(still, 0.5f, rot, trans);
    EXPECT_EQ(rot[0], 0.0f);
    EXPECT_EQ(rot[1], 32767.0f);
    XAnimSampleDelta3D(still, 1.0f, rot, trans);
    EXPECT_EQ((std::array<float, 4>{rot[0], rot[1], rot[2], rot[3]}), (std::array<float, 4>{0, 0, 0, 32767}));
    EXPECT_EQ((std::array<float, 4>{trans[0], trans[1], trans[2], trans[3]}), (std::array<float, 4>{0, 0, 0, 0}));
}

// Matrices that are no number, slipped past the loaders into an animation or a claimed bone, are
// reported and repaired: a claimed bone before the evaluation (put at the identity), an animated
// bone with its model while the base pose is written (it takes the base pose).
TEST_F(XAnimCalcTest, MatricesThatAreNoNumberAreReportedAndRepaired)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    XAnimParts *slide = Load("slide", XAnimFileWriter().Part(Slide("b1", {1, 2, 3})));
    ASSERT_NE(slide, nullptr);
    ASSERT_EQ(slide->dataIntCount, 3);
    DObj *obj = Object(m_body.Get(), FlatList({"slide"}));
    Weigh(obj, 1, 1.0f);
    {
        EnginePrintCapture prints;
        Eval(obj, Bits({0, 1, 2}));
        EXPECT_EQ(prints.Count("is not a number"), 0);
        EXPECT_EQ(prints.Count("was no number"), 0);
    }
    {
        EnginePrintCapture prints;
        DObjAnimMat *mat = Skel(obj);
        ASSERT_TRUE(DObjClaimLocalBone(obj, Bits({0}).data(), 0));
        mat[0] = {{0.0f, 0.0f, 0.0f, 1.0f}, {nan, 0.0f, 0.0f}, 0.0f};
        XAnimEvalSkeleton(obj, Bits({1}).data());
        EXPECT_TRUE(prints.Saw("bone 0 was no number before its evaluation\n")) << prints.Text();
        ExpectMat(mat[0], {0, 0, 0, 1}, {0, 0, 0}, 0.0f);
        ExpectMat(mat[1], {0, 0, 0, 1}, {1, 2, 3}, 1.0f);
    }
    {
        const int32_t saved = slide->dataInt[1];
        slide->dataInt[1] = std::bit_cast<int32_t>(nan);
        EnginePrintCapture prints;
        const DObjAnimMat *mat = Eval(obj, Bits({0, 1, 2}));
        slide->dataInt[1] = saved;
        EXPECT_TRUE(prints.Saw("model 0: 'body': bone 1 is not a number\n")) << prints.Text();
        ExpectMat(mat[1], {0, 0, 16384 * kQuatScale, 28377 * kQuatScale}, {0, 0, 0}, 0.0f);
    }
}

// Rotations need not be of unit length and their lengths multiply down a chain: four additive
// nodes at full weight playing a half turn lengthen every bone's rotation five times, and past
// some fifty bones the chain overflows the float range. The skeleton reports it and stays a number
// (a hit trace's inverse matrices take it).
TEST_F(XAnimCalcTest, AdditivesThatOverflowALongChainLeaveItANumber)
{
    XAnimFileWriter base;
    XAnimFileWriter turn;
    for (int i = 1; i < 100; ++i) {
        base.Part({"bone" + std::to_string(i), XAnimRotKeys::Full({{0, 0, 0}}), XAnimTransKeys::Const({0, 0, 1})});
        turn.Part({"bone" + std::to_string(i), XAnimRotKeys::Full({{0, 0, 32767}}), XAnimTransKeys::Const({0, 0, 0})});
    }
    Load("base", base);
    Load("turn", turn);
    // root -> 1 "base", 2..5 additive nodes -> 6..9 "turn"
    XAnim_s *anims = XAnimCreateAnimList("adds", 10, Hunk_AllocXAnimPrecache);
    XAnimBlend(anims, 0, "root", 1, 5, 0);
    XAnimCreate(anims, 1, "base");
    for (int k = 0; k < 4; ++k)
        XAnimBlend(anims, 2 + k, ("add" + std::to_string(k)).c_str(), 6 + k, 1, XANIM_ADDITIVE);
    for (int i = 6; i < 10; ++i)
        XAnimCreate(anims, i, "turn");
    XAnimProcessListFlags(anims);
    m_big.NameBonesInChain("bone");
    DObjModel entry = {};
    entry.model = m_big.Get();
    DObj *obj = Compose({entry}, anims);
    for (unsigned int i = 1; i < 10; ++i)
        Weigh(obj, i, 1.0f);
    EnginePrintCapture prints;
    const DObjAnimMat *mat = Skel(obj);
    DObjCalcSkel(obj, AllBits(100).data());
    EXPECT_EQ(prints.Count("of model 0: 'big' is not a number\n"), 1) << prints.Text();
    for (int bone = 0; bone < 100; ++bone) {
        ASSERT_FALSE(DObjAnimMatHasNaN(&mat[bone])) << bone;
        float inverse[4][3];
        DObjAnimMatToInverseMat(&mat[bone], inverse);
    }
}

// Within one bone, nested levels whose many additives all play a half turn lengthen its rotation
// by their sum at each level, and nothing normalises in between: above the eleventh level the
// squared length is past the float range. The blends above refuse such a rotation (it adds
// nothing, or leaves none) instead of taking its reciprocal square root, and the bone stays a
// number.
TEST_F(XAnimCalcTest, RotationsPastTheFloatRangeAddNothingToABlend)
{
    const int levels = 11;
    const int additives = 41;
    Load("base", XAnimFileWriter().Part(Turn("b1", {0, 0, 0})));
    Load("turn", XAnimFileWriter().Part(Turn("b1", {0, 0, 32767})));
    // root -> "base", y; y -> "base", x; x -> n11, "base"; nk -> n(k-1), 41 additive nodes ->
    // "turn"; n0 is "base". x and y blend what n11 gives into their parent's sums.
    const unsigned int size = 7 + levels * (2 * additives + 1);
    XAnim_s *anims = XAnimCreateAnimList("grows", size, Hunk_AllocXAnimPrecache);
    unsigned int next = 1;
    const auto block = [&](unsigned int count) {
        const unsigned int first = next;
        next += count;
        return first;
    };
    unsigned int node = 0;
    for (const char *blend : {"root", "y"}) {
        const unsigned int first = block(2);
        XAnimBlend(anims, node, blend, first, 2, 0);
        XAnimCreate(anims, first, "base");
        node = first + 1;
    }
    unsigned int first = block(2);
    XAnimBlend(anims, node, "x", first, 2, 0);
    XAnimCreate(anims, first + 1, "base");
    node = first;
    for (int level = levels; level > 0; --level) {
        first = block(1 + additives);
        XAnimBlend(anims, node, ("n" + std::to_string(level)).c_str(), first, 1 + additives, 0);
        for (int k = 1; k <= additives; ++k) {
            const unsigned int leaf = block(1);
            XAnimBlend(anims, first + k, "add", leaf, 1, XANIM_ADDITIVE);
            XAnimCreate(anims, leaf, "turn");
        }
        node = first;
    }
    XAnimCreate(anims, node, "base");
    ASSERT_EQ(next, size);
    XAnimProcessListFlags(anims);
    DObj *obj = Object(m_body.Get(), anims);
    for (unsigned int i = 1; i < size; ++i)
        Weigh(obj, i, 1.0f);
    EngineAssertCapture asserts;
    EnginePrintCapture prints;
    const DObjAnimMat *mat = Eval(obj, Bits({1}));
    EXPECT_EQ(asserts.Count(), 0) << asserts.Text();
    EXPECT_FALSE(DObjAnimMatHasNaN(&mat[1])) << prints.Text();
    EXPECT_EQ(prints.Count("is not a number"), 0) << prints.Text();
    EXPECT_EQ(mat[1].quat[0], 0.0f);
    EXPECT_EQ(mat[1].quat[1], 0.0f);
    EXPECT_EQ(mat[1].quat[2], 0.0f) << "only the refused sum turned the bone";
    EXPECT_GT(mat[1].quat[3], 0.0f);
}

// A looping animation never takes its last keys: one without frames that got past the loaders
// is reported there.
TEST_F(XAnimCalcTest, ALoopingAnimationWithoutFramesIsReported)
{
    XAnimParts *spin = Load("spin", XAnimFileWriter().Frames(4).Looping().Part(Slide("b1", {1, 2, 3})));
    ASSERT_NE(spin, nullptr);
    DObj *obj = Object(m_body.Get(), FlatList({"spin"}));
    Weigh(obj, 1, 1.0f);
    spin->numframes = 0;
    EngineAssertCapture asserts;
    Eval(obj, Bits({1}));
    spin->numframes = 4;
    EXPECT_TRUE(asserts.Saw("(!parts->bLoop)")) << asserts.Text();
}
