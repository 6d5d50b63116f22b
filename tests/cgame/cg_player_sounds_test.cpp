// A player's automatic fire sounds its start once, its loop while firing and its end once; the
// local player's sights sound as they start to rise or to lower, once per snapshot pair.
// Sound runs with its worker job: the client game's full shutdown resets the game's sound.
#include "sound/snd_jobs_fixture.h"

#include <optional>
#include <string>
#include <vector>

#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_main.h"
#include "cgame/cg_player_sounds.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_vehicle_sound.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_vehicle_defs.h"
#include "sound/snd_queue.h"
#include "vehicle/vehicle_def.h"
#include "support/cg_harness.h"

namespace {

const char *const kAliases[] = {"start", "start_plr", "loop", "loop_plr", "end", "end_plr", "ads_up", "ads_down"};

class CgPlayerSoundsTest : public SoundJobsTest {
protected:
    void SetUp() override
    {
        SoundJobsTest::SetUp();
        std::vector<SndTestAliasList> lists;
        for (const char *alias : kAliases)
            lists.push_back({alias, {{std::string(alias) + ".wav", SND_STORAGE_LOADED}}});
        AddBank(lists);
        m_harness.emplace();
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
        cgameGlob->snap = &cgameGlob->activeSnapshots[0];
        cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
        m_first = BG_GetNumWeapons();
        m_def.fireType = FIRETYPE_FULLAUTO;
        m_def.startFireSound = "start";
        m_def.startFireSoundPlayer = "start_plr";
        m_def.loopFireSound = "loop";
        m_def.loopFireSoundPlayer = "loop_plr";
        m_def.loopFireEndSound = "end";
        m_def.loopFireEndSoundPlayer = "end_plr";
        m_def.adsRaiseSoundPlayer = "ads_up";
        m_def.adsLowerSoundPlayer = "ads_down";
        m_variant.szInternalName = "cgsnd_auto_mp";
        m_variant.weapDef = &m_def;
        ASSERT_EQ(m_first, BG_RegisterWeaponVariantDef(&m_variant));
        CG_ResetPlayerSounds();
    }
    void TearDown() override
    {
        CG_ResetPlayerSounds();
        for (int index = m_first; index < BG_GetNumWeapons(); ++index)
            bg_weaponVariantDefs[index] = nullptr;
        bg_lastParsedWeaponIndex = m_first - 1;
        m_harness.reset();
        SoundJobsTest::TearDown();
    }
    // The plays queued for the sound worker since the last call, as "<entity> <alias>".
    std::vector<std::string> Played()
    {
        const std::vector<SndPlayCommand> plays = QueuedPlays();
        std::vector<std::string> out;
        for (size_t i = m_seen; i < plays.size(); ++i) {
            std::string name = "?";
            for (const char *alias : kAliases) {
                if (SND_HashName(alias) == plays[i].aliasId)
                    name = alias;
            }
            out.push_back(std::to_string(CG_SoundEntIndex(plays[i].entHandle)) + " " + name);
        }
        m_seen = plays.size();
        return out;
    }
    centity_t *Player(int number)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        cent->nextState.eType = ET_PLAYER;
        cent->nextState.weapon = BG_MakeWeapon(m_first);
        cgameGlob->clientinfo[number].infoValid = 1;
        return cent;
    }
    static void Fire(centity_t *cent, bool firing)
    {
        if (firing)
            cent->nextState.lerp.eFlags |= 0x40;
        else
            cent->nextState.lerp.eFlags &= ~0x40;
    }

    std::optional<CgHarness> m_harness;
    size_t m_seen = 0;
    CgameGlobals *cgameGlob = nullptr;
    WeaponDef m_def{};
    WeaponVariantDef m_variant{};
    int m_first = 0;
};

} // namespace

TEST_F(CgPlayerSoundsTest, AutomaticFireStartsLoopsAndEndsOnceAndTheLocalViewHearsThePlayerSounds)
{
    centity_t *other = Player(3);
    centity_t *self = Player(1);
    cgameGlob->nextSnap->ps.clientNum = 1;
    cgameGlob->nextSnap->ps.otherFlags |= 2;
    for (const bool firing : {true, true, false, false}) {
        Fire(other, firing);
        Fire(self, firing);
        CG_UpdateLoopingFireSounds(0, other);
        CG_UpdateLoopingFireSounds(0, self);
    }
    const std::vector<std::string> expected = {"3 start", "3 loop",     "1 start_plr", "1 loop_plr", "3 loop",
                                               "1 loop_plr", "3 end", "1 end_plr"};
    EXPECT_EQ(Played(), expected);
    // A weapon of another fire type sounds nothing here.
    m_def.fireType = FIRETYPE_MINIGUN;
    Fire(other, true);
    CG_UpdateLoopingFireSounds(0, other);
    m_def.fireType = FIRETYPE_FULLAUTO;
    EXPECT_TRUE(Played().empty());
}

