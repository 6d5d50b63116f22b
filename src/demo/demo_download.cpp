#include "demo/demo_download.h"

#include <atomic>
#include <cinttypes>
#include <cstring>

#include "client_mp/party_demo.h"
#include "demo/demo.h"
#include "demo/demo_dvars.h"
#include "demo/demo_file.h"
#include "live/live_comerror.h"
#include "live/live_fileshare.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

namespace {
enum : int {
    DEMO_DOWNLOAD_NAME_SIZE = 32,
    DEMO_DOWNLOAD_THROTTLE_STEP_MS = 100,
};

const char *const FILE_NOT_FOUND_ERROR = "MENU_FILESHARE_FILENOTFOUND";

// The memory file as the download appends to it.
struct DemoStreamBuffer {
    uint8_t *buffer;
    int32_t size;
    std::atomic<int32_t> writer;
    bool active;
};

struct DemoDownload {
    int32_t controller;
    std::atomic<bool> active;
    LiveStorageFileShareReadRequest fileInfo;
    std::atomic<int32_t> state;
    std::atomic<int32_t> retryAttempts;
    std::atomic<bool> markedForRetry;
    std::atomic<int32_t> retryWaitStart;
    DemoStreamBuffer streamBuffer;
    char name[DEMO_DOWNLOAD_NAME_SIZE];
    std::atomic<bool> dataReady;
    std::atomic<int32_t> lastBlockTime;
    int32_t file;
};

struct DemoAbortState {
    std::atomic<bool> pending;
    std::atomic<bool> requested;
    std::atomic<int32_t> lastAbortTime;
    std::atomic<int32_t> controller;
};

struct DemoPartyDownload {
    uint64_t fileId;
    int32_t fileSize;
    bool wasDownloaded;
    char fileName[DEMO_FILE_NAME_SIZE];
    uint64_t metaId;
    bool pending;
};

DemoDownload s_download;
DemoAbortState s_abort;
DemoPartyDownload s_party;
std::atomic<int32_t> s_finishedLoadingTime;
bool s_finishedLoadingNoted;

bool UsesFileSystem()
{
    return Dvar_GetBool(demo_usefilesystem);
}

void PhasePrint(const char *text)
{
    Demo_DebugPrintf(DEMO_DEBUG_STREAMING, "%s", text);
}

void Fail()
{
    s_download.state.store(DOWNLOAD_STREAMING_STATE_FAILED);
    if (s_download.file && Dvar_GetBool(demo_usefilesystem)) {
        FS_FCloseFile(s_download.file);
        s_download.file = 0;
    }
}

void SetDvarText(const char *name, const char *text)
{
    if (const dvar_t *dvar = Dvar_FindVar(name))
        Dvar_SetString(dvar, text);
}

// Within the interval after the last abort request.
bool AbortedRecently()
{
    return s_abort.requested.load() && Sys_Milliseconds() - s_abort.lastAbortTime.load() <= DEMO_ABORT_INTERVAL_MS;
}

bool AbortDue()
{
    return !Demo_IsAbortPending();
}

// The file's first phase: the whole of a small file (or any file on disk), else its head.
void ChooseFirstPhase()
{
    if (s_download.fileInfo.fileSize <= DEMO_DOWNLOAD_SMALL_FILE_SIZE || UsesFileSystem()) {
        PhasePrint("Demo_SetNextDownloadPhase() - Setting Phase to DOWNLOAD_STREAMING_STATE_FULL_FILE\n");
        s_download.state.store(DOWNLOAD_STREAMING_STATE_FULL_FILE);
    } else {
        PhasePrint("Demo_SetNextDownloadPhase() - Setting Phase to DOWNLOAD_STREAMING_STATE_HEADER_BLOCK\n");
        s_download.state.store(DOWNLOAD_STREAMING_STATE_HEADER_BLOCK);
    }
    Demo_RequestDownloadRange();
}

void AdvancePhase()
{
    switch (s_download.state.load()) {
    case DOWNLOAD_STREAMING_STATE_NONE:
        ChooseFirstPhase();
        break;
    case DOWNLOAD_STREAMING_STATE_FULL_FILE:
        s_download.state.store(DOWNLOAD_STREAMING_STATE_FINISHED);
        if (UsesFileSystem() && s_download.file) {
            FS_FCloseFile(s_download.file);
            s_download.file = 0;
        }
        PhasePrint("Demo_SetNextDownloadPhase() - Setting Phase to DOWNLOAD_STREAMING_STATE_FINISHED\n");
        s_download.dataReady.store(true);
        break;
    case DOWNLOAD_STREAMING_STATE_HEADER_BLOCK:
        PhasePrint("Demo_SetNextDownloadPhase() - Setting Phase to DOWNLOAD_STREAMING_STATE_FOOTER_BLOCK\n");
        s_download.state.store(DOWNLOAD_STREAMING_STATE_FOOTER_BLOCK);
        Demo_RequestDownloadRange();
        break;
    case DOWNLOAD_STREAMING_STATE_FOOTER_BLOCK:
        PhasePrint("Demo_SetNextDownloadPhase() - Setting Phase to DOWNLOAD_STREAMING_STATE_DATA_BLOCK\n");
        s_download.state.store(DOWNLOAD_STREAMING_STATE_DATA_BLOCK);
        Demo_RequestDownloadRange();
        // Header and footer are in memory: playback can start.
        s_download.dataReady.store(true);
        break;
    case DOWNLOAD_STREAMING_STATE_DATA_BLOCK:
        if (s_download.streamBuffer.writer.load() ==
            s_download.fileInfo.fileSize - DEMO_DOWNLOAD_END_BLOCK_SIZE + 1) {
            Com_Printf(CON_CHANNEL_SYSTEM,
                       "Demo_DownloadNextFileSegment() - We have reached the end of the file. No more downloads.\n");
            PhasePrint("Demo_DownloadNextFileSegment() - Setting Phase to DOWNLOAD_STREAMING_STATE_FINISHED\n");
            s_download.state.store(DOWNLOAD_STREAMING_STATE_FINISHED);
        } else {
            s_download.lastBlockTime.store(Sys_Milliseconds());
        }
        break;
    default:
        break;
    }
}

// A chunk's bytes at that place of the memory file, when they lie inside it and inside the range
// asked for (which ends before limit).
bool PlaceChunk(const uint8_t *data, int size, int64_t place, int64_t limit)
{
    DemoStreamBuffer &stream = s_download.streamBuffer;
    if (size < 0 || place < 0 || place + size > stream.size || place + size > limit) {
        Live_QueueComError(ERR_DROP, FILE_NOT_FOUND_ERROR);
        return false;
    }
    std::memcpy(stream.buffer + place, data, static_cast<size_t>(size));
    return true;
}

// The data phase leaves the server's bandwidth room: the callback takes at least
// demo_downloadStreamThrottleTime ms, in steps that a test clock cannot turn into a hang.
void ThrottleDataChunk(int began)
{
    const int throttle = Dvar_GetInt(demo_downloadStreamThrottleTime);
    for (int waited = 0; waited < throttle && Sys_Milliseconds() - began < throttle;
         waited += DEMO_DOWNLOAD_THROTTLE_STEP_MS)
        Sys_Sleep(DEMO_DOWNLOAD_THROTTLE_STEP_MS);
}

void OnReadSuccess(int, uint64_t)
{
    Demo_OnDownloadSuccess();
}

void OnReadFailure(int)
{
    Demo_OnDownloadFailure();
}

void OnMetadata(int controller, uint64_t fileId, int fileSize, const char *fileName)
{
    Demo_OnDownloadMetadata(controller, fileId, fileSize, fileName);
}

void ClearDownloadRecord()
{
    s_download.controller = 0;
    s_download.active.store(false);
    s_download.fileInfo = {};
    s_download.state.store(DOWNLOAD_STREAMING_STATE_NONE);
    s_download.retryAttempts.store(0);
    s_download.markedForRetry.store(false);
    s_download.retryWaitStart.store(0);
    s_download.streamBuffer.buffer = nullptr;
    s_download.streamBuffer.size = 0;
    s_download.streamBuffer.writer.store(0);
    s_download.streamBuffer.active = false;
    s_download.name[0] = '\0';
    s_download.dataReady.store(false);
    s_download.lastBlockTime.store(0);
    s_download.file = 0;
}

// What a peer or the metadata names must be a plain name in "demos" and a size a film can have.
bool IsFilmFile(const char *fileName, int fileSize)
{
    if (Demo_IsPlainFileName(fileName) && fileSize > 0 && fileSize <= DEMO_DOWNLOAD_MAX_FILE_SIZE)
        return true;
    Com_PrintError(CON_CHANNEL_SYSTEM, "Demo download refused: the file \"%s\" of %d bytes is not a film in %s.\n",
                   fileName ? fileName : "", fileSize, DEMO_FOLDER);
    return false;
}

bool InMemoryPhase()
{
    return !UsesFileSystem() && s_download.streamBuffer.active;
}
} // namespace

