#pragma once
// The scratch folders this test process made and has not removed yet. A test's child process
// ends without running destructors, so it removes the ones it made before it ends.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Never destroyed: fixtures held in statics forget their folders at exit, after this header's
// own statics would have gone.
inline std::vector<std::string> &TempPaths_List()
{
    static std::vector<std::string> *paths = new std::vector<std::string>;
    return *paths;
}

inline void TempPaths_Add(const std::string &path)
{
    TempPaths_List().push_back(path);
}

inline void TempPaths_Forget(const std::string &path)
{
    std::vector<std::string> &paths = TempPaths_List();
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
}

inline void TempPaths_RemoveAll()
{
    for (const std::string &path : TempPaths_List()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempPaths_List().clear();
}
