#pragma once
// A started game with script vehicles of one test definition (m_def, filled by the fixture) and
// the test model of the fixture's tags; the vehicles and players a test makes are freed again.
#include <cstring>
#include <optional>
#include <vector>

#include "bgame/bg_vehicle_defs.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_player_link.h"
#include "game/g_tagging.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "game/g_vehicle_spawn.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"
#include "support/vehicle_test_model.h"
#include "vehicle/vehicle_def.h"
#include "xanim/dobj.h"

// Base is GameTest or a fixture built on it (the builtin calls of ScrNativeGameTest, for one).
template <class Base = GameTest> class VehicleGameTestOf : public Base {
protected:
    // After GameTest::SetUp: the model, m_def as definition 0 and the notify listener.
    void StartVehicles(const std::vector<VehicleTestWheel> &tags, ScrNotifyCallback notify)
    {
        m_savedEmpty = g_empty;
        g_empty = 0;
        DObj_InitStrings();
        m_model.emplace(tags, VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf, true);
        bg_vehicleDefs[0] = &m_def;
        bg_numVehicleDefs = 1;
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = notify;
    }
    void TearDown() override
    {
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
        for (unsigned int id : m_watched)
            Scr_RemoveRefToObject(SCRIPTINSTANCE_SERVER, id);
        for (game_entity_t *ent : m_spawned)
            G_FreeEntity(ent);
        for (game_entity_t *ent : m_players) {
            SV_UnlinkEntity(ent);
            std::memset(ent->client, 0, sizeof(*ent->client));
            std::memset(ent, 0, sizeof(*ent));
        }
        BG_ClearVehicleDefs();
        Base::TearDown();
    }
    void ReleaseTestData() override
    {
        Base::ReleaseTestData();
        m_model.reset();
        DObj_ShutdownStrings();
        g_empty = m_savedEmpty;
    }
    // A vehicle of the definition, watched so it gets notifies.
    game_entity_t *SpawnTestVehicle(const char *definition)
    {
        game_entity_t *ent = G_SpawnVehicleEntity();
        m_spawned.push_back(ent);
        level.initializing = 1;
        G_EntitySetModelIndex(ent, VehicleTestModel::kName);
        G_SpawnVehicle(ent, definition, false);
        level.initializing = 0;
        Watch(ent);
        return ent;
    }
    // Client slot number as a connected, playing body at (x, y, 0), watched, with the default view
    // clamp.
    game_entity_t *Player(int number, float x, float y)
    {
        game_entity_t *ent = &g_entities[number];
        ent->client = &level.clients[number];
        ent->client->sess.connected = CON_CONNECTED;
        ent->r.inuse = 1;
        ent->s.number = static_cast<uint16_t>(number);
        ent->health = 100;
        ent->s.eType = ET_PLAYER;
        ent->flags |= FL_SUPPORTS_LINKTO;
        const vec3_t origin = {x, y, 0.0f};
        G_SetEntityOrigin(ent, origin);
        Vec3Copy(origin, ent->client->ps.origin);
        ent->client->ps.viewlocked_entNum = ENTITYNUM_NONE;
        G_PlayerLinkClampInit(&ent->client->linkViewClamp);
        m_players.push_back(ent);
        Watch(ent);
        return ent;
    }
    // Notifies reach only entities with a script object.
    void Watch(game_entity_t *ent)
    {
        const unsigned int id = GetEntityId(SCRIPTINSTANCE_SERVER, ent->s.number, 0, 0);
        Scr_AddRefToObject(SCRIPTINSTANCE_SERVER, id);
        m_watched.push_back(id);
    }

    std::optional<VehicleTestModel> m_model;
    unsigned int m_savedEmpty = 0;
    VehicleDef m_def = {};
    std::vector<game_entity_t *> m_spawned;
    std::vector<game_entity_t *> m_players;
    std::vector<unsigned int> m_watched;
};

using VehicleGameTest = VehicleGameTestOf<>;
