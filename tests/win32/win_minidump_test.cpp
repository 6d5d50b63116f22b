// Crash records and their upload: the upload's settings and form against a loopback HTTP
// stand-in, crashes of child processes (a fault, a stack overflow, a failed assertion, the
// "nodump" filter), and a real crash of the built server from its "crash" command.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "qcommon/cmd.h"
#include "support/e2e_wait.h"
#include "support/engine_env.h"
#include "support/http_loopback.h"
#include "support/server_process.h"
#include "universal/assertive.h"
#include "win32/win_minidump.h"
#include "win32/win_threads.h"

namespace {

// These 32 characters go into the Content-Type header as they stand, and each part's delimiter
// line puts two more dashes in front. CLOSING is built from this string, so it must stay defined
// after it.
const std::string BOUNDARY = "--MULTI-PARTS-FORM-DATA-BOUNDARY";
const std::string CLOSING = "--" + BOUNDARY + "--\r";

std::string Field(const std::string &name, const std::string &value)
{
    return "--" + BOUNDARY + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

// Ends just after the blank line, so the size of this text is also the distance from the start of
// the part to the first byte of the dump.
std::string FilePartHead(const std::string &path)
{
    return "--" + BOUNDARY + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + path +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
}

// The form as the collection service takes it: token, submitter, file, closing line, in order.
void ExpectForm(const HttpLoopbackRequest &request, const std::string &dumpPath, const std::string &dump,
                const std::string &token)
{
    // With a start position of 0, rfind can match only at the very beginning, which makes it a
    // prefix test.
    EXPECT_EQ(request.head.rfind("POST /qa/dumps/upload/ HTTP/1.0\r\n", 0), 0u) << request.head;
    EXPECT_NE(request.head.find("User-Agent: dedorove\r\n"), std::string::npos) << request.head;
    EXPECT_NE(request.head.find("Accept: */*\r\n"), std::string::npos);
    EXPECT_NE(request.head.find("Content-Type: multipart/form-data; boundary=" + BOUNDARY + "\r\n"), std::string::npos);
    EXPECT_NE(request.head.find("Content-Length: " + std::to_string(request.body.size()) + "\r\n"), std::string::npos);
    const std::string &body = request.body;
    const std::string first = Field("csrfmiddlewaretoken", token);
    // Stops here on a mismatch, because the offsets below are counted from the end of this first
    // part.
    ASSERT_EQ(body.rfind(first, 0), 0u) << body.substr(0, 200);
    const std::string submitterStart = "--" + BOUNDARY + "\r\nContent-Disposition: form-data; name=\"submitter\"\r\n\r\n";
    // Only the head of the submitter part is compared. Its value is left open, and the search for
    // the file part steps over it.
    ASSERT_EQ(body.compare(first.size(), submitterStart.size(), submitterStart), 0) << body.substr(0, 300);
    const size_t fileAt = body.find(FilePartHead(dumpPath), first.size());
    ASSERT_NE(fileAt, std::string::npos) << body.substr(0, 400);
    const size_t dataAt = fileAt + FilePartHead(dumpPath).size();
    // Compares everything to the end of the body, so neither a changed dump byte nor an extra part
    // after the file can pass.
    EXPECT_EQ(body.substr(dataAt), dump + "\r\n" + CLOSING);
    // The boundary's 32 characters, two dashes on each side and the final carriage return make 37.
    EXPECT_EQ(CLOSING.size(), 37u);
}

std::vector<std::string> DumpsIn(const std::string &folder)
{
    std::vector<std::string> dumps;
    // A folder that was never created counts as one without dumps; iterating over it would throw.
    // The order of the files is unspecified, so callers check that there is exactly one before
    // using it.
    if (!std::filesystem::is_directory(folder))
        return dumps;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".dmp")
            dumps.push_back(entry.path().string());
    }
    return dumps;
}

// The text of one section of a crash record ("" when it has none).
std::string Section(const std::string &record, const char *tag)
{
    if (record.compare(0, 8, "VRNDUMP1") != 0)
        return "";
    // After the 8-byte mark each section has a 4-byte tag, a 4-byte size and its data. A first
    // section of 100 bytes has its data at 16, and the next tag is at 116.
    for (size_t at = 8; at + 8 <= record.size();) {
        uint32_t size = 0;
        // Copied rather than read through a pointer, since a section can start at an unaligned
        // offset.
        std::memcpy(&size, record.data() + at + 4, 4);
        if (record.compare(at, 4, tag) == 0)
            return record.substr(at + 8, size);
        at += 8 + size;
    }
    return "";
}

// Runs fn in a child process that ends with 0 when fn returns; gives the wait status.
template <class Fn> int RunInChild(Fn &&fn)
{
    // Empties the output buffers before the fork, or the child would hold a copy of pending text
    // and could print it a second time.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's own thread is its main thread.
        Sys_InitMainThread();
        // The child's crash messages go nowhere, so they do not mix with the test's own output.
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        fn();
        // Skips the exit handlers and static destructors that the child inherited from the test
        // process.
        _exit(0);
    }
    // If waitpid fails, -1 stays, and WIFEXITED is false for it, so the callers' first assertion
    // catches that as well.
    int status = -1;
    waitpid(pid, &status, 0);
    return status;
}

