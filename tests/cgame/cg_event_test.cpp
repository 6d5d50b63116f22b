// Entity events on the local-client harness: the rings and event entities that reach the
// dispatcher, the landing dip, the field checks before a field indexes anything, and the
// handlers behind obituaries, effects and radius damage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bgame/bg_event_numbers.h"
#include "cgame/cg_camera_shake.h"
#include "cgame/cg_entity_reset.h"
#include "cgame/cg_event.h"
#include "cgame/cg_event_handlers.h"
#include "cgame/cg_main.h"
#include "cgame/cg_rumble.h"
#include "qcommon/com_error.h"
#include "qcommon/cmd.h"
#include "client/cl_console.h"
#include "client/cl_keys.h"
#include "support/console_test_support.h"
#include "ui/ui_text.h"
#include "ui/ui_active.h"
#include "client/client.h"
#include "glass/glass_assets.h"
#include "glass/glass_client.h"
#include "glass/glass_renderer.h"
#include <cstring>
#include "cgame/cg_view.h"
#include "cgame_mp/cg_compass_icons.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bg_weapons.h"
#include "universal/com_vector.h"
#include "support/cg_bullet_fixture.h"
#include "support/cg_bite_effects.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"
#include "support/engine_env.h"
#include "support/rumble_files.h"
#include "support/skel_memory_scope.h"

namespace {

constexpr int kSelf = 3;

entity_state_t &CgSnapshotFeedEntity(CgFedSnapshot &s, int number)
{
    for (int i = 0; i < s.numEntities; ++i) {
        if (s.entities[i].number == number)
            return s.entities[i];
    }
    return s.entities[0];
}

class CgEventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
        cgameGlob->snap = &cgameGlob->activeSnapshots[0];
        cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
        cgameGlob->nextSnap->ps.clientNum = kSelf;
        cgameGlob->predictedPlayerState.clientNum = kSelf;
        cgameGlob->clientNum = kSelf;
        cgameGlob->time = 5000;
        EngineEnv_SetInt("com_maxclients", 18);
    }
    void TearDown() override
    {
        CG_ClearEventState(0);
        CG_StopAllRumbles(0);
    }
    centity_t *Entity(int number, int eType = ET_GENERAL)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        cent->nextState.eType = static_cast<int16_t>(eType);
        return cent;
    }
    void Run(centity_t *cent, int event, int parm)
    {
        cent->nextState.eventParm = parm;
        CG_EntityEvent(0, cent, event);
    }
    CgHarness harness;
    CgameGlobals *cgameGlob = nullptr;
};

TEST_F(CgEventTest, LandingDipsTheOwnViewByTheFall)
{
    struct Case {
        int event;
        float minHeight;
        float maxHeight;
        int parm;
        int clientNum;
        float landChange;
    } cases[] = {
        {EV_LANDING_DEFAULT + 5, 0, 0, 9, kSelf, -9.0f},          // a plain landing dips by its parameter
        {EV_LANDING_PAIN_DEFAULT, 100, 300, 0, kSelf, -17.0f},     // (int)(((100 - 12) / 26 + 1) * 4)
        {EV_LANDING_PAIN_DEFAULT + 3, 100, 1.0e6f, 100, kSelf, -24.0f}, // clamped
        {EV_LANDING_PAIN_DEFAULT, 12, 12, 50, kSelf, 0.0f},        // 12 or less: no dip
        {EV_LANDING_PAIN_DEFAULT, 100, 300, 0, kSelf + 1, 0.0f},   // someone else's landing
    };
    for (const Case &c : cases) {
        EngineEnv_SetFloat("bg_fallDamageMinHeight", c.minHeight);
        EngineEnv_SetFloat("bg_fallDamageMaxHeight", c.maxHeight);
        cgameGlob->landChange = 0.0f;
        cgameGlob->landTime = 0;
        centity_t *cent = Entity(7, ET_PLAYER);
        cent->nextState.clientNum = static_cast<uint8_t>(c.clientNum);
        Run(cent, c.event, c.parm);
        EXPECT_FLOAT_EQ(cgameGlob->landChange, c.landChange) << c.event << " " << c.minHeight;
        EXPECT_EQ(cgameGlob->landTime, c.landChange != 0.0f ? cgameGlob->time : 0);
    }
    for (const char *name : {"bg_fallDamageMinHeight", "bg_fallDamageMaxHeight"})
        Dvar_Reset(Dvar_FindVar(name), DVAR_SOURCE_INTERNAL);
}

