// The player spawn system: scoring by influencers, culling, the choice among the best points and
// the restore of its saved state.
#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/g_spawnsystem_mp.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "support/cl_debug_capture.h"
#include "support/save_image_writer.h"
#include "server/sv_world.h"
#include "universal/memfile.h"

namespace {

// A team number serves as an index, as in score[kTeam], and as the bit 1 << team in the masks.
constexpr int kTeam = 1;
constexpr int kEnemyTeam = 2;

// Fixture that builds points, influencers and players by hand and runs the real selection over
// them. Points are looked up by entity and players are undone by ReleasePlayers, which a test with
// players has to call itself before it ends.
class SpawnSystemTest : public GameTest {
protected:
    void TearDown() override
    {
        // Dvars outlive a test, so the two that change scoring and culling are put back here.
        for (const char *name : {"spawnsystem_allow_culling", "spawnsystem_friend_influencer_stacking"})
            Dvar_SetFromStringByName(name, "0");
        GameTest::TearDown();
    }

    // A spawn-point entity at the origin, registered for the team.
    game_entity_t *AddPoint(float x, float y, int team = kTeam)
    {
        game_entity_t *ent = G_Spawn();
        ent->r.currentOrigin[0] = x;
        ent->r.currentOrigin[1] = y;
        // Registration returns false when the point array is full, which would leave the test
        // working with fewer points than it believes.
        EXPECT_TRUE(SpawnSystem_AddSpawnPoint(team, ent));
        return ent;
    }

    // Finds a point by its entity number, since its place in the array is not fixed: the restore
    // test saves entity 5 before 6 and finds 6 first.
    const spawn_point_t &PointOf(const game_entity_t *ent)
    {
        for (int i = 0; i < spawnSystem.spawnPointCount; ++i) {
            if (spawnSystem.spawnPoints[i].entNum == ent->s.number)
                return spawnSystem.spawnPoints[i];
        }
        ADD_FAILURE() << "no point for entity " << ent->s.number;
        // A reference has to be returned even on a miss. The test has already failed by then, so
        // the values of slot 0 mean nothing.
        return spawnSystem.spawnPoints[0];
    }

    // A connected, playing client of the team standing at the position, linked as a body.
    game_entity_t *AddPlayer(int clientNum, int team, float x, float y)
    {
        // Clients use the entity slots of their own numbers, so the slot is filled in by hand and
        // not taken from G_Spawn.
        game_entity_t *ent = &g_entities[clientNum];
        ent->r.inuse = 1;
        ent->s.number = clientNum;
        ent->s.eType = ET_PLAYER;
        ent->client->sess.connected = CON_CONNECTED;
        ent->client->sess.sessionState = SESS_STATE_PLAYING;
        ent->client->sess.cs.team = team;
        ent->r.currentOrigin[0] = x;
        ent->r.currentOrigin[1] = y;
        ent->r.currentOrigin[2] = 0.0f;
        const vec3_t mins = {-15, -15, 0}, maxs = {15, 15, 70};
        Vec3Copy(mins, ent->r.mins);
        Vec3Copy(maxs, ent->r.maxs);
        ent->r.contents = 0x2000000;
        // Linking comes after the origin and the bounds, because it places the body in the world
        // by them.
        SV_LinkEntity(ent);
        m_players.push_back(ent);
        return ent;
    }

    // Undoes AddPlayer. These slots do not pass through G_FreeEntity, so the spawn system is told
    // first, while the entity is still in use, and then the body is taken out of the world.
    void ReleasePlayers()
    {
        for (game_entity_t *ent : m_players) {
            SpawnSystem_EntityFreed(ent);
            SV_UnlinkEntity(ent);
            ent->r.inuse = 0;
            ent->s.eType = 0;
            ent->client->sess.connected = CON_DISCONNECTED;
        }
        m_players.clear();
    }

