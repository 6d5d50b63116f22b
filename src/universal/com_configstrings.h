#pragma once
// Filling a record from an info-string definition through a field table, with the three-way
// merge that derives an asset from a base definition and two edited versions of it.
#include <cstdint>

// Field kinds below CSPFT_NUM_BASE_FIELD_TYPES are parsed here; kinds from there up to the
// caller's maxFieldTypes are the caller's own, parsed by its callback.
enum csParseFieldType_t : int32_t {
    CSPFT_STRING = 0,                // the caller's string function stores it
    CSPFT_STRING_MAX_STRING_CHARS = 1, // char[1024]
    CSPFT_STRING_MAX_QPATH = 2,      // char[64]
    CSPFT_STRING_MAX_OSPATH = 3,     // char[256]
    CSPFT_INT = 4,
    CSPFT_UINT = 5,
    CSPFT_BOOL = 6,                  // 8-bit
    CSPFT_QBOOLEAN = 7,              // 32-bit
    CSPFT_FLOAT = 8,                 // a value no float holds (NaN, infinite, too large) fails the field
    CSPFT_MILLISECONDS = 9,          // seconds in the text, milliseconds in the record (32 bits, or the field fails)
    CSPFT_FX = 10,                   // accepted and ignored
    CSPFT_XMODEL = 11,
    CSPFT_MATERIAL = 12,             // the material of that name, null when none is registered
    CSPFT_MATERIAL_STREAM = 13,      // accepted and ignored
    CSPFT_PHYS_PRESET = 14,
    CSPFT_SCRIPT_STRING = 15,        // 16-bit script string
    CSPFT_TRACER = 16,
    CSPFT_SOUNDALIAS_ID = 17,
    CSPFT_NUM_BASE_FIELD_TYPES = 18,
};

struct cspField_t {
    const char *szName;
    int32_t iOffset;
    int32_t iFieldType;
};
static_assert(sizeof(cspField_t) == 12);

enum : int {
    CS_MERGE_VALUE_SIZE = 8192,
};

// A caller kind: parses value into the field at offset of record; false when it fails.
typedef bool (*ParseSpecialFieldTypeFn)(uint8_t *record, const char *value, int fieldType, int offset);
// Kind 0: stores value (usually a copy of it) in the text pointer at fieldAddress.
typedef void (*ParseStrFn)(const char **fieldAddress, const char *value);
// Resolves a field that both edited versions changed: values are base, left and right; writes the
// merged value into out (outSize bytes); false when the field cannot be merged.
typedef bool (*MergeFieldFn)(const char *fieldName, const char *const *values, char *out, int outSize);

// Parses every field named in configString (keys ignore case); an absent or empty value leaves
// the field untouched. True when no field failed (every field is tried).
bool ParseConfigStringToStruct(uint8_t *record, const cspField_t *fields, int fieldCount, const char *configString,
                               int maxFieldTypes, ParseSpecialFieldTypeFn parseSpecialFieldType,
                               ParseStrFn parseStrFunc);
bool ParseConfigStringToStructField(uint8_t *record, const cspField_t *field, const char *value, int maxFieldTypes,
                                    ParseSpecialFieldTypeFn parseSpecialFieldType, ParseStrFn parseStrFunc);
// configStrings and sourceNames are base, left and right; the chosen pairs are added to
// mergedConfigString (a big info string) and parsed into record.
bool ParseConfigStringToStructMerged(uint8_t *record, const cspField_t *fields, int fieldCount, const char *assetName,
                                     const char *const *configStrings, const char *const *sourceNames,
                                     char *mergedConfigString, int maxFieldTypes,
                                     ParseSpecialFieldTypeFn parseSpecialFieldType, ParseStrFn parseStrFunc,
                                     MergeFieldFn mergeField);
