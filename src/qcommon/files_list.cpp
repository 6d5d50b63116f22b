// Listing: the files (or folders) with an extension below a path across the search list,
// merged from packs and directories with each name once, in a user hunk of their own.
#include <cstring>

#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "qcommon/files_local.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_memory.h"
#include "universal/hunk_user.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_shared.h"

// Builds a list of names by walking a chain of search paths, taking matches from pack entries and
// from directories on disk. FS_ListFilteredFiles does the walk; the other listing functions choose
// its chain or reshape its result. Names go into a FileListBuilder in search order, so the
// spelling found first is kept. A non-empty result owns its memory, and the callers here give it
// back through Sys_FreeFileList once they have used the names.
enum : int {
    MAX_FOUND_FILES = 65535,
    LIST_HUNK_SIZE = 1024 * 1024,
    // Holds just the temporary searchpath_t copies of FS_ListFilteredFilesInLocation; the names
    // live in a LIST_HUNK_SIZE hunk.
    LOCATION_HUNK_SIZE = 256 * 1024,
};

namespace {
// A list under construction: the hunk's handle word, then the names, then a null.
struct FileListBuilder {
    HunkUser *hunk;
    const char **slots; // slots[0] holds the hunk, the names start at slots[1]
    int count;
};
} // namespace

// The index is the bit number in a locations mask: "main" is bit 0 (1), "raw" is bit 3 (8).
// Reordering or inserting entries changes what existing masks select.
static const char *const s_locationPrefixes[] = {"main", "dev", "temp", "raw", "raw_shared", "devraw"};

static void FS_BeginFileList(FileListBuilder *list)
{
    list->hunk = Hunk_UserCreate(LIST_HUNK_SIZE, HU_SCHEME_DEFAULT, 0, nullptr, "FS_ListFilteredFiles", TRACK_MISC);
    static_assert(sizeof(HunkUser *) == sizeof(const char *));
    list->slots = static_cast<const char **>(Hunk_UserAlloc(
        list->hunk, static_cast<int>((MAX_FOUND_FILES + 2) * sizeof(const char *)), 4, "FS_ListFilteredFiles"));
    // The handle sits one slot before the pointer callers get, so the list's memory can be found
    // again from that pointer alone.
    list->slots[0] = reinterpret_cast<const char *>(list->hunk);
    list->count = 0;
}

static void FS_AddFileToList(FileListBuilder *list, const char *name)
{
    // Names beyond the cap are dropped silently.
    if (list->count >= MAX_FOUND_FILES)
        return;
    const char **names = list->slots + 1;
    // A linear scan per added name, so the cost of a listing grows with the square of its length.
    for (int i = 0; i < list->count; ++i) {
        if (!I_stricmp(names[i], name))
            return;
    }
    // The copy is needed because callers pass a stack buffer or a system list that is freed right
    // afterwards.
    names[list->count++] = Hunk_UserCopyString(list->hunk, name);
}

// Ends the build. An empty list gives its hunk back here and becomes null; otherwise ownership of
// the hunk passes to the caller with the returned pointer.
static const char **FS_FinishFileList(FileListBuilder *list, int *countOut)
{
    *countOut = list->count;
    if (!list->count) {
        Hunk_UserDestroy(list->hunk);
        return nullptr;
    }
    // Slot 0 is the handle, so the terminator goes at count + 1. With a full list that is index
    // 65536, the last of the MAX_FOUND_FILES + 2 slots.
    list->slots[list->count + 1] = nullptr;
    return list->slots + 1;
}

static int FS_SeparatorCount(const char *name, int length)
{
    int depth = 0;
    for (int i = 0; i < length; ++i) {
        if (name[i] == '/' || name[i] == '\\')
            ++depth;
    }
    return depth;
}