    // Runs a whole selection for its side effect, the fresh scores. All the team's points are
    // scored by it, so a test may read further points with PointOf afterwards. There is no
    // spawning player and the enemy mask is 0, so neither an own influencer nor an enemy's sight
    // plays a part.
    float ScoreAt(const game_entity_t *point)
    {
        SpawnSystem_GetBestSpawnPoint(nullptr, kTeam, kTeam, 0, true);
        return PointOf(point).score[kTeam];
    }

    std::vector<game_entity_t *> m_players;
};

// Also passed as the angles of the sight checks, where it means no turn.
const vec3_t kOrigin = {0.0f, 0.0f, 0.0f};

// At the centre curves 0 to 2 give the full score, curve 3 gives nothing and curve 4 gives the
// score with its sign turned.
TEST_F(SpawnSystemTest, ScoreCurvesFromTheCentreToTheRadius)
{
    struct Case {
        int curve;
        float centre;
    };
    const Case cases[] = {{0, 40.0f}, {1, 40.0f}, {2, 40.0f}, {3, 0.0f}, {4, -40.0f}};
    for (const Case &c : cases) {
        // The curve works on squared lengths: a radius of 100 goes in as 10000, with a squared
        // distance of 0 for the centre.
        EXPECT_FLOAT_EQ(SpawnSystem_ScoreCurve(c.curve, 100.0f * 100.0f, 0.0f, 40.0f), c.centre) << c.curve;
    }
    // Exactly on the radius a sphere gives nothing; just inside it does.
    game_entity_t *edge = AddPoint(100.0f, 0.0f);
    // 99 * 99 + 10 * 10 is 9901, below the 10000 of the radius squared, while the other point lies
    // at exactly 10000. The full 40 so near the edge shows that this influencer does not fade with
    // distance.
    game_entity_t *inside = AddPoint(99.0f, 10.0f);
    SpawnSystem_AddSphereInfluencer(INFLUENCER_TYPE_NORMAL, kOrigin, 100.0f, 40.0f, 0, 0, ENTITYNUM_NONE, 0, "edge");
    EXPECT_EQ(ScoreAt(edge), 0.0f);
    EXPECT_EQ(PointOf(inside).score[kTeam], 40.0f);
}

TEST_F(SpawnSystemTest, PlayerInfluencersCombineByTheStackingRules)
{
    game_entity_t *point = AddPoint(0.0f, 0.0f);
    // No entity owns these, so friend or enemy is told by the sign of the score alone.
    for (float score : {10.0f, 20.0f, -10.0f, -20.0f})
        SpawnSystem_AddSphereInfluencer(INFLUENCER_TYPE_PLAYER, kOrigin, 50.0f, score, 0, 0, ENTITYNUM_NONE, 0, "");
    // Friendly: only the largest (+20); enemy: summed (-30).
    EXPECT_FLOAT_EQ(ScoreAt(point), -10.0f);
    // With stacking the friendly scores add up as well: 10 + 20 - 30 is 0.
    Dvar_SetFromStringByName("spawnsystem_friend_influencer_stacking", "1");
    EXPECT_FLOAT_EQ(ScoreAt(point), 0.0f);
}

TEST_F(SpawnSystemTest, PlayerInfluencerOfTheSpawningPlayerIsIgnored)
{
    game_entity_t *point = AddPoint(0.0f, 0.0f);
    game_entity_t *player = AddPlayer(0, kTeam, 100.0f, 100.0f);
    // The influencer belongs to the player but lies over the point, while the player stands at
    // (100, 100), outside the radius of 50. It would move to its entity in SpawnSystem_Frame,
    // which is not run here, so the point stays covered.
    SpawnSystem_AddSphereInfluencer(INFLUENCER_TYPE_PLAYER, kOrigin, 50.0f, -30.0f, 0, 0, player->s.number, 0, "");
    SpawnSystem_GetBestSpawnPoint(player, kTeam, kTeam, 0, true);
    EXPECT_EQ(PointOf(point).score[kTeam], 0.0f);
    // The same influencer counts again once no spawning player is named, which proves that the 0
    // above came from the owner and not from the distance.
    EXPECT_FLOAT_EQ(ScoreAt(point), -30.0f);
    ReleasePlayers();
}

TEST_F(SpawnSystemTest, VeryLowScoreIsScaledAndMarksThePointDangerous)
{
    game_entity_t *point = AddPoint(0.0f, 0.0f);
    SpawnSystem_AddSphereInfluencer(INFLUENCER_TYPE_NORMAL, kOrigin, 50.0f, -50000.0f, 0, 0, ENTITYNUM_NONE, 0, "x");
    // Influencers with equal settings share one preset, so the second call must not raise this
    // count.
    const int presets = spawnSystem.influencerPresetCount;
    SpawnSystem_AddSphereInfluencer(INFLUENCER_TYPE_NORMAL, kOrigin, 50.0f, -50000.0f, 0, 0, ENTITYNUM_NONE, 0, "x");
    EXPECT_EQ(spawnSystem.influencerPresetCount, presets);
    // The preset keeps -50 for the given -50000, and two influencers use it, which makes -100.
    EXPECT_FLOAT_EQ(ScoreAt(point), -100.0f);
    // Scoring stamps the point with the current time for this team only because a dangerous preset
    // reached it.
    EXPECT_EQ(PointOf(point).dangerTime[kTeam], level.time);
    EXPECT_TRUE(spawnSystem.influencerPresets[0].dangerous);
    EXPECT_FLOAT_EQ(spawnSystem.influencerPresets[0].score, -50.0f);
}

TEST_F(SpawnSystemTest, PoolsEndWithADropErrorInsteadOfOverrunning)
{
    // Equal arguments use up one preset in all, so it is the influencer pool that runs out and not
    // the preset table.
    for (int i = 0; i < MAX_INFLUENCERS; ++i)
        SpawnSystem_AddSphereInfluencer(0, kOrigin, 10.0f, 1.0f, 0, 0, ENTITYNUM_NONE, 0, "");
    EXPECT_EQ(DropErrorOf([] { SpawnSystem_AddSphereInfluencer(0, kOrigin, 10.0f, 1.0f, 0, 0, ENTITYNUM_NONE, 0, ""); }),
              "No more free spawn influencers");
    // Distinct presets: the last slot of the table stays free.
    SpawnSystem_Init(false);
    // The radii 10, 11, 12 and so on give each influencer its own preset. The 255 made here fit
    // into the 272 influencer slots, so the preset table is the one to fill up first. The radius
    // of 5 used afterwards matches none of them and needs a new preset.
    for (int i = 0; i < MAX_INFLUENCER_PRESETS - 1; ++i)
        SpawnSystem_AddSphereInfluencer(0, kOrigin, 10.0f + i, 1.0f, 0, 0, ENTITYNUM_NONE, 0, "");
    EXPECT_EQ(DropErrorOf([] { SpawnSystem_AddSphereInfluencer(0, kOrigin, 5.0f, 1.0f, 0, 0, ENTITYNUM_NONE, 0, ""); }),
              "No more free spawn influencer presets");
    EXPECT_EQ(spawnSystem.influencerPresets[MAX_INFLUENCER_PRESETS - 1].type, INFLUENCER_TYPE_UNUSED);
}

// The points kept are 15 of 30, 12 of 20 and 12 of 12. In these cases half are culled as long as
// at least 12 remain.
TEST_F(SpawnSystemTest, ScoreCullKeepsAShareOfTheCandidates)
{
    Dvar_SetFromStringByName("spawnsystem_allow_culling", "1");
    struct Case {
        int candidates;
        int culled;
    };
    for (const Case &c : {Case{30, 15}, Case{20, 8}, Case{12, 0}}) {
        // Points of the case before would count as candidates too.
        SpawnSystem_ClearSpawnPoints();
        for (int i = 0; i < c.candidates; ++i)
            AddPoint(-100.0f + i * 6.0f, -100.0f);
        // No influencer exists, so all candidates score alike and the cull has to reach its number
        // among ties.
        SpawnSystem_GetBestSpawnPoint(nullptr, kTeam, kTeam, 0, true);
        int culled = 0;
        // A cull is a time per team: the point is out for kTeam while that time lies ahead. Each
        // true comparison adds 1.
        for (int i = 0; i < spawnSystem.spawnPointCount; ++i)
            culled += spawnSystem.spawnPoints[i].cullUntil[kTeam] > level.time;
        EXPECT_EQ(culled, c.culled) << c.candidates;
    }
}

TEST_F(SpawnSystemTest, SeenPointsFallBackToTheBestUnoccupiedOne)
{
    // The influencers below give this point 30 and the second 20, while the third gets nothing.
    // That makes the expected order plain.
    game_entity_t *best = AddPoint(-96.0f, -96.0f);
    game_entity_t *second = AddPoint(96.0f, 96.0f);
    AddPoint(-96.0f, 96.0f);
    SpawnSystem_AddSphereInfluencer(0, best->r.currentOrigin, 20.0f, 30.0f, 0, 0, ENTITYNUM_NONE, 0, "");
    SpawnSystem_AddSphereInfluencer(0, second->r.currentOrigin, 20.0f, 20.0f, 0, 0, ENTITYNUM_NONE, 0, "");
    const int teamMask = 1 << kEnemyTeam;
    // No enemy: the best point.
    int index = SpawnSystem_GetBestSpawnPoint(nullptr, kTeam, kTeam, teamMask, true);
    // The selection returns a place in the team's sorted list, not an entity number, so it has to
    // be translated before the comparison.
    EXPECT_EQ(SpawnSystem_GetSortedPointEntNum(kTeam, index), best->s.number);
    // An enemy in the open room sees every point; a friend stands on the best one.
    AddPlayer(0, kEnemyTeam, 0.0f, 60.0f);
    // The friend's body fills the best point. Sight would not rule it out in the fall-back, since
    // the enemy sees all three, but being occupied does.
    AddPlayer(1, kTeam, -96.0f, -96.0f);
    // With the first point occupied, 20 beats 0 and the second is taken.
    index = SpawnSystem_GetBestSpawnPoint(nullptr, kTeam, kTeam, teamMask, true);
    EXPECT_EQ(SpawnSystem_GetSortedPointEntNum(kTeam, index), second->s.number);
    // Seen, so marked dangerous: the choice was the fall-back.
    EXPECT_TRUE(PointOf(second).dangerous);
    EXPECT_TRUE(SpawnSystem_IsSpawnPointVisible(second->r.currentOrigin, kOrigin, teamMask, nullptr));
    // No player is on team 3, so nobody is there to see the place.
    EXPECT_FALSE(SpawnSystem_IsSpawnPointVisible(second->r.currentOrigin, kOrigin, 1 << 3, nullptr));
    // The last argument names an entity to leave out. Slot 0 is the only enemy, so again nobody
    // looks.
    EXPECT_FALSE(SpawnSystem_IsSpawnPointVisible(second->r.currentOrigin, kOrigin, teamMask, &g_entities[0]));
    // Behind the room's wall no enemy sees the place.
    const vec3_t outside = {200.0f, 0.0f, 0.0f};
    EXPECT_FALSE(SpawnSystem_IsSpawnPointVisible(outside, kOrigin, teamMask, nullptr));
    ReleasePlayers();
}

// With the debug dvars on, a sight check draws the player box at the place and the line from the
// enemy's eye: red when seen, green from the drawing pass of a place no enemy sees.
TEST_F(SpawnSystemTest, SightChecksDrawTheirBoxAndLineWithTheDebugDvars)
{
    const vec3_t seenPlace = {96.0f, 96.0f, 0.0f};
    const vec3_t hiddenPlace = {200.0f, 0.0f, 0.0f};
    // A yaw of 90 degrees makes a turned box differ from an unturned one, which the edge check at
    // the end relies on.
    const vec3_t facing = {0.0f, 90.0f, 0.0f};
    const int teamMask = 1 << kEnemyTeam;
    AddPlayer(0, kEnemyTeam, 0.0f, 60.0f);
    // Lines are gathered across calls, so they are cleared before each check that counts them.
    TestDebug_ClearLines();
    EXPECT_TRUE(SpawnSystem_IsSpawnPointVisible(seenPlace, facing, teamMask, nullptr));
    EXPECT_EQ(0, TestDebug_LineCount()) << "spawnsystem_debug is off";

    Dvar_SetFromStringByName("spawnsystem_debug", "1");
    Dvar_SetFromStringByName("spawnsystem_debug_visibility_time", "500");
    struct Case {
        const float *place;
        bool seen;
        const game_entity_t *ignore;
        // A box has 12 edges and the sight line makes 13. With the only enemy ignored there is
        // nothing to check, so nothing is drawn.
        int lines;
    };
    for (const Case &c : {Case{seenPlace, true, nullptr, 13}, Case{hiddenPlace, false, nullptr, 13},
             Case{seenPlace, false, &g_entities[0], 0}}) {
        TestDebug_ClearLines();
        EXPECT_EQ(c.seen, SpawnSystem_IsSpawnPointVisible(c.place, facing, teamMask, c.ignore));
        // An assert, because the loop and the sight line below index this many lines.
        ASSERT_EQ(c.lines, TestDebug_LineCount()) << c.place[0];
        // The colour is pure red or pure green, so green is expected at one minus red.
        const float red = c.seen ? 1.0f : 0.0f;
        float top = -1.0f;
        for (int i = 0; i < c.lines; ++i) {
            const TestDebugLine &line = TestDebug_Lines()[i];
            EXPECT_EQ(red, line.color[0]);
            EXPECT_EQ(1.0f - red, line.color[1]);
            // 500 ms over 10 frames makes 50 ms for each server frame.
            EXPECT_EQ(10, line.duration) << "500 ms in server frames";
            // The box stands on the floor at 0, so its highest line end is its height.
            top = std::max(top, line.end[2]);
        }
        // Without lines there is no top to compare and no last line to read.
        if (!c.lines)
            continue;
        EXPECT_FLOAT_EQ(72.0f, top) << "a 72-unit box";
        // The sight line runs from the enemy's eye to the place's, 65 units up.
        const TestDebugLine &sight = TestDebug_Lines()[c.lines - 1];
        // The enemy stands at (0, 60, 0), so the line starts at y 60, raised to eye height.
        EXPECT_FLOAT_EQ(60.0f, sight.start[1]);
        EXPECT_FLOAT_EQ(65.0f, sight.start[2]);
        EXPECT_FLOAT_EQ(c.place[0], sight.end[0]);
        EXPECT_FLOAT_EQ(65.0f, sight.end[2]);
    }
    // The box turns with the place's yaw: its first edge, along its own x, runs along y.
    TestDebug_ClearLines();
    // Drawn once more, since the last case of the loop left no lines.
    SpawnSystem_IsSpawnPointVisible(seenPlace, facing, teamMask, nullptr);
    const TestDebugLine &edge = TestDebug_Lines()[0];
    // Turning by 90 degrees in floats leaves a tiny rest, as the cosine is not exactly 0, hence
    // the tolerance.
    EXPECT_NEAR(0.0f, edge.end[0] - edge.start[0], 1e-4f);
    EXPECT_NEAR(16.0f, edge.end[1] - edge.start[1], 1e-4f);
    // TearDown does not cover these two dvars, so the test sets them back itself.
    Dvar_SetFromStringByName("spawnsystem_debug", "0");
    Dvar_SetFromStringByName("spawnsystem_debug_visibility_time", "1");
    ReleasePlayers();
}

TEST_F(SpawnSystemTest, FreedEntityKeepsTimedInfluencersInPlace)
{
    game_entity_t *mover = G_Spawn();
    // The type matters: a script mover can be followed by an influencer, an ET_GENERAL entity
    // cannot.
    mover->s.eType = ET_SCRIPTMOVER;
    mover->r.currentOrigin[0] = 40.0f;
    // The last number is the life in milliseconds; 0, as in the next call, means no end.
    const int timed = SpawnSystem_AddSphereInfluencer(0, kOrigin, 10.0f, 1.0f, 0, 0, mover->s.number, 2000, "");
    const int untimed = SpawnSystem_AddSphereInfluencer(0, kOrigin, 10.0f, 1.0f, 0, 0, mover->s.number, 0, "");
    // A frame carries both influencers from the origin to their entity, here to x 40.
    SpawnSystem_Frame();
    EXPECT_FLOAT_EQ(spawnSystem.influencers[timed].origin[0], 40.0f);
    // Freeing the entity splits the two: the timed one loses its entity but stays until its time
    // is up, while the untimed one, which has no end of its own, is released at once.
    G_FreeEntity(mover);
    EXPECT_TRUE(spawnSystem.influencers[timed].used);
    EXPECT_FALSE(spawnSystem.influencers[timed].ent.isDefined());
    EXPECT_FALSE(spawnSystem.influencers[untimed].used);
    EXPECT_EQ(spawnSystem.sortedInfluencerCount, 1);
    // One millisecond past the life of 2000. The slot is given back by the next frame, not by the
    // clock alone.
    level.time += 2001;
    SpawnSystem_Frame();
    EXPECT_FALSE(spawnSystem.influencers[timed].used);
    EXPECT_EQ(spawnSystem.sortedInfluencerCount, 0);
}

TEST_F(SpawnSystemTest, SamePointForTwoTeamsAndAFullArray)
{
    game_entity_t *ent = AddPoint(0.0f, 0.0f, 1);
    EXPECT_TRUE(SpawnSystem_AddSpawnPoint(2, ent));
    EXPECT_EQ(spawnSystem.spawnPointCount, 1);
    // Teams 1 and 2 give the bits 2 and 4, together 6.
    EXPECT_EQ(PointOf(ent).teamMask, 0x6);
    // Starts at 1 because the shared point already holds one place. After this the array is
    // exactly full.
    for (int i = 1; i < MAX_SPAWNPOINTS; ++i)
        AddPoint(static_cast<float>(i), 0.0f);
    // A full array is reported by the return value, unlike the influencer pools, which end in a
    // drop error.
    EXPECT_FALSE(SpawnSystem_AddSpawnPoint(1, G_Spawn()));
    // A team without points selects index 0 of an empty list.
    EXPECT_EQ(SpawnSystem_GetBestSpawnPoint(nullptr, 5, 5, 0, true), 0);
    EXPECT_EQ(SpawnSystem_GetSortedPointCount(5), 0);
}

// The saved section: count and points, 256 preset slots, 272 influencer slots.
class SpawnSystemLoadTest : public SpawnSystemTest {
protected:
    using Section = SaveImageWriter::SpawnSection;