bool Demo_IsPlainFileName(const char *name)
{
    if (!name || !name[0] || std::strlen(name) >= DEMO_FILE_NAME_SIZE || std::strstr(name, ".."))
        return false;
    for (const char *c = name; *c; ++c) {
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (ch < 0x20 || ch == '/' || ch == '\\' || ch == ':')
            return false;
    }
    return true;
}

void Demo_ResetDownload()
{
    ClearDownloadRecord();
    Demo_ClearPartyDemo();
    s_finishedLoadingNoted = false;
    Demo_ClearAbortState();
}

void Demo_StartDownload(int controller, const char *fileName, uint64_t fileId, int fileSize, bool isSharedFile,
                        const char *name)
{
    // The running read writes into the memory file until it ends.
    if (s_download.active.load()) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Demo download refused: the last download is still running.\n");
        return;
    }
    if (!IsFilmFile(fileName, fileSize)) {
        Fail();
        return;
    }
    const int file = Demo_OpenForWrite(fileName, false);
    if (Demo_GetDownloadBuffer())
        Demo_FreeDownloadBuffer();
    ClearDownloadRecord();
    s_download.file = UsesFileSystem() ? file : 0;
    if (!UsesFileSystem()) {
        if (!Demo_AllocDownloadBuffer(fileSize)) {
            Com_PrintError(CON_CHANNEL_SYSTEM, "Demo download failed: no memory for a file of %d bytes.\n", fileSize);
            Fail();
            return;
        }
        s_download.streamBuffer.buffer = Demo_GetDownloadBuffer();
        s_download.streamBuffer.size = fileSize;
        s_download.streamBuffer.active = true;
    } else if (!file) {
        Fail();
        return;
    }
    s_download.controller = controller;
    I_strlcpy(s_download.name, name ? name : "", sizeof(s_download.name));
    LiveStorageFileShareReadRequest &info = s_download.fileInfo;
    info.fileId = fileId;
    info.fileSize = fileSize;
    info.fileKind = isSharedFile ? DEMO_DOWNLOAD_SHARED_FILE_MODE : DEMO_DOWNLOAD_POOLED_FILE_MODE;
    info.onData = Demo_DownloadFileCallback;
    info.onSuccess = OnReadSuccess;
    info.onFailure = OnReadFailure;
    Demo_SetNextDownloadPhase(true);
}

