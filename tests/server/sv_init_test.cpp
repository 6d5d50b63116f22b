// Config strings with their chunked sending, the key/value ranges, the server id, the hunk-usage
// file, the game-type check and the services of the game seam, on a level record set up in
// memory (no map, no server thread).
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "clientscript/scr_var_test_support.h"
#include "qcommon/com_dvars.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "server/sv_main.h"
#include "support/engine_test_env.h"
#include "support/resident_pages.h"
#include "support/server_commands.h"

namespace {

// A level with its config strings and client arrays; slot 1 is an active client, slot 2 free.
class ServerConfigTest : public ScriptVarTest {
protected:
    // The config strings and client arrays are made after the base fixture is up and taken down
    // before it in TearDown, so they live entirely inside one test's script environment.
    void SetUp() override
    {
        ScriptVarTest::SetUp();
        // The dvar outlives a test, so it is registered only when nothing has done so yet.
        if (!com_maxclients)
            com_maxclients = Dvar_RegisterInt("com_maxclients", 18, 1, 18, DVAR_SERVERINFO, "test");
        SV_InitConfigstrings();
        SV_AllocClientArrays(MAX_CLIENTS);
        svs.clients[1].header.state = CS_ACTIVE;
        // Commands are queued for clients only in this state; with SS_LOADING a config string is
        // stored silently.
        sv.state = SS_GAME;
    }
    void TearDown() override
    {
        SV_ClearServer();
        SV_FreeClientArrays();
        // Clearing the record wipes its array pointers too, so the arrays have to be freed first.
        std::memset(&svs, 0, sizeof(svs));
        ScriptVarTest::TearDown();
    }

