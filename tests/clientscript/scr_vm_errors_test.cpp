// The interpreter under bad operands and bad code: every failing instruction releases exactly
// what it owns, and code the machine cannot run is a terminal error, never a crash. No assertion
// handler lets a failed assertion continue here.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_test_support.h"
#include "clientscript/scr_vm_threads.h"
#include "universal/assertive.h"

namespace {

// What the script system holds: any change after a failed instruction is a leak or a double
// release.
struct Holdings {
    // References and allocations are counted apart: a stray extra reference to an object that
    // lives on would not show in the number of objects.
    int strings, vectors, objectRefs, objects, values;
    // The defaulted comparison covers all five counts, so a field added to the struct is compared
    // at once; the printer below has to be extended by hand.
    bool operator==(const Holdings &) const = default;
};

// GoogleTest finds this through the namespace of Holdings and prints both sides of a failed
// comparison with it; otherwise it would show raw bytes.
std::ostream &operator<<(std::ostream &os, const Holdings &h)
{
    return os << "strings " << h.strings << ", vectors " << h.vectors << ", object refs " << h.objectRefs
              << ", objects " << h.objects << ", values " << h.values;
}

void NoBuiltin()
{
}
// Serves as a builtin that can really be called and, in one case below, as an address that holds
// no script code.
BuiltinProfileInfo s_noBuiltin{{NoBuiltin}, "none", 0, 0, 0, nullptr};

} // namespace

class ScriptVmErrorTest : public ScriptVmTest {
protected:
    void SetUp() override
    {
        ScriptVmTest::SetUp();
        // The tests search the printed error reports, so developer mode stays on while they run.
        gScrVarPub[kServer].developer = 1;
        Assert_SetHandler(nullptr);
    }
    void TearDown() override
    {
        // gScrVarPub is global and outlives the fixture, so the mode is put back for tests that do
        // not expect it.
        gScrVarPub[kServer].developer = 0;
        ScriptVmTest::TearDown();
    }

    // Gives a snapshot by value: one taken before a run keeps its numbers while the live counters
    // move on.
    static Holdings Now()
    {
        const scrVarPub_t &pub = gScrVarPub[kServer];
        return {LiveStringRefs(), pub.totalVectorRefCount, pub.totalObjectRefCount, pub.numScriptObjects,
                pub.numScriptValues};
    }

    // Runs the function at pos and gives the terminal error it raised ("" when none); the map
    // ends, the instance starts afresh and its game system runs again.
    std::string RunTerminal(const char *pos)
    {
        // The report is swallowed by the capture, while the raised text is kept in a string that
        // does not depend on the instance torn down next.
        CmdPrintCapture quiet;
        const std::string error = RaisedError([&] { Scr_ExecThread(kServer, pos, 0); });
        Scr_ShutdownSystem(kServer, SCR_SYS_GAME, false);
        if (gScrStringDebugGlob)
            gScrStringDebugGlob->ignoreLeaks = false;
        // Set again between shutdown and init, so the next case in the same test runs in the mode
        // SetUp chose.
        gScrVarPub[kServer].developer = 1;
        Scr_InitSystem(kServer, SCR_SYS_GAME);
        return error;
    }

    // The text that names a refused instruction.
    static std::string CodeError(const char *what, int opcode, const char *at)
    {
        char text[128];
        // The address is cut to its low 32 bits and padded to eight hex digits. In a 64-bit
        // process 0x7F0012345678 therefore appears as 12345678, and the machine's own message has
        // to be cut the same way to match.
        snprintf(text, sizeof(text), "CODE ERROR: %s (opcode %d at %08X)", what, opcode,
                 static_cast<unsigned int>(reinterpret_cast<uintptr_t>(at)));
        return text;
    }
};

