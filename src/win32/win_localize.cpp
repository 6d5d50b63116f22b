// Texts for the message boxes that can appear before the localized string packages load: a
// small key/value file beside the executable, read at start-up. Without it the keys are shown.
#include "win32/win_localize.h"

#include <cstdio>
#include <cstring>

#include "qcommon/com_print.h"
#include "qcommon/com_rawfile.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

enum : int {
    LOCALIZATION_BUFFER_SIZE = 4096,
};

static char s_localizationBuffer[LOCALIZATION_BUFFER_SIZE];
// The key/value pairs: the file after its first line; null without a table.
static const char *s_localizationText;

void Win_ShutdownLocalization()
{
    s_localizationText = nullptr;
}

void Win_InitLocalization(bool zombies)
{
    Win_ShutdownLocalization();
    FILE *file = FS_FileOpenReadText(zombies ? "localization_zm.txt" : "localization_mp.txt");
    if (!file)
        file = FS_FileOpenReadText("localization.txt");
    if (!file)
        return;
    // The file lies beside the executable, for anyone to edit: a longer one is read in part.
    const int size = FS_FileGetLength(file);
    if (size >= LOCALIZATION_BUFFER_SIZE)
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: localization file of %i bytes: only the first %i are read\n",
                         size, LOCALIZATION_BUFFER_SIZE - 1);
    const unsigned int read = FS_FileRead(s_localizationBuffer, LOCALIZATION_BUFFER_SIZE - 1, file);
    FS_FileClose(file);
    if (read == 0)
        return;
    s_localizationBuffer[read] = 0;
    const char *lineBreak = std::strchr(s_localizationBuffer, '\n');
    if (!lineBreak)
        return;
    s_localizationText = lineBreak + 1;
}

const char *Win_LocalizeText(const char *key)
{
    if (!s_localizationText)
        return va("%s", key);
    const char *result = key;
    const char *text = s_localizationText;
    Com_BeginParseSession("localization");
    for (;;) {
        // What the file lacks is reported, not asserted: its text is not ours.
        const char *token = Com_Parse(&text);
        if (!text) {
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "unlocalized: %s\n", key);
            break;
        }
        const bool match = std::strcmp(token, key) == 0;
        const char *value = Com_Parse(&text);
        if (!text) {
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "missing value: %s\n", key);
            break;
        }
        if (match) {
            result = value;
            break;
        }
    }
    const char *copy = va("%s", result);
    Com_EndParseSession();
    return copy;
}

const char *Win_GetLanguage()
{
    return "english";
}
