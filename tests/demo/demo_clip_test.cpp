// Clips cut from a playing film: segments recorded, kept or discarded, moved, deleted, given a
// transition and merged; their refusals; clip commands read back from a file are checked; a saved
// clip uploads as opening blocks, the segment, the end block, footer and trailer, and plays back.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <cstring>
#include <string>
#include <vector>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_clip.h"
#include "demo/demo_commands.h"
#include "demo/demo_controls.h"
#include "demo/demo_dvars.h"
#include "demo/demo_format.h"
#include "demo/demo_keyframe.h"
#include "demo/demo_menus.h"
#include "demo/demo_play.h"
#include "demo/demo_playback.h"
#include "demo/demo_stream.h"
#include "demo/demo_client.h"
#include "live/live_fileshare_names.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "game/g_hudelem.h"
#include "qcommon/msg.h"
#include "qcommon/msg_netfields.h"
#include "support/demo_content_server.h"
#include "support/demo_playback_fixture.h"
#include "support/demo_reel_tables.h"
#include "support/demo_visible_players.h"
#include "support/string_table_builder.h"
#include "support/demo_theater_menus.h"
#include "ui/ui_emblem_editor.h"
#include "ui/ui_menus.h"

namespace {

class DemoClipTest : public DemoPlaybackFixture {
protected:
    void SetUp() override
    {
        DemoPlaybackFixture::SetUp();
        // After the fixture has set the asset registry up, so the tables stay registered.
        m_tables = std::make_unique<DemoReelTables>();
        CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
        *Demo_GetClientGameView(0) = {};
        m_footer.players = {{0, 0, 0x11, 500, 0}};
        m_film = MovingFilm(40);
        ASSERT_TRUE(Start(m_film));
        ASSERT_TRUE(Read());
    }
    std::vector<uint8_t> m_film;
    // A clip's playback reads the star levels.
    std::unique_ptr<DemoReelTables> m_tables;
    // Plays other bytes from the start, as a new "demo_play" does.
    bool Restart(const std::vector<uint8_t> &bytes)
    {
        Demo_Stop(0);
        DemoTestEnv_Reset();
        m_tables.reset(); // forgets every table, so before the new ones
        // A clip opens with the client's game state, whose map has no constant config strings here.
        ClientHarness_BeginWithoutConstantConfigStrings(&m_noConstantStrings);
        m_constantStringsReplaced = true;
        m_tables = std::make_unique<DemoReelTables>(); // the reset put the fast-file switch back
        m_client.AllocateLocalClients();
        CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
        return Start(bytes);
    }
    void TearDown() override
    {
        if (m_constantStringsReplaced) {
            m_tables.reset();
            ClientHarness_EndConfigStrings();
        }
        DemoPlaybackFixture::TearDown();
    }
    StringTableBuilder m_noConstantStrings{"mp/defaultStringTable.csv", {}};
    bool m_constantStringsReplaced = false;
    // Entity 20 moves 10 units a snapshot, its trajectory due at 5000 ms; the still ones stand
    // from number 100 on.
    std::vector<uint8_t> MovingFilm(int snapshots, int stillEntities = 0)
    {
        DemoFilmBuilder film;
        player_state_t ps = {};
        return Film(film, snapshots, [&](int i) {
            DemoFilmSnapshot s;
            s.serverTime = 1000 + 100 * i;
            s.deltaByte = i == 0 ? 0 : 1;
            ps.origin[1] = static_cast<float>(i);
            s.playerStates[0] = ps;
            entity_state_t moving = DemoFilm_Entity(20, 2, 10.0f * i);
            moving.lerp.pos.trTime = 5000;
            s.entities = {{moving, 1u}};
            for (int k = 0; k < stillEntities; ++k)
                s.entities.push_back({DemoFilm_Entity(100 + k, 2, static_cast<float>(k)), 1u});
            film.Snapshot(s);
        });
    }
    // Starts another film as demo_play does, with the client game up, and reads its first message.
    bool StartFilm(const std::vector<uint8_t> &bytes)
    {
        Demo_Stop(0);
        DemoTestEnv_Reset();
        m_tables.reset();
        m_tables = std::make_unique<DemoReelTables>();
        m_client.AllocateLocalClients();
        CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
        return Start(bytes) && Read();
    }
    // The bytes the segment's blocks hold before compression.
    int SegmentMessageBytes(int index)
    {
        const DemoSegment &segment = P().segments[index];
        int total = 0;
        for (int at = segment.start; at + DEMO_BLOCK_HEAD_SIZE <= segment.start + segment.size;) {
            uint32_t words[2];
            std::memcpy(words, P().clipRecordBuf + at, sizeof(words));
            total += static_cast<int>(Demo_FileWord(words[1]));
            at += DEMO_BLOCK_HEAD_SIZE + static_cast<int>(Demo_FileWord(words[0]));
        }
        return total;
    }
    const entity_state_t *SnapshotEntity(int number)
    {
        for (int i = 0; i < Cl().snap.numEntities; ++i) {
            const entity_state_t &e = Cl().parseEntities[(Cl().snap.parseEntitiesNum + i) % Cl().parseEntityCount];
            if (e.number == number)
                return &e;
        }
        return nullptr;
    }
    DemoPlayback &P() { return *demo.playback; }
    // The clip as the content server stores it from demo_saveanduploadclip.
    static std::vector<uint8_t> UploadedClip(int slot)
    {
        DemoContentServer server;
        EnginePrintCapture quiet;
        Demo_SaveAndUploadClip(slot);
        EXPECT_TRUE(server.WaitIdle());
        return server.Uploaded();
    }
    // Reads until the end of the film or clip; false when a read raised or the end never came.
    bool PlayToTheEnd()
    {
        bool raised = false;
        for (int i = 0; i < 100 && !Demo_IsCompleted() && !raised; ++i)
            Read(&raised);
        return !raised && Demo_IsCompleted();
    }
    // Records a segment over the given number of film snapshots, one 100 ms frame each, and keeps
    // or discards it.
    void RecordSegment(int snapshots, bool keep = true)
    {
        ASSERT_TRUE(Demo_StartClipRecord(0)) << m_prints;
        for (int i = 0; i < snapshots; ++i) {
            ASSERT_TRUE(Read()) << m_prints;
            Demo_Frame(100, 100);
        }
        Demo_StopClipRecord(0);
        Demo_SaveSegment(!keep);
        // The save menu paused playback.
        Dvar_SetBool(demo_pause, false);
    }
    std::string Names()
    {
        std::string names;
        for (int i = 0; i < P().segmentCount; ++i)
            names += std::string(P().segments[i].name) + " ";
        return names;
    }
    std::vector<uint8_t> SegmentBytes(int index)
    {
        const DemoSegment &s = P().segments[index];
        return {P().clipRecordBuf + s.start, P().clipRecordBuf + s.start + s.size};
    }
    std::string Quietly(void (*fn)())
    {
        EnginePrintCapture prints;
        fn();
        return prints.Text();
    }
};

TEST_F(DemoClipTest, SegmentsMoveAsRecordsAndDeleteWithTheirData)
{
    RecordSegment(2);
    RecordSegment(3);
    RecordSegment(4);
    ASSERT_EQ(P().segmentCount, 3);
    EXPECT_EQ(Names(), "MENU_SEGMENT01 MENU_SEGMENT02 MENU_SEGMENT03 ");
    EXPECT_GT(P().segments[2].duration, P().segments[1].duration);
    const std::vector<uint8_t> second = SegmentBytes(1);
    const std::vector<uint8_t> third = SegmentBytes(2);
    const int first = P().segments[0].size;
    const int index = P().clipRecordBufIndex;
    const int clipTime = P().clipTime;
    const int firstDuration = P().segments[0].duration;

    Demo_DeleteSegment(0);
    ASSERT_EQ(P().segmentCount, 2);
    EXPECT_EQ(Names(), "MENU_SEGMENT02 MENU_SEGMENT03 ");
    EXPECT_EQ(SegmentBytes(0), second);
    EXPECT_EQ(SegmentBytes(1), third);
    EXPECT_EQ(P().segments[0].start, P().clipHeaderSize);
    EXPECT_EQ(P().clipRecordBufIndex, index - first);
    EXPECT_EQ(P().clipTime, clipTime - firstDuration);

    RecordSegment(2);
    const int start0 = P().segments[0].start;
    Demo_MoveSegment(2, 0);
    EXPECT_EQ(Names(), "MENU_SEGMENT03 MENU_SEGMENT02 MENU_SEGMENT03 ");
    EXPECT_EQ(P().segments[1].start, start0);
    EXPECT_EQ(SegmentBytes(1), second);
}

TEST_F(DemoClipTest, MovingSegmentTwoToZeroGivesTwoZeroOne)
{
    for (int i = 0; i < 3; ++i)
        RecordSegment(1);
    for (int i = 0; i < 3; ++i)
        P().segments[i].highlightReelPriority = i;
    Demo_MoveSegment(2, 0);
    EXPECT_EQ(P().segments[0].highlightReelPriority, 2);
    EXPECT_EQ(P().segments[1].highlightReelPriority, 0);
    EXPECT_EQ(P().segments[2].highlightReelPriority, 1);
    EXPECT_TRUE(Demo_HasModifiedSegments());

    // Moves and deletions print on the writing and block categories, not the clip one.
    const struct {
        int mask;
        bool printed;
    } cases[] = {{DEMO_DEBUG_WRITE, true}, {DEMO_DEBUG_BLOCKS, true}, {DEMO_DEBUG_CLIPS, false}};
    for (const auto &c : cases) {
        DemoTestEnv_SetInt(demo_debug, c.mask);
        const std::string moved = Quietly([] { Demo_MoveSegment(0, 1); });
        EXPECT_EQ(moved.find("Clip: Moved segment 0 to 1\n") != std::string::npos, c.printed) << c.mask << moved;
    }
    DemoTestEnv_SetInt(demo_debug, DEMO_DEBUG_WRITE);
    EXPECT_NE(Quietly([] { Demo_DeleteSegment(0); }).find("Clip: Deleted segment 0 \n"), std::string::npos);
    DemoTestEnv_SetInt(demo_debug, 0);
}

TEST_F(DemoClipTest, ADiscardedSegmentLeavesTheClipAsItWas)
{
    RecordSegment(3, false);
    EXPECT_EQ(P().clipRecordBufIndex, 0);
    EXPECT_EQ(P().segmentCount, 0);
    RecordSegment(3);
    const int index = P().clipRecordBufIndex;
    const int clipTime = P().clipTime;
    const std::vector<uint8_t> kept(P().clipRecordBuf, P().clipRecordBuf + index);
    RecordSegment(4, false);
    EXPECT_EQ(P().segmentCount, 1);
    EXPECT_EQ(P().clipRecordBufIndex, index);
    EXPECT_EQ(P().clipTime, clipTime);
    EXPECT_EQ(std::vector<uint8_t>(P().clipRecordBuf, P().clipRecordBuf + index), kept);
    EXPECT_FALSE(P().pendingSegmentSave);
}

TEST_F(DemoClipTest, APendingSegmentPreviewsAndGoesBackToTheSaveMenu)
{
    ASSERT_TRUE(Demo_StartClipRecord(0));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Read());
    Demo_StopClipRecord(0);
    const int index = P().clipRecordBufIndex;
    DemoTheaterMenus menus;
    Demo_PreviewSegment(-1);
    ASSERT_TRUE(Demo_IsClipPreviewRunning());
    int snapshots = 0;
    for (int i = 0; i < 50 && Demo_IsClipPreviewRunning(); ++i)
        snapshots += Read() ? 1 : 0;
    EXPECT_FALSE(Demo_IsClipPreviewRunning());
    EXPECT_GE(snapshots, 4);
    EXPECT_TRUE(menus.IsOpen("demo_save_clip"));
    EXPECT_TRUE(P().pendingSegmentSave);
    EXPECT_EQ(P().clipRecordBufIndex, index);
    Demo_SaveSegment(false);
    EXPECT_EQ(P().segmentCount, 1);
}

