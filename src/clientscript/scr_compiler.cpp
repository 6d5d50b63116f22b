/*
 * Walks the parse tree of one debugger statement and writes bytecode for it into temporary memory,
 * one piece after another. An expression either comes back as a constant, with nothing emitted, or
 * has its code written. A constant that may still fold waits in a per-instance pending stack, and
 * EmitOpcode writes the waiting ones out before any new opcode, so the run-time stack order
 * matches the source. Code therefore has to start with EmitOpcode, and raw operands may only
 * follow one. Errors can return here, so each walk has to stop by itself after reporting one.
 */
#include "clientscript/scr_compiler.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "clientscript/scr_animtree.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_operators.h"
#include "clientscript/scr_parser.h"
#include "clientscript/scr_source.h"
#include "clientscript/scr_stringlist.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"

namespace {

// A constant not yet in the code, with the source position that an error about it reports.
struct CompileValue {
    VariableValue value;
    uint32_t pos;
};

struct scrCompileGlob_t {
    // Start of the piece written last, not the next free byte: a jump or animation slot is patched
    // through it right after its operand goes out.
    char *codePos;
    // Pending constants, oldest first; their number is value_count in gScrCompilePub, so the two
    // have to change together.
    CompileValue value[VALUE_STACK_SIZE];
};

scrCompileGlob_t gScrCompileGlob[SCRIPT_INSTANCE_MAX];

bool IsLoading(scriptInstance_t inst)
{
    return gScrCompilePub[inst].script_loading;
}

// Operands

void EmitByte(scriptInstance_t inst, int value)
{
    char *pos = static_cast<char *>(TempMalloc(1));
    *pos = static_cast<char>(value);
    gScrCompileGlob[inst].codePos = pos;
}

void EmitShort(scriptInstance_t inst, unsigned int value)
{
    char *pos = static_cast<char *>(TempMallocAlign(2));
    // Keeps the low 16 bits only, so the callers pass values that fit: string numbers, magnitudes
    // below 65536 and the like.
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(pos, &v, 2);
    gScrCompileGlob[inst].codePos = pos;
}

void EmitWord(scriptInstance_t inst, uint32_t value)
{
    char *pos = static_cast<char *>(TempMallocAlign(4));
    std::memcpy(pos, &value, 4);
    gScrCompileGlob[inst].codePos = pos;
}

void EmitValue(scriptInstance_t inst, const CompileValue &constant);

void EmitOpcode(scriptInstance_t inst, int opcode)
{
    scrCompilePub_t &pub = gScrCompilePub[inst];
    if (pub.value_count) {
        const int count = pub.value_count;
        // Cleared before the loop because EmitValue comes back into EmitOpcode: with the old count
        // still set, the first constant would be written again without end.
        pub.value_count = 0;
        // Oldest first, so for "2 + x" the 2 is pushed before x is read and the operator finds its
        // operands in order.
        for (int i = 0; i < count; ++i)
            EmitValue(inst, gScrCompileGlob[inst].value[i]);
    }
    EmitByte(inst, opcode);
}

void EmitCanonicalString(scriptInstance_t inst, unsigned int name)
{
    EmitShort(inst, Scr_GetCanonicalStringIndex(SL_ConvertToString(name), false));
}

// Picks the shortest push. Negative numbers store their magnitude: -5 becomes OP_PushNegByte 5,
// 300 becomes OP_PushShort 300, -256 just misses the byte form and becomes OP_PushNegShort 256,
// and -70000 takes the full word. The lowest int also lands there, so it is never negated.
void EmitIntValue(scriptInstance_t inst, int v)
{
    if (v == 0) {
        EmitOpcode(inst, OP_PushZero);
    } else if (v > 0 && v < 256) {
        EmitOpcode(inst, OP_PushByte);
        EmitByte(inst, v);
    } else if (v < 0 && v > -256) {
        EmitOpcode(inst, OP_PushNegByte);
        EmitByte(inst, -v);
    } else if (v > 0 && v < 65536) {
        EmitOpcode(inst, OP_PushShort);
        EmitShort(inst, static_cast<unsigned int>(v));
    } else if (v < 0 && v > -65536) {
        EmitOpcode(inst, OP_PushNegShort);
        EmitShort(inst, static_cast<unsigned int>(-v));
    } else {
        EmitOpcode(inst, OP_PushInt);
        EmitWord(inst, static_cast<uint32_t>(v));
    }
}

void EmitVectorValue(scriptInstance_t inst, const float *v)
{
    EmitOpcode(inst, OP_PushVector);
    char *floats = static_cast<char *>(TempMallocAlign(12));
    // The byte before the floats is the constant flag of the header the code forms around them.
    floats[-1] = 12;
    std::memcpy(floats, v, 12);
    gScrCompileGlob[inst].codePos = floats;
    // The code now has its own copy of the three floats, so the reference that came with the
    // constant is given up; a constant block is not counted and is left alone.
    if (!Scr_GetVectorBlock(v)->constant)
        Scr_RemoveRefToVector(inst, v);
}

// Writes the push of one constant. Every case begins with an opcode, so constants still pending go
// out before this one.
void EmitValue(scriptInstance_t inst, const CompileValue &constant)
{
    const VariableValue &value = constant.value;
    switch (value.type) {
    case VAR_UNDEFINED: EmitOpcode(inst, OP_PushUndefined); break;
    case VAR_INTEGER: EmitIntValue(inst, value.u.intValue); break;
    case VAR_FLOAT:
        EmitOpcode(inst, OP_PushFloat);
        // The raw bits of the float, not a conversion of its value.
        EmitWord(inst, value.u.uintValue);
        break;
    case VAR_STRING:
    case VAR_LOCALIZED_STRING:
        EmitOpcode(inst, value.type == VAR_STRING ? OP_PushString : OP_PushLocString);
        EmitShort(inst, value.u.stringValue);
        break;
    case VAR_VECTOR: EmitVectorValue(inst, value.u.vectorValue); break;
    default: ASSERT(false); break;
    }
}

void PushPendingValue(scriptInstance_t inst, const CompileValue &constant)
{
    scrCompilePub_t &pub = gScrCompilePub[inst];
    // When the error returns, the constant is not stored; callers notice because the count has not
    // grown.
    if (pub.value_count >= VALUE_STACK_SIZE) {
        CompileError(inst, constant.pos, "VALUE_STACK_SIZE exceeded");
        return;
    }
    gScrCompileGlob[inst].value[pub.value_count++] = constant;
}

// Takes back the newest pending value when nothing was emitted since it was pushed.
bool PopPendingValue(scriptInstance_t inst, int countBefore, CompileValue *out)
{
    scrCompilePub_t &pub = gScrCompilePub[inst];
    // Any opcode empties the pending stack, so a count other than one above the old one means the
    // value is already in the code and can no longer be taken back.
    if (pub.value_count != countBefore + 1)
        return false;
    *out = gScrCompileGlob[inst].value[--pub.value_count];
    return true;
}

// Expressions: true with *out when the result is a constant, false when code was emitted.
bool EmitOrEvalExpression(scriptInstance_t inst, ScrNode expr, CompileValue *out);
bool EmitOrEvalPrimitive(scriptInstance_t inst, ScrNode primitive, uint32_t pos, CompileValue *out);
void EmitCall(scriptInstance_t inst, ScrNode call, bool statement);
void EmitVariableExpression(scriptInstance_t inst, ScrNode variable);

// For callers that need the value on the run-time stack at this point: a constant result is pushed
// at once instead of being handed back for folding.
void EmitExpression(scriptInstance_t inst, ScrNode expr)
{
    CompileValue constant;
    if (EmitOrEvalExpression(inst, expr, &constant))
        EmitValue(inst, constant);
}

void EmitPrimitiveExpression(scriptInstance_t inst, ScrNode primitive, uint32_t pos)
{
    CompileValue constant;
    if (EmitOrEvalPrimitive(inst, primitive, pos, &constant))
        EmitValue(inst, constant);
}

// Takes the value as raw bits, so a float's bit pattern goes through unchanged; the vector case
// stores its pointer afterwards.
CompileValue MakeConstant(int type, uint32_t bits, uint32_t pos)
{
    CompileValue c;
    c.value.type = type;
    c.value.u.uintValue = bits;
    c.pos = pos;
    return c;
}

// The constant a primitive stands for, without emitting anything.
bool EvalPrimitiveExpression(ScrNode primitive, CompileValue *out)
{
    switch (primitive[0]) {
    case ENUM_integer: *out = MakeConstant(VAR_INTEGER, primitive[1], primitive[2]); return true;
    case ENUM_float: *out = MakeConstant(VAR_FLOAT, primitive[1], primitive[2]); return true;
    case ENUM_minus_integer:
        *out = MakeConstant(VAR_INTEGER, static_cast<uint32_t>(-static_cast<int32_t>(primitive[1])), primitive[2]);
        return true;
    // Flipping the top bit negates a float without arithmetic: 0x3F800000 (1.0) becomes 0xBF800000
    // (-1.0), and zero becomes minus zero.
    case ENUM_minus_float: *out = MakeConstant(VAR_FLOAT, primitive[1] ^ 0x80000000u, primitive[2]); return true;
    case ENUM_string: *out = MakeConstant(VAR_STRING, primitive[1], primitive[2]); return true;
    case ENUM_istring: *out = MakeConstant(VAR_LOCALIZED_STRING, primitive[1], primitive[2]); return true;
    // The nodes of undefined, false and true carry no value word, so their position is word 1
    // instead of word 2.
    case ENUM_undefined: *out = MakeConstant(VAR_UNDEFINED, 0, primitive[1]); return true;
    case ENUM_false: *out = MakeConstant(VAR_INTEGER, 0, primitive[1]); return true;
    case ENUM_true: *out = MakeConstant(VAR_INTEGER, 1, primitive[1]); return true;
    default: return false;
    }
}

// String constants belong to the parse's string user, while the operators consume a reference
// of each operand: each string operand gets one of its own, and a string result moves to the
// parse's user like the literals.
void FoldBinary(scriptInstance_t inst, int opcode, VariableValue *left, VariableValue *right)
{
    for (VariableValue *operand : {left, right}) {
        if (operand->type == VAR_STRING || operand->type == VAR_LOCALIZED_STRING)
            SL_AddRefToString(operand->u.stringValue);
    }
    Scr_EvalBinaryOperator(inst, opcode, left, right);
    if (left->type == VAR_STRING || left->type == VAR_LOCALIZED_STRING) {
        // The parse's user is added before the operator's reference is dropped; the other way
        // round the last reference could go and free the string in between.
        SL_AddUser(left->u.stringValue, SCR_DEBUGGER_STRING_USER);
        SL_RemoveRefToString(left->u.stringValue);
    }
}

// Folds only when both sides are constants: "1 + 2" returns 3 and emits nothing. For "x + 2" the
// left side is already code, so the 2 is pushed right after it and the operator follows.
bool EmitOrEvalBinary(scriptInstance_t inst, ScrNode expr, CompileValue *out)
{
    ScrNode lhs = Scr_WordNode(expr[1]);
    ScrNode rhs = Scr_WordNode(expr[2]);
    const int opcode = static_cast<int>(expr[3]);
    const uint32_t opPos = expr[4];
    CompileValue left;
    if (EmitOrEvalExpression(inst, lhs, &left)) {
        const int before = gScrCompilePub[inst].value_count;
        // The left constant waits on the pending stack while the right side is walked. If that
        // side emits code, its first opcode pushes the left value ahead of it, which keeps the
        // operand order.
        PushPendingValue(inst, left);
        CompileValue right;
        if (EmitOrEvalExpression(inst, rhs, &right) && PopPendingValue(inst, before, &left)) {
            FoldBinary(inst, opcode, &left.value, &right.value);
            if (gScrVarPub[inst].error_message)
                CompileError(inst, opPos, "%s", gScrVarPub[inst].error_message);
            *out = left;
            // The folded value takes the operator's position, so a later complaint about it points
            // at the operation and not at its left operand.
            out->pos = opPos;
            return true;
        }
    } else {
        CompileValue right;
        if (EmitOrEvalExpression(inst, rhs, &right))
            EmitValue(inst, right);
    }
    EmitOpcode(inst, opcode);
    return false;
}

// The left value decides at run time whether the right side is skipped; constants are not folded
// here, so both sides become code.
void EmitBoolOrAnd(scriptInstance_t inst, ScrNode expr)
{
    EmitExpression(inst, Scr_WordNode(expr[1]));
    EmitOpcode(inst, expr[0] == ENUM_bool_or ? OP_JumpIfTrueKeep : OP_JumpIfFalseKeep);
    // Placeholder for the jump distance, which is unknown until the right side has been written.
    // Its address is saved at once because codePos moves with the next piece.
    EmitShort(inst, 0);
    char *offset = gScrCompileGlob[inst].codePos;
    EmitExpression(inst, Scr_WordNode(expr[2]));
    EmitOpcode(inst, OP_CastBool);
    // codePos is at the one-byte OP_CastBool, so adding 1 gives the end of the code; the distance
    // counts from the end of the two-byte operand. With the operand at 100 and the cast at 110 it
    // is 111 - 102 = 9.
    const uint16_t distance = static_cast<uint16_t>(gScrCompileGlob[inst].codePos + 1 - (offset + 2));
    std::memcpy(offset, &distance, 2);
}

// The error of a walk that went past the parser's nesting cap; true when it did.
bool TooDeep(scriptInstance_t inst, const ScrTreeWalkDepth &depth)
{
    if (!depth.TooDeep())
        return false;
    // The error may return, so callers have to leave their walk when this gives true. No node is
    // read for a position, hence 0.
    CompileError(inst, 0, "bad syntax");
    return true;
}

bool EmitOrEvalExpression(scriptInstance_t inst, ScrNode expr, CompileValue *out)
{
    const ScrTreeWalkDepth depth;
    if (TooDeep(inst, depth))
        return false;
    switch (expr[0]) {
    case ENUM_primitive_expression: return EmitOrEvalPrimitive(inst, Scr_WordNode(expr[1]), expr[2], out);
    case ENUM_bool_or:
    case ENUM_bool_and: EmitBoolOrAnd(inst, expr); return false;
    case ENUM_binary: return EmitOrEvalBinary(inst, expr, out);
    case ENUM_bool_not:
    case ENUM_bool_complement:
        // The operand always becomes code, even a constant: "!1" pushes 1 and then runs
        // OP_BoolNot.
        EmitExpression(inst, Scr_WordNode(expr[1]));
        EmitOpcode(inst, expr[0] == ENUM_bool_not ? OP_BoolNot : OP_BitNot);
        return false;
    default: ASSERT(false); return false;
    }
}

// A parenthesised list: one expression, or a vector of three.
bool EmitOrEvalExpressionList(scriptInstance_t inst, ScrNode primitive, CompileValue *out)
{
    ScrNode holder = Scr_WordNode(primitive[1]);
    const int count = list_count(holder);
    // Plain parentheses vanish: the inner expression decides alone whether the result is a
    // constant, so "(1 + 2) * 3" still folds. A cell's word 0 is a pair of expression and
    // position, its word 1 the next cell.
    if (count == 1)
        return EmitOrEvalExpression(inst, Scr_WordNode(Scr_WordNode(Scr_WordNode(holder[0])[0])[0]), out);
    if (count != 3) {
        CompileError(inst, primitive[2], "expression list must have 1 or 3 parameters");
        return false;
    }
    const int before = gScrCompilePub[inst].value_count;
    int constants = 0;
    bool allConstant = true;
    for (ScrNode cell = Scr_WordNode(holder[0]); cell; cell = Scr_WordNode(cell[1])) {
        ScrNode pair = Scr_WordNode(cell[0]);
        CompileValue element;
        if (EmitOrEvalExpression(inst, Scr_WordNode(pair[0]), &element)) {
            element.pos = pair[1];
            PushPendingValue(inst, element);
            ++constants;
        } else {
            allConstant = false;
        }
    }
    // The count is checked as well as the flags, because a flushed or refused element would leave
    // fewer than three values to read from the pending stack.
    if (allConstant && constants == 3 && gScrCompilePub[inst].value_count == before + 3) {
        // List order is the last element first.
        for (int i = 0; i < 3; ++i) {
            const CompileValue &c = gScrCompileGlob[inst].value[before + i];
            // All types are checked before the vector is allocated, so this way out has no vector
            // to release.
            if (c.value.type != VAR_INTEGER && c.value.type != VAR_FLOAT) {
                CompileError(inst, c.pos, "type %s is not a float", var_typename[c.value.type]);
                // Drops the three elements; left pending, the next opcode would push them.
                gScrCompilePub[inst].value_count = before;
                return false;
            }
        }
        float *v = Scr_AllocVector(inst);
        for (int i = 0; i < 3; ++i) {
            // Reads the elements backwards: for (1, 2, 3) the stack holds 3, 2, 1 above "before",
            // so v[0] comes from before + 2 and is 1.
            const VariableValue &c = gScrCompileGlob[inst].value[before + 2 - i].value;
            v[i] = c.type == VAR_FLOAT ? c.u.floatValue : static_cast<float>(c.u.intValue);
        }
        // The vector replaces its three parts, so they leave the pending stack without being
        // emitted. The vector's reference goes with *out, to be given up by EmitVectorValue or
        // consumed by an operator.
        gScrCompilePub[inst].value_count = before;
        *out = MakeConstant(VAR_VECTOR, 0, primitive[2]);
        out->value.u.vectorValue = v;
        return true;
    }
    // Elements still pending are pushed by this opcode first, so all three are on the stack, the
    // last element deepest, just as in the constant case.
    EmitOpcode(inst, OP_MakeVector);
    return false;
}

// "$" names: threads "$t<id>" and entities "$<class letter><number>".
void EmitObject(scriptInstance_t inst, ScrNode object)
{
    const uint32_t pos = object[2];
    if (IsLoading(inst)) {
        CompileError(inst, pos, "$ can only be used in the script debugger");
        return;
    }
    const char *name = SL_ConvertToString(object[1]);
    int number = 0;
    if (name[0] == 't') {
        // The text after the t has to be digits only and name an object that is a thread now, so a
        // finished and freed one is refused here and not at run time.
        if (!Scr_ParseDecimal(name + 1, &number) || !Scr_IsThreadReference(inst, number)) {
            CompileError(inst, pos, "bad expression");
            return;
        }
        EmitOpcode(inst, OP_PushObjectId);
        EmitShort(inst, static_cast<unsigned int>(number));
        return;
    }
    if (name[0] == 'a') {
        CompileError(inst, pos, "argument expressions not supported in statements");
        return;
    }
    const int classnum = Scr_GetClassnumForCharId(inst, name[0]);
    // An entity number the interpreter takes: 0 to 65,535.
    const long entnum = std::strtol(name + 1, nullptr, 10);
    number = entnum >= 0 && entnum <= 0xFFFF ? static_cast<int>(entnum) : -1;
    // strtol gives 0 both for "0" and for text without a number, so a 0 counts only when the digit
    // is really there. Numbers out of range, overlong ones included, were turned into -1 above.
    if (classnum < 0 || number < 0 || (!number && name[1] != '0')) {
        CompileError(inst, pos, "bad expression");
        return;
    }
    EmitOpcode(inst, OP_PushEntity);
    EmitWord(inst, static_cast<uint32_t>(classnum));
    EmitWord(inst, static_cast<uint32_t>(number));
}

// Emits what makes an object current for a field opcode. self, level and anim have opcodes of
// their own; a variable or call result is pushed first and then selected. Other primitives are
// errors.
void EmitFieldObject(scriptInstance_t inst, ScrNode primitive, uint32_t pos)
{
    const ScrTreeWalkDepth depth;
    if (TooDeep(inst, depth))
        return;
    switch (primitive[0]) {
    case ENUM_variable:
        EmitVariableExpression(inst, Scr_WordNode(primitive[1]));
        EmitOpcode(inst, OP_SelectObject);
        return;
    case ENUM_call_expression:
        EmitCall(inst, Scr_WordNode(primitive[1]), false);
        EmitOpcode(inst, OP_SelectObject);
        return;
    case ENUM_self: EmitOpcode(inst, OP_SelectSelf); return;
    case ENUM_level: EmitOpcode(inst, OP_SelectLevel); return;
    case ENUM_anim: EmitOpcode(inst, OP_SelectAnim); return;
    case ENUM_expression_list: {
        ScrNode holder = Scr_WordNode(primitive[1]);
        // Parentheses around a single primitive are peeled off, so "(self).x" compiles like
        // "self.x". Each layer is one recursion, which is why the depth is checked on entry.
        if (list_count(holder) == 1) {
            ScrNode expr = Scr_WordNode(Scr_WordNode(Scr_WordNode(holder[0])[0])[0]);
            if (expr[0] == ENUM_primitive_expression) {
                EmitFieldObject(inst, Scr_WordNode(expr[1]), expr[2]);
                return;
            }
        }
        break;
    }
    default: break;
    }
    CompileError(inst, pos, "not an object");
}

// Emits a read that leaves the variable's value on the stack; EmitVariableExpressionRef is the
// counterpart for writing.
void EmitVariableExpression(scriptInstance_t inst, ScrNode variable)
{
    switch (variable[0]) {
    case ENUM_local_variable:
        EmitOpcode(inst, OP_PushLocalByName);
        EmitCanonicalString(inst, variable[1]);
        return;
    case ENUM_field_variable:
        EmitFieldObject(inst, Scr_WordNode(variable[1]), variable[3]);
        EmitOpcode(inst, OP_PushField);
        EmitCanonicalString(inst, variable[2]);
        return;
    case ENUM_array_variable:
        // The index goes before the container, here and in the ref and clear forms; the array
        // opcodes count on that stack order.
        EmitExpression(inst, Scr_WordNode(variable[2]));
        EmitPrimitiveExpression(inst, Scr_WordNode(variable[1]), variable[3]);
        EmitOpcode(inst, OP_EvalArray);
        return;
    case ENUM_self_field:
        CompileError(inst, variable[2],
                     IsLoading(inst) ? "self field can only be used in the script debugger"
                                     : "self field in assignment expression not currently supported");
        return;
    case ENUM_object: EmitObject(inst, variable); return;
    default: ASSERT(false); return;
    }
}

void EmitVariableExpressionRef(scriptInstance_t inst, ScrNode variable);

// A write needs a reference to the container, not its value, so only variables and game qualify.
// For "a[1][2]" the code pushes 2, then 1, then refers to a, and two OP_ArrayRef follow, the inner
// one first.
void EmitArrayContainerRef(scriptInstance_t inst, ScrNode primitive, uint32_t pos)
{
    if (primitive[0] == ENUM_variable) {
        EmitVariableExpressionRef(inst, Scr_WordNode(primitive[1]));
        return;
    }
    if (primitive[0] == ENUM_game) {
        EmitOpcode(inst, OP_SelectGameRef);
        return;
    }
    CompileError(inst, pos, "not an lvalue");
}

void EmitVariableExpressionRef(scriptInstance_t inst, ScrNode variable)
{
    const ScrTreeWalkDepth depth;
    if (TooDeep(inst, depth))
        return;
    switch (variable[0]) {
    case ENUM_local_variable:
        EmitOpcode(inst, OP_LocalRefByName);
        EmitCanonicalString(inst, variable[1]);
        return;
    case ENUM_field_variable:
        EmitFieldObject(inst, Scr_WordNode(variable[1]), variable[3]);
        EmitOpcode(inst, OP_FieldRef);
        EmitCanonicalString(inst, variable[2]);
        return;
    case ENUM_array_variable:
        EmitExpression(inst, Scr_WordNode(variable[2]));
        EmitArrayContainerRef(inst, Scr_WordNode(variable[1]), variable[3]);
        EmitOpcode(inst, OP_ArrayRef);
        return;
    default:
        // Self fields and $ objects, the kinds left over, both keep their position in word 2.
        CompileError(inst, variable[2],
                     IsLoading(inst) ? "$ and self field can only be used in the script debugger" : "not an lvalue");
        return;
    }
}

// Literals and the animtree number come back as constants through *out; the other primitives that
// compile write their code and give false.
bool EmitOrEvalPrimitive(scriptInstance_t inst, ScrNode primitive, uint32_t pos, CompileValue *out)
{
    const ScrTreeWalkDepth depth;
    if (TooDeep(inst, depth))
        return false;
    switch (primitive[0]) {
    case ENUM_variable: EmitVariableExpression(inst, Scr_WordNode(primitive[1])); return false;
    case ENUM_function:
        EmitOpcode(inst, OP_PushFunction);
        CompileError(inst, primitive[2], "cannot evaluate in the debugger");
        return false;
    case ENUM_call_expression: EmitCall(inst, Scr_WordNode(primitive[1]), false); return false;
    case ENUM_self: EmitOpcode(inst, OP_PushSelf); return false;
    case ENUM_level: EmitOpcode(inst, OP_PushLevel); return false;
    case ENUM_game: EmitOpcode(inst, OP_PushGame); return false;
    case ENUM_anim: EmitOpcode(inst, OP_PushAnim); return false;
    case ENUM_expression_list: return EmitOrEvalExpressionList(inst, primitive, out);
    case ENUM_size_field:
        EmitPrimitiveExpression(inst, Scr_WordNode(primitive[1]), primitive[2]);
        EmitOpcode(inst, OP_Size);
        return false;
    case ENUM_empty_array: EmitOpcode(inst, OP_PushEmptyArray); return false;
    case ENUM_animation:
    case ENUM_tree_animation: {
        // The tree form of the node has one more word ahead of its position.
        const uint32_t namePos = primitive[0] == ENUM_animation ? primitive[2] : primitive[3];
        EmitOpcode(inst, OP_PushAnimation);
        // All ones hold the place of the animation's value. codePos then points at this word, so
        // it has to be passed on before anything else is emitted.
        EmitWord(inst, 0xFFFFFFFFu);
        const int mode = gScrCompilePub[inst].developer_statement;
        if (mode == SCR_DEV_IGNORE)
            return false;
        // In evaluation the error returns: no reference may be recorded without a tree.
        if (primitive[0] == ENUM_animation && !Scr_GetAnimTreeNames(inst)) {
            CompileError(inst, namePos, "#using_animtree was not specified");
            return false;
        }
        // Debugger code is freed after its run, but a recorded slot stays in the tree's chain
        // until the tree build writes the animation's value into it.
        if (mode == SCR_DEV_EVALUATE) {
            CompileError(inst, namePos, "cannot evaluate in the debugger");
            return false;
        }
        Scr_EmitAnimation(inst, gScrCompileGlob[inst].codePos, primitive[1], namePos);
        return false;
    }
    case ENUM_animtree:
        if (!Scr_GetAnimTreeNames(inst)) {
            CompileError(inst, primitive[1], "#using_animtree was not specified");
            return false;
        }
        *out = MakeConstant(VAR_INTEGER, Scr_GetCurrentAnimTreeIndex(inst), primitive[1]);
        return true;
    case ENUM_breakon: CompileError(inst, primitive[3], "illegal function name"); return false;
    default: return EvalPrimitiveExpression(primitive, out);
    }
    (void)pos;
}

// Calls

void EmitCall(scriptInstance_t inst, ScrNode call, bool statement)
{
    const bool method = call[0] == ENUM_method;
    ScrNode target = Scr_WordNode(call[method ? 2 : 1]);
    ScrNode args = Scr_WordNode(call[method ? 3 : 2]);
    const unsigned int name = Scr_GetBuiltinCallName(inst, target);
    void *handler = nullptr;
    if (name) {
        const char *text = SL_ConvertToString(name);
        int developer, minArgs, maxArgs;
        handler = method ? reinterpret_cast<void *>(Scr_GetBuiltinMethod(inst, &text, &developer, &minArgs, &maxArgs))
                         : reinterpret_cast<void *>(Scr_GetBuiltinFunction(inst, &text, &developer, &minArgs, &maxArgs));
    }
    const uint32_t targetPos = target[0] == ENUM_script_call ? target[2] : target[3];
    if (!handler) {
        CompileError(inst, targetPos, method ? "unknown builtin method" : "unknown builtin function");
        return;
    }
    const int count = list_count(args);
    // The count is written as a single byte below, so this cap must not rise above 256.
    if (count >= SCR_MAX_BUILTIN_ARGS) {
        CompileError(inst, targetPos, "parameter count exceeds 256");
        return;
    }
    // Marks where the arguments start, so it has to go out before the first of them.
    EmitOpcode(inst, OP_PushCallMarker);
    for (ScrNode cell = Scr_WordNode(args[0]); cell; cell = Scr_WordNode(cell[1]))
        EmitExpression(inst, Scr_WordNode(Scr_WordNode(cell[0])[0]));
    // The object comes after the arguments and so lies on top of them when the call opcode runs.
    if (method)
        EmitPrimitiveExpression(inst, Scr_WordNode(call[1]), call[4]);
    EmitOpcode(inst, method ? OP_CallBuiltinMethod : OP_CallBuiltin);
    EmitByte(inst, count);
    EmitWord(inst, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handler)));
    // A call leaves a result on the stack. As a statement nobody takes it, so it is popped; inside
    // an expression it stays as the value.
    if (statement)
        EmitOpcode(inst, OP_Pop);
}

