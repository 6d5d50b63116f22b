// Recording a match's demo into "demos": the start refuses a busy demo system, names the film
// after the game type, map and time and writes the header; the first gamestate is its own block;
// the stop closes the file so that the program's reader takes it back.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/demo_disk_test.h"
#include "demo/demo_dvars.h"
#include "demo/demo_file.h"
#include "demo/demo_format.h"
#include "demo/demo_menus.h"
#include "demo/demo_reader.h"
#include "demo/demo_record.h"
#include "game/g_local.h"
#include "qcommon/dvar_table.h"
#include "qcommon/msg.h"
#include "support/demo_file_writer.h"
#include "support/demo_test_env.h"
#include "support/engine_test_env.h"
#include "support/files_test_support.h"
#include "universal/q_shared.h"
#include "win32/win_threads.h"
#include "zk/jobqueue/jobqueue.h"

namespace {

// The recorder passes these bytes through without looking into them. The zero in the middle and
// the 0xff make sure that they are not handled as text, which would end at the zero.
const uint8_t GAMESTATE[] = {'g', 'a', 'm', 'e', 's', 't', 'a', 't', 'e', 0, 0xff, 7};
// Stands in front of the gamestate in the block and is read back from there as a 32-bit value.
constexpr int GAMESTATE_SEQUENCE = 42;

// The tests call the recorder as a match would, starting, writing a gamestate, adding bookmarks
// and stopping, and look at the global demo state between the steps. Where the file itself matters
// it is closed first and then read back by the program's reader or split by the test helper.
class DemoRecordTest : public DemoDiskTest {
protected:
    static void WriteGamestate()
    {
        uint8_t bytes[sizeof(GAMESTATE)];
        std::memcpy(bytes, GAMESTATE, sizeof(bytes));
        msg_t msg;
        // The message lies over a copy on this function's stack, so the recorder must have taken
        // the bytes by the time the call below returns.
        MSG_InitReadOnly(&msg, bytes, sizeof(bytes));
        Demo_WriteGamestate(0, &msg, GAMESTATE_SEQUENCE);
    }

};

TEST_F(DemoRecordTest, AStartWhileRecordingOrPlayingIsRefused)
{
    // The state alone is set, with no film behind it; the start has to refuse on the state. It is
    // set back by hand at the end because there is nothing to stop.
    Demo_SetState(DEMO_STATE_PLAYING);
    StdoutCapture prints;
    Demo_StartRecording();
    EXPECT_NE(std::string::npos, prints.Text().find("You cant record a demo file when it is recording/playing back.\n"));
    EXPECT_TRUE(Demo_IsPlaying());
    // A refused start must not have opened a file.
    EXPECT_EQ(0, demo.file);
    Demo_SetState(DEMO_STATE_IDLE);
}

TEST_F(DemoRecordTest, TheStartNamesTheFilmAndWritesTheHeaderOfADedicatedServer)
{
    // Set beforehand so that the 0 expected below shows that the start clears it.
    Demo_SetLagFlag(DEMO_LAG_FLAG_HIGH);
    Demo_StartRecording();
    ASSERT_TRUE(Demo_IsRecording());
    EXPECT_NE(0, demo.file);
    // The name ends in month, day, four-digit year, hour and minute. The month must be 1 to 12
    // without a leading zero, so a month counted from 0 would fail in January.
    EXPECT_TRUE(std::regex_match(demo.name, std::regex(".*_.*_([1-9]|1[0-2])_[0-9]{1,2}_[0-9]{4}_[0-9]{1,2}_[0-9]{1,2}")))
        << demo.name;
    EXPECT_EQ(DEMO_VERSION, demo.header.version);
    EXPECT_EQ(-1, Demo_GetDefaultClient());
    EXPECT_EQ(1, demo.header.isDedicatedServer);
    EXPECT_EQ(0, demo.header.isClip);
    EXPECT_LE(demo.header.maxClients, DEMO_MAX_CLIENTS);
    EXPECT_EQ(0, Demo_GetLagFlag());
    EXPECT_NE(0u, demo.footer.info.creationTime);
    // The film has the default name and description a clip of the same match gets.
    DemoFileInfo clip;
    Demo_FillFileInfoFromFooter(&clip);
    // Checked for text first, since two empty names would also compare equal.
    EXPECT_STRNE("", demo.footer.info.name);
    EXPECT_STREQ(clip.name, demo.footer.info.name);
    EXPECT_STREQ(clip.description, demo.footer.info.description);
    EXPECT_FALSE(Demo_IsGamestateRecorded());
    EXPECT_GT(demo.msg.cursize, 0) << "the header waits in the message buffer";
}

// The job queue on the main thread only: queued saves run inside the waits.
class JobQueueOnMainThread {
public:
    JobQueueOnMainThread()
    {
        // The main thread is made known and the queue initialised before the mask and the batch
        // pool are set; the queue starts last, once its settings are in place.
        Sys_InitMainThread();
        jqInit();
        // Only the lowest bit is set, which leaves a single processor for the jobs.
        jqSetProcessorMask(1);
        jqSetBatchPoolSize(16384, 16);
        jqStart();
    }
    ~JobQueueOnMainThread() { jqStop(); }
};

TEST_F(DemoRecordTest, OnlyTheFirstGamestateIsRecordedAsABlockOfItsOwn)
{
    JobQueueOnMainThread jobs;
    // Blocks now go to the file through the job queue, so the file size is settled only after
    // Demo_WaitForSaves.
    DemoTestEnv_SetBool(demo_save_smp, true);
    Demo_StartRecording();
    ASSERT_TRUE(Demo_IsRecording());
    const int empty = Demo_GetFileSize();
    WriteGamestate();
    EXPECT_TRUE(Demo_IsGamestateRecorded());
    // The gamestate was flushed at once: recording moved from buffer 0 to buffer 1, and that one
    // is still empty.
    EXPECT_EQ(1, demo.msgBufferIndex);
    EXPECT_EQ(0, demo.msg.cursize);
    Demo_WaitForSaves();
    const int afterGamestate = Demo_GetFileSize();
    EXPECT_GT(afterGamestate, empty);
    // A second gamestate must change neither the buffer nor the file size, which shows that it was
    // not flushed as a block.
    WriteGamestate();
    EXPECT_EQ(1, demo.msgBufferIndex);
    EXPECT_EQ(afterGamestate, Demo_GetFileSize());
    // Each later block goes on in the other buffer.
    Demo_FlushBlock(false);
    EXPECT_EQ(0, demo.msgBufferIndex);
    Demo_Stop(0);
}

TEST_F(DemoRecordTest, AStoppedRecordingReadsBackWithItsHeaderGamestateAndFooter)
{
    Demo_StartRecording();
    ASSERT_TRUE(Demo_IsRecording());
    WriteGamestate();
    // Name and footer are copied because the reset below clears the recording they belong to, and
    // the file has to be found and compared afterwards.
    const std::string name = demo.name;
    const DemoFooter footer = demo.footer;
    Demo_Stop(0);
    EXPECT_TRUE(Demo_IsIdle());

    Demo_Reset();
    I_snprintf(demo.name, sizeof(demo.name), "%s", name.c_str());
    demo.file = Demo_OpenForRead(va("%s.demo", demo.name), false);
    ASSERT_NE(0, demo.file);
    ASSERT_TRUE(Demo_ReadHeaderAndFooter());
    EXPECT_EQ(DEMO_VERSION, demo.header.version);
    EXPECT_TRUE(Demo_IsDedicatedServer());
    // The first block holds the message type, the 32-bit sequence, a 3-bit count of 0 to 7 padding
    // bits, that many zero bits, and then the gamestate bytes. The reads must follow this order
    // with these widths, or all later values shift.
    EXPECT_EQ(DEMO_MSG_SERVER_MESSAGE, MSG_ReadBits(&demo.msg, DEMO_MSG_TYPE_BITS));
    EXPECT_EQ(GAMESTATE_SEQUENCE, MSG_ReadLong(&demo.msg));
    const int pad = MSG_ReadBits(&demo.msg, 3);
    EXPECT_EQ(0, MSG_ReadBits(&demo.msg, static_cast<unsigned int>(pad)));
    uint8_t gamestate[sizeof(GAMESTATE)] = {};
    MSG_ReadData(&demo.msg, gamestate, sizeof(gamestate));
    EXPECT_EQ(0, std::memcmp(GAMESTATE, gamestate, sizeof(gamestate)));
    // The end marker directly after the bytes shows that the gamestate shares its block with no
    // other message.
    EXPECT_EQ(DEMO_MSG_END_OF_BLOCK, MSG_ReadBits(&demo.msg, DEMO_MSG_TYPE_BITS));
    // None of the reads above ran past the end of the block.
    EXPECT_FALSE(demo.msg.overflowed);
    Demo_ReadNextBlock();
    EXPECT_EQ(DEMO_MSG_END_OF_DEMO, MSG_ReadBits(&demo.msg, DEMO_MSG_TYPE_BITS));
    EXPECT_EQ(DEMO_VERSION, demo.footer.version);
    EXPECT_STREQ(footer.info.gametype, demo.footer.info.gametype);
    EXPECT_STREQ(footer.info.mapname, demo.footer.info.mapname);
    EXPECT_EQ(footer.info.creationTime, demo.footer.info.creationTime);
    Demo_FileClose(demo.file);
    demo.file = 0;
}

// A second match in the same minute takes the next free name instead of writing over the first.
TEST_F(DemoRecordTest, ASecondFilmOfTheMinuteKeepsTheFirst)
{
    // Names go down to the minute. If the first film starts at 10:59 and the second at 11:00 they
    // do not collide, and a second attempt is made inside the new minute.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Demo_StartRecording();
        const std::string first = demo.name;
        Demo_Stop(0);
        Demo_StartRecording();
        const std::string second = demo.name;
        Demo_Stop(0);
        // Across a minute's turn both names are plain; the next attempt is within one minute.
        if (second.rfind(first, 0) != 0)
            continue;
        EXPECT_EQ(first + "_2", second);
        const std::string text = m_fs.Read("demos/" + first + ".demo");
        // The first file still splits into a complete demo, so the second recording neither cut
        // nor replaced it.
        EXPECT_TRUE(DemoTest_SplitFile(std::vector<uint8_t>(text.begin(), text.end()), false).complete);
        return;
    }
    ADD_FAILURE() << "no two films in one minute";
}