void Demo_DownloadById(int controller, uint64_t fileId)
{
    if (fileId == 0)
        return;
    Com_Printf(CON_CHANNEL_SYSTEM, "Kicking off download for file %" PRIu64 "\n", fileId);
    LiveStorage_FileShare_GetMetadata(controller, fileId, OnMetadata);
}

void Demo_OnDownloadMetadata(int controller, uint64_t fileId, int fileSize, const char *fileName)
{
    (void)controller;
    Com_Printf(CON_CHANNEL_SYSTEM, "Downloaded fileID %" PRIu64 ", size %d\n", fileId, fileSize);
    if (fileId == 0 || fileSize <= 0 || !IsFilmFile(fileName, fileSize))
        return;
    SetDvarText("ui_demoname", fileName);
    Demo_StartDownload(0, fileName, fileId, fileSize, false, fileName);
}

void Demo_SetNextDownloadPhase(bool success)
{
    ASSERT(!s_download.active.load());
    // demo_usefilesystem changed under a download that began in memory.
    if (!InMemoryPhase() && !UsesFileSystem()) {
        Fail();
        return;
    }
    if (Demo_IsAbortPending()) {
        if (!success) {
            Fail();
            s_download.retryAttempts.store(0);
            Demo_MarkAbortHandled();
            return;
        }
    } else if (!success) {
        const int attempts = s_download.retryAttempts.fetch_add(1) + 1;
        if (attempts > Dvar_GetInt(demo_downloadStreamMaxRetryAttemps)) {
            Fail();
        } else if (s_download.state.load() != DOWNLOAD_STREAMING_STATE_DATA_BLOCK) {
            Demo_RequestDownloadRange();
        } else {
            s_download.retryWaitStart.store(Sys_Milliseconds());
            s_download.markedForRetry.store(true);
        }
        return;
    }
    s_download.retryAttempts.store(0);
    AdvancePhase();
}

