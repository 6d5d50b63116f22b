/*
 * Evaluates the script language's casts and its unary and binary operators in place on value
 * slots. A binary operator first brings its two operands to a common type, or raises the
 * unmatching-types error, then switches on that type and leaves the result in value1. The
 * references the operands held are given up on the way, but value2 may keep its old type and bits,
 * so the caller has to treat that slot as popped. After a type error the operands are undefined,
 * while a division by zero leaves a zero in value1. Helpers that report success let an operator
 * stop at once when the error call returns.
 */
#include "clientscript/scr_operators.h"

#include <cctype>
#include <cstring>

#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "xanim/xanim.h"

enum : int {
    // Size of the formatted error texts; longer ones are cut to fit.
    SCR_ERROR_TEXT_SIZE = 1024,
    // Counts the terminating zero, so a joined string holds at most 8191 characters.
    SCR_CONCAT_BUFFER_SIZE = 8192,
};

// error_message of Scr_CastString, kept until the caller raises it.
static char s_castErrorMessage[SCRIPT_INSTANCE_MAX][SCR_ERROR_TEXT_SIZE];

// The type sits in the low bits of the object's w word next to other data, hence the mask. The id
// must still name a live object, so callers read the type before they drop their reference.
static int ObjectType(scriptInstance_t inst, unsigned int id)
{
    return static_cast<int>(gScrVarGlob[inst].objectVariableValue[id].w & VAR_TYPE_MASK);
}

// Gives up the reference a value holds and marks the slot undefined, so that nobody later takes
// the old handle or pointer for one still owned.
static void ReleaseValue(scriptInstance_t inst, VariableValue *value)
{
    Scr_RemoveRefToValue(inst, value);
    value->type = VAR_UNDEFINED;
    value->u.intValue = 0;
}

// Overwrites the slot without releasing what was in it, as SetFloat and SetString do too. The
// caller must already have given up or taken over any reference the old value held.
static void SetInt(VariableValue *value, int i)
{
    value->type = VAR_INTEGER;
    value->u.intValue = i;
}

static void SetFloat(VariableValue *value, float f)
{
    value->type = VAR_FLOAT;
    value->u.floatValue = f;
}

static void SetString(VariableValue *value, unsigned int stringValue)
{
    value->type = VAR_STRING;
    value->u.stringValue = stringValue;
}

// Turns a plain text into a script string handle that a value can hold, used where the conversion
// starts from a name and not from a string value.
static unsigned int InternConverted(const char *text)
{
    return SL_GetStringWithType(text, 0, MT_TYPE_SCRIPT_STRING);
}

// The value is released before the error is raised, so the slot is already undefined whatever the
// error call does. The message has to be built beforehand, since it usually names the old type.
static void ReleaseAndRaise(scriptInstance_t inst, VariableValue *value, const char *message)
{
    ReleaseValue(inst, value);
    Scr_Error(inst, message, false);
}

// ---------------------------------------------------------------------------------------------
// Casts

void Scr_CastBool(scriptInstance_t inst, VariableValue *value)
{
    // Floats are the one type converted here. An integer would end in the error below, so callers
    // test for it first, as Scr_EvalBoolNot does.
    if (value->type == VAR_FLOAT) {
        // A NaN is not equal to 0 and so is true.
        SetInt(value, !(value->u.floatValue == 0.0f));
        return;
    }
    const int type = value->type;
    ReleaseAndRaise(inst, value, va("cannot cast %s to bool", var_typename[type]));
}

