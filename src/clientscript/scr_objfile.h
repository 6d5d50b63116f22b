#pragma once
// Compiled script object files. A file is one little-endian buffer: a 64-byte header, then
// tables and bytecode that refer to each other by byte offsets from the start of the buffer. The
// buffer is the data of a scriptparsetree asset and is patched in place when it loads: string
// references become string handles, pointer fixups absolute addresses, animation references
// animation values and calls resolved calls. Every offset of a file is checked against the buffer
// and its code range before anything is patched, and the code is checked after linking, before
// anything runs; a bad file is refused with a drop error that names it.
#include <cstdint>

#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"

enum : int {
    GSC_OBJ_HEADER_SIZE = 64,
    MAX_OBJ_FILES = 500,
    // Script names stay below this many characters, so that the name, the point and the
    // three-letter extension fit the 128-byte name buffer.
    MAX_SCRIPT_NAME_CHARS = 124,
    SCRIPT_NAME_BUFFER_SIZE = 128,
    CANONICAL_STRING_TABLE_SIZE = 13500,
};

// Flags of an export.
enum : uint8_t {
    GSC_EXPORT_REFERENCED = 0x01,
    GSC_EXPORT_AUTOEXEC = 0x02,
    GSC_EXPORT_PRIVATE = 0x10,
};

// Kinds and flags of an import.
enum : uint8_t {
    GSC_IMPORT_FUNCTION_REF = 1,
    GSC_IMPORT_FUNCTION_CALL = 2,
    GSC_IMPORT_THREAD_CALL = 3,
    GSC_IMPORT_METHOD_CALL = 4,
    GSC_IMPORT_METHOD_THREAD_CALL = 5,
    GSC_IMPORT_KIND_MASK = 0x0F,
    GSC_IMPORT_DEVBLOCK = 0x10,
};

// Kinds of a string-table entry.
enum : uint8_t {
    GSC_STRING_SCRIPT = 0,
    GSC_STRING_CANONICAL = 1,
};

struct GscObjHeader {
    uint8_t magic[8];
    uint32_t key; // an equal key marks an unchanged build of the file
    uint32_t includeOffset;
    uint32_t animTreeOffset;
    uint32_t codeOffset;
    uint32_t stringOffset;
    uint32_t exportOffset;
    uint32_t importOffset;
    uint32_t fixupOffset;
    uint32_t profileOffset;
    uint32_t codeSize;
    uint16_t nameOffset; // the file's own name with its extension
    uint16_t stringCount;
    uint16_t exportCount;
    uint16_t importCount;
    uint16_t fixupCount;
    uint16_t profileCount;
    uint8_t includeCount;
    uint8_t animTreeCount;
    uint8_t unused[2];
};
static_assert(sizeof(GscObjHeader) == GSC_OBJ_HEADER_SIZE);

// The 4 bytes before each function's first instruction receive its profile record.
struct GscObjExport {
    uint32_t key;
    uint32_t codeOffset;
    uint16_t nameOffset;
    uint8_t paramCount;
    uint8_t flags;
};
static_assert(sizeof(GscObjExport) == 12);

// Followed by refCount u32 code locations.
struct GscObjImport {
    uint16_t nameOffset;
    uint16_t fileOffset; // an empty text: no file
    uint16_t refCount;
    uint8_t paramCount;
    uint8_t flags;
};
static_assert(sizeof(GscObjImport) == 8);

// Followed by refCount u32 code locations that receive the string's u16 value.
struct GscObjString {
    uint16_t textOffset;
    uint8_t refCount;
    uint8_t kind;
};
static_assert(sizeof(GscObjString) == 4);

// Followed by treeRefCount u32 code locations, then animRefCount {u32 name offset, u32 location}.
struct GscObjAnimTree {
    uint16_t nameOffset;
    uint16_t treeRefCount;
    uint16_t animRefCount;
    uint16_t unused;
};
static_assert(sizeof(GscObjAnimTree) == 8);

struct GscObjFixup {
    uint32_t targetOffset;
    uint32_t location;
};
static_assert(sizeof(GscObjFixup) == 8);

struct GscObjProfilePoint {
    uint32_t nameOffset;
    uint32_t location;
};
static_assert(sizeof(GscObjProfilePoint) == 8);

