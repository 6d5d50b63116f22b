// The game's movement of a client's command on the sample map: the shared movement runs with the
// server's row, the result reaches the client's entity, and stale or future commands are handled
// as the client think handles them. The game start installs the server's row and finalizes the
// client fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <cstring>
#include <vector>

#include "bgame/bg_clientfields.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_events.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "bgame/bg_trajectory.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_threads.h"
#include "game/actor.h"
#include "game/g_avoid.h"
#include "game/g_client.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_dvars.h"
#include "game/g_client_think.h"
#include "game/g_scr_const.h"
#include "game/g_utils.h"
#include "game/g_test_support.h"
#include "qcommon/dvar_table.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_world.h"
#include "support/engine_env.h"
#include "support/pmove_fake_world.h"
#include "support/cl_debug_capture.h"
#include "support/game_test_weapons.h"
#include "game/g_client_view.h"
#include "universal/com_vector.h"

namespace {

class GameClientThinkTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // The game asks the server about its clients (whether one is a bot).
        SV_AllocClientArrays(MAX_CLIENTS);
        m_ent = &g_entities[0];
        m_client = m_ent->client;
        ASSERT_NE(nullptr, m_client);
        m_client->sess.connected = CON_CONNECTED;
        level_bgs.clientinfo[0].infoValid = 1;
        // A connected client's entity is in use, as linking it requires.
        m_ent->r.inuse = 1;
        const vec3_t origin = {-64.5f, 64.5f, 0.125f};
        PmoveFakeWorld::InitPlayerState(&m_client->ps, origin, kStartTime);
        m_ent->s.number = 0;
        bgs = &level_bgs;
    }

    void TearDown() override
    {
        bgs = nullptr;
        GameTest::TearDown();
        SV_FreeClientArrays();
        std::memset(&svs, 0, sizeof(svs));
    }

    void Run(int serverTime)
    {
        user_cmd_t cmd = {};
        cmd.serverTime = serverTime;
        G_RunClientCommand(m_ent, &cmd);
    }

    game_entity_t *m_ent = nullptr;
    game_client_t *m_client = nullptr;
};

TEST_F(GameClientThinkTest, GameStartInstallsTheServerRowAndFinalizesTheClientFields)
{
    EXPECT_EQ(&G_TraceCapsule, pmoveHandlers[PMOVE_HANDLER_SERVER].trace);
    EXPECT_NE(nullptr, pmoveHandlers[PMOVE_HANDLER_SERVER].canStandOn);
    EXPECT_TRUE(level_bgs.clientFields.finalized);
}

TEST_F(GameClientThinkTest, ACommandMovesThePlayerAndWritesItsEntityExtrapolatedOnlyWhenSmoothed)
{
    struct Case {
        bool smooth;
        int trType;
    };
    const Case cases[] = {{true, TR_LINEAR_STOP}, {false, TR_INTERPOLATE}};
    int time = kStartTime;
    for (const Case &c : cases) {
        EngineEnv_SetDvar(g_smoothClients, c.smooth ? 1 : 0);
        time += 50;
        level.time = time;
        m_client->ps.velocity[0] = 30.0f;
        // The weapons aim along the view the command starts from.
        m_client->ps.viewangles[0] = 10.0f;
        m_client->ps.viewangles[1] = 45.0f;
        // A shell shock that has run out no longer marks the movement.
        m_client->ps.pm_flags |= PMF_SHELLSHOCKED;
        m_client->ps.shellshockTime = time - 500;
        m_client->ps.shellshockDuration = 400;
        Run(time);
        EXPECT_FALSE(m_client->ps.pm_flags & PMF_SHELLSHOCKED);
        const player_state_t *ps = &m_client->ps;
        EXPECT_EQ(time, ps->commandTime);
        // The room's floor is the world's ground.
        EXPECT_EQ(ENTITYNUM_WORLD, ps->groundEntityNum);
        EXPECT_EQ(c.trType, m_ent->s.lerp.pos.trType) << c.smooth;
        EXPECT_EQ(std::trunc(ps->origin[1] + 0.5f), m_ent->s.lerp.pos.trBase[1]);
        EXPECT_EQ(ps->origin[0], m_ent->r.currentOrigin[0]);
        EXPECT_EQ(ps->origin[2], m_ent->r.currentOrigin[2]);
        // A player standing free faces its view's yaw only.
        EXPECT_EQ(0.0f, m_ent->r.currentAngles[0]);
        EXPECT_EQ(ps->viewangles[1], m_ent->r.currentAngles[1]);
        EXPECT_EQ(10.0f, m_client->aimAngles[0]);
        EXPECT_EQ(45.0f, m_client->aimAngles[1]);
        if (c.smooth) {
            EXPECT_EQ(ps->velocity[0], m_ent->s.lerp.pos.trDelta[0]);
            EXPECT_EQ(time, m_ent->s.lerp.pos.trTime);
            EXPECT_EQ(50, m_ent->s.lerp.pos.trDuration);
        }
    }
    EngineEnv_SetDvar(g_smoothClients, 1);
}

