// The client game's destructibles against the server's: a client entity record reads the
// game-state block and the hit events the server made and its pieces end in the server's stages,
// showing their sounds, effects and debris in the sound ring, the effect system and the client
// dynents; the event buffer, the destroyed-base flag, the stage
// breaking order and the server's input that must not reach past the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "DynEntity/dynent.h"
#include "EffectsCore/fx_system.h"
#include "EffectsCore/fx_system_test_support.h"
#include "DynEntity/dynent_client.h"
#include "client/client.h"
#include "bgame/bg_event_numbers.h"
#include "cgame/cg_destructible.h"
#include "cgame/cg_destructible_break.h"
#include "cgame/cg_destructible_damage.h"
#include "cgame/cg_killcam.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_event_handlers.h"
#include "cgame/cg_event_tags.h"
#include "cgame/cg_local.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_bullet_sim.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_entity_bounds.h"
#include "qcommon/cm_traceresults.h"
#include "cgame/cg_main.h"
#include "game/g_destructible_damage.h"
#include "game/g_destructible_test_support.h"
#include "game/g_means_of_death.h"
#include "physics/phys_assets.h"
#include "physics/phys_auto_activate.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "qcommon/cm_local.h"
#include "cgame/cg_entity_reset.h"
#include "qcommon/com_dobj.h"
#include "support/game_test_model.h"
#include "physics/phys_info_files.h"
#include "qcommon/dvar.h"
#include "qcommon/msg.h"
#include "sound/snd_banks.h"
#include "universal/com_vector.h"
#include "support/cg_bullet_fixture.h"
#include "support/cg_world_fixture.h"
#include "support/phys_game_world.h"
#include "support/skel_memory_scope.h"
#include "support/engine_env.h"
#include "xanim/xmodel.h"

namespace {

constexpr int kLocal = 0;

// Three pieces of full health 100, each with stages ending at 1.0, 0.5 and 0, and a client pool.
class ClientDestructibleTest : public DestructibleEntityTest {
protected:
    void SetUp() override
    {
        DestructibleEntityTest::SetUp();
        UseThreeStagedPieces();
        CG_AllocLocalClientRecords();
        m_skel.emplace();
        CG_InitDestructibles(kLocal);
    }
    void TearDown() override
    {
        CG_ProcessDestructibleEvents();
        CG_InitDestructibles(kLocal);
        for (int number : m_entities)
            CG_FreeEntityDObj(kLocal, number);
        m_skel.reset();
        CG_FreeLocalClientRecords();
        DestructibleEntityTest::TearDown();
    }
    // The client's view of a server entity: its client entity, as new.
    centity_t &ClientEntityOf(int number)
    {
        CG_FreeEntityDObj(kLocal, number);
        m_entities.push_back(number);
        centity_t &cent = *CG_GetEntity(kLocal, number);
        cent = centity_t{};
        cent.nextState.number = number;
        cent.nextState.eType = ET_SCRIPTMOVER;
        cent.nextState.lerp.eFlags = 0x20000;
        return cent;
    }
    static int Stage(const Destructible *record, int piece)
    {
        return Destructible_GetStage(record->ddef, piece, record->pieceArray[piece].health);
    }
    static void ReadGameState(std::vector<uint8_t> bytes)
    {
        msg_t msg;
        MSG_InitReadOnly(&msg, bytes.data(), static_cast<int>(bytes.size()));
        CG_ParseDestructibleGameState(&msg, kLocal);
    }

    const vec3_t m_point = {0.0f, 0.0f, 8.0f};
    const vec3_t m_dir = {1.0f, 0.0f, 0.0f};
    const Weapon m_noWeapon = {};
    std::vector<int> m_entities;
    // The pieces' bones are posed from the entities' model instances.
    std::optional<SkelMemoryScope> m_skel;
};

TEST_F(ClientDestructibleTest, ServerGameStateAndHitEventsBringTheClientPiecesToTheServersStages)
{
    game_entity_t *ent = SpawnCrate();
    ASSERT_NE(ent->destructible, nullptr);
    DamagePiece(ent, 1, 60, m_point, m_dir, MOD_RIFLE_BULLET, false, DESTRUCTIBLE_NO_EXCLUDED_PIECE, nullptr, 0,
                m_noWeapon);
    ASSERT_EQ(Stage(ent->destructible, 1), 2);

    // A connecting client: the game state carries the damaged crate.
    uint8_t buffer[512];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    Destructible_WriteGameState(&msg);
    msg_t read;
    MSG_InitReadOnly(&read, buffer, msg.cursize);
    CG_ParseDestructibleGameState(&read, kLocal);
    EXPECT_EQ(CG_DestructibleGameStateCount(kLocal), 1);

    centity_t &cent = ClientEntityOf(ent->s.number);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    Destructible *client = cent.destructible;
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->pieceArray[1].health, ent->destructible->pieceArray[1].health);
    EXPECT_EQ(CG_DestructibleGameStateCount(kLocal), 0) << "the record is used once";
    // A second model update keeps the healths.
    DObjModel models[1] = {};
    CG_DestructibleUpdateEntity(&cent, models, kLocal);
    EXPECT_EQ(client->pieceArray[1].health, 40);

    // A bullet destroys piece 2 on the server; its hit event reaches the client in the frame.
    DamagePiece(ent, 2, 101, m_point, m_dir, MOD_RIFLE_BULLET, false, DESTRUCTIBLE_NO_EXCLUDED_PIECE, nullptr, 0,
                m_noWeapon);
    Destructible_BulletHitEvent(ent, m_point, m_dir, MOD_RIFLE_BULLET);
    const game_entity_t *event = LastDestructibleEvent(ent, EV_DESTRUCTIBLE_BULLET_HIT);
    ASSERT_NE(event, nullptr);
    CG_DestructibleHitEvent(kLocal, EV_DESTRUCTIBLE_BULLET_HIT, &event->s, true);
    EXPECT_EQ(Stage(client, 2), 0) << "queued until the frame drains the buffer";
    CG_ProcessDestructibleEvents();
    EXPECT_EQ(CG_DestructibleEventCount(), 0);
    for (int piece = 0; piece < 3; ++piece)
        EXPECT_EQ(Stage(client, piece), Stage(ent->destructible, piece)) << "piece " << piece;
    // Piece 2's bone hides on the client as on the server.
    EXPECT_EQ(memcmp(cent.hidePartBits, ent->s.partBits, sizeof(cent.hidePartBits)), 0);
}

TEST_F(ClientDestructibleTest, AHitEventNeverRaisesAPiecesHealth)
{
    game_entity_t *ent = SpawnCrate();
    centity_t &cent = ClientEntityOf(ent->s.number);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    cent.destructible->pieceArray[1].health = -1;
    Destructible_BulletHitEvent(ent, m_point, m_dir, MOD_RIFLE_BULLET);
    const game_entity_t *event = LastDestructibleEvent(ent, EV_DESTRUCTIBLE_BULLET_HIT);
    ASSERT_NE(event, nullptr);
    CG_DestructibleHitEvent(kLocal, EV_DESTRUCTIBLE_BULLET_HIT, &event->s, false);
    EXPECT_EQ(cent.destructible->pieceArray[1].health, -1);
    EXPECT_EQ(cent.destructible->pieceArray[0].health, 100);
}

