// Barrel spin of players' miniguns, the airburst lase carried by the user command, and the turn
// limits heavy weapons put on the view.
#include <gtest/gtest.h>

#include <vector>

#include "bgame/bg_weapon_fire.h"
#include "cg_weapon_sound_fixture.h"
#include "cgame/cg_weapon_minigun.h"
#include "client/client.h"
#include "support/cg_usercmd_capture.h"
#include "support/engine_env.h"

namespace {

class CgWeaponMinigun : public CgWeaponSoundTest {
protected:
    void SetUp() override
    {
        CgWeaponSoundTest::SetUp();
        CG_ResetWeaponSpins(0);
        CG_ResetAirburst(0);
        // Half a second is ten of the 50 ms frames that Hold builds, and the frame numbers
        // expected below rest on this value.
        EngineEnv_SetFloat("cg_airburstLaseTime", 0.5f);
        EngineEnv_SetFloat("cg_airburstStrafeRestriction", 0.05f);
        EngineEnv_SetFloat("cg_airburstCameraRestriction", 0.05f);
    }
    void TearDown() override
    {
        // The tests write the weapon and the aim fraction into the shared predicted state, so it
        // is emptied before the base fixture is taken down.
        cgameGlob->predictedPlayerState = player_state_t{};
        CG_ResetAirburst(0);
        CgWeaponSoundTest::TearDown();
    }
    // A remote player carrying the weapon, known to the client infos.
    centity_t *Carrier(int clientNum, Weapon weapon)
    {
        cg_client_info_t &ci = cgameGlob->clientinfo[clientNum];
        ci.infoValid = 1;
        ci.attachedVehEntNum = 1023;
        return Shooter(clientNum, weapon, false);
    }
    // The local player aims an airburst weapon fully down its sights.
    Weapon AimAirburst(int activateDist)
    {
        // The lase tests need both an airburst weapon and an aim fraction of exactly 1; a fraction
        // of 0.9 already counts as having left the sights.
        WeaponDef def = Rifle();
        def.airburstWeapon = 1;
        def.projectileActivateDist = activateDist;
        const Weapon weapon = AddWeapon(def);
        cgameGlob->predictedPlayerState.weapon = weapon;
        cgameGlob->predictedPlayerState.fWeaponPosFrac = 1.0f;
        return weapon;
    }
    // Frames of 50 ms with the lase button held (or not); the commands they built.
    void Hold(CgUserCmdCapture &cmds, int frames, bool down = true, int8_t right = 0)
    {
        for (int i = 0; i < frames; ++i) {
            // The clock moves before the command is built, so command i of a fresh capture comes i
            // * 50 ms after the first one. The right argument is the sideways movement put in the
            // command.
            cgameGlob->time += 50;
            cmds.Frame(down ? static_cast<uint32_t>(CG_BUTTON_LASE) : 0u, 0, right);
        }
    }
    // The numbers returned are places in the capture's whole command list, so they keep counting
    // over several Hold calls on the same capture.
    static std::vector<int> Marked(const CgUserCmdCapture &cmds)
    {
        std::vector<int> frames;
        for (size_t i = 0; i < cmds.Commands().size(); ++i) {
            if (cmds.Commands()[i].buttons[1] & CG_BUTTON_AIRBURST_MARK)
                frames.push_back(static_cast<int>(i));
        }
        return frames;
    }
};

TEST_F(CgWeaponMinigun, SpinFollowsSpinUpAndDownTimesAndTurnsTheBarrel)
{
    WeaponDef def = Rifle();
    def.fireType = FIRETYPE_MINIGUN;
    // At 64 ms a frame the spin gains 1/8 a frame on the way up (512 / 64 = 8 frames) and loses
    // 1/16 on the way down (1024 / 64 = 16 frames). These fractions are exact in binary, which
    // lets the test compare with 1.0 and count frames without a tolerance.
    def.spinUpTime = 512;
    def.spinDownTime = 1024;
    def.spinRate = 10.0f;
    const Weapon minigun = AddWeapon(def);
    centity_t *cent = Carrier(5, minigun);
    const CgWeaponSpin *spin = CG_GetWeaponSpin(0, 5);
    cgameGlob->frametime = 64;
    cent->nextState.lerp.eFlags = 0x40;
    for (int i = 0; i < 8; ++i)
        CG_UpdateMinigunSpin(0, cgameGlob, cent);
    EXPECT_EQ(1.0f, spin->spin) << "full after spinUpTime of frames";
    cent->nextState.lerp.eFlags = 0;
    int frames = 0;
    // The limit of 100 frames ends the loop if the spin never reaches zero; the count of 16 then
    // fails instead of the test hanging.
    while (spin->spin > 0.0f && frames < 100) {
        const float before = spin->barrelAngle;
        CG_UpdateMinigunSpin(0, cgameGlob, cent);
        // This is read after the update, so the last frame, in which the spin reaches zero, is not
        // held to the minimum turn.
        const bool turning = spin->spin > 0.01f;
        ++frames;
        float turned = spin->barrelAngle - before;
        // The barrel angle wraps at 360, so a step from 350 to 20 reads as -330 and becomes the 30
        // degrees really turned.
        if (turned < 0.0f)
            turned += 360.0f;
        if (turning) {
            EXPECT_GE(turned, 5.0f) << "frame " << frames;
        }
    }
    EXPECT_EQ(16, frames) << "empty after spinDownTime of frames";

    def.spinUpTime = 0;
    const Weapon instant = AddWeapon(def);
    cent = Carrier(6, instant);
    cent->nextState.lerp.eFlags = 0x40;
    // A frame of one millisecond is enough to go from rest to full spin, which shows that a zero
    // time is handled without a division that yields no usable number.
    cgameGlob->frametime = 1;
    CG_UpdateMinigunSpin(0, cgameGlob, cent);
    EXPECT_EQ(1.0f, CG_GetWeaponSpin(0, 6)->spin) << "spinUpTime 0 spins up in a millisecond";

    // Client 6 was left at full spin by the check before, so the zero also shows that changing to
    // a weapon without spin drops the old spin in one update, with no spin-down.
    const Weapon rifle = AddWeapon(Rifle());
    cent = Carrier(6, rifle);
    CG_UpdateMinigunSpin(0, cgameGlob, cent);
    EXPECT_EQ(0.0f, CG_GetWeaponSpin(0, 6)->spin) << "a weapon that does not spin";
}

TEST_F(CgWeaponMinigun, ASpinningUpMinigunPlaysItsStartSpinOnce)
{
    WeaponDef def = Rifle();
    def.fireType = FIRETYPE_MINIGUN;
    def.spinUpTime = 1000;
    def.spinDownTime = 1000;
    def.startSpinSound = "cgt_spin_start";
    def.stopSpinSound = "cgt_spin_stop";
    const Weapon minigun = AddWeapon(def);
    centity_t *cent = Carrier(5, minigun);
    cgameGlob->frametime = 50;
    cent->nextState.lerp.eFlags = 0x40;
    // Full spin takes 20 frames of 50 ms, so the other 10 run at full speed with the flag still
    // set and must not start the sound again. The same holds on the way down, where 10 frames pass
    // at rest.
    for (int i = 0; i < 30; ++i)
        CG_UpdateMinigunSpin(0, cgameGlob, cent);
    cent->nextState.lerp.eFlags = 0;
    for (int i = 0; i < 30; ++i)
        CG_UpdateMinigunSpin(0, cgameGlob, cent);
    EXPECT_EQ(1, sounds.Count("cgt_spin_start"));
    EXPECT_EQ(1, sounds.Count("cgt_spin_stop"));
}

TEST_F(CgWeaponMinigun, AHeldLaseMarksADistanceOnceUntilTheButtonIsReleased)
{
    AimAirburst(200);
    CG_SetRangeFinderDistance(0, 1000);
    CgUserCmdCapture cmds;
    Hold(cmds, 20);
    // Command 0 starts the timer. Command 10 comes exactly 500 ms later, which is not yet past the
    // lase time, so command 11 at 550 ms is the one that marks. The lasing bit is still set on
    // that command and goes off from command 12, though the button stays down.
    ASSERT_EQ(std::vector<int>{11}, Marked(cmds)) << "the first frame past cg_airburstLaseTime";
    EXPECT_EQ(1000, cmds.Commands()[11].airburstMarkDistance);
    for (int i = 0; i <= 11; ++i)
        EXPECT_TRUE(cmds.Commands()[i].buttons[1] & CG_BUTTON_LASING) << i;
    for (int i = 12; i < 20; ++i)
        EXPECT_FALSE(cmds.Commands()[i].buttons[1] & CG_BUTTON_LASING) << i;
    EXPECT_EQ(1000u, CG_GetAirburstState(0)->lasedDistance);
    // The release is command 20, so the new press starts its timer at command 21 and marks at 21 +
    // 11 = 32.
    Hold(cmds, 1, false);
    Hold(cmds, 12);
    EXPECT_EQ((std::vector<int>{11, 32}), Marked(cmds)) << "a new press lases again";
}

TEST_F(CgWeaponMinigun, TheMarkedDistanceIsTheTraceAtLeastTheActivationAndFitsTheCommand)
{
    struct Case {
        uint32_t range;
        int activate;
        int marked;
    };
    // A range of 0 stays 0 and is not raised to the activation distance, while 100 is raised to
    // 200. The command holds at most 65535, so 70000 is cut to that and does not wrap round to
    // 4464.
    const Case cases[] = {{0, 200, 0}, {100, 200, 200}, {1000, 200, 1000}, {70000, 200, 65535}, {65535, 0, 65535}};
    for (const Case &c : cases) {
        // Without the reset the state of the lase finished in the previous row would carry over,
        // and the mark would not fall on command 11 of the new capture.
        CG_ResetAirburst(0);
        AimAirburst(c.activate);
        CG_SetRangeFinderDistance(0, c.range);
        CgUserCmdCapture cmds;
        Hold(cmds, 12);
        ASSERT_EQ(std::vector<int>{11}, Marked(cmds)) << c.range;
        EXPECT_EQ(c.marked, cmds.Commands()[11].airburstMarkDistance) << c.range;
    }
}

TEST_F(CgWeaponMinigun, StrafingOrLeavingTheSightsRestartsTheLase)
{
    AimAirburst(0);
    CG_SetRangeFinderDistance(0, 800);
    CgUserCmdCapture cmds;
    Hold(cmds, 8);
    Hold(cmds, 1, true, 127);
    Hold(cmds, 11);
    // The strafe is command 8 and the timer runs anew from that same command, so the mark falls at
    // 8 + 11 = 19.
    EXPECT_EQ(std::vector<int>{19}, Marked(cmds)) << "the strafe restarted the timer";
    CgUserCmdCapture unaimed;
    CG_ResetAirburst(0);
    Hold(unaimed, 5);
    cgameGlob->predictedPlayerState.fWeaponPosFrac = 0.9f;
    Hold(unaimed, 1);
    cgameGlob->predictedPlayerState.fWeaponPosFrac = 1.0f;
    Hold(unaimed, 12);
    // Unlike the strafe, the command out of full aim (number 5) does not start the timer itself.
    // The next aimed command, number 6, does, which gives 6 + 11 = 17.
    EXPECT_EQ(std::vector<int>{17}, Marked(unaimed)) << "leaving full aim restarted it";
}

TEST_F(CgWeaponMinigun, PickingUpClearsTheDistanceWhenNoHeldWeaponBurstsInTheAir)
{
    const Weapon airburst = AimAirburst(0);
    const Weapon rifle = AddWeapon(Rifle());
    player_state_t ps{};
    // Slot 4 is used while the slots before it are empty, so a search that stopped at the first
    // empty slot would fail. The predicted state still carries the airburst weapon in both calls,
    // so the answer has to come from the player state passed in.
    ps.heldWeapons[4].weapon = airburst;
    CG_GetAirburstState(0)->lasedDistance = 900;
    CG_ClearAirburstDistanceIfNone(0, &ps);
    EXPECT_EQ(900u, CG_GetAirburstState(0)->lasedDistance);
    ps.heldWeapons[4].weapon = rifle;
    CG_ClearAirburstDistanceIfNone(0, &ps);
    EXPECT_EQ(0u, CG_GetAirburstState(0)->lasedDistance);
}

TEST_F(CgWeaponMinigun, TheViewWeaponsTurnSpeedsLimitTheViewUnlessOneIsZero)
{
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    ASSERT_TRUE(cl);
    struct Case {
        float vert;
        float hor;
        float pitchLimit;
        float yawLimit;
    };
    // The order of the rows matters. The two rows with a zero in one speed expect the 45 and 90
    // left by the first row, since a zero in either speed leaves both limits untouched. The last
    // row shows that they can still change.
    const Case cases[] = {{45.0f, 90.0f, 45.0f, 90.0f}, {30.0f, 0.0f, 45.0f, 90.0f}, {0.0f, 60.0f, 45.0f, 90.0f},
                          {20.0f, 60.0f, 20.0f, 60.0f}};
    for (const Case &c : cases) {
        WeaponDef def = Rifle();
        def.maxVertTurnSpeed = c.vert;
        def.maxHorTurnSpeed = c.hor;
        cgameGlob->predictedPlayerState.weapon = AddWeapon(def);
        CG_UpdateViewTurnLimits(0);
        EXPECT_EQ(c.pitchLimit, cl->pitchSpeedLimit) << c.vert << " " << c.hor;
        EXPECT_EQ(c.yawLimit, cl->yawSpeedLimit) << c.vert << " " << c.hor;
    }
    // The client globals outlive this test, so the limits are set back to zero for the tests that
    // follow.
    cl->pitchSpeedLimit = 0.0f;
    cl->yawSpeedLimit = 0.0f;
}

} // namespace
