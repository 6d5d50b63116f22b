// Spawning the map's entities: the entity text is parsed block by block into spawn variables;
// the first block is the world, every other one goes to the spawn function of its class name.
#include "bgame/bg_entity_state.h"
#include "game/g_use.h"
#include "game/g_scr_callbacks.h"
#include "game/g_vehicle_path_nodes.h"
#include "game/g_items.h"
#include "game/g_hudelem.h"
#include "game/pathnode_script.h"
#include "game/g_spawn.h"
#include "game/actor_fields.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_events.h"
#include "bgame/bg_state.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "database/db_registry.h"
#include "game/actor_spawn.h"
#include "game/g_client_fields.h"
#include "game/g_csindex.h"
#include "game/g_destructible_def.h"
#include "game/g_dvars.h"
#include "game/g_misc.h"
#include "game/pathnode.h"
#include "game/sentient_fields.h"
#include "game/g_scr_const.h"
#include "game/g_scr_mover.h"
#include "game/g_local.h"
#include "game/g_spawnvars.h"
#include "game/g_trigger.h"
#include "game/g_utils.h"
#include "game/g_vehicle_fields.h"
#include "game/g_zbarrier.h"
#include "qcommon/cm_load.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_velmoor.h"
#include "qcommon/dvar.h"
#include "server/sv_init.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"
#include "turret/turret.h"

// Reads the map's entity text one brace block at a time into key and value pairs, then turns each
// block into an entity, a path or vehicle node, a script struct or nothing, depending on its class
// name. Parsing runs on one shared cursor that the reset function rewinds, so two walks over the
// text cannot be interleaved. level.spawnVar doubles as a mode switch: while it holds a valid
// block the map is loading and the map-only classes are open. The later part serves scripts, where
// a field's table row is also its script id for reads, writes and searches.
enum : int {
    SPAWN_TOKEN_SIZE = 1024,
    FORMAT_VECTOR_BUFFERS = 8,
    FORMAT_VECTOR_SIZE = 32,
    SPAWNFLAG_CLIENTSIDE = 0x2,
    // A script field offset is split in two: the low 13 bits are a row, the top 3 of its 16 bits
    // name the table the row belongs to. Record bits of zero mean the entity table here, so 0x0001
    // is its row 1, "origin".
    ENTITY_FIELD_ROW_MASK = 0x1FFF,
    ENTITY_FIELD_RECORD_MASK = 0xE000,
    SCRIPT_CLASS_ENTITY = 0,
    SCRIPT_CLASS_HUDELEM = 1,
    SCRIPT_CLASS_PATHNODE = 2,
    SCRIPT_CLASS_VEHICLENODE = 3,
    // Counted from zero, so the yaw is the fourth argument of the script call.
    SPAWN_POINT_YAW_PARAM = 3,
};

// Parsing

static const char *s_entityParsePoint;
// Only the map's own text (from G_ResetEntityParsePoint) continues into the addon text.
static bool s_parsingMapEnts;
// Keeps the move into the addon text to one time per reset. Without it, the end of the addon text
// would lead back to its own beginning and the parse would not finish.
static bool s_switchedToAddon;

// Rewinds to the first block and allows the addon text to follow again. Both flags have to change
// along with the cursor, since G_SwitchToAddonEntities decides by them.
void G_ResetEntityParsePoint()
{
    s_entityParsePoint = CM_EntityString();
    s_parsingMapEnts = true;
    s_switchedToAddon = false;
}

// Walks every block with a local SpawnVar, so level.spawnVar and the loading state it signals stay
// untouched. The pointers given to fn lead into that one SpawnVar and are overwritten by the next
// block, so fn has to copy what it wants to keep. fn must not move the shared parse point either,
// or the walk goes on from there.
void G_ForEachMapEntityBlock(const std::function<void(const SpawnVar *spawnVar, const char *classname)> &fn)
{
    G_ResetEntityParsePoint();
    SpawnVar spawnVar;
    while (G_ParseSpawnVars(&spawnVar)) {
        const char *classname;
        SpawnVar_GetString(&spawnVar, "classname", "", &classname);
        fn(&spawnVar, classname);
    }
    G_ResetEntityParsePoint();
}

const char *G_GetEntityParsePoint()
{
    return s_entityParsePoint;
}

// Text set here stands alone: clearing s_parsingMapEnts stops the parse at its end instead of
// going on into the addon text. That also holds when a point from G_GetEntityParsePoint is put
// back; G_ResetEntityParsePoint is what turns the continuation on again.
void G_SetEntityParsePoint(const char *text)
{
    s_entityParsePoint = text;
    s_parsingMapEnts = false;
}

// At the end of the map's text, once: the addon entity text when it has any.
static bool G_SwitchToAddonEntities()
{
    // The text is checked before the switch is recorded, so a map without addon entities, or with
    // an empty addon string, simply ends here.
    if (!s_parsingMapEnts || s_switchedToAddon || !g_addonMapEnts || !g_addonMapEnts->entityString ||
        !g_addonMapEnts->entityString[0])
        return false;
    s_switchedToAddon = true;
    s_entityParsePoint = g_addonMapEnts->entityString;
    return true;
}

// The next token; false at the end of the text.
static bool G_GetEntityToken(char *buffer, int size)
{
    // Runs a second time just when the map's text has ended and the addon text took its place, so
    // a caller sees both as one stream of tokens.
    for (;;) {
        const char *token = Com_Parse(&s_entityParsePoint);
        I_strlcpy(buffer, token, size);
        // Com_Parse sets the cursor to null at the end of the text. An empty token alone is no
        // end, because a quoted empty value also gives one while the cursor is still set; the end
        // needs both an empty token and a null cursor.
        if (s_entityParsePoint || buffer[0])
            return true;
        if (!G_SwitchToAddonEntities())
            return false;
    }
}

static bool G_IsToken(const char *token, char c)
{
    return token[0] == c && !token[1];
}

// Appends the token with its terminator to the block's character buffer and returns its place
// there. "origin" takes 7 characters. The check lets the buffer fill exactly and refuses the first
// token that would run over.
static const char *G_AddSpawnVarToken(SpawnVar *spawnVar, const char *token)
{
    const int length = static_cast<int>(std::strlen(token));
    if (spawnVar->numSpawnVarChars + length + 1 > MAX_SPAWN_VARS_CHARS)
        Com_Error(ERR_DROP, "\x15G_AddSpawnVarToken: MAX_SPAWN_VARS");
    char *dest = spawnVar->spawnVarChars + spawnVar->numSpawnVarChars;
    std::memcpy(dest, token, length + 1);
    spawnVar->numSpawnVarChars += length + 1;
    return dest;
}

// Reads one block and returns false when no text is left. spawnVarsValid stays false until the
// closing brace has been read, so a failed or finished parse leaves the SpawnVar marked invalid.
// For level.spawnVar this is what ends the map-loading state after the last block.
bool G_ParseSpawnVars(SpawnVar *spawnVar)
{
    spawnVar->spawnVarsValid = false;
    spawnVar->numSpawnVars = 0;
    // Resetting the count reuses the character buffer from its start, so strings fetched from the
    // previous block no longer hold after this.
    spawnVar->numSpawnVarChars = 0;
    char keyname[SPAWN_TOKEN_SIZE];
    char token[SPAWN_TOKEN_SIZE];
    if (!G_GetEntityToken(token, sizeof(token)))
        return false;
    if (!G_IsToken(token, '{'))
        Com_Error(ERR_DROP, "\x15G_ParseSpawnVars: found %s when expecting {", token);
    for (;;) {
        if (!G_GetEntityToken(keyname, sizeof(keyname)))
            Com_Error(ERR_DROP, "\x15G_ParseSpawnVars: EOF without closing brace");
        if (G_IsToken(keyname, '}'))
            break;
        if (!G_GetEntityToken(token, sizeof(token)))
            Com_Error(ERR_DROP, "\x15G_ParseSpawnVars: EOF without closing brace");
        // A brace in the place of a value means that the key before it has none, as in { "origin"
        // }. Taking it as a value would swallow the end of the block and run into the next one.
        if (G_IsToken(token, '}'))
            Com_Error(ERR_DROP, "\x15G_ParseSpawnVars: closing brace without data");
        // Tested before the pair is stored, so a block may hold exactly MAX_SPAWN_VARS pairs and
        // the next pair is the error.
        if (spawnVar->numSpawnVars == MAX_SPAWN_VARS)
            Com_Error(ERR_DROP, "\x15G_ParseSpawnVars: MAX_SPAWN_VARS");
        spawnVar->spawnVars[spawnVar->numSpawnVars][0] = G_AddSpawnVarToken(spawnVar, keyname);
        spawnVar->spawnVars[spawnVar->numSpawnVars][1] = G_AddSpawnVarToken(spawnVar, token);
        ++spawnVar->numSpawnVars;
    }
    spawnVar->spawnVarsValid = true;
    return true;
}

