/*
 * Turns names into small indices by finding or adding them in ranges of config strings, with 0
 * meaning no name. The index functions for single kinds go through G_FindConfigstringIndex, which
 * acts on the signed result of G_SearchRange; models run the same search themselves because each
 * new index must also get its loaded model in cached_models. Whether an unknown name is added,
 * refused or reported depends on the kind and on level.initializing. A separate text buffer
 * gathers leaderboard names until they are published as one config string.
 */
#include "game/g_csindex.h"

#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "database/db_registry.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "universal/assertive.h"
#include "universal/com_filedata.h"
#include "universal/q_shared.h"
#include "xanim/xmodel.h"
#include "xanim/xmodel_utils.h"

enum : int {
    // Counts the terminator, so the longest accepted name has 63 characters.
    MATERIAL_NAME_SIZE = 64,
};

// Runs parallel to the model range: entry i belongs to config string CS_MODELS + i. Entry 0 stays
// null, as index 0 means no model.
static XModel *cached_models[MAX_MODELS];
static char s_precachedLeaderboards[PRECACHED_LEADERBOARDS_SIZE];
static bool s_leaderboardsPrecached;

// Names of the ranges from the lower-case ones on are matched without case.
static unsigned int G_FindNameString(const char *name, int start)
{
    return start >= CS_LOWERCASE_FIRST ? SL_FindLowercaseString(name) : SL_FindString(name);
}

static bool G_ConfigstringEmpty(int index)
{
    return !*SL_ConvertToString(SV_GetConfigstringConst(index));
}

// The offset of the name in the range, or of the first empty slot as a negative number; max when
// the range is full.
static int G_SearchRange(const char *name, int start, int max)
{
    // This only looks the name up. Zero means no such string exists, so no slot can hold it, but
    // the loop still runs to find the first empty slot.
    const unsigned int string = G_FindNameString(name, start);
    // Offset 0 is never handed out, so a range of 16 holds 15 names. Names are packed from 1 up,
    // which is why the first empty slot ends the search: with slots 1 and 2 filled, the name in
    // slot 2 gives 2 and a new name gives -3.
    for (int i = 1; i < max; ++i) {
        if (G_ConfigstringEmpty(start + i))
            return -i;
        if (string && SV_GetConfigstringConst(start + i) == string)
            return i;
    }
    return max;
}

static void G_RaiseNotPrecached(const char *label, const char *name)
{
    Scr_Errorf(SCRIPTINSTANCE_SERVER, "%s \"%s\" not precached", label, name);
}

static void G_DumpRangeAndDrop(const char *name, int start, int max)
{
    Com_Printf(CON_CHANNEL_SERVER, "G_FindConfigstringIndex: overflow...\n");
    Com_Printf(CON_CHANNEL_SERVER, "Dumping these %i Config Strings:\n", max);
    for (int i = 1; i < max; ++i)
        Com_Printf(CON_CHANNEL_SERVER, "%i: %s\n", i, SL_ConvertToString(SV_GetConfigstringConst(start + i)));
    Com_Error(ERR_DROP, "\x15G_FindConfigstringIndex: overflow (%d): '%s'", start, name);
}

// Gives 0 for a null or empty name, and for an unknown one when create is off. In that case a
// label raises a script error and a null label keeps the lookup quiet.
int G_FindConfigstringIndex(const char *name, int start, int max, bool create, const char *label)
{
    if (!name || !*name)
        return 0;
    const int found = G_SearchRange(name, start, max);
    if (found > 0 && found < max)
        return found;
    if (!create) {
        if (label)
            G_RaiseNotPrecached(label, name);
        return 0;
    }
    // Must not continue past this: found is still positive here, and the subtraction below would
    // address a string before the range.
    if (found == max)
        G_DumpRangeAndDrop(name, start, max);
    // found is negative here, so subtracting it moves up from the start: -3 writes start + 3 and
    // returns 3.
    SV_SetConfigstring(start - found, name);
    return -found;
}

