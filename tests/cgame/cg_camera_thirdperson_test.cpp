// Whether the frame is drawn in third person, the death camera's clamp on the corpse and the
// turret view, on the local-client harness with the turret's model placed in the client game's world.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "bgame/bg_pmove.h"
#include "cgame/cg_camera_thirdperson.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "gfx_d3d/r_sunshadow.h"
#include "cgame/cg_view_turret.h"
#include "gfx_d3d/r_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "support/cg_camera_resets.h"
#include "support/cg_harness.h"
#include "support/cg_world_fixture.h"
#include "support/engine_env.h"
#include "support/xmodel_in_memory.h"
#include "universal/com_vector.h"

namespace {

// Drives three parts of the client game's camera code: the choice between first and third person,
// the clamp that keeps the death camera near its corpse, and the view from a mounted turret. The
// base fixture makes sure the dvars exist, points both snapshot pointers at the local client's own
// storage and clears camera state that outlasts a call. The turret fixture adds a world with a
// model in it, built after the base is ready and dropped before the base is taken down. A test
// then sets its inputs, runs the camera function and checks the client globals, the printed
// warnings or the vector changed in place.
constexpr int kTurret = 50;

// The drop error a step raised, "" for none.
template <class Fn> std::string DropOf(Fn &&fn)
{
    try {
        fn();
    } catch (const ComErrorUnwind &) {
        // The text is copied out before com_errorEntered goes back to 0, so the next step starts
        // with no error marked as entered.
        const std::string message = Com_GetErrorMessage();
        com_errorEntered = 0;
        return message;
    }
    return "";
}

void SetDvar(const char *name, const char *value)
{
    Dvar_SetFromStringByNameFromSource(name, value, DVAR_SOURCE_INTERNAL, 0);
}

class CgThirdPersonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Dvars outlast a single test, so each group is registered once; one name stands for its
        // whole group.
        if (!Dvar_FindByName("cg_fovScale"))
            CG_RegisterDvars();
        // The renderer's dvar; the client game only reads it.
        if (!Dvar_FindByName("r_enablePlayerShadow"))
            R_RegisterDvars();
        SetDvar("r_enablePlayerShadow", "0");
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
        // The third-person table writes its player state through nextSnap, so the pointers need
        // real storage behind them; TearDown sets both back to null.
        cgameGlob->snap = &cgameGlob->activeSnapshots[0];
        cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
        cgameGlob->nextSnap->ps.viewlocked_entNum = ENTITYNUM_NONE;
        CgTest_ResetTurretView(0);
        CgTest_ResetDeathCamWarnings();
    }
    void TearDown() override
    {
        SetDvar("cg_thirdPerson", "0");
        Dvar_Reset(Dvar_FindByName("r_enablePlayerShadow"), DVAR_SOURCE_INTERNAL);
        cgameGlob->snap = cgameGlob->nextSnap = nullptr;
    }
    CgHarness harness;
    CgameGlobals *cgameGlob = nullptr;
};

// The result has three values: 0 for first person, 1 for third person and 2 for first person with
// the player's shadow. A spectator ignores cg_thirdPerson, yet bit 1 of otherFlags lets it through
// and bit 16 of eFlags gives 1 without it. Bit 14 of eFlags holds the shadow value off.
TEST_F(CgThirdPersonTest, ASpectatorIsDrawnInFirstPersonUnlessALaterRuleAsksForThirdPerson)
{
    struct Case {
        const char *what;
        int pmType;
        int otherFlags;
        int eFlags;
        const char *thirdPerson;
        const char *shadow;
        int expected;
    } cases[] = {
        {"spectator with cg_thirdPerson", PM_SPECTATOR, 0, 0, "1", "0", 0},
        {"spectator following a player", PM_SPECTATOR, 1 << 1, 0, "1", "0", 1},
        {"spectator with the third-person entity flag", PM_SPECTATOR, 0, 1 << 16, "0", "0", 1},
        {"alive", PM_NORMAL, 0, 0, "0", "0", 0},
        {"alive with cg_thirdPerson", PM_NORMAL, 0, 0, "1", "0", 1},
        {"dead", PM_DEAD, 0, 0, "0", "0", 1},
        {"the player shadow", PM_NORMAL, 0, 0, "0", "1", 2},
        {"the player shadow in a vehicle", PM_NORMAL, 0, 1 << 14, "0", "1", 0},
    };
    for (const Case &c : cases) {
        player_state_t &ps = cgameGlob->nextSnap->ps;
        // Each input the rows vary is written on each pass, so no row inherits a flag or dvar from
        // the one before.
        ps.pm_type = c.pmType;
        ps.otherFlags = c.otherFlags;
        ps.eFlags = c.eFlags;
        SetDvar("cg_thirdPerson", c.thirdPerson);
        SetDvar("r_enablePlayerShadow", c.shadow);
        CG_UpdateThirdPerson(0, false);
        EXPECT_EQ(cgameGlob->renderingThirdPerson, c.expected) << c.what;
        EXPECT_EQ(R_IsFirstPersonPlayerShadowOn(0), c.expected == 2) << c.what;
    }
}

