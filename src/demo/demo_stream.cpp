/*
 * Streams a demo to the file-share upload while it is still being recorded.
 * Demo_SaveToStreamBuffer copies each block into a ring, and Demo_WriteToStream, given to the
 * upload task as its read callback, takes the bytes out at a rate the throttle works out from send
 * history, server load and ring fill. The two sides share only the ring with its writer and reader
 * indices and a few atomic flags. Demo_OpenUploadStream has to come before the task starts, and
 * Demo_StopStream copies the footer and match data before it closes the stream, because the film's
 * tags and metadata are built from that copy after the upload. The remaining code builds those
 * tags and reports bandwidth statistics.
 */
#include "demo/demo_stream.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstring>
#include <ctime>
#include <mutex>

#include "client/client.h"
#include "client_mp/party_members.h"
#include "ddl/ddl_runtime.h"
#include "demo/demo.h"
#include "demo/demo_dvars.h"
#include "game/actor.h"
#include "live/live_bandwidth.h"
#include "live/live_base.h"
#include "live/live_comerror.h"
#include "live/live_eventlog.h"
#include "live/live_fileshare.h"
#include "live/live_matchrecord.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/crc.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_main.h"
#include "ui/ui_gameinfo.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/com_filters.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

namespace {
enum : int {
    DEMO_STREAM_PRINT = 0x48000,
    // Both the length of one sleep and the amount added to the waited time per pass in
    // ThrottleRates.
    DEMO_THROTTLE_STEP_MS = 100,
    DEMO_ZM_INTERVAL_MS = 15000,
    // Gives a gap of 10 ms between reads: 1000 / 99, cut to whole milliseconds.
    DEMO_LOBBY_PACKETS_PER_SECOND = 99,
    DEMO_TAG_LAG_SCALE = 1000,
    // A team mask with only bit 2 set, passed to Actor_CountActorsOnTeams.
    DEMO_ZM_TEAM_FLAGS = 1 << 2,
    DEMO_FILE_ID_CONFIGSTRING = 2805,
};

// Search-tag types.
enum : int {
    TAG_GAMETYPE = 1,
    TAG_MAP = 2,
    TAG_CATEGORY = 3,
    TAG_SESSION = 5,
    TAG_PLAYLIST = 6,
    TAG_TAGGED_PLAYER = 7,
    TAG_CONNECTED_PLAYER = 8,
    // Added twice when there is lag: once with the flag and once with DEMO_TAG_LAG_SCALE.
    TAG_LAG = 9,
    TAG_PLAYER_VALUE_1 = 10,
    TAG_PLAYER_VALUE_2 = 11,
    TAG_RENDER_DIGEST = 12,
    TAG_ZOMBIES = 13,
    TAG_EMBLEM_1 = 14,
    TAG_AUTHOR = 15,
    TAG_EMBLEM_2 = 17,
    TAG_EMBLEM_3 = 18,
};

// One hand-out to the upload task. An entry with bytes 0 is an unused slot and ends the walk in
// BudgetLimitTime.
struct DemoStreamSend {
    int32_t time;
    int32_t bytes;
};

struct DemoUploadStream {
    std::atomic<bool> active;
    // Latched when free space falls below DEMO_STREAM_LOW_SPACE; only Demo_ResetStream clears it.
    std::atomic<bool> lowSpace;
    // Latched by the first block that does not fit. From then on blocks are dropped and the read
    // callback returns 0.
    std::atomic<bool> overrun;
    std::atomic<int32_t> controller;
    uint8_t ring[DEMO_STREAM_BUFFER_SIZE];
    // Index of the next byte to write, from 0 to DEMO_STREAM_BUFFER_SIZE - 1. Outside a reset only
    // the recording side stores it, as only the upload side stores reader.
    std::atomic<int32_t> writer;
    std::atomic<int32_t> reader;
    // Bytes taken out of the ring; keep-alive zeros are not counted here.
    std::atomic<int32_t> totalUploaded;
    // 0 until the upload's id is known, either from Demo_PublishStreamFileId during the match or
    // from the summary.
    std::atomic<uint64_t> fileId;
    DemoStreamSend history[DEMO_STREAM_HISTORY_SIZE];
    // The slot the next send overwrites, so the newest entry is the one before it.
    int32_t historyIndex;
    std::atomic<int32_t> throttleState;
    std::atomic<int32_t> lastThrottleWait;
    std::atomic<int32_t> svBytesSent;
    std::atomic<int32_t> svByteLimit;
    std::atomic<int32_t> lastWriteTime;
    // Bytes written into the ring since the round began. intervalStartBytes holds its value at the
    // start of the current interval, so the difference is the interval's share.
    std::atomic<int32_t> roundBytes;
    int32_t roundNumber;
    int32_t roundStartTime;
    int32_t intervalStartBytes;
    int32_t intervalStartTime;
    std::atomic<int32_t> highestFill;
};

DemoUploadStream s_stream;
// Bits handed out since Demo_TakeUploadBits last collected them.
std::atomic<int32_t> s_uploadBits;

// What the film's summary describes, taken when the recording stops: the summary is written on
// the upload task's thread, after the next match may have reset the demo record and started a new
// match record.
struct DemoStreamSummary {
    DemoFooter footer;
    int lagFlag;
    bool online;
    uint8_t matchData[DEMO_MATCH_SUMMARY_SIZE];
    int matchDataSize;
    LiveFileShareSearchTag matchTags[LIVE_FILESHARE_MAX_TAGS];
    int matchTagCount;
    // False when the match record's tags could not all be taken; the film's summary is then not
    // written.
    bool matchTagsFit;
};
DemoStreamSummary s_summary;

// The ring's fill after each write and read, while fsShowStreamingGraph asks for the graph. The
// writer and the upload task both add samples.
std::mutex s_graphLock;
DemoStreamGraphSample s_graph[DEMO_STREAM_GRAPH_SAMPLES];
// The slot for the next sample; the oldest sample lies s_graphCount slots before it, modulo the
// array size.
int s_graphNext;
int s_graphCount;

void NoteGraphSample(int used, bool write)
{
    // Tested before the lock is taken, so with the graph off neither thread pays for the mutex.
    if (!fsShowStreamingGraph || !Dvar_GetBool(fsShowStreamingGraph))
        return;
    const std::lock_guard<std::mutex> lock(s_graphLock);
    s_graph[s_graphNext] = {used, write};
    s_graphNext = (s_graphNext + 1) % DEMO_STREAM_GRAPH_SAMPLES;
    // The count stops at the capacity; after that each new sample replaces the oldest.
    s_graphCount = std::min(s_graphCount + 1, static_cast<int>(DEMO_STREAM_GRAPH_SAMPLES));
}

// While this is true, starting, stopping and completing a stream return at once, so no ring is
// opened.
bool UsesFileSystem()
{
    return Dvar_GetBool(demo_usefilesystem);
}

int UsedBytes(int writer, int reader)
{
    const int used = writer - reader;
    // A negative difference means the writer has wrapped. With the writer at 10 and the reader 20
    // bytes before the end, adding the ring size gives 30 used bytes.
    return used < 0 ? used + DEMO_STREAM_BUFFER_SIZE : used;
}

// Minutes and seconds of the local time, for the stream's prints.
tm LocalNow()
{
    const time_t now = time(nullptr);
    tm local = {};
    // localtime_r fills the caller's own struct, so the upload thread and the recording side can
    // both ask for the time without sharing a buffer.
    localtime_r(&now, &local);
    return local;
}

// Waits for the next write; under a test clock the timeout runs on that clock, so that a test
// moves time instead of waiting it out. A timeout of 0 waits without limit.
bool WaitForStreamData(int msec)
{
    if (msec <= 0) {
        Sys_WaitDemoWriteEvent();
        return true;
    }
    if (!Sys_HasTestClock())
        return Sys_WaitDemoWriteEventTimeout(msec);
    const int start = Sys_Milliseconds();
    // Each real wait lasts at most about 1 ms, so a jump of the test clock is noticed soon, while
    // a write still ends the loop with true.
    while (Sys_Milliseconds() - start < msec) {
        if (Sys_WaitDemoWriteEventTimeout(1))
            return true;
    }
    return false;
}

void NoteFill(int used)
{
    int highest = s_stream.highestFill.load();
    // A failed exchange reloads highest with the stored value. If used is 500 and another thread
    // has just stored 600, the loop ends and the 600 stays.
    while (used > highest && !s_stream.highestFill.compare_exchange_weak(highest, used)) {
    }
}

// The overrun a block of size bytes would cause: 1 without a wrap, 2 when the writer was already
// behind the reader, 3 when the wrapped part reaches the reader.
int OverrunType(int writer, int reader, int size)
{
    if (writer + size <= DEMO_STREAM_BUFFER_SIZE)
        return 1;
    // Example for type 3: the writer is 100 bytes before the end, the reader at 50 and the block
    // 300 bytes long. 200 bytes would wrap to the start and run over the reader.
    return writer < reader ? 2 : 3;
}

// Takes a type of 1 to 3, since type - 1 picks the message. It cancels the upload and queues the
// error instead of raising it in the middle of a write.
void ReportOverrun(int type, int writer, int reader, int size)
{
    static const char *const messages[] = {"Demo streaming buffer overflow.", "Demo streaming buffer overflow (Err 2).",
                                           "Demo streaming buffer overflow (Err 3)."};
    const int controller = s_stream.controller.load();
    Blackbox_Print(controller, "uploadstreamingerrors", "type %d writer %d reader %d dataSize %d", type, writer,
                   reader, size);
    LiveStorage_CancelFileShareTask(controller);
    Live_QueueComError(ERR_DROP, messages[type - 1]);
}

// The caller must have checked that the block fits; nothing here looks at the reader.
void CopyIntoRing(const uint8_t *data, int size, int writer)
{
    // A block that meets the end of the ring is split. With 100 bytes left and a size of 300, 100
    // go to the end, 200 to the start, and the writer becomes 200.
    const int first = std::min(size, DEMO_STREAM_BUFFER_SIZE - writer);
    std::memcpy(s_stream.ring + writer, data, static_cast<size_t>(first));
    if (size > first)
        std::memcpy(s_stream.ring, data + first, static_cast<size_t>(size - first));
    const int next = (writer + size) % DEMO_STREAM_BUFFER_SIZE;
    // Stored after the copies with release order, so a reader that sees the new index through its
    // acquire load also sees the bytes before it.
    s_stream.writer.store(next, std::memory_order_release);
}

void CheckLowSpace()
{
    // The latch lets the stop command go out once per stream. Later blocks find lowSpace set and
    // return here.
    if (Demo_GetStreamFreeBytes() >= DEMO_STREAM_LOW_SPACE || s_stream.lowSpace.load())
        return;
    Com_PrintError(CON_CHANNEL_SYSTEM, "Stopping demo recording due to dangerously low buffer space");
    s_stream.lowSpace.store(true);
    // On the command buffer of the upload's local client, the only one.
    Cbuf_AddText(0, "demo_stop\n");
}

void AppendSendHistory(int bytes)
{
    s_stream.history[s_stream.historyIndex] = {Sys_Milliseconds(), bytes};
    s_stream.historyIndex = (s_stream.historyIndex + 1) % DEMO_STREAM_HISTORY_SIZE;
}

int NewestSendTime()
{
    // Adding the size before the modulo keeps the index from going negative when historyIndex is
    // 0. Before the first send the slot is zeroed, so the time is 0.
    const int newest = (s_stream.historyIndex + DEMO_STREAM_HISTORY_SIZE - 1) % DEMO_STREAM_HISTORY_SIZE;
    return s_stream.history[newest].time;
}

// The next bytes of the ring, as many as the throttle allows and lie in one piece.
int HandOutRingBytes(uint8_t *out, int maxBytes)
{
    // The throttle may sleep, so the indices are loaded after it and blocks written in the
    // meantime can be included.
    const int allowed = Demo_ThrottleUpload(maxBytes);
    // Relaxed is enough, as this thread is the one that moves the reader. The writer needs acquire
    // to pair with the release in CopyIntoRing.
    const int reader = s_stream.reader.load(std::memory_order_relaxed);
    const int writer = s_stream.writer.load(std::memory_order_acquire);
    // When the writer has wrapped, only the piece up to the ring's end is offered; the next call
    // starts at index 0 with the rest.
    const int contiguous = writer >= reader ? writer - reader : DEMO_STREAM_BUFFER_SIZE - reader;
    const int count = std::min(allowed, contiguous);
    // Demo_WriteToStream calls this only with bytes in the ring and maxBytes above 0, so a count
    // of 0 means that rule has been broken. It is logged as type 4, after the three types of
    // OverrunType.
    if (count <= 0) {
        // The upload task's thread has no recovery point: the error is raised on the main thread.
        Blackbox_Print(s_stream.controller.load(), "uploadstreamingerrors", "type %d writer %d reader %d dataSize %d",
                       4, writer, reader, maxBytes);
        Live_QueueComError(ERR_DROP, "Demo streaming buffer error.\n");
        return 0;
    }
    std::memcpy(out, s_stream.ring + reader, static_cast<size_t>(count));
    // Released only after the copy: moving the reader is what lets the recording side overwrite
    // these bytes.
    s_stream.reader.store((reader + count) % DEMO_STREAM_BUFFER_SIZE, std::memory_order_release);
    Demo_DebugPrintf(DEMO_DEBUG_STREAMING, "Demo_WriteToStream() - BytesToUpload: %d\n", count);
    NoteGraphSample(Demo_GetStreamUsedBytes(), false);
    s_stream.totalUploaded.fetch_add(count);
    s_uploadBits.fetch_add(count * 8);
    // The entry feeds the next throttle call, both its packet interval and its one-second byte
    // budget.
    AppendSendHistory(count);
    return count;
}

// The client game of the upload's local client (its connection's client-game flag).
bool IsUploadClientGameInitialised()
{
    return CL_LocalClient_IsCGameInitialized(0);
}

// A share of the measured upload rate, in bytes a second (0 before or after a failed test).
int MeasuredRate(float share)
{
    // A negative bandwidth counts as 0. A rate of 0 does not stop the upload: BudgetLimitTime then
    // returns the newest send, so one hand-out a second still goes through.
    return static_cast<int>(static_cast<float>(std::max(0, Live_GetUploadBandwidth())) * share);
}

// Picks the rates for one of three situations: recording over and no client game running,
// recording over with a client game still running, or still streaming or low on space. Only the
// last one can sleep here and lower maxBytes.
void ThrottleRates(int *maxBytes, float *packetsPerSecond, int *bytesPerSecond)
{
    const bool active = s_stream.active.load();
    const bool lowSpace = s_stream.lowSpace.load();
    // Tested before lowSpace matters, so a stream that was stopped for low space still drains at
    // the lobby rate once the client game is gone.
    if (!active && !IsUploadClientGameInitialised()) {
        *bytesPerSecond = MeasuredRate(Dvar_GetFloat(demo_inLobbyThrottleBandwitdhPercent));
        *packetsPerSecond = DEMO_LOBBY_PACKETS_PER_SECOND;
        Demo_DebugPrintf(DEMO_DEBUG_STREAMING, "Cgame Is Not initialized.. Streaming at 90%%\n");
        return;
    }
    if (!active && !lowSpace) {
        *bytesPerSecond = MeasuredRate(Dvar_GetFloat(demo_inGameThrottleBandwitdhPercent));
        *packetsPerSecond = DEMO_LOBBY_PACKETS_PER_SECOND;
        Demo_DebugPrintf(DEMO_DEBUG_STREAMING, "!Demo_ShouldThrottle().. Streaming at 50%%\n");
        return;
    }
    const bool svThrottle = Dvar_GetBool(demo_enableSvBandwidthLimitThrottle);
    const float percent = Dvar_GetFloat(demo_svBandwidthLimitThrottleMaxBytesPercent);
    const int timeout = Dvar_GetInt(demo_svBandwidthLimitThrottleTimeout);
    // The test is waited <= timeout, so a timeout of 300 allows four sleeps, 400 ms in all, before
    // the upload goes on despite the server's load.
    int waited = 0;
    // Without a frame limit yet the server is not near it.
    while (svThrottle && waited <= timeout && s_stream.svByteLimit.load() > 0 &&
           static_cast<float>(s_stream.svBytesSent.load()) >= percent * static_cast<float>(s_stream.svByteLimit.load())) {
        s_stream.throttleState.store(DEMO_THROTTLE_SV_BANDWIDTH);
        waited += DEMO_THROTTLE_STEP_MS;
        s_stream.lastThrottleWait.store(waited);
        Sys_Sleep(DEMO_THROTTLE_STEP_MS);
    }
    if (svThrottle) {
        // What is left under the server's share caps this hand-out. With percent 0.5, a limit of
        // 20000 and 6000 sent, room is 4000 and a maxBytes of 8000 becomes 4000. With no limit
        // set, or after a timeout, room is not positive and maxBytes stays as it is.
        const int room = static_cast<int>(percent * static_cast<float>(s_stream.svByteLimit.load())) -
                         s_stream.svBytesSent.load();
        if (room > 0 && room < *maxBytes)
            *maxBytes = room;
    }
    // Low space fixes the pressure at 0.75. Otherwise it grows at twice the fill: a ring half full
    // with an adjustment factor of 0.25 gives 0.5 * 2 - 0.25 = 0.75.
    float pressure = lowSpace ? 0.75f
                              : static_cast<float>(Demo_GetStreamUsedBytes()) / static_cast<float>(DEMO_STREAM_BUFFER_SIZE) * 2.0f -
                                    Dvar_GetFloat(demo_streamingAdjustmentFactor);
    // Keeps the results between the min and max dvars. A fuller ring moves both rates towards
    // their maximum, so it drains faster; with 10 and 30 packets a pressure of 0.5 gives 20.
    pressure = std::clamp(pressure, 0.0f, 1.0f);
    const float packetsMin = static_cast<float>(Dvar_GetInt(demo_packetsPerSecondMin));
    const float packetsMax = static_cast<float>(Dvar_GetInt(demo_packetsPerSecondMax));
    const int bytesMin = Dvar_GetInt(demo_bytesPerSecondMin);
    const int bytesMax = Dvar_GetInt(demo_bytesPerSecondMax);
    *packetsPerSecond = packetsMin + (packetsMax - packetsMin) * pressure;
    *bytesPerSecond = bytesMin + static_cast<int>(static_cast<float>(bytesMax - bytesMin) * pressure);
    Demo_DebugPrintf(DEMO_DEBUG_STREAMING, "Throttle Logic: howScrewedAreWe: %f packetsPerSec: %f bytesPerSec: %d\n",
                     pressure, *packetsPerSecond, *bytesPerSecond);
}

// The time of the send that used up the last second's byte budget, 0 when none did.
int BudgetLimitTime(int bytesPerSecond, int maxBytes)
{
    // The coming packet is charged first, then past sends from the newest back. At 10000 bytes a
    // second and a maxBytes of 4000 the budget is 6000; sends of 4000 and 3000 leave -1000, so the
    // time of the second is returned. Once that send is a second old there is room again.
    int budget = bytesPerSecond - maxBytes;
    for (int step = 1; step <= DEMO_STREAM_HISTORY_SIZE; ++step) {
        const DemoStreamSend &send =
            s_stream.history[(s_stream.historyIndex + DEMO_STREAM_HISTORY_SIZE - step) % DEMO_STREAM_HISTORY_SIZE];
        // An unused slot: the history since the reset ends here without using up the budget.
        if (send.bytes == 0)
            return 0;
        budget -= send.bytes;
        if (budget < 1)
            return send.time;
    }
    return 0;
}

int PlayerCount()
{
    int players = 0;
    // Without a client array there is nobody to count, and callers then report 0 per player.
    if (!svs.clients)
        return 0;
    for (int i = 0; i < svs.clientCount; ++i) {
        // Depends on the order of the client states: those after CS_CLIENTLOADING count as
        // players.
        if (svs.clients[i].header.state > CS_CLIENTLOADING)
            ++players;
    }
    return players;
}

// Example: 614400 bytes in 120 seconds are 600 KB over 2 minutes, so 300. A time of 0 or less
// gives 0 instead of a division by zero.
float KilobytesPerMinute(int bytes, float seconds)
{
    return seconds > 0.0f ? static_cast<float>(bytes) / 1024.0f / (seconds / 60.0f) : 0.0f;
}

float PerPlayer(float value, int players)
{
    return players > 0 ? value / static_cast<float>(players) : 0.0f;
}

bool AddTag(LiveFileShareSearchTag *tags, int *count, int type, int64_t value)
{
    // A full list is refused before the call, so the caller learns that a tag would be lost and
    // gives up the whole set.
    if (*count >= LIVE_FILESHARE_MAX_TAGS)
        return false;
    LiveFileShare_AddSearchTag(type, value, count, tags, LIVE_FILESHARE_MAX_TAGS);
    return true;
}

// The map's place in the map list read at start-up, -1 when the list does not hold it.
int MapListIndex(const char *mapName)
{
    // The clamp keeps the loop inside the maps array whatever the count says.
    const int count = std::clamp(g_uiGameInfo.mapCount, 0, static_cast<int>(UI_MAX_MAPS));
    for (int i = 0; i < count; ++i) {
        if (!std::strcmp(g_uiGameInfo.maps[i].loadName, mapName))
            return i;
    }
    return -1;
}

// Gate for AddUploadTagsFor: a category not listed here makes it fail, so a new category has to be
// added to this switch too.
bool IsKnownCategory(int category)
{
    switch (category) {
    case FILESHARE_CATEGORY_FILM_MP:
    case FILESHARE_CATEGORY_CLIP_MP:
    case FILESHARE_CATEGORY_SCREENSHOT_MP:
    case FILESHARE_CATEGORY_HIGHLIGHT:
    case FILESHARE_CATEGORY_EMBLEM:
    case FILESHARE_CATEGORY_FILM_ZM:
    case FILESHARE_CATEGORY_CLIP_ZM:
    case FILESHARE_CATEGORY_SCREENSHOT_ZM:
    case FILESHARE_CATEGORY_MOVIE_RENDER_MP:
    case FILESHARE_CATEGORY_MOVIE_RENDER_ZM:
        return true;
    default:
        return false;
    }
}

bool IsCategory(int category, int mp, int zm)
{
    return category == mp || category == zm;
}

// Hashes the raw bytes of the struct and keeps the first 8 of the 16 digest bytes. Adding or
// reordering fields of DemoFileInfo therefore changes the value.
uint64_t InfoDigest(const DemoFileInfo *info)
{
    uint8_t digest[16];
    Com_HashSeededMD4(info, static_cast<int>(sizeof(*info)), 0, digest);
    uint64_t value;
    std::memcpy(&value, digest, sizeof(value));
    return value;
}

// The film's tags the match record gave, when the match was online.
struct DemoMatchTags {
    bool online;
    // Not owned: points at s_summary or at an array on the caller's stack, so it is good only for
    // the duration of the call.
    const LiveFileShareSearchTag *tags;
    int count;
    bool fit;
};

// Films: the match record's tags in an online session, else tag 8 per connected player of the
// footer. Others: tag 7 per tagged player of the record.
bool AddPlayerTags(const DemoFooter &footer, const DemoMatchTags &match, int category, LiveFileShareSearchTag *tags,
                   int *count, const DemoFileInfo *info)
{
    if (IsCategory(category, FILESHARE_CATEGORY_FILM_MP, FILESHARE_CATEGORY_FILM_ZM) && match.online) {
        for (int i = 0; i < match.count; ++i) {
            if (!AddTag(tags, count, match.tags[i].tagType, match.tags[i].value))
                return false;
        }
        // Tags the match record could not deliver make the whole set fail, even though those at
        // hand were added.
        return match.fit;
    }
    if (IsCategory(category, FILESHARE_CATEGORY_FILM_MP, FILESHARE_CATEGORY_FILM_ZM)) {
        for (int i = 0; i < footer.connectedPlayerCount; ++i) {
            if (!AddTag(tags, count, TAG_CONNECTED_PLAYER, static_cast<int64_t>(footer.connectedPlayers[i].xuid)))
                return false;
        }
        return true;
    }
    const int tagged = std::clamp(info->taggedPlayerCount, 0, static_cast<int>(DEMO_MAX_TAGGED_PLAYERS));
    for (int i = 0; i < tagged; ++i) {
        const int index = info->taggedPlayers[i];
        // The entries are indices into the footer's player list. One that points outside it, such
        // as 5 with four players, is skipped without failing the set.
        if (index < 0 || index >= footer.connectedPlayerCount)
            continue;
        if (!AddTag(tags, count, TAG_TAGGED_PLAYER, static_cast<int64_t>(footer.connectedPlayers[index].xuid)))
            return false;
    }
    return true;
}

bool AddSessionTags(const DemoFooter &footer, LiveFileShareSearchTag *tags, int *count)
{
    // Outside a public online game one tag with the value 1 is the whole session part. Otherwise
    // the value is 2 for a known playlist and 0 for an unknown one.
    if (!Com_SessionMode_IsPublicOnlineGame())
        return AddTag(tags, count, TAG_SESSION, 1);
    const bool known = Playlist_Exists(Playlist_GetCurrentId());
    if (!AddTag(tags, count, TAG_SESSION, known ? 2 : 0))
        return false;
    // The per-player values are added only for a known playlist; otherwise the loop does not
    // start.
    for (int i = 0; known && i < footer.connectedPlayerCount; ++i) {
        const DemoConnectedPlayer &player = footer.connectedPlayers[i];
        // Joins two 32-bit values, the second as the high half. The cast to uint32_t keeps a
        // negative low value from spreading its sign into the high half. Values 5 and 2 give 2 *
        // 4294967296 + 5 = 8589934597.
        const int64_t first = static_cast<int64_t>((static_cast<uint64_t>(player.clientStateValues[1]) << 32) |
                                                   static_cast<uint32_t>(player.clientStateValues[0]));
        const int64_t second = static_cast<int64_t>((static_cast<uint64_t>(player.clientStateValues[3]) << 32) |
                                                    static_cast<uint32_t>(player.clientStateValues[2]));
        if (!AddTag(tags, count, TAG_PLAYER_VALUE_1, first) || !AddTag(tags, count, TAG_PLAYER_VALUE_2, second))
            return false;
    }
    return true;
}

// Works only on what it is given, so the film's stored summary and the live demo record share it.
// After a false return the list may be partly filled and must not be used.
bool AddUploadTagsFor(const DemoFooter &footer, const DemoMatchTags &match, int lagFlag, int category,
                      LiveFileShareSearchTag *tags, int *count, const DemoFileInfo *info, int controller)
{
    ASSERT(info);
    // Returns before count is cleared, so for an unknown category the caller's count is left
    // untouched.
    if (!IsKnownCategory(category))
        return false;
    *count = 0;
    if (!AddTag(tags, count, TAG_CATEGORY, category))
        return false;
    // Emblems end here: they get no map, game type, player or session tags.
    if (category == FILESHARE_CATEGORY_EMBLEM) {
        // The emblem's three values are not kept by this program.
        return AddTag(tags, count, TAG_EMBLEM_1, 0) && AddTag(tags, count, TAG_EMBLEM_2, 0) &&
               AddTag(tags, count, TAG_EMBLEM_3, 0);
    }
    const int mapIndex = MapListIndex(info->mapname);
    // A map missing from the list only loses its tag; the set can still succeed.
    if (mapIndex >= 0 && !AddTag(tags, count, TAG_MAP, mapIndex))
        return false;
    if (!AddTag(tags, count, TAG_GAMETYPE, Live_GetGameTypeId(info->gametype, info->zmStartLocation)) ||
        !AddTag(tags, count, TAG_ZOMBIES, Com_SessionMode_IsZombiesGame() ? 1 : 0))
        return false;
    const bool clipOrShot = IsCategory(category, FILESHARE_CATEGORY_CLIP_MP, FILESHARE_CATEGORY_CLIP_ZM) ||
                            IsCategory(category, FILESHARE_CATEGORY_SCREENSHOT_MP, FILESHARE_CATEGORY_SCREENSHOT_ZM);
    // Without a signed-in user a clip or screenshot simply has no author tag.
    if (clipOrShot && Live_IsSignedIn(controller) &&
        !AddTag(tags, count, TAG_AUTHOR, static_cast<int64_t>(Live_GetXuid(controller))))
        return false;
    if (IsCategory(category, FILESHARE_CATEGORY_MOVIE_RENDER_MP, FILESHARE_CATEGORY_MOVIE_RENDER_ZM) &&
        !AddTag(tags, count, TAG_RENDER_DIGEST, static_cast<int64_t>(InfoDigest(info))))
        return false;
    if (!AddPlayerTags(footer, match, category, tags, count, info) ||
        !AddTag(tags, count, TAG_PLAYLIST, Playlist_GetCurrentId()) || !AddSessionTags(footer, tags, count))
        return false;
    if (lagFlag > 0 && (!AddTag(tags, count, TAG_LAG, lagFlag) || !AddTag(tags, count, TAG_LAG, DEMO_TAG_LAG_SCALE)))
        return false;
    return LiveFileShare_CheckTags(tags, *count);
}

// The format must take two ints and then a third in this order: minutes, seconds, bytes uploaded.
void PrintStreamEnd(const char *format)
{
    const tm local = LocalNow();
    Demo_DebugPrintf(DEMO_STREAM_PRINT, format, local.tm_min, local.tm_sec, s_stream.totalUploaded.load());
}

// The summary data of a film: the match record's in an online session, offline the controller's
// gamertag with its length.
const uint8_t *FilmSummary(int controller, uint8_t *gamertagOut, int *size)
{
    // The result points either into s_summary or to gamertagOut, so it must not be freed, and in
    // the offline case it lives only as long as the caller's buffer.
    if (s_summary.online) {
        *size = s_summary.matchDataSize;
        return s_summary.matchData;
    }
    const char *gamertag = LiveWin_GetControllerData(controller)->gamertag;
    *size = std::min(static_cast<int>(std::strlen(gamertag)), 31);
    // No terminator is written; the length in size marks the end. The cap of 31 keeps the copy
    // inside the caller's 32-byte buffer.
    std::memcpy(gamertagOut, gamertag, static_cast<size_t>(*size));
    return gamertagOut;
}

// The match's part of the summary, taken as the recording stops.
void TakeMatchSummary(int controller)
{
    s_summary.online = Com_SessionMode_IsOnlineGame();
    // Cleared before the online test, so an offline match does not carry over the data and tags of
    // an earlier online one.
    s_summary.matchDataSize = 0;
    s_summary.matchTagCount = 0;
    s_summary.matchTagsFit = true;
    if (!s_summary.online)
        return;
    s_summary.matchDataSize = MatchRecord_GetSummaryData(controller, s_summary.matchData, DEMO_MATCH_SUMMARY_SIZE);
    s_summary.matchTagsFit = MatchRecord_GetDemoTags(s_summary.matchTags, &s_summary.matchTagCount,
                                                     LIVE_FILESHARE_MAX_TAGS);
}

// Gives Demo_WriteStreamSummary the shape of the success callback, dropping its result.
void StreamSummaryDone(int controller, uint64_t fileId)
{
    Demo_WriteStreamSummary(controller, fileId);
}

} // namespace

