#pragma once
// The instance's VM value stack as a builtin sees it, for tests that call the operations behind
// builtins directly. Kept apart from the string-list headers the variable tests include.
#include "clientscript/scr_variable.h"

VariableValue *ScrVarTest_StackTop(scriptInstance_t inst);
// Pushes count undefined arguments, as the VM does before it calls a builtin of that arity.
void ScrVarTest_BeginBuiltinCall(scriptInstance_t inst, unsigned int count);
// Drops the arguments left on the stack and returns the stack to base; what lay above base
// (the builtin's result) goes to the caller, oldest first.
int ScrVarTest_EndBuiltinCall(scriptInstance_t inst, VariableValue *base, VariableValue *out, int maxCount);
// A slot on top of the stack holding value, for calls that take a value from the VM stack.
VariableValue *ScrVarTest_PushSlot(scriptInstance_t inst, const VariableValue &value);
void ScrVarTest_PopSlot(scriptInstance_t inst);