TEST_F(DemoClipTest, APausedRecordingKeepsItsFramesAndThePause)
{
    ASSERT_TRUE(Demo_StartClipRecord(0));
    ASSERT_TRUE(Read());
    Dvar_SetBool(demo_pause, true);
    for (int i = 0; i < 3; ++i)
        Demo_Frame(16, 16);
    Dvar_SetBool(demo_pause, false);
    ASSERT_TRUE(Read());
    Demo_StopClipRecord(0);
    Demo_SaveSegment(false);
    Demo_PreviewSegment(0);
    ASSERT_TRUE(Demo_IsClipPreviewRunning());
    // Each paused frame ends a read of its own, and the preview passes through the pause.
    int frames = 0;
    bool pausedSeen = false;
    for (int i = 0; i < 30 && Demo_IsClipPreviewRunning(); ++i) {
        const bool read = Read();
        frames += !read && Demo_IsClipPreviewRunning() ? 1 : 0;
        pausedSeen = pausedSeen || P().clipPaused;
    }
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(pausedSeen);
}

TEST_F(DemoClipTest, RefusalsPrintAndChangeNothing)
{
    RecordSegment(2);
    RecordSegment(2);
    EXPECT_NE(Quietly([] { Demo_SetSegmentTransition(1, 1); }).find("Cant switch transitions for the last segment\n"),
              std::string::npos);
    EXPECT_EQ(P().segments[1].transition, 0);
    EXPECT_NE(Quietly([] { Demo_MoveSegment(0, 5); }).find("Bad segment destination segment index 5\n"), std::string::npos);
    EXPECT_NE(Quietly([] { Demo_DeleteSegment(2); }).find("Bad segment index 2\n"), std::string::npos);
    Demo_DeleteSegment(1);
    EXPECT_NE(Quietly([] { Demo_MergeSegments(); }).find("Cannot merge segments when theres less than two segments\n"),
              std::string::npos);

    // A clip of 999 ms is too short to upload.
    P().segments[0].duration = 999;
    DemoTheaterMenus menus;
    Quietly([] { Demo_SaveAndUploadClip(0); });
    EXPECT_STREQ(Dvar_GetString(demo_errormessage), "MENU_DEMO_TOTAL_DURATION_LESS_THAN_ONE");
    EXPECT_TRUE(menus.IsOpen("demo_error"));
    EXPECT_TRUE(Dvar_GetBool(demo_pause));
}