TEST_F(DemoRecordTest, ABookmarkKeepsItsFieldsAndTheRound)
{
    // The round is not an argument of the bookmark call but is taken from the level's match state,
    // a global that is put back afterwards.
    level.matchState.archivedState.roundsPlayed = 3;
    Demo_AddDefaultBookmark(DEMO_BOOKMARK_KILL, 5000, 4, 11, 3, 77, 2, 4000, 1, 5);
    level.matchState.archivedState.roundsPlayed = 0;
    ASSERT_EQ(1, demo.footer.bookmarkCount);
    const DemoBookmarkFields f = Demo_UnpackBookmark(demo.footer.defaultBookmarks[0]);
    EXPECT_EQ(DEMO_BOOKMARK_KILL, f.type);
    EXPECT_EQ(5000, f.time);
    EXPECT_EQ(4, f.clientNum1);
    EXPECT_EQ(11, f.clientNum2);
    EXPECT_EQ(3, f.value);
    EXPECT_EQ(77, f.entityNum);
    EXPECT_EQ(2, f.entityType);
    EXPECT_EQ(4000, f.birthTime);
    EXPECT_EQ(1, f.flag);
    EXPECT_EQ(5, f.extra);
    EXPECT_EQ(3, f.roundNumber);
}

TEST_F(DemoRecordTest, BookmarkClientsAboveTheMatchAreReplaced)
{
    // Numbers up to 18 are kept, one more than the last client 17. Above that, or below zero, the
    // first number becomes 0 and the second becomes the first as already corrected: 3 and 255 give
    // 3 and 3, while -1 and -1 give 0 and 0.
    const struct {
        int clientNum1, clientNum2, expected1, expected2;
    } cases[] = {
        {18, 18, 18, 18}, {19, 5, 0, 5}, {3, 255, 3, 3}, {-1, -1, 0, 0}, {7, 19, 7, 7},
    };
    for (const auto &c : cases) {
        Demo_Reset();
        Demo_AddDefaultBookmark(DEMO_BOOKMARK_EVENT, 100, c.clientNum1, c.clientNum2, 0, 0, 0, 0, 0, 0);
        ASSERT_EQ(1, demo.footer.bookmarkCount);
        const DemoBookmarkFields f = Demo_UnpackBookmark(demo.footer.defaultBookmarks[0]);
        EXPECT_EQ(c.expected1, f.clientNum1) << c.clientNum1 << " " << c.clientNum2;
        EXPECT_EQ(c.expected2, f.clientNum2) << c.clientNum1 << " " << c.clientNum2;
    }
}

