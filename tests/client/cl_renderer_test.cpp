#include "client/cl_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include <cstring>
#include <iterator>
#include <utility>

#include "cgame/cg_media.h"
#include "client/cl_cgame.h"
#include "client/cl_commands.h"
#include "client/cl_console.h"
#include "client/cl_hunk_users.h"
#include "client/cl_main.h"
#include "client/cl_parse.h"
#include "client/cl_scrplace.h"
#include "client/cl_connect_host.h"
#include "client/cl_connection.h"
#include "client/cl_local_memory.h"
#include "client/cl_migration.h"
#include "client/cl_server_load.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "database/db_zones.h"
#include "gfx_d3d/r_extracam.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_ui3d.h"
#include "qcommon/cm_load.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/sample_client_zones.h"
#include "qcommon/com_levelzones.h"
#include "ui/ui_fonts.h"
#include "ui/ui_gameinfo.h"
#include "client/cl_gamestate.h"
#include "qcommon/com_error.h"
#include "universal/q_shared.h"
#include "ui/ui_loadscreen.h"

namespace {

// The client's renderer over the null device with a 1280 x 720 display; local client 0 runs, and
// the menus read their files from a folder.
class ClientRendererTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        R_Init(&GFX_DEDICATED_CONFIG);
        m_savedVid = vidConfig;
        m_savedClientVid = cls.vidConfig;
        m_savedField = g_consoleField;
        vidConfig.words[0] = 1280;
        vidConfig.words[1] = 720;
        FilesTestFsOptions options;
        options.looseFiles = true;
        m_fs.Begin(options);
        CL_LocalClient_SetFlags(0, LCF_RUNNING);
        CL_InitCommands();
        // The four materials the client keeps, in the registry its loose road looks in.
        for (size_t i = 0; i < std::size(kClientMaterials); ++i) {
            m_materials[i].info.name = kClientMaterials[i];
            int slot = 0;
            if (!Material_FindHashIndex(kClientMaterials[i], &slot))
                Material_AddToHash(&m_materials[i], slot);
        }
    }
    void TearDown() override
    {
        CL_EndHunkUsers();
        if (cls.rendererStarted)
            CL_StopRenderer();
        CL_RemoveCommands();
        m_harness.reset();
        vidConfig = m_savedVid;
        cls.vidConfig = m_savedClientVid;
        g_consoleField = m_savedField;
        ScrPlace_Reset();
        RendererTest::TearDown();
    }

    static constexpr const char *kClientMaterials[] = {"white", "console", "spinner_wedge", "lui_loader"};
    Material m_materials[std::size(kClientMaterials)]{};
    std::unique_ptr<ClientHarness> m_harness = std::make_unique<ClientHarness>();
    FilesTestFileSystem m_fs;
    GfxVidConfig m_savedVid{};
    ClientVidConfig m_savedClientVid{};
    field_t m_savedField{};
};

TEST_F(ClientRendererTest, StartingTakesTheDisplayAndSetsUpPlacementsHandlesAndTheConsoleLine)
{
    ASSERT_FALSE(cls.rendererStarted);
    CL_StartRenderer();
    EXPECT_TRUE(cls.rendererStarted);
    EXPECT_EQ(1280, cls.vidConfig.displayWidth);
    EXPECT_EQ(720, cls.vidConfig.displayHeight);
    // The full-screen placement now spans the display: 640 virtual units over 720 * 4/3 pixels.
    EXPECT_FLOAT_EQ(1280.0f, g_scrPlaceFull.viewportSize[0]);
    EXPECT_FLOAT_EQ(720.0f, g_scrPlaceFullUnsafe.viewportSize[1]);
    EXPECT_FLOAT_EQ(720.0f / 480.0f, g_scrPlaceFull.virtualToRealScale[1]);
    EXPECT_EQ(&m_materials[0], cls.whiteMaterial);
    EXPECT_EQ(&m_materials[1], cls.consoleMaterial);
    EXPECT_EQ(&m_materials[2], cls.spinnerMaterial);
    EXPECT_EQ(&m_materials[3], cls.loaderMaterial);
    EXPECT_EQ(1280 - 32, g_consoleField.widthInPixels);
    EXPECT_FLOAT_EQ(16.0f, g_consoleField.charHeight);
    EXPECT_EQ(1, g_consoleField.fixedSize);
}

