#pragma once
// A built server executable run as a child process for end-to-end tests: its standard output
// and error on one pipe, standard input closed or on a pipe the test types into, a working
// folder of the test's choosing. Every wait has a deadline.
#include <sys/types.h>

#include <algorithm>

#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/free_port.h"

class ServerProcess {
public:
    // With withInput the server's standard input is a pipe that Type writes into.
    ServerProcess(const std::string &exe, const std::vector<std::string> &args, const std::string &dir,
                  bool withInput = false);
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // Reads the output until it holds text (after position from) or the time is up.
    bool WaitFor(const std::string &text, int timeoutMs, size_t from = 0);
    // Sends the signal and waits for the process to end; false when it did not end in time
    // (it is then killed). The wait status is in Status().
    bool SignalAndWait(int signalNumber, int timeoutMs);
    // Waits for the process to end by itself (signal 0 sends nothing).
    bool WaitForExit(int timeoutMs) { return SignalAndWait(0, timeoutMs); }
    // Reads what the server printed within the time; false once its output has ended.
    bool Pump(int timeoutMs) { return ReadSome(timeoutMs); }
    // Types one line at the server's console; false when the input is closed or not a pipe.
    bool Type(const std::string &line);
    int Status() const { return m_status; }
    const std::string &Output() const { return m_output; }

private:
    // Reads what is available within the time; false at the end of the output.
    bool ReadSome(int timeoutMs);

    pid_t m_pid = -1;
    int m_out = -1;
    int m_in = -1;
    int m_status = -1;
    std::string m_output;
};

// A fresh folder below /tmp, removed with everything in it when the object goes.
class TempFolder {
public:
    explicit TempFolder(const char *prefix);
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::string &Path() const { return m_path; }

private:
    std::string m_path;
};

// The game files the repository tracks, relative to its game folder.
const std::vector<std::string> &TrackedGameFiles();
// The game files the build writes (the sample map), relative to the game folder.
const std::vector<std::string> &GeneratedGameFiles();
// Copies the tracked and the generated game files from a game folder (VRN_GAME_DIR) into
// another, creating their folders: what a run of the server left there (identities, logs,
// players) stays behind.
bool CopyGameFiles(const std::string &from, const std::string &to);
// The arguments scripts/run-server.sh gives the server before the caller's own: the local
// identity and the sample map (from its fast file, with the game type's scripts and bots).
std::vector<std::string> RunScriptArguments();
// The run command's arguments for a server alone on loopback: a free game port, no query socket,
// no bots.
std::vector<std::string> QuietRunScriptArguments();
// What the run script gives the server with VRN_ZM=1: the local identity, the zombies session
// mode and the zombies sample map.
std::vector<std::string> ZombiesRunScriptArguments();
// A console line and the text its answer holds (null: nothing is awaited).
struct ConsoleExchange {
    const char *line;
    const char *answer;
};
// Types each line and waits for its answer among what the server prints after the line; gives
// "" when every answer came, else what failed with the server's output.
std::string TypeAndAwaitAnswers(ServerProcess &server, const std::vector<ConsoleExchange> &exchanges);
// One row of the operator's "status" table.
struct StatusRow {
    int slot = -1;
    int score = 0;
    std::string name;
};
// The "status" table: the map it names and its rows.
struct StatusTable {
    std::string map;
    std::vector<StatusRow> rows;
};
// Types "status" and reads its table; false when no whole table came in time.
bool TypeStatus(ServerProcess &server, StatusTable *table);
// Types "status" until the table satisfies the test or the time is up; the last table read is
// left in table.
template <class Test> bool AwaitStatus(ServerProcess &server, int timeoutMs, StatusTable *table, Test test);
// How often the text holds what.
int CountOf(const std::string &text, const std::string &what);
// The game log (games_mp.log) the server wrote below the folder; empty when none.
std::string ReadGameLog(const std::string &folder);
// The loose-file road of tests and developers: the local identity, no fast files (the map's BSP
// file of the game folder), no scripts, no query socket, and the sample map.
std::vector<std::string> LooseRoadArguments();
// The loose road's arguments for a server that serves console clients through a shim relay on
// loopback: that platform's identity words (the server id given) in place of the loose
// road's identity, the game port, the shim's port, then "+set" with each of sets ("name value").
std::vector<std::string> ShimServerArguments(const std::string &serverId, int gamePort, int shimPort,
                                             const std::vector<std::string> &sets = {});
// The run command's arguments (fast files, scripts, bots) for a server that serves console
// clients through a shim relay on loopback, with no query socket: as ShimServerArguments.
std::vector<std::string> ShimRunScriptArguments(const std::string &serverId, int gamePort, int shimPort,
                                                const std::vector<std::string> &sets = {});
// What a shell command line printed (its standard output), once it has ended.
std::string ShellOutput(const std::string &commandLine);
// The whole content of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string &path);
// The first file of that name found below the folder; empty when none.
std::string FindFileBelow(const std::string &folder, const std::string &name);

template <class Test> bool AwaitStatus(ServerProcess &server, int timeoutMs, StatusTable *table, Test test)
{
    const E2eDeadline deadline(timeoutMs);
    while (!deadline.Passed()) {
        if (TypeStatus(server, table) && test(*table))
            return true;
        // A table that does not satisfy yet is asked for again a little later.
        server.Pump(std::min(100, deadline.Left()));
    }
    return false;
}
