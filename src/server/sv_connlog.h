#pragma once
// The connection log: a sampled record of each remote client's ping figures during a match, kept
// in a fixed binary block that is, with a configurable probability, compressed and uploaded to
// the online event log when the map shuts down.
#include <cstdint>

enum : int {
    CONNLOG_BLOCK_SIZE = 14368,
    CONNLOG_MAX_CLIENTS = 128,
    CONNLOG_MAX_SAMPLES = 1024,
    CONNLOG_CLIENT_ENTRY_SIZE = 16,
    CONNLOG_SAMPLE_SIZE = 12,
    CONNLOG_CLIENTS_OFFSET = 32,
    CONNLOG_SAMPLES_OFFSET = 2080,
    CONNLOG_EVENT_CATEGORY = 52,
    CONNLOG_EVENT_TYPE = 1,
};

void SV_ConnectionLogInit();
// The index of the sample kept, or -1.
int SV_ConnectionLogSample(int clientNum, uint64_t xuid, int ping, int pingMin, int pingMax, int unacked);
// The new client entry's index, or -1 when all are used.
int SV_ConnectionLogAddClient(int clientNum);
void SV_ConnectionLogFlush();
// The block as it stands (little-endian, the upload's layout).
const uint8_t *SV_ConnectionLogBlock();
