// Bad-spawn reports and the spawn-debug buffers: one damage and one aggression report per life,
// none between mates of a team or for grenades, and no demo records past the budget or the
// buffer's end.
#include <gtest/gtest.h>

#include <vector>

#include "demo/demo.h"
#include "game/g_combat.h"
#include "game/g_local.h"
#include "game/g_means_of_death.h"
#include "game/g_spawnsystem_mp.h"
#include "game/g_spawnsystem_telemetry.h"
#include "game/g_test_support.h"
#include "qcommon/dvar.h"
#include "support/bbox_reader.h"
#include "support/blackbox_reset.h"
#include "support/engine_env.h"
#include "support/live_test_support.h"
#include "universal/blackbox.h"
#include "universal/com_endian.h"
#include "win32/win_identity.h"

namespace {

// Fixture for the reports tied to a player's spawn instance, the record of one life. A test begins
// an instance, moves level.time and reports a hit; the flags of the instance then tell what was
// reported.
class SpawnTelemetryTest : public GameTest {
protected:
    // The recorder's dvars and the online layer's, registered outside the tests' string pools.
    static void SetUpTestSuite()
    {
        GameTest::SetUpTestSuite();
        EngineEnv_InitNetProto();
        // Keeps the prints of the registration out of the test output while it is in scope.
        EnginePrintCapture quiet;
        Blackbox_RegisterCommands();
        // Needed only for what it registers; it ends with this function.
        const LiveTestSignIn signIn;
    }
    // Sets only what the reports look at, the connection and the team. The body is not linked and
    // has no position.
    game_entity_t *Player(int num, int team)
    {
        game_entity_t *ent = &g_entities[num];
        ent->r.inuse = 1;
        ent->s.number = num;
        ent->client->sess.connected = CON_CONNECTED;
        ent->client->sess.cs.team = team;
        return ent;
    }
    void TearDown() override
    {
        // The tests use client slots 0 to 3 and no others, so these are the ones to give back.
        for (int i = 0; i < 4; ++i) {
            g_entities[i].r.inuse = 0;
            g_entities[i].client->sess.connected = CON_DISCONNECTED;
        }
        GameTest::TearDown();
    }
    // Returns the whole flag word, so that comparing it with one flag also proves that no other is
    // set.
    static int Flags(int clientNum) { return SpawnSystem_GetSpawnInstance(clientNum)->flags; }
};

TEST_F(SpawnTelemetryTest, DamageRightAfterSpawningIsReportedOncePerLifeNotFromAMate)
{
    game_entity_t *victim = Player(0, 1);
    game_entity_t *mate = Player(1, 1);
    game_entity_t *enemy = Player(2, 2);
    // The second argument marks a manual spawn. False makes an ordinary life that can be reported.
    SpawnSystem_BeginSpawnInstance(victim, false);
    EXPECT_TRUE(spawnSystem.spawnPointListWritten);
    const int spawned = level.time;
    EXPECT_EQ(spawned, SpawnSystem_GetSpawnInstance(0)->spawnTime);

    // The last millisecond of the 3000 in which damage counts as a bad spawn.
    level.time = spawned + 2999;
    // The mate's hit comes first, while nothing is reported yet. After the enemy's hit the flag
    // would be set and the check would prove nothing.
    SpawnSystem_CheckBadSpawn(victim, mate, "smg_mp", 1);
    EXPECT_EQ(0, Flags(0) & SPAWN_INSTANCE_DAMAGE_REPORTED);
    SpawnSystem_CheckBadSpawn(victim, enemy, "smg_mp", 1);
    EXPECT_EQ(SPAWN_INSTANCE_DAMAGE_REPORTED, Flags(0));
    EXPECT_TRUE(SpawnSystem_GetSpawnInstance(0)->clientsWritten);

    // A new life clears the report; at 3000 ms it is too late.
    SpawnSystem_BeginSpawnInstance(victim, false);
    // The window is open at its end: at 2999 ms a hit counts, at exactly 3000 ms it no longer
    // does.
    level.time += 3000;
    SpawnSystem_CheckBadSpawn(victim, enemy, "smg_mp", 1);
    EXPECT_EQ(0, Flags(0));

    // Free-for-all (team 0): a player of the same team counts.
    game_entity_t *loner = Player(3, 0);
    // Slot 1, the mate from above, is used again and moved to team 0.
    game_entity_t *other = Player(1, 0);
    SpawnSystem_BeginSpawnInstance(loner, false);
    SpawnSystem_CheckBadSpawn(loner, other, "", 1);
    EXPECT_EQ(SPAWN_INSTANCE_DAMAGE_REPORTED, Flags(3));
}

TEST_F(SpawnTelemetryTest, EveryHitOnAPlayerIsJudgedForABadSpawn)
{
    game_entity_t *victim = Player(0, 1);
    game_entity_t *enemy = Player(2, 2);
    // Without it the entity takes no damage, and the hit would not get as far as the report.
    victim->takedamage = 1;
    SpawnSystem_BeginSpawnInstance(victim, false);
    level.time += 100;
    // Goes through the general damage function, so this test breaks if a hit no longer reaches the
    // bad-spawn check.
    G_DamageEntity(victim, enemy, enemy, nullptr, nullptr, 10, 0, MOD_RIFLE_BULLET, Weapon{}, 0, 0, 0, 0, 0);
    EXPECT_EQ(SPAWN_INSTANCE_DAMAGE_REPORTED, Flags(0));
}

TEST_F(SpawnTelemetryTest, AggressionIsReportedButNotForGrenades)
{
    game_entity_t *victim = Player(0, 1);
    game_entity_t *attacker = Player(1, 2);
    // Only the attacker begins a life here. Aggression is judged by the time since the attacker's
    // spawn and is marked on the attacker's instance, not on the victim's.
    SpawnSystem_BeginSpawnInstance(attacker, false);
    level.time += 1500;
    // The grenade goes first, since a report already made in this life would hide whether it was
    // let through.
    SpawnSystem_CheckBadSpawn(victim, attacker, "frag_grenade_mp", WEAPON_CLASS_GRENADE);
    EXPECT_EQ(0, Flags(1));
    SpawnSystem_CheckBadSpawn(victim, attacker, "smg_mp", 1);
    EXPECT_EQ(SPAWN_INSTANCE_AGGRESSION_REPORTED, Flags(1));
    // A manual spawn is never reported.
    SpawnSystem_BeginSpawnInstance(attacker, true);
    SpawnSystem_CheckBadSpawn(victim, attacker, "smg_mp", 1);
    // An exact match: the new life has dropped the aggression flag from before, and the hit has
    // not set it again.
    EXPECT_EQ(SPAWN_INSTANCE_MANUAL, Flags(1));
}

TEST_F(SpawnTelemetryTest, DemoRecordsStopAtTheBufferEndAndWithoutABudget)
{
    const uint8_t payload[SPAWN_DEMO_RECORD_PAYLOAD] = {};
    ASSERT_TRUE(spawnSystem.demoRecordingEnabled);
    // A record is a tag byte and the payload. 9976 is the last position from which a whole one
    // still fits.
    spawnSystem.demoClientBufferPos[0] = 9976;
    EXPECT_TRUE(SpawnSystem_AppendClientDebugRecord(0, SPAWN_DEMO_TAG_POINT, payload));
    spawnSystem.demoClientBufferPos[0] = 9977;
    EXPECT_FALSE(SpawnSystem_AppendClientDebugRecord(0, SPAWN_DEMO_TAG_INFLUENCER, payload));
    // A refused record leaves the position where it was, so no half record remains in the buffer.
    EXPECT_EQ(9977, spawnSystem.demoClientBufferPos[0]);

    const dvar_t *budget = Dvar_FindVar("spawnsystem_demo_max_written");
    const int saved = Dvar_GetInt(budget);
    // The budget is read when the system is set up, so the dvar has to change before
    // SpawnSystem_Init.
    EngineEnv_SetDvar(budget, 0);
    SpawnSystem_Init(true);
    EXPECT_FALSE(spawnSystem.demoRecordingEnabled);
    EXPECT_FALSE(SpawnSystem_AppendClientDebugRecord(0, SPAWN_DEMO_TAG_POINT, payload));
    game_entity_t *victim = Player(0, 1);
    SpawnSystem_BeginSpawnInstance(victim, false);
    // A bad spawn without an attacker is a case of its own, and with recording off it must not add
    // to the bytes written.
    SpawnSystem_CheckBadSpawn(victim, nullptr, "", 0);
    EXPECT_EQ(0, spawnSystem.demoBytesWritten);
    // The dvar is shared by the tests in this process, so its value is put back.
    EngineEnv_SetDvar(budget, saved);
}

// With the demo's spawn-debug buffer full, the first preset's record is refused and recording
// stops for the map.
TEST_F(SpawnTelemetryTest, ANewPresetsRefusedRecordStopsDemoRecording)
{
    ASSERT_TRUE(spawnSystem.demoRecordingEnabled);
    static const uint8_t fill[DEMO_SPAWN_DEBUG_BUFFER_SIZE] = {};
    // Fills the buffer to its last byte, so that even the smallest record is refused.
    ASSERT_TRUE(Demo_WriteToSpawnDebugBuffer(fill, sizeof(fill)));
    const vec3_t origin = {10.0f, 20.0f, 0.0f};
    // The first influencer with these settings makes a new preset, and that is what tries to write
    // a record.
    SpawnSystem_AddSphereInfluencer(INFLUENCER_TYPE_NORMAL, origin, 100.0f, 50.0f, 0, 0xFF, ENTITYNUM_NONE, 0, "telemetry test");
    EXPECT_FALSE(spawnSystem.demoRecordingEnabled);
    // Bytes that were refused do not count against the budget.
    EXPECT_EQ(0, spawnSystem.demoBytesWritten);
}

TEST_F(SpawnTelemetryTest, ASelectionListsItsInfluencersUnderNewIdsWithBufferedRecords)
{
    game_entity_t *player = Player(0, 1);
    const vec3_t origin = {10.0f, 20.0f, 0.0f};
    // The mask is compared with the influencer team, 2, given to SpawnSystem_LogSpawnInstance
    // below. The bit for team 3 in the next call does not match.
    const int counted = SpawnSystem_AddSphereInfluencer(INFLUENCER_TYPE_NORMAL, origin, 100.0f, 50.0f, 0, 1 << 2, ENTITYNUM_NONE, 0, "counted");
    const int otherTeam = SpawnSystem_AddSphereInfluencer(INFLUENCER_TYPE_NORMAL, origin, 100.0f, 50.0f, 0, 1 << 3, ENTITYNUM_NONE, 0, "other team");
    const int suppressed = SpawnSystem_AddSphereInfluencer(INFLUENCER_TYPE_NORMAL, origin, 100.0f, 50.0f, 0, 1 << 2, ENTITYNUM_NONE, 0, "suppressed");
    // The end time is inclusive: an influencer suppressed until now is still left out now.
    spawnSystem.influencers[suppressed].suppressUntil = level.time;
    // The sorted list is made by hand, so that it holds exactly these three in a known order.
    spawnSystem.sortedInfluencerCount = 0;
    for (int index : {counted, otherTeam, suppressed})
        spawnSystem.sortedInfluencers[spawnSystem.sortedInfluencerCount++] = &spawnSystem.influencers[index];
    // One listed point under the influencer: scored again for its lines only.
    spawn_point_t &point = spawnSystem.spawnPoints[0];
    const spawn_point_t savedPoint = point;
    point.origin[0] = origin[0];
    point.origin[1] = origin[1];
    // Marks that a real scoring would overwrite. They must survive, because the log scores the
    // point again only to find which influencers reach it.
    point.score[1] = 123.0f;
    point.dangerous = 1;
    spawnSystem.sortedTeamSpawnPoints[1].count = 1;
    spawnSystem.sortedTeamSpawnPoints[1].spawnPointsByIndex[0] = 0;
    spawnSystem.demoRecordingEnabled = true;
    const int firstId = spawnSystem.nextInfluencerId;
    SpawnSystem_BeginSpawnInstance(player, false);
    SpawnSystem_LogSpawnInstance(player, 1, 2);
    // One id was used for three listed influencers, so the other two were skipped. The counter
    // goes up before it is given out and therefore holds the last id used.
    EXPECT_EQ(firstId + 1, spawnSystem.nextInfluencerId);
    EXPECT_EQ(firstId + 1, spawnSystem.influencers[counted].id);
    EXPECT_EQ(2 * (SPAWN_DEMO_RECORD_PAYLOAD + 1), spawnSystem.demoClientBufferPos[0]) << "a tag 3 and a tag 4 record";
    EXPECT_EQ(123.0f, point.score[1]);
    EXPECT_EQ(1, point.dangerous);
    point = savedPoint;
    // Both hand-made lists are emptied again, as they name a point and influencers that belong to
    // this test.
    spawnSystem.sortedTeamSpawnPoints[1].count = 0;
    spawnSystem.sortedInfluencerCount = 0;
}

// The telemetry names "none" as -1: an influencer without an entity, and the spawn instance of a
// player who is not connected.
TEST_F(SpawnTelemetryTest, RecordsGiveMinusOneForNoEntityAndNoInstance)
{
    // Has to live through the whole test, since the events sent are taken from it at the end.
    LiveTestSignIn signIn;
    {
        EnginePrintCapture quiet;
        // Starts the recorder afresh, so that this test's records go into a newly set up one.
        BlackboxTest_Reset();
        Blackbox_Init();
    }
    game_entity_t *player = Player(0, 1);
    const vec3_t origin = {10.0f, 20.0f, 0.0f};
    const int index = SpawnSystem_AddSphereInfluencer(INFLUENCER_TYPE_NORMAL, origin, 100.0f, 50.0f, 0, 1 << 2,
                                                      ENTITYNUM_NONE, 0, "no entity");
    spawnSystem.sortedInfluencerCount = 1;
    spawnSystem.sortedInfluencers[0] = &spawnSystem.influencers[index];
    SpawnSystem_BeginSpawnInstance(player, false);
    SpawnSystem_LogSpawnInstance(player, 1, 2);
    // The instance begun above still exists, but a player who is only connecting is not given its
    // id.
    player->client->sess.connected = CON_CONNECTING;
    SpawnSystem_LogPointInfluencer(player, &spawnSystem.spawnPoints[0], &spawnSystem.influencers[index], 1.0f);
    spawnSystem.sortedInfluencerCount = 0;
    // Sends what the recorder holds, so that the events can be taken and read back.
    Blackbox_Send(0, true, false);
    const std::vector<bdTestOnlineServices::Event> sent = signIn.takeEvents();
    ASSERT_FALSE(sent.empty());
    // The last event sent is the one that carries the records made above.
    const BboxStream stream = Bbox_Read(sent.back().data.data(), sent.back().data.size());
    ASSERT_TRUE(stream.ok) << stream.error;
    const auto influencers = stream.EventsNamed("mpspawninfluencers");
    ASSERT_EQ(1u, influencers.size());
    EXPECT_EQ(-1, influencers[0]->values[2].i) << "entitynum";
    // This test's record is the last one: the recorder may still hold one an earlier test's
    // spawn logged in the same process.
    const auto points = stream.EventsNamed("mpspawninstancespawnpointinfluencers");
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(-1, points.back()->values[0].i) << "spawninstanceid";
    BlackboxTest_Reset();
}

// For a console client the records the client reads carry their 16-bit numbers in its byte
// order: a new preset's (tag 2), a bad spawn's (tag 1) and a listed influencer's (tag 3).
TEST_F(SpawnTelemetryTest, DemoRecordsCarryTheirNumbersInTheClientPlatformsByteOrder)
{
    const int savedPlatform = sys_clientPlatform;
    sys_clientPlatform = CLIENT_PLATFORM_PS3;
    // The byte-order functions are chosen by the platform at this call, so it must follow the
    // change, and it is needed again after the platform is set back.
    Endian_Init();
    ASSERT_TRUE(spawnSystem.demoRecordingEnabled);
    // A second preset: its id is not 0, so its two bytes show their order.
    const vec3_t origin = {10.0f, 20.0f, 0.0f};
    // Takes preset id 0, which would read the same in either byte order.
    SpawnSystem_AddSphereInfluencer(INFLUENCER_TYPE_NORMAL, origin, 100.0f, 50.0f, 0, 1 << 2, ENTITYNUM_NONE, 0,
                                    "byte order first");
    // Marks the end of the first preset's record, so that the second one is found at a known
    // place.
    const int start = demo.spawnDebugSize;
    // Differs from the first in its description alone, and that is enough to make a new preset.
    const int index = SpawnSystem_AddSphereInfluencer(INFLUENCER_TYPE_NORMAL, origin, 100.0f, 50.0f, 0, 1 << 2,
                                                      ENTITYNUM_NONE, 0, "byte order second");
    const spawn_influencer_t &influencer = spawnSystem.influencers[index];
    ASSERT_NE(nullptr, influencer.preset);
    const int presetId = influencer.preset->presetId;
    ASSERT_GT(presetId, 0);
    // High byte first: the bytes 0 and 1 read as 1, where the other order would give 256.
    const auto bigEndian = [](const uint8_t *at) { return at[0] << 8 | at[1]; };
    const uint8_t *bytes = demo.spawnDebugBuffer + start;
    ASSERT_GE(demo.spawnDebugSize - start, 3) << "the preset record";
    EXPECT_EQ(SPAWN_DEMO_TAG_PRESET, bytes[0]);
    EXPECT_EQ(presetId, bigEndian(bytes + 1));

    game_entity_t *victim = Player(2, 1);
    game_entity_t *enemy = Player(3, 2);
    spawnSystem.sortedInfluencerCount = 1;
    spawnSystem.sortedInfluencers[0] = &spawnSystem.influencers[index];
    SpawnSystem_BeginSpawnInstance(victim, false);
    SpawnSystem_LogSpawnInstance(victim, 1, 2);
    spawnSystem.sortedInfluencerCount = 0;
    // Taken after the log call, whose records wait in the client's own buffer until a bad spawn
    // sends them on.
    const int badSpawn = demo.spawnDebugSize;
    SpawnSystem_CheckBadSpawn(victim, enemy, "smg_mp", 1);
    bytes = demo.spawnDebugBuffer + badSpawn;
    // The bad spawn's tag and its 8 bytes, then the tag and payload of the influencer's record.
    // That is why the second record starts at byte 9.
    ASSERT_GE(demo.spawnDebugSize - badSpawn, 1 + 8 + 1 + SPAWN_DEMO_RECORD_PAYLOAD);
    EXPECT_EQ(SPAWN_DEMO_TAG_BAD_SPAWN, bytes[0]);
    // The victim's client number comes first, then the attacker's.
    EXPECT_EQ(2, bigEndian(bytes + 1));
    EXPECT_EQ(3, bigEndian(bytes + 3));
    // The client's buffer follows: the influencer's record, its sorted position then its preset.
    EXPECT_EQ(SPAWN_DEMO_TAG_INFLUENCER, bytes[9]);
    EXPECT_EQ(0, bigEndian(bytes + 10));
    EXPECT_EQ(presetId, bigEndian(bytes + 12));
    // The -1 for no entity, written in 16 bits.
    EXPECT_EQ(0xFFFF, bigEndian(bytes + 14)) << "no entity";
    sys_clientPlatform = savedPlatform;
    Endian_Init();
}

TEST_F(SpawnTelemetryTest, ManualAndForcedReports)
{
    game_entity_t *player = Player(0, 1);
    const vec3_t origin = {1.0f, 2.0f, 3.0f};
    // Begins an instance of its own, so no call to SpawnSystem_BeginSpawnInstance is needed before
    // it.
    SpawnSystem_RecordManualSpawn(player, origin, "tactical");
    EXPECT_EQ(SPAWN_INSTANCE_MANUAL, Flags(0));
    // A manual spawn does not come from a team's list of points, so the team stays 0.
    EXPECT_EQ(0, SpawnSystem_GetSpawnInstance(0)->pointTeam);
    const int manualId = SpawnSystem_GetSpawnInstance(0)->instanceId;

    SpawnSystem_BeginSpawnInstance(player, false);
    // Ids go up by one with each life, manual ones included.
    EXPECT_EQ(manualId + 1, SpawnSystem_GetSpawnInstance(0)->instanceId);
    // Needs no damage and no time window: the given point goes into the current instance and the
    // report is written at once.
    SpawnSystem_RecordForcedBadSpawn(player, 7);
    EXPECT_EQ(7, SpawnSystem_GetSpawnInstance(0)->spawnPoint);
    EXPECT_TRUE(SpawnSystem_GetSpawnInstance(0)->clientsWritten);
}

} // namespace
