// A turret's user placed by his turret animation each client frame: the height rows blend by the
// gun's height above him, the blend's motion from the gun's tag puts him behind the gun, and a
// turret model without the gun's tag or an animation without rows leaves him or drops.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bgame/bg_animscript.h"
#include "bgame/bg_state.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_main.h"
#include "game/g_spawnvars.h"
#include "game/g_utils.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_error.h"
#include "server/sv_game.h"
#include "support/engine_test_env.h"
#include "support/player_anim_files.h"
#include "support/print_mark.h"
#include "support/turret_test_map.h"
#include "support/xanim_writer.h"
#include "support/xmodel_in_memory.h"
#include "turret/turret.h"
#include "turret/turret_support.h"
#include "turret/turret_use.h"
#include "universal/com_filedata.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"
#include "xanim/xanim_test_support.h"

namespace {

// The player tree gains "turret_use" under "legs" (the list holds a node's children in the
// reverse of the file's order, so the low row is tried first): a low row whose three yaw steps
// put the user 30 below the gun's tag and 20 behind it, and a high row whose steps put him 10
// below and 30 behind (the side of each step tells them apart). The gun's tag is 40 above the
// turret's origin, and a yaw step stands for 30 degrees of the gun's turn.
constexpr float kLowHeight = -30.0f;
constexpr float kHighHeight = -10.0f;
constexpr float kLowBack = -20.0f;
constexpr float kHighBack = -30.0f;
constexpr float kTagHeight = 40.0f;
constexpr int kUser = 1;
const vec3_t kTurretAt = {200.0f, -100.0f, 0.0f};
constexpr const char *kUserWeapon = "test_turret_user_mp";
constexpr const char *kGunModel = "test_turret_gun_model";
constexpr const char *kBareModel = "test_turret_bare_model";
constexpr const char *kTurnedModel = "test_turret_turned_model";
constexpr float kTurnedYaw = 15.0f;

struct StepDesc {
    const char *name;
    float back;
    float side;
    float height;
};
constexpr StepDesc kSteps[] = {
    {"tu_lo0", kLowBack, -4.0f, kLowHeight},   {"tu_lo1", kLowBack, 0.0f, kLowHeight},
    {"tu_lo2", kLowBack, 4.0f, kLowHeight},    {"tu_hi0", kHighBack, -4.0f, kHighHeight},
    {"tu_hi1", kHighBack, 0.0f, kHighHeight},  {"tu_hi2", kHighBack, 4.0f, kHighHeight},
};

// A turret model served by name: "tag_origin", and when asked "tag_weapon" kTagHeight up,
// turned by yaw degrees.
class GunModel {
public:
    GunModel(const char *name, bool weaponTag, float yaw = 0.0f) : m_model(weaponTag ? 2 : 1, name)
    {
        if (weaponTag) {
            m_model.NameBones({"tag_origin", "tag_weapon"}, 1, {0});
            const float half = yaw * 0.5f * static_cast<float>(M_PI) / 180.0f;
            DObjAnimMat &pose = m_model.Pose()[1];
            pose.quat[2] = std::sin(half);
            pose.quat[3] = std::cos(half);
            pose.trans[2] = kTagHeight;
            m_model.Local(1, {0, 0, static_cast<int16_t>(std::lround(std::sin(half) * 32767.0f)),
                              static_cast<int16_t>(std::lround(std::cos(half) * 32767.0f))},
                          {0.0f, 0.0f, kTagHeight});
        } else {
            m_model.NameBones({"tag_origin"}, 1, {});
        }
        XModel *model = m_model.Get();
        model->radius = 64.0f;
        model->name = Hunk_SetDataForFile(FILE_DATA_KIND_XMODEL, name, model, SV_AllocXModelPrecache);
    }

private:
    InMemoryModel m_model;
};

class TurretPlaceUserTest : public TurretGameTest {
protected:
    void BeforeGameStart() override
    {
        TurretGameTest::BeforeGameStart();
        m_hadAnimStrings = XAnimGetEndNoteName() != 0;
        const bool hadEmptyParts = g_empty != 0;
        XAnim_Init();
        XAnim_InitStrings();
        // The turret fixture keeps the model instances' empty-parts string itself.
        if (!hadEmptyParts)
            DObj_ShutdownStrings();
        std::string tree = std::string("main\n{\n  torso\n  {\n    ") + kPlayerFireAnim + "\n  }\n  legs\n  {\n    " +
                           kPlayerIdleAnim + "\n    " + kPlayerRunAnim + "\n    turret_use : forceload\n    {\n";
        tree += m_noSteps ? "      tu_lo\n      tu_hi\n" :
                            "      tu_lo\n      {\n        tu_lo0\n        tu_lo1\n        tu_lo2\n      }\n"
                            "      tu_hi\n      {\n        tu_hi0\n        tu_hi1\n        tu_hi2\n      }\n";
        tree += "    }\n  }\n}\n";
        GameFiles().Write(kPlayerAnimTreePath, tree);
        for (const StepDesc &s : kSteps) {
            GameFiles().Write(std::string("main_shared/xanim/") + s.name,
                              XAnimFileWriter()
                                  .Frames(2)
                                  .RootMotion(XAnimRotKeys::None(), XAnimTransKeys::Const({s.back, s.side, s.height}))
                                  .Bytes());
        }
        for (const char *row : {"tu_lo", "tu_hi"})
            GameFiles().Write(std::string("main_shared/xanim/") + row, XAnimFileWriter().Frames(2).Bytes());
    }
    void SetUp() override
    {
        TurretGameTest::SetUp();
        TurretWeapon(kUserWeapon, {{"animHorRotateInc", "30"}});
        m_gunModel.emplace(kGunModel, true);
        m_bareModel.emplace(kBareModel, false);
        m_turnedModel.emplace(kTurnedModel, true, kTurnedYaw);
        m_turret = GunTurret(kGunModel);
        m_user = Player(kUser, kTurretAt);
        m_userModel.NameBones({"tag_origin"});
        DObjModel model = {};
        model.model = m_userModel.Get();
        Com_ServerDObjCreate(&model, 1, level_bgs.clientinfo[kUser].pXAnimTree, kUser);
        m_anim = FindTurretAnim();
        ASSERT_GT(m_anim, 0u);
        level_bgs.animData->animScriptData.animations[m_anim].flags |= ANIMFL_TURRET;
        level_bgs.clientinfo[kUser].infoValid = 1;
        level_bgs.clientinfo[kUser].legs.animationNumber = static_cast<int>(m_anim) | ANIM_TOGGLEBIT;
    }
    void TearDown() override
    {
        G_FreeEntity(m_turret);
        // The weighted animations hold the user model's bone map until the tree lets them go.
        XAnimClearTree(level_bgs.clientinfo[kUser].pXAnimTree);
        Com_SafeServerDObjFree(kUser);
        level_bgs.clientinfo[kUser].legs.animationNumber = 0;
        level_bgs.clientinfo[kUser].infoValid = 0;
        TurretGameTest::TearDown();
    }
    void ReleaseTestData() override
    {
        m_gunModel.reset();
        m_bareModel.reset();
        m_turnedModel.reset();
        m_userModel.ReleaseNames();
        TurretGameTest::ReleaseTestData();
        if (!m_hadAnimStrings)
            XAnim_Shutdown();
    }
    // A turret of the test weapon facing 90 degrees left, drawn with the model.
    game_entity_t *GunTurret(const char *model, const float *at = kTurretAt)
    {
        game_entity_t *ent = Turret(kUserWeapon, at, 90.0f);
        const int initializing = level.initializing;
        level.initializing = 1;
        G_EntitySetModelIndex(ent, model);
        level.initializing = initializing;
        G_UpdateEntityDObj(ent);
        return ent;
    }
    // Blend nodes keep no names in the list: a row is named by its first yaw step (or by itself
    // when it has none), and the turret node is the one over the rows.
    static const char *RowName(const XAnim_s *anims, unsigned int row)
    {
        const unsigned int named = XAnimGetNumChildren(anims, row) ? XAnimGetChildAt(anims, row, 0) : row;
        const char *name = XAnimGetAnimName(anims, named);
        return name ? name : "";
    }
    static unsigned int FindTurretAnim()
    {
        const XAnim_s *anims = level_bgs.animData->animList;
        for (unsigned int i = 1; i < anims->size; ++i) {
            if (XAnimGetNumChildren(anims, i) == 2 && !std::strncmp(RowName(anims, XAnimGetChildAt(anims, i, 0)), "tu_", 3))
                return i;
        }
        return 0;
    }
    float GoalWeight(unsigned int anim) const
    {
        const unsigned int info = XAnimFindInfo(level_bgs.clientinfo[kUser].pXAnimTree, anim);
        return info ? XAnimGetInfo(info)->state.goalWeight : 0.0f;
    }
    unsigned int Row(const char *prefix) const
    {
        const XAnim_s *anims = level_bgs.animData->animList;
        for (unsigned int i = 0; i < 2; ++i) {
            const unsigned int row = XAnimGetChildAt(anims, m_anim, i);
            if (!std::strncmp(RowName(anims, row), prefix, std::strlen(prefix)))
                return row;
        }
        return 0;
    }
    // The user stands height units below the gun's tag, mounted, and the client frame runs.
    void MountAndRun(float height)
    {
        const float *turretAt = m_turret->r.currentOrigin;
        const vec3_t at = {turretAt[0] + 30.0f, turretAt[1], turretAt[2] + kTagHeight - height};
        G_SetEntityOrigin(m_user, at);
        Vec3Copy(at, m_user->client->ps.origin);
        Turret_Use(m_turret, m_user, m_user);
        Turret_ClientFrame(m_turret);
    }

