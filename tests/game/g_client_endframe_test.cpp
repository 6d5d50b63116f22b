// The end of a player's frame: damage feedback, the connection-interrupted bit, players pushed
// apart, a forced follow that walks back through the archive, the cycle bit, and linked players'
// view clamps and turns.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bgame/bg_state.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_events.h"
#include "bgame/bg_vehicle_defs.h"
#include "game/g_client_endframe.h"
#include "game/g_client_view.h"
#include "game/g_corpse.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_hudelem.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_player_link.h"
#include "game/g_player_model.h"
#include "game/g_utils.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/server.h"
#include "server/sv_archive_test_support.h"
#include "support/cl_debug_capture.h"
#include "support/engine_test_env.h"
#include "support/game_test_model.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"
#include "xanim/dobj.h"

namespace {

class ClientEndFrameTest : public SnapshotArchiveTest {
protected:
    void SetUp() override
    {
        SnapshotArchiveTest::SetUp();
        for (int i = 0; i < 2; ++i)
            MakePlayer(i);
        bgs = &level_bgs;
    }

    void TearDown() override
    {
        bgs = nullptr;
        for (int i = 0; i < 2; ++i) {
            svs.clients[i].header.state = CS_FREE;
            ClearClientInfo(i);
        }
        SnapshotArchiveTest::TearDown();
    }

    // Empties the client information but for the game's tree. A model name left by an earlier
    // test reads as unchanged looks, and the frame keeps the instance it should rebuild.
    static void ClearClientInfo(int i)
    {
        clientinfo_t *info = &level_bgs.clientinfo[i];
        XAnimTree_s *tree = info->pXAnimTree;
        std::memset(info, 0, sizeof(*info));
        info->pXAnimTree = tree;
    }

    static void MakePlayer(int i)
    {
        game_entity_t *ent = &g_entities[i];
        game_client_t *client = &level.clients[i];
        ent->client = client;
        ent->r.inuse = 1;
        ent->s.number = i;
        ent->health = 100;
        client->sess.connected = CON_CONNECTED;
        client->sess.sessionState = SESS_STATE_PLAYING;
        client->sess.maxHealth = 100;
        client->ps.clientNum = i;
        client->lastCmdTime = level.time;
        // As a connect leaves it.
        ClearClientInfo(i);
        level_bgs.clientinfo[i].infoValid = 1;
        level_bgs.clientinfo[i].nextValid = 1;
        svs.clients[i].header.state = CS_ACTIVE;
        svs.clients[i].gentity = ent;
    }

    static game_client_t *Client(int i) { return &level.clients[i]; }

