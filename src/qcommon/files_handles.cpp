// File handles: per-thread handle ranges, opening through the search list, reading from plain
// files and pack entries, writing below the home path, and whole-file reads into temporary
// hunk memory.
#include <minizip/unzip.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstring>

#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_rawfile.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "qcommon/files_local.h"
#include "universal/com_hunk.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_threads.h"

// Each open file lives in one slot here, and a fileHandle_t is the slot's index. FS_HandleForFile
// finds a free slot, an opener fills it, the read, write and seek functions work through it, and
// FS_FCloseFile zeroes it again. A slot counts as free while handleFiles.file.o is null. That test
// is also used for pack entries, whose reader is stored through file.z, so the code relies on the
// two members overlapping. When zipFile is set the slot holds a minizip reader, otherwise a FILE.
fileHandleData_t fsh[MAX_FILE_HANDLES];
// Number of FS_ReadFile buffers not yet given back through FS_FreeFile.
static int fs_loadStack;

// Indexed by FsThread, so the order must follow the enum; the last name also stands for
// out-of-range values.
static const char *const s_fsThreadNames[] = {"main", "stream", "database", "backend", "server", "invalid"};

static bool FS_Debug()
{
    return fs_debug && Dvar_GetInt(fs_debug);
}

static const char *FS_ThreadName(FsThread thread)
{
    // The unsigned cast turns a negative value into a large one, so a single comparison catches
    // both ends: -1 prints as "invalid".
    return s_fsThreadNames[(unsigned)thread <= FS_THREAD_INVALID ? thread : FS_THREAD_INVALID];
}

// ---------------------------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------------------------

bool FS_SanitizeFilename(const char *filename, char *sanitizedName, int sanitizedNameSize)
{
    ASSERT(sanitizedNameSize > 0);
    const char *in = filename;
    // Leading separators go first, so the result is relative and can be joined below a search
    // path. Example: "\maps\.\a//b.txt" becomes "maps/a/b.txt".
    while (*in == '/' || *in == '\\')
        ++in;
    int out = 0;
    for (; *in; ++in) {
        // The pair is refused wherever it stands, not only as a whole component, so "a..b" fails
        // too. On a false return sanitizedName has no terminator and must not be read.
        if ((in[0] == '.' && in[1] == '.') || (in[0] == ':' && in[1] == ':'))
            return false;
        char c = *in;
        // A dot right before a separator or at the end is dropped even after other characters:
        // "foo./bar" gives "foo/bar" and "foo." gives "foo". Dots inside a name, as in "b.txt",
        // stay.
        if (c == '.' && (in[1] == '/' || in[1] == '\\' || !in[1]))
            continue;
        if (c == '/' || c == '\\') {
            c = '/';
            while (in[1] == '/' || in[1] == '\\')
                ++in;
            // A dropped "./" must not leave a leading or doubled separator behind.
            if (!out || sanitizedName[out - 1] == '/')
                continue;
        }
        // One byte is kept for the terminator. An overlong name is refused rather than cut, since
        // a cut name could match some other file.
        if (out >= sanitizedNameSize - 1)
            return false;
        sanitizedName[out++] = c;
    }
    sanitizedName[out] = 0;
    return true;
}

// A folder name given by code (fs_gamedir, "mods"...) may still not climb out of its root.
static bool FS_IsSafeDir(const char *dir)
{
    // Null is accepted because FS_BuildOSPath reads it as "no game folder".
    return !dir || (!strstr(dir, "..") && !strstr(dir, "::"));
}

void FS_ReportOSPathTooLong()
{
    Com_PrintError(CON_CHANNEL_ERROR, "FS_BuildOSPath: os path length exceeded\n");
}

bool FS_BuildOSPath(const char *base, const char *game, const char *qpath, char *ospath, int softFail)
{
    // Null and empty mean different things: null leaves the game folder out, while "" stands for
    // the current fs_gamedir. Callers that want the bare root must pass null.
    if (!game)
        game = "";
    else if (!game[0])
        game = fs_gamedir;

    const int baseLen = (int)strlen(base);
    const int gameLen = (int)strlen(game);
    const int qpathLen = (int)strlen(qpath);
    // The 2 counts the separators put between the three parts, and 255 characters is the longest
    // result that fits with its terminator. Lengths 100 + 50 + 103 + 2 = 255 pass; one character
    // more is refused.
    if (baseLen + gameLen + qpathLen + 2 > MAX_OSPATH - 1) {
        if (softFail) {
            ospath[0] = 0;
            // The path is emptied as well, so callers may test ospath[0] instead of the result, as
            // FS_Delete and FS_FOpenFileOverWrite do.
            return false;
        }
        Com_Error(ERR_FATAL, "\x15" "FS_BuildOSPath: os path length exceeded\n");
    }

    char joined[MAX_OSPATH * 2];
    snprintf(joined, sizeof(joined), "%s/%s/%s", base, game, qpath);
    // Runs of separators shrink to a single '/', which also hides an empty game part: "/home/u"
    // with null and "a.cfg" joins as "/home/u//a.cfg" and ends as "/home/u/a.cfg". The copy never
    // grows, so the length check above also covers ospath.
    int out = 0;
    for (const char *p = joined; *p; ++p) {
        if (*p == '/' || *p == '\\') {
            ospath[out++] = '/';
            while (p[1] == '/' || p[1] == '\\')
                ++p;
        } else {
            ospath[out++] = *p;
        }
    }
    ospath[out] = 0;
    return true;
}

// Creates the folders above the last component, not the last component itself, which is taken to
// be a file name. For "/home/u/main/a.cfg" it makes "/home", "/home/u" and "/home/u/main". Returns
// 0 when the walk was done and 1 when the path was refused.
int FS_CreatePath(const char *OSPath)
{
    if (strstr(OSPath, "..") || strstr(OSPath, "::")) {
        Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: refusing to create relative path \"%s\"\n", OSPath);
        return 1;
    }
    char path[MAX_OSPATH];
    I_strlcpy(path, OSPath, sizeof(path));
    // Starting at the second character keeps the leading '/' of an absolute path from being cut to
    // an empty name.
    for (char *ofs = path + 1; *ofs; ++ofs) {
        if (*ofs == '/' || *ofs == '\\') {
            const char c = *ofs;
            *ofs = 0;
            // The result is ignored because most folders normally exist already and mkdir then
            // fails harmlessly. A real failure shows up when the caller opens the file.
            mkdir(path, 0777);
            *ofs = c;
        }
    }
    return 0;
}