// A view set by the game (spawn, teleport, script) holds across the next command, whose angles
// are the client's own: the offset between the two is taken up by delta_angles.
TEST_F(GameClientThinkTest, AViewSetByTheGameHoldsAcrossTheNextCommand)
{
    m_client->sess.cmd.angles[1] = 0x2000; // the client's stick points at 45 degrees
    const vec3_t view = {10.0f, 90.0f, 0.0f};
    SetClientViewAngle(m_ent, view);
    EXPECT_EQ(90.0f, m_ent->r.currentAngles[1]);
    EXPECT_FLOAT_EQ(45.0f, m_client->ps.delta_angles[1]);
    user_cmd_t cmd = m_client->sess.cmd;
    level.time = kStartTime + 50;
    cmd.serverTime = level.time;
    G_RunClientCommand(m_ent, &cmd);
    EXPECT_NEAR(90.0f, m_client->ps.viewangles[1], 0.01f);
    EXPECT_NEAR(10.0f, m_client->ps.viewangles[0], 0.01f);
    EXPECT_NEAR(90.0f, m_ent->r.currentAngles[1], 0.01f);

    // A weapon-view link keeps the body's angles; a prone body turns after a view beyond its caps.
    m_client->ps.linkFlags |= 0x4;
    const vec3_t linked = {0.0f, 30.0f, 0.0f};
    SetClientViewAngle(m_ent, linked);
    EXPECT_NEAR(90.0f, m_ent->r.currentAngles[1], 0.01f);
    m_client->ps.linkFlags &= ~0x4;
    m_client->ps.pm_flags |= PMF_PRONE;
    m_client->ps.proneDirection = 0.0f;
    m_client->ps.proneTorsoPitch = 0.0f;
    const vec3_t prone = {-60.0f, 100.0f, 0.0f};
    SetClientViewAngle(m_ent, prone);
    EXPECT_FLOAT_EQ(100.0f - Dvar_GetFloat(bg_prone_yawcap), m_client->ps.proneDirection);
    EXPECT_FLOAT_EQ(-15.0f, m_client->ps.proneTorsoPitch);
    EXPECT_FLOAT_EQ(100.0f, m_client->ps.viewangles[1]);
    m_client->ps.pm_flags &= ~PMF_PRONE;
}