// Each case pushes owned operands of a wrong type (a string, a vector of its own, an object) and
// runs one failing instruction; the rest of the function and its end release what the repair
// left. Instructions no operand can fail (a field read, a field clear, an assignment, a plain
// call or thread call) have their errors from native fields and the call depth, shown elsewhere.
TEST_F(ScriptVmErrorTest, EveryRepairReleasesExactlyWhatItOwns)
{
    // Both names are interned ahead of the first snapshot, so holding them cannot look like a leak
    // of some case.
    const unsigned int text = Intern("text");
    const unsigned int name = Intern("name");
    using Emit = std::function<void(ScrAssembler &)>;
    const Emit S = [&](ScrAssembler &a) {
        a.Op(OP_PushString);
        a.U16(text);
    };
    const Emit V = [](ScrAssembler &a) {
        a.Op(OP_PushUnitVector);
        a.U8(0x20);
    };
    const Emit O = [](ScrAssembler &a) { a.Op(OP_PushEmptyArray); };
    const Emit L = [](ScrAssembler &a) { a.Op(OP_PushLevel); };
    const auto Op = [](int opcode) -> Emit { return [opcode](ScrAssembler &a) { a.Op(opcode); }; };
    const auto Byte = [](unsigned int v) -> Emit { return [v](ScrAssembler &a) { a.U8(v); }; };
    const auto Name = [&](unsigned int n) -> Emit { return [n](ScrAssembler &a) { a.U16(n); }; };
    // The parts are captured by value: the list is a temporary, and the combined emitter runs long
    // after it is gone.
    const auto Seq = [](std::vector<Emit> parts) -> Emit {
        return [parts](ScrAssembler &a) {
            for (const Emit &part : parts)
                part(a);
        };
    };
    // local 0 := value
    const auto SetLocal = [&](const Emit &value) {
        // The value goes on the stack first, then LocalRef picks the variable that Assign stores
        // into. Index 0 fits because the cases using this create no other local.
        return Seq({Op(OP_CreateLocal), Name(name), value, Op(OP_LocalRef), Byte(0), Op(OP_Assign)});
    };
    const Emit Marker = Op(OP_PushCallMarker);

    // Two callees: one binding a parameter, one selecting its self.
    struct Callees {
        // Calling bindsOne with two arguments leaves one too many, which is how the surplus
        // argument case fails. The labels differ for each assembled case, so they are handed to
        // the emitter instead of being captured.
        ScrAssembler::Label bindsOne, selectsSelf;
    };
    struct Case {
        std::string name;
        std::function<void(ScrAssembler &, const Callees &)> emit;
        // A part of the text the report must contain. An empty string is found in any text, so
        // such a case checks the banner and the holdings but not the wording.
        const char *message;
    };
    std::vector<Case> cases;
    // Adapts an emitter that needs no callee. It is captured by value because the parameter dies
    // when Add returns.
    const auto Add = [&](std::string label, Emit emit, const char *message) {
        cases.push_back({std::move(label), [emit](ScrAssembler &a, const Callees &) { emit(a); }, message});
    };
    const auto AddCall = [&](std::string label, std::function<void(ScrAssembler &, const Callees &)> emit,
                             const char *message) { cases.push_back({std::move(label), std::move(emit), message}); };
    using Kinds = std::vector<std::pair<const char *, Emit>>;
    // The shorter lists leave out the type an instruction accepts, since a good operand would
    // raise no error and fail the banner check. Switches, for instance, take strings, so they run
    // over notStrings.
    const Kinds all = {{"string", S}, {"vector", V}, {"object", O}};
    const Kinds notObjects = {{"string", S}, {"vector", V}};
    const Kinds notVectors = {{"string", S}, {"object", O}};
    const Kinds notStrings = {{"vector", V}, {"object", O}};
    const auto N = [](int opcode) { return " " + std::to_string(opcode) + " "; };

    for (const auto &[kind, B] : all) {
        // These work on the variable in place and push nothing, so no Pop follows; the local still
        // holds its value and lets go of it when the function ends.
        for (int opcode : {OP_Inc, OP_Dec})
            Add(N(opcode) + kind, Seq({SetLocal(B), Op(OP_LocalRef), Byte(0), Op(opcode)}), "must be applied to an int");
        for (int opcode : {OP_AngleClamp180, OP_Abs})
            Add(N(opcode) + kind, Seq({B, Op(opcode), Op(OP_Pop)}), "expecting float");
        // PushField runs after the failed select. With no object selected it would be refused with
        // a terminal error, so the repair has to leave something selected that reads without a
        // second report.
        Add("select " + std::string(kind), Seq({B, Op(OP_SelectObject), Op(OP_PushField), Name(name), Op(OP_Pop)}),
            "is not a field object");
        // Two owned values go to a callee that binds one. Both have to be released, the bound one
        // and the surplus one, and a single result is left for the Pop.
        AddCall("too many arguments " + std::string(kind), [B](ScrAssembler &a, const Callees &c) {
            a.Op(OP_PushCallMarker);
            B(a);
            B(a);
            a.Call(c.bindsOne, 2);
            a.Op(OP_Pop);
        }, "function called with too many parameters");
        Add("builtin " + std::string(kind), Seq({Marker, B, [&](ScrAssembler &a) { a.CallBuiltin(1, GetIntPlusOne()); },
                                                 Op(OP_Pop)}),
            "is not an int");
        // The self lies on top of the arguments. B is the operand at fault, and the string below
        // it is a good argument that the failed call still has to release.
        Add("method of " + std::string(kind), Seq({Marker, S, B, Op(OP_CallBuiltinMethod), Byte(1),
                                                   [](ScrAssembler &a) { a.Ptr(&s_noBuiltin); }, Op(OP_Pop)}),
            "is not an entity");
        for (int opcode : {OP_Wait, OP_WaitRealTime})
            Add(N(opcode) + kind, Seq({B, Op(opcode)}), "is not a float");
        // The function value is pushed last, above the arguments, so the wrong operand is on top
        // and the string under it must go as well.
        for (int opcode : {OP_CallPointer, OP_ThreadPointer})
            Add(N(opcode) + kind, Seq({Marker, S, B, Op(opcode), Byte(1), Op(OP_Pop)}), "is not a function pointer");
        // The method forms take one operand more: argument, self, then function value. The level
        // is a valid self, which leaves the function value as the one thing wrong.
        for (int opcode : {OP_CallMethodPointer, OP_MethodThreadPointer})
            Add(N(opcode) + kind, Seq({Marker, S, L, B, Op(opcode), Byte(1), Op(OP_Pop)}), "is not a function pointer");
        for (int opcode : {OP_JumpIfFalse, OP_JumpIfTrue, OP_JumpIfFalseKeep, OP_JumpIfTrueKeep}) {
            Add(N(opcode) + kind, [B, opcode](ScrAssembler &a) {
                // The target is the very next instruction, so the case goes on at the same place
                // whether or not the repaired jump is taken.
                const auto after = a.NewLabel();
                B(a);
                a.Op(opcode);
                a.Jump16(after);
                a.Bind(after);
            }, "cannot cast");
        }
        // Relies on the binary operators having consecutive opcodes from OP_BitOr to OP_Modulo; an
        // opcode added between them is tested here too. The array stands once on each side, so
        // releasing just the left or just the right operand would show.
        for (int opcode = OP_BitOr; opcode <= OP_Modulo; ++opcode) {
            Add(N(opcode) + kind + " and object", Seq({B, O, Op(opcode), Op(OP_Pop)}), "");
            Add(N(opcode) + "object and " + kind, Seq({O, B, Op(opcode), Op(OP_Pop)}), "");
        }
        Add("vectorscale by " + std::string(kind), Seq({B, V, Op(OP_VectorScale), Op(OP_Pop)}),
            "vector scale expecting float");
        // With a vector for B this is the same code as the scale by a string above, which
        // complains about the float. Other kinds may be blamed on the vector, so the shared start
        // of the message is compared.
        Add("vectorscale of " + std::string(kind), Seq({S, B, Op(OP_VectorScale), Op(OP_Pop)}), "vector scale expecting");
        for (int opcode : {OP_WaitTill, OP_EndOn})
            Add(N(opcode) + "on " + kind, Seq({S, B, Op(opcode)}), "is not an object");
        // From the bottom up: one value to match, the event name, and the object to wait on. The
        // byte operand counts the values to match.
        Add("waittillmatch on " + std::string(kind), Seq({S, S, B, Op(OP_WaitTillMatch), Byte(1), Op(OP_Pop)}),
            "is not an object");
        // PushArgsMarker bounds the arguments of the notify. The array is such an argument, so the
        // failed notify has to release it together with the name and the wrong object.
        Add("notify " + std::string(kind), Seq({Op(OP_PushArgsMarker), O, S, B, Op(OP_Notify)}), "is not an object");
        // All three components are of a wrong type, yet one report is allowed and all three
        // operands have to be released.
        Add("makevector " + std::string(kind), Seq({B, S, V, Op(OP_MakeVector), Op(OP_Pop)}), "is not a float");
        for (int opcode : {OP_BoolNot, OP_BitNot, OP_CastBool})
            Add(N(opcode) + kind, Seq({B, Op(opcode), Op(OP_Pop)}), "");
        // The key is pushed before the container, here and in the two cases below, so the level on
        // top is what gets indexed.
        Add("element " + std::string(kind) + " of level", Seq({B, L, Op(OP_EvalArray), Op(OP_Pop)}), "is not an array");
        Add("element " + std::string(kind) + " of a string", Seq({B, S, Op(OP_EvalArray), Op(OP_Pop)}),
            "is not a string index");
        Add("element " + std::string(kind) + " of a vector", Seq({B, V, Op(OP_EvalArray), Op(OP_Pop)}),
            "is not a vector index");
        // The function has no local of this name, so the lookup itself fails; B stays on the stack
        // until the function's end.
        Add("debugger local " + std::string(kind), Seq({B, Op(OP_LocalRefByName), Name(text)}),
            "cannot create a new local variable in the debugger");
    }
    for (const auto &[kind, B] : notVectors) {
        for (int opcode : {OP_AnglesToUp, OP_AnglesToRight, OP_AnglesToForward, OP_VectorToAngles})
            Add(N(opcode) + kind, Seq({B, Op(opcode), Op(OP_Pop)}), "expecting vector");
    }
    for (const auto &[kind, B] : notStrings) {
        Add("switch " + std::string(kind), [B](ScrAssembler &a) {
            // The table has no entries, which leaves the type of the switched value as the one
            // thing that can fail.
            const auto table = a.NewLabel();
            B(a);
            a.Switch(table);
            a.SwitchTable(table, {});
            a.Op(OP_Nop);
        }, "cannot switch on");
        Add("getdvar " + std::string(kind), Seq({B, Op(OP_GetDvar), Op(OP_Pop)}), "getdvar* expecting string or hash");
        Add("array key " + std::string(kind), Seq({B, O, Op(OP_EvalArray), Op(OP_Pop)}), "is not an array index");
        // Stands for local0[B] = "text": the value is pushed first, then the key, and the
        // reference to the element takes the key. When the key is refused, the value waiting for
        // Assign must not be lost.
        Add("element key " + std::string(kind), Seq({SetLocal(O), S, B, Op(OP_LocalArrayRef), Byte(0), Op(OP_Assign)}),
            "is not an array index");
        Add("clear key " + std::string(kind), Seq({SetLocal(O), B, Op(OP_LocalRef), Byte(0), Op(OP_ClearArrayEntry)}),
            "is not an array index");
        for (int opcode : {OP_WaitTill, OP_EndOn})
            Add(N(opcode) + "named " + kind, Seq({B, L, Op(opcode)}), "must evaluate to a string");
        Add("waittillmatch named " + std::string(kind), Seq({S, B, L, Op(OP_WaitTillMatch), Byte(1), Op(OP_Pop)}),
            "must evaluate to a string");
        Add("notify named " + std::string(kind), Seq({Op(OP_PushArgsMarker), S, B, L, Op(OP_Notify)}),
            "must evaluate to a string");
    }
    for (const auto &[kind, B] : notObjects) {
        // Arrays are not in this list because they count as objects here; an array as self has a
        // case of its own further down.
        AddCall("call method on " + std::string(kind), [B](ScrAssembler &a, const Callees &c) {
            a.Op(OP_PushCallMarker);
            a.Op(OP_PushEmptyArray);
            B(a);
            a.Op(OP_CallMethod);
            a.U8(1);
            a.CodeRef(c.bindsOne);
            a.Op(OP_Pop);
        }, "is not an object");
        AddCall("method thread on " + std::string(kind), [B](ScrAssembler &a, const Callees &c) {
            a.Op(OP_PushCallMarker);
            a.Op(OP_PushEmptyArray);
            B(a);
            a.Op(OP_MethodThread);
            a.U8(1);
            a.CodeRef(c.bindsOne);
            a.Op(OP_Pop);
        }, "is not an object");
        for (int opcode : {OP_CallMethodPointer, OP_MethodThreadPointer}) {
            AddCall(N(opcode) + "on " + kind, [B, opcode](ScrAssembler &a, const Callees &c) {
                a.Op(OP_PushCallMarker);
                a.Op(OP_PushEmptyArray);
                B(a);
                // A genuine function is pushed above the wrong self, so the check of the function
                // value passes and the self is what gets reported.
                a.Op(OP_PushFunction);
                a.CodeRef(c.bindsOne);
                a.Op(opcode);
                a.U8(1);
                a.Op(OP_Pop);
            }, "is not an object");
        }
        // The key is an array, which is no valid index either. One report is expected all the
        // same, and it has to name the container.
        Add("write into a " + std::string(kind), Seq({SetLocal(B), S, O, Op(OP_LocalArrayRef), Byte(0), Op(OP_Assign)}),
            "cannot be individually changed");
        // Does the same write in two steps, first a reference to the local and then one to its
        // element, since that path has its own repair.
        Add("write through a " + std::string(kind),
            Seq({SetLocal(B), S, O, Op(OP_LocalRef), Byte(0), Op(OP_ArrayRef), Op(OP_Assign)}),
            "cannot be individually changed");
        Add("clear in a " + std::string(kind), Seq({SetLocal(B), O, Op(OP_LocalRef), Byte(0), Op(OP_ClearArrayEntry)}),
            "cannot be individually changed");
        Add("first key of " + std::string(kind), Seq({B, Op(OP_FirstArrayKey), Op(OP_Pop)}), "Object must be an array");
        Add("next key of " + std::string(kind), Seq({S, B, Op(OP_NextArrayKey), Op(OP_Pop)}), "Object must be an array");
    }
    // The call has no arguments, and its callee selects the self and reads a field through it, so
    // an array that gets this far must fail without a second report from the read.
    AddCall("self of a method on an array", [](ScrAssembler &a, const Callees &c) {
        a.Op(OP_PushCallMarker);
        a.Op(OP_PushEmptyArray);
        a.Op(OP_CallMethod);
        a.U8(0);
        a.CodeRef(c.selectsSelf);
        a.Op(OP_Pop);
    }, "is not an object");
    Add("size of a vector", Seq({V, Op(OP_Size), Op(OP_Pop)}), "size cannot be applied to vector");
    Add("unknown entity", [](ScrAssembler &a) {
        a.Op(OP_PushEntity);
        a.U32(0);
        a.U32(1000);
        a.Op(OP_Pop);
    }, "unknown object");
    // Stands for local0[0].name = "text": the string waits on the stack while the element
    // reference and then the field reference are built.
    Add("field of an array", Seq({SetLocal(O), S, Op(OP_PushZero), Op(OP_LocalArrayRef), Byte(0), Op(OP_FieldRef),
                                  Name(name), Op(OP_Assign)}),
        "cannot set field of array");

    CmdPrintCapture quiet;
    for (const Case &c : cases) {
        ScrAssembler a;
        // Fresh labels and a fresh assembler for each case keep the code of one failing function
        // apart from the next.
        Callees callees{a.NewLabel(), a.NewLabel()};
        const auto main = a.NewLabel();
        a.Function(callees.bindsOne);
        a.Op(OP_BindParams);
        a.U8(1);
        a.U16(name);
        a.Op(OP_End);
        a.Function(callees.selectsSelf);
        a.Op(OP_CheckParams);
        a.Op(OP_SelectSelf);
        a.Op(OP_PushField);
        a.U16(name);
        a.Op(OP_Pop);
        a.Op(OP_End);
        a.Function(main);
        a.Op(OP_CheckParams);
        c.emit(a, callees);
        a.Op(OP_End);
        a.Finish();

        // Taken after assembling and compared while the assembler still lives, so whatever the
        // code itself holds is counted on both sides.
        const Holdings before = Now();
        MarkPrints();
        Run(a.Pos(main));
        // Gives work put off to the next frame, such as a thread that went to wait, the chance to
        // finish before the holdings are compared.
        Frame();
        const std::string prints = PrintsSinceMark();
        // A failed check does not stop the loop; the case name tells which instruction and operand
        // broke.
        EXPECT_EQ(Now(), before) << c.name;
        const std::string banner = "******* script runtime error *******";
        EXPECT_NE(prints.find(banner), std::string::npos) << c.name << ": no error\n" << prints;
        // The first and the last match are at the same place when there is one banner, but also
        // when there is none; the check before this one rules out none.
        EXPECT_EQ(prints.find(banner), prints.rfind(banner)) << c.name << ": more than one error\n" << prints;
        EXPECT_NE(prints.find(c.message), std::string::npos) << c.name << ": " << prints;
    }
}