// Converts a value to a string in place. On failure it raises nothing: it leaves the value
// undefined, a message in error_message and returns false, so the caller chooses when to raise.
bool Scr_CastString(scriptInstance_t inst, VariableValue *value)
{
    switch (value->type) {
    case VAR_STRING:
        return true;
    case VAR_VECTOR: {
        // The text is made from the vector's floats, so this has to come before the reference to
        // the vector is dropped.
        const unsigned int stringValue = SL_GetStringForVector(value->u.vectorValue);
        Scr_RemoveRefToVector(inst, value->u.vectorValue);
        SetString(value, stringValue);
        return true;
    }
    case VAR_FLOAT:
        SetString(value, SL_GetStringForFloat(value->u.floatValue));
        return true;
    case VAR_INTEGER:
        SetString(value, SL_GetStringForInt(value->u.intValue));
        return true;
    default:
        // The first failure wins: a message already pending is kept. The text goes into a static
        // buffer for each instance because error_message points at it after this function has
        // returned.
        if (!gScrVarPub[inst].error_message) {
            I_snprintf(s_castErrorMessage[inst], sizeof(s_castErrorMessage[inst]), "cannot cast %s to string",
                       var_typename[value->type]);
            gScrVarPub[inst].error_message = s_castErrorMessage[inst];
        }
        ReleaseValue(inst, value);
        return false;
    }
}

// Gives a text for a value of any type, for use in error messages, and so has no failure result.
// Objects and types without a text of their own become their type name.
void Scr_CastDebugString(scriptInstance_t inst, VariableValue *value)
{
    unsigned int stringValue;
    switch (value->type) {
    case VAR_POINTER:
        stringValue = InternConverted(var_typename[ObjectType(inst, value->u.pointerValue)]);
        break;
    case VAR_STRING:
    case VAR_VECTOR:
    case VAR_FLOAT:
    case VAR_INTEGER:
        // These four types cannot fail in Scr_CastString, so its result needs no test.
        Scr_CastString(inst, value);
        return;
    case VAR_LOCALIZED_STRING:
        // A localized string already holds a string handle; changing the type carries the handle
        // and its reference over unchanged.
        value->type = VAR_STRING;
        return;
    case VAR_ANIMATION:
        stringValue = InternConverted(Scr_GetAnimationName(inst, value->u.animValue, true));
        break;
    default:
        stringValue = InternConverted(var_typename[value->type]);
        break;
    }
    // The old reference is dropped only now, because the object's type had to be read while the
    // object was sure to exist.
    Scr_RemoveRefToValue(inst, value);
    SetString(value, stringValue);
}

// Releases three neighbouring slots that were to become one vector. Just slot 0 is reset, as the
// place of the result; the other two keep their old contents and count as popped.
void Scr_ClearVector(scriptInstance_t inst, VariableValue *value)
{
    for (int i = 2; i >= 0; --i)
        Scr_RemoveRefToValue(inst, &value[i]);
    value[0].type = VAR_UNDEFINED;
    value[0].u.intValue = 0;
}

// Builds a vector from three slots in reverse order: value[2] holds the first component and
// value[0] the last. For (1, 2, 3) the slots hold 3, 2, 1 and v becomes {1, 2, 3}. The result
// replaces value[0].
void Scr_CastVector(scriptInstance_t inst, VariableValue *value)
{
    float v[3];
    for (int i = 2; i >= 0; --i) {
        const int type = value[i].type;
        if (type == VAR_FLOAT) {
            v[2 - i] = value[i].u.floatValue;
        } else if (type == VAR_INTEGER) {
            v[2 - i] = static_cast<float>(value[i].u.intValue);
        } else {
            // Tells the error report which operand was bad, counted from 1: a bad first component
            // sits in value[2] and gives 3. The type was saved in a local because Scr_ClearVector
            // wipes slot 0 before the message is built.
            gScrVarPub[inst].error_index = i + 1;
            Scr_ClearVector(inst, value);
            Scr_Errorf(inst, "type %s is not a float", var_typename[type]);
            return;
        }
    }
    // Nothing needs releasing here: all three slots were found to be integers or floats, which
    // hold no references.
    value[0].type = VAR_VECTOR;
    value[0].u.vectorValue = Scr_AllocVectorFromVec3(inst, v);
}

// ---------------------------------------------------------------------------------------------
// Unary

void Scr_EvalBoolNot(scriptInstance_t inst, VariableValue *value)
{
    // Integers skip the cast, which would refuse them. A float becomes 0 or 1 first, so 0.5 turns
    // into 1 and then 0. If the type is still no integer after the cast, an error was raised and
    // the slot is undefined.
    if (value->type != VAR_INTEGER) {
        Scr_CastBool(inst, value);
        if (value->type != VAR_INTEGER)
            return;
    }
    value->u.intValue = !value->u.intValue;
}

