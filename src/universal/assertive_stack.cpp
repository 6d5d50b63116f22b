// The stack table of assertion reports: capture, resolution from linker .map files and from
// the loaded modules' own symbol tables, and the formatter.
#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "universal/assertive.h"
#include "universal/assertive_local.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_shared.h"

namespace {
struct AssertStackTable {
    int32_t count;
    AssertStackEntry entries[ASSERT_STACK_MAX];
};

// The .map line reader over its 4,095 bytes of data: the valid bytes end at endPos, the next
// line starts at readPos; a '\r' right after the last line's '\n' is still to be skipped.
struct MapLineReader {
    FILE *file;
    int endPos;
    int readPos;
    bool skipCarriageReturn;
};

// The module a .map file describes, as the parse walks it.
struct MapModule {
    uint32_t base;
    uint32_t preferredBase;
    uint32_t end;
    const char *label;
};
} // namespace

enum : uint32_t {
    CALL_INSTRUCTION_SIZE = 5,
    MAP_SEGMENT_ONE_OFFSET = 0x1000,
};

static AssertStackTable g_assertAddress;
static char lineBuffer[ASSERT_LINE_BUFFER_SIZE];
// Keeps the capture, the symbol loading and the formatter from running inside themselves.
static bool s_stackGuard;

void Assert_RegisterStackStaticBuffers()
{
    track_static_alloc(lineBuffer, sizeof(lineBuffer), "lineBuffer", TRACK_DEBUG);
    track_static_alloc(&g_assertAddress, sizeof(g_assertAddress), "g_assertAddress", TRACK_DEBUG);
}

// ---- Capture -------------------------------------------------------------------------------

// The index of the frame with that address, or -1.
static int FindFrame(void *const *frames, int count, const void *address)
{
    for (int i = 0; address && i < count; ++i) {
        if (frames[i] == address)
            return i;
    }
    return -1;
}

__attribute__((noinline)) int Assert_CaptureStack(int skipFrames, const void *startAddress)
{
    if (s_stackGuard)
        return 0;
    s_stackGuard = true;
    std::memset(&g_assertAddress, 0, sizeof(g_assertAddress));
    void *frames[ASSERT_STACK_MAX + 64];
    const int count = backtrace(frames, ARRAY_COUNT(frames));
    // The walk may begin inside the unwinder's callers: the caller's frame is found by its
    // return address. The interrupted instruction of a signal is no return address.
    const int caller = FindFrame(frames, count, __builtin_return_address(0));
    const int start = FindFrame(frames, count, startAddress);
    const int first = start >= 0 ? start : (caller >= 0 ? caller : 1) + skipFrames;
    for (int i = first; i < count && g_assertAddress.count < ASSERT_STACK_MAX; ++i) {
        const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(frames[i]));
        g_assertAddress.entries[g_assertAddress.count++].address =
            i == start ? address : address - CALL_INSTRUCTION_SIZE;
    }
    s_stackGuard = false;
    return g_assertAddress.count;
}

const AssertStackEntry *Assert_GetStackTable(int *count)
{
    *count = g_assertAddress.count;
    return g_assertAddress.entries;
}

void Assert_ClearStack()
{
    g_assertAddress.count = 0;
}

// ---- The .map line reader ------------------------------------------------------------------

static void MapReader_Begin(MapLineReader *reader, FILE *file)
{
    reader->file = file;
    reader->endPos = 0;
    reader->readPos = 0;
    reader->skipCarriageReturn = false;
    lineBuffer[0] = 0;
}

// Moves the unread rest to the front and reads more behind it; false when nothing came.
static bool MapReader_Refill(MapLineReader *reader)
{
    const int rest = reader->endPos - reader->readPos;
    std::memmove(lineBuffer, lineBuffer + reader->readPos, rest);
    reader->readPos = 0;
    reader->endPos = rest;
    const size_t got = std::fread(lineBuffer + rest, 1, ASSERT_LINE_BUFFER_SIZE - 1 - rest, reader->file);
    reader->endPos += static_cast<int>(got);
    lineBuffer[reader->endPos] = 0;
    return got > 0;
}

// The rest of the data as the last line (or a piece of a line longer than the buffer).
static const char *MapReader_TakeRest(MapLineReader *reader)
{
    if (reader->readPos == reader->endPos)
        return nullptr;
    const char *start = lineBuffer + reader->readPos;
    lineBuffer[reader->endPos] = 0;
    reader->readPos = reader->endPos;
    reader->skipCarriageReturn = false;
    return start;
}

