// Resident memory of an idle dedicated server (the built executable on the sample map, no
// players; the argument is scr_bots) 3 s into its first map and after two map changes at its
// console (3 s after each new map's game starts), beside the 23 MiB goal and the peer dedicated
// server measured on the same schedule; after the map changes, every owner of 256 KiB or more: the virtual-memory reservations by the name they were made
// with (the hunk, the user hunks such as the server's client arrays with the snapshot archive, the
// script allocator, debug memory), the physical-memory block the zones are loaded into, each
// static record of the image (script strings and variables, dvars, pools, the client side's and
// the renderer's globals), the image's code and read-only data, each library, the C heap, the
// thread stacks, and what is left in each class. Only pages that were written count: what is
// reserved, committed, or only read (the kernel's shared zero page) is not resident.
// Counters are in MiB; an owner's counter is named after its class and name.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/peer_server.h"
#include "../support/sample_server.h"
#include "support/server_process.h"
#include "universal/com_memory.h"
#include "universal/physicalmemory.h"

namespace {

constexpr double kGoalMegabytes = 23.0;
constexpr double kMegabyte = 1024.0 * 1024.0;
constexpr uint64_t kOwnerThreshold = 256 * 1024;
constexpr uint32_t kReservationCount = 1024;

struct Symbol {
    uint32_t address;
    uint32_t size;
    std::string name;
};

// The executable's data symbols (it is not position-independent), sorted by address.
std::vector<Symbol> DataSymbols(const char *exe)
{
    std::vector<Symbol> symbols;
    FILE *nm = popen(("nm -S -C " + std::string(exe)).c_str(), "r");
    if (!nm)
        return symbols;
    char line[1024];
    while (fgets(line, sizeof(line), nm)) {
        // "address size type name": symbols without a size have three fields and are left out.
        unsigned address = 0;
        unsigned size = 0;
        char sizeText[16] = {};
        char type = 0;
        int consumed = 0;
        if (sscanf(line, "%x %15s %c %n", &address, sizeText, &type, &consumed) < 3 || std::strlen(sizeText) != 8 ||
            !consumed || !std::strchr("bBdDVu", type) || sscanf(sizeText, "%x", &size) != 1)
            continue;
        std::string name(line + consumed);
        while (!name.empty() && (name.back() == '\n' || name.back() == ' '))
            name.pop_back();
        symbols.push_back({address, size, name});
    }
    pclose(nm);
    std::sort(symbols.begin(), symbols.end(), [](const Symbol &a, const Symbol &b) { return a.address < b.address; });
    return symbols;
}

uint32_t SymbolAddress(const std::vector<Symbol> &symbols, const std::string &name)
{
    for (const Symbol &s : symbols) {
        if (s.name == name)
            return s.address;
    }
    return 0;
}

constexpr uint64_t kPfnMask = (uint64_t{1} << 55) - 1;

// The frame of the kernel's zero page, which an anonymous page only read maps: a page of this
// process read and never written. 0 when frames are hidden (no privilege): every present page
// then counts.
uint64_t ZeroPageFrame()
{
    void *page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        return 0;
    const volatile char read = *static_cast<volatile char *>(page);
    (void)read;
    uint64_t entry = 0;
    const int pagemap = open("/proc/self/pagemap", O_RDONLY);
    if (pagemap >= 0) {
        const off_t offset = static_cast<off_t>(reinterpret_cast<uintptr_t>(page) / 4096) * 8;
        if (pread(pagemap, &entry, 8, offset) != 8)
            entry = 0;
        close(pagemap);
    }
    munmap(page, 4096);
    return (entry >> 63) ? entry & kPfnMask : 0;
}

// The resident, written pages of a process, from its page map.
class PageMap {
  public:
    PageMap(pid_t pid, uint64_t zeroFrame)
        : m_fd(open(("/proc/" + std::to_string(pid) + "/pagemap").c_str(), O_RDONLY)), m_zeroFrame(zeroFrame)
    {
    }
    ~PageMap()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Ok() const { return m_fd >= 0; }

