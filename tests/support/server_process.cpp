/*
 * Runs a server executable as a child process, gathers what it prints, and builds the argument
 * lists and game folders such runs need. The constructor forks and wires the pipes; from then on
 * ReadSome is the one place that moves output from the pipe into m_output, and the waits search
 * that growing text. The console helpers note the output's length before typing, so that only what
 * is printed afterwards can count as the answer. Output is read only inside a wait or a pump, so a
 * test that does neither for long lets the pipe fill.
 */
#include "support/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/e2e_wait.h"
#include "support/player_anim_files.h"
#include "support/sample_map.h"
#include "support/temp_paths.h"

// When a pipe or the fork fails, m_pid stays below 1 and Started() is false. A folder or
// executable that can't be used shows only later, as exit code 126 or 127 in Status(), because the
// fork itself succeeded.
ServerProcess::ServerProcess(const std::string &exe, const std::vector<std::string> &args, const std::string &dir,
                             bool withInput)
{
    int out[2];
    if (pipe(out) != 0)
        return;
    int in[2] = {-1, -1};
    if (withInput && pipe(in) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    m_pid = fork();
    if (m_pid == 0) {
        // Both streams share one pipe, so m_output holds them in the order they were written.
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        if (withInput) {
            dup2(in[0], STDIN_FILENO);
            close(in[0]);
            close(in[1]);
        } else {
            close(STDIN_FILENO);
        }
        // The server keeps none of the test's descriptors: a test process waiting on a pipe
        // (a child test's status) must see it close when the test's side ends, whatever
        // happens to the server.
        close_range(3, ~0U, 0);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(exe.c_str()));
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        // _exit skips the exit handlers and buffered output that the child copied from the test
        // process.
        _exit(127);
    }
    // The parent must drop its copy of the write end, or the read end would never report the end
    // of the output.
    close(out[1]);
    if (withInput)
        close(in[0]);
    if (m_pid < 0) {
        close(out[0]);
        if (withInput)
            close(in[1]);
        return;
    }
    m_out = out[0];
    if (withInput) {
        m_in = in[1];
        // A server that has gone must fail the write, not end the test binary.
        signal(SIGPIPE, SIG_IGN);
    }
    // With a non-blocking read end, a read that finds nothing returns at once instead of
    // outlasting the caller's deadline.
    fcntl(m_out, F_SETFL, fcntl(m_out, F_GETFL) | O_NONBLOCK);
}

ServerProcess::~ServerProcess()
{
    // SignalAndWait sets m_pid to -1 once the child is reaped, so a pid the system may have given
    // to another process is never killed here.
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &m_status, 0);
    }
    if (m_out >= 0)
        close(m_out);
    if (m_in >= 0)
        close(m_in);
}