// Looks the key up without regard to case and takes the first match. G_ParseEntityFields instead
// applies the pairs in order, so with a key given twice this returns the first value while the
// entity field ends up with the last. The result points into the block or is defaultString itself;
// nothing is copied.
bool SpawnVar_GetString(const SpawnVar *spawnVar, const char *key, const char *defaultString, const char **out)
{
    ASSERT(spawnVar->spawnVarsValid);
    for (int i = 0; i < spawnVar->numSpawnVars; ++i) {
        if (!I_stricmp(key, spawnVar->spawnVars[i][0])) {
            *out = spawnVar->spawnVars[i][1];
            return true;
        }
    }
    *out = defaultString;
    return false;
}

// Each text of the refusal is cut to this: the error text goes on into reasons and prints.
static const int REFUSAL_TEXT_MAX = 64;

// Builds one message from the value and the block it came from. Key "origin" with value "nan 0 0"
// in a light named "lamp" reads: origin "nan 0 0" of light "lamp" is not finite. Without a
// targetname the second pair of quotes is left out. spawnVar may be null for a value that belongs
// to no block.
void SpawnVar_RefuseValue(const SpawnVar *spawnVar, const char *key, const char *value, const char *reason)
{
    const char *classname = "a map block";
    const char *targetname = "";
    if (spawnVar) {
        SpawnVar_GetString(spawnVar, "classname", classname, &classname);
        SpawnVar_GetString(spawnVar, "targetname", "", &targetname);
    }
    const int n = REFUSAL_TEXT_MAX;
    Com_Error(ERR_DROP, "\x15%.*s \"%.*s\" of %.*s%s%.*s%s is %s", n, key, n, value, n, classname,
              *targetname ? " \"" : "", n, targetname, *targetname ? "\"" : "", reason);
}

static const char *const NOT_FINITE = "not finite";

// atof reads the leading number and gives 0 for text without one, so "abc" passes as 0. The test
// comes after the narrowing to float because 1e40 is finite as a double but infinite as a float.
float SpawnVar_ParseFloat(const SpawnVar *spawnVar, const char *key, const char *value)
{
    const float f = static_cast<float>(std::atof(value));
    if (std::isfinite(f))
        return f;
    SpawnVar_RefuseValue(spawnVar, key, value, NOT_FINITE);
    return 0.0f;
}

void SpawnVar_ParseVector(const SpawnVar *spawnVar, const char *key, const char *value, float out[3])
{
    // sscanf leaves the components it can't read alone, so they must be zero beforehand: "16 32"
    // gives (16, 32, 0), and an empty value gives the zero vector.
    out[0] = out[1] = out[2] = 0.0f;
    std::sscanf(value, "%f %f %f", &out[0], &out[1], &out[2]);
    if (std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]))
        return;
    SpawnVar_RefuseValue(spawnVar, key, value, NOT_FINITE);
    out[0] = out[1] = out[2] = 0.0f;
}

// Returns whether the block has the key; out is filled either way, from defaultString when it is
// missing. defaultString must therefore not be null, as it goes through atoi.
bool SpawnVar_GetInt(const SpawnVar *spawnVar, const char *key, const char *defaultString, int *out)
{
    const char *value;
    const bool present = SpawnVar_GetString(spawnVar, key, defaultString, &value);
    *out = std::atoi(value);
    return present;
}

// The default text passes through the same finite check as a value from the map.
bool SpawnVar_GetFloat(const SpawnVar *spawnVar, const char *key, const char *defaultString, float *out)
{
    const char *value;
    const bool present = SpawnVar_GetString(spawnVar, key, defaultString, &value);
    *out = SpawnVar_ParseFloat(spawnVar, key, value);
    return present;
}

// The key's int (the default text's when missing).
static int SpawnVar_IntOr(const SpawnVar *spawnVar, const char *key, const char *defaultString)
{
    int value;
    SpawnVar_GetInt(spawnVar, key, defaultString, &value);
    return value;
}

// Strings and vectors

unsigned int G_NewString(const char *text)
{
    // The length counts the terminator. Each escape pair shrinks to one character and nothing
    // grows, so this one check on the input also bounds what is written to the static buffer.
    const int length = static_cast<int>(std::strlen(text)) + 1;
    if (length > G_NEWSTRING_MAX)
        Com_Error(ERR_DROP, "\x15G_NewString: len = %i > %i\n", length, G_NEWSTRING_MAX);
    static char s_buffer[G_NEWSTRING_MAX];
    char *out = s_buffer;
    for (const char *in = text; *in; ++in) {
        // Backslash and n become a newline. A backslash before any other character becomes a
        // single backslash and that character is consumed, so two backslashes give one. A
        // backslash at the very end has nothing after it and is copied as it is.
        if (*in == '\\' && in[1]) {
            ++in;
            *out++ = *in == 'n' ? '\n' : '\\';
        } else {
            *out++ = *in;
        }
    }
    *out = 0;
    return SL_GetString(s_buffer, 0);
}

// Each result stays intact through the next seven calls, since eight buffers are used in turn;
// several can thus appear in one print. Components are cut towards zero: (1.9, -1.9, 0) becomes
// "(1 -1 0)".
const char *G_FormatIntVector(const vec3_t v)
{
    static char s_buffers[FORMAT_VECTOR_BUFFERS][FORMAT_VECTOR_SIZE];
    static int s_next;
    char *buffer = s_buffers[s_next];
    s_next = (s_next + 1) % FORMAT_VECTOR_BUFFERS;
    I_snprintf(buffer, FORMAT_VECTOR_SIZE, "(%i %i %i)", static_cast<int>(v[0]), static_cast<int>(v[1]),
               static_cast<int>(v[2]));
    return buffer;
}

// The entity field table

static void G_SetOriginField(game_entity_t *ent, int offset);
static void G_SetAnglesField(game_entity_t *ent, int offset);
static void G_ReadOnlyField(game_entity_t *ent, int offset);
static void G_SetHealthField(game_entity_t *ent, int offset);

// Takes offset and size from the member itself, so a row follows the struct when its layout
// changes. The type is written by hand and must fit the member: F_STRING and F_MODEL are accessed
// as 16 bits, F_INT and F_FLOAT as 32, F_VECTOR as three floats.
#define ENT_FIELD(name, member, type, setter)                                                                   \
    {name, static_cast<int32_t>(offsetof(game_entity_t, member)),                                                \
     static_cast<int32_t>(sizeof(static_cast<game_entity_t *>(nullptr)->member)), type, setter}

// A row's position is the id given to the script system, and G_EntityFieldForOffset indexes the
// table with it. ENTITY_FIELD_COUNT must equal the number of rows, as a row left empty would have
// a null name in every lookup. The setter guards script writes alone: a map block writes the
// member directly, which is how the read-only classname and spawnflags get their values.
static const ent_field_t fields[ENTITY_FIELD_COUNT] = {
    ENT_FIELD("classname", classname, F_STRING, G_ReadOnlyField),
    ENT_FIELD("origin", r.currentOrigin, F_VECTOR, G_SetOriginField),
    ENT_FIELD("model", model, F_MODEL, G_ReadOnlyField),
    ENT_FIELD("spawnflags", spawnflags, F_INT, G_ReadOnlyField),
    ENT_FIELD("target", target, F_STRING, nullptr),
    ENT_FIELD("targetname", targetname, F_STRING, nullptr),
    ENT_FIELD("script_noteworthy", script_noteworthy, F_STRING, nullptr),
    ENT_FIELD("count", kind.count, F_INT, nullptr),
    ENT_FIELD("health", health, F_INT, G_SetHealthField),
    ENT_FIELD("dmg", dmg, F_INT, nullptr),
    ENT_FIELD("angles", r.currentAngles, F_VECTOR, G_SetAnglesField),
    ENT_FIELD("birthtime", birthtime, F_INT, G_ReadOnlyField),
    ENT_FIELD("index", kind.index, F_INT, nullptr),
    ENT_FIELD("lerp_to_lighter", kind.lerp_to_lighter, F_FLOAT, nullptr),
    ENT_FIELD("lerp_to_darker", kind.lerp_to_darker, F_FLOAT, nullptr),
};

