// The array builtins as scripts reach them: found by name in the server game's function table
// and called through OP_CallBuiltin from assembled bytecode.
#include "clientscript/scr_builtin_call_support.h"

using ScriptArrayBuiltinTest = ScriptBuiltinCallTest;

// List creates key 0 before key 1, so the listing dumps as {0:1, 1:0}: position 0 of the result
// holds key 1, the newest, and position 1 holds key 0. The walks go the other way, so first is 0
// and last is 1. Stepping past either end, or asking an empty array for its first key, gives
// undefined.
TEST_F(ScriptArrayBuiltinTest, KeysAreListedNewestFirstAndWalkedOldestFirst)
{
    const Emit a = List({Str("x"), Str("y")});
    EXPECT_EQ(Dumps({Call("getarraykeys", {a}), Call("getfirstarraykey", {a}), Call("getnextarraykey", {a, Int(0)}),
                     Call("getnextarraykey", {a, Int(1)}), Call("getlastarraykey", {a}),
                     Call("getprevarraykey", {a, Int(1)}), Call("getfirstarraykey", {List({})})}),
              (Strings{"{0:1, 1:0}", "0", "1", "undefined", "1", "0", "undefined"}));
    // Neither 5 nor "z" is a key of the array. That is an error and not the end of a walk, so
    // besides the undefined result a message has to appear in the prints.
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
        // The builtin's first argument is local 0, the variable that holds the array, so the
        // change it makes can be read back from that variable afterwards.
        std::vector<Emit> args = {[local](ScrAssembler &a) {
            a.Op(OP_PushLocal);
            a.U8(0);
        }};
        args.insert(args.end(), rest.begin(), rest.end());
        const Emit call = Call(name, args);
        // The closure captures by value because it runs later, when the script is assembled, after
        // this lambda's own locals are gone.
        return [=](ScrAssembler &a) {
            const auto body = a.NewLabel(), after = a.NewLabel();
            a.Op(OP_PushCallMarker);
            a.Call(body);
            // The called body returns to this jump, which skips over it. Without the jump
            // execution would fall into the body a second time, with no call behind it.
            a.Op(OP_Jump);
            a.Jump16(after);
            a.Bind(body);
            a.Op(OP_CheckParams);
            a.Op(OP_CreateLocal);
            a.U16(local);
            // The assignment needs the array value pushed first and the reference to local 0 after
            // it.
            array(a);
            a.Op(OP_LocalRef);
            a.U8(0);
            a.Op(OP_Assign);
            call(a);
            // The builtin's own result is dropped, so what the body returns is the array as the
            // call left it.
            a.Op(OP_Pop);
            a.Op(OP_PushLocal);
            a.U8(0);
            a.Op(OP_Return);
            a.Bind(after);
        };
    };
    const Emit strings1 = Literal({{Str("a"), Int(1)}, {Str("b"), Int(2)}});
    const Emit strings2 = Literal({{Str("c"), Int(2)}, {Str("a"), Int(3)}});
    // Inserting at 7 or -1 appends, while 1 moves 20 and 30 up a key. The extra 1 on the remove
    // calls keeps the remaining keys, hence {1:2} instead of {0:2}. The string "20" does not match
    // the integer 20. Combining with duplicates disallowed still keeps both 1s of the first array.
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
    // Both arrays have the key "a", with values 1 and 3. When string keys are kept such a clash
    // fails the whole merge, even though duplicate values are allowed here.
    EXPECT_EQ(Dumps({Call("arraycombine", {strings1, strings2, Int(1), Int(1)})}), Strings{"undefined"});
    EXPECT_NE(m_prints.find("Duplicate key found when merging arrays"), std::string::npos) << m_prints;
    // The 7 of the second array is already in the first and is left out, so 8 takes index 2 and no
    // gap remains.
    EXPECT_EQ(Dumps({Call("arraycombine", {List({Int(1), Int(7)}), List({Int(7), Int(8)}), Int(0), Int(0)})}),
              Strings{"{0:1, 1:7, 2:8}"});
}

// Every builtin refuses an argument that is not an array; the key walks read it as an object
// first.
TEST_F(ScriptArrayBuiltinTest, AnArgumentThatIsNotAnArrayIsRefused)
{
    const Emit list = List({Int(1)});
    // The level object passes the check for an object and fails only the one for an array, which
    // an integer or a string never reaches in the key walks.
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
    // The key "k" is created before 4, so 4 is the newest. No variable holds this array, and a
    // string key returned from it must still be readable once the array is gone.
    const Emit temporary = Literal({{Str("k"), Int(1)}, {Int(4), Int(2)}});
    EXPECT_EQ(Dumps({Call("getarraykeys", {temporary}), Call("getfirstarraykey", {temporary}),
                     Call("getlastarraykey", {temporary}), Call("getnextarraykey", {temporary, Str("k")}),
                     Call("getprevarraykey", {temporary, Int(4)})}),
              (Strings{"{0:4, 1:\"k\"}", "\"k\"", "4", "4", "\"k\""}));
}