// Whether a pack entry belongs to the listing; on success the name to add goes to out.
static bool FS_PackEntryMatches(const char *name, const char *path, int pathLength, int pathDepth,
                                const char *extension, int extensionLength, bool wantDirs, const char *filter,
                                char *out, int outSize)
{
    int nameLength = static_cast<int>(strlen(name));
    // A filter is matched against the whole entry name and replaces the path and depth tests, so
    // entries at every depth can match.
    if (filter) {
        if (!Com_MatchPathFilter(filter, name, 0))
            return false;
    } else {
        // A folder entry ends in '/'; that separator does not make it deeper.
        const int depthLength = nameLength && name[nameLength - 1] == '/' ? nameLength - 1 : nameLength;
        // Only direct children pass. For path "maps" pathDepth is 1: "maps/a.bsp" and the folder
        // "maps/mp/" count 1, while "maps/mp/a.bsp" counts 2 and is refused.
        if (FS_SeparatorCount(name, depthLength) != pathDepth)
            return false;
        if (pathLength) {
            // The length test comes first so that name[pathLength] lies inside the name. Requiring
            // a separator there keeps "mapsold/x" out of a listing of "maps".
            if (nameLength <= pathLength || (name[pathLength] != '/' && name[pathLength] != '\\'))
                return false;
            if (I_strnicmp(name, path, pathLength))
                return false;
        }
    }
    if (wantDirs) {
        ASSERT(extensionLength == 1);
        ASSERT(extension[0] == '/' && extension[1] == '\0');
        if (!nameLength || name[nameLength - 1] != '/')
            return false;
    } else if (extensionLength) {
        // The extension is given without its dot: for "main.gsc" and "gsc" the dot is looked for
        // at index 8 - 3 - 1 = 4. The length test keeps that index from going negative.
        if (nameLength <= extensionLength || name[nameLength - extensionLength - 1] != '.')
            return false;
        if (I_stricmp(name + nameLength - extensionLength, extension))
            return false;
    }
    const char *rest = name;
    // Unfiltered names are returned relative to the path: "maps/mp/" under "maps" becomes "mp/",
    // then "mp" below. Filtered names keep their full path.
    if (!filter && pathLength)
        rest += pathLength + 1;
    I_strlcpy(out, rest, outSize);
    if (wantDirs) {
        const int len = static_cast<int>(strlen(out));
        if (len && out[len - 1] == '/')
            out[len - 1] = 0;
    }
    // An entry can shrink to nothing, such as "/" in a folder listing of the root; it is not
    // listed.
    return out[0] != 0;
}

// Returns null with a count of 0 for a null path, a path that cannot be sanitized or a listing
// without matches, so callers need not tell these apart.
const char **FS_ListFilteredFiles(searchpath_t *searchList, const char *path, const char *extension,
                                  const char *filter, int includeDirsWhenPure, int *countOut)
{
    *countOut = 0;
    if (!path)
        return nullptr;
    if (!extension)
        extension = "";
    char sanitized[MAX_OSPATH];
    if (!FS_SanitizeFilename(path, sanitized, sizeof(sanitized)))
        return nullptr;

    const int extensionLength = static_cast<int>(strlen(extension));
    // The extension "/" asks for folders instead of files; an empty one accepts files of any kind.
    const bool wantDirs = extension[0] == '/' && extension[1] == 0;
    int pathLength = static_cast<int>(strlen(sanitized));
    // Shortens only the length, so "maps" and "maps/" select the same pack entries.
    if (pathLength && (sanitized[pathLength - 1] == '/' || sanitized[pathLength - 1] == '\\'))
        --pathLength;
    // The separator count a direct child must have: 0 for the root, 1 for "maps", 2 for "maps/mp".
    const int pathDepth = pathLength ? FS_SeparatorCount(sanitized, pathLength) + 1 : 0;

    FileListBuilder list;
    FS_BeginFileList(&list);

    // Remembered rather than reported in the loop, so several failing directories give one report
    // and the remaining search paths are still listed.
    bool tooLong = false;
    for (searchpath_t *search = searchList; search; search = search->next) {
        if (!FS_UseSearchPath(search))
            continue;
        if (search->xqd) {
            // Localized packs are listed without the purity test.
            if (!search->isLocalized && !FS_XqdIsPure(search->xqd))
                continue;
            const fileInXqd_t *files = search->xqd->buildBuffer;
            for (int i = 0; i < search->xqd->numfiles; ++i) {
                char name[MAX_OSPATH];
                if (FS_PackEntryMatches(files[i].name, sanitized, pathLength, pathDepth, extension, extensionLength,
                                        wantDirs, filter, name, sizeof(name)))
                    FS_AddFileToList(&list, name);
            }
        } else if (search->dir && (!fs_numServerXqds || includeDirsWhenPure)) {
            char ospath[MAX_OSPATH];
            char resolved[MAX_OSPATH];
            // Directories get here only while fs_numServerXqds is zero or the caller asked for
            // them with includeDirsWhenPure.
            if (!FS_BuildOSPath(search->dir->path, search->dir->gamedir, sanitized, ospath, 1)) {
                tooLong = true;
                continue;
            }
            // Pack paths are compared without case, so the directory is looked up by its on-disk
            // spelling to match the same way.
            FS_ResolveOSPathCase(ospath, resolved, sizeof(resolved));
            int numSysFiles = 0;
            const char **sysFiles = Sys_ListFiles(resolved, extension, filter, &numSysFiles, wantDirs);
            for (int i = 0; i < numSysFiles; ++i)
                FS_AddFileToList(&list, sysFiles[i]);
            Sys_FreeFileList(sysFiles);
        }
    }
    if (tooLong)
        FS_ReportOSPathTooLong();
    return FS_FinishFileList(&list, countOut);
}

