/*
 * Walks the script names of a list file or a folder and hands each to a callback, which ends the
 * walk by returning false; both walks leave by break, so the text or file list is still released.
 */
#include "qcommon/com_gametype_scripts.h"

#include <cstring>

#include "qcommon/com_rawfile.h"
#include "qcommon/files.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"
#include "win32/win_shared.h"

enum : int {
    GAMETYPE_SCRIPT_NAME_SIZE = 64,
};

void Com_ListGameTypeScriptsFromFile(const char *listPath, const std::function<bool(const char *name)> &add)
{
    const char *text = Com_LoadRawTextFile(listPath);
    if (!text)
        return;
    const char *p = text;
    for (const char *token = Com_Parse(&p); token[0]; token = Com_Parse(&p)) {
        if (!add(token))
            break;
    }
    Com_UnloadRawTextFile(text);
}

void Com_ListGameTypeScriptsInFolder(const char *folder, const std::function<bool(const char *name)> &add)
{
    int count = 0;
    const char **files = FS_ListFiles(folder, "gsc", 0, &count);
    if (!files)
        return;
    for (int i = 0; i < count; ++i) {
        if (files[i][0] == '_')
            continue;
        char name[GAMETYPE_SCRIPT_NAME_SIZE];
        I_strlcpy(name, files[i], sizeof(name));
        const size_t len = std::strlen(name);
        // "dm.gsc" has length 6 and is cut at 2, giving "dm"; a bare ".gsc" has nothing before the
        // extension and stays whole.
        if (len > 4 && !I_stricmp(name + len - 4, ".gsc"))
            name[len - 4] = 0;
        if (!add(name))
            break;
    }
    Sys_FreeFileList(files);
}