    // Entity 40 as the one vehicle, of the definition.
    static game_entity_t *TestVehicle(VehicleDef *def)
    {
        bg_vehicleDefs[0] = def;
        bg_numVehicleDefs = 1;
        game_entity_t *vehicle = &g_entities[40];
        vehicle->r.inuse = 1;
        vehicle->s.number = 40;
        vehicle->vehicle = &g_vehicles[0];
        g_vehicles[0].defIndex = 0;
        return vehicle;
    }
};

TEST_F(ClientEndFrameTest, DamageFeedbackCountsAtMost127)
{
    game_client_t *client = Client(0);
    client->damageCount = 300;
    client->kickTime = level.time;
    Vec3Set(client->damageDir, 1.0f, 0.0f, 0.0f);
    const int events = client->ps.damageEvent;
    P_DamageFeedback(&g_entities[0]);
    EXPECT_EQ(127, client->ps.damageCount);
    EXPECT_EQ(0, client->damageCount);
    EXPECT_EQ(events + 1, client->ps.damageEvent);
    EXPECT_EQ(127.0f, client->ps.aimSpreadScale);
}

TEST_F(ClientEndFrameTest, APlayerSilentForASecondShowsTheConnectionInterrupted)
{
    Client(0)->lastCmdTime = level.time - 1001;
    ClientEndFrame(&g_entities[0]);
    EXPECT_TRUE(g_entities[0].s.lerp.eFlags & (1 << 7));
    EXPECT_TRUE(Client(0)->ps.otherFlags & OTHER_FLAG_PLAYING);
    EXPECT_EQ(ENT_HANDLER_CLIENT, g_entities[0].handler);
    Client(0)->lastCmdTime = level.time;
    ClientEndFrame(&g_entities[0]);
    EXPECT_FALSE(g_entities[0].s.lerp.eFlags & (1 << 7));
}

// With g_debugLocDamage on, each hit box of the player's model is marked at its bone with the
// bone's number and place.
TEST_F(ClientEndFrameTest, TheHitLocationDebugMarksEachHitBoxOfThePlayersModel)
{
    // An earlier test's strings stay its own: this test makes and releases a set of its own.
    const unsigned int savedEmpty = g_empty;
    g_empty = 0;
    DObj_InitStrings();
    std::optional<GameTestModel> model;
    model.emplace();
    game_entity_t *ent = &g_entities[0];
    Vec3Set(ent->r.currentOrigin, 100.0f, 0.0f, 0.0f);
    level.initializing = 1;
    G_EntitySetModelIndex(ent, GameTestModel::kName);
    level.initializing = 0;
    // A player's instance is the client code's to build: the model stands in for it here.
    ent->client = nullptr;
    G_UpdateEntityDObj(ent);
    ent->client = Client(0);
    // The frame's end rebuilds it from the client information (the same model), as the game frame
    // binds the model hooks.
    G_BindPlayerModelHooks(&level_bgs);
    ASSERT_TRUE(Com_GetServerDObj(0));
    TestDebug_ClearStrings();
    EngineEnv_SetDvar(g_debugLocDamage, true);
    ClientEndFrame(ent);
    EngineEnv_SetDvar(g_debugLocDamage, false);
    std::vector<std::string> texts;
    for (int i = 0; i < TestDebug_StringCount(); ++i)
        texts.emplace_back(TestDebug_Strings()[i].text);
    G_FreeEntityDObj(ent);
    model.reset();
    DObj_ShutdownStrings();
    g_empty = savedEmpty;
    EXPECT_EQ((std::vector<std::string>{"[0] 100.000, 0.000, 0.000\n", "[1] 100.000, 0.000, 32.000\n"}), texts);
}

// A restore of entity history builds players and their corpses again as the client code does,
// from their client information: both get their model instance back.
TEST_F(ClientEndFrameTest, ARestoredPlayerAndCorpseGetTheirModelsBackFromTheirClientInformation)
{
    std::optional<GameTestModelScope> model;
    model.emplace();
    game_entity_t *ent = &g_entities[0];
    level.initializing = 1;
    G_EntitySetModelIndex(ent, GameTestModel::kName);
    level.initializing = 0;
    G_BindPlayerModelHooks(&level_bgs);
    G_RestoreEntityDObj(ent);
    EXPECT_TRUE(Com_GetServerDObj(0)) << "the player";

    game_entity_t *body = G_Spawn();
    body->s.eType = ET_PLAYER_CORPSE;
    level.initializing = 1;
    G_EntitySetModelIndex(body, GameTestModel::kName);
    level.initializing = 0;
    const int slot = PlayerCorpse_TakeSlot(body, ent);
    ASSERT_GE(slot, 0);
    G_RestoreEntityDObj(body);
    EXPECT_TRUE(Com_GetServerDObj(body->s.number)) << "the corpse";

    G_FreeEntityDObj(body);
    PlayerCorpse_Free(body);
    G_FreeEntity(body);
    G_FreeEntityDObj(ent);
    model.reset();
}

// With g_smoothClients the snapshot state runs on along the velocity from the command time;
// without it the state is snapped in place.
TEST_F(ClientEndFrameTest, SmoothClientsExtrapolatesTheEntityStateElseSnaps)
{
    struct Case {
        bool smooth;
        int trType;
    };
    const Case cases[] = {{true, TR_LINEAR_STOP}, {false, TR_INTERPOLATE}};
    const bool saved = Dvar_GetBool(g_smoothClients);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.smooth);
        Dvar_SetBool(g_smoothClients, c.smooth);
        player_state_t *ps = &Client(0)->ps;
        ps->commandTime = level.time - 30;
        Vec3Set(ps->origin, 10.4f, 0.0f, 0.0f);
        Vec3Set(ps->velocity, 200.0f, 0.0f, 0.0f);
        ClientEndFrame(&g_entities[0]);
        const trajectory_t &pos = g_entities[0].s.lerp.pos;
        EXPECT_EQ(c.trType, pos.trType);
        EXPECT_FLOAT_EQ(10.0f, pos.trBase[0]);
        if (c.smooth) {
            EXPECT_EQ(ps->commandTime, pos.trTime);
            EXPECT_FLOAT_EQ(200.0f, pos.trDelta[0]);
        }
    }
    Dvar_SetBool(g_smoothClients, saved);
}

