// The search list: its construction from the file-system dvars, the rules by which an entry
// may serve a file, the packs and their pure-server checksum and name lists.
#include "qcommon/files.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_profilemapload.h"
#include "qcommon/com_startup.h"
#include "qcommon/dvar.h"
#include "qcommon/files_local.h"
#include "stringed/stringed_hooks.h"
#include "stringed/stringed_ingame.h"
#include "universal/com_memory.h"
#include "universal/com_random.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_identity.h"
#include "win32/win_shared.h"

enum : int {
    // Also the row count of the static token tables, so a list from a server holds at most this
    // many packs; FS_SplitTokens leaves further tokens unread.
    MAX_XQD_FILES = 1024,
    MAX_REFERENCED_FFS = 64,
    XQD_LIST_SIZE = 20480,
    // Entries walked in one pack at most: a zip's own directory holds no more than 65,535
    // without its 64-bit records.
    MAX_XQD_ENTRIES = 1 << 20,
};

// Head of the search list, walked from here through next. Null means the file system is down,
// which is what FS_Initialized tests.
searchpath_t *fs_searchpaths;
// Folder of the non-localized directory entered last, without its root path. A localized folder
// does not change it.
char fs_gamedir[256];

const dvar_t *fs_debug;
const dvar_t *fs_copyfiles;
const dvar_t *fs_cdpath;
const dvar_t *fs_basepath;
const dvar_t *fs_basegame;
const dvar_t *fs_gameDirVar;
const dvar_t *fs_usermapDir;
// Null until FS_RegisterDvars has run, so readers that may be called earlier test the pointer
// before the value.
const dvar_t *fs_ignoreLocalized;
const dvar_t *fs_homepath;
const dvar_t *fs_userDocuments;
const dvar_t *fs_usedevdir;

// Parallel to fs_serverXqdNames: index i is the same pack in both, and the first fs_numServerXqds
// slots are in use. The names are owned copies, released through FS_FreeNames.
static int fs_serverXqds[MAX_XQD_FILES];
static const char *fs_serverXqdNames[MAX_XQD_FILES];
// Zero means that no pure list is in force: FS_XqdIsPure then accepts each pack, and loose files
// are limited by restrictLoose alone.
int fs_numServerXqds;
static int fs_serverReferencedXqds[MAX_XQD_FILES];
static const char *fs_serverReferencedXqdNames[MAX_XQD_FILES];
static int fs_numServerReferencedXqds;
static int fs_serverReferencedFFCheckSums[MAX_REFERENCED_FFS];
static const char *fs_serverReferencedFFNames[MAX_REFERENCED_FFS];
static int fs_numServerReferencedFFs;

// The info buffers back the strings that the list functions return, so a returned string holds
// until the same function runs again. Callers must not free it.
static char info2[XQD_LIST_SIZE];
static char info3[XQD_LIST_SIZE];
static char info4[XQD_LIST_SIZE];
static char info5[XQD_LIST_SIZE];
static char info6[XQD_LIST_SIZE];
static char info7[XQD_LIST_SIZE];
static char info8[XQD_LIST_SIZE];

// Kept over FS_Shutdown, so that FS_LoadZipFile can seed the pure checksum of a pack loaded after
// a restart.
static int fs_checksumFeed;
// Non-zero once a loose file has been served that the rules do not exempt.
// FS_ReferencedXqdPureChecksums then adds it to its text, and taking over a new pure list resets
// it.
int fs_fakeChkSum;
int fs_pureBypass;
// Running total of entries in the loaded packs: FS_AddXqdFile adds a pack's numfiles and
// FS_Shutdown subtracts the same field, so numfiles must not change in between.
static int fs_packFiles;
static char fs_documentsPath[256];

namespace {
// Holds copies instead of pointing into an xqd_t: FS_Shutdown frees the packs but not this list,
// and the records must stay readable afterwards.
struct xqdPureReference_t {
    xqdPureReference_t *next;
    int32_t checksum;
    char baseName[256];
    char gameName[256];
};
} // namespace

static xqdPureReference_t *fs_pureReferences;

static cmd_function_t FS_Path_f_VAR;
static cmd_function_t FS_FullPath_f_VAR;
static cmd_function_t FS_Dir_f_VAR;
static cmd_function_t FS_NewDir_f_VAR;
static cmd_function_t FS_TouchFile_f_VAR;

void TRACK_files()
{
    track_static_alloc(fsh, sizeof(fsh), "fsh", TRACK_MISC);
    track_static_alloc(fs_serverXqds, sizeof(fs_serverXqds), "fs_serverXqds", TRACK_MISC);
    track_static_alloc(fs_serverXqdNames, sizeof(fs_serverXqdNames), "fs_serverXqdNames", TRACK_MISC);
    track_static_alloc(fs_serverReferencedXqds, sizeof(fs_serverReferencedXqds), "fs_serverReferencedXqds",
                       TRACK_MISC);
    track_static_alloc(fs_serverReferencedXqdNames, sizeof(fs_serverReferencedXqdNames),
                       "fs_serverReferencedXqdNames", TRACK_MISC);
    track_static_alloc(fs_serverReferencedFFCheckSums, sizeof(fs_serverReferencedFFCheckSums),
                       "fs_serverReferencedFFCheckSums", TRACK_MISC);
    track_static_alloc(fs_gamedir, sizeof(fs_gamedir), "fs_gamedir", TRACK_MISC);
    track_static_alloc(info2, sizeof(info2), "info2", TRACK_MISC);
    track_static_alloc(info3, sizeof(info3), "info3", TRACK_MISC);
    track_static_alloc(info4, sizeof(info4), "info4", TRACK_MISC);
    track_static_alloc(info5, sizeof(info5), "info5", TRACK_MISC);
    track_static_alloc(info6, sizeof(info6), "info6", TRACK_MISC);
    track_static_alloc(info7, sizeof(info7), "info7", TRACK_MISC);
    track_static_alloc(info8, sizeof(info8), "info8", TRACK_MISC);
}

bool FS_Initialized()
{
    return fs_searchpaths != nullptr;
}

// Asked at each walk and not when the list is built, so a change of language or of
// fs_ignoreLocalized takes effect without rebuilding the list.
bool FS_UseSearchPath(const searchpath_t *pSearch)
{
    if (!pSearch->isLocalized)
        return true;
    if (fs_ignoreLocalized && Dvar_GetBool(fs_ignoreLocalized))
        return false;
    return pSearch->language == SEH_GetCurrentLanguage();
}

// Works from the list alone: a localized folder is entered only if it has contents, so an entry
// for the language stands for assets on disk. The setting of fs_ignoreLocalized plays no part
// here.
bool FS_LanguageHasAssets(int language)
{
    for (const searchpath_t *search = fs_searchpaths; search; search = search->next) {
        if (search->isLocalized && search->language == language)
            return true;
    }
    return false;
}

