#pragma once
// What the variable store, the operators, the entity objects and the arrays need of the script
// VM (runtime errors, native calls, notifies), the object-file loader (canonical strings), the
// load cycle (temporary memory), the animation trees and the variable checks before those exist.
#include <cstdint>

#include "clientscript/scr_variable.h"

struct XAnim_s;

// Runtime errors. With the debugger's evaluate flag set a recoverable error is left pending and
// the call returns; otherwise it unwinds.
void Scr_Error(scriptInstance_t inst, const char *error, bool force_terminal);
void Scr_ParamError(scriptInstance_t inst, unsigned int paramIndex, const char *error);
void Scr_ObjectError(scriptInstance_t inst, const char *error);

// Native-call values: pushes of a builtin's result.
void Scr_AddValue(scriptInstance_t inst, const VariableValue *value);
void Scr_MakeArray(scriptInstance_t inst);
void Scr_AddArray(scriptInstance_t inst);
void Scr_AddArrayStringIndexed(scriptInstance_t inst, unsigned int stringValue);
// Native entity fields through the game's (instance 0) or the client game's (instance 1) tables.
bool Scr_SetEntityField(scriptInstance_t inst, unsigned int entnum, unsigned int classnum, int clientNum,
                        unsigned int offset, VariableValue *value);
VariableValue Scr_GetEntityField(scriptInstance_t inst, unsigned int entnum, unsigned int classnum, int clientNum,
                                 unsigned int offset);

// Notifies: ends every thread waiting on the object and every end-on registered on it.
void Scr_CancelNotifyList(scriptInstance_t inst, unsigned int notifyListOwnerId);
void VM_CancelNotify(scriptInstance_t inst, unsigned int notifyListOwnerId, unsigned int startLocalId);
// Resets the VM registers of an instance (with the store's instance state).
void Scr_InitVmState(scriptInstance_t inst);
// Clears the VM's pending-error flag of an instance.
void Scr_ClearVmError(scriptInstance_t inst);

// Canonical strings (ids shared by both instances, 1 first).
unsigned int Scr_GetCanonicalStringIndex(const char *str, bool keepText);
const char *Scr_GetCanonicalString(unsigned int canonId);

// The calling thread's temporary script memory; TempMemorySetPos rewinds it to an earlier position.
void *TempMalloc(int size);
void TempMemorySetPos(char *pos);

// The animation list of tree number index of the server's animation set.
XAnim_s *Scr_GetAnims(scriptInstance_t inst, unsigned int index);

// The last word of the instance's compile record (part of the loaded scripts' checksum).
unsigned int Scr_GetLoadChecksum(scriptInstance_t inst);

// Console commands of the store: the dead-code and the data-cycle reports.
void Scr_Deadcode_f();
void Scr_FindCycles_f();

// The leak report of an instance at shutdown; detaches the debug record.
void Scr_CheckLeaks(scriptInstance_t inst);
