/*
 * Plays movies one at a time from a short queue, with file lookup and opening done on the stream
 * thread and decoding left to a backend. Requests append entries to the queue, and a stop mostly
 * just clears an entry's active flag; the per-frame update does the rest, closing finished movies,
 * promoting the queue head, polling its open, starting it once buffered and keeping its clock on
 * the sound. Everything lives in cinematicGlob under one critical section, which is let go while
 * waiting for a stream request because the callbacks take it too. A second section keeps whole
 * updates apart. Init must run before anything else, and Shutdown leaves the state as Init does.
 */
#include "gfx_d3d/r_cinematic.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx_d3d/r_cinematic_bink.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/files_local.h"
#include "sound/snd_banks.h"
#include "sound/snd_queue.h"
#include "stringed/stringed_hooks.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_memory.h"
#include "universal/com_stream.h"
#include "universal/com_stringtable.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_shared.h"

// Read and written under CRITSECT_CINEMATIC. Stream callbacks reach the queue as well, so a
// pointer to a queue entry must not be trusted to mean the same movie across a point where the
// lock is let go.
CinematicGlob cinematicGlob;

namespace {

constexpr int kDuckCategory = 11;
constexpr const char *kMatureDuck = "vrn_matureduck";
constexpr int kForcedStartWaitMs = 5000;
// How long a seamless transition waits for its movie's open before it polls on later frames.
constexpr int kSeamlessOpenWaitMs = 1000;

// ---- sound ----------------------------------------------------------------------------------

void SoundNotifyStart(float value)
{
    // Passes the bits of the float unchanged, not its value converted to an integer.
    SND_NotifyCinematicStart(std::bit_cast<uint32_t>(value));
}

bool SoundAliasExists(const char *alias)
{
    return SND_FindAliasListByName(alias) != nullptr;
}

int32_t SoundPlayback(const char *alias, bool startPaused)
{
    return SND_Playback(alias, 0, 1.0f, 4095, nullptr, nullptr, false, startPaused);
}

void SoundSetDuck(const char *duckName, float amount)
{
    SND_SetDuck(kDuckCategory, duckName, amount);
}

// Borrowed, not copied: the table must stay loaded while duck ranges may be read from it. Null
// means no ranges.
const StringTable *s_matureDuckTable;

// ---- locks and stream work ------------------------------------------------------------------

struct GlobLock {
    // The section has to be re-entrant: stream work that runs at once takes it again inside its
    // caller's lock, and Shutdown calls Init while holding it.
    GlobLock() { Sys_EnterCriticalSection(CRITSECT_CINEMATIC); }
    ~GlobLock() { Sys_LeaveCriticalSection(CRITSECT_CINEMATIC); }
    GlobLock(const GlobLock &) = delete;
    GlobLock &operator=(const GlobLock &) = delete;
};

// An id of -1 counts as done, which also covers work that ran at once. So does any status other
// than queued or in progress, a failed or cancelled request included; done does not mean it
// succeeded.
bool RequestDone(int id)
{
    if (id == -1)
        return true;
    const int status = Stream_GetStatus(id);
    return status != STREAM_STATUS_QUEUED && status != STREAM_STATUS_INPROGRESS;
}

// Waits for a stream request with the globals' lock let go, so its callback can take it; with a
// time limit (ms) the wait may end first. True once the request is done.
bool WaitForRequest(int id, int limitMs = -1)
{
    const int start = limitMs < 0 ? 0 : Sys_Milliseconds();
    while (!RequestDone(id)) {
        if (limitMs >= 0 && Sys_Milliseconds() - start >= limitMs)
            return false;
        // The caller must hold the lock exactly once, or this leaves it held and the callback
        // waited for can never finish. Other threads may change the globals during the sleep.
        Sys_LeaveCriticalSection(CRITSECT_CINEMATIC);
        Sys_Sleep(1);
        Sys_EnterCriticalSection(CRITSECT_CINEMATIC);
    }
    return true;
}

void CancelAndWait(int *id)
{
    if (*id == -1)
        return;
    // Cancelling alone is not enough, as the callback may already be running; the wait makes sure
    // it no longer touches the globals.
    Stream_Cancel(*id, true);
    WaitForRequest(*id);
    *id = -1;
}

// Queues work for the stream thread; without streaming it runs here at once. The id, or -1.
int QueueStreamWork(int estMsNeeded, int msUntilRequired, StreamCallbackOnly work, void *userData)
{
    int id = -1;
    if (!Stream_QueueCallback(estMsNeeded, msUntilRequired, work, userData, &id)) {
        work(estMsNeeded, userData, -1);
        return -1;
    }
    return id;
}

// ---- entries --------------------------------------------------------------------------------

bool Has(const CinematicInfo &info, uint16_t flags)
{
    // True only if all the given flags are set, not just one of them.
    return (info.commonflags & flags) == flags;
}

// Handles and request ids use -1 for none, so zeroing the entry is not enough.
void ClearEntry(CinematicInfo *info)
{
    memset(info, 0, sizeof(*info));
    info->soundHandle = -1;
    info->streamRequestId = -1;
}

// Ids run from the smallest to the largest valid one and then start over. The first test also
// repairs a counter that is out of range, such as one just zeroed.
uint32_t TakeNextId()
{
    if (cinematicGlob.nextId < CINEMATIC_ID_MIN_VALID || cinematicGlob.nextId > CINEMATIC_ID_MAX_VALID)
        cinematicGlob.nextId = CINEMATIC_ID_MIN_VALID;
    const uint32_t id = cinematicGlob.nextId;
    cinematicGlob.nextId = id >= CINEMATIC_ID_MAX_VALID ? CINEMATIC_ID_MIN_VALID : id + 1;
    return id;
}

// The requested movie name: the sound alias without its "bik_".
const char *MovieName(const CinematicInfo &info)
{
    return info.soundAlias[0] ? info.soundAlias + 4 : "";
}

// Must not be called with -1: it would match the first entry that has no request. The callers test
// for that.
CinematicInfo *FindByRequest(int requestId)
{
    for (int i = 0; i < cinematicGlob.numQueued; ++i)
        if (cinematicGlob.queue[i].streamRequestId == requestId)
            return &cinematicGlob.queue[i];
    return nullptr;
}

// Video names stay inside the video folders.
bool SafeMovieName(const char *name)
{
    // Refuses empty names, absolute paths, parent folders and drive letters, since the name is put
    // straight into a path.
    return name[0] && name[0] != '/' && name[0] != '\\' && !strstr(name, "..") && !strchr(name, ':');
}

bool TryVideoPath(const char *format, const char *name, const char *extension, char *out, int outSize)
{
    char candidate[CINEMATIC_NAME_SIZE];
    snprintf(candidate, sizeof(candidate), format, Sys_Cwd(), name, extension);
    for (char *c = candidate; *c; ++c)
        if (*c == '\\')
            *c = '/';
    FS_ResolveOSPathCase(candidate, out, outSize);
    return Sys_FileExists(out);
}

bool FindVideoFile(const char *name, const char *extension, char *out, int outSize)
{
    if (!SafeMovieName(name))
        return false;
    if (TryVideoPath("%s\\video\\%s%s", name, extension, out, outSize))
        return true;
    if (fs_usedevdir && Dvar_GetBool(fs_usedevdir))
        return TryVideoPath("%s\\discdata_shared\\video\\%s%s", name, extension, out, outSize) ||
               TryVideoPath("%s\\devdiscdata_shared\\video\\%s%s", name, extension, out, outSize);
    return false;
}

// Path resolution of a queued file movie, on the stream thread (requestId its request) or at
// once without streaming (requestId -1, entry given). The entry is found again under the lock,
// since the queue may have moved meanwhile.
void ResolvePath(CinematicInfo *entry, int requestId)
{
    // The name is copied out so that the disk search runs without the lock and does not hold up
    // the frame. The entry is written only after it has been looked up anew.
    char name[CINEMATIC_NAME_SIZE];
    uint32_t flags;
    {
        GlobLock lock;
        if (requestId != -1)
            entry = FindByRequest(requestId);
        if (!entry)
            return;
        I_strlcpy(name, entry->name, sizeof(name));
        flags = entry->playbackFlags;
    }
    char path[CINEMATIC_NAME_SIZE];
    // A movie that is not found is replaced by the one named default. If that is missing too, the
    // entry is marked resolved but inactive, and the update drops it when it reaches the head of
    // the queue.
    bool found = R_Cinematic_GetPathFromFilename(name, ".bik", flags, path, sizeof(path));
    if (!found)
        found = R_Cinematic_GetPathFromFilename("default", ".bik", flags, path, sizeof(path));
    GlobLock lock;
    if (requestId != -1)
        entry = FindByRequest(requestId);
    if (!entry)
        return;
    entry->backend = &cinematicBinkBackend;
    if (found)
        I_strlcpy(entry->name, path, sizeof(entry->name));
    entry->commonflags |= CINEMATIC_PATH_RESOLVED;
    if (!found)
        entry->commonflags &= ~CINEMATIC_ACTIVE;
}

void ResolvePathOnStream(int, void *userData, int id)
{
    ResolvePath(static_cast<CinematicInfo *>(userData), id);
}

void FillEntry(CinematicInfo *entry, const char *name, uint32_t playbackFlags, float value, const void *data,
               uint32_t id)
{
    // The request id outlives the clearing. A file movie replaces it below with that of its new
    // request.
    const int requestId = entry->streamRequestId;
    ClearEntry(entry);
    entry->streamRequestId = requestId;
    // The size copied is that of the entry's field, so the caller's data must be at least that
    // long.
    if (data)
        memcpy(entry->data, data, sizeof(entry->data));
    char base[CINEMATIC_ALIAS_SIZE - 4]; // room for "bik_"
    I_strlcpy(base, name, sizeof(base));
    // The sound alias leaves out the extension: "intro.bik" gives "bik_intro". MovieName later
    // skips the four characters of the prefix.
    if (char *dot = strchr(base, '.'))
        *dot = 0;
    snprintf(entry->soundAlias, sizeof(entry->soundAlias), "bik_%s", base);
    entry->commonflags = CINEMATIC_READY | CINEMATIC_PRELOADING | CINEMATIC_ACTIVE;
    entry->id = id;
    entry->targetPaused = (playbackFlags & CINEMATIC_PLAYBACK_START_PAUSED) ? CINEMATIC_PAUSED_BY_CALLER : 0;
    entry->playbackFlags = playbackFlags;
    entry->value = value;
    // A fast-file movie needs no disk search and is resolved at once. A name with a dot is taken
    // as it stands, while "intro" becomes "bik/intro.bik".
    if (playbackFlags & CINEMATIC_PLAYBACK_FASTFILE) {
        if (strchr(name, '.'))
            I_strlcpy(entry->name, name, sizeof(entry->name));
        else
            snprintf(entry->name, sizeof(entry->name), "bik/%s.bik", name);
        entry->commonflags |= CINEMATIC_PATH_RESOLVED;
        entry->backend = &cinematicBinkBackend;
        return;
    }
    // The name must be in place before the work is queued, because without streaming the lookup
    // runs inside the call and overwrites it with the path. With streaming, the lock held by the
    // caller keeps the callback from searching before the request id is stored.
    I_strlcpy(entry->name, name, sizeof(entry->name));
    entry->streamRequestId = QueueStreamWork(500, 1000, ResolvePathOnStream, entry);
}

void PrintQueueOverflow()
{
    const CinematicInfo *q = cinematicGlob.queue;
    Com_PrintError(CON_CHANNEL_GFX,
                   "Trying to queue more than 6 movies.  Already playing (now) '%s', '%s', '%s', '%s', '%s', '%s', "
                   "'%s' (last)\n",
                   cinematicGlob.current.name, q[0].name, q[1].name, q[2].name, q[3].name, q[4].name, q[5].name);
}

void StartPlaybackInternal(const char *name, uint32_t playbackFlags, float value, const void *data, uint32_t id)
{
    const PixNamedEventScope event("R_Cinematic_StartPlayback_Internal");
    CinematicInfo *entry = nullptr;
    for (int i = 0; i < cinematicGlob.numQueued; ++i) {
        CinematicInfo &queued = cinematicGlob.queue[i];
        if (queued.id == id) {
            entry = &queued;
            break;
        }
        // Reserved entries passed during the search are made ready, since the update promotes only
        // a ready head and one that is not would hold back everything behind it.
        if (queued.id & CINEMATIC_ID_RESERVED_BIT)
            queued.commonflags |= CINEMATIC_READY;
    }
    // A plain id may be queued only once. A reserved id is the reverse: its entry must already be
    // in the queue, and it is filled in place, keeping its position.
    if (entry && !(id & CINEMATIC_ID_RESERVED_BIT)) {
        Com_PrintError(CON_CHANNEL_GFX, "Movie id %x is already queued; not playing movie %s.\n", id, name);
        return;
    }
    if (!entry) {
        if (id & CINEMATIC_ID_RESERVED_BIT) {
            Com_PrintWarning(CON_CHANNEL_SCRIPT,
                             "Couldn't find reserved ID %x to play movie %s.  Maybe we already stopped this movie?",
                             id, name);
            return;
        }
        if (cinematicGlob.numQueued >= static_cast<int>(MAX_QUEUED_CINEMATICS)) {
            PrintQueueOverflow();
            return;
        }
        entry = &cinematicGlob.queue[cinematicGlob.numQueued++];
        ClearEntry(entry);
    }
    FillEntry(entry, name, playbackFlags, value, data, id);
}

// ---- opening --------------------------------------------------------------------------------

void StartSound(CinematicInfo *info)
{
    char alias[CINEMATIC_ALIAS_SIZE];
    I_strlcpy(alias, info->soundAlias, sizeof(alias));
    // With several names in the alias only the first one's sound is played.
    if (char *semicolon = strchr(alias, ';'))
        *semicolon = 0;
    if (!SoundAliasExists(alias))
        return;
    // Starts paused so that StartWhenBuffered can release it together with the picture. Setting
    // the clock flag makes the movie follow the sound; without an alias the flag is left as it
    // was.
    info->soundHandle = SoundPlayback(alias, true);
    info->playbackFlags |= CINEMATIC_PLAYBACK_SOUND_CLOCK;
}

CinematicHandle OpenEntry(CinematicInfo *info, bool forQueueHead)
{
    cinematicGlob.soundTime = -1;
    // The head of the queue is opened while another movie still plays, so no start is announced
    // for it.
    if (!forQueueHead)
        SoundNotifyStart(info->value);
    if (!Has(*info, CINEMATIC_ACTIVE) || !info->backend)
        return nullptr;
    CinematicHandle handle = nullptr;
    if (info->playbackFlags & CINEMATIC_PLAYBACK_FASTFILE) {
        handle = info->backend->openFastFile(info->name, info->playbackFlags);
        if (handle)
            Com_DPrintf(CON_CHANNEL_GFX, "R_Cinematic_Open '%s' fastfile succeeded: flags 0x%x.\n", info->name,
                        info->playbackFlags);
    } else if (Sys_FileExists(info->name)) {
        handle = info->backend->openFile(info->name, info->playbackFlags);
    }
    if (handle) {
        StartSound(info);
        // This differs from a target of 0, so HandlePause lets the movie run after it has started.
        info->currentPaused = CINEMATIC_PAUSED_BY_START;
        return handle;
    }
    Com_PrintWarning(CON_CHANNEL_GFX, "R_Cinematic_Open '%s' failed: %s; not playing movie.\n", info->name,
                     info->backend->lastError());
    // Without its id a failed entry no longer answers to any lookup, and without the active flag
    // the update moves on to the next movie.
    info->commonflags &= ~(CINEMATIC_ACTIVE | CINEMATIC_READY);
    info->id = CINEMATIC_ID_INVALID;
    info->name[0] = 0;
    return nullptr;
}

void OpenOnStream(int, void *userData, int id)
{
    GlobLock lock;
    // A seamless transition takes the queue head's open over, record and all, and may do so
    // before the open runs: the request's record is the one its id now belongs to.
    auto *open = static_cast<CinematicAsyncOpen *>(userData);
    if (id != -1 && id == cinematicGlob.openRequestId)
        open = &cinematicGlob.asyncOpenData;
    else if (id != -1 && id == cinematicGlob.nextOpenRequestId)
        open = &cinematicGlob.nextAsyncOpenData;
    // The movie is chosen by its role at the time the open runs, not when it was queued, because
    // the head may have become the current movie in between.
    CinematicInfo *info = open->forQueueHead ? &cinematicGlob.queue[0] : &cinematicGlob.current;
    if (open->forQueueHead && cinematicGlob.numQueued == 0)
        return;
    open->outMovieHandle = OpenEntry(info, open->forQueueHead);
}

int StartAsyncOpen(CinematicInfo *info, CinematicAsyncOpen *open, bool forQueueHead, int msUntilRequired)
{
    // Flag and record are set before queueing, and the handle is cleared, because without
    // streaming the open runs inside the call and stores its result in the record straight away.
    info->commonflags |= CINEMATIC_OPEN_PENDING;
    open->flags = info->playbackFlags;
    I_strlcpy(open->name, info->name, sizeof(open->name));
    open->forQueueHead = forQueueHead;
    open->outMovieHandle = nullptr;
    return QueueStreamWork(500, msUntilRequired, OpenOnStream, open);
}

// ---- memory ---------------------------------------------------------------------------------

void ShutdownMemory()
{
    if (!cinematicGlob.memoryBase)
        return;
    // The backend lets go of its memory first, while the block still exists.
    if (cinematicGlob.memoryBackend)
        cinematicGlob.memoryBackend->shutdownMemory();
    Z_VirtualFree(cinematicGlob.memoryBase);
    cinematicGlob.memoryBase = nullptr;
    cinematicGlob.memorySize = 0;
    cinematicGlob.memoryFlags = 0;
    cinematicGlob.memoryBackend = nullptr;
}

// Expects that no memory is held, as it overwrites the pointer; PromoteQueueHead frees the old
// block before. On failure only memoryBase is touched, and it is null.
bool SetUpMemory(const CinematicInfo &info)
{
    const CinematicBackend *backend = info.backend;
    const int size = backend->memoryNeeded(info.playbackFlags);
    cinematicGlob.memoryBase = static_cast<uint8_t *>(Z_VirtualAlloc(size, "cinematics", TRACK_CINEMATICS));
    if (!cinematicGlob.memoryBase)
        return false;
    cinematicGlob.memorySize = size;
    cinematicGlob.memoryFlags = info.playbackFlags;
    cinematicGlob.memoryBackend = backend;
    backend->initMemory(cinematicGlob.memoryBase, size, info.playbackFlags);
    return true;
}

// ---- the frame ------------------------------------------------------------------------------

void DropInactiveQueueHeads()
{
    // Removes inactive entries from the front only; one further back waits until it gets there.
    // The slot freed at the end is cleared so that no old id or handle stays behind.
    while (cinematicGlob.numQueued > 0 && !Has(cinematicGlob.queue[0], CINEMATIC_ACTIVE)) {
        memmove(&cinematicGlob.queue[0], &cinematicGlob.queue[1],
                sizeof(CinematicInfo) * (cinematicGlob.numQueued - 1));
        ClearEntry(&cinematicGlob.queue[--cinematicGlob.numQueued]);
    }
}

void DropInactiveHead()
{
    if (cinematicGlob.numQueued == 0 || Has(cinematicGlob.queue[0], CINEMATIC_ACTIVE))
        return;
    CinematicInfo &head = cinematicGlob.queue[0];
    {
        const PixNamedEventScope event("wait cancel open next");
        // The open has to be over before the queue shifts: its callback works on slot 0, which
        // would then hold another movie.
        CancelAndWait(&cinematicGlob.nextOpenRequestId);
    }
    if (head.backend) {
        if (cinematicGlob.nextAsyncOpenData.outMovieHandle)
            head.backend->close(cinematicGlob.nextAsyncOpenData.outMovieHandle);
        // The handle may be known in both places, and must be closed only once.
        if (head.movieHandle && head.movieHandle != cinematicGlob.nextAsyncOpenData.outMovieHandle)
            head.backend->close(head.movieHandle);
    }
    cinematicGlob.nextAsyncOpenData.outMovieHandle = nullptr;
    DropInactiveQueueHeads();
}

void StopCurrent()
{
    const PixNamedEventScope event("StopPlayback");
    CinematicInfo &current = cinematicGlob.current;
    SND_NotifyCinematicEnd();
    // Kept aside because ClearEntry wipes them before the movie is closed.
    const CinematicBackend *backend = current.backend;
    CinematicHandle handle = current.movieHandle;
    if (Has(current, CINEMATIC_OPEN_PENDING))
        Stream_Cancel(cinematicGlob.openRequestId, true);
    // An open that still gets to run now finds an entry that is inactive and has no backend, so
    // OpenEntry returns null instead of opening a movie nobody waits for.
    ClearEntry(&current);
    if (handle && backend)
        backend->close(handle);
    {
        const PixNamedEventScope wait("wait cancel open");
        // The record and its id are reset only after the request is over, so the next open can use
        // them again.
        WaitForRequest(cinematicGlob.openRequestId);
    }
    cinematicGlob.openRequestId = -1;
    cinematicGlob.asyncOpenData.outMovieHandle = nullptr;
}

void RestartClock()
{
    const int now = Sys_Milliseconds();
    cinematicGlob.currentTime = 0;
    cinematicGlob.clockStepTime = now;
    cinematicGlob.lastSoundCheck = now;
}

void OpenPromoted(bool seamless)
{
    CinematicInfo &current = cinematicGlob.current;
    // Fast-file movies open right here on the calling thread and need no polling. If that fails,
    // OpenEntry has already made the entry inactive.
    if (current.playbackFlags & CINEMATIC_PLAYBACK_FASTFILE) {
        current.movieHandle = OpenEntry(&current, false);
        if (current.movieHandle)
            current.commonflags |= CINEMATIC_OPENED;
    } else if (seamless) {
        // The head's open becomes the current one: its record and request id move together, and
        // forQueueHead is turned off so that a callback yet to run opens into the current entry
        // rather than the new head.
        cinematicGlob.asyncOpenData = cinematicGlob.nextAsyncOpenData;
        cinematicGlob.asyncOpenData.forQueueHead = false;
        cinematicGlob.openRequestId = cinematicGlob.nextOpenRequestId;
        cinematicGlob.nextOpenRequestId = -1;
        cinematicGlob.nextAsyncOpenData = {};
        current.commonflags |= CINEMATIC_OPEN_PENDING;
    } else {
        cinematicGlob.openRequestId = StartAsyncOpen(&current, &cinematicGlob.asyncOpenData, false, 500);
    }
    RestartClock();
}

// True when the promoted movie takes over the open already pending for it (a seamless transition).
bool PromoteQueueHead()
{
    const PixNamedEventScope event("OpenMovie");
    // Read before the queue shifts, since the flag belongs to the head as it is now.
    const bool seamless = Has(cinematicGlob.queue[0], CINEMATIC_OPEN_PENDING);
    DropInactiveQueueHeads();
    if (cinematicGlob.numQueued == 0)
        return false;
    cinematicGlob.current = cinematicGlob.queue[0];
    memmove(&cinematicGlob.queue[0], &cinematicGlob.queue[1], sizeof(CinematicInfo) * (cinematicGlob.numQueued - 1));
    ClearEntry(&cinematicGlob.queue[--cinematicGlob.numQueued]);
    CinematicInfo &current = cinematicGlob.current;
    current.streamRequestId = -1;
    if (cinematicGlob.memoryBase) {
        // Memory is kept only for a seamless change with the same backend and the same size,
        // because the next movie's open is already under way with it. Otherwise the block is freed
        // and made anew.
        const bool keep = seamless && cinematicGlob.memoryBackend == current.backend &&
                          current.backend->memoryNeeded(current.playbackFlags) == cinematicGlob.memorySize;
        if (!keep)
            ShutdownMemory();
    }
    if (seamless && !cinematicGlob.memoryBase) {
        Com_PrintError(CON_CHANNEL_GFX, "Seamless movie '%s' has no playback memory; not playing movie.\n",
                       current.name);
        // The entry keeps its id and only becomes inactive, so the next update stops it like a
        // finished movie.
        current.commonflags &= ~CINEMATIC_ACTIVE;
        return false;
    }
    if (!seamless && !SetUpMemory(current)) {
        current.commonflags &= ~CINEMATIC_ACTIVE;
        return false;
    }
    OpenPromoted(seamless);
    return seamless;
}

void StartNextSeamlessOpen()
{
    const CinematicInfo &current = cinematicGlob.current;
    if (cinematicGlob.numQueued == 0)
        return;
    CinematicInfo &head = cinematicGlob.queue[0];
    // Opens the next movie early only if both movies ask for it, the current one is fully open and
    // the head's path is known. The pending flag keeps the same head from being opened twice.
    if ((current.playbackFlags & CINEMATIC_PLAYBACK_SEAMLESS) && (head.playbackFlags & CINEMATIC_PLAYBACK_SEAMLESS) &&
        Has(head, CINEMATIC_PATH_RESOLVED | CINEMATIC_ACTIVE) && !Has(head, CINEMATIC_OPEN_PENDING) &&
        !Has(current, CINEMATIC_OPEN_PENDING) && Has(current, CINEMATIC_OPENED) && cinematicGlob.memoryBase)
        cinematicGlob.nextOpenRequestId = StartAsyncOpen(&head, &cinematicGlob.nextAsyncOpenData, true, 800);
}

// False when the update ends here (no handle came back). A seamless transition waits for the
// open, so that the next movie follows without a frame between; a failed or cancelled request
// ends the wait as well, and one the stream thread does not get to in time is polled on later
// frames.
bool PollPendingOpen(bool seamless)
{
    CinematicInfo &current = cinematicGlob.current;
    if (!Has(current, CINEMATIC_OPEN_PENDING))
        return true;
    if (seamless)
        WaitForRequest(cinematicGlob.openRequestId, kSeamlessOpenWaitMs);
    // Still pending: the update goes on without a movie handle and asks again next frame.
    if (!RequestDone(cinematicGlob.openRequestId))
        return true;
    current.movieHandle = cinematicGlob.asyncOpenData.outMovieHandle;
    cinematicGlob.openRequestId = -1;
    current.commonflags &= ~CINEMATIC_OPEN_PENDING;
    current.commonflags |= CINEMATIC_OPENED;
    // The open ended without a movie, be it failed or cancelled. The entry becomes inactive, so
    // the next update can move on to the queue.
    if (!current.movieHandle) {
        current.commonflags &= ~CINEMATIC_ACTIVE;
        return false;
    }
    return true;
}

int Smallest(int a, int b, int c)
{
    const int ab = a < b ? a : b;
    return ab < c ? ab : c;
}

bool SyncClockToSound()
{
    CinematicInfo &current = cinematicGlob.current;
    const int now = Sys_Milliseconds();
    if (current.soundHandle != -1 && SND_IsPlaying(current.soundHandle)) {
        const int sinceCheck = now - cinematicGlob.lastSoundCheck;
        if (sinceCheck > 50)
            Com_Printf(CON_CHANNEL_SOUND, "bink playback time wasn't recomputed in %dms.\n", sinceCheck);
        const int soundTime = SND_GetPlaybackTime(current.soundHandle);
        // At 0 the sound has not begun to be heard. The caller ends the update here and tries
        // again next frame, so the picture does not run ahead.
        if (soundTime == 0) {
            cinematicGlob.lastSoundCheck = now;
            return false;
        }
        // The reported sound position can stay the same over several frames. The clock then runs
        // on by wall time, at most 40 ms a step: 16 ms passed adds 16, 55 ms adds 40. A paused
        // movie does not run on this way.
        if (soundTime == cinematicGlob.soundTime && cinematicGlob.currentTime != 0 && sinceCheck < 100 &&
            current.targetPaused == 0) {
            const int step = now - cinematicGlob.clockStepTime;
            cinematicGlob.currentTime += step < 40 ? step : 40;
            cinematicGlob.clockStepTime = now;
        } else {
            cinematicGlob.soundTime = soundTime;
            cinematicGlob.clockStepTime = now;
            // Catches up gradually rather than jumping. With the clock at 1000, the sound at 1050
            // and 16 ms since the last check, the smallest of 32, 50 and 100 is added, giving
            // 1032. If the sound is behind, the clock stands still instead of going back.
            if (soundTime >= cinematicGlob.currentTime)
                cinematicGlob.currentTime += Smallest(2 * sinceCheck, soundTime - cinematicGlob.currentTime, 100);
        }
    } else {
        // Once the sound has ended the clock runs on from where the sound was last heard, by
        // the wall time since then; the step time stays there.
        current.soundHandle = -1;
        // A soundTime of -1 means none was heard and counts as 0. If the sound was last heard at
        // 5000 and the last step was 30 ms ago, the clock reads 5030.
        const int lastSoundTime = cinematicGlob.soundTime > 0 ? cinematicGlob.soundTime : 0;
        cinematicGlob.currentTime = lastSoundTime + (now - cinematicGlob.clockStepTime);
    }
    cinematicGlob.lastSoundCheck = now;
    // The clock is kept in milliseconds, the backend takes seconds.
    if (current.movieHandle && current.backend)
        current.backend->setClock(current.movieHandle, cinematicGlob.currentTime * 0.001f);
    return true;
}

// False when the update ends here (the sound has not started).
bool StartWhenBuffered(bool force)
{
    CinematicInfo &current = cinematicGlob.current;
    if (!Has(current, CINEMATIC_OPENED | CINEMATIC_ACTIVE) || !current.movieHandle)
        return true;
    const CinematicBackend *backend = current.backend;
    // Past preloading the movie is already running, and only its clock needs care, if it follows
    // the sound.
    if (!Has(current, CINEMATIC_PRELOADING)) {
        if (current.playbackFlags & CINEMATIC_PLAYBACK_SOUND_CLOCK)
            return SyncClockToSound();
        return true;
    }
    bool ready = backend->isReadyToStart(current.movieHandle);
    // Only a forced update waits for the buffer, for at most 5000 sleeps of 1 ms. Otherwise the
    // movie stays in preloading and is asked again next frame.
    for (int waited = 0; force && !ready && waited < kForcedStartWaitMs; ++waited) {
        Sys_Sleep(1);
        ready = backend->isReadyToStart(current.movieHandle);
    }
    if (!ready)
        return true;
    if (current.playbackFlags & CINEMATIC_PLAYBACK_SOUND_CLOCK) {
        // The sound is let go first. While its time is still 0 the function leaves with the
        // preloading flag set, so the next update comes through here again and the picture starts
        // only with audible sound.
        SND_SetStartPaused(current.soundHandle, false);
        cinematicGlob.currentTime = 0;
        if (!SyncClockToSound())
            return false;
    }
    current.commonflags &= ~CINEMATIC_PRELOADING;
    backend->setParameter(current.movieHandle, current.value);
    backend->start(current.movieHandle, current.playbackFlags);
    return true;
}

// True when the pause state changed.
bool HandlePause()
{
    CinematicInfo &current = cinematicGlob.current;
    if (!Has(current, CINEMATIC_OPENED | CINEMATIC_ACTIVE) || Has(current, CINEMATIC_PRELOADING) ||
        !current.movieHandle)
        return false;
    const CinematicBackend *backend = current.backend;
    // When data runs out the movie is paused with a state that differs from a target of 0, so it
    // resumes by itself below once the underrun is over. A movie already paused is left alone.
    if (backend->isUnderrun(current.movieHandle)) {
        if (current.currentPaused)
            return false;
        Com_PrintWarning(CON_CHANNEL_GFX, "underrun\n");
        current.commonflags |= CINEMATIC_UNDERRUN;
        current.currentPaused = CINEMATIC_PAUSED_BY_START;
        backend->setPaused(current.movieHandle, true, true);
        return true;
    }
    if (current.targetPaused == current.currentPaused)
        return false;
    current.commonflags &= ~CINEMATIC_UNDERRUN;
    current.currentPaused = current.targetPaused;
    backend->setPaused(current.movieHandle, current.targetPaused != 0, false);
    return true;
}

void UpdateBackend(bool force, bool pauseChanged)
{
    CinematicInfo &current = cinematicGlob.current;
    const bool playing = Has(current, CINEMATIC_OPENED | CINEMATIC_ACTIVE) && !Has(current, CINEMATIC_PRELOADING) &&
                         !Has(current, CINEMATIC_UNDERRUN);
    const uint32_t syncFlags = CINEMATIC_PLAYBACK_SYNC | CINEMATIC_PLAYBACK_LOW_MEMORY;
    // Both flags together are needed to sync on every playing frame; one alone does not count. A
    // forced update syncs in any case, a pause change only while the movie plays.
    const bool sync = force || (playing && (pauseChanged || (current.playbackFlags & syncFlags) == syncFlags));
    if (cinematicGlob.memoryBackend)
        cinematicGlob.memoryBackend->update(sync);
    // At the end the movie only loses its active flag. The next update closes it and promotes the
    // head of the queue.
    if (current.movieHandle && current.backend && Has(current, CINEMATIC_ACTIVE) &&
        !Has(current, CINEMATIC_PRELOADING) && current.backend->secondsLeft(current.movieHandle) == 0.0f) {
        SND_NotifyCinematicEnd();
        current.commonflags &= ~CINEMATIC_ACTIVE;
        current.commonflags |= CINEMATIC_FINISHED;
    }
}

void CountIdleFrames(bool force)
{
    // The count runs only while memory is held without a movie or a pending open. A forced update
    // frees the memory on the first such frame.
    if (cinematicGlob.current.id || Has(cinematicGlob.current, CINEMATIC_OPEN_PENDING) || !cinematicGlob.memoryBase) {
        cinematicGlob.idleFrames = 0;
        return;
    }
    ++cinematicGlob.idleFrames;
    if (!force && cinematicGlob.idleFrames < static_cast<int>(CINEMATIC_IDLE_SHUTDOWN_FRAMES))
        return;
    ShutdownMemory();
    cinematicGlob.idleFrames = 0;
    cinematicGlob.current.playbackFlags = 0;
    cinematicGlob.current.backend = nullptr;
}

void SetMatureDuck()
{
    bool inside = false;
    if (cinematicGlob.current.id) {
        for (int i = 0; i < cinematicGlob.duckRangeCount; ++i) {
            // Both ends of a range belong to it. The test uses the sound time of the previous
            // update, and as a range never starts below 0, the -1 of a movie without sound time is
            // in none.
            const CinematicDuckRange &range = cinematicGlob.duckRanges[i];
            inside = inside || (cinematicGlob.soundTime >= range.startMs && cinematicGlob.soundTime <= range.endMs);
        }
    }
    SoundSetDuck(kMatureDuck, inside ? 1.0f : 0.0f);
}

void UpdateFrameLocked(bool force)
{
    SetMatureDuck();
    // Inactive heads go first, so that headReady below speaks of a movie that may really be
    // played.
    DropInactiveHead();
    CinematicInfo &current = cinematicGlob.current;
    const bool headReady = cinematicGlob.numQueued > 0 && Has(cinematicGlob.queue[0], CINEMATIC_READY);
    bool seamless = false;
    // A pending open is left to finish before the current movie is replaced. A head that is ready
    // but has no resolved path leaves the screen empty until a later update.
    if (!Has(current, CINEMATIC_OPEN_PENDING) && !Has(current, CINEMATIC_ACTIVE) && (current.id || headReady)) {
        if (current.id)
            StopCurrent();
        if (headReady && Has(cinematicGlob.queue[0], CINEMATIC_PATH_RESOLVED))
            seamless = PromoteQueueHead();
    }
    StartNextSeamlessOpen();
    if (!PollPendingOpen(seamless))
        return;
    if (!StartWhenBuffered(force))
        return;
    const bool pauseChanged = HandlePause();
    UpdateBackend(force, pauseChanged);
    CountIdleFrames(force);
}

bool StopsEntry(const CinematicInfo &info, uint32_t id, bool cancelAll)
{
    return info.id && (cancelAll || info.id == id);
}

} // namespace

