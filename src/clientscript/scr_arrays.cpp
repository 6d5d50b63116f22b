/*
 * Implements script arrays: element reads and writes, key walks, deep copy, insert, search,
 * removal and combining, with the builtins that expose them to scripts. An array is an object
 * whose children are its entries, and each child's variable name encodes its integer or string
 * key. New entries go to the head of the sibling list, so the first child is the newest and the
 * last child the oldest; walks that must keep script order run from last to first. Element writes
 * from script code pass through Scr_PrepareArrayWrite, which separates shared arrays, while the
 * insert and remove builtins edit the array they are given in place. Values are reference counted,
 * and script errors may unwind or return, so references are settled around both.
 */
#include "clientscript/scr_arrays.h"

#include <vector>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "xanim/xanim.h"

namespace {

// The arrays being walked by a copy or a code-value sweep, so an array that holds itself ends
// the recursion instead of the stack.
struct ArrayPath {
    // Entries of ids at or past depth are uninitialised, so the owner must set depth to 0 before
    // the first use. One instance is passed by pointer through the whole recursion and takes about
    // 4 KB of stack.
    enum : int {
        MAX_DEPTH = 1024,
    };
    unsigned int ids[MAX_DEPTH];
    int depth;

    // Looks only at the chain of arrays now being walked. An array reached twice through separate
    // branches is not reported, because its id is popped when its walk ends.
    bool Contains(unsigned int id) const
    {
        for (int i = 0; i < depth; ++i) {
            if (ids[i] == id)
                return true;
        }
        return false;
    }
};

} // namespace

static int ObjectType(scriptInstance_t inst, unsigned int id)
{
    return static_cast<int>(gScrVarGlob[inst].objectVariableValue[id].w & VAR_TYPE_MASK);
}

// The count excludes the first holder: 0 means one owner, which is why Scr_PrepareArrayWrite
// changes an array in place at 0 and copies it above that.
static unsigned int ObjectRefCount(scriptInstance_t inst, unsigned int id)
{
    return gScrVarGlob[inst].objectVariableValue[id].u.o.refCount;
}

// Returns a borrowed value: no reference is added, so it is valid only while the entry keeps it.
// Code that stores it elsewhere must call Scr_AddRefToValue first.
static VariableValue StoredValue(scriptInstance_t inst, unsigned int id)
{
    const ChildVariableValue *entry = &gScrVarGlob[inst].childVariableValue[id];
    VariableValue value;
    value.type = entry->type;
    value.u = entry->value.u;
    return value;
}

// The usage label is swapped only for the allocation and then put back, so later allocations keep
// the caller's label. The returned id carries one reference that the caller has to hand on or
// release.
static unsigned int AllocScriptArray(scriptInstance_t inst)
{
    const char *saved = gScrVarPub[inst].varUsagePos;
    gScrVarPub[inst].varUsagePos = "<script array variable>";
    const unsigned int id = Scr_AllocArray(inst);
    gScrVarPub[inst].varUsagePos = saved;
    return id;
}

// Wraps an id without touching its count, so storing the result hands over the reference the
// caller already holds.
static VariableValue PointerValue(unsigned int id)
{
    VariableValue value;
    value.type = VAR_POINTER;
    value.u.pointerValue = id;
    return value;
}

// Scr_Error may not return, so error_index has to be set before it. It may also return, so callers
// still leave by themselves afterwards.
static void ArrayError(scriptInstance_t inst, const char *message)
{
    gScrVarPub[inst].error_index = 1;
    Scr_Error(inst, message, false);
}

// The kind name of an object value, the type name of any other.
static const char *ValueTypeName(scriptInstance_t inst, const VariableValue &value)
{
    if (value.type == VAR_POINTER)
        return var_typename[ObjectType(inst, value.u.pointerValue)];
    return var_typename[value.type];
}

// ---------------------------------------------------------------------------------------------
// Element access

