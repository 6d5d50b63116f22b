// A player on a turret stands where the turret's mount bone puts him: snapped there after a while
// away, blended over 600 ms when he changes bones soon after the last placement.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "bgame/bg_animscript.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_main.h"
#include "cgame/cg_player_turret.h"
#include "client/cl_skel.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_error.h"
#include "support/engine_test_env.h"
#include "support/skel_memory_scope.h"
#include "support/xmodel_in_memory.h"
#include "universal/com_vector.h"
#include "support/xanim_writer.h"
#include "xanim/xanim_test_support.h"

namespace {

constexpr int kTurret = 300;
constexpr int kPlayer = 4;

class CgPlayerTurretTest : public XAnimTest {
protected:
    InMemoryModel model{3, "cg_turret_mount_model"};
    std::vector<DObjModel> models;
    std::optional<SkelMemoryScope> skelMemory;
    CgameGlobals *cgameGlob = nullptr;
    centity_t *turret = nullptr;
    centity_t *player = nullptr;
    cg_client_info_t *ci = nullptr;

    void SetUp() override
    {
        XAnimTest::SetUp();
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
        skelMemory.emplace();
        Com_InitDObj();
        // Two mount bones on the turret's root: one ahead, one to the left turned a quarter.
        model.NameBones({"tag_origin", "tag_weapon", "tag_gunner"}, 1, {0, 0});
        model.Local(1, {0, 0, 0, 32767}, {10.0f, 0.0f, 40.0f});
        model.Local(2, {0, 0, 23170, 23170}, {0.0f, 30.0f, 40.0f});
        models.assign(1, {});
        models[0].model = model.Get();
        ASSERT_NE(Com_ClientDObjCreate(models.data(), 1, nullptr, kTurret, 0), nullptr);
        cgameGlob = CG_GetLocalClientGlobals(0);
        turret = CG_GetEntity(0, kTurret);
        turret->nextState.number = kTurret;
        turret->flags |= CENT_FLAG_NEXT_VALID;
        Vec3Set(turret->pose.origin, 100.0f, 200.0f, 8.0f);
        Vec3Set(turret->pose.angles, 0.0f, 300.0f, 0.0f);
        player = CG_GetEntity(0, kPlayer);
        player->nextState.number = kPlayer;
        player->nextState.lerp.eFlags = EF_VEHICLE_ANIMATING;
        player->nextState.otherEntityNum = kTurret;
        ci = &cgameGlob->clientinfo[kPlayer];
    }
    void TearDown() override
    {
        skelMemory.reset();
        Com_SafeClientDObjFree(kTurret, 0);
        Com_ShutdownDObj();
        CG_FreeLocalClientRecords();
        model.ReleaseNames();
        XAnimTest::TearDown();
    }
    // Places the player on bone index + 1 (the networked value) at a time.
    bool Place(int boneByte, int time)
    {
        CL_StartSkelFrame(0);
        cgameGlob->time = time;
        player->nextState.lerp.u.player.vehicleAnimBoneIndex = static_cast<uint8_t>(boneByte);
        return CG_PositionPlayerOnTurret(0, &player->nextState, player, ci);
    }
    // Where a first mount on the bone puts him.
    void Snapped(int boneByte, vec3_t origin, vec3_t angles)
    {
        cg_client_info_t saved = *ci;
        *ci = {};
        ASSERT_TRUE(Place(boneByte, 50000));
        Vec3Copy(player->pose.origin, origin);
        Vec3Copy(player->pose.angles, angles);
        *ci = saved;
    }
};

TEST_F(CgPlayerTurretTest, TheMountBonePlacesThePlayerUprightAtTheTurretsBase)
{
    vec3_t origin, angles;
    Snapped(2, origin, angles);
    // 10 units ahead along the turret's yaw of 300 degrees, at the base's height.
    EXPECT_NEAR(origin[0], 100.0f + 10.0f * std::cos(300.0f * 3.14159265f / 180.0f), 1e-3f);
    EXPECT_NEAR(origin[1], 200.0f + 10.0f * std::sin(300.0f * 3.14159265f / 180.0f), 1e-3f);
    EXPECT_EQ(origin[2], 8.0f);
    EXPECT_NEAR(angles[1], 300.0f, 1e-3f);
    EXPECT_EQ(angles[0], 0.0f);
    EXPECT_EQ(angles[2], 0.0f);
    Snapped(3, origin, angles);
    EXPECT_NEAR(angles[1], 30.0f, 1e-3f) << "the bone's quarter turn past 360";
    // The root bone's axis lies a quarter turn off the gun's.
    Snapped(1, origin, angles);
    EXPECT_NEAR(angles[1], 30.0f, 1e-3f);
}

TEST_F(CgPlayerTurretTest, ABoneChangeSoonAfterBlendsOver600MsAndAMountAfterAWhileSnaps)
{
    vec3_t from, fromAngles, to, toAngles;
    Snapped(2, from, fromAngles);
    Snapped(3, to, toAngles);
    ASSERT_TRUE(Place(2, 1000));
    struct Step {
        int boneByte;
        int time;
        float frac; // of the way from the first bone's place to the second's
    } steps[] = {
        {3, 1300, 0.0f}, // 0.3 s after the last placement: the blend starts
        {3, 1450, 0.25f},
        {3, 1600, 0.5f},
        {3, 1900, 1.0f},
        {3, 1901, 1.0f}, // past its end: in place
        {2, 2202, 0.0f}, // away more than 0.3 s: snaps back
    };
    for (const Step &s : steps) {
        ASSERT_TRUE(Place(s.boneByte, s.time));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(player->pose.origin[i], from[i] + (to[i] - from[i]) * s.frac, 1e-3f) << s.time << " " << i;
        // 300 to 30 degrees the short way, across 360.
        const float yaw = AngleNormalize360(300.0f + 90.0f * s.frac);
        EXPECT_NEAR(AngleNormalize360(player->pose.angles[1]), yaw, 1e-3f) << s.time;
    }
}

TEST_F(CgPlayerTurretTest, APlayerOffATurretStaysAndAMissingTurretOrBoneHidesHim)
{
    Vec3Set(player->pose.origin, 1.0f, 2.0f, 3.0f);
    player->nextState.lerp.eFlags = 0;
    EXPECT_TRUE(Place(2, 1000));
    EXPECT_EQ(player->pose.origin[0], 1.0f);
    player->nextState.lerp.eFlags = EF_VEHICLE_ANIMATING;
    EXPECT_FALSE(Place(0, 1000)) << "no bone";
    EXPECT_FALSE(Place(9, 1000)) << "a bone the model lacks";
    player->nextState.otherEntityNum = 1023;
    EXPECT_FALSE(Place(2, 1000)) << "no turret";
    player->nextState.otherEntityNum = -5;
    EXPECT_FALSE(Place(2, 1000));
    player->nextState.otherEntityNum = kTurret;
    turret->flags &= ~CENT_FLAG_NEXT_VALID;
    EXPECT_FALSE(Place(2, 1000)) << "turret not in the snapshot";
    EXPECT_EQ(player->pose.origin[0], 1.0f);
}

} // namespace

