// The client scripts' developer file slot, footstep choices and UI hooks in the client-script
// harness.
#include <gtest/gtest.h>

#include <string>

#include "cgame/cg_main.h"
#include "cgame/cscr_files.h"
#include "cgame/cscr_footsteps.h"
#include "cgame/cscr_harness_test_support.h"
#include "clientscript/scr_variable.h"
#include "support/cscr_harness.h"

using namespace cscr_harness_test;

namespace {

// Runs the client script builtins for files, footsteps and UI by name through the harness and
// checks what each call returns, the script error it raises and the text it prints. The base
// fixture starts a new harness for each test, and the steps within a test build on each other: the
// open file and the footstep switches carry over from call to call. Helpers turn a result into a
// plain int, string or error and release the script values, while a test that calls the harness
// directly releases its own result.
class CScrFiles : public CScrHarnessTest {
protected:
    void TearDown() override
    {
        // A test that stops at a failed ASSERT never reaches its own closefile, so the file is
        // closed here, while the harness still exists.
        CScr_CloseScriptFiles();
        CScrHarnessTest::TearDown();
    }
    static VariableValue S(const char *text) { return CScrHarness::Str(text); }
    std::string StringOf(const char *name, const std::vector<VariableValue> &args)
    {
        CScrHarness::CallResult r = H().Call(name, args);
        EXPECT_EQ(r.error, "") << name;
        const std::string text = r.returned.size() == 1 && r.returned[0].type == VAR_STRING
                                     ? SL_ConvertToString(r.returned[0].u.stringValue)
                                     : "<none>";
        Release(r);
        return text;
    }
};

TEST_F(CScrFiles, WritesAFileAndReadsItBackCellByCell)
{
    // A refused open must not occupy the slot: the write open that follows still gets file 0.
    EXPECT_EQ(IntOf("openfile", {S("cs3_test.cfg"), S("APPEND")}), -1);
    EXPECT_NE(H().Prints().find("Valid openfile modes are 'write', 'read', and 'append'\n"), std::string::npos);
    // Modes match in any letter case: "WRITE" here and "Read" below are both accepted.
    ASSERT_EQ(IntOf("openfile", {S("cs3_test.cfg"), S("WRITE")}), 0);
    EXPECT_EQ(IntOf("openfile", {S("other.csv"), S("write")}), -1) << "one file at a time";
    // fprintfields returns the number of fields written and ends its line, so "a" and "b" form one
    // line and "c" the next. The freadln results of 2 and then 1 below depend on this.
    EXPECT_EQ(IntOf("fprintfields", {Int(0), S("a"), S("b")}), 2);
    EXPECT_EQ(IntOf("fprintln", {Int(0), S("c")}), 1);
    EXPECT_EQ(IntOf("closefile", {Int(0)}), 1);
    // The first close emptied the slot, so closing the same number again gives -1.
    EXPECT_EQ(IntOf("closefile", {Int(0)}), -1);

    ASSERT_EQ(IntOf("openfile", {S("cs3_test.cfg"), S("Read")}), 0);
    EXPECT_EQ(IntOf("openfile", {S("cs3_test.cfg"), S("read")}), -1) << "a second read buffer is refused";
    EXPECT_EQ(IntOf("freadln", {Int(0)}), 2);
    EXPECT_EQ(StringOf("fgetarg", {Int(0), Int(1)}), "b");
    // Argument indexes start at 0: index 1 gave the second cell, and index 3 asks for a fourth,
    // which is why the message speaks of 4 arguments when the line has 2.
    EXPECT_EQ(StringOf("fgetarg", {Int(0), Int(3)}), "");
    EXPECT_NE(H().Prints().find("FGetArg failed, there aren't 4 arguments on this line, there are only 2 arguments\n"),
              std::string::npos);
    EXPECT_EQ(IntOf("freadln", {Int(0)}), 1);
    EXPECT_EQ(StringOf("fgetarg", {Int(0), Int(0)}), "c");
    // Both lines are consumed, so the end of the file gives -1. A file number other than the open
    // one, as in the next call, gives the same answer.
    EXPECT_EQ(IntOf("freadln", {Int(0)}), -1);
    EXPECT_EQ(IntOf("freadln", {Int(1)}), -1);
    EXPECT_EQ(IntOf("closefile", {Int(0)}), 1);
}

TEST_F(CScrFiles, NamesLeavingScriptDataAreRefused)
{
    // One name for each way out: a leading parent step, a leading slash, a leading backslash, a
    // drive prefix, and parent steps inside the path. In the last, the first ".." cancels "a" and
    // the second climbs above the start.
    for (const char *name : {"../escape.txt", "/etc/passwd", "\\root.txt", "c:evil.txt", "a/../../b.txt"}) {
        EXPECT_EQ(IntOf("openfile", {S(name), S("write")}), -1) << name;
        EXPECT_EQ(IntOf("openfile", {S(name), S("read")}), -1) << name;
    }
    EXPECT_NE(H().Prints().find("outside scriptdata"), std::string::npos);
    // None of the refused names may have opened the slot, so writing to file 0 still fails.
    EXPECT_EQ(IntOf("fprintln", {Int(0), S("x")}), -1);
    EXPECT_EQ(StringOf("fgetarg", {Int(0), Int(-1)}), "");
}

TEST_F(CScrFiles, FootstepSwitchesAndSurfaceNames)
{
    EXPECT_EQ(ErrorOf("footstepdonothing", {}), "");
    EXPECT_EQ(ErrorOf("footstepdosound", {}), "");
    // The switches are read after both calls, so the later footstepdosound has replaced the
    // footstepdonothing state: sounds are on and effects stay off.
    EXPECT_TRUE(CScr_FootstepSoundsOn(0));
    EXPECT_FALSE(CScr_FootstepEffectsOn(0));
    EXPECT_EQ(ErrorOf("footstepdoeverything", {}), "");
    EXPECT_TRUE(CScr_FootstepEffectsOn(0));

    EXPECT_EQ(ErrorOf("scriptcallbackonfootstepevent", {Int(0)}), "") << "index 0 names no record";
    // 256 + 3 is 0x103, whose low 8 bits are 3, so the callback lands on record 3.
    EXPECT_EQ(ErrorOf("scriptcallbackonfootstepevent", {Int(256 + 3)}), "");
    EXPECT_TRUE(CScr_GetCharacterFootsteps(0, 3)->scriptFootstepCallback) << "the low 8 bits name the record";
    EXPECT_FALSE(CScr_GetCharacterFootsteps(0, 0));

    CScrHarness::CallResult r = H().Call("getsurfacestrings", {});
    ASSERT_EQ(r.returned.size(), 1u);
    const unsigned int array = r.returned[0].u.pointerValue;
    EXPECT_EQ(GetArraySize(kInst, array), 32u);
    // Scr_EvalVariable gives a value with a reference of its own, released apart from the array.
    // The array itself stays alive through r, so r is released last.
    VariableValue first = Scr_EvalVariable(kInst, FindArrayVariable(kInst, array, 0));
    EXPECT_STREQ(SL_ConvertToString(first.u.stringValue), "default");
    Scr_RemoveRefToValue(kInst, &first);
    Release(r);
}

TEST_F(CScrFiles, UiHooksLeaveUnknownMenusAndCinematicsAlone)
{
    EXPECT_EQ(ErrorOf("showui", {Int(0), S("no_such_menu"), Int(1)}), "");
    EXPECT_EQ(ErrorOf("animateui", {Int(0), S("no_such_menu"), S("item"), S("state"), Int(10)}), "");
    EXPECT_EQ(ErrorOf("playbink", {S("intro"), Int(0)}), "");
    // The disabled cinematic is reported as a print, so the playbink call ends without a script
    // error. An out-of-range window index, as in the next call, does raise one.
    EXPECT_NE(H().Prints().find("DEBUG: Cinematic disabled\n"), std::string::npos);
    EXPECT_NE(ErrorOf("ui3dsetwindow", {Int(99), Float(0), Float(0), Float(1), Float(1)}), "");
    // No movie plays: none has a length and every one is finished.
    CScrHarness::CallResult length = H().Call("getbinklength", {Int(1)});
    ASSERT_EQ(length.returned.size(), 1u);
    // The value is a union, so the type is checked before the float member is read.
    EXPECT_EQ(length.returned[0].type, VAR_FLOAT);
    EXPECT_EQ(length.returned[0].u.floatValue, 0.0f);
    EXPECT_EQ(IntOf("isbinkfinished", {Int(1)}), 1);
}

} // namespace
