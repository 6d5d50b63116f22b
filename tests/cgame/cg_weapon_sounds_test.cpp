// Weapon sounds: the shot's alias by view, last round and burst layer with its shell casing, the
// minigun's spin sounds and pitch, and the view model's sound-map and laser notes.
#include <gtest/gtest.h>

#include <string>

#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_state.h"
#include "cg_weapon_sound_fixture.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_weapon_fire.h"
#include "cgame_mp/cg_compass_icons.h"
#include "clientscript/scr_stringlist.h"
#include "sound/snd_banks.h"
#include "sound/snd_duck.h"
#include "sound/snd_queue.h"
#include "sound/snd_jobs_fixture.h"
#include "sound/snd_running_fixture.h"
#include "sound/snd_util.h"
#include "support/engine_env.h"
#include "support/game_script_tree.h"
#include "support/gsc_function_writer.h"
#include "support/sample_map.h"
#include "support/scr_gscobj_writer.h"
#include "support/console_test_support.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_vm_threads.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

namespace {

using CgWeaponSounds = CgWeaponSoundTest;

// The expected names are in queue order, so a case checks the sequence as well as the set: the
// shot first, then the burst layer if there is one, then the casing. A casing name is a stem that
// gets a surface suffix, so "cgt_brass" is heard as "cgt_brass_default". The last-round sound
// replaces the fire sound, while the burst's start sound is added to it.
TEST_F(CgWeaponSounds, AShotSoundsByViewLastRoundAndBurstWithItsCasing)
{
    struct Case {
        const char *what;
        bool firstPerson;
        bool lastShot;
        bool burstFirstShot;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"a remote shot", false, false, false, {"cgt_rifle_fire", "cgt_brass_default"}},
        {"a remote last round", false, true, false, {"cgt_last", "cgt_brass_default"}},
        {"the first shot of a burst", false, false, true, {"cgt_rifle_fire", "cgt_start", "cgt_brass_default"}},
        {"the own view", true, false, false, {"cgt_rifle_fire_plr", "cgt_brass_plr_default"}},
    };
    WeaponDef def = Rifle();
    def.lastShotSound = "cgt_last";
    def.startFireSound = "cgt_start";
    def.shellCasing = "cgt_brass";
    def.shellCasingPlayer = "cgt_brass_plr";
    const Weapon rifle = AddWeapon(def);
    for (const Case &c : cases) {
        centity_t *cent = Shooter(40, rifle, true, ET_GENERAL);
        // A remote shot sets CENT_FLAG_FIRED_RIGHT on this entity. Without the reset, the flag
        // left by the remote cases would still be set in the own-view case, which expects no
        // flash.
        cent->flags = 0;
        sounds.Clear();
        WeaponShotSound shot = Shot(40, rifle);
        shot.firstPerson = c.firstPerson;
        shot.lastShot = c.lastShot;
        shot.burstFirstShot = c.burstFirstShot;
        CG_SndWeaponFire(shot);
        // The size check is fatal because the loop below indexes the recorded entries by the
        // expected count.
        ASSERT_EQ(c.heard.size(), sounds.Entries().size()) << c.what;
        for (size_t i = 0; i < c.heard.size(); ++i) {
            EXPECT_EQ(SND_GetAliasId(c.heard[i].c_str()), sounds.Entries()[i].aliasId) << c.what << " " << c.heard[i];
            EXPECT_EQ(static_cast<uint32_t>(shot.soundEnt), sounds.Entries()[i].entHandle) << c.what;
            // Shot places its origin at 500 plus the entity number, so entity 40 is heard from
            // 540.
            EXPECT_EQ(540.0f, sounds.Entries()[i].origin[0]);
        }
        EXPECT_EQ(!c.firstPerson, (cent->flags & CENT_FLAG_FIRED_RIGHT) != 0)
            << c.what << ": the world model of another shooter flashes";
    }
}

