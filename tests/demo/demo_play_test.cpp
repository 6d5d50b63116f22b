// Playback of films written the recorder's way into local client 0's records: blocks read on
// across their ends, snapshots merged into the ring with their entity masks, reliable commands
// filtered by the viewed client, refusals of what a recording cannot hold, time and the viewed
// client.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame_mp/cg_local_mp.h"
#include "client/cl_gamestate.h"
#include "client/client.h"
#include "demo/demo.h"
#include "demo/demo_dvars.h"
#include "demo/demo_format.h"
#include "demo/demo_camera.h"
#include "demo/demo_play.h"
#include "demo/demo_playback.h"
#include "demo/demo_clip.h"
#include "demo/demo_controls.h"
#include "demo/demo_lobby.h"
#include "demo/demo_reel.h"
#include "qcommon/dvar.h"
#include "qcommon/msg.h"
#include "server/server.h"
#include "support/client_harness.h"
#include "support/demo_playback_fixture.h"
#include "support/live_test_support.h"
#include "live/live_base.h"
#include "support/string_table_builder.h"
#include "universal/com_constantconfigstrings.h"

namespace {

class DemoPlayTest : public DemoPlaybackFixture {};

// Snapshot i of a short film: 100 ms apart, each after the first delta-coded against the one
// before, entity 20 moving along x and entity 40 standing.
DemoFilmSnapshot StepSnapshot(int i, const player_state_t &ps)
{
    DemoFilmSnapshot s;
    s.serverTime = 1000 + 100 * i;
    s.deltaByte = i == 0 ? 0 : 1;
    s.playerStates[0] = ps;
    s.entities = {{DemoFilm_Entity(20, 2, 1.0f + i), 1u}, {DemoFilm_Entity(40, 2, 5.0f), 1u}};
    return s;
}

// The profile printed when the film stops counts what its snapshots' entity and client sections
// took, once per snapshot read.
TEST_F(DemoPlayTest, TheProfileCountsTheEntitiesAndClientsOfEachSnapshotRead)
{
    DemoFilmBuilder film;
    ASSERT_TRUE(Start(Film(film, 3, [&](int i) {
        DemoFilmSnapshot s = StepSnapshot(i, player_state_t{});
        s.clients = {ClientHarness_ClientState(0, 1)};
        film.Snapshot(s);
    }))) << m_prints;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Read()) << i << com_errorMessage;
    for (const demoProfileKind_t kind : {DEMO_PROFILE_ENTITIES, DEMO_PROFILE_CLIENTS}) {
        EXPECT_EQ(3, demo.profile[kind].count) << kind;
        EXPECT_GT(demo.profile[kind].bytes, 0) << kind;
    }
    EXPECT_GT(demo.profile[DEMO_PROFILE_ENTITIES].bytes, demo.profile[DEMO_PROFILE_CLIENTS].bytes);
    DemoTestEnv_SetInt(demo_debug, DEMO_DEBUG_BLOCKS);
    EnginePrintCapture prints;
    Demo_Stop(0);
    EXPECT_TRUE(prints.Saw("Entities : Count: 3 Size: ")) << prints.Text();
    EXPECT_TRUE(prints.Saw("Clients : Count: 3 Size: ")) << prints.Text();
    DemoTestEnv_SetInt(demo_debug, 0);
}

