/*
 * Splits and edits game paths by plain character scans, without allocating. Com_FindExtension
 * yields the point where Com_StripExtension cuts, while Com_AddDefaultExtension scans backward by
 * itself and rewrites path in place.
 */
#include "universal/com_filenames.h"

#include <cstring>

#include "universal/assertive.h"
#include "universal/q_shared.h"

const char *Com_SkipPath(const char *path)
{
    const char *last = path;
    for (const char *p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            last = p + 1;
    }
    return last;
}

char *Com_SkipPath(char *path)
{
    return const_cast<char *>(Com_SkipPath(static_cast<const char *>(path)));
}

const char *Com_FindExtension(const char *name)
{
    ASSERT(name);
    if (!name)
        return nullptr;
    const char *dot = nullptr;
    const char *p = name;
    for (; *p; ++p) {
        // A separator forgets any earlier dot, so "a.b/c" has no extension and the terminator is
        // returned.
        if (*p == '/' || *p == '\\')
            dot = nullptr;
        else if (*p == '.')
            dot = p;
    }
    return dot ? dot : p;
}

void Com_StripExtension(const char *name, char *out)
{
    const char *extension = Com_FindExtension(name);
    const size_t length = static_cast<size_t>(extension - name);
    // memmove: out may be name itself.
    memmove(out, name, length);
    out[length] = 0;
}

void Com_AddDefaultExtension(char *path, int size, const char *extension)
{
    if (*path) {
        // The first character is not examined: a name that is only "." still gets the extension.
        for (const char *src = path + strlen(path) - 1; *src != '/' && src != path; --src) {
            if (*src == '.')
                return;
        }
    }
    // path is both source and destination of the print below, so the old text must be copied out
    // first.
    char oldPath[64];
    I_strlcpy(oldPath, path, sizeof(oldPath));
    I_snprintf(path, size, "%s%s", oldPath, extension);
}

bool Com_IsXModelPath(const char *path)
{
    // path[6] is read only after six characters matched, so it is at worst the terminator.
    return I_strnicmp(path, "xmodel", 6) == 0 && (path[6] == '/' || path[6] == '\\');
}