// The sounds depend on the step from the previous spin to the current one, not on the current
// value alone, so each case passes both directly and no clock or firing state is involved.
TEST_F(CgWeaponSounds, MinigunSpinSoundsPlayOnceAtTheirCrossings)
{
    struct Case {
        float previous;
        float spin;
        int start;
        int stop;
    };
    // Going from 0.19 to exactly 0.2 already plays the start sound, while 0.25 to 0.5 is past the
    // crossing and stays silent. The stop sound belongs to leaving full spin: 1.0 to 0.95 plays
    // it, but 0.95 to 0.9 does not repeat it.
    const Case cases[] = {
        {0.1f, 0.25f, 1, 0}, {0.19f, 0.2f, 1, 0}, {0.25f, 0.5f, 0, 0},
        {1.0f, 0.95f, 0, 1}, {1.0f, 1.0f, 0, 0},  {0.95f, 0.9f, 0, 0},
    };
    WeaponDef def = Rifle();
    def.startSpinSound = "cgt_spin_start";
    def.stopSpinSound = "cgt_spin_stop";
    const Weapon minigun = AddWeapon(def);
    const centity_t *cent = Shooter(9, minigun, false);
    for (const Case &c : cases) {
        sounds.Clear();
        CG_UpdateMinigunTurretSounds(0, cgameGlob, cent, BG_GetWeaponDef(minigun), c.previous, c.spin);
        EXPECT_EQ(c.start, sounds.Count("cgt_spin_start")) << c.previous << " -> " << c.spin;
        EXPECT_EQ(c.stop, sounds.Count("cgt_spin_stop")) << c.previous << " -> " << c.spin;
    }
}

TEST_F(CgWeaponSounds, ARidersMinigunSoundsFromTheVehicleOnlyForAMinigunSeat)
{
    struct Case {
        int seat;
        bool minigunSeat;
        int heard;
    };
    // Seat 2 is heard when its gunner weapon is the minigun and silent when it is the rifle. Seat
    // 0 is heard although the gunner slot holds the rifle, because that slot does not belong to
    // it.
    const Case cases[] = {{2, true, 1}, {2, false, 0}, {0, false, 1}};
    WeaponDef def = Rifle();
    def.fireType = FIRETYPE_MINIGUN;
    def.startSpinSound = "cgt_spin_start";
    const Weapon minigun = AddWeapon(def);
    const Weapon rifle = AddWeapon(Rifle());
    // The loop changes this object after it has been added, and the cases rely on the vehicle
    // table seeing those changes. Static storage keeps the object alive for as long as the table
    // may refer to it.
    static VehicleDef vehicleDef{};
    const int defIndex = BG_AddVehicleDef(&vehicleDef);
    centity_t *vehicle = Shooter(100, Weapon{0}, false, ET_VEHICLE);
    vehicle->flags = CENT_FLAG_NEXT_VALID;
    vehicle->nextState.un2.vehicleState.vehicleDefIndex = static_cast<uint8_t>(defIndex);
    // The rider stays at height 0, so a sound at height 80 can only have taken the vehicle's
    // origin.
    vehicle->pose.origin[2] = 80.0f;
    centity_t *rider = Shooter(5, minigun, false);
    rider->nextState.lerp.eFlags = 0x4000;
    cg_client_info_t &ci = cgameGlob->clientinfo[5];
    ci.infoValid = 1;
    ci.attachedVehEntNum = 100;
    for (const Case &c : cases) {
        ci.attachedVehSeat = c.seat;
        // Gunner seats count from 1 and this array from 0, so the weapon of seat 2 is at index 1.
        vehicleDef.gunnerWeaponIndex[1] = static_cast<int16_t>(BG_GetWeaponIndex(c.minigunSeat ? minigun : rifle));
        sounds.Clear();
        CG_UpdateMinigunTurretSounds(0, cgameGlob, rider, BG_GetWeaponDef(minigun), 0.1f, 0.25f);
        ASSERT_EQ(c.heard, sounds.Count("cgt_spin_start")) << "seat " << c.seat << " minigun " << c.minigunSeat;
        if (c.heard) {
            EXPECT_EQ(CG_MakeSoundEntHandle(0, 100), sounds.Entries()[0].entHandle);
            EXPECT_EQ(80.0f, sounds.Entries()[0].origin[2]);
        }
    }
    // Client 5 would otherwise still count as riding entity 100, whose vehicle definition is
    // dropped on the next line.
    ci = cg_client_info_t{};
    BG_ClearVehicleDefs();
}

