// The minigun sounds of a vehicle's gunner seat: a rider's spin fraction drives the spin, start,
// stop and fire sounds, heard from the vehicle at the seat's barrel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cg_weapon_sound_fixture.h"
#include "sound/snd_running_fixture.h"
#include "bgame/bg_vehicle_defs.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_vehicle_sound.h"
#include "sound/snd_banks.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

namespace {

// Feeds spin fractions for a rider in a vehicle's gunner seat into the client game and reads back
// what reached the sound worker's command ring. SetUp builds the vehicle, its definition, the
// rider and the sound aliases; Spin then plays one frame, Sent turns the new ring commands into
// Sound records, and Heard writes those as text to compare in order. Sent remembers how far it has
// read, so each call covers only the frames since the one before. Entity and height tell a sound
// from the seat's barrel apart from one at the vehicle's origin.
struct Sound {
    char kind; // 'l' loop, 'o' once, 's' stop
    int entnum;
    uint32_t alias;
    float z;
    float pitch;
};
// A stop of an alias on an entity as the sound worker receives it.
struct StopOnEnt {
    uint32_t entHandle;
    uint32_t aliasId;
};

constexpr int kVehicle = 100;
constexpr int kRider = 5;

class CgGunnerTurretSounds : public CgWeaponSoundTest {
protected:
    void SetUp() override
    {
        CgWeaponSoundTest::SetUp();
        // Each sound gets its own alias name, so a wrong choice shows up in the text Heard
        // returns.
        WeaponDef def = Rifle(100, 7);
        def.fireSound = "cgt_gun_fire";
        def.fireSoundPlayer = "cgt_gun_fire_plr";
        def.spinLoopSound = "cgt_gun_spin";
        def.startSpinSound = "cgt_gun_spin_start";
        def.stopSpinSound = "cgt_gun_spin_stop";
        def.loopFireSound = "cgt_gun_loop";
        def.loopFireEndSound = "cgt_gun_loop_end";
        def.applySpinPitch = true;
        minigun = AddWeapon(def);
        rifle = AddWeapon(Rifle());
        // Gunner seats count from 1 in the rider's seat number but from 0 in the definition: seat
        // 2 uses weapon and barrel entry 1, which needs at least two gunners.
        m_def.numberOfGunners = 2;
        m_def.gunnerWeaponIndex[1] = static_cast<int16_t>(BG_GetWeaponIndex(minigun));
        // The fixture's own definition is registered by address: the seat test edits m_def
        // afterwards and expects the change to count. It must therefore stay alive until
        // BG_ClearVehicleDefs.
        const int defIndex = BG_AddVehicleDef(&m_def);
        vehicle = Shooter(kVehicle, Weapon{0}, false, ET_VEHICLE);
        vehicle->flags = CENT_FLAG_NEXT_VALID;
        vehicle->nextState.un2.vehicleState.vehicleDefIndex = static_cast<uint8_t>(defIndex);
        ClientVehicle *veh = CG_AllocClientVehicle(0, vehicle, nullptr);
        Vec3Set(veh->origin, 10.0f, 20.0f, 30.0f);
        // With identity axes the barrel offset is added unrotated, so the seat's sounds come from
        // z = 30 + 5 = 35, while the vehicle's origin is at 30.
        for (int i = 0; i < 3; ++i)
            veh->axis[i][i] = 1.0f;
        Vec3Set(veh->gunnerBarrelPos[1], 0.0f, 0.0f, 5.0f);
        rider = Shooter(kRider, minigun, false);
        rider->nextState.lerp.eFlags = 0x4000;
        cg_client_info_t &ci = cgameGlob->clientinfo[kRider];
        // These three fields tie the rider to the vehicle and seat; the rider's entity carries
        // only the weapon and flags.
        ci.infoValid = 1;
        ci.attachedVehEntNum = kVehicle;
        ci.attachedVehSeat = 2;
        const char *const aliases[] = {"cgt_gun_fire",      "cgt_gun_fire_plr", "cgt_gun_spin", "cgt_gun_spin_start",
                                       "cgt_gun_spin_stop", "cgt_gun_loop",     "cgt_gun_loop_end"};
        std::vector<SndTestAliasList> lists;
        for (const char *alias : aliases)
            lists.push_back({alias, {{std::string(alias) + ".wav", SND_STORAGE_LOADED}}});
        // The aliases have to be in a bank before a play of them can be sent to the worker.
        sounds.Running().AddBank(lists);
    }
    void TearDown() override
    {
        // The vehicle goes before the base fixture is torn down, and the client record and kill
        // camera flag are reset because they belong to the shared client globals.
        CG_FreeClientVehicle(vehicle);
        cgameGlob->clientinfo[kRider] = cg_client_info_t{};
        cgameGlob->inKillCam = 0;
        BG_ClearVehicleDefs();
        CgWeaponSoundTest::TearDown();
    }
    void Spin(float previous, float spin, bool firing)
    {
        // The flags are rewritten on every call, so firing in one frame does not carry over to the
        // next. The bit 0x4000 stays set throughout.
        rider->nextState.lerp.eFlags = 0x4000 | (firing ? 0x40 : 0);
        CG_UpdateGunnerTurretSounds(0, cgameGlob, rider, BG_GetWeaponDef(minigun), previous, spin);
    }
    // What the sound worker was sent since the last call: plays (a loop is a bundle kept going)
    // and stops, in order.
    std::vector<Sound> Sent()
    {
        const std::vector<const SndCommand *> commands = SoundRunningScope::RingCommands();
        std::vector<Sound> out;
        // RingCommands returns the whole history, so reading starts at the count seen last time.
        for (size_t i = m_seen; i < commands.size(); ++i) {
            if (commands[i]->type == SND_COMMAND_PLAY) {
                const auto play = SoundRunningScope::PayloadOf<SndPlayCommand>(commands[i]);
                out.push_back({play.bundle ? 'l' : 'o', CG_SoundEntIndex(play.entHandle), play.aliasId,
                               play.position[2], play.pitch});
            } else if (commands[i]->type == SND_COMMAND_STOP_SOUND_ALIAS_ON_ENT) {
                const auto stop = SoundRunningScope::PayloadOf<StopOnEnt>(commands[i]);
                // A stop carries neither position nor pitch; 0 and 1 only fill the record.
                out.push_back({'s', CG_SoundEntIndex(stop.entHandle), stop.aliasId, 0.0f, 1.0f});
            }
        }
        m_seen = commands.size();
        return out;
    }
    // As kind and alias name, in order.
    static std::string Heard(const std::vector<Sound> &heard, std::initializer_list<const char *> names)
    {
        std::string out;
        for (const auto &h : heard) {
            // An alias outside the names leaves its kind alone, as in "l ", so an unexpected sound
            // still breaks the comparison. Every entry ends with a space, the last one too.
            out += h.kind;
            for (const char *name : names)
                if (SND_GetAliasId(name) == h.alias)
                    out += std::string(":") + name;
            out += ' ';
        }
        return out;
    }

