/*
 * Builds script object files in memory and checks how the loader validates, links and runs them.
 * GscObjWriter emits the code and its tables, AddScript registers the bytes as an asset, and
 * LoadAll loads by name and returns the error text. Linking patches handles and addresses into the
 * registered bytes themselves, so a file has to pass its layout checks before the first write.
 * Scripts leave their results in level fields, which FieldInt reads after RunMain. The tests that
 * expect a refusal spoil one thing per case, compare the reason and free the scripts before the
 * next case.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clientscript/scr_linker.h"
#include "clientscript/scr_load_test_support.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_stringlist.h"
#include "database/db_assettypes.h"
#include "database/db_registry.h"

namespace {

class ScriptObjFile : public ScriptLoadTest {
protected:
    // A file whose main sets level.<field> = value.
    static std::vector<uint8_t> SetterFile(const std::string &name, const char *field, int value,
                                           const std::vector<std::string> &includes = {})
    {
        GscObjWriter w(name);
        for (const std::string &include : includes)
            w.Include(include);
        BeginFunction(w, "main");
        SetLevelField(w, field, value);
        w.Code().Op(OP_End);
        return w.Build();
    }
    static void RunMain(const char *file)
    {
        const char *handle = Scr_GetFunctionHandle(kServer, file, "main", nullptr, true);
        // The default stub in place of real code means that the name was not resolved. The
        // assertion leaves only this helper, so the calling test carries on after a failure.
        ASSERT_NE(handle, Scr_GetDefaultStub(kServer));
        Run(handle);
    }
};

// A file with a switch, jumps and a developer block passes the checks, links its call to its own
// function and runs by handle.
TEST_F(ScriptObjFile, LoadsLinksAndRunsByHandle)
{
    GscObjWriter w("maps/mp/a.gsc", 0x1234);
    ScrAssembler &a = w.Code();
    BeginFunction(w, "main");
    SetLevelField(w, "x", 7);
    // A call needs its marker first, and its result has to be popped because nothing uses it.
    a.Op(OP_PushCallMarker);
    w.Import(GSC_IMPORT_FUNCTION_CALL, "pick", "", 0);
    a.Op(OP_Pop);
    a.Op(OP_End);

    // The labels exist before their places are known, since the switch and the jumps refer to code
    // that is emitted later.
    const auto table = a.NewLabel(), one = a.NewLabel(), two = a.NewLabel(), done = a.NewLabel(),
               afterDev = a.NewLabel();
    // 0x99 is the key that Scr_GetFunctionHandle has to report for this function below.
    w.Export("pick", 0, 0, 0x99);
    a.Op(OP_CheckParams);
    // The switch gets 2, so the second case must run and leave 8 in y; a 1 there would mean that
    // the wrong entry was taken.
    a.PushInt(2);
    a.Switch(table);
    a.Bind(one);
    SetLevelField(w, "y", 1);
    a.Op(OP_Jump);
    a.Jump16(done);
    a.Bind(two);
    SetLevelField(w, "y", 8);
    // The block carries the distance to its own end. Its body is expected to run here, as dev must
    // read 1 afterwards.
    a.Op(OP_DevBlock);
    a.Jump16(afterDev);
    SetLevelField(w, "dev", 1);
    a.Bind(afterDev);
    a.Op(OP_Jump);
    a.Jump16(done);
    // The table lies in the code stream between OP_EndSwitch and the label done, so both cases
    // have to jump over it or the table would be executed as code.
    a.Op(OP_EndSwitch);
    // Case values are stored as internal variable indexes, not as plain integers, so they go
    // through the same conversion as integer keys.
    a.SwitchTable(table, {{GetInternalVariableIndex(kServer, 1), one}, {GetInternalVariableIndex(kServer, 2), two}});
    a.Bind(done);
    a.Op(OP_End);
    AddScript(w, "maps/mp/a.gsc");

    ASSERT_EQ(LoadAll({"maps/mp/a"}), "");
    unsigned int key = 0;
    EXPECT_NE(Scr_GetFunctionHandle(kServer, "maps/mp/a", "pick", &key, true), Scr_GetDefaultStub(kServer));
    EXPECT_EQ(key, 0x99u);
    RunMain("maps/mp/a");
    EXPECT_EQ(FieldInt("x"), 7);
    EXPECT_EQ(FieldInt("y"), 8);
    EXPECT_EQ(FieldInt("dev"), 1);
}

TEST_F(ScriptObjFile, AMagicThatDiffersInAnyByteIsRefused)
{
    for (int i = 0; i < 8; ++i) {
        // A new name for each round keeps the assets registered in earlier rounds out of the way.
        const std::string name = "maps/mp/bad" + std::to_string(i);
        std::vector<uint8_t> bytes = SetterFile(name + ".gsc", "x", 1);
        // Flips one bit in each of the first 8 bytes in turn, which shows that the comparison
        // covers all of them.
        bytes[i] ^= 0x40;
        AddScript(name + ".gsc", bytes);
        CmdPrintCapture prints;
        BeginLoad();
        // A wrong magic is reported by a false result and a console line, so the session is still
        // closed in the normal way.
        EXPECT_FALSE(Scr_LoadScript(kServer, name.c_str())) << i;
        EndLoad();
        EXPECT_TRUE(prints.Saw("Invalid gscobj file header for '" + name + ".gsc'\n")) << i;
        EXPECT_EQ(gObjFileInfoCount[kServer], 0) << i;
        Scr_FreeScripts(kServer, SCR_SYS_GAME, true);
    }
}

// Two files include one file: it loads and links once, before both.
TEST_F(ScriptObjFile, AFileIncludedTwiceLoadsAndLinksOnce)
{
    // The shared function adds 1 to level.calls, so the field counts how often it ran.
    GscObjWriter common("maps/mp/common.gsc");
    BeginFunction(common, "count");
    common.Code().Op(OP_SelectLevel);
    common.StringOperand(OP_FieldRef, "calls", GSC_STRING_CANONICAL);
    common.Code().Op(OP_Inc);
    common.Code().Op(OP_End);
    AddScript(common, "maps/mp/common.gsc");
    for (const char *name : {"maps/mp/a", "maps/mp/b"}) {
        GscObjWriter w(std::string(name) + ".gsc");
        w.Include("maps/mp/common");
        BeginFunction(w, "main");
        w.Code().Op(OP_PushCallMarker);
        w.Import(GSC_IMPORT_FUNCTION_CALL, "count", "", 0);
        w.Code().Op(OP_Pop);
        w.Code().Op(OP_End);
        AddScript(w, std::string(name) + ".gsc");
    }
    // This main sets calls to 0, which gives the increments a number to start from.
    AddScript("maps/mp/top.gsc", SetterFile("maps/mp/top.gsc", "calls", 0, {"maps/mp/a", "maps/mp/b"}));

    // maps/mp/a already came in through the include of maps/mp/top; naming it again adds nothing,
    // so the count is four and not five.
    ASSERT_EQ(LoadAll({"maps/mp/top", "maps/mp/a"}), "");
    ASSERT_EQ(gObjFileInfoCount[kServer], 4);
    // An include is finished before the file that names it: common comes in through a, then a
    // itself, then b, which finds common loaded, and top last.
    const char *order[] = {"maps/mp/common.gsc", "maps/mp/a.gsc", "maps/mp/b.gsc", "maps/mp/top.gsc"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(gObjFileInfo[kServer][i].name, order[i]);
    // top has to run first because it resets the counter; a and b then add 1 each.
    RunMain("maps/mp/top");
    RunMain("maps/mp/a");
    RunMain("maps/mp/b");
    EXPECT_EQ(FieldInt("calls"), 2);
}

// A script string referenced at three places gets its handle at all three and one reference of the
// game user; a canonical string equal to a built-in name gets that name's id.
TEST_F(ScriptObjFile, StringsReachEveryLocation)
{
    GscObjWriter w("maps/mp/s.gsc");
    BeginFunction(w, "main");
    std::vector<uint32_t> locations;
    for (int i = 0; i < 3; ++i) {
        // The 16-bit operand follows the one-byte opcode on an even offset. An opcode at 7 puts it
        // at (7 + 2) & ~1 = 8, and one at 8 puts it at 10.
        locations.push_back((w.HereOffset() + 2) & ~1u);
        w.PushString("hello there");
        w.Code().Op(OP_Pop);
    }
    w.Code().Op(OP_SelectLevel);
    const uint32_t canonical = (w.HereOffset() + 2) & ~1u;
    w.StringOperand(OP_FieldRef, "abs", GSC_STRING_CANONICAL);
    w.Code().Op(OP_End);
    // The returned tree points at the registered bytes, where the loader writes its results; the
    // writer's own copy would not show them.
    const ScriptParseTree *tree = AddScript(w, "maps/mp/s.gsc");

    ASSERT_EQ(LoadAll({"maps/mp/s"}), "");
    const unsigned int handle = SL_FindString("hello there");
    ASSERT_NE(handle, 0u);
    for (uint32_t location : locations) {
        uint16_t value;
        // Copying the two bytes out avoids reading the byte buffer through a pointer of another
        // type.
        std::memcpy(&value, tree->buffer + location, 2);
        EXPECT_EQ(value, handle);
    }
    EXPECT_EQ(RefCount(handle), 1);
    EXPECT_EQ(SL_GetUser(handle), SCR_SYS_GAME);
    uint16_t id;
    std::memcpy(&id, tree->buffer + canonical, 2);
    // A field name operand holds a canonical id, not a string handle, so it is turned back into
    // text with Scr_GetCanonicalString.
    EXPECT_EQ(id, 2u);
    EXPECT_STREQ(Scr_GetCanonicalString(id), "abs");
}

// The first location of the first entry of a table that starts with a header of headerSize.
size_t FirstLocation(const std::vector<uint8_t> &bytes, size_t tableField, size_t headerSize)
{
    // The header field holds the table's offset in the file. Skipping the fixed part of the first
    // entry leads to its list of locations; that part is 4 bytes for strings and 8 for imports.
    return GetU32(bytes, tableField) + headerSize;
}

TEST_F(ScriptObjFile, BadLayoutsAreRefusedBeforeAnythingIsPatched)
{
    AddScript("maps/mp/common.gsc", SetterFile("maps/mp/common.gsc", "c", 1));
    using Spoil = std::function<void(std::vector<uint8_t> &)>;
    namespace H = GscObjHeaderOffset;
    // Each case has a label for the failure output, a change to an otherwise valid file, and the
    // reason the loader must give.
    const struct {
        const char *what;
        Spoil spoil;
        const char *reason;
    } cases[] = {
        {"code past the end", [](auto &b) { PutU32(b, H::kCodeSize, static_cast<uint32_t>(b.size())); },
         "the code lies outside the file"},
        {"name past the end", [](auto &b) { PutU16(b, H::kName, 0xFFFF); }, "the file's name lies outside the file"},
        {"string location in the header", [](auto &b) { PutU32(b, FirstLocation(b, H::kStrings, 4), 8); },
         "a code location lies outside the code"},
        {"import location past the code",
         [](auto &b) { PutU32(b, FirstLocation(b, H::kImports, 8), GscObjWriter::kCodeOffset + GetU32(b, H::kCodeSize)); },
         "a code location lies outside the code"},
        {"profile location at the code end",
         [](auto &b) {
             // Two bytes before the end is still inside the code, but what gets patched there
             // reaches beyond it, so looking at the start of the location alone would not be
             // enough.
             PutU32(b, GetU32(b, H::kProfile) + 4, GscObjWriter::kCodeOffset + GetU32(b, H::kCodeSize) - 2);
         },
         "a code location lies outside the code"},
        {"fixup target past the end", [](auto &b) { PutU32(b, GetU32(b, H::kFixups), 0x7FFFFFFF); },
         "a fixup target lies outside the file"},
        {"function without its profile slot",
         [](auto &b) { PutU32(b, GetU32(b, H::kExports) + 4, GscObjWriter::kCodeOffset); },
         "a function lies outside the code"},
        {"two entries patching one place",
         [](auto &b) { PutU32(b, FirstLocation(b, H::kStrings, 4), GetU32(b, FirstLocation(b, H::kImports, 8))); },
         "two table entries patch the same code"},
        {"include name inside the code",
         [](auto &b) { PutU32(b, GetU32(b, H::kIncludes), GscObjWriter::kCodeOffset); },
         "a table or a name lies inside the code"},
        {"table past the end", [](auto &b) { PutU32(b, H::kFixups, static_cast<uint32_t>(b.size()) - 4); },
         "a table lies outside the file"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const std::string name = "maps/mp/spoiled" + std::to_string(n++);
        // Every case starts from a complete file with all the tables, so the one change alone can
        // cause the refusal.
        std::vector<uint8_t> bytes = GscObj_FullFile(name + ".gsc");
        c.spoil(bytes);
        const ScriptParseTree *tree = AddScript(name + ".gsc", bytes);
        // Taken before loading, because the loader works on this very buffer. Comparing it
        // afterwards shows that a refusal came before any patch.
        const std::vector<uint8_t> before(tree->buffer, tree->buffer + tree->len);
        const std::string error = LoadAll({name});
        EXPECT_NE(error.find("Script object file '" + name + ".gsc' is refused: " + c.reason), std::string::npos)
            << c.what << ": " << error;
        EXPECT_EQ(std::vector<uint8_t>(tree->buffer, tree->buffer + tree->len), before) << c.what;
        // Clears the refused load, so that the next case begins without files.
        Scr_FreeScripts(kServer, SCR_SYS_GAME, true);
    }
}

// An include name longer than a script name may be is refused, not copied into the name buffer.
TEST_F(ScriptObjFile, AnOverlongIncludeNameIsRefused)
{
    // The limit includes the terminator: a name of MAX_SCRIPT_NAME_CHARS characters is one too
    // long, and one character less is the longest that fits.
    const std::string longName(MAX_SCRIPT_NAME_CHARS, 'i');
    AddScript("maps/mp/long.gsc", GscObj_FullFile("maps/mp/long.gsc", longName));
    EXPECT_NE(LoadAll({"maps/mp/long"}).find("an include name is longer than a script name may be"), std::string::npos);
    const std::string fits(MAX_SCRIPT_NAME_CHARS - 1, 'i');
    AddScript(fits + ".gsc", SetterFile(fits + ".gsc", "fits", 1));
    AddScript("maps/mp/fits.gsc", GscObj_FullFile("maps/mp/fits.gsc", fits));
    Scr_FreeScripts(kServer, SCR_SYS_GAME, true);
    EXPECT_EQ(LoadAll({"maps/mp/fits"}), "");
}

// A zone may point two assets at overlapping bytes: the second file would patch the first.
TEST_F(ScriptObjFile, FilesWhoseBytesOverlapAreRefused)
{
    std::vector<uint8_t> both = SetterFile("maps/mp/outer.gsc", "outer", 1);
    // Rounds the size up to a multiple of 32, so that the inner file starts on such a boundary
    // within the buffer: 100 bytes would become (100 + 31) & ~31 = 128.
    both.resize((both.size() + 31) & ~size_t{31});
    const size_t innerAt = both.size();
    const std::vector<uint8_t> inner = SetterFile("maps/mp/inner.gsc", "inner", 2);
    both.insert(both.end(), inner.begin(), inner.end());
    const ScriptParseTree *outer = AddScript("maps/mp/outer.gsc", both);
    // Made by hand so that it points into the outer file's buffer. Its bytes lie entirely within
    // the length registered for the outer file.
    ScriptParseTree innerTree = {"maps/mp/inner.gsc", static_cast<int32_t>(inner.size()), outer->buffer + innerAt};
    XAssetHeader header;
    header.scriptParseTree = &innerTree;
    DB_AddXAsset(ASSET_TYPE_SCRIPTPARSETREE, &header);
    // The order matters: the outer file loads first, and the inner one is the file that gets
    // refused.
    EXPECT_NE(LoadAll({"maps/mp/outer", "maps/mp/inner"})
                  .find("Script object file 'maps/mp/inner.gsc' is refused: its bytes overlap a file that is loaded"),
              std::string::npos);
}

TEST_F(ScriptObjFile, BadCodeIsRefusedBeforeItRuns)
{
    using Emit = std::function<void(GscObjWriter &)>;
    const struct {
        const char *what;
        Emit emit;
        const char *reason;
        // Whether OP_End is appended after the case's code. It is false where the function has to
        // run out of code or stop short of an operand.
        bool end = true;
    } cases[] = {
        {"unknown opcode", [](GscObjWriter &w) { w.Code().Op(OP_Unused64); }, "an unknown opcode"},
        {"debugger opcode",
         [](GscObjWriter &w) {
             w.Code().Op(OP_PushObjectId);
             w.Code().U16(1);
         },
         "an opcode that only the debugger uses"},
        {"jump outside the function",
         [](GscObjWriter &w) {
             // The target is the start of another function and thus valid code, but a jump may not
             // leave the function it stands in.
             const auto other = w.Code().NewLabel();
             w.Code().Op(OP_Jump);
             w.Code().Jump16(other);
             w.Code().Op(OP_End);
             w.Export("other");
             w.Code().Bind(other);
         },
         "the code runs outside its function"},
        {"code running off the end", [](GscObjWriter &w) { w.Code().Op(OP_Nop); }, "the code runs outside its function",
         false},
        {"operand past the end", [](GscObjWriter &w) { w.Code().Op(OP_PushInt); }, "an operand runs outside its function",
         false},
        {"switch table outside the function",
         [](GscObjWriter &w) {
             w.Code().Op(OP_PushZero);
             w.Code().Op(OP_Switch);
             w.Code().U32(0x100000);
         },
         "a switch table lies outside its function"},
        {"call into the middle of a function",
         [](GscObjWriter &w) {
             // The label marks the call instruction itself, so the fixup sends the call into the
             // body of main and not to a function's first instruction.
             const auto inside = w.Code().NewLabel();
             w.Code().Op(OP_PushCallMarker);
             w.Code().Bind(inside);
             w.Code().Op(OP_Call);
             w.Code().U8(0);
             w.Fixup(inside);
         },
         "a call does not enter a function"},
        {"builtin call not linked", [](GscObjWriter &w) { w.Code().CallBuiltin(0, nullptr); },
         "a builtin call was not linked"},
        {"string operand not from the table",
         [](GscObjWriter &w) {
             // Writes the operand by hand. The place has no entry in the string table, so a
             // plausible number alone must not pass as a string.
             w.Code().Op(OP_PushString);
             w.Code().U16(1);
         },
         "a string operand is no script string of the file"},
        {"canonical name pushed as a string",
         [](GscObjWriter &w) {
             // This operand does have a table entry, but of the canonical kind: it would hold a
             // name id, which must not be pushed as a string handle.
             w.StringOperand(OP_PushString, "name", GSC_STRING_CANONICAL);
             w.Code().Op(OP_Pop);
         },
         "a string operand is no script string of the file"},
        {"field name not from the table",
         [](GscObjWriter &w) {
             // The same check for a field name: the operand is written directly and no table entry
             // covers it.
             w.Code().Op(OP_SelectLevel);
             w.Code().Op(OP_FieldRef);
             w.Code().U16(3);
         },
         "a name operand is no string of the file"},
        {"animation operand not from the table",
         [](GscObjWriter &w) {
             w.Code().Op(OP_PushAnimation);
             w.Code().U32(1);
         },
         "an animation operand is no animation reference of the file"},
        {"vector without its constant mark",
         [](GscObjWriter &w) {
             // Fills up with instructions that do nothing until the opcode stands on a 4-byte
             // boundary, so that the layout after it does not depend on what came before.
             while ((w.HereOffset() & 3) != 0)
                 w.Code().Op(OP_Nop);
             w.Code().Op(OP_PushVector);
             w.Code().F32(1.0f);
             w.Code().F32(2.0f);
             w.Code().F32(3.0f);
         },
         "a constant vector lacks its constant mark"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const std::string name = "maps/mp/code" + std::to_string(n++);
        GscObjWriter w(name + ".gsc");
        // All cases share this valid beginning, so the refusal has to come from the code that the
        // case adds.
        w.Export("main");
        w.Code().Op(OP_CheckParams);
        c.emit(w);
        if (c.end)
            w.Code().Op(OP_End);
        AddScript(w, name + ".gsc");
        // No case runs its function; the refusal must come from loading alone.
        const std::string error = LoadAll({name});
        EXPECT_NE(error.find("Script object file '" + name + ".gsc' is refused: " + c.reason), std::string::npos)
            << c.what << ": " << error;
        Scr_FreeScripts(kServer, SCR_SYS_GAME, true);
    }
}

} // namespace
