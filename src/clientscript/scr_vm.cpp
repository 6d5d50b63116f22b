#include "clientscript/scr_vm.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "clientscript/scr_arrays.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_operators.h"
#include "clientscript/scr_debugger.h"
#include "clientscript/scr_debuginfo.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_source.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_code.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_internal.h"
#include "clientscript/scr_vm_threads.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_local.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "xanim/xanim.h"
#include "clientscript/scr_animtree.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

#ifdef VRN_CHECKING_BUILD
constexpr bool VM_CHECKING_BUILD = true;
#else
constexpr bool VM_CHECKING_BUILD = false;
#endif
#include "win32/win_critsect.h"
#include "win32/win_debugsocket.h"

scrVmPub_t gScrVmPub[SCRIPT_INSTANCE_MAX];
scrVmGlob_t gScrVmGlob[SCRIPT_INSTANCE_MAX];
function_stack_t gFs[SCRIPT_INSTANCE_MAX];
int gThreadCount[SCRIPT_INSTANCE_MAX];
int gOpcodeDepth[SCRIPT_INSTANCE_MAX];
int g_opcodeHistory[SCRIPT_INSTANCE_MAX][MAX_VM_INVOCATION_DEPTH + 1];
int g_script_error_level[SCRIPT_INSTANCE_MAX] = {-1, -1};
int g_vmCallCount[SCRIPT_INSTANCE_MAX];
int g_vmOpcodeCount[SCRIPT_INSTANCE_MAX];
int g_vmScriptTime[SCRIPT_INSTANCE_MAX];
extern const char g_endCodePos[] = {OP_End, 0, 0, 0};

// ---------------------------------------------------------------------------------------------
// Lifecycle

void Scr_InitVmState(scriptInstance_t inst)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    scrVmGlob_t &glob = gScrVmGlob[inst];
    vm.maxstack = &vm.stack[SCR_VM_STACK_SIZE - 1];
    vm.top = vm.stack;
    vm.stack[0].type = VAR_CODEPOS;
    vm.stack[0].u.codePosValue = nullptr;
    Scr_SetRunningFrame(inst, 0);
    // One below the first entry, formed without indexing the array out of its bounds.
    vm.localVars = reinterpret_cast<unsigned int *>(reinterpret_cast<uintptr_t>(glob.localVarsStack) - sizeof(unsigned int));
    vm.debugCode = false;
    vm.unrecoverable_error = false;
    vm.inparamcount = 0;
    vm.outparamcount = 0;
    glob.loading = 0;
    glob.trackSourcePlace = false;
    glob.trackedFileName = nullptr;
    glob.trackedLine = 0;
    gOpcodeDepth[inst] = 0;
    gThreadCount[inst] = 0;
    Scr_SetLastRunTime(inst, Sys_Milliseconds());
}

void Scr_ClearVmError(scriptInstance_t inst)
{
    gScrVmPub[inst].unrecoverable_error = false;
}

void Scr_Init(scriptInstance_t inst)
{
    ASSERT(!gScrVarPub[inst].bInited);
    Scr_InitClassMap(inst);
    Scr_InitVariables(inst);
    Scr_InitInstanceState(inst);
    gScrVarPub[inst].bInited = 1;
    Scr_ResetLoadState(inst);
}

void Scr_Settings(scriptInstance_t inst, bool developer, bool developer_script, bool abort_on_error)
{
    ASSERT(!abort_on_error || developer);
    gScrVarPub[inst].developer = developer;
    gScrVarPub[inst].developer_script = developer_script;
    gScrVmPub[inst].abort_on_error = abort_on_error;
}

void Scr_ClearStepMarker(scriptInstance_t, int)
{
}

void Scr_Shutdown(scriptInstance_t inst)
{
    scrVarPub_t &pub = gScrVarPub[inst];
    if (!pub.bInited)
        return;
    pub.bInited = 0;
    if (pub.tempVariable)
        FreeValue(inst, pub.tempVariable);
    pub.tempVariable = 0;
    Scr_ShutdownVariables(inst);
}

void Scr_SetLoading(scriptInstance_t inst, int value)
{
    gScrVmGlob[inst].loading = value;
}

void Scr_GetRecordedPlace(scriptInstance_t inst, int *line, const char **file)
{
    const scrVmGlob_t &glob = gScrVmGlob[inst];
    *file = glob.trackedFileName ? glob.trackedFileName : "";
    *line = glob.trackedFileName ? glob.trackedLine : 0;
}

void Scr_RecordPlace(scriptInstance_t inst, const char *pos)
{
    scrVmGlob_t &glob = gScrVmGlob[inst];
    if (!glob.trackSourcePlace)
        return;
    const char *sourceLine;
    Scr_GetCodePosInfo(inst, pos, &glob.trackedFileName, &glob.trackedLine, &sourceLine);
}

bool Scr_IsStackClear(scriptInstance_t inst)
{
    return gScrVmPub[inst].top == gScrVmPub[inst].stack;
}

void Scr_ResetTimeout(scriptInstance_t inst)
{
    gScrVmGlob[inst].starttime = Sys_Milliseconds();
}

void TRACK_scr_vm()
{
    track_static_alloc(gScrVmPub, sizeof(gScrVmPub), "gScrVmPub", TRACK_SCRIPT);
    track_static_alloc(gScrVmGlob, sizeof(gScrVmGlob), "gScrVmGlob", TRACK_SCRIPT);
    track_static_alloc(gFs, sizeof(gFs), "gFs", TRACK_SCRIPT);
}

void Scr_RegisterVmGlobals()
{
    TRACK_scr_vm();
}

// ---------------------------------------------------------------------------------------------
// Operand decoding

template <class T> static inline T ReadAligned(const char *&pos)
{
    pos = reinterpret_cast<const char *>((reinterpret_cast<uintptr_t>(pos) + (sizeof(T) - 1)) & ~(sizeof(T) - 1));
    T value;
    std::memcpy(&value, pos, sizeof(T));
    pos += sizeof(T);
    return value;
}

static inline uint8_t ReadU8(const char *&pos)
{
    return static_cast<uint8_t>(*pos++);
}

static inline const char *SkipAligned4(const char *pos)
{
    return reinterpret_cast<const char *>((reinterpret_cast<uintptr_t>(pos) + 3) & ~uintptr_t{3});
}

// ---------------------------------------------------------------------------------------------
// Code positions for the debugger

const char *Scr_GetCallerPos(scriptInstance_t inst, unsigned int *thread)
{
    const scrVmPub_t &vm = gScrVmPub[inst];
    if (vm.function_count < 2)
        return nullptr;
    const function_frame_t &caller = vm.call_frames[vm.function_count - 1];
    if (caller.fs.pos == g_endCodePos)
        return nullptr;
    *thread = caller.fs.localId;
    return caller.fs.pos;
}

// Steps over the operands of an instruction whose opcode byte is already behind pos.
static const char *SkipOperands(int opcode, const char *pos)
{
    switch (Scr_OpcodeOperands(opcode)) {
    case OPERANDS_NONE:
        break;
    case OPERANDS_U8:
        ReadU8(pos);
        break;
    case OPERANDS_U16:
        ReadAligned<uint16_t>(pos);
        break;
    case OPERANDS_U32:
        ReadAligned<uint32_t>(pos);
        break;
    case OPERANDS_VEC3:
        pos = SkipAligned4(pos) + 12;
        break;
    case OPERANDS_TWO_U32:
        ReadAligned<uint32_t>(pos);
        ReadAligned<uint32_t>(pos);
        break;
    case OPERANDS_BIND_PARAMS: {
        const int count = ReadU8(pos);
        for (int i = 0; i < count; ++i)
            ReadAligned<uint16_t>(pos);
        break;
    }
    case OPERANDS_CALL:
        ReadU8(pos);
        ReadAligned<uint32_t>(pos);
        break;
    case OPERANDS_ENDSWITCH: {
        const uint32_t count = ReadAligned<uint32_t>(pos);
        pos += 8 * count;
        break;
    }
    case OPERANDS_UNKNOWN:
        // The debugger's pseudo opcodes have no operands; anything else is no instruction.
        ASSERT_MSG(opcode >= OP_Count && opcode <= OP_DebuggerNotifyWatch, "unknown opcode %d", opcode);
        break;
    }
    return pos;
}

// The callee a script call at pos (past the opcode) would enter, or null when it would fail.
static const char *CallTarget(int opcode, const char *pos, const VariableValue *top)
{
    ReadU8(pos);
    switch (opcode) {
    case OP_Call:
    case OP_Thread:
        return ReadAligned<const char *>(pos);
    case OP_CallMethod:
    case OP_MethodThread:
        return top->type == VAR_POINTER ? ReadAligned<const char *>(pos) : nullptr;
    case OP_CallPointer:
    case OP_ThreadPointer:
        return top->type == VAR_FUNCTION ? top->u.codePosValue : nullptr;
    case OP_CallMethodPointer:
    case OP_MethodThreadPointer:
        return top->type == VAR_FUNCTION && top[-1].type == VAR_POINTER ? top->u.codePosValue : nullptr;
    default:
        return nullptr;
    }
}

// Whether a conditional jump at its top value would be taken; an error from the cast stays
// pending and counts as not taken (the caller clears it).
static bool JumpTaken(scriptInstance_t inst, int opcode, const VariableValue *top)
{
    scrVarPub_t &pub = gScrVarPub[inst];
    VariableValue value = *top;
    Scr_AddRefToValue(inst, &value);
    if (value.type != VAR_INTEGER) {
        const int evaluate = pub.evaluate;
        pub.evaluate = 1;
        Scr_CastBool(inst, &value);
        pub.evaluate = evaluate;
        if (pub.error_message || value.type != VAR_INTEGER)
            return false;
    }
    const bool isTrue = value.u.intValue != 0;
    return opcode == OP_JumpIfTrue || opcode == OP_JumpIfTrueKeep ? isTrue : !isTrue;
}

// The target of a switch over a case table of count entries {case value, offset}: a string
// matches the upper 16 bits of a case value, an int's internal key the whole value; a last case
// value of 0 is the default; with no match the code after the table.
static const char *SwitchCaseTarget(const char *entries, uint32_t count, uint32_t key, bool isString)
{
    uint32_t caseValue = 0;
    int32_t jump = 0;
    for (uint32_t i = 0; i < count; ++i) {
        std::memcpy(&caseValue, entries + 8 * i, 4);
        std::memcpy(&jump, entries + 8 * i + 4, 4);
        if ((isString ? caseValue >> 16 : caseValue) == key)
            return entries + 8 * i + 8 + jump;
    }
    const char *after = entries + 8 * count;
    return caseValue ? after : after + jump;
}

static const char *SwitchTarget(scriptInstance_t inst, const char *pos, const VariableValue *top)
{
    const uint32_t offset = ReadAligned<uint32_t>(pos);
    const char *table = SkipAligned4(pos + offset);
    uint32_t count;
    std::memcpy(&count, table, 4);
    const char *entries = table + 4;
    const char *after = entries + 8 * count;
    uint32_t key;
    if (top->type == VAR_STRING)
        key = top->u.stringValue;
    else if (top->type == VAR_INTEGER && IsValidArrayIndex(inst, top->u.intValue))
        key = GetInternalVariableIndex(inst, top->u.intValue);
    else
        return after;
    if (!count)
        return entries;
    return SwitchCaseTarget(entries, count, key, top->type == VAR_STRING);
}

const char *Scr_GetNextCodePos(scriptInstance_t inst, int mode, int opcode, const char *pos, VariableValue *top,
                               unsigned int *thread)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    scrVarPub_t &pub = gScrVarPub[inst];
    *thread = vm.current_frame->fs.localId;
    for (;;) {
        ++pos;
        ASSERT(!pub.error_message && !pub.error_index);
        ASSERT(top && pos);
        if (mode == 2 && opcode >= OP_Call && opcode <= OP_MethodThreadPointer &&
            vm.function_count < MAX_VM_STACK_DEPTH) {
            if (const char *target = CallTarget(opcode, pos, top)) {
                *thread = 0;
                return target;
            }
        }
        switch (opcode) {
        case OP_End:
        case OP_Return:
            return Scr_GetCallerPos(inst, thread);
        case OP_JumpIfFalse:
        case OP_JumpIfFalseKeep:
        case OP_JumpIfTrue:
        case OP_JumpIfTrueKeep: {
            const bool taken = JumpTaken(inst, opcode, top);
            const int16_t offset = ReadAligned<int16_t>(pos);
            if (!pub.error_message)
                return taken ? pos + offset : pos;
            break;
        }
        case OP_Jump: {
            const int16_t offset = ReadAligned<int16_t>(pos);
            return pos + offset;
        }
        case OP_DevBlock: {
            const int16_t offset = ReadAligned<int16_t>(pos);
            if (scr_skip_devblock && Dvar_GetBool(scr_skip_devblock))
                return pos + offset;
            break;
        }
        case OP_Switch:
            return SwitchTarget(inst, pos, top);
        case OP_EndSwitch:
            return SkipOperands(opcode, pos);
        default:
            pos = SkipOperands(opcode, pos);
            break;
        }
        Scr_ClearErrorMessage(inst);
        pub.error_index = 0;
        opcode = static_cast<uint8_t>(*pos);
        if (opcode != OP_Assign && opcode != OP_DevBlock && opcode != OP_Unused124)
            return pos;
    }
}

// ---------------------------------------------------------------------------------------------
// Long calls

void Scr_ReportLongCall(scriptInstance_t inst, const char *pos)
{
    Com_PrintError(CON_CHANNEL_SCRIPT, "\n******* script runtime error *******\n");
    Com_PrintError(CON_CHANNEL_ERROR, "Very long script function call time - profile or attach debugger and break to "
                                      "check for infinite loops\n");
    Com_PrintError(CON_CHANNEL_SCRIPT, "\n******* Call stack *******\n");
    Scr_PrintPrevCodePos(inst, CON_CHANNEL_SCRIPT, pos, 0);
    const scrVmPub_t &vm = gScrVmPub[inst];
    for (int i = vm.function_count - 1; i >= 0; --i)
        Scr_PrintPrevCodePos(inst, CON_CHANNEL_SCRIPT, vm.call_frames[i].fs.pos, 0);
    Com_PrintError(CON_CHANNEL_SCRIPT, "************************************\n");
}

// ---------------------------------------------------------------------------------------------
// The interpreter

