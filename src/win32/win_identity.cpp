/*
 * Collects the server's identity as strings in one table of slots, then derives the client
 * platform and the online environment from two of them. The strings come either from one CSV row
 * or from separate command-line words, not from a mix, and Sys_InitDedicatedIdentity resets the
 * table and both globals before it reads either source. Sys_ApplyIdentity runs last because it
 * works only from the filled slots. The table is static and has no lock, so a pointer handed out
 * stays valid but shows whatever a later load writes.
 */
#include "win32/win_identity.h"

#include <cstdio>
#include <cstring>

#include "live/live_base.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"
#include "win32/win_minidump.h"
#include "win32/win_shared.h"

int sys_clientPlatform = CLIENT_PLATFORM_PC;
int sys_onlineEnvironment = ONLINE_ENV_DEV;

static char s_identityParams[IDENTITY_PARAM_COUNT][256];

namespace {
struct identityArg_t {
    char keyword[64];
    char value[128];
    // Nonzero lets the slot stay empty; an empty required slot stops the start.
    int optional;
    int slot;
};
} // namespace

static identityArg_t s_identityArgs[] = {
    {"license:", "", 0, IDENTITY_PARAM_LICENSE},
    {"env:", "", 0, IDENTITY_PARAM_ENV},
    {"clientPlatform:", "", 0, IDENTITY_PARAM_CLIENTPLATFORM},
    {"serverid:", "", 0, IDENTITY_PARAM_SERVERID},
    {"titleid:", "", 1, IDENTITY_PARAM_TITLEID},
    {"authAddr:", "", 1, IDENTITY_PARAM_AUTHADDR},
    {"lsgAddr:", "", 1, IDENTITY_PARAM_LSGADDR},
};

static const char *const IDENTITY_FILE = "identities.csv";

const char *Sys_GetIdentityParam(int p)
{
    ASSERT_MSG((unsigned)(p) < (unsigned)(IDENTITY_PARAM_COUNT), "(unsigned)(p) < (unsigned)(IDENTITY_PARAM_COUNT)");
    // The cast turns a negative p into a huge number, so one comparison refuses both ends, and the
    // caller gets an empty string, not null.
    if ((unsigned)p >= (unsigned)IDENTITY_PARAM_COUNT)
        return "";
    return s_identityParams[p];
}

bool Sys_GetCmdlineArgument(const char *commandLine, const char *keyword, char *out, int size)
{
    ASSERT(size > 0);
    // Emptied first, so a failed search leaves an empty string and no old text.
    out[0] = 0;
    if (!commandLine)
        return false;
    const char *found = I_stristr(commandLine, keyword);
    if (!found)
        return false;
    // Looking for "id:" in "serverid:7" finds it right after the 'r', so it is refused here; the
    // search does not go on past a refused occurrence.
    if (found != commandLine && found[-1] != ' ' && found[-1] != '\t')
        return false;
    const char *value = found + strlen(keyword);
    int len = 0;
    // Stops at size - 1 characters so the terminator fits: a 128-byte buffer takes at most 127 and
    // the rest of the word is dropped.
    while (value[len] && value[len] != ' ' && value[len] != '\t' && len < size - 1) {
        out[len] = value[len];
        ++len;
    }
    out[len] = 0;
    return true;
}

bool Sys_LoadIdentity(const char *name)
{
    return Sys_LoadIdentityFrom(IDENTITY_FILE, name);
}

bool Sys_LoadIdentityFrom(const char *path, const char *name)
{
    // One byte more than the largest file accepted: 65535 bytes fill text[0] to text[65534], and
    // the terminator goes into text[65535].
    static char text[IDENTITY_FILE_MAX_SIZE + 1];

    FILE *f = fopen(path, "rb");
    if (!f)
        Sys_Error("Could not open identity file: %s", IDENTITY_FILE);
    fseek(f, 0, SEEK_END);
    const long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    if (size < 0 || size > IDENTITY_FILE_MAX_SIZE) {
        fclose(f);
        Sys_Error("%s is too large, %d bytes, max size: %d bytes", IDENTITY_FILE, (int)size, IDENTITY_FILE_MAX_SIZE);
    }
    const size_t read = fread(text, 1, (size_t)size, f);
    fclose(f);
    text[read] = 0;

    bool found = false;
    Com_BeginParseSession(IDENTITY_FILE);
    Com_SetCSVMode(1);
    const char *p = text;
    while (p) {
        const char *cell = Com_Parse(&p);
        // A null p marks the end of the text, but the last cell can arrive together with it, so
        // the loop ends only when that cell is empty too.
        if (!p && !cell[0])
            break;
        if (cell[0] && !strcmp(cell, name)) {
            // Each call takes the next cell, so the order of these lines is the column order:
            // name, license, environment, client platform. The first matching row wins.
            I_strlcpy(s_identityParams[IDENTITY_PARAM_SERVERID], cell, sizeof(s_identityParams[0]));
            I_strlcpy(s_identityParams[IDENTITY_PARAM_LICENSE], Com_ParseOnLine(&p), sizeof(s_identityParams[0]));
            I_strlcpy(s_identityParams[IDENTITY_PARAM_ENV], Com_ParseOnLine(&p), sizeof(s_identityParams[0]));
            I_strlcpy(s_identityParams[IDENTITY_PARAM_CLIENTPLATFORM], Com_ParseOnLine(&p),
                      sizeof(s_identityParams[0]));
            found = true;
            break;
        }
        Com_SkipRestOfLine(&p);
    }
    Com_EndParseSession();
    return found;
}

