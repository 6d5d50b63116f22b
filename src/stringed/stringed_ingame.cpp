// The string package: loading ".str" files into one ordered store for the current language.
#include "stringed/stringed_ingame.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_shared.h"

// Fills and serves one map from keys such as MENU_FOO to their text. After SE_Init,
// SE_LoadLanguage empties the map and walks the "localizedstrings" folder; SE_LoadFile cuts each
// file into lines and SE_ParseLine stores what they hold in TheStringPackage, where SE_GetString
// finds it. The loading functions return null on success or a pointer into s_seErrorText, which
// the next error overwrites. The first error ends the walk, and entries stored before it remain.
enum : int {
    SE_MAX_LINE = 16384,
    SE_MAX_LANGUAGE_NAME = 1024,
    SE_MAX_PATH = 64,
    SE_ERROR_SIZE = 2048,
};

namespace {
// The store's nodes live in the zone heap.
template <class T> struct SE_ZoneAllocator {
    using value_type = T;
    SE_ZoneAllocator() = default;
    // std::map allocates its own node type rather than value_type, so it has to convert this
    // allocator to one for another type.
    template <class U> SE_ZoneAllocator(const SE_ZoneAllocator<U> &) {}
    T *allocate(size_t n)
    {
        return static_cast<T *>(Z_Malloc(static_cast<int>(n * sizeof(T)), "mapStringEntries_t", TRACK_LOCALIZATION));
    }
    void deallocate(T *p, size_t) { Z_Free(p, TRACK_LOCALIZATION); }
    // The allocator has no state, so memory taken through one copy may be freed through another.
    template <class U> bool operator==(const SE_ZoneAllocator<U> &) const { return true; }
    template <class U> bool operator!=(const SE_ZoneAllocator<U> &) const { return false; }
};

// Compares the characters; the default order for pointers would compare addresses, and a caller's
// key would not match the stored copy. Case counts.
struct SE_KeyLess {
    bool operator()(const char *a, const char *b) const { return strcmp(a, b) < 0; }
};

// Keys and texts are separate zone copies that the map does not free itself; SE_ClearEntries has
// to do it.
typedef std::map<const char *, char *, SE_KeyLess, SE_ZoneAllocator<std::pair<const char *const, char *>>>
    mapStringEntries_t;

struct CStringEdPackage {
    // Cleared at the start of each file and set by its ENDMARKER line; SE_LoadFile reports a file
    // without one as truncated.
    int endMarkerSeen;
    // Owned zone copy, never null once SE_ResetPackageState has run; empty means no REFERENCE line
    // has been read yet.
    char *currentReference;
    // Owned copy of the latest LANG_ENGLISH text, which "#same" in another language repeats.
    char *lastEnglishText;
    char packageName[SE_MAX_PATH];
    mapStringEntries_t m_StringEntries;
};
} // namespace

static CStringEdPackage *TheStringPackage;
static char s_seErrorText[SE_ERROR_SIZE];

static char *SE_CopyText(const char *text)
{
    const int length = static_cast<int>(strlen(text));
    char *copy = static_cast<char *>(Z_Malloc(length + 1, "CStringEdPackage", TRACK_LOCALIZATION));
    memcpy(copy, text, static_cast<size_t>(length) + 1);
    return copy;
}

static void SE_ReplaceText(char **slot, const char *text)
{
    // The copy is made before the old text is freed, so text may point into the old one.
    char *copy = SE_CopyText(text);
    if (*slot)
        Z_Free(*slot, TRACK_LOCALIZATION);
    *slot = copy;
}

static void SE_ClearEntries(CStringEdPackage *package)
{
    // The nodes hold freed keys until clear() runs, so no lookup may come in between.
    for (auto &entry : package->m_StringEntries) {
        Z_Free(const_cast<char *>(entry.first), TRACK_LOCALIZATION);
        Z_Free(entry.second, TRACK_LOCALIZATION);
    }
    package->m_StringEntries.clear();
}

static void SE_ResetPackageState(CStringEdPackage *package)
{
    package->endMarkerSeen = 0;
    SE_ReplaceText(&package->currentReference, "");
    SE_ReplaceText(&package->lastEnglishText, "");
    package->packageName[0] = 0;
}

void SE_Init()
{
    ASSERT(!TheStringPackage);
    if (TheStringPackage)
        return;
    void *memory = Z_Malloc(sizeof(CStringEdPackage), "CStringEdPackage", TRACK_LOCALIZATION);
    // The empty parentheses zero the members first; without them the two text pointers would be
    // indeterminate, and SE_ReplaceText would try to free them.
    TheStringPackage = new (memory) CStringEdPackage();
    SE_ResetPackageState(TheStringPackage);
}

