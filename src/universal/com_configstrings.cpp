/*
 * Turns the text values of an info string into typed fields of a raw record, guided by a table of
 * names, offsets and kinds. Both the plain and the merged parser walk that table and hand each
 * non-empty value to ParseConfigStringToStructField, which converts it and writes it at the
 * field's offset. The merged parser first settles on one value out of three and also adds it to
 * the output string. Nothing checks an offset or width against the record, so the table must match
 * the record's layout exactly.
 */
#include "universal/com_configstrings.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "gfx_d3d/r_model.h"
#include "gfx_d3d/r_xsurface.h"
#include "physics/phys_info_files.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "ragdoll/tracer.h"
#include "sound/snd_util.h"
#include "universal/assertive.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"

template <class T> static void StoreField(uint8_t *record, int offset, T value)
{
    // The type given at the call sets how many bytes are written. Copying bytes also works at an
    // offset that isn't aligned for the type.
    memcpy(record + offset, &value, sizeof(value));
}

// Every user of a number field takes a finite value of its type: NaN, an infinity or a value the
// field cannot hold fails the field, as a missing model does.
static bool RefuseNumberField(const cspField_t *field, const char *value)
{
    Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: value '%s' of field '%s' is not a number the field holds\n", value,
                     field->szName);
    // Nothing has been stored at this point, so the record keeps the field's earlier value.
    return false;
}

bool ParseConfigStringToStructField(uint8_t *record, const cspField_t *field, const char *value, int maxFieldTypes,
                                    ParseSpecialFieldTypeFn parseSpecialFieldType, ParseStrFn parseStrFunc)
{
    const int type = field->iFieldType;
    const int offset = field->iOffset;
    if (type < 0) {
        ASSERT_MSG(false, "Negative field type %i given to ParseConfigStringToStruct\n", type);
        return true;
    }

    switch (type) {
    case CSPFT_STRING:
        ASSERT(parseStrFunc);
        if (!parseStrFunc)
            return false;
        parseStrFunc(reinterpret_cast<const char **>(record + offset), value);
        return true;
    case CSPFT_STRING_MAX_STRING_CHARS:
        // The sizes in these three cases are those of the record's own arrays and have to change
        // together with them.
        I_strlcpy(reinterpret_cast<char *>(record + offset), value, 1024);
        return true;
    case CSPFT_STRING_MAX_QPATH:
        I_strlcpy(reinterpret_cast<char *>(record + offset), value, 64);
        return true;
    case CSPFT_STRING_MAX_OSPATH:
        I_strlcpy(reinterpret_cast<char *>(record + offset), value, 256);
        return true;
    case CSPFT_INT:
        StoreField<int32_t>(record, offset, atoi(value));
        return true;
    case CSPFT_UINT:
        StoreField<uint32_t>(record, offset, I_atoui(value));
        return true;
    case CSPFT_BOOL:
        // Only a number counts: "2" stores 1, but "true" stores 0 because atoi finds no digits.
        StoreField<uint8_t>(record, offset, atoi(value) != 0 ? 1 : 0);
        return true;
    case CSPFT_QBOOLEAN:
        StoreField<int32_t>(record, offset, atoi(value) != 0 ? 1 : 0);
        return true;
    case CSPFT_FLOAT: {
        const double number = atof(value);
        // Written as a negated test because every comparison with NaN is false. Checking the
        // double catches "1e39" before it is narrowed.
        if (!(fabs(number) <= FLT_MAX))
            return RefuseNumberField(field, value);
        StoreField<float>(record, offset, static_cast<float>(number));
        return true;
    }
    case CSPFT_MILLISECONDS: {
        const double milliseconds = atof(value) * 1000.0;
        // The cast drops the fraction, so values less than one beyond either limit still fit, and
        // "1.5" becomes 1500. The check must come first, since converting an out-of-range double
        // to an integer is undefined.
        if (!(milliseconds > INT32_MIN - 1.0 && milliseconds < INT32_MAX + 1.0))
            return RefuseNumberField(field, value);
        StoreField<int32_t>(record, offset, static_cast<int32_t>(milliseconds));
        return true;
    }
    case CSPFT_FX:
    case CSPFT_MATERIAL_STREAM:
        return true;
    case CSPFT_MATERIAL: {
        char name[8192];
        I_strlcpy(name, value, sizeof(name));
        StoreField<Material *>(record, offset, Material_Register(name, 0, true, -1));
        return true;
    }
    case CSPFT_XMODEL: {
        char name[8192];
        I_strlcpy(name, value, sizeof(name));
        XModel *model = R_RegisterModel(name);
        StoreField<XModel *>(record, offset, model);
        // The pointer is stored first, so a missing model leaves null in the record as well as
        // failing the field. Materials, presets and tracers are stored without such a check and
        // count as parsed.
        return model != nullptr;
    }
    case CSPFT_PHYS_PRESET: {
        char name[245];
        I_strlcpy(name, value, sizeof(name));
        StoreField<PhysPreset *>(record, offset, PhysPreset_FindByName(name));
        return true;
    }
    case CSPFT_SCRIPT_STRING:
        StoreField<uint16_t>(record, offset, static_cast<uint16_t>(SL_GetLowercaseString(value, 0)));
        return true;
    case CSPFT_TRACER: {
        char name[8192];
        I_strlcpy(name, value, sizeof(name));
        StoreField<TracerDef *>(record, offset, Tracer_Register(name));
        return true;
    }
    case CSPFT_SOUNDALIAS_ID:
        StoreField<uint32_t>(record, offset, SND_HashName(value));
        return true;
    default:
        break;
    }

    // With maxFieldTypes 20, kinds 18 and 19 go to the callback and 20 is an error. A caller
    // without kinds of its own can pass 0.
    if (maxFieldTypes < 1 || type >= maxFieldTypes) {
        ASSERT_MSG(false, "Bad field type %i\n", type);
        Com_Error(ERR_DROP, "\x15" "Bad field type %i\n", type);
        return false;
    }
    ASSERT((parseSpecialFieldType != 0));
    if (!parseSpecialFieldType)
        return false;
    return parseSpecialFieldType(record, value, type, offset);
}