TEST_F(CgWeaponSounds, JetgunSpinSoundsStartFromRestAndStopBelowTheLoop)
{
    struct Case {
        float previous;
        float spin;
        bool killcam;
        int loop;
        int stopSpin;
        int startSpin;
        int startStopped;
    };
    // With the loop threshold at 0.06, going from 0.0 to 0.1 starts both the loop and the start
    // sound. Going from 0.1 to 0.03 ends the loop, plays the stop sound and cuts the start sound.
    // Slowing from 0.9 to 0.85 cuts the start sound but plays no stop sound, as the loop is still
    // running. In the killcam the step from rest that is otherwise heard stays silent.
    const Case cases[] = {
        {0.0f, 0.1f, false, 1, 0, 1, 0}, {0.1f, 0.03f, false, 0, 1, 0, 1}, {1.0f, 0.9f, false, 1, 0, 0, 0},
        {0.9f, 0.85f, false, 1, 0, 0, 1}, {0.5f, 0.6f, false, 1, 0, 0, 0}, {0.0f, 0.1f, true, 0, 0, 0, 0},
    };
    WeaponDef def = Rifle();
    def.spinLoopSound = "cgt_jet_loop";
    def.startSpinSound = "cgt_jet_start";
    def.stopSpinSound = "cgt_jet_stop";
    const Weapon jetgun = AddWeapon(def);
    const centity_t *cent = Shooter(9, jetgun, false);
    EngineEnv_SetFloat("snd_jetgun_loop_start", 0.06f);
    for (const Case &c : cases) {
        sounds.Clear();
        cgameGlob->inKillCam = c.killcam;
        CG_UpdateJetgunSounds(0, cgameGlob, cent, BG_GetWeaponDef(jetgun), c.previous, c.spin);
        EXPECT_EQ(c.loop, sounds.Count("cgt_jet_loop")) << c.previous << " -> " << c.spin;
        EXPECT_EQ(c.stopSpin, sounds.Count("cgt_jet_stop")) << c.previous << " -> " << c.spin;
        EXPECT_EQ(c.startSpin, sounds.Count("cgt_jet_start")) << c.previous << " -> " << c.spin;
        // Here the recorder is asked for the stops of the alias, not its starts.
        EXPECT_EQ(c.startStopped, sounds.Count("cgt_jet_start", true)) << c.previous << " -> " << c.spin;
    }
    // The last case leaves the killcam flag set.
    cgameGlob->inKillCam = 0;
}

