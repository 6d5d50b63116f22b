#include "game/g_builtin_sweep_game.h"

#include "bgame/bg_vehicle_defs.h"
#include "game/g_csindex.h"
#include "game/g_helicopter.h"
#include "game/g_hudelem.h"
#include "game/g_scr_const.h"
#include "game/g_scr_mover.h"
#include "game/g_vehicle_spawn.h"
#include "xanim/dobj.h"

namespace {

constexpr int kPlayerNum = 0;
constexpr int kBotNum = 1;

bool HasClass(const game_entity_t *ent, unsigned int classname)
{
    return ent->r.inuse && ent->classname == classname;
}

} // namespace

void BuiltinSweepGame::SetUp()
{
    PlayerBuiltinTest::SetUp();
    BeginWorld();
    m_savedEmpty = g_empty;
    g_empty = 0;
    DObj_InitStrings();
    m_model.emplace();
    // With the seat tags a player rides on.
    std::vector<VehicleTestWheel> tags = VehicleTestModel::FourWheels();
    tags.push_back({"tag_driver", 0.0f, 0.0f, 30.0f});
    tags.push_back({"tag_gunner1", -10.0f, 0.0f, 30.0f});
    m_vehicleModel.emplace(tags, VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf, true);
    m_carDef.name = "sweep_car";
    m_carDef.type = VEH_TYPE_4_WHEEL;
    m_carDef.isDrivable = 1;
    m_carDef.numberOfSeats = 2;
    m_carDef.numberOfGunners = 1;
    m_carDef.driverControlledGunPos = -1;
    m_carDef.gunnerRotRate = 90.0f;
    m_heliDef.name = "sweep_heli";
    m_heliDef.type = VEH_TYPE_HELICOPTER;
    m_heliDef.heliCollisionScalar = 1.0f;
    m_heliDef.numberOfSeats = 1;
    bg_vehicleDefs[0] = &m_carDef;
    bg_vehicleDefs[1] = &m_heliDef;
    bg_numVehicleDefs = 2;
    svs.clients[kBotNum].bIsTestClient = 1;
    // As the server's connect leaves them.
    for (int clientNum : {kPlayerNum, kBotNum})
        svs.clients[clientNum].gentity = &g_entities[clientNum];
    m_entities[SWEEP_SELF_PLAYER] = kPlayerNum;
    m_entities[SWEEP_SELF_BOT] = kBotNum;
    m_entities[SWEEP_SELF_WORLD] = ENTITYNUM_WORLD;
    m_entities[SWEEP_SELF_SCRIPT_MODEL] = SpawnScriptModel()->s.number;
    m_entities[SWEEP_SELF_MOVER] = SpawnMover()->s.number;
    m_entities[SWEEP_SELF_VEHICLE] = SpawnVehicle(false)->s.number;
    m_entities[SWEEP_SELF_HELICOPTER] = SpawnVehicle(true)->s.number;
    m_entities[SWEEP_SELF_HUDELEM] = static_cast<int>(HudElem_Alloc(ENTITY_NUM_NONE, 0) - g_hudelems);
}

void BuiltinSweepGame::TearDown()
{
    for (int i = MAX_GENTITY_CLIENTS; i < MAX_GENTITY_COUNT; ++i) {
        if (g_entities[i].vehicle)
            G_FreeEntity(&g_entities[i]);
    }
    svs.clients[kBotNum].bIsTestClient = 0;
    EndWorld();
    PlayerBuiltinTest::TearDown();
    BG_ClearVehicleDefs();
}

void BuiltinSweepGame::ReleaseTestData()
{
    PlayerBuiltinTest::ReleaseTestData();
    m_vehicleModel.reset();
    m_model.reset();
    DObj_ShutdownStrings();
    g_empty = m_savedEmpty;
}

bool BuiltinSweepGame::Self(int kind, scr_entref_t *ref)
{
    if (kind < 0 || kind >= SWEEP_SELF_COUNT || kind == SWEEP_SELF_ACTOR)
        return false;
    const uint16_t classnum = kind == SWEEP_SELF_HUDELEM ? CLASS_NUM_HUDELEM : CLASS_NUM_ENTITY;
    *ref = {static_cast<uint16_t>(m_entities[kind]), classnum, 0};
    return true;
}

bool BuiltinSweepGame::IsPlaying(int clientNum)
{
    const game_entity_t *ent = &g_entities[clientNum];
    return ent->r.inuse && ent->client && svs.clients[clientNum].header.state == CS_ACTIVE;
}

