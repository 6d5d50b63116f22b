#pragma once
// Script debug information, profiling and re-linking. Object files carry no lines or sources:
// the line tables and the sources come from two optional archives beside the fast files
// ("scriptgdb.clump", "scriptsrc.clump"). Profiling captures the time per function, profile
// point and builtin for a frame or until a threshold is crossed; the re-linker replaces one
// loaded file by a newer build while threads keep running.
#include <cstdint>

#include "clientscript/scr_variable.h"

struct objFileInfo_t;

enum : int {
    GDB_HEADER_SIZE = 20,
    MAX_RELINK_WAIT_POSITIONS = 499,
};

// Lines and sources.
void Scr_LoadGdbFile(scriptInstance_t inst);
void Scr_LoadGdbFileForObj(objFileInfo_t *record);
// Installs a line table read for a record (relocated to its buffer); false for a bad one.
bool Scr_InstallGdb(objFileInfo_t *record, const char *gdb, int size, const char *entryName);
int Scr_GetLineNumForCodePos(const objFileInfo_t *record, const char *pos);
const char *Scr_GetCodePosForLine(const objFileInfo_t *record, int line);
const char *Scr_GetCodePosForFileLine(scriptInstance_t inst, const char *fileName, int line);
// File name ("<ERROR>" unknown), 0-based line (-1) and the source line ("\n") of pos; the line
// text stays valid until the thread's next call.
void Scr_GetCodePosInfo(scriptInstance_t inst, const char *pos, const char **fileName, int *line,
                        const char **sourceLine);
// The script file and 1-based line (0 unknown) of the native call in progress.
void Scr_GetCallPosition(scriptInstance_t inst, const char **fileName, int *line);
void Scr_LoadSourceFile(objFileInfo_t *record);
// Releases a record's line table and source.
void Scr_FreeDebugInfo(objFileInfo_t *record);
void Scr_SendLoadedFiles(scriptInstance_t inst);
// Registers "scr_dynamic_source_loading" (once, with the store's dvars).
void Scr_RegisterDebugInfoDvars();

// Profiling. The state word: bit 0 capturing; bits 1, 2, 3 continuous, single frame, threshold.
enum : unsigned int {
    SCR_PROFILE_CAPTURING = 0x01,
    SCR_PROFILE_CONTINUOUS = 0x02,
    SCR_PROFILE_SINGLE_FRAME = 0x04,
    SCR_PROFILE_THRESHOLD = 0x08,
    SCR_PROFILE_MODES = 0x0E,
};
void Scr_SetProfileMode(scriptInstance_t inst, int kind, int value);
void Scr_ClearProfileModes();
unsigned int Scr_ProfileGetState(int inst);
// The SCR_PROFILE_* bits of each instance; read inline on every script call.
extern unsigned int g_scrProfileState[SCRIPT_INSTANCE_MAX];
inline bool Scr_IsProfiling(scriptInstance_t inst)
{
    return (g_scrProfileState[inst] & SCR_PROFILE_CAPTURING) != 0;
}
void Scr_ProfileBeginFrame(scriptInstance_t inst);
// True when the frame's capture ended with a report (sent to the debugger).
bool Scr_ProfileEndFrame(scriptInstance_t inst);
// The engine frame's two halves of the same: start a capture, end the frame's capture.
void Scr_ProfileStartFrameTimer(int inst);
void Scr_ProfileStopFrameTimer(int inst);
void Scr_AddTimeInScript(scriptInstance_t inst, int64_t ticks);
void Scr_SendProfileReport(scriptInstance_t inst);

// Unused code: "deadcode" prints the functions of both instances that nothing references.
void Scr_SendUnusedCode(scriptInstance_t inst);
void Scr_SendUnusedCodeBoth();
void Scr_Deadcode_f();

// Re-linking: a new build of a loaded file (object and line table) is queued and then replaces
// the loaded one at the next debugger update. Each returns its reply to the debugger.
const char *Scr_QueueRelinkObjFile(scriptInstance_t inst, const void *obj, int objSize, const void *gdb, int gdbSize);
// Reads the two builds from the debugger and queues them.
void Scr_RelinkObjFile(scriptInstance_t inst);
// Null when nothing was queued.
const char *Scr_ProcessRelinkQueue(scriptInstance_t inst);
void Scr_ClearRelinkQueue(scriptInstance_t inst);
// Re-linked buffers and the records of replaced builds, kept while threads may still run there.
void Scr_FreeRelinkedBuffer(char *buffer);
void Scr_FreeRetiredBuilds(scriptInstance_t inst);
