#pragma once
// The file system: ordered search paths (directories and zip packs), per-thread file
// handles, whole-file reads into temporary hunk memory, and the pure-server pack lists.
// Game paths may use '\' or '/' and any letter case; names are resolved case-insensitively
// on disk and never leave the search paths.
#include <cstdint>
#include <cstdio>

#include "universal/q_shared.h"

typedef int fileHandle_t;

// Thread kinds that own a range of file handles.
enum FsThread : int {
    FS_THREAD_MAIN = 0,
    FS_THREAD_STREAM = 1,
    FS_THREAD_DATABASE = 2,
    FS_THREAD_BACKEND = 3,
    FS_THREAD_SERVER = 4,
    FS_THREAD_INVALID = 5,
};

enum : int {
    MAX_FILE_HANDLES = 1 + 49 + 11 + 1 + 1 + 2 + 5, // 70 slots, slot 0 never used
    MAX_OSPATH = 256,
    MAX_QPATH = 64,
};

// Seek origins of FS_Seek.
enum fsOrigin_t : int {
    FS_SEEK_CUR = 0,
    FS_SEEK_END = 1,
    FS_SEEK_SET = 2,
};

// FSH_FOpenFile modes.
enum fsMode_t : int {
    FS_READ = 0,
    FS_WRITE = 1,
    FS_APPEND = 2,
    FS_APPEND_SYNC = 3,
};

struct directory_t {
    char path[256];
    char gamedir[256];
};
static_assert(sizeof(directory_t) == 512);

struct fileInXqd_t {
    uint32_t pos; // position of the entry in the zip (unz_file_pos.pos_in_zip_directory)
    uint32_t num; // entry number (unz_file_pos.num_of_file)
    char *name;
    fileInXqd_t *next;
};

struct xqd_t {
    char xqdFilename[256];
    char xqdBasename[256];
    char xqdGamename[256];
    void *handle; // minizip reader (unzFile)
    int32_t checksum;
    int32_t pureChecksum;
    int32_t hasOpenFile; // taken with an atomic compare-exchange
    int32_t numfiles;
    uint8_t referenced;
    int32_t hashSize;
    fileInXqd_t **hashTable;
    fileInXqd_t *buildBuffer;
};

struct searchpath_t {
    searchpath_t *next;
    xqd_t *xqd;
    directory_t *dir;
    int isLocalized;
    int restrictLoose;
    int ignorePureCheck;
    int language;
};

extern searchpath_t *fs_searchpaths;
extern char fs_gamedir[256];

// Start-up, restart and shutdown
int FS_InitFilesystem(int addDevDirs);
void FS_Startup(const char *gameName, int addDevDirs);
bool FS_Initialized();
void FS_Shutdown();
// Builds the search paths anew with the feed; open handles are closed, the console log is kept.
void FS_Restart(int checksumFeed);
// Hands a map's feed to the pure checks without touching the search paths: the packs' pure
// checksums are keyed with it and the references of the last map are forgotten.
void FS_SetChecksumFeed(int checksumFeed);
int FS_GetChecksumFeed();
void FS_AddGameDirectory(const char *path, const char *dir);
void FS_AddGameDirectoryNonLocalized(const char *path, const char *dir, int localized, int language);
// Opens a zip pack and adds it to the search list (start-up itself adds directories only).
searchpath_t *FS_AddXqdFile(const char *osPath, const char *gameName, int localized, int language);
bool FS_UseSearchPath(const searchpath_t *pSearch);
bool FS_LanguageHasAssets(int language);
int FS_HashFileName(const char *fname, int hashSize);
void FS_Path(int usedOnly);
void FS_Path_f();
void FS_FullPath_f();

// Pure-server pack lists and checksum texts
const char *FS_LoadedXqds(const char **names);
const char *FS_LoadedXqdPureChecksums();
const char *FS_ReferencedXqds(const char **names);
const char *FS_ReferencedXqdPureChecksums();
int FS_PureServerSetLoadedXqds(const char *xqdSums, const char *xqdNames);
int FS_ServerSetReferencedFiles(int *sumList, const char *xqdSums, const char *xqdNames, int maxFiles,
                                const char **nameList);
void FS_ServerSetReferencedXqds(const char *xqdSums, const char *xqdNames);
void FS_ServerSetReferencedFFs(const char *ffSums, const char *ffNames);
// The server changed the map while a mod folder (fs_game) is in use; without one nothing is noted.
void FS_SetServerMapChange(bool changed);
bool FS_IsServerMapChange();
void FS_SetPureBypass(int bypass);
void FS_AddXqdPureCheckReference(searchpath_t *search);
void FS_ClearXqdReferences();
void FS_ShutdownXqdPureCheckReferences();

// Mods and map names
int FS_GetModList(char *listbuf, int bufsize);
bool FS_IsBasePack(const char *name, const char *gameDir);
const char *FS_GetMapBaseName(const char *mapName);
bool Com_GetBaseMapName(const char *mapName, char *out);
void Com_GetBspFilename(char *filename, int size, const char *mapName);

