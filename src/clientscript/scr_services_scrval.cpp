#include "clientscript/scr_services_scrval.h"

#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "qcommon/com_error.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"

// No script frame runs before the VM exists: a recoverable error outside a frame ends the map as
// a runtime error, and under the debugger's evaluate flag it stays pending.
static char g_errorMessageBuf[1024];

static void Scr_CopyErrorMessage(scriptInstance_t inst, const char *error)
{
    if (gScrVarPub[inst].error_message)
        return;
    I_strlcpy(g_errorMessageBuf, error, sizeof(g_errorMessageBuf));
    gScrVarPub[inst].error_message = g_errorMessageBuf;
}

static void Scr_RaiseError(scriptInstance_t inst, bool terminal)
{
    if (gScrVarPub[inst].evaluate && !terminal)
        return;
    Com_Error(terminal ? ERR_SCRIPT_COMPILE : ERR_SCRIPT, "\x15%s script runtime error\n%s\n",
              inst ? "client" : "server", gScrVarPub[inst].error_message);
}

void Scr_Error(scriptInstance_t inst, const char *error, bool force_terminal)
{
    Scr_CopyErrorMessage(inst, error);
    Scr_RaiseError(inst, force_terminal);
}

void Scr_ParamError(scriptInstance_t inst, unsigned int paramIndex, const char *error)
{
    gScrVarPub[inst].error_index = static_cast<int>(paramIndex) + 1;
    Scr_CopyErrorMessage(inst, error);
    Scr_RaiseError(inst, false);
}

void Scr_ObjectError(scriptInstance_t inst, const char *error)
{
    gScrVarPub[inst].error_index = -1;
    Scr_CopyErrorMessage(inst, error);
    Scr_RaiseError(inst, false);
}

// Values pushed by native code, consumed by nobody until the VM exists.
namespace {
enum : int {
    SCR_STANDIN_STACK_SIZE = 64,
};
struct ScrStandInStack {
    VariableValue slots[SCR_STANDIN_STACK_SIZE];
    int count;
};
ScrStandInStack s_standInStack[SCRIPT_INSTANCE_MAX];
} // namespace

static void Scr_StandInPush(scriptInstance_t inst, const VariableValue &value)
{
    ScrStandInStack &stack = s_standInStack[inst];
    if (stack.count == SCR_STANDIN_STACK_SIZE) {
        Scr_RemoveRefToValue(inst, &stack.slots[0]);
        std::memmove(stack.slots, stack.slots + 1, sizeof(stack.slots[0]) * (SCR_STANDIN_STACK_SIZE - 1));
        --stack.count;
    }
    stack.slots[stack.count++] = value;
}

static VariableValue Scr_StandInPop(scriptInstance_t inst)
{
    ScrStandInStack &stack = s_standInStack[inst];
    ASSERT(stack.count > 0);
    return stack.slots[--stack.count];
}

void Scr_AddValue(scriptInstance_t inst, const VariableValue *value)
{
    Scr_AddRefToValue(inst, value);
    Scr_StandInPush(inst, *value);
}

void Scr_MakeArray(scriptInstance_t inst)
{
    VariableValue value;
    value.type = VAR_POINTER;
    value.u.pointerValue = Scr_AllocArray(inst);
    Scr_StandInPush(inst, value);
}

void Scr_AddArray(scriptInstance_t inst)
{
    const VariableValue value = Scr_StandInPop(inst);
    ScrStandInStack &stack = s_standInStack[inst];
    ASSERT(stack.count > 0 && stack.slots[stack.count - 1].type == VAR_POINTER);
    const unsigned int array = stack.slots[stack.count - 1].u.pointerValue;
    const unsigned int id = GetNewArrayVariable(inst, array, static_cast<int>(GetArraySize(inst, array)));
    SetNewVariableValue(inst, id, &value);
}

void Scr_AddArrayStringIndexed(scriptInstance_t inst, unsigned int stringValue)
{
    const VariableValue value = Scr_StandInPop(inst);
    ScrStandInStack &stack = s_standInStack[inst];
    ASSERT(stack.count > 0 && stack.slots[stack.count - 1].type == VAR_POINTER);
    const unsigned int id = GetNewVariable(inst, stack.slots[stack.count - 1].u.pointerValue, stringValue);
    SetNewVariableValue(inst, id, &value);
}