#undef ENT_FIELD

const ent_field_t *G_GetEntityFieldTable()
{
    return fields;
}

const ent_field_t *G_FindEntityField(const char *name)
{
    for (const ent_field_t &field : fields) {
        if (!I_stricmp(field.name, name))
            return &field;
    }
    return nullptr;
}

// Reaches a member through its byte offset. Nothing checks T against the row, so the caller has to
// choose it from field->type.
template <class T> static T *G_FieldPtr(game_entity_t *ent, const ent_field_t *field)
{
    return reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(ent) + field->ofs);
}

template <class T> static const T *G_FieldPtr(const game_entity_t *ent, const ent_field_t *field)
{
    return reinterpret_cast<const T *>(reinterpret_cast<const uint8_t *>(ent) + field->ofs);
}

// Registers the rows under their index with no record bits set. The vehicle, sentient and actor
// fields are added by their own functions; field access tells them apart by the top bits of the
// id.
void GScr_AddEntityFields()
{
    for (int row = 0; row < ENTITY_FIELD_COUNT; ++row)
        Scr_AddClassField(SCRIPTINSTANCE_SERVER, SCRIPT_CLASS_ENTITY, fields[row].name, static_cast<unsigned>(row));
    GScr_AddVehicleFields();
    GScr_AddSentientFields();
    Actor_RegisterScriptFields();
}

// Spawn variables into fields

// "*N" names brush model N; a number that does not fit 16 bits names none.
static void G_SetBrushModelField(game_entity_t *ent, const char *number)
{
    char *end = nullptr;
    const long index = std::strtol(number, &end, 10);
    // The whole text must be a number from 1 to 65535. "12" gives 12, while "", "12a", "0" and
    // "70000" all give 0.
    const bool valid = end != number && !*end && index > 0 && index <= 0xFFFF;
    ent->s.index = valid ? static_cast<uint16_t>(index) : 0;
}

static void G_SetModelField(game_entity_t *ent, const char *value, bool precachedModelsOnly)
{
    if (value[0] == '*') {
        G_SetBrushModelField(ent, value + 1);
        return;
    }
    // The name is looked up without the folder, whatever its case: "xmodel/crate" and "crate" are
    // the same model.
    static const char prefix[] = "xmodel/";
    if (!I_strnicmp(value, prefix, sizeof(prefix) - 1))
        value += sizeof(prefix) - 1;
    if (precachedModelsOnly)
        G_SetModelIndexIfPrecached(ent, value);
    else
        G_EntitySetModelIndex(ent, value);
}

// Writes the parsed text straight into the member and does not call the row's setter, because the
// setters take their value from the script parameters. What a setter would do besides storing is
// left to the caller, as G_ParseEntityFields does for origin and angles.
static void G_ParseField(const SpawnVar *spawnVar, const ent_field_t *field, const char *value, game_entity_t *ent,
                         bool precachedModelsOnly)
{
    switch (field->type) {
    case F_INT:
        *G_FieldPtr<int32_t>(ent, field) = std::atoi(value);
        break;
    case F_FLOAT:
        *G_FieldPtr<float>(ent, field) = SpawnVar_ParseFloat(spawnVar, field->name, value);
        break;
    case F_STRING:
        SL_SetStringKeepPrefix(G_FieldPtr<uint16_t>(ent, field), value);
        break;
    case F_VECTOR:
        SpawnVar_ParseVector(spawnVar, field->name, value, G_FieldPtr<float>(ent, field));
        break;
    case F_MODEL:
        G_SetModelField(ent, value, precachedModelsOnly);
        break;
    default:
        break;
    }
}

// Pushes the value for the script field the key names, refusing what is not finite as a value of
// the block (null when there is none); the field's id, or 0 when there is none.
static unsigned int G_PushScriptFieldValue(const SpawnVar *spawnVar, const char *key, const char *value)
{
    // Scr_FindField fills in the declared type, which decides how the text is read. On a return of
    // 0 nothing has been pushed; on any other return one value waits, and the caller has to store
    // it in a field right away.
    int type = 0;
    const unsigned int id = Scr_FindField(SCRIPTINSTANCE_SERVER, key, &type);
    if (!id)
        return 0;
    switch (type) {
    case VAR_STRING:
        Scr_AddString(SCRIPTINSTANCE_SERVER, value);
        break;
    case VAR_VECTOR: {
        vec3_t v;
        SpawnVar_ParseVector(spawnVar, key, value, v);
        Scr_AddVector(SCRIPTINSTANCE_SERVER, v);
        break;
    }
    case VAR_FLOAT:
        Scr_AddFloat(SCRIPTINSTANCE_SERVER, SpawnVar_ParseFloat(spawnVar, key, value));
        break;
    case VAR_INTEGER:
        Scr_AddInt(SCRIPTINSTANCE_SERVER, std::atoi(value));
        break;
    default:
        // The field files declare the types: one of another type takes no value from a map.
        return 0;
    }
    return id;
}

// For values that come without a block, so a refusal can name no class or targetname.
unsigned int G_SetEntityScriptVariableInternal(const char *key, const char *value)
{
    return G_PushScriptFieldValue(nullptr, key, value);
}

// The struct object a struct script left as its result, 0 for none.
static unsigned int G_ScriptStructResult()
{
    unsigned int structId = 0;
    if (Scr_GetType(SCRIPTINSTANCE_SERVER, 0) == VAR_POINTER &&
        Scr_GetPointerType(SCRIPTINSTANCE_SERVER, 0) == VAR_STRUCT)
        structId = Scr_GetObject(SCRIPTINSTANCE_SERVER, 0);
    Scr_ClearOutParams(SCRIPTINSTANCE_SERVER);
    return structId;
}

bool G_Scr_HasFindStruct()
{
    return g_scr_data.findstruct != nullptr;
}

// Runs the script's findstruct with the origin as its one argument. G_Scr_HasFindStruct must have
// returned true before, as the function pointer is used without a fallback.
unsigned int G_Scr_FindStruct(const float *origin)
{
    ASSERT((g_scr_data.findstruct));
    Scr_AddVector(SCRIPTINSTANCE_SERVER, origin);
    Scr_ExecThreadUnowned(SCRIPTINSTANCE_SERVER, g_scr_data.findstruct, 1);
    return G_ScriptStructResult();
}

// Makes one struct from the block and returns its id, or 0 for an invalid block, a missing
// createstruct or a result that is no struct. Keys that are not declared script fields are
// skipped.
unsigned int G_SpawnStruct(const SpawnVar *spawnVar)
{
    if (!spawnVar || !spawnVar->spawnVarsValid || !g_scr_data.createstruct)
        return 0;
    // createstruct's result stays as the one out parameter while the fields are set.
    Scr_ExecThreadUnowned(SCRIPTINSTANCE_SERVER, g_scr_data.createstruct, 0);
    unsigned int structId = 0;
    if (Scr_GetType(SCRIPTINSTANCE_SERVER, 0) == VAR_POINTER &&
        Scr_GetPointerType(SCRIPTINSTANCE_SERVER, 0) == VAR_STRUCT)
        structId = Scr_GetObject(SCRIPTINSTANCE_SERVER, 0);
    // The test of structId sits in the loop condition so that a failed createstruct skips the
    // fields but still reaches the clearing of its result below.
    for (int i = 0; structId && i < spawnVar->numSpawnVars; ++i) {
        if (const unsigned int id = G_SetEntityScriptVariableInternal(spawnVar->spawnVars[i][0],
                                                                      spawnVar->spawnVars[i][1]))
            Scr_SetStructField(SCRIPTINSTANCE_SERVER, structId, id);
    }
    Scr_ClearOutParams(SCRIPTINSTANCE_SERVER);
    return structId;
}