void R_Cinematic_SetMatureDuckTable(const StringTable *table)
{
    s_matureDuckTable = table;
}

void R_Cinematic_Init()
{
    GlobLock lock;
    // Forgets everything, registered callbacks and duck ranges included, without freeing any of
    // it. Movies and memory must be gone by then, as Shutdown sees to.
    memset(&cinematicGlob, 0, sizeof(cinematicGlob));
    ClearEntry(&cinematicGlob.current);
    for (CinematicInfo &entry : cinematicGlob.queue)
        ClearEntry(&entry);
    cinematicGlob.openRequestId = -1;
    cinematicGlob.nextOpenRequestId = -1;
    cinematicGlob.nextId = CINEMATIC_ID_MIN_VALID;
    cinematicGlob.soundTime = -1;
    cinematicGlob.updateEnabled = true;
}

void R_Cinematic_Shutdown()
{
    R_Cinematic_StopPlayback(CINEMATIC_ID_INVALID, true);
    // Two passes, because a movie whose open is pending is not stopped in the first; that pass can
    // only collect the open's result, and the second then stops the movie.
    for (int i = 0; i < 2; ++i)
        R_Cinematic_UpdateFrame(true);
    GlobLock lock;
    CancelAndWait(&cinematicGlob.nextOpenRequestId);
    // Catches what the passes left, such as a movie with the keep-early flag or an open that is
    // still pending.
    if (cinematicGlob.current.id)
        StopCurrent();
    ShutdownMemory();
    R_Cinematic_Init();
}