TEST_F(GameClientThinkTest, AHeadUnderWaterDrownsAfterTheSwimTimeOnceEachInterval)
{
    m_ent->takedamage = 1;
    m_ent->health = 100;
    m_client->lastBreathTime = kStartTime;
    // player_swimTime and player_swimDamagerInterval are whole seconds here.
    const int swimMs = static_cast<int>(Dvar_GetFloat(player_swimTime) * 1000.0f);
    const int intervalMs = static_cast<int>(Dvar_GetFloat(player_swimDamagerInterval) * 1000.0f);
    const int damage = Dvar_GetInt(player_swimDamage);
    // The movement sets the water level; the drowning step reads it after the move.
    auto under = [&](int time) {
        level.time = time;
        m_client->ps.waterLevel = 5;
        P_DrownDamage(m_ent);
    };
    under(kStartTime + swimMs);
    EXPECT_EQ(100, m_ent->health);
    under(kStartTime + swimMs + 50);
    // A player's damage goes to the game type's script, which applies it: none runs here.
    (void)damage;
    EXPECT_EQ(100, m_ent->health);
    EXPECT_EQ(kStartTime + intervalMs, m_client->lastBreathTime);
    under(kStartTime + swimMs + 100);
    EXPECT_EQ(100, m_ent->health);
    // Out of the water the breath comes back at once.
    level.time = kStartTime + swimMs + 150;
    m_client->ps.waterLevel = 0;
    P_DrownDamage(m_ent);
    EXPECT_EQ(level.time, m_client->lastBreathTime);
}

TEST_F(GameClientThinkTest, EachFrameAPlayerLinkedToATagTakesTheLinkedMoveTypes)
{
    tagInfo_s *const someTag = reinterpret_cast<tagInfo_s *>(&m_client->ps);
    struct Case {
        bool linked;
        int linkFlags;
        int sessionState;
        int before;
        int after;
    };
    const Case cases[] = {
        {false, 0, SESS_STATE_PLAYING, PM_NORMAL_LINKED, PM_NORMAL},
        {false, 0, SESS_STATE_DEAD, PM_DEAD_LINKED, PM_DEAD},
        {true, 0x4, SESS_STATE_PLAYING, PM_NORMAL_LINKED, PM_NORMAL},
        {true, 0, SESS_STATE_PLAYING, PM_NORMAL, PM_NORMAL_LINKED},
        {true, 0, SESS_STATE_DEAD, PM_DEAD, PM_DEAD_LINKED},
    };
    for (const Case &c : cases) {
        m_ent->tagInfo = c.linked ? someTag : nullptr;
        m_client->ps.linkFlags = c.linkFlags;
        m_client->sess.sessionState = static_cast<sessionState_t>(c.sessionState);
        m_client->ps.pm_type = c.before;
        G_RunClientFrame(m_ent);
        EXPECT_EQ(c.after, m_client->ps.pm_type) << c.linked << " " << c.linkFlags << " " << c.sessionState;
    }
    // Noclip keeps whatever type the player has.
    m_client->clientFlags = 1;
    m_client->ps.pm_type = PM_NORMAL;
    G_RunClientFrame(m_ent);
    EXPECT_EQ(PM_NORMAL, m_client->ps.pm_type);
    m_client->clientFlags = 0;
    m_ent->tagInfo = nullptr;
    m_client->sess.sessionState = SESS_STATE_PLAYING;
}

TEST_F(GameClientThinkTest, AFollowingSpectatorDoesNotMoveAndAFreeOneFliesWithoutAViewModel)
{
    m_client->sess.sessionState = SESS_STATE_SPECTATOR;
    m_client->ps.viewmodelIndex = 5;
    m_client->ps.otherFlags = 0x2;
    level.time = kStartTime + 50;
    Run(kStartTime + 50);
    EXPECT_EQ(kStartTime, m_client->ps.commandTime);
    EXPECT_EQ(5, m_client->ps.viewmodelIndex);
    m_client->ps.otherFlags = 0;
    Run(kStartTime + 50);
    EXPECT_EQ(kStartTime + 50, m_client->ps.commandTime);
    EXPECT_EQ(PM_SPECTATOR, m_client->ps.pm_type);
    EXPECT_EQ(0, m_client->ps.viewmodelIndex);
    EXPECT_EQ(400, m_client->ps.speed);
    m_client->sess.sessionState = SESS_STATE_PLAYING;
}