namespace {

// The registers of one invocation that survive an error recovery.
struct VmInvocation {
    unsigned int objectId = 0;
    unsigned int fieldValueId = 0;
    bool fieldIsObjectOrArray = false;
    int errorCount = 0;
    int entryTime = 0;
    // Backward jumps and calls left before the clock is read next; counted also once the long
    // call was reported, when the clock is no longer read.
    uint32_t longCallCountdown = 64;
    bool longCallReported = false;
    bool recovered = false;
    uint32_t profileStamp = 0;
    // The code of the function the invocation last jumped in.
    const char *codeStart = nullptr;
    const char *codeEnd = nullptr;
    // The opcode a breakpoint handed back, which the loop with the debugger's checks runs first.
    int pendingOpcode = -1;
};

// The room a builtin call keeps above the top: the builtin's result, an array it builds, or the
// arguments of a thread it starts (a native push past the stack ends the process).
constexpr int BUILTIN_STACK_ROOM = 32;

enum VmExit : int {
    VM_EXIT_THREAD = 0,
    VM_EXIT_INTERPRETER = 1,
    VM_EXIT_DEBUGGER = 2, // the debugger became active: its loop goes on from gFs
};

} // namespace

static inline void Release(scriptInstance_t inst, VariableValue *value)
{
    Scr_RemoveRefToValue(inst, value->type, value->u);
}

static void VmError(scriptInstance_t inst, const char *message)
{
    Scr_Error(inst, message, false);
}

static void VmErrorIndex(scriptInstance_t inst, int index, const char *message)
{
    gScrVarPub[inst].error_index = index;
    Scr_Error(inst, message, false);
}

// Code the machine cannot run: a terminal error at the current instruction, which ends the map.
[[noreturn, gnu::cold, gnu::noinline]] static void VM_CodeError(scriptInstance_t inst, const char *message)
{
    gScrVmPub[inst].unrecoverable_error = true;
    RuntimeError(inst, gFs[inst].pos, 0, message, nullptr);
    // An engine mode that only prints errors returns from the report; this code still may not run.
    throw ComErrorUnwind{-1};
}

[[noreturn, gnu::cold, gnu::noinline]] static void VM_BadCode(scriptInstance_t inst, int opcode, const char *what)
{
    const unsigned int at = static_cast<unsigned int>(reinterpret_cast<uintptr_t>(gFs[inst].pos - 1));
    VM_CodeError(inst, va("CODE ERROR: %s (opcode %d at %08X)", what, opcode, at));
}

[[noreturn, gnu::cold, gnu::noinline]] static unsigned int VmBadLocal(scriptInstance_t inst, int opcode)
{
    VM_BadCode(inst, opcode, "local variable index out of range");
}

static inline unsigned int VmLocalOperand(scriptInstance_t inst, int opcode, const char *&pos,
                                          const unsigned int *localVars, int localVarCount)
{
    const int i = ReadU8(pos);
    return i < localVarCount ? localVars[-i] : VmBadLocal(inst, opcode);
}

// Compiled code suspends only between statements: the running function has bound its
// parameters (its frame marker is the nearest marker) and none of its calls is pending.
static bool VM_MaySuspend(const VariableValue *top, const VariableValue *startTop)
{
    for (const VariableValue *v = top; v >= startTop; --v) {
        if (v->type == VAR_CODEPOS)
            return true;
        if (v->type == VAR_PRECODEPOS)
            return false;
    }
    return true;
}

// The object register holds a live object (one whose fields a read may address). Compiled code
// always selects one right before; other code gets no further than here.
static inline bool VM_IsObject(scriptInstance_t inst, unsigned int id)
{
    return id && id < static_cast<unsigned int>(VARIABLELIST_PARENT_SIZE(inst)) && !IsObjectFree(inst, id);
}

static inline bool VM_IsFieldObject(scriptInstance_t inst, unsigned int id)
{
    if (!VM_IsObject(inst, id))
        return false;
    const int type = GetObjectType(inst, id);
    return type < FIRST_NONFIELD_OBJECT || type >= FIRST_DEAD_OBJECT;
}

// The field reference names a live variable, or (0) the pending native field of a live entity.
// An id of the child pool (0 is none).
static inline bool VM_IsChildId(scriptInstance_t inst, unsigned int id)
{
    return id - 1 < static_cast<unsigned int>(VARIABLELIST_CHILD_SIZE(inst)) - 1;
}

static inline bool VM_IsFieldRef(scriptInstance_t inst, unsigned int id)
{
    if (id) {
        return id < static_cast<unsigned int>(VARIABLELIST_CHILD_SIZE(inst)) &&
               gScrVarGlob[inst].childVariableValue[id].type < FIRST_OBJECT;
    }
    const unsigned int entId = gScrVarPub[inst].entId;
    return entId && entId < static_cast<unsigned int>(VARIABLELIST_PARENT_SIZE(inst)) && !IsObjectFree(inst, entId) &&
           GetObjectType(inst, entId) == VAR_ENTITY;
}

// The self and the calling thread (0 when none) of the running thread, read in place.
static inline unsigned int VM_ThreadSelf(scriptInstance_t inst, unsigned int threadId)
{
    return gScrVarGlob[inst].objectVariableValue[threadId].u.o.u.self;
}

static inline unsigned int VM_ParentLocalId(scriptInstance_t inst, unsigned int threadId)
{
    const uint32_t w = gScrVarGlob[inst].objectVariableValue[threadId].w;
    return threadId && (w & VAR_TYPE_MASK) == VAR_CHILD_THREAD ? w >> VAR_NAME_BIT_SHIFT : 0;
}

[[gnu::noinline]] static bool VM_FindCode(scriptInstance_t inst, VmInvocation &inv, const char *from)
{
    if (Scr_FindFunctionCode(inst, from, &inv.codeStart, &inv.codeEnd))
        return true;
    inv.codeStart = inv.codeEnd = nullptr;
    return false;
}

// Whether size bytes at p lie in the code of the function that holds from (a position inside the
// instruction that refers to p).
static inline bool VM_InFunction(scriptInstance_t inst, VmInvocation &inv, const char *from, const char *p,
                                 uint32_t size)
{
    if ((from < inv.codeStart || from >= inv.codeEnd) && !VM_FindCode(inst, inv, from))
        return false;
    return p >= inv.codeStart && p < inv.codeEnd && static_cast<uint32_t>(inv.codeEnd - p) >= size;
}

// A position offset bytes past pos, with an offset from the code (it may point anywhere).
static inline const char *CodeOffset(const char *pos, uint32_t offset)
{
    return reinterpret_cast<const char *>(reinterpret_cast<uintptr_t>(pos) + offset);
}

// Whether the case table at table (its count, then count entries) and the code after it lie in
// the function that holds from.
static bool VM_CaseTableInFunction(scriptInstance_t inst, VmInvocation &inv, const char *from, const char *table,
                                   uint32_t *count)
{
    if (!VM_InFunction(inst, inv, from, table, 4))
        return false;
    std::memcpy(count, table, 4);
    const uint32_t room = static_cast<uint32_t>(inv.codeEnd - (table + 4));
    return room && *count <= (room - 1) / 8;
}

// Releases the values above the call's VAR_PRECODEPOS marker, which is searched no lower than
// lowest; false when it is not there (top then stops at lowest).
static bool PopToCallMarker(scriptInstance_t inst, VariableValue *&top, VariableValue *lowest)
{
    while (top > lowest && top->type != VAR_PRECODEPOS) {
        Release(inst, top);
        --top;
    }
    return top->type == VAR_PRECODEPOS;
}

// The call marker below the values from top down, searched no lower than lowest; null when none.
static VariableValue *FindCallMarker(VariableValue *top, const VariableValue *lowest)
{
    while (top >= lowest && top->type != VAR_PRECODEPOS)
        --top;
    return top >= lowest ? top : nullptr;
}

static const char *ObjectKindName(scriptInstance_t inst, const VariableValue *value)
{
    if (value->type == VAR_POINTER)
        return var_typename[GetObjectType(inst, value->u.pointerValue)];
    return var_typename[value->type];
}

static bool IsFieldObjectValue(scriptInstance_t inst, const VariableValue *value)
{
    return value->type == VAR_POINTER && GetObjectType(inst, value->u.pointerValue) < FIRST_NONFIELD_OBJECT;
}

// Stores a new reference to an object in a stack slot.
static inline void PushObjectRef(scriptInstance_t inst, VariableValue *slot, unsigned int id)
{
    slot->type = VAR_POINTER;
    slot->u.pointerValue = id;
    Scr_AddRefToObject(inst, id);
}

// The operands of waittill, notify and endon: an object on top and the event name below it.
static void TakeObjectAndEventName(scriptInstance_t inst, const VariableValue *top, const char *opName,
                                   unsigned int &object, unsigned int &name)
{
    if (!IsFieldObjectValue(inst, top))
        VmError(inst, va("%s is not an object", ObjectKindName(inst, top)));
    if (top[-1].type != VAR_STRING)
        VmError(inst, va("first parameter of %s must evaluate to a string", opName));
    object = top->u.pointerValue;
    name = top[-1].u.stringValue;
}

static inline bool VmIsTrue(const VariableValue *value, bool &ok)
{
    ok = true;
    if (value->type == VAR_INTEGER)
        return value->u.intValue != 0;
    if (value->type == VAR_FLOAT)
        return value->u.uintValue != 0;
    ok = false;
    return false;
}

static float AngleClamp180Float(float angle)
{
    const float x = angle * (1.0f / 360.0f);
    const float f = x - std::floor(x);
    float r = 360.0f * f;
    if (r > 180.0f)
        r -= 360.0f;
    return r;
}

// The key of the array child after key (the first key when key is null), undefined when none.
static VariableValue Scr_GetArrayKeyOf(scriptInstance_t inst, unsigned int arrayId, const VariableValue *key)
{
    unsigned int child;
    if (!key) {
        child = Scr_GetLastChildId(inst, arrayId);
    } else {
        unsigned int current = 0;
        if (key->type == VAR_INTEGER && IsValidArrayIndex(inst, key->u.intValue))
            current = FindArrayVariable(inst, arrayId, key->u.intValue);
        else if (key->type == VAR_STRING)
            current = FindVariable(inst, arrayId, key->u.stringValue);
        child = current ? Scr_GetPrevChildId(inst, current) : 0;
    }
    if (!child)
        return Scr_UndefinedValue();
    VariableValue value = Scr_GetArrayKeyValue(inst, child);
    Scr_AddRefToValue(inst, &value);
    return value;
}

// A native debugger attached to the process turns the long-call warning off.
static bool Sys_IsDebuggerPresent()
{
    static int s_present = -1;
    if (s_present < 0) {
        s_present = 0;
        if (FILE *f = fopen("/proc/self/status", "r")) {
            char line[256];
            while (fgets(line, sizeof(line), f)) {
                if (!strncmp(line, "TracerPid:", 10)) {
                    s_present = atoi(line + 10) != 0;
                    break;
                }
            }
            fclose(f);
        }
    }
    return s_present != 0;
}

static unsigned int ArrayElementRef(scriptInstance_t inst, unsigned int arrayId, VariableValue *key)
{
    switch (key->type) {
    case VAR_INTEGER:
        if (!IsValidArrayIndex(inst, key->u.intValue)) {
            VmError(inst, va("array index %d out of range", key->u.intValue));
            return 0;
        }
        return GetArrayVariable(inst, arrayId, key->u.intValue);
    case VAR_STRING: {
        const unsigned int id = GetVariable(inst, arrayId, key->u.stringValue);
        SL_RemoveRefToString(key->u.stringValue);
        key->type = VAR_UNDEFINED;
        return id;
    }
    case VAR_ANIMATION: {
        const unsigned int name = SL_GetString(Scr_GetAnimationName(inst, key->u.animValue), 0);
        const unsigned int id = GetVariable(inst, arrayId, name);
        SL_RemoveRefToString(name);
        return id;
    }
    default:
        VmError(inst, va("%s is not an array index", var_typename[key->type]));
        return 0;
    }
}

static VariableValue *VmGetDvarArgument(scriptInstance_t inst, VariableValue *top, const dvar_t **dvar, bool *byHash)
{
    if (top->type == VAR_STRING) {
        *dvar = Dvar_FindVar(SL_ConvertToString(top->u.stringValue));
        *byHash = false;
        return top;
    }
    if (top->type == VAR_HASH || top->type == VAR_INTEGER) {
        *dvar = Dvar_FindByHash(top->u.intValue);
        *byHash = true;
        return top;
    }
    VmError(inst, va("getdvar* expecting string or hash, given %s", var_typename[top->type]));
    return top;
}

// A value returned by an evaluation was stored as two 4-byte halves; copying it half by half
// spares the 8-byte reload that would wait for both stores to retire.
static inline void StoreEvaluated(VariableValue *slot, const VariableValue &value)
{
    int32_t type = value.type;
    int32_t bits;
    std::memcpy(&bits, &value.u, 4);
    __asm__("" : "+r"(type), "+r"(bits));
    slot->type = type;
    std::memcpy(&slot->u, &bits, 4);
}

// Integers and floats hold no reference: the interpreter reads and writes such a variable in
// place, and leaves every other value to the counting forms.
static inline bool IsPlainType(int type)
{
    return type == VAR_INTEGER || type == VAR_FLOAT;
}

static inline void AssignVariable(scriptInstance_t inst, unsigned int id, const VariableValue *value)
{
    ChildVariableValue &child = gScrVarGlob[inst].childVariableValue[id];
    if (IsPlainType(child.type) && IsPlainType(value->type)) {
        child.type = static_cast<uint8_t>(value->type);
        child.value.u = value->u;
        return;
    }
    SetVariableValue(inst, id, value);
}

static void SetFloat(VariableValue *value, float f)
{
    value->type = VAR_FLOAT;
    value->u.floatValue = f;
}

static void SetIntValue(VariableValue *value, int i)
{
    value->type = VAR_INTEGER;
    value->u.intValue = i;
}

static void PushNewVector(scriptInstance_t inst, VariableValue *slot, const float *v)
{
    slot->type = VAR_VECTOR;
    slot->u.vectorValue = Scr_AllocVectorFromVec3(inst, v);
}

