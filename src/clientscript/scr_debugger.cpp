/*
 * Runs the engine's side of the script debugger: breakpoints, watches, stepping and evaluation,
 * driven by numbered commands from a debug socket. A code breakpoint overwrites the opcode byte in
 * the bytecode, and the record keeps the original byte for the interpreter to run. The interpreter
 * hooks near the end find the record that was hit, and Stop reports the place and then serves
 * commands in BreakLoop until atBreakpoint is cleared. State lives in one scrDebuggerGlob_t per
 * script instance, while the socket and the hunk are shared, so the hooks and the update work
 * under CRITSECT_SCRIPT_DEBUGGER. Scr_InitDebuggerSystem must run before the other parts take
 * effect.
 */
#include "clientscript/scr_debugger.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "clientscript/scr_debuginfo.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_evaluate.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vardebug.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_threads.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_memory.h"
#include "universal/hunk_user.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_debugsocket.h"
#include "win32/win_shared.h"

// Derived by UpdateActive from the watches and the pending requests. Code that changes one of
// those inputs must call UpdateActive, or this flag goes stale.
bool g_scrDebuggerActive[SCRIPT_INSTANCE_MAX];

namespace {

// The numeric order matters. IsCodeKind tests the range BP_USER to BP_STEP_OVER, CodeRecordAt
// prefers the highest kind at a position, and Stop discards records from BP_ONCE upwards after
// they have stopped. A new kind must be placed with these comparisons in mind.
enum BreakpointKind : int {
    BP_FREE = 0,
    // A code record whose original opcode has been put back by Scr_ParkBreakpoints. It falls
    // outside IsCodeKind, so lookups and patching ignore it until Scr_RestoreBreakpoints runs.
    BP_PARKED = 1,
    BP_WATCH = 2,
    BP_NOTIFY = 3,
    BP_USER = 4,
    BP_ONCE = 5,
    BP_STEP_INTO = 6,
    BP_STEP_OVER = 7,
};

enum : int {
    // The two stop values are compared with the opcode argument of Scr_DebuggerBreakpointHit; they
    // are not bytes that this code writes into bytecode.
    OPCODE_WATCH_STOP = 128,
    OPCODE_NOTIFY_STOP = 129,
    EXPRESSION_TEXT_MAX = 128,
    WATCH_TEXT_MAX = 256,
    // This and ALL_THREADS_ID are tags for the upper 16 bits of a packed row id; the lower 16 bits
    // hold the object id. SendChildList takes them apart again.
    THREAD_LIST_ID = 14,
    ALL_THREADS_ID = 24,
};

// One slot serves all kinds, and the kind decides which fields mean something. Code records use
// codePos and savedOpcode, watches use watch, watchThread and lastValue, and notify records use
// notifyName. Slots live in a fixed array, so pointers to them stay valid, but a slot may be freed
// and reused.
struct ScrBreakpoint {
    int kind;
    int savedKind;
    char *codePos;
    // The byte that stood at codePos before the first breakpoint there. Records sharing a position
    // hold the same value, so whichever is removed last can put it back.
    uint8_t savedOpcode;
    int id;
    // The file's first-loaded buffer: a record pointer would name another file once the profiler
    // has reordered the table.
    const char *fileBase;
    // Counted from 0, and -1 when the position lies in no loaded file. Code that sends it turns a
    // negative line into 0.
    int line;
    // The thread a stop-once or stepping record waits for; 0 lets any thread trigger it. User
    // breakpoints are added with 0.
    unsigned int thread;
    std::string watchText;
    ScrDebugExpression watch;
    std::string conditionText;
    ScrDebugExpression condition;
    // The thread a watch is bound to, or 0 for one that is evaluated whichever thread runs. A
    // nonzero id holds an object reference, which must be released exactly once.
    unsigned int watchThread;
    // The value at the last check, owned by the record. CheckWatch compares against it and swaps
    // in the new value when they differ.
    VariableValue lastValue;
    // Holds a string reference taken by AddNotifyWatch and given back by RemoveRecord.
    unsigned int notifyName;
};

struct scrDebuggerGlob_t {
    ScrBreakpoint breakpoints[SCR_MAX_BREAKPOINTS];
    bool sendFilesRequested;
    // Set for the length of a stop. RemoveRecord clears it when a command deletes the record in
    // the meantime, so Stop must read it again after BreakLoop.
    ScrBreakpoint *currentBreakpoint;
    // The thread in which debugger text is evaluated. It starts as the stopped thread, and
    // SelectFrame moves it to the thread of another call frame.
    unsigned int currentThread;
    // True while the instance is held. Clearing it is how a command lets script go on, since
    // BreakLoop and Scr_DebuggerWaitAfterLoad both test it.
    bool atBreakpoint;
    bool debugger_inited_system;
    // Set by Scr_DebuggerNoteCommand and consumed by BreakLoop.
    bool stopRequested;
    bool breakRequested;
    bool setNextPending;
    // Meaningful only while setNextPending is set; Scr_GetDebuggerResumePos hands it out once.
    const char *setNextPos;
    bool hasWatches;
    bool hasNotifyWatches;
    bool usageReportRequested;
    // Text waiting for EvaluatePending, which runs it in its own instance. A second request
    // arriving before that replaces the first.
    std::string pendingExpression;
    bool hasPendingExpression;
    // The interpreter state at the stop, for stepping.
    int stepOpcode;
    // Null until the first stop; Step refuses to work without it.
    const char *stepPos;
    VariableValue *stepTop;
    int frameIndex;
    unsigned int stopThread; // the thread that stopped; frame 0 of the call stack
};

scrDebuggerGlob_t gScrDebuggerGlob[SCRIPT_INSTANCE_MAX];
HunkUser *s_debuggerHunk;
// Counts the initialised instances. The first creates the hunk and the last destroys it.
int s_debuggerHunkUsers;

bool IsCodeKind(int kind)
{
    return kind >= BP_USER && kind <= BP_STEP_OVER;
}

bool Enabled(scriptInstance_t inst)
{
    // Both conditions are needed: the instance must be in developer mode and
    // Scr_InitDebuggerSystem must have run for it.
    return gScrVarPub[inst].developer && gScrDebuggerGlob[inst].debugger_inited_system;
}

// Recounts from the records rather than adjusting counters, so it can be called after any change.
// Code breakpoints do not count towards the active flag, because the patched opcode itself brings
// the interpreter here.
void UpdateActive(scriptInstance_t inst)
{
    scrDebuggerGlob_t &g = gScrDebuggerGlob[inst];
    g.hasWatches = false;
    g.hasNotifyWatches = false;
    for (const ScrBreakpoint &bp : g.breakpoints) {
        g.hasWatches |= bp.kind == BP_WATCH;
        g.hasNotifyWatches |= bp.kind == BP_NOTIFY;
    }
    g_scrDebuggerActive[inst] = g.hasWatches || g.hasNotifyWatches || g.breakRequested || g.setNextPending;
}

// Messages

void Begin(int type)
{
    Sys_BeginDebugSocketMessage(type);
}
void End()
{
    Sys_EndDebugSocketMessage();
}
void U32(unsigned int v)
{
    Sys_WriteDebugSocketUInt(v);
}
void Str(const char *text)
{
    Sys_WriteDebugSocketString(text);
}
void Float(float f)
{
    Sys_WriteDebugSocketData(&f, 4);
}

// Used for the protocol number as well as for breakpoint ids. A DEBUG_MSG_BREAKPOINT_ID message
// goes out where a breakpoint could not be set or has been removed.
void SendId(int type, int id)
{
    Begin(type);
    U32(static_cast<unsigned int>(id));
    End();
}

void SendDone()
{
    Begin(DEBUG_MSG_DONE);
    End();
}

// Code positions

int LineOfPos(const objFileInfo_t *file, const char *pos)
{
    // With no file the result is -1, which callers must handle before converting the line to
    // unsigned.
    return file ? Scr_GetLineNumForCodePos(file, pos) : -1;
}

const objFileInfo_t *BreakpointFile(scriptInstance_t inst, const ScrBreakpoint &bp)
{
    // Looks the file up again on each use, since the record keeps the buffer address and not a
    // file record. The result may be null.
    return Scr_FindObjFileByBaseVersion(inst, bp.fileBase);
}

// The record now stands at pos: its file and line.
void SetBreakpointPlace(scriptInstance_t inst, ScrBreakpoint *bp, const char *pos)
{
    const objFileInfo_t *file = Scr_FindObjFileByCodePos(inst, pos);
    bp->fileBase = file ? file->baseVersion : nullptr;
    bp->line = LineOfPos(file, pos);
}

// Breakpoint records

ScrBreakpoint *FreeRecord(scriptInstance_t inst)
{
    // Returns the slot still marked BP_FREE. Until the caller sets a kind, another call would
    // return the same slot.
    for (ScrBreakpoint &bp : gScrDebuggerGlob[inst].breakpoints) {
        if (bp.kind == BP_FREE)
            return &bp;
    }
    return nullptr;
}

// The code record at pos of the highest kind, or null.
ScrBreakpoint *CodeRecordAt(scriptInstance_t inst, const char *pos)
{
    ScrBreakpoint *best = nullptr;
    for (ScrBreakpoint &bp : gScrDebuggerGlob[inst].breakpoints) {
        // With a user breakpoint (4) and a step-over record (7) at one position, the step-over
        // record is returned, so a step is handled before the user breakpoint.
        if (IsCodeKind(bp.kind) && bp.codePos == pos && (!best || bp.kind > best->kind))
            best = &bp;
    }
    return best;
}

// The byte at pos: the original opcode when no code record remains, else the breakpoint opcode
// of the lowest kind there.
void RepatchPos(scriptInstance_t inst, char *pos, uint8_t savedOpcode)
{
    // The choice depends on the records still in the array, so a caller must change the record's
    // kind first and repatch afterwards.
    bool any = false, user = false;
    for (const ScrBreakpoint &bp : gScrDebuggerGlob[inst].breakpoints) {
        if (IsCodeKind(bp.kind) && bp.codePos == pos) {
            any = true;
            user |= bp.kind == BP_USER;
        }
    }
    *pos = static_cast<char>(!any ? static_cast<int>(savedOpcode) : user ? OP_Breakpoint : OP_Breakpoint2);
}

// Claims a slot and patches the bytecode. Returns null when the array is full or pos is null, and
// then nothing has changed. Several records may share a position.
ScrBreakpoint *AddCodeRecord(scriptInstance_t inst, int kind, char *pos, int id, unsigned int thread)
{
    ScrBreakpoint *bp = FreeRecord(inst);
    if (!bp || !pos)
        return nullptr;
    const ScrBreakpoint *other = CodeRecordAt(inst, pos);
    // If another record is already here, the byte in the code is a breakpoint opcode. Saving that
    // byte would lose the original instruction, so the neighbour's saved copy is taken instead.
    bp->savedOpcode = other ? other->savedOpcode : static_cast<uint8_t>(*pos);
    bp->kind = kind;
    bp->codePos = pos;
    bp->id = id;
    SetBreakpointPlace(inst, bp, pos);
    bp->thread = thread;
    // Must come after kind and codePos are set, because RepatchPos counts this record too.
    RepatchPos(inst, pos, bp->savedOpcode);
    return bp;
}

// Resets plain fields and releases nothing, and it leaves the expressions and lastValue as they
// are. RemoveRecord therefore gives up references and expressions before calling it.
void ClearRecord(ScrBreakpoint *bp)
{
    bp->kind = BP_FREE;
    bp->savedKind = BP_FREE;
    bp->codePos = nullptr;
    bp->id = 0;
    bp->fileBase = nullptr;
    bp->line = 0;
    bp->thread = 0;
    bp->watchText.clear();
    bp->conditionText.clear();
    bp->watchThread = 0;
    bp->notifyName = 0;
}

// A null head marks an empty expression. Resetting the struct afterwards makes a second call on
// the same expression do nothing.
void FreeExpression(scriptInstance_t inst, ScrDebugExpression *expr)
{
    if (expr->head)
        Scr_FreeDebugExpr(inst, expr);
    *expr = {};
}

// The full way to drop a record of any kind: it releases what the record owns, frees the slot,
// repairs the bytecode and refreshes the active flags.
void RemoveRecord(scriptInstance_t inst, ScrBreakpoint *bp)
{
    scrDebuggerGlob_t &g = gScrDebuggerGlob[inst];
    if (g.currentBreakpoint == bp)
        g.currentBreakpoint = nullptr;
    // Kind, position and saved byte are copied now because ClearRecord wipes the first two, and
    // all three are needed for the repatch.
    const int kind = bp->kind;
    char *pos = bp->codePos;
    const uint8_t saved = bp->savedOpcode;
    FreeExpression(inst, &bp->watch);
    FreeExpression(inst, &bp->condition);
    if (bp->watchThread)
        Scr_RemoveRefToObject(inst, bp->watchThread);
    if (kind == BP_WATCH)
        Scr_ReleaseDebugValue(inst, &bp->lastValue);
    if (kind == BP_NOTIFY && bp->notifyName)
        SL_RemoveRefToString(bp->notifyName);
    ClearRecord(bp);
    // Runs after the record is cleared so that it no longer counts. If it was the last one at pos,
    // the original opcode returns; otherwise a breakpoint opcode stays for the remaining records.
    if (IsCodeKind(kind))
        RepatchPos(inst, pos, saved);
    UpdateActive(inst);
}

// Finds a record of any kind in use, the first in array order if ids repeat. Stop-once and
// stepping records are created with id 0.
ScrBreakpoint *RecordById(scriptInstance_t inst, int id)
{
    for (ScrBreakpoint &bp : gScrDebuggerGlob[inst].breakpoints) {
        if (bp.kind != BP_FREE && bp.id == id)
            return &bp;
    }
    return nullptr;
}

bool ValidInstance(int inst)
{
    return inst >= 0 && inst < SCRIPT_INSTANCE_MAX;
}

// Evaluation of debugger text

// Compiles text under the evaluation flag.
void CompileText(scriptInstance_t inst, const char *text, ScrDebugExpression *expr)
{
    // The flag is raised just around the compile and set to 0 afterwards, not to its earlier
    // value, so calls must not be nested inside another evaluation.
    scrVarPub_t &pub = gScrVarPub[inst];
    pub.evaluate = 1;
    Scr_CompileText(inst, text, expr);
    pub.evaluate = 0;
}

// Evaluates an expression; false with the error text in *error when it failed.
bool Evaluate(scriptInstance_t inst, const ScrDebugExpression &expr, unsigned int thread, VariableValue *value,
              std::string *error)
{
    // On success the caller owns the value and must release it. On failure the value must not be
    // used or released; callers that need one substitute an empty value.
    scrVarPub_t &pub = gScrVarPub[inst];
    pub.evaluate = 1;
    Scr_EvalDebugExpression(inst, &expr, thread, value);
    pub.evaluate = 0;
    if (!pub.error_message)
        return true;
    if (error)
        *error = pub.error_message;
    // The message is cleared once copied, since a leftover message would make the next evaluation
    // look like a failure.
    Scr_ClearErrorMessage(inst);
    return false;
}

// The size is capped at the local buffer, so a caller asking for more than WATCH_TEXT_MAX gets a
// shorter text rather than an overrun.
std::string ValueText(scriptInstance_t inst, unsigned int thread, const VariableValue &value, int size)
{
    char text[WATCH_TEXT_MAX];
    Scr_ValueToDebugString(inst, thread, &value, std::min(size, static_cast<int>(sizeof(text))), text);
    return text;
}

// Stops

void SendSelf(scriptInstance_t inst)
{
    const unsigned int thread = gScrDebuggerGlob[inst].currentThread;
    VariableValue self{};
    // The thread may have ended since it was recorded, and its id may now belong to an object of
    // another type. Self is read only for a live thread type; otherwise the zeroed value is sent,
    // so the front end still gets a reply.
    if (thread && !IsObjectFree(inst, thread) && GetObjectType(inst, thread) >= VAR_THREAD &&
        GetObjectType(inst, thread) <= VAR_CHILD_THREAD) {
        self.type = VAR_POINTER;
        self.u.pointerValue = Scr_GetSelf(inst, thread);
    }
    Begin(DEBUG_MSG_SELF);
    Str(ValueText(inst, thread, self, WATCH_TEXT_MAX).c_str());
    End();
}

// The file, export index and 0-based line of a code position: "", 0, 0 in no loaded file.
struct CodePlace {
    const char *file;
    int index;
    int line;
};

CodePlace PlaceOf(scriptInstance_t inst, const char *pos)
{
    // The end-of-code position belongs to no file, so it is treated like null.
    const objFileInfo_t *file = pos && pos != g_endCodePos ? Scr_FindObjFileByCodePos(inst, pos) : nullptr;
    if (!file)
        return {"", 0, 0};
    int index = 0;
    unsigned int key;
    Scr_GetFunctionFromCodePos(inst, pos, &index, &key);
    const int line = LineOfPos(file, pos);
    // A line of -1 becomes 0, because the result is written as an unsigned number.
    return {file->name, index, line < 0 ? 0 : line};
}

// Writes file, line, index. WritePlace sends the same three with index before line, so the two
// cannot be exchanged without breaking the message layout.
void WritePosition(scriptInstance_t inst, const char *pos)
{
    const CodePlace place = PlaceOf(inst, pos);
    Str(place.file);
    U32(static_cast<unsigned int>(place.line));
    U32(static_cast<unsigned int>(place.index));
}

void SendCallStack(scriptInstance_t inst, const char *pos)
{
    const scrVmPub_t &vm = gScrVmPub[inst];
    // Outside any script function there is no stack, and no message is sent at all.
    if (vm.function_count <= 0)
        return;
    Begin(DEBUG_MSG_CALL_STACK);
    U32(static_cast<unsigned int>(inst));
    // The count must match what follows: the current position plus one entry per saved frame. With
    // function_count 2 that is 3 entries: pos, call_frames[1], call_frames[0], innermost first.
    U32(static_cast<unsigned int>(vm.function_count + 1));
    WritePosition(inst, pos);
    for (int d = vm.function_count - 1; d >= 0; --d)
        WritePosition(inst, vm.call_frames[d].fs.pos);
    End();
}

void SendLocals(scriptInstance_t inst, unsigned int localId)
{
    // Names are collected first because the message states their count before the first name.
    std::vector<const char *> names;
    if (localId && !IsObjectFree(inst, localId)) {
        for (unsigned int id = Scr_GetFirstChildId(inst, localId); id; id = Scr_GetNextChildId(inst, id)) {
            const unsigned int name = GetVariableName(inst, id);
            // Name 0 and numbers above the canonical string count have no text to look up, so
            // those variables are left out.
            if (name && name <= Scr_GetCanonicalStringCount())
                names.push_back(Scr_GetCanonicalString(name));
        }
    }
    Begin(DEBUG_MSG_LOCALS);
    U32(static_cast<unsigned int>(names.size()));
    for (const char *name : names)
        Str(name);
    End();
}

// Declared early because BreakLoop serves commands, while the command handlers further down rely
// on the stop code above them.
void ProcessCommands(scriptInstance_t inst);

// Sets both instances, because losing the link must release whichever one is held.
void SetStopped(bool stopped)
{
    for (scrDebuggerGlob_t &g : gScrDebuggerGlob)
        g.atBreakpoint = stopped;
}

// Serves commands until continued, the link goes or a map restart is typed.
void BreakLoop(scriptInstance_t inst)
{
    // Called with the debugger's critical section held, and it keeps it for the whole stop.
    // Commands are therefore handled on the stopped script's own thread.
    scrDebuggerGlob_t &g = gScrDebuggerGlob[inst];
    g.atBreakpoint = true;
    int lastKeepAlive = Sys_Milliseconds();
    for (;;) {
        // Without this test a dropped link would leave the game waiting for a continue that can no
        // longer arrive.
        if (!Sys_IsRemoteDebuggerConnected() || g.stopRequested) {
            // Consumed here, so that the request does not end the next stop as well.
            g.stopRequested = false;
            SetStopped(false);
            Begin(DEBUG_MSG_BREAK_ENDED);
            End();
            break;
        }
        ProcessCommands(inst);
        if (!g.atBreakpoint)
            break;
        // Keep-alive messages go out at this interval while the user is idle at the stop.
        if (Sys_Milliseconds() - lastKeepAlive >= SCR_DEBUGGER_KEEPALIVE_MSEC) {
            lastKeepAlive = Sys_Milliseconds();
            Begin(DEBUG_MSG_KEEP_ALIVE);
            End();
        }
        Sys_BlockUntilSend();
        Sys_Sleep(1);
    }
    // Leaving the loop by break skips the call inside it, so the messages of the last pass are
    // dealt with here.
    Sys_BlockUntilSend();
}

// Records the interpreter's state, reports it and holds the script. Nothing is resumed explicitly:
// returning from here lets the interpreter go on. pos and top must stay valid for the whole stop,
// since Step reads them from the globals.
void Stop(scriptInstance_t inst, ScrBreakpoint *bp, int opcode, const char *pos, VariableValue *top,
          unsigned int thread)
{
    scrDebuggerGlob_t &g = gScrDebuggerGlob[inst];
    g.currentBreakpoint = bp;
    g.currentThread = thread;
    g.stopThread = thread;
    g.stepOpcode = opcode;
    g.stepPos = pos;
    g.stepTop = top;
    g.frameIndex = 0;
    SendSelf(inst);
    SendCallStack(inst, pos);
    SendLocals(inst, thread);
    // Closes the group of messages, so it has to follow self, call stack and locals.
    SendDone();
    BreakLoop(inst);
    // The time spent held would otherwise count against the script's time limit.
    Scr_ResetTimeout(inst);
    // Tests the global and not bp, because a command may have deleted the record during the loop.
    // Stop-once and stepping records are used up by a stop; user breakpoints, watches and notify
    // records stay.
    if (g.currentBreakpoint && g.currentBreakpoint->kind >= BP_ONCE)
        RemoveRecord(inst, g.currentBreakpoint);
    g.currentBreakpoint = nullptr;
}

// The layout is file, line and, if extra is given, one more string: the watch text or the notify
// name. An ordinary breakpoint passes null and sends two fields.
void SendStoppedAt(scriptInstance_t inst, int type, const ScrBreakpoint *bp, const char *extra)
{
    const objFileInfo_t *file = BreakpointFile(inst, *bp);
    Begin(type);
    Str(file ? file->name : "");
    U32(static_cast<unsigned int>(bp->line < 0 ? 0 : bp->line));
    if (extra)
        Str(extra);
    End();
}

// Whether a breakpoint's condition lets it stop (a condition that is no integer stops too).
bool ConditionHolds(scriptInstance_t inst, ScrBreakpoint *bp, unsigned int thread)
{
    if (bp->conditionText.empty())
        return true;
    VariableValue value;
    std::string error;
    const bool ok = Evaluate(inst, bp->condition, thread, &value, &error);
    // An integer needs no release, so it can be returned directly. Zero lets the script run on,
    // and any other number stops it.
    if (ok && value.type == VAR_INTEGER)
        return value.u.intValue != 0;
    // Only a successful evaluation leaves a value to release; a failed one goes straight to the
    // message.
    if (ok)
        Scr_ReleaseDebugValue(inst, &value);
    const std::string text = std::string("Breakpoint condition must evaluate to a bool '") + bp->conditionText + "'\n";
    Scr_DebuggerSendText(text.c_str());
    return true;
}

// A stepping record was reached: it moves on to the next statement of its line, or stops there.
void StepOn(scriptInstance_t inst, ScrBreakpoint *bp, int opcode, const char *pos, VariableValue *top)
{
    // Everything needed from the record is copied first, since RemoveRecord clears it before the
    // new one is added.
    const int kind = bp->kind;
    const int line = bp->line;
    const objFileInfo_t *file = BreakpointFile(inst, *bp);
    unsigned int nextThread = 0;
    // Mode 2 enters a called function and mode 1 steps past it. The opcode passed in is the saved
    // one, because the byte at pos is a breakpoint opcode at this moment.
    const char *next = Scr_GetNextCodePos(inst, kind == BP_STEP_INTO ? 2 : 1, opcode, pos, top, &nextThread);
    RemoveRecord(inst, bp);
    // With no following position the step simply ends, and the script runs on without a stop.
    if (!next)
        return;
    const bool sameLine = Scr_FindObjFileByCodePos(inst, next) == file && LineOfPos(file, next) == line;
    AddCodeRecord(inst, sameLine ? kind : BP_ONCE, const_cast<char *>(next), 0, nextThread);
}

// Returns the original opcode, which the interpreter must run in place of the breakpoint byte.
// That holds whether or not the hit led to a stop.
int CodeBreakpointHit(scriptInstance_t inst, int opcode, VariableValue *top, unsigned int thread, const char *pos)
{
    if (opcode == OP_DebuggerErrorStop) {
        // An error has to stop here even in mid-step. The minimum turns BP_STEP_OVER (7) into
        // BP_ONCE (5), which stops, and leaves BP_USER (4) alone so that it survives the stop.
        if (ScrBreakpoint *at = CodeRecordAt(inst, pos))
            at->kind = std::min(at->kind, static_cast<int>(BP_ONCE));
        else
            AddCodeRecord(inst, BP_ONCE, const_cast<char *>(pos), 0, 0);
    }
    ScrBreakpoint *bp = CodeRecordAt(inst, pos);
    if (!bp) {
        // Com_Error with ERR_DROP does not return, so the section must be left first or it would
        // stay locked.
        Sys_LeaveCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
        Com_Error(ERR_DROP, "Invalid Opcode");
    }
    // Copied before StepOn or Stop, either of which may free the record.
    const int result = bp->savedOpcode;
    // A step belongs to one thread. Another thread running through the same code executes the
    // original opcode, and the record stays for its own thread.
    if (bp->kind >= BP_ONCE && bp->thread && bp->thread != thread)
        return result;
    if (bp->kind == BP_STEP_INTO || bp->kind == BP_STEP_OVER) {
        StepOn(inst, bp, result, pos, top);
        return result;
    }
    // A false condition costs only the evaluation; the breakpoint stays in place.
    if (!ConditionHolds(inst, bp, thread))
        return result;
    SendStoppedAt(inst, DEBUG_MSG_STOPPED_BREAKPOINT, bp, nullptr);
    Stop(inst, bp, result, pos, top, thread);
    return result;
}

// Watches

void CheckWatch(scriptInstance_t inst, ScrBreakpoint *bp, VariableValue *top, unsigned int localId, const char *pos)
{
    // A watch on a thread that has ended can never change again, so it is removed and the front
    // end is told its id.
    if (bp->watchThread && (IsObjectFree(inst, bp->watchThread) || GetObjectType(inst, bp->watchThread) == VAR_DEAD_THREAD)) {
        const int id = bp->id;
        Scr_RemoveRefToObject(inst, bp->watchThread);
        // The reference was just given back, so the id is zeroed to keep RemoveRecord from
        // releasing it a second time.
        bp->watchThread = 0;
        RemoveRecord(inst, bp);
        SendId(DEBUG_MSG_BREAKPOINT_ID, id);
        return;
    }
    // A bound watch is evaluated only while its own thread runs.
    if (bp->watchThread && bp->watchThread != localId)
        return;
    VariableValue value;
    // A failed evaluation counts as an empty value. A watch that starts or stops being readable is
    // thereby reported as a change.
    if (!Evaluate(inst, bp->watch, bp->watchThread, &value, nullptr))
        value = VariableValue{};
    // Compares the type and the 32-bit payload. For an object that payload is its id, so a watch
    // on an array notices another array being assigned, not a changed element.
    if (value.type == bp->lastValue.type && value.u.uintValue == bp->lastValue.u.uintValue) {
        Scr_ReleaseDebugValue(inst, &value);
        return;
    }
    // The old value is released and the record takes over the new one, so value must not be
    // released after this.
    Scr_ReleaseDebugValue(inst, &bp->lastValue);
    bp->lastValue = value;
    // Notes where the change was seen. The kind is no code kind, so nothing is patched here and
    // RemoveRecord will not write to this address.
    bp->codePos = const_cast<char *>(pos);
    SetBreakpointPlace(inst, bp, pos);
    SendStoppedAt(inst, DEBUG_MSG_STOPPED_WATCH, bp, bp->watchText.c_str());
    Stop(inst, bp, static_cast<uint8_t>(*pos), pos, top, localId);
}

bool UnboundWatchText(const char *text)
{
    // These prefixes name things that do not depend on a thread's local variables, so the watch is
    // evaluated with thread 0. Other text is bound to the current thread.
    return !I_strnicmp(text, "level.", 6) || !I_strnicmp(text, "game[", 5) || !I_strnicmp(text, "anim.", 5) ||
           text[0] == '$';
}

// Commands

void SetUserBreakpoint(scriptInstance_t inst, const char *fileName, int line, int id)
{
    // Success is answered with text and failure with the breakpoint's id. An unknown file, a file
    // without lines and a full record array all end in the failure reply.
    objFileInfo_t *file = Scr_FindObjFileByName(inst, fileName);
    if (file && file->lineCount > 0) {
        // Lines arrive counted from 0 and are forced into the file. In a file of 100 lines, a
        // request for 250 becomes 99 and is shown as 100.
        line = std::clamp(line, 0, file->lineCount - 1);
        char *pos = const_cast<char *>(Scr_GetCodePosForLine(file, line));
        if (AddCodeRecord(inst, BP_USER, pos, id, 0)) {
            char text[512];
            I_snprintf(text, sizeof(text), "Setting breakpoint to on at %s:%d\n", file->name, line + 1);
            Scr_DebuggerSendText(text);
            return;
        }
    }
    SendId(DEBUG_MSG_BREAKPOINT_ID, id);
}

void AddWatch(scriptInstance_t inst, const char *text, int id)
{
    scrDebuggerGlob_t &g = gScrDebuggerGlob[inst];
    for (const ScrBreakpoint &bp : g.breakpoints) {
        // A repeated watch is ignored without a reply, whatever its id. The comparison is by exact
        // text.
        if (bp.kind == BP_WATCH && bp.watchText == text)
            return;
    }
    ScrBreakpoint *bp = FreeRecord(inst);
    ScrDebugExpression expr{};
    CompileText(inst, text, &expr);
    // A statement compiles but has no value to watch, so just the expression kind is accepted. The
    // compiled nodes must be freed on this path because no record took them over.
    if (!bp || expr.root[0] != ENUM_expression) {
        Scr_FreeDebugExpr(inst, &expr);
        char message[512];
        I_snprintf(message, sizeof(message), "Compile error:  Failed to set watch breakpoint to %s\n", text);
        Scr_DebuggerSendText(message);
        SendId(DEBUG_MSG_BREAKPOINT_ID, id);
        return;
    }
    bp->kind = BP_WATCH;
    bp->id = id;
    bp->watchText = text;
    // The record now owns the compiled nodes, so expr is not freed here; RemoveRecord does it.
    bp->watch = expr;
    bp->watchThread = UnboundWatchText(text) ? 0 : g.currentThread;
    // Holds the thread object, so that its id cannot be reused for something else while the watch
    // exists.
    if (bp->watchThread)
        Scr_AddRefToObject(inst, bp->watchThread);
    // Takes the starting value, so that the first check reports a change and not the mere
    // existence of the watch.
    if (!Evaluate(inst, bp->watch, bp->watchThread, &bp->lastValue, nullptr))
        bp->lastValue = VariableValue{};
    char message[512];
    I_snprintf(message, sizeof(message), "Adding Watch for \"%s\"\n", text);
    Scr_DebuggerSendText(message);
    UpdateActive(inst);
}

void AddNotifyWatch(scriptInstance_t inst, const char *name, int id)
{
    ScrBreakpoint *bp = FreeRecord(inst);
    if (!bp) {
        SendId(DEBUG_MSG_BREAKPOINT_ID, id);
        return;
    }
    bp->kind = BP_NOTIFY;
    bp->id = id;
    // The name is kept as a string id, which lets Scr_CheckNotifyWatches compare numbers instead
    // of text.
    bp->notifyName = SL_GetString(name, 0);
    char message[512];
    I_snprintf(message, sizeof(message), "Adding Notify for \"%s\"\n", name);
    Scr_DebuggerSendText(message);
    UpdateActive(inst);
}

void SetCondition(scriptInstance_t inst, int id, const char *text)
{
    ScrBreakpoint *bp = RecordById(inst, id);
    if (!bp)
        return;
    // The old condition goes before the new text is looked at. Empty text therefore removes the
    // condition, and text that does not compile leaves the breakpoint unconditional.
    FreeExpression(inst, &bp->condition);
    bp->conditionText.clear();
    if (!*text)
        return;
    CompileText(inst, text, &bp->condition);
    if (bp->condition.root[0] != ENUM_expression) {
        FreeExpression(inst, &bp->condition);
        char message[512];
        I_snprintf(message, sizeof(message), "Compile error:  Failed to set breakpoint condition to %s\n", text);
        Scr_DebuggerSendText(message);
        return;
    }
    // Set last and only on success. ConditionHolds takes a non-empty text to mean that a compiled
    // condition exists.
    bp->conditionText = text;
}

void RemoveCodeBreakpointAtLine(scriptInstance_t inst, const char *fileName, int line)
{
    const objFileInfo_t *file = Scr_FindObjFileByName(inst, fileName);
    if (!file)
        return;
    for (ScrBreakpoint &bp : gScrDebuggerGlob[inst].breakpoints) {
        // Compares with the line recorded from the code position, which need not be the one the
        // user asked for. The loop goes on after a match, so several breakpoints on the line are
        // removed, with a reply for each.
        if (bp.kind == BP_USER && bp.fileBase == file->baseVersion && bp.line == line) {
            const int id = bp.id;
            RemoveRecord(inst, &bp);
            SendId(DEBUG_MSG_BREAKPOINT_ID, id);
        }
    }
}

// A step sets a temporary record at the next position and resumes. Kind 3 steps out to the caller,
// 2 steps into calls, and other values step over them. It works only from a stop that has recorded
// a position.
void Step(scriptInstance_t inst, int stepKind)
{
    scrDebuggerGlob_t &g = gScrDebuggerGlob[inst];
    if (!g.atBreakpoint || !g.stepPos)
        return;
    unsigned int thread = 0;
    const char *next;
    if (stepKind == 3)
        next = Scr_GetCallerPos(inst, &thread);
    else
        next = Scr_GetNextCodePos(inst, stepKind == 2 ? 2 : 1, g.stepOpcode, g.stepPos, g.stepTop, &thread);
    if (next) {
        const objFileInfo_t *file = Scr_FindObjFileByCodePos(inst, g.stepPos);
        // Stepping out always gets a stop-once record. Otherwise the record keeps stepping while
        // the next position is still on the stopped line, as StepOn does.
        const bool sameLine = stepKind != 3 && Scr_FindObjFileByCodePos(inst, next) == file &&
                              LineOfPos(file, next) == LineOfPos(file, g.stepPos);
        AddCodeRecord(inst, sameLine ? (stepKind == 2 ? BP_STEP_INTO : BP_STEP_OVER) : BP_ONCE,
                      const_cast<char *>(next), 0, thread);
    }
    // Resumes even when no next position was found; the script then runs until something else
    // stops it.
    g.atBreakpoint = false;
}

// A stop-once record at a file's line for the current thread; the position, or null.
const char *StopOnceAtLine(scriptInstance_t inst, const char *fileName, int line)
{
    objFileInfo_t *file = Scr_FindObjFileByName(inst, fileName);
    if (!file || file->lineCount <= 0)
        return nullptr;
    // Out-of-range lines are clamped. The record carries the current thread, so other threads pass
    // this line without stopping.
    char *pos = const_cast<char *>(Scr_GetCodePosForLine(file, std::clamp(line, 0, file->lineCount - 1)));
    return AddCodeRecord(inst, BP_ONCE, pos, 0, gScrDebuggerGlob[inst].currentThread) ? pos : nullptr;
}

// Runs text at once in the selected thread. Text that is not a statement is freed without a reply.
void ExecuteStatement(scriptInstance_t inst, const char *text)
{
    scrDebuggerGlob_t &g = gScrDebuggerGlob[inst];
    ScrDebugExpression expr{};
    CompileText(inst, text, &expr);
    if (expr.root[0] == ENUM_statement) {
        // For a statement, the second root element holds the address of the compiled bytecode as
        // an integer.
        const char *code = reinterpret_cast<const char *>(static_cast<uintptr_t>(expr.root[1]));
        Scr_ExecDebugCode(inst, g.currentThread, code);
        scrVmPub_t &vm = gScrVmPub[inst];
        // Running the code leaves one result on the interpreter's stack. The value is released and
        // both top and inparamcount step back, or the stopped script would resume with one value
        // too many.
        Scr_RemoveRefToValue(inst, vm.top);
        --vm.top;
        --vm.inparamcount;
        SL_ShutdownUser(2);
        Scr_FreeDebugExpr(inst, &expr);
        SendDone();
        return;
    }
    Scr_FreeDebugExpr(inst, &expr);
}

// Leaves the message open: the caller must write the value, as a string or as a place, and then
// call End.
void SendWatchElementHeader(int inst, int request, const char *text, unsigned int id, float usage, int type)
{
    Begin(DEBUG_MSG_WATCH_ELEMENT);
    U32(static_cast<unsigned int>(inst));
    U32(static_cast<unsigned int>(request));
    Str(text);
    U32(id);
    Float(usage);
    U32(static_cast<unsigned int>(type));
}

// Child lists

struct ChildRow {
    std::string name;
    // Meaningful for numeric rows, and for entity rows, which use it as a combined sort key.
    int64_t number; // integer array keys sort by value
    bool numeric;
    float usage;
    int type;
    // An object id with a tag in the upper 16 bits, which lets the front end ask for the row's
    // children through SendChildList.
    unsigned int id;
    // When this is set, SendRows writes a place instead of text.
    const char *pos; // functions and threads show their place
    std::string text;
};

// Numeric keys come first, in order of value, then the names without regard to case. Keys 10, 9
// and "b" sort as 9, 10, "b", where a plain text sort would put 10 before 9.
bool RowLess(const ChildRow &a, const ChildRow &b)
{
    if (a.numeric && b.numeric)
        return a.number < b.number;
    if (a.numeric != b.numeric)
        return a.numeric;
    return I_stricmp(a.name.c_str(), b.name.c_str()) < 0;
}

void WritePlace(scriptInstance_t inst, const char *pos)
{
    const CodePlace place = PlaceOf(inst, pos);
    Str(place.file);
    U32(static_cast<unsigned int>(place.index));
    U32(static_cast<unsigned int>(place.line));
}

// Writes the row count ahead of the rows, so the list must be complete before the call. The parent
// id is sent back as it was asked for, so the reply can be matched.
void SendRows(scriptInstance_t inst, int request, unsigned int parent, const std::vector<ChildRow> &rows)
{
    Begin(DEBUG_MSG_CHILD_LIST);
    U32(static_cast<unsigned int>(inst));
    U32(static_cast<unsigned int>(request));
    U32(static_cast<unsigned int>(rows.size()));
    U32(parent);
    for (const ChildRow &row : rows) {
        Float(row.usage);
        U32(static_cast<unsigned int>(row.type));
        Str(row.name.c_str());
        U32(row.id);
        if (row.pos)
            WritePlace(inst, row.pos);
        else
            Str(row.text.c_str());
    }
    End();
}

// Ids come from the front end and may be out of date, so range and liveness are checked before the
// object is touched. Id 0 is refused.
bool ValidObject(scriptInstance_t inst, unsigned int id)
{
    return id && id < static_cast<unsigned int>(VARIABLELIST_PARENT_SIZE(inst)) && !IsObjectFree(inst, id);
}

// Object 0 lists the threads of the whole instance; any other id lists the threads of that object.
std::vector<ChildRow> ThreadRows(scriptInstance_t inst, unsigned int object)
{
    std::vector<unsigned int> ids(static_cast<size_t>(VARIABLELIST_PARENT_SIZE(inst)));
    const int count = object ? Scr_FindAllThreadsOfObject(inst, object, ids.data(), 0) : Scr_FindAllThreads(inst, ids.data());
    std::vector<ChildRow> rows;
    for (int i = 0; i < count; ++i) {
        const char *pos = Scr_GetThreadPos(inst, ids[i]);
        // Threads without a code position have no place to show and are skipped.
        if (!pos)
            continue;
        ChildRow row{};
        row.name = va("$thread_%d", static_cast<int>(ids[i]));
        row.usage = Scr_GetObjectUsage(inst, ids[i]);
        row.type = GetObjectType(inst, ids[i]);
        // Thread 5 becomes 14 << 16 | 5, which is 0xE0005. Asking for its children leads
        // SendChildList to NotifyRows.
        row.id = ids[i] | static_cast<unsigned int>(THREAD_LIST_ID) << 16;
        row.pos = pos;
        // Threads sort by the function they are in.
        row.text = Scr_GetFunctionNameOfPos(inst, pos);
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(),
              [](const ChildRow &a, const ChildRow &b) { return I_stricmp(a.text.c_str(), b.text.c_str()) < 0; });
    return rows;
}

// Lists what the thread's endon entries wait for: the rows share the name "endon", and the notify
// string stands in the text.
std::vector<ChildRow> NotifyRows(scriptInstance_t inst, unsigned int thread)
{
    std::vector<unsigned int> names(static_cast<size_t>(VARIABLELIST_PARENT_SIZE(inst)));
    const int count = Scr_GetThreadWaitNotifies(inst, thread, names.data());
    std::vector<ChildRow> rows;
    for (int i = 0; i < count; ++i) {
        ChildRow row{};
        row.name = "endon";
        row.text = names[i] ? SL_ConvertToString(names[i]) : "";
        rows.push_back(row);
    }
    return rows;
}

// Besides returning the label, it marks the row as numeric for integer array keys, which RowLess
// needs for sorting.
std::string FieldName(scriptInstance_t inst, unsigned int object, unsigned int name, ChildRow *row)
{
    if (GetObjectType(inst, object) == VAR_ARRAY) {
        const VariableValue key = Scr_GetArrayIndexValue(inst, name);
        if (key.type == VAR_INTEGER) {
            row->numeric = true;
            row->number = key.u.intValue;
            return va("%d", key.u.intValue);
        }
        if (key.type == VAR_STRING)
            return SL_ConvertToString(key.u.stringValue);
        return va("$%u", key.u.pointerValue);
    }
    if (name && name <= Scr_GetCanonicalStringCount())
        return Scr_GetCanonicalString(name);
    return "!!ERROR:UNDEFINED!!";
}

std::vector<ChildRow> FieldRows(scriptInstance_t inst, unsigned int object)
{
    const size_t room = static_cast<size_t>(VARIABLELIST_PARENT_SIZE(inst)) + VARIABLELIST_CHILD_SIZE(inst);
    std::vector<unsigned int> names(room), ids(room);
    const int count = Scr_GetObjectFieldNames(inst, object, names.data(), ids.data());
    const bool array = GetObjectType(inst, object) == VAR_ARRAY;
    std::vector<ChildRow> rows;
    for (int i = 0; i < count; ++i) {
        ChildRow row{};
        row.name = FieldName(inst, object, names[i], &row);
        // An array element is read through its variable id, while other objects are read by field
        // name, so names and ids must stay in step.
        VariableValue value = array ? Scr_EvalVariable(inst, ids[i]) : Scr_GetObjectFieldValue(inst, object, names[i]);
        row.type = value.type == VAR_POINTER ? GetObjectType(inst, value.u.pointerValue) : value.type;
        if (value.type == VAR_POINTER) {
            row.usage = Scr_GetObjectUsage(inst, value.u.pointerValue);
            // Tag 1 is neither of the two thread tags, so SendChildList takes the request to
            // FieldRows for this object.
            row.id = value.u.pointerValue | 1u << 16;
        } else if (value.type != VAR_UNDEFINED) {
            row.usage = Scr_GetEntryUsage(inst, &value) + 1.0f;
        }
        if (value.type == VAR_FUNCTION)
            row.pos = value.u.codePosValue;
        else
            row.text = ValueText(inst, 0, value, WATCH_TEXT_MAX);
        // The value read above holds a reference, which is released once type, usage and text have
        // been taken from it.
        Scr_RemoveRefToValue(inst, &value);
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(), RowLess);
    std::vector<unsigned int> threads(static_cast<size_t>(VARIABLELIST_PARENT_SIZE(inst)));
    if (Scr_FindAllThreadsOfObject(inst, object, threads.data(), 0) > 0) {
        ChildRow row{};
        row.name = "$threads";
        row.type = VAR_THREAD_LIST;
        row.id = object | static_cast<unsigned int>(ALL_THREADS_ID) << 16;
        // Inserted after the sort so that it stays at the top. It is there only if the object has
        // threads.
        rows.insert(rows.begin(), row);
    }
    return rows;
}

std::vector<ChildRow> EntityRows(scriptInstance_t inst)
{
    enum : size_t { MAX_ENTITY_ROWS = 2000 };
    std::vector<ChildRow> rows;
    // Starts at 1, as id 0 is no object. The limit applies before sorting, so with more entities
    // than that, those with the highest object ids are missing.
    for (int id = 1; id < VARIABLELIST_PARENT_SIZE(inst) && rows.size() < MAX_ENTITY_ROWS; ++id) {
        if (IsObjectFree(inst, static_cast<unsigned int>(id)) || GetObjectType(inst, static_cast<unsigned int>(id)) != VAR_ENTITY)
            continue;
        ChildRow row{};
        const char letter = Scr_GetEntityClassId(inst, static_cast<unsigned int>(id));
        row.numeric = false;
        // Packs the class letter above the entity number, so a single comparison sorts by letter
        // first and by number second. For letter 'a' (97) and entity 5 the key is 97 << 32 | 5.
        row.number = static_cast<int64_t>(letter) << 32 | Scr_GetEntityNum(inst, static_cast<unsigned int>(id));
        row.name = va("$%c%d", letter, Scr_GetEntityNum(inst, static_cast<unsigned int>(id)));
        row.usage = Scr_GetObjectUsage(inst, static_cast<unsigned int>(id));
        row.type = VAR_ENTITY;
        row.id = static_cast<unsigned int>(id);
        row.text = row.name;
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(), [](const ChildRow &a, const ChildRow &b) { return a.number < b.number; });
    return rows;
}

// The thread usage report: a row per saved thread and per caller position saved in it; the
// values between two positions count for the row above them.
void SendThreadUsage(scriptInstance_t inst)
{
    struct UsageRow {
        const char *pos;
        float usage;
        float endon;
        unsigned int thread;
        unsigned int frame;
    };
    std::vector<UsageRow> rows;
    for (const VariableStackBuffer *stack : Scr_GetSavedStacks(inst)) {
        UsageRow row{stack->pos, 0.0f, Scr_GetEndonUsage(inst, stack->localId), stack->localId, 0};
        const char *slots = reinterpret_cast<const char *>(stack) + SCR_STACK_ARCHIVE_HEADER_SIZE;
        // Walks from the top slot down, so the thread's own position comes first and its callers
        // after it. For slots v0, codepos A, v1, v2 the first row gets v2 and v1, and a second row
        // at A with frame 1 gets v0.
        for (int i = stack->size - 1; i >= 0; --i) {
            VariableValue value;
            value.type = static_cast<uint8_t>(slots[SCR_STACK_ARCHIVE_SLOT_SIZE * i]);
            // A saved slot is one type byte followed directly by four value bytes, so the value is
            // generally unaligned and has to be copied.
            std::memcpy(&value.u, slots + SCR_STACK_ARCHIVE_SLOT_SIZE * i + 1, 4);
            if (value.type == VAR_CODEPOS) {
                rows.push_back(row);
                // A saved position closes the row in progress and starts its caller's row. The
                // endon usage stays on the first row alone, so it is not counted twice.
                row = {value.u.codePosValue, 0.0f, 0.0f, stack->localId, row.frame + 1};
            } else {
                row.usage += Scr_GetEntryUsage(inst, &value);
            }
        }
        rows.push_back(row);
    }
    Begin(DEBUG_MSG_THREAD_USAGE);
    U32(static_cast<unsigned int>(inst));
    U32(static_cast<unsigned int>(rows.size()));
    for (const UsageRow &row : rows) {
        WritePlace(inst, row.pos);
        U32(1);
        U32(static_cast<unsigned int>(row.usage));
        U32(static_cast<unsigned int>(row.endon));
        U32(row.thread);
        U32(row.frame);
    }
    End();
}

void SendChildList(scriptInstance_t inst, int request, unsigned int packed)
{
    // Without a tag in the upper half there is nothing to expand, and no reply is sent.
    if (packed < 0x10000)
        return;
    // For example 0x180000 splits into 24 and 0, which asks for the threads of the whole instance,
    // while 0x180007 asks for those of object 7.
    const unsigned int high = packed >> 16;
    const unsigned int low = packed & 0xFFFF;
    if (high == THREAD_LIST_ID) {
        if (ValidObject(inst, low))
            SendRows(inst, request, packed, NotifyRows(inst, low));
    } else if (high == ALL_THREADS_ID) {
        if (!low || ValidObject(inst, low))
            SendRows(inst, request, packed, ThreadRows(inst, low));
    } else if (ValidObject(inst, low)) {
        SendRows(inst, request, packed, FieldRows(inst, low));
    }
}

// Answers one watch line: a header with the value and, for objects and the two special names, a
// child list under the same request number. Text that compiles to neither an expression nor local
// variables gets no reply.
void WatchElement(scriptInstance_t inst, const char *text, int request)
{
    scrDebuggerGlob_t &g = gScrDebuggerGlob[inst];
    if (!Scr_IsSystemRunning(inst)) {
        SendWatchElementHeader(inst, request, text, 0, 0.0f, 0);
        Str("<null>");
        End();
        return;
    }
    // Evaluation needs a stopped thread. Until there is one, an empty element is sent so that the
    // request is still answered.
    if (!g.atBreakpoint || !g.currentThread) {
        SendWatchElementHeader(inst, request, text, 0, 0.0f, 0);
        Str("");
        End();
        return;
    }
    // The special names are matched before compiling, because they stand for lists and not for
    // script values.
    if (!I_stricmp(text, "$threads")) {
        SendWatchElementHeader(inst, request, text, 0, 0.0f, VAR_THREAD_LIST);
        Str("");
        End();
        SendRows(inst, request, static_cast<unsigned int>(ALL_THREADS_ID) << 16, ThreadRows(inst, 0));
        return;
    }
    if (!I_stricmp(text, "$ents")) {
        const std::vector<ChildRow> rows = EntityRows(inst);
        float usage = 0.0f;
        for (const ChildRow &row : rows)
            usage += row.usage;
        SendWatchElementHeader(inst, request, text, 0, usage, VAR_ENT_LIST);
        Str("");
        End();
        SendRows(inst, request, static_cast<unsigned int>(VAR_ENT_LIST) << 16, rows);
        return;
    }
    ScrDebugExpression expr{};
    CompileText(inst, text, &expr);
    if (expr.root[0] != ENUM_expression && expr.root[0] != ENUM_local_variables) {
        Scr_FreeDebugExpr(inst, &expr);
        return;
    }
    VariableValue value;
    std::string error;
    if (!Evaluate(inst, expr, g.currentThread, &value, &error)) {
        SendWatchElementHeader(inst, request, text, 0, 0.0f, 0);
        Str(("<" + error + ">").c_str());
        End();
    } else {
        const bool object = value.type == VAR_POINTER;
        const unsigned int id = object ? value.u.pointerValue : 0;
        SendWatchElementHeader(inst, request, text, id, object ? Scr_GetObjectUsage(inst, id) : 0.0f,
                               object ? GetObjectType(inst, id) : value.type);
        if (value.type == VAR_FUNCTION)
            WritePlace(inst, value.u.codePosValue);
        else if (object && (GetObjectType(inst, id) >= VAR_THREAD && GetObjectType(inst, id) <= VAR_CHILD_THREAD))
            WritePlace(inst, Scr_GetThreadPos(inst, id));
        else
            Str(ValueText(inst, g.currentThread, value, WATCH_TEXT_MAX).c_str());
        End();
        // The element message is closed before the list begins, and the value is released after
        // both, so the object stays alive while its fields are read.
        if (object)
            SendRows(inst, request, id | 1u << 16, FieldRows(inst, id));
        Scr_ReleaseDebugValue(inst, &value);
    }
    Scr_FreeDebugExpr(inst, &expr);
}

// Evaluates the stored text, as a statement or as an expression, and always answers with one text.
// It must run under the critical section, either from the command itself or from the instance's
// update.
void EvaluatePending(scriptInstance_t inst)
{
    scrDebuggerGlob_t &g = gScrDebuggerGlob[inst];
    if (!g.hasPendingExpression)
        return;
    // Cleared before the text runs, so one request is evaluated once.
    g.hasPendingExpression = false;
    const std::string text = g.pendingExpression;
    ScrDebugExpression expr{};
    CompileText(inst, text.c_str(), &expr);
    std::string reply;
    if (expr.root[0] == ENUM_statement) {
        Scr_ExecDebugCode(inst, g.currentThread, reinterpret_cast<const char *>(static_cast<uintptr_t>(expr.root[1])));
        scrVmPub_t &vm = gScrVmPub[inst];
        // As in ExecuteStatement, the result left on the stack has to go before script resumes.
        Scr_RemoveRefToValue(inst, vm.top);
        --vm.top;
        --vm.inparamcount;
        SL_ShutdownUser(2);
        // The message must be read before the next line clears it. A statement that raised no
        // error is answered with "<ok>".
        reply = gScrVarPub[inst].error_message ? gScrVarPub[inst].error_message : "<ok>";
        Scr_ClearErrorMessage(inst);
    } else if (expr.root[0] == ENUM_expression || expr.root[0] == ENUM_local_variables) {
        VariableValue value;
        std::string error;
        if (Evaluate(inst, expr, g.currentThread, &value, &error)) {
            reply = ValueText(inst, g.currentThread, value, EXPRESSION_TEXT_MAX);
            Scr_ReleaseDebugValue(inst, &value);
        } else {
            reply = error;
        }
    } else {
        reply = "parse error - bad statement or expression";
    }
    Scr_FreeDebugExpr(inst, &expr);
    // Error texts have no length limit of their own, so the reply is cut to 128 characters here.
    reply.resize(std::min(reply.size(), static_cast<size_t>(EXPRESSION_TEXT_MAX)));
    Begin(DEBUG_MSG_EXPRESSION);
    Str(reply.c_str());
    End();
}

void SelectFrame(scriptInstance_t inst, int index)
{
    scrDebuggerGlob_t &g = gScrDebuggerGlob[inst];
    const scrVmPub_t &vm = gScrVmPub[inst];
    g.frameIndex = std::clamp(index, 0, std::max(vm.function_count, 0));
    // Frame 0 is the stopped thread itself, and higher numbers go outwards. With function_count 3,
    // index 1 selects call_frames[2] and index 3 selects call_frames[0]; larger numbers are
    // clamped to 3.
    g.currentThread = g.frameIndex ? vm.call_frames[vm.function_count - g.frameIndex].fs.localId : g.stopThread;
    SendSelf(inst);
    SendDone();
}

void RemoveAllOfBoth()
{
    for (scriptInstance_t inst = 0; inst < SCRIPT_INSTANCE_MAX; ++inst)
        Scr_RemoveAllBreakpoints(inst);
}

int ReadInstance()
{
    // The value comes straight from the socket, so callers check it with ValidInstance before
    // using it as an index.
    return Sys_ReadDebugSocketInt();
}

// Copies the socket's string and frees it at once, so callers have nothing to release.
std::string ReadText()
{
    const char *text = Sys_ReadDebugSocketString();
    std::string copy = text;
    FreeString(text);
    return copy;
}

// One command; false when its type is not one this update handles.
bool ProcessCommand(scriptInstance_t inst, int type)
{
    // Each handled case reads its arguments in the order they were sent, then clears the message
    // type, then acts. Keep that order: some actions send replies or resume script. inst is the
    // instance serving the queue, while commands with their own instance number act on that one.
    scrDebuggerGlob_t &g = gScrDebuggerGlob[inst];
    switch (type) {
    case 1:
        Sys_ClearDebugSocketMessageType();
        SendId(DEBUG_MSG_PROTOCOL, SCR_DEBUGGER_PROTOCOL);
        return true;
    case 2:
        Sys_ClearDebugSocketMessageType();
        for (scrDebuggerGlob_t &each : gScrDebuggerGlob)
            each.sendFilesRequested = true;
        return true;
    case 3:
        Sys_ClearDebugSocketMessageType();
        // Ends the stop, because BreakLoop looks at this flag after each round of commands.
        g.atBreakpoint = false;
        return true;
    case 4:
        Sys_ClearDebugSocketMessageType();
        // Detaching removes the breakpoints of both instances first, so that the resumed script
        // does not stop again with nobody listening.
        RemoveAllOfBoth();
        g.atBreakpoint = false;
        Sys_FlushRemoteDebugQueue();
        return true;
    case 5: {
        const int kind = Sys_ReadDebugSocketInt();
        Sys_ClearDebugSocketMessageType();
        Step(inst, kind);
        return true;
    }
    case 6: {
        const int target = ReadInstance();
        Sys_ClearDebugSocketMessageType();
        if (ValidInstance(target)) {
            // Only a request: the interpreter notices the flag and calls
            // Scr_DebuggerBreakRequested, which sets the actual stop.
            gScrDebuggerGlob[target].breakRequested = true;
            UpdateActive(target);
        }
        return true;
    }
    case 7: {
        const int target = ReadInstance();
        const std::string file = ReadText();
        const int line = Sys_ReadDebugSocketInt();
        const int id = Sys_ReadDebugSocketInt();
        Sys_ClearDebugSocketMessageType();
        if (ValidInstance(target))
            SetUserBreakpoint(target, file.c_str(), line, id);
        else
            SendId(DEBUG_MSG_BREAKPOINT_ID, id);
        return true;
    }
    case 8:
    case 9: {
        const int target = ReadInstance();
        const std::string text = ReadText();
        const int id = Sys_ReadDebugSocketInt();
        Sys_ClearDebugSocketMessageType();
        if (!ValidInstance(target))
            SendId(DEBUG_MSG_BREAKPOINT_ID, id);
        else if (type == 8)
            AddWatch(target, text.c_str(), id);
        else
            AddNotifyWatch(target, text.c_str(), id);
        return true;
    }
    case 10: {
        const int target = ReadInstance();
        const std::string file = ReadText();
        const int line = Sys_ReadDebugSocketInt();
        Sys_ClearDebugSocketMessageType();
        if (ValidInstance(target))
            RemoveCodeBreakpointAtLine(target, file.c_str(), line);
        return true;
    }
    case 11:
    case 12: {
        const int target = ReadInstance();
        const int id = Sys_ReadDebugSocketInt();
        Sys_ClearDebugSocketMessageType();
        if (ValidInstance(target)) {
            // An unknown id is ignored, as the record may already have been removed on this side.
            if (ScrBreakpoint *bp = RecordById(target, id))
                RemoveRecord(target, bp);
        }
        return true;
    }
    case 13:
        Sys_ClearDebugSocketMessageType();
        RemoveAllOfBoth();
        return true;
    case 14: {
        const int target = ReadInstance();
        const int id = Sys_ReadDebugSocketInt();
        const std::string text = ReadText();
        Sys_ClearDebugSocketMessageType();
        if (ValidInstance(target))
            SetCondition(target, id, text.c_str());
        return true;
    }
    case 15:
    case 18: {
        const std::string file = ReadText();
        const int line = Sys_ReadDebugSocketInt();
        Sys_ClearDebugSocketMessageType();
        // Both commands run on to a line. Type 18 also makes that line the place to resume from,
        // so the code in between is skipped. Script resumes even if the line was not found.
        const char *pos = StopOnceAtLine(inst, file.c_str(), line);
        if (type == 18 && pos) {
            g.setNextPending = true;
            g.setNextPos = pos;
            UpdateActive(inst);
        }
        g.atBreakpoint = false;
        return true;
    }
    case 19: {
        const std::string text = ReadText();
        const int request = Sys_ReadDebugSocketInt();
        Sys_ClearDebugSocketMessageType();
        WatchElement(inst, text.c_str(), request);
        return true;
    }
    case 20: {
        const int request = Sys_ReadDebugSocketInt();
        const unsigned int packed = static_cast<unsigned int>(Sys_ReadDebugSocketInt());
        Sys_ClearDebugSocketMessageType();
        SendChildList(inst, request, packed);
        return true;
    }
    case 21: {
        const std::string text = ReadText();
        Sys_ClearDebugSocketMessageType();
        ExecuteStatement(inst, text.c_str());
        return true;
    }
    case 22: {
        const int kind = Sys_ReadDebugSocketInt();
        const int server = Sys_ReadDebugSocketInt();
        const int client = Sys_ReadDebugSocketInt();
        Sys_ClearDebugSocketMessageType();
        Scr_SetProfileMode(SCRIPTINSTANCE_SERVER, kind, server);
        Scr_SetProfileMode(SCRIPTINSTANCE_CLIENT, kind, client);
        return true;
    }
    case 23:
        Sys_ClearDebugSocketMessageType();
        Scr_ClearProfileModes();
        return true;
    case 24:
        Sys_ClearDebugSocketMessageType();
        Scr_SendUnusedCodeBoth();
        return true;
    case 26: {
        const std::string text = ReadText();
        const int target = ReadInstance();
        Sys_ClearDebugSocketMessageType();
        if (ValidInstance(target)) {
            gScrDebuggerGlob[target].pendingExpression = text;
            gScrDebuggerGlob[target].hasPendingExpression = true;
            // A request for the other instance stays pending until that instance's own
            // Scr_UpdateDebugger runs it.
            if (target == inst)
                EvaluatePending(inst);
        }
        return true;
    }
    case 27: {
        const std::string text = ReadText();
        Sys_ClearDebugSocketMessageType();
        Cbuf_AddText(Com_LocalClients_GetPrimaryOrFirst(), text.c_str());
        // The newline ends the command, so later buffer text does not run into it.
        Cbuf_AddText(Com_LocalClients_GetPrimaryOrFirst(), "\n");
        char message[1024];
        I_snprintf(message, sizeof(message), "Execute Buffer: %s\n", text.c_str());
        Scr_DebuggerSendText(message);
        return true;
    }
    case 28:
        Sys_ClearDebugSocketMessageType();
        Scr_RelinkObjFile(inst);
        return true;
    case 29: {
        const int index = Sys_ReadDebugSocketInt();
        Sys_ClearDebugSocketMessageType();
        SelectFrame(inst, index);
        return true;
    }
    case 52:
        Sys_ClearDebugSocketMessageType();
        // Raises a flag in both instances; each sends its own report from its next update.
        for (scrDebuggerGlob_t &each : gScrDebuggerGlob)
            each.usageReportRequested = true;
        return true;
    // The message type is left uncleared here, and the false result ends ProcessCommands.
    default: return false;
    }
}

void ProcessCommands(scriptInstance_t inst)
{
    // Handles what has arrived and returns when nothing is waiting or a type is unknown. It does
    // not stop at a continue command, so commands queued behind one are handled in the same pass.
    for (;;) {
        const int type = Sys_ReadDebugSocketMessageType();
        if (!type || !ProcessCommand(inst, type))
            return;
    }
}

void SendFilesIfRequested(scriptInstance_t inst)
{
    scrDebuggerGlob_t &g = gScrDebuggerGlob[inst];
    if (!g.sendFilesRequested)
        return;
    // The flag is cleared before sending, so a request that arrives later is not lost.
    g.sendFilesRequested = false;
    Scr_SendLoadedFiles(inst);
}

// The link's start: no breakpoint of an earlier session survives it.
void OnDebuggerConnected(int inst)
{
    if (!ValidInstance(inst))
        return;
    // Also asks for the file list, so a newly connected front end gets it at the next update.
    Scr_RemoveAllBreakpoints(inst);
    gScrDebuggerGlob[inst].sendFilesRequested = true;
}

} // namespace

