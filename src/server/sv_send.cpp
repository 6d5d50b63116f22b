/*
 * Sends the messages of a server frame to the clients and measures what they cost.
 * SV_SendClientMessages walks the client slots twice from a rotating start: the first walk marks
 * who is due and builds their frames, the second writes their messages until the frame's byte
 * budget is used up. SV_TransmitClientMessage compresses a message, notes it in the client's frame
 * ring, hands it to the net channel and sets the next due time. The bytes it counts end up in
 * s_traffic, whose 20-frame sum SV_GetRateBoostMsec reads back to choose between the normal and
 * the boosted interval.
 */
#include "server/sv_send.h"

#include <algorithm>
#include <cstring>

#include "cgame/cg_quickprint.h"
#include "demo/demo.h"
#include "demo/demo_record.h"
#include "demo/demo_stream.h"
#include "demo/demo_snapshot.h"
#include "live/live_bandwidth.h"
#include "live/live_steam.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/huffman.h"
#include "universal/com_filters.h"
#include "universal/blackbox.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_client.h"
#include "server/sv_init.h"
#include "server/sv_main.h"
#include "server/sv_query.h"
#include "server/sv_snapshot_profile.h"
#include "universal/q_shared.h"
#include "server/sv_snapshot.h"
#include "server/sv_snapshot_archive.h"
#include "server/sv_antilag.h"
#include "universal/assertive.h"
#include "universal/blackbox_profilelog.h"
#include "win32/win_critsect.h"

enum : int {
    TRANSMIT_BUFFER_SIZE = 65536,
    // The leading bytes of a message that SV_TransmitClientMessage copies as they are; compression
    // starts after them.
    MESSAGE_HEADER_BYTES = 4,
    MESSAGE_SIZE_PERIOD_MESSAGES = 1000,
    BANDWIDTH_BOOKMARK_MSEC = 2000,
    RATE_BOOST_FORCED_PERIOD_MSEC = 10000,
    RATE_BOOST_FORCED_SUSPENSION_MSEC = 5000,
};

namespace {
// Figures of the send pass. The fields ending in ThisFrame and clientsServed are zeroed at the
// start of each pass, while the windows, peaks and ratio sums run on until
// SV_ResetSnapshotStatistics.
struct TrafficStats {
    // The slot after which the next pass starts; -1 makes it start at slot 0.
    int lastClientServed = -1;
    // Bytes per frame, the oldest first and the newest in the last entry.
    int window[TRAFFIC_WINDOW_FRAMES];
    int uncompressedWindow[TRAFFIC_WINDOW_FRAMES];
    int bytesLastSecond;
    int peak;
    int uncompressedPeak;
    int frames;
    int uncompressedThisFrame;
    int clientsServed;
    double ratioSum;
    int ratioCount;
    int lastBookmarkTime;
};

// Totals over a batch of 1000 messages. The sums are 64 bits wide, and largestUncompressed belongs
// to the message with the largest compressed size, so it need not be the largest uncompressed size
// of the batch.
struct MessageSizeStats {
    int periodStart;
    int count;
    int64_t compressed;
    int64_t uncompressed;
    int largest;
    int largestUncompressed;
};
} // namespace

static TrafficStats s_traffic;
static MessageSizeStats s_messageSizes;

static bool SV_IsLoopbackClient(const server_client_t *cl)
{
    return cl->netchan.remoteAddress.type == NA_LOOPBACK;
}

// Intervals

namespace {
// State of the faster snapshot rate. suspendedUntil is a server time, so the boost is suspended
// while it lies ahead of svs.time.
struct RateBoost {
    bool boosting;
    int suspendedUntil;
    int badFrames;
    int lastBadFrameTime;
};
} // namespace

static RateBoost s_rateBoost;

// A server dvar by name; null (read as false or 0) where the server's dvars are not registered.
static const dvar_t *SV_SendDvar(const char *name)
{
    return Dvar_FindVar(name);
}

