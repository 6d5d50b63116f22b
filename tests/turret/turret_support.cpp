/*
 * Sets up and tears down the engine state that the turret tests share. The weapon files and the
 * model must be in place before a weapon is registered, and a weapon before a turret is spawned
 * from it, so SetUp goes in that order and ReleaseTestData undoes it backwards. Players are kept
 * in a list because TearDown has to return their sentients, while turrets are left for the tests
 * to free.
 */
#include "turret/turret_support.h"

#include <cstring>

#include "game/g_csindex.h"
#include "game/sentient.h"
#include "game/g_spawnvars.h"
#include "game/g_utils.h"
#include "support/turret_weapon.h"
#include "turret/turret.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"

void TurretGameTest::SetUp()
{
    ScrNativeGameTest::SetUp();
    // The model instances' empty duplicate-parts string, in the test's string pool.
    m_savedEmpty = g_empty;
    g_empty = 0;
    DObj_InitStrings();
    m_weapons.emplace();
    m_model.emplace();
    TurretWeapon(kWeapon);
}

void TurretGameTest::TearDown()
{
    for (game_entity_t *ent : m_players) {
        if (ent->sentient)
            Sentient_Free(ent->sentient);
        ent->client = nullptr;
        ent->r.inuse = 0;
    }
    ScrNativeGameTest::TearDown();
}

void TurretGameTest::ReleaseTestData()
{
    ScrNativeGameTest::ReleaseTestData();
    m_model.reset();
    m_weapons.reset();
    DObj_ShutdownStrings();
    g_empty = m_savedEmpty;
}

// A field whose key is already among the defaults replaces that value in place, so no key is
// written twice. Other keys are appended.
int TurretGameTest::TurretWeapon(const char *name, const Keys &fields)
{
    Keys all = TurretWeapon_Fields();
    for (const auto &[key, value] : fields) {
        bool replaced = false;
        for (auto &[k, v] : all) {
            if (k == key) {
                v = value;
                replaced = true;
            }
        }
        if (!replaced)
            all.emplace_back(key, value);
    }
    return m_weapons->Register(name, all);
}

game_entity_t *TurretGameTest::Turret(const char *weapon, const vec3_t origin, float yaw, const Keys &keys)
{
    static SpawnVar spawnVar;
    spawnVar = {};
    m_keyText.clear();
    for (const auto &[key, value] : keys) {
        m_keyText.push_back(key);
        m_keyText.push_back(value);
    }
    // The pointers are taken only after every string has been pushed, since a growing vector moves
    // its strings and would leave earlier pointers dangling. They stay good until the next call
    // clears m_keyText.
    for (size_t i = 0; i < keys.size(); ++i) {
        spawnVar.spawnVars[i][0] = m_keyText[2 * i].c_str();
        spawnVar.spawnVars[i][1] = m_keyText[2 * i + 1].c_str();
    }
    spawnVar.numSpawnVars = static_cast<int>(keys.size());
    spawnVar.spawnVarsValid = true;
    game_entity_t *ent = G_SpawnTurretEntity();
    SetClass(ent, "misc_turret");
    Vec3Copy(origin, ent->r.currentOrigin);
    ent->r.currentAngles[1] = yaw;
    // The model index and the spawn run as if the level were still loading. A drop error in
    // between skips the restore below, so a test that expects one has to restore the value itself.
    const int initializing = level.initializing;
    level.initializing = 1;
    G_EntitySetModelIndex(ent, TurretTestModel::kName);
    G_SpawnTurret(ent, weapon, &spawnVar);
    level.initializing = initializing;
    return ent;
}

game_entity_t *TurretGameTest::Player(int number, const vec3_t origin, int team)
{
    game_entity_t *ent = &g_entities[number];
    ent->r.inuse = 1;
    ent->s.number = number;
    ent->client = &g_clients[number];
    ent->health = 100;
    game_client_t *client = ent->client;
    client->sess.connected = CON_CONNECTED;
    client->sess.sessionState = SESS_STATE_PLAYING;
    client->ps.clientNum = number;
    client->ps.viewHeightCurrent = 60.0f;
    client->ps.viewHeightTarget = 60;
    client->ps.groundEntityNum = ENTITYNUM_WORLD;
    Vec3Copy(origin, client->ps.origin);
    Vec3Copy(origin, ent->r.currentOrigin);
    static const vec3_t mins = {-15.0f, -15.0f, 0.0f};
    static const vec3_t maxs = {15.0f, 15.0f, 70.0f};
    Vec3Copy(mins, ent->r.mins);
    Vec3Copy(maxs, ent->r.maxs);
    if (!ent->sentient)
        Sentient_Alloc(ent);
    m_players.push_back(ent);
    Sentient_SetTeam(ent->sentient, team);
    return ent;
}

void TurretGameTest::Think(game_entity_t *ent)
{
    level.previousTime = level.time;
    level.time += TURRET_THINK_INTERVAL;
    // The handler is read on each call because the first think replaces the init handler with the
    // running one.
    entityHandlers[ent->handler].think(ent);
}