TEST_F(ClientRendererTest, SetupViewportFollowsTheDisplayOnlyWhileTheRendererRuns)
{
    cls.vidConfig.displayWidth = 800;
    cls.vidConfig.displayHeight = 600;
    cls.vidConfig.displayAspect = 800.0f / 600.0f;
    cls.vidConfig.pixelAspect = 1.0f;
    const float before = g_scrPlaceFull.viewportSize[0];
    Cmd_ExecuteLineNoItem(0, 0, "setupviewport");
    EXPECT_FLOAT_EQ(before, g_scrPlaceFull.viewportSize[0]) << "no renderer, no placement change";

    CL_StartRenderer();
    cls.vidConfig.displayWidth = 1024;
    cls.vidConfig.displayHeight = 768;
    Cmd_ExecuteLineNoItem(0, 0, "setupviewport");
    EXPECT_FLOAT_EQ(1024.0f, g_scrPlaceFull.viewportSize[0]);
    EXPECT_FLOAT_EQ(768.0f, ScrPlace_GetView(0)->viewportSize[1]);
}

TEST_F(ClientRendererTest, AMapLoadStopsTheHunkUsersAndTheRendererWhichThenStartsAgain)
{
    CL_StartRenderer();
    CL_BeginHunkUsers();
    ASSERT_TRUE(cls.hunkUsersStarted);
    ASSERT_TRUE(cls.uiStarted);

    CL_StopRendererForMapLoad();
    EXPECT_FALSE(cls.hunkUsersStarted);
    EXPECT_FALSE(cls.uiStarted);
    EXPECT_FALSE(cls.rendererStarted);
    EXPECT_EQ(nullptr, cls.whiteMaterial);
    EXPECT_EQ(nullptr, cls.spinnerMaterial);
    EXPECT_FALSE(r_glob.startedRenderThread) << "the next registration starts afresh";

    // The next map: the same start again, as the game-state road runs it.
    CL_StartRenderer();
    CL_BeginHunkUsers();
    EXPECT_TRUE(cls.rendererStarted);
    EXPECT_TRUE(cls.hunkUsersStarted);
    EXPECT_EQ(&m_materials[0], cls.whiteMaterial);
}

TEST_F(ClientRendererTest, TheRestartReleasesARunningRendererAndQuitReleasesItForGood)
{
    // Nothing runs: the restart's release leaves everything as it was.
    CL_ShutdownRef();
    EXPECT_FALSE(cls.rendererStarted);

    CL_StartRenderer();
    CL_BeginHunkUsers();
    CL_ShutdownRef();
    EXPECT_FALSE(cls.rendererStarted);
    EXPECT_FALSE(cls.hunkUsersStarted);

    CL_StartRenderer();
    CL_ShutdownRenderer();
    EXPECT_FALSE(cls.rendererStarted);
    EXPECT_EQ(nullptr, cls.consoleMaterial);
    EXPECT_FALSE(r_glob.startedRenderThread);
}