    // Calls visit(pageAddress) for each written resident page of [begin, end).
    template <class Visit> void ForEachPage(uint32_t begin, uint32_t end, Visit visit) const
    {
        std::vector<uint64_t> entries(4096);
        for (uint32_t at = begin & ~4095u; at < end;) {
            const uint32_t pages = std::min<uint32_t>(4096, (end - at + 4095) / 4096);
            const ssize_t got = pread(m_fd, entries.data(), pages * 8, static_cast<off_t>(at / 4096) * 8);
            if (got <= 0)
                return;
            for (ssize_t i = 0; i < got / 8; ++i) {
                const uint64_t e = entries[static_cast<size_t>(i)];
                if ((e >> 63) && (!m_zeroFrame || (e & kPfnMask) != m_zeroFrame))
                    visit(at + static_cast<uint32_t>(i) * 4096);
            }
            at += pages * 4096;
        }
    }
    uint64_t Bytes(uint32_t begin, uint32_t end) const
    {
        uint64_t bytes = 0;
        ForEachPage(begin, end, [&](uint32_t) { bytes += 4096; });
        return bytes;
    }

  private:
    int m_fd;
    uint64_t m_zeroFrame;
};

struct Mapping {
    uint32_t begin;
    uint32_t end;
    std::string perms;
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
        char perms[8] = {};
        if (sscanf(line.c_str(), "%x-%x %7s ", &begin, &end, perms) == 3 && line.find(' ') == line.find('-') + 9) {
            // The path is the sixth field, when there is one.
            std::istringstream fields(line);
            std::string field, path;
            for (int i = 0; i < 6 && fields >> field; ++i)
                path = i == 5 ? field : "";
            maps.push_back({begin, end, perms, 0, path});
        } else if (!maps.empty() && sscanf(line.c_str(), "Rss: %lu kB", &kb) == 1)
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

bool ReadBytes(int mem, uint32_t address, void *out, size_t size)
{
    return pread(mem, out, size, static_cast<off_t>(address)) == static_cast<ssize_t>(size);
}

// A name read from the server's memory: printable characters only, at most 48.
std::string ReadName(int mem, uint32_t address)
{
    char text[49] = {};
    if (!address || pread(mem, text, 48, static_cast<off_t>(address)) <= 0)
        return "unnamed";
    std::string name;
    for (const char c : text) {
        if (!c)
            break;
        name += c > ' ' && c < 0x7F ? c : '_';
    }
    return name.empty() ? "unnamed" : name;
}

struct Reservation {
    uint32_t begin;
    uint32_t end;
    std::string name;
};

// The reservations of the virtual-memory layer, and the physical-memory block beside them.
std::vector<Reservation> Reservations(int mem, const std::vector<Symbol> &symbols)
{
    std::vector<Reservation> found;
    const uint32_t table = SymbolAddress(symbols, "s_reservations");
    for (uint32_t i = 0; table && i < kReservationCount; ++i) {
        VirtualReservation r{};
        if (ReadBytes(mem, table + i * sizeof(VirtualReservation), &r, sizeof(r)) && r.base)
            found.push_back({static_cast<uint32_t>(r.base), static_cast<uint32_t>(r.base + r.size),
                             ReadName(mem, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(r.name)))});
    }
    const uint32_t pmem = SymbolAddress(symbols, "g_physicalMemory");
    uint32_t buf = 0, size = 0;
    if (pmem && ReadBytes(mem, pmem + offsetof(PhysicalMemory, buf), &buf, 4) &&
        ReadBytes(mem, pmem + offsetof(PhysicalMemory, size), &size, 4) && buf)
        found.push_back({buf, buf + size, "physical memory (zones)"});
    return found;
}

// Owners by name; those under the threshold are summed into their class's "other".
class Owners {
  public:
    void Add(const std::string &cls, const std::string &name, uint64_t bytes) { m_bytes[{cls, name}] += bytes; }
    void Report(benchmark::State &state) const
    {
        std::map<std::string, uint64_t> other;
        for (const auto &[key, bytes] : m_bytes) {
            if (bytes >= kOwnerThreshold)
                state.counters[key.first + ": " + key.second] = static_cast<double>(bytes) / kMegabyte;
            else
                other[key.first] += bytes;
        }
        for (const auto &[cls, bytes] : other) {
            if (bytes)
                state.counters[cls + ": other"] = static_cast<double>(bytes) / kMegabyte;
        }
    }

