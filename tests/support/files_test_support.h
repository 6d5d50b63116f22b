#pragma once
// Shared by the hunk, parser, file-system and identity tests: one-time engine set-up, print and
// assertion capture, and temporary folders.
#include <string>
#include <vector>

#include "qcommon/com_error.h"

// Critical sections, the main thread, the dvar and command systems and the parse contexts.
void FilesTest_InitBase();
// The hunk, reserved once per process (15 MiB without the useFastFile dvar).
void FilesTest_EnsureHunk();

// Runs fn; true when it raised Com_Error, whose text is then in com_errorMessage. The error is
// marked handled so that the next one is not taken for an error inside an error.
template <class Fn> bool FilesRaises(Fn &&fn)
{
    const bool completed = Com_RunWithRecovery(fn);
    com_errorEntered = 0;
    return !completed;
}

// Collects everything printed while alive.
class FilesPrintCapture {
public:
    FilesPrintCapture();
    ~FilesPrintCapture();
    std::string Text();
    bool Saw(const std::string &text) { return Text().find(text) != std::string::npos; }
    void Clear();

private:
    char m_buffer[8192];
};

// Records assertion failures and lets the site continue.
class FilesAssertCapture {
public:
    FilesAssertCapture();
    ~FilesAssertCapture();
    int Count() const;
    bool Saw(const std::string &text) const;
};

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
