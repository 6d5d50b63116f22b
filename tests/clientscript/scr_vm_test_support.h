#pragma once
// Virtual-machine tests: both instances with a running game system, the game's constant strings,
// a test clock, and builtins that record what scripts hand them. At the end the system is shut
// down and every thread, object and string reference must be gone.
#include <string>
#include <vector>

#include "clientscript/scr_var_test_support.h"
#include "clientscript/scr_vm.h"
#include "support/scr_bytecode_assembler.h"

class ScriptVmTest : public ScriptVarTest {
protected:
    void SetUp() override;
    void TearDown() override;

    int m_hunkMark = 0;

    // What the recording builtins saw, in call order.
    static std::vector<std::string> &Log();
    static std::vector<VariableValue> &Captured();

    // Builtin records: "rec" logs its argument as text, "depth" logs the frame depth, "getint"
    // returns its int argument + 1, "capture" keeps a copy of its argument.
    static const BuiltinProfileInfo *Rec();
    static const BuiltinProfileInfo *Depth();
    static const BuiltinProfileInfo *GetIntPlusOne();
    static const BuiltinProfileInfo *Capture();

    // Emits: rec(<string text>)
    void EmitRec(ScrAssembler &a, const char *text);
    // An interned string the test holds (released at the end).
    unsigned int Intern(const char *text);

    // Runs the function at pos as a new level thread of the server instance and frees the handle.
    static void Run(const char *pos, scriptInstance_t inst = SCRIPTINSTANCE_SERVER);
    // Runs one server frame: resumes the current time's threads and advances time.
    static void Frame(scriptInstance_t inst = SCRIPTINSTANCE_SERVER);

    // Everything printed since the last MarkPrints(), log-only prints included (from the print
    // history).
    static void MarkPrints();
    static std::string PrintsSinceMark();

    std::vector<unsigned int> m_strings;
};