void Scr_EvalBoolComplement(scriptInstance_t inst, VariableValue *value)
{
    if (value->type == VAR_INTEGER) {
        // Flips all 32 bits, so 5 becomes -6. A float is not converted but refused.
        value->u.intValue = ~value->u.intValue;
        return;
    }
    const int type = value->type;
    ReleaseAndRaise(inst, value, va("~ cannot be applied to \"%s\"", var_typename[type]));
}

// Replaces a value by its size: the entry count of an array, 1 for any other object, the length of
// a string. Other types raise an error.
void Scr_EvalSizeValue(scriptInstance_t inst, VariableValue *value)
{
    if (value->type == VAR_POINTER) {
        const unsigned int id = value->u.pointerValue;
        // Type and size are read before the reference is dropped, since that may be the last one
        // and free the object.
        const int size = ObjectType(inst, id) == VAR_ARRAY ? static_cast<int>(GetArraySize(inst, id)) : 1;
        Scr_RemoveRefToObject(inst, id);
        SetInt(value, size);
        return;
    }
    if (value->type == VAR_STRING) {
        const unsigned int stringValue = value->u.stringValue;
        const int len = SL_GetStringLen(stringValue);
        SL_RemoveRefToString(stringValue);
        SetInt(value, len);
        return;
    }
    ASSERT(value->type != VAR_STACK);
    const int type = value->type;
    ReleaseAndRaise(inst, value, va("size cannot be applied to %s", var_typename[type]));
}

// ---------------------------------------------------------------------------------------------
// Promotion and the unmatching-types error

void Scr_UnmatchingTypesError(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    char message[SCR_ERROR_TEXT_SIZE];
    // A message left by an earlier failed cast says more than the type pair, so it is raised
    // instead and the operands are not turned into text.
    const char *error = gScrVarPub[inst].error_message;
    if (!error) {
        // The types are saved first because Scr_CastDebugString turns both values into strings,
        // after which the message could no longer name them.
        const int type1 = value1->type;
        const int type2 = value2->type;
        Scr_CastDebugString(inst, value1);
        Scr_CastDebugString(inst, value2);
        I_snprintf(message, sizeof(message), "pair '%s' and '%s' has unmatching types '%s' and '%s'",
                   SL_ConvertToString(value1->u.stringValue), SL_ConvertToString(value2->u.stringValue),
                   var_typename[type1], var_typename[type2]);
        error = message;
    }
    // Released only after the message is formatted, as the formatting reads the characters of both
    // strings.
    ReleaseValue(inst, value1);
    ReleaseValue(inst, value2);
    Scr_Error(inst, error, false);
}

// Spreads a number over three components, so 2 becomes (2, 2, 2). Anything but a float is read as
// an integer, so the caller must have checked the type.
static void SetVectorSplat(scriptInstance_t inst, VariableValue *value)
{
    const float f = value->type == VAR_FLOAT ? value->u.floatValue : static_cast<float>(value->u.intValue);
    const float v[3] = {f, f, f};
    value->type = VAR_VECTOR;
    value->u.vectorValue = Scr_AllocVectorFromVec3(inst, v);
}

static bool IsNumber(int type)
{
    return type == VAR_FLOAT || type == VAR_INTEGER;
}

// False after an unmatching-types error (both operands then undefined).
static bool CastWeakerPair(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    // Converts the weaker operand along the order integer, float, vector: 3 and 0.5 become 3.0 and
    // 0.5. Equal types pass untouched even if the operator has no use for them, so each operator
    // still needs its own default case. Strings are never converted here, so comparing "5" with 5
    // is an error.
    const int type1 = value1->type;
    const int type2 = value2->type;
    if (type1 == type2)
        return true;
    if (type1 == VAR_FLOAT && type2 == VAR_INTEGER) {
        SetFloat(value2, static_cast<float>(value2->u.intValue));
    } else if (type1 == VAR_INTEGER && type2 == VAR_FLOAT) {
        SetFloat(value1, static_cast<float>(value1->u.intValue));
    } else if (type1 == VAR_VECTOR && IsNumber(type2)) {
        SetVectorSplat(inst, value2);
    } else if (IsNumber(type1) && type2 == VAR_VECTOR) {
        SetVectorSplat(inst, value1);
    } else {
        Scr_UnmatchingTypesError(inst, value1, value2);
        return false;
    }
    return true;
}