// Leaves the controller, the server's frame bandwidth and the old ring bytes alone; with both
// indices at 0 the old bytes can no longer be read.
void Demo_ResetStream()
{
    s_stream.active.store(false);
    s_stream.lowSpace.store(false);
    s_stream.overrun.store(false);
    s_stream.writer.store(0);
    s_stream.reader.store(0);
    s_stream.totalUploaded.store(0);
    s_uploadBits.store(0);
    s_stream.fileId.store(0);
    // Zeroed entries have a meaning: bytes 0 ends the budget walk, and time 0 keeps the first send
    // from waiting for an interval since a send of an earlier stream.
    std::memset(s_stream.history, 0, sizeof(s_stream.history));
    s_stream.historyIndex = 0;
    s_stream.throttleState.store(DEMO_THROTTLE_OPEN);
    s_stream.lastThrottleWait.store(0);
    s_stream.lastWriteTime.store(0);
    s_stream.roundBytes.store(0);
    s_stream.roundNumber = 1;
    s_stream.highestFill.store(0);
    s_stream.intervalStartBytes = 0;
    s_stream.roundStartTime = SV_GetServerTime();
    s_stream.intervalStartTime = s_stream.roundStartTime;
    const std::lock_guard<std::mutex> lock(s_graphLock);
    s_graphNext = 0;
    s_graphCount = 0;
}

