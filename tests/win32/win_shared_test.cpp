/*
 * Checks the folder listing, path creation, folder lookup, vector snapping and surface coefficient
 * helpers against real results. The fixture fills a temporary folder with names picked to tell
 * near matches apart, and the listing tests read it through one helper that returns sorted names,
 * so they don't depend on the order the file system gives. Tests that need an empty or differently
 * filled folder make their own beside it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/engine_test_env.h"
#include "support/files_test_support.h"
#include "support/win_exe_directory.h"
#include "universal/com_surfacetypes.h"
#include "win32/win_shared.h"

namespace {

// Copies the null-terminated list into strings, checks the reported count against the entries
// walked, and sorts, so callers write their expectations in byte order: "a.cfgx" comes before
// "b.CFG".
std::vector<std::string> ListNames(const std::string &folder, const char *extension, const char *filter,
                                   bool wantSubfolders)
{
    // Starts at a value no listing can have: if the call left the count alone, the comparison
    // below would fail even for a null list, 0 against -1.
    int count = -1;
    const char **list = Sys_ListFiles(folder.c_str(), extension, filter, &count, wantSubfolders);
    std::vector<std::string> names;
    if (list) {
        for (int i = 0; list[i]; ++i)
            names.push_back(list[i]);
    }
    EXPECT_EQ(static_cast<int>(names.size()), count);
    // Freed only once the names are copied. A listing that found nothing passes null here.
    Sys_FreeFileList(list);
    std::sort(names.begin(), names.end());
    return names;
}

class WinSharedTest : public testing::Test {
  protected:
    void SetUp() override
    {
        CoreTest_Init();
        // Each name is a near miss for some query: another case, a longer extension, a folder that
        // ends like a file. CVS is expected in none of the listings.
        m_dir.Write("a.cfg", "x");
        m_dir.Write("b.CFG", "x");
        m_dir.Write("a.cfgx", "x");
        m_dir.Write("readme.txt", "x");
        m_dir.Write("x.cfg/inner.cfg", "x");
        m_dir.Write("sub/file.txt", "x");
        m_dir.Write("CVS/Entries", "x");
    }
    FilesTempDir m_dir;
};

} // namespace

TEST_F(WinSharedTest, ListFilesByExtension)
{
    // The extension matches whatever its case and must match whole, so a.cfgx stays out. So does
    // x.cfg, being a folder.
    EXPECT_EQ((std::vector<std::string>{"a.cfg", "b.CFG"}), ListNames(m_dir.Path(), "cfg", nullptr, false));
}

TEST_F(WinSharedTest, ListFilesWithoutExtensionListsEveryFile)
{
    EXPECT_EQ((std::vector<std::string>{"a.cfg", "a.cfgx", "b.CFG", "readme.txt"}),
              ListNames(m_dir.Path(), "", nullptr, false));
    EXPECT_EQ(ListNames(m_dir.Path(), "", nullptr, false), ListNames(m_dir.Path(), nullptr, nullptr, false));
}

TEST_F(WinSharedTest, ListFoldersOnly)
{
    // The "/" extension asks for folders even with the subfolder flag off.
    EXPECT_EQ((std::vector<std::string>{"sub", "x.cfg"}), ListNames(m_dir.Path(), "/", nullptr, false));
    EXPECT_EQ((std::vector<std::string>{"sub", "x.cfg"}), ListNames(m_dir.Path(), "", nullptr, true));
    // With the flag on, the extension still filters, now by folder name, so sub drops out.
    EXPECT_EQ((std::vector<std::string>{"x.cfg"}), ListNames(m_dir.Path(), "cfg", nullptr, true));
}

TEST_F(WinSharedTest, ListFilteredNames)
{
    // The star also matches nothing, which lets a.cfg in beside a.cfgx.
    EXPECT_EQ((std::vector<std::string>{"a.cfg", "a.cfgx"}), ListNames(m_dir.Path(), nullptr, "a.cfg*", false));
    EXPECT_EQ((std::vector<std::string>{"readme.txt"}), ListNames(m_dir.Path(), nullptr, "*.txt", false));
}

TEST_F(WinSharedTest, EmptyOrMissingFolderListsNothing)
{
    FilesTempDir empty;
    int count = -1;
    EXPECT_EQ(nullptr, Sys_ListFiles(empty.Path().c_str(), "", nullptr, &count, false));
    EXPECT_EQ(0, count);
    // Set back to -1, or the 0 left by the first call would satisfy the next check.
    count = -1;
    EXPECT_EQ(nullptr, Sys_ListFiles((empty.Path() + "/missing").c_str(), "cfg", nullptr, &count, false));
    EXPECT_EQ(0, count);
    Sys_FreeFileList(nullptr);
    EXPECT_FALSE(Sys_DirectoryHasContents(empty.Path().c_str()));
    EXPECT_TRUE(Sys_DirectoryHasContents(m_dir.Path().c_str()));
}

TEST_F(WinSharedTest, FolderHoldingOnlyCvsHasNoContents)
{
    FilesTempDir dir;
    dir.Write("CVS/Root", "x");
    EXPECT_FALSE(Sys_DirectoryHasContents(dir.Path().c_str()));
}

TEST_F(WinSharedTest, CreatePathMakesTheFoldersButNotTheLastPart)
{
    FilesTempDir dir;
    // Both separators split the path: a and a/b are made, while c.txt after the backslash is taken
    // as the last part.
    Sys_CreatePath((dir.Path() + "/a/b\\c.txt").c_str());
    EXPECT_TRUE(Sys_FileExists((dir.Path() + "/a").c_str()));
    EXPECT_TRUE(Sys_FileExists((dir.Path() + "/a/b").c_str()));
    EXPECT_FALSE(Sys_FileExists((dir.Path() + "/a/b/c.txt").c_str()));
    // Unlike the call above, this one makes the last part itself.
    Sys_Mkdir((dir.Path() + "/single").c_str());
    EXPECT_TRUE(Sys_FileExists((dir.Path() + "/single").c_str()));
}

TEST_F(WinSharedTest, Folders)
{
    EXPECT_NE('\0', Sys_Cwd()[0]);
    {
        // Found afresh, as a new process finds it: the folder of this binary, without the
        // separator; the working folder under a debugger.
        ExeDirectoryScope fresh;
        const std::string exeDir = Sys_GetExeDirectory();
        // /proc/self/exe is a link, so it is resolved to the real binary before the file name is
        // cut off.
        const std::string expected = Sys_IsDebuggerPresent()
                                         ? std::string(Sys_Cwd())
                                         : std::filesystem::canonical("/proc/self/exe").parent_path().string();
        EXPECT_EQ(expected, exeDir);
        ASSERT_FALSE(exeDir.empty());
        EXPECT_NE('/', exeDir.back());
        // Kept from then on: the same text at the same place.
        EXPECT_EQ(Sys_GetExeDirectory(), Sys_GetExeDirectory());
        EXPECT_EQ(expected, Sys_GetExeDirectory());
    }
    // Position 0 means the path starts with this prefix; what follows it is left open.
    EXPECT_EQ(0u, std::string(Sys_GetIdentitiesPath()).find(std::string(Sys_Cwd()) + "/identities/"));
}

TEST_F(WinSharedTest, SnapVectorTruncatesTowardZero)
{
    // The -1.7 tells truncation from flooring and from rounding, which would both give -2; the 1.7
    // also rules out rounding up to 2.
    float v[3] = {1.7f, -1.7f, 0.2f};
    Sys_SnapVector(v);
    EXPECT_EQ(1.0f, v[0]);
    EXPECT_EQ(-1.0f, v[1]);
    EXPECT_EQ(0.0f, v[2]);
}

TEST_F(WinSharedTest, SurfaceTypeCoefficients)
{
    const struct {
        const char *name;
        bool floats;
        float massScale;
        float friction;
        float restitution;
    } cases[] = {
        {"wood", true, 0.5f, 1.0f, 1.0f},      {"plaster", false, 0.3f, 1.0f, 1.0f},
        {"plastic", true, 0.25f, 1.0f, 1.0f},  {"rubber", true, 0.6f, 1.0f, 1.0f},
        {"cushion", true, 0.2f, 1.0f, 1.0f},   {"fruit", true, 0.15f, 1.0f, 1.0f},
        {"dirt", false, 1.0f, 0.9f, 0.3f},     {"grass", false, 1.0f, 0.9f, 0.3f},
        {"gravel", false, 1.0f, 0.9f, 0.3f},   {"ice", false, 1.0f, 0.75f, 1.0f},
        {"mud", false, 1.0f, 0.8f, 0.1f},      {"snow", false, 1.0f, 0.8f, 0.2f},
        {"metal", false, 1.0f, 1.0f, 1.0f},    {"riotshield", false, 1.0f, 1.0f, 1.0f},
    };
    for (const auto &c : cases) {
        const int type = Com_SurfaceTypeFromName(c.name);
        // Type 0 has a mass scale of 1 too, so a name resolved to 0 could pass for metal on that
        // value; the loop stops here instead.
        ASSERT_GT(type, 0) << c.name;
        EXPECT_EQ(c.floats, Phys_SurfaceTypeFloats(type)) << c.name;
        EXPECT_EQ(c.massScale, Phys_SurfaceTypeMassScale(type)) << c.name;
        EXPECT_EQ(c.friction, Phys_SurfaceTypeFriction(type)) << c.name;
        EXPECT_EQ(c.restitution, Phys_SurfaceTypeRestitution(type)) << c.name;
    }
    EXPECT_EQ(1.0f, Phys_SurfaceTypeMassScale(0));
    // A 10 x 10 x 10 wooden object: (10 + 10 + 10) x 0.5 = 15 before the 0.001 scale.
    EXPECT_EQ(15.0f, 30.0f * Phys_SurfaceTypeMassScale(Com_SurfaceTypeFromName("wood")));
}