const char **FS_ListFiles(const char *path, const char *extension, int includeDirsWhenPure, int *countOut)
{
    return FS_ListFilteredFiles(fs_searchpaths, path, extension, nullptr, includeDirsWhenPure, countOut);
}

// The comparison covers just the prefix's length, so a directory named "raw_shared" passes for the
// "raw" bit as well as for its own.
static bool FS_SearchPathInLocations(const searchpath_t *search, int locations)
{
    if (locations == FS_LOCATION_ALL)
        return true;
    // A directory is judged by its gamedir, a pack by its xqdGamename.
    const char *pathDir = search->dir ? search->dir->gamedir : search->xqd ? search->xqd->xqdGamename : nullptr;
    ASSERT(pathDir);
    if (!pathDir)
        return false;
    for (int bit = 0; bit < static_cast<int>(sizeof(s_locationPrefixes) / sizeof(s_locationPrefixes[0])); ++bit) {
        const char *prefix = s_locationPrefixes[bit];
        if ((locations & (1 << bit)) && !I_strnicmp(pathDir, prefix, static_cast<int>(strlen(prefix))))
            return true;
    }
    return false;
}

// Copies the matching search paths into a temporary chain and lists that, leaving the links of
// fs_searchpaths untouched. With no match the chain is null and so is the result.
const char **FS_ListFilteredFilesInLocation(const char *path, const char *extension, const char *filter,
                                            int includeDirsWhenPure, int *countOut, int locations)
{
    HunkUser *hunk = Hunk_UserCreate(LOCATION_HUNK_SIZE, HU_SCHEME_DEFAULT, 0, nullptr,
                                     "FS_ListFilteredFilesInLocation", TRACK_MISC);
    searchpath_t *first = nullptr;
    searchpath_t **link = &first;
    for (const searchpath_t *search = fs_searchpaths; search; search = search->next) {
        if (!FS_SearchPathInLocations(search, locations))
            continue;
        // The copy is shallow: dir and xqd still point at the shared objects, and only next
        // differs.
        searchpath_t *copy = static_cast<searchpath_t *>(
            Hunk_UserAlloc(hunk, sizeof(searchpath_t), 4, "FS_ListFilteredFilesInLocation"));
        *copy = *search;
        copy->next = nullptr;
        *link = copy;
        // Appending at the tail keeps the original search order, which decides whose spelling of a
        // duplicate name wins.
        link = &copy->next;
    }
    const char **list = FS_ListFilteredFiles(first, path, extension, filter, includeDirsWhenPure, countOut);
    // The chain can go now because the returned names live in the list's own hunk.
    Hunk_UserDestroy(hunk);
    return list;
}

const char **FS_ListFilesInLocation(const char *path, const char *extension, int includeDirsWhenPure, int *countOut,
                                    int locations)
{
    return FS_ListFilteredFilesInLocation(path, extension, nullptr, includeDirsWhenPure, countOut, locations);
}

// Packs the names back to back into buffer, each with its terminator, and returns how many were
// written. The buffer needs at least one byte, as it is emptied first.
int FS_GetFileList(const char *path, const char *extension, int includeDirsWhenPure, char *buffer, int size)
{
    buffer[0] = 0;
    if (!I_stricmp(path, "$modlist"))
        return FS_GetModList(buffer, size);

    int count = 0;
    const char **names = FS_ListFilteredFiles(fs_searchpaths, path, extension, nullptr, includeDirsWhenPure, &count);
    int used = 0;
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const int length = static_cast<int>(strlen(names[i]));
        // Stops at the first name that does not fit, even if a shorter one follows. With size 16
        // and names of 5 characters, 7 and 13 pass but 12 + 5 + 2 = 19 does not, so two are
        // written.
        if (used + length + 2 >= size)
            break;
        memcpy(buffer + used, names[i], static_cast<size_t>(length) + 1);
        used += length + 1;
        ++written;
    }
    Sys_FreeFileList(names);
    return written;
}

