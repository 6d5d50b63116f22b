// A match recorded online without the file system reaches the content-server stand-in through
// the upload ring on the stand-in's own thread: the same blocks a recording on disk writes, with
// the keep-alive zero words between them, then the summary of the stored film with its tags.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "demo/demo.h"
#include "demo/demo_disk_test.h"
#include "demo/demo_dvars.h"
#include "demo/demo_format.h"
#include "demo/demo_record.h"
#include "demo/demo_stream.h"
#include "ddl/ddl_runtime.h"
#include "live/live_eventlog.h"
#include "live/live_matchrecord.h"
#include "qcommon/com_utils.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "support/ddl_builder.h"
#include "support/live_test_support.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar_table.h"
#include "qcommon/msg.h"
#include "support/demo_content_server.h"
#include "support/demo_file_writer.h"
#include "support/engine_test_env.h"
#include "ui/ui_gameinfo.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

namespace {

std::atomic<int> s_now{100000};

// Every reading moves the clock on, so that a wait for data times out after a few readings.
int SteppingClock()
{
    return s_now.fetch_add(5000) + 5000;
}

const uint8_t GAMESTATE[] = {'g', 's', 1, 2, 3, 0, 0xfe};

// The file without the zero words the upload sends between blocks while it has nothing else.
std::vector<uint8_t> WithoutKeepAlives(const std::vector<uint8_t> &bytes, int *skipped)
{
    std::vector<uint8_t> out;
    size_t at = 0;
    *skipped = 0;
    while (at + DEMO_TRAILER_SIZE < bytes.size()) {
        if (DemoTest_WordAt(bytes, at, false) == 0) {
            at += 4;
            ++*skipped;
            continue;
        }
        const size_t length = DEMO_BLOCK_HEAD_SIZE + DemoTest_WordAt(bytes, at, false);
        if (at + length > bytes.size())
            break;
        out.insert(out.end(), bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + length));
        at += length;
    }
    out.insert(out.end(), bytes.begin() + static_cast<long>(at), bytes.end());
    return out;
}

class DemoUploadEndToEnd : public DemoDiskTest {
protected:
    void TearDown() override
    {
        Sys_SetTestClock(nullptr);
        DemoDiskTest::TearDown();
    }

    // Header, gamestate, two more blocks, the end, footer and trailer; the film's name.
    static std::string RecordMatch(int lagFlag, DemoContentServer *server)
    {
        Demo_StartRecording();
        EXPECT_TRUE(Demo_IsRecording());
        Demo_SetLagFlag(lagFlag);
        // Nothing is saved before the gamestate: the upload waits and keeps its connection alive.
        if (server) {
            EXPECT_TRUE(server->WaitForUploaded(DEMO_KEEP_ALIVE_SIZE));
        }
        uint8_t bytes[sizeof(GAMESTATE)];
        std::memcpy(bytes, GAMESTATE, sizeof(bytes));
        msg_t msg;
        MSG_InitReadOnly(&msg, bytes, sizeof(bytes));
        Demo_WriteGamestate(0, &msg, 7);
        for (int block = 0; block < 2; ++block) {
            for (int i = 0; i < 300; ++i)
                MSG_WriteLong(&demo.msg, i * (block + 3));
            Demo_FlushBlock(false);
        }
        const std::string name = demo.name;
        Demo_Stop(0);
        return name;
    }
};

TEST_F(DemoUploadEndToEnd, TheContentServerGetsTheBlocksOfTheFilmThenItsSummaryAndTags)
{
    Com_SessionMode_SetOnlineGame(true);
    const std::string diskName = RecordMatch(0, nullptr);
    const std::string text = m_fs.Read("demos/" + diskName + ".demo");
    const DemoTestParsedFile onDisk = DemoTest_SplitFile(std::vector<uint8_t>(text.begin(), text.end()), false);
    ASSERT_TRUE(onDisk.complete);
    ASSERT_EQ(5u, onDisk.blocks.size());

    DemoContentServer server;
    Dvar_SetBool(demo_usefilesystem, false);
    DemoTestEnv_SetInt(demo_streamUploadKeepAliveFrequency, 60000);
    Sys_SetTestClock(SteppingClock);
    RecordMatch(DEMO_LAG_FLAG_MED, &server);
    ASSERT_TRUE(server.WaitIdle());
    EXPECT_FALSE(Demo_IsStreamActive());

    int keepAlives = 0;
    const std::vector<uint8_t> uploaded = WithoutKeepAlives(server.Uploaded(), &keepAlives);
    EXPECT_GT(keepAlives, 0);
    const DemoTestParsedFile streamed = DemoTest_SplitFile(uploaded, false);
    ASSERT_TRUE(streamed.complete);
    ASSERT_EQ(onDisk.blocks.size(), streamed.blocks.size());
    for (size_t i = 0; i + 1 < onDisk.blocks.size(); ++i)
        EXPECT_EQ(onDisk.blocks[i].inflated, streamed.blocks[i].inflated) << "block " << i;
    EXPECT_EQ(onDisk.trailerVersion, streamed.trailerVersion);

    const std::vector<DemoContentSummary> summaries = server.Summaries();
    ASSERT_EQ(1u, summaries.size());
    const DemoContentSummary &summary = summaries[0];
    EXPECT_NE(0u, summary.fileId);
    EXPECT_EQ(summary.fileId, Demo_GetStreamFileId());
    EXPECT_EQ(DEMO_STREAM_UPLOAD_MODE, summary.kind);
    EXPECT_EQ(static_cast<size_t>(DEMO_METADATA_SIZE), summary.metadata.size());
    // Category film, game type, not zombies, playlist, a public session with an unknown
    // playlist, the lag flag and its scale.
    const std::vector<std::pair<int, int64_t>> tags = {{3, 1}, {1, 0}, {13, 0}, {6, 0}, {5, 0}, {9, 200}, {9, 1000}};
    EXPECT_EQ(tags, summary.tags);
}