// The corpse root is 20 units from the player along y, so the clamp moves it from 120 to 100 + 15
// = 115 and leaves the height of 30 alone. The clamp works on each call, the warning does not: the
// four times span 4001 ms, so one warning at the start and one more by the end make 2.
TEST_F(CgThirdPersonTest, ACorpseRootTwentyUnitsAwayPullsTheCameraToFifteenAndWarnsOncePerFourSeconds)
{
    const vec3_t player = {100.0f, 100.0f, 0.0f};
    const std::string warning = "is moving tag 'j_mainroot' to much. Clamping camera. Distance 20";
    EnginePrintCapture capture;
    for (int time : {10000, 12000, 14000, 14001}) {
        vec3_t origin = {100.0f, 120.0f, 30.0f};
        CG_ClampDeathCamOrigin(origin, player, 0, time);
        EXPECT_FLOAT_EQ(origin[0], 100.0f);
        EXPECT_FLOAT_EQ(origin[1], 115.0f);
        EXPECT_FLOAT_EQ(origin[2], 30.0f);
    }
    EXPECT_EQ(capture.Count(warning), 2) << capture.Text();

    // Too low and too high are held at the player's height and 60 units above, each warned apart.
    vec3_t low = {100.0f, 100.0f, -5.0f}, high = {100.0f, 100.0f, 70.0f};
    // Both points are straight above or below the player, so the 15-unit clamp has nothing to do
    // and only the height changes. Sharing the time 20000 shows that one warning does not hold
    // back the other.
    CG_ClampDeathCamOrigin(low, player, 0, 20000);
    CG_ClampDeathCamOrigin(high, player, 0, 20000);
    EXPECT_FLOAT_EQ(low[2], 0.0f);
    EXPECT_FLOAT_EQ(high[2], 60.0f);
    EXPECT_TRUE(capture.Saw("to low. Will cause camera to go outside world. Distance -5"));
    EXPECT_TRUE(capture.Saw("to high. Will cause camera to go outside world. Distance 70"));
}

// The turret stands at (10, 20, 90) with its player tag 10 above its root.
class CgTurretViewTest : public CgThirdPersonTest {
protected:
    CgTurretViewTest()
    {
        turretModel.NameBones({"tag_origin", "tag_player"});
        turretModel.Local(1, {0, 0, 0, 32767}, {0.0f, 0.0f, 10.0f});
        plainModel.NameBones({"tag_origin", "tag_flash"});
    }
    void SetUp() override
    {
        // The base comes first because it finds cgameGlob and clears the turret sway. The turret
        // camera reads the predicted player state, not the snapshot's.
        CgThirdPersonTest::SetUp();
        world.emplace();
        const vec3_t origin = {10.0f, 20.0f, 90.0f};
        world->Place(kTurret, origin);
        world->GiveModel(kTurret, turretModel.Get());
        player_state_t &ps = cgameGlob->predictedPlayerState;
        ps.eFlags = EF_TURRET_DUCK;
        ps.viewlocked = 1;
        ps.viewlocked_entNum = kTurret;
        cgameGlob->renderingThirdPerson = 0;
    }
    void TearDown() override
    {
        // The world goes while the client globals it was built on are still set up.
        world.reset();
        CgThirdPersonTest::TearDown();
    }
    // One turret frame at the time with the player looking at the yaw; the view's sway offset.
    float Frame(int time, float yaw)
    {
        cgameGlob->time = time;
        cgameGlob->predictedPlayerState.viewangles[1] = yaw;
        // The view is measured from the tag's place, 90 + 10 = 100 high, so a result of 0 means
        // that the eye sits exactly on the bone and there is no sway.
        Vec3Clear(cgameGlob->refdefViewAngles);
        CG_OffsetTurretView(0);
        const vec3_t bone = {10.0f, 20.0f, 100.0f};
        vec3_t offset;
        Vec3Sub(cgameGlob->refdef.vieworg, bone, offset);
        return Vec3Length(offset);
    }
    InMemoryModel turretModel{2, "turret_model"};
    InMemoryModel plainModel{2, "turret_without_player_tag"};
    std::optional<CgWorldFixture> world;
};

TEST_F(CgTurretViewTest, ATurretWithoutThePlayerBoneDropsAndOneWithoutAModelLeavesTheView)
{
    // The turret is taken out and placed again to change its model; the second time it gets none,
    // and the call has to return without a drop.
    world->Remove(kTurret);
    const vec3_t origin = {10.0f, 20.0f, 90.0f};
    world->Place(kTurret, origin);
    world->GiveModel(kTurret, plainModel.Get());
    EXPECT_EQ(DropOf([] { CG_OffsetTurretView(0); }), "\x15Turret has no bone: tag_player");
    world->Remove(kTurret);
    world->Place(kTurret, origin);
    EXPECT_EQ(DropOf([] { CG_OffsetTurretView(0); }), "");
}

TEST_F(CgTurretViewTest, APauseOverThreeHundredMillisecondsStartsTheSwayFromTheCurrentAim)
{
    EXPECT_EQ(Frame(1000, 0.0f), 0.0f);
    const float swayed = Frame(1050, 20.0f);
    EXPECT_GT(swayed, 0.5f);

    CgTest_ResetTurretView(0);
    Frame(1000, 0.0f);
    // This is the 20-degree turn that swayed the view above; only the gap differs, 301 ms instead
    // of 50, and the stored angles jump to the new aim.
    EXPECT_EQ(Frame(1301, 20.0f), 0.0f);
    EXPECT_EQ(cg_turretViews[0].lastTime, 1301);
    EXPECT_EQ(cg_turretViews[0].sway.prevAngles[1], 20.0f);
    // A clock that went back counts as a pause too.
    EXPECT_EQ(Frame(900, 40.0f), 0.0f);
}

} // namespace
