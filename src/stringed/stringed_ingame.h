#pragma once
// The string package: the texts of the ".str" files below "localizedstrings" for the current
// language, keyed by upper-case package name, '_' and reference (REFERENCE FOO in menu.str is
// MENU_FOO).

void SE_Init();
void SE_ShutDown();
// Empties the store for another language.
void SE_NewLanguage();
// Loads every ".str" file; null, or the first error text.
const char *SE_LoadLanguage(bool forceEnglish);
// Loads one file; null, or an error text.
const char *SE_LoadFile(const char *path, bool forceEnglish);
// The stored text of a full key, or null.
const char *SE_GetString(const char *reference);