TEST_F(CgWeaponSounds, TheSpinLoopsPitchFollowsTheSpinWithinItsLimits)
{
    struct Case {
        float start;
        float end;
        float spin;
        float pitch;
    };
    // The pitch runs linearly from start to end: 0.5 + (1.5 - 0.5) * 0.5 = 1.0. It is held between
    // 0.1 and 2.0, so an end of 3.0 at full spin gives 2.0, and a start of -1.0 at rest gives 0.1.
    const Case cases[] = {
        {0.5f, 1.5f, 0.5f, 1.0f}, {0.0f, 0.0f, 0.5f, 0.1f}, {1.5f, 3.0f, 1.0f, 2.0f},
        {-1.0f, 0.5f, 0.0f, 0.1f}, {0.69f, 1.0f, 1.0f, 1.0f},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(c.pitch, CG_SpinPitchBetween(c.start, c.end, c.spin), 1e-6f) << c.start << " " << c.end;

    // The loop plays above snd_minigun_loop_start at the pitch of the minigun dvars.
    WeaponDef def = Rifle();
    def.spinLoopSound = "cgt_spin_loop";
    def.applySpinPitch = 1;
    const Weapon minigun = AddWeapon(def);
    const centity_t *cent = Shooter(9, minigun, false);
    // Registered as the client game registers them, so a later registration finds them alike.
    CG_RegisterSoundDvars();
    EngineEnv_SetFloat("snd_minigun_loop_start", 0.5f);
    // With both ends at zero the pitch falls to the lower limit of 0.1 at any spin. That value
    // differs from what 0.69 and 1.0 would give, so it shows that the dvars are read.
    EngineEnv_SetFloat("snd_minigun_pitch_start", 0.0f);
    EngineEnv_SetFloat("snd_minigun_pitch_end", 0.0f);
    // Ending exactly on the threshold of 0.5 is still silent. The next call, which ends at 0.6, is
    // the first to be above it.
    CG_UpdateMinigunTurretSounds(0, cgameGlob, cent, BG_GetWeaponDef(minigun), 0.4f, 0.5f);
    EXPECT_EQ(0, sounds.Count("cgt_spin_loop")) << "at the loop start";
    CG_UpdateMinigunTurretSounds(0, cgameGlob, cent, BG_GetWeaponDef(minigun), 0.5f, 0.6f);
    ASSERT_EQ(1, sounds.Count("cgt_spin_loop"));
    EXPECT_EQ(0.1f, sounds.Of("cgt_spin_loop")[0].pitch);
    // Dvars outlive the test, so later tests would otherwise run with the zero pitch and the
    // raised loop threshold.
    EngineEnv_SetFloat("snd_minigun_pitch_start", 0.69f);
    EngineEnv_SetFloat("snd_minigun_pitch_end", 1.0f);
    EngineEnv_SetFloat("snd_minigun_loop_start", 0.12f);
}

TEST_F(CgWeaponSounds, LaserNotesSwitchTheLaserByPrefixInFirstPersonOnly)
{
    struct Case {
        const char *note;
        bool firstPerson;
        bool off;
    };
    // The laser state carries over from one case to the next, so the order matters.
    // "laser_offset_done" switches the laser off again because only the prefix is compared. The
    // fifth note would do the same but is not in first person, so the laser stays on from the
    // fourth. "laser_o" matches neither prefix and also changes nothing.
    const Case cases[] = {
        {"laser_off", true, true},     {"LASER_ON", true, false},     {"laser_offset_done", true, true},
        {"Laser_On_Again", true, false}, {"laser_off", false, false}, {"laser_o", true, false},
    };
    CG_SetLaserOff(0, false);
    for (const Case &c : cases) {
        CG_HandleViewModelNoteTrack(0, &cgameGlob->predictedPlayerState, c.firstPerson, c.note);
        EXPECT_EQ(c.off, CG_IsLaserOff(0)) << c.note << " first person " << c.firstPerson;
    }
}

TEST_F(CgWeaponSounds, ANoteOfTheSoundMapPlaysItsAliasAtThePlayer)
{
    uint16_t keys[20] = {};
    uint16_t values[20] = {};
    // Keys and values are parallel arrays paired by index. Using index 3 makes the lookup go past
    // empty entries instead of stopping at the first one.
    keys[3] = static_cast<uint16_t>(SL_GetString("cgt_note_clip", 0));
    values[3] = static_cast<uint16_t>(SL_GetString("cgt_clip_sound", 0));
    WeaponDef def = Rifle();
    def.notetrackSoundMapKeys = keys;
    def.notetrackSoundMapValues = values;
    const Weapon rifle = AddWeapon(def);
    cgameGlob->predictedPlayerState.weapon = rifle;
    cgameGlob->predictedPlayerState.origin[2] = 64.0f;
    CG_HandleViewModelNoteTrack(0, &cgameGlob->predictedPlayerState, true, "cgt_note_clip");
    // This note has no key in the map, so it must add nothing to the single entry expected below.
    CG_HandleViewModelNoteTrack(0, &cgameGlob->predictedPlayerState, true, "cgt_other_note");
    ASSERT_EQ(1u, sounds.Entries().size());
    EXPECT_EQ(SND_GetAliasId("cgt_clip_sound"), sounds.Entries()[0].aliasId);
    EXPECT_EQ(CG_MakeSoundEntHandle(0, kSelf), sounds.Entries()[0].entHandle);
    EXPECT_EQ(64.0f, sounds.Entries()[0].origin[2]);
    // The weapon's definition points at the key and value arrays on this function's stack, so the
    // player must not keep holding it after the test returns.
    cgameGlob->predictedPlayerState.weapon = Weapon{0};
    // Gives back the references that the two SL_GetString calls took.
    SL_RemoveRefToString(keys[3]);
    SL_RemoveRefToString(values[3]);
}

} // namespace

