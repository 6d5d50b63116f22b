// The demo file as the program writes it into "demos" and reads it back: blocks, footer and
// trailer in both byte orders, the stop of a recording, and the buffer forms of the clip system.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/demo_disk_test.h"
#include "demo/demo_file.h"
#include "demo/demo_format.h"
#include "demo/demo_reader.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar_table.h"
#include "qcommon/files.h"
#include "qcommon/msg.h"
#include "support/demo_file_writer.h"
#include "support/demo_test_env.h"
#include "support/engine_test_env.h"
#include "support/files_test_support.h"
#include "universal/q_shared.h"
#include "win32/win_identity.h"

namespace {

// Fills the global demo.header that Demo_WriteHeader later puts into a message, so it must run
// before any header is written. Clearing the whole struct first keeps values from an earlier test
// out of the bytes.
void FillHeader()
{
    demo.header = {};
    demo.header.version = DEMO_VERSION;
    demo.header.maxClients = 18;
    demo.header.defaultClient = -1;
    demo.header.isDedicatedServer = 1;
}

// Builds the sample footer that the tests write and compare against. The memset gives unset fields
// a known zero, so ExpectSameFooter can compare them too, and leaves unused list entries empty.
void FillFooter(DemoFooter *f)
{
    std::memset(f, 0, sizeof(*f));
    f->version = DEMO_VERSION;
    f->startTime = 3000;
    f->endTime = 93000;
    f->info.taggedPlayerCount = 2;
    f->info.taggedPlayers[0] = 1;
    f->info.taggedPlayers[1] = 0;
    std::strcpy(f->info.gametype, "tdm");
    std::strcpy(f->info.mapname, "mp_room");
    std::strcpy(f->info.zmGameModeGroup, "zclassic");
    std::strcpy(f->info.zmStartLocation, "transit");
    std::strcpy(f->info.author, "Someone");
    std::strcpy(f->info.name, "ROOM");
    // Only this flag is set; descriptionChanged stays 0 from the memset. Because the two differ, a
    // reader or writer that swapped them would fail the comparison.
    f->info.nameChanged = 1;
    std::strcpy(f->info.description, "Team Deathmatch on Room");
    f->info.creationTime = 1712345678u;
    f->connectedPlayerCount = 2;
    // The two players differ in every leading value, so mixed-up entries show. The first id needs
    // more than 32 bits, which catches a lost upper half, and the second player's 93000 equals the
    // footer's endTime.
    f->connectedPlayers[0] = {0, 4, 0x0110000100000001ull, 3000, 60000, 1, 0, {}};
    f->connectedPlayers[1] = {1, 11, 77, 4500, 93000, 2, 3, {}};
    f->bookmarkCount = 3;
    f->defaultBookmarks[0] = Demo_PackBookmark({0, 4, 4, 11, 0, 1, 2, 0, 0, 5000, 4000});
    f->defaultBookmarks[1] = Demo_PackBookmark({8, 0, 11, 11, 0, 0, 2, 1, 100, 6000, 6000});
    f->defaultBookmarks[2] = Demo_PackBookmark({27, 0, 0, 0, 0, 0, 3, 0, 0, 7000, 7000});
    f->heliPatchCount = 1;
    f->heliPatches[0].model = 3;
    // The three coordinates are exact in binary floating point, so the comparison after reading
    // back needs no tolerance.
    f->heliPatches[0].origin[0] = 128.5f;
    f->heliPatches[0].origin[1] = -64.0f;
    f->heliPatches[0].origin[2] = 900.0f;
    f->heliPatches[0].targetname = 17;
    f->heliPatches[0].enabled = 1;
}

// Compares two footers field by field. Each list count is asserted before its list is walked, so a
// wrong count ends the function instead of indexing by it. The ASSERT lines return only from this
// helper; the calling test carries on after a failure.
void ExpectSameFooter(const DemoFooter &a, const DemoFooter &b)
{
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.startTime, b.startTime);
    EXPECT_EQ(a.endTime, b.endTime);
    ASSERT_EQ(a.info.taggedPlayerCount, b.info.taggedPlayerCount);
    for (int i = 0; i < a.info.taggedPlayerCount; ++i)
        EXPECT_EQ(a.info.taggedPlayers[i], b.info.taggedPlayers[i]);
    EXPECT_STREQ(a.info.gametype, b.info.gametype);
    EXPECT_STREQ(a.info.mapname, b.info.mapname);
    EXPECT_STREQ(a.info.zmGameModeGroup, b.info.zmGameModeGroup);
    EXPECT_STREQ(a.info.zmStartLocation, b.info.zmStartLocation);
    EXPECT_STREQ(a.info.author, b.info.author);
    EXPECT_STREQ(a.info.name, b.info.name);
    EXPECT_EQ(a.info.nameChanged, b.info.nameChanged);
    EXPECT_STREQ(a.info.description, b.info.description);
    EXPECT_EQ(a.info.descriptionChanged, b.info.descriptionChanged);
    EXPECT_EQ(a.info.creationTime, b.info.creationTime);
    ASSERT_EQ(a.connectedPlayerCount, b.connectedPlayerCount);
    for (int i = 0; i < a.connectedPlayerCount; ++i) {
        const DemoConnectedPlayer &p = a.connectedPlayers[i];
        const DemoConnectedPlayer &q = b.connectedPlayers[i];
        EXPECT_EQ(p.playerIndex, q.playerIndex);
        EXPECT_EQ(p.clientNum, q.clientNum);
        EXPECT_EQ(p.xuid, q.xuid);
        EXPECT_EQ(p.connectTime, q.connectTime);
        EXPECT_EQ(p.disconnectTime, q.disconnectTime);
        EXPECT_EQ(p.team, q.team);
        EXPECT_EQ(p.secondTeam, q.secondTeam);
    }
    ASSERT_EQ(a.bookmarkCount, b.bookmarkCount);
    // Bookmarks are compared in their packed form as raw bytes, and only the first bookmarkCount
    // of them; entries beyond the count are not looked at.
    EXPECT_EQ(0, std::memcmp(a.defaultBookmarks, b.defaultBookmarks, sizeof(DemoBookmark) * a.bookmarkCount));
    ASSERT_EQ(a.heliPatchCount, b.heliPatchCount);
    for (int i = 0; i < a.heliPatchCount; ++i) {
        EXPECT_EQ(a.heliPatches[i].model, b.heliPatches[i].model);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(a.heliPatches[i].origin[axis], b.heliPatches[i].origin[axis]);
        EXPECT_EQ(a.heliPatches[i].targetname, b.heliPatches[i].targetname);
        EXPECT_EQ(a.heliPatches[i].enabled, b.heliPatches[i].enabled);
    }
}

