// Assertion reports: stacks resolved from fixture .map files and from the test program's own
// symbol table, the .map format errors, the report text, and the handler's end of the process
// (run in a child so that this process goes on).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "qcommon/com_buildinfo.h"
#include "support/engine_env.h"
#include "support/map_file_writer.h"
#include "support/win_exe_directory.h"
#include "universal/assertive.h"
#include "win32/win_shared.h"

// A test captures the stack at a known call site, has it resolved by a .map file or by the
// program's own symbols, and reads the outcome back through Assert_GetStackTable or as formatted
// text. The stack table is shared state: a capture must come before the resolving step, and a new
// capture drops the names found for the last one. Code that is expected to end the process goes
// through RunInChild instead, which gives back the exit status and the printed output for the test
// to examine.
extern "C" __attribute__((noinline)) int AssertElfSite()
{
    // The volatile local has to be read again after the call, so the call cannot become a tail
    // call and this function's frame is still on the stack during the capture.
    volatile int count = Assert_CaptureStack(0);
    return count;
}

namespace {

// Must stay out of line: SiteRva measures this function's address, and the captured return address
// has to lie just behind it for the fixture's records to match.
__attribute__((noinline)) int MapFixtureSite()
{
    volatile int count = Assert_CaptureStack(0);
    return count;
}

// Asks the dynamic loader which image holds the site and takes that image's load address. The
// result fits 32 bits only where the image is loaded below 4 GB.
uint32_t ImageBase()
{
    Dl_info info;
    dladdr(reinterpret_cast<void *>(&MapFixtureSite), &info);
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.dli_fbase));
}

// The site's offset from the load address; for example, a site at 0x08050010 in an image at
// 0x08048000 gives 0x8010.
uint32_t SiteRva()
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&MapFixtureSite)) - ImageBase();
}

// The fixture of the site: a public symbol and two line records at its first bytes.
MapFixture SiteFixture()
{
    MapFixture fixture;
    fixture.publics = {{"?MapFixtureSite@@YAHXZ", SiteRva(), "map_site.obj"}};
    // This symbol lies 0x100000 above the site, so a lookup that picks the nearest symbol at or
    // below the captured address must pass it over.
    fixture.statics = {{"_far_static", SiteRva() + 0x100000, "other.obj"}};
    fixture.lineSections = {{"c:\\src\\map_site.obj(c:\\src\\game\\map_site.cpp)", {{41, SiteRva()}, {42, SiteRva() + 1}}}};
    // The code segment reaches past the site and the static, however large this program's image.
    if (fixture.codeLength < SiteRva() + 0x200000)
        fixture.codeLength = SiteRva() + 0x200000;
    return fixture;
}

// A folder below the executable's folder, as Assert_LoadMapSymbols takes it; the executable's
// folder is one of the test's own while it lives.
class ExeSubfolder {
public:
    ExeSubfolder()
        : m_root(std::filesystem::temp_directory_path() / ("vrn_exe_" + std::to_string(getpid()))),
          m_exeDirectory(m_root.string())
    {
        // Path() asks for the executable's folder, so this has to run after m_exeDirectory has
        // redirected it. The members are initialised in declaration order, which puts m_root
        // before the scope that uses it.
        std::filesystem::create_directories(Path());
    }
    // The body runs before the members are destroyed, so the tree goes while the redirection still
    // holds. With the error code, a failed removal does not throw out of the destructor.
    ~ExeSubfolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    std::string Path() const { return std::string(Sys_GetExeDirectory()) + "/" + m_name; }
    const std::string &Name() const { return m_name; }
    void Write(const std::string &file, const std::string &text) const
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // load follows. Binary mode keeps the line ends as the fixture wrote them.
        std::ofstream(Path() + "/" + file, std::ios::binary) << text;
    }

private:
    std::filesystem::path m_root;
    ExeDirectoryScope m_exeDirectory;
    std::string m_name = "map_fixture";
};

// Parses the text as the module's .map file; gives the message box it showed ("" when none).
std::string ParseMapText(const std::string &text, bool *parsed = nullptr)
{
    // The stream reads the string's own buffer, so text must outlive it; opened for reading only,
    // it never writes through the cast pointer.
    FILE *file = fmemopen(const_cast<char *>(text.data()), text.size(), "rb");
    testing::internal::CaptureStderr();
    const bool ok = Assert_ParseMapFile(file, ImageBase(), "vrn_tests");
    const std::string shown = testing::internal::GetCapturedStderr();
    std::fclose(file);
    if (parsed)
        *parsed = ok;
    return shown;
}

std::string FormattedStack()
{
    char buffer[8192];
    Assert_FormatStack(sizeof(buffer), buffer);
    return buffer;
}

