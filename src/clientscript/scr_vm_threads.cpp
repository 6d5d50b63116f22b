/*
 * Saves suspended script call chains into records, files them under a time tick or an object's
 * event name, and puts them back on the interpreter's stack when due. A chain is keyed by its
 * start thread, and its record sits in the time array, in an object's notify list, or in the start
 * thread itself when parked. A notify moves its waiters to the current tick's list, which
 * Scr_RunCurrentThreads drains through VM_Resume. The pause array mirrors the notify registrations
 * from the waiting side, so the two must change together. Scr_InitSystem creates these root arrays
 * and Scr_ShutdownSystem empties them.
 */
#include "clientscript/scr_vm_threads.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_operators.h"
#include "clientscript/scr_debugger.h"
#include "clientscript/scr_debuginfo.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_vardebug.h"
#include "clientscript/scr_source.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_internal.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_scr_const.h"
#include "game/g_local.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

// Per instance, the millisecond clock at the end of the last Scr_RunCurrentThreads pass. VM_Resume
// charges the time since then against a millisecond wait, so a new value here changes how much of
// a pending wait counts as elapsed.
static int s_lastRunTime[SCRIPT_INSTANCE_MAX];

void Scr_SetLastRunTime(scriptInstance_t inst, int ms)
{
    s_lastRunTime[inst] = ms;
}

// An interpreter invocation; its time counts as time in script while profiling captures.
static unsigned int VM_ExecuteTimed(scriptInstance_t inst)
{
    if (!Scr_IsProfiling(inst))
        return VM_Execute(inst);
    const int64_t start = Sys_GetPerformanceCounter();
    const unsigned int thread = VM_Execute(inst);
    Scr_AddTimeInScript(inst, Sys_GetPerformanceCounter() - start);
    return thread;
}

static VariableValue StackValue(VariableStackBuffer *stack)
{
    VariableValue value;
    value.type = VAR_STACK;
    value.u.stackValue = stack;
    return value;
}

// Takes no reference on id; a caller that stores the value must add one first, as AddPauseEntry
// does.
static VariableValue PointerValue(unsigned int id)
{
    VariableValue value;
    value.type = VAR_POINTER;
    value.u.pointerValue = id;
    return value;
}

// The slots follow the header, slot 0 being the deepest. A slot is one type byte followed by a
// four-byte payload, so payloads are unaligned and have to be copied with memcpy.
static char *StackBuf(VariableStackBuffer *stack)
{
    return reinterpret_cast<char *>(stack) + SCR_STACK_ARCHIVE_HEADER_SIZE;
}

// Frees the record alone. The references its slots hold must already have been released or handed
// back to the machine.
static void FreeStack(scriptInstance_t inst, VariableStackBuffer *stack)
{
    MT_Free(stack, stack->bufLen);
    --gScrVarPub[inst].numScriptThreads;
}

// ---------------------------------------------------------------------------------------------
// Saved stacks

static VariableStackBuffer *VM_ArchiveStackInternal(scriptInstance_t inst)
{
    // Moves the slots above fs.startTop into a new record and unwinds the frames of the chain. It
    // leaves fs.localId set to the start thread, which the suspend functions read right after the
    // call. Value references pass from the machine to the record without being counted again, so
    // whoever discards the record must release them.
    scrVmPub_t &vm = gScrVmPub[inst];
    function_stack_t &fs = gFs[inst];
    const int size = static_cast<int>(fs.top - fs.startTop);
    // The record keeps its slot count, its length and the thread id in 16-bit fields; a larger
    // value would be cut off by the casts below.
    ASSERT(size < 0x10000);
    const int bufLen = SCR_STACK_ARCHIVE_SLOT_SIZE * size + SCR_STACK_ARCHIVE_HEADER_SIZE;
    ASSERT(bufLen < 0x10000);
    auto *stack = static_cast<VariableStackBuffer *>(MT_Alloc(bufLen, MT_TYPE_THREAD));
    ++gScrVarPub[inst].numScriptThreads;
    stack->size = static_cast<uint16_t>(size);
    stack->bufLen = static_cast<uint16_t>(bufLen);
    stack->localId = static_cast<uint16_t>(fs.localId);
    stack->pos = fs.pos;
    stack->waitMs = 0;
    // The innermost frame's locals come off here and each caller's locals at its VAR_CODEPOS slot
    // below, so after the loop the whole chain's locals are gone from the locals stack.
    vm.localVars -= fs.localVarCount;
    unsigned int localId = fs.localId;
    // Filled from the end backwards so that slot 0 is the deepest value. With A, a VAR_CODEPOS and
    // B above startTop, B goes to slot 2 first and A to slot 0 last.
    char *buf = StackBuf(stack) + SCR_STACK_ARCHIVE_SLOT_SIZE * size;
    for (VariableValue *v = fs.top; v != fs.startTop; --v) {
        VariableUnion u = v->u;
        // This slot separates a callee from its caller. The saved position is the one in the
        // caller's frame, not the slot's own payload, and localId steps to the caller's thread.
        // After the last such slot localId is the start thread.
        if (v->type == VAR_CODEPOS) {
            Scr_SetRunningFrame(inst, vm.function_count - 1);
            u.codePosValue = vm.current_frame->fs.pos;
            vm.localVars -= vm.current_frame->fs.localVarCount;
            localId = GetParentLocalId(inst, localId);
        }
        buf -= SCR_STACK_ARCHIVE_SLOT_SIZE;
        ASSERT(v->type >= 0 && v->type < 256);
        buf[0] = static_cast<char>(v->type);
        std::memcpy(buf + 1, &u, 4);
    }
    // Read after the loop, when the outermost frame is current. The call sites of inner frames
    // need no storage, because VM_UnarchiveStack recovers them from the VAR_CODEPOS payloads.
    stack->callSitePos = vm.current_frame->callSitePos;
    Scr_SetRunningFrame(inst, vm.function_count - 1);
    // The saved chain owns this reference to its start thread. VM_TerminateStack and VM_TrimStack
    // drop one when they end the chain, and VM_Resume drops one on the thread that VM_Execute
    // returns.
    Scr_AddRefToObject(inst, localId);
    fs.localId = localId;
    fs.top = fs.startTop;
    fs.localVarCount = 0;
    return stack;
}

void VM_ArchiveStack(scriptInstance_t inst)
{
    VM_ArchiveStackInternal(inst);
}

// Pushes the ids of the thread's variables from the last child to the first and reports how many,
// zero for a thread without any. vm.localVars points at the last used entry rather than the next
// free one, hence the increment before the store and the + 1 in the bound.
void Scr_PushThreadLocals(scriptInstance_t inst, unsigned int threadId, int *count)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    int n = 0;
    for (unsigned int id = Scr_GetLastChildId(inst, threadId); id; id = Scr_GetPrevChildId(inst, id)) {
        ASSERT(vm.localVars + 1 < gScrVmGlob[inst].localVarsStack + SCR_LOCAL_VARS_STACK_SIZE);
        *++vm.localVars = id;
        ++n;
    }
    *count = n;
}

// Rebuilds what VM_ArchiveStackInternal took down and frees the record, so stack must not be used
// afterwards. The machine has to be idle, with no frames and fs.startTop at the base of vm.stack.
// The references in the slots pass back to the machine uncounted.
void VM_UnarchiveStack(scriptInstance_t inst, unsigned int startLocalId, VariableStackBuffer *stack)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    function_stack_t &fs = gFs[inst];
    ASSERT(!vm.function_count);
    ASSERT(fs.startTop == vm.stack);
    (void)startLocalId;
    vm.call_frames[0].fs.pos = stack->pos;
    Scr_SetRunningFrame(inst, 1);
    vm.current_frame->callSitePos = stack->callSitePos;
    const char *buf = StackBuf(stack);
    // The base slot was not saved, so record slot 0 lands in vm.stack[1]. With saved slots
    // integer, VAR_CODEPOS p and float, top ends at vm.stack[3], frame 1 gets position p, and
    // frame 2 is opened with p as its call site.
    VariableValue *top = vm.stack;
    for (int i = 0; i < stack->size; ++i, buf += SCR_STACK_ARCHIVE_SLOT_SIZE) {
        ++top;
        top->type = static_cast<uint8_t>(buf[0]);
        std::memcpy(&top->u, buf + 1, 4);
        if (top->type == VAR_CODEPOS) {
            vm.current_frame->fs.pos = top->u.codePosValue;
            ASSERT(vm.function_count < MAX_VM_STACK_DEPTH - 1);
            const char *callSite = top->u.codePosValue;
            Scr_SetRunningFrame(inst, vm.function_count + 1);
            vm.current_frame->callSitePos = callSite;
        }
    }
    fs.pos = stack->pos;
    fs.top = top;
    fs.localId = stack->localId;
    // The record holds just the innermost thread id; the callers' ids come from the parent links
    // on the way down. Frame 1 is the start thread, so no parent is asked for there.
    unsigned int id = stack->localId;
    for (int d = vm.function_count; d >= 1; --d) {
        vm.call_frames[d].fs.localId = id;
        if (d > 1)
            id = GetParentLocalId(inst, id);
    }
    // Locals go back outermost frame first, which leaves the innermost frame's locals at the top,
    // where the next archive takes them off first. The localIds set by the loop above are needed
    // for this.
    for (int d = 1; d <= vm.function_count; ++d) {
        int count = 0;
        Scr_PushThreadLocals(inst, vm.call_frames[d].fs.localId, &count);
        vm.call_frames[d].fs.localVarCount = count;
    }
    fs.localVarCount = vm.call_frames[vm.function_count].fs.localVarCount;
    // A resumed chain's open profile records are not kept across the wait; the function that
    // resumes charges its own record again (its call was counted when it was entered).
    for (int d = 0; d <= vm.function_count; ++d)
        vm.call_frames[d].fs.profileData.profileInfoCount = 0;
    fs.profileData.profileInfoCount = 0;
    if (Scr_IsProfiling(inst)) {
        if (scrProfileInfo_t *record = Scr_GetProfileInfoFromCodePos(inst, stack->pos)) {
            fs.profileData.profileInfo[0] = record;
            fs.profileData.profileInfoCount = 1;
        }
    }
    FreeStack(inst, stack);
    ASSERT(vm.stack[0].type == VAR_CODEPOS);
}