// The repair of the stack after the instruction opcode failed (error recovery).
static void VM_RepairAfterError(scriptInstance_t inst, int opcode, VmInvocation &inv, const char *&pos,
                                VariableValue *&top, VariableValue *startTop)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    scrVarPub_t &pub = gScrVarPub[inst];
    switch (opcode) {
    case OP_SelectLevel:
    case OP_Inc:
    case OP_Dec:
    case OP_AnglesToUp:
    case OP_AnglesToRight:
    case OP_AnglesToForward:
    case OP_AngleClamp180:
    case OP_VectorToAngles:
    case OP_Abs:
    case OP_PushEntity:
        break;
    case OP_EvalArray:
        Release(inst, top);
        --top;
        Release(inst, top);
        *top = Scr_UndefinedValue();
        break;
    case OP_LocalArrayRef:
    case OP_ArrayRef:
    case OP_LocalRefByName:
        // The recovery resumes after the operands, not inside them.
        pos = SkipOperands(opcode, pos);
        ClearVariableValue(inst, pub.tempVariable);
        inv.fieldValueId = pub.tempVariable;
        inv.fieldIsObjectOrArray = false;
        // Debugger code may have no value on the stack for a failed local reference.
        if (top > startTop) {
            Release(inst, top);
            --top;
        }
        break;
    case OP_ClearArrayEntry:
        Release(inst, top);
        --top;
        break;
    case OP_SelectSelf:
    case OP_SelectObject:
        ClearVariableValue(inst, pub.tempVariable);
        inv.objectId = GetObject(inst, pub.tempVariable);
        // The rejected value was released when it was refused.
        if (opcode == OP_SelectObject)
            --top;
        break;
    case OP_PushField:
        pos = SkipOperands(opcode, pos);
        *++top = Scr_UndefinedValue();
        break;
    case OP_FieldRef:
        pos = SkipOperands(opcode, pos);
        ClearVariableValue(inst, pub.tempVariable);
        inv.fieldValueId = pub.tempVariable;
        inv.fieldIsObjectOrArray = false;
        break;
    case OP_ClearField:
        pos = SkipOperands(opcode, pos);
        ASSERT(vm.outparamcount <= 1);
        vm.outparamcount = 0;
        break;
    case OP_CheckParams:
        if (!PopToCallMarker(inst, top, startTop))
            VM_BadCode(inst, opcode, "call marker missing");
        top->type = VAR_CODEPOS;
        break;
    case OP_Assign:
        if (vm.outparamcount) {
            Release(inst, top);
            vm.outparamcount = 0;
        }
        --top;
        break;
    case OP_CallBuiltin:
    case OP_CallBuiltinMethod:
        pos = SkipAligned4(pos + 1) + 4;
        Scr_ClearOutParams(inst);
        while (vm.inparamcount) {
            Release(inst, vm.top);
            --vm.top;
            --vm.inparamcount;
        }
        top = vm.top;
        top->type = VAR_UNDEFINED;
        top->u.intValue = 0;
        break;
    case OP_Wait:
    case OP_WaitRealTime:
        Release(inst, top);
        --top;
        break;
    case OP_Call:
    case OP_CallMethod:
    case OP_Thread:
    case OP_MethodThread:
    case OP_CallPointer:
    case OP_CallMethodPointer:
    case OP_ThreadPointer:
    case OP_MethodThreadPointer: {
        const bool hasTarget =
            opcode == OP_Call || opcode == OP_CallMethod || opcode == OP_Thread || opcode == OP_MethodThread;
        pos = hasTarget ? SkipAligned4(pos + 1) + 4 : pos + 1;
        if (!PopToCallMarker(inst, top, startTop + 1))
            VM_BadCode(inst, opcode, "call marker missing");
        *top = Scr_UndefinedValue();
        break;
    }
    case OP_JumpIfFalse:
    case OP_JumpIfTrue:
    case OP_JumpIfFalseKeep:
    case OP_JumpIfTrueKeep:
        ReadAligned<int16_t>(pos);
        Release(inst, top);
        --top;
        break;
    case OP_BitOr:
    case OP_BitXor:
    case OP_BitAnd:
    case OP_Equal:
    case OP_NotEqual:
    case OP_Less:
    case OP_Greater:
    case OP_LessEqual:
    case OP_GreaterEqual:
    case OP_ShiftLeft:
    case OP_ShiftRight:
    case OP_Add:
    case OP_Subtract:
    case OP_Multiply:
    case OP_Divide:
    case OP_Modulo:
    case OP_VectorScale:
        --top;
        break;
    case OP_WaitTillMatch:
        pos += 1;
        Release(inst, top);
        --top;
        Release(inst, top);
        --top;
        break;
    case OP_WaitTill:
    case OP_EndOn:
        Release(inst, top);
        --top;
        Release(inst, top);
        --top;
        break;
    case OP_Notify:
        if (!PopToCallMarker(inst, top, startTop + 1))
            VM_BadCode(inst, opcode, "call marker missing");
        --top;
        break;
    case OP_Switch: {
        const uint32_t offset = ReadAligned<uint32_t>(pos);
        const char *table = SkipAligned4(pos + offset);
        uint32_t count;
        std::memcpy(&count, table, 4);
        pos = table + 4 + 8 * count;
        Release(inst, top);
        --top;
        break;
    }
    default: {
        const int hitLimit = scrVmErrorHitcount ? Dvar_GetInt(scrVmErrorHitcount) : 12000;
        if (inv.errorCount < hitLimit) {
            ++inv.errorCount;
            Com_PrintError(CON_CHANNEL_SCRIPT, "vm_err(%d):%i\n", inv.errorCount, opcode);
            break;
        }
        Scr_Error(inst, va("unhandled error for opcode %i", opcode), true);
        break;
    }
    }
}

static inline uint32_t ProfileCounter()
{
    return static_cast<uint32_t>(Sys_GetPerformanceCounter());
}

// Charges the ticks since the last charge: to every open record of the running activation
// (gFs), its innermost one also as its own time, and to every open record of the activations
// below it.
static uint32_t ProfileCharge(scriptInstance_t inst, VmInvocation &inv)
{
    const uint32_t now = ProfileCounter();
    const uint32_t t = now - inv.profileStamp;
    inv.profileStamp = now;
    const scrVmProfileData_t &running = gFs[inst].profileData;
    for (int i = 0; i < running.profileInfoCount; ++i)
        running.profileInfo[i]->inclusiveTime += t;
    if (running.profileInfoCount)
        running.profileInfo[running.profileInfoCount - 1]->exclusiveTime += t;
    const scrVmPub_t &vm = gScrVmPub[inst];
    for (int d = vm.function_count - 1; d >= 1; --d) {
        const scrVmProfileData_t &below = vm.call_frames[d].fs.profileData;
        for (int i = 0; i < below.profileInfoCount; ++i)
            below.profileInfo[i]->inclusiveTime += t;
    }
    return t;
}

// The running frame is call_frames[function_count]: the loop's plain call and common return step
// both from the frame at hand (the same as Scr_SetRunningFrame with one more or one less).
static inline function_frame_t *VM_EnterFrame(scriptInstance_t inst)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    if constexpr (VM_CHECKING_BUILD)
        ASSERT(vm.current_frame == &vm.call_frames[vm.function_count]);
    ++vm.function_count;
    return ++vm.current_frame;
}

static inline const function_frame_t *VM_LeaveFrame(scriptInstance_t inst)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    if constexpr (VM_CHECKING_BUILD)
        ASSERT(vm.current_frame == &vm.call_frames[vm.function_count] && vm.function_count > 0);
    --vm.function_count;
    return --vm.current_frame;
}

// The open profile list of an activation, copied up to its count: no reader looks past it.
static inline void VM_CopyProfileData(scrVmProfileData_t &to, const scrVmProfileData_t &from)
{
    const int count = from.profileInfoCount;
    to.profileInfoCount = count;
    for (int i = 0; i < count; ++i)
        to.profileInfo[i] = from.profileInfo[i];
}

void Scr_OpenFunctionProfile(scriptInstance_t inst, const char *pos, scrVmProfileData_t *data)
{
    data->profileInfoCount = 0;
    if (!Scr_IsProfiling(inst))
        return;
    scrProfileInfo_t *record;
    std::memcpy(&record, pos - 4, sizeof(record));
    if (!record)
        return;
    data->profileInfo[0] = record;
    data->profileInfoCount = 1;
    ++record->callCount;
}

template <scriptInstance_t Inst, bool Debug> static int VM_ExecuteLoop(VmInvocation &inv);

// One copy of the loop per instance: every table it touches is then at a fixed address. The copy
// with the debugger's per-instruction checks runs while the debugger is active; the other hands
// over to it before the next instruction once the debugger becomes active.
static int VM_RunLoop(scriptInstance_t inst, VmInvocation &inv)
{
    const bool server = inst == SCRIPTINSTANCE_SERVER;
    if (!g_scrDebuggerActive[inst]) {
        const int exit = server ? VM_ExecuteLoop<SCRIPTINSTANCE_SERVER, false>(inv)
                                : VM_ExecuteLoop<SCRIPTINSTANCE_CLIENT, false>(inv);
        if (exit != VM_EXIT_DEBUGGER)
            return exit;
    }
    return server ? VM_ExecuteLoop<SCRIPTINSTANCE_SERVER, true>(inv) : VM_ExecuteLoop<SCRIPTINSTANCE_CLIENT, true>(inv);
}

unsigned int VM_Execute(scriptInstance_t inst)
{
    const PixNamedEventScope pixEvent("VM_Execute");
    scrVmPub_t &vm = gScrVmPub[inst];
    ++gOpcodeDepth[inst];
    ASSERT(gOpcodeDepth[inst] <= MAX_VM_INVOCATION_DEPTH);
    ++g_vmCallCount[inst];
    ++g_script_error_level[inst];
    ASSERT(g_script_error_level[inst] < SCR_ERROR_LEVEL_COUNT);
    // The loop reads the stack's end at its fixed address.
    ASSERT(vm.maxstack == &vm.stack[SCR_VM_STACK_SIZE - 1]);

    VmInvocation inv;
    inv.entryTime = Sys_Milliseconds();
    inv.longCallReported = gScrVmGlob[inst].loading || Sys_IsDebuggerPresent();
    inv.profileStamp = ProfileCounter();

    for (;;) {
        try {
            const int exit = VM_RunLoop(inst, inv);
            --g_script_error_level[inst];
            ASSERT(g_script_error_level[inst] >= -1);
            --gOpcodeDepth[inst];
            return exit == VM_EXIT_INTERPRETER ? 0 : gFs[inst].localId;
        } catch (const ScrErrorUnwind &) {
            const char *pos = gFs[inst].pos;
            VariableValue *top = gFs[inst].top;
            Com_Printf(CON_CHANNEL_LOGFILEONLY, "caught script exception\n");
            scrVarPub_t &pub = gScrVarPub[inst];
            const int opcode = g_opcodeHistory[inst][gOpcodeDepth[inst]];
            switch (opcode) {
            case OP_LocalArrayRef:
            case OP_ArrayRef:
            case OP_ClearArrayEntry:
            case OP_LocalRefByName:
                if (pub.error_index < 0)
                    pub.error_index = 1;
                break;
            case OP_PushField:
            case OP_ClearField:
            case OP_Assign:
            case OP_Inc:
            case OP_Dec:
                pub.error_index = 0;
                break;
            case OP_CallBuiltin:
                if (pub.error_index > 0)
                    pub.error_index = static_cast<int>(vm.outparamcount) - pub.error_index + 1;
                break;
            case OP_CallBuiltinMethod:
                if (pub.error_index > 0)
                    pub.error_index = static_cast<int>(vm.outparamcount) - pub.error_index + 2;
                else if (pub.error_index < 0)
                    pub.error_index = 1;
                break;
            default:
                break;
            }
            RuntimeError(inst, pos, pub.error_index, pub.error_message, nullptr);
            Scr_ClearErrorMessage(inst);
            VM_RepairAfterError(inst, opcode, inv, pos, top, gFs[inst].startTop);
            gFs[inst].pos = pos;
            gFs[inst].top = top;
            ASSERT(!vm.inparamcount && !vm.outparamcount);
            if (vm.stopOnNextError && !vm.debugCode) {
                vm.stopOnNextError = false;
                if (Sys_IsRemoteDebuggerConnected()) {
                    inv.longCallReported = true;
                    Scr_DebuggerBreakpointHit(inst, OP_DebuggerErrorStop, top, gFs[inst].localId,
                                              gFs[inst].localVarCount, pos);
                }
            }
        }
    }
}

template <void (*Evaluate)(scriptInstance_t, VariableValue *, VariableValue *)>
[[gnu::noinline]] static void VM_EvalOperator(scriptInstance_t inst, VariableValue *top)
{
    Evaluate(inst, top - 1, top);
}

// Runs instructions from gFs until the invocation ends; every register that an instruction that
// can fail changes is stored in gFs first, so a recovery can reload them.
// A script that runs long loops or calls: the clock is read on every 64th backward jump or call.
[[gnu::noinline]] static void VM_ReadLongCallClock(scriptInstance_t inst, VmInvocation &inv, const char *pos)
{
    inv.longCallCountdown = 64;
    if (inv.longCallReported)
        return;
    if (Sys_Milliseconds() - inv.entryTime > 1000) {
        inv.longCallReported = true;
        Scr_ReportLongCall(inst, pos);
    }
}

// The count goes down in memory with one instruction, which also sets the flag the branch tests.
static inline void VM_CheckLongCall(scriptInstance_t inst, VmInvocation &inv, const char *pos)
{
    asm goto("subl $1, %0\n\tjz %l[clock]" : "+m"(inv.longCallCountdown) : : "cc" : clock);
    return;
clock:
    [[unlikely]] VM_ReadLongCallClock(inst, inv, pos);
}

// The steps the loop and the instructions run out of it share; they name the registers of both.
// Refuses the instruction being executed.
#define VM_BAD_CODE(what) VM_BadCode(inst, opcode, what)

// The instruction reads n values above the thread's start, or writes n slots above the top.
#define VM_READS(n)                                                                                                \
    do {                                                                                                           \
        if (top - startTop < (n)) [[unlikely]]                                                                     \
            VM_BAD_CODE("value stack underflow");                                                                  \
    } while (0)
#define VM_ROOM(n)                                                                                                 \
    do {                                                                                                           \
        if (maxstack - top < (n)) [[unlikely]]                                                                     \
            VM_BAD_CODE("value stack overflow");                                                                   \
    } while (0)