TEST_F(DemoPlayTest, MessagesReadOnAcrossBlocksIntoTheSnapshotRingUntilTheEnd)
{
    DemoFilmBuilder film;
    player_state_t ps = {};
    ps.origin[0] = 64.0f;
    const std::vector<uint8_t> bytes = Film(film, 3, [&](int i) {
        ps.origin[1] = static_cast<float>(i);
        DemoFilmSnapshot s = StepSnapshot(i, ps);
        if (i == 2)
            s.entities.pop_back();
        film.Snapshot(s);
    });
    ASSERT_TRUE(Start(bytes)) << m_prints << com_errorMessage;
    EXPECT_EQ(0, Demo_GetViewedClient());
    // The queued map-name config string.
    EXPECT_EQ(0, LastCommand().rfind("2 1060 \"", 0)) << LastCommand();

    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Read()) << i << m_prints << com_errorMessage;
        EXPECT_EQ(1000 + 100 * i, Cl().snap.serverTime);
        EXPECT_EQ(2 + i, Cl().snap.messageNum);
        EXPECT_EQ(64.0f, Cl().snap.ps.origin[0]);
        EXPECT_EQ(static_cast<float>(i), Cl().snap.ps.origin[1]);
    }
    EXPECT_EQ((std::vector<int>{20}), SnapshotEntities());
    EXPECT_EQ(3.0f, Cl().parseEntities[Cl().snap.parseEntitiesNum % Cl().parseEntityCount].lerp.pos.trBase[0]);
    EXPECT_FALSE(Read());
    EXPECT_TRUE(Demo_IsCompleted());
    EXPECT_FALSE(Read());
}

// A film as the server records it: its game state, then snapshots delta-coded against the one
// before, each message ended by one end marker. A client in the lists leaves the bit stream on a
// byte boundary, where a second end marker after the snapshot was read as the next message type
// (the film was refused, or read on out of step until ReadEntities refused it).
TEST_F(DemoPlayTest, AFilmWithItsGameStateAndDeltaCodedSnapshotsPlaysToTheEnd)
{
    StringTableBuilder fallback("mp/defaultStringTable.csv", {});
    ClientHarness_BeginWithoutConstantConfigStrings(&fallback);
    m_client.AllocateLocalClients();
    DemoFilmBuilder film;
    film.BeginMessage(1);
    ClientHarness_WriteGameState(film.Msg(), {});
    film.EndMessage();
    film.EndBlock();
    player_state_t ps = {};
    for (int i = 0; i < 3; ++i) {
        film.BeginMessage(2 + i);
        ps.origin[0] = static_cast<float>(i);
        DemoFilmSnapshot s = StepSnapshot(i, ps);
        s.clients = {ClientHarness_ClientState(0, 1)};
        film.Snapshot(s);
        film.EndMessage();
        if (i < 2)
            film.EndBlock();
    }
    ASSERT_TRUE(Start(film.Finish(m_footer))) << m_prints << com_errorMessage;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Read()) << i << m_prints << com_errorMessage;
        EXPECT_EQ(1000 + 100 * i, Cl().snap.serverTime);
        EXPECT_EQ(static_cast<float>(i), Cl().snap.ps.origin[0]);
        EXPECT_EQ((std::vector<int>{20, 40}), SnapshotEntities()) << i;
        EXPECT_EQ(1, Cl().snap.numClients);
    }
    bool raised = true;
    EXPECT_FALSE(Read(&raised));
    EXPECT_FALSE(raised) << com_errorMessage;
    EXPECT_TRUE(Demo_IsCompleted());
    ClientHarness_EndConfigStrings();
}

// A film holds no message lengths: the game state's message is read to its end marker, so that
// the next message starts right after it (the marker left behind was read as the next message's
// type, refusing the film).
TEST_F(DemoPlayTest, TheGameStatesMessageIsReadToItsEndMarker)
{
    StringTableBuilder fallback("mp/defaultStringTable.csv", {});
    ClientHarness_BeginWithoutConstantConfigStrings(&fallback);
    ASSERT_TRUE(StartStillFilm()) << m_prints << com_errorMessage;
    static uint8_t buffer[0x10000];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    MSG_WriteLong(&msg, 0);
    ClientHarness_WriteGameState(&msg, {});
    // What follows the message's end marker.
    MSG_WriteByte(&msg, 0x5a);
    msg_t read;
    MSG_InitReadOnly(&read, buffer, msg.cursize);
    Demo_ParseServerMessage(0, &read, DEMO_MSG_SERVER_MESSAGE, 1);
    EXPECT_FALSE(read.overflowed);
    EXPECT_EQ(0x5a, MSG_ReadByte(&read));
    ClientHarness_EndConfigStrings();
}