bool ServerProcess::Type(const std::string &line)
{
    if (m_in < 0)
        return false;
    const std::string text = line + "\n";
    // A partial write counts as a failure and is not continued.
    return write(m_in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

bool ServerProcess::ReadSome(int timeoutMs)
{
    if (m_out < 0)
        return false;
    pollfd pfd = {m_out, POLLIN, 0};
    // True means only that the output has not ended; a timeout gives true as well, with nothing
    // added.
    if (poll(&pfd, 1, timeoutMs) <= 0)
        return true;
    char buffer[65536];
    const ssize_t got = read(m_out, buffer, sizeof(buffer));
    if (got < 0)
        return true;
    // Zero bytes means every write end is closed. Marking m_out as -1 makes later calls return
    // false straight away.
    if (got == 0) {
        close(m_out);
        m_out = -1;
        return false;
    }
    m_output.append(buffer, static_cast<size_t>(got));
    return true;
}

bool ServerProcess::WaitFor(const std::string &text, int timeoutMs, size_t from)
{
    const E2eDeadline deadline(timeoutMs);
    // Only the new output is searched again: a server that prints much is read at its pace.
    size_t searched = from;
    while (m_output.find(text, searched) == std::string::npos) {
        // Keeps the last text.size() - 1 bytes in the search, since a match may be split between
        // two reads. With 100 bytes read and a text of 5, the next search starts at 96: a match
        // starting at 95 would already have been found.
        if (m_output.size() >= searched + text.size())
            searched = m_output.size() - text.size() + 1;
        const int left = deadline.Left();
        // The end of the output also stops the wait, so a server that dies early fails it without
        // using up the time.
        if (left <= 0 || !ReadSome(left))
            return m_output.find(text, searched) != std::string::npos;
    }
    return true;
}

bool ServerProcess::SignalAndWait(int signalNumber, int timeoutMs)
{
    if (m_pid <= 0)
        return false;
    kill(m_pid, signalNumber);
    const E2eDeadline deadline(timeoutMs);
    // The output ends when the process (and every thread of it) is gone.
    while (ReadSome(deadline.Left()) && !deadline.Passed()) {
    }
    for (;;) {
        const pid_t done = waitpid(m_pid, &m_status, WNOHANG);
        if (done == m_pid) {
            // The child is reaped and its pid no longer ours. Started() is false from here on,
            // while Status() and Output() stay readable.
            m_pid = -1;
            return true;
        }
        if (deadline.Passed())
            break;
        // The pipe has closed: the process is ending; wait for it in short steps.
        pollfd none = {-1, 0, 0};
        poll(&none, 0, 10);
    }
    // After SIGKILL the blocking waitpid is short, and it leaves no zombie process behind.
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &m_status, 0);
    m_pid = -1;
    return false;
}

TempFolder::TempFolder(const char *prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real name. On failure m_path
    // stays empty, and the destructor removes nothing.
    if (mkdtemp(pattern.data())) {
        m_path = pattern;
        TempPaths_Add(m_path);
    }
}

TempFolder::~TempFolder()
{
    if (!m_path.empty()) {
        // With an error code, a failed removal is ignored rather than thrown out of a destructor.
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
        TempPaths_Forget(m_path);
    }
}

const std::vector<std::string> &TrackedGameFiles()
{
    static const std::vector<std::string> files = {"identities.csv",
                                                   "main/default_dedicated.cfg",
                                                   "main/dedicated_xenon.cfg",
                                                   "main/autoexec_dev_mp.cfg",
                                                   "main/default_mp_gamesettings.cfg",
                                                   "main/default_zm_gamesettings.cfg",
                                                   "main/ragdoll.cfg",
                                                   "main/buttons_default.cfg",
                                                   "main/thumbstick_default.cfg",
                                                   "main/mp/reset_classes_offline.cfg"};
    return files;
}

const std::vector<std::string> &GeneratedGameFiles()
{
    // Built once, at the first call; the lambda joins the fixed paths with those the two table
    // functions list.
    static const std::vector<std::string> files = [] {
        std::vector<std::string> paths = {kSampleMapPath, kSampleYardPath, kSampleZombiesMapPath, kSamplePenetrationTablePath, kDefaultWeaponPath,
                                          kSampleHitLocTablePath, kSampleVrntvPath};
        for (const auto &file : PlayerAnimFiles())
            paths.push_back(file.first);
        for (const auto &file : WeaponMergeTableFiles())
            paths.push_back(file.first);
        return paths;
    }();
    return files;
}

bool CopyGameFiles(const std::string &from, const std::string &to)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (const std::vector<std::string> *list : {&TrackedGameFiles(), &GeneratedGameFiles()}) {
        for (const std::string &file : *list) {
            const fs::path target = fs::path(to) / file;
            fs::create_directories(target.parent_path(), error);
            // The error code is what tells a failed folder creation, as create_directories also
            // returns false for a folder that exists. The first failure ends the copy and leaves
            // the files copied so far.
            if (error || !fs::copy_file(fs::path(from) / file, target, fs::copy_options::overwrite_existing, error))
                return false;
        }
    }
    return true;
}

std::vector<std::string> RunScriptArguments()
{
    return {"id:local", "+map", kSampleMapName};
}

std::vector<std::string> ZombiesRunScriptArguments()
{
    return {"id:local", "+zm", "+map", kSampleZombiesMapName};
}

std::vector<std::string> QuietRunScriptArguments()
{
    std::vector<std::string> args = RunScriptArguments();
    // Name and value travel in one argument with the "+set", unlike in LooseRoadArguments, where
    // each word is its own.
    args.push_back("+set net_port " + std::to_string(FreeLoopbackUdpPort()));
    args.push_back("+set query_port 0");
    args.push_back("+set scr_bots 0");
    return args;
}

std::string TypeAndAwaitAnswers(ServerProcess &server, const std::vector<ConsoleExchange> &exchanges)
{
    for (const ConsoleExchange &exchange : exchanges) {
        // Taken before typing: an older copy of the same answer can't match, and a quick reply
        // can't be missed.
        const size_t from = server.Output().size();
        if (!server.Type(exchange.line))
            return std::string("could not type ") + exchange.line;
        // With a null answer the next line is typed at once, without waiting for the server to
        // take this one.
        if (exchange.answer && !server.WaitFor(exchange.answer, E2E_STEP_TIMEOUT_MS, from))
            return std::string("no answer to ") + exchange.line + "\n" + server.Output();
    }
    return "";
}

