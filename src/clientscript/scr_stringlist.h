#pragma once
// The script string list: every text that scripts and engine records keep by handle is interned
// once in a block of the script memory tree, named by a 16-bit handle (0 = no string), reference
// counted and tagged with a set of users that each own one reference.
#include <cstdint>

#include "clientscript/scr_memorytree.h"

// String users (bits of the record's user byte).
enum : unsigned int {
    SCR_SYS_GAME = 1,         // the game script system
    SCR_SYS_DEBUGGER = 2,     // compiler and script debugger strings
    SCR_SYS_ZONE = 4,         // strings of loaded zones
    SCR_SYS_ZONE_RELEASE = 8, // zone strings being released
};

enum : int {
    HASH_STAT_SHIFT = 16,
    HASH_NEXT_MASK = 0xFFFF,
    HASH_STAT_MASK = 0x30000,
    HASH_STAT_FREE = 0,
    HASH_STAT_MOVABLE = 0x10000,
    HASH_STAT_HEAD = 0x20000,
    SL_HASH_TABLE_SIZE = 0xC000,
    SL_MAX_STRING_LEN = 8192,
    SL_MAX_INCLUDE_DEPTH = 32,
};

// The record at the start of a string's memory-tree block (len + 4 bytes). refCount, user and
// byteLen form the first 32-bit word, changed by interlocked operations.
struct RefString {
    uint16_t refCount;
    uint8_t user;
    uint8_t byteLen; // low 8 bits of the length including the terminator
    char str[];
};
static_assert(sizeof(RefString) == 4);

struct HashEntry {
    uint32_t status_next; // next entry (HASH_NEXT_MASK) and status (HASH_STAT_MASK)
    union {
        uint32_t prev; // previous entry of a free one
        uint32_t str;  // string handle of a used one
    } u;
};
static_assert(sizeof(HashEntry) == 8);

struct scrStringGlob_t {
    HashEntry hashTable[SL_HASH_TABLE_SIZE]; // entry 0 heads the free list
    bool inited;
    HashEntry *nextFreeEntry; // the entry last refilled by a free
    int inclDepth;
    int stringsAtInclDepth[SL_MAX_INCLUDE_DEPTH];
};

struct scrStringDebugGlob_t {
    int refCount[MEMORY_NODE_COUNT]; // mirror of every reference change, per handle
    int totalRefCount;
    bool ignoreLeaks;
};
static_assert(sizeof(scrStringDebugGlob_t) == 262152);

extern scrStringGlob_t gScrStringGlob;
// Attached from SL_Init to SL_ShutdownSystem.
extern scrStringDebugGlob_t *gScrStringDebugGlob;

// Lookup and conversion
RefString *GetRefString(unsigned int stringValue);
const char *SL_ConvertToString(unsigned int stringValue);
const char *SL_DebugConvertToString(unsigned int stringValue);
int SL_GetStringLen(unsigned int stringValue);
// len includes the terminator; result 1..49,151.
unsigned int SL_HashString(int len, const char *str);
unsigned int SL_GetHash(const char *str, int len);
unsigned int SL_FindStringOfSize(const char *str, int len);
unsigned int SL_FindString(const char *str);
unsigned int SL_FindLowercaseString(const char *str);
// Whether a handle read from outside names a string of the list (0 names none).
bool SL_IsLiveString(unsigned int stringValue);
bool SL_IsLowercaseString(unsigned int stringValue);
unsigned int SL_GetUser(unsigned int stringValue);
void SL_CheckExists(unsigned int stringValue);
// The text of a memory-tree node read as a string record, for reports.
const char *SL_DebugNodeText(unsigned int nodeNum);

// Interning: the handle carries a reference for the caller (user 0) or the user.
unsigned int SL_GetStringOfSize(const char *str, unsigned int user, int len, int type);
unsigned int SL_GetStringWithType(const char *str, unsigned int user, int type);
unsigned int SL_GetString(const char *str, unsigned int user);
unsigned int SL_GetLowercaseStringOfSize(const char *str, unsigned int user, int len, int type);
unsigned int SL_GetLowercaseStringWithType(const char *str, unsigned int user, int type);
unsigned int SL_GetLowercaseString(const char *str, unsigned int user);
unsigned int SL_ConvertToLowercase(unsigned int stringValue, unsigned int user, int type);
unsigned int SL_GetStringForGame(const char *str, unsigned int sys);
unsigned int SL_GetStringForFloat(float f);
unsigned int SL_GetStringForInt(int i);
unsigned int SL_GetStringForVector(const float *v);
unsigned int Scr_CreateCanonicalFilename(const char *filename);
void SL_CanonicalizeFilename(char *out, const char *filename, int outSize);

// References and users
void SL_AddRefToString(unsigned int stringValue);
void SL_RemoveRefToString(unsigned int stringValue);
void SL_RemoveRefToStringOfSize(unsigned int stringValue, int len);
void SL_AddUser(unsigned int stringValue, unsigned int user);
void SL_TransferRefToUser(unsigned int stringValue, unsigned int user);
void SL_ShutdownUser(unsigned int user);
void SL_ReleaseGameStrings();
void SL_TransferSystem(unsigned int from, unsigned int to);

// u16 handle fields of engine records
void Scr_SetString(uint16_t *to, unsigned int from);
void SL_ReplaceString(uint16_t *to, const char *str);
void SL_SetStringKeepPrefix(uint16_t *to, const char *str);

void SL_Init();
// At quit, in the order of the subsystems: the list stops; strings can still be released by their
// owners.
void SL_Shutdown();
// The quit's last step, after the dvar store and the command table released their strings:
// reports every string still referenced (the real leaks) and detaches the debug record.
void SL_ShutdownSystem();

// The case-insensitive hash of the script "hash" type; maxLen 0 means no limit.
unsigned int Scr_HashString(unsigned int seed, const char *str, int maxLen);

void TRACK_scr_stringlist();

// Registers the string list's debug record with memory tracking at start-up.
void SL_RegisterDebugStaticBuffers();
