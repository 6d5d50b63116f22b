/*
 * Reads the map's entity text one brace block at a time into a SpawnVar. A file-wide parse point
 * moves forward with each token, so repeated calls to G_ParseSpawnVars walk through the blocks in
 * order. The parse point must be set or reset before the first call. SpawnVar_GetString then looks
 * keys up in a finished block.
 */
#include "game/g_services_spawnvars.h"

#include <cstring>

#include "qcommon/cm_local.h"
#include "qcommon/com_error.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

// The single cursor into the entity text, not owned here: the text must outlive the parsing.
static const char *s_entityParsePoint;

void G_SetEntityParsePoint(const char *text)
{
    s_entityParsePoint = text;
}

void G_ResetEntityParsePoint()
{
    s_entityParsePoint = CM_EntityString();
}

const char *G_GetEntityParsePoint()
{
    return s_entityParsePoint;
}

// The next token into a buffer of the parser's token size; false at the end of the text.
static bool G_GetEntityToken(char *buffer, int size)
{
    // Com_Parse moves the cursor past the token and sets it to null when the text runs out.
    const char *token = Com_Parse(&s_entityParsePoint);
    I_strlcpy(buffer, token, size);
    // Both parts are needed: an empty quoted value still counts as a token because the cursor is
    // not null, and only a null cursor with an empty token means the end.
    return s_entityParsePoint || buffer[0];
}

static const char *G_AddSpawnVarToken(SpawnVar *spawnVar, const char *token)
{
    const int length = static_cast<int>(strlen(token));
    // The extra 1 is the terminator. With 2040 characters in use, a 7-letter token fills the
    // buffer to exactly 2048, while one of 8 letters is a drop error.
    if (spawnVar->numSpawnVarChars + length + 1 > MAX_SPAWN_VARS_CHARS)
        Com_Error(ERR_DROP, "\x15" "G_AddSpawnVarToken: MAX_SPAWN_VARS");
    char *dest = spawnVar->spawnVarChars + spawnVar->numSpawnVarChars;
    std::memcpy(dest, token, length + 1);
    spawnVar->numSpawnVarChars += length + 1;
    // The pointer leads into the SpawnVar's own buffer, so a plain copy of the record would still
    // point at the original's text.
    return dest;
}

bool G_ParseSpawnVars(SpawnVar *spawnVar)
{
    // Stays false until the closing brace is read, so a half-read block is never marked valid.
    spawnVar->spawnVarsValid = false;
    spawnVar->numSpawnVars = 0;
    spawnVar->numSpawnVarChars = 0;
    char keyname[MAX_TOKEN_CHARS];
    char com_token[MAX_TOKEN_CHARS];
    // Running out of text is normal only here, between blocks; inside a block it is an error.
    if (!G_GetEntityToken(com_token, sizeof(com_token)))
        return false;
    if (com_token[0] != '{' || com_token[1])
        Com_Error(ERR_DROP, "\x15" "G_ParseSpawnVars: found %s when expecting {", com_token);
    for (;;) {
        if (!G_GetEntityToken(keyname, sizeof(keyname)))
            Com_Error(ERR_DROP, "\x15" "G_ParseSpawnVars: EOF without closing brace");
        if (keyname[0] == '}' && !keyname[1])
            break;
        if (!G_GetEntityToken(com_token, sizeof(com_token)))
            Com_Error(ERR_DROP, "\x15" "G_ParseSpawnVars: EOF without closing brace");
        // A brace in the value's place means the last key has no value.
        if (com_token[0] == '}' && !com_token[1])
            Com_Error(ERR_DROP, "\x15" "G_ParseSpawnVars: closing brace without data");
        // Tested before the pair is stored: 64 pairs fit, and the 65th is an error.
        if (spawnVar->numSpawnVars == MAX_SPAWN_VARS)
            Com_Error(ERR_DROP, "\x15" "G_ParseSpawnVars: MAX_SPAWN_VARS");
        const char *key = G_AddSpawnVarToken(spawnVar, keyname);
        const char *value = G_AddSpawnVarToken(spawnVar, com_token);
        spawnVar->spawnVars[spawnVar->numSpawnVars][0] = key;
        spawnVar->spawnVars[spawnVar->numSpawnVars][1] = value;
        ++spawnVar->numSpawnVars;
    }
    spawnVar->spawnVarsValid = true;
    return true;
}

bool SpawnVar_GetString(const SpawnVar *spawnVar, const char *key, const char *defaultString, const char **out)
{
    ASSERT(spawnVar->spawnVarsValid);
    for (int i = 0; i < spawnVar->numSpawnVars; ++i) {
        // The first match wins when a block repeats a key.
        if (!I_stricmp(key, spawnVar->spawnVars[i][0])) {
            *out = spawnVar->spawnVars[i][1];
            return true;
        }
    }
    *out = defaultString;
    return false;
}
