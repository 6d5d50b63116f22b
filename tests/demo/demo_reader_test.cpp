// The demo reader over files a recording could not have written: padding words, cut trailers,
// mismatched versions, blocks and footers with sizes and counts out of range.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/client.h"
#include "demo/demo.h"
#include "demo/demo_file.h"
#include "demo/demo_format.h"
#include "demo/demo_reader.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar_table.h"
#include "support/demo_file_writer.h"
#include "support/demo_test_env.h"
#include "support/engine_test_env.h"

namespace {

// The tests build a demo file as bytes, hand it to the reader through the global demo state and
// judge the outcome on three channels: whether the read raised, what it returned, and what it
// printed. ReadStartRaises keeps these apart, because a refused footer may come back as a plain
// false with a printed line, while a malformed file raises and leaves its text in
// com_errorMessage. The demo state is global, so it is reset both before and after a test; the
// byte layout comes from the writer helpers, which can state sizes, counts and versions that do
// not fit the data.
class DemoReaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        DemoTestEnv_Reset();
        // The same name is passed to Demo_ReadFooter by the tests that call it directly.
        std::strcpy(demo.name, "t");
    }
    void TearDown() override { DemoTestEnv_Reset(); }

    // Loads the bytes as the demo file and reads its start; true when it raised.
    bool ReadStartRaises(const std::vector<uint8_t> &bytes, bool *footerRead = nullptr)
    {
        DemoTestEnv_LoadMemoryFile(bytes);
        // Stays false when the raise leaves the lambda before the assignment, so a raised read
        // also reports its footer as not read.
        bool read = false;
        EnginePrintCapture quiet;
        const bool raised = EngineEnv_Raises([&] { read = Demo_ReadHeaderAndFooter(); });
        // Kept before the capture goes out of scope, so that a test can search the text or show it
        // with a failure.
        m_prints = quiet.Text();
        // A caller that has to tell a refused footer from a raise passes the pointer: no raise
        // together with false means the footer was turned down quietly.
        if (footerRead)
            *footerRead = read;
        return raised;
    }

    // Holds the text of the latest ReadStartRaises only; the next call overwrites it.
    std::string m_prints;

    // Compares the text the last raise left behind. It does not tell whether anything raised just
    // now, so the raise itself is checked first.
    bool RaisedInvalidFile() const { return std::string(com_errorMessage) == DEMO_INVALID_FILE_ERROR; }
};

// The words are laid out as 0, block, 0, 0, block, footer. This covers a single padding word and a
// run of them, both ahead of the first block and between two blocks.
TEST_F(DemoReaderTest, ZeroWordsBeforeABlockAreSkipped)
{
    const DemoTestHeader header;
    const std::vector<uint8_t> first = DemoTest_DataMessage(&header, {20}, 0);
    const std::vector<uint8_t> second = DemoTest_DataMessage(nullptr, {30, 5}, 1, 2);
    DemoFileWriter writer;
    writer.Word(0);
    writer.Block(first);
    writer.Word(0);
    writer.Word(0);
    writer.Block(second);
    writer.Footer(DemoTestFooter{});
    bool read = false;
    ASSERT_FALSE(ReadStartRaises(writer.Bytes(), &read)) << com_errorMessage;
    ASSERT_TRUE(read);
    // After the start has been read the message buffer holds the whole first block again, although
    // the footer at the other end of the file was read in between. Comparing vectors checks the
    // length as well as the bytes.
    EXPECT_EQ(std::vector<uint8_t>(demo.msg.data, demo.msg.data + demo.msg.cursize), first);
    // The two zero words lie between the blocks, so this read has to step over both before it
    // finds a block head.
    Demo_ReadNextBlock();
    EXPECT_EQ(std::vector<uint8_t>(demo.msg.data, demo.msg.data + demo.msg.cursize), second);
}