TEST_F(DemoClipTest, TwoSegmentsMergedAcrossAFadeBecomeOnePlayingTheFade)
{
    RecordSegment(3);
    RecordSegment(3);
    Demo_SetSegmentTransition(0, DEMO_CLIP_TRANSITION_FADE);
    const int duration = Demo_GetTotalClipDuration();
    const int size = P().segments[0].size + P().segments[1].size;
    Demo_MergeSegments();
    ASSERT_EQ(P().segmentCount, 1);
    EXPECT_STREQ(P().segments[0].name, "MENU_MERGED_SEGMENT01");
    EXPECT_EQ(P().segments[0].duration, duration);
    EXPECT_GT(P().segments[0].size, size);
    EXPECT_EQ(P().clipRecordBufIndex, P().clipHeaderSize + P().segments[0].size);

    DemoTheaterMenus menus;
    Demo_PreviewSegment(0);
    ASSERT_TRUE(Demo_IsClipPreviewRunning()) << m_prints;
    P().fadeActive = 0;
    for (int i = 0; i < 50 && Demo_IsClipPreviewRunning(); ++i)
        Read();
    EXPECT_FALSE(Demo_IsClipPreviewRunning());
    EXPECT_TRUE(P().fadeActive);
    EXPECT_EQ(P().fadeType, DEMO_FADE_TRANSITION);
    EXPECT_TRUE(menus.IsOpen("demo_manage_segments"));
}

TEST_F(DemoClipTest, PlayersSeenWhileASegmentRecordsAreItsTaggedPlayers)
{
    demo.footer.connectedPlayerCount = 3;
    for (int i = 0; i < 3; ++i)
        demo.footer.connectedPlayers[i] = {static_cast<uint8_t>(i), i, 0x11u + i, 0, 1000000, 0, 0, {}};
    // The viewed player first, then each client in view as it comes into view, each once.
    ASSERT_TRUE(Demo_StartClipRecord(0)) << m_prints;
    DemoVisiblePlayers inView;
    inView.Show(1u << 2);
    ASSERT_TRUE(Read());
    ASSERT_TRUE(Read());
    inView.Show((1u << 1) | (1u << 2));
    ASSERT_TRUE(Read());
    Demo_StopClipRecord(0);
    Demo_SaveSegment(false);
    Dvar_SetBool(demo_pause, false);
    ASSERT_EQ(P().segmentCount, 1);
    const DemoSegment &first = P().segments[0];
    ASSERT_EQ(first.taggedPlayerCount, 3);
    EXPECT_EQ(first.taggedPlayers[0], 0);
    EXPECT_EQ(first.taggedPlayers[1], 2);
    EXPECT_EQ(first.taggedPlayers[2], 1);

    inView.Show(0);
    RecordSegment(2);
    ASSERT_EQ(P().segments[1].taggedPlayerCount, 1) << "a segment tags only what it saw";
    Demo_MergeSegments();
    EXPECT_EQ(P().clipTaggedPlayerCount, 3) << "the merged clip lists every player once";
}

TEST_F(DemoClipTest, ClipCommandsFromAFileAreChecked)
{
    struct Case {
        const char *what;
        std::vector<int> bytes;
        bool refused;
    } cases[] = {
        {"a command past the last", {14}, true},
        {"a camera mode past free camera", {DEMO_CLIP_CMD_SET_CAMERA_MODE, 3}, true},
        {"a client of maxClients", {DEMO_CLIP_CMD_SET_CLIENT, demo.header.maxClients, 0}, true},
        {"a cut command", {DEMO_CLIP_CMD_SET_HIGHLIGHT_REEL_PRIORITY}, true},
        {"the end of a frame", {DEMO_CLIP_CMD_END_OF_FRAME}, false},
        {"free camera", {DEMO_CLIP_CMD_SET_CAMERA_MODE, 2}, false},
    };
    for (const Case &c : cases) {
        // A refusal ends playback: each case plays the film anew.
        ASSERT_TRUE(Restart(m_film)) << m_prints;
        uint8_t data[16] = {};
        msg_t msg;
        MSG_Init(&msg, data, sizeof(data));
        for (int b : c.bytes)
            MSG_WriteByte(&msg, b);
        msg_t read;
        MSG_InitReadOnly(&read, data, msg.cursize);
        EnginePrintCapture quiet;
        const bool raised = EngineEnv_Raises([&] { Demo_ReadClipCommand(0, &read, true); });
        EXPECT_EQ(raised, c.refused) << c.what;
        if (raised) {
            EXPECT_STREQ(com_errorMessage, "EXE_ERR_INVALID_DEMO_FILE") << c.what;
        }
    }
    EXPECT_EQ(P().clipCameraMode, DEMO_CAMERA_MODE_FREECAM);
}

TEST_F(DemoClipTest, ClipCommandsReadBackWhatWasWritten)
{
    P().fov = 80.0f;
    P().timeScale = 2.0f;
    P().hideGameHud = 1;
    P().highlightReelPriority = 42;
    uint8_t data[4096];
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    P().forceClipCommands = 1;
    const int debug = Dvar_GetInt(demo_debug);
    Dvar_SetInt(demo_debug, 1024); // the clip category names each command
    EnginePrintCapture prints;
    Demo_WriteClipCommands(0, &msg, true);
    EXPECT_FALSE(P().forceClipCommands);
    P().fov = 0.0f;
    P().clipHideHud = 0;
    P().clipHighlightReelPriority = 0;
    msg_t read;
    MSG_InitReadOnly(&read, data, msg.cursize);
    int commands = 0;
    while (MSG_ReadBits(&read, DEMO_MSG_TYPE_BITS) == DEMO_MSG_CLIP_COMMAND && !read.overflowed) {
        Demo_ReadClipCommand(0, &read, true);
        ++commands;
    }
    Dvar_SetInt(demo_debug, debug);
    EXPECT_GE(commands, 8);
    EXPECT_EQ(1, prints.Count("DEMO: w Clip Cmd: DEMO_CLIP_CMD_SET_FOV\n")) << prints.Text();
    EXPECT_EQ(1, prints.Count("DEMO: r Clip Cmd: DEMO_CLIP_CMD_SET_FOV\n")) << prints.Text();
    EXPECT_EQ(P().fov, 80.0f);
    EXPECT_EQ(P().clipHideHud, 1);
    EXPECT_EQ(P().clipHighlightReelPriority, 42);
    EXPECT_NEAR(P().timeScale, 2.0f, 0.001f);

    // Unchanged values write nothing but the client's camera lines.
    MSG_Init(&msg, data, sizeof(data));
    P().fov = 80.0f;
    Demo_WriteClipCommands(0, &msg, true);
    EXPECT_LT(msg.cursize, 8);
}

// Out of the free camera a clip keeps the view the viewer saw: the client game's view origin and
// the client's view angles (turned by the third-person camera, not the player's own); read outside
// the normal flow, they are shown at once.
TEST_F(DemoClipTest, AThirdPersonClipKeepsTheClientsViewAndShowsItAtOnceFromARestorePoint)
{
    Demo_SetCameraMode(0, DEMO_CAMERA_MODE_THIRDPERSON);
    auto cg = std::make_unique<CgameGlobals>();
    CgameGlobals *const saved = cgArray;
    cgArray = cg.get();
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    const float vieworg[3] = {11.0f, 22.0f, 33.0f};
    const float viewangles[3] = {10.0f, 120.0f, 0.0f};
    std::memcpy(cgameGlob->refdef.vieworg, vieworg, sizeof(vieworg));
    std::memcpy(Cl().viewangles, viewangles, sizeof(viewangles));
    uint8_t data[4096];
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    P().forceClipCommands = 1;
    Demo_WriteClipCommands(0, &msg, true);
    std::memset(cgameGlob->refdef.vieworg, 0, sizeof(vieworg));
    std::memset(Cl().viewangles, 0, sizeof(viewangles));
    std::memset(P().clipCameraOrigin, 0, sizeof(P().clipCameraOrigin));
    std::memset(P().clipCameraAngles, 0, sizeof(P().clipCameraAngles));
    msg_t read;
    MSG_InitReadOnly(&read, data, msg.cursize);
    while (MSG_ReadBits(&read, DEMO_MSG_TYPE_BITS) == DEMO_MSG_CLIP_COMMAND && !read.overflowed)
        Demo_ReadClipCommand(0, &read, false);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(vieworg[i], P().clipCameraOrigin[i]) << i;
        EXPECT_EQ(viewangles[i], P().clipCameraAngles[i]) << i;
        EXPECT_EQ(vieworg[i], cgameGlob->refdef.vieworg[i]) << i;
        EXPECT_EQ(viewangles[i], Cl().viewangles[i]) << i;
    }
    cgArray = saved;
    Demo_SetCameraMode(0, DEMO_CAMERA_MODE_FIRSTPERSON);
}