// ---------------------------------------------------------------------------------------------
// Waits

void VM_SuspendForTime(scriptInstance_t inst, unsigned int ticks, bool frameEnd, int waitMs)
{
    // Archives the running chain and files it in the list of a coming tick. waitMs is the part of
    // the wait measured in milliseconds: if some is left when the tick comes, VM_Resume moves the
    // chain on one tick at a time. Zero means the tick alone decides.
    scrVarPub_t &pub = gScrVarPub[inst];
    VariableStackBuffer *stack = VM_ArchiveStackInternal(inst);
    stack->waitMs = waitMs;
    const unsigned int start = gFs[inst].localId;
    // Masked like the clock in Scr_IncTime, so the key still matches after the counter wraps. With
    // ticks 0 the chain joins the current tick's list, and since VM_Resume drains that list until
    // it is empty, it can resume within the same pass.
    const unsigned int time = (Scr_CurrentTime(inst) + ticks) & SCR_TIME_MASK;
    const unsigned int listId = GetArray(inst, GetVariable(inst, pub.timeArrayId, time));
    const unsigned int entry =
        frameEnd ? GetNewObjectVariableReverse(inst, listId, start) : GetNewObjectVariable(inst, listId, start);
    const VariableValue value = StackValue(stack);
    SetNewVariableValue(inst, entry, &value);
    Scr_SetThreadWaitTime(inst, start, time);
}

// Registrations are nested: object, notify list, event name, then the waiting thread as key. The
// value is a saved stack for a waiter and undefined for an end-on. Missing levels are created
// here, so use this for registering and FindNotifyNameList for looking up.
static unsigned int NotifyNameList(scriptInstance_t inst, unsigned int objectId, unsigned int name)
{
    const unsigned int notifyListId = GetArray(inst, GetVariable(inst, objectId, OBJECT_NOTIFY_LIST(inst)));
    return GetArray(inst, GetVariable(inst, notifyListId, name));
}

// Stores objectId under selfId and waiter, which lets a waiter be traced back to the object it
// waits on. selfId is the waiter's self: for an end-on marker that is the thread it ends. The
// reference added here belongs to the entry and keeps the object alive while something waits on
// it.
static void AddPauseEntry(scriptInstance_t inst, unsigned int selfId, unsigned int waiter, unsigned int objectId)
{
    const unsigned int selfListId = GetArray(inst, GetObjectVariable(inst, gScrVarPub[inst].pauseArrayId, selfId));
    const VariableValue held = PointerValue(objectId);
    Scr_AddRefToObject(inst, objectId);
    SetNewVariableValue(inst, GetNewObjectVariable(inst, selfListId, waiter), &held);
}

// Harmless when no entry exists. It can release the last reference to the awaited object, so a
// caller that still needs the object must hold its own. The per-self list goes as soon as it is
// empty, because a key in the pause array is read by VM_TrimStack as a sign of live end-ons.
static void RemovePauseEntry(scriptInstance_t inst, unsigned int selfId, unsigned int waiter)
{
    const unsigned int pauseArrayId = gScrVarPub[inst].pauseArrayId;
    const unsigned int selfVar = FindObjectVariable(inst, pauseArrayId, selfId);
    if (!selfVar)
        return;
    const unsigned int selfListId = FindObject(inst, selfVar);
    if (FindObjectVariable(inst, selfListId, waiter))
        RemoveObjectVariable(inst, selfListId, waiter);
    if (!GetArraySize(inst, selfListId))
        RemoveObjectVariable(inst, pauseArrayId, selfId);
}

// Parks the running chain under an event name of an object. Both sides are recorded, the notify
// list for delivery and the pause entry for finding the object again when the thread is ended from
// outside. The thread also remembers the name, which needs a string reference of its own.
void VM_SuspendForNotify(scriptInstance_t inst, unsigned int objectId, unsigned int stringValue)
{
    VariableStackBuffer *stack = VM_ArchiveStackInternal(inst);
    const unsigned int start = gFs[inst].localId;
    const unsigned int nameListId = NotifyNameList(inst, objectId, stringValue);
    const VariableValue value = StackValue(stack);
    SetNewVariableValue(inst, GetNewObjectVariable(inst, nameListId, start), &value);
    AddPauseEntry(inst, Scr_GetSelf(inst, start), start, objectId);
    SL_AddRefToString(stringValue);
    Scr_SetThreadNotifyName(inst, start, stringValue);
}

// Registers an end-on without suspending. A marker thread whose self is the current thread stands
// in the notify list, so one thread can have many end-ons while it runs or waits elsewhere.
void VM_AddEndOn(scriptInstance_t inst, unsigned int objectId, unsigned int stringValue)
{
    const unsigned int current = gFs[inst].localId;
    Scr_AddRefToObject(inst, current);
    const unsigned int marker = AllocThread(inst, current);
    const unsigned int nameListId = NotifyNameList(inst, objectId, stringValue);
    // The entry's value stays undefined, and that is how VM_NotifyWaiter and Scr_CancelNotifyList
    // tell an end-on from a waiter, whose value is VAR_STACK.
    GetNewObjectVariable(inst, nameListId, marker);
    // Drops the creation reference; from here the marker lives through the list entries that have
    // it as their key.
    Scr_RemoveRefToObject(inst, marker);
    AddPauseEntry(inst, current, marker, objectId);
    SL_AddRefToString(stringValue);
    Scr_SetThreadNotifyName(inst, marker, stringValue);
}

// The list of threads waiting on one event name of an object, 0 when nobody waits for it;
// notifyListId receives the object's notify list (0 when it has none).
static unsigned int FindNotifyNameList(scriptInstance_t inst, unsigned int objectId, unsigned int name,
                                       unsigned int &notifyListId)
{
    // Creates nothing, unlike NotifyNameList, so a notify that nobody waits for leaves the object
    // unchanged.
    notifyListId = 0;
    const unsigned int listVar = FindVariable(inst, objectId, OBJECT_NOTIFY_LIST(inst));
    if (!listVar)
        return 0;
    notifyListId = FindObject(inst, listVar);
    const unsigned int nameVar = FindVariable(inst, notifyListId, name);
    return nameVar ? FindObject(inst, nameVar) : 0;
}

// Takes a waiter out of the object's notify lists, dropping empty lists.
static void VM_CancelNotifyInternal(scriptInstance_t inst, unsigned int objectId, unsigned int waiter,
                                    unsigned int stringValue)
{
    // stringValue must be the name the waiter is registered under. The saved stack is not released
    // and the pause entry stays, so callers fetch the stack pointer before this call and pair it
    // with RemovePauseEntry.
    unsigned int notifyListId;
    const unsigned int nameListId = FindNotifyNameList(inst, objectId, stringValue, notifyListId);
    if (!nameListId)
        return;
    Scr_ClearThreadNotifyName(inst, waiter);
    if (FindObjectVariable(inst, nameListId, waiter))
        RemoveObjectVariable(inst, nameListId, waiter);
    // Empty lists go at once, the name first and then the object's whole notify list.
    // Scr_CancelNotifyList relies on this: it asserts that a list it finds has an entry and stops
    // when the notify list is gone.
    if (!GetArraySize(inst, nameListId)) {
        RemoveVariable(inst, notifyListId, stringValue);
        if (!GetArraySize(inst, notifyListId))
            RemoveVariable(inst, objectId, OBJECT_NOTIFY_LIST(inst));
    }
}

// Takes out the notify-list side of a registration under the name the thread remembers. The pause
// entry and the saved stack are left to the caller.
void VM_CancelNotify(scriptInstance_t inst, unsigned int notifyListOwnerId, unsigned int startLocalId)
{
    // An object without a notify list holds no registration to take out.
    if (!FindVariable(inst, notifyListOwnerId, OBJECT_NOTIFY_LIST(inst)))
        return;
    VM_CancelNotifyInternal(inst, notifyListOwnerId, startLocalId, Scr_GetThreadNotifyName(inst, startLocalId));
}

