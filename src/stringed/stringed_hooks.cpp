// Languages, the localization dvars, the choice of an available language and reference lookups.
#include "stringed/stringed_hooks.h"

#include <cstring>

#include "database/db_registry.h"
#include "database/db_zones.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "stringed/stringed_ingame.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "win32/win_shared.h"

// Keeps the chosen language in the dvar loc_language and finds texts for it. SEH_InitLanguage
// registers the dvars that the other functions read; SEH_UpdateLanguageInfo then marks which
// languages are available, settles on one and has SE_LoadLanguage fill the string store. Lookups
// run from SEH_TranslateExeString through SEH_LookupString to SEH_StringEd_GetString, which asks
// either the asset database or that store. These two constants are positions in g_languages.
enum : int {
    LANGUAGE_FULLJAPANESE = 13,
    LANGUAGE_JAPANESE = 11,
};

namespace {
struct languageInfo_t {
    const char *name;
    const char *prefix;
    int available;
};
} // namespace

// The position of an entry is the number kept in loc_language, an archived dvar, so reordering the
// table would change what a saved setting means. The available flags start at 0 and are set by
// SEH_UpdateLanguageInfo.
static languageInfo_t g_languages[MAX_LANGUAGES] = {
    {"english", "en_", 0},   {"french", "fr_", 0},  {"frenchcan", "fc_", 0}, {"german", "ge_", 0},
    {"austrian", "as_", 0},  {"italian", "it_", 0}, {"spanish", "sp_", 0},   {"british", "br_", 0},
    {"russian", "ru_", 0},   {"polish", "po_", 0},  {"korean", "ko_", 0},    {"japanese", "ja_", 0},
    {"czech", "cz_", 0},     {"fulljap", "fj_", 0}, {"portuguese", "bp_", 0}, {"mexicanspanish", "ms_", 0},
};

static const dvar_t *language;
static const dvar_t *loc_language;
static const dvar_t *loc_forceEnglish;
static const dvar_t *loc_warnings;
static const dvar_t *loc_warningsAsErrors;

// Shared by all calls of SEH_TranslateExeString: an untranslated result lasts until the next
// untranslated reference overwrites it.
static char s_exeStringBuffer[TRANSLATED_MESSAGE_SIZE];

bool SEH_Warnings()
{
    return loc_warnings && Dvar_GetBool(loc_warnings);
}

bool SEH_WarningsAsErrors()
{
    return loc_warningsAsErrors && Dvar_GetBool(loc_warningsAsErrors);
}

void SEH_InitLanguage()
{
    // loc_language doubles as the mark that registration is done, so later calls just refresh the
    // "language" dvar.
    if (!loc_language) {
        language = Dvar_RegisterString("language", "", DVAR_NOFLAG, "");
        loc_language = Dvar_RegisterInt("loc_language", 0, 0, MAX_LANGUAGES - 1, DVAR_ARCHIVE | DVAR_LATCH, "Language");
        loc_forceEnglish = Dvar_RegisterBool("loc_forceEnglish", false, DVAR_ARCHIVE | DVAR_LATCH,
                                             "Force english localized strings");
        loc_warnings = Dvar_RegisterBool("loc_warnings", false, DVAR_NOFLAG, "Enable localization warnings");
        loc_warningsAsErrors = Dvar_RegisterBool("loc_warningsAsErrors", false, DVAR_NOFLAG,
                                                 "Throw an error for any unlocalized string");
    }
    SEH_UpdateCurrentLanguage();
}

void SEH_UpdateCurrentLanguage()
{
    int current = SEH_GetCurrentLanguage();
    // Entry 13 is published under the name of entry 11, so "language" reads "japanese" for both;
    // loc_language itself keeps 13.
    if (current == LANGUAGE_FULLJAPANESE)
        current = LANGUAGE_JAPANESE;
    if (language)
        Dvar_SetString(language, SEH_GetLanguageName(current));
}

int SEH_GetCurrentLanguage()
{
    if (!loc_language) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "SEH_GetCurrentLanguage called before it is initialized, returning ENGLISH\n");
        return 0;
    }
    return Dvar_GetInt(loc_language);
}

const char *SEH_GetLanguageName(int lang)
{
    // The unsigned cast covers both ends with one test: -1 becomes a huge number and falls back to
    // entry 0.
    return g_languages[(unsigned)lang < (unsigned)MAX_LANGUAGES ? lang : 0].name;
}

const char *SEH_GetLanguagePrefix(int lang)
{
    return g_languages[(unsigned)lang < (unsigned)MAX_LANGUAGES ? lang : 0].prefix;
}

