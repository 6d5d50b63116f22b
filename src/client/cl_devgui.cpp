/*
 * Sets up the client's part of the developer menu. Console commands check their arguments and then
 * add a dvar, dvar list items or a command under a menu path, or open a path. The map menus come
 * from a scan of the map folders: a folder with maps in it becomes a group with an enum dvar whose
 * values are the map names. clGuiGlob ties a group's folder, file list and dvar together by index,
 * and its inited flag makes map setup and shutdown take turns.
 */
#include "client/cl_devgui.h"

#include <cstring>

#include "client/cl_keys.h"
#include "devgui/devgui.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "universal/com_filenames.h"
#include "universal/q_shared.h"
#include "win32/win_shared.h"

namespace {

enum : int {
    MAP_DIR_COUNT = 8,
    MAP_DIR_NAME_SIZE = 64,
};

// Only the first mapDirCount entries of mapDirs and fileLists are in use, while the eight dvars
// are registered up front. The file lists are owned here until CL_DevGuiShutdownMaps frees them.
struct ClientDevGui {
    bool inited;
    int mapDirCount;
    char mapDirs[MAP_DIR_COUNT][MAP_DIR_NAME_SIZE];
    const char **fileLists[MAP_DIR_COUNT];
    const dvar_t *mapDvars[MAP_DIR_COUNT];
};

ClientDevGui clGuiGlob;
// A domain with no values, just the terminator: the map dvars hold it until they get a group, and
// again before their file lists are freed.
const char *s_emptyValueList[] = {nullptr};
cmd_function_t s_dvarCmd, s_listCmd, s_cmdCmd, s_openCmd;

void DevGui_Dvar_f()
{
    if (Cmd_Argc() != 3) {
        Com_Printf(CON_CHANNEL_DEVGUI, "USAGE: %s \"devgui path\" dvarName\n", Cmd_Argv(0));
        return;
    }
    const dvar_t *dvar = Dvar_FindByName(Cmd_Argv(2));
    if (!dvar) {
        Com_Printf(CON_CHANNEL_DEVGUI, "dvar '%s' doesn't exist -- can't add to devgui\n", Cmd_Argv(2));
        return;
    }
    DevGui_AddDvar(Cmd_Argv(1), dvar);
}

void DevGui_List_f()
{
    if (Cmd_Argc() < 3) {
        Com_Printf(CON_CHANNEL_DEVGUI, "USAGE: %s \"devgui path\" dvar [dvars]\n", Cmd_Argv(0));
        return;
    }
    // The dvars start at argument 2. A bad one is reported and skipped; those after it are still
    // added.
    for (int i = 2; i < Cmd_Argc(); ++i) {
        const dvar_t *dvar = Dvar_FindByName(Cmd_Argv(i));
        if (!dvar) {
            Com_Printf(CON_CHANNEL_DEVGUI, "dvar '%s' doesn't exist -- can't add to devgui\n", Cmd_Argv(i));
            continue;
        }
        if (dvar->type != DVAR_TYPE_BOOL && dvar->type != DVAR_TYPE_FLOAT && dvar->type != DVAR_TYPE_INT &&
            dvar->type != DVAR_TYPE_ENUM) {
            Com_Printf(CON_CHANNEL_DEVGUI, "dvar '%s' is of type not supported for dvar lists in the devgui\n",
                       Cmd_Argv(i));
            continue;
        }
        DevGui_AddDvarListItem(Cmd_Argv(1), dvar);
    }
}

void DevGui_Cmd_f()
{
    if (Cmd_Argc() != 3) {
        Com_Printf(CON_CHANNEL_DEVGUI, "USAGE: %s \"devgui path\" \"command text\"\n", Cmd_Argv(0));
        return;
    }
    DevGui_AddCommand(Cmd_Argv(1), Cmd_Argv(2));
}

void DevGui_Open_f()
{
    if (Cmd_Argc() != 2) {
        Com_Printf(CON_CHANNEL_DEVGUI, "USAGE: %s \"devgui path\"\n", Cmd_Argv(0));
        return;
    }
    DevGui_OpenPath(Cmd_Argv(1));
}

void CL_DevGuiRegisterMapDvars()
{
    static const char *const kNames[MAP_DIR_COUNT] = {"mapEnum0", "mapEnum1", "mapEnum2", "mapEnum3",
                                                      "mapEnum4", "mapEnum5", "mapEnum6", "mapEnum7"};
    for (int i = 0; i < MAP_DIR_COUNT; ++i)
        clGuiGlob.mapDvars[i] = Dvar_RegisterEnum(kNames[i], s_emptyValueList, 0, 0x840, "");
}

void CL_DevGuiAddMapDir(const char *subdirectory, int kind, const char *label)
{
    char path[MAX_OSPATH];
    I_snprintf(path, sizeof(path), "%s%s", "maps/", subdirectory);
    int count = 0;
    const char **files = FS_ListFilesInLocation(path, "d3dbsp", 0, &count, kind);
    // A folder without maps uses up no group and gets no menu entry, but a list that came back
    // empty still has to be freed.
    if (count <= 0 || !files) {
        if (files)
            Sys_FreeFileList(files);
        return;
    }
    if (clGuiGlob.mapDirCount >= MAP_DIR_COUNT) {
        // More groups than map dvars: the rest are not shown.
        Sys_FreeFileList(files);
        return;
    }
    // The names lose their extension in place.
    for (int i = 0; i < count; ++i)
        Com_StripExtension(files[i], const_cast<char *>(files[i]));
    const int group = clGuiGlob.mapDirCount;
    I_strlcpy(clGuiGlob.mapDirs[group], subdirectory, sizeof(clGuiGlob.mapDirs[group]));
    // From here the list belongs to the group and must outlive its use as the dvar's domain.
    clGuiGlob.fileLists[group] = files;
    // Has to follow the stripping of the extensions, so that the values are bare map names and
    // files[0] below is one of them.
    Dvar_UpdateEnumDomain(clGuiGlob.mapDvars[group], files);
    // Index 0: the first map of the group.
    Dvar_SetStringFromSource(clGuiGlob.mapDvars[group], files[0], DVAR_SOURCE_INTERNAL);
    DevGui_AddDvar(va("Main:1/Maps:3/%s//maps//%s", label, subdirectory), clGuiGlob.mapDvars[group]);
    ++clGuiGlob.mapDirCount;
}

void CL_DevGuiAddMapSource(int kind, const char *label)
{
    CL_DevGuiAddMapDir("", kind, label);
    int count = 0;
    // This listing is not narrowed by kind; a folder with no maps of this kind drops out in
    // CL_DevGuiAddMapDir.
    const char **subdirectories = FS_ListFiles("maps", "/", 0, &count);
    for (int i = 0; i < count && subdirectories; ++i) {
        if (subdirectories[i][0] && std::strcmp(subdirectories[i], ".") && std::strcmp(subdirectories[i], ".."))
            CL_DevGuiAddMapDir(subdirectories[i], kind, label);
    }
    if (subdirectories)
        Sys_FreeFileList(subdirectories);
}

void CL_DevGuiBuildMapMenus()
{
    // The three sources share the eight groups in this order. If main takes six and dev has three,
    // dev's last folder and all of temp get no menu.
    clGuiGlob.mapDirCount = 0;
    CL_DevGuiAddMapSource(FS_LOCATION_MAIN, "main*");
    CL_DevGuiAddMapSource(FS_LOCATION_DEV, "dev*");
    CL_DevGuiAddMapSource(FS_LOCATION_TEMP, "temp*");
}

} // namespace

