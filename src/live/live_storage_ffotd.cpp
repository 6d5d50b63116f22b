/*
 * Steps a fetch as a small state machine, driven by LiveStorage_FFOTDFrame: it waits for a
 * configured host and an online controller 0, sends the storage call, polls its task, then has the
 * bytes checked and the zone queued. All of its progress sits in live_ffotdFetch. The lower half
 * keeps the accepted file as a bare pointer and size, which LiveStorage_SetFFOTD stores only after
 * the origin and SHA-256 checks pass. The dvars read as empty until LiveStorage_RegisterDvars has
 * run, and an empty host keeps the fetch waiting.
 */
#include "live/live_storage_ffotd.h"

#include <cstring>

#include "Nimbrel/bdLobby/bdLobbyResults.h"
#include "Nimbrel/bdLobby/bdLobbyService.h"
#include "Nimbrel/bdLobby/bdStorage/bdStorage.h"
#include "database/db_registry.h"
#include "database/db_zones.h"
#include "live/live_base.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/net_oob.h"
#include "universal/q_shared.h"
#include <tomcrypt.h>
#include "universal/assertive.h"

LiveFFOTDFetch live_ffotdFetch;

// The text of a setting that may not be registered ("" then).
static const char *LiveStorage_DvarText(const dvar_t *dvar)
{
    return dvar ? Dvar_GetString(dvar) : "";
}