uint32_t R_Cinematic_StartPlayback(const char *names, uint32_t playbackFlags, float value, const void *data,
                                   uint32_t id)
{
    const PixNamedEventScope event("R_Cinematic_StartPlayback");
    if (!names)
        return CINEMATIC_ID_INVALID;
    GlobLock lock;
    if (id == CINEMATIC_ID_INVALID)
        id = TakeNextId();
    uint32_t lastId = CINEMATIC_ID_INVALID;
    const char *at = names;
    // The first name gets the given id and later ones get new ids; an empty later name uses one up
    // without being queued. "intro;;menu" thus queues two movies, and the id returned is that of
    // menu. An overlong name ends the list, with the names before it already handled.
    for (bool first = true; *at; first = false) {
        const char *end = strchr(at, ';');
        const size_t length = end ? static_cast<size_t>(end - at) : strlen(at);
        if (length >= CINEMATIC_PARSED_NAME_MAX)
            break;
        char name[CINEMATIC_PARSED_NAME_MAX];
        memcpy(name, at, length);
        name[length] = 0;
        const uint32_t entryId = first ? id : TakeNextId();
        if (name[0]) {
            StartPlaybackInternal(name, playbackFlags, value, data, entryId);
            lastId = entryId;
        }
        if (!end)
            break;
        at = end + 1;
    }
    return lastId;
}