struct ChildRun {
    // Stays -1 if the pipe cannot be made. WIFEXITED is false for that value, so the callers'
    // first check fails.
    int status = -1;
    std::string output;
};

// Runs fn in a child process with its output on a pipe; the child ends with 0 if fn returns.
template <class Fn> ChildRun RunInChild(Fn &&fn)
{
    ChildRun run;
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    // Text still buffered at the fork would be copied into the child and turn up in its captured
    // output.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        fn();
        // _exit flushes no stdio buffers, so this is done by hand; it also skips the exit handlers
        // inherited from the test program.
        std::fflush(nullptr);
        _exit(0);
    }
    // While the parent holds a write end, read never reports the end of the pipe and the loop
    // below would hang.
    close(fds[1]);
    char buffer[4096];
    ssize_t got;
    // The pipe is drained before waitpid, since a child that fills it blocks until somebody reads.
    while ((got = read(fds[0], buffer, sizeof(buffer))) > 0)
        run.output.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    waitpid(pid, &run.status, 0);
    return run;
}

} // namespace

TEST(AssertReport, MapFileNamesFunctionSourceAndLineOfTheSite)
{
    EngineEnv_InitCore();
    ExeSubfolder folder;
    folder.Write("vrn_tests.map", MapFixture_Text(SiteFixture()));
    // A map named after a module that is not in the process must not disturb the entries of the
    // one that is.
    folder.Write("not_loaded_module.map", MapFixture_Text(MapFixture()));
    MapFixtureSite();
    Assert_LoadMapSymbols(folder.Name().c_str());
    int count = 0;
    const AssertStackEntry *entries = Assert_GetStackTable(&count);
    ASSERT_GT(count, 1);
    EXPECT_STREQ(entries[0].module, "vrn_tests");
    EXPECT_STREQ(entries[0].function, "?MapFixtureSite@@YAHXZ");
    EXPECT_STREQ(entries[0].object, "map_site.obj");
    EXPECT_STREQ(entries[0].sourceFile, "map_site.cpp");
    EXPECT_EQ(entries[0].line, 42);
    EXPECT_NE(FormattedStack().find("vrn_tests:    ?MapFixtureSite@@YAHXZ        ...map_site.cpp, line 42\n"),
              std::string::npos)
        << FormattedStack();
}

TEST(AssertReport, LineEndsAndMissingSectionsOfTheMapFile)
{
    EngineEnv_InitCore();
    MapFixture fixture = SiteFixture();
    fixture.crlf = false;
    fixture.statics.clear();
    MapFixtureSite();
    bool parsed = false;
    EXPECT_EQ(ParseMapText(MapFixture_Text(fixture), &parsed), "");
    EXPECT_TRUE(parsed);
    int count = 0;
    const AssertStackEntry *entries = Assert_GetStackTable(&count);
    EXPECT_EQ(entries[0].line, 42);
    EXPECT_STREQ(entries[0].function, "?MapFixtureSite@@YAHXZ");

    // Without the load address line the file is given up without a message.
    MapFixtureSite();
    EXPECT_EQ(ParseMapText("just text\r\n", &parsed), "");
    EXPECT_FALSE(parsed);
    // The capture just before cleared the names from the first half, so an empty module shows that
    // the parser filled in nothing.
    EXPECT_STREQ(Assert_GetStackTable(&count)[0].module, "");
}

TEST(AssertReport, MapFormatErrorsAreShownAndStopTheFile)
{
    EngineEnv_InitCore();
    const std::string good = MapFixture_Text(SiteFixture());
    struct Case {
        std::string text;
        const char *error;
        bool moduleNamed; // the segments were read before the error
    } cases[] = {
        {MapFixture_Replace(good, " 0001:00000000 10000000H .text                   CODE", " 0001:00000000 10000000H .text"),
         "Unknown line format in the segments section", false},
        {MapFixture_Replace(good, "<linker-defined>\r\n", "<linker-defined>\r\n 0001:00000010       _broken\r\n"),
         "Unknown line format in the public symbols section", true},
        {MapFixture_Replace(good, " 0000:00000000       ___ImageBase               00400000     <linker-defined>",
                            " 0000:00000000       ___ImageBase               00400000 "),
         "Couldn't parse file name in the public symbols section", true},
        {MapFixture_Replace(good, " Static symbols\r\n\r\n", " Static symbols\r\n\r\n 0001:00000010\r\n"),
         "Unknown line format in the static symbols section", true},
        {MapFixture_Replace(good, "map_site.obj(c:", "map_site.obj c:"),
         "Couldn't find '(' for the name of the source file in line number section", true},
        {MapFixture_Replace(good, "map_site.cpp)", "map_site.cpp"),
         "Couldn't find ')' for the name of the source file in line number section", true},
        {MapFixture_Replace(good, "Line numbers for", "Lines for"), "Expected line number section", true},
        {good + "Line numbers for a(b.cpp) segment .text\r\n\r\n    12 0001:00000010    13\r\n",
         "unknown line format in the line number section", true},
    };
    for (const Case &c : cases) {
        // Captured anew for each case, so that a module name left by the previous one cannot
        // satisfy the check below.
        MapFixtureSite();
        bool parsed = true;
        const std::string shown = ParseMapText(c.text, &parsed);
        EXPECT_FALSE(parsed) << c.error;
        // Compared whole, so a second message after the first error would fail the case.
        EXPECT_EQ(shown, std::string("\n.map parse error\n") + c.error + "\n") << c.error;
        int count = 0;
        EXPECT_STREQ(Assert_GetStackTable(&count)[0].module, c.moduleNamed ? "vrn_tests" : "") << c.error;
    }
}