TEST_F(CgEventTest, UnhandledEventsDropAndNumbersPastTheTableAreRefused)
{
    centity_t *cent = Entity(40);
    for (int event : {static_cast<int>(EV_CREATE_ROPE), static_cast<int>(EV_FOOTPRINT)}) {
        EXPECT_TRUE(EngineEnv_Raises([&] { Run(cent, event, 0); })) << event;
        EXPECT_NE(std::string(com_errorMessage).find("Unknown event: 'EV_"), std::string::npos) << com_errorMessage;
        EngineEnv_ClearPendingError();
    }
    EnginePrintCapture prints;
    for (int event : {0, 238, 239, 255})
        EXPECT_FALSE(EngineEnv_Raises([&] { Run(cent, event, 0); })) << event;
    EXPECT_EQ(prints.Count("is not an event"), 2);
}

TEST_F(CgEventTest, RingRunsEachNewEventOnceAndAtMostTheLastFour)
{
    struct Case {
        int previous;
        int sequence;
        int runs;
        const char *newest; // the newest event runs last, with its own parameter
    } cases[] = {
        {1, 3, 2, "rumble 102 "},
        {2, 10, 4, "rumble 101 "},  // a jump of eight: the four oldest are lost
        {250, 3, 4, "rumble 102 "}, // a wrap: 250 - 256 = -6, limited to -1 .. 2
        {3, 3, 0, ""},
    };
    // Every slot holds a rumble event whose index past the rumble strings is reported with it.
    centity_t *cent = Entity(41);
    for (const Case &c : cases) {
        for (int i = 0; i < 4; ++i) {
            cent->nextState.events[i] = EV_PLAY_RUMBLE_ON_ENT;
            cent->nextState.eventParms[i] = 100 + i;
        }
        cent->nextState.eventParm = 77;
        cent->nextState.eventSequence = static_cast<int16_t>(c.sequence);
        CG_SetPreviousEventSequenceValue(cent, static_cast<int16_t>(c.previous));
        EnginePrintCapture prints;
        CG_CheckEvents(0, cent);
        const std::string text = prints.Text();
        EXPECT_EQ(prints.Count("with rumble"), c.runs) << c.previous << " " << c.sequence;
        EXPECT_EQ(CG_GetPreviousEventSequence(cent), c.sequence);
        const size_t last = text.rfind("rumble ");
        EXPECT_EQ(last == std::string::npos ? std::string() : text.substr(last, 11), c.newest);
        EXPECT_EQ(cent->nextState.eventParm, 77); // the parameter of the state is put back
        CG_CheckEvents(0, cent);
        EXPECT_EQ(prints.Count("with rumble"), c.runs);
    }
}

TEST_F(CgEventTest, EventEntityRunsItsEventOnceUntilReused)
{
    // Each run of the event clears the rumble slot planted before it.
    ActiveRumble *slot = &CG_GetActiveRumbles(0)[0];
    centity_t *cent = Entity(42, static_cast<int>(ET_EVENTS) + static_cast<int>(EV_STOP_ALL_RUMBLES));
    CG_ResetEntity(0, cent, false);
    RumbleFiles_Plant(slot, 100);
    CG_HandleEventEntity(0, cent);
    EXPECT_EQ(slot->startTime, 0);
    RumbleFiles_Plant(slot, 100);
    CG_HandleEventEntity(0, cent);
    EXPECT_EQ(slot->startTime, 100) << "the event ran again";
    CG_ResetEntity(0, cent, false);
    CG_HandleEventEntity(0, cent);
    EXPECT_EQ(slot->startTime, 0);
}

