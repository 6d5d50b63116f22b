/*
 * Starts a zombies-mode game around each test and lets the test drive it one entity at a time.
 * Players and script objects that the helpers take hold of are recorded in the fixture, and
 * TearDown gives them back before the base class ends the game. Notifies take their own path: the
 * server script VM calls a static callback, which counts them by name in a file-wide map that the
 * tests read. A free function does a similar set-up for a server without the fixture.
 */
#include "game/actor_test_support.h"

#include <cstring>
#include <map>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "game/actor_physics.h"
#include "game/actor_spawn.h"
#include "game/actor_spawner.h"
#include "game/g_utils.h"
#include "game/sentient.h"
#include "universal/com_vector.h"
#include "qcommon/com_print.h"
#include "support/scr_bytecode_assembler.h"
#include "qcommon/com_sessionmode.h"
#include "support/engine_env.h"
#include "support/print_mark.h"
#include "support/zombie_path_lane.h"
#include "server/sv_thread_test_support.h"
#include "support/files_test_support.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

void ZombieLane_StartServer(FilesTestFileSystem &fs, std::optional<ZombieTestType> *type,
                            actor_think_result_t (*think)(actor_t *), const std::string &moreEntities, bool animations)
{
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    const std::vector<uint8_t> lump = ZombiePathLane_Lump();
    const std::vector<uint8_t> map = ZombieTestMap_Build(ZombiePathLane_EntityText() + moreEntities, &lump);
    StartServerWithMapAndFiles(fs, map, {ZombieTestType::AnimStateDefFile()}, [&] {
        if (animations) {
            // As the engine's start-up leaves them for model instances that animate.
            XAnim_Init();
            XAnim_InitStrings();
        }
        DObj_InitStrings();
        type->emplace();
        // Only the think of the exposed state is swapped; its other callbacks stay. Nothing here
        // puts the old one back.
        AIFuncTable[AI_SPECIES_ZOMBIE][AIS_EXPOSED].pfnThink = think;
    }, true);
}

void Actor_RunInCollisionContext(actor_t *actor, const std::function<void()> &step)
{
    actor_physics_t *phys = &actor->Physics;
    // The step starts from where the entity stands now, even if a test moved it since its last
    // think. Nothing is copied back, so a move the step makes in the physics origin alone does not
    // reach the entity here.
    Vec3Copy(actor->ent->r.currentOrigin, phys->vOrigin);
    Actor_WithCollisionContext(phys, step);
}

namespace {

constexpr unsigned int kEntityClass = 0;
// File-wide because the VM's callback is a plain function with no fixture to reach; SetUp must
// empty it or counts would carry over between tests.
std::map<std::string, int> s_notifies;

} // namespace

void ZombieGameTest::SetUp()
{
    s_notifies.clear();
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    GameTest::SetUp();
    if (UsesTestPathNodes())
        m_nodes.emplace();
    // Set after the base set-up, so notifies raised while the game starts are not counted.
    gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = CountNotify;
}

void ZombieGameTest::TearDown()
{
    gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
    for (unsigned int id : m_watched)
        Scr_RemoveRefToObject(SCRIPTINSTANCE_SERVER, id);
    m_watched.clear();
    for (game_entity_t *player : m_players) {
        // The client lives in g_clients and is not the entity's to release, so the link is cut
        // before the entity is freed.
        player->client = nullptr;
        G_FreeEntity(player);
    }
    m_players.clear();
    m_nodes.reset();
    GameTest::TearDown();
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
}

std::vector<uint8_t> ZombieLaneGameTest::BuildMap() const
{
    // MoreEntities is not asked here, so overriding it in a lane fixture adds nothing to the map.
    const std::vector<uint8_t> lump = ZombiePathLane_Lump();
    return ZombieTestMap_Build(ZombiePathLane_EntityText(), &lump);
}

std::vector<uint8_t> ZombieGameTest::BuildMap() const
{
    return ZombieTestMap_Build(MoreEntities());
}

void ZombieGameTest::BeforeGameStart()
{
    // The model instances' empty duplicate-parts string, in the test's string pool.
    m_savedEmpty = g_empty;
    g_empty = 0;
    DObj_InitStrings();
    const auto [path, text] = ZombieTestType::AnimStateDefFile();
    GameFiles().Write(path, text);
    m_type.emplace();
}

void ZombieGameTest::ReleaseTestData()
{
    // Undoes BeforeGameStart backwards: the type goes while the strings still exist, and g_empty
    // gets its old value only after the shutdown has worked with the test's.
    m_type.reset();
    DObj_ShutdownStrings();
    g_empty = m_savedEmpty;
}

