/*
 * Moves groups of dvar values in and out of two carriers, length-prefixed records in a memory file
 * and quoted text lines. Loading from a memory file goes record by record: lengths are checked
 * before the bytes are read, names are checked before they are looked up, and then an existing
 * dvar is set or a new one is registered. Loading from text first resets the listed dvars, so
 * those the text leaves out end at their reset values. Both loaders set values with the internal
 * source.
 */
#include "qcommon/dvar_blocks.h"

#include <cstring>

#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_local.h"
#include "universal/assertive.h"
#include "universal/memfile.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

// A read that ran past the end of the block yields zeros: stop instead of applying them.
static void Dvar_CheckBlockRead(const MemoryFile *memFile)
{
    if (memFile->memoryOverflow)
        Com_Error(ERR_DROP, "Trying to read corrupted file");
}

// The length is signed because a negative name length marks the end of the records. The overflow
// check comes before the return, so a zero from a truncated block is not taken for an empty
// string.
static int32_t Dvar_ReadBlockLength(MemoryFile *memFile)
{
    int32_t length;
    MemFile_ReadData(memFile, sizeof(length), &length);
    Dvar_CheckBlockRead(memFile);
    return length;
}

void Dvar_LoadDvarsFromMemFile(MemoryFile *memFile, uint32_t addFlags)
{
    char name[SAVE_STRING_MAX_SIZE];
    char value[SAVE_STRING_MAX_SIZE];
    for (;;) {
        const int32_t nameLength = Dvar_ReadBlockLength(memFile);
        if (nameLength < 0)
            return;
        // A length of 1023 is the longest accepted: it leaves the last byte of the buffer for the
        // terminator written below.
        if (nameLength >= SAVE_STRING_MAX_SIZE)
            Com_Error(ERR_DROP, "SAVE_STRING_MAX_SIZE exceeded in save game (%d)", nameLength);
        MemFile_ReadData(memFile, nameLength, name);
        Dvar_CheckBlockRead(memFile);
        name[nameLength] = 0;

        const int32_t valueLength = Dvar_ReadBlockLength(memFile);
        // A negative length ends the list only in place of a name; in place of a value it means a
        // damaged record.
        if (valueLength < 0 || valueLength >= SAVE_STRING_MAX_SIZE)
            Com_Error(ERR_DROP, "SAVE_STRING_MAX_SIZE exceeded in save game '%s' (%d)", name, valueLength);
        MemFile_ReadData(memFile, valueLength, value);
        Dvar_CheckBlockRead(memFile);
        value[valueLength] = 0;

        // A name holding a NUL, a blank or any other character no dvar name has is skipped.
        if (Dvar_RefuseInvalidName(name, nameLength))
            continue;
        // An existing dvar keeps its type, and the text is converted to it. addFlags is joined to
        // its flags and removes none.
        if (const dvar_t *dvar = Dvar_FindByName(name)) {
            Dvar_SetFromStringFromSource(dvar, value, DVAR_SOURCE_INTERNAL);
            Dvar_AddFlags(dvar, addFlags);
            continue;
        }
        // Full store: a save must not be able to end the process through a fatal registration.
        if (Dvar_GetCount() >= DVAR_COUNT)
            Com_Error(ERR_DROP, "Can't create dvar '%s' from save game: %i dvars already exist", name,
                      static_cast<int>(DVAR_COUNT));
        Dvar_RegisterExternalFromText(name, value, addFlags);
    }
}

void Dvar_LoadDvars(MemoryFile *memFile)
{
    ASSERT((memFile));
    Dvar_LoadDvarsFromMemFile(memFile, 0);
}

void Dvar_LoadDvarsAsSaved(MemoryFile *memFile)
{
    ASSERT((memFile));
    Dvar_LoadDvarsFromMemFile(memFile, DVAR_LOADED_FROM_SAVE);
}

