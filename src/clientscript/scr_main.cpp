/*
 * Opens, fills and closes a script loading session per instance, then tears its state down.
 * Scr_BeginLoadScripts creates the session arrays and the temporary hunk, Scr_LoadScript then
 * takes one name after another, Scr_EndLoadScripts frees the arrays, and Scr_FreeScripts drops
 * what remains. Session state is kept by instance in gScrCompilePub and gScrVarPub, but the
 * current hunk and the load statistics belong to the calling thread, so one load has to stay on
 * one thread. Separate from that cycle are the conversion between raw entity bytes and script
 * values and the line reader over the source cursor.
 */
#include "clientscript/scr_main.h"

#include <cstring>

#include "clientscript/scr_animtree.h"
#include "clientscript/scr_debuginfo.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_compiler.h"
#include "clientscript/scr_debugger.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_native.h"
#include "database/db_registry.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_hunk.h"
#include "universal/hunk_user.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "xanim/xmodel_utils.h"

scrCompilePub_t gScrCompilePub[SCRIPT_INSTANCE_MAX];

namespace {

// Backing store of the temporary hunks. Scr_BeginLoadScripts asserts that the first position it
// gets is a multiple of 32, which rests on this alignment.
alignas(32) char s_tempHunkBuffer[SCRIPT_INSTANCE_MAX][SCR_TEMP_HUNK_SIZE];
// Null until an instance's first Scr_BeginLoadScripts and again after Scr_FreeScripts; a session
// begun in between reuses the existing hunk.
HunkUser *s_tempHunk[SCRIPT_INSTANCE_MAX];
// The hunk TempMalloc draws from. Each thread has its own pointer, so a thread must call
// TempMemorySetHunk before it allocates.
thread_local HunkUser *t_tempMemory;

// Compile statistics of the loading thread.
struct LoadStatistics {
    int fileNumber;
    int highestVarUsage;
    // Usage after the previously noted file, the base of the next file's printed change.
    int lastVarUsage;
    // Current nesting of Scr_LoadScript calls: raised before a file loads and lowered after it,
    // whether or not the load succeeded.
    int includeDepth;
    int deepestIncludeLevel;
    int stringTotal;
};
thread_local LoadStatistics t_loadStats;

const char *ScriptExtension(scriptInstance_t inst)
{
    return inst == SCRIPTINSTANCE_CLIENT ? "csc" : "gsc";
}

int VarUsage(scriptInstance_t inst)
{
    return gScrVarPub[inst].numScriptValues + gScrVarPub[inst].numScriptObjects;
}

// Objects of the load session: counted as roots of the store while they exist.
unsigned int AllocSessionObject(scriptInstance_t inst, const char *label)
{
    // The label stays set after the call, so Scr_BeginLoadScripts sets its own again once its
    // arrays exist.
    gScrVarPub[inst].varUsagePos = label;
    const unsigned int id = Scr_AllocArray(inst);
    if (scrVarDebugPub_t *debug = gScrVarDebugPub[inst])
        ++debug->rootRefCount[id];
    return id;
}

// Undoes AllocSessionObject: the children go first, then the debug root count, then the reference
// itself. Zeroing id through the reference is what lets the asserts of the next
// Scr_BeginLoadScripts hold.
void FreeSessionObject(scriptInstance_t inst, unsigned int &id)
{
    ASSERT(id);
    RemoveAllChildren(inst, id);
    if (scrVarDebugPub_t *debug = gScrVarDebugPub[inst])
        --debug->rootRefCount[id];
    Scr_RemoveRefToObject(inst, id);
    id = 0;
}

// The scriptparsetree asset of a script name, or null.
const ScriptParseTree *FindScriptAsset(scriptInstance_t inst, const char *name, bool errorIfMissing, int waitMs)
{
    // The asset name is the canonical script name plus the instance's extension: "maps/a" is
    // looked up as "maps/a.gsc" for the game and "maps/a.csc" for the client.
    char canonical[SCRIPT_NAME_BUFFER_SIZE];
    SL_CanonicalizeFilename(canonical, name, sizeof(canonical));
    return DB_FindXAssetHeader(ASSET_TYPE_SCRIPTPARSETREE, va("%s.%s", canonical, ScriptExtension(inst)),
                               errorIfMissing, waitMs)
        .scriptParseTree;
}

// The string counts of the include levels while scrShowStrUsage is set.
void BeginStringUsage()
{
    // Keeps the level index at SL_MAX_INCLUDE_DEPTH - 1 or below. The first file counted goes to
    // level 1, as the depth is raised before its slot is cleared.
    if (gScrStringGlob.inclDepth >= SL_MAX_INCLUDE_DEPTH - 1)
        return;
    ++gScrStringGlob.inclDepth;
    gScrStringGlob.stringsAtInclDepth[gScrStringGlob.inclDepth] = 0;
}

// Prints the level's count, adds it to the load's total and steps back one level. The running
// total is printed only on reaching level 0, when the outermost file is done.
void EndStringUsage(const char *name)
{
    const int depth = gScrStringGlob.inclDepth;
    const int count = gScrStringGlob.stringsAtInclDepth[depth];
    Com_Printf(CON_CHANNEL_DONT_FILTER, "---Script File (%i) : %s -> %i\n", depth, name, count);
    t_loadStats.stringTotal += count;
    gScrStringGlob.stringsAtInclDepth[depth] = 0;
    if (depth > 0)
        --gScrStringGlob.inclDepth;
    if (!gScrStringGlob.inclDepth)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "******Current compilation string total: %i\n", t_loadStats.stringTotal);
}