// Decided by the first script_label in the block, with its value compared by exact case.
// G_SpawnStructs leaves such structs out.
bool G_IsScriptPlacedStruct(const SpawnVar *spawnVar)
{
    for (int i = 0; i < spawnVar->numSpawnVars; ++i) {
        if (I_stricmp(spawnVar->spawnVars[i][0], "script_label"))
            continue;
        const char *label = spawnVar->spawnVars[i][1];
        return !std::strcmp(label, "random") || !std::strcmp(label, "looper") || !std::strcmp(label, "line_emitter");
    }
    return false;
}

void G_SpawnStructs()
{
    // Scripts without the struct functions make no structs.
    if (!g_scr_data.initstructs || !g_scr_data.createstruct)
        return;
    // initstructs has to run before the first createstruct. The thread handle is freed at once
    // since nothing here waits for it.
    Scr_FreeThread(SCRIPTINSTANCE_SERVER, Scr_ExecThread(SCRIPTINSTANCE_SERVER, g_scr_data.initstructs, 0));
    G_ResetEntityParsePoint();
    // A local SpawnVar keeps level.spawnVar invalid during this pass. The walk covers the whole
    // text, and the reset after it lets the next reader start at the world block again.
    SpawnVar spawnVar;
    while (G_ParseSpawnVars(&spawnVar)) {
        const char *classname;
        SpawnVar_GetString(&spawnVar, "classname", "", &classname);
        if (!std::strcmp(classname, "script_struct") && !G_IsScriptPlacedStruct(&spawnVar))
            G_SpawnStruct(&spawnVar);
    }
    G_ResetEntityParsePoint();
}

// The level editor's id of an object: the "guid" key in hexadecimal.
static void G_RegisterEditorObject(const SpawnVar *spawnVar, game_entity_t *ent)
{
    const char *guid;
    if (!SpawnVar_GetString(spawnVar, "guid", "", &guid))
        return;
    const int id = static_cast<int>(std::strtoul(guid, nullptr, 16));
    Velmoor_RegisterObject(id, VELMOOR_OBJECT_ENTITY, ent);
}

void G_ParseEntityFields(const SpawnVar *spawnVar, game_entity_t *ent, bool precachedModelsOnly)
{
    for (int i = 0; i < spawnVar->numSpawnVars; ++i) {
        const char *key = spawnVar->spawnVars[i][0];
        const char *value = spawnVar->spawnVars[i][1];
        // The entity table comes first, so a script field of the same name can't take the value. A
        // key known to neither is ignored without a message.
        if (const ent_field_t *field = G_FindEntityField(key)) {
            G_ParseField(spawnVar, field, value, ent, precachedModelsOnly);
            continue;
        }
        if (const unsigned int id = G_PushScriptFieldValue(spawnVar, key, value))
            Scr_SetDynamicEntityField(SCRIPTINSTANCE_SERVER, ent->s.number, SCRIPT_CLASS_ENTITY, id);
    }
    // G_ParseField stored bare vectors; these calls pass them through the same functions that
    // script writes use. They come after the loop so that they see the final values, and they also
    // run for a block without origin or angles.
    G_SetEntityOrigin(ent, ent->r.currentOrigin);
    G_SetEntityAngles(ent, ent->r.currentAngles);
    G_RegisterEditorObject(spawnVar, ent);
}

// Copies the members listed in the field table and nothing else. Strings go through Scr_SetString
// instead of memcpy so that the string system handles both the old and the new value. No setter
// runs, so a linked entity is not linked again here.
void G_CopyEntityFields(game_entity_t *to, const game_entity_t *from)
{
    for (const ent_field_t &field : fields) {
        if (field.type == F_STRING)
            Scr_SetString(G_FieldPtr<uint16_t>(to, &field), *G_FieldPtr<uint16_t>(from, &field));
        else
            std::memcpy(G_FieldPtr<uint8_t>(to, &field), G_FieldPtr<uint8_t>(from, &field), field.size);
    }
}

// Covers what G_CopyEntityFields does not: the variables that live in the script system under the
// entity's number.
void G_CopyScriptVariables(game_entity_t *to, const game_entity_t *from)
{
    Scr_CopyEntityNum(SCRIPTINSTANCE_SERVER, from->s.number, to->s.number, SCRIPT_CLASS_ENTITY);
}

void G_SetDestructibleIndex(game_entity_t *ent, const char *name)
{
    for (int i = 0; i < MAX_DESTRUCTIBLES; ++i) {
        const char *slot = SL_ConvertToString(SV_GetConfigstringConst(CS_DESTRUCTIBLES + i));
        // Passes over the slots taken by other names and stops at the first match or the first
        // empty slot. With "car" and "barrel" in slots 0 and 1, "barrel" gives 1, and "tank" is
        // written to slot 2. Entities of one destructible thus share a slot.
        if (*slot && I_stricmp(slot, name))
            continue;
        if (!*slot)
            SV_SetConfigstring(CS_DESTRUCTIBLES + i, name);
        // The destructible's slot is carried in the state's spare byte.
        ent->s.un1 = static_cast<uint8_t>(i);
        ent->s.lerp.eFlags |= EF_DESTRUCTIBLE;
        return;
    }
    // Every slot names another destructible: the entity stays without one.
}

// The spawn tables

using SpawnFunc = void (*)(game_entity_t *ent, const SpawnVar *spawnVar);

// Pairs a class name with its function. Functions in s_dynamicSpawns are also called from
// G_CallSpawnEntity with a null spawnVar, so they must do without a block; those in s_mapSpawns
// are reached with a map block.
struct spawn_t {
    const char *name;
    SpawnFunc spawn;
};

// No entity is made for a script struct.
static void G_FreeEntityWrapper(game_entity_t *ent, const SpawnVar *spawnVar)
{
    G_FreeEntity(ent);
}

// Also the classes scripts may spawn.
static const spawn_t s_dynamicSpawns[] = {
    {"info_notnull", SP_info_notnull},
    {"info_notnull_big", SP_info_notnull},
    {"info_volume", SP_info_volume},
    {"trigger_radius", SP_trigger_radius},
    {"trigger_box", SP_trigger_box},
    {"trigger_box_use", SP_trigger_box_use},
    {"trigger_radius_use", SP_trigger_radius_use},
    {"trigger_damage", SP_trigger_damage},
    {"script_model", SP_script_model},
    {"script_origin", SP_script_origin},
};

// Searched only while level.spawnVar is valid, which means during the map's own spawn. A class
// that scripts should be able to spawn belongs in the other table.
static const spawn_t s_mapSpawns[] = {
    {"trigger_use", SP_trigger_use},
    {"trigger_use_touch", SP_trigger_use},
    {"trigger_multiple", SP_trigger_multiple},
    {"trigger_disk", SP_trigger_disk},
    {"trigger_hurt", SP_trigger_hurt},
    {"trigger_once", SP_trigger_once},
    {"trigger_lookat", SP_trigger_lookat},
    {"trigger_ik_playerclip_terrain", SP_trigger_ik_playerclip_terrain},
    {"light", SP_light},
    {"misc_turret", SP_misc_turret},
    {"script_brushmodel", SP_script_brushmodel},
    {"script_struct", G_FreeEntityWrapper},
    {"script_vehicle", SP_script_vehicle},
};

// Class names must match in case, unlike keys and field names.
template <size_t N> static const spawn_t *G_FindSpawn(const spawn_t (&table)[N], const char *classname)
{
    for (const spawn_t &row : table) {
        if (!std::strcmp(row.name, classname))
            return &row;
    }
    return nullptr;
}

static bool G_HasPrefix(const char *text, const char *prefix)
{
    return !std::strncmp(text, prefix, std::strlen(prefix));
}

// The world

