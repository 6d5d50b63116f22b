/*
 * Keeps two small tables in g_snd.log, one of alias names by id and one of ids reported missing;
 * when full, each gives up the entry with the lowest stamp. One counter stamps the entries of
 * both, so a lookup or a repeated report protects an entry from eviction. SND_LogMissingAlias
 * prints an id only if SND_LogAliasName has recorded its name before.
 */
#include "sound/snd_log.h"

#include "universal/q_shared.h"

#include <cstring>

#include "qcommon/com_devhost.h"
#include "sound/snd_core.h"
#include "sound/snd_debug.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "win32/win_critsect.h"

enum : int {
    CRITSECT_SOUND_LOG = 12,
};

namespace {
// Held for a scope, so early returns leave the section too. A copy would leave it twice.
struct SndLogLock {
    SndLogLock() { Sys_EnterCriticalSection(CRITSECT_SOUND_LOG); }
    ~SndLogLock() { Sys_LeaveCriticalSection(CRITSECT_SOUND_LOG); }
    SndLogLock(const SndLogLock &) = delete;
    SndLogLock &operator=(const SndLogLock &) = delete;
};
} // namespace

static uint32_t SND_LogStamp()
{
    // The increment is not atomic, so callers hold SndLogLock.
    return ++g_snd.log.useCounter;
}

static void SND_LogCopyName(char *field, const char *name)
{
    // A long name is kept cut to the field, always terminated.
    I_strlcpy(field, name ? name : "", SND_LOG_NAME_SIZE);
}

void SND_LogAliasName(const char *name, uint32_t id)
{
    SND_DevHostSendName(name ? name : "");
    const SndLogLock lock;
    SndLogName *oldest = nullptr;
    for (SndLogName &entry : g_snd.log.names) {
        if (entry.id == id) {
            entry.stamp = SND_LogStamp();
            return;
        }
        // This table fills from the front, so no match can follow the first empty entry.
        if (!entry.id) {
            entry.id = id;
            entry.stamp = SND_LogStamp();
            SND_LogCopyName(entry.name, name);
            return;
        }
        if (!oldest || entry.stamp < oldest->stamp)
            oldest = &entry;
    }
    oldest->id = id;
    oldest->stamp = SND_LogStamp();
    SND_LogCopyName(oldest->name, name);
}

void SND_LookupAliasName(uint32_t id, char *out)
{
    const SndLogLock lock;
    out[0] = '\0';
    if (!id)
        return;
    for (SndLogName &entry : g_snd.log.names) {
        if (entry.id == id) {
            entry.stamp = SND_LogStamp();
            SND_LogCopyName(out, entry.name);
            return;
        }
    }
}

bool SND_LogMissingAlias(uint32_t id)
{
    ASSERT(id != 0);
    SND_DevHostSendMissingAlias(id);
    char name[SND_LOG_NAME_SIZE];
    {
        const SndLogLock lock;
        int chosen = -1;
        for (int i = 0; i < SND_LOG_MISSING_COUNT; ++i) {
            if (g_snd.log.missingIds[i] == id) {
                g_snd.log.missingStamps[i] = SND_LogStamp();
                return false;
            }
            // The last empty slot wins, so this table fills from its end. Matches may follow empty
            // slots, and the scan cannot stop early.
            if (!g_snd.log.missingIds[i])
                chosen = i;
        }
        if (chosen < 0) {
            chosen = 0;
            for (int i = 1; i < SND_LOG_MISSING_COUNT; ++i) {
                if (g_snd.log.missingStamps[i] < g_snd.log.missingStamps[chosen])
                    chosen = i;
            }
        }
        g_snd.log.missingIds[chosen] = id;
        g_snd.log.missingStamps[chosen] = SND_LogStamp();
        // The critical section is re-entrant.
        SND_LookupAliasName(id, name);
    }
    // An id without a remembered name stays recorded but is not printed. The name is a local copy,
    // so printing needs no lock.
    if (!name[0])
        return false;
    Blackbox_Print(-1, "sound_string", "string %s", name);
    return true;
}

void SNDL_AliasName(const char *name, uint32_t id)
{
    SND_LogAliasName(name, id);
}