// The player entity's loop sound goes into the player state at the end of the frame, so that the
// entity state rebuilt from the player state (every command does it) keeps it.
TEST_F(ClientEndFrameTest, TheEntitysLoopSoundSurvivesTheRebuildFromThePlayerState)
{
    game_entity_t *ent = &g_entities[0];
    ent->s.loopSoundId = 77;
    ent->s.loopSoundFade = 300;
    ClientEndFrame(ent);
    EXPECT_EQ(77, Client(0)->ps.loopSound);
    EXPECT_EQ(300, Client(0)->ps.loopSoundFade);
    EXPECT_EQ(77, ent->s.loopSoundId);
    BG_PlayerStateToEntityStateEx(&Client(0)->ps, &ent->s, 1, BG_SIDE_SERVER);
    EXPECT_EQ(77, ent->s.loopSoundId) << "the next command's rebuild";
    EXPECT_EQ(300, ent->s.loopSoundFade);
    ent->s.loopSoundId = 0;
    ClientEndFrame(ent);
    EXPECT_EQ(0, Client(0)->ps.loopSound) << "a stopped sound stops for the player state too";
}

// A player driving a vehicle from afar (its view locked to it) keeps the turret clamp around the
// vehicle's heading when the vehicle asks for it; gunners keep the clamp of their seat.
TEST_F(ClientEndFrameTest, ARemoteDriversViewClampFollowsTheVehiclesHeading)
{
    VehicleDef def = {};
    def.name = "test_remote";
    game_entity_t *vehicle = TestVehicle(&def);
    // The rider's eye is on the vehicle's "tag_player".
    const unsigned int savedEmpty = g_empty;
    g_empty = 0;
    DObj_InitStrings();
    std::optional<GameTestModel> model;
    model.emplace("test_remote_car", "tag_player");
    level.initializing = 1;
    G_EntitySetModelIndex(vehicle, "test_remote_car");
    level.initializing = 0;
    G_UpdateEntityDObj(vehicle);
    Vec3Set(vehicle->r.currentAngles, 0.0f, 90.0f, 0.0f);
    game_entity_t *ent = &g_entities[0];
    ent->r.ownerNum.setEnt(vehicle);
    game_client_t *client = Client(0);
    G_PlayerLinkClampInit(&client->linkViewClamp);
    client->linkViewClamp.goal[0][1] = -30.0f;
    client->linkViewClamp.goal[1][1] = 30.0f;
    G_PlayerLinkClampSetImmediate(&client->linkViewClamp);
    struct Case {
        int clamp;
        int seat;
        float base;
    };
    const Case cases[] = {{1, 0, 90.0f}, {0, 0, 0.0f}, {1, 1, 0.0f}};
    for (const Case &c : cases) {
        def.turretClampPlayerView = c.clamp;
        ent->s.lerp.eFlags = 0x4000;
        client->ps.eFlags = 0x4000;
        client->ps.eFlags2 = 1 << 28;
        client->ps.viewlocked_entNum = static_cast<int16_t>(vehicle->s.number);
        client->ps.vehiclePos = c.seat;
        client->ps.viewAngleClampBase[1] = 0.0f;
        // The rebuild from the player state puts the vehicle flag back into the entity state.
        ClientEndFrame(ent);
        EXPECT_EQ(c.base, client->ps.viewAngleClampBase[1]) << c.clamp << " " << c.seat;
        if (c.base != 0.0f) {
            EXPECT_EQ(30.0f, client->ps.viewAngleClampRange[1]);
        }
    }
    ent->r.ownerNum.setEnt(nullptr);
    client->ps = {};
    MakePlayer(0);
    G_FreeEntityDObj(vehicle);
    model.reset();
    DObj_ShutdownStrings();
    g_empty = savedEmpty;
    std::memset(vehicle, 0, sizeof(*vehicle));
    g_vehicles[0] = {};
    BG_ClearVehicleDefs();
}