// Sets a new deadline counted from now, so repeated calls push the end back and do not add up.
static void SV_SuspendRateBoost(int msec)
{
    s_rateBoost.suspendedUntil = svs.time + msec;
}

// Debug switching: boosting turns off for 5 s every 10 s, and each change is reported.
static bool SV_ForceRateBoostSuspension(bool wasBoosting)
{
    // The period is counted from the end of the last suspension: one begun at 20,000 ends at
    // 25,000, and the next begins once the time is past 35,000.
    if (svs.time - s_rateBoost.suspendedUntil > RATE_BOOST_FORCED_PERIOD_MSEC) {
        SV_PrintRateStats(true);
        SV_ResetRateStats();
        SV_SuspendRateBoost(RATE_BOOST_FORCED_SUSPENSION_MSEC);
        return true;
    }
    // The boost was off at the previous decision and is about to come back, so the figures
    // gathered without it are printed and a new count starts.
    if (!wasBoosting) {
        SV_PrintRateStats(false);
        SV_ResetRateStats();
    }
    return false;
}

// Decides the interval anew on each call, from the upload bandwidth, the traffic of the last 20
// frames, client lag and slow server frames. It changes shared state: an overload starts or
// prolongs the suspension for every client.
int SV_GetRateBoostMsec()
{
    if (!Dvar_GetBool(sv_rateBoostingEnabled))
        return SNAPSHOT_MSEC;
    const bool wasBoosting = s_rateBoost.boosting;
    // Cleared up front so that each refusal below leaves it false; the old value is kept to tell a
    // boost that resumes from one that goes on.
    s_rateBoost.boosting = false;
    const float upload = static_cast<float>(Live_GetUploadBandwidth());
    // The upload must reach the dedicated bandwidth times the scale: with a scale of 2 and
    // 1,000,000 dedicated, an upload of 1,900,000 gets no boost.
    if (static_cast<float>(Com_GetDedicatedBandwidth()) * Dvar_GetFloat(SV_SendDvar("sv_rateBoostingMinUploadScale")) >
        upload)
        return SNAPSHOT_MSEC;
    const bool suspended = s_rateBoost.suspendedUntil > svs.time;
    // A suspended boost is judged by a usage limit of its own, so the traffic level that ends a
    // suspension can differ from the one that starts it.
    const float usage = Dvar_GetFloat(SV_SendDvar(suspended ? "sv_rateBoostingSuspendedMaxUploadUsage"
                                                            : "sv_rateBoostingMaxUploadUsage"));
    const int recoverMsec = Dvar_GetInt(SV_SendDvar("sv_rateBoostingRecoverTime")) * 1000;
    // Tested before the suspension itself, so that an overload during a suspension renews it. The
    // boost returns after a full recovery time in which no call found one.
    if (static_cast<float>(s_traffic.bytesLastSecond) > upload * usage || SV_MostPlayersLagged() ||
        s_rateBoost.badFrames > Dvar_GetInt(SV_SendDvar("sv_rateBoostingSuspendBadFramesCPU"))) {
        SV_SuspendRateBoost(recoverMsec);
        return SNAPSHOT_MSEC;
    }
    if (suspended)
        return SNAPSHOT_MSEC;
    if (Dvar_GetBool(SV_SendDvar("sv_rateBoostingDebugForceSuspend")) && SV_ForceRateBoostSuspension(wasBoosting))
        return SNAPSHOT_MSEC;
    s_rateBoost.boosting = true;
    return BOOSTED_SNAPSHOT_MSEC;
}