#define VM_PUSH()                                                                                                  \
    do {                                                                                                           \
        VM_ROOM(1);                                                                                                \
        ++top;                                                                                                     \
    } while (0)

// Jumps to target when it lies in the function of the instruction.
#define VM_JUMP(target)                                                                                            \
    do {                                                                                                           \
        const char *const to = (target);                                                                           \
        if (!VM_InFunction(inst, inv, fs.pos, to, 1))                                                              \
            VM_BAD_CODE("jump outside the function");                                                              \
        if (to < pos)                                                                                              \
            VM_CheckLongCall(inst, inv, pos);                                                                      \
        pos = to;                                                                                                  \
    } while (0)

#define VM_SUSPENDABLE(values)                                                                                     \
    do {                                                                                                           \
        if (!VM_MaySuspend(top - (values), startTop)) [[unlikely]]                                                 \
            VM_BAD_CODE("wait inside a call");                                                                     \
    } while (0)
#define VM_OBJECT(test)                                                                                            \
    do {                                                                                                           \
        if (!test(inst, objectId)) [[unlikely]]                                                                    \
            VM_BAD_CODE("field of no object");                                                                     \
    } while (0)
#define VM_FIELD_REF()                                                                                             \
    do {                                                                                                           \
        if (!VM_IsFieldRef(inst, fieldValueId)) [[unlikely]]                                                       \
            VM_BAD_CODE("assignment to no variable");                                                              \
    } while (0)

// The local variable of the running function whose index (u8) follows at pos.
#define VM_LOCAL_OPERAND() VmLocalOperand(inst, opcode, pos, localVars, localVarCount)

#define VM_SYNC()                                                                                                  \
    do {                                                                                                           \
        fs.pos = pos;                                                                                              \
        fs.top = top;                                                                                              \
        fs.localId = localId;                                                                                      \
        fs.localVarCount = localVarCount;                                                                          \
        fs.startTop = startTop;                                                                                    \
    } while (0)

// Position, top, usage label and the opcode's history entry (read by the error recovery) are
// stored only before an instruction leaves the inline code: a call out, an error or a
// suspension. Nothing outside the loop reads them in between. This stores them for the
// instruction whose opcode lies just before at, with its top t.
#define VM_SYNC_AT(at, t)                                                                                          \
    do {                                                                                                           \
        fs.pos = (at);                                                                                             \
        fs.top = (t);                                                                                              \
        pub.varUsagePos = (at);                                                                                    \
        history = opcode;                                                                                          \
    } while (0)

// The checks of the inline instructions, made before they read their operands.
#define VM_INLINE_BAD_CODE(what)                                                                                   \
    do {                                                                                                           \
        VM_SYNC_AT(pos, top);                                                                                      \
        VM_BAD_CODE(what);                                                                                         \
    } while (0)
#define VM_INLINE_READS(n)                                                                                         \
    do {                                                                                                           \
        if (top < startTop + (n)) [[unlikely]]                                                                     \
            VM_INLINE_BAD_CODE("value stack underflow");                                                           \
    } while (0)
#define VM_INLINE_PUSH()                                                                                           \
    do {                                                                                                           \
        if (top >= maxstack) [[unlikely]]                                                                          \
            VM_INLINE_BAD_CODE("value stack overflow");                                                            \
        ++top;                                                                                                     \
    } while (0)
// localVars[-index] as one scaled load from the newest entry (the compiler forms the address with
// a shift, a negation and an add instead); the whole stack of local ids is the load's input.
template <scriptInstance_t Inst> static inline unsigned int VM_LocalAt(const unsigned int *newest, int index)
{
    unsigned int id;
    asm("movl (%1,%2,4), %0" : "=r"(id) : "r"(newest), "r"(-index), "m"(gScrVmGlob[Inst].localVarsStack));
    return id;
}
// The local variable whose index (u8) is at pos; pos steps over it.
#define VM_INLINE_LOCAL(id)                                                                                        \
    do {                                                                                                           \
        const int index = static_cast<uint8_t>(*pos);                                                              \
        if (index >= localVarCount) [[unlikely]]                                                                   \
            VM_INLINE_BAD_CODE("local variable index out of range");                                               \
        ++pos;                                                                                                     \
        (id) = VM_LocalAt<Inst>(localVars, index);                                                                 \
    } while (0)
// A jump of the instruction whose opcode lies before from.
#define VM_INLINE_JUMP(from, target)                                                                               \
    do {                                                                                                           \
        const char *const to = (target);                                                                           \
        if (!VM_InFunction(inst, inv, (from), to, 1)) [[unlikely]] {                                               \
            VM_SYNC_AT((from), top);                                                                               \
            VM_BAD_CODE("jump outside the function");                                                              \
        }                                                                                                          \
        const bool back = to < pos;                                                                                \
        if (back)                                                                                                  \
            VM_CheckLongCall(inst, inv, pos);                                                                      \
        pos = to;                                                                                                  \
        if (back)                                                                                                  \
            VM_DEBUGGER_HANDOVER();                                                                                \
    } while (0)
// An operator on two values: two ints in place, anything else (which may fail) by evaluate,
// called with the top alone: no register or stack slot of the loop holds the first operand.
#define VM_INLINE_INT_OPERATOR(result, evaluate)                                                                   \
    do {                                                                                                           \
        VM_INLINE_READS(2);                                                                                        \
        if (top[-1].type == VAR_INTEGER && top->type == VAR_INTEGER) {                                             \
            const int a = top[-1].u.intValue, b = top->u.intValue;                                                 \
            top[-1].u.intValue = (result);                                                                         \
        } else {                                                                                                   \
            VM_SYNC_AT(pos, top);                                                                                  \
            VM_EvalOperator<evaluate>(inst, top);                                                                  \
        }                                                                                                          \
        --top;                                                                                                     \
    } while (0)

// A compare of two ints is most often the condition of a loop's exit right after it, which then
// runs with the int the compare left on the top (the loop with per-instruction checks runs the
// two one by one).
#define VM_COMPARE_THEN_JUMP(value)                                                                                \
    do {                                                                                                           \
        if constexpr (!VM_CHECKING_BUILD && !Debug) {                                                              \
            if (static_cast<uint8_t>(*pos) == OP_JumpIfFalse) {                                                    \
                ++pos;                                                                                             \
                opcode = OP_JumpIfFalse;                                                                           \
                if (!(value)) {                                                                                    \
                    VM_COUNT();                                                                                    \
                    goto jump_if_false_taken;                                                                      \
                }                                                                                                  \
                (void)ReadAligned<int16_t>(pos);                                                                   \
                --top;                                                                                             \
                VM_NEXT_AFTER(2);                                                                                  \
            }                                                                                                      \
        }                                                                                                          \
    } while (0)

// The debugger becomes active only in the calls of the instructions run out of the loop and of
// breakpoints (or on another thread). The loop without the debugger's checks looks after each of
// those and at every backward jump, and hands over to the loop with them.
#define VM_DEBUGGER_HANDOVER()                                                                                     \
    do {                                                                                                           \
        if (!Debug && g_scrDebuggerActive[inst]) [[unlikely]] {                                                    \
            VM_SYNC();                                                                                             \
            return VM_EXIT_DEBUGGER;                                                                               \
        }                                                                                                          \
    } while (0)

// The label of an inline instruction of one opcode. The opcode is a constant from there on, so
// no register keeps it.
#define VM_CASE(name)                                                                                              \
    op_##name:                                                                                                     \
    opcode = OP_##name;
// Counted in memory with one instruction: a register for the count would push position or top
// out of theirs. Each add waits for the one before, so two instructions run as one add two.
#define VM_COUNT_N(n) asm("addl %1, %0" : "+m"(g_vmOpcodeCount[inst]) : "i"(n))
#define VM_COUNT() VM_COUNT_N(1)
// The next instruction, dispatched in place; in checking builds and under the debugger after the
// checks at the top of the loop. After two instructions run as one (only in the loop without
// those checks), the add counts the second as well.
#define VM_NEXT_AFTER(n)                                                                                           \
    do {                                                                                                           \
        if constexpr (VM_CHECKING_BUILD || Debug) {                                                                \
            static_assert((n) == 1 || Inst != Inst, "the checks count each instruction one by one");               \
            goto checks;                                                                                           \
        }                                                                                                          \
        opcode = static_cast<uint8_t>(*pos++);                                                                     \
        VM_COUNT_N(n);                                                                                             \
        goto *dispatchTable[opcode];                                                                               \
    } while (0)
#define VM_NEXT() VM_NEXT_AFTER(1)

// The frame's thread and local count are stored where they change, not per instruction (in the
// loop they are gFs's own, and this stores nothing).
#define VM_SYNC_FRAME()                                                                                            \
    do {                                                                                                           \
        fs.localId = localId;                                                                                      \
        fs.localVarCount = localVarCount;                                                                          \
    } while (0)

// An instruction run out of the loop hands back what the loop does next: the next instruction,
// the end of the invocation, or (a breakpoint) the opcode to run in its place.
enum VmOutOfLine : int {
    VM_OUT_NEXT = -1,
    VM_OUT_EXIT_THREAD = -2,
    VM_OUT_EXIT_INTERPRETER = -3,
};
// The end of a thread that returned from its outermost function, run out of the loop.
constexpr int VM_OP_THREAD_END = 256;