void SP_worldspawn(const SpawnVar *spawnVar)
{
    const char *text;
    SpawnVar_GetString(spawnVar, "classname", "", &text);
    // The first block is taken as the world without a search, so a text that begins with anything
    // else can't be loaded.
    if (I_stricmp(text, "worldspawn"))
        Com_Error(ERR_DROP, "\x15SP_worldspawn: The first entity isn't 'worldspawn'");
    SV_SetConfigstring(CS_WORLD_GAME_NAME, "vrn");
    if (SpawnVar_GetString(spawnVar, "ambienttrack", "", &text))
        SV_SetConfigstring(CS_AMBIENT_TRACK, va("n\\%s", text));
    else
        SV_SetConfigstring(CS_AMBIENT_TRACK, "");
    SpawnVar_GetString(spawnVar, "message", "", &text);
    SV_SetConfigstring(CS_MESSAGE, text);
    SV_SetConfigstring(CS_MOTD, g_motd ? Dvar_GetString(g_motd) : "");
    // The default is written to the dvar as well, so a map without the key gets 800 and not the
    // gravity left by the map before.
    SpawnVar_GetString(spawnVar, "gravity", "800", &text);
    if (const dvar_t *gravity = Dvar_FindByName("bg_gravity"))
        Dvar_SetFromString(gravity, text);
    float northYaw;
    if (SpawnVar_GetFloat(spawnVar, "northyaw", "0", &northYaw)) {
        SpawnVar_GetString(spawnVar, "northyaw", "", &text);
        SV_SetConfigstring(CS_NORTH_YAW, text);
        // North is kept as a unit vector in the horizontal plane: a yaw of 0 gives (1, 0) and 90
        // gives (0, 1). The configstring carries the key's text as written.
        const float yaw = DegToRad(northYaw);
        level.compassNorth[0] = std::cos(yaw);
        level.compassNorth[1] = std::sin(yaw);
    } else {
        SV_SetConfigstring(CS_NORTH_YAW, "0");
        level.compassNorth[0] = 1.0f;
        level.compassNorth[1] = 0.0f;
    }
    // The key can switch the dvar off but not on, and a map without it leaves the dvar as it is.
    // ignorevisdata below works the other way round. Just the first character counts in both.
    if (SpawnVar_GetString(spawnVar, "removeredundantlinks", "", &text) && text[0] == '0' && g_removeRedundantLinks)
        Dvar_SetBool(g_removeRedundantLinks, false);
    if (SpawnVar_GetString(spawnVar, "ignorevisdata", "", &text) && text[0] == '1' && g_ignoreVisData)
        Dvar_SetBool(g_ignoreVisData, true);
    // The world has a fixed slot and is set up by hand instead of through G_Spawn. Its other keys
    // are not stored as entity fields.
    game_entity_t *world = &g_entities[ENTITYNUM_WORLD];
    world->spawnflags = SpawnVar_IntOr(spawnVar, "spawnflags", "0");
    world->s.number = ENTITYNUM_WORLD;
    Scr_SetString(&world->classname, scr_const.worldspawn);
    world->r.inuse = 1;
    ASSERT(!world->r.ownerNum.isDefined());
}

// Spawning one block

// Entities only clients show are not spawned on the server.
static bool G_IsClientSideEntity(const SpawnVar *spawnVar, const char *classname)
{
    const char *text;
    // Either sign is enough: bit 0x2 in spawnflags, so 6 counts and 4 does not, or a clientside
    // key of exactly 1.
    const bool clientFlag = (SpawnVar_IntOr(spawnVar, "spawnflags", "0") & SPAWNFLAG_CLIENTSIDE) ||
                            SpawnVar_IntOr(spawnVar, "clientside", "0") == 1;
    if (!std::strcmp(classname, "script_model")) {
        // A destructible whose definition is client-side makes the model client-side even without
        // the flag.
        if (SpawnVar_GetString(spawnVar, "destructibledef", "", &text) && G_IsClientSideDestructibleDef(text))
            return true;
        return clientFlag;
    }
    // A script_origin is made on the server whatever its flags say.
    return clientFlag && std::strcmp(classname, "script_origin");
}

bool G_IsClientSideObject(const SpawnVar *spawnVar)
{
    const char *classname;
    SpawnVar_GetString(spawnVar, "classname", "", &classname);
    return G_IsClientSideEntity(spawnVar, classname);
}

// A client-side script model's model is registered all the same, so that clients can load it; a
// brush model's number names none.
static void G_RegisterClientSideModel(const SpawnVar *spawnVar, const char *classname)
{
    const char *model;
    if (!std::strcmp(classname, "script_model") && SpawnVar_GetString(spawnVar, "model", "", &model) &&
        model[0] != '*')
        G_ModelIndex(model);
}

// True means the block is finished and gets no entity. heli_height_lock is still put to use: its
// function reads the block directly.
static bool G_IsIgnoredClass(const SpawnVar *spawnVar, const char *classname)
{
    static const char *const s_ignored[] = {"occlusion_override", "undertow_volume", "rope", "glass"};
    for (const char *name : s_ignored) {
        if (!std::strcmp(classname, name))
            return true;
    }
    if (!std::strcmp(classname, "heli_height_lock")) {
        SP_heli_height_lock(spawnVar);
        return true;
    }
    return false;
}

// The fields are filled in before any class function runs, so that function can rely on origin,
// model, spawnflags and the rest being set.
static game_entity_t *G_SpawnWithFields(const SpawnVar *spawnVar, bool precachedModelsOnly)
{
    game_entity_t *ent = G_Spawn();
    G_ParseEntityFields(spawnVar, ent, precachedModelsOnly);
    return ent;
}

// The prefixed kinds; true when the class was one of them (ent receives what was spawned).
static bool G_CallPrefixedSpawn(const SpawnVar *spawnVar, const char *classname, bool precachedModelsOnly,
                                game_entity_t **ent)
{
    *ent = nullptr;
    // True with a null entity means that the class was dealt with and no entity is to be returned,
    // which is different from false, where G_CallSpawnClass goes on searching.
    if (G_HasPrefix(classname, "dyn_"))
        return true;
    if (G_HasPrefix(classname, "node_")) {
        G_SpawnPathNode(spawnVar, classname);
        return true;
    }
    if (G_HasPrefix(classname, "actor_")) {
        *ent = G_SpawnWithFields(spawnVar, precachedModelsOnly);
        // When the actor can't be made, null is reported to the caller in place of the entity.
        if (!Actor_Spawn(*ent, spawnVar))
            *ent = nullptr;
        return true;
    }
    if (G_HasPrefix(classname, "zbarrier_")) {
        *ent = G_SpawnWithFields(spawnVar, true);
        G_ZBarrier_Spawn(*ent);
        return true;
    }
    if (!std::strcmp(classname, "info_vehicle_node") || !std::strcmp(classname, "info_vehicle_node_rotate")) {
        // "info_vehicle_node" has 17 characters, so index 17 holds the terminator for the plain
        // class and the underscore for the rotating one.
        VP_SpawnNode(spawnVar, classname[17] != 0, 0);
        return true;
    }
    if (G_HasPrefix(classname, "weapon_") && !G_IsConnectingPaths()) {
        // The 7 skips "weapon_". An unknown weapon has index 0 and falls through to the common
        // path, where the block becomes an entity without a spawn function.
        if (const int weapon = G_GetWeaponIndexForName(classname + 7)) {
            *ent = G_SpawnWithFields(spawnVar, precachedModelsOnly);
            G_SpawnItem(*ent, weapon);
            return true;
        }
    }
    return false;
}

// A script error raised while spawning with no script to take it (the map's spawn, the level
// editor's) ends the spawn as a drop error instead of staying pending for the next script run.
// While a notify is delivered or the debugger evaluates, the pending error is theirs.
static void G_DropPendingScriptError()
{
    const scrVarPub_t &pub = gScrVarPub[SCRIPTINSTANCE_SERVER];
    if (!pub.error_message || pub.evaluate)
        return;
    // The text is copied to the stack first because the pending error must be cleared before
    // Com_Error, which leaves this function, and the message still has to be readable then.
    char message[SCR_ERROR_MESSAGE_SIZE];
    I_strlcpy(message, pub.error_message, sizeof(message));
    Scr_ClearErrorMessage(SCRIPTINSTANCE_SERVER);
    Com_Error(ERR_DROP, "\x15%s", message);
}

void G_SpawnScriptError(const char *message)
{
    Scr_Error(SCRIPTINSTANCE_SERVER, message, false);
    G_DropPendingScriptError();
}