// A server frame longer than the threshold counts as bad until none has come for the time-out.
static void SV_CountBadCpuFrame()
{
    if (!Dvar_GetBool(sv_rateBoostingEnabled))
        return;
    if (svsHeader.lastFrameMsec > Dvar_GetInt(SV_SendDvar("sv_rateBoostingSuspendBadFramesCPUThreshold"))) {
        ++s_rateBoost.badFrames;
        s_rateBoost.lastBadFrameTime = svs.time;
    }
    // Each bad frame restarts the time-out, so bad frames closer together than that add up until
    // SV_GetRateBoostMsec finds too many.
    if (svs.time - s_rateBoost.lastBadFrameTime > Dvar_GetInt(SV_SendDvar("sv_rateBoostingSuspendBadFramesCPUTimeout"))) {
        s_rateBoost.badFrames = 0;
        s_rateBoost.lastBadFrameTime = 0;
    }
}

bool SV_IsRateBoosting()
{
    return s_rateBoost.boosting;
}

// The time until a client's next snapshot. A request above 100 ms is kept as the base and marks
// the client as rate delayed; anything lower, such as the -1 of SV_TransmitClientMessage, is
// replaced by the current normal or boosted interval.
int SV_GetClientSnapshotMsec(server_client_t *cl, int requested)
{
    if (cl->header.state < CS_CLIENTLOADING)
        return MAX_SNAPSHOT_MSEC;
    const bool throttledHost = Com_SessionMode_IsOnlineGame() && Dvar_GetBool(sv_onlineHostSnapshotRateThrottled);
    // Local players and system link games are not paced: the request comes back unchanged, so a -1
    // puts the due time in the past and the client is due again next frame.
    if (Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK) || (SV_IsLoopbackClient(cl) && !throttledHost)) {
        cl->rateDelayed = 0;
        return requested;
    }
    int interval;
    if (requested > SNAPSHOT_MSEC) {
        cl->rateDelayed = 1;
        interval = requested;
    } else {
        cl->rateDelayed = 0;
        interval = SV_GetRateBoostMsec();
    }
    // A negative deltaMessage means no acknowledged base and counts as no backlog. If
    // SV_FRAME_MSEC is 50, sequence 120 against deltaMessage 106 leaves 14 unacknowledged, and (14
    // - 5) * 50 = 450 ms replaces a base of 100. The backlog takes effect once its product exceeds
    // the base.
    const int unacknowledged = cl->deltaMessage < 0 ? 0 : cl->netchan.outgoingSequence - cl->deltaMessage;
    interval = std::max(interval, (unacknowledged - SNAPSHOT_BACKOFF_FREE_MESSAGES) * SV_FRAME_MSEC);
    return std::min(interval, static_cast<int>(MAX_SNAPSHOT_MSEC));
}

// Transmission

bool SV_Netchan_Transmit(server_client_t *cl, const uint8_t *data, int length, bool resendFragments)
{
    const bool sent = Netchan_Transmit(&cl->netchan, length, data, resendFragments);
    // While fragments are left the frame reset waits; SV_SendNextFragment makes it after the last
    // one.
    if (!cl->netchan.unsentFragments)
        SV_ResetClientFrame(cl);
    return sent;
}

bool SV_SendNextFragment(server_client_t *cl, netchan_t *chan)
{
    const bool sent = Netchan_TransmitNextFragment(chan);
    if (!chan->unsentFragments)
        SV_ResetClientFrame(cl);
    return sent;
}

void SV_ResetMessageSizeStats()
{
    std::memset(&s_messageSizes, 0, sizeof(s_messageSizes));
    // Real time, not server time, since the period is reported as elapsed milliseconds.
    s_messageSizes.periodStart = Sys_Milliseconds();
}