// Once a film's footer is read, local client 0's active bit follows its controller again.
TEST_F(DemoReaderTest, ReadingTheFooterRefreshesTheLocalClientsActiveBit)
{
    // Both values are put back at the end, so that tests running later find local client 0 as it
    // was.
    const bool wasUsed = Com_LocalClient_IsBeingUsed(0);
    const bool wasActive = CL_LocalClient_IsActive(0);
    // In use but not active is the one starting state in which the read can be seen to set the
    // bit.
    Com_LocalClient_SetBeingUsed(0, true);
    CL_LocalClient_ClearFlags(0, LCF_ACTIVE);
    bool read = false;
    ASSERT_FALSE(ReadStartRaises(DemoTest_SimpleFile(DemoTestHeader{}, DemoTestFooter{}), &read)) << com_errorMessage;
    ASSERT_TRUE(read);
    EXPECT_TRUE(CL_LocalClient_IsActive(0));
    // Taken out of use (the console can), the client is left as it is, without an assertion.
    Com_LocalClient_SetBeingUsed(0, false);
    // The first read left the active bit set. The client is now out of use, and the second read
    // must neither raise nor clear the bit.
    ASSERT_FALSE(ReadStartRaises(DemoTest_SimpleFile(DemoTestHeader{}, DemoTestFooter{}), &read)) << com_errorMessage;
    EXPECT_TRUE(CL_LocalClient_IsActive(0));
    if (!wasActive)
        CL_LocalClient_ClearFlags(0, LCF_ACTIVE);
    Com_LocalClient_SetBeingUsed(0, wasUsed);
}

TEST_F(DemoReaderTest, ACutTrailerGivesErrorReadingFooter)
{
    std::vector<uint8_t> bytes = DemoTest_SimpleFile(DemoTestHeader{}, DemoTestFooter{});
    // One 32-bit word is gone, so the last bytes of the file no longer line up with the length and
    // version a trailer consists of.
    bytes.resize(bytes.size() - 4);
    // Starts as true so that the false checked below must have been written by the read.
    bool read = true;
    EXPECT_FALSE(ReadStartRaises(bytes, &read)) << com_errorMessage;
    EXPECT_FALSE(read);
    EXPECT_NE(std::string::npos, m_prints.find("ERROR: Error Reading footer\n")) << m_prints;
}

TEST_F(DemoReaderTest, ATrailerVersionOtherThanTheHeadersIsRefused)
{
    DemoTestFooter footer;
    // The header test accepts versions 1 and 8, so 7 is turned down here for differing from the
    // header and not for being out of range.
    footer.version = 7;
    const std::vector<uint8_t> bytes = DemoTest_SimpleFile(DemoTestHeader{}, footer);

    // Read by name: the footer is refused and playback would not start.
    bool read = true;
    // The same bytes give two outcomes. Through the normal start the mismatch is printed and
    // returned as false; with the open file handed in, further down, it raises the invalid file
    // error.
    EXPECT_FALSE(ReadStartRaises(bytes, &read));
    EXPECT_FALSE(read);
    EXPECT_NE(std::string::npos, m_prints.find("ERROR: Error Reading footer\n")) << m_prints;

    // Given the open file, the mismatch raises.
    DemoTestEnv_LoadMemoryFile(bytes);
    // The direct call does not go through the header, so the version the trailer is compared with
    // has to be set by hand.
    demo.header.version = DEMO_VERSION;
    EnginePrintCapture quiet;
    EXPECT_TRUE(EngineEnv_Raises([] { Demo_ReadFooter("t", demo.file); }));
    EXPECT_TRUE(RaisedInvalidFile()) << com_errorMessage;
}

TEST_F(DemoReaderTest, AFooterWhoseOwnVersionDiffersIsRefusedAsWell)
{
    DemoFileWriter writer;
    const DemoTestHeader header;
    writer.Block(DemoTest_DataMessage(&header, {}, 1));
    DemoTestFooter footer;
    // The trailer below carries DEMO_VERSION and agrees with the header, so only the version
    // inside the footer message can cause the refusal.
    footer.version = 6;
    // Block returns the length that the trailer needs for the reader to find the footer from the
    // end of the file.
    const int length = writer.Block(DemoTest_FooterMessage(footer));
    writer.Trailer(static_cast<uint32_t>(length), DEMO_VERSION);
    DemoTestEnv_LoadMemoryFile(writer.Bytes());
    demo.header.version = DEMO_VERSION;
    bool read = true;
    EnginePrintCapture quiet;
    // File 0 makes the reader go by the name, where a refusal is a plain false. The call with
    // demo.file below meets the same footer and raises.
    EXPECT_FALSE(EngineEnv_Raises([&] { read = Demo_ReadFooter("t", 0); }));
    EXPECT_FALSE(read);
    EXPECT_TRUE(EngineEnv_Raises([] { Demo_ReadFooter("t", demo.file); }));
    EXPECT_TRUE(RaisedInvalidFile());
}