// The next line in place, ended at its '\n' (a '\r' right after the '\n' is skipped, one before
// it stays in the line); valid until the next call.
static const char *MapReader_NextLine(MapLineReader *reader)
{
    for (;;) {
        if (reader->skipCarriageReturn && reader->readPos < reader->endPos) {
            reader->skipCarriageReturn = false;
            if (lineBuffer[reader->readPos] == '\r')
                ++reader->readPos;
        }
        char *start = lineBuffer + reader->readPos;
        char *newline = static_cast<char *>(std::memchr(start, '\n', reader->endPos - reader->readPos));
        if (newline) {
            *newline = 0;
            reader->readPos = static_cast<int>(newline + 1 - lineBuffer);
            reader->skipCarriageReturn = true;
            return start;
        }
        const bool full = reader->readPos == 0 && reader->endPos == ASSERT_LINE_BUFFER_SIZE - 1;
        if (full || !MapReader_Refill(reader))
            return MapReader_TakeRest(reader);
    }
}

static bool MapReader_Skip(MapLineReader *reader, int lines)
{
    for (int i = 0; i < lines; ++i) {
        if (!MapReader_NextLine(reader))
            return false;
    }
    return true;
}

// A blank line of either line-end style.
static bool MapLine_IsEmpty(const char *line)
{
    return !line || !line[0] || !std::strcmp(line, "\r");
}

// ---- The .map sections ---------------------------------------------------------------------

static void MapParseError(const char *text)
{
    Assert_ShowMessageBox(".map parse error", text);
}

static bool Map_InModule(const MapModule &module, uint32_t address)
{
    return address >= module.base && address < module.end;
}

static bool Map_ReadSegments(MapLineReader *reader, MapModule *module)
{
    if (!MapReader_Skip(reader, 2))
        return false;
    for (const char *line = MapReader_NextLine(reader); !MapLine_IsEmpty(line); line = MapReader_NextLine(reader)) {
        unsigned int segment, offset, length;
        char name[ASSERT_NAME_SIZE], className[ASSERT_NAME_SIZE];
        if (std::sscanf(line, "%x:%x %xH %63s %63s", &segment, &offset, &length, name, className) != 5) {
            MapParseError("Unknown line format in the segments section");
            return false;
        }
        if (segment == 1 && module->base + offset + length + MAP_SEGMENT_ONE_OFFSET > module->end)
            module->end = module->base + offset + length + MAP_SEGMENT_ONE_OFFSET;
    }
    for (int i = 0; i < g_assertAddress.count; ++i) {
        AssertStackEntry &entry = g_assertAddress.entries[i];
        if (Map_InModule(*module, entry.address))
            I_strlcpy(entry.module, module->label, sizeof(entry.module));
    }
    return true;
}

static void Map_TakeSymbol(const MapModule &module, uint32_t address, const char *symbol, const char *object)
{
    for (int i = 0; i < g_assertAddress.count; ++i) {
        AssertStackEntry &entry = g_assertAddress.entries[i];
        if (!Map_InModule(module, entry.address) || entry.address < address)
            continue;
        if (!entry.function[0] || entry.symbolAddress < address) {
            I_strlcpy(entry.function, symbol, sizeof(entry.function));
            I_strlcpy(entry.object, object, sizeof(entry.object));
            entry.symbolAddress = address;
        }
    }
}

// Symbol lines up to an empty line (or the end of the file); errors name the section.
static bool Map_ReadSymbols(MapLineReader *reader, const MapModule &module, const char *line, const char *formatError,
                            const char *fileNameError)
{
    for (; !MapLine_IsEmpty(line); line = MapReader_NextLine(reader)) {
        unsigned int segment, offset, rvaBase;
        char symbol[ASSERT_NAME_SIZE], object[ASSERT_NAME_SIZE];
        if (std::sscanf(line, "%x:%x %63s %x", &segment, &offset, symbol, &rvaBase) != 4) {
            MapParseError(formatError);
            return false;
        }
        const char *lastBlank = std::strrchr(line, ' ');
        if (!lastBlank || std::sscanf(lastBlank, "%63s", object) != 1) {
            MapParseError(fileNameError);
            return false;
        }
        Map_TakeSymbol(module, rvaBase - module.preferredBase + module.base, symbol, object);
    }
    return true;
}

