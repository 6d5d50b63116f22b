/*
 * Copies three identity parameters into static buffers, one for each override, through a shared
 * helper.
 */
#include "live/live_services_files.h"

#include "universal/q_shared.h"
#include "win32/win_identity.h"

// Nothing connects to the online services yet; the overrides are only kept.
static char s_titleIdOverride[256];
static char s_authAddrOverride[256];
static char s_lsgAddrOverride[256];

static void Live_TakeOverride(int slot, char *out, int size)
{
    const char *value = Sys_GetIdentityParam(slot);
    // An empty parameter leaves the buffer as it was, so a value taken by an earlier call stays.
    // Text over 255 characters is cut to leave room for the terminator.
    if (value[0])
        I_strlcpy(out, value, size);
}

void Live_SetTitleIDFromCommandLine()
{
    Live_TakeOverride(IDENTITY_PARAM_TITLEID, s_titleIdOverride, sizeof(s_titleIdOverride));
}

void Live_SetAuthAddrFromCommandLine()
{
    Live_TakeOverride(IDENTITY_PARAM_AUTHADDR, s_authAddrOverride, sizeof(s_authAddrOverride));
}

void Live_SetLsgAddrFromCommandLine()
{
    Live_TakeOverride(IDENTITY_PARAM_LSGADDR, s_lsgAddrOverride, sizeof(s_lsgAddrOverride));
}
