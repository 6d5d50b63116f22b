#pragma once
// The script language's operators and conversions over VariableValue. Each works in place: the
// left operand's slot receives the result and the references of both operands are consumed.
// Errors are recoverable script runtime errors raised after the operands are released.
#include "clientscript/scr_variable.h"

// Unary
void Scr_EvalBoolNot(scriptInstance_t inst, VariableValue *value);
void Scr_EvalBoolComplement(scriptInstance_t inst, VariableValue *value);
void Scr_EvalSizeValue(scriptInstance_t inst, VariableValue *value);

// Casts
void Scr_CastBool(scriptInstance_t inst, VariableValue *value);
bool Scr_CastString(scriptInstance_t inst, VariableValue *value);
void Scr_CastDebugString(scriptInstance_t inst, VariableValue *value);
void Scr_ClearVector(scriptInstance_t inst, VariableValue *value);
// value points at three consecutive values; v[0] receives the vector (v[2], v[1], v[0]).
void Scr_CastVector(scriptInstance_t inst, VariableValue *value);
void Scr_CastWeakerPair(scriptInstance_t inst, VariableValue *value1, VariableValue *value2);
void Scr_CastWeakerStringPair(scriptInstance_t inst, VariableValue *value1, VariableValue *value2);
void Scr_UnmatchingTypesError(scriptInstance_t inst, VariableValue *value1, VariableValue *value2);

// Binary operators (opcodes 67..82)
void Scr_EvalOr(scriptInstance_t inst, VariableValue *value1, VariableValue *value2);
void Scr_EvalExOr(scriptInstance_t inst, VariableValue *value1, VariableValue *value2);
void Scr_EvalAnd(scriptInstance_t inst, VariableValue *value1, VariableValue *value2);
void Scr_EvalEquality(scriptInstance_t inst, VariableValue *value1, VariableValue *value2);
void Scr_EvalInequality(scriptInstance_t inst, VariableValue *value1, VariableValue *value2);
void Scr_EvalLess(scriptInstance_t inst, VariableValue *value1, VariableValue *value2);
void Scr_EvalGreater(scriptInstance_t inst, VariableValue *value1, VariableValue *value2);
void Scr_EvalLessEqual(scriptInstance_t inst, VariableValue *value1, VariableValue *value2);
void Scr_EvalGreaterEqual(scriptInstance_t inst, VariableValue *value1, VariableValue *value2);
void Scr_EvalShiftLeft(scriptInstance_t inst, VariableValue *value1, VariableValue *value2);
void Scr_EvalShiftRight(scriptInstance_t inst, VariableValue *value1, VariableValue *value2);
void Scr_EvalPlus(scriptInstance_t inst, VariableValue *value1, VariableValue *value2);
void Scr_EvalMinus(scriptInstance_t inst, VariableValue *value1, VariableValue *value2);
void Scr_EvalMultiply(scriptInstance_t inst, VariableValue *value1, VariableValue *value2);
void Scr_EvalDivide(scriptInstance_t inst, VariableValue *value1, VariableValue *value2);
void Scr_EvalMod(scriptInstance_t inst, VariableValue *value1, VariableValue *value2);
// Dispatches the operator opcodes 67..82; any other opcode does nothing.
void Scr_EvalBinaryOperator(scriptInstance_t inst, int op, VariableValue *value1, VariableValue *value2);