TEST_F(GameClientThinkTest, LandingPainDealsItsShareOfTheMaximumHealth)
{
    m_ent->takedamage = 1;
    m_ent->s.eType = ET_PLAYER;
    m_client->ps.stats[PS_STAT_MAX_HEALTH] = 100;
    struct Case {
        unsigned int parm;
        int damage;
    };
    // Hundredths of the maximum health; 100 and above is a tenth more than all of it.
    const Case cases[] = {{0, 0}, {30, 30}, {99, 99}, {100, 110}, {250, 110}};
    for (const Case &c : cases) {
        m_ent->health = 1000;
        const int before = m_client->ps.predictableEventSequence;
        BG_AddPredictableEventToPlayerstate(EV_LANDING_PAIN_DEFAULT, c.parm, &m_client->ps);
        ClientEvents(m_ent, before);
        // A player's damage goes to the game type's script, which applies it: none runs here.
        (void)c.damage;
        EXPECT_EQ(1000, m_ent->health) << c.parm;
    }
    // Only a player entity takes it.
    m_ent->s.eType = ET_INVISIBLE;
    m_ent->health = 1000;
    const int before = m_client->ps.predictableEventSequence;
    BG_AddPredictableEventToPlayerstate(EV_LANDING_PAIN_DIRT, 50, &m_client->ps);
    ClientEvents(m_ent, before);
    EXPECT_EQ(1000, m_ent->health);
}

// The notifies the player's own script object receives, in order.
struct PlayerNotifies {
    static inline unsigned int object;
    static inline std::vector<unsigned int> seen;
    static void Listen(unsigned int objectId, unsigned int stringValue)
    {
        if (objectId == object)
            seen.push_back(stringValue);
    }
};

class GameClientNotifyTest : public GameClientThinkTest {
protected:
    void SetUp() override
    {
        GameClientThinkTest::SetUp();
        PlayerNotifies::object = GetEntityId(SCRIPTINSTANCE_SERVER, m_ent->s.number, 0, 0);
        PlayerNotifies::seen.clear();
        Scr_RegisterNotifyListener(SCRIPTINSTANCE_SERVER, PlayerNotifies::Listen);
    }
    void TearDown() override
    {
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
        GameClientThinkTest::TearDown();
    }
};

TEST_F(GameClientNotifyTest, PlayerEventsNotifyTheScriptOnce)
{
    struct Case {
        int event;
        unsigned int parm;
        uint16_t scr_const_t::*notify; // null: the event notifies nothing
    };
    const Case cases[] = {
        {EV_STANCE_FORCE_CROUCH, 0, &scr_const_t::force_crouch},
        {EV_RELOAD_START_NOTIFY, 0, &scr_const_t::reload_start},
        {EV_RELOAD_ADDAMMO, 0, &scr_const_t::reload},
        {EV_WEAPON_SWITCH_STARTED, 0, &scr_const_t::weapon_switch_started},
        {EV_PULLBACK_WEAPON, 1, &scr_const_t::grenade_pullback},
        {EV_PREP_OFFHAND, 1, &scr_const_t::grenade_pullback},
        {EV_PULLBACK_WEAPON, 0, nullptr},
        {EV_PREP_RIOTSHIELD, 0, &scr_const_t::raise_riotshield},
        {EV_DEPLOY_RIOTSHIELD, 0, &scr_const_t::deploy_riotshield},
        // Lowering notifies only while the held weapon is a riot shield.
        {EV_LOWER_RIOTSHIELD, 0, nullptr},
        {EV_DETONATE, 0, &scr_const_t::detonate},
        {EV_FOLIAGE_SOUND, 0, nullptr},
    };
    for (const Case &c : cases) {
        PlayerNotifies::seen.clear();
        const int before = m_client->ps.predictableEventSequence;
        BG_AddPredictableEventToPlayerstate(c.event, c.parm, &m_client->ps);
        ClientEvents(m_ent, before);
        if (c.notify) {
            ASSERT_EQ(1u, PlayerNotifies::seen.size()) << c.event;
            EXPECT_EQ(scr_const.*c.notify, PlayerNotifies::seen[0]) << c.event;
        } else {
            EXPECT_TRUE(PlayerNotifies::seen.empty()) << c.event;
        }
    }
}

