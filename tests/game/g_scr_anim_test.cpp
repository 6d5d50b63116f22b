// The animation builtins' argument checks and the zombies per-entity animation rate.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bgame/bg_animscript.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_builtin_test_support.h"
#include "game/g_scr_anim.h"
#include "game/g_utils.h"
#include "qcommon/com_sessionmode.h"
#include "xanim/xanim.h"

namespace {

// A tree over a list of one leaf; the entity gets no model instance.
class ScrAnimTest : public GameBuiltinTest {
protected:
    void SetUp() override
    {
        GameBuiltinTest::SetUp();
        // The list is laid out by hand in zeroed bytes, and the extra XAnimEntry makes room behind
        // the struct for entry 1, the leaf.
        m_block.assign(sizeof(XAnim_s) + sizeof(XAnimEntry), 0);
        XAnim_s *anims = reinterpret_cast<XAnim_s *>(m_block.data());
        anims->size = 2;
        anims->entries[1].isLeafAnim = 1;
        anims->entries[1].u.parts = &m_parts;
        m_tree.anims = anims;
        m_ent = G_Spawn();
        m_ent->pAnimTree = &m_tree;
    }
    void TearDown() override
    {
        // The tree is a member of the fixture and not the entity's own, so it is unhooked before
        // the base class tears the game down.
        m_ent->pAnimTree = nullptr;
        // Session mode and animation rates outlast a single test, so both are put back here.
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
        BG_ResetAnimSpeeds();
        GameBuiltinTest::TearDown();
    }
    static Arg Anim(unsigned int value)
    {
        // Pushes nothing yet: the value goes on the script stack when the returned function runs.
        return [value] { Scr_AddAnim(kInst, value); };
    }
    static Arg Undefined()
    {
        return [] { Scr_AddUndefined(kInst); };
    }
    std::string SetAnim(std::vector<Arg> args) { return Method(m_ent->s.number, "setanim", std::move(args)).error; }

    std::vector<uint8_t> m_block;
    XAnimParts m_parts = {};
    XAnimTree_s m_tree = {};
    game_entity_t *m_ent = nullptr;
};

TEST_F(ScrAnimTest, SetAnimChecksRateGoalTimeAndWeight)
{
    // 1.5 is refused while 1 passes further down, so the weight has an upper limit as well.
    EXPECT_EQ("must set nonnegative weight", SetAnim({Anim(1), F(1.5f)}));
    EXPECT_EQ("must set nonnegative goal time", SetAnim({Anim(1), Undefined(), F(-1)}))
        << "an undefined weight still reads the goal time";
    EXPECT_EQ("must set nonnegative rate", SetAnim({Anim(1), F(1), F(0.2f), F(-2)}));
    // Accepted values reach the model check.
    EXPECT_EQ("No model exists.", SetAnim({Anim(1), F(0)}));
    EXPECT_EQ("No model exists.", SetAnim({Anim(1)}));
    // The list holds two entries, so the valid indices are 0 and 1. 7 is far outside, and the 2
    // used below is the first one past the end.
    EXPECT_EQ("animation is not in the entity's animation tree", SetAnim({Anim(7)}));
    EXPECT_EQ("animation is not in the entity's animation tree",
              Method(m_ent->s.number, "clearanim", {Anim(2), F(0.2f)}).error);
    m_ent->pAnimTree = nullptr;
    EXPECT_TRUE(SetAnim({Anim(1)}).find("does not have an animation tree") != std::string::npos);
}

TEST_F(ScrAnimTest, TheAnimRateIsKeptOnlyInZombiesAndOnlyForEntitiesWithASlot)
{
    // Outside zombies the call is accepted without an error but keeps nothing: the rate reads back
    // as 1.
    EXPECT_EQ("", Method(m_ent->s.number, "setentityanimrate", {F(0.5f)}).error);
    EXPECT_EQ("1f", Method(m_ent->s.number, "getentityanimrate", {}).value) << "outside zombies";
    // The range is checked before the mode matters, so bad values raise errors outside zombies
    // too.
    EXPECT_EQ("must be < 1", Method(m_ent->s.number, "setentityanimrate", {F(1.5f)}).error);
    EXPECT_EQ("must be > 0", Method(m_ent->s.number, "setentityanimrate", {F(-0.5f)}).error);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    // The entity's number decides whether it has a slot: 20 has one and 70 does not. Both are
    // marked in use by hand and released again because g_entities is shared.
    game_entity_t *slotted = &g_entities[20];
    ASSERT_FALSE(slotted->r.inuse);
    slotted->r.inuse = 1;
    slotted->s.number = 20;
    EXPECT_EQ("", Method(slotted->s.number, "setentityanimrate", {F(0.5f)}).error);
    EXPECT_EQ("0.5f", Method(slotted->s.number, "getentityanimrate", {}).value);
    EXPECT_FLOAT_EQ(0.5f, BG_GetEntityAnimRate(slotted->s.number)) << "the shared table holds it";
    slotted->r.inuse = 0;
    game_entity_t *far = &g_entities[70];
    far->r.inuse = 1;
    far->s.number = 70;
    EXPECT_EQ("entity 70 has no animation rate", Method(70, "setentityanimrate", {F(0.5f)}).error);
    EXPECT_EQ("entity 70 has no animation rate", Method(70, "getentityanimrate", {}).error);
    far->r.inuse = 0;
}

} // namespace