void SE_ShutDown()
{
    if (!TheStringPackage)
        return;
    // Entries go first, while the map can still be walked. The destructor is called by hand
    // because the object was built in zone memory with placement new.
    SE_ClearEntries(TheStringPackage);
    Z_Free(TheStringPackage->currentReference, TRACK_LOCALIZATION);
    Z_Free(TheStringPackage->lastEnglishText, TRACK_LOCALIZATION);
    TheStringPackage->~CStringEdPackage();
    Z_Free(TheStringPackage, TRACK_LOCALIZATION);
    TheStringPackage = nullptr;
}

void SE_NewLanguage()
{
    ASSERT(TheStringPackage);
    if (!TheStringPackage)
        return;
    SE_ClearEntries(TheStringPackage);
    SE_ResetPackageState(TheStringPackage);
}

// The text belongs to the store: it goes away when the key gets a new text, a language is loaded
// or the store shuts down. A reference that was declared without text gives "", not null.
const char *SE_GetString(const char *reference)
{
    if (!TheStringPackage)
        return nullptr;
    const auto found = TheStringPackage->m_StringEntries.find(reference);
    return found == TheStringPackage->m_StringEntries.end() ? nullptr : found->second;
}

// Stores text under the key; a text stored later for the same key replaces the earlier one.
static void SE_SetString(CStringEdPackage *package, const char *key, const char *text)
{
    const auto found = package->m_StringEntries.find(key);
    if (found != package->m_StringEntries.end()) {
        SE_ReplaceText(&found->second, text);
        return;
    }
    package->m_StringEntries.emplace(SE_CopyText(key), SE_CopyText(text));
}

static const char *SE_FormatError(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Writes into the one shared buffer, so no argument may point into s_seErrorText.
static const char *SE_FormatError(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(s_seErrorText, sizeof(s_seErrorText), format, args);
    va_end(args);
    return s_seErrorText;
}

static bool SE_IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

static bool SE_IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

static void SE_TrimTrailingWhite(char *line)
{
    int length = static_cast<int>(strlen(line));
    while (length && SE_IsWhite(line[length - 1]))
        line[--length] = 0;
}

// Cuts a "//" comment that is not inside a quoted text.
static void SE_StripComment(char *line)
{
    // An odd count means the position is inside quotes. In LANG_ENGLISH "a//b" // note, the first
    // pair of slashes comes after one quote and stays; the second comes after two and is cut.
    int quotes = 0;
    for (char *p = line; *p; ++p) {
        if (*p == '"') {
            ++quotes;
        } else if (p[0] == '/' && p[1] == '/' && !(quotes & 1)) {
            *p = 0;
            SE_TrimTrailingWhite(line);
            return;
        }
    }
}

// Blanks and one pair of enclosing quotes are dropped from a value.
static void SE_ReadValue(const char *in, char *out, int outSize)
{
    while (SE_IsBlank(*in))
        ++in;
    if (*in == '"')
        ++in;
    I_strlcpy(out, in, outSize);
    int length = static_cast<int>(strlen(out));
    // Blanks are trimmed before the closing quote is dropped and not again after it, so blanks
    // inside the quotes survive: "Go " keeps its last space.
    while (length && SE_IsBlank(out[length - 1]))
        out[--length] = 0;
    if (length && out[length - 1] == '"')
        out[--length] = 0;
}

// Every "&&" is followed by a digit and no digit occurs twice.
static bool SE_IsValidFormat(const char *text)
{
    bool seen[10] = {};
    for (const char *p = text; *p; ++p) {
        if (p[0] != '&' || p[1] != '&')
            continue;
        // "&&1 of &&2" passes, while "&&1 &&1" and "&&x" are refused. At the end of the text p[2]
        // is the terminator, which is not a digit.
        if (!I_isdigit(p[2]))
            return false;
        const int digit = p[2] - '0';
        if (seen[digit])
            return false;
        seen[digit] = true;
        p += 2;
    }
    return true;
}

static void SE_ConvertNewlines(char *text)
{
    // Works in place: two characters become one, so out never gets ahead of in.
    char *out = text;
    for (const char *in = text; *in; ++in) {
        if (in[0] == '\\' && in[1] == 'n') {
            *out++ = '\n';
            ++in;
        } else {
            *out++ = *in;
        }
    }
    *out = 0;
}

// The path "localizedstrings/menu-extra.str" gives MENU: the folder, the extension from the last
// dot and all from the first dash are cut. Files that differ only after the dash therefore share
// one key prefix.
static void SE_SetPackageName(CStringEdPackage *package, const char *path)
{
    const char *base = path;
    for (const char *p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            base = p + 1;
    }
    I_strlcpy(package->packageName, base, sizeof(package->packageName));
    if (char *dot = strrchr(package->packageName, '.'))
        *dot = 0;
    if (char *dash = strchr(package->packageName, '-'))
        *dash = 0;
    I_strupr(package->packageName);
}

static const char *SE_SkipByteOrderMark(const char *text, int length)
{
    const unsigned char *b = reinterpret_cast<const unsigned char *>(text);
    // The four-byte marks are tested first, because FF FE 00 00 also begins with the two-byte mark
    // FF FE.
    if (length >= 4 && ((b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) ||
                        (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)))
        return text + 4;
    if (length >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return text + 3;
    if (length >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE)))
        return text + 2;
    return text;
}