// The object a waiting start thread waits on (from its pause entry), 0 when none.
static unsigned int VM_WaitedObject(scriptInstance_t inst, unsigned int start)
{
    const unsigned int selfVar = FindObjectVariable(inst, gScrVarPub[inst].pauseArrayId, Scr_GetSelf(inst, start));
    if (!selfVar)
        return 0;
    const unsigned int entry = FindObjectVariable(inst, FindObject(inst, selfVar), start);
    if (!entry)
        return 0;
    // Evaluating adds a reference, which is dropped again at once. The returned id is therefore
    // borrowed: it stays valid through the pause entry, and a caller that removes that entry must
    // take its own reference first.
    const VariableValue held = Scr_EvalVariable(inst, entry);
    Scr_RemoveRefToValue(inst, &held);
    return held.type == VAR_POINTER ? held.u.pointerValue : 0;
}

// Releases the saved slots from the top down, ending the thread of each frame; the start
// thread ends last and the record is freed.
static void VM_TerminateStack(scriptInstance_t inst, unsigned int start, VariableStackBuffer *stack)
{
    // The caller must already have taken the record out of the list that held it. A VAR_CODEPOS
    // slot closes the frame of localId, so that thread is ended there and the walk goes on with
    // its parent; other slots just release their value.
    unsigned int localId = stack->localId;
    const char *buf = StackBuf(stack) + SCR_STACK_ARCHIVE_SLOT_SIZE * stack->size;
    for (int i = stack->size; i > 0; --i) {
        buf -= SCR_STACK_ARCHIVE_SLOT_SIZE;
        const int type = static_cast<uint8_t>(buf[0]);
        VariableUnion u;
        std::memcpy(&u, buf + 1, 4);
        if (type == VAR_CODEPOS) {
            // Read before the thread is killed and released, since the link to the caller is kept
            // in the thread.
            const unsigned int parent = GetParentLocalId(inst, localId);
            Scr_KillThread(inst, localId);
            Scr_RemoveRefToObject(inst, localId);
            localId = parent;
            continue;
        }
        Scr_RemoveRefToValue(inst, type, u);
    }
    ASSERT(localId == start);
    Scr_KillThread(inst, start);
    Scr_RemoveRefToObject(inst, start);
    FreeStack(inst, stack);
}

// The saved stack a parked chain keeps in its start thread (notify name 0), or null.
static VariableStackBuffer *ParkedStack(scriptInstance_t inst, unsigned int start)
{
    // A waiting chain also has type VAR_NOTIFY_THREAD; what sets a parked one apart is the stack
    // stored as a variable of the start thread itself.
    if (GetObjectType(inst, start) != VAR_NOTIFY_THREAD)
        return nullptr;
    const unsigned int var = FindVariable(inst, start, OBJECT_STACK(inst));
    if (!var)
        return nullptr;
    ASSERT(!Scr_GetThreadNotifyName(inst, start));
    ASSERT(GetValueType(inst, var) == VAR_STACK);
    return GetVariableValueAddress(inst, var)->stackValue;
}

// Releases a chain that can no longer be woken, from the top down, as far as the first thread
// that still has end-ons registered: that thread is stopped and the chain kept (parked) so the
// end-ons can still end it. With no such thread the whole chain ends.
static void VM_TrimStack(scriptInstance_t inst, unsigned int start, VariableStackBuffer *stack, bool parked)
{
    // parked tells whether the record is already stored in the start thread. If not, the caller
    // must have removed it from its notify list and dropped its pause entry before, so that the
    // lookup below sees just the registrations that remain.
    const unsigned int pauseArrayId = gScrVarPub[inst].pauseArrayId;
    unsigned int id = stack->localId;
    int size = stack->size;
    const char *buf = StackBuf(stack) + SCR_STACK_ARCHIVE_SLOT_SIZE * size;
    while (size) {
        buf -= SCR_STACK_ARCHIVE_SLOT_SIZE;
        --size;
        const int type = static_cast<uint8_t>(buf[0]);
        VariableUnion u;
        std::memcpy(&u, buf + 1, 4);
        if (type != VAR_CODEPOS) {
            Scr_RemoveRefToValue(inst, type, u);
            continue;
        }
        // AddPauseEntry files an end-on under the thread it ends, so a key equal to id means that
        // thread can still be ended by a notify, and its caller would then resume. The start
        // thread is not looked up, as it has no caller in the chain that could resume.
        if (pauseArrayId && FindObjectVariable(inst, pauseArrayId, id)) {
            ASSERT(id != start);
            // The boundary slot is kept because Scr_TerminateThread needs it to find the caller's
            // position. With 5 slots and the boundary in slot 2, size becomes 3. bufLen keeps the
            // allocated length, which FreeStack passes to MT_Free.
            stack->size = static_cast<uint16_t>(size + 1);
            stack->localId = static_cast<uint16_t>(id);
            Scr_StopThread(inst, id);
            // Parking for the first time sets notify name 0 and stores the record under
            // OBJECT_STACK, the state ParkedStack expects. The stopped thread gets the default
            // stub as its position. An already parked chain has all this and was shortened in
            // place.
            if (!parked) {
                Scr_SetThreadNotifyName(inst, start, 0);
                stack->pos = Scr_GetDefaultStub(inst);
                const VariableValue value = StackValue(stack);
                SetNewVariableValue(inst, GetNewVariable(inst, start, OBJECT_STACK(inst)), &value);
            }
            return;
        }
        const unsigned int parent = GetParentLocalId(inst, id);
        Scr_KillThread(inst, id);
        Scr_RemoveRefToObject(inst, id);
        id = parent;
    }
    ASSERT(id == start);
    // The variable must go before the record it points to is freed.
    if (parked)
        RemoveVariable(inst, start, OBJECT_STACK(inst));
    Scr_KillThread(inst, start);
    Scr_RemoveRefToObject(inst, start);
    FreeStack(inst, stack);
}

// Returns the record but leaves the entry in the list; the caller removes the entry and then owns
// the record.
static VariableStackBuffer *TakeStack(scriptInstance_t inst, unsigned int listId, unsigned int waiter)
{
    const unsigned int entry = FindObjectVariable(inst, listId, waiter);
    ASSERT(entry && GetValueType(inst, entry) == VAR_STACK);
    VariableStackBuffer *stack = GetVariableValueAddress(inst, entry)->stackValue;
    return stack;
}

// Ends localId and the threads it called, wherever the chain is: running, parked, waiting for a
// notify or waiting for time. If localId is the start thread the chain is gone; otherwise its
// caller resumes as though the call had returned undefined.
void Scr_TerminateThread(scriptInstance_t inst, unsigned int localId)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    scrVarPub_t &pub = gScrVarPub[inst];
    const unsigned int start = GetStartLocalId(inst, localId);
    const int type = GetObjectType(inst, start);
    if (type == VAR_THREAD) {
        // A chain on the machine cannot be taken apart while it executes, so the frame of localId
        // and those above it get the end position instead. If localId has no frame, d reaches 0
        // and the second loop runs over nothing.
        int d = vm.function_count;
        while (d >= 1 && vm.call_frames[d].fs.localId != localId)
            --d;
        for (int i = d >= 1 ? d : vm.function_count + 1; i <= vm.function_count; ++i)
            vm.call_frames[i].fs.pos = g_endCodePos;
        return;
    }
    VariableStackBuffer *stack = ParkedStack(inst, start);
    if (stack) {
        // A parked chain keeps its stack in its start thread; it waits on nothing.
        RemoveVariable(inst, start, OBJECT_STACK(inst));
    } else if (type == VAR_NOTIFY_THREAD) {
        const unsigned int name = Scr_GetThreadNotifyName(inst, start);
        const unsigned int objectId = VM_WaitedObject(inst, start);
        ASSERT(objectId);
        const unsigned int nameListId =
            FindObject(inst, FindVariable(inst, FindObject(inst, FindVariable(inst, objectId, OBJECT_NOTIFY_LIST(inst))),
                                          name));
        stack = TakeStack(inst, nameListId, start);
        // Removing the pause entry gives up its reference to the object, so this one keeps the
        // object valid until both sides are cancelled.
        Scr_AddRefToObject(inst, objectId);
        VM_CancelNotifyInternal(inst, objectId, start, name);
        RemovePauseEntry(inst, Scr_GetSelf(inst, start), start);
        Scr_RemoveRefToObject(inst, objectId);
    } else {
        ASSERT(type == VAR_TIME_THREAD);
        const unsigned int time = Scr_GetThreadWaitTime(inst, start);
        const unsigned int listId = FindObject(inst, FindVariable(inst, pub.timeArrayId, time));
        stack = TakeStack(inst, listId, start);
        Scr_ClearThreadWaitTime(inst, start);
        RemoveObjectVariable(inst, listId, start);
        // An empty list is dropped except for the current tick's. VM_Resume may be draining that
        // one, and a thread filed for this tick later would otherwise land in a new list that the
        // running loop does not see.
        if (!GetArraySize(inst, listId) && time != Scr_CurrentTime(inst))
            RemoveVariable(inst, pub.timeArrayId, time);
    }
    if (localId == start) {
        VM_TerminateStack(inst, start, stack);
        return;
    }
    // A child thread ends: the frames above its caller are released, and the caller's chain
    // resumes this frame with undefined as the call's value.
    unsigned int id = stack->localId;
    int size = stack->size;
    char *buf = StackBuf(stack) + SCR_STACK_ARCHIVE_SLOT_SIZE * size;
    for (;;) {
        buf -= SCR_STACK_ARCHIVE_SLOT_SIZE;
        --size;
        const int slotType = static_cast<uint8_t>(buf[0]);
        VariableUnion u;
        std::memcpy(&u, buf + 1, 4);
        if (slotType != VAR_CODEPOS) {
            Scr_RemoveRefToValue(inst, slotType, u);
            continue;
        }
        const unsigned int parent = GetParentLocalId(inst, id);
        Scr_KillThread(inst, id);
        Scr_RemoveRefToObject(inst, id);
        const bool done = id == localId;
        id = parent;
        if (done) {
            // The boundary slot's payload is the caller's return position and becomes the resume
            // position, while the slot itself turns into the undefined result. With 6 slots and
            // localId's boundary in slot 3, size becomes 4: slots 0 to 2 are the callers' values
            // and slot 3 is the result.
            stack->pos = u.codePosValue;
            buf[0] = VAR_UNDEFINED;
            std::memset(buf + 1, 0, 4);
            stack->size = static_cast<uint16_t>(size + 1);
            stack->localId = static_cast<uint16_t>(id);
            break;
        }
    }
    // The chain is filed for the current tick rather than run from here. If VM_Resume is draining
    // this tick, the caller still resumes in the same pass.
    const unsigned int time = Scr_CurrentTime(inst);
    const unsigned int listId = GetArray(inst, GetVariable(inst, pub.timeArrayId, time));
    const VariableValue value = StackValue(stack);
    SetNewVariableValue(inst, GetNewObjectVariable(inst, listId, start), &value);
    Scr_SetThreadWaitTime(inst, start, time);
}

