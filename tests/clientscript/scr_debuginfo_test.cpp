/*
 * Exercises script line tables, source lookup, live relinking, the unused-code listing and the
 * profiler against scripts built in memory. GscObjWriter assembles a script's bytes, AddScript
 * hands them over and LoadAll links them; line tables and source text travel separately, in
 * archives written to a temporary folder that stands in for the executable's directory. Archives
 * and the developer flag have to be in place before LoadAll when a test expects lines on the
 * loaded record. Developer flag, performance counter and profile modes are global, so the tests or
 * the fixture put them back.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "clientscript/scr_debuginfo.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_load_test_support.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_source.h"
#include "clientscript/scr_vm_threads.h"
#include "database/db_assettypes.h"
#include "qcommon/com_print.h"
#include "support/files_test_support.h"
#include "support/stream_pack_writer.h"
#include "support/win_exe_directory.h"
#include "universal/com_stream.h"
#include "win32/win_critsect.h"

namespace {

class ScriptDebugInfo : public ScriptLoadTest {
protected:
    void SetUp() override
    {
        ScriptLoadTest::SetUp();
        Stream_Init();
        // The process id keeps test processes running side by side out of each other's folder.
        // Tests within one process share the path, so TearDown has to empty it for the next one.
        m_dir = std::filesystem::temp_directory_path() / ("vrn_scrdebug_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir / "zone" / "dedicated");
        m_exeDirectory.emplace(m_dir.string());
    }
    void TearDown() override
    {
        // The directory override ends before the folder it points to is deleted.
        m_exeDirectory.reset();
        // With an error_code the removal reports failure instead of throwing, so the rest of
        // TearDown still runs.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
        gScrVarPub[kServer].developer = 0;
        ScriptLoadTest::TearDown();
    }
    // The stream is a temporary, so it is flushed and closed by the end of the statement and a
    // load right after this call finds the whole archive. Binary mode keeps newline bytes as they
    // are, and writing an existing name replaces that archive.
    void WriteArchive(const char *name, const std::vector<StreamPackWriterEntry> &entries)
    {
        const std::string pack = StreamPack_Build(entries);
        std::ofstream((m_dir / "zone" / "dedicated" / name).string(), std::ios::binary)
            .write(pack.data(), static_cast<std::streamsize>(pack.size()));
    }
    // Copies by range, so zero bytes inside a line table survive; building from a C string would
    // stop at the first one.
    static std::string Bytes(const std::vector<uint8_t> &bytes) { return std::string(bytes.begin(), bytes.end()); }
    // main(): wait 0.05 (waits times); level.v = value;
    static std::vector<uint8_t> WaitingFile(uint32_t key, int value, int waits = 1)
    {
        // The key and the code vary independently, which the relink test relies on: equal keys
        // with different values, or a new key with another number of waits.
        GscObjWriter w("maps/mp/live.gsc", key);
        w.Export("main");
        w.Code().Op(OP_CheckParams);
        for (int i = 0; i < waits; ++i) {
            w.Code().PushFloat(0.05f);
            w.Code().Op(OP_Wait);
        }
        SetLevelField(w, "v", value);
        w.Code().Op(OP_End);
        return w.Build();
    }

    std::filesystem::path m_dir;
    std::optional<ExeDirectoryScope> m_exeDirectory;
};

// main calls missing() on its second and third lines; with defined, the file also has it.
std::vector<uint8_t> LinesFile(const char *name, bool defined, uint32_t lines[3])
{
    GscObjWriter w(name);
    w.Export("main");
    // Each offset is taken before its line's first opcode is written, so it marks where the line
    // starts. The caller feeds these offsets to GscGdb_Build.
    lines[0] = w.HereOffset();
    w.Code().Op(OP_CheckParams);
    for (int i = 1; i < 3; ++i) {
        lines[i] = w.HereOffset();
        w.Code().Op(OP_PushCallMarker);
        w.Import(GSC_IMPORT_FUNCTION_CALL, "missing", "", 0);
        w.Code().Op(OP_Pop);
    }
    w.Code().Op(OP_End);
    // Written after main, so the offsets already stored in lines do not depend on whether the
    // function is defined. Without it both calls stay unresolved and linking fails.
    if (defined) {
        w.Export("missing");
        w.Code().Op(OP_End);
    }
    return w.Build();
}

// A file with three lines of code and their source, loaded in developer mode: lines and source
// text come from the archives beside the fast files.
TEST_F(ScriptDebugInfo, LinesAndSourcesComeFromTheArchives)
{
    uint32_t lines[3];
    const ScriptParseTree *tree = AddScript("maps/mp/lines.gsc", LinesFile("maps/mp/lines.gsc", true, lines));
    // Archive entries use backslashes, and the line table adds ".gdb" to the script's full name,
    // while the script itself is registered with forward slashes.
    WriteArchive("scriptgdb.clump",
                 {{"maps\\mp\\lines.gsc.gdb", Bytes(GscGdb_Build({lines[0], lines[1], lines[2]}))}});
    WriteArchive("scriptsrc.clump", {{"maps\\mp\\lines.gsc", "main()\n{\n    missing();\n"}});
    // Set before LoadAll, because the line table and source are expected on the record straight
    // after loading.
    gScrVarPub[kServer].developer = 1;
    ASSERT_EQ(LoadAll({"maps/mp/lines"}), "");
    const objFileInfo_t *record = Scr_FindObjFileByName(kServer, "maps/mp/lines.gsc");
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->lineCount, 3);
    const char *code = reinterpret_cast<const char *>(tree->buffer);
    // Line numbers from a code position count from zero. One byte before the first line belongs to
    // no line and gives -1; one byte past the start of the third line still gives 2.
    EXPECT_EQ(Scr_GetLineNumForCodePos(record, code + lines[0] - 1), -1);
    EXPECT_EQ(Scr_GetLineNumForCodePos(record, code + lines[2] + 1), 2);
    EXPECT_EQ(Scr_GetLineNumForCodePos(nullptr, code + lines[0]), -1);
    EXPECT_EQ(Scr_GetCodePosForLine(record, 9), code + lines[2]);
    EXPECT_EQ(Scr_GetCodePosForFileLine(kServer, "MAPS/MP/LINES.GSC", 2), code + lines[1]);
    EXPECT_EQ(Scr_GetCodePosForFileLine(kServer, "maps/mp/nothere.gsc", 2), nullptr);

    const char *file;
    int line;
    const char *source;
    Scr_GetCodePosInfo(kServer, code + lines[2], &file, &line, &source);
    EXPECT_STREQ(file, "maps/mp/lines.gsc");
    EXPECT_EQ(line, 2);
    EXPECT_STREQ(source, "    missing();");
    EXPECT_EQ(record->sourceText, nullptr) << "the source goes again after the report";
    // The address of a local variable lies in no script's code, which exercises the fallback file,
    // line and source.
    Scr_GetCodePosInfo(kServer, reinterpret_cast<const char *>(&line), &file, &line, &source);
    EXPECT_STREQ(file, "<ERROR>");
    EXPECT_EQ(line, -1);
    EXPECT_STREQ(source, "\n");
    CmdPrintCapture prints;
    Scr_PrintPrevCodePos(kServer, CON_CHANNEL_SCRIPT, code + lines[1] + 1, 0);
    EXPECT_TRUE(prints.Saw("\tfile 'maps/mp/lines.gsc', line 2 :: {\n"));
}

// The lines of a link error come from the line archive of the game folders'
// "zone_source/english", not from the one beside the fast files.
class ScriptLinkErrorLines : public ScriptDebugInfo {
protected:
    void SetUp() override
    {
        // The file system starts before the base fixture and stops after it, so it is available
        // for the whole time scripts are loaded.
        m_files.Begin({.clearHunk = false});
        ScriptDebugInfo::SetUp();
    }
    void TearDown() override
    {
        ScriptDebugInfo::TearDown();
        m_files.Stop();
    }
    FilesTestFileSystem m_files;
};

TEST_F(ScriptLinkErrorLines, ComeFromTheGameFoldersArchive)
{
    uint32_t lines[3];
    AddScript("maps/mp/lines.gsc", LinesFile("maps/mp/lines.gsc", false, lines));
    const std::string entry = "maps\\mp\\lines.gsc.gdb";
    // Beside the fast files the references would lie on lines 1 and 2.
    WriteArchive("scriptgdb.clump", {{entry, Bytes(GscGdb_Build({lines[1], lines[2]}))}});
    // The table beside the fast files would have given "1,2", so "1,1" shows that it was not
    // consulted.
    EXPECT_NE(LoadAll({"maps/mp/lines"}).find("at lines 1,1 ****"), std::string::npos)
        << "without a game folder archive every reference counts as line 1";
    // Unloads the scripts of the failed attempt, so the next LoadAll links the file afresh and
    // looks up its lines again.
    Scr_FreeScripts(kServer, SCR_SYS_GAME, true);

    m_files.Write("main_shared/zone_source/english/scriptgdb.clump",
                  StreamPack_Build({{entry, Bytes(GscGdb_Build({lines[0], lines[1], lines[2]}))}}));
    // The calls start at lines[1] and lines[2], entries 1 and 2 of the table, and the message
    // counts from one: 2,3.
    EXPECT_NE(LoadAll({"maps/mp/lines"}).find("\"missing\" with 0 parameters in \"maps/mp/lines.gsc\" at lines 2,3 ****"),
              std::string::npos);
}

// Without archives (optional developer files) the files load without lines, and nothing reports
// the missing archive.
TEST_F(ScriptDebugInfo, MissingArchivesLoadFilesWithoutLinesQuietly)
{
    GscObjWriter w("maps/mp/plain.gsc");
    BeginFunction(w, "main");
    w.Code().Op(OP_End);
    AddScript(w, "maps/mp/plain.gsc");
    ASSERT_EQ(LoadAll({"maps/mp/plain"}), "");
    // Capturing starts after the load, so the check covers what the explicit Scr_LoadGdbFile call
    // prints.
    CmdPrintCapture prints;
    Scr_LoadGdbFile(kServer);
    EXPECT_FALSE(prints.Saw("scriptgdb.clump")) << prints.Text();
    const objFileInfo_t *record = Scr_FindObjFileByName(kServer, "maps/mp/plain.gsc");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->lineCount, 0);
}

// A new build of a loaded file replaces it while a thread waits in it; the thread resumes at the
// new build's wait. Builds that cannot replace it are refused with the debugger's replies.
TEST_F(ScriptDebugInfo, RelinkingReplacesALoadedFile)
{
    AddScript("maps/mp/live.gsc", WaitingFile(1, 1));
    ASSERT_EQ(LoadAll({"maps/mp/live"}), "");
    // Runs main up to its wait. Freeing the returned id gives up only the caller's hold; the
    // thread stays suspended and finishes in the frames further down.
    Scr_FreeThread(kServer, Scr_ExecThread(kServer, Scr_GetFunctionHandle(kServer, "maps/mp/live", "main", nullptr, true), 0));

    const std::vector<uint8_t> gdb = GscGdb_Build({GscObjWriter::kCodeOffset + 4});
    // Same key as the loaded build but another value: the refusal shows that the key, not the
    // code, decides whether a build counts as different.
    const std::vector<uint8_t> same = WaitingFile(1, 9);
    EXPECT_STREQ(Scr_QueueRelinkObjFile(kServer, same.data(), static_cast<int>(same.size()), gdb.data(),
                                        static_cast<int>(gdb.size())),
                 "Updated object file does not differ from current version\n");
    std::vector<uint8_t> badMagic = gdb;
    // Changes one byte of the line table only; the object file stays valid, so the refusal comes
    // from the table.
    badMagic[3] = 0;
    EXPECT_STREQ(Scr_QueueRelinkObjFile(kServer, same.data(), static_cast<int>(same.size()), badMagic.data(),
                                        static_cast<int>(badMagic.size())),
                 "Incorrect gsc/gdb version number or magic\n");
    GscObjWriter stranger("maps/mp/stranger.gsc", 5);
    stranger.Export("main");
    stranger.Code().Op(OP_End);
    const std::vector<uint8_t> strangerBytes = stranger.Build();
    EXPECT_STREQ(Scr_QueueRelinkObjFile(kServer, strangerBytes.data(), static_cast<int>(strangerBytes.size()),
                                        gdb.data(), static_cast<int>(gdb.size())),
                 "Couldn't locate object file for replacement in current working set\n");
    // None of the three refused builds entered the queue, so there is nothing to process and no
    // reply.
    EXPECT_EQ(Scr_ProcessRelinkQueue(kServer), nullptr);

    // Queueing accepts this build because its key is new. The failure shows only when the queue is
    // processed: it has two waits where the loaded build, with a thread suspended in it, has one.
    const std::vector<uint8_t> moreWaits = WaitingFile(2, 2, 2);
    EXPECT_STREQ(Scr_QueueRelinkObjFile(kServer, moreWaits.data(), static_cast<int>(moreWaits.size()), gdb.data(),
                                        static_cast<int>(gdb.size())),
                 "Queued file for dynamic re-linking\n");
    EXPECT_STREQ(Scr_ProcessRelinkQueue(kServer), "Updated object failed due to linking errors\n");

    // Uses key 2 again. It is still accepted as different, so the failed build did not become the
    // current version.
    const std::vector<uint8_t> next = WaitingFile(2, 2);
    EXPECT_STREQ(Scr_QueueRelinkObjFile(kServer, next.data(), static_cast<int>(next.size()), gdb.data(),
                                        static_cast<int>(gdb.size())),
                 "Queued file for dynamic re-linking\n");
    EXPECT_STREQ(Scr_ProcessRelinkQueue(kServer), "New object file dynamically re-linked successfully\n");
    const objFileInfo_t *record = Scr_FindObjFileByName(kServer, "maps/mp/live.gsc");
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->activeVersion, record->baseVersion);
    EXPECT_EQ(record->lineCount, 1);
    // The thread was suspended in the build that stores 1. After its wait it stores 2, so it went
    // on in the new code.
    Frame();
    Frame();
    EXPECT_EQ(FieldInt("v"), 2);
    // The handle is looked up again after the swap, so this run starts from whatever the name
    // resolves to now.
    Run(Scr_GetFunctionHandle(kServer, "maps/mp/live", "main", nullptr, true));
    Frame();
    Frame();
    EXPECT_EQ(FieldInt("v"), 2);
}

// "deadcode" lists the functions nothing references; one found through a function handle counts
// as used.
TEST_F(ScriptDebugInfo, DeadcodeListsUnreferencedFunctions)
{
    GscObjWriter w("maps/mp/dead.gsc");
    // Nothing in the file calls main, so it is listed beside orphan, entry point or not.
    w.Export("main");
    w.Code().Op(OP_PushCallMarker);
    w.Import(GSC_IMPORT_FUNCTION_CALL, "helper", "", 0);
    w.Code().Op(OP_Pop);
    w.Code().Op(OP_End);
    w.Export("helper");
    w.Code().Op(OP_End);
    w.Export("orphan");
    w.Code().Op(OP_End);
    w.Export("handled");
    w.Code().Op(OP_End);
    AddScript(w, "maps/mp/dead.gsc");
    ASSERT_EQ(LoadAll({"maps/mp/dead"}), "");
    // The result is dropped on purpose: the lookup alone keeps "handled" off the list.
    Scr_GetFunctionHandle(kServer, "maps/mp/dead", "handled", nullptr, true);
    CmdPrintCapture prints;
    Scr_Deadcode_f();
    EXPECT_TRUE(prints.Saw("SERVER UNUSED CODE\n------------\nmaps/mp/dead.gsc\n{\n\tmain\n\torphan\n}\nCLIENT UNUSED "
                           "CODE\n------------\n"))
        << prints.Text();
}

// Shared by both profiling tests and not reset between them, so only differences between readings
// mean anything.
int64_t s_counter;
int64_t TestCounter()
{
    return s_counter;
}

// A threshold capture reports the first frame whose time in script exceeds it and then ends; a
// single-frame capture reports its frame.
// A thread resumed after its wait charges its function's record again; the call counts once.
TEST_F(ScriptDebugInfo, AResumedThreadChargesItsFunctionsRecord)
{
    AddScript("maps/mp/live.gsc", WaitingFile(0, 5));
    ASSERT_EQ(LoadAll({"maps/mp/live"}), "");
    unsigned int key = 0;
    const char *main = Scr_GetFunctionHandle(kServer, "maps/mp/live", "main", &key, true);
    scrProfileInfo_t *record = Scr_GetProfileInfoFromCodePos(kServer, main);
    ASSERT_TRUE(record);
    // Every read of the counter is 5 ticks after the one before.
    Sys_SetTestPerformanceCounter([] { return s_counter += 5; });
    Scr_SetProfileMode(kServer, 0, 0);
    Scr_ProfileBeginFrame(kServer);
    Run(main);
    // The call has run as far as its wait. Whatever is added later must come from the resumed
    // part.
    const uint32_t beforeWait = record->inclusiveTime;
    Frame();
    Frame();
    EXPECT_EQ(FieldInt("v"), 5);
    EXPECT_EQ(record->callCount, 1u);
    EXPECT_GT(record->inclusiveTime, beforeWait);
    // main calls no other script function, so no time is split off to a callee and both totals
    // agree.
    EXPECT_EQ(record->exclusiveTime, record->inclusiveTime);
    Scr_ClearProfileModes();
    Scr_ProfileEndFrame(kServer);
    // Drops the fake counter, which would otherwise stay in force for later tests in the process.
    Sys_SetTestPerformanceCounter(nullptr);
}

TEST_F(ScriptDebugInfo, ProfilingCapturesByMode)
{
    // The tick length has to be known before the conversion below divides by it, and it is set up
    // before the fake counter, which moves only when the test moves it.
    if (Sys_GetMsecPerRawTimerTick() <= 0.0)
        Sys_InitTimer();
    Sys_SetTestPerformanceCounter(TestCounter);
    // Adding 0.5 rounds to the nearest tick. At 0.0001 ms per tick this gives 10000, even if the
    // division lands slightly below.
    const int64_t perMs = static_cast<int64_t>(1.0 / Sys_GetMsecPerRawTimerTick() + 0.5);
    // Mode 2 with a limit of 5 ms: frames of 4 and 3 ms pass unreported and 6 ms is reported. The
    // first two add up to 7, so time is judged per frame and not accumulated.
    Scr_SetProfileMode(kServer, 2, 5);
    const int64_t frames[] = {4 * perMs, 3 * perMs, 6 * perMs};
    const bool reported[] = {false, false, true};
    for (int i = 0; i < 3; ++i) {
        Scr_ProfileBeginFrame(kServer);
        EXPECT_TRUE(Scr_IsProfiling(kServer)) << i;
        Scr_AddTimeInScript(kServer, frames[i]);
        s_counter += frames[i];
        EXPECT_EQ(Scr_ProfileEndFrame(kServer), reported[i]) << i;
        // Profiling is off between frames even while the capture is still waiting for a slow one;
        // the next begin call turns it on again.
        EXPECT_FALSE(Scr_IsProfiling(kServer)) << i;
    }
    Scr_ProfileBeginFrame(kServer);
    EXPECT_FALSE(Scr_IsProfiling(kServer)) << "the threshold capture ended";
    // Mode 1 needs no limit: its one frame is reported although no script time was added, and the
    // state then returns to 0.
    Scr_SetProfileMode(kServer, 1, 0);
    Scr_ProfileStartFrameTimer(kServer);
    EXPECT_EQ(Scr_ProfileGetState(kServer), SCR_PROFILE_CAPTURING | SCR_PROFILE_SINGLE_FRAME);
    EXPECT_TRUE(Scr_ProfileEndFrame(kServer));
    EXPECT_EQ(Scr_ProfileGetState(kServer), 0u);
    Sys_SetTestPerformanceCounter(nullptr);
}

} // namespace