namespace {

// A turret animation (entry 1, under the root 0) over height rows, each over its yaw columns,
// whose root motion starts at the row's height.
class CgPlayerTurretRowsTest : public XAnimTest {
protected:
    void Build(const std::vector<std::vector<float>> &rows)
    {
        m_rows.clear();
        m_columns.clear();
        unsigned int size = 2 + static_cast<unsigned int>(rows.size());
        for (const auto &row : rows)
            size += static_cast<unsigned int>(row.size());
        m_anims = XAnimCreateAnimList("turret", size, Hunk_AllocXAnimPrecache);
        XAnimBlend(m_anims, 0, "root", 1, 1, 0);
        XAnimBlend(m_anims, 1, "turret_legs", 2, static_cast<unsigned int>(rows.size()), 0);
        unsigned int next = 2 + static_cast<unsigned int>(rows.size());
        for (unsigned int i = 0; i < rows.size(); ++i) {
            m_rows.push_back(2 + i);
            m_columns.push_back(next);
            const std::string rowName = "turret_row" + std::to_string(i);
            if (rows[i].empty()) { // a plain animation where a row belongs
                Load(rowName, XAnimFileWriter().Frames(2));
                XAnimCreate(m_anims, 2 + i, rowName.c_str());
                continue;
            }
            XAnimBlend(m_anims, 2 + i, rowName.c_str(), next, static_cast<unsigned int>(rows[i].size()), 0);
            for (float z : rows[i]) {
                const std::string name = "turret_col" + std::to_string(next);
                Load(name, XAnimFileWriter().Frames(2).RootMotion(XAnimRotKeys::None(),
                                                                  XAnimTransKeys::Const({m_columnX, 0.0f, z})));
                XAnimCreate(m_anims, next++, name.c_str());
            }
        }
        XAnimProcessListFlags(m_anims);
        m_model.NameBones({"root", "b1"});
        m_obj = Object(m_model.Get(), m_anims);
    }
    void TearDown() override
    {
        m_model.ReleaseNames();
        XAnimTest::TearDown();
    }
    float Weight(unsigned int anim) const
    {
        const unsigned int info = XAnimFindInfo(m_obj->tree, anim);
        return info ? XAnimGetInfo(info)->state.goalWeight : 0.0f;
    }