static void Map_TakeLine(const MapModule &module, uint32_t address, const char *sourceFile, int lineNumber)
{
    for (int i = 0; i < g_assertAddress.count; ++i) {
        AssertStackEntry &entry = g_assertAddress.entries[i];
        if (!Map_InModule(module, entry.address) || entry.address < address)
            continue;
        if (!entry.sourceFile[0] || entry.lineAddress < address) {
            I_strlcpy(entry.sourceFile, sourceFile, sizeof(entry.sourceFile));
            entry.lineAddress = address;
            entry.line = lineNumber;
        }
    }
}

// The file name part of the path between the header's first '(' and the next ')'.
static bool Map_LineSectionSource(const char *header, char *out, int size)
{
    if (std::strncmp(header, "Line numbers for ", 17) != 0) {
        MapParseError("Expected line number section");
        return false;
    }
    const char *open = std::strchr(header, '(');
    if (!open) {
        MapParseError("Couldn't find '(' for the name of the source file in line number section");
        return false;
    }
    const char *close = std::strchr(open + 1, ')');
    if (!close) {
        MapParseError("Couldn't find ')' for the name of the source file in line number section");
        return false;
    }
    const char *name = open + 1;
    for (const char *p = name; p < close; ++p) {
        if (*p == '\\')
            name = p + 1;
    }
    const int length = static_cast<int>(close - name);
    I_strlcpy(out, name, length + 1 < size ? length + 1 : size);
    return true;
}

// Line-number sections until the end of the file, the first header being line.
static bool Map_ReadLineNumbers(MapLineReader *reader, const MapModule &module, const char *line)
{
    for (; line; line = MapReader_NextLine(reader)) {
        char sourceFile[ASSERT_NAME_SIZE];
        if (!Map_LineSectionSource(line, sourceFile, sizeof(sourceFile)) || !MapReader_Skip(reader, 1))
            return false;
        for (line = MapReader_NextLine(reader); !MapLine_IsEmpty(line); line = MapReader_NextLine(reader)) {
            int numbers[4];
            unsigned int segments[4], offsets[4];
            const int fields = std::sscanf(line, "%i %x:%x %i %x:%x %i %x:%x %i %x:%x", &numbers[0], &segments[0],
                                           &offsets[0], &numbers[1], &segments[1], &offsets[1], &numbers[2],
                                           &segments[2], &offsets[2], &numbers[3], &segments[3], &offsets[3]);
            if (fields <= 0 || fields % 3 != 0) {
                MapParseError("unknown line format in the line number section");
                return false;
            }
            for (int i = 0; i < fields / 3; ++i)
                Map_TakeLine(module, module.base + offsets[i] + MAP_SEGMENT_ONE_OFFSET, sourceFile, numbers[i]);
        }
    }
    return true;
}

static bool Map_FindLoadAddress(MapLineReader *reader, uint32_t *preferredBase)
{
    for (const char *line = MapReader_NextLine(reader); line; line = MapReader_NextLine(reader)) {
        unsigned int address;
        if (std::sscanf(line, " Preferred load address is %x", &address) == 1) {
            *preferredBase = address;
            return true;
        }
    }
    return false;
}

static const char *Map_FindLine(MapLineReader *reader, const char *text)
{
    for (const char *line = MapReader_NextLine(reader); line; line = MapReader_NextLine(reader)) {
        if (std::strstr(line, text))
            return line;
    }
    return nullptr;
}

// The public symbols, then the static symbols when the section is there; the line after them
// (the first line-number header) goes to *next.
static bool Map_ReadPublicAndStatics(MapLineReader *reader, const MapModule &module, const char **next)
{
    if (!Map_FindLine(reader, "Publics by Value") || !MapReader_Skip(reader, 1))
        return false;
    if (!Map_ReadSymbols(reader, module, MapReader_NextLine(reader), "Unknown line format in the public symbols section",
                         "Couldn't parse file name in the public symbols section"))
        return false;
    if (!MapReader_Skip(reader, 2))
        return false;
    const char *line = MapReader_NextLine(reader);
    if (line && !std::strcmp(line, " Static symbols\r")) {
        if (!MapReader_Skip(reader, 1) ||
            !Map_ReadSymbols(reader, module, MapReader_NextLine(reader),
                             "Unknown line format in the static symbols section",
                             "Couldn't parse file name in the static symbols section"))
            return false;
        line = MapReader_NextLine(reader);
    }
    *next = line;
    return true;
}