void Scr_CastWeakerPair(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    // The success flag is dropped, so a caller that goes on must look at the types; after an error
    // both are undefined.
    CastWeakerPair(inst, value1, value2);
}

static bool IsTextConvertible(int type)
{
    return type == VAR_VECTOR || type == VAR_FLOAT || type == VAR_INTEGER || type == VAR_ANIMATION;
}

// Animations become their name. The other types IsTextConvertible admits cannot fail in
// Scr_CastString, so its result is ignored.
static void ConvertToText(scriptInstance_t inst, VariableValue *value)
{
    if (value->type == VAR_ANIMATION) {
        SetString(value, InternConverted(Scr_GetAnimationName(inst, value->u.animValue)));
        return;
    }
    Scr_CastString(inst, value);
}

static bool CastWeakerStringPair(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    // The pairing for plus, where text is the strongest type: "a" and 1 become "a" and "1". A
    // number next to a vector is not spread as in CastWeakerPair but raises the error.
    const int type1 = value1->type;
    const int type2 = value2->type;
    if (type1 == type2)
        return true;
    // A hash on the left takes text on its right, so numbers, vectors and animations become
    // strings. A hash followed by a string needs no conversion and passes through the empty branch
    // below; a string followed by a hash is an error.
    if ((type1 == VAR_STRING || type1 == VAR_HASH) && IsTextConvertible(type2)) {
        ConvertToText(inst, value2);
    } else if (IsTextConvertible(type1) && type2 == VAR_STRING) {
        ConvertToText(inst, value1);
    } else if (type1 == VAR_HASH && type2 == VAR_STRING) {
    } else if (type1 == VAR_FLOAT && type2 == VAR_INTEGER) {
        SetFloat(value2, static_cast<float>(value2->u.intValue));
    } else if (type1 == VAR_INTEGER && type2 == VAR_FLOAT) {
        SetFloat(value1, static_cast<float>(value1->u.intValue));
    } else {
        Scr_UnmatchingTypesError(inst, value1, value2);
        return false;
    }
    return true;
}

void Scr_CastWeakerStringPair(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    CastWeakerStringPair(inst, value1, value2);
}

// ---------------------------------------------------------------------------------------------
// Integer-only operators

static bool BothInts(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    // No conversion is tried, so 1.0 | 1 is an error although both are numbers. False means the
    // error was raised and both operands are undefined.
    if (value1->type == VAR_INTEGER && value2->type == VAR_INTEGER)
        return true;
    Scr_UnmatchingTypesError(inst, value1, value2);
    return false;
}

void Scr_EvalOr(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    if (BothInts(inst, value1, value2))
        value1->u.intValue |= value2->u.intValue;
}

void Scr_EvalExOr(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    if (BothInts(inst, value1, value2))
        value1->u.intValue ^= value2->u.intValue;
}

void Scr_EvalAnd(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    if (BothInts(inst, value1, value2))
        value1->u.intValue &= value2->u.intValue;
}

void Scr_EvalShiftLeft(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    // The count is taken modulo 32, so shifting by 33 shifts by 1; C++ leaves counts of 32 and
    // more undefined. The shift is done unsigned so that bits may pass through the sign position.
    if (BothInts(inst, value1, value2))
        value1->u.intValue =
            static_cast<int>(static_cast<uint32_t>(value1->u.intValue) << (value2->u.intValue & 31));
}

void Scr_EvalShiftRight(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    // Shifts the signed value, so the sign is kept: -8 >> 1 gives -4. A count of 32 is masked to 0
    // and leaves the value unchanged.
    if (BothInts(inst, value1, value2))
        value1->u.intValue >>= value2->u.intValue & 31;
}