TEST_F(CgPlayerSoundsTest, TheSightsSoundAsTheyStartToRiseOrLowerOncePerSnapshotPair)
{
    centity_t *self = Player(1);
    centity_t *other = Player(3);
    cgameGlob->nextSnap->ps.clientNum = 1;
    struct Case {
        float from;
        float to;
        int nextTime;
        const char *heard;
    };
    const Case cases[] = {
        {0.0f, 0.4f, 100, "1 ads_up"},
        {0.0f, 0.4f, 100, ""}, // the next frame between the same snapshots
        {0.4f, 1.0f, 150, ""},
        {1.0f, 0.6f, 200, "1 ads_down"},
        {1.0f, 1.0f, 250, ""},
        {0.0f, 0.0f, 300, ""},
    };
    for (const Case &c : cases) {
        cgameGlob->snap->ps.fWeaponPosFrac = c.from;
        cgameGlob->nextSnap->ps.fWeaponPosFrac = c.to;
        cgameGlob->nextSnap->serverTime = c.nextTime;
        CG_CheckAdsSounds(0, other);
        CG_CheckAdsSounds(0, self);
        const std::vector<std::string> played = Played();
        EXPECT_EQ(played.empty() ? std::string() : played[0], std::string(c.heard)) << c.nextTime;
        EXPECT_LE(played.size(), 1u) << "only the local player's sights";
    }
}

// A rider whose vehicle took his weapons sounds the vehicle's automatic guns on the vehicle: its
// own while the vehicle fires (loop and end), a gunner slot's while that gunner fires (start
// once, loop, then end with the start stopped); the vehicle's own fire loops leave them to him.
TEST_F(CgPlayerSoundsTest, ARiderWhoseVehicleTookHisWeaponsSoundsTheVehiclesGuns)
{
    constexpr int kVehicle = 100;
    VehicleDef vehicleDef{};
    vehicleDef.numberOfGunners = 2;
    vehicleDef.gunnerWeaponIndex[1] = static_cast<int16_t>(m_first);
    BG_ClearVehicleDefs();
    const int defIndex = BG_AddVehicleDef(&vehicleDef);
    centity_t *vehicle = CG_GetEntity(0, kVehicle);
    vehicle->nextState.number = kVehicle;
    vehicle->nextState.eType = ET_VEHICLE;
    vehicle->nextState.weapon = BG_MakeWeapon(m_first);
    vehicle->nextState.un2.vehicleState.vehicleDefIndex = static_cast<uint16_t>(defIndex);
    centity_t *rider = Player(4);
    cgameGlob->clientinfo[4].attachedVehEntNum = kVehicle;
    EXPECT_FALSE(CG_RiderSoundsVehicleFire(0, kVehicle)) << "not yet in the vehicle";
    rider->nextState.lerp.eFlags |= EF_VEHICLE;
    EXPECT_TRUE(CG_RiderSoundsVehicleFire(0, kVehicle));
    EXPECT_FALSE(CG_RiderSoundsVehicleFire(0, kVehicle + 1));
    Fire(rider, true); // his own trigger counts for nothing
    CG_UpdateLoopingFireSounds(0, rider);
    EXPECT_TRUE(Played().empty());

    // The vehicle's own gun.
    for (const bool firing : {true, true, false, false}) {
        Fire(vehicle, firing);
        CG_UpdateLoopingFireSounds(0, rider);
    }
    EXPECT_EQ(Played(), (std::vector<std::string>{"100 loop", "100 loop", "100 end"}));

    // Gunner slot 1 (vehicle flag bit 6).
    const auto gunner = [&](bool firing) {
        int16_t &flags = vehicle->nextState.un2.vehicleState.flags;
        flags = static_cast<int16_t>(firing ? flags | (1 << 6) : flags & ~(1 << 6));
    };
    for (const bool firing : {true, true, false, false}) {
        gunner(firing);
        CG_UpdateLoopingFireSounds(0, rider);
    }
    EXPECT_EQ(Played(), (std::vector<std::string>{"100 start", "100 loop", "100 loop", "100 end"}));
    // A stop's payload: the entity's sound handle, then the alias.
    struct Stop {
        uint32_t entHandle;
        uint32_t aliasId;
    };
    int stops = 0;
    for (const Stop &stop : Queued<Stop>(SND_COMMAND_STOP_SOUND_ALIAS_ON_ENT))
        stops += stop.entHandle == CG_MakeSoundEntHandle(0, kVehicle) && stop.aliasId == SND_HashName("start");
    EXPECT_EQ(stops, 1);

    // The vehicle's own pass sounds the gunner's loop only while no such rider sounds it.
    CG_AllocClientVehicle(0, vehicle, nullptr);
    gunner(true);
    for (const bool disabled : {true, false}) {
        if (disabled)
            rider->nextState.lerp.eFlags |= EF_VEHICLE;
        else
            rider->nextState.lerp.eFlags &= ~EF_VEHICLE;
        CG_UpdateVehicleSounds(0, vehicle);
        int loops = 0;
        for (const std::string &play : Played())
            loops += play == "100 loop";
        EXPECT_EQ(loops, disabled ? 0 : 1) << disabled;
    }
    CG_FreeClientVehicle(vehicle);
    cgameGlob->clientinfo[4].attachedVehEntNum = 0;
    rider->nextState = entity_state_t{};
    vehicle->nextState = entity_state_t{};
    BG_ClearVehicleDefs();
}
