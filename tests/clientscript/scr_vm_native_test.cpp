/*
 * Checks both sides of the border between script and native code: the readers, pushers and error
 * calls that builtins use, and assembled functions whose effects are seen through a log or
 * captured values. Reader tests go through AsBuiltin, which sets up the stack as a builtin call
 * would and turns a raised error into text and an argument number. The others assemble code, run
 * it, and where threads wait, notify them and advance a frame. All of them work on the global
 * state of the server instance, so a test that changes flags or tables there has to put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "clientscript/scr_animtree.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_source.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_test_support.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_local.h"

using Strings = std::vector<std::string>;

namespace {

// The argument the last error of AsBuiltin named (its error_index), 0 when none.
int s_errorIndex = 0;

// Runs fn as the body of a builtin with the given arguments pushed (first argument last) and
// returns the script error it raised ("" when none).
template <class Fn> std::string AsBuiltin(const std::vector<VariableValue> &args, Fn &&fn)
{
    scrVmPub_t &vm = gScrVmPub[SCRIPTINSTANCE_SERVER];
    // Walks backwards so that the first argument ends on top, where index 0 reads it. For {Int(7),
    // Float(inf)} the float is pushed first, and index 1 finds it below the 7.
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        *++vm.top = *it;
    // The readers check their index against this count; with one argument, index 1 is reported as
    // parameter 2, which does not exist.
    vm.outparamcount = static_cast<unsigned int>(args.size());
    // Both counters make the machine look as if it were inside a builtin called by script, so a
    // recoverable error unwinds to the handler below.
    ++vm.function_count;
    ++g_script_error_level[SCRIPTINSTANCE_SERVER];
    std::string error;
    s_errorIndex = 0;
    try {
        // An exception of another type would pass the handler and skip the steps that undo the
        // call, so fn should raise recoverable script errors and nothing else.
        fn();
    } catch (const ScrErrorUnwind &) {
        // Text and index are copied before Scr_ClearErrorMessage, which leaves no message behind.
        error = gScrVarPub[SCRIPTINSTANCE_SERVER].error_message;
        s_errorIndex = gScrVarPub[SCRIPTINSTANCE_SERVER].error_index;
        Scr_ClearErrorMessage(SCRIPTINSTANCE_SERVER);
    }
    --g_script_error_level[SCRIPTINSTANCE_SERVER];
    --vm.function_count;
    // Takes the arguments off the stack whether fn returned or raised, so calls can follow one
    // another. Values passed in are used up and should not be pushed a second time.
    Scr_ClearOutParams(SCRIPTINSTANCE_SERVER);
    return error;
}

} // namespace

TEST_F(ScriptVmTest, ArgumentGettersConvertOrRaise)
{
    float f = 0.0f;
    // The conversion goes one way: an int is accepted as a float, but a float is not accepted as
    // an int, not even by cutting it.
    EXPECT_EQ(AsBuiltin({Int(3)}, [&] { f = Scr_GetFloat(kServer, 0); }), "");
    EXPECT_EQ(f, 3.0f);
    EXPECT_EQ(AsBuiltin({Float(1.5f)}, [&] { Scr_GetInt(kServer, 0); }), "type float is not an int");
    EXPECT_EQ(AsBuiltin({Int(1)}, [&] { Scr_GetInt(kServer, 1); }), "parameter 2 does not exist");
    // Starts at -1 because the neutral team is 0 and an untouched variable would otherwise pass.
    int team = -1;
    EXPECT_EQ(AsBuiltin({Str("neutral")}, [&] { team = Scr_GetTeam(kServer, 0); }), "");
    EXPECT_EQ(team, 0);
    EXPECT_EQ(AsBuiltin({Str("axis")}, [&] { team = Scr_GetTeam(kServer, 0); }), "");
    EXPECT_EQ(team, 2);
    EXPECT_NE(AsBuiltin({Str("blue")}, [&] { Scr_GetTeam(kServer, 0); }).find("is an illegal team string"),
              std::string::npos);
}

// An animation tree argument is a tree number of the animation user the builtin names.
TEST_F(ScriptVmTest, AnimTreeArgumentsCountInTheUsersTrees)
{
    scrAnimPub_t &pub = gScrAnimPub[kServer];
    // The whole structure is copied and put back at the end, since other tests share these tables.
    const scrAnimPub_t saved = pub;
    // The trees are never looked into; just their addresses are compared, so eight aligned bytes
    // each will do.
    alignas(8) static char serverTree[8], clientTree[8];
    // Tree numbers start at 1. The server user has one tree; the client user has two, the second
    // with an empty slot. Number 2 thus fails for the server as past the count and for the client
    // as a null entry, and 0 fails for being below the first.
    pub.xanim_num[SCR_XANIM_SERVER] = 1;
    pub.xanim_lookup[SCR_XANIM_SERVER][1] = reinterpret_cast<XAnim_s *>(serverTree);
    pub.xanim_num[SCR_XANIM_CLIENT] = 2;
    pub.xanim_lookup[SCR_XANIM_CLIENT][1] = reinterpret_cast<XAnim_s *>(clientTree);
    pub.xanim_lookup[SCR_XANIM_CLIENT][2] = nullptr;
    const struct {
        int number, user;
        const void *tree;
        const char *error;
    } cases[] = {
        {1, SCR_XANIM_SERVER, serverTree, ""},
        {1, SCR_XANIM_CLIENT, clientTree, ""},
        {2, SCR_XANIM_SERVER, nullptr, "bad anim tree"},
        {2, SCR_XANIM_CLIENT, nullptr, "bad anim tree"},
        {0, SCR_XANIM_CLIENT, nullptr, "bad anim tree"},
    };
    for (const auto &c : cases) {
        // Remains null when the reader raises, which is the tree the failing cases expect.
        const XAnim_s *got = nullptr;
        EXPECT_EQ(AsBuiltin({Int(c.number)}, [&] { got = Scr_GetAnimTree(kServer, 0, c.user); }), c.error)
            << c.number << " of user " << c.user;
        EXPECT_EQ(got, c.tree) << c.number << " of user " << c.user;
    }
    pub = saved;
}

// Every string reader raises the cast's error at once: nothing after the reader runs, and no
// error is left pending for a later call to trip over.
TEST_F(ScriptVmTest, StringReadersRaiseAtOnceOnValuesThatAreNoString)
{
    using Reader = void (*)();
    const struct {
        const char *name;
        Reader read;
    } readers[] = {
        {"Scr_GetConstString", [] { Scr_GetConstString(kServer, 0); }},
        {"Scr_GetConstLowercaseString", [] { Scr_GetConstLowercaseString(kServer, 0); }},
        {"Scr_GetString", [] { Scr_GetString(kServer, 0); }},
        {"Scr_GetTeam", [] { Scr_GetTeam(kServer, 0); }},
    };
    const struct {
        const char *kind;
        // A function and not a ready value, because each of the four readers needs a fresh object
        // that AsBuiltin can use up.
        VariableValue (*make)();
        const char *error;
    } values[] = {
        {"undefined", [] { return Undefined(); }, "cannot cast undefined to string"},
        {"struct", [] { return Pointer(AllocObject(kServer)); }, "cannot cast object to string"},
        {"array", [] { return Pointer(Scr_AllocArray(kServer)); }, "cannot cast object to string"},
    };
    for (const auto &reader : readers) {
        for (const auto &value : values) {
            bool ranOn = false;
            const std::string error = AsBuiltin({value.make()}, [&] {
                reader.read();
                // Reached just when the reader returns; an error that was merely noted would set
                // this flag and fail the check below.
                ranOn = true;
            });
            EXPECT_EQ(error, value.error) << reader.name << " of " << value.kind;
            EXPECT_FALSE(ranOn) << reader.name << " of " << value.kind;
            // A message left here would be taken for the error of some later call.
            EXPECT_EQ(gScrVarPub[kServer].error_message, nullptr);
            // The index in the error counts from 1, while the reader was asked for argument 0.
            EXPECT_EQ(s_errorIndex, 1) << reader.name << " of " << value.kind;
        }
    }
}

// Floats and vectors that are not finite never reach a builtin; the raw readers still pass them.
TEST_F(ScriptVmTest, NumberReadersRefuseWhatIsNotFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float f = 1.0f;
    // The bad float is the second argument, so the recorded index must be 2 and not a fixed 1.
    EXPECT_EQ(AsBuiltin({Int(7), Float(inf)}, [&] { f = Scr_GetFloat(kServer, 1); }),
              "float inf is not a finite number");
    EXPECT_EQ(s_errorIndex, 2);
    EXPECT_EQ(AsBuiltin({Float(-inf)}, [&] { f = Scr_GetFloat(kServer, 0); }), "float -inf is not a finite number");
    EXPECT_EQ(AsBuiltin({Float(nan)}, [&] { f = Scr_GetFloat(kServer, 0); }), "float nan is not a finite number");
    EXPECT_EQ(AsBuiltin({Float(nan)}, [&] { f = Scr_GetRawFloat(kServer, 0); }), "");
    EXPECT_TRUE(std::isnan(f));

    // Filled with sevens so that the check for zeros proves the reader wrote to the array and did
    // not just leave it alone.
    float v[3] = {7.0f, 7.0f, 7.0f};
    EXPECT_EQ(AsBuiltin({Vec(kServer, 1, nan, 2)}, [&] { Scr_GetVector(kServer, 0, v); }),
              "vector (1, nan, 2) is not a finite number");
    EXPECT_TRUE(v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f) << "a refused vector is not written out";
    EXPECT_EQ(AsBuiltin({Vec(kServer, 0, 0, -inf)}, [&] { Scr_GetVector(kServer, 0, v); }),
              "vector (0, 0, -inf) is not a finite number");
    EXPECT_EQ(AsBuiltin({Vec(kServer, 1, 2, 3)}, [&] { Scr_GetVector(kServer, 0, v); }), "");
    EXPECT_EQ(v[2], 3.0f);
    // The raw reader hands the infinity on unchanged; a caller that uses it has to deal with such
    // values itself.
    EXPECT_EQ(AsBuiltin({Vec(kServer, inf, 2, 3)}, [&] { Scr_GetRawVector(kServer, 0, v); }), "");
    EXPECT_EQ(v[0], inf);
}

// An optional argument the call left out reads as the fallback; one it passed, even undefined,
// is read and checked as a required one.
TEST_F(ScriptVmTest, OptionalArgumentReadersFallBackOnlyForArgumentsLeftOut)
{
    using Read = std::vector<float> (*)();
    // Each reader asks for index 1, the second argument. The cases always pass a first one, so a
    // list of one means left out and a list of two means passed.
    const Read optionalInt = [] { return std::vector<float>{float(Scr_GetOptionalInt(kServer, 1, -4))}; };
    const Read optionalFloat = [] { return std::vector<float>{Scr_GetOptionalFloat(kServer, 1, 2.5f)}; };
    const Read optionalVector = [] {
        std::vector<float> v(3);
        // The one fallback number fills all three components.
        Scr_GetOptionalVector(kServer, 1, -10.0f, v.data());
        return v;
    };
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char *what;
        // Each list is used for a single call, because AsBuiltin clears what it pushed.
        std::vector<VariableValue> args;
        Read read;
        std::vector<float> want; // empty: the read raised the error
        const char *error;
    } cases[] = {
        {"an int left out", {Int(1)}, optionalInt, {-4}, ""},
        {"an int passed", {Int(1), Int(9)}, optionalInt, {9}, ""},
        {"an undefined int", {Int(1), Undefined()}, optionalInt, {}, "type undefined is not an int"},
        {"a float left out", {Int(1)}, optionalFloat, {2.5f}, ""},
        {"a float passed as an int", {Int(1), Int(3)}, optionalFloat, {3}, ""},
        {"a float that is not finite", {Int(1), Float(inf)}, optionalFloat, {}, "float inf is not a finite number"},
        {"a vector left out", {Int(1)}, optionalVector, {-10, -10, -10}, ""},
        {"a vector passed", {Int(1), Vec(kServer, 1, 2, 3)}, optionalVector, {1, 2, 3}, ""},
        {"a vector of another type", {Int(1), Int(2)}, optionalVector, {}, "type int is not a vector"},
    };
    for (const Case &c : cases) {
        // Stays empty when the read raises, since the unwind skips the assignment; that is why
        // failing cases want an empty list.
        std::vector<float> got;
        EXPECT_EQ(AsBuiltin(c.args, [&] { got = c.read(); }), c.error) << c.what;
        EXPECT_EQ(got, c.want) << c.what;
    }
}

// Floats become ints only inside the int range; seconds become milliseconds the same way.
TEST_F(ScriptVmTest, FloatToIntReadersRefuseWhatNoIntHolds)
{
    // The large values sit on the edges of the int range. 2147483520 is the greatest float below
    // 2^31 and still fits, while 2147483648 is the first that does not. The lowest int is written
    // as -2147483647 - 1 because its digits without the sign fit no int. For milliseconds, 2000000
    // seconds give 2000000000, which fits; 1e9 seconds would need 1e12.
    const struct {
        float value;
        int asInt; // Scr_GetFloatAsInt, when error is ""
        int msec;  // Scr_GetMsec, when msecError is ""
        const char *error;
        const char *msecError;
    } cases[] = {
        {1.75f, 1, 1750, "", ""},
        {-2.5f, -2, -2500, "", ""},
        {2147483520.0f, 2147483520, 0, "", "2.14748e+09 seconds is out of range"},
        {-2147483648.0f, -2147483647 - 1, 0, "", "-2.14748e+09 seconds is out of range"},
        {2147483648.0f, 0, 0, "2.14748e+09 is out of the range of an int", "2.14748e+09 seconds is out of range"},
        {1e9f, 1000000000, 0, "", "1e+09 seconds is out of range"},
        {-1e30f, 0, 0, "-1e+30 is out of the range of an int", "-1e+30 seconds is out of range"},
        {2000000.0f, 2000000, 2000000000, "", ""},
    };
    for (const auto &c : cases) {
        int got = -1;
        EXPECT_EQ(AsBuiltin({Float(c.value)}, [&] { got = Scr_GetFloatAsInt(kServer, 0); }), c.error) << c.value;
        // The number is compared just when no error is expected; in the other rows the 0 in the
        // table is a filler.
        if (!*c.error) {
            EXPECT_EQ(got, c.asInt) << c.value;
        }
        EXPECT_EQ(AsBuiltin({Float(c.value)}, [&] { got = Scr_GetMsec(kServer, 0); }), c.msecError) << c.value;
        if (!*c.msecError) {
            EXPECT_EQ(got, c.msec) << c.value;
        }
    }
    int nearest = 0;
    // 0.0625 is 1/16 and exact in binary, so -0.0625 seconds are exactly -62.5 milliseconds, a
    // true half. Rounding to nearest gives -63; without the last argument the fraction is dropped,
    // so 62.5 gives 62.
    EXPECT_EQ(AsBuiltin({Int(1)}, [&] { nearest = Scr_SecondsToMsec(kServer, 0, -0.0625f, true); }), "");
    EXPECT_EQ(nearest, -63) << "halves go away from zero";
    EXPECT_EQ(AsBuiltin({Int(1)}, [&] { nearest = Scr_SecondsToMsec(kServer, 0, 0.0625f); }), "");
    EXPECT_EQ(nearest, 62);
    // NaN makes every ordered comparison false, so a test of the form below the minimum or above
    // the maximum would let it through. It needs a case of its own.
    EXPECT_EQ(AsBuiltin({Int(1)}, [&] { Scr_FloatToInt(kServer, 0, std::numeric_limits<float>::quiet_NaN()); }),
              "nan is out of the range of an int");
}

// A text built from a script string longer than the message buffer is cut, not a drop error.
TEST_F(ScriptVmTest, FormattedErrorsCutTextsLongerThanTheBuffer)
{
    const std::string name(4096, 'x');
    std::string error = AsBuiltin({Int(0)}, [&] { Scr_ParamErrorf(kServer, 0, "unknown model '%s'", name.c_str()); });
    // One byte of the buffer is kept for the terminating zero, so the longest text is one
    // character shorter than the buffer.
    EXPECT_EQ(error.size(), static_cast<size_t>(SCR_ERROR_MESSAGE_SIZE - 1));
    // Searching backwards from position 0 can match at the start alone, so this asks whether the
    // text begins with these words.
    EXPECT_EQ(error.rfind("unknown model 'xxx", 0), 0u);
    EXPECT_EQ(s_errorIndex, 1);
    error = AsBuiltin({}, [&] { Scr_ObjectErrorf(kServer, "%s", name.c_str()); });
    EXPECT_EQ(error, name.substr(0, SCR_ERROR_MESSAGE_SIZE - 1));
    // An object error belongs to no argument and is marked with -1, unlike the count from 1 used
    // for parameters.
    EXPECT_EQ(s_errorIndex, -1);
    EXPECT_EQ(AsBuiltin({}, [&] { Scr_Errorf(kServer, "%d of %s", 3, "these"); }), "3 of these");
    // The long name arrives as a script string here, and the reader's own message about an illegal
    // team is cut at the same length.
    const std::string team = AsBuiltin({Str(name.c_str())}, [] { Scr_GetTeam(kServer, 0); });
    EXPECT_EQ(team.size(), static_cast<size_t>(SCR_ERROR_MESSAGE_SIZE - 1));
    EXPECT_EQ(team.rfind("'xxx", 0), 0u);
}

TEST_F(ScriptVmTest, PushersBuildValuesAndArrays)
{
    scrVmPub_t &vm = gScrVmPub[kServer];
    // Not the mirror image of the reader: team 0 is pushed as "free", although the reader turns
    // "neutral" into 0.
    Scr_AddTeam(kServer, 0);
    EXPECT_EQ(vm.top->type, VAR_STRING);
    EXPECT_STREQ(SL_ConvertToString(vm.top->u.stringValue), "free");
    // No builtin call is there to collect the value, so the test releases it, lowers the stack and
    // resets the count itself, in that order, as the release reads the slot on top.
    Scr_RemoveRefToValue(kServer, vm.top);
    --vm.top;
    vm.inparamcount = 0;

    Scr_MakeArray(kServer);
    // Each AddInt puts a value above the array, and AddArray moves it into the array as the next
    // element. The stack therefore ends with the array alone, and the count of pushed values is 1,
    // not 4.
    for (int i : {10, 20, 30}) {
        Scr_AddInt(kServer, i);
        Scr_AddArray(kServer);
    }
    EXPECT_EQ(vm.inparamcount, 1u);
    // Stops the test on failure, because the next line would take some other value for an object
    // id.
    ASSERT_EQ(vm.top->type, VAR_POINTER);
    const unsigned int array = vm.top->u.pointerValue;
    EXPECT_EQ(GetArraySize(kServer, array), 3u);
    for (int i = 0; i < 3; ++i) {
        const VariableValue v = Scr_EvalVariable(kServer, FindArrayVariable(kServer, array, i));
        // The elements are numbered from 0 in the order they were added: index 2 must hold 10 * 3
        // = 30.
        EXPECT_EQ(v.u.intValue, 10 * (i + 1));
    }
    Scr_RemoveRefToValue(kServer, vm.top);
    --vm.top;
    vm.inparamcount = 0;
}

TEST_F(ScriptVmTest, APushedValueBecomesAStructField)
{
    scrVmPub_t &vm = gScrVmPub[kServer];
    const unsigned int structId = AllocObject(kServer);
    // Remembers the stack position, which must be the same again once the value has moved into the
    // struct.
    const VariableValue *const before = vm.top;
    Scr_AddFloat(kServer, 2.5f);
    Scr_SetStructField(kServer, structId, 77);
    EXPECT_EQ(before, vm.top) << "the value was taken off the stack";
    EXPECT_EQ(0u, vm.inparamcount);
    const VariableValue field = Scr_GetObjectFieldValue(kServer, structId, 77);
    EXPECT_EQ(VAR_FLOAT, field.type);
    EXPECT_EQ(2.5f, field.u.floatValue);
    // Gives back the reference from AllocObject, and the struct takes its field along.
    Scr_RemoveRefToObject(kServer, structId);
}

TEST_F(ScriptVmTest, ImmediateOperandsFollowTheAlignmentRules)
{
    ScrAssembler a;
    const auto main = a.NewLabel();
    a.Function(main);
    a.Op(OP_CheckParams);
    // The opcode after CheckParams sits at an odd address: the u16 is read from the next even one.
    a.Op(OP_PushCallMarker);
    a.Op(OP_PushShort);
    // The largest 16-bit value shows that the operand is read as unsigned; read as signed it would
    // come out as -1.
    a.U16(65535);
    a.CallBuiltin(1, Capture());
    a.Op(OP_Pop);
    a.Op(OP_PushCallMarker);
    a.Op(OP_PushByte);
    a.U8(255);
    a.CallBuiltin(1, Capture());
    a.Op(OP_Pop);
    a.Op(OP_PushCallMarker);
    a.Op(OP_PushNegByte);
    // The byte holds the amount and the opcode makes it negative, so 255 becomes -255, which no
    // signed byte could hold.
    a.U8(255);
    a.CallBuiltin(1, Capture());
    a.Op(OP_Pop);
    a.Op(OP_PushCallMarker);
    a.Op(OP_PushVector);
    a.Vec3(1.0f, 2.0f, 3.0f);
    a.CallBuiltin(1, Capture());
    a.Op(OP_Pop);
    a.Op(OP_End);
    a.Finish();
    Run(a.Pos(main));
    // Stops here when a call is missing, since the lines below index the list.
    ASSERT_EQ(Captured().size(), 4u);
    EXPECT_EQ(Captured()[0].u.intValue, 65535);
    EXPECT_EQ(Captured()[1].u.intValue, 255);
    EXPECT_EQ(Captured()[2].u.intValue, -255);
    // The last component is right just when the reader found the true start of the three floats
    // after the padding.
    EXPECT_EQ(Captured()[3].u.vectorValue[2], 3.0f);
}

TEST_F(ScriptVmTest, SwitchMatchesIntsStringsAndTheDefault)
{
    const unsigned int red = Intern("red");
    struct Case {
        bool isString;
        int value;
        const char *expected;
    };
    // The value is unused in the string case, and 9 has no entry, so it must reach the default or
    // run past the table.
    const Case cases[] = {{false, 2, "two"}, {true, 0, "red"}, {false, 9, "default"}};
    for (const Case &c : cases) {
        for (bool withDefault : {true, false}) {
            Log().clear();
            ScrAssembler a;
            const auto main = a.NewLabel(), table = a.NewLabel(), two = a.NewLabel(), isRed = a.NewLabel(),
                       other = a.NewLabel(), end = a.NewLabel();
            a.Function(main);
            a.Op(OP_CheckParams);
            if (c.isString) {
                a.Op(OP_PushString);
                a.U16(red);
            } else {
                a.PushInt(c.value);
            }
            // The table stands behind the case bodies, so the label is used before it is known,
            // and each body has to jump over the table to the end.
            a.Switch(table);
            a.Bind(two);
            EmitRec(a, "two");
            a.Op(OP_Jump);
            a.Jump16(end);
            a.Bind(isRed);
            EmitRec(a, "red");
            a.Op(OP_Jump);
            a.Jump16(end);
            a.Bind(other);
            EmitRec(a, "default");
            a.Op(OP_Jump);
            a.Jump16(end);
            // Keys of ints and strings share one field. Ints go through GetInternalVariableIndex,
            // and a string puts its id into the upper half: an id of 5 gives 5 * 65536 = 327680.
            // The key 0 marks the default entry, added last.
            std::vector<std::pair<uint32_t, ScrAssembler::Label>> entries = {
                {GetInternalVariableIndex(kServer, 2), two}, {red << 16, isRed}};
            if (withDefault)
                entries.push_back({0, other});
            a.SwitchTable(table, entries);
            // Execution gets here just when no entry fits and there is no default, as the bodies
            // jump past this point.
            EmitRec(a, "after table");
            a.Bind(end);
            a.Op(OP_End);
            a.Finish();
            Run(a.Pos(main));
            // Of the six runs, the value 9 without a default is the one that must log "after
            // table"; a matching case logs the same with or without a default.
            const std::string expected = withDefault || std::string(c.expected) != "default" ? c.expected
                                                                                              : "after table";
            EXPECT_EQ(Log(), Strings{expected}) << c.expected << " default " << withDefault;
        }
    }
}

TEST_F(ScriptVmTest, WaittillReceivesArgumentsAndWaittillMatchFilters)
{
    const unsigned int x = Intern("x");
    ScrAssembler a;
    const auto waiter = a.NewLabel(), matcher = a.NewLabel();
    a.Function(waiter);
    a.Op(OP_CheckParams);
    for (const char *name : {"a", "b", "c"}) {
        a.Op(OP_CreateLocal);
        a.U16(Intern(name));
    }
    a.Op(OP_PushString);
    a.U16(x);
    a.Op(OP_PushLevel);
    a.Op(OP_WaitTill);
    // Locals are counted back from the newest: c is 0, b is 1 and a, created first, is 2. Binding
    // 2, 1, 0 thus gives the first notify argument to a, and the ones not sent become undefined.
    for (int local : {2, 1, 0}) {
        a.Op(OP_BindWaittillArg);
        a.U8(local);
    }
    a.Op(OP_ClearParams);
    for (int local : {2, 1, 0}) {
        a.Op(OP_PushCallMarker);
        a.Op(OP_PushLocal);
        a.U8(local);
        a.CallBuiltin(1, Rec());
        a.Op(OP_Pop);
    }
    a.Op(OP_End);
    a.Function(matcher);
    a.Op(OP_CheckParams);
    // The value to match is pushed before the name and the object; the operand of WaitTillMatch
    // tells that there is one.
    a.PushInt(1);
    a.Op(OP_PushString);
    a.U16(x);
    a.Op(OP_PushLevel);
    a.Op(OP_WaitTillMatch);
    a.U8(1);
    a.Op(OP_ClearParams);
    EmitRec(a, "matched");
    a.Op(OP_End);
    a.Finish();

    Run(a.Pos(waiter));
    Run(a.Pos(matcher));
    const unsigned int level = gScrVarPub[kServer].levelId;
    // notify(x, 2): the waiter wakes with a = 2, the matcher ignores it.
    Scr_AddInt(kServer, 2);
    Scr_NotifyInternal(kServer, 0, level, x, 1);
    Frame();
    // The recorder is called for a, b and c in turn, so the 2 comes first. Nothing from the
    // matcher may appear, as 2 is not its 1.
    EXPECT_EQ(Log(), (Strings{"2", "undefined", "undefined"}));
    Log().clear();
    // A notify without arguments has nothing to compare with the 1, so the matcher must go on
    // waiting.
    Scr_NotifyInternal(kServer, 0, level, x, 0);
    Frame();
    EXPECT_TRUE(Log().empty());
    // The matcher has been passed over twice and still wakes now, which shows that a failed match
    // does not remove it from the list.
    Scr_AddInt(kServer, 1);
    Scr_NotifyInternal(kServer, 0, level, x, 1);
    Frame();
    EXPECT_EQ(Log(), Strings{"matched"});
}

TEST_F(ScriptVmTest, FreeingAnObjectEndsTheThreadsWaitingOnIt)
{
    const unsigned int x = Intern("x");
    const unsigned int object = AllocObject(kServer);
    ScrAssembler a;
    const auto waiter = a.NewLabel();
    a.Function(waiter);
    a.Op(OP_CheckParams);
    a.Op(OP_PushString);
    a.U16(x);
    // The object id is written straight into the code, so the waiting thread is tied to this one
    // object and not to the level.
    a.Op(OP_PushObjectId);
    a.U16(object);
    a.Op(OP_WaitTill);
    EmitRec(a, "woke");
    a.Op(OP_End);
    a.Finish();
    Run(a.Pos(waiter));
    EXPECT_EQ(Scr_GetNumScriptThreads(kServer), 1);
    Scr_CancelNotifyList(kServer, object);
    // The thread must be gone as soon as the list is cancelled, before a frame passes and before
    // the object's own reference is released.
    EXPECT_EQ(Scr_GetNumScriptThreads(kServer), 0);
    Scr_RemoveRefToObject(kServer, object);
    // A frame is run after the release to show that the ended thread is not woken late.
    Frame();
    EXPECT_TRUE(Log().empty());
}

// While scripts load, a recoverable error stays pending for the load to take back, even inside
// script code; a terminal one is reported at once.
TEST_F(ScriptVmTest, ErrorsRaisedWhileScriptsLoadStayPendingUnlessTerminal)
{
    CmdPrintCapture quiet;
    gScrCompilePub[kServer].script_loading = true;
    bool returned = false;
    // No error unwinds while scripts load, so the body runs to its end and AsBuiltin reports "".
    // It clears the message in its handler alone, which is why the pending one can be examined
    // afterwards.
    EXPECT_EQ(AsBuiltin({}, [&] {
                  Scr_Error(kServer, "first", false);
                  Scr_Error(kServer, "second", false);
                  returned = true;
              }),
              "");
    EXPECT_TRUE(returned);
    ASSERT_NE(gScrVarPub[kServer].error_message, nullptr);
    // The first error wins; the second must not replace the one already waiting.
    EXPECT_STREQ(gScrVarPub[kServer].error_message, "first");
    // Cleared by hand so that the terminal error below starts without an older message pending.
    Scr_ClearErrorMessage(kServer);
    const std::string error = RaisedError([&] { Scr_Error(kServer, "out of room", true); });
    EXPECT_NE(error.find("server script runtime error\nout of room\nTerminal script error"), std::string::npos)
        << error;
    Scr_ClearErrorMessage(kServer);
    // The flags belong to the shared instance and have to be put back, or the tests that follow
    // would run as if still loading or already ended.
    gScrVmPub[kServer].unrecoverable_error = false;
    gScrCompilePub[kServer].script_loading = false;
    if (gScrStringDebugGlob)
        gScrStringDebugGlob->ignoreLeaks = false;
}

TEST_F(ScriptVmTest, RuntimeErrorReportsByMode)
{
    CmdPrintCapture quiet;
    // Without developer a recoverable error outside script code prints nothing.
    MarkPrints();
    // A null code position stands for an error raised outside any script function.
    RuntimeError(kServer, nullptr, 0, "quiet error", nullptr);
    EXPECT_EQ(PrintsSinceMark().find("quiet error"), std::string::npos);
    // A terminal error always prints and ends the map.
    gScrVmPub[kServer].unrecoverable_error = true;
    MarkPrints();
    const std::string error = RaisedError([&] { RuntimeError(kServer, nullptr, 0, "loud error", nullptr); });
    // The text must follow the banner directly, and it is printed although developer mode was not
    // turned on here.
    EXPECT_NE(PrintsSinceMark().find("******* script runtime error *******\nloud error\n"), std::string::npos);
    EXPECT_NE(error.find("server script runtime error\nloud error"), std::string::npos) << error;
    // The terminal state is taken back by hand, as this test does not restart the script system.
    gScrVmPub[kServer].unrecoverable_error = false;
    if (gScrStringDebugGlob)
        gScrStringDebugGlob->ignoreLeaks = false;
}