// ---------------------------------------------------------------------------------------------
// Notifies

static void VM_WakeThread(scriptInstance_t inst, unsigned int objectId, unsigned int name, unsigned int waiter,
                          VariableStackBuffer *stack, const VariableValue *top, int argCount)
{
    // Moves a waiter from the notify list to the current tick's list, after appending argCount
    // notify arguments to its saved stack. The thread does not run here, so a notify returns
    // before the threads it woke continue.
    scrVarPub_t &pub = gScrVarPub[inst];
    if (argCount) {
        const int newSize = stack->size + argCount;
        ASSERT(newSize < 0x10000);
        const int newLen = SCR_STACK_ARCHIVE_HEADER_SIZE + SCR_STACK_ARCHIVE_SLOT_SIZE * newSize;
        // When the block cannot take the new length, the record moves and the old pointer is dead.
        // The list value further down is therefore built from stack only after this point.
        if (!MT_Realloc(stack->bufLen, newLen)) {
            auto *grown = static_cast<VariableStackBuffer *>(MT_Alloc(newLen, MT_TYPE_THREAD));
            std::memcpy(grown, stack, stack->bufLen);
            MT_Free(stack, stack->bufLen);
            stack = grown;
        }
        char *buf = StackBuf(stack) + SCR_STACK_ARCHIVE_SLOT_SIZE * stack->size;
        // Deepest argument first, so argument 0 ends on top as it was on the notifier's stack:
        // with two arguments, top[-1] is written and then top[0]. The saved copies need their own
        // references because the notifier releases its arguments afterwards.
        for (int i = argCount - 1; i >= 0; --i, buf += SCR_STACK_ARCHIVE_SLOT_SIZE) {
            const VariableValue *arg = top - i;
            Scr_AddRefToValue(inst, arg);
            buf[0] = static_cast<char>(arg->type);
            std::memcpy(buf + 1, &arg->u, 4);
        }
        stack->size = static_cast<uint16_t>(newSize);
        stack->bufLen = static_cast<uint16_t>(newLen);
    }
    const unsigned int time = Scr_CurrentTime(inst);
    const unsigned int listId = GetArray(inst, GetVariable(inst, pub.timeArrayId, time));
    const VariableValue value = StackValue(stack);
    SetNewVariableValue(inst, GetNewObjectVariable(inst, listId, waiter), &value);
    // Cancelled after the new time entry exists, so the thread is held by one list or the other
    // throughout. The wait time is set last, once the cancel has cleared the notify name.
    VM_CancelNotifyInternal(inst, objectId, waiter, name);
    RemovePauseEntry(inst, Scr_GetSelf(inst, waiter), waiter);
    Scr_SetThreadWaitTime(inst, waiter, time);
}

// Whether the match values of a waittillmatch equal the notify's leading arguments.
static bool VM_WaittillMatches(scriptInstance_t inst, VariableStackBuffer *stack, const VariableValue *top,
                               int argCount)
{
    // pos points just past the opcode, at a byte holding the number of match values. These are the
    // top slots of the saved stack and are compared pairwise, the topmost with argument 0. Fewer
    // arguments than match values is no match; a count of zero matches any notify.
    const int count = static_cast<uint8_t>(*stack->pos);
    ASSERT(count <= stack->size);
    const char *buf = StackBuf(stack) + SCR_STACK_ARCHIVE_SLOT_SIZE * stack->size;
    for (int i = 0; i < count; ++i) {
        if (i >= argCount)
            return false;
        buf -= SCR_STACK_ARCHIVE_SLOT_SIZE;
        VariableValue saved;
        saved.type = static_cast<uint8_t>(buf[0]);
        std::memcpy(&saved.u, buf + 1, 4);
        VariableValue arg = top[-i];
        // The comparison works on the copies and leaves its result in saved, so both get a
        // reference first. The record's slots and the notifier's arguments stay intact for later
        // waiters and later notifies.
        Scr_AddRefToValue(inst, &saved);
        Scr_AddRefToValue(inst, &arg);
        Scr_EvalEquality(inst, &saved, &arg);
        if (gScrVarPub[inst].error_message) {
            // Values that cannot be compared raise the error at the waiter's position, not the
            // notifier's. The message is then cleared so that the remaining waiters are still
            // served, and this one goes on waiting.
            RuntimeError(inst, stack->pos, 0, gScrVarPub[inst].error_message, nullptr);
            Scr_ClearErrorMessage(inst);
            return false;
        }
        if (saved.type != VAR_INTEGER || !saved.u.intValue)
            return false;
    }
    return true;
}

// Delivers a notify to one entry of its list: an end-on ends its thread, a waiter wakes when
// its match values (if any) equal the leading arguments.
static void VM_NotifyWaiter(scriptInstance_t inst, unsigned int objectId, unsigned int name, unsigned int waiter,
                            unsigned int entry, const VariableValue *top, int argCount)
{
    // Read while the waiter is still registered. For an end-on marker this is the thread to be
    // ended, given to AllocThread as self in VM_AddEndOn.
    const unsigned int selfId = Scr_GetSelf(inst, waiter);
    if (GetValueType(inst, entry) == VAR_UNDEFINED) {
        VM_CancelNotifyInternal(inst, objectId, waiter, name);
        // Killed before its pause entry is removed: the notify-list entry is gone by now, and the
        // pause entry is what still holds the marker. Scr_CancelNotifyList does these two steps
        // the other way round and takes an extra reference for it.
        Scr_KillEndonThread(inst, waiter);
        RemovePauseEntry(inst, selfId, waiter);
        Scr_TerminateThread(inst, selfId);
        return;
    }
    VariableStackBuffer *stack = GetVariableValueAddress(inst, entry)->stackValue;
    if (static_cast<uint8_t>(stack->pos[-1]) != OP_WaitTillMatch) {
        VM_WakeThread(inst, objectId, name, waiter, stack, top, argCount);
        return;
    }
    if (!VM_WaittillMatches(inst, stack, top, argCount))
        return;
    // Steps past the count byte, and only on a match, so a failed match finds the byte in place
    // for the next notify. No arguments are appended, since the saved slots already hold the match
    // values.
    ++stack->pos;
    VM_WakeThread(inst, objectId, name, waiter, stack, top, 0);
}

// Delivers an event to what is registered for it on one object. The arguments lie at top and below
// it, ended by a VAR_PRECODEPOS slot that the caller must have put in place; they stay the
// caller's to release.
void VM_Notify(scriptInstance_t inst, unsigned int notifyListOwnerId, unsigned int stringValue, VariableValue *top)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    scrVarPub_t &pub = gScrVarPub[inst];
    // On the server a death or disconnect first sends the combined event with the same arguments.
    // This runs before pub.evaluate is set, because the nested call asserts that it is clear.
    // Threads waiting for the combined name are thus filed ahead of those waiting for the specific
    // one.
    if (inst == SCRIPTINSTANCE_SERVER && stringValue &&
        (stringValue == scr_const.death || stringValue == scr_const.disconnect) && scr_const.death_or_disconnect)
        VM_Notify(inst, notifyListOwnerId, scr_const.death_or_disconnect, top);
    // Called before the lookup, so the listener hears of events nobody waits for, and of the
    // combined event as a call of its own.
    if (vm.notifyCallback)
        vm.notifyCallback(notifyListOwnerId, stringValue);
    unsigned int notifyListId;
    const unsigned int nameListId = FindNotifyNameList(inst, notifyListOwnerId, stringValue, notifyListId);
    if (!nameListId)
        return;
    // Waking the last waiter removes the name list from the object. The extra reference keeps the
    // list usable for the lookups in the loop until every collected waiter has been visited.
    Scr_AddRefToObject(inst, nameListId);
    ASSERT(!pub.evaluate);
    pub.evaluate = 1;
    int argCount = 0;
    while (top[-argCount].type != VAR_PRECODEPOS)
        ++argCount;

    // Each waiter is handled once, oldest first: an entry skipped stays skipped, and an entry that
    // an earlier one took out of the list (a terminated chain's) is passed over.
    unsigned int fewWaiters[32];
    std::vector<unsigned int> manyWaiters;
    const unsigned int count = GetArraySize(inst, nameListId);
    unsigned int *waiters = fewWaiters;
    // Up to 32 waiters fit the array on the stack; from 33 on the vector provides the space. The
    // list is copied because delivery removes entries from it and can end threads that have
    // others.
    if (count > std::size(fewWaiters)) {
        manyWaiters.resize(count);
        waiters = manyWaiters.data();
    }
    unsigned int n = 0;
    for (unsigned int entry = Scr_GetLastChildId(inst, nameListId); entry; entry = Scr_GetPrevChildId(inst, entry))
        waiters[n++] = GetVariableKeyObject(inst, entry);
    for (unsigned int i = 0; i < n; ++i) {
        const unsigned int waiter = waiters[i];
        const unsigned int entry = FindObjectVariable(inst, nameListId, waiter);
        if (entry)
            VM_NotifyWaiter(inst, notifyListOwnerId, stringValue, waiter, entry, top, argCount);
    }
    Scr_RemoveRefToObject(inst, nameListId);
    pub.evaluate = 0;
}

