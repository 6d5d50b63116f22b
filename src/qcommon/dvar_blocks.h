#pragma once
// Sets of dvar values carried with other data: name/value records in the memory files of saved
// and migrated states, and "name \"value\"" text lines kept by demos, the renderer and the
// shell-shock files.
#include <cstdint>

struct MemoryFile;

enum : int {
    SAVE_STRING_MAX_SIZE = 1024,
    DVAR_TEXT_MAX_NAMES = 16383,
};

// Reads name/value records until a negative name length; existing dvars take the value and
// addFlags, unknown names become external string dvars.
void Dvar_LoadDvarsFromMemFile(MemoryFile *memFile, uint32_t addFlags);
void Dvar_LoadDvars(MemoryFile *memFile);
// The same, marking the dvars DVAR_LOADED_FROM_SAVE.
void Dvar_LoadDvarsAsSaved(MemoryFile *memFile);

// Writes "%s \"%s\"\n" for each named dvar; false as soon as a line does not fit.
bool Dvar_WriteNamedToBuffer(const char *const *names, int count, char *buffer, int bufferSize);
// Resets the listed dvars, then sets those the text names. With optional (one flag per name),
// every name neither read nor optional is reported and makes the result false.
bool Dvar_LoadFromText(const char *const *names, const bool *optional, int count, const char *text, const char *fileName);
bool Dvar_LoadListedFromText(const char *const *names, int count, const char *text, const char *fileName);