void Demo_StartUploadStream(int controller, const char *demoName)
{
    if (UsesFileSystem())
        return;
    // Static, so that the pointer in the request stays valid after this function returns.
    static char fileName[DEMO_FILE_NAME_SIZE + 8];
    I_snprintf(fileName, sizeof(fileName), "%s.demo", demoName);
    LiveStorageFileShareWriteRequest request = {};
    request.slot = DEMO_STREAM_SLOT;
    request.fileName = fileName;
    request.category = Com_SessionMode_IsZombiesGame() ? FILESHARE_CATEGORY_FILM_ZM : FILESHARE_CATEGORY_FILM_MP;
    request.fileKind = DEMO_STREAM_UPLOAD_MODE;
    request.failureMenu = "privatelobby_demoupload";
    request.readData = Demo_WriteToStream;
    request.onSuccess = StreamSummaryDone;
    request.onComplete = Demo_OnStreamUploadDone;
    // The task may read as soon as it is accepted: the ring is ready first.
    Demo_OpenUploadStream(controller);
    // A refused request leaves nobody to empty the ring, so the stream is closed again and later
    // blocks are dropped.
    if (!LiveStorage_FileShare_WriteFile(controller, &request))
        s_stream.active.store(false);
}

void Demo_OpenUploadStream(int controller)
{
    Demo_ResetStream();
    s_stream.controller.store(controller);
    // Set last, because this flag is what lets Demo_SaveToStreamBuffer write into the ring.
    s_stream.active.store(true);
}