TEST_F(DemoPlayTest, EntityMasksFollowTheFilmAndDeltaByteZeroTakesBaselines)
{
    DemoFilmBuilder film;
    const std::vector<uint8_t> bytes = Film(film, 3, [&](int i) {
        DemoFilmSnapshot s;
        s.serverTime = 1000 + 100 * i;
        s.deltaByte = i == 0 ? 0 : 1;
        if (i == 0) {
            s.entities = {{DemoFilm_Entity(20, 2, 1.0f), 1u}, {DemoFilm_Entity(21, 2, 2.0f), 2u},
                          {DemoFilm_Entity(22, 2, 3.0f), 1u}};
        } else if (i == 1) {
            // 20 removed without a mask, 21 removed with one, 22 kept with its mask.
            s.entities = {{DemoFilm_Entity(22, 2, 4.0f), 1u}};
            s.removalMasks[21] = 1u;
        } else {
            s.deltaByte = 0;
            s.entities = {{DemoFilm_Entity(22, 2, 4.0f), 1u}, {DemoFilm_Entity(30, 2, 9.0f), 3u}};
        }
        film.Snapshot(s);
    });
    ASSERT_TRUE(Start(bytes)) << m_prints << com_errorMessage;
    ASSERT_TRUE(Read());
    EXPECT_FALSE(Demo_IsEntityHiddenFromViewer(20));
    EXPECT_TRUE(Demo_IsEntityHiddenFromViewer(21));
    ASSERT_TRUE(Read());
    EXPECT_EQ((std::vector<int>{22}), SnapshotEntities());
    EXPECT_TRUE(Demo_IsEntityHiddenFromViewer(20)) << "a removal without a mask clears it";
    EXPECT_FALSE(Demo_IsEntityHiddenFromViewer(21)) << "the mask that follows the removal";
    EXPECT_FALSE(Demo_IsEntityHiddenFromViewer(22)) << "a kept entity keeps its mask";
    ASSERT_TRUE(Read()) << com_errorMessage;
    EXPECT_EQ((std::vector<int>{22, 30}), SnapshotEntities());
    EXPECT_EQ(4.0f, Cl().parseEntities[Cl().snap.parseEntitiesNum % Cl().parseEntityCount].lerp.pos.trBase[0]);
    Dvar_SetInt(demo_client, 1);
    EXPECT_TRUE(Demo_IsEntityHiddenFromViewer(22));
    EXPECT_FALSE(Demo_IsEntityHiddenFromViewer(30));
}

TEST_F(DemoPlayTest, CommandsReachTheClientOnlyForTheViewedClient)
{
    struct Case {
        uint32_t mask;
        const char *text;
        int camera;
        bool delivered;
    } cases[] = {
        {1u, "e \"hello\"", DEMO_CAMERA_MODE_FIRSTPERSON, true},
        {2u, "e \"other\"", DEMO_CAMERA_MODE_FIRSTPERSON, false},
        {1u, "B 12", DEMO_CAMERA_MODE_FIRSTPERSON, true},
        {1u, "B 12", DEMO_CAMERA_MODE_FREECAM, false},
        {3u, "B 12", DEMO_CAMERA_MODE_FREECAM, true},
    };
    for (const Case &c : cases) {
        DemoTestEnv_Reset();
        m_client.AllocateLocalClients();
        DemoFilmBuilder film;
        const std::vector<uint8_t> bytes = Film(film, 1, [&](int) { film.ServerCommand(c.mask, c.text); });
        ASSERT_TRUE(Start(bytes)) << m_prints;
        Demo_SetCameraMode(0, c.camera);
        const int before = Clc().serverCommandSequence;
        ASSERT_TRUE(Read()) << c.text;
        EXPECT_EQ(c.delivered ? before + 1 : before, Clc().serverCommandSequence) << c.text << " " << c.camera;
        if (c.delivered) {
            EXPECT_EQ(c.text, LastCommand());
        }
        Demo_Stop(0);
    }
}