// Two server messages of the given sizes after the header (first block) or alone, ended by type.
std::vector<uint8_t> WriteMessage(bool withHeader, int firstSequence, int endType)
{
    // The buffer is static and shared by every call, so the result is returned as a copy that a
    // later call cannot overwrite.
    static uint8_t buffer[DEMO_MSG_BUFFER_SIZE];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    if (withHeader)
        Demo_WriteHeader(&msg, false);
    // Two consecutive sequence numbers are used: starting at 1 gives 1 and 2, starting at 3 gives
    // 3 and 4, so the numbers run on across the two blocks of a file.
    for (int sequence = firstSequence; sequence < firstSequence + 2; ++sequence) {
        MSG_WriteBits(&msg, DEMO_MSG_SERVER_MESSAGE, DEMO_MSG_TYPE_BITS);
        MSG_WriteLong(&msg, sequence);
        // The payload grows with the sequence number: messages 1 and 2 carry 300 and 600 bytes, 3
        // and 4 carry 900 and 1200. The byte pattern differs too: for sequence 3, i = 85 gives 255
        // and i = 86 gives 258, which wraps to 2.
        for (int i = 0; i < 300 * sequence; ++i)
            MSG_WriteByte(&msg, (i * sequence) & 0xff);
    }
    // The end marker is written with the same bit width as the message types, since a reader meets
    // it where it expects the next type.
    MSG_WriteBits(&msg, endType, DEMO_MSG_TYPE_BITS);
    return std::vector<uint8_t>(buffer, buffer + msg.cursize);
}

// The helpers here work through the program's globals, demo and sys_clientPlatform, and leave them
// changed. Each test or helper therefore sets the platform it needs before it writes or reads.
class DemoFileFormatTest : public DemoDiskTest {
protected:
    // A recording opened under the name, its header written, stopped at once.
    std::vector<uint8_t> RecordAndStop(const char *name, int platform)
    {
        // The byte order of the sizes in the file follows this global, so it is set before the
        // file is opened.
        sys_clientPlatform = platform;
        Demo_Reset();
        std::strcpy(demo.name, name);
        FillHeader();
        EXPECT_TRUE(Demo_OpenDemoFile());
        Demo_WriteHeader(&demo.msg, false);
        // The state is set directly, without recording any server message. Demo_Stop then has to
        // supply everything after the header: the end marker, the footer and the trailer.
        Demo_SetState(DEMO_STATE_RECORDING);
        Demo_Stop(0);
        return ReadBytes(std::string("demos/") + name + ".demo");
    }

