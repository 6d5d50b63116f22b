// End to end: the server started as the run command starts it, in developer mode (where a script
// error that does not end the map is reported), from a folder whose fast files are the sample's
// except the sample map's level script, which divides by zero when the operator sets "e2e_fault"
// at the console. The operator's console shows the whole runtime error report, every line of it
// as the console log has it, and the server goes on.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clientscript/scr_opcodes.h"
#include "support/child_process.h"
#include "support/e2e_wait.h"
#include "support/gsc_function_writer.h"
#include "support/sample_game_scripts.h"
#include "support/sample_map.h"
#include "support/sample_zones.h"
#include "support/scr_gscobj_writer.h"
#include "support/server_process.h"

namespace {

namespace fs = std::filesystem;

constexpr char kFault[] = "e2e_fault";
constexpr char kBanner[] = "******* script runtime error *******\n";
constexpr char kClosing[] = "************************************\n";

// main() threads fault(): every 0.05 s, once kFault is 1, it is set back to 0 and 1 is divided
// by it.
GameScriptFile FaultingLevelScript()
{
    return SampleGameScripts_LevelThread("fault", [](GscObjWriter &w) {
        GscFunction f(w, "fault");
        f.Forever([&] {
            f.Wait(f.Float(0.05f));
            f.If(f.Binary(OP_Equal, f.DvarInt(kFault), f.Int(1)), [&] {
                f.Do(f.Call("setdvar", {f.Str(kFault), f.Str("0")}));
                f.SetLevel("quotient", f.Binary(OP_Divide, f.Int(1), f.DvarInt(kFault)));
            });
        });
        f.End();
    });
}

// The built server in a folder of its own beside the sample's fast files, with the zones given
// in place of the sample's of the same name (the server reads zone/ beside its executable).
bool ServerBesideZones(const fs::path &folder, const std::vector<SampleZone> &zones)
{
    std::error_code error;
    const fs::path built = fs::path(VRN_SERVER_EXE);
    fs::create_directories(folder, error);
    fs::create_hard_link(built, folder / built.filename(), error);
    if (error && !fs::copy_file(built, folder / built.filename(), error))
        return false;
    fs::copy(built.parent_path() / "zone", folder / "zone", fs::copy_options::recursive, error);
    if (error)
        return false;
    for (const SampleZone &zone : zones) {
        std::ofstream file(folder / "zone" / zone.folder / (zone.name + ".ff"), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char *>(zone.fastFile.data()), static_cast<std::streamsize>(zone.fastFile.size()));
        if (!file)
            return false;
    }
    return true;
}

// The lines of the first report in the text after from, banner to closing line; empty when none.
std::vector<std::string> ReportLines(const std::string &text, size_t from = 0)
{
    std::vector<std::string> lines;
    const size_t begin = text.find(kBanner, from);
    const size_t end = begin == std::string::npos ? begin : text.find(kClosing, begin);
    if (end == std::string::npos)
        return lines;
    for (size_t at = begin; at <= end;) {
        const size_t next = text.find('\n', at);
        lines.push_back(text.substr(at, next - at));
        at = next + 1;
    }
    return lines;
}

TEST(ScriptErrorEndToEnd, TheConsoleShowsARuntimeErrorWholeAsTheLogHasIt)
{
    InChild([] {
        TempFolder folder("vrn_script_error_e2e");
        const std::string game = folder.Path() + "/game";
        const fs::path bin = fs::path(folder.Path()) / "bin";
        ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, game));
        ASSERT_TRUE(ServerBesideZones(bin, {SampleZones_MapZone(kSampleMapName, FaultingLevelScript())}));

        std::vector<std::string> args = QuietRunScriptArguments();
        args.push_back("+set developer 1");
        ServerProcess server((bin / fs::path(VRN_SERVER_EXE).filename()).string(), args, game, true);
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
        const size_t typed = server.Output().size();
        ASSERT_TRUE(server.Type(std::string("set ") + kFault + " 1"));
        ASSERT_TRUE(server.WaitFor(kBanner, E2E_STEP_TIMEOUT_MS, typed)) << server.Output();
        ASSERT_TRUE(server.WaitFor(kClosing, E2E_STEP_TIMEOUT_MS, server.Output().find(kBanner, typed)))
            << server.Output();
        // The server goes on.
        StatusTable status;
        EXPECT_TRUE(TypeStatus(server, &status)) << server.Output();
        EXPECT_EQ(kSampleMapName, status.map);
        ASSERT_TRUE(server.Type("quit"));
        ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
        EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();

        // The log's report: the banner, the message, the call stack with the faulting line of
        // the level script, the closing line.
        const std::string &out = server.Output();
        const std::vector<std::string> logged =
            ReportLines(ReadWholeFile(FindFileBelow(game + "/identities/local", "console_mp.log")));
        const auto logs = [&](const std::string &part) {
            return std::any_of(logged.begin(), logged.end(),
                               [&](const std::string &line) { return line.find(part) != std::string::npos; });
        };
        EXPECT_TRUE(logs("divide by 0"));
        EXPECT_TRUE(logs("******* Call stack *******"));
        EXPECT_TRUE(logs("file 'maps/mp/mp_room.gsc', line "));
        // Every line of it, in order, on the console (where another thread's print may come
        // between two), once.
        const std::vector<std::string> shown = ReportLines(out, typed);
        ASSERT_FALSE(shown.empty()) << out;
        size_t at = 0;
        for (const std::string &line : logged) {
            while (at < shown.size() && shown[at] != line)
                ++at;
            EXPECT_LT(at, shown.size()) << "not on the console: " << line << "\n" << out;
        }
        EXPECT_EQ(1, CountOf(out.substr(typed), kBanner)) << out;
    });
}

} // namespace