void SV_RecordMessageSize(int compressed, int uncompressed)
{
    ++s_messageSizes.count;
    s_messageSizes.compressed += compressed;
    s_messageSizes.uncompressed += uncompressed;
    // Both sizes are taken from the same message, so the reported pair can be compared.
    if (compressed > s_messageSizes.largest) {
        s_messageSizes.largest = compressed;
        s_messageSizes.largestUncompressed = uncompressed;
    }
    if (s_messageSizes.count < MESSAGE_SIZE_PERIOD_MESSAGES)
        return;
    // The sums fit the 32-bit format here: 1000 messages of 65,536 compressed bytes make
    // 65,536,000.
    Blackbox_Print(0, "message_size",
                   "uncompressed %u compressed %u max_uncompressed %u max_compressed %u client_count %u count %u "
                   "period %u",
                   static_cast<unsigned>(s_messageSizes.uncompressed), static_cast<unsigned>(s_messageSizes.compressed),
                   static_cast<unsigned>(s_messageSizes.largestUncompressed),
                   static_cast<unsigned>(s_messageSizes.largest), static_cast<unsigned>(SV_CountActiveClients()),
                   static_cast<unsigned>(s_messageSizes.count),
                   static_cast<unsigned>(Sys_Milliseconds() - s_messageSizes.periodStart));
    SV_ResetMessageSizeStats();
}

// The size line of a message, on the console and into the quick-print log with the analysis.
static void SV_PrintMessageSize(const server_client_t *cl, int compressed, int uncompressed)
{
    if (!Dvar_GetInt(sv_printMessageSize) && SV_DebugPacketContentsQuick() <= 0)
        return;
    // The share saved by compression: 1000 bytes sent as 400 give 60%. An empty message would
    // divide by zero and reads as 0.
    const float saving = uncompressed ? 100.0f * (1.0f - static_cast<float>(compressed) / uncompressed) : 0.0f;
    const char *line = va(">>> MESSAGE: %d %s %d/%d %2.2f%% %d/%d <<<\n", svs.time, cl->name, compressed,
                          uncompressed, saving, SV_ProfileTakeSnapshotBits(), uncompressed * 8);
    // The line goes through "%s" because it holds a literal percent sign and the client's name,
    // which must not be read as a format.
    Com_Printf(CON_CHANNEL_NETWORK, "%s", line);
    QuickPrint_Printf("%s", line);
}

// Sends the fragments of a large message now: each once, or one complete pass when resent.
static void SV_FlushFragments(server_client_t *cl, bool resendFragments)
{
    // Remembered before the first send, as the sends advance the round and its change ends the
    // pass.
    const int round = cl->netchan.fragmentRound;
    while (cl->netchan.unsentFragments && cl->header.state != CS_FREE &&
           (!resendFragments || cl->netchan.fragmentRound == round)) {
        if (!SV_SendNextFragment(cl, &cl->netchan))
            break;
    }
}

// Compresses and sends one message, and schedules the client's next one. The message must already
// hold its header, and its buffer goes back to the net channel here, so the caller must not use
// the data afterwards.
void SV_TransmitClientMessage(msg_t *msg, server_client_t *cl, bool resendFragments)
{
    ASSERT(msg->cursize >= MESSAGE_HEADER_BYTES);
    static uint8_t s_compressed[TRANSMIT_BUFFER_SIZE];
    std::memcpy(s_compressed, msg->data, MESSAGE_HEADER_BYTES);
    // Saved now because the later steps still need the size once the buffer has been returned.
    const int uncompressed = msg->cursize;
    const int compressed =
        MSG_WriteBitsCompress(cl->header.state == CS_ACTIVE, msg->data + MESSAGE_HEADER_BYTES,
                              msg->cursize - MESSAGE_HEADER_BYTES, s_compressed + MESSAGE_HEADER_BYTES,
                              TRANSMIT_BUFFER_SIZE - MESSAGE_HEADER_BYTES);
    Netchan_ReturnUnsentBuffer(&cl->netchan, msg->data);
    const int length = compressed + MESSAGE_HEADER_BYTES;
    if (!SV_IsLoopbackClient(cl))
        SV_RecordMessageSize(length, uncompressed);
    // A one-shot switch: the table is printed once and the dvar turned off again.
    const dvar_t *showHuffmanData = SV_SendDvar("sv_showHuffmanData");
    if (Dvar_GetBool(showHuffmanData)) {
        MSG_PrintHuffmanTable();
        Dvar_SetBool(showHuffmanData, false);
    }
    SV_PrintMessageSize(cl, length, uncompressed);
    // Every client message ends the quick-print block, printed into or not.
    QuickPrint_Flush();
    // A drop requested while the message was being built is carried out here, after compression,
    // so this message still goes out to the client, now a zombie.
    if (cl->dropReason) {
        SV_DropClientWithReason(cl, cl->dropReason, true);
        ASSERT(!cl->dropReason && cl->header.state == CS_ZOMBIE);
    }
    // The ring entry follows from the sequence as it stands before the transmit: with a mask of
    // 31, sequence 70 uses entry 6. Round-trip figures need the send time, and -1 marks the
    // message as not acknowledged yet.
    client_snapshot_t *frame = &cl->frames[cl->netchan.outgoingSequence & svs.packetBackupMask];
    frame->messageSize = length;
    frame->messageSent = Sys_Milliseconds();
    frame->messageAcked = -1;
    // Measured on the uncompressed size, so a message that compresses well can still count as
    // large.
    const bool large = uncompressed * 8 > LARGE_MESSAGE_BITS;
    SV_Netchan_Transmit(cl, s_compressed, length, resendFragments);
    if (large && cl->netchan.unsentFragments) {
        SV_FlushFragments(cl, resendFragments);
        // One millisecond in the past, which makes the client due again in the next frame without
        // the usual interval.
        cl->nextSnapshotTime = svs.time - 1;
        return;
    }
    cl->nextSnapshotTime = svs.time + SV_GetClientSnapshotMsec(cl, -1);
    s_traffic.uncompressedThisFrame += uncompressed;
    sv.bytesSentThisFrame += length;
}