// A camera mode read before the client game is up is kept for the clip; the camera stays as it is.
TEST_F(DemoClipTest, ACameraModeReadBeforeTheClientGameIsUpIsOnlyKept)
{
    const struct {
        bool cgameUp;
        int cameraMode;
    } cases[] = {{false, DEMO_CAMERA_MODE_FIRSTPERSON}, {true, DEMO_CAMERA_MODE_THIRDPERSON}};
    for (const auto &c : cases) {
        Demo_SetCameraMode(0, DEMO_CAMERA_MODE_FIRSTPERSON);
        if (c.cgameUp)
            CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
        else
            CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
        uint8_t data[16];
        msg_t msg;
        MSG_Init(&msg, data, sizeof(data));
        MSG_WriteByte(&msg, DEMO_CLIP_CMD_SET_CAMERA_MODE);
        MSG_WriteByte(&msg, DEMO_CAMERA_MODE_THIRDPERSON);
        msg_t read;
        MSG_InitReadOnly(&read, data, msg.cursize);
        EXPECT_EQ(DEMO_CLIP_CMD_SET_CAMERA_MODE, Demo_ReadClipCommand(0, &read, true));
        EXPECT_EQ(DEMO_CAMERA_MODE_THIRDPERSON, P().clipCameraMode) << c.cgameUp;
        EXPECT_EQ(c.cameraMode, P().cameraMode) << c.cgameUp;
    }
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    Demo_SetCameraMode(0, DEMO_CAMERA_MODE_FIRSTPERSON);
}

TEST_F(DemoClipTest, ASavedClipUploadsAsAClipFileThatPlaysToItsEnd)
{
    RecordSegment(6);
    RecordSegment(6);
    Demo_SetSegmentTransition(0, DEMO_CLIP_TRANSITION_FADE);
    Demo_MergeSegments();
    const int duration = Demo_GetTotalClipDuration();
    ASSERT_GT(duration, 999);
    const std::vector<uint8_t> opening(P().clipRecordBuf, P().clipRecordBuf + P().clipHeaderSize);
    const std::vector<uint8_t> merged = SegmentBytes(0);

    const std::vector<uint8_t> uploaded = UploadedClip(3);
    ASSERT_GT(uploaded.size(), opening.size() + merged.size());
    EXPECT_TRUE(std::equal(opening.begin(), opening.end(), uploaded.begin()));
    EXPECT_TRUE(std::equal(merged.begin(), merged.end(), uploaded.begin() + static_cast<long>(opening.size())));

    ASSERT_TRUE(Restart(uploaded)) << m_prints;
    EXPECT_TRUE(demo.header.isClip);
    EXPECT_EQ(demo.footer.startTime, 0);
    EXPECT_EQ(demo.footer.endTime, duration);
    EXPECT_TRUE(PlayToTheEnd()) << m_prints;
}

// A segment keeps the film's snapshots as the film codes them, deltas against the one before:
// after its first full snapshot, a snapshot that moves one entity among many adds a few bytes.
// The clip file plays the same entities back, their recorded times kept on the clip's timeline
// snapshot after snapshot.
TEST_F(DemoClipTest, ASegmentKeepsTheFilmsDeltasAndItsClipPlaysThemBack)
{
    ASSERT_TRUE(StartFilm(MovingFilm(30, 60))) << m_prints;
    ASSERT_TRUE(Read());
    uint8_t data[DEMO_MSG_BUFFER_SIZE];
    msg_t full;
    MSG_Init(&full, data, sizeof(data));
    Demo_GenerateUncompressedSnapshot(0, &full, false);
    ASSERT_GT(full.cursize, 300);
    const int snapshots = 12;
    RecordSegment(snapshots);
    ASSERT_EQ(1, P().segmentCount);
    EXPECT_LT(SegmentMessageBytes(0), full.cursize + snapshots * full.cursize / 8)
        << "each later snapshot is a delta, not the whole state again";

    const std::vector<uint8_t> uploaded = UploadedClip(0);
    ASSERT_TRUE(Restart(uploaded)) << m_prints;
    int shown = 0;
    float lastX = -1.0f;
    for (int i = 0; i < 40 && !Demo_IsCompleted(); ++i) {
        bool raised = false;
        if (!Read(&raised) || raised)
            continue;
        const entity_state_t *moving = SnapshotEntity(20);
        ASSERT_NE(nullptr, moving) << i;
        EXPECT_GT(moving->lerp.pos.trBase[0], lastX) << i;
        lastX = moving->lerp.pos.trBase[0];
        EXPECT_EQ(P().clipSnapshotTime + 5000 - P().lastRecordedServerTime, moving->lerp.pos.trTime) << i;
        EXPECT_NE(nullptr, SnapshotEntity(159)) << i;
        ++shown;
    }
    EXPECT_GE(shown, snapshots);
}

// The back button ends a preview at the next read, and a segment whose clip buffer is full stops
// before the next film message is read.
TEST_F(DemoClipTest, APreviewStopsAtTheNextReadAndAFullClipBeforeTheNextMessage)
{
    DemoTheaterMenus menus;
    RecordSegment(6);
    Demo_PreviewSegment(0);
    ASSERT_TRUE(Demo_IsClipPreviewRunning());
    Demo_RequestPreviewStop();
    EXPECT_FALSE(Read());
    EXPECT_FALSE(Demo_IsClipPreviewRunning());
    EXPECT_EQ(DEMO_CLIP_STATE_STOPPED, P().clipState);
    EXPECT_FALSE(P().previewStopRequested);
    EXPECT_TRUE(menus.IsOpen("demo_manage_segments"));
    UI_CloseMenu(0, "demo_manage_segments");
    Dvar_SetBool(demo_pause, false);

    ASSERT_TRUE(Demo_StartClipRecord(0)) << m_prints;
    ASSERT_TRUE(Read());
    const int before = Cl().snap.serverTime;
    P().clipRecordBufIndex = DEMO_CLIP_RECORD_LIMIT + 1;
    EXPECT_FALSE(Read());
    EXPECT_EQ(before, Cl().snap.serverTime) << "no message was read";
    EXPECT_FALSE(Demo_IsClipRecording());
}

