/*
 * Keeps the fixed table of languages and the dvars that choose among them. SEH_InitLanguage
 * registers the dvars and comes first; the current language is then the number in loc_language,
 * which indexes g_languages, and the name and prefix lookups turn such a number into text. Whether
 * a language has assets is a separate mark, fetched from the file system by SEH_UpdateLanguageInfo
 * and 0 until then.
 */
#include "stringed/stringed_services_files.h"

#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"

namespace {
struct languageInfo_t {
    const char *name;
    const char *prefix;
    int available;
};
} // namespace

// The row order gives loc_language its meaning, and that dvar is archived: moving a row would make
// a saved number select another language.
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

void SEH_InitLanguage()
{
    // loc_language doubles as the mark that registration is done; a later call only refreshes the
    // language dvar from the number.
    if (!loc_language) {
        language = Dvar_RegisterString("language", "", DVAR_NOFLAG, "");
        loc_language = Dvar_RegisterInt("loc_language", 0, 0, MAX_LANGUAGES - 1, DVAR_ARCHIVE | DVAR_LATCH, "Language");
        loc_forceEnglish = Dvar_RegisterBool("loc_forceEnglish", false, DVAR_ARCHIVE | DVAR_LATCH,
                                             "Force english localized strings");
        loc_warnings = Dvar_RegisterBool("loc_warnings", false, DVAR_NOFLAG, "Enable localization warnings");
        loc_warningsAsErrors = Dvar_RegisterBool("loc_warningsAsErrors", false, DVAR_NOFLAG,
                                                 "Throw an error for any unlocalized string");
    }
    Dvar_SetString(language, SEH_GetLanguageName(Dvar_GetInt(loc_language)));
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
    // The unsigned cast folds both range checks into one: -1 becomes a huge number, fails the test
    // and reads row 0.
    return g_languages[(unsigned)lang < (unsigned)MAX_LANGUAGES ? lang : 0].name;
}

const char *SEH_GetLanguagePrefix(int lang)
{
    return g_languages[(unsigned)lang < (unsigned)MAX_LANGUAGES ? lang : 0].prefix;
}

void SEH_UpdateLanguageInfo()
{
    for (int i = 0; i < MAX_LANGUAGES; ++i)
        g_languages[i].available = FS_LanguageHasAssets(i);
}

bool SEH_IsLanguageAvailable(int lang)
{
    return (unsigned)lang < (unsigned)MAX_LANGUAGES && g_languages[lang].available;
}

// No string packages are loaded by the file system's neighbours yet.
void SE_Init()
{
}

void SE_ShutDown()
{
}