void Sys_InitDedicatedIdentity(const char *commandLine)
{
    memset(s_identityParams, 0, sizeof(s_identityParams));
    sys_clientPlatform = CLIENT_PLATFORM_PC;
    sys_onlineEnvironment = ONLINE_ENV_DEV;

    char identity[128];
    if (Sys_GetCmdlineArgument(commandLine, "id:", identity, sizeof(identity))) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Using identity: %s\n", identity);
        if (!Sys_LoadIdentity(identity))
            Sys_Error("Could not find identity '%s' in %s", identity, IDENTITY_FILE);
    } else {
        for (identityArg_t &arg : s_identityArgs) {
            if (!Sys_GetCmdlineArgument(commandLine, arg.keyword, arg.value, sizeof(arg.value)))
                continue;
            I_strlcpy(s_identityParams[arg.slot], arg.value, sizeof(s_identityParams[0]));
            // The service key is never printed.
            if (arg.slot != IDENTITY_PARAM_LICENSE)
                Com_Printf(CON_CHANNEL_SERVER, "%s: %s\t%s\n", "DedicatedInit", arg.keyword, arg.value);
        }
        // Tests the slots, not whether the keyword was found, so "env:" with nothing after it
        // counts as missing.
        for (const identityArg_t &arg : s_identityArgs) {
            if (!s_identityParams[arg.slot][0] && !arg.optional)
                Sys_Error("Missing cmdline argument %s\n ", arg.keyword);
        }
        Live_SetLsgAddrFromCommandLine();
        Live_SetAuthAddrFromCommandLine();
        Live_SetTitleIDFromCommandLine();
    }
    Sys_ApplyIdentity();
}

// An unknown word changes neither global. The defaults named in the messages hold because
// Sys_InitDedicatedIdentity sets them before it calls this.
void Sys_ApplyIdentity()
{
    const char *platform = s_identityParams[IDENTITY_PARAM_CLIENTPLATFORM];
    Com_Printf(CON_CHANNEL_SYSTEM, "Platform: %s\n", platform);
    if (!I_stricmp(platform, "ps3"))
        sys_clientPlatform = CLIENT_PLATFORM_PS3;
    else if (!I_stricmp(platform, "xenon"))
        sys_clientPlatform = CLIENT_PLATFORM_XENON;
    else if (!I_stricmp(platform, "pc"))
        sys_clientPlatform = CLIENT_PLATFORM_PC;
    else if (!I_stricmp(platform, "wiiu"))
        sys_clientPlatform = CLIENT_PLATFORM_WIIU;
    else
        Com_PrintError(CON_CHANNEL_SERVER, "No clientplatform found on cmdline, defaulting to PC!\n");

    const char *env = s_identityParams[IDENTITY_PARAM_ENV];
    Com_Printf(CON_CHANNEL_SYSTEM, "Environment: %s\n", env);
    if (!I_stricmp(env, "dev"))
        sys_onlineEnvironment = ONLINE_ENV_DEV;
    else if (!I_stricmp(env, "cert"))
        sys_onlineEnvironment = ONLINE_ENV_CERT;
    else if (!I_stricmp(env, "live"))
        sys_onlineEnvironment = ONLINE_ENV_LIVE;
    else
        Com_PrintWarning(CON_CHANNEL_SERVER, "No client lsg found, defaulting to dev!\n");

    if (Sys_AreDumpsEnabled()) {
        char folder[256];
        snprintf(folder, sizeof(folder), "%s/dumps/", Sys_GetIdentitiesPath());
        Sys_SetDumpFolder(folder);
    }
}

int Com_GetClientPlatform()
{
    return sys_clientPlatform;
}

bool Com_IsConsoleClientPlatform()
{
    // Relies on the consoles being numbered 1 to 3 without a gap, with PC at 0 outside the range.
    return sys_clientPlatform >= CLIENT_PLATFORM_PS3 && sys_clientPlatform <= CLIENT_PLATFORM_WIIU;
}