TEST_F(CgEventTest, FieldsThatIndexAreCheckedFirst)
{
    EnginePrintCapture prints;
    centity_t *cent = Entity(43);
    // Rumble 47 reaches the rumble code, which finds its config string empty.
    Run(cent, EV_PLAY_RUMBLE_ON_ENT, 0);
    Run(cent, EV_PLAY_RUMBLE_ON_ENT, 48);
    EXPECT_EQ(prints.Count("A rumble without a name is not played"), 0);
    EXPECT_EQ(prints.Count("with rumble 0 ignored"), 1);
    EXPECT_EQ(prints.Count("with rumble 48 ignored"), 1);
    Run(cent, EV_PLAY_RUMBLE_ON_ENT, 47);
    EXPECT_EQ(prints.Count("A rumble without a name is not played"), 1);

    WeaponDef bulletDef{};
    bulletDef.impactType = 1;
    CgTestWeapon bullet(bulletDef);
    cent->nextState.weapon = bullet.weapon();
    CgImpactRecorder impacts;
    cent->nextState.index = 256;
    cent->nextState.surfType = 3;
    Run(cent, EV_BULLET_HIT, 0);
    cent->nextState.index = 12;
    cent->nextState.surfType = 32;
    Run(cent, EV_BULLET_HIT, 0);
    EXPECT_TRUE(impacts.Entries().empty());
    cent->nextState.surfType = 31;
    Run(cent, EV_BULLET_HIT, 0);
    EXPECT_EQ(impacts.Sounds(), std::vector<std::string>{"prj_bullet_impact_small_riotshield"});
    cent->nextState.weapon = Weapon{0};

    cent->nextState.lerp.pos.trTime = 5000;
    Run(cent, EV_BLOOD_IMPACTS, 0);
    cent->nextState.lerp.pos.trTime = 44;
    Run(cent, EV_BLOOD_IMPACTS, 2);
    EXPECT_EQ(CG_GetEntity(0, 44)->flags & 0x600u, 0x400u);

    for (int index : {0, 196, -1})
        Run(cent, EV_PLAY_FX, index);
    EXPECT_EQ(prints.Count("ERROR: CG_PlayFx called with invalid effect id"), 3);
    CG_GetEntity(0, 44)->flags = 0;
}

TEST_F(CgEventTest, ADogsBiteMarksTheBoneItsEventNames)
{
    CgImpactRecorder impacts;
    CgBiteEffectsScope bite("impacts/fx_dog_bite");
    const vec3_t origin = {-30.0f, 64.0f, 2.0f};
    CgBittenEntity bitten(7, 16, origin);
    ASSERT_TRUE(bitten.Created());
    SkelMemoryScope skel;
    CG_ClearCameraShakes(0);
    centity_t *cent = Entity(60, ET_EVENTS);
    cent->nextState.otherEntityNum = 7;
    cent->nextState.un1 = 12;
    Run(cent, EV_MELEE_HIT, 4);
    const std::vector<FxLiveEffect> played = bite.Played();
    ASSERT_EQ(1u, played.size());
    // At the bone of the entity the event names.
    EXPECT_FLOAT_EQ(origin[0], played[0].origin[0]);
    EXPECT_FLOAT_EQ(origin[1], played[0].origin[1]);
    EXPECT_FLOAT_EQ(origin[2] + CgBittenEntity::BoneHeight(12), played[0].origin[2]);
    EXPECT_EQ(1u, impacts.Effects().size()) << "the bite is the only effect";
    EXPECT_EQ(std::vector<std::string>{"chr_melee_dog_hit"}, impacts.Sounds());
    for (const CameraShake &shake : CG_GetCameraShakeSet(0)->shakes)
        EXPECT_EQ(0.0f, shake.length) << "a bite does not shake the view";
}