// Marks entries and stops the current sound, but closes nothing; that is left to the next update.
// The result is false if a movie with the keep-early flag was left active.
bool R_Cinematic_StopPlayback(uint32_t id, bool cancelAll)
{
    ASSERT(id != CINEMATIC_ID_INVALID || cancelAll);
    GlobLock lock;
    bool stopped = true;
    CinematicInfo &current = cinematicGlob.current;
    if (StopsEntry(current, id, cancelAll)) {
        const float played =
            current.movieHandle && current.backend ? current.backend->currentTime(current.movieHandle) : 0.0f;
        // Such a movie cannot be stopped within its first 0.1 seconds, nor while it has no handle,
        // as the time played then counts as 0.
        if ((current.playbackFlags & CINEMATIC_PLAYBACK_KEEP_EARLY) && played < 0.1f) {
            stopped = !Has(current, CINEMATIC_ACTIVE);
        } else {
            current.commonflags &= ~CINEMATIC_ACTIVE;
            if (current.soundHandle != -1)
                SND_StopPlayback(current.soundHandle);
        }
    }
    for (int i = 0; i < cinematicGlob.numQueued; ++i) {
        CinematicInfo &queued = cinematicGlob.queue[i];
        if (!StopsEntry(queued, id, cancelAll) || !Has(queued, CINEMATIC_ACTIVE))
            continue;
        if (queued.playbackFlags & CINEMATIC_PLAYBACK_KEEP_EARLY)
            stopped = false;
        else
            queued.commonflags &= ~CINEMATIC_ACTIVE;
    }
    return stopped;
}

