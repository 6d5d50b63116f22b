#pragma once
// Platform helpers every subsystem calls by name: folders, file listing, the vector snap, the
// physics coefficients by surface type and the development lookup of material techniques.

// The separator of this platform's own file paths (the folders below end without one).
inline constexpr char SYS_PATH_SEPARATOR = '/';

// Folders, each computed on first use and kept.
const char *Sys_Cwd();
// The folder of the executable (the working folder while a debugger is attached); empty when the
// system does not give it.
const char *Sys_GetExeDirectory();
const char *Sys_GetIdentitiesPath();
// The executable's full path; empty when the system does not give it.
const char *Sys_GetExePath();
// A tracer is attached to the process (the debugger check of this platform).
bool Sys_IsDebuggerPresent();
// Stops in the attached debugger, which may go on from there; without one nothing happens.
void Sys_DebugBreak();

bool Sys_FileExists(const char *name);
void Sys_Mkdir(const char *path);
// Creates every folder named by a prefix of path that ends at '/' or '\'; not the last component.
void Sys_CreatePath(const char *path);
bool Sys_DirectoryHasContents(const char *folder);

enum : int {
    SYS_EXE_DIRECTORY_SIZE = 256,
};
// The process's executable folder as this layer knows it: filled by the first
// Sys_GetExeDirectory() and handed out from then on.
struct SysExeDirectory {
    char path[SYS_EXE_DIRECTORY_SIZE];
    bool known;
};
extern SysExeDirectory sys_exeDirectory;

// Lists the entries of a folder: extension "/" asks for folders, otherwise files with that
// extension (all files for an empty one); with a filter the path filter picks the names. The
// list ends with a null entry; null and count 0 when nothing was found.
const char **Sys_ListFiles(const char *folder, const char *extension, const char *filter, int *count,
                           bool wantSubfolders);
void Sys_FreeFileList(const char **list);

// Truncates each component toward zero.
void Sys_SnapVector(float *v);

// Coefficients by surface type (bits 20..25 of the surface flags).
bool Phys_SurfaceTypeFloats(int surfaceType);
float Phys_SurfaceTypeMassScale(int surfaceType);
float Phys_SurfaceTypeFriction(int surfaceType);
float Phys_SurfaceTypeRestitution(int surfaceType);