// The remainder takes the sign of the left operand: -7 modulo 3 gives -1.
void Scr_EvalMod(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    if (!BothInts(inst, value1, value2))
        return;
    const int divisor = value2->u.intValue;
    if (!divisor) {
        // The result is set before the error is raised, so the slot holds a valid integer if the
        // error call returns.
        value1->u.intValue = 0;
        Scr_Error(inst, "divide by 0", false);
        return;
    }
    // The smallest int modulo -1 traps on this processor; its remainder is 0.
    value1->u.intValue = divisor == -1 ? 0 : value1->u.intValue % divisor;
}

// ---------------------------------------------------------------------------------------------
// Comparisons

static int CompareTexts(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    // The comparison reads the characters of both strings, so it must finish before their
    // references are released. The sign of the result gives the order; the caller then writes its
    // own result into value1.
    const int result = I_strcmp(SL_ConvertToString(value1->u.stringValue), SL_ConvertToString(value2->u.stringValue));
    ReleaseValue(inst, value1);
    ReleaseValue(inst, value2);
    return result;
}

void Scr_EvalEquality(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    // On failure the error is already raised and both values are undefined, so there is nothing
    // left to compare.
    if (!CastWeakerPair(inst, value1, value2))
        return;
    ASSERT(value1->type == value2->type);
    switch (value1->type) {
    case VAR_UNDEFINED:
        SetInt(value1, 1);
        return;
    case VAR_POINTER: {
        const unsigned int id1 = value1->u.pointerValue;
        const unsigned int id2 = value2->u.pointerValue;
        // Comparing with an array is refused as a type error unless the instance's evaluate flag
        // is set.
        if ((ObjectType(inst, id1) == VAR_ARRAY || ObjectType(inst, id2) == VAR_ARRAY) &&
            !gScrVarPub[inst].evaluate) {
            Scr_UnmatchingTypesError(inst, value1, value2);
            return;
        }
        // The ids were copied to locals, so the comparison below stays valid even if dropping
        // these references frees an object. It tests identity, not contents.
        Scr_RemoveRefToObject(inst, id1);
        Scr_RemoveRefToObject(inst, id2);
        SetInt(value1, id1 == id2);
        return;
    }
    case VAR_STRING:
    case VAR_LOCALIZED_STRING: {
        // Compares the string handles; the characters are not read.
        const bool equal = value1->u.stringValue == value2->u.stringValue;
        ReleaseValue(inst, value1);
        ReleaseValue(inst, value2);
        SetInt(value1, equal);
        return;
    }
    case VAR_VECTOR: {
        const float *v1 = value1->u.vectorValue;
        const float *v2 = value2->u.vectorValue;
        // Components are compared exactly, without the tolerance that single floats get below. The
        // result is kept in a local because the releases give up the memory v1 and v2 point to.
        const bool equal = v1[0] == v2[0] && v1[1] == v2[1] && v1[2] == v2[2];
        ReleaseValue(inst, value1);
        ReleaseValue(inst, value2);
        SetInt(value1, equal);
        return;
    }
    case VAR_FLOAT: {
        // Floats less than 0.000001 apart count as equal, so 1.0 equals 1.0000005. The tolerance
        // is absolute: from 16 upwards neighbouring floats lie further apart than that, and only
        // identical values pass. A NaN makes the difference a NaN, and the test false.
        const float diff = value1->u.floatValue - value2->u.floatValue;
        SetInt(value1, (diff < 0.0f ? -diff : diff) < 0.000001f);
        return;
    }
    case VAR_INTEGER:
    case VAR_FUNCTION:
    case VAR_ANIMATION:
        // All three types are compared by the raw 32 bits of the union.
        SetInt(value1, value1->u.uintValue == value2->u.uintValue);
        return;
    default:
        // Types without a case end here even when both sides match; two hash values, for example,
        // cannot be compared.
        Scr_UnmatchingTypesError(inst, value1, value2);
        return;
    }
}

