// The connection-log block: client entries and ping samples, uploaded now and then at shutdown.
#include "server/sv_connlog.h"

#include <cstring>

#include "client_mp/party_members.h"
#include "live/live_eventlog.h"
#include "live/live_session.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "server/sv_game.h"
#include "server/server.h"
#include "universal/assertive.h"
#include "universal/com_random.h"
#include "win32/win_critsect.h"

// Byte offsets of the header fields within the first 32 bytes of the block. Version and magic fill
// bytes 0 to 7, and the client table starts at 32, so a new header field has to end before that.
enum : int {
    CONNLOG_MATCH_ID_OFFSET = 8,
    CONNLOG_CLIENT_COUNT_OFFSET = 16,
    CONNLOG_SAMPLE_COUNT_OFFSET = 20,
    CONNLOG_SERVER_IP_OFFSET = 24,
    SERVER_TICKS_PER_SECOND = 20,
    RAND_RANGE = 32768,
};

static constexpr uint32_t CONNLOG_VERSION = 0x00010001u;
static constexpr uint32_t CONNLOG_MAGIC = 0xC0DEF00Du;

// Held in its upload layout all the time, so the two counts live in its header bytes and not in
// separate variables.
static uint8_t s_block[CONNLOG_BLOCK_SIZE];
// Per client slot, the index of its current entry; -1 none.
static int s_slotEntries[MAX_CLIENTS];
static const dvar_t *sv_connectionLogProbability;
static const dvar_t *sv_connectionLogSamplesPerSecond;

