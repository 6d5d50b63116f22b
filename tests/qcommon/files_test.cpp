/*
 * Runs the file system over a temporary base folder and checks path cleaning, lookup, reading,
 * writing, packs, pure lists, restarts and console commands. A typical test writes its files
 * through m_base, calls Start, acts, and then looks at return values, captured prints or
 * com_errorMessage. Packs are put on the search list by hand with FS_AddXqdFile after the start.
 * Search list, handles, load stack and pure lists belong to the whole process, so SetUp and
 * TearDown clear what another test could trip over. FilesRaises runs a callable and tells whether
 * it raised an engine error, which lets a test go on after one.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "qcommon/cmd.h"
#include "qcommon/com_profilemapload.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "qcommon/files_local.h"
#include "stringed/stringed_hooks.h"
#include "support/files_test_support.h"
#include "support/zip_writer.h"
#include "universal/com_hunk.h"

// A file system over a fresh base folder that is also the home folder.
class FileSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_base.Prepare();
        // Leave any pure list, loose-file marker and map feed of an earlier test behind.
        FS_SetChecksumFeed(0);
        FS_ShutdownXqdPureCheckReferences();
        // Setting a non-empty list first makes the empty one below a real change, whatever list
        // the previous test left.
        FS_PureServerSetLoadedXqds("1", "reset");
        FS_PureServerSetLoadedXqds("", "");
    }
    void TearDown() override
    {
        // Some tests never start the file system and others shut it down themselves, so the
        // shutdown depends on its state.
        if (FS_Initialized())
            FS_Shutdown();
        FS_PureServerSetLoadedXqds("", "");
        m_base.Stop();
    }
    void Start() { m_base.Start(); }
    // A started file system with the pack "pure" of data.bin ("data") and notes.txt ("notes").
    searchpath_t *StartWithPurePack()
    {
        const std::string pack = m_base.Path() + "/main/pure.xqd";
        // Writing a file brings the main folder into being, so that the pack has somewhere to go.
        m_base.Write("main/placeholder", "");
        if (!ZipWriter_Write(pack, {{"data.bin", "data", true}, {"notes.txt", "notes", true}}))
            return nullptr;
        Start();
        // The entry belongs to the search list and is gone after a shutdown or restart. Null means
        // the pack could not be written or added, so callers assert on it before using it.
        return FS_AddXqdFile(pack.c_str(), "main", 0, 0);
    }
    // Reads a file into a string and gives the buffer back at once, so the load stack ends where
    // it began. An empty file gives "", while any negative length, such as -1 for missing or -2
    // for a refused loose file, gives "<missing>".
    std::string ReadWhole(const char *qpath)
    {
        void *buffer = nullptr;
        const int len = FS_ReadFile(qpath, &buffer);
        if (len < 0)
            return "<missing>";
        std::string text(static_cast<const char *>(buffer), len);
        FS_FreeFile(buffer);
        return text;
    }
    // Walks the list in the order lookups see it. An entry holds either a folder or a pack:
    // folders show as their game folder, packs as their base name without the extension.
    std::vector<std::string> SearchOrder()
    {
        std::vector<std::string> order;
        for (const searchpath_t *s = fs_searchpaths; s; s = s->next)
            order.push_back(s->dir ? s->dir->gamedir : s->xqd->xqdBasename);
        return order;
    }

    FilesTestFileSystem m_base;
};

TEST_F(FileSystem, SanitizeNormalisesAndRefuses)
{
    // Separators of both kinds and in any number become one '/', leading ones go, and so do "."
    // parts and a trailing dot. A ".." part or a double colon refuses the whole name, while a
    // single colon stays.
    struct Case {
        const char *in;
        const char *out; // null: refused
    } cases[] = {
        {"/a//b\\c.", "a/b/c"},
        {"\\\\x\\.\\y", "x/y"},
        {"./x/./y.txt", "x/y.txt"},
        {"a/../b", nullptr},
        {"..", nullptr},
        {"a::b", nullptr},
        {"a:b", "a:b"},
        {"/etc/passwd", "etc/passwd"},
    };
    for (const Case &c : cases) {
        char out[64];
        const bool ok = FS_SanitizeFilename(c.in, out, sizeof(out));
        EXPECT_EQ(ok, c.out != nullptr) << c.in;
        if (ok && c.out) {
            EXPECT_STREQ(out, c.out) << c.in;
        }
    }
    // The size includes the terminator: "abc" fills the four bytes exactly and "abcd" would need
    // five.
    char tiny[4];
    EXPECT_FALSE(FS_SanitizeFilename("abcd", tiny, sizeof(tiny)));
    EXPECT_TRUE(FS_SanitizeFilename("abc", tiny, sizeof(tiny)));
}

TEST_F(FileSystem, GamePathsResolveIgnoringCase)
{
    m_base.Write("main_shared/A/b/C", "contents");
    m_base.Write("main_shared/Maps/MP/Level.CFG", "level");
    Start();
    // The name is first cleaned to "a/b/c" and then matched to A/b/C on disk without regard to
    // case.
    EXPECT_EQ(ReadWhole("/a//b\\c."), "contents");
    EXPECT_EQ(ReadWhole("maps\\mp\\level.cfg"), "level");
    EXPECT_TRUE(FS_FileExists("MAPS/mp/LEVEL.cfg"));
    EXPECT_FALSE(FS_FileExists("maps/mp/other.cfg"));
    char where[256] = {};
    // Without a handle to fill, the call answers 1 for found instead of the length, which would be
    // 8 here. The path it reports carries the spelling on disk, not the one asked for.
    EXPECT_EQ(FS_FOpenFileReadForThread("A/B/c", nullptr, FS_THREAD_MAIN, where, sizeof(where)), 1);
    EXPECT_EQ(std::string(where), m_base.Path() + "/main_shared/A/b/C");
}

TEST_F(FileSystem, PathsOutsideTheSearchPathsAreRefused)
{
    m_base.Write("secret.cfg", "secret");
    m_base.Write("main_shared/inside.cfg", "inside");
    Start();
    // A value that is no result of this call, so the 0 below shows that a refused open clears the
    // handle.
    fileHandle_t f = 123;
    EXPECT_EQ(FS_FOpenFileRead("../secret.cfg", &f), -1);
    EXPECT_EQ(f, 0);
    // Starts inside a real folder and only then climbs out, so looking at the beginning of the
    // path alone would not catch it.
    EXPECT_EQ(ReadWhole("main_shared/../../secret.cfg"), "<missing>");
    EXPECT_FALSE(FS_FileExists("..\\secret.cfg"));

    // The write calls report refusal as handle 0, not as -1 like the read above.
    EXPECT_EQ(FS_FOpenFileWrite("../../escape.cfg"), 0);
    EXPECT_EQ(FS_FOpenFileWriteToDir("x.cfg", "../.."), 0);
    EXPECT_EQ(FS_FOpenFileAppend("../escape.cfg"), 0);
    EXPECT_EQ(FS_FOpenTextFileWrite("a/../../escape.cfg"), 0);
    EXPECT_EQ(FS_SV_FOpenFileWrite("../escape.cfg", "mods"), 0);
    EXPECT_FALSE(FS_WriteFile("../../escape.cfg", "x", 1));
    EXPECT_FALSE(FS_Delete("../inside.cfg"));
    fileHandle_t sv = 0;
    EXPECT_EQ(FS_SV_FOpenFileRead("../secret.cfg", "main", &sv), 0);
    EXPECT_EQ(FS_SV_FOpenFileRead("secret.cfg", "..", &sv), 0);
    // Looks both above the base folder and directly in it, since "../escape.cfg" taken from a game
    // folder would land in the base itself.
    EXPECT_FALSE(m_base.Exists("../escape.cfg"));
    EXPECT_FALSE(m_base.Exists("escape.cfg"));
    EXPECT_TRUE(m_base.Exists("main_shared/inside.cfg"));

    FilesPrintCapture prints;
    // The return value 1 means failure here, and the warning repeats the path as it was given.
    EXPECT_EQ(FS_CreatePath("/tmp/a/../b/c"), 1);
    EXPECT_TRUE(prints.Saw("WARNING: refusing to create relative path \"/tmp/a/../b/c\"\n"));
}

TEST_F(FileSystem, FiftiethMainThreadOpenHasNoHandle)
{
    m_base.Write("main_shared/h.cfg", "h");
    Start();
    std::vector<fileHandle_t> open;
    // Handle 0 means no file, so the main thread counts from 1 to 49. The same file may be open
    // many times, each time under a handle of its own.
    for (int i = 0; i < 49; ++i) {
        fileHandle_t f = 0;
        ASSERT_EQ(FS_FOpenFileRead("h.cfg", &f), 1);
        EXPECT_EQ(f, i + 1);
        open.push_back(f);
    }
    FilesAssertCapture asserts;
    FilesPrintCapture prints;
    fileHandle_t extra = 0;
    EXPECT_TRUE(FilesRaises([&] { FS_FOpenFileRead("h.cfg", &extra); }));
    EXPECT_STREQ(com_errorMessage, "\x15" "FS_HandleForFile: none free");
    EXPECT_TRUE(prints.Saw("FS_HandleForFile: none free (0)\n"));
    // The error comes with a dump of the handle table. Slot 49 holds the last file opened above,
    // while slot 69 has no name: free slots of higher number do not help the main thread.
    EXPECT_TRUE(prints.Saw("FILE 49: 'h.cfg'"));
    EXPECT_TRUE(prints.Saw("FILE 69: ''"));
    EXPECT_TRUE(asserts.Saw("FS_HandleForFile: No free handles available"));
    for (fileHandle_t f : open)
        FS_FCloseFile(f);
    fileHandle_t again = 0;
    EXPECT_EQ(FS_FOpenFileRead("h.cfg", &again), 1);
    // Once all are closed, the search for a free slot starts from the bottom again.
    EXPECT_EQ(again, 1);
    FS_FCloseFile(again);
}

TEST_F(FileSystem, MainFolderServesOnlyExemptLooseFiles)
{
    m_base.Write("main/loose.txt", "loose");
    m_base.Write("main/ban.txt", "ban");
    m_base.Write("main/Server.CFG", "cfg");
    m_base.Write("players/p.txt", "player");
    Start();
    FilesPrintCapture prints;
    fileHandle_t f = 0;
    // The code -2 sets a loose file refused in main apart from a missing one, which gives -1.
    // ban.txt and .cfg files are exempt, and a file in players falls outside the rule.
    EXPECT_EQ(FS_FOpenFileRead("loose.txt", &f), -2);
    EXPECT_EQ(f, 0);
    EXPECT_TRUE(prints.Saw("Error: loose.txt must be in an XQD or not in the main directory\n"));
    EXPECT_EQ(ReadWhole("ban.txt"), "ban");
    EXPECT_EQ(ReadWhole("server.cfg"), "cfg");
    EXPECT_EQ(ReadWhole("p.txt"), "player");
    EXPECT_TRUE(FS_FileExists("loose.txt")) << "existence tests ignore the loose-file rule";

    // With a pure list in force the file is still refused, but the message no longer offers a
    // place outside main as a way out.
    FS_PureServerSetLoadedXqds("123", "somepack");
    prints.Clear();
    EXPECT_EQ(FS_FOpenFileRead("loose.txt", &f), -2);
    EXPECT_TRUE(prints.Saw("Error: loose.txt must be in an XQD\n"));
}

TEST_F(FileSystem, SearchOrderAndPathCommands)
{
    m_base.Write("main/english/e.cfg", "e");
    m_base.Write("main/french/f.cfg", "f");
    m_base.Write("main/german/", "");
    Start();
    const std::vector<std::string> order = SearchOrder();
    // The two language folders come last, although they were written by this test just like any
    // other. main/german holds no file and so does not appear.
    const std::vector<std::string> expected = {"main",  "main_shared", "machinecfg",  "wads",
                                               "zone",  "players",     "main/english", "main/french"};
    EXPECT_EQ(order, expected) << "non-localized entries first, each group newest first; empty folders skipped";
    EXPECT_STREQ(fs_gamedir, "main");
    EXPECT_TRUE(FS_LanguageHasAssets(0));
    EXPECT_FALSE(FS_LanguageHasAssets(3));

    FilesPrintCapture prints;
    // Prints only what the current language uses, so french must be missing here; "fullpath" below
    // prints the other languages' folders too.
    Cmd_FindCommand("path")->function();
    const std::string used = prints.Text();
    EXPECT_NE(used.find("Current language: english\n"), std::string::npos);
    EXPECT_NE(used.find("Current search path:\n" + m_base.Path() + "/main\n" + m_base.Path() + "/main_shared\n"),
              std::string::npos)
        << used;
    EXPECT_NE(used.find("/main/english\n    localized assets game folder for english\n"), std::string::npos);
    EXPECT_EQ(used.find("french"), std::string::npos);
    EXPECT_NE(used.find("\nFile Handles:\n"), std::string::npos);

    prints.Clear();
    // Kept open across the command so that the handle listing has an entry to show.
    fileHandle_t f = 0;
    FS_FOpenFileRead("e.cfg", &f);
    Cmd_FindCommand("fullpath")->function();
    EXPECT_TRUE(prints.Saw("/main/french\n    localized assets game folder for french\n"));
    EXPECT_TRUE(prints.Saw("handle 1: e.cfg\n"));
    FS_FCloseFile(f);
    EXPECT_EQ(ReadWhole("f.cfg"), "<missing>") << "another language's folder serves nothing";
}

TEST_F(FileSystem, ReAddingAFolder)
{
    m_base.Write("main/english/e.cfg", "e");
    Start();
    const size_t count = SearchOrder().size();
    FilesPrintCapture prints;
    // Adding a folder that is already on the list, in either case of letters, changes nothing and
    // prints no warning.
    FS_AddGameDirectoryNonLocalized(m_base.Path().c_str(), "main", 0, 0);
    FS_AddGameDirectoryNonLocalized(m_base.Path().c_str(), "MAIN", 0, 0);
    EXPECT_EQ(SearchOrder().size(), count);
    EXPECT_EQ(prints.Text().find("WARNING"), std::string::npos);
    // This folder is on the list as localized from the start. The second request does not turn it
    // into a plain one; it only warns, and the list keeps its length.
    FS_AddGameDirectoryNonLocalized(m_base.Path().c_str(), "main/english", 0, 0);
    EXPECT_TRUE(prints.Saw("WARNING: game folder " + m_base.Path() +
                           "/main/english added as both localized & non-localized. Using folder as localized\n"));
    EXPECT_EQ(SearchOrder().size(), count);
}

TEST_F(FileSystem, ModFolderGoesOnTopOfMain)
{
    // Must be set before Start, because the search list is built there.
    FilesTest_SetDvarText("fs_game", "mods/mymod");
    Start();
    const std::vector<std::string> order = SearchOrder();
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], "mods/mymod");
    EXPECT_EQ(order[1], "usermaps");
    EXPECT_EQ(order[2], "main");
}

TEST_F(FileSystem, WholeFilesAndLoadStack)
{
    m_base.Write("main_shared/empty.cfg", "");
    Start();
    void *buffer = nullptr;
    EXPECT_EQ(FS_ReadFile("empty.cfg", &buffer), 0);
    ASSERT_NE(buffer, nullptr);
    // The buffer holds one byte more than the file's length, a terminating zero, so even an empty
    // file yields a buffer that can be read as a string.
    EXPECT_EQ(static_cast<char *>(buffer)[0], 0);
    // Each buffer handed out counts on the load stack until FS_FreeFile takes it back.
    EXPECT_EQ(FS_LoadStack(), 1);
    FS_FreeFile(buffer);
    EXPECT_EQ(FS_LoadStack(), 0);

    // Any non-null value serves: the null afterwards then proves that a failed read clears the
    // pointer.
    buffer = &buffer;
    EXPECT_EQ(FS_ReadFile("missing.cfg", &buffer), -1);
    EXPECT_EQ(buffer, nullptr);
    // A null buffer pointer asks for the length alone, so nothing is loaded and the load stack
    // stays at zero.
    EXPECT_EQ(FS_ReadFile("empty.cfg", nullptr), 0);
    EXPECT_EQ(FS_LoadStack(), 0);
    EXPECT_TRUE(FilesRaises([] { FS_ReadFile("", nullptr); }));
    EXPECT_STREQ(com_errorMessage, "\x15" "FS_ReadFile with empty name\n");
}

TEST_F(FileSystem, WriteAppendSeekAndDelete)
{
    // Creates the folder with a capital S; the write to "sub/" has to land in it and not make a
    // second folder beside it.
    m_base.Write("main/Sub/keep.txt", "");
    Start();
    // The .cfg ending matters: a loose file of most other kinds in main could be written but not
    // read back.
    EXPECT_TRUE(FS_WriteFile("sub/Out.cfg", "hello", 5));
    EXPECT_EQ(m_base.Read("main/Sub/Out.cfg"), "hello") << "existing folders are matched ignoring case";

    fileHandle_t f = FS_FOpenFileAppend("SUB/out.cfg");
    ASSERT_NE(f, 0);
    // The return value counts the characters written: a space and the five letters of "world".
    EXPECT_EQ(FS_Printf(f, " %s", "world"), 6);
    FS_FCloseFile(f);
    EXPECT_EQ(ReadWhole("sub/out.cfg"), "hello world");

    fileHandle_t r = 0;
    ASSERT_EQ(FS_FOpenFileRead("sub/out.cfg", &r), 11);
    char buf[16] = {};
    // Five back from the end of the 11 bytes is offset 6, where "world" begins.
    EXPECT_EQ(FS_Seek(r, -5, FS_SEEK_END), 0);
    EXPECT_EQ(FS_Read(buf, 5, r), 5);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(FS_Read(buf, 5, r), 0) << "a read at the end returns what arrived";
    EXPECT_EQ(FS_Seek(r, 0, FS_SEEK_SET), 0);
    EXPECT_EQ(FS_Read(buf, 5, r), 5);
    EXPECT_EQ(FS_filelength(r), 11);
    EXPECT_NE(FS_FileForHandle(r), nullptr);
    FS_FCloseFile(r);

    // Overwriting truncates: the 11 bytes are replaced by 3, with nothing of the old text behind
    // them. The file must exist, and a missing one raises an error instead of being created.
    fileHandle_t w = FS_FOpenFileOverWrite("sub/out.cfg");
    ASSERT_NE(w, 0);
    FS_Write("new", 3, w);
    FS_FCloseFile(w);
    EXPECT_EQ(m_base.Read("main/Sub/Out.cfg"), "new");
    EXPECT_TRUE(FilesRaises([] { FS_FOpenFileOverWrite("sub/none.cfg"); }));

    EXPECT_TRUE(FS_Delete("Sub/OUT.cfg"));
    EXPECT_FALSE(m_base.Exists("main/Sub/Out.cfg"));
    EXPECT_FALSE(FS_Delete(""));

    fileHandle_t sv = FS_SV_FOpenFileWrite("desc.txt", "mods/m1");
    ASSERT_NE(sv, 0);
    FS_Write("my mod", 6, sv);
    FS_FCloseFile(sv);
    fileHandle_t svr = 0;
    EXPECT_EQ(FS_SV_FOpenFileRead("DESC.txt", "mods/M1", &svr), 6);
    FS_FCloseFile(svr);

    fileHandle_t fsh = 0;
    // Opened for appending, so the reported length is 0 because the file is new.
    EXPECT_EQ(FSH_FOpenFile("log.cfg", &fsh, FS_APPEND_SYNC), 0);
    FS_FCloseFile(fsh);
    EXPECT_TRUE(FilesRaises([&] { FSH_FOpenFile("log.cfg", &fsh, static_cast<fsMode_t>(7)); }));
    EXPECT_STREQ(com_errorMessage, "\x15" "FSH_FOpenFile: bad mode");
}

TEST_F(FileSystem, OsPathsAreBoundedAndSingleSeparated)
{
    Start();
    char out[MAX_OSPATH];
    // Doubled and backward separators are folded in every one of the three parts, not just in the
    // file name.
    FS_BuildOSPath("/base//dir", "game\\sub", "a\\\\b//c", out);
    EXPECT_STREQ(out, "/base/dir/game/sub/a/b/c");
    FS_BuildOSPath("/base", "", "x", out);
    EXPECT_STREQ(out, "/base/main/x") << "an empty folder stands for fs_gamedir";

    const std::string longName(250, 'n');
    // "/base/main/" is 11 characters and the name 250, so the path would need 261. The last
    // argument picks the outcome: 1 leaves an empty string for the caller to test, 0 raises an
    // error.
    FS_BuildOSPath("/base", "main", longName.c_str(), out, 1);
    EXPECT_STREQ(out, "");
    EXPECT_TRUE(FilesRaises([&] { FS_BuildOSPath("/base", "main", longName.c_str(), out, 0); }));
    EXPECT_STREQ(com_errorMessage, "\x15" "FS_BuildOSPath: os path length exceeded\n");
}

TEST_F(FileSystem, PackEntriesReadSeekAndShareTheirReader)
{
    const std::string content = "0123456789abcdefghij";
    const std::string pack = m_base.Path() + "/main/test.xqd";
    m_base.Write("main/placeholder", "");
    ASSERT_TRUE(ZipWriter_Write(pack, {{"Dir/File.txt", content, true}, {"stored.cfg", "plain", false}}));
    Start();
    searchpath_t *search = FS_AddXqdFile(pack.c_str(), "main", 0, 0);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->xqd->numfiles, 2);
    // A pack added later goes to the front, so it is searched before the folders that were there
    // already.
    EXPECT_EQ(fs_searchpaths, search);

    EXPECT_EQ(ReadWhole("dir\\file.TXT"), content);
    EXPECT_EQ(ReadWhole("stored.cfg"), "plain");
    EXPECT_TRUE(FS_FileExists("DIR/file.txt"));

    fileHandle_t a = 0;
    fileHandle_t b = 0;
    ASSERT_EQ(FS_FOpenFileRead("dir/file.txt", &a), 20);
    ASSERT_EQ(FS_FOpenFileRead("dir/file.txt", &b), 20);
    // A flag and not a count: it is 1 with two handles open and falls to 0 only after the last one
    // is closed.
    EXPECT_EQ(search->xqd->hasOpenFile, 1);
    char buf[32] = {};
    EXPECT_EQ(FS_Read(buf, 4, a), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(FS_Read(buf, 2, b), 2);
    EXPECT_EQ(std::string(buf, 2), "01") << "the second handle reads through its own reader";
    // A seek by nothing must not disturb the position. Four bytes were read through a, so the next
    // two are "45", whatever b has read in between.
    EXPECT_EQ(FS_Seek(a, 0, FS_SEEK_CUR), 0);
    EXPECT_EQ(FS_Read(buf, 2, a), 2);
    EXPECT_EQ(std::string(buf, 2), "45");
    // Goes backwards, from offset 6 to 0, and the read that follows must give the first bytes
    // again.
    EXPECT_EQ(FS_Seek(a, 0, FS_SEEK_SET), 0);
    EXPECT_EQ(FS_Read(buf, 3, a), 3);
    EXPECT_EQ(std::string(buf, 3), "012");
    // Goes forwards from 3 to 10, past the ten digits, to the first letter.
    EXPECT_EQ(FS_Seek(a, 10, FS_SEEK_SET), 0);
    EXPECT_EQ(FS_Read(buf, 1, a), 1);
    EXPECT_EQ(buf[0], 'a');
    // Three back from 20 is offset 17, and reading "hij" leaves a exactly at the end. That is why
    // a has no more data below, while b, at offset 2, still has.
    EXPECT_EQ(FS_Seek(a, -3, FS_SEEK_END), 0);
    EXPECT_EQ(FS_Read(buf, 3, a), 3);
    EXPECT_EQ(std::string(buf, 3), "hij");
    EXPECT_FALSE(FS_PackHandleHasData(a));
    EXPECT_TRUE(FS_PackHandleHasData(b));
    EXPECT_EQ(FS_filelength(b), 20);
    FS_FCloseFile(b);
    FS_FCloseFile(a);
    EXPECT_EQ(search->xqd->hasOpenFile, 0);
}

// Each of these packs is refused whole, with nothing added to the search list.
TEST_F(FileSystem, DamagedPackDirectoriesAreRefused)
{
    m_base.Write("main/placeholder", "");
    Start();
    const std::vector<ZipWriterEntry> entries = {{"a.txt", "first", true}, {"b.txt", "second", true}};
    // One way of damaging a good two-entry pack: damage changes the file in place, and why is the
    // reason expected at the end of the warning.
    struct Case {
        const char *name;
        bool (*damage)(const std::string &path);
        const char *why;
    };
    // The counts are chosen around integer widths. 0x100000002 keeps only 2 when cut to 32 bits,
    // which is the true number of entries, so a narrowed count would pass. All bits set reads as
    // -1 when taken as signed and would slip under an upper limit.
    const Case cases[] = {
        {"count", [](const std::string &p) { return ZipWriter_SetEntryCount(p, 3); },
         "its directory does not hold the entries it counts"},
        {"zip64", [](const std::string &p) { return ZipWriter_SetZip64EntryCount(p, 0x10000000u); },
         "its directory does not hold the entries it counts"},
        {"zip64neg", [](const std::string &p) { return ZipWriter_SetZip64EntryCount(p, 0xFFFFFFFFFFFFFFFFull); },
         "its directory does not hold the entries it counts"},
        {"zip64wrap", [](const std::string &p) { return ZipWriter_SetZip64EntryCount(p, 0x100000002ull); },
         "its directory does not hold the entries it counts"},
        {"truncated", ZipWriter_DropLastDirectoryEntry, "its directory does not hold the entries it counts"},
    };
    for (const Case &c : cases) {
        const std::string pack = m_base.Path() + "/main/" + c.name + ".xqd";
        ASSERT_TRUE(ZipWriter_Write(pack, entries));
        ASSERT_TRUE(c.damage(pack)) << c.name;
        FilesPrintCapture prints;
        EXPECT_EQ(FS_AddXqdFile(pack.c_str(), "main", 0, 0), nullptr) << c.name;
        EXPECT_TRUE(prints.Saw("WARNING: refusing pack " + pack + ": " + c.why + "\n")) << c.name << prints.Text();
    }

    const std::string longPack = m_base.Path() + "/main/long.xqd";
    // An entry name has 256 bytes with its terminator, so 255 characters is the longest that fits
    // and 256 the first that does not.
    for (size_t length : {255u, 256u, 300u}) {
        ASSERT_TRUE(ZipWriter_Write(longPack, {{"a.txt", "first", true}, {std::string(length, 'n'), "x", true}}));
        FilesPrintCapture prints;
        searchpath_t *search = FS_AddXqdFile(longPack.c_str(), "main", 0, 0);
        if (length < 256) {
            ASSERT_NE(search, nullptr);
            EXPECT_EQ(search->xqd->numfiles, 2);
            // Entries keep the order of the pack, so index 1 is the long name; its full length
            // shows that nothing was cut off.
            EXPECT_EQ(strlen(search->xqd->buildBuffer[1].name), length);
            continue;
        }
        EXPECT_EQ(search, nullptr) << length;
        EXPECT_TRUE(prints.Saw("WARNING: refusing pack " + longPack + ": an entry name of 256 bytes or more\n"));
    }
    EXPECT_EQ(SearchOrder().front(), "long") << "only the pack whose names fit went on the list";
}

TEST_F(FileSystem, DamagedPackEntryFailsTheWholeRead)
{
    m_base.Write("main/placeholder", "");
    const std::string pack = m_base.Path() + "/main/deflate.xqd";
    const std::string big(5000, 'q');
    ASSERT_TRUE(ZipWriter_Write(pack, {{"good.txt", "fine", true}, {"bad.txt", big, true}}));
    // Entries count from 0, so this damages bad.txt and leaves good.txt readable.
    ASSERT_TRUE(ZipWriter_DamageEntryData(pack, 1));
    Start();
    ASSERT_NE(FS_AddXqdFile(pack.c_str(), "main", 0, 0), nullptr);
    // Preset to something other than null, so the check below shows that the failed read cleared
    // it and hands out no partial data.
    void *buffer = reinterpret_cast<void *>(1);
    EXPECT_EQ(FS_ReadFile("bad.txt", &buffer), -1);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(FS_LoadStack(), 0);
    EXPECT_EQ(ReadWhole("good.txt"), "fine");
    // Slot 0 is never handed out, so the check starts at 1. A slot still filled here would mean
    // that the failed read kept its handle.
    for (int h = 1; h < MAX_FILE_HANDLES; ++h)
        EXPECT_EQ(fsh[h].handleFiles.file.o, nullptr) << h;
}

TEST_F(FileSystem, OverLongGamePathsFromOutsideAreRefusedOnEveryThread)
{
    // An install folder deep enough that a name exec takes (127 characters at most) is too long.
    const std::string deep = m_base.Path() + "/" + std::string(150, 'd');
    // Both paths are set before Start, which builds the search list from them.
    FilesTest_SetDvarText("fs_basepath", deep.c_str());
    FilesTest_SetDvarText("fs_homepath", deep.c_str());
    Start();
    // 104 characters, short enough for the commands below to take whole, yet too long once the
    // deep base folder is put in front.
    const std::string name = std::string(100, 'n') + ".cfg";
    FilesPrintCapture prints;
    // Run inside FilesRaises so that an error raised by any of these calls ends up as a failed
    // check with its message.
    const bool raised = FilesRaises([&] {
        fileHandle_t h = 1;
        EXPECT_EQ(FS_FOpenFileRead(name.c_str(), &h), -1);
        EXPECT_EQ(h, 0);
        EXPECT_FALSE(FS_FileExists(name.c_str()));
        EXPECT_EQ(FS_FOpenFileReadForThread(name.c_str(), nullptr, FS_THREAD_STREAM), -1);
        EXPECT_EQ(FS_FOpenFileWrite(name.c_str()), 0);
        Cmd_ExecuteLine(0, 0, nullptr, ("exec " + name).c_str(), false);
        Cmd_ExecuteLine(0, 0, nullptr, ("touchFile " + name).c_str(), false);
        Cmd_ExecuteLine(0, 0, nullptr, ("dir " + name).c_str(), false);
    });
    EXPECT_FALSE(raised) << com_errorMessage;
    // One message for each of the seven calls: read, existence test, stream-thread read, write,
    // exec, touchFile and dir.
    EXPECT_EQ(prints.Count("FS_BuildOSPath: os path length exceeded\n"), 7) << prints.Text();
    EXPECT_TRUE(prints.Saw("couldn't exec " + name + "\n"));
}

TEST_F(FileSystem, PureListsAndReferences)
{
    searchpath_t *search = StartWithPurePack();
    ASSERT_NE(search, nullptr);
    const int checksum = search->xqd->checksum;

    const char *names = nullptr;
    // Each checksum is followed by a space, the last one too.
    EXPECT_EQ(std::string(FS_LoadedXqds(&names)), std::to_string(checksum) + " ");
    EXPECT_STREQ(names, "pure");

    // The .txt file has to be read first: once data.bin marks the pack as referenced, the mark
    // stays.
    EXPECT_EQ(ReadWhole("notes.txt"), "notes");
    EXPECT_FALSE(search->xqd->referenced) << ".txt files do not reference their pack";
    EXPECT_EQ(ReadWhole("data.bin"), "data");
    EXPECT_TRUE(search->xqd->referenced);
    EXPECT_EQ(std::string(FS_ReferencedXqds(&names)), std::to_string(checksum) + " ");
    // Referenced packs are named with their folder, unlike the loaded list above, which gives only
    // "pure".
    EXPECT_STREQ(names, "main/pure");
    const int pureSum = search->xqd->pureChecksum;
    // With feed 0 and one referenced pack, the closing number is that pack's sum with 1 xored in.
    // When no pack is referenced, the text is just the feed after the "# ", as the feed test
    // shows.
    EXPECT_EQ(std::string(FS_ReferencedXqdPureChecksums()),
              "# " + std::to_string(pureSum) + " " + std::to_string(pureSum ^ 1) + " ");

    // Two checksums against one name: the lists are paired by position, so unequal lengths raise
    // an error.
    EXPECT_TRUE(FilesRaises([] { FS_PureServerSetLoadedXqds("1 2", "one"); }));
    EXPECT_STREQ(com_errorMessage, "xqd sum/name mismatch");

    EXPECT_EQ(FS_PureServerSetLoadedXqds((std::to_string(checksum) + " ").c_str(), "pure"), 0);
    EXPECT_EQ(ReadWhole("data.bin"), "data");
    // The result is 1 when a pack already referenced is missing from the list, which tells the
    // caller that what was read so far no longer fits.
    EXPECT_EQ(FS_PureServerSetLoadedXqds("999", "other"), 1) << "a referenced pack is not on the new list";
    EXPECT_EQ(FS_PureServerSetLoadedXqds("999", "other"), 1) << "also when the list stays the same";
    fileHandle_t f = 0;
    // The open raises an error instead of reporting the file as missing, and the message ends with
    // the name of the pack that holds it.
    EXPECT_TRUE(FilesRaises([&] { FS_FOpenFileRead("data.bin", &f); }));
    EXPECT_STREQ(com_errorMessage, "Impure client detected. Invalid .XQD files referenced!\npure");

    int sums[4];
    const char *refNames[4] = {};
    EXPECT_TRUE(FilesRaises([&] { FS_ServerSetReferencedFiles(sums, "1 2", "", 4, refNames); }));
    EXPECT_STREQ(com_errorMessage, "file sum/name mismatch");
    FS_ServerSetReferencedXqds("5 6", "a b");
    FS_ServerSetReferencedFFs("", "");
}

// A map's feed handed over without a restart (the fast-file road) keys the loaded packs' pure
// checksums as a load with that feed would: the CRC of the feed, then the entries' CRCs.
TEST_F(FileSystem, AHandedOverFeedKeysThePacksPureChecksumsAndForgetsTheReferences)
{
    searchpath_t *search = StartWithPurePack();
    ASSERT_NE(search, nullptr);
    // Works the expected sum out independently: a CRC-32 over the four bytes of the feed,
    // continued over the four-byte CRC of each entry in pack order. The numbers go in as they lie
    // in memory, so entry order and byte order both matter.
    const auto keyed = [](int32_t feed) {
        uLong crc = crc32(0, reinterpret_cast<const Bytef *>(&feed), sizeof(feed));
        for (const char *data : {"data", "notes"}) {
            const uint32_t entry = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(data),
                                                               static_cast<uInt>(std::strlen(data))));
            crc = crc32(crc, reinterpret_cast<const Bytef *>(&entry), sizeof(entry));
        }
        return static_cast<int32_t>(crc);
    };
    EXPECT_EQ(keyed(0), search->xqd->pureChecksum);
    // Reading data.bin marks the pack as referenced, since a .txt file would not; without it, the
    // loop could not show that the mark is cleared.
    EXPECT_EQ(ReadWhole("data.bin"), "data");
    ASSERT_TRUE(search->xqd->referenced);

    // The negative feed checks that the value is printed signed, as "# -7 ". The closing 0 also
    // leaves no feed set.
    const int32_t feeds[] = {0x12345678, -7, 0};
    for (const int32_t feed : feeds) {
        FS_SetChecksumFeed(feed);
        EXPECT_EQ(feed, FS_GetChecksumFeed());
        EXPECT_EQ(keyed(feed), search->xqd->pureChecksum) << feed;
        EXPECT_FALSE(search->xqd->referenced) << "the last map's references are forgotten";
        const char *names = nullptr;
        EXPECT_STREQ("", FS_ReferencedXqds(&names));
        EXPECT_EQ("# " + std::to_string(feed) + " ", std::string(FS_ReferencedXqdPureChecksums()));
    }
}

TEST_F(FileSystem, UnknownThreadGetsNoHandle)
{
    m_base.Write("main_shared/t.cfg", "t");
    Start();
    int result = 0;
    fileHandle_t f = 77;
    FilesPrintCapture prints;
    // A plain std::thread is not one of the threads the engine knows, so the call can pick no
    // range of handles for it.
    std::thread other([&] { result = FS_FOpenFileReadCurrentThread("t.cfg", &f); });
    // Joined before the checks, because the other thread writes both result and f.
    other.join();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(f, 0);
    EXPECT_TRUE(prints.Saw("FS_FOpenFileReadCurrentThread for an unknown thread\n"));
}

TEST_F(FileSystem, TouchFileCommandChecksItsArguments)
{
    Start();
    FilesPrintCapture prints;
    // Leaves the command name as the only argument, which leads to the usage line. The handler is
    // called directly, so Cmd_PopArgs has to undo this step.
    Cmd_TokenizeString("touchFile");
    Cmd_FindCommand("touchFile")->function();
    Cmd_PopArgs();
    EXPECT_TRUE(prints.Saw("Usage: touchFile <file>\n"));
    // Shutting down also takes the file commands away. TearDown then finds nothing initialized and
    // skips its own shutdown.
    FS_Shutdown();
    EXPECT_EQ(Cmd_FindCommand("touchFile"), nullptr);
    EXPECT_EQ(Cmd_FindCommand("path"), nullptr);
    EXPECT_FALSE(FS_Initialized());
}

TEST_F(FileSystem, ModListPairsNamesWithDescriptions)
{
    m_base.Write("mods/first/description.txt", "The first mod, with a description longer than forty-eight bytes");
    m_base.Write("mods/second/readme.cfg", "");
    m_base.Write("mods/third/description.txt", "");
    Start();
    char list[256];
    FilesPrintCapture prints;
    EXPECT_EQ(FS_GetModList(list, sizeof(list)), 3);
    std::vector<std::pair<std::string, std::string>> mods;
    // The buffer holds name and description in turn, each with its terminator. An empty
    // description is thus a single null byte and still has to be stepped over.
    for (const char *p = list; mods.size() < 3;) {
        const std::string name = p;
        p += name.size() + 1;
        const std::string description = p;
        p += description.size() + 1;
        mods.emplace_back(name, description);
    }
    std::sort(mods.begin(), mods.end());
    EXPECT_EQ(mods[0].first, "first");
    // Descriptions are cut to their first 48 characters.
    EXPECT_EQ(mods[0].second, std::string("The first mod, with a description longer than forty-eight bytes", 48));
    EXPECT_EQ(mods[1].first, "second");
    EXPECT_EQ(mods[1].second, "");
    EXPECT_EQ(mods[2].first, "third");
    EXPECT_EQ(mods[2].second, "");
    // A folder without a description file still counts as a mod: it gets an empty description and
    // this message.
    EXPECT_TRUE(prints.Saw("FS_GetModList: failed to open second/description.txt\n"));
    EXPECT_FALSE(prints.Saw("failed to open third/")) << "an empty description opens";
    EXPECT_EQ(FS_GetModList(list, 10), 0) << "a pair that does not fit is left out";
}

TEST_F(FileSystem, InitAndRestartRebuildTheList)
{
    m_base.Write("main/placeholder", "");
    const std::string pack = m_base.Path() + "/main/r.xqd";
    ASSERT_TRUE(ZipWriter_Write(pack, {{"r.bin", "r", true}}));
    {
        FilesPrintCapture prints;
        EXPECT_EQ(FS_InitFilesystem(1), 0) << "no development folders below the test binary";
        EXPECT_TRUE(prints.Saw("----- FS_Startup -----\n"));
        // r.xqd already lies in main, yet no pack files are counted, because start-up does not
        // load packs.
        EXPECT_TRUE(prints.Saw("----------------------\n0 files in xqd files\n"));
    }
    EXPECT_TRUE(FS_Initialized());
    searchpath_t *search = FS_AddXqdFile(pack.c_str(), "main", 0, 0);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(ReadWhole("r.bin"), "r");
    const char *names = nullptr;
    EXPECT_STRNE(FS_ReferencedXqds(&names), "");

    FilesPrintCapture prints;
    // The profile brackets the restart, and the capture has to be in place before it for the scope
    // lines to be seen.
    Com_ProfileMapLoad_Start();
    FS_Restart(0x1234);
    Com_ProfileMapLoad_End();
    EXPECT_TRUE(prints.Saw("^6  Start file system - ")) << "the restart's two steps are map-load scopes";
    EXPECT_TRUE(prints.Saw("^6  Init text localization - "));
    EXPECT_TRUE(FS_Initialized());
    EXPECT_STREQ(FS_ReferencedXqds(&names), "") << "a restart forgets the pack references";
    EXPECT_STREQ(names, "");
    // The pack added by hand is gone, so the search pointer from above must not be used past the
    // restart.
    EXPECT_EQ(SearchOrder().front(), "main") << "packs are not added by start-up";
    // 0x1234 is printed in decimal, as 4660, and stands alone because nothing is referenced.
    EXPECT_EQ(std::string(FS_ReferencedXqdPureChecksums()), "# " + std::to_string(0x1234) + " ");
    // The feed outlives the file system: the tests after start without one.
    FS_Restart(0);
}

// The documents folder of the user the process runs for is made when it is missing. The test
// binary runs with a scratch home of its own (tests/main.cpp): only that one is touched here.
TEST_F(FileSystem, StartUpMakesTheUsersDocumentsFolder)
{
    Start();
    const std::string gameFolder = Dvar_GetString(fs_userDocuments);
    const std::string suffix = "/Documents/Orvalen/Vrn";
    ASSERT_GT(gameFolder.size(), suffix.size());
    ASSERT_EQ(gameFolder.substr(gameFolder.size() - suffix.size()), suffix);
    // Cuts the two game parts off the end and leaves the documents folder itself.
    const std::string documents = gameFolder.substr(0, gameFolder.size() - strlen("/Orvalen/Vrn"));
    // Guards the remove_all below: if the path is not under the scratch home, the test is skipped
    // before anything is deleted.
    if (documents.rfind("/tmp/vrn_home_", 0) != 0)
        GTEST_SKIP() << "not the test binary's scratch home: " << documents;
    EXPECT_TRUE(std::filesystem::is_directory(documents));
    FS_Shutdown();
    std::error_code ignored;
    // This overload reports errors through the code instead of throwing; the assertion after it
    // decides whether the removal worked.
    std::filesystem::remove_all(documents, ignored);
    ASSERT_FALSE(std::filesystem::exists(documents));
    Start();
    EXPECT_TRUE(std::filesystem::is_directory(documents)) << "made again when missing";
    EXPECT_FALSE(std::filesystem::exists(gameFolder)) << "only the documents folder itself";
}

TEST(FileSystemDeathTest, HunkNeedsAnEmptyLoadStack)
{
    // This style runs the test binary afresh for the child instead of continuing from a fork, so
    // the child does not inherit a half-used process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Done in a child process because the statement ends in exit. The buffer is left unfreed on
    // purpose, which keeps the load stack at 1 when the hunk is set up. The inner block closes
    // before exit, which would not run the destructor of dir. The message is printed from its
    // second character to skip the marker byte in front, and the pattern is matched against the
    // child's stderr.
    EXPECT_EXIT(
        {
            FilesTest_InitBase();
            {
                FilesTempDir dir;
                dir.Write("main_shared/x.cfg", "x");
                Dvar_SetCommand("fs_basepath", dir.Path().c_str());
                Dvar_SetCommand("fs_homepath", dir.Path().c_str());
                SEH_InitLanguage();
                FS_Startup("main", 0);
                void *buffer = nullptr;
                FS_ReadFile("x.cfg", &buffer);
                const bool raised = FilesRaises([] { Com_InitHunkMemory(); });
                fprintf(stderr, "raised=%d %s\n", raised, com_errorMessage + 1);
                FS_Shutdown();
            }
            exit(0);
        },
        ::testing::ExitedWithCode(0), "raised=1 Hunk initialization failed. File system load stack not zero");
}

TEST(FileSystemNames, HashesAndComparisons)
{
    // The hash stops at the dot and ignores case, so names that differ only in extension share a
    // bucket and still need a full comparison.
    EXPECT_EQ(FS_HashFileName("a.b", 1024), FS_HashFileName("A", 1024));
    EXPECT_EQ(FS_HashFileName("x\\y", 1024), FS_HashFileName("x/y", 1024));
    // The position of a letter counts, so swapped letters give another value.
    EXPECT_NE(FS_HashFileName("ab", 1024), FS_HashFileName("ba", 1024));
    EXPECT_EQ(FS_FilenameCompare("Maps\\MP:x", "maps/mp/X"), 0);
    // When one name is the beginning of the other, the shorter one sorts first.
    EXPECT_EQ(FS_FilenameCompare("a", "ab"), -1);

    EXPECT_TRUE(FS_IsBasePack("main/xq_07", "main"));
    // Case is ignored and 31 is still a base number, while 32 is not. A localized pack counts too,
    // but only inside the main folder.
    EXPECT_TRUE(FS_IsBasePack("MAIN/XQ_31", "main"));
    EXPECT_FALSE(FS_IsBasePack("main/xq_32", "main"));
    EXPECT_TRUE(FS_IsBasePack("main/localized_english_XQ03", "main"));
    EXPECT_FALSE(FS_IsBasePack("mods/localized_english_xq03", "main"));

    // Folders and extension are dropped, and '%' is replaced by '_'.
    EXPECT_STREQ(FS_GetMapBaseName("maps/mp/mp_foo%1.d3dbsp"), "mp_foo_1");
    EXPECT_STREQ(FS_GetMapBaseName("mp_bar"), "mp_bar");
    char base[MAX_QPATH];
    // True means that a prefix was removed: "so_" here and all of "ZO_x_" below. A plain map name
    // gives false.
    EXPECT_TRUE(Com_GetBaseMapName("so_mp_raid", base));
    EXPECT_STREQ(base, "mp_raid");
    EXPECT_TRUE(Com_GetBaseMapName("ZO_x_zm_town", base));
    EXPECT_STREQ(base, "zm_town");
    EXPECT_FALSE(Com_GetBaseMapName("mp_raid", base));
    char bsp[MAX_QPATH];
    Com_GetBspFilename(bsp, sizeof(bsp), "so_mp_raid");
    // The prefix is removed before the path is built, so a prefixed name leads to the file of its
    // base map, and a plain name is used as it is.
    EXPECT_STREQ(bsp, "maps/mp/mp_raid.d3dbsp");
    Com_GetBspFilename(bsp, sizeof(bsp), "mp_dock");
    EXPECT_STREQ(bsp, "maps/mp/mp_dock.d3dbsp");
}
