#pragma once
// The send pass of each server frame: which clients are due, their snapshot frames, one message
// each under the frame's byte budget, the pacing of fragments, each client's next due time (10
// snapshots a second, backing off for clients that stop acknowledging) and the traffic figures.
// Also the compress-and-transmit step every sequenced server message takes.
#include "qcommon/msg.h"
#include "qcommon/net_chan.h"
#include "server/server.h"

enum : int {
    SNAPSHOT_MSEC = 100,
    BOOSTED_SNAPSHOT_MSEC = 50,
    MAX_SNAPSHOT_MSEC = 1000,
    // Unacknowledged messages past this many stretch the interval by a frame each.
    SNAPSHOT_BACKOFF_FREE_MESSAGES = 5,
    TRAFFIC_WINDOW_FRAMES = 20,
    // band_dedicated is bits a second: over 8 bits and 20 frames.
    BANDWIDTH_TO_FRAME_BUDGET = 160,
};

void SV_SendClientMessages();
void SV_TransmitClientMessage(msg_t *msg, server_client_t *cl, bool resendFragments);
bool SV_Netchan_Transmit(server_client_t *cl, const uint8_t *data, int length, bool resendFragments);
bool SV_SendNextFragment(server_client_t *cl, netchan_t *chan);
int SV_GetClientSnapshotMsec(server_client_t *cl, int requested);
int SV_GetRateBoostMsec();
// Whether the last rate decision was the boosted one.
bool SV_IsRateBoosting();
void SV_ResetMessageSizeStats();
void SV_RecordMessageSize(int compressed, int uncompressed);
// Bytes sent in the last 20 frames, this one included.
int SV_GetBytesSentLastSecond();
// Clears the traffic figures of the snapshots (map spawn).
void SV_ResetSnapshotStatistics();