// Strings are cut to their field less the terminator: 300 and 256 characters both come back as
// 255, 40 as 31, 30 as 21 and 70 as 63. The 255 character string is the longest that comes back
// whole, so the limit is tried from both sides.
TEST_F(DemoReaderTest, FooterFieldsReadBackAndLongStringsAreCut)
{
    DemoTestFooter footer;
    footer.startTime = 1000;
    footer.endTime = 91000;
    footer.gametype = std::string(300, 'g');
    footer.mapname = std::string(256, 'm');
    footer.zmGameModeGroup = "zclassic";
    footer.zmStartLocation = std::string(255, 'l');
    footer.author = std::string(40, 'a');
    footer.name = std::string(30, 'n');
    footer.nameChanged = true;
    footer.description = std::string(70, 'd');
    footer.creationTime = 1700000000u;
    // The first xuid has bits set in both of its 32-bit halves, so losing either half would show.
    // The zero disconnect time and the different client numbers tell the second entry from the
    // first.
    footer.players = {{0, 3, 0x1100000000000001ull, 1000, 50000, 1, 2}, {1, 17, 42, 2000, 0, 2, 0}};
    footer.taggedPlayers = {1};
    footer.bookmarkCount = 3;
    footer.heliPatchCount = 2;
    bool read = false;
    ASSERT_FALSE(ReadStartRaises(DemoTest_SimpleFile(DemoTestHeader{}, footer), &read)) << com_errorMessage;
    ASSERT_TRUE(read);
    const DemoFooter &f = demo.footer;
    EXPECT_EQ(1000, f.startTime);
    EXPECT_EQ(91000, f.endTime);
    EXPECT_EQ(std::string(255, 'g'), f.info.gametype);
    EXPECT_EQ(std::string(255, 'm'), f.info.mapname);
    EXPECT_STREQ("zclassic", f.info.zmGameModeGroup);
    EXPECT_EQ(std::string(255, 'l'), f.info.zmStartLocation);
    EXPECT_EQ(std::string(31, 'a'), f.info.author);
    EXPECT_EQ(std::string(21, 'n'), f.info.name);
    EXPECT_EQ(1, f.info.nameChanged);
    EXPECT_EQ(std::string(63, 'd'), f.info.description);
    // Left unset while nameChanged is set, so that mixing up the two flags would be noticed.
    EXPECT_EQ(0, f.info.descriptionChanged);
    EXPECT_EQ(1700000000u, f.info.creationTime);
    ASSERT_EQ(2, f.connectedPlayerCount);
    EXPECT_EQ(3, f.connectedPlayers[0].clientNum);
    EXPECT_EQ(0x1100000000000001ull, f.connectedPlayers[0].xuid);
    EXPECT_EQ(50000, f.connectedPlayers[0].disconnectTime);
    EXPECT_EQ(2, f.connectedPlayers[0].secondTeam);
    EXPECT_EQ(17, f.connectedPlayers[1].clientNum);
    EXPECT_EQ(1, f.info.taggedPlayerCount);
    ASSERT_EQ(3, f.bookmarkCount);
    // The writer gives bookmark i the time i. Looking at the last entry of a list also checks the
    // entries before it, because one field read with a wrong width would shift everything that
    // follows.
    EXPECT_EQ(2, Demo_UnpackBookmark(f.defaultBookmarks[2]).time);
    ASSERT_EQ(2, f.heliPatchCount);
    EXPECT_EQ(2, f.heliPatches[1].model);
    EXPECT_FLOAT_EQ(12.0f, f.heliPatches[1].origin[2]);
    // The reader left the message and the file just after the header.
    EXPECT_EQ(3, MSG_ReadBits(&demo.msg, 2));
    // The two bits and this value are the first things after the header in the first block. Other
    // numbers would mean that the read position was not put back exactly.
    EXPECT_EQ(1, MSG_ReadLong(&demo.msg));
}