// A clip file takes keyframes on its own clip time and keeps them: a jump back puts the clip time
// and the reader back there.
TEST_F(DemoClipTest, AClipFileKeepsKeyframesOnItsClipTimeAndJumpsBackToThem)
{
    RecordSegment(12);
    const std::vector<uint8_t> uploaded = UploadedClip(0);
    ASSERT_TRUE(Restart(uploaded)) << m_prints;
    DemoTestEnv_SetInt(demo_keyframerate, 1);
    for (int i = 0; i < 40 && !Demo_IsCompleted(); ++i) {
        Demo_Frame(200, 200);
        Read();
    }
    std::vector<int> times;
    for (int i = 0; i < DEMO_MAX_KEYFRAMES; ++i) {
        if (Demo_GetKeyframeTime(i) >= 0)
            times.push_back(Demo_GetKeyframeTime(i));
    }
    ASSERT_GE(times.size(), 2u);
    EXPECT_LE(times.size(), 4u) << "one a second of clip time, not one a snapshot";
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 1000) << i;
    const int newest = Demo_GetKeyframeTime(P().currentKeyframe);
    P().completed = 0;
    Demo_JumpBack(newest - 1000);
    EXPECT_LT(P().clipTime, newest);
    EXPECT_EQ(Demo_GetKeyframeTime(P().lastJumpedKeyframe), P().clipTime);
}

// Before each message a clip file's camera takes the clip's camera mode; a free camera entered from
// third person runs from the sample it had.
TEST_F(DemoClipTest, AClipFilesCameraTakesTheRecordedModeAndKeepsItsLastSample)
{
    RecordSegment(12);
    const std::vector<uint8_t> uploaded = UploadedClip(0);
    ASSERT_TRUE(Restart(uploaded)) << m_prints;
    ASSERT_TRUE(Read());
    P().cameraMode = DEMO_CAMERA_MODE_THIRDPERSON;
    P().clipCameraMode = DEMO_CAMERA_MODE_FREECAM;
    const float sample[3] = {5.0f, 6.0f, 7.0f};
    std::memcpy(P().clipCameraOrigin, sample, sizeof(sample));
    Read();
    EXPECT_EQ(DEMO_CAMERA_MODE_FREECAM, P().cameraMode);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(sample[k], P().clipCameraPrevOrigin[k]) << k;
}

// Discarding a segment goes back to where it began with the camera, speed and pause it began with.
TEST_F(DemoClipTest, DiscardingASegmentBringsBackTheCameraAndSpeedItBeganWith)
{
    Demo_SetCameraMode(0, DEMO_CAMERA_MODE_THIRDPERSON);
    Demo_SetTimeScale(0.5f);
    ASSERT_TRUE(Demo_StartClipRecord(0)) << m_prints;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Read());
        Demo_Frame(100, 100);
    }
    Demo_SetCameraMode(0, DEMO_CAMERA_MODE_FREECAM);
    Demo_SetTimeScale(2.0f);
    Demo_StopClipRecord(0);
    Demo_SaveSegment(true);
    EXPECT_EQ(DEMO_CAMERA_MODE_THIRDPERSON, P().cameraMode);
    EXPECT_NEAR(0.5f, P().timeScale, 1e-4f);
}

// The stream record follows a clip's upload: active from the request until the upload ends, and
// left alone while a film's bytes are still waiting in the ring.
TEST_F(DemoClipTest, AClipUploadHoldsTheStreamRecordUntilItEnds)
{
    RecordSegment(6);
    RecordSegment(6);
    {
        DemoContentServer server;
        server.SetPullUploads(false);
        EnginePrintCapture quiet;
        Demo_SaveAndUploadClip(0);
        EXPECT_TRUE(Demo_IsStreamActive()) << "the clip is being sent";
        EXPECT_EQ(0, Demo_GetStreamUsedBytes());
    }
    Demo_ResetStream();
    {
        DemoContentServer server;
        EnginePrintCapture quiet;
        Demo_SaveAndUploadClip(0);
        EXPECT_TRUE(server.WaitIdle());
        EXPECT_FALSE(server.Uploaded().empty());
        EXPECT_FALSE(Demo_IsStreamActive()) << "the clip's upload ended";
        EXPECT_TRUE(Demo_IsStreamFinished());
    }
    {
        DemoContentServer server;
        server.SetAcceptUploads(false);
        EnginePrintCapture quiet;
        Demo_SaveAndUploadClip(0);
        EXPECT_FALSE(Demo_IsStreamActive()) << "a refused clip leaves the stream inactive";
    }
    {
        Demo_OpenUploadStream(0);
        DemoContentServer server;
        EnginePrintCapture quiet;
        Demo_SaveAndUploadClip(0);
        EXPECT_TRUE(server.WaitIdle());
        EXPECT_TRUE(Demo_IsStreamActive()) << "the film's stream is not ended by the clip";
    }
    Demo_ResetStream();
}

// A clip opens with the game state the client holds when the clip starts, not with the film's:
// what the client gained since (a baseline, the game information, the checksum feed) comes back
// when the clip plays.
TEST_F(DemoClipTest, AClipsGameStateIsTheClientsWhenTheClipBegan)
{
    Cl().entityBaselines[30] = DemoFilm_Entity(30, 2, 55.0f);
    cls.gameState.gameInformation = 0x1234;
    Clc().checksumFeed = 777;
    Clc().clientNum = 1;
    RecordSegment(6);
    RecordSegment(6);
    const std::vector<uint8_t> uploaded = UploadedClip(0);
    ASSERT_FALSE(uploaded.empty());
    ASSERT_TRUE(Restart(uploaded)) << m_prints;
    ASSERT_TRUE(demo.header.isClip);
    // Every world block the client reads after the baselines is there, in its order.
    EXPECT_EQ(std::string::npos, m_prints.find("bad command byte")) << m_prints;
    EXPECT_EQ(Cl().entityBaselines[30].number, 30);
    EXPECT_EQ(Cl().entityBaselines[30].eType, 2);
    EXPECT_EQ(Cl().entityBaselines[30].lerp.pos.trBase[0], 55.0f);
    EXPECT_EQ(cls.gameState.gameInformation, 0x1234);
    EXPECT_EQ(Clc().checksumFeed, 777);
    EXPECT_EQ(Clc().clientNum, 1);
    // The clip plays on from its game state to its end.
    EXPECT_TRUE(PlayToTheEnd()) << m_prints;
}

// Obituaries, HUD messages and sounds come as the film's server commands: a recorded segment
// carries each one, and its playback filters them by the viewed client as the film's does.
TEST_F(DemoClipTest, TheFilmsServerCommandsPlayInTheRecordedSegment)
{
    DemoFilmBuilder film;
    player_state_t ps = {};
    const std::vector<uint8_t> bytes = Film(film, 8, [&](int i) {
        film.ServerCommand(1u, ("e \"obituary " + std::to_string(i) + "\"").c_str());
        if (i == 3)
            film.ServerCommand(2u, "e \"someone else\"");
        DemoFilmSnapshot s;
        s.serverTime = 1000 + 100 * i;
        s.deltaByte = i == 0 ? 0 : 1;
        s.playerStates[0] = ps;
        film.Snapshot(s);
    });
    ASSERT_TRUE(Restart(bytes)) << m_prints;
    ASSERT_TRUE(Read()) << m_prints;
    RecordSegment(4);
    Demo_PreviewSegment(0);
    ASSERT_TRUE(Demo_IsClipPreviewRunning());
    std::vector<std::string> commands;
    int sequence = Clc().serverCommandSequence;
    for (int i = 0; i < 50 && Demo_IsClipPreviewRunning(); ++i) {
        Read();
        for (; sequence < Clc().serverCommandSequence; ++sequence)
            commands.push_back(Clc().serverCommands[(sequence + 1) & 127]);
    }
    EXPECT_EQ((std::vector<std::string>{"e \"obituary 1\"", "e \"obituary 2\"", "e \"obituary 3\"",
                                        "e \"obituary 4\""}),
              commands)
        << m_prints;
}