// With fast files the quit releases the script data of a map no longer in use; a map still loaded
// keeps it for its own unload. Both stops report the renderer's memory.
TEST_F(ClientRendererTest, QuitReleasesTheScriptDataOfAnUnusedMapAndBothStopsReportRendererMemory)
{
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    ASSERT_NE(nullptr, useFastFile);
    const bool savedFastFile = Dvar_GetBool(useFastFile);
    const ClipMap savedMap = cm;
    AddonMapEnts *const savedAddon = g_addonMapEnts;
    MapEnts ents = {};
    AddonMapEnts addon = {};
    struct Case {
        int inUse;
        bool released;
    };
    for (const Case &c : {Case{1, false}, Case{0, true}}) {
        CL_StartRenderer();
        cm.isInUse = c.inUse;
        cm.mapEnts = &ents;
        g_addonMapEnts = &addon;
        Dvar_SetBool(useFastFile, true);
        EnginePrintCapture prints;
        CL_StopRenderer();
        Dvar_SetBool(useFastFile, savedFastFile);
        EXPECT_EQ(c.released ? nullptr : &ents, cm.mapEnts) << c.inUse;
        EXPECT_EQ(c.released ? nullptr : &addon, g_addonMapEnts) << c.inUse;
        EXPECT_TRUE(prints.Saw("gfx gbl")) << prints.Text();
    }
    cm = savedMap;
    g_addonMapEnts = savedAddon;
    CL_StartRenderer();
    EnginePrintCapture prints;
    CL_StopRendererForMapLoad();
    EXPECT_TRUE(prints.Saw("gfx images")) << prints.Text();
}

TEST_F(ClientRendererTest, ARemoteServersGameStateStartsTheRendererAndTheHunkUsers)
{
    m_harness->ActivateLocalClient(0, CA_CONNECTED);
    CL_DownloadsComplete(0);
    EXPECT_EQ(CA_LOADING, CL_GetLocalClientConnectionState(0));
    EXPECT_TRUE(cls.rendererStarted);
    EXPECT_TRUE(cls.hunkUsersStarted);
    EXPECT_TRUE(cls.uiStarted);

    // The next map's game state: stopped and started again, not started twice.
    CL_DownloadsComplete(0);
    EXPECT_TRUE(cls.rendererStarted);
    EXPECT_TRUE(cls.hunkUsersStarted);
}

// The server info names the map the loading screen shows; a map whose map pack is not here ends
// the connection before anything is unloaded.
// A remote server running a playlist makes it the current one with its entry; an id outside the
// playlist table is not taken, and a server without a playlist changes neither.
TEST_F(ClientRendererTest, ARemoteServersPlaylistBecomesTheCurrentOne)
{
    m_harness->ActivateLocalClient(0, CA_CONNECTED);
    // The current playlist is the process's: it is put back for the tests after this one.
    const std::string savedPlaylist = Dvar_GetString(Dvar_FindByName("playlist"));
    const std::string savedEntry = Dvar_GetString(Dvar_FindByName("playlist_entry"));
    Dvar_SetFromStringByName("playlist", "4");
    Dvar_SetFromStringByName("playlist_entry", "");
    struct Case {
        const char *info;
        const char *playlist;
        const char *entry;
    };
    const Case cases[] = {
        {"\\mapname\\mp_test\\g_gametype\\tdm\\playlist_enabled\\0\\playlist\\9\\playlist_entry\\3", "4", ""},
        {"\\mapname\\mp_test\\g_gametype\\tdm\\playlist_enabled\\1\\playlist\\9\\playlist_entry\\3", "9", "3"},
        {"\\mapname\\mp_test\\g_gametype\\tdm\\playlist_enabled\\1\\playlist\\200\\playlist_entry\\5", "9", "5"},
    };
    for (const Case &c : cases) {
        CL_StoreConfigString(0, c.info);
        CL_DownloadsComplete(0);
        EXPECT_STREQ(c.playlist, Dvar_GetString(Dvar_FindByName("playlist"))) << c.info;
        EXPECT_STREQ(c.entry, Dvar_GetString(Dvar_FindByName("playlist_entry"))) << c.info;
    }
    CL_StoreConfigString(0, "");
    UI_SetMapInfo("", "");
    Dvar_SetFromStringByName("playlist", savedPlaylist.c_str());
    Dvar_SetFromStringByName("playlist_entry", savedEntry.c_str());
}