static game_entity_t *G_CallSpawnClass(const SpawnVar *spawnVar)
{
    const char *classname;
    if (!SpawnVar_GetString(spawnVar, "classname", "", &classname)) {
        Com_Printf(CON_CHANNEL_SERVER, "G_CallSpawn: NULL classname\n");
        return nullptr;
    }
    // level.spawnVar is valid just while the map's blocks are being spawned. A call at any later
    // time, with a block of its own, is held to models already precached and to the dynamic
    // classes.
    const bool precachedModelsOnly = !level.spawnVar.spawnVarsValid;
    game_entity_t *ent;
    if (G_CallPrefixedSpawn(spawnVar, classname, precachedModelsOnly, &ent))
        return ent;
    if (G_IsClientSideEntity(spawnVar, classname)) {
        G_RegisterClientSideModel(spawnVar, classname);
        return nullptr;
    }
    if (G_IsIgnoredClass(spawnVar, classname))
        return nullptr;
    const spawn_t *spawn = G_FindSpawn(s_dynamicSpawns, classname);
    if (!spawn && level.spawnVar.spawnVarsValid)
        spawn = G_FindSpawn(s_mapSpawns, classname);
    // The wrapper's address serves as a mark for classes that get no entity. Testing it before
    // G_SpawnWithFields avoids taking an entity slot just to free it.
    if (spawn && spawn->spawn == G_FreeEntityWrapper)
        return nullptr;
    ent = G_SpawnWithFields(spawnVar, precachedModelsOnly);
    const char *destructible;
    if (SpawnVar_GetString(spawnVar, "destructibledef", "", &destructible) && *destructible)
        G_SetDestructibleIndex(ent, destructible);
    // A class found in neither table still keeps its entity with the fields set; it just has no
    // further setup.
    if (spawn)
        spawn->spawn(ent, spawnVar);
    // The class function may have freed the entity, so its slot is checked before the pointer is
    // handed out.
    return ent->r.inuse ? ent : nullptr;
}

game_entity_t *G_CallSpawn(const SpawnVar *spawnVar)
{
    game_entity_t *ent = G_CallSpawnClass(spawnVar);
    G_DropPendingScriptError();
    return ent;
}

void G_SpawnEntitiesFromString()
{
    // Closes the parse session when the function returns, after the loop and the rewind.
    struct ParseSession {
        ParseSession() { Com_BeginParseSession("G_SpawnEntitiesFromString"); }
        ~ParseSession() { Com_EndParseSession(); }
    } session;
    // There is no rewind before this, so the parse point must already be at the start of the text.
    // The first block goes to the world and the loop takes the rest. The parse that ends the loop
    // leaves level.spawnVar invalid, which closes the map-only classes.
    if (!G_ParseSpawnVars(&level.spawnVar))
        Com_Error(ERR_DROP, "\x15SpawnEntities: no entities");
    SP_worldspawn(&level.spawnVar);
    while (G_ParseSpawnVars(&level.spawnVar))
        G_CallSpawn(&level.spawnVar);
    G_ResetEntityParsePoint();
}

// Entities spawned by script

static bool G_IsSpawnPointClass(const char *classname)
{
    // "_spawn" may stand anywhere in the name, so "mp_dm_spawn" and "mp_dm_spawn_start" both
    // qualify.
    return G_HasPrefix(classname, "mp_") && std::strstr(classname, "_spawn");
}

static bool G_TypeAnnouncesSpawn(int eType)
{
    switch (eType) {
    case ET_SCRIPTMOVER:
    case ET_TURRET:
    case ET_HELICOPTER:
    case ET_PLANE:
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE:
    case ET_ACTOR:
    case ET_ACTOR_CORPSE:
    case ET_ZBARRIER:
        return true;
    default:
        return false;
    }
}

// Finishes an entity that the caller has already made and given a classname. There is no block, so
// the class functions receive null and take what they need from the entity or the script
// parameters. On false the entity is left as it is, and the caller decides what becomes of it.
bool G_CallSpawnEntity(game_entity_t *ent)
{
    ASSERT(!level.spawnVar.spawnVarsValid);
    if (!ent->classname) {
        Com_Printf(CON_CHANNEL_SERVER, "G_CallSpawnEntity: NULL classname\n");
        return false;
    }
    const char *classname = SL_ConvertToString(ent->classname);
    if (G_HasPrefix(classname, "weapon_") && !G_IsConnectingPaths()) {
        if (const int weapon = G_GetWeaponIndexForName(classname + 7)) {
            G_SpawnItem(ent, weapon);
            return true;
        }
    }
    if (G_IsSpawnPointClass(classname)) {
        // More than 3 parameters means that number 3 exists. The yaw is read as an integer and is
        // 0 when it was not given.
        const float yaw = Scr_GetNumParam(SCRIPTINSTANCE_SERVER) > SPAWN_POINT_YAW_PARAM
                              ? static_cast<float>(Scr_GetInt(SCRIPTINSTANCE_SERVER, SPAWN_POINT_YAW_PARAM))
                              : 0.0f;
        const vec3_t angles = {0.0f, yaw, 0.0f};
        G_SetEntityAngles(ent, angles);
        return true;
    }
    if (const spawn_t *spawn = G_FindSpawn(s_dynamicSpawns, classname)) {
        ASSERT(spawn->spawn != G_FreeEntityWrapper);
        spawn->spawn(ent, nullptr);
        ASSERT(ent->r.inuse);
        // The type is looked at after the spawn function has run, since that function may have set
        // it.
        if (G_TypeAnnouncesSpawn(ent->s.eType))
            BG_AddEntitySpawnedEvent(&ent->s, level.time);
        return true;
    }
    Com_Printf(CON_CHANNEL_SERVER, "%s cannot be spawned dynamically\n", classname);
    return false;
}

// Script access to the entity fields

static void G_ReadOnlyField(game_entity_t *ent, int offset)
{
    Scr_Error(SCRIPTINSTANCE_SERVER, "Tried to set a read only entity field", false);
}

static void G_SetOriginField(game_entity_t *ent, int offset)
{
    vec3_t origin;
    Scr_GetVector(SCRIPTINSTANCE_SERVER, 0, origin);
    G_SetEntityOrigin(ent, origin);
    // The link places an entity in the world by its position, so a linked one must be linked again
    // after a move. An unlinked one stays unlinked.
    if (ent->r.linked)
        SV_LinkEntity(ent);
}

// Angles driven by angular trajectory type 10 belong to that motion: a script write is ignored.
static void G_SetAnglesField(game_entity_t *ent, int offset)
{
    vec3_t angles;
    Scr_GetVector(SCRIPTINSTANCE_SERVER, 0, angles);
    if (ent->s.lerp.apos.trType == 10)
        return;
    G_SetEntityAngles(ent, angles);
}

// A player's health is also its client's; any other entity's health is also its maximum.
static void G_SetHealthField(game_entity_t *ent, int offset)
{
    const int health = Scr_GetInt(SCRIPTINSTANCE_SERVER, 0);
    ent->health = health;
    if (ent->client)
        ent->client->ps.stats[PS_STAT_HEALTH] = health;
    else
        ent->maxhealth = health;
}

// Stores the first script parameter for rows without a setter. Models are refused here as well, so
// a model row that lost its setter would still be read-only.
static void G_StoreScriptValue(game_entity_t *ent, const ent_field_t *field)
{
    switch (field->type) {
    case F_INT:
        *G_FieldPtr<int32_t>(ent, field) = Scr_GetInt(SCRIPTINSTANCE_SERVER, 0);
        break;
    case F_FLOAT:
        *G_FieldPtr<float>(ent, field) = Scr_GetFloat(SCRIPTINSTANCE_SERVER, 0);
        break;
    case F_STRING:
        Scr_SetString(G_FieldPtr<uint16_t>(ent, field), Scr_GetConstString(SCRIPTINSTANCE_SERVER, 0));
        break;
    case F_VECTOR:
        Scr_GetVector(SCRIPTINSTANCE_SERVER, 0, G_FieldPtr<float>(ent, field));
        break;
    case F_MODEL:
        G_ReadOnlyField(ent, field->ofs);
        break;
    default:
        break;
    }
}