// Statements

bool IsUndefinedExpression(ScrNode expr)
{
    return expr[0] == ENUM_primitive_expression && Scr_WordNode(expr[1])[0] == ENUM_undefined;
}

// Assigning literal undefined to a field or an array entry has opcodes of its own, which need no
// value on the stack; a local variable still goes through OP_Assign.
void EmitAssignment(scriptInstance_t inst, ScrNode statement)
{
    ScrNode target = Scr_WordNode(statement[1]);
    ScrNode rhs = Scr_WordNode(statement[2]);
    if (IsUndefinedExpression(rhs) && target[0] == ENUM_field_variable) {
        EmitFieldObject(inst, Scr_WordNode(target[1]), target[3]);
        EmitOpcode(inst, OP_ClearField);
        EmitCanonicalString(inst, target[2]);
        return;
    }
    if (IsUndefinedExpression(rhs) && target[0] == ENUM_array_variable) {
        EmitExpression(inst, Scr_WordNode(target[2]));
        EmitArrayContainerRef(inst, Scr_WordNode(target[1]), target[3]);
        EmitOpcode(inst, OP_ClearArrayEntry);
        return;
    }
    // The value is computed before the reference is made, so calls in the right side run before
    // the target is looked up.
    EmitExpression(inst, rhs);
    EmitVariableExpressionRef(inst, target);
    EmitOpcode(inst, OP_Assign);
}