TEST_F(ClientDestructibleTest, TheTwoHundredFiftySeventhEventOfAFrameIsDroppedWithADump)
{
    entity_state_t es = {};
    es.otherEntityNum = 5;
    EnginePrintCapture prints;
    for (int i = 0; i < CG_DESTRUCTIBLE_EVENTS; ++i)
        CG_DestructibleHitEvent(kLocal, EV_DESTRUCTIBLE_BULLET_HIT, &es, true);
    EXPECT_FALSE(prints.Saw("buffer full"));
    CG_DestructibleHitEvent(kLocal, EV_DESTRUCTIBLE_BULLET_HIT, &es, true);
    EXPECT_EQ(CG_DestructibleEventCount(), CG_DESTRUCTIBLE_EVENTS);
    const std::string text = prints.Text();
    EXPECT_NE(text.find("CG_DestructibleHitEvent: Destructible events buffer full.\n"), std::string::npos);
    // Each line is a warning of its own.
    EXPECT_NE(text.find("***DESTRUCTIBLE EVENT INFO DUMP BEGIN***\n^3NUM DESTRUCTIBLE EVENTS: 256\n^3Event 0:\n"
                        "^3\tDestructible HITEVENT.\n"),
              std::string::npos);
    EXPECT_EQ(prints.Count("\tDestructible HITEVENT.\n"), 256);
    EXPECT_NE(text.find("Event 255:\n^3\tDestructible HITEVENT.\n^3***DESTRUCTIBLE EVENT INFO DUMP END***\n"),
              std::string::npos);
    CG_ProcessDestructibleEvents();
    EXPECT_EQ(CG_DestructibleEventCount(), 0);
}

TEST_F(ClientDestructibleTest, AnEntityWithTheDestroyedBaseFlagStartsWithEveryPieceDestroyed)
{
    m_def.pristineModel = m_def.model;
    centity_t &cent = ClientEntityOf(30);
    cent.nextState.lerp.eFlags2 = 0x8000000;
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    for (int piece = 0; piece < 3; ++piece)
        EXPECT_EQ(cent.destructible->pieceArray[piece].health, -1);
    EXPECT_FALSE(cent.destructible->flags & DESTRUCTIBLE_FLAG_PRISTINE);

    centity_t &whole = ClientEntityOf(31);
    CG_SpawnClientDestructible(&whole, &m_def, kLocal);
    EXPECT_TRUE(whole.destructible->flags & DESTRUCTIBLE_FLAG_PRISTINE);
    EXPECT_EQ(whole.hidePartBits[0], 0u) << "the pristine model hides nothing";
    EXPECT_EQ(CG_DestructibleCount(kLocal), 2);
}

// The extra client dynents of the model: debris the breaking pieces threw out (extras take the
// slots after the placed models).
std::vector<int> DebrisOf(const XModel *model)
{
    std::vector<int> ids;
    for (int id = cm.dynEntPlacedModelCount; id < cm.dynEntPlacedModelCount + DYNENT_EXTRA_MODEL_COUNT; ++id) {
        const DynEntityDef *def = DynEnt_GetEntityDef(id, DYNENT_DRAW_MODEL);
        if (def && def->xModel == model)
            ids.push_back(id);
    }
    return ids;
}

// An effect that keeps spawning until it is stopped (the effect system logs the stop while
// fx_logging is on); the effect system must outlive it.
class LoopingFx {
public:
    explicit LoopingFx(const char *name) : m_def(name) { m_def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, true); }
    FxEffectDef *Def() { return m_def.Def(); }

private:
    FxTestDef m_def;
};

// Counts the effects the effect system is told to stop while it lives, by name.
class FxStopLog {
public:
    FxStopLog() : m_logged(Dvar_GetBool(fx_logging)) { Dvar_SetBool(fx_logging, true); }
    ~FxStopLog() { Dvar_SetBool(fx_logging, m_logged); }
    FxStopLog(const FxStopLog &) = delete;
    FxStopLog &operator=(const FxStopLog &) = delete;
    int Stops(const std::string &name) const { return m_prints.Count("FX_ThroughWithEffect " + name + "\n"); }

private:
    bool m_logged;
    EnginePrintCapture m_prints;
};

// The client's physics world, which the thrown debris fly in, for the scope's life.
class PhysicsRunning {
public:
    PhysicsRunning() { m_world.Start(); }
    ~PhysicsRunning() { m_world.Stop(); }
    PhysicsRunning(const PhysicsRunning &) = delete;
    PhysicsRunning &operator=(const PhysicsRunning &) = delete;

private:
    PhysGameWorld m_world;
};

// The linear velocity of a client dynent's body (zero without one).
void DebrisVelocity(int id, vec3_t velocity)
{
    Vec3Set(velocity, 0.0f, 0.0f, 0.0f);
    const DynEntityClient *client = DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL);
    vec3_t angular;
    if (client && client->physObjId)
        Phys_ObjGetVelocity(static_cast<physObjId>(client->physObjId), velocity, angular);
}

TEST_F(ClientDestructibleTest, SpawnModelsWithAPresetAreThrownAsDebrisAVehiclesWithItsBulletsSpeedNormalised)
{
    PhysicsRunning physics;
    PhysPreset preset{};
    preset.mass = 1.0f;
    preset.bulletForceScale = 1.0f;
    preset.explosiveForceScale = 1.0f;
    XModel withPreset{};
    withPreset.name = "debris_board";
    withPreset.physPreset = &preset;
    XModel withoutPreset{};
    withoutPreset.name = "debris_dust";
    DestructiblePiece &piece = m_pieces[1];
    piece.stages[0].breakHealth = 1.0f;
    piece.stages[0].spawnModel[0] = &withPreset;
    piece.stages[0].spawnModel[1] = &withoutPreset;
    struct Case {
        int eType;
        int mod;
    };
    const vec3_t fast = {40.0f, 0.0f, 0.0f};
    int entnum = 30;
    const int fading = DynEntCl_FadeListCount();
    const int extras = DynEntCl_ExtraCount();
    std::vector<std::vector<float>> velocities;
    int step = 0;
    for (const Case &c : {Case{ET_GENERAL, MOD_RIFLE_BULLET}, Case{ET_VEHICLE, MOD_RIFLE_BULLET},
                          Case{ET_VEHICLE, MOD_EXPLOSIVE}}) {
        centity_t &cent = ClientEntityOf(entnum++);
        // Up in the sample map's room, so that a vehicle's debris has room to leave it.
        cent.pose.origin[2] = 40.0f;
        CG_SpawnClientDestructible(&cent, &m_def, kLocal);
        cent.nextState.eType = c.eType;
        const std::vector<int> before = DebrisOf(&withPreset);
        EnginePrintCapture prints;
        CG_DestructibleBreakStage(&cent, 1, 0, 1, m_point, fast, c.mod);
        EXPECT_TRUE(prints.Saw("Spawn model debris_dust for destructible crate doesn't have physPreset."));
        const std::vector<int> after = DebrisOf(&withPreset);
        ASSERT_EQ(before.size() + 1, after.size()) << c.eType << " " << c.mod;
        // The push shows in the body's velocity once the world has stepped.
        Phys_RunToTime(step += 50);
        vec3_t velocity;
        DebrisVelocity(after.back(), velocity);
        velocities.push_back({velocity[0], velocity[1], velocity[2]});
    }
    EXPECT_EQ(extras + 3, DynEntCl_ExtraCount()) << "the model without a preset is not thrown";
    // Thrown along the hit; a vehicle's debris hit by a bullet at a fortieth of the speed (its
    // launch normalised to unit length), by an explosion at the full speed.
    ASSERT_EQ(3u, velocities.size());
    EXPECT_GT(velocities[0][0], 0.0f);
    EXPECT_NEAR(40.0f, velocities[0][0] / velocities[1][0], 0.01f);
    EXPECT_GT(velocities[2][0], 10.0f * velocities[1][0]);
    // A vehicle's debris goes on the fade list; other debris does not.
    EXPECT_EQ(fading + 2, DynEntCl_FadeListCount());
    const bool wasActive = CL_LocalClient_IsActive(kLocal);
    CL_LocalClient_SetFlags(kLocal, LCF_ACTIVE);
    DynEntCl_Shutdown(kLocal);
    if (!wasActive)
        CL_LocalClient_ClearFlags(kLocal, LCF_ACTIVE);
    EXPECT_EQ(0, DynEntCl_FadeListCount());
    EXPECT_EQ(0, DynEntCl_ExtraCount()) << "the debris goes with the client's dynents";
}