// The send pass

static bool SV_IsBot(const server_client_t *cl)
{
    // Both conditions are needed: a test client with any other address type is served like a
    // player.
    return cl->bIsTestClient && cl->netchan.remoteAddress.type == NA_BOT;
}

static bool SV_BotSnapshotDebug()
{
    static DvarLookup s_debug{"bot_SnapshotDebug"};
    const dvar_t *dvar = Dvar_FindCached(&s_debug);
    return dvar && Dvar_GetBool(dvar);
}

// Marks the clients due this frame and builds their frames; false when the budget ran out.
static bool SV_BuildDueSnapshots(int start, int maxclients, int budget, bool *due)
{
    const PixNamedEventScope profile("extra messages");
    for (int k = 0; k < maxclients; ++k) {
        // Wraps around the slots: with 8 clients and a start of 5 the order is 5, 6, 7, 0, 1, 2,
        // 3, 4.
        const int i = (start + k) % maxclients;
        server_client_t *cl = &svs.clients[i];
        if (cl->header.state == CS_FREE || cl->header.state == CS_RECONNECTING || svs.time < cl->nextSnapshotTime)
            continue;
        if (SV_IsBot(cl) && !SV_BotSnapshotDebug())
            continue;
        // The clients not reached stay unmarked and get no message this frame. The false result
        // keeps lastClientServed, so the next pass resumes behind it.
        if (sv.bytesSentThisFrame > budget)
            return false;
        ++s_traffic.clientsServed;
        // A client still owed fragments gets the next one in place of a new snapshot, and is left
        // unmarked so that the second walk skips it.
        if (cl->netchan.unsentFragments) {
            SV_SendNextFragment(cl, &cl->netchan);
            // The wait grows with the round: at 50 ms a frame, round 2 gives svs.time + 99, so the
            // client is due two frames later. The 1 ms less keeps it due even if that frame comes
            // slightly early.
            cl->nextSnapshotTime =
                SV_IsLoopbackClient(cl) ? svs.time - 1 : svs.time + SV_FRAME_MSEC * cl->netchan.fragmentRound - 1;
            s_traffic.lastClientServed = i;
            continue;
        }
        due[i] = true;
        // Clients in other states, such as those still loading, have no world frame to build but
        // stay marked, so a message is still begun and ended for them.
        if (cl->header.state == CS_ACTIVE || cl->header.state == CS_ZOMBIE)
            SV_BuildClientSnapshot(cl);
    }
    return true;
}