void EmitNotify(scriptInstance_t inst, ScrNode statement)
{
    // Same order as a method call: marker, arguments, then the object on top.
    EmitOpcode(inst, OP_PushArgsMarker);
    ScrNode holder = Scr_WordNode(statement[2]);
    for (ScrNode cell = Scr_WordNode(holder[0]); cell; cell = Scr_WordNode(cell[1]))
        EmitExpression(inst, Scr_WordNode(Scr_WordNode(cell[0])[0]));
    EmitPrimitiveExpression(inst, Scr_WordNode(statement[1]), statement[3]);
    EmitOpcode(inst, OP_Notify);
}

void EmitStatement(scriptInstance_t inst, ScrNode statement)
{
    switch (statement[0]) {
    case ENUM_assignment: EmitAssignment(inst, statement); return;
    case ENUM_call_expression_statement: EmitCall(inst, Scr_WordNode(statement[1]), true); return;
    case ENUM_inc:
    case ENUM_dec:
        // One reference serves both opcodes: no second one is emitted between the step and
        // OP_Assign.
        EmitVariableExpressionRef(inst, Scr_WordNode(statement[1]));
        EmitOpcode(inst, statement[0] == ENUM_inc ? OP_Inc : OP_Dec);
        EmitOpcode(inst, OP_Assign);
        return;
    case ENUM_binary_equals:
        // The target is compiled twice, first as a read for the old value and, after the operator,
        // as the reference to store into.
        EmitVariableExpression(inst, Scr_WordNode(statement[1]));
        EmitExpression(inst, Scr_WordNode(statement[2]));
        EmitOpcode(inst, static_cast<int>(statement[3]));
        EmitVariableExpressionRef(inst, Scr_WordNode(statement[1]));
        EmitOpcode(inst, OP_Assign);
        return;
    case ENUM_statement_list: {
        ScrNode list = Scr_WordNode(statement[1]);
        // Starts at the second cell, unlike the expression lists, whose first cell is already an
        // element; a list with just one cell emits nothing.
        for (ScrNode cell = Scr_WordNode(Scr_WordNode(list[0])[1]); cell; cell = Scr_WordNode(cell[1]))
            EmitStatement(inst, Scr_WordNode(cell[0]));
        return;
    }
    case ENUM_notify: EmitNotify(inst, statement); return;
    default: CompileError(inst, 0, "illegal statement in debugger"); return;
    }
}

} // namespace