game_entity_t *ZombieGameTest::NewActorEntity(const float *origin, int spawnflags, const char *classname)
{
    game_entity_t *ent = G_Spawn();
    const unsigned int name = SL_GetString(classname, 0);
    Scr_SetString(&ent->classname, name);
    // The classname field holds its own reference by now; keeping this one too would leak a
    // reference per call.
    SL_RemoveRefToString(name);
    ent->spawnflags = spawnflags;
    vec3_t at = {origin[0], origin[1], origin[2]};
    G_SetEntityOrigin(ent, at);
    return ent;
}

game_entity_t *ZombieGameTest::SpawnActor(const float *origin, int spawnflags, bool withModel)
{
    game_entity_t *ent = NewActorEntity(origin, spawnflags);
    if (!Actor_Spawn(ent, nullptr))
        return nullptr;
    Actor_Init(ent->actor);
    Actor_Start(ent->actor);
    // An actor still without a model is deleted at its think, so pass false only when a test wants
    // that or gives it a model later.
    if (withModel)
        m_type->SetModel(ent);
    return ent;
}

game_entity_t *ZombieGameTest::AddPlayer(int clientNum, const float *origin, int team)
{
    game_entity_t *ent = G_Spawn();
    // clientNum picks only the client slot. The entity number is whatever G_Spawn hands out, so
    // the two may differ; a number already used in the test would wipe that player's client.
    game_client_t *client = &g_clients[clientNum];
    std::memset(client, 0, sizeof(*client));
    ent->client = client;
    client->sess.sessionState = SESS_STATE_PLAYING;
    Vec3Copy(origin, ent->r.currentOrigin);
    Vec3Copy(origin, client->ps.origin);
    client->ps.viewHeightCurrent = 60.0f;
    ent->health = ent->maxhealth = 100;
    sentient_t *sentient = Sentient_Alloc(ent);
    ent->sentient = sentient;
    Sentient_SetTeam(sentient, team);
    m_players.push_back(ent);
    return ent;
}

int ZombieGameTest::SpawnFromSpawner(game_entity_t *spawner, std::string *error)
{
    int spawned = -1;
    const scr_entref_t ref = {static_cast<uint16_t>(spawner->s.number), 0, 0};
    const std::string raised = AsNative({}, [&] {
        scrVmPub_t &vm = gScrVmPub[SCRIPTINSTANCE_SERVER];
        const VariableValue *base = vm.top;
        ScrCmd_DoSpawn(ref);
        if (vm.top == base)
            return;
        // The entity number is read before the reference is released, since the release may free
        // the object. With one value returned, top goes from base + 1 back to base; a value that
        // is no pointer is popped as well, but the result stays -1.
        if (vm.top->type == VAR_POINTER)
            spawned = Scr_GetEntityNum(SCRIPTINSTANCE_SERVER, vm.top->u.pointerValue);
        Scr_RemoveRefToValue(SCRIPTINSTANCE_SERVER, vm.top);
        --vm.top;
        vm.inparamcount = 0;
    });
    if (error)
        *error = raised;
    return spawned;
}

game_entity_t *ZombieGameTest::FindSpawner()
{
    for (int i = 0; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].s.eType == ET_ACTOR_SPAWNER)
            return &g_entities[i];
    }
    return nullptr;
}

void ZombieGameTest::Think(game_entity_t *ent)
{
    // Runs at once without looking at thinkTime or moving level.time, so two calls in a row give
    // two thinks. The entity may be freed by its own think and is not touched afterwards.
    level.currentEntityThink = ent->s.number;
    entityHandlers[ent->handler].think(ent);
    level.currentEntityThink = -1;
}

void ZombieGameTest::WatchNotifies(game_entity_t *ent)
{
    const unsigned int id = GetEntityId(SCRIPTINSTANCE_SERVER, ent->s.number, kEntityClass, 0);
    Scr_AddRefToObject(SCRIPTINSTANCE_SERVER, id);
    // Each call adds one reference and one entry, so watching an entity twice still balances in
    // TearDown.
    m_watched.push_back(id);
}

void ZombieGameTest::CountNotify(unsigned int, unsigned int stringValue)
{
    // The object is ignored: "goal" on two watched actors counts as 2 under one name.
    ++s_notifies[SL_ConvertToString(stringValue)];
}

int ZombieGameTest::NotifyCount(const char *name) const
{
    const auto it = s_notifies.find(name);
    return it == s_notifies.end() ? 0 : it->second;
}

void ZombieGameTest::MarkPrints()
{
    PrintMark_Set();
}

std::string ZombieGameTest::PrintsSinceMark()
{
    return PrintMark_TextSince();
}

int ActorTest_AddWaitingFunction(ScrAssembler &code)
{
    const ScrAssembler::Label waits = code.NewLabel();
    code.Function(waits);
    code.Op(OP_CheckParams);
    // The wait takes its time from the value stack, so the seconds are pushed first.
    code.PushFloat(10.0f);
    code.Op(OP_Wait);
    code.Op(OP_End);
    return waits;
}