namespace {

// The map's client script, counting the level's "fake_fire" notifies in level.fakefires.
GameScriptFile FakeFireCountingLevel()
{
    const std::string file = std::string("clientscripts/mp/") + kSampleMapName + ".csc";
    GscObjWriter w(file);
    {
        GscFunction f(w, "main");
        // The counter needs a value before the thread starts, since the thread adds to whatever
        // the field holds.
        f.SetLevel("fakefires", f.Int(0));
        f.Thread("countfakefires", {}, f.Level());
        f.End();
    }
    {
        GscFunction f(w, "countfakefires");
        // The thread goes back to waiting after each notify, so the count keeps growing over the
        // whole test. Readers have to compare it before and after a step.
        f.Forever([&] {
            f.WaitTill(f.Level(), "fake_fire");
            f.SetLevel("fakefires", f.Binary(OP_Add, f.LevelField("fakefires"), f.Int(1)));
        });
        f.End();
    }
    return {file, w.Build()};
}

// The weapon sounds with the client game started and its scripts running: the notifies reach the
// script system, the entities' ones printed as bg_debugNotifies 1 prints them.
class CgWeaponNotifyTest : public CgWeaponSoundTest {
protected:
    CgWeaponNotifyTest() : CgWeaponSoundTest(Options()) {}
    // Static because the constructor calls it to build the base class's argument, before any part
    // of the object exists.
    static CgHarness::Options Options()
    {
        CgHarness::Options options;
        options.scripts = {FakeFireCountingLevel()};
        return options;
    }
    void SetUp() override
    {
        // The start-up resets the running sound through its worker, as the program's does.
        m_jobs.Start();
        sounds.Running().AddBank({}); // the "default" duck every sound update needs
        harness.Init(kSelf);
        // The base set-up follows the client game's start, so the snapshots, client numbers and
        // clock it assigns are the ones the tests run with, not values the start-up might
        // overwrite.
        CgWeaponSoundTest::SetUp();
        ASSERT_TRUE(Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT));
        EngineEnv_SetInt("bg_debugNotifies", 1);
    }
    void TearDown() override
    {
        EngineEnv_SetInt("bg_debugNotifies", -1);
        // The base tear-down still reaches into the client game's entities and automatic sounds,
        // so it runs before the harness shuts down. The sound worker was started first and is
        // stopped last.
        CgWeaponSoundTest::TearDown();
        harness.Shutdown();
        m_jobs.Stop();
    }
    SoundJobQueue m_jobs;
    // The entity notifies printed since the capture began, in order.
    static std::vector<std::pair<int, std::string>> EntityNotifies(const EnginePrintCapture &prints)
    {
        std::vector<std::pair<int, std::string>> out;
        const std::string text = prints.Text();
        const std::string marker = "Client Notify Ent ";
        // A line "Client Notify Ent 7: fake_fire" becomes the pair 7 and "fake_fire". The number
        // lies between the marker and the colon, and the name runs from two characters after the
        // colon to the line's end. A last line without its newline ends the scan and is not
        // returned.
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
            const size_t colon = text.find(": ", at);
            const size_t end = text.find('\n', at);
            if (colon == std::string::npos || end == std::string::npos)
                break;
            out.emplace_back(std::stoi(text.substr(at + marker.size(), colon - at - marker.size())),
                             text.substr(colon + 2, end - colon - 2));
        }
        return out;
    }
};

