/*
 * Tests the database's console commands, the zone source list and the log of missing assets. The
 * source tests work in a scratch folder: they read a CSV, report asset requests as the game would,
 * write the list and compare the file byte for byte. The command tests write small zones, run
 * commands through the command buffer and search the captured prints. The log test reads back the
 * file that the logging call appends to.
 */
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "database/db_commands.h"
#include "database/db_test_support.h"
#include "database/db_zones.h"
#include "qcommon/cmd.h"
#include "support/fastfile_writer.h"
#include "support/files_test_support.h"

namespace {

// Returns the bytes as stored, since the expected texts spell out their \r\n line ends. A file
// that cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The recorder reads and rewrites "..\share\zone_source\<zone>.csv" from the working folder: the
// tests work in a folder of their own.
class ZoneSource : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        char cwd[PATH_MAX];
        ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
        m_savedCwd = cwd;
        // The process id keeps test processes running at the same time out of each other's folder.
        m_root = std::filesystem::temp_directory_path() / ("vrn_zonesrc_" + std::to_string(getpid()));
        // The current folder must be a sibling of share, because the recorder goes up one level
        // before it enters share.
        std::filesystem::create_directories(m_root / "work");
        std::filesystem::create_directories(m_root / "share" / "zone_source");
        ASSERT_EQ(chdir((m_root / "work").c_str()), 0);
    }
    void TearDown() override
    {
        // A list that has been written rewrites its file on the next new request, so it is cleared
        // before the folder goes and before other tests look up assets.
        DB_ClearZoneSource();
        EXPECT_EQ(chdir(m_savedCwd.c_str()), 0);
        // With an error code, a failed removal does not throw, and the base class still gets its
        // turn.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
        DatabaseTest::TearDown();
    }
    std::filesystem::path Source(const char *zone) const { return m_root / "share" / "zone_source" / (std::string(zone) + ".csv"); }

    std::string m_savedCwd;
    std::filesystem::path m_root;
};

TEST_F(ZoneSource, RewriteListsRowsInTheOrderTheGameAskedForThem)
{
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read. Among the rows are one padded with spaces, a blank line, one without a type and a
    // repeat of xmodel,a in another case; the padding is trimmed and the last two rows do not come
    // back in the output.
    std::ofstream(Source("zs_z"), std::ios::binary) << "xmodel,a\r\nxmodel,b\r\n  rawfile , c.gsc \r\n"
                                                       "include_all,things\r\nignore,x\r\n\r\n,empty\r\n"
                                                       "weapon,mp/gun\r\nsound,snd\r\nxmodel,A\r\n";
    DB_ReadZoneSource("zs_z");
    DB_ZoneSourceOnFind(nullptr, ASSET_TYPE_XMODEL, "b");
    DB_ZoneSourceOnFind(nullptr, ASSET_TYPE_XMODEL, "a");
    // A name that the source does not list adds no row.
    DB_ZoneSourceOnFind(nullptr, ASSET_TYPE_XMODEL, "unknown");
    DB_WriteZoneSource();
    // Models follow the order of the requests, b before a. The blank line divides the list: weapon
    // and rawfile, which nothing has asked for yet, stand below it, while the sound row stays
    // above and gains its extra columns.
    EXPECT_EQ(ReadFile(Source("zs_z")), "ignore,x\r\nxmodel,b\r\ninclude_all,things\r\nxmodel,a\r\n"
                                         "sound,snd,zs_z,all_mp\r\n\r\nweapon,mp/gun\r\nrawfile,c.gsc\r\n");
    EXPECT_TRUE(std::filesystem::exists(Source("zs_z").string() + ".bak"));

    // Once written, a newly asked-for row rewrites the file at once; a script moves the includes
    // behind it.
    DB_ZoneSourceOnFind(nullptr, ASSET_TYPE_RAWFILE, "c.gsc");
    EXPECT_EQ(ReadFile(Source("zs_z")), "ignore,x\r\nxmodel,b\r\nxmodel,a\r\nrawfile,c.gsc\r\n"
                                         "include_all,things\r\nsound,snd,zs_z,all_mp\r\n\r\nweapon,mp/gun\r\n");
}

TEST_F(ZoneSource, RowsCompareByOrderThenKind)
{
    // The first field is the place in the request order. Rows with -1 have no place and sort last,
    // although -1 is the smaller number.
    const ZoneSourceRow ordered = {2, ASSET_TYPE_XMODEL, "xmodel", "z", false};
    const ZoneSourceRow unordered = {-1, ASSET_TYPE_MATERIAL, "material", "a", false};
    const ZoneSourceRow sound = {-1, ASSET_TYPE_SOUND, "sound", "s", false};
    const ZoneSourceRow localize = {-1, ASSET_TYPE_LOCALIZE_ENTRY, "localize", "l", false};
    const ZoneSourceRow other = {2, ZONE_SOURCE_OTHER_TYPE, "include", "i", false};
    EXPECT_TRUE(DB_CompareZoneSourceRows(ordered, unordered));
    EXPECT_TRUE(DB_CompareZoneSourceRows(sound, localize));
    EXPECT_TRUE(DB_CompareZoneSourceRows(localize, unordered));
    // With equal places, here 2 and 2, a row that is no asset goes before the asset.
    EXPECT_TRUE(DB_CompareZoneSourceRows(other, ordered));
    // A row must not sort before itself, or the comparison would be no valid ordering for a sort.
    EXPECT_FALSE(DB_CompareZoneSourceRows(unordered, unordered));
}