void Demo_EndUploadStream()
{
    // Cleared before the event is set: an upload task waiting without a limit wakes up, finds the
    // stream closed and ends. Bytes still in the ring are handed out first.
    s_stream.active.store(false);
    Sys_SetDemoWriteEvent();
    PrintStreamEnd("Stop Stream called %02d:%02d. Total uploaded size %d bytes\n");
    Demo_PrintStreamStats();
}

void Demo_SaveToStreamBuffer(const void *data, int size)
{
    // Blocks are dropped silently when there is no recording, no open stream or an earlier
    // overrun, so callers need not check.
    if (!Demo_IsRecording() || !s_stream.active.load() || s_stream.overrun.load() || size <= 0)
        return;
    // Each way out below has to close this event.
    PIXBeginNamedEvent(0, "Demo_SaveToStreamBuffer");
    const int writer = s_stream.writer.load(std::memory_order_relaxed);
    const int reader = s_stream.reader.load(std::memory_order_acquire);
    // Writer equal to reader means empty, so a block must leave at least one byte free.
    if (size >= DEMO_STREAM_BUFFER_SIZE - UsedBytes(writer, reader)) {
        // The block is dropped whole, never in part.
        s_stream.overrun.store(true);
        ReportOverrun(OverrunType(writer, reader, size), writer, reader, size);
        // Wakes an upload task that is waiting for data, so it sees the overrun and returns 0.
        Sys_SetDemoWriteEvent();
        PIXEndNamedEvent();
        return;
    }
    CopyIntoRing(static_cast<const uint8_t *>(data), size, writer);
    s_stream.roundBytes.fetch_add(size);
    s_stream.lastWriteTime.store(Sys_Milliseconds());
    NoteFill(Demo_GetStreamUsedBytes());
    NoteGraphSample(Demo_GetStreamUsedBytes(), true);
    Sys_SetDemoWriteEvent();
    // Runs after the block is in, so the free space it tests already includes this block.
    CheckLowSpace();
    PIXEndNamedEvent();
}

