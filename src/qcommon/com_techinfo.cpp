#include "qcommon/com_techinfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qcommon/com_print.h"
#include "universal/q_shared.h"

static constexpr int TECHINFO_LINE_COUNT = 7;

// The line of a type prefix: "mc", "wc", "wpc", "wq", "wqc", "mlv" followed by '/' or '_'.
static int Com_TechInfoLineForPrefix(const char *prefix)
{
    static const char *const kinds[] = {"mc", "wc", "wpc", "wq", "wqc", "mlv"};
    for (int i = 0; i < static_cast<int>(ARRAY_COUNT(kinds)); ++i) {
        const size_t length = strlen(kinds[i]);
        if (!strncmp(prefix, kinds[i], length) && (prefix[length] == '/' || prefix[length] == '_'))
            return i + 1;
    }
    return 0;
}

// ':' becomes '@' and the separators '~', so that the name stays one file of the folder.
static void Com_TechInfoFileName(const char *materialName, char *out, int size)
{
    int i = 0;
    for (; materialName[i] && i < size - 1; ++i) {
        const char c = materialName[i];
        out[i] = c == ':' ? '@' : (c == '/' || c == '\\') ? '~' : c;
    }
    out[i] = 0;
}

// The platform prefixes in order, first without the language part, then with it when one is given.
static FILE *Com_OpenTechInfo(const char *gameDir, const char *fileName, const char *language)
{
    static const char *const platforms[] = {"pc@", "", "!ps3@", "!xenon@", "!wiiu@"};
    for (int withLanguage = 0; withLanguage < 2; ++withLanguage) {
        char languagePart[TECHINFO_NAME_SIZE];
        if (!withLanguage)
            languagePart[0] = 0;
        else if (language)
            I_snprintf(languagePart, sizeof(languagePart), "[%s]", language);
        else
            break;
        for (const char *platform : platforms) {
            char path[TECHINFO_NAME_SIZE * 2];
            I_snprintf(path, sizeof(path), "%s/share/raw/materialtechinfo/%s%s%s.materialtechinfo", gameDir, platform,
                       languagePart, fileName);
            if (FILE *file = fopen(path, "rb"))
                return file;
        }
    }
    return nullptr;
}

bool Com_RemapTechniqueSetName(const char *typePrefix, const char *materialName, char *nameBuffer,
                               const char *language, bool skip)
{
    if (skip || materialName[0] == '*')
        return true;
    const int line = Com_TechInfoLineForPrefix(typePrefix);
    char fileName[TECHINFO_NAME_SIZE];
    Com_TechInfoFileName(materialName, fileName, sizeof(fileName));
    const char *gameDir = getenv("XQ_PROJECT_GAMEDIR");
    FILE *file = Com_OpenTechInfo(gameDir ? gameDir : "", fileName, language);
    if (!file) {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: Couldn't open materialTechInfo file '%s'\n", fileName);
        return false;
    }
    // One header line, then the lines 0..6, each cut at its line end (a file written on Windows
    // ends its lines with a carriage return too).
    static_assert(TECHINFO_LINE_COUNT * TECHINFO_NAME_SIZE == 7168);
    char header[TECHINFO_NAME_SIZE];
    char lines[TECHINFO_LINE_COUNT][TECHINFO_NAME_SIZE] = {};
    if (fgets(header, sizeof(header), file)) {
        for (char(&text)[TECHINFO_NAME_SIZE] : lines) {
            if (!fgets(text, sizeof(text), file))
                break;
            text[strcspn(text, "\r\n")] = 0;
        }
    }
    fclose(file);
    I_strlcpy(nameBuffer, lines[line][0] ? lines[line] : lines[0], TECHINFO_NAME_SIZE);
    return nameBuffer[0] != 0;
}