// Gives 0 for a call through a pointer or to a function in another script; EmitCall then reports
// an unknown builtin.
unsigned int Scr_GetBuiltinCallName(scriptInstance_t, ScrNode callTarget)
{
    if (callTarget[0] != ENUM_script_call)
        return 0;
    ScrNode function = Scr_WordNode(callTarget[1]);
    if (function[0] != ENUM_function)
        return 0;
    ScrNode name = Scr_WordNode(function[1]);
    return name[0] == ENUM_local_function ? name[1] : 0;
}

void Scr_CompileStatement(scriptInstance_t inst, ScrNode statement)
{
    // Constants left from an earlier run would be flushed in front of this statement's first
    // opcode.
    ASSERT(!gScrCompilePub[inst].value_count);
    EmitStatement(inst, statement);
    // Emitted even after an error that returned, and no status is given back, so the caller has to
    // look for an error before running the code.
    EmitOpcode(inst, OP_ExitInterpreter);
    gScrCompilePub[inst].value_count = 0;
}

void TRACK_scr_compiler_glob()
{
    track_static_alloc(gScrCompileGlob, sizeof(gScrCompileGlob), "gScrCompileGlob", TRACK_SCRIPT);
}

// The whole text has to be digits: "12" is read, while an empty text, "-1" and "12a" are refused
// and leave *value alone.
bool Scr_ParseDecimal(const char *text, int *value)
{
    if (!*text)
        return false;
    for (const char *p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
    }
    *value = std::atoi(text);
    return true;
}

bool Scr_IsThreadReference(scriptInstance_t inst, int id)
{
    // The range is tested first, so that IsObjectFree and GetObjectType get only ids inside the
    // instance's parent list; 0 is no object.
    if (id < 1 || id >= VARIABLELIST_PARENT_SIZE(inst) || IsObjectFree(inst, static_cast<unsigned int>(id)))
        return false;
    const int type = GetObjectType(inst, static_cast<unsigned int>(id));
    // Depends on the thread types being neighbours in the type order; the dead thread is tested on
    // its own.
    return (type >= VAR_THREAD && type <= VAR_CHILD_THREAD) || type == VAR_DEAD_THREAD;
}
