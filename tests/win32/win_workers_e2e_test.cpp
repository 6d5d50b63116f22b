// End to end: the built server starts its job-queue workers during start-up, as many as the
// processors it may run on give, each named for its record (records follow the processor bits,
// so records 1..n are bits 2..n+1).
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/server_process.h"

namespace {

// The worker threads the server should start on the processors this process may use.
int ExpectedWorkerThreads()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return -1;
    int processors = 0;
    for (int cpu = 0; cpu < 32; ++cpu)
        processors += CPU_ISSET(cpu, &set) ? 1 : 0;
    const int counted = std::clamp(processors, 1, 8);
    const int workers = counted <= 2 ? 1 : counted <= 4 ? 2 : counted - 2;
    return std::min(workers, 5);
}

std::string FirstLine(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The process whose parent is this test process.
pid_t ChildPid()
{
    DIR *proc = opendir("/proc");
    if (!proc)
        return -1;
    pid_t found = -1;
    while (dirent *entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        // "pid (comm) state ppid ...": the name may hold blanks, so read after its last ')'.
        const std::string stat = FirstLine("/proc/" + std::to_string(pid) + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid())
            found = pid;
    }
    closedir(proc);
    return found;
}

std::set<std::string> ThreadNames(pid_t pid)
{
    std::set<std::string> names;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR *dir = opendir(tasks.c_str())) {
        while (dirent *entry = readdir(dir)) {
            if (entry->d_name[0] != '.')
                names.insert(FirstLine(tasks + "/" + entry->d_name + "/comm"));
        }
        closedir(dir);
    }
    return names;
}

} // namespace

TEST(WorkersEndToEnd, StartUpStartsOneWorkerThreadPerRecordOfTheMask)
{
    const int expected = ExpectedWorkerThreads();
    ASSERT_GT(expected, 0);
    TempFolder game("vrn_workers_e2e");
    ASSERT_TRUE(!game.Path().empty() && CopyGameFiles(VRN_GAME_DIR, game.Path()));

    const std::vector<std::string> args = {"license:E2ESECRETKEY", "env:dev", "clientPlatform:pc", "serverid:e2eworkers",
                                           "+set net_port " + std::to_string(FreeLoopbackUdpPort())};
    ServerProcess server(VRN_SERVER_EXE, args, game.Path());
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("--- Common Initialization Complete ---", E2E_STARTUP_TIMEOUT_MS)) << server.Output();

    const pid_t pid = ChildPid();
    ASSERT_GT(pid, 0);
    std::set<std::string> workers;
    for (const std::string &name : ThreadNames(pid)) {
        if (name.rfind("JQ Worker", 0) == 0)
            workers.insert(name);
    }
    // The kernel keeps 15 characters of "JQ Worker %d (Processor 0x%x)".
    std::set<std::string> wanted;
    for (int record = 1; record <= expected; ++record)
        wanted.insert("JQ Worker " + std::to_string(record) + " (Pr");
    EXPECT_EQ(workers, wanted);

    EXPECT_TRUE(server.SignalAndWait(SIGTERM, E2E_STEP_TIMEOUT_MS));
}
