#pragma once
// Builtins as scripts reach them: found by name in the server game's function table and called
// through OP_CallBuiltin from assembled bytecode; each result is dumped as text.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "clientscript/scr_arrays.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_test_support.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "universal/assertive.h"

using Strings = std::vector<std::string>;

namespace builtin_call_support {

inline std::vector<std::string> s_dumps;

// A value as text; an array as {key:value, ...} from its oldest entry to its newest.
inline std::string ValueText(const VariableValue &value)
{
    const scriptInstance_t inst = SCRIPTINSTANCE_SERVER;
    switch (value.type) {
    case VAR_UNDEFINED:
        return "undefined";
    case VAR_INTEGER:
        return std::to_string(value.u.intValue);
    case VAR_STRING:
        return std::string("\"") + SL_ConvertToString(value.u.stringValue) + "\"";
    case VAR_FLOAT: {
        char text[64];
        std::snprintf(text, sizeof(text), "%gf", value.u.floatValue);
        return text;
    }
    case VAR_VECTOR: {
        char text[128];
        const float *v = value.u.vectorValue;
        std::snprintf(text, sizeof(text), "(%g, %g, %g)", v[0], v[1], v[2]);
        return text;
    }
    case VAR_POINTER: {
        const unsigned int id = value.u.pointerValue;
        if (GetObjectType(inst, id) != VAR_ARRAY)
            return var_typename[GetObjectType(inst, id)];
        std::string text = "{";
        for (unsigned int child = Scr_GetLastChildId(inst, id); child; child = Scr_GetPrevChildId(inst, child)) {
            if (text.size() > 1)
                text += ", ";
            VariableValue element = Scr_EvalVariable(inst, child);
            text += ValueText(Scr_GetArrayKeyValue(inst, child)) + ":" + ValueText(element);
            Scr_RemoveRefToValue(inst, &element);
        }
        return text + "}";
    }
    default:
        return var_typename[value.type];
    }
}

inline void DumpBuiltin()
{
    builtin_call_support::s_dumps.push_back(ValueText(*Scr_GetValue(SCRIPTINSTANCE_SERVER, 0)));
}
inline BuiltinProfileInfo s_dump{{DumpBuiltin}, "dump", 0, 0, 0, nullptr};

} // namespace builtin_call_support

class ScriptBuiltinCallTest : public ScriptVmTest {
protected:
    using Emit = std::function<void(ScrAssembler &)>;

    void SetUp() override
    {
        ScriptVmTest::SetUp();
        // Builtins reach the entities without a game started: what a game of an earlier test
        // left in them goes.
        for (game_entity_t &ent : g_entities)
            ent = game_entity_t{};
        builtin_call_support::s_dumps.clear();
        gScrVarPub[kServer].developer = 1;
        Assert_SetHandler(nullptr);
    }
    void TearDown() override
    {
        gScrVarPub[kServer].developer = 0;
        ScriptVmTest::TearDown();
    }

    // The call-site record of a builtin of the server game's function table.
    const BuiltinProfileInfo *Builtin(const char *name)
    {
        const char *found = name;
        int type = -1, minArgs = -1, maxArgs = -1;
        const BuiltinFunction handler = GScr_GetFunction(&found, &type, &minArgs, &maxArgs);
        EXPECT_TRUE(handler) << name;
        m_records.push_back({{handler}, found, 0, 0, 0, nullptr});
        return &m_records.back();
    }

    Emit Int(int i)
    {
        return [i](ScrAssembler &a) { a.PushInt(i); };
    }
    Emit Float(float f)
    {
        return [f](ScrAssembler &a) { a.PushFloat(f); };
    }
    Emit Vec(float x, float y, float z)
    {
        // Built at run time: a constant vector block would depend on the code's alignment.
        return [=](ScrAssembler &a) {
            a.PushFloat(z);
            a.PushFloat(y);
            a.PushFloat(x);
            a.Op(OP_MakeVector);
        };
    }
    Emit Undefined()
    {
        return [](ScrAssembler &a) { a.Op(OP_PushUndefined); };
    }
    Emit Str(const char *text)
    {
        const unsigned int s = Intern(text);
        return [s](ScrAssembler &a) {
            a.Op(OP_PushString);
            a.U16(s);
        };
    }
    // A new array holding the values under the keys 0, 1, 2 ...
    Emit List(std::vector<Emit> values)
    {
        return Literal([&] {
            std::vector<std::pair<Emit, Emit>> entries;
            for (size_t i = 0; i < values.size(); ++i)
                entries.emplace_back(Int(static_cast<int>(i)), values[i]);
            return entries;
        }());
    }
    // A new array of {key, value} entries written in order, built in a function of its own.
    Emit Literal(std::vector<std::pair<Emit, Emit>> entries)
    {
        const unsigned int local = Intern("local");
        return [entries, local](ScrAssembler &a) {
            const auto build = a.NewLabel(), after = a.NewLabel();
            a.Op(OP_PushCallMarker);
            a.Call(build);
            a.Op(OP_Jump);
            a.Jump16(after);
            // Code of its own inside the caller's function, reached only by the call.
            a.Bind(build);
            a.Op(OP_CheckParams);
            a.Op(OP_CreateLocal);
            a.U16(local);
            a.Op(OP_PushEmptyArray);
            a.Op(OP_LocalRef);
            a.U8(0);
            a.Op(OP_Assign);
            for (const auto &[key, value] : entries) {
                value(a);
                key(a);
                a.Op(OP_LocalArrayRef);
                a.U8(0);
                a.Op(OP_Assign);
            }
            a.Op(OP_PushLocal);
            a.U8(0);
            a.Op(OP_Return);
            a.Bind(after);
        };
    }
    // name(args...), its value left on the stack.
    Emit Call(const char *name, std::vector<Emit> args)
    {
        const BuiltinProfileInfo *record = Builtin(name);
        return [record, args](ScrAssembler &a) {
            a.Op(OP_PushCallMarker);
            for (auto arg = args.rbegin(); arg != args.rend(); ++arg)
                (*arg)(a);
            a.CallBuiltin(static_cast<unsigned int>(args.size()), record);
        };
    }
    // Runs one function that dumps each value; gives the dumps.
    Strings Dumps(std::vector<Emit> values)
    {
        ScrAssembler a;
        const auto main = a.NewLabel();
        a.Function(main);
        a.Op(OP_CheckParams);
        for (const Emit &value : values) {
            a.Op(OP_PushCallMarker);
            value(a);
            a.CallBuiltin(1, &builtin_call_support::s_dump);
            a.Op(OP_Pop);
        }
        a.Op(OP_End);
        a.Finish();
        builtin_call_support::s_dumps.clear();
        CmdPrintCapture quiet;
        MarkPrints();
        Run(a.Pos(main));
        m_prints = PrintsSinceMark();
        return builtin_call_support::s_dumps;
    }

    std::deque<BuiltinProfileInfo> m_records;
    std::string m_prints;
};
