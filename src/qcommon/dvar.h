/*
 * Code registers a typed value under a name, keeps the const handle it gets back, and reads or
 * changes the value through the functions here. The type of a dvar decides which member of its
 * value and domain unions has meaning, so neither union can be read without it. A dvar holds three
 * values side by side: the one in force, a latched one and the one a reset goes back to. Setters
 * carry a source, so that a change made by code can be told from one made by the console, a script
 * or a deferred set. Registration has to come after Dvar_Init.
 */
#pragma once
// Console variables: the registered store of typed values with domains and flags.
#include <cstdint>

#include "universal/q_shared.h"

// The tag for the two unions below: it is stored in the dvar and passed along wherever a bare
// DvarValue or DvarLimits travels. Reading a union member that does not belong to the tag yields
// another type's bytes.
enum dvarType_t : int32_t {
    DVAR_TYPE_INVALID = 0,
    DVAR_TYPE_BOOL = 1,
    DVAR_TYPE_FLOAT = 2,
    DVAR_TYPE_FLOAT_2 = 3,
    DVAR_TYPE_FLOAT_3 = 4,
    DVAR_TYPE_FLOAT_4 = 5,
    DVAR_TYPE_INT = 6,
    // The value is an index kept in DvarValue::integer, and its text comes from the domain's
    // string list. This is why the dvar_int command accepts an existing enum dvar as an integer
    // one.
    DVAR_TYPE_ENUM = 7,
    DVAR_TYPE_STRING = 8,
    DVAR_TYPE_COLOR = 9,
    DVAR_TYPE_INT64 = 10,
    DVAR_TYPE_LINEAR_COLOR_RGB = 11,
    DVAR_TYPE_COLOR_XYZ = 12,
    // One past the last real type, so it bounds tables and range checks and is never a dvar's
    // type. It has to move up when a type is added.
    DVAR_TYPE_COUNT = 13,
};

// Single bits, combined with OR in dvar_t::flags and in the masks given to the info string and
// reset functions. Some bits carry two names, so a new flag needs a value that is free in both
// halves of the list.
enum : uint32_t {
    DVAR_NOFLAG = 0,
    // Marks what Dvar_WriteVariables saves as "seta" lines. The same bit in dvar_modifiedFlags
    // tells that the saved configuration is out of date.
    DVAR_ARCHIVE = 0x1,
    // The one info bit under which a secret dvar is still sent; with the other bits
    // Dvar_IsSentWith holds secrets back.
    DVAR_USERINFO = 0x2,
    DVAR_SERVERINFO = 0x4,
    DVAR_WRITEPROTECTED = 0x10,
    DVAR_LATCH = 0x20,
    DVAR_READONLY = 0x40,
    DVAR_CHEAT = 0x80,
    DVAR_CHANGEABLE_RESET = 0x200,
    // Carried by dvars made from outside the code, such as those of the dvar_bool command. A
    // string dvar with this bit may be registered again under a proper type, and
    // Dvar_WriteDefaults leaves external dvars out.
    DVAR_EXTERNAL = 0x4000,
    DVAR_AUTOEXEC = 0x8000,
    DVAR_CONFIG = 0x20000,
    DVAR_CHANGE_CALLBACK = 0x40000,
    // The flag names as the rest of the engine uses them.
    DVAR_SERVER_RESET = 0x8,
    // This and the next two names share the bits 0x10, 0x20 and 0x40 with the spellings above. A
    // test of either spelling sees both, and the values have to change together.
    DVAR_WRITE_PROTECTED = 0x10,
    DVAR_LATCHED = 0x20,
    DVAR_READ_ONLY = 0x40,
    DVAR_GAME_INFO = 0x100,
    DVAR_LOADED_FROM_SAVE = 0x400,
    DVAR_DEFERRED_LATCH = 0x800,
    DVAR_GAME_INIT_RESET = 0x1000,
    // The same bit as DVAR_AUTOEXEC, so the 'X' column of dvarlist stands for both names.
    DVAR_SET_BY_CONFIG = 0x8000,
    // The same bit as DVAR_CHANGE_CALLBACK.
    DVAR_HAS_CALLBACK = 0x40000,
};

