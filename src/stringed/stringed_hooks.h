#pragma once
// Localization: the 16 languages and their dvars, the choice of an available language, the
// lookup of a reference in the current language, and the translation of whole messages
// (control bytes, numbered arguments, key-binding directives).

#include <cstdint>

enum : int {
    MAX_LANGUAGES = 16,
    LANGUAGE_KOREAN = 10,
    TRANSLATED_MESSAGE_SIZE = 1024,
};

// Control bytes of a message: the following segments are references, literal text; the next
// segment's "&&n" markers are not markers.
enum : char {
    LOC_CTRL_TRANSLATE = 0x14,
    LOC_CTRL_LITERAL = 0x15,
    LOC_CTRL_ESCAPE = 0x16,
};

// Languages and dvars
// Registers the localization dvars once, then takes the current language from them.
void SEH_InitLanguage();
// Sets the dvar "language" to the current language's name.
void SEH_UpdateCurrentLanguage();
// The value of loc_language (0 "english", with a warning, before the dvars exist).
int SEH_GetCurrentLanguage();
// Name and file prefix; numbers outside the table read as entry 0.
const char *SEH_GetLanguageName(int language);
const char *SEH_GetLanguagePrefix(int language);
// language when it is available, else the next available one after it (wrapping), else 0.
int SEH_GetAvailableLanguage(int language);
// Chooses an available language and loads its strings; whether a language was handled.
bool SEH_UpdateLanguageInfo();

// "loc_warnings" and "loc_warningsAsErrors" (false before they are registered).
bool SEH_Warnings();
bool SEH_WarningsAsErrors();

// Lookups
// The text of a full key (such as MENU_FOO) in the current language; null when unknown.
const char *SEH_StringEd_GetString(const char *reference);
// As above, but references that are off, shorter than 2 characters or colour codes come back as they are.
const char *SEH_LookupString(const char *reference);
// An engine string: the text, or a marked (or plain) copy of the reference when unknown.
const char *SEH_TranslateExeString(const char *reference);

// Translation. Results live in 10 rotating buffers of 1,024 bytes.
// Mode 1 (error messages) gives null for an untranslatable reference and never raises.
const char *SEH_TranslateMessage(const char *message, const char *messageType, int mode);
// One reference's text into out (1,024 bytes); false only in mode 1 for an unknown reference.
bool SEH_GetLocalizedTokenReference(const char *token, const char *messageType, char *out, int mode);
// The key text for a directive (dest holds 256 bytes).
void SEH_GetBindingForDirective(char *dest, int localClientNum, const char *directive);
// What replaces one directive: this module's lookup, or the client game's own order of lookups.
using SEH_DirectiveLookup = void (*)(char *dest, int localClientNum, const char *directive);
// Translates (mode 0) into finalString and replaces every key-binding directive "[{...}]".
void SEH_LocalizeTextMessage(int localClientNum, const char *message, const char *messageType, char *finalString,
                             int finalSize, SEH_DirectiveLookup lookup = SEH_GetBindingForDirective);
// Copies translated text into out (1,024 bytes) and replaces its directives; 0 when the text is too long.
int SEH_ReplaceDirectivesInString(int localClientNum, const char *text, char *out);
// Replaces the first directive at or after *searchPos; true when one was replaced.
bool SEH_ReplaceDirective(int *searchPos, char *dstString, int localClientNum, int *dstLen, int size,
                          SEH_DirectiveLookup lookup = SEH_GetBindingForDirective);

// Display letters: one-, two- and three-byte UTF-8 sequences; anything else is one byte.
unsigned int SEH_DecodeLetter(unsigned char b0, unsigned char b1, unsigned char b2, int *lengthOut);
unsigned int SEH_ReadCharFromString(const char **cursor);
// Letters shown, not counting line breaks and "^digit" colour codes.
int SEH_Utf8VisibleLength(const char *text);