TEST_F(DemoReaderTest, UnreadableGameTypeSettingsGiveGameSettingsError)
{
    DemoTestHeader header;
    // Settings that cannot be read have an error text of their own, which is why this test does
    // not use RaisedInvalidFile.
    header.garbleSettings = true;
    ASSERT_TRUE(ReadStartRaises(DemoTest_SimpleFile(header, DemoTestFooter{})));
    EXPECT_STREQ("EXE_GAMESETTINGS", com_errorMessage);
}

// One header to write and the verdict expected for it; the name goes into the failure message.
struct HeaderCase {
    const char *name;
    int version;
    int maxClients;
    // -1 stands for no default client. Other values must be from 0 up to one below maxClients:
    // with 18 clients 17 is taken and 18 is refused.
    int defaultClient;
    bool accepted;
};

// The cases sit on both sides of each limit: versions 0 and 1, then 8 and 9; client counts 0 and
// 19 against 4 and 18. The default client is measured against the count in the same header, so 4
// is refused in a match of 4.
TEST_F(DemoReaderTest, HeadersAreTakenOnlyWithClientsAndVersionsARecordingWrites)
{
    const HeaderCase cases[] = {
        {"dedicated server, no default client", 8, 18, -1, true},
        {"last client of the match", 8, 18, 17, true},
        {"oldest version", 1, 4, 0, true},
        {"more clients than a server has", 8, 19, -1, false},
        {"no clients", 8, 0, -1, false},
        {"default client past the match", 8, 18, 18, false},
        {"default client past a small match", 8, 4, 4, false},
        {"negative default client", 8, 18, -2, false},
        {"version 0", 0, 18, -1, false},
        {"newer version", 9, 18, -1, false},
    };
    for (const HeaderCase &c : cases) {
        DemoTestHeader header;
        header.version = c.version;
        header.maxClients = c.maxClients;
        header.defaultClient = c.defaultClient;
        DemoTestFooter footer;
        // The footer follows the header's version; otherwise a case could fail on the mismatch
        // instead of on the value under test.
        footer.version = c.version;
        const bool raised = ReadStartRaises(DemoTest_SimpleFile(header, footer));
        EXPECT_EQ(!c.accepted, raised) << c.name;
        if (raised) {
            EXPECT_TRUE(RaisedInvalidFile()) << c.name << ": " << com_errorMessage;
        }
    }
}

// The two sizes go into the block head as given, whatever the data behind them really measures.
struct BlockCase {
    const char *name;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    int dataSize; // -1: the deflated message
};

TEST_F(DemoReaderTest, BlocksOutsideTheirLimitsAreRefused)
{
    const DemoTestHeader header;
    const std::vector<uint8_t> message = DemoTest_DataMessage(&header, {40}, 1);
    // One valid message is packed once and shared, so a case differs from a readable block only in
    // the value it misstates.
    const std::vector<uint8_t> packed = DemoTest_Deflate(message);
    const uint32_t n = static_cast<uint32_t>(packed.size());
    const uint32_t size = static_cast<uint32_t>(message.size());
    // 65537 is one above 64 KiB. 0x80000000 turns negative as a signed 32-bit integer and would
    // slip under an upper limit compared that way. The stated uncompressed size has to match
    // exactly, so one too many and one too few are both refused.
    const BlockCase cases[] = {
        {"compressed size above 64 KiB", 65537, size, -1},
        {"compressed size past the end of the file", n + 100, size, -1},
        {"compressed size that wraps negative", 0x80000000u, size, -1},
        {"uncompressed size above 64 KiB", n, 65537, -1},
        {"stated size above what inflates", n, size + 1, -1},
        {"stated size below what inflates", n, size - 1, -1},
        {"data that does not inflate", 64, size, 64},
    };
    for (const BlockCase &c : cases) {
        DemoFileWriter writer;
        std::vector<uint8_t> data = packed;
        // The head states 64 bytes and 64 are present, so the sizes agree and only the inflating
        // can fail.
        if (c.dataSize >= 0)
            data.assign(static_cast<size_t>(c.dataSize), 0xEE);
        writer.RawBlock(c.compressedSize, c.uncompressedSize, data);
        EXPECT_TRUE(ReadStartRaises(writer.Bytes())) << c.name;
        EXPECT_TRUE(RaisedInvalidFile()) << c.name << ": " << com_errorMessage;
    }
    // A file ending inside a block head, or with nothing but padding.
    for (const std::vector<uint8_t> &bytes : {std::vector<uint8_t>{5, 0, 0}, std::vector<uint8_t>(12, 0)}) {
        // Three bytes are less than one 32-bit word. Twelve zero bytes are three padding words,
        // after which the search for a block runs into the end of the file. Both must end in the
        // error and not in an endless skip.
        EXPECT_TRUE(ReadStartRaises(bytes));
        EXPECT_TRUE(RaisedInvalidFile());
    }
}