bool LiveStorage_ReadFFOTDDigest(uint8_t (&digest)[FFOTD_DIGEST_SIZE])
{
    const char *text = LiveStorage_DvarText(Dvar_FindByName("live_ffotdDigest"));
    // The exact length comes first, so the loop can index characters 0 to 63 without running past
    // the text.
    if (strlen(text) != 2 * FFOTD_DIGEST_SIZE)
        return false;
    for (int i = 0; i < FFOTD_DIGEST_SIZE; ++i) {
        // Each pair of digits makes one byte, high nibble first: "a3" gives 10 << 4 | 3 = 0xA3. A
        // bad digit leaves the bytes before it already written, so digest counts only when the
        // result is true.
        const int high = Com_HexNibble(text[2 * i]);
        const int low = Com_HexNibble(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        digest[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

const char *LiveStorage_GetFFOTDFileName()
{
    I_snprintf(live_ffotdFetch.fileName, sizeof(live_ffotdFetch.fileName), "%s.ff", FFOTD_FAST_FILE_NAME);
    return live_ffotdFetch.fileName;
}

// For the checks made before any call is sent: unlike LiveStorage_FailFetch it has no task to
// release.
static void LiveStorage_RefuseFetch(const char *reason)
{
    Com_PrintWarning(CON_CHANNEL_LIVE, "Not fetching the fast file of the day: %s\n", reason);
    live_ffotdFetch.state = LIVE_FFOTD_REFUSED;
}

static void LiveStorage_FailFetch(const char *reason)
{
    Com_PrintWarning(CON_CHANNEL_LIVE, "Could not fetch the fast file of the day '%s': %s\n", live_ffotdFetch.fileName,
                     reason);
    live_ffotdFetch.task.release();
    live_ffotdFetch.state = LIVE_FFOTD_FAILED;
}

// The storage is reached only over the signed-in lobby connection: any other host named is
// refused rather than reached unchecked.
static void LiveStorage_StartFFOTDFetch(const char *host)
{
    const char *lobbyHost = Live_GetLsgAddressText();
    if (!IsFastFileLoad()) {
        LiveStorage_RefuseFetch("fast files are off");
        return;
    }
    if (I_stricmp(host, lobbyHost)) {
        LiveStorage_RefuseFetch(va("the storage '%s' is not the online service this server is signed in to", host));
        return;
    }
    if (!LiveStorage_ReadFFOTDDigest(live_ffotdFetch.digest)) {
        LiveStorage_RefuseFetch("\"live_ffotdDigest\" holds no SHA-256 of 64 hex digits");
        return;
    }
    bdLobbyService *lobby = Live_GetLobbyService(0);
    bdStorage *storage = lobby ? lobby->getStorage() : nullptr;
    // Built before the call, since the request and the failure message both read the name from the
    // record.
    LiveStorage_GetFFOTDFileName();
    // Starting from zero, a reply that sets no size is later turned down by LiveStorage_SetFFOTD
    // as nothing fetched.
    live_ffotdFetch.result.m_fileSize = 0;
    if (!storage ||
        storage->getPublisherFile(live_ffotdFetch.task, live_ffotdFetch.fileName, &live_ffotdFetch.result).isNull()) {
        LiveStorage_FailFetch("the storage call could not be sent");
        return;
    }
    Com_Printf(CON_CHANNEL_LIVE, "Fetching the fast file of the day '%s' from '%s'\n", live_ffotdFetch.fileName, host);
    live_ffotdFetch.state = LIVE_FFOTD_FETCHING;
}

static void LiveStorage_FinishFFOTDFetch()
{
    const bdRemoteTask::bdStatus status = live_ffotdFetch.task->getStatus();
    // While the task is pending the state stays FETCHING, so the next frame asks again.
    if (status == bdRemoteTask::BD_PENDING)
        return;
    if (status != bdRemoteTask::BD_DONE) {
        LiveStorage_FailFetch(va("error %u", static_cast<unsigned int>(live_ffotdFetch.task->getErrorCode())));
        return;
    }
    const uint32_t size = live_ffotdFetch.result.m_fileSize;
    // The buffer holds 65536 bytes and the limit is 65535: a size of 65535 passes, 65536 fails.
    // Past this test the cast to int cannot overflow.
    if (size > LIVE_FFOTD_MAX_FILE_SIZE) {
        LiveStorage_FailFetch(va("it is larger than %d bytes", LIVE_FFOTD_MAX_FILE_SIZE));
        return;
    }
    live_ffotdFetch.task.release();
    // The origin is compared with the host setting as it reads now, but the digest is the one read
    // at the start. A host changed during the fetch therefore refuses the file, while a digest
    // changed meanwhile has no effect.
    if (!LiveStorage_SetFFOTD(live_ffotdFetch.file, static_cast<int>(size), Live_GetLsgAddressText(),
                              live_ffotdFetch.digest)) {
        live_ffotdFetch.state = LIVE_FFOTD_REFUSED;
        return;
    }
    Com_Printf(CON_CHANNEL_LIVE, "Fetched the fast file of the day '%s' (%u bytes)\n", live_ffotdFetch.fileName, size);
    live_ffotdFetch.state = LIVE_FFOTD_TAKEN;
    // Queued last, when the pointer and size are already stored for whoever asks for the data.
    DB_LoadFFOTDZone();
}

void LiveStorage_FFOTDFrame()
{
    switch (live_ffotdFetch.state) {
    case LIVE_FFOTD_NOT_STARTED: {
        // Asked every frame until a fetch starts: the setting is found once.
        static DvarLookup s_host{"live_storageHost"};
        const char *host = LiveStorage_DvarText(Dvar_FindCached(&s_host));
        if (host[0] && Live_IsOnline(0))
            LiveStorage_StartFFOTDFetch(host);
        break;
    }
    case LIVE_FFOTD_FETCHING:
        LiveStorage_FinishFFOTDFetch();
        break;
    case LIVE_FFOTD_TAKEN:
    case LIVE_FFOTD_REFUSED:
    case LIVE_FFOTD_FAILED:
        break;
    }
}

liveFFOTDFetchState_t LiveStorage_GetFFOTDFetchState()
{
    return live_ffotdFetch.state;
}

// Points at bytes the caller owns, which must stay in place and unchanged while it is set. Null
// alone means that there is no file.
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

// A null origin or an empty setting matches nothing, so without a configured host every file is
// turned down. Case is ignored.
static bool LiveStorage_IsConfiguredStorage(const char *origin)
{
    const dvar_t *host = Dvar_FindByName("live_storageHost");
    const char *configured = host ? Dvar_GetString(host) : "";
    return origin && configured[0] && !I_stricmp(origin, configured);
}

// size must be positive, as LiveStorage_SetFFOTD ensures: a negative one would turn into a huge
// unsigned length. A null digest never matches.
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
    // Dropping the old file first means that a refused one leaves none, not the previous one.
    LiveStorage_ClearFFOTD();
    const char *reason = nullptr;
    // The first failing test names the reason, and the order matters: the bytes are hashed only
    // once data and size are known to be usable.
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