// An explosion on the shield of the player whose view is shown shakes the view and plays the
// shield rumble on him, once the server registered it; another player's feels nothing here.
TEST_F(CgEventTest, AnExplosionOnTheOwnShieldShakesAndRumbles)
{
    RumbleFiles_Add(harness, 1, "riotshield_impact");
    CG_RegisterRumbles(0);
    // The snapshot shows the view of its own player.
    const int savedFlags = cgameGlob->nextSnap->ps.otherFlags;
    cgameGlob->nextSnap->ps.otherFlags |= 2;
    // Both players are in the snapshot.
    for (int number : {kSelf, kSelf + 1})
        Entity(number, ET_PLAYER)->flags |= CENT_FLAG_NEXT_VALID;
    struct Case {
        int event, parm, entnum;
        bool felt;
    };
    const Case cases[] = {{EV_EXPLOSIVE_IMPACT_ON_SHIELD, 0, kSelf, true},
                          {EV_EXPLOSIVE_SPLASH_ON_SHIELD, 90, kSelf, true},
                          {EV_EXPLOSIVE_SPLASH_ON_SHIELD, 90, kSelf + 1, false}};
    for (const Case &c : cases) {
        CG_ClearCameraShakes(0);
        CG_StopAllRumbles(0);
        Run(Entity(c.entnum, ET_PLAYER), c.event, c.parm);
        const CameraShake &shake = CG_GetCameraShakeSet(0)->shakes[0];
        EXPECT_EQ(c.felt, shake.length > 0.0f) << c.event << " " << c.entnum;
        const ActiveRumble &rumble = CG_GetActiveRumbles(0)[0];
        EXPECT_EQ(c.felt, rumble.startTime > 0) << c.event << " " << c.entnum;
        if (c.felt) {
            EXPECT_EQ(CG_GetRumbleInfo(0, 1), rumble.rumbleInfo);
            EXPECT_EQ(kSelf, rumble.entityNum);
        }
        EXPECT_EQ(0, CG_GetActiveRumbles(0)[1].startTime) << "one rumble a hit";
    }
    CG_ClearCameraShakes(0);
    cgameGlob->nextSnap->ps.otherFlags = savedFlags;
    for (int number : {kSelf, kSelf + 1})
        CG_GetEntity(0, number)->flags = 0;
}

TEST_F(CgEventTest, ObituaryNamesAndRecordsKills)
{
    // The lines reach the console's obituary window.
    FixedFont font;
    Cbuf_Init();
    Key_Init();
    Con_InitChannels();
    Con_Shutdown();
    Con_Init();
    Con_SetConsoleFont(&font.font);
    const MessageWindow *window = Con_GetWindow(CON_DEST_GAME_FIRST, 0);
    // The names come from the snapshot's clients; the client info holds other names.
    CgSnapshotFeed feed;
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    cl->snap.valid = 1;
    cl->snap.numClients = CG_MAX_CLIENTS;
    cl->snap.parseClientsNum = 0;
    for (int i = 0; i < CG_MAX_CLIENTS; ++i) {
        cgameGlob->clientinfo[i].infoValid = 1;
        snprintf(cgameGlob->clientinfo[i].name, sizeof(cgameGlob->clientinfo[i].name), "stale%d", i);
        client_state_t &state = cl->parseClients[i];
        state = client_state_t{};
        state.clientIndex = i;
        snprintf(state.name, sizeof(state.name), "p%d", i);
    }
    std::strncpy(cl->parseClients[17].clanAbbrev, "CT", sizeof(cl->parseClients[17].clanAbbrev));
    centity_t *cent = Entity(45, static_cast<int>(ET_EVENTS) + static_cast<int>(EV_OBITUARY));
    cent->nextState.eventParm = MOD_SUICIDE;
    cent->nextState.otherEntityNum = 5;
    cent->nextState.attackerEntityNum = 5;
    CG_Obituary(0, &cent->nextState);
    // The attacker who is the target has no name: the line is the victim's suicide.
    std::vector<std::string> lines = MessageWindowLines(window);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind(" ^7p5 " + std::string(UI_TranslateString("CGAME_QUAKE_SUICIDE"))),
              lines.back().size() - 6 - std::strlen(UI_TranslateString("CGAME_QUAKE_SUICIDE")))
        << lines.back();
    EXPECT_EQ(lines.back().find("p5^7"), std::string::npos) << lines.back();
    EXPECT_EQ(cgameGlob->recentVictimIndex, 0);

    cent->nextState.attackerEntityNum = kSelf;
    for (int kill = 0; kill < 9; ++kill) {
        cent->nextState.otherEntityNum = static_cast<int16_t>(kill == 8 ? 17 : kill + 4);
        CG_Obituary(0, &cent->nextState);
    }
    EXPECT_EQ(cgameGlob->recentVictimClientNums[0], 17);
    EXPECT_EQ(cgameGlob->recentVictimClientNums[1], 5);
    EXPECT_EQ(cgameGlob->recentVictimIndex, 1);
    lines = MessageWindowLines(window);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().find("^7p3^7 "), 0u) << lines.back();
    EXPECT_EQ(lines.back().substr(lines.back().size() - 7), "[CT]p17") << lines.back();

    // A name takes a team colour only while the local player plays on one of the two sides.
    struct TeamCase {
        int ownTeam;
        int victimTeam;
        const char *victim;
    };
    const TeamCase teamCases[] = {
        {1, 1, " ^8p4"}, {1, 2, " ^9p4"}, {2, 1, " ^9p4"}, {9, 1, " ^7p4"}, {0, 2, " ^7p4"}, {2, 0, " ^7p4"},
    };
    cent->nextState.otherEntityNum = 4;
    for (const TeamCase &c : teamCases) {
        cgameGlob->clientinfo[kSelf].team = c.ownTeam;
        cgameGlob->clientinfo[4].team = c.victimTeam;
        CG_Obituary(0, &cent->nextState);
        lines = MessageWindowLines(window);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find(c.victim), std::string::npos) << c.ownTeam << " " << c.victimTeam << ": "
                                                                  << lines.back();
    }
    cgameGlob->clientinfo[kSelf].team = 0;
    cgameGlob->clientinfo[4].team = 0;

    // The revive line names the client with his clan tag; a client the snapshot lacks has no name
    // to give, and that is said instead of a line.
    entity_state_t revive{};
    revive.eventParms[0] = 17;
    CG_ReviveObituary(&revive, 0);
    lines = MessageWindowLines(window);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(std::string("[CT]p17 ") + UI_TranslateString("CGAME_NEEDS_REVIVE")),
              std::string::npos)
        << lines.back();
    const size_t before = lines.size();
    cl->parseClients[9].clientIndex = 40;
    for (int client : {9, 18}) {
        EnginePrintCapture prints;
        revive.eventParms[0] = client;
        CG_ReviveObituary(&revive, 0);
        EXPECT_TRUE(prints.Saw("Unable to get name for client num: " + std::to_string(client) + "\n")) << client;
    }
    EXPECT_EQ(MessageWindowLines(window).size(), before);
    Con_SetConsoleFont(nullptr);
    Con_Shutdown();
    Key_Shutdown();
    Cbuf_Init();

    cent->nextState.otherEntityNum = 18;
    EXPECT_TRUE(EngineEnv_Raises([&] { CG_Obituary(0, &cent->nextState); }));
    EXPECT_NE(std::string(com_errorMessage).find("CG_Obituary: target out of range"), std::string::npos);
    EngineEnv_ClearPendingError();
    for (cg_client_info_t &info : cgameGlob->clientinfo)
        info = cg_client_info_t{};
}