// The damage is applied to a fresh footer for each case, so that one case does not carry over into
// the next. Lambdas without captures convert to the plain function pointer.
struct FooterCase {
    const char *name;
    void (*damage)(DemoTestFooter *);
};

TEST_F(DemoReaderTest, FooterCountsAreBoundedBeforeAnyListIsFilled)
{
    // The first five cases state counts outside the limits. A count of 40 players is below the
    // refused 51, so it must be caught when the message runs out of entries. Client 18 is refused
    // because the clients of a match are numbered 0 to 17.
    const FooterCase cases[] = {
        {"31 tagged players", [](DemoTestFooter *f) { f->taggedCountOverride = 31; }},
        {"negative tagged players", [](DemoTestFooter *f) { f->taggedCountOverride = -5; }},
        {"51 connected players", [](DemoTestFooter *f) { f->playerCountOverride = 51; }},
        {"2501 bookmarks", [](DemoTestFooter *f) { f->bookmarkCountOverride = 2501; }},
        {"33 height-lock patches", [](DemoTestFooter *f) { f->heliPatchCountOverride = 33; }},
        {"a player past the last client", [](DemoTestFooter *f) { f->players = {{0, 18, 1, 0, 0, 0, 0}}; }},
        {"more players than the message holds", [](DemoTestFooter *f) { f->playerCountOverride = 40; }},
    };
    for (const FooterCase &c : cases) {
        DemoTestFooter footer;
        c.damage(&footer);
        EXPECT_TRUE(ReadStartRaises(DemoTest_SimpleFile(DemoTestHeader{}, footer))) << c.name;
        EXPECT_TRUE(RaisedInvalidFile()) << c.name << ": " << com_errorMessage;
    }
    // At the limits the lists fill.
    DemoTestFooter full;
    // The limits themselves are allowed: all four lists are filled to their constants in one
    // footer, which must read without an error.
    full.taggedPlayers.assign(DEMO_MAX_TAGGED_PLAYERS, 0);
    full.players.assign(DEMO_MAX_CONNECTED_PLAYERS, DemoTestPlayer{});
    full.bookmarkCount = DEMO_MAX_BOOKMARKS;
    full.heliPatchCount = DEMO_MAX_HELI_PATCHES;
    bool read = false;
    ASSERT_FALSE(ReadStartRaises(DemoTest_SimpleFile(DemoTestHeader{}, full), &read)) << com_errorMessage;
    EXPECT_TRUE(read);
    EXPECT_EQ(DEMO_MAX_BOOKMARKS, demo.footer.bookmarkCount);
    // Bookmark i has the time i, so the last slot holding the highest time shows that the list was
    // filled to its end.
    EXPECT_EQ(DEMO_MAX_BOOKMARKS - 1, Demo_UnpackBookmark(demo.footer.defaultBookmarks[DEMO_MAX_BOOKMARKS - 1]).time);
}

TEST_F(DemoReaderTest, ATrailerLengthOutsideTheFileIsRefused)
{
    // 0x7ffffffc is still positive as a signed 32-bit integer, but adding four or more to it
    // overflows. 100000 is simply longer than this small file, and 0 leaves no footer at all.
    const uint32_t lengths[] = {0, 8, 0x7ffffffcu, 100000};
    for (uint32_t length : lengths) {
        DemoFileWriter writer;
        const DemoTestHeader header;
        writer.Block(DemoTest_DataMessage(&header, {}, 1));
        writer.Block(DemoTest_FooterMessage(DemoTestFooter{}));
        // The version is correct, so the length alone is at fault. Unlike a cut trailer, which is
        // printed and returned as false, a bad length raises.
        writer.Trailer(length, DEMO_VERSION);
        EXPECT_TRUE(ReadStartRaises(writer.Bytes())) << length;
        EXPECT_TRUE(RaisedInvalidFile()) << length;
    }
}

} // namespace
