/*
 * Builds a small world for vehicle tests and tears it down again. SetUp puts m_def into the global
 * definition table and hooks the script notify callback, which writes names into a static list
 * that Count() reads. Car() spawns from m_def, and Seated() ties a hand-made player to a seat;
 * both list what they made so that TearDown can undo it. Definition fields and the gunner weapon
 * are usually set before Car().
 */
#pragma once
// A started game with a script vehicle whose test model carries a main turret (base, barrel and
// flash tags ahead of its box) and gunner 1's barrel and flash tags, the gunner weapons a test
// registers, seated players, one 50 ms frame of game time at a time and the notifies it raised.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "bgame/bg_dvars.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_scr_native_support.h"
#include "game/g_vehicle_seats.h"
#include "game/g_vehicle_spawn.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "support/game_test_weapons.h"
#include "support/vehicle_test_model.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "xanim/dobj.h"

// The callback is a plain function with no fixture to write to, so the list is static. It outlives
// a test, which is why SetUp clears it.
inline std::vector<std::string> &VehicleTurretTest_Notifies()
{
    static std::vector<std::string> notifies;
    return notifies;
}

class VehicleTurretTestBase : public ScrNativeGameTest {
protected:
    static constexpr int EV_FIRE_GUNNER_1_NUMBER = 202;

    // The first argument is dropped, so a notify is counted by name whichever object raised it.
    static void RecordNotify(unsigned int, unsigned int stringValue)
    {
        VehicleTurretTest_Notifies().emplace_back(SL_ConvertToString(stringValue));
    }
    void SetUp() override
    {
        ScrNativeGameTest::SetUp();
        // The old value is kept here and put back in ReleaseTestData.
        m_savedEmpty = g_empty;
        g_empty = 0;
        DObj_InitStrings();
        m_model.emplace(Tags(), VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf, true);
        m_weapons.emplace(false);
        m_def.name = "test_tank";
        m_def.type = VEH_TYPE_4_WHEEL;
        m_def.isDrivable = 1;
        m_def.numberOfGunners = 1;
        m_def.numberOfSeats = 2;
        // -1 gives the driver no gunner weapon; a test that wants him to control gun 0 sets 0.
        m_def.driverControlledGunPos = -1;
        m_def.gunnerRotRate = 90.0f;
        // The table holds the address of a fixture member, so later changes to m_def are seen, and
        // TearDown must clear the table before the fixture goes away.
        bg_vehicleDefs[0] = &m_def;
        bg_numVehicleDefs = 1;
        ClearNotifies();
        // Hooked last, so the setup leaves no notifies in the list.
        gScrVmPub[kInst].notifyCallback = RecordNotify;
    }
    void TearDown() override
    {
        // Unhooked first, so freeing the entities below records nothing.
        gScrVmPub[kInst].notifyCallback = nullptr;
        // Drops the one reference that each Watch() call took.
        for (unsigned int id : m_watched)
            Scr_RemoveRefToObject(kInst, id);
        for (game_entity_t *ent : m_players) {
            ent->r.ownerNum.setEnt(nullptr);
            SV_UnlinkEntity(ent);
            // The client is cleared before the entity, because clearing the entity wipes the
            // pointer to it. For the same reason a player number may be seated only once in a
            // test.
            std::memset(ent->client, 0, sizeof(*ent->client));
            std::memset(ent, 0, sizeof(*ent));
        }
        for (game_entity_t *ent : m_spawned) {
            // The seats are emptied first, so the vehicle is not freed with occupants whose
            // entities were just cleared.
            for (vehicle_seat_t &seat : ent->vehicle->seats)
                seat._occupantEntNum = ENTITYNUM_NONE;
            ent->r.ownerNum.setEnt(nullptr);
            G_FreeEntity(ent);
        }
        BG_ClearVehicleDefs();
        ScrNativeGameTest::TearDown();
    }
    void ReleaseTestData() override
    {
        ScrNativeGameTest::ReleaseTestData();
        // Weapons, model and strings go in the reverse order of their setup, so the model is gone
        // before the string table it was built after.
        m_weapons.reset();
        m_model.reset();
        DObj_ShutdownStrings();
        g_empty = m_savedEmpty;
    }