// No game entity exists, so no native field takes a write or gives a value.
bool Scr_SetEntityField(scriptInstance_t, unsigned int, unsigned int, int, unsigned int, VariableValue *)
{
    return false;
}

VariableValue Scr_GetEntityField(scriptInstance_t, unsigned int, unsigned int, int, unsigned int)
{
    VariableValue value;
    value.type = VAR_UNDEFINED;
    value.u.intValue = 0;
    return value;
}

// No thread waits on anything before the VM runs.
void Scr_CancelNotifyList(scriptInstance_t, unsigned int)
{
}

void VM_CancelNotify(scriptInstance_t, unsigned int, unsigned int)
{
}

void Scr_InitVmState(scriptInstance_t inst)
{
    s_standInStack[inst].count = 0;
}

void Scr_ClearVmError(scriptInstance_t)
{
}

// Canonical strings: ids in first-come order from 1, texts compared case-sensitively.
namespace {
enum : int {
    CANONICAL_STRING_TABLE_SIZE = 13500,
    CANONICAL_TEXT_POOL_SIZE = 1 << 18,
};
const char *s_canonicalStringTable[CANONICAL_STRING_TABLE_SIZE];
unsigned int s_canonicalStringTableCount = 1;
char s_canonicalTextPool[CANONICAL_TEXT_POOL_SIZE];
int s_canonicalTextPoolUsed;
} // namespace

unsigned int Scr_GetCanonicalStringIndex(const char *str, bool keepText)
{
    for (unsigned int id = 1; id < s_canonicalStringTableCount; ++id) {
        if (!strcmp(s_canonicalStringTable[id], str))
            return id;
    }
    if (s_canonicalStringTableCount >= CANONICAL_STRING_TABLE_SIZE - 1)
        Com_Error(ERR_FATAL, "Exceeded canonical string table limits\n");
    const char *text = str;
    if (!keepText) {
        const int len = static_cast<int>(strlen(str)) + 1;
        if (s_canonicalTextPoolUsed + len > CANONICAL_TEXT_POOL_SIZE)
            Com_Error(ERR_FATAL, "Exceeded canonical string table limits\n");
        char *copy = s_canonicalTextPool + s_canonicalTextPoolUsed;
        std::memcpy(copy, str, len);
        s_canonicalTextPoolUsed += len;
        text = copy;
    }
    s_canonicalStringTable[s_canonicalStringTableCount] = text;
    return s_canonicalStringTableCount++;
}

const char *Scr_GetCanonicalString(unsigned int canonId)
{
    ASSERT(canonId && canonId < s_canonicalStringTableCount);
    return s_canonicalStringTable[canonId];
}

// The temporary memory of the thread that loads scripts.
namespace {
enum : int {
    TEMP_MEMORY_SIZE = 65536,
};
char s_tempMemory[TEMP_MEMORY_SIZE];
int s_tempMemoryPos;
} // namespace

void *TempMalloc(int size)
{
    ASSERT(size >= 0);
    if (s_tempMemoryPos + size > TEMP_MEMORY_SIZE)
        Com_Error(ERR_DROP, "Hunk_UserAlloc: out of temporary script memory");
    char *p = s_tempMemory + s_tempMemoryPos;
    s_tempMemoryPos += size;
    return p;
}

void TempMemorySetPos(char *pos)
{
    ASSERT(pos >= s_tempMemory && pos <= s_tempMemory + s_tempMemoryPos);
    s_tempMemoryPos = static_cast<int>(pos - s_tempMemory);
}

// No animation tree is built before scripts load.
XAnim_s *Scr_GetAnims(scriptInstance_t, unsigned int)
{
    return nullptr;
}

unsigned int Scr_GetLoadChecksum(scriptInstance_t)
{
    return 0;
}

void Scr_Deadcode_f()
{
}

void Scr_FindCycles_f()
{
}

void Scr_CheckLeaks(scriptInstance_t inst)
{
    gScrVarDebugPub[inst] = nullptr;
}