// The radius is limited by the setting before the damage reaches the breakable glass, whose push
// takes the damages as its forces and the means of death as its value.
TEST_F(CgEventTest, RadiusDamageActsWithinTheDvarLimit)
{
    const float mins[3] = {-4096.0f, -4096.0f, -4096.0f};
    const float maxs[3] = {4096.0f, 4096.0f, 4096.0f};
    Glasses set{};
    set.shardCount = 8;
    set.physicsCount = 4;
    set.sharedMemorySize = 64 * 1024;
    set.groupCount = 2;
    set.meshIndexCount = 96;
    set.meshVertexCount = 48;
    GlassesClient *glasses = GlassCl_Create(nullptr, 0, GlassRenderer_Create(&set, mins, maxs));
    ASSERT_TRUE(glasses && glasses->renderer);
    GlassesClient *saved = clGlasses;
    clGlasses = glasses;
    EngineEnv_SetFloat("cg_maxExplosionRadius", 1000.0f);
    centity_t *cent = Entity(46);
    const float position[3] = {0, 0, 0};
    CG_RadiusDamageEvent(cent, position, 0, 100, 10, 2000, MOD_EXPLOSIVE, "frag");
    CG_RadiusDamageEvent(cent, position, 0, 100, 10, 500, MOD_EXPLOSIVE, "frag");
    clGlasses = saved;
    const GlassRenderer *renderer = glasses->renderer;
    ASSERT_EQ(renderer->writeCount, 2u);
    const float expected[2][4] = {{100.0f, 10.0f, 1000.0f, 15.0f}, {100.0f, 10.0f, 500.0f, 15.0f}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(renderer->actions[i].type, GLASS_ACTION_EXPLOSION);
        for (int v = 0; v < 4; ++v)
            EXPECT_FLOAT_EQ(renderer->actions[i].values[v], expected[i][v]) << i << " " << v;
    }
    GlassCl_Destroy(glasses);
}

