#pragma once
// Shared by the hunk, parser, file-system and identity tests: temporary folders and a file
// system over one, over the engine test environment.
#include <string>
#include <utility>

#include "qcommon/dvar.h"
#include "support/engine_test_env.h"

// Critical sections, the main thread, the dvar and command systems and the parse contexts.
inline void FilesTest_InitBase()
{
    EngineEnv_InitCore();
}
// The hunk, reserved once per process (15 MiB without the useFastFile dvar).
inline void FilesTest_EnsureHunk()
{
    EngineEnv_InitHunk();
}
template <class Fn> bool FilesRaises(Fn &&fn)
{
    return EngineEnv_Raises(std::forward<Fn>(fn));
}
using FilesPrintCapture = EnginePrintCapture;
using FilesAssertCapture = EngineAssertCapture;

// A fresh folder below /tmp, removed with everything in it.
class FilesTempDir {
public:
    FilesTempDir();
    ~FilesTempDir();
    const std::string &Path() const { return m_path; }
    // Writes a file below the folder, creating its sub-folders.
    void Write(const std::string &relative, const std::string &data) const;
    bool Exists(const std::string &relative) const;
    std::string Read(const std::string &relative) const;

private:
    std::string m_path;
};

// Sets a dvar's text, creating it from the console when it does not exist.
void FilesTest_SetDvarText(const char *name, const char *value);

// What FilesTestFileSystem::Prepare does besides pointing the file system at the folder.
struct FilesTestFsOptions {
    // Empty the hunk before and in Stop, so no temporary memory of an earlier test is left.
    bool clearHunk = true;
    // Register the language dvars first, as the start-up does.
    bool language = true;
    // Turn useFastFile off until Stop, so that files are read from the folder.
    bool looseFiles = false;
};

// A file system over a fresh folder that is both its base and its home folder. A fixture calls
// Prepare (or Begin) in SetUp, Start once the files it needs before start-up are written, and
// Stop in TearDown; whatever is still up at destruction is stopped then.
class FilesTestFileSystem : public FilesTempDir {
public:
    FilesTestFileSystem() = default;
    ~FilesTestFileSystem();
    FilesTestFileSystem(const FilesTestFileSystem &) = delete;
    FilesTestFileSystem &operator=(const FilesTestFileSystem &) = delete;

    // Reserves the hunk and points fs_basepath and fs_homepath at the folder, with no fs_game.
    void Prepare(const FilesTestFsOptions &options = {});
    // FS_Startup("main", 0), quietly.
    void Start();
    void Begin(const FilesTestFsOptions &options = {})
    {
        Prepare(options);
        Start();
    }
    // Puts useFastFile back, shuts the file system down when it is up and empties the hunk
    // when Prepare did.
    void Stop();
    // Set with looseFiles.
    const dvar_t *UseFastFile() const { return m_useFastFile; }

private:
    bool m_prepared = false;
    FilesTestFsOptions m_options;
    const dvar_t *m_useFastFile = nullptr;
    bool m_savedUseFastFile = true;
};