bool Assert_ParseMapFile(FILE *file, uint32_t base, const char *moduleLabel)
{
    MapLineReader reader;
    MapReader_Begin(&reader, file);
    MapModule module = {base, 0, base, moduleLabel};
    const char *next = nullptr;
    if (!Map_FindLoadAddress(&reader, &module.preferredBase) || !Map_ReadSegments(&reader, &module) ||
        !Map_ReadPublicAndStatics(&reader, module, &next))
        return false;
    return Map_ReadLineNumbers(&reader, module, next);
}

// ---- .map files beside the executable ------------------------------------------------------

namespace {
struct ModuleSearch {
    const char *name;
    uint32_t base;
    bool found;
};
} // namespace

static const char *BaseName(const char *path)
{
    const char *name = path;
    for (const char *p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

// A module answers to the .map file's name as it is or with ".exe", ".dll" or ".so".
static bool ModuleNameMatches(const char *moduleFile, const char *name)
{
    const int length = static_cast<int>(std::strlen(name));
    if (I_strnicmp(moduleFile, name, length) != 0)
        return false;
    const char *rest = moduleFile + length;
    return !rest[0] || !I_stricmp(rest, ".exe") || !I_stricmp(rest, ".dll") || !I_stricmp(rest, ".so");
}

static uint32_t ModuleImageBase(const dl_phdr_info *info)
{
    uint32_t lowest = UINT32_MAX;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest)
            lowest = info->dlpi_phdr[i].p_vaddr;
    }
    return static_cast<uint32_t>(info->dlpi_addr) + (lowest == UINT32_MAX ? 0 : lowest);
}

static int FindModuleCallback(dl_phdr_info *info, size_t, void *data)
{
    ModuleSearch *search = static_cast<ModuleSearch *>(data);
    // The program itself comes first, without a name.
    const char *file = info->dlpi_name && info->dlpi_name[0] ? BaseName(info->dlpi_name) : BaseName(Sys_GetExePath());
    if (!ModuleNameMatches(file, search->name))
        return 0;
    search->base = ModuleImageBase(info);
    search->found = true;
    return 1;
}

static bool FindLoadedModule(const char *name, uint32_t *base)
{
    ModuleSearch search = {name, 0, false};
    dl_iterate_phdr(FindModuleCallback, &search);
    *base = search.base;
    return search.found;
}

// The .map file's name up to its last '.' (a '/' or '\' before any '.' keeps the name whole).
static void MapModuleName(const char *fileName, char *out, int size)
{
    I_strlcpy(out, fileName, size);
    for (char *p = out + std::strlen(out); p > out; --p) {
        if (p[-1] == '/' || p[-1] == '\\')
            return;
        if (p[-1] == '.') {
            p[-1] = 0;
            return;
        }
    }
}

static bool HasMapExtension(const char *name)
{
    const int length = static_cast<int>(std::strlen(name));
    return length > 4 && !I_stricmp(name + length - 4, ".map");
}

static void LoadMapFile(const char *folder, const char *fileName)
{
    char moduleName[ASSERT_NAME_SIZE];
    MapModuleName(fileName, moduleName, sizeof(moduleName));
    uint32_t base;
    if (!FindLoadedModule(moduleName, &base))
        return;
    char path[1024];
    I_snprintf(path, sizeof(path), "%s/%s", folder, fileName);
    FILE *file = std::fopen(path, "rb");
    if (!file)
        return;
    char label[ASSERT_NAME_SIZE];
    I_strlcpy(label, fileName, sizeof(label));
    label[std::strlen(fileName) - 4 < sizeof(label) ? std::strlen(fileName) - 4 : sizeof(label) - 1] = 0;
    Assert_ParseMapFile(file, base, label);
    std::fclose(file);
}

void Assert_LoadMapSymbols(const char *subfolder)
{
    char folder[1024];
    if (subfolder && subfolder[0])
        I_snprintf(folder, sizeof(folder), "%s/%s", Sys_GetExeDirectory(), subfolder);
    else
        I_strlcpy(folder, Sys_GetExeDirectory(), sizeof(folder));
    DIR *dir = opendir(folder);
    if (!dir)
        return;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_type != DT_DIR && HasMapExtension(entry->d_name))
            LoadMapFile(folder, entry->d_name);
    }
    closedir(dir);
}