    static std::vector<uint8_t> Write(const Section &section) { return SaveImageWriter::SpawnSystem(section); }

    // Reads the section as the saved-state reader hands it over: one uncompressed segment.
    std::string Load(const std::vector<uint8_t> &section)
    {
        // The spare 64 bytes leave room for what the segment adds around the section.
        m_buffer.assign(section.size() + 64, 0);
        m_file = std::make_unique<MemoryFile>();
        MemFile_InitForWriting(m_file.get(), static_cast<int>(m_buffer.size()), m_buffer.data(), true, false);
        MemFile_StartSegment(m_file.get(), 0);
        MemFile_WriteData(m_file.get(), static_cast<int>(section.size()), section.data());
        // The segment is ended before bytesUsed is read, so that the reader gets the full length.
        MemFile_StartSegment(m_file.get(), -1);
        const int used = m_file->bytesUsed;
        MemFile_InitForReading(m_file.get(), used, m_buffer.data(), false);
        // Gives the text of the drop error, or an empty string when the section was accepted.
        return DropErrorOf([&] { SpawnSystem_Load(m_file.get()); });
    }

    // A section that loads without error: two points of kTeam, one preset in slot 3 and one
    // influencer in slot 10 using it. The bad cases each change a copy of it.
    static Section Valid()
    {
        Section section;
        spawn_point_t point{};
        point.origin[0] = 50.0f;
        point.entNum = 5;
        point.teamMask = 2;
        section.points.push_back(point);
        // The second point lies at the smaller x on purpose, so that a load which orders the
        // points can be told from one which keeps the saved order.
        point.origin[0] = -50.0f;
        point.entNum = 6;
        section.points.push_back(point);
        spawn_influencer_preset_t preset{};
        std::strcpy(preset.description, "saved");
        preset.radius = 100.0f;
        preset.score = 7.0f;
        section.presets.push_back({3, preset});
        spawn_influencer_t influencer{};
        influencer.used = 1;
        influencer.enabled = 1;
        influencer.teamMask = -1;
        // The range along the sort axis is the origin 0 less and plus the radius of 100.
        influencer.sortMin = -100.0f;
        influencer.sortMax = 100.0f;
        // Pointers of the writer's process are never followed.
        influencer.preset = reinterpret_cast<spawn_influencer_preset_t *>(0x12345678);
        // A stale handle. The entity that counts is the number written beside the record, which is
        // -1 for none in the next line.
        influencer.ent.number = 77;
        section.influencers.push_back({10, -1, 3, influencer});
        return section;
    }