bool TypeStatus(ServerProcess &server, StatusTable *table)
{
    *table = StatusTable{};
    const size_t from = server.Output().size();
    // The session lines come first in any case; a server with no level stops after them.
    const std::string session = "Advertising sessionID ";
    if (!server.Type("status") || !server.WaitFor(session, E2E_STEP_TIMEOUT_MS, from))
        return false;
    const size_t sessionAt = server.Output().find(session, from);
    // Waits for two line ends, the session line's and the following one's, so that the comparison
    // below sees a whole line.
    if (!server.WaitFor("\n", E2E_STEP_TIMEOUT_MS, sessionAt) ||
        !server.WaitFor("\n", E2E_STEP_TIMEOUT_MS, server.Output().find('\n', sessionAt) + 1))
        return false;
    const size_t next = server.Output().find('\n', sessionAt) + 1;
    // Without a level there is no map line here; returning now saves waiting out the time for a
    // table that won't come.
    if (server.Output().compare(next, 5, "map: ") != 0)
        return false;
    const std::string header = "--- ----- ----";
    if (!server.WaitFor(header, E2E_STEP_TIMEOUT_MS, next))
        return false;
    const size_t at = server.Output().find(header, next);
    // The table ends with an empty line.
    if (!server.WaitFor("\n\n", E2E_STEP_TIMEOUT_MS, at))
        return false;
    const std::string &output = server.Output();
    static const std::regex mapLine(R"(map: (\S+)\n)");
    // The map's name is looked for only between the session line and the table's header, so no row
    // or older output can supply it.
    const std::string before = output.substr(next, at - next);
    std::smatch map;
    if (std::regex_search(before, map, mapLine))
        table->map = map[1];
    // Takes slot and score, skips a word and a number, then reads the name up to the first ^7,
    // spaces included. "0 15 abc 20 Bob^7" gives slot 0, score 15 and name Bob.
    static const std::regex row(R"(^\s*(\d+)\s+(-?\d+)\s+\S+\s+-?\d+ (.*?)\^7)");
    size_t line = output.find('\n', at) + 1;
    for (size_t end = output.find('\n', line); end != std::string::npos; end = output.find('\n', line)) {
        const std::string text = output.substr(line, end - line);
        std::smatch match;
        // The first line that isn't a row, such as the empty one, ends the table. A table with no
        // rows still counts as read.
        if (!std::regex_search(text, match, row))
            break;
        table->rows.push_back({std::stoi(match[1]), std::stoi(match[2]), match[3]});
        line = end + 1;
    }
    return true;
}

int CountOf(const std::string &text, const std::string &what)
{
    int count = 0;
    // Steps on by one character, so overlapping matches count: "aa" is found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

std::string ReadGameLog(const std::string &folder)
{
    const std::string path = FindFileBelow(folder, "games_mp.log");
    return path.empty() ? "" : ReadWholeFile(path);
}

std::vector<std::string> LooseRoadArguments()
{
    return {"id:local", "+set", "useFastFile", "0", "+set", "g_loadScripts", "0", "+set", "query_port", "0",
            "+map", kSampleMapName};
}

// The first of args must be the identity word, as it is dropped unseen; both argument lists passed
// in begin with "id:local".
static std::vector<std::string> ShimArgumentsOver(std::vector<std::string> args, const std::string &serverId,
                                                  int gamePort, int shimPort, const std::vector<std::string> &sets)
{
    // The console platform's identity words in place of the local identity.
    args.erase(args.begin());
    args.insert(args.begin(), {"license:KEY", "env:dev", "clientPlatform:xenon", "serverid:" + serverId});
    std::vector<std::string> all = {"net_port " + std::to_string(gamePort), std::string("shim_addr 127.0.0.1"),
                                    "shim_port " + std::to_string(shimPort)};
    // The caller's settings go after the ports and the address. Each entry becomes a single
    // argument: "net_port 4000" turns into "+set net_port 4000".
    all.insert(all.end(), sets.begin(), sets.end());
    for (const std::string &set : all)
        args.push_back("+set " + set);
    return args;
}

std::vector<std::string> ShimServerArguments(const std::string &serverId, int gamePort, int shimPort,
                                             const std::vector<std::string> &sets)
{
    return ShimArgumentsOver(LooseRoadArguments(), serverId, gamePort, shimPort, sets);
}

std::vector<std::string> ShimRunScriptArguments(const std::string &serverId, int gamePort, int shimPort,
                                                const std::vector<std::string> &sets)
{
    // The run script's arguments don't turn the query socket off, as the loose road's do, so it is
    // added here, ahead of the caller's settings.
    std::vector<std::string> quiet = {"query_port 0"};
    quiet.insert(quiet.end(), sets.begin(), sets.end());
    return ShimArgumentsOver(RunScriptArguments(), serverId, gamePort, shimPort, quiet);
}

std::string ShellOutput(const std::string &commandLine)
{
    // Only standard output is captured; error output goes wherever the test's own does. A failed
    // start gives the same empty text as a silent command.
    FILE *pipe = popen(commandLine.c_str(), "r");
    if (!pipe)
        return "";
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe))
        text += buffer;
    // Waits for the shell to end; its exit status is dropped.
    pclose(pipe);
    return text;
}

std::string ReadWholeFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // A file that didn't open adds nothing here, so it can't be told from an empty one.
    text << file.rdbuf();
    return text.str();
}

std::string FindFileBelow(const std::string &folder, const std::string &name)
{
    std::error_code error;
    // The error code form turns a missing folder into an empty result instead of an exception. The
    // order of the walk is unspecified, so with several files of that name either may be returned.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file() && it->path().filename() == name)
            return it->path().string();
    }
    return "";
}