// A dead player leaves the snapshots, unless he died aboard a helicopter, whose riders stay in
// them with it; either way he takes no more damage and his hit boxes are off.
TEST_F(ClientEndFrameTest, ADeadPlayerLeavesTheSnapshotsUnlessHeRidesAHelicopter)
{
    VehicleDef def = {};
    def.name = "test_heli";
    game_entity_t *vehicle = TestVehicle(&def);
    constexpr int kHitBoxes = 0x2;
    game_entity_t *ent = &g_entities[0];
    game_client_t *client = Client(0);
    struct Case {
        int type;
        bool riding;
        bool leavesSnapshots;
    };
    const Case cases[] = {
        {VEH_TYPE_HELICOPTER, true, false},
        {VEH_TYPE_4_WHEEL, true, true},
        {VEH_TYPE_HELICOPTER, false, true},
    };
    for (const Case &c : cases) {
        def.type = static_cast<decltype(def.type)>(c.type);
        client->sess.sessionState = SESS_STATE_DEAD;
        client->ps.eFlags = c.riding ? EF_VEHICLE : 0;
        client->ps.viewlocked_entNum = static_cast<int16_t>(c.riding ? vehicle->s.number : ENTITYNUM_NONE);
        ent->r.ownerNum.setEnt(c.riding ? vehicle : nullptr);
        ent->r.svFlags = kHitBoxes;
        ent->takedamage = 1;
        ClientEndFrame(ent);
        EXPECT_EQ(c.leavesSnapshots, (ent->r.svFlags & SVF_NOCLIENT) != 0) << c.type << " " << c.riding;
        EXPECT_EQ(0, ent->r.svFlags & kHitBoxes);
        EXPECT_EQ(0, ent->takedamage);
    }
    ent->r.ownerNum.setEnt(nullptr);
    client->ps = {};
    MakePlayer(0);
    std::memset(vehicle, 0, sizeof(*vehicle));
    g_vehicles[0] = {};
    BG_ClearVehicleDefs();
}

// The last frame's copy the position archive takes for a player out of play carries the
// objectives of the frame it is taken in.
TEST_F(ClientEndFrameTest, TheArchivedCopyOfTheLastFrameCarriesThisFramesObjectives)
{
    game_client_t *client = Client(0);
    client->ps.otherFlags = 0;
    client->lastFramePs = {};
    client->lastFramePs.otherFlags = OTHER_FLAG_PLAYING;
    level.objectives[3].state = OBJST_ACTIVE;
    level.objectives[3].teamNum = 0;
    player_state_t out;
    ASSERT_TRUE(G_GetClientArchivedPlayerState(0, &out, true));
    EXPECT_EQ(level.time, out.commandTime);
    EXPECT_EQ(OBJST_ACTIVE, out.objective[3].state);
    level.objectives[3] = {};
}

// The entity's highlight ask reaches the player state for one frame.
TEST_F(ClientEndFrameTest, TheHighlightAskIsPassedOnceThenCleared)
{
    g_entities[0].highlightRequest = 1;
    ClientEndFrame(&g_entities[0]);
    EXPECT_TRUE(Client(0)->ps.otherFlags & OTHER_FLAG_HIGHLIGHT);
    EXPECT_EQ(0, g_entities[0].highlightRequest);
    ClientEndFrame(&g_entities[0]);
    EXPECT_FALSE(Client(0)->ps.otherFlags & OTHER_FLAG_HIGHLIGHT);
}

TEST_F(ClientEndFrameTest, TwoPlayersInsideEachOtherAreBothPushed)
{
    for (int i = 0; i < 2; ++i) {
        game_entity_t *ent = &g_entities[i];
        ent->r.contents = PLAYER_CONTENTS;
        Vec3Set(ent->r.maxs, 15.0f, 15.0f, 70.0f);
        Vec3Set(ent->r.absmin, -15.0f, -15.0f, 0.0f);
        Vec3Set(ent->r.absmax, 15.0f, 15.0f, 70.0f);
        Client(i)->ps.otherFlags |= OTHER_FLAG_PLAYING;
        Client(i)->ps.speed = 190;
    }
    G_ClientPushPlayers(&g_entities[0]);
    EXPECT_EQ(PLAYER_PUSH_MSEC, Client(0)->ps.pm_time);
    EXPECT_EQ(PLAYER_PUSH_MSEC, Client(1)->ps.pm_time);
    const float *a = Client(0)->ps.velocity;
    const float *b = Client(1)->ps.velocity;
    EXPECT_FLOAT_EQ(190.0f, std::sqrt(a[0] * a[0] + a[1] * a[1]));
    EXPECT_LT(a[0] * b[0] + a[1] * b[1], 0.0f);
}