    // The memory file reads out of this buffer, so both are kept as members and live equally long.
    std::vector<uint8_t> m_buffer;
    std::unique_ptr<MemoryFile> m_file;
};

TEST_F(SpawnSystemLoadTest, RestoresPointsPresetsAndInfluencers)
{
    ASSERT_EQ(Load(Write(Valid())), "");
    ASSERT_EQ(spawnSystem.spawnPointCount, 2);
    EXPECT_EQ(spawnSystem.spawnPoints[0].entNum, 6);
    // Both points were saved with id 0, so the 1 is given out by the load.
    EXPECT_EQ(spawnSystem.spawnPoints[1].id, 1);
    EXPECT_STREQ(spawnSystem.influencerPresets[3].description, "saved");
    // The count is the highest used slot plus one, 3 + 1, and not the number of presets in use,
    // which is one.
    EXPECT_EQ(spawnSystem.influencerPresetCount, 4);
    const spawn_influencer_t &influencer = spawnSystem.influencers[10];
    // The pointer is made again from the saved preset number 3.
    EXPECT_EQ(influencer.preset, &spawnSystem.influencerPresets[3]);
    EXPECT_FALSE(influencer.ent.isDefined());
    ASSERT_EQ(spawnSystem.sortedInfluencerCount, 1);
    game_entity_t *point = G_Spawn();
    EXPECT_TRUE(SpawnSystem_AddSpawnPoint(kTeam, point));
    // The restored influencer takes part in a real selection: a new point at the origin lies
    // inside its radius and gets its 7.
    EXPECT_FLOAT_EQ(ScoreAt(point), 7.0f);
}

TEST_F(SpawnSystemLoadTest, RefusesABadSection)
{
    struct Case {
        const char *what;
        void (*spoil)(Section &);
    };
    // Each case spoils one value. The count of 0x7fffffff would overflow an int if multiplied by a
    // record size. Preset 4 is a slot that the section leaves empty. A NaN fails every ordered
    // comparison, so a plain range test that looks for values outside would let it through.
    const Case cases[] = {
        {"too many points", [](Section &s) { s.countOverride = MAX_SPAWNPOINTS + 1; }},
        {"huge count", [](Section &s) { s.countOverride = 0x7fffffff; }},
        {"point entity", [](Section &s) { s.points[0].entNum = 5000; }},
        {"preset type", [](Section &s) { s.presets[0].second.type = 9; }},
        {"preset shape", [](Section &s) { s.presets[0].second.shape = 3; }},
        {"preset radius", [](Section &s) { s.presets[0].second.radius = 0.0f; }},
        {"last preset slot", [](Section &s) { s.presets[0].first = MAX_INFLUENCER_PRESETS - 1; }},
        {"missing preset", [](Section &s) { s.influencers[0].preset = 4; }},
        {"no preset", [](Section &s) { s.influencers[0].preset = -1; }},
        {"entity number", [](Section &s) { s.influencers[0].entNum = 1500; }},
        {"unused record", [](Section &s) { s.influencers[0].record.used = 0; }},
        {"point origin", [](Section &s) { s.points[1].origin[2] = std::nanf(""); }},
        {"influencer origin", [](Section &s) { s.influencers[0].record.origin[0] = INFINITY; }},
        {"preset score", [](Section &s) { s.presets[0].second.score = std::nanf(""); }},
    };
    for (const Case &c : cases) {
        Section section = Valid();
        c.spoil(section);
        EXPECT_EQ(Load(Write(section)), "GAME_ERR_SAVEGAME_BAD") << c.what;
        // The refusal must leave no influencer listed, whichever part of the section was bad.
        EXPECT_EQ(spawnSystem.sortedInfluencerCount, 0) << c.what;
    }
}

// The section comes before the entities it names: each influencer takes the entity of its slot
// once the entities are back, when the slot holds one an influencer can follow.
TEST_F(SpawnSystemLoadTest, AFollowedEntityIsTakenOnceTheEntitiesAreBack)
{
    game_entity_t *mover = G_Spawn();
    // Kept apart because the cases need the number both in the table and in the written section.
    const int moverNum = mover->s.number;
    struct Case {
        const char *what;
        int entNum;
        int eType;
        bool kept;
    };
    for (const Case &c : {Case{"a mover", moverNum, ET_SCRIPTMOVER, true}, Case{"an empty slot", 900, ET_GENERAL, false},
             Case{"an entity no influencer follows", moverNum, ET_GENERAL, false}}) {
        // The same entity plays both parts; only its type decides whether the influencer may
        // follow it.
        mover->s.eType = c.eType;
        Section section = Valid();
        section.influencers[0].entNum = static_cast<int16_t>(c.entNum);
        ASSERT_EQ(Load(Write(section)), "") << c.what;
        // The load alone does not bind an entity, even when the slot already holds a fitting one.
        EXPECT_FALSE(spawnSystem.influencers[10].ent.isDefined()) << c.what;
        // Returns false when the named entity cannot be followed. The influencer is then dropped
        // from the sorted list instead of staying without its entity.
        EXPECT_EQ(SpawnSystem_BindLoadedInfluencers(), c.kept) << c.what;
        EXPECT_EQ(spawnSystem.sortedInfluencerCount, c.kept ? 1 : 0) << c.what;
        ASSERT_EQ(spawnSystem.influencers[10].ent.isDefined(), c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(spawnSystem.influencers[10].ent.ent(), mover);
        }
    }
    // Clears the restored influencers before the entity that they may name is freed.
    SpawnSystem_Init(true);
    mover->s.eType = ET_GENERAL;
    G_FreeEntity(mover);
}

} // namespace