  private:
    std::map<std::pair<std::string, std::string>, uint64_t> m_bytes;
};

std::string BaseName(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The image's static records: each written page is shared among the symbols on it by bytes.
void AddStaticData(Owners *owners, const PageMap &pages, const std::vector<Symbol> &symbols, uint32_t begin,
                   uint32_t end)
{
    // The furthest end of the symbols up to each one: the walk back from a page stops where no
    // earlier symbol reaches it.
    std::vector<uint32_t> reach(symbols.size());
    for (size_t i = 0; i < symbols.size(); ++i)
        reach[i] = std::max(i ? reach[i - 1] : 0u, symbols[i].address + symbols[i].size);
    std::map<std::string, uint64_t> bytes;
    pages.ForEachPage(begin, end, [&](uint32_t page) {
        size_t j = static_cast<size_t>(std::upper_bound(symbols.begin(), symbols.end(), page + 4095,
                                                        [](uint32_t a, const Symbol &s) { return a < s.address; }) -
                                       symbols.begin());
        uint64_t covered = 0;
        while (j > 0 && reach[j - 1] > page) {
            const Symbol &s = symbols[--j];
            const uint32_t from = std::max(s.address, page);
            const uint32_t to = std::min(s.address + s.size, page + 4096);
            if (to > from) {
                bytes[s.name] += to - from;
                covered += to - from;
            }
        }
        if (covered < 4096)
            bytes["(between records)"] += 4096 - std::min<uint64_t>(covered, 4096);
    });
    for (const auto &[name, n] : bytes)
        owners->Add("static", name, n);
}

// Every owner's resident pages in the server now, reported as counters; the total in MiB, or -1
// when the server's memory cannot be read.
double ReportOwners(benchmark::State &state, pid_t pid, const std::vector<Symbol> &symbols, uint64_t zeroFrame)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    const int mem = open((proc + "/mem").c_str(), O_RDONLY);
    const PageMap pages(pid, zeroFrame);
    if (mem < 0 || !pages.Ok()) {
        if (mem >= 0)
            close(mem);
        return -1.0;
    }
    const std::vector<Reservation> reservations = Reservations(mem, symbols);
    const std::vector<uint32_t> sps = StackPointers(pid);
    const std::vector<Mapping> maps = Mappings(pid);
    const std::string exe = VRN_SERVER_EXE;
    Owners owners;
    uint64_t total = 0;
    for (size_t i = 0; i < maps.size(); ++i) {
        const Mapping &m = maps[i];
        total += m.rss;
        bool stack = false;
        for (const uint32_t sp : sps)
            stack |= sp >= m.begin && sp < m.end;
        // The image's zero-filled data follows its last file-backed mapping.
        const bool bss = m.path.empty() && i > 0 && maps[i - 1].path == exe && maps[i - 1].end == m.begin;
        if (stack) {
            owners.Add("thread stacks", "all", m.rss);
        } else if (m.path == exe && m.perms.find('x') != std::string::npos) {
            owners.Add("image", "code", m.rss);
        } else if (m.path == exe && m.perms.find('w') == std::string::npos) {
            owners.Add("image", "read-only data", m.rss);
        } else if (m.path == exe || bss) {
            AddStaticData(&owners, pages, symbols, m.begin, m.end);
        } else if (m.path == "[heap]") {
            owners.Add("C heap", "small blocks", m.rss);
        } else if (!m.path.empty() && m.path[0] == '/') {
            owners.Add("library", BaseName(m.path), m.rss);
        } else {
            // Anonymous: the reservations inside it by name, the rest large C allocations and
            // the like.
            uint64_t named = 0;
            for (const Reservation &r : reservations) {
                const uint32_t from = std::max(r.begin, m.begin);
                const uint32_t to = std::min(r.end, m.end);
                if (to > from) {
                    const uint64_t bytes = pages.Bytes(from, to);
                    owners.Add("reserved", r.name, bytes);
                    named += bytes;
                }
            }
            owners.Add("anonymous", "large C allocations", m.rss > named ? m.rss - named : 0);
        }
    }
    close(mem);
    owners.Report(state);
    return static_cast<double>(total) / kMegabyte;
}

// Resident memory of any process (ours or the peer, whichever its word size), from the kernel's
// status line, in MiB; the same pages the mappings' sum counts.
double ResidentMegabytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

constexpr int kSettleMs = 3000;
constexpr int kMapChangeMs = 60000;

// Reads the server's output for the settle time.
void Settle(ServerProcess &server)
{
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSettleMs);
    while (std::chrono::steady_clock::now() < settled) {
        if (!server.Pump(kSettleMs))
            std::this_thread::sleep_until(settled);
    }
}