    std::optional<GunModel> m_gunModel;
    std::optional<GunModel> m_bareModel;
    std::optional<GunModel> m_turnedModel;
    InMemoryModel m_userModel{1, "turret_user"};
    game_entity_t *m_turret = nullptr;
    game_entity_t *m_user = nullptr;
    unsigned int m_anim = 0;
    bool m_hadAnimStrings = false;
    bool m_noSteps = false;
};

// The turret faces 90 degrees left, so its "behind" is the world's -y. Rows by the user's height
// below the gun: at 20 the two rows share halfway; at 35 the walk stops at once on the low row; at
// 5 it runs past every row and the high row takes it all. The middle yaw step of each row plays
// (the gun faces straight ahead), and the user faces the turret's way.
TEST_F(TurretPlaceUserTest, TheClientFramePlacesTheUserByTheHeightRowsBehindTheGun)
{
    struct Case {
        float height;
        float low;
        float high;
    };
    for (const Case &c : {Case{20.0f, 0.5f, 0.5f}, Case{35.0f, 1.0f, 0.0f}, Case{5.0f, 0.0f, 1.0f}}) {
        SCOPED_TRACE(c.height);
        MountAndRun(c.height);
        EXPECT_FLOAT_EQ(c.low, GoalWeight(Row("tu_lo")));
        EXPECT_FLOAT_EQ(c.high, GoalWeight(Row("tu_hi")));
        const float back = c.low * kLowBack + c.high * kHighBack;
        const float up = kTagHeight + c.low * kLowHeight + c.high * kHighHeight;
        const player_state_t *ps = &m_user->client->ps;
        EXPECT_NEAR(kTurretAt[0], m_user->r.currentOrigin[0], 1e-3f);
        EXPECT_NEAR(kTurretAt[1] + back, m_user->r.currentOrigin[1], 1e-3f);
        EXPECT_NEAR(kTurretAt[2] + up, m_user->r.currentOrigin[2], 1e-3f);
        EXPECT_NEAR(0.0f, AngleDelta(m_user->r.currentAngles[1], 90.0f), 1e-3f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(m_user->r.currentOrigin[i], ps->origin[i]) << i;
            EXPECT_EQ(m_user->r.currentAngles[i], m_user->s.lerp.apos.trBase[i]) << i;
        }
        EXPECT_TRUE(m_user->r.linked);
        Turret_StopUse(m_turret);
    }
}

// A gun turned 15 degrees is half a yaw step (30) past the middle one: the middle step and the
// one after it share the row, the blend's motion turns with the gun and the user faces along it.
TEST_F(TurretPlaceUserTest, AGunTurnedHalfAYawStepSharesTwoStepsAndTurnsTheBody)
{
    G_FreeEntity(m_turret);
    m_turret = GunTurret(kTurnedModel);
    MountAndRun(35.0f);
    const XAnim_s *anims = level_bgs.animData->animList;
    const unsigned int row = Row("tu_lo");
    EXPECT_FLOAT_EQ(0.0f, GoalWeight(XAnimGetChildAt(anims, row, 0)));
    EXPECT_NEAR(0.5f, GoalWeight(XAnimGetChildAt(anims, row, 1)), 1e-3f);
    EXPECT_NEAR(0.5f, GoalWeight(XAnimGetChildAt(anims, row, 2)), 1e-3f);
    float side = 0.0f;
    for (const StepDesc &step : kSteps) {
        if (!std::strcmp(step.name, XAnimGetAnimName(anims, XAnimGetChildAt(anims, row, 2))))
            side = 0.5f * step.side;
    }
    // In the turret's frame the gun's turn carries (back, side) round; the turret faces +y.
    const float r = kTurnedYaw * static_cast<float>(M_PI) / 180.0f;
    const float localX = kLowBack * std::cos(r) - side * std::sin(r);
    const float localY = kLowBack * std::sin(r) + side * std::cos(r);
    EXPECT_NEAR(kTurretAt[0] - localY, m_user->r.currentOrigin[0], 1e-2f);
    EXPECT_NEAR(kTurretAt[1] + localX, m_user->r.currentOrigin[1], 1e-2f);
    EXPECT_NEAR(kTurretAt[2] + kTagHeight + kLowHeight, m_user->r.currentOrigin[2], 1e-2f);
    EXPECT_NEAR(0.0f, AngleDelta(m_user->r.currentAngles[1], 90.0f + kTurnedYaw), 1e-2f);
    Turret_StopUse(m_turret);
}

// Each missing condition leaves the user where the mount found him: the legs play no turret
// animation, or one without the turret flag; the turret's model lacks the gun's tag (warned).
TEST_F(TurretPlaceUserTest, NothingMovesWithoutATurretAnimationOrTheGunsTag)
{
    const unsigned int flags = level_bgs.animData->animScriptData.animations[m_anim].flags;
    struct Case {
        const char *what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"no turret animation", [] { level_bgs.clientinfo[kUser].legs.animationNumber = 0; }},
        {"no turret flag",
         [&] {
             level_bgs.clientinfo[kUser].legs.animationNumber = static_cast<int>(m_anim) | ANIM_TOGGLEBIT;
             level_bgs.animData->animScriptData.animations[m_anim].flags = flags & ~ANIMFL_TURRET;
         }},
        {"no gun tag",
         [&] {
             level_bgs.animData->animScriptData.animations[m_anim].flags = flags;
             G_FreeEntity(m_turret);
             m_turret = GunTurret(kBareModel);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        PrintMark_Set();
        MountAndRun(20.0f);
        EXPECT_FLOAT_EQ(kTurretAt[0] + 30.0f, m_user->r.currentOrigin[0]);
        EXPECT_FLOAT_EQ(kTurretAt[2] + 20.0f, m_user->r.currentOrigin[2]);
        EXPECT_EQ(std::string(c.what) == "no gun tag",
                  PrintMark_TextSince().find("WARNING: aborting player positioning on turret since 'tag_weapon' does "
                                             "not exist\n") != std::string::npos);
        Turret_StopUse(m_turret);
    }
}

// On the turret fixture map a turret raised 40 above the floor puts its user's feet 50 up; the
// trace from 11 below the turret's origin finds the floor within its 49 units and he stands on it.
class TurretPlaceUserOnMapTest : public TurretPlaceUserTest {
protected:
    std::vector<uint8_t> BuildMap() const override { return TurretTestMap_Build(false); }
};

TEST_F(TurretPlaceUserOnMapTest, TheUsersFeetGoDownOntoTheGroundUnderTheTurret)
{
    G_FreeEntity(m_turret);
    const vec3_t raised = {-40.0f, 0.0f, 40.0f};
    m_turret = GunTurret(kGunModel, raised);
    MountAndRun(35.0f);
    EXPECT_NEAR(raised[1] + kLowBack, m_user->r.currentOrigin[1], 1e-3f);
    EXPECT_NEAR(0.0f, m_user->r.currentOrigin[2], 0.2f) << "on the floor";
    EXPECT_EQ(m_user->r.currentOrigin[2], m_user->client->ps.origin[2]);
    Turret_StopUse(m_turret);
}

class TurretPlaceUserNoStepsTest : public TurretPlaceUserTest {
protected:
    void BeforeGameStart() override
    {
        m_noSteps = true;
        TurretPlaceUserTest::BeforeGameStart();
    }
};

TEST_F(TurretPlaceUserNoStepsTest, ARowWithoutYawStepsIsADropError)
{
    const vec3_t at = {kTurretAt[0] + 30.0f, kTurretAt[1], kTurretAt[2] + 20.0f};
    G_SetEntityOrigin(m_user, at);
    Turret_Use(m_turret, m_user, m_user);
    EXPECT_FALSE(Com_RunWithRecovery([&] { Turret_ClientFrame(m_turret); }));
    EXPECT_STREQ("\x15Player anim 'tu_lo' has no children", com_errorMessage);
    CoreTest_ClearPendingError();
    Turret_StopUse(m_turret);
}

} // namespace