// Read callback of the upload task: returns a count of bytes, sleeps while there is nothing to
// send, and returns 0 when the stream is over or broken.
int Demo_WriteToStream(uint8_t *out, int maxBytes)
{
    for (;;) {
        if (s_stream.overrun.load() || maxBytes <= 0)
            return 0;
        // Tested before the active flag, so what was written before the stop is still uploaded.
        if (Demo_GetStreamUsedBytes() > 0) {
            const tm local = LocalNow();
            Demo_DebugPrintf(DEMO_DEBUG_STREAMING, "Demo_WriteToStream() called at %02d:%02d\n", local.tm_min,
                             local.tm_sec);
            return HandOutRingBytes(out, maxBytes);
        }
        // Reached only with an empty ring; a closed stream or a write task that no longer runs
        // then ends the upload.
        if (!s_stream.active.load() || !LiveStorage_IsFileShareWriteRunning(s_stream.controller.load())) {
            PrintStreamEnd("Streaming is over %02d:%02d. Total uploaded size %d bytes\n");
            return 0;
        }
        const int keepAlive = Dvar_GetInt(demo_streamUploadKeepAliveFrequency);
        // The event can also come from a stop or an overrun, so waking up only restarts the
        // checks. A keep-alive frequency of 0 waits without limit and sends no zeros.
        if (WaitForStreamData(keepAlive) || maxBytes < DEMO_KEEP_ALIVE_SIZE)
            continue;
        // Readers of the file skip zero words between blocks.
        std::memset(out, 0, DEMO_KEEP_ALIVE_SIZE);
        // The zeros become part of the uploaded file, so its size must count them.
        Demo_AddFileSize(DEMO_KEEP_ALIVE_SIZE);
        return DEMO_KEEP_ALIVE_SIZE;
    }
}