// Code that would leave the value stack, the thread's arguments or its function is refused with
// a terminal error naming the instruction, before it runs; the map ends and the next one runs.
TEST_F(ScriptVmErrorTest, BadCodeIsATerminalErrorAndTheServerGoesOn)
{
    struct Case {
        const char *name;
        // The emitter binds bad right at the instruction that must be refused, since the expected
        // text contains that address. The label other is a function outside the one under test.
        std::function<void(ScrAssembler &, ScrAssembler::Label bad, ScrAssembler::Label other)> emit;
        const char *what;
        int opcode;
    };
    const Case cases[] = {
        {"push past the last slot", [](ScrAssembler &a, auto bad, auto) {
             // Pushes one value each round and takes none off, so the same PushZero runs many
             // times before the full stack makes it fail.
             a.Bind(bad);
             a.Op(OP_PushZero);
             a.Op(OP_Jump);
             a.Jump16(bad);
         }, "value stack overflow", OP_PushZero},
        {"builtin call without room for what it pushes", [](ScrAssembler &a, auto bad, auto) {
             // The result of the call is never popped, so the stack grows by one value a round.
             // The call is expected to fail, not the marker: it needs room for what it will push.
             const auto loop = a.NewLabel();
             a.Bind(loop);
             a.Op(OP_PushCallMarker);
             a.Bind(bad);
             a.CallBuiltin(0, &s_noBuiltin);
             a.Op(OP_Jump);
             a.Jump16(loop);
         }, "value stack overflow", OP_CallBuiltin},
        {"pop below the thread's start", [](ScrAssembler &a, auto bad, auto) {
             a.Bind(bad);
             a.Op(OP_Pop);
         }, "value stack underflow", OP_Pop},
        {"operator below the thread's start", [](ScrAssembler &a, auto bad, auto) {
             // One value is pushed where the operator needs two, so the second would come from
             // below the thread's start.
             a.Op(OP_PushZero);
             a.Bind(bad);
             a.Op(OP_Add);
         }, "value stack underflow", OP_Add},
        {"thread with more parameters than pushed", [](ScrAssembler &a, auto bad, auto other) {
             // One value lies above the marker while the operand claims five.
             a.Op(OP_PushCallMarker);
             a.Op(OP_PushZero);
             a.Bind(bad);
             a.Thread(other, 5);
         }, "thread parameter count exceeds the pushed values", OP_Thread},
        {"thread without its marker", [](ScrAssembler &a, auto bad, auto other) {
             // Two values are enough for a count of one, but the slot below that argument holds an
             // int and not a marker, so the count alone must not satisfy the check.
             a.Op(OP_PushZero);
             a.Op(OP_PushZero);
             a.Bind(bad);
             a.Thread(other, 1);
         }, "thread parameter count exceeds the pushed values", OP_Thread},
        {"jump past the function's end", [](ScrAssembler &a, auto bad, auto) {
             // The distance is written as a plain number because a label could not point past the
             // code; the function is just a few bytes long.
             a.Bind(bad);
             a.Op(OP_Jump);
             a.U16(0x1000);
         }, "jump outside the function", OP_Jump},
        {"jump into the function before", [](ScrAssembler &a, auto bad, auto other) {
             // The zero counts as false, so this conditional jump would be taken into the function
             // assembled before this one.
             a.Op(OP_PushZero);
             a.Bind(bad);
             a.Op(OP_JumpIfFalse);
             a.Jump16(other);
         }, "jump outside the function", OP_JumpIfFalse},
        {"switch table past the function's end", [](ScrAssembler &a, auto bad, auto) {
             a.Op(OP_PushZero);
             a.Bind(bad);
             a.Op(OP_Switch);
             a.U32(0x1000);
         }, "switch table outside the function", OP_Switch},
        {"switch case outside the function", [](ScrAssembler &a, auto bad, auto other) {
             // The table itself is well formed and its key matches the pushed 2, so the lookup
             // succeeds and the bad target is found afterwards. The error names the switch, as no
             // jump instruction is involved.
             const auto table = a.NewLabel();
             a.PushInt(2);
             a.Bind(bad);
             a.Switch(table);
             a.SwitchTable(table, {{GetInternalVariableIndex(kServer, 2), other}});
             a.Op(OP_End);
         }, "jump outside the function", OP_Switch},
        {"case table count past the function's end", [](ScrAssembler &a, auto bad, auto) {
             // Claims 268435456 entries, far more than could lie before the function's end.
             a.Bind(bad);
             a.Op(OP_EndSwitch);
             a.U32(0x10000000);
         }, "switch table outside the function", OP_EndSwitch},
        {"local that does not exist", [](ScrAssembler &a, auto bad, auto) {
             a.Bind(bad);
             a.Op(OP_PushLocal);
             a.U8(3);
         }, "local variable index out of range", OP_PushLocal},
        {"builtin call without its marker", [this](ScrAssembler &a, auto bad, auto) {
             a.Op(OP_PushZero);
             a.Bind(bad);
             a.CallBuiltin(1, Rec());
         }, "call marker missing", OP_CallBuiltin},
        {"field read with no object selected", [this](ScrAssembler &a, auto bad, auto) {
             // No select comes first, so the thread has no object to read from.
             a.Bind(bad);
             a.Op(OP_PushField);
             a.U16(Intern("x"));
         }, "field of no object", OP_PushField},
        {"field cleared with no object selected", [this](ScrAssembler &a, auto bad, auto) {
             a.Bind(bad);
             a.Op(OP_ClearField);
             a.U16(Intern("x"));
         }, "field of no object", OP_ClearField},
        {"assignment with no variable", [](ScrAssembler &a, auto bad, auto) {
             // There is a value to store, but no LocalRef or other reference was made for it.
             a.Op(OP_PushZero);
             a.Bind(bad);
             a.Op(OP_Assign);
         }, "assignment to no variable", OP_Assign},
        {"wait while a call is pending", [](ScrAssembler &a, auto bad, auto) {
             // The marker has opened a call that has not been made yet, and a thread may not be
             // suspended in that state.
             a.Op(OP_PushCallMarker);
             a.Bind(bad);
             a.Op(OP_WaitTillFrameEnd);
         }, "wait inside a call", OP_WaitTillFrameEnd},
        {"call through a value that is no script function", [](ScrAssembler &a, auto bad, auto) {
             // The value has the function type, so it passes the type check that the recoverable
             // cases fail; it is the address behind it that is no script code.
             a.Op(OP_PushCallMarker);
             a.Op(OP_PushFunction);
             a.Ptr(&s_noBuiltin);
             a.Bind(bad);
             a.Op(OP_CallPointer);
             a.U8(0);
         }, "call of no script function", OP_CallPointer},
    };
    for (const Case &c : cases) {
        ScrAssembler a;
        const auto other = a.NewLabel(), main = a.NewLabel(), bad = a.NewLabel();
        // Assembled ahead of main, so that a jump to other leaves the function backwards.
        a.Function(other);
        a.Op(OP_CheckParams);
        a.Op(OP_End);
        a.Function(main);
        a.Op(OP_CheckParams);
        c.emit(a, bad, other);
        a.Op(OP_End);
        a.Finish();
        const std::string error = RunTerminal(a.Pos(main));
        EXPECT_NE(error.find(CodeError(c.what, c.opcode, a.Pos(bad))), std::string::npos) << c.name << ": " << error;
    }

    // A plain function runs after all the terminal errors and must log its one entry, which shows
    // the restarted instance still works.
    ScrAssembler a;
    const auto main = a.NewLabel();
    a.Function(main);
    a.Op(OP_CheckParams);
    EmitRec(a, "after");
    a.Op(OP_End);
    a.Finish();
    Run(a.Pos(main));
    EXPECT_EQ(Log(), std::vector<std::string>{"after"});
}