TEST_F(DemoPlayTest, AnAcknowledgeFarBehindOrAnUnknownByteLeavesTheRestOfTheBlockUnread)
{
    DemoFilmBuilder film;
    film.BeginMessage(1);
    film.EndMessage();
    film.EndBlock();
    film.BeginMessage(2, 10);
    film.ServerCommand(1u, "e \"skipped\"");
    film.EndMessage();
    film.BeginMessage(3, 300);
    film.ServerCommand(1u, "e \"next message\"");
    film.EndMessage();
    film.EndBlock();
    film.BeginMessage(4, 300);
    film.Byte(99);
    film.ServerCommand(1u, "e \"after\"");
    film.EndMessage();
    film.EndBlock();
    film.BeginMessage(5, 300);
    film.ServerCommand(1u, "e \"read\"");
    film.EndMessage();
    ASSERT_TRUE(Start(film.Finish(m_footer)));
    Clc().reliableSequence = 300;
    const int before = Clc().serverCommandSequence;
    ASSERT_TRUE(Read());
    EXPECT_EQ(300, Clc().reliableAcknowledge);
    EXPECT_EQ(before, Clc().serverCommandSequence);
    ASSERT_TRUE(Read()) << com_errorMessage;
    EXPECT_EQ(4, Clc().serverMessageSequence);
    EXPECT_EQ(before, Clc().serverCommandSequence);
    EXPECT_NE(std::string::npos, m_prints.find("CL_ParseDemoServerMessage: Illegible server message 99\n"))
        << m_prints;
    ASSERT_TRUE(Read()) << com_errorMessage;
    EXPECT_EQ(before + 1, Clc().serverCommandSequence);
    EXPECT_EQ("e \"read\"", LastCommand());
}

TEST_F(DemoPlayTest, FilmsARecordingCannotHoldAreRefused)
{
    struct Case {
        const char *name;
        DemoFilmSnapshot snapshot;
        const char *error;
    };
    DemoFilmSnapshot unterminated;
    unterminated.spawnDebug = true;
    unterminated.spawnDebugTerminated = false;
    DemoFilmSnapshot longSpawnDebug;
    longSpawnDebug.spawnDebug = true;
    longSpawnDebug.spawnDebugLength = DEMO_SPAWN_DEBUG_BUFFER_SIZE + 1;
    DemoFilmSnapshot clientBeyond;
    clientBeyond.clients = {ClientHarness_ClientState(6, 1)};
    const Case cases[] = {
        {"spawn debug without its end", unterminated, "End of spawn debug buffer not found. This is terminal."},
        {"spawn debug too long", longSpawnDebug, "EXE_ERR_INVALID_DEMO_FILE"},
        {"client index beyond the film's clients", clientBeyond, "EXE_ERR_INVALID_DEMO_FILE"},
    };
    for (const Case &c : cases) {
        DemoTestEnv_Reset();
        m_client.AllocateLocalClients();
        DemoFilmBuilder film(4);
        const std::vector<uint8_t> bytes = Film(film, 1, [&](int) { film.Snapshot(c.snapshot); });
        ASSERT_TRUE(Start(bytes)) << c.name;
        bool raised = false;
        EXPECT_FALSE(Read(&raised)) << c.name;
        EXPECT_TRUE(raised) << c.name;
        EXPECT_STREQ(c.error, com_errorMessage) << c.name;
        Demo_Stop(0);
    }
}