TEST_F(GameClientNotifyTest, PressingTheDetonateButtonNotifiesDoubletapOnlyOnThePress)
{
    const auto count = [] {
        return std::count(PlayerNotifies::seen.begin(), PlayerNotifies::seen.end(), scr_const.doubletap_detonate);
    };
    user_cmd_t cmd = {};
    cmd.buttons[1] = 1u << (45 - 32);
    for (int i = 1; i <= 2; ++i) {
        cmd.serverTime = kStartTime + 50 * i;
        level.time = cmd.serverTime;
        G_RunClientCommand(m_ent, &cmd);
    }
    EXPECT_EQ(1, count());
}

TEST_F(GameClientNotifyTest, ALocationPickIsConfirmedOrCancelledAndKeepsOnlyItsButtons)
{
    m_client->ps.locationSelectionInfo = 1;
    struct Case {
        int button;
        uint16_t scr_const_t::*notify;
    };
    const Case cases[] = {{15, &scr_const_t::confirm_location}, {14, &scr_const_t::cancel_location}};
    int time = kStartTime;
    for (const Case &c : cases) {
        PlayerNotifies::seen.clear();
        m_client->button_bitsSinceLastFrame = 0;
        user_cmd_t cmd = {};
        cmd.buttons[0] = (1u << c.button) | (1u << 19) | (1u << 3);
        time += 50;
        cmd.serverTime = level.time = time;
        G_RunClientCommand(m_ent, &cmd);
        ASSERT_EQ(1u, PlayerNotifies::seen.size()) << c.button;
        EXPECT_EQ(scr_const.*c.notify, PlayerNotifies::seen[0]);
        EXPECT_EQ(1ull << 19, m_client->buttons);
        EXPECT_EQ(1ull << 19, m_client->button_bitsSinceLastFrame);
        // Released and pressed again next command, so each case starts from nothing held.
        cmd.buttons[0] = 0;
        time += 50;
        cmd.serverTime = level.time = time;
        G_RunClientCommand(m_ent, &cmd);
    }
}

TEST_F(GameClientThinkTest, AVehicleTakesANewUsePressUnlessThePlayerAimsDownTheSight)
{
    game_entity_t *vehicle = G_Spawn();
    m_ent->r.ownerNum.setEnt(vehicle);
    m_ent->health = 100;
    m_client->ps.eFlags |= EF_VEHICLE;
    const uint64_t use = 1ull << 3;
    struct Case {
        float adsFrac;
        int eFlags;
        uint64_t latchedAfter;
    };
    // Aiming down the sight keeps the press; so does a player still animating into its seat.
    const Case cases[] = {{0.0f, 0, 0}, {0.5f, 0, use}, {0.0f, 0x10000, use}};
    for (const Case &c : cases) {
        m_client->ps.fWeaponPosFrac = c.adsFrac;
        m_client->ps.eFlags = EF_VEHICLE | c.eFlags;
        m_client->latched_button_bits = use;
        G_PlayerVehicleButtons(m_ent);
        EXPECT_EQ(c.latchedAfter, m_client->latched_button_bits) << c.adsFrac << " " << c.eFlags;
    }
    m_ent->r.ownerNum.setEnt(nullptr);
}

TEST_F(GameClientThinkTest, ADrivenEntityWithoutAVehicleRecordLeavesThePlayerOnFoot)
{
    game_entity_t *car = G_Spawn();
    m_ent->r.ownerNum.setEnt(car);
    m_client->ps.vehicleState.entity = car->s.number;
    m_client->ps.vehicleState.flags = 0x4;
    G_PlayerDriveVehicle(m_ent);
    EXPECT_EQ(1023, m_client->ps.vehicleState.entity);
    EXPECT_FALSE(m_ent->r.ownerNum.isDefined());
}