// A previewed segment starts with a reset of the snapshot data: the client's clock is put on its
// first snapshot, so the preview runs from the segment's times and not from where the film stood;
// the segment's later snapshots are deltas that leave the clock running.
TEST_F(DemoClipTest, APreviewPutsTheClientsClockOnTheSegmentsFirstSnapshot)
{
    ASSERT_TRUE(Read());
    RecordSegment(3);
    Cl().serverTimeDelta = 123456;
    Cl().serverTime = 0;
    Demo_PreviewSegment(0);
    ASSERT_TRUE(Demo_IsClipPreviewRunning());
    EXPECT_EQ(Cl().snap.serverTime - cls.realtime, Cl().serverTimeDelta);
    EXPECT_EQ(Cl().snap.serverTime, Cl().serverTime);
    EXPECT_FALSE(P().resetTimeAfterParse);
    int snapshots = 0;
    for (int i = 0; i < 20 && Demo_IsClipPreviewRunning(); ++i) {
        Cl().serverTimeDelta = 123456;
        if (!Read())
            continue;
        ++snapshots;
        EXPECT_EQ(123456, Cl().serverTimeDelta) << i;
    }
    EXPECT_GE(snapshots, 2);
}

// A preview plays the segment as it was recorded: the camera, its free-camera mode, a repositioned
// marker, the time and the viewed player stay as they are, each change with its refusal.
TEST_F(DemoClipTest, CameraChangesSeeksAndPlayerSwitchesAreRefusedWhileASegmentIsPreviewed)
{
    RecordSegment(2);
    const bool dolly = Dvar_GetBool(demo_enableDollyCam);
    Dvar_SetBool(demo_enableDollyCam, true);
    Demo_PreviewSegment(0);
    ASSERT_TRUE(Demo_IsClipPreviewRunning());
    P().cameraMode = DEMO_CAMERA_MODE_FREECAM;
    P().freeCameraMode = DEMO_FREE_CAMERA_EDIT;
    P().repositioningDollyCamMarker = 1;
    const struct {
        void (*change)();
        const char *refusal;
    } cases[] = {
        {[] { Demo_SwitchCamera(0); }, "We cannot switch camera in a demo that is being previewed\n"},
        {[] { Demo_SwitchFreeCameraMode(0, 1); }, "We cannot switch free camera mode in a demo that is being previewed\n"},
        {[] { Demo_ApplyDollyCamMarkerPosition(0, false); }, "We cannot apply marker positions when we are previewing.\n"},
    };
    for (const auto &c : cases) {
        EnginePrintCapture prints;
        c.change();
        EXPECT_EQ(1, prints.Count(c.refusal)) << prints.Text();
        EXPECT_EQ(DEMO_CAMERA_MODE_FREECAM, P().cameraMode) << c.refusal;
        EXPECT_EQ(DEMO_FREE_CAMERA_EDIT, P().freeCameraMode) << c.refusal;
        EXPECT_EQ(1, P().repositioningDollyCamMarker) << c.refusal;
    }
    // Seeking, switching players and jumping to a marker are refused the same way.
    P().repositioningDollyCamMarker = 0;
    P().dollyCamMarkerCount = 1;
    const int jumps = P().keyframeJumpCount;
    const int viewed = Demo_GetViewedClient();
    const struct {
        int cameraMode;
        void (*change)();
        const char *refusal;
    } moves[] = {
        {DEMO_CAMERA_MODE_FIRSTPERSON, [] { Demo_SwitchPlayer(1, -1); },
         "We cannot switch players in a demo that is being previewed\n"},
        {DEMO_CAMERA_MODE_FIRSTPERSON, [] { Demo_JumpForward(-1); }, "We cannot forward a demo that is being previewed\n"},
        {DEMO_CAMERA_MODE_FIRSTPERSON, [] { Demo_JumpBack(-1); }, "We cannot rewind a demo that is being previewed\n"},
        {DEMO_CAMERA_MODE_FREECAM, [] { Demo_JumpToDollyCamMarker(0, 0); }, "We cannot add markers when we are previewing.\n"},
    };
    for (const auto &c : moves) {
        P().cameraMode = c.cameraMode;
        EnginePrintCapture prints;
        c.change();
        EXPECT_EQ(1, prints.Count(c.refusal)) << prints.Text();
        EXPECT_EQ(jumps, P().keyframeJumpCount) << c.refusal;
        EXPECT_EQ(viewed, Demo_GetViewedClient()) << c.refusal;
        EXPECT_TRUE(Demo_IsClipPreviewRunning()) << c.refusal;
    }
    P().dollyCamMarkerCount = 0;
    Dvar_SetBool(demo_enableDollyCam, dolly);
}

// A preview plays the segment at its recorded speed: markers that ask for another speed (changed
// after the recording) do not set it, where outside the preview they do.
TEST_F(DemoClipTest, TheDollyMarkersSpeedIsNotAppliedWhileASegmentIsPreviewed)
{
    P().cameraMode = DEMO_CAMERA_MODE_FREECAM;
    P().freeCameraMode = DEMO_FREE_CAMERA_ROAM;
    RecordSegment(3);
    P().freeCameraMode = DEMO_FREE_CAMERA_DOLLY;
    P().dollyCamMarkerCount = 2;
    for (int i = 0; i < 2; ++i) {
        P().dollyCamMarkers[i] = {};
        P().dollyCamMarkers[i].time = i == 0 ? 0 : 100000;
        P().dollyCamMarkers[i].speedMode = 2; // fixed
        P().dollyCamMarkers[i].speedValue = 3.0f;
    }
    Demo_PreviewSegment(0);
    ASSERT_TRUE(Demo_IsClipPreviewRunning());
    int snapshots = 0;
    for (int i = 0; i < 20 && Demo_IsClipPreviewRunning(); ++i) {
        if (!Read())
            continue;
        ++snapshots;
        EXPECT_EQ(DEMO_CAMERA_MODE_FREECAM, P().cameraMode) << i;
        EXPECT_NEAR(1.0f, P().timeScale, 0.001f) << i; // the recorded 1, as 16 bits carry it
    }
    EXPECT_GE(snapshots, 3);
    // Back in the film the markers drive the speed again.
    Dvar_SetBool(demo_pause, false);
    P().cameraMode = DEMO_CAMERA_MODE_FREECAM;
    P().freeCameraMode = DEMO_FREE_CAMERA_DOLLY;
    ASSERT_TRUE(Read());
    EXPECT_EQ(3.0f, P().timeScale);
    P().dollyCamMarkerCount = 0;
}