// Blocks the calling thread until the next packet may go, then returns how many bytes it may hold:
// maxBytes, or less when the server is short of bandwidth.
int Demo_ThrottleUpload(int maxBytes)
{
    s_stream.lastThrottleWait.store(0);
    float packetsPerSecond = 0.0f;
    int bytesPerSecond = 0;
    ThrottleRates(&maxBytes, &packetsPerSecond, &bytesPerSecond);
    // Fewer than one packet a second still sends one.
    const int interval = static_cast<int>(1000.0f / std::max(1.0f, packetsPerSecond));
    const int sinceLast = Sys_Milliseconds() - NewestSendTime();
    if (sinceLast < interval) {
        Demo_DebugPrintf(DEMO_DEBUG_STREAMING, "DEMO THROTTLE CLOSED FOR INTERVAL: %dms\n", interval - sinceLast);
        // At 10 packets a second the interval is 100 ms; with the last send 30 ms ago this sleeps
        // 70.
        Sys_Sleep(interval - sinceLast);
    }
    const int limitTime = BudgetLimitTime(bytesPerSecond, maxBytes);
    const int now = Sys_Milliseconds();
    // The throttle opens when the limiting send is a second old. With limitTime 5000 and now 5400
    // the wait is 600 ms, until 6000. A limitTime of 0 normally lies far back, so it takes the
    // open branch.
    const int wait = limitTime + 1000 - now;
    if (now - limitTime > 999) {
        s_stream.throttleState.store(DEMO_THROTTLE_OPEN);
        Demo_DebugPrintf(DEMO_DEBUG_STREAMING, "DEMO THROTTLE OPEN: %dms, %dbytes. Buffer Available: %d\n", wait,
                         maxBytes, Demo_GetStreamFreeBytes());
    } else {
        s_stream.throttleState.store(DEMO_THROTTLE_MIN_INTERVAL);
        s_stream.lastThrottleWait.store(wait);
        Demo_DebugPrintf(DEMO_DEBUG_STREAMING, "DEMO THROTTLE CLOSED: %dms, %dbytes. Buffer Available: %d\n", wait,
                         maxBytes, Demo_GetStreamFreeBytes());
        Sys_Sleep(wait);
    }
    return maxBytes;
}

