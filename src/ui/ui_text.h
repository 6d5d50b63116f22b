#pragma once
// The menu system's text services: translation of references, "&&1".."&&9" argument markers,
// fixed number and time formats, ordinals, months, upper case and the clan-tag rules.
#include <cstdint>

enum : int {
    UI_MAX_SUBSTITUTION_ARGS = 9,
    UI_TRANSLATE_BUFFER_SIZE = 1024,
};

struct UI_SubstitutionArgs {
    int32_t argCount;
    const char *args[UI_MAX_SUBSTITUTION_ARGS];
};

// The localized text; a leading 0x15 marks literal text. Static buffer (overwritten by the next call).
const char *UI_TranslateString(const char *reference);
// Expansions through va (valid for the next three va texts of the thread).
const char *UI_SubstituteStringArgs(const char *source, int argCount, const char *const *args);
const char *UI_SubstituteIntArgs(const char *source, int argCount, const int *args);
const char *UI_FormatWithStringArg(const char *source, const char *arg);
const char *UI_FormatWithIntArg(const char *source, int arg);
void UI_SubstituteArgsInto(const char *source, const UI_SubstitutionArgs *arguments, char *out, int outSize);

void UI_FormatNumberWithCommas(char *out, int outSize, uint64_t value);
void UI_FormatTimeDisplay(int seconds, char *out, int maxChars);
// The translated ordinal of 1..12; "" after a warning for other numbers.
const char *UI_GetOrdinalText(int n);
// The month's reference (untranslated); "" after a warning outside 0..11.
const char *UI_GetMonthAbbrevReference(int month);
// The twelve month references, January first.
extern const char *const MonthAbbrev[12];
const char *UI_ToUpperUtf8(const char *text);

// Why a playlist (0..199) is locked, by lock state; "" after a warning for an unknown state.
const char *UI_GetPlaylistLockText(int localClientNum, int playlistId, int lockState);
const char *UI_GetPlaylistRankLockText(int localClientNum, int playlistId);
const char *UI_GetPlaylistPrestigeLockText(int localClientNum, int playlistId);

// Clan tags
bool UI_IsReservedClanTag(const char *tag);
bool UI_IsClanTagAllowed(int controllerIndex, const char *tag);
// Writes the tag into the controller's stats; the client then takes the online clan name in its
// place (refused names clear it). An empty text does nothing.
void UI_SetClanTag(int controllerIndex, const char *text);
// Rewrites the stats clan tag from the online clan name, keeping letters and digits ('^' becomes a
// blank).
void UI_RefreshStatsClanTag(int controllerIndex, const char *clanName);

// The UI start-up's console commands "setClanName", "checkClanName" and "loadMaps".
void UI_AddCommands();
void UI_RemoveCommands();

// The name or glyph reference of a movement-stick or gamepad command ("+movestick", "+lookstick",
// "+lsleft" and the like) on the current input device; false when it has none.
bool UI_GetStickOrGlyphName(int localClientNum, const char *command, char *out, int outSize);
// Outside Korean, late in each second (above 800 ms), the bytes 16 and 17 become 188 and 189.
void UI_ApplyBlinkGlyphs(char *text, int size);
