// The demo spine: the record's predicates, when a match is recorded, the spawn-debug buffer, the
// lag flag, the version queries, the debug categories and the dvar table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/demo_dvars.h"
#include "demo/demo_playback.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/net_fields.h"
#include "support/demo_test_env.h"
#include "support/engine_test_env.h"

namespace {

// Fixture for tests that work directly on the global demo record. Both SetUp and TearDown reset
// the environment, so state, play mode, header and dvars a test changes are not meant to carry
// over to the next one.
class DemoSpineTest : public testing::Test {
protected:
    void SetUp() override { DemoTestEnv_Reset(); }
    void TearDown() override
    {
        // Some tests aim demo.playback at a DemoPlayback on their own stack, which no longer
        // exists by now. The pointer and its inited flag are cleared before the reset so that
        // nothing follows them into a dead frame.
        demo.playback = nullptr;
        demo.playbackInited = 0;
        DemoTestEnv_Reset();
    }
};

// One row of the truth table: five inputs and the answer expected for them. The name is printed on
// failure, since the loop gives every row the same line number.
struct ShouldRecordCase {
    const char *name;
    bool online;
    bool fileSystem;
    bool privateMatch;
    bool enabled;
    bool recordPrivate;
    bool expected;
};

TEST_F(DemoSpineTest, ShouldRecordFollowsSessionFileSystemAndPrivateMatch)
{
    // The rows pair up to isolate one input each. Offline, the file system dvar decides; online, a
    // public match records without it. A private match needs demo_enabled and
    // demo_recordPrivateMatch together, and the last row shows that the file system does not make
    // up for a disabled system.
    const ShouldRecordCase cases[] = {
        {"offline without the file system", false, false, false, true, true, false},
        {"offline with the file system", false, true, false, true, false, true},
        {"online public match", true, false, false, true, false, true},
        {"online, system off", true, false, false, false, true, false},
        {"private match without private recording", true, false, true, true, false, false},
        {"private match with private recording", true, false, true, true, true, true},
        {"private match, system off", true, true, true, false, true, false},
    };
    for (const ShouldRecordCase &c : cases) {
        Com_SessionMode_SetOnlineGame(c.online);
        // A row sets the private mode only when it wants it, so this reset is what keeps an
        // earlier row's mode from leaking into a later one.
        Com_GameMode_ResetModes();
        if (c.privateMatch)
            Com_GameMode_SetMode(GAMEMODE_PRIVATE_MATCH, true);
        Dvar_SetBool(demo_usefilesystem, c.fileSystem);
        DemoTestEnv_SetBool(demo_enabled, c.enabled);
        Dvar_SetBool(demo_recordPrivateMatch, c.recordPrivate);
        EXPECT_EQ(c.expected, Demo_ShouldRecord()) << c.name;
    }
}

TEST_F(DemoSpineTest, StatePredicatesFollowTheState)
{
    EXPECT_TRUE(Demo_IsIdle());
    Demo_SetState(DEMO_STATE_RECORDING);
    EXPECT_TRUE(Demo_IsRecording());
    EXPECT_FALSE(Demo_IsIdle());
    EXPECT_FALSE(Demo_IsPaused());
    Demo_SetState(DEMO_STATE_PLAYING);
    EXPECT_TRUE(Demo_IsPlaying());
    // The play mode is a set of bits: two are set together, both must read back, and the highlight
    // reel bit must stay clear.
    demo.playMode = DEMO_PLAY_MODE_RENDER_MOVIE | DEMO_PLAY_MODE_SHOUTCAST;
    EXPECT_TRUE(Demo_IsRenderMovieMode());
    EXPECT_FALSE(Demo_IsCreateHighlightReelMode());
    EXPECT_TRUE(Demo_IsShoutcastMode());
    EXPECT_FALSE(Demo_IsClipPlaying());
    demo.header.isClip = 1;
    EXPECT_TRUE(Demo_IsClipPlaying());

    // Paused while playing: demo_pause alone before playback is inited, and not while jumping.
    Dvar_SetBool(demo_pause, true);
    EXPECT_TRUE(Demo_IsPaused());
    DemoPlayback playback{};
    playback.jumping = 1;
    demo.playback = &playback;
    demo.playbackInited = 1;
    EXPECT_FALSE(Demo_IsPaused());
    playback.jumping = 0;
    EXPECT_TRUE(Demo_IsPaused());
    // demo_pause is still on and the playback still inited here, so leaving the playing state is
    // by itself enough to end the pause.
    Demo_SetState(DEMO_STATE_IDLE);
    EXPECT_FALSE(Demo_IsPaused());
}

TEST_F(DemoSpineTest, PlaybackFlagsNeedAnInitedRecord)
{
    // With no playback inited, the time scale falls back to 1 and the setters must drop their
    // value instead of writing through demo.playback.
    EXPECT_FLOAT_EQ(1.0f, Demo_GetPlaybackTimeScale());
    Demo_SetWorldReset(true);
    Demo_SetPlayerSwitched(true);
    EXPECT_FALSE(Demo_IsWorldReset());
    EXPECT_FALSE(Demo_IsPlayerSwitched());

    DemoPlayback playback{};
    playback.timeScale = 2.0f;
    demo.playback = &playback;
    demo.playbackInited = 1;
    EXPECT_FLOAT_EQ(2.0f, Demo_GetPlaybackTimeScale());
    // The same two calls as above now stick, because the record exists and is marked inited.
    Demo_SetWorldReset(true);
    Demo_SetPlayerSwitched(true);
    EXPECT_TRUE(Demo_IsWorldReset());
    EXPECT_TRUE(Demo_IsPlayerSwitched());
    Demo_SetCompleted(true);
    EXPECT_EQ(1, playback.completed);
}

TEST_F(DemoSpineTest, TakeAnimTimeReadsActorAndCorpseSlotsOnce)
{
    EXPECT_FLOAT_EQ(-1.0f, Demo_TakeAnimTime(22));
    DemoPlayback playback{};
    // Actors and corpses get different times so that the value returned tells which array an
    // entity number was looked up in.
    for (float &t : playback.actorAnimTime)
        t = 0.25f;
    for (float &t : playback.corpseAnimTime)
        t = 0.5f;
    demo.playback = &playback;
    demo.playbackInited = 1;
    // 21 and 62 lie just outside the valid entity numbers: 22 to 53 are actors and 54 to 61 are
    // corpses. Anything else gives -1.
    EXPECT_FLOAT_EQ(-1.0f, Demo_TakeAnimTime(21));
    EXPECT_FLOAT_EQ(-1.0f, Demo_TakeAnimTime(62));
    EXPECT_FLOAT_EQ(0.25f, Demo_TakeAnimTime(22));
    // Taking a time uses it up: the second read of the same entity gives -1 until a new time is
    // stored.
    EXPECT_FLOAT_EQ(-1.0f, Demo_TakeAnimTime(22));
    EXPECT_FLOAT_EQ(0.25f, Demo_TakeAnimTime(53));
    EXPECT_FLOAT_EQ(0.5f, Demo_TakeAnimTime(54));
    EXPECT_FLOAT_EQ(0.5f, Demo_TakeAnimTime(61));
    EXPECT_FLOAT_EQ(-1.0f, Demo_TakeAnimTime(61));
    // Entity 23 maps to index 23 - 22 = 1 and was not asked for, so taking its neighbour must
    // leave it alone.
    EXPECT_FLOAT_EQ(0.25f, playback.actorAnimTime[1]);
}

TEST_F(DemoSpineTest, SpawnDebugBufferTakesExactlyItsSizeAndKeepsItOnOverrun)
{
    std::vector<uint8_t> bytes(DEMO_SPAWN_DEBUG_BUFFER_SIZE);
    // The step of 13 gives 256 different bytes before repeating. Byte 100 holds 1300 & 0xff = 20,
    // so a second write landing at the wrong offset would show in the memcmp below.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 13);
    EXPECT_TRUE(Demo_WriteToSpawnDebugBuffer(bytes.data(), 100));
    // This write ends exactly at the buffer's size, which is still allowed; the limit is only
    // passed by the one extra byte further down.
    EXPECT_TRUE(Demo_WriteToSpawnDebugBuffer(bytes.data() + 100, DEMO_SPAWN_DEBUG_BUFFER_SIZE - 100));
    EXPECT_EQ(DEMO_SPAWN_DEBUG_BUFFER_SIZE, demo.spawnDebugSize);

    EnginePrintCapture prints;
    const uint8_t extra = 0xAA;
    EXPECT_FALSE(Demo_WriteToSpawnDebugBuffer(&extra, 1));
    EXPECT_TRUE(prints.Saw("Demo_WriteToSpawnDebugBuffer: buffer overrun\n"));
    EXPECT_EQ(DEMO_SPAWN_DEBUG_BUFFER_SIZE, demo.spawnDebugSize);
    EXPECT_EQ(0, std::memcmp(bytes.data(), demo.spawnDebugBuffer, bytes.size()));
}

TEST_F(DemoSpineTest, LagFlagOnlyRisesUntilCleared)
{
    Demo_SetLagFlag(DEMO_LAG_FLAG_HIGH);
    // A lower level after a higher one is ignored. Zero is the exception that brings the flag
    // down, after which a low level can be set again.
    Demo_SetLagFlag(DEMO_LAG_FLAG_MED);
    EXPECT_EQ(DEMO_LAG_FLAG_HIGH, Demo_GetLagFlag());
    Demo_SetLagFlag(0);
    EXPECT_EQ(0, Demo_GetLagFlag());
    Demo_SetLagFlag(DEMO_LAG_FLAG_LOW);
    EXPECT_EQ(DEMO_LAG_FLAG_LOW, Demo_GetLagFlag());
}

TEST_F(DemoSpineTest, VersionQueriesRaiseWhileIdleAndAboveTheCurrentVersion)
{
    EnginePrintCapture quiet;
    EXPECT_TRUE(EngineEnv_Raises([] { Demo_GetVersion(); }));
    EXPECT_NE(nullptr, std::strstr(com_errorMessage, "Trying to get version of a demo when the demo system is idle."));
    // The message begins with a control byte, which is why the text is searched for with strstr
    // and not compared from its start.
    EXPECT_EQ('\x15', com_errorMessage[0]);
    EXPECT_TRUE(EngineEnv_Raises([] { Demo_GetNetFieldTypeTable(0); }));
    EXPECT_TRUE(EngineEnv_Raises([] { Demo_GetEntityTypeTable(1); }));
    // Unlike the queries above, this check does not raise while idle; it answers true even for a
    // version beyond the current one.
    EXPECT_TRUE(Demo_IsVersionAtLeast(DEMO_VERSION + 5));

    Demo_SetState(DEMO_STATE_PLAYING);
    // Once the state is no longer idle, the version comes from the demo's header, so 4 passes a
    // check for 4 and fails one for 5.
    demo.header.version = 4;
    EXPECT_EQ(4, Demo_GetVersion());
    EXPECT_TRUE(Demo_IsVersionAtLeast(4));
    EXPECT_FALSE(Demo_IsVersionAtLeast(5));
    EXPECT_EQ(&g_netFieldDescriptors[NET_FIELD_TYPE_PLAYER_STATE], Demo_GetNetFieldTypeTable(NET_FIELD_TYPE_PLAYER_STATE));
    // Types above 21, and any that is not a type, take the last slot.
    EXPECT_EQ(&g_entityStateFieldDescriptors[NET_ENTITY_TYPE_SLOTS - 1], Demo_GetEntityTypeTable(40));
    EXPECT_EQ(&g_entityStateFieldDescriptors[NET_ENTITY_TYPE_SLOTS - 1], Demo_GetEntityTypeTable(-3));
    EXPECT_EQ(&g_entityStateFieldDescriptors[1], Demo_GetEntityTypeTable(1));

    // A drop error stops the demo; a recording stops without ending the server's game.
    Demo_SetState(DEMO_STATE_RECORDING);
    demo.header.version = DEMO_VERSION + 1;
    EXPECT_TRUE(EngineEnv_Raises([] { Demo_GetNetFieldTypeTable(0); }));
    EXPECT_NE(nullptr, std::strstr(com_errorMessage, "Invalid Version Handling."));
    EXPECT_TRUE(Demo_IsIdle());
}

TEST_F(DemoSpineTest, IntegerFieldsAreAllButTheFloatEncodings)
{
    // The float encodings are scattered and include 0, so no range test can replace the list: -77,
    // -80 and -81 are floats while -78 and -79 between them are integers.
    const int floats[] = {0, -107, -103, -99, -92, -89, -86, -81, -80, -77, -72, -66, -61};
    const int integers[] = {1, 32, -1, -57, -60, -67, -71, -78, -79, -82, -85, -93, -98, -108};
    for (int bits : floats)
        EXPECT_FALSE(Demo_IsIntegerField(bits)) << bits;
    for (int bits : integers)
        EXPECT_TRUE(Demo_IsIntegerField(bits)) << bits;
}

TEST_F(DemoSpineTest, DebugPrintsWhenACategoryBitIsEnabled)
{
    // One shared bit is enough to print: 2 & 3 is 2, and 32768 & 0x48000 is 32768. With 4 & 3
    // nothing is shared, nor between 0x1ffff and 0x40000.
    struct Case {
        int mask;
        int category;
        bool prints;
    } cases[] = {
        {0, 3, false}, {1, 3, true}, {2, 3, true}, {4, 3, false}, {0x1ffff, 0x40000, false}, {32768, 0x48000, true},
    };
    for (const Case &c : cases) {
        Dvar_SetInt(demo_debug, c.mask);
        // The capture is created anew for each row, so a print from an earlier mask cannot satisfy
        // a later one.
        EnginePrintCapture prints;
        Demo_DebugPrintf(c.category, "demo debug %d\n", c.category);
        EXPECT_EQ(c.prints, prints.Saw("demo debug")) << c.mask << " " << c.category;
    }
    // 0x40000 lies outside the dvar's domain.
    Dvar_SetInt(demo_debug, 0x40000);
    EXPECT_LE(Dvar_GetInt(demo_debug), 131071);
}

TEST_F(DemoSpineTest, StopWhileIdlePrintsTheEmptyProfileAndStaysIdle)
{
    // The profile is checked with the blocks category enabled, and it has to appear even though
    // there is no demo to stop.
    Dvar_SetInt(demo_debug, DEMO_DEBUG_BLOCKS);
    EnginePrintCapture prints;
    Demo_Stop(0);
    EXPECT_TRUE(Demo_IsIdle());
    EXPECT_FALSE(Demo_IsStopping());
    EXPECT_TRUE(prints.Saw("Total Demo Filesize: 0 bytes\n"));
    EXPECT_TRUE(prints.Saw("--------------------Demo Profile--------------------\n"));
    EXPECT_TRUE(prints.Saw("Gamestate : Count: 0 Size: 0 Bytes\n"));
    EXPECT_TRUE(prints.Saw("AnimCmds : Count: 0 Size: 0 Bytes\n"));
    EXPECT_TRUE(prints.Saw("-----------------End of Demo Profile-----------------\n"));
}

TEST_F(DemoSpineTest, ProfileShowsKilobytesFromOneKilobyteOn)
{
    // 1023 bytes stay in bytes, one short of a kilobyte. The two entity entries add up to 1536 +
    // 512 = 2048, shown as 2.00 KB with a count of 2.
    Demo_AddProfile(DEMO_PROFILE_SNAPSHOTS, 1023);
    Demo_AddProfile(DEMO_PROFILE_ENTITIES, 1536);
    Demo_AddProfile(DEMO_PROFILE_ENTITIES, 512);
    Dvar_SetInt(demo_debug, DEMO_DEBUG_BLOCKS);
    EnginePrintCapture prints;
    Demo_Stop(0);
    EXPECT_TRUE(prints.Saw("Snapshots : Count: 1 Size: 1023 Bytes\n"));
    EXPECT_TRUE(prints.Saw("Entities : Count: 2 Size: 2.00 KB\n"));
}

TEST_F(DemoSpineTest, PlaybackXuidComesFromTheDvarFirst)
{
    // Eighteen digits need a full 64-bit parse; going through 32 bits or a double would change the
    // low digits.
    Dvar_SetString(demo_playbackClientXUID, "123456789012345678");
    EXPECT_EQ(123456789012345678ull, Demo_GetPlaybackXuid(0));
    Dvar_SetString(demo_playbackClientXUID, "");
    EXPECT_EQ(0ull, Demo_GetPlaybackXuid(0));
}

TEST_F(DemoSpineTest, BookmarkWordsHoldEveryFieldInItsBits)
{
    const DemoBookmarkFields fields = {25, 1000, 17, 3, 31, 21, 200, 1, 127, 123456, 120000};
    const DemoBookmark packed = Demo_PackBookmark(fields);
    const DemoBookmarkFields back = Demo_UnpackBookmark(packed);
    // The whole struct is compared at once, so a field left out of packing or unpacking fails
    // here.
    EXPECT_EQ(0, std::memcmp(&fields, &back, sizeof(fields)));
    EXPECT_EQ(25u, packed.words[0] & 0x7f);
    // These checks pin the layout itself, which a round trip alone would not: the type fills the
    // low 7 bits of the first word, and 31 fills its top 5.
    EXPECT_EQ(31u, packed.words[0] >> 27);
    EXPECT_EQ(127u, (packed.words[1] >> 14) & 0x7f);
    // Values wider than their bits keep only those bits.
    const DemoBookmarkFields wide = {200, 2047, 40, 40, 40, 40, 300, 3, 200, 1, 2};
    const DemoBookmarkFields cut = Demo_UnpackBookmark(Demo_PackBookmark(wide));
    EXPECT_EQ(200 & 0x7f, cut.type);
    EXPECT_EQ(2047 & 0x3ff, cut.entityNum);
    EXPECT_EQ(40 & 0x1f, cut.clientNum1);
    EXPECT_EQ(300 & 0xff, cut.roundNumber);
}

// The default is held as display text, so integer, float, bool and string dvars can share one
// table.
struct DvarDefault {
    const char *name;
    const char *value;
    uint32_t flags;
};

TEST_F(DemoSpineTest, DvarsRegisterWithTheTablesDefaultsAndFlags)
{
    const DvarDefault rows[] = {
        {"demo_enabled", "1", DVAR_CONFIG},
        {"demo_recordPrivateMatch", "0", 0},
        {"demo_filesizeLimit", "10", DVAR_CONFIG},
        {"demo_debug", "0", 0},
        {"demo_recordingrate", "100", DVAR_CONFIG},
        {"demo_matchRecordEventOnPlaylists", "-1", DVAR_CONFIG},
        {"demo_streamUploadKeepAliveFrequency", "0", DVAR_CONFIG},
        {"demo_downloadStreamDataBlockRequestSize", "524288", DVAR_CONFIG},
        {"demo_errortitle", "", DVAR_READ_ONLY},
        {"demo_maxTimeScale", "6", DVAR_CONFIG},
        {"demo_dollycamMarkerTimeScaleValue", "1", 0},
        {"demo_freeCameraLockOnOrbitRadius", "-100", 0},
        {"demoRenderSizeY", "720", 0},
    };
    for (const DvarDefault &row : rows) {
        const dvar_t *dvar = Dvar_FindVar(row.name);
        // An assert, because the lines after it use the pointer and could not go on without the
        // dvar.
        ASSERT_NE(nullptr, dvar) << row.name;
        EXPECT_STREQ(row.value, Dvar_DisplayableValue(dvar)) << row.name;
        // Only the config and read-only flags are compared. A 0 in the table means neither of
        // those two, not that the dvar has no flags.
        EXPECT_EQ(row.flags, Dvar_GetFlags(dvar) & (DVAR_CONFIG | DVAR_READ_ONLY)) << row.name;
    }
    EXPECT_FLOAT_EQ(6.0f, Dvar_GetDomainFloatMax(demo_dollycamMarkerTimeScaleValue));
    EXPECT_EQ(131071, Dvar_GetDomainIntMax(demo_debug));
    EXPECT_FLOAT_EQ(6.0f, Demo_GetMaxTimeScale());
}

} // namespace
