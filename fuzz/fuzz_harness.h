#pragma once
// The part every fuzz target shares. libFuzzer calls the harness, which brings the engine core
// up once with no assertion handler (a failed assertion ends the process), runs each input
// under a recovery point (a Com_Error drop is the parser's normal refusal) and keeps the
// engine's prints off the terminal (VRN_FUZZ_PRINTS=1 lets them through). An engine that ends
// the process while an input runs (an assertion, Sys_Error, out of memory) is a finding: the
// harness prints the input's prints and a stack and keeps the input as libFuzzer keeps a crash.
//
// A target is one file, fuzz/<name>.cpp, that defines the three functions below, and one line
// vrn_fuzz_target(<name>) in fuzz/CMakeLists.txt. "<name> -write_seeds=DIR" writes its seeds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using FuzzBytes = std::vector<uint8_t>;

// Set-up the target needs beyond the engine core, once per process.
void Fuzz_Init();
// Feeds one input through the program's entry point. Runs under a recovery point: what the input
// leaves behind (zone memory, a file, a search path) is released by guards that an unwinding
// drop runs too.
void Fuzz_One(const uint8_t *data, size_t size);
// The seed inputs, made with the fixture writers of tests/support.
std::vector<FuzzBytes> Fuzz_Seeds();

FuzzBytes Fuzz_Bytes(const std::string &text);

// An input made of parts, each a 2-byte little-endian length and that many bytes; a length
// beyond the end takes what is left. Fuzz_Join writes the same form, the last part as the rest.
std::vector<FuzzBytes> Fuzz_Split(const uint8_t *data, size_t size);
// The text before the first comma (or carriage return) of each line, for at most maxLines lines:
// the keys of a comma-separated table the input holds.
std::vector<std::string> Fuzz_FirstCells(const uint8_t *data, size_t size, size_t maxLines);
FuzzBytes Fuzz_Join(const std::vector<FuzzBytes> &parts);

// A record overlaid with a part's bytes after its first (the kind byte), as far as both reach.
template <class T> void Fuzz_Overlay(T *record, const FuzzBytes &part)
{
    if (!part.empty())
        std::memcpy(record, part.data() + 1, std::min(part.size() - 1, sizeof(T)));
}
// The signed 16-bit little-endian word at a part's offset; 0 past its end.
inline int Fuzz_Word(const FuzzBytes &part, size_t at)
{
    return at + 1 < part.size() ? static_cast<int16_t>(part[at] | part[at + 1] << 8) : 0;
}

// One console line from a part: its first byte picks one of the command names, the rest are its
// arguments with the separators that would start another command taken out ("" for no bytes).
std::string Fuzz_CommandLine(const char *const *names, int count, const FuzzBytes &part);

struct MemoryFile;

// The input as the first segment of a memory file open for reading, as saved states store their
// sections (compressed when asked); null when it does not fit the harness's 128 KiB.
MemoryFile *Fuzz_SegmentFile(const uint8_t *data, size_t size, bool compress = false);

class FilesTempDir;

// The file system started once over a fresh folder below /tmp (its base and home folder, removed
// at exit), for targets whose entry point reads files; looseFiles turns fast files off, so that
// files are read from the folder, and a mod folder (fs_game while it starts, cleared after) is
// among the search paths (the first call decides). Returns the folder.
const FilesTempDir &Fuzz_StartFileSystem(bool looseFiles = false, const char *modFolder = nullptr);
// Writes a file below that folder.
void Fuzz_WriteFile(const std::string &relative, const uint8_t *data, size_t size);
// The path of a file below that folder.
std::string Fuzz_FilePath(const std::string &relative);

// The test fixtures record failed assertions and let the site go on; a target built on one calls
// this once the fixture is set up, so that a failed assertion ends the input as a finding.
void Fuzz_EndOnAssertions();

// Loose files load onto the hunk: an input starts from an empty one and leaves it so.
struct FuzzHunk {
    FuzzHunk();
    ~FuzzHunk();
};

// The physics world as the start-up makes it (over the job-queue workers of a two-processor
// machine) in the fixture room of tests/support/bsp_writer: a floor at z = 0 and walls 128 from
// the centre, kept loaded for the process.
void Fuzz_StartPhysicsInRoom();

// For targets that keep data of their set-up on the hunk (a map): what an input puts on either
// end of the hunk is released, down to where it started.
struct FuzzHunkMarks {
    FuzzHunkMarks();
    ~FuzzHunkMarks();
    FuzzHunkMarks(const FuzzHunkMarks &) = delete;
    FuzzHunkMarks &operator=(const FuzzHunkMarks &) = delete;

private:
    int m_low;
    int m_high;
};