TEST_F(ClientRendererTest, ARemoteGameStateShowsItsMapAndRefusesAMapOfAMissingPack)
{
    const UiGameInfo saved = g_uiGameInfo;
    g_uiGameInfo.mapCount = 2;
    I_strlcpy(g_uiGameInfo.maps[0].loadName, "mp_base", sizeof(g_uiGameInfo.maps[0].loadName));
    g_uiGameInfo.maps[0].mapPackIndex = 0;
    I_strlcpy(g_uiGameInfo.maps[1].loadName, "mp_dlc", sizeof(g_uiGameInfo.maps[1].loadName));
    g_uiGameInfo.maps[1].mapPackIndex = 3;
    m_harness->ActivateLocalClient(0, CA_CONNECTED);

    CL_StoreConfigString(0, "\\mapname\\mp_dlc\\g_gametype\\tdm");
    EXPECT_TRUE(EngineEnv_Raises([] { CL_DownloadsComplete(0); }));
    EXPECT_STREQ("PLATFORM_MISSINGMAP", com_errorMessage);
    EXPECT_FALSE(cls.rendererStarted) << "nothing was started for the map";

    CL_StoreConfigString(0, "\\mapname\\MP_BASE\\g_gametype\\tdm");
    CL_DownloadsComplete(0);
    EXPECT_STREQ("MP_BASE", UI_GetRememberedMapName());
    EXPECT_STREQ("tdm", UI_GetRememberedGameType());
    EXPECT_TRUE(cls.rendererStarted);

    g_uiGameInfo = saved;
    CL_StoreConfigString(0, "");
    UI_SetMapInfo("", "");
}

// A remote server's new map takes the last map's zones away at once and its game state then
// unloads nothing more; the game state after that unloads again. The common zones stay.
TEST_F(ClientRendererTest, ARemoteMapChangeUnloadsTheLevelsZonesOnce)
{
    {
        SampleClientZones zones("mp_room");
        m_harness->ActivateLocalClient(0, CA_ACTIVE);
        CL_ServerLoadingNewMap("mp_yard", "dm");
        EXPECT_FALSE(DB_IsZoneLoaded("mp_room"));
        EXPECT_TRUE(DB_IsZoneLoaded("common_mp"));

        // What the client game's start would load: the game state keeps it.
        Com_LoadLevelZones("mp_yard");
        DB_SyncXAssets();
        CL_DownloadsComplete(0);
        EXPECT_TRUE(DB_IsZoneLoaded("mp_yard"));

        CL_DownloadsComplete(0);
        EXPECT_FALSE(DB_IsZoneLoaded("mp_yard"));
        EXPECT_TRUE(DB_IsZoneLoaded("common_mp"));
        CL_EndHunkUsers();
        CL_StopRenderer();
    }
    UI_SetMapInfo("", "");
    cl_waitingForMapLoad = 0;
    cl_serverChangingMaps = 0;
}

// The sample's zones carry every font the client side registers: the console font the renderer's
// start takes, the UI's fonts and the client game's fixed fonts are real fonts that measure text.
TEST_F(ClientRendererTest, TheSampleZonesGiveTheConsoleTheUiAndTheClientGameTheirFonts)
{
    {
        SampleClientZones zones("mp_room");
        EnginePrintCapture prints;
        CL_StartRenderer();
        UI_RegisterFonts();
        CG_RegisterFixedMedia();
        const std::pair<const char *, const Font *> fonts[] = {
            {"console", Con_GetConsoleFont()},     {"big", g_uiFonts.big},
            {"small", g_uiFonts.small},            {"console (UI)", g_uiFonts.console},
            {"bold", g_uiFonts.bold},              {"normal", g_uiFonts.normal},
            {"extra big", g_uiFonts.extraBig},     {"extra small", g_uiFonts.extraSmall},
            {"distance", g_uiFonts.distance},      {"small developer", cgMedia.smallDevFont},
            {"big developer", cgMedia.bigDevFont}, {"extra big (client game)", cgMedia.extraBigFont},
            {"small (client game)", cgMedia.smallFont},
        };
        for (const auto &[role, font] : fonts) {
            ASSERT_NE(nullptr, font) << role;
            EXPECT_GT(R_TextWidth(0, "Abc", 0, font), 0) << role;
            EXPECT_GT(R_TextHeight(font), 0) << role;
            EXPECT_NE(nullptr, font->material) << role;
        }
        for (const char *line : kMissingAssetLines)
            EXPECT_EQ(0, prints.Count(line)) << prints.Text();
        g_uiFonts = UiFonts{};
        cgMedia = cg_media_t{};
        CL_StopRenderer();
    }
}