// Leaving the dolly camera of a zombies film puts the free camera at the marker the time has
// reached (not after the last one), looking at its point, at rest.
TEST_F(DemoClipTest, AZombiesFilmLeavesTheDollyCameraAtTheMarkerReached)
{
    const bool dolly = Dvar_GetBool(demo_enableDollyCam);
    Dvar_SetBool(demo_enableDollyCam, true);
    demo.header.isZombies = 1;
    P().cameraMode = DEMO_CAMERA_MODE_FREECAM;
    P().dollyCamMarkerCount = 3;
    for (int i = 0; i < 3; ++i) {
        P().dollyCamMarkers[i] = {};
        P().dollyCamMarkers[i].time = 1000 * (i + 1);
        P().dollyCamMarkers[i].origin[0] = 100.0f * (i + 1);
        P().dollyCamMarkers[i].lookAt[0] = 100.0f * (i + 1);
        P().dollyCamMarkers[i].lookAt[1] = 10.0f; // looking along +y
    }
    const struct {
        int time;
        float x; // where the camera stands afterwards (5 where it was)
    } cases[] = {{2000, 200.0f}, {2500, 200.0f}, {3500, 5.0f}, {500, 5.0f}};
    for (const auto &c : cases) {
        P().freeCameraMode = DEMO_FREE_CAMERA_DOLLY;
        P().freeCamOrigin[0] = 5.0f;
        P().freeCamVelocity[0] = 7.0f;
        Cl().serverTime = c.time;
        EnginePrintCapture quiet;
        Demo_SwitchFreeCameraMode(0, 1);
        EXPECT_EQ(DEMO_FREE_CAMERA_ROAM, P().freeCameraMode) << c.time;
        EXPECT_EQ(c.x, P().freeCamOrigin[0]) << c.time;
        if (c.x != 5.0f) {
            EXPECT_NEAR(90.0f, P().freeCamAngles[1], 0.01f) << c.time;
            EXPECT_EQ(0.0f, P().freeCamVelocity[0]) << c.time;
        }
    }
    P().dollyCamMarkerCount = 0;
    demo.header.isZombies = 0;
    Dvar_SetBool(demo_enableDollyCam, dolly);
}

TEST_F(DemoClipTest, TheMarkerEditModeIsSkippedWhileASegmentRecords)
{
    const bool dolly = Dvar_GetBool(demo_enableDollyCam);
    Dvar_SetBool(demo_enableDollyCam, true);
    ASSERT_TRUE(Demo_StartClipRecord(0)) << m_prints;
    P().cameraMode = DEMO_CAMERA_MODE_FREECAM;
    P().freeCameraMode = DEMO_FREE_CAMERA_ROAM;
    P().freeCamAngles[1] = 30.0f;
    EnginePrintCapture quiet;
    Demo_SwitchFreeCameraMode(0, 1);
    EXPECT_EQ(DEMO_FREE_CAMERA_DOLLY, P().freeCameraMode);
    // The dolly camera's view is the path's: the client game's free-camera view flag is off.
    EXPECT_EQ(0, Demo_GetClientGameView(0)->viewFlag);
    Demo_SwitchFreeCameraMode(0, 0);
    EXPECT_EQ(DEMO_FREE_CAMERA_ROAM, P().freeCameraMode) << "back the other way, past the edit mode again";
    EXPECT_EQ(1, Demo_GetClientGameView(0)->viewFlag);
    EXPECT_EQ(30.0f, Cl().viewangles[1]) << "the client looks where the free camera does";
    Demo_SwitchFreeCameraMode(0, 0);
    EXPECT_EQ(DEMO_FREE_CAMERA_DOLLY, P().freeCameraMode);
    Dvar_SetBool(demo_enableDollyCam, dolly);
}

TEST_F(DemoClipTest, AClientSwitchReadFromAClipIsShownAtOnceOnTheClipsTimeline)
{
    // The writer's form: client 1 with its state as a delta against the viewed client's.
    const player_state_t *base = Demo_GetLastPlayerState(Demo_GetViewedClient());
    ASSERT_NE(base, nullptr);
    static player_state_t next;
    next = *base;
    next.origin[0] = 77.0f;
    next.hud.current[0].type = HE_TYPE_TIMER_UP;
    next.hud.current[0].time = 30000;
    const int time = Cl().snap.serverTime;
    uint8_t data[16384];
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    MSG_WriteByte(&msg, DEMO_CLIP_CMD_SET_CLIENT);
    MSG_WriteByte(&msg, 1);
    MSG_WriteBit1(&msg);
    SnapshotWriteInfo info = {};
    info.clientNum = -1;
    info.archived = true;
    info.useDemoTables = true;
    MSG_WriteDeltaPlayerstate(&info, &msg, time, base, &next);
    ASSERT_FALSE(msg.overflowed);

    demo.header.isClip = 1;
    P().lastRecordedServerTime = 90000;
    P().clipSnapshotTime = 300;
    msg_t read;
    MSG_InitReadOnly(&read, data, msg.cursize);
    EXPECT_EQ(Demo_ReadClipCommand(0, &read, true), DEMO_CLIP_CMD_SET_CLIENT);
    demo.header.isClip = 0;
    EXPECT_EQ(Demo_GetViewedClient(), 1);
    EXPECT_EQ(Cl().snap.ps.origin[0], 77.0f);
    EXPECT_EQ(300 - Cl().snap.ps.hud.current[0].time, 60000) << "the timer shows the minute it showed in the match";
    EXPECT_EQ(Demo_GetLastPlayerState(1)->hud.current[0].time, 30000) << "the delta base keeps the recorded time";
}


TEST_F(DemoClipTest, TheClipTimeMovesWithEachFrameOfARecordingAndOfAPlayingClip)
{
    // Nothing records: the frames leave the timeline.
    Demo_Frame(100, 100);
    EXPECT_EQ(P().clipTime, 0);
    ASSERT_TRUE(Demo_StartClipRecord(0));
    // Frames between snapshots count too, by their real length, paused or not.
    Demo_Frame(16, 48);
    Demo_Frame(17, 51);
    EXPECT_EQ(P().clipTime, 33);
    Dvar_SetBool(demo_pause, true);
    Demo_Frame(16, 48);
    EXPECT_EQ(P().clipTime, 49);
    Dvar_SetBool(demo_pause, false);
    // A movie render runs on the scaled frame time.
    demo.playMode |= DEMO_PLAY_MODE_RENDER_MOVIE;
    Demo_Frame(16, 48);
    EXPECT_EQ(P().clipTime, 97);
    demo.playMode = 0;
    Demo_StopClipRecord(0);
    Demo_SaveSegment(false);
    EXPECT_EQ(P().segments[0].duration, 97);
    Dvar_SetBool(demo_pause, false);

    // A clip file plays on unless paused.
    demo.header.isClip = 1;
    P().clipPaused = 0;
    const int before = P().clipTime;
    Demo_Frame(20, 20);
    EXPECT_EQ(P().clipTime, before + 20);
    Dvar_SetBool(demo_pause, true);
    Demo_Frame(20, 20);
    EXPECT_EQ(P().clipTime, before + 20);
    demo.header.isClip = 0;
}

TEST_F(DemoClipTest, TheFilmsEndStopsTheRecordingSegmentAndOpensTheSaveMenu)
{
    DemoTheaterMenus menus;
    ASSERT_TRUE(Demo_StartClipRecord(0));
    for (int i = 0; i < 100 && !Demo_IsCompleted(); ++i) {
        Read();
        Demo_Frame(100, 100);
    }
    ASSERT_TRUE(Demo_IsCompleted()) << m_prints;
    EXPECT_FALSE(Demo_IsClipRecording());
    EXPECT_EQ(Demo_GetClipState(), DEMO_CLIP_STATE_STOPPED);
    EXPECT_TRUE(P().pendingSegmentSave);
    EXPECT_TRUE(menus.IsOpen("demo_save_clip"));
    EXPECT_TRUE(Dvar_GetBool(demo_pause));
    const int duration = P().clipTime;
    Demo_SaveSegment(false);
    ASSERT_EQ(Demo_GetSegmentCount(), 1);
    EXPECT_EQ(P().segments[0].duration, duration);
    EXPECT_GT(P().segments[0].size, 0);
    // The completed film stays at its end.
    EXPECT_TRUE(Demo_IsCompleted());
}

