#pragma once
// Downloading a film from the content server: into the memory file (or "demos" with
// demo_usefilesystem) in ranged requests, first the 64 KiB at the start (header and gamestate),
// then the 64 KiB at the end (footer), then the middle, so that the theater can open the film
// while the middle arrives. Failed reads are retried, in the middle after a wait; aborting a
// file-share operation and the theater lobby's pending download live here as well.
#include <cstdint>

enum demoDownloadState_t : int32_t {
    DOWNLOAD_STREAMING_STATE_NONE = 0,
    DOWNLOAD_STREAMING_STATE_FULL_FILE = 1,
    DOWNLOAD_STREAMING_STATE_HEADER_BLOCK = 2,
    DOWNLOAD_STREAMING_STATE_FOOTER_BLOCK = 3,
    DOWNLOAD_STREAMING_STATE_DATA_BLOCK = 4,
    DOWNLOAD_STREAMING_STATE_FINISHED = 5,
    DOWNLOAD_STREAMING_STATE_FAILED = 6,
};

enum : int32_t {
    DEMO_DOWNLOAD_SMALL_FILE_SIZE = 131072,
    DEMO_DOWNLOAD_END_BLOCK_SIZE = 65536,
    DEMO_DOWNLOAD_SHARED_FILE_MODE = 2,
    DEMO_DOWNLOAD_POOLED_FILE_MODE = 3,
    DEMO_ABORT_INTERVAL_MS = 250,
    DEMO_FINISHED_LOADING_MS = 5000,
    // Far above any recording's limit; a larger size from a peer is not a film.
    DEMO_DOWNLOAD_MAX_FILE_SIZE = 1 << 28,
};

// A name from a peer or from metadata names a file inside "demos" only when it is plain: not
// empty, no path separator, drive colon or "..", no control character, shorter than 128.
bool Demo_IsPlainFileName(const char *name);

// Refused (state 6) for a name that is not plain or a size outside 1 to
// DEMO_DOWNLOAD_MAX_FILE_SIZE, and when the memory file cannot be had.
void Demo_StartDownload(int controller, const char *fileName, uint64_t fileId, int fileSize, bool isSharedFile,
                        const char *name);
void Demo_DownloadById(int controller, uint64_t fileId);
void Demo_OnDownloadMetadata(int controller, uint64_t fileId, int fileSize, const char *fileName);
void Demo_SetNextDownloadPhase(bool success);
void Demo_RequestDownloadRange();
bool Demo_DownloadFileCallback(const uint8_t *data, int size, int bytesDownloaded, int fileSize);
void Demo_OnDownloadSuccess();
void Demo_OnDownloadFailure();

bool Demo_IsDownloadRetryDue();
void Demo_RetryDownload();
bool Demo_ShouldResumeAbortedDemoDownload();

int Demo_GetDownloadState();
int Demo_GetDownloadRetryAttempts();
float Demo_GetDownloadProgress();
bool Demo_IsDownloadDataReady();
void Demo_ClearDownloadDataReady();
bool Demo_HasDownloadedEnough();
bool Demo_IsDownloadInProgress();
bool Demo_IsDownloadActive();
// The content server's id of the film the download brought (0 when none came from there).
uint64_t Demo_GetDownloadFileId();

void Demo_AbortFileShareOperation(int controller);
void Demo_ClearAbortState();
void Demo_MarkAbortHandled();
bool Demo_IsAbortPending();
int Demo_GetAbortController();

// The theater lobby's film (xpartyupdatedemo): started at once unless an abort is pending, else
// kept for Demo_Frame.
void Demo_UpdatePartyDemo(bool wasDownloaded, uint64_t fileId, int fileSize, const char *fileName, uint64_t metaId);
// The lobby's film forgotten and its download, when still waiting, not started.
void Demo_ClearPartyDemo();
// Demo_Frame's part: a pending lobby download starts once the file share is idle, and a due
// retry is requested.
void Demo_DownloadFrame();

// Frees the memory file unless a read still writes into it (false then).
bool Demo_ReleaseDownloadMemory();

void Demo_NoteFinishedLoading();
// Tells the lobby that this member finished loading the film (which notes the time too).
void Demo_ReportFinishedLoading();
bool Demo_FinishedLoadingRecently();

// The download record, abort and lobby state cleared (engine start-up and tests); the memory
// file stays.
void Demo_ResetDownload();