// Removes every registration on an object. Each round takes the first entry of the first name and
// cancels it, which also drops lists that become empty, so the loop ends when the object has no
// notify list left.
void Scr_CancelNotifyList(scriptInstance_t inst, unsigned int notifyListOwnerId)
{
    for (;;) {
        const unsigned int listVar = FindVariable(inst, notifyListOwnerId, OBJECT_NOTIFY_LIST(inst));
        if (!listVar)
            return;
        const unsigned int notifyListId = FindObject(inst, listVar);
        const unsigned int nameVar = Scr_GetFirstChildId(inst, notifyListId);
        ASSERT(nameVar);
        const unsigned int nameListId = FindObject(inst, nameVar);
        const unsigned int entry = Scr_GetFirstChildId(inst, nameListId);
        ASSERT(entry);
        const unsigned int waiter = GetVariableKeyObject(inst, entry);
        const unsigned int name = Scr_GetThreadNotifyName(inst, waiter);
        const unsigned int selfId = Scr_GetSelf(inst, waiter);
        if (GetValueType(inst, entry) == VAR_STACK) {
            // The waiting chain can never resume: it is trimmed to what its end-ons still need.
            VariableStackBuffer *stack = GetVariableValueAddress(inst, entry)->stackValue;
            // The stack pointer was read first, as this call removes the entry it was found in.
            // The pause entry must be gone too before trimming, or VM_TrimStack would be looking
            // at a registration that no longer counts.
            VM_CancelNotifyInternal(inst, notifyListOwnerId, waiter, name);
            RemovePauseEntry(inst, selfId, waiter);
            VM_TrimStack(inst, waiter, stack, false);
        } else {
            Scr_AddRefToObject(inst, waiter);
            VM_CancelNotifyInternal(inst, notifyListOwnerId, waiter, name);
            RemovePauseEntry(inst, selfId, waiter);
            // Losing this end-on may have removed the last reason to keep a parked chain, so the
            // chain is trimmed again and ends entirely if no other end-on holds it. A chain that
            // is running or waiting elsewhere is not parked and goes on unchanged.
            const unsigned int start = GetStartLocalId(inst, selfId);
            if (VariableStackBuffer *parked = ParkedStack(inst, start))
                VM_TrimStack(inst, start, parked, true);
            Scr_KillEndonThread(inst, waiter);
            Scr_RemoveRefToObject(inst, waiter);
        }
    }
}

// Goes from the thread to its object through the pause entry and from there down the notify lists.
// Returns 0 as soon as a link is missing, which is also the result for a parked chain, as it waits
// on nothing.
unsigned int VM_FindNotifyEntry(scriptInstance_t inst, unsigned int startLocalId)
{
    const unsigned int objectId = VM_WaitedObject(inst, startLocalId);
    if (!objectId)
        return 0;
    const unsigned int listVar = FindVariable(inst, objectId, OBJECT_NOTIFY_LIST(inst));
    if (!listVar)
        return 0;
    const unsigned int nameVar =
        FindVariable(inst, FindObject(inst, listVar), Scr_GetThreadNotifyName(inst, startLocalId));
    return nameVar ? FindObjectVariable(inst, FindObject(inst, nameVar), startLocalId) : 0;
}

// Uses the wait time stored in the thread as key into the time array; 0 if that tick has no list
// or the list does not hold the thread.
unsigned int VM_FindTimeEntry(scriptInstance_t inst, unsigned int startLocalId)
{
    const unsigned int timeVar =
        FindVariable(inst, gScrVarPub[inst].timeArrayId, Scr_GetThreadWaitTime(inst, startLocalId));
    return timeVar ? FindObjectVariable(inst, FindObject(inst, timeVar), startLocalId) : 0;
}

// ---------------------------------------------------------------------------------------------
// Thread positions

static function_frame_t *FindRunningFrame(scriptInstance_t inst, unsigned int threadId)
{
    // Searches from the innermost frame down, including frame 0. The id must belong to a thread on
    // the machine; where asserts are disabled a miss gives null, which both callers check.
    scrVmPub_t &vm = gScrVmPub[inst];
    for (int d = vm.function_count; d >= 0; --d) {
        if (vm.call_frames[d].fs.localId == threadId)
            return &vm.call_frames[d];
    }
    ASSERT_MSG(false, "thread is not running");
    return nullptr;
}

// A frame marked by Scr_TerminateThread has g_endCodePos as its position and is reported as null,
// the same as no position.
const char *Scr_GetRunningThreadPos(scriptInstance_t inst, unsigned int threadId)
{
    const function_frame_t *frame = FindRunningFrame(inst, threadId);
    if (!frame || frame->fs.pos == g_endCodePos)
        return nullptr;
    return frame->fs.pos;
}

void Scr_SetRunningThreadPos(scriptInstance_t inst, unsigned int threadId, const char *pos)
{
    if (function_frame_t *frame = FindRunningFrame(inst, threadId))
        frame->fs.pos = pos;
}

// The place in a saved stack that holds the position of a thread of its chain: the header's
// pos for the innermost thread, else the payload of the VAR_CODEPOS slot that ends the frame
// above that thread.
static char *StackThreadPosPlace(scriptInstance_t inst, unsigned int threadId, VariableStackBuffer *stack)
{
    // If A called B and B called C, then C's position is in the header, B's in the first
    // VAR_CODEPOS slot from the top and A's in the next. The position belongs to the caller, which
    // is why id steps to the parent before it is compared.
    unsigned int id = stack->localId;
    if (id == threadId)
        return reinterpret_cast<char *>(&stack->pos);
    char *buf = StackBuf(stack) + SCR_STACK_ARCHIVE_SLOT_SIZE * stack->size;
    for (int i = stack->size; i > 0; --i) {
        buf -= SCR_STACK_ARCHIVE_SLOT_SIZE;
        if (static_cast<uint8_t>(buf[0]) != VAR_CODEPOS)
            continue;
        id = GetParentLocalId(inst, id);
        if (id == threadId)
            return buf + 1;
    }
    ASSERT_MSG(false, "thread is not in its chain's stack");
    return nullptr;
}

// The place may be an unaligned slot payload, so the pointer is copied out by bytes rather than
// read through a cast.
const char *Scr_GetStackThreadPos(scriptInstance_t inst, unsigned int threadId, VariableStackBuffer *stack)
{
    const char *place = StackThreadPosPlace(inst, threadId, stack);
    if (!place)
        return nullptr;
    const char *pos;
    std::memcpy(&pos, place, sizeof(pos));
    return pos;
}

void Scr_SetStackThreadPos(scriptInstance_t inst, unsigned int threadId, VariableStackBuffer *stack,
                           const char *pos)
{
    if (char *place = StackThreadPosPlace(inst, threadId, stack))
        std::memcpy(place, &pos, sizeof(pos));
}

// The saved stack of a waiting chain; null for an end-on marker or a thread on the machine.
static VariableStackBuffer *WaitingStack(scriptInstance_t inst, unsigned int start, int type)
{
    unsigned int entry = 0;
    // Asked first because a parked chain has type VAR_NOTIFY_THREAD too but is in no notify list,
    // and the search below would assert on it.
    if (VariableStackBuffer *parked = ParkedStack(inst, start))
        return parked;
    if (type == VAR_NOTIFY_THREAD) {
        entry = VM_FindNotifyEntry(inst, start);
        ASSERT(entry);
        if (!entry || GetValueType(inst, entry) == VAR_UNDEFINED)
            return nullptr;
    } else if (type == VAR_TIME_THREAD) {
        entry = VM_FindTimeEntry(inst, start);
        ASSERT(entry);
        if (!entry)
            return nullptr;
    } else {
        ASSERT_MSG(false, "thread kind has no position");
        return nullptr;
    }
    ASSERT(GetValueType(inst, entry) == VAR_STACK);
    return GetVariableValueAddress(inst, entry)->stackValue;
}