// The instructions the loop does not run inline. The registers come from gFs, where the loop
// stored them, and go back there.
template <scriptInstance_t Inst, bool Debug>
[[gnu::noinline]] static int VM_ExecuteOutOfLine(VmInvocation &inv, int opcode)
{
    constexpr scriptInstance_t inst = Inst;
    scrVmPub_t &vm = gScrVmPub[inst];
    scrVmGlob_t &glob = gScrVmGlob[inst];
    scrVarPub_t &pub = gScrVarPub[inst];
    function_stack_t &fs = gFs[inst];

    const char *pos = fs.pos;
    VariableValue *top = fs.top;
    unsigned int localId = fs.localId;
    int localVarCount = fs.localVarCount;
    VariableValue *startTop = fs.startTop;
    unsigned int &objectId = inv.objectId;
    unsigned int &fieldValueId = inv.fieldValueId;
    bool &fieldIsObjectOrArray = inv.fieldIsObjectOrArray;
    unsigned int *&localVars = vm.localVars;
    VariableValue *const maxstack = vm.maxstack;
    unsigned int *const lastLocal = &glob.localVarsStack[SCR_LOCAL_VARS_STACK_SIZE - 1];

    switch (opcode) {
    case OP_PushString:
    case OP_PushLocString: {
        const unsigned int stringValue = ReadAligned<uint16_t>(pos);
        VM_PUSH();
        top->type = opcode == OP_PushString ? VAR_STRING : VAR_LOCALIZED_STRING;
        top->u.stringValue = stringValue;
        SL_AddRefToString(stringValue);
        break;
    }
    case OP_PushVector:
        pos = SkipAligned4(pos);
        VM_PUSH();
        top->type = VAR_VECTOR;
        top->u.vectorValue = reinterpret_cast<const float *>(pos);
        pos += 12;
        break;
    case OP_SelectLevel:
        objectId = pub.levelId;
        break;
    case OP_SelectAnim:
        objectId = pub.animId;
        break;
    case OP_PushSelf: {
        const unsigned int self = Scr_GetSelf(inst, localId);
        VM_PUSH();
        PushObjectRef(inst, top, self);
        break;
    }
    case OP_PushLevel:
    case OP_PushAnim: {
        const unsigned int id = opcode == OP_PushLevel ? pub.levelId : pub.animId;
        VM_PUSH();
        PushObjectRef(inst, top, id);
        break;
    }
    case OP_PushGame:
        VM_PUSH();
        StoreEvaluated(top, Scr_EvalVariable(inst, pub.gameId));
        break;
    case OP_PushAnimation:
        VM_PUSH();
        top->type = VAR_ANIMATION;
        top->u.animValue = ReadAligned<uint32_t>(pos);
        break;
    case OP_SelectGameRef:
        fieldValueId = pub.gameId;
        fieldIsObjectOrArray = false;
        break;
    case OP_PushFunction:
        VM_PUSH();
        top->type = VAR_FUNCTION;
        top->u.codePosValue = ReadAligned<const char *>(pos);
        break;
    case OP_CreateLocal: {
        const unsigned int name = ReadAligned<uint16_t>(pos);
        if (localVars >= lastLocal)
            VM_BAD_CODE("too many local variables");
        *++localVars = GetNewVariable(inst, localId, name);
        ++localVarCount;
        fs.localVarCount = localVarCount;
        break;
    }
    case OP_RemoveLocals: {
        const int count = ReadU8(pos);
        if (count > localVarCount)
            VM_BAD_CODE("local variable index out of range");
        localVarCount -= count;
        localVars -= count;
        for (int i = 0; i < count; ++i)
            RemoveNextVariable(inst, localId);
        fs.localVarCount = localVarCount;
        break;
    }
    case OP_EvalArray:
        VM_READS(2);
        Scr_EvalArray(inst, top, top - 1);
        --top;
        break;
    case OP_LocalArrayRef:
        fieldValueId = VM_LOCAL_OPERAND();
        fs.pos = pos;
        goto array_ref;
    case OP_ArrayRef:
    array_ref : {
        VM_READS(1);
        VM_FIELD_REF();
        const unsigned int arrayId = Scr_EvalArrayRef(inst, fieldValueId);
        objectId = arrayId;
        const unsigned int id = ArrayElementRef(inst, arrayId, top);
        fieldValueId = id;
        fieldIsObjectOrArray = true;
        --top;
        break;
    }
    case OP_ClearArrayEntry:
        VM_READS(1);
        VM_FIELD_REF();
        Scr_ClearArray(inst, fieldValueId, top);
        --top;
        break;
    case OP_PushEmptyArray:
        VM_PUSH();
        top->type = VAR_POINTER;
        top->u.pointerValue = Scr_AllocArray(inst);
        break;
    case OP_SelectSelf: {
        const unsigned int self = Scr_GetSelf(inst, localId);
        if (!IsFieldObject(inst, self))
            VmError(inst, va("%s is not an object", var_typename[GetObjectType(inst, self)]));
        objectId = self;
        break;
    }
    case OP_PushField: {
        const unsigned int name = ReadAligned<uint16_t>(pos);
        VM_ROOM(1);
        VM_OBJECT(VM_IsFieldObject);
        const VariableValue value = Scr_GetObjectFieldValue(inst, objectId, name);
        *++top = value;
        break;
    }
    case OP_FieldRef:
        VM_OBJECT(VM_IsObject);
        fieldValueId = GetObjectField(inst, objectId, ReadAligned<uint16_t>(pos));
        fieldIsObjectOrArray = true;
        break;
    case OP_ClearField:
        VM_ROOM(1);
        VM_OBJECT(VM_IsObject);
        Scr_ClearObjectField(inst, objectId, ReadAligned<uint16_t>(pos), top + 1);
        break;
    case OP_BindOptionalParam: {
        const unsigned int id = VM_LOCAL_OPERAND();
        if (top->type != VAR_PRECODEPOS) {
            if (top == startTop)
                VM_BAD_CODE("value stack underflow");
            SetVariableValue(inst, id, top);
            --top;
        }
        break;
    }
    case OP_BindWaittillArg: {
        const unsigned int id = VM_LOCAL_OPERAND();
        if (top->type == VAR_CODEPOS) {
            ClearVariableValue(inst, id);
        } else {
            if (top == startTop)
                VM_BAD_CODE("value stack underflow");
            SetVariableValue(inst, id, top);
            --top;
        }
        break;
    }
    case OP_ClearParams:
        while (top > startTop && top->type != VAR_CODEPOS && top->type != VAR_PRECODEPOS) {
            Release(inst, top);
            --top;
        }
        break;
    case OP_CallBuiltin:
    case OP_CallBuiltinMethod: {
        VM_CheckLongCall(inst, inv, pos);
        VM_ROOM(BUILTIN_STACK_ROOM);
        const unsigned int argc = ReadU8(pos);
        const void *record = ReadAligned<const void *>(pos);
        // The call's marker lies below the arguments (and a method's object).
        const VariableValue *args = opcode == OP_CallBuiltinMethod ? top - 1 : top;
        if (args - startTop <= static_cast<int>(argc) || args[-static_cast<int>(argc)].type != VAR_PRECODEPOS)
            VM_BAD_CODE("call marker missing");
        if (!record)
            VM_BAD_CODE("call of no builtin");
        vm.outparamcount = argc;
        vm.current_frame->fs.pos = pos;
        // A thread the builtin starts charges this activation as one below it.
        vm.current_frame->fs.profileData = fs.profileData;
        BuiltinProfileInfo *profiled = nullptr;
        if (!vm.debugCode && Scr_IsProfiling(inst)) {
            ProfileCharge(inst, inv);
            profiled = static_cast<BuiltinProfileInfo *>(const_cast<void *>(record));
            ++profiled->callCount;
        }
        if (opcode == OP_CallBuiltinMethod) {
            vm.top = top - 1;
            scr_entref_t entref{};
            if (top->type == VAR_POINTER && GetObjectType(inst, top->u.pointerValue) == VAR_ENTITY) {
                entref = Scr_GetEntityIdRef(inst, top->u.pointerValue);
                Scr_RemoveRefToObject(inst, top->u.pointerValue);
            } else {
                const char *typeName = ObjectKindName(inst, top);
                Release(inst, top);
                pub.error_index = -1;
                VmError(inst, va("%s is not an entity", typeName));
            }
            Scr_RecordPlace(inst, pos);
            BuiltinMethod method = vm.debugCode ? reinterpret_cast<BuiltinMethod>(const_cast<void *>(record))
                                                : static_cast<const BuiltinProfileInfo *>(record)->handler.method;
            method(entref);
        } else {
            vm.top = top;
            BuiltinFunction function =
                vm.debugCode ? reinterpret_cast<BuiltinFunction>(const_cast<void *>(record))
                             : static_cast<const BuiltinProfileInfo *>(record)->handler.function;
            function();
        }
        if (profiled && Scr_IsProfiling(inst)) {
            const uint32_t t = ProfileCharge(inst, inv);
            profiled->inclusiveTime += t;
            profiled->exclusiveTime += t;
        }
        pos = vm.current_frame->fs.pos;
        if (vm.outparamcount)
            Scr_ClearOutParams(inst);
        top = vm.top;
        if (vm.inparamcount) {
            ASSERT(vm.inparamcount == 1);
            const VariableValue result = *top;
            --top;
            ASSERT(top->type == VAR_PRECODEPOS);
            *top = result;
            vm.inparamcount = 0;
        } else {
            ASSERT(top->type == VAR_PRECODEPOS);
            top->type = VAR_UNDEFINED;
            top->u.intValue = 0;
        }
        break;
    }
    case OP_Wait: {
        VM_READS(1);
        VM_SUSPENDABLE(1);
        const int rate = inst == SCRIPTINSTANCE_SERVER ? SERVER_WAIT_TICKS_PER_SECOND : CLIENT_WAIT_TICKS_PER_SECOND;
        unsigned int ticks;
        if (top->type == VAR_FLOAT) {
            const float s = top->u.floatValue;
            if (s < 0.0f)
                VmErrorIndex(inst, 2, "negative wait is not allowed");
            const double scaled = static_cast<double>(s) * rate + 9.313225746154785e-10;
            const double rounded = std::floor(scaled + 0.5);
            if (rounded >= static_cast<double>(SCR_MAX_WAIT_TICKS))
                VmErrorIndex(inst, 2, "wait is too long");
            ticks = static_cast<unsigned int>(rounded);
            if (!ticks && s != 0.0f)
                ticks = 1;
        } else if (top->type == VAR_INTEGER) {
            const int64_t scaled = static_cast<int64_t>(top->u.intValue) * rate;
            if (scaled < 0)
                VmErrorIndex(inst, 2, "negative wait is not allowed");
            if (scaled >= SCR_MAX_WAIT_TICKS)
                VmErrorIndex(inst, 2, "wait is too long");
            ticks = static_cast<unsigned int>(scaled);
        } else {
            VmErrorIndex(inst, 2, va("type %s is not a float", var_typename[top->type]));
            ticks = 0;
        }
        if (ticks)
            glob.starttime = Sys_Milliseconds();
        --top;
        VM_SYNC();
        VM_SuspendForTime(inst, ticks, false, 0);
        goto suspended;
    }
    case OP_WaitTillFrameEnd:
        VM_SUSPENDABLE(0);
        VM_SYNC();
        VM_SuspendForTime(inst, 0, true, 0);
        goto suspended;
    case OP_WaitRealTime: {
        VM_READS(1);
        VM_SUSPENDABLE(1);
        int ms = 0;
        if (top->type == VAR_FLOAT) {
            const float s = top->u.floatValue;
            if (s < 0.0f)
                VmErrorIndex(inst, 2, "negative wait is not allowed");
            const double rounded = std::floor(static_cast<double>(s) * 1000.0 + 9.313225746154785e-10 + 0.5);
            if (rounded >= static_cast<double>(SCR_MAX_WAIT_TICKS))
                VmErrorIndex(inst, 2, "wait is too long");
            ms = static_cast<int>(rounded);
            if (!ms && s != 0.0f)
                ms = 1;
        } else if (top->type == VAR_INTEGER) {
            const int64_t scaled = static_cast<int64_t>(top->u.intValue) * 1000;
            if (scaled < 0)
                VmErrorIndex(inst, 2, "negative wait is not allowed");
            if (scaled >= SCR_MAX_WAIT_TICKS)
                VmErrorIndex(inst, 2, "wait is too long");
            ms = static_cast<int>(scaled);
        } else {
            VmErrorIndex(inst, 2, va("type %s is not a float", var_typename[top->type]));
        }
        --top;
        VM_SYNC();
        VM_SuspendForTime(inst, 1, false, ms);
        goto suspended;
    }
    case OP_Call: // profiled; the loop runs the others itself
    case OP_CallPointer:
    case OP_CallMethod:
    case OP_CallMethodPointer:
    case OP_Thread:
    case OP_ThreadPointer:
    case OP_MethodThread:
    case OP_MethodThreadPointer: {
        VM_CheckLongCall(inst, inv, pos);
        const int count = ReadU8(pos);
        const char *target = nullptr;
        unsigned int self = 0;
        bool selfOnStack = false;
        // The eight opcodes are the combinations of three bits: pointer, method, thread.
        static_assert(OP_CallPointer == OP_Call + 1 && OP_CallMethod == OP_Call + 2 &&
                      OP_CallMethodPointer == OP_Call + 3 && OP_Thread == OP_Call + 4 &&
                      OP_ThreadPointer == OP_Call + 5 && OP_MethodThread == OP_Call + 6 &&
                      OP_MethodThreadPointer == OP_Call + 7);
        const unsigned int kind = static_cast<unsigned int>(opcode - OP_Call);
        const bool viaPointer = kind & 1;
        const bool isMethod = kind & 2;
        const bool isThread = kind & 4;
        VM_READS(viaPointer + isMethod);
        if (!viaPointer)
            target = ReadAligned<const char *>(pos);
        if (vm.function_count >= MAX_VM_STACK_DEPTH - 1)
            VmError(inst, "script stack overflow (too many embedded function calls)");
        VariableValue *p = top;
        if (viaPointer) {
            if (p->type != VAR_FUNCTION)
                VmError(inst, va("%s is not a function pointer", var_typename[p->type]));
            target = p->u.codePosValue;
            --p;
        }
        if (isMethod) {
            if (p->type != VAR_POINTER)
                VmError(inst, va("%s is not an object", var_typename[p->type]));
            self = p->u.pointerValue;
            selfOnStack = true;
            --p;
        }
        // A thread's parameters lie above the marker of its call.
        if (isThread && (p - startTop <= count || p[-count].type != VAR_PRECODEPOS))
            VM_BAD_CODE("thread parameter count exceeds the pushed values");
        if (!target)
            VM_BAD_CODE("call of no code");
        // A function value may hold what is no script function (a builtin's handler).
        if (viaPointer && !Scr_IsFunctionStart(inst, target))
            VM_BAD_CODE("call of no script function");
        top = p;
        // A call's reference to its thread's self is taken with the thread, below.
        if (!selfOnStack) {
            self = VM_ThreadSelf(inst, localId);
            if (isThread)
                Scr_AddRefToObject(inst, self);
        }
        if (Scr_IsProfiling(inst))
            ProfileCharge(inst, inv);
        function_frame_t *caller = vm.current_frame;
        caller->fs.pos = pos;
        caller->fs.localVarCount = localVarCount;
        VM_CopyProfileData(caller->fs.profileData, fs.profileData);
        unsigned int thread;
        if (isThread) {
            thread = AllocThread(inst, self);
            caller->fs.top = top - count;
            caller->fs.startTop = startTop;
            startTop = top - count;
            fs.startTop = startTop;
            ++gThreadCount[inst];
        } else {
            thread = selfOnStack ? AllocChildThread(inst, self, localId)
                                 : Scr_AllocChildThreadAddingSelfRef<inst>(self, localId);
        }
        Scr_SetRunningFrame(inst, vm.function_count + 1);
        vm.current_frame->callSitePos = caller->fs.pos;
        vm.current_frame->fs.localId = thread;
        localId = thread;
        localVarCount = 0;
        pos = target;
        Scr_OpenFunctionProfile(inst, target, &fs.profileData);
        VM_SYNC_FRAME();
        break;
    }
    case OP_Pop:
        VM_READS(1);
        Release(inst, top);
        --top;
        break;
    case OP_SelectObject:
        VM_READS(1);
        Scr_SetFieldObjectValue(inst, pub.tempVariable, top);
        objectId = top->u.pointerValue;
        --top;
        break;
    case OP_CastBool:
        VM_READS(1);
        if (top->type == VAR_INTEGER)
            top->u.intValue = top->u.intValue != 0;
        else
            Scr_CastBool(inst, top);
        break;
    case OP_BoolNot:
        VM_READS(1);
        Scr_EvalBoolNot(inst, top);
        break;
    case OP_BitNot:
        VM_READS(1);
        Scr_EvalBoolComplement(inst, top);
        break;
    case OP_JumpIfFalseKeep:
    case OP_JumpIfTrueKeep: {
        VM_READS(1);
        if (top->type == VAR_INTEGER)
            top->u.intValue = top->u.intValue != 0;
        else
            Scr_CastBool(inst, top);
        const int16_t offset = ReadAligned<int16_t>(pos);
        if ((top->u.intValue != 0) == (opcode == OP_JumpIfTrueKeep))
            VM_JUMP(pos + offset);
        else
            --top;
        break;
    }
    case OP_Equal:
        VM_READS(2);
        Scr_EvalEquality(inst, top - 1, top);
        --top;
        break;
    case OP_NotEqual:
        VM_READS(2);
        Scr_EvalInequality(inst, top - 1, top);
        --top;
        break;
    case OP_Greater:
        VM_READS(2);
        Scr_EvalGreater(inst, top - 1, top);
        --top;
        break;
    case OP_LessEqual:
        VM_READS(2);
        Scr_EvalLessEqual(inst, top - 1, top);
        --top;
        break;
    case OP_GreaterEqual:
        VM_READS(2);
        Scr_EvalGreaterEqual(inst, top - 1, top);
        --top;
        break;
    case OP_ShiftLeft:
        VM_READS(2);
        Scr_EvalShiftLeft(inst, top - 1, top);
        --top;
        break;
    case OP_ShiftRight:
        VM_READS(2);
        Scr_EvalShiftRight(inst, top - 1, top);
        --top;
        break;
    case OP_Divide:
        VM_READS(2);
        Scr_EvalDivide(inst, top - 1, top);
        --top;
        break;
    case OP_Modulo:
        VM_READS(2);
        Scr_EvalMod(inst, top - 1, top);
        --top;
        break;
    case OP_Size:
        VM_READS(1);
        Scr_EvalSizeValue(inst, top);
        break;
    case OP_WaitTillMatch:
    case OP_WaitTill: {
        VM_READS(2);
        VM_SUSPENDABLE(2);
        // The match values lie below the name; their count follows the opcode.
        if (opcode == OP_WaitTillMatch && static_cast<uint8_t>(*pos) > top - 2 - startTop)
            VM_BAD_CODE("value stack underflow");
        unsigned int object, name;
        TakeObjectAndEventName(inst, top, "waittill", object, name);
        top -= 2;
        VM_SYNC();
        // The notify-list entry keeps the object's reference; the name's goes with it.
        VM_SuspendForNotify(inst, object, name);
        Scr_RemoveRefToObject(inst, object);
        SL_RemoveRefToString(name);
        goto suspended;
    }
    case OP_Notify: {
        VM_READS(2);
        VariableValue *const marker = FindCallMarker(top - 2, startTop + 1);
        if (!marker)
            VM_BAD_CODE("call marker missing");
        unsigned int object, name;
        TakeObjectAndEventName(inst, top, "notify", object, name);
        top -= 2;
        Scr_CheckNotifyWatches(inst, name, top, localId, localVarCount, pos);
        vm.current_frame->fs.pos = pos;
        VM_SYNC();
        fs.top = top + 2;
        VM_Notify(inst, object, name, top);
        pos = vm.current_frame->fs.pos;
        Scr_RemoveRefToObject(inst, object);
        SL_RemoveRefToString(name);
        while (top != marker) {
            Release(inst, top);
            --top;
        }
        --top;
        break;
    }
    case OP_EndOn: {
        VM_READS(2);
        unsigned int object, name;
        TakeObjectAndEventName(inst, top, "endon", object, name);
        top -= 2;
        VM_SYNC();
        VM_AddEndOn(inst, object, name);
        Scr_RemoveRefToObject(inst, object);
        SL_RemoveRefToString(name);
        break;
    }
    case OP_Switch: {
        VM_READS(1);
        const uint32_t offset = ReadAligned<uint32_t>(pos);
        const char *table = SkipAligned4(CodeOffset(pos, offset));
        uint32_t count;
        if (!VM_CaseTableInFunction(inst, inv, fs.pos, table, &count))
            VM_BAD_CODE("switch table outside the function");
        const char *entries = table + 4;
        uint32_t key;
        if (top->type == VAR_STRING) {
            key = top->u.stringValue;
        } else if (top->type == VAR_INTEGER) {
            if (!IsValidArrayIndex(inst, top->u.intValue))
                VmError(inst, va("switch index %d out of range", top->u.intValue));
            key = GetInternalVariableIndex(inst, top->u.intValue);
        } else {
            VmError(inst, va("cannot switch on %s", var_typename[top->type]));
            key = 0;
        }
        ASSERT(key || !count);
        VM_JUMP(count ? SwitchCaseTarget(entries, count, key, top->type == VAR_STRING) : entries);
        if (top->type == VAR_STRING)
            SL_RemoveRefToString(top->u.stringValue);
        --top;
        break;
    }
    case OP_EndSwitch: {
        // Its count is the table's, which follows it.
        uint32_t count;
        const char *table = SkipAligned4(pos);
        if (!VM_CaseTableInFunction(inst, inv, fs.pos, table, &count))
            VM_BAD_CODE("switch table outside the function");
        VM_JUMP(table + 4 + 8 * count);
        break;
    }
    case OP_MakeVector:
        VM_READS(3);
        // A failed cast has released the three values; the vector's slot holds undefined.
        fs.top = top - 2;
        Scr_CastVector(inst, top - 2);
        top -= 2;
        break;
    case OP_PushHash:
        VM_PUSH();
        top->type = VAR_HASH;
        top->u.hashValue = ReadAligned<uint32_t>(pos);
        break;
    case OP_PushUnitVector: {
        const int bits = ReadU8(pos);
        const float v[3] = {
            (bits & 0x20) ? 1.0f : (bits & 0x10) ? -1.0f : 0.0f,
            (bits & 0x08) ? 1.0f : (bits & 0x04) ? -1.0f : 0.0f,
            (bits & 0x02) ? 1.0f : (bits & 0x01) ? -1.0f : 0.0f,
        };
        VM_PUSH();
        PushNewVector(inst, top, v);
        break;
    }
    case OP_IsDefined: {
        VM_READS(1);
        int defined = 0;
        if (top->type == VAR_POINTER) {
            const int kind = GetObjectType(inst, top->u.pointerValue);
            defined = kind < VAR_DEAD_THREAD && kind != VAR_DEAD_ENTITY;
        } else {
            defined = top->type != VAR_UNDEFINED;
        }
        Release(inst, top);
        SetIntValue(top, defined);
        break;
    }
    case OP_VectorScale: {
        VM_READS(2);
        float scale = 0.0f;
        if (top[-1].type == VAR_FLOAT)
            scale = top[-1].u.floatValue;
        else if (top[-1].type == VAR_INTEGER)
            scale = static_cast<float>(top[-1].u.intValue);
        if (top->type != VAR_VECTOR || (top[-1].type != VAR_FLOAT && top[-1].type != VAR_INTEGER)) {
            // As an operator: both operands are released and the result slot reads undefined.
            const bool noVector = top->type != VAR_VECTOR;
            const char *typeName = var_typename[noVector ? top->type : top[-1].type];
            Release(inst, top);
            Release(inst, top - 1);
            top[-1] = Scr_UndefinedValue();
            VmError(inst, va(noVector ? "vector scale expecting vector, given %s)"
                                      : "vector scale expecting float, given %s)",
                             typeName));
        }
        const float *v = top->u.vectorValue;
        const float out[3] = {v[0] * scale, v[1] * scale, v[2] * scale};
        Release(inst, top);
        PushNewVector(inst, top - 1, out);
        --top;
        break;
    }
    case OP_AnglesToUp:
    case OP_AnglesToRight:
    case OP_AnglesToForward: {
        VM_READS(1);
        if (top->type != VAR_VECTOR)
            VmError(inst, va(opcode == OP_AnglesToUp      ? "anglestoup expecting vector, given %s)"
                             : opcode == OP_AnglesToRight ? "anglestoright expecting vector, given %s)"
                                                          : "anglestoforward expecting vector, given %s)",
                             var_typename[top->type]));
        vec3_t forward, right, up;
        AnglesToVectors(top->u.vectorValue, forward, right, up);
        Release(inst, top);
        PushNewVector(inst, top, opcode == OP_AnglesToUp ? up : opcode == OP_AnglesToRight ? right : forward);
        break;
    }
    case OP_AngleClamp180: {
        VM_READS(1);
        float angle = 0.0f;
        if (top->type == VAR_FLOAT)
            angle = top->u.floatValue;
        else if (top->type == VAR_INTEGER)
            angle = static_cast<float>(top->u.intValue);
        else
            VmError(inst, va("angleclamp180 expecting float, given %s)", var_typename[top->type]));
        SetFloat(top, AngleClamp180Float(angle));
        break;
    }
    case OP_VectorToAngles: {
        VM_READS(1);
        if (top->type != VAR_VECTOR)
            VmError(inst, va("vectorstoangle expecting vector, given %s)", var_typename[top->type]));
        vec3_t angles;
        Vec3ToAngles(top->u.vectorValue, angles);
        Release(inst, top);
        PushNewVector(inst, top, angles);
        break;
    }
    case OP_Abs:
        VM_READS(1);
        if (top->type == VAR_FLOAT)
            top->u.floatValue = top->u.floatValue * (top->u.floatValue < 0.0f ? -1.0f : 1.0f);
        else if (top->type == VAR_INTEGER)
            top->u.intValue = top->u.intValue * (top->u.intValue < 0 ? -1 : 1);
        else
            VmError(inst, va("abs expecting float or int, given %s)", var_typename[top->type]));
        break;
    case OP_GetTime:
        VM_PUSH();
        SetIntValue(top, level.time);
        break;
    case OP_GetDvar:
    case OP_GetDvarInt:
    case OP_GetDvarFloat:
    case OP_GetDvarVector:
    case OP_GetDvarColorRed:
    case OP_GetDvarColorGreen:
    case OP_GetDvarColorBlue:
    case OP_GetDvarColorAlpha: {
        VM_READS(1);
        const dvar_t *dvar = nullptr;
        bool byHash = false;
        VmGetDvarArgument(inst, top, &dvar, &byHash);
        const int hash = top->u.intValue;
        Release(inst, top);
        *top = Scr_UndefinedValue();
        switch (opcode) {
        case OP_GetDvar:
            top->type = VAR_STRING;
            top->u.stringValue = SL_GetString(Dvar_GetValueString(dvar), 0);
            break;
        case OP_GetDvarInt:
            SetIntValue(top, byHash ? Dvar_GetIntByHash(hash) : atoi(Dvar_GetValueString(dvar)));
            break;
        case OP_GetDvarFloat:
            SetFloat(top, byHash ? Dvar_GetFloatByHash(hash)
                                 : static_cast<float>(atof(Dvar_GetValueString(dvar))));
            break;
        case OP_GetDvarVector: {
            if (!dvar)
                VmError(inst, "Invalid Dvar passed GetDvarVector3D");
            if (Dvar_GetType(dvar) != DVAR_TYPE_FLOAT_3)
                VmError(inst, "dvar is not a 3d vector, but GetDvarVector3D has been called on it");
            vec3_t v;
            Dvar_GetVec3(dvar, v);
            PushNewVector(inst, top, v);
            break;
        }
        default: {
            float c = 0.0f;
            if (byHash) {
                c = opcode == OP_GetDvarColorRed     ? Dvar_GetColorRedByHash(hash)
                    : opcode == OP_GetDvarColorGreen ? Dvar_GetColorGreenByHash(hash)
                    : opcode == OP_GetDvarColorBlue  ? Dvar_GetColorBlueByHash(hash)
                                                     : Dvar_GetColorAlphaByHash(hash);
            } else if (dvar) {
                c = opcode == OP_GetDvarColorRed     ? Dvar_GetColorRed(dvar)
                    : opcode == OP_GetDvarColorGreen ? Dvar_GetColorGreen(dvar)
                    : opcode == OP_GetDvarColorBlue  ? Dvar_GetColorBlue(dvar)
                                                     : Dvar_GetColorAlpha(dvar);
            }
            SetFloat(top, c);
            break;
        }
        }
        break;
    }
    case OP_FirstArrayKey:
    case OP_NextArrayKey: {
        VM_READS(opcode == OP_NextArrayKey ? 2 : 1);
        if (top->type != VAR_POINTER || GetObjectType(inst, top->u.pointerValue) != VAR_ARRAY) {
            if (opcode == OP_NextArrayKey) {
                Release(inst, top);
                --top;
            }
            Release(inst, top);
            *top = Scr_UndefinedValue();
            fs.top = top;
            VmError(inst, "Object must be an array");
            break;
        }
        const unsigned int arrayId = top->u.pointerValue;
        VariableValue key;
        if (opcode == OP_FirstArrayKey) {
            key = Scr_GetArrayKeyOf(inst, arrayId, nullptr);
            Scr_RemoveRefToObject(inst, arrayId);
            *top = key;
        } else {
            key = Scr_GetArrayKeyOf(inst, arrayId, top - 1);
            Scr_RemoveRefToObject(inst, arrayId);
            --top;
            Release(inst, top);
            *top = key;
        }
        break;
    }
    case OP_ProfileStart: {
        VM_ROOM(1);
        auto *record = ReadAligned<scrProfileInfo_t *>(pos);
        if (Scr_IsProfiling(inst)) {
            ProfileCharge(inst, inv);
            scrVmProfileData_t &open = fs.profileData;
            if (open.profileInfoCount >= MAX_PROFILE_INFO)
                VM_BAD_CODE("too many open profile blocks");
            open.profileInfo[open.profileInfoCount++] = record;
            ++record->callCount;
        }
        *++top = Scr_UndefinedValue();
        break;
    }
    case OP_ProfileStop:
        VM_ROOM(1);
        if (Scr_IsProfiling(inst)) {
            ProfileCharge(inst, inv);
            if (fs.profileData.profileInfoCount)
                --fs.profileData.profileInfoCount;
        }
        *++top = Scr_UndefinedValue();
        break;
    case OP_PopUnlessCodePos:
        if (top->type == VAR_PRECODEPOS)
            VM_BAD_CODE("call marker in the way");
        if (top->type != VAR_CODEPOS) {
            Release(inst, top);
            --top;
        }
        break;
    case OP_Nop:
        break;
    case OP_ExitInterpreter:
        return VM_OUT_EXIT_INTERPRETER;
    case OP_PushEntity: {
        const uint32_t classnum = ReadAligned<uint32_t>(pos);
        const uint32_t entnum = ReadAligned<uint32_t>(pos);
        if (classnum >= CLASS_NUM_COUNT || entnum >= 0x10000)
            VM_BAD_CODE("entity operand out of range");
        // A class without entities has no entity list yet.
        const unsigned int id = gScrClassMap[inst][classnum].entArrayId
                                    ? FindEntityId(inst, static_cast<int>(entnum), classnum, 0)
                                    : 0;
        VM_PUSH();
        if (!id) {
            *top = Scr_UndefinedValue();
            fs.top = top;
            fs.pos = pos;
            VmError(inst, "unknown object");
            break;
        }
        PushObjectRef(inst, top, id);
        break;
    }
    case OP_PushObjectId: {
        const unsigned int id = ReadAligned<uint16_t>(pos);
        VM_PUSH();
        PushObjectRef(inst, top, id);
        break;
    }
    case OP_PushLocalByName:
        VM_PUSH();
        StoreEvaluated(top, Scr_EvalVariable(inst, FindVariable(inst, localId, ReadAligned<uint16_t>(pos))));
        break;
    case OP_LocalRefByName: {
        const unsigned int id = FindVariable(inst, localId, ReadAligned<uint16_t>(pos));
        if (!id)
            VmError(inst, "cannot create a new local variable in the debugger");
        fieldValueId = id;
        fieldIsObjectOrArray = false;
        break;
    }
    case OP_DevBlock: {
        const int16_t offset = ReadAligned<int16_t>(pos);
        if (scr_skip_devblock && Dvar_GetBool(scr_skip_devblock))
            VM_JUMP(pos + offset);
        break;
    }
    case OP_Breakpoint:
    case OP_Breakpoint2:
        if (!pub.developer)
            break;
        vm.current_frame->fs.pos = pos;
        inv.longCallReported = true;
        // The opcode the breakpoint stood on: a byte, which the loop runs in its place.
        opcode = Scr_DebuggerBreakpointHit(inst, opcode, top, localId, localVarCount, pos - 1);
        pos = vm.current_frame->fs.pos;
        VM_SYNC();
        return opcode;
    case OP_End:
    case OP_Return: {
        // The general end of a function: the loop ran the common returns itself (above the
        // stored top and position).
        if (opcode == OP_Return)
            VM_READS(1);
        if (Scr_IsProfiling(inst))
            ProfileCharge(inst, inv);
        VariableValue result;
        if (opcode == OP_Return) {
            result = *top;
            --top;
        } else {
            result = Scr_UndefinedValue();
        }
        const unsigned int parentId = VM_ParentLocalId(inst, localId);
        // A called function's frame marker lies above the thread's start; the outermost
        // function's values end at the start.
        const VariableValue *marker = top;
        while (marker > startTop && marker->type != VAR_CODEPOS)
            --marker;
        if (parentId ? marker == startTop : marker != startTop)
            VM_BAD_CODE("frame marker missing");
        // With no values to release between them, ending a called function's thread and
        // dropping the caller's reference to it are one call.
        const bool endAndDrop = parentId && top == marker;
        if (endAndDrop)
            Scr_KillThreadAndRemoveRef<inst>(localId);
        else
            Scr_KillThread(inst, localId);
        localVars -= localVarCount;
        while (top != marker) {
            Release(inst, top);
            --top;
        }
        Scr_SetRunningFrame(inst, vm.function_count - 1);
        if (parentId) {
            *top = result;
            if (!endAndDrop)
                Scr_RemoveRefToObject(inst, localId);
            pos = vm.current_frame->fs.pos;
            localVarCount = vm.current_frame->fs.localVarCount;
            localId = parentId;
            VM_CopyProfileData(fs.profileData, vm.current_frame->fs.profileData);
            break;
        }
        top[1] = result;
        goto thread_end;
    }
    case VM_OP_THREAD_END:
        goto thread_end;
    default:
        VM_CodeError(inst, va("CODE ERROR: unknown opcode %d", opcode));
    }
    VM_SYNC();
    return VM_OUT_NEXT;

suspended:
    if (Scr_IsProfiling(inst))
        ProfileCharge(inst, inv);
    // The thread's stack went into its saved record; the slot above startTop reads undefined.
    localId = fs.localId;
    top = startTop;
    top[1] = Scr_UndefinedValue();
    localVarCount = 0;
thread_end:
    if (!gThreadCount[inst]) {
        VM_SYNC();
        return VM_OUT_EXIT_THREAD;
    }
    --gThreadCount[inst];
    Scr_RemoveRefToObject(inst, localId);
    {
        const function_frame_t *frame = vm.current_frame;
        pos = frame->fs.pos;
        top = frame->fs.top;
        localId = frame->fs.localId;
        localVarCount = frame->fs.localVarCount;
        startTop = frame->fs.startTop;
        fs.profileData = frame->fs.profileData;
        *top = top[1];
    }
    VM_SYNC();
    return VM_OUT_NEXT;
}

