#include "support/files_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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