static void G_PushFieldValue(const game_entity_t *ent, const ent_field_t *field)
{
    switch (field->type) {
    case F_INT:
        Scr_AddInt(SCRIPTINSTANCE_SERVER, *G_FieldPtr<int32_t>(ent, field));
        break;
    case F_FLOAT:
        Scr_AddFloat(SCRIPTINSTANCE_SERVER, *G_FieldPtr<float>(ent, field));
        break;
    case F_STRING:
        // String 0 means no string: nothing is pushed, so the script gets no value instead of an
        // empty text. A model index of 0 is treated the same way below.
        if (const unsigned int value = *G_FieldPtr<uint16_t>(ent, field))
            Scr_AddConstString(SCRIPTINSTANCE_SERVER, value);
        break;
    case F_VECTOR:
        Scr_AddVector(SCRIPTINSTANCE_SERVER, G_FieldPtr<float>(ent, field));
        break;
    case F_MODEL:
        if (const int model = *G_FieldPtr<uint16_t>(ent, field))
            Scr_AddConstString(SCRIPTINSTANCE_SERVER, G_ModelName(model));
        break;
    default:
        break;
    }
}

// The entity-table row of a field offset; null for the other records' fields and for an entity
// no longer in use, whose fields the script's own variables then hold.
static const ent_field_t *G_EntityFieldForOffset(int entnum, unsigned int offset, game_entity_t **ent)
{
    ASSERT(static_cast<unsigned>(entnum) < static_cast<unsigned>(MAX_GENTITY_COUNT));
    *ent = &g_entities[entnum];
    // Any record bit means that the row belongs to another table. Without this test, a client
    // field with row 1 would be taken for "origin".
    if (!(*ent)->r.inuse || (offset & ENTITY_FIELD_RECORD_MASK))
        return nullptr;
    ASSERT((offset & ENTITY_FIELD_ROW_MASK) < ENTITY_FIELD_COUNT);
    return &fields[offset & ENTITY_FIELD_ROW_MASK];
}

// The client of a player whose client field the offset names, with the field's row; null for
// other offsets and entities, whose fields the script's own variables then hold.
static game_client_t *G_ClientForFieldOffset(int entnum, unsigned int offset, int *row)
{
    ASSERT(static_cast<unsigned>(entnum) < static_cast<unsigned>(MAX_GENTITY_COUNT));
    game_entity_t *ent = &g_entities[entnum];
    if (!ent->r.inuse || !ent->client || (offset & ENTITY_FIELD_RECORD_MASK) != CLIENT_FIELD_ID_BITS)
        return nullptr;
    *row = static_cast<int>(offset & ENTITY_FIELD_ROW_MASK);
    return *row < static_cast<int>(CLIENT_FIELD_COUNT) ? ent->client : nullptr;
}

// The entity whose vehicle field the offset names, with the field's row; null for other offsets
// and for an entity no longer in use.
static game_entity_t *G_VehicleFieldEntity(int entnum, unsigned int offset, int *row)
{
    ASSERT(static_cast<unsigned>(entnum) < static_cast<unsigned>(MAX_GENTITY_COUNT));
    game_entity_t *ent = &g_entities[entnum];
    if (!ent->r.inuse || (offset & ENTITY_FIELD_RECORD_MASK) != VEHICLE_FIELD_ID_BITS)
        return nullptr;
    *row = static_cast<int>(offset & ENTITY_FIELD_ROW_MASK);
    ASSERT(*row < static_cast<int>(VEHICLE_FIELD_COUNT));
    return ent;
}

// The sentient whose field the offset names, with the field's row; null for other offsets and for
// an entity without a sentient.
static sentient_t *G_SentientFieldRecord(int entnum, unsigned int offset, int *row)
{
    game_entity_t *ent = &g_entities[entnum];
    if (!ent->r.inuse || (offset & ENTITY_FIELD_RECORD_MASK) != SENTIENT_FIELD_ID_BITS)
        return nullptr;
    *row = static_cast<int>(offset & ENTITY_FIELD_ROW_MASK);
    return *row < static_cast<int>(SENTIENT_FIELD_COUNT) ? ent->sentient : nullptr;
}

// The actor whose field the offset names, with the field's row; null for other offsets and for an
// entity without an actor.
static actor_t *G_ActorFieldRecord(int entnum, unsigned int offset, int *row)
{
    game_entity_t *ent = &g_entities[entnum];
    if (!ent->r.inuse || (offset & ENTITY_FIELD_RECORD_MASK) != ACTOR_FIELD_ID_BITS)
        return nullptr;
    *row = static_cast<int>(offset & ENTITY_FIELD_ROW_MASK);
    return *row < static_cast<int>(ACTOR_FIELD_COUNT) ? ent->actor : nullptr;
}

// Relies on the order of the entity types: everything numbered from ET_HELICOPTER to
// ET_VEHICLE_CORPSE counts as a vehicle, so a new type put between them would count too.
static bool G_IsVehicleEntityType(int eType)
{
    return eType >= ET_HELICOPTER && eType <= ET_VEHICLE_CORPSE;
}

// Returns true when the write was dealt with and false when the script's own variables should hold
// the value. Each lookup checks the record bits, so at most one can match. A client field on an
// entity without a client matches none of them, is turned down by G_EntityFieldForOffset too, and
// so ends in false.
bool GScr_SetEntityFieldValue(unsigned int classnum, int entnum, unsigned int offset)
{
    ASSERT_MSG(classnum <= SCRIPT_CLASS_VEHICLENODE, "bad class num %u", classnum);
    if (classnum == SCRIPT_CLASS_VEHICLENODE) {
        Scr_Error(SCRIPTINSTANCE_SERVER, "vehicle node is read-only", false);
        return true;
    }
    if (classnum == SCRIPT_CLASS_HUDELEM) {
        Scr_SetHudElemField(entnum, static_cast<int>(offset));
        return true;
    }
    if (classnum == SCRIPT_CLASS_PATHNODE) {
        Scr_SetPathnodeField(entnum, static_cast<int>(offset));
        return true;
    }
    if (classnum != SCRIPT_CLASS_ENTITY)
        return false;
    int row;
    if (game_client_t *client = G_ClientForFieldOffset(entnum, offset, &row)) {
        Scr_SetClientField(client, row);
        return true;
    }
    if (game_entity_t *vehicleEnt = G_VehicleFieldEntity(entnum, offset, &row)) {
        // A vehicle field on an entity that has no vehicle is dropped, yet still reported as
        // handled, so it does not turn into a script variable.
        if (vehicleEnt->vehicle)
            Scr_SetVehicleField(vehicleEnt, row);
        return true;
    }
    if (sentient_t *sentient = G_SentientFieldRecord(entnum, offset, &row)) {
        Scr_SetSentientField(sentient, row);
        return true;
    }
    if (actor_t *actor = G_ActorFieldRecord(entnum, offset, &row)) {
        Scr_SetActorField(actor, row);
        return true;
    }
    game_entity_t *ent;
    const ent_field_t *field = G_EntityFieldForOffset(entnum, offset, &ent);
    if (!field)
        return false;
    if (field->setter)
        field->setter(ent, field->ofs);
    else
        G_StoreScriptValue(ent, field);
    return true;
}

// Mirrors the write path but reports nothing: when no record matches, nothing is pushed.
void GScr_GetEntityFieldValue(unsigned int classnum, int entnum, unsigned int offset)
{
    ASSERT_MSG(classnum <= SCRIPT_CLASS_VEHICLENODE, "bad class num %u", classnum);
    if (classnum == SCRIPT_CLASS_HUDELEM) {
        Scr_GetHudElemField(entnum, static_cast<int>(offset));
        return;
    }
    if (classnum == SCRIPT_CLASS_PATHNODE) {
        Scr_GetPathnodeField(entnum, static_cast<int>(offset));
        return;
    }
    if (classnum == SCRIPT_CLASS_VEHICLENODE) {
        VP_GetNodeField(entnum, static_cast<int>(offset));
        return;
    }
    if (classnum != SCRIPT_CLASS_ENTITY)
        return;
    int row;
    if (game_client_t *client = G_ClientForFieldOffset(entnum, offset, &row)) {
        Scr_GetClientField(client, row);
        return;
    }
    if (game_entity_t *vehicleEnt = G_VehicleFieldEntity(entnum, offset, &row)) {
        // Reading goes by entity type, while writing asks for the vehicle itself.
        if (G_IsVehicleEntityType(vehicleEnt->s.eType))
            Scr_GetVehicleField(vehicleEnt, row);
        return;
    }
    if (sentient_t *sentient = G_SentientFieldRecord(entnum, offset, &row)) {
        Scr_GetSentientField(sentient, row);
        return;
    }
    if (actor_t *actor = G_ActorFieldRecord(entnum, offset, &row)) {
        Scr_GetActorField(actor, row);
        return;
    }
    game_entity_t *ent;
    if (const ent_field_t *field = G_EntityFieldForOffset(entnum, offset, &ent))
        G_PushFieldValue(ent, field);
}