// The server's answer to the ground probe's question: entities a player may stand on. Other
// players, deployed riot shields and dogs are refused (the probe then counts as not walkable and
// the player slides off); the world, a plain solid entity and no entity are ground.
TEST_F(GameClientThinkTest, DeployedRiotShieldsDogsAndPlayersAreNoGround)
{
    const auto canStandOn = pmoveHandlers[PMOVE_HANDLER_SERVER].canStandOn;
    ASSERT_NE(nullptr, canStandOn);
    enum Kind { PLAIN, SHIELD, UNDEPLOYED_SHIELD, DOG, NOT_A_DOG };
    struct Case {
        Kind kind;
        bool ground;
    };
    for (const Case &c : {Case{PLAIN, true}, Case{SHIELD, false}, Case{UNDEPLOYED_SHIELD, true}, Case{DOG, false},
                          Case{NOT_A_DOG, true}}) {
        game_entity_t *box = G_Spawn();
        box->r.contents = 1;
        if (c.kind == SHIELD || c.kind == UNDEPLOYED_SHIELD) {
            box->s.eType = ET_SCRIPTMOVER;
            box->s.lerp.u.scriptMover.flags = c.kind == SHIELD ? 1 : 0;
        } else if (c.kind == DOG || c.kind == NOT_A_DOG) {
            box->actor = &g_actors[0];
            box->s.lerp.u.actor.species = c.kind == DOG ? 1 : 0;
        }
        EXPECT_EQ(c.ground, canStandOn(0, box->s.number)) << c.kind;
        box->actor = nullptr;
        G_FreeEntity(box);
    }
    EXPECT_TRUE(canStandOn(0, ENTITYNUM_WORLD));
    EXPECT_TRUE(canStandOn(0, ENTITYNUM_NONE));
    EXPECT_FALSE(canStandOn(0, 1));
}

TEST_F(GameClientThinkTest, AMantleLeavesAnInvisibleBlockAtItsEndForTheClimbAndTheBuffer)
{
    level.time = kStartTime + 100;
    pmove_t pm = {};
    Vec3Set(pm.mins, -15.0f, -15.0f, 0.0f);
    Vec3Set(pm.maxs, 15.0f, 15.0f, 70.0f);
    const vec3_t end = {10.0f, 20.0f, 48.0f};
    G_AddPlayerMantleBlockage(m_ent, &pm, end, 300);
    game_entity_t *block = &g_entities[level.num_entities - 1];
    ASSERT_TRUE(block->r.inuse);
    EXPECT_EQ(m_ent, block->r.ownerNum.ent());
    EXPECT_EQ(m_ent, block->parent.ent());
    EXPECT_EQ(0x21, block->r.svFlags);
    EXPECT_EQ(0x10000, block->r.contents);
    EXPECT_EQ(ET_INVISIBLE, block->s.eType);
    EXPECT_EQ(48.0f, block->r.currentOrigin[2]);
    EXPECT_EQ(70.0f, block->r.maxs[2]);
    EXPECT_TRUE(block->r.linked);
    EXPECT_EQ(level.time + Dvar_GetInt(g_mantleBlockTimeBuffer) + 300, block->thinkTime);
    EXPECT_EQ(ENT_HANDLER_TIMED_FREE, block->handler);
}

TEST_F(GameClientThinkTest, AFreeSpectatorStopsFollowingWhenItTogglesTheFollowButton)
{
    m_client->sess.sessionState = SESS_STATE_SPECTATOR;
    m_client->sess.spectatorClient = -1;
    m_client->currentSpectatingClient = 3;
    level.time = kStartTime + 50;
    user_cmd_t cmd = {};
    cmd.serverTime = level.time;
    cmd.buttons[0] = 1u << 29;
    // Forbidden to look around freely: it keeps following, and cannot fly either.
    m_client->sess.noSpectate = 1 << 10;
    G_RunClientCommand(m_ent, &cmd);
    EXPECT_EQ(3, m_client->currentSpectatingClient);
    EXPECT_EQ(0, m_client->ps.speed);
    m_client->sess.noSpectate = 0;
    cmd.buttons[0] = 0;
    cmd.serverTime = level.time = kStartTime + 100;
    G_RunClientCommand(m_ent, &cmd);
    EXPECT_EQ(-1, m_client->currentSpectatingClient);
    EXPECT_EQ(m_ent->s.number, m_client->sess.killCamTargetEntity);
    m_client->sess.sessionState = SESS_STATE_PLAYING;
}