    InMemoryModel m_model;
    XAnim_s *m_anims = nullptr;
    DObj *m_obj = nullptr;
    std::vector<unsigned int> m_rows;
    std::vector<unsigned int> m_columns; // first column of each row
    float m_columnX = 0.0f;              // every column's motion along x
};

TEST_F(CgPlayerTurretRowsTest, TheGunnersHeightBlendsTwoRowsAndTheGunsTurnTwoColumns)
{
    // Rows at heights 30 and 10 (two columns each), tried from the lower.
    Build({{30.0f, 30.0f}, {10.0f, 10.0f}});
    struct Case {
        float height, yaw;
        float high, low; // row weights
        float left, right; // the weighted rows' column weights
    } cases[] = {
        {20.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f},    // halfway between the rows, the gun straight
        {25.0f, 15.0f, 0.75f, 0.25f, 0.0f, 1.0f}, // a half increment turned: the right column
        {5.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f},     // below the lowest row: it alone
        {40.0f, -100.0f, 1.0f, 0.0f, 1.0f, 0.0f}, // above every row: the first, turned to the end
    };
    for (const Case &c : cases) {
        CG_WeighPlayerTurretRows(m_obj, 1, c.height, c.yaw, 30.0f);
        EXPECT_NEAR(Weight(m_rows[0]), c.high, 1e-5f) << c.height;
        EXPECT_NEAR(Weight(m_rows[1]), c.low, 1e-5f) << c.height;
        for (int row = 0; row < 2; ++row) {
            const bool weighted = (row == 0 ? c.high : c.low) > 0.0f;
            EXPECT_NEAR(Weight(m_columns[row]), weighted ? c.left : 0.0f, 1e-5f) << c.height << " row " << row;
            EXPECT_NEAR(Weight(m_columns[row] + 1), weighted ? c.right : 0.0f, 1e-5f) << c.height << " row " << row;
        }
    }
    // Rows of one height share nothing: the row the walk stopped at takes all.
    Build({{10.0f}, {10.0f}});
    CG_WeighPlayerTurretRows(m_obj, 1, 10.0f, 0.0f, 30.0f);
    EXPECT_NEAR(Weight(m_rows[1]), 1.0f, 1e-5f);
}

TEST_F(CgPlayerTurretRowsTest, ARowWithoutChildrenIsADropErrorNamingIt)
{
    Build({{30.0f}, {}});
    EXPECT_FALSE(Com_RunWithRecovery([&] { CG_WeighPlayerTurretRows(m_obj, 1, 5.0f, 0.0f, 30.0f); }));
    EXPECT_STREQ("\x15Player anim 'turret_row1' has no children", com_errorMessage);
    CoreTest_ClearPendingError();
}

} // namespace

namespace {

// A gunner on a turret turned a quarter: the turret animation of two rows of two columns blends
// halfway between the rows and places him where the blend's motion puts him in the turret's
// frame.
class CgPlayerTurretAnimTest : public CgPlayerTurretRowsTest {
protected:
    InMemoryModel turretModel{2, "cg_turret_anim_model"};
    std::vector<DObjModel> turretModels;
    std::vector<DObjModel> playerModels;
    std::optional<SkelMemoryScope> skelMemory;
    XAnimTree *tree = nullptr;
    player_anim_t turretAnim = {};
    WeaponDef turretDef = {};
    WeaponVariantDef turretVariant = {};
    int firstWeapon = 0;
    Weapon turretWeapon = {};
    CgameGlobals *cgameGlob = nullptr;
    centity_t *turret = nullptr;
    centity_t *player = nullptr;

