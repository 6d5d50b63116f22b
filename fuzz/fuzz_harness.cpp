#include "fuzz_harness.h"

#include <sanitizer/common_interface_defs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "physics/phys_world.h"
#include "qcommon/com_error.h"
#include "support/bsp_writer.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/processors_test_support.h"
#include "universal/assertive.h"
#include "universal/com_hunk.h"
#include "universal/memfile.h"
#include "win32/win_threads.h"
#include "win32/win_workers.h"

// The engine's prints are taken here and dropped after each input, unless VRN_FUZZ_PRINTS is set.
static EnginePrintCapture *s_prints;
// The input while it runs, and where libFuzzer writes what it finds (-artifact_prefix).
static std::atomic<const uint8_t *> s_input{nullptr};
static size_t s_inputSize;
static std::string s_artifactPrefix = "./";

static void Fuzz_WriteBytes(const std::string &path, const uint8_t *data, size_t size)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
}

// Keeps the running input as libFuzzer keeps a crashing one.
static void Fuzz_SaveInput()
{
    const uint8_t *input = s_input.load();
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < s_inputSize; ++i)
        hash = (hash ^ input[i]) * 1099511628211ull;
    char name[40];
    std::snprintf(name, sizeof(name), "crash-exit-%016llx", static_cast<unsigned long long>(hash));
    const std::string path = s_artifactPrefix + name;
    Fuzz_WriteBytes(path, input, s_inputSize);
    std::fprintf(stderr, "Test unit written to %s\n", path.c_str());
}

// The engine ends the process through _Exit (Sys_Error, out of memory), which libFuzzer would
// only see as a process that stopped. While an input runs, that end is reported and the input
// kept. libFuzzer's own ends (after a crash, timeout, leak or exit report, each of which keeps
// the input) hold the sanitizers' crash state already and leave at once.
extern "C" void _Exit(int status) noexcept
{
    if (s_input.load() && __sanitizer_acquire_crash_state()) {
        // The input's prints hold the engine's own report (an assertion, a fatal error).
        if (s_prints)
            std::fputs(s_prints->Text().c_str(), stderr);
        std::fprintf(stderr, "==%d== ERROR: the engine ended the process (status %d) while running the input\n",
                     getpid(), status);
        __sanitizer_print_stack_trace();
        std::fprintf(stderr, "SUMMARY: the engine ended the process\n");
        Fuzz_SaveInput();
    }
    syscall(SYS_exit_group, status);
    __builtin_unreachable();
}

static void Fuzz_WriteSeeds(const char *dir)
{
    std::filesystem::create_directories(dir);
    const std::vector<FuzzBytes> seeds = Fuzz_Seeds();
    for (size_t i = 0; i < seeds.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "/seed-%03zu", i);
        Fuzz_WriteBytes(std::string(dir) + name, seeds[i].data(), seeds[i].size());
    }
    std::printf("%zu seeds written to %s\n", seeds.size(), dir);
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Assert_SetHandler(nullptr);
    EngineEnv_InitCore();
    if (!std::getenv("VRN_FUZZ_PRINTS"))
        s_prints = new EnginePrintCapture;
    Fuzz_Init();
    for (int i = 1; i < *argc; ++i) {
        const char *arg = (*argv)[i];
        if (!std::strncmp(arg, "-artifact_prefix=", 17))
            s_artifactPrefix = arg + 17;
        if (!std::strncmp(arg, "-write_seeds=", 13)) {
            Fuzz_WriteSeeds(arg + 13);
            std::exit(0);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    s_inputSize = size;
    s_input.store(data);
    if (!Com_RunWithRecovery([&] { Fuzz_One(data, size); }))
        EngineEnv_ClearPendingError();
    s_input.store(nullptr);
    if (s_prints)
        s_prints->Clear();
    return 0;
}

void Fuzz_EndOnAssertions()
{
    Assert_SetHandler(nullptr);
}

FuzzBytes Fuzz_Bytes(const std::string &text)
{
    return FuzzBytes(text.begin(), text.end());
}

std::vector<std::string> Fuzz_FirstCells(const uint8_t *data, size_t size, size_t maxLines)
{
    std::vector<std::string> cells;
    const std::string text(reinterpret_cast<const char *>(data), size);
    for (size_t at = 0; at <= text.size() && cells.size() < maxLines;) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        cells.push_back(line.substr(0, line.find_first_of(",\r")));
        at = end + 1;
    }
    return cells;
}

