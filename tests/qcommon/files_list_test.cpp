/*
 * Checks what the listing calls and the listing commands return over files and packs that each
 * test lays down itself. A fixture test writes files through m_fs, calls Start and then lists; a
 * pack is written and added by hand once the file system runs. Returned lists go through TakeList,
 * which copies the names, frees the list and sorts the copy, so an expectation does not depend on
 * the order in which names arrive. Commands are judged by the text they print.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qcommon/cmd.h"
#include "qcommon/files.h"
#include "support/files_test_support.h"
#include "support/loc_test_support.h"
#include "support/zip_writer.h"
#include "win32/win_shared.h"

// Takes the list over: it is freed here, so the caller's pointer is dead afterwards. A null list
// gives an empty vector as long as count is zero or less, since the loop would otherwise read
// through it.
static std::vector<std::string> TakeList(const char **list, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(list[i]);
    if (list) {
        EXPECT_EQ(list[count], nullptr) << "a list ends with a null name";
    }
    Sys_FreeFileList(list);
    // Plain byte order puts upper case before lower, so "MP_B.BSP" ('M' is 77) comes before
    // "mp_a.bsp" ('m' is 109) in the expected lists.
    std::sort(names.begin(), names.end());
    return names;
}

static std::vector<std::string> List(const char *path, const char *extension)
{
    int count = -1;
    const char **list = FS_ListFiles(path, extension, 0, &count);
    return TakeList(list, count);
}

// The capture lives just as long as the command runs, so the returned text holds that command's
// prints and nothing printed before it.
static std::string RunCommand(const char *text)
{
    FilesPrintCapture prints;
    Cmd_ExecuteLineNoItem(0, 0, text);
    return prints.Text();
}

class FileListing : public ::testing::Test {
protected:
    LocFileSystem m_fs;
};

TEST_F(FileListing, NamesAreRelativeAndEachAppearsOnce)
{
    m_fs.Write("main/maps/mp_a.bsp", "a");
    m_fs.Write("main/maps/MP_B.BSP", "b");
    m_fs.Write("main/maps/readme.txt", "t");
    m_fs.Write("main/maps/deep/mp_c.bsp", "c");
    // The same relative name as in main, so a listing that only joined the two folders would give
    // mp_a.bsp twice.
    m_fs.Write("main_shared/maps/mp_a.bsp", "a again");
    m_fs.Write("main_shared/maps/mp_d.bsp", "d");
    m_fs.Start();
    EXPECT_EQ(List("maps", "bsp"), (std::vector<std::string>{"MP_B.BSP", "mp_a.bsp", "mp_d.bsp"}));
    EXPECT_EQ(List("maps/", "bsp"), List("maps", "bsp")) << "a trailing separator changes nothing";
    EXPECT_EQ(List("maps", "/"), (std::vector<std::string>{"deep"})) << "folders come without their '/'";
    EXPECT_EQ(List("maps/deep", ""), (std::vector<std::string>{"mp_c.bsp"}));
}

TEST_F(FileListing, PacksAreMergedWithDirectories)
{
    m_fs.Write("main/maps/mp_a.bsp", "a");
    m_fs.Start();
    // mp_a.bsp is on disk as well and must not double. "maps/sub/" is a folder entry, and "mapsx/"
    // begins with the letters of "maps" without being inside it, which a prefix test that forgot
    // the separator would let through.
    ASSERT_TRUE(ZipWriter_Write(m_fs.Path() + "/main/p.xqd", {{"maps/mp_a.bsp", "a", true},
                                                               {"maps/mp_z.bsp", "z", true},
                                                               {"maps/sub/", "", false},
                                                               {"maps/sub/mp_y.bsp", "y", true},
                                                               {"mapsx/mp_w.bsp", "w", true},
                                                               {"other.bsp", "o", true}}));
    ASSERT_NE(FS_AddXqdFile((m_fs.Path() + "/main/p.xqd").c_str(), "main", 0, 0), nullptr);
    EXPECT_EQ(List("maps", "bsp"), (std::vector<std::string>{"mp_a.bsp", "mp_z.bsp"}));
    EXPECT_EQ(List("maps", "/"), (std::vector<std::string>{"sub"}));
    EXPECT_EQ(List("", "bsp"), (std::vector<std::string>{"other.bsp"}));

    int count = 0;
    // Unlike a plain listing, the filtered one keeps the path from the root of the pack and
    // reaches entries below the first level.
    const char **list = FS_ListFilteredFiles(fs_searchpaths, "", "", "*mp_y*", 0, &count);
    EXPECT_EQ(TakeList(list, count), (std::vector<std::string>{"maps/sub/mp_y.bsp"}));
}

TEST_F(FileListing, EmptyListingsLeaveNothingBehind)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address checker keeps freed blocks mapped, so the process size says nothing";
#endif
    m_fs.Write("main/maps/mp_a.bsp", "a");
    m_fs.Start();
    int count = -1;
    EXPECT_EQ(FS_ListFiles("nothing/here", "bsp", 0, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(FS_ListFiles("../maps", "bsp", 0, &count), nullptr) << "a refused path lists nothing";
    EXPECT_EQ(FS_ListFiles(nullptr, "bsp", 0, &count), nullptr);
    EXPECT_EQ(count, 0);

    // Each listing reserves a 1 MiB user hunk: a leak would show in the address space.
    const long before = LocTest_VmSizeKb();
    // The 200 rounds make 400 listings, so one lost MiB in each would add about 400 MiB. The limit
    // of 32 MiB is far below that and still leaves room for unrelated growth. Neither call finds a
    // match, so no list is left here to free.
    for (int i = 0; i < 200; ++i) {
        FS_ListFiles("nothing/here", "bsp", 0, &count);
        FS_ListFilesInLocation("maps", "txt", 0, &count, FS_LOCATION_ALL);
    }
    EXPECT_LT(LocTest_VmSizeKb() - before, 32 * 1024);
}

TEST_F(FileListing, LocationsSelectSearchPathsByFolder)
{
    m_fs.Write("main/a.cfg", "");
    m_fs.Write("main_shared/b.cfg", "");
    m_fs.Write("players/c.cfg", "");
    m_fs.Start();
    int count = 0;
    const char **main = FS_ListFilesInLocation("", "cfg", 0, &count, FS_LOCATION_MAIN);
    EXPECT_EQ(TakeList(main, count), (std::vector<std::string>{"a.cfg", "b.cfg"}))
        << "\"main\" selects every folder that begins with it";
    const char **all = FS_ListFilesInLocation("", "cfg", 0, &count, FS_LOCATION_ALL);
    EXPECT_EQ(TakeList(all, count), (std::vector<std::string>{"a.cfg", "b.cfg", "c.cfg"}));
    EXPECT_EQ(FS_ListFilesInLocation("", "cfg", 0, &count, FS_LOCATION_RAW), nullptr);
}

TEST_F(FileListing, GetFileListPacksNamesUntilTheBufferIsFull)
{
    m_fs.Write("main/list/aa.txt", "");
    m_fs.Write("main/list/bb.txt", "");
    m_fs.Start();
    char buffer[64];
    EXPECT_EQ(FS_GetFileList("list", "txt", 0, buffer, sizeof(buffer)), 2);
    // Names lie back to back, each with its terminator: the second starts one byte after the first
    // one's null. They are sorted because the order of the two is not part of the check.
    std::vector<std::string> names{buffer, buffer + strlen(buffer) + 1};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"aa.txt", "bb.txt"}));
    // "aa.txt" needs 6 + 2 bytes: a 9-byte buffer takes one name, 8 bytes none.
    EXPECT_EQ(FS_GetFileList("list", "txt", 0, buffer, 9), 1);
    EXPECT_EQ(FS_GetFileList("list", "txt", 0, buffer, 8), 0);
    m_fs.Write("mods/mymod/description.txt", "Mine");
    EXPECT_EQ(FS_GetFileList("$modlist", "", 0, buffer, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, "mymod");
    // "mymod" takes 5 bytes and its terminator one, so the description begins at offset 6.
    EXPECT_STREQ(buffer + 6, "Mine");
}

// Names are compared by pointer, which tells equal keys apart: n1 and n3 both count as "A/X", n0
// and n2 as "B/FILE", and each pair must keep its incoming order.
TEST(FileListSort, IgnoresCaseAndSeparatorsAndKeepsEqualNamesInOrder)
{
    FilesTest_InitBase();
    char n0[] = "b/File";
    char n1[] = "a\\x";
    char n2[] = "B:file";
    char n3[] = "a/X";
    char n4[] = "_under";
    const char *list[] = {n0, n1, n2, n3, n4};
    FS_SortFileList(list, 5);
    // '_' (95) sorts after the upper-cased letters (65..90).
    EXPECT_EQ(list[0], n1);
    EXPECT_EQ(list[1], n3);
    EXPECT_EQ(list[2], n0);
    EXPECT_EQ(list[3], n2);
    EXPECT_EQ(list[4], n4);
    // The path is converted in place, hence the writable arrays above. Separators become '/',
    // while the letters keep their case.
    FS_ConvertPath(n2);
    EXPECT_STREQ(n2, "B/file");
}

TEST_F(FileListing, DirAndFdirCommands)
{
    m_fs.Write("main/maps/mp_b.bsp", "");
    m_fs.Write("main/maps/MP_a.bsp", "");
    m_fs.Write("main/mp_top.bsp", "");
    m_fs.Write("main/other/mp_q.txt", "");
    m_fs.Start();
    ASSERT_TRUE(ZipWriter_Write(m_fs.Path() + "/main/p.xqd", {{"maps/mp_b.bsp", "", true}, {"x/mp_0.bsp", "", true}}));
    ASSERT_NE(FS_AddXqdFile((m_fs.Path() + "/main/p.xqd").c_str(), "main", 0, 0), nullptr);
    // One or two arguments are accepted; none or three print the usage line instead of a listing.
    EXPECT_EQ(RunCommand("dir"), "usage: dir <directory> [extension]\n");
    EXPECT_EQ(RunCommand("dir maps bsp extra"), "usage: dir <directory> [extension]\n");
    const std::string dir = RunCommand("dir maps bsp");
    EXPECT_EQ(dir.find("Directory of maps bsp\n---------------\n"), 0u);
    EXPECT_NE(dir.find("mp_b.bsp\n"), std::string::npos);
    EXPECT_NE(dir.find("MP_a.bsp\n"), std::string::npos);

    EXPECT_EQ(RunCommand("fdir"), "usage: fdir <filter>\nexample: fdir *q3dm*.bsp\n");
    // Packs match at any depth; directories only at their top level.
    EXPECT_EQ(RunCommand("fdir *mp_*.bsp"), "---------------\nmaps/mp_b.bsp\nmp_top.bsp\nx/mp_0.bsp\n3 files listed\n");
}

static void NoCommand()
{
}

TEST_F(FileListing, CommandCompletionListsTheCommandsFolder)
{
    m_fs.Write("main/maps/mp_a.bsp", "");
    m_fs.Write("main/maps/mp_b.bsp", "");
    m_fs.Write("main/maps/notes.txt", "");
    m_fs.Start();
    // Registered by address, so it is static to stay valid for as long as the command is known.
    static cmd_function_t record;
    Cmd_AddCommand("loc_completed", NoCommand, &record);
    Cmd_SetAutoComplete("loc_completed", "maps", "bsp");
    int count = -1;
    const char **list = Cmd_GetAutoCompleteFileList("loc_completed", &count, 0);
    EXPECT_EQ(TakeList(list, count), (std::vector<std::string>{"mp_a.bsp", "mp_b.bsp"}));
    EXPECT_EQ(Cmd_GetAutoCompleteFileList("dir", &count, 0), nullptr) << "a command without completion";
    EXPECT_EQ(count, 0);
    Cmd_RemoveCommand("loc_completed");
}