// ---- The loaded modules' own symbol tables -------------------------------------------------

namespace {
// The nearest function symbol at or below an entry's address, as the symbol walk finds it.
struct ElfBestSymbol {
    uint32_t address;
    uint32_t nameOffset;
    bool found;
};

struct ElfSymbolSource {
    int fd;
    uint32_t bias;       // added to symbol values (the load bias of a position-independent module)
    uint32_t symOffset;  // file offset of the symbol table
    uint32_t symCount;
    uint32_t strOffset;  // file offset of its string table
    uint32_t strSize;
};
} // namespace

enum : uint32_t {
    ELF_SYMBOL_CHUNK = 256,
};

static bool ReadAt(int fd, uint32_t offset, void *out, uint32_t size)
{
    return pread(fd, out, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// The section header at index, checked against the file's own header.
static bool ElfReadSection(int fd, const Elf32_Ehdr &header, uint32_t index, Elf32_Shdr *section)
{
    if (index >= header.e_shnum)
        return false;
    return ReadAt(fd, header.e_shoff + index * static_cast<uint32_t>(sizeof(Elf32_Shdr)), section, sizeof(*section));
}

// Finds the full symbol table (or, in a stripped module, the dynamic one) and its strings.
static bool ElfOpenSymbols(ElfSymbolSource *source, uint32_t loadBase)
{
    Elf32_Ehdr header;
    if (!ReadAt(source->fd, 0, &header, sizeof(header)) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS32 || header.e_shentsize != sizeof(Elf32_Shdr))
        return false;
    source->bias = header.e_type == ET_DYN ? loadBase : 0;
    for (uint32_t wanted : {static_cast<uint32_t>(SHT_SYMTAB), static_cast<uint32_t>(SHT_DYNSYM)}) {
        for (uint32_t i = 0; i < header.e_shnum; ++i) {
            Elf32_Shdr symbols, strings;
            if (!ElfReadSection(source->fd, header, i, &symbols) || symbols.sh_type != wanted ||
                symbols.sh_entsize != sizeof(Elf32_Sym) || !ElfReadSection(source->fd, header, symbols.sh_link, &strings))
                continue;
            source->symOffset = symbols.sh_offset;
            source->symCount = symbols.sh_size / sizeof(Elf32_Sym);
            source->strOffset = strings.sh_offset;
            source->strSize = strings.sh_size;
            return true;
        }
    }
    return false;
}

static void ElfConsiderSymbol(const ElfSymbolSource &source, const Elf32_Sym &symbol, const bool *wanted,
                              ElfBestSymbol *best)
{
    if (ELF32_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF || !symbol.st_value ||
        symbol.st_name >= source.strSize)
        return;
    const uint32_t address = source.bias + symbol.st_value;
    for (int i = 0; i < g_assertAddress.count; ++i) {
        if (wanted[i] && g_assertAddress.entries[i].address >= address && (!best[i].found || best[i].address < address))
            best[i] = {address, symbol.st_name, true};
    }
}

static void ElfWalkSymbols(const ElfSymbolSource &source, const bool *wanted, ElfBestSymbol *best)
{
    Elf32_Sym chunk[ELF_SYMBOL_CHUNK];
    for (uint32_t first = 0; first < source.symCount; first += ELF_SYMBOL_CHUNK) {
        const uint32_t count = source.symCount - first < ELF_SYMBOL_CHUNK ? source.symCount - first : ELF_SYMBOL_CHUNK;
        if (!ReadAt(source.fd, source.symOffset + first * static_cast<uint32_t>(sizeof(Elf32_Sym)), chunk,
                    count * static_cast<uint32_t>(sizeof(Elf32_Sym))))
            return;
        for (uint32_t i = 0; i < count; ++i)
            ElfConsiderSymbol(source, chunk[i], wanted, best);
    }
}

// A module's symbol table does not say which object defines a symbol: the object stays empty.
static void ElfTakeNames(const ElfSymbolSource &source, const ElfBestSymbol *best)
{
    for (int i = 0; i < g_assertAddress.count; ++i) {
        if (!best[i].found)
            continue;
        AssertStackEntry &entry = g_assertAddress.entries[i];
        char name[ASSERT_NAME_SIZE] = {};
        const uint32_t room = source.strSize - best[i].nameOffset;
        if (pread(source.fd, name, room < sizeof(name) - 1 ? room : sizeof(name) - 1,
                  static_cast<off_t>(source.strOffset + best[i].nameOffset)) <= 0)
            continue;
        name[sizeof(name) - 1] = 0;
        I_strlcpy(entry.function, name, sizeof(entry.function));
        entry.symbolAddress = best[i].address;
    }
}

// Names the wanted entries of one module from its file's symbol table.
static void ElfResolveModule(const Dl_info &module, const char *path, const bool *wanted)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ElfSymbolSource source = {fd, 0, 0, 0, 0, 0};
    if (ElfOpenSymbols(&source, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module.dli_fbase)))) {
        ElfBestSymbol best[ASSERT_STACK_MAX] = {};
        ElfWalkSymbols(source, wanted, best);
        ElfTakeNames(source, best);
    }
    close(fd);
}