// Being volatile, it must be read on every call, so the compiler cannot take the recursion for
// endless and change it.
volatile bool g_keepRecursing = true;

// Each call needs a frame of its own with at least 1024 bytes, so an 8 MiB stack is used up in
// fewer than 8192 calls. Reading frame[0] after the inner call keeps the recursion from becoming a
// loop.
__attribute__((noinline)) int Overflow(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return g_keepRecursing ? Overflow(depth + 1) + frame[0] : frame[0];
}

// Gives each test a dump file and the registered upload settings. Those dvars belong to the
// process, so TearDown turns the upload off again and clears the host before another test can run.
class MinidumpUploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        // Must come before any Set, which finds the dvars by name.
        Sys_RegisterMinidumpDvars();
        m_dump = m_folder.Path() + "/test.dmp";
        // The content only looks like a record at its start. The upload sends a file's bytes as
        // they are, so 3015 known bytes are enough to compare.
        m_content = std::string("VRNDUMP1INFO") + std::string(3000, '\x01') + "end";
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before anything reads it.
        std::ofstream(m_dump, std::ios::binary) << m_content;
    }
    void TearDown() override
    {
        Set("sys_dumpUpload", "0");
        Set("sys_dumpUploadHost", "");
        Set("sys_dumpUploadToken", "3f0a7c19e2b84d6605c9a1f7b3e28d40");
    }
    static void Set(const char *name, const std::string &value)
    {
        Dvar_SetFromStringByName(name, value.c_str());
    }

    TempFolder m_folder{"vrn_minidump_upload"};
    std::string m_dump;
    std::string m_content;
};

} // namespace

TEST_F(MinidumpUploadTest, UploadNeedsTheSettingAndAUsableHost)
{
    HttpLoopbackServer server;
    ASSERT_TRUE(server.Listening());
    // The host is already usable here, so only the switch can be the reason for the first refusal.
    Set("sys_dumpUploadHost", server.Url());
    EXPECT_FALSE(Sys_UploadMinidump(m_dump.c_str())) << "off by default";
    Set("sys_dumpUpload", "1");
    // No host at all, a space inside it and a control character: each is refused although the
    // upload is on.
    for (const char *host : {"", "127.0.0.1 :80", "http://host\x01"}) {
        Set("sys_dumpUploadHost", host);
        EXPECT_FALSE(Sys_UploadMinidump(m_dump.c_str())) << host;
    }
    // Without a scheme the host is asked over HTTPS, which a plain server does not speak.
    Set("sys_dumpUploadHost", "127.0.0.1:" + std::to_string(server.Port()));
    EXPECT_FALSE(Sys_UploadMinidump(m_dump.c_str()));
    // Covers every attempt above, the one over HTTPS included: none arrived as a request.
    EXPECT_TRUE(server.Requests().empty());

    // The slash at the end must not be doubled in the request line, which ExpectForm compares from
    // its first character.
    Set("sys_dumpUploadHost", server.Url() + "/");
    Set("sys_dumpUploadToken", "0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(Sys_UploadMinidump(m_dump.c_str()));
    ASSERT_EQ(server.Requests().size(), 1u);
    ExpectForm(server.Requests()[0], m_dump, m_content, "0123456789abcdef0123456789abcdef");
    // The settings have just worked, so this failure comes from the missing file alone.
    EXPECT_FALSE(Sys_UploadMinidump((m_dump + ".missing").c_str()));
}

TEST_F(MinidumpUploadTest, RedirectLocationIsPrintedNeverOpened)
{
    // A redirect counts as a successful upload. The escape byte in its address would let a server
    // control the terminal, so it is shown as '?'.
    HttpLoopbackServer redirect("HTTP/1.0 302 Found\r\nLocation: https://dumps.example/view/7\x1b[2J\r\n"
                                "Content-Length: 0\r\n\r\n");
    HttpLoopbackServer refusing("HTTP/1.0 500 Server Error\r\nContent-Length: 0\r\n\r\n");
    Set("sys_dumpUpload", "1");
    Set("sys_dumpUploadHost", redirect.Url());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Sys_UploadMinidump(m_dump.c_str()));
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown, "Dump uploaded: Your crash dump was successfully uploaded to 'https://dumps.example/view/7?[2J'\n");
    Set("sys_dumpUploadHost", refusing.Url());
    // A refusal makes the upload fail after a single request, without a second try.
    EXPECT_FALSE(Sys_UploadMinidump(m_dump.c_str()));
    EXPECT_EQ(refusing.Requests().size(), 1u);
}