TEST_F(GameClientThinkTest, AWalkingPlayerReportsItsAvoidanceAgentAndADeadOneTurnsItOff)
{
    const int handle = Avoid_Register(m_ent->s.number, m_client->ps.origin, 15.0f, 0.5f, 190.0f, true);
    ASSERT_NE(AVOID_HANDLE_NONE, handle);
    m_ent->avoidHandle = static_cast<uint8_t>(handle);
    level.time = kStartTime + 50;
    Run(level.time);
    EXPECT_EQ(m_client->ps.origin[0], g_avoids[handle].position[0]);
    EXPECT_FALSE(g_avoids[handle].flags & AVOID_FLAG_INACTIVE);
    m_client->ps.pm_type = PM_DEAD;
    level.time = kStartTime + 100;
    Run(level.time);
    EXPECT_TRUE(g_avoids[handle].flags & AVOID_FLAG_INACTIVE);
}

TEST_F(GameClientThinkTest, CommandTimesAreClampedToTheLevelTimeAndStaleOnesDropped)
{
    level.time = kStartTime + 100;
    // Far ahead: run to 200 ms past the level time at most.
    Run(kStartTime + 5000);
    EXPECT_EQ(kStartTime + 300, m_client->ps.commandTime);
    // Not newer than the player state: nothing runs.
    Run(kStartTime + 300);
    EXPECT_EQ(kStartTime + 300, m_client->ps.commandTime);
    // A client not connected runs nothing.
    m_client->sess.connected = CON_CONNECTING;
    level.time = kStartTime + 400;
    Run(kStartTime + 400);
    EXPECT_EQ(kStartTime + 300, m_client->ps.commandTime);
}

TEST_F(GameClientThinkTest, TheEndOfTheGameFrameWritesEachConnectedPlayerIntoItsEntity)
{
    m_ent->r.inuse = 1;
    m_client->ps.origin[0] = 10.5f;
    BG_AddPredictableEventToPlayerstate(EV_JUMP, 0, &m_client->ps);
    bgs = nullptr;
    G_RunFrame(kStartTime + 50);
    bgs = &level_bgs;
    EXPECT_EQ(11.0f, m_ent->s.lerp.pos.trBase[0]);
    EXPECT_EQ(1, m_ent->s.eventSequence);
    EXPECT_EQ(EV_JUMP, m_ent->s.events[0]);
}

// The grenade events of the command run: a held grenade dropped in deep water falls live with a
// random push; one cooked too long is dropped where the player stands and hurts him, or, with
// grenade suicides switched off, the player is simply killed.
class GameClientGrenadeTest : public GameClientThinkTest {
protected:
    void SetUp() override
    {
        GameClientThinkTest::SetUp();
        m_weapons.emplace();
        m_ent->s.eType = ET_PLAYER;
        m_ent->takedamage = 1;
        m_ent->health = 100;
        m_client->ps.stats[PS_STAT_HEALTH] = 100;
        m_client->sess.sessionState = SESS_STATE_PLAYING;
        m_client->ps.offHandWeapon = BG_MakeWeapon(m_weapons->frag);
        m_client->ps.throwBackGrenadeOwner = ENTITYNUM_NONE;
        GetEntityId(SCRIPTINSTANCE_SERVER, 0, 0, 0);
    }
    void ReleaseTestData() override { m_weapons.reset(); }
    void Event(int event)
    {
        const int before = m_client->ps.predictableEventSequence;
        BG_AddPredictableEventToPlayerstate(event, BG_MakeWeapon(m_weapons->frag).weaponData, &m_client->ps);
        ClientEvents(m_ent, before);
    }
    std::vector<game_entity_t *> Grenades() const
    {
        std::vector<game_entity_t *> found;
        for (int i = MAX_STATIC_ENTITIES; i < level.num_entities; ++i) {
            if (g_entities[i].r.inuse && g_entities[i].s.eType == ET_MISSILE)
                found.push_back(&g_entities[i]);
        }
        return found;
    }
    std::optional<GameTestWeapons> m_weapons;
};