unsigned int Scr_FindArrayIndex(scriptInstance_t inst, unsigned int parentId, VariableValue *index)
{
    switch (index->type) {
    case VAR_INTEGER:
        if (IsValidArrayIndex(inst, index->u.intValue))
            return FindArrayVariable(inst, parentId, index->u.intValue);
        Scr_Errorf(inst, "array index %d out of range", index->u.intValue);
        break;
    case VAR_STRING: {
        const unsigned int id = FindVariable(inst, parentId, index->u.stringValue);
        // The lookup compares string ids, so the reference is dropped only once the search is
        // done.
        SL_RemoveRefToString(index->u.stringValue);
        return id;
    }
    // An animation indexes by its name, so it finds the same element as a string key with that
    // text. The reference taken for the temporary name is given back after the lookup.
    case VAR_ANIMATION: {
        const unsigned int anim = index->u.animValue;
        const unsigned int name = SL_GetString(Scr_GetAnimationName(inst, anim), 0);
        const unsigned int id = FindVariable(inst, parentId, name);
        SL_RemoveRefToString(name);
        return id;
    }
    default:
        Scr_Errorf(inst, "%s is not an array index", var_typename[index->type]);
        break;
    }
    // Reached only when the error did not unwind: the caller still drops the array.
    Scr_AddRefToObject(inst, parentId);
    return 0;
}

// Variant for builtins whose key is argument 1, so errors point at that argument. Animations are
// rejected here, unlike in Scr_FindArrayIndex. A return of 0 covers both a bad key and an absent
// one.
unsigned int Scr_FindArrayKeyParam(scriptInstance_t inst, unsigned int parentId, VariableValue *index)
{
    switch (index->type) {
    case VAR_INTEGER:
        if (IsValidArrayIndex(inst, index->u.intValue))
            return FindArrayVariable(inst, parentId, index->u.intValue);
        Scr_ParamErrorf(inst, 1, "array index %d out of range", index->u.intValue);
        return 0;
    case VAR_STRING: {
        // The argument gives its reference up: it is not released again with the arguments.
        const unsigned int id = FindVariable(inst, parentId, index->u.stringValue);
        SL_RemoveRefToString(index->u.stringValue);
        index->type = VAR_UNDEFINED;
        index->u.intValue = 0;
        return id;
    }
    default:
        Scr_ParamErrorf(inst, 1, "%s is not an array index", var_typename[index->type]);
        return 0;
    }
}

// Turns the stored name back into the integer or string a script used as key.
VariableValue Scr_GetArrayKeyValue(scriptInstance_t inst, unsigned int id)
{
    return Scr_GetArrayIndexValue(inst, GetVariableName(inst, id));
}

// For a variable that was just created and holds no value yet; the variable takes over the new
// array's only reference.
void SetNewArrayValue(scriptInstance_t inst, unsigned int id)
{
    const VariableValue value = PointerValue(AllocScriptArray(inst));
    SetNewVariableValue(inst, id, &value);
}

// Reads value[index]. The result overwrites *index, and the reference held by *value is released
// once the element has been taken out. On an error the function returns without writing a result.
void Scr_EvalArray(scriptInstance_t inst, VariableValue *value, VariableValue *index)
{
    switch (value->type) {
    case VAR_POINTER: {
        const unsigned int parentId = value->u.pointerValue;
        if (ObjectType(inst, parentId) != VAR_ARRAY) {
            ArrayError(inst, va("%s is not an array", var_typename[ObjectType(inst, parentId)]));
            return;
        }
        // The element is read before the parent is released, because that release can free the
        // array together with its elements.
        const unsigned int id = Scr_FindArrayIndex(inst, parentId, index);
        *index = Scr_EvalVariable(inst, id);
        Scr_RemoveRefToObject(inst, parentId);
        return;
    }
    case VAR_STRING:
        if (index->type == VAR_INTEGER) {
            const char *text = SL_ConvertToString(value->u.stringValue);
            const int i = index->u.intValue;
            if (i >= 0 && i < SL_GetStringLen(value->u.stringValue)) {
                // The size of 2 passed below counts the terminating zero. Index 1 of "abc" gives
                // the new string "b".
                const char c[2] = {text[i], 0};
                index->type = VAR_STRING;
                index->u.stringValue = SL_GetStringOfSize(c, 0, 2, MT_TYPE_SCRIPT_STRING);
                SL_RemoveRefToString(value->u.stringValue);
                return;
            }
            Scr_Errorf(inst, "string index %d out of range", i);
            return;
        }
        Scr_Errorf(inst, "%s is not a string index", var_typename[index->type]);
        return;
    case VAR_VECTOR:
        if (index->type == VAR_INTEGER) {
            const int i = index->u.intValue;
            if (i >= 0 && i <= 2) {
                // Copied out first, since releasing the vector may free its components.
                const float f = value->u.vectorValue[i];
                Scr_RemoveRefToVector(inst, value->u.vectorValue);
                index->type = VAR_FLOAT;
                index->u.floatValue = f;
                return;
            }
            Scr_Errorf(inst, "vector index %d out of range", i);
            return;
        }
        Scr_Errorf(inst, "%s is not a vector index", var_typename[index->type]);
        return;
    default:
        ASSERT(value->type != VAR_STACK);
        ArrayError(inst, va("%s is not an array, string, or vector", var_typename[value->type]));
        return;
    }
}

