#pragma once
// Variable-store tests run both script instances on a fresh string pool: the fixture initialises
// the stores and the class maps, records assertion failures, and at the end checks that every
// entry, object reference, vector reference and string the test made has been released.
#include <string>
#include <vector>

#include "clientscript/scr_variable.h"
#include "support/engine_test_env.h"
#include "clientscript/scr_string_test_support.h"

class ScriptVarTest : public ScriptStringTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static constexpr scriptInstance_t kServer = SCRIPTINSTANCE_SERVER;
    static constexpr scriptInstance_t kClient = SCRIPTINSTANCE_CLIENT;

    // Values; strings and vectors carry one reference for the caller.
    static VariableValue Undefined();
    static VariableValue Int(int i);
    static VariableValue Float(float f);
    static VariableValue Str(const char *text);
    static VariableValue Vec(scriptInstance_t inst, float x, float y, float z);
    static VariableValue Pointer(unsigned int id);
    // The text of a string value.
    static std::string Text(const VariableValue &value);
    // Runs fn and returns the pending script error message ("" when none), clearing it and any
    // unwinding it caused.
    template <class Fn> static std::string ScriptError(scriptInstance_t inst, Fn &&fn);
    // Live string references of the fresh pool.
    static int LiveStringRefs();
    // Calls to the operations behind builtins: BeginBuiltinCall puts argCount arguments on the
    // instance's VM stack as the VM does before a builtin runs; TakeReturned drops what is left
    // of them and returns the values pushed since the test began, oldest first, with their
    // references.
    void BeginBuiltinCall(scriptInstance_t inst, unsigned int argCount);
    // A VM stack slot holding value (its reference moves in), for calls that take their value
    // from the stack as the VM passes it; PopSlot drops the slot without releasing anything.
    static VariableValue *PushSlot(scriptInstance_t inst, const VariableValue &value);
    static void PopSlot(scriptInstance_t inst);
    std::vector<VariableValue> TakeReturned(scriptInstance_t inst);

    CmdAssertCapture m_asserts;
    int m_baseStringRefs = 0;
    bool m_expectAsserts = false;
    VariableValue *m_stackBase[SCRIPT_INSTANCE_MAX] = {};

private:
    static std::string TakeScriptError(scriptInstance_t inst, bool raised);
};

template <class Fn> std::string ScriptVarTest::ScriptError(scriptInstance_t inst, Fn &&fn)
{
    CmdPrintCapture quiet;
    bool raised = false;
    try {
        fn();
    } catch (const ComErrorUnwind &) {
        raised = true;
    }
    return TakeScriptError(inst, raised);
}