void Scr_EvalInequality(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    Scr_EvalEquality(inst, value1, value2);
    // A finished comparison leaves an integer, a failed one an undefined value. The test keeps the
    // failure from being turned into a result.
    if (value1->type == VAR_INTEGER)
        value1->u.intValue = !value1->u.intValue;
}

// Orders integers, floats and strings; vectors and objects have no order and raise the error.
// There is no tolerance here: 1.0 < 1.0000005 gives 1 although Scr_EvalEquality calls the two
// equal.
void Scr_EvalLess(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    if (!CastWeakerPair(inst, value1, value2))
        return;
    switch (value1->type) {
    case VAR_INTEGER:
        SetInt(value1, value1->u.intValue < value2->u.intValue);
        return;
    case VAR_FLOAT:
        SetInt(value1, value1->u.floatValue < value2->u.floatValue);
        return;
    case VAR_STRING:
    case VAR_LOCALIZED_STRING:
        // CompareTexts runs before SetInt writes the slot, so both strings are read and released
        // first and the integer then lands in an empty slot.
        SetInt(value1, CompareTexts(inst, value1, value2) < 0);
        return;
    default:
        Scr_UnmatchingTypesError(inst, value1, value2);
        return;
    }
}

void Scr_EvalGreater(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    if (!CastWeakerPair(inst, value1, value2))
        return;
    switch (value1->type) {
    case VAR_INTEGER:
        SetInt(value1, value1->u.intValue > value2->u.intValue);
        return;
    case VAR_FLOAT:
        SetInt(value1, value1->u.floatValue > value2->u.floatValue);
        return;
    case VAR_STRING:
    case VAR_LOCALIZED_STRING:
        SetInt(value1, CompareTexts(inst, value1, value2) > 0);
        return;
    default:
        Scr_UnmatchingTypesError(inst, value1, value2);
        return;
    }
}

void Scr_EvalLessEqual(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    // Computed as "not greater", which reuses the conversions and errors of Scr_EvalGreater. As in
    // Scr_EvalInequality, just an integer is inverted, so a failure stays undefined.
    Scr_EvalGreater(inst, value1, value2);
    if (value1->type == VAR_INTEGER)
        value1->u.intValue = !value1->u.intValue;
}

void Scr_EvalGreaterEqual(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    // The mirror case: "not less", with the same test for a failed comparison.
    Scr_EvalLess(inst, value1, value2);
    if (value1->type == VAR_INTEGER)
        value1->u.intValue = !value1->u.intValue;
}

// ---------------------------------------------------------------------------------------------
// Arithmetic

static void SetNewVector(scriptInstance_t inst, VariableValue *value1, VariableValue *value2, const float *v)
{
    const float *vec = Scr_AllocVectorFromVec3(inst, v);
    ReleaseValue(inst, value1);
    ReleaseValue(inst, value2);
    value1->type = VAR_VECTOR;
    value1->u.vectorValue = vec;
}

static void EvalConcat(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    const char *s1 = SL_ConvertToString(value1->u.stringValue);
    const char *s2 = SL_ConvertToString(value2->u.stringValue);
    const int l1 = SL_GetStringLen(value1->u.stringValue);
    const int l2 = SL_GetStringLen(value2->u.stringValue);
    // The 1 is for the terminating zero: lengths 5000 and 3191 just fit the 8192 bytes, 5000 and
    // 3192 do not.
    if (l1 + l2 + 1 > SCR_CONCAT_BUFFER_SIZE) {
        char message[SCR_ERROR_TEXT_SIZE];
        // s1 and s2 point at the characters of the operands, so the message is built before these
        // are released.
        I_snprintf(message, sizeof(message), "cannot concat \"%s\" and \"%s\" - max string length exceeded", s1, s2);
        ReleaseValue(inst, value1);
        ReleaseValue(inst, value2);
        Scr_Error(inst, message, false);
        return;
    }
    char buffer[SCR_CONCAT_BUFFER_SIZE];
    std::memcpy(buffer, s1, l1);
    // Copies one byte more than the length, which brings the terminating zero of the second string
    // along.
    std::memcpy(buffer + l1, s2, l2 + 1);
    // The size passed includes the terminating zero. The new string exists before the operands are
    // released, and its handle then replaces value1.
    const unsigned int stringValue = SL_GetStringOfSize(buffer, 0, l1 + l2 + 1, MT_TYPE_SCRIPT_STRING);
    ReleaseValue(inst, value1);
    ReleaseValue(inst, value2);
    SetString(value1, stringValue);
}