TEST_F(DemoClipTest, AMovieRenderJumpsToTheStartOnceItsFirstKeyframeIsKnown)
{
    CmdText &text = cmd_textArray[0];
    text.cmdsize = 0;
    demo.renderMovieStarted = 1;
    P().currentKeyframe = -1;
    Demo_Frame(16, 16);
    EXPECT_EQ(text.cmdsize, 0);
    P().currentKeyframe = 0;
    Demo_Frame(16, 16);
    Demo_Frame(16, 16);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(text.data), static_cast<size_t>(text.cmdsize)),
              "demo_jumptostart\n");
    EXPECT_TRUE(demo.jumpedToStart);
    text.cmdsize = 0;
    demo.renderMovieStarted = 0;
}


TEST_F(DemoClipTest, ThePlaybackPredicatesAnswerFromTheRecordAndAClipsCommands)
{
    EXPECT_FALSE(Demo_IsGameHudHidden());
    EXPECT_FALSE(Demo_IsCorpseAnimIndex(3, 12));
    P().corpseAnimIndex[3] = 12;
    EXPECT_TRUE(Demo_IsCorpseAnimIndex(3, 12));
    EXPECT_FALSE(Demo_IsCorpseAnimIndex(3, 11));
    // A clip's hide-HUD command hides the game HUD of the clip as it played when recorded.
    demo.header.isClip = 1;
    uint8_t hide[] = {DEMO_CLIP_CMD_HIDE_GAME_HUD, 1};
    msg_t read;
    MSG_InitReadOnly(&read, hide, sizeof(hide));
    Demo_ReadClipCommand(0, &read, true);
    EXPECT_TRUE(Demo_IsGameHudHidden());
    demo.header.isClip = 0;
    demo.playMode = DEMO_PLAY_MODE_RENDER_MOVIE;
    EXPECT_TRUE(Demo_IsRenderMovieMode());
    Cmd_ExecuteLineNoItem(0, 0, "demo_clearrenderflag");
    EXPECT_FALSE(Demo_IsRenderMovieMode());
    // While the record is not inited every predicate is false.
    demo.playbackInited = 0;
    EXPECT_FALSE(Demo_IsGameHudHidden());
    EXPECT_FALSE(Demo_IsCorpseAnimIndex(3, 12));
    EXPECT_FALSE(Demo_IsEntityHiddenFromViewer(20));
    EXPECT_EQ(Demo_GetClipTime(), 0);
    EXPECT_EQ(Demo_GetSegmentCount(), 0);
    demo.playbackInited = 1;
}


// What the theater's keyboard hands back: names for the segment waiting in the save menu (which
// keeps it), the clip and the screenshot, the file share's film, the custom game and the emblem;
// a cancelled text shows its error instead.
class DemoKeyboardTest : public DemoClipTest {
protected:
    void SetUp() override
    {
        DemoClipTest::SetUp();
        m_menus.emplace();
        cmd_textArray[0].cmdsize = 0;
        *Demo_GetClipFileInfo() = {};
        *Demo_GetScreenshotFileInfo() = {};
    }
    void TearDown() override
    {
        cmd_textArray[0].cmdsize = 0;
        m_menus.reset();
        DemoClipTest::TearDown();
    }
    static void Type(const std::string &mode, const char *text)
    {
        DemoTestEnv_RunCommand("demo_keyboard " + mode);
        cmd_textArray[0].cmdsize = 0;
        Demo_KeyboardComplete(0, text, false, "");
    }
    std::optional<DemoTheaterMenus> m_menus;
};

TEST_F(DemoKeyboardTest, TheTypedNameKeepsTheWaitingSegment)
{
    ASSERT_TRUE(Demo_StartClipRecord(0));
    ASSERT_TRUE(Read());
    Demo_Frame(100, 100);
    Demo_StopClipRecord(0);
    ASSERT_TRUE(UI_IsMenuOpenAndVisible(0, "demo_save_clip"));
    ASSERT_TRUE(CL_GetLocalClientState(0)->keyCatchers & DEMO_THEATER_KEY_CATCHER);
    DemoTestEnv_RunCommand("demo_keyboard segmentName");
    Demo_KeyboardComplete(0, "A long segment name of more than forty-eight characters", false, "");
    EXPECT_FALSE(UI_IsMenuOpenAndVisible(0, "demo_save_clip"));
    EXPECT_FALSE(CL_GetLocalClientState(0)->keyCatchers & DEMO_THEATER_KEY_CATCHER);
    EXPECT_EQ(Demo_GetKeyboardSegmentIndex(), -1) << "the keyboard is reset";
    {
        EnginePrintCapture quiet;
        Cbuf_Execute(0, 0);
    }
    ASSERT_EQ(Demo_GetSegmentCount(), 1);
    EXPECT_STREQ(P().segments[0].name, "A long segment name of more than forty-eight ch");
    Dvar_SetBool(demo_pause, false);
    // Naming a saved segment by its index renames it and queues nothing.
    Type("segmentName 0", "Second try");
    EXPECT_STREQ(P().segments[0].name, "Second try");
    EXPECT_EQ(cmd_textArray[0].cmdsize, 0);
}

TEST_F(DemoKeyboardTest, ClipScreenshotFilmAndEmblemTakeTheirNamesAndDescriptions)
{
    Type("clipName", "Rooftop run, the whole thing");
    Type("clipDesc", "Two kills");
    const DemoFileInfo *clip = Demo_GetClipFileInfo();
    EXPECT_STREQ(clip->name, "Rooftop run, the whol");
    EXPECT_TRUE(clip->nameChanged);
    EXPECT_STREQ(clip->description, "Two kills");
    EXPECT_TRUE(clip->descriptionChanged);
    Type("SCREENSHOTNAME", "Sunset");
    EXPECT_STREQ(Demo_GetScreenshotFileInfo()->name, "Sunset");
    EXPECT_TRUE(Demo_GetScreenshotFileInfo()->nameChanged);
    Type("filmName", "Final round");
    Type("filmDesc", "Overtime");
    EXPECT_STREQ(LiveFileShare_GetPendingName(), "Final round");
    EXPECT_STREQ(LiveFileShare_GetPendingDescription(), "Overtime");
    Type("emblemName", "Wolf");
    EXPECT_STREQ(g_emblemEditor.name, "Wolf");
    g_emblemEditor.name[0] = 0;
    LiveFileShare_SetPendingName("");
    LiveFileShare_SetPendingDescription("");
}

TEST_F(DemoKeyboardTest, ACancelledTextShowsItsErrorAndChangesNothing)
{
    DemoTestEnv_RunCommand("demo_keyboard clipName");
    Demo_KeyboardComplete(0, "Rude", true, "MENU_OFFENSIVETEXT");
    EXPECT_TRUE(UI_IsMenuOpenAndVisible(0, "demo_error"));
    EXPECT_STREQ(Dvar_GetString(demo_errortitle), "MENU_ERROR");
    EXPECT_STREQ(Dvar_GetString(demo_errormessage), "MENU_OFFENSIVETEXT");
    EXPECT_FALSE(Demo_GetClipFileInfo()->nameChanged);
    Dvar_SetBool(demo_pause, false);
    DemoTestEnv_RunCommand("demo_keyboard filmName");
    Demo_KeyboardComplete(0, "", true, "MENU_INVALIDCHARS");
    EXPECT_STREQ(com_errorMessage, "MENU_INVALIDCHARS");
    EXPECT_STREQ(LiveFileShare_GetPendingName(), "");
    EXPECT_STREQ(Demo_GetKeyboardTitle(), "");
}

} // namespace
