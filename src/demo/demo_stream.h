#pragma once
// The upload of a recording to the content server while it is written (demo_usefilesystem off):
// every saved block goes into a 512 KiB ring, which the file share's upload task drains through
// the read callback on its own thread at the pace of a throttle; at the end the stored file gets
// its summary, metadata and search tags. Only the writer moves the ring's writer index and only
// the reader its reader index.
#include <cstdint>

struct DemoFileInfo;
struct LiveFileShareSearchTag;

enum : int32_t {
    DEMO_STREAM_BUFFER_SIZE = 524288,
    DEMO_STREAM_LOW_SPACE = 65536,
    DEMO_STREAM_HISTORY_SIZE = 100,
    DEMO_STREAM_SLOT = 6,
    DEMO_STREAM_UPLOAD_MODE = 3,
    DEMO_FILE_UPLOAD_MODE = 2,
    DEMO_METADATA_SIZE = 255,
    DEMO_KEEP_ALIVE_SIZE = 4,
    DEMO_STREAM_GRAPH_SAMPLES = 120,
    // The most of the match record a film's summary carries, deflated.
    DEMO_MATCH_SUMMARY_SIZE = 32768,
};

// File-share categories.
enum : int32_t {
    FILESHARE_CATEGORY_FILM_MP = 1,
    FILESHARE_CATEGORY_CLIP_MP = 2,
    FILESHARE_CATEGORY_SCREENSHOT_MP = 3,
    FILESHARE_CATEGORY_HIGHLIGHT = 4,
    FILESHARE_CATEGORY_EMBLEM = 8,
    FILESHARE_CATEGORY_FILM_ZM = 51,
    FILESHARE_CATEGORY_CLIP_ZM = 52,
    FILESHARE_CATEGORY_SCREENSHOT_ZM = 53,
    FILESHARE_CATEGORY_MOVIE_RENDER_MP = 32768,
    FILESHARE_CATEGORY_MOVIE_RENDER_ZM = 32769,
};

// Throttle states.
enum : int32_t {
    DEMO_THROTTLE_OPEN = 0,
    DEMO_THROTTLE_MIN_INTERVAL = 1,
    DEMO_THROTTLE_SV_BANDWIDTH = 2,
};

// Nothing with demo_usefilesystem; the stream is active once the file share accepts the upload.
void Demo_StartUploadStream(int controller, const char *demoName);
// A block for the upload; a block that does not fit in the free space is refused whole, with the
// overrun report, the upload cancelled and an error queued for the main thread.
void Demo_SaveToStreamBuffer(const void *data, int size);
// The upload task's read callback: the next bytes of the ring, 4 zero bytes after
// demo_streamUploadKeepAliveFrequency ms without data, 0 when the upload is over.
int Demo_WriteToStream(uint8_t *out, int maxBytes);
// The bytes the upload may send now (it may sleep first).
int Demo_ThrottleUpload(int maxBytes);
bool Demo_WriteStreamSummary(int controller, uint64_t fileId);
void Demo_OnStreamUploadDone(int controller);
void Demo_StopStream();
// The stream record made ready for an upload of the controller (the film stream, or a whole clip
// while nothing of a film is left to send); ended with the stop print and the statistics.
void Demo_OpenUploadStream(int controller);
void Demo_EndUploadStream();
// After every snapshot: once the pooled storage has given the upload its id, config string 2805
// holds it ("%lld") for the clients.
void Demo_PublishStreamFileId();

bool Demo_IsStreamActive();
bool Demo_IsStreamLowSpace();
bool Demo_IsStreamFinished();
int Demo_GetStreamUsedBytes();
int Demo_GetStreamFreeBytes();
int Demo_GetStreamBufferSize();
// Where the next block goes in the ring.
int Demo_GetStreamWriteIndex();
int Demo_GetStreamThrottleState();
// How long the throttle last held the upload back (ms).
int Demo_GetStreamThrottleWait();
// The server frame's bytes sent and byte limit, as the server last gave them.
void Demo_GetServerFrameBandwidth(int *bytesSent, int *byteLimit);
uint64_t Demo_GetStreamFileId();
int Demo_GetUploadSecondsLeft(int localClientNum);
void Demo_SetServerFrameBandwidth(int bytesSent, int byteLimit);
// The bits handed to the upload since the last call (the snapshots' profile block).
int Demo_TakeUploadBits();
void Demo_SetUploadSocketBufferSize(int size);

void Demo_PrintStreamStats();
void Demo_PrintZombieIntervalStats();
void Demo_PrintZombieRoundStats(int roundNumber);
// The game scripts' end of a zombies round.
void Demo_PostStreamStatsForRound(int roundNumber);

// The search tags of an upload of that category; false when the category is unknown or the tags
// do not fit.
bool Demo_AddUploadTags(int category, LiveFileShareSearchTag *tags, int *count, const DemoFileInfo *info,
                        int controller);
// The summary metadata through the file-share definition; false after the failing member's message.
bool Demo_SetFileShareMetadata(int size, uint8_t *buffer, const DemoFileInfo *info, int controller, int length,
                               bool isPooled);

// The summary of a whole file the file share has just stored: the summary bytes (a thumbnail), the
// metadata and the search tags; false when the file share did not take it.
bool Demo_WriteFileSummary(int controller, uint64_t fileId, const uint8_t *summary, int summarySize,
                           const uint8_t *metadata, const LiveFileShareSearchTag *tags, int tagCount);

// The ring emptied, the stream inactive and its figures cleared (engine start-up and tests).
void Demo_ResetStream();

// The ring's fill after each write to it and read from it, the last 120, kept while
// fsShowStreamingGraph is set, for the streaming graph; oldest first into out, their count.
struct DemoStreamGraphSample {
    int32_t usedBytes;
    bool write;
};
int Demo_GetStreamGraph(DemoStreamGraphSample out[DEMO_STREAM_GRAPH_SAMPLES]);