std::vector<FuzzBytes> Fuzz_Split(const uint8_t *data, size_t size)
{
    std::vector<FuzzBytes> parts;
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = data[at] | (data[at + 1] << 8);
        at += 2;
        const size_t take = length < size - at ? length : size - at;
        parts.emplace_back(data + at, data + at + take);
        at += take;
    }
    return parts;
}

std::string Fuzz_CommandLine(const char *const *names, int count, const FuzzBytes &part)
{
    if (part.empty())
        return "";
    std::string line = names[part[0] % count];
    line += ' ';
    for (size_t i = 1; i < part.size(); ++i) {
        const char c = static_cast<char>(part[i]);
        if (c != ';' && c != '\n' && c != '\r' && c != '"' && c != 0)
            line += c;
    }
    return line + "\n";
}

FuzzBytes Fuzz_Join(const std::vector<FuzzBytes> &parts)
{
    FuzzBytes out;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The last part takes the rest, so that a mutation that grows it keeps it whole.
        const size_t length = i + 1 < parts.size() ? parts[i].size() : 0xFFFF;
        out.push_back(static_cast<uint8_t>(length));
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.insert(out.end(), parts[i].begin(), parts[i].end());
    }
    return out;
}

// Lives as long as the process: its folder goes at exit, the file system with the process.
static FilesTestFileSystem *s_fileSystem;

static void Fuzz_RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(s_fileSystem->Path(), ignored);
}

const FilesTempDir &Fuzz_StartFileSystem(bool looseFiles, const char *modFolder)
{
    if (!s_fileSystem) {
        s_fileSystem = new FilesTestFileSystem;
        std::atexit(Fuzz_RemoveFolder);
        s_fileSystem->Prepare({.clearHunk = false, .looseFiles = looseFiles});
        if (modFolder)
            FilesTest_SetDvarText("fs_game", modFolder);
        s_fileSystem->Start();
        if (modFolder)
            FilesTest_SetDvarText("fs_game", "");
    }
    return *s_fileSystem;
}

void Fuzz_WriteFile(const std::string &relative, const uint8_t *data, size_t size)
{
    // An empty part has no bytes to point at.
    s_fileSystem->Write(relative, size ? std::string(reinterpret_cast<const char *>(data), size) : std::string());
}

std::string Fuzz_FilePath(const std::string &relative)
{
    return s_fileSystem->Path() + "/" + relative;
}

FuzzHunk::FuzzHunk()
{
    Hunk_Clear();
}

FuzzHunk::~FuzzHunk()
{
    Hunk_Clear();
}

FuzzHunkMarks::FuzzHunkMarks() : m_high(Hunk_GetMarkHigh())
{
    m_low = Hunk_Used() - m_high;
}

FuzzHunkMarks::~FuzzHunkMarks()
{
    // A drop may unwind past temporary memory the input took.
    Hunk_ClearTempMemory();
    Hunk_ClearTempMemoryHigh();
    Hunk_ClearToMarkLow(m_low);
    Hunk_ClearToMarkHigh(m_high);
}

void Fuzz_StartPhysicsInRoom()
{
    EngineEnv_InitHunk();
    // Two logical processors, whatever the machine has.
    ProcessorsTest_Use(2);
    Sys_InitWorkerThreads();
    Phys_Init();
    static BspLoadScope room;
    room.LoadMap(BspMapBuilder::Room().Write());
}

MemoryFile *Fuzz_SegmentFile(const uint8_t *data, size_t size, bool compress)
{
    static uint8_t storage[1 << 17];
    static MemoryFile memFile;
    if (size + 64 > sizeof(storage))
        return nullptr;
    MemFile_InitForWriting(&memFile, sizeof(storage), storage, true, compress);
    MemFile_StartSegment(&memFile, 0);
    MemFile_WriteData(&memFile, static_cast<int>(size), data);
    MemFile_StartSegment(&memFile, -1);
    MemFile_InitForReading(&memFile, memFile.bytesUsed, storage, compress);
    return &memFile;
}
