// A linker .map file as the assertion report reads one beside the executable, parsed for the
// module this target runs in against the stack it captured, so that its symbols and line
// records land in the table. The parser's refusals, which it shows on the error stream, are
// kept off it.
#include "fuzz_harness.h"

#include <dlfcn.h>

#include <cstdio>

#include "support/map_file_writer.h"
#include "universal/assertive.h"

static FILE *s_quiet;

void Fuzz_Init()
{
    s_quiet = std::fopen("/dev/null", "w");
}

static uint32_t Fuzz_ImageBase()
{
    Dl_info info;
    dladdr(reinterpret_cast<void *>(&Fuzz_One), &info);
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.dli_fbase));
}

// Puts the error stream back when an input ends, also by an unwinding drop.
struct FuzzQuietErrors {
    FILE *saved = stderr;
    FuzzQuietErrors() { stderr = s_quiet; }
    ~FuzzQuietErrors() { stderr = saved; }
};

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (!size)
        return;
    FILE *file = fmemopen(const_cast<uint8_t *>(input), size, "rb");
    if (!file)
        return;
    Assert_CaptureStack(0);
    {
        FuzzQuietErrors quiet;
        Assert_ParseMapFile(file, Fuzz_ImageBase(), "fuzz");
    }
    std::fclose(file);
    Assert_ClearStack();
}

// Symbols and line records at this target's code, in both line-end styles and without the
// static symbols.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    const uint32_t site = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&Fuzz_One)) - Fuzz_ImageBase();
    MapFixture fixture;
    fixture.publics = {{"?Fuzz_One@@YAXPBEI@Z", site, "map_file.obj"}, {"_other", site + 0x40, "other.obj"}};
    fixture.statics = {{"_far_static", site + 0x100000, "other.obj"}};
    fixture.lineSections = {{"c:\\src\\map_file.obj(c:\\src\\fuzz\\map_file.cpp)",
                             {{41, site}, {42, site + 1}, {43, site + 8}, {44, site + 16}, {45, site + 20}}}};
    std::vector<FuzzBytes> seeds = {Fuzz_Bytes(MapFixture_Text(fixture))};
    fixture.crlf = false;
    fixture.statics.clear();
    seeds.push_back(Fuzz_Bytes(MapFixture_Text(fixture)));
    return seeds;
}