// Interpreter hooks

bool Scr_IsDebuggerBreakRequested(scriptInstance_t inst)
{
    return gScrDebuggerGlob[inst].breakRequested;
}

// Turns a break request into a stop-once record at pos. Thread 0 means that whichever thread
// executes this position stops.
void Scr_DebuggerBreakRequested(scriptInstance_t inst, const char *pos)
{
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
    scrDebuggerGlob_t &g = gScrDebuggerGlob[inst];
    g.breakRequested = false;
    AddCodeRecord(inst, BP_ONCE, const_cast<char *>(pos), 0, 0);
    UpdateActive(inst);
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
}

void Scr_CheckWatches(scriptInstance_t inst, VariableValue *top, unsigned int localId, int, const char *pos)
{
    scrDebuggerGlob_t &g = gScrDebuggerGlob[inst];
    // Tested before the section is entered, so script without watches does not pay for the lock.
    if (!g.hasWatches || !Enabled(inst))
        return;
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
    // The loop does not end at the first change: if two watches changed, each makes its own stop.
    for (ScrBreakpoint &bp : g.breakpoints) {
        if (bp.kind == BP_WATCH)
            CheckWatch(inst, &bp, top, localId, pos);
    }
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
}

// Gives the position set by command 18 once and pos at other times. The flag is cleared first, or
// the script would jump back there again.
const char *Scr_GetDebuggerResumePos(scriptInstance_t inst, const char *pos)
{
    scrDebuggerGlob_t &g = gScrDebuggerGlob[inst];
    if (!g.setNextPending)
        return pos;
    g.setNextPending = false;
    UpdateActive(inst);
    return g.setNextPos;
}