// The local player's sensor grenade tracks each enemy in its radius on the compass whom it sees:
// the sight line from the grenade to the target's middle for his stance, which the room's walls
// (its half size 128) and its ramp (x 16 .. 80, rising from the floor at y -64 to 32 at y 64)
// block.
TEST_F(CgEventTest, ASensorGrenadeTracksTheEnemiesItSeesOnTheCompass)
{
    WeaponDef *def = const_cast<WeaponDef *>(BG_GetWeaponDef(Weapon{0}));
    ASSERT_NE(def, nullptr);
    const WeaponDef saved = *def;
    def->isLaserSensor = 1;
    def->explosionRadius = 400;
    EngineEnv_SetInt("cg_sensorGrenadeExplosionTrackTimeMs", 3000);
    EngineEnv_SetFloat("cg_sensorGrenadeZOffset", 10.0f);
    EngineEnv_SetFloat("cg_sensorGrenadeCrouchZOffset", 40.0f);
    EngineEnv_SetFloat("cg_sensorGrenadeProneZOffset", 45.0f);
    cgameGlob->bgs.clientinfo[kSelf].team = 1;
    struct Case {
        const char *what;
        float grenade[3];
        float target[2];
        uint32_t stance;
        int team;
        bool tracked;
    } cases[] = {
        {"in the open", {-100, -100, 10}, {-100, 100}, 0, 2, true},
        {"behind the wall", {-100, -100, 10}, {-100, 200}, 0, 2, false},
        {"beyond the ramp", {48, -100, 40}, {48, 100}, 0, 2, false},            // 40 down to 10: into it
        {"crouched beyond it", {48, -100, 40}, {48, 100}, EF_CROUCHING, 2, true}, // 40 across: over it
        {"prone beyond it", {48, -100, 40}, {48, 100}, EF_PRONE, 2, true},       // 40 up to 45
        {"a friend", {-100, -100, 10}, {-100, 100}, 0, 1, false},
        {"out of its radius", {-100, -100, 10}, {-100, 100}, 0, 2, false},
    };
    constexpr int kTarget = 6;
    centity_t *target = Entity(kTarget, ET_PLAYER);
    for (const Case &c : cases) {
        const bool outOfRange = std::string(c.what) == "out of its radius";
        def->explosionRadius = outOfRange ? 150 : 400;
        CompassActor &actor = const_cast<CompassActor &>(*CG_CompassGetActor(0, kTarget));
        actor = CompassActor{};
        target->nextState.clientNum = kTarget;
        target->nextState.lerp.eFlags = static_cast<int>(c.stance);
        Vec3Set(target->pose.origin, c.target[0], c.target[1], 0.0f);
        // Filed as the snapshot pipeline files the target: the first number in the top bit.
        cgameGlob->nextSnapEntityBits[0] = 0x80000000u >> kTarget;
        cgameGlob->bgs.clientinfo[kTarget].team = c.team;
        centity_t *grenade = Entity(50, ET_MISSILE);
        grenade->nextState.otherEntityNum = kSelf;
        grenade->nextState.weapon = Weapon{0};
        Vec3Copy(c.grenade, grenade->nextState.lerp.pos.trBase);
        CG_EntityEvent(0, grenade, EV_SENSOR_GRENADE_EXPLODE);
        EXPECT_EQ(actor.sensorTrackedUntil, c.tracked ? cgameGlob->time + 3000 : 0) << c.what;
        // Someone else's grenade tracks no one for the local player.
        actor = CompassActor{};
        grenade->nextState.otherEntityNum = kSelf + 1;
        CG_EntityEvent(0, grenade, EV_SENSOR_GRENADE_EXPLODE);
        EXPECT_EQ(actor.sensorTrackedUntil, 0) << c.what;
    }
    *def = saved;
    cgameGlob->nextSnapEntityBits[0] = 0;
    cgameGlob->bgs.clientinfo[kSelf].team = 0;
    cgameGlob->bgs.clientinfo[kTarget].team = 0;
    for (const char *name : {"cg_sensorGrenadeExplosionTrackTimeMs", "cg_sensorGrenadeZOffset",
                             "cg_sensorGrenadeCrouchZOffset", "cg_sensorGrenadeProneZOffset"})
        Dvar_Reset(Dvar_FindVar(name), DVAR_SOURCE_INTERNAL);
}

