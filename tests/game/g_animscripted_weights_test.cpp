// The weights a scripted animation starts with: the animation itself by the caller's blend time,
// and the children of a blend node (its ground-blend children) over 0.2 s.
#include <gtest/gtest.h>

#include "game/g_animscripted.h"
#include "support/xmodel_in_memory.h"
#include "xanim/xanim.h"
#include "xanim/xanim_test_support.h"

namespace {

class AnimScriptedWeightsTest : public XAnimTest {};

TEST_F(AnimScriptedWeightsTest, ABlendNodesChildrenComeInOverAFifthOfASecond)
{
    InMemoryModel body(1, "body");
    body.NameBones({"tag_origin"});
    XAnim_s *anims = XAnimCreateAnimList("scripted", 5, Hunk_AllocXAnimPrecache);
    XAnimBlend(anims, 0, "root", 1, 2, 0);
    XAnimBlend(anims, 1, "death_ground", 3, 2, 0);
    XAnimCreate(anims, 2, "void");
    XAnimCreate(anims, 3, "void");
    XAnimCreate(anims, 4, "void");
    XAnimProcessListFlags(anims);
    DObj *obj = Object(body.Get(), anims);
    XAnimTree *tree = obj->tree;

    G_AnimScripted_SetWeights(nullptr, obj, tree, 1, 0, 0.0f);
    EXPECT_EQ(1.0f, XAnimGetWeight(tree, 1)) << "no blend time: at once";
    EXPECT_LT(XAnimGetWeight(tree, 3), 0.01f) << "the children start from next to nothing";
    // A server frame: the weight pass, then the time pass.
    const auto frame = [obj] {
        XAnimUpdateWeightsObj(obj, 0.05f);
        XAnimUpdateTimeObj(obj, 0.05f, false);
    };
    frame();
    EXPECT_NEAR(0.25f, XAnimGetWeight(tree, 3), 0.002f) << "a quarter of the way after one frame";
    EXPECT_NEAR(0.25f, XAnimGetWeight(tree, 4), 0.002f);
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_NEAR(1.0f, XAnimGetWeight(tree, 3), 1e-5f);
    EXPECT_NEAR(1.0f, XAnimGetWeight(tree, 4), 1e-5f);
    EXPECT_EQ(0.0f, XAnimGetWeight(tree, 2)) << "another animation's leaf stays out";

    // A leaf has no children: only its own weight is set.
    G_AnimScripted_SetWeights(nullptr, obj, tree, 2, 0, 0.0f);
    EXPECT_EQ(1.0f, XAnimGetWeight(tree, 2));
}

} // namespace