void R_Cinematic_StopAll()
{
    R_Cinematic_StopPlayback(CINEMATIC_ID_INVALID, true);
    // The forced update closes the movie now rather than at the next frame.
    R_Cinematic_UpdateFrame(true);
}

void R_Cinematic_UpdateFrame(bool force)
{
    const PixNamedEventScope event("R_Cinematic_UpdateFrame");
    // The globals' lock is let go during waits inside an update, so it cannot keep two updates
    // apart. This section does, and it is always entered before the other one.
    Sys_EnterCriticalSection(CRITSECT_CINEMATIC_UPDATE);
    {
        GlobLock lock;
        // updateDisabled wins even over a forced update, while updateEnabled holds back only
        // ordinary ones.
        if ((cinematicGlob.updateEnabled || force) && !cinematicGlob.updateDisabled)
            UpdateFrameLocked(force);
    }
    Sys_LeaveCriticalSection(CRITSECT_CINEMATIC_UPDATE);
}

bool R_Cinematic_IsAnyPlaying()
{
    GlobLock lock;
    return cinematicGlob.current.id || (cinematicGlob.numQueued > 0 && cinematicGlob.queue[0].id);
}

bool R_Cinematic_IsInProgress(uint32_t id)
{
    GlobLock lock;
    if (id == CINEMATIC_ID_INVALID)
        return false;
    if (cinematicGlob.current.id == id)
        return true;
    for (int i = 0; i < cinematicGlob.numQueued; ++i)
        if (cinematicGlob.queue[i].id == id)
            return true;
    return false;
}

