#pragma once
// State shared by the file-system modules (search paths, handles); not for other subsystems.
#include <cstdint>
#include <cstdio>

#include "qcommon/dvar.h"
#include "qcommon/files.h"

struct fileHandleData_t {
    struct {
        union {
            FILE *o;  // plain file
            void *z;  // zip reader (unzFile) of a pack entry
        } file;
    } handleFiles;
    int ownsPackReader;
    int handleSync;
    int32_t fileSize;
    int32_t packEntryPos; // unz_file_pos.pos_in_zip_directory of the entry
    int32_t packEntryNum; // unz_file_pos.num_of_file of the entry
    xqd_t *zipFile;
    int streamed;
    char name[256];
};

extern fileHandleData_t fsh[MAX_FILE_HANDLES];

extern const dvar_t *fs_debug;
extern const dvar_t *fs_copyfiles;
extern const dvar_t *fs_cdpath;
extern const dvar_t *fs_basepath;
extern const dvar_t *fs_basegame;
extern const dvar_t *fs_gameDirVar;
extern const dvar_t *fs_usermapDir;
extern const dvar_t *fs_ignoreLocalized;
extern const dvar_t *fs_homepath;
extern const dvar_t *fs_userDocuments;
extern const dvar_t *fs_usedevdir;

extern int fs_numServerXqds;
extern int fs_fakeChkSum; // the loose-file marker
extern int fs_pureBypass;

// Serving rules of the search list.
bool FS_XqdIsPure(const xqd_t *xqd);
bool FS_IsExemptLooseName(const char *filename);
bool FS_DirectoryMayServe(const searchpath_t *search, const char *filename);
void FS_MarkLooseFileServed(const searchpath_t *search, const char *filename);
void FS_RecordXqdReference(searchpath_t *search, const char *filename);

// Resolves an operating-system path whose components may differ in letter case from what is
// on disk. Components that exist in some case take their on-disk spelling; the rest is kept.
void FS_ResolveOSPathCase(const char *path, char *out, int outSize);
bool FS_OSPathIsDirectory(const char *path);
void FS_CloseAllHandles();
