/*
 * Sets both script instances up before a test and proves afterwards that nothing was left behind.
 * SetUp notes the stack top and the number of live string references; TearDown compares against
 * them once the class maps and temporary values are gone. In between, the value makers and the
 * stack calls hand references to the test, which must release them or pass them on.
 */
#include "clientscript/scr_var_test_support.h"

#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_var_test_stack.h"
#include "qcommon/com_error.h"

void ScriptVarTest::SetUp()
{
    // The dvars and commands of the instance state are registered once, outside the fresh
    // string pool, so they outlive it.
    static bool registered;
    // The flag is static, so this runs for the first test of the process alone. The temporary
    // value is freed again, because the stores are set up anew below.
    if (!registered) {
        registered = true;
        CmdTest_Init();
        for (scriptInstance_t inst = 0; inst < SCRIPT_INSTANCE_MAX; ++inst) {
            Scr_InitVariables(inst);
            Scr_InitInstanceState(inst);
            FreeValue(inst, gScrVarPub[inst].tempVariable);
        }
    }
    ScriptStringTest::SetUp();
    for (scriptInstance_t inst = 0; inst < SCRIPT_INSTANCE_MAX; ++inst) {
        Scr_InitVariables(inst);
        Scr_InitClassMap(inst);
        Scr_InitInstanceState(inst);
        gScrVarPub[inst].bInited = 1;
        gScrVarPub[inst].developer = 0;
        m_stackBase[inst] = ScrVarTest_StackTop(inst);
    }
    // Taken last, so that strings interned during the setup belong to the baseline and not to the
    // test.
    m_baseStringRefs = LiveStringRefs();
}

void ScriptVarTest::TearDown()
{
    for (scriptInstance_t inst = 0; inst < SCRIPT_INSTANCE_MAX; ++inst) {
        EXPECT_EQ(ScrVarTest_StackTop(inst), m_stackBase[inst]) << "values left on the stack of instance " << inst;
        // Class maps and the temporary value are the fixture's own holdings. They must go before
        // the counters are expected to be zero.
        for (int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum)
            Scr_RemoveClassMap(inst, classnum);
        if (gScrVarPub[inst].tempVariable)
            FreeValue(inst, gScrVarPub[inst].tempVariable);
        gScrVarPub[inst].tempVariable = 0;
        gScrVarPub[inst].bInited = 0;
        EXPECT_EQ(gScrVarPub[inst].numScriptValues, 0) << "instance " << inst;
        EXPECT_EQ(gScrVarPub[inst].numScriptObjects, 0) << "instance " << inst;
        EXPECT_EQ(gScrVarPub[inst].totalObjectRefCount, 0) << "instance " << inst;
        EXPECT_EQ(gScrVarPub[inst].totalVectorRefCount, 0) << "instance " << inst;
        // A test that provokes assertions sets m_expectAsserts; for it both this shutdown and the
        // check for zero assertions are left out.
        if (!m_expectAsserts)
            Scr_ShutdownVariables(inst);
        gScrVarPub[inst].error_message = nullptr;
        gScrVarPub[inst].error_index = 0;
        gScrVarPub[inst].evaluate = 0;
    }
    EXPECT_EQ(LiveStringRefs(), m_baseStringRefs);
    if (!m_expectAsserts) {
        EXPECT_EQ(m_asserts.Count(), 0) << m_asserts.Text();
    }
    ScriptStringTest::TearDown();
}

VariableValue ScriptVarTest::Undefined()
{
    VariableValue value;
    value.type = VAR_UNDEFINED;
    value.u.intValue = 0;
    return value;
}

VariableValue ScriptVarTest::Int(int i)
{
    VariableValue value;
    value.type = VAR_INTEGER;
    value.u.intValue = i;
    return value;
}

VariableValue ScriptVarTest::Float(float f)
{
    VariableValue value;
    value.type = VAR_FLOAT;
    value.u.floatValue = f;
    return value;
}

VariableValue ScriptVarTest::Str(const char *text)
{
    VariableValue value;
    value.type = VAR_STRING;
    value.u.stringValue = SL_GetString(text, 0);
    return value;
}

VariableValue ScriptVarTest::Vec(scriptInstance_t inst, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    VariableValue value;
    value.type = VAR_VECTOR;
    value.u.vectorValue = Scr_AllocVectorFromVec3(inst, v);
    return value;
}

// Takes no reference: the value just names the object, unlike Str and Vec, which come with one.
VariableValue ScriptVarTest::Pointer(unsigned int id)
{
    VariableValue value;
    value.type = VAR_POINTER;
    value.u.pointerValue = id;
    return value;
}

std::string ScriptVarTest::Text(const VariableValue &value)
{
    if (value.type != VAR_STRING && value.type != VAR_LOCALIZED_STRING)
        return std::string("<") + var_typename[value.type] + ">";
    return SL_ConvertToString(value.u.stringValue);
}

std::vector<VariableValue> ScriptVarTest::TakeReturned(scriptInstance_t inst)
{
    VariableValue values[8];
    const int count = ScrVarTest_EndBuiltinCall(inst, m_stackBase[inst], values, 8);
    // The array has room for 8, so more values fail the test and the vector is cut to the 8 that
    // were copied.
    EXPECT_LE(count, 8);
    return std::vector<VariableValue>(values, values + (count < 8 ? count : 8));
}

void ScriptVarTest::BeginBuiltinCall(scriptInstance_t inst, unsigned int argCount)
{
    ScrVarTest_BeginBuiltinCall(inst, argCount);
}

VariableValue *ScriptVarTest::PushSlot(scriptInstance_t inst, const VariableValue &value)
{
    return ScrVarTest_PushSlot(inst, value);
}

void ScriptVarTest::PopSlot(scriptInstance_t inst)
{
    ScrVarTest_PopSlot(inst);
}

int ScriptVarTest::LiveStringRefs()
{
    // Without the debug table the count is 0. The total also includes strings held by other code,
    // which is why TearDown compares it with a baseline and not with zero.
    return gScrStringDebugGlob ? gScrStringDebugGlob->totalRefCount : 0;
}

std::string ScriptVarTest::TakeScriptError(scriptInstance_t inst, bool raised)
{
    // The text is copied before the pointer is cleared. An error can also be recorded without
    // unwinding, and then there is nothing to recover from.
    std::string text = gScrVarPub[inst].error_message ? gScrVarPub[inst].error_message : "";
    gScrVarPub[inst].error_message = nullptr;
    if (raised)
        CmdTest_RecoverFromError();
    return text;
}
