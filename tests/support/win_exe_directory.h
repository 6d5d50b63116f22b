#pragma once
// The process's executable folder pointed at a folder of a test's own, so that what the program
// looks for beside the executable (zone files, the script debug archives, map files...) is looked
// for there. ctest runs tests side by side: each test names a folder of its own, never the
// build's.
#include <cstring>
#include <string>

#include "win32/win_shared.h"

// From now on the executable's folder is folder (it ends without a separator; a short one, as
// the folder a test makes under the temporary folder).
inline void WinTest_SetExeDirectory(const std::string &folder)
{
    sys_exeDirectory = SysExeDirectory{};
    std::strncpy(sys_exeDirectory.path, folder.c_str(), sizeof(sys_exeDirectory.path) - 1);
    sys_exeDirectory.known = true;
}

// Back to a fresh process's state: the next Sys_GetExeDirectory() finds the folder again.
inline void WinTest_ForgetExeDirectory()
{
    sys_exeDirectory = SysExeDirectory{};
}

// The executable's folder is folder (or, without one, found afresh) while the scope lives, and
// what it was before afterwards.
class ExeDirectoryScope {
public:
    ExeDirectoryScope() : m_previous(sys_exeDirectory) { WinTest_ForgetExeDirectory(); }
    explicit ExeDirectoryScope(const std::string &folder) : m_previous(sys_exeDirectory)
    {
        WinTest_SetExeDirectory(folder);
    }
    ~ExeDirectoryScope() { sys_exeDirectory = m_previous; }
    ExeDirectoryScope(const ExeDirectoryScope &) = delete;
    ExeDirectoryScope &operator=(const ExeDirectoryScope &) = delete;

private:
    SysExeDirectory m_previous;
};