TEST(AssertReport, ProgramSymbolsNameFramesWithoutAMapFile)
{
    EngineEnv_InitCore();
    AssertElfSite();
    Assert_ResolveStack();
    int count = 0;
    const AssertStackEntry *entries = Assert_GetStackTable(&count);
    ASSERT_GT(count, 1);
    EXPECT_STREQ(entries[0].module, "vrn_tests");
    EXPECT_STREQ(entries[0].function, "AssertElfSite");
    // The symbol table gives no source file, and the formatted line ends in an address instead of
    // a line number.
    EXPECT_STREQ(entries[0].sourceFile, "");
    const std::string stack = FormattedStack();
    EXPECT_NE(stack.find("vrn_tests:    AssertElfSite, address "), std::string::npos) << stack;
    EXPECT_NE(stack.find("libc.so.6:    "), std::string::npos) << stack;

    // The combined step Com_Error prints with: the first entry is the caller's call.
    char buffer[8192];
    EXPECT_GT(Assert_FormatCurrentStack(0, buffer, sizeof(buffer)), 0);
    EXPECT_NE(std::string(buffer).find("vrn_tests:    "), std::string::npos);
}

TEST(AssertReport, ReportTextHoldsEachPartInOrder)
{
    EngineEnv_InitCore();
    // With an empty table the report has no stack part, so the expected text can be given in full.
    Assert_ClearStack();
    char report[ASSERT_MESSAGE_SIZE];
    const int length = Assert_BuildReport("", 12, report, "(x == 1)", "src/a.cpp", 0, sizeof(report));
    const std::string expected = std::string("(x == 1)\n\n") + Sys_GetExePath() + "\nsrc/a.cpp:12\n" +
                                 Com_GetBuildName() + " " + Com_GetVersionString() + "\n";
    EXPECT_EQ(std::string(report), expected) << "an empty message is an empty line";
    EXPECT_EQ(length, static_cast<int>(expected.size()));
    // A size of 24 leaves 23 characters and the terminator: 10 for "<unknown>" and its line end, 2
    // for the message line, and 11 of the executable's path.
    Assert_BuildReport("m", 1, report, nullptr, nullptr, 0, 24);
    EXPECT_EQ(std::string(report), "<unknown>\nm\n" + std::string(Sys_GetExePath()).substr(0, 11));
}

TEST(AssertReport, FailedAssertPrintsShowsAndEndsTheProcess)
{
    EngineEnv_InitCore();
    const ChildRun run = RunInChild([] {
        int value = 2;
        ASSERT_MSG(value == 1, "value was %d", value);
    });
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    // An exit status keeps eight bits, so -1 reads as 255. RunInChild ends with 0 if the function
    // returns, so this also shows that the assert did not return.
    EXPECT_EQ(WEXITSTATUS(run.status), 255);
    const size_t begin = run.output.find("ASSERTBEGIN ----");
    ASSERT_NE(begin, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("(value == 1)\nvalue was 2\n", begin), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("ASSERTEND ----", begin), std::string::npos);
    EXPECT_NE(run.output.find("ASSERTION FAILURE... (this text is on the clipboard)\n(value == 1)"), std::string::npos)
        << "the dialog, answered with its default button";

    // With quit_on_error the process ends after the report, without the dialog.
    const ChildRun quit = RunInChild([] {
        // Set in the child's copy of memory, so the dvar is unchanged for later tests.
        EngineEnv_SetBool("quit_on_error", true);
        SANITY_CHECK(1 + 1 == 3);
    });
    ASSERT_TRUE(WIFEXITED(quit.status)) << quit.output;
    EXPECT_EQ(WEXITSTATUS(quit.status), 255);
    EXPECT_NE(quit.output.find("(1 + 1 == 3)"), std::string::npos) << quit.output;
    EXPECT_EQ(quit.output.find("SANITY CHECK FAILURE"), std::string::npos) << quit.output;
}