// Stores the low byte first whatever the host's byte order: 300 in two bytes becomes 44, then 1.
// Bits above the given size are dropped.
static void SV_PutBytes(int offset, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        s_block[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

static uint64_t SV_GetBytes(int offset, int size)
{
    uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= static_cast<uint64_t>(s_block[offset + i]) << (8 * i);
    return value;
}

static int SV_ClientEntryOffset(int entry)
{
    return CONNLOG_CLIENTS_OFFSET + entry * CONNLOG_CLIENT_ENTRY_SIZE;
}

// The slot table has to be reset together with the block, since its indices point into the client
// table being wiped. Version and magic are written again because the wipe takes them too.
static void SV_ClearConnectionLog()
{
    std::memset(s_block, 0, sizeof(s_block));
    for (int &entry : s_slotEntries)
        entry = -1;
    SV_PutBytes(0, CONNLOG_VERSION, 4);
    SV_PutBytes(4, CONNLOG_MAGIC, 4);
}

void SV_ConnectionLogInit()
{
    sv_connectionLogProbability = Dvar_RegisterFloat("sv_connectionLogProbability", 0.001f, 0.0f, 1.0f, DVAR_CONFIG,
                                                     "Probability of uploading connection log data.");
    sv_connectionLogSamplesPerSecond = Dvar_RegisterFloat("sv_connectionLogSamplesPerSecond", 0.05f, 0.0f, 10.0f,
                                                          DVAR_CONFIG, "Number of samples per second per client.");
    SV_ClearConnectionLog();
}

int SV_ConnectionLogAddClient(int clientNum)
{
    ASSERT(clientNum >= 0 && clientNum < MAX_CLIENTS);
    // Forgotten before the check for a full table, so a failed add leaves -1 here and not the
    // entry of the slot's previous player.
    s_slotEntries[clientNum] = -1;
    const int used = static_cast<int>(SV_GetBytes(CONNLOG_CLIENT_COUNT_OFFSET, 4));
    if (used >= CONNLOG_MAX_CLIENTS)
        return -1;
    const int offset = SV_ClientEntryOffset(used);
    PartyMemberChallenge *member = Party_GetMemberChallenge(clientNum);
    // An entry uses 12 of its 16 bytes, and the rest stay zero from the last clear. A slot without
    // a party member is recorded with xuid 0.
    SV_PutBytes(offset, member ? member->xuid : 0, 8);
    SV_PutBytes(offset + 8, Party_GetMemberPublicIPv4(clientNum), 4);
    SV_PutBytes(CONNLOG_CLIENT_COUNT_OFFSET, used + 1, 4);
    s_slotEntries[clientNum] = used;
    return used;
}

// A random share of 1 in 20 / samplesPerSecond of the offers.
static bool SV_KeepConnectionLogSample(float samplesPerSecond)
{
    // At the default 0.05 this gives 20 / 0.05 = 400. The test below then accepts draws 0 to 81,
    // which is 82 of 32768 or about 1 in 400.
    const int ticksPerSample = static_cast<int>(static_cast<float>(SERVER_TICKS_PER_SECOND) / samplesPerSecond);
    // A rate above 20 truncates to 0 here, and leaving early keeps the division below from
    // dividing by zero.
    if (ticksPerSample <= 0)
        return true;
    return (I_rand() & 0x7FFF) <= RAND_RANGE / ticksPerSample;
}

int SV_ConnectionLogSample(int clientNum, uint64_t xuid, int ping, int pingMin, int pingMax, int unacked)
{
    ASSERT(clientNum >= 0 && clientNum < MAX_CLIENTS);
    const int samples = static_cast<int>(SV_GetBytes(CONNLOG_SAMPLE_COUNT_OFFSET, 4));
    // Before registration the rate reads as 0, which turns sampling off and also keeps 0 out of
    // the divisor.
    const float samplesPerSecond = sv_connectionLogSamplesPerSecond ? Dvar_GetFloat(sv_connectionLogSamplesPerSecond) : 0;
    if (samples >= CONNLOG_MAX_SAMPLES || samplesPerSecond == 0.0f)
        return -1;
    if (!SV_KeepConnectionLogSample(samplesPerSecond))
        return -1;
    // Looked up only after the random draw, so a client gets an entry here only once one of its
    // samples is to be kept. A different xuid means the slot has changed hands: the newcomer gets
    // a new entry, and older samples keep pointing at the old one.
    int entry = s_slotEntries[clientNum];
    if (entry < 0 || SV_GetBytes(SV_ClientEntryOffset(entry), 8) != xuid)
        entry = SV_ConnectionLogAddClient(clientNum);
    if (entry < 0)
        return -1;
    const int offset = CONNLOG_SAMPLES_OFFSET + samples * CONNLOG_SAMPLE_SIZE;
    SV_PutBytes(offset, static_cast<uint32_t>(Sys_Milliseconds()), 4);
    SV_PutBytes(offset + 4, static_cast<uint16_t>(ping), 2);
    SV_PutBytes(offset + 6, static_cast<uint16_t>(pingMin), 2);
    SV_PutBytes(offset + 8, static_cast<uint16_t>(pingMax), 2);
    SV_PutBytes(offset + 10, static_cast<uint8_t>(unacked), 1);
    // One byte is enough, because entry indices stop at 127.
    SV_PutBytes(offset + 11, static_cast<uint8_t>(entry), 1);
    SV_PutBytes(CONNLOG_SAMPLE_COUNT_OFFSET, samples + 1, 4);
    return samples;
}

static void SV_UploadConnectionLog()
{
    // Filled in just before compression, since every clear zeroes both fields.
    SV_PutBytes(CONNLOG_MATCH_ID_OFFSET, SV_GetMatchRecordId(), 8);
    SV_PutBytes(CONNLOG_SERVER_IP_OFFSET, Live_GetLocalPublicIPv4(), 4);
    static uint8_t s_compressed[CONNLOG_BLOCK_SIZE];
    // The output may be no larger than the block itself. Without a positive size no event is
    // recorded.
    const int size = Com_ZlibCompress(s_block, sizeof(s_block), s_compressed, sizeof(s_compressed));
    if (size > 0)
        nbRecordBinaryEvent(CONNLOG_EVENT_CATEGORY, CONNLOG_EVENT_TYPE, s_compressed, size);
}

void SV_ConnectionLogFlush()
{
    if (Com_GameMode_IsMode(0) || Com_GameMode_IsMode(6)) {
        const float draw = RandomFloat();
        const float probability = sv_connectionLogProbability ? Dvar_GetFloat(sv_connectionLogProbability) : 0.0f;
        // A probability of 0.001 beats an evenly spread draw from 0 to 1 about once in a thousand
        // flushes. A match record id of 0 counts as no match and stops the upload.
        if (probability > draw && SV_GetMatchRecordId())
            SV_UploadConnectionLog();
    }
    // Runs whether or not anything was uploaded, so the next match starts with empty tables.
    SV_ClearConnectionLog();
}

const uint8_t *SV_ConnectionLogBlock()
{
    // This is the live storage, not a copy: later samples and flushes change what the pointer
    // shows.
    return s_block;
}