template <scriptInstance_t Inst, bool Debug> static int VM_ExecuteLoop(VmInvocation &caller)
{
    constexpr scriptInstance_t inst = Inst;
    // The registers of the invocation live in this frame while the loop runs and go back to the
    // caller when it ends, also when an error unwinds it.
    VmInvocation inv = caller;
    struct WriteBack {
        VmInvocation &to;
        const VmInvocation &from;
        ~WriteBack() { to = from; }
    } writeBack{caller, inv};
    scrVmPub_t &vm = gScrVmPub[inst];
    scrVmGlob_t &glob = gScrVmGlob[inst];
    scrVarPub_t &pub = gScrVarPub[inst];
    function_stack_t &fs = gFs[inst];
    const int depth = gOpcodeDepth[inst];

    const char *pos = fs.pos;
    VariableValue *top = fs.top;
    // The frame's thread, local count and start live in gFs itself: the loop keeps no copy to store
    // (they are read from memory either way, having no register).
    unsigned int &localId = fs.localId;
    int &localVarCount = fs.localVarCount;
    VariableValue *&startTop = fs.startTop;
    unsigned int &objectId = inv.objectId;
    unsigned int &fieldValueId = inv.fieldValueId;
    bool &fieldIsObjectOrArray = inv.fieldIsObjectOrArray;
    unsigned int *&localVars = vm.localVars;
    // vm.maxstack, at its fixed address: no register or stack slot holds it.
    VariableValue *const maxstack = &vm.stack[SCR_VM_STACK_SIZE - 1];
    unsigned int *const lastLocal = &glob.localVarsStack[SCR_LOCAL_VARS_STACK_SIZE - 1];

    int opcode = 0;
    int &history = g_opcodeHistory[inst][depth];
    unsigned int returnTo = 0; // the calling thread of a common return

    // The threaded dispatch: every instruction run inline ends by jumping through this table, one
    // row an opcode; the rest, and the bytes that are no opcode, run out of the loop.
    static const void *const dispatchTable[] = {
        &&op_End, // OP_End
        &&op_Return, // OP_Return
        &&op_PushUndefined, // OP_PushUndefined
        &&op_PushZero, // OP_PushZero
        &&op_PushByte, // OP_PushByte
        &&op_PushNegByte, // OP_PushNegByte
        &&op_PushShort, // OP_PushShort
        &&op_PushNegShort, // OP_PushNegShort
        &&op_PushInt, // OP_PushInt
        &&op_PushFloat, // OP_PushFloat
        &&op_OutOfLine, // OP_PushString
        &&op_OutOfLine, // OP_PushLocString
        &&op_OutOfLine, // OP_PushVector
        &&op_OutOfLine, // OP_SelectLevel
        &&op_OutOfLine, // OP_SelectAnim
        &&op_OutOfLine, // OP_PushSelf
        &&op_OutOfLine, // OP_PushLevel
        &&op_OutOfLine, // OP_PushGame
        &&op_OutOfLine, // OP_PushAnim
        &&op_OutOfLine, // OP_PushAnimation
        &&op_OutOfLine, // OP_SelectGameRef
        &&op_OutOfLine, // OP_PushFunction
        &&op_OutOfLine, // OP_CreateLocal
        &&op_BindParams, // OP_BindParams
        &&op_OutOfLine, // OP_RemoveLocals
        &&op_PushLocal, // OP_PushLocal
        &&op_OutOfLine, // OP_EvalArray
        &&op_OutOfLine, // OP_LocalArrayRef
        &&op_OutOfLine, // OP_ArrayRef
        &&op_OutOfLine, // OP_ClearArrayEntry
        &&op_OutOfLine, // OP_PushEmptyArray
        &&op_OutOfLine, // OP_SelectSelf
        &&op_OutOfLine, // OP_PushField
        &&op_OutOfLine, // OP_FieldRef
        &&op_OutOfLine, // OP_ClearField
        &&op_OutOfLine, // OP_BindOptionalParam
        &&op_OutOfLine, // OP_BindWaittillArg
        &&op_OutOfLine, // OP_ClearParams
        &&op_CheckParams, // OP_CheckParams
        &&op_LocalRef, // OP_LocalRef
        &&op_Assign, // OP_Assign
        &&op_OutOfLine, // OP_CallBuiltin
        &&op_OutOfLine, // OP_CallBuiltinMethod
        &&op_OutOfLine, // OP_Wait
        &&op_OutOfLine, // OP_WaitTillFrameEnd
        &&op_PushMarker, // OP_PushCallMarker
        &&op_Call, // OP_Call
        &&op_OutOfLine, // OP_CallPointer
        &&op_OutOfLine, // OP_CallMethod
        &&op_OutOfLine, // OP_CallMethodPointer
        &&op_OutOfLine, // OP_Thread
        &&op_OutOfLine, // OP_ThreadPointer
        &&op_OutOfLine, // OP_MethodThread
        &&op_OutOfLine, // OP_MethodThreadPointer
        &&op_OutOfLine, // OP_Pop
        &&op_OutOfLine, // OP_SelectObject
        &&op_OutOfLine, // OP_CastBool
        &&op_OutOfLine, // OP_BoolNot
        &&op_OutOfLine, // OP_BitNot
        &&op_JumpIfFalse, // OP_JumpIfFalse
        &&op_JumpIfTrue, // OP_JumpIfTrue
        &&op_OutOfLine, // OP_JumpIfFalseKeep
        &&op_OutOfLine, // OP_JumpIfTrueKeep
        &&op_Jump, // OP_Jump
        &&op_OutOfLine, // OP_Unused64
        &&op_IncDec, // OP_Inc
        &&op_IncDec, // OP_Dec
        &&op_BitOr, // OP_BitOr
        &&op_BitXor, // OP_BitXor
        &&op_BitAnd, // OP_BitAnd
        &&op_OutOfLine, // OP_Equal
        &&op_OutOfLine, // OP_NotEqual
        &&op_Less, // OP_Less
        &&op_OutOfLine, // OP_Greater
        &&op_OutOfLine, // OP_LessEqual
        &&op_OutOfLine, // OP_GreaterEqual
        &&op_OutOfLine, // OP_ShiftLeft
        &&op_OutOfLine, // OP_ShiftRight
        &&op_Add, // OP_Add
        &&op_Subtract, // OP_Subtract
        &&op_Multiply, // OP_Multiply
        &&op_OutOfLine, // OP_Divide
        &&op_OutOfLine, // OP_Modulo
        &&op_OutOfLine, // OP_Size
        &&op_OutOfLine, // OP_WaitTillMatch
        &&op_OutOfLine, // OP_WaitTill
        &&op_OutOfLine, // OP_Notify
        &&op_OutOfLine, // OP_EndOn
        &&op_PushMarker, // OP_PushArgsMarker
        &&op_OutOfLine, // OP_Switch
        &&op_OutOfLine, // OP_EndSwitch
        &&op_OutOfLine, // OP_MakeVector
        &&op_OutOfLine, // OP_PushHash
        &&op_OutOfLine, // OP_WaitRealTime
        &&op_OutOfLine, // OP_PushUnitVector
        &&op_OutOfLine, // OP_IsDefined
        &&op_OutOfLine, // OP_VectorScale
        &&op_OutOfLine, // OP_AnglesToUp
        &&op_OutOfLine, // OP_AnglesToRight
        &&op_OutOfLine, // OP_AnglesToForward
        &&op_OutOfLine, // OP_AngleClamp180
        &&op_OutOfLine, // OP_VectorToAngles
        &&op_OutOfLine, // OP_Abs
        &&op_OutOfLine, // OP_GetTime
        &&op_OutOfLine, // OP_GetDvar
        &&op_OutOfLine, // OP_GetDvarInt
        &&op_OutOfLine, // OP_GetDvarFloat
        &&op_OutOfLine, // OP_GetDvarVector
        &&op_OutOfLine, // OP_GetDvarColorRed
        &&op_OutOfLine, // OP_GetDvarColorGreen
        &&op_OutOfLine, // OP_GetDvarColorBlue
        &&op_OutOfLine, // OP_GetDvarColorAlpha
        &&op_OutOfLine, // OP_FirstArrayKey
        &&op_OutOfLine, // OP_NextArrayKey
        &&op_OutOfLine, // OP_ProfileStart
        &&op_OutOfLine, // OP_ProfileStop
        &&op_OutOfLine, // OP_PopUnlessCodePos
        &&op_OutOfLine, // OP_Nop
        &&op_OutOfLine, // OP_ExitInterpreter
        &&op_OutOfLine, // OP_PushEntity
        &&op_OutOfLine, // OP_PushObjectId
        &&op_OutOfLine, // OP_PushLocalByName
        &&op_OutOfLine, // OP_LocalRefByName
        &&op_OutOfLine, // OP_DevBlock
        &&op_OutOfLine, // OP_Unused124
        &&op_OutOfLine, // OP_Breakpoint
        &&op_OutOfLine, // OP_Breakpoint2
        // 127-255: no opcode.
        &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine,
        &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine,
        &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine,
        &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine,
        &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine,
        &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine,
        &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine,
        &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine,
        &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine,
        &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine,
        &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine,
        &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine,
        &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine,
        &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine,
        &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine,
        &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine, &&op_OutOfLine,
        &&op_OutOfLine,
    };
    static_assert(sizeof(dispatchTable) / sizeof(dispatchTable[0]) == 256, "a row for every byte value");

    VM_SYNC();
    if (Debug && inv.pendingOpcode >= 0) {
        opcode = inv.pendingOpcode;
        inv.pendingOpcode = -1;
        goto dispatch;
    }
    for (;;) {
    checks: __attribute__((unused));
        // The per-instruction checks run in checking builds and under the debugger.
        if (VM_CHECKING_BUILD || Debug) {
            ASSERT(!pub.error_message && !pub.error_index);
            ASSERT(!vm.outparamcount && !vm.inparamcount);
            if (Debug && g_scrDebuggerActive[inst]) {
                if (Scr_IsDebuggerBreakRequested(inst))
                    Scr_DebuggerBreakRequested(inst, pos);
                Scr_CheckWatches(inst, top, localId, localVarCount, pos);
                pos = Scr_GetDebuggerResumePos(inst, pos);
                VM_SYNC_FRAME();
            }
        }

        opcode = static_cast<uint8_t>(*pos++);
    dispatch:
        // The instructions of loops, expressions and plain calls run inline; the rest store the
        // registers first and run out of the loop.
        VM_COUNT();
        goto *dispatchTable[opcode];
    VM_CASE(PushUndefined)
        VM_INLINE_PUSH();
        *top = Scr_UndefinedValue();
        VM_NEXT();
    VM_CASE(PushZero)
        VM_INLINE_PUSH();
        SetIntValue(top, 0);
        VM_NEXT();
    VM_CASE(PushByte)
        VM_INLINE_PUSH();
        SetIntValue(top, ReadU8(pos));
        VM_NEXT();
    VM_CASE(PushNegByte)
        VM_INLINE_PUSH();
        SetIntValue(top, -static_cast<int>(ReadU8(pos)));
        VM_NEXT();
    VM_CASE(PushShort)
        VM_INLINE_PUSH();
        SetIntValue(top, ReadAligned<uint16_t>(pos));
        VM_NEXT();
    VM_CASE(PushNegShort)
        VM_INLINE_PUSH();
        SetIntValue(top, -static_cast<int>(ReadAligned<uint16_t>(pos)));
        VM_NEXT();
    VM_CASE(PushInt)
        VM_INLINE_PUSH();
        SetIntValue(top, ReadAligned<int32_t>(pos));
        VM_NEXT();
    VM_CASE(PushFloat)
        VM_INLINE_PUSH();
        SetFloat(top, ReadAligned<float>(pos));
        VM_NEXT();
    op_PushMarker:
        VM_INLINE_PUSH();
        top->type = VAR_PRECODEPOS;
        top->u.codePosValue = pos;
        VM_NEXT();
    VM_CASE(PushLocal) {
        unsigned int id;
        VM_INLINE_LOCAL(id);
        if (top >= maxstack) [[unlikely]] {
            VM_SYNC_AT(pos - 1, top);
            VM_BAD_CODE("value stack overflow");
        }
        const ChildVariableValue &child = gScrVarGlob[inst].childVariableValue[id];
        const int type = child.type;
        // Stored above the top before it moves: no register holds the new top meanwhile.
        if (IsPlainType(type)) {
            top[1].type = type;
            top[1].u = child.value.u;
            ++top;
            VM_NEXT();
        }
        VM_SYNC_AT(pos - 1, top);
        ++top;
        StoreEvaluated(top, Scr_EvalVariable(inst, id));
        VM_NEXT();
    }
    VM_CASE(LocalRef) {
        unsigned int id;
        VM_INLINE_LOCAL(id);
        fieldValueId = id;
        fieldIsObjectOrArray = false;
        // A local's reference is most often assigned or stepped right after: a plain value into a
        // plain variable, or the step of an int, then runs here with the id at hand, after the
        // checks of the instruction (the loop with per-instruction checks runs the two one by one).
        if constexpr (!VM_CHECKING_BUILD && !Debug) {
            const int next = static_cast<uint8_t>(*pos);
            if (next == OP_Assign) {
                if (top > startTop && VM_IsChildId(inst, id)) {
                    ChildVariableValue &child = gScrVarGlob[inst].childVariableValue[id];
                    if (IsPlainType(top->type) && IsPlainType(child.type)) {
                        ++pos;
                        child.type = static_cast<uint8_t>(top->type);
                        child.value.u = top->u;
                        --top;
                        VM_NEXT_AFTER(2);
                    }
                }
            } else if (next == OP_Inc) {
                if (top < maxstack && VM_IsChildId(inst, id)) {
                    ChildVariableValue &child = gScrVarGlob[inst].childVariableValue[id];
                    if (child.type == VAR_INTEGER) {
                        ++pos;
                        ++child.value.u.intValue;
                        VM_NEXT_AFTER(2);
                    }
                }
            }
        }
        VM_NEXT();
    }
    VM_CASE(Assign) {
        VM_INLINE_READS(1);
        // A plain value into a plain variable in place (which is then a valid field reference).
        if (VM_IsChildId(inst, fieldValueId)) {
            ChildVariableValue &child = gScrVarGlob[inst].childVariableValue[fieldValueId];
            if (IsPlainType(top->type) && IsPlainType(child.type)) {
                child.type = static_cast<uint8_t>(top->type);
                child.value.u = top->u;
                --top;
                VM_NEXT();
            }
        }
        if (!VM_IsFieldRef(inst, fieldValueId)) [[unlikely]]
            VM_INLINE_BAD_CODE("assignment to no variable");
        ChildVariableValue &child = gScrVarGlob[inst].childVariableValue[fieldValueId];
        VM_SYNC_AT(pos, top);
        if (!fieldValueId) {
            Scr_RecordPlace(inst, pos);
            SetEntityFieldValue(inst, top);
        } else if (top->type == VAR_UNDEFINED && fieldIsObjectOrArray) {
            if (child.parentId != objectId)
                VM_BAD_CODE("assignment to no variable");
            RemoveVariableValue(inst, objectId, fieldValueId);
        } else {
            SetVariableValue(inst, fieldValueId, top);
        }
        --top;
        VM_NEXT();
    }
    // One copy for each of the two, so the branch tests a constant.
// The jump taken goes on at taken, with pos at the offset.
#define VM_INLINE_JUMP_IF(jumpWhen, taken)                                                                         \
    do {                                                                                                           \
        VM_INLINE_READS(1);                                                                                        \
        bool ok;                                                                                                   \
        const bool value = VmIsTrue(top, ok);                                                                      \
        if (!ok) [[unlikely]] {                                                                                    \
            VM_SYNC_AT(pos, top);                                                                                  \
            const int type = top->type;                                                                            \
            Release(inst, top);                                                                                    \
            *top = Scr_UndefinedValue();                                                                           \
            VmError(inst, va("cannot cast %s to bool", var_typename[type]));                                       \
        }                                                                                                          \
        if (value == (jumpWhen))                                                                                   \
            goto taken;                                                                                            \
        (void)ReadAligned<int16_t>(pos);                                                                           \
        --top;                                                                                                     \
        VM_NEXT();                                                                                                 \
    } while (0)
#define VM_INLINE_JUMP_TAKEN()                                                                                     \
    do {                                                                                                           \
        const char *const at = pos;                                                                                \
        const int16_t offset = ReadAligned<int16_t>(pos);                                                          \
        VM_INLINE_JUMP(at, pos + offset);                                                                          \
        --top;                                                                                                     \
        VM_NEXT();                                                                                                 \
    } while (0)
    VM_CASE(JumpIfFalse)
        VM_INLINE_JUMP_IF(false, jump_if_false_taken);
    jump_if_false_taken:
        VM_INLINE_JUMP_TAKEN();
    VM_CASE(JumpIfTrue)
        VM_INLINE_JUMP_IF(true, jump_if_true_taken);
    jump_if_true_taken:
        VM_INLINE_JUMP_TAKEN();
#undef VM_INLINE_JUMP_TAKEN
#undef VM_INLINE_JUMP_IF
    VM_CASE(Jump) {
        const char *const at = pos;
        const int16_t offset = ReadAligned<int16_t>(pos);
        VM_INLINE_JUMP(at, pos + offset);
        VM_NEXT();
    }
    op_IncDec: {
        if (top >= maxstack) [[unlikely]]
            VM_INLINE_BAD_CODE("value stack overflow");
        // An int variable in place (which is then a valid field reference).
        if (VM_IsChildId(inst, fieldValueId)) {
            ChildVariableValue &child = gScrVarGlob[inst].childVariableValue[fieldValueId];
            if (child.type == VAR_INTEGER) {
                if (opcode == OP_Inc)
                    ++child.value.u.intValue;
                else
                    --child.value.u.intValue;
                VM_NEXT();
            }
        }
        if (!VM_IsFieldRef(inst, fieldValueId)) [[unlikely]]
            VM_INLINE_BAD_CODE("assignment to no variable");
        VM_SYNC_AT(pos, top);
        VariableValue value = Scr_EvalVariableField(inst, fieldValueId);
        if (value.type != VAR_INTEGER) {
            Release(inst, &value);
            VmError(inst, va(opcode == OP_Inc ? "++ must be applied to an int (applied to %s)"
                                              : "-- must be applied to an int (applied to %s)",
                             var_typename[value.type]));
        }
        value.u.intValue += opcode == OP_Inc ? 1 : -1;
        if (fieldValueId) {
            AssignVariable(inst, fieldValueId, &value);
        } else {
            top[1] = value;
            SetEntityFieldValue(inst, top + 1);
        }
        VM_NEXT();
    }
    VM_CASE(BitOr)
        VM_INLINE_INT_OPERATOR(a | b, Scr_EvalOr);
        VM_NEXT();
    VM_CASE(BitXor)
        VM_INLINE_INT_OPERATOR(a ^ b, Scr_EvalExOr);
        VM_NEXT();
    VM_CASE(BitAnd)
        VM_INLINE_INT_OPERATOR(a & b, Scr_EvalAnd);
        VM_NEXT();
    VM_CASE(Less) {
        VM_INLINE_READS(2);
        if (top[-1].type == VAR_INTEGER && top->type == VAR_INTEGER) {
            const int less = top[-1].u.intValue < top->u.intValue;
            --top;
            top->u.intValue = less;
            VM_COMPARE_THEN_JUMP(less);
            VM_NEXT();
        }
        VM_SYNC_AT(pos, top);
        VM_EvalOperator<Scr_EvalLess>(inst, top);
        --top;
        VM_NEXT();
    }
    VM_CASE(Add)
        VM_INLINE_INT_OPERATOR(static_cast<int>(static_cast<unsigned int>(a) + static_cast<unsigned int>(b)),
                               Scr_EvalPlus);
        VM_NEXT();
    VM_CASE(Subtract)
        VM_INLINE_INT_OPERATOR(static_cast<int>(static_cast<unsigned int>(a) - static_cast<unsigned int>(b)),
                               Scr_EvalMinus);
        VM_NEXT();
    VM_CASE(Multiply)
        VM_INLINE_INT_OPERATOR(static_cast<int>(static_cast<unsigned int>(a) * static_cast<unsigned int>(b)),
                               Scr_EvalMultiply);
        VM_NEXT();
    VM_CASE(End)
        // The common ends of a called function, not profiled, with no values above its frame
        // marker but the result: their checks cannot fail. An end's undefined result goes above
        // the marker first, so both leave the same way; the rest ends out of the loop.
        if (top > startTop && top < maxstack && top->type == VAR_CODEPOS && !Scr_IsProfiling(inst)) {
            returnTo = VM_ParentLocalId(inst, localId);
            if (returnTo) {
                VM_SYNC_AT(pos, top);
                ++top;
                *top = Scr_UndefinedValue();
                goto return_to_caller;
            }
        }
        VM_SYNC_AT(pos, top);
        goto out_of_line;
    VM_CASE(Return)
        // (The slot below the top lies above the start; formed as an address, since the top may
        // be the stack's first slot.)
        if (reinterpret_cast<uintptr_t>(top) - sizeof(VariableValue) > reinterpret_cast<uintptr_t>(startTop) &&
            top[-1].type == VAR_CODEPOS && !Scr_IsProfiling(inst)) {
            returnTo = VM_ParentLocalId(inst, localId);
            if (returnTo) {
                VM_SYNC_AT(pos, top);
                goto return_to_caller;
            }
        }
        VM_SYNC_AT(pos, top);
        goto out_of_line;
    return_to_caller: {
        // The result stays in its slot while the thread ends (nothing there touches the value
        // stack) and then replaces the marker.
        Scr_KillThreadAndRemoveRef<inst>(localId);
        localVars -= localVarCount;
        // Field by field: the result's halves were often just stored one by one.
        top[-1].type = top->type;
        top[-1].u = top->u;
        --top;
        const function_frame_t *const frame = VM_LeaveFrame(inst);
        pos = frame->fs.pos;
        localVarCount = frame->fs.localVarCount;
        localId = returnTo;
        VM_CopyProfileData(fs.profileData, frame->fs.profileData);
        VM_SYNC_FRAME();
        VM_NEXT();
    }
#define VM_CHECK_PARAMS_FAILS()                                                                                    \
    do {                                                                                                           \
        fs.pos = pos;                                                                                              \
        fs.top = top;                                                                                              \
        history = OP_CheckParams;                                                                                  \
    } while (0)
    VM_CASE(BindParams) {
        VM_SYNC_AT(pos, top);
        const int count = ReadU8(pos);
        if (lastLocal - localVars < count)
            VM_BAD_CODE("too many local variables");
        // The names are aligned 16-bit words, one after another.
        pos = reinterpret_cast<const char *>((reinterpret_cast<uintptr_t>(pos) + 1) & ~uintptr_t{1});
        top = Scr_NewLocals<inst>(localId, pos, count, localVars + 1, top, startTop);
        pos += 2 * count;
        localVars += count;
        localVarCount += count;
        opcode = OP_CheckParams;
        goto check_params;
    }
    VM_CASE(CheckParams)
        VM_SYNC_AT(pos, top);
    check_params:
        // After a binding, position, top and history are those of the checks only where one fails.
        if (top->type != VAR_PRECODEPOS) [[unlikely]] {
            VM_CHECK_PARAMS_FAILS();
            VmError(inst, "function called with too many parameters");
        }
        if (pub.numScriptValues > 62336 ||
            pub.numScriptObjects > (inst == SCRIPTINSTANCE_SERVER ? 21376 : 13184)) [[unlikely]] {
            VM_CHECK_PARAMS_FAILS();
            Scr_TerminalError(inst, va("Exceeded maximum number of %s script variables",
                                       inst == SCRIPTINSTANCE_SERVER ? "server" : "client"));
        }
        top->type = VAR_CODEPOS;
        VM_NEXT();
    VM_CASE(Call) {
        VM_SYNC_AT(pos, top);
        // The plain call, the most common, with the steps of the other seven left out: the
        // generic case out of the loop with no pointer, method or thread, which also runs the
        // profiled call.
        if (Scr_IsProfiling(inst)) [[unlikely]]
            goto out_of_line;
        VM_CheckLongCall(inst, inv, pos);
        ++pos; // the parameter count, read only by thread calls
        const char *const target = ReadAligned<const char *>(pos);
        VM_READS(0);
        if (vm.function_count >= MAX_VM_STACK_DEPTH - 1)
            VmError(inst, "script stack overflow (too many embedded function calls)");
        if (!target)
            VM_BAD_CODE("call of no code");
        const unsigned int self = VM_ThreadSelf(inst, localId);
        function_frame_t *caller = vm.current_frame;
        caller->fs.pos = pos;
        caller->fs.localVarCount = localVarCount;
        VM_CopyProfileData(caller->fs.profileData, fs.profileData);
        const unsigned int thread = Scr_AllocChildThreadAddingSelfRef<inst>(self, localId);
        function_frame_t *const callee = VM_EnterFrame(inst);
        callee->callSitePos = pos;
        callee->fs.localId = thread;
        localId = thread;
        localVarCount = 0;
        pos = target;
        // Not profiling: the called function opens no profile record.
        fs.profileData.profileInfoCount = 0;
        VM_SYNC_FRAME();
        VM_NEXT();
    }
    op_OutOfLine:
        VM_SYNC_AT(pos, top);
        goto out_of_line;

    out_of_line: {
        const int out = VM_ExecuteOutOfLine<Inst, Debug>(inv, opcode);
        if (out == VM_OUT_EXIT_THREAD)
            return VM_EXIT_THREAD;
        if (out == VM_OUT_EXIT_INTERPRETER)
            return VM_EXIT_INTERPRETER;
        pos = fs.pos;
        top = fs.top;
        localId = fs.localId;
        localVarCount = fs.localVarCount;
        startTop = fs.startTop;
        if (out != VM_OUT_NEXT) {
            opcode = out;
            if (!Debug && g_scrDebuggerActive[inst]) {
                inv.pendingOpcode = opcode;
                return VM_EXIT_DEBUGGER;
            }
            goto dispatch;
        }
        VM_DEBUGGER_HANDOVER();
    }
    }
#undef VM_SYNC_FRAME
#undef VM_SYNC
}