class CgHoldBreath : public CgWeaponNotifyTest {
protected:
    void SetUp() override
    {
        CgWeaponNotifyTest::SetUp();
        // The player's own entity, which the breath notifies go to.
        Shooter(kSelf, Weapon{0}, false);
        CG_ResetHoldBreath(0);
        // At 50 ms a frame, the hold time of one second is 20 frames and the sound delay is 4. The
        // cases of the tests below are counted in these frames.
        EngineEnv_SetFloat("player_breath_hold_time", 1.0f);
        EngineEnv_SetFloat("player_breath_snd_delay", 0.2f);
        cgameGlob->frametime = 50;
    }
    void TearDown() override
    {
        // Clears the weapon flags, charge timer and weapon state the tests write, while the client
        // game is still running.
        cgameGlob->predictedPlayerState = player_state_t{};
        EngineEnv_SetFloat("player_breath_hold_time", 4.5f);
        EngineEnv_SetFloat("player_breath_snd_delay", 1.0f);
        CgWeaponNotifyTest::TearDown();
    }
    // This hides the base fixture's Frames, whose second argument is a frame length in
    // milliseconds. A call such as Frames(1, 50) on this fixture compiles but means "holding". It
    // also drives the breath update instead of the automatic sounds.
    void Frames(int count, bool holding)
    {
        for (int i = 0; i < count; ++i) {
            cgameGlob->time += cgameGlob->frametime;
            // Bit 4 of the weapon flags is what tells the breath update that the breath is being
            // held. The other flags are left as they are in both branches.
            if (holding)
                cgameGlob->predictedPlayerState.weapFlags |= 4;
            else
                cgameGlob->predictedPlayerState.weapFlags &= ~static_cast<uint64_t>(4);
            CG_UpdateHoldBreath(0);
        }
    }
};

TEST_F(CgHoldBreath, AHeldBreathIsLetOutOrGaspedForAfterTheHoldTime)
{
    struct Case {
        int frames;
        const char *release;
        int heartbeats;
    };
    // Ten frames are 500 ms, which is within the hold time, so the release is a plain breath out
    // without heartbeats. Forty frames are 2000 ms: the 20 frames after the first second each play
    // a heartbeat, and the release is a gasp.
    const Case cases[] = {{10, "playerbreathoutsound", 0}, {40, "playerbreathgaspsound", 20}};
    for (const Case &c : cases) {
        CG_ResetHoldBreath(0);
        sounds.Clear();
        // A new capture for each case, so that the notifies of the previous one are not parsed
        // again.
        EnginePrintCapture prints;
        Frames(c.frames, true);
        Frames(1, false);
        // The whole list is compared, so a breath-in notify repeated on later held frames would
        // fail the case.
        const std::vector<std::pair<int, std::string>> expected = {{kSelf, "playerbreathinsound"},
                                                                   {kSelf, c.release}};
        EXPECT_EQ(expected, EntityNotifies(prints)) << c.frames;
        EXPECT_EQ(c.heartbeats, sounds.Count("wpn_sniper_heartbeat")) << "every frame past a second";
    }
}

