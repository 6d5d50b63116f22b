#include "support/files_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "stringed/stringed_hooks.h"
#include "support/temp_paths.h"
#include "universal/com_hunk.h"

FilesTempDir::FilesTempDir()
{
    char pattern[] = "/tmp/vrn_files_XXXXXX";
    const char *dir = mkdtemp(pattern);
    m_path = dir ? dir : "/tmp";
    if (dir)
        TempPaths_Add(m_path);
}

FilesTempDir::~FilesTempDir()
{
    if (m_path != "/tmp") {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
        TempPaths_Forget(m_path);
    }
}

void FilesTempDir::Write(const std::string &relative, const std::string &data) const
{
    const std::filesystem::path full = std::filesystem::path(m_path) / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << data;
}

bool FilesTempDir::Exists(const std::string &relative) const
{
    return std::filesystem::exists(std::filesystem::path(m_path) / relative);
}

std::string FilesTempDir::Read(const std::string &relative) const
{
    std::ifstream in(std::filesystem::path(m_path) / relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void FilesTest_SetDvarText(const char *name, const char *value)
{
    if (const dvar_t *dvar = Dvar_FindByName(name))
        Dvar_SetString(dvar, value);
    else
        Dvar_SetCommand(name, value);
}

FilesTestFileSystem::~FilesTestFileSystem()
{
    Stop();
}

void FilesTestFileSystem::Prepare(const FilesTestFsOptions &options)
{
    m_options = options;
    m_prepared = true;
    m_useFastFile = nullptr;
    FilesTest_EnsureHunk();
    if (options.clearHunk)
        Hunk_Clear();
    FilesTest_SetDvarText("fs_basepath", Path().c_str());
    FilesTest_SetDvarText("fs_homepath", Path().c_str());
    FilesTest_SetDvarText("fs_game", "");
    if (options.language)
        SEH_InitLanguage();
    if (options.looseFiles) {
        m_useFastFile = Dvar_FindByName("useFastFile");
        if (!m_useFastFile)
            m_useFastFile = Dvar_RegisterBool("useFastFile", true, 0, "test");
        m_savedUseFastFile = Dvar_GetBool(m_useFastFile);
        Dvar_SetBool(m_useFastFile, false);
    }
}

void FilesTestFileSystem::Start()
{
    FilesPrintCapture quiet;
    FS_Startup("main", 0);
}

void FilesTestFileSystem::Stop()
{
    if (!m_prepared)
        return;
    m_prepared = false;
    if (m_useFastFile)
        Dvar_SetBool(m_useFastFile, m_savedUseFastFile);
    // As the quit does: the console log a print opened holds one of the handles the shutdown
    // closes, and a later file system would hand that handle to another file.
    Com_CloseLogFile();
    if (FS_Initialized())
        FS_Shutdown();
    // A mod folder a test chose goes with its file system: later reads come from main. The
    // value is only set when it changes, as a string dvar's value lives in the script strings.
    if (const dvar_t *game = Dvar_FindByName("fs_game"); game && *Dvar_GetString(game))
        Dvar_SetString(game, "");
    if (m_options.clearHunk)
        Hunk_Clear();
}
