#pragma once
// Console variables: the registered store of typed values with domains and flags.
#include <cstdint>

#include "universal/q_shared.h"

enum dvarType_t : int32_t {
    DVAR_TYPE_INVALID = 0,
    DVAR_TYPE_BOOL = 1,
    DVAR_TYPE_FLOAT = 2,
    DVAR_TYPE_FLOAT_2 = 3,
    DVAR_TYPE_FLOAT_3 = 4,
    DVAR_TYPE_FLOAT_4 = 5,
    DVAR_TYPE_INT = 6,
    DVAR_TYPE_ENUM = 7,
    DVAR_TYPE_STRING = 8,
    DVAR_TYPE_COLOR = 9,
    DVAR_TYPE_INT64 = 10,
    DVAR_TYPE_LINEAR_COLOR_RGB = 11,
    DVAR_TYPE_COLOR_XYZ = 12,
    DVAR_TYPE_COUNT = 13,
};

enum : uint32_t {
    DVAR_NOFLAG = 0,
    DVAR_ARCHIVE = 0x1,
    DVAR_USERINFO = 0x2,
    DVAR_SERVERINFO = 0x4,
    DVAR_WRITEPROTECTED = 0x10,
    DVAR_LATCH = 0x20,
    DVAR_READONLY = 0x40,
    DVAR_CHEAT = 0x80,
    DVAR_CHANGEABLE_RESET = 0x200,
    DVAR_EXTERNAL = 0x4000,
    DVAR_AUTOEXEC = 0x8000,
    DVAR_CONFIG = 0x20000,
    DVAR_CHANGE_CALLBACK = 0x40000,
};

union DvarValue {
    bool enabled;
    int32_t integer;
    alignas(8) int64_t integer64;
    float value;
    float vector[4];
    const char *string;
    uint8_t color[4];
};

union DvarLimits {
    struct {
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
    struct {
        float min;
        float max;
    } vector;
};
typedef DvarLimits DvarDomain;

struct dvar_t {
    const char *name;
    const char *description;
    int32_t hash;
    uint32_t flags;
    dvarType_t type;
    bool modified;
    DvarValue current;
    DvarValue latched;
    DvarValue reset;
    DvarLimits domain;
    dvar_t *hashNext;
};

// Where a change comes from: code, console and configuration files, scripts, deferred.
enum DvarSetSource : int {
    DVAR_SOURCE_INTERNAL = 0,
    DVAR_SOURCE_EXTERNAL = 1,
    DVAR_SOURCE_SCRIPT = 2,
    DVAR_SOURCE_DEFERRED = 3,
};

// Registration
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
bool Dvar_IsValidName(const char *name);
bool Dvar_GetBool(const dvar_t *dvar);
int Dvar_GetInt(const dvar_t *dvar);
int64_t Dvar_GetInt64(const dvar_t *dvar);
float Dvar_GetFloat(const dvar_t *dvar);
const char *Dvar_GetString(const dvar_t *dvar);
bool Dvar_IsSystemActive();

// Setters
void Dvar_SetBool(const dvar_t *dvar, bool value);
void Dvar_SetInt(const dvar_t *dvar, int value);
void Dvar_SetInt64(const dvar_t *dvar, int64_t value);
void Dvar_SetFloat(const dvar_t *dvar, float value);
void Dvar_SetString(const dvar_t *dvar, const char *value);
void Dvar_SetFromString(const dvar_t *dvar, const char *text);
void Dvar_SetFromStringFromSource(const dvar_t *dvar, const char *text, DvarSetSource source);
void Dvar_SetFromStringByName(const char *name, const char *text);
void Dvar_SetStringOrCreate(const dvar_t *dvar, const char *name, const char *value);
void Dvar_SetCommand(const char *name, const char *text);
void Dvar_SetCommandMarking(bool on);
void Dvar_SetConfigBlockOpen(bool open);
void Dvar_ClearModified(const dvar_t *dvar);
void Dvar_RegisterModifiedCallback(const dvar_t *dvar, void (*callback)(const dvar_t *));
void Dvar_DoModifiedCallbacks();

// The accumulated flags of every dvar changed since the owner last cleared them.
extern uint32_t dvar_modifiedFlags;