// In an online session the film's summary is the match record, deflated, and its tags name the
// record's players; with the playlist's bit set the controller's record takes the film's id.
TEST_F(DemoUploadEndToEnd, AnOnlineFilmsSummaryAndTagsComeFromTheMatchRecord)
{
    Com_SessionMode_SetOnlineGame(true);
    const ddlDef_t *def = MatchRecordDdlTest_Install();
    SV_AllocClientArrays(MAX_CLIENTS);
    for (int i = 0; i < MAX_CLIENTS; ++i)
        svs.clients[i].xuid = 0x1100000000000000ull + static_cast<uint64_t>(i);
    LiveTestSignIn signIn;
    LiveTracker_ResetReportedFilm();
    MatchRecord_Init();
    ASSERT_TRUE(MatchRecord_Exists());
    MatchRecord_PlayerEnteredMatch(0);
    MatchRecord_PlayerEnteredMatch(2);

    DemoContentServer server;
    Dvar_SetBool(demo_usefilesystem, false);
    DemoTestEnv_SetInt(demo_streamUploadKeepAliveFrequency, 60000);
    Sys_SetTestClock(SteppingClock);
    RecordMatch(0, &server);
    ASSERT_TRUE(server.WaitIdle());
    const std::vector<DemoContentSummary> summaries = server.Summaries();
    ASSERT_EQ(1u, summaries.size());
    const DemoContentSummary &summary = summaries[0];
    std::vector<uint8_t> record(static_cast<size_t>(DDL_GetBufferSize(def)) + 16);
    const int inflated = Com_ZlibDecompress(summary.summary.data(), static_cast<int>(summary.summary.size()),
                                            record.data(), static_cast<int>(record.size()));
    EXPECT_EQ(DDL_GetBufferSize(def), inflated) << "the summary is the deflated match record";
    std::vector<int64_t> players;
    for (const auto &tag : summary.tags) {
        if (tag.first == 8)
            players.push_back(tag.second);
    }
    EXPECT_EQ((std::vector<int64_t>{0x1100000000000000ll, 0x1100000000000002ll}), players);
    EXPECT_EQ(summary.fileId, LiveTracker_GetReportedFilm(0));

    MatchRecord_End();
    LiveTracker_ResetReportedFilm();
    SV_FreeClientArrays();
    std::memset(&svs, 0, sizeof(svs));
}

// Tag 2 is the map's place in the map list, and only a map of the list has one.
TEST_F(DemoUploadEndToEnd, AMapOfTheMapListIsTaggedWithItsIndex)
{
    static UiGameInfo saved;
    saved = g_uiGameInfo;
    g_uiGameInfo.mapCount = 2;
    I_strlcpy(g_uiGameInfo.maps[0].loadName, "mp_hall", sizeof(g_uiGameInfo.maps[0].loadName));
    I_strlcpy(g_uiGameInfo.maps[1].loadName, "mp_room", sizeof(g_uiGameInfo.maps[1].loadName));
    const auto tagsFor = [](const char *mapName) {
        static DemoFileInfo info;
        info = {};
        I_strlcpy(info.mapname, mapName, sizeof(info.mapname));
        I_strlcpy(info.gametype, "dm", sizeof(info.gametype));
        LiveFileShareSearchTag tags[LIVE_FILESHARE_MAX_TAGS];
        int count = 0;
        EXPECT_TRUE(Demo_AddUploadTags(FILESHARE_CATEGORY_FILM_MP, tags, &count, &info, 0));
        std::vector<std::pair<int, int64_t>> firstThree;
        for (int i = 0; i < std::min(count, 3); ++i)
            firstThree.emplace_back(tags[i].tagType, tags[i].value);
        return firstThree;
    };
    const std::vector<std::pair<int, int64_t>> listed = {{3, 1}, {2, 1}, {1, 0}};
    const std::vector<std::pair<int, int64_t>> unlisted = {{3, 1}, {1, 0}, {13, 0}};
    EXPECT_EQ(listed, tagsFor("mp_room"));
    EXPECT_EQ(unlisted, tagsFor("mp_roo"));
    g_uiGameInfo = saved;
}

} // namespace