class AssetCommands : public ZoneFolderTest {
protected:
    void SetUp() override
    {
        ZoneFolderTest::SetUp();
        DB_AddCommands();
    }
    // The capture lasts for this one call, so the returned text belongs to a single command.
    static std::string Run(const char *command)
    {
        CmdPrintCapture prints;
        Cbuf_ExecuteBuffer(command, 0, 0, nullptr);
        return prints.Text();
    }
};

TEST_F(AssetCommands, LoadZoneReplacesTheLastCommandZoneAndThePoolsAreListed)
{
    WriteZone("cmd_a", {ZoneAsset_RawFile("a.txt", "a"), ZoneAsset_RawFile("b.txt", "b")});
    WriteZone("cmd_b", {ZoneAsset_RawFile("c.txt", "c")});
    Run("loadzone cmd_a\n");
    EXPECT_TRUE(DB_IsZoneTypeComplete(0x1000000));
    EXPECT_EQ(RawFileText("b.txt"), "b");

    const std::string pool = Run("listassetpool 41\n");
    EXPECT_NE(pool.find("Listing assets in rawfile pool.\n"), std::string::npos);
    EXPECT_NE(pool.find("a.txt,cmd_a\n"), std::string::npos);
    // The size covers the entries in use, 2 at 12 each, and not the 1024 the pool can hold.
    EXPECT_NE(pool.find("Total of 2 assets in rawfile pool, size 24\n"), std::string::npos);
    const char *name;
    int used;
    int poolSize;
    DB_GetXAssetPoolUsage(ASSET_TYPE_RAWFILE, &name, &used, &poolSize);
    EXPECT_STREQ(name, "rawfile");
    EXPECT_EQ(used, 2);
    EXPECT_EQ(poolSize, 1024);

    // A type number without a pool lists nothing; it is no usage error.
    EXPECT_NE(Run("listassetpool 19\n").find("Total of 0 assets in ui_map pool, size 0\n"), std::string::npos);
    // A missing number, one past the last type (59) and a word that is no number all get the usage
    // text with the list of pools.
    for (const char *refused : {"listassetpool\n", "listassetpool 60\n", "listassetpool x\n"}) {
        const std::string usage = Run(refused);
        EXPECT_NE(usage.find("listassetpool <poolnumber>: lists all the assets in the specified pool\n"),
                  std::string::npos);
        EXPECT_NE(usage.find("59 zbarrier\n"), std::string::npos);
    }

    Run("loadzone cmd_b\n");
    EXPECT_FALSE(DB_IsZoneLoaded("cmd_a"));
    EXPECT_EQ(RawFileText("c.txt"), "c");
    // Only c.txt is left, so both files of cmd_a went with their zone. With no array and a
    // capacity of 0 the call still returns the count.
    EXPECT_EQ(DB_CollectXAssetsOfType(ASSET_TYPE_RAWFILE, nullptr, 0), 1);

    const std::string listed = Run("dumpmateriallist\n");
    EXPECT_NE(listed.find("\n------Total assets: 0\n\n"), std::string::npos);
    EXPECT_NE(Run("listdefaultassets\n").find("Total default assets 0, size 0\n"), std::string::npos);
}

class MissingAssetLog : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        m_files.Begin();
    }
    void TearDown() override
    {
        m_files.Stop();
        DatabaseTest::TearDown();
    }
    FilesTestFileSystem m_files;
};

TEST_F(MissingAssetLog, ReplacedAssetsAreLoggedExceptSoundsAndTheirKin)
{
    DB_LogMissingAsset(ASSET_TYPE_SOUND, "snd");
    DB_LogMissingAsset(ASSET_TYPE_LOCALIZE_ENTRY, "REF");
    DB_LogMissingAsset(ASSET_TYPE_RAWFILE, "missing.cfg");
    DB_LogMissingAsset(ASSET_TYPE_WEAPON, "gun");
    const std::string log = m_files.Read("main/missingasset.csv");
    // Only the end of the log is compared, which leaves open what stands before these rows. The
    // weapon is logged with its folder: gun becomes mp/gun.
    EXPECT_EQ(log.substr(log.size() - std::strlen("rawfile,missing.cfg\nweapon,mp/gun\n")),
              "rawfile,missing.cfg\nweapon,mp/gun\n");
    EXPECT_EQ(log.find("snd"), std::string::npos);
    EXPECT_EQ(log.find("REF"), std::string::npos);
}

} // namespace