// The hold-breath duck outlasts the frame's listener update, which sets its own ducks after it.
TEST_F(CgHoldBreath, TheHoldBreathDuckSurvivesTheListenersDucks)
{
    SndTestBank *bank = sounds.Running().AddBank({});
    // The duck is looked up by name in the loaded banks, so the test provides one that has it.
    bank->AddDuck("vrn_hold_breath");
    const uint32_t holdBreath = SND_HashName("vrn_hold_breath");
    const auto ducked = [&] {
        for (int category = 0; category < SND_DUCK_CATEGORY_COUNT; ++category) {
            if (sounds.DuckOf(category) == holdBreath)
                return true;
        }
        return false;
    };
    // Holding comes first, so the second pass shows that a duck that was set is removed once the
    // breath is let out.
    for (const bool holding : {true, false}) {
        Frames(1, holding);
        CG_UpdateListener(0);
        EXPECT_EQ(holding, ducked()) << (holding ? "holding" : "let out");
    }
}

TEST_F(CgHoldBreath, TheChargeLoopAndTheSonarPulsePlayWhenDue)
{
    struct ChargeCase {
        uint64_t flags;
        int timer;
        int state;
        int plays;
    };
    // The loop needs flag bit 26 together with a running charge timer, and each is taken away
    // once. States 7 and 14 silence it even when both are present, while states 0 and 19 do not.
    const ChargeCase charges[] = {{1ull << 26, 300, 0, 1}, {1ull << 26, 0, 0, 0}, {0, 300, 0, 0},
                                  {1ull << 26, 300, 7, 0}, {1ull << 26, 300, 14, 0}, {1ull << 26, 300, 19, 1}};
    player_state_t &ps = cgameGlob->predictedPlayerState;
    for (const ChargeCase &c : charges) {
        sounds.Clear();
        ps.weapFlags = c.flags;
        ps.chargeShotTimer = c.timer;
        ps.weaponstate = c.state;
        CG_PlayChargeShotLoop(0);
        EXPECT_EQ(c.plays, sounds.Count("wpn_metalstormsnp_charge_loop")) << c.state << " " << c.timer;
    }
    struct PulseCase {
        int time;
        int frame;
        int plays;
    };
    // A pulse is due in the frame that reaches a multiple of the 2000 ms interval. At 4010 with a
    // 20 ms frame, the frame began at 3990 and passed 4000, so it plays. At 4100 with 50 ms it
    // began at 4050, too late. Landing exactly on 6000 plays, and 5999 is still one millisecond
    // short.
    const PulseCase pulses[] = {{4010, 20, 1}, {4100, 50, 0}, {6000, 16, 1}, {5999, 16, 0}};
    EngineEnv_SetFloat("cg_sonarAttachmentPulseInterval", 2.0f);
    for (const PulseCase &c : pulses) {
        sounds.Clear();
        cgameGlob->time = c.time;
        cgameGlob->frametime = c.frame;
        CG_PlaySonarPulse(0);
        EXPECT_EQ(c.plays, sounds.Count("wpn_metalstormsnp_mms")) << c.time;
    }
}

} // namespace