// One line of a ".str" file; null or the error text.
static const char *SE_ParseLine(CStringEdPackage *package, char *line, bool forceEnglish)
{
    // "LANG_" and a language name of at most 1,023 characters is the longest keyword.
    char keyword[SE_MAX_LANGUAGE_NAME + 8];
    int keywordLength = 0;
    // A line that begins with a blank gives an empty keyword and ends in the unknown-keyword
    // error, so keywords must stand at the very start.
    while (line[keywordLength] && !SE_IsBlank(line[keywordLength]))
        ++keywordLength;
    const int keywordCopy = keywordLength < static_cast<int>(sizeof(keyword)) ? keywordLength
                                                                                : static_cast<int>(sizeof(keyword)) - 1;
    memcpy(keyword, line, static_cast<size_t>(keywordCopy));
    keyword[keywordCopy] = 0;

    char value[SE_MAX_LINE];
    SE_ReadValue(line + keywordLength, value, sizeof(value));
    // Room for the longest package name, the underscore and the longest value, so a key is not
    // cut.
    char key[SE_MAX_PATH + 1 + SE_MAX_LINE];

    if (!I_stricmp(keyword, "VERSION")) {
        const int version = atoi(value);
        if (version != 1)
            return SE_FormatError("Unexpected version number %d, expecting %d!", version, 1);
        return nullptr;
    }
    if (!I_stricmp(keyword, "CONFIG") || !I_stricmp(keyword, "FILENOTES") || !I_stricmp(keyword, "NOTES") ||
        !I_stricmp(keyword, "FLAGS"))
        return nullptr;
    if (!I_stricmp(keyword, "REFERENCE")) {
        I_snprintf(key, sizeof(key), "%s_%s", package->packageName, value);
        // The empty text makes the key known even if no LANG_ line follows. A text already stored
        // by an earlier file is left alone.
        if (!SE_GetString(key))
            SE_SetString(package, key, "");
        SE_ReplaceText(&package->currentReference, value);
        return nullptr;
    }
    if (!I_stricmp(keyword, "ENDMARKER")) {
        package->endMarkerSeen = 1;
        return nullptr;
    }
    if (!I_strnicmp(keyword, "LANG_", 5)) {
        if (!package->currentReference[0])
            return SE_FormatError("Error parsing file: Unexpected \"LANG_\"");
        const char *language = keyword + 5;
        // Each backslash and n pair becomes a real line break before the text is checked and
        // stored.
        SE_ConvertNewlines(value);
        if (!SE_IsValidFormat(value))
            return SE_FormatError("Illegal string format \"%s\"", value);
        I_snprintf(key, sizeof(key), "%s_%s", package->packageName, package->currentReference);
        // English text is stored even when another language is wanted, so it remains as the
        // fallback where no translation follows.
        if (!I_stricmp(language, "english")) {
            SE_SetString(package, key, value);
            SE_ReplaceText(&package->lastEnglishText, value);
        } else if (!forceEnglish) {
            // A translation replaces the English text under the same key, and the last one read
            // wins. "#same" after LANG_ENGLISH "Go" stores "Go", so the English line has to come
            // first. With forceEnglish the text has been checked but is not stored.
            SE_SetString(package, key, !I_stricmp(value, "#same") ? package->lastEnglishText : value);
        }
        return nullptr;
    }
    return SE_FormatError("Unknown keyword at linestart: \"%s\"", line);
}

