/*
 * Collects a client's stats blob chunk by chunk, lets the game read and change it, and sends
 * changed bytes back a little at a time. SV_ReceiveStats stores chunks until the received mask
 * covers the announced count, then decompresses the blob and derives the unlocks; the typed
 * getters and setters refuse the client until that is done. A setter that changes a value marks
 * its bytes in statModifiedBits and raises statsModified. SV_SendStatsChanges turns marked bytes
 * into at most one command per call, and statsSentIndex remembers where the next call goes on.
 */
#include "server/sv_stats.h"

#include <atomic>
#include <cstring>

#include "bgame/bg_unlockable_gunlevels.h"
#include "bgame/bg_unlockable_items.h"
#include "ddl/ddl_runtime.h"
#include "ddl/livestats.h"
#include "live/live_players.h"
#include "live/live_steam.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "qcommon/net_oob.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_net.h"
#include "server/sv_query.h"
#include "server/sv_reliable.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/com_filters.h"
#include "universal/q_shared.h"
#include "win32/win_identity.h"

static int SV_ClientNum(const server_client_t *cl)
{
    return static_cast<int>(cl - svs.clients);
}

// Upload

bool SV_AllStatPacketsReceived(const server_client_t *cl, int count)
{
    if (count <= 0)
        return true;
    // count is at most 41 here: the shift stays inside the 64-bit mask.
    const uint64_t wanted = (1ull << count) - 1;
    // Bits at or above count are masked off, so they do not affect the answer. For a count of 3
    // the wanted mask is 7, and chunks 0 and 2 alone (5) fail the test.
    return (cl->statPacketsReceived & wanted) == wanted;
}

static bool SV_CheckStatsVersion(server_client_t *cl)
{
    // Without a loaded definition there is no version to compare with, and the blob is accepted.
    // An older or equal version passes too; a newer layout cannot be read here.
    const ddlDef_t *ddl = LiveStats_GetStatsDDL();
    if (!ddl)
        return true;
    const int theirs = DDL_GetBufferVersion(cl->statsBuffer);
    const int ours = ddl->version;
    if (theirs <= ours)
        return true;
    Com_PrintError(CON_CHANNEL_SERVER, "%s: Client %s has stats ddl version %i, but we're only %i!!  Kicking..\n",
                   "SV_ReceiveStats", cl->name, theirs, ours);
    Blackbox_Print(0, "badstatsversion", "name %s serverid %s theirversion %i ourversion %i", cl->name,
                   Sys_GetIdentityParam(IDENTITY_PARAM_SERVERID), theirs, ours);
    SV_DropClientWithReason(cl, "EXE_BAD_STATS", true);
    return false;
}

// What the blob unlocks: the purchased items, each item's unlocked attachments and the bonus cards
// of the custom classes.
static void SV_DeriveUnlocks(server_client_t *cl)
{
    std::memset(cl->unlockedItems, 0, sizeof(cl->unlockedItems));
    BG_UnlockablesGetPurchasedItemBits(cl->statsBuffer, cl->unlockedItems);
    // The bits are built in an array of 32-bit words and then copied, so the client's field does
    // not have to be declared as words itself.
    uint32_t attachments[sizeof(cl->itemAttachments) / sizeof(uint32_t)];
    BG_UnlockablesGetUnlockedAttachmentBits(cl->statsBuffer, attachments, sizeof(attachments));
    std::memcpy(cl->itemAttachments, attachments, sizeof(cl->itemAttachments));
    BG_UnlockablesBuildBonusCardUseList(cl->statsBuffer, cl->bonusCards, sizeof(cl->bonusCards));
}

static void SV_CompleteStatsUpload(server_client_t *cl, int count)
{
    // Decompression comes first because the version check and the unlocks read the unpacked blob.
    if (!LiveStats_DecompressStats(cl->statsBuffer, count)) {
        // A damaged stream leaves a partly written blob: the upload is not complete.
        SV_DropClientWithReason(cl, "EXE_BAD_STATS", true);
        return;
    }
    SV_CheckStatsVersion(cl);
    SV_DeriveUnlocks(cl);
    // From here on SV_StatsClient accepts the client. The unlocks are derived before this value
    // replaces the mask of received chunks.
    cl->statPacketsReceived = SV_STAT_PACKETS_COMPLETE;
    SV_StatsBreadcrumb(cl);
    Live_DedicatedLB_ClientConnected(SV_ClientNum(cl));
}

