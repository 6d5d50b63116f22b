// Resident memory of an idle dedicated server (the built executable on the sample map, no
// players; the argument is scr_bots) by owner: the hunk, the physical-memory block the zones are
// loaded into, the user hunks, thread stacks, the executable's image with its static data, libraries, the C heap
// and other anonymous memory (large C allocations). Only pages that were
// touched count: what is reserved or committed and never touched is not resident. The reference
// is the 28 MB goal, reported beside the total.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/sample_server.h"
#include "support/server_process.h"
#include "universal/physicalmemory.h"

namespace {

constexpr double kGoalMegabytes = 28.0;
constexpr double kMegabyte = 1024.0 * 1024.0;

// The addresses of the executable's symbols (it is not position-independent).
std::map<std::string, uint32_t> Symbols(const char *exe, const std::vector<std::string> &names)
{
    std::map<std::string, uint32_t> found;
    FILE *nm = popen(("nm " + std::string(exe)).c_str(), "r");
    if (!nm)
        return found;
    char line[512];
    while (fgets(line, sizeof(line), nm)) {
        unsigned address = 0;
        char type = 0;
        char name[400] = {};
        if (sscanf(line, "%x %c %399s", &address, &type, name) != 3)
            continue;
        for (const std::string &wanted : names) {
            if (wanted == name)
                found[wanted] = address;
        }
    }
    pclose(nm);
    return found;
}

bool ReadWord(int mem, uint32_t address, uint32_t *value)
{
    return pread(mem, value, sizeof(*value), static_cast<off_t>(address)) == static_cast<ssize_t>(sizeof(*value));
}

// Resident pages of [begin, end), from the page map.
uint64_t ResidentBytes(int pagemap, uint32_t begin, uint32_t end)
{
    const uint32_t page = static_cast<uint32_t>(sysconf(_SC_PAGESIZE));
    uint64_t bytes = 0;
    std::vector<uint64_t> entries(4096);
    for (uint32_t at = begin & ~(page - 1); at < end;) {
        const uint32_t pages = std::min<uint32_t>(4096, (end - at + page - 1) / page);
        const off_t offset = static_cast<off_t>(at / page) * 8;
        const ssize_t got = pread(pagemap, entries.data(), pages * 8, offset);
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got / 8; ++i)
            bytes += (entries[static_cast<size_t>(i)] >> 63) ? page : 0;
        at += pages * page;
    }
    return bytes;
}

struct Mapping {
    uint32_t begin;
    uint32_t end;
    uint64_t rss;
    std::string path; // empty for anonymous memory
};

std::vector<Mapping> Mappings(pid_t pid)
{
    std::vector<Mapping> maps;
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::string line;
    while (std::getline(smaps, line)) {
        unsigned begin = 0;
        unsigned end = 0;
        unsigned long kb = 0;
        if (sscanf(line.c_str(), "%x-%x ", &begin, &end) == 2 && line.find(' ') == line.find('-') + 9) {
            // The path is the sixth field, when there is one.
            std::istringstream fields(line);
            std::string field, path;
            for (int i = 0; i < 6 && fields >> field; ++i)
                path = i == 5 ? field : "";
            maps.push_back({begin, end, 0, path});
        }
        else if (!maps.empty() && sscanf(line.c_str(), "Rss: %lu kB", &kb) == 1)
            maps.back().rss = static_cast<uint64_t>(kb) * 1024;
    }
    return maps;
}

// The stack pointer of every thread blocked in a system call.
std::vector<uint32_t> StackPointers(pid_t pid)
{
    std::vector<uint32_t> sps;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return sps;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream syscall(tasks + "/" + entry->d_name + "/syscall");
        std::string text;
        std::getline(syscall, text);
        std::istringstream words(text);
        std::vector<std::string> fields;
        for (std::string w; words >> w;)
            fields.push_back(w);
        if (fields.size() >= 3)
            sps.push_back(static_cast<uint32_t>(std::stoul(fields[fields.size() - 2], nullptr, 16)));
    }
    closedir(dir);
    return sps;
}

