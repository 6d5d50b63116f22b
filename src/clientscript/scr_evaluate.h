#pragma once
// The debugger's watch and expression evaluator: typed text is parsed, and an expression is
// rewritten into debugger nodes that are evaluated against the live variables without running
// bytecode, while a statement is compiled to bytecode for the interpreter. Also the display text
// of any script value.
#include "clientscript/scr_parsetree.h"

// The result of a compile. The root's kind tells the outcome: ENUM_expression, ENUM_statement
// (word 1: the code), ENUM_local_variables, ENUM_bad_expression or ENUM_bad_statement.
struct ScrDebugExpression {
    ScrNode root;
    int nodeCount;
    uint32_t *head; // every debugger node of this expression
};

void Scr_CompileText(scriptInstance_t inst, const char *text, ScrDebugExpression *expr);
// Frees the nodes of an expression and the references they hold.
void Scr_FreeDebugExpr(scriptInstance_t inst, ScrDebugExpression *expr);
// Evaluates with thread as the context; the value carries a reference for the caller. An error
// leaves the value undefined and the instance's error_message set.
void Scr_EvalDebugExpression(scriptInstance_t inst, const ScrDebugExpression *expr, unsigned int thread,
                             VariableValue *value);
void Scr_ValueToDebugString(scriptInstance_t inst, unsigned int thread, const VariableValue *value, int size,
                            char *out);
void Scr_ReleaseDebugValue(scriptInstance_t inst, VariableValue *value);
bool Scr_IsIdentifier(const char *text);