// Letters compare without case, and '\' and ':' as '/'.
static int FS_PathCompareChar(int c)
{
    // Folding to upper case places '_' after the letters.
    if (c >= 'a' && c <= 'z')
        return c - ('a' - 'A');
    if (c == '\\' || c == ':')
        return '/';
    return c;
}

static int FS_PathCmp(const char *s1, const char *s2)
{
    for (;;) {
        // Read as signed, bytes from 0x80 up are negative and sort before ASCII, even before the
        // end of a shorter name.
        const int c1 = FS_PathCompareChar(static_cast<signed char>(*s1++));
        const int c2 = FS_PathCompareChar(static_cast<signed char>(*s2++));
        if (c1 < c2)
            return -1;
        if (c1 > c2)
            return 1;
        if (!c1)
            return 0;
    }
}

// An insertion sort into a scratch array of pointers. The strings do not move, and neither does
// the handle in front of the list.
void FS_SortFileList(const char **list, int count)
{
    // Also covers the null list of an empty listing.
    if (count <= 0)
        return;
    const char **sorted = static_cast<const char **>(
        Z_Malloc(static_cast<int>((count + 1) * sizeof(const char *)), "FS_SortFileList", TRACK_MISC));
    int sortedCount = 0;
    for (int i = 0; i < count; ++i) {
        int at = 0;
        // Passing over equal names keeps their order: "b", "a", "B" becomes "a", "b", "B".
        while (at < sortedCount && FS_PathCmp(sorted[at], list[i]) <= 0)
            ++at;
        memmove(sorted + at + 1, sorted + at, static_cast<size_t>(sortedCount - at) * sizeof(const char *));
        sorted[at] = list[i];
        ++sortedCount;
    }
    memcpy(list, sorted, static_cast<size_t>(count) * sizeof(const char *));
    Z_Free(sorted, TRACK_MISC);
}

void FS_ConvertPath(char *path)
{
    for (char *p = path; *p; ++p) {
        if (*p == '\\' || *p == ':')
            *p = '/';
    }
}

void FS_Dir_f()
{
    if (Cmd_Argc() < 2 || Cmd_Argc() > 3) {
        Com_Printf(CON_CHANNEL_FILES, "usage: dir <directory> [extension]\n");
        return;
    }
    const char *path = Cmd_Argv(1);
    const char *extension = Cmd_Argc() == 2 ? "" : Cmd_Argv(2);
    Com_Printf(CON_CHANNEL_FILES, "Directory of %s %s\n", path, extension);
    Com_Printf(CON_CHANNEL_FILES, "---------------\n");
    int count = 0;
    const char **names = FS_ListFiles(path, extension, 0, &count);
    for (int i = 0; i < count; ++i)
        Com_Printf(CON_CHANNEL_FILES, "%s\n", names[i]);
    Sys_FreeFileList(names);
}

void FS_NewDir_f()
{
    if (Cmd_Argc() < 2) {
        Com_Printf(CON_CHANNEL_FILES, "usage: fdir <filter>\n");
        Com_Printf(CON_CHANNEL_FILES, "example: fdir *q3dm*.bsp\n");
        return;
    }
    const char *filter = Cmd_Argv(1);
    Com_Printf(CON_CHANNEL_FILES, "---------------\n");
    int count = 0;
    // The path can stay empty because the filter alone selects pack entries.
    const char **names = FS_ListFilteredFiles(fs_searchpaths, "", "", filter, 0, &count);
    FS_SortFileList(names, count);
    for (int i = 0; i < count; ++i) {
        // The names are the list's own copies, so they may be rewritten in place. The sort already
        // treated these separators as '/', so its order still holds.
        FS_ConvertPath(const_cast<char *>(names[i]));
        Com_Printf(CON_CHANNEL_FILES, "%s\n", names[i]);
    }
    Com_Printf(CON_CHANNEL_FILES, "%d files listed\n", count);
    Sys_FreeFileList(names);
}