// Developer mode only. Whether the thread is on the machine or in a saved record is decided by the
// type of its start thread, since a called thread shares the state of its whole chain.
const char *Scr_GetThreadPos(scriptInstance_t inst, unsigned int threadId)
{
    ASSERT(gScrVarPub[inst].developer);
    const unsigned int start = GetStartLocalId(inst, threadId);
    const int type = GetObjectType(inst, start);
    if (type == VAR_THREAD)
        return Scr_GetRunningThreadPos(inst, threadId);
    VariableStackBuffer *stack = WaitingStack(inst, start, type);
    return stack ? Scr_GetStackThreadPos(inst, threadId, stack) : nullptr;
}

// The counterpart of Scr_GetThreadPos with the same choice between frame and record. A saved
// position changed here takes effect when VM_UnarchiveStack rebuilds the frames.
void Scr_SetThreadPos(scriptInstance_t inst, unsigned int threadId, const char *pos)
{
    ASSERT(gScrVarPub[inst].developer);
    const unsigned int start = GetStartLocalId(inst, threadId);
    const int type = GetObjectType(inst, start);
    if (type == VAR_THREAD) {
        Scr_SetRunningThreadPos(inst, threadId, pos);
        return;
    }
    if (VariableStackBuffer *stack = WaitingStack(inst, start, type))
        Scr_SetStackThreadPos(inst, threadId, stack, pos);
}

// ---------------------------------------------------------------------------------------------
// Frame processing

static void VM_Resume(scriptInstance_t inst, unsigned int listId)
{
    // Runs the chains of one tick until the list is empty. The first entry is fetched afresh each
    // round because a resumed thread may add entries for this tick or end threads that are still
    // in the list.
    scrVmPub_t &vm = gScrVmPub[inst];
    scrVarPub_t &pub = gScrVarPub[inst];
    const char *savedLabel = pub.varUsagePos;
    if (!pub.varUsagePos)
        pub.varUsagePos = "<vm internal>";
    gScrVmGlob[inst].starttime = Sys_Milliseconds();
    // Scripts that run below can change the time array, so the list is held for as long as the
    // loop reads it.
    Scr_AddRefToObject(inst, listId);
    gFs[inst].startTop = vm.stack;
    gThreadCount[inst] = 0;
    while (const unsigned int entry = Scr_GetFirstChildId(inst, listId)) {
        const unsigned int thread = GetVariableKeyObject(inst, entry);
        ASSERT(GetValueType(inst, entry) == VAR_STACK);
        VariableStackBuffer *stack = GetVariableValueAddress(inst, entry)->stackValue;
        // Keep the thread alive across the removal of its list entry.
        Scr_AddRefToObject(inst, thread);
        RemoveObjectVariable(inst, listId, thread);
        Scr_ClearThreadWaitTime(inst, thread);
        if (stack->waitMs > 0) {
            // Takes off the time between the end of the last pass and now. With waitMs 50, a last
            // pass ending at 1000 and the clock at 1020, 30 remain and the chain moves on; if the
            // next pass then ends at 1022 and the one after reaches it at 1060, the result is -8
            // and it runs.
            stack->waitMs += s_lastRunTime[inst] - Sys_Milliseconds();
            if (stack->waitMs > 0) {
                // Refiled for the next tick, not this one: put back into the current list, it
                // would be fetched again by the same loop.
                const unsigned int time = (Scr_CurrentTime(inst) + 1) & SCR_TIME_MASK;
                const unsigned int nextList = GetArray(inst, GetVariable(inst, pub.timeArrayId, time));
                const VariableValue value = StackValue(stack);
                SetNewVariableValue(inst, GetNewObjectVariable(inst, nextList, thread), &value);
                Scr_SetThreadWaitTime(inst, thread, time);
                Scr_RemoveRefToObject(inst, thread);
                continue;
            }
        }
        Scr_RemoveRefToObject(inst, thread);
        // The chain's own reference from archiving keeps the thread alive now that the temporary
        // one is gone. The record is freed inside this call.
        VM_UnarchiveStack(inst, thread, stack);
        const unsigned int ended = VM_ExecuteTimed(inst);
        Scr_RemoveRefToObject(inst, ended);
        // The invocation leaves its result in the first slot above the base. Nobody takes the
        // result of a resumed thread, so it is released and the slot marked undefined before the
        // next chain is loaded.
        Scr_RemoveRefToValue(inst, &vm.stack[1]);
        vm.stack[1].type = VAR_UNDEFINED;
    }
    Scr_RemoveRefToObject(inst, listId);
    ClearVariableValue(inst, pub.tempVariable);
    vm.top = vm.stack;
    pub.varUsagePos = savedLabel;
}

// Runs the threads due at the current tick. The interpreter must be idle, with no frames, no
// pending arguments and no pending error, so this cannot be called from inside a builtin. A
// missing dvar counts as scripts enabled.
void Scr_RunCurrentThreads(scriptInstance_t inst)
{
    if (scrVmEnableScripts && !Dvar_GetBool(scrVmEnableScripts))
        return;
    scrVmPub_t &vm = gScrVmPub[inst];
    scrVarPub_t &pub = gScrVarPub[inst];
    ASSERT(!vm.function_count && vm.top == vm.stack && !vm.inparamcount && !vm.outparamcount);
    ASSERT(!pub.error_message);
    const int start = Sys_Milliseconds();
    const unsigned int time = Scr_CurrentTime(inst);
    if (const unsigned int timeVar = FindVariable(inst, pub.timeArrayId, time)) {
        VM_Resume(inst, FindObject(inst, timeVar));
        SafeRemoveVariable(inst, pub.timeArrayId, time);
    }
    // The script time of the frame is what its threads took, not the time since the last frame.
    const int now = Sys_Milliseconds();
    s_lastRunTime[inst] = now;
    g_vmScriptTime[inst] += now - start;
}

// Ends the tick: the threads due now run first, freed entities are processed, and only then does
// the clock advance. With the clock moved first, the threads filed under the old tick would be
// missed.
void Scr_IncTime(scriptInstance_t inst)
{
    Scr_RunCurrentThreads(inst);
    Scr_FreeEntityList(inst);
    gScrVarPub[inst].time = (gScrVarPub[inst].time + 1) & SCR_TIME_MASK;
    gScrVmPub[inst].stopOnNextError = gScrVmPub[inst].abort_on_error;
}

// Steps the clock back by one tick; at 0 the mask turns the unsigned wrap into the highest tick
// value.
void Scr_DecTime(scriptInstance_t inst)
{
    gScrVarPub[inst].time = (gScrVarPub[inst].time - 1) & SCR_TIME_MASK;
}

// ---------------------------------------------------------------------------------------------
// Threads started by native code

void VM_ExecuteInternal(scriptInstance_t inst, unsigned int localId, const char *pos, unsigned int paramcount)
{
    // Runs a new activation on top of whatever the machine is doing and replaces its paramcount
    // arguments by one result. With 3 pending arguments and paramcount 2, 1 stays pending and the
    // result makes it 2. The result is undefined if the thread could not be started.
    scrVmPub_t &vm = gScrVmPub[inst];
    if (level.initializing)
        Scr_UpdateDebugger(inst);
    ASSERT(paramcount <= vm.inparamcount);
    Scr_ClearOutParams(inst);
    VariableValue *startTop = vm.top - paramcount;
    // Up to two frames are added below, so a start at a count of MAX_VM_STACK_DEPTH - 3 just
    // reaches MAX_VM_STACK_DEPTH - 1. Past that the call keeps the same contract without running
    // anything: the arguments are released and undefined is pushed as the result.
    if (vm.function_count > MAX_VM_STACK_DEPTH - 3) {
        Scr_KillThread(inst, localId);
        vm.inparamcount -= paramcount;
        while (vm.top != startTop) {
            Scr_RemoveRefToValue(inst, vm.top);
            --vm.top;
        }
        ++vm.inparamcount;
        *++vm.top = Scr_UndefinedValue();
        vm.unrecoverable_error = false;
        RuntimeError(inst, pos, 0, "script stack overflow (too many embedded function calls)", nullptr);
        return;
    }
    // The interpreter registers are shared by all activations of an instance, so the interrupted
    // one is put aside here and restored after the run.
    const function_stack_t savedFs = gFs[inst];
    const int savedThreadCount = gThreadCount[inst];
    const bool hadFrame = vm.function_count > 0;
    if (hadFrame) {
        // The running activation's open profile records stay charged while the thread runs.
        vm.current_frame->fs.profileData = gFs[inst].profileData;
        // An empty frame separates the new thread from the activation below it. Its thread id 0
        // and null position keep position lookups from taking it for a script thread. It is popped
        // at the end of this function.
        Scr_SetRunningFrame(inst, vm.function_count + 1);
        vm.current_frame->fs.profileData.profileInfoCount = 0;
        vm.current_frame->fs.localId = 0;
        vm.current_frame->fs.pos = nullptr;
        vm.current_frame->callSitePos = nullptr;
    } else {
        // The record below the thread's is empty, as between invocations: it still held the last
        // resumed thread's position, whose code may be gone.
        vm.call_frames[0].fs.pos = nullptr;
        vm.call_frames[0].fs.localId = 0;
    }
    Scr_SetRunningFrame(inst, vm.function_count + 1);
    vm.current_frame->fs.pos = pos;
    vm.current_frame->fs.localId = localId;
    vm.current_frame->callSitePos = nullptr;
    // The slot below the arguments serves as their end marker during the run and belongs to
    // someone else, so its type is put back afterwards. The arguments count as taken from here on,
    // hence the zeroed inparamcount.
    const int savedType = startTop->type;
    startTop->type = VAR_PRECODEPOS;
    const unsigned int remaining = vm.inparamcount - paramcount;
    vm.inparamcount = 0;
    function_stack_t &fs = gFs[inst];
    fs.localId = localId;
    fs.startTop = startTop;
    fs.top = vm.top;
    fs.pos = pos;
    fs.localVarCount = 0;
    // Debugger statements are no function and have no profile record.
    if (vm.debugCode)
        fs.profileData.profileInfoCount = 0;
    else
        Scr_OpenFunctionProfile(inst, pos, &fs.profileData);
    gThreadCount[inst] = 0;
    VM_ExecuteTimed(inst);
    gFs[inst] = savedFs;
    gThreadCount[inst] = savedThreadCount;
    startTop->type = savedType;
    // Exactly one value, the result, stays above startTop, and it is counted as a pending argument
    // that the caller has to read, drop or pass on.
    vm.top = startTop + 1;
    vm.inparamcount = remaining + 1;
    ClearVariableValue(inst, gScrVarPub[inst].tempVariable);
    if (hadFrame)
        Scr_SetRunningFrame(inst, vm.function_count - 1);
}

