#pragma once
// Shared by the hunk, parser, file-system and identity tests: temporary folders, over the
// engine test environment.
#include <string>
#include <utility>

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