int SEH_GetAvailableLanguage(int lang)
{
    if ((unsigned)lang >= (unsigned)MAX_LANGUAGES)
        lang = 0;
    for (int i = 0; i < MAX_LANGUAGES; ++i) {
        // With lang 14 and only entry 1 available, the search visits 14, 15, 0 and 1 and returns
        // 1.
        const int candidate = (lang + i) % MAX_LANGUAGES;
        if (g_languages[candidate].available)
            return candidate;
    }
    return 0;
}

// Loads the strings of an available language; whether it was handled.
static bool SEH_TryLanguage(int lang)
{
    if (!g_languages[lang].available)
        return false;
    ASSERT(loc_forceEnglish);
    const char *error = SE_LoadLanguage(loc_forceEnglish && Dvar_GetBool(loc_forceEnglish));
    // A load error is reported or raised at most; the language still counts as handled, so
    // SEH_UpdateLanguageInfo does not move on to another one.
    if (error && !Dvar_IsOnByName("fs_ignoreLocalized", false) && SEH_Warnings()) {
        if (SEH_WarningsAsErrors())
            Com_Error(ERR_LOCALIZATION, "Could not load localization strings for %s: %s", SEH_GetLanguageName(lang),
                      error);
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: Could not load localization strings for %s: %s\n",
                         SEH_GetLanguageName(lang), error);
    }
    return true;
}

bool SEH_UpdateLanguageInfo()
{
    // Error recovery can run before the file system registered the localization dvars: no
    // language has been chosen yet, so there is nothing to update.
    if (!loc_language)
        return false;
    SEH_UpdateCurrentLanguage();

    const int current = SEH_GetCurrentLanguage();
    char zoneName[64];
    char zonePath[MAX_OSPATH];
    // For language 0 in a game that is not zombies this gives "en_code_post_gfx_mp".
    I_snprintf(zoneName, sizeof(zoneName), "%scode_post_gfx%s", SEH_GetLanguagePrefix(current),
               Com_SessionMode_IsZombiesGame() ? "_zm" : "_mp");
    DB_BuildZonePath(zoneName, ".ff", sizeof(zonePath), zonePath);
    // The zone file alone is enough to accept the current language. This path returns before the
    // scan below, so the flags of the other languages keep their earlier values.
    if (Sys_FileExists(zonePath)) {
        g_languages[current].available = 1;
        if (SEH_TryLanguage(current))
            return true;
    }

    bool anyAvailable = false;
    for (int lang = 0; lang < MAX_LANGUAGES; ++lang) {
        g_languages[lang].available = FS_LanguageHasAssets(lang);
        anyAvailable = anyAvailable || g_languages[lang].available;
    }
    if (!anyAvailable)
        Com_PrintError(CON_CHANNEL_SYSTEM, "ERROR: No languages available because no localized assets were found\n");

    if (SEH_TryLanguage(current))
        return true;
    // The current language has no assets, so the first available one in table order is taken. The
    // dvars are set before each try so that they already name the language when its strings load.
    for (int lang = 0; lang < MAX_LANGUAGES; ++lang) {
        Dvar_SetInt(loc_language, lang);
        SEH_UpdateCurrentLanguage();
        if (SEH_TryLanguage(lang))
            return true;
    }
    // No language could be used: the dvars go back to entry 0 instead of staying on the last one
    // tried.
    Dvar_SetInt(loc_language, 0);
    SEH_UpdateCurrentLanguage();
    return false;
}

const char *SEH_StringEd_GetString(const char *reference)
{
    if (!Dvar_IsOnByName("useFastFile", true))
        return SE_GetString(reference);
    const XAssetHeader header = DB_FindXAssetHeader(ASSET_TYPE_LOCALIZE_ENTRY, reference, false, -1);
    return header.localize ? header.localize->value : nullptr;
}

const char *SEH_LookupString(const char *reference)
{
    // Testing the first character before the second keeps an empty reference from being read past
    // its end.
    if (!Dvar_IsOnByName("loc_translate", true) || !reference[0] || !reference[1] || reference[0] == '^')
        return reference;
    return SEH_StringEd_GetString(reference);
}

const char *SEH_TranslateExeString(const char *reference)
{
    if (const char *text = SEH_LookupString(reference))
        return text;
    if (SEH_Warnings()) {
        if (SEH_WarningsAsErrors())
            Com_Error(ERR_LOCALIZATION, "Could not translate exe string \"%s\"", reference);
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: Could not translate exe string \"%s\"\n", reference);
        // With warnings on, an unknown MENU_FOO shows up as UNLOCALIZED(MENU_FOO) between colour
        // codes; with them off, the bare key is shown.
        I_snprintf(s_exeStringBuffer, sizeof(s_exeStringBuffer), "^1UNLOCALIZED(^7%s^1)^7", reference);
    } else {
        I_strlcpy(s_exeStringBuffer, reference, sizeof(s_exeStringBuffer));
    }
    return s_exeStringBuffer;
}
