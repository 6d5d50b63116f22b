#pragma once
// Shared by the localization, listing and string-table tests: a file system over a fresh base
// folder, the fast-file switch, localize entries in the asset registry, and VmSize.
#include <string>
#include <vector>

#include "support/files_test_support.h"

// Sets a dvar by name, creating it from the console when it does not exist.
void LocTest_SetDvar(const char *name, const char *value);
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
