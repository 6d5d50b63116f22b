/*
 * Checks how BSP images are read and how one lump is saved back into a map file. The plain tests
 * build images with BspWriter, hand them to a BspLoadScope and read lumps back through LumpText;
 * the fixture tests put real files in a folder and go through Com_LoadBsp, Com_LoadLump and
 * Com_SaveLump. Loading judges the header and the directory or table, while a lump's range and
 * size are judged when it is asked for. The loaded map is global, so a test unloads one before it
 * loads the next, and com_errorMessage is read right after the call that raised.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/g_dvars.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/com_error.h"
#include "qcommon/crc.h"
#include "support/bsp_writer.h"
#include "support/files_test_support.h"
#include "universal/com_hunk.h"

namespace {

std::vector<uint8_t> Bytes(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// An element size of 1 divides any length, so count is the lump's length in bytes and no size
// error can come from the helper itself.
std::string LumpText(int type)
{
    uint32_t count;
    const char *data = static_cast<const char *>(Com_GetBspLump(type, 1, &count));
    return data ? std::string(data, count) : "<none>";
}

bool LoadRaises(BspLoadScope &scope, const std::vector<uint8_t> &image)
{
    return EngineEnv_Raises([&] { scope.LoadImage(image); });
}

} // namespace

TEST(ComBspLoad, ChunkDirectoryPaddingDuplicatesAndMissingIds)
{
    BspLoadScope scope;
    BspWriter writer;
    writer.SetLump(5, Bytes("abcde"));  // 5 bytes, padded to 8
    writer.SetLump(7, Bytes("xy"));     // 2 bytes, padded to 4
    writer.AddChunk(5, Bytes("later")); // a second chunk 5: the first wins
    writer.SetLump(9, {});              // present but empty
    scope.LoadImage(writer.Write());

    EXPECT_EQ("abcde", LumpText(5));
    EXPECT_EQ("xy", LumpText(7));
    // A present but empty chunk reads back the same as a missing one.
    EXPECT_EQ("<none>", LumpText(9));
    EXPECT_EQ("<none>", LumpText(3)) << "an id no chunk has";
    EXPECT_TRUE(Com_BspHasLump(5));
    EXPECT_FALSE(Com_BspHasLump(9));
    EXPECT_EQ(BSP_VERSION, Com_GetBspVersion());
    // Preset to something other than 0, so the check below proves that a missing lump still writes
    // the count.
    uint32_t count = 1;
    EXPECT_EQ(nullptr, Com_GetBspLump(3, 4, &count));
    EXPECT_EQ(0u, count);
}

TEST(ComBspLoad, OldLumpTableByVersion)
{
    // Entries of the lump table, by version.
    const struct {
        uint32_t version;
        uint32_t entries;
    } cases[] = {{6, 41}, {7, 41}, {8, 42}, {9, 43}, {12, 43}, {13, 44}, {15, 44}, {16, 46}, {17, 46}, {18, 47}};
    for (const auto &c : cases) {
        BspLoadScope scope;
        BspWriter writer(c.version);
        writer.SetLump(c.entries - 1, Bytes("last"));
        writer.SetLump(0, Bytes("first"));
        const std::vector<uint8_t> image = writer.Write();
        // 8 bytes of ident and version, 8 per table entry, then the data: "last" takes 4 bytes and
        // "first" is padded from 5 to 8, which makes 12. Version 6 gives 8 + 328 + 12 = 348.
        ASSERT_EQ(8 + 8 * c.entries + 12, image.size()) << c.version;
        scope.LoadImage(image);
        EXPECT_EQ("first", LumpText(0)) << c.version;
        EXPECT_EQ("last", LumpText(c.entries - 1)) << c.version;
        // This id is the first one past the table, where the lump data begins; it must not be read
        // as an entry.
        EXPECT_EQ("<none>", LumpText(c.entries)) << "an id beyond the table, version " << c.version;
    }
}

TEST(ComBspLoad, LeafElementSizeFollowsTheVersion)
{
    BspMapBuilder map;
    map.AddLeaf({}, 3);
    map.AddLeaf({}, 4);
    for (const uint32_t version : {14u, 15u}) {
        BspLoadScope scope;
        scope.LoadImage(map.Write(version));
        uint32_t count;
        // Two leafs take 72 bytes at 36 each and 48 at 24 each. Reading with the wrong size would
        // show: 72 / 24 counts 3, and 48 is no multiple of 36.
        EXPECT_NE(nullptr, Com_GetBspLump(LUMP_LEAFS, version == 14 ? 36 : 24, &count)) << version;
        EXPECT_EQ(2u, count) << version;
    }
}

TEST(ComBspLoad, HeaderChecks)
{
    BspWriter two;
    two.SetLump(1, Bytes("abcd"));
    two.SetLump(2, Bytes("efgh"));
    std::vector<uint8_t> directoryOnly = two.Write();
    // A 12-byte header and two 8-byte directory entries leave 28 bytes: the directory is whole but
    // both chunks' data is gone.
    directoryOnly.resize(12 + 8 * 2);
    std::vector<uint8_t> wrongIdent = two.Write();
    wrongIdent[0] = 'X';
    std::vector<uint8_t> hugeCount = directoryOnly;
    // A 32-bit check would see 12 + 8 = 20 bytes, find them within the 28 of this image and accept
    // it.
    const uint32_t wraps = 0x20000001; // 8 * count wraps to 8 in 32 bits
    std::memcpy(&hugeCount[8], &wraps, 4);
    // Without lumps an old file ends with its table, here 8 + 8 * 47 = 384 bytes, so dropping one
    // byte cuts the table itself.
    std::vector<uint8_t> oldShort = BspWriter(18).Write();
    oldShort.pop_back();

    // The headers spelled out as bytes hold ident, version and chunk count, 4 bytes each with the
    // low byte first. \x3f is 63, one above the version that is written today, and 5 is one below
    // the oldest table tested above. The last row is version 62 with a count of 0x10000000, whose
    // directory would take 0x80000000 bytes without wrapping. The strings need their explicit
    // length of 12, or they would end at the first zero.
    const struct {
        const char *what;
        std::vector<uint8_t> image;
        bool loads;
    } cases[] = {
        {"exactly the header and directory", directoryOnly, true},
        {"one byte less", std::vector<uint8_t>(directoryOnly.begin(), directoryOnly.end() - 1), false},
        {"a directory count whose size wraps", hugeCount, false},
        {"wrong ident", wrongIdent, false},
        {"version 5", Bytes(std::string("IBSP\x05\0\0\0\0\0\0\0", 12)), false},
        {"version 63", Bytes(std::string("IBSP\x3f\0\0\0\0\0\0\0", 12)), false},
        {"shorter than ident and version", Bytes("IBS"), false},
        {"an old lump table cut short", oldShort, false},
        {"a directory far past the end", Bytes(std::string("IBSP\x3e\0\0\0\0\0\0\x10", 12)), false},
    };
    // A path-connection run refuses them the same way: the load never goes on past its drop.
    EngineEnv_InitCore();
    G_RegisterPathDvars();
    // The setting outlives this test, so its value is put back at the end.
    const int saved = Dvar_GetInt(g_connectpaths);
    for (const int connectPaths : {0, 2}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(connectPaths);
            EngineEnv_SetDvar(g_connectpaths, connectPaths);
            BspLoadScope scope;
            EXPECT_EQ(!c.loads, LoadRaises(scope, c.image)) << c.what;
            if (c.loads) {
                EXPECT_TRUE(Com_IsBspLoaded()) << c.what;
                // Loading took the image because its directory is complete; the missing data is
                // noticed only when a lump is requested.
                EXPECT_TRUE(EngineEnv_Raises([] { LumpText(1); })) << "its lumps fail when asked for";
            } else {
                EXPECT_FALSE(Com_IsBspLoaded()) << c.what;
                // The message is a key for the text, the byte \x15 and then the name of the map.
                EXPECT_EQ(std::string("EXE_ERR_WRONG_MAP_VERSION_NUM\x15") + BspLoadScope::kName,
                          std::string(com_errorMessage))
                    << c.what;
            }
        }
    }
    EngineEnv_SetDvar(g_connectpaths, saved);
}

TEST(ComBspLoad, LumpsOutsideTheFileAndOddSizes)
{
    BspLoadScope scope;
    BspWriter writer(12);
    writer.SetLump(4, Bytes("0123456789"));
    std::vector<uint8_t> image = writer.Write();
    // Lump 4's table entry: {length, offset}; an offset that wraps with the length in 32 bits.
    const uint32_t length = 0x10;
    // 0xFFFFFFF8 + 0x10 comes to 8 in 32 bits, which would pass as a position inside the file. The
    // load accepts the entry, and asking for the lump raises.
    const uint32_t offset = 0xFFFFFFF8u;
    std::memcpy(&image[8 + 8 * 4], &length, 4);
    std::memcpy(&image[8 + 8 * 4 + 4], &offset, 4);
    scope.LoadImage(image);
    uint32_t count;
    EXPECT_TRUE(EngineEnv_Raises([&] { Com_GetBspLump(4, 1, &count); }));
    EXPECT_STREQ("\x15" "LoadMap: lump 4 extends past end of file", com_errorMessage);

    Com_UnloadBsp();
    BspWriter odd;
    // 10 bytes hold two elements of 4 with 2 bytes left over; the error reports the count rounded
    // down.
    odd.SetLump(4, Bytes("0123456789"));
    scope.LoadImage(odd.Write());
    EXPECT_TRUE(EngineEnv_Raises([&] { Com_GetBspLump(4, 4, &count); }));
    EXPECT_STREQ("\x15" "LoadMap: lump 4 has funny size (count=2, elemSize=4, length=10)", com_errorMessage);
}

TEST(ComBspLoad, EntityStringMustBeTerminated)
{
    BspLoadScope scope;
    BspWriter writer;
    // The length of 3 keeps the final zero in the lump, and the reported size below includes that
    // zero.
    writer.SetLump(LUMP_ENTITIES, Bytes(std::string("{}\0", 3)));
    scope.LoadImage(writer.Write());
    int size = 0;
    EXPECT_STREQ("{}", Com_GetBspEntityString(&size));
    EXPECT_EQ(3, size);

    Com_UnloadBsp();
    // The same text without its zero: loading still succeeds, and the request for the entity
    // string is what raises.
    writer.SetLump(LUMP_ENTITIES, Bytes("{}"));
    scope.LoadImage(writer.Write());
    EXPECT_TRUE(EngineEnv_Raises([] { Com_GetBspEntityString(nullptr); }));
    EXPECT_STREQ("\x15" "LoadMap: lump 39 is not zero-terminated", com_errorMessage);
}

namespace {

// A file system over a fresh folder with maps under main_shared, in loose-file mode.
class BspFileTest : public ::testing::Test {
protected:
    void SetUp() override { m_fs.Begin({.looseFiles = true}); }
    void TearDown() override { m_fs.Stop(); }

    void WriteMap(const char *mapName, const std::vector<uint8_t> &image)
    {
        // The image travels in a std::string by its range, so zero bytes inside it survive. Tests
        // name the same file as maps/mp/<name>.d3dbsp for Com_LoadBsp and as the bare <name> for
        // Com_LoadLump.
        m_fs.Write(std::string("main_shared/maps/mp/") + mapName + ".d3dbsp", std::string(image.begin(), image.end()));
    }
    std::string ReadMap(const char *mapName) const
    {
        return m_fs.Read(std::string("main_shared/maps/mp/") + mapName + ".d3dbsp");
    }

    FilesTestFileSystem m_fs;
};

// Path connections sit between two other lumps, so a save that replaces them can be checked
// against an untouched neighbour.
std::vector<uint8_t> ThreeLumpMap()
{
    BspWriter writer;
    writer.SetLump(1, Bytes("one"));
    writer.SetLump(LUMP_PATH_CONNECTIONS, Bytes("paths"));
    writer.SetLump(3, Bytes("three"));
    return writer.Write();
}

} // namespace

TEST_F(BspFileTest, LoadsTheFileWithItsChecksum)
{
    BspLoadScope scope;
    const std::vector<uint8_t> image = ThreeLumpMap();
    WriteMap("mp_a", image);
    Com_LoadBsp("maps/mp/mp_a.d3dbsp");
    // The checksum covers the whole file, header included, and starts from 0.
    EXPECT_EQ(CRC32_Update(image.data(), static_cast<int>(image.size()), 0), Com_GetBspChecksum());
    EXPECT_STREQ("maps/mp/mp_a.d3dbsp", comBspGlob.name);
    EXPECT_EQ("paths", LumpText(LUMP_PATH_CONNECTIONS));
    Com_UnloadBsp();
    EXPECT_FALSE(Com_IsBspLoaded());
    EXPECT_STREQ("", comBspGlob.name);

    // Here a missing file raises an error, unlike Com_LoadLump, which returns null for one.
    EXPECT_TRUE(EngineEnv_Raises([] { Com_LoadBsp("maps/mp/missing.d3dbsp"); }));
    EXPECT_STREQ("EXE_ERR_COULDNT_LOAD\x15maps/mp/missing.d3dbsp", com_errorMessage);
}

TEST_F(BspFileTest, SingleLumpsFromTheFileOrTheLoadedImage)
{
    BspLoadScope scope;
    WriteMap("mp_a", ThreeLumpMap());
    BspWriter old(16);
    old.SetLump(7, Bytes("seven!!!"));
    WriteMap("mp_old", old.Write());

    uint32_t count;
    // No map is loaded yet, so the lump is read from the file. Each successful request and each
    // null one is paired with Com_UnloadLump.
    const void *data = Com_LoadLump("mp_a", LUMP_PATH_CONNECTIONS, 1, &count);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("paths", std::string(static_cast<const char *>(data), count));
    Com_UnloadLump(LUMP_PATH_CONNECTIONS);
    // Proves that unloading the lump gave its temporary memory back.
    Hunk_AssertTempMemoryHighClear();

    data = Com_LoadLump("mp_old", 7, 4, &count);
    // "seven!!!" is 8 bytes, two elements of 4.
    EXPECT_EQ(2u, count);
    Com_UnloadLump(7);
    EXPECT_EQ(nullptr, Com_LoadLump("mp_old", 46, 1, &count)) << "beyond the 46 entries of version 16";
    Com_UnloadLump(46);
    EXPECT_EQ(nullptr, Com_LoadLump("mp_none", LUMP_PATH_CONNECTIONS, 1, &count)) << "no file, no error";
    EXPECT_EQ(0u, count);
    Com_UnloadLump(LUMP_PATH_CONNECTIONS);
    // "three" has 5 bytes, which elements of 2 cannot fill. The error leaves the call before any
    // unload, so the two clean-up calls after it release what was still held.
    EXPECT_TRUE(EngineEnv_Raises([&] { Com_LoadLump("mp_a", 3, 2, &count); }));
    EXPECT_STREQ("\x15" "LoadMap: lump 3 has funny size", com_errorMessage);
    Com_CleanupBsp();
    Hunk_ClearTempMemoryHigh();

    // With the map loaded, the same request is served while the whole image is in memory.
    Com_LoadBsp("maps/mp/mp_a.d3dbsp");
    data = Com_LoadLump("mp_a", 1, 1, &count);
    EXPECT_EQ("one", std::string(static_cast<const char *>(data), count));
    Com_UnloadLump(1);
}

TEST_F(BspFileTest, SaveLumpReplacesAddsAndRemovesChunks)
{
    BspLoadScope scope;
    WriteMap("mp_a", ThreeLumpMap());
    Com_LoadBsp("maps/mp/mp_a.d3dbsp");
    // After a save that reopens, the loaded map is the new file: its lumps and its checksum are
    // the saved ones.
    Com_SaveLump(LUMP_PATH_CONNECTIONS, "newpath", 7, COM_SAVE_LUMP_AND_REOPEN);
    EXPECT_TRUE(Com_IsBspLoaded());
    EXPECT_EQ("newpath", LumpText(LUMP_PATH_CONNECTIONS));
    EXPECT_EQ("three", LumpText(3)) << "chunks after the replaced one keep their data";
    const std::string saved = ReadMap("mp_a");
    EXPECT_EQ(CRC32_Update(saved.data(), static_cast<int>(saved.size()), 0), Com_GetBspChecksum())
        << "the checksum is the new file's";
    // The temporary file used for writing must not stay behind.
    EXPECT_FALSE(m_fs.Exists("main_shared/maps/mp/mp_a.d3dbsp.tmp"));

    Com_SaveLump(1, nullptr, 0, COM_SAVE_LUMP_AND_REOPEN);
    EXPECT_FALSE(Com_BspHasLump(1)) << "size 0 removes the chunk";
    EXPECT_EQ("newpath", LumpText(LUMP_PATH_CONNECTIONS));
    const std::string withoutOne = ReadMap("mp_a");
    Com_SaveLump(1, nullptr, 0, COM_SAVE_LUMP_AND_REOPEN);
    EXPECT_EQ(withoutOne, ReadMap("mp_a")) << "removing an id that is not there writes the file unchanged";

    // 60 is an id the map did not have, so this save adds a chunk. Closing leaves no map loaded,
    // which is why the file is loaded again before the lump is checked.
    Com_SaveLump(60, "add", 3, COM_SAVE_LUMP_AND_CLOSE);
    EXPECT_FALSE(Com_IsBspLoaded());
    Com_LoadBsp("maps/mp/mp_a.d3dbsp");
    EXPECT_EQ("add", LumpText(60));
}

TEST_F(BspFileTest, SaveLumpRefusesWithoutTouchingTheMap)
{
    BspLoadScope scope;
    WriteMap("mp_a", ThreeLumpMap());
    const std::string before = ReadMap("mp_a");
    BspWriter many;
    // Loading accepts 101 chunks, but a save may write 100 at most. Replacing chunk 1 adds none,
    // so the total stays at 101 and is refused.
    for (int id = 0; id < 101; ++id)
        many.SetLump(id, Bytes("x"));
    // The image takes the name of the map on disk while its contents differ, so a save that went
    // ahead would visibly change that file.
    scope.LoadImage(many.Write(), "maps/mp/mp_a.d3dbsp");
    EXPECT_TRUE(EngineEnv_Raises([] { Com_SaveLump(1, "y", 1, COM_SAVE_LUMP_AND_CLOSE); }));
    EXPECT_STREQ("\x15" "Com_SaveLump: maps/mp/mp_a.d3dbsp would hold more than 100 chunks", com_errorMessage);
    EXPECT_EQ(before, ReadMap("mp_a"));

    Com_UnloadBsp();
    // The image is in memory under a name that has no file, so the save fails on opening it and
    // the loaded map stays as it was.
    scope.LoadImage(ThreeLumpMap(), "maps/mp/mp_gone.d3dbsp");
    EXPECT_TRUE(EngineEnv_Raises([] { Com_SaveLump(1, "y", 1, COM_SAVE_LUMP_AND_CLOSE); }));
    EXPECT_STREQ("Failed to open file maps/mp/mp_gone.d3dbsp for writing", com_errorMessage);
    EXPECT_TRUE(Com_IsBspLoaded());

    // The new file is written beside the map; when that fails the map is never touched.
    Com_UnloadBsp();
    // Writing a file below this path turns mp_a.d3dbsp.tmp into a folder, so the temporary file of
    // that name cannot be created.
    m_fs.Write("main_shared/maps/mp/mp_a.d3dbsp.tmp/blocker", "");
    Com_LoadBsp("maps/mp/mp_a.d3dbsp");
    EXPECT_TRUE(EngineEnv_Raises([] { Com_SaveLump(1, "y", 1, COM_SAVE_LUMP_AND_CLOSE); }));
    EXPECT_STREQ("Failed to open file maps/mp/mp_a.d3dbsp for writing", com_errorMessage);
    EXPECT_EQ(before, ReadMap("mp_a"));
    Com_UnloadBsp();

    // A map of an older version loads, but its file is not rewritten in the newest layout.
    for (const uint32_t version : {61u, 16u}) {
        BspWriter old(version);
        old.SetLump(LUMP_PATH_CONNECTIONS, Bytes("paths"));
        const std::vector<uint8_t> image = old.Write();
        WriteMap("mp_old", image);
        Com_LoadBsp("maps/mp/mp_old.d3dbsp");
        EXPECT_TRUE(EngineEnv_Raises([] { Com_SaveLump(LUMP_PATH_CONNECTIONS, "y", 1, COM_SAVE_LUMP_AND_CLOSE); }));
        EXPECT_EQ("\x15" "Com_SaveLump: maps/mp/mp_old.d3dbsp is bsp version " + std::to_string(version) +
                      ", only version 62 is rewritten",
                  std::string(com_errorMessage));
        // The refusal has to come before any write, so the file keeps its bytes exactly.
        EXPECT_EQ(std::string(image.begin(), image.end()), ReadMap("mp_old"));
        Com_UnloadBsp();
    }
}