TEST(MinidumpCrash, FaultsAndFailedAssertsEndInARecord)
{
    EngineEnv_InitCore();
    TempFolder folder("vrn_minidump_crash");
    // The two faults are recorded with their signal and code 0. A failed assertion raises no
    // signal, so its record holds signal 0 and code 1.
    struct Case {
        const char *name;
        void (*crash)();
        int signalNumber;
        uint32_t code;
    } cases[] = {
        {"fault", [] { raise(SIGSEGV); }, SIGSEGV, 0},
        {"stack overflow", [] { Overflow(0); }, SIGSEGV, 0},
        {"failed assert", [] { ASSERT(1 == 2); }, 0, 1},
    };
    for (const Case &c : cases) {
        // The case's index in the array names its folder, so each child's single dump is counted
        // apart from the others.
        const std::string dumps = folder.Path() + "/" + std::to_string(&c - cases) + "/new/dumps";
        const int status = RunInChild([&] {
            // Installed in the child only, which leaves the test process's own signal handling
            // alone.
            Sys_InstallMinidumpHandler(false);
            // "dumpdir" creates the folders it is given.
            Cmd_ExecuteLineNoItem(0, 0, ("dumpdir " + dumps).c_str());
            c.crash();
        });
        // A child killed by the signal itself would not count as exited, so this shows that the
        // handler took the crash and ended the process.
        ASSERT_TRUE(WIFEXITED(status)) << c.name << " status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 255) << c.name;
        const std::vector<std::string> found = DumpsIn(dumps);
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_TRUE(std::regex_search(found[0], std::regex("/vrn_tests\\.[^./]+\\.#32\\.CL#1511408\\.[0-9]+\\.dmp$")))
            << found[0];
        const std::string record = ReadWholeFile(found[0]);
        const std::string info = Section(record, "INFO");
        EXPECT_NE(info.find("signal " + std::to_string(c.signalNumber) + "\n"), std::string::npos) << info;
        char code[32];
        std::snprintf(code, sizeof(code), "exception 0x%08x\n", c.code);
        EXPECT_NE(info.find(code), std::string::npos) << info;
        EXPECT_FALSE(Section(record, "MAPS").empty()) << c.name;
        // A missing section gives an empty string, and four bytes or fewer do not pass either.
        EXPECT_GT(Section(record, "STKM").size(), 4u) << c.name;
        EXPECT_NE(Section(record, "STAK").find("vrn_tests:    "), std::string::npos) << c.name;
    }
}

TEST(MinidumpCrash, NodumpFaultIsAFatalError)
{
    EngineEnv_InitCore();
    // Same fault as in the test above, but the reporting filter ends the process with 1 where the
    // minidump handler gives 255.
    const int status = RunInChild([] {
        Sys_InstallReportingExceptionFilter();
        raise(SIGSEGV);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the fatal-error exit";
}

TEST(MinidumpCrash, ServerCrashUploadsOnlyWhenEnabled)
{
    TempFolder game("vrn_minidump_e2e");
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, game.Path()));
    HttpLoopbackServer collector;
    ASSERT_TRUE(collector.Listening());
    const std::string dumps = game.Path() + "/identities/crashe2e/dumps";
    // The run without upload goes first and both share one collector, so anything it sent would
    // show up when the second run expects exactly one request.
    for (bool upload : {false, true}) {
        std::vector<std::string> args = {"license:CRASHKEY", "env:dev", "clientPlatform:pc", "serverid:crashe2e",
                                         "autodump", "+set", "net_port", std::to_string(FreeLoopbackUdpPort()),
                                         "+set", "developer", "1"};
        if (upload) {
            // Quoted: "//" would begin a comment on the command line.
            for (const std::string &arg :
                 {std::string("+set"), std::string("sys_dumpUpload"), std::string("1"), std::string("+set"),
                  std::string("sys_dumpUploadHost"), "\"" + collector.Url() + "\""})
                args.push_back(arg);
        }
        args.emplace_back("+crash");
        // Clears the first run's record, so the one found below belongs to this run.
        std::filesystem::remove_all(dumps);
        ServerProcess server(VRN_SERVER_EXE, args, game.Path());
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.WaitForExit(E2E_STARTUP_TIMEOUT_MS)) << server.Output();
        ASSERT_TRUE(WIFEXITED(server.Status())) << server.Output();
        EXPECT_EQ(WEXITSTATUS(server.Status()), 255);
        const std::vector<std::string> found = DumpsIn(dumps);
        ASSERT_EQ(found.size(), 1u) << server.Output();
        const std::string record = ReadWholeFile(found[0]);
        EXPECT_NE(Section(record, "INFO").find("signal 11\n"), std::string::npos);
        // The stack text must name the function behind the command, not just hold addresses.
        EXPECT_NE(Section(record, "STAK").find("Com_Crash_f"), std::string::npos) << Section(record, "STAK");
        if (!upload)
            continue;
        // Requests are served in order: the one that came is the second run's.
        ASSERT_TRUE(collector.WaitForRequests(1, E2E_STEP_TIMEOUT_MS));
        const std::vector<HttpLoopbackRequest> requests = collector.Requests();
        ASSERT_EQ(requests.size(), 1u) << "autodump uploads nothing without the setting";
        // The uploaded bytes must equal the record on disk. No token is set on the command line,
        // so the expected one is the setting's default.
        ExpectForm(requests[0], found[0], record, "3f0a7c19e2b84d6605c9a1f7b3e28d40");
    }
}