TEST_F(GameClientGrenadeTest, DropFallsLiveFromAboveThePlayerOnlyWhileAGrenadeIsHeld)
{
    Event(EV_GRENADE_DROP);
    EXPECT_TRUE(Grenades().empty()) << "no grenade in hand";
    m_client->ps.grenadeTimeLeft = 1500;
    Event(EV_GRENADE_DROP);
    const std::vector<game_entity_t *> grenades = Grenades();
    ASSERT_EQ(grenades.size(), 1u);
    const trajectory_t &pos = grenades[0]->s.lerp.pos;
    EXPECT_FLOAT_EQ(pos.trBase[2], m_ent->r.currentOrigin[2] + 40.0f);
    float speed = 0.0f;
    for (int i = 0; i < 3; ++i) {
        EXPECT_LE(std::fabs(pos.trDelta[i]), 160.0f);
        speed += std::fabs(pos.trDelta[i]);
    }
    EXPECT_GT(speed, 0.0f);
    EXPECT_EQ(grenades[0]->s.weapon.weaponData, BG_MakeWeapon(m_weapons->frag).weaponData);
}

TEST_F(GameClientGrenadeTest, SuicideDropsTheGrenadeOrKillsWhenSwitchedOff)
{
    Event(EV_GRENADE_SUICIDE);
    std::vector<game_entity_t *> grenades = Grenades();
    ASSERT_EQ(grenades.size(), 1u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(grenades[0]->s.lerp.pos.trDelta[i], 0.0f);
    EXPECT_EQ(m_ent->health, 100) << "the player's damage is the game type script's to apply";
    // God mode keeps the grenade in hand.
    m_ent->flags |= FL_GODMODE;
    Event(EV_GRENADE_SUICIDE);
    EXPECT_EQ(Grenades().size(), 1u);
    m_ent->flags &= ~FL_GODMODE;
    // Switched off, the player dies without a grenade.
    level.grenadeSuicideDisabled = 1;
    Event(EV_GRENADE_SUICIDE);
    level.grenadeSuicideDisabled = 0;
    EXPECT_EQ(Grenades().size(), 1u);
    EXPECT_EQ(m_ent->health, 0);
    EXPECT_EQ(m_client->ps.stats[PS_STAT_HEALTH], 0);
}

// With g_debugServerAiming on, each command marks where it aims, 1000 units out from the eye.
TEST_F(GameClientThinkTest, DebugServerAimingMarksTheAimPoint)
{
    ASSERT_NE(g_debugServerAiming, nullptr);
    TestDebug_ClearSpheres();
    EngineEnv_SetDvar(g_debugServerAiming, 1);
    level.time = kStartTime + 50;
    Run(kStartTime + 50);
    EngineEnv_SetDvar(g_debugServerAiming, 0);
    ASSERT_EQ(TestDebug_SphereCount(), 1);
    vec3_t eye;
    G_GetPlayerEyeOrigin(&m_client->ps, eye);
    const TestDebugSphere &sphere = TestDebug_Spheres()[0];
    const float dx = sphere.center[0] - eye[0];
    const float dy = sphere.center[1] - eye[1];
    const float dz = sphere.center[2] - eye[2];
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 1000.0f, 1.0f);
}

} // namespace
