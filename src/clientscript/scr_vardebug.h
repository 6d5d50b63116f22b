#pragma once
// Variable dumps and checks over the variable store's development record (a label per entry and a
// second count of every object's holders): the usage dump, the thread dump with usage estimates,
// the leak report at shutdown, the data-cycle report and the inspection the script debugger uses
// to list an object's fields and threads. None of it changes script behaviour.
#include <vector>

#include "clientscript/scr_variable.h"

void Scr_DumpScriptVariables(scriptInstance_t inst, bool spreadsheet, bool summary, bool total, bool functionSummary,
                             bool lineSort, const char *fileName, const char *function, int minCount);
void Scr_DumpScriptVariablesDefault(scriptInstance_t inst);
void Scr_DumpScriptThreads(scriptInstance_t inst);
// The leak report of an instance at shutdown; detaches the debug record.
void Scr_CheckLeaks(scriptInstance_t inst);
void Scr_FindCycles(scriptInstance_t inst);
void Scr_FindCycles_f();

// Debugger inspection. The out arrays (either may be null) hold room for every parent id.
int Scr_GetObjectFieldNames(scriptInstance_t inst, unsigned int object, unsigned int *names, unsigned int *ids);
int Scr_FindAllThreads(scriptInstance_t inst, unsigned int *ids);
int Scr_FindAllThreadsOfObject(scriptInstance_t inst, unsigned int object, unsigned int *ids, unsigned int startThread);
int Scr_GetThreadWaitNotifies(scriptInstance_t inst, unsigned int thread, unsigned int *names);

// Usage estimates: an object counts 1 plus, per child, 1 and the share of what its value points at.
float Scr_GetObjectUsage(scriptInstance_t inst, unsigned int object);
float Scr_GetEntryUsage(scriptInstance_t inst, const VariableValue *value);
float Scr_GetEndonUsage(scriptInstance_t inst, unsigned int thread);
// Every saved thread stack of the instance, in child-id order.
std::vector<const VariableStackBuffer *> Scr_GetSavedStacks(scriptInstance_t inst);
float Scr_GetThreadUsage(scriptInstance_t inst, const struct VariableStackBuffer *stack, float *endonUsage);