TEST_F(CgEventTest, HintsKeepTheirFirstTimeAndOnlyShowForTheViewedPlayer)
{
    cgameGlob->nextSnap->ps.otherFlags = 1 << 2;
    centity_t *viewed = Entity(kSelf, ET_PLAYER);
    centity_t *other = Entity(9, ET_PLAYER);
    Run(other, EV_TARGET_TOO_CLOSE_HINT, 0);
    EXPECT_EQ(cgameGlob->invalidCmdHintType, INVALID_CMD_NONE);
    Run(viewed, EV_TARGET_TOO_CLOSE_HINT, 0);
    cgameGlob->time += 100;
    Run(viewed, EV_TARGET_TOO_CLOSE_HINT, 0);
    EXPECT_EQ(cgameGlob->invalidCmdHintType, INVALID_CMD_TARGET_TOO_CLOSE);
    EXPECT_EQ(cgameGlob->invalidCmdHintTime, 5000);
    cgameGlob->nextSnap->ps.otherFlags = 0;
    cgameGlob->invalidCmdHintType = 0;
}

TEST(CgEventFrameTest, EachEventOfTheSnapshotsAndThePlayerStateRunsOnce)
{
    CgHarness harness;
    CgSnapshotFeed feed;
    // The counted event is a rumble whose index past the rumble strings is reported once a run.
    EnginePrintCapture prints;
    auto fill = [](CgFedSnapshot &s, int sequence) {
        entity_state_t &ring = CgSnapshotFeedEntity(s, 20);
        for (int i = 0; i < 4; ++i) {
            ring.events[i] = EV_PLAY_RUMBLE_ON_ENT;
            ring.eventParms[i] = 100 + i;
        }
        ring.eventSequence = static_cast<int16_t>(sequence);
        s.ps.unpredictableEventSequence = 1;
        s.ps.unpredictableEvents[0] = EV_STOP_ALL_RUMBLES;
    };
    CgFedSnapshot &first = feed.Add(100);
    feed.AddEntity(first, 20, ET_GENERAL);
    feed.AddEntity(first, 21, static_cast<int>(ET_EVENTS) + static_cast<int>(EV_PLAY_RUMBLE_ON_ENT));
    fill(first, 2);
    // The player state's event clears every rumble slot: a slot planted after it stays.
    ActiveRumble *slot = &CG_GetActiveRumbles(0)[0];
    RumbleFiles_Plant(slot, 50);
    ASSERT_EQ(CG_DrawActiveFrame(0, 100, 0, 0, 0, 1), 1);
    EXPECT_EQ(slot->startTime, 0);
    RumbleFiles_Plant(slot, 50);
    ASSERT_EQ(CG_DrawActiveFrame(0, 105, 0, 0, 0, 1), 1);
    CgFedSnapshot &second = feed.Add(150);
    feed.AddEntity(second, 20, ET_GENERAL);
    feed.AddEntity(second, 21, static_cast<int>(ET_EVENTS) + static_cast<int>(EV_PLAY_RUMBLE_ON_ENT));
    fill(second, 3);
    for (int time : {150, 160, 170})
        ASSERT_EQ(CG_DrawActiveFrame(0, time, 0, 0, 0, 1), 1);
    // The ring's three events and the event entity's one; the player state's one event.
    EXPECT_EQ(prints.Count("with rumble"), 3 + 1);
    EXPECT_EQ(slot->startTime, 50);
    CG_StopAllRumbles(0);
    CG_ClearEventState(0);
}

} // namespace

namespace {

// Game input reaches the game with no key catcher up, or with one while menu 8 is active.
TEST(CgGameInputTest, AKeyCatcherHoldsGameInputBackUnlessMenuEightIsActive)
{
    CgHarness harness;
    LocalClientState *state = CL_GetLocalClientState(0);
    const struct {
        uint32_t catchers;
        int menu;
        bool process;
    } cases[] = {{0, 0, true}, {0, 5, true}, {1, 0, false}, {0x10, 5, false}, {1, 8, true}, {0x10, 8, true}};
    for (const auto &c : cases) {
        state->keyCatchers = c.catchers;
        UI_SetActiveMenu(0, c.menu);
        EXPECT_EQ(CG_ShouldProcessGameInput(0), c.process) << c.catchers << " " << c.menu;
    }
    state->keyCatchers = 0;
    UI_SetActiveMenu(0, 0);
}

} // namespace