static void SV_StoreStatsChunk(server_client_t *cl, msg_t *msg, int index)
{
    // The last possible chunk is shorter: 40 chunks of 1,224 bytes end at 48,960, and 1,216 more
    // end at 50,176. The length follows from the index, not from the packet.
    const int length = index == SV_STAT_PACKET_COUNT - 1 ? STATS_LAST_CHUNK_SIZE : STATS_CHUNK_SIZE;
    MSG_ReadData(msg, cl->statsBuffer + index * STATS_CHUNK_SIZE, length);
    cl->statPacketsReceived |= 1ull << index;
    cl->lastPacketTime = svs.time;
    // Newly uploaded bytes replace what the blob held, so older change marks would describe data
    // that is gone. Marks, flag and resume position are therefore cleared together.
    cl->statsModified = 0;
    std::memset(cl->statModifiedBits, 0, sizeof(cl->statModifiedBits));
    cl->statsSentIndex = 0;
}

void SV_ReceiveStats(netadr_t from, msg_t *msg)
{
    // The qport must be read before the index and count, as it comes first in the packet. Xenon
    // clients send none, so 0 is used and no bytes are consumed.
    const int qport = Com_IsXenonClientPlatform() ? 0 : MSG_ReadShort(msg);
    server_client_t *cl = msg->overflowed ? nullptr : SV_ReadPackets(from, qport);
    if (!cl) {
        Com_PrintWarning(CON_CHANNEL_SERVER, "Received stats packet from unknown remote client %u.%u.%u.%u\n",
                         from.ip[0], from.ip[1], from.ip[2], from.ip[3]);
        return;
    }
    const int index = MSG_ReadByte(msg);
    const int count = MSG_ReadByte(msg);
    // A count outside 1..41 would shift the chunk mask past its width.
    if (msg->overflowed || count <= 0 || count > SV_STAT_PACKET_COUNT || SV_AllStatPacketsReceived(cl, count))
        return;
    // The index is checked before it is used as a buffer offset and as a shift. It is compared
    // with the fixed maximum, not with this packet's count.
    if (index >= SV_STAT_PACKET_COUNT) {
        Com_PrintWarning(CON_CHANNEL_SERVER, "Invalid stat packet %i of stats data\n", index);
        return;
    }
    Com_Printf(CON_CHANNEL_SERVER, "Client %d Received packet %i of %i of stats data from ip %s\n", SV_ClientNum(cl),
                index, count, NET_AdrToString(from));
    SV_StoreStatsChunk(cl, msg, index);
    if (SV_AllStatPacketsReceived(cl, count))
        SV_CompleteStatsUpload(cl, count);
    // The state is read after the completion step because that step can drop the client, and a
    // dropped client gets no reply.
    if (cl->header.state == CS_FREE || cl->header.state == CS_ZOMBIE)
        return;
    // The reply is a mask of the chunks still wanted. With a count of 3 and chunks 0 and 2 stored,
    // 5 xor 7 leaves 2, which asks for chunk 1.
    const uint64_t wanted = (1ull << count) - 1;
    const uint64_t missing = (cl->statPacketsReceived & wanted) ^ wanted;
    NET_OutOfBandPrint(NS_SERVER, from, va("statresponse %lld", static_cast<long long>(missing)));
}

// Access

static server_client_t *SV_StatsClient(int clientNum)
{
    // The common gate of the typed getters and setters: a valid slot, a finished upload, a state
    // above zombie and a blob that matches the definition.
    if (clientNum < 0 || clientNum >= svs.clientCount)
        return nullptr;
    server_client_t *cl = &svs.clients[clientNum];
    if (cl->statPacketsReceived != SV_STAT_PACKETS_COMPLETE || cl->header.state <= CS_ZOMBIE)
        return nullptr;
    // The buffer check runs once and is then remembered. A failed check leaves the flag at 0, so
    // the next access tries again.
    if (!cl->statsBufferChecked) {
        if (!DDL_CheckBuffer(cl->statsBuffer, SV_STATS_BUFFER_SIZE, LiveStats_GetStatsDDL())) {
            Com_Printf(CON_CHANNEL_DDL, "DDL: Could not get stat. Buffer error.");
            return nullptr;
        }
        cl->statsBufferChecked = 1;
    }
    return cl;
}