// A notify visits each waiter once: a waittillmatch whose comparison fails is reported once,
// although a newer waiter woke after it.
TEST_F(ScriptVmErrorTest, ANotifyHandlesEachWaiterOnce)
{
    const unsigned int x = Intern("x");
    ScrAssembler a;
    const auto matcher = a.NewLabel(), waiter = a.NewLabel();
    a.Function(matcher);
    a.Op(OP_CheckParams);
    a.Op(OP_PushEmptyArray); // an array is equal to nothing: the comparison raises
    a.Op(OP_PushString);
    a.U16(x);
    a.Op(OP_PushLevel);
    a.Op(OP_WaitTillMatch);
    a.U8(1);
    a.Op(OP_ClearParams);
    EmitRec(a, "matched");
    a.Op(OP_End);
    a.Function(waiter);
    a.Op(OP_CheckParams);
    a.Op(OP_PushString);
    a.U16(x);
    a.Op(OP_PushLevel);
    a.Op(OP_WaitTill);
    a.Op(OP_ClearParams);
    EmitRec(a, "woke");
    a.Op(OP_End);
    a.Finish();

    // The order matters: the matcher waits first, which makes the plain waiter the newer one that
    // wakes before the notify is done with the list.
    Run(a.Pos(matcher));
    Run(a.Pos(waiter));
    CmdPrintCapture quiet;
    MarkPrints();
    // The argument of the notify is pushed first, and the last parameter of the call gives the
    // count of such arguments.
    Scr_AddInt(kServer, 1);
    Scr_NotifyInternal(kServer, 0, gScrVarPub[kServer].levelId, x, 1);
    Frame();
    const std::string prints = PrintsSinceMark();
    const std::string banner = "******* script runtime error *******";
    EXPECT_NE(prints.find(banner), std::string::npos) << prints;
    EXPECT_EQ(prints.find(banner), prints.rfind(banner)) << prints;
    EXPECT_EQ(Log(), std::vector<std::string>{"woke"});
    // The matcher is still waiting: its failed comparison counts as no match and neither wakes it
    // nor ends it.
    EXPECT_EQ(Scr_GetNumScriptThreads(kServer), 1);
}