enum : int {
    // The capacity of the store. Code that creates dvars from outside data compares Dvar_GetCount
    // with it first, as Dvar_LoadDvarsFromMemFile does, because registering into a full store is
    // fatal.
    DVAR_COUNT = 4200,
    // A quarter of DVAR_COUNT: a full store averages 4200 / 1050 = 4 dvars per bucket.
    DVAR_HASH_TABLE_SIZE = 1050,
    DVAR_CALLBACK_COUNT = 64,
    // Dvar_StringToEnum's mark for a text that names no value.
    DVAR_INVALID_ENUM_INDEX = -1337,
};

// Sixteen bytes, set by the four floats of vector. Writing one member leaves the other bytes as
// they were, so code that builds a value from nothing clears the whole union first, as
// Dvar_WipeSecretValues does.
union DvarValue {
    bool enabled;
    // Holds integers and also the index of an enum dvar.
    int32_t integer;
    // The explicit alignment gives the union the same layout on targets that would align a 64-bit
    // integer to 4 bytes inside a struct.
    alignas(8) int64_t integer64;
    float value;
    float vector[4];
    // Only the pointer is stored, so copying a DvarValue copies no characters and the text has to
    // outlive every copy.
    const char *string;
    uint8_t color[4];
};

// Which struct applies follows from the dvar's type. The numeric members hold a lowest and a
// highest value; an enum has a list of names instead.
union DvarLimits {
    struct {
        // The number of entries in strings; valid indexes run from 0 to stringCount - 1. It can be
        // zero, so code that takes an index modulo this count tests it first.
        int32_t stringCount;
        const char **strings;
    } enumeration;
    struct {
        int32_t min;
        int32_t max;
    } integer;
    struct {
        alignas(8) int64_t min;
        alignas(8) int64_t max;
    } integer64;
    struct {
        float min;
        float max;
    } value;
    // One pair of bounds for the vector as a whole, not one pair for each component.
    struct {
        float min;
        float max;
    } vector;
};
typedef DvarLimits DvarDomain;

// One entry of the store. Callers hold it as a const pointer and change it through the setters, so
// that flags, latching and callbacks are not bypassed by a direct write.
struct dvar_t {
    const char *name;
    const char *description;
    int32_t hash;
    uint32_t flags;
    dvarType_t type;
    bool modified;
    // The value in force, which the getters without "Latched" or "Reset" in their name are about.
    DvarValue current;
    // The value waiting to take over when it differs from current; Dvar_MakeLatchedValueCurrent is
    // the call that applies it. The configuration writer saves this one, so a pending change is
    // not lost.
    DvarValue latched;
    // What the console prints as "default" and what Dvar_WriteDefaults writes.
    DvarValue reset;
    // Interpreted by type, so a change of type has to bring a new domain with it.
    DvarLimits domain;
    dvar_t *hashNext;
};
// The layout for 4-byte pointers: 24 bytes up to the values, three values of 16, a domain of 16,
// then hashNext at offset 88. That ends at 92, and the 8-byte alignment rounds it up to 96.
static_assert(sizeof(dvar_t) == 96);

// Where a change comes from: code, console and configuration files, scripts, deferred.
enum DvarSetSource : int {
    DVAR_SOURCE_INTERNAL = 0,
    DVAR_SOURCE_EXTERNAL = 1,
    DVAR_SOURCE_SCRIPT = 2,
    DVAR_SOURCE_DEFERRED = 3,
};

// Registration
const dvar_t *Dvar_RegisterVariant(const char *name, dvarType_t type, uint32_t flags, DvarValue value,
                                   DvarLimits domain, const char *description);
const dvar_t *Dvar_RegisterBool(const char *name, bool value, uint32_t flags, const char *description);
const dvar_t *Dvar_RegisterInt(const char *name, int value, int min, int max, uint32_t flags, const char *description);
const dvar_t *Dvar_RegisterInt64(const char *name, int64_t value, int64_t min, int64_t max, uint32_t flags,
                                 const char *description);
const dvar_t *Dvar_RegisterFloat(const char *name, float value, float min, float max, uint32_t flags,
                                 const char *description);
const dvar_t *Dvar_RegisterVec2(const char *name, float x, float y, float min, float max, uint32_t flags,
                                const char *description);
const dvar_t *Dvar_RegisterVec3(const char *name, float x, float y, float z, float min, float max, uint32_t flags,
                                const char *description);