// The array to change for an element write or clear of a variable (or, for child 0, the pending
// entity field); a shared array is copied first. 0 after an error.
static unsigned int Scr_PrepareArrayWrite(scriptInstance_t inst, unsigned int id, bool createWhenUndefined)
{
    VariableValue value;
    bool native = false;
    if (id) {
        value = StoredValue(inst, id);
        // Writing an element to an undefined variable turns it into an array. Clearing an element
        // passes false, so there it ends in the "not an array" error instead.
        if (value.type == VAR_UNDEFINED && createWhenUndefined)
            return GetArray(inst, id);
    } else {
        const unsigned int entId = gScrVarPub[inst].entId;
        const unsigned int fieldName = gScrVarPub[inst].entFieldName;
        // Reading the field yields a reference of its own, which each path below has to release.
        value = GetEntityFieldValue(inst, entId, fieldName);
        if (value.type == VAR_UNDEFINED && createWhenUndefined) {
            const unsigned int fieldId = GetNewVariable(inst, entId, fieldName);
            SetNewArrayValue(inst, fieldId);
            return FindObject(inst, fieldId);
        }
        if (value.type == VAR_POINTER) {
            // A count of 0 means the reference just read is the only one: the entity does not hold
            // this array, so a change to it would be lost on release.
            if (!ObjectRefCount(inst, value.u.pointerValue)) {
                Scr_RemoveRefToObject(inst, value.u.pointerValue);
                ArrayError(inst, "read-only array cannot be changed");
                return 0;
            }
            // The entity still holds the array, so the id stays valid after this temporary
            // reference is gone.
            Scr_RemoveRefToObject(inst, value.u.pointerValue);
        } else {
            Scr_RemoveRefToValue(inst, &value);
        }
        native = true;
    }

    if (value.type == VAR_POINTER && ObjectType(inst, value.u.pointerValue) == VAR_ARRAY) {
        const unsigned int arrayId = value.u.pointerValue;
        // An entity field array is returned as it is: id is 0 on that path, so there is no
        // variable a copy could be stored in.
        if (native || !ObjectRefCount(inst, arrayId))
            return arrayId;
        // Shared: this variable gets its own copy before the element changes.
        const unsigned int copyId = AllocScriptArray(inst);
        Scr_ArrayCopy(inst, arrayId, copyId);
        const VariableValue copy = PointerValue(copyId);
        SetVariableValue(inst, id, &copy);
        return copyId;
    }
    if (value.type == VAR_STRING)
        ArrayError(inst, "string characters cannot be individually changed");
    else if (value.type == VAR_VECTOR)
        ArrayError(inst, "vector components cannot be individually changed");
    else
        ArrayError(inst, va("%s is not an array", ValueTypeName(inst, value)));
    return 0;
}

unsigned int Scr_EvalArrayRef(scriptInstance_t inst, unsigned int parentId)
{
    return Scr_PrepareArrayWrite(inst, parentId, true);
}