uint8_t *SV_GetClientStatsBuffer(int clientNum)
{
    server_client_t *cl = SV_StatsClient(clientNum);
    return cl ? cl->statsBuffer : nullptr;
}

void SV_MarkClientStatBytesModified(server_client_t *cl, int firstByte, int lastByte)
{
    ASSERT(firstByte >= 0 && lastByte < SV_STATS_BUFFER_SIZE);
    // One bit stands for one blob byte: byte 13 is bit 5 of element 1. The range includes both
    // ends, and marks already set stay set.
    for (int b = firstByte; b <= lastByte; ++b)
        cl->statModifiedBits[b >> 3] |= static_cast<uint8_t>(1u << (b & 7));
    cl->statsModified = 1;
}

void SV_MarkClientStatModified(int clientNum, const ddlState_t *state)
{
    if (clientNum < 0 || clientNum >= svs.clientCount || !state->member)
        return;
    // A member's size is that of one element: an unindexed array marks its first element only.
    const int bits = state->member->size;
    // Bit offsets become whole bytes. A 12-bit member at bit 20 covers bits 20 to 31, so bytes 2
    // and 3 are marked. A size of 0 counts as one bit, which keeps last from falling before first.
    const int first = state->absoluteOffset / 8;
    int last = (state->absoluteOffset + (bits > 0 ? bits : 1) - 1) / 8;
    if (last >= SV_STATS_BUFFER_SIZE)
        last = SV_STATS_BUFFER_SIZE - 1;
    SV_MarkClientStatBytesModified(&svs.clients[clientNum], first, last);
}

static bool SV_ReportSetFailure()
{
    Com_Printf(CON_CHANNEL_DDL, "DDL: Could not set stat. DDL set error.");
    return false;
}

bool SV_SetClientStat(int clientNum, const ddlState_t *state, int64_t value)
{
    server_client_t *cl = SV_StatsClient(clientNum);
    if (!cl)
        return false;
    // Writing the value already held succeeds without a mark, so it causes no traffic to the
    // client.
    if (DDL_GetInt64(state, cl->statsBuffer) == value)
        return true;
    if (!DDL_SetInt64(state, value, cl->statsBuffer))
        return SV_ReportSetFailure();
    SV_MarkClientStatModified(clientNum, state);
    return true;
}

bool SV_SetClientStatFloat(int clientNum, const ddlState_t *state, float value)
{
    server_client_t *cl = SV_StatsClient(clientNum);
    if (!cl)
        return false;
    // As with integers, an equal value is not marked. A value that is not a number compares
    // unequal even to itself, so it goes on to the write.
    if (DDL_GetFloat(state, cl->statsBuffer) == value)
        return true;
    if (!DDL_SetFloat(state, value, cl->statsBuffer))
        return SV_ReportSetFailure();
    SV_MarkClientStatModified(clientNum, state);
    return true;
}

bool SV_GetClientStat(int clientNum, const ddlState_t *state, int64_t *out)
{
    *out = 0;
    server_client_t *cl = SV_StatsClient(clientNum);
    if (!cl)
        return false;
    *out = DDL_GetInt64(state, cl->statsBuffer);
    return true;
}

int SV_GetClientStatInt(int clientNum, const ddlState_t *state)
{
    int64_t value = 0;
    // The cast keeps the low 32 bits of a wider member. A refused client and a stored 0 look the
    // same here; SV_GetClientStat tells them apart.
    return SV_GetClientStat(clientNum, state, &value) ? static_cast<int>(value) : 0;
}

float SV_GetClientStatFloat(int clientNum, const ddlState_t *state)
{
    server_client_t *cl = SV_StatsClient(clientNum);
    return cl ? DDL_GetFloat(state, cl->statsBuffer) : 0.0f;
}

const char *SV_GetClientStatString(int clientNum, const ddlState_t *state)
{
    server_client_t *cl = SV_StatsClient(clientNum);
    return cl ? DDL_GetString(state, cl->statsBuffer) : "";
}