TEST_F(ClientDestructibleTest, StageZeroStraightToDestroyedBreaksEveryStageInOrder)
{
    XModel debris[4] = {};
    const char *names[] = {"debris_s0", "debris_s1", "debris_s2", "debris_s3"};
    DestructiblePiece &piece = m_pieces[1];
    const float thresholds[] = {1.0f, 0.75f, 0.5f, 0.25f};
    for (int s = 0; s < 4; ++s) {
        piece.stages[s].showBone = static_cast<uint16_t>(m_upper);
        piece.stages[s].breakHealth = thresholds[s];
        debris[s].name = names[s];
        piece.stages[s].spawnModel[0] = &debris[s];
    }
    centity_t &cent = ClientEntityOf(30);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    EnginePrintCapture prints;
    EXPECT_TRUE(CG_DestructibleSetPieceHealth(&cent, m_dir, m_point, 1, -1, -101, MOD_EXPLOSIVE, true, true));
    const std::string text = prints.Text();
    size_t at = 0;
    for (const char *name : names) {
        at = text.find(std::string("Spawn model ") + name + " for destructible crate doesn't have physPreset.", at);
        EXPECT_NE(at, std::string::npos) << name;
    }
    EXPECT_EQ(Stage(cent.destructible, 1), DESTRUCTIBLE_DESTROYED_STAGE);
    // Nothing more breaks once destroyed.
    prints.Clear();
    EXPECT_FALSE(CG_DestructibleSetPieceHealth(&cent, m_dir, m_point, 1, -1, 0, MOD_EXPLOSIVE, true, true));
    EXPECT_FALSE(prints.Saw("Spawn model"));
}

// The server's block is outside input: records past 32, pieces past a record's 32 and a short
// message are read without writing past the records.
TEST_F(ClientDestructibleTest, GameStateBlockStopsAtTheRecordsAndClipsPieceCounts)
{
    struct Case {
        const char *what;
        int records;
        int pieces;
        bool truncate;
        int expected;
    };
    const Case cases[] = {
        {"forty records", 40, 3, false, DESTRUCTIBLE_GAMESTATE_MAX},
        {"255 pieces a record", 2, 255, false, 2},
        {"cut in a record", 3, 3, true, 2},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes;
        auto put16 = [&bytes](int v) {
            bytes.push_back(static_cast<uint8_t>(v));
            bytes.push_back(static_cast<uint8_t>(v >> 8));
        };
        for (int r = 0; r < c.records; ++r) {
            put16(100 + r);
            bytes.push_back(static_cast<uint8_t>(c.pieces));
            for (int p = 0; p < c.pieces; ++p)
                put16(7);
        }
        if (c.truncate)
            bytes.resize(bytes.size() - 3);
        else
            put16(ENTITYNUM_NONE);
        ReadGameState(bytes);
        EXPECT_EQ(CG_DestructibleGameStateCount(kLocal), c.expected) << c.what;
    }
    // A record with more pieces than the definition gives only the definition's pieces.
    centity_t &cent = ClientEntityOf(101);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    for (int piece = 0; piece < 3; ++piece)
        EXPECT_EQ(cent.destructible->pieceArray[piece].health, 7);
}

TEST_F(ClientDestructibleTest, HitEventsNamingNoRecordOrNoStageChangeNothing)
{
    centity_t &cent = ClientEntityOf(30);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    entity_state_t es = {};
    const int16_t numbers[] = {-1, ENTITYNUM_NONE, 32000, 29};
    for (int16_t number : numbers) {
        es.otherEntityNum = number;
        es.lerp.u.anonymous.data[0] = -1;
        CG_DestructibleHitEvent(kLocal, EV_DESTRUCTIBLE_EXPLOSION_HIT, &es, false);
    }
    // Stage bits 7 on every piece name no stage.
    es.otherEntityNum = 30;
    es.lerp.u.anonymous.data[0] = 0777;
    CG_DestructibleHitEvent(kLocal, EV_DESTRUCTIBLE_EXPLOSION_HIT, &es, false);
    for (int piece = 0; piece < 3; ++piece)
        EXPECT_EQ(cent.destructible->pieceArray[piece].health, 100);
    // Stage 5 on piece 1 from an explosion at the entity's own origin points up and destroys it.
    es.lerp.u.anonymous.data[0] = 5 << 3;
    CG_DestructibleHitEvent(kLocal, EV_DESTRUCTIBLE_EXPLOSION_HIT, &es, false);
    EXPECT_EQ(cent.destructible->pieceArray[1].health, -1);
}

