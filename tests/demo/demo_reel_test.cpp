// The highlight reel's timeline from the footer's bookmarks: the result filter, events cut by the
// player's death, chains scored with the chain column, pruning of overlaps and of a full
// timeline, and the stars of a score.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <vector>

#include "bgame/bg_entity_state.h"
#include "cgame/cg_killcam.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_dvars.h"
#include "demo/demo_playback.h"
#include "demo/demo_reel.h"
#include "demo/demo_client.h"
#include "live/live_base.h"
#include "live/live_friends.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "support/demo_playback_fixture.h"
#include "support/demo_theater_menus.h"
#include "support/demo_reel_tables.h"
#include "support/live_test_support.h"

namespace {

// These are client numbers and at the same time positions in the footer's list of connected
// players; the fixture keeps the two equal.
const int VIEWER = 0;
const int OTHER = 1;

// Most tests write bookmarks into the footer of a loaded film, let the reel build its timeline and
// compare the events it left in demo.playback. Others write the timeline by hand, to try pruning
// alone or to drive the generation frame by frame. Films, timeline and settings are all global
// state, so the order of stopping, resetting and registering tables matters whenever a test
// changes its film.
class DemoReelTest : public DemoPlaybackFixture {
protected:
    void SetUp() override
    {
        DemoPlaybackFixture::SetUp();
        // After the fixture has set the asset registry up, so the tables stay registered.
        m_tables = std::make_unique<DemoReelTables>();
        m_footer.players = {{0, 0, 0x11, 0, 2000000}};
        // The film is there to give the tests a playback in reel mode; the bookmarks are added to
        // its footer afterwards.
        ASSERT_TRUE(StartStillFilm(4, DEMO_PLAY_MODE_CREATE_HIGHLIGHT_REEL));
        DemoTestEnv_SetInt(demo_highlightReelPlayerFilter, 5);
        DemoTestEnv_SetInt(demo_highlightReelGameResultFilter, 3);
        // Both loaders take their values from the tables, so they run after the tables have been
        // registered.
        Demo_LoadHighlightReelDefines();
        Demo_LoadHighlightReelStarLevels();
        // The film was written with one player. The second is a copy with its own client number
        // and id, so that kills between the two can be told apart.
        demo.footer.connectedPlayerCount = 2;
        demo.footer.connectedPlayers[1] = demo.footer.connectedPlayers[0];
        demo.footer.connectedPlayers[1].clientNum = OTHER;
        demo.footer.connectedPlayers[1].xuid = 0x22;
        demo.footer.bookmarkCount = 0;
    }
    // For a kill the first client is the one who died and the second the one who killed. The
    // defaults describe a kill of a player; medals and results pass 0 as the entity type.
    // Bookmarks are stored in the order of the calls, and the tests add them in order of time.
    void Bookmark(int type, int time, int client1, int client2, int eType = 1, int value = 1)
    {
        DemoBookmarkFields f = {};
        f.type = type;
        f.time = time;
        f.clientNum1 = client1;
        f.clientNum2 = client2;
        f.entityType = eType;
        f.value = value;
        demo.footer.defaultBookmarks[demo.footer.bookmarkCount++] = Demo_PackBookmark(f);
    }
    // Builds the timeline of the viewer alone.
    const DemoHighlightReelEvent *Build()
    {
        // Replaces the player filter the fixture set, so a test about that filter has to call the
        // setup itself.
        DemoTestEnv_SetInt(demo_highlightReelPlayerFilter, 3);
        demo.footer.connectedPlayers[1].secondTeam = 1;
        demo.footer.connectedPlayers[0].secondTeam = 2;
        // Cleared so that the setup builds anew; some tests build several times with different
        // settings.
        demo.playback->highlightReelTimelineBuilt = 0;
        EnginePrintCapture quiet;
        Demo_SetupHighlightReelTimeline(0);
        // Points into the playback itself, so the next build changes the events a caller still
        // holds.
        return demo.playback->highlightReelTimeline;
    }
    // Entries from this count on do not belong to the timeline and may hold old data.
    int Count() { return demo.playback->highlightReelTimelineInformationCount; }
    // In place of the still film: 30 snapshots 100 ms apart from 1000 ms, with the client game up.
    bool StartReelFilm()
    {
        // The old film is stopped while its state still exists; only then is everything reset.
        Demo_Stop(0);
        DemoTestEnv_Reset();
        m_tables.reset(); // forgets every table, so before the new ones
        m_tables = std::make_unique<DemoReelTables>(); // the reset put the fast-file switch back
        m_client.AllocateLocalClients();
        DemoFilmBuilder film;
        // Lives outside the callback and is changed from snapshot to snapshot, moving one unit
        // along x, so that neighbouring snapshots differ.
        player_state_t ps = {};
        const bool started = Start(Film(film, 30,
                                        [&](int i) {
                                            DemoFilmSnapshot s;
                                            s.serverTime = 1000 + 100 * i;
                                            // The first snapshot has none before it to build on
                                            // and is marked 0; the others are marked 1. The times
                                            // run from 1000 to 3900.
                                            s.deltaByte = i == 0 ? 0 : 1;
                                            ps.origin[0] = static_cast<float>(i);
                                            s.playerStates[0] = ps;
                                            film.Snapshot(s);
                                        }),
                                   DEMO_PLAY_MODE_CREATE_HIGHLIGHT_REEL);
        // Set by hand because the reel is not driven without it. The tests that use this film
        // clear it again when they are done.
        CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
        return started;
    }
    std::unique_ptr<DemoReelTables> m_tables;
};

TEST_F(DemoReelTest, TheGameResultFilterDecidesWhichResultsEnter)
{
    Bookmark(DEMO_BOOKMARK_ROUND_RESULT, 10000, VIEWER, VIEWER, 0);
    Bookmark(DEMO_BOOKMARK_GAME_RESULT, 30000, VIEWER, VIEWER, 0);
    const struct {
        int filter;
        int results;
    } cases[] = {{0, 0}, {1, 1}, {3, 2}};
    // 0 lets no result in, 1 lets in one of the two, and 3 both the round's and the game's.
    for (const auto &c : cases) {
        DemoTestEnv_SetInt(demo_highlightReelGameResultFilter, c.filter);
        const DemoHighlightReelEvent *events = Build();
        int results = 0;
        for (int i = 0; i < Count(); ++i)
            results += events[i].isResult;
        EXPECT_EQ(results, c.results) << "filter " << c.filter;
    }
}

TEST_F(DemoReelTest, TheFriendFiltersTakeThePlayersInTheSignedInControllersFriendsList)
{
    Bookmark(DEMO_BOOKMARK_KILL, 10000, OTHER, VIEWER); // the viewer's kill
    Bookmark(DEMO_BOOKMARK_KILL, 40000, VIEWER, OTHER); // the other player's
    // The viewer is the signed-in player (id 0x11).
    LiveTestSignIn signIn;
    // The id is written in decimal: 17 is 0x11, the xuid of the viewer in the footer.
    Dvar_SetString(demo_playbackClientXUID, "17");
    const struct {
        int filter;
        bool friendListed;
        int events;
    } cases[] = {{1, false, 0}, {1, true, 1}, {2, false, 1}, {2, true, 2}};
    for (const auto &c : cases) {
        // The list outlives a case, so it is emptied before each.
        LiveFriends_Clear();
        if (c.friendListed) {
            LiveFriendsList &list = *LiveFriends_GetList(0);
            // An id that is not in the film goes in first, so the match has to be found beyond the
            // first entry.
            list.xuids[list.count++] = 0x33;
            list.xuids[list.count++] = demo.footer.connectedPlayers[OTHER].xuid;
        }
        DemoTestEnv_SetInt(demo_highlightReelPlayerFilter, c.filter);
        // Cleared here because Build is not used: it would put its own player filter in place of
        // the one under test.
        demo.playback->highlightReelTimelineBuilt = 0;
        {
            EnginePrintCapture quiet;
            Demo_SetupHighlightReelTimeline(0);
        }
        EXPECT_EQ(Count(), c.events) << "filter " << c.filter << " friend " << c.friendListed;
    }
    Dvar_SetString(demo_playbackClientXUID, "");
    signIn.signOut();
    LiveFriends_Clear();
    EXPECT_FALSE(LiveFriends_FindFriend(0, 0)) << "id 0 is nobody";
    // One past the last controller has no list, and the result is null.
    EXPECT_EQ(LiveFriends_GetList(MAX_GPAD_COUNT), nullptr);
}

TEST_F(DemoReelTest, AShortEventCutByTheViewersDeathIsDropped)
{
    // Died at 4000, killed at 6000 (start pushed to 6500), died again at 7000: 500 ms remain.
    Bookmark(DEMO_BOOKMARK_KILL, 4000, VIEWER, OTHER);
    // A kill normally covers 3000 ms before it and 2000 ms after it, here 3000 to 8000. The death
    // at 4000 lies inside, so the start moves to 2500 ms after that death, and the next death then
    // cuts the end.
    Bookmark(DEMO_BOOKMARK_KILL, 6000, OTHER, VIEWER);
    Bookmark(DEMO_BOOKMARK_KILL, 7000, VIEWER, OTHER);
    // Killed at 20000 (17000 to 22000) and died at 21500: the event ends at the death and loses
    // half its base score.
    Bookmark(DEMO_BOOKMARK_KILL, 20000, OTHER, VIEWER);
    // The cut event still lasts 4500 ms, from 17000 to 21500, which is long enough to stay. The
    // earlier death at 7000 is too far back to move its start.
    Bookmark(DEMO_BOOKMARK_KILL, 21500, VIEWER, OTHER);
    const DemoHighlightReelEvent *events = Build();
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(events[0].startTime, 17000);
    EXPECT_EQ(events[0].endTime, 21500);
    EXPECT_EQ(events[0].priority, 100 - 50);
}

TEST_F(DemoReelTest, ChainsAreScoredWithTheChainColumn)
{
    // The kill covers 7000 to 12000. Both medals fall inside that time and join the event instead
    // of opening events of their own, so one entry is expected.
    Bookmark(DEMO_BOOKMARK_KILL, 10000, OTHER, VIEWER);
    Bookmark(DEMO_BOOKMARK_MEDAL, 10500, VIEWER, VIEWER, 0);
    Bookmark(DEMO_BOOKMARK_MEDAL, 11000, VIEWER, VIEWER, 0);
    const DemoHighlightReelEvent *events = Build();
    ASSERT_EQ(Count(), 1);
    // Kill 100, first medal its base 30, second base and chain 30 + 15.
    EXPECT_EQ(events[0].priority, 175);
    // The end is still the kill's 10000 + 2000; the medals at 10500 and 11000 do not push it out.
    EXPECT_EQ(events[0].endTime, 12000);
}

TEST_F(DemoReelTest, OverlapsKeepTheLongerOfEqualEvents)
{
    DemoPlayback &p = *demo.playback;
    // A score of 100 is worth 1.5 stars and passes a minimum of 1, so the star filter cannot be
    // what removes an event here.
    DemoTestEnv_SetInt(demo_highlightReelMinimumStarsFilter, 1);
    p.highlightReelMinimumStarsFilter = 1;
    p.highlightReelTimeline[0] = {};
    p.highlightReelTimeline[0].startTime = 1000;
    p.highlightReelTimeline[0].endTime = 4000;
    p.highlightReelTimeline[0].priority = 100;
    // Copied so that the two events have the same score and differ only in their times: 3000 ms
    // against 6000 ms, overlapping from 3000 to 4000.
    p.highlightReelTimeline[1] = p.highlightReelTimeline[0];
    p.highlightReelTimeline[1].startTime = 3000;
    p.highlightReelTimeline[1].endTime = 9000;
    p.highlightReelTimelineInformationCount = 2;
    // The limit of 20 is far above the two entries, so the count plays no part and the overlap
    // alone decides.
    Demo_PruneHighlightReelTimeline(20);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(p.highlightReelTimeline[0].startTime, 3000);
}

TEST_F(DemoReelTest, AFullTimelineIsPrunedToTwentyBeforeTheNextBookmark)
{
    DemoTestEnv_SetInt(demo_highlightReelNumberOfSegments, 20);
    // The kills are 20 seconds apart while an event covers 5, so none overlap. They all score the
    // same, which leaves only their order to decide who stays.
    for (int i = 0; i < 60; ++i)
        Bookmark(DEMO_BOOKMARK_KILL, 10000 + 20000 * i, OTHER, VIEWER);
    const DemoHighlightReelEvent *events = Build();
    ASSERT_EQ(Count(), 20);
    // Equal scores keep the earliest: the first pruning already chose them.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(events[i].startTime, 7000 + 20000 * i);
}

// A stop asked for while the event's segment records discards that segment: the reel keeps only
// whole events.
TEST_F(DemoReelTest, GenerationRecordsOneSegmentPerEventAndOpensTheSegmentsMenu)
{
    // The same film and event run twice: once left to finish, once stopped while the segment is
    // being recorded.
    for (const bool stopWhileRecording : {false, true}) {
        // One event from 1500 to 2300 ms.
        ASSERT_TRUE(StartReelFilm());
        DemoTheaterMenus menus;
        DemoPlayback &p = *demo.playback;
        p.highlightReelTimeline[0] = {};
        p.highlightReelTimeline[0].startTime = 1500;
        p.highlightReelTimeline[0].endTime = 2300;
        p.highlightReelTimeline[0].priority = 250;
        p.highlightReelTimelineInformationCount = 1;
        // Marked as built, so that the frames use the event written here and do not build a
        // timeline from the footer.
        p.highlightReelTimelineBuilt = 1;
        p.highlightReelGenerating = 1;
        // -1 until a recording has been seen. It also makes sure that the stop is asked for once
        // only.
        int recordingStart = -1;
        // Forty frames of 100 ms are longer than the whole film, so the loop ends even if the
        // generation does not; the check behind it then fails.
        for (int i = 0; i < 40 && p.highlightReelGenerating; ++i) {
            EnginePrintCapture quiet;
            Demo_Frame(100, 100);
            // Runs the commands waiting after the frame before the next snapshot is read, so that
            // their effect is in place for the following frame.
            Cbuf_Execute(0, 0);
            Read();
            if (stopWhileRecording && Demo_IsClipRecording() && recordingStart < 0) {
                // Where the segment begins in the clip buffer. It is taken before the stop, to be
                // compared with the write position afterwards.
                recordingStart = p.clipStartIndex;
                Demo_RequestHighlightReelStop();
            }
        }
        {
            EnginePrintCapture quiet;
            // Runs whatever is still queued when the loop ends, so that the menu can be checked.
            Cbuf_Execute(0, 0);
        }
        EXPECT_FALSE(p.highlightReelGenerating);
        if (stopWhileRecording) {
            ASSERT_GE(recordingStart, 0);
            EXPECT_EQ(p.segmentCount, 0);
            // The write position is back where the segment began, so its bytes are given up and
            // the next segment starts in the same place.
            EXPECT_EQ(p.clipRecordBufIndex, recordingStart);
            EXPECT_FALSE(p.pendingSegmentSave);
        } else {
            ASSERT_EQ(p.segmentCount, 1);
            EXPECT_EQ(p.segments[0].highlightReelPriority, 250);
            // The event lasts 800 ms and time moves in steps of 100, so the segment may come out
            // one step short.
            EXPECT_GE(p.segments[0].duration, 700);
        }
        EXPECT_TRUE(menus.IsOpen("demo_manage_segments")) << stopWhileRecording;
        CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    }
}

// The reel is driven only once the client game is up: before that, even an empty timeline does
// not end the generation.
TEST_F(DemoReelTest, GenerationWaitsForTheClientGame)
{
    ASSERT_TRUE(StartReelFilm());
    DemoPlayback &p = *demo.playback;
    // Empty, built and generating together is a state that the first driven frame has to end, so a
    // frame without effect is easy to see.
    p.highlightReelTimelineInformationCount = 0;
    p.highlightReelTimelineBuilt = 1;
    p.highlightReelGenerating = 1;
    // Unpaused at first, because ending the generation pauses the film; the change is checked
    // below.
    DemoTestEnv_SetBool(demo_pause, false);
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    {
        EnginePrintCapture quiet;
        Demo_Frame(100, 100);
    }
    EXPECT_TRUE(p.highlightReelGenerating);
    EXPECT_FALSE(Dvar_GetBool(demo_pause));
    // Nothing but this flag changes before the same frame is run again, so the flag alone makes
    // the difference.
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    {
        EnginePrintCapture quiet;
        Demo_Frame(100, 100);
    }
    EXPECT_FALSE(p.highlightReelGenerating) << "an empty timeline ends it";
    EXPECT_TRUE(Dvar_GetBool(demo_pause));
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
}

// demo_regeneratehighlightreel starts the reel again 1500 msec before its first event, unpaused
// under the short fade, and rebuilds the timeline only when asked; with 20 segments it refuses.
TEST_F(DemoReelTest, RegeneratingStartsBeforeTheFirstEventAndRebuildsOnlyWhenAsked)
{
    ASSERT_TRUE(StartReelFilm());
    DemoTheaterMenus menus;
    DemoPlayback &p = *demo.playback;
    // The twentieth snapshot has the time 1000 + 19 * 100 = 2900, which is past the event. The
    // command therefore has to jump back and cannot simply play on.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(Read());
    ASSERT_EQ(2900, Cl().snap.serverTime);
    p.highlightReelTimeline[0] = {};
    p.highlightReelTimeline[0].startTime = 2500;
    p.highlightReelTimeline[0].endTime = 2800;
    p.highlightReelTimelineInformationCount = 1;
    p.highlightReelTimelineBuilt = 1;

    // The refusal is tried first, while the film stands at 2900: the generation must stay off and
    // the position must not move.
    p.segmentCount = DEMO_MAX_SEGMENTS;
    DemoTestEnv_RunCommand("demo_regeneratehighlightreel");
    EXPECT_STREQ("MENU_DEMO_MAX_SEGMENTS_REACHED", Dvar_GetString(demo_errormessage));
    EXPECT_FALSE(p.highlightReelGenerating);
    EXPECT_EQ(2900, Cl().snap.serverTime);
    p.segmentCount = 0;

    // Paused beforehand, so that the film running afterwards shows that the command took the pause
    // off.
    Dvar_SetBool(demo_pause, true);
    DemoTestEnv_RunCommand("demo_regeneratehighlightreel");
    EXPECT_EQ(1000, Cl().snap.serverTime) << "the keyframe before 2500 - 1500";
    EXPECT_FALSE(Dvar_GetBool(demo_pause));
    EXPECT_TRUE(Demo_IsFadeActive());
    EXPECT_EQ(DEMO_FADE_TRANSITION, p.fadeType);
    EXPECT_TRUE(p.highlightReelGenerating);
    EXPECT_EQ(1, p.highlightReelTimelineInformationCount) << "the timeline is kept";
    EXPECT_EQ(2500, p.highlightReelTimeline[0].startTime);

    // Cleared so that the check after the second command shows that the command switched the
    // generation on again.
    p.highlightReelGenerating = 0;
    EnginePrintCapture quiet;
    DemoTestEnv_RunCommand("demo_regeneratehighlightreel 1");
    EXPECT_EQ(0, p.highlightReelTimelineInformationCount) << "rebuilt from the footer, which has no bookmark";
    // Still on although the timeline is empty: it takes a frame to end the generation, and none
    // has run since the command.
    EXPECT_TRUE(p.highlightReelGenerating);
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
}

TEST_F(DemoReelTest, AMissileEventFliesFastSlowsAfterItsImpactAndIsFollowedByTheKillcam)
{
    // The infoType that the speed rules treat as a missile; the value 0 further down stands for an
    // event of another kind.
    const int MISSILE_INFO = 10;
    const int MISSILE_ENTITY = 40;
    // The film is exchanged in the same order as in StartReelFilm. One snapshot is enough here,
    // because the test sets the times itself.
    Demo_Stop(0);
    DemoTestEnv_Reset();
    m_tables.reset();
    m_tables = std::make_unique<DemoReelTables>();
    m_client.AllocateLocalClients();
    *Demo_GetClientGameView(0) = {};
    DemoFilmBuilder film;
    ASSERT_TRUE(Start(Film(film, 1,
                           [&](int) {
                               DemoFilmSnapshot s;
                               s.serverTime = 2000;
                               s.deltaByte = 0;
                               s.playerStates[0] = player_state_t{};
                               // The film's snapshot holds the missile and, under the next number,
                               // an entity of another type, which the refused killcam start below
                               // uses.
                               s.entities = {{DemoFilm_Entity(MISSILE_ENTITY, ET_MISSILE, 50.0f), 1u},
                                             {DemoFilm_Entity(MISSILE_ENTITY + 1, ET_HELICOPTER, 50.0f), 1u}};
                               film.Snapshot(s);
                           }),
                      DEMO_PLAY_MODE_CREATE_HIGHLIGHT_REEL))
        << m_prints;
    ASSERT_TRUE(Read()) << com_errorMessage;
    DemoPlayback &p = *demo.playback;
    DemoHighlightReelEvent e = {};
    e.infoType = MISSILE_INFO;
    e.startTime = 1000;
    e.endTime = 5000;
    e.entityNum = MISSILE_ENTITY;
    e.lookAtEntity = 3;

    // Impact at 3000 (inside the event) or at its start (outside): time scale after each frame.
    const struct {
        // The impact counts only when it lies after the event's start. With 3000 the speed drops
        // from 1.3 to 0.5 at 3001; with 1000, the start itself, it stays at 1.3.
        int keyTime;
        float atStart, beforeImpact, afterImpact;
    } cases[] = {{3000, 1.3f, 1.3f, 0.5f}, {1000, 1.3f, 1.3f, 1.3f}};
    for (const auto &c : cases) {
        e.keyTime = c.keyTime;
        // Set again for each case, since the case before has gone through its slow motion.
        p.highlightReelSlowMotionPending = 1;
        // The clock is written directly, which places the frames exactly before and one
        // millisecond after the impact.
        Cl().snap.serverTime = 2000;
        Demo_UpdateHighlightReelSpeed(0, e);
        EXPECT_FLOAT_EQ(p.timeScale, c.atStart) << c.keyTime;
        Demo_UpdateHighlightReelSpeed(0, e);
        EXPECT_FLOAT_EQ(p.timeScale, c.beforeImpact) << c.keyTime;
        Cl().snap.serverTime = 3001;
        Demo_UpdateHighlightReelSpeed(0, e);
        EXPECT_FLOAT_EQ(p.timeScale, c.afterImpact) << c.keyTime;
    }
    DemoHighlightReelEvent player = e;
    player.infoType = 0;
    // The time scale still stands at 1.3 from the last case, so 1.0 shows that it is actively set
    // back.
    p.highlightReelSlowMotionPending = 1;
    Demo_UpdateHighlightReelSpeed(0, player);
    EXPECT_FLOAT_EQ(p.timeScale, 1.0f) << "other events play at normal speed";

    // The client game's own entity of the followed number, as its snapshot left it.
    CG_AllocLocalClientRecords();
    CgameGlobals &cg = *CG_GetLocalClientGlobals(0);
    // Points into the client's own record, so it is cleared at the end before the records are
    // freed.
    cg.nextSnap = &cg.activeSnapshots[0];
    // An arbitrary mark: a refused start must leave it, and an accepted one must reset it to 0.
    cg.killCamLerpEndTime = 12345;
    centity_t &missile = *CG_GetEntity(0, MISSILE_ENTITY);
    missile.flags |= CENT_FLAG_NEXT_VALID;
    // Differs from the film's snapshot on purpose. The snapshot's type decides whether the killcam
    // may start, while the kind of entity it follows comes from the client game, hence KC_ACTOR
    // below.
    missile.pose.eType = ET_ACTOR;

    Cl().snap.serverTime = 2000;
    e.entityNum = MISSILE_ENTITY + 1;
    Demo_StartHighlightReelKillcam(e, 0);
    EXPECT_FALSE(Demo_IsCreatingHighlightReelKillcam()) << "the entity is no longer a missile";
    EXPECT_EQ(cg.killCamLerpEndTime, 12345) << "a refused start leaves the client game's killcam alone";
    e.entityNum = MISSILE_ENTITY;
    Demo_StartHighlightReelKillcam(e, 0);
    EXPECT_TRUE(Demo_IsCreatingHighlightReelKillcam());
    EXPECT_TRUE(CG_IsKillCamActive(0)) << "the client game's killcam runs for the reel";
    EXPECT_EQ(Demo_GetCameraMode(), DEMO_CAMERA_MODE_FREECAM);
    EXPECT_EQ(cg.killCamFollowedEntityNum, MISSILE_ENTITY);
    EXPECT_EQ(cg.killCamTargetEntityNum, 3);
    EXPECT_EQ(cg.killCamEntityType, KC_ACTOR);
    EXPECT_EQ(cg.killCamLerpEndTime, 0) << "a new follow starts without the old easing";

    // Each frame re-points it; an entity the client game no longer has is not followed.
    e.lookAtEntity = 4;
    // Without this flag the missile counts as gone. The look-at target is handled separately and
    // still changes to 4 in the same frame.
    missile.flags &= ~CENT_FLAG_NEXT_VALID;
    Demo_UpdateHighlightReelKillcam(e, 0);
    EXPECT_EQ(cg.killCamFollowedEntityNum, ENTITYNUM_NONE);
    EXPECT_EQ(cg.killCamTargetEntityNum, 4);
    e.lookAtEntity = 5000;
    missile.flags |= CENT_FLAG_NEXT_VALID;
    Demo_UpdateHighlightReelKillcam(e, 0);
    EXPECT_EQ(cg.killCamFollowedEntityNum, MISSILE_ENTITY);
    EXPECT_EQ(cg.killCamTargetEntityNum, ENTITYNUM_NONE) << "a look-at outside the entities looks at none";

    // The kill camera's frame hands its view to the free camera the segment records; a view that
    // is not finite is not taken.
    const vec3_t viewOrigin = {10.0f, -20.0f, 30.0f};
    const vec3_t viewAngles = {5.0f, 90.0f, 0.0f};
    // The first view is taken, and its field of view of 42 must then survive the other two: one
    // has a field of view that is not a number, the other an infinite origin.
    const struct {
        float fov, originX;
        bool taken;
    } views[] = {{42.0f, 10.0f, true}, {std::nanf(""), 10.0f, false}, {50.0f, INFINITY, false}};
    for (const auto &v : views) {
        const float before[3] = {p.freeCamOrigin[0], p.freeCamOrigin[1], p.freeCamOrigin[2]};
        // Reset before each view: a taken view writes the missile's number here and a refused one
        // leaves -1.
        p.highlightCameraEntity = -1;
        for (int i = 0; i < 3; ++i) {
            cg.refdef.vieworg[i] = viewOrigin[i];
            cg.refdefViewAngles[i] = viewAngles[i];
        }
        // Replaces the x that the loop has just copied, so it has to come after it.
        cg.refdef.vieworg[0] = v.originX;
        cg.refdef.fov_x = v.fov;
        CG_UpdateKillCamLerp(0);
        if (v.taken) {
            EXPECT_FLOAT_EQ(p.fov, 42.0f);
            for (int i = 0; i < 3; ++i) {
                EXPECT_FLOAT_EQ(p.freeCamOrigin[i], viewOrigin[i]) << i;
                EXPECT_FLOAT_EQ(p.freeCamAngles[i], viewAngles[i]) << i;
            }
            EXPECT_EQ(p.highlightCameraEntity, MISSILE_ENTITY);
        } else {
            EXPECT_FLOAT_EQ(p.fov, 42.0f) << v.fov;
            EXPECT_FLOAT_EQ(p.freeCamOrigin[0], before[0]) << v.originX;
            EXPECT_EQ(p.highlightCameraEntity, -1);
        }
    }

    Demo_EndHighlightReelKillcam(0);
    // Finite and different from the last view taken, so it would show up in the free camera if the
    // view were still handed over.
    cg.refdef.vieworg[0] = 99.0f;
    cg.refdef.fov_x = 42.0f;
    CG_UpdateKillCamLerp(0);
    EXPECT_FLOAT_EQ(p.freeCamOrigin[0], viewOrigin[0]) << "without the reel's killcam the view stays the client game's";
    EXPECT_FALSE(Demo_IsCreatingHighlightReelKillcam());
    EXPECT_FALSE(CG_IsKillCamActive(0));
    EXPECT_EQ(Demo_GetCameraMode(), DEMO_CAMERA_MODE_FIRSTPERSON);
    EXPECT_EQ(cg.killCamFollowedEntityNum, ENTITYNUM_NONE);
    EXPECT_EQ(cg.killCamEntityType, KC_NO_ENTITY);
    cg.nextSnap = nullptr;
    CG_FreeLocalClientRecords();
}

TEST_F(DemoReelTest, AScoreAtAThresholdGetsThatLevelsStars)
{
    // A level begins at its own score and holds until the next: 99 still gives 1 star and 100
    // gives 1.5. Zero and negative scores get the lowest level, and scores far above the last one
    // stay at 5.
    const struct {
        int score;
        float stars;
    } cases[] = {{0, 1.0f}, {-5, 1.0f}, {99, 1.0f}, {100, 1.5f}, {200, 2.0f}, {399, 2.5f}, {800, 5.0f}, {99999, 5.0f}};
    for (const auto &c : cases)
        EXPECT_EQ(Demo_GetStarsForScore(c.score), c.stars) << c.score;
}

} // namespace