bool ParseConfigStringToStruct(uint8_t *record, const cspField_t *fields, int fieldCount, const char *configString,
                               int maxFieldTypes, ParseSpecialFieldTypeFn parseSpecialFieldType,
                               ParseStrFn parseStrFunc)
{
    // The table drives the loop, so keys it doesn't name are ignored. A failure doesn't undo
    // fields already written, and defaults must be in the record beforehand.
    bool success = true;
    for (int i = 0; i < fieldCount; ++i) {
        const cspField_t *field = &fields[i];
        const char *value = Info_ValueForKey(configString, field->szName);
        if (!*value)
            continue;
        if (!ParseConfigStringToStructField(record, field, value, maxFieldTypes, parseSpecialFieldType, parseStrFunc))
            success = false;
    }
    return success;
}

// Which of the three versions a field takes: 1 left, 2 right, -1 when both sides changed it.
static int ChooseMergedValue(const char *base, const char *left, const char *right)
{
    // The values are compared as text, so "1" and "1.0" count as different. Both sides making the
    // same edit is no conflict.
    if (!strcmp(left, right))
        return 1;
    // Only the left side changed it: base "10", left "12", right "10" gives "12".
    if (!strcmp(base, right))
        return 1;
    if (!strcmp(base, left))
        return 2;
    return -1;
}

bool ParseConfigStringToStructMerged(uint8_t *record, const cspField_t *fields, int fieldCount, const char *assetName,
                                     const char *const *configStrings, const char *const *sourceNames,
                                     char *mergedConfigString, int maxFieldTypes,
                                     ParseSpecialFieldTypeFn parseSpecialFieldType, ParseStrFn parseStrFunc,
                                     MergeFieldFn mergeField)
{
    // Three values plus the merge result: too large for the stack of every thread that parses.
    static thread_local char values[3][CS_MERGE_VALUE_SIZE];
    // These buffers are shared by all calls on one thread, so neither the callbacks nor anything
    // they call may enter this function again.
    static thread_local char merged[CS_MERGE_VALUE_SIZE];

    bool success = true;
    for (int i = 0; i < fieldCount; ++i) {
        const cspField_t *field = &fields[i];
        // All three values are needed side by side, so each is copied out before the next lookup.
        for (int k = 0; k < 3; ++k)
            I_strlcpy(values[k], Info_ValueForKey(configStrings[k], field->szName), CS_MERGE_VALUE_SIZE);

        const char *chosen;
        const int side = ChooseMergedValue(values[0], values[1], values[2]);
        if (side >= 0) {
            // The result of ChooseMergedValue is also the index here: 1 is left and 2 is right.
            chosen = values[side];
        } else {
            const char *const inputs[3] = {values[0], values[1], values[2]};
            // A merge that writes nothing keeps the base value.
            I_strlcpy(merged, values[0], CS_MERGE_VALUE_SIZE);
            ASSERT(mergeField);
            if (!mergeField || !mergeField(field->szName, inputs, merged, CS_MERGE_VALUE_SIZE)) {
                Com_PrintError(CON_CHANNEL_ERROR,
                               "ERROR: Could not merge field '%s' for merged asset '%s'.\nBase: %s -> %s\nLeft: %s -> "
                               "%s\nRight: %s -> %s\n",
                               field->szName, assetName, sourceNames[0], values[0], sourceNames[1], values[1],
                               sourceNames[2], values[2]);
                // The loop goes on with whatever merged holds, which is the base value unless the
                // callback wrote to it, so one conflict doesn't stop later fields.
                success = false;
            }
            // Guards the string reads below in case the callback filled the whole buffer without a
            // terminator.
            merged[CS_MERGE_VALUE_SIZE - 1] = 0;
            chosen = merged;
        }

        // A value that one side cleared ends up here: it is neither added to the merged string nor
        // parsed, so the record keeps what it had.
        if (!*chosen)
            continue;
        // Added before parsing, so a value that then fails to parse is still in the merged string.
        Info_SetValueForKey_Big(mergedConfigString, field->szName, chosen);
        if (!ParseConfigStringToStructField(record, field, chosen, maxFieldTypes, parseSpecialFieldType, parseStrFunc))
            success = false;
    }
    return success;
}