// Starts a thread at handle with the given self and leaves its result as a pending argument. The
// returned id carries a reference, counted in ext_threadcount, which the caller has to give back.
// If the thread waits, this returns at its first wait.
static unsigned int Scr_ExecThreadInternal(scriptInstance_t inst, const char *handle, unsigned int paramcount,
                                           unsigned int self)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    scrVarPub_t &pub = gScrVarPub[inst];
    if (!vm.function_count) {
        ASSERT(vm.localVars + 1 == gScrVmGlob[inst].localVarsStack);
        gScrVmGlob[inst].starttime = Sys_Milliseconds();
    }
    ASSERT(Scr_IsSystemRunning(inst));
    ASSERT(handle);
    ++pub.ext_threadcount;
    const char *savedLabel = pub.varUsagePos;
    pub.varUsagePos = handle + 1;
    // The new thread needs its own reference to self, taken before AllocThread records it.
    Scr_AddRefToObject(inst, self);
    const unsigned int thread = AllocThread(inst, self);
    VM_ExecuteInternal(inst, thread, handle, paramcount);
    pub.varUsagePos = savedLabel;
    return thread;
}

// Starts a thread on level and discards its result. The handle stays referenced even after the
// thread has ended, so the caller must pass it to Scr_FreeThread exactly once.
unsigned short Scr_ExecThread(scriptInstance_t inst, const char *handle, unsigned int paramcount)
{
    const unsigned int thread = Scr_ExecThreadInternal(inst, handle, paramcount, gScrVarPub[inst].levelId);
    scrVmPub_t &vm = gScrVmPub[inst];
    Scr_RemoveRefToValue(inst, vm.top);
    --vm.top;
    --vm.inparamcount;
    return static_cast<unsigned short>(thread);
}

// Like Scr_ExecThread, with the entity's script object as self. GetEntityId is used here where the
// notifies use FindEntityId, because a thread cannot start without a self object. The handle must
// be freed in the same way.
unsigned short Scr_ExecEntThread(scriptInstance_t inst, int entnum, unsigned int classnum, int clientNum,
                                 const char *handle, unsigned int paramcount)
{
    const unsigned int self = GetEntityId(inst, entnum, classnum, clientNum);
    const unsigned int thread = Scr_ExecThreadInternal(inst, handle, paramcount, self);
    scrVmPub_t &vm = gScrVmPub[inst];
    Scr_RemoveRefToValue(inst, vm.top);
    --vm.top;
    --vm.inparamcount;
    return static_cast<unsigned short>(thread);
}

// For callers that do not keep the thread: the reference and the count are given back at once, and
// a waiting thread lives on through its saved chain. The result is not dropped but recounted from
// pending argument to output value, so the next Scr_ClearOutParams can release it.
void Scr_ExecThreadUnowned(scriptInstance_t inst, const char *handle, unsigned int paramcount)
{
    const unsigned int thread = Scr_ExecThreadInternal(inst, handle, paramcount, gScrVarPub[inst].levelId);
    scrVmPub_t &vm = gScrVmPub[inst];
    --vm.inparamcount;
    ++vm.outparamcount;
    Scr_RemoveRefToObject(inst, thread);
    --gScrVarPub[inst].ext_threadcount;
}

// Gives up the reference behind a handle from Scr_ExecThread or Scr_ExecEntThread. It does not end
// the thread. Scr_ShutdownSystem asserts that no handles are left.
void Scr_FreeThread(scriptInstance_t inst, unsigned short handle)
{
    ASSERT(Scr_IsSystemRunning(inst));
    ASSERT(handle);
    Scr_RemoveRefToObject(inst, handle);
    --gScrVarPub[inst].ext_threadcount;
}

// Runs debugger statements in the context of threadId, or in a temporary thread on level when it
// is 0. The temporary thread is killed afterwards, while a given one only loses the reference
// taken here. No arguments may be pending before; the value is left as the single pending one.
void Scr_ExecDebugCode(scriptInstance_t inst, unsigned int threadId, const char *pos)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    // Saved rather than simply cleared at the end, so that nested debugger evaluation leaves the
    // flag as it was.
    const bool savedDebugCode = vm.debugCode;
    vm.debugCode = true;
    unsigned int thread = threadId;
    if (!thread) {
        Scr_AddRefToObject(inst, gScrVarPub[inst].levelId);
        thread = AllocThread(inst, gScrVarPub[inst].levelId);
    } else {
        Scr_AddRefToObject(inst, thread);
    }
    VM_ExecuteInternal(inst, thread, pos, 0);
    if (!threadId)
        Scr_KillThread(inst, thread);
    Scr_RemoveRefToObject(inst, thread);
    vm.debugCode = savedDebugCode;
    ASSERT(vm.inparamcount == 1);
}

// ---------------------------------------------------------------------------------------------
// Notifies from native code

void Scr_NotifyInternal(scriptInstance_t inst, int clientNum, unsigned int objectId, unsigned int stringValue,
                        unsigned int paramcount)
{
    (void)clientNum;
    // Sends a notify with the top paramcount pending arguments. Unlike a thread start it leaves no
    // result: all the arguments are released, and the slot below them gets its type back.
    scrVmPub_t &vm = gScrVmPub[inst];
    ASSERT(paramcount <= vm.inparamcount);
    Scr_ClearOutParams(inst);
    VariableValue *startTop = vm.top - paramcount;
    const int savedType = startTop->type;
    // VM_Notify counts arguments down to this marker. With paramcount 0 the marked slot is the top
    // itself and the count is zero.
    startTop->type = VAR_PRECODEPOS;
    vm.inparamcount -= paramcount;
    {
        const ScrVarUsageScope usage(inst, "<script notify variable>");
        VM_Notify(inst, objectId, stringValue, vm.top);
    }
    startTop->type = savedType;
    while (vm.top != startTop) {
        Scr_RemoveRefToValue(inst, vm.top);
        --vm.top;
    }
}

static void Scr_AssertNotifyThread(bool ok)
{
    ASSERT_MSG(ok, "Cannot use scr_notify*() outside of the appropriate thread (server or client)");
}

// An entity without a script object cannot have waiters, so none is created for it. The pushed
// arguments are still taken off, and callers need not care whether the entity was known to script.
void Scr_NotifyNum(int entnum, unsigned int classnum, unsigned int stringValue, unsigned int paramcount)
{
    Scr_AssertNotifyThread(Sys_IsServerThread() || Sys_IsMainThread());
    const unsigned int id = FindEntityId(SCRIPTINSTANCE_SERVER, entnum, classnum, 0);
    if (id) {
        Scr_NotifyInternal(SCRIPTINSTANCE_SERVER, 0, id, stringValue, paramcount);
        return;
    }
    scrVmPub_t &vm = gScrVmPub[SCRIPTINSTANCE_SERVER];
    Scr_ClearOutParams(SCRIPTINSTANCE_SERVER);
    vm.inparamcount -= paramcount;
    for (unsigned int i = 0; i < paramcount; ++i) {
        Scr_RemoveRefToValue(SCRIPTINSTANCE_SERVER, vm.top);
        --vm.top;
    }
}

// The client form looks the entity up per local client and drops the arguments of an unknown
// entity in the same way.
void Scr_NotifyNumClient(int localClientNum, int entnum, unsigned int classnum, unsigned int stringValue,
                         unsigned int paramcount)
{
    Scr_AssertNotifyThread(Sys_IsMainThread());
    const unsigned int id = FindEntityId(SCRIPTINSTANCE_CLIENT, entnum, classnum, localClientNum);
    if (id) {
        Scr_NotifyInternal(SCRIPTINSTANCE_CLIENT, localClientNum, id, stringValue, paramcount);
        return;
    }
    scrVmPub_t &vm = gScrVmPub[SCRIPTINSTANCE_CLIENT];
    Scr_ClearOutParams(SCRIPTINSTANCE_CLIENT);
    vm.inparamcount -= paramcount;
    for (unsigned int i = 0; i < paramcount; ++i) {
        Scr_RemoveRefToValue(SCRIPTINSTANCE_CLIENT, vm.top);
        --vm.top;
    }
}