TEST_F(DemoPlayTest, ConfigStringsPastTheClientsStoreAreRefused)
{
    // Three config strings naming one long constant row fill more than the 64 KiB store.
    const std::string longRow(30000, 'x');
    StringTableBuilder table("mp/defaultStringTable.csv", {{""}, {longRow}});
    ClientHarness_BeginWithoutConstantConfigStrings(&table);
    CCS_LoadConstantConfigStrings("mp_film", "tdm");
    ASSERT_EQ(longRow, CCS_GetConstConfigString(1));
    DemoFilmBuilder film;
    const std::vector<uint8_t> bytes = Film(film, 1, [&](int) {
        msg_t *msg = film.Msg();
        film.Byte(2);
        for (int i = 0; i < 3; ++i) {
            MSG_WriteBit1(msg);
            MSG_WriteSignedGamma(msg, i == 0 ? 1 : 0);
        }
        MSG_WriteBit0(msg);
        MSG_WriteBit1(msg);
        MSG_WriteGamma(msg, 2806 - 3 - 1);
    });
    ASSERT_TRUE(Start(bytes)) << m_prints;
    bool raised = false;
    EXPECT_FALSE(Read(&raised));
    EXPECT_TRUE(raised);
    EXPECT_NE(nullptr, std::strstr(com_errorMessage, "MAX_GAMESTATE_CHARS exceeded")) << com_errorMessage;
    ClientHarness_EndConfigStrings();
}

// A keyframe's table (any config-string message) changes strings under a running client game:
// the level time, config string 22, the fog and the compass are applied again, not only the
// server information.
TEST_F(DemoPlayTest, ConfigStringsReadFromTheFilmReachTheClientGamesHandlers)
{
    CL_StoreConfigString(12, "4500");
    CL_StoreConfigString(22, "7");
    CL_StoreConfigString(1058, "90");
    CL_StoreConfigString(1059, "compass_map 0 0 100 200");
    DemoFilmBuilder film;
    const std::vector<uint8_t> bytes = Film(film, 1, [&](int) { Demo_WriteConfigStrings(film.Msg()); });
    CL_ClearConfigStrings();
    ASSERT_TRUE(Start(bytes)) << m_prints;
    CG_AllocLocalClientRecords();
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    EXPECT_TRUE(Read()) << m_prints << com_errorMessage;
    EXPECT_EQ(4500, CG_GetLocalClientStatics(0)->configString12);
    EXPECT_EQ(7, CG_GetLocalClientStatics(0)->configString22);
    const CgHudGlobals &hud = *CG_GetHudGlobals(0);
    EXPECT_EQ(90.0f, hud.compassNorthYaw);
    EXPECT_NE(1000.0f, hud.compassMapWorldSize[0]);
    CG_FreeLocalClientRecords();
}

// The server's delta coders (and the client scripts' map centre) follow the film's map centre,
// from its gamestate, its config strings or a later config-string command, once a snapshot is
// read; a keyframe's full snapshot applies it again.
TEST_F(DemoPlayTest, ReadingASnapshotGivesTheServerTheFilmsMapCentre)
{
    float saved[3];
    std::memcpy(saved, svs.mapCenter, sizeof(saved));
    enum Road { GAMESTATE, CONFIG_STRINGS, COMMAND };
    const struct {
        const char *name;
        Road road;
    } cases[] = {{"gamestate", GAMESTATE}, {"config strings", CONFIG_STRINGS}, {"command", COMMAND}};
    for (const auto &c : cases) {
        DemoTestEnv_Reset();
        StringTableBuilder fallback("mp/defaultStringTable.csv", {});
        ClientHarness_BeginWithoutConstantConfigStrings(&fallback);
        m_client.AllocateLocalClients();
        CL_StoreConfigString(CS_MAP_CENTER, "4096 -8192 512");
        DemoFilmBuilder film;
        const std::vector<uint8_t> bytes = Film(film, 2, [&](int i) {
            if (i == 1) {
                film.Snapshot(StepSnapshot(0, player_state_t{}));
            } else if (c.road == GAMESTATE) {
                ClientGameStateSpec spec;
                spec.mapCenter = "4096 -8192 512";
                ClientHarness_WriteGameState(film.Msg(), spec);
            } else if (c.road == COMMAND) {
                film.ServerCommand(1u, "2 13 4096 -8192 512");
            } else {
                Demo_WriteConfigStrings(film.Msg());
            }
        });
        CL_ClearConfigStrings();
        svs.mapCenter[0] = svs.mapCenter[1] = svs.mapCenter[2] = 0.0f;
        ASSERT_TRUE(Start(bytes)) << m_prints;
        ASSERT_TRUE(Read()) << c.name << m_prints << com_errorMessage;
        EXPECT_EQ(0.0f, MSG_GetMapCenter()[0]) << c.name << ": not before a snapshot";
        ASSERT_TRUE(Read()) << c.name << m_prints << com_errorMessage;
        EXPECT_EQ(4096.0f, MSG_GetMapCenter()[0]) << c.name;
        EXPECT_EQ(-8192.0f, MSG_GetMapCenter()[1]) << c.name;
        EXPECT_EQ(512.0f, MSG_GetMapCenter()[2]) << c.name;

        svs.mapCenter[0] = svs.mapCenter[1] = svs.mapCenter[2] = 0.0f;
        static uint8_t buffer[DEMO_MSG_BUFFER_SIZE];
        msg_t full;
        MSG_Init(&full, buffer, sizeof(buffer));
        Demo_GenerateUncompressedSnapshot(0, &full, true);
        EXPECT_EQ(-8192.0f, MSG_GetMapCenter()[1]) << c.name << ": full snapshot";
        Demo_Stop(0);
        ClientHarness_EndConfigStrings();
    }
    std::memcpy(svs.mapCenter, saved, sizeof(saved));
}