// Lines are added whole or not at all: on false the buffer still holds the earlier lines, properly
// terminated.
bool Dvar_WriteNamedToBuffer(const char *const *names, int count, char *buffer, int bufferSize)
{
    int used = 0;
    if (bufferSize > 0)
        buffer[0] = 0;
    for (int i = 0; i < count; ++i) {
        const dvar_t *dvar = Dvar_FindByName(names[i]);
        ASSERT_MSG(dvar, "Unable to find dvar '%s'", names[i]);
        if (!dvar)
            continue;
        const char *line = va("%s \"%s\"\n", Dvar_GetName(dvar), Dvar_ValueToString(dvar, Dvar_GetCurrent(dvar)));
        const int length = static_cast<int>(strlen(line));
        // Equality fails too, since the terminator needs a byte: with a 16-byte buffer a first
        // line of 15 characters fits and one of 16 does not.
        if (used + length >= bufferSize)
            return false;
        memcpy(buffer + used, line, static_cast<size_t>(length) + 1);
        used += length;
    }
    return true;
}

// Ignores case and returns the first match, so in a list with duplicates only the first entry
// would be marked as read.
static int Dvar_FindListedName(const char *const *names, int count, const char *name)
{
    for (int i = 0; i < count; ++i) {
        if (!I_stricmp(names[i], name))
            return i;
    }
    return -1;
}

bool Dvar_LoadFromText(const char *const *names, const bool *optional, int count, const char *text, const char *fileName)
{
    // Static to keep 16,384 flags off the stack. The calls share it, so two loads must not run at
    // the same time.
    static bool s_wasRead[DVAR_TEXT_MAX_NAMES + 1];
    ASSERT_MSG(count <= DVAR_TEXT_MAX_NAMES, "count %i exceeds %i", count, static_cast<int>(DVAR_TEXT_MAX_NAMES));
    if (count > DVAR_TEXT_MAX_NAMES)
        count = DVAR_TEXT_MAX_NAMES;
    memset(s_wasRead, 0, sizeof(s_wasRead[0]) * static_cast<size_t>(count));

    for (int i = 0; i < count; ++i) {
        const dvar_t *dvar = Dvar_FindByName(names[i]);
        ASSERT_MSG(dvar, "Unable to find dvar '%s'", names[i]);
        if (dvar)
            Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
    }

    Com_BeginParseSession(fileName);
    for (;;) {
        const char *token = Com_Parse(&text);
        if (!*token)
            break;
        char name[256];
        // The name is copied before the value is parsed, because the next parse may reuse the
        // token's storage.
        I_strlcpy(name, token, sizeof(name));
        const int index = Dvar_FindListedName(names, count, name);
        if (index < 0) {
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: unknown dvar '%s' in file '%s'\n", name, fileName);
        } else {
            const char *value = Com_ParseOnLine(&text);
            if (const dvar_t *dvar = Dvar_FindByName(names[index]))
                Dvar_SetFromStringFromSource(dvar, value, DVAR_SOURCE_INTERNAL);
            // Marked even when the dvar was not found: the flag records that the text named it. A
            // name that appears twice takes the later value.
            s_wasRead[index] = true;
        }
        Com_SkipRestOfLine(&text);
        if (!text)
            break;
    }
    Com_EndParseSession();

    // Without the optional flags no name is required, so a text that sets nothing still succeeds.
    if (!optional)
        return true;
    bool headerPrinted = false;
    for (int i = 0; i < count; ++i) {
        if (s_wasRead[i] || optional[i])
            continue;
        if (!headerPrinted) {
            Com_PrintError(CON_CHANNEL_SYSTEM, "ERROR: the following dvars were not specified in file '%s'\n",
                           fileName);
            headerPrinted = true;
        }
        Com_PrintError(CON_CHANNEL_SYSTEM, "  %s\n", names[i]);
    }
    return !headerPrinted;
}

bool Dvar_LoadListedFromText(const char *const *names, int count, const char *text, const char *fileName)
{
    return Dvar_LoadFromText(names, nullptr, count, text, fileName);
}