// One loaded file of an instance.
struct objFileInfo_t {
    char *activeVersion; // the buffer in use
    char *baseVersion;   // the buffer as first loaded (differs after a re-link)
    int activeSize;
    int baseSize;
    const char *name;
    const char *codeStart;
    const char *codeEnd;
    const char **lineTable; // code position of the first instruction of each source line
    int lineCount;
    char *sourceText; // the source with its line feeds turned into zero bytes
    int sourceLen;
    void *debugBuffer;
    scrProfileInfo_t *profileInfo; // one per export, then one per profile point
    int profileCount;
};

extern objFileInfo_t gObjFileInfo[SCRIPT_INSTANCE_MAX][MAX_OBJ_FILES];
extern int gObjFileInfoCount[SCRIPT_INSTANCE_MAX];

// The 8 magic bytes of a buffer of at least that size.
bool Scr_IsObjFileHeaderValid(const char *buffer);
// Loads the object file of a scriptparsetree asset with its includes: -1 for a bad header, 1
// when its buffer is loaded already, else 0 (loaded, linked and checked).
struct ScriptParseTree;
int Scr_LoadObjFile(scriptInstance_t inst, const ScriptParseTree *tree);
// At the start of every loading session: empties the file table (and for the server instance
// the canonical table), clears the re-link queue and the profiling lists.
void Scr_InitObjFiles(scriptInstance_t inst);
// Forgets every loaded file's code and releases its debug records (the scripts are freed).
void Scr_FreeObjFiles(scriptInstance_t inst);

objFileInfo_t *Scr_FindObjFileByName(scriptInstance_t inst, const char *name);
objFileInfo_t *Scr_FindObjFileByCodePos(scriptInstance_t inst, const char *pos);
// The record of the file first loaded from this buffer: what names a file for good, since the
// profiler reorders the table and a re-link replaces a file's code.
objFileInfo_t *Scr_FindObjFileByBaseVersion(scriptInstance_t inst, const char *baseVersion);

// The header of a buffer of at least GSC_OBJ_HEADER_SIZE bytes.
GscObjHeader Scr_GetObjHeader(const char *buffer);
// Export i of a checked file, and the byte that holds its flags.
GscObjExport Scr_GetObjExport(const char *buffer, int i);
uint8_t *Scr_GetObjExportFlags(char *buffer, int i);
// The end of the code of export i: the next export's profile slot, or the code end.
const char *Scr_GetObjExportCodeEnd(const char *buffer, int i);

// Canonical strings: ids shared by both instances, 1 first. A text that is not in the table
// yet gets the next id; with keepText the caller's text is kept, else a copy.
unsigned int Scr_GetCanonicalStringIndex(const char *str, bool keepText);
// The id of a text already in the table, 0 for any other; adds nothing.
unsigned int Scr_FindCanonicalString(const char *str);
const char *Scr_GetCanonicalString(unsigned int canonId);
unsigned int Scr_GetCanonicalStringCount();

// The object that stands for an empty file name: a header with only the magic.
const char *Scr_GetDefaultObj();

// Prepares a checked buffer into its record: fixups, strings, animation references and profile
// records, noting every place it writes. The re-linker's form checks the buffer first, leaves
// the animation references to it and gives false where the loader raises.
struct ObjPatchSites;
void Scr_PrepareObjFile(scriptInstance_t inst, char *buffer, int size, objFileInfo_t *record, ObjPatchSites *sites,
                        bool animTrees);
bool Scr_PrepareRelinkedObjFile(scriptInstance_t inst, char *buffer, int size, objFileInfo_t *record,
                                ObjPatchSites *sites);
// Whether the functions of a buffer are recorded with the instance (loaded or loading).
bool Scr_IsObjBufferRecorded(scriptInstance_t inst, const char *buffer);
// Records the functions of a checked buffer with the instance, or forgets them.
void Scr_RecordObjFunctions(scriptInstance_t inst, const char *buffer, int size);
void Scr_ForgetObjFunctions(scriptInstance_t inst, const char *buffer);
// The buffer in use for a file whose asset holds assetBuffer (its re-linked build, if any), or
// null when the file is not loaded or loading.
char *Scr_GetLoadedObjBuffer(scriptInstance_t inst, char *assetBuffer);

void TRACK_scr_parser();