TEST_F(DemoPlayTest, TimeScaleAndPause)
{
    DemoFilmBuilder film;
    ASSERT_TRUE(Start(Film(film, 1, [](int) {})));
    Demo_SetTimeScale(2.0f);
    EXPECT_EQ(2.0f, Demo_GetPlaybackTimeScale());
    Demo_SetTimeScale(-1.0f);
    EXPECT_EQ(2.0f, Demo_GetPlaybackTimeScale());
    EXPECT_FALSE(Demo_IsTimePaused());
    Demo_TogglePause();
    EXPECT_TRUE(Demo_IsTimePaused());
    Demo_TogglePause();
    EXPECT_FALSE(Demo_IsTimePaused());

    ASSERT_TRUE(Read());
    EXPECT_FALSE(Read());
    ASSERT_TRUE(Demo_IsCompleted());
    EXPECT_TRUE(Demo_IsTimePaused());
    EnginePrintCapture prints;
    Demo_SetTimeScale(0.5f);
    EXPECT_EQ(2.0f, Demo_GetPlaybackTimeScale());
    EXPECT_NE(std::string::npos, prints.Text().find("We cannot timescale in a demo that is completed.\n"));
}

TEST_F(DemoPlayTest, TheViewedClientIsChosenFromTheFooterAndSwitchesByDirection)
{
    // No default client and nobody connected yet: whoever connects soonest.
    m_footer.players = {{0, 2, 0x11, 5000, 0}, {1, 3, 0x22, 2000, 0}};
    DemoFilmBuilder film(4, -1);
    ASSERT_TRUE(Start(Film(film, 1, [](int) {}))) << m_prints;
    EXPECT_EQ(3, Demo_GetViewedClient());

    EXPECT_TRUE(Demo_SwitchViewedClient(1, 0, 0, false));
    EXPECT_EQ(1, Demo_GetViewedClient());
    EXPECT_TRUE(Demo_IsPlayerSwitched());
    EXPECT_FALSE(Demo_SwitchViewedClient(1, 0, 0, false));
    // demo_client is kept within the film's clients wherever it indexes.
    Dvar_SetInt(demo_client, 17);
    EXPECT_EQ(3, Demo_GetViewedClient());
}