bool R_Cinematic_IsPending(uint32_t id)
{
    GlobLock lock;
    if (id == CINEMATIC_ID_INVALID)
        return false;
    const CinematicInfo &current = cinematicGlob.current;
    // The current movie is pending until it is open and has left preloading; a queued one is
    // pending throughout. IsInProgress, by contrast, stays true while the movie plays.
    if (current.id == id)
        return Has(current, CINEMATIC_PRELOADING) || !Has(current, CINEMATIC_OPENED);
    for (int i = 0; i < cinematicGlob.numQueued; ++i)
        if (cinematicGlob.queue[i].id == id)
            return true;
    return false;
}

uint32_t R_Cinematic_GetCurrentId()
{
    GlobLock lock;
    return cinematicGlob.current.id;
}

bool R_Cinematic_GetPlaybackInfo(uint32_t id, char *outName, int size, int *outTimeInMsec)
{
    ASSERT(outName && outTimeInMsec);
    if (!outName || !outTimeInMsec || size <= 0)
        return false;
    GlobLock lock;
    const CinematicInfo &current = cinematicGlob.current;
    // On false neither output is written. The entry must have left preloading, so a movie that is
    // open but not started gives no time.
    if (!current.id || current.id != id || !Has(current, CINEMATIC_OPENED) || Has(current, CINEMATIC_PRELOADING) ||
        !current.movieHandle || !current.backend)
        return false;
    *outTimeInMsec = static_cast<int>(current.backend->currentTime(current.movieHandle) * 1000.0f);
    // Gives the name from the sound alias, without extension, not the resolved path.
    I_strlcpy(outName, MovieName(current), size);
    return true;
}