// Returns the opcode the interpreter should execute: the saved one for a code breakpoint,
// otherwise the one passed in.
int Scr_DebuggerBreakpointHit(scriptInstance_t inst, int opcode, VariableValue *top, unsigned int localId, int,
                              const char *pos)
{
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
    int result = opcode;
    // An error stops only where this instance's debugger runs.
    const bool errorStop = opcode == OP_DebuggerErrorStop;
    // The two breakpoint opcodes are handled even if the debugger is not enabled, because the
    // original instruction must be looked up in any case.
    if (opcode == OP_Breakpoint || opcode == OP_Breakpoint2 || (errorStop && Enabled(inst))) {
        result = CodeBreakpointHit(inst, opcode, top, localId, pos);
    } else if (!errorStop && Enabled(inst) && gScrDebuggerGlob[inst].currentBreakpoint) {
        // A watch or notify stop: the record is the current breakpoint.
        ScrBreakpoint *bp = gScrDebuggerGlob[inst].currentBreakpoint;
        SendStoppedAt(inst, opcode == OPCODE_WATCH_STOP ? DEBUG_MSG_STOPPED_WATCH : DEBUG_MSG_STOPPED_NOTIFY, bp,
                      opcode == OPCODE_WATCH_STOP ? bp->watchText.c_str() : SL_ConvertToString(bp->notifyName));
        Stop(inst, bp, static_cast<uint8_t>(*pos), pos, top, localId);
    }
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
    return result;
}