// The film is seen through the eyes of the player the footer names by the signed-in viewer's id
// (or the id demo_playbackClientXUID gives); with nobody signed in, the header's default client.
TEST_F(DemoPlayTest, TheViewedClientIsTheSignedInViewersOwnElseTheDefault)
{
    m_footer.players = {{0, 2, 0x11, 0, 0}, {1, 3, 0x22, 0, 0}};
    DemoFilmBuilder film(4, 1);
    ASSERT_TRUE(Start(Film(film, 1, [](int) {}))) << m_prints;
    EXPECT_EQ(1, Demo_GetViewedClient());
    Dvar_SetString(demo_playbackClientXUID, "34");
    Demo_ChooseViewedClient(0, -1);
    EXPECT_EQ(1, Demo_GetViewedClient()) << "nobody signed in: the default client, whatever the dvar names";
    {
        LiveTestSignIn signIn;
        ASSERT_TRUE(Live_IsSignedIn(0));
        demo.footer.connectedPlayers[0].xuid = Live_GetXuid(0);
        Demo_ChooseViewedClient(0, -1);
        EXPECT_EQ(3, Demo_GetViewedClient()) << "the dvar's id";
        Dvar_SetString(demo_playbackClientXUID, "");
        Demo_ChooseViewedClient(0, -1);
        EXPECT_EQ(2, Demo_GetViewedClient()) << "the viewer's own id";
        signIn.signOut();
    }
    Dvar_SetString(demo_playbackClientXUID, "");
}

TEST_F(DemoPlayTest, TheClientGameTakesTheViewedClientAndShowsAChangedWeapon)
{
    ASSERT_TRUE(StartStillFilm());
    CG_AllocLocalClientRecords();
    CgameGlobals &cg = *CG_GetLocalClientGlobals(0);
    cg.clientNum = 0;
    const struct {
        int time;
        int clientNum;
        uint32_t weapon;
        int shownCg; // the client game's client number afterwards
        int notifiedAt;
    } steps[] = {
        {100, 2, 7, 2, 100},   // a new client with another weapon: shown
        {200, 3, 7, 3, 100},   // the same weapon is not shown again
        {300, 200, 9, 3, 100}, // a state the client game's gate refuses (a number outside the clients) is not shown
    };
    for (const auto &st : steps) {
        cg.time = st.time;
        player_state_t ps = {};
        ps.clientNum = st.clientNum;
        ps.weapon.weaponData = st.weapon;
        ps.pm_flags = 0x800;
        Demo_ApplyViewedPlayerState(0, ps);
        EXPECT_EQ(cg.clientNum, st.shownCg) << st.time;
        EXPECT_EQ(cg.weaponSelect.weaponData, st.time == 300 ? 7u : st.weapon) << st.time;
        EXPECT_EQ(cg.menuNotifyTime[1], st.notifiedAt) << st.time;
        EXPECT_EQ(Cl().snap.ps.pm_flags & 0x800, 0) << st.time;
    }
    CG_FreeLocalClientRecords();
}

// A movie render keeps only its small keyframe buffer: no clip can be recorded; the engine's
// freeing of level memory gives the buffers back.
TEST_F(DemoPlayTest, AMovieRenderHasNoClipBuffersAndTheLevelsFreeingGivesTheBuffersBack)
{
    DemoFilmBuilder film;
    ASSERT_TRUE(Start(Film(film, 1, [](int) {}), DEMO_PLAY_MODE_RENDER_MOVIE)) << m_prints;
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    DemoPlayback &p = *demo.playback;
    EXPECT_EQ(DEMO_RENDER_MOVIE_KEYFRAME_BUFFER_SIZE, p.keyframeBufferSize);
    EXPECT_EQ(nullptr, p.clipRecordBuf);
    EXPECT_EQ(nullptr, p.clipMergeBuf);
    EXPECT_EQ(nullptr, p.dollyCamKeyframeBuffer);
    EXPECT_EQ(nullptr, p.screenshotBuffer);
    {
        EnginePrintCapture prints;
        EXPECT_FALSE(Demo_StartClipRecord(0));
        EXPECT_NE(std::string::npos, prints.Text().find("Cannot start clip record since mainClipRecordingBuf is not allocated\n"));
    }
    EXPECT_NE(nullptr, p.keyframeBuffer);
    EnginePrintCapture prints;
    Demo_FreePlaybackMemory();
    EXPECT_EQ(nullptr, demo.playback);
    EXPECT_EQ(nullptr, p.keyframeBuffer);
    EXPECT_EQ(std::string::npos, prints.Text().find("PMem_Free")) << "nothing of physical memory was taken";
}

} // namespace