const dvar_t *Dvar_RegisterVec4(const char *name, float x, float y, float z, float w, float min, float max,
                                uint32_t flags, const char *description);
const dvar_t *Dvar_RegisterString(const char *name, const char *value, uint32_t flags, const char *description);
const dvar_t *Dvar_RegisterEnum(const char *name, const char **valueList, int defaultIndex, uint32_t flags,
                                const char *description);
const dvar_t *Dvar_RegisterColor(const char *name, float r, float g, float b, float a, uint32_t flags,
                                 const char *description);
const dvar_t *Dvar_RegisterLinearColorRGB(const char *name, float r, float g, float b, float min, float max,
                                          uint32_t flags, const char *description);
const dvar_t *Dvar_RegisterColorXYZ(const char *name, float x, float y, float z, float min, float max,
                                    uint32_t flags, const char *description);

// Lookups and getters
const dvar_t *Dvar_FindByName(const char *name);
const dvar_t *Dvar_FindVar(const char *name);
const dvar_t *Dvar_FindByHash(int hash);

// A dvar found by name once and kept for later frames, or its absence. It is looked up again once
// the dvar system shut down (its pool is emptied then) or another dvar has been created.
struct DvarLookup {
    // Comes first and has no default, so a lookup can be initialised with just the name while the
    // cached part starts out empty.
    const char *name;
    const dvar_t *dvar = nullptr;
    unsigned int generation = 0;
};
const dvar_t *Dvar_FindCached(DvarLookup *lookup);
int Dvar_GenerateHash(const char *name);
int Dvar_GetIntByHash(int hash);
float Dvar_GetFloatByHash(int hash);
bool Dvar_IsValidName(const char *name);
// True, after printing "invalid variable name", when a name from outside is not a valid one; with
// a length, a name that ends before it (it held a NUL) is invalid too.
bool Dvar_RefuseInvalidName(const char *name, int length = -1);
bool Dvar_GetBool(const dvar_t *dvar);
int Dvar_GetInt(const dvar_t *dvar);
int64_t Dvar_GetInt64(const dvar_t *dvar);
float Dvar_GetFloat(const dvar_t *dvar);
const char *Dvar_GetString(const dvar_t *dvar);
void Dvar_GetVec2(const dvar_t *dvar, float *result);
void Dvar_GetVec3(const dvar_t *dvar, float *result);
void Dvar_GetVec4(const dvar_t *dvar, float *result);
void Dvar_GetColor(const dvar_t *dvar, float *color);
void Dvar_GetColorBytes(const dvar_t *dvar, uint8_t *bytes);
float Dvar_GetColorRed(const dvar_t *dvar);
float Dvar_GetColorGreen(const dvar_t *dvar);
float Dvar_GetColorBlue(const dvar_t *dvar);
float Dvar_GetColorAlpha(const dvar_t *dvar);
float Dvar_GetColorRedByHash(int hash);
float Dvar_GetColorGreenByHash(int hash);
float Dvar_GetColorBlueByHash(int hash);
float Dvar_GetColorAlphaByHash(int hash);
dvarType_t Dvar_GetType(const dvar_t *dvar);
uint32_t Dvar_GetFlags(const dvar_t *dvar);
const char *Dvar_GetName(const dvar_t *dvar);
const char *Dvar_GetDescription(const dvar_t *dvar);
bool Dvar_GetModified(const dvar_t *dvar);
const char *Dvar_DisplayableValue(const dvar_t *dvar);
const char *Dvar_DisplayableResetValue(const dvar_t *dvar);
const char *Dvar_DisplayableLatchedValue(const dvar_t *dvar);
bool Dvar_HasLatchedValue(const dvar_t *dvar);
int Dvar_GetDomainEnumCount(const dvar_t *dvar);
const char **Dvar_GetDomainEnumStrings(const dvar_t *dvar);
int Dvar_GetDomainIntMin(const dvar_t *dvar);
int Dvar_GetDomainIntMax(const dvar_t *dvar);
int64_t Dvar_GetDomainInt64Min(const dvar_t *dvar);
int64_t Dvar_GetDomainInt64Max(const dvar_t *dvar);
float Dvar_GetDomainFloatMin(const dvar_t *dvar);
float Dvar_GetDomainFloatMax(const dvar_t *dvar);
float Dvar_GetDomainVecMin(const dvar_t *dvar);
float Dvar_GetDomainVecMax(const dvar_t *dvar);
const char *Dvar_EnumToString(const dvar_t *dvar);
// Turns the text of an index into the name at that index. Dvar_ToggleValueText takes an empty
// result to mean that the text was not a usable index, and then keeps the text as it was typed.
const char *Dvar_IndexStringToEnumString(const dvar_t *dvar, const char *indexString);
bool Dvar_GetLatchedBool(const dvar_t *dvar);
int Dvar_GetLatchedInt(const dvar_t *dvar);
float Dvar_GetLatchedFloat(const dvar_t *dvar);
void Dvar_GetLatchedVec2(const dvar_t *dvar, float *result);
void Dvar_GetLatchedVec3(const dvar_t *dvar, float *result);
void Dvar_GetLatchedVec4(const dvar_t *dvar, float *result);
void Dvar_GetLatchedColor(const dvar_t *dvar, float *color);
int Dvar_GetResetInt(const dvar_t *dvar);
const char *Dvar_GetResetString(const dvar_t *dvar);
void Dvar_GetResetVec3(const dvar_t *dvar, float *result);
DvarValue Dvar_GetCurrent(const dvar_t *dvar);
DvarLimits Dvar_GetDomain(const dvar_t *dvar);
int Dvar_GetIntUnchecked(const dvar_t *dvar);
// Whether a setting that may not be registered is on: a bool's value, an integer's or enum's
// non-zero; missing while no dvar has the name.
bool Dvar_IsOnByName(const char *name, bool missing = false);
// A setting that may not be registered, read by name: missing while no dvar has the name.
int Dvar_GetIntByName(const char *name, int missing = 0);
float Dvar_GetFloatByName(const char *name, float missing = 0.0f);
const char *Dvar_GetStringByName(const char *name, const char *missing = "");
// A dvar handle that may be null (not yet registered): fallback for null.
int Dvar_GetIntOr(const dvar_t *dvar, int fallback);
float Dvar_GetFloatOr(const dvar_t *dvar, float fallback);
bool Dvar_GetBoolOr(const dvar_t *dvar, bool fallback);
const char *Dvar_GetValueString(const dvar_t *dvar);
const char *Dvar_GetValueStringByHash(int hash);
bool Dvar_IsSystemActive();

