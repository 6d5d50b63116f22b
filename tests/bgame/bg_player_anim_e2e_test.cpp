// A player moved by BG_PlayerMove over a compiled animation script, then its model assembled and
// animated from the entity state the move left, as the server does each frame.
#include <gtest/gtest.h>

#include <cstring>

#include "bgame/bg_animscript.h"
#include "bgame/bg_events.h"
#include "bgame/bg_player_lerp.h"
#include "bgame/bg_player_model.h"
#include "bgame/bg_player_side_support.h"
#include "bgame/bg_pmove.h"
#include "clientscript/scr_stringlist.h"
#include "support/pmove_fake_world.h"
#include "xanim/xanim.h"

namespace {

// Places in the fixture's animation table that the script names stand and run lead to.
enum : int {
    STAND = 3,
    RUN = 5,
};

// The smallest script that tells standing from running. It sets the legs only, so the torso is
// given no animation by it.
const char kScript[] = "animations\nstate COMBAT\n{\n"
                       "  idle\n  {\n    default\n    {\n      legs stand\n    }\n  }\n"
                       "  run\n  {\n    default\n    {\n      legs run\n    }\n  }\n"
                       "}\n";

class PlayerAnimationEndToEnd : public PlayerModelTest {
protected:
    void SetUp() override
    {
        PlayerModelTest::SetUp();
        anim_script_data_t &script = m_data->animScriptData;
        std::strcpy(script.animations[0].name, "root");
        // The script refers to animations by name, so the name hashes have to be filled in before
        // it is parsed below.
        for (int i = 0; i < script.numAnimations; ++i) {
            script.animations[i].nameHash = static_cast<uint32_t>(BG_AnimNameHash(script.animations[i].name));
            script.animations[i].duration = 1000;
        }
        // A move speed makes this a moving animation, which the blend time of 133 further down
        // depends on.
        Anim(RUN)->moveSpeed = 200.0f;
        BG_AnimParseAnimScriptText(kScript, "mp/playeranim.script", "mp_test", m_data.get(), nullptr, nullptr);
        m_world.AddFloor(0.0f, FakeSurfaceType(5));
        m_world.LoadCollision();
        const vec3_t origin = {0.0f, 0.0f, 0.125f};
        PmoveFakeWorld::InitPlayer(&m_pm, &m_ps, PMOVE_HANDLER_SERVER, origin, 10000);
        m_ps.clientNum = kClient;
        // The player starts on the ground, just above the floor at height 0, so the first commands
        // are already walking ones.
        m_ps.groundEntityNum = ENTITYNUM_WORLD;
    }
    void TearDown() override
    {
        // Taken down in the reverse order of set-up, while the base fixture still exists.
        m_world.UnloadCollision();
        PlayerModelTest::TearDown();
    }
    // Runs commands of 50 ms each. The last command is kept as oldcmd before it is overwritten,
    // and time goes on from call to call, so a second Move continues the first.
    void Move(int commands, int forward)
    {
        for (int i = 0; i < commands; ++i) {
            m_pm.oldcmd = m_pm.cmd;
            m_time += 50;
            m_pm.cmd.serverTime = m_time;
            m_pm.cmd.forwardmove = static_cast<int8_t>(forward);
            BG_PlayerMove(&m_pm);
        }
    }
    // The server's frame for the player: its entity state, model and animation.
    void Animate()
    {
        BG_PlayerStateToEntityStateEx(&m_ps, &m_es, 1, BG_SIDE_SERVER);
        m_es.number = kClient;
        m_es.weapon = m_rifle;
        m_es.lerp.u.player.primaryWeapon = m_rifle;
        // Blends and rates are measured on the side's clock, so it has to follow the commands.
        m_side->state.time = m_time;
        m_side->state.latestSnapshotTime = m_time;
        // The model comes before the animation, because the animation step sets its weights on the
        // object built here.
        BG_UpdatePlayerDObj(-1, m_side->Get(kClient), &m_es, m_ci, 0);
        BG_PlayerAnimation(-1, &m_es, m_ci, m_ps.origin, m_ps.viewangles);
    }

    PmoveFakeWorld m_world;
    pmove_t m_pm = {};
    player_state_t m_ps = {};
    entity_state_t m_es = {};
    // The same time InitPlayer is given, so the first command also lasts 50 ms.
    int m_time = 10000;
};

TEST_F(PlayerAnimationEndToEnd, TheRunAnimationReachesFullWeightAfterItsBlendWithTheWeaponsTagsHidden)
{
    Move(2, 0);
    Animate();
    // The toggle bit is masked off because it is not part of the animation number.
    ASSERT_EQ(STAND, m_es.un2.anim.legsAnim & ~ANIM_TOGGLEBIT);
    EXPECT_EQ(0, m_ci->legs.animationTime) << "the first legs animation";
    // Full forward for 200 ms, enough for the script's run entry to replace idle.
    Move(4, 127);
    Animate();
    ASSERT_EQ(RUN, m_es.un2.anim.legsAnim & ~ANIM_TOGGLEBIT);
    EXPECT_EQ(133, m_ci->legs.animationTime) << "a moving animation after a still one";
    DObj *obj = m_side->Get(kClient);
    ASSERT_NE(nullptr, obj);
    // 0.133 seconds is the whole blend of 133 ms in one update, so run must be at full weight and
    // stand at none.
    XAnimUpdateWeightsObj(obj, 0.133f);
    EXPECT_FLOAT_EQ(1.0f, XAnimGetWeight(m_ci->pXAnimTree, RUN));
    EXPECT_FLOAT_EQ(0.0f, XAnimGetWeight(m_ci->pXAnimTree, STAND));
    uint8_t clip = DOBJ_BONE_NOT_LOOKED_UP;
    ASSERT_TRUE(DObjGetBoneIndex(obj, SL_FindString("j_clip"), &clip));
    // The hidden clip has to show up twice: in the entity state's part bits and in the object's
    // own hide bits.
    EXPECT_TRUE(DObjPartBitsTest(reinterpret_cast<const uint32_t *>(m_es.partBits), clip));
    uint32_t hidden[DOBJ_PART_BITS_WORDS];
    DObjGetHidePartBits(obj, hidden);
    EXPECT_TRUE(DObjPartBitsTest(hidden, clip));
}

} // namespace