TEST_F(ClientEndFrameTest, TheCompassPacksATeammateLeftOutOfSnapshotsAndEnemiesOnlyWhenShown)
{
    for (int i = 0; i < 2; ++i)
        Client(i)->sess.cs.team = TEAM_ALLIES;
    Vec3Set(g_entities[1].r.currentOrigin, 100.0f, -40.0f, 0.0f);
    Client(1)->ps.viewangles[1] = 90.0f;
    const vec3_t eye = {0.0f, 0.0f, 60.0f};
    const int expected = 1 | (((100 + 2) / 4 + 255) << 6) | (((-39 + 2) / 4 + 255) << 15) | (64 << 24);
    // A teammate the snapshots carry is drawn from them; the compass names one they leave out.
    EXPECT_EQ(0, G_GetCompassPlayerInfo(&g_entities[0], eye, ENTITYNUM_NONE));
    g_entities[1].r.svFlags |= 0x1;
    EXPECT_EQ(expected, G_GetCompassPlayerInfo(&g_entities[0], eye, ENTITYNUM_NONE));
    Client(1)->sess.cs.team = TEAM_AXIS;
    EXPECT_EQ(0, G_GetCompassPlayerInfo(&g_entities[0], eye, ENTITYNUM_NONE));
    Client(0)->hasSatellite = 1;
    EXPECT_EQ(expected, G_GetCompassPlayerInfo(&g_entities[0], eye, ENTITYNUM_NONE));
    Client(0)->sess.cs.team = TEAM_SPECTATOR;
    EXPECT_EQ(0, G_GetCompassPlayerInfo(&g_entities[0], eye, ENTITYNUM_NONE));
}

TEST_F(ClientEndFrameTest, AForcedFollowOfAPlayerNeverArchivedWalksBackToZeroThenSpectatesFreely)
{
    // Two seconds of archive in which player 0 is never in play.
    FillArchive(100);
    game_client_t *spectator = Client(1);
    spectator->sess.sessionState = SESS_STATE_SPECTATOR;
    spectator->sess.spectatorClient = 0;
    spectator->sess.killCamEntity = -1;
    spectator->sess.archiveTime = 1000;
    for (int forbidden : {0, 0x7}) {
        spectator->sess.noSpectate = forbidden;
        spectator->sess.spectatorClient = 0;
        spectator->sess.archiveTime = 1000;
        ClientEndFrame(&g_entities[1]);
        EXPECT_EQ(0, spectator->sess.archiveTime);
        EXPECT_EQ(-1, spectator->sess.spectatorClient);
        EXPECT_EQ(-1, spectator->currentSpectatingClient);
        EXPECT_FALSE(spectator->ps.otherFlags & OTHER_FLAG_PLAYING);
        // Teams 0, 1 and 2 all forbidden: nobody to cycle through.
        EXPECT_EQ(forbidden == 0, (spectator->ps.otherFlags & OTHER_FLAG_CAN_CYCLE) != 0) << forbidden;
    }
    EXPECT_EQ(ET_INVISIBLE, g_entities[1].s.eType);
}

// A true spectator watching a player live sees that player's own HUD elements; anyone else
// following sees its own. The archived HUD is kept only for a delayed kill-cam view.
TEST_F(ClientEndFrameTest, AFollowingSpectatorShowsTheHudOfTheFollowedPlayerOnlyOnTheSpectatorTeam)
{
    FillArchive(10, [](int) { Client(0)->ps.otherFlags |= OTHER_FLAG_PLAYING; });
    game_hudelem_t *own[2];
    for (int i = 0; i < 2; ++i) {
        own[i] = &g_hudelems[i];
        own[i]->elem.type = HE_TYPE_TEXT;
        own[i]->elem.x = 10.0f + i;
        own[i]->clientNum = i;
        own[i]->team = 0;
    }
    struct Case {
        int team;
        float shownX;
    };
    const Case cases[] = {{TEAM_SPECTATOR, 10.0f}, {TEAM_AXIS, 11.0f}};
    game_client_t *spectator = Client(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.team);
        spectator->sess.cs.team = c.team;
        spectator->sess.sessionState = SESS_STATE_SPECTATOR;
        spectator->sess.spectatorClient = -1;
        spectator->sess.killCamEntity = -1;
        spectator->currentSpectatingClient = 0;
        spectator->ps.hud.archival[0].type = HE_TYPE_TEXT;
        ClientEndFrame(&g_entities[1]);
        ASSERT_TRUE(spectator->ps.otherFlags & OTHER_FLAG_SHOWING_OTHER);
        EXPECT_EQ(HE_TYPE_TEXT, spectator->ps.hud.current[0].type);
        EXPECT_EQ(c.shownX, spectator->ps.hud.current[0].x);
        EXPECT_EQ(HE_TYPE_FREE, spectator->ps.hud.current[1].type);
        EXPECT_EQ(HE_TYPE_FREE, spectator->ps.hud.archival[0].type) << "a live view has no archived HUD";
    }
    for (game_hudelem_t *hud : own)
        *hud = game_hudelem_t{};
}

