/*
 * Wraps Linux file and process calls for the engine and holds tables of physics coefficients by
 * surface type. Path arguments are copied and their '\' turned into '/' before the disk is
 * touched, so the caller's string is not changed. Folder queries return pointers to static
 * buffers, which callers must not free. A file list is different: it owns a hunk of its own, which
 * Sys_ListFiles creates and Sys_FreeFileList must destroy.
 */
#include "win32/win_shared.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qcommon/com_print.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_filters.h"
#include "universal/hunk_user.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_identity.h"

enum : int {
    SYS_PATH_SIZE = 256,
    MAX_LISTED_FILES = 65535,
    // Each listing gets its own hunk of this size, which holds the copied names as well as the
    // pointer array.
    LIST_HUNK_SIZE = 256 * 1024,
    FILTERED_LIST_HUNK_SIZE = 1024 * 1024,
    LIST_HUNK_TYPE = 3,
};

static char s_cwd[SYS_PATH_SIZE];
static char s_identitiesPath[SYS_PATH_SIZE];
static bool s_identitiesPathSet;

SysExeDirectory sys_exeDirectory;

// Asks the system again on each call and refills the same buffer, so a pointer from an earlier
// call shows the new folder after a change of directory. A failure, such as a path too long for
// the buffer, gives an empty string.
const char *Sys_Cwd()
{
    if (!getcwd(s_cwd, sizeof(s_cwd) - 1))
        s_cwd[0] = 0;
    s_cwd[sizeof(s_cwd) - 1] = 0;
    return s_cwd;
}

// A tracer attached to the process stands for the Windows debugger check.
bool Sys_IsDebuggerPresent()
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return false;
    char line[256];
    bool attached = false;
    while (std::fgets(line, sizeof(line), status)) {
        // The label is 10 characters long, so atoi starts right behind it and skips the white
        // space; a pid of 0 means that no tracer is attached.
        if (!std::strncmp(line, "TracerPid:", 10)) {
            attached = std::atoi(line + 10) != 0;
            break;
        }
    }
    std::fclose(status);
    return attached;
}

void Sys_DebugBreak()
{
    // SIGTRAP ends the process by default when no tracer catches it, so it is raised only under a
    // debugger.
    if (Sys_IsDebuggerPresent())
        raise(SIGTRAP);
}

const char *Sys_GetExeDirectory()
{
    char (&path)[SYS_EXE_DIRECTORY_SIZE] = sys_exeDirectory.path;
    if (sys_exeDirectory.known)
        return path;
    // Set before the path is found, so a failed read is kept as an empty path and not tried again.
    sys_exeDirectory.known = true;
    if (Sys_IsDebuggerPresent()) {
        I_strlcpy(path, Sys_Cwd(), sizeof(path));
        return path;
    }
    // readlink writes no terminator; one byte is held back for the zero stored below.
    const ssize_t len = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (len <= 0) {
        path[0] = 0;
        return path;
    }
    path[len] = 0;
    char *cut = nullptr;
    // Finds the last separator and cuts there: "/srv/game/server" becomes "/srv/game".
    for (char *p = path; *p; ++p) {
        if (*p == '/' || *p == ':' || *p == '\\')
            cut = p;
    }
    if (cut)
        *cut = 0;
    else
        path[0] = 0;
    return path;
}

const char *Sys_GetExePath()
{
    static char s_exeFullPath[SYS_PATH_SIZE];
    // An empty first byte means not read yet, so after a failure the next call tries again, unlike
    // Sys_GetExeDirectory.
    if (!s_exeFullPath[0]) {
        const ssize_t len = readlink("/proc/self/exe", s_exeFullPath, sizeof(s_exeFullPath) - 1);
        s_exeFullPath[len > 0 ? len : 0] = 0;
    }
    return s_exeFullPath;
}

// Built on the first call from the working folder and server id of that moment; later changes to
// either have no effect. Without a server id the path ends in "/identities/".
const char *Sys_GetIdentitiesPath()
{
    if (!s_identitiesPathSet) {
        s_identitiesPathSet = true;
        const char *serverId = Sys_GetIdentityParam(IDENTITY_PARAM_SERVERID);
        I_snprintf(s_identitiesPath, sizeof(s_identitiesPath), "%s/identities/%s", Sys_Cwd(), serverId ? serverId : "");
    }
    return s_identitiesPath;
}

// Game paths may use '\'; the disk wants '/'.
static void ToDiskPath(char *path)
{
    for (char *p = path; *p; ++p) {
        if (*p == '\\')
            *p = '/';
    }
}

// True for a folder as well as a file, since only the success of stat is tested.
bool Sys_FileExists(const char *name)
{
    char path[1024];
    I_strlcpy(path, name, sizeof(path));
    ToDiskPath(path);
    struct stat st;
    return stat(path, &st) == 0;
}