    // Goes through the string's iterators rather than a C string, so zero bytes inside the binary
    // file are kept.
    std::vector<uint8_t> ReadBytes(const std::string &relative)
    {
        const std::string text = m_fs.Read(relative);
        return std::vector<uint8_t>(text.begin(), text.end());
    }

    // Writes the two messages as two blocks of "demos/<name>.demo" through the program's writer,
    // then the footer and the trailer.
    void WriteTwoBlockFile(const char *name, int platform, const std::vector<uint8_t> &first,
                           const std::vector<uint8_t> &second, const DemoFooter &footer)
    {
        sys_clientPlatform = platform;
        // The name is passed on as it is, so callers include the extension here, while
        // RecordAndStop takes the bare name.
        demo.file = Demo_OpenForWrite(name, false);
        ASSERT_NE(0, demo.file);
        // There is a single demo.memBlock, which Demo_CompressBlock fills and Demo_WriteBlock
        // sends to the file. Each message must be written before the next is compressed.
        for (const std::vector<uint8_t> *message : {&first, &second}) {
            ASSERT_TRUE(Demo_CompressBlock(message->data(), static_cast<int>(message->size())));
            EXPECT_EQ(DEMO_BLOCK_HEAD_SIZE + demo.memBlock.compressedSize, Demo_WriteBlock());
        }
        Demo_WriteFooter(demo.file, &footer);
        Demo_FileClose(demo.file);
        demo.file = 0;
    }

};

TEST_F(DemoFileFormatTest, ARecordingStoppedAtOnceIsOneBlockThenTheFooterAndTheTrailer)
{
    // PC comes first because its inflated block is kept in pcBlock as the reference for the three
    // big-endian platforms.
    const int platforms[] = {CLIENT_PLATFORM_PC, CLIENT_PLATFORM_PS3, CLIENT_PLATFORM_XENON, CLIENT_PLATFORM_WIIU};
    std::vector<uint8_t> pcBlock;
    for (int platform : platforms) {
        const bool bigEndian = platform != CLIENT_PLATFORM_PC;
        const std::vector<uint8_t> bytes = RecordAndStop("stopped", platform);
        const DemoTestParsedFile file = DemoTest_SplitFile(bytes, bigEndian);
        ASSERT_TRUE(file.complete) << platform;
        // The splitter counts the footer as a block, so one data block and the footer make two.
        ASSERT_EQ(2u, file.blocks.size()) << platform;
        const DemoTestParsedBlock &data = file.blocks[0];
        EXPECT_EQ(data.uncompressedSize, data.inflated.size());
        // The trailer's length covers the footer block, its 8-byte head plus the compressed bytes,
        // but not the trailer itself.
        EXPECT_EQ(8 + file.blocks[1].compressedSize, file.trailerLength);
        EXPECT_EQ(static_cast<uint32_t>(DEMO_VERSION), file.trailerVersion);

        // The data block is the header and then the end of the demo.
        std::vector<uint8_t> inflated = data.inflated;
        msg_t msg;
        MSG_InitReadOnly(&msg, inflated.data(), static_cast<int>(inflated.size()));
        // Reading the header moves the message to the bit after it, which is where the end marker
        // must stand.
        Demo_ReadHeader(&msg);
        EXPECT_EQ(DEMO_MSG_END_OF_DEMO, MSG_ReadBits(&msg, DEMO_MSG_TYPE_BITS));
        // Reading past the end would set this flag, so the marker was really present in the block.
        EXPECT_FALSE(msg.overflowed);

        if (platform == CLIENT_PLATFORM_PC)
            pcBlock = data.inflated;
        else
            EXPECT_EQ(pcBlock, data.inflated) << "the same message bytes behind big-endian sizes";
        // Read in the other order the sizes make no sense.
        EXPECT_NE(data.compressedSize, DemoTest_WordAt(bytes, 0, !bigEndian));
    }
}

