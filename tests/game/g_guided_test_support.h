#pragma once
// The guided-missile tests' game: the missile range map, the guided weapons registered on demand,
// a player in client slot 0 and a frame step that runs one missile think.
#include <optional>
#include <string>

#include "bgame/bg_weapons.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_missile.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "server/sv_world.h"
#include "support/game_test_weapons.h"
#include "support/guided_weapons.h"
#include "support/missile_range_map.h"

class GuidedMissileTest : public GameTest {
protected:
    std::vector<uint8_t> BuildMap() const override { return MissileRangeMap_Build(); }
    void SetUp() override
    {
        GameTest::SetUp();
        m_weapons.emplace(false);
    }
    void TearDown() override
    {
        if (m_player) {
            m_player->client = nullptr;
            m_player->r.inuse = 0;
        }
        GameTest::TearDown();
    }
    void ReleaseTestData() override { m_weapons.reset(); }

    Weapon Register(const std::string &name, const WeaponFields &fields)
    {
        return BG_MakeWeapon(m_weapons->Register(name, fields));
    }
    game_entity_t *Player()
    {
        m_player = &g_entities[0];
        m_player->r.inuse = 1;
        m_player->client = &g_clients[0];
        m_player->client->lastCmdTime = level.time;
        m_player->client->ps.throwBackGrenadeOwner = ENTITYNUM_NONE;
        m_player->client->ps.viewlocked_entNum = ENTITYNUM_NONE;
        return m_player;
    }
    // A linked entity at the point, optionally solid with a box of the half size.
    static game_entity_t *Marker(float x, float y, float z, float half = 0.0f)
    {
        game_entity_t *ent = G_Spawn();
        const vec3_t origin = {x, y, z};
        G_SetEntityOrigin(ent, origin);
        if (half > 0.0f) {
            const vec3_t mins = {-half, -half, -half}, maxs = {half, half, half};
            Vec3Copy(mins, ent->r.mins);
            Vec3Copy(maxs, ent->r.maxs);
            ent->r.contents = 1;
            ent->takedamage = 1;
            ent->health = 100;
        }
        SV_LinkEntity(ent);
        return ent;
    }
    static void NextFrame()
    {
        level.previousTime = level.time;
        level.time += 50;
    }

    std::optional<GameTestWeapons> m_weapons;
    game_entity_t *m_player = nullptr;
};