int R_Cinematic_GetLength(uint32_t id)
{
    GlobLock lock;
    const CinematicInfo &current = cinematicGlob.current;
    // The length function is optional in a backend, hence the test of the pointer itself.
    if (!current.id || current.id != id || !Has(current, CINEMATIC_OPENED) || Has(current, CINEMATIC_PRELOADING) ||
        !current.movieHandle || !current.backend || !current.backend->length)
        return 0;
    const float seconds = current.backend->length(current.movieHandle);
    // The upper limit keeps the product within an int: 2 million seconds are 2 billion ms. The
    // added half rounds to the nearest, so 12.3456 seconds give 12346. NaN fails both tests and
    // gives 0.
    return seconds > 0.0f && seconds < 2.0e6f ? static_cast<int>(seconds * 1000.0f + 0.5f) : 0;
}

void R_Cinematic_GetMemoryInfo(const char **outName, int *outSize)
{
    GlobLock lock;
    // The pointer leads into the globals, so the text changes when the current movie does.
    if (outName)
        *outName = cinematicGlob.current.name;
    if (outSize)
        *outSize = cinematicGlob.memorySize;
}

void R_Cinematic_RunCallbacks(uint32_t id)
{
    // Due entries are copied out and their slots emptied under the lock, then called without it.
    // Each callback thus runs once, and may itself start movies or use the slots without blocking
    // others.
    CinematicCallbackEntry due[CINEMATIC_MAX_CALLBACKS];
    int count = 0;
    {
        GlobLock lock;
        for (CinematicCallbackEntry &entry : cinematicGlob.callbacks) {
            if (entry.function && entry.id == id) {
                due[count++] = entry;
                entry = {};
            }
        }
    }
    for (int i = 0; i < count; ++i)
        due[i].function(due[i].id, due[i].userData);
}

