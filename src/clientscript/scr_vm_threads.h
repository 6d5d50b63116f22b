#pragma once
// Cooperative script threads: the saved stack of a suspended thread, the time lists that resume
// threads frame by frame, the notify lists of objects, end-ons, thread termination, the native
// entry points that start threads and send notifies, and the start and end of an instance's game
// system.
#include <cstddef>
#include <cstdint>

#include "clientscript/scr_vm.h"

// The saved stack of a suspended thread chain (a block of the memory tree, memory type 1): the
// header below, then `size` slots of a type byte and a 4-byte payload in stack order. A
// VAR_CODEPOS slot separates two frames; its payload is the return position into the caller.
struct VariableStackBuffer {
    const char *pos;         // where the innermost function resumes
    const char *callSitePos; // call site of the chain's outermost frame
    int waitMs;              // real-time milliseconds still to wait
    uint16_t size;
    uint16_t bufLen;  // header + 5 * size
    uint16_t localId; // the innermost thread object
};
using ScriptStackArchive = VariableStackBuffer;

enum : int {
    SCR_STACK_ARCHIVE_HEADER_SIZE = 18,
    SCR_STACK_ARCHIVE_SLOT_SIZE = 5,
    SERVER_WAIT_TICKS_PER_SECOND = 20,
    CLIENT_WAIT_TICKS_PER_SECOND = 60,
    SCR_TIME_MASK = 0xFFFFFF,
    SCR_MAX_WAIT_TICKS = 0xFFFFFF,
};
static_assert(offsetof(VariableStackBuffer, localId) == 16);

// Starting threads from native code; each runs until the thread first suspends or ends.
unsigned short Scr_ExecThread(scriptInstance_t inst, const char *handle, unsigned int paramcount);
unsigned short Scr_ExecEntThread(scriptInstance_t inst, int entnum, unsigned int classnum, int clientNum,
                                 const char *handle, unsigned int paramcount);
void Scr_ExecThreadUnowned(scriptInstance_t inst, const char *handle, unsigned int paramcount);
void Scr_FreeThread(scriptInstance_t inst, unsigned short handle);
void Scr_ExecDebugCode(scriptInstance_t inst, unsigned int threadId, const char *pos);

// Notifies from native code, with the values the caller pushed as arguments.
void Scr_NotifyInternal(scriptInstance_t inst, int clientNum, unsigned int objectId, unsigned int stringValue,
                        unsigned int paramcount);
void Scr_NotifyNum(int entnum, unsigned int classnum, unsigned int stringValue, unsigned int paramcount);
void Scr_NotifyNumClient(int localClientNum, int entnum, unsigned int classnum, unsigned int stringValue,
                         unsigned int paramcount);
void Scr_NotifyLevel(unsigned int stringValue);
void Scr_NotifyLevelClient(int localClientNum, unsigned int stringValue);
void Scr_NotifyLevelString(const char *text);
void Scr_NotifyLevelStringClient(int localClientNum, const char *text);
void Scr_RegisterNotifyListener(scriptInstance_t inst, ScrNotifyCallback callback);
// Frees the listener slot when callback holds it.
void Scr_UnregisterNotifyListener(scriptInstance_t inst, ScrNotifyCallback callback);

// Delivers a notify of name stringValue to an object; the arguments are the values from top down
// to the VAR_PRECODEPOS marker below them, the one on top being the first.
void VM_Notify(scriptInstance_t inst, unsigned int notifyListOwnerId, unsigned int stringValue,
               VariableValue *top);

// Frame processing
void Scr_RunCurrentThreads(scriptInstance_t inst);
void Scr_IncTime(scriptInstance_t inst);
void Scr_DecTime(scriptInstance_t inst);

// System start and end
void Scr_InitSystem(scriptInstance_t inst, int sys);
void Scr_ShutdownSystem(scriptInstance_t inst, int sys, bool complete);
bool Scr_IsSystemActive(scriptInstance_t inst);
bool Scr_IsSystemRunning(scriptInstance_t inst);
unsigned int Scr_GetLevelId(scriptInstance_t inst);
int Scr_GetNumScriptThreads(scriptInstance_t inst);

// Ends every thread waiting on an object and every end-on registered on it.
void Scr_CancelNotifyList(scriptInstance_t inst, unsigned int notifyListOwnerId);
// Takes a waiting thread (or end-on marker) out of the object's notify lists.
void VM_CancelNotify(scriptInstance_t inst, unsigned int notifyListOwnerId, unsigned int startLocalId);
// Ends a thread and the functions it called.
void Scr_TerminateThread(scriptInstance_t inst, unsigned int localId);

// The thread list entry of a waiting chain, used by the thread position queries.
unsigned int VM_FindNotifyEntry(scriptInstance_t inst, unsigned int startLocalId);
unsigned int VM_FindTimeEntry(scriptInstance_t inst, unsigned int startLocalId);

// Where a thread resumes (developer instances): on the machine now, in a saved stack, or through
// its chain's wait entry; null for an end-on marker or a thread being ended.
const char *Scr_GetThreadPos(scriptInstance_t inst, unsigned int threadId);
void Scr_SetThreadPos(scriptInstance_t inst, unsigned int threadId, const char *pos);
const char *Scr_GetRunningThreadPos(scriptInstance_t inst, unsigned int threadId);
void Scr_SetRunningThreadPos(scriptInstance_t inst, unsigned int threadId, const char *pos);
const char *Scr_GetStackThreadPos(scriptInstance_t inst, unsigned int threadId, VariableStackBuffer *stack);
void Scr_SetStackThreadPos(scriptInstance_t inst, unsigned int threadId, VariableStackBuffer *stack,
                           const char *pos);

// Used by the interpreter: suspensions and thread bookkeeping.
void VM_ArchiveStack(scriptInstance_t inst);
void VM_UnarchiveStack(scriptInstance_t inst, unsigned int startLocalId, VariableStackBuffer *stack);
// Suspends the running chain: a wait of ticks (0 = this frame), a frame-end wait, a real-time
// wait of ms, a notify wait or an end-on registration.
void VM_SuspendForTime(scriptInstance_t inst, unsigned int ticks, bool frameEnd, int waitMs);
void VM_SuspendForNotify(scriptInstance_t inst, unsigned int objectId, unsigned int stringValue);
void VM_AddEndOn(scriptInstance_t inst, unsigned int objectId, unsigned int stringValue);
// Rebuilds the locals of the frames after a restore.
void Scr_PushThreadLocals(scriptInstance_t inst, unsigned int threadId, int *count);