void Scr_EvalPlus(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    // Uses the string pairing, so plus can join text; the other arithmetic operators use
    // CastWeakerPair and refuse it.
    if (!CastWeakerStringPair(inst, value1, value2))
        return;
    if (value1->type == VAR_HASH && value2->type == VAR_STRING) {
        // Carries the hash on over the appended text, ignoring case: each character multiplies it
        // by 33 and adds the lowercase code, modulo 2^32. From 1, "Ab" gives 1 * 33 + 97 = 130,
        // then 130 * 33 + 98 = 4388. The cast to unsigned char keeps tolower defined for
        // characters above 127.
        uint32_t h = value1->u.hashValue;
        for (const char *c = SL_ConvertToString(value2->u.stringValue); *c; ++c)
            h = h * 33 + static_cast<uint32_t>(tolower(static_cast<unsigned char>(*c)));
        ReleaseValue(inst, value2);
        value1->u.hashValue = h;
        return;
    }
    switch (value1->type) {
    case VAR_INTEGER:
        // Added as unsigned because signed overflow is undefined in C++; the result wraps, so
        // 2147483647 + 1 gives -2147483648.
        value1->u.intValue =
            static_cast<int>(static_cast<uint32_t>(value1->u.intValue) + static_cast<uint32_t>(value2->u.intValue));
        return;
    case VAR_FLOAT:
        value1->u.floatValue += value2->u.floatValue;
        return;
    case VAR_VECTOR: {
        const float *a = value1->u.vectorValue;
        const float *b = value2->u.vectorValue;
        // The sums go into a local array first, since SetNewVector releases both a and b.
        const float v[3] = {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
        SetNewVector(inst, value1, value2, v);
        return;
    }
    case VAR_STRING:
        EvalConcat(inst, value1, value2);
        return;
    default:
        Scr_UnmatchingTypesError(inst, value1, value2);
        return;
    }
}

void Scr_EvalMinus(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    // A number next to a vector is spread over it on either side, so 10 - (1, 2, 3) gives (9, 8,
    // 7).
    if (!CastWeakerPair(inst, value1, value2))
        return;
    switch (value1->type) {
    case VAR_INTEGER:
        // Unsigned for the same reason as in Scr_EvalPlus: an overflowing difference wraps.
        value1->u.intValue =
            static_cast<int>(static_cast<uint32_t>(value1->u.intValue) - static_cast<uint32_t>(value2->u.intValue));
        return;
    case VAR_FLOAT:
        value1->u.floatValue -= value2->u.floatValue;
        return;
    case VAR_VECTOR: {
        const float *a = value1->u.vectorValue;
        const float *b = value2->u.vectorValue;
        const float v[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
        SetNewVector(inst, value1, value2, v);
        return;
    }
    default:
        Scr_UnmatchingTypesError(inst, value1, value2);
        return;
    }
}

void Scr_EvalMultiply(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    if (!CastWeakerPair(inst, value1, value2))
        return;
    switch (value1->type) {
    case VAR_INTEGER:
        // Keeps the low 32 bits of the product, so 65536 * 65536 gives 0.
        value1->u.intValue =
            static_cast<int>(static_cast<uint32_t>(value1->u.intValue) * static_cast<uint32_t>(value2->u.intValue));
        return;
    case VAR_FLOAT:
        value1->u.floatValue *= value2->u.floatValue;
        return;
    case VAR_VECTOR: {
        const float *a = value1->u.vectorValue;
        const float *b = value2->u.vectorValue;
        // Multiplies component by component and is no dot product: (1, 2, 3) * (2, 2, 2) gives (2,
        // 4, 6), which is also how a vector times the number 2 works out.
        const float v[3] = {a[0] * b[0], a[1] * b[1], a[2] * b[2]};
        SetNewVector(inst, value1, value2, v);
        return;
    }
    default:
        Scr_UnmatchingTypesError(inst, value1, value2);
        return;
    }
}

void Scr_EvalDivide(scriptInstance_t inst, VariableValue *value1, VariableValue *value2)
{
    if (!CastWeakerPair(inst, value1, value2))
        return;
    switch (value1->type) {
    case VAR_INTEGER: {
        const int divisor = value2->u.intValue;
        if (!divisor) {
            // Even the failed integer division leaves a float, the type a successful one gives,
            // and it is in place before the error is raised.
            SetFloat(value1, 0.0f);
            Scr_Error(inst, "divide by 0", false);
            return;
        }
        // Two integers divide to a float: 7 / 2 gives 3.5. Both are converted first, so values
        // beyond 2^24 may be rounded: 16777217 becomes 16777216.
        SetFloat(value1, static_cast<float>(value1->u.intValue) / static_cast<float>(divisor));
        return;
    }
    case VAR_FLOAT:
        if (value2->u.floatValue == 0.0f) {
            SetFloat(value1, 0.0f);
            Scr_Error(inst, "divide by 0", false);
            return;
        }
        value1->u.floatValue /= value2->u.floatValue;
        return;
    case VAR_VECTOR: {
        const float *a = value1->u.vectorValue;
        const float *b = value2->u.vectorValue;
        // One zero component refuses the whole division and gives a zero vector. A vector divided
        // by the number 0 ends here too, as the 0 was spread to (0, 0, 0).
        if (b[0] == 0.0f || b[1] == 0.0f || b[2] == 0.0f) {
            const float zero[3] = {0.0f, 0.0f, 0.0f};
            SetNewVector(inst, value1, value2, zero);
            Scr_Error(inst, "divide by 0", false);
            return;
        }
        const float v[3] = {a[0] / b[0], a[1] / b[1], a[2] / b[2]};
        SetNewVector(inst, value1, value2, v);
        return;
    }
    default:
        Scr_UnmatchingTypesError(inst, value1, value2);
        return;
    }
}

// Maps a binary opcode to its operator, with the left operand in value1, which also receives the
// result. The order matters for subtraction, division, shifts and comparisons, and for joining
// text.
void Scr_EvalBinaryOperator(scriptInstance_t inst, int op, VariableValue *value1, VariableValue *value2)
{
    switch (op) {
    case OP_BitOr:
        Scr_EvalOr(inst, value1, value2);
        break;
    case OP_BitXor:
        Scr_EvalExOr(inst, value1, value2);
        break;
    case OP_BitAnd:
        Scr_EvalAnd(inst, value1, value2);
        break;
    case OP_Equal:
        Scr_EvalEquality(inst, value1, value2);
        break;
    case OP_NotEqual:
        Scr_EvalInequality(inst, value1, value2);
        break;
    case OP_Less:
        Scr_EvalLess(inst, value1, value2);
        break;
    case OP_Greater:
        Scr_EvalGreater(inst, value1, value2);
        break;
    case OP_LessEqual:
        Scr_EvalLessEqual(inst, value1, value2);
        break;
    case OP_GreaterEqual:
        Scr_EvalGreaterEqual(inst, value1, value2);
        break;
    case OP_ShiftLeft:
        Scr_EvalShiftLeft(inst, value1, value2);
        break;
    case OP_ShiftRight:
        Scr_EvalShiftRight(inst, value1, value2);
        break;
    case OP_Add:
        Scr_EvalPlus(inst, value1, value2);
        break;
    case OP_Subtract:
        Scr_EvalMinus(inst, value1, value2);
        break;
    case OP_Multiply:
        Scr_EvalMultiply(inst, value1, value2);
        break;
    case OP_Divide:
        Scr_EvalDivide(inst, value1, value2);
        break;
    case OP_Modulo:
        Scr_EvalMod(inst, value1, value2);
        break;
    // An opcode that is no binary operator leaves both values untouched and raises nothing.
    default:
        break;
    }
}