void BuiltinSweepGame::RejoinPlayer(int clientNum)
{
    if (g_entities[clientNum].r.inuse && g_entities[clientNum].client)
        ClientDisconnect(clientNum);
    svs.clients[clientNum].bIsTestClient = clientNum == kBotNum;
    Join(clientNum);
    svs.clients[clientNum].gentity = &g_entities[clientNum];
}

game_entity_t *BuiltinSweepGame::SpawnScriptModel()
{
    game_entity_t *ent = G_Spawn();
    Scr_SetString(&ent->classname, scr_const.script_model);
    level.initializing = 1;
    G_EntitySetModelIndex(ent, GameTestModel::kName);
    level.initializing = 0;
    SP_script_model(ent, nullptr);
    return ent;
}

game_entity_t *BuiltinSweepGame::SpawnMover()
{
    for (game_entity_t &ent : g_entities) {
        if (HasClass(&ent, scr_const.script_brushmodel))
            return &ent;
    }
    // The map's crate went: another mover on the same brush model ("*1").
    game_entity_t *ent = G_Spawn();
    Scr_SetString(&ent->classname, scr_const.script_brushmodel);
    ent->s.index = 1;
    SP_script_brushmodel(ent, nullptr);
    return ent;
}

game_entity_t *BuiltinSweepGame::SpawnVehicle(bool helicopter)
{
    game_entity_t *ent = G_SpawnVehicleEntity();
    Scr_SetString(&ent->classname, scr_const.script_vehicle);
    // The slot keeps where its last vehicle went.
    const vec3_t origin = {0.0f, 0.0f, helicopter ? 100.0f : 0.0f};
    const vec3_t angles = {0.0f, 0.0f, 0.0f};
    G_SetEntityOrigin(ent, origin);
    G_SetEntityAngles(ent, angles);
    level.initializing = 1;
    if (helicopter) {
        G_SpawnHelicopter(ent, nullptr, m_heliDef.name, VehicleTestModel::kName);
    } else {
        G_EntitySetModelIndex(ent, VehicleTestModel::kName);
        G_SpawnVehicle(ent, m_carDef.name, false);
    }
    level.initializing = 0;
    ent->health = 100;
    return ent;
}

void BuiltinSweepGame::RemakeSelves()
{
    for (int kind : {SWEEP_SELF_SCRIPT_MODEL, SWEEP_SELF_MOVER, SWEEP_SELF_VEHICLE, SWEEP_SELF_HELICOPTER}) {
        game_entity_t *ent = &g_entities[m_entities[kind]];
        if (ent->r.inuse)
            G_FreeEntity(ent);
    }
    game_hudelem_t *hud = &g_hudelems[m_entities[SWEEP_SELF_HUDELEM]];
    if (hud->elem.type != HE_TYPE_FREE)
        HudElem_Free(hud);
    for (int clientNum : {kPlayerNum, kBotNum})
        RejoinPlayer(clientNum);
    RestoreSelves();
}

void BuiltinSweepGame::RestoreSelves()
{
    for (int clientNum : {kPlayerNum, kBotNum}) {
        if (!IsPlaying(clientNum))
            RejoinPlayer(clientNum);
    }
    // Another bot or player a call connected leaves again.
    for (int i = kBotNum + 1; i < MAX_GENTITY_CLIENTS; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].client)
            ClientDisconnect(i);
        svs.clients[i].header.state = CS_FREE;
    }
    game_entity_t *model = &g_entities[m_entities[SWEEP_SELF_SCRIPT_MODEL]];
    if (!HasClass(model, scr_const.script_model))
        m_entities[SWEEP_SELF_SCRIPT_MODEL] = SpawnScriptModel()->s.number;
    game_entity_t *mover = &g_entities[m_entities[SWEEP_SELF_MOVER]];
    if (!HasClass(mover, scr_const.script_brushmodel))
        m_entities[SWEEP_SELF_MOVER] = SpawnMover()->s.number;
    for (int kind : {SWEEP_SELF_VEHICLE, SWEEP_SELF_HELICOPTER}) {
        const game_entity_t *vehicle = &g_entities[m_entities[kind]];
        if (!vehicle->r.inuse || !vehicle->vehicle)
            m_entities[kind] = SpawnVehicle(kind == SWEEP_SELF_HELICOPTER)->s.number;
    }
    if (g_hudelems[m_entities[SWEEP_SELF_HUDELEM]].elem.type == HE_TYPE_FREE)
        m_entities[SWEEP_SELF_HUDELEM] = static_cast<int>(HudElem_Alloc(ENTITY_NUM_NONE, 0) - g_hudelems);
}