// Tells only equal (0) from different (-1), so it cannot be used for sorting. Just the ASCII
// letters are folded, and '\', ':' and '/' count as one character: "Maps\A" equals "maps/a".
int FS_FilenameCompare(const char *s1, const char *s2)
{
    for (;;) {
        int c1 = (unsigned char)*s1++;
        int c2 = (unsigned char)*s2++;
        if (c1 >= 'a' && c1 <= 'z')
            c1 -= 'a' - 'A';
        if (c2 >= 'a' && c2 <= 'z')
            c2 -= 'a' - 'A';
        if (c1 == '\\' || c1 == ':')
            c1 = '/';
        if (c2 == '\\' || c2 == ':')
            c2 = '/';
        if (c1 != c2)
            return -1;
        if (!c1)
            return 0;
    }
}

bool FS_OSPathIsDirectory(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Finds the on-disk spelling of a path on a case-sensitive file system. Components that exist take
// their real spelling; from the first one that cannot be matched, the rest stays as the caller
// wrote it. With a folder "/home/u/main" on disk, "/home/u/Main/New.cfg" becomes
// "/home/u/main/New.cfg", so a new file lands in the existing folder.
void FS_ResolveOSPathCase(const char *path, char *out, int outSize)
{
    // The copy comes first so that the early returns below leave a usable path in out, namely the
    // input unchanged.
    I_strlcpy(out, path, outSize);
    struct stat st;
    if (!out[0] || stat(out, &st) == 0)
        return;

    // Walk the components; each one that is missing as written is looked up ignoring case.
    char result[MAX_OSPATH * 2];
    int resLen = 0;
    const char *p = path;
    if (*p == '/') {
        result[resLen++] = '/';
        while (*p == '/')
            ++p;
    }
    result[resLen] = 0;
    // Once a component has no match nothing below it can exist, so the remaining ones are appended
    // without touching the disk.
    bool matching = true;
    while (*p) {
        const char *end = strchr(p, '/');
        const int compLen = end ? (int)(end - p) : (int)strlen(p);
        char comp[MAX_OSPATH];
        // The 2 leaves room for the separator and the terminator that may follow the component.
        if (compLen >= (int)sizeof(comp) || resLen + compLen + 2 >= (int)sizeof(result))
            return;
        memcpy(comp, p, (size_t)compLen);
        comp[compLen] = 0;

        const int before = resLen;
        memcpy(result + resLen, comp, (size_t)compLen + 1);
        resLen += compLen;
        if (matching && stat(result, &st) != 0) {
            // Cutting at the component's start leaves the parent folder in result for opendir. A
            // relative path has no parent text for its first component, so "." is searched
            // instead.
            result[before] = 0;
            DIR *dir = opendir(before ? result : ".");
            bool found = false;
            if (dir) {
                while (const dirent *de = readdir(dir)) {
                    // Names that are equal apart from case have the same length, so copying
                    // compLen bytes is enough and comp keeps its terminator. If several entries
                    // differ only in case, the first one readdir returns wins.
                    if (!I_stricmp(de->d_name, comp)) {
                        memcpy(comp, de->d_name, (size_t)compLen);
                        found = true;
                        break;
                    }
                }
                closedir(dir);
            }
            // Needed even when nothing matched: the cut above overwrote the first byte of the
            // component, while resLen already counts its full length.
            memcpy(result + before, comp, (size_t)compLen + 1);
            matching = found;
        }
        if (!end)
            break;
        result[resLen++] = '/';
        result[resLen] = 0;
        p = end + 1;
        while (*p == '/')
            ++p;
    }
    I_strlcpy(out, result, outSize);
}

// ---------------------------------------------------------------------------------------------
// Handles
// ---------------------------------------------------------------------------------------------

static void FS_HandleRange(FsThread thread, int *first, int *count)
{
    // First slot and slot count for each thread, in FsThread order: main 1-49, stream 50-60,
    // database 61, backend 62, server 63-64. Free slots are searched without a lock, which works
    // because a thread takes slots only from its own range; the asserts below check that. FS_Read
    // repeats the stream range as numbers, so change both together.
    static const int ranges[FS_THREAD_INVALID][2] = {{1, 49}, {50, 11}, {61, 1}, {62, 1}, {63, 2}};
    *first = 0;
    *count = 0;
    switch (thread) {
    case FS_THREAD_MAIN:
        ASSERT(Sys_IsMainThread());
        break;
    case FS_THREAD_STREAM:
        ASSERT(Sys_IsStreamThread());
        break;
    case FS_THREAD_DATABASE:
        ASSERT(Sys_IsDatabaseThread());
        break;
    case FS_THREAD_BACKEND:
        ASSERT(Sys_IsRenderThread());
        break;
    case FS_THREAD_SERVER:
        ASSERT(Sys_IsServerThread());
        break;
    default:
        // The range stays empty here, so FS_HandleForFile finds no slot and raises.
        ASSERT_MSG(false, "Does the FS need to support a new thread? ");
        return;
    }
    *first = ranges[thread][0];
    *count = ranges[thread][1];
}

// Returns the index of a free slot but does not mark it. The slot becomes taken only when the
// caller stores an open file in it, so a second call before that yields the same index. The
// benefit is that a caller whose open fails has nothing to give back.
fileHandle_t FS_HandleForFile(const char *filename, FsThread thread)
{
    int first;
    int count;
    FS_HandleRange(thread, &first, &count);
    for (int i = first; i < first + count; ++i) {
        if (!fsh[i].handleFiles.file.o)
            return i;
    }

    // An empty range has first = 0, which is not a usable slot, so slot 1 is printed instead.
    const int shown = first ? first : 1;
    Com_Printf(CON_CHANNEL_FILES, "FILE %2i: '%s' 0x%x\n", shown, fsh[shown].name,
               (unsigned)(uintptr_t)fsh[shown].handleFiles.file.o);
    Com_Printf(CON_CHANNEL_FILES, "FS_HandleForFile: none free (%d)\n", thread);
    for (int i = 1; i < MAX_FILE_HANDLES; ++i)
        Com_Printf(CON_CHANNEL_FILES, "FILE %2i: '%s' 0x%x\n", i, fsh[i].name,
                   (unsigned)(uintptr_t)fsh[i].handleFiles.file.o);
    ASSERT_MSG(false, "FS_HandleForFile: No free handles available");
    Com_Error(ERR_DROP, "\x15" "FS_HandleForFile: none free");
    return 0;
}

// Maps the running thread to the owner of a handle range. A thread of none of the five kinds gets
// FS_THREAD_INVALID, which the "current thread" openers for reading and writing check before
// asking for a slot.
FsThread FS_GetCurrentThread()
{
    if (Sys_IsMainThread())
        return FS_THREAD_MAIN;
    if (Sys_IsDatabaseThread())
        return FS_THREAD_DATABASE;
    if (Sys_IsStreamThread())
        return FS_THREAD_STREAM;
    if (Sys_IsRenderThread())
        return FS_THREAD_BACKEND;
    if (Sys_IsServerThread())
        return FS_THREAD_SERVER;
    return FS_THREAD_INVALID;
}

fileHandle_t FS_HandleForCurrentThread(const char *filename)
{
    return FS_HandleForFile(filename, FS_GetCurrentThread());
}

static bool FS_ValidHandle(fileHandle_t f)
{
    // 0 is the "no file" value that failed opens hand out, so it is never valid.
    return f > 0 && f < MAX_FILE_HANDLES;
}

// For plain files only: a pack entry has no FILE of its own, and the asserts catch such a handle.
FILE *FS_FileForHandle(fileHandle_t f)
{
    ASSERT(FS_ValidHandle(f));
    ASSERT(!fsh[f].zipFile);
    ASSERT(fsh[f].handleFiles.file.o);
    if (!FS_ValidHandle(f))
        return nullptr;
    return fsh[f].handleFiles.file.o;
}

const char *FS_HandleName(fileHandle_t f)
{
    return FS_ValidHandle(f) ? fsh[f].name : "";
}

void FS_SetHandleStreamed(fileHandle_t f, bool streamed)
{
    if (FS_ValidHandle(f))
        fsh[f].streamed = streamed;
}

// Releases what the slot holds and frees the slot. Invalid handles are ignored, and a slot that
// was reserved but never filled is simply cleared, which FS_FOpenFileReadForThread uses when a
// search finds nothing.
void FS_FCloseFile(fileHandle_t f)
{
    if (!FS_ValidHandle(f))
        return;
    fileHandleData_t *fh = &fsh[f];
    // The streamed mark has to be taken off with FS_SetHandleStreamed before closing;
    // FS_CloseAllHandles clears it itself.
    ASSERT(!fh->streamed);
    if (FS_Debug())
        Com_Printf(CON_CHANNEL_FILES, "FS_FCloseFile from thread '%s', handle '%i', filename '%s'\n",
                   Sys_GetCurrentThreadName(), f, fh->name);
    if (fh->zipFile) {
        unzFile reader = fh->handleFiles.file.z;
        unzCloseCurrentFile(reader);
        // A handle either owns a private reader, which is closed for good, or borrows the pack's
        // shared one, which must stay open for the next user.
        if (fh->ownsPackReader) {
            unzClose(reader);
        } else {
            ASSERT(fh->zipFile->hasOpenFile);
            // Comes after unzCloseCurrentFile because another thread may take the shared reader as
            // soon as the flag reads 0.
            std::atomic_ref<int32_t>(fh->zipFile->hasOpenFile).store(0);
        }
    } else if (fh->handleFiles.file.o) {
        FS_FileClose(fh->handleFiles.file.o);
    }
    // This clears file.o and so marks the slot free; it has to be the last step.
    memset(fh, 0, sizeof(*fh));
}

void FS_CloseAllHandles()
{
    for (int i = 1; i < MAX_FILE_HANDLES; ++i) {
        if (fsh[i].handleFiles.file.o) {
            fsh[i].streamed = 0;
            FS_FCloseFile(i);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Opening for reading
// ---------------------------------------------------------------------------------------------

static FILE *FS_OpenOSPathForRead(const char *ospath)
{
    char resolved[MAX_OSPATH];
    FS_ResolveOSPathCase(ospath, resolved, sizeof(resolved));
    // On Unix-like systems opening a folder for reading can succeed, with only the later read
    // failing, so folders are turned away first.
    if (FS_OSPathIsDirectory(resolved))
        return nullptr;
    return FS_FileOpenReadBinary(resolved);
}

static fileInXqd_t *FS_FindInXqd(const xqd_t *xqd, const char *filename)
{
    if (!xqd->numfiles || !xqd->hashTable)
        return nullptr;
    // Only one bucket is searched. FS_HashFileName therefore has to give the same value for names
    // that FS_FilenameCompare treats as equal, or entries spelled with other case or separators
    // would be missed.
    for (fileInXqd_t *entry = xqd->hashTable[FS_HashFileName(filename, xqd->hashSize)]; entry; entry = entry->next) {
        if (!FS_FilenameCompare(entry->name, filename))
            return entry;
    }
    return nullptr;
}

// Fills slot h with an open pack entry and returns its unpacked size, or -1 with the slot cleared.
static int FS_OpenXqdEntry(searchpath_t *search, const fileInXqd_t *entry, const char *filename, fileHandle_t h,
                           FsThread thread)
{
    xqd_t *xqd = search->xqd;
    fileHandleData_t *fh = &fsh[h];
    unzFile reader;
    int32_t expected = 0;
    // A minizip reader has one current entry and one read position, so it can serve only one
    // handle at a time. The first opener wins the exchange from 0 to 1 and borrows the pack's
    // reader; while it is held, others open a reader of their own on the same pack file.
    if (std::atomic_ref<int32_t>(xqd->hasOpenFile).compare_exchange_strong(expected, 1)) {
        reader = xqd->handle;
        fh->ownsPackReader = 0;
    } else {
        reader = unzOpen(xqd->xqdFilename);
        if (!reader) {
            // Raises on the main thread only; other threads get -1 and must cope with the failed
            // open.
            if (thread == FS_THREAD_MAIN)
                Com_Error(ERR_FATAL, "\x15" "Couldn't reopen %s", xqd->xqdFilename);
            return -1;
        }
        fh->ownsPackReader = 1;
    }

    I_strlcpy(fh->name, filename, sizeof(fh->name));
    fh->zipFile = xqd;
    fh->handleFiles.file.z = reader;
    // The stored position leads straight to the entry, without a search by name through the zip
    // directory.
    unz_file_pos pos;
    pos.pos_in_zip_directory = entry->pos;
    pos.num_of_file = entry->num;
    // INT_MAX itself is refused as well, because FS_ReadFile allocates one byte more than the
    // length.
    unz_file_info info;
    // A size the results cannot hold (the pack's own claim) is refused like a damaged entry.
    if (unzGoToFilePos(reader, &pos) != UNZ_OK || unzOpenCurrentFile(reader) != UNZ_OK ||
        unzGetCurrentFileInfo(reader, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size >= static_cast<uLong>(INT_MAX)) {
        // Gives the reader back the way it was obtained: a private one is closed, the shared one
        // is released for others.
        if (fh->ownsPackReader)
            unzClose(reader);
        else
            std::atomic_ref<int32_t>(xqd->hasOpenFile).store(0);
        // The name, pack and reader were already stored, so the slot must be wiped or it would
        // look taken.
        memset(fh, 0, sizeof(*fh));
        return -1;
    }
    // Kept so that FS_RewindPackEntry can find the entry again.
    fh->packEntryPos = (int32_t)entry->pos;
    fh->packEntryNum = (int32_t)entry->num;
    if (FS_Debug())
        Com_Printf(CON_CHANNEL_FILES, "FS_FOpenFileReadfrom thread '%s', handle '%d', %s (found in '%s')\n",
                   FS_ThreadName(thread), h, filename, xqd->xqdFilename);
    return (int)info.uncompressed_size;
}

int FS_FOpenFileReadForThread(const char *filename, fileHandle_t *file, FsThread thread, char *pathOut,
                              int pathOutSize)
{
    // Walks the search list in order and lets the first path that may serve the file win. Returns
    // the file's length; -1 when the name is bad or nothing served it; or -2 when the file exists
    // only in folders that may not serve it. On failure *file is 0.
    ASSERT(fs_searchpaths);
    char sanitized[MAX_OSPATH];
    if (!FS_SanitizeFilename(filename, sanitized, sizeof(sanitized))) {
        if (file)
            *file = 0;
        if (FS_Debug())
            Com_Printf(CON_CHANNEL_FILES, "fs_debug: %s is invalid or contains and invalid substring\n", filename);
        return -1;
    }

    // The name comes from callers that take it from outside as often as not: a path too long for
    // some search path is skipped there on every thread, and reported when nothing served it.
    char ospath[MAX_OSPATH];
    bool tooLong = false;
    // Without a handle pointer this only asks whether the file exists, giving 1 or -1 and using no
    // slot. Pure checks and the loose-file rule are not applied, so a 1 does not promise that a
    // real open succeeds. pathOut is filled only for a plain file and left untouched on a pack
    // hit.
    if (!file) {
        for (searchpath_t *search = fs_searchpaths; search; search = search->next) {
            if (!FS_UseSearchPath(search))
                continue;
            if (search->xqd) {
                if (FS_FindInXqd(search->xqd, sanitized))
                    return 1;
                continue;
            }
            if (!FS_BuildOSPath(search->dir->path, search->dir->gamedir, sanitized, ospath, 1)) {
                tooLong = true;
                continue;
            }
            char resolved[MAX_OSPATH];
            FS_ResolveOSPathCase(ospath, resolved, sizeof(resolved));
            if (FS_OSPathIsDirectory(resolved))
                continue;
            if (FILE *fp = FS_FileOpenReadBinary(resolved)) {
                if (pathOut && pathOutSize > 0)
                    I_strlcpy(pathOut, resolved, pathOutSize);
                FS_FileClose(fp);
                return 1;
            }
        }
        if (tooLong)
            FS_ReportOSPathTooLong();
        return -1;
    }

    // The slot is chosen before the search, so each way out below must either fill it or leave it
    // cleared.
    const fileHandle_t h = FS_HandleForFile(sanitized, thread);
    *file = h;
    if (!h)
        return -1;
    fileHandleData_t *fh = &fsh[h];

    // Refused candidates are only remembered here. A later search path may still serve the file,
    // and the refusal matters only if none does.
    const char *impureXqd = nullptr;
    bool forbiddenLoose = false;
    for (searchpath_t *search = fs_searchpaths; search; search = search->next) {
        if (!FS_UseSearchPath(search))
            continue;
        if (search->xqd) {
            const fileInXqd_t *entry = FS_FindInXqd(search->xqd, sanitized);
            if (!entry)
                continue;
            // Localised paths, paths marked ignorePureCheck and the bypass switch are exempt from
            // the pure check.
            if (!fs_pureBypass && !search->isLocalized && !search->ignorePureCheck && !FS_XqdIsPure(search->xqd)) {
                impureXqd = search->xqd->xqdBasename;
                continue;
            }
            FS_RecordXqdReference(search, sanitized);
            // The first accepted pack settles the matter: if its entry cannot be opened, the
            // search ends with -1 and does not go on to later paths.
            const int len = FS_OpenXqdEntry(search, entry, sanitized, h, thread);
            if (len < 0)
                *file = 0;
            return len;
        }

        if (!FS_BuildOSPath(search->dir->path, search->dir->gamedir, sanitized, ospath, 1)) {
            tooLong = true;
            continue;
        }
        const bool mayServe = FS_DirectoryMayServe(search, sanitized);
        // The file is opened even when the folder may not serve it, because only a file that
        // really exists there should lead to the -2 result and its message.
        FILE *fp = FS_OpenOSPathForRead(ospath);
        if (!fp)
            continue;
        if (!mayServe) {
            FS_FileClose(fp);
            forbiddenLoose = true;
            continue;
        }
        FS_MarkLooseFileServed(search, sanitized);
        I_strlcpy(fh->name, sanitized, sizeof(fh->name));
        fh->zipFile = nullptr;
        fh->handleFiles.file.o = fp;
        if (FS_Debug())
            Com_Printf(CON_CHANNEL_FILES, "FS_FOpenFileRead from thread '%s', handle '%d', %s (found in '%s/%s')\n",
                       FS_ThreadName(thread), h, sanitized, search->dir->path, search->dir->gamedir);
        // A file served from fs_cdpath is copied to the same place below fs_basepath. If the
        // target path would be too long the copy is skipped and the open still succeeds.
        if (fs_copyfiles && Dvar_GetBool(fs_copyfiles) && !I_stricmp(search->dir->path, Dvar_GetString(fs_cdpath))) {
            char copypath[MAX_OSPATH];
            char resolved[MAX_OSPATH];
            FS_ResolveOSPathCase(ospath, resolved, sizeof(resolved));
            if (FS_BuildOSPath(Dvar_GetString(fs_basepath), search->dir->gamedir, sanitized, copypath, 1))
                FS_CopyFile(resolved, copypath);
        }
        return FS_FileGetLength(fp);
    }

    if (FS_Debug() && thread == FS_THREAD_MAIN)
        Com_Printf(CON_CHANNEL_FILES, "Can't find %s\n", sanitized);
    // Must come before the Com_Error below, which does not return; otherwise the caller could be
    // left with a handle value that names no open file.
    FS_FCloseFile(h);
    *file = 0;
    if (tooLong)
        FS_ReportOSPathTooLong();
    // Raised only after the whole list has failed. The name shown is that of the last refused
    // pack.
    if (impureXqd)
        Com_Error(ERR_DROP, "%s\n%s", "Impure client detected. Invalid .XQD files referenced!", impureXqd);
    if (forbiddenLoose) {
        if (fs_numServerXqds)
            Com_Printf(CON_CHANNEL_FILES, "Error: %s must be in an XQD\n", sanitized);
        else
            Com_Printf(CON_CHANNEL_FILES, "Error: %s must be in an XQD or not in the main directory\n", sanitized);
        return -2;
    }
    return -1;
}

int FS_FOpenFileReadCurrentThread(const char *filename, fileHandle_t *file)
{
    const FsThread thread = FS_GetCurrentThread();
    if (thread == FS_THREAD_INVALID) {
        Com_PrintError(CON_CHANNEL_ERROR, "FS_FOpenFileReadCurrentThread for an unknown thread\n");
        if (file)
            *file = 0;
        return -1;
    }
    return FS_FOpenFileReadForThread(filename, file, thread);
}

int FS_FOpenFileRead(const char *filename, fileHandle_t *file)
{
    return FS_FOpenFileReadCurrentThread(filename, file);
}

bool FS_FileExists(const char *filename)
{
    // A call without a handle pointer gives 1 or -1, so comparing with -1 covers both cases.
    return FS_FOpenFileReadCurrentThread(filename, nullptr) != -1;
}

// ---------------------------------------------------------------------------------------------
// Opening for writing
// ---------------------------------------------------------------------------------------------

// The operating-system path of a write below the home path: the name is sanitised, existing
// folders are matched ignoring case and missing ones are created. False when refused.
static bool FS_PrepareWritePath(const char *filename, const char *dir, char *resolved, int resolvedSize,
                                const char *debugText)
{
    char sanitized[MAX_OSPATH];
    // An empty result, from names such as "/" or "./", would address the folder itself and is
    // refused.
    if (!FS_SanitizeFilename(filename, sanitized, sizeof(sanitized)) || !sanitized[0] || !FS_IsSafeDir(dir)) {
        if (FS_Debug())
            Com_Printf(CON_CHANNEL_FILES, "fs_debug: %s is invalid or contains and invalid substring\n", filename);
        return false;
    }
    char ospath[MAX_OSPATH];
    if (!FS_BuildOSPath(Dvar_GetString(fs_homepath), dir, sanitized, ospath, 1)) {
        FS_ReportOSPathTooLong();
        return false;
    }
    // Case is resolved before folders are created; the other way round, writing to "Main/a.cfg"
    // would make a second folder beside an existing "main".
    FS_ResolveOSPathCase(ospath, resolved, resolvedSize);
    if (FS_Debug())
        Com_Printf(CON_CHANNEL_FILES, debugText, resolved);
    // Folder creation comes last, so a refused name leaves no folders behind.
    return FS_CreatePath(resolved) == 0;
}

static fileHandle_t FS_OpenForWrite(const char *filename, const char *dir, FsThread thread,
                                    FILE *(*openFn)(const char *), const char *debugText)
{
    // Common path of the write, text and append openers; openFn decides how the file is opened.
    // Returns 0 on failure. debugText is used as a format and needs exactly one %s, for the path.
    ASSERT(fs_searchpaths);
    char resolved[MAX_OSPATH];
    if (!FS_PrepareWritePath(filename, dir, resolved, sizeof(resolved), debugText))
        return 0;
    // The slot is taken before the file opens: running out of handles raises.
    const fileHandle_t h = FS_HandleForFile(filename, thread);
    if (!h)
        return 0;
    FILE *fp = openFn(resolved);
    // Nothing has to be undone here, since the slot counts as taken only once fp is stored.
    if (!fp)
        return 0;
    fileHandleData_t *fh = &fsh[h];
    fh->handleFiles.file.o = fp;
    I_strlcpy(fh->name, filename, sizeof(fh->name));
    fh->zipFile = nullptr;
    // Writes are buffered by default; FSH_FOpenFile turns syncing on afterwards for
    // FS_APPEND_SYNC.
    fh->handleSync = 0;
    return h;
}

fileHandle_t FS_FOpenFileWriteToDirForThread(const char *filename, const char *dir, FsThread thread)
{
    return FS_OpenForWrite(filename, dir, thread, FS_FileOpenWriteBinary, "FS_FOpenFileWriteToDirForThread: %s\n");
}

// Takes a slot from the main thread's range, so it belongs to the main thread; others go through
// FS_FOpenFileWriteCurrentThread.
fileHandle_t FS_FOpenFileWriteToDir(const char *filename, const char *dir)
{
    return FS_FOpenFileWriteToDirForThread(filename, dir, FS_THREAD_MAIN);
}

fileHandle_t FS_FOpenFileWrite(const char *filename)
{
    return FS_FOpenFileWriteToDirForThread(filename, fs_gamedir, FS_THREAD_MAIN);
}

fileHandle_t FS_FOpenFileWriteCurrentThread(const char *filename, const char *dir)
{
    const FsThread thread = FS_GetCurrentThread();
    if (thread == FS_THREAD_INVALID) {
        Com_PrintError(CON_CHANNEL_ERROR, "FS_FOpenFileWriteCurrentThread for an unknown thread\n");
        return 0;
    }
    return FS_FOpenFileWriteToDirForThread(filename, dir, thread);
}

fileHandle_t FS_FOpenTextFileWrite(const char *filename)
{
    return FS_OpenForWrite(filename, fs_gamedir, FS_GetCurrentThread(), FS_FileOpenWriteText,
                           "FS_FOpenTextFileWrite: %s\n");
}

static FILE *FS_FileOpenAppendBinary(const char *filename)
{
    // Mode "ab" creates a missing file and puts each write at the end, leaving existing content
    // alone.
    return fopen(filename, "ab");
}

fileHandle_t FS_FOpenFileAppend(const char *filename)
{
    return FS_OpenForWrite(filename, fs_gamedir, FS_GetCurrentThread(), FS_FileOpenAppendBinary,
                           "FS_FOpenFileAppend: %s\n");
}

// Unlike the other write openers, this one rewrites a file where it already is: the first usable
// folder of the search list that holds it, not the home path. The file is emptied by the open. It
// takes a main-thread slot.
fileHandle_t FS_FOpenFileOverWrite(const char *filename)
{
    ASSERT(fs_searchpaths);
    char sanitized[MAX_OSPATH];
    char ospath[MAX_OSPATH];
    char resolved[MAX_OSPATH];
    bool found = false;
    if (FS_SanitizeFilename(filename, sanitized, sizeof(sanitized))) {
        for (const searchpath_t *search = fs_searchpaths; search && !found; search = search->next) {
            // Only folders qualify, since an entry inside a pack cannot be rewritten.
            if (!search->dir || !FS_UseSearchPath(search))
                continue;
            FS_BuildOSPath(search->dir->path, search->dir->gamedir, sanitized, ospath, 1);
            // An empty path means it would have been too long for this folder, so the search moves
            // on.
            if (!ospath[0])
                continue;
            FS_ResolveOSPathCase(ospath, resolved, sizeof(resolved));
            if (FS_OSPathIsDirectory(resolved))
                continue;
            // Opened only to prove that the file is there; resolved then keeps the winning path
            // for the real open below.
            if (FILE *fp = FS_FileOpenReadBinary(resolved)) {
                FS_FileClose(fp);
                found = true;
            }
        }
    }
    // Raising here also guarantees that resolved is filled in before the code below uses it.
    if (!found)
        Com_Error(ERR_DROP,
                  "FS_FOpenFileOverWrite: Failed to open %s for writing.  It either does not exist or is in a xqd file.",
                  filename);
    if (FS_Debug())
        Com_Printf(CON_CHANNEL_FILES, "FS_FOpenFileOverWrite: %s\n", resolved);

    struct stat st;
    // A read-only file gets the owner's write bit so that the open can succeed: mode 0444 becomes
    // 0644.
    if (stat(resolved, &st) == 0 && !(st.st_mode & S_IWUSR))
        chmod(resolved, st.st_mode | S_IWUSR);
    const fileHandle_t h = FS_HandleForFile(sanitized, FS_THREAD_MAIN);
    if (!h)
        return 0;
    FILE *fp = FS_FileOpenWriteBinary(resolved);
    if (!fp)
        return 0;
    fsh[h].handleFiles.file.o = fp;
    I_strlcpy(fsh[h].name, sanitized, sizeof(fsh[h].name));
    fsh[h].zipFile = nullptr;
    fsh[h].handleSync = 0;
    return h;
}

int FS_SV_FOpenFileRead(const char *filename, const char *dir, fileHandle_t *fp)
{
    // Goes around the search list and the packs and tries the home, base and cd folders directly,
    // in that order. Returns the length, or 0 on failure. An empty file gives 0 as well, so
    // callers must look at *fp to tell the two apart.
    ASSERT(fs_searchpaths);
    ASSERT(fp);
    *fp = 0;
    char sanitized[MAX_OSPATH];
    if (!FS_SanitizeFilename(filename, sanitized, sizeof(sanitized)) || !sanitized[0] || !FS_IsSafeDir(dir)) {
        if (FS_Debug())
            Com_Printf(CON_CHANNEL_FILES, "fs_debug: %s is invalid or contains and invalid substring\n", filename);
        return 0;
    }
    // An empty dir is turned into null because FS_BuildOSPath would read "" as fs_gamedir; here it
    // means the root folder itself.
    if (!dir || !dir[0])
        dir = nullptr;
    if (FS_Debug())
        Com_Printf(CON_CHANNEL_FILES, "FS_SV_FOpenFileRead: opening %s\n", sanitized);

    const fileHandle_t h = FS_HandleForCurrentThread(sanitized);
    if (!h)
        return 0;

    const char *homePath = Dvar_GetString(fs_homepath);
    const char *basePath = Dvar_GetString(fs_basepath);
    const char *cdPath = Dvar_GetString(fs_cdpath);
    char ospath[MAX_OSPATH];
    FILE *file = nullptr;
    bool tooLong = false;
    if (homePath[0]) {
        if (FS_BuildOSPath(homePath, dir, sanitized, ospath, 1))
            file = FS_OpenOSPathForRead(ospath);
        else
            tooLong = true;
    }
    // Skipped when the base path is the home path, ignoring case, as that folder has just been
    // tried.
    if (!file && basePath[0] && I_stricmp(homePath, basePath)) {
        const bool built = FS_BuildOSPath(basePath, dir, sanitized, ospath, 1);
        if (FS_Debug())
            Com_Printf(CON_CHANNEL_FILES, "FS_SV_FOpenFileRead (fs_basepath): %s\n", ospath);
        if (built)
            file = FS_OpenOSPathForRead(ospath);
        else
            tooLong = true;
    }
    if (!file && cdPath[0]) {
        const bool built = FS_BuildOSPath(cdPath, dir, sanitized, ospath, 1);
        if (FS_Debug())
            Com_Printf(CON_CHANNEL_FILES, "FS_SV_FOpenFileRead (fs_cdpath) : %s\n", ospath);
        if (built)
            file = FS_OpenOSPathForRead(ospath);
        else
            tooLong = true;
    }
    // The chosen slot needs no release, because nothing has been stored in it.
    if (!file) {
        if (tooLong)
            FS_ReportOSPathTooLong();
        if (FS_Debug())
            Com_Printf(CON_CHANNEL_FILES, "FS_SV_FOpenFileRead: failed to open %s\n", sanitized);
        return 0;
    }
    fsh[h].handleFiles.file.o = file;
    I_strlcpy(fsh[h].name, sanitized, sizeof(fsh[h].name));
    fsh[h].zipFile = nullptr;
    *fp = h;
    return FS_FileGetLength(file);
}

fileHandle_t FS_SV_FOpenFileWrite(const char *filename, const char *dir)
{
    if (FS_Debug())
        Com_Printf(CON_CHANNEL_FILES, "FS_SV_FOpenFileWrite: opening %s\n", filename);
    const fileHandle_t h = FS_FOpenFileWriteCurrentThread(filename, dir);
    if (!h && FS_Debug())
        Com_Printf(CON_CHANNEL_FILES, "FS_SV_FOpenFileWrite: failed to open %s\n", filename);
    return h;
}

int FSH_FOpenFile(const char *filename, fileHandle_t *f, fsMode_t mode)
{
    // For FS_READ the result is the file's length or a negative failure code; for writing and
    // appending it is 0 or -1. f must not be null in any mode, because it is read again after the
    // switch.
    int result;
    switch (mode) {
    case FS_READ:
        result = FS_FOpenFileRead(filename, f);
        break;
    case FS_WRITE:
        *f = FS_FOpenFileWrite(filename);
        result = *f ? 0 : -1;
        break;
    case FS_APPEND:
    case FS_APPEND_SYNC:
        *f = FS_FOpenFileAppend(filename);
        result = *f ? 0 : -1;
        break;
    default:
        Com_Error(ERR_FATAL, "\x15" "FSH_FOpenFile: bad mode");
        return -1;
    }
    if (*f) {
        // For written files this records 0, not the size on disk, even when appending to a file
        // with content.
        fsh[*f].fileSize = result;
        fsh[*f].streamed = 0;
        // Set again for each open, so that only FS_APPEND_SYNC handles flush after every write.
        fsh[*f].handleSync = mode == FS_APPEND_SYNC;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Using a handle
// ---------------------------------------------------------------------------------------------

int FS_Read(void *buffer, int len, fileHandle_t f)
{
    // Returns the number of bytes read, which is less than len when the file ends early. A null
    // handle or a length of zero or less gives 0.
    ASSERT(fs_searchpaths);
    if (!f)
        return 0;
    ASSERT(FS_ValidHandle(f));
    if (!FS_ValidHandle(f) || len <= 0)
        return 0;
    fileHandleData_t *fh = &fsh[f];
    if (fh->zipFile)
        return unzReadCurrentFile(fh->handleFiles.file.z, buffer, (unsigned)len);

    uint8_t *buf = static_cast<uint8_t *>(buffer);
    int remaining = len;
    // One empty read is retried and the second ends the loop. Asking for 100 bytes of a 30-byte
    // file reads 30, then nothing twice, and returns 100 - 70 = 30.
    bool tried = false;
    while (remaining) {
        const unsigned read = FS_FileRead(buf, (unsigned)remaining, fh->handleFiles.file.o);
        if (!read) {
            if (ferror(fh->handleFiles.file.o)) {
                // These are the stream thread's slots from FS_HandleRange. Stream reads report an
                // error as -1, while an error on any other plain file is fatal.
                if (f >= 50 && f <= 60)
                    return -1;
                Com_Error(ERR_FATAL, "\x15" "FS_Read: -1 bytes read");
            }
            if (tried)
                return len - remaining;
            tried = true;
            continue;
        }
        remaining -= (int)read;
        buf += read;
    }
    return len;
}

int FS_Write(const void *buffer, int len, fileHandle_t f)
{
    ASSERT(fs_searchpaths);
    if (!f)
        return 0;
    ASSERT(FS_ValidHandle(f));
    // Pack entries are read-only, so writing to one gives 0.
    if (!FS_ValidHandle(f) || !fsh[f].handleFiles.file.o || fsh[f].zipFile)
        return 0;
    FILE *fp = fsh[f].handleFiles.file.o;
    const uint8_t *buf = static_cast<const uint8_t *>(buffer);
    int remaining = len;
    bool tried = false;
    while (remaining > 0) {
        const unsigned written = FS_FileWrite(buf, (unsigned)remaining, fp);
        if (!written) {
            // A write that stops part way returns 0 and not the partial count, so callers compare
            // the result with len, as FS_WriteFile does.
            if (tried || ferror(fp))
                return 0;
            tried = true;
            continue;
        }
        remaining -= (int)written;
        buf += written;
    }
    // Pushes the data out of the C library's buffer at once, so it survives if the program itself
    // stops abruptly.
    if (fsh[f].handleSync)
        fflush(fp);
    return len;
}

int FS_Printf(fileHandle_t f, const char *fmt, ...)
{
    // Text beyond 4095 characters is cut off.
    char msg[4096];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(msg, sizeof(msg), fmt, ap);
    va_end(ap);
    // The length is measured on the buffer because vsnprintf returns the length of the uncut text,
    // which could reach past the end of msg.
    return FS_Write(msg, (int)strlen(msg), f);
}

void FS_Flush(fileHandle_t f)
{
    if (FS_ValidHandle(f) && fsh[f].handleFiles.file.o && !fsh[f].zipFile)
        fflush(fsh[f].handleFiles.file.o);
}

int FS_filelength(fileHandle_t f)
{
    ASSERT(FS_ValidHandle(f));
    if (!FS_ValidHandle(f) || !fsh[f].handleFiles.file.o)
        return -1;
    if (fsh[f].zipFile) {
        unz_file_info info;
        if (unzGetCurrentFileInfo(fsh[f].handleFiles.file.z, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return -1;
        // The cast cannot overflow, since FS_OpenXqdEntry refuses sizes of INT_MAX and above.
        return (int)info.uncompressed_size;
    }
    return FS_FileGetLength(fsh[f].handleFiles.file.o);
}

bool FS_PackHandleHasData(fileHandle_t f)
{
    // Gives false for plain files and invalid handles, and for a pack entry that has been read to
    // its end.
    return FS_ValidHandle(f) && fsh[f].zipFile && !unzeof(fsh[f].handleFiles.file.z);
}

static bool FS_RewindPackEntry(fileHandleData_t *fh)
{
    // The packed data is read forwards only, so going back means closing the entry and opening it
    // again at byte 0. On false the handle has no open entry to read from.
    unzFile reader = fh->handleFiles.file.z;
    unzCloseCurrentFile(reader);
    unz_file_pos pos;
    // The position is stored in a signed field. Going through uint32_t keeps large values intact:
    // 3000000000 is stored as -1294967296 and would otherwise widen to a wrong 64-bit position.
    pos.pos_in_zip_directory = (uLong)(uint32_t)fh->packEntryPos;
    pos.num_of_file = (uLong)(uint32_t)fh->packEntryNum;
    return unzGoToFilePos(reader, &pos) == UNZ_OK && unzOpenCurrentFile(reader) == UNZ_OK;
}

int FS_Seek(fileHandle_t f, int offset, int origin)
{
    // Returns 0 on success for pack entries and -1 on failure. Plain files seek directly; in a
    // pack entry the target is reached by unpacking and discarding data, so the cost grows with
    // the distance.
    ASSERT(FS_ValidHandle(f));
    if (!FS_ValidHandle(f))
        return -1;
    fileHandleData_t *fh = &fsh[f];
    ASSERT(!fh->streamed);
    if (!fh->zipFile)
        return FS_FileSeek(fh->handleFiles.file.o, offset, origin);

    // The two common cases, back to the start and staying put, need no skipping.
    if (offset == 0 && origin == FS_SEEK_SET)
        return FS_RewindPackEntry(fh) ? 0 : -1;
    if (offset == 0 && origin == FS_SEEK_CUR)
        return 0;

    unzFile reader = fh->handleFiles.file.z;
    const int current = (int)unztell(reader);
    int target;
    switch (origin) {
    case FS_SEEK_CUR:
        target = current + offset;
        break;
    case FS_SEEK_END:
        // Offsets from the end are normally negative: -100 in an entry of 1000 bytes gives target
        // 900.
        target = FS_filelength(f) + offset;
        break;
    case FS_SEEK_SET:
        target = offset;
        break;
    default:
        ASSERT_MSG(false, "Bad origin %i in FS_Seek", origin);
        return -1;
    }
    if (target < 0)
        return -1;
    int position = current;
    // Going back restarts the entry and reads up to the target again: from 5000 to 2000 means a
    // rewind and 2000 bytes skipped.
    if (target < current) {
        if (!FS_RewindPackEntry(fh))
            return -1;
        position = 0;
    }
    char skip[4096];
    while (position < target) {
        // Skips in steps of at most 4096 bytes: from 5000 to 14000 takes 4096, 4096 and 808.
        const int chunk = target - position < (int)sizeof(skip) ? target - position : (int)sizeof(skip);
        const int read = unzReadCurrentFile(reader, skip, (unsigned)chunk);
        // A target past the end fails here, and by then the read position has already moved to the
        // end of the entry.
        if (read <= 0)
            return -1;
        position += read;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Whole files
// ---------------------------------------------------------------------------------------------

int FS_ReadFile(const char *qpath, void **buffer)
{
    // Returns the file's length, or -1 with *buffer set to null. On success the caller owns the
    // buffer and must hand it to FS_FreeFile.
    ASSERT(fs_searchpaths);
    if (!qpath || !qpath[0])
        Com_Error(ERR_FATAL, "\x15" "FS_ReadFile with empty name\n");

    fileHandle_t h = 0;
    const int len = FS_FOpenFileReadCurrentThread(qpath, &h);
    if (!h || len < 0) {
        if (h)
            FS_FCloseFile(h);
        if (buffer)
            *buffer = nullptr;
        return -1;
    }
    // A null buffer pointer asks for the length only, but the file is still really opened, so the
    // pure checks and pack references apply.
    if (!buffer) {
        FS_FCloseFile(h);
        return len;
    }

    // The handle is closed also when the allocation or the read raises. A read that gives less
    // than the length (a damaged pack entry, a file that shrank) fails the whole read.
    uint8_t *buf = nullptr;
    int read = 0;
    try {
        ++fs_loadStack;
        // The extra byte holds a terminating zero, so text files can be used as C strings. It also
        // means an empty file succeeds with a valid buffer holding "".
        buf = static_cast<uint8_t *>(Hunk_AllocateTempMemory(len + 1, "FS_AllocMem"));
        read = FS_Read(buf, len, h);
    } catch (...) {
        FS_FCloseFile(h);
        throw;
    }
    FS_FCloseFile(h);
    if (read != len) {
        // Freeing through FS_FreeFile also takes back the count added above.
        FS_FreeFile(buf);
        *buffer = nullptr;
        return -1;
    }
    buf[len] = 0;
    *buffer = buf;
    return len;
}

void FS_FreeFile(void *buffer)
{
    ASSERT(buffer);
    if (!buffer)
        return;
    // Pairs with the increment in FS_ReadFile, so only buffers from there may be passed in; others
    // would put the count out of step.
    --fs_loadStack;
    Hunk_FreeTempMemory(buffer);
}

int FS_LoadStack()
{
    return fs_loadStack;
}

void FS_ResetLoadStack()
{
    // Resets the count only and frees no memory.
    fs_loadStack = 0;
}

bool FS_WriteFile(const char *filename, const void *buffer, int len)
{
    ASSERT(filename);
    ASSERT(buffer);
    // Writes below the home path in fs_gamedir with a main-thread slot, replacing any file of that
    // name.
    const fileHandle_t f = FS_FOpenFileWriteToDir(filename, fs_gamedir);
    if (!f) {
        Com_Printf(CON_CHANNEL_FILES, "Failed to open %s\n", filename);
        return false;
    }
    const int written = FS_Write(buffer, len, f);
    // Closed before the length is judged, so that FS_Delete does not remove a file that is still
    // open.
    FS_FCloseFile(f);
    if (written != len) {
        // A half-written file is removed so that it is not loaded later as if it were complete.
        // FS_Delete builds the same home path and game folder that the open used.
        FS_Delete(filename);
        return false;
    }
    return true;
}

// Removes only the copy below the home path. A file of the same name in another folder or pack
// stays and can then be found by the search list.
bool FS_Delete(const char *filename)
{
    ASSERT(fs_searchpaths);
    if (!filename || !filename[0])
        return false;
    char sanitized[MAX_OSPATH];
    if (!FS_SanitizeFilename(filename, sanitized, sizeof(sanitized)) || !sanitized[0])
        return false;
    char ospath[MAX_OSPATH];
    char resolved[MAX_OSPATH];
    FS_BuildOSPath(Dvar_GetString(fs_homepath), fs_gamedir, sanitized, ospath, 1);
    if (!ospath[0])
        return false;
    FS_ResolveOSPathCase(ospath, resolved, sizeof(resolved));
    return remove(resolved) != -1;
}

void FS_CopyFile(const char *fromOSPath, const char *toOSPath)
{
    // A missing source, or a target that cannot be opened, ends the copy quietly; only short reads
    // and writes are fatal.
    FILE *f = FS_FileOpenReadBinary(fromOSPath);
    if (!f)
        return;
    const int len = FS_FileGetLength(f);
    if (len < 0) {
        FS_FileClose(f);
        return;
    }
    // An empty file still gets a one-byte block, so the allocation never has size zero.
    uint8_t *buf = static_cast<uint8_t *>(Z_Malloc(len ? len : 1, "FS_CopyFile", TRACK_MISC));
    const bool readOk = FS_FileRead(buf, (unsigned)len, f) == (unsigned)len;
    // The source is read completely and closed before the target is opened for writing, because
    // that open empties the target.
    FS_FileClose(f);
    if (!readOk) {
        // Com_Error does not return, so the block has to be freed before it is called.
        Z_Free(buf, TRACK_MISC);
        Com_Error(ERR_FATAL, "\x15" "Short read in FS_CopyFile()\n");
    }
    if (FS_CreatePath(toOSPath) == 0) {
        if (FILE *out = FS_FileOpenWriteBinary(toOSPath)) {
            const bool writeOk = FS_FileWrite(buf, (unsigned)len, out) == (unsigned)len;
            FS_FileClose(out);
            if (!writeOk) {
                Z_Free(buf, TRACK_MISC);
                Com_Error(ERR_FATAL, "\x15" "Short write in FS_CopyFile()\n");
            }
        }
    }
    Z_Free(buf, TRACK_MISC);
}

void FS_TouchFile_f()
{
    if (Cmd_Argc() != 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Usage: touchFile <file>\n");
        return;
    }
    // Only the lookup matters and its result is dropped: a plain file is opened and closed, a pack
    // entry is just found in the table, and nothing is written.
    FS_FileExists(Cmd_Argv(1));
}
