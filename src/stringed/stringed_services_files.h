#pragma once
// The languages and the localization dvars, as the file system uses them.

enum : int {
    MAX_LANGUAGES = 16,
};

// Registers the localization dvars once and takes the current language from them.
void SEH_InitLanguage();
// The value of loc_language (0 "english" before the dvars exist).
int SEH_GetCurrentLanguage();
// The language's folder name; numbers outside the table read as entry 0.
const char *SEH_GetLanguageName(int language);
const char *SEH_GetLanguagePrefix(int language);
// Marks the languages that have localized search paths.
void SEH_UpdateLanguageInfo();
bool SEH_IsLanguageAvailable(int language);
// Loads and releases the string package of the current language.
void SE_Init();
void SE_ShutDown();