void SV_RequestStatsUpload(int clientNum)
{
    // An invalid client number is ignored. The command is the single letter n, sent reliably.
    if (clientNum >= 0 && clientNum < svs.clientCount)
        SV_SendServerCommand(&svs.clients[clientNum], SV_CMD_RELIABLE, "%c", 'n');
}

void SV_RequestStatsUploadAll()
{
    for (int i = 0; i < svs.clientCount; ++i) {
        if (svs.clients[i].header.state >= CS_CONNECTED)
            SV_RequestStatsUpload(i);
    }
}

// Changes back to the client

static bool SV_IsStatByteModified(const server_client_t *cl, int b)
{
    return (cl->statModifiedBits[b >> 3] >> (b & 7)) & 1;
}

bool SV_WriteStatsRun(server_client_t *cl, int start, int *end, msg_t *msg)
{
    ASSERT(start <= *end && *end - start < STATS_RUN_MAX_BYTES);
    const int room = msg->maxsize - msg->cursize;
    // A run needs its 3 header bytes and at least one data byte. With less room nothing is written
    // and the marks stay.
    if (room < STATS_RUN_HEADER_BYTES + 1)
        return false;
    bool fits = true;
    // The run is cut to the room left. After a 10-byte run, 13 of 64 bytes are used and 51 remain:
    // 3 go to the header, so a 61-byte run keeps its first 48 bytes and *end becomes start + 47.
    if (room - STATS_RUN_HEADER_BYTES < *end - start + 1) {
        *end = start + room - STATS_RUN_HEADER_BYTES - 1;
        fits = false;
    }
    MSG_WriteShort(msg, start);
    MSG_WriteByte(msg, *end - start + 1);
    for (int b = start; b <= *end; ++b) {
        MSG_WriteByte(msg, static_cast<int>(DDL_ReadBits(cl->statsBuffer, b * 8, 8)));
        // A mark is cleared as its byte goes into the payload, so a byte cut off above stays
        // marked for a later pass.
        cl->statModifiedBits[b >> 3] &= static_cast<uint8_t>(~(1u << (b & 7)));
    }
    return fits;
}

// Scans from `from` to the end of the blob; false when the message filled (statsSentIndex is then
// where the next pass resumes).
static bool SV_WriteStatsRunsFrom(server_client_t *cl, int from, msg_t *msg)
{
    int runStart = -1;
    // The loop goes one step past the blob. That extra position counts as unmodified, which closes
    // a run reaching the last byte.
    for (int b = from; b <= SV_STATS_BUFFER_SIZE; ++b) {
        const bool modified = b < SV_STATS_BUFFER_SIZE && SV_IsStatByteModified(cl, b);
        if (modified && runStart < 0)
            runStart = b;
        // A run ends at the first unmodified byte or at 61 bytes, which with the header fill a
        // 64-byte payload. Changed bytes 100 to 170 become the runs 100 to 160 and 161 to 170.
        const bool closes = runStart >= 0 && (!modified || b - runStart + 1 == STATS_RUN_MAX_BYTES);
        if (!closes)
            continue;
        int end = modified ? b : b - 1;
        if (!SV_WriteStatsRun(cl, runStart, &end, msg)) {
            cl->statsSentIndex = end + 1 < SV_STATS_BUFFER_SIZE ? end + 1 : 0;
            return false;
        }
        runStart = -1;
    }
    return true;
}

// Marks the bytes of a payload's runs modified again.
static void SV_RestoreStatsRuns(server_client_t *cl, const msg_t *payload)
{
    msg_t runs;
    MSG_InitReadOnly(&runs, payload->data, payload->cursize);
    MSG_BeginReading(&runs);
    for (;;) {
        // The mask keeps starts above 32,767 positive: 40,000 is negative as a signed 16-bit
        // value.
        const int start = MSG_ReadShort(&runs) & 0xFFFF;
        const int count = MSG_ReadByte(&runs);
        // Reading past the last run sets overflowed, which is the normal way out of the loop.
        if (runs.overflowed || count < 1 || start + count > SV_STATS_BUFFER_SIZE)
            return;
        SV_MarkClientStatBytesModified(cl, start, start + count - 1);
        // The data bytes are skipped, not copied back: the blob still holds them, and just their
        // marks were cleared.
        for (int i = 0; i < count; ++i)
            MSG_ReadByte(&runs);
    }
}