const char *SE_LoadFile(const char *path, bool forceEnglish)
{
    ASSERT(TheStringPackage);
    if (!TheStringPackage)
        return SE_FormatError("Unable to load \"%s\"!", path);
    void *buffer = nullptr;
    const int length = FS_ReadFile(path, &buffer);
    // An empty file counts as a failure too, and a buffer that came with it still has to be freed.
    if (length <= 0) {
        if (buffer)
            FS_FreeFile(buffer);
        return SE_FormatError("Unable to load \"%s\"!", path);
    }

    CStringEdPackage *package = TheStringPackage;
    const char *data = static_cast<const char *>(buffer);
    const char *end = data + length;
    const char *pos = SE_SkipByteOrderMark(data, length);
    SE_SetPackageName(package, path);
    package->endMarkerSeen = 0;
    // A text line needs a reference of its own file, not the last one of the file before.
    SE_ReplaceText(&package->currentReference, "");

    char line[SE_MAX_LINE];
    const char *error = nullptr;
    while (pos < end && !error) {
        int lineLength = 0;
        while (pos < end && *pos != '\n') {
            // Characters beyond the buffer are dropped while pos moves on, so the next line still
            // starts in the right place.
            if (lineLength < SE_MAX_LINE - 1)
                line[lineLength++] = *pos;
            ++pos;
        }
        line[lineLength] = 0;
        while (pos < end && (*pos == '\r' || *pos == '\n'))
            ++pos;
        // Lines are split at the line feed alone, so a carriage return before it is still there
        // and is removed here.
        SE_TrimTrailingWhite(line);
        SE_StripComment(line);
        if (!line[0])
            continue;
        if (const char *lineError = SE_ParseLine(package, line, forceEnglish)) {
            // lineError points into s_seErrorText, the buffer SE_FormatError is about to write, so
            // it is copied out before the path is added.
            char text[SE_ERROR_SIZE];
            I_strlcpy(text, lineError, sizeof(text));
            error = SE_FormatError("%s in %s", text, path);
        }
    }
    // The store holds its own copies, so the file can go before either result is returned.
    FS_FreeFile(buffer);
    if (error)
        return error;
    if (!package->endMarkerSeen)
        return SE_FormatError("Truncated file, failed to find \"%s\" at file end in file %s", "ENDMARKER", path);
    return nullptr;
}

static const char *SE_PathTooLong(const char *folder, const char *name)
{
    return SE_FormatError("Localized string path \"%s/%s\" is longer than %i characters", folder, name,
                          SE_MAX_PATH - 1);
}

// Loads the ".str" files below folder: those of its sub-folders first, then its own. A file
// path that does not fit the loader's path buffer is refused by name rather than cut.
static const char *SE_LoadFolder(const char *folder, bool forceEnglish)
{
    const char *error = nullptr;
    int folderCount = 0;
    const char **folders = FS_ListFiles(folder, "/", 1, &folderCount);
    for (int i = 0; i < folderCount && !error; ++i) {
        // Names starting with a dot are skipped; following "." or ".." would make the recursion go
        // round in circles.
        if (!folders[i][0] || folders[i][0] == '.')
            continue;
        char subFolder[MAX_OSPATH];
        if (I_snprintf(subFolder, sizeof(subFolder), "%s/%s", folder, folders[i]) < 0)
            error = SE_PathTooLong(folder, folders[i]);
        else
            error = SE_LoadFolder(subFolder, forceEnglish);
    }
    // The list is freed before the error is looked at, so both ways out release it.
    Sys_FreeFileList(folders);
    if (error)
        return error;

    // Files of this folder load after those below it, so their texts replace those stored under
    // the same keys.
    int fileCount = 0;
    const char **files = FS_ListFiles(folder, "str", 1, &fileCount);
    for (int i = 0; i < fileCount && !error; ++i) {
        char path[SE_MAX_PATH];
        if (I_snprintf(path, sizeof(path), "%s/%s", folder, files[i]) < 0)
            error = SE_PathTooLong(folder, files[i]);
        else
            error = SE_LoadFile(path, forceEnglish);
    }
    Sys_FreeFileList(files);
    return error;
}

const char *SE_LoadLanguage(bool forceEnglish)
{
    // The old strings go before the new ones are read, so a failed load does not bring them back.
    SE_NewLanguage();
    return SE_LoadFolder("localizedstrings", forceEnglish);
}