// Iteration in name order (main thread)
void Dvar_Sort();
// userData is handed to the callback with each dvar. The callers in the command code point it at a
// context on their own stack, which works because the walk ends before the call returns.
void Dvar_ForEach(void (*callback)(const dvar_t *dvar, void *userData), void *userData);
void Dvar_ForEachName(void (*callback)(const char *name));
void Dvar_ForEachNameWithArg(void *value, void (*callback)(void *value, const char *name));
int Dvar_GetCount();

// Lifecycle
// Main thread, once before any dvar is registered: empties the callbacks and opens the store.
void Dvar_Init();
void Dvar_SetSystemActive(bool active);
void Dvar_Shutdown();
void Dvar_RegisterStaticBuffers();

// Setters
void Dvar_SetVariant(dvar_t *dvar, DvarValue value, DvarSetSource source);
// These setters take the const handle that registration returned; Dvar_SetVariant is the one that
// asks for a mutable dvar. The source goes with the value because the same change can be treated
// differently when it comes from the console.
void Dvar_SetBoolFromSource(const dvar_t *dvar, bool value, DvarSetSource source);
void Dvar_SetIntFromSource(const dvar_t *dvar, int value, DvarSetSource source);
void Dvar_SetInt64FromSource(const dvar_t *dvar, int64_t value, DvarSetSource source);
void Dvar_SetFloatFromSource(const dvar_t *dvar, float value, DvarSetSource source);
void Dvar_SetVec2FromSource(const dvar_t *dvar, float x, float y, DvarSetSource source);
void Dvar_SetVec3FromSource(const dvar_t *dvar, float x, float y, float z, DvarSetSource source);
void Dvar_SetVec4FromSource(const dvar_t *dvar, float x, float y, float z, float w, DvarSetSource source);
void Dvar_SetStringFromSource(const dvar_t *dvar, const char *value, DvarSetSource source);
void Dvar_SetColorFromSource(const dvar_t *dvar, float r, float g, float b, float a, DvarSetSource source);
void Dvar_SetVec2(const dvar_t *dvar, float x, float y);
void Dvar_SetVec3(const dvar_t *dvar, float x, float y, float z);
void Dvar_SetVec4(const dvar_t *dvar, float x, float y, float z, float w);
void Dvar_SetVec4FromVector(const dvar_t *dvar, const float *vector);
void Dvar_SetColor(const dvar_t *dvar, float r, float g, float b, float a);
void Dvar_SetBoolIfChanged(const dvar_t *dvar, bool value);
void Dvar_SetIntIfChanged(const dvar_t *dvar, int value);
void Dvar_SetFloatIfChanged(const dvar_t *dvar, float value);
void Dvar_SetStringIfChanged(const dvar_t *dvar, const char *value);
void Dvar_SetFromStringByNameFromSource(const char *name, const char *text, DvarSetSource source, uint32_t flags);
void Dvar_Reset(const dvar_t *dvar, DvarSetSource source);
void Dvar_MakeLatchedValueCurrent(const dvar_t *dvar);
void Dvar_ResetDvarsWithFlags(uint32_t mask, DvarSetSource source);
void Dvar_ResetCheatDvars();
void Dvar_ChangeResetValue(const dvar_t *dvar, DvarValue value);
void Dvar_AddFlags(const dvar_t *dvar, uint32_t flags);
void Dvar_UpdateEnumDomain(const dvar_t *dvar, const char **valueList);
void Dvar_SetModified(const dvar_t *dvar);
bool Dvar_CanSetConfigDvar(const dvar_t *dvar);
void Dvar_SetBool(const dvar_t *dvar, bool value);
void Dvar_SetInt(const dvar_t *dvar, int value);
void Dvar_SetInt64(const dvar_t *dvar, int64_t value);
void Dvar_SetFloat(const dvar_t *dvar, float value);
void Dvar_SetString(const dvar_t *dvar, const char *value);
void Dvar_SetFromString(const dvar_t *dvar, const char *text);
void Dvar_SetFromStringFromSource(const dvar_t *dvar, const char *text, DvarSetSource source);
void Dvar_SetFromStringByName(const char *name, const char *text);
void Dvar_SetStringOrCreate(const dvar_t *dvar, const char *name, const char *value);
// Takes a name and not a handle, so the "set" command can use it for a dvar that does not exist
// yet.
void Dvar_SetCommand(const char *name, const char *text);
void Dvar_SetCommandMarking(bool on);
void Dvar_SetConfigBlockOpen(bool open);
void Dvar_ClearModified(const dvar_t *dvar);
void Dvar_RegisterModifiedCallback(const dvar_t *dvar, void (*callback)(const dvar_t *));
void Dvar_DoModifiedCallbacks();

