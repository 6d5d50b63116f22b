/*
 * Loads and dumps the values of a caller's list of dvars as text. Loading first resets the listed
 * dvars, so a setting the text leaves out ends at its reset value, then applies name and value
 * pairs until an empty name token. Both directions look dvars up by name and set them as internal
 * changes, which skip the console's protections.
 */
#include "qcommon/dvar_lists.h"

#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

static const dvar_t *Dvar_FindListed(const char *const *dvarNames, int numDvars, const char *name)
{
    for (int i = 0; i < numDvars; ++i) {
        if (!I_stricmp(dvarNames[i], name))
            return Dvar_FindByName(dvarNames[i]);
    }
    return nullptr;
}

int Dvar_LoadDvarsFromBuffer(const char *const *dvarNames, int numDvars, const char *buffer, const char *filename)
{
    for (int i = 0; i < numDvars; ++i) {
        const dvar_t *dvar = Dvar_FindByName(dvarNames[i]);
        ASSERT_MSG(dvar, "Unable to find dvar '%s'", dvarNames[i]);
        if (dvar)
            Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
    }
    Com_BeginParseSession(filename);
    const char *text = buffer;
    for (;;) {
        char name[256];
        const char *token = Com_Parse(&text);
        if (!*token)
            break;
        // The name is still needed after the next Com_Parse call, for the lookup and the warning.
        I_strlcpy(name, token, sizeof(name));
        const char *value = Com_Parse(&text);
        const dvar_t *dvar = Dvar_FindListed(dvarNames, numDvars, name);
        if (dvar)
            Dvar_SetFromStringFromSource(dvar, value, DVAR_SOURCE_INTERNAL);
        else
            Com_Printf(CON_CHANNEL_SYSTEM, "WARNING: unknown dvar '%s' in file '%s'\n", name, filename);
    }
    Com_EndParseSession();
    return 1;
}

bool Dvar_DumpDvarsToBuffer(const char *const *dvarNames, int numDvars, char *buffer, int bufferSize)
{
    int pos = 0;
    buffer[0] = 0;
    for (int i = 0; i < numDvars; ++i) {
        const dvar_t *dvar = Dvar_FindByName(dvarNames[i]);
        // On failure the lines already written stay in the buffer.
        if (!dvar)
            return false;
        if (I_snprintfAppend(buffer, bufferSize, &pos, "%s \"%s\"\n", dvarNames[i], Dvar_DisplayableValue(dvar)) < 0)
            return false;
    }
    return true;
}