bool Demo_WriteStreamSummary(int controller, uint64_t fileId)
{
    if (fileId == 0) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Trying to write a summary for a file that didn't get uploaded. Bailing out.\n");
        return false;
    }
    // Stored before anything below can fail, so Demo_OnStreamUploadDone has the id even if no
    // summary is written.
    s_stream.fileId.store(fileId);
    uint8_t gamertag[32];
    int summarySize = 0;
    const uint8_t *summary = FilmSummary(controller, gamertag, &summarySize);
    LiveFileShareSearchTag tags[LIVE_FILESHARE_MAX_TAGS];
    int tagCount = 0;
    const int category = Com_SessionMode_IsZombiesGame() ? FILESHARE_CATEGORY_FILM_ZM : FILESHARE_CATEGORY_FILM_MP;
    const DemoMatchTags match = {s_summary.online, s_summary.matchTags, s_summary.matchTagCount,
                                 s_summary.matchTagsFit};
    // Without a complete set of tags no summary is written at all, whereas failed metadata below
    // is only reported.
    if (!AddUploadTagsFor(s_summary.footer, match, s_summary.lagFlag, category, tags, &tagCount, &s_summary.footer.info,
                          controller))
        return false;
    uint8_t metadata[DEMO_METADATA_SIZE] = {};
    // The null info leaves out name, description and creation time; the film gets its author, its
    // length and the pooled mark.
    if (!Demo_SetFileShareMetadata(DEMO_METADATA_SIZE, metadata, nullptr, controller,
                                   s_summary.footer.endTime - s_summary.footer.startTime, true))
        Com_Printf(CON_CHANNEL_SYSTEM,
                   "Could not set meta data for uploaded pooled file ID %" PRIu64
                   ". This file does not have any duration information now.\n",
                   fileId);
    // Holds pointers to the local arrays, so it must not be kept beyond this function.
    const LiveStorageFileShareSummary record = {fileId,   DEMO_STREAM_UPLOAD_MODE, summary, summarySize,
                                                metadata, DEMO_METADATA_SIZE,      tags,    tagCount};
    if (!LiveStorage_FileShare_WriteSummary(controller, &record))
        return false;
    const int playlist = Playlist_GetCurrentId();
    // The range test protects the shift, since moving a 64-bit mask by 64 or more is undefined.
    // Playlist 3 is reported when bit 3, value 8, is set.
    if (s_summary.online && playlist >= 0 && playlist < 64 &&
        (static_cast<uint64_t>(Dvar_GetInt64(demo_matchRecordEventOnPlaylists)) >> playlist & 1)) {
        nbRecordEvent(controller, 6, "pl:%d,id:%d", playlist, static_cast<int>(fileId));
        LiveTracker_ReportUploadedFilm(controller, fileId);
    }
    return true;
}

void Demo_OnStreamUploadDone(int controller)
{
    if (UsesFileSystem())
        return;
    // Also closes a stream whose upload ended while recording went on, so no more blocks go into a
    // ring nobody empties.
    Demo_EndUploadStream();
    // The local user's record learns that its film is up.
    LiveTracker_ReportUploadedFilm(controller, s_stream.fileId.load());
}

void Demo_StopStream()
{
    if (UsesFileSystem())
        return;
    // Has to run while the demo still counts as recording, or the copy is skipped. The copy comes
    // before the stream is closed, because the woken upload task may finish and read s_summary
    // soon after.
    if (Demo_IsRecording()) {
        s_summary.footer = demo.footer;
        s_summary.lagFlag = Demo_GetLagFlag();
        TakeMatchSummary(s_stream.controller.load());
    }
    Demo_EndUploadStream();
}

void Demo_PublishStreamFileId()
{
    // Meant to be called repeatedly: until the id is available it returns without effect, and once
    // it is stored the configstring is not set again.
    if (s_stream.fileId.load() != 0 || !s_stream.active.load())
        return;
    uint64_t fileId = 0;
    if (!LiveStorage_GetPooledUploadFileId(s_stream.controller.load(), &fileId))
        return;
    s_stream.fileId.store(fileId);
    SV_SetConfigstring(DEMO_FILE_ID_CONFIGSTRING, va("%lld", static_cast<long long>(fileId)));
}

bool Demo_IsStreamActive()
{
    return s_stream.active.load();
}

bool Demo_IsStreamLowSpace()
{
    return s_stream.lowSpace.load();
}

bool Demo_IsStreamFinished()
{
    // Stopped alone is not enough: the ring must also have been emptied.
    return !s_stream.active.load() && Demo_GetStreamUsedBytes() == 0;
}

int Demo_GetStreamUsedBytes()
{
    // The indices are loaded one after the other, so while the other thread is working the result
    // is a momentary figure.
    return UsedBytes(s_stream.writer.load(std::memory_order_acquire), s_stream.reader.load(std::memory_order_acquire));
}

// One byte more than the largest block that fits: an empty ring reports its full size, but a block
// of that size is refused.
int Demo_GetStreamFreeBytes()
{
    return DEMO_STREAM_BUFFER_SIZE - Demo_GetStreamUsedBytes();
}

int Demo_GetStreamBufferSize()
{
    return DEMO_STREAM_BUFFER_SIZE;
}

int Demo_GetStreamWriteIndex()
{
    return s_stream.writer.load();
}

int Demo_GetStreamThrottleState()
{
    return s_stream.throttleState.load();
}

int Demo_GetStreamThrottleWait()
{
    return s_stream.lastThrottleWait.load();
}

void Demo_GetServerFrameBandwidth(int *bytesSent, int *byteLimit)
{
    *bytesSent = s_stream.svBytesSent.load();
    *byteLimit = s_stream.svByteLimit.load();
}

uint64_t Demo_GetStreamFileId()
{
    return s_stream.fileId.load();
}

int Demo_GetUploadSecondsLeft(int localClientNum)
{
    if (!LiveStorage_IsFileShareWriteRunning(localClientNum) || Demo_IsStreamFinished())
        return 0;
    int uploaded = 0;
    int rate = 0;
    if (!LiveStorage_GetUploadStats(localClientNum, &uploaded, &rate) || rate <= 0)
        return 0;
    // Covers only what has been recorded so far. With a file of 1000000 bytes, 400000 uploaded and
    // a rate of 250000, the result is 2, rounded down.
    return std::max(0, Demo_GetFileSize() - uploaded) / rate;
}

// out must have room for DEMO_STREAM_GRAPH_SAMPLES entries; they come oldest first.
int Demo_GetStreamGraph(DemoStreamGraphSample *out)
{
    const std::lock_guard<std::mutex> lock(s_graphLock);
    // With the next slot at 5 and three samples held, the oldest is at 2. When the array is full
    // this is s_graphNext itself.
    const int first = (s_graphNext + DEMO_STREAM_GRAPH_SAMPLES - s_graphCount) % DEMO_STREAM_GRAPH_SAMPLES;
    for (int i = 0; i < s_graphCount; ++i)
        out[i] = s_graph[(first + i) % DEMO_STREAM_GRAPH_SAMPLES];
    return s_graphCount;
}

void Demo_SetServerFrameBandwidth(int bytesSent, int byteLimit)
{
    // Relaxed is enough: the two numbers only steer the throttle and publish no other data.
    s_stream.svBytesSent.store(bytesSent, std::memory_order_relaxed);
    s_stream.svByteLimit.store(byteLimit, std::memory_order_relaxed);
}

int Demo_TakeUploadBits()
{
    // Reads and clears in one step, so bits the upload thread adds at the same moment are kept for
    // the next call.
    return s_uploadBits.exchange(0);
}

void Demo_SetUploadSocketBufferSize(int size)
{
    if (const dvar_t *buffSize = Dvar_FindVar("dwStreamingSendSocketBuffSize"))
        Dvar_SetInt(buffSize, size);
}

