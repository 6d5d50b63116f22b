#pragma once
// Shared by the localization, listing and string-table tests: a file system over a fresh base
// folder, the fast-file switch, localize entries in the asset registry, and VmSize.
#include <string>
#include <vector>

#include "support/files_test_support.h"

// Sets a dvar by name, creating it from the console when it does not exist.
void LocTest_SetDvar(const char *name, const char *value);
// A dvar's text, "" when it does not exist.
std::string LocTest_GetDvar(const char *name);
// Registers "useFastFile" (default on) when needed and sets it.
void LocTest_SetFastFiles(bool on);
// Sets loc_warnings and loc_warningsAsErrors.
void LocTest_SetWarnings(bool warnings, bool asErrors);
// Links a localize entry (reference -> text) into the asset registry; texts live until forgotten.
void LocTest_LinkLocalize(const char *reference, const char *text);
// Empties the asset registry and the string-table caches.
void LocTest_ForgetAssets();
// The process's reserved address space in KiB.
long LocTest_VmSizeKb();

// A base folder (also the home folder) for a file system the test starts once it wrote its files.
class LocFileSystem {
public:
    LocFileSystem() { m_fs.Prepare({.clearHunk = false}); }
    void Write(const std::string &relative, const std::string &data) { m_fs.Write(relative, data); }
    const std::string &Path() const { return m_fs.Path(); }
    // FS_Startup over the folder, quietly; the string package is created too.
    void Start();

private:
    FilesTestFileSystem m_fs;
};

// Runs fn with an empty folder as the file system; the paths it set go with it, so the dvars
// keep the texts they had (start one LocFileSystem before the test to register its dvars).
template <class Fn> void LocTest_WithEmptyFileSystem(Fn &&fn)
{
    const std::string base = LocTest_GetDvar("fs_basepath");
    const std::string home = LocTest_GetDvar("fs_homepath");
    {
        LocFileSystem fs;
        fs.Start();
        fn();
    }
    LocTest_SetDvar("fs_basepath", base.c_str());
    LocTest_SetDvar("fs_homepath", home.c_str());
}