void Demo_RequestDownloadRange()
{
    if (s_download.active.load())
        return;
    LiveStorageFileShareReadRequest &info = s_download.fileInfo;
    const int fileSize = info.fileSize;
    switch (s_download.state.load()) {
    case DOWNLOAD_STREAMING_STATE_FULL_FILE:
        info.startByte = 0;
        info.endByte = 0;
        break;
    case DOWNLOAD_STREAMING_STATE_HEADER_BLOCK:
        info.startByte = 0;
        info.endByte = DEMO_DOWNLOAD_END_BLOCK_SIZE;
        break;
    case DOWNLOAD_STREAMING_STATE_FOOTER_BLOCK:
        info.startByte = fileSize - DEMO_DOWNLOAD_END_BLOCK_SIZE;
        info.endByte = fileSize;
        break;
    case DOWNLOAD_STREAMING_STATE_DATA_BLOCK:
        info.startByte = s_download.streamBuffer.writer.load();
        info.endByte = fileSize - DEMO_DOWNLOAD_END_BLOCK_SIZE;
        // A read that failed after its last byte leaves nothing to ask for.
        if (info.startByte > info.endByte) {
            AdvancePhase();
            return;
        }
        break;
    default:
        ASSERT_MSG(false, "Looks like a case we need to check.");
        return;
    }
    s_download.active.store(true);
    // A read the file share will not start ends the download: retrying it at once would not
    // change its answer.
    if (!LiveStorage_FileShare_ReadFile(s_download.controller, &info)) {
        s_download.active.store(false);
        Fail();
    }
}

bool Demo_DownloadFileCallback(const uint8_t *data, int size, int bytesDownloaded, int fileSize)
{
    (void)fileSize;
    if (UsesFileSystem()) {
        if (s_download.file && size > 0)
            FS_Write(data, size, s_download.file);
        return true;
    }
    DemoStreamBuffer &stream = s_download.streamBuffer;
    if (!stream.active)
        return false;
    const LiveStorageFileShareReadRequest &info = s_download.fileInfo;
    if (s_download.state.load() == DOWNLOAD_STREAMING_STATE_FOOTER_BLOCK) {
        const int64_t place = static_cast<int64_t>(info.startByte) + bytesDownloaded - size;
        if (!PlaceChunk(data, size, place, stream.size))
            return false;
        Demo_DebugPrintf(DEMO_DEBUG_STREAMING,
                         "Demo_DownloadFileCallback() - Buffer index: %d with dataSize: %d bytesDownloaded: %d "
                         "startByte: %d endByte: %d fileSize: %d\n",
                         static_cast<int>(place), size, bytesDownloaded, info.startByte, info.endByte, info.fileSize);
        return true;
    }
    const int began = Sys_Milliseconds();
    const int writer = stream.writer.load();
    const bool whole = info.startByte == 0 && info.endByte == 0;
    if (!PlaceChunk(data, size, writer, whole ? stream.size : static_cast<int64_t>(info.endByte) + 1))
        return false;
    stream.writer.store(writer + size);
    if (s_download.state.load() == DOWNLOAD_STREAMING_STATE_DATA_BLOCK)
        ThrottleDataChunk(began);
    Demo_DebugPrintf(DEMO_DEBUG_STREAMING, "Demo_DownloadFileCallback() - dataSize: %d bytesDownloaded: %d streamBufWriter: %d\n",
                     size, bytesDownloaded, stream.writer.load());
    return true;
}