    size_t m_seen = 0;
    VehicleDef m_def{};
    Weapon minigun{0};
    Weapon rifle{0};
    centity_t *vehicle = nullptr;
    centity_t *rider = nullptr;
};

TEST_F(CgGunnerTurretSounds, AGunnerSeatSpinsUpFiresOnceAtFullSpinAndStopsFromTheVehicle)
{
    const std::initializer_list<const char *> names = {"cgt_gun_fire", "cgt_gun_spin", "cgt_gun_spin_start",
                                                       "cgt_gun_spin_stop", "cgt_gun_loop", "cgt_gun_loop_end"};
    // The spin rises from 0.1 to 0.25, which brings the start sound; the trigger is held, yet fire
    // sounds wait for a spin of 1.
    Spin(0.1f, 0.25f, true);
    const std::vector<Sound> first = Sent();
    EXPECT_EQ(Heard(first, names), "l:cgt_gun_spin o:cgt_gun_spin_start ") << "no fire sounds below full spin";
    for (const auto &h : first) {
        EXPECT_EQ(h.entnum, kVehicle);
        EXPECT_EQ(h.z, 35.0f) << "at the seat's barrel";
    }
    ASSERT_FALSE(first.empty());
    EXPECT_FLOAT_EQ(first[0].pitch, CG_MinigunSpinPitch(0.25f));
    // Two frames are read together. The step from 0.9 to 1.0 reaches full spin and adds the single
    // fire sound; the step from 1.0 to 1.0 repeats only the two loops.
    Spin(0.9f, 1.0f, true);
    Spin(1.0f, 1.0f, true);
    EXPECT_EQ(Heard(Sent(), names), "l:cgt_gun_spin l:cgt_gun_loop o:cgt_gun_fire l:cgt_gun_spin l:cgt_gun_loop ")
        << "the turret fire sound once, the fire loop every frame";
    // Leaving full spin, from 1.0 to 0.95, is what triggers the end sounds. The next step, from
    // 0.95 to 0.9, starts below it and only keeps the spin loop.
    Spin(1.0f, 0.95f, false);
    const std::vector<Sound> stopped = Sent();
    EXPECT_EQ(Heard(stopped, names), "l:cgt_gun_spin o:cgt_gun_spin_stop o:cgt_gun_loop_end s:cgt_gun_fire ");
    EXPECT_EQ(stopped.back().entnum, kVehicle) << "the fire sound stops on the vehicle";
    Spin(0.95f, 0.9f, false);
    EXPECT_EQ(Heard(Sent(), names), "l:cgt_gun_spin ") << "the end sounds once";

    // The step from 0.1 to 1.0 would otherwise bring both start and fire sounds.
    cgameGlob->inKillCam = 1;
    Spin(0.1f, 1.0f, true);
    EXPECT_TRUE(Sent().empty()) << "nothing in the kill camera";
}

TEST_F(CgGunnerTurretSounds, OnlyAMinigunSeatTheVehicleHasSoundsFromIt)
{
    struct Case {
        int seat;
        int gunners;
        bool minigunSeat;
        bool heard;
    };
    const Case cases[] = {
        {2, 2, true, true},   // the minigun seat
        {2, 2, false, false}, // a rifle in that seat
        {2, 1, true, false},  // a seat past the definition's gunners
        {0, 2, true, false},  // the driver sounds as a minigun turret does, not from the seat
        {5, 2, true, false},  // no gunner seat
    };
    for (const Case &c : cases) {
        cgameGlob->clientinfo[kRider].attachedVehSeat = c.seat;
        // Seat 2 is gunner entry 1, so it exists with two gunners but not with one.
        m_def.numberOfGunners = c.gunners;
        m_def.gunnerWeaponIndex[1] = static_cast<int16_t>(BG_GetWeaponIndex(c.minigunSeat ? minigun : rifle));
        // Drops whatever was sent before, so that only this case's frame is judged.
        Sent();
        // A rising spin without firing is enough, as the spin loop and start sound already come
        // from the barrel.
        Spin(0.1f, 0.25f, false);
        // Outside a minigun seat the rider's gun may sound as a minigun turret does, from the
        // vehicle's origin; the seat's own sounds come from its barrel.
        bool fromSeat = false;
        // Both tests are needed: a minigun turret sound can share the vehicle's entity, but it
        // comes from z = 30, not 35.
        for (const Sound &sound : Sent())
            fromSeat = fromSeat || (sound.entnum == kVehicle && sound.z == 35.0f);
        EXPECT_EQ(fromSeat, c.heard) << c.seat << " " << c.gunners << " " << c.minigunSeat;
    }
}

} // namespace