    void SetUp() override
    {
        CgPlayerTurretRowsTest::SetUp();
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
        skelMemory.emplace();
        Com_InitDObj();
        cgameGlob = CG_GetLocalClientGlobals(0);
        cgameGlob->frametime = 50;
        turretModel.NameBones({"tag_origin", "tag_weapon"});
        turretModel.Local(1, {0, 0, 0, 32767}, {20.0f, 0.0f, 40.0f});
        turretModels.assign(1, {});
        turretModels[0].model = turretModel.Get();
        ASSERT_NE(Com_ClientDObjCreate(turretModels.data(), 1, nullptr, kTurret, 0), nullptr);
        turret = CG_GetEntity(0, kTurret);
        turret->nextState.number = kTurret;
        // The turret's weapon: the built-in default's values made a turret gun turning its gunner
        // 30 degrees a column, registered in the next slot.
        turretDef = *BG_GetWeaponDef(BG_MakeWeapon(0));
        turretDef.weaponClass = 7;
        turretDef.animHorRotateInc = 30.0f;
        turretVariant.szInternalName = "cg_turret_anim_gun";
        turretVariant.weapDef = &turretDef;
        firstWeapon = BG_GetNumWeapons();
        turretWeapon = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&turretVariant));
        ASSERT_TRUE(BG_IsKnownWeapon(turretWeapon));
        turret->nextState.weapon = turretWeapon;
        turret->flags |= CENT_FLAG_NEXT_VALID;
        Vec3Set(turret->pose.origin, 100.0f, 200.0f, 0.0f);
        Vec3Set(turret->pose.angles, 0.0f, 90.0f, 0.0f);
        player = CG_GetEntity(0, kPlayer);
        player->nextState.number = kPlayer;
        player->nextState.clientNum = kPlayer;
        player->nextState.otherEntityNum = kTurret;
        Vec3Set(player->pose.origin, 100.0f, 200.0f, 20.0f); // 20 below the gun
        clientinfo_t &ci = cgameGlob->bgs.clientinfo[kPlayer];
        ci.infoValid = 1;
        ci.legs.animationNumber = 1 | ANIM_TOGGLEBIT;
        turretAnim.flags = ANIMFL_TURRET;
        ci.legs.animation = &turretAnim;
    }
    void TearDown() override
    {
        if (turretWeapon.weaponData) {
            bg_weaponVariantDefs[BG_GetWeaponIndex(turretWeapon)] = nullptr;
            bg_lastParsedWeaponIndex = firstWeapon - 1;
        }
        skelMemory.reset();
        Com_SafeClientDObjFree(kTurret, 0);
        Com_SafeClientDObjFree(kPlayer, 0);
        if (tree)
            XAnimFreeTree(tree, XAnimTestTreeFree);
        Com_ShutdownDObj();
        CG_FreeLocalClientRecords();
        turretModel.ReleaseNames();
        CgPlayerTurretRowsTest::TearDown();
    }
    // The player's instance over the rows, its turret animation playing.
    void Player(const std::vector<std::vector<float>> &rows)
    {
        Build(rows);
        tree = XAnimCreateTree(m_anims, XAnimTestTreeAlloc);
        playerModels.assign(1, {});
        playerModels[0].model = m_model.Get();
        DObj *obj = Com_ClientDObjCreate(playerModels.data(), 1, tree, kPlayer, 0);
        ASSERT_NE(obj, nullptr);
        m_obj = obj; // the weights are read from the player's instance
        XAnimSetGoalWeightNoParents(obj, 0, 1.0f, 0.0f, 1.0f, 0, 0, false, -1);
        XAnimSetGoalWeightNoParents(obj, 1, 1.0f, 0.0f, 1.0f, 0, 0, false, -1);
    }
};

TEST_F(CgPlayerTurretAnimTest, TheBlendPlacesTheGunnerInTheTurretsFrame)
{
    // Rows whose motion starts 16 behind the gun, 10 and 30 below it.
    m_columnX = -16.0f;
    Player({{-10.0f, -10.0f}, {-30.0f, -30.0f}});
    CG_UpdatePlayerTurretAnims(0, player);
    EXPECT_NEAR(Weight(m_rows[0]), 0.5f, 1e-5f);
    EXPECT_NEAR(Weight(m_rows[1]), 0.5f, 1e-5f);
    EXPECT_NEAR(player->pose.origin[0], 100.0f, 1e-3f);
    // The gun 20 ahead along the turret's yaw of 90, the gunner 16 behind it.
    EXPECT_NEAR(player->pose.origin[1], 200.0f + 20.0f - 16.0f, 1e-3f);
    EXPECT_NEAR(player->pose.origin[2], 40.0f - 20.0f, 1e-3f);
    EXPECT_NEAR(AngleNormalize360(player->pose.angles[1]), 90.0f, 1e-3f);

    // Not a turret animation, or a weapon that is no turret's: he stays.
    Vec3Set(player->pose.origin, 1.0f, 2.0f, 3.0f);
    turretAnim.flags = 0;
    CG_UpdatePlayerTurretAnims(0, player);
    turretAnim.flags = ANIMFL_TURRET;
    turretDef.animHorRotateInc = 0.0f;
    CG_UpdatePlayerTurretAnims(0, player);
    player->nextState.otherEntityNum = 1023;
    CG_UpdatePlayerTurretAnims(0, player);
    EXPECT_EQ(player->pose.origin[0], 1.0f);
}

} // namespace