void Demo_OnDownloadSuccess()
{
    Com_Printf(CON_CHANNEL_SYSTEM, "Demo download successful.\n");
    s_download.active.store(false);
    Demo_SetNextDownloadPhase(true);
}

void Demo_OnDownloadFailure()
{
    Com_Printf(CON_CHANNEL_SYSTEM, "Demo download failed.\n");
    s_download.active.store(false);
    Demo_SetNextDownloadPhase(false);
}

bool Demo_IsDownloadRetryDue()
{
    if (!s_download.markedForRetry.load())
        return false;
    const int wait = s_download.retryAttempts.load() * Dvar_GetInt(demo_downloadStreamRetryWaitTime);
    return Sys_Milliseconds() - s_download.retryWaitStart.load() >= wait && LiveFileShare_IsIdle(s_download.controller);
}

void Demo_RetryDownload()
{
    s_download.markedForRetry.store(false);
    Demo_RequestDownloadRange();
}

bool Demo_ShouldResumeAbortedDemoDownload()
{
    if (s_download.state.load() == DOWNLOAD_STREAMING_STATE_FAILED && s_download.streamBuffer.writer.load() > 0 &&
        !s_download.active.load() && !s_download.markedForRetry.load() &&
        s_download.retryAttempts.load() > Dvar_GetInt(demo_downloadStreamMaxRetryAttemps))
        LiveStorage_CancelFileShareTask(s_download.controller);
    return false;
}

int Demo_GetDownloadState()
{
    return s_download.state.load();
}

int Demo_GetDownloadRetryAttempts()
{
    return s_download.retryAttempts.load();
}

float Demo_GetDownloadProgress()
{
    const int state = s_download.state.load();
    if (state == DOWNLOAD_STREAMING_STATE_FINISHED)
        return 100.0f;
    if (state == DOWNLOAD_STREAMING_STATE_NONE)
        return 0.0f;
    const int fileSize = s_download.fileInfo.fileSize;
    // A small file comes whole: its progress is over its full size.
    const int total = fileSize <= DEMO_DOWNLOAD_SMALL_FILE_SIZE ? fileSize : fileSize - DEMO_DOWNLOAD_END_BLOCK_SIZE;
    if (total <= 0)
        return 0.0f;
    const float progress = static_cast<float>(s_download.streamBuffer.writer.load()) / static_cast<float>(total) * 100.0f;
    return state == DOWNLOAD_STREAMING_STATE_FAILED ? -progress : progress;
}

bool Demo_IsDownloadDataReady()
{
    return s_download.dataReady.load();
}

void Demo_ClearDownloadDataReady()
{
    s_download.dataReady.store(false);
}

bool Demo_HasDownloadedEnough()
{
    switch (s_download.state.load()) {
    case DOWNLOAD_STREAMING_STATE_NONE:
    case DOWNLOAD_STREAMING_STATE_FULL_FILE:
    case DOWNLOAD_STREAMING_STATE_FINISHED:
        return true;
    default:
        return static_cast<int64_t>(Demo_GetDownloadPosition()) + DEMO_DOWNLOAD_END_BLOCK_SIZE <=
               s_download.streamBuffer.writer.load();
    }
}