TEST_F(DemoRecordTest, ScoreEventsAndMedalsNeedAValueAndTheListEndsAt2500)
{
    // A medal or score event with a value of zero or less is dropped. A round result is kept with
    // 0, so the rule depends on the type.
    const struct {
        int type, value;
        bool kept;
    } cases[] = {
        {DEMO_BOOKMARK_MEDAL, 0, false},       {DEMO_BOOKMARK_SCORE_EVENT, -1, false},
        {DEMO_BOOKMARK_MEDAL, 1, true},        {DEMO_BOOKMARK_SCORE_EVENT, 100, true},
        {DEMO_BOOKMARK_ROUND_RESULT, 0, true},
    };
    for (const auto &c : cases) {
        Demo_Reset();
        Demo_AddDefaultBookmark(c.type, 100, 0, 0, c.value, 0, 0, 0, 0, 0);
        EXPECT_EQ(c.kept ? 1 : 0, demo.footer.bookmarkCount) << c.type << " " << c.value;
    }
    Demo_Reset();
    // One more than fits. The last slot must keep its own time, so the extra bookmark is dropped
    // and does not overwrite it.
    for (int i = 0; i < DEMO_MAX_BOOKMARKS + 1; ++i)
        Demo_AddDefaultBookmark(DEMO_BOOKMARK_EVENT, i, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(DEMO_MAX_BOOKMARKS, demo.footer.bookmarkCount);
    EXPECT_EQ(DEMO_MAX_BOOKMARKS - 1, Demo_UnpackBookmark(demo.footer.defaultBookmarks[DEMO_MAX_BOOKMARKS - 1]).time);
}

} // namespace