// Changes the map at the server's console and reads its output until the new map's game runs and
// the settle time is over; false when it did not come in time.
bool ChangeMap(ServerProcess &server, const std::string &map)
{
    const size_t from = server.Output().size();
    if (!server.Type("map " + map) || !server.WaitFor("------- Game Initialization -------", kMapChangeMs, from))
        return false;
    Settle(server);
    return true;
}

void BM_IdleServerResidentMemory(benchmark::State &state)
{
    const std::vector<Symbol> symbols = DataSymbols(VRN_SERVER_EXE);
    if (!SymbolAddress(symbols, "s_reservations") || !SymbolAddress(symbols, "g_physicalMemory")) {
        state.SkipWithError("the executable's memory symbols were not found");
        return;
    }
    const uint64_t zeroFrame = ZeroPageFrame();
    TempFolder folder("vrn_memory_bench");
    const std::unique_ptr<ServerProcess> server = StartSampleServer(state, folder, static_cast<int>(state.range(0)));
    if (!server)
        return;
    const pid_t pid = server->Pid();
    for (auto _ : state) {
        Settle(*server);
        const double firstRound = ResidentMegabytes(pid);
        // Two map changes, each of them what the rotation does at a round's end.
        if (!ChangeMap(*server, "mp_yard") || !ChangeMap(*server, "mp_room")) {
            state.SkipWithError("the server did not change maps");
            break;
        }
        const double resident = ResidentMegabytes(pid);
        const double total = ReportOwners(state, pid, symbols, zeroFrame);
        if (total < 0) {
            state.SkipWithError("cannot read the server's memory");
            break;
        }
        state.counters["first_round_mb"] = firstRound;
        state.counters["resident_mb"] = resident;
        state.counters["total_mb"] = total;
        state.counters["growth_mb"] = resident - firstRound;
        state.counters["goal_mb"] = kGoalMegabytes;
    }
    server->Type("quit");
    server->WaitForExit(10000);
}
BENCHMARK(BM_IdleServerResidentMemory)->ArgName("bots")->Arg(0)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The peer with the same slots and bots on the same schedule: its first map, two map changes at its
// console (its own two maps), then its resident memory.
void BM_PeerResidentMemory(benchmark::State &state)
{
    TempFolder folder("vrn_peer_memory_bench");
    const std::unique_ptr<PeerServer> peer = StartPeerServer(state, folder, static_cast<int>(state.range(0)));
    if (!peer)
        return;
    for (auto _ : state) {
        Settle(*peer->process);
        const double firstRound = ResidentMegabytes(peer->engine);
        if (!ChangeMap(*peer->process, "oa_dm2") || !ChangeMap(*peer->process, "oa_dm1")) {
            state.SkipWithError("the peer server did not change maps");
            break;
        }
        const double resident = ResidentMegabytes(peer->engine);
        state.counters["first_round_mb"] = firstRound;
        state.counters["resident_mb"] = resident;
        state.counters["growth_mb"] = resident - firstRound;
    }
}
BENCHMARK(BM_PeerResidentMemory)->ArgName("bots")->Arg(0)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