namespace {

// The near misses queued for the sound system: each from the shot's neighbourhood toward the
// view, entering the circle around it that a whizby alias no bank holds has.
int QueuedNearMisses(const float view[3])
{
    int count = 0;
    for (const SndPlayCommand &play : SoundRunningScope::QueuedPlays()) {
        // The shot's own sounds are in the same queue and must not be counted as near misses.
        if (play.aliasId != SND_HashName("prj_whizby"))
            continue;
        vec3_t toView;
        Vec3Sub(view, play.position, toView);
        // A positive dot product means that the sound travels toward the view and not away from
        // it. The length check after it makes sure the direction is normalized.
        EXPECT_GT(Vec3Dot(play.direction, toView), 0.0f);
        EXPECT_NEAR(1.0f, Vec3Length(play.direction), 1e-5f);
        // The extra 0.01 allows for rounding when the entry point lies on the circle itself.
        EXPECT_LE(Vec3Length(toView), 250.0f + 0.01f);
        ++count;
    }
    return count;
}

using CgFakeFireNotify = CgWeaponNotifyTest;

TEST_F(CgFakeFireNotify, AFakeFireShotNearsMissesFromEnemiesWithinRangeByChance)
{
    struct Case {
        const char *what;
        bool valid;
        int team;
        float distance;
        float chance;
        int notifyEnt;
        int nearMisses;
    };
    // Each later case changes one condition of the first. Chances of 1 and 0 take the randomness
    // out of the result. A notify entity of -1 means that the level is expected to get the notify
    // instead.
    const Case cases[] = {
        {"an enemy in range", true, 2, 500.0f, 1.0f, 7, 1},
        {"by no chance", true, 2, 500.0f, 0.0f, 7, 0},
        {"out of range", true, 2, 2000.0f, 1.0f, 7, 0},
        {"a team mate", true, 1, 500.0f, 1.0f, 7, 0},
        {"a shooter not in the snapshot", false, 2, 500.0f, 1.0f, -1, 0},
    };
    const Weapon rifle = AddWeapon(Rifle());
    // The local player is on team 1, so a shooter on team 2 is an enemy and one on team 1 a team
    // mate.
    cgameGlob->clientinfo[kSelf].team = 1;
    for (const Case &c : cases) {
        centity_t *cent = Shooter(7, rifle);
        // Assigning the whole field also clears the flash flag, which the last check of the loop
        // reads.
        cent->flags = c.valid ? static_cast<uint32_t>(CENT_FLAG_NEXT_VALID) : 0u;
        cgameGlob->clientinfo[7].team = c.team;
        EngineEnv_SetFloat("cg_fakefireWizbyChance", c.chance);
        sounds.Clear();
        // The script's counter is never reset between cases, so the check below uses the
        // difference from this value.
        const int levelNotifies = harness.ClientLevelInt("fakefires");
        EnginePrintCapture prints;
        WeaponShotSound shot = Shot(7, rifle);
        // Replaces the origin that Shot derived from the entity number, so the distance is set by
        // the case alone.
        shot.origin[0] = c.distance;
        shot.fakeFire = 1;
        shot.shotLimit = 3;
        CG_SndWeaponFire(shot);
        // The frame's script pass runs the threads the notifies woke.
        Scr_RunCurrentThreads(SCRIPTINSTANCE_CLIENT);
        EXPECT_EQ(c.nearMisses, QueuedNearMisses(cgameGlob->refdef.vieworg)) << c.what;
        // On the shooter, or on the level when the shooter is no entity.
        std::vector<std::pair<int, std::string>> onEntities;
        if (c.notifyEnt >= 0)
            onEntities.emplace_back(c.notifyEnt, "fake_fire");
        // For the shooter outside the snapshot the expected list is empty, so a notify on any
        // entity would fail the case.
        EXPECT_EQ(onEntities, EntityNotifies(prints)) << c.what;
        EXPECT_EQ(c.notifyEnt < 0 ? 1 : 0, harness.ClientLevelInt("fakefires") - levelNotifies) << c.what;
        EXPECT_EQ(1, sounds.Count("cgt_rifle_fire")) << c.what << ": the shot sounds";
        EXPECT_EQ(0u, cent->flags & CENT_FLAG_FIRED_RIGHT) << c.what << ": no flash for fake fire";
    }
    // Teams and the chance are not part of the entities the fixture resets, so they are put back
    // here.
    cgameGlob->clientinfo[7] = cg_client_info_t{};
    cgameGlob->clientinfo[kSelf] = cg_client_info_t{};
    EngineEnv_SetFloat("cg_fakefireWizbyChance", 0.2f);
}

} // namespace