TEST_F(ClientEndFrameTest, LinkLerpsAndClampsFollowTheirProfiles)
{
    level.time = 10000;
    // Halfway through a change with acceleration and deceleration of half the time each.
    EXPECT_FLOAT_EQ(0.5f, G_LerpFractionAccelDecel(1.0f, 2.0f, 1.0f, 9.0f));
    EXPECT_EQ(1.0f, G_LerpFractionAccelDecel(0.0f, 0.001f, 0.0f, 10.0f));
    EXPECT_FLOAT_EQ(0.25f, G_LerpFractionAccelDecel(0.0f, 4.0f, 0.0f, 9.0f));

    game_client_t *client = Client(0);
    G_PlayerLinkClampInit(&client->linkViewClamp);
    G_PlayerLinkClampSetImmediate(&client->linkViewClamp);
    const float base[2] = {30.0f, 400.0f};
    G_UpdatePlayerViewClamp(client, base);
    EXPECT_FLOAT_EQ(180.0f, client->ps.viewAngleClampRange[0]);
    EXPECT_FLOAT_EQ(180.0f, client->ps.viewAngleClampRange[1]);
    EXPECT_FLOAT_EQ(30.0f, client->ps.viewAngleClampBase[0]);
    EXPECT_NEAR(40.0f, client->ps.viewAngleClampBase[1], 0.001f);
}

TEST_F(ClientEndFrameTest, TheFirstFrameAfterALinkDoesNotTurnTheViewAndLaterOnesFollowTheTag)
{
    game_client_t *client = Client(0);
    G_PlayerLinkClampInit(&client->linkViewClamp);
    G_PlayerLinkClampSetImmediate(&client->linkViewClamp);
    client->linkViewFraction = 1.0f;
    client->linkTagQuatValid = 0;
    Vec3Set(client->ps.viewangles, 0.0f, 20.0f, 0.0f);
    mat4x3_t frame;
    const vec3_t tagAngles = {0.0f, 50.0f, 0.0f};
    AnglesToAxis(tagAngles, frame);
    Vec3Clear(frame[3]);
    G_UpdatePlayerLinkAngles(&g_entities[0], frame, 1.0f);
    EXPECT_NEAR(20.0f, client->ps.viewangles[1], 0.01f);
    const vec3_t turned = {0.0f, 80.0f, 0.0f};
    AnglesToAxis(turned, frame);
    G_UpdatePlayerLinkAngles(&g_entities[0], frame, 1.0f);
    EXPECT_NEAR(50.0f, client->ps.viewangles[1], 0.01f);
    EXPECT_NEAR(30.0f, client->ps.delta_angles[1], 0.01f);
}

TEST(PlayerViewHelpersTest, DirectionAndDistanceAndBulletMeansOfDeath)
{
    const vec3_t a = {3.0f, 4.0f, 0.0f};
    const vec3_t origin = {0.0f, 0.0f, 0.0f};
    vec3_t dir;
    EXPECT_EQ(5.0f, Vec3DirectionAndDistance(a, origin, dir));
    EXPECT_FLOAT_EQ(0.6f, dir[0]);
    EXPECT_FLOAT_EQ(0.8f, dir[1]);
    EXPECT_EQ(0.0f, dir[2]);
    EXPECT_EQ(0.0f, Vec3DirectionAndDistance(a, a, dir));
    EXPECT_EQ(0.0f, dir[0]);
    EXPECT_EQ(0.0f, dir[1]);
    EXPECT_TRUE(G_IsBulletMeansOfDeath(MOD_HEAD_SHOT));
    EXPECT_FALSE(G_IsBulletMeansOfDeath(3));
    uint32_t perks[2] = {};
    BG_SetPerk(perks, 40);
    EXPECT_EQ(1u << 8, perks[1]);
    BG_UnsetPerk(perks, 40);
    EXPECT_EQ(0u, perks[1]);
}

} // namespace