bool Demo_IsDownloadInProgress()
{
    const int state = s_download.state.load();
    return state != DOWNLOAD_STREAMING_STATE_NONE && state != DOWNLOAD_STREAMING_STATE_FULL_FILE &&
           state != DOWNLOAD_STREAMING_STATE_FAILED;
}

bool Demo_IsDownloadActive()
{
    return s_download.active.load();
}

uint64_t Demo_GetDownloadFileId()
{
    return s_download.fileInfo.fileId;
}

void Demo_AbortFileShareOperation(int controller)
{
    if (Demo_IsAbortPending())
        return;
    // The file share's abort: the controller's running task is cancelled, and its failure marks
    // the abort handled.
    LiveStorage_CancelFileShareTask(controller);
    s_abort.controller.store(controller);
    s_abort.lastAbortTime.store(Sys_Milliseconds());
    s_abort.requested.store(true);
    s_abort.pending.store(true);
}

void Demo_ClearAbortState()
{
    s_abort.pending.store(false);
    s_abort.requested.store(false);
    s_abort.lastAbortTime.store(0);
    s_abort.controller.store(0);
}

void Demo_MarkAbortHandled()
{
    s_abort.pending.store(false);
    s_abort.lastAbortTime.store(Sys_Milliseconds());
    s_abort.requested.store(true);
}

bool Demo_IsAbortPending()
{
    return s_abort.pending.load() || AbortedRecently();
}

int Demo_GetAbortController()
{
    return s_abort.controller.load();
}

void Demo_UpdatePartyDemo(bool wasDownloaded, uint64_t fileId, int fileSize, const char *fileName, uint64_t metaId)
{
    if (fileId == s_party.fileId && wasDownloaded == s_party.wasDownloaded)
        return;
    if (!IsFilmFile(fileName, fileSize))
        return;
    if (AbortDue() && !LiveFileShare_IsIdle(s_download.controller))
        Demo_AbortFileShareOperation(s_download.controller);
    SetDvarText("ui_demoname", fileName);
    s_party.wasDownloaded = wasDownloaded;
    s_party.fileId = fileId;
    s_party.fileSize = fileSize;
    I_strlcpy(s_party.fileName, fileName, sizeof(s_party.fileName));
    s_party.metaId = metaId;
    if (AbortDue()) {
        s_party.pending = false;
        Demo_StartDownload(0, s_party.fileName, fileId, fileSize, wasDownloaded, s_party.fileName);
        return;
    }
    s_party.pending = true;
    s_download.dataReady.store(false);
}

void Demo_ClearPartyDemo()
{
    s_party = {};
}

void Demo_DownloadFrame()
{
    if ((Demo_IsIdle() || Demo_IsRecording()) && s_party.pending && LiveFileShare_IsIdle(s_download.controller)) {
        s_party.pending = false;
        Demo_StartDownload(0, s_party.fileName, s_party.fileId, s_party.fileSize, s_party.wasDownloaded,
                           s_party.fileName);
    }
    if (!Demo_HasDownloadBuffer())
        return;
    if (!Demo_ShouldResumeAbortedDemoDownload() && Demo_IsDownloadRetryDue())
        Demo_RetryDownload();
}

bool Demo_ReleaseDownloadMemory()
{
    if (s_download.active.load())
        return false;
    s_download.streamBuffer.active = false;
    s_download.streamBuffer.buffer = nullptr;
    if (Demo_GetDownloadBuffer())
        Demo_FreeDownloadBuffer();
    return true;
}

void Demo_NoteFinishedLoading()
{
    s_finishedLoadingTime.store(Sys_Milliseconds());
    s_finishedLoadingNoted = true;
}

void Demo_ReportFinishedLoading()
{
    Lobby_ReportFinishedLoadingDemo(&g_lobbyData);
}

bool Demo_FinishedLoadingRecently()
{
    return s_finishedLoadingNoted && Sys_Milliseconds() - s_finishedLoadingTime.load() < DEMO_FINISHED_LOADING_MS;
}