// hashSize must be a power of two, since the mask at the end stands in for a modulo. Case and
// slash direction do not matter, so "A\b" and "a/b" share a bucket. For "a.txt" and size 1024 the
// sum is 119 * 97 = 11543, folding gives 11548, and the mask leaves bucket 284.
int FS_HashFileName(const char *fname, int hashSize)
{
    int hash = 0;
    for (int i = 0; fname[i]; ++i) {
        int letter = (signed char)fname[i];
        if (letter >= 'A' && letter <= 'Z')
            letter += 'a' - 'A';
        // Hashing ends at the first dot, so names that differ only in their extension share a
        // bucket and a lookup must still compare the whole name.
        if (letter == '.')
            break;
        if (letter == '\\')
            letter = '/';
        hash += (i + 119) * letter;
    }
    // Folds the high bits down, as the mask keeps only the low ones and would otherwise lose what
    // a long name adds above them.
    hash = hash ^ (hash >> 10) ^ (hash >> 20);
    return hash & (hashSize - 1);
}

// Inserts an entry: non-localized ones at the head, localized ones before the first localized
// entry (so every non-localized entry is walked first).
static void FS_InsertSearchPath(searchpath_t *search)
{
    if (!search->isLocalized) {
        search->next = fs_searchpaths;
        fs_searchpaths = search;
        return;
    }
    // Walking the links instead of the nodes lets an empty list and an insertion at the head need
    // no case of their own. With N2, N1, L1 in the list, adding L2 gives N2, N1, L2, L1: within
    // each group the latest entry is walked first.
    searchpath_t **link = &fs_searchpaths;
    while (*link && !(*link)->isLocalized)
        link = &(*link)->next;
    search->next = *link;
    *link = search;
}

// Handles both kinds of folder, as the localized argument says; language counts only when that is
// non-zero. A folder that is already listed under the same path is not added again.
void FS_AddGameDirectoryNonLocalized(const char *path, const char *dir, int localized, int language)
{
    char gamedir[256];
    if (localized)
        I_snprintf(gamedir, 64, "%s/%s", dir, SEH_GetLanguageName(language));
    else
        I_strlcpy(gamedir, dir, sizeof(gamedir));

    // The first entry for a folder keeps its place and its flags; a clash in kind or language is
    // only reported. Packs have no dir and are passed over.
    for (const searchpath_t *search = fs_searchpaths; search; search = search->next) {
        if (!search->dir || I_stricmp(search->dir->path, path) || I_stricmp(search->dir->gamedir, gamedir))
            continue;
        if (search->isLocalized != (localized != 0)) {
            Com_PrintWarning(CON_CHANNEL_FILES,
                             "WARNING: game folder %s/%s added as both localized & non-localized. Using folder as %s\n",
                             path, gamedir, search->isLocalized ? "localized" : "non-localized");
        } else if (search->isLocalized && search->language != language) {
            Com_PrintWarning(CON_CHANNEL_FILES,
                             "WARNING: game folder %s/%s re-added as localized folder with different language\n", path,
                             gamedir);
        }
        return;
    }

    // Only localized folders are tested on disk, as FS_AddGameDirectory tries one for each
    // language. A non-localized folder is entered even if it does not exist.
    if (localized) {
        char ospath[MAX_OSPATH];
        char resolved[MAX_OSPATH];
        I_snprintf(ospath, sizeof(ospath), "%s/%s", path, gamedir);
        FS_ResolveOSPathCase(ospath, resolved, sizeof(resolved));
        if (!Sys_DirectoryHasContents(resolved))
            return;
    } else {
        // A folder that was already listed has returned above, so adding it again leaves
        // fs_gamedir as it was.
        I_strlcpy(fs_gamedir, gamedir, sizeof(fs_gamedir));
    }

    searchpath_t *search = static_cast<searchpath_t *>(Z_Malloc(sizeof(searchpath_t), "FS_AddGameDirectory", TRACK_MISC));
    search->dir = static_cast<directory_t *>(Z_Malloc(sizeof(directory_t), "FS_AddGameDirectory", TRACK_MISC));
    I_strlcpy(search->dir->path, path, sizeof(search->dir->path));
    I_strlcpy(search->dir->gamedir, gamedir, sizeof(search->dir->gamedir));
    search->xqd = nullptr;
    search->isLocalized = localized != 0;
    search->language = localized ? language : 0;
    // With development directories on, ignorePureCheck makes FS_DirectoryMayServe accept any name
    // from this folder and keeps FS_MarkLooseFileServed from setting fs_fakeChkSum.
    if (fs_usedevdir && Dvar_GetBool(fs_usedevdir)) {
        search->restrictLoose = 0;
        search->ignorePureCheck = 1;
    } else {
        // Tests dir and not gamedir, so a language folder below "main" gets the same flag as
        // "main" itself, while "main_shared" does not.
        search->restrictLoose = !I_stricmp(dir, "main");
        search->ignorePureCheck = !I_stricmp(dir, "players") || !I_stricmp(dir, "demos");
    }
    FS_InsertSearchPath(search);
}

void FS_AddGameDirectory(const char *path, const char *dir)
{
    // Counts down because each localized entry goes in front of the earlier ones: newly added
    // folders end up in ascending order of language, with language 0 walked first.
    for (int language = MAX_LANGUAGES - 1; language >= 0; --language)
        FS_AddGameDirectoryNonLocalized(path, dir, 1, language);
    FS_AddGameDirectoryNonLocalized(path, dir, 0, 0);
}

static void FS_AddDevDirectories(const char *path, bool addDevPrefixed)
{
    static const char *const devDirs[] = {"raw_shared", "raw", "discdata"};
    ASSERT(path && path[0]);
    // The prefixed folders go in first and so are walked last. For a path not yet listed the
    // non-localized order becomes discdata, raw, raw_shared, devdiscdata, devraw, devraw_shared.
    if (addDevPrefixed) {
        for (const char *dir : devDirs)
            FS_AddGameDirectory(path, va("dev%s", dir));
    }
    for (const char *dir : devDirs)
        FS_AddGameDirectory(path, dir);
}

// A pack is outside input: its directory is walked before anything is sized from it, and a
// pack whose directory does not hold what its end record claims is refused whole.
static void FS_RefusePack(const char *zipfile, const char *why)
{
    Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: refusing pack %s: %s\n", zipfile, why);
}

