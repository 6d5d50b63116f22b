#include "support/files_test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_hunk.h"
#include "universal/q_parse.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

void Dvar_Init();

void FilesTest_InitBase()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Sys_InitCriticalSections();
        Sys_InitMainThread();
        if (!Dvar_IsSystemActive())
            Dvar_Init();
        Cmd_Init();
        Com_InitParse();
    });
}

void FilesTest_EnsureHunk()
{
    FilesTest_InitBase();
    static std::once_flag once;
    std::call_once(once, [] { Com_InitHunkMemory(); });
}

static std::string s_printed;

static void FilesPrintFlush(char *text)
{
    s_printed += text;
}

FilesPrintCapture::FilesPrintCapture()
{
    s_printed.clear();
    Com_BeginRedirect(m_buffer, sizeof(m_buffer), FilesPrintFlush);
}

FilesPrintCapture::~FilesPrintCapture()
{
    Com_EndRedirect();
}

std::string FilesPrintCapture::Text()
{
    return s_printed + m_buffer;
}

void FilesPrintCapture::Clear()
{
    s_printed.clear();
    m_buffer[0] = 0;
}

static std::vector<std::string> s_asserts;

static bool FilesAssertHandler(const char *, int, int, const char *expression, const char *message)
{
    s_asserts.push_back(std::string(expression ? expression : "") + " " + (message ? message : ""));
    return true;
}

FilesAssertCapture::FilesAssertCapture()
{
    s_asserts.clear();
    Assert_SetHandler(FilesAssertHandler);
}

FilesAssertCapture::~FilesAssertCapture()
{
    Assert_SetHandler(nullptr);
}

int FilesAssertCapture::Count() const
{
    return static_cast<int>(s_asserts.size());
}

bool FilesAssertCapture::Saw(const std::string &text) const
{
    for (const std::string &a : s_asserts) {
        if (a.find(text) != std::string::npos)
            return true;
    }
    return false;
}

FilesTempDir::FilesTempDir()
{
    char pattern[] = "/tmp/vrn_files_XXXXXX";
    const char *dir = mkdtemp(pattern);
    m_path = dir ? dir : "/tmp";
}

FilesTempDir::~FilesTempDir()
{
    if (m_path != "/tmp") {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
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