// New texts are added at any time. Only after initialization, with "loc_warnings" on, is a late
// one reported first.
int G_LocalizedStringIndex(const char *text)
{
    ASSERT(text);
    if (!*text)
        return 0;
    const dvar_t *warnings = Dvar_FindByName("loc_warnings");
    if (level.initializing || !warnings || !Dvar_GetBool(warnings))
        return G_FindConfigstringIndex(text, CS_LOCALIZED_STRINGS, MAX_LOCALIZED_STRINGS, true, nullptr);
    // Searches without adding, so that a new text can be told from a known one before anything is
    // reported.
    const int found = G_SearchRange(text, CS_LOCALIZED_STRINGS, MAX_LOCALIZED_STRINGS);
    if (found > 0 && found < MAX_LOCALIZED_STRINGS)
        return found;
    const dvar_t *asErrors = Dvar_FindByName("loc_warningsAsErrors");
    if (asErrors && Dvar_GetBool(asErrors)) {
        // As an error the text is not added and the caller gets index 0; the warning further down
        // still adds it.
        G_RaiseNotPrecached("localized string", text);
        return 0;
    }
    Com_PrintWarning(CON_CHANNEL_SCRIPT, "WARNING: %s \"%s\" not precached\n", "localized string", text);
    return G_FindConfigstringIndex(text, CS_LOCALIZED_STRINGS, MAX_LOCALIZED_STRINGS, true, nullptr);
}

int G_MaterialIndex(const char *name)
{
    ASSERT(name);
    if (!*name)
        return 0;
    // The name comes from a script.
    if (std::strlen(name) >= MATERIAL_NAME_SIZE) {
        Scr_Errorf(SCRIPTINSTANCE_SERVER, "material name is too long (> %i): %.*s", MATERIAL_NAME_SIZE - 1,
                   MATERIAL_NAME_SIZE, name);
        return 0;
    }
    char lower[MATERIAL_NAME_SIZE];
    // The length was checked above, so the copy is never cut short. Searching and storing the
    // lower-case form gives names that differ only in case one index.
    I_strlcpy(lower, name, sizeof(lower));
    I_strlwr(lower);
    return G_FindConfigstringIndex(lower, CS_SERVER_MATERIALS, MAX_SERVER_MATERIALS, level.initializing != 0,
                                   "material");
}

// Unknown effects are added only while the level initializes; later they raise a script error and
// give 0.
int G_EffectIndex(const char *name)
{
    ASSERT(name);
    return G_FindConfigstringIndex(name, CS_EFFECT_NAMES, MAX_EFFECT_NAMES, level.initializing != 0, "effect");
}

int G_ShellShockIndex(const char *name)
{
    ASSERT(name);
    return G_FindConfigstringIndex(name, CS_SHELLSHOCKS, MAX_SHELLSHOCKS, true, nullptr);
}

int G_RumbleIndex(const char *name)
{
    ASSERT(name);
    return G_FindConfigstringIndex(name, CS_RUMBLES, MAX_RUMBLES, true, nullptr);
}

int G_TagIndex(const char *name)
{
    ASSERT(name);
    return G_FindConfigstringIndex(name, CS_TAGS, MAX_TAGS, true, nullptr);
}

// Models

int G_ModelIndex(const char *name)
{
    ASSERT(name);
    if (!*name)
        return 0;
    const int found = G_SearchRange(name, CS_MODELS, MAX_MODELS);
    if (found > 0 && found < MAX_MODELS) {
        // Holds because the model is stored before its config string is set.
        ASSERT(cached_models[found]);
        return found;
    }
    if (!level.initializing) {
        Scr_Errorf(SCRIPTINSTANCE_SERVER, "model '%s' not precached", name);
        return 0;
    }
    if (found == MAX_MODELS)
        Com_Error(ERR_DROP, "\x15G_ModelIndex: overflow");
    const int index = -found;
    // The order matters: a name in the range promises a loaded model, so the model comes first.
    cached_models[index] = SV_XModelGet(name);
    SV_SetConfigstring(CS_MODELS + index, name);
    return index;
}

