/*
 * Runs the array operations directly on the server's script variables, with no bytecode in
 * between, and compares the resulting entries as text. The helpers build arrays from plain values,
 * and Show prints them oldest entry first, so the order of creation is tested along with keys and
 * values. Operations that return a script value go through Call or CallError, which open a builtin
 * call, run the operation and collect what it returned. Values are reference counted across all of
 * this, so each test gives back the references it still holds, and several check who owns one
 * after a success or an error.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "clientscript/scr_arrays.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_var_test_support.h"

namespace {

// Arrays made by these helpers come with one reference that belongs to the caller. It must be
// released with Scr_RemoveRefToObject or handed on, for example to Hold.
class ScrArrays : public ScriptVarTest {
protected:
    // An array whose integer keys 0..n-1 were created in order (a list).
    unsigned int List(std::initializer_list<int> values)
    {
        const unsigned int array = Scr_AllocArray(kServer);
        int key = 0;
        for (int v : values) {
            const VariableValue value = Int(v);
            // Integers carry no reference, so the value can be stored without any release
            // afterwards. Creating the keys in rising order is what makes the array a list to the
            // walks and to the shifting operations.
            SetVariableValue(kServer, GetArrayVariable(kServer, array, key++), &value);
        }
        return array;
    }
    // "key:value" of every entry, oldest first.
    std::string Show(unsigned int array)
    {
        std::string text;
        // The child list has its newest entry at the front, so starting from the last child and
        // stepping to the previous one visits the entries in the order they were created.
        for (unsigned int id = Scr_GetLastChildId(kServer, array); id; id = Scr_GetPrevChildId(kServer, id)) {
            const VariableValue key = Scr_GetArrayKeyValue(kServer, id);
            if (!text.empty())
                text += " ";
            text += key.type == VAR_STRING ? SL_ConvertToString(key.u.stringValue) : std::to_string(key.u.intValue);
            text += ":";
            // Evaluating the entry gives a value with a reference of its own, which is dropped
            // again below. Otherwise printing an array would change the counts that the tests
            // depend on.
            VariableValue value = Scr_EvalVariable(kServer, id);
            if (value.type == VAR_INTEGER)
                text += std::to_string(value.u.intValue);
            else if (value.type == VAR_STRING)
                text += Text(value);
            else
                text += var_typename[value.type];
            Scr_RemoveRefToValue(kServer, &value);
        }
        return text;
    }
    // array[key] = value, and array[name] = value; the value's reference moves into the entry.
    void SetAt(unsigned int array, int key, VariableValue value)
    {
        SetVariableValue(kServer, GetArrayVariable(kServer, array, key), &value);
    }
    void SetNamed(unsigned int array, const char *name, VariableValue value)
    {
        VariableValue key = Str(name);
        // The entry takes its own reference to the key string, so the one that came with Str is
        // released right after.
        SetVariableValue(kServer, GetVariable(kServer, array, key.u.stringValue), &value);
        Scr_RemoveRefToValue(kServer, &key);
    }
    // Runs the operation behind a builtin of argCount arguments; returns its one result, or
    // undefined when it returned nothing.
    template <class Fn> VariableValue Call(unsigned int argCount, Fn &&fn)
    {
        // The call must be opened with its argument count before the operation runs, and the
        // returned values are taken straight after it, so nothing is left over for the next call.
        BeginBuiltinCall(kServer, argCount);
        fn();
        const std::vector<VariableValue> values = TakeReturned(kServer);
        EXPECT_LE(values.size(), 1u);
        return values.empty() ? Undefined() : values.back();
    }
    // The same for a call that fails: the script error it raised; it must return nothing.
    template <class Fn> std::string CallError(unsigned int argCount, Fn &&fn)
    {
        BeginBuiltinCall(kServer, argCount);
        // The script error is caught inside ScriptError, so the check for returned values still
        // runs after a failure.
        const std::string error = ScriptError(kServer, fn);
        EXPECT_TRUE(TakeReturned(kServer).empty());
        return error;
    }
    // A variable holding the array (its reference moves into the variable).
    unsigned int Hold(unsigned int array)
    {
        const unsigned int holder = AllocValue(kServer);
        const VariableValue value = Pointer(array);
        // The holder now owns the array's only reference. Freeing the holder with FreeValue is
        // enough, and the caller must not release the array as well.
        SetVariableValue(kServer, holder, &value);
        return holder;
    }
};

// Assigning an array shares it until one side is written to. The test follows a shared array
// through its first write, and then a second request when nobody shares it any more.
TEST_F(ScrArrays, SharedArrayIsCopiedOnItsFirstElementWrite)
{
    const unsigned int array = List({1, 2});
    const unsigned int nested = List({7});
    const VariableValue toNested = Pointer(nested);
    SetVariableValue(kServer, GetArrayVariable(kServer, array, 2), &toNested);
    const unsigned int a = Hold(array);
    // b = a
    const unsigned int b = AllocValue(kServer);
    // Evaluating a adds a reference, which then moves into b. The array now has two holders, and
    // that is what forces the copy below.
    VariableValue copy = Scr_EvalVariable(kServer, a);
    SetVariableValue(kServer, b, &copy);

    // b[0] = 5
    const unsigned int target = Scr_EvalArrayRef(kServer, b);
    ASSERT_NE(target, array);
    const VariableValue five = Int(5);
    SetVariableValue(kServer, GetArrayVariable(kServer, target, 0), &five);
    EXPECT_EQ(Show(FindObject(kServer, a)), "0:1 1:2 2:object");
    EXPECT_EQ(Show(target), "0:5 1:2 2:object");
    // The nested array was copied too, the copy keeps the key order.
    const unsigned int nestedCopy = FindObject(kServer, FindArrayVariable(kServer, target, 2));
    EXPECT_NE(nestedCopy, nested);
    EXPECT_EQ(Show(nestedCopy), "0:7");

    // An unshared array is changed in place.
    EXPECT_EQ(Scr_EvalArrayRef(kServer, b), target);
    FreeValue(kServer, a);
    FreeValue(kServer, b);
}

TEST_F(ScrArrays, ElementWritesIntoOtherTypes)
{
    const unsigned int holder = AllocValue(kServer);
    // An undefined variable turns into a new empty array on its first element write.
    const unsigned int array = Scr_EvalArrayRef(kServer, holder);
    EXPECT_EQ(GetObjectType(kServer, array), VAR_ARRAY);

    const unsigned int text = AllocValue(kServer);
    VariableValue s = Str("abc");
    SetVariableValue(kServer, text, &s);
    // A variable that already holds a string, a vector or a struct is refused and not replaced by
    // an array, each with its own message.
    EXPECT_EQ(ScriptError(kServer, [&] { Scr_EvalArrayRef(kServer, text); }),
              "string characters cannot be individually changed");
    EXPECT_EQ(gScrVarPub[kServer].error_index, 1);
    VariableValue v = Vec(kServer, 1, 2, 3);
    SetVariableValue(kServer, text, &v);
    EXPECT_EQ(ScriptError(kServer, [&] { Scr_EvalArrayRef(kServer, text); }),
              "vector components cannot be individually changed");
    VariableValue object = Pointer(AllocObject(kServer));
    SetVariableValue(kServer, text, &object);
    EXPECT_EQ(ScriptError(kServer, [&] { Scr_EvalArrayRef(kServer, text); }), "struct is not an array");

    const unsigned int empty = AllocValue(kServer);
    VariableValue key = Int(0);
    // Clearing is stricter than writing: it does not turn an undefined variable into an array but
    // raises an error.
    EXPECT_EQ(ScriptError(kServer, [&] { Scr_ClearArray(kServer, empty, &key); }), "undefined is not an array");

    // The pending field of an entity without that field gets a new script field.
    Scr_SetClassMap(kServer, CLASS_NUM_ENTITY);
    const unsigned int ent = GetEntityId(kServer, 3, CLASS_NUM_ENTITY, 0);
    // Looking up the missing field returns 0 and leaves entity and field pending. Passing that 0
    // to Scr_EvalArrayRef then creates field 50 on the entity, so no other lookup may come between
    // the two calls.
    EXPECT_EQ(GetObjectField(kServer, ent, 50), 0u);
    const unsigned int fieldArray = Scr_EvalArrayRef(kServer, 0);
    EXPECT_EQ(GetObjectType(kServer, fieldArray), VAR_ARRAY);
    EXPECT_EQ(FindObject(kServer, FindVariable(kServer, ent, 50)), fieldArray);

    FreeValue(kServer, holder);
    FreeValue(kServer, text);
    FreeValue(kServer, empty);
}

TEST_F(ScrArrays, ReadingElements)
{
    const unsigned int array = List({10, 20});
    VariableValue s = Str("name");
    const unsigned int named = GetVariable(kServer, array, s.u.stringValue);
    VariableValue value = Int(30);
    SetVariableValue(kServer, named, &value);

    struct Case {
        VariableValue key;
        int type;
        int intValue;
        const char *error;
    };
    // The lookup by string key overwrites the key with the element and uses up its reference. This
    // extra one keeps s alive until the release at the end of the test.
    Scr_AddRefToValue(kServer, &s);
    // A key that is merely absent, such as 5, reads as undefined without an error. An integer
    // beyond the key range and a key of an unsuitable type raise one.
    const Case cases[] = {
        {Int(1), VAR_INTEGER, 20, ""},
        {Int(5), VAR_UNDEFINED, 0, ""},
        {s, VAR_INTEGER, 30, ""},
        {Int(8388608), VAR_UNDEFINED, 0, "array index 8388608 out of range"},
        {Float(1), VAR_UNDEFINED, 0, "float is not an array index"},
    };
    for (const Case &c : cases) {
        // A successful lookup consumes the container's reference, so every round lends it a fresh
        // one and the test keeps its own.
        Scr_AddRefToObject(kServer, array);
        VariableValue container = Pointer(array);
        VariableValue key = c.key;
        EXPECT_EQ(ScriptError(kServer, [&] { Scr_EvalArray(kServer, &container, &key); }), c.error);
        if (*c.error) {
            // The unwinding left the container's reference for the caller's repair.
            Scr_RemoveRefToObject(kServer, array);
            continue;
        }
        EXPECT_EQ(key.type, c.type);
        if (c.type == VAR_INTEGER) {
            EXPECT_EQ(key.u.intValue, c.intValue);
        }
    }

    VariableValue container = Str("abc");
    VariableValue key = Int(1);
    // Indexing a string gives a new string of one character, here "b" at index 1 of "abc". It
    // replaces the key and has to be released.
    Scr_EvalArray(kServer, &container, &key);
    EXPECT_EQ(Text(key), "b");
    Scr_RemoveRefToValue(kServer, &key);
    container = Str("abc");
    key = Int(3);
    // The length itself is already out of range: "abc" has indexes 0 to 2.
    EXPECT_EQ(ScriptError(kServer, [&] { Scr_EvalArray(kServer, &container, &key); }), "string index 3 out of range");
    // As with arrays, the failed lookup did not consume the container, so its string is still ours
    // to release.
    Scr_RemoveRefToValue(kServer, &container);

    container = Vec(kServer, 1, 2, 3);
    key = Int(2);
    // Index 2 of the vector (1, 2, 3) is its third component, returned as a float.
    Scr_EvalArray(kServer, &container, &key);
    EXPECT_EQ(key.type, VAR_FLOAT);
    EXPECT_EQ(key.u.floatValue, 3.0f);
    container = Int(4);
    key = Int(0);
    EXPECT_EQ(ScriptError(kServer, [&] { Scr_EvalArray(kServer, &container, &key); }),
              "int is not an array, string, or vector");
    EXPECT_EQ(gScrVarPub[kServer].error_index, 1);

    Scr_RemoveRefToValue(kServer, &s);
    Scr_RemoveRefToObject(kServer, array);
}

TEST_F(ScrArrays, ClearingElements)
{
    const unsigned int holder = Hold(List({1, 2, 3}));
    VariableValue key = Int(1);
    // Clearing an element leaves a gap: keys 0 and 2 stay as they are and nothing is renumbered.
    Scr_ClearArray(kServer, holder, &key);
    EXPECT_EQ(Show(FindObject(kServer, holder)), "0:1 2:3");
    key = Int(9);
    // Clearing a key that is not there does nothing, for integers and strings alike.
    Scr_ClearArray(kServer, holder, &key);
    key = Str("missing");
    Scr_ClearArray(kServer, holder, &key);
    key = Int(-8298497);
    EXPECT_EQ(ScriptError(kServer, [&] { Scr_ClearArray(kServer, holder, &key); }),
              "array index -8298497 out of range");
    // Neither the missing keys nor the failed call removed anything, so the two entries from
    // before are still counted.
    EXPECT_EQ(GetArraySize(kServer, FindObject(kServer, holder)), 2u);
    FreeValue(kServer, holder);
}

TEST_F(ScrArrays, InsertShiftsTheListAlong)
{
    const unsigned int array = List({10, 20, 30});
    const VariableValue five = Int(5);
    // The values 20 and 30 move up to keys 2 and 3, and 5 takes key 1.
    Scr_ArrayInsert(kServer, array, 1, &five);
    EXPECT_EQ(Show(array), "0:10 1:5 2:20 3:30");
    const VariableValue six = Int(6);
    // A position past the end does not leave a gap. With four entries present, position 7 puts the
    // value at key 4.
    Scr_ArrayInsert(kServer, array, 7, &six);
    EXPECT_EQ(Show(array), "0:10 1:5 2:20 3:30 4:6");
    // As an unsigned number -1 is the largest position there is, so it appends just like 7 did.
    Scr_ArrayInsert(kServer, array, static_cast<unsigned int>(-1), &six);
    EXPECT_EQ(Show(array), "0:10 1:5 2:20 3:30 4:6 5:6");
    VariableValue text = Str("t");
    // The array takes its own reference to an inserted value. The caller's one can be dropped at
    // once, and the entry still reads "t" afterwards.
    Scr_ArrayInsert(kServer, array, 0, &text);
    Scr_RemoveRefToValue(kServer, &text);
    EXPECT_EQ(Show(array), "0:t 1:10 2:5 3:20 4:30 5:6 6:6");
    Scr_RemoveRefToObject(kServer, array);
}

TEST_F(ScrArrays, RemovalAndRenumbering)
{
    unsigned int array = List({1, 2, 1});
    const VariableValue one = Int(1);
    EXPECT_TRUE(Scr_IsInArray(kServer, array, &one));
    // Both 1s go, and with the last argument false the remaining 2 moves from key 1 to key 0.
    Scr_ArrayRemoveValue(kServer, array, &one, false);
    EXPECT_EQ(Show(array), "0:2");
    EXPECT_FALSE(Scr_IsInArray(kServer, array, &one));
    Scr_RemoveRefToObject(kServer, array);

    array = List({1, 2, 1});
    // With the last argument true the entry that is left keeps its key 1.
    Scr_ArrayRemoveValue(kServer, array, &one, true);
    EXPECT_EQ(Show(array), "1:2");
    Scr_RemoveRefToObject(kServer, array);

    array = List({4, 5, 6});
    Scr_ArrayRemoveIndex(kServer, array, 0, false);
    EXPECT_EQ(Show(array), "0:5 1:6");
    // Removing an index that does not exist changes nothing.
    Scr_ArrayRemoveIndex(kServer, array, 9, true);
    EXPECT_EQ(Show(array), "0:5 1:6");

    // Renumbering drops the references of string keys.
    VariableValue key = Str("k");
    const VariableValue seven = Int(7);
    SetVariableValue(kServer, GetVariable(kServer, array, key.u.stringValue), &seven);
    Scr_RemoveRefToValue(kServer, &key);
    // The entry "k" becomes key 2 because it is the third in order of creation. Its value 7 stays.
    Scr_RenumberArray(kServer, array);
    EXPECT_EQ(Show(array), "0:5 1:6 2:7");
    EXPECT_EQ(LiveStringRefs(), m_baseStringRefs);

    const VariableValue undefined = Undefined();
    EXPECT_FALSE(Scr_IsInArray(kServer, array, &undefined));
    // Creating the entry without storing a value leaves it undefined. Only then is undefined
    // found: a missing entry does not count as one.
    GetArrayVariable(kServer, array, 3);
    EXPECT_TRUE(Scr_IsInArray(kServer, array, &undefined));
    const VariableValue asFloat = Float(5);
    // The comparison does not convert between types, so the float 5 does not match the integer 5
    // at key 0.
    EXPECT_FALSE(Scr_IsInArray(kServer, array, &asFloat));
    Scr_RemoveRefToObject(kServer, array);
}

TEST_F(ScrArrays, CodeValuesAreRemovedRecursively)
{
    const unsigned int array = List({1});
    VariableValue code;
    code.type = VAR_CODEPOS;
    code.u.intValue = 0x100;
    SetVariableValue(kServer, GetArrayVariable(kServer, array, 1), &code);
    const VariableValue object = Pointer(AllocObject(kServer));
    SetVariableValue(kServer, GetArrayVariable(kServer, array, 2), &object);
    const unsigned int nested = GetArray(kServer, GetArrayVariable(kServer, array, 3));
    VariableValue anim;
    anim.type = VAR_ANIMATION;
    anim.u.animValue = 0x10002;
    SetVariableValue(kServer, GetArrayVariable(kServer, nested, 0), &anim);
    VariableValue text = Str("kept");
    SetVariableValue(kServer, GetArrayVariable(kServer, nested, 1), &text);

    // The code position at key 1 and the struct at key 2 are removed, and so is the animation
    // inside the nested array. That array itself stays. No keys are renumbered, so 3 and the inner
    // 1 remain.
    EXPECT_TRUE(Scr_RemoveCodeValuesFromArray(kServer, array));
    EXPECT_EQ(Show(array), "0:1 3:object");
    EXPECT_EQ(Show(nested), "1:kept");
    const unsigned int structId = AllocObject(kServer);
    // For an object that is not an array the call only reports false, which leaves it to the
    // caller to deal with the struct.
    EXPECT_FALSE(Scr_RemoveCodeValuesFromArray(kServer, structId));
    Scr_RemoveRefToObject(kServer, structId);
    Scr_RemoveRefToObject(kServer, array);
}

TEST_F(ScrArrays, ArrayThatHoldsItselfIsCopiedWithoutEndlessRecursion)
{
    const unsigned int array = List({1});
    // The entry stored below needs a reference of its own, since SetVariableValue takes over the
    // one it is given.
    Scr_AddRefToObject(kServer, array);
    const VariableValue self = Pointer(array);
    SetVariableValue(kServer, GetArrayVariable(kServer, array, 1), &self);
    const unsigned int copy = Scr_AllocArray(kServer);
    Scr_ArrayCopy(kServer, array, copy);
    EXPECT_EQ(Show(copy), "0:1 1:object");
    // The copy's entry points back at the original and not at another copy, which is where the
    // recursion stops.
    EXPECT_EQ(FindObject(kServer, FindArrayVariable(kServer, copy, 1)), array);
    Scr_RemoveRefToObject(kServer, copy);
    // Break the cycle before letting go.
    RemoveArrayVariable(kServer, array, 1);
    Scr_RemoveRefToObject(kServer, array);
}

TEST_F(ScrArrays, InsertIntoAnArrayThatIsNotAListLosesNoEntry)
{
    // Keys 1 and 2: size 2 names an existing entry.
    const unsigned int array = Scr_AllocArray(kServer);
    SetAt(array, 1, Str("a"));
    SetAt(array, 2, Str("b"));
    const VariableValue nine = Int(9);
    // Position 0 means the first entry and not key 0. The new value lands on key 1, "a" and "b"
    // move up one, and a new key 3 takes the last of them. Using the size, 2, as the new key would
    // have overwritten "b".
    Scr_ArrayInsert(kServer, array, 0, &nine);
    EXPECT_EQ(Show(array), "1:9 2:a 3:b");
    Scr_RemoveRefToObject(kServer, array);
}

TEST_F(ScrArrays, KeysAreListedNewestFirstAndWalkedOldestFirst)
{
    // a[0] = "x"; a[1] = "y";
    const unsigned int array = Scr_AllocArray(kServer);
    SetAt(array, 0, Str("x"));
    SetAt(array, 1, Str("y"));

    // The listed keys come back in a new array that belongs to the caller and is released after
    // the check.
    VariableValue keys = Call(1, [&] { Scr_GetArrayKeys(kServer, array); });
    ASSERT_EQ(keys.type, VAR_POINTER);
    EXPECT_EQ(Show(keys.u.pointerValue), "0:1 1:0");
    Scr_RemoveRefToValue(kServer, &keys);

    // Takes over the value's reference, so each key returned by a call can be turned into text
    // within one expression.
    auto keyText = [&](VariableValue value) {
        std::string text = value.type == VAR_INTEGER ? std::to_string(value.u.intValue)
                           : value.type == VAR_STRING ? Text(value)
                                                      : var_typename[value.type];
        Scr_RemoveRefToValue(kServer, &value);
        return text;
    };
    EXPECT_EQ(keyText(Call(1, [&] { Scr_GetFirstArrayKey(kServer, array); })), "0");
    EXPECT_EQ(keyText(Call(1, [&] { Scr_GetLastArrayKey(kServer, array); })), "1");
    VariableValue key = Int(0);
    EXPECT_EQ(keyText(Call(2, [&] { Scr_GetNextArrayKey(kServer, array, &key); })), "1");
    key = Int(1);
    EXPECT_EQ(keyText(Call(2, [&] { Scr_GetNextArrayKey(kServer, array, &key); })), "undefined");
    key = Int(1);
    EXPECT_EQ(keyText(Call(2, [&] { Scr_GetPrevArrayKey(kServer, array, &key); })), "0");

    // A string key is listed as a string; its reference goes with the key list.
    SetNamed(array, "name", Int(3));
    // The string key was added last, so it counts as the last key although integer keys exist. The
    // walks follow creation order and do not sort.
    EXPECT_EQ(keyText(Call(1, [&] { Scr_GetLastArrayKey(kServer, array); })), "name");
    keys = Call(1, [&] { Scr_GetArrayKeys(kServer, array); });
    EXPECT_EQ(Show(keys.u.pointerValue), "0:name 1:1 2:0");
    Scr_RemoveRefToValue(kServer, &keys);
    VariableValue name = Str("name");
    EXPECT_EQ(keyText(Call(2, [&] { Scr_GetPrevArrayKey(kServer, array, &name); })), "1");

    key = Int(5);
    // Three different failures: a valid index that is not in the array, an index out of range, and
    // a key type that cannot index an array. A walk that simply reaches its end is none of these.
    EXPECT_EQ(CallError(2, [&] { Scr_GetNextArrayKey(kServer, array, &key); }), "not an array key");
    key = Int(8388608);
    EXPECT_EQ(CallError(2, [&] { Scr_GetPrevArrayKey(kServer, array, &key); }),
              "array index 8388608 out of range");
    key = Float(1);
    EXPECT_EQ(CallError(2, [&] { Scr_GetNextArrayKey(kServer, array, &key); }), "float is not an array index");

    const unsigned int empty = Scr_AllocArray(kServer);
    // An empty array has no first or last key, and both calls answer undefined without an error.
    EXPECT_EQ(Call(1, [&] { Scr_GetFirstArrayKey(kServer, empty); }).type, VAR_UNDEFINED);
    EXPECT_EQ(Call(1, [&] { Scr_GetLastArrayKey(kServer, empty); }).type, VAR_UNDEFINED);
    Scr_RemoveRefToObject(kServer, empty);
    Scr_RemoveRefToObject(kServer, array);
}

TEST_F(ScrArrays, CombineAppendsTheSecondArrayAfterTheFirst)
{
    const unsigned int a1 = List({1, 2});
    const unsigned int a2 = List({2, 3});
    auto combined = [&](unsigned int first, unsigned int second, bool allowDuplicates, bool stringKeys) {
        // The result is a separate array, so the two inputs stay unchanged and can be used again
        // in the next combination.
        VariableValue result = Call(4, [&] { Scr_ArrayCombine(kServer, first, second, allowDuplicates, stringKeys); });
        EXPECT_EQ(result.type, VAR_POINTER);
        const std::string text = Show(result.u.pointerValue);
        Scr_RemoveRefToValue(kServer, &result);
        return text;
    };
    // The 2 of the second array is already present and is skipped, so 3 gets key 2. With
    // duplicates allowed it is kept and 3 moves to key 3.
    EXPECT_EQ(combined(a1, a2, false, false), "0:1 1:2 2:3");
    EXPECT_EQ(combined(a1, a2, true, false), "0:1 1:2 2:2 3:3");
    // String keys are kept only when both arrays are keyed by strings.
    EXPECT_EQ(combined(a1, a2, true, true), "0:1 1:2 2:2 3:3");

    auto keyed = [&](std::initializer_list<std::pair<const char *, int>> entries) {
        const unsigned int array = Scr_AllocArray(kServer);
        for (const auto &entry : entries)
            SetNamed(array, entry.first, Int(entry.second));
        return array;
    };
    const unsigned int s1 = keyed({{"a", 1}, {"b", 2}});
    const unsigned int s2 = keyed({{"c", 2}, {"d", 4}});
    EXPECT_EQ(combined(s1, s2, true, true), "a:1 b:2 c:2 d:4");
    // The value 2 is already stored under "b", so the entry "c" is dropped although its key is
    // new. Duplicates are judged by value.
    EXPECT_EQ(combined(s1, s2, false, true), "a:1 b:2 d:4");
    EXPECT_EQ(combined(s1, s2, true, false), "0:1 1:2 2:2 3:4");
    // The second array has integer keys, so the request to keep string keys has no effect and
    // everything is renumbered.
    EXPECT_EQ(combined(s1, a2, true, true), "0:1 1:2 2:2 3:3");

    const unsigned int clash = keyed({{"e", 5}, {"b", 6}});
    // The key "b" is in both arrays. Allowing duplicates covers values only, so a repeated key
    // still fails.
    EXPECT_EQ(CallError(4, [&] { Scr_ArrayCombine(kServer, s1, clash, true, true); }),
              "Duplicate key found when merging arrays");
    // An array with a single holder has a count of 0. The failed merge therefore left no extra
    // reference on its input, and the one release below frees it.
    EXPECT_EQ(Scr_GetRefCount(kServer, s1), 0u);

    for (unsigned int array : {a1, a2, s1, s2, clash})
        Scr_RemoveRefToObject(kServer, array);
}

} // namespace
