/*
 * Checks how compiled script files are linked to builtins and to each other. Each test assembles
 * small files in memory, registers them as assets and runs a load session, whose raised error text
 * is empty on success. The results are then read from the patched code, from captured prints, or
 * from level fields that the scripts set when run. Registering an asset does not load it: a file
 * must be named in the load, included, or named by an import. Tests that load several times free
 * the scripts in between.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clientscript/scr_linker.h"
#include "clientscript/scr_load_test_support.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_objfile.h"
#include "database/db_assettypes.h"
#include "game/g_scr_builtins.h"

namespace {

// Builds the usual caller and setter files on top of the load-cycle fixture. File names are passed
// without an extension, as the loader takes them, and ".gsc" is added for the asset.
class ScriptLinker : public ScriptLoadTest {
protected:
    // A statement that calls function with argc int arguments.
    static void CallStatement(GscObjWriter &w, const std::string &function, int argc, const std::string &file = "",
                              bool inDevBlock = false, int kind = GSC_IMPORT_FUNCTION_CALL)
    {
        // The marker must come before the arguments, and the Pop after the call drops its result,
        // so the statement leaves the stack as it found it. With argc 2 the arguments are 0 and 1.
        w.Code().Op(OP_PushCallMarker);
        for (int i = 0; i < argc; ++i)
            w.Code().PushInt(i);
        w.Import(kind, function, file, argc, inDevBlock);
        w.Code().Op(OP_Pop);
    }
    // A file whose main makes one call.
    std::string AddCaller(const std::string &name, const std::string &function, int argc, bool inDevBlock = false,
                          const std::vector<std::string> &includes = {}, const std::string &file = "")
    {
        // An empty file leaves the call unqualified, to be resolved among the builtins, the file's
        // own functions and its includes. The returned name has no extension, ready for LoadAll.
        GscObjWriter w(name + ".gsc");
        for (const std::string &include : includes)
            w.Include(include);
        BeginFunction(w, "main");
        CallStatement(w, function, argc, file, inDevBlock);
        w.Code().Op(OP_End);
        AddScript(w, name + ".gsc");
        return name;
    }
    // A file with one function that sets level.<field> = value.
    void AddSetter(const std::string &name, const char *function, const char *field, int value, uint8_t flags = 0,
                   const std::vector<std::string> &includes = {})
    {
        // The stored value tells a test which function ran, or which ran last when several setters
        // share a field.
        GscObjWriter w(name + ".gsc");
        for (const std::string &include : includes)
            w.Include(include);
        BeginFunction(w, function, flags);
        SetLevelField(w, field, value);
        w.Code().Op(OP_End);
        AddScript(w, name + ".gsc");
    }
    static void RunMain(const char *file) { Run(Scr_GetFunctionHandle(kServer, file, "main", nullptr, true)); }
};

// Calls of a builtin that takes one or two arguments, and of developer-only and unbounded ones.
TEST_F(ScriptLinker, BuiltinArgumentBoundsAndDeveloperBlocks)
{
    // Too many arguments only print a warning and the file still links, while too few, or a
    // developer-only call outside a developer block, raise an error. The setarchive row gets the
    // warning even with no arguments.
    const struct {
        const char *file;
        const char *builtin;
        int argc;
        bool inDevBlock;
        const char *printed; // "" for nothing
        const char *error;   // "" when it links
    } cases[] = {
        {"maps/mp/min", "profilelog_begintiming", 1, false, "", ""},
        {"maps/mp/max", "profilelog_begintiming", 2, false, "", ""},
        {"maps/mp/over", "profilelog_begintiming", 3, false,
         "**** Too many parameters: \"profilelog_begintiming\" with 3 parameters in \"maps/mp/over.gsc\"\n", ""},
        {"maps/mp/under", "profilelog_begintiming", 0, false,
         "\"profilelog_begintiming\" with 0 parameters in \"maps/mp/under.gsc\" at line 1 ****\n",
         "**** 1 script error(s):\n**** Unresolved external : \"profilelog_begintiming\" with 0 parameters in "
         "\"maps/mp/under.gsc\" at line 1 ****\n"},
        {"maps/mp/devout", "setdebugsideswitch", 1, false, "",
         "**** Dev only calls must be wrapped in a devblock /#...#/ : \"setdebugsideswitch\" with 1 parameters in "
         "\"maps/mp/devout.gsc\" at line 1 ****\n"},
        {"maps/mp/devin", "setdebugsideswitch", 1, true, "", ""},
        {"maps/mp/fileout", "openfile", 2, false, "",
         "**** Dev only calls must be wrapped in a devblock /#...#/ : \"openfile\" with 2 parameters in "
         "\"maps/mp/fileout.gsc\" at line 1 ****\n"},
        {"maps/mp/randomunder", "randomintrange", 1, false,
         "\"randomintrange\" with 1 parameters in \"maps/mp/randomunder.gsc\" at line 1 ****\n",
         "**** 1 script error(s):\n**** Unresolved external : \"randomintrange\" with 1 parameters in "
         "\"maps/mp/randomunder.gsc\" at line 1 ****\n"},
        {"maps/mp/unbounded", "setarchive", 0, false,
         "**** Too many parameters: \"setarchive\" with 0 parameters in \"maps/mp/unbounded.gsc\"\n", ""},
    };
    for (const auto &c : cases) {
        AddCaller(c.file, c.builtin, c.argc, c.inDevBlock);
        // A new capture for each case, so that one case's prints cannot satisfy the next one's
        // check.
        CmdPrintCapture prints;
        const std::string error = LoadAll({c.file});
        // An empty expected text is found in any string, so this line alone cannot show that a
        // file linked. The comparison of emptiness below does that.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.file << ": " << error;
        EXPECT_EQ(error.empty(), !*c.error) << c.file << ": " << error;
        EXPECT_TRUE(prints.Saw(c.printed)) << c.file;
        // Rows that only warned are run too, which shows that their call sites were really linked.
        if (error.empty())
            RunMain(c.file);
        // Ends this case's load so that the next one starts a new session.
        Scr_FreeScripts(kServer, SCR_SYS_GAME, true);
    }
}

// A linked builtin call runs the table's handler through its per-handler record; a method call
// gets the method opcode and the method list's record; a builtin reference gets the handler.
TEST_F(ScriptLinker, BuiltinSitesGetTheirOpcodesAndRecords)
{
    GscObjWriter w("maps/mp/b.gsc");
    BeginFunction(w, "main");
    // Starting from 5 shows that the builtin's result was stored: FieldInt finds 0 at the end only
    // if the assignment replaced it.
    SetLevelField(w, "found", 5);
    w.Code().Op(OP_PushCallMarker);
    w.Code().PushInt(1);
    w.Code().Op(OP_PushEmptyArray);
    // Taken just before the import is written, so it is the offset of the opcode that the linker
    // fills in.
    const uint32_t call = w.HereOffset();
    w.Import(GSC_IMPORT_FUNCTION_CALL, "isinarray", "", 2);
    w.Code().Op(OP_SelectLevel);
    w.StringOperand(OP_FieldRef, "found", GSC_STRING_CANONICAL);
    w.Code().Op(OP_Assign);
    w.Code().Op(OP_End);
    // These sites exist only to be linked. They push no marker, arguments or object, so this
    // function must not be run.
    BeginFunction(w, "unused");
    const uint32_t method = w.HereOffset();
    w.Import(GSC_IMPORT_METHOD_CALL, "logstring", "", 1);
    const uint32_t ref = w.HereOffset();
    w.Import(GSC_IMPORT_FUNCTION_REF, "setarchive", "", 0);
    w.Code().Op(OP_End);
    const ScriptParseTree *tree = AddScript(w, "maps/mp/b.gsc");

    ASSERT_EQ(LoadAll({"maps/mp/b"}), "");
    // The linker patches the registered asset's own buffer, so the offsets noted while writing can
    // be used on it directly.
    const char *code = reinterpret_cast<const char *>(tree->buffer);
    const char *name = "isinarray";
    int type, minArgs, maxArgs;
    const BuiltinFunction handler = GScr_GetFunction(&name, &type, &minArgs, &maxArgs);
    const char *methodName = "logstring";
    const BuiltinMethod methodHandler = Scr_GetMethod(&methodName, &type, &minArgs, &maxArgs);
    EXPECT_EQ(code[call], OP_CallBuiltin);
    EXPECT_EQ(code[call + 1], 2);
    const BuiltinProfileInfo *record;
    // An opcode byte and an argument count come first, then the record pointer at the next
    // multiple of 4. For a call at offset 13, 13 + 2 is 15, so the pointer is at 16. It is copied
    // out with memcpy because the buffer holds plain bytes.
    std::memcpy(&record, code + ((call + 2 + 3) & ~3u), sizeof(record));
    EXPECT_EQ(record->handler.function, handler);
    // The file has one function call and one method call, so each record is the one its list
    // returns: false asks for functions, true for methods.
    EXPECT_EQ(record, Scr_GetBuiltinProfiles(kServer, false));
    EXPECT_EQ(code[method], OP_CallBuiltinMethod);
    std::memcpy(&record, code + ((method + 2 + 3) & ~3u), sizeof(record));
    EXPECT_EQ(record->handler.method, methodHandler);
    EXPECT_EQ(record, Scr_GetBuiltinProfiles(kServer, true));
    BuiltinFunction referenced;
    // A reference has no argument count, so only the opcode byte precedes the aligned pointer.
    // With ref at 8, the pointer is at 12. It points straight at the handler, with no record
    // between.
    std::memcpy(&referenced, code + ((ref + 1 + 3) & ~3u), sizeof(referenced));
    const char *refName = "setarchive";
    EXPECT_EQ(referenced, GScr_GetFunction(&refName, &type, &minArgs, &maxArgs));

    RunMain("maps/mp/b");
    // The searched array is empty, so 1 is not found in it.
    EXPECT_EQ(FieldInt("found"), 0);
}

// The per-handler records belong to the code that calls through them: freeing the files frees
// them, so a quit after a game leaves none behind for the leak report.
TEST_F(ScriptLinker, FreeingTheFilesFreesTheirBuiltinRecords)
{
    GscObjWriter w("maps/mp/b.gsc");
    BeginFunction(w, "main");
    w.Code().Op(OP_PushCallMarker);
    w.Code().PushInt(1);
    w.Code().Op(OP_PushEmptyArray);
    w.Import(GSC_IMPORT_FUNCTION_CALL, "isinarray", "", 2);
    w.Code().Op(OP_Pop);
    w.Code().Op(OP_PushCallMarker);
    w.PushString("text");
    // A method call takes its object last, after the marker and the arguments.
    w.Code().Op(OP_PushLevel);
    w.Import(GSC_IMPORT_METHOD_CALL, "logstring", "", 1);
    w.Code().Op(OP_Pop);
    w.Code().Op(OP_End);
    AddScript(w, "maps/mp/b.gsc");
    ASSERT_EQ(LoadAll({"maps/mp/b"}), "");
    // Both lists must be filled first, or the null checks after the free would prove nothing.
    // Linking alone creates the records, as main is not run.
    ASSERT_NE(Scr_GetBuiltinProfiles(kServer, false), nullptr);
    ASSERT_NE(Scr_GetBuiltinProfiles(kServer, true), nullptr);

    Scr_FreeObjFiles(kServer);
    EXPECT_EQ(Scr_GetBuiltinProfiles(kServer, false), nullptr);
    EXPECT_EQ(Scr_GetBuiltinProfiles(kServer, true), nullptr);
}

// A private function is found from its own file only; a bare name defined both in the file and in
// an include is the file's own; a call that passes more arguments than a function takes does not
// match it.
TEST_F(ScriptLinker, ScriptFunctionsResolveByVisibilityAndPlace)
{
    AddSetter("maps/mp/lib", "secret", "secret", 1, GSC_EXPORT_PRIVATE);
    // Registered once and used by two loads below, as freeing the scripts leaves the assets
    // registered.
    AddSetter("maps/mp/lib2", "who", "who", 1);
    {
        GscObjWriter w("maps/mp/own.gsc");
        w.Include("maps/mp/lib2");
        BeginFunction(w, "main");
        CallStatement(w, "who", 0);
        w.Code().Op(OP_End);
        BeginFunction(w, "who");
        SetLevelField(w, "who", 2);
        w.Code().Op(OP_End);
        AddScript(w, "maps/mp/own.gsc");
    }
    ASSERT_EQ(LoadAll({"maps/mp/own"}), "");
    RunMain("maps/mp/own");
    // The included who would store 1, so 2 means that the file's own function was called.
    EXPECT_EQ(FieldInt("who"), 2);
    Scr_FreeScripts(kServer, SCR_SYS_GAME, true);

    // The include makes lib's functions visible to this file, so only the private flag can keep
    // the name from resolving.
    AddCaller("maps/mp/outsider", "secret", 0, false, {"maps/mp/lib"});
    EXPECT_NE(LoadAll({"maps/mp/outsider"}).find("**** Unresolved external : \"secret\""), std::string::npos);
    Scr_FreeScripts(kServer, SCR_SYS_GAME, true);

    // The function takes no parameters, so one argument is enough to leave the name unresolved.
    AddCaller("maps/mp/toomany", "who", 1, false, {"maps/mp/lib2"});
    EXPECT_NE(LoadAll({"maps/mp/toomany"}).find("**** Unresolved external : \"who\" with 1 parameters"),
              std::string::npos);
}

// A file that an import names loads before the file, as an include does.
TEST_F(ScriptLinker, ACallIntoANamedFileLoadsIt)
{
    AddSetter("maps/mp/other", "g", "g", 3);
    AddCaller("maps/mp/caller", "g", 0, false, {}, "maps/mp/other");
    ASSERT_EQ(LoadAll({"maps/mp/caller"}), "");
    // Only the caller was named in the load. The second file comes from its import and takes slot
    // 0, ahead of the file that needs it.
    ASSERT_EQ(gObjFileInfoCount[kServer], 2);
    EXPECT_STREQ(gObjFileInfo[kServer][0].name, "maps/mp/other.gsc");
    RunMain("maps/mp/caller");
    EXPECT_EQ(FieldInt("g"), 3);
}

// A lookup that fails returns the default stub rather than null, so a handle can be run either
// way. A caller that must know whether the function exists compares the handle with the stub.
TEST_F(ScriptLinker, FunctionHandlesAndTheDefaultStub)
{
    GscObjWriter w("maps/mp/h.gsc");
    w.Export("main", 0, 0, 0x77);
    w.Code().Op(OP_CheckParams);
    w.Code().Op(OP_End);
    AddScript(w, "maps/mp/h.gsc");
    // Registered but not named in the load, so its main must stay out of reach.
    AddSetter("maps/mp/notloaded", "main", "x", 1);
    ASSERT_EQ(LoadAll({"maps/mp/h"}), "");

    unsigned int key = 0;
    // Upper case on purpose: the lookup ignores case. The key is the 0x77 given at export.
    const char *main = Scr_GetFunctionHandle(kServer, "maps/mp/h", "MAIN", &key, true);
    EXPECT_NE(main, Scr_GetDefaultStub(kServer));
    EXPECT_EQ(key, 0x77u);
    int index = -1;
    // One byte past the start is still inside main, and the position maps back to the function's
    // first byte.
    EXPECT_EQ(Scr_GetFunctionFromCodePos(kServer, main + 1, &index, &key), main);
    EXPECT_EQ(index, 0);

    // Covers a loaded file without the function, a file that is registered but not loaded, and an
    // empty file name.
    for (const char *file : {"maps/mp/h", "maps/mp/notloaded", ""}) {
        CmdPrintCapture prints;
        EXPECT_EQ(Scr_GetFunctionHandle(kServer, file, "nope", &key, true), Scr_GetDefaultStub(kServer)) << file;
        EXPECT_EQ(key, 0u);
        EXPECT_TRUE(prints.Saw(std::string("Unable to find function: \"nope\" in \"") + file + "\"\n")) << file;
        EXPECT_TRUE(prints.Saw("******* Linking to default stub function instead ******\n"));
    }
    CmdPrintCapture prints;
    Run(Scr_GetDefaultStub(kServer));
    EXPECT_TRUE(prints.Saw("ERROR!  Unimplemented server script function called!\n"));
    EXPECT_TRUE(prints.Saw("(No callstack - likely a gameside call directly into script)\n"));
    // The address of a local variable lies outside all script code, so no function owns it and the
    // stub is returned.
    EXPECT_EQ(Scr_GetFunctionFromCodePos(kServer, reinterpret_cast<const char *>(&key), &index, &key),
              Scr_GetDefaultStub(kServer));
}

// The run-at-load functions of every file run in load order.
TEST_F(ScriptLinker, RunAtLoadFunctionsRunInLoadOrder)
{
    AddSetter("maps/mp/first", "init", "order", 1, GSC_EXPORT_AUTOEXEC);
    // The include makes first load before second, although only second is named. Both write the
    // same field, so the final 2 means second ran last; the reverse order would leave 1.
    AddSetter("maps/mp/second", "init", "order", 2, GSC_EXPORT_AUTOEXEC, {"maps/mp/first"});
    AddSetter("maps/mp/third", "init", "never", 1);
    ASSERT_EQ(LoadAll({"maps/mp/second", "maps/mp/third"}), "");
    Scr_RunAutoExecFunctions(kServer);
    EXPECT_EQ(FieldInt("order"), 2);
    // Loaded but exported without the run-at-load flag, so its init must not have run. The type is
    // checked because an unset field has no integer to compare.
    EXPECT_EQ(LevelField("never").type, VAR_UNDEFINED);
}

} // namespace