// Measures bytes uploaded over the whole demo, while the zombie statistics below count bytes
// written into the ring.
void Demo_PrintStreamStats()
{
    const int bytes = s_stream.totalUploaded.load();
    if (!Demo_IsRecording() || bytes <= 0)
        return;
    const int players = PlayerCount();
    const float seconds = static_cast<float>(SV_GetServerTime() - demo.footer.startTime) / 1000.0f;
    const float perMinute = KilobytesPerMinute(bytes, seconds);
    Blackbox_Print(s_stream.controller.load(), "demostreamstats",
                   "fileid %llu player_count %d bytes %d game_time_sec %f kb_per_min %f kb_per_min_per_player %f",
                   static_cast<unsigned long long>(s_stream.fileId.load()), players, bytes, seconds, perMinute,
                   PerPlayer(perMinute, players));
}

void Demo_PrintZombieIntervalStats()
{
    if (!Demo_IsRecording() || !demo.header.isZombies || s_stream.totalUploaded.load() <= 0)
        return;
    const int now = SV_GetServerTime();
    if (now - s_stream.intervalStartTime < DEMO_ZM_INTERVAL_MS)
        return;
    const int players = PlayerCount();
    // With 90000 bytes in the round and 60000 at the interval's start, the interval wrote 30000.
    const int bytes = s_stream.roundBytes.load() - s_stream.intervalStartBytes;
    const float seconds = static_cast<float>(now - s_stream.intervalStartTime) / 1000.0f;
    const float roundSeconds = static_cast<float>(now - s_stream.roundStartTime) / 1000.0f;
    const float perMinute = KilobytesPerMinute(bytes, seconds);
    Blackbox_Print(s_stream.controller.load(), "zmdemostreamstatsinterval",
                   "round_num %d player_count %d ai_count %d bytes %d interval_time_sec %f round_time_sec %f "
                   "kb_per_min %f kb_per_min_per_player %f",
                   s_stream.roundNumber, players, Actor_CountActorsOnTeams(DEMO_ZM_TEAM_FLAGS), bytes, seconds,
                   roundSeconds, perMinute, PerPlayer(perMinute, players));
    s_stream.intervalStartTime = now;
    s_stream.intervalStartBytes = s_stream.roundBytes.load();
}

void Demo_PrintZombieRoundStats(int roundNumber)
{
    const int bytes = s_stream.roundBytes.load();
    if (!Demo_IsRecording() || !demo.header.isZombies || bytes <= 0)
        return;
    const int now = SV_GetServerTime();
    const int players = PlayerCount();
    const float seconds = static_cast<float>(now - s_stream.roundStartTime) / 1000.0f;
    const float perMinute = KilobytesPerMinute(bytes, seconds);
    Blackbox_Print(s_stream.controller.load(), "zmdemostreamstatsrounds",
                   "round_num %d player_count %d bytes %d round_time_sec %f kb_per_min %f kb_per_min_per_player %f",
                   roundNumber, players, bytes, seconds, perMinute, PerPlayer(perMinute, players));
    s_stream.roundStartTime = now;
    s_stream.roundNumber = roundNumber + 1;
    // Both byte counts go back to 0 together; otherwise the next interval's difference would come
    // out negative.
    s_stream.roundBytes.store(0);
    s_stream.intervalStartBytes = 0;
}

void Demo_PostStreamStatsForRound(int roundNumber)
{
    Demo_PrintZombieRoundStats(roundNumber);
}

bool Demo_AddUploadTags(int category, LiveFileShareSearchTag *tags, int *count, const DemoFileInfo *info,
                        int controller)
{
    LiveFileShareSearchTag matchTags[LIVE_FILESHARE_MAX_TAGS];
    // Count 0 and fit true are the offline values: no match tags, and nothing that could fail the
    // set.
    DemoMatchTags match = {Com_SessionMode_IsOnlineGame(), matchTags, 0, true};
    if (match.online)
        match.fit = MatchRecord_GetDemoTags(matchTags, &match.count, LIVE_FILESHARE_MAX_TAGS);
    return AddUploadTagsFor(demo.footer, match, Demo_GetLagFlag(), category, tags, count, info, controller);
}

bool Demo_SetFileShareMetadata(int size, uint8_t *buffer, const DemoFileInfo *info, int controller, int length,
                               bool isPooled)
{
    const ddlDef_t *def = nullptr;
    ddlState_t root;
    // The definition is measured only after it has loaded. The buffer must hold all of it before
    // DDL_InitBuffer lays it out.
    if (!LiveFileShare_GetMetadataDDL(&def, &root) || DDL_GetBufferSize(def) > size) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Could not set 'isPooled' in the file share ddl.\n");
        return false;
    }
    DDL_InitBuffer(buffer, size, def);
    const char *author = LiveWin_GetControllerData(controller)->gamertag;
    // 0 stands for a controller that is not signed in.
    const int64_t xuid = Live_IsSignedIn(controller) ? static_cast<int64_t>(Live_GetXuid(controller)) : 0;
    // Each setter reads its value through an untyped pointer, so the type behind it must match the
    // setter. The chains below stop at the first failure and leave earlier members set.
    const auto set = [&root, buffer](const char *member, LiveFileShareMetadataSetter setter, const void *value) {
        return LiveFileShare_SetMetadataMember(&root, member, buffer, setter, value);
    };
    if (!set("isPooled", LiveFileShare_MetadataBool, &isPooled) ||
        !set("authorName", LiveFileShare_MetadataString, author) ||
        !set("authorXuid", LiveFileShare_MetadataInt64, &xuid))
        return false;
    if (info) {
        // Copied into locals of the exact type the setters read.
        const uint32_t nameChanged = info->nameChanged;
        const uint32_t descriptionChanged = info->descriptionChanged;
        const int64_t originalFileId = static_cast<int64_t>(info->originalFileId);
        if (!set("name", LiveFileShare_MetadataString, info->name) ||
            !set("isModifiedName", LiveFileShare_MetadataUInt, &nameChanged) ||
            !set("description", LiveFileShare_MetadataString, info->description) ||
            !set("isModifiedDescription", LiveFileShare_MetadataUInt, &descriptionChanged) ||
            !set("createTime", LiveFileShare_MetadataUInt, &info->creationTime) ||
            !set("origFileID", LiveFileShare_MetadataInt64, &originalFileId))
            return false;
    }
    // A negative length becomes 0; converted directly, -1 would turn into 4294967295.
    const uint32_t duration = static_cast<uint32_t>(std::max(0, length));
    return set("length", LiveFileShare_MetadataUInt, &duration);
}

bool Demo_WriteFileSummary(int controller, uint64_t fileId, const uint8_t *summary, int summarySize,
                           const uint8_t *metadata, const LiveFileShareSearchTag *tags, int tagCount)
{
    // metadata must point to DEMO_METADATA_SIZE bytes, as no size is passed in. Unlike the
    // stream's summary, the record carries DEMO_FILE_UPLOAD_MODE.
    const LiveStorageFileShareSummary record = {fileId,   DEMO_FILE_UPLOAD_MODE, summary, summarySize,
                                                metadata, DEMO_METADATA_SIZE,    tags,    tagCount};
    return LiveStorage_FileShare_WriteSummary(controller, &record);
}
