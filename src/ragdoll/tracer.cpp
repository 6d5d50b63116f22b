/*
 * Finds, loads and re-parses tracer definitions. Tracer_Register asks the asset database under
 * fast files and otherwise reads a text file through Tracer_LoadFile, which checks the bytes with
 * Tracer_ParseFileBuffer and copies the accepted record to the hunk. File text and live updates
 * share Tracer_ParseText, driven by one table of keys, offsets and field types. The parsing name
 * and the file buffers are static, so two parses must not run at once.
 */
#include "ragdoll/tracer.h"

#include <cstddef>
#include <cstring>

#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "universal/com_configstrings.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"

namespace {

constexpr char kTracerIdentifier[] = "TRACER";
constexpr int kIdentifierLength = 6;
// Leaves 56 characters for the name after "tracer/" and before the terminator; snprintf cuts a
// longer one.
constexpr int kTracerPathLength = 64;

// Each colour is four floats, 16 bytes: colorG2 lies 2 * 16 + 4 = 36 bytes into colors.
#define TRACER_COLOR_FIELDS(n)                                                                   \
    {"colorR" #n, offsetof(TracerDef, colors) + (n) * 16 + 0, CSPFT_FLOAT},                      \
        {"colorG" #n, offsetof(TracerDef, colors) + (n) * 16 + 4, CSPFT_FLOAT},                  \
        {"colorB" #n, offsetof(TracerDef, colors) + (n) * 16 + 8, CSPFT_FLOAT},                  \
        {"colorA" #n, offsetof(TracerDef, colors) + (n) * 16 + 12, CSPFT_FLOAT}

// The record holds five colours: the keys of a sixth ("colorR5" to "colorA5") have no field and
// a file that sets them leaves the record as it is.
const cspField_t kTracerFields[] = {
    {"type", offsetof(TracerDef, type), TRACER_FIELD_TYPE},
    {"material", offsetof(TracerDef, material), CSPFT_MATERIAL},
    {"drawInterval", offsetof(TracerDef, drawInterval), CSPFT_INT},
    {"speed", offsetof(TracerDef, speed), CSPFT_FLOAT},
    {"beamLength", offsetof(TracerDef, beamLength), CSPFT_FLOAT},
    {"beamWidth", offsetof(TracerDef, beamWidth), CSPFT_FLOAT},
    {"screwRadius", offsetof(TracerDef, screwRadius), CSPFT_FLOAT},
    {"screwDist", offsetof(TracerDef, screwDist), CSPFT_FLOAT},
    {"fadeTime", offsetof(TracerDef, fadeTime), CSPFT_FLOAT},
    {"fadeScale", offsetof(TracerDef, fadeScale), CSPFT_FLOAT},
    {"texRepeatRate", offsetof(TracerDef, texRepeatRate), CSPFT_FLOAT},
    TRACER_COLOR_FIELDS(0),
    TRACER_COLOR_FIELDS(1),
    TRACER_COLOR_FIELDS(2),
    TRACER_COLOR_FIELDS(3),
    TRACER_COLOR_FIELDS(4),
};
#undef TRACER_COLOR_FIELDS
constexpr int kTracerFieldCount = static_cast<int>(sizeof(kTracerFields) / sizeof(kTracerFields[0]));
// Eleven plain keys and four for each of five colours make 31; a new plain key needs the 11 raised
// with it.
static_assert(kTracerFieldCount == 11 + 4 * TRACER_COLOR_COUNT);

// The name of the tracer being parsed, for the type handler's errors.
const char *s_parsingName = "";

// Handles the one field type that is the tracer's own. The names match in any letter case; an
// unknown one raises an error instead of falling back to a default.
bool Tracer_ParseType(uint8_t *record, const char *value, int fieldType, int offset)
{
    if (fieldType != TRACER_FIELD_TYPE) {
        Com_Error(ERR_DROP, "\x15" "Bad field type tracer: %i in %s\n", fieldType, s_parsingName);
        return false;
    }
    int32_t type;
    if (!I_stricmp(value, "Laser")) {
        type = TRACER_TYPE_LASER;
    } else if (!I_stricmp(value, "Smoke")) {
        type = TRACER_TYPE_SMOKE;
    } else {
        Com_Error(ERR_DROP, "\x15" "Unknown tracer type \"%s\" in \"%s\"\n", value, s_parsingName);
        return false;
    }
    memcpy(record + offset, &type, sizeof(type));
    return true;
}

// Copies the string, since the parsed text lies in a static buffer that the next file overwrites.
void Tracer_HunkString(const char **field, const char *value)
{
    const size_t size = strlen(value) + 1;
    char *copy = static_cast<char *>(Hunk_AllocLow(static_cast<int>(size), "Tracer_Load_Alloc", TRACK_HUNK));
    memcpy(copy, value, size);
    *field = copy;
}

// Stores the pointer without a copy, so value has to live as long as the record.
void Tracer_KeepString(const char **field, const char *value)
{
    *field = value;
}

bool Tracer_ParseText(TracerDef *tracer, const char *name, const char *text, ParseStrFn parseStr)
{
    s_parsingName = name;
    // The type count is one above the base types to admit the tracer's own, which Tracer_ParseType
    // handles.
    const bool parsed = ParseConfigStringToStruct(reinterpret_cast<uint8_t *>(tracer), kTracerFields,
                                                  kTracerFieldCount, text, CSPFT_NUM_BASE_FIELD_TYPES + 1,
                                                  Tracer_ParseType, parseStr);
    s_parsingName = "";
    return parsed;
}

void Tracer_Warn(const char *format, const char *path)
{
    Com_PrintWarning(CON_CHANNEL_PLAYERWEAP, format, path);
}

bool Tracer_Validate(const char *path, const TracerDef *tracer)
{
    if (!tracer->drawInterval) {
        Tracer_Warn("WARNING: \"%s\" has an invalid drawInterval set; it must be greater than zero.\n.", path);
        return false;
    }
    // The negated comparison also refuses NaN, which a test for speed <= 0 would let through.
    if (!(tracer->speed > 0.0f)) {
        Tracer_Warn("WARNING: \"%s\" has an invalid speed set; it must be greater than zero.\n.", path);
        return false;
    }
    if (!(tracer->screwDist > 0.0f)) {
        Tracer_Warn("WARNING: \"%s\" has an invalid screwDist set; it must be greater than zero.\n.", path);
        return false;
    }
    if (!tracer->material) {
        Tracer_Warn("WARNING: \"%s\" has no material set or it could not be found.\n.", path);
        return false;
    }
    return true;
}

// Finds tracers through the weapons that use them, comparing names with case. The record returned
// is the one the weapons point to, so a change to it reaches them.
TracerDef *Tracer_FindLoaded(const char *name)
{
    const int count = BG_GetNumWeapons();
    for (int i = 0; i < count; ++i) {
        const WeaponDef *def = BG_GetWeaponDef(BG_MakeWeapon(i));
        if (!def || !def->tracerType)
            continue;
        if (def->tracerType->name && !strcmp(def->tracerType->name, name))
            return def->tracerType;
        if (def->enemyTracerType && def->enemyTracerType->name && !strcmp(def->enemyTracerType->name, name))
            return def->enemyTracerType;
    }
    return nullptr;
}

} // namespace

bool Tracer_ParseFileBuffer(const char *path, const char *data, int length, TracerDef *tracer)
{
    // The length is tested first, so memcmp does not read beyond a short file.
    if (length < kIdentifierLength || memcmp(data, kTracerIdentifier, kIdentifierLength)) {
        Tracer_Warn("WARNING: \"%s\" does not appear to be a tracer file.\n", path);
        return false;
    }
    // Length 6 is an identifier with no text. The largest accepted length is 20,485, which leaves
    // 20,479 characters and a terminating zero in s_text.
    if (length <= kIdentifierLength || length >= kIdentifierLength + TRACER_FILE_BUFFER_SIZE) {
        Com_PrintWarning(CON_CHANNEL_PLAYERWEAP,
                         "WARNING: \"%s\" has an invalid size (fileLength = %d identifierLength = %d bufferSize = %d).\n",
                         path, length, kIdentifierLength, TRACER_FILE_BUFFER_SIZE);
        return false;
    }
    static char s_text[TRACER_FILE_BUFFER_SIZE];
    // Clears what the previous file left, which also terminates the new text.
    memset(s_text, 0, sizeof(s_text));
    memcpy(s_text, data + kIdentifierLength, static_cast<size_t>(length - kIdentifierLength));
    if (strchr(s_text, '"') || strchr(s_text, ';')) {
        Tracer_Warn("WARNING: \"%s\" is not a valid tracer file.\n", path);
        return false;
    }
    if (!Tracer_ParseText(tracer, path, s_text, Tracer_HunkString)) {
        Tracer_Warn("WARNING: \"%s\" could not be parsed properly.\n", path);
        return false;
    }
    return Tracer_Validate(path, tracer);
}

TracerDef *Tracer_LoadFile(const char *name)
{
    if (!name || !*name)
        return nullptr;
    // Read into a record of its own: only a tracer that loads takes hunk memory (a missing file
    // asked for at every start of the client game took some each time).
    TracerDef loaded = {};
    TracerDef *tracer = &loaded;
    char path[kTracerPathLength];
    snprintf(path, sizeof(path), "tracer/%s", name);
    fileHandle_t file;
    const int length = FS_FOpenFileRead(path, &file);
    if (length < 0) {
        Tracer_Warn("WARNING: Could not open tracer info file \"%s\"\n.", path);
        return nullptr;
    }
    // Read at most the identifier and a full buffer: a longer file is refused for its size before
    // anything past them is looked at.
    static char s_file[kIdentifierLength + TRACER_FILE_BUFFER_SIZE];
    // A 30,000-byte file is read up to 20,486 bytes, but its full length is passed on, so the size
    // test refuses it.
    const int wanted = length < static_cast<int>(sizeof(s_file)) ? length : static_cast<int>(sizeof(s_file));
    const int read = FS_Read(s_file, wanted, file);
    // Closed before the count is checked, so a short read does not leak the handle.
    FS_FCloseFile(file);
    if (read != wanted)
        return nullptr;
    if (!Tracer_ParseFileBuffer(path, s_file, length, tracer))
        return nullptr;
    // The local record ends with this call, so the accepted one is copied to the hunk. The name is
    // set after the copy, which would overwrite it.
    tracer = static_cast<TracerDef *>(Hunk_AllocLow(sizeof(TracerDef), "Tracer_Load_Alloc", TRACK_HUNK));
    *tracer = loaded;
    Tracer_HunkString(&tracer->name, name);
    return tracer;
}

// Without fast files each call reads the file again and returns a new record.
TracerDef *Tracer_Register(const char *name)
{
    if (IsFastFileLoad())
        return DB_FindXAssetHeader(ASSET_TYPE_TRACER, name, true, -1).tracerDef;
    return Tracer_LoadFile(name);
}

// Parses straight into the record in use, so pointers to it stay valid. No tracer is created for
// an unknown name.
bool Tracer_UpdateFromString(const char *name, const char *text)
{
    TracerDef *tracer = Tracer_FindLoaded(name);
    if (!tracer)
        return false;
    return Tracer_ParseText(tracer, name, text, Tracer_KeepString);
}
