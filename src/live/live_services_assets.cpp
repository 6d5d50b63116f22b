/*
 * Holds at most one fast file of the day as a pointer and size that are set and cleared together.
 * LiveStorage_SetFFOTD drops the held file, then tests the new one for content, origin and digest
 * before storing it. The data and size getters assert that a file is held, so callers ask
 * LiveStorage_DoWeHaveFFOTD first.
 */
#include "live/live_services_assets.h"

#include <tomcrypt.h>

#include <cstring>

#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"

// Borrowed from the caller of LiveStorage_SetFFOTD and not freed here: the buffer has to stay
// valid until the file is cleared or replaced.
static const uint8_t *s_ffotdData;
static int s_ffotdSize;

bool LiveStorage_DoWeHaveFFOTD()
{
    return s_ffotdData != nullptr;
}

const uint8_t *LiveStorage_GetFFOTDData()
{
    ASSERT(LiveStorage_DoWeHaveFFOTD());
    return s_ffotdData;
}

int LiveStorage_GetFFOTDSize()
{
    ASSERT(LiveStorage_DoWeHaveFFOTD());
    return s_ffotdSize;
}

void LiveStorage_RegisterDvars()
{
    Dvar_RegisterString("live_storageHost", "", DVAR_NOFLAG,
                        "Host of the online storage the fast file of the day is fetched from");
    Dvar_RegisterString("live_ffotdDigest", "", DVAR_NOFLAG,
                        "SHA-256 (64 hex digits) the fetched fast file of the day must have");
}

static bool LiveStorage_IsConfiguredStorage(const char *origin)
{
    const dvar_t *host = Dvar_FindByName("live_storageHost");
    const char *configured = host ? Dvar_GetString(host) : "";
    // A missing dvar or an empty host matches no origin, not even an empty one. Letter case is
    // ignored.
    return origin && configured[0] && !I_stricmp(origin, configured);
}

static bool LiveStorage_DigestMatches(const uint8_t *data, int size, const uint8_t *digest)
{
    hash_state state;
    uint8_t computed[FFOTD_DIGEST_SIZE];
    sha256_init(&state);
    sha256_process(&state, data, static_cast<unsigned long>(size));
    sha256_done(&state, computed);
    return digest && !memcmp(computed, digest, sizeof(computed));
}

bool LiveStorage_SetFFOTD(const uint8_t *data, int size, const char *origin, const uint8_t *digest)
{
    // Clearing comes before the tests, so a refused file leaves none held instead of the earlier
    // one.
    LiveStorage_ClearFFOTD();
    const char *reason = nullptr;
    // The hash reads size bytes from data, so null data and sizes of 0 or less must be ruled out
    // before it runs.
    if (!data || size <= 0)
        reason = "nothing was fetched";
    else if (!LiveStorage_IsConfiguredStorage(origin))
        reason = "it does not come from the configured storage";
    else if (!LiveStorage_DigestMatches(data, size, digest))
        reason = "its integrity check failed";
    if (reason) {
        Com_PrintWarning(CON_CHANNEL_LIVE, "Skipping the fast file of the day from '%s': %s\n", origin ? origin : "",
                         reason);
        return false;
    }
    s_ffotdData = data;
    s_ffotdSize = size;
    return true;
}

void LiveStorage_ClearFFOTD()
{
    s_ffotdData = nullptr;
    s_ffotdSize = 0;
}