// Text forms, domains and comparisons
const char *Dvar_ValueToString(const dvar_t *dvar, DvarValue value);
DvarValue Dvar_StringToValue(dvarType_t type, DvarLimits domain, const char *string);
int Dvar_StringToEnum(const DvarLimits *domain, const char *string);
bool Dvar_ValuesEqual(dvarType_t type, DvarValue val0, DvarValue val1);
bool Dvar_ValueInDomain(dvarType_t type, DvarValue value, DvarLimits domain);
DvarValue Dvar_ClampValueToDomain(dvarType_t type, DvarValue value, DvarValue resetValue, DvarLimits domain);
// The text is built in the caller's buffer, so the buffer has to live as long as the returned text
// is used.
const char *Dvar_DomainToString(dvarType_t type, DvarLimits domain, char *outBuffer, int outBufferLen);
const char *Dvar_DomainToStringLines(dvarType_t type, DvarLimits domain, char *outBuffer, int outBufferLen,
                                     int *outLineCount);
void Dvar_PrintDomain(dvarType_t type, DvarLimits domain);
const char *Dvar_TypeName(dvarType_t type);

// Console: shows or sets the dvar named by the current command; false when there is none.
bool Dvar_Command();
// Joins the current command's arguments from firstArg on with blanks (at most 4,092 characters).
void Dvar_JoinArgs(char *result, int resultSize, int firstArg);

// The accumulated flags of every dvar changed since the owner last cleared them.
extern uint32_t dvar_modifiedFlags;
// A second name for the same variable, not a copy: bits set or cleared through either one are seen
// through both.
inline uint32_t &g_dvar_modifiedFlags = dvar_modifiedFlags;