TEST_F(DemoFileFormatTest, TwoBlocksFooterAndTrailerReadBackThroughTheProgramsReader)
{
    FillHeader();
    const std::vector<uint8_t> first = WriteMessage(true, 1, DEMO_MSG_END_OF_BLOCK);
    const std::vector<uint8_t> second = WriteMessage(false, 3, DEMO_MSG_END_OF_DEMO);
    DemoFooter written;
    FillFooter(&written);
    WriteTwoBlockFile("t.demo", CLIENT_PLATFORM_PC, first, second, written);
    WriteTwoBlockFile("t_console.demo", CLIENT_PLATFORM_PS3, first, second, written);

    const std::vector<uint8_t> pcBytes = ReadBytes("demos/t.demo");
    const std::vector<uint8_t> consoleBytes = ReadBytes("demos/t_console.demo");
    // Both files hold the same messages and footer, and byte order changes no field's width, so
    // their sizes must match.
    ASSERT_EQ(pcBytes.size(), consoleBytes.size());
    const DemoTestParsedFile pc = DemoTest_SplitFile(pcBytes, false);
    const DemoTestParsedFile console = DemoTest_SplitFile(consoleBytes, true);
    ASSERT_TRUE(pc.complete);
    ASSERT_TRUE(console.complete);
    // Two message blocks and the footer block.
    ASSERT_EQ(3u, console.blocks.size());
    for (size_t i = 0; i < pc.blocks.size(); ++i)
        EXPECT_EQ(pc.blocks[i].inflated, console.blocks[i].inflated) << i;
    // Both words are read as little-endian, so the console one appears swapped: a size of
    // 0x00000123 would read as 0x23010000.
    EXPECT_EQ(__builtin_bswap32(DemoTest_WordAt(pcBytes, 0, false)), DemoTest_WordAt(consoleBytes, 0, false));
    EXPECT_EQ(pc.trailerLength, console.trailerLength);

    // Each copy is read by a program of its own platform.
    const struct {
        const char *name;
        int platform;
    } copies[] = {{"t", CLIENT_PLATFORM_PC}, {"t_console", CLIENT_PLATFORM_PS3}};
    for (const auto &copy : copies) {
        sys_clientPlatform = copy.platform;
        Demo_Reset();
        std::strcpy(demo.name, copy.name);
        demo.file = Demo_OpenForRead(va("%s.demo", copy.name), false);
        ASSERT_NE(0, demo.file);
        ASSERT_TRUE(Demo_ReadHeaderAndFooter()) << copy.name;
        EXPECT_EQ(DEMO_VERSION, demo.header.version);
        EXPECT_EQ(1, demo.header.isDedicatedServer);
        // After this read demo.msg holds the whole first block, header included, and demo.footer
        // is filled as well.
        EXPECT_EQ(first, std::vector<uint8_t>(demo.msg.data, demo.msg.data + demo.msg.cursize));
        ExpectSameFooter(written, demo.footer);
        // The footer lies at the end of the file, yet the next block read is the second one, so
        // reading the footer must not lose the place after the first block.
        Demo_ReadNextBlock();
        EXPECT_EQ(second, std::vector<uint8_t>(demo.msg.data, demo.msg.data + demo.msg.cursize));
        Demo_FileClose(demo.file);
        demo.file = 0;
    }
}

TEST_F(DemoFileFormatTest, CopyingABlockToABufferNeedsRoomBeyondTheBlock)
{
    const std::vector<uint8_t> message = WriteMessage(false, 1, DEMO_MSG_END_OF_BLOCK);
    ASSERT_TRUE(Demo_CompressBlock(message.data(), static_cast<int>(message.size())));
    const int length = DEMO_BLOCK_HEAD_SIZE + demo.memBlock.compressedSize;
    // One byte more than the block, for the only size below that succeeds.
    std::vector<uint8_t> buffer(static_cast<size_t>(length) + 1);
    EnginePrintCapture quiet;
    // The sizes stop the copy at different points: before anything, after the first size word,
    // inside the second, after the 8-byte head, and one byte short. The exact length is refused as
    // well, because the copy needs at least one byte to spare.
    for (int size : {0, 4, 5, 8, length - 1, length}) {
        EXPECT_TRUE(EngineEnv_Raises([&] { Demo_CopyBlockToBuffer(&demo.memBlock, buffer.data(), size); })) << size;
        // The literal is split because D and e are hex digits and would otherwise be taken into
        // the \x15 escape.
        EXPECT_STREQ("\x15" "Demo_WriteToBuffer: Buffer limit reached while writing into the buffer", com_errorMessage);
    }
    // The spare byte is required but not counted: the result is the block's length, not the size
    // passed in.
    EXPECT_EQ(length, Demo_CopyBlockToBuffer(&demo.memBlock, buffer.data(), length + 1));
    // The head is the compressed size at offset 0 and the uncompressed size at offset 4; the
    // compressed bytes start at offset 8.
    EXPECT_EQ(static_cast<uint32_t>(demo.memBlock.compressedSize), DemoTest_WordAt(buffer, 0, false));
    EXPECT_EQ(message.size(), DemoTest_WordAt(buffer, 4, false));
    EXPECT_EQ(0, std::memcmp(buffer.data() + 8, demo.memBlock.compressedMsgBuf, demo.memBlock.compressedSize));
}