// Names are string ids, so equal numbers mean equal names. The record takes the place of the
// notify before the stop is reported.
void Scr_CheckNotifyWatches(scriptInstance_t inst, unsigned int name, VariableValue *top, unsigned int localId, int,
                            const char *pos)
{
    scrDebuggerGlob_t &g = gScrDebuggerGlob[inst];
    if (!g.hasNotifyWatches || !Enabled(inst))
        return;
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
    for (ScrBreakpoint &bp : g.breakpoints) {
        if (bp.kind == BP_NOTIFY && bp.notifyName == name) {
            SetBreakpointPlace(inst, &bp, pos);
            SendStoppedAt(inst, DEBUG_MSG_STOPPED_NOTIFY, &bp, SL_ConvertToString(name));
            ScrBreakpoint *keep = &bp;
            Stop(inst, keep, static_cast<uint8_t>(*pos), pos, top, localId);
            // One stop per notify is enough. Commands served during the stop may also have changed
            // the records.
            break;
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
}

// Per-frame update

void Scr_UpdateDebugger(scriptInstance_t inst)
{
    // inst takes turns with the other instance from here on; without developer mode none of this
    // runs.
    if (!gScrVarPub[inst].developer)
        return;
    Scr_ProcessRelinkQueue(inst);
    const scriptInstance_t other = inst == SCRIPTINSTANCE_SERVER ? SCRIPTINSTANCE_CLIENT : SCRIPTINSTANCE_SERVER;
    // While the other instance is stopped, this one waits outside the critical section, which the
    // stopped one holds. A lost link ends the wait.
    while (gScrDebuggerGlob[other].atBreakpoint && Sys_IsRemoteDebuggerConnected())
        Sys_Sleep(1);
    scrDebuggerGlob_t &g = gScrDebuggerGlob[inst];
    if (g.usageReportRequested) {
        g.usageReportRequested = false;
        SendThreadUsage(inst);
    }
    if (!g.debugger_inited_system)
        return;
    if (!Sys_IsRemoteDebuggerConnected() && !Sys_StartRemoteDebugServer()) {
        // With no link nobody could send a continue, so both instances are released.
        SetStopped(false);
        return;
    }
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
    SendFilesIfRequested(inst);
    // Pending text is evaluated after the commands, so a request left by the other instance is
    // picked up here.
    ProcessCommands(inst);
    Sys_BlockUntilSend();
    // Debugger nodes are one list for both instances: compiles run under the section.
    EvaluatePending(inst);
    Sys_BlockUntilSend();
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
}

void Scr_DebuggerSetErrorMessage(scriptInstance_t inst, const char *message)
{
    if (Enabled(inst) && Sys_IsRemoteDebuggerConnected())
        Scr_DebuggerPrint(message);
}

// Enters the section itself, as it can be called from outside the debugger. Scr_DebuggerSendText
// does not, and its callers here already hold the section.
void Scr_DebuggerPrint(const char *text)
{
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
    Begin(DEBUG_MSG_PRINT);
    Str(text);
    End();
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
}

void Scr_DebuggerSendText(const char *text)
{
    Begin(DEBUG_MSG_TEXT);
    Str(text);
    End();
}

// Load cycle

void Scr_InitDebuggerSystem(scriptInstance_t inst)
{
    if (!gScrVarPub[inst].developer)
        return;
    scrDebuggerGlob_t &g = gScrDebuggerGlob[inst];
    // Initialising twice would count the hunk's user twice, and the hunk would then outlive the
    // last shutdown.
    ASSERT(!g.debugger_inited_system);
    // The old count is tested, so this block runs for the first instance only. Hunk and connection
    // callback serve both.
    if (!s_debuggerHunkUsers++) {
        s_debuggerHunk =
            Hunk_UserCreate(SCR_DEBUGGER_HUNK_SIZE, HU_SCHEME_DEFAULT, 0, nullptr, "Script Debugger", TRACK_SCRIPT_DEBUG);
        Sys_SetRemoteDebugHunk(s_debuggerHunk);
        Sys_SetRemoteDebugStartAnnouncement(OnDebuggerConnected);
    }
    // Resets the slots without releasing anything, so records of an earlier run must have gone
    // through Scr_ShutdownDebuggerSystem first.
    for (ScrBreakpoint &bp : g.breakpoints)
        ClearRecord(&bp);
    g.sendFilesRequested = false;
    g.currentBreakpoint = nullptr;
    g.currentThread = 0;
    g.stopThread = 0;
    g.atBreakpoint = false;
    g.stopRequested = false;
    g.breakRequested = false;
    g.setNextPending = false;
    g.usageReportRequested = false;
    g.hasPendingExpression = false;
    g.debugger_inited_system = true;
    UpdateActive(inst);
}

void Scr_ShutdownDebuggerSystem(scriptInstance_t inst)
{
    scrDebuggerGlob_t &g = gScrDebuggerGlob[inst];
    if (!g.debugger_inited_system)
        return;
    // Comes first, while the bytecode can still be repaired and the debugger hunk still exists.
    Scr_RemoveAllBreakpoints(inst);
    g.debugger_inited_system = false;
    g.atBreakpoint = false;
    g.breakRequested = false;
    g.setNextPending = false;
    g.currentThread = 0;
    g.pendingExpression.clear();
    g.hasPendingExpression = false;
    UpdateActive(inst);
    // The last instance detaches the callback and the socket's hunk before destroying it, so
    // neither refers to freed memory.
    if (!--s_debuggerHunkUsers) {
        Sys_SetRemoteDebugStartAnnouncement(nullptr);
        Sys_SetRemoteDebugHunk(nullptr);
        Hunk_UserDestroy(s_debuggerHunk);
        s_debuggerHunk = nullptr;
    }
}

void Scr_DebuggerMarkRefresh(scriptInstance_t inst)
{
    gScrDebuggerGlob[inst].sendFilesRequested = true;
}

// Holds the freshly loaded instance until the front end continues, which gives it time to set
// breakpoints before script runs. Without a link it returns at once.
void Scr_DebuggerWaitAfterLoad(scriptInstance_t inst)
{
    scrDebuggerGlob_t &g = gScrDebuggerGlob[inst];
    if (!Enabled(inst) || (!Sys_IsRemoteDebuggerConnected() && !Sys_StartRemoteDebugServer()))
        return;
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
    g.atBreakpoint = true;
    while (g.atBreakpoint && Sys_IsRemoteDebuggerConnected()) {
        SendFilesIfRequested(inst);
        ProcessCommands(inst);
        Sys_BlockUntilSend();
        // Skips the sleep when the last round of commands has already ended the wait.
        if (g.atBreakpoint)
            Sys_Sleep(1);
    }
    g.atBreakpoint = false;
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
}

// Removes records of every kind. RemoveAllOfBoth calls this with the section already held by the
// same thread, so the section has to allow nested entry.
void Scr_RemoveAllBreakpoints(scriptInstance_t inst)
{
    Sys_EnterCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
    for (ScrBreakpoint &bp : gScrDebuggerGlob[inst].breakpoints) {
        if (bp.kind != BP_FREE)
            RemoveRecord(inst, &bp);
    }
    UpdateActive(inst);
    Sys_LeaveCriticalSection(CRITSECT_SCRIPT_DEBUGGER);
}

// Takes the breakpoint bytes out of the code while keeping the records. Watches and notify records
// have no bytes in the code and are left alone.
void Scr_ParkBreakpoints(scriptInstance_t inst)
{
    for (ScrBreakpoint &bp : gScrDebuggerGlob[inst].breakpoints) {
        if (!IsCodeKind(bp.kind))
            continue;
        // The real kind is remembered, since Scr_RestoreBreakpoints brings back user breakpoints
        // only.
        bp.savedKind = bp.kind;
        bp.kind = BP_PARKED;
        *bp.codePos = static_cast<char>(bp.savedOpcode);
    }
}

void Scr_RestoreBreakpoints(scriptInstance_t inst)
{
    for (ScrBreakpoint &bp : gScrDebuggerGlob[inst].breakpoints) {
        if (bp.kind != BP_PARKED)
            continue;
        const objFileInfo_t *file = BreakpointFile(inst, bp);
        // A stop-once or stepping record refers to a moment of execution that has no meaning in
        // changed code, and a record without its file has nowhere to go.
        if (bp.savedKind != BP_USER || !file || file->lineCount <= 0) {
            ClearRecord(&bp);
            continue;
        }
        // The position is derived again from the line, because the code may have moved. A line
        // past the new end is clamped to the last one.
        char *pos = const_cast<char *>(Scr_GetCodePosForLine(file, std::clamp(bp.line, 0, file->lineCount - 1)));
        // Parked records are not code records, so this finds only those already restored. If two
        // breakpoints fall on one position, the second takes the original byte from the first and
        // not the breakpoint opcode just written.
        const ScrBreakpoint *other = CodeRecordAt(inst, pos);
        bp.savedOpcode = other ? other->savedOpcode : static_cast<uint8_t>(*pos);
        bp.codePos = pos;
        bp.kind = BP_USER;
        RepatchPos(inst, pos, bp.savedOpcode);
    }
}

void Scr_DebuggerNoteCommand(const char *text, int inst)
{
    if (!text || !ValidInstance(inst))
        return;
    if (I_strnicmp(text, "map_restart", 11))
        return;
    const unsigned char next = static_cast<unsigned char>(text[11]);
    // Requires the command name to end here: "map_restart", "map_restart 1" and "map_restart;"
    // match, while "map_restarting" does not. The terminating zero counts as <= ' '.
    if (next <= ' ' || next == ';')
        gScrDebuggerGlob[inst].stopRequested = true;
}

bool Scr_IsDebuggerStopped(scriptInstance_t inst)
{
    return gScrDebuggerGlob[inst].atBreakpoint;
}

// Reads code as if no breakpoints were set. Code that decodes bytecode must use this and not the
// raw byte, which may have been patched.
int Scr_GetCodeOpcode(scriptInstance_t inst, const char *pos)
{
    const int byte = static_cast<uint8_t>(*pos);
    if (byte != OP_Breakpoint && byte != OP_Breakpoint2)
        return byte;
    const ScrBreakpoint *bp = CodeRecordAt(inst, pos);
    return bp ? bp->savedOpcode : byte;
}

void TRACK_scr_debugger()
{
    track_static_alloc(gScrDebuggerGlob, sizeof(gScrDebuggerGlob), "gScrDebuggerGlob", TRACK_SCRIPT_DEBUG);
}
