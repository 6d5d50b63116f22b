// IK import: which instances are admitted and how often that is asked again, the collision
// box, and bone data holding a NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ik/ik_test_support.h"

namespace {

using IKImportTest = IKPlayerTest;

// The refusal is a flag on the model instance, not on the entity, so turning the entity back into
// a player does not lift it.
TEST_F(IKImportTest, ANonPlayerIsRefusedOnceAndNeverAskedAgain)
{
    DObj *obj = Player();
    g_entities[0].s.eType = ET_ACTOR;
    Evaluate(obj, 1000);
    EXPECT_TRUE(DObjTestFlags(obj, DOBJ_FLAG_NOT_IK_ENTITY));
    EXPECT_FALSE(DObjIsIKActive(obj));
    g_entities[0].s.eType = ET_PLAYER;
    // Twenty frames outlast the 10 to 14 after which a player is asked again, so a refusal that
    // merely expired would show here.
    RunFrames(obj, 1050, 20);
    EXPECT_FALSE(IKImport_IsIKEntity(obj)) << "never asked again";
    EXPECT_FALSE(State()->inUse);
}

// Measures the gap between two answers. The veto is cleared as soon as the no is seen, so the
// frames counted until the yes are the wait alone and not part of a fade.
TEST_F(IKImportTest, APlayersAnswerChangesAtMostEvery10To14Frames)
{
    DObj *obj = Player();
    int time = RunFrames(obj, 1000, 2);
    ASSERT_TRUE(DObjIsIKActive(obj));
    // Bit 15 of the flags turns every upper layer off: the answer turns to no once they faded.
    g_entities[0].s.lerp.eFlags = EF_MANTLE;
    // Zero stands for "not seen yet" and keeps the loop going. Forty frames leave room for a 0.3 s
    // fade, six frames of 50 ms, followed by a full wait of 14.
    int noFrame = 0;
    for (int i = 0; i < 40 && !noFrame; ++i) {
        time += 50;
        Evaluate(obj, time);
        if (!DObjIsIKActive(obj))
            noFrame = com_frameCount;
    }
    ASSERT_NE(0, noFrame);
    g_entities[0].s.lerp.eFlags = 0;
    int yesFrame = 0;
    for (int i = 0; i < 20 && !yesFrame; ++i) {
        time += 50;
        Evaluate(obj, time);
        if (DObjIsIKActive(obj))
            yesFrame = com_frameCount;
    }
    EXPECT_GE(yesFrame - noFrame, 10);
    EXPECT_LE(yesFrame - noFrame, 14);
}

TEST_F(IKImportTest, AConnectingClientGetsNoState)
{
    DObj *obj = Player();
    auto client = std::make_unique<game_client_t>();
    std::memset(client.get(), 0, sizeof(*client));
    client->sess.connected = CON_CONNECTING;
    g_entities[0].client = client.get();
    Evaluate(obj, 1000);
    EXPECT_FALSE(DObjIsIKActive(obj));
    EXPECT_FALSE(State()->inUse);
    client->sess.connected = CON_CONNECTED;
    // Jumping the frame counter by 20 passes the longest wait of 14 frames, so the next evaluation
    // asks again instead of keeping the earlier no.
    com_frameCount += 20;
    Evaluate(obj, 1050);
    EXPECT_TRUE(DObjIsIKActive(obj));
    EXPECT_TRUE(State()->inUse);
    // The entity is global while the client dies with this test, so the pointer has to be dropped
    // first.
    g_entities[0].client = nullptr;
}

TEST_F(IKImportTest, TheCollisionBoxOfAnEntityAtTheOriginSpansItsFeetAndBody)
{
    DObj *obj = Player();
    RunFrames(obj, 1000, 2);
    const IKCollisionCache &cache = State()->collision;
    const float mins[3] = {-20.0f, -20.0f, -10.0f};
    const float maxs[3] = {20.0f, 20.0f, 40.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mins[i], cache.mins[i]) << i;
        EXPECT_EQ(maxs[i], cache.maxs[i]) << i;
    }
    EXPECT_EQ(0x810011, cache.contents);
}

// Places the model-space positions of the skeleton's bones in a flat list.
std::vector<float> Positions(const DObjAnimMat *skel, int count)
{
    // Three floats per bone, so coordinate i of bone b sits at 3 * b + i: the z of bone 5 is
    // element 17.
    std::vector<float> out;
    for (int bone = 0; bone < count; ++bone)
        out.insert(out.end(), skel[bone].trans, skel[bone].trans + 3);
    return out;
}

TEST_F(IKImportTest, ANaNInTheBoneDataIsReportedOnceAndTheAnimatedSkeletonKept)
{
    // "ik_foot_test" lifts the feet: without the NaN, IK moves the legs.
    Dvar_SetBool(Dvar(IKDVAR_FOOT_TEST), true);
    DObj *obj = Player();
    // The reference pose is taken with IK off and copied out, because later evaluations work on
    // the same instance.
    const std::vector<float> animated = [&] {
        Dvar_SetBool(Dvar(IKDVAR_ENABLE), false);
        std::vector<float> p = Positions(Evaluate(obj, 1000), IKBONE_COUNT);
        Dvar_SetBool(Dvar(IKDVAR_ENABLE), true);
        return p;
    }();
    // A refusal left from the evaluation with IK off would last for good, so the flag is cleared,
    // and the frame jump below gets past the wait for a new answer.
    DObjSetNotIKEntity(obj, false);
    com_frameCount += 20;
    const int time = RunFrames(obj, 1050, 4);
    EXPECT_NE(animated, Positions(Evaluate(obj, time + 50), IKBONE_COUNT)) << "IK moves the feet";

    // A NaN in the right wrist twist's translation, a bone no other IK bone hangs on.
    XModel *model = Model().Get();
    // The local translations start at the first bone that has a parent, so the root bones are
    // subtracted from the bone's index.
    const int twist = IKBONE_RWRISTTWIST - model->numRootBones;
    model->localTrans[twist][0] = std::numeric_limits<float>::quiet_NaN();
    EngineAssertCapture asserts;
    EnginePrintCapture prints;
    const DObjAnimMat *skel = Evaluate(obj, time + 100);
    EXPECT_EQ(1, prints.Count("IKImport_GetBoneMatrixArrayLocalBones(): NAN bone data in model ik_test_player for "
                              "bone j_wristtwist_ri (obj index = 16)\n"));
    EXPECT_EQ(0, asserts.Count()) << "the model's data are no program fault";
    Evaluate(obj, time + 150);
    // The shorter text matches any such report, so a count still at one after two bad frames shows
    // that the second was silent.
    EXPECT_EQ(1, prints.Count("NAN bone data")) << "said once";
    std::vector<float> kept = Positions(skel, IKBONE_COUNT);
    for (int bone = 0; bone < IKBONE_COUNT; ++bone) {
        // The twist bone carries the NaN itself, and a NaN compares unequal even to itself.
        if (bone == IKBONE_RWRISTTWIST)
            continue;
        // The comparison is exact: IK had moved the feet a frame earlier, so equal values mean the
        // pass was dropped for the whole skeleton, not just for the bad bone.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(animated[3 * bone + i], kept[3 * bone + i]) << "bone " << bone << ", " << i;
    }
    Dvar_SetBool(Dvar(IKDVAR_FOOT_TEST), false);
}

} // namespace