// The demo block restores the healths of the records that still match; an entry naming another
// entity, a piece count of its own or an index past the pool is read past and dropped.
TEST_F(ClientDestructibleTest, TheDemoBlockRestoresMatchingRecordsAndDropsTheRest)
{
    m_pieces[1].hideBones[0] = 0x40000000u;
    centity_t &first = ClientEntityOf(30);
    centity_t &second = ClientEntityOf(31);
    CG_SpawnClientDestructible(&first, &m_def, kLocal);
    CG_SpawnClientDestructible(&second, &m_def, kLocal);
    // Pieces 1 and 2 share the second bone: with both destroyed it is hidden.
    first.destructible->pieceArray[1].health = -1;
    first.destructible->pieceArray[2].health = -1;
    second.destructible->pieceArray[2].health = 20;
    uint8_t buffer[256];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    CG_WriteDestructibleDemoState(&msg, kLocal);
    first.destructible->pieceArray[1].health = 100;
    first.destructible->pieceArray[2].health = 100;
    second.destructible->pieceArray[2].health = 100;
    first.destructible->flags |= DESTRUCTIBLE_FLAG_HAS_PHYSICS;
    // A shaking piece's slot goes back with the restore, so it is not held for ever.
    PhysConstraints shake = {};
    shake.count = 1;
    shake.data[0].type = PHYS_INFO_CONSTRAINT_FAKE_SHAKE;
    m_pieces[1].physConstraint = &shake;
    CG_DestructibleShakePiece(kLocal, &first, 1, m_point, m_dir, MOD_RIFLE_BULLET);
    ASSERT_EQ(first.destructible->destructiblePoseID, 1);
    msg_t read;
    MSG_InitReadOnly(&read, buffer, msg.cursize);
    CG_ReadDestructibleDemoState(&read, kLocal);
    EXPECT_FALSE(read.overflowed);
    EXPECT_EQ(first.destructible->destructiblePoseID, 0);
    EXPECT_EQ(first.destructiblePoseID, 0);
    EXPECT_EQ(CG_GetDestructiblePose(1)->destructibleID, 0);
    EXPECT_EQ(first.destructible->pieceArray[1].health, -1);
    EXPECT_EQ(second.destructible->pieceArray[2].health, 20);
    EXPECT_FALSE(first.destructible->flags & DESTRUCTIBLE_FLAG_HAS_PHYSICS);
    EXPECT_EQ(first.hidePartBits[0], 0x40000000u) << "the second bone hidden again";

    // Entries that match nothing, then one that matches record 1 (entity 31).
    std::vector<uint8_t> bytes;
    auto put16 = [&bytes](int v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    const int entries[][3] = {{30, 5000, 3}, {30, -2, 3}, {99, 0, 3}, {30, 0, 2}, {31, 1, 3}};
    for (const auto &entry : entries) {
        put16(entry[0]);
        put16(entry[1]);
        bytes.push_back(static_cast<uint8_t>(entry[2]));
        for (int p = 0; p < entry[2]; ++p)
            put16(5);
    }
    put16(ENTITYNUM_NONE);
    MSG_InitReadOnly(&read, bytes.data(), static_cast<int>(bytes.size()));
    CG_ReadDestructibleDemoState(&read, kLocal);
    EXPECT_EQ(first.destructible->pieceArray[0].health, 100);
    EXPECT_EQ(second.destructible->pieceArray[0].health, 5);
    EXPECT_EQ(second.destructible->pieceArray[2].health, 5);
}

TEST_F(ClientDestructibleTest, ADisabledLabelSkipsItsPiecesAtTheModelUpdateUntilAllAreEnabled)
{
    m_pieces[0].pieceLabel = static_cast<uint16_t>(m_upper);
    CG_DestructibleDisablePieceLabel(kLocal, m_upper);
    CG_DestructibleDisablePieceLabel(kLocal, m_upper);
    centity_t &cent = ClientEntityOf(30);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    DObjModel models[1] = {};
    CG_DestructibleUpdateEntity(&cent, models, kLocal);
    EXPECT_EQ(models[0].model, nullptr) << "the base piece is skipped";
    CG_DestructibleEnableAllPieces(kLocal);
    CG_DestructibleUpdateEntity(&cent, models, kLocal);
    EXPECT_EQ(models[0].model, m_def.model);
}

// Entry 0 holds the spawn's stages at client time 0, so the first insert finds it and only resets
// it; the later ones fill entries 1 to 4. Applying a time takes the last entry before it.
TEST_F(ClientDestructibleTest, TheStageHistoryKeepsTheLatestFourChangesAndRestoresTheStagesBeforeATime)
{
    centity_t &cent = ClientEntityOf(30);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    Destructible *record = cent.destructible;
    // Piece 1 at stage n is bits n << 3.
    for (int i = 1; i <= 6; ++i) {
        const uint32_t bits[3] = {static_cast<uint32_t>((i % 3) << 3), 0, 0};
        CG_DestructibleHistoryInsert(record, bits, 100 * i, false);
    }
    EXPECT_TRUE(record->historyDirty);
    EXPECT_EQ(record->history[0].time, 1);
    EXPECT_EQ(record->history[4].time, 600) << "the sixth pushed the oldest out";
    EXPECT_EQ(record->history[1].time, 300);
    CG_DestructibleHistoryApply(&cent, record, 450);
    EXPECT_EQ(Stage(record, 1), 1) << "the entry of time 400";
    CG_DestructibleHistoryApply(&cent, record, 250);
    EXPECT_EQ(Stage(record, 1), 0) << "only entry 0 before it: zero bits, full health";
    // An entity flagged destroyed in its state ends destroyed whatever the entry.
    cent.nextState.lerp.eFlags2 = 0x8;
    CG_DestructibleHistoryApply(&cent, record, 250);
    EXPECT_EQ(record->pieceArray[0].health, -1);
}

// The kill camera shows the pieces as they stood its replay delay ago, and live ones as it ends.
TEST_F(ClientDestructibleTest, TheHistoryIsAppliedAtTheSnapshotsReplayDelay)
{
    CgWorldFixture world;
    world.SetClock(0);
    centity_t &cent = ClientEntityOf(30);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    Destructible *record = cent.destructible;
    const uint32_t stage1[3] = {1u << 3, 0, 0};
    const uint32_t stage2[3] = {2u << 3, 0, 0};
    CG_DestructibleHistoryInsert(record, stage1, 100, false); // resets entry 0
    CG_DestructibleHistoryInsert(record, stage1, 400, false);
    CG_DestructibleHistoryInsert(record, stage2, 800, false);
    world.SetClock(1000);
    CgameGlobals &glob = world.Globals();
    glob.snap = nullptr;
    CG_ApplyDestructibleHistory(kLocal);
    EXPECT_EQ(Stage(record, 1), 0) << "no snapshot: nothing applied";
    glob.snap = glob.nextSnap = &glob.activeSnapshots[0];
    glob.nextSnap->ps.deltaTime = 500;
    CG_ApplyDestructibleHistory(kLocal);
    EXPECT_EQ(Stage(record, 1), 1) << "the entry before 500";
    glob.nextSnap->ps.deltaTime = 0;
    CG_ApplyDestructibleHistory(kLocal);
    EXPECT_EQ(Stage(record, 1), 2) << "live";
    glob.nextSnap = nullptr;
}

// The client's own damage: a server's destructible shows the hit and keeps the server's health; a
// client-only one takes it, scaled, and hands it on to its children.
TEST_F(ClientDestructibleTest, ClientDamageChangesOnlyClientOnlyDestructibles)
{
    m_pieces[2].parentPiece = 1;
    m_pieces[2].parentDamagePercent = 0.5f;
    m_pieces[1].bulletDamageScale = 2.0f;
    for (const bool clientOnly : {false, true}) {
        m_def.clientOnly = clientOnly;
        centity_t &cent = ClientEntityOf(30);
        CG_SpawnClientDestructible(&cent, &m_def, kLocal);
        CG_DestructibleDamage(&cent, nullptr, m_dir, m_point, 20, MOD_RIFLE_BULLET, 0, m_upper, false);
        const DestructiblePieceState *pieces = cent.destructible->pieceArray;
        EXPECT_EQ(pieces[0].health, 100) << clientOnly;
        EXPECT_EQ(pieces[1].health, clientOnly ? 60 : 100) << clientOnly;
        EXPECT_EQ(pieces[2].health, clientOnly ? 80 : 100) << clientOnly;
        CG_FreeDestructible(kLocal, cent.destructible);
    }
}

// The client's own damage of a client-only destructible keeps the debug record the server's
// damage keeps: reset by each hit and each blast, a slot per piece damaged. A server's
// destructible only shows the hit and leaves the record alone.
TEST_F(ClientDestructibleTest, ClientDamageKeepsTheDebugRecordOfTheDamagedPieces)
{
    m_pieces[2].parentPiece = 1;
    m_pieces[2].parentDamagePercent = 0.5f;
    m_def.clientOnly = true;
    centity_t &cent = ClientEntityOf(30);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    Destructible_ResetDamageRecord(7);
    CG_DestructibleDamage(&cent, nullptr, m_dir, m_point, 20, MOD_RIFLE_BULLET, 0, m_upper, false);
    const DestructibleDamageRecord &record = Destructible_LastDamage();
    EXPECT_EQ(record.entNum, 30);
    EXPECT_EQ(record.slots[0].piece, 1);
    EXPECT_EQ(record.slots[0].damage, 20);
    EXPECT_EQ(record.slots[1].piece, 2) << "the child";
    EXPECT_EQ(record.slots[1].damage, 10);
    EXPECT_EQ(record.slots[2].piece, -1);

    CG_DestructibleRadiusDamage(&cent, m_point, 40.0f, 40.0f, 1000.0f, MOD_EXPLOSIVE, false);
    EXPECT_EQ(record.entNum, 30);
    EXPECT_EQ(record.slots[0].piece, 0) << "the blast starts the record again";

    m_def.clientOnly = false;
    Destructible_ResetDamageRecord(7);
    CG_DestructibleDamage(&cent, nullptr, m_dir, m_point, 20, MOD_RIFLE_BULLET, 0, m_upper, false);
    EXPECT_EQ(record.entNum, 7);
    EXPECT_EQ(record.slots[0].piece, -1);
    CG_FreeDestructible(kLocal, cent.destructible);
}

// The client's own bullet hands the destructible what the trace hit, model and bone name (not the
// part's index, which some piece's bone name could happen to equal), and waits for the frame to
// run the queued event. A hit on the entity's box names no bone: the base piece takes it.
TEST_F(ClientDestructibleTest, AClientBulletHandsTheHitBoneToTheQueueOfTheFrame)
{
    m_def.clientOnly = true;
    for (DestructibleStage &stage : m_pieces[1].stages)
        stage.showBone = TRACE_PART_INDEX_NONE;
    centity_t &cent = ClientEntityOf(30);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    ASSERT_NE(cent.destructible, nullptr);
    // Traced by its box: -16..16 by -16..16 by 0..32 where it stands.
    CG_FreeEntityDObj(kLocal, 30);
    cent.flags |= CENT_FLAG_NEXT_VALID;
    cent.nextState.solid = 17 | 2 << 8 | 65 << 16;
    Vec3Set(cent.pose.origin, 0.0f, 0.0f, 40.0f);
    CG_ClearEntityCollWorld(kLocal);
    CG_SetCollTreeLocalClient(kLocal);
    CG_LinkEntity(kLocal, 30);
    WeaponDef def{};
    def.damage = 30;
    CgTestWeapon weapon(def);
    centity_t &shooter = ClientEntityOf(31);
    shooter.nextState.eType = ET_GENERAL;
    BulletFireParams params{};
    params.weaponEntIndex = ENTITYNUM_WORLD;
    params.ignoreEntIndex = 31;
    params.damageMultiplier = 1.0f;
    params.methodOfDeath = MOD_RIFLE_BULLET;
    Vec3Set(params.start, -100.0f, 0.0f, 56.0f);
    Vec3Set(params.end, 100.0f, 0.0f, 56.0f);
    Vec3Set(params.dir, 1.0f, 0.0f, 0.0f);
    Vec3Copy(params.start, params.origStart);
    BulletTraceResults results{};
    const int events = CG_DestructibleEventCount();
    CG_SimulateBulletFire_Internal(&params, &shooter, kLocal, weapon.weapon(), params.start, false, true, &results);
    EXPECT_EQ(CG_DestructibleEventCount(), events + 1) << "queued for the frame";
    EXPECT_EQ(cent.destructible->pieceArray[0].health, 100);
    CG_ProcessDestructibleEvents();
    EXPECT_EQ(cent.destructible->pieceArray[0].health, 70) << "the base piece";
    EXPECT_EQ(cent.destructible->pieceArray[1].health, 100);
    CG_UnlinkEntity(kLocal, 30);
    CG_FreeDestructible(kLocal, cent.destructible);
}

// Releasing the entity gives its record back to the pool; a reset of a standing destructible
// keeps it.
TEST_F(ClientDestructibleTest, ReleasingTheEntityFreesItsDestructibleRecord)
{
    m_def.clientOnly = true;
    centity_t &cent = ClientEntityOf(30);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    ASSERT_NE(cent.destructible, nullptr);
    Destructible *record = cent.destructible;
    CG_ResetEntity(kLocal, &cent, false, false);
    EXPECT_EQ(cent.destructible, record) << "a reset keeps the pieces";
    CG_ReleaseEntity(kLocal, &cent, true);
    EXPECT_EQ(cent.destructible, nullptr);
    EXPECT_EQ(CG_FindDestructible(kLocal, 30), nullptr);
    EXPECT_EQ(record->entNum, ENTITYNUM_NONE);
}

TEST_F(ClientDestructibleTest, QueuedDamageWaitsForTheFrameAndAFullBufferDropsIt)
{
    m_def.clientOnly = true;
    centity_t &cent = ClientEntityOf(30);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    CG_DestructibleDamage(&cent, nullptr, m_dir, m_point, 30, MOD_RIFLE_BULLET, 0, m_upper, true);
    CG_DestructibleRadiusDamage(&cent, m_point, 40.0f, 40.0f, 1000.0f, MOD_EXPLOSIVE, true);
    EXPECT_EQ(cent.destructible->pieceArray[1].health, 100);
    EXPECT_EQ(CG_DestructibleEventCount(), 2);
    CG_ProcessDestructibleEvents();
    EXPECT_EQ(cent.destructible->pieceArray[1].health, 30);
    EXPECT_EQ(cent.destructible->pieceArray[0].health, 60);

    for (int i = 0; i < CG_DESTRUCTIBLE_EVENTS; ++i)
        CG_DestructibleDamage(&cent, nullptr, m_dir, m_point, 0, MOD_RIFLE_BULLET, 0, m_upper, true);
    EnginePrintCapture prints;
    CG_DestructibleDamage(&cent, nullptr, m_dir, m_point, 0, MOD_RIFLE_BULLET, 0, m_upper, true);
    CG_DestructibleRadiusDamage(&cent, m_point, 1.0f, 1.0f, 10.0f, MOD_EXPLOSIVE, true);
    EXPECT_EQ(CG_DestructibleEventCount(), CG_DESTRUCTIBLE_EVENTS);
    EXPECT_TRUE(prints.Saw("CG_DestructibleDamage: Destructible events buffer full.\n"));
    EXPECT_TRUE(prints.Saw("CG_DestructibleRadiusDamage: Destructible events buffer full.\n"));
    EXPECT_TRUE(prints.Saw("\tClient Only: YES\n"));
}

// A body that touched a client destructible queues a crush of 100 at the entity's origin for the
// frame; the physics frame's deferred run hands it to the destructible event buffer.
TEST_F(ClientDestructibleTest, ATouchingBodyQueuesCrushDamageForAfterTheStep)
{
    m_def.clientOnly = true;
    centity_t &cent = ClientEntityOf(30);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    destructible_ent_aa touched(&cent, 30);
    touched.activate(nullptr);
    EXPECT_TRUE(touched.has_auto_activated());
    EXPECT_EQ(phys_deferred_destructible_count(), 1);
    Phys_RunDeferredActivations();
    EXPECT_EQ(phys_deferred_destructible_count(), 0);
    EXPECT_EQ(CG_DestructibleEventCount(), 1);
    CG_ProcessDestructibleEvents();
    EXPECT_EQ(cent.destructible->pieceArray[0].health, 0) << "100 of crush on the base piece";
    CG_FreeDestructible(kLocal, cent.destructible);
    cent.destructible = nullptr;
}

// Radius damage reaches a server's destructible only with the dvar set.
TEST_F(ClientDestructibleTest, RadiusDamageOfAServersDestructibleNeedsTheDvar)
{
    centity_t &cent = ClientEntityOf(30);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    CG_DestructibleRadiusDamage(&cent, m_point, 40.0f, 40.0f, 1000.0f, MOD_EXPLOSIVE, false);
    EXPECT_EQ(cent.destructible->pieceArray[0].health, 100);
    Dvar_SetBoolFromSource(Dvar_FindVar("tu6_cg_destructible_radius_damage_enabled"), true, DVAR_SOURCE_INTERNAL);
    CG_DestructibleRadiusDamage(&cent, m_point, 40.0f, 40.0f, 1000.0f, MOD_EXPLOSIVE, false);
    Dvar_SetBoolFromSource(Dvar_FindVar("tu6_cg_destructible_radius_damage_enabled"), false, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(cent.destructible->pieceArray[0].health, 60);
}

TEST_F(ClientDestructibleTest, ClientDamagePieceRefusesDeepRecursionAndMeleeOnOtherFlags)
{
    m_def.clientOnly = true;
    centity_t &cent = ClientEntityOf(30);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    EnginePrintCapture prints;
    EXPECT_FALSE(CG_DestructibleDamagePiece(kLocal, &cent, 1, 10, m_point, m_dir, MOD_RIFLE_BULLET, true, 21));
    EXPECT_TRUE(prints.Saw("Warning: Destructible (crate): The recusrion in DamagePiece is too deep."));
    m_pieces[1].stages[0].flags = DESTRUCTIBLE_STAGE_MELEE_DAMAGE;
    m_pieces[1].stages[1].flags = DESTRUCTIBLE_STAGE_MELEE_DAMAGE;
    CG_DestructibleDamagePiece(kLocal, &cent, 1, 10, m_point, m_dir, MOD_MELEE, true, 0);
    EXPECT_EQ(cent.destructible->pieceArray[1].health, 90) << "melee-only stage takes melee";
    m_pieces[1].stages[1].flags |= DESTRUCTIBLE_STAGE_EXPLOSIVE_DAMAGE_ONLY;
    EXPECT_FALSE(CG_DestructibleDamagePiece(kLocal, &cent, 1, 10, m_point, m_dir, MOD_MELEE, true, 0));
    EXPECT_EQ(cent.destructible->pieceArray[1].health, 90);
    // Not clamped to 16 bits, still raised to -1.
    CG_DestructibleDamagePiece(kLocal, &cent, 1, 70000, m_point, m_dir, MOD_EXPLOSIVE, true, 0);
    EXPECT_EQ(cent.destructible->pieceArray[1].health, -1);
}

// Two pieces burn: only the first gets an effect and the record's clock; the fraction is full five
// seconds after the first burn.
TEST_F(ClientDestructibleTest, OnlyTheFirstBurningPieceGetsAnEffectAndTheFractionFillsInFiveSeconds)
{
    CgWorldFixture world;
    CgImpactRecorder shown; // the effects alive in the effect system
    LoopingFx fire("fire");
    m_pieces[1].burnEffect = fire.Def();
    m_pieces[2].burnEffect = fire.Def();
    centity_t &cent = ClientEntityOf(30);
    cent.flags |= CENT_FLAG_NEXT_VALID; // in the snapshot: its effects follow it
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    Destructible *record = cent.destructible;
    EXPECT_EQ(CG_DestructibleBurnFraction(kLocal, record), 0.0f);
    world.SetClock(1000);
    CG_DestructibleBurn(kLocal, &cent, record, 1, true);
    world.SetClock(2000);
    CG_DestructibleBurn(kLocal, &cent, record, 2, true);
    const std::vector<CgImpactRecorder::Entry> burning = shown.Effects();
    ASSERT_EQ(burning.size(), 1u);
    EXPECT_EQ(burning[0].name, "fire");
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(burning[0].position[k], cent.pose.origin[k]) << "at the burning entity";
    EXPECT_EQ(record->pieceArray[1].burnTime, 1000);
    EXPECT_EQ(record->pieceArray[2].burnTime, 0);
    EXPECT_NEAR(CG_DestructibleBurnFraction(kLocal, record), 0.2f, 1e-5f);
    world.SetClock(6000);
    EXPECT_EQ(CG_DestructibleBurnFraction(kLocal, record), 1.0f);
    world.SetClock(9000);
    EXPECT_EQ(CG_DestructibleBurnFraction(kLocal, record), 1.0f);
    {
        FxStopLog log;
        CG_DestructibleBurn(kLocal, &cent, record, 1, false);
        EXPECT_EQ(log.Stops("fire"), 1) << "the burn's effect ends";
    }
    EXPECT_EQ(record->pieceArray[1].burnTime, 0);
    EXPECT_EQ(record->pieceArray[1].burnEffectHandle, 0u);
}

// Each stage broken stops the last effect and shows its own effect and sound (the last stage has
// none); a hit that keeps the stage sounds the damage sound once the damage reaches the threshold.
TEST_F(ClientDestructibleTest, BreakingShowsEachStagesEffectAndSoundAndHitsTheirDamageSound)
{
    CgWorldFixture world;
    CgImpactRecorder shown; // the sounds queued and the effects alive
    LoopingFx crackFx("crack_fx");
    LoopingFx shatterFx("shatter_fx");
    LoopingFx dustFx("dust_fx");
    DestructiblePiece &piece = m_pieces[1];
    piece.stages[0].breakEffect = crackFx.Def();
    piece.stages[0].breakSound = "crack";
    piece.stages[1].breakEffect = shatterFx.Def();
    piece.stages[1].breakSound = "shatter";
    piece.damageSound = "thud";
    m_pieces[2].stages[0].showBone = 0;
    m_pieces[2].stages[0].breakEffect = dustFx.Def();
    centity_t &cent = ClientEntityOf(30);
    cent.flags |= CENT_FLAG_NEXT_VALID; // in the snapshot: its effects follow it
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    CG_DestructibleSetPieceHealth(&cent, m_dir, m_point, 1, 100, 5, MOD_RIFLE_BULLET, true, false);
    EXPECT_TRUE(shown.Sounds().empty()) << "below the damage threshold";
    CG_DestructibleSetPieceHealth(&cent, m_dir, m_point, 1, 100, 10, MOD_RIFLE_BULLET, true, false);
    EXPECT_EQ(shown.Sounds(), std::vector<std::string>{"thud"});
    EXPECT_TRUE(shown.Effects().empty());
    {
        FxStopLog log;
        CG_DestructibleSetPieceHealth(&cent, m_dir, m_point, 1, -1, 101, MOD_EXPLOSIVE, true, false);
        EXPECT_EQ(log.Stops("crack_fx"), 1) << "stopped by the next stage's break";
        EXPECT_EQ(log.Stops("shatter_fx"), 1) << "stopped by the last stage's break";
    }
    EXPECT_EQ(shown.Sounds(), (std::vector<std::string>{"thud", "crack", "shatter"}));
    const std::vector<CgImpactRecorder::Entry> broken = shown.Effects();
    ASSERT_EQ(broken.size(), 2u) << "the effects of the two stages with one";
    EXPECT_EQ(broken[0].name, "crack_fx");
    EXPECT_EQ(broken[1].name, "shatter_fx");
    for (const CgImpactRecorder::Entry &e : broken)
        EXPECT_FLOAT_EQ(e.position[2], GameTestModel::kUpperTagHeight) << "at the stage's bone";
    EXPECT_EQ(cent.destructible->pieceArray[1].breakEffectHandle, 0u) << "the last stage has no effect";
    CG_DestructibleBreakStage(&cent, 2, 0, 1, m_point, m_dir, MOD_EXPLOSIVE);
    const std::vector<CgImpactRecorder::Entry> placed = shown.Effects();
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[2].name, "dust_fx");
    EXPECT_NE(placed[2].position[2], GameTestModel::kUpperTagHeight) << "a stage without a bone places its effect";
}

// The entity's model instance shows the pristine model, whole, until the first hit; then the
// damaged model, hiding the bone of the pieces destroyed on it.
TEST_F(ClientDestructibleTest, TheModelInstanceShowsThePristineModelUntilHitThenHidesTheDestroyedPieces)
{
    GameTestModel pristine("pristine_crate");
    m_def.pristineModel = pristine.Get();
    m_pieces[1].hideBones[0] = m_pieces[2].hideBones[0] = 0x40000000u;
    centity_t &cent = ClientEntityOf(30);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    const DObj *obj = Com_GetClientDObj(30, kLocal);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(DObjGetModel(obj, 0), pristine.Get());
    uint32_t hidden[CG_HIDE_PART_WORDS];
    DObjGetHidePartBits(obj, hidden);
    EXPECT_EQ(hidden[0], 0u);

    EXPECT_FALSE(CG_DestructibleSetPieceHealth(&cent, m_dir, m_point, 1, 100, 5, MOD_RIFLE_BULLET, true, false));
    obj = Com_GetClientDObj(30, kLocal);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(DObjGetModel(obj, 0), m_def.model) << "the first hit brings the damaged model";
    DObjGetHidePartBits(obj, hidden);
    EXPECT_EQ(hidden[0], 0u) << "piece 2 still shows the bone";
    CG_DestructibleSetPieceHealth(&cent, m_dir, m_point, 1, -1, 61, MOD_RIFLE_BULLET, true, false);
    CG_DestructibleSetPieceHealth(&cent, m_dir, m_point, 2, -1, 101, MOD_RIFLE_BULLET, true, false);
    DObjGetHidePartBits(Com_GetClientDObj(30, kLocal), hidden);
    EXPECT_EQ(hidden[0], 0x40000000u) << "both pieces on tag_upper destroyed";
    m_def.pristineModel = nullptr;
    CG_FreeEntityDObj(kLocal, 30);
}

// An explosion's hit moves each piece away from the blast toward its bone; a kill camera's event
// writes no history; a disabled label reads as destroyed in the stage bits; an entity flagged
// destroyed in the history's replay stops its break effects.
TEST_F(ClientDestructibleTest, ExplosionHitsAimAtTheBonesAndTheHistoryKeepsToLiveDestroyedState)
{
    PhysicsRunning physics;
    PhysPreset preset{};
    preset.mass = 1.0f;
    preset.explosiveForceScale = 1.0f;
    XModel board{};
    board.name = "debris_board";
    board.physPreset = &preset;
    m_pieces[1].stages[0].spawnModel[0] = &board;
    CgImpactRecorder shown; // the effects alive in the effect system
    game_entity_t *ent = SpawnCrate();
    centity_t &cent = ClientEntityOf(ent->s.number);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    cent.destructible->historyDirty = 0;
    const vec3_t blast = {100.0f, 0.0f, GameTestModel::kUpperTagHeight};
    DamagePiece(ent, 1, 60, blast, m_dir, MOD_EXPLOSIVE, false, DESTRUCTIBLE_NO_EXCLUDED_PIECE, nullptr, 0,
                m_noWeapon);
    Destructible_ExplosionHitEvent(ent, blast, 200.0f, MOD_EXPLOSIVE);
    const game_entity_t *event = LastDestructibleEvent(ent, EV_DESTRUCTIBLE_EXPLOSION_HIT);
    ASSERT_NE(event, nullptr);
    // A vehicle's first entry free at the event's time takes the stages (another's is reset).
    NitrousVehicle vehicle{};
    cent.nitrousVeh = &vehicle;
    cent.destructible->history[0].time = 0;
    CG_DestructibleHitEvent(kLocal, EV_DESTRUCTIBLE_EXPLOSION_HIT, &event->s, false);
    cent.nitrousVeh = nullptr;
    Phys_RunToTime(50); // the push shows in the body's velocity once the world has stepped
    EXPECT_EQ(2u << 3, cent.destructible->history[0].stageBits[0]);
    const std::vector<int> debris = DebrisOf(&board);
    ASSERT_EQ(1u, debris.size());
    vec3_t velocity;
    DebrisVelocity(debris[0], velocity);
    ASSERT_GT(Vec3Length(velocity), 0.0f) << "thrown by the blast";
    EXPECT_NEAR(0.0f, velocity[1], 1e-3f) << "from the blast toward tag_upper, level with it";
    EXPECT_LT(velocity[0], 0.0f);
    EXPECT_EQ(1, cent.destructible->historyDirty) << "live: the stages go into the history";

    // The same hit in a kill camera writes no history.
    Destructible *record = cent.destructible;
    record->historyDirty = 0;
    CgameGlobals &cg = *CG_GetLocalClientGlobals(kLocal);
    cg.inKillCam = 1;
    cg.killCamEntityType = 1;
    ASSERT_TRUE(CG_IsKillCamActive(kLocal));
    CG_DestructibleHitEvent(kLocal, EV_DESTRUCTIBLE_EXPLOSION_HIT, &event->s, false);
    EXPECT_EQ(0, record->historyDirty);
    cg.inKillCam = 0;
    cg.killCamEntityType = 0;

    // A label this client disabled reads as destroyed; enabling brings the stage back.
    m_pieces[0].pieceLabel = static_cast<uint16_t>(m_upper);
    uint32_t bits[3];
    CG_DestructibleDisablePieceLabel(kLocal, m_upper);
    Destructible_GetStageBits(record, bits);
    EXPECT_EQ(bits[0] & 7u, 5u);
    CG_DestructibleEnableAllPieces(kLocal);
    Destructible_GetStageBits(record, bits);
    EXPECT_EQ(bits[0] & 7u, 0u);
    m_pieces[0].pieceLabel = 0;

    // Replayed destroyed: every piece at -1 and its break effect stopped.
    LoopingFx breakFx("break");
    cent.flags |= CENT_FLAG_NEXT_VALID; // in the snapshot: its effects follow it
    record->pieceArray[2].breakEffectHandle = CG_PlayBoltedEffect(kLocal, breakFx.Def(), cent.nextState.number, nullptr);
    ASSERT_NE(record->pieceArray[2].breakEffectHandle, 0u);
    const uint32_t stage0[3] = {};
    CG_DestructibleHistoryInsert(record, stage0, 100, false);
    CG_DestructibleHistoryInsert(record, stage0, 200, false);
    cent.nextState.lerp.eFlags2 = 0x8;
    FxStopLog log;
    CG_DestructibleHistoryApply(&cent, record, 300);
    EXPECT_EQ(record->pieceArray[1].health, -1);
    EXPECT_EQ(record->pieceArray[2].breakEffectHandle, 0u);
    EXPECT_EQ(log.Stops("break"), 1);
    DynEntCl_FreeExtra(debris[0]);
}

// The accessors the client entity code reads answer 0 for a missing record or a piece outside it.
TEST_F(ClientDestructibleTest, PieceAccessorsStayInsideTheRecord)
{
    centity_t &cent = ClientEntityOf(30);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    Destructible *record = cent.destructible;
    record->pieceArray[2].xdollHandle = 9;
    EXPECT_EQ(CG_DestructibleGetPieceCount(record), 3);
    EXPECT_EQ(CG_DestructibleGetPieceCount(nullptr), 0);
    EXPECT_EQ(CG_DestructibleGetPieceXDoll(record, 2), 9u);
    EXPECT_EQ(CG_DestructibleGetPieceXDoll(record, 3), 0u);
    EXPECT_EQ(CG_DestructibleGetPieceXDoll(record, -1), 0u);
    EXPECT_FALSE(CG_DestructibleHasPhysicsPieces(record));
    record->pieceArray[2].xdollHandle = 0;
}

// A piece breaking beyond the spawn cutoff from the view does not fly off, and one that already
// has a doll keeps it for the record to free.
TEST_F(ClientDestructibleTest, APieceBeyondTheSpawnCutoffBreaksWithoutFlyingOff)
{
    CgWorldFixture world;
    const vec3_t farView = {5000.0f, 0.0f, 0.0f};
    world.SetView(farView, m_dir);
    PhysPreset preset = {};
    m_pieces[1].stages[2].physPreset = &preset;
    centity_t &cent = ClientEntityOf(30);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    EXPECT_TRUE(CG_DestructibleSetPieceHealth(&cent, m_dir, m_point, 1, -1, 101, MOD_EXPLOSIVE, true, false));
    EXPECT_EQ(cent.destructible->pieceArray[1].xdollHandle, 0u);
    EXPECT_EQ(CG_DestructibleLaunchPiece(&cent, 1, m_upper, m_point, m_dir, MOD_EXPLOSIVE), 0u);
}

// A "fake_shake" piece: the hit's torque about the entity turns into angular velocity of its bone
// in one of the two pose slots; a third destructible finds none until a record gives its slot
// back.
TEST_F(ClientDestructibleTest, ShakingPiecesTakeTheHitsTorqueInOneOfTwoPoseSlots)
{
    PhysConstraints shake = {};
    shake.count = 1;
    shake.data[0].type = PHYS_INFO_CONSTRAINT_FAKE_SHAKE;
    Vec3Set(shake.data[0].shakeScale, 3.0f, 2.0f, 5.0f);
    m_pieces[1].physConstraint = &shake;
    centity_t *cents[3] = {&ClientEntityOf(30), &ClientEntityOf(31), &ClientEntityOf(32)};
    for (centity_t *cent : cents)
        CG_SpawnClientDestructible(cent, &m_def, kLocal);

    // Hit at (0, 0, 8) along +x of an entity at the origin: torque (0, 8, 0).
    EXPECT_FALSE(CG_DestructibleSetPieceHealth(cents[0], m_dir, m_point, 1, 100, 5, MOD_RIFLE_BULLET, true, false));
    ASSERT_EQ(cents[0]->destructible->destructiblePoseID, 1);
    EXPECT_EQ(cents[0]->destructiblePoseID, 1);
    const DestructiblePose *pose = CG_GetDestructiblePose(1);
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->destructibleID, CG_GetDestructibleIndex(kLocal, cents[0]->destructible));
    ASSERT_EQ(pose->count, 1);
    EXPECT_EQ(pose->bones[0].boneid, m_upper);
    EXPECT_EQ(pose->bones[0].piece, 1);
    EXPECT_FLOAT_EQ(pose->bones[0].angles_vel[0], 8.0f * 1.4f * 2.0f);
    EXPECT_EQ(pose->bones[0].angles_vel[1], 0.0f);
    EXPECT_EQ(pose->bones[0].angles_vel[2], 0.0f);
    // Fire adds its own kick to the same bone entry.
    CG_DestructibleShakePiece(kLocal, cents[0], 1, m_point, m_dir, MOD_BURNED);
    EXPECT_EQ(pose->count, 1);
    EXPECT_FLOAT_EQ(pose->bones[0].angles_vel[0], 8.0f * 1.4f * 2.0f + 0.75f);
    EXPECT_FLOAT_EQ(pose->bones[0].angles_vel[2], 1.5f);

    CG_DestructibleShakePiece(kLocal, cents[1], 1, m_point, m_dir, MOD_GRENADE_SPLASH);
    EXPECT_EQ(cents[1]->destructible->destructiblePoseID, 2);
    EXPECT_FLOAT_EQ(CG_GetDestructiblePose(2)->bones[0].angles_vel[0], 8.0f * 10.0f * 2.0f);
    // A definition's infinite scale leaves the bone's motion as it was.
    shake.data[0].shakeScale[1] = INFINITY;
    CG_DestructibleShakePiece(kLocal, cents[1], 1, m_point, m_dir, MOD_GRENADE_SPLASH);
    EXPECT_FLOAT_EQ(CG_GetDestructiblePose(2)->bones[0].angles_vel[0], 8.0f * 10.0f * 2.0f);
    shake.data[0].shakeScale[1] = 2.0f;
    CG_DestructibleShakePiece(kLocal, cents[2], 1, m_point, m_dir, MOD_RIFLE_BULLET);
    EXPECT_EQ(cents[2]->destructible->destructiblePoseID, 0) << "both slots are held";
    EXPECT_EQ(CG_GetDestructiblePose(0), nullptr);
    EXPECT_EQ(CG_GetDestructiblePose(3), nullptr);

    // A destroyed piece does not shake; a freed record gives its slot to the next.
    EXPECT_TRUE(CG_DestructibleSetPieceHealth(cents[2], m_dir, m_point, 1, -1, 101, MOD_RIFLE_BULLET, true, false));
    EXPECT_EQ(cents[2]->destructible->destructiblePoseID, 0);
    CG_FreeDestructible(kLocal, cents[0]->destructible);
    EXPECT_EQ(CG_GetDestructiblePose(1)->destructibleID, 0);
    EXPECT_EQ(CG_GetDestructiblePose(1)->count, 0);
    EXPECT_EQ(cents[0]->destructiblePoseID, 0);
    CG_DestructibleShakePiece(kLocal, cents[1], 0, m_point, m_dir, MOD_RIFLE_BULLET);
    EXPECT_EQ(CG_GetDestructiblePose(1)->destructibleID, 0) << "a piece without constraints does not shake";
    CG_DestructibleShakePiece(kLocal, cents[2], 1, m_point, m_dir, MOD_RIFLE_BULLET);
    EXPECT_EQ(cents[2]->destructible->destructiblePoseID, 0) << "a destroyed piece has no bone to shake";
}