void NoteVarUsage(scriptInstance_t inst, const char *name)
{
    // With usages of 100 after one file and 130 after the next, the second prints a change of 30.
    // The first file's change is measured from 0, because the statistics are reset at the start of
    // a load.
    const int usage = VarUsage(inst);
    if (usage > t_loadStats.highestVarUsage)
        t_loadStats.highestVarUsage = usage;
    ++t_loadStats.fileNumber;
    if (Dvar_GetBool(scrShowVarUseage))
        Com_Printf(CON_CHANNEL_SCRIPT, "---\nScript File (%i) : %s\nCur var useage %i\nChange %i\n---\n",
                   t_loadStats.fileNumber, name, usage, usage - t_loadStats.lastVarUsage);
    t_loadStats.lastVarUsage = usage;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Temporary memory

void TempMemorySetHunk(HunkUser *hunk)
{
    t_tempMemory = hunk;
}

HunkUser *TempMemoryGetHunk()
{
    return t_tempMemory;
}

// Common path of both allocators; alignment must be a power of two for the mask below to work. A
// hunk of the default scheme must be set on this thread.
static void *TempAlloc(int size, int alignment)
{
    HunkUser *hunk = t_tempMemory;
    ASSERT(hunk && hunk->scheme == HU_SCHEME_DEFAULT && size >= 0);
    // The hunk is one block: a request it cannot hold is refused here, not by a fatal error.
    const HunkUserDefault *block = reinterpret_cast<const HunkUserDefault *>(hunk)->current;
    // Rounds the position up: position 13 with alignment 4 gives (13 + 3) & ~3 = 16.
    const uintptr_t start = (block->pos + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
    // Testing start against end first keeps end - start from wrapping, and comparing size with the
    // remainder avoids overflow in start + size. With 4 bytes left, a request for 4 passes and one
    // for 5 raises the error.
    if (start > block->end || static_cast<uintptr_t>(size) > block->end - start)
        Com_Error(ERR_DROP, "\x15" "Out of temporary script memory (%s): %d more bytes requested", hunk->name, size);
    return Hunk_UserAlloc(hunk, size, alignment, "TempMalloc");
}

// Packs byte after byte with no padding, so the result may be misaligned for anything wider than a
// char.
void *TempMalloc(int size)
{
    return TempAlloc(size, 1);
}

void *TempMallocAlign(int size)
{
    // Sizes 12 and 0 give alignment 4, size 6 gives 2 and size 7 gives 1.
    return TempAlloc(size, !(size & 3) ? 4 : (size & 1) ? 1 : 2);
}

// pos has to lie in the calling thread's current hunk, and what was allocated beyond it must no
// longer be used.
void TempMemorySetPos(char *pos)
{
    Hunk_UserSetPos(t_tempMemory, pos);
}

// ---------------------------------------------------------------------------------------------
// The load cycle

void Scr_BeginLoadScripts(scriptInstance_t inst, int xanimIndex)
{
    scrCompilePub_t &pub = gScrCompilePub[inst];
    scrVarPub_t &var = gScrVarPub[inst];
    if (var.developer)
        Scr_InitDebuggerSystem(inst);
    // Resets only this thread's statistics; Scr_GetLoadCounters has to run on the same thread to
    // see this load.
    t_loadStats = LoadStatistics{};
    var.varUsagePos = "<script compile variable>";

    // Sessions of one instance do not nest: Scr_EndLoadScripts, Scr_FreeScripts or
    // Scr_ResetLoadState must have closed the last one.
    ASSERT(!pub.script_loading);
    pub.script_loading = true;
    Scr_InitObjFiles(inst);

    var.varUsagePos = "<loaded scripts>";
    ASSERT(!pub.loadedscripts);
    pub.loadedscripts = AllocSessionObject(inst, "<loaded scripts>");
    ASSERT(!pub.scriptsPos && !pub.scriptsCount && !pub.builtinFunc && !pub.builtinMeth);
    pub.scriptsPos = AllocSessionObject(inst, "<scripts pos>");
    pub.scriptsCount = AllocSessionObject(inst, "<scripts count>");
    pub.builtinFunc = AllocSessionObject(inst, "<builtin func>");
    pub.builtinMeth = AllocSessionObject(inst, "<builtin method>");

    var.varUsagePos = "<load scripts>";
    if (!s_tempHunk[inst])
        s_tempHunk[inst] = Hunk_UserCreateInBuffer(s_tempHunkBuffer[inst], SCR_TEMP_HUNK_SIZE, HU_SCHEME_DEFAULT,
                                                   HU_FLAG_NO_GROW, nullptr, "Scr_BeginLoadScripts", TRACK_SCRIPT);
    TempMemorySetHunk(s_tempHunk[inst]);
    // A request for zero bytes serves to read the hunk's current position, which becomes the start
    // of the program buffer.
    var.programBuffer = static_cast<char *>(TempMalloc(0));
    ASSERT(!(reinterpret_cast<uintptr_t>(var.programBuffer) & 31));
    var.endScriptBuffer = nullptr;
    pub.loadChecksum = 0;

    var.varUsagePos = "<debugger init>";
    var.fieldBuffer = nullptr;
    Scr_ClearErrorMessage(inst);
    Scr_ClearAnimTreeNames(inst);

    var.varUsagePos = "<anim tree>";
    Scr_BeginLoadAnimTrees(inst, xanimIndex);
    var.varUsagePos = nullptr;
}

bool Scr_LoadScript(scriptInstance_t inst, const char *name)
{
    scrCompilePub_t &pub = gScrCompilePub[inst];
    ASSERT(pub.script_loading);
    ASSERT(strlen(name) < MAX_SCRIPT_NAME_CHARS);
    Hunk_AssertTempMemoryHighClear();
    const ScriptParseTree *tree = FindScriptAsset(inst, name, true, -1);
    if (!tree)
        return false;
    // Without a buffer that has a valid object header, the result is left to Scr_LoadObjFile
    // alone: the name is not registered and no statistics are taken, so a repeated call takes this
    // path again.
    if (!tree->buffer || tree->len < GSC_OBJ_HEADER_SIZE ||
        !Scr_IsObjFileHeaderValid(reinterpret_cast<const char *>(tree->buffer)))
        return Scr_LoadObjFile(inst, tree) >= 0;

    char canonical[SCRIPT_NAME_BUFFER_SIZE];
    SL_CanonicalizeFilename(canonical, name, sizeof(canonical));
    // The name stays interned for the session under the compiler's user.
    const unsigned int fileName = SL_GetStringWithType(canonical, 0, MT_TYPE_TEMP);
    SL_AddUser(fileName, SCR_SYS_DEBUGGER);
    // Already registered in this session, possibly under another spelling with the same canonical
    // form. The reference taken above is given back before returning.
    if (FindVariable(inst, pub.loadedscripts, fileName)) {
        SL_RemoveRefToString(fileName);
        return true;
    }
    // Registered before the file is loaded, so a nested call for the same name ends at the check
    // above instead of loading it again without end.
    GetNewVariable(inst, pub.loadedscripts, fileName);
    SL_RemoveRefToString(fileName);

    // Read once, so that begin and end of the string count stay paired even if the dvar changes
    // during the load.
    const bool showStrings = Dvar_GetBool(scrShowStrUsage);
    if (showStrings)
        BeginStringUsage();
    // A script loaded from outside counts as level 1; if it loads a second and that one a third,
    // the deepest level becomes 3.
    ++t_loadStats.includeDepth;
    if (t_loadStats.includeDepth > t_loadStats.deepestIncludeLevel)
        t_loadStats.deepestIncludeLevel = t_loadStats.includeDepth;
    const bool loaded = Scr_LoadObjFile(inst, tree) >= 0;
    --t_loadStats.includeDepth;
    if (showStrings)
        EndStringUsage(canonical);
    NoteVarUsage(inst, canonical);
    Hunk_AssertTempMemoryHighClear();
    return loaded;
}

void Scr_GetLoadCounters(scriptInstance_t inst, int *filesLoaded, int *highestVarUsage, int *deepestIncludeLevel)
{
    // Must be called before Scr_EndLoadScripts, which clears the flag.
    ASSERT(gScrCompilePub[inst].script_loading);
    *filesLoaded = t_loadStats.fileNumber;
    *highestVarUsage = t_loadStats.highestVarUsage;
    *deepestIncludeLevel = t_loadStats.deepestIncludeLevel;
}

void Scr_EndLoadScripts(scriptInstance_t inst)
{
    scrCompilePub_t &pub = gScrCompilePub[inst];
    if (Dvar_GetBool(scrShowVarUseage))
        Com_Printf(CON_CHANNEL_SCRIPT, "---\nHigh ref count : %i\nDeepest include level %i\n",
                   t_loadStats.highestVarUsage, t_loadStats.deepestIncludeLevel);
    // Drops the hold that Scr_LoadScript took on each script name with SL_AddUser.
    SL_ShutdownUser(SCR_SYS_DEBUGGER);
    pub.script_loading = false;
    FreeSessionObject(inst, pub.loadedscripts);
    FreeSessionObject(inst, pub.scriptsPos);
    FreeSessionObject(inst, pub.scriptsCount);
    FreeSessionObject(inst, pub.builtinFunc);
    FreeSessionObject(inst, pub.builtinMeth);
    if (gScrVarPub[inst].developer)
        Scr_LoadGdbFile(inst);
    Scr_DebuggerMarkRefresh(inst);
    Scr_DebuggerWaitAfterLoad(inst);
}

void Scr_FreeScripts(scriptInstance_t inst, unsigned int sys, bool freeGameStrings)
{
    ASSERT(sys == SCR_SYS_GAME);
    (void)sys;
    Hunk_AssertTempMemoryClear();
    scrCompilePub_t &pub = gScrCompilePub[inst];
    // A session still open is closed the regular way first, so its arrays and name references are
    // released and their ids return to 0.
    if (pub.script_loading) {
        pub.script_loading = false;
        Scr_EndLoadScripts(inst);
    }
    if (Scr_IsAnimTreeLoading(inst))
        Scr_EndLoadAnimTrees(inst);
    Scr_ShutdownDebuggerSystem(inst);
    Scr_FreeObjFiles(inst);
    // The last run's code position points into the code just freed; an error raised outside any
    // script afterwards must not describe it.
    gFs[inst].pos = nullptr;
    if (freeGameStrings)
        SL_ShutdownUser(SCR_SYS_GAME);
    // Only the calling thread's pointer can be cleared here, and only if it names this instance's
    // hunk; otherwise it would dangle once the hunk is destroyed below.
    if (t_tempMemory == s_tempHunk[inst])
        t_tempMemory = nullptr;
    if (s_tempHunk[inst])
        Hunk_UserDestroy(s_tempHunk[inst]);
    s_tempHunk[inst] = nullptr;
    Scr_ClearAnimCounts(inst);
    scrVarPub_t &var = gScrVarPub[inst];
    var.programBuffer = nullptr;
    var.endScriptBuffer = nullptr;
    var.fieldBuffer = nullptr;
    var.checksum = 0;
    pub.loadChecksum = 0;
}

void Scr_ResetLoadState(scriptInstance_t inst)
{
    // Zeroes the ids without releasing them. The store they referred to was reset, so
    // FreeSessionObject would act on objects that no longer belong to the session.
    scrCompilePub_t &pub = gScrCompilePub[inst];
    pub.script_loading = false;
    pub.loadedscripts = 0;
    pub.scriptsPos = 0;
    pub.scriptsCount = 0;
    pub.builtinFunc = 0;
    pub.builtinMeth = 0;
    Scr_ResetAnimTreeState(inst);
}

void Scr_CheckAnimTreeNamesFreed(scriptInstance_t inst)
{
    ASSERT(!Scr_GetAnimTreeNames(inst));
    (void)inst;
}

char *Scr_FindLoadedScriptBuffer(scriptInstance_t inst, const char *name)
{
    // An overlong name is simply not found here, whereas Scr_LoadScript asserts on it.
    if (strlen(name) >= MAX_SCRIPT_NAME_CHARS)
        return nullptr;
    const ScriptParseTree *tree = FindScriptAsset(inst, name, false, 0);
    if (!tree || !tree->buffer)
        return nullptr;
    return Scr_GetLoadedObjBuffer(inst, const_cast<char *>(reinterpret_cast<const char *>(tree->buffer)));
}

unsigned int Scr_GetLoadChecksum(scriptInstance_t inst)
{
    return gScrCompilePub[inst].loadChecksum;
}

// ---------------------------------------------------------------------------------------------
// Generic entity fields

template <class T> static T FieldValue(const uint8_t *entity, int offset)
{
    // Copying bytes makes the read valid for any offset, aligned or not, and whatever type the
    // entity memory really has.
    T value;
    std::memcpy(&value, entity + offset, sizeof(T));
    return value;
}

template <class T> static void SetFieldValue(uint8_t *entity, int offset, T value)
{
    std::memcpy(entity + offset, &value, sizeof(T));
}

void Scr_GetGenericField(scriptInstance_t inst, uint8_t *entity, int type, int offset, unsigned int mask)
{
    switch (type) {
    case F_INT:
        Scr_AddInt(inst, FieldValue<int32_t>(entity, offset));
        break;
    // Signed, so a stored 0xFFFF reads as -1, while F_BYTE below is unsigned and reads 0xFF as
    // 255.
    case F_SHORT:
        Scr_AddInt(inst, FieldValue<int16_t>(entity, offset));
        break;
    case F_BYTE:
        Scr_AddInt(inst, FieldValue<uint8_t>(entity, offset));
        break;
    case F_FLOAT:
        Scr_AddFloat(inst, FieldValue<float>(entity, offset));
        break;
    case F_CSTRING: {
        const char *text = FieldValue<const char *>(entity, offset);
        Scr_AddString(inst, text ? text : "");
        break;
    }
    case F_STRING:
        // String id 0 means no string, and nothing is pushed; a null model below pushes undefined
        // explicitly.
        if (const uint16_t value = FieldValue<uint16_t>(entity, offset))
            Scr_AddConstString(inst, value);
        break;
    case F_VECTOR:
        Scr_AddVector(inst, reinterpret_cast<const float *>(entity + offset));
        break;
    // Only the yaw is stored, but scripts see a full angle vector: 90 is returned as (0, 90, 0).
    case F_YAW: {
        const float angles[3] = {0.0f, FieldValue<float>(entity, offset), 0.0f};
        Scr_AddVector(inst, angles);
        break;
    }
    case F_MODEL:
        if (const XModel *model = FieldValue<const XModel *>(entity, offset))
            Scr_AddString(inst, XModelGetName(model));
        else
            Scr_AddUndefined(inst);
        break;
    // The mask picks the bits within the 32-bit word; the script gets 1 or 0, not the masked
    // value.
    case F_FLAG:
        Scr_AddInt(inst, (FieldValue<uint32_t>(entity, offset) & mask) ? 1 : 0);
        break;
    // The field points to a record whose first member is the pointer to its name.
    case F_NAMED_RECORD: {
        const char *const *record = FieldValue<const char *const *>(entity, offset);
        Scr_AddString(inst, record ? *record : "");
        break;
    }
    default:
        break;
    }
}

void Scr_SetGenericField(scriptInstance_t inst, uint8_t *entity, int type, int offset, unsigned int mask)
{
    switch (type) {
    case F_INT:
        SetFieldValue<int32_t>(entity, offset, Scr_GetInt(inst, 0));
        break;
    case F_SHORT:
        // Keeps the low 16 bits without a range check: 70000 is stored as 4464. F_BYTE likewise
        // turns 300 into 44.
        SetFieldValue<int16_t>(entity, offset, static_cast<int16_t>(Scr_GetInt(inst, 0)));
        break;
    case F_BYTE:
        SetFieldValue<uint8_t>(entity, offset, static_cast<uint8_t>(Scr_GetInt(inst, 0)));
        break;
    case F_FLOAT:
        SetFieldValue<float>(entity, offset, Scr_GetFloat(inst, 0));
        break;
    case F_STRING:
        Scr_SetString(reinterpret_cast<uint16_t *>(entity + offset), Scr_GetConstString(inst, 0));
        break;
    case F_VECTOR: {
        float v[3];
        Scr_GetVector(inst, 0, v);
        std::memcpy(entity + offset, v, sizeof(v));
        break;
    }
    // The counterpart of the read: of (10, 90, 5) only 90 is stored, and the other two angles are
    // dropped.
    case F_YAW: {
        float v[3];
        Scr_GetVector(inst, 0, v);
        SetFieldValue<float>(entity, offset, v[1]);
        break;
    }
    case F_FLAG: {
        // Read, change and write back, so the word's other bits survive: with word 5 and mask 2, a
        // nonzero parameter gives 7 and zero gives 5.
        const uint32_t word = FieldValue<uint32_t>(entity, offset);
        SetFieldValue<uint32_t>(entity, offset, Scr_GetInt(inst, 0) ? word | mask : word & ~mask);
        break;
    }
    // F_CSTRING, F_MODEL and F_NAMED_RECORD can be read but not set; they end here and the
    // parameter is ignored.
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// The scanner's input

int Scr_ReadLine(scriptInstance_t inst, char *buffer, int size)
{
    // Returns the number of characters copied and writes no terminating zero, so the caller must
    // go by the count. For "ab\ncd" and size 8 the calls give 3, 2 and then 0. A line longer than
    // size comes in pieces.
    scrCompilePub_t &pub = gScrCompilePub[inst];
    int count = 0;
    while (count < size && pub.sourcePos) {
        const char c = *pub.sourcePos;
        if (!c) {
            // The cursor stays on the zero byte of the last text: every later call reads nothing.
            if (pub.nextSourceBuf) {
                // Moving to the next text also ends this call, so one result never joins two
                // texts. A count of 0 can therefore mean that the next text is about to start.
                pub.sourcePos = pub.nextSourceBuf;
                pub.nextSourceBuf = nullptr;
            }
            break;
        }
        buffer[count++] = c;
        ++pub.sourcePos;
        if (c == '\n')
            break;
    }
    return count;
}

void TRACK_scr_compiler()
{
    track_static_alloc(gScrCompilePub, sizeof(gScrCompilePub), "gScrCompilePub", TRACK_SCRIPT);
    TRACK_scr_compiler_glob();
    TRACK_scr_debugger();
}
