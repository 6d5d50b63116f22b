#pragma once
// Each player's stats blob: its upload in numbered compressed chunks over "stats" packets, the
// game's typed access to its members with every changed byte marked, and the changes sent back
// to the client as small reliable commands, one per message.
#include <cstdint>

#include "qcommon/msg.h"
#include "qcommon/netadr.h"
#include "server/server.h"

struct ddlState_t;

enum : int {
    STATS_CHUNK_SIZE = 1224,
    STATS_LAST_CHUNK_SIZE = 1216,
    STATS_CHANGE_PAYLOAD_SIZE = 64,
    STATS_CHANGE_TEXT_SIZE = 128,
    STATS_RUN_MAX_BYTES = 61,
    STATS_RUN_HEADER_BYTES = 3,
};

// "stats": one chunk of a client's stats upload.
void SV_ReceiveStats(netadr_t from, msg_t *msg);
// Whether chunks 0..count-1 are all marked (true for count <= 0).
bool SV_AllStatPacketsReceived(const server_client_t *cl, int count);

bool SV_SetClientStat(int clientNum, const ddlState_t *state, int64_t value);
bool SV_SetClientStatFloat(int clientNum, const ddlState_t *state, float value);
// False when the stats are not uploaded or the buffer is refused; out is then 0.
bool SV_GetClientStat(int clientNum, const ddlState_t *state, int64_t *out);
int SV_GetClientStatInt(int clientNum, const ddlState_t *state);
float SV_GetClientStatFloat(int clientNum, const ddlState_t *state);
const char *SV_GetClientStatString(int clientNum, const ddlState_t *state);
void SV_MarkClientStatModified(int clientNum, const ddlState_t *state);
// The client's whole stats blob once uploaded and checked; null before.
uint8_t *SV_GetClientStatsBuffer(int clientNum);
// Marks one byte range of the blob changed.
void SV_MarkClientStatBytesModified(server_client_t *cl, int firstByte, int lastByte);
void SV_RequestStatsUpload(int clientNum);
void SV_RequestStatsUploadAll();

// At most one command of changed stats bytes for the client (each message to it).
void SV_SendStatsChanges(int clientNum);
// One run of bytes start..*end; false when the message is full (*end is then the last byte written).
bool SV_WriteStatsRun(server_client_t *cl, int start, int *end, msg_t *msg);
// The voice traffic totals: the demo recorder reads and clears them, the client's voice code adds to
// them from the render thread.
void SV_AddVoiceBytesSent(int bytes);
void SV_AddVoiceBytesReceived(int bytes);
int SV_GetVoiceBytesSent();
int SV_GetVoiceBytesReceived();
void SV_ResetVoiceByteTotals();