// Walks the directory: the number of entries and the bytes their names take, or -1 (refused)
// for a name that does not fit a game path or a directory that ends before the claimed count.
static int FS_WalkZipDirectory(unzFile uf, const char *zipfile, int64_t *nameBytes)
{
    // The count from the end record is used for one comparison after the walk; sizes are taken
    // from what the walk itself found.
    unz_global_info64 gi;
    if (unzGetGlobalInfo64(uf, &gi) != UNZ_OK) {
        FS_RefusePack(zipfile, "no directory");
        return -1;
    }
    // nameBytes counts a terminator for each name, so "a.txt" adds 6. FS_LoadZipFile sizes its
    // name area from this sum, and the two must agree on that extra byte.
    int64_t walked = 0;
    *nameBytes = 0;
    char filename[MAX_OSPATH];
    unz_file_info info;
    // Reaching the cap only stops the walk. A pack that claims more entries than the cap then
    // fails the comparison below and is refused, not cut short.
    for (int err = unzGoToFirstFile(uf); err == UNZ_OK && walked < MAX_XQD_ENTRIES; err = unzGoToNextFile(uf)) {
        // A failed read needs no message here: it leaves walked short of the claimed count, and
        // the check after the loop refuses the pack.
        if (unzGetCurrentFileInfo(uf, &info, filename, sizeof(filename), nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        // The reader leaves a name that fills the buffer unterminated.
        if (info.size_filename >= sizeof(filename)) {
            FS_RefusePack(zipfile, "an entry name of 256 bytes or more");
            return -1;
        }
        *nameBytes += info.size_filename + 1;
        ++walked;
    }
    if (walked != static_cast<int64_t>(gi.number_entry)) {
        FS_RefusePack(zipfile, "its directory does not hold the entries it counts");
        return -1;
    }
    return static_cast<int>(walked);
}

// The CRC of the feed followed by the entries' CRCs: the pack's checksum (the CRC of the entries'
// CRCs alone) carried on after the feed's four bytes, so a new feed needs no walk of the pack.
static int32_t FS_PackPureChecksum(const xqd_t *xqd, int32_t feed)
{
    // Calling crc32 with a null buffer yields its starting value. The feed's four bytes are hashed
    // in the byte order of the machine.
    const uLong feedCrc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(&feed), sizeof(feed));
    // crc32_combine needs the length of the second part: three entries make 12 bytes. So numfiles
    // must equal the number of entry CRCs that went into xqd->checksum.
    const z_off_t crcBytes = static_cast<z_off_t>(xqd->numfiles) * static_cast<z_off_t>(sizeof(uint32_t));
    // The cast to uint32_t stops a negative checksum from being sign-extended where uLong has 64
    // bits: a stored -1 must go in as 0xFFFFFFFF.
    return static_cast<int32_t>(crc32_combine(feedCrc, static_cast<uint32_t>(xqd->checksum), crcBytes));
}

// Loads a zip pack: its entries are hashed by FS_HashFileName, its checksum is the CRC of the
// entries' CRCs and its pure checksum the same CRC seeded with the checksum feed.
static xqd_t *FS_LoadZipFile(const char *zipfile, const char *basename)
{
    // On success the open zip belongs to the pack through xqd->handle and stays open until
    // FS_Shutdown. On refusal it is closed here and null is returned.
    unzFile uf = unzOpen(zipfile);
    if (!uf)
        return nullptr;
    int64_t nameBytes = 0;
    const int numFiles = FS_WalkZipDirectory(uf, zipfile, &nameBytes);
    if (numFiles < 0) {
        unzClose(uf);
        return nullptr;
    }

    // The smallest power of two that is not below the entry count, up to 1024: 0 entries give 1, 5
    // give 8 and 3000 give 1024. FS_HashFileName depends on the power of two.
    int hashSize = 1;
    while (hashSize < numFiles && hashSize < 1024)
        hashSize <<= 1;

    // At most MAX_XQD_ENTRIES entries of at most 256 name bytes each: the sizes fit an int.
    const int entrySlots = numFiles ? numFiles : 1;
    // One block holds the entries followed by their names, so a single Z_Free of buildBuffer
    // releases both. The product is formed in 64 bits before it is narrowed.
    const int bufferSize = static_cast<int>(sizeof(fileInXqd_t) * static_cast<int64_t>(entrySlots) + nameBytes);
    xqd_t *xqd = static_cast<xqd_t *>(Z_Malloc(sizeof(xqd_t), "FS_LoadZipFile", TRACK_MISC));
    fileInXqd_t *buildBuffer = static_cast<fileInXqd_t *>(Z_Malloc(bufferSize, "FS_LoadZipFile", TRACK_MISC));
    char *namePtr = reinterpret_cast<char *>(buildBuffer + entrySlots);
    const char *const nameEnd = reinterpret_cast<const char *>(buildBuffer) + bufferSize;
    // The loop below reads a bucket before it first writes it, and xqd->referenced is not set
    // here; both count on Z_Malloc handing out zeroed memory.
    xqd->hashTable = static_cast<fileInXqd_t **>(
        Z_Malloc((int)sizeof(fileInXqd_t *) * hashSize, "FS_LoadZipFile", TRACK_MISC));
    xqd->hashSize = hashSize;
    xqd->buildBuffer = buildBuffer;
    xqd->handle = uf;
    I_strlcpy(xqd->xqdFilename, zipfile, sizeof(xqd->xqdFilename));
    I_strlcpy(xqd->xqdBasename, basename, sizeof(xqd->xqdBasename));

    uLong checksum = crc32(0, nullptr, 0);

    int count = 0;
    char filename[MAX_OSPATH];
    unz_file_info info;
    // Second pass over the directory. The entry count, the name length and the end of the name
    // area are tested again, so reads that differ from the first pass still cannot write beyond
    // the block.
    for (int err = unzGoToFirstFile(uf); err == UNZ_OK && count < numFiles; err = unzGoToNextFile(uf)) {
        if (unzGetCurrentFileInfo(uf, &info, filename, sizeof(filename), nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof(filename))
            break;
        const size_t nameLength = info.size_filename;
        if (namePtr + nameLength + 1 > nameEnd)
            break;
        unz_file_pos pos;
        unzGetFilePos(uf, &pos);
        // Narrowed first because uLong may have eight bytes: each entry must feed exactly four to
        // the checksum, the width that FS_PackPureChecksum assumes.
        const uint32_t crc = (uint32_t)info.crc;
        checksum = crc32(checksum, reinterpret_cast<const Bytef *>(&crc), sizeof(crc));

        fileInXqd_t *entry = &buildBuffer[count++];
        memcpy(namePtr, filename, nameLength);
        namePtr[nameLength] = 0;
        entry->name = namePtr;
        namePtr += nameLength + 1;
        // Position and number together form the unz_file_pos that brings the zip reader back to
        // this entry without walking the directory.
        entry->pos = (uint32_t)pos.pos_in_zip_directory;
        entry->num = (uint32_t)pos.num_of_file;
        const int hash = FS_HashFileName(entry->name, hashSize);
        // Entries are pushed at the head of their chain, so of two entries with the same name the
        // later one in the directory is met first.
        entry->next = xqd->hashTable[hash];
        xqd->hashTable[hash] = entry;
    }
    // Must be set, together with checksum, before FS_PackPureChecksum, which reads both. It is the
    // count of entries really hashed.
    xqd->numfiles = count;
    xqd->checksum = (int32_t)checksum;
    xqd->pureChecksum = FS_PackPureChecksum(xqd, fs_checksumFeed);
    return xqd;
}

searchpath_t *FS_AddXqdFile(const char *osPath, const char *gameName, int localized, int language)
{
    // The pack's base name is the part after the last slash without its last extension:
    // "/g/main/xq_00.zip" gives "xq_00", and "a.b.zip" keeps "a.b". A path without a slash is used
    // whole.
    const char *slash = strrchr(osPath, '/');
    char basename[256];
    I_strlcpy(basename, slash ? slash + 1 : osPath, sizeof(basename));
    if (char *dot = strrchr(basename, '.'))
        *dot = 0;

    xqd_t *xqd = FS_LoadZipFile(osPath, basename);
    // A pack that cannot be opened or is refused adds nothing to the list or to the file total;
    // the caller sees null.
    if (!xqd)
        return nullptr;
    I_strlcpy(xqd->xqdGamename, gameName, sizeof(xqd->xqdGamename));
    fs_packFiles += xqd->numfiles;

    searchpath_t *search = static_cast<searchpath_t *>(Z_Malloc(sizeof(searchpath_t), "FS_AddGameDirectory", TRACK_MISC));
    search->xqd = xqd;
    search->dir = nullptr;
    search->isLocalized = localized != 0;
    search->language = localized ? language : 0;
    search->restrictLoose = 0;
    search->ignorePureCheck = !I_stricmp(gameName, "players") || !I_stricmp(gameName, "demos");
    FS_InsertSearchPath(search);
    return search;
}

// The game's folder below the user's documents folder, named once for the process (a dvar's
// reset value stays what it first was); the documents folder is made whenever it is missing.
static void FS_BuildUserDocumentsPath()
{
    // Sized so that the 12-character suffix still fits: 256 - 13 + 1 = 244 bytes hold 243
    // characters, and 243 + 12 + 1 terminator fill fs_documentsPath exactly.
    static char s_documents[sizeof(fs_documentsPath) - sizeof("/Orvalen/Vrn") + 1];
    // An empty string marks the first call. Later calls skip the naming, so a changed HOME has no
    // effect, but they still reach the Sys_Mkdir below.
    if (!s_documents[0]) {
        const char *home = getenv("HOME");
        snprintf(s_documents, sizeof(s_documents), "%s/Documents", home && home[0] ? home : Sys_Cwd());
        snprintf(fs_documentsPath, sizeof(fs_documentsPath), "%s/Orvalen/Vrn", s_documents);
    }
    Sys_Mkdir(s_documents);
}

static void FS_RegisterDvars()
{
    fs_debug = Dvar_RegisterInt("fs_debug", 0, 0, 2, DVAR_NOFLAG, "Enable file system debugging information");
    fs_copyfiles = Dvar_RegisterBool("fs_copyfiles", false, DVAR_WRITEPROTECTED, "Copy all used files to another location");
    fs_cdpath = Dvar_RegisterString("fs_cdpath", "", DVAR_WRITEPROTECTED, "CD path");
    fs_basepath = Dvar_RegisterString("fs_basepath", Sys_Cwd(), DVAR_WRITEPROTECTED | DVAR_CHANGEABLE_RESET,
                                      "Base game path");
    fs_basegame = Dvar_RegisterString("fs_basegame", "", DVAR_WRITEPROTECTED, "Base game name");
    fs_gameDirVar = Dvar_RegisterString("fs_game", "", DVAR_WRITEPROTECTED | DVAR_SERVERINFO,
                                        "Game data directory. Must be \"\" or a sub directory of 'mods/'.");
    fs_usermapDir = Dvar_RegisterString("fs_usermapdir", "", DVAR_READONLY | DVAR_SERVERINFO, "Usermap data directory.");
    fs_ignoreLocalized = Dvar_RegisterBool("fs_ignoreLocalized", false, DVAR_LATCH | DVAR_CHEAT, "Ignore localized files");

    // Without an identity, or with an empty identities path, the home path falls back to
    // fs_basepath, which is why that dvar has to be registered first. FS_Startup then finds both
    // paths equal and adds the folders once.
    const char *homePath = Sys_GetIdentityParam(0)[0] ? Sys_GetIdentitiesPath() : "";
    if (!homePath[0])
        homePath = Dvar_GetString(fs_basepath);
    fs_homepath = Dvar_RegisterString("fs_homepath", homePath, DVAR_WRITEPROTECTED | DVAR_CHANGEABLE_RESET,
                                      "Game home path");

    FS_BuildUserDocumentsPath();
    fs_userDocuments = Dvar_RegisterString("fs_userDocuments", fs_documentsPath, DVAR_WRITEPROTECTED,
                                           "user documents path(screenshots).");

    char checkPath[MAX_OSPATH];
    char resolved[MAX_OSPATH];
    // The presence of this file below the executable's folder gives fs_usedevdir its default. Its
    // path is resolved for case first, as the names on disk may be spelled differently.
    snprintf(checkPath, sizeof(checkPath), "%s/raw/fileSysCheck.cfg", Sys_GetExeDirectory());
    FS_ResolveOSPathCase(checkPath, resolved, sizeof(resolved));
    fs_usedevdir = Dvar_RegisterBool("fs_usedevdir", Sys_FileExists(resolved), DVAR_WRITEPROTECTED,
                                     "Use development directories.");
}

// Folders are added from lowest to highest precedence, since each new non-localized entry goes to
// the head. For "main" with base /g and home /h, and no mod or base game set, the walk meets
// /h/main, /h/main_shared, /g/main, /g/main_shared, /g/machinecfg, /g/wads, /g/zone and
// /g/players, then the CD and development folders, then the localized ones.
void FS_Startup(const char *gameName, int addDevDirs)
{
    FS_RegisterDvars();
    Com_Printf(CON_CHANNEL_FILES, "----- FS_Startup -----\n");

    char basePath[MAX_OSPATH];
    char homePath[MAX_OSPATH];
    char cdPath[MAX_OSPATH];
    I_strlcpy(basePath, Dvar_GetString(fs_basepath), sizeof(basePath));
    I_strlcpy(homePath, Dvar_GetString(fs_homepath), sizeof(homePath));
    I_strlcpy(cdPath, Dvar_GetString(fs_cdpath), sizeof(cdPath));
    const char *game = Dvar_GetString(fs_gameDirVar);
    const char *baseGame = Dvar_GetString(fs_basegame);

    // Added first, so among the non-localized folders the development ones are the last to be
    // walked.
    if (Dvar_GetBool(fs_usedevdir)) {
        if (basePath[0])
            FS_AddDevDirectories(basePath, addDevDirs != 0);
        if (homePath[0] && I_stricmp(homePath, basePath))
            FS_AddDevDirectories(homePath, addDevDirs != 0);
        if (cdPath[0] && I_stricmp(cdPath, basePath))
            FS_AddDevDirectories(cdPath, addDevDirs != 0);
    }

    if (cdPath[0] && I_stricmp(cdPath, basePath))
        FS_AddGameDirectory(cdPath, gameName);

    if (basePath[0]) {
        FS_AddGameDirectory(basePath, "players");
        FS_AddGameDirectoryNonLocalized(basePath, "zone", 0, 0);
        FS_AddGameDirectoryNonLocalized(basePath, "wads", 0, 0);
    }
    FS_AddGameDirectoryNonLocalized(basePath, "machinecfg", 0, 0);

    if (basePath[0]) {
        FS_AddGameDirectory(basePath, va("%s_shared", gameName));
        FS_AddGameDirectory(basePath, gameName);
        // The home folders go in after the base folders and therefore win over them. Equal paths
        // are skipped, as the entries are already there.
        if (I_stricmp(homePath, basePath)) {
            FS_AddGameDirectory(homePath, va("%s_shared", gameName));
            FS_AddGameDirectory(homePath, gameName);
        }
    }

    if (baseGame[0] && !I_stricmp(gameName, "main") && I_stricmp(baseGame, gameName) && basePath[0])
        FS_AddGameDirectoryNonLocalized(basePath, baseGame, 0, 0);

    // "usermaps" goes in just before the game folder, so the game's own files win over it. The
    // game folder is added last of all, which also makes it the value of fs_gamedir.
    if (game[0] && !I_stricmp(gameName, "main") && I_stricmp(game, gameName) && basePath[0]) {
        FS_AddGameDirectoryNonLocalized(basePath, "usermaps", 0, 0);
        FS_AddGameDirectoryNonLocalized(basePath, game, 0, 0);
    }

    // FS_Shutdown removes the same five commands, so a command added here needs its counterpart
    // there.
    Cmd_AddCommand("path", FS_Path_f, &FS_Path_f_VAR);
    Cmd_AddCommand("fullpath", FS_FullPath_f, &FS_FullPath_f_VAR);
    Cmd_AddCommand("dir", FS_Dir_f, &FS_Dir_f_VAR);
    Cmd_AddCommand("fdir", FS_NewDir_f, &FS_NewDir_f_VAR);
    Cmd_AddCommand("touchFile", FS_TouchFile_f, &FS_TouchFile_f_VAR);

    FS_Path(1);
    // The current value of fs_game has just been built into the list, so it no longer counts as a
    // pending change.
    Dvar_ClearModified(fs_gameDirVar);
    Com_Printf(CON_CHANNEL_FILES, "----------------------\n");
    Com_Printf(CON_CHANNEL_FILES, "%d files in xqd files\n", fs_packFiles);
}

int FS_InitFilesystem(int addDevDirs)
{
    // These calls must precede FS_Startup, which builds the list from the path dvars as they are
    // at that moment. A path set later moves no entry until FS_Restart.
    Com_StartupVariable("fs_cdpath");
    Com_StartupVariable("fs_basepath");
    Com_StartupVariable("fs_homepath");
    Com_StartupVariable("fs_game");
    Com_StartupVariable("fs_copyfiles");
    Com_StartupVariable("loc_language");
    SEH_InitLanguage();
    FS_Startup("main", addDevDirs);
    SE_Init();
    SEH_UpdateLanguageInfo();
    return Dvar_GetBool(fs_usedevdir);
}

void FS_Shutdown()
{
    SE_ShutDown();
    // Handles are closed while the packs still exist, before the loop closes each pack's zip and
    // frees its tables.
    FS_CloseAllHandles();

    searchpath_t *next;
    for (searchpath_t *search = fs_searchpaths; search; search = next) {
        // Read before the node is freed at the end of the pass.
        next = search->next;
        if (search->xqd) {
            unzClose(static_cast<unzFile>(search->xqd->handle));
            fs_packFiles -= search->xqd->numfiles;
            Z_Free(search->xqd->hashTable, TRACK_MISC);
            // The entry names lie in the same block as the entries, so any pointer to a name is
            // dead after this.
            Z_Free(search->xqd->buildBuffer, TRACK_MISC);
            Z_Free(search->xqd, TRACK_MISC);
        }
        if (search->dir)
            Z_Free(search->dir, TRACK_MISC);
        Z_Free(search, TRACK_MISC);
    }
    // From here FS_Initialized reports false. The checksum feed, the pure references and the
    // server's lists are left alone and carry over to the next FS_Startup.
    fs_searchpaths = nullptr;

    Cmd_RemoveCommand("path");
    Cmd_RemoveCommand("fullpath");
    Cmd_RemoveCommand("dir");
    Cmd_RemoveCommand("fdir");
    Cmd_RemoveCommand("touchFile");
}

// Clears only the flags on the packs; the records in fs_pureReferences are released by
// FS_ShutdownXqdPureCheckReferences.
void FS_ClearXqdReferences()
{
    for (searchpath_t *search = fs_searchpaths; search; search = search->next) {
        if (search->xqd)
            search->xqd->referenced = 0;
    }
}

void FS_ShutdownXqdPureCheckReferences()
{
    xqdPureReference_t *next;
    for (xqdPureReference_t *ref = fs_pureReferences; ref; ref = next) {
        next = ref->next;
        Z_Free(ref, TRACK_MISC);
    }
    fs_pureReferences = nullptr;
}

void FS_SetChecksumFeed(int checksumFeed)
{
    fs_checksumFeed = checksumFeed;
    // Flags and records have to go together: with the records freed but a flag still set,
    // FS_RecordXqdReference would return early and the pack would not be recorded again.
    FS_ClearXqdReferences();
    FS_ShutdownXqdPureCheckReferences();
    // Packs already loaded are re-seeded from their stored checksum. After FS_Shutdown the list is
    // empty and only the stored feed matters.
    for (searchpath_t *search = fs_searchpaths; search; search = search->next) {
        if (search->xqd)
            search->xqd->pureChecksum = FS_PackPureChecksum(search->xqd, checksumFeed);
    }
}

int FS_GetChecksumFeed()
{
    return fs_checksumFeed;
}

namespace {

// The shutdown closes every handle: the console log is held over the gap and taken up again.
struct ConsoleLogHold {
    ConsoleLogHold() { Com_HoldLogFile(); }
    ~ConsoleLogHold() { Com_ReleaseLogFile(); }
    ConsoleLogHold(const ConsoleLogHold &) = delete;
    ConsoleLogHold &operator=(const ConsoleLogHold &) = delete;
};

} // namespace

void FS_Restart(int checksumFeed)
{
    {
        // Must come before FS_Shutdown. The inner braces end its life once FS_Startup is done, so
        // the log is taken up again before the text localization starts.
        const ConsoleLogHold hold;
        FS_Shutdown();
        // Set between shutdown and startup, so that a pack loaded from here on is seeded with the
        // new feed at once.
        FS_SetChecksumFeed(checksumFeed);
        Com_ProfileMapLoad_BeginScope("Start file system");
        FS_Startup("main", 1);
        Com_ProfileMapLoad_EndScope();
    }
    Com_ProfileMapLoad_BeginScope("Init text localization");
    SE_Init();
    SEH_UpdateLanguageInfo();
    Com_ProfileMapLoad_EndScope();
}

void FS_AddXqdPureCheckReference(searchpath_t *search)
{
    // Localized packs stay out of the pure records, just as FS_LoadedXqds leaves them out of its
    // lists.
    if (search->isLocalized)
        return;
    const xqd_t *xqd = search->xqd;
    xqdPureReference_t **link = &fs_pureReferences;
    // A pack counts as recorded when both checksum and base name match. Otherwise link ends on the
    // last null next, so the new record goes to the tail and the list keeps the order of first
    // use.
    for (; *link; link = &(*link)->next) {
        if ((*link)->checksum == xqd->checksum && !I_stricmp((*link)->baseName, xqd->xqdBasename))
            return;
    }
    xqdPureReference_t *ref = static_cast<xqdPureReference_t *>(
        Z_Malloc(sizeof(xqdPureReference_t), "FS_AddXqdPureCheckReference", TRACK_MISC));
    ref->next = nullptr;
    ref->checksum = xqd->checksum;
    I_strlcpy(ref->baseName, xqd->xqdBasename, sizeof(ref->baseName));
    I_strlcpy(ref->gameName, xqd->xqdGamename, sizeof(ref->gameName));
    *link = ref;
}

// Compares checksums alone, so a renamed pack still passes. With no server list each pack counts
// as pure.
bool FS_XqdIsPure(const xqd_t *xqd)
{
    if (!fs_numServerXqds)
        return true;
    for (int i = 0; i < fs_numServerXqds; ++i) {
        if (xqd->checksum == fs_serverXqds[i])
            return true;
    }
    return false;
}

// The text must be the whole name "ban.txt", so "main/ban.txt" does not match, while ".cfg" counts
// as an ending in any folder.
bool FS_IsExemptLooseName(const char *filename)
{
    if (!I_stricmp(filename, "ban.txt"))
        return true;
    const int len = (int)strlen(filename);
    return len >= 4 && !I_stricmp(filename + len - 4, ".cfg");
}

// A plain folder serves any name only while it is not restricted and no server list is in force.
// From an ordinary "main" folder "maps/a.txt" is refused but "a.cfg" is served. Localized folders
// and those with ignorePureCheck are not limited.
bool FS_DirectoryMayServe(const searchpath_t *search, const char *filename)
{
    return (!search->restrictLoose && !fs_numServerXqds) || search->isLocalized || search->ignorePureCheck ||
           FS_IsExemptLooseName(filename);
}

void FS_MarkLooseFileServed(const searchpath_t *search, const char *filename)
{
    // The same exemptions as in FS_DirectoryMayServe, so a file allowed for one of those reasons
    // leaves no mark. Adding 1 keeps a random 0 from reading as unmarked.
    if (!search->isLocalized && !search->ignorePureCheck && !FS_IsExemptLooseName(filename))
        fs_fakeChkSum = I_rand() + 1;
}

// Expects an entry that holds a pack. The first file without an exempt ending marks the pack, and
// later files return at the flag without further tests.
void FS_RecordXqdReference(searchpath_t *search, const char *filename)
{
    static const char *const exempt[] = {".hlsl", ".txt", ".cfg", ".levelshots", ".menu", ".str"};
    xqd_t *xqd = search->xqd;
    if (xqd->referenced)
        return;
    const int len = (int)strlen(filename);
    for (const char *ext : exempt) {
        const int extLen = (int)strlen(ext);
        // The length test keeps the pointer from falling before the start of a name that is
        // shorter than the extension.
        if (len >= extLen && !I_stricmp(filename + len - extLen, ext))
            return;
    }
    // Set for localized packs too, although FS_AddXqdPureCheckReference then makes no record for
    // them.
    xqd->referenced = 1;
    FS_AddXqdPureCheckReference(search);
}

// One pass fills both texts, so the n-th checksum belongs to the n-th name. Two packs give, for
// example, "11 22 " and "xq_01 xq_00". The names argument may be null.
const char *FS_LoadedXqds(const char **names)
{
    info2[0] = 0;
    info3[0] = 0;
    for (const searchpath_t *search = fs_searchpaths; search; search = search->next) {
        if (!search->xqd || search->isLocalized)
            continue;
        if (info3[0])
            I_strncat(info3, sizeof(info3), " ");
        I_strncat(info2, sizeof(info2), va("%i ", search->xqd->checksum));
        I_strncat(info3, sizeof(info3), search->xqd->xqdBasename);
    }
    if (names)
        *names = info3;
    return info2;
}

// Uses the same walk and the same filter as FS_LoadedXqds, so its checksums line up with the packs
// listed there.
const char *FS_LoadedXqdPureChecksums()
{
    info4[0] = 0;
    for (const searchpath_t *search = fs_searchpaths; search; search = search->next) {
        if (search->xqd && !search->isLocalized)
            I_strncat(info4, sizeof(info4), va("%i ", search->xqd->pureChecksum));
    }
    return info4;
}

// Names are written as game folder and base name, such as "main/xq_00", the form that
// FS_IsBasePack compares. Records come in order of first use, followed by any packs added for the
// current game.
const char *FS_ReferencedXqds(const char **names)
{
    info5[0] = 0;
    info8[0] = 0;
    for (const xqdPureReference_t *ref = fs_pureReferences; ref; ref = ref->next) {
        if (info8[0])
            I_strncat(info8, sizeof(info8), " ");
        I_strncat(info5, sizeof(info5), va("%i ", ref->checksum));
        I_strncat(info8, sizeof(info8), ref->gameName);
        I_strncat(info8, sizeof(info8), "/");
        I_strncat(info8, sizeof(info8), ref->baseName);
    }
    const char *game = fs_gameDirVar ? Dvar_GetString(fs_gameDirVar) : "";
    if (game[0]) {
        // With a game set, its packs and those of "usermaps" are listed even before a file was
        // read from them. Packs flagged as referenced are skipped, since their records were
        // written above.
        for (const searchpath_t *search = fs_searchpaths; search; search = search->next) {
            const xqd_t *xqd = search->xqd;
            if (!xqd || search->isLocalized || xqd->referenced)
                continue;
            // Both comparisons return zero on a match, so a pack is passed over only if it fails
            // both. The second tests eight characters, so folders below "usermaps" match too.
            if (I_stricmp(xqd->xqdGamename, game) && I_strnicmp(xqd->xqdGamename, "usermaps", 8))
                continue;
            if (info8[0])
                I_strncat(info8, sizeof(info8), " ");
            I_strncat(info5, sizeof(info5), va("%i ", xqd->checksum));
            I_strncat(info8, sizeof(info8), xqd->xqdGamename);
            I_strncat(info8, sizeof(info8), "/");
            I_strncat(info8, sizeof(info8), xqd->xqdBasename);
        }
    }
    if (names)
        *names = info8;
    return info5;
}

// Writes "# ", the pure checksums of the referenced packs, the loose-file mark if set, and a
// closing value that XORs the feed, those checksums and their count. Feed 5 with checksums 9 and
// 12 closes with 5 ^ 9 ^ 12 ^ 2 = 2, giving "# 9 12 2 ".
const char *FS_ReferencedXqdPureChecksums()
{
    info6[0] = 0;
    I_strncat(info6, sizeof(info6), "# ");
    int checksum = fs_checksumFeed;
    int numReferenced = 0;
    for (const searchpath_t *search = fs_searchpaths; search; search = search->next) {
        if (!search->xqd || search->isLocalized || !search->xqd->referenced)
            continue;
        I_strncat(info6, sizeof(info6), va("%i ", search->xqd->pureChecksum));
        checksum ^= search->xqd->pureChecksum;
        ++numReferenced;
    }
    // The mark is listed but enters neither the closing XOR nor the count.
    if (fs_fakeChkSum)
        I_strncat(info6, sizeof(info6), va("%i ", fs_fakeChkSum));
    checksum ^= numReferenced;
    I_strncat(info6, sizeof(info6), va("%i ", checksum));
    return info6;
}

// Splits blank-separated text into at most maxTokens tokens of at most 255 characters.
static int FS_SplitTokens(const char *text, char (*tokens)[256], int maxTokens)
{
    int count = 0;
    // Null text is read as empty and gives zero tokens.
    const char *s = text ? text : "";
    while (count < maxTokens) {
        // The unsigned cast keeps bytes from 128 up from counting as blanks where char is signed.
        while (*s && (unsigned char)*s <= ' ')
            ++s;
        if (!*s)
            break;
        int len = 0;
        while (*s && (unsigned char)*s > ' ') {
            // An overlong token is cut, but its remaining characters are still consumed, so they
            // do not turn into a token of their own and shift the lists against each other.
            if (len < 255)
                tokens[count][len++] = *s;
            ++s;
        }
        tokens[count][len] = 0;
        ++count;
    }
    return count;
}

// Clears each slot, so a second call on the same table does nothing. The count is left to the
// caller to reset.
static void FS_FreeNames(const char **names, int count)
{
    for (int i = 0; i < count; ++i) {
        if (names[i]) {
            FreeString(names[i]);
            names[i] = nullptr;
        }
    }
}

// Returns 1 if a pack recorded as referenced is missing from the new list, otherwise 0. Empty
// texts end the pure list and also give 0.
int FS_PureServerSetLoadedXqds(const char *xqdSums, const char *xqdNames)
{
    // Static because 1024 rows of 256 bytes, 262,144 in all, are too much to put on the stack for
    // one call.
    static char tokens[MAX_XQD_FILES][256];
    int sums[MAX_XQD_FILES];
    const char *names[MAX_XQD_FILES];

    const int c = FS_SplitTokens(xqdSums, tokens, MAX_XQD_FILES);
    for (int i = 0; i < c; ++i)
        sums[i] = atoi(tokens[i]);
    // Overwrites the checksum tokens, which is why they were converted to numbers first.
    const int d = FS_SplitTokens(xqdNames, tokens, MAX_XQD_FILES);
    // Tested before the first CopyString and before the current list is touched, so a mismatch
    // leaves no copied names behind.
    if (c != d)
        Com_Error(ERR_DROP, "xqd sum/name mismatch");
    for (int i = 0; i < d; ++i)
        names[i] = CopyString(tokens[i]);

    int result = 0;
    if (c) {
        for (const xqdPureReference_t *ref = fs_pureReferences; ref; ref = ref->next) {
            bool found = false;
            for (int i = 0; i < c && !found; ++i)
                found = sums[i] == ref->checksum && !I_stricmp(names[i], ref->baseName);
            if (!found) {
                result = 1;
                break;
            }
        }
    }

    // A referenced pack missing from the new list always takes the list over.
    if (!result && c == fs_numServerXqds) {
        // The order of the list does not matter: "1 2" with names "a b" matches a stored "2 1"
        // with "b a".
        bool same = true;
        for (int i = 0; i < c && same; ++i) {
            bool found = false;
            for (int j = 0; j < fs_numServerXqds && !found; ++j)
                found = sums[i] == fs_serverXqds[j] && !I_stricmp(names[i], fs_serverXqdNames[j]);
            same = found;
        }
        if (same) {
            // The table keeps its own names, so the new copies are released here. This return also
            // leaves fs_fakeChkSum as it is.
            FS_FreeNames(names, c);
            return 0;
        }
    }

    // Must run with the old count, before it is replaced on the next line.
    FS_FreeNames(fs_serverXqdNames, fs_numServerXqds);
    fs_numServerXqds = c;
    for (int i = 0; i < c; ++i) {
        fs_serverXqds[i] = sums[i];
        // The table takes over the copy, so names is not freed on this path.
        fs_serverXqdNames[i] = names[i];
    }
    if (c)
        Com_DPrintf(CON_CHANNEL_FILES, "Connected to a pure server.\n");
    fs_fakeChkSum = 0;
    return result;
}

// Both arrays must have room for maxFiles entries. The names already in nameList are not released
// here, so the caller frees them first; the return value is the count it must store.
int FS_ServerSetReferencedFiles(int *sumList, const char *xqdSums, const char *xqdNames, int maxFiles,
                                const char **nameList)
{
    static char tokens[MAX_XQD_FILES][256];
    // The token table has only MAX_XQD_FILES rows, whatever the caller's arrays can hold.
    if (maxFiles > MAX_XQD_FILES)
        maxFiles = MAX_XQD_FILES;
    const int c = FS_SplitTokens(xqdSums, tokens, maxFiles);
    for (int i = 0; i < c; ++i)
        sumList[i] = atoi(tokens[i]);

    // Names may be left out only if there are no checksums either.
    if (xqdNames && xqdNames[0]) {
        const int d = FS_SplitTokens(xqdNames, tokens, maxFiles);
        if (d != c)
            Com_Error(ERR_DROP, "file sum/name mismatch");
        for (int i = 0; i < d; ++i)
            nameList[i] = CopyString(tokens[i]);
    } else if (c) {
        Com_Error(ERR_DROP, "file sum/name mismatch");
    }
    return c;
}

void FS_ServerSetReferencedXqds(const char *xqdSums, const char *xqdNames)
{
    FS_FreeNames(fs_serverReferencedXqdNames, fs_numServerReferencedXqds);
    // Reset before the call, so that if it ends in Com_Error the count does not still cover the
    // names just freed.
    fs_numServerReferencedXqds = 0;
    fs_numServerReferencedXqds = FS_ServerSetReferencedFiles(fs_serverReferencedXqds, xqdSums, xqdNames,
                                                             MAX_XQD_FILES, fs_serverReferencedXqdNames);
}

void FS_ServerSetReferencedFFs(const char *ffSums, const char *ffNames)
{
    FS_FreeNames(fs_serverReferencedFFNames, fs_numServerReferencedFFs);
    fs_numServerReferencedFFs = 0;
    // The smaller bound applies to both texts: with 65 checksums and 65 names each is read up to
    // 64, and the counts still agree.
    fs_numServerReferencedFFs = FS_ServerSetReferencedFiles(fs_serverReferencedFFCheckSums, ffSums, ffNames,
                                                            MAX_REFERENCED_FFS, fs_serverReferencedFFNames);
}

static bool fs_serverMapChange;

void FS_SetServerMapChange(bool changed)
{
    // A change is noted only while fs_game is set; without it the flag becomes false, even for a
    // true argument.
    fs_serverMapChange = changed && fs_gameDirVar && Dvar_GetString(fs_gameDirVar)[0];
}

bool FS_IsServerMapChange()
{
    return fs_serverMapChange;
}

// Without a game set the call changes nothing. A non-zero bypass also drops the server's pure
// list, so FS_XqdIsPure accepts each pack; passing zero later does not bring the list back.
void FS_SetPureBypass(int bypass)
{
    if (!fs_gameDirVar || !Dvar_GetString(fs_gameDirVar)[0])
        return;
    fs_pureBypass = bypass;
    if (bypass) {
        FS_FreeNames(fs_serverXqdNames, fs_numServerXqds);
        fs_numServerXqds = 0;
    }
}

// A non-zero usedOnly hides the entries that FS_UseSearchPath turns down, such as folders of other
// languages; zero prints the whole list.
void FS_Path(int usedOnly)
{
    const int language = SEH_GetCurrentLanguage();
    Com_Printf(CON_CHANNEL_FILES, "Current language: %s\n", SEH_GetLanguageName(language));
    if (fs_ignoreLocalized && Dvar_GetBool(fs_ignoreLocalized))
        Com_Printf(CON_CHANNEL_FILES, "    localized assets are being ignored\n");
    Com_Printf(CON_CHANNEL_FILES, "Current search path:\n");
    for (const searchpath_t *search = fs_searchpaths; search; search = search->next) {
        if (usedOnly && !FS_UseSearchPath(search))
            continue;
        if (search->xqd) {
            Com_Printf(CON_CHANNEL_FILES, "%s (%i files)\n", search->xqd->xqdFilename, search->xqd->numfiles);
            if (search->isLocalized)
                Com_Printf(CON_CHANNEL_FILES, "    localized assets xqd file for %s\n",
                           SEH_GetLanguageName(search->language));
            if (fs_numServerXqds) {
                if (FS_XqdIsPure(search->xqd))
                    Com_Printf(CON_CHANNEL_FILES, "    on the pure list\n");
                else
                    Com_Printf(CON_CHANNEL_FILES, "    not on the pure list\n");
            }
        } else {
            Com_Printf(CON_CHANNEL_FILES, "%s/%s\n", search->dir->path, search->dir->gamedir);
            if (search->isLocalized)
                Com_Printf(CON_CHANNEL_FILES, "    localized assets game folder for %s\n",
                           SEH_GetLanguageName(search->language));
        }
    }
    Com_Printf(CON_CHANNEL_FILES, "\nFile Handles:\n");
    // Starts at 1 because handle 0 stands for no file, as the test on f in FS_GetModList shows.
    for (int i = 1; i < MAX_FILE_HANDLES; ++i) {
        if (fsh[i].handleFiles.file.o)
            Com_Printf(CON_CHANNEL_FILES, "handle %i: %s\n", i, fsh[i].name);
    }
}

void FS_Path_f()
{
    FS_Path(1);
}

void FS_FullPath_f()
{
    FS_Path(0);
}

// Fills listbuf with pairs of terminated strings, name then description, and returns the number of
// pairs. A mod "a" described as "Hi" takes 2 + 3 = 5 bytes. bufsize must be at least 1, as the
// first byte is cleared in any case.
int FS_GetModList(char *listbuf, int bufsize)
{
    char folder[MAX_OSPATH];
    char resolved[MAX_OSPATH];
    snprintf(folder, sizeof(folder), "%s/%s", Dvar_GetString(fs_homepath), "mods");
    FS_ResolveOSPathCase(folder, resolved, sizeof(resolved));

    listbuf[0] = 0;
    int count = 0;
    int total = 0;
    int numDirs = 0;
    const char **dirs = Sys_ListFiles(resolved, "/", nullptr, &numDirs, 1);
    for (int i = 0; i < numDirs; ++i) {
        const char *name = dirs[i];
        // Zeroed and one byte longer than the largest read, so the text is terminated whatever the
        // file holds. A mod without the file is still listed, with an empty description.
        char description[49] = {};
        fileHandle_t f = 0;
        char descPath[MAX_OSPATH];
        snprintf(descPath, sizeof(descPath), "%s/description.txt", name);
        const int len = FS_SV_FOpenFileRead(descPath, "mods", &f);
        if (f) {
            FS_Read(description, len < 48 ? len : 48, f);
            FS_FCloseFile(f);
        } else {
            Com_Printf(CON_CHANNEL_FILES, "FS_GetModList: failed to open %s\n", descPath);
        }
        const int nameLen = (int)strlen(name);
        const int descLen = (int)strlen(description);
        // Stops at the first pair that does not leave a spare byte: the 5-byte pair above needs a
        // bufsize of 6. Pairs written so far stay whole.
        if (total + nameLen + descLen + 2 >= bufsize)
            break;
        memcpy(listbuf + total, name, (size_t)nameLen + 1);
        total += nameLen + 1;
        memcpy(listbuf + total, description, (size_t)descLen + 1);
        total += descLen + 1;
        ++count;
    }
    Sys_FreeFileList(dirs);
    return count;
}

// FS_FilenameCompare over the first n characters.
static bool FS_FilenamePrefixEqual(const char *a, const char *b, int n)
{
    char bufA[MAX_OSPATH];
    char bufB[MAX_OSPATH];
    if (n >= MAX_OSPATH)
        return false;
    // A size of n + 1 keeps n characters and the terminator. The length tests below then reject a
    // string that is shorter than n.
    I_strlcpy(bufA, a, n + 1);
    I_strlcpy(bufB, b, n + 1);
    return (int)strlen(bufA) == n && (int)strlen(bufB) == n && !FS_FilenameCompare(bufA, bufB);
}

// Accepts "main/xq_00" to "main/xq_31" for the folder "main", and localized packs whose name
// carries one of the same 32 numbers.
bool FS_IsBasePack(const char *name, const char *gameDir)
{
    char buf[MAX_OSPATH];
    for (int i = 0; i < 32; ++i) {
        snprintf(buf, sizeof(buf), "%s/xq_%02d", gameDir, i);
        if (!FS_FilenameCompare(name, buf))
            return true;
    }
    const char *loc = strstr(name, "localized_");
    if (!loc)
        return false;
    // For "main/localized_english_xq03" the match is at 5 and the word has 10 characters, so the
    // prefix length is 15, the same as that of "main/localized_". An extra folder in between makes
    // the lengths differ and the name is refused.
    const int prefixLen = (int)(loc - name) + (int)strlen("localized_");
    snprintf(buf, sizeof(buf), "%s/localized_", gameDir);
    if ((int)strlen(buf) != prefixLen || !FS_FilenamePrefixEqual(name, buf, prefixLen))
        return false;
    char rest[MAX_OSPATH];
    I_strlcpy(rest, name + prefixLen, sizeof(rest));
    // Lowered because strstr minds case. The number may stand anywhere after the prefix, and here
    // no underscore separates it from "xq".
    I_strlwr(rest);
    for (int i = 0; i < 32; ++i) {
        snprintf(buf, sizeof(buf), "_xq%02d", i);
        if (strstr(rest, buf))
            return true;
    }
    return false;
}

// The result lies in a static buffer and holds until the next call. "maps/mp/mp_a.d3dbsp" becomes
// "mp_a".
const char *FS_GetMapBaseName(const char *mapName)
{
    static char baseName[MAX_QPATH];
    if (!I_strnicmp(mapName, "maps/mp/", 8))
        mapName += 8;
    int len = (int)strlen(mapName);
    // Three letters are tested but seven are cut, the length of ".d3dbsp": the 11 characters of
    // "mp_a.d3dbsp" leave 4.
    if (len >= 3 && !I_stricmp(mapName + len - 3, "bsp"))
        len = len >= 7 ? len - 7 : 0;
    if (len > MAX_QPATH - 1)
        len = MAX_QPATH - 1;
    memcpy(baseName, mapName, (size_t)len);
    baseName[len] = 0;
    // Leaves no percent sign in the result, which a printf-style format would read as the start of
    // a conversion.
    for (char *p = baseName; *p; ++p) {
        if (*p == '%')
            *p = '_';
    }
    return baseName;
}

// Returns true only for a name with one of the prefixes and another underscore after it: "so_dock"
// gives false. out may be null for a mere test; otherwise it needs MAX_QPATH bytes, and it is left
// untouched on false.
bool Com_GetBaseMapName(const char *mapName, char *out)
{
    static const struct {
        const char *prefix;
        int length;
        int flag;
    } prefixes[] = {{"so_", 3, 1}, {"zo_", 3, 1}};
    for (const auto &p : prefixes) {
        if (I_strnicmp(mapName, p.prefix, p.length) || !strchr(mapName + p.length, '_'))
            continue;
        if (out) {
            const char *rest = mapName + p.length;
            // "so_mp_dock" keeps "mp_dock", while in "so_tag_mp_dock" the part up to the next
            // underscore goes too, which also leaves "mp_dock". The strchr cannot return null, as
            // the loop's test has found an underscore there.
            if (I_strnicmp(rest, "mp_", 3) && I_strnicmp(rest, "zm_", 3))
                rest = strchr(rest, '_') + 1;
            I_strlcpy(out, rest, MAX_QPATH);
        }
        return true;
    }
    return false;
}

// Variants share the map file of their base map: "zo_zm_a" and "zm_a" both give
// "maps/mp/zm_a.d3dbsp". A name without such a prefix is used as it stands.
void Com_GetBspFilename(char *filename, int size, const char *mapName)
{
    char baseName[MAX_QPATH];
    if (!Com_GetBaseMapName(mapName, baseName))
        I_strlcpy(baseName, mapName, sizeof(baseName));
    snprintf(filename, (size_t)size, "maps/mp/%s.d3dbsp", baseName);
}