// Entities and the script system

void GScr_AddEntity(game_entity_t *ent)
{
    // The script system knows an entity by its number alone, so that number must be the entity's
    // index in g_entities for GScr_GetEntity to find it again.
    ASSERT(ent->s.number == ent - g_entities);
    ASSERT(ent->r.inuse);
    Scr_AddEntityNum(SCRIPTINSTANCE_SERVER, ent->s.number, SCRIPT_CLASS_ENTITY, 0);
}

void GScr_AddHudElem(game_hudelem_t *hud)
{
    Scr_AddEntityNum(SCRIPTINSTANCE_SERVER, HudElem_Number(hud), CLASS_NUM_HUDELEM, 0);
}

void GScr_FreeHudElem(game_hudelem_t *hud)
{
    const int num = HudElem_Number(hud);
    // The death notify must come before the number is freed, while threads waiting on the element
    // can still be reached through it.
    Scr_NotifyNum(num, CLASS_NUM_HUDELEM, scr_const.death, 0);
    Scr_FreeEntityNum(SCRIPTINSTANCE_SERVER, num, CLASS_NUM_HUDELEM);
}

// Raises a parameter error when the argument refers to something other than an entity, such as a
// hud element. GScr_GetEntityIfDefined returns null quietly for that and for an undefined
// argument.
game_entity_t *GScr_GetEntity(unsigned int index)
{
    const scr_entref_t ref = Scr_GetEntityRef(SCRIPTINSTANCE_SERVER, index);
    if (ref.classnum != SCRIPT_CLASS_ENTITY) {
        Scr_ParamError(SCRIPTINSTANCE_SERVER, index, "not an entity");
        return nullptr;
    }
    ASSERT(ref.entnum < MAX_GENTITY_COUNT);
    return &g_entities[ref.entnum];
}

game_entity_t *GScr_GetEntityIfDefined(scriptInstance_t inst, unsigned int index)
{
    if (Scr_GetType(inst, index) == VAR_UNDEFINED)
        return nullptr;
    const scr_entref_t ref = Scr_GetEntityRef(inst, index);
    if (ref.classnum != SCRIPT_CLASS_ENTITY)
        return nullptr;
    return &g_entities[ref.entnum];
}

unsigned short GScr_ExecEntThread(game_entity_t *ent, const char *handle, unsigned int paramcount)
{
    return Scr_ExecEntThread(SCRIPTINSTANCE_SERVER, ent->s.number, SCRIPT_CLASS_ENTITY, 0, handle, paramcount);
}

void GScr_Notify(game_entity_t *ent, unsigned int stringValue, unsigned int paramcount)
{
    Scr_NotifyNum(ent->s.number, SCRIPT_CLASS_ENTITY, stringValue, paramcount);
}

// Clears each string the entity holds, from the field table and the attachment tags, then gives up
// its number in the script system. Attachment models are plain numbers and are just zeroed. A
// string member outside the table and the tags would need its own line here.
void G_FreeEntityScriptData(game_entity_t *ent)
{
    for (const ent_field_t &field : fields) {
        if (field.type == F_STRING)
            Scr_SetString(G_FieldPtr<uint16_t>(ent, &field), 0);
    }
    for (int i = 0; i < ATTACHMENT_SLOT_COUNT; ++i) {
        ent->attachModelNames[i] = 0;
        Scr_SetString(&ent->attachTagNames[i], 0);
    }
    Scr_FreeEntityNum(SCRIPTINSTANCE_SERVER, ent->s.number, SCRIPT_CLASS_ENTITY);
}

// Script builtins

// The string field a key names, or null.
static const ent_field_t *G_StringFieldOfKey(const char *key)
{
    const ent_field_t *field = G_FindEntityField(key);
    return field && field->type == F_STRING ? field : nullptr;
}

static bool G_EntityFieldEquals(const game_entity_t *ent, const ent_field_t *field, unsigned int value)
{
    // Compares string ids, not characters; this works because equal texts share one id. The inuse
    // test keeps freed slots out of the results.
    return ent->r.inuse && *G_FieldPtr<uint16_t>(ent, field) == value;
}

// Parameter 0 is the wanted value and parameter 1 the key. The whole range is scanned even after a
// hit, because a second match is an error. With no match, or a key that is not a string field,
// nothing is pushed.
void GScr_GetEnt()
{
    const unsigned int value = Scr_GetConstString(SCRIPTINSTANCE_SERVER, 0);
    const ent_field_t *field = G_StringFieldOfKey(Scr_GetString(SCRIPTINSTANCE_SERVER, 1));
    if (!field)
        return;
    game_entity_t *found = nullptr;
    int count = 0;
    for (int i = 0; i < level.num_entities; ++i) {
        if (G_EntityFieldEquals(&g_entities[i], field, value)) {
            found = &g_entities[i];
            ++count;
        }
    }
    if (count > 1)
        Scr_Error(SCRIPTINSTANCE_SERVER, "getent used with more than one entity", false);
    if (found)
        GScr_AddEntity(found);
}

void GScr_GetEntArray()
{
    const ent_field_t *field = nullptr;
    unsigned int value = 0;
    if (Scr_GetNumParam(SCRIPTINSTANCE_SERVER) >= 2) {
        value = Scr_GetConstString(SCRIPTINSTANCE_SERVER, 0);
        field = G_StringFieldOfKey(Scr_GetString(SCRIPTINSTANCE_SERVER, 1));
        // A key that is not a string field returns before the array is made, so the script gets no
        // value and not an empty array.
        if (!field)
            return;
    }
    Scr_MakeArray(SCRIPTINSTANCE_SERVER);
    for (int i = 0; i < level.num_entities; ++i) {
        game_entity_t *ent = &g_entities[i];
        // Called with fewer than two parameters there is no field to compare, and every entity in
        // use is taken.
        if (field ? G_EntityFieldEquals(ent, field, value) : ent->r.inuse != 0) {
            GScr_AddEntity(ent);
            // Moves the entity just pushed into the array, so it has to follow each GScr_AddEntity
            // directly.
            Scr_AddArray(SCRIPTINSTANCE_SERVER);
        }
    }
}

void GScr_GetDamageableEntArray()
{
    vec3_t origin = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    if (Scr_GetNumParam(SCRIPTINSTANCE_SERVER) >= 2) {
        Scr_GetVector(SCRIPTINSTANCE_SERVER, 0, origin);
        radius = Scr_GetFloat(SCRIPTINSTANCE_SERVER, 1);
    }
    Scr_MakeArray(SCRIPTINSTANCE_SERVER);
    for (int i = 0; i < level.num_entities; ++i) {
        game_entity_t *ent = &g_entities[i];
        if (!ent->r.inuse || !ent->takedamage)
            continue;
        // The distance is measured in the horizontal plane and ignores height. With radius 100
        // around the origin, an entity at (60, 70, 500) is taken, as 3600 + 4900 = 8500 is within
        // 10000, and one at (80, 70, 0) is not, with 11300. A radius of 0, as when no parameters
        // are given, takes every damageable entity.
        if (radius > 0.0f) {
            const float dx = ent->r.currentOrigin[0] - origin[0];
            const float dy = ent->r.currentOrigin[1] - origin[1];
            if (dx * dx + dy * dy > radius * radius)
                continue;
        }
        GScr_AddEntity(ent);
        Scr_AddArray(SCRIPTINSTANCE_SERVER);
    }
}