// Makes one level only. The result is not reported: an existing folder stays as it is, and a
// missing parent means nothing is created.
void Sys_Mkdir(const char *path)
{
    char disk[1024];
    I_strlcpy(disk, path, sizeof(disk));
    ToDiskPath(disk);
    mkdir(disk, 0777);
}

void Sys_CreatePath(const char *path)
{
    char folder[1024];
    I_strlcpy(folder, path, sizeof(folder));
    ToDiskPath(folder);
    // For "a/b/c.txt" this makes "a" and then "a/b". Each '/' is briefly replaced by a terminator,
    // so that folder reads as the prefix. Starting at the second character keeps a leading '/'
    // from being cut to an empty name.
    for (char *p = folder + 1; *p; ++p) {
        if (*p == '/') {
            *p = 0;
            // Failure is ignored because most prefixes normally exist already.
            mkdir(folder, 0777);
            *p = '/';
        }
    }
}

// Callers apply this to folders only, so a plain file called "CVS" is still listed.
static bool IsSkippedFolderName(const char *name)
{
    return !std::strcmp(name, ".") || !std::strcmp(name, "..") || !I_stricmp(name, "CVS");
}

// True when the entry is a folder; follows links as the Windows listing does.
static bool EntryIsFolder(const char *folder, const dirent *entry)
{
    // The type from readdir settles most entries without a stat call for each.
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
        return false;
    // Reached for links and for file systems that report no type. A link whose target is missing
    // fails stat and so counts as a file.
    char path[1024];
    I_snprintf(path, sizeof(path), "%s/%s", folder, entry->d_name);
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder that cannot be opened gives the same false as an empty one.
bool Sys_DirectoryHasContents(const char *folder)
{
    char disk[SYS_PATH_SIZE];
    I_strlcpy(disk, folder, sizeof(disk));
    ToDiskPath(disk);
    DIR *dir = opendir(disk);
    if (!dir)
        return false;
    bool found = false;
    while (const dirent *entry = readdir(dir)) {
        // Any file counts, and any folder but the skipped ones; a folder holding only "CVS" is
        // reported as empty.
        if (!EntryIsFolder(disk, entry) || !IsSkippedFolderName(entry->d_name)) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

// Places the names behind a slot holding the hunk, ends the list with null and returns the first name.
static const char **FinishList(HunkUser *hunk, const std::vector<const char *> &names, int *count)
{
    *count = static_cast<int>(names.size());
    if (names.empty()) {
        // A null list gives the caller nothing to free, so the hunk has to go here.
        Hunk_UserDestroy(hunk);
        return nullptr;
    }
    static_assert(sizeof(HunkUser *) == sizeof(const char *));
    // Three names take five slots: the hunk, the three names and the closing null. The caller gets
    // the address of the second slot, which is why Sys_FreeFileList finds the hunk at index -1.
    const char **block = static_cast<const char **>(
        Hunk_UserAlloc(hunk, static_cast<int>((names.size() + 2) * sizeof(const char *)), 4, "Sys_ListFiles"));
    block[0] = reinterpret_cast<const char *>(hunk);
    for (size_t i = 0; i < names.size(); ++i)
        block[i + 1] = names[i];
    block[names.size() + 1] = nullptr;
    return block + 1;
}

// Adds to names each entry whose path passes the filter. subdirs is the part below basedir and is
// put in front of the name before matching; an empty one leaves the bare name.
static void Sys_ListFilteredFiles(const char *filter, const char *basedir, const char *subdirs, HunkUser *hunk,
                                  std::vector<const char *> *names)
{
    if (static_cast<int>(names->size()) > MAX_LISTED_FILES - 1)
        return;
    char search[SYS_PATH_SIZE];
    if (subdirs[0])
        I_snprintf(search, sizeof(search), "%s/%s", basedir, subdirs);
    else
        I_snprintf(search, sizeof(search), "%s", basedir);
    ToDiskPath(search);
    DIR *dir = opendir(search);
    if (!dir)
        return;
    while (const dirent *entry = readdir(dir)) {
        if (EntryIsFolder(search, entry) && IsSkippedFolderName(entry->d_name))
            continue;
        // Stops the list at 65535 names.
        if (static_cast<int>(names->size()) > MAX_LISTED_FILES - 1)
            break;
        char filename[SYS_PATH_SIZE];
        if (subdirs[0])
            I_snprintf(filename, sizeof(filename), "%s/%s", subdirs, entry->d_name);
        else
            I_snprintf(filename, sizeof(filename), "%s", entry->d_name);
        // The text is copied into the hunk because a dirent is only valid until the next readdir
        // or closedir.
        if (Com_MatchPathFilter(filter, filename, 0))
            names->push_back(Hunk_UserCopyString(hunk, filename));
    }
    closedir(dir);
}

// With a filter, extension and wantSubfolders are ignored. A non-null result must go back to
// Sys_FreeFileList, which releases names and array together.
const char **Sys_ListFiles(const char *folder, const char *extension, const char *filter, int *count,
                           bool wantSubfolders)
{
    *count = 0;
    std::vector<const char *> names;
    if (filter) {
        HunkUser *hunk = Hunk_UserCreate(FILTERED_LIST_HUNK_SIZE, HU_SCHEME_DEFAULT, 0, nullptr, "Sys_ListFiles",
                                         LIST_HUNK_TYPE);
        Sys_ListFilteredFiles(filter, folder, "", hunk, &names);
        return FinishList(hunk, names, count);
    }

    if (!extension)
        extension = "";
    // "/" is a request for folders and not a suffix, so it is cleared to keep the pattern test
    // below from running.
    const bool wantFolders = extension[0] == '/' && extension[1] == 0;
    if (wantFolders)
        extension = "";

    char disk[SYS_PATH_SIZE];
    I_strlcpy(disk, folder, sizeof(disk));
    ToDiskPath(disk);
    DIR *dir = opendir(disk);
    if (!dir)
        return nullptr;

    char pattern[SYS_PATH_SIZE];
    I_snprintf(pattern, sizeof(pattern), "*.%s", extension);

    // Created only after the folder has opened, so the early return above has no hunk to release.
    HunkUser *hunk = Hunk_UserCreate(LIST_HUNK_SIZE, HU_SCHEME_DEFAULT, 0, nullptr, "Sys_ListFiles", LIST_HUNK_TYPE);
    while (const dirent *entry = readdir(dir)) {
        const bool isFolder = EntryIsFolder(disk, entry);
        // wantSubfolders keeps folders alone, whatever the extension; otherwise the entry's kind
        // must match what the extension asked for.
        if (wantSubfolders ? !isFolder : isFolder != wantFolders)
            continue;
        if (isFolder && IsSkippedFolderName(entry->d_name))
            continue;
        // A result of 0 is a match. Extension "cfg" gives the pattern "*.cfg"; an empty extension
        // skips the test.
        if (extension[0] && Com_WildcardMatch(pattern, entry->d_name) != 0)
            continue;
        names.push_back(Hunk_UserCopyString(hunk, entry->d_name));
        if (static_cast<int>(names.size()) >= MAX_LISTED_FILES)
            break;
    }
    closedir(dir);
    return FinishList(hunk, names, count);
}

// Needs the exact pointer Sys_ListFiles returned, since the owning hunk is read from the slot
// before it; an advanced pointer would read a name instead. Null is accepted.
void Sys_FreeFileList(const char **list)
{
    if (!list)
        return;
    Hunk_UserDestroy(reinterpret_cast<HunkUser *>(const_cast<char *>(list[-1])));
}

// Goes through int, so 2.9 becomes 2 and -2.9 becomes -2. Each component must fit an int, as the
// conversion is undefined outside that range.
void Sys_SnapVector(float *v)
{
    v[0] = static_cast<float>(static_cast<int>(v[0]));
    v[1] = static_cast<float>(static_cast<int>(v[1]));
    v[2] = static_cast<float>(static_cast<int>(v[2]));
}

bool Phys_SurfaceTypeFloats(int surfaceType)
{
    switch (surfaceType) {
    case SURF_TYPE_WOOD:
    case SURF_TYPE_PLASTIC:
    case SURF_TYPE_RUBBER:
    case SURF_TYPE_CUSHION:
    case SURF_TYPE_FRUIT:
        return true;
    default:
        return false;
    }
}

// The five types that float all have a scale below 1; plaster is lightened too but does not float.
float Phys_SurfaceTypeMassScale(int surfaceType)
{
    switch (surfaceType) {
    case SURF_TYPE_PLASTER:
        return 0.3f;
    case SURF_TYPE_WOOD:
        return 0.5f;
    case SURF_TYPE_PLASTIC:
        return 0.25f;
    case SURF_TYPE_RUBBER:
        return 0.6f;
    case SURF_TYPE_CUSHION:
        return 0.2f;
    case SURF_TYPE_FRUIT:
        return 0.15f;
    default:
        return 1.0f;
    }
}

float Phys_SurfaceTypeFriction(int surfaceType)
{
    switch (surfaceType) {
    case SURF_TYPE_DIRT:
    case SURF_TYPE_GRASS:
    case SURF_TYPE_GRAVEL:
        return 0.9f;
    case SURF_TYPE_ICE:
        return 0.75f;
    case SURF_TYPE_MUD:
    case SURF_TYPE_SNOW:
        return 0.8f;
    default:
        return 1.0f;
    }
}

// Ice has its own friction but no entry here, so it takes the default of 1.
float Phys_SurfaceTypeRestitution(int surfaceType)
{
    switch (surfaceType) {
    case SURF_TYPE_DIRT:
    case SURF_TYPE_GRASS:
    case SURF_TYPE_GRAVEL:
        return 0.3f;
    case SURF_TYPE_MUD:
        return 0.1f;
    case SURF_TYPE_SNOW:
        return 0.2f;
    default:
        return 1.0f;
    }
}
