// Automatic fire of other shooters: simulations replay the shot at the weapon's own interval while
// pings come, end on silence, on a stopped shooter or a finished burst, mask nearer against farther
// shots, and leave nothing behind across a pause.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cg_weapon_sound_fixture.h"
#include "cgame/cg_weapon_fire_events.h"
#include "support/cg_autosims_counts.h"
#include "support/engine_env.h"

namespace {

// Drives simulated automatic fire with pings and timed frames, then judges it by the sounds
// captured, the simulation table and the counts of active simulations and queued shots. A test
// adds a weapon, sets up a shooter, pings with the shot and lets Frames advance the time; a ping
// that gets a simulation makes no sound until frames run. The last two tests come in through the
// fire events instead of pinging directly. The table outlives a round, so loops over several cases
// clear it at the end of each round, and settings that a test changes are put back.
constexpr const char *kFire = "cgt_rifle_fire";

using CgAutoSims = CgWeaponSoundTest;

TEST_F(CgAutoSims, PingsOfOneShooterKeepOneSimFiringAtTheWeaponsInterval)
{
    struct Case {
        bool perk;
        int fireTime;
        int frameMs;
        int interval;
    };
    // With the perk the interval is three quarters of the fire time: 100 ms becomes 75. That case
    // runs 5 ms frames because 75 is not a multiple of 10, so 10 ms frames could not show gaps of
    // exactly 75.
    const Case cases[] = {{false, 100, 10, 100}, {true, 100, 5, 75}};
    for (const Case &c : cases) {
        const Weapon rifle = AddWeapon(Rifle(c.fireTime));
        Shooter(7, rifle);
        WeaponShotSound shot = Shot(7, rifle);
        shot.rateOfFirePerk = c.perk;
        sounds.Clear();
        // Both cases ping every 50 ms, as 5 frames of 10 ms or 10 frames of 5 ms, well inside the
        // 200 ms of silence that a simulation survives.
        const int framesPerPing = 50 / c.frameMs;
        for (int frame = 0; frame < 60; ++frame) {
            if (frame % framesPerPing == 0)
                CG_SndPingAutoSim(shot);
            Frames(1, c.frameMs);
        }
        EXPECT_EQ(1, CgTest_CountActiveAutoSims()) << "pings of one shooter, weapon and tag share a simulation";
        const std::vector<int> gaps = Gaps(kFire);
        ASSERT_GE(gaps.size(), 2u) << c.perk;
        for (int gap : gaps)
            EXPECT_EQ(c.interval, gap) << "perk " << c.perk;
        CG_ClearAutoSims();
    }
}

TEST_F(CgAutoSims, SimulationsEndOnSilenceAStoppedShooterOrAStop)
{
    // The fire time of 1000 ms is far longer than the silence tested, so the simulation has to end
    // by the age of its last ping and not by its rate of fire.
    const Weapon rifle = AddWeapon(Rifle(1000));
    centity_t *cent = Shooter(7, rifle);
    CG_SndPingAutoSim(Shot(7, rifle));
    Frames(200, 1);
    EXPECT_EQ(1, CgTest_CountActiveAutoSims()) << "200 ms of silence";
    // The limit is inclusive: at 200 ms the simulation still lives, and one more millisecond ends
    // it.
    Frames(1, 1);
    EXPECT_EQ(0, CgTest_CountActiveAutoSims()) << "201 ms after the last ping";

    CG_SndPingAutoSim(Shot(7, rifle));
    // Clearing the entity's flags makes the shooter count as no longer firing. The first
    // simulation ends for that reason in the next frame, though its ping is only 10 ms old.
    cent->nextState.lerp.eFlags = 0;
    WeaponShotSound last = Shot(7, rifle);
    // A different flash tag keeps this ping from joining the first simulation, so one that fired
    // its last round and one that did not stand side by side.
    last.flashTag = 99;
    last.lastShot = 1;
    CG_SndPingAutoSim(last);
    Frames(1, 10);
    ASSERT_EQ(1, CgTest_CountActiveAutoSims()) << "a player that stopped firing ends, unless it fired its last round";
    // The first ping took slot 0 and the one with tag 99 took slot 1, so this shows which of the
    // two survived.
    EXPECT_EQ(99u, cg_autoSims[1].shot.flashTag);

    CG_StopAutoSims(static_cast<uint32_t>(last.soundEnt));
    EXPECT_EQ(0, CgTest_CountActiveAutoSims());
}

TEST_F(CgAutoSims, AThreeRoundBurstWaitsForAPingAfterTheCompleteBurst)
{
    const Weapon burst = AddWeapon(Rifle(50, 3));
    Shooter(7, burst);
    const WeaponShotSound shot = Shot(7, burst);
    // Three pings arrive by 80 ms and the frames run to 190 ms. At 50 ms a shot, a fourth would
    // fall due within that time if the burst did not hold it back. The last ping is then 110 ms
    // old, so silence has not ended the simulation either.
    for (int t = 0; t < 190; t += 10) {
        if (t == 0 || t == 40 || t == 80)
            CG_SndPingAutoSim(shot);
        Frames(1, 10);
    }
    EXPECT_EQ(3, sounds.Count(kFire)) << "three shots, then silence while the burst's pings are counted";
    EXPECT_EQ(1, CgTest_CountActiveAutoSims());
    CG_SndPingAutoSim(shot);
    Frames(8, 10);
    EXPECT_EQ(4, sounds.Count(kFire)) << "a ping after three starts the next burst";
}

TEST_F(CgAutoSims, WithEverySimBusyANewShooterIsWarnedAndPlayedAtOnce)
{
    const Weapon rifle = AddWeapon(Rifle());
    // Different entities never share a simulation, so this loop fills every slot.
    for (int i = 0; i < CG_AUTO_SIMS; ++i) {
        Shooter(100 + i, rifle, true, ET_GENERAL);
        CG_SndPingAutoSim(Shot(100 + i, rifle));
    }
    EXPECT_EQ(CG_AUTO_SIMS, CgTest_CountActiveAutoSims());
    // No frame has run, so nothing has sounded yet; the single entry found after the next ping can
    // come only from the shot played directly.
    EXPECT_TRUE(sounds.Entries().empty());
    Shooter(300, rifle, true, ET_GENERAL);
    EnginePrintCapture prints;
    CG_SndPingAutoSim(Shot(300, rifle));
    EXPECT_EQ(1, prints.Count("WARNING: ran out of automatic sims???\n"));
    ASSERT_EQ(1u, sounds.Entries().size());
    EXPECT_EQ(CG_MakeSoundEntHandle(0, 300), sounds.Entries()[0].entHandle);
    // The extra shooter pushes out none of the running simulations.
    EXPECT_EQ(CG_AUTO_SIMS, CgTest_CountActiveAutoSims());
}

TEST_F(CgAutoSims, ANearerShotMasksAFartherOneFromWithin30Degrees)
{
    struct Case {
        float degrees;
        bool window;
        int heard;
    };
    // The same 20 degrees gives one sound with the window on and two with it off, while 40 degrees
    // is outside the window and leaves both audible.
    const Case cases[] = {{20.0f, true, 1}, {40.0f, true, 2}, {20.0f, false, 2}};
    const Weapon rifle = AddWeapon(Rifle());
    for (const Case &c : cases) {
        EngineEnv_SetBool("snd_autosim_window", c.window);
        sounds.Clear();
        Shooter(7, rifle, true, ET_GENERAL);
        Shooter(8, rifle, true, ET_GENERAL);
        WeaponShotSound near = Shot(7, rifle);
        WeaponShotSound far = Shot(8, rifle);
        const float radians = c.degrees * 3.14159265f / 180.0f;
        // The farther shot is placed 1000 units out and turned by the case's angle: 20 degrees
        // gives about (940, 342).
        far.origin[0] = 1000.0f * std::cos(radians);
        far.origin[1] = 1000.0f * std::sin(radians);
        CG_SndPingAutoSim(near);
        CG_SndPingAutoSim(far);
        // Two frames are needed because a shot is queued in one frame and played in a later one.
        Frames(2, 10);
        // This must stop the test on a wrong count, since the next line reads the first entry.
        // When both are heard, the nearer shot still comes first.
        ASSERT_EQ(c.heard, static_cast<int>(sounds.Entries().size())) << c.degrees << " " << c.window;
        EXPECT_EQ(CG_MakeSoundEntHandle(0, 7), sounds.Entries()[0].entHandle) << "the nearer one is heard";
        CG_ClearAutoSims();
    }
    EngineEnv_SetBool("snd_autosim_window", true); // its default, as later tests expect
}

TEST_F(CgAutoSims, APauseMakesNoShotsAndLeavesNoQueuedShotBehind)
{
    const Weapon rifle = AddWeapon(Rifle(100));
    Shooter(7, rifle);
    CG_SndPingAutoSim(Shot(7, rifle));
    // One frame queues the shot without playing it, which is the state the pause has to preserve.
    Frames(1, 10);
    ASSERT_EQ(1, CgTest_CountPendingShots());
    EngineEnv_SetInt("cl_paused", 1);
    Frames(5, 10);
    EXPECT_TRUE(sounds.Entries().empty()) << "nothing plays while paused";
    EXPECT_EQ(1, CgTest_CountPendingShots());
    EngineEnv_SetInt("cl_paused", 0);
    // Even with the paused frames counted, only 70 ms have gone by, less than the 100 ms interval,
    // so no second shot is due and the queue must end empty.
    Frames(1, 10);
    EXPECT_EQ(1, sounds.Count(kFire)) << "the shot queued before the pause plays";
    EXPECT_EQ(0, CgTest_CountPendingShots()) << "its slot is free again";
}

TEST_F(CgAutoSims, FireEventsOfOtherShootersAutomaticWeaponsGoThroughASim)
{
    struct Case {
        const char *what;
        int fireType;
        bool firstPerson;
        bool listenerBit;
        bool scripted;
        bool autoSim;
        bool startFireSound;
        bool simulated;
    };
    // Fire types 0 and 3 can be simulated and 1 cannot. Most rows differ from a simulated one in a
    // single condition, so a failure points to that condition; the two own shots differ only in
    // the listener bit.
    const Case cases[] = {
        {"remote automatic", 0, false, false, false, true, false, true},
        {"own first-person shot", 0, true, false, false, true, false, false},
        {"own shot in the kill camera", 0, true, true, false, true, false, true},
        {"single shot", 1, false, false, false, true, false, false},
        {"remote burst with a start-fire sound", 3, false, false, false, true, true, false},
        {"remote burst", 3, false, false, false, true, false, true},
        {"scripted", 0, false, false, true, true, false, false},
        {"snd_autoSim off", 0, false, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        WeaponDef def = Rifle(100, c.fireType);
        def.startFireSound = c.startFireSound ? "cgt_burst_start" : nullptr;
        const Weapon weapon = AddWeapon(def);
        Shooter(7, weapon);
        EngineEnv_SetBool("snd_autoSim", c.autoSim);
        sounds.Clear();
        uint32_t handle = CG_MakeSoundEntHandle(0, 7);
        // Bit 20 is added beside the entity in the sound handle; with it set, even a first-person
        // shot goes to a simulation.
        if (c.listenerBit)
            handle |= 1u << 20;
        const float origin[3] = {500.0f, 0.0f, 0.0f};
        const float dir[3] = {1.0f, 0.0f, 0.0f};
        CG_WeaponFireSingle(0, handle, weapon, false, c.firstPerson, false, false, origin, dir, 0, false, c.scripted,
                            false);
        EXPECT_EQ(c.simulated ? 1 : 0, CgTest_CountActiveAutoSims()) << c.what;
        // Each shot takes exactly one road: a simulated one is silent here because no frame has
        // run, and any other plays one sound at once.
        EXPECT_EQ(c.simulated ? 0u : 1u, sounds.Entries().size()) << c.what;
        CG_ClearAutoSims();
    }
    // The last case leaves the setting off, so it is turned on again for the tests that follow.
    EngineEnv_SetBool("snd_autoSim", true);
}

// The fire event's and the fake-fire event's simulations carry the shot each describes; a turret's
// shots are marked as such on both roads.
TEST_F(CgAutoSims, FireAndFakeFireSimulateTheShotTheyDescribe)
{
    WeaponDef turretDef = Rifle();
    // The weapon class is the one thing that sets the turret apart from the rifle, so the turret
    // mark must derive from it.
    turretDef.weaponClass = 7;
    const Weapon rifle = AddWeapon(Rifle());
    const Weapon turret = AddWeapon(turretDef);
    const float origin[3] = {500.0f, 20.0f, 30.0f};
    const float dir[3] = {0.0f, 1.0f, 0.0f};
    for (const Weapon weapon : {rifle, turret}) {
        const bool isTurret = weapon.weaponData == turret.weaponData;
        Shooter(7, weapon);
        const uint32_t handle = CG_MakeSoundEntHandle(0, 7);
        CG_WeaponFireSingle(0, handle, weapon, false, false, true, true, origin, dir, 9, true, false, false);
        // The fake fire names entity 8, so it gets a simulation of its own beside that of entity
        // 7. Its last argument is the shot limit, 4, where the fire event above passes flash tag
        // 9.
        CG_StartFakeFireSim(0, CG_MakeSoundEntHandle(0, 8), weapon, origin, dir, 4);
        ASSERT_EQ(2, CgTest_CountActiveAutoSims()) << isTurret;
        // The two are told apart by their fake-fire mark and not by slot, so the order in which
        // slots are taken does not matter. The count of 2 asserted above guarantees that the
        // checks run for both.
        for (const AutoFireSim &sim : cg_autoSims) {
            if (!sim.used)
                continue;
            const WeaponShotSound &shot = sim.shot;
            const bool fake = shot.fakeFire != 0;
            EXPECT_EQ(static_cast<int32_t>(CG_MakeSoundEntHandle(0, fake ? 8 : 7)), shot.soundEnt) << fake;
            EXPECT_EQ(weapon.weaponData, shot.weapon.weaponData) << fake;
            EXPECT_EQ(30.0f, shot.origin[2]) << fake;
            EXPECT_EQ(1.0f, shot.direction[1]) << fake;
            EXPECT_EQ(isTurret, shot.turretClass != 0) << fake;
            EXPECT_EQ(fake ? 0u : 9u, shot.flashTag) << fake;
            EXPECT_EQ(fake ? 4 : 0, shot.shotLimit) << fake;
            // The fire event must carry all three flags it was given; for the fake fire it is
            // enough that one of them is clear.
            EXPECT_EQ(!fake, shot.leftHand && shot.lastShot && shot.rateOfFirePerk) << fake;
        }
        CG_ClearAutoSims();
    }
}

} // namespace