// Sends everything that is pending, so push nothing but this notify's arguments before the call.
void Scr_NotifyLevel(unsigned int stringValue)
{
    Scr_AssertNotifyThread(Sys_IsServerThread() || Sys_IsMainThread());
    ASSERT(Scr_IsSystemRunning(SCRIPTINSTANCE_SERVER));
    Scr_NotifyInternal(SCRIPTINSTANCE_SERVER, 0, gScrVarPub[SCRIPTINSTANCE_SERVER].levelId, stringValue,
                       gScrVmPub[SCRIPTINSTANCE_SERVER].inparamcount);
}

void Scr_NotifyLevelClient(int localClientNum, unsigned int stringValue)
{
    Scr_AssertNotifyThread(Sys_IsMainThread());
    Scr_NotifyInternal(SCRIPTINSTANCE_CLIENT, localClientNum, gScrVarPub[SCRIPTINSTANCE_CLIENT].levelId, stringValue,
                       gScrVmPub[SCRIPTINSTANCE_CLIENT].inparamcount);
}

void Scr_NotifyLevelString(const char *text)
{
    // The string reference is held until the notify is done, because VM_Notify uses the name as a
    // key throughout.
    const unsigned int name = SL_GetString(text, 0);
    Scr_NotifyLevel(name);
    SL_RemoveRefToString(name);
}

void Scr_NotifyLevelStringClient(int localClientNum, const char *text)
{
    // Checked here because Scr_NotifyLevelClient goes straight to levelId, which is 0 while the
    // client system is down.
    if (!Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        return;
    const unsigned int name = SL_GetString(text, 0);
    Scr_NotifyLevelClient(localClientNum, name);
    SL_RemoveRefToString(name);
}

// There is one slot per instance. Registering the same callback again is accepted, while a second,
// different one raises an error and leaves the first in place.
void Scr_RegisterNotifyListener(scriptInstance_t inst, ScrNotifyCallback callback)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    if (vm.notifyCallback && vm.notifyCallback != callback) {
        Scr_Error(inst, "Trying to register a notify listener, but there are none free.", false);
        return;
    }
    vm.notifyCallback = callback;
}

// Clears the slot only if this callback holds it, so a late call cannot remove another listener.
void Scr_UnregisterNotifyListener(scriptInstance_t inst, ScrNotifyCallback callback)
{
    if (gScrVmPub[inst].notifyCallback == callback)
        gScrVmPub[inst].notifyCallback = nullptr;
}

// ---------------------------------------------------------------------------------------------
// System start and end

void Scr_InitSystem(scriptInstance_t inst, int sys)
{
    // Needs a clean state: a previous system must have been shut down and its thread handles
    // freed. A nonzero timeArrayId is from then on what marks the system as running.
    scrVarPub_t &pub = gScrVarPub[inst];
    ASSERT(sys == SCR_SYS_GAME);
    (void)sys;
    ASSERT(!pub.timeArrayId && !pub.ext_threadcount && !pub.varUsagePos);
    pub.varUsagePos = "<script init variable>";
    pub.timeArrayId = AllocObject(inst);
    pub.pauseArrayId = Scr_AllocArray(inst);
    pub.levelId = AllocObject(inst);
    pub.animId = AllocObject(inst);
    // These ids are held by native code and not by script variables. The debug counts account for
    // them, and Scr_FreeRootObject takes them back one by one.
    if (scrVarDebugPub_t *debug = gScrVarDebugPub[inst]) {
        ++debug->rootRefCount[pub.timeArrayId];
        ++debug->rootRefCount[pub.pauseArrayId];
        ++debug->rootRefCount[pub.levelId];
        ++debug->rootRefCount[pub.animId];
    }
    pub.varUsagePos = nullptr;
    ASSERT(!pub.freeEntList);
    g_script_error_level[inst] = -1;
    pub.time = 0;
}

// Takes the id by reference and zeroes it, so a later use finds no object; for timeArrayId that
// also switches Scr_IsSystemRunning to false.
static void Scr_FreeRootObject(scriptInstance_t inst, uint32_t &id)
{
    if (scrVarDebugPub_t *debug = gScrVarDebugPub[inst])
        --debug->rootRefCount[id];
    Scr_RemoveRefToObject(inst, id);
    id = 0;
}

// Ends what still waits, then frees the root objects. Time waits go first, then notify waits, and
// the roots last, since cancelling needs the time and pause arrays. Calling it when no system runs
// is allowed and just frees the entity list.
void Scr_ShutdownSystem(scriptInstance_t inst, int sys, bool complete)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    scrVarPub_t &pub = gScrVarPub[inst];
    ASSERT(sys == SCR_SYS_GAME);
    (void)sys;
    pub.varUsagePos = "<script shutdown variable>";
    Scr_FreeEntityList(inst);
    if (!pub.timeArrayId) {
        pub.varUsagePos = nullptr;
        return;
    }
    if (pub.gameId)
        Scr_FreeGameVariable(inst, complete);
    // Nonzero when shutdown is called from within running script. The frames are hidden during the
    // teardown and put back at the end so that the interrupted calls can still unwind.
    const int savedFunctionCount = vm.function_count;
    vm.function_count = 0;
    while (const unsigned int timeVar = Scr_GetFirstChildId(inst, pub.timeArrayId)) {
        const unsigned int listId = FindObject(inst, timeVar);
        while (const unsigned int entry = Scr_GetFirstChildId(inst, listId)) {
            const unsigned int thread = GetVariableKeyObject(inst, entry);
            VariableStackBuffer *stack = GetVariableValueAddress(inst, entry)->stackValue;
            // Removing the list entry would drop a reference to the thread while its stack has yet
            // to be taken apart.
            Scr_AddRefToObject(inst, thread);
            Scr_ClearThreadWaitTime(inst, thread);
            RemoveObjectVariable(inst, listId, thread);
            VM_TerminateStack(inst, thread, stack);
            Scr_RemoveRefToObject(inst, thread);
        }
        RemoveVariableValue(inst, pub.timeArrayId, timeVar);
    }
    while (const unsigned int selfVar = Scr_GetFirstChildId(inst, pub.pauseArrayId)) {
        const unsigned int selfListId = FindObject(inst, selfVar);
        const unsigned int waitVar = Scr_GetFirstChildId(inst, selfListId);
        ASSERT(waitVar);
        const VariableValue held = Scr_EvalVariable(inst, waitVar);
        ASSERT(held.type == VAR_POINTER);
        // Cancels all waits on that object, not just this one, and so shortens the pause array by
        // at least one entry a round. A chain trimmed to its end-ons still has pause entries for
        // them and ends in a later round. The reference from the evaluation keeps the object alive
        // during the call.
        Scr_CancelNotifyList(inst, held.u.pointerValue);
        Scr_RemoveRefToValue(inst, &held);
    }
    // Fields are cleared before the ids are released, because a field that leads back to level or
    // anim would otherwise keep the object alive in a circle.
    ClearObjectVariables(inst, pub.levelId);
    ClearObjectVariables(inst, pub.animId);
    Scr_FreeRootObject(inst, pub.levelId);
    Scr_FreeRootObject(inst, pub.animId);
    Scr_FreeRootObject(inst, pub.timeArrayId);
    ASSERT(!GetArraySize(inst, pub.pauseArrayId));
    Scr_FreeRootObject(inst, pub.pauseArrayId);
    ASSERT(!pub.freeEntList);
    Scr_FreeObjects(inst);
    pub.varUsagePos = nullptr;
    if (complete && pub.developer) {
        const char *name = inst == SCRIPTINSTANCE_SERVER ? "SERVER" : "CLIENT";
        Com_Printf(CON_CHANNEL_DONT_FILTER, "******************BEGIN THREAD DUMP %s**********************\n", name);
        Scr_DumpScriptThreads(inst);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "******************END THREAD DUMP %s**********************\n", name);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "******************BEGIN VAR DUMP %s**********************\n", name);
        Scr_DumpScriptVariablesDefault(inst);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "******************END VAR DUMP %s**********************\n", name);
    }
    // Script is still on the stack, so the system is initialised anew right away and the checks
    // for a clear stack and freed handles are skipped.
    if (savedFunctionCount) {
        vm.function_count = savedFunctionCount;
        pub.bInited = 0;
        Scr_Init(inst);
        if (gScrStringDebugGlob)
            gScrStringDebugGlob->ignoreLeaks = true;
        return;
    }
    ASSERT(!pub.ext_threadcount);
    ASSERT(Scr_IsStackClear(inst));
}

// Stricter than Scr_IsSystemRunning: a pending error message makes a running system inactive.
bool Scr_IsSystemActive(scriptInstance_t inst)
{
    return gScrVarPub[inst].timeArrayId && !gScrVarPub[inst].error_message;
}

bool Scr_IsSystemRunning(scriptInstance_t inst)
{
    return gScrVarPub[inst].timeArrayId != 0;
}

unsigned int Scr_GetLevelId(scriptInstance_t inst)
{
    return gScrVarPub[inst].levelId;
}

// Counts saved stacks, not threads: archiving adds one and freeing the record takes one off. A
// waiting chain of three calls counts as 1, and a chain that is executing is not included.
int Scr_GetNumScriptThreads(scriptInstance_t inst)
{
    return gScrVarPub[inst].numScriptThreads;
}