// One message per due client; false when the budget ran out.
static bool SV_SendDueSnapshots(int start, int maxclients, int budget, const bool *due)
{
    const PixNamedEventScope profile("SV_SendClientSnapshot");
    for (int k = 0; k < maxclients; ++k) {
        const int i = (start + k) % maxclients;
        if (!due[i])
            continue;
        // Checked before a message and not against its size, so the last one may carry the frame
        // past the budget.
        if (sv.bytesSentThisFrame >= budget)
            return false;
        const PixNamedEventScope clientProfile(PIXEventName("SV_SendClientSnapshot %d", i));
        s_traffic.lastClientServed = i;
        server_client_t *cl = &svs.clients[i];
        msg_t msg;
        SV_BeginClientSnapshot(cl, &msg, nullptr, 0);
        if (cl->header.state == CS_ACTIVE || cl->header.state == CS_ZOMBIE)
            SV_WriteClientSnapshot(cl, &msg, true, true);
        // The state is looked at again because the slot may have become free during the steps
        // above; the buffer taken for the message is then given back, as no message will be ended
        // with it.
        if (cl->header.state == CS_FREE) {
            Netchan_ReturnUnsentBuffer(&cl->netchan, msg.data);
            continue;
        }
        SV_EndClientSnapshot(cl, &msg);
    }
    return true;
}

// A heavy second of traffic in an online match is marked in the demo, at most every 2 s.
static void SV_AddBandwidthBookmark()
{
    // The second condition lifts the limit when server time has gone back behind the last
    // bookmark.
    if (svs.time - s_traffic.lastBookmarkTime < BANDWIDTH_BOOKMARK_MSEC && svs.time >= s_traffic.lastBookmarkTime)
        return;
    // The bandwidth is in bits and the traffic in bytes: 1,600,000 bits a second are reached at
    // 200,000 bytes.
    if (!Com_SessionMode_IsOnlineGame() || s_traffic.bytesLastSecond < Com_GetDedicatedBandwidth() / 8)
        return;
    s_traffic.lastBookmarkTime = svs.time;
    Demo_AddDefaultBookmark(DEMO_BOOKMARK_BADSERVERBANDWIDTH, svs.time, -1, -1, 0, 0, 0, 0, 0, 0);
}

// Shifts both windows by one frame and sums them again. It must run after the sends, when this
// frame's counters are final.
static void SV_UpdateTrafficWindow()
{
    std::memmove(s_traffic.window, s_traffic.window + 1, sizeof(int) * (TRAFFIC_WINDOW_FRAMES - 1));
    std::memmove(s_traffic.uncompressedWindow, s_traffic.uncompressedWindow + 1,
                 sizeof(int) * (TRAFFIC_WINDOW_FRAMES - 1));
    s_traffic.window[TRAFFIC_WINDOW_FRAMES - 1] = sv.bytesSentThisFrame;
    s_traffic.uncompressedWindow[TRAFFIC_WINDOW_FRAMES - 1] = s_traffic.uncompressedThisFrame;
    int sum = 0;
    int uncompressedSum = 0;
    for (int i = 0; i < TRAFFIC_WINDOW_FRAMES; ++i) {
        sum += s_traffic.window[i];
        uncompressedSum += s_traffic.uncompressedWindow[i];
    }
    s_traffic.bytesLastSecond = sum;
    s_traffic.peak = std::max(s_traffic.peak, sv.bytesSentThisFrame);
    s_traffic.uncompressedPeak = std::max(s_traffic.uncompressedPeak, s_traffic.uncompressedThisFrame);
    // Waits for a full window. The count goes back to 0 only when the averages are printed, so
    // they appear every 20 frames, while without printing the bookmark check runs each frame from
    // then on.
    if (++s_traffic.frames < TRAFFIC_WINDOW_FRAMES)
        return;
    SV_AddBandwidthBookmark();
    if (Dvar_GetBool(sv_showAverageBPS)) {
        // A twentieth of the window, the mean per frame: 40,000 bytes in 20 frames give 2,000.
        // With 600 sent for 1,000 uncompressed, cr is 40.
        const float bps = sum * 0.05f;
        const float ubps = uncompressedSum * 0.05f;
        const float cr = ubps > 0.0f ? (1.0f - bps / ubps) * 100.0f : 0.0f;
        s_traffic.ratioSum += cr;
        ++s_traffic.ratioCount;
        Com_Printf(CON_CHANNEL_NETWORK, "bpspc(%2.0f) bps(%2.0f) pk(%i) ubps(%2.0f) upk(%i) cr(%2.2f) acr(%2.2f)\n",
                   s_traffic.clientsServed ? bps / s_traffic.clientsServed : 0.0f, bps, s_traffic.peak, ubps,
                   s_traffic.uncompressedPeak, cr, s_traffic.ratioSum / s_traffic.ratioCount);
        s_traffic.frames = 0;
    }
}