TEST_F(DemoFileFormatTest, AClipFooterInABufferHasEmptyListsItsDurationAndATrailer)
{
    DemoFooter footer;
    FillFooter(&footer);
    std::vector<uint8_t> buffer(4096);
    const int used = Demo_WriteFooterToBuffer(&footer, buffer.data(), static_cast<int>(buffer.size()), 42000);
    // The buffer is cut to the bytes used so that the trailer stands at its very end, as it does
    // in a file.
    buffer.resize(static_cast<size_t>(used));
    const DemoTestParsedFile file = DemoTest_SplitFile(buffer, false);
    ASSERT_TRUE(file.complete);
    ASSERT_EQ(1u, file.blocks.size());
    // The buffer is the footer block followed by the 8-byte trailer, so the length is everything
    // before the trailer.
    EXPECT_EQ(static_cast<uint32_t>(used - 8), file.trailerLength);

    msg_t msg;
    std::vector<uint8_t> inflated = file.blocks[0].inflated;
    MSG_InitReadOnly(&msg, inflated.data(), static_cast<int>(inflated.size()));
    DemoFooter back;
    ASSERT_TRUE(Demo_ReadFooterFields(&msg, &back));
    // The clip has its own time line: the sample's 3000 to 93000 is replaced by 0 to the duration
    // passed in.
    EXPECT_EQ(0, back.startTime);
    EXPECT_EQ(42000, back.endTime);
    // Tagged players and the map name are kept, while the players, bookmarks and patches of the
    // sample are left out.
    EXPECT_EQ(2, back.info.taggedPlayerCount);
    EXPECT_EQ(0, back.connectedPlayerCount);
    EXPECT_EQ(0, back.bookmarkCount);
    EXPECT_EQ(0, back.heliPatchCount);
    EXPECT_STREQ("mp_room", back.info.mapname);

    // Room for the block but not for the whole trailer.
    std::vector<uint8_t> tight(static_cast<size_t>(used));
    EnginePrintCapture quiet;
    EXPECT_TRUE(EngineEnv_Raises([&] { Demo_WriteFooterToBuffer(&footer, tight.data(), used - 1, 42000); }));
    EXPECT_NE(nullptr, std::strstr(com_errorMessage, "Buffer limit reached"));
}


TEST_F(DemoFileFormatTest, TheDemoPathIsTheFolderTheFilmsAreWrittenTo)
{
    char path[MAX_OSPATH] = "untouched";
    ASSERT_TRUE(Demo_BuildDemoPath(path, sizeof(path)));
    // The path has no trailing slash, so the code below adds one before the file name.
    EXPECT_EQ(m_fs.Path() + "/demos", std::string(path));
    const int handle = Demo_OpenForWrite("seen.demo", false);
    ASSERT_NE(0, handle);
    Demo_FileWrite("x", 1, handle);
    // Closed before the path is checked. Finding the file there shows that the reported folder and
    // the one used for writing are the same.
    Demo_FileClose(handle);
    EXPECT_TRUE(std::filesystem::exists(std::string(path) + "/seen.demo"));

    // Without the disk there is no folder: the buffer keeps what it held.
    Dvar_SetBool(demo_usefilesystem, false);
    // The buffer still holds the real path from the first call, so it is refilled to make a change
    // by the failing call visible.
    std::strcpy(path, "untouched");
    EXPECT_FALSE(Demo_BuildDemoPath(path, sizeof(path)));
    EXPECT_STREQ("untouched", path);
}

} // namespace
