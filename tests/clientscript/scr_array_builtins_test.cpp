// The array builtins as scripts reach them: found by name in the server game's function table
// and called through OP_CallBuiltin from assembled bytecode.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "clientscript/scr_arrays.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_test_support.h"
#include "game/g_services_builtins.h"
#include "universal/assertive.h"

using Strings = std::vector<std::string>;

namespace {

std::vector<std::string> s_dumps;

// A value as text; an array as {key:value, ...} from its oldest entry to its newest.
std::string ValueText(const VariableValue &value)
{
    const scriptInstance_t inst = SCRIPTINSTANCE_SERVER;
    switch (value.type) {
    case VAR_UNDEFINED:
        return "undefined";
    case VAR_INTEGER:
        return std::to_string(value.u.intValue);
    case VAR_STRING:
        return std::string("\"") + SL_ConvertToString(value.u.stringValue) + "\"";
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

void DumpBuiltin()
{
    s_dumps.push_back(ValueText(*Scr_GetValue(SCRIPTINSTANCE_SERVER, 0)));
}
BuiltinProfileInfo s_dump{{DumpBuiltin}, "dump", 0, 0, 0, nullptr};

} // namespace

class ScriptArrayBuiltinTest : public ScriptVmTest {
protected:
    using Emit = std::function<void(ScrAssembler &)>;

    void SetUp() override
    {
        ScriptVmTest::SetUp();
        s_dumps.clear();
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
        EXPECT_EQ(type, BUILTIN_ANY) << name;
        m_records.push_back({{handler}, found, 0, 0, 0, nullptr});
        return &m_records.back();
    }

    Emit Int(int i)
    {
        return [i](ScrAssembler &a) { a.PushInt(i); };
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
            a.CallBuiltin(1, &s_dump);
            a.Op(OP_Pop);
        }
        a.Op(OP_End);
        a.Finish();
        s_dumps.clear();
        CmdPrintCapture quiet;
        MarkPrints();
        Run(a.Pos(main));
        m_prints = PrintsSinceMark();
        return s_dumps;
    }

    std::deque<BuiltinProfileInfo> m_records;
    std::string m_prints;
};

TEST_F(ScriptArrayBuiltinTest, KeysAreListedNewestFirstAndWalkedOldestFirst)
{
    const Emit a = List({Str("x"), Str("y")});
    EXPECT_EQ(Dumps({Call("getarraykeys", {a}), Call("getfirstarraykey", {a}), Call("getnextarraykey", {a, Int(0)}),
                     Call("getnextarraykey", {a, Int(1)}), Call("getlastarraykey", {a}),
                     Call("getprevarraykey", {a, Int(1)}), Call("getfirstarraykey", {List({})})}),
              (Strings{"{0:1, 1:0}", "0", "1", "undefined", "1", "0", "undefined"}));
    EXPECT_EQ(Dumps({Call("getnextarraykey", {a, Int(5)}), Call("getnextarraykey", {a, Str("z")})}),
              (Strings{"undefined", "undefined"}));
    EXPECT_NE(m_prints.find("not an array key"), std::string::npos) << m_prints;
}

TEST_F(ScriptArrayBuiltinTest, InsertRemoveCombineCopyAndSearch)
{
    const Emit list = List({Int(10), Int(20), Int(30)});
    const Emit repeats = List({Int(1), Int(2), Int(1)});
    const unsigned int local = Intern("array");
    // Runs op on a fresh array and gives the array after it.
    const auto After = [&](const Emit &array, const char *name, std::vector<Emit> rest) -> Emit {
        std::vector<Emit> args = {[local](ScrAssembler &a) {
            a.Op(OP_PushLocal);
            a.U8(0);
        }};
        args.insert(args.end(), rest.begin(), rest.end());
        const Emit call = Call(name, args);
        return [=](ScrAssembler &a) {
            const auto body = a.NewLabel(), after = a.NewLabel();
            a.Op(OP_PushCallMarker);
            a.Call(body);
            a.Op(OP_Jump);
            a.Jump16(after);
            a.Bind(body);
            a.Op(OP_CheckParams);
            a.Op(OP_CreateLocal);
            a.U16(local);
            array(a);
            a.Op(OP_LocalRef);
            a.U8(0);
            a.Op(OP_Assign);
            call(a);
            a.Op(OP_Pop);
            a.Op(OP_PushLocal);
            a.U8(0);
            a.Op(OP_Return);
            a.Bind(after);
        };
    };
    const Emit strings1 = Literal({{Str("a"), Int(1)}, {Str("b"), Int(2)}});
    const Emit strings2 = Literal({{Str("c"), Int(2)}, {Str("a"), Int(3)}});
    EXPECT_EQ(Dumps({After(list, "arrayinsert", {Int(5), Int(1)}), After(list, "arrayinsert", {Int(5), Int(7)}),
                     After(list, "arrayinsert", {Int(5), Int(-1)}), After(repeats, "arrayremovevalue", {Int(1)}),
                     After(repeats, "arrayremovevalue", {Int(1), Int(1)}), After(list, "arrayremoveindex", {Int(1)}),
                     After(list, "arrayremoveindex", {Int(1), Int(1)}), After(list, "arrayremoveindex", {Int(9)}),
                     Call("isinarray", {list, Int(20)}), Call("isinarray", {list, Str("20")}),
                     Call("arraycopy", {List({Int(1), List({Int(2)})})}),
                     Call("arraycombine", {repeats, list, Int(0), Int(0)}),
                     Call("arraycombine", {repeats, list, Int(1), Int(0)}),
                     Call("arraycombine", {strings1, Literal({{Str("c"), Int(4)}}), Int(1), Int(1)})}),
              (Strings{"{0:10, 1:5, 2:20, 3:30}", "{0:10, 1:20, 2:30, 3:5}", "{0:10, 1:20, 2:30, 3:5}", "{0:2}",
                       "{1:2}", "{0:10, 1:30}", "{0:10, 2:30}", "{0:10, 1:20, 2:30}", "1", "0", "{0:1, 1:{0:2}}",
                       "{0:1, 1:2, 2:1, 3:10, 4:20, 5:30}", "{0:1, 1:2, 2:1, 3:10, 4:20, 5:30}",
                       "{\"a\":1, \"b\":2, \"c\":4}"}));
    EXPECT_EQ(Dumps({Call("arraycombine", {strings1, strings2, Int(1), Int(1)})}), Strings{"undefined"});
    EXPECT_NE(m_prints.find("Duplicate key found when merging arrays"), std::string::npos) << m_prints;
    EXPECT_EQ(Dumps({Call("arraycombine", {List({Int(1), Int(7)}), List({Int(7), Int(8)}), Int(0), Int(0)})}),
              Strings{"{0:1, 1:7, 2:8}"});
}

// Every builtin refuses an argument that is not an array; the key walks read it as an object
// first.
TEST_F(ScriptArrayBuiltinTest, AnArgumentThatIsNotAnArrayIsRefused)
{
    const Emit list = List({Int(1)});
    const Emit level = [](ScrAssembler &a) { a.Op(OP_PushLevel); };
    struct Case {
        Emit call;
        const char *message;
    };
    const Case cases[] = {
        {Call("getarraykeys", {Int(5)}), "type int is not an object"},
        {Call("getarraykeys", {level}), "Parameter (object) must be an array"},
        {Call("getfirstarraykey", {level}), "Parameter (object) must be an array"},
        {Call("getnextarraykey", {Str("s"), Int(0)}), "type string is not an object"},
        {Call("getlastarraykey", {level}), "Parameter (object) must be an array"},
        {Call("getprevarraykey", {level, Int(0)}), "Parameter (object) must be an array"},
        {Call("arraycopy", {Str("s")}), "Parameter (string) must be an array"},
        {Call("arrayinsert", {Int(3), Int(1), Int(0)}), "Parameter (int) must be an array"},
        {Call("arrayremovevalue", {level, Int(1)}), "Parameter (object) must be an array"},
        {Call("arrayremoveindex", {Str("s"), Int(1)}), "Parameter (string) must be an array"},
        {Call("arraycombine", {list, Int(2), Int(0), Int(0)}), "Parameter (int) must be an array"},
        {Call("isinarray", {level, Int(1)}), "Parameter (object) must be an array"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Dumps({c.call}), Strings{"undefined"}) << c.message;
        EXPECT_NE(m_prints.find(c.message), std::string::npos) << m_prints;
    }
}

// An argument array whose only holder is the call itself outlives the result's push.
TEST_F(ScriptArrayBuiltinTest, AnArrayMadeForTheCallLivesUntilItsResultIsPushed)
{
    const Emit temporary = Literal({{Str("k"), Int(1)}, {Int(4), Int(2)}});
    EXPECT_EQ(Dumps({Call("getarraykeys", {temporary}), Call("getfirstarraykey", {temporary}),
                     Call("getlastarraykey", {temporary}), Call("getnextarraykey", {temporary, Str("k")}),
                     Call("getprevarraykey", {temporary, Int(4)})}),
              (Strings{"{0:4, 1:\"k\"}", "\"k\"", "4", "4", "\"k\""}));
}
