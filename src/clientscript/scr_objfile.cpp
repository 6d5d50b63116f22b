/*
 * Turns compiled script object files into runnable code for a script instance by patching each
 * buffer in place, linking it and verifying the result, and keeps a record per loaded file.
 * Scr_LoadObjFile drives the path: header and layout checks, recording the functions, loading the
 * dependencies, then taking a record and running the patch steps, the linker and the code check on
 * it. Re-linked buffers go through the same patch helpers but report failure by return value
 * instead of an error. The file records and recorded buffers are kept per instance, while the
 * canonical string table is shared by the instances. Scr_InitObjFiles comes before the loads of a
 * session, since it drops everything the former one left.
 */
#include "clientscript/scr_objfile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "clientscript/scr_animtree.h"
#include "clientscript/scr_debuginfo.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_objcheck.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_code.h"
#include "database/db_assettypes.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"

// Entries 0 to gObjFileInfoCount - 1 of an instance are in use, without gaps. A file takes its
// entry after its dependencies have loaded, so they stand before it.
objFileInfo_t gObjFileInfo[SCRIPT_INSTANCE_MAX][MAX_OBJ_FILES];
int gObjFileInfoCount[SCRIPT_INSTANCE_MAX];

namespace {

const uint8_t kObjMagic[8] = {0x80, 0x47, 0x53, 0x43, 0x0D, 0x0A, 0x00, 0x06};

// Buffers whose functions are recorded with the instance: the loaded files and the files whose
// includes are still loading (an include may call into the file that includes it).
struct RecordedBuffer {
    const char *buffer;
    int size;
};
// A buffer can be listed here while it has no entry in gObjFileInfo yet, namely while its
// dependencies load.
std::vector<RecordedBuffer> s_recordedBuffers[SCRIPT_INSTANCE_MAX];

// Canonical strings. The table keeps its own copy of every text it did not get for good: file
// texts live in zone memory, which goes with its zone, while the table names them until the
// server instance's next session.
enum : int {
    // 262144 bytes for all copied texts together, terminators included.
    CANONICAL_TEXT_POOL_SIZE = 1 << 18,
};
const char *s_canonicalStrings[CANONICAL_STRING_TABLE_SIZE];
// The next free id, and so one more than the number of strings. It starts at 1 because 0 is the
// answer for a string that isn't in the table; slot 0 stays unused.
unsigned int s_canonicalStringCount = 1;
char s_canonicalTextPool[CANONICAL_TEXT_POOL_SIZE];
int s_canonicalTextPoolUsed;

// A header with nothing but the magic set, so its counts and offsets are all zero.
// Scr_InitObjFiles writes it anew each time.
alignas(32) char s_defaultObj[GSC_OBJ_HEADER_SIZE];

// The built-in identifiers, in the order that gives each its id (the first is id 1).
const char *const s_builtinCanonicalNames[] = {
    "__name",
    "abs",
    "absangleclamp180",
};

std::vector<RecordedBuffer>::iterator FindRecorded(scriptInstance_t inst, const char *buffer)
{
    std::vector<RecordedBuffer> &list = s_recordedBuffers[inst];
    // Buffers are matched by start address alone; a pointer into the middle of one is not found.
    return std::find_if(list.begin(), list.end(), [buffer](const RecordedBuffer &r) { return r.buffer == buffer; });
}

bool IsRecorded(scriptInstance_t inst, const char *buffer)
{
    return FindRecorded(inst, buffer) != s_recordedBuffers[inst].end();
}

// Zone data can alias: two files whose bytes overlap would patch each other.
bool OverlapsRecorded(scriptInstance_t inst, const char *buffer, int size)
{
    for (const RecordedBuffer &r : s_recordedBuffers[inst]) {
        // Both ranges are half open, so neighbours don't collide: with a recorded file at 100 to
        // 150, a new one starting at 150 fails the first test, while one starting at 149 overlaps.
        if (buffer < r.buffer + r.size && r.buffer < buffer + size)
            return true;
    }
    return false;
}

// Reads the export table without checks, so the layout must have been checked before. Each
// function is registered from its first opcode to the end given by Scr_GetObjExportCodeEnd.
void RecordFunctions(scriptInstance_t inst, const char *buffer, int size)
{
    const GscObjHeader h = Scr_GetObjHeader(buffer);
    for (int i = 0; i < h.exportCount; ++i)
        Scr_AddFunctionCode(inst, buffer + Scr_GetObjExport(buffer, i).codeOffset, Scr_GetObjExportCodeEnd(buffer, i));
    s_recordedBuffers[inst].push_back({buffer, size});
}

// Finds the functions through the buffer's own export table, so the buffer must still be readable.
// The entry in s_recordedBuffers is left to the caller, which lets Scr_FreeObjFiles call this
// while it walks that list.
void ForgetFunctions(scriptInstance_t inst, const char *buffer)
{
    const GscObjHeader h = Scr_GetObjHeader(buffer);
    for (int i = 0; i < h.exportCount; ++i)
        Scr_RemoveFunctionCode(inst, buffer + Scr_GetObjExport(buffer, i).codeOffset);
}

// The name of a buffer for messages: its own name when that is a text inside it.
const char *ObjDisplayName(const ScriptParseTree *tree)
{
    // This also runs for files that failed the header check, so nothing in the buffer is taken for
    // granted: the length must cover a header, the offset must lie inside, and a terminator must
    // follow before the end. Otherwise the asset's name serves.
    if (tree->len >= GSC_OBJ_HEADER_SIZE) {
        const uint16_t offset = Scr_GetObjHeader(reinterpret_cast<const char *>(tree->buffer)).nameOffset;
        if (offset < tree->len && std::memchr(tree->buffer + offset, 0, tree->len - offset))
            return reinterpret_cast<const char *>(tree->buffer) + offset;
    }
    return tree->name ? tree->name : "";
}

[[noreturn]] void RefuseObjFile(const char *name, const char *why)
{
    Com_Error(ERR_DROP, "\x15" "Script object file '%s' is refused: %s\n", name, why);
    // Keeps the noreturn promise should Com_Error come back; callers go on as if the checked
    // condition held.
    throw ComErrorUnwind{-1};
}

void ApplyFixups(char *buffer, const GscObjHeader &h)
{
    for (int i = 0; i < h.fixupCount; ++i) {
        GscObjFixup fixup;
        std::memcpy(&fixup, buffer + h.fixupOffset + sizeof(GscObjFixup) * i, sizeof(fixup));
        const char *target = buffer + fixup.targetOffset;
        // Absolute addresses go into the buffer here, so it can't be moved or copied elsewhere
        // afterwards without doing the fixups again. memcpy is used because a location need not be
        // aligned.
        std::memcpy(buffer + fixup.location, &target, sizeof(target));
    }
}

// Gives each text of the file its id and writes that id at every place that uses it, noting the
// places in sites for the later code check. An unknown kind either raises or returns false, as
// raise says; the entries before it have then already been patched, so the buffer is no longer in
// its initial state.
bool InternStrings(char *buffer, const GscObjHeader &h, ObjPatchSites *sites, bool raise)
{
    // Entries vary in length: each is followed by refCount offsets of 4 bytes. An entry with 3
    // references takes sizeof(entry) + 12 bytes, and the next one starts right behind.
    uint32_t at = h.stringOffset;
    for (int i = 0; i < h.stringCount; ++i) {
        GscObjString entry;
        std::memcpy(&entry, buffer + at, sizeof(entry));
        at += sizeof(entry);
        const char *text = buffer + entry.textOffset;
        unsigned int value;
        if (entry.kind == GSC_STRING_SCRIPT) {
            value = SL_GetStringOfSize(text, 0, static_cast<int>(strlen(text)) + 1, MT_TYPE_SCRIPT_PARSE);
            // The reference passes to the game user of the string list instead of belonging to the
            // file's record, which is why ReleaseRecord gives no strings back.
            SL_TransferRefToUser(value, SCR_SYS_GAME);
        } else if (entry.kind == GSC_STRING_CANONICAL) {
            // keepText is false because text points into the file's buffer, which the table may
            // outlive.
            value = Scr_GetCanonicalStringIndex(text, false);
        } else {
            if (raise)
                Com_Error(ERR_DROP, "\x15" "Unexpected string type in stringtable\n");
            return false;
        }
        // The operand in the code is two bytes wide, so the id is narrowed before it is written.
        const uint16_t handle = static_cast<uint16_t>(value);
        std::vector<uint32_t> &kindSites = entry.kind == GSC_STRING_SCRIPT ? sites->strings : sites->names;
        for (int k = 0; k < entry.refCount; ++k, at += 4) {
            uint32_t location;
            std::memcpy(&location, buffer + at, 4);
            std::memcpy(buffer + location, &handle, 2);
            kindSites.push_back(location);
        }
    }
    return true;
}

// The animation references of the file: the trees are declared and each reference is recorded
// for the tree's build unless the re-linker carries the old values over.
void DeclareAnimTrees(scriptInstance_t inst, char *buffer, const GscObjHeader &h, ObjPatchSites *sites,
                      bool animTrees)
{
    // As with the strings, entries have variable length: 4 bytes per tree reference, then 8 per
    // animation reference. With 2 and 3 of them, 8 + 24 = 32 bytes follow the entry.
    uint32_t at = h.animTreeOffset;
    for (int i = 0; i < h.animTreeCount; ++i) {
        GscObjAnimTree tree;
        std::memcpy(&tree, buffer + at, sizeof(tree));
        at += sizeof(tree);
        // This has to come before the index is read below, since that is the index of the tree
        // declared last.
        if (animTrees)
            Scr_UsingTree(inst, buffer + tree.nameOffset, 0);
        const uint32_t treeValue = Scr_GetCurrentAnimTreeIndex(inst);
        for (int k = 0; k < tree.treeRefCount; ++k, at += 4) {
            uint32_t location;
            std::memcpy(&location, buffer + at, 4);
            if (animTrees)
                std::memcpy(buffer + location, &treeValue, 4);
        }
        for (int k = 0; k < tree.animRefCount; ++k, at += 8) {
            uint32_t nameOffset, location;
            std::memcpy(&nameOffset, buffer + at, 4);
            std::memcpy(&location, buffer + at + 4, 4);
            // Noted even when no value is written, because the code check accepts just those
            // animation operands that are listed in sites.
            sites->animations.push_back(location);
            if (!animTrees)
                continue;
            const unsigned int name = SL_GetStringWithType(buffer + nameOffset, 0, MT_TYPE_SCRIPT_PARSE);
            Scr_EmitAnimation(inst, buffer + location, name, 0);
            // The name's reference is held just for the duration of Scr_EmitAnimation.
            SL_RemoveRefToString(name);
        }
    }
}

// One block serves the whole file: first a record per export, then one per profile point. With 3
// exports and 2 points, records 0 to 2 belong to the functions and 3 and 4 to the points. The
// record owns the block and ReleaseRecord frees it.
void AllocProfileRecords(char *buffer, const GscObjHeader &h, objFileInfo_t *record, ObjPatchSites *sites)
{
    record->profileCount = h.exportCount + h.profileCount;
    record->profileInfo = record->profileCount
                              ? static_cast<scrProfileInfo_t *>(
                                    Z_Malloc(static_cast<int>(sizeof(scrProfileInfo_t)) * record->profileCount,
                                             "ProfileInfo", TRACK_SCRIPT_DEBUG))
                              : nullptr;
    scrProfileInfo_t *info = record->profileInfo;
    for (int i = 0; i < h.exportCount; ++i, ++info)
        std::memcpy(buffer + Scr_GetObjExport(buffer, i).codeOffset - 4, &info, sizeof(info));
    for (int i = 0; i < h.profileCount; ++i, ++info) {
        GscObjProfilePoint point;
        std::memcpy(&point, buffer + h.profileOffset + sizeof(point) * i, sizeof(point));
        std::memcpy(buffer + point.location, &info, sizeof(info));
        sites->profilePoints.push_back(point.location);
    }
}

// The includes, and the files that imports name: they load, and link, before the file, so the
// file table is in dependency order and no call leads into code that was never linked.
void LoadDependencies(scriptInstance_t inst, const char *buffer, const char *ownName)
{
    // Calls back into script loading, so it can recurse. Files that include each other don't
    // recurse forever, because Scr_LoadObjFile records a buffer before it comes here and returns
    // at once for a recorded one.
    const GscObjHeader h = Scr_GetObjHeader(buffer);
    for (int i = 0; i < h.includeCount; ++i) {
        uint32_t nameOffset;
        std::memcpy(&nameOffset, buffer + h.includeOffset + 4 * i, 4);
        Scr_LoadScript(inst, buffer + nameOffset);
    }
    const char *extension = inst == SCRIPTINSTANCE_CLIENT ? "csc" : "gsc";
    uint32_t at = h.importOffset;
    for (int i = 0; i < h.importCount; ++i) {
        GscObjImport entry;
        std::memcpy(&entry, buffer + at, sizeof(entry));
        // Steps over the import's call locations too; the linker deals with those.
        at += sizeof(entry) + 4 * entry.refCount;
        const char *file = buffer + entry.fileOffset;
        // An import without a file name needs no load, nor does one that names the file itself.
        // The extension is added for the comparison alone: on the server "maps/a" is compared as
        // "maps/a.gsc", but Scr_LoadScript gets "maps/a".
        if (*file && strcmp(va("%s.%s", file, extension), ownName))
            Scr_LoadScript(inst, file);
    }
}

void ReleaseRecord(objFileInfo_t *record)
{
    Z_Free(record->profileInfo, TRACK_SCRIPT_DEBUG);
    Scr_FreeDebugInfo(record);
    // The base version is the asset's own buffer and isn't freed here. Only a version that
    // replaced it was allocated by the re-linker.
    if (record->activeVersion != record->baseVersion)
        Scr_FreeRelinkedBuffer(record->activeVersion);
    std::memset(record, 0, sizeof(*record));
}

void ResetCanonicalStrings()
{
    // Ids given out earlier lose their meaning here, so code patched with them must not run any
    // more. The built-in names come first on an empty table, which fixes their ids: "__name" gets
    // 1, "abs" gets 2. They are literals, so their text needs no copy.
    s_canonicalStringCount = 1;
    s_canonicalTextPoolUsed = 0;
    for (const char *name : s_builtinCanonicalNames)
        Scr_GetCanonicalStringIndex(name, true);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Headers and tables

bool Scr_IsObjFileHeaderValid(const char *buffer)
{
    // Reads the first 8 bytes unconditionally; callers compare the size with GSC_OBJ_HEADER_SIZE
    // first.
    return !std::memcmp(buffer, kObjMagic, sizeof(kObjMagic));
}

GscObjHeader Scr_GetObjHeader(const char *buffer)
{
    // Copied out instead of cast, so the buffer needs no particular alignment. Later writes to the
    // buffer don't show in the copy.
    GscObjHeader h;
    std::memcpy(&h, buffer, sizeof(h));
    return h;
}

// The index is not checked; it must be below exportCount. The result is a copy, so changing an
// export's flags in the file takes Scr_GetObjExportFlags.
GscObjExport Scr_GetObjExport(const char *buffer, int i)
{
    GscObjExport entry;
    std::memcpy(&entry, buffer + Scr_GetObjHeader(buffer).exportOffset + sizeof(GscObjExport) * i, sizeof(entry));
    return entry;
}

uint8_t *Scr_GetObjExportFlags(char *buffer, int i)
{
    // Points into the buffer itself: a write through it changes the file's export table.
    return reinterpret_cast<uint8_t *>(buffer + Scr_GetObjHeader(buffer).exportOffset + sizeof(GscObjExport) * i +
                                       offsetof(GscObjExport, flags));
}

// Relies on the exports standing in ascending code order. If export 0 starts at offset 100 and
// export 1 at 180, export 0 ends at 176, before the profile pointer of export 1; the last export
// runs to the end of the code.
const char *Scr_GetObjExportCodeEnd(const char *buffer, int i)
{
    const GscObjHeader h = Scr_GetObjHeader(buffer);
    if (i + 1 < h.exportCount)
        return buffer + Scr_GetObjExport(buffer, i + 1).codeOffset - 4;
    return buffer + h.codeOffset + h.codeSize;
}

// ---------------------------------------------------------------------------------------------
// Loading

void Scr_PrepareObjFile(scriptInstance_t inst, char *buffer, int size, objFileInfo_t *record, ObjPatchSites *sites,
                        bool animTrees)
{
    // Expects a buffer whose layout has been checked. It sets the fields that describe the active
    // code and clears the debug fields, but leaves activeVersion, baseVersion and baseSize to the
    // caller.
    const GscObjHeader h = Scr_GetObjHeader(buffer);
    record->activeSize = size;
    record->name = buffer + h.nameOffset;
    record->codeStart = buffer + h.codeOffset;
    record->codeEnd = buffer + h.codeOffset + h.codeSize;
    record->lineTable = nullptr;
    record->lineCount = 0;
    record->sourceText = nullptr;
    record->sourceLen = 0;
    record->debugBuffer = nullptr;
    record->profileInfo = nullptr;
    record->profileCount = 0;
    ApplyFixups(buffer, h);
    InternStrings(buffer, h, sites, true);
    DeclareAnimTrees(inst, buffer, h, sites, animTrees);
    AllocProfileRecords(buffer, h, record, sites);
}

bool Scr_PrepareRelinkedObjFile(scriptInstance_t inst, char *buffer, int size, objFileInfo_t *record,
                                ObjPatchSites *sites)
{
    // The order matters: the size covers the header before the magic is read, and the layout check
    // comes before any table offset is used. A non-null result of that check is the reason for a
    // refusal, so it counts as failure.
    if (size < GSC_OBJ_HEADER_SIZE || !Scr_IsObjFileHeaderValid(buffer) || Scr_CheckObjLayout(buffer, size))
        return false;
    const GscObjHeader h = Scr_GetObjHeader(buffer);
    record->activeSize = size;
    record->name = buffer + h.nameOffset;
    record->codeStart = buffer + h.codeOffset;
    record->codeEnd = buffer + h.codeOffset + h.codeSize;
    ApplyFixups(buffer, h);
    // No error is raised for a bad re-link, the caller just gets false. By then the fixups are
    // written and some strings may be interned, so the buffer can't be prepared a second time from
    // its initial state.
    if (!InternStrings(buffer, h, sites, false))
        return false;
    // Neither tree indices nor animation values are written here; just the places are noted, and
    // the old values are carried over separately.
    DeclareAnimTrees(inst, buffer, h, sites, false);
    AllocProfileRecords(buffer, h, record, sites);
    return true;
}

// Returns 0 when the file was loaded now, 1 when it was already recorded, and -1 when the header
// is invalid. Other problems drop with an error and don't return.
int Scr_LoadObjFile(scriptInstance_t inst, const ScriptParseTree *tree)
{
    char *buffer = const_cast<char *>(reinterpret_cast<const char *>(tree->buffer));
    const int size = tree->len;
    if (!buffer || size < GSC_OBJ_HEADER_SIZE || !Scr_IsObjFileHeaderValid(buffer)) {
        Com_Printf(CON_CHANNEL_ERROR, "Invalid gscobj file header for '%s'\n", ObjDisplayName(tree));
        return -1;
    }
    // Must precede the layout check and the patching: a loaded buffer has already been patched,
    // and one whose dependencies are loading will be.
    if (IsRecorded(inst, buffer))
        return 1;
    const char *name = ObjDisplayName(tree);
    if (const char *why = Scr_CheckObjLayout(buffer, size))
        RefuseObjFile(name, why);
    if (OverlapsRecorded(inst, buffer, size))
        RefuseObjFile(name, "its bytes overlap a file that is loaded");
    // Done before the dependencies load, so that a cycle of includes ends at the IsRecorded test
    // and an include can link calls into this file.
    RecordFunctions(inst, buffer, size);

    LoadDependencies(inst, buffer, name);

    // Tested after the dependencies, since each of them may have taken an entry of the table.
    if (gObjFileInfoCount[inst] >= MAX_OBJ_FILES)
        RefuseObjFile(name, va("more than %d script files are loaded", MAX_OBJ_FILES));
    objFileInfo_t *record = &gObjFileInfo[inst][gObjFileInfoCount[inst]++];
    std::memset(record, 0, sizeof(*record));
    record->activeVersion = buffer;
    record->baseVersion = buffer;
    record->baseSize = size;
    // Filled by the preparation and the linker, then used up by the code check; it isn't needed
    // once the file is loaded.
    ObjPatchSites sites;
    Scr_PrepareObjFile(inst, buffer, size, record, &sites, true);
    Scr_LinkObjFile(inst, buffer, record, &sites, true);
    // Runs last because operands are judged by whether their places were patched, which is known
    // only after linking.
    if (const char *why = Scr_VerifyObjCode(inst, buffer, sites))
        RefuseObjFile(name, why);
    return 0;
}

void Scr_RecordObjFunctions(scriptInstance_t inst, const char *buffer, int size)
{
    // The caller is responsible for the ranges being disjoint; unlike a load, this raises no error
    // to the player.
    ASSERT(!OverlapsRecorded(inst, buffer, size));
    RecordFunctions(inst, buffer, size);
}

void Scr_ForgetObjFunctions(scriptInstance_t inst, const char *buffer)
{
    const auto it = FindRecorded(inst, buffer);
    ASSERT(it != s_recordedBuffers[inst].end());
    if (it == s_recordedBuffers[inst].end())
        return;
    // Comes before the erase so that functions and list entry go together; the buffer's memory
    // itself is left alone.
    ForgetFunctions(inst, buffer);
    s_recordedBuffers[inst].erase(it);
}

bool Scr_IsObjBufferRecorded(scriptInstance_t inst, const char *buffer)
{
    return IsRecorded(inst, buffer);
}

void Scr_FreeObjFiles(scriptInstance_t inst)
{
    // The functions are forgotten first: a re-linked buffer goes with its record.
    for (const RecordedBuffer &r : s_recordedBuffers[inst])
        ForgetFunctions(inst, r.buffer);
    // Swapping with an empty vector gives back the storage as well, which clear() would keep.
    std::vector<RecordedBuffer>().swap(s_recordedBuffers[inst]);
    for (int i = 0; i < gObjFileInfoCount[inst]; ++i)
        ReleaseRecord(&gObjFileInfo[inst][i]);
    gObjFileInfoCount[inst] = 0;
    Scr_FreeRetiredBuilds(inst);
    Scr_ForgetDefaultStub(inst);
    // The call sites' records belong to the code just freed.
    Scr_FreeBuiltinProfiles(inst);
}

char *Scr_GetLoadedObjBuffer(scriptInstance_t inst, char *assetBuffer)
{
    // A re-linked file is still looked up by its asset's buffer, and the answer is the version
    // that runs now. While a file's dependencies load it has no record yet, so the recorded list
    // is asked next and the asset's buffer is itself the answer.
    if (const objFileInfo_t *record = Scr_FindObjFileByBaseVersion(inst, assetBuffer))
        return record->activeVersion;
    return IsRecorded(inst, assetBuffer) ? assetBuffer : nullptr;
}

const char *Scr_GetDefaultObj()
{
    return s_defaultObj;
}

void Scr_InitObjFiles(scriptInstance_t inst)
{
    // The old records go first, while the buffers they point to can still be read.
    Scr_FreeObjFiles(inst);
    std::memset(s_defaultObj, 0, sizeof(s_defaultObj));
    std::memcpy(s_defaultObj, kObjMagic, sizeof(kObjMagic));
    // The table serves both instances. Resetting it for the client as well would invalidate the
    // ids already patched into the server's code.
    if (inst == SCRIPTINSTANCE_SERVER)
        ResetCanonicalStrings();
    Scr_ClearRelinkQueue(inst);
    Scr_FreeBuiltinProfiles(inst);
    Scr_InitDefaultStub(inst);
}

objFileInfo_t *Scr_FindObjFileByName(scriptInstance_t inst, const char *name)
{
    for (int i = 0; i < gObjFileInfoCount[inst]; ++i) {
        // The comparison is exact, case and extension included, against the name stored in the
        // file's own buffer.
        if (!strcmp(gObjFileInfo[inst][i].name, name))
            return &gObjFileInfo[inst][i];
    }
    return nullptr;
}

objFileInfo_t *Scr_FindObjFileByCodePos(scriptInstance_t inst, const char *pos)
{
    for (int i = 0; i < gObjFileInfoCount[inst]; ++i) {
        objFileInfo_t *record = &gObjFileInfo[inst][i];
        // The end is exclusive: a position equal to codeEnd belongs to no function of this file.
        if (pos >= record->codeStart && pos < record->codeEnd)
            return record;
    }
    return nullptr;
}

objFileInfo_t *Scr_FindObjFileByBaseVersion(scriptInstance_t inst, const char *baseVersion)
{
    for (int i = 0; i < gObjFileInfoCount[inst]; ++i) {
        if (baseVersion && gObjFileInfo[inst][i].baseVersion == baseVersion)
            return &gObjFileInfo[inst][i];
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Canonical strings

unsigned int Scr_FindCanonicalString(const char *str)
{
    // A linear search by text, so its cost grows with the table. Starting at 1 skips the unused
    // slot, and 0 means not found.
    for (unsigned int id = 1; id < s_canonicalStringCount; ++id) {
        if (!strcmp(s_canonicalStrings[id], str))
            return id;
    }
    return 0;
}

// Equal texts share one id, whatever keepText was at the first call. With keepText the table
// stores the caller's pointer, so the text must stay valid and unchanged until the table is reset.
unsigned int Scr_GetCanonicalStringIndex(const char *str, bool keepText)
{
    if (const unsigned int id = Scr_FindCanonicalString(str))
        return id;
    if (s_canonicalStringCount >= CANONICAL_STRING_TABLE_SIZE) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Canonical string list:\n");
        for (unsigned int id = 0; id < CANONICAL_STRING_TABLE_SIZE; ++id)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "str %5u %s\n", id,
                       id && id < s_canonicalStringCount ? s_canonicalStrings[id] : "");
        Com_Error(ERR_DROP, "\x15" "Exceeded canonical string table limits\n");
    }
    const char *text = str;
    if (!keepText) {
        const int len = static_cast<int>(strlen(str)) + 1;
        // Compares with the room left: with 262140 bytes used, a text of 4 bytes including its
        // terminator still fits exactly, one of 5 raises the error.
        if (len > CANONICAL_TEXT_POOL_SIZE - s_canonicalTextPoolUsed)
            Com_Error(ERR_DROP, "\x15" "Exceeded canonical string table limits\n");
        char *copy = s_canonicalTextPool + s_canonicalTextPoolUsed;
        std::memcpy(copy, str, len);
        s_canonicalTextPoolUsed += len;
        text = copy;
    }
    s_canonicalStrings[s_canonicalStringCount] = text;
    return s_canonicalStringCount++;
}

const char *Scr_GetCanonicalString(unsigned int canonId)
{
    ASSERT(canonId && canonId < s_canonicalStringCount);
    // An id of 0 or one not given out yet yields an empty text, so callers needn't test for null.
    return canonId && canonId < s_canonicalStringCount ? s_canonicalStrings[canonId] : "";
}

unsigned int Scr_GetCanonicalStringCount()
{
    // Leaves out the unused slot 0: with three strings the next free id is 4 and the count is 3.
    return s_canonicalStringCount - 1;
}

void TRACK_scr_parser()
{
    track_static_alloc(gObjFileInfo, sizeof(gObjFileInfo), "gObjFileInfo", TRACK_SCRIPT);
    track_static_alloc(s_canonicalStrings, sizeof(s_canonicalStrings), "gCanonicalStringTable", TRACK_SCRIPT);
}
