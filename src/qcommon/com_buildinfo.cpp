/*
 * Answers questions about the build's identity, mostly from constants compiled in. The version
 * text is put together from the number, changelist, machine and time getters into one static
 * buffer, while the build info name and version are filled in on first use by whichever of their
 * two getters is called first.
 */
#include "qcommon/com_buildinfo.h"

#include "universal/memtrack.h"
#include "universal/q_shared.h"

static char s_versionString[128];
static char s_buildInfoName[128];
static int s_buildInfoVersion;
static bool s_buildInfoLoaded;

void Com_BuildInfo_RegisterStaticBuffers()
{
    track_static_alloc(s_versionString, sizeof(s_versionString), "s_versionString", TRACK_MISC);
}

const char *Com_GetVersionString()
{
    // Formatted again on every call: the buffer is shared by all callers.
    I_snprintf(s_versionString, sizeof(s_versionString), "%s.%s.%d CL(%d) %s %s", "1", "0", Com_GetBuildNumber(),
               Com_GetChangelist(), Com_GetBuildMachine(), Com_GetBuildTime());
    // Points to static storage, so callers must not free it.
    return s_versionString;
}

int Com_GetBuildNumber()
{
    return 32;
}

int Com_GetChangelist()
{
    return 1511408;
}

const char *Com_GetBuildMachine()
{
    return "VRNBLD07";
}

const char *Com_GetBuildTime()
{
    return "Mon Mar 11 16:14:37 2013";
}

const char *Com_GetProductName()
{
    return "Varnholt Multiplayer - Release";
}

const char *Com_GetProductWindowTitle()
{
    // Windows-1252 registered sign after the brand.
    return "Varnholt\xAE Multiplayer - Release";
}

const char *Com_GetBuildName()
{
    return "VRN_Q7_R MP";
}

const char *Com_GetGameName()
{
    return "VRN_Q7";
}

const char *Com_GetConfigurationName()
{
    return "Release";
}

const char *Com_GetModeName()
{
    return "Multiplayer";
}

// Runs its body once; the flag makes later calls return at once, so both getters can call it in
// either order.
static void Com_LoadBuildInfo()
{
    if (s_buildInfoLoaded)
        return;
    s_buildInfoLoaded = true;
    I_strlcpy(s_buildInfoName, "unknown", sizeof(s_buildInfoName));
    s_buildInfoVersion = 0;
}

const char *Com_GetBuildInfoName()
{
    Com_LoadBuildInfo();
    return s_buildInfoName;
}

int Com_GetBuildInfoVersion()
{
    Com_LoadBuildInfo();
    return s_buildInfoVersion;
}