// Handles
fileHandle_t FS_HandleForFile(const char *filename, FsThread thread);
fileHandle_t FS_HandleForCurrentThread(const char *filename);
FsThread FS_GetCurrentThread();

// Opening
int FS_FOpenFileReadForThread(const char *filename, fileHandle_t *file, FsThread thread, char *pathOut = nullptr,
                              int pathOutSize = 0);
int FS_FOpenFileReadCurrentThread(const char *filename, fileHandle_t *file);
int FS_FOpenFileRead(const char *filename, fileHandle_t *file);
bool FS_FileExists(const char *filename);
fileHandle_t FS_FOpenFileWriteToDirForThread(const char *filename, const char *dir, FsThread thread);
fileHandle_t FS_FOpenFileWriteToDir(const char *filename, const char *dir);
fileHandle_t FS_FOpenFileWrite(const char *filename);
fileHandle_t FS_FOpenFileWriteCurrentThread(const char *filename, const char *dir);
fileHandle_t FS_FOpenTextFileWrite(const char *filename);
fileHandle_t FS_FOpenFileAppend(const char *filename);
fileHandle_t FS_FOpenFileOverWrite(const char *filename);
int FS_SV_FOpenFileRead(const char *filename, const char *dir, fileHandle_t *fp);
fileHandle_t FS_SV_FOpenFileWrite(const char *filename, const char *dir);
int FSH_FOpenFile(const char *filename, fileHandle_t *f, fsMode_t mode);

// Using a handle
int FS_Read(void *buffer, int len, fileHandle_t f);
int FS_Write(const void *buffer, int len, fileHandle_t f);
int FS_Printf(fileHandle_t f, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
int FS_Seek(fileHandle_t f, int offset, int origin);
void FS_Flush(fileHandle_t f);
void FS_FCloseFile(fileHandle_t f);
int FS_filelength(fileHandle_t f);
FILE *FS_FileForHandle(fileHandle_t f);
bool FS_PackHandleHasData(fileHandle_t f);
const char *FS_HandleName(fileHandle_t f);
void FS_SetHandleStreamed(fileHandle_t f, bool streamed);

// Whole files
int FS_ReadFile(const char *qpath, void **buffer);
void FS_FreeFile(void *buffer);
int FS_LoadStack();
void FS_ResetLoadStack();
bool FS_WriteFile(const char *filename, const void *buffer, int len);
bool FS_Delete(const char *filename);
void FS_CopyFile(const char *fromOSPath, const char *toOSPath);

// Paths
// False (with an empty path) when the path would be too long and softFail is set; a path too
// long without softFail is a fatal error (paths that code builds).
bool FS_BuildOSPath(const char *base, const char *game, const char *qpath, char *ospath, int softFail = 0);
// Prints the refusal of a game path from outside whose operating-system path would be too long.
void FS_ReportOSPathTooLong();
int FS_CreatePath(const char *OSPath);
bool FS_SanitizeFilename(const char *filename, char *sanitizedName, int sanitizedNameSize);
int FS_FilenameCompare(const char *s1, const char *s2);

// Console command "touchFile"
void FS_TouchFile_f();

// Listing. A list is a null-terminated array of names in a user hunk of its own (its handle in
// the word before the array), released with Sys_FreeFileList; an empty listing gives null.
enum : int {
    FS_LOCATION_MAIN = 1,
    FS_LOCATION_DEV = 2,
    FS_LOCATION_TEMP = 4,
    FS_LOCATION_RAW = 8,
    FS_LOCATION_RAW_SHARED = 16,
    FS_LOCATION_DEVRAW = 32,
    FS_LOCATION_ALL = 63,
};
// Extension "/" lists folders; with a filter the names match the wildcard path filter instead.
const char **FS_ListFilteredFiles(searchpath_t *searchList, const char *path, const char *extension,
                                  const char *filter, int includeDirsWhenPure, int *countOut);
const char **FS_ListFiles(const char *path, const char *extension, int includeDirsWhenPure, int *countOut);
// Over the search paths whose game folder begins with a selected location's name.
const char **FS_ListFilteredFilesInLocation(const char *path, const char *extension, const char *filter,
                                            int includeDirsWhenPure, int *countOut, int locations);
const char **FS_ListFilesInLocation(const char *path, const char *extension, int includeDirsWhenPure, int *countOut,
                                    int locations);
// The names one after another, each NUL-terminated; "$modlist" gives the mod list. Returns the count.
int FS_GetFileList(const char *path, const char *extension, int includeDirsWhenPure, char *buffer, int size);
// Stable sort ignoring letter case, with '\' and ':' sorting as '/'.
void FS_SortFileList(const char **list, int count);
// '\' and ':' become '/'.
void FS_ConvertPath(char *path);
// Console commands "dir" and "fdir".
void FS_Dir_f();
void FS_NewDir_f();