void CL_DevGuiInitMaps()
{
    // A second run without a shutdown in between would overwrite fileLists and leak the lists it
    // held.
    if (clGuiGlob.inited)
        return;
    clGuiGlob.inited = true;
    CL_DevGuiRegisterMapDvars();
    CL_DevGuiBuildMapMenus();
}

void CL_DevGuiShutdownMaps()
{
    if (!clGuiGlob.inited)
        return;
    clGuiGlob.inited = false;
    // The order matters: the menu entries go first, then the dvars get the empty domain, and only
    // then are the file lists freed, so neither still refers to them.
    DevGui_RemovePath("Main:1/Maps:3");
    for (const dvar_t *dvar : clGuiGlob.mapDvars) {
        if (dvar)
            Dvar_UpdateEnumDomain(dvar, s_emptyValueList);
    }
    for (int i = 0; i < clGuiGlob.mapDirCount; ++i) {
        if (clGuiGlob.fileLists[i])
            Sys_FreeFileList(clGuiGlob.fileLists[i]);
        clGuiGlob.fileLists[i] = nullptr;
    }
    clGuiGlob.mapDirCount = 0;
}

void CL_InitDevGui()
{
    DevGui_Init();
    // The cmd_function_t objects are static, so the addresses passed here stay valid after the
    // function returns.
    CL_AddCommandOnce("devgui_dvar", DevGui_Dvar_f, &s_dvarCmd);
    CL_AddCommandOnce("devgui_list", DevGui_List_f, &s_listCmd);
    CL_AddCommandOnce("devgui_cmd", DevGui_Cmd_f, &s_cmdCmd);
    CL_AddCommandOnce("devgui_open", DevGui_Open_f, &s_openCmd);
    CL_DevGuiInitMaps();
}

void CL_ShutdownDevGui()
{
    // Must precede DevGui_Shutdown, as it still removes a path from the menu.
    CL_DevGuiShutdownMaps();
    DevGui_Shutdown();
    // "devgui_list" stays registered, as the client's shutdown leaves it.
    Cmd_RemoveCommand("devgui_dvar");
    Cmd_RemoveCommand("devgui_cmd");
    Cmd_RemoveCommand("devgui_open");
}

int CL_DevGuiMapDirCount()
{
    return clGuiGlob.mapDirCount;
}

// An index outside the built groups gives a string literal, not null.
const char *CL_DevGuiMapDir(int group)
{
    return group >= 0 && group < clGuiGlob.mapDirCount ? clGuiGlob.mapDirs[group] : "";
}
