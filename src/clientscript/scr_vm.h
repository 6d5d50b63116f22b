#pragma once
// The script virtual machine: one machine per script instance, each with its value stack, its
// frame stack, its stack of local-variable ids and the register file of the function that runs.
// Every function activation runs in a thread object of the variable store; the frame record of
// depth n keeps the registers of the function at depth n while the function at depth n + 1 runs.
#include <cstdint>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"

enum : int {
    MAX_VM_STACK_DEPTH = 32,
    LOCAL_VAR_STACK_SIZE = 64,
    SCR_VM_STACK_SIZE = 2048,
    SCR_LOCAL_VARS_STACK_SIZE = MAX_VM_STACK_DEPTH * LOCAL_VAR_STACK_SIZE,
    MAX_VM_INVOCATION_DEPTH = 16,
    SCR_ERROR_LEVEL_COUNT = 33,
    MAX_PROFILE_INFO = 8,
    SCR_ERROR_MESSAGE_SIZE = 1024,
};

// Profile record of a script function or a profile point, in performance-counter ticks: the
// first time includes callees, the second only the time the record was the innermost one.
struct scrProfileInfo_t {
    uint32_t inclusiveTime;
    uint32_t exclusiveTime;
    uint32_t callCount;
};
static_assert(sizeof(scrProfileInfo_t) == 12);

using BuiltinFunction = void (*)();
using BuiltinMethod = void (*)(scr_entref_t);

// What a builtin call site points at: the handler and its profile counters.
struct BuiltinProfileInfo {
    union {
        BuiltinFunction function;
        BuiltinMethod method;
    } handler;
    const char *name;
    uint32_t inclusiveTime;
    uint32_t exclusiveTime;
    uint32_t callCount;
    BuiltinProfileInfo *next;
};
static_assert(sizeof(BuiltinProfileInfo) == 24);

struct scrVmProfileData_t {
    scrProfileInfo_t *profileInfo[MAX_PROFILE_INFO];
    int profileInfoCount;
};

// The register set of one function.
struct function_stack_t {
    const char *pos;
    VariableValue *top;
    unsigned int localId;
    int localVarCount;
    VariableValue *startTop;
    scrVmProfileData_t profileData;
};

struct function_frame_t {
    function_stack_t fs;
    const char *callSitePos;
};

using ScrNotifyCallback = void (*)(unsigned int objectId, unsigned int stringValue);

struct scrVmPub_t {
    unsigned int *localVars; // newest used entry; one below the first when none
    VariableValue *maxstack;
    int function_count;
    function_frame_t *current_frame; // call_frames[function_count]
    VariableValue *top;
    bool debugCode;
    bool abort_on_error;
    bool unrecoverable_error;
    unsigned int inparamcount;
    unsigned int outparamcount;
    bool stopOnNextError;
    function_frame_t call_frames[MAX_VM_STACK_DEPTH];
    VariableValue stack[SCR_VM_STACK_SIZE];
    ScrNotifyCallback notifyCallback;
};

struct scrVmGlob_t {
    VariableValue eval_stack[2];
    int loading;
    int starttime;
    unsigned int localVarsStack[SCR_LOCAL_VARS_STACK_SIZE];
    bool trackSourcePlace;
    const char *trackedFileName;
    int trackedLine;
};

extern scrVmPub_t gScrVmPub[SCRIPT_INSTANCE_MAX];
extern scrVmGlob_t gScrVmGlob[SCRIPT_INSTANCE_MAX];
extern function_stack_t gFs[SCRIPT_INSTANCE_MAX];
// Threads started by thread calls inside the running invocation.
extern int gThreadCount[SCRIPT_INSTANCE_MAX];
// Interpreter invocations in progress and the opcode each of them executes (by depth 1..16).
extern int gOpcodeDepth[SCRIPT_INSTANCE_MAX];
extern int g_opcodeHistory[SCRIPT_INSTANCE_MAX][MAX_VM_INVOCATION_DEPTH + 1];
// Index of the innermost recovery point; -1 when no interpreter runs.
extern int g_script_error_level[SCRIPT_INSTANCE_MAX];
extern int g_vmCallCount[SCRIPT_INSTANCE_MAX];
extern int g_vmOpcodeCount[SCRIPT_INSTANCE_MAX];
extern int g_vmScriptTime[SCRIPT_INSTANCE_MAX];
// A code position whose byte is OP_End: a frame resumed there ends its function.
extern const char g_endCodePos[];

// A raised script error unwinding to the recovery point of the instance's innermost invocation.
struct ScrErrorUnwind {
    scriptInstance_t inst;
};

// Lifecycle
void Scr_Init(scriptInstance_t inst);
void Scr_Settings(scriptInstance_t inst, bool developer, bool developer_script, bool abort_on_error);
void Scr_Shutdown(scriptInstance_t inst);
void Scr_SetLoading(scriptInstance_t inst, int value);
// While a game's scripts start (or its saved state is read) the instance is loading: a
// developer's script error then ends the start, and the long-call warning keeps quiet. Cleared
// however the start ends.
struct ScrLoadingScope {
    explicit ScrLoadingScope(scriptInstance_t inst) : m_inst(inst) { Scr_SetLoading(inst, 1); }
    ~ScrLoadingScope() { Scr_SetLoading(m_inst, 0); }
    ScrLoadingScope(const ScrLoadingScope &) = delete;
    ScrLoadingScope &operator=(const ScrLoadingScope &) = delete;

private:
    scriptInstance_t m_inst;
};
// The server frame's reset of the marker a script exception is compared with. This VM raises its
// errors through ScrErrorUnwind and compares no such marker, so nothing is stored.
void Scr_ClearStepMarker(scriptInstance_t inst, int value);
// Resets the registers of an instance (run by the variable store's instance reset).
void Scr_InitVmState(scriptInstance_t inst);
void Scr_ClearVmError(scriptInstance_t inst);
void Scr_RegisterVmGlobals();
// Where the last native field write or builtin method call was made ("" and 0 when unknown).
void Scr_GetRecordedPlace(scriptInstance_t inst, int *line, const char **file);
// Records the source place of pos when trackSourcePlace is set.
void Scr_RecordPlace(scriptInstance_t inst, const char *pos);

// The interpreter: runs from gFs until the invocation's outermost thread ends or suspends, and
// returns that thread (0 after OP_ExitInterpreter).
unsigned int VM_Execute(scriptInstance_t inst);
void Scr_ReportLongCall(scriptInstance_t inst, const char *pos);
void Scr_ResetTimeout(scriptInstance_t inst);

// Where the caller of the innermost frame resumes, and its thread; null with fewer than two
// frames or when the caller is being ended.
const char *Scr_GetCallerPos(scriptInstance_t inst, unsigned int *thread);
// Where a thread about to execute the instruction at pos (whose opcode is given, the byte may be
// a breakpoint) next stops at a statement; mode 2 follows calls into the callee. thread gets the
// running thread, 0 for a callee, or the caller's thread after a return.
const char *Scr_GetNextCodePos(scriptInstance_t inst, int mode, int opcode, const char *pos, VariableValue *top,
                               unsigned int *thread);

// The registers at the moment: true while the instance runs no script code.
bool Scr_IsStackClear(scriptInstance_t inst);

void TRACK_scr_vm();