void R_Cinematic_EndFrame()
{
    GlobLock lock;
    if (cinematicGlob.memoryBackend)
        cinematicGlob.memoryBackend->endFrame();
}

void R_Cinematic_LoadDuckRanges()
{
    GlobLock lock;
    cinematicGlob.duckRangeCount = 0;
    const dvar_t *mature = Dvar_FindByName("cg_mature");
    // Ranges are used only for language 0 and only while cg_mature exists and is off. The old
    // ranges are already dropped, so leaving here means no ducking.
    if (!s_matureDuckTable || SEH_GetCurrentLanguage() != 0 || !mature || Dvar_GetBool(mature))
        return;
    // Rows are picked by the name of the current movie, so this has to be called after that movie
    // was promoted.
    const char *movie = MovieName(cinematicGlob.current);
    const int rows = StringTable_GetRowCount(s_matureDuckTable);
    for (int row = 0; row < rows && cinematicGlob.duckRangeCount < static_cast<int>(CINEMATIC_MAX_DUCK_RANGES);
         ++row) {
        if (I_stricmp(StringTable_GetColumnValueForRow(s_matureDuckTable, row, 0), movie) != 0)
            continue;
        char *end1 = nullptr;
        char *end2 = nullptr;
        const char *startText = StringTable_GetColumnValueForRow(s_matureDuckTable, row, 1);
        const char *endText = StringTable_GetColumnValueForRow(s_matureDuckTable, row, 2);
        const long start = strtol(startText, &end1, 10);
        const long stop = strtol(endText, &end2, 10);
        // A row that is not two decimal numbers in order is skipped.
        if (end1 == startText || *end1 || end2 == endText || *end2 || start >= stop || start < 0 || stop > 0x7fffffff)
            continue;
        cinematicGlob.duckRanges[cinematicGlob.duckRangeCount++] = {static_cast<int32_t>(start),
                                                                    static_cast<int32_t>(stop)};
    }
}

bool R_Cinematic_GetPathFromFilename(const char *names, const char *extension, uint32_t playbackFlags, char *out,
                                     int outSize)
{
    const PixNamedEventScope event("R_Cinematic_GetPathFromFilename");
    ASSERT(!(playbackFlags & CINEMATIC_PLAYBACK_FASTFILE));
    ASSERT(out && outSize > 0);
    // The paths are appended one by one below, so the buffer has to start as an empty string.
    out[0] = 0;
    const char *at = names;
    while (true) {
        const char *end = strchr(at, ';');
        const size_t length = end ? static_cast<size_t>(end - at) : strlen(at);
        char name[CINEMATIC_NAME_SIZE];
        if (length >= sizeof(name))
            return false;
        memcpy(name, at, length);
        name[length] = 0;
        char path[CINEMATIC_NAME_SIZE];
        // One missing name fails the whole list. Paths found before it may remain in the output,
        // so it counts only when true is returned.
        if (!FindVideoFile(name, extension, path, sizeof(path))) {
            Com_DPrintf(CON_CHANNEL_GFX, "R_Cinematic_GetPathFromFilename '%s%s' failed; flags 0x%x.\n", name,
                        extension, playbackFlags);
            return false;
        }
        Com_DPrintf(CON_CHANNEL_GFX, "R_Cinematic_GetPathFromFilename '%s' succeeded; flags 0x%x.\n", path,
                    playbackFlags);
        const int used = static_cast<int>(strlen(out));
        // The separator goes before each path but the first, so the names "a;b" come out as two
        // paths joined by one semicolon.
        snprintf(out + used, outSize - used, used ? ";%s" : "%s", path);
        if (!end)
            return true;
        at = end + 1;
    }
}