void BM_IdleServerResidentMemory(benchmark::State &state)
{
    const auto symbols = Symbols(VRN_SERVER_EXE, {"g_physicalMemory", "_ZL10s_hunkData", "_ZL11s_hunkTotal",
                                                  "_ZL14s_reservations"});
    if (symbols.size() != 4) {
        state.SkipWithError("the executable's memory symbols were not found");
        return;
    }
    TempFolder folder("vrn_memory_bench");
    const std::unique_ptr<ServerProcess> server = StartSampleServer(state, folder, static_cast<int>(state.range(0)));
    if (!server)
        return;
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const pid_t pid = server->Pid();
    const std::string proc = "/proc/" + std::to_string(pid);
    for (auto _ : state) {
        const int mem = open((proc + "/mem").c_str(), O_RDONLY);
        const int pagemap = open((proc + "/pagemap").c_str(), O_RDONLY);
        // The server is this build's code: the record's layout is the one compiled here.
        const uint32_t pmemRecord = symbols.at("g_physicalMemory");
        uint32_t pmemBuf = 0, pmemSize = 0, hunkData = 0, hunkTotal = 0;
        const bool read = mem >= 0 && pagemap >= 0 &&
                          ReadWord(mem, pmemRecord + offsetof(PhysicalMemory, buf), &pmemBuf) &&
                          ReadWord(mem, pmemRecord + offsetof(PhysicalMemory, size), &pmemSize) &&
                          ReadWord(mem, symbols.at("_ZL10s_hunkData"), &hunkData) &&
                          ReadWord(mem, symbols.at("_ZL11s_hunkTotal"), &hunkTotal);
        if (!read) {
            if (mem >= 0)
                close(mem);
            if (pagemap >= 0)
                close(pagemap);
            state.SkipWithError("cannot read the server's memory");
            break;
        }
        const uint64_t pmem = ResidentBytes(pagemap, pmemBuf, pmemBuf + pmemSize);
        const uint64_t hunk = ResidentBytes(pagemap, hunkData, hunkData + hunkTotal);
        // The other reserved ranges ({base, size} records of the virtual-memory layer): the user
        // hunks (physics support, debug memory) and the like.
        uint64_t reserved = 0;
        for (uint32_t i = 0; i < 1024; ++i) {
            uint32_t base = 0, size = 0;
            const uint32_t record = symbols.at("_ZL14s_reservations") + i * 8;
            if (ReadWord(mem, record, &base) && ReadWord(mem, record + 4, &size) && base && base != hunkData)
                reserved += ResidentBytes(pagemap, base, base + size);
        }
        uint64_t total = 0;
        uint64_t stacks = 0;
        uint64_t image = 0;
        uint64_t libraries = 0;
        uint64_t cHeap = 0;
        const std::vector<uint32_t> sps = StackPointers(pid);
        const std::vector<Mapping> maps = Mappings(pid);
        const std::string exe = VRN_SERVER_EXE;
        for (size_t i = 0; i < maps.size(); ++i) {
            const Mapping &m = maps[i];
            total += m.rss;
            bool stack = false;
            for (const uint32_t sp : sps)
                stack |= sp >= m.begin && sp < m.end;
            // The image's zero-filled data follows its last file-backed mapping.
            const bool bss = m.path.empty() && i > 0 && maps[i - 1].path == exe && maps[i - 1].end == m.begin;
            if (stack)
                stacks += m.rss;
            else if (m.path == exe || bss)
                image += m.rss;
            else if (m.path == "[heap]")
                cHeap += m.rss;
            else if (!m.path.empty() && m.path[0] == '/')
                libraries += m.rss;
        }
        close(mem);
        close(pagemap);
        state.counters["total_mb"] = static_cast<double>(total) / kMegabyte;
        state.counters["goal_mb"] = kGoalMegabytes;
        state.counters["hunk_mb"] = static_cast<double>(hunk) / kMegabyte;
        state.counters["pmem_zones_mb"] = static_cast<double>(pmem) / kMegabyte;
        state.counters["thread_stacks_mb"] = static_cast<double>(stacks) / kMegabyte;
        state.counters["image_and_static_data_mb"] = static_cast<double>(image) / kMegabyte;
        state.counters["libraries_mb"] = static_cast<double>(libraries) / kMegabyte;
        state.counters["c_heap_mb"] = static_cast<double>(cHeap) / kMegabyte;
        state.counters["hunk_users_mb"] = static_cast<double>(reserved) / kMegabyte;
        state.counters["other_anonymous_mb"] =
            static_cast<double>(total - pmem - hunk - reserved - stacks - image - libraries - cHeap) / kMegabyte;
    }
    server->Type("quit");
    server->WaitForExit(10000);
}
BENCHMARK(BM_IdleServerResidentMemory)->ArgName("bots")->Arg(0)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