// The client's own damage of a client-only destructible: the base piece's stage sets the loop
// sound; another piece's loop sound is refused with the warning. (The client scripts' notify of
// the stage broken out of is shown with the scripts running, in cscr_entities_e2e_test.)
TEST_F(ClientDestructibleTest, ClientDamageSetsTheBasePiecesLoopSound)
{
    m_def.clientOnly = 1;
    m_pieces[0].stages[1].loopSound = "hiss";
    m_pieces[1].stages[1].loopSound = "hiss";
    centity_t &cent = ClientEntityOf(30);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    Destructible *record = cent.destructible;

    EXPECT_FALSE(CG_DestructibleDamagePiece(kLocal, &cent, 0, 0, m_point, m_dir, MOD_RIFLE_BULLET, true, 0));
    EXPECT_TRUE(CG_DestructibleDamagePiece(kLocal, &cent, 0, 40, m_point, m_dir, MOD_RIFLE_BULLET, true, 0));
    ASSERT_EQ(Stage(record, 0), 1);
    EXPECT_EQ(cent.loopSound, SND_GetAliasId("hiss"));
    EXPECT_EQ(cent.loopSoundFade, 1000);

    EXPECT_TRUE(CG_DestructibleDamagePiece(kLocal, &cent, 0, 200, m_point, m_dir, MOD_RIFLE_BULLET, true, 0));
    EXPECT_EQ(cent.loopSound, 0u);
    EXPECT_EQ(cent.loopSoundFade, 250);

    EnginePrintCapture prints;
    cent.loopSoundFade = 7;
    EXPECT_TRUE(CG_DestructibleDamagePiece(kLocal, &cent, 1, 40, m_point, m_dir, MOD_RIFLE_BULLET, true, 0));
    EXPECT_TRUE(prints.Saw("Piece 1 has loop sound 'hiss'"));
    EXPECT_EQ(cent.loopSoundFade, 7) << "only the base piece sets the loop sound";
}

} // namespace
