#pragma once
// Script instances and their load cycle: the game (instance 0, "gsc" files) and the client game
// (instance 1, "csc") open a loading session, load script files by name (each pulls in its
// includes), close the session and free everything again. Also the per-thread temporary memory
// the loader allocates from, the generic entity-field access of the game's field tables and the
// scanner's line reader.
#include <cstdint>

#include "clientscript/scr_variable.h"

struct HunkUser;

struct scrCompilePub_t {
    unsigned int loadedscripts; // one child per loaded file name
    unsigned int scriptsPos;
    unsigned int scriptsCount;
    unsigned int builtinFunc;
    unsigned int builtinMeth;
    bool script_loading;
    // The text the scanner reads line by line, and the one it goes on with after it.
    const char *sourcePos;
    const char *nextSourceBuf;
    int value_count;         // constants the compiler holds back (0..32)
    int developer_statement; // SCR_DEV_* of the code being compiled
    uint32_t loadChecksum;   // part of the loaded scripts' checksum
};

enum : int {
    SCR_DEV_NO = 0,
    SCR_DEV_YES = 1,
    SCR_DEV_IGNORE = 2,
    SCR_DEV_EVALUATE = 3,
};

extern scrCompilePub_t gScrCompilePub[SCRIPT_INSTANCE_MAX];

enum : int {
    SCR_TEMP_HUNK_SIZE = 20480,
};

// Kinds of a generic entity field.
enum fieldtype_t : int {
    F_INT = 0,
    F_SHORT = 1,
    F_BYTE = 2,
    F_FLOAT = 3,
    F_CSTRING = 4,
    F_STRING = 5,
    F_VECTOR = 6,
    F_YAW = 15,
    F_MODEL = 18,
    F_FLAG = 19,
    F_NAMED_RECORD = 20,
};

// The load cycle. xanimIndex selects the instance's animation list: the server game passes 1,
// the client game 0.
void Scr_BeginLoadScripts(scriptInstance_t inst, int xanimIndex);
// True when the file (and its includes) is loaded, or already was.
bool Scr_LoadScript(scriptInstance_t inst, const char *name);
void Scr_EndLoadScripts(scriptInstance_t inst);
// The loading thread's counts of the load so far: the script files loaded, the highest variable
// usage seen and the deepest include level.
void Scr_GetLoadCounters(scriptInstance_t inst, int *filesLoaded, int *highestVarUsage, int *deepestIncludeLevel);
void Scr_BeginLoadAnimTrees(scriptInstance_t inst, int xanimIndex);
void Scr_EndLoadAnimTrees(scriptInstance_t inst);
// Forgets the load session of an instance (its store was just reset).
void Scr_ResetLoadState(scriptInstance_t inst);
// sys must be SCR_SYS_GAME; ends an open session first.
void Scr_FreeScripts(scriptInstance_t inst, unsigned int sys, bool freeGameStrings);
void Scr_CheckAnimTreeNamesFreed(scriptInstance_t inst);

// The buffer in use of a loaded (or loading) script by name without extension, or null: code
// of a file that did not load is neither linked nor checked, so nothing may call into it.
char *Scr_FindLoadedScriptBuffer(scriptInstance_t inst, const char *name);

// Generic entity fields: the value pushed as the script return value, or parameter 0 stored.
void Scr_GetGenericField(scriptInstance_t inst, uint8_t *entity, int type, int offset, unsigned int mask);
void Scr_SetGenericField(scriptInstance_t inst, uint8_t *entity, int type, int offset, unsigned int mask);

// The calling thread's temporary memory.
void TempMemorySetHunk(HunkUser *hunk);
HunkUser *TempMemoryGetHunk();
void *TempMalloc(int size);
// Aligned to 4 when size is a multiple of 4, to 1 when it is odd, else to 2.
void *TempMallocAlign(int size);
void TempMemorySetPos(char *pos);

// The scanner's input: a line of the source at the instance's cursor, with its line feed.
int Scr_ReadLine(scriptInstance_t inst, char *buffer, int size);

// The last word of the instance's compile record (part of the loaded scripts' checksum).
unsigned int Scr_GetLoadChecksum(scriptInstance_t inst);

void TRACK_scr_compiler();