    static std::vector<VehicleTestWheel> Tags()
    {
        std::vector<VehicleTestWheel> tags = VehicleTestModel::FourWheels();
        // Offsets are forward, left and up. Barrel and flash share their side and height, so a gun
        // at rest points along +X. Tag names count gunners from 1, the code from 0.
        tags.push_back({"tag_turret_base", 10.0f, 0.0f, 30.0f});
        tags.push_back({"tag_barrel", 30.0f, 0.0f, 30.0f});
        tags.push_back({"tag_flash", 60.0f, 0.0f, 30.0f});
        tags.push_back({"tag_gunner_barrel1", 40.0f, 0.0f, 40.0f});
        tags.push_back({"tag_flash_gunner1", 60.0f, 0.0f, 40.0f});
        tags.push_back({"tag_driver", 0.0f, 0.0f, 20.0f});
        tags.push_back({"tag_gunner1", -10.0f, 0.0f, 20.0f});
        return tags;
    }

    // A vehicle of the test definition at the origin, watched so it gets notifies, with health.
    game_entity_t *Car()
    {
        game_entity_t *ent = G_SpawnVehicleEntity();
        SetClass(ent, "script_vehicle");
        m_spawned.push_back(ent);
        // Raised only while the model is set and the vehicle spawned, so the test itself runs as
        // in a started level.
        level.initializing = 1;
        G_EntitySetModelIndex(ent, VehicleTestModel::kName);
        G_SpawnVehicle(ent, m_def.name, false);
        level.initializing = 0;
        ent->health = 100;
        Watch(ent);
        return ent;
    }
    // Player number seated in the vehicle's seat, with a client.
    game_entity_t *Seated(game_entity_t *vehicle, int number, int seat)
    {
        // The number indexes both the entities and the clients, so it must be a valid client slot.
        game_entity_t *ent = &g_entities[number];
        ent->client = &level.clients[number];
        ent->r.inuse = 1;
        ent->s.number = static_cast<uint16_t>(number);
        ent->health = 100;
        ent->s.eType = ET_PLAYER;
        const vec3_t origin = {0.0f, 0.0f, 20.0f};
        G_SetEntityOrigin(ent, origin);
        Vec3Copy(origin, ent->client->ps.origin);
        ent->client->ps.viewlocked_entNum = static_cast<int16_t>(vehicle->s.number);
        ent->client->ps.vehiclePos = seat;
        // The link is kept on both sides: the player names his vehicle and seat, and the seat
        // names its occupant. The vehicle's owner is left alone; driver tests set it themselves.
        vehicle->vehicle->seats[seat]._occupantEntNum = number;
        m_players.push_back(ent);
        Watch(ent);
        return ent;
    }
    // A gunner weapon registered under a new name and given to gunner 0; its index.
    int GunnerWeapon(WeaponFields fields)
    {
        bool typed = false;
        for (const auto &field : fields)
            typed = typed || field.first == "weaponType";
        // A caller's own weaponType wins; otherwise the weapon is a bullet weapon.
        if (!typed)
            fields.push_back({"weaponType", "bullet"});
        // The size before the push makes the name unique: test_vehgun0_mp, then test_vehgun1_mp.
        m_names.push_back("test_vehgun" + std::to_string(m_names.size()) + "_mp");
        const int index = m_weapons->Register(m_names.back(), fields);
        m_def.gunnerWeapon[0] = m_names.back().c_str();
        // A later call replaces gunner 0's weapon. The index is also returned, so a test can use
        // it as the main weapon.
        m_def.gunnerWeaponIndex[0] = static_cast<int16_t>(index);
        return index;
    }
    void Watch(game_entity_t *ent)
    {
        const unsigned int id = GetEntityId(kInst, ent->s.number, 0, 0);
        Scr_AddRefToObject(kInst, id);
        m_watched.push_back(id);
    }
    void BarrelPos(game_entity_t *car, vec3_t out) { G_DObjGetWorldBonePos(car, car->vehicle->barrelTag, out); }

public:
    void NextFrame()
    {
        // Only the clock moves; the test calls the updates itself.
        level.previousTime = level.time;
        level.time += 50;
    }
    static int Count(const char *name)
    {
        int count = 0;
        for (const std::string &n : VehicleTurretTest_Notifies())
            count += n == name;
        return count;
    }
    static void ClearNotifies() { VehicleTurretTest_Notifies().clear(); }
    static int CountEvents(const game_entity_t *ent, int event)
    {
        int count = 0;
        for (uint8_t e : ent->s.events)
            count += e == event;
        return count;
    }

protected:
    std::optional<VehicleTestModel> m_model;
    std::optional<GameTestWeapons> m_weapons;
    // m_def keeps a c_str() of a name, and a deque does not move its elements when it grows at the
    // end.
    std::deque<std::string> m_names;
    unsigned int m_savedEmpty = 0;
    VehicleDef m_def = {};
    std::vector<game_entity_t *> m_spawned;
    std::vector<game_entity_t *> m_players;
    std::vector<unsigned int> m_watched;
};