// The runs of one pass into a payload of at most size bytes.
static void SV_WriteStatsPayload(server_client_t *cl, msg_t *msg, uint8_t *data, int size)
{
    MSG_Init(msg, data, size);
    if (cl->statsSentIndex >= SV_STATS_BUFFER_SIZE)
        cl->statsSentIndex = 0;
    const int from = cl->statsSentIndex;
    if (SV_WriteStatsRunsFrom(cl, from, msg)) {
        cl->statsSentIndex = 0;
        // After the tail is done the scan wraps to byte 0, unless it began there. Bytes already
        // written have lost their marks and are not sent twice. The flag drops only when a scan
        // from 0 reaches the end.
        if (from == 0 || SV_WriteStatsRunsFrom(cl, 0, msg))
            cl->statsModified = 0;
    }
}

static bool SV_EncodeStatsPayload(const msg_t *msg, char *text, int size)
{
    text[0] = 'y';
    // The leading y takes one character, so the encoder gets 127 of the 128. A payload of 64 bytes
    // that all need an escape would take 128, while 63 take 126.
    return YEncEncode(msg->data, msg->cursize, text + 1, size - 1) != 0;
}

void SV_SendStatsChanges(int clientNum)
{
    server_client_t *cl = &svs.clients[clientNum];
    if (!cl->statsModified)
        return;
    const int sentIndex = cl->statsSentIndex;
    uint8_t payload[STATS_CHANGE_PAYLOAD_SIZE];
    msg_t msg;
    SV_WriteStatsPayload(cl, &msg, payload, sizeof(payload));
    // The flag was raised but no byte was marked. The pass has already lowered it, so no empty
    // command is sent.
    if (msg.cursize == 0)
        return;
    char text[STATS_CHANGE_TEXT_SIZE];
    if (!SV_EncodeStatsPayload(&msg, text, sizeof(text))) {
        Com_PrintError(CON_CHANNEL_SERVER, "Couldn't encode stats changed message, our buffer is too small for "
                       "cursize %i\n", msg.cursize);
        // Every byte of a full payload needed an escape: its changes are kept and sent again in a
        // payload one byte shorter, whose encoding always fits.
        SV_RestoreStatsRuns(cl, &msg);
        // The resume position goes back as well, so the shorter retry starts at the same place as
        // the first attempt.
        cl->statsSentIndex = sentIndex;
        SV_WriteStatsPayload(cl, &msg, payload, sizeof(payload) - 1);
        if (!SV_EncodeStatsPayload(&msg, text, sizeof(text)))
            return;
    }
    // The number is the flag as the pass left it: 0 when this command empties the list of changes,
    // 1 when more will follow.
    SV_SendServerCommand(cl, SV_CMD_RELIABLE, "%c %d %s", 'e', cl->statsModified, text);
}

// The voice traffic totals the demo recorder reads and clears; the client's voice code adds to
// them from the render thread.
static std::atomic<int> s_voiceBytesSent;
// Relaxed order is enough for both totals, as no other data is published through them; the atomic
// add keeps concurrent additions from being lost.
static std::atomic<int> s_voiceBytesReceived;

void SV_AddVoiceBytesSent(int bytes)
{
    if (bytes > 0)
        s_voiceBytesSent.fetch_add(bytes, std::memory_order_relaxed);
}

void SV_AddVoiceBytesReceived(int bytes)
{
    if (bytes > 0)
        s_voiceBytesReceived.fetch_add(bytes, std::memory_order_relaxed);
}

int SV_GetVoiceBytesSent()
{
    return s_voiceBytesSent.load(std::memory_order_relaxed);
}

int SV_GetVoiceBytesReceived()
{
    return s_voiceBytesReceived.load(std::memory_order_relaxed);
}

void SV_ResetVoiceByteTotals()
{
    s_voiceBytesSent.store(0, std::memory_order_relaxed);
    s_voiceBytesReceived.store(0, std::memory_order_relaxed);
}