// Runs the whole pass in a fixed order: counters cleared, frames built, messages sent, then demo,
// position archive, traffic figures and snapshot archive. The later steps read what the sends have
// counted.
void SV_SendClientMessages()
{
    Blackbox_ProfileLogNetStep(svs.time);
    sv.bytesSentThisFrame = 0;
    s_traffic.uncompressedThisFrame = 0;
    s_traffic.clientsServed = 0;
    const int maxclients = std::min(SV_MaxClients(), svs.clientCount);
    if (maxclients <= 0)
        return;
    // The bytes one frame may send: 1,600,000 bits a second allow 10,000.
    const int budget = Com_GetDedicatedBandwidth() / BANDWIDTH_TO_FRAME_BUDGET;
    // The modulo also brings the start back into range when fewer clients are left than at the
    // last pass.
    const int start = (s_traffic.lastClientServed + 1) % maxclients;
    bool due[MAX_CLIENTS] = {};
    bool withinBudget = SV_BuildDueSnapshots(start, maxclients, budget, due);
    SV_SetupSvsHeader();
    // The call stands before the && so that the marked clients are served even if the first walk
    // ran out of budget.
    withinBudget = SV_SendDueSnapshots(start, maxclients, budget, due) && withinBudget;
    // Everyone due was served, so the next pass can start at slot 0; otherwise it goes on after
    // the last client served, and no slot is starved by those before it.
    if (withinBudget)
        s_traffic.lastClientServed = -1;
    if (Demo_IsRecording() && Demo_ShouldWriteSnapshot())
        Demo_WriteSnapshot();
    SV_ArchiveClientPositions();
    Demo_SetServerFrameBandwidth(sv.bytesSentThisFrame, budget);
    SV_UpdateTrafficWindow();
    SV_CountBadCpuFrame();
    static uint8_t s_archiveBuffer[ARCHIVED_SNAPSHOT_MSG_SIZE];
    msg_t archive;
    // Initialised in every state, since the store step below takes the message even when no game
    // is running and nothing was written to it.
    MSG_Init(&archive, s_archiveBuffer, sizeof(s_archiveBuffer));
    if (sv.state == SS_GAME) {
        const PixNamedEventScope profile("SV_ArchiveSnapshot");
        SV_WriteArchivedSnapshot(&archive);
    }
    // Held until here because the archived snapshot is written while the header is still set up.
    SV_ReleaseSvsHeader();
    SV_StoreArchivedSnapshot(&archive);
    SV_LogClientPings();
    SV_AccumulateRateStats(0);
}

int SV_GetBytesSentLastSecond()
{
    return s_traffic.bytesLastSecond;
}

void SV_ResetSnapshotStatistics()
{
    // Assigned from a fresh object because lastClientServed must return to -1, which zeroing the
    // memory would not give. The rate boost state is left as it is.
    s_traffic = TrafficStats{};
    SV_ResetMessageSizeStats();
}