// Clearing an element counts as a write: a shared array is copied first, so its other holders keep
// the element.
void Scr_ClearArray(scriptInstance_t inst, unsigned int parentId, VariableValue *value)
{
    const unsigned int arrayId = Scr_PrepareArrayWrite(inst, parentId, false);
    if (!arrayId)
        return;
    switch (value->type) {
    case VAR_INTEGER:
        if (IsValidArrayIndex(inst, value->u.intValue)) {
            SafeRemoveArrayVariable(inst, arrayId, value->u.intValue);
            return;
        }
        Scr_Errorf(inst, "array index %d out of range", value->u.intValue);
        return;
    case VAR_STRING: {
        const unsigned int name = value->u.stringValue;
        SL_RemoveRefToString(name);
        SafeRemoveVariable(inst, arrayId, name);
        return;
    }
    default:
        Scr_Errorf(inst, "%s is not an array index", var_typename[value->type]);
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Keys

static void PushKey(scriptInstance_t inst, unsigned int id)
{
    const VariableValue key = Scr_GetArrayKeyValue(inst, id);
    if (key.type == VAR_STRING) {
        Scr_AddConstString(inst, key.u.stringValue);
        return;
    }
    ASSERT(key.type == VAR_INTEGER);
    Scr_AddInt(inst, key.u.intValue);
}

// Builds the key array from the newest entry to the oldest, the opposite of the first/next key
// walk. An array filled at 0, 1, 2 gives the keys 2, 1, 0.
void Scr_GetArrayKeys(scriptInstance_t inst, unsigned int id)
{
    ASSERT(ObjectType(inst, id) == VAR_ARRAY);
    Scr_MakeArray(inst);
    for (unsigned int child = Scr_GetFirstChildId(inst, id); child; child = Scr_GetNextChildId(inst, child)) {
        // PushKey leaves the key on top of the stack, and Scr_AddArray then moves it into the
        // array begun by Scr_MakeArray, so the two calls must stay paired.
        PushKey(inst, child);
        Scr_AddArray(inst);
    }
}

// The first key belongs to the oldest entry, which is the last child. An empty array pushes
// nothing.
void Scr_GetFirstArrayKey(scriptInstance_t inst, unsigned int id)
{
    const unsigned int child = Scr_GetLastChildId(inst, id);
    if (child)
        PushKey(inst, child);
}

void Scr_GetLastArrayKey(scriptInstance_t inst, unsigned int id)
{
    const unsigned int child = Scr_GetFirstChildId(inst, id);
    if (child)
        PushKey(inst, child);
}

// Steps from the given key towards newer entries, which is backwards along the sibling list. Past
// the newest entry nothing is pushed, and that is how a script's walk ends.
void Scr_GetNextArrayKey(scriptInstance_t inst, unsigned int id, VariableValue *key)
{
    const unsigned int child = Scr_FindArrayKeyParam(inst, id, key);
    if (!child) {
        Scr_ParamError(inst, 1, "not an array key");
        return;
    }
    const unsigned int next = Scr_GetPrevChildId(inst, child);
    if (next)
        PushKey(inst, next);
}

// Mirror of Scr_GetNextArrayKey: it steps towards older entries and pushes nothing before the
// oldest.
void Scr_GetPrevArrayKey(scriptInstance_t inst, unsigned int id, VariableValue *key)
{
    const unsigned int child = Scr_FindArrayKeyParam(inst, id, key);
    if (!child) {
        Scr_ParamError(inst, 1, "not an array key");
        return;
    }
    const unsigned int prev = Scr_GetNextChildId(inst, child);
    if (prev)
        PushKey(inst, prev);
}

// ---------------------------------------------------------------------------------------------
// Copy, insert, search, removal

static void ArrayCopyInternal(scriptInstance_t inst, unsigned int fromId, unsigned int toId, ArrayPath *path)
{
    ASSERT(path->depth < ArrayPath::MAX_DEPTH);
    path->ids[path->depth++] = fromId;
    for (unsigned int child = Scr_GetFirstChildId(inst, fromId); child; child = Scr_GetNextChildId(inst, child)) {
        // The walk runs from newest to oldest, so each entry is added at the opposite end from
        // usual to give the copy the same order as the source.
        const unsigned int copyId = GetNewVariableReverse(inst, toId, GetVariableName(inst, child));
        VariableValue value = StoredValue(inst, child);
        ASSERT(value.type != VAR_STACK);
        if (value.type == VAR_POINTER && ObjectType(inst, value.u.pointerValue) == VAR_ARRAY &&
            !path->Contains(value.u.pointerValue) && path->depth < ArrayPath::MAX_DEPTH) {
            const unsigned int nestedId = AllocScriptArray(inst);
            ArrayCopyInternal(inst, value.u.pointerValue, nestedId, path);
            // The new variable takes over the reference from the allocation, so no extra one is
            // added on this branch.
            value = PointerValue(nestedId);
        } else {
            Scr_AddRefToValue(inst, &value);
        }
        SetNewVariableValue(inst, copyId, &value);
    }
    --path->depth;
}

void Scr_ArrayCopy(scriptInstance_t inst, unsigned int fromId, unsigned int toId)
{
    ArrayPath path;
    path.depth = 0;
    ArrayCopyInternal(inst, fromId, toId, &path);
}

// Edits the array in place. An index at or past the size appends the value under a new key and
// moves nothing.
void Scr_ArrayInsert(scriptInstance_t inst, unsigned int id, unsigned int index, const VariableValue *value)
{
    // Storing a value hands over a reference, so one is added for the array while the caller keeps
    // its own.
    Scr_AddRefToValue(inst, value);
    const unsigned int size = GetArraySize(inst, id);
    // In an array that is not a list the key size may be taken: the new entry takes the first
    // free key after it, so no entry is overwritten.
    int key = static_cast<int>(size);
    // With keys 0 and 2 the size is 2, key 2 is taken, and the new entry gets key 3.
    while (FindArrayVariable(inst, id, key))
        ++key;
    unsigned int slot = GetNewArrayVariable(inst, id, key);
    // With a, b, c at keys 0 to 2 and index 1, the new slot is key 3: c moves to 3, b moves to 2,
    // and the value lands at key 1, giving a, x, b, c. Keys stay where they are and only values
    // move.
    if (index < size) {
        const unsigned int target = GetInternalVariableIndex(inst, static_cast<int>(index));
        // Shift values one step along the sibling order until the entry of the index is free.
        while (GetVariableName(inst, slot) != target) {
            // An index below the size can still be absent from an array with gaps. The walk then
            // stops at the oldest entry, which receives the value.
            const unsigned int next = Scr_GetNextChildId(inst, slot);
            if (!next)
                break;
            // The moved value carries its own reference into slot, so clearing next does not free
            // it.
            const VariableValue moved = Scr_EvalVariable(inst, next);
            SetVariableValue(inst, slot, &moved);
            ClearVariableValue(inst, next);
            slot = next;
        }
    }
    SetVariableValue(inst, slot, value);
}

// Types must match, so integer 1 and float 1.0 differ. Payloads compare as raw bits: strings by
// id, arrays and other objects by identity, vectors by reference and not by component. For
// undefined the payload has no meaning and is ignored.
static bool SameValue(const VariableValue &a, const VariableValue &b)
{
    if (a.type != b.type)
        return false;
    return a.type == VAR_UNDEFINED || a.u.uintValue == b.u.uintValue;
}

bool Scr_IsInArray(scriptInstance_t inst, unsigned int id, const VariableValue *value)
{
    for (unsigned int child = Scr_GetLastChildId(inst, id); child; child = Scr_GetPrevChildId(inst, child)) {
        if (SameValue(StoredValue(inst, child), *value))
            return true;
    }
    return false;
}

// Rebuilds the array with keys 0, 1, 2 and so on, from oldest to newest. String keys are lost:
// entries "a" and "b" become 0 and 1.
void Scr_RenumberArray(scriptInstance_t inst, unsigned int id)
{
    std::vector<VariableValue> values;
    values.reserve(GetArraySize(inst, id));
    // The collected values hold references of their own, which keeps them alive through
    // RemoveAllChildren; the new entries then take those references over.
    for (unsigned int child = Scr_GetLastChildId(inst, id); child; child = Scr_GetPrevChildId(inst, child))
        values.push_back(Scr_EvalVariable(inst, child));
    RemoveAllChildren(inst, id);
    for (size_t i = 0; i < values.size(); ++i)
        SetNewVariableValue(inst, GetNewArrayVariable(inst, id, static_cast<int>(i)), &values[i]);
}

// Removes each match, not just the first. Without keepKeys the array is renumbered even when
// nothing matched.
void Scr_ArrayRemoveValue(scriptInstance_t inst, unsigned int id, const VariableValue *value, bool keepKeys)
{
    unsigned int child = Scr_GetLastChildId(inst, id);
    while (child) {
        // Fetched before the removal, since a removed child can no longer be asked for its
        // neighbour.
        const unsigned int prev = Scr_GetPrevChildId(inst, child);
        if (SameValue(StoredValue(inst, child), *value))
            RemoveVariableValue(inst, id, child);
        child = prev;
    }
    if (!keepKeys)
        Scr_RenumberArray(inst, id);
}

void Scr_ArrayRemoveIndex(scriptInstance_t inst, unsigned int id, int index, bool keepKeys)
{
    // Integer keys are stored as biased names. The unsigned arithmetic lets a negative index wrap
    // within the mask instead of overflowing a signed integer.
    SafeRemoveVariable(inst, id, (static_cast<unsigned int>(index) + ARRAY_INDEX_BIAS) & VAR_NAME_LOW_MASK);
    if (!keepKeys)
        Scr_RenumberArray(inst, id);
}

// An empty array counts as string keyed, so it does not force the array it is combined with to
// lose its keys.
static bool OldestKeyIsString(scriptInstance_t inst, unsigned int id)
{
    const unsigned int child = Scr_GetLastChildId(inst, id);
    return !child || Scr_GetArrayKeyValue(inst, child).type == VAR_STRING;
}

// Appends to the result array on the stack, oldest entry first. A skipIfIn of 0 turns the filter
// off. With stringKeys set, an entry that has an integer key is still appended by number.
static void AppendValues(scriptInstance_t inst, unsigned int fromId, bool stringKeys, unsigned int skipIfIn)
{
    for (unsigned int child = Scr_GetLastChildId(inst, fromId); child; child = Scr_GetPrevChildId(inst, child)) {
        const VariableValue value = StoredValue(inst, child);
        if (skipIfIn && Scr_IsInArray(inst, skipIfIn, &value))
            continue;
        Scr_AddValue(inst, &value);
        const VariableValue key = Scr_GetArrayKeyValue(inst, child);
        if (stringKeys && key.type == VAR_STRING)
            Scr_AddArrayStringIndexed(inst, key.u.stringValue);
        else
            Scr_AddArray(inst);
    }
}

void Scr_ArrayCombine(scriptInstance_t inst, unsigned int id1, unsigned int id2, bool allowDuplicates,
                      bool stringKeys)
{
    // The first push releases the builtin's arguments, so both sources need a reference of their
    // own until their values have been read.
    Scr_AddRefToObject(inst, id1);
    Scr_AddRefToObject(inst, id2);
    // Keys survive only if both sources start with a string key; otherwise the whole result is
    // numbered from 0.
    stringKeys = stringKeys && OldestKeyIsString(inst, id1) && OldestKeyIsString(inst, id2);
    if (stringKeys) {
        // Clashes are looked for before anything is pushed, so an error leaves no partial result.
        // A shared key is an error even if its value would be skipped as a duplicate.
        for (unsigned int child = Scr_GetFirstChildId(inst, id2); child; child = Scr_GetNextChildId(inst, child)) {
            if (FindVariable(inst, id1, GetVariableName(inst, child))) {
                // Released before the error is raised, because Scr_Error may not return.
                Scr_RemoveRefToObject(inst, id1);
                Scr_RemoveRefToObject(inst, id2);
                Scr_Error(inst, "Duplicate key found when merging arrays", false);
                return;
            }
        }
    }
    Scr_MakeArray(inst);
    AppendValues(inst, id1, stringKeys, 0);
    // Only values found in id1 are skipped, so repeats inside id2 stay: [1, 2] with [2, 3, 3]
    // gives [1, 2, 3, 3].
    AppendValues(inst, id2, stringKeys, allowDuplicates ? 0 : id1);
    Scr_RemoveRefToObject(inst, id1);
    Scr_RemoveRefToObject(inst, id2);
}

// Tells which values have to go: code positions, functions, stacks, animations and any object that
// is not an array. Arrays are kept, as the caller walks into them.
static bool IsCodeValue(scriptInstance_t inst, const VariableValue &value)
{
    switch (value.type) {
    case VAR_CODEPOS:
    case VAR_PRECODEPOS:
    case VAR_FUNCTION:
    case VAR_STACK:
    case VAR_ANIMATION:
        return true;
    case VAR_POINTER:
        return ObjectType(inst, value.u.pointerValue) != VAR_ARRAY;
    case VAR_HASH:
    case VAR_DEVELOPER_CODEPOS:
        ASSERT_MSG(false, "unknown type");
        return false;
    default:
        return false;
    }
}

// Returns false only when id is not an array, which leaves that object to the caller. An array
// already on the path, or past the depth limit, returns true without being entered. Nested arrays
// are changed in place, also when something else shares them.
static bool RemoveCodeValuesInternal(scriptInstance_t inst, unsigned int id, ArrayPath *path)
{
    const int type = ObjectType(inst, id);
    ASSERT(type < VAR_THREAD || type > VAR_CHILD_THREAD);
    if (type != VAR_ARRAY)
        return false;
    if (path->Contains(id) || path->depth >= ArrayPath::MAX_DEPTH)
        return true;
    path->ids[path->depth++] = id;
    unsigned int child = Scr_GetFirstChildId(inst, id);
    while (child) {
        const VariableValue value = StoredValue(inst, child);
        if (IsCodeValue(inst, value)) {
            RemoveVariableValue(inst, id, child);
            // The removed child has no usable sibling link any more, so the walk starts over.
            // Entries passed earlier hold no code values and are stepped over, though their nested
            // arrays are walked again.
            child = Scr_GetFirstChildId(inst, id);
            continue;
        }
        if (value.type == VAR_POINTER)
            RemoveCodeValuesInternal(inst, value.u.pointerValue, path);
        child = Scr_GetNextChildId(inst, child);
    }
    --path->depth;
    return true;
}

bool Scr_RemoveCodeValuesFromArray(scriptInstance_t inst, unsigned int id)
{
    ArrayPath path;
    path.depth = 0;
    return RemoveCodeValuesInternal(inst, id, &path);
}

// ---------------------------------------------------------------------------------------------
// The array builtins

static void ArrayParamError(scriptInstance_t inst, unsigned int index)
{
    Scr_ParamErrorf(inst, index, "Parameter (%s) must be an array", Scr_GetTypeName(inst, index));
}

// The plain type is tested first, so a value that is no object gets the same "must be an array"
// message as an object of another kind.
unsigned int Scr_ArrayParam(scriptInstance_t inst, unsigned int index)
{
    if (Scr_GetType(inst, index) != VAR_POINTER || Scr_GetPointerType(inst, index) != VAR_ARRAY)
        ArrayParamError(inst, index);
    return Scr_GetObject(inst, index);
}

// Argument 0 of a key walk: a value that is no object fails as an object read.
static unsigned int KeyWalkArrayParam(scriptInstance_t inst)
{
    if (Scr_GetPointerType(inst, 0) != VAR_ARRAY)
        ArrayParamError(inst, 0);
    return Scr_GetObject(inst, 0);
}

namespace {

// The argument array, kept alive while the builtin pushes its result: the first push releases
// the arguments, which may hold the array's only reference.
class HeldArray {
public:
    HeldArray(scriptInstance_t inst, unsigned int id) : m_inst(inst), m_id(id) { Scr_AddRefToObject(inst, id); }
    ~HeldArray() { Scr_RemoveRefToObject(m_inst, m_id); }
    // A copy would release the one added reference a second time in its destructor.
    HeldArray(const HeldArray &) = delete;
    HeldArray &operator=(const HeldArray &) = delete;
    unsigned int Id() const { return m_id; }

private:
    scriptInstance_t m_inst;
    unsigned int m_id;
};

} // namespace

// The optional third argument; when it is left out, the remaining entries are renumbered.
static bool KeepKeysParam(scriptInstance_t inst)
{
    return Scr_GetNumParam(inst) > 2 && Scr_GetInt(inst, 2) != 0;
}

void Scr_BuiltinGetArrayKeys(scriptInstance_t inst)
{
    const HeldArray array(inst, KeyWalkArrayParam(inst));
    Scr_GetArrayKeys(inst, array.Id());
}

void Scr_BuiltinGetFirstArrayKey(scriptInstance_t inst)
{
    const HeldArray array(inst, KeyWalkArrayParam(inst));
    Scr_GetFirstArrayKey(inst, array.Id());
}

void Scr_BuiltinGetNextArrayKey(scriptInstance_t inst)
{
    const HeldArray array(inst, KeyWalkArrayParam(inst));
    // Passes the argument slot itself and not a copy, so Scr_FindArrayKeyParam can blank it after
    // consuming a string key.
    Scr_GetNextArrayKey(inst, array.Id(), Scr_GetValue(inst, 1));
}

void Scr_BuiltinGetLastArrayKey(scriptInstance_t inst)
{
    const HeldArray array(inst, KeyWalkArrayParam(inst));
    Scr_GetLastArrayKey(inst, array.Id());
}

void Scr_BuiltinGetPrevArrayKey(scriptInstance_t inst)
{
    const HeldArray array(inst, KeyWalkArrayParam(inst));
    Scr_GetPrevArrayKey(inst, array.Id(), Scr_GetValue(inst, 1));
}

void Scr_BuiltinArrayCopy(scriptInstance_t inst)
{
    const unsigned int from = Scr_ArrayParam(inst, 0);
    const unsigned int to = AllocScriptArray(inst);
    // The copy is finished before the push, which may free the source along with the arguments.
    Scr_ArrayCopy(inst, from, to);
    Scr_AddObject(inst, to);
    // The pushed value has its own reference, so the one from the allocation is dropped.
    Scr_RemoveRefToObject(inst, to);
}

void Scr_BuiltinArrayInsert(scriptInstance_t inst)
{
    const unsigned int id = Scr_ArrayParam(inst, 0);
    const int index = Scr_GetInt(inst, 2);
    // The arguments are array, value, index. A negative index becomes a huge unsigned number, so
    // the value is appended.
    Scr_ArrayInsert(inst, id, static_cast<unsigned int>(index), Scr_GetValue(inst, 1));
}

void Scr_BuiltinArrayRemoveValue(scriptInstance_t inst)
{
    const unsigned int id = Scr_ArrayParam(inst, 0);
    const bool keepKeys = KeepKeysParam(inst);
    Scr_ArrayRemoveValue(inst, id, Scr_GetValue(inst, 1), keepKeys);
}

void Scr_BuiltinArrayRemoveIndex(scriptInstance_t inst)
{
    const unsigned int id = Scr_ArrayParam(inst, 0);
    const int index = Scr_GetInt(inst, 1);
    Scr_ArrayRemoveIndex(inst, id, index, KeepKeysParam(inst));
}

void Scr_BuiltinArrayCombine(scriptInstance_t inst)
{
    const unsigned int id1 = Scr_ArrayParam(inst, 0);
    const unsigned int id2 = Scr_ArrayParam(inst, 1);
    const bool allowDuplicates = Scr_GetInt(inst, 2) != 0;
    const bool stringKeys = Scr_GetInt(inst, 3) != 0;
    Scr_ArrayCombine(inst, id1, id2, allowDuplicates, stringKeys);
}

void Scr_BuiltinIsInArray(scriptInstance_t inst)
{
    const unsigned int id = Scr_ArrayParam(inst, 0);
    // The search runs before the push, so its result is ready when the arguments are released.
    Scr_AddBool(inst, Scr_IsInArray(inst, id, Scr_GetValue(inst, 1)));
}

// Makes an array of the leading arguments, at most SCR_ARRAY_ARGS_MAX of them. It stops at the
// first undefined one, so 1, undefined, 3 gives [1].
void Scr_MakeArrayOfArgs(scriptInstance_t inst, unsigned int count)
{
    VariableValue values[SCR_ARRAY_ARGS_MAX];
    if (count > SCR_ARRAY_ARGS_MAX)
        count = SCR_ARRAY_ARGS_MAX;
    unsigned int taken = 0;
    for (; taken < count; ++taken) {
        if (Scr_GetType(inst, taken) == VAR_UNDEFINED)
            break;
        // The slot is copied and a reference added, because Scr_MakeArray below releases the
        // arguments before their values are pushed again.
        values[taken] = *Scr_GetValue(inst, taken);
        Scr_AddRefToValue(inst, &values[taken]);
    }
    Scr_MakeArray(inst);
    for (unsigned int i = 0; i < taken; ++i) {
        Scr_AddValue(inst, &values[i]);
        Scr_AddArray(inst);
        // The array now holds the value, so the reference taken in the first loop is returned.
        Scr_RemoveRefToValue(inst, &values[i]);
    }
}