// Index 0 is not accepted here, although G_ModelName takes it.
XModel *G_GetModel(int modelIndex)
{
    ASSERT(modelIndex > 0 && modelIndex < MAX_MODELS);
    return cached_models[modelIndex];
}

bool G_GetModelBounds(int modelIndex, vec3_t mins, vec3_t maxs)
{
    // Identity axes leave the bounds in the model's own, unrotated space.
    static const float s_identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const XModel *model = G_GetModel(modelIndex);
    ASSERT(model);
    return XModelGetStaticBounds(model, s_identity, mins, maxs);
}

unsigned int G_ModelName(int modelIndex)
{
    ASSERT(modelIndex >= 0 && modelIndex < MAX_MODELS);
    return SV_GetConfigstringConst(CS_MODELS + modelIndex);
}

void G_EntitySetModelIndex(game_entity_t *ent, const char *name)
{
    const int index = *name ? G_ModelIndex(name) : 0;
    // The entity stores the index in 16 bits; the check catches one that would be cut.
    ASSERT(index == static_cast<uint16_t>(index));
    ent->model = static_cast<uint16_t>(index);
}

void G_SetModelIndexIfPrecached(game_entity_t *ent, const char *name)
{
    // Cleared first, so each early return leaves the entity without a model.
    ent->model = 0;
    if (!*name)
        return;
    const unsigned int string = SL_FindLowercaseString(name);
    if (!string)
        return;
    for (int i = 1; i < MAX_MODELS; ++i) {
        if (SV_GetConfigstringConst(CS_MODELS + i) == string) {
            ASSERT(cached_models[i]);
            ent->model = static_cast<uint16_t>(i);
        }
    }
}

void G_OverrideModelIndex(int modelIndex, const char *name)
{
    ASSERT(modelIndex > 0 && modelIndex < MAX_MODELS);
    ASSERT(!G_ConfigstringEmpty(CS_MODELS + modelIndex));
    const char *oldName = SL_ConvertToString(G_ModelName(modelIndex));
    // With fast files the replacement is made by name in the database and the cached pointer stays
    // as it is. Otherwise the new model is loaded into the cache and also registered under the old
    // name.
    if (IsFastFileLoad()) {
        DB_ReplaceModel(oldName, name);
        return;
    }
    cached_models[modelIndex] = SV_XModelGet(name);
    Hunk_OverrideDataForFile(FILE_DATA_KIND_XMODEL, oldName, cached_models[modelIndex]);
}

void G_ClearModelCache()
{
    std::memset(cached_models, 0, sizeof(cached_models));
}

// Leaderboards

void G_ClearPrecachedLeaderboards()
{
    // Ending the text at its first byte is enough, since the list is read and extended as a
    // terminated string.
    s_precachedLeaderboards[0] = 0;
    s_leaderboardsPrecached = false;
}

bool G_AppendPrecachedLeaderboards(const char *names)
{
    const size_t used = std::strlen(s_precachedLeaderboards);
    const size_t separator = used ? 1 : 0;
    // Checked before either append, so a refusal changes nothing. With 1,000 characters used, the
    // separator and 22 more reach 1,023 and fit; 23 more do not.
    if (used + separator + std::strlen(names) >= sizeof(s_precachedLeaderboards))
        return false;
    if (separator)
        I_strncat(s_precachedLeaderboards, sizeof(s_precachedLeaderboards), " ");
    I_strncat(s_precachedLeaderboards, sizeof(s_precachedLeaderboards), names);
    return true;
}

void G_SetLeaderboardsPrecached()
{
    s_leaderboardsPrecached = true;
}

bool G_LeaderboardsPrecached()
{
    return s_leaderboardsPrecached;
}

// Points into the static buffer, so a later append or clear changes what the caller sees.
const char *G_GetPrecachedLeaderboards()
{
    return s_precachedLeaderboards;
}

// Sends the list as it stands; names appended afterwards need another call.
void G_PublishPrecachedLeaderboards()
{
    SV_SetConfigstring(CS_PRECACHED_LEADERBOARDS, s_precachedLeaderboards);
}