static int MainProgramCallback(dl_phdr_info *info, size_t, void *data)
{
    *static_cast<uint32_t *>(data) = ModuleImageBase(info);
    return 1;
}

// The file of a module: the program's own path for the program (the loader knows it only by
// the name it was started with).
static const char *ModulePath(const Dl_info &info)
{
    uint32_t programBase = 0;
    dl_iterate_phdr(MainProgramCallback, &programBase);
    if (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.dli_fbase)) == programBase || !info.dli_fname ||
        !info.dli_fname[0])
        return Sys_GetExePath();
    return info.dli_fname;
}

// Entries the .map files left without a function, one walk per module; entries without a
// module get the module's file name.
static void Assert_ResolveFromModules()
{
    const void *moduleOf[ASSERT_STACK_MAX] = {};
    Dl_info infoOf[ASSERT_STACK_MAX];
    for (int i = 0; i < g_assertAddress.count; ++i) {
        AssertStackEntry &entry = g_assertAddress.entries[i];
        if (entry.function[0] || !dladdr(reinterpret_cast<void *>(static_cast<uintptr_t>(entry.address)), &infoOf[i]))
            continue;
        moduleOf[i] = infoOf[i].dli_fbase;
        if (!entry.module[0])
            I_strlcpy(entry.module, BaseName(ModulePath(infoOf[i])), sizeof(entry.module));
    }
    for (int i = 0; i < g_assertAddress.count; ++i) {
        if (!moduleOf[i])
            continue;
        bool wanted[ASSERT_STACK_MAX] = {};
        const void *base = moduleOf[i];
        for (int j = i; j < g_assertAddress.count; ++j) {
            if (moduleOf[j] == base) {
                wanted[j] = true;
                moduleOf[j] = nullptr;
            }
        }
        ElfResolveModule(infoOf[i], ModulePath(infoOf[i]), wanted);
    }
}

int Assert_ResolveStack()
{
    if (s_stackGuard)
        return 0;
    s_stackGuard = true;
    Assert_LoadMapSymbols("");
    Assert_ResolveFromModules();
    s_stackGuard = false;
    return 0;
}

// ---- Formatting ----------------------------------------------------------------------------

int Assert_FormatStack(int size, char *buffer)
{
    if (s_stackGuard || size <= 0)
        return 0;
    s_stackGuard = true;
    buffer[0] = 0;
    int pos = 0;
    for (int i = 0; i < g_assertAddress.count; ++i) {
        const AssertStackEntry &entry = g_assertAddress.entries[i];
        if (!entry.module[0])
            continue;
        I_snprintfAppend(buffer, size, &pos, "%s:    ", entry.module);
        if (entry.sourceFile[0])
            I_snprintfAppend(buffer, size, &pos, "%s        ...%s, line %i", entry.function, entry.sourceFile,
                             entry.line);
        else if (entry.object[0])
            I_snprintfAppend(buffer, size, &pos, "%s        ...%s, address %x", entry.function, entry.object,
                             entry.address);
        else
            I_snprintfAppend(buffer, size, &pos, "%s, address %x", entry.function, entry.address);
        I_snprintfAppend(buffer, size, &pos, "\n");
    }
    s_stackGuard = false;
    return pos;
}

int Assert_FormatCurrentStack(int skipFrames, char *buffer, int size, const void *startAddress)
{
    Sys_EnterCriticalSection(CRITSECT_ASSERT);
    Assert_CaptureStack(skipFrames + 1, startAddress);
    Assert_ResolveStack();
    const int written = Assert_FormatStack(size, buffer);
    Sys_LeaveCriticalSection(CRITSECT_ASSERT);
    return written;
}