// The report of an error in a thread started by native code ends its call stack at the record
// below the thread, which names no position: not the position a thread resumed at earlier, whose
// code is gone.
TEST_F(ScriptVmErrorTest, TheCallStackOfANativeThreadNamesNoOldPosition)
{
    {
        // The inner block destroys this assembler once its thread has waited, resumed in the next
        // frame and ended, so any position remembered from it points to code that no longer
        // exists.
        ScrAssembler a;
        const auto waits = a.NewLabel();
        a.Function(waits);
        a.Op(OP_CheckParams);
        a.PushInt(0);
        a.Op(OP_Wait);
        a.Op(OP_End);
        a.Finish();
        Run(a.Pos(waits));
        Frame();
    }
    ScrAssembler b;
    const auto fails = b.NewLabel();
    b.Function(fails);
    b.Op(OP_CheckParams);
    b.Op(OP_PushCallMarker);
    // An undefined argument makes the builtin raise, which gives the error report a thread that
    // was started from native code.
    b.Op(OP_PushUndefined);
    b.CallBuiltin(1, GetIntPlusOne());
    b.Op(OP_Pop);
    b.Op(OP_End);
    b.Finish();
    CmdPrintCapture quiet;
    MarkPrints();
    Run(b.Pos(fails));
    const std::string prints = PrintsSinceMark();
    EXPECT_NE(prints.find("type undefined is not an int"), std::string::npos) << prints;
    // The row of stars must follow the frozen thread line directly; a remembered position would
    // put more text between them.
    EXPECT_NE(prints.find("<frozen thread>\n************************************\n"), std::string::npos) << prints;
}