    // The commands queued for a client since the test began, oldest first.
    static std::vector<std::string> Commands(int clientNum) { return ServerTest_ReliableCommands(clientNum); }
    static std::string Configstring(int index)
    {
        // The text is copied out, so the result stays valid after the config string is set again.
        char text[8192];
        SV_GetConfigstring(index, text, sizeof(text));
        return text;
    }
};

// A piece carries at most 1,016 characters. The first is marked %, a middle one & and the last one
// ', each followed by the index. Here 1,500 characters split into 1,016 and 484.
TEST_F(ServerConfigTest, LongStringGoesOutInPiecesThatNeverStartWithASpace)
{
    const std::string text(1500, 'x');
    SV_SetConfigstring(2000, text.c_str());
    ASSERT_EQ(2u, Commands(1).size());
    EXPECT_EQ("% 2000 " + std::string(1016, 'x'), Commands(1)[0]);
    EXPECT_EQ("' 2000 " + std::string(484, 'x'), Commands(1)[1]);
    EXPECT_TRUE(Commands(2).empty());
    EXPECT_EQ(text, Configstring(2000));

    // A space as the first character of the next piece moves the cut one back.
    std::string spaced(1500, 'y');
    // Index 1016 would open the second piece. The first therefore ends after 1,015 characters, and
    // the second has 485, starting with the y before the space.
    spaced[1016] = ' ';
    SV_SetConfigstring(2001, spaced.c_str());
    ASSERT_EQ(4u, Commands(1).size());
    EXPECT_EQ("% 2001 " + spaced.substr(0, 1015), Commands(1)[2]);
    EXPECT_EQ("' 2001 " + spaced.substr(1015), Commands(1)[3]);

    // Three pieces: the middle one has its own code.
    SV_SetConfigstring(2002, std::string(2100, 'z').c_str());
    // The count runs on from the earlier strings: two pieces, two more, then three. The 2,100
    // characters split into 1,016, 1,016 and 68, and substr(7) skips the marker, the index and
    // both spaces.
    ASSERT_EQ(7u, Commands(1).size());
    EXPECT_EQ('&', Commands(1)[5][0]);
    EXPECT_EQ(std::string(2100 - 2 * 1016, 'z'), Commands(1)[6].substr(7));
}

TEST_F(ServerConfigTest, ShortAndUnchangedStringsAndCase)
{
    SV_SetConfigstring(17, "Seventeen");
    SV_SetConfigstring(17, "Seventeen");
    // Setting the same text a second time queues nothing, so the two calls above leave one
    // command. A string that fits in one piece goes out with code 2.
    ASSERT_EQ(1u, Commands(1).size());
    EXPECT_EQ("2 17 Seventeen", Commands(1)[0]);
    EXPECT_EQ("Seventeen", Configstring(17));
    // From 1,009 on the strings are kept lower-case.
    SV_SetConfigstring(1009, "Lower");
    EXPECT_EQ("lower", Configstring(1009));
    // While no level runs nothing is sent.
    sv.state = SS_LOADING;
    SV_SetConfigstring(17, "quiet");
    // The two commands are those for 17 and 1009; the change made while loading added none.
    EXPECT_EQ(2u, Commands(1).size());
}

// Valid indices run from 0 to 2805. Both sides of the upper limit are tried, and -1 for the lower
// one.
TEST_F(ServerConfigTest, BadIndexIsADropError)
{
    EXPECT_FALSE(EngineEnv_Raises([] { SV_SetConfigstring(2805, "last"); }));
    EXPECT_TRUE(EngineEnv_Raises([] { SV_SetConfigstring(2806, "out"); }));
    EXPECT_STREQ("\x15SV_SetConfigstring: bad index 2806\n", com_errorMessage);
    EXPECT_TRUE(EngineEnv_Raises([] { SV_SetConfigstring(-1, "out"); }));
}

// A range of 3 holds its keys in the first three config strings and their values in the next
// three, so the value of slot n is at start + 3 + n. Setting alpha again finds slot 0 and replaces
// only the value at start + 3.
TEST_F(ServerConfigTest, KeyValueRangeReusesTheKeySlotAndOverflows)
{
    SV_SetConfigValueForKey(CS_VRNINFO, 3, "alpha", "1");
    SV_SetConfigValueForKey(CS_VRNINFO, 3, "beta", "2");
    SV_SetConfigValueForKey(CS_VRNINFO, 3, "alpha", "3");
    EXPECT_EQ("alpha", Configstring(CS_VRNINFO));
    EXPECT_EQ("beta", Configstring(CS_VRNINFO + 1));
    EXPECT_EQ("3", Configstring(CS_VRNINFO + 3));
    EXPECT_EQ("2", Configstring(CS_VRNINFO + 4));
    // Gamma takes the third and last slot, so delta, a new key, finds none and raises the error
    // after the pairs are printed.
    SV_SetConfigValueForKey(CS_VRNINFO, 3, "gamma", "4");
    EnginePrintCapture prints;
    EXPECT_TRUE(EngineEnv_Raises([] { SV_SetConfigValueForKey(CS_VRNINFO, 3, "delta", "5"); }));
    EXPECT_STREQ("\x15SV_SetConfigValueForKey: overflow", com_errorMessage);
    EXPECT_TRUE(prints.Saw("Overflow at config string start value of 23: key values printed below\n"));
}

// The new time is compared with the stored one: 60400 is 400 ms away and is ignored, 60501 is 501
// ms away and is stored.
TEST_F(ServerConfigTest, GameEndTimeChangesOnlyBeyondHalfASecond)
{
    SV_SetGameEndTime(60000);
    EXPECT_EQ("60000", Configstring(CS_GAME_END_TIME));
    SV_SetGameEndTime(60400);
    EXPECT_EQ("60000", Configstring(CS_GAME_END_TIME));
    SV_SetGameEndTime(60501);
    EXPECT_EQ("60501", Configstring(CS_GAME_END_TIME));
}

TEST_F(ServerConfigTest, MapCenterIsStoredTruncated)
{
    const vec3_t center = {10.7f, -3.2f, 5.9f};
    SV_SetMapCenter(center);
    EXPECT_EQ(10.0f, SV_GetMapCenter()[0]);
    // Truncation goes toward zero; rounding down would give -4.
    EXPECT_EQ(-3.0f, SV_GetMapCenter()[1]);
    EXPECT_EQ(5.0f, SV_GetMapCenter()[2]);
    EXPECT_EQ("10 -3 5", Configstring(CS_MAP_CENTER));
    // The bounds are worked out from the centre before truncation, so the fraction survives: about
    // -32657.3 for the minimum x and 65440.9 for the maximum z.
    EXPECT_FLOAT_EQ(10.7f - 32768.0f + 100.0f, svs.mapBoundsMin[0]);
    EXPECT_FLOAT_EQ(5.9f + 65536.0f - 101.0f, svs.mapBoundsMax[2]);
}

TEST_F(ServerConfigTest, GameCommandsReachOneClientOrEveryLoadingAndActiveOne)
{
    svs.clients[3].header.state = CS_CLIENTLOADING;
    svs.clients[4].header.state = CS_CONNECTED;
    // Client number 18 is past the last slot, and the command reaches nobody. The broadcast with
    // -1 passes over slot 4, which is only connected, yet a command addressed to that slot is
    // still queued.
    SV_SendGameCommandToClient(18, SV_CMD_RELIABLE, "nobody");
    SV_SendGameCommandToClient(-1, SV_CMD_RELIABLE, "everyone");
    SV_SendGameCommandToClient(4, SV_CMD_RELIABLE, "four");
    EXPECT_EQ(std::vector<std::string>{"everyone"}, Commands(1));
    EXPECT_EQ(std::vector<std::string>{"everyone"}, Commands(3));
    EXPECT_EQ(std::vector<std::string>{"four"}, Commands(4));
    EXPECT_TRUE(Commands(2).empty());
}

TEST_F(ServerConfigTest, SnapshotRingsRestartEmptyAndGiveTheirPagesBack)
{
    struct Ring {
        void *block;
        size_t size;
    };
    const Ring rings[] = {
        {svs.snapshotEntities, svs.numSnapshotEntities * sizeof(entity_state_t)},
        {svs.snapshotClients, svs.numSnapshotClients * sizeof(client_state_t)},
        {svs.cachedSnapshotEntities, svs.numCachedSnapshotEntities * sizeof(archivedEntity_t)},
        {svs.cachedSnapshotClients, svs.numCachedSnapshotClients * sizeof(cachedClientSlot_t)},
    };
    // Writing a nonzero pattern makes every page resident and dirty, so the low page count and the
    // zeros below can only come from the reset.
    for (const Ring &r : rings)
        std::memset(r.block, 0x5A, r.size);
    svs.nextSnapshotEntities = 77;
    svs.nextCachedSnapshotClients = 9;
    SV_ClearSnapshotCounters();
    EXPECT_EQ(0, svs.nextSnapshotEntities);
    EXPECT_EQ(0, svs.nextCachedSnapshotClients);
    for (const Ring &r : rings) {
        // Only the partial pages at the ends stay (looked at before the zeros are read).
        EXPECT_LE(ResidentPages(r.block, r.size), 2u) << r.size;
        const auto *bytes = static_cast<const uint8_t *>(r.block);
        EXPECT_EQ(0, bytes[0]);
        EXPECT_EQ(0, bytes[r.size / 2]);
        EXPECT_EQ(0, bytes[r.size - 1]);
    }
}

using ServerStateTest = EngineTest;

// The id moves in steps of 16 within one byte: 240 + 16 would wrap to 0, which is skipped, giving
// 16. The low four bits are dropped before the step, so 0x13 becomes 0x20.
TEST_F(ServerStateTest, ServerIdAdvancesBySixteenAndSkipsZero)
{
    const int saved = sv_serverId;
    sv_serverId = 224;
    SV_AdvanceServerId();
    EXPECT_EQ(240, sv_serverId);
    SV_AdvanceServerId();
    EXPECT_EQ(16, sv_serverId);
    // A map restart's count in the low bits does not survive the next spawn.
    sv_serverId = 0x13;
    SV_AdvanceServerId();
    EXPECT_EQ(0x20, sv_serverId);
    sv_serverId = saved;
}

// The time may reach 0x70000000 but not pass it. A ring counter asks for a restart once the
// counter plus the ring's size reaches 0x7FFFFFFE: with 1,000 entities, a counter 1,001 below that
// limit still passes and one 1,000 below does not.
TEST_F(ServerStateTest, TimeAndCountersRestartJustBeforeTheyOverflow)
{
    const serverStatic_t saved = svs;
    std::memset(&svs, 0, sizeof(svs));
    svs.time = 0x70000000;
    EXPECT_EQ(nullptr, SV_TimeWrapReason());
    svs.time = 0x70000001;
    EXPECT_STREQ("EXE_SERVERRESTARTTIMEWRAP", SV_TimeWrapReason());
    svs.time = 0;
    svs.numSnapshotEntities = 1000;
    svs.nextSnapshotEntities = 0x7FFFFFFE - 1001;
    EXPECT_EQ(nullptr, SV_TimeWrapReason());
    svs.nextSnapshotEntities = 0x7FFFFFFE - 1000;
    EXPECT_STREQ("EXE_SERVERRESTARTMISC\x15numSnapshotEntities", SV_TimeWrapReason());
    // The counter goes back to zero so that the cached frames are the only cause left for the next
    // reason.
    svs.nextSnapshotEntities = 0;
    svs.nextCachedSnapshotFrames = 0x7FFFFDFE;
    EXPECT_STREQ("EXE_SERVERRESTARTMISC\x15nextCachedSnapshotFrames", SV_TimeWrapReason());
    // The saved copy also brings back the pointers that the memset cleared.
    svs = saved;
}

// Names match without regard to case, and the first match wins, hence 2000 and not 3. A name with
// no number after it, a file without the map and an empty text all give -1.
TEST_F(ServerStateTest, HunkUsageOfTheFirstMatchingPairCountsAndAnythingElseIsUnknown)
{
    struct Case {
        const char *text;
        int expected;
    };
    const Case cases[] = {
        {"maps/mp/a.d3dbsp 100\nmaps/mp/mp_room.d3dbsp 2000\nmaps/mp/mp_room.d3dbsp 3", 2000},
        {"MAPS/MP/MP_ROOM.D3DBSP 77", 77},
        {"maps/mp/other.d3dbsp 1", -1},
        {"maps/mp/mp_room.d3dbsp", -1},
        {"", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.expected, SV_ParseExpectedHunkUsage(c.text, "maps/mp/mp_room.d3dbsp")) << c.text;
}

// Requests are rounded up to 16 bytes: 1 takes 16 and 17 takes 32, which makes 48 in use.
TEST_F(ServerStateTest, SkeletonRequestsTakeWholeSixteenBytesAndWrapToANewGeneration)
{
    EngineAssertCapture asserts;
    SV_ResetSkelCache();
    const int generation = SV_GetSkelGeneration();
    uint8_t *first = static_cast<uint8_t *>(SV_AllocSkelMemory(1));
    EXPECT_EQ(16, SV_GetSkelMemoryUsed());
    EXPECT_EQ(first + 16, SV_AllocSkelMemory(17));
    EXPECT_EQ(48, SV_GetSkelMemoryUsed());
    EXPECT_EQ(generation, SV_GetSkelGeneration());
    // A request that does not fit starts over in a new generation.
    EnginePrintCapture prints;
    // Only SV_SKEL_MEMORY_SIZE - 48 bytes are left, so this request starts again at the beginning
    // of the buffer and overlaps the earlier blocks. The changed generation is how a holder of an
    // old pointer can tell that its memory has been reused.
    EXPECT_EQ(first, SV_AllocSkelMemory(SV_SKEL_MEMORY_SIZE - 32));
    EXPECT_EQ(generation + 1, SV_GetSkelGeneration());
    EXPECT_EQ(SV_SKEL_MEMORY_SIZE - 32, SV_GetSkelMemoryUsed());
    EXPECT_TRUE(prints.Saw("WARNING: SV_SKEL_MEMORY_SIZE exceeded\n"));
    EXPECT_EQ(0, asserts.Count());
}

} // namespace