// Going to a lobby's host or becoming the host takes the last level away with the menus and the
// UI texture windows (a migration makes the windows again); the engine's own shut-downs free the
// memory alone. The common zones stay.
TEST_F(ClientRendererTest, ALobbysHostAndAMigrationTakeTheLevelAwayAndTheShutDownsOnlyTheMemory)
{
    R_ExtraCamShutdown();
    {
        SampleClientZones zones("mp_room");
        m_harness->ActivateLocalClient(0, CA_ACTIVE);
        g_lobbyData.connectingToDedicated = true;
        SessionInfo host{};
        std::memset(host.sessionID.ab, 0x42, sizeof(host.sessionID.ab));
        std::memset(&host.hostAddress, 0x5A, sizeof(host.hostAddress));
        ASSERT_TRUE(g_ui3dStatus.initialized);
        ASSERT_TRUE(CL_ConnectToHost(0, &host, ClientHarness_PeerAddress(7), ""));
        EXPECT_FALSE(DB_IsZoneLoaded("mp_room"));
        EXPECT_TRUE(DB_IsZoneLoaded("common_mp"));
        EXPECT_FALSE(g_ui3dStatus.initialized);
        EXPECT_EQ(CLIENT_ALLOC_FLAG_BOTH_SIZES, CL_GetLocalClientAllocFlags());

        Com_LoadLevelZones("mp_room");
        DB_SyncXAssets();
        CL_MigrateToHost(0, &host, ClientHarness_PeerAddress(8));
        EXPECT_EQ(CLIENT_ALLOC_FLAG_SERVER_ARRAYS | CLIENT_ALLOC_FLAG_BOTH_SIZES, CL_GetLocalClientAllocFlags());
        EXPECT_FALSE(DB_IsZoneLoaded("mp_room"));
        EXPECT_TRUE(DB_IsZoneLoaded("common_mp"));
        EXPECT_TRUE(g_ui3dStatus.initialized);
        // The extra camera views a level: made now, it would lie under the next level's zones.
        EXPECT_FALSE(R_ExtraCamShutdown());

        Com_LoadLevelZones("mp_room");
        DB_SyncXAssets();
        CL_FreePerLocalClientMemory();
        EXPECT_EQ(nullptr, CL_GetLocalClientConnection(0));
        EXPECT_TRUE(DB_IsZoneLoaded("mp_room"));
        g_lobbyData.connectingToDedicated = false;
    }
    UI_SetMapInfo("", "");
    cl_waitingForMapLoad = 0;
    cl_serverChangingMaps = 0;
}

TEST_F(ClientRendererTest, ARefreshOutsideTheFrameStartsWhatARunningClientLacksOnce)
{
    CL_LocalClient_ClearFlags(0, LCF_RUNNING);
    CL_UpdateScreenIfRunning();
    EXPECT_FALSE(cls.rendererStarted);
    EXPECT_FALSE(cls.hunkUsersStarted);

    CL_LocalClient_SetFlags(0, LCF_RUNNING);
    CL_UpdateScreenIfRunning();
    EXPECT_TRUE(cls.rendererStarted);
    EXPECT_TRUE(cls.hunkUsersStarted);
    // Started already: the second refresh starts nothing twice.
    CL_UpdateScreenIfRunning();
    EXPECT_TRUE(cls.hunkUsersStarted);
}

TEST_F(ClientRendererTest, TextWidthsScaleByTheDisplaysPixelAspect)
{
    cls.vidConfig = {};
    EXPECT_FLOAT_EQ(1.0f, CL_GetScreenTextScale());
    CL_StartRenderer();
    EXPECT_FLOAT_EQ(1.0f, CL_GetScreenTextScale());
    cls.vidConfig.pixelAspect = 1.25f;
    EXPECT_FLOAT_EQ(1.25f, CL_GetScreenTextScale());
}

} // namespace
